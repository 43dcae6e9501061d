#pragma once
// The pieces of the 50 ms machine cycle that hold state of their own: the trackers of
// the board's request bits and the job's execution time. Pure, so that their tables
// are tested apart from the board.

#include "osKavroDataMonitor.h"
#include "osSysUtils.h"

#include <QString>

#include <cstdint>

// One request bit (start, resume, continue) as the cycle follows it. A bit acts only on
// a rising edge seen from flgsOFF: a bit already set when the data becomes valid must
// fall and rise again. Edge tells the caller to act.
TFlagState NextRequestState(TFlagState State, bool Valid, bool Bit, bool& Edge);
// The tool-change bit has no action, so a set bit reads flgsON even when undefined.
TFlagState NextToolChangeRequestState(TFlagState State, bool Valid, bool Bit);

// The macro input number: 255 while not seen, 0 for none. A number already present
// when the data becomes valid is only noted; Changed tells the caller that a new
// number other than 0 arrived (consumed whether or not it may run).
inline constexpr uint8_t MacroInputNotSeen = 255;
uint8_t NextMacroInputState(uint8_t State, bool Valid, uint8_t Number, bool& Changed);
// "macro_01.ngc" to "macro_08.ngc" for inputs 1 to 8; empty for any other.
QString MacroInputFileName(uint8_t Number);

// The time of the last job: from entering run, pause or retract until leaving them,
// pauses included; frozen after the job until the next one begins. 64-bit program
// clock, so it never wraps.
class TExecutionTime {
public:
    void Reset();
    void Update(TStateMachine State, int64_t NowMs);
    int64_t Milliseconds() const { return FTime; }

private:
    static bool InJob(TStateMachine State);

    int64_t FBegin = 0;
    int64_t FEnd = 0;
    int64_t FTime = 0;
    TStateMachine FPrevious = smInit;
};
