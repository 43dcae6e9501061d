// The wrappers of the core library, observed through a recording fake.
#include "FakeCoreLibrary.h"
#include "osCNCCoreLibrary.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(CoreLibraryWrappers, RealOptionTexts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {3, "3"},
        {100, "100"},
        {0.000001, "0.000001"},
        {0.0000004, "0"},
        {-0.0000004, "0"},
        {-2.25, "-2.25"},
        {1.5, "1.5"},
        {0.05, "0.05"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    // Streaming the value names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(CompilerParameterRealText(c.value), QString::fromLatin1(c.text)) << c.value;
    // Booleans become "1" or "0", and integers plain decimal text with their sign.
    EXPECT_EQ(CompilerParameterBooleanText(true), QStringLiteral("1"));
    EXPECT_EQ(CompilerParameterBooleanText(false), QStringLiteral("0"));
    EXPECT_EQ(CompilerParameterIntegerText(-42), QStringLiteral("-42"));
}

// Each text reaches the library in its encoding, and an empty text as "" (never null).
TEST(CoreLibraryWrappers, TextArgumentsAndEncodings) {
    // The checks below index fake.Calls by position, one record per wrapper call in call order, so
    // the six calls must stay in this order.
    TFakeCoreLibrary fake;
    const QString folder = QString::fromUtf8("/m\u00e4schine/");
    // Paths go to the library as UTF-8 bytes. The two empty QString arguments must arrive as "" in
    // Texts[3] and Texts[4], and 7u arrives as the number 7.0.
    EXPECT_EQ(CompilerInit(folder + QStringLiteral("board.par"), QStringLiteral("/r/board.tol"), folder,
                           QString(), QString(), 7u),
              0);
    // Unlike the paths, the option name and value are encoded as Windows-1252. The kind is
    // recorded as Numbers[0], which must equal 11.0.
    EXPECT_EQ(CompilerSetParameter(QString::fromUtf8("caf\u00e9"), CompilerParameterKindReal,
                                   QString::fromUtf8("\u20ac1")),
              0);
    EXPECT_EQ(CompilerSetGcodeNamedParameter(QStringLiteral("_x"), 1, 2.5), 0);
    EXPECT_EQ(CompilerSetUserMacroDirectory(QString()), 0);
    // The flag true arrives as 1.0, ahead of 12.0 from the unsigned argument.
    EXPECT_EQ(CompilerCompileFromFile(QString::fromUtf8("/r/\u00fc.ngc"), true, 12u), 0);
    EXPECT_EQ(CompilerWriteCanonCmdBufferToFile(QStringLiteral("/r/board.hex")), 0);
    // Exactly six records are required, so no wrapper may make an extra library call.
    ASSERT_EQ(fake.Calls.size(), 6u);

    const auto& init = fake.Calls[0];
    EXPECT_EQ(init.Texts[0], QByteArray("/m\xc3\xa4schine/board.par")); // file system bytes (UTF-8)
    EXPECT_EQ(init.Texts[2], QByteArray("/m\xc3\xa4schine/"));
    EXPECT_EQ(init.Texts[3], QByteArray(""));
    EXPECT_EQ(init.Texts[4], QByteArray(""));
    EXPECT_EQ(init.Numbers[0], 7.0);

    const auto& option = fake.Calls[1];
    EXPECT_EQ(option.Texts[0], QByteArray("caf\xe9")); // Windows-1252
    EXPECT_EQ(option.Texts[1], QByteArray("\x80"
                                          "1"));
    EXPECT_EQ(option.Numbers[0], 11.0);

    EXPECT_EQ(fake.Calls[2].Numbers, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(fake.Calls[3].Texts[0], QByteArray(""));
    EXPECT_EQ(fake.Calls[4].Texts[0], QByteArray("/r/\xc3\xbc.ngc"));
    EXPECT_EQ(fake.Calls[4].Numbers, (std::vector<double>{1.0, 12.0}));
    EXPECT_EQ(fake.Calls[5].Texts[0], QByteArray("/r/board.hex"));
}

TEST(CoreLibraryWrappers, CanonBufferIsCopiedAndEmptyIsFailure) {
    TFakeCoreLibrary fake;
    // Changing the fake's buffer after the call proves that the wrapper copied the values rather
    // than kept a view of them.
    fake.CanonBuffer = {0x00030001, 1, 0};
    std::vector<int32_t> copy;
    ASSERT_TRUE(CompilerGetCanonCmdBuffer(copy));
    fake.CanonBuffer[0] = 99; // the library may reuse its buffer at once
    EXPECT_EQ(copy, (std::vector<int32_t>{0x00030001, 1, 0}));

    // The three failure shapes are a zero count, a null pointer with a positive count and a
    // negative count.
    const struct {
        bool null;
        int32_t count;
    } failures[] = {{false, 0}, {true, 3}, {false, -4}};
    for (const auto& f : failures) {
        fake.CanonBufferNull = f.null;
        fake.CanonCount = f.count;
        std::vector<int32_t> out{1, 2};
        // Each failure returns false and empties the output, even though it held {1, 2} before the
        // call.
        EXPECT_FALSE(CompilerGetCanonCmdBuffer(out)) << f.count;
        EXPECT_TRUE(out.empty());
    }
}

TEST(CoreLibraryWrappers, ErrorRecordOnlyWhenTheLibraryHasOne) {
    TFakeCoreLibrary fake;
    fake.ErrorCode = 4;
    fake.ErrorLine = 12;
    fake.ErrorFileLine = 7;
    fake.ErrorFile = QByteArray("/macros/pr\xc3\xb6"
                                "be.ngc");

    TCompilerErrorInfoEvo info;
    // A result of 1 means the library has a record: code, line and file line are copied, and the
    // file name is decoded from UTF-8.
    fake.ErrorResult = 1;
    EXPECT_EQ(info.Update(), 1);
    EXPECT_EQ(info.Code, 4);
    EXPECT_EQ(info.Line, 12);
    EXPECT_EQ(info.FileLine, 7);
    EXPECT_EQ(info.FileName, QString::fromUtf8("/macros/pr\u00f6be.ngc"));
    // The last call's first number must be 256.
    EXPECT_EQ(fake.Calls.back().Numbers[0], 256.0);

    // Any other result, here 0, 2 and -1, is returned unchanged, but the fields are reset to zero
    // and an empty name, even though the previous Update had filled them.
    for (int32_t result : {0, 2, -1}) {
        fake.ErrorResult = result;
        EXPECT_EQ(info.Update(), result);
        EXPECT_EQ(info.Code, 0);
        EXPECT_EQ(info.Line, 0);
        EXPECT_EQ(info.FileLine, 0);
        EXPECT_TRUE(info.FileName.isEmpty());
    }

    // A zero length converts nothing: the caller's name stays.
    int32_t code = 0, line = 0, fileLine = 0;
    QString name = QStringLiteral("keep");
    fake.ErrorResult = 1;
    CompilerGetErrorInfoEvo(code, line, fileLine, 0, name);
    EXPECT_EQ(name, QStringLiteral("keep"));
}

TEST(CoreLibraryWrappers, MessageAndMediaPathWithoutTextLeaveTheOutput) {
    TFakeCoreLibrary fake;
    QString text = QStringLiteral("before");
    // The fake starts with no message or media path, so both wrappers report false and leave the
    // caller's text as it was.
    EXPECT_FALSE(CompilerGetMessage(3, text));
    EXPECT_EQ(text, QStringLiteral("before"));
    EXPECT_FALSE(CompilerGetMediaPath(3, text));
    EXPECT_EQ(text, QStringLiteral("before"));

    // These bytes are decoded as Windows-1252, like the option texts.
    fake.Message = "Caf\xe9 \x80";
    fake.MediaPath = "C:\\media\\cl\xe9.png";
    EXPECT_TRUE(CompilerGetMessage(4, text));
    EXPECT_EQ(text, QString::fromUtf8("Caf\u00e9 \u20ac"));
    EXPECT_TRUE(CompilerGetMediaPath(5, text));
    EXPECT_EQ(text, QString::fromUtf8("C:\\media\\cl\u00e9.png"));
    // The index argument reaches the library as a number.
    EXPECT_EQ(fake.Calls.back().Numbers[0], 5.0);
}

TEST(CoreLibraryWrappers, VersionRecord) {
    TFakeCoreLibrary fake;
    const struct {
        const char* text;
        uint32_t major, minor, release, build;
    } cases[] = {
        {"1.2.3.4", 1, 2, 3, 4},
        {"1.2.3", 0, 0, 0, 0},
        {"a.b.c.d", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    // Only a four-part numeric text parses. Three parts, letters or null give all zeros, and then
    // Version must also be empty.
    for (const auto& c : cases) {
        fake.Version = c.text;
        const TCNCVersion v = CompilerGetVersion();
        EXPECT_EQ(v.Major, c.major) << (c.text ? c.text : "null");
        EXPECT_EQ(v.Minor, c.minor);
        EXPECT_EQ(v.Release, c.release);
        EXPECT_EQ(v.Build, c.build);
        if (c.major == 0) {
            EXPECT_TRUE(v.Version.isEmpty());
        }
    }
}

TEST(CoreLibraryWrappers, RecordsPassTheirData) {
    TFakeCoreLibrary fake;
    TCNCRuntimeData data;
    data.Data[0] = 1.25;
    data.Data[19] = -8;
    // The fake records both leading numbers followed by the two elements set above.
    EXPECT_EQ(CompilerAddRuntimeDataInfo(9, 61, data), 0);
    EXPECT_EQ(fake.Calls.back().Numbers, (std::vector<double>{9, 61, 1.25, -8}));

    TCNCAxesData position;
    // The fake supplies the positions 1 to 6, and the output must receive all six.
    EXPECT_EQ(CompilerGetLastTargetPosition(position), 0);
    EXPECT_EQ(position.Data, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));

    EXPECT_EQ(CompilerSetAutoremoveRuntimeData(true), 0);
    EXPECT_EQ(fake.Calls.back().Numbers[0], 1.0);

    int32_t id = 0, code = 0, line = 0, seg = 0;
    EXPECT_EQ(CompilerGetExternalDataRequestInfo(id, code, line, seg), 0);
    EXPECT_EQ((std::array<int32_t, 4>{id, code, line, seg}), (std::array<int32_t, 4>{1, 2, 3, 4}));

    fake.Result = -3;
    double value = 0;
    // The result -3 is passed back unchanged, yet value is still filled, so the output does not
    // depend on the result.
    EXPECT_EQ(CompilerGetGcodeParameter(5220, value), -3);
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(fake.Calls.back().Numbers[0], 5220.0);
}

} // namespace
