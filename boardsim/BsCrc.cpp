/*
 * Computes a table-driven reflected CRC-32 over bytes, big-endian 32-bit words and doubles, where
 * a double is first split by DoubleWords into a saturated integer part and a truncated fraction
 * times 100000, and each becomes one word. Crc32Of is the one-shot form for text.
 */
#include "BsCrc.h"

#include <array>
#include <cmath>

namespace boardsim {

namespace {
// Builds each entry by shifting the byte value right eight times and folding in the polynomial
// whenever the bit shifted out is 1.
std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
    }
    return t;
}
const std::array<uint32_t, 256> kTable = MakeTable();
} // namespace

void Crc32::Add(const uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        reg_ = kTable[(reg_ ^ data[i]) & 0xFF] ^ (reg_ >> 8);
}

void Crc32::AddWord(int32_t word) {
    uint32_t u = uint32_t(word);
    // Most significant byte first, so -1 adds FF FF FF FF and 0x01020304 adds 01 02 03 04.
    uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    Add(b, 4);
}

void DoubleWords(double x, int32_t& integerPart, int32_t& fraction) {
    integerPart = 0;
    fraction = 0;
    // NaN and infinities leave both words 0.
    if (!std::isfinite(x))
        return;
    double ip = std::trunc(x);
    // Out-of-range values saturate; for 1e10, integerPart is INT32_MAX and the fraction is 0.
    if (x > 2147483647.0)
        integerPart = INT32_MAX;
    else if (x < -2147483648.0)
        integerPart = INT32_MIN;
    else
        integerPart = int32_t(ip);
    // Rounded to the 64-bit mantissa of the x87 extended format before truncation:
    // 0.3 must give 29999, which a product rounded to double would turn into 30000.
    volatile long double product = static_cast<long double>(x - ip) * 100000.0L;
    long double t = std::trunc(static_cast<long double>(product));
    if (t > 2147483647.0L)
        t = 2147483647.0L;
    if (t < -2147483648.0L)
        t = -2147483648.0L;
    // The fraction keeps the sign of x: -2.5 gives -2 and -50000.
    fraction = int32_t(t);
}

void Crc32::AddDouble(double value) {
    int32_t a = 0, b = 0;
    DoubleWords(value, a, b);
    AddWord(a);
    AddWord(b);
}

uint32_t Crc32Of(std::string_view text) {
    Crc32 c;
    c.Add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return c.Value();
}

} // namespace boardsim
