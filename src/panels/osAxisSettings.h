#pragma once
// What the panels make of one axis' board settings (axis index 0 X .. 5 C), with the
// board's own software limits as the last machine cycle read them.

#include <cstdint>

class TControllerSettings;
struct TMachineStatus;

// Thousandths of the axis unit per pulse (Measure / Pulse); 0 without either.
int32_t AxisQuantum(const TControllerSettings& Settings, int AxisIndex);

// The travel limit of an axis in micrometres, widened outward by one quantum: the board's
// software limit when the board has it on for the axis (BoardLimitOn), else the setting.
// A gantry A, B or C (type 5 or 6) has no limit: the int32 range.
double AxisTravelLimit(int AxisIndex, int32_t AxisType, int32_t SettingLimit, int32_t Quantum,
                       bool BoardLimitOn, int32_t BoardLimit, bool Max);
// The same from the settings and the record: the board's limit counts while connected
// with a valid block B and its bit of SwLimitState set.
double AxisTravelLimit(const TControllerSettings& Settings, const TMachineStatus& Status, int AxisIndex,
                       bool Max);
