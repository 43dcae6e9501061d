/*
 * Keeps a run's simulator samples in separately allocated chunks, in one of two forms. In the
 * compact form, Add writes every KeyInterval-th sample whole and each other one as a delta record
 * against the sample before it, and FKeys remembers where each whole sample starts. Sample
 * rebuilds a block of up to KeyInterval samples by applying those records in turn, and caches it
 * in FBlock. The first SetSize calls MakePlain, which decodes every sample into chunks of whole
 * 140-byte samples and frees the compact bookkeeping; Add, Read and SetSize then work on those
 * plain bytes until Clear brings back the empty compact form. Memory comes only through
 * FAllocator, and a failed allocation makes the call answer false.
 */
#include "osCNCSimulatorTypes.h"
#include "osMemoryHints.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A chunk is filled once, front to back: huge pages fault far less than small ones.
std::unique_ptr<uint8_t[]> AllocateChunk(size_t Bytes) {
    // The nothrow new answers null instead of throwing, and EnsureCapacity and MakePlain take that
    // as no memory; the bytes are left uninitialised, so plain growth clears them through Zero.
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[Bytes]);
    if (chunk)
        AdviseHugePages(chunk.get(), Bytes);
    return chunk;
}

// The fields of a record in groups of at most eight, each with a mask byte of the
// fields that changed: the line and the tool, the joint positions, offsets,
// velocities, accelerations, and the tool centre point with its velocity and feed.
constexpr int GroupBounds[] = {0, 6, 12, 18, 24, 30, TCNCSimulatorAxesInfo::FieldCount};
// Seven bounds give six groups, so a record's group byte uses its low six bits; a group's width
// must stay within the eight bits of its mask byte.
constexpr int GroupCount = int(std::size(GroupBounds)) - 1;

// A change as the difference modulo 2^32, small ones of either sign in few bytes.
uint8_t* PutChange(uint8_t* P, int32_t From, int32_t To) {
    // Unsigned subtraction wraps, so the difference is exact modulo 2^32 even when To - From would
    // overflow int32; TakeChange's unsigned add undoes it.
    const uint32_t d = uint32_t(To) - uint32_t(From);
    // Zigzag folding moves the sign into bit 0: d = 1 gives z = 2, and d = -1 (0xFFFFFFFF) gives z
    // = 1, both a single byte.
    uint32_t z = (d << 1) ^ (0u - (d >> 31));
    // Seven bits per byte, low bits first, with the top bit set on every byte but the last: z =
    // 127 is 0x7F, and z = 128 is 0x80 0x01; a 32-bit z takes at most five bytes.
    while (z >= 0x80) {
        *P++ = uint8_t(z | 0x80);
        z >>= 7;
    }
    *P++ = uint8_t(z);
    return P;
}

const uint8_t* TakeChange(const uint8_t* P, int32_t& Value) {
    uint32_t z = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *P++;
        z |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    // Reverses the zigzag: z = 1 gives d = 0xFFFFFFFF, and adding that modulo 2^32 lowers Value by
    // one.
    const uint32_t d = (z >> 1) ^ (0u - (z & 1));
    Value = int32_t(uint32_t(Value) + d);
    return P;
}

// The record of what changed from From to To; answers its end.
uint8_t* PutRecord(uint8_t* P, const TCNCSimulatorAxesInfo& From, const TCNCSimulatorAxesInfo& To) {
    // The group byte is reserved before the masks are known and filled in as changed groups are
    // found, so a sample equal to From gives the one-byte record 0.
    uint8_t* groups = P++;
    *groups = 0;
    for (int g = 0; g < GroupCount; ++g) {
        uint8_t mask = 0;
        for (int f = GroupBounds[g]; f < GroupBounds[g + 1]; ++f)
            if (From.Data[size_t(f)] != To.Data[size_t(f)])
                mask |= uint8_t(1u << (f - GroupBounds[g]));
        if (!mask)
            continue;
        *groups |= uint8_t(1u << g);
        *P++ = mask;
        for (int f = GroupBounds[g]; f < GroupBounds[g + 1]; ++f)
            if (mask & (1u << (f - GroupBounds[g])))
                P = PutChange(P, From.Data[size_t(f)], To.Data[size_t(f)]);
    }
    return P;
}

// Applies a record to the sample before it; answers its end.
const uint8_t* TakeRecord(const uint8_t* P, TCNCSimulatorAxesInfo& Sample) {
    // Reads exactly what PutRecord wrote, in the same group and field order; Sample must already
    // hold the previous sample for the differences to apply.
    const uint8_t groups = *P++;
    for (int g = 0; g < GroupCount; ++g) {
        if (!(groups & (1u << g)))
            continue;
        const uint8_t mask = *P++;
        for (int f = GroupBounds[g]; f < GroupBounds[g + 1]; ++f)
            if (mask & (1u << (f - GroupBounds[g])))
                P = TakeChange(P, Sample.Data[size_t(f)]);
    }
    return P;
}

} // namespace

// Rounds to whole samples: 1000 bytes give 7 samples (980 bytes), 10 bytes still give one (140),
// and sizes over MaxChunkBytes shrink to the most samples that fit in it. A null allocator falls
// back to AllocateChunk.
TCNCSimulatorSampleStore::TCNCSimulatorSampleStore(int64_t ChunkBytes, TChunkAllocator Allocator)
    : FChunkBytes(std::clamp(ChunkBytes / SampleBytes, int64_t(1), MaxChunkBytes / SampleBytes) *
                  SampleBytes),
      FAllocator(Allocator ? std::move(Allocator) : TChunkAllocator(AllocateChunk)) {}

TCNCSimulatorSampleStore::~TCNCSimulatorSampleStore() = default;
TCNCSimulatorSampleStore::TCNCSimulatorSampleStore(TCNCSimulatorSampleStore&&) noexcept = default;
TCNCSimulatorSampleStore& TCNCSimulatorSampleStore::operator=(TCNCSimulatorSampleStore&&) noexcept = default;

// Compact chunks are at least MaxRecordBytes, so RecordStart can always fit a longest record into
// a fresh chunk.
int64_t TCNCSimulatorSampleStore::StreamChunkBytes() const {
    return FPlain ? FChunkBytes : std::max(FChunkBytes, MaxRecordBytes);
}

int64_t TCNCSimulatorSampleStore::BytesAllocated() const {
    return ChunkCount() * StreamChunkBytes() + int64_t(FKeys.capacity() * sizeof(int64_t)) +
           int64_t(FBlock.capacity() * sizeof(TCNCSimulatorAxesInfo));
}

bool TCNCSimulatorSampleStore::EnsureCapacity(int64_t Bytes) {
    const int64_t chunkBytes = StreamChunkBytes();
    // Rounds up: 300 bytes in 140-byte chunks need 3, and the chunks already held count toward
    // them.
    const size_t needed = size_t((Bytes + chunkBytes - 1) / chunkBytes);
    const size_t before = FChunks.size();
    try {
        FChunks.reserve(needed);
        while (FChunks.size() < needed) {
            std::unique_ptr<uint8_t[]> chunk = FAllocator(size_t(chunkBytes));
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
    const int64_t chunkBytes = StreamChunkBytes();
    // Offset must lie in a held chunk: offset 300 with 140-byte chunks is byte 20 of chunk 2.
    return FChunks[size_t(Offset / chunkBytes)].get() + Offset % chunkBytes;
}

const uint8_t* TCNCSimulatorSampleStore::At(int64_t Offset) const {
    const int64_t chunkBytes = StreamChunkBytes();
    return FChunks[size_t(Offset / chunkBytes)].get() + Offset % chunkBytes;
}

void TCNCSimulatorSampleStore::Zero(int64_t From, int64_t To) {
    while (From < To) {
        // Stops each pass at the chunk's end, since chunks are separate blocks; it is only called
        // in the plain form, where FChunkBytes is the chunk size.
        const int64_t inChunk = std::min(To - From, FChunkBytes - From % FChunkBytes);
        std::memset(At(From), 0, size_t(inChunk));
        From += inChunk;
    }
}

int64_t TCNCSimulatorSampleStore::RecordStart(int64_t Offset) const {
    const int64_t chunkBytes = StreamChunkBytes();
    const int64_t left = chunkBytes - Offset % chunkBytes;
    // With fewer than MaxRecordBytes left, the record moves to the next chunk and the gap stays
    // unused; AddCompact and Sample both pass every start through here, so writer and reader skip
    // the same gaps.
    return left < MaxRecordBytes ? Offset + left : Offset;
}

bool TCNCSimulatorSampleStore::MakePlain() {
    // The plain chunks are made beside the compact ones: a failure leaves those.
    std::vector<std::unique_ptr<uint8_t[]>> chunks;
    // Sample can still decode here because FChunks holds the compact stream until the move below.
    const int64_t perChunk = FChunkBytes / SampleBytes;
    try {
        chunks.reserve(size_t((FCount + perChunk - 1) / perChunk));
        for (int64_t i = 0; i < FCount; ++i) {
            if (i % perChunk == 0) {
                chunks.push_back(FAllocator(size_t(FChunkBytes)));
                if (!chunks.back())
                    return false;
            }
            std::memcpy(chunks.back().get() + (i % perChunk) * SampleBytes, Sample(i).Data.data(),
                        size_t(SampleBytes));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // FSize already counts 140 bytes per sample, so it is the plain size as it stands.
    FChunks = std::move(chunks);
    // Assigning an empty list would keep the memory.
    std::vector<int64_t>().swap(FKeys);
    std::vector<TCNCSimulatorAxesInfo>().swap(FBlock);
    FBlockKey = -1;
    FUsed = 0;
    FPlain = true;
    return true;
}

bool TCNCSimulatorSampleStore::SetSize(int64_t Bytes) {
    // Once MakePlain has succeeded the plain form stays, even if the growth below fails.
    if (Bytes < 0 || (!FPlain && !MakePlain()))
        return false;
    if (Bytes > FSize) {
        if (!EnsureCapacity(Bytes))
            return false;
        // Bytes between the old and new size may still hold data left by an earlier cut, so they
        // are cleared.
        Zero(FSize, Bytes);
    } else {
        ReleaseBeyond(Bytes);
    }
    FSize = Bytes;
    return true;
}

bool TCNCSimulatorSampleStore::Add(const TCNCSimulatorAxesInfo& Info) {
    if (!(FPlain ? AddPlain(Info) : AddCompact(Info)))
        return false;
    ++FCount;
    return true;
}

bool TCNCSimulatorSampleStore::AddPlain(const TCNCSimulatorAxesInfo& Info) {
    // The place follows from the index, not from FSize: with ten samples cut to 280 bytes, the
    // eleventh still goes at 1400.
    const int64_t offset = FCount * SampleBytes;
    const int64_t end = offset + SampleBytes;
    if (end > FSize && !EnsureCapacity(end))
        return false;
    // After a cut the bytes between the held ones and this sample read as zero.
    if (offset > FSize)
        Zero(FSize, offset);
    std::memcpy(At(offset), Info.Data.data(), size_t(SampleBytes));
    FSize = std::max(FSize, end);
    return true;
}

bool TCNCSimulatorSampleStore::AddCompact(const TCNCSimulatorAxesInfo& Info) {
    const bool whole = FCount % KeyInterval == 0;
    uint8_t record[MaxRecordBytes];
    // The record is built on the stack so its length is known before space is reserved.
    const int64_t bytes = whole ? SampleBytes : PutRecord(record, FLast, Info) - record;
    const int64_t offset = RecordStart(FUsed);
    if (offset + bytes > ChunkCount() * StreamChunkBytes() && !EnsureCapacity(offset + bytes))
        return false;
    if (whole) {
        try {
            // If the key cannot be stored, FUsed, FLast and FCount stay as they were.
            FKeys.push_back(offset);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::memcpy(At(offset), whole ? static_cast<const void*>(Info.Data.data()) : record, size_t(bytes));
    FUsed = offset + bytes;
    // The last block may have been decoded without this sample.
    if (FBlockKey == int64_t(FKeys.size()) - 1)
        FBlockKey = -1;
    FLast = Info;
    FSize += SampleBytes;
    return true;
}

const TCNCSimulatorAxesInfo& TCNCSimulatorSampleStore::Sample(int64_t Index) const {
    // Index 130 is sample 2 of block 2, and the last block may be partial: with 131 samples, block
    // 2 holds 3.
    const int64_t key = Index / KeyInterval;
    if (key != FBlockKey) {
        FBlock.resize(size_t(KeyInterval));
        const int64_t samples = std::min(KeyInterval, FCount - key * KeyInterval);
        int64_t offset = FKeys[size_t(key)];
        std::memcpy(FBlock[0].Data.data(), At(offset), size_t(SampleBytes));
        offset += SampleBytes;
        for (int64_t j = 1; j < samples; ++j) {
            offset = RecordStart(offset);
            FBlock[size_t(j)] = FBlock[size_t(j - 1)];
            const uint8_t* begin = At(offset);
            offset += TakeRecord(begin, FBlock[size_t(j)]) - begin;
        }
        FBlockKey = key;
    }
    return FBlock[size_t(Index % KeyInterval)];
}

bool TCNCSimulatorSampleStore::Readable(int64_t Index) const {
    // A sample counts only when all 140 of its bytes lie below Size, so a cut part-way through a
    // sample makes it missing.
    return Index >= 0 && Index < FCount && (Index + 1) * SampleBytes <= FSize;
}

bool TCNCSimulatorSampleStore::Read(int64_t Index, TCNCSimulatorAxesInfo& Info) const {
    if (!Readable(Index)) {
        Info.Init();
        return false;
    }
    if (FPlain)
        std::memcpy(Info.Data.data(), At(Index * SampleBytes), size_t(SampleBytes));
    else
        Info = Sample(Index);
    return true;
}

int32_t TCNCSimulatorSampleStore::Line(int64_t Index) const {
    if (!Readable(Index))
        return 0;
    if (!FPlain)
        return Sample(Index).Line();
    int32_t line = 0;
    std::memcpy(&line, At(Index * SampleBytes), sizeof(line));
    return line;
}

void TCNCSimulatorSampleStore::Clear() {
    FChunks.clear();
    FChunks.shrink_to_fit();
    // Assigning an empty list would keep the memory.
    std::vector<int64_t>().swap(FKeys);
    std::vector<TCNCSimulatorAxesInfo>().swap(FBlock);
    FBlockKey = -1;
    FUsed = 0;
    FLast.Init();
    // The next SetSize converts to the plain form again.
    FPlain = false;
    FCount = 0;
    FSize = 0;
}
