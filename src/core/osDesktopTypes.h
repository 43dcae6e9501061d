#pragma once
// Types the desktop shares with the folders below it: the views it switches between,
// the go-home query a page may register and what the go-to dialog remembers.

#include "osUnitsTypes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

class QObject;

// The desktop's views, one page each; vwmd_None is the view before the first show.
enum TViewMode {
    vwmd_None,
    vwmd_Home,
    vwmd_OpenFile,
    vwmd_SaveFile,
    vwmd_WorkCoordinatesEdit,
    vwmd_ToolManagementEdit,
    vwmd_ATCManagement,
    vwmd_ParametersLibraryEdit,
    vwmd_ProjectWork,
    vwmd_ProjectWork3D,
    vwmd_ProjectWorkPlasma,
    vwmd_ProjectScan3D,
    vwmd_ProjectSimulate,
    vwmd_ProjectEdit,
    vwmd_SettingsProgram,
    vwmd_SettingsBoard,
    vwmd_MonitorBoard,
    vwmd_MonitorEtherCAT,
    vwmd_SettingsVM,
};

// Asked before the home action leaves a page: Accepted comes in true; a page with
// unsaved edits may set it false to stay.
using TGoToMainHomeQueryEvent = std::function<void(QObject* Sender, bool& Accepted)>;

// The go-to's targets: programme (work) coordinates of the active system, or machine ones.
enum TPositionMode { pomdProgram, pomdMachine };

// What the go-to dialog showed after its last successful use: the axes mask (bit 0 X ..
// bit 5 C), the six targets in thousandths of the display unit of Units, and the mode.
struct TGoToPositionValues {
    int AxesMask = 3;
    std::array<int32_t, 6> Axis{};
    TPositionMode Mode = pomdProgram;
    TUnitsMode Units = unmdMM;
};

// The values in the units of Now: X, Y and Z converted and rounded to thousandths again,
// A, B and C (degrees) unchanged.
inline TGoToPositionValues GoToPositionValuesIn(const TGoToPositionValues& Values, TUnitsMode Now) {
    TGoToPositionValues v = Values;
    if (Values.Units == Now)
        return v;
    const double factor = Now == unmdINCH ? 1.0 / 25.4 : 25.4;
    for (int i = 0; i < 3; ++i) {
        // Thousandths of an inch always fit as thousandths of a millimetre within 32 bits
        // of what the dialog accepts; clamp the rest rather than overflow.
        const long long converted = std::llround(double(Values.Axis[std::size_t(i)]) * factor);
        v.Axis[std::size_t(i)] = int32_t(std::clamp<long long>(converted, INT32_MIN, INT32_MAX));
    }
    v.Units = Now;
    return v;
}
