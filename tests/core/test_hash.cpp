/*
 * Checks the CRC-32 helpers and six string hashes against values worked out separately and against
 * zlib, and checks that GetFileHash picks its hash by a kind number and covers whole files.
 * Crc32OfValues drives the Init, Update, Final sequence and feeds one 32-bit value per Update.
 * ZlibCrc32OfValues lays the same values out most significant byte first, so zlib's byte-wise
 * crc32 must give the same result. The file tests write into a test folder made by
 * zctest::MakeSubDir.
 */
#include "osHashUtils.h"

#include "ZcTestEnv.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {
// Init must come before any Update and Final once at the end; an empty vector runs Init then Final
// alone.
uint32_t Crc32OfValues(const std::vector<uint32_t>& values) {
    uint32_t crc = 0;
    CRC32Init(crc);
    for (uint32_t v : values)
        CRC32Update(crc, v);
    CRC32Final(crc);
    return crc;
}

// zlib's CRC-32 over the same values laid out most significant byte first.
uint32_t ZlibCrc32OfValues(const std::vector<uint32_t>& values) {
    std::vector<unsigned char> bytes;
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(v >> shift));
    // Starting zlib at 0 over an empty buffer gives 0, which the empty case compares against the
    // helpers' Init then Final.
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}
} // namespace

TEST(CRC32, FourZeroBytes) {
    EXPECT_EQ(Crc32OfValues({0u}), 0x2144DF1Cu);
    uint32_t crc = 0;
    CRC32Init(crc);
    // Init sets all 32 bits, and Final with nothing fed in between brings them back to 0, the CRC
    // of no bytes.
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    CRC32Final(crc);
    EXPECT_EQ(crc, 0u); // nothing fed
}

TEST(CRC32, MatchesZlibOverTheSameBytes) {
    const std::vector<std::vector<uint32_t>> cases = {
        {1u},
        {0x01020304u},
        {0xFFFFFFFFu},
        {0x31323334u, 0x35363738u}, // "12345678"
        {12u, 0u, 4294967295u, 250000u, 0x80000000u, 7u},
        {},
    };
    for (const auto& values : cases)
        EXPECT_EQ(Crc32OfValues(values), ZlibCrc32OfValues(values)) << values.size();

    std::vector<uint32_t> many;
    // An xorshift sequence from a fixed seed gives the same 1000 values on every run, 4000 bytes
    // with far more patterns than the hand-picked cases.
    uint32_t x = 2463534242u;
    for (int i = 0; i < 1000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        many.push_back(x);
    }
    EXPECT_EQ(Crc32OfValues(many), ZlibCrc32OfValues(many));
    // The order of the bytes within a value matters.
    EXPECT_NE(Crc32OfValues({0x01020304u}), Crc32OfValues({0x04030201u}));
}

TEST(Hashes, KnownValues) {
    using HashFn = uint32_t (*)(const void*, size_t);
    // One row per hash function, with its expected results for four inputs.
    struct Case {
        const char* name;
        HashFn fn;
        uint32_t empty, a, abc, fox;
    };
    // Worked out independently from each function's published definition (the FNV
    // and one-at-a-time values are also their published test vectors).
    const Case cases[] = {
        {"djb2", HashDJB2, 5381u, 177670u, 193485963u, 0x34CC38DEu},
        {"djb2xor", HashDJB2Xor, 5381u, 0x2B5C4u, 0x0AD5A985u, 0x2192CA4Au},
        {"fnv1", HashFNV1, 0x811C9DC5u, 0x050C5D7Eu, 0x439C2F4Bu, 0xE9C86C6Eu},
        {"fnv1a", HashFNV1a, 0x811C9DC5u, 0xE40C292Cu, 0x1A47E90Bu, 0x048FFF90u},
        {"sdbm", HashSDBM, 0u, 0x61u, 0x3025F862u, 0x8CA77173u},
        {"oaat", HashOneAtATime, 0u, 0xCA2E9442u, 0xED131F5Bu, 0x519E91F5u},
    };
    const char* fox = "The quick brown fox jumps over the lazy dog";
    for (const Case& c : cases) {
        EXPECT_EQ(c.fn("", 0), c.empty) << c.name;
        EXPECT_EQ(c.fn("a", 1), c.a) << c.name;
        EXPECT_EQ(c.fn("abc", 3), c.abc) << c.name;
        EXPECT_EQ(c.fn(fox, std::strlen(fox)), c.fox) << c.name;
    }
    // Bytes are unsigned: a byte above 127 is added as 128..255, never sign-extended.
    const unsigned char high[] = {0xFF};
    // 5381 * 33 = 177573, plus 255 gives 177828; a sign-extended byte would add -1 and give
    // 177572.
    EXPECT_EQ(HashDJB2(high, 1), 5381u * 33u + 255u);
}

TEST(Hashes, Djb2OfAnyLengthIsTheByteByByteSum) {
    // Lengths around the eight-byte steps, bytes of all values.
    std::vector<unsigned char> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 167 + 13);
    for (size_t length : {size_t(0), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17),
                          size_t(63), size_t(1000)}) {
        // Reference djb2 computed inline: h * 33 plus the unsigned byte, with 32-bit wrap-around.
        uint32_t h = 5381;
        for (size_t i = 0; i < length; ++i)
            h = h * 33u + bytes[i];
        EXPECT_EQ(HashDJB2(bytes.data(), length), h) << length;
    }
}

TEST(Hashes, GetFileHashByKind) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("hash"));
    const QString name = dir + QStringLiteral("/f.bin");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    // The "abc" column of the table above in row order, so kinds 0 to 5 must select djb2, djb2xor,
    // fnv1, fnv1a, sdbm and one-at-a-time.
    const uint32_t expected[] = {193485963u, 0x0AD5A985u, 0x439C2F4Bu, 0x1A47E90Bu, 0x3025F862u, 0xED131F5Bu};
    for (int kind = 0; kind <= 5; ++kind) {
        // 1 matches no expected value, so each passing check proves the call wrote h.
        uint32_t h = 1;
        EXPECT_TRUE(GetFileHash(name, h, kind)) << kind;
        EXPECT_EQ(h, expected[kind]) << kind;
    }
    // Sentinel: a kind outside 0 to 5, a missing file and a folder must each return false and
    // leave h at 42.
    uint32_t h = 42;
    EXPECT_FALSE(GetFileHash(name, h, 6));
    EXPECT_FALSE(GetFileHash(name, h, -1));
    EXPECT_FALSE(GetFileHash(dir + QStringLiteral("/missing"), h, 0));
    EXPECT_FALSE(GetFileHash(dir, h, 0)); // a folder
    EXPECT_EQ(h, 42u);

    // A file of some megabytes gives the hash of its bytes.
    const QString large = dir + QStringLiteral("/large.bin");
    // 3 MiB plus 5 bytes leaves a short tail past the whole mebibytes, and the i / 4096 term keeps
    // each 4096-byte block's pattern from repeating.
    QByteArray content(3 * 1024 * 1024 + 5, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + i / 4096);
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    ASSERT_TRUE(GetFileHash(large, h, 0));
    EXPECT_EQ(h, HashDJB2(content.constData(), size_t(content.size())));
    ASSERT_TRUE(GetFileHash(large, h, 3));
    EXPECT_EQ(h, HashFNV1a(content.constData(), size_t(content.size())));

    const QString empty = dir + QStringLiteral("/empty");
    // The temporary QFile creates the empty file and closes it at once; an empty file gives the
    // djb2 start value 5381.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_TRUE(GetFileHash(empty, h, 0));
    EXPECT_EQ(h, 5381u);
}
