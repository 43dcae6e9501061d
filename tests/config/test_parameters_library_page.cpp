// The parameters library page on the offscreen platform: go-to, a value typed into the
// real grid, SAVE with what a job booked meanwhile, CANCEL, and the protected section.

#include "osAggButtons.h"
#include "osMachineStatus.h"
#include "osNGCParameters.h"
#include "osPageParametersLibraryFrame.h"
#include "osParametersLibraryFrame.h"
#include "osParametersLibraryRules.h"

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTabWidget>
#include <QTest>

namespace {

// Every view switch is recorded, and the parameters handed to ApplyNGCParameters are cloned, so
// the test sees exactly what SAVE delivered even if the page's copy changes afterwards.
class TDesktopRecorder : public TStubDesktopManager {
public:
    void SetViewMode(TViewMode View) override { Views.push_back(View); }
    void ApplyNGCParameters(TNGCParameters& Parameters) override { Saved.reset(Parameters.Clone()); }
    std::vector<TViewMode> Views;
    std::unique_ptr<TNGCParameters> Saved;
};

class ParametersPageTest : public ::testing::Test {
public:
    // The fake control's table is the live one and its state is idle. The window is shown and must
    // become active before typing, because key clicks go to the focused editor. UpdateObjects runs
    // before the frame is fetched.
    void SetUp() override {
        control.Parameters = &live;
        control.Record.State = smIdle;
        window.resize(1920, 1080);
        page = new TPageParametersLibraryFrame(&window, control, desktop);
        page->resize(window.size());
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        page->UpdateObjects();
        frame = page->ParametersLibraryFrame();
    }
    // SelectedRow counts from 1 and model rows from 0. The editor is found in the viewport, and
    // selectAll makes the typed text replace the old value. Return commits the edit, and the
    // processEvents passes deliver the queued commit.
    void TypeValue(const QString& Text) {
        QTableView* grid = frame->Grid(frame->CurrentTab());
        grid->setFocus();
        const QModelIndex cell = grid->model()->index(frame->SelectedRow() - 1, pcValue);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TNGCParameters live;
    TFakeMachineControl control;
    TDesktopRecorder desktop;
    QWidget window;
    TPageParametersLibraryFrame* page = nullptr;
    TParametersLibraryFrame* frame = nullptr;
};

TEST_F(ParametersPageTest, GoToMovesToTheNumbersTabAndRow) {
    // 4500 lands in the shared tab at row 501, so that tab's block starts at 4000.
    frame->GoToParameterText(QStringLiteral("4500"));
    EXPECT_EQ(frame->CurrentTab(), ptShared);
    EXPECT_EQ(frame->SelectedRow(), 501);
    EXPECT_EQ(frame->GoToField()->text(), QStringLiteral("4500"));
    // 7000 is in no tab: the bounds of the shown tab, and nothing moves.
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Entered value out of bounds"));
    // 7000 lies in no tab. The dialog reports the shown tab's upper bound, 4999, and the tab and
    // row stay as they were.
    frame->GoToParameterText(QStringLiteral("7000"));
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Details.contains(QStringLiteral("4999")));
    EXPECT_EQ(frame->CurrentTab(), ptShared);
    EXPECT_EQ(frame->SelectedRow(), 501);
    // A tab change sets the block start.
    frame->Tabs()->setCurrentIndex(ptSystem);
    // Choosing the system tab sets the go-to number to that block's first number, 5000.
    EXPECT_EQ(frame->GoToParameter(), 5000);
}

TEST_F(ParametersPageTest, TypedValueIsSavedWithWhatAJobBookedMeanwhile) {
    // SAVE stays disabled until something is edited.
    EXPECT_FALSE(page->SaveAction()->isEnabled());
    frame->GoToParameterText(QStringLiteral("150"));
    ASSERT_EQ(frame->SelectedRow(), 51);
    // "2*3" is evaluated, and 6 lands only in the session copy.
    TypeValue(QStringLiteral("2*3"));
    EXPECT_DOUBLE_EQ(page->Session().Copy().GetValue(150), 6);
    EXPECT_EQ(live.GetState(150), npstUndefined); // nothing reaches the run's table before SAVE
    page->UpdateObjects();
    EXPECT_TRUE(page->SaveAction()->isEnabled());
    // While the machine runs, SAVE is disabled again, and idle enables it once more.
    control.Record.State = smRun;
    page->UpdateObjects();
    EXPECT_FALSE(page->SaveAction()->isEnabled());
    control.Record.State = smIdle;

    live.SetValue(5221, 5); // "G10 L2 P1 X5" booked by a job
    // SAVE hands the desktop the copy with the typed 150, merged with the 5221 the job set in the
    // live table after the edit.
    page->ActionExecute(page->SaveAction());
    ASSERT_TRUE(desktop.Saved);
    EXPECT_DOUBLE_EQ(desktop.Saved->GetValue(150), 6);
    EXPECT_DOUBLE_EQ(desktop.Saved->GetValue(5221), 5);
}

TEST_F(ParametersPageTest, CancelLeavesTheRunsTableAlone) {
    frame->GoToParameterText(QStringLiteral("150"));
    TypeValue(QStringLiteral("7"));
    // CANCEL only switches back to the home view. The live table keeps 150 undefined and nothing
    // is saved.
    page->ActionExecute(page->CancelAction());
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
    EXPECT_EQ(live.GetState(150), npstUndefined);
    EXPECT_FALSE(desktop.Saved);
}

TEST_F(ParametersPageTest, NextAndPreviousFollowTheInterestingNumbers) {
    // Only 150 and 160 hold values, at rows 51 and 61. From 150, Next reaches 61, and then no
    // later row remains.
    page->Session().Copy().SetValue(150, 1);
    page->Session().Copy().SetValue(160, 1);
    frame->GoToParameterText(QStringLiteral("150"));
    page->UpdateObjects();
    EXPECT_TRUE(page->NextAction()->isEnabled());
    page->ActionExecute(page->NextAction());
    EXPECT_EQ(frame->SelectedRow(), 61);
    page->UpdateObjects();
    EXPECT_FALSE(page->NextAction()->isEnabled());
    EXPECT_TRUE(page->PrevAction()->isEnabled());
}

} // namespace
