#pragma once
// CRC-32 (reflected, polynomial EDB88320) and the check value of a parameter set.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace boardsim {

class Crc32 {
public:
    void Add(const uint8_t* data, std::size_t size);
    // One signed 32-bit word, most significant byte first.
    void AddWord(int32_t word);
    // A double as two words: the integer part (saturated) and the fraction times 100000.
    void AddDouble(double value);
    uint32_t Value() const { return ~reg_; }

private:
    uint32_t reg_ = 0xFFFFFFFFu;
};

uint32_t Crc32Of(std::string_view text);

// The two words a double contributes (exposed for tests).
void DoubleWords(double value, int32_t& integerPart, int32_t& fraction);

} // namespace boardsim
