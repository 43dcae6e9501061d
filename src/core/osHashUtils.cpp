/*
 * Holds the CRC-32 steps over a lookup table built at compile time, and six byte-hash loops that
 * each run from a fixed start value. GetFileHash picks a loop by Kind from an array whose order
 * matches the Kind numbers. It hashes a memory-mapped view of the file, or the whole file read
 * into memory when mapping fails.
 */
#include "osHashUtils.h"

#include "osExceptionUtils.h"

#include <QFile>

#include <array>

namespace {
constexpr std::array<uint32_t, 256> MakeCRC32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCRC32Table = MakeCRC32Table();

constexpr uint32_t kFNVOffsetBasis = 2166136261u;
constexpr uint32_t kFNVPrime = 16777619u;
} // namespace

void CRC32Init(uint32_t& CRC) {
    // Starts all ones; CRC32Final inverts the value, as the IEEE variant requires.
    CRC = 0xFFFFFFFFu;
}

void CRC32Update(uint32_t& CRC, uint32_t Value) {
    // For example, Value 0x11223344 feeds the bytes 0x11, 0x22, 0x33, 0x44, in that order.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t byte = (Value >> shift) & 0xFFu;
        CRC = kCRC32Table[(CRC ^ byte) & 0xFFu] ^ (CRC >> 8);
    }
}

void CRC32Final(uint32_t& CRC) {
    CRC = ~CRC;
}

uint32_t HashDJB2(const void* Data, size_t Length) {
    const auto* p = static_cast<const unsigned char*>(Data);
    uint32_t h = 5381;
    // Eight bytes a step, the same sum modulo 2^32: h * 33^8 + p0 * 33^7 + ... + p7,
    // one multiplication on the chain from step to step instead of eight.
    constexpr uint32_t k1 = 33u, k2 = k1 * 33u, k3 = k2 * 33u, k4 = k3 * 33u, k5 = k4 * 33u, k6 = k5 * 33u,
                       k7 = k6 * 33u, k8 = k7 * 33u;
    size_t i = 0;
    // A 10-byte input runs this loop once, for bytes 0 to 7, then the tail loop twice; the result
    // equals that of ten single steps.
    for (; i + 8 <= Length; i += 8)
        h = h * k8 + (p[i] * k7 + p[i + 1] * k6 + p[i + 2] * k5 + p[i + 3] * k4) +
            (p[i + 4] * k3 + p[i + 5] * k2 + p[i + 6] * k1 + p[i + 7]);
    for (; i < Length; ++i)
        h = h * 33u + p[i];
    return h;
}

uint32_t HashDJB2Xor(const void* Data, size_t Length) {
    const auto* p = static_cast<const unsigned char*>(Data);
    uint32_t h = 5381;
    for (size_t i = 0; i < Length; ++i)
        h = h ^ (h << 5) ^ p[i];
    return h;
}

uint32_t HashFNV1(const void* Data, size_t Length) {
    const auto* p = static_cast<const unsigned char*>(Data);
    uint32_t h = kFNVOffsetBasis;
    for (size_t i = 0; i < Length; ++i) {
        h *= kFNVPrime;
        h ^= p[i];
    }
    return h;
}

uint32_t HashFNV1a(const void* Data, size_t Length) {
    const auto* p = static_cast<const unsigned char*>(Data);
    uint32_t h = kFNVOffsetBasis;
    for (size_t i = 0; i < Length; ++i) {
        h ^= p[i];
        h *= kFNVPrime;
    }
    return h;
}

uint32_t HashSDBM(const void* Data, size_t Length) {
    const auto* p = static_cast<const unsigned char*>(Data);
    uint32_t h = 0;
    for (size_t i = 0; i < Length; ++i)
        h = h * 65599u + p[i];
    return h;
}

uint32_t HashOneAtATime(const void* Data, size_t Length) {
    const auto* p = static_cast<const unsigned char*>(Data);
    uint32_t h = 0;
    for (size_t i = 0; i < Length; ++i) {
        h += p[i];
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

bool GetFileHash(const QString& FileName, uint32_t& Hash, int32_t Kind) {
    using HashFn = uint32_t (*)(const void*, size_t);
    // The position in this array is the Kind number, so reordering it changes what every stored
    // Kind means.
    static const HashFn kinds[] = {HashDJB2, HashDJB2Xor, HashFNV1, HashFNV1a, HashSDBM, HashOneAtATime};
    // Guards the array index.
    if (Kind < 0 || Kind > 5)
        return false;
    try {
        QFile f(FileName);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // A large program is hashed where the system holds it, not copied first.
        if (const qint64 size = f.size(); size > 0)
            if (const uchar* mapped = f.map(0, size)) {
                Hash = kinds[Kind](mapped, static_cast<size_t>(size));
                f.unmap(const_cast<uchar*>(mapped));
                return true;
            }
        // Also the path taken when mapping fails.
        const QByteArray bytes = f.readAll();
        // A read error returns false and leaves Hash unchanged, so no partial hash is ever stored.
        if (f.error() != QFileDevice::NoError)
            return false;
        Hash = kinds[Kind](bytes.constData(), static_cast<size_t>(bytes.size()));
        return true;
    } catch (...) {
        qCWarning(lcCore).noquote() << "GetFileHash:" << CurrentExceptionText();
        return false;
    }
}
