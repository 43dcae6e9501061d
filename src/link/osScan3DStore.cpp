/*
 * Implements the sample store. Samples are copied into fixed-size chunks that are allocated on
 * demand, columns hold pointers into them, and every public call takes the re-entrant lock.
 * AddData is the only path that appends a sample. Assign replays a source through AddData while
 * holding both locks. Clear drops every chunk and resets FChunkUsed, so the next sample opens a
 * fresh chunk. Pointers handed out by Data, GetRows and Column stay valid until Clear.
 */
#include "osScan3DStore.h"

#include "osLinkLog.h"

#include <algorithm>

TScan3DBlockDataStorage::TScan3DBlockDataStorage() = default;

TScan3DBlockDataStorage::~TScan3DBlockDataStorage() {
    Clear();
}

// Chunks are never reallocated, so earlier sample addresses survive. For example, the 4097th
// sample finds FChunkUsed equal to 4096, allocates a second chunk and lands at its index 0. The
// chunk is left uninitialised because each slot is overwritten at once.
PScan3DBlockData TScan3DBlockDataStorage::NewSample(const TScan3DBlockData& Item) {
    if (FChunkUsed == SamplesPerChunk) {
        FChunks.push_back(std::make_unique_for_overwrite<TScan3DBlockData[]>(SamplesPerChunk));
        FChunkUsed = 0;
    }
    PScan3DBlockData sample = &FChunks.back()[FChunkUsed++];
    *sample = Item;
    return sample;
}

void TScan3DBlockDataStorage::EnsureColumns(int32_t Col) {
    if (size_t(Col) >= FData.size())
        FData.resize(size_t(Col) + 1);
}

bool TScan3DBlockDataStorage::AddData(int32_t Col, const TScan3DBlockData& Item) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0)
        return false;
    EnsureColumns(Col);
    // The height range follows every item, including a duplicate refused below. The first counted
    // item seeds both bounds, so a store whose heights are all negative does not keep 0 as its
    // maximum.
    if (FCount == 0) {
        FDataMinZ = Item.MachineCoordZ;
        FDataMaxZ = Item.MachineCoordZ;
    } else {
        FDataMinZ = std::min(FDataMinZ, Item.MachineCoordZ);
        FDataMaxZ = std::max(FDataMaxZ, Item.MachineCoordZ);
    }
    QScan3DBlockDataArray& column = FData[size_t(Col)];
    // Equality is checked only against the column's last sample; an equal sample elsewhere in the
    // column is still appended.
    if (!column.empty() && column.back()->IsEqualTo(Item))
        return false;
    column.push_back(NewSample(Item));
    ++FCount;
    return true;
}

bool TScan3DBlockDataStorage::Assign(TScan3DBlockDataStorage& Source) {
    if (&Source == this)
        return true;
    // Source first, then this: the one order every caller takes.
    const TSmartLockGuard sourceGuard(Source.FLock);
    const TSmartLockGuard guard(FLock);
    // Clear and AddData take FLock again while it is already held, which works only because the
    // lock is re-entrant.
    Clear();
    try {
        for (size_t c = 0; c < Source.FData.size(); ++c) {
            const QScan3DBlockDataArray& column = Source.FData[c];
            EnsureColumns(int32_t(c));
            FData[c].reserve(column.size());
            for (const PScan3DBlockData sample : column)
                AddData(int32_t(c), *sample);
        }
        // The source's range replaces the one AddData rebuilt during the replay.
        FDataMaxZ = Source.FDataMaxZ;
        FDataMinZ = Source.FDataMinZ;
        return true;
    } catch (...) {
        // Any exception, such as a failed allocation, leaves this store empty rather than half
        // copied.
        qCWarning(lcLink).noquote() << "TScan3DBlockDataStorage::Assign:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

void TScan3DBlockDataStorage::Clear() {
    const TSmartLockGuard guard(FLock);
    FData.clear();
    FData.shrink_to_fit();
    FChunks.clear();
    FChunks.shrink_to_fit();
    // Setting this to SamplesPerChunk makes the next NewSample allocate a chunk, since none
    // remain.
    FChunkUsed = SamplesPerChunk;
    FCount = 0;
    FDataMaxZ = 0;
    FDataMinZ = 0;
}

int32_t TScan3DBlockDataStorage::Count() {
    const TSmartLockGuard guard(FLock);
    return FCount;
}

int32_t TScan3DBlockDataStorage::CountCols() {
    const TSmartLockGuard guard(FLock);
    return int32_t(FData.size());
}

int32_t TScan3DBlockDataStorage::DataMaxZ() {
    const TSmartLockGuard guard(FLock);
    return FDataMaxZ;
}

int32_t TScan3DBlockDataStorage::DataMinZ() {
    const TSmartLockGuard guard(FLock);
    return FDataMinZ;
}

int32_t TScan3DBlockDataStorage::CountRows(int32_t Col) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return 0;
    return int32_t(FData[size_t(Col)].size());
}

PScan3DBlockData TScan3DBlockDataStorage::Data(int32_t Col, int32_t Row) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return nullptr;
    const QScan3DBlockDataArray& column = FData[size_t(Col)];
    if (Row < 0 || size_t(Row) >= column.size())
        return nullptr;
    return column[size_t(Row)];
}

int32_t TScan3DBlockDataStorage::GetRows(int32_t Col, int32_t From, QScan3DBlockDataArray& Rows) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size() || From < 0)
        return 0;
    const QScan3DBlockDataArray& column = FData[size_t(Col)];
    if (size_t(From) >= column.size())
        return 0;
    Rows.insert(Rows.end(), column.begin() + From, column.end());
    // Answers the number appended: a column of 10 rows with From 3 appends rows 3 to 9 and answers
    // 7.
    return int32_t(column.size()) - From;
}

std::span<const PScan3DBlockData> TScan3DBlockDataStorage::Column(int32_t Col) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return {};
    return FData[size_t(Col)];
}

bool TScan3DBlockDataStorage::ReverseRows(int32_t Col, int32_t From, int32_t Length) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size() || From < 0 || Length < 0)
        return false;
    QScan3DBlockDataArray& column = FData[size_t(Col)];
    // The sum is taken in 64 bits so that From + Length cannot overflow int32 and slip past the
    // check.
    if (int64_t(From) + Length > int64_t(column.size()))
        return false;
    std::reverse(column.begin() + From, column.begin() + From + Length);
    return true;
}

int32_t TScan3DBlockDataStorage::Capacity(int32_t Col) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || size_t(Col) >= FData.size())
        return 0;
    return int32_t(FData[size_t(Col)].capacity());
}

void TScan3DBlockDataStorage::SetCapacity(int32_t Col, int32_t Value) {
    const TSmartLockGuard guard(FLock);
    if (Col < 0 || Value < 0)
        return;
    EnsureColumns(Col);
    // A request of 5,000,000 reserves 4,000,000, twice the points budget.
    FData[size_t(Col)].reserve(size_t(std::min<int64_t>(Value, 2 * Scan3DPointsBudget)));
}
