#pragma once
// The program's one monotonic millisecond clock. Tests replace it so that timing
// behaviour is checked without sleeping.

#include <cstdint>

// Milliseconds of a monotonic clock (arbitrary origin, never goes back).
int64_t MonotonicMilliseconds();

// Test control: a manual clock that only moves when told.
void UseManualClock(int64_t startMilliseconds = 1000000);
void AdvanceManualClock(int64_t milliseconds);
void UseRealClock();
bool IsManualClock();
