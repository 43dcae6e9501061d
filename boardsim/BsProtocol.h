#pragma once
// The values the board's exchanges are made of, named once: commands, refusal
// answers, the symbol table's codes, the settings transfer register, the block
// stream, the job and state bytes and the firmware functions. The framing bytes
// live with the frame codec (BsFrame.h). The tests keep their own literal values,
// so a wrong value here cannot hide on both sides.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace boardsim {

// ---------------------------------------------------------------- commands

// The request's first two letters (one for "R" and "W"); the echo is them in lower case.
inline constexpr std::string_view kCmdTest = "TC";
inline constexpr std::string_view kCmdPortQuery = "YR";
inline constexpr std::string_view kCmdChecksums = "IA";
inline constexpr std::string_view kCmdProjectId = "II";
inline constexpr std::string_view kCmdStatus = "IS";
inline constexpr std::string_view kCmdCpuId = "IB";
inline constexpr std::string_view kCmdBoardInfo = "IL";
inline constexpr std::string_view kCmdVersion = "IG";
inline constexpr std::string_view kCmdSymbols = "UA";
inline constexpr std::string_view kCmdRead = "R";
inline constexpr std::string_view kCmdWrite = "W";
inline constexpr std::string_view kCmdRun = "GR";   // leave the bootloader, run the application
inline constexpr std::string_view kCmdReset = "GZ"; // answer, then reboot

// A continuation request: the next part of a long answer.
constexpr uint8_t kContinuationRequest = 0x00;

// ---------------------------------------------------------------- answers

// A refusal is the whole answer: the mark and a letter (or more), no echo.
constexpr char kRefusalMark = '?';
inline constexpr std::string_view kAnswerUnknownCommand = "?c"; // or not served by the bootloader
inline constexpr std::string_view kAnswerNoFunction = "?f";     // "MF" function missing or not possible now
inline constexpr std::string_view kAnswerBadAddress = "?a";     // unknown address, wrong type code or mask
inline constexpr std::string_view kAnswerBadIndex = "?i";       // array index or count, request length
inline constexpr std::string_view kAnswerNotWritten =
    "?w"; // read-only, value length, refused by a hand-shake
inline constexpr std::string_view kAnswerProgrammingPort = "?y"; // "YR" on the programming port
inline constexpr std::string_view kAnswerUserPort = "?u";        // "YR" on a user port
inline constexpr std::string_view kAnswerDamagedFile = "?pd";    // file header disagrees with what arrived

// ---------------------------------------------------------------- symbols

// Type codes of the "UA" text: a base plus the element type (flag 0 ... double 5).
constexpr int kSimpleBase = 6;        // flag 6 ... double 11
constexpr int kArrayBase = 12;        // byte 13 ... double 17
constexpr int kGlobalSimpleBase = 18; // flag 18 ... double 23
constexpr int kGlobalArrayBase = 24;  // byte 25 ... double 29
// An array write names the array's code plus this offset.
constexpr int kArrayWriteOffset = 84;
constexpr int kGlobalArrayWriteOffset = 78;

inline constexpr std::string_view kSymbolTextStart = "$01";
constexpr char kSymbolSeparator = 0x1D; // between fields; an empty field ends the table
constexpr uint16_t kFlagMask = 0x0001;
// A flag answers one of these; a written byte other than these two or 0x00 sets it.
constexpr uint8_t kFlagSet = 0x31;
constexpr uint8_t kFlagClear = 0x30;

// ---------------------------------------------------------------- settings transfer

// "SYS_DATA.Command": the program writes Read, or OpenWrite and later Commit, and
// ends with Idle; the board shows Done when a read snapshot or a commit is ready.
enum SettingsCommand : int8_t {
    kSettingsIdle = 0,
    kSettingsOpenWrite = 1,
    kSettingsDone = 2,
    kSettingsRead = 4,
    kSettingsCommit = 5,
};

// ---------------------------------------------------------------- block stream and job

// "IMED.SyncroState", the block transfer of the compiled program.
enum Syncro : uint8_t {
    kSyncroIdle = 0,
    kSyncroAsks = 1,      // a job started: the board asks for a program
    kSyncroAnnounced = 2, // the program's answer, "IMED.TotalBlocks" set
    kSyncroStreaming = 3, // blocks asked by "InputBlockIndex", confirmed by "OutputBlockIndex"
    kSyncroEnd = 4,       // the end command ran; held, then idle
};

// "INTFMON.JobExecutionState".
enum JobState : uint8_t {
    kJobNone = 0, // the program's value before a start
    kJobRunning = 1,
    kJobStopped = 2,
    kJobEnded = 3, // ended successfully
};
constexpr int kJobStateMask = 3;

// Board state byte of the monitor (block A word 36 bits 0-7).
enum class MachineState : uint8_t {
    Alarm = 2,
    Idle = 3,
    Homing = 4,
    Jog = 5,
    Run = 6,
    Pause = 7,
    Scan3D = 10,
    Retract = 15,
};

// The mode byte of "IS".
enum BoardMode : uint8_t {
    kModeBootloader = 1,
    kModeApplication = 3,
};

// ---------------------------------------------------------------- firmware

// Firmware functions: "MF" and two characters; the echo is all four in lower case.
inline constexpr std::string_view kFnPrefix = "MF";
inline constexpr std::string_view kFnBootloaderQuery = "MF00";
inline constexpr std::string_view kFnBoardInfo = "MF10";
inline constexpr std::string_view kFnOsDigest = "MF41";
inline constexpr std::string_view kFnPldDigest = "MF42";
inline constexpr std::string_view kFnStartOsUpdate = "MF51";
inline constexpr std::string_view kFnStartPldUpdate = "MF52";
constexpr std::size_t kFnLength = 4;
// The data of the bootloader query.
constexpr char kBootloaderPresent = '1';
constexpr char kNoBootloader = '0';

// File headers: the kind, then a 4-byte length (big-endian).
inline constexpr std::string_view kFileOsImage = "MF21";
inline constexpr std::string_view kFilePldImage = "MF22";
inline constexpr std::string_view kFileEtherCat = "MS12"; // then the entry name and kFileNameEnd
constexpr char kFileNameEnd = '|';
constexpr std::size_t kFileHeaderLength = 8;

constexpr bool IsFirmwareFunction(std::string_view cmd) {
    return cmd.size() == kFnLength && cmd.substr(0, kFnPrefix.size()) == kFnPrefix;
}

} // namespace boardsim
