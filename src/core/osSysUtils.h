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
