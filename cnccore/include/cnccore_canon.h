#pragma once
// Canonical command encoding of the compiled program buffer.
//
// Shared by the compiler (producer) and the board emulator (consumer); keep it
// self-contained. Every command is:
//   word 0: header = (word count << 16) | code   (word count includes the 3 leading words)
//   word 1: command id (never decreases through a buffer)
//   word 2: program line
//   words 3..: payload, signed 32-bit integers
// A zero word is filler: the rest of the transfer block is padding. No command
// crosses a block boundary (block size in words, 94 by default).
//
// Units of the payload: linear positions and offsets in micrometres, rotary
// ones in thousandths of a degree, feeds in mm/min x 1000, times in ms.

#include <cstddef>
#include <cstdint>

namespace zccanon {

constexpr int32_t kEncodingVersion = 1;
constexpr int kDefaultBlockSize = 94;
constexpr int kHeaderWords = 3;
constexpr int kMaxArgs = 10;
constexpr int kMaxCommandWords = kHeaderWords + kMaxArgs;

enum Code : int32_t {
    // Motion and board-only codes: no acknowledgement from the program.
    Begin = 1,         // encoding version, axes mask
    Dwell = 2,         // milliseconds
    MotionControl = 3, // path mode (61, 611 for 61.1, 64), tolerance P, threshold Q
    LinearFeed = 5,    // X Y Z A B C target
    ArcFeed = 6,  // X Y Z A B C target, centre first, centre second, turns (+ ccw, - cw), plane (17/18/19)
    Rapid = 7,    // X Y Z A B C target
    FeedMode = 8, // 93 or 94
    Plane = 9,    // 17, 18 or 19
    TraverseRate = 10, // G103 rate, mm/min x 1000 (0 = maximum)
    // 11 and 12 stay free: the interpolator reports them for its own samples.
    ExactStop = 31, // non-modal exact stop before the next move (no payload)
    // Codes read by the operator program (fixed numbers and argument counts).
    ToolChange = 19,     // slot, tool
    Origin = 43,         // origin number, offsets X Y Z A B C
    Feed = 45,           // programmed feed
    ToolOffset = 52,     // added tool offsets X Y Z (G43.2)
    ToolSet = 55,        // slot, tool: tool declared loaded without a change (M61)
    PlcFunction = 61,    // P, then Q R X Y Z A (x 1000)
    ToolOffsetMode = 62, // mode (2 table, 3 clear, 4 dynamic), tool, X Y Z A B C, tool type, 0
    ToolSelect = 63,     // selected tool
    // Commands of our own that wait for the acknowledgement.
    Spindle = 13,          // 3, 4 or 5, speed x 1000
    SpindleSpeed = 14,     // speed x 1000
    Coolant = 15,          // mist (0/1), flood (0/1)
    ProgramStop = 16,      // 0 (M0) or 1 (M1)
    ProgramEnd = 17,       // 2, 30, 102, 47 or 0 (end of text)
    PalletShuttle = 18,    // none
    DigitalOutput = 20,    // index, value (0/1), synchronised with motion (0/1)
    AnalogOutput = 21,     // index, value x 1000
    Thc = 22,              // 1 on (M17), 0 off (M18)
    SpindleOrient = 23,    // angle x 1000, direction
    AxisGroup = 24,        // M code (34..37), axes mask
    Override = 25,         // M code (48..51), P value
    PlcToolChange = 26,    // M code (106..108)
    InterpolatedAxes = 27, // G101 axes mask
    Homing = 28,           // G102 axes mask
    Dynamics = 29,         // G104 P Q R (x 1000)
    PlcParameter = 30,     // G10 L101: index, value x 1000
    // Commands that ask the board for run-time data; each one closes its block.
    Probe = 32,       // G38.n as 382..385, X Y Z A B C target
    InputWait = 33,   // 66 (digital) or 67 (analog), input, mode (L), timeout ms
    InputGroup = 34,  // 166 (digital) or 167 (analog), group of sixteen inputs
    UserMessage = 35, // message id, window type, input count
    UserMedia = 36,   // media id, window type, input count
    // Restart prelude: the board's own approach to the resume point.
    RestartMove = 37, // X Y Z A B C expected position
    ToolMeasure = 38, // tool to measure before a restart
};

// Kinds of the run-time data requests (the board's request types), as
// ZelvaneCncCompilerGetExternalDataRequestInfo reports them.
enum RequestKind : int32_t {
    RequestProbe = 24, // D01 state (1 contact, -1 not tripped, -2 already tripped), D02..D07 machine position
                       // X..C (mm, degrees)
    RequestValue = 48, // D01 value (M66/M67: D02 status; window type 100: D01..D10)
    RequestSixteen = 66, // D01..D16
};

// The payload size of each code; -1 for a code this version does not know.
constexpr int ArgCount(int32_t code) {
    switch (code) {
    case ExactStop:
    case PalletShuttle:
        return 0;
    case Dwell:
    case FeedMode:
    case Plane:
    case TraverseRate:
    case Feed:
    case ToolSelect:
    case SpindleSpeed:
    case ProgramStop:
    case ProgramEnd:
    case Thc:
    case PlcToolChange:
    case InterpolatedAxes:
    case Homing:
    case ToolMeasure:
        return 1;
    case Begin:
    case ToolChange:
    case ToolSet:
    case Spindle:
    case Coolant:
    case AnalogOutput:
    case SpindleOrient:
    case AxisGroup:
    case Override:
    case PlcParameter:
    case InputGroup:
        return 2;
    case MotionControl:
    case ToolOffset:
    case DigitalOutput:
    case Dynamics:
    case UserMessage:
    case UserMedia:
        return 3;
    case InputWait:
        return 4;
    case LinearFeed:
    case Rapid:
    case RestartMove:
        return 6;
    case Origin:
    case PlcFunction:
    case Probe:
        return 7;
    case ArcFeed:
    case ToolOffsetMode:
        return 10;
    default:
        return -1;
    }
}

// True for the codes that the program does not acknowledge.
constexpr bool IsUnacknowledged(int32_t code) {
    return code == 1 || code == 2 || code == 3 || (code >= 5 && code <= 12) || code == 31;
}

constexpr uint32_t MakeHeader(int32_t code, int words) {
    return (static_cast<uint32_t>(words) << 16) | (static_cast<uint32_t>(code) & 0xFFFFu);
}
constexpr int32_t HeaderCode(uint32_t header) {
    return static_cast<int32_t>(header & 0xFFFFu);
}
constexpr int HeaderWords(uint32_t header) {
    return static_cast<int>(header >> 16);
}

// One decoded command, pointing into the buffer.
struct Command {
    int32_t code = 0;
    int32_t id = 0;
    int32_t line = 0;
    int argc = 0;
    const int32_t* args = nullptr;
};

// Walks a buffer command by command, skipping filler. Next() answers false at
// the end or on a malformed command (then Malformed() is true).
class Reader {
public:
    Reader(const int32_t* words, size_t count, int blockSize = kDefaultBlockSize)
        : w_(words), n_(count), block_(blockSize > 0 ? static_cast<size_t>(blockSize) : 1) {}

    bool Next(Command& cmd) {
        while (pos_ < n_) {
            uint32_t h = static_cast<uint32_t>(w_[pos_]);
            if (h == 0) {
                // filler: skip to the next block boundary
                pos_ = (pos_ / block_ + 1) * block_;
                continue;
            }
            int words = HeaderWords(h);
            if (words < kHeaderWords || words > kMaxCommandWords || pos_ + static_cast<size_t>(words) > n_ ||
                (pos_ % block_) + static_cast<size_t>(words) > block_) {
                malformed_ = true;
                return false;
            }
            cmd.code = HeaderCode(h);
            cmd.id = w_[pos_ + 1];
            cmd.line = w_[pos_ + 2];
            cmd.argc = words - kHeaderWords;
            cmd.args = w_ + pos_ + kHeaderWords;
            pos_ += static_cast<size_t>(words);
            return true;
        }
        return false;
    }
    bool Malformed() const { return malformed_; }
    size_t Position() const { return pos_; }

private:
    const int32_t* w_;
    size_t n_;
    size_t block_;
    size_t pos_ = 0;
    bool malformed_ = false;
};

} // namespace zccanon
