#pragma once
// Locks, small types and free helpers of the application core's bottom layer.

#include <cstdint>
#include <mutex>

// A flag that may not have been decided yet; used to detect edges.
enum TFlagState { flgsUndefined, flgsOFF, flgsON };

// The program's lock object: re-entrant for the thread that holds it, no time-out.
class TSmartCriticalSection {
public:
    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }
    // Lockable, so std::lock_guard / std::unique_lock work on it.
    void lock() { FLock.lock(); }
    void unlock() { FLock.unlock(); }
    bool try_lock() { return FLock.try_lock(); }

private:
    std::recursive_mutex FLock;
};

// Scoped Enter/Leave.
using TSmartLockGuard = std::lock_guard<TSmartCriticalSection>;

// Day count since 30 December 1899; the fraction is the time of day.
using TDateTime = double;
// A 32-bit colour value: red in the low byte; a set top byte marks a system colour.
using TColor = int32_t;
// Font style set: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
using TFontStyles = uint8_t;
