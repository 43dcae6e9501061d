// The jog panel over the central manager and an emulated board: the step buttons and the
// step field, the refused step and its dialog, and the jogs whose release is lost.

#include "ManagerFixture.h"
#include "ZcBoardLog.h"

#include "osAggButtons.h"
#include "osClock.h"
#include "osControllerSettings.h"
#include "osJogControlsFrame.h"
#include "osKavroDataMonitor.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The indexes of the X+ and Y+ jog buttons as JogButton and Press take them; the rules test maps
// button 0 to X+ and button 2 to Y+.
constexpr int XPlus = 0;
constexpr int YPlus = 2;
// The jog bits of the output area's word 1 (bit 2n backward, 2n+1 forward of axis n).
constexpr uint32_t JogBitsMask = 0xFFF;
// X is axis 0, so its forward bit is 2*0+1 = bit 1, the value 2 inside JogBitsMask.
constexpr uint32_t XForwardBit = 1u << 1;

// Runs the real jog panel over the fixture's manager, and for some tests over a connected emulated
// board. The page owns the panel; frame only points into it.
class JogFrameTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
    }
    // The page goes first. The panel is its Qt child, so it is destroyed while the manager is
    // still whole.
    void TearDown() override {
        page.reset();
        if (manager) {
            // Clears any feature override a test installed, so it does not reach the fixture's
            // teardown.
            manager->SetAvailableFeaturesInputsHook(nullptr);
            manager->DetachActivities(false);
        }
        ManagerBoardTest::TearDown();
    }

    // Dereferences without a check, so it is only valid while the base fixture's manager exists.
    TJogManager& jog() { return *manager->JogManager(); }

    // The smallest movement of an axis (index 0 X ..) becomes Quantum thousandths.
    void SetQuantum(int axis, int32_t quantum) {
        TControllerSettings& s = *manager->ControllerSettings();
        // axis indexes this six-letter string, so only 0 to 5 are valid.
        const QString letter(QChar::fromLatin1("XYZABC"[axis]));
        // Axis type 1 for the first three axes and 2 for the other three.
        s.SetValueByName(std::string_view((letter + QStringLiteral("AxisType")).toStdString()),
                         axis < 3 ? 1 : 2);
        // The quantum is Measure divided by Pulse: quantum 5 gives Measure 5000 over Pulse 1000,
        // which is 5.
        s.SetValueByName(std::string_view((letter + QStringLiteral("Pulse")).toStdString()), 1000);
        s.SetValueByName(std::string_view((letter + QStringLiteral("Measure")).toStdString()),
                         1000 * quantum);
        // GetAxisQuantum counts axes from 1, hence axis + 1.
        ASSERT_EQ(manager->GetAxisQuantum(axis + 1), quantum);
    }

    // A page holding the panel, shown.
    void MakePanel() {
        page = std::make_unique<QWidget>();
        page->setObjectName(QStringLiteral("TestPage"));
        auto* layout = new QVBoxLayout(page.get());
        frame = new TJogControlsFrame(page.get(), *manager);
        layout->addWidget(frame);
        page->resize(1200, 800);
        page->show();
        // Waits for exposure so that the simulated mouse presses reach visible buttons.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        frame->UpdateAfterSoftOnShow();
    }

    // One machine cycle, then the refresh as the desktop's tick runs it.
    void Refresh() {
        // The machine cycle runs first, so the panel's refresh reads the state that cycle
        // produced.
        manager->UpdateTimerTick();
        frame->UpdateObjects();
    }

    void Press(int button) {
        TAggButton* b = frame->JogButton(button);
        // A press on a disabled button would do nothing, so the test fails here with the button's
        // name instead.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // A press with no release leaves the button held. Each test releases it later, or makes
        // the release be lost.
        QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    }

    // The jog bits of each accepted write of the output area that carried word 1.
    std::vector<uint32_t> JogBitsWritten() {
        std::vector<uint32_t> out;
        // The writes come in log order, so back() is the last value the board was sent.
        for (int32_t word : zctest::ElementWritten(board().Log(), "INTFMON.MonitorI", 2))
            out.push_back(uint32_t(word) & JogBitsMask);
        return out;
    }
    uint32_t OutputAreaJogBits() {
        // Reads word 1 as the manager holds it now, before any write has reached the board.
        return uint32_t(manager->KavroDataMonitor()->MonitorIWords().at(1)) & JogBitsMask;
    }

    // Resetting page destroys the panel, after which frame dangles; the lost-release test sets it
    // back to nullptr.
    std::unique_ptr<QWidget> page;
    TJogControlsFrame* frame = nullptr;
};

TEST_F(JogFrameTest, StepButtonsSetTheirModes) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    struct Case {
        int mainButton;
        TJogSpaceMode mode;
    };
    // Main buttons 8 to 11 are the 0.1, 0.01, 0.001 and CUSTOM steps, and 7 is FREE. FREE comes
    // last, so the loop ends back in free jogging.
    const Case cases[] = {
        {8, jsmdStepB}, {9, jsmdStepC}, {10, jsmdStepD}, {11, jsmdCustom}, {7, jsmdDisabled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainButton);
        TAggButton* b = frame->MainButton(c.mainButton);
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        EXPECT_EQ(jog().JogSpaceMode(), c.mode);
        // The click sets the mode at once, but the step field's state follows only on the next
        // refresh.
        Refresh();
        // Only the custom step may be typed in.
        EXPECT_EQ(frame->JogSpaceEdit()->isEnabled(), c.mode == jsmdCustom);
        EXPECT_EQ(frame->JogSpaceEdit()->isReadOnly(), c.mode != jsmdCustom);
    }
    EXPECT_EQ(frame->MainButton(8)->text(), QStringLiteral("0.1"));
    EXPECT_EQ(frame->MainButton(11)->text(), QStringLiteral("CUSTOM"));
}

TEST_F(JogFrameTest, TheStepFieldsColoursAreSetOnlyWhenItsEditabilityChanges) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    QLineEdit* edit = frame->JogSpaceEdit();
    class TPaletteChanges : public QObject {
    public:
        int Count = 0;
        // Counts palette changes and returns false, so the field still handles every event.
        bool eventFilter(QObject*, QEvent* Event) override {
            Count += Event->type() == QEvent::PaletteChange;
            return false;
        }
    } changes;
    QTest::mouseClick(frame->MainButton(8), Qt::LeftButton, {}, frame->MainButton(8)->rect().center());
    Refresh();
    // The filter goes on after the first refresh, which already applied the fixed-step look. The
    // next two unchanged refreshes must then set no palette.
    edit->installEventFilter(&changes);
    Refresh();
    Refresh();
    EXPECT_EQ(changes.Count, 0) << "a fixed step: the grey field is left alone";

    QTest::mouseClick(frame->MainButton(11), Qt::LeftButton, {}, frame->MainButton(11)->rect().center());
    ASSERT_EQ(jog().JogSpaceMode(), jsmdCustom);
    Refresh();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white)) << "the custom step shows at once";
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
    // Entering custom mode may change the palette more than once; only the count after that is
    // pinned down.
    const int changed = changes.Count;
    EXPECT_GE(changed, 1);
    // Two refreshes with the mode unchanged must add no palette change.
    Refresh();
    Refresh();
    EXPECT_EQ(changes.Count, changed);
}

TEST_F(JogFrameTest, TheCustomStepTakesAnExpressionAndARefusalShowsTheOldStep) {
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // Step action 4 is the CUSTOM button, following the FREE, 0.1, 0.01, 0.001, CUSTOM order.
    frame->StepAction(4)->trigger();
    ASSERT_EQ(jog().JogSpaceMode(), jsmdCustom);
    Refresh();
    QLineEdit* edit = frame->JogSpaceEdit();
    ASSERT_TRUE(edit->isEnabled());

    edit->setText(QStringLiteral("2*0.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The expression is evaluated: 2*0.5 is 1 mm, stored as 1000 thousandths, and the field shows
    // it back as 1.0.
    EXPECT_EQ(jog().JogSpaceCustom(), 1000);
    EXPECT_EQ(edit->text(), QStringLiteral("1.0"));
    Refresh();

    // Not a number, and above the 1000 mm bound.
    for (const char* text : {"abc", "1000.5"}) {
        SCOPED_TRACE(text);
        // Answers the refusal dialog with its first button before it is asked.
        seam->Expect(TaskDialogFirstButtonResult);
        const size_t before = seam->Asked().size();
        edit->setText(QLatin1StringView(text));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(seam->Asked().size(), before + 1) << "the entry helper tells why";
        // A refused entry keeps the step at 1000, and the field is put back to the old 1.0.
        EXPECT_EQ(jog().JogSpaceCustom(), 1000);
        EXPECT_EQ(edit->text(), QStringLiteral("1.0"));
    }
}

TEST_F(JogFrameTest, AStepBelowTheQuantumRefusesAndListsTheAxes150msLater) {
    // A quantum of 5 thousandths on X, Y and Z; the 0.001 step below is 1 thousandth, which is too
    // small.
    for (int axis = 0; axis < 3; ++axis)
        ASSERT_NO_FATAL_FAILURE(SetQuantum(axis, 5));
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    frame->StepAction(3)->trigger(); // 0.001
    ASSERT_EQ(jog().JogSpaceMode(), jsmdStepD);
    Refresh();
    const size_t asked = seam->Asked().size();

    // Disconnected, so the button is pressed through its handler.
    frame->JogButtonDown(frame->JogButton(XPlus));
    // The refused press sends no jog command and holds no button; it only arms the delayed
    // message.
    EXPECT_TRUE(jog().JogCommands().none());
    EXPECT_EQ(frame->HeldJogButton(), nullptr);
    EXPECT_TRUE(frame->ResolutionMessagePending());

    // One millisecond short of the delay, the timer tick must still show nothing.
    AdvanceManualClock(149);
    frame->ResolutionTimerTick();
    EXPECT_EQ(seam->Asked().size(), asked) << "not before 150 ms";

    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("NOT ENOUGHT AXIS RESOLUTION"));
    AdvanceManualClock(1);
    frame->ResolutionTimerTick();
    ASSERT_EQ(seam->Asked().size(), asked + 1);
    const TDialogRequest& r = seam->Asked().back();
    EXPECT_EQ(r.Instruction, QStringLiteral("JOG MOVEMENT NOT POSSIBLE:"));
    // The dialog text must equal what the rules' message builder gives for axis 0 once
    // DialogDisplayText has been applied.
    EXPECT_EQ(r.Content,
              DialogDisplayText(JogResolutionMessage(0, ReadJogAxesData(*manager), unmdMM).Content));
    const TJogAxesData axes = ReadJogAxesData(*manager);
    // An axis line appears exactly when that axis is enabled.
    for (int axis = 0; axis < 6; ++axis) {
        const QString line = QStringLiteral("\u00B7 %1 = ").arg(QChar::fromLatin1("XYZABC"[axis]));
        EXPECT_EQ(r.Content.contains(line), axes.Enabled[size_t(axis)]) << axis;
    }
    EXPECT_TRUE(r.Content.contains(QStringLiteral("\u00B7 X = 0.005\n\u00B7 Y = 0.005\n\u00B7 Z = 0.005\n")))
        << r.Content.toStdString();
    EXPECT_FALSE(frame->ResolutionMessagePending());

    // Free jogging checks nothing.
    frame->StepAction(0)->trigger();
    Refresh();
    frame->JogButtonDown(frame->JogButton(XPlus));
    frame->JogButtonUp(frame->JogButton(XPlus));
    EXPECT_FALSE(frame->ResolutionMessagePending());
    // Even a full second later no second dialog appears, so the free press armed nothing.
    AdvanceManualClock(1000);
    frame->ResolutionTimerTick();
    EXPECT_EQ(seam->Asked().size(), asked + 1);
}

// Each way a release can be lost while X+ is held stops the jog: the jog bits are clear in
// the output area and in what the board was sent last.
TEST_F(JogFrameTest, ALostReleaseStopsTheJog) {
    // The custom step suits X (quantum 1) but not Y (quantum 5): a press on Y opens the
    // resolution dialog while X+ is held.
    ASSERT_NO_FATAL_FAILURE(SetQuantum(0, 1));
    // The custom step of 2 set below is at least X's quantum of 1 but below Y's 5.
    ASSERT_NO_FATAL_FAILURE(SetQuantum(1, 5));
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    // Jogging starts only once the board has been reached and the state machine is idle.
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));

    struct Case {
        const char* what;
        TJogSpaceMode mode;
        // Loses the release of the held X+ in one way. It may also run its own assertions.
        std::function<void(JogFrameTest&)> lose;
    };
    const std::vector<Case> cases = {
        {"touch cancel", jsmdDisabled,
         [](JogFrameTest& t) {
             // A touch cancel sent straight to the held button.
             QPointingDevice* device = QTest::createTouchDevice();
             QTouchEvent cancel(QEvent::TouchCancel, device);
             QCoreApplication::sendEvent(t.frame->JogButton(XPlus), &cancel);
         }},
        {"focus lost", jsmdDisabled,
         [](JogFrameTest& t) {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(t.frame->JogButton(XPlus), &out);
         }},
        {"window deactivated", jsmdDisabled,
         [](JogFrameTest& t) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(t.page.get(), &deactivate);
         }},
        {"application deactivated", jsmdDisabled,
         [](JogFrameTest&) {
             QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
             QCoreApplication::sendEvent(qApp, &inactive);
         }},
        // A modal window blocks the page without taking the focus from the held button (a
        // window that shows without activation, or a window manager slow to activate it).
        {"a modal window blocks the page", jsmdDisabled,
         [](JogFrameTest& t) {
             QEvent blocked(QEvent::WindowBlocked);
             QCoreApplication::sendEvent(t.page.get(), &blocked);
         }},
        {"a modal window opens", jsmdDisabled,
         [](JogFrameTest&) {
             // A real application-modal dialog is shown and closed; the events processed in
             // between must end the jog.
             QDialog dialog;
             dialog.setWindowModality(Qt::ApplicationModal);
             dialog.show();
             QCoreApplication::processEvents();
             dialog.close();
         }},
        {"the resolution dialog opens", jsmdCustom,
         [](JogFrameTest& t) {
             // Y+ is refused by the resolution check while X+ stays held. The dialog opening after
             // the delay is what must stop X.
             t.frame->JogButtonDown(t.frame->JogButton(YPlus));
             ASSERT_TRUE(t.frame->ResolutionMessagePending());
             EXPECT_NE(t.frame->HeldJogButton(), nullptr) << "the refused press leaves X+ held";
             t.seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("NOT ENOUGHT AXIS RESOLUTION"));
             // Exactly the delay is enough for the tick to open the dialog.
             AdvanceManualClock(JogResolutionMessageDelay);
             t.frame->ResolutionTimerTick();
         }},
        {"the page hidden", jsmdDisabled, [](JogFrameTest& t) { t.page->hide(); }},
        {"the panel swapped out", jsmdDisabled, [](JogFrameTest& t) { t.frame->hide(); }},
        {"the button disabled by the refresh", jsmdDisabled,
         [](JogFrameTest& t) {
             // With no axis allowed to jog, the refresh disables X+ under the held finger.
             t.manager->SetAvailableFeaturesInputsHook(
                 [](TAvailableFeaturesInputs& in) { in.AxesJogEnabled = 0; });
             t.Refresh();
             EXPECT_FALSE(t.frame->JogButton(XPlus)->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only X may jog here, whatever the refresh case left.
        manager->SetAvailableFeaturesInputsHook([](TAvailableFeaturesInputs& in) { in.AxesJogEnabled = 1; });
        // Each case picks its own mode: CUSTOM only for the resolution case, FREE for the rest.
        jog().SetJogSpaceMode(c.mode);
        jog().SetJogSpaceCustom(2);
        // Each case builds a fresh panel, because the previous one was destroyed at the end of its
        // case.
        ASSERT_NO_FATAL_FAILURE(MakePanel());
        ASSERT_NO_FATAL_FAILURE(Refresh());
        // Clears the board's log so that JogBitsWritten sees only this case's writes.
        board().ClearLog();

        ASSERT_NO_FATAL_FAILURE(Press(XPlus));
        ASSERT_EQ(frame->HeldJogButton(), frame->JogButton(XPlus));
        // The output area changes at once; the board sees it only on a later write, hence the wait
        // that follows.
        ASSERT_EQ(OutputAreaJogBits(), XForwardBit);
        ASSERT_TRUE(zctest::WaitUntil([&] {
            const auto bits = JogBitsWritten();
            return !bits.empty() && bits.back() == XForwardBit;
        })) << "the board saw the press";

        c.lose(*this);
        // After the loss, four things must all hold: no held button, no command, cleared bits in
        // the output area and in the last write, and the board out of its jog state.
        EXPECT_EQ(frame->HeldJogButton(), nullptr);
        EXPECT_TRUE(jog().JogCommands().none());
        EXPECT_EQ(OutputAreaJogBits(), 0u);
        EXPECT_TRUE(zctest::WaitUntil([&] {
            const auto bits = JogBitsWritten();
            return !bits.empty() && bits.back() == 0;
        })) << "the board saw the release";
        EXPECT_TRUE(
            zctest::WaitUntil([&] { return board().machine().State() != boardsim::MachineState::Jog; }));
        // The finger comes up at last: nothing more to stop.
        QTest::mouseRelease(frame->JogButton(XPlus), Qt::LeftButton);
        EXPECT_TRUE(jog().JogCommands().none());
        // The page is dropped per case, and frame is cleared so it is not used dangling.
        page.reset();
        frame = nullptr;
    }
}

// The whole road of a jog against the emulated board, nothing faked: the board's own jog
// status offers X+, holding it moves the machine's X, letting go stops it.
TEST_F(JogFrameTest, HoldingXPlusJogsTheBoardsXUntilReleased) {
    ASSERT_NO_FATAL_FAILURE(ConnectBoard());
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
    // FREE mode, so holding the button jogs continuously instead of stepping.
    jog().SetJogSpaceMode(jsmdDisabled);
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    // Refreshes until the board's reported jog status enables X+; the button is off before that.
    ASSERT_TRUE(zctest::WaitUntil([&] {
        Refresh();
        return frame->JogButton(XPlus)->isEnabled();
    })) << "X+ offered in idle";
    EXPECT_TRUE(manager->AvailableFeatures().Contains(cncf_ExecuteJogX));

    // The X position before the press, for comparing the movement against.
    const int64_t start = board().machine().Positions()[0];
    ASSERT_NO_FATAL_FAILURE(Press(XPlus));
    // 1 m/min on the board's clock: a millimetre within a few polling rounds.
    ASSERT_TRUE(zctest::WaitUntil([&] { return board().machine().Positions()[0] > start + 1000; }, 10000))
        << "X moves while X+ is held";
    // Only X moves; Y stays at 0.
    EXPECT_EQ(board().machine().Positions()[1], 0);
    QTest::mouseRelease(frame->JogButton(XPlus), Qt::LeftButton, {},
                        frame->JogButton(XPlus)->rect().center());
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return board().machine().State() == boardsim::MachineState::Idle; }, 10000));
    const int64_t stopped = board().machine().Positions()[0];
    EXPECT_GT(stopped, start + 1000);
    // After 200 ms X must still be at the stop position, so the release ended the motion and did
    // not just slow it.
    QTest::qWait(200);
    EXPECT_EQ(board().machine().Positions()[0], stopped) << "X stays where the release stopped it";
}

} // namespace
