#pragma once
// The program's one monotonic millisecond clock. Tests replace it so that timing
// behaviour is checked without sleeping.

#include <cstdint>

// Milliseconds of a monotonic clock (arbitrary origin, never goes back).
int64_t MonotonicMilliseconds();

// Sleeps the calling thread for real (not on the manual clock): the pauses of polling
// and retry loops. The thread's timer slack is cut to a microsecond on its first call,
// so a 1 ms pause lasts 1 ms rather than up to 1.05 ms (the polling loop pauses after
// every exchange, and that slack adds up in the block stream).
void SleepMilliseconds(int64_t milliseconds);

// Test control: a manual clock that only moves when told.
void UseManualClock(int64_t startMilliseconds = 1000000);
void AdvanceManualClock(int64_t milliseconds);
void UseRealClock();
bool IsManualClock();
