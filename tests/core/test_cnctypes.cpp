/*
 * Tests the CNC record types. The named accessors of TCNCAxesData, TCNCCartesianData,
 * TCNCAxesTrespassed and TCNCErrorInfo read and write the same slots as their Data arrays, and
 * Init with no arguments zeroes them. TCNCRuntimeData copies through Assign from a reference or
 * from a pointer; a null pointer leaves the target as it was. TCNCVersion takes only four
 * dot-separated unsigned 32-bit numbers; a rejected text zeroes the four numbers and empties
 * Version, even after an earlier good parse.
 */
#include "osCNCTypes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CNCTypes, NamedFieldsAliasTheDataArrays) {
    TCNCAxesData axes;
    axes.Init(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(axes.Data, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    // C() is the sixth slot: writing it shows in Data[5], and writing Data[0] shows through X().
    axes.C() = 9;
    axes.Data[0] = -1;
    EXPECT_EQ(axes.X(), -1);
    EXPECT_EQ(axes.Data[5], 9);
    // The record is exactly the six doubles, as the core library reads it.
    double raw[6];
    std::memcpy(raw, &axes, sizeof raw);
    EXPECT_EQ(raw[5], 9);
    axes.Init();
    EXPECT_EQ(axes.Data, (std::array<double, 6>{}));

    TCNCCartesianData tcp;
    tcp.Init(7, 8, 9);
    EXPECT_EQ(tcp.X() + tcp.Y() + tcp.Z(), 24);
    tcp.Init();
    EXPECT_EQ(tcp.Data, (std::array<double, 3>{}));

    TCNCAxesTrespassed tres;
    tres.Init(1, 0, -1, 0, 0, 2);
    EXPECT_EQ(tres.Z(), -1);
    EXPECT_EQ(tres.Data[5], 2);
    tres.Init();
    EXPECT_EQ(tres.Data, (std::array<int32_t, 6>{}));

    TCNCErrorInfo err;
    // The names count from one while the array counts from zero: F10 is Data[9] and F01 is
    // Data[0].
    err.F10() = 10;
    err.F01() = 1;
    EXPECT_EQ(err.Data[9], 10);
    EXPECT_EQ(err.Data[0], 1);
    err.Init();
    EXPECT_EQ(err.Data, (std::array<int32_t, 10>{}));
}

TEST(CNCTypes, RuntimeDataInitAndAssign) {
    TCNCRuntimeData source;
    source.UserMediaMessageElements = 3;
    for (int i = 0; i < 20; ++i)
        source.Data[i] = i + 0.5;
    // Data[i] holds i + 0.5, so Dnn reads Data[nn-1]: D01 gives 0.5 and D20 gives 19.5.
    EXPECT_EQ(source.D01(), 0.5);
    EXPECT_EQ(source.D20(), 19.5);

    // The doubles sit 8 bytes into the record.
    double d01 = 0;
    std::memcpy(&d01, reinterpret_cast<const char*>(&source) + 8, sizeof d01);
    EXPECT_EQ(d01, 0.5);

    TCNCRuntimeData copy;
    copy.Assign(source);
    EXPECT_EQ(copy.UserMediaMessageElements, 3u);
    EXPECT_EQ(copy.Data, source.Data);

    TCNCRuntimeData other;
    PCNCRuntimeData p = &copy;
    other.Assign(p);
    // The pointer form copies the same way: D12 is Data[11], which holds 11.5.
    EXPECT_EQ(other.D12(), 11.5);
    // A null pointer copies nothing, so D12 keeps 11.5.
    other.Assign(static_cast<PCNCRuntimeData>(nullptr));
    EXPECT_EQ(other.D12(), 11.5);

    copy.Init();
    EXPECT_EQ(copy.UserMediaMessageElements, 0u);
    EXPECT_EQ(copy.Data, (std::array<double, 20>{}));
}

TEST(CNCTypes, InitCanonIntegerArgsSetsTheCapacity) {
    TCanonIntegerArgs args;
    args.Count = 3;
    args.Values.fill(-7);
    // Count is not kept at 3 but set to 10, the size of Values, and every value is zeroed.
    InitCanonIntegerArgs(args);
    EXPECT_EQ(args.Count, 10u);
    EXPECT_EQ(args.Values, (std::array<int32_t, 10>{}));
}

TEST(CNCTypes, VersionParse) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t major, minor, release, build;
    };
    // 4294967295 is the largest uint32 and passes, while 4294967296 fails. Three or five parts, an
    // empty part, a letter, a minus sign or an empty text all fail.
    const Case cases[] = {
        {"2.1.7.120", true, 2, 1, 7, 120},
        {"0.0.0.0", true, 0, 0, 0, 0},
        {"4294967295.1.2.3", true, 4294967295u, 1, 2, 3},
        {"2.1.7", false, 0, 0, 0, 0},
        {"2..7.1", false, 0, 0, 0, 0},
        {"1.2.3.4.5", false, 0, 0, 0, 0},
        {".1.2.3", false, 0, 0, 0, 0},
        {"1.2.3.", false, 0, 0, 0, 0},
        {"1.2.x.4", false, 0, 0, 0, 0},
        {"1.2.3.-4", false, 0, 0, 0, 0},
        {"4294967296.1.2.3", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TCNCVersion v;
        // A good version parsed first shows that a failed parse clears it rather than keeping the
        // old numbers.
        v.Init(QStringLiteral("9.9.9.9"));
        v.Init(QString::fromLatin1(c.text));
        EXPECT_EQ(v.Major, c.major) << c.text;
        EXPECT_EQ(v.Minor, c.minor) << c.text;
        EXPECT_EQ(v.Release, c.release) << c.text;
        EXPECT_EQ(v.Build, c.build) << c.text;
        // Version keeps the text only when the parse succeeds; otherwise it is empty.
        EXPECT_EQ(v.Version, c.ok ? QString::fromLatin1(c.text) : QString()) << c.text;
    }
    TCNCVersion v;
    v.Init(QStringLiteral("1.2.3.4"));
    v.Init();
    EXPECT_EQ(v.Major + v.Minor + v.Release + v.Build, 0u);
    EXPECT_TRUE(v.Version.isEmpty());
}

TEST(CNCTypes, SystemInfoInitClearsEveryText) {
    TCNCSystemInfo info;
    info.CNCControlSoftware = QStringLiteral("a");
    info.FirmwareVersion = QStringLiteral("b");
    info.PLDVersion = QStringLiteral("c");
    info.OperativeSystemCRC = QStringLiteral("d");
    info.Init();
    EXPECT_TRUE(info.CNCControlSoftware.isEmpty());
    EXPECT_TRUE(info.FirmwareVersion.isEmpty());
    EXPECT_TRUE(info.PLDVersion.isEmpty());
    EXPECT_TRUE(info.OperativeSystemCRC.isEmpty());
}
