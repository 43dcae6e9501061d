#pragma once
// Board side of the framed link: frame building, checksum and a byte-by-byte reader.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace boardsim {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFrameStart = 0xAA;
constexpr uint8_t kPartMarker = 0xFF;
constexpr std::size_t kPacketSize = 200;

// Weighted sum of the bytes as they go on the wire (1, 2, 4, ... 128 by position
// modulo 8), folded to one byte by adding the four bytes of the 32-bit sum.
uint8_t FrameChecksum(const uint8_t* data, std::size_t size);
inline uint8_t FrameChecksum(const Bytes& wire) {
    return FrameChecksum(wire.data(), wire.size());
}

// The wire bytes of one frame. `isPart` marks a full 200-byte part (LEN 0xFF);
// otherwise LEN is the payload length modulo 256. `lenOverride` >= 0 forces the
// LEN value (used to send deliberately malformed frames).
Bytes EncodeFrame(const Bytes& payload, bool isPart = false, int lenOverride = -1);

struct Frame {
    Bytes payload;
    bool isPart = false;
    bool checksumOk = false;
};

// Reads frames one byte at a time. Bytes before a start byte are dropped; a lone
// 0xAA in the payload followed by another value drops the 0xAA. A LEN above the
// packet size (other than the part marker) is read as the packet size so the
// payload never grows past one packet.
class FrameReader {
public:
    // Feeds one byte; true when it completed a frame (taken with TakeFrame).
    bool Feed(uint8_t byte);
    Frame TakeFrame();
    void Reset();
    // Bytes dropped while hunting for a start byte (since construction).
    std::size_t SkippedBytes() const { return skipped_; }

private:
    enum class State { Hunt, Length, Payload, Checksum };
    State state_ = State::Hunt;
    bool escape_ = false;
    std::size_t expected_ = 0;
    Bytes raw_;
    Frame frame_;
    Frame done_;
    std::size_t skipped_ = 0;
};

} // namespace boardsim
