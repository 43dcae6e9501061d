/*
 * Checks the board parameter tables of versions 1 to 12 against values written down by hand and
 * against each other. TableOf turns a version into its table or throws, RowNamed and FindRow look
 * rows up by exact name, and FindRowBySymbol by the reserve slot a row holds; StoredName, as
 * checked here, is a slot row's symbol and any other row's name. Versions 8 to 12 are checked as
 * board layouts, by row counts, positions, bounds and defaults, and versions 1 to 7 as reader
 * tables, by the names and type letters they hold. Several tests cross-check two separate lists,
 * such as kOldOnlyNames against the tables or the axis template against kRowsV12.
 */
#include "boardparams/BoardParamOldNames.h"
#include "boardparams/BoardParamTable.h"
#include "boardparams/BoardParamTablesV8to11.h"
#include "boardparams/BoardParamTableV12.h"

#include "ZcBoardLayouts.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace boardparams;

namespace {

// Throwing instead of returning null makes a missing version fail the test with a message rather
// than dereference a null table.
const Table& TableOf(int version) {
    const Table* table = TableForVersion(version);
    if (table == nullptr) {
        throw std::runtime_error("no table for version " + std::to_string(version));
    }
    return *table;
}

// FindRow gives -1 for an absent name; null lets callers test whether a version holds a row.
const Row* RowNamed(const Table& table, std::string_view name) {
    const int index = FindRow(table, name);
    return index < 0 ? nullptr : &table.rows[index];
}

// Turns a view into a string so it can be concatenated for traces and used as a map key or
// compared in vectors of strings.
std::string Str(std::string_view text) {
    return std::string(text);
}

// The whole text must parse: "" or "3 " throws, so callers test a bound or dp for empty before
// converting it.
int64_t ToInt(std::string_view text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("not an integer: " + std::string(text));
    }
    return value;
}

} // namespace

TEST(BoardParamTables, OnlyVersionsOneToTwelveExist) {
    for (int version : {-1, 0, 13, 100}) {
        EXPECT_EQ(TableForVersion(version), nullptr) << version;
    }
    // Each table reports its own version, so a table filed under the wrong number is caught.
    for (int version = 1; version <= 12; ++version) {
        ASSERT_NE(TableForVersion(version), nullptr) << version;
        EXPECT_EQ(TableForVersion(version)->version, version);
    }
    // Version 12's table refers to the kRowsV12 storage itself, same data pointer, so the two
    // cannot drift apart.
    EXPECT_EQ(TableForVersion(12)->rows.data(), kRowsV12.data());
}

// Row counts of the board layouts (versions 8 to 12) and array sizes of every version.
// Versions 1 to 7 are reader tables rebuilt by name; their row counts are not the
// old boards' and are checked by the names they hold (below).
TEST(BoardParamTables, RowCountsAndArraySizes) {
    for (const zctest::TBoardLayout& c : zctest::kBoardLayouts) {
        SCOPED_TRACE(c.version);
        const Table& table = TableOf(c.version);
        // A negative row count marks a layout whose count is not checked; the array sizes and RTCP
        // mode list sizes are checked for every entry.
        if (c.rows >= 0) {
            EXPECT_EQ(table.rows.size(), static_cast<size_t>(c.rows));
        }
        EXPECT_EQ(table.advanced, c.advanced);
        EXPECT_EQ(table.aux, c.aux);
        EXPECT_EQ(table.plc, c.plc);
        EXPECT_EQ(table.rtcp, c.rtcp);
        EXPECT_EQ(table.scanLaserM, c.scanM);
        EXPECT_EQ(table.scanLaserP, c.scanP);
        std::vector<size_t> lists;
        for (const auto& list : table.rtcpModes) {
            lists.push_back(list.size());
        }
        EXPECT_EQ(lists, c.rtcpModes);
    }
}

TEST(BoardParamTables, RtcpModeDescriptions) {
    const Table& table = TableOf(12);
    // Four mode lists: the first two of three rotary-table entries, the last two of six
    // tilting-head entries, all in Space units.
    ASSERT_EQ(table.rtcpModes.size(), 4u);
    const std::vector<std::string> rotary = {"Rotary Table D:X", "Rotary Table D:Y", "Rotary Table D:Z"};
    const std::vector<std::string> tilting = {"Tilting Head H:X", "Tilting Head H:Y", "Tilting Head H:Z",
                                              "Tilting Head J:X", "Tilting Head J:Y", "Tilting Head J:Z"};
    const std::vector<std::string> expected[] = {rotary, rotary, tilting, tilting};
    for (size_t mode = 0; mode < 4; ++mode) {
        std::vector<std::string> got;
        for (const RtcpEntry& entry : table.rtcpModes[mode]) {
            EXPECT_EQ(entry.units, Measure::Space);
            got.push_back(Str(entry.description));
        }
        EXPECT_EQ(got, expected[mode]) << "mode list " << mode;
    }
}

// Rows written down by hand, every column; index -1 where the place is not checked.
TEST(BoardParamTables, SpotChecksOfRowDefinitions) {
    // Row fields are name, type letter, symbol, min, max, dp, units and default; bounds and dp are
    // strings, empty where there are none.
    struct Case {
        int version;
        int index;
        Row row;
    };
    using M = Measure;
    const Case cases[] = {
        {12, 0, {"MachineType", 'B', "", "", "", "", M::Dummy, 0}},
        {12, 4, {"ZAxisType", 'B', "", "", "", "", M::Dummy, 1}},
        {12, 11, {"HomeVelocityDivider", 'B', "", "1", "99", "", M::Dummy, 10}},
        {12, 13, {"WithdrawDistanceAtStop", 'L', "", "0", "9999999", "3", M::Space, 0}},
        {12, 19, {"JogNonHomedRotarySpeed", 'L', "", "1", "999999", "", M::Speed, 100}},
        {12, 20, {"EnableEV715", 'B', "", "", "", "", M::Dummy, 0}},
        {12, 267, {"CotangencyThreshold", 'L', "", "0", "30000", "3", M::Angle, 5000}},
        {12, 269, {"CorneringAccelerationOverride", 'W', "", "1", "500", "", M::Dummy, 100}},
        {12, 289, {"SpindleAnalogMode", 'B', "", "", "", "", M::Dummy, 0}},
        {12, -1, {"SpindleTachometerFactor", 'L', "", "1", "20000", "3", M::Dummy, 1000}},
        {12, -1, {"SpindleGearStage5LowerSpeed", 'L', "", "0", "500000", "", M::Dummy, 2500}},
        {12, -1, {"FeedOverrideMax", 'W', "", "0", "300", "", M::Dummy, 150}},
        {12, -1, {"JogControllerZeroTime", 'W', "", "0", "1000", "1", M::Dummy, 30}},
        {12, -1, {"JogModeDefault", 'L', "", "", "", "", M::Dummy, 0}},
        {12, 502, {"ProbeLogic", 'F', "", "", "", "", M::Dummy, 1}},
        {12, -1, {"ScanLaserMeasureAtLower", 'L', "", "", "", "3", M::Space, -35000}},
        {12, 552, {"PTorchEnabled", 'F', "", "", "", "", M::Dummy, 0}},
        {12, -1, {"PTorchHeightControlVelocityMax", 'L', "", "1", "999999", "", M::Speed, 100}},
        {12, 594, {"AxisLubeMode", 'B', "", "", "", "", M::Dummy, 0}},
        {12, -1, {"SpindleLubePumpCycleInterval", 'W', "", "", "", "", M::Dummy, 30}},
        {12, -1, {"MBTCPSlaveUpdateTime", 'W', "", "100", "5000", "3", M::Dummy, 100}},
        {12, 675, {"SpindleCoolingPumpOutNum", 'W', "ExtraData01", "", "", "", M::Dummy, 0}},
        {12, 676, {"SpindleCoolingPumpTime", 'W', "ExtraData02", "0", "30000", "", M::Dummy, 0}},
        {12, 694, {"ExtraData20", 'L', "", "", "", "", M::Dummy, 0}},
        {11, 504, {"ProbeType", 'B', "", "", "", "", M::Dummy, 0}},
        {11, 512, {"ProbeTipRadius", 'L', "", "1", "99999", "3", M::Space, 1000}},
        {11, 547, {"EnablePlasmaTorch", 'B', "", "", "", "", M::Dummy, 0}},
        {11, 568, {"TorchControlGain", 'W', "", "", "", "3", M::Dummy, 0}},
        {11, 638, {"ExtraData01", 'L', "", "", "", "", M::Dummy, 0}},
        {10, 537, {"EnablePlasmaTorch", 'F', "", "", "", "", M::Dummy, 0}},
        {10, 538, {"TorchVelocity", 'B', "", "0", "100", "", M::Dummy, 5}},
        {9, 268, {"CorneringAccelerationOverride", 'W', "", "0", "500", "", M::Dummy, 100}},
        {9, 583, {"EnableEV715", 'L', "ExtraData01", "", "", "", M::Dummy, 0}},
        {8, 18, {"XPulse", 'L', "", "1", "999999", "", M::Dummy, 400}},
        {8, 266, {"CorneringAccelerationOverride", 'W', "", "0", "500", "", M::Dummy, 10}},
        {8, 574, {"ExtraData04", 'L', "", "", "", "", M::Dummy, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + Str(c.row.name));
        const Table& table = TableOf(c.version);
        // The row is found by name, so the name needs no separate check; the position is compared
        // only where the case gives one.
        const int index = FindRow(table, c.row.name);
        ASSERT_GE(index, 0);
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index);
        }
        const Row& row = table.rows[index];
        EXPECT_EQ(row.type, c.row.type);
        EXPECT_EQ(row.symbol, c.row.symbol);
        EXPECT_EQ(row.min, c.row.min);
        EXPECT_EQ(row.max, c.row.max);
        EXPECT_EQ(row.dp, c.row.dp);
        EXPECT_EQ(row.units, c.row.units);
        EXPECT_EQ(row.value, c.row.value);
    }
}

// The polling thread reads `EnableEV715` by name: a plain byte from version 10, a
// reserve slot in version 9, absent in version 8.
TEST(BoardParamTables, EnableEv715AcrossVersions) {
    struct Case {
        int version;
        int index;
        char type;
        std::string_view symbol;
    };
    // For version 8 the type and symbol are never read, since the name is not found.
    const Case cases[] = {
        {12, 20, 'B', ""}, {11, 20, 'B', ""}, {10, 20, 'B', ""}, {9, 583, 'L', "ExtraData01"}, {8, -1, 0, ""},
    };
    for (const Case& c : cases) {
        const Table& table = TableOf(c.version);
        const int index = FindRow(table, "EnableEV715");
        EXPECT_EQ(index, c.index) << c.version;
        if (index >= 0) {
            EXPECT_EQ(table.rows[index].type, c.type) << c.version;
            EXPECT_EQ(table.rows[index].symbol, c.symbol) << c.version;
        }
    }
}

TEST(BoardParamTables, AxisBlocksFollowTheTemplate) {
    struct Suffix {
        const char* name;
        char type;
        const char* min;
        const char* max;
        const char* dp;
        // The kind indexes the kinds array built per axis; 3 gives Space even on an angle axis, as
        // for the origin coordinates.
        int kind; // 0: Dummy, 1: Speed, 2: the axis' length kind
    };
    const Suffix common[] = {
        {"Pulse", 'L', "1", "999999", "", 0},
        {"Measure", 'L', "1", "999999", "3", 2},
        {"MaxVelocity", 'L', "1", "999999", "", 1},
        {"Acceleration", 'L', "10", "9999999", "3", 2},
        {"JogAcceleration", 'L', "10", "9999999", "3", 2},
        {"JogDeceleration", 'L', "10", "9999999", "3", 2},
        {"HomingAcceleration", 'L', "10", "9999999", "3", 2},
        {"HomingDeceleration", 'L', "10", "9999999", "3", 2},
        {"MinLimit", 'L', "", "", "3", 2},
        {"MaxLimit", 'L', "", "", "3", 2},
        {"HomeSequence", 'B', "", "", "", 0},
        {"HomeMode", 'B', "0", "8", "", 0},
        {"HomeDirection", 'B', "", "", "", 0},
        {"HomeOffset", 'L', "", "", "3", 2},
        {"HomePosition", 'L', "", "", "3", 2},
        {"HomeVelocity", 'L', "1", "999999", "", 1},
        {"HomingPushingPosition", 'L', "0", "9999999", "3", 2},
        {"HomingPushingOutNum", 'W', "", "", "", 0},
        {"HomingIndexInputNum", 'W', "", "", "", 0},
        {"DirHoldTime", 'L', "1000", "100000", "", 0},
        {"NegateDirSignal", 'F', "", "", "", 0},
        {"NegateStepSignal", 'F', "", "", "", 0},
    };
    const Suffix origin[] = {
        {"AxisOriginMode", 'B', "", "", "", 0}, {"AxisOriginX", 'L', "", "", "3", 3},
        {"AxisOriginY", 'L', "", "", "3", 3},   {"AxisOriginZ", 'L', "", "", "3", 3},
        {"MotionMode", 'B', "", "", "", 0},     {"AxisConvention", 'F', "", "", "", 0},
        {"ParallelTo", 'B', "", "", "", 0},     {"WrappedRotary", 'F', "", "", "", 0},
    };
    struct Axis {
        char letter;
        int first;
        Measure length;
        int64_t limit;
        int64_t homeSequence;
        int64_t homeMode;
        int64_t parallelTo; // -1: no origin rows
    };
    // First row of each axis block: 22 common rows take X from 21 to 43 and Z from 65 to 87, while
    // A onward add 8 origin rows, 87 plus 30 giving 117.
    const Axis axes[] = {
        {'X', 21, Measure::Space, 1000000, 1, 3, -1}, {'Y', 43, Measure::Space, 1000000, 1, 3, -1},
        {'Z', 65, Measure::Space, 1000000, 0, 3, -1}, {'A', 87, Measure::Angle, 3600000, 0, 0, 0},
        {'B', 117, Measure::Angle, 3600000, 0, 0, 1}, {'C', 147, Measure::Angle, 3600000, 0, 0, 2},
        {'U', 177, Measure::Space, 3600000, 0, 0, 2}, {'V', 207, Measure::Space, 3600000, 0, 0, 2},
        {'W', 237, Measure::Space, 3600000, 0, 0, 2},
    };
    const auto rows = kRowsV12;
    for (const Axis& axis : axes) {
        const std::string L(1, axis.letter);
        int index = axis.first;
        // Each call checks the next row and advances the index, so a block must hold its rows
        // contiguously and in template order.
        auto check = [&](const Suffix& s) {
            const Row& row = rows[index++];
            SCOPED_TRACE(L + s.name);
            EXPECT_EQ(row.name, L + s.name);
            EXPECT_EQ(row.type, s.type);
            EXPECT_EQ(row.min, s.min);
            EXPECT_EQ(row.max, s.max);
            EXPECT_EQ(row.dp, s.dp);
            const Measure kinds[] = {Measure::Dummy, Measure::Speed, axis.length, Measure::Space};
            EXPECT_EQ(row.units, kinds[s.kind]);
        };
        for (const Suffix& s : common) {
            check(s);
        }
        // X, Y and Z have parallelTo -1 and no origin rows; A to W carry all eight.
        if (axis.parallelTo >= 0) {
            for (const Suffix& s : origin) {
                check(s);
            }
        }
        // Each block must end where the next begins; W's ends at 237 + 30 = 267, the first row
        // after the axes.
        EXPECT_EQ(index, axis.letter == 'W' ? 267 : (&axis + 1)->first) << L;

        // Defaults are found by name rather than position, so this part does not depend on the
        // ordering checked above.
        auto value = [&](const char* suffix) { return rows[FindRow(rows, L + suffix)].value; };
        EXPECT_EQ(value("Pulse"), 400) << L;
        EXPECT_EQ(value("Measure"), 1000) << L;
        EXPECT_EQ(value("MaxVelocity"), 5000) << L;
        EXPECT_EQ(value("Acceleration"), 500000) << L;
        EXPECT_EQ(value("HomingDeceleration"), 100000) << L;
        // Limits are symmetric: plus or minus 1000000 for X, Y and Z, 3600000 for A to W.
        EXPECT_EQ(value("MinLimit"), -axis.limit) << L;
        EXPECT_EQ(value("MaxLimit"), axis.limit) << L;
        EXPECT_EQ(value("HomeSequence"), axis.homeSequence) << L;
        EXPECT_EQ(value("HomeMode"), axis.homeMode) << L;
        EXPECT_EQ(value("HomeVelocity"), 200) << L;
        EXPECT_EQ(value("DirHoldTime"), 20000) << L;
        if (axis.parallelTo >= 0) {
            EXPECT_EQ(value("ParallelTo"), axis.parallelTo) << L;
            EXPECT_EQ(value("AxisOriginMode"), 0) << L;
        }
    }
}

// Every row that a reserve slot holds, per version; no other row has a symbol.
TEST(BoardParamTables, ReserveSlotRows) {
    using Slots = std::map<std::string, std::pair<std::string, char>>; // symbol -> name, letter
    const Slots v7 = {
        {"ExtraData01", {"PlasmaTorchOutNum", 'L'}},  {"ExtraData02", {"AxesHomingDoneOutNum", 'L'}},
        {"ExtraData03", {"AxesHomingInputNum", 'L'}}, {"ExtraData04", {"AxesHomingInputLogic", 'L'}},
        {"ExtraData05", {"ResumeJobInputNum", 'L'}},  {"ExtraData06", {"ResumeJobInputLogic", 'L'}}};
    const Slots v9 = {{"ExtraData01", {"EnableEV715", 'L'}},
                      {"ExtraData02", {"ResumeStopInputNum", 'L'}},
                      {"ExtraData03", {"ResumeStopInputLogic", 'L'}},
                      {"ExtraData04", {"ReadyToResumeStopOutNum", 'L'}}};
    const Slots v12 = {{"ExtraData01", {"SpindleCoolingPumpOutNum", 'W'}},
                       {"ExtraData02", {"SpindleCoolingPumpTime", 'W'}}};
    for (int version = 1; version <= 12; ++version) {
        SCOPED_TRACE(version);
        // Only versions 7, 9 and 12 hold slot rows; every other version must have none at all.
        const Slots expected = version == 7 ? v7 : version == 9 ? v9 : version == 12 ? v12 : Slots{};
        Slots got;
        for (const Row& row : TableOf(version).rows) {
            if (!row.symbol.empty()) {
                // A false second from emplace means two rows claim the same slot.
                EXPECT_TRUE(got.emplace(Str(row.symbol), std::make_pair(Str(row.name), row.type)).second)
                    << "slot held twice: " << row.symbol;
                // StoredName is the symbol for a slot row and the row name for any other.
                EXPECT_EQ(StoredName(row), row.symbol);
            } else {
                EXPECT_EQ(StoredName(row), row.name);
            }
        }
        EXPECT_EQ(got, expected);
        for (const auto& [symbol, row] : expected) {
            // The file reader looks a stored name up by row name first, then by slot:
            // the slot name must not also be a row name, or the value lands in the wrong row.
            EXPECT_EQ(FindRow(TableOf(version), symbol), -1) << symbol;
            // Each slot must lead to the very row named in the expected list.
            EXPECT_EQ(FindRowBySymbol(TableOf(version).rows, symbol), FindRow(TableOf(version), row.first));
        }
    }
    // The slot rows of version 12 sit right before the free slots.
    EXPECT_EQ(FindRowBySymbol(kRowsV12, "ExtraData01"), 675);
    EXPECT_EQ(FindRow(kRowsV12, "ExtraData03"), 677);
}

TEST(BoardParamTables, FindRowIsExactAndCaseSensitive) {
    const Table& table = TableOf(12);
    struct Case {
        std::string_view name;
        int index;
    };
    // "ExtraData01" is only a slot name in version 12 and "AxisNumber" an old-only row, so both
    // give -1 by name.
    const Case cases[] = {
        {"MachineType", 0},      {"KinematicsModel", 1}, {"ExtraData20", 694},
        {"WWrappedRotary", 266}, {"machinetype", -1},    {"MACHINETYPE", -1},
        {"MachineType ", -1},    {"MachineTyp", -1},     {"", -1},
        {"ExtraData01", -1},     {"AxisNumber", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindRow(table, c.name), c.index) << c.name;
    }
    EXPECT_EQ(FindRowBySymbol(table.rows, ""), -1);
    EXPECT_EQ(FindRowBySymbol(table.rows, "ExtraData02"), 676);
    // FindRowBySymbol matches symbols only, never a row's name.
    EXPECT_EQ(FindRowBySymbol(table.rows, "SpindleCoolingPumpTime"), -1);
    // FindRow is usable in a constant expression, so this is checked when the test compiles.
    static_assert(FindRow(kTableV12, "EnableEV715") == 20); // usable at compile time
}

TEST(BoardParamTables, NoNameHeldTwiceInAnyTable) {
    for (int version = 1; version <= 12; ++version) {
        std::set<std::string_view> names;
        for (const Row& row : TableOf(version).rows) {
            // Names must be non-empty and unique per table, so FindRow's first match is the only
            // one.
            EXPECT_FALSE(row.name.empty()) << version;
            EXPECT_TRUE(names.insert(row.name).second) << "version " << version << ": " << row.name;
        }
    }
}

// Types, bounds and defaults agree with each other in the board layouts.
TEST(BoardParamTables, DefaultsFitTypeAndBounds) {
    // Only the board layouts, 8 to 12, are held to these rules.
    for (int version = 8; version <= 12; ++version) {
        for (const Row& row : TableOf(version).rows) {
            SCOPED_TRACE(std::to_string(version) + " " + Str(row.name));
            int64_t lo = 0;
            int64_t hi = 0;
            // Type letters map to ranges: B a signed byte, W signed 16-bit, L signed 32-bit, F a
            // flag of 0 or 1; another letter fails and skips the bound checks.
            switch (row.type) {
            case 'B':
                lo = INT8_MIN;
                hi = INT8_MAX;
                break;
            case 'W':
                lo = INT16_MIN;
                hi = INT16_MAX;
                break;
            case 'L':
                lo = INT32_MIN;
                hi = INT32_MAX;
                break;
            case 'F':
                lo = 0;
                hi = 1;
                break;
            default:
                ADD_FAILURE() << "type letter " << row.type;
                continue;
            }
            EXPECT_GE(row.value, lo);
            EXPECT_LE(row.value, hi);
            // A dp, where given, is 1 to 3.
            if (!row.dp.empty()) {
                EXPECT_GE(ToInt(row.dp), 1);
                EXPECT_LE(ToInt(row.dp), 3);
            }
            // A default outside its own bounds is clamped by the board on the first save,
            // which then reports a change on every fresh machine.
            if (!row.min.empty()) {
                // Each bound must fit the type, and the default must lie within the bounds.
                EXPECT_GE(ToInt(row.min), lo);
                EXPECT_GE(row.value, ToInt(row.min));
            }
            if (!row.max.empty()) {
                EXPECT_LE(ToInt(row.max), hi);
                EXPECT_LE(row.value, ToInt(row.max));
            }
            if (!row.min.empty() && !row.max.empty()) {
                EXPECT_LE(ToInt(row.min), ToInt(row.max));
            }
        }
    }
}

// Every version 12 name must be reachable in each reader table of versions 1 to 7, and each row
// found must be in Space units.
TEST(BoardParamTables, ReaderTablesHoldEveryCurrentName) {
    for (int version = 1; version <= 7; ++version) {
        const Table& table = TableOf(version);
        for (const Row& current : kRowsV12) {
            int index = FindRow(table, current.name);
            // The string_view comparison picks ExtraData03 to ExtraData06, which in version 7 are
            // slots of named rows and not row names.
            if (version == 7 && current.name >= "ExtraData03" && current.name <= "ExtraData06") {
                // Version 7's slots 3 to 6 hold named rows: the slot name reaches them.
                EXPECT_EQ(index, -1) << current.name;
                index = FindRowBySymbol(table.rows, current.name);
            }
            ASSERT_GE(index, 0) << "version " << version << " lacks " << current.name;
            EXPECT_EQ(table.rows[index].units, Measure::Space) << current.name;
        }
    }
}

// Old boards had byte-wide input and output numbers; the slot rows of version 7 are
// 32-bit; the hand-wheel velocity was a byte from version 2.
TEST(BoardParamTables, ReaderTableTypeLetters) {
    struct Case {
        std::string_view name;
        int version;
        char type;
    };
    const Case cases[] = {
        {"M3OutNum", 1, 'B'},
        {"M3OutNum", 7, 'B'},
        {"M3OutNum", 8, 'W'},
        {"XHomingPushingOutNum", 4, 'B'},
        {"SpindleActRpmAnalogInputNum", 6, 'B'},
        {"AxesHomingInputNum", 6, 'B'},
        {"AxesHomingInputNum", 7, 'L'},
        {"ResumeJobInputLogic", 7, 'L'},
        {"ResumeJobInputLogic", 6, 'F'},
        {"HandWheelVelocity", 2, 'B'},
        {"HandWheelVelocity", 7, 'B'},
        {"HandWheelVelocity", 8, 'L'},
        {"JogOverrideMin", 3, 'W'},
        {"SpindleCoolingPumpOutNum", 5, 'B'},
        {"XPulse", 1, 'L'},
        {"ScanAccelOvr", 7, 'B'},
        {"ScanAccelOvr", 8, 'W'},
        {"EnablePlasmaTorch", 2, 'B'},
        {"TorchUpInputNum", 7, 'B'},
        {"TorchUpInputNum", 8, 'W'},
        {"PlasmaTorchOutNum", 7, 'L'},
        {"PlasmaTorchOutNum", 8, 'W'},
    };
    for (const Case& c : cases) {
        const Row* row = RowNamed(TableOf(c.version), c.name);
        ASSERT_NE(row, nullptr) << c.name << " in " << c.version;
        EXPECT_EQ(row->type, c.type) << c.name << " in " << c.version;
    }
}

// Names only older tables hold, written down by hand with the versions that have them
// (over versions 1 to 12, so the layouts of 8 to 11 are checked too).
TEST(BoardParamTables, OldOnlyNamesInTheirVersions) {
    struct Case {
        std::string_view name;
        // The type is checked only in the first version holding the name; first and last are
        // inclusive.
        char type; // letter in the oldest version that holds it
        int first;
        int last;
    };
    const Case cases[] = {
        {"AxisNumber", 'B', 1, 5},
        {"AccOutNum", 'B', 1, 1},
        {"ADisableRotation", 'F', 1, 2},
        {"HandWheelPPR", 'L', 1, 4},
        {"M96OutNum", 'B', 1, 2},
        {"OptionaStopInputNum", 'B', 2, 2},
        {"SDriveEnableInputLogic", 'F', 2, 4},
        {"SpindelOverrideMin", 'W', 3, 4},
        {"AIsARotaryTable", 'F', 3, 3},
        {"M62P4OutNum", 'B', 3, 5},
        {"AccelerationOutNum", 'B', 3, 7},
        {"ARotaryMode", 'B', 4, 5},
        {"ATCMode", 'B', 4, 5},
        {"TorchArcOkInputNum", 'B', 5, 11},
        {"XAxisEnabled", 'F', 6, 7},
        {"WAxisEnabled", 'F', 6, 7},
        {"ProbeAnalogMeasureCenter", 'L', 6, 11},
        {"TorchDisableVelocity", 'B', 6, 11},
        {"ApproachVelocity", 'L', 1, 11},
        {"TorchAccelOvr", 'W', 2, 11},
        {"PlasmaTorchOutNum", 'L', 7, 11},
        {"TorchDelayTime", 'L', 11, 11},
        {"TorchHeightControlMode", 'B', 11, 11},
    };
    for (const Case& c : cases) {
        for (int version = 1; version <= 12; ++version) {
            const Row* row = RowNamed(TableOf(version), c.name);
            const bool held = version >= c.first && version <= c.last;
            // A name must be present in exactly the versions from first to last, absent before and
            // after.
            EXPECT_EQ(row != nullptr, held) << c.name << " in version " << version;
            if (row != nullptr && version == c.first) {
                EXPECT_EQ(row->type, c.type) << c.name;
            }
        }
    }
}

// The list of old-only names and the change lists of versions 8 to 11 are two
// separate transcriptions; they must agree on which of those versions hold a name.
TEST(BoardParamTables, OldOnlyListAgreesWithLayouts) {
    for (const OldOnlyName& entry : kOldOnlyNames) {
        for (int version = 1; version <= 12; ++version) {
            SCOPED_TRACE(Str(entry.name) + " in version " + std::to_string(version));
            const Row* row = RowNamed(TableOf(version), entry.name);
            ASSERT_EQ(row != nullptr, HasVersion(entry, version));
            if (row == nullptr) {
                continue;
            }
            if (version <= 7) {
                // Up to 7 the typeUpTo7 letter holds, except PlasmaTorchOutNum, which is L there
                // (B in its entry); version 11's EnablePlasmaTorch is a byte, unlike typeFrom8.
                EXPECT_EQ(row->type, entry.name == "PlasmaTorchOutNum" ? 'L' : entry.typeUpTo7);
            } else if (entry.name == "EnablePlasmaTorch" && version == 11) {
                EXPECT_EQ(row->type, 'B');
            } else {
                EXPECT_EQ(row->type, entry.typeFrom8);
            }
        }
    }
}

// A version-6 file names its first slots "ExtraData01" and "ExtraData02"; in version 7
// those names are slot names of named rows.
TEST(BoardParamTables, ReaderSlotsOfVersionsSixAndSeven) {
    const Table& v6 = TableOf(6);
    const Table& v7 = TableOf(7);
    for (std::string_view slot : {"ExtraData01", "ExtraData02"}) {
        const Row* row = RowNamed(v6, slot);
        ASSERT_NE(row, nullptr) << slot;
        // In version 6 these are plain 32-bit rows with no symbol.
        EXPECT_EQ(row->type, 'L');
        EXPECT_TRUE(row->symbol.empty());
    }
    for (std::string_view slot : {"ExtraData01", "ExtraData02", "ExtraData03", "ExtraData06"}) {
        // In version 7 the same names reach rows only as slots.
        EXPECT_EQ(FindRow(v7, slot), -1) << slot;
    }
    EXPECT_EQ(v7.rows[FindRowBySymbol(v7.rows, "ExtraData03")].name, "AxesHomingInputNum");
    EXPECT_EQ(v7.rows[FindRowBySymbol(v7.rows, "ExtraData01")].name, "PlasmaTorchOutNum");
    // Slots 7 and 20, not claimed in version 7, stay plain rows.
    for (std::string_view slot : {"ExtraData07", "ExtraData20"}) {
        EXPECT_GE(FindRow(v7, slot), 0) << slot;
    }
    // Version 12's slot rows are plain rows in the old readers.
    EXPECT_EQ(FindRowBySymbol(v6.rows, "ExtraData01"), -1);
    EXPECT_TRUE(RowNamed(v6, "SpindleCoolingPumpOutNum")->symbol.empty());
}

// Old-only rows that newer layouts still define bring back their defaults, so that an
// old file without them migrates to sane values.
TEST(BoardParamTables, ReaderDefaultsOfOldOnlyRows) {
    struct Case {
        int version;
        std::string_view name;
        int64_t value;
    };
    const Case cases[] = {
        {1, "ApproachVelocity", 100},
        {3, "ScanAccelOvr", 50},
        {6, "ProbeAnalogMeasureAtLower", -35000},
        {2, "TorchVelocity", 5},
        {1, "AxisNumber", 0},
        {6, "ProbeAnalogUpperThreshold", 10000},
        {5, "XPulse", 400},
        {4, "SpindleGearStageInputTimeout", 3000},
    };
    // Each old-only row must carry the default given here for its version.
    for (const Case& c : cases) {
        const Row* row = RowNamed(TableOf(c.version), c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->value, c.value) << c.name << " in " << c.version;
    }
    // A byte cannot hold the newer word bounds 5 to 300: the reader row has none.
    const Row* accel = RowNamed(TableOf(3), "ScanAccelOvr");
    EXPECT_TRUE(accel->min.empty() && accel->max.empty());
}
