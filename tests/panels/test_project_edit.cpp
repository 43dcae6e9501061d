// The program edit page: what its actions allow, its button column, and the
// parts it hosts under and over the editor.

#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osGCodeEditorToolsFrame.h"
#include "osMachiningInfoFrame.h"
#include "osPageProjectEditFrame.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Inputs under which every action is allowed; each case below changes one or two fields.
TProjectEditInputs Ready() {
    TProjectEditInputs in;
    in.CanEdit = true;
    in.Modified = true;
    in.FileName = QStringLiteral("/tmp/part.ngc");
    in.EditorEmpty = false;
    in.CanExecuteProgramAnalysis = true;
    return in;
}

} // namespace

// Compiling turns all five off whatever else holds. A missing edit right, an unmodified file or an
// untitled file each turn off only Save. A running job turns off Save and Analysis. An empty
// editor or a refused analysis turns off only Analysis.
TEST(ProjectEditRules, ActionsByStateCompilingAndAccess) {
    // clang-format off
    struct Case {
        const char* Name; std::function<void(TProjectEditInputs&)> Change;
        TProjectEditEnables Expected; // Work, Work3D, Simulate, Save, Analysis
    };
    const Case cases[] = {
        {"ready",               [](auto&) {},                                  {true,  true,  true,  true,  true}},
        {"compiling",           [](auto& i) { i.Compiling = true; },           {false, false, false, false, false}},
        {"compiling, no right", [](auto& i) { i.Compiling = true; i.CanEdit = false; },
                                                                               {false, false, false, false, false}},
        {"without feature 7",   [](auto& i) { i.CanEdit = false; },            {true,  true,  true,  false, true}},
        {"job running",         [](auto& i) { i.InRun = true; },               {true,  true,  true,  false, false}},
        {"not modified",        [](auto& i) { i.Modified = false; },           {true,  true,  true,  false, true}},
        {"untitled",            [](auto& i) { i.FileName.clear(); },           {true,  true,  true,  false, true}},
        {"empty editor",        [](auto& i) { i.EditorEmpty = true; },         {true,  true,  true,  true,  false}},
        {"analysis refused",    [](auto& i) { i.CanExecuteProgramAnalysis = false; },
                                                                               {true,  true,  true,  true,  false}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TProjectEditInputs in = Ready();
        c.Change(in);
        const TProjectEditEnables e = EvaluateProjectEditActions(in);
        EXPECT_EQ(e.Work, c.Expected.Work);
        EXPECT_EQ(e.Work3D, c.Expected.Work3D);
        EXPECT_EQ(e.Simulate, c.Expected.Simulate);
        EXPECT_EQ(e.Save, c.Expected.Save);
        EXPECT_EQ(e.Analysis, c.Expected.Analysis);
    }
}

// The desktop, reduced to the views it was asked for.
struct TViewsDesktop : TStubDesktopManager {
    // Records each requested view in order instead of switching to it.
    void SetViewMode(TViewMode View) override { Views.push_back(View); }
    std::vector<TViewMode> Views;
};

class ProjectEditPageTest : public testing::Test {
protected:
    void SetUp() override {
        // The read lambda captures this and reads Inputs at call time, so assigning Inputs after
        // it still takes effect.
        Page = std::make_unique<TPageProjectEditFrame>(nullptr, Control, Desktop);
        Page->OnReadInputs = [this] { return Inputs; };
        Page->resize(1920, 1000);
        Inputs = Ready();
    }
    TFakeMachineControl Control;
    TViewsDesktop Desktop;
    TProjectEditInputs Inputs;
    std::unique_ptr<TPageProjectEditFrame> Page;
};

TEST_F(ProjectEditPageTest, TheRefreshAppliesTheRuleAndTheAccessRight) {
    // Inputs.CanEdit is true, yet the page's own access check refuses, so Save stays off: the page
    // combines its access right with the rule.
    Page->UpdateObjects();
    // No access levels without the manager's settings: the page may not save.
    EXPECT_FALSE(Page->CanEdit());
    EXPECT_FALSE(Page->FileSaveAction()->isEnabled());
    EXPECT_TRUE(Page->ShowWorkAction()->isEnabled());
    EXPECT_TRUE(Page->AnalysisAction()->isEnabled());

    Inputs.Compiling = true;
    Page->UpdateObjects();
    for (TAggButtonAction* a :
         {Page->ShowWorkAction(), Page->ShowWork3DAction(), Page->ShowWorkSimulateAction(),
          Page->FileSaveAction(), Page->AnalysisAction()})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The page never changes these.
    EXPECT_TRUE(Page->ShowEditToolsAction()->isEnabled());
    EXPECT_TRUE(Page->ShowMachiningInfoAction()->isEnabled());
    EXPECT_TRUE(Page->ShowWorkPlasmaAction()->isEnabled());
}

TEST_F(ProjectEditPageTest, TheColumnHasTenPlacesWithThePlasmaPageShown) {
    ASSERT_NE(Page->ButtonsManager(), nullptr);
    // There are ten places in the button column, with the plasma, simulate and work actions all
    // keeping their contents.
    EXPECT_EQ(Page->ButtonsManager()->Count(), 10);
    EXPECT_FALSE(Page->ShowWorkPlasmaAction()->HideContents());
    EXPECT_FALSE(Page->ShowWorkSimulateAction()->HideContents());
    EXPECT_FALSE(Page->ShowWorkAction()->HideContents());
}

TEST_F(ProjectEditPageTest, SimulateOpensTheSimulatorPageAsWorkOpensTheWorkPage) {
    Page->UpdateObjects();
    Page->ShowWorkSimulateAction()->trigger();
    Page->ShowWorkAction()->trigger();
    Page->ShowWorkPlasmaAction()->trigger();
    EXPECT_EQ(Desktop.Views,
              (std::vector<TViewMode>{vwmd_ProjectSimulate, vwmd_ProjectWork, vwmd_ProjectWorkPlasma}));
    // While compiling, triggering the disabled simulate action requests no view, so the list stays
    // at three.
    Inputs.Compiling = true;
    Page->UpdateObjects();
    Page->ShowWorkSimulateAction()->trigger();
    EXPECT_EQ(Desktop.Views.size(), 3u);
}

TEST_F(ProjectEditPageTest, TheEditorToolBarSitsUnderTheEditorAndTakesTheFocus) {
    Page->show();
    Page->activateWindow();
    // The window must be active before the focus check below can see the search field take focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Page.get()));
    TGCodeEditorToolsFrame* tools = Page->GCodeEditorToolsFrame();
    QWidget* bottom = Page->ContainersAreaBottom();
    QWidget* client = Page->ContainersAreaClient();
    ASSERT_EQ(tools->parentWidget(), bottom);
    EXPECT_EQ(Page->BaseInfoFrame()->parentWidget(), bottom);
    EXPECT_FALSE(tools->isVisible());
    EXPECT_EQ(bottom->height(), Page->BaseInfoFrame()->height());
    EXPECT_TRUE(Page->ShowEditToolsAction()->text().startsWith("SHOW EDIT"));

    // processEvents lets the show and the resize of the bottom area take effect before the
    // geometry is read.
    Page->ShowEditToolsAction()->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(tools->isVisible());
    // The bottom area grows by exactly the tool bar's height, and it shrinks back when the tool
    // bar hides.
    EXPECT_EQ(bottom->height(), Page->BaseInfoFrame()->height() + TGCodeEditorToolsFrame::FrameHeight);
    // Strip first, tool bar under it, both under the editor's area.
    EXPECT_GE(bottom->y(), client->y() + client->height());
    EXPECT_GE(tools->y(), Page->BaseInfoFrame()->y() + Page->BaseInfoFrame()->height());
    // Showing the tool bar hands focus to its search field, and the action text switches to the
    // hide wording with CRLF line breaks.
    EXPECT_EQ(QApplication::focusWidget(), tools->SearchTextEdit());
    EXPECT_EQ(Page->ShowEditToolsAction()->text(), "HIDE EDIT\r\nTOOLS");

    Page->ShowEditToolsAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(tools->isVisible());
    EXPECT_EQ(bottom->height(), Page->BaseInfoFrame()->height());
    EXPECT_TRUE(Page->ShowEditToolsAction()->text().startsWith("SHOW EDIT"));
}

TEST_F(ProjectEditPageTest, TheMachiningInformationShowsOverTheEditorsRightSide) {
    Page->show();
    QApplication::processEvents();
    // The panel starts hidden. Once shown, it sits in the same parent as the editor's host, inset
    // from that parent's right edge and top by the page's constants.
    QWidget* panel = Page->MachiningInfoPanel();
    EXPECT_FALSE(panel->isVisible());
    Page->ShowMachiningInfoAction()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    // In Qt a later sibling in the children list paints over earlier ones, so a higher index than
    // the editor host's puts the panel on top.
    const QWidget* area = panel->parentWidget();
    EXPECT_EQ(area, Page->ContainersAreaClient()->parentWidget());
    EXPECT_EQ(panel->x() + panel->width(), area->width() - TPageProjectEditFrame::MachiningInfoRight);
    EXPECT_EQ(panel->y(), TPageProjectEditFrame::MachiningInfoTop);
    EXPECT_EQ(Page->MachiningInfoFrame()->parentWidget(), panel);
    EXPECT_EQ(Page->ShowMachiningInfoAction()->text(), "HIDE\r\n\r\nMACHINING\r\nINFO");
    // On top of the editor's host.
    EXPECT_GT(area->children().indexOf(panel), area->children().indexOf(Page->ContainersAreaClient()));
}

TEST_F(ProjectEditPageTest, ThePageReadsTheMachineCyclesRecordAndAnalysesThroughTheControl) {
    // Without the read hook, the page builds its inputs from the fake control's record, so
    // changing that record drives the rule.
    Page->OnReadInputs = nullptr;
    Control.Record.EditorEmpty = false;
    Page->UpdateObjects();
    ASSERT_TRUE(Page->AnalysisAction()->isEnabled());
    Page->AnalysisAction()->trigger();
    // The analysis goes through the control and is recorded as exactly one call.
    EXPECT_EQ(Control.Calls, QStringList{QStringLiteral("ExecuteProgramAnalysis")});

    // Compiling in the record disables Analysis and Work, and the trigger on the disabled action
    // adds no call.
    Control.Record.InCompiling = true;
    Page->UpdateObjects();
    EXPECT_FALSE(Page->AnalysisAction()->isEnabled());
    EXPECT_FALSE(Page->ShowWorkAction()->isEnabled());
    Page->AnalysisAction()->trigger();
    EXPECT_EQ(Control.Calls.size(), 1);
}
