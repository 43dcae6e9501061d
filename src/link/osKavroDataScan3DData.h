#pragma once
// The last copy of the board's scan block and its state, decoded. The acquisition thread
// refreshes it from the scan board's polled copy and takes the points; the main
// thread reads the progress figures and the error code. Every read holds the lock.
//
// Block layout (long words): 0 moves of the scan, 1 current move, 2 points measured so far,
// 3 error code (bits 0-7) and message code (bits 8-15) as signed bytes, 4 number of the
// block, 5 points in the block (bits 0-7, signed byte), then X, Y, Z of each point from
// word 6 on.

#include "osScan3DBoard.h"
#include "osScan3DStore.h"

#include <QString>

#include <atomic>
#include <cstdint>

class TKavroDataScan3DData {
public:
    static constexpr int BlockLongs = 49;
    // The 43 words from 6 on hold 14 points; a larger count is read as 14.
    static constexpr int MaxBlockPoints = 14;
    TKavroDataScan3DData() = default;
    TKavroDataScan3DData(const TKavroDataScan3DData&) = delete;
    TKavroDataScan3DData& operator=(const TKavroDataScan3DData&) = delete;

    void Lock() { FLock.Enter(); }
    void Unlock() { FLock.Leave(); }

    // Under the lock: takes the polled copy and its state.
    void SetData(const JZW_LONG_DynArray& Data, TSymbolValueState State);

    // Each 0 unless the copy is valid.
    int32_t Scan3DTotalMovements();
    int32_t Scan3DMovement();
    int32_t Scan3DAcquiredPoints();
    int32_t Scan3DBlockNum();
    int8_t Scan3DErrorCode();
    int8_t Scan3DMessageCode();
    // Clamped to 0 .. MaxBlockPoints.
    int8_t Scan3DPoints();
    // Point Index of the block; zeros unless the copy is valid and 0 <= Index < Scan3DPoints.
    TScan3DBlockData GetScan3DBlockData(int Index);

    // Read without the lock.
    TSymbolValueState ValueState() const { return FValueState.load(); }
    bool IsValid() const { return IsValidSymbolValueState(ValueState()); }

private:
    // Word Index of a valid copy, else 0 (also beyond the copy's length). Lock held.
    int32_t Word(int Index) const;

    JZW_LONG_DynArray FData;
    TSmartCriticalSection FLock;
    std::atomic<TSymbolValueState> FValueState{svstNotEvaluatedYet};
};
