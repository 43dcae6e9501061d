// The plasma scope: when it can show, the Z trace and the THC band, the sampling state
// machine on the program clock, and the frame feeding the scope widget while shown.

#include "ZcFakeMachineControl.h"

#include "osClock.h"
#include "osPlasmaPlotFrame.h"
#include "osScopePlot.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Settings under which the scope can show: the Z limits span -100000 to 0, and the voltage axis
// tops out at 200.
TPlasmaPlotSettings Complete() {
    TPlasmaPlotSettings s;
    s.TorchEnabled = 1;
    s.HeightControlMode = 2;
    s.VoltageInputNum = 1;
    s.MaxVoltage = 200;
    s.Bandwidth = 4;
    s.ZMinLimit = -100000;
    s.ZMaxLimit = 0;
    return s;
}

class PlasmaPlotTest : public ::testing::Test {
public:
    // The manual clock is in use before the frame is built, and TearDown destroys the frame before
    // the real clock returns. Both lambdas read settings and in at call time, so values set after
    // show still reach the next refresh.
    void SetUp() override {
        UseManualClock();
        frame = std::make_unique<TPlasmaPlotFrame>(nullptr, control);
        frame->OnReadSettings = [this] { return settings; };
        frame->OnReadInputs = [this] { return in; };
        frame->UpdateConfiguration();
        frame->resize(1200, 600);
        frame->show();
        in.State = smRun;
        in.VoltageReference = 1200;
        in.VoltageActual = 1190;
        in.ZPosition = -50000;
        in.Torch = true;
    }
    void TearDown() override {
        frame.reset();
        UseRealClock();
    }
    // Each tick moves the clock 50 ms by default and then refreshes, which is when the frame
    // samples.
    void Tick(int Ms = 50) {
        AdvanceManualClock(Ms);
        frame->UpdateObjects();
    }
    TScopePlot& Plot() { return *frame->Plot(); }

    TFakeMachineControl control;
    TPlasmaPlotSettings settings = Complete();
    TPlasmaPlotInputs in;
    std::unique_ptr<TPlasmaPlotFrame> frame;
};

} // namespace

// The height control mode must be 2; mode 1 alone is enough to refuse, as is a zero input number,
// maximum or torch flag.
TEST(PlasmaPlotRules, CanShowOnlyWithHeightControlAnInputAndAMaximum) {
    struct Case {
        const char* What;
        void (*Change)(TPlasmaPlotSettings&);
        bool CanShow;
    };
    // clang-format off
    const Case cases[] = {
        {"complete",        [](TPlasmaPlotSettings&) {},                           true},
        {"THC mode 1",      [](TPlasmaPlotSettings& s) { s.HeightControlMode = 1; }, false},
        {"no voltage input",[](TPlasmaPlotSettings& s) { s.VoltageInputNum = 0; },   false},
        {"no maximum",      [](TPlasmaPlotSettings& s) { s.MaxVoltage = 0; },        false},
        {"no torch",        [](TPlasmaPlotSettings& s) { s.TorchEnabled = 0; },      false},
    };
    // clang-format on
    for (const Case& c : cases) {
        TPlasmaPlotSettings s = Complete();
        c.Change(s);
        EXPECT_EQ(PlasmaPlotCanShow(s), c.CanShow) << c.What;
    }
}

TEST(PlasmaPlotRules, ZFillsTheVoltageAxisAndTheBandSurroundsTheReference) {
    // Z maps linearly from ZMinLimit..ZMaxLimit onto 0..MaxVoltage: -25000 is three quarters of
    // the way from -100000 to 0, so it maps to 150 of 200. Equal limits give 0.
    EXPECT_EQ(PlasmaPlotScaledZ(-30000, 5000, 5000, 200), 0); // equal limits
    EXPECT_EQ(PlasmaPlotScaledZ(-100000, -100000, 0, 200), 0);
    EXPECT_EQ(PlasmaPlotScaledZ(0, -100000, 0, 200), 200);
    EXPECT_EQ(PlasmaPlotScaledZ(-25000, -100000, 0, 200), 150);
    // The reference 1200 is 120 V, and the band width of 4 is split evenly, 2 V below and 2 V
    // above.
    const auto [low, high] = PlasmaPlotBand(1200, 4.0);
    EXPECT_DOUBLE_EQ(low, 118);
    EXPECT_DOUBLE_EQ(high, 122);
    for (int s : {smAlarm, smIdle, smHoming, smJog, smRun, smPause, smLimit, smChangeTool, smRetract})
        EXPECT_TRUE(PlasmaPlotSamplesIn(s)) << s;
    for (int s : {smDisconnected, smSimulator, smInit, smInitFieldBus, smMeasureTool, smScan3D, smSafetyIdle,
                  smSafety, smWaitMainPower})
        EXPECT_FALSE(PlasmaPlotSamplesIn(s)) << s;
}

TEST(PlasmaPlotRules, SamplingStartsAtOneAndClearsWhenItStartsAndStops) {
    // X is one plus the milliseconds since sampling started: started at 2000, the sample at 2050
    // has X 51. Each start and each stop asks for a clear, and a restart begins again at 1 however
    // long the gap.
    TPlasmaPlotSampler sampler(1000);
    TPlasmaPlotSampler::TStep s = sampler.Step(false, 1010);
    EXPECT_FALSE(s.Clear);
    EXPECT_FALSE(s.X);
    s = sampler.Step(true, 2000);
    EXPECT_TRUE(s.Clear);
    EXPECT_EQ(s.X, 1u);
    s = sampler.Step(true, 2050);
    EXPECT_FALSE(s.Clear);
    EXPECT_EQ(s.X, 51u);
    s = sampler.Step(false, 2100);
    EXPECT_TRUE(s.Clear);
    EXPECT_FALSE(sampler.Sampling());
    s = sampler.Step(false, 2150);
    EXPECT_FALSE(s.Clear);
    s = sampler.Step(true, 9000);
    EXPECT_TRUE(s.Clear);
    EXPECT_EQ(s.X, 1u);
}

TEST_F(PlasmaPlotTest, SamplesWhileShownWithTheBandAndTheSignals) {
    // The actual 1190 plots as 119 at X 1, and Z -50000 lies halfway between the limits, so it
    // plots at 100 of 200.
    Tick();
    ASSERT_EQ(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 1);
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chVoltage, 0), QPointF(1, 119));
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chZ, 0).y(), 100);
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chTorch, 0).y(), 40);
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chArcOk, 0).y(), 25);
    EXPECT_TRUE(Plot().BandVisible(TPlasmaPlotFrame::bdThc));
    EXPECT_EQ(Plot().BandRange(TPlasmaPlotFrame::bdThc), std::make_pair(118.0, 122.0));
    EXPECT_TRUE(Plot().BandCaptionsVisible());
    in.VoltageReference = 1300; // the band follows
    Tick();
    // 50 ms later the second point sits at X 51, and the band has moved to 130 V plus or minus 2.
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chVoltage, 1).x(), 51);
    EXPECT_EQ(Plot().BandRange(TPlasmaPlotFrame::bdThc), std::make_pair(128.0, 132.0));
    EXPECT_FALSE(frame->CantShowPanel()->isVisible());

    // 25 s more: the channels keep the last 20 s.
    for (int i = 0; i < 500; ++i)
        Tick();
    // 500 ticks of 50 ms are 25 s. A window of 20000 ms at 50 ms a point holds about 400 points,
    // with up to two more at the window's edges.
    EXPECT_LE(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 402);
    EXPECT_GE(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 400);
    EXPECT_NEAR(Plot().XMaximum() - Plot().XMinimum(), 20000, 1e-9);
}

TEST_F(PlasmaPlotTest, MeasuringAToolClearsAndIdleStartsAgainAtOne) {
    for (int i = 0; i < 10; ++i)
        Tick();
    ASSERT_EQ(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 10);
    // Measuring a tool is outside the sampling states, so the refresh clears every channel and
    // hides the band.
    in.State = smMeasureTool;
    Tick();
    EXPECT_EQ(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 0);
    EXPECT_FALSE(Plot().BandVisible(TPlasmaPlotFrame::bdThc));
    in.State = smIdle;
    // Sampling restarts at X 1 even though 5000 ms passed.
    Tick(5000);
    ASSERT_EQ(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 1);
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chVoltage, 0).x(), 1);
}

TEST_F(PlasmaPlotTest, AHiddenFrameDoesNotSample) {
    // Ticks while hidden add nothing, and showing the frame again starts the trace at X 1.
    frame->hide();
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 0);
    frame->show();
    Tick();
    EXPECT_EQ(Plot().Point(TPlasmaPlotFrame::chVoltage, 0).x(), 1);
}

TEST_F(PlasmaPlotTest, IncompleteSettingsShowTheNoticeInstead) {
    // UpdateConfiguration applies the changed settings: the notice panel replaces the scope, and a
    // later tick adds no point.
    settings.HeightControlMode = 1;
    frame->UpdateConfiguration();
    EXPECT_FALSE(frame->CanShow());
    EXPECT_TRUE(frame->CantShowPanel()->isVisible());
    EXPECT_TRUE(frame->NoticeLabel()->text().contains(
        "Plasma Torch Settings are not Complete to Properly Show the Plasma Monitoring"));
    EXPECT_TRUE(frame->NoticeLabel()->text().contains("<B>CHECK PLASMA TORCH SETTINGS</B>"));
    Tick();
    EXPECT_EQ(Plot().PointCount(TPlasmaPlotFrame::chVoltage), 0);
}

TEST_F(PlasmaPlotTest, CaptionsWaitForTheTorchChannelAndFollowAResize) {
    EXPECT_FALSE(Plot().BandCaptionsVisible());
    // Band captions appear once the torch channel holds a point. Their pixel position comes from
    // the plot's y scale, so a resize moves them.
    in.State = smDisconnected; // not sampling: one point at X 1 on every channel
    Tick();
    EXPECT_EQ(Plot().PointCount(TPlasmaPlotFrame::chTorch), 1);
    EXPECT_TRUE(Plot().BandCaptionsVisible());
    const QPointF before = Plot().BandCaptionPosition(TPlasmaPlotFrame::bdTorch);
    frame->resize(900, 400);
    const QPointF after = Plot().BandCaptionPosition(TPlasmaPlotFrame::bdTorch);
    EXPECT_NE(before.y(), after.y());
    EXPECT_DOUBLE_EQ(after.y(), Plot().YToPixel(37.5 + 2));
}
