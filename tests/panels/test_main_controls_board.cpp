// The main controls panel on the started manager against an emulated board whose monitor
// the test writes: a tap reaches the board through the manager's command, a disabled
// button writes nothing, and the refresh paints the board's state into the buttons.

#include "../integration/MachineImageFixture.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osMainControlsFrame.h"
#include "osOverridesFrame.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

// Seven different colours go into the style manager in SetUp, so an assertion on a button colour
// shows which style field it was painted from; only their being distinct from each other matters.
constexpr TColor kAuxDisabled = 0x000011;
constexpr TColor kAuxActive = 0x000022;
constexpr TColor kAuxInactive = 0x000033;
constexpr TColor kSpindleReady = 0x000044;
constexpr TColor kSpindleNotReady = 0x000055;
constexpr TColor kProbeDisabled = 0x000066;
constexpr TColor kImageDisabled = 0x000077;

class MainControlsBoardTest : public MachineImageTest {
public:
    // Stops when the base fixture's setup failed fatally, so nothing below runs against a manager
    // and board that did not finish setting up.
    void SetUp() override {
        MachineImageTest::SetUp();
        if (HasFatalFailure())
            return;
        images = std::make_unique<TSVGImagesRepository>();
        // The global style manager is moved aside and replaced by a fresh one whose colours the
        // tests know; TearDown moves the saved one back, so the replacement lives only for this
        // test.
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        UIStyleManager->AUXImageDisabledColor = kAuxDisabled;
        UIStyleManager->AUXImageActiveColor = kAuxActive;
        UIStyleManager->AUXImageInactiveColor = kAuxInactive;
        UIStyleManager->SpindleImageReadyColor = kSpindleReady;
        UIStyleManager->SpindleImageNotReadyColor = kSpindleNotReady;
        UIStyleManager->ProbeImageDisabledColor = kProbeDisabled;
        UIStyleManager->UIButtonImageDisabledColor = kImageDisabled;
        // Plasma and the upper four outputs are off by default; this machine has them.
        TProgramSettings& p = *manager->ProgramSettings();
        // These settings are written before the frame exists, so they are already in place when it
        // is constructed below; each line uses chained assignment to set all four flags to true.
        p.TorchVisible = p.TorchEnabled = p.THCDisableVisible = p.THCDisableEnabled = true;
        p.Aux5Visible = p.Aux5Enabled = p.Aux6Visible = p.Aux6Enabled = true;
        p.Aux7Visible = p.Aux7Enabled = p.Aux8Visible = p.Aux8Enabled = true;
        // The frame has no parent and works over the started manager; it is shown and the test
        // waits until it is exposed, so clicks land on a mapped widget and geometry checks read a
        // shown panel.
        frame = std::make_unique<TMainControlsFrame>(nullptr, *manager);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        // Teardown runs in reverse of SetUp: the frame goes first, while the style manager and
        // images it was set up with still exist, and the base fixture is torn down last.
        frame.reset();
        // As before the test, none included.
        UIStyleManager = std::move(savedStyle);
        images.reset();
        MachineImageTest::TearDown();
    }
    // The board in a state, the manager's features and the panel refreshed from it.
    void Show(const TBoardImage& b) {
        // ASSERT_NO_FATAL_FAILURE returns from this helper when SetBoard fails, so the panel is
        // not refreshed from a board in an unknown state; callers wrap Show the same way so the
        // test stops too.
        ASSERT_NO_FATAL_FAILURE(SetBoard(b));
        frame->UpdateObjects();
    }
    // The same with the aux output bits of block A word 44.
    void ShowWithAux(const TBoardImage& b, uint32_t AuxBits) {
        ASSERT_NO_FATAL_FAILURE(WriteBoard(b));
        // The aux bits are set after WriteBoard writes the rest of the image; the cast through
        // int32_t turns a value with bit 31 set into the negative number with the same 32-bit
        // pattern before it becomes a double, so 0x80000000 is written as -2147483648.
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {double(int32_t(AuxBits))}, 45));
        // Settle runs between the monitor write and the refresh, so UpdateObjects comes after the
        // new value.
        ASSERT_NO_FATAL_FAILURE(Settle());
        frame->UpdateObjects();
    }
    void Tap(TMainControlsButton Which) {
        TAggButton* b = frame->Button(Which);
        b->grab(); // the first paint builds the press outline
        // The click goes to the button's centre: an 80 by 40 button is clicked at (40, 20).
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
    }

    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    std::unique_ptr<TMainControlsFrame> frame;
};

// Builds a board image with only the machine state and the spindle-not-ready flag chosen; every
// other field keeps TBoardImage's default.
TBoardImage InState(TStateMachine state, bool spindleNotReady = false) {
    TBoardImage b;
    b.state = state;
    b.spindleNotReady = spindleNotReady;
    return b;
}

} // namespace

// Each case refreshes the panel for a board state, checks that the button is enabled exactly when
// writes are expected, then taps it and compares the command writes. The aux cases show the last
// write field carrying the 1-based output number: mcbt_Aux1 + 2 writes 3.
TEST_F(MainControlsBoardTest, ATapWritesItsCommandAndADisabledButtonNothing) {
    using W = std::vector<TBoardWrite>;
    // clang-format off
    const struct {
        const char* What;
        TStateMachine State;
        TMainControlsButton Button;
        W Writes;
    } cases[] = {
        {"spindle CW in idle",    smIdle,  mcbt_SpindleCW,  W{{"INTFMON.SpindleCW", 1, 1, 0}}},
        {"spindle CCW in idle",   smIdle,  mcbt_SpindleCCW, W{{"INTFMON.SpindleCCW", 1, 1, 0}}},
        {"mist in a run",         smRun,   mcbt_Mist,       W{{"INTFMON.Mist", 1, 1, 0}}},
        {"flood in idle",         smIdle,  mcbt_Flood,      W{{"INTFMON.Flood", 1, 1, 0}}},
        {"torch in idle",         smIdle,  mcbt_Torch,      W{{"INTFMON.PlasmaTorch", 1, 1, 0}}},
        {"THC in a pause",        smPause, mcbt_THCDisable, W{{"INTFMON.THCDisable", 1, 1, 0}}},
        {"aux 3 in idle",         smIdle,  TMainControlsButton(mcbt_Aux1 + 2),
                                                             W{{"INTFMON.AuxOutput", 1, 1, 3}}},
        {"aux 8 in a run",        smRun,   mcbt_Aux8,       W{{"INTFMON.AuxOutput", 1, 1, 8}}},
        {"pause in a run",        smRun,   mcbt_Pause,      W{{"INTFMON.PauseJob", 1, 4, 0}}},
        {"stop in a pause",       smPause, mcbt_Stop,       W{{"INTFMON.StopJob", 1, 4, 0}}},
        {"aux 1 in an alarm",     smAlarm, mcbt_Aux1,       W{}},
        {"spindle in a run",      smRun,   mcbt_SpindleCW,  W{}},
        {"torch in a run",        smRun,   mcbt_Torch,      W{}},
        {"pause in idle",         smIdle,  mcbt_Pause,      W{}},
        {"probe",                 smIdle,  mcbt_Probe,      W{}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each failure message names its case, since every case runs in this one test.
        SCOPED_TRACE(c.What);
        ASSERT_NO_FATAL_FAILURE(Show(InState(c.State)));
        EXPECT_EQ(frame->Button(c.Button)->isEnabled(), !c.Writes.empty());
        // The log is cleared after the refresh, so only what the tap itself writes is compared; a
        // disabled button's tap must leave it empty.
        board().ClearLog();
        Tap(c.Button);
        EXPECT_EQ(CommandWrites(), c.Writes);
    }
}

TEST_F(MainControlsBoardTest, InAnAlarmEveryAuxShowsOffInTheDisabledColourEvenWhenOn) {
    ASSERT_NO_FATAL_FAILURE(ShowWithAux(InState(smIdle), 0x9)); // outputs 1 and 4 on
    for (int i = 0; i < MainControlsAuxCount; ++i) {
        TAggButton* b = frame->Button(TMainControlsButton(mcbt_Aux1 + i));
        // The index counts from 0, so outputs 1 and 4 are indices 0 and 3.
        const bool on = i == 0 || i == 3;
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->ImageEnabledName(), QStringLiteral("aux-%1-%2").arg(i + 1).arg(on ? "on" : "off"));
        EXPECT_EQ(b->ImageEnabledColor(), on ? kAuxActive : kAuxInactive);
    }

    // The same bits in an alarm: every aux is disabled and painted off in the aux disabled colour
    // for both its image colours, so the two lit outputs look like the rest.
    ASSERT_NO_FATAL_FAILURE(ShowWithAux(InState(smAlarm), 0x9));
    for (int i = 0; i < MainControlsAuxCount; ++i) {
        TAggButton* b = frame->Button(TMainControlsButton(mcbt_Aux1 + i));
        SCOPED_TRACE(i + 1);
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->ImageEnabledName(), QStringLiteral("aux-%1-off").arg(i + 1));
        EXPECT_EQ(b->ImageEnabledColor(), kAuxDisabled);
        EXPECT_EQ(b->ImageDisabledColor(), kAuxDisabled);
    }
}

TEST_F(MainControlsBoardTest, ASpindleNotReadyColoursBothSpindleButtons) {
    ASSERT_NO_FATAL_FAILURE(Show(InState(smIdle)));
    for (TMainControlsButton b : {mcbt_SpindleCW, mcbt_SpindleCCW}) {
        EXPECT_EQ(frame->Button(b)->ImageEnabledColor(), kSpindleReady) << b;
        EXPECT_TRUE(frame->Button(b)->isEnabled()) << b;
    }
    // With the spindle not ready, both buttons take the not-ready colour for both image colours,
    // so each looks the same whether or not it is disabled.
    ASSERT_NO_FATAL_FAILURE(Show(InState(smIdle, true)));
    for (TMainControlsButton b : {mcbt_SpindleCW, mcbt_SpindleCCW}) {
        EXPECT_EQ(frame->Button(b)->ImageEnabledColor(), kSpindleNotReady) << b;
        EXPECT_EQ(frame->Button(b)->ImageDisabledColor(), kSpindleNotReady) << b;
        // The manager does not switch a spindle that is not ready.
        EXPECT_FALSE(frame->Button(b)->isEnabled()) << b;
    }
}

TEST_F(MainControlsBoardTest, WhileDisconnectedJogModeShowsTheBoardDefaultAndTheProbeIsOff) {
    // The board default for the jog mode is set to 1 and published before the board goes away; the
    // rules file maps a disconnected default of 1 to the image jog-mode-i.
    manager->ControllerSettings()->SetValueByName(std::string_view("JogModeDefault"), 1);
    manager->ControllerSettings()->PublishValues();
    DisconnectBoard();
    // Waits until the manager no longer reports a connection, then runs one timer tick by hand
    // before the panel refreshes from the manager.
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() != cncs_Connected; }));
    manager->UpdateTimerTick();
    frame->UpdateObjects();
    TAggButton* jog = frame->Button(mcbt_JogMode);
    EXPECT_EQ(jog->ImageEnabledName(), QStringLiteral("jog-mode-i"));
    // Disconnected, the jog button takes the disabled image colour for both its colours.
    EXPECT_EQ(jog->ImageEnabledColor(), kImageDisabled);
    EXPECT_EQ(jog->ImageDisabledColor(), kImageDisabled);
    TAggButton* probe = frame->Button(mcbt_Probe);
    EXPECT_FALSE(probe->isEnabled());
    EXPECT_EQ(probe->ImageEnabledName(), QStringLiteral("probe-off"));
    EXPECT_EQ(probe->ImageDisabledColor(), kProbeDisabled);
}

TEST_F(MainControlsBoardTest, AHiddenSettingKeepsTheSlotWithoutContents) {
    // Only the setting changes here; UpdateConfiguration, not UpdateObjects, is what applies it to
    // the buttons.
    manager->ProgramSettings()->Aux5Visible = false;
    frame->UpdateConfiguration();
    TAggButton* aux5 = frame->Button(TMainControlsButton(mcbt_Aux1 + 4));
    // A hidden setting empties the button but keeps it visible, so its slot in the panel stays
    // taken, while aux 4 next to it keeps its contents.
    EXPECT_TRUE(aux5->HideContents());
    EXPECT_TRUE(aux5->isVisible());
    EXPECT_FALSE(frame->Button(TMainControlsButton(mcbt_Aux1 + 3))->HideContents());
}

TEST_F(MainControlsBoardTest, ButtonsStartWithTheirImagesAndOnlyCycleButtonsHaveCaptions) {
    EXPECT_EQ(frame->Button(mcbt_StartFromLine)->objectName(), QStringLiteral("CNCStartFromLineButton"));
    // The caption holds a backslash followed by n as two characters, not a line break, because the
    // literal escapes the backslash.
    EXPECT_EQ(frame->Button(mcbt_StartFromLine)->text(), QStringLiteral("START\\nFROM LINE"));
    EXPECT_TRUE(frame->Button(mcbt_StartFromLine)->ShowCaption());
    EXPECT_EQ(frame->Button(mcbt_Stop)->text(), QStringLiteral("STOP"));
    EXPECT_EQ(frame->Button(TMainControlsButton(mcbt_Aux1 + 4))->objectName(),
              QStringLiteral("Function07Button"));
    EXPECT_EQ(MainControlsInitialImage(TMainControlsButton(mcbt_Aux1 + 4)), QStringLiteral("aux-5-off"));
    EXPECT_FALSE(frame->Button(mcbt_SpindleCW)->ShowCaption());
    // The probe has no action, and it starts disabled.
    EXPECT_EQ(frame->Action(mcbt_Probe), nullptr);
    EXPECT_FALSE(frame->Button(mcbt_Probe)->isEnabled());
    // The knobs sit at the top left, the buttons clear of them.
    ASSERT_NE(frame->OverridesFrame(), nullptr);
    EXPECT_EQ(frame->OverridesFrame()->pos(), QPoint(0, 0));
    // Every button from index 0 to mcbt_Count - 1 is checked against the knob frame's rectangle;
    // any overlap fails with that button's index.
    for (int i = 0; i < mcbt_Count; ++i)
        EXPECT_FALSE(
            frame->OverridesFrame()->geometry().intersects(frame->Button(TMainControlsButton(i))->geometry()))
            << i;
}
