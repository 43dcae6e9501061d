// The simulator page over the real manager, its simulator and our compiler, on the
// manual clock: the playback bar and the line actions move the playback exactly as far
// as the samples (one per 4 ms of machine time) say. Nothing here talks to a board.

#include "ManagerFixture.h"
#include "ZcStubDesktopManager.h"
#include "ZcTestFiles.h"

#include "osAggButtons.h"
#include "osCNCSimulatorManager.h"
#include "osIGCodeEditor.h"
#include "osPageProjectSimulatorFrame.h"
#include "osProjectManager.h"
#include "osSimulatorControlsFrame.h"
#include "osTrackBar.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Line 2 is a comment; lines 3 to 5 move a second each at the feed.
const QByteArray kProgram = "G21 G90 G17 F600\n"
                            "(check the outline)\n"
                            "G1 X10\n"
                            "G1 X10 Y10\n"
                            "G1 X0 Y10\n"
                            "M30\n";

class TProgramEditor final : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

class SimulatorPlaybackTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        // The page's line actions take their line from this editor's caret, so it is made the
        // active editor before the project is loaded.
        manager->SetActiveGCodeEditor(&editor);
        const QString file = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/outline.ngc");
        zctest::WriteFileBytes(file, kProgram);
        ASSERT_TRUE(manager->ProjectFileLoad(file));
        sim = manager->SimulatorManager();
        ASSERT_TRUE(sim && sim->HasData());
        // At F600 (10 mm/s) each of the three 10 mm moves takes a second, which is 250 samples at
        // 4 ms each, so a compiled program holds well over 600.
        ASSERT_GT(sim->PlotDataCount(), 600);
        // One machine cycle is needed before Status() reports the compile.
        manager->UpdateTimerTick();
        ASSERT_TRUE(manager->Status().Compiled);
        // The page is built only after the compile, and the large size lets every button lay out
        // before UpdateObjects sets which actions are enabled.
        page = std::make_unique<TPageProjectSimulatorFrame>(nullptr, *manager, desktop);
        controls = page->SimulatorControlsFrame();
        page->resize(1920, 1000);
        page->show();
        page->UpdateObjects();
    }
    void TearDown() override {
        // The page holds a reference to the manager, so it goes before the base fixture tears the
        // manager down.
        page.reset();
        if (manager)
            manager->SetActiveGCodeEditor(nullptr);
        ManagerBoardTest::TearDown();
    }
    void Tap(TSimulatorControlsButton Which) {
        // A click on a disabled button would do nothing, so this assertion makes the test fail
        // here, naming the button, rather than at a later expectation.
        ASSERT_TRUE(controls->Action(Which)->isEnabled()) << int(Which);
        QTest::mouseClick(controls->Button(Which), Qt::LeftButton);
    }
    // The playback's clock moves on and its timer ticks.
    void Play(int64_t Ms) {
        AdvanceManualClock(Ms);
        sim->UpdateTimerTick();
    }
    // The G-code line that produced the sample at Index.
    int32_t LineOf(int64_t Index) const { return sim->GetAxesInfoFromIndex(Index).Line(); }
    // The first and last sample of a line.
    std::pair<int64_t, int64_t> SamplesOf(int32_t Line) const {
        // Both stay at -1 when the line has no sample, for example the comment line. The scan
        // passes over every sample.
        int64_t first = -1, last = -1;
        for (int64_t i = 0; i < sim->PlotDataCount(); ++i)
            if (LineOf(i) == Line) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return {first, last};
    }
    // The machine cycle and the page's refresh, as the desktop's tick runs them.
    void Refresh() {
        manager->UpdateTimerTick();
        page->UpdateObjects();
    }

    TProgramEditor editor;
    TCNCSimulatorManager* sim = nullptr;
    TStubDesktopManager desktop;
    std::unique_ptr<TPageProjectSimulatorFrame> page;
    TSimulatorControlsFrame* controls = nullptr;
};

// At x1, 400 ms of clock is 400 / 4 = 100 samples. STOP puts the playback back at sample 0 and
// idle.
TEST_F(SimulatorPlaybackTest, StartRunsInMachineTimeAndElevenTimesAsFarAtX11) {
    Tap(scbt_Start);
    Play(400);
    EXPECT_EQ(sim->DataIndex(), 100);
    EXPECT_EQ(sim->CurrentTime(), 400u);
    Tap(scbt_Stop);
    EXPECT_EQ(sim->State(), csst_Idle);
    EXPECT_EQ(sim->DataIndex(), 0);

    // The speed bar to its right end: x11.
    TTrackBar* speed = controls->PlaybackTime();
    // A click at the bar's last pixel moves it to its maximum, track value 100, which the label
    // shows as x11.0.
    QTest::mouseClick(speed, Qt::LeftButton, Qt::NoModifier, QPoint(speed->width() - 1, speed->height() / 2));
    ASSERT_EQ(sim->SpeedTrack(), 100);
    EXPECT_EQ(controls->PlaybackTimeValue()->text(), QStringLiteral("x11.0"));
    Tap(scbt_Start);
    // 40 ms at x11 is 440 ms of machine time, which is 110 samples. Another 40 ms reaches 220.
    Play(40);
    EXPECT_EQ(sim->DataIndex(), 110);
    Play(40);
    EXPECT_EQ(sim->DataIndex(), 220);
    Tap(scbt_Stop);
}

TEST_F(SimulatorPlaybackTest, StepsStopAtTheLinesFirstSamples) {
    const auto [first4, last4] = SamplesOf(4);
    const auto [first5, last5] = SamplesOf(5);
    ASSERT_GT(first4, 0);
    ASSERT_EQ(first5, last4 + 1);
    Tap(scbt_Start);
    Play(40);
    Tap(scbt_Pause);
    ASSERT_EQ(sim->State(), csst_Pause);
    ASSERT_LT(sim->DataIndex(), first4);

    Tap(scbt_StepFw);
    // The large advance shows that a step pauses by itself at the line's first sample instead of
    // running on.
    Play(100000);
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->DataIndex(), first4);
    // The page refresh between taps brings the buttons' enabled state up to date, which Tap
    // asserts.
    page->UpdateObjects();
    Tap(scbt_StepFw);
    Play(100000);
    EXPECT_EQ(sim->DataIndex(), first5);
    page->UpdateObjects();
    Tap(scbt_StepBw);
    Play(100000);
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->DataIndex(), first4);
    EXPECT_EQ(LineOf(sim->DataIndex()), 4);
}

TEST_F(SimulatorPlaybackTest, PlaceAndPauseStopsAtTheLinesLastSampleAndStartFromLineRunsOn) {
    const auto [first4, last4] = SamplesOf(4);
    ASSERT_GE(first4, 0);
    editor.SetCaretY(2);
    Refresh();
    EXPECT_FALSE(page->Action(spa_PlaceAndPauseToLine)->isEnabled());
    editor.SetCaretY(4);
    Refresh();
    ASSERT_TRUE(page->Action(spa_PlaceAndPauseToLine)->isEnabled());
    page->ExecuteAction(spa_PlaceAndPauseToLine);
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->DataIndex(), last4);
    EXPECT_EQ(LineOf(last4 + 1), 5);
    // Paused, the machine reads as the simulator: the line actions wait for STOP.
    Refresh();
    EXPECT_EQ(manager->Status().State, smSimulator);
    EXPECT_FALSE(page->Action(spa_StartFromLine)->isEnabled());
    Tap(scbt_Stop);
    Refresh();

    ASSERT_TRUE(page->Action(spa_StartFromLine)->isEnabled());
    page->ExecuteAction(spa_StartFromLine);
    EXPECT_EQ(sim->State(), csst_Run);
    Play(400);
    EXPECT_EQ(sim->DataIndex(), last4 + 100);
    Tap(scbt_Stop);
}

TEST_F(SimulatorPlaybackTest, TheTimeLineAt2000MsPausesAtSample500AndStopGoesIdleAtZero) {
    Refresh();
    TTrackBar* line = controls->ToolpathTimeLine();
    const uint32_t estimated = manager->ProjectManager()->ToolPathInfo().WorkEstimatedTime;
    ASSERT_GT(estimated, 2000u);
    // The time line is scaled in milliseconds of estimated work time.
    EXPECT_EQ(line->maximum(), int(estimated));
    ASSERT_TRUE(line->isEnabled());
    // The operator's move, exactly at 2000 ms.
    Q_EMIT line->OperatorMoved(2000);
    EXPECT_EQ(sim->State(), csst_Pause);
    EXPECT_EQ(sim->DataIndex(), 500);
    Refresh();
    EXPECT_EQ(line->value(), 2000);
    // The label shows the time line's position as hours, minutes and seconds.
    EXPECT_EQ(controls->ToolpathTimeLineValue()->text(), QStringLiteral("00:00:02"));
    Tap(scbt_Stop);
    EXPECT_EQ(sim->State(), csst_Idle);
    EXPECT_EQ(sim->DataIndex(), 0);
    Refresh();
    EXPECT_EQ(line->value(), 0);
}

} // namespace
