/*
 * Gives a single millisecond clock that reads the steady clock, or, after a test switches to
 * manual mode, a stored value that moves only when advanced. SleepMilliseconds always sleeps for
 * real, whichever clock is in use.
 */
#include "osClock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/prctl.h>

namespace {
std::atomic<bool> gManual{false};
std::atomic<int64_t> gManualNow{0};
} // namespace

int64_t MonotonicMilliseconds() {
    if (gManual.load(std::memory_order_acquire))
        return gManualNow.load(std::memory_order_acquire);
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void UseManualClock(int64_t startMilliseconds) {
    // The time is stored before the flag is raised, so a reader that sees the flag through its
    // acquire load also sees the start time rather than an old value.
    gManualNow.store(startMilliseconds, std::memory_order_release);
    gManual.store(true, std::memory_order_release);
}

void AdvanceManualClock(int64_t milliseconds) {
    gManualNow.fetch_add(milliseconds, std::memory_order_acq_rel);
}

void UseRealClock() {
    gManual.store(false, std::memory_order_release);
}

bool IsManualClock() {
    return gManual.load(std::memory_order_acquire);
}

void SleepMilliseconds(int64_t milliseconds) {
    static thread_local bool slackCut = false;
    if (!slackCut) {
        // Best effort: without it the pauses are only a little longer.
        ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
        slackCut = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
