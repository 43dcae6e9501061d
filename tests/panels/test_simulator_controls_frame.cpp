// The simulator controls with their widgets, over a real simulator on the manual clock
// and a fake machine control: the buttons call the playback and follow at once, the
// time line moves the playback only under the operator's hand, the speed bar and its
// value, the notices and the thumb of the theme.

#include "ZcPlaybackFakeControl.h"

#include "osAggButtons.h"
#include "osClock.h"
#include "osCNCSimulatorManager.h"
#include "osSimulatorControlsFrame.h"
#include "osTrackBar.h"
#include "osUIStyleManager.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sends one mouse event straight to Widget at column X and half its height, so the widget has
// handled it before the call returns and no pass of the event loop is needed.
void Mouse(QWidget* Widget, QEvent::Type Type, int X) {
    const QPointF point(X, Widget->height() / 2);
    // A move changes no button while a press or release names the left one; with the held set
    // below, a move counts as a drag with the left button down and a release leaves nothing held.
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, point, Widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &event);
}

// The x at which a tap on Bar gives the value nearest to Value.
int XFor(const TTrackBar* Bar, int Value) {
    // Scans every pixel column and keeps the first one with a strictly smaller distance, so ties
    // go to the leftmost x; a bar of zero width gives 0.
    int best = 0;
    for (int x = 0; x < Bar->width(); ++x)
        if (std::abs(Bar->ValueAt(x) - Value) < std::abs(Bar->ValueAt(best) - Value))
            best = x;
    return best;
}

// Builds a real simulator on the manual clock with 500 samples, hands it to the fake control and
// shows a frame over that control; updates counts the simulator's update callbacks, so a test can
// tell whether the frame wrote to the playback.
class SimulatorControlsFrameTest : public ::testing::Test {
protected:
    // Put into every state the frame reads (see OnReadState below), so the time line's maximum is
    // always 2000.
    static constexpr uint32_t EstimatedMs = 2000;

    void SetUp() override {
        // The manual clock is set before any sample or frame exists, so playback time moves only
        // through AdvanceManualClock and a timer tick.
        UseManualClock();
        // 500 samples (2 s): lines 10, 11, ... of 100 samples each.
        TCNCAxesData joints, none;
        TCNCCartesianData tcp;
        for (int i = 0; i < 500; ++i) {
            // Each sample's first joint grows by 0.01; the other joints stay zero.
            joints.Init(i * 0.01, 0, 0, 0, 0, 0);
            // 2000 ms over 500 samples makes each sample 4 ms long, the figure the tests use to
            // turn a time into a sample index.
            ASSERT_TRUE(sim.Add(10 + i / 100, 1, 0, 0, 0, 1, joints, none, none, none, tcp, 0, 1000));
        }
        // The tests compare this count before and after a refresh to prove the refresh wrote
        // nothing to the playback.
        sim.SetOnSimulatorUpdate([this](TCNCSimulatorManager*, int64_t) { ++updates; });
        control.Simulator = &sim;
        // Compiled and disconnected lets the buttons follow the playback and keeps the time line
        // enabled.
        control.Record.Compiled = true;
        control.Record.State = smDisconnected;
        frame = std::make_unique<TSimulatorControlsFrame>(nullptr, control);
        // Keeps the real read of control and simulator but pins WorkEstimatedTime, which the frame
        // uses as the time line's maximum.
        frame->OnReadState = [this] {
            TSimulatorControlsState s = ReadSimulatorControlsState(control);
            s.WorkEstimatedTime = EstimatedMs;
            return s;
        };
        // Shown before the first refresh so the isVisible checks on the panels can hold; a hidden
        // parent makes every child report invisible.
        frame->show();
        frame->UpdateObjects();
    }
    void TearDown() override {
        // The frame goes before the real clock comes back, undoing SetUp in reverse order.
        frame.reset();
        UseRealClock();
    }
    // Reads each action's enabled flag in button order: start, pause, stop, continue, step bw,
    // step fw.
    std::array<bool, scbt_Count> Enabled() const {
        std::array<bool, scbt_Count> e{};
        for (int i = 0; i < scbt_Count; ++i)
            e[size_t(i)] = frame->Action(TSimulatorControlsButton(i))->isEnabled();
        return e;
    }
    // A real click on the button widget; Qt delivers no click to a disabled button, which the
    // second START tap relies on.
    void Click(TSimulatorControlsButton Which) { QTest::mouseClick(frame->Button(Which), Qt::LeftButton); }

    // Declared before frame so that, destroyed in reverse order, control and sim outlive the frame
    // built over them.
    TPlaybackFakeControl control;
    TCNCSimulatorManager sim;
    std::unique_ptr<TSimulatorControlsFrame> frame;
    int updates = 0;
};

using B = std::array<bool, scbt_Count>;

TEST_F(SimulatorControlsFrameTest, StartStartsThePlaybackOnceAndTheButtonsFollowAtOnce) {
    // start, pause, stop, continue, step bw, step fw
    EXPECT_EQ(Enabled(), (B{true, false, false, false, false, true}));
    Click(scbt_Start);
    EXPECT_EQ(sim.State(), csst_Run);
    EXPECT_EQ(Enabled(), (B{false, true, true, false, false, false}));
    // 200 ms at 4 ms per sample moves the playback to sample 50 on the next tick.
    AdvanceManualClock(200);
    sim.UpdateTimerTick();
    ASSERT_EQ(sim.DataIndex(), 50);
    // A second tap on the disabled START does not start again from the first sample.
    Click(scbt_Start);
    EXPECT_EQ(sim.DataIndex(), 50);
    Click(scbt_Pause);
    EXPECT_EQ(sim.State(), csst_Pause);
    EXPECT_EQ(Enabled(), (B{false, false, true, true, true, true}));
    Click(scbt_Stop);
    EXPECT_EQ(sim.State(), csst_Idle);
    // STOP rewinds to the first sample and gives back the idle buttons.
    EXPECT_EQ(sim.DataIndex(), 0);
    EXPECT_EQ(Enabled(), (B{true, false, false, false, false, true}));
}

TEST_F(SimulatorControlsFrameTest, TheTimeLineMovesThePlaybackOnlyUnderTheOperatorsHand) {
    TTrackBar* line = frame->ToolpathTimeLine();
    // Machine in simulator state with the playback idle; the time line stays enabled here.
    control.Record.State = smSimulator;
    sim.SetCurrentTime(400);
    const int before = updates;
    // The refresh sets the thumb from CurrentTime and the maximum from the pinned estimate,
    // without writing back to the simulator.
    frame->UpdateObjects();
    EXPECT_EQ(line->maximum(), int(EstimatedMs));
    EXPECT_EQ(line->value(), 400);
    EXPECT_TRUE(line->isEnabled());
    // 400 ms is under one second, so the hh:mm:ss text still reads zero.
    EXPECT_EQ(frame->ToolpathTimeLineValue()->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(updates, before);

    // The operator drags to about 1 s: the playback jumps there, paused.
    const int x = XFor(line, 1000);
    Mouse(line, QEvent::MouseButtonPress, x);
    Mouse(line, QEvent::MouseButtonRelease, x);
    // Press and release together make exactly one write to the playback.
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(sim.State(), csst_Pause);
    // At 4 ms per sample the index is the thumb's time divided by 4, e.g. 1000 ms gives sample
    // 250.
    EXPECT_EQ(sim.DataIndex(), line->value() / 4);
    // Only near 1000, since the bar maps 2000 ms onto its pixel width and XFor can hit only whole
    // columns.
    EXPECT_NEAR(line->value(), 1000, 10);

    // The playback moves by itself: the refresh moves the thumb and calls nothing back.
    sim.SetCurrentTime(1600);
    const int after = updates;
    // A refresh driven by the simulator must not count as the operator's hand.
    frame->UpdateObjects();
    EXPECT_EQ(line->value(), 1600);
    EXPECT_EQ(updates, after);
    EXPECT_EQ(sim.CurrentTime(), 1600u);

    // While it plays the thumb follows and cannot be taken.
    sim.ProgramContinue();
    frame->UpdateObjects();
    EXPECT_FALSE(line->isEnabled());
    EXPECT_TRUE(line->GutterGrey());
    // A press on the disabled bar must leave the playback running.
    Mouse(line, QEvent::MouseButtonPress, XFor(line, 200));
    EXPECT_EQ(sim.State(), csst_Run);
}

TEST_F(SimulatorControlsFrameTest, TheSpeedBarSetsTheSpeedAndADoubleClickOnItsValueResetsIt) {
    TTrackBar* speed = frame->PlaybackTime();
    // 60 lies in the upper half of the -100..100 speed range, so the text begins with x.
    const int x = XFor(speed, 60);
    Mouse(speed, QEvent::MouseButtonPress, x);
    // While the press lasts the bar is held and refreshes leave its thumb alone.
    EXPECT_TRUE(frame->PlaybackTimeInModify());
    Mouse(speed, QEvent::MouseButtonRelease, x);
    EXPECT_FALSE(frame->PlaybackTimeInModify());
    // The release writes the bar's value, whatever pixel XFor hit, into the simulator's speed
    // track.
    EXPECT_EQ(sim.SpeedTrack(), speed->value());
    EXPECT_EQ(frame->PlaybackTimeValue()->text(), SimulatorSpeedText(sim.SpeedTrack(), sim.SpeedFactor()));
    EXPECT_TRUE(frame->PlaybackTimeValue()->text().startsWith(QLatin1Char('x')));

    // A double-click on the value label resets the speed track to 0, the middle of the range,
    // where the text reads x1.0.
    QTest::mouseDClick(frame->PlaybackTimeValue(), Qt::LeftButton);
    EXPECT_EQ(sim.SpeedTrack(), 0);
    EXPECT_EQ(speed->value(), 0);
    // The thumb must sit within one pixel of the bar's middle.
    EXPECT_LE(std::abs(speed->ThumbRect().center().x() - speed->width() / 2), 1);
    EXPECT_EQ(frame->PlaybackTimeValue()->text(), QStringLiteral("x1.0"));
}

TEST_F(SimulatorControlsFrameTest, APressOnACaptionHoldsNothingWhileTheHeldBarKeepsItsThumb) {
    TTrackBar* speed = frame->PlaybackTime();
    // Presses on both captions must not mark the speed bar as held.
    for (QLabel* caption : {frame->PlaybackTimeLabel(), frame->ToolpathTimeLineLabel()})
        QTest::mousePress(caption, Qt::LeftButton);
    EXPECT_FALSE(frame->PlaybackTimeInModify());
    sim.SetSpeedTrack(30);
    frame->UpdateObjects();
    EXPECT_EQ(speed->value(), 30);

    // Held: the speed set elsewhere does not pull the thumb from under the finger.
    Mouse(speed, QEvent::MouseButtonPress, XFor(speed, -40));
    const int held = speed->value();
    sim.SetSpeedTrack(80);
    frame->UpdateObjects();
    // The thumb keeps the held value while the text already follows the new track, 80 reading
    // x9.0.
    EXPECT_EQ(speed->value(), held);
    EXPECT_EQ(frame->PlaybackTimeValue()->text(), QStringLiteral("x9.0"));
    // Releasing where the thumb already is ends the hold, and the bar takes the simulator's 80
    // without another refresh.
    Mouse(speed, QEvent::MouseButtonRelease, speed->ThumbRect().center().x());
    EXPECT_EQ(speed->value(), 80);
}

TEST_F(SimulatorControlsFrameTest, TheNoticeReplacesBothBarsAndALostReadGreysEverything) {
    // With samples and no notice the time line panel shows and the notice panel stays hidden.
    EXPECT_TRUE(frame->ToolpathTimeLinePanel()->isVisible());
    EXPECT_FALSE(frame->SimulatorInactivePanel()->isVisible());
    // Disabling by option replaces both bars with the notice panel.
    sim.SetDisabledByOption(true);
    frame->UpdateObjects();
    EXPECT_FALSE(frame->ToolpathTimeLinePanel()->isVisible());
    EXPECT_FALSE(frame->PlaybackTimePanel()->isVisible());
    EXPECT_TRUE(frame->SimulatorInactivePanel()->isVisible());
    EXPECT_EQ(frame->SimulatorInactiveLabel()->text(), SimulatorNoticeText(cses_DisabledByOption));
    sim.SetDisabledByOption(false);
    // Clearing the samples keeps the notice, now with the empty text, and turns every button off.
    sim.Clear();
    frame->UpdateObjects();
    EXPECT_TRUE(frame->SimulatorInactivePanel()->isVisible());
    EXPECT_EQ(frame->SimulatorInactiveLabel()->text(), SimulatorNoticeText(cses_Empty));
    EXPECT_EQ(Enabled(), B{});

    // A read that throws must be caught by the refresh, which then shows the fallback: nothing
    // enabled and, since the fallback carries cses_HasData, the bars' panel instead of the notice.
    frame->OnReadState = []() -> TSimulatorControlsState { throw std::runtime_error("gone"); };
    frame->UpdateObjects();
    EXPECT_EQ(Enabled(), B{});
    EXPECT_FALSE(frame->ToolpathTimeLine()->isEnabled());
    EXPECT_FALSE(frame->PlaybackTime()->isEnabled());
    EXPECT_TRUE(frame->ToolpathTimeLinePanel()->isVisible());
}

TEST_F(SimulatorControlsFrameTest, TheThemeGivesBothBarsTheOutlinedThumb) {
    // UIStyleManager is global; it is swapped for a fresh one only while UpdateTheme draws the
    // thumbs, then put back for the other tests.
    std::unique_ptr<TUIStyleManager> saved = std::move(UIStyleManager);
    UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
    UIStyleManager->GCodeEditorSBarsButtonColor = 0x0000FF; // red (BGR)
    frame->UpdateTheme();
    UIStyleManager = std::move(saved);
    for (TTrackBar* bar : {frame->ToolpathTimeLine(), frame->PlaybackTime()}) {
        const QImage thumb = bar->Thumb().toImage();
        // The thumb is 12 by 32 pixels: its centre takes the button colour, and the corners and
        // right edge are the black outline.
        ASSERT_EQ(thumb.size(), QSize(12, 32));
        EXPECT_EQ(thumb.pixelColor(6, 16), QColor(255, 0, 0));
        EXPECT_EQ(thumb.pixelColor(0, 0), QColor(Qt::black));
        EXPECT_EQ(thumb.pixelColor(11, 31), QColor(Qt::black));
        EXPECT_EQ(thumb.pixelColor(11, 16), QColor(Qt::black));
    }
}

} // namespace
