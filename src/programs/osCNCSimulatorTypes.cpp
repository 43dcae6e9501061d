#include "osCNCSimulatorTypes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::unique_ptr<uint8_t[]> AllocateChunk(size_t Bytes) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[Bytes]);
}

} // namespace

TCNCSimulatorSampleStore::TCNCSimulatorSampleStore(int64_t ChunkBytes, TChunkAllocator Allocator)
    : FChunkBytes(std::clamp(ChunkBytes / SampleBytes, int64_t(1), MaxChunkBytes / SampleBytes) *
                  SampleBytes),
      FAllocator(Allocator ? std::move(Allocator) : TChunkAllocator(AllocateChunk)) {}

bool TCNCSimulatorSampleStore::EnsureCapacity(int64_t Bytes) {
    const size_t needed = size_t((Bytes + FChunkBytes - 1) / FChunkBytes);
    const size_t before = FChunks.size();
    try {
        FChunks.reserve(needed);
        while (FChunks.size() < needed) {
            std::unique_ptr<uint8_t[]> chunk = FAllocator(size_t(FChunkBytes));
            if (!chunk)
                break;
            FChunks.push_back(std::move(chunk));
        }
    } catch (const std::bad_alloc&) {
    }
    if (FChunks.size() >= needed)
        return true;
    // Half a growth holds memory for nothing.
    FChunks.resize(before);
    return false;
}

void TCNCSimulatorSampleStore::ReleaseBeyond(int64_t Bytes) {
    const size_t keep = size_t((Bytes + FChunkBytes - 1) / FChunkBytes);
    if (FChunks.size() > keep) {
        FChunks.resize(keep);
        FChunks.shrink_to_fit();
    }
}

uint8_t* TCNCSimulatorSampleStore::At(int64_t Offset) {
    return FChunks[size_t(Offset / FChunkBytes)].get() + Offset % FChunkBytes;
}

const uint8_t* TCNCSimulatorSampleStore::At(int64_t Offset) const {
    return FChunks[size_t(Offset / FChunkBytes)].get() + Offset % FChunkBytes;
}

void TCNCSimulatorSampleStore::Zero(int64_t From, int64_t To) {
    while (From < To) {
        const int64_t inChunk = std::min(To - From, FChunkBytes - From % FChunkBytes);
        std::memset(At(From), 0, size_t(inChunk));
        From += inChunk;
    }
}

bool TCNCSimulatorSampleStore::SetSize(int64_t Bytes) {
    if (Bytes < 0)
        return false;
    if (Bytes > FSize) {
        if (!EnsureCapacity(Bytes))
            return false;
        Zero(FSize, Bytes);
    } else {
        ReleaseBeyond(Bytes);
    }
    FSize = Bytes;
    return true;
}

bool TCNCSimulatorSampleStore::Add(const TCNCSimulatorAxesInfo& Info) {
    const int64_t offset = FCount * SampleBytes;
    const int64_t end = offset + SampleBytes;
    if (end > FSize && !EnsureCapacity(end))
        return false;
    // After a cut the bytes between the held ones and this sample read as zero.
    if (offset > FSize)
        Zero(FSize, offset);
    std::memcpy(At(offset), Info.Data.data(), size_t(SampleBytes));
    FSize = std::max(FSize, end);
    ++FCount;
    return true;
}

bool TCNCSimulatorSampleStore::Readable(int64_t Index) const {
    return Index >= 0 && Index < FCount && (Index + 1) * SampleBytes <= FSize;
}

bool TCNCSimulatorSampleStore::Read(int64_t Index, TCNCSimulatorAxesInfo& Info) const {
    if (!Readable(Index)) {
        Info.Init();
        return false;
    }
    std::memcpy(Info.Data.data(), At(Index * SampleBytes), size_t(SampleBytes));
    return true;
}

int32_t TCNCSimulatorSampleStore::Line(int64_t Index) const {
    if (!Readable(Index))
        return 0;
    int32_t line = 0;
    std::memcpy(&line, At(Index * SampleBytes), sizeof(line));
    return line;
}

void TCNCSimulatorSampleStore::Clear() {
    FChunks.clear();
    FChunks.shrink_to_fit();
    FCount = 0;
    FSize = 0;
}
