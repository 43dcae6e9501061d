#pragma once
// Timing counter, named stopwatches and millisecond helpers, all over the program's
// one monotonic clock (osClock), so tests drive them with the manual clock.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "osSysUtils.h"

// Counter ticks per second (the counter is the clock's milliseconds: 1000).
int64_t GetTimingCounterFrequency();
// The current counter value.
int64_t GetTimingCounter();
// (Now - Then) in milliseconds.
int64_t CounterDeltaToMilliseconds(int64_t Now, int64_t Then);

struct TTimingsInfo {
    QString Name;
    int64_t Time = 0; // counter value when stamped
};
using PTimingsInfo = TTimingsInfo*;

// Named stopwatches, searched linearly (a handful of entries). Locked, so threads may
// stamp and read the global list concurrently.
class TTimingsList {
public:
    // Stamps the current counter under Name (case-sensitive): updates the first entry
    // of that name or appends one; answers its index.
    int32_t Add(const QString& Name);
    // The first entry of that name, or null. It stays valid until Clear.
    PTimingsInfo GetItem(const QString& Name);
    // The counter value stamped under Name; false when there is none.
    bool GetTime(const QString& Name, int64_t& Time);
    int32_t Count();
    void Clear();

private:
    TSmartCriticalSection FLock;
    std::vector<std::unique_ptr<TTimingsInfo>> FList;
};

// The one list of the whole run.
TTimingsList& TimingsList();

// Milliseconds since Name was stamped in the global list; 0 when there is no such
// entry or anything fails.
int64_t GetTimingElapsed(const QString& Name);

// "HH:MM:SS" with hours not limited to two digits.
QString MillisecondsToHMS(int64_t Milliseconds);
void MillisecondsToHMS(QString& Text, int64_t Milliseconds);

// The millisecond tick: the low 32 bits of the monotonic clock (wraps after 49.7 days).
uint32_t GetTickCount32();
// True when the tick minus StartTick, modulo 2^32, has reached Interval.
bool IsTickIntervalElapsed(uint32_t StartTick, uint32_t Interval);
