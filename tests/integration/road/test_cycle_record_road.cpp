// The screens and the API's main-thread queries read the record of the last machine cycle:
// while a job runs on the board, a board that has moved on, and then a job that has ended,
// show only after the next cycle, though the data monitor already holds them. The manager's
// own cycle timer is off and the emulated machine runs on the test's clock, so that
// nothing moves or ticks but where the test says.

#include "RoadFixture.h"

#include "osCNCInfoFrame.h"
#include "osDROFrame.h"
#include "osMainControlsFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <functional>

namespace {

// Two moves of about two seconds each at F600 on the board's clock.
const QString kJob = QStringLiteral("G21 G90\nG1 X20 F600\nG1 X0\nM30\n");

class CycleRecordRoadTest : public roadtest::RoadTestOn<ManagerBoardTest> {
public:
    void SetUp() override {
        RoadTestOn::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return Monitor().StateMachine() == smIdle; }));
        ASSERT_EQ(Monitor().Offset(0), 0) << "the read-out shows the board's X";
        manager->SetUpdateTimerEnabled(false);
        ASSERT_FALSE(manager->UpdateTimerActive());
        board().machine().UseManualClock(true);
        page = &MakePage();
    }

    // The data monitor takes the polled blocks between cycles, as a command that reads the
    // board's latest position does, until Done holds.
    bool MonitorReceives(const std::function<bool()>& Done) {
        return zctest::WaitUntil([&] {
            for (TMonitorBlock block : {mbA, mbB, mbC})
                Monitor().UpdateBlock(block, 0);
            return Done();
        });
    }
    // The board's X (thousandths) as the monitor has it now.
    int32_t MonitorX() { return int32_t(Monitor().TCPPosition(0)); }
    int32_t BoardX() { return int32_t(board().machine().Positions()[0]); }
    // The emulated machine runs Ms of its clock; the monitor has then taken where it is.
    void RunTheBoard(int64_t Ms) {
        board().machine().Advance(Ms);
        ASSERT_TRUE(MonitorReceives([&] { return MonitorX() == BoardX(); }))
            << "monitor " << MonitorX() << ", board " << BoardX();
    }

    // What the screens show.
    std::string StateShown() const { return page->CNCInfoFrame()->StatesCNCState()->text().toStdString(); }
    std::string XShown() const {
        return page->DROFrame()->AxisFrame(0)->PositionLabel()->text().toStdString();
    }
    bool AnalysisEnabled() const { return page->Action(wpa_Analysis)->isEnabled(); }
    // The read-out of a board X (no origin is active).
    static std::string XText(int32_t X) { return QString::number(double(X) / 1000.0, 'f', 3).toStdString(); }

    // The API's main-thread queries.
    QJsonObject Get(const char* What) {
        const std::string reply = Ask(std::string(R"({"get":")") + What + "\"}\n");
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
        EXPECT_TRUE(doc.isObject()) << reply;
        return doc.object().value(QLatin1String("res")).toObject();
    }
    int StateAnswered() { return Get("cnc.info").value(QLatin1String("state.machine")).toInt(-1); }
    double XAnswered() {
        return Get("axes.info").value(QLatin1String("machine.position")).toArray().at(0).toDouble(-1);
    }

    // A machine cycle and the desktop's refresh after it.
    void Cycle() {
        manager->UpdateTimerTick();
        RefreshPages();
    }

    TPageProjectWorkFrame* page = nullptr;
};

TEST_F(CycleRecordRoadTest, ScreensAndQueriesShowTheCycleUntilTheNext) {
    editor.SetText(kJob);
    Cycle();
    ASSERT_NO_FATAL_FAILURE(Click(page->MainControlsFrame()->Button(mcbt_Start)));
    ASSERT_TRUE(MonitorReceives([&] { return Monitor().StateMachine() == smRun; }));
    // The blocks are there before the board's clock runs.
    ASSERT_TRUE(zctest::WaitUntil([&] { return board().machine().BlocksTaken() > 0; }));

    // Under way: the cycle's record.
    ASSERT_NO_FATAL_FAILURE(RunTheBoard(500));
    const int32_t x1 = MonitorX();
    ASSERT_GT(x1, 0);
    Cycle();
    EXPECT_EQ(StateShown(), "RUN");
    EXPECT_EQ(XShown(), XText(x1));
    EXPECT_FALSE(AnalysisEnabled());
    EXPECT_EQ(StateAnswered(), int(smRun));
    EXPECT_DOUBLE_EQ(XAnswered(), x1 / 1000.0);

    // The board moves on and the monitor follows it: the screens and the queries still
    // give the record's X until the next cycle.
    ASSERT_NO_FATAL_FAILURE(RunTheBoard(500));
    const int32_t x2 = MonitorX();
    ASSERT_NE(x2, x1);
    RefreshPages();
    EXPECT_EQ(XShown(), XText(x1));
    EXPECT_DOUBLE_EQ(XAnswered(), x1 / 1000.0);
    Cycle();
    EXPECT_EQ(XShown(), XText(x2));
    EXPECT_DOUBLE_EQ(XAnswered(), x2 / 1000.0);

    // The job ends on the board and the monitor reads IDLE: still RUN until the next cycle.
    for (int i = 0; i < 40 && board().machine().State() != boardsim::MachineState::Idle; ++i)
        ASSERT_NO_FATAL_FAILURE(RunTheBoard(250));
    ASSERT_EQ(board().machine().State(), boardsim::MachineState::Idle);
    ASSERT_TRUE(MonitorReceives([&] { return Monitor().StateMachine() == smIdle; }));
    RefreshPages();
    EXPECT_EQ(StateShown(), "RUN");
    EXPECT_FALSE(AnalysisEnabled());
    EXPECT_EQ(StateAnswered(), int(smRun));
    Cycle();
    EXPECT_EQ(StateShown(), "IDLE");
    EXPECT_TRUE(AnalysisEnabled());
    EXPECT_EQ(StateAnswered(), int(smIdle));
    EXPECT_EQ(XShown(), XText(MonitorX()));
}

} // namespace
