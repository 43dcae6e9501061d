// Migration of older parameter sets: a small settings file of each older version
// read into a current set, and the re-coding rules on sets built in memory.
//
// The tables of versions 1 to 7 are reader tables rebuilt by name (the old boards'
// row order is not kept); these tests check them through the names the file reader
// and the converters use.

#include "osControllerSettings.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace {

// Path of the stored settings file of one older version, e.g. version 3 gives
// .../controller_settings/settings_v3.xml.
QString Fixture(int version) {
    return QStringLiteral(ZC_SETTINGS_TEST_DATA "/controller_settings/settings_v%1.xml").arg(version);
}

// A row name and the value it must hold after the file is migrated into the current set.
struct Expected {
    const char* name;
    int32_t value;
};

// A fixture version and the rows to check after loading it.
struct FixtureCase {
    int version;
    std::vector<Expected> rows;
};

// One entry for each older version, 1 to 11. The values are what the current version-12 set must
// hold after loading that version's fixture, including rows that the migration re-codes.
const FixtureCase kFixtures[] = {
    {1,
     {{"MachineType", 0},
      {"KinematicsModel", 0},
      {"XAxisType", 1},
      {"YAxisType", 1},
      {"ZAxisType", 1},
      {"AAxisType", 0},
      {"UAxisType", 0},
      {"XAcceleration", 250000},
      {"XJogAcceleration", 250000},
      {"XJogDeceleration", 250000},
      {"XHomingAcceleration", 250000},
      {"XHomingDeceleration", 250000},
      {"YJogAcceleration", 500000},
      {"XHomeMode", 3},
      {"XHomeSequence", 3},
      {"YHomeMode", 0},
      {"YHomeSequence", 0},
      {"YHomingPushingPosition", 0},
      {"ZHomeMode", 1},
      {"ZHomeSequence", 0},
      {"ZHomingPushingPosition", 0},
      {"AAxisConvention", 1},
      {"BAxisConvention", 0},
      {"CAxisConvention", 1},
      {"JogControllerType", 2},
      {"EStop1InputNum", 11},
      {"EStop1InputLogic", 1},
      {"EStop2InputNum", 19},
      {"LimitInputNum", 10},
      {"PauseInputNum", 9},
      {"ScanProbeAxis", 2},
      {"ScanLaserAxis", 2},
      {"ToolChangeType", 0},
      {"AAxisOriginMode", 0},
      {"OverrideMode", 0},
      {"FastOverrideControlMode", 1},
      {"FeedOverrideControlMode", 1}}},
    {2,
     {{"XAxisType", 1},
      {"YAxisType", 1},
      {"ZAxisType", 0},
      {"OptionalStopInputNum", 7},
      {"OptionalStopInputLogic", 1},
      {"DriverEnableInputNum", 4},
      {"XDriverEnableInputLogic", 1},
      {"PTorchEnabled", 1},
      {"PTorchArcOkInputNum", 6},
      {"PTorchControlStateOutNum", 3},
      {"SpindleNotReadyInputNum", 12},
      {"XHomeMode", 3},
      {"XHomeSequence", 1},
      {"YHomeMode", 3},
      {"YHomeSequence", 0}}},
    {3,
     {{"KinematicsModel", 1},
      {"ZAxisType", 1},
      {"AAxisType", 2},
      {"BAxisType", 0},
      {"SpindleOverrideMax", 250},
      {"XHomeMode", 3},
      {"XHomeSequence", 4},
      {"PTorchHeightControlVelocityMax", 40}}},
    {4,
     {{"KinematicsModel", 1},
      {"AAxisType", 4},
      {"BAxisType", 2},
      {"CAxisType", 0},
      {"AAxisConvention", 0},
      {"BAxisConvention", 1},
      {"SDriverEnableInputNum", 16}}},
    {5,
     {{"AAxisType", 2},
      {"BAxisType", 2},
      {"CAxisType", 4},
      {"PTorchArcOkInputNum", 14},
      {"PTorchControlStateOutNum", 15},
      {"ToolChangeType", 0},
      {"XHomeMode", 0},
      {"XHomingPushingOutNum", 0},
      {"AAxisConvention", 0}}},
    {6,
     {{"XAxisType", 1},
      {"YAxisType", 0},
      {"ZAxisType", 0},
      {"AAxisType", 5},
      {"BAxisType", 0},
      {"CAxisType", 0},
      {"UAxisType", 0},
      {"ScanLaserMeasureCenter", 12345},
      {"PTorchHeightControlAutoDisableVelocity", 30},
      {"PTorchAntiCollInputNum", 8},
      {"XHomeMode", 1},
      {"XHomeSequence", 0}}},
    {7,
     {{"KinematicsModel", 2},
      {"XAxisType", 1},
      {"YAxisType", 1},
      {"ZAxisType", 1},
      {"AAxisType", 4},
      {"BAxisType", 0},
      {"PTorchOutNum", 31},
      {"AxesHomingDoneOutNum", 32},
      {"AxesHomingInputNum", 33},
      {"AxesHomingInputLogic", 1},
      {"ResumeJobInputNum", 35},
      {"ResumeJobInputLogic", 1}}},
    {8,
     {{"PTorchOutNum", 17},
      {"ScanProbeApproachVelocity", 222},
      {"XHomeMode", 5},
      {"AAxisOriginMode", 0},
      {"ScanProbeAccDecOverride", 80},
      {"ScanLaserAccDecOverride", 80}}},
    {9, {{"EnableEV715", 1}, {"ResumeStopInputNum", 23}, {"ReadyToResumeStopOutNum", 24}}},
    {10, {{"PTorchArcOkInputNum", 5}, {"ScanLaserAnalogFilterTime", 40}, {"ScanProbeDetachVelocity", 333}}},
    {11,
     {{"PTorchHeightControlAutoDisableVelocity", 25},
      {"PTorchHeightControlRegulationTime", 0},
      {"PTorchHeightControlMode", 2},
      {"PTorchMaxPower", 900},
      {"PTorchHeightControlVoltageBandwidthA", 33},
      {"SpindleMaxSpeed", 24000},
      {"PTorchEnabled", 1}}},
};

// Loads each fixture into a new set, which must end up at version 12. Each named row must exist in
// the current table (GetIndex >= 0) before its value is compared. The three origin modes must be 0
// after any load.
TEST(ControllerSettingsMigration, EachOlderFileMigratesIntoTheCurrentSet) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.version);
        TControllerSettings settings;
        ASSERT_TRUE(settings.LoadFromFile(Fixture(c.version)));
        EXPECT_EQ(settings.Version(), 12);
        for (const Expected& e : c.rows) {
            ASSERT_GE(settings.GetIndex(e.name), 0) << e.name;
            EXPECT_EQ(settings.GetValueByName(e.name), e.value) << e.name;
        }
        for (const char* name : {"AAxisOriginMode", "BAxisOriginMode", "CAxisOriginMode"})
            EXPECT_EQ(settings.GetValueByName(name), 0) << name;
    }
}

// One set is reused across loads. Since a load replaces everything, each check sees only the file
// just read, e.g. AUX index 0 goes 5, then 13 after version 3, then -1 after version 6.
TEST(ControllerSettingsMigration, ArraysOfOlderFiles) {
    TControllerSettings settings;
    ASSERT_TRUE(settings.LoadFromFile(Fixture(1)));
    EXPECT_EQ(settings.GetAUXParameters(0), 5);
    EXPECT_EQ(settings.GetAUXParameters(3), 8);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(2)));
    EXPECT_EQ(settings.GetAUXParameters(2), 9);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(3)));
    EXPECT_EQ(settings.GetAUXParameters(0), 13);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(5)));
    EXPECT_EQ(settings.GetAUXParameters(3), 21);
    EXPECT_EQ(settings.GetRTCPParameters(0), 1.25);
    EXPECT_EQ(settings.GetRTCPParameters(29), -7.5);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(6)));
    EXPECT_EQ(settings.GetAUXParameters(0), -1);
    EXPECT_EQ(settings.GetPLCParameters(99), 0.5);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(7)));
    EXPECT_EQ(settings.GetRTCPParameters(1), 2.5);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(8)));
    EXPECT_EQ(settings.GetAdvancedParameters(0), 0.3);
    EXPECT_EQ(settings.GetAUXParameters(31), -2);
    ASSERT_TRUE(settings.LoadFromFile(Fixture(10)));
    EXPECT_EQ(settings.GetPLCParameters(2), -1e-07);
    // An older source has no scan-laser linearisation: it stays at zero.
    for (int i = 0; i < settings.ScanLaserLinearizationPsCount(); ++i)
        ASSERT_EQ(settings.GetScanLaserLinearizationPs(i), 0);
}

// SetVersion switches the set to an older version's table. In version 7, ExtraData01 is not a row
// name, the symbol ExtraData03 resolves to the same row as AxesHomingInputNum, and ExtraData07 is
// still a row. Version 6 has an ExtraData01 row but no such symbol.
TEST(ControllerSettingsMigration, OldSetsKeepNoReserveSlotRowsTwice) {
    // Version 7 reads its six slot names into named rows; version 6 keeps plain slots.
    TControllerSettings v7;
    v7.SetVersion(7);
    EXPECT_EQ(v7.GetIndex("ExtraData01"), -1);
    EXPECT_EQ(v7.GetIndexBySymbol(u"ExtraData03"), v7.GetIndex("AxesHomingInputNum"));
    EXPECT_GE(v7.GetIndex("ExtraData07"), 0);
    TControllerSettings v6;
    v6.SetVersion(6);
    EXPECT_GE(v6.GetIndex("ExtraData01"), 0);
    EXPECT_EQ(v6.GetIndexBySymbol(u"ExtraData01"), -1);
    // Every name the older readers use is in their tables.
    const std::pair<int, const char*> names[] = {
        {1, "AxisNumber"},          {1, "ADisableRotation"},      {1, "M90OutNum"},
        {2, "OptionaStopInputNum"}, {2, "ArcOkInputNum"},         {3, "M62P1OutNum"},
        {3, "SpindelOverrideMax"},  {4, "ARotaryMode"},           {5, "TorchArcOkInputNum"},
        {6, "XAxisEnabled"},        {6, "ProbeAnalogFilterTime"}, {7, "PlasmaTorchOutNum"},
    };
    // The same object is switched to each version in turn, and every name is looked up exactly as
    // written in the pairs.
    TControllerSettings old;
    for (const auto& [version, name] : names) {
        old.SetVersion(version);
        EXPECT_GE(old.GetIndex(name), 0) << version << " " << name;
    }
}

// A version-1 XHomeSequence value with the current XHomeMode, XHomeSequence and pushing values it
// must turn into.
struct HomingCase {
    int32_t sequence;
    int32_t mode;
    int32_t newSequence;
    int32_t pushing; // what is left of the pushing rows (source 500)
};

// Each case starts from a version-1 set whose pushing rows hold 500 and lets Assign migrate it.
// Sequence 0 gives mode 0 and clears the pushing rows. Sequences 1, 4 and 6 give mode 3 with a
// sequence one lower and keep 500. The values 7, 9 and -1 give mode 1, sequence 0 and cleared
// pushing rows.
TEST(ControllerSettingsMigration, HomingRecodedFromTheOldSequence) {
    const HomingCase cases[] = {
        {0, 0, 0, 0}, {1, 3, 0, 500}, {4, 3, 3, 500}, {6, 3, 5, 500},
        {7, 1, 0, 0}, {9, 1, 0, 0},   {-1, 1, 0, 0},
    };
    for (const HomingCase& c : cases) {
        SCOPED_TRACE(c.sequence);
        TControllerSettings source;
        source.SetVersion(1);
        source.SetValueByName("XHomeSequence", c.sequence);
        source.SetValueByName("XHomingPushingPosition", 500);
        source.SetValueByName("XHomingPushingOutNum", 500);
        TControllerSettings target;
        target.Assign(source);
        EXPECT_EQ(target.GetValueByName("XHomeMode"), c.mode);
        EXPECT_EQ(target.GetValueByName("XHomeSequence"), c.newSequence);
        EXPECT_EQ(target.GetValueByName("XHomingPushingPosition"), c.pushing);
        EXPECT_EQ(target.GetValueByName("XHomingPushingOutNum"), c.pushing);
    }
}

// An older version, its AxisNumber, the value put in every rotary flag, and the kinematics and X
// to C axis types the migration must derive.
struct StructureCase {
    int version;
    int32_t axisNumber;
    int32_t rotaryFlag; // A, B and C flags all set to this
    int32_t kinematics;
    int32_t types[6]; // X, Y, Z, A, B, C
};

// The axis count selects the axes: 2 gives X and Y, 3 adds Z, and 4 to 6 add rotary axes and
// kinematics 1. The rotary type is 4 in versions 1 and 4 with the flag set and 2 in versions 2, 3
// and 5. Counts of 0, 1, 7 and -3 leave only X. MachineType 3 and UAxisType 5 both come out as 0.
TEST(ControllerSettingsMigration, MachineStructureFromTheAxisCount) {
    const StructureCase cases[] = {
        {1, 2, 1, 0, {1, 1, 0, 0, 0, 0}}, {1, 3, 1, 0, {1, 1, 1, 0, 0, 0}}, {1, 4, 1, 1, {1, 1, 1, 4, 0, 0}},
        {2, 5, 0, 1, {1, 1, 1, 2, 2, 0}}, {1, 6, 1, 1, {1, 1, 1, 4, 4, 4}}, {3, 6, 1, 1, {1, 1, 1, 2, 2, 2}},
        {4, 6, 1, 1, {1, 1, 1, 4, 4, 4}}, {5, 4, 0, 1, {1, 1, 1, 2, 0, 0}}, {1, 0, 0, 0, {1, 0, 0, 0, 0, 0}},
        {1, 1, 0, 0, {1, 0, 0, 0, 0, 0}}, {5, 7, 1, 0, {1, 0, 0, 0, 0, 0}}, {4, -3, 1, 0, {1, 0, 0, 0, 0, 0}},
    };
    // Row names in the same X to C order as StructureCase::types.
    const char* typeRows[] = {"XAxisType", "YAxisType", "ZAxisType", "AAxisType", "BAxisType", "CAxisType"};
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " axes " + std::to_string(c.axisNumber));
        TControllerSettings source;
        source.SetVersion(c.version);
        source.SetValueByName("AxisNumber", c.axisNumber);
        source.SetValueByName("MachineType", 3);
        for (const char* axis : {"A", "B", "C"}) {
            // Both flag names are set, because the table above shows version 1 reading
            // ADisableRotation and version 4 reading ARotaryMode.
            source.SetValueByName(std::string(axis) + "DisableRotation", c.rotaryFlag);
            source.SetValueByName(std::string(axis) + "RotaryMode", c.rotaryFlag);
        }
        source.SetValueByName("UAxisType", 5);
        TControllerSettings target;
        target.Assign(source);
        EXPECT_EQ(target.GetValueByName("MachineType"), 0);
        EXPECT_EQ(target.GetValueByName("KinematicsModel"), c.kinematics);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(target.GetValueByName(typeRows[i]), c.types[i]) << typeRows[i];
        EXPECT_EQ(target.GetValueByName("UAxisType"), 0);
    }
}

// A kinematics model, the one source type given to all nine axes, and the expected current type of
// each axis.
struct KinematicsCase {
    int32_t kinematics;
    int32_t source;   // every source axis type (stored one lower in versions 6 and 7)
    int32_t types[9]; // X, Y, Z, A, B, C, U, V, W
};

// The same table is run for versions 6 and 7, with every axis enabled and given the same source
// type. E.g. kinematics 1 with source 3 gives A, B and C type 4 and X, Y and Z type 0, while
// kinematics 2 with source 1 forces X, Y and Z to 1 and gives A 4, B 2 and C 0.
TEST(ControllerSettingsMigration, AxisTypesOfVersionsSixAndSevenByKinematics) {
    const KinematicsCase cases[] = {
        {0, 0, {1, 1, 1, 0, 0, 0, 0, 0, 0}}, {0, 4, {0, 0, 0, 5, 5, 5, 0, 0, 0}},
        {1, 1, {0, 0, 0, 2, 2, 2, 0, 0, 0}}, {1, 3, {0, 0, 0, 4, 4, 4, 0, 0, 0}},
        {1, 4, {0, 0, 0, 5, 5, 5, 5, 5, 5}}, {2, 1, {1, 1, 1, 4, 2, 0, 0, 0, 0}},
        {2, 3, {1, 1, 1, 4, 0, 4, 0, 0, 0}}, {3, 1, {1, 1, 1, 2, 4, 4, 0, 0, 0}},
        {4, 2, {1, 1, 1, 3, 0, 3, 0, 0, 0}}, {4, 5, {1, 1, 1, 3, 6, 6, 6, 6, 6}},
        {7, 2, {0, 0, 0, 3, 3, 3, 3, 3, 3}},
    };
    // Letters in the same order as KinematicsCase::types, so axes[i] names the row for types[i].
    const char axes[] = "XYZABCUVW";
    for (int version : {6, 7}) {
        for (const KinematicsCase& c : cases) {
            SCOPED_TRACE(std::to_string(version) + " kinematics " + std::to_string(c.kinematics) +
                         " source " + std::to_string(c.source));
            TControllerSettings source;
            source.SetVersion(version);
            source.SetValueByName("KinematicsModel", c.kinematics);
            for (int i = 0; i < 9; ++i) {
                source.SetValueByName(std::string(1, axes[i]) + "AxisType", c.source);
                source.SetValueByName(std::string(1, axes[i]) + "AxisEnabled", 1);
            }
            TControllerSettings target;
            target.Assign(source);
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(target.GetValueByName(std::string(1, axes[i]) + "AxisType"), c.types[i]) << axes[i];
        }
    }
    // A disabled axis is 0 unless the kinematics force it.
    TControllerSettings source;
    // Under kinematics 2, X stays 1 and A becomes 4 even though X is disabled, while the disabled
    // B with source type 1 becomes 0.
    source.SetVersion(6);
    source.SetValueByName("KinematicsModel", 2);
    source.SetValueByName("XAxisEnabled", 0);
    source.SetValueByName("BAxisType", 1);
    source.SetValueByName("BAxisEnabled", 0);
    TControllerSettings target;
    target.Assign(source);
    EXPECT_EQ(target.GetValueByName("XAxisType"), 1);
    EXPECT_EQ(target.GetValueByName("AAxisType"), 4);
    EXPECT_EQ(target.GetValueByName("BAxisType"), 0);
}

// A target set to version 8 before Assign keeps that version and migrates a version-3 source into
// it. XPulse is copied as is, 4 axes give A type 2 as in the structure table, and M62P2OutNum
// lands in AUX index 1.
TEST(ControllerSettingsMigration, AnIntermediateTargetTakesWhatItHas) {
    TControllerSettings source;
    source.SetVersion(3);
    source.SetValueByName("AxisNumber", 4);
    source.SetValueByName("M62P2OutNum", 6);
    source.SetValueByName("XPulse", 800);
    TControllerSettings target;
    target.SetVersion(8);
    target.Assign(source);
    EXPECT_EQ(target.Version(), 8);
    EXPECT_EQ(target.GetValueByName("XPulse"), 800);
    EXPECT_EQ(target.GetValueByName("AAxisType"), 2);
    EXPECT_EQ(target.GetAUXParameters(1), 6);
}

} // namespace
