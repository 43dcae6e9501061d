// The USB hand panel: report decoding, which device is taken, plug and unplug by
// polling, and the hand-over of reports to the main thread. A fake HID backend plays
// the devices; no real device is needed.

#include "osMainThread.h"
#include "osSmartXTQManager.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>

// Google Test finds this overload by argument lookup and uses it to print TSmartXTQInputData in
// failure messages. Without it a failed EXPECT_EQ on two records would show raw bytes. The eight
// encoder phase flags print as one run of 0/1 digits, and so do the 24 digital inputs.
void PrintTo(const TSmartXTQInputData& d, std::ostream* os) {
    *os << "{serial " << d.SerialNumber.toStdString() << " A";
    for (int v : {d.A1, d.A2, d.A3, d.A4, d.A5, d.A6, d.A7, d.A8})
        *os << ' ' << v;
    *os << " ENC";
    for (int v : {d.ENC1, d.ENC2, d.ENC3, d.ENC4})
        *os << ' ' << v;
    *os << " E";
    for (bool v : {d.E1A, d.E1B, d.E2A, d.E2B, d.E3A, d.E3B, d.E4A, d.E4B})
        *os << int(v);
    *os << " D";
    // Digital counts from 1, so 1..24 covers D01..D24 in order.
    for (int i = 1; i <= 24; ++i)
        *os << int(d.Digital(i));
    *os << '}';
}

namespace {

using TRaw = TSmartXTQInputDataRaw;

// What the fake devices share with the test: the plugged list and each device's
// pending reports.
struct TFakeHidState {
    // One queued report: ReadReport hands ReportID back through its out parameter and copies Bytes
    // into the caller's buffer.
    struct TReport {
        uint8_t ReportID = 0;
        std::vector<uint8_t> Bytes;
    };
    // Per-path device state. While Broken is set, every read counts an error and fails, even with
    // reports still queued, until Plug or Repair replaces the whole queue. Flood makes reads
    // return at once without consuming the queue.
    struct TDeviceQueue {
        std::deque<TReport> Reports;
        bool Broken = false; // reads fail
        bool Flood = false;  // every read answers a report at once
    };

    // Guards every member except ReadErrors, which is atomic so the test can poll it without the
    // lock. Changed is notified by every change that can end a waiting ReadReport.
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TSmartXTQHidDeviceInfo> Plugged;
    // Looked up with operator[], so an unknown path silently gets an empty queue; Send before Plug
    // still queues a report.
    std::map<QString, TDeviceQueue> Queues; // by path
    // One entry per successful Open, so its size tells how often the manager opened a device,
    // including a second open of the same path.
    std::vector<QString> Opened;
    // While true, Open returns null and records nothing, so the manager sees the device but cannot
    // take it.
    bool OpenFails = false;
    std::atomic<int> ReadErrors{0};

    // Plug also gives the path a fresh queue, so a Broken flag left from an earlier Unplug of the
    // same path is cleared.
    void Plug(const TSmartXTQHidDeviceInfo& Info) {
        std::lock_guard<std::mutex> guard(Lock);
        Plugged.push_back(Info);
        Queues[Info.Path] = TDeviceQueue();
    }
    // Removing the entry hides the device from the next Enumerate. Marking the queue Broken and
    // notifying wakes a reader blocked on this path and makes it fail, as a read from a removed
    // node would.
    void Unplug(const QString& Path) {
        std::lock_guard<std::mutex> guard(Lock);
        std::erase_if(Plugged, [&](const auto& d) { return d.Path == Path; });
        Queues[Path].Broken = true;
        Changed.notify_all();
    }
    void Send(const QString& Path, const std::vector<uint8_t>& Bytes, uint8_t ReportID = 0) {
        std::lock_guard<std::mutex> guard(Lock);
        Queues[Path].Reports.push_back({ReportID, Bytes});
        Changed.notify_all();
    }
    void Break(const QString& Path) {
        std::lock_guard<std::mutex> guard(Lock);
        Queues[Path].Broken = true;
        Changed.notify_all();
    }
    // The path stays in Plugged and the queue is replaced, dropping the Broken flag and any
    // pending reports. No notify is needed because an empty, healthy queue gives a waiting reader
    // nothing to return.
    void Repair(const QString& Path) {
        std::lock_guard<std::mutex> guard(Lock);
        Queues[Path] = TDeviceQueue();
    }
    // Notify so a reader already waiting starts flooding at once rather than after its timeout.
    void SetFlood(const QString& Path) {
        std::lock_guard<std::mutex> guard(Lock);
        Queues[Path].Flood = true;
        Changed.notify_all();
    }
    int ReadErrorCount() const { return ReadErrors.load(); }
    // Taken under the lock because Open appends to Opened from the manager's side.
    size_t OpenCount() {
        std::lock_guard<std::mutex> guard(Lock);
        return Opened.size();
    }
};

// A handle bound to one path. Every read goes through the shared state, so the test can feed,
// break or flood a device after the manager has opened it.
class TFakeDevice final : public ISmartXTQHidDevice {
public:
    TFakeDevice(std::shared_ptr<TFakeHidState> State, QString Path)
        : FState(std::move(State)), FPath(std::move(Path)) {}

    // Waits up to TimeoutMs for a report, a break or a flood. A break is checked first and returns
    // -1. Flood produces a full-size report without touching the queue; otherwise the oldest
    // queued report is taken, and a timeout with nothing queued returns 0. At most Size bytes are
    // copied and their count returned: with Size 10 and a 12-byte report the result is 10.
    int32_t ReadReport(uint8_t& ReportID, uint8_t* Data, int32_t Size, int32_t TimeoutMs) override {
        std::unique_lock<std::mutex> lock(FState->Lock);
        // The reference stays valid across the wait because std::map never moves its elements when
        // other paths are inserted.
        auto& q = FState->Queues[FPath];
        // The predicate is re-checked on every wake, so notifications meant for other paths do not
        // end this wait early.
        FState->Changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                                 [&] { return q.Broken || q.Flood || !q.Reports.empty(); });
        if (q.Broken) {
            ++FState->ReadErrors;
            return -1;
        }
        TFakeHidState::TReport r;
        if (q.Flood)
            r.Bytes.assign(SmartXTQInputReportSize, 0x5A);
        else if (!q.Reports.empty()) {
            r = q.Reports.front();
            q.Reports.pop_front();
        } else
            return 0;
        ReportID = r.ReportID;
        const int32_t n = std::min<int32_t>(Size, int32_t(r.Bytes.size()));
        std::copy(r.Bytes.begin(), r.Bytes.begin() + n, Data);
        return n;
    }

private:
    std::shared_ptr<TFakeHidState> FState;
    QString FPath;
};

// Hands the manager a snapshot of the plugged list and devices that share the test's state.
class TFakeBackend final : public ISmartXTQHidBackend {
public:
    explicit TFakeBackend(std::shared_ptr<TFakeHidState> State) : FState(std::move(State)) {}

    std::vector<TSmartXTQHidDeviceInfo> Enumerate() override {
        std::lock_guard<std::mutex> guard(FState->Lock);
        return FState->Plugged;
    }
    // A failed open returns null before recording the path, so OpenCount counts only opens that
    // succeeded.
    std::unique_ptr<ISmartXTQHidDevice> Open(const TSmartXTQHidDeviceInfo& Info) override {
        std::lock_guard<std::mutex> guard(FState->Lock);
        if (FState->OpenFails)
            return nullptr;
        FState->Opened.push_back(Info.Path);
        return std::make_unique<TFakeDevice>(FState, Info.Path);
    }

private:
    std::shared_ptr<TFakeHidState> FState;
};

// The vendor and product pair here is the one IsSmartXTQDevice accepts, and only on interface 0,
// so callers pass another interface to make a device the manager must skip.
TSmartXTQHidDeviceInfo Panel(const QString& Path, int32_t Interface = 0,
                             const QString& Serial = "V15-00000042") {
    TSmartXTQHidDeviceInfo d;
    d.Path = Path;
    d.VendorID = 0x04D8;
    d.ProductID = 0xF468;
    d.InterfaceNumber = Interface;
    d.SerialNumber = Serial;
    return d;
}

// A report with every input active, so that zeroing is visible.
std::vector<uint8_t> BusyReport() {
    // Byte i holds 0xA0 + i, so every byte is non-zero and differs from its neighbours: 0xA0 at
    // index 0 up to 0xBB at index 27.
    std::vector<uint8_t> r(SmartXTQInputReportSize);
    for (int i = 0; i < SmartXTQInputReportSize; ++i)
        r[i] = uint8_t(0xA0 + i);
    return r;
}

// Each test gets a fresh shared state and a manager that owns a fake backend sharing that state.
class SmartXTQManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        State = std::make_shared<TFakeHidState>();
        Manager = std::make_unique<TSmartXTQManager>(std::make_unique<TFakeBackend>(State));
        // The tests look at the devices themselves unless they test the timer.
        Manager->SetDevicePollingInterval(0);
    }
    // The manager and its reader are freed first. The fake devices hold their own shared_ptr, so
    // the state outlives any handle the reader still holds.
    void TearDown() override { Manager.reset(); }

    bool WaitForState(TSmartXTQDeviceState s) {
        return zctest::WaitUntil([&] { return Manager->DeviceState() == s; });
    }

    std::shared_ptr<TFakeHidState> State;
    std::unique_ptr<TSmartXTQManager> Manager;
};

} // namespace

// ---------------------------------------------------------------------------
// Decoding

TEST(SmartXTQInputData, DecodesReportFields) {
    // Bytes lists (index, value) pairs written into a zeroed report. Expect sets, on a default
    // record, just the fields those bytes should produce.
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, uint8_t>> Bytes;
        std::function<void(TSmartXTQInputData&)> Expect;
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {"empty report", {}, [](auto&) {}},
        {"byte 0 = 0x11: E1A and D01 only", {{0, 0x11}}, [](auto& d) { d.E1A = d.D01 = true; }},
        {"byte 0 low nibble: encoder phases 1 and 2", {{0, 0x0F}},
         [](auto& d) { d.E1A = d.E1B = d.E2A = d.E2B = true; }},
        {"byte 0 high nibble: D01..D04", {{0, 0xF0}}, [](auto& d) { d.D01 = d.D02 = d.D03 = d.D04 = true; }},
        {"byte 1 bit 0 = D05, bit 7 = D12", {{1, 0x81}}, [](auto& d) { d.D05 = d.D12 = true; }},
        {"byte 2 = 0x21: E3A and D14", {{2, 0x21}}, [](auto& d) { d.E3A = d.D14 = true; }},
        {"byte 2 = 0x8E: E3B E4A E4B D16", {{2, 0x8E}}, [](auto& d) { d.E3B = d.E4A = d.E4B = d.D16 = true; }},
        {"byte 3 bit 0 = D17, bit 7 = D24", {{3, 0x81}}, [](auto& d) { d.D17 = d.D24 = true; }},
        {"ENC1 high byte first", {{4, 0x12}, {5, 0x34}}, [](auto& d) { d.ENC1 = 4660; }},
        {"ENC2 low byte only", {{6, 0x00}, {7, 0x01}}, [](auto& d) { d.ENC2 = 1; }},
        {"ENC3 high byte only", {{8, 0x01}, {9, 0x00}}, [](auto& d) { d.ENC3 = 256; }},
        {"ENC4 unsigned", {{10, 0xFF}, {11, 0xFE}}, [](auto& d) { d.ENC4 = 65534; }},
        {"A1 signed -2", {{12, 0xFF}, {13, 0xFE}}, [](auto& d) { d.A1 = -2; }},
        {"A2 high byte first", {{14, 0x01}, {15, 0x02}}, [](auto& d) { d.A2 = 258; }},
        {"A3 = -512", {{16, 0xFE}, {17, 0x00}}, [](auto& d) { d.A3 = -512; }},
        {"A4 = 511", {{18, 0x01}, {19, 0xFF}}, [](auto& d) { d.A4 = 511; }},
        {"A5 largest", {{20, 0x7F}, {21, 0xFF}}, [](auto& d) { d.A5 = 32767; }},
        {"A6 smallest", {{22, 0x80}, {23, 0x00}}, [](auto& d) { d.A6 = -32768; }},
        {"A7 = -1", {{24, 0xFF}, {25, 0xFF}}, [](auto& d) { d.A7 = -1; }},
        {"A8 is the last two bytes", {{26, 0x00}, {27, 0x2A}}, [](auto& d) { d.A8 = 42; }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Value-initialised, so only the listed bytes are non-zero; the empty-report case must
        // decode to a default record.
        TRaw raw{};
        for (auto [index, value] : c.Bytes)
            raw[index] = value;
        TSmartXTQInputData expected;
        // SetData stores the serial it is given, so the expected record carries the same one.
        expected.SerialNumber = "V15-ABCDEFGH";
        c.Expect(expected);

        TSmartXTQInputData decoded;
        decoded.A3 = 99; // decoding overwrites every field
        decoded.D20 = true;
        decoded.SetData("V15-ABCDEFGH", raw);
        EXPECT_EQ(decoded, expected);
    }
}

// Each digital input from its own bit: D01..D04 in the high nibble of byte 0, D05..D12
// in byte 1, D13..D16 in the high nibble of byte 2, D17..D24 in byte 3.
TEST(SmartXTQInputData, EachDigitalInputHasItsOwnBit) {
    // Traces the layout: input 1 is byte 0 bit 4, input 4 is bit 7, input 5 is byte 1 bit 0, input
    // 13 is byte 2 bit 4, and input 17 is byte 3 bit 0. The low nibbles of bytes 0 and 2 are left
    // to the encoder phases.
    for (int input = 1; input <= 24; ++input) {
        int byte, bit;
        if (input <= 4)
            byte = 0, bit = 3 + input;
        else if (input <= 12)
            byte = 1, bit = input - 5;
        else if (input <= 16)
            byte = 2, bit = input - 9;
        else
            byte = 3, bit = input - 17;
        TRaw raw{};
        raw[byte] = uint8_t(1u << bit);
        TSmartXTQInputData d;
        d.SetData(QString(), raw);
        for (int other = 1; other <= 24; ++other)
            EXPECT_EQ(d.Digital(other), other == input) << "set D" << input << ", read D" << other;
        // A digital bit must never leak into the encoder phases that share bytes 0 and 2.
        EXPECT_FALSE(d.E1A || d.E1B || d.E2A || d.E2B || d.E3A || d.E3B || d.E4A || d.E4B) << "D" << input;
    }
}

TEST(SmartXTQInputData, InitClearsAndAssignCopies) {
    TRaw raw;
    // Every bit is set, so every field differs from its default and Init must clear them all,
    // serial included.
    raw.fill(0xFF);
    TSmartXTQInputData full;
    full.SetData("V15-00000001", raw);
    TSmartXTQInputData copy;
    copy.Assign(full);
    EXPECT_EQ(copy, full);
    copy.Init();
    EXPECT_EQ(copy, TSmartXTQInputData());
    EXPECT_TRUE(copy.SerialNumber.isEmpty());
}

// ---------------------------------------------------------------------------
// Which device is taken

TEST(SmartXTQManagerMatch, OnlyInterfaceZeroOfThePanel) {
    struct TCase {
        uint16_t Vendor, Product;
        int32_t Interface;
        bool Match;
    };
    // Only the exact pair on interface 0 matches. Interfaces 1 and -1, a neighbouring product, a
    // neighbouring vendor and the swapped pair are all refused.
    const TCase cases[] = {
        {0x04D8, 0xF468, 0, true},  {0x04D8, 0xF468, 1, false}, {0x04D8, 0xF468, -1, false},
        {0x04D8, 0xF469, 0, false}, {0x04D9, 0xF468, 0, false}, {0xF468, 0x04D8, 0, false},
    };
    for (const auto& c : cases) {
        TSmartXTQHidDeviceInfo d;
        d.VendorID = c.Vendor;
        d.ProductID = c.Product;
        d.InterfaceNumber = c.Interface;
        EXPECT_EQ(TSmartXTQManager::IsSmartXTQDevice(d), c.Match)
            << std::hex << c.Vendor << ':' << c.Product << " if " << std::dec << c.Interface;
    }
}

// Non-matching devices are never even opened (OpenCount stays 0). The matching one plugged later
// is found by the next poll.
TEST_F(SmartXTQManagerTest, InterfaceOneIsNotTaken) {
    State->Plug(Panel("/dev/hidraw1", 1));
    TSmartXTQHidDeviceInfo other = Panel("/dev/hidraw2");
    other.ProductID = 0xF469;
    State->Plug(other);
    Manager->PollDevices();
    EXPECT_EQ(Manager->DeviceState(), sasdds_Disconnected);
    EXPECT_EQ(State->OpenCount(), 0u);

    State->Plug(Panel("/dev/hidraw3", 0));
    Manager->PollDevices();
    EXPECT_EQ(Manager->DeviceState(), saddss_ConnectedNoData);
    EXPECT_EQ(Manager->DevicePath(), "/dev/hidraw3");
}

// A failed open leaves the state disconnected and is not remembered against the path; the next
// poll opens it.
TEST_F(SmartXTQManagerTest, DeviceThatCannotBeOpenedIsTriedAgain) {
    State->OpenFails = true;
    State->Plug(Panel("/dev/hidraw0"));
    Manager->PollDevices();
    EXPECT_EQ(Manager->DeviceState(), sasdds_Disconnected);
    State->OpenFails = false;
    Manager->PollDevices();
    EXPECT_EQ(Manager->DeviceState(), saddss_ConnectedNoData);
}

// With two panels the first in enumeration order is taken. Further polls open nothing while it is
// held, and the other is taken only after the first disappears. The report then carries the second
// panel's serial.
TEST_F(SmartXTQManagerTest, SecondPanelIsTakenOnlyAfterTheFirstIsRemoved) {
    State->Plug(Panel("/dev/hidraw4", 0, "V15-AAAAAAAA"));
    State->Plug(Panel("/dev/hidraw5", 0, "V15-BBBBBBBB"));
    Manager->PollDevices();
    EXPECT_EQ(Manager->DevicePath(), "/dev/hidraw4");
    Manager->PollDevices();
    EXPECT_EQ(State->OpenCount(), 1u);

    State->Unplug("/dev/hidraw4");
    Manager->PollDevices();
    EXPECT_EQ(Manager->DevicePath(), "/dev/hidraw5");
    EXPECT_EQ(Manager->DeviceState(), saddss_ConnectedNoData);

    State->Send("/dev/hidraw5", BusyReport());
    ASSERT_TRUE(WaitForState(sasdds_ConnectedData));
    EXPECT_EQ(Manager->DeviceInputData().SerialNumber, "V15-BBBBBBBB");
}

// ---------------------------------------------------------------------------
// Reports, plug and unplug

TEST_F(SmartXTQManagerTest, UnplugZeroesTheInputsAndReplugWaitsForData) {
    // A newly opened panel reports ConnectedNoData with a default record until its first report
    // arrives.
    State->Plug(Panel("/dev/hidraw0"));
    Manager->PollDevices();
    ASSERT_EQ(Manager->DeviceState(), saddss_ConnectedNoData);
    EXPECT_EQ(Manager->DeviceInputData(), TSmartXTQInputData());

    State->Send("/dev/hidraw0", BusyReport());
    ASSERT_TRUE(WaitForState(sasdds_ConnectedData));
    // The expected record decodes the same bytes with Panel's default serial, which the manager
    // must attach.
    TRaw raw;
    const auto busy = BusyReport();
    std::copy(busy.begin(), busy.end(), raw.begin());
    TSmartXTQInputData expected;
    expected.SetData("V15-00000042", raw);
    EXPECT_EQ(Manager->DeviceInputData(), expected);

    // Removal is noticed at the next poll, which clears the state, the record and the path.
    State->Unplug("/dev/hidraw0");
    Manager->PollDevices();
    EXPECT_EQ(Manager->DeviceState(), sasdds_Disconnected);
    EXPECT_EQ(Manager->DeviceInputData(), TSmartXTQInputData());
    EXPECT_TRUE(Manager->DevicePath().isEmpty());

    // Replugging the same path does not bring back the earlier report; the record stays default
    // until new data arrives.
    State->Plug(Panel("/dev/hidraw0"));
    Manager->PollDevices();
    EXPECT_EQ(Manager->DeviceState(), saddss_ConnectedNoData);
    EXPECT_EQ(Manager->DeviceInputData(), TSmartXTQInputData());
}

// The polling timer alone finds a plugged panel and notices its removal.
TEST_F(SmartXTQManagerTest, TimerFindsPlugAndUnplug) {
    // No PollDevices call follows, so every state change here comes from the timer.
    Manager->SetDevicePollingInterval(5);
    State->Plug(Panel("/dev/hidraw7"));
    ASSERT_TRUE(WaitForState(saddss_ConnectedNoData));
    State->Send("/dev/hidraw7", BusyReport());
    ASSERT_TRUE(WaitForState(sasdds_ConnectedData));
    State->Unplug("/dev/hidraw7");
    ASSERT_TRUE(WaitForState(sasdds_Disconnected));
    EXPECT_EQ(Manager->DeviceInputData(), TSmartXTQInputData());
}

TEST_F(SmartXTQManagerTest, HandlerRunsOnTheMainThreadWithEachReport) {
    struct TCall {
        uint8_t ReportID;
        TSmartXTQInputData Data;
        bool OnMain;
    };
    std::vector<TCall> calls;
    // The handler records whether each call ran on the main thread, and the report ID and record
    // it received.
    Manager->SetOnDeviceInputData([&](uint8_t id, const TSmartXTQInputData& d) {
        calls.push_back({id, d, IsMainThread()});
    });
    State->Plug(Panel("/dev/hidraw0", 0, "V15-12345678"));
    Manager->PollDevices();

    // The first report sets ENC1 from bytes 4 and 5 (0x12, 0x34 = 4660). The second sets A1 from
    // bytes 12 and 13 (0xFF, 0xFE = -2) and leaves ENC1 zero. Its ENC1 of 0 shows that each report
    // is decoded whole, not merged into the last one.
    std::vector<uint8_t> first(SmartXTQInputReportSize, 0);
    first[4] = 0x12, first[5] = 0x34;
    std::vector<uint8_t> second(SmartXTQInputReportSize, 0);
    second[12] = 0xFF, second[13] = 0xFE;
    State->Send("/dev/hidraw0", first, 0);
    State->Send("/dev/hidraw0", second, 3);
    ASSERT_TRUE(zctest::WaitUntil([&] { return calls.size() >= 2; }));

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].OnMain);
    EXPECT_TRUE(calls[1].OnMain);
    EXPECT_EQ(calls[0].ReportID, 0);
    EXPECT_EQ(calls[1].ReportID, 3);
    EXPECT_EQ(calls[0].Data.ENC1, 4660);
    EXPECT_EQ(calls[1].Data.ENC1, 0);
    EXPECT_EQ(calls[1].Data.A1, -2);
    EXPECT_EQ(calls[1].Data.SerialNumber, "V15-12345678");
    EXPECT_EQ(Manager->DeviceInputData(), calls[1].Data);
}

// Reports shorter than 28 bytes would zero the missing values: they are dropped; only
// the first 28 bytes of a longer one are read.
TEST_F(SmartXTQManagerTest, ReportLength) {
    int calls = 0;
    Manager->SetOnDeviceInputData([&](uint8_t, const TSmartXTQInputData&) { ++calls; });
    State->Plug(Panel("/dev/hidraw0"));
    Manager->PollDevices();

    // 27 bytes of 0xFF: if this were decoded, D01 would be set, which the last check rules out.
    State->Send("/dev/hidraw0", std::vector<uint8_t>(SmartXTQInputReportSize - 1, 0xFF));
    std::vector<uint8_t> longer(SmartXTQInputReportSize + 4, 0);
    // Bytes 26 and 27 form A8 high byte first, so 0x00, 0x07 gives 7. Byte 28 lies past the report
    // and must not change anything.
    longer[27] = 0x07;
    longer[28] = 0xFF;
    State->Send("/dev/hidraw0", longer);
    ASSERT_TRUE(zctest::WaitUntil([&] { return calls >= 1; }));
    // The long report came after the short one: both have been handled by now.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Manager->DeviceInputData().A8, 7);
    EXPECT_FALSE(Manager->DeviceInputData().D01);
}

// A failed read means the node is gone; when the panel came back under the same path
// before the next look, it is opened afresh instead of keeping the dead handle.
TEST_F(SmartXTQManagerTest, ReadErrorReopensAtTheNextLook) {
    State->Plug(Panel("/dev/hidraw0"));
    Manager->PollDevices();
    State->Send("/dev/hidraw0", BusyReport());
    ASSERT_TRUE(WaitForState(sasdds_ConnectedData));

    // The reader's failed reads show up in ReadErrorCount. The manager's state is read only after
    // at least one has happened, so the check below covers the moment after a failure.
    State->Break("/dev/hidraw0");
    // The held record stays until the next look.
    ASSERT_TRUE(zctest::WaitUntil([&] { return State->ReadErrorCount() > 0; }));
    EXPECT_EQ(Manager->DeviceState(), sasdds_ConnectedData);

    // The path never left Plugged, so the next poll finds it again and must open a new handle;
    // OpenCount reaching 2 proves that.
    State->Repair("/dev/hidraw0");
    Manager->PollDevices();
    EXPECT_EQ(State->OpenCount(), 2u);
    EXPECT_EQ(Manager->DeviceState(), saddss_ConnectedNoData);
    EXPECT_EQ(Manager->DeviceInputData(), TSmartXTQInputData());
    State->Send("/dev/hidraw0", BusyReport());
    EXPECT_TRUE(WaitForState(sasdds_ConnectedData));
}

// Freeing the manager while its reader waits to hand a report over neither hangs nor
// calls the handler afterwards.
TEST_F(SmartXTQManagerTest, FreedWhileReportsArrive) {
    // Flood keeps the reader producing without pause. The wait ensures at least one report was
    // delivered and another is still queued for the main thread at the moment the manager is
    // freed.
    int calls = 0;
    Manager->SetOnDeviceInputData([&](uint8_t, const TSmartXTQInputData&) { ++calls; });
    State->Plug(Panel("/dev/hidraw0"));
    Manager->PollDevices();
    State->SetFlood("/dev/hidraw0");
    ASSERT_TRUE(zctest::WaitUntil([&] { return calls > 0 && PendingMainThreadHandOvers() > 0; }));
    const int before = calls;
    Manager.reset();
    // Hand-overs still pending at reset must be dropped, not delivered, and none may remain queued
    // afterwards.
    EXPECT_EQ(calls, before);
    EXPECT_EQ(PendingMainThreadHandOvers(), 0);
}

// The real backend starts without a panel and lists only the panel's vendor and
// product (whatever else is plugged into the machine running the tests).
TEST(SmartXTQHidapiBackend, CreatesAndListsOnlyThePanel) {
    // Usually no panel is plugged, so the loop may run zero times; any entry it does list must
    // carry the panel's pair.
    std::unique_ptr<ISmartXTQHidBackend> backend = CreateHidapiSmartXTQBackend();
    ASSERT_TRUE(backend);
    for (const auto& d : backend->Enumerate()) {
        EXPECT_EQ(d.VendorID, 0x04D8) << d.Path.toStdString();
        EXPECT_EQ(d.ProductID, 0xF468) << d.Path.toStdString();
    }
    TSmartXTQManager manager; // the default backend, as the central manager creates it
    manager.PollDevices();
    // Only checked when no panel is found, since a real one may be plugged in and have sent data.
    if (manager.DeviceState() == sasdds_Disconnected) {
        EXPECT_EQ(manager.DeviceInputData(), TSmartXTQInputData());
    }
}
