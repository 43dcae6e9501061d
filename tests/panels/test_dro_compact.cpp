// The compact read-out: the cells of present and absent axes, the tool line it leaves empty
// during a 3D scan, ghost digits of 11 places, and one dialog for presses within 200 ms.

#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osAxisOriginView.h"
#include "osClock.h"
#include "osDROCompactFrame.h"
#include "osDROInfoFrame.h"
#include "osUnitsUtils.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Counts the axis origin dialogs that show and closes each one at once.
class DialogCounter : public QObject {
public:
    // The filter sits on the application, so it sees the Show of a dialog whatever its parent. The
    // destructor removes it before the counter goes away.
    DialogCounter() { qApp->installEventFilter(this); }
    ~DialogCounter() override { qApp->removeEventFilter(this); }
    int Shown = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show)
            if (auto* view = qobject_cast<TAxisOriginView*>(Watched)) {
                ++Shown;
                // reject is queued with a zero-delay timer, so it runs on a later pass of the
                // event loop, after the show completes. Returning false lets the Show event go on
                // to the dialog.
                QTimer::singleShot(0, view, [view] { view->reject(); });
            }
        return false;
    }
};

class DROCompactTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock lets AdvanceManualClock step through the dialog delay. 0x3F sets the
        // homing bits of all six axes, though only three have type 1.
        UseManualClock();
        in.State = smIdle;
        in.HomingDone = 0x3F;
        in.AxisTypes = {1, 1, 1, 0, 0, 0};
    }
    void TearDown() override {
        // The providers and the clock are set through free functions and would otherwise carry
        // into later tests.
        SetUnitsPositionProvider({});
        UseRealClock();
    }
    std::unique_ptr<TDROCompactFrame> Make() {
        // The reader captures this and returns the current in at each call, so a test can change
        // the inputs after Make. The frame is refreshed and shown before it is returned.
        auto frame = std::make_unique<TDROCompactFrame>(nullptr, control, desktop, drocm_Program, true);
        frame->SetInputsReader([this] { return in; });
        frame->UpdateObjects();
        frame->show();
        return frame;
    }
    TFakeMachineControl control;
    TStubDesktopManager desktop;
    TDROInputs in;
};

} // namespace

TEST(DROCompactRules, AbsentAxesAreHatchedWithDisabledCaptionlessButtons) {
    TDROInputs in;
    in.State = smIdle;
    // 0x07 sets the homing bits of X, Y and Z, so those cells report avst_HomingDone.
    in.HomingDone = 0x07;
    in.AxisTypes = {1, 1, 1, 0, 5, 0}; // X, Y, Z; a gantry B has no cell either
    TDROCompactDisplay d = DROCompactDisplay(in, drocm_Program, true);
    for (int i = 0; i < 3; ++i) {
        const TDROCompactCell& c = d.Cells[size_t(i)];
        EXPECT_TRUE(c.Present);
        EXPECT_FALSE(c.Hatched);
        EXPECT_TRUE(c.ButtonEnabled);
        // The icon is looked up by the 1-based axis id, hence i + 1.
        EXPECT_EQ(c.ButtonIcon, DROWorkOriginIcon(i + 1));
        EXPECT_FALSE(c.ButtonShowsCaption);
        EXPECT_EQ(c.State, avst_HomingDone);
    }
    EXPECT_EQ(d.Cells[0].Caption, "X");
    for (int i = 3; i < 6; ++i) {
        const TDROCompactCell& c = d.Cells[size_t(i)];
        EXPECT_FALSE(c.Present);
        EXPECT_TRUE(c.Hatched);
        EXPECT_TRUE(c.Caption.isEmpty());
        EXPECT_FALSE(c.ButtonEnabled);
        EXPECT_TRUE(c.ButtonIcon.isEmpty());
        EXPECT_TRUE(c.ButtonCaption.isEmpty());
    }
    // Running: the buttons show the letter and no icon.
    in.State = smRun;
    d = DROCompactDisplay(in, drocm_Program, true);
    EXPECT_FALSE(d.Cells[0].ButtonEnabled);
    EXPECT_TRUE(d.Cells[0].ButtonShowsCaption);
    EXPECT_EQ(d.Cells[0].ButtonCaption, "X");
    EXPECT_TRUE(d.Cells[0].ButtonIcon.isEmpty());
    // The info fields add their height.
    EXPECT_EQ(DROCompactDisplay(in, drocm_Program, true).ClientHeight,
              DROCompactDisplay(in, drocm_Program, false).ClientHeight + TDROInfoFrame::FrameHeight - 2);
}

TEST(DROCompactRules, TheToolLineIsEmptyInAScanHereButNotInTheInfoBlock) {
    // A true second argument gives this frame's rule; when it is left out, a 3D scan still reads
    // the monitor.
    EXPECT_EQ(DROToolLineSource(smScan3D, true), drotls_None);
    EXPECT_EQ(DROToolLineSource(smScan3D), drotls_Monitor);
    for (TStateMachine s : {smInit, smHoming, smMeasureTool, smChangeTool})
        EXPECT_EQ(DROToolLineSource(s, true), drotls_None) << int(s);
    // Idle reads the monitor, while disconnected falls back to the parameters.
    EXPECT_EQ(DROToolLineSource(smIdle, true), drotls_Monitor);
    EXPECT_EQ(DROToolLineSource(smDisconnected, true), drotls_Parameters);
    TDROInfoInputs info;
    info.State = smScan3D;
    EXPECT_TRUE(DROInfoDisplay(info, true).ToolLineEmpty);
    EXPECT_FALSE(DROInfoDisplay(info).ToolLineEmpty);
}

TEST_F(DROCompactTest, CellsReachTheWidgetsAndElevenCharactersHaveNoGhost) {
    // The first provider gives positions per axis id: -1234567.5 for axis 1 and 12.5 for the
    // others. The other two return 0.
    SetUnitsPositionProvider({[](int Axis) { return Axis == 1 ? -1234567.5 : 12.5; }, [](int) { return 0.0; },
                              [](int) { return 0.0; }});
    auto frame = Make();
    EXPECT_EQ(frame->CaptionPanel(0)->text(), "X");
    EXPECT_TRUE(frame->CaptionPanel(3)->text().isEmpty());
    EXPECT_TRUE(frame->Hatched(3));
    EXPECT_FALSE(frame->Hatched(0));
    EXPECT_FALSE(frame->WorkOriginButton(4)->isEnabled());
    EXPECT_FALSE(frame->WorkOriginButton(4)->ShowCaption());
    EXPECT_TRUE(frame->WorkOriginButton(1)->isEnabled());
    // "-1234567.500" has 12 characters, "12.500" 6: eleven places in all.
    EXPECT_EQ(frame->PositionLabel(0)->text(), "-1234567.500");
    // Twelve characters already exceed the eleven places, so the ghost is all blanks, as wide as
    // the text.
    EXPECT_EQ(frame->PositionGhostLabel(0)->text(), QString(12, QLatin1Char(' ')));
    EXPECT_EQ(frame->PositionGhostLabel(1)->text(), QStringLiteral("00000") + QString(6, QLatin1Char(' ')));
    EXPECT_FALSE(frame->PositionLabel(3)->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->PositionLabel()->text(), "POSITION [ WCS.TCP ]");
    // X with A on the first line, Z with C on the third.
    EXPECT_EQ(frame->PositionPanel(0)->y(), frame->PositionPanel(3)->y());
    EXPECT_EQ(frame->PositionPanel(2)->y(), frame->PositionPanel(5)->y());
    // The value field lies left of the work-origin field in each cell.
    EXPECT_LT(frame->PositionPanel(0)->x(), frame->WorkOriginPanel(0)->x());
    EXPECT_FALSE(frame->InfoFrame()->isHidden());
}

TEST_F(DROCompactTest, TwoPressesWithinTheDelayOpenOneDialogBelowTheField) {
    auto frame = Make();
    DialogCounter dialogs;
    // The mouse-up takes the axis id (2, Y) while panels count from 0, so its field is
    // WorkOriginPanel(1).
    frame->WorkOriginButtonMouseUp(2);
    EXPECT_TRUE(frame->ShowDialogPending());
    AdvanceManualClock(150);
    // A second press within the delay neither restarts the delay nor switches the axis.
    frame->WorkOriginButtonMouseUp(3);
    // At 150 ms the delay has not run out, so the tick opens nothing; at 200 ms it does.
    frame->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 0);
    AdvanceManualClock(50);
    frame->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 1);
    ASSERT_NE(frame->AxisOriginView(), nullptr);
    EXPECT_EQ(frame->AxisOriginView()->AxisID(), 2); // the first press's axis
    EXPECT_TRUE(frame->AxisOriginView()->TouchKeyboardVisible());
    const QWidget* field = frame->WorkOriginPanel(1);
    // The dialog's right edge meets the field's bottom-right corner, and its top sits 2 pixels
    // below it.
    const QPoint corner = field->mapToGlobal(QPoint(field->width(), field->height()));
    EXPECT_EQ(frame->AxisOriginView()->geometry().right() + 1, corner.x());
    EXPECT_EQ(frame->AxisOriginView()->y(), corner.y() + 2);
    // The pending press was used up, so a further tick opens no second dialog.
    frame->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 1);
}
