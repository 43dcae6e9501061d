/*
 * Records the answers a running program got to its external data requests, each dated and tied to
 * the request it answered, behind one re-entrant lock that every member takes. WaitingForData
 * stores the pending request and moves to crstWaitingData. Add then appends the answer and moves
 * to crstDataReady, and DataReadyEvaluated goes back to idle, while Push appends ready-made items
 * only while idle. SaveToMemento writes a versioned element holding the state and one data child
 * per item; LoadFromMemento reads versions 1 up to kWrittenVersion back and commits only once
 * every item has parsed.
 */
#include "osCompileRuntimeDataManager.h"

#include "osProgramsLog.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

const QString kElementName = QStringLiteral("compile_runtime_data");
// LoadFromMemento refuses versions above this one and below 1.
constexpr int32_t kWrittenVersion = 3;
// The first version whose items carry "user_media_message_elements".
constexpr int32_t kElementsCountVersion = 3;

QString DataAttributeName(int Number) {
    // Two digits with leading zeros: 1 gives data_01, 12 gives data_12, and 100 gives data_100.
    return QStringLiteral("data_%1").arg(Number, 2, 10, QLatin1Char('0'));
}

// The present local time as a day count since 30 December 1899.
TDateTime LocalDateTimeNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    // Whole days plus the fraction of the day: 06:00 is 21600000 ms, a quarter day, so 6 a.m. on
    // 31 December 1899 is 1.25.
    return double(days) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace

TCompileRuntimeDataManager::TCompileRuntimeDataManager() = default;

TCompileRuntimeDataManager::~TCompileRuntimeDataManager() {
    Clear();
}

// Overwrites any earlier pending request, in every state, and leaves the stored answers alone.
void TCompileRuntimeDataManager::WaitingForData(uint32_t Id, uint32_t CanonCode, uint32_t GCodeLine,
                                                uint32_t CanonSegmentNum) {
    TSmartLockGuard g(FLock);
    FDataId = Id;
    FDataCanonCode = CanonCode;
    FDataGCodeLine = GCodeLine;
    FDataCanonSegmentNum = CanonSegmentNum;
    FState = crstWaitingData;
}

void TCompileRuntimeDataManager::Add(const TCNCRuntimeData& Data) {
    TSmartLockGuard g(FLock);
    if (FState != crstWaitingData)
        return;
    TCompileRuntimeData item;
    item.Date = LocalDateTimeNow();
    item.Id = FDataId;
    item.CanonCode = FDataCanonCode;
    item.GCodeLine = FDataGCodeLine;
    item.CanonSegmentNum = FDataCanonSegmentNum;
    // The request fields come from the last WaitingForData, and the answer is copied in.
    item.Data.Assign(Data);
    FList.push_back(item);
    FState = crstDataReady;
}

void TCompileRuntimeDataManager::DataReadyEvaluated() {
    TSmartLockGuard g(FLock);
    if (FState == crstDataReady)
        FState = crdstIdle;
}

void TCompileRuntimeDataManager::Resume() {
    // Locked like every other change: the state is read from other threads.
    TSmartLockGuard g(FLock);
    if (FState == crstWaitingData)
        FState = crstDataReady;
}

void TCompileRuntimeDataManager::Push(const TCompileRuntimeData& Data) {
    TSmartLockGuard g(FLock);
    // An item pushed in any other state is dropped without notice.
    if (FState == crdstIdle)
        FList.push_back(Data);
}

int32_t TCompileRuntimeDataManager::Count() const {
    TSmartLockGuard g(FLock);
    return int32_t(FList.size());
}

TCompileRuntimeDataState TCompileRuntimeDataManager::State() const {
    TSmartLockGuard g(FLock);
    return FState;
}

uint32_t TCompileRuntimeDataManager::DataCanonCode() const {
    TSmartLockGuard g(FLock);
    return FDataCanonCode;
}

uint32_t TCompileRuntimeDataManager::DataCanonSegmentNum() const {
    TSmartLockGuard g(FLock);
    return FDataCanonSegmentNum;
}

uint32_t TCompileRuntimeDataManager::DataGCodeLine() const {
    TSmartLockGuard g(FLock);
    return FDataGCodeLine;
}

uint32_t TCompileRuntimeDataManager::DataId() const {
    TSmartLockGuard g(FLock);
    return FDataId;
}

TCompileRuntimeData TCompileRuntimeDataManager::GetItem(int32_t Index) const {
    TSmartLockGuard g(FLock);
    // A copy, so the caller can keep it after the list changes.
    if (Index < 0 || size_t(Index) >= FList.size())
        return TCompileRuntimeData();
    return FList[size_t(Index)];
}

void TCompileRuntimeDataManager::PurgeAllAfterId(uint32_t Id) {
    TSmartLockGuard g(FLock);
    // Relies on Ids rising toward the back: with Ids 4, 7, 9, purging after 7 drops only 9.
    while (!FList.empty() && FList.back().Id > Id)
        FList.pop_back();
}

void TCompileRuntimeDataManager::Clear() {
    TSmartLockGuard g(FLock);
    ClearLocked();
}

// The caller holds FLock.
void TCompileRuntimeDataManager::ClearLocked() {
    FDataId = 0;
    FDataCanonCode = 0;
    FDataGCodeLine = 0;
    FDataCanonSegmentNum = 0;
    FState = crdstIdle;
    FList.clear();
}

void TCompileRuntimeDataManager::Assign(const TCompileRuntimeDataManager& Source) {
    if (&Source == this)
        return;
    // Copied under the source's lock alone, then stored under this one's: two managers
    // assigned to each other on two threads never wait for each other's lock.
    std::unique_ptr<TCompileRuntimeDataManager> copy = Source.Clone();
    TSmartLockGuard own(FLock);
    ClearLocked();
    // A failed Clone leaves this manager cleared.
    if (!copy)
        return;
    FDataId = copy->FDataId;
    FDataCanonCode = copy->FDataCanonCode;
    FDataGCodeLine = copy->FDataGCodeLine;
    FDataCanonSegmentNum = copy->FDataCanonSegmentNum;
    FState = copy->FState;
    // The copy is thrown away, so its list is moved, not copied.
    FList = std::move(copy->FList);
}

std::unique_ptr<TCompileRuntimeDataManager> TCompileRuntimeDataManager::Clone() const {
    try {
        // The new manager is made before the source lock is taken; a failure while copying the
        // list under the lock is caught below.
        auto clone = std::make_unique<TCompileRuntimeDataManager>();
        TSmartLockGuard g(FLock);
        clone->FDataId = FDataId;
        clone->FDataCanonCode = FDataCanonCode;
        clone->FDataGCodeLine = FDataGCodeLine;
        clone->FDataCanonSegmentNum = FDataCanonSegmentNum;
        clone->FState = FState;
        clone->FList = FList;
        return clone;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TCompileRuntimeDataManager::Clone:" << CurrentExceptionText();
        return nullptr;
    }
}

bool TCompileRuntimeDataManager::SaveToMemento(const IMementoPtr& Memento) const {
    try {
        if (!Memento)
            return false;
        // The lock is held while writing, so the state and the items come from one moment.
        TSmartLockGuard g(FLock);
        const IMementoPtr element = Memento->CreateChild(kElementName);
        element->PutInteger(QStringLiteral("version"), kWrittenVersion);
        element->CreateChild(QStringLiteral("info"))->PutCardinal(QStringLiteral("state"), uint32_t(FState));
        for (const TCompileRuntimeData& item : FList) {
            const IMementoPtr e = element->CreateChild(QStringLiteral("data"));
            e->PutDateTime(QStringLiteral("date"), item.Date);
            e->PutCardinal(QStringLiteral("id"), item.Id);
            e->PutCardinal(QStringLiteral("canon_code"), item.CanonCode);
            e->PutCardinal(QStringLiteral("gcode_line"), item.GCodeLine);
            e->PutCardinal(QStringLiteral("canon_segment_num"), item.CanonSegmentNum);
            e->PutCardinal(QStringLiteral("user_media_message_elements"), item.Data.UserMediaMessageElements);
            // One attribute per value of the answer, from data_01 upward.
            for (int n = 1; n <= int(item.Data.Data.size()); ++n)
                e->PutDouble(DataAttributeName(n), item.Data.Data[size_t(n - 1)]);
        }
        return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TCompileRuntimeDataManager::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TCompileRuntimeDataManager::LoadFromMemento(const IMementoPtr& Memento) {
    TSmartLockGuard g(FLock);
    ClearLocked();
    try {
        // Each refusal raises EAbort, which is caught below without logging.
        if (!Memento)
            RaiseAbort();
        IMementoPtr element = Memento;
        if (element->GetName() != kElementName)
            element = Memento->GetChild(kElementName);
        if (!element)
            RaiseAbort();
        int32_t version = 0;
        if (!element->GetInteger(QStringLiteral("version"), version) || version < 1 ||
            version > kWrittenVersion)
            RaiseAbort();

        const IMementoPtr info = element->GetChild(QStringLiteral("info"));
        uint32_t state = 0;
        // A state this program does not know would leave the machine stuck.
        if (!info || !info->GetCardinal(QStringLiteral("state"), state) || state > crstDataReady)
            RaiseAbort();

        const auto need = [](bool found) {
            if (!found)
                RaiseAbort();
        };
        // Items are gathered apart and stored only after all of them parsed, so a failure part-way
        // commits none.
        std::vector<TCompileRuntimeData> items;
        for (const IMementoPtr& e : element->GetChildren(QStringLiteral("data"))) {
            TCompileRuntimeData item;
            need(e->GetDateTime(QStringLiteral("date"), item.Date));
            need(e->GetCardinal(QStringLiteral("id"), item.Id));
            need(e->GetCardinal(QStringLiteral("canon_code"), item.CanonCode));
            need(e->GetCardinal(QStringLiteral("gcode_line"), item.GCodeLine));
            need(e->GetCardinal(QStringLiteral("canon_segment_num"), item.CanonSegmentNum));
            // Versions 1 and 2 have no element count, so the item keeps a fresh TCNCRuntimeData's
            // value.
            if (version >= kElementsCountVersion)
                need(e->GetCardinal(QStringLiteral("user_media_message_elements"),
                                    item.Data.UserMediaMessageElements));
            for (int n = 1; n <= int(item.Data.Data.size()); ++n)
                need(e->GetDouble(DataAttributeName(n), item.Data.Data[size_t(n - 1)]));
            items.push_back(item);
        }
        FState = TCompileRuntimeDataState(state);
        FList = std::move(items);
        return true;
    } catch (const EAbort&) {
        // Missing or malformed: the caller refuses what holds the element.
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TCompileRuntimeDataManager::LoadFromMemento:" << CurrentExceptionText();
    }
    // Every failure path ends empty and idle.
    ClearLocked();
    return false;
}
