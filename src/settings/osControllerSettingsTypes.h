#pragma once
// Records of the board parameter set: one parameter row, the RTCP parameter
// descriptions and the result of the comparison with the board.

#include "osUnitsTypes.h"

#include <cstdint>
#include <QLatin1String>
#include <QString>
#include <vector>

// One parameter. The definition comes from the version's table and points into its
// constant data (no copy per row); only Value changes at run time.
struct TControllerSettingsInfo {
    char Size = 'L';      // 'B', 'W', 'L' signed 8, 16, 32 bits; 'F' flag
    QLatin1String Name;   // unique within a table; the key of every by-name access
    QLatin1String Symbol; // reserve slot the board and the file know the row by; mostly empty
    QLatin1String Min;    // raw bounds as decimal text; empty: the limits of the type letter
    QLatin1String Max;
    QLatin1String DP; // implied decimal places as text; empty: 0
    TUnitsDataType Units = udtpDummy;
    int32_t Value = 0; // raw fixed-point value (value times ten to the power DP)
};
using PControllerSettingsInfo = TControllerSettingsInfo*;
using TControllerSettingsInfos = std::vector<TControllerSettingsInfo>;

struct TRTCPParameterInfo {
    TUnitsDataType Units = udtpSpace;
    QString Description;

    void Assign(const TRTCPParameterInfo& Source) {
        Units = Source.Units;
        Description = Source.Description;
    }
};
using TRTCPParameterInfos = std::vector<TRTCPParameterInfo>;
using TRTCPParameterModeInfos = std::vector<TRTCPParameterInfos>;

// Result of the CRC comparison of the program's set with the board's.
enum TSymbolsState { symsAligned, symsNotAligned, symsNotAvailable };
