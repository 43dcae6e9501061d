// The board parameter set: layouts of every version, row definitions, lookup,
// arrays, Assign/Clone, the CRC-32 and the values published to other threads.

#include "osControllerSettings.h"
#include "ZcBoardLayouts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <QString>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ControllerSettings, EveryVersionHasItsRowCountAndArraySizes) {
    TControllerSettings settings;
    for (const zctest::TBoardLayout& layout : zctest::kBoardLayouts) {
        SCOPED_TRACE(layout.version);
        settings.SetVersion(layout.version);
        EXPECT_EQ(settings.Version(), layout.version);
        if (layout.rows >= 0) {
            EXPECT_EQ(settings.Count(), layout.rows);
        }
        EXPECT_EQ(settings.AdvancedParametersCount(), layout.advanced);
        EXPECT_EQ(settings.AUXParametersCount(), layout.aux);
        EXPECT_EQ(settings.PLCParametersCount(), layout.plc);
        EXPECT_EQ(settings.RTCPParametersCount(), layout.rtcp);
        EXPECT_EQ(settings.ScanLaserLinearizationMsCount(), layout.scanM);
        EXPECT_EQ(settings.ScanLaserLinearizationPsCount(), layout.scanP);
        std::vector<std::size_t> modes;
        for (const TRTCPParameterInfos& mode : settings.RTCPParametersModeInfos())
            modes.push_back(mode.size());
        EXPECT_EQ(modes, layout.rtcpModes);
    }
}

TEST(ControllerSettings, NewSetIsTheCurrentVersionWithZeroArrays) {
    TControllerSettings settings;
    EXPECT_EQ(settings.Version(), 12);
    EXPECT_EQ(settings.Count(), 695);
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i)
        ASSERT_EQ(settings.GetAdvancedParameters(i), 0.0);
    for (int i = 0; i < settings.PLCParametersCount(); ++i)
        ASSERT_EQ(settings.GetPLCParameters(i), 0.0);
    for (int i = 0; i < settings.AUXParametersCount(); ++i)
        ASSERT_EQ(settings.GetAUXParameters(i), 0);
    const TRTCPParameterModeInfos& modes = settings.RTCPParametersModeInfos();
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[0][2].Description, QStringLiteral("Rotary Table D:Z"));
    EXPECT_EQ(modes[3][5].Description, QStringLiteral("Tilting Head J:Z"));
    for (const TRTCPParameterInfos& mode : modes)
        for (const TRTCPParameterInfo& info : mode)
            EXPECT_EQ(info.Units, udtpSpace);
}

struct RowCase {
    const char* name;
    int index;
    char size;
    const char* symbol;
    const char* min;
    const char* max;
    const char* dp;
    TUnitsDataType units;
    int32_t value;
};

TEST(ControllerSettings, RowDefinitionsOfTheCurrentTable) {
    const RowCase cases[] = {
        {"MachineType", 0, 'B', "", "", "", "", udtpDummy, 0},
        {"XAxisType", 2, 'B', "", "", "", "", udtpDummy, 1},
        {"EnableEV715", 20, 'B', "", "", "", "", udtpDummy, 0},
        {"XPulse", 21, 'L', "", "1", "999999", "", udtpDummy, 400},
        {"YHomeSequence", 53, 'B', "", "", "", "", udtpDummy, 1},
        {"ZHomeMode", 76, 'B', "", "0", "8", "", udtpDummy, 3},
        {"AMeasure", 88, 'L', "", "1", "999999", "3", udtpAngle, 1000},
        {"AMinLimit", 95, 'L', "", "", "", "3", udtpAngle, -3600000},
        {"BParallelTo", 145, 'B', "", "", "", "", udtpDummy, 1},
        {"UMaxLimit", 186, 'L', "", "", "", "3", udtpSpace, 3600000},
        {"WWrappedRotary", 266, 'F', "", "", "", "", udtpDummy, 0},
        {"CotangencyThreshold", 267, 'L', "", "0", "30000", "3", udtpAngle, 5000},
        {"SpindleCoolingPumpOutNum", 675, 'W', "ExtraData01", "", "", "", udtpDummy, 0},
        {"SpindleCoolingPumpTime", 676, 'W', "ExtraData02", "0", "30000", "", udtpDummy, 0},
        {"ExtraData03", 677, 'L', "", "", "", "", udtpDummy, 0},
        {"ExtraData20", 694, 'L', "", "", "", "", udtpDummy, 0},
    };
    TControllerSettings settings;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(settings.GetIndex(std::string_view(c.name)), c.index);
        const TControllerSettingsInfo* info = settings.GetInfo(c.index);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Name, QLatin1String(c.name));
        EXPECT_EQ(info->Size, c.size);
        EXPECT_EQ(info->Symbol, QLatin1String(c.symbol));
        EXPECT_EQ(info->Min, QLatin1String(c.min));
        EXPECT_EQ(info->Max, QLatin1String(c.max));
        EXPECT_EQ(info->DP, QLatin1String(c.dp));
        EXPECT_EQ(info->Units, c.units);
        EXPECT_EQ(info->Value, c.value);
    }
}

TEST(ControllerSettings, EveryAxisBlockFollowsTheTemplate) {
    const std::pair<const char*, char> common[] = {
        {"Pulse", 'L'},
        {"Measure", 'L'},
        {"MaxVelocity", 'L'},
        {"Acceleration", 'L'},
        {"JogAcceleration", 'L'},
        {"JogDeceleration", 'L'},
        {"HomingAcceleration", 'L'},
        {"HomingDeceleration", 'L'},
        {"MinLimit", 'L'},
        {"MaxLimit", 'L'},
        {"HomeSequence", 'B'},
        {"HomeMode", 'B'},
        {"HomeDirection", 'B'},
        {"HomeOffset", 'L'},
        {"HomePosition", 'L'},
        {"HomeVelocity", 'L'},
        {"HomingPushingPosition", 'L'},
        {"HomingPushingOutNum", 'W'},
        {"HomingIndexInputNum", 'W'},
        {"DirHoldTime", 'L'},
        {"NegateDirSignal", 'F'},
        {"NegateStepSignal", 'F'},
    };
    const std::pair<const char*, char> origin[] = {
        {"AxisOriginMode", 'B'}, {"AxisOriginX", 'L'},    {"AxisOriginY", 'L'}, {"AxisOriginZ", 'L'},
        {"MotionMode", 'B'},     {"AxisConvention", 'F'}, {"ParallelTo", 'B'},  {"WrappedRotary", 'F'},
    };
    const std::pair<char, int> blocks[] = {{'X', 21},  {'Y', 43},  {'Z', 65},  {'A', 87}, {'B', 117},
                                           {'C', 147}, {'U', 177}, {'V', 207}, {'W', 237}};
    TControllerSettings settings;
    for (const auto& [axis, start] : blocks) {
        SCOPED_TRACE(std::string(1, axis));
        const bool rotary = axis == 'A' || axis == 'B' || axis == 'C';
        int index = start;
        for (const auto& [suffix, size] : common) {
            const std::string name = std::string(1, axis) + suffix;
            ASSERT_EQ(settings.GetIndex(std::string_view(name)), index) << name;
            EXPECT_EQ(settings.GetInfo(index)->Size, size) << name;
            if (std::string_view(suffix) == "Measure" || std::string_view(suffix) == "MinLimit") {
                EXPECT_EQ(settings.GetInfo(index)->Units, rotary ? udtpAngle : udtpSpace) << name;
            }
            ++index;
        }
        if (axis == 'X' || axis == 'Y' || axis == 'Z')
            continue;
        for (const auto& [suffix, size] : origin) {
            const std::string name = std::string(1, axis) + suffix;
            ASSERT_EQ(settings.GetIndex(std::string_view(name)), index) << name;
            EXPECT_EQ(settings.GetInfo(index)->Size, size) << name;
            ++index;
        }
    }
}

TEST(ControllerSettings, LookupIsExactAndUnknownNamesChangeNothing) {
    TControllerSettings settings;
    settings.SetValueByName("EnableEV715", 1);
    EXPECT_EQ(settings.GetValueByName(QStringLiteral("EnableEV715")), 1);
    EXPECT_EQ(settings.GetValueByName(u"EnableEV715"), 1);
    EXPECT_EQ(settings.GetValueByName("EnableEV715"), 1);
    EXPECT_EQ(settings.GetIndex(QStringLiteral("XPulse")), settings.GetIndex("XPulse"));

    const uint32_t before = settings.CRC32();
    for (const char* name :
         {"enableEV715", "EnableEV715 ", "EnableEV71", "", "ExtraData01", "Enable\xC3\xA9V715"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(settings.GetIndex(name), -1);
        EXPECT_EQ(settings.GetIndex(QString::fromUtf8(name)), -1);
        EXPECT_EQ(settings.GetValueByName(QString::fromUtf8(name)), 0);
        settings.SetValueByName(QString::fromUtf8(name), 77);
        settings.SetValueByName(name, 77);
    }
    EXPECT_EQ(settings.CRC32(), before);
    // Reserve-slot rows are found by name; their slot only by the symbol search.
    EXPECT_EQ(settings.GetIndexBySymbol(u"ExtraData01"), 675);
    EXPECT_EQ(settings.GetIndexBySymbol(u"ExtraData03"), -1);
    EXPECT_EQ(settings.GetIndexBySymbol(u""), -1);
}

TEST(ControllerSettings, OutOfRangeIndexesReadZeroAndIgnoreWrites) {
    TControllerSettings settings;
    const uint32_t before = settings.CRC32();
    for (int index : {-1, 695, 100000}) {
        EXPECT_EQ(settings.GetInfo(index), nullptr);
        EXPECT_EQ(settings.GetValue(index), 0);
        settings.SetValue(index, 5);
    }
    for (int index : {-1, 150}) {
        settings.SetAdvancedParameters(index, 1.5);
        EXPECT_EQ(settings.GetAdvancedParameters(index), 0.0);
    }
    for (int index : {-1, 32}) {
        settings.SetAUXParameters(index, 3);
        EXPECT_EQ(settings.GetAUXParameters(index), 0);
    }
    for (int index : {-1, 20}) {
        settings.SetScanLaserLinearizationPs(index, 3);
        settings.SetScanLaserLinearizationMs(index, 3);
        EXPECT_EQ(settings.GetScanLaserLinearizationPs(index), 0);
        EXPECT_EQ(settings.GetScanLaserLinearizationMs(index), 0);
    }
    settings.SetPLCParameters(100, 2.0);
    settings.SetRTCPParameters(30, 2.0);
    EXPECT_EQ(settings.CRC32(), before);
}

TEST(ControllerSettings, SixteenBitElementsReadBackSigned) {
    TControllerSettings settings;
    settings.SetAUXParameters(0, int16_t(-1));
    settings.SetScanLaserLinearizationMs(19, int16_t(-32768));
    EXPECT_EQ(settings.GetAUXParameters(0), -1);
    EXPECT_EQ(settings.GetScanLaserLinearizationMs(19), -32768);
}

TEST(ControllerSettings, SetVersionOutsideTheRangeChangesNothing) {
    TControllerSettings settings;
    settings.SetValueByName("XPulse", 1234);
    settings.SetPLCParameters(3, 4.5);
    const uint32_t crc = settings.CRC32();
    for (int version : {0, 13, -1}) {
        settings.SetVersion(version);
        EXPECT_EQ(settings.Version(), 12);
        EXPECT_EQ(settings.Count(), 695);
        EXPECT_EQ(settings.GetValueByName("XPulse"), 1234);
        EXPECT_EQ(settings.CRC32(), crc);
    }
    settings.LoadDefaults();
    EXPECT_EQ(settings.GetValueByName("XPulse"), 400);
    EXPECT_EQ(settings.GetPLCParameters(3), 0.0);
}

// A set with every row and element changed, reproducibly.
void Randomise(TControllerSettings& settings, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    for (int i = 0; i < settings.Count(); ++i)
        settings.SetValue(i, any(random));
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i)
        settings.SetAdvancedParameters(i, real(random));
    for (int i = 0; i < settings.AUXParametersCount(); ++i)
        settings.SetAUXParameters(i, int16_t(any(random)));
    for (int i = 0; i < settings.PLCParametersCount(); ++i)
        settings.SetPLCParameters(i, real(random));
    for (int i = 0; i < settings.RTCPParametersCount(); ++i)
        settings.SetRTCPParameters(i, real(random));
    for (int i = 0; i < settings.ScanLaserLinearizationPsCount(); ++i) {
        settings.SetScanLaserLinearizationPs(i, any(random));
        settings.SetScanLaserLinearizationMs(i, int16_t(any(random)));
    }
}

TEST(ControllerSettings, AssignOfTheSameVersionCopiesAllButTheRotaryOriginModes) {
    TControllerSettings source;
    Randomise(source, 7);
    source.SetBackupPath(QStringLiteral("/some/backup/"));
    TControllerSettings target;
    target.Assign(source);

    EXPECT_EQ(target.BackupPath(), QStringLiteral("/some/backup/"));
    for (int i = 0; i < source.Count(); ++i) {
        const QLatin1String name = source.GetInfo(i)->Name;
        if (name == QLatin1String("AAxisOriginMode") || name == QLatin1String("BAxisOriginMode") ||
            name == QLatin1String("CAxisOriginMode"))
            EXPECT_EQ(target.GetValue(i), 0) << name.data();
        else
            ASSERT_EQ(target.GetValue(i), source.GetValue(i)) << name.data();
    }
    for (int i = 0; i < source.PLCParametersCount(); ++i)
        ASSERT_EQ(target.GetPLCParameters(i), source.GetPLCParameters(i));
    for (int i = 0; i < source.ScanLaserLinearizationPsCount(); ++i) {
        ASSERT_EQ(target.GetScanLaserLinearizationPs(i), source.GetScanLaserLinearizationPs(i));
        ASSERT_EQ(target.GetScanLaserLinearizationMs(i), source.GetScanLaserLinearizationMs(i));
    }
    EXPECT_EQ(target.GetAdvancedParameters(149), source.GetAdvancedParameters(149));
    EXPECT_EQ(target.GetRTCPParameters(29), source.GetRTCPParameters(29));

    // With the origin modes equal the two sets are equal; they share nothing.
    for (const char* name : {"AAxisOriginMode", "BAxisOriginMode", "CAxisOriginMode"})
        source.SetValueByName(name, 0);
    EXPECT_EQ(target.CRC32(), source.CRC32());
    const int16_t aux0 = source.GetAUXParameters(0);
    target.SetAUXParameters(0, int16_t(aux0 + 1));
    EXPECT_EQ(source.GetAUXParameters(0), aux0);
    EXPECT_NE(target.CRC32(), source.CRC32());
}

TEST(ControllerSettings, AssignOfANewerVersionLeavesDefaults) {
    TControllerSettings source;
    Randomise(source, 11);
    source.SetBackupPath(QStringLiteral("/b/"));
    TControllerSettings target;
    target.SetVersion(5);
    TControllerSettings defaults;
    defaults.SetVersion(5);
    target.SetValueByName("XPulse", 9);
    target.Assign(source);
    EXPECT_EQ(target.Version(), 5);
    EXPECT_EQ(target.BackupPath(), QStringLiteral("/b/"));
    EXPECT_EQ(target.CRC32(), defaults.CRC32());
}

TEST(ControllerSettings, AssignFromItselfKeepsTheValues) {
    TControllerSettings settings;
    Randomise(settings, 3);
    for (const char* name : {"AAxisOriginMode", "BAxisOriginMode", "CAxisOriginMode"})
        settings.SetValueByName(name, 0);
    const uint32_t crc = settings.CRC32();
    settings.Assign(settings);
    EXPECT_EQ(settings.CRC32(), crc);
}

TEST(ControllerSettings, CloneIsAnIndependentCurrentSet) {
    TControllerSettings source;
    Randomise(source, 5);
    for (const char* name : {"AAxisOriginMode", "BAxisOriginMode", "CAxisOriginMode"})
        source.SetValueByName(name, 0);
    std::unique_ptr<TControllerSettings> copy = source.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Version(), 12);
    EXPECT_EQ(copy->CRC32(), source.CRC32());
    copy->SetValueByName("XPulse", source.GetValueByName("XPulse") + 1);
    EXPECT_NE(copy->CRC32(), source.CRC32());
}

// --- CRC ----------------------------------------------------------------------

// Plain bitwise CRC-32 (reflected, EDB88320), written here as the reference.
uint32_t ReferenceCrc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PushWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(word >> shift));
}

struct DoubleCase {
    double value;
    int32_t integerPart;
    int32_t fraction;
};

const DoubleCase kDoubleCases[] = {
    {1.5, 1, 50000},
    {-1.5, -1, -50000},
    {0.000004, 0, 0},
    {0.3, 0, 29999},
    {2.3, 2, 29999},
    {0.1 + 0.2, 0, 30000},
    {1.0000004, 1, 0},
    {1.0, 1, 0},
    {0.0, 0, 0},
    {-0.25, 0, -25000},
    {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    {std::numeric_limits<double>::infinity(), 0, 0},
    {-std::numeric_limits<double>::infinity(), 0, 0},
    {3000000000.0, 0x7FFFFFFF, 0},
    {-3000000000.0, std::numeric_limits<int32_t>::min(), 0},
    {2147483647.0, 0x7FFFFFFF, 0},
    {-2147483648.0, std::numeric_limits<int32_t>::min(), 0},
    {123456.78125, 123456, 78125},
};

TEST(ControllerSettingsCrc, DoubleContributions) {
    for (const DoubleCase& c : kDoubleCases) {
        SCOPED_TRACE(c.value);
        int32_t integerPart = -7;
        int32_t fraction = -7;
        controllersettings::DoubleCRCWords(c.value, integerPart, fraction);
        EXPECT_EQ(integerPart, c.integerPart);
        EXPECT_EQ(fraction, c.fraction);
    }
}

TEST(ControllerSettingsCrc, MatchesAByteWiseReferenceOverTheWholeSet) {
    ASSERT_EQ(ReferenceCrc32({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);

    TControllerSettings settings;
    Randomise(settings, 42);
    // Doubles from the table, so the expected words come from the table, not the code.
    const std::size_t cases = std::size(kDoubleCases);
    std::size_t next = 0;
    std::vector<DoubleCase> plc, rtcp, advanced;
    for (int i = 0; i < settings.PLCParametersCount(); ++i, ++next) {
        plc.push_back(kDoubleCases[next % cases]);
        settings.SetPLCParameters(i, plc.back().value);
    }
    for (int i = 0; i < settings.RTCPParametersCount(); ++i, ++next) {
        rtcp.push_back(kDoubleCases[next % cases]);
        settings.SetRTCPParameters(i, rtcp.back().value);
    }
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i, ++next) {
        advanced.push_back(kDoubleCases[next % cases]);
        settings.SetAdvancedParameters(i, advanced.back().value);
    }

    std::vector<uint8_t> bytes;
    for (int i = 0; i < settings.Count(); ++i)
        PushWord(bytes, uint32_t(settings.GetValue(i)));
    for (int i = 0; i < settings.AUXParametersCount(); ++i)
        PushWord(bytes, uint32_t(int32_t(settings.GetAUXParameters(i))));
    for (const auto* list : {&plc, &rtcp, &advanced})
        for (const DoubleCase& c : *list) {
            PushWord(bytes, uint32_t(c.integerPart));
            PushWord(bytes, uint32_t(c.fraction));
        }
    for (int i = 0; i < settings.ScanLaserLinearizationPsCount(); ++i) {
        PushWord(bytes, uint32_t(settings.GetScanLaserLinearizationPs(i)));
        PushWord(bytes, uint32_t(int32_t(settings.GetScanLaserLinearizationMs(i))));
    }
    EXPECT_EQ(settings.CRC32(), ReferenceCrc32(bytes));
}

TEST(ControllerSettingsCrc, EqualContributionsGiveEqualCrcs) {
    const std::pair<double, double> same[] = {
        {1.0000004, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
        {3000000000.0, 2147483647.0},
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(a);
        TControllerSettings first;
        TControllerSettings second;
        first.SetRTCPParameters(4, a);
        second.SetRTCPParameters(4, b);
        EXPECT_EQ(first.CRC32(), second.CRC32());
    }
    TControllerSettings first;
    TControllerSettings second;
    first.SetRTCPParameters(4, 0.3);
    second.SetRTCPParameters(4, 0.1 + 0.2);
    EXPECT_NE(first.CRC32(), second.CRC32());
}

// --- publication to other threads -------------------------------------------------

TEST(ControllerSettingsThreads, ASnapshotOutlivesARebuildOfTheSet) {
    TControllerSettings settings;
    settings.SetValueByName("EnableEV715", 1);
    const TControllerSettingsSnapshotPtr held = settings.Published();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetValueByName("EnableEV715"), 1);

    settings.SetVersion(3);
    settings.LoadDefaults();
    EXPECT_EQ(held->GetValueByName(u"EnableEV715"), 1);
    EXPECT_EQ(held->Version(), 12);
    EXPECT_EQ(settings.GetValueByNameFromAnyThread("EnableEV715"), 0);
    EXPECT_EQ(settings.Published()->Version(), 3);
    EXPECT_EQ(settings.GetValueByNameFromAnyThread("NoSuchRow"), 0);
}

TEST(ControllerSettingsThreads, EveryChangeIsPublishedWhole) {
    TControllerSettings settings;
    settings.SetValueByName("EnableEV715", 1);
    EXPECT_EQ(settings.GetValueByNameFromAnyThread("EnableEV715"), 1);

    TControllerSettings source;
    source.SetValueByName("EnableEV715", 0);
    source.SetValueByName("XPulse", 777);
    settings.Assign(source);
    const TControllerSettingsSnapshotPtr snapshot = settings.Published();
    EXPECT_EQ(snapshot->GetValueByName("EnableEV715"), 0);
    EXPECT_EQ(snapshot->GetValueByName("XPulse"), 777);
    EXPECT_EQ(snapshot->Count(), 695);

    settings.GetInfo(settings.GetIndex("XPulse"))->Value = 778;
    EXPECT_EQ(settings.GetValueByNameFromAnyThread("XPulse"), 777);
    settings.PublishValues();
    EXPECT_EQ(settings.GetValueByNameFromAnyThread("XPulse"), 778);
}

TEST(ControllerSettingsThreads, AReaderThreadSeesOnlyWholeSets) {
    TControllerSettings settings;
    TControllerSettings source;
    source.SetValueByName("EnableEV715", 1);
    source.SetValueByName("XPulse", 1);

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const TControllerSettingsSnapshotPtr snapshot = settings.Published();
            const int32_t ev = snapshot->GetValueByName("EnableEV715");
            const int32_t pulse = snapshot->GetValueByName("XPulse");
            // Either the defaults (0, 400) or the assigned source (1, 1).
            if (!((ev == 0 && pulse == 400) || (ev == 1 && pulse == 1)))
                ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        if (round % 2 == 0)
            settings.Assign(source);
        else
            settings.LoadDefaults();
    }
    // Let the reader see at least a few snapshots before stopping it.
    while (reads.load() < 10)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
