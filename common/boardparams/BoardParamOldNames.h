/*
 * Holds the names of parameters found only in older board tables, each with the type letter it
 * carries up to version 7 and from version 8, and a mask of the versions that hold it. The masks
 * are built at compile time by Versions, so kOldOnlyNames is a constant array with no start-up
 * cost. HasVersion tests one row against one version number. A reader of an old table picks the
 * rows whose mask holds that table's version, then the letter by whether the version is below 8.
 * All rows start at version 1 or later, so bit 0 of every mask is clear.
 */
#pragma once
// Parameter names that only older board tables hold: what old settings files and
// old boards use and what the migration to the current layout reads. For each,
// its type letter in versions 1 to 7 and in versions 8 to 11 (a few rows changed
// width when they moved on), and the versions that hold it.

#include <cstdint>
#include <string_view>

namespace boardparams {

// One row of kOldOnlyNames. The name is a string_view over a string literal, so it lives for the
// whole program and the row stays usable in constant expressions. The two letters differ only
// where a row changed width between the two version ranges, as TorchUpInputNum does, going from B
// to W.
struct OldOnlyName {
    std::string_view name;
    char typeUpTo7;    // letter in versions 1 to 7
    char typeFrom8;    // letter in versions 8 to 11
    // Only 16 bits, so the mask can hold versions 0 to 15; the table uses 1 to 11.
    uint16_t versions; // bit v set: version v holds the row
};

// Builds the mask with bits first to last set, both ends included. For example, Versions(2, 4)
// sets bits 2, 3 and 4, giving 0x1C. Several ranges are joined with | when a row skips versions,
// as the ExtraData rows do.
constexpr uint16_t Versions(int first, int last) {
    // An empty range, where first is greater than last, leaves the mask 0, so HasVersion answers
    // false for every version.
    uint16_t mask = 0;
    // The loop runs at compile time for every table row, since both the function and the table are
    // constexpr.
    for (int v = first; v <= last; ++v) {
        // The shift is done on an unsigned int and then cast, so a bit above 15 would be dropped
        // from the 16-bit mask rather than stored.
        mask = static_cast<uint16_t>(mask | (1u << v));
    }
    // For example, Versions(11, 11) gives 0x800, a single bit, for rows that exist only in version
    // 11.
    return mask;
}

// Tells whether the row exists in the given table version. For ExtraData01, whose mask holds 6, 8,
// 10 and 11, version 7 answers false and version 8 answers true.
constexpr bool HasVersion(const OldOnlyName& entry, int version) {
    // The range test comes before the shift, so a negative or large version answers false and
    // never becomes an out-of-range shift count.
    return version >= 0 && version < 16 && (entry.versions & (1u << version)) != 0;
}

// `EnablePlasmaTorch` is B in version 11 and F in versions 8 to 10. `ExtraData01`
// and `ExtraData02` are plain reserve slots in versions 6, 8, 10 and 11; in versions
// 7 and 9 they hold named rows. `PlasmaTorchOutNum` lives in a reserve slot in version 7.
// clang-format off
inline constexpr OldOnlyName kOldOnlyNames[] = {
    {"AxisNumber", 'B', 'B', Versions(1, 5)},
    {"SmoothType", 'B', 'B', Versions(1, 4)},
    {"BezierLength", 'L', 'L', Versions(1, 4)},
    {"ADisableRotation", 'F', 'F', Versions(1, 2)},
    {"BDisableRotation", 'F', 'F', Versions(1, 2)},
    {"CDisableRotation", 'F', 'F', Versions(1, 2)},
    {"OrientSpindleInputNum", 'B', 'B', Versions(1, 4)},
    {"OrientSpindleInputLogic", 'F', 'F', Versions(1, 4)},
    {"OrientSpindleOutputNum", 'B', 'B', Versions(1, 4)},
    {"HandWheelModel", 'B', 'B', Versions(1, 4)},
    {"EnableHandWheelZero", 'F', 'F', Versions(1, 4)},
    {"EnableHandWheelOverride", 'F', 'F', Versions(1, 4)},
    {"HandWheelPPR", 'L', 'L', Versions(1, 4)},
    {"JogSlowVelocity", 'B', 'B', Versions(1, 5)},
    {"JogFastVelocity", 'B', 'B', Versions(1, 5)},
    {"JogSlowRotVelocity", 'B', 'B', Versions(1, 5)},
    {"JogFastRotVelocity", 'B', 'B', Versions(1, 5)},
    {"M90OutNum", 'B', 'B', Versions(1, 2)},
    {"M92OutNum", 'B', 'B', Versions(1, 2)},
    {"M94OutNum", 'B', 'B', Versions(1, 2)},
    {"M96OutNum", 'B', 'B', Versions(1, 2)},
    {"AccOutNum", 'B', 'B', Versions(1, 1)},
    {"EStopLogic", 'F', 'F', Versions(1, 4)},
    {"EStop2Logic", 'F', 'F', Versions(1, 4)},
    {"LimitLogic", 'F', 'F', Versions(1, 4)},
    {"PauseLogic", 'F', 'F', Versions(1, 4)},
    {"HomeXLogic", 'F', 'F', Versions(1, 4)},
    {"HomeYLogic", 'F', 'F', Versions(1, 4)},
    {"HomeZLogic", 'F', 'F', Versions(1, 4)},
    {"HomeALogic", 'F', 'F', Versions(1, 4)},
    {"HomeBLogic", 'F', 'F', Versions(1, 4)},
    {"HomeCLogic", 'F', 'F', Versions(1, 4)},
    {"SensorHeight", 'L', 'L', Versions(1, 5)},
    {"SensorWidth", 'L', 'L', Versions(1, 5)},
    {"SensorCoordX", 'L', 'L', Versions(1, 5)},
    {"SensorCoordY", 'L', 'L', Versions(1, 5)},
    {"SensorShape", 'B', 'B', Versions(1, 5)},
    {"XAxisTChangePos", 'L', 'L', Versions(1, 5)},
    {"YAxisTChangePos", 'L', 'L', Versions(1, 5)},
    {"ZAxisTChangePos", 'L', 'L', Versions(1, 5)},
    {"ToolMeasureVelocity", 'L', 'L', Versions(1, 5)},
    {"RememberLastTool", 'F', 'F', Versions(1, 5)},
    {"ApproachVelocity", 'L', 'L', Versions(1, 11)},
    {"ProbeTipRadius", 'L', 'L', Versions(1, 11)},
    {"DetachVelocity", 'L', 'L', Versions(1, 11)},
    {"ScanAxis", 'B', 'B', Versions(1, 11)},
    {"ScanAccelOvr", 'B', 'W', Versions(1, 11)},
    {"OrientSpindleSpeed", 'L', 'L', Versions(2, 4)},
    {"SpindleEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"SpindleEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"HandWheelMode", 'B', 'B', Versions(2, 5)},
    {"ToolEjectedInputNum", 'B', 'B', Versions(2, 4)},
    {"ToolEjectedInputLogic", 'F', 'F', Versions(2, 4)},
    {"ToolLockedInputNum", 'B', 'B', Versions(2, 4)},
    {"ToolLockedInputLogic", 'F', 'F', Versions(2, 4)},
    {"OptionaStopInputNum", 'B', 'B', Versions(2, 2)},
    {"OptionaStopInputLogic", 'F', 'F', Versions(2, 2)},
    {"DriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"DriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"XDriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"XDriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"YDriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"YDriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"ZDriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"ZDriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"ADriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"ADriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"BDriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"BDriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"CDriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"CDriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"SDriveEnableInputNum", 'B', 'B', Versions(2, 4)},
    {"SDriveEnableInputLogic", 'F', 'F', Versions(2, 4)},
    {"EnablePlasmaTorch", 'B', 'F', Versions(2, 11)},
    {"TorchVelocity", 'B', 'B', Versions(2, 11)},
    {"TorchAccelOvr", 'W', 'W', Versions(2, 11)},
    {"TorchUpInputNum", 'B', 'W', Versions(2, 11)},
    {"TorchUpInputLogic", 'F', 'F', Versions(2, 11)},
    {"TorchDownInputNum", 'B', 'W', Versions(2, 11)},
    {"TorchDownInputLogic", 'F', 'F', Versions(2, 11)},
    {"ArcOkInputNum", 'B', 'B', Versions(2, 4)},
    {"ArcOkInputLogic", 'F', 'F', Versions(2, 4)},
    {"ZExtControlledOutNum", 'B', 'B', Versions(2, 4)},
    {"SpindelOverrideMax", 'W', 'W', Versions(3, 4)},
    {"SpindelOverrideMin", 'W', 'W', Versions(3, 4)},
    {"AIsARotaryTable", 'F', 'F', Versions(3, 3)},
    {"BIsARotaryTable", 'F', 'F', Versions(3, 3)},
    {"CIsARotaryTable", 'F', 'F', Versions(3, 3)},
    {"M62P1OutNum", 'B', 'B', Versions(3, 5)},
    {"M62P2OutNum", 'B', 'B', Versions(3, 5)},
    {"M62P3OutNum", 'B', 'B', Versions(3, 5)},
    {"M62P4OutNum", 'B', 'B', Versions(3, 5)},
    {"AccelerationOutNum", 'B', 'B', Versions(3, 7)},
    {"AAxisTChangePos", 'L', 'L', Versions(3, 5)},
    {"BAxisTChangePos", 'L', 'L', Versions(3, 5)},
    {"CAxisTChangePos", 'L', 'L', Versions(3, 5)},
    {"XTChangeSequence", 'B', 'B', Versions(3, 5)},
    {"YTChangeSequence", 'B', 'B', Versions(3, 5)},
    {"ZTChangeSequence", 'B', 'B', Versions(3, 5)},
    {"ATChangeSequence", 'B', 'B', Versions(3, 5)},
    {"BTChangeSequence", 'B', 'B', Versions(3, 5)},
    {"CTChangeSequence", 'B', 'B', Versions(3, 5)},
    {"ARotaryMode", 'B', 'B', Versions(4, 5)},
    {"BRotaryMode", 'B', 'B', Versions(4, 5)},
    {"CRotaryMode", 'B', 'B', Versions(4, 5)},
    {"TCEnableApproachMovement", 'F', 'F', Versions(4, 5)},
    {"TCApproachPosition", 'L', 'L', Versions(4, 5)},
    {"TCApproachVelocity", 'L', 'L', Versions(4, 5)},
    {"TCEnableDoubleSampling", 'F', 'F', Versions(4, 5)},
    {"TCDoubleSamplingVelocity", 'L', 'L', Versions(4, 5)},
    {"CartSensorOutNum", 'B', 'B', Versions(4, 5)},
    {"CartSensorInputNum", 'B', 'B', Versions(4, 5)},
    {"CartSensorInputLogic", 'F', 'F', Versions(4, 5)},
    {"MTCMode", 'B', 'B', Versions(4, 5)},
    {"ATCMode", 'B', 'B', Versions(4, 5)},
    {"TorchArcOkInputNum", 'B', 'W', Versions(5, 11)},
    {"TorchArcOkInputLogic", 'F', 'F', Versions(5, 11)},
    {"TorchControlStateOutNum", 'B', 'W', Versions(5, 11)},
    {"XAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"YAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"ZAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"AAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"BAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"CAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"UAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"VAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"WAxisEnabled", 'F', 'F', Versions(6, 7)},
    {"ProbeType", 'B', 'B', Versions(6, 11)},
    {"ProbeAnalogLowerThreshold", 'W', 'W', Versions(6, 11)},
    {"ProbeAnalogUpperThreshold", 'W', 'W', Versions(6, 11)},
    {"ProbeAnalogMeasureAtLower", 'L', 'L', Versions(6, 11)},
    {"ProbeAnalogMeasureAtUpper", 'L', 'L', Versions(6, 11)},
    {"ProbeAnalogMeasureCenter", 'L', 'L', Versions(6, 11)},
    {"ProbeAnalogFilterTime", 'W', 'W', Versions(6, 11)},
    {"TorchDisableVelocity", 'B', 'B', Versions(6, 11)},
    {"TorchAntiCollInputNum", 'B', 'W', Versions(6, 11)},
    {"TorchAntiCollInputLogic", 'F', 'F', Versions(6, 11)},
    {"ExtraData01", 'L', 'L', Versions(6, 6) | Versions(8, 8) | Versions(10, 11)},
    {"ExtraData02", 'L', 'L', Versions(6, 6) | Versions(8, 8) | Versions(10, 11)},
    {"PlasmaTorchOutNum", 'L', 'W', Versions(7, 11)},
    {"TorchHeightControlMode", 'B', 'B', Versions(11, 11)},
    {"TorchPowerAnalogOutputNum", 'W', 'W', Versions(11, 11)},
    {"TorchMaxPower", 'L', 'L', Versions(11, 11)},
    {"TorchVoltageAnalogInputNum", 'W', 'W', Versions(11, 11)},
    {"TorchMaxVoltage", 'L', 'L', Versions(11, 11)},
    {"TorchControlMode", 'B', 'B', Versions(11, 11)},
    {"TorchControlBandwidth", 'L', 'L', Versions(11, 11)},
    {"TorchControlGain", 'W', 'W', Versions(11, 11)},
    {"TorchDelayTime", 'L', 'L', Versions(11, 11)},
    {"TorchComparatorUpperThreshold", 'L', 'L', Versions(11, 11)},
    {"TorchComparatorLowerThreshold", 'L', 'L', Versions(11, 11)},
    {"TorchComparatorOutNum", 'W', 'W', Versions(11, 11)},
};
// clang-format on

} // namespace boardparams
