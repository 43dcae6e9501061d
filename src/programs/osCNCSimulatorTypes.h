#pragma once
// The simulator's records: the sample (declared with the monitor's view of the
// playback), the status and step enumerations, the events and the sample store.

#include "osISimulatorPlayback.h"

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
using TCNCSimulatorUpdateEvent = std::function<void(TCNCSimulatorManager* Sender, int64_t DataIndex)>;
using TCNCSimulatorUpdatePositionsEvent =
    std::function<void(TCNCSimulatorManager* Sender, const TCNCSimulatorAxesInfo& Info)>;

// The samples back to back in fixed chunks, so that five hours of samples (about
// 630 MB) never need one block of memory. Counts and offsets are 64-bit. A chunk
// holds whole samples only, so a sample never straddles two chunks. Not locked: the
// simulator guards it.
class TCNCSimulatorSampleStore {
public:
    static constexpr int64_t SampleBytes = int64_t(sizeof(TCNCSimulatorAxesInfo));
    static constexpr int64_t MaxChunkBytes = int64_t(16) * 1024 * 1024;
    static constexpr int64_t DefaultChunkBytes = MaxChunkBytes / SampleBytes * SampleBytes;
    // Answers a block of the given size, or null when there is no memory for it.
    using TChunkAllocator = std::function<std::unique_ptr<uint8_t[]>(size_t Bytes)>;

    // ChunkBytes is rounded down to whole samples, at least one, at most MaxChunkBytes.
    explicit TCNCSimulatorSampleStore(int64_t ChunkBytes = DefaultChunkBytes, TChunkAllocator Allocator = {});

    // Number of samples added since the last Clear.
    int64_t Count() const { return FCount; }
    // Bytes held. Growing adds zero bytes and cutting drops the tail; Count never
    // changes, so samples whose bytes are gone read as missing. False when the growth
    // could not be allocated (nothing changed).
    int64_t Size() const { return FSize; }
    bool SetSize(int64_t Bytes);
    // Appends after the last sample (at Count x 140). False, with nothing stored,
    // when a chunk could not be allocated.
    bool Add(const TCNCSimulatorAxesInfo& Info);
    // False, with Info initialised, for an index outside the samples or a sample whose
    // bytes are missing.
    bool Read(int64_t Index, TCNCSimulatorAxesInfo& Info) const;
    // The line of a sample as Read gives it (0 when missing).
    int32_t Line(int64_t Index) const;
    void Clear();

    int64_t ChunkBytes() const { return FChunkBytes; }
    int64_t ChunkCount() const { return int64_t(FChunks.size()); }
    // Memory held by the chunks.
    int64_t BytesAllocated() const { return ChunkCount() * FChunkBytes; }

private:
    bool EnsureCapacity(int64_t Bytes);
    void ReleaseBeyond(int64_t Bytes);
    void Zero(int64_t From, int64_t To);
    bool Readable(int64_t Index) const;
    const uint8_t* At(int64_t Offset) const;
    uint8_t* At(int64_t Offset);

    int64_t FChunkBytes;
    TChunkAllocator FAllocator;
    std::vector<std::unique_ptr<uint8_t[]>> FChunks;
    int64_t FCount = 0;
    int64_t FSize = 0;
};
