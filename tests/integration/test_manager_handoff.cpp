// The rest of the polling hand-off: the USB hand panel's report through the manager's
// lock into the board's output area, the hand panel's creation (and its failure), and
// the block transfer driven by the manager's refresh-done handler.

#include "ManagerFixture.h"

#include "osBoardSymbols.h"
#include "osCNCCoreLibrary.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osSmartXTQManager.h"
#include "osTransferManager.h"

#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace {

// One hand panel that the test plugs, feeds and unplugs.
struct FakePanel {
    // Guards every other field; FakeDevice and FakeBackend hold the panel by reference, so the
    // test thread and the manager's reading thread share this one lock.
    std::mutex lock;
    // Notified by Send and Unplug so that a ReadReport waiting in wait_for wakes as soon as a
    // report arrives or the panel goes, not at its timeout.
    std::condition_variable changed;
    bool plugged = false;
    // Reports in arrival order; each ReadReport takes one from the front.
    std::deque<std::vector<uint8_t>> reports;
    // Returned by Enumerate while plugged; Plug replaces only its serial number.
    TSmartXTQHidDeviceInfo info{QStringLiteral("/dev/hidraw-test"), 0x04D8, 0xF468, 0, QString()};

    void Plug(const QString& serial) {
        std::lock_guard<std::mutex> g(lock);
        info.SerialNumber = serial;
        plugged = true;
    }
    void Unplug() {
        std::lock_guard<std::mutex> g(lock);
        plugged = false;
        changed.notify_all();
    }
    void Send(std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> g(lock);
        reports.push_back(std::move(bytes));
        changed.notify_all();
    }
};

class FakeDevice : public ISmartXTQHidDevice {
public:
    explicit FakeDevice(FakePanel& panel) : FPanel(panel) {}
    // Waits up to TimeoutMs for a report or an unplug, then returns -1 if unplugged (even with
    // reports still queued), 0 if the queue is still empty, or else the count of bytes copied, cut
    // to Size: a 28-byte report read with Size 64 returns 28. ReportID is always set to 0.
    int32_t ReadReport(uint8_t& ReportID, uint8_t* Data, int32_t Size, int32_t TimeoutMs) override {
        std::unique_lock<std::mutex> g(FPanel.lock);
        FPanel.changed.wait_for(g, std::chrono::milliseconds(TimeoutMs),
                                [&] { return !FPanel.plugged || !FPanel.reports.empty(); });
        if (!FPanel.plugged)
            return -1;
        if (FPanel.reports.empty())
            return 0;
        // Copied rather than referenced, because pop_front destroys the front element.
        const std::vector<uint8_t> r = FPanel.reports.front();
        FPanel.reports.pop_front();
        ReportID = 0;
        const int32_t n = std::min<int32_t>(Size, int32_t(r.size()));
        std::copy(r.begin(), r.begin() + n, Data);
        return n;
    }

private:
    FakePanel& FPanel;
};

class FakeBackend : public ISmartXTQHidBackend {
public:
    explicit FakeBackend(FakePanel& panel) : FPanel(panel) {}
    // An empty list while unplugged is how a poll sees the panel gone.
    std::vector<TSmartXTQHidDeviceInfo> Enumerate() override {
        std::lock_guard<std::mutex> g(FPanel.lock);
        if (!FPanel.plugged)
            return {};
        return {FPanel.info};
    }
    // The info is ignored: every opened device reads the one shared panel.
    std::unique_ptr<ISmartXTQHidDevice> Open(const TSmartXTQHidDeviceInfo&) override {
        return std::make_unique<FakeDevice>(FPanel);
    }

private:
    FakePanel& FPanel;
};

// Reads 29 values of INTFMON.MonitorI from index 1. A failed read gives an empty vector, so the
// callers' at() throws instead of reading past the end.
std::vector<int32_t> BoardOutput(boardsim::Board& board) {
    const auto v = board.Values("INTFMON.MonitorI", 1, 29);
    return v ? std::vector<int32_t>(v->begin(), v->end()) : std::vector<int32_t>();
}

// Puts lo in the low 16 bits and hi in the high 16 bits, each cut to 16 bits: Pack(2, -1) gives
// 0xFFFF0002.
int32_t Pack(int lo, int hi) {
    return int32_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}

} // namespace

TEST(ManagerHandPanel, ReportConversionForTheBoard) {
    struct Case {
        const char* serial;
        int16_t analog;
        uint16_t encoder;
        bool ok;
        int16_t analogOut;
        uint16_t encoderOut;
    };
    // Analog -512..511 maps to 0..32767 as (a + 512) x 1057 / 33, rounded to nearest: 100 gives
    // 612 x 1057 / 33 = 19602.54.., so 19603. Encoder counts are divided by 4 toward zero: 9 gives
    // 2, -9 gives -2, -3 gives 0. Only the 12-character "V15-" serial is accepted here.
    const Case cases[] = {
        {"V15-00000001", -512, 0, true, 0, 0},
        {"V15-00000001", 511, 9, true, 32767, 2},
        {"V15-00000001", 0, uint16_t(-9), true, 16400, uint16_t(-2)}, // 512 x 1057 / 33 = 16399.5..
        {"V15-00000001", 100, uint16_t(-3), true, 19603, 0},          // toward zero
        {"V15-00000001", -1, 4, true, 16367, 1},                      // 16367.48..
        {"V15-0000001", 0, 0, false, 0, 0},                           // 11 characters
        {"V15-000000011", 0, 0, false, 0, 0},                         // 13 characters
        {"V16-00000001", 0, 0, false, 0, 0},
        {"", 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial + std::string(" ") + std::to_string(c.analog));
        TSmartXTQInputData in;
        in.SerialNumber = QLatin1String(c.serial);
        // The first and last channel of each kind are set, so a conversion that covers only part
        // of the range fails.
        in.A1 = in.A8 = c.analog;
        in.ENC1 = in.ENC4 = c.encoder;
        in.D05 = in.E4B = true;
        TSmartXTQInputData out;
        // Sentinel: a refused conversion must leave out as it was.
        out.A2 = 77;
        ASSERT_EQ(TCNCManager::ConvertEV715Data(in, out), c.ok);
        if (!c.ok) {
            EXPECT_EQ(out.A2, 77); // untouched
            continue;
        }
        EXPECT_EQ(out.A1, c.analogOut);
        EXPECT_EQ(out.A8, c.analogOut);
        EXPECT_EQ(out.ENC1, c.encoderOut);
        EXPECT_EQ(out.ENC4, c.encoderOut);
        EXPECT_TRUE(out.D05 && out.E4B);
        // D06 was never set in the input, so it must not appear in the output.
        EXPECT_FALSE(out.D06);
    }
}

class ManagerHandPanelTest : public ManagerBoardTest {
public:
    // Runs before the manager creates its modules, so its hand panel manager is built on
    // FakeBackend; the lambda captures this, and panel lives as long as the fixture.
    void BeforeModules() override {
        TCNCManager::SetSmartXTQBackendFactory([this] { return std::make_unique<FakeBackend>(panel); });
    }
    FakePanel panel;
};

TEST_F(ManagerHandPanelTest, ReportsReachTheBoardOnlyWhenEnabledAndValid) {
    ASSERT_NE(manager->SmartXTQManager(), nullptr);
    ConnectBoard();
    panel.Plug(QStringLiteral("V15-00000001"));
    // One poll after Plug finds and opens the device; the state stays "no data" until the first
    // report is read.
    manager->SmartXTQManager()->PollDevices();
    ASSERT_EQ(manager->SmartXTQManager()->DeviceState(), saddss_ConnectedNoData);

    // The 16-bit fields are big-endian byte pairs: 0x01 0xFF is 511 and 0xFE 0x00 is -512.
    std::vector<uint8_t> report(28, 0);
    report[0] = 0x11;                     // E1A and D01
    report[3] = 0x80;                     // D24
    report[4] = 0x00, report[5] = 0x0A;   // ENC1 10
    report[6] = 0xFF, report[7] = 0xF9;   // ENC2 -7
    report[12] = 0x01, report[13] = 0xFF; // A1 511
    report[14] = 0xFE, report[15] = 0x00; // A2 -512
    panel.Send(report);
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->SmartXTQManager()->DeviceState() == sasdds_ConnectedData; }));

    // "EnableEV715" is 0 by default: nothing goes to the board.
    ASSERT_TRUE(WaitForRounds(3));
    // Several rounds pass first, so zeros in words 21 to 28 mean nothing was written, not that
    // nothing was written yet.
    std::vector<int32_t> out = BoardOutput(board());
    ASSERT_EQ(out.size(), 29u);
    for (int w = 21; w <= 28; ++w)
        EXPECT_EQ(out[size_t(w)], 0) << w;

    manager->ControllerSettings()->SetValueByName(std::string_view("EnableEV715"), 1);
    // Word 21 turns to 1 once the setting is on; it is the first sign that the data has reached
    // the board.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardOutput(board()).at(21) == 1; }));
    out = BoardOutput(board());
    EXPECT_EQ(uint32_t(out[22]), 1u | (1u << 23) | (1u << 24));
    // A1 511 becomes 32767 and A2 -512 becomes 0; the analog inputs left at 0 become 16400, as in
    // the words below.
    EXPECT_EQ(out[23], Pack(32767, 0));
    EXPECT_EQ(out[24], Pack(16400, 16400));
    EXPECT_EQ(out[26], Pack(16400, 16400));
    // ENC1 10 / 4 gives 2 and ENC2 -7 / 4 gives -1, both toward zero.
    EXPECT_EQ(out[27], Pack(2, -1));
    EXPECT_EQ(out[28], 0);

    // Unplugged: the flag falls, the last values stay.
    panel.Unplug();
    // The poll sees an empty enumeration and drops the device.
    manager->SmartXTQManager()->PollDevices();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardOutput(board()).at(21) == 0; }));
    EXPECT_EQ(BoardOutput(board()).at(23), Pack(32767, 0));
}

TEST_F(ManagerHandPanelTest, ASerialNumberOfElevenCharactersIsIgnored) {
    manager->ControllerSettings()->SetValueByName(std::string_view("EnableEV715"), 1);
    ConnectBoard();
    // Eleven characters: the conversion refuses it, so even with the setting on and data flowing,
    // words 21 to 28 stay 0.
    panel.Plug(QStringLiteral("V15-0000001"));
    manager->SmartXTQManager()->PollDevices();
    panel.Send(std::vector<uint8_t>(28, 0xFF));
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->SmartXTQManager()->DeviceState() == sasdds_ConnectedData; }));
    ASSERT_TRUE(WaitForRounds(3));
    const std::vector<int32_t> out = BoardOutput(board());
    for (int w = 21; w <= 28; ++w)
        EXPECT_EQ(out.at(size_t(w)), 0) << w;
}

class ManagerHandPanelFailsTest : public ManagerBoardTest {
public:
    void BeforeModules() override {
        // The factory throws, so the manager's start has to catch it, show the dialog that the
        // seam expects and go on without a hand panel.
        TCNCManager::SetSmartXTQBackendFactory(
            []() -> std::unique_ptr<ISmartXTQHidBackend> { throw std::runtime_error("no HID stack"); });
        seam->Expect(0, QStringLiteral("HID Accessory initialization error"));
    }
};

TEST_F(ManagerHandPanelFailsTest, AFailedCreationIsReportedAndTheStartGoesOn) {
    const auto asked = seam->Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Instruction, QStringLiteral("Press OK button to continue application"));
    EXPECT_EQ(asked[0].Content, QStringLiteral("Could not init HID Accessory management system"));
    EXPECT_EQ(manager->SmartXTQManager(), nullptr);
    // The update timer still runs after the failed creation.
    EXPECT_TRUE(manager->UpdateTimerActive());
    // The rest works without the hand panel.
    ConnectBoard();
    // A rising word 0 shows that the polling hand-off works without the hand panel.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardOutput(board()).at(0) >= 1; }));
}

class ManagerWithoutHandPanelTest : public ManagerBoardTest {
public:
    QStringList ExtraArguments() const override { return {QStringLiteral("/DHM")}; }
    void BeforeModules() override {
        // Not even asked for a backend.
        TCNCManager::SetSmartXTQBackendFactory(
            []() -> std::unique_ptr<ISmartXTQHidBackend> { throw std::runtime_error("must not be asked"); });
    }
};

TEST_F(ManagerWithoutHandPanelTest, TheSwitchLeavesItOutSilently) {
    EXPECT_EQ(manager->SmartXTQManager(), nullptr);
    EXPECT_TRUE(seam->Asked().empty());
}

// ---- the block transfer driven by the manager ----

class ManagerTransferTest : public ManagerBoardTest {
public:
    QStringList ExtraArguments() const override { return {QStringLiteral("/dhm")}; }

    // Compiles a raster of rapids long enough for several blocks and hands the buffer
    // to the manager's transfer.
    void CompileAndCreate(int lines) {
        // An ASSERT failing in this helper returns only from the helper, so callers must not rely
        // on the buffer being created after a fatal failure.
        const QString run = zctest::MakeSubDir(QStringLiteral("compile"));
        const QString macros = zctest::MakeSubDir(QStringLiteral("macros")) + QLatin1Char('/');
        const QString par = run + QStringLiteral("/board.par");
        const QString tol = run + QStringLiteral("/board.tol");
        const QString ngc = run + QStringLiteral("/board.ngc");
        TNGCParameters parameters;
        TNGCTools tools;
        ASSERT_TRUE(parameters.ExportValuesToFile(par));
        ASSERT_TRUE(tools.ExportValuesToFile(tol, 0, true));
        QByteArray text;
        // X cycles through 0..6 and Y through 0..4; the final rapid gives the end position the
        // test checks, 12500 and -3000.
        for (int i = 1; i <= lines; ++i)
            text += "G0 X" + QByteArray::number(i % 7) + " Y" + QByteArray::number(i % 5) + "\n";
        text += "G0 X12.5 Y-3 Z4\nM2\n";
        QFile f(ngc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
        f.close();
        ASSERT_EQ(CompilerInit(par, tol, macros, QString(), QString(), 7u), 0);
        ASSERT_EQ(CompilerCompileFromFile(ngc, false, 0), 0);
        ASSERT_TRUE(manager->TransferManager()->CreateData(trmFull, 0));
        // More than one block, so the transfer has to stream the program rather than send it
        // whole.
        ASSERT_GT(manager->TransferManager()->TotalBlocks(), 1);
    }
    void StartJob() {
        // JobExecutionState is written before StartJob.
        ASSERT_TRUE(
            access()->WriteValue(0, QString::fromLatin1(BoardSymbols::Intfmon::JobExecutionState), 1));
        ASSERT_TRUE(access()->WriteValue(1, QString::fromLatin1(BoardSymbols::Intfmon::StartJob), 1));
    }
    int32_t BoardLong(const std::string& name) {
        auto v = board().Values(name, 1, 1);
        // INT32_MIN stands for a failed or empty read, so it never matches a state being waited
        // for.
        return v && !v->empty() ? int32_t((*v)[0]) : INT32_MIN;
    }
};

TEST_F(ManagerTransferTest, TheHandOffStreamsTheProgramAndALostLinkMeansStandby) {
    boardsim::MachineSettings s = board().machine().Settings();
    s.zeroTime = true;
    board().machine().SetSettings(s);
    ConnectBoard();
    CompileAndCreate(200);
    const int32_t blocks = manager->TransferManager()->TotalBlocks();
    StartJob();
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardLong("INTFMON.JobExecutionState") == 3; }, 20000));
    // The board's output block index equals the block count only once every block has been handed
    // over.
    EXPECT_EQ(BoardLong("IMED.OutputBlockIndex"), blocks);
    const auto end = board().machine().Positions();
    EXPECT_EQ(end[0], 12500);
    EXPECT_EQ(end[1], -3000);

    // A second run stalls after its first block; then the link goes.
    board().machine().SetFaults(boardsim::MachineFaults{3, -1});
    CompileAndCreate(200);
    StartJob();
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->TransferManager()->Phase() == trpSendDataBlock; }, 10000));
    DisconnectBoard();
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->TransferManager()->Phase() == trpStandby; }, 10000));
    // A lost link must drop the transfer to standby and reset its percentage to 0.
    EXPECT_EQ(manager->TransferManager()->Percent(), 0);
}
