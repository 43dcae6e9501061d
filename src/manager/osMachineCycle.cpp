/*
 * Implements the cycle's small state machines as free functions and one class. Each Next function
 * returns the new state from the previous one and this cycle's reading, while TExecutionTime keeps
 * its own begin, end and previous state between calls.
 */
#include "osMachineCycle.h"

// Example: from flgsUndefined a set bit stays undefined; it must read clear (flgsOFF) and then set
// to give flgsON with Edge true, after which it stays flgsON.
TFlagState NextRequestState(TFlagState State, bool Valid, bool Bit, bool& Edge) {
    Edge = false;
    if (!Valid)
        return flgsUndefined;
    if (!Bit)
        return flgsOFF;
    if (State == flgsOFF) {
        Edge = true;
        return flgsON;
    }
    return State;
}

TFlagState NextToolChangeRequestState(TFlagState, bool Valid, bool Bit) {
    if (!Valid)
        return flgsUndefined;
    return Bit ? flgsON : flgsOFF;
}

uint8_t NextMacroInputState(uint8_t State, bool Valid, uint8_t Number, bool& Changed) {
    Changed = false;
    if (!Valid)
        return MacroInputNotSeen;
    if (Number == 0)
        return 0;
    if (State == MacroInputNotSeen)
        return Number;
    if (Number != State)
        Changed = true;
    return Number;
}

QString MacroInputFileName(uint8_t Number) {
    if (Number < 1 || Number > 8)
        return QString();
    return QStringLiteral("macro_%1.ngc").arg(int(Number), 2, 10, QLatin1Char('0'));
}

bool TExecutionTime::InJob(TStateMachine State) {
    return State == smRun || State == smPause || State == smRetract;
}

void TExecutionTime::Reset() {
    FBegin = FEnd = FTime = 0;
    FPrevious = smInit;
}

// Example: run at 1000, pause at 5000 and idle at 7000 give 6000 ms, which later idle cycles keep
// unchanged.
void TExecutionTime::Update(TStateMachine State, int64_t NowMs) {
    if (State == smDisconnected || State == smSimulator) {
        Reset();
        return;
    }
    if (InJob(State)) {
        if (!InJob(FPrevious))
            FBegin = NowMs;
        FEnd = NowMs;
    } else if (InJob(FPrevious)) {
        // The job has just ended.
        FEnd = NowMs;
    }
    FPrevious = State;
    FTime = FBegin == 0 && FEnd == 0 ? 0 : FEnd - FBegin;
}
