/*
 * Per-axis controller settings are read by name, built from the axis letter and a suffix; for
 * example, index 2 with "MaxLimit" reads "ZMaxLimit". The record overload decides whether the
 * board's own software limit applies. It then passes the setting, the quantum and the board value
 * to the plain overload, which does the arithmetic.
 */
#include "osAxisSettings.h"

#include "osControllerSettings.h"
#include "osMachineStatus.h"

#include <QString>

namespace {

constexpr const char* kAxisLetters = "XYZABC";

int32_t AxisSetting(const TControllerSettings& Settings, int AxisIndex, const char* Suffix) {
    // An out-of-range index reads nothing and gives 0, so kAxisLetters is never indexed past its
    // six letters.
    if (AxisIndex < 0 || AxisIndex > 5)
        return 0;
    return Settings.GetValueByName(QString(QLatin1Char(kAxisLetters[AxisIndex]) + QLatin1String(Suffix)));
}

} // namespace

int32_t AxisQuantum(const TControllerSettings& Settings, int AxisIndex) {
    const int32_t pulse = AxisSetting(Settings, AxisIndex, "Pulse");
    const int32_t measure = AxisSetting(Settings, AxisIndex, "Measure");
    // Integer division truncates: measure 1000 and pulse 400 give 2. Both values must be positive,
    // otherwise the result is 0.
    return pulse > 0 && measure > 0 ? measure / pulse : 0;
}

double AxisTravelLimit(int AxisIndex, int32_t AxisType, int32_t SettingLimit, int32_t Quantum,
                       bool BoardLimitOn, int32_t BoardLimit, bool Max) {
    // Only indexes 3..5 count here; a type 5 or 6 on X, Y or Z still gets a limit.
    if (AxisIndex >= 3 && (AxisType == 5 || AxisType == 6))
        return Max ? 2147483647.0 : -2147483648.0;
    const double limit = BoardLimitOn ? BoardLimit : SettingLimit;
    // Example: setting 300000 with quantum 2 gives a maximum of 300002; a minimum of 0 gives -2.
    return Max ? limit + Quantum : limit - Quantum;
}

double AxisTravelLimit(const TControllerSettings& Settings, const TMachineStatus& Status, int AxisIndex,
                       bool Max) {
    if (AxisIndex < 0 || AxisIndex > 5)
        return 0;
    using Getter = int32_t (TKavroDataMonitorReadings::*)(int) const;
    // clang-format off
    static const Getter minimum[6] = {
        &TKavroDataMonitorReadings::MinSwLimitX, &TKavroDataMonitorReadings::MinSwLimitY,
        &TKavroDataMonitorReadings::MinSwLimitZ, &TKavroDataMonitorReadings::MinSwLimitA,
        &TKavroDataMonitorReadings::MinSwLimitB, &TKavroDataMonitorReadings::MinSwLimitC};
    static const Getter maximum[6] = {
        &TKavroDataMonitorReadings::MaxSwLimitX, &TKavroDataMonitorReadings::MaxSwLimitY,
        &TKavroDataMonitorReadings::MaxSwLimitZ, &TKavroDataMonitorReadings::MaxSwLimitA,
        &TKavroDataMonitorReadings::MaxSwLimitB, &TKavroDataMonitorReadings::MaxSwLimitC};
    // clang-format on
    const TKavroDataMonitorReadings& board = Status.Monitor;
    // Bit AxisIndex of SwLimitState (bit 0 for X) turns the board limit on for that axis.
    const bool boardLimitOn = Status.ConnectionState == cncs_Connected && board.HasValueBlockB() &&
                              ((board.SwLimitState() >> AxisIndex) & 1);
    // The board value is always read, but the plain overload uses it only when boardLimitOn is
    // true.
    return AxisTravelLimit(AxisIndex, AxisSetting(Settings, AxisIndex, "AxisType"),
                           AxisSetting(Settings, AxisIndex, Max ? "MaxLimit" : "MinLimit"),
                           AxisQuantum(Settings, AxisIndex), boardLimitOn,
                           (board.*(Max ? maximum : minimum)[AxisIndex])(0), Max);
}
