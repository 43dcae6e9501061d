// The overrides panel over the manager and the in-process emulator: a touched knob writes
// its value and then the board's change counter raised, nothing while disconnected, two
// pages' panels raise the one counter, and the board's value wins again once the
// hold-off is over.

#include "ManagerFixture.h"
#include "ZcBoardLog.h"

#include "osAggKnobs.h"
#include "osControllerSettings.h"
#include "osKavroDataMonitor.h"
#include "osOverridesFrame.h"
#include "osProgramSettings.h"

#include <QTest>

namespace {

// Runs each overrides panel over the started manager against the in-process board emulator, whose
// state and log the tests read directly.
class OverridesFrameTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        // The six main override kinds are made visible and the machine control mode chosen, so
        // knobs can be touchable; the plasma kinds stay as the settings have them unless a test
        // changes them.
        TProgramSettings* settings = manager->ProgramSettings();
        settings->FastOverrideVisible = settings->FeedOverrideVisible = settings->JogOverrideVisible =
            settings->SpindleOverrideVisible = true;
        settings->XForwardOverrideVisible = settings->XBackwardOverrideVisible = true;
        manager->SetUserControlMode(ucmdMachine);
    }
    void TearDown() override {
        // The frame was built over *manager, so it goes before the base fixture tears the manager
        // down.
        frame.reset();
        ManagerBoardTest::TearDown();
    }

    void MakeFrame() {
        frame = std::make_unique<TOverridesFrame>(nullptr, *manager);
        frame->show();
    }
    // Connected, idle, and the panel refreshed from the machine cycle's record.
    void ConnectIdle() {
        // Waits until the monitor reports idle, then runs one manager tick so the record the panel
        // reads is current before the frame is built and refreshed.
        ConnectBoard();
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
        manager->UpdateTimerTick();
        MakeFrame();
        frame->UpdateObjects();
    }
    // A tap on a knob's plus (or minus) button.
    static void Tap(TOverridesFrame& Frame, TOverrideKind Kind, bool Plus = true) {
        TAggKnob* knob = Frame.Knob(Kind);
        // The plus or minus button's centre is a floating point, rounded to an integer point for
        // QTest.
        const QPoint at = (Plus ? knob->PositionPlusCenter() : knob->PositionMinusCenter()).toPoint();
        // A press and release at the same point, in place of mouseClick, so the knob sees both
        // events at its button.
        QTest::mousePress(knob, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(knob, Qt::LeftButton, Qt::NoModifier, at);
    }
    void TapPlus(TOverrideKind Kind) { Tap(*frame, Kind); }
    // The override writes the board logged since From: symbol and value.
    std::vector<std::pair<std::string, int>> OverrideWrites(uint64_t From) {
        // Keeps only writes ("W") whose symbol contains "Override" and that carry a value, taking
        // the first value as int; reads and empty writes are dropped.
        std::vector<std::pair<std::string, int>> out;
        for (const auto& e : board().LogSince(From))
            if (e.command == "W" && e.symbol.find("Override") != std::string::npos && !e.values.empty())
                out.emplace_back(e.symbol, int(e.values[0]));
        return out;
    }
    // Reads the emulator's own value directly, not through the link or the monitor.
    int BoardFeedOverride() const { return server->board().machine().OverrideValue(boardsim::kOvrFeed); }
    // Polls until the monitor's feed override equals Feed; false when WaitUntil gives up.
    bool MonitorShows(int Feed) {
        return zctest::WaitUntil([&] { return manager->KavroDataMonitor()->FeedOverride() == Feed; });
    }

    std::unique_ptr<TOverridesFrame> frame;
};

} // namespace

TEST_F(OverridesFrameTest, SevenKnobsEnabledShowTheFirstSix) {
    MakeFrame(); // Fast, Feed, Jog, Spindle, XFw, XBw and PlasmaPower
    manager->ProgramSettings()->PlasmaPowerOverrideVisible = true;
    frame->UpdateConfiguration();
    struct Case {
        TOverrideKind kind;
        bool shown;
        QPoint at;
    };
    // With seven visible, slot positions run in columns 136 pixels apart (x 16, 152, 288) and rows
    // 144 apart; Plasma Power finds no slot and Plasma Voltage is not visible.
    const Case cases[] = {
        {ovrk_Jog, true, {16, 0}},     {ovrk_Spindle, true, {16, 144}}, {ovrk_XBw, true, {152, 0}},
        {ovrk_XFw, true, {152, 144}},  {ovrk_Fast, true, {288, 0}},     {ovrk_Feed, true, {288, 144}},
        {ovrk_PlasmaPower, false, {}}, {ovrk_PlasmaVoltage, false, {}},
    };
    for (const Case& c : cases) {
        // Names the kind in any failure message of this case.
        SCOPED_TRACE(OverrideShortName(c.kind).toStdString());
        TOverrideLabel* label = nullptr;
        TAggKnob* knob = nullptr;
        // The lookup by short name returns both the label and the knob, which must be the one Knob
        // gives for the kind.
        ASSERT_TRUE(frame->FindOverrideControls(OverrideShortName(c.kind), label, knob));
        EXPECT_EQ(knob, frame->Knob(c.kind));
        EXPECT_EQ(knob->isVisible(), c.shown);
        EXPECT_EQ(label->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(knob->pos(), c.at);
            // Each label sits 119 pixels below its knob.
            EXPECT_EQ(label->pos(), c.at + QPoint(0, 119));
        }
    }
    // The panel is as wide as the last column's x plus one knob width plus a 15-pixel margin.
    EXPECT_EQ(frame->width(), 288 + frame->Knob(ovrk_Fast)->width() + 15);
    TOverrideLabel* label = nullptr;
    TAggKnob* knob = nullptr;
    // A name that is no kind's short name finds nothing.
    EXPECT_FALSE(frame->FindOverrideControls(QStringLiteral("Rapid"), label, knob));
}

TEST_F(OverridesFrameTest, RangesComeFromTheBoardParameters) {
    // The board parameters are set before MakeFrame, so the new frame's feed knob takes 20 to 180
    // as its range.
    manager->ControllerSettings()->SetValueByName(std::string_view("FeedOverrideMin"), 20);
    manager->ControllerSettings()->SetValueByName(std::string_view("FeedOverrideMax"), 180);
    MakeFrame();
    EXPECT_EQ(frame->Knob(ovrk_Feed)->PositionMin(), 20);
    EXPECT_EQ(frame->Knob(ovrk_Feed)->PositionMax(), 180);
}

TEST_F(OverridesFrameTest, DisconnectedTouchWritesNothingAndHoldsNothing) {
    MakeFrame();
    const uint64_t from = board().LogEnd();
    // The position-change handler is called directly with 120, without any connection.
    frame->OVRKnobPositionChange(frame->Knob(ovrk_Feed), true, 120);
    // A deadline of 0 means no hold-off was started.
    EXPECT_EQ(frame->HoldOff().Deadline(), 0u);
    EXPECT_FALSE(frame->InModifyHoldOff());
    EXPECT_TRUE(OverrideWrites(from).empty());
    // Disconnected, every knob is inactive at 0.
    EXPECT_FALSE(frame->Knob(ovrk_Feed)->isEnabled());
    EXPECT_EQ(frame->Knob(ovrk_Feed)->Position(), 0);
}

TEST_F(OverridesFrameTest, AKnobTurnWritesTheWordThenTheCounter) {
    ConnectIdle();
    TAggKnob* feed = frame->Knob(ovrk_Feed);
    ASSERT_TRUE(feed->isEnabled());
    ASSERT_TRUE(feed->TouchEnabled());
    // The board's feed override after connecting is 100.
    EXPECT_EQ(feed->Position(), 100);

    const uint64_t from = board().LogEnd();
    TapPlus(ovrk_Feed);
    // One plus tap raises 100 to 101; the value word is written before the change counter, which
    // goes to 1.
    EXPECT_EQ(OverrideWrites(from),
              (std::vector<std::pair<std::string, int>>{{"INTFMON.FeedOverride", 101},
                                                        {"INTFMON.FeedOverrideChangeEvent", 1}}));
    EXPECT_EQ(BoardFeedOverride(), 101);
    // After a touch the panel is in hold-off, which keeps later refreshes from overwriting the
    // touched value.
    EXPECT_TRUE(frame->InModifyHoldOff());
    EXPECT_TRUE(MonitorShows(101));

    // A program change of the position is never written.
    const uint64_t later = board().LogEnd();
    // SetPosition is a change by the program, not a touch.
    feed->SetPosition(90);
    EXPECT_TRUE(OverrideWrites(later).empty());
}

// Each work page has its own panel: a touch on the second page's knob after the first
// page's raises the board's counter again, so the board takes it too.
TEST_F(OverridesFrameTest, TwoPagesPanelsRaiseTheBoardsOneCounter) {
    ConnectIdle();
    // A second panel over the same manager, as a second work page would have; it is a local, so it
    // goes before TearDown.
    TOverridesFrame second(nullptr, *manager);
    second.show();
    second.UpdateObjects();
    // Refreshed once after connecting, the second panel starts at 100 like the first.
    ASSERT_EQ(second.Knob(ovrk_Feed)->Position(), 100);

    const uint64_t from = board().LogEnd();
    Tap(*frame, ovrk_Feed);
    ASSERT_EQ(BoardFeedOverride(), 101);
    // A minus tap on the second panel, whose position is still 100, writes 99.
    Tap(second, ovrk_Feed, false);
    std::vector<std::pair<std::string, int>> events;
    for (const auto& w : OverrideWrites(from))
        if (w.first.find("ChangeEvent") != std::string::npos)
            events.push_back(w);
    // The counter goes 1 then 2: each panel's write raises it past the one before, whichever panel
    // wrote it.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"INTFMON.FeedOverrideChangeEvent", 1},
                                                                {"INTFMON.FeedOverrideChangeEvent", 2}}));
    EXPECT_EQ(BoardFeedOverride(), 99);
    EXPECT_TRUE(MonitorShows(99));
}

TEST_F(OverridesFrameTest, TheBoardsValueWinsAfterTheHoldOff) {
    ConnectIdle();
    // The board refuses the value: its change event takes the old one.
    auto faults = server->board().machine().Faults();
    faults.refusedWrites = {"INTFMON.FeedOverride"};
    server->board().machine().SetFaults(faults);

    TapPlus(ovrk_Feed);
    // Two board rounds let the monitor see the board's kept value.
    ASSERT_TRUE(WaitForRounds(2));
    EXPECT_EQ(manager->KavroDataMonitor()->FeedOverride(), 100);
    // At 199 ms after the touch the hold-off still keeps the touched 101; at 200 ms the refresh
    // takes the board's 100 and the deadline is cleared.
    manager->UpdateTimerTick();
    AdvanceManualClock(199);
    frame->UpdateObjects();
    EXPECT_EQ(frame->Knob(ovrk_Feed)->Position(), 101); // still the touched value
    AdvanceManualClock(1);
    frame->UpdateObjects();
    EXPECT_EQ(frame->Knob(ovrk_Feed)->Position(), 100);
    EXPECT_EQ(frame->HoldOff().Deadline(), 0u);
}

TEST_F(OverridesFrameTest, AFeedLockedByTheBoardCannotBeTurned) {
    // The feed override is disabled in the board's settings before connecting.
    auto settings = server->board().machine().Settings();
    settings.feedOverrideEnabled = false;
    server->board().machine().SetSettings(settings);
    ConnectIdle();
    // Waits until the monitor has seen the disabled feed override before the tick and refresh.
    ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->KavroDataMonitor()->FeedOverrideIsEnabled(); }));
    manager->UpdateTimerTick();
    frame->UpdateObjects();
    EXPECT_FALSE(frame->Knob(ovrk_Feed)->isEnabled());
    EXPECT_FALSE(frame->Knob(ovrk_Feed)->TouchEnabled());
    // Only the feed knob is locked; the fast knob stays touchable.
    EXPECT_TRUE(frame->Knob(ovrk_Fast)->TouchEnabled());
    const uint64_t from = board().LogEnd();
    TapPlus(ovrk_Feed);
    // A tap on the locked knob writes nothing.
    EXPECT_TRUE(OverrideWrites(from).empty());
}
