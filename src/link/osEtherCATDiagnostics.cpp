/*
 * Reads one EtherCAT diagnostic snapshot from the board. AcquireEtherCATDiagnostics takes the
 * board lock and passes the locked target to Acquire. Acquire reads the four network counters one
 * at a time and then, if slaves are expected, the six per-slave arrays through ReadArray. Every
 * read is checked and followed by the caller's stop test, so a failure or a stop ends the whole
 * reading. On a failure, including an exception, the data is cleared and a warning is logged, so a
 * caller never receives a partial snapshot.
 */
#include "osEtherCATDiagnostics.h"

#include "osBoardSymbols.h"
#include "osExceptionUtils.h"
#include "osLinkLog.h"
#include "osTargetKavroAccess.h"

#include <algorithm>

namespace {

namespace EcMain = BoardSymbols::EcMain;
namespace EcFun = BoardSymbols::EcFun;

TSymbolArgs Simple(const char* Name) {
    return {QString::fromLatin1(Name)};
}

// The symbol name with the bounds 1 and Count, so a count of 4 asks for the range 1 to 4.
TSymbolArgs Range(const char* Name, int Count) {
    return {QString::fromLatin1(Name), int32_t(1), int32_t(Count)};
}

// A read counts only when the call returns 0 and exactly Count elements came back, so a short
// array fails the reading.
template <class Array> bool ReadArray(TTargetKavro& Board, const char* Name, int Count, Array& Values) {
    return Board.GetValues(jsyt_ArrayRange, Values, Range(Name, Count)) == 0 && int(Values.size()) == Count;
}

bool Acquire(TTargetKavro& Board, TEtherCATDiagnisticData& Data, const std::function<bool()>& Stop) {
    auto stopped = [&] { return Stop && Stop(); };
    int8_t netState = 0;
    if (Board.GetValue(jsyt_Simple, netState, Simple(EcMain::NetState)) != 0 || stopped())
        return false;
    Data.NetState = uint8_t(netState);
    if (Board.GetValue(jsyt_Simple, Data.LostFramesCnt, Simple(EcMain::LostFramesCnt)) != 0 || stopped())
        return false;
    if (Board.GetValue(jsyt_Simple, Data.ActiveSlavesNum, Simple(EcMain::ActiveSlavesNum)) != 0 || stopped())
        return false;
    if (Board.GetValue(jsyt_Simple, Data.ExpectedSlavesNum, Simple(EcMain::ExpectedSlavesNum)) != 0 ||
        stopped())
        return false;
    // With 3 active and 5 expected slaves the result is 5. It is negative only when both counts
    // are negative, which is then treated as a failure.
    Data.AcquiredSlaves = std::max<int32_t>(Data.ActiveSlavesNum, Data.ExpectedSlavesNum);
    if (Data.AcquiredSlaves < 0)
        return false;
    // The arrays hold the expected slaves only; with none expected nothing is asked.
    const int count = Data.ExpectedSlavesNum;
    // The array length comes from ExpectedSlavesNum even when ActiveSlavesNum is larger, so extra
    // active slaves get no array entries.
    if (Data.AcquiredSlaves == 0 || count < 1)
        return true;
    return ReadArray(Board, BoardSymbols::EcGlobal::aSlaveStatus, count, Data.aSlaveStatus) && !stopped() &&
           ReadArray(Board, EcFun::aSlaveVendorId, count, Data.aSlaveVendorId) && !stopped() &&
           ReadArray(Board, EcFun::aSlaveProductCode, count, Data.aSlaveProductCode) && !stopped() &&
           ReadArray(Board, EcFun::aSlaveSerialNumber, count, Data.aSlaveSerialNumber) && !stopped() &&
           ReadArray(Board, EcFun::aSlavePortsStatus, count, Data.aSlavePortsStatus) && !stopped() &&
           ReadArray(Board, EcFun::aSlavePhyAdd, count, Data.aSlavePhyAdd);
}

} // namespace

bool AcquireEtherCATDiagnostics(TTargetKavroAccess& Access, TEtherCATDiagnisticData& Data,
                                const std::function<bool()>& StopRequested) {
    Data.Clear();
    bool ok = false;
    QString raised;
    try {
        TBoardLockGuard board(Access);
        // A guard that did not get the board converts to false, and then nothing is read.
        ok = board && Acquire(board.Target(), Data, StopRequested);
    } catch (...) {
        raised = QStringLiteral("raised: ") + CurrentExceptionText();
        ok = false;
    }
    if (!ok) {
        qCWarning(lcLink).noquote() << "EtherCAT diagnostics: reading failed" << raised;
        Data.Clear();
    }
    return ok;
}
