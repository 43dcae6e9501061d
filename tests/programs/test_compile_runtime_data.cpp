// The run-time answers of a running program: the state machine, purging after a resume,
// copies, the stored element and a consistent view across threads.
#include "osCompileRuntimeDataManager.h"
#include "osXMLMemento.h"
#include "ZcFailingMemento.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QDateTime>
#include <thread>
#include <vector>

namespace {

// An answer whose values all differ, so a swapped or dropped field shows. Base is a
// short binary fraction, so the values survive the file's 15 digits exactly.
TCNCRuntimeData Answer(double Base, uint32_t Elements) {
    // The value at index i is Base + 0.25·i; for example, Answer(1000, 1) holds 1000, 1000.25,
    // 1000.5 and so on.
    TCNCRuntimeData d;
    d.UserMediaMessageElements = Elements;
    for (size_t i = 0; i < d.Data.size(); ++i)
        d.Data[i] = Base + 0.25 * double(i);
    return d;
}

TCompileRuntimeData Item(uint32_t Id) {
    TCompileRuntimeData item;
    item.Date = 46000.5 + Id;
    item.Id = Id;
    item.CanonCode = 100 + Id;
    item.GCodeLine = 10 * Id;
    item.CanonSegmentNum = Id / 2;
    item.Data = Answer(Id, Id % 3);
    return item;
}

// The ids in list order, so tests compare both content and order in one expectation.
std::vector<uint32_t> Ids(const TCompileRuntimeDataManager& m) {
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < m.Count(); ++i)
        ids.push_back(m.GetItem(i).Id);
    return ids;
}

// DateTolerance defaults to exact equality. The value index in messages counts from 1, like the
// file's data_01 names.
void ExpectSameItem(const TCompileRuntimeData& a, const TCompileRuntimeData& b, double DateTolerance = 0) {
    EXPECT_NEAR(a.Date, b.Date, DateTolerance);
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.CanonCode, b.CanonCode);
    EXPECT_EQ(a.GCodeLine, b.GCodeLine);
    EXPECT_EQ(a.CanonSegmentNum, b.CanonSegmentNum);
    EXPECT_EQ(a.Data.UserMediaMessageElements, b.Data.UserMediaMessageElements);
    for (size_t i = 0; i < a.Data.Data.size(); ++i) {
        if (std::isnan(a.Data.Data[i]))
            EXPECT_TRUE(std::isnan(b.Data.Data[i])) << "value " << i + 1;
        else
            EXPECT_EQ(a.Data.Data[i], b.Data.Data[i]) << "value " << i + 1;
    }
}

// A manager holding two pushed items and a pending request, to show what a load or an
// Assign leaves behind.
void FillWithOldData(TCompileRuntimeDataManager& m) {
    // The pending request 77 to 80 stays set while the two items are held; pushing happens first
    // because Push does nothing once the manager waits.
    m.Push(Item(1));
    m.Push(Item(2));
    m.WaitingForData(77, 78, 79, 80);
}

// The pending request fields must be zero too, not just the list and state.
void ExpectEmptyIdle(const TCompileRuntimeDataManager& m) {
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.State(), crdstIdle);
    EXPECT_EQ(m.DataId(), 0u);
    EXPECT_EQ(m.DataCanonCode(), 0u);
    EXPECT_EQ(m.DataGCodeLine(), 0u);
    EXPECT_EQ(m.DataCanonSegmentNum(), 0u);
}

// Wall-clock local time as days since 30 December 1899, counted without time zones.
TDateTime WallClockDays() {
    const QDateTime now = QDateTime::currentDateTime();
    // The local date and time are taken again as UTC, so msecsTo counts no offset and no
    // daylight-saving shift. For example, noon on 31 December 1899 gives 1.5.
    const QDateTime wall(now.date(), now.time(), Qt::UTC);
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return double(zero.msecsTo(wall)) / 86400000.0;
}

// The steps replayed by StateMachine; the switch below maps each one to a single call.
enum TStep { Wait, AddA, AddB, Ready, Resume, PushItem, Purge0 };

} // namespace

TEST(CompileRuntimeData, StateMachine) {
    struct Case {
        const char* Name;
        std::vector<TStep> Steps;
        TCompileRuntimeDataState State;
        std::vector<uint32_t> Ids; // of the items held
    };
    // clang-format off
    const Case cases[] = {
        {"add in idle does nothing",          {AddA},                        crdstIdle,       {}},
        {"the first answer is kept",          {Wait, AddA, AddB},            crstDataReady,   {21}},
        {"evaluated answer back to idle",     {Wait, AddA, Ready},           crdstIdle,       {21}},
        {"evaluated while waiting stays",     {Wait, Ready},                 crstWaitingData, {}},
        {"resume makes ready without answer", {Wait, Resume},                crstDataReady,   {}},
        {"resume in idle does nothing",       {Resume},                      crdstIdle,       {}},
        {"push in idle appends",              {PushItem},                    crdstIdle,       {5}},
        {"push while waiting does nothing",   {Wait, PushItem},              crstWaitingData, {}},
        {"push when ready does nothing",      {Wait, AddA, PushItem},        crstDataReady,   {21}},
        {"two rounds keep both answers",      {Wait, AddA, Ready, Wait, AddB}, crstDataReady, {21, 21}},
        {"purge keeps the state",             {Wait, AddA, Purge0},          crstDataReady,   {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new manager per case, so the states of earlier cases cannot carry over.
        TCompileRuntimeDataManager m;
        for (TStep step : c.Steps) {
            switch (step) {
            case Wait:
                // Every request uses id 21, so every added answer is stored under id 21.
                m.WaitingForData(21, 22, 23, 24);
                break;
            case AddA:
                m.Add(Answer(1000, 1));
                break;
            case AddB:
                m.Add(Answer(2000, 2));
                break;
            case Ready:
                m.DataReadyEvaluated();
                break;
            case Resume:
                m.Resume();
                break;
            case PushItem:
                m.Push(Item(5));
                break;
            case Purge0:
                // No id is at or below 0 except 0 itself, so the purge empties the list of id 21
                // items.
                m.PurgeAllAfterId(0);
                break;
            }
        }
        EXPECT_EQ(m.State(), c.State);
        EXPECT_EQ(Ids(m), c.Ids);
    }
}

TEST(CompileRuntimeData, AddStoresThePendingRequestAndTheFirstAnswer) {
    TCompileRuntimeDataManager m;
    // An id near the top of the unsigned range, to show it is stored without a sign change.
    m.WaitingForData(0xFFFFFFF0u, 0x2A01, 4711, 93);
    EXPECT_EQ(m.DataId(), 0xFFFFFFF0u);
    EXPECT_EQ(m.DataCanonCode(), 0x2A01u);
    EXPECT_EQ(m.DataGCodeLine(), 4711u);
    EXPECT_EQ(m.DataCanonSegmentNum(), 93u);

    // The times taken before and after bound the date Add gives the item.
    const TDateTime before = WallClockDays();
    m.Add(Answer(1000, 3));
    const TDateTime after = WallClockDays();
    // The state is ready after the first Add, so this answer is dropped and only the first is
    // stored.
    m.Add(Answer(2000, 4));
    ASSERT_EQ(m.Count(), 1);

    TCompileRuntimeData expected;
    expected.Id = 0xFFFFFFF0u;
    expected.CanonCode = 0x2A01;
    expected.GCodeLine = 4711;
    expected.CanonSegmentNum = 93;
    expected.Data = Answer(1000, 3);
    const TCompileRuntimeData item = m.GetItem(0);
    // The date is copied from the item because it can only be bounded, not predicted; the bounds
    // are checked below.
    expected.Date = item.Date;
    ExpectSameItem(item, expected);
    // Dated in local time, to the millisecond.
    const double ms = 1.0 / 86400000.0;
    EXPECT_GE(item.Date, before - ms);
    EXPECT_LE(item.Date, after + ms);
}

TEST(CompileRuntimeData, GetItemOutsideTheListIsInitialised) {
    TCompileRuntimeDataManager m;
    m.Push(Item(3));
    // Negative, past the end and both int32 extremes must all return a default-initialised item
    // rather than touch the list.
    for (int32_t index : {-1, 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(index);
        ExpectSameItem(m.GetItem(index), TCompileRuntimeData());
    }
    ExpectSameItem(m.GetItem(0), Item(3));
}

// The purge works back from the end of the list, removing items while their id is above the given
// one, and stops at the first id that is not. For example, {3, 9, 7} after 5 removes 7 and 9 and
// stops at 3. {3, 9, 5} stops at once, because 5 is not above 5.
TEST(CompileRuntimeData, PurgeAllAfterIdStopsAtTheFirstIdNotAbove) {
    struct Case {
        std::vector<uint32_t> Ids;
        uint32_t After;
        std::vector<uint32_t> Left;
    };
    // clang-format off
    const Case cases[] = {
        {{3, 5, 7, 9}, 5, {3, 5}},
        {{3, 9, 5},    5, {3, 9, 5}},
        {{3, 9, 7},    5, {3}},
        {{7, 9},       5, {}},
        {{},           5, {}},
        {{3, 5},       5, {3, 5}},
        {{1, 0xFFFFFFFFu}, 0x7FFFFFFFu, {1}}, // ids compare as unsigned
    };
    // clang-format on
    for (const Case& c : cases) {
        TCompileRuntimeDataManager m;
        for (uint32_t id : c.Ids)
            m.Push(Item(id));
        // In the last case 0xFFFFFFFF is above 0x7FFFFFFF as unsigned, so it is removed; read as
        // signed it would be -1 and kept.
        m.PurgeAllAfterId(c.After);
        EXPECT_EQ(Ids(m), c.Left) << "purge after " << c.After << " on " << c.Ids.size() << " items";
    }
}

TEST(CompileRuntimeData, AssignAndCloneCopyEverything) {
    TCompileRuntimeDataManager source;
    source.Push(Item(4));
    source.Push(Item(6));
    source.WaitingForData(7, 8, 9, 10);

    TCompileRuntimeDataManager target;
    target.Push(Item(1));
    // target already holds item 1; Assign replaces it rather than appending.
    target.Assign(source);
    std::unique_ptr<TCompileRuntimeDataManager> clone = source.Clone();
    ASSERT_TRUE(clone);

    for (const TCompileRuntimeDataManager* copy : {&target, clone.get()}) {
        EXPECT_EQ(copy->State(), crstWaitingData);
        EXPECT_EQ(copy->DataId(), 7u);
        EXPECT_EQ(copy->DataCanonCode(), 8u);
        EXPECT_EQ(copy->DataGCodeLine(), 9u);
        EXPECT_EQ(copy->DataCanonSegmentNum(), 10u);
        ASSERT_EQ(copy->Count(), 2);
        ExpectSameItem(copy->GetItem(0), Item(4));
        ExpectSameItem(copy->GetItem(1), Item(6));
    }

    // The copies own their items.
    source.Add(Answer(5, 5));
    source.Clear();
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(clone->Count(), 2);

    // Assigning a manager to itself keeps it as it is.
    target.Assign(target);
    EXPECT_EQ(Ids(target), (std::vector<uint32_t>{4, 6}));
    EXPECT_EQ(target.State(), crstWaitingData);
}

TEST(CompileRuntimeData, SavedAnswersLoadBackInEveryState) {
    struct Case {
        const char* Name;
        TCompileRuntimeDataState State;
    };
    const Case cases[] = {{"idle", crdstIdle}, {"waiting", crstWaitingData}, {"ready", crstDataReady}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCompileRuntimeDataManager m;
        m.WaitingForData(11, 0x1234, 42, 7);
        // The first answer has a NaN value and the second uses the full uint32 range, so both NaN
        // and extreme values must survive the file.
        TCNCRuntimeData first = Answer(123456.5, 3);
        first.D20() = std::numeric_limits<double>::quiet_NaN();
        m.Add(first);
        m.DataReadyEvaluated();
        m.WaitingForData(0xFFFFFFFFu, 0x80000001u, 0xFFFFFFFEu, 0x7FFFFFFFu);
        TCNCRuntimeData second = Answer(-0.125, 0xFFFFFFFFu);
        second.D05() = -1e-7;
        m.Add(second);
        // Idle comes from evaluating the second answer; waiting comes from a new request without
        // an answer. Ready is the state the second Add left.
        if (c.State == crdstIdle)
            m.DataReadyEvaluated();
        else if (c.State == crstWaitingData)
            m.WaitingForData(12, 0, 0, 0);
        ASSERT_EQ(m.State(), c.State);

        const IMementoPtr root = CreateMemento(QStringLiteral("holder"));
        ASSERT_TRUE(m.SaveToMemento(root));
        QString text;
        ASSERT_TRUE(root->AsPersistable()->SaveToString(text, 1));

        TCompileRuntimeDataManager loaded;
        // The old items and request in the target must be replaced by what the element holds.
        FillWithOldData(loaded);
        ASSERT_TRUE(loaded.LoadFromMemento(TXMLMemento::CreateFromString(text)));
        EXPECT_EQ(loaded.State(), c.State);
        // The pending request is not part of the element.
        EXPECT_EQ(loaded.DataId(), 0u);
        ASSERT_EQ(loaded.Count(), 2);
        // Dates are written to about 10 microseconds.
        ExpectSameItem(loaded.GetItem(0), m.GetItem(0), 1e-9);
        ExpectSameItem(loaded.GetItem(1), m.GetItem(1), 1e-9);
    }
}

TEST(CompileRuntimeData, ElementVersionsAndGaps) {
    const QString values = QStringLiteral(
        "data_01=\"1\" data_02=\"2\" data_03=\"3\" data_04=\"4\" data_05=\"5\" data_06=\"6\" data_07=\"7\" "
        "data_08=\"8\" data_09=\"9\" data_10=\"10\" data_11=\"11\" data_12=\"12\" data_13=\"13\" "
        "data_14=\"14\" data_15=\"15\" data_16=\"16\" data_17=\"17\" data_18=\"18\" data_19=\"19\"");
    const QString head = QStringLiteral("date=\"46001.25\" id=\"9\" canon_code=\"8\" gcode_line=\"7\" "
                                        "canon_segment_num=\"6\" ");
    // Builds a holder with a compile_runtime_data element carrying the given version text, an
    // optional info child and one data child.
    const auto doc = [&](const QString& version, const QString& info, const QString& dataAttributes) {
        return QStringLiteral("<?xml version=\"1.0\"?><holder><compile_runtime_data %1>%2"
                              "<data %3/></compile_runtime_data></holder>")
            .arg(version, info, dataAttributes);
    };
    const QString info = QStringLiteral("<info state=\"2\"/>");
    // Version 3 adds user_media_message_elements; versions 1 and 2 neither need nor read it, so
    // their items load with a count of 0.
    const QString v3 = head + QStringLiteral("user_media_message_elements=\"4\" ") + values;
    struct Case {
        const char* Name;
        QString Xml;
        bool Loads;
        uint32_t Elements;
    };
    const Case cases[] = {
        {"version 1", doc("version=\"1\"", info, head + values + " data_20=\"20\""), true, 0},
        {"version 2", doc("version=\"2\"", info, head + values + " data_20=\"20\""), true, 0},
        {"version 2 ignores the element count", doc("version=\"2\"", info, v3 + " data_20=\"20\""), true, 0},
        {"version 3", doc("version=\"3\"", info, v3 + " data_20=\"20\""), true, 4},
        {"version 3 needs the element count", doc("version=\"3\"", info, head + values + " data_20=\"20\""),
         false, 0},
        {"version 4", doc("version=\"4\"", info, v3 + " data_20=\"20\""), false, 0},
        {"version 0", doc("version=\"0\"", info, v3 + " data_20=\"20\""), false, 0},
        {"no version", doc("", info, v3 + " data_20=\"20\""), false, 0},
        {"no info", doc("version=\"3\"", "", v3 + " data_20=\"20\""), false, 0},
        {"info without state", doc("version=\"3\"", "<info/>", v3 + " data_20=\"20\""), false, 0},
        {"unknown state", doc("version=\"3\"", "<info state=\"3\"/>", v3 + " data_20=\"20\""), false, 0},
        {"no twentieth value", doc("version=\"3\"", info, v3), false, 0},
        {"malformed value", doc("version=\"3\"", info, v3 + " data_20=\"x\""), false, 0},
        {"no id", doc("version=\"3\"", info, QString(v3 + " data_20=\"20\"").remove("id=\"9\" ")), false, 0},
        {"no element", QStringLiteral("<?xml version=\"1.0\"?><holder/>"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const IMementoPtr root = TXMLMemento::CreateFromString(c.Xml);
        ASSERT_TRUE(root);
        TCompileRuntimeDataManager m;
        FillWithOldData(m);
        // A refused element leaves the manager empty and idle, its old items and request gone.
        EXPECT_EQ(m.LoadFromMemento(root), c.Loads);
        if (!c.Loads) {
            ExpectEmptyIdle(m);
            continue;
        }
        EXPECT_EQ(m.State(), crstDataReady);
        ASSERT_EQ(m.Count(), 1);
        const TCompileRuntimeData item = m.GetItem(0);
        EXPECT_EQ(item.Date, 46001.25);
        EXPECT_EQ(item.Id, 9u);
        EXPECT_EQ(item.CanonCode, 8u);
        EXPECT_EQ(item.GCodeLine, 7u);
        EXPECT_EQ(item.CanonSegmentNum, 6u);
        EXPECT_EQ(item.Data.UserMediaMessageElements, c.Elements);
        // The data attributes hold 1 to 20 in order, so a value read into the wrong slot shows.
        for (size_t i = 0; i < item.Data.Data.size(); ++i)
            EXPECT_EQ(item.Data.Data[i], double(i + 1));
    }

    // The element itself is accepted as well as its parent.
    TCompileRuntimeDataManager m;
    // Loaded with no holder around it; state 1 comes back as waiting, and no data child means no
    // items.
    const IMementoPtr root =
        TXMLMemento::CreateFromString("<?xml version=\"1.0\"?><compile_runtime_data version=\"3\"><info "
                                      "state=\"1\"/></compile_runtime_data>");
    ASSERT_TRUE(m.LoadFromMemento(root));
    EXPECT_EQ(m.State(), crstWaitingData);
    EXPECT_EQ(m.Count(), 0);
}

TEST(CompileRuntimeData, BrokenStorageAnswersFalse) {
    TCompileRuntimeDataManager m;
    FillWithOldData(m);
    // The failing memento makes the save and the load fail.
    const IMementoPtr broken = std::make_shared<TZcFailingMemento>();
    EXPECT_FALSE(m.SaveToMemento(broken));
    // After the failed save the two items must still be there.
    EXPECT_EQ(m.Count(), 2); // a failed save changes nothing
    EXPECT_FALSE(m.SaveToMemento(nullptr));
    EXPECT_FALSE(m.LoadFromMemento(broken));
    // A failed load clears the manager, as a refused element does.
    ExpectEmptyIdle(m);
}

// The compile steps hold the lock while they replay every answer; an answer that
// arrives meanwhile waits for the lock instead of changing what they read.
TEST(CompileRuntimeData, LockedReaderSeesNoChangeWhileAnotherThreadAdds) {
    TCompileRuntimeDataManager m;
    for (uint32_t id : {2u, 4u, 6u})
        m.Push(Item(id));

    // The pending request gives the writer's answer id 8 once it gets through.
    m.WaitingForData(8, 1, 2, 3);

    std::atomic<bool> writerStarted{false};
    std::atomic<bool> writerDone{false};
    // Taken before the writer starts, so the writer's Add has to wait for it.
    m.Lock();
    const int32_t count = m.Count();
    std::vector<TCompileRuntimeData> before;
    for (int32_t i = 0; i < count; ++i)
        before.push_back(m.GetItem(i));

    std::thread writer([&] {
        writerStarted = true;
        m.Add(Answer(8, 0));
        writerDone = true;
    });
    // Spins until the writer thread runs, so the loop below really overlaps its Add.
    while (!writerStarted)
        std::this_thread::yield();
    // Give the writer every chance to get through while the lock is held.
    for (int round = 0; round < 20000 && !writerDone; ++round) {
        ASSERT_EQ(m.Count(), count);
        for (int32_t i = 0; i < count; ++i)
            ExpectSameItem(m.GetItem(i), before[size_t(i)]);
        EXPECT_EQ(m.State(), crstWaitingData);
        // Stops at the first failure instead of repeating it for every round.
        if (::testing::Test::HasFailure())
            break;
        std::this_thread::yield();
    }
    // The writer cannot have finished while the lock was held.
    EXPECT_FALSE(writerDone);
    m.Unlock();
    // Unlock lets the blocked Add through, and join waits until it has run.
    writer.join();
    // The answer is stored under the pending id 8 after the pushed items, and Add leaves the state
    // ready.
    EXPECT_EQ(Ids(m), (std::vector<uint32_t>{2, 4, 6, 8}));
    EXPECT_EQ(m.State(), crstDataReady);
}
