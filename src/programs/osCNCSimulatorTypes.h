#pragma once
// The simulator's records: the sample (declared with the monitor's view of the
// playback), the status and step enumerations, the events and the sample store.

#include "osISimulatorPlayback.h"
#include "osMachineControlTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCNCSimulatorManager;

// Whether the simulator has samples, first reason first.
enum TCNCSimulatorDataStatus { cses_DisabledByOption, cses_DisabledByCompiler, cses_Empty, cses_HasData };

// Whether the running playback runs free or steps to a line boundary.
enum TCNCSimulatorStepState { csss_None, csss_Backward, csss_Forward };

using TCNCSimulatorNotifyEvent = std::function<void(TCNCSimulatorManager* Sender)>;
using TCNCSimulatorUpdatePositionsEvent =
    std::function<void(TCNCSimulatorManager* Sender, const TCNCSimulatorAxesInfo& Info)>;

// The samples of a run, held compact: every KeyInterval-th sample whole, each other one
// as the fields that changed since the sample before it (a sample every 4 ms changes
// few fields, and those by little), written back to back into fixed chunks, so that
// five hours of samples never need one block of memory larger than a chunk. Reads give the samples as
// added. Counts and offsets are 64-bit; a record never straddles two chunks.
//
// Size and SetSize speak of the 140-byte samples back to back. The first SetSize
// turns the store into that plain form (each sample's 140 bytes in chunks of whole
// samples) up to the next Clear, so a cut or a growth acts on those bytes.
//
// Not locked: the simulator guards it (reads too: a read keeps the block it decoded).
class TCNCSimulatorSampleStore {
public:
    static constexpr int64_t SampleBytes = int64_t(sizeof(TCNCSimulatorAxesInfo));
    static constexpr int64_t MaxChunkBytes = int64_t(16) * 1024 * 1024;
    static constexpr int64_t DefaultChunkBytes = MaxChunkBytes / SampleBytes * SampleBytes;
    // Samples per whole one: a read decodes at most this many records.
    static constexpr int64_t KeyInterval = 64;
    // The longest record of the differences: the field masks and a 5-byte number for
    // every field (a whole sample is shorter).
    static constexpr int64_t MaxRecordBytes = 1 + 6 + TCNCSimulatorAxesInfo::FieldCount * 5;
    static_assert(MaxRecordBytes >= SampleBytes);
    // Answers a block of the given size, or null when there is no memory for it.
    using TChunkAllocator = std::function<std::unique_ptr<uint8_t[]>(size_t Bytes)>;

    // ChunkBytes is rounded down to whole samples, at least one, at most MaxChunkBytes;
    // the compact records take chunks of at least MaxRecordBytes.
    explicit TCNCSimulatorSampleStore(int64_t ChunkBytes = DefaultChunkBytes, TChunkAllocator Allocator = {});
    ~TCNCSimulatorSampleStore();
    TCNCSimulatorSampleStore(TCNCSimulatorSampleStore&&) noexcept;
    TCNCSimulatorSampleStore& operator=(TCNCSimulatorSampleStore&&) noexcept;

    // Number of samples added since the last Clear.
    int64_t Count() const { return FCount; }
    // Bytes of the samples back to back (Count x 140 until a SetSize). Growing adds
    // zero bytes and cutting drops the tail; Count never changes, so samples whose
    // bytes are gone read as missing. False when the growth (or the plain form)
    // could not be allocated (nothing changed).
    int64_t Size() const { return FSize; }
    bool SetSize(int64_t Bytes);
    // Appends after the last sample. False, with nothing stored, when the memory for
    // it could not be allocated.
    bool Add(const TCNCSimulatorAxesInfo& Info);
    // False, with Info initialised, for an index outside the samples or a sample whose
    // bytes are missing.
    bool Read(int64_t Index, TCNCSimulatorAxesInfo& Info) const;
    // The line of a sample as Read gives it (0 when missing).
    int32_t Line(int64_t Index) const;
    void Clear();

    int64_t ChunkBytes() const { return FChunkBytes; }
    int64_t ChunkCount() const { return int64_t(FChunks.size()); }
    // Whether the samples are held as their 140 bytes each (after a SetSize).
    bool Plain() const { return FPlain; }
    // Memory held: the chunks and the places of the whole samples.
    int64_t BytesAllocated() const;

private:
    int64_t StreamChunkBytes() const;
    bool EnsureCapacity(int64_t Bytes);
    void ReleaseBeyond(int64_t Bytes);
    void Zero(int64_t From, int64_t To);
    bool Readable(int64_t Index) const;
    const uint8_t* At(int64_t Offset) const;
    uint8_t* At(int64_t Offset);
    bool AddCompact(const TCNCSimulatorAxesInfo& Info);
    bool AddPlain(const TCNCSimulatorAxesInfo& Info);
    // Where the next record starts: a record never starts where a longest one would
    // not fit in the chunk.
    int64_t RecordStart(int64_t Offset) const;
    // A sample of the compact form, from its block decoded into FBlock.
    const TCNCSimulatorAxesInfo& Sample(int64_t Index) const;
    bool MakePlain();

    int64_t FChunkBytes;
    TChunkAllocator FAllocator;
    std::vector<std::unique_ptr<uint8_t[]>> FChunks;
    int64_t FCount = 0;
    int64_t FSize = 0;
    bool FPlain = false;
    // The compact form: where each whole sample is (the records of the samples after
    // it follow it), the bytes used and the last sample.
    std::vector<int64_t> FKeys;
    int64_t FUsed = 0;
    TCNCSimulatorAxesInfo FLast;
    // The block of samples last decoded (-1: none).
    mutable int64_t FBlockKey = -1;
    mutable std::vector<TCNCSimulatorAxesInfo> FBlock;
};
