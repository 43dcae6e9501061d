/*
 * Implements the timing counter, the named stopwatches and the 32-bit tick over
 * MonotonicMilliseconds. Because the counter already counts milliseconds, its frequency is 1000
 * and a delta is a plain difference. Add stamps a name in a list and GetTime reads the stamp back.
 * GetTimingElapsed joins the two to give the age of a stamp in the global list.
 */
#include "osTimeUtils.h"

#include "osClock.h"
#include "osExceptionUtils.h"

int64_t GetTimingCounterFrequency() {
    return 1000;
}

int64_t GetTimingCounter() {
    return MonotonicMilliseconds();
}

// The counter counts milliseconds, so the delta needs no scaling or rounding.
int64_t CounterDeltaToMilliseconds(int64_t Now, int64_t Then) {
    return Now - Then;
}

// Restamping a name keeps its index, so an index answered earlier stays valid until Clear. A new
// name takes the next index: the third distinct name answers 2.
int32_t TTimingsList::Add(const QString& Name) {
    TSmartLockGuard lock(FLock);
    const int64_t now = GetTimingCounter();
    for (size_t i = 0; i < FList.size(); ++i) {
        if (FList[i]->Name == Name) {
            FList[i]->Time = now;
            return static_cast<int32_t>(i);
        }
    }
    // Entries live on the heap, so a pointer from GetItem stays valid while the vector grows.
    auto info = std::make_unique<TTimingsInfo>();
    info->Name = Name;
    info->Time = now;
    FList.push_back(std::move(info));
    return static_cast<int32_t>(FList.size() - 1);
}

PTimingsInfo TTimingsList::GetItem(const QString& Name) {
    TSmartLockGuard lock(FLock);
    for (auto& info : FList)
        if (info->Name == Name)
            return info.get();
    return nullptr;
}

bool TTimingsList::GetTime(const QString& Name, int64_t& Time) {
    TSmartLockGuard lock(FLock);
    if (PTimingsInfo info = GetItem(Name)) {
        Time = info->Time;
        return true;
    }
    return false;
}

int32_t TTimingsList::Count() {
    TSmartLockGuard lock(FLock);
    return static_cast<int32_t>(FList.size());
}

void TTimingsList::Clear() {
    TSmartLockGuard lock(FLock);
    FList.clear();
}

TTimingsList& TimingsList() {
    static TTimingsList list;
    return list;
}

int64_t GetTimingElapsed(const QString& Name) {
    try {
        int64_t then = 0;
        if (!TimingsList().GetTime(Name, then))
            return 0;
        return CounterDeltaToMilliseconds(GetTimingCounter(), then);
    } catch (...) {
        qCWarning(lcCore).noquote() << "GetTimingElapsed:" << CurrentExceptionText();
        return 0;
    }
}

// Each part is padded to at least two digits. For example, 3723000 gives 1 h, 2 min and 3 s, shown
// as "01:02:03", and 90000000 gives "25:00:00".
QString MillisecondsToHMS(int64_t Milliseconds) {
    const long long hours = Milliseconds / 3600000;
    const int minutes = static_cast<int>((Milliseconds % 3600000) / 60000);
    const int seconds = static_cast<int>((Milliseconds % 60000) / 1000);
    return QString::asprintf("%.2lld:%.2d:%.2d", hours, minutes, seconds);
}

void MillisecondsToHMS(QString& Text, int64_t Milliseconds) {
    Text = MillisecondsToHMS(Milliseconds);
}

uint32_t GetTickCount32() {
    return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicMilliseconds()));
}

// The unsigned subtraction survives the wrap. For example, StartTick 0xFFFFFFF0 and a tick of 0x10
// give an elapsed time of 0x20, which is 32 ms.
bool IsTickIntervalElapsed(uint32_t StartTick, uint32_t Interval) {
    return static_cast<uint32_t>(GetTickCount32() - StartTick) >= Interval;
}
