#pragma once
// The store of scanned samples: the acquisition fills it from the board's point blocks,
// the calculation and the live points read it.

#include "osSysUtils.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The most points a scan may expect and the most cells a scan mesh may have: what the
// settings accept, what a store reserves (twice this at most) and what a mesh builds.
inline constexpr int64_t Scan3DPointsBudget = 2000000;

// One scanned sample: machine coordinates in micrometres.
struct TScan3DBlockData {
    int32_t MachineCoordX = 0;
    int32_t MachineCoordY = 0;
    int32_t MachineCoordZ = 0;

    void Init() { *this = TScan3DBlockData(); }
    void Assign(const TScan3DBlockData& Source) { *this = Source; }
    // None gives zeros.
    void Assign(const TScan3DBlockData* Source) { *this = Source ? *Source : TScan3DBlockData(); }
    bool IsEqualTo(const TScan3DBlockData& Item) const { return *this == Item; }
    friend bool operator==(const TScan3DBlockData&, const TScan3DBlockData&) = default;
};
static_assert(sizeof(TScan3DBlockData) == 12, "a sample is three 32-bit coordinates");
using PScan3DBlockData = TScan3DBlockData*;
// A line of samples handed out by the store without copying.
using QScan3DBlockDataArray = std::vector<PScan3DBlockData>;

// Samples in columns (a column is one line of a scan). The samples live in chunks of
// fixed size that never move, so a sample's address stays valid until Clear; a column
// holds pointers. Every call takes the store's lock, which is re-entrant: Lock / Unlock
// hold it across several calls (a writer around a whole block, a reader around the rows
// it takes).
class TScan3DBlockDataStorage {
public:
    static constexpr size_t SamplesPerChunk = 4096;

    TScan3DBlockDataStorage();
    ~TScan3DBlockDataStorage();
    TScan3DBlockDataStorage(const TScan3DBlockDataStorage&) = delete;
    TScan3DBlockDataStorage& operator=(const TScan3DBlockDataStorage&) = delete;

    // Appends a copy of Item to column Col, creating the columns up to it, unless Col is
    // negative or the column's last sample equals Item. The height range takes Item's Z
    // in either case. True when the sample was appended.
    bool AddData(int32_t Col, const TScan3DBlockData& Item);
    // Clear, then a copy of Source column by column, with its height range. Any failure
    // leaves the store empty (false). Assigning a store to itself does nothing.
    bool Assign(TScan3DBlockDataStorage& Source);
    // Every sample and column gone; count and height range 0.
    void Clear();

    int32_t Count();
    int32_t CountCols();
    int32_t DataMaxZ();
    int32_t DataMinZ();
    // 0 for a column that does not exist.
    int32_t CountRows(int32_t Col);
    // The stored record (not a copy); none for a column or row that does not exist.
    PScan3DBlockData Data(int32_t Col, int32_t Row);
    // Appends to Rows the records of column Col from row From on (none when the column
    // does not exist or From is beyond it); answers how many.
    int32_t GetRows(int32_t Col, int32_t From, QScan3DBlockDataArray& Rows);
    // The pointers of a column, valid while the caller holds the lock and nothing is
    // added or cleared; empty for a column that does not exist.
    std::span<const PScan3DBlockData> Column(int32_t Col);
    // Turns rows From .. From + Length - 1 of a column end for end (only the pointers move).
    // False when the range is not inside the column.
    bool ReverseRows(int32_t Col, int32_t From, int32_t Length);
    // The room reserved in the column (0 when it does not exist). Setting is ignored for a
    // negative column or value, creates the missing columns and reserves at most twice the
    // points budget.
    int32_t Capacity(int32_t Col);
    void SetCapacity(int32_t Col, int32_t Value);

    void Lock() { FLock.Enter(); }
    void Unlock() { FLock.Leave(); }
    // Lockable, so std::lock_guard holds the store's lock.
    void lock() { FLock.Enter(); }
    void unlock() { FLock.Leave(); }

private:
    PScan3DBlockData NewSample(const TScan3DBlockData& Item);
    void EnsureColumns(int32_t Col);

    int32_t FCount = 0;
    std::vector<QScan3DBlockDataArray> FData;
    int32_t FDataMaxZ = 0;
    int32_t FDataMinZ = 0;
    std::vector<std::unique_ptr<TScan3DBlockData[]>> FChunks;
    size_t FChunkUsed = SamplesPerChunk; // samples taken from the last chunk
    TSmartCriticalSection FLock;
};
