#pragma once
// One reading of the board's EtherCAT field bus: the network's counters and, per slave,
// the diagnostic arrays. The whole reading is one exchange under the board lock.

#include "osKavroSymbolsTypes.h"

#include <cstdint>
#include <functional>

class TTargetKavroAccess;

// The name keeps the board documentation's spelling.
struct TEtherCATDiagnisticData {
    int32_t NetState = 0; // only the low byte comes from the board
    int32_t LostFramesCnt = 0;
    int16_t ActiveSlavesNum = 0;
    int16_t ExpectedSlavesNum = 0;
    // The larger of the two counts.
    int32_t AcquiredSlaves = 0;
    // Per slave from 0; ExpectedSlavesNum elements each when read.
    JZW_LONG_DynArray aSlaveStatus; // bits 16-31 the error code, 0-7 the state
    JZW_LONG_DynArray aSlaveVendorId;
    JZW_LONG_DynArray aSlaveProductCode;
    JZW_LONG_DynArray aSlaveSerialNumber;
    JZW_BYTE_DynArray aSlavePortsStatus;
    JZW_LONG_DynArray aSlavePhyAdd;

    void Clear() { *this = TEtherCATDiagnisticData(); }
};

// Reads the counters, then, when ExpectedSlavesNum is at least 1, the six arrays with
// that many elements (a count of 0 asks for nothing). Holds the board lock from the first
// read to the last; StopRequested (may be empty) is asked between reads and ends the
// reading as a failure. False, with Data cleared, on any failed read or a negative count.
bool AcquireEtherCATDiagnostics(TTargetKavroAccess& Access, TEtherCATDiagnisticData& Data,
                                const std::function<bool()>& StopRequested = {});
