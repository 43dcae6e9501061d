/*
 * Builds the version 11, 10, 9 and 8 row tables at compile time, each from the next newer one: 11
 * from kRowsV12, then 10 from 11, 9 from 10 and 8 from 9. Each step first runs ChangesMatch to
 * check the change list and dropped names against the newer rows. ChangedSize then gives the row
 * count, and ApplyChanges copies the newer rows, skipping dropped ones and splicing in added ones.
 * The steps must stay in this order because each reads the array the step before produced. The
 * results are published as spans and Table constants, and closing static_asserts pin row counts
 * and the places of the reserve rows.
 */
#pragma once
// The board parameter tables of versions 8 to 11: the layouts of older boards
// (the emulator can pose as a board of such an interface level, the program
// reads such boards and files). Each is the next newer table with a list of
// changes applied at compile time. Every change names the rows it drops, and
// the build checks those names against the newer table, so a slip in either
// list fails the build instead of shifting rows silently.

#include <array>
#include <cstddef>

#include "BoardParamTableV12.h"

namespace boardparams {

namespace detail {

// At row `at` of the newer table, drop `drop` rows and put `add` rows in their place.
struct RowChange {
    // Index into the newer table, not into the older table being built; a list's changes must have
    // rising at values.
    int at;
    // Count of newer rows removed from at onward; their names must appear, in order, in the
    // matching dropped list.
    int drop;
    // Count of rows taken next, in list order, from the matching added list.
    int add;
};

// True when the changes are in ascending order, do not overlap, stay inside the
// newer table, use up exactly the given dropped names and added rows, and every
// dropped name is the name of the newer row at that place.
constexpr bool ChangesMatch(std::span<const Row> newer, std::span<const RowChange> changes,
                            std::span<const std::string_view> dropped, std::span<const Row> added) {
    // First newer index not covered by an earlier change; requiring each change to start at or
    // after it keeps two changes from dropping the same row, though one may start right where the
    // last drop ended.
    std::size_t nextFree = 0;
    std::size_t droppedUsed = 0;
    std::size_t addedUsed = 0;
    for (const RowChange& change : changes) {
        // Negative values are rejected before the casts to size_t, which would otherwise turn them
        // into huge indexes.
        if (change.at < 0 || change.drop < 0 || change.add < 0 ||
            static_cast<std::size_t>(change.at) < nextFree ||
            static_cast<std::size_t>(change.at + change.drop) > newer.size()) {
            return false;
        }
        for (int i = 0; i < change.drop; ++i) {
            // The bound on droppedUsed is tested first so a dropped list that is too short fails
            // the check instead of being read past its end.
            if (droppedUsed >= dropped.size() || newer[change.at + i].name != dropped[droppedUsed]) {
                return false;
            }
            ++droppedUsed;
        }
        // Added rows are checked only by their total count; which change each belongs to depends
        // solely on the order of the added list.
        addedUsed += change.add;
        nextFree = change.at + change.drop;
    }
    // Names or added rows left over also fail, so every list must be used up exactly.
    return droppedUsed == dropped.size() && addedUsed == added.size();
}

// Row count after the changes, one drop and add at a time; it is called only after ChangesMatch,
// which keeps drops within the table. For version 11, 80 rows are dropped and 43 added, so the
// asserted 658 means kRowsV12 holds 695 rows.
constexpr std::size_t ChangedSize(std::size_t newerSize, std::span<const RowChange> changes) {
    std::size_t size = newerSize;
    for (const RowChange& change : changes) {
        size = size - change.drop + change.add;
    }
    return size;
}

// N must be the count from ChangedSize, so out ends at exactly N. Example for version 10: rows 0
// to 374 are copied, 375 to 384 skipped, 385 to 546 land at 375 to 536, EnablePlasmaTorch goes to
// 537, 549 to 561 land at 538 to 550, 562 to 572 are skipped, and 573 to 657 fill 551 to 635.
template <std::size_t N>
constexpr std::array<Row, N> ApplyChanges(std::span<const Row> newer, std::span<const RowChange> changes,
                                          std::span<const Row> added) {
    std::array<Row, N> rows{};
    std::size_t out = 0;
    std::size_t in = 0;
    std::size_t addedUsed = 0;
    for (const RowChange& change : changes) {
        // Copies the unchanged newer rows that lie before this change.
        while (in < static_cast<std::size_t>(change.at)) {
            rows[out++] = newer[in++];
        }
        in += change.drop;
        // Added rows are consumed in the order of the changes, continuing where the previous
        // change stopped.
        for (int i = 0; i < change.add; ++i) {
            rows[out++] = added[addedUsed++];
        }
    }
    // Copies the newer rows after the last change unchanged.
    while (in < newer.size()) {
        rows[out++] = newer[in++];
    }
    return rows;
}

using enum Measure;

// Columns of added rows: name, type letter, reserve slot, min, max, decimals, kind, default.
// clang-format off

// Version 11 from version 12, indexes of version 12.
inline constexpr RowChange kChangesV11[] = {{289, 1, 0}, {502, 3, 0}, {508, 16, 15}, {552, 30, 26}, {594, 28, 0}, {675, 2, 2}};
// The 80 names are listed in change order and must match the drop counts 1, 3, 16, 30, 28 and 2 in
// sequence.
inline constexpr std::string_view kDroppedV11[] = {
    // version-12 row 289
    "SpindleAnalogMode",
    // version-12 rows 502 to 504
    "ProbeLogic", "ProbeReadyInputNum", "ProbeReadyInputLogic",
    // version-12 rows 508 to 523
    "ScanProbeAxis", "ScanProbeAccDecOverride", "ScanProbeApproachVelocity", "ScanProbeDetachVelocity",
    "ScanLaserAxis", "ScanLaserOffsetX", "ScanLaserOffsetY", "ScanLaserOffsetZ", "ScanLaserAccDecOverride",
    "ScanLaserMaxVelInScanning", "ScanLaserMaxVelInRepositioning", "ScanLaserAnalogFilterTime",
    "ScanLaserMeasureCenter", "ScanLaserMeasureAtUpper", "ScanLaserMeasureAtLower",
    "ScanLaserLinearizationPoints",
    // version-12 rows 552 to 581
    "PTorchEnabled", "PTorchHeightControlMode", "PTorchProbeInputMode", "PTorchArcOkInputNum",
    "PTorchArcOkInputLogic", "PTorchArcOkInputMode", "PTorchAntiCollInputNum", "PTorchAntiCollInputLogic",
    "PTorchAntiCollInputMode", "PTorchOutNum", "PTorchHeightControlAutoDisableVelocity",
    "PTorchHeightControlAccelerationOverride", "PTorchUpInputNum", "PTorchUpInputLogic",
    "PTorchDownInputNum", "PTorchDownInputLogic", "PTorchControlStateOutNum", "PTorchMaxPower",
    "PTorchMaxVoltage", "PTorchVoltageAutoAcquiringSpace", "PTorchHeightControlRegulationMode",
    "PTorchHeightControlRegulationTime", "PTorchHeightControlVelocityMax",
    "PTorchHeightControlVelocityMin", "PTorchHeightControlVoltageBandwidthA",
    "PTorchHeightControlVoltageBandwidthB", "PTorchPowerAnalogOutputNum", "PTorchVoltageAnalogInputNum",
    "PTorchProbeInputCanBeAntiCollInput", "PTorchAntiCollInputCanBeProbeInput",
    // version-12 rows 594 to 621
    "AxisLubeMode", "AxisLubeManualStartInputNum", "AxisLubeManualStartInputLogic",
    "AxisLubePumpCycleInterval", "AxisLubePumpActivationTime", "AxisLubePumpFeedbackPulses",
    "AxisLubePumpFeedbackPulsesTimeout", "AxisLubePumpFeedbackPulseInputNum",
    "AxisLubePumpFeedbackPulseInputLogic", "AxisLubeReservoirWarningInputNum",
    "AxisLubeReservoirWarningInputLogic", "AxisLubeReservoirAlarmInputNum",
    "AxisLubeReservoirAlarmInputLogic", "AxisLubeMainPumpOutNum", "SpindleLubeMode",
    "SpindleLubeManualStartInputNum", "SpindleLubeManualStartInputLogic", "SpindleLubePumpCycleInterval",
    "SpindleLubePumpActivationTime", "SpindleLubePumpFeedbackPulses",
    "SpindleLubePumpFeedbackPulsesTimeout", "SpindleLubePumpFeedbackPulseInputNum",
    "SpindleLubePumpFeedbackPulseInputLogic", "SpindleLubeReservoirWarningInputNum",
    "SpindleLubeReservoirWarningInputLogic", "SpindleLubeReservoirAlarmInputNum",
    "SpindleLubeReservoirAlarmInputLogic", "SpindleLubeMainPumpOutNum",
    // version-12 rows 675 to 676
    "SpindleCoolingPumpOutNum", "SpindleCoolingPumpTime",
};
// The first 15 rows go to the change at 508, the next 26 to the one at 552 and the last two to the
// one at 675. ProbeLogic and the two ProbeReady rows, dropped at 502, return here among the rows
// added at 508, so version 11 holds them at a later place.
inline constexpr Row kAddedV11[] = {
    {"ProbeType", 'B', "", "", "", "", Dummy, 0},
    {"ProbeAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"ProbeAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},
    {"ProbeAnalogMeasureAtLower", 'L', "", "", "", "3", Space, -35000},
    {"ProbeAnalogMeasureAtUpper", 'L', "", "", "", "3", Space, 35000},
    {"ProbeAnalogMeasureCenter", 'L', "", "", "", "3", Space, 100000},
    {"ProbeAnalogFilterTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"ApproachVelocity", 'L', "", "1", "999999", "", Speed, 100},
    {"ProbeTipRadius", 'L', "", "1", "99999", "3", Space, 1000},
    {"DetachVelocity", 'L', "", "1", "999999", "", Dummy, 100},
    {"ScanAxis", 'B', "", "", "", "", Dummy, 0},
    {"ScanAccelOvr", 'W', "", "5", "300", "", Dummy, 50},
    {"ProbeLogic", 'F', "", "", "", "", Dummy, 1},
    {"ProbeReadyInputNum", 'W', "", "", "", "", Dummy, 0},
    {"ProbeReadyInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"EnablePlasmaTorch", 'B', "", "", "", "", Dummy, 0},
    {"TorchHeightControlMode", 'B', "", "", "", "", Dummy, 0},
    {"TorchVelocity", 'B', "", "0", "100", "", Dummy, 5},
    {"TorchDisableVelocity", 'B', "", "0", "100", "", Dummy, 0},
    {"TorchAccelOvr", 'W', "", "1", "300", "", Dummy, 50},
    {"TorchUpInputNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchUpInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"TorchDownInputNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchDownInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"TorchArcOkInputNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchArcOkInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"TorchAntiCollInputNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchAntiCollInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"TorchControlStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"PlasmaTorchOutNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchPowerAnalogOutputNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchMaxPower", 'L', "", "", "", "1", Dummy, 0},
    {"TorchVoltageAnalogInputNum", 'W', "", "", "", "", Dummy, 0},
    {"TorchMaxVoltage", 'L', "", "", "", "1", Dummy, 0},
    {"TorchControlMode", 'B', "", "", "", "", Dummy, 0},
    {"TorchControlBandwidth", 'L', "", "", "", "1", Dummy, 0},
    {"TorchControlGain", 'W', "", "", "", "3", Dummy, 0},
    {"TorchDelayTime", 'L', "", "", "", "1", Dummy, 0},
    {"TorchComparatorUpperThreshold", 'L', "", "", "", "1", Dummy, 0},
    {"TorchComparatorLowerThreshold", 'L', "", "", "", "1", Dummy, 0},
    {"TorchComparatorOutNum", 'W', "", "", "", "", Dummy, 0},
    {"ExtraData01", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData02", 'L', "", "", "", "", Dummy, 0},
};

// Version 10 from version 11, indexes of version 11.
inline constexpr RowChange kChangesV10[] = {{375, 10, 0}, {547, 2, 1}, {562, 11, 0}};
// The 23 names cover the three changes in order: 10, then 2, then 11.
inline constexpr std::string_view kDroppedV10[] = {
    // version-11 rows 375 to 384
    "PlasmaPowerOverrideControlMode", "PlasmaPowerOverrideMin", "PlasmaPowerOverrideMax",
    "PlasmaPowerAnalogLowerThreshold", "PlasmaPowerAnalogUpperThreshold",
    "PlasmaVoltageOverrideControlMode", "PlasmaVoltageOverrideMin", "PlasmaVoltageOverrideMax",
    "PlasmaVoltageAnalogLowerThreshold", "PlasmaVoltageAnalogUpperThreshold",
    // version-11 rows 547 to 548
    "EnablePlasmaTorch", "TorchHeightControlMode",
    // version-11 rows 562 to 572
    "TorchPowerAnalogOutputNum", "TorchMaxPower", "TorchVoltageAnalogInputNum", "TorchMaxVoltage",
    "TorchControlMode", "TorchControlBandwidth", "TorchControlGain", "TorchDelayTime",
    "TorchComparatorUpperThreshold", "TorchComparatorLowerThreshold", "TorchComparatorOutNum",
};
// This single row replaces both EnablePlasmaTorch and TorchHeightControlMode of version 11, with
// type letter F where version 11 has B.
inline constexpr Row kAddedV10[] = {
    {"EnablePlasmaTorch", 'F', "", "", "", "", Dummy, 0},
};

// Version 9 from version 10, indexes of version 10.
inline constexpr RowChange kChangesV9[] = {{20, 1, 0}, {269, 1, 1}, {288, 1, 0}, {316, 28, 0}, {440, 1, 0}, {489, 2, 0}, {616, 4, 4}, {626, 10, 0}};
// The 48 names cover the eight changes in order; ExtraData05 to ExtraData10 are not dropped and
// end version 9.
inline constexpr std::string_view kDroppedV9[] = {
    // version-10 row 20
    "EnableEV715",
    // version-10 row 269
    "CorneringAccelerationOverride",
    // version-10 row 288
    "SpindleMode",
    // version-10 rows 316 to 343
    "SpindleGearStages", "SpindleGearStageChangingSpeed", "SpindleGearStageInputTimeout",
    "SpindleGearStage1LowerSpeed", "SpindleGearStage1UpperSpeed", "SpindleGearStage1OutNum",
    "SpindleGearStage1InputNum", "SpindleGearStage1InputLogic", "SpindleGearStage2LowerSpeed",
    "SpindleGearStage2UpperSpeed", "SpindleGearStage2OutNum", "SpindleGearStage2InputNum",
    "SpindleGearStage2InputLogic", "SpindleGearStage3LowerSpeed", "SpindleGearStage3UpperSpeed",
    "SpindleGearStage3OutNum", "SpindleGearStage3InputNum", "SpindleGearStage3InputLogic",
    "SpindleGearStage4LowerSpeed", "SpindleGearStage4UpperSpeed", "SpindleGearStage4OutNum",
    "SpindleGearStage4InputNum", "SpindleGearStage4InputLogic", "SpindleGearStage5LowerSpeed",
    "SpindleGearStage5UpperSpeed", "SpindleGearStage5OutNum", "SpindleGearStage5InputNum",
    "SpindleGearStage5InputLogic",
    // version-10 row 440
    "ReadyToResumeStopOutNum",
    // version-10 rows 489 to 490
    "ResumeStopInputNum", "ResumeStopInputLogic",
    // version-10 rows 616 to 619
    "ExtraData01", "ExtraData02", "ExtraData03", "ExtraData04",
    // version-10 rows 626 to 635
    "ExtraData11", "ExtraData12", "ExtraData13", "ExtraData14", "ExtraData15", "ExtraData16",
    "ExtraData17", "ExtraData18", "ExtraData19", "ExtraData20",
};
// The first row replaces the same-named row dropped at 269. The other four replace ExtraData01 to
// ExtraData04 and keep those names in their reserve slot column.
inline constexpr Row kAddedV9[] = {
    {"CorneringAccelerationOverride", 'W', "", "0", "500", "", Dummy, 100},
    {"EnableEV715", 'L', "ExtraData01", "", "", "", Dummy, 0},
    {"ResumeStopInputNum", 'L', "ExtraData02", "", "", "", Dummy, 0},
    {"ResumeStopInputLogic", 'L', "ExtraData03", "", "", "", Dummy, 0},
    {"ReadyToResumeStopOutNum", 'L', "ExtraData04", "", "", "", Dummy, 0},
};

// Version 8 from version 9, indexes of version 9.
inline constexpr RowChange kChangesV8[] = {{18, 2, 0}, {268, 1, 1}, {311, 3, 0}, {350, 2, 0}, {396, 2, 0}, {407, 3, 0}, {583, 4, 4}};
// The 17 names cover the seven changes in order; the last four are exactly the rows that kAddedV9
// put at version-9 rows 583 to 586.
inline constexpr std::string_view kDroppedV8[] = {
    // version-9 rows 18 to 19
    "JogNonHomedLinearSpeed", "JogNonHomedRotarySpeed",
    // version-9 row 268
    "CorneringAccelerationOverride",
    // version-9 rows 311 to 313
    "SpindleActRpmAnalogInputNum", "SpindleActCurrentAnalogInputNum", "SpindleActTorqueAnalogInputNum",
    // version-9 rows 350 to 351
    "JogModeDefault", "JogInterpolatedVelocity",
    // version-9 rows 396 to 397
    "IdleStateOutNum", "HomingStateOutNum",
    // version-9 rows 407 to 409
    "ReadyToStartBlinkingPeriod", "EmergencyInputActiveOutNum", "ProbeTriggeredOutNum",
    // version-9 rows 583 to 586
    "EnableEV715", "ResumeStopInputNum", "ResumeStopInputLogic", "ReadyToResumeStopOutNum",
};
// The first row goes to the change at 268 with default 10 instead of the 100 of version 9; the
// four ExtraData rows restore plain reserve rows with an empty slot column.
inline constexpr Row kAddedV8[] = {
    {"CorneringAccelerationOverride", 'W', "", "0", "500", "", Dummy, 10},
    {"ExtraData01", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData02", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData03", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData04", 'L', "", "", "", "", Dummy, 0},
};
// clang-format on

static_assert(ChangesMatch(kRowsV12, kChangesV11, kDroppedV11, kAddedV11), "version 11 changes");
// Each step below uses the array defined just before it, so an error in an earlier step carries
// into all older tables.
inline constexpr std::size_t kSizeV11 = ChangedSize(kRowsV12.size(), kChangesV11);
// Pinning the size makes any edit to kRowsV12 or to these lists that changes the row count fail
// the build.
static_assert(kSizeV11 == 658);
inline constexpr auto kDataV11 = ApplyChanges<kSizeV11>(kRowsV12, kChangesV11, kAddedV11);

// Version 10 is checked against the built version-11 rows, so its indexes count version-11 rows.
static_assert(ChangesMatch(kDataV11, kChangesV10, kDroppedV10, kAddedV10), "version 10 changes");
inline constexpr std::size_t kSizeV10 = ChangedSize(kDataV11.size(), kChangesV10);
// 658 minus 23 dropped plus 1 added gives 636.
static_assert(kSizeV10 == 636);
inline constexpr auto kDataV10 = ApplyChanges<kSizeV10>(kDataV11, kChangesV10, kAddedV10);

static_assert(ChangesMatch(kDataV10, kChangesV9, kDroppedV9, kAddedV9), "version 9 changes");
inline constexpr std::size_t kSizeV9 = ChangedSize(kDataV10.size(), kChangesV9);
// 636 minus 48 dropped plus 5 added gives 593.
static_assert(kSizeV9 == 593);
inline constexpr auto kDataV9 = ApplyChanges<kSizeV9>(kDataV10, kChangesV9, kAddedV9);

static_assert(ChangesMatch(kDataV9, kChangesV8, kDroppedV8, kAddedV8), "version 8 changes");
inline constexpr std::size_t kSizeV8 = ChangedSize(kDataV9.size(), kChangesV8);
// 593 minus 17 dropped plus 5 added gives 581.
static_assert(kSizeV8 == 581);
inline constexpr auto kDataV8 = ApplyChanges<kSizeV8>(kDataV9, kChangesV8, kAddedV8);

} // namespace detail

// Public views of the built arrays; the arrays are inline constexpr, so each span refers to one
// object of static storage.
inline constexpr std::span<const Row> kRowsV11{detail::kDataV11};
inline constexpr std::span<const Row> kRowsV10{detail::kDataV10};
inline constexpr std::span<const Row> kRowsV9{detail::kDataV9};
inline constexpr std::span<const Row> kRowsV8{detail::kDataV8};

// The four tables differ only in version number, rows and mode list; version 8 alone uses
// kRtcpModes3.
inline constexpr Table kTableV11{11, kRowsV11, 150, 32, 100, 30, 0, 0, kRtcpModes4};
inline constexpr Table kTableV10{10, kRowsV10, 150, 32, 100, 30, 0, 0, kRtcpModes4};
inline constexpr Table kTableV9{9, kRowsV9, 150, 32, 100, 30, 0, 0, kRtcpModes4};
inline constexpr Table kTableV8{8, kRowsV8, 150, 32, 100, 30, 0, 0, kRtcpModes3};

// Each table ends with its reserve slots; the slot rows sit where the changes put them.
static_assert(FindRow(kRowsV11, "ExtraData01") == 638 && FindRow(kRowsV11, "ExtraData20") == 657);
// 22 rows are removed before the reserve block, so version-11 rows 638 and 657 become 616 and 635.
static_assert(FindRow(kRowsV10, "ExtraData01") == 616 && FindRow(kRowsV10, "ExtraData20") == 635);
// In version 9 the four slot rows hold EnableEV715 and its companions, so the lookup by symbol
// still finds ExtraData01 at 583, and ExtraData10 ends the table at 592.
static_assert(FindRowBySymbol(kRowsV9, "ExtraData01") == 583 && FindRow(kRowsV9, "ExtraData10") == 592);
// The row at 583 is named EnableEV715, so no row of version 9 is named ExtraData01.
static_assert(FindRow(kRowsV9, "EnableEV715") == 583 && FindRow(kRowsV9, "ExtraData01") == -1);
// Twelve rows are dropped before 583 with none added, so the restored ExtraData01 sits at 571 and
// ExtraData10 at 580.
static_assert(FindRow(kRowsV8, "ExtraData01") == 571 && FindRow(kRowsV8, "ExtraData10") == 580);
// The restored reserve rows have an empty slot column, so the symbol lookup no longer finds
// ExtraData01.
static_assert(FindRowBySymbol(kRowsV8, "ExtraData01") == -1);

} // namespace boardparams
