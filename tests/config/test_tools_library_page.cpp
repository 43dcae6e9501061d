// The tools library frame and the tool management edit page on the offscreen platform:
// commits typed into the real grid, the empty library, SAVE and the leave question.

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osMachineStatus.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osNGCTools.h"
#include "osPageToolManagementEditFrame.h"
#include "osSVGImagesRepository.h"
#include "osToolsLibraryFrame.h"
#include "osToolsLibraryRules.h"

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"
#include "ZcTap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTableView>
#include <QTest>

namespace {

class TDesktopRecorder : public TStubDesktopManager {
public:
    void SetViewMode(TViewMode View) override { Views.push_back(View); }
    void ApplyNGCTools(TNGCTools& Tools) override { Saved.reset(Tools.Clone()); }
    std::vector<TViewMode> Views;
    std::unique_ptr<TNGCTools> Saved;
};

TNGCTools TwoTools() {
    TNGCTools t;
    for (int i = 0; i < 2; ++i) {
        t.Add();
        t.SetToolID(i, i + 1);
        t.SetSlotID(i, i + 5);
        t.SetDiameter(i, 6);
    }
    return t;
}

// Opens the grid's editor on a cell, types Text and presses Enter.
void TypeInto(QTableView* Grid, int Row, int Column, const QString& Text) {
    Grid->setFocus();
    const QModelIndex index = Grid->model()->index(Row, Column);
    Grid->setCurrentIndex(index);
    Grid->edit(index);
    auto* editor = Grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on its next turn, the message comes on the one after.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The library with slots, filling Window, shown and active as on the page.
TToolsLibraryFrame* ShowLibrary(QWidget& Window, TNGCTools& Tools) {
    Window.resize(1200, 800);
    auto* frame = new TToolsLibraryFrame(
        Tools, true, [] { return smIdle; }, &Window);
    frame->resize(Window.size());
    Window.show();
    Window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    return frame;
}

TEST(ToolsLibraryFrame, DuplicateNumberShowsItsMessageAfterTheEditorClosed) {
    TNGCTools tools = TwoTools();
    QWidget window;
    TToolsLibraryFrame* frame = ShowLibrary(window, tools);
    ASSERT_FALSE(HasFailure());

    std::vector<TDialogRequest> asked;
    bool editorOpenWhenAsked = true;
    TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& R) {
        asked.push_back(R);
        editorOpenWhenAsked = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
        return 100;
    });
    TypeInto(frame->Grid(), 0, tlcToolID, QStringLiteral("2"));
    SetDialogAnswerer(previous);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, QStringLiteral("Entered value already used"));
    EXPECT_FALSE(editorOpenWhenAsked);
    EXPECT_EQ(tools.GetToolID(0), 1);
    EXPECT_EQ(frame->Grid()->model()->index(0, tlcToolID).data().toString(), QStringLiteral("1"));

    // "NAN" into a diameter: the format message, nothing stored.
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Invalid data format"));
    TypeInto(frame->Grid(), 1, tlcDiameter, QStringLiteral("NAN"));
    EXPECT_DOUBLE_EQ(tools.GetDiameter(1), 6);
    // A good one goes in, and the type panel shows it.
    TypeInto(frame->Grid(), 1, tlcDiameter, QStringLiteral("10+2.5"));
    EXPECT_DOUBLE_EQ(tools.GetDiameter(1), 12.5);
    frame->SelectTool(1, tlcDiameter);
    EXPECT_EQ(frame->ValueEdit(ngctty_Generic, 0)->text(), QStringLiteral("12.5"));
}

// A tap on a row, as the operator selects a tool: the panel under the grid shows that tool's
// type and values at once, without a key pressed or a cell edited.
TEST(ToolsLibraryFrame, ATapOnARowShowsItsToolParameters) {
    TNGCTools tools = TwoTools();
    tools.SetDiameter(1, 8.5);
    QWidget window;
    TToolsLibraryFrame* frame = ShowLibrary(window, tools);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(frame->SelectedToolIndex(), -1);
    ASSERT_FALSE(frame->TypePanels()->isVisible()) << "no tool chosen yet";

    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        ASSERT_NO_FATAL_FAILURE(zctest::TapItem(frame->Grid(), frame->Model()->index(row, tlcDiameter)));
        EXPECT_EQ(frame->SelectedToolIndex(), row);
        EXPECT_TRUE(frame->ToolTypeSelector()->isVisible());
        EXPECT_TRUE(frame->TypePanels()->isVisible());
        QLineEdit* diameter = frame->ValueEdit(ngctty_Generic, 0);
        ASSERT_NE(diameter, nullptr);
        EXPECT_TRUE(diameter->isVisible());
        EXPECT_EQ(diameter->text(), row == 1 ? QStringLiteral("8.5") : QStringLiteral("6.0"));
    }
}

TEST(ToolsLibraryFrame, DrillFieldsAndTypeChange) {
    TNGCTools tools = TwoTools();
    QWidget window;
    auto* frame = new TToolsLibraryFrame(
        tools, false, [] { return smIdle; }, &window);
    window.show();
    frame->SelectTool(0);
    EXPECT_FALSE(frame->ToolTypeSelector()->isHidden());
    frame->ToolTypeSelector()->setCurrentIndex(ngctty_Drill);
    EXPECT_EQ(tools.GetToolType(0), ngctty_Drill);
    QLineEdit* angle = frame->ValueEdit(ngctty_Drill, 4);
    ASSERT_NE(angle, nullptr);
    angle->setFocus();
    angle->setText(QStringLiteral("118"));
    QTest::keyClick(angle, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(tools.GetToolParam51(0), 118);
    // The slot column without slots: grey, empty, not editable.
    const QModelIndex slot = frame->Model()->index(0, tlcSlotID);
    EXPECT_TRUE(slot.data().toString().isEmpty());
    EXPECT_FALSE(frame->Model()->flags(slot) & Qt::ItemIsEditable);
    EXPECT_FALSE(frame->Action(tlaDisableAllSlots)->isEnabled());
    EXPECT_FALSE(frame->Action(tlaSortSlotID)->isEnabled());
}

// The panel of a tool shows its type's picture: the seven types with fields each their own
// shipped drawing; the types without fields none.
TEST(ToolsLibraryFrame, EachTypeShowsItsOwnPicture) {
    TSVGImagesRepository repository;
    TNGCTools tools = TwoTools();
    QWidget window;
    auto* frame = new TToolsLibraryFrame(
        tools, false, [] { return smIdle; }, &window);
    window.show();
    frame->SelectTool(0);
    QSet<QString> seen;
    for (int t = ngctty_Generic; t <= ngctty_Waterjet; ++t) {
        SCOPED_TRACE(t);
        frame->ToolTypeSelector()->setCurrentIndex(-1);
        tools.SetToolType(0, TNGCToolType(t));
        frame->UpdateView();
        // The picture widget has no meta-object of its own: found by its C++ type.
        TSVGImage* picture = nullptr;
        for (QWidget* w : frame->TypePanels()->currentWidget()->findChildren<QWidget*>())
            if (auto* image = dynamic_cast<TSVGImage*>(w))
                picture = image;
        if (t > ngctty_Plasma) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->isVisible());
        EXPECT_TRUE(QSvgRenderer(picture->SVGText().toUtf8()).isValid());
        seen.insert(picture->SVGText());
    }
    EXPECT_EQ(seen.size(), 7);
}

class ToolsPageTest : public ::testing::Test {
public:
    void SetUp() override {
        tools = TwoTools();
        control.Tools = &tools;
        // The run's table takes the page's, as the manager's does.
        control.TakeTools = [this](const TNGCTools& Page) {
            if (&Page != &tools)
                tools.Assign(Page);
        };
        control.Record.State = smIdle;
        window.resize(1920, 1080);
        page = new TPageToolManagementEditFrame(&window, control, desktop);
        page->resize(window.size());
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        page->UpdateObjects();
    }
    TAggButtonAction* Act(TToolsPageAction Id) { return page->Action(Id); }
    // The page's table, which the operator edits until SAVE.
    TNGCTools& Ours() const { return page->Session().Copy(); }

    TNGCTools tools;
    TFakeMachineControl control;
    TDesktopRecorder desktop;
    QWidget window;
    TPageToolManagementEditFrame* page = nullptr;
};

TEST_F(ToolsPageTest, DeletingEveryToolShowsTheEmptyLibraryAndYesBringsThemBack) {
    TToolsLibraryFrame* frame = page->ToolsLibraryFrame();
    while (Ours().Count() > 0) {
        frame->SelectTool(0);
        page->ExecuteAction(tpaDelete);
    }
    EXPECT_FALSE(frame->EmptyPanel()->isHidden());
    EXPECT_TRUE(frame->EmptyTopLabel()->text().contains(QStringLiteral("No Tools in Library !")));
    EXPECT_TRUE(frame->ParametersPanel()->isHidden());
    page->UpdateObjects();
    EXPECT_TRUE(Act(tpaSave)->isEnabled());

    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Question"));
    page->ExecuteAction(tpaCancel);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(
        seam.Asked()[0].Content.contains(QStringLiteral("There are unsaved changes in the page data.")));
    EXPECT_TRUE(Ours().IsEqualTo(TwoTools()));
    EXPECT_TRUE(tools.IsEqualTo(TwoTools()));
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
}

TEST_F(ToolsPageTest, SaveFollowsTheStateAndTheChanges) {
    EXPECT_FALSE(Act(tpaSave)->isEnabled());
    page->ExecuteAction(tpaAdd);
    page->UpdateObjects();
    EXPECT_TRUE(Act(tpaSave)->isEnabled());
    control.Record.State = smRun;
    page->UpdateObjects();
    EXPECT_FALSE(Act(tpaSave)->isEnabled());
    page->ExecuteAction(tpaSave);
    EXPECT_FALSE(desktop.Saved);

    control.Record.State = smIdle;
    TypeInto(page->ToolsLibraryFrame()->Grid(), 2, tlcToolID, QStringLiteral("20"));
    page->ExecuteAction(tpaSave);
    ASSERT_TRUE(desktop.Saved);
    EXPECT_EQ(desktop.Saved->Count(), 3);
    EXPECT_EQ(desktop.Saved->GetToolID(2), 20);
}

TEST_F(ToolsPageTest, QueryLeaveDecisions) {
    zctest::TDialogSeam seam;
    // Nothing changed: no question.
    EXPECT_TRUE(page->QueryLeave());
    // A job runs: leaves at once, the edit stays unsaved.
    Ours().SetDiameter(0, 9);
    control.Record.State = smRun;
    EXPECT_TRUE(page->QueryLeave());
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(0), 9);
    EXPECT_TRUE(seam.Asked().empty());
    // Idle: No keeps the page and the edit.
    control.Record.State = smIdle;
    seam.Expect(101, QStringLiteral("Question"));
    EXPECT_FALSE(page->QueryLeave());
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(0), 9);
    // A cell being typed commits before the question; Yes puts the old table back.
    seam.Expect(100, QStringLiteral("Question"));
    QTableView* grid = page->ToolsLibraryFrame()->Grid();
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(1, tlcDiameter);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());
    editor->setText(QStringLiteral("3"));
    EXPECT_TRUE(page->QueryLeave());
    EXPECT_EQ(seam.Asked().size(), 2u);
    EXPECT_TRUE(Ours().IsEqualTo(TwoTools()));
    // The strip's home button asks the same.
    Ours().SetDiameter(0, 9);
    seam.Expect(101, QStringLiteral("Question"));
    bool accepted = true;
    page->AlarmsWarningsFrame()->OnGoToMainHomeQuery(nullptr, accepted);
    EXPECT_FALSE(accepted);
}

// A job's end changes the run's table while the operator has typed: both reach the page and
// SAVE; the run's table itself waits for SAVE.
TEST_F(ToolsPageTest, AJobsChangeWhileThePageHoldsEditsIsKept) {
    TypeInto(page->ToolsLibraryFrame()->Grid(), 0, tlcDiameter, QStringLiteral("9"));
    EXPECT_DOUBLE_EQ(tools.GetDiameter(0), 6);
    tools.SetOffsetZ(1, -30);
    page->UpdateObjects();
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(0), 9);
    EXPECT_DOUBLE_EQ(Ours().GetOffsetZ(1), -30);
    EXPECT_TRUE(page->ToolsLibraryFrame()
                    ->Grid()
                    ->model()
                    ->index(1, tlcLength)
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("-30")));
    // An edit right after the job's end lands on the table that holds it.
    tools.SetOffsetZ(0, -31);
    TypeInto(page->ToolsLibraryFrame()->Grid(), 1, tlcDiameter, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(Ours().GetOffsetZ(0), -31);
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(1), 7);
    page->ExecuteAction(tpaSave);
    ASSERT_TRUE(desktop.Saved);
    EXPECT_TRUE(desktop.Saved->IsEqualTo(Ours()));
}

TEST_F(ToolsPageTest, SortViewAndBack) {
    EXPECT_EQ(page->ButtonsView(), TButtonsPageFrame::ButtonsViewMain);
    page->ExecuteAction(tpaSort);
    EXPECT_EQ(page->ButtonsView(), TPageToolManagementEditFrame::ButtonsViewSort);
    Ours().SetToolID(0, 9);
    page->ExecuteAction(tpaSortToolID);
    EXPECT_EQ(Ours().GetToolID(0), 2);
    page->ExecuteAction(tpaBack);
    EXPECT_EQ(page->ButtonsView(), TButtonsPageFrame::ButtonsViewMain);
}

} // namespace
