/*
 * Builds and reads the frames of the serial link. EncodeFrame writes a start byte, a length byte
 * and the payload, doubling each later byte equal to the start value, and ends with FrameChecksum
 * over every wire byte before it. FrameReader::Feed walks the same layout one byte at a time and
 * keeps the raw bytes it saw, so its checksum covers the same doubled bytes the sender summed.
 */
#include "BsFrame.h"

namespace boardsim {

uint8_t FrameChecksum(const uint8_t* data, std::size_t size) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += uint32_t(data[i]) << (i % 8);
    // Example for the wire bytes AA 01 05: the sum is 170 + 2 + 20 = 192, which folds to 0xC0.
    return uint8_t((sum & 0xFF) + ((sum >> 8) & 0xFF) + ((sum >> 16) & 0xFF) + ((sum >> 24) & 0xFF));
}

static void PutStuffed(Bytes& wire, uint8_t b) {
    wire.push_back(b);
    if (b == kFrameStart)
        wire.push_back(b);
}

Bytes EncodeFrame(const Bytes& payload, bool isPart, int lenOverride) {
    Bytes wire;
    wire.reserve(payload.size() * 2 + 4);
    wire.push_back(kFrameStart);
    uint8_t len = isPart ? kPartMarker : uint8_t(payload.size() & 0xFF);
    // Forcing LEN does not change how many payload bytes are written after it.
    if (lenOverride >= 0)
        len = uint8_t(lenOverride);
    PutStuffed(wire, len);
    for (uint8_t b : payload)
        PutStuffed(wire, b);
    wire.push_back(FrameChecksum(wire));
    return wire;
}

void FrameReader::Reset() {
    state_ = State::Hunt;
    escape_ = false;
    expected_ = 0;
    raw_.clear();
    frame_ = Frame{};
}

bool FrameReader::Feed(uint8_t b) {
    switch (state_) {
    case State::Hunt:
        if (b != kFrameStart) {
            ++skipped_;
            return false;
        }
        raw_.assign(1, b);
        frame_ = Frame{};
        escape_ = false;
        state_ = State::Length;
        return false;
    case State::Length:
        raw_.push_back(b);
        // A first 0xAA is held back, and the byte after it, whether 0xAA or not, is taken as the
        // value.
        if (b == kFrameStart && !escape_) {
            escape_ = true;
            return false;
        }
        escape_ = false;
        if (b == kPartMarker) {
            frame_.isPart = true;
            expected_ = kPacketSize;
        } else {
            frame_.isPart = false;
            expected_ = b > kPacketSize ? kPacketSize : b;
        }
        state_ = expected_ == 0 ? State::Checksum : State::Payload;
        return false;
    case State::Payload:
        raw_.push_back(b);
        if (b == kFrameStart && !escape_) {
            escape_ = true;
            return false;
        }
        escape_ = false;
        frame_.payload.push_back(b);
        if (frame_.payload.size() >= expected_)
            state_ = State::Checksum;
        return false;
    case State::Checksum:
        frame_.checksumOk = FrameChecksum(raw_) == b;
        done_ = std::move(frame_);
        // Reset leaves skipped_ alone, so SkippedBytes keeps counting across frames.
        Reset();
        return true;
    }
    return false;
}

Frame FrameReader::TakeFrame() {
    return std::move(done_);
}

} // namespace boardsim
