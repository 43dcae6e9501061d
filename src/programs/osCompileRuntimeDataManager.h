#pragma once
// The answers a running program got to its external data requests (a value measured
// by the board, a number typed into a user window), kept in order so that every
// further compilation step, and a resume after a restart, replays the same answers.
// A small state machine: idle, waiting for data, data ready.
//
// Threads: Add may come from the main thread while the compile-runtime thread reads.
// Every operation takes the manager's re-entrant lock; a caller that needs one view
// across several reads holds Lock ... Unlock around them. Assign locks the destination
// before the source, and nothing locks two managers the other way round.

#include "osCNCTypes.h"
#include "osIMemento.h"
#include "osSysUtils.h"

#include <cstdint>
#include <memory>
#include <vector>

// Written to files as the ordinal.
enum TCompileRuntimeDataState : uint8_t { crdstIdle, crstWaitingData, crstDataReady };

// One answer and the request it answered.
struct TCompileRuntimeData {
    TDateTime Date = 0; // local time at which the answer was stored
    uint32_t Id = 0;    // the compiler's identifier of the request
    uint32_t CanonCode = 0;
    uint32_t GCodeLine = 0;
    uint32_t CanonSegmentNum = 0; // transfer block index of the request
    TCNCRuntimeData Data;

    void Init() { *this = TCompileRuntimeData(); }
    void Assign(const TCompileRuntimeData& Source) { *this = Source; }
    void Assign(const TCompileRuntimeData* Source) {
        if (Source)
            *this = *Source;
    }
};
using PCompileRuntimeData = TCompileRuntimeData*;

class TCompileRuntimeDataManager {
public:
    TCompileRuntimeDataManager();
    ~TCompileRuntimeDataManager();
    TCompileRuntimeDataManager(const TCompileRuntimeDataManager&) = delete;
    TCompileRuntimeDataManager& operator=(const TCompileRuntimeDataManager&) = delete;

    void Lock() { FLock.Enter(); }
    void Unlock() { FLock.Leave(); }

    // Stores the pending request; state crstWaitingData.
    void WaitingForData(uint32_t Id, uint32_t CanonCode, uint32_t GCodeLine, uint32_t CanonSegmentNum);
    // Only while waiting: appends the answer to the pending request, dated now; state
    // crstDataReady. Ignored in the other states, so a second answer is dropped.
    void Add(const TCNCRuntimeData& Data);
    // crstDataReady becomes idle; other states stay.
    void DataReadyEvaluated();
    // crstWaitingData becomes crstDataReady without an answer.
    void Resume();
    // Only while idle: appends a copy of the item as it is.
    void Push(const TCompileRuntimeData& Data);

    int32_t Count() const;
    TCompileRuntimeDataState State() const;
    uint32_t DataCanonCode() const;
    uint32_t DataCanonSegmentNum() const;
    uint32_t DataGCodeLine() const;
    uint32_t DataId() const;
    // A copy of the item; an initialised item outside 0..Count-1.
    TCompileRuntimeData GetItem(int32_t Index) const;

    // Drops the answers beyond the request Id: from the last item backwards, every
    // item whose Id is above it, stopping at the first that is not.
    void PurgeAllAfterId(uint32_t Id);
    // Pending request 0, idle, no items.
    void Clear();
    // Copies the pending request, the state and every item; on failure this manager
    // is left cleared.
    void Assign(const TCompileRuntimeDataManager& Source);
    // A new manager with the same content; null on failure.
    std::unique_ptr<TCompileRuntimeDataManager> Clone() const;

    // Appends a "compile_runtime_data" element (version 3).
    bool SaveToMemento(const IMementoPtr& Memento) const;
    // Memento is a "compile_runtime_data" element or holds one as a child (versions 1
    // to 3). A failed load leaves the manager empty and idle.
    bool LoadFromMemento(const IMementoPtr& Memento);

private:
    void ClearLocked();

    uint32_t FDataCanonCode = 0;
    uint32_t FDataCanonSegmentNum = 0;
    uint32_t FDataGCodeLine = 0;
    uint32_t FDataId = 0;
    std::vector<TCompileRuntimeData> FList;
    mutable TSmartCriticalSection FLock;
    TCompileRuntimeDataState FState = crdstIdle;
};
