#pragma once
// MD5 digest (RFC 1321) of a byte string: the board confirms each received
// operating system or PLD image with it. Our own, to need no crypto library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace boardsim {

using Md5Digest = std::array<uint8_t, 16>;

Md5Digest Md5(const uint8_t* data, std::size_t size);
Md5Digest Md5(const std::string& text);
// 32 lower-case hexadecimal digits.
std::string Md5Hex(const Md5Digest& digest);

} // namespace boardsim
