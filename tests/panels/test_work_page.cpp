// The work pages' widgets: the column's views, the panels they swap, the MDI toggle, the
// coordinates button, the commands the buttons call and the layout rule. The manager is
// made as the program makes it (its board stays unconnected); the desktop is a stub that
// records what the page asks of it.

#include "ManagerFixture.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"
#include "ZcTestFiles.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCInfoFrame.h"
#include "osCNCMessagesFrame.h"
#include "osDROFrame.h"
#include "osJogControlsFrame.h"
#include "osMainControlsFrame.h"
#include "osMDICommandsFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osProgramSettings.h"
#include "osUIButtonsManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Desktop stub that turns each file, view and tool request into one string in Calls, so a test can
// compare everything the page asked for as a single list. Requests that take a view append the
// view as its integer value.
class TRecordingDesktop : public TStubDesktopManager {
public:
    void FileNew() override { Calls << QStringLiteral("FileNew"); }
    void FileOpen(TViewMode View) override { Calls << QStringLiteral("FileOpen %1").arg(int(View)); }
    // Returns true so the page sees the save succeed.
    bool FileSave() override {
        Calls << QStringLiteral("FileSave");
        return true;
    }
    void FileSaveAs(TViewMode View) override { Calls << QStringLiteral("FileSaveAs %1").arg(int(View)); }
    void LastFiles(TViewMode View) override { Calls << QStringLiteral("LastFiles %1").arg(int(View)); }
    void SetViewMode(TViewMode View) override { Calls << QStringLiteral("SetViewMode %1").arg(int(View)); }
    void DefineToolInSpindle() override { Calls << QStringLiteral("DefineToolInSpindle"); }
    // The coordinates mode is held in Mode rather than logged, so the page reads back whatever it
    // last set. The starting value comdProgram is what makes the first caption "WCS MODE" in the
    // coordinates test.
    TCoordinatesMode GetCoordinatesMode() const override { return Mode; }
    void SetCoordinatesMode(TCoordinatesMode Value) override { Mode = Value; }
    QStringList Calls;
    TCoordinatesMode Mode = comdProgram;
};

// Fixture for one work page on the fixture's manager. Tests change settings before MakePage, or
// before UpdateConfiguration, to see their effect.
class WorkPageTest : public ManagerBoardTest {
public:
    // Stops early after a fatal failure in the base SetUp, because the manager may not be usable
    // then. Single homing puts HOMING ALL in slot 4 of MAIN and makes that button ask before
    // homing.
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        settings = manager->ProgramSettings();
        settings->HomingButtonType = hbmtSingle;
    }
    // The page is destroyed before the base tear-down, so it never outlives the manager it was
    // built on.
    void TearDown() override {
        page.reset();
        ManagerBoardTest::TearDown();
    }

    // T chooses the plain or the 3D page; both are held through the base pointer. The page is
    // sized and shown so geometry is laid out and isVisible can be true. Commands are replaced
    // only after construction, so only actions taken after MakePage reach these lambdas. Each
    // lambda logs its arguments and returns true, except the macro check, which returns
    // macroAllowed.
    template <typename T = TPageProjectWorkFrame> void MakePage() {
        page = std::make_unique<T>(nullptr, *manager, desktop);
        page->resize(1920, 1080);
        page->show();
        // Every manager call the buttons make is seen here.
        TWorkPageCommands& c = page->Commands();
        // The mask is cast to int so it prints as a number.
        c.ExecuteHoming = [this](int8_t Mask) {
            calls << QStringLiteral("ExecuteHoming %1").arg(int(Mask));
            return true;
        };
        c.ProgramPositionSet = [this](int Axis, double Value) {
            calls << QStringLiteral("ProgramPositionSet %1 %2").arg(Axis).arg(Value);
            return true;
        };
        c.ExecuteProgramAnalysis = [this] {
            calls << QStringLiteral("ExecuteProgramAnalysis");
            return true;
        };
        // Silent is logged as "silent" or "asking". The result is read from macroAllowed on each
        // call, so a test can change the answer after MakePage.
        c.EvaluateStartMacroRequirements = [this](const QString& Info, bool Silent) {
            calls << QStringLiteral("EvaluateStartMacroRequirements %1 %2")
                         .arg(Info, Silent ? QStringLiteral("silent") : QStringLiteral("asking"));
            return macroAllowed;
        };
        c.ExecuteMacro = [this](const QString& FileName) {
            calls << QStringLiteral("ExecuteMacro ") + FileName;
            return true;
        };
    }

    // The actions of the column's ten buttons (null for a blank one).
    std::vector<QAction*> Column() const {
        // Buttons come in slot order. A blank slot yields nullptr, so each index still matches its
        // slot.
        std::vector<QAction*> actions;
        for (const auto& b : page->ButtonsManager()->Buttons())
            actions.push_back(b ? b->Action() : nullptr);
        return actions;
    }
    // Reads the label that names the current view, for example "MAIN" or "-> PROGRAM".
    QString Title() const { return page->ButtonsViewReport()->text(); }
    // Maps a page action to its button in the column now shown. It is used to check decorations,
    // caption placement and images.
    TAggButton* ButtonOf(TWorkPageAction Action) const {
        return page->ButtonsManager()->GetButtonFromAction(page->Action(Action));
    }

    // Collects the button managers that a view switch replaces. It is declared before page, so it
    // is destroyed after the page.
    TUIButtonsManagerPurgatoryManager parking;
    // Declared before page, so the desktop the page was given outlives it.
    TRecordingDesktop desktop;
    TProgramSettings* settings = nullptr;
    std::unique_ptr<TPageProjectWorkFrame> page;
    QStringList calls;
    bool macroAllowed = true;
};

} // namespace

// On a new page the column holds ten slots. Slot 4 is HOMING ALL because of the single homing
// type, and slot 7 is blank. The main controls are the only lower panel shown, and the MDI toggle
// reads SHOW.
TEST_F(WorkPageTest, StartsOnMainWithTheControlsShownAndTheMDIHidden) {
    MakePage();
    EXPECT_EQ(page->ButtonsView(), uibw_Main);
    EXPECT_EQ(Title(), QStringLiteral("MAIN"));
    const auto column = Column();
    // Asserted because the indexing below needs ten entries.
    ASSERT_EQ(column.size(), 10u);
    EXPECT_EQ(column[0], page->Action(wpa_ShowWork3D));
    EXPECT_EQ(column[4], page->Action(wpa_HomingAll));
    EXPECT_EQ(column[7], nullptr);
    EXPECT_EQ(column[9], page->Action(wpa_Analysis));
    EXPECT_TRUE(page->MainControlsFrame()->isVisible());
    EXPECT_FALSE(page->JogControlsFrame()->isVisible());
    EXPECT_FALSE(page->MDICommandsFrame()->isVisible());
    EXPECT_FALSE(page->ContainersAreaRightBottom()->isVisible());
    EXPECT_EQ(page->Action(wpa_ShowMDICommands)->text(), QStringLiteral("SHOW"));
    // Sub-views carry the corner mark.
    EXPECT_EQ(ButtonOf(wpa_Program)->ButtonDecoratorType(), tadtRightTopTriangle);
    EXPECT_EQ(ButtonOf(wpa_ShowWork3D)->ButtonDecoratorType(), tadtNone);
    EXPECT_EQ(ButtonOf(wpa_Program)->CaptionPosition(), tatpBottom);
    // The plain page has no way to itself.
    EXPECT_EQ(page->Action(wpa_ShowWork), nullptr);
}

// Entering PROGRAM parks the MAIN column's manager and builds a new column whose slot 2 is FILE
// OPEN. Each of the two switches parks the column it replaces, so two managers are parked after
// Back.
TEST_F(WorkPageTest, SubViewsParkTheOldColumnAndBackReturnsToMain) {
    MakePage();
    TUIButtonsManager* main = page->ButtonsManager();
    page->ExecuteAction(wpa_Program);
    EXPECT_EQ(page->ButtonsView(), uibw_Program);
    EXPECT_EQ(Title(), QStringLiteral("-> PROGRAM"));
    EXPECT_TRUE(parking.Contains(main));
    EXPECT_EQ(Column()[2], page->Action(wpa_FileOpen));
    // Pressing the view shown does not rebuild it.
    TUIButtonsManager* program = page->ButtonsManager();
    page->ExecuteAction(wpa_Program);
    EXPECT_EQ(page->ButtonsManager(), program);
    page->ExecuteAction(wpa_Back);
    EXPECT_EQ(page->ButtonsView(), uibw_Main);
    EXPECT_EQ(Title(), QStringLiteral("MAIN"));
    EXPECT_EQ(parking.Count(), 2);
}

// The jog view hides the main controls and shows the jog panel in their place. Back swaps them
// again.
TEST_F(WorkPageTest, TheJogViewSwapsTheMainControlsForTheJogPanel) {
    MakePage();
    page->ExecuteAction(wpa_Jog);
    EXPECT_TRUE(page->JogControlsFrame()->isVisible());
    EXPECT_FALSE(page->MainControlsFrame()->isVisible());
    // Both sit at the same place, at the bottom left.
    EXPECT_EQ(page->JogControlsFrame()->geometry().bottom(), page->ContainersAreaClient()->height() - 1);
    EXPECT_EQ(page->MainControlsFrame()->geometry().bottom(), page->ContainersAreaClient()->height() - 1);
    page->ExecuteAction(wpa_Back);
    EXPECT_FALSE(page->JogControlsFrame()->isVisible());
    EXPECT_TRUE(page->MainControlsFrame()->isVisible());
}

// With one macro visible, it takes slot 0 of the MACRO view and shows its hint as its caption.
// When that macro is hidden and the configuration is refreshed, the view falls back to MAIN.
TEST_F(WorkPageTest, HidingTheLastMacroReturnsTheMacroViewToMain) {
    // Only the third macro is shown (the machine's defaults show others).
    for (bool TProgramSettings::*visible :
         {&TProgramSettings::Macro1Visible, &TProgramSettings::Macro2Visible,
          &TProgramSettings::Macro4Visible, &TProgramSettings::Macro5Visible,
          &TProgramSettings::Macro6Visible, &TProgramSettings::Macro7Visible,
          &TProgramSettings::Macro8Visible})
        settings->*visible = false;
    settings->Macro3Visible = true;
    settings->Macro3Hint = QStringLiteral("Probe Z");
    MakePage();
    page->ExecuteAction(wpa_Macro);
    ASSERT_EQ(page->ButtonsView(), uibw_Macro);
    EXPECT_EQ(Column()[0], page->Action(wpa_Macro03));
    EXPECT_EQ(page->Action(wpa_Macro03)->text(), QStringLiteral("Probe Z"));
    // A refresh with nothing changed must keep the MACRO view.
    page->UpdateConfiguration();
    EXPECT_EQ(page->ButtonsView(), uibw_Macro);
    settings->Macro3Visible = false;
    page->UpdateConfiguration();
    EXPECT_EQ(page->ButtonsView(), uibw_Main);
}

// A dialog seam answers one expected question at a time. Answering NO sends no command. Answering
// YES homes all axes.
TEST_F(WorkPageTest, HomingAllAsksOnlyWithTheSingleHomingButton) {
    MakePage();
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question")); // NO
        page->ExecuteAction(wpa_HomingAll);
        ASSERT_EQ(seam.Asked().size(), 1u);
        EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("Homing of all axes ?")));
    }
    // On failure, the streamed join lists the unexpected calls.
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Question")); // YES
        page->ExecuteAction(wpa_HomingAll);
    }
    // 63 is 1 + 2 + 4 + 8 + 16 + 32, the six axis bits that the single-axis buttons send one at a
    // time.
    EXPECT_EQ(calls, QStringList{QStringLiteral("ExecuteHoming 63")});
    // With the HOMING sub-view its HOMING ALL homes at once (an unexpected question fails).
    calls.clear();
    // Changed without UpdateConfiguration, so the action reads the homing type when it is
    // triggered. With no seam in scope, any question would fail the test.
    settings->HomingButtonType = hbmtFull;
    page->ExecuteAction(wpa_HomingAll);
    EXPECT_EQ(calls, QStringList{QStringLiteral("ExecuteHoming 63")});
}

// Homing buttons send one bit each, from X = 1 up to C = 32. Zero buttons send the axis number, 1
// to 6, with value 0. Calls is cleared before each case, so each action must make exactly one
// call.
TEST_F(WorkPageTest, AxisButtonsCallTheManagerWithTheirAxis) {
    MakePage();
    // clang-format off
    const struct { TWorkPageAction Action; const char* Call; } cases[] = {
        {wpa_HomingX, "ExecuteHoming 1"}, {wpa_HomingY, "ExecuteHoming 2"}, {wpa_HomingZ, "ExecuteHoming 4"},
        {wpa_HomingA, "ExecuteHoming 8"}, {wpa_HomingB, "ExecuteHoming 16"}, {wpa_HomingC, "ExecuteHoming 32"},
        {wpa_ZeroX, "ProgramPositionSet 1 0"}, {wpa_ZeroY, "ProgramPositionSet 2 0"},
        {wpa_ZeroZ, "ProgramPositionSet 3 0"}, {wpa_ZeroA, "ProgramPositionSet 4 0"},
        {wpa_ZeroB, "ProgramPositionSet 5 0"}, {wpa_ZeroC, "ProgramPositionSet 6 0"},
        {wpa_Analysis, "ExecuteProgramAnalysis"},
    };
    // clang-format on
    for (const auto& c : cases) {
        calls.clear();
        page->ExecuteAction(c.Action);
        // The streamed Call names the failing case.
        EXPECT_EQ(calls, QStringList{QLatin1StringView(c.Call)}) << c.Call;
    }
}

// Builds the commands from a fake machine control that answers false. Each command must return the
// control's answer, not a fixed true, and forward its arguments unchanged and in order.
TEST(WorkPageCommands, ThePageCommandsTheMachineControlItWasGiven) {
    TFakeMachineControl control;
    control.Answer = false;
    const TWorkPageCommands c = ControlWorkPageCommands(control);
    EXPECT_FALSE(c.ExecuteHoming(5));
    EXPECT_FALSE(c.ProgramPositionSet(2, 1.5));
    EXPECT_FALSE(c.ExecuteProgramAnalysis());
    EXPECT_FALSE(c.EvaluateStartMacroRequirements(QStringLiteral("Probe"), true));
    EXPECT_FALSE(c.ExecuteMacro(QStringLiteral("m1.ngc")));
    EXPECT_EQ(control.Calls,
              (QStringList{QStringLiteral("ExecuteHoming 5"), QStringLiteral("ProgramPositionSet 2 1.5"),
                           QStringLiteral("ExecuteProgramAnalysis"),
                           QStringLiteral("EvaluateStartMacroRequirements Probe true"),
                           QStringLiteral("ExecuteMacro m1.ngc")}));
}

// Macro 5's hint is passed as the info, with Silent false. A refusal stops there; when the macro
// is allowed, its file name is run next.
TEST_F(WorkPageTest, AMacroStartsOnlyWhenTheManagerAllowsIt) {
    settings->Macro5Hint = QStringLiteral("Tool change");
    settings->Macro5FileName = QStringLiteral("m5.ngc");
    MakePage();
    // Set after MakePage; the lambda reads the member at call time.
    macroAllowed = false;
    page->ExecuteAction(wpa_Macro05);
    EXPECT_EQ(calls, QStringList{QStringLiteral("EvaluateStartMacroRequirements Tool change asking")});
    calls.clear();
    macroAllowed = true;
    page->ExecuteAction(wpa_Macro05);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("EvaluateStartMacroRequirements Tool change asking"),
                                  QStringLiteral("ExecuteMacro m5.ngc")}));
}

// For both page kinds, every file action taken from PROGRAM returns to MAIN. The actions that take
// a view pass the page's own view mode. FILE NEW and FILE SAVE take none.
TEST_F(WorkPageTest, FileButtonsPassTheirOwnPageAndReturnToMain) {
    for (bool is3D : {false, true}) {
        SCOPED_TRACE(is3D ? "3D page" : "plain page");
        // Destroys the previous page before the next one is built. The call is harmless on the
        // first pass, when page is empty.
        page.reset();
        if (is3D)
            MakePage<TPageProjectWork3DFrame>();
        else
            MakePage();
        const int own = int(is3D ? vwmd_ProjectWork3D : vwmd_ProjectWork);
        desktop.Calls.clear();
        for (TWorkPageAction a : {wpa_FileNew, wpa_FileOpen, wpa_FileSave, wpa_FileSaveAs, wpa_LastFiles}) {
            // PROGRAM is entered again each time because every file action has just gone back to
            // MAIN.
            page->ExecuteAction(wpa_Program);
            page->ExecuteAction(a);
            EXPECT_EQ(page->ButtonsView(), uibw_Main);
        }
        EXPECT_EQ(desktop.Calls,
                  (QStringList{QStringLiteral("FileNew"), QStringLiteral("FileOpen %1").arg(own),
                               QStringLiteral("FileSave"), QStringLiteral("FileSaveAs %1").arg(own),
                               QStringLiteral("LastFiles %1").arg(own)}));
    }
}

// The plain page's 3D button asks the desktop for the 3D view mode. The 3D page has no 3D action;
// its slot 0 is a WORK button with image "work" that asks for the plain mode.
TEST_F(WorkPageTest, EachPageLeadsToTheOther) {
    MakePage();
    page->ExecuteAction(wpa_ShowWork3D);
    EXPECT_EQ(desktop.Calls, QStringList{QStringLiteral("SetViewMode %1").arg(int(vwmd_ProjectWork3D))});
    page.reset();
    desktop.Calls.clear();
    MakePage<TPageProjectWork3DFrame>();
    EXPECT_EQ(page->Action(wpa_ShowWork3D), nullptr);
    EXPECT_EQ(Column()[0], page->Action(wpa_ShowWork));
    EXPECT_EQ(page->Action(wpa_ShowWork)->text(), QStringLiteral("WORK"));
    EXPECT_EQ(ButtonOf(wpa_ShowWork)->ImageEnabledName(), QStringLiteral("work"));
    page->ExecuteAction(wpa_ShowWork);
    EXPECT_EQ(desktop.Calls, QStringList{QStringLiteral("SetViewMode %1").arg(int(vwmd_ProjectWork))});
}

// The MDI toggle shows the MDI frame and the bottom area at MDIAreaHeight, and shortens the right
// client by exactly that height. Its caption flips to HIDE. A second press hides both and restores
// SHOW.
TEST_F(WorkPageTest, ShowAndHideTheMDIPanel) {
    MakePage();
    // The height is read before the toggle, so it can be compared after the client shrinks.
    const int rightHeight = page->ContainersAreaRightClient()->height();
    page->ExecuteAction(wpa_ShowMDICommands);
    EXPECT_TRUE(page->MDICommandsFrame()->isVisible());
    EXPECT_TRUE(page->ContainersAreaRightBottom()->isVisible());
    EXPECT_EQ(page->ContainersAreaRightBottom()->height(), TPageProjectWorkFrame::MDIAreaHeight);
    EXPECT_EQ(page->Action(wpa_ShowMDICommands)->text(), QStringLiteral("HIDE"));
    EXPECT_EQ(page->ContainersAreaRightClient()->height(),
              rightHeight - TPageProjectWorkFrame::MDIAreaHeight);
    page->ExecuteAction(wpa_ShowMDICommands);
    EXPECT_FALSE(page->MDICommandsFrame()->isVisible());
    EXPECT_FALSE(page->ContainersAreaRightBottom()->isVisible());
    EXPECT_EQ(page->Action(wpa_ShowMDICommands)->text(), QStringLiteral("SHOW"));
}

// The coordinates button's caption and image name the current mode. Pressing it switches the
// desktop's mode and updates both.
TEST_F(WorkPageTest, TheCoordinatesButtonNamesTheModeShownAndSwitchesIt) {
    MakePage();
    TAggButton* button = ButtonOf(wpa_CoordinatesMode);
    ASSERT_TRUE(button);
    EXPECT_EQ(page->Action(wpa_CoordinatesMode)->text(), QStringLiteral("WCS MODE"));
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("work-part-zero"));
    page->ExecuteAction(wpa_CoordinatesMode);
    EXPECT_EQ(desktop.Mode, comdMachine);
    EXPECT_EQ(page->Action(wpa_CoordinatesMode)->text(), QStringLiteral("MCS MODE"));
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("machine-zero"));
    // The JOG view's button takes the image when its column is built.
    page->ExecuteAction(wpa_Jog);
    // Looked up again because the JOG column has its own button. That button starts with the image
    // of the mode already set.
    EXPECT_EQ(ButtonOf(wpa_CoordinatesMode)->ImageEnabledName(), QStringLiteral("machine-zero"));
    page->ExecuteAction(wpa_CoordinatesMode);
    EXPECT_EQ(desktop.Mode, comdProgram);
    EXPECT_EQ(ButtonOf(wpa_CoordinatesMode)->ImageEnabledName(), QStringLiteral("work-part-zero"));
}

// Writes an owner-executable script for external program slot 4 and replaces process start with a
// seam that logs the program and its joined arguments. In the FUNCTIONS view, slot 5 is blank and
// slot 8 holds program 4 with its hint as caption.
TEST_F(WorkPageTest, TheFourthExternalProgramSlotStartsTheFourthProgram) {
    const QString program =
        QDir(zctest::MakeSubDir(QStringLiteral("programs"))).filePath(QStringLiteral("tool4"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    settings->ExternalProgram4Visible = true;
    settings->ExternalProgram4Hint = QStringLiteral("Four");
    settings->ExternalProgram4FileName = program;
    settings->ExternalProgram4Parameters = QStringLiteral("--a b");
    QStringList started;
    TExternalProgramSeams seams;
    seams.StartDetached = [&](const QString& Program, const QStringList& Arguments, const QString&,
                              qint64* Pid) {
        started << Program + QLatin1Char(' ') + Arguments.join(u' ');
        // Fills the pid when the caller asks for one, as a started process would.
        if (Pid)
            *Pid = 42;
        return true;
    };
    // The seams in place before are kept and restored right after the trigger.
    const TExternalProgramSeams previous = SetExternalProgramSeams(seams);
    MakePage();
    page->ExecuteAction(wpa_Functions);
    const auto column = Column();
    EXPECT_EQ(column[5], nullptr);
    ASSERT_EQ(column[8], page->Action(wpa_ExternalProgram04));
    EXPECT_EQ(column[8]->text(), QStringLiteral("Four"));
    column[8]->trigger();
    SetExternalProgramSeams(previous);
    EXPECT_EQ(started, QStringList{program + QStringLiteral(" --a b")});
}

// The right area starts 2 px to the right of the read-out and runs to the area's right edge. For
// an area of width W and a read-out of width D, it spans x = D + 2 with width W - D - 2.
TEST_F(WorkPageTest, TheLayoutRulePlacesThePanelsAroundTheReadOut) {
    MakePage();
    page->UpdateAfterSoftOnShow();
    const QWidget* dro = page->DROFrame();
    const QWidget* area = page->ContainersArea();
    EXPECT_EQ(page->ContainersAreaRight()->width(), area->width() - dro->width() - 2);
    EXPECT_EQ(page->ContainersAreaRight()->x(), dro->width() + 2);
    // The CNC information fills the gap between the read-out and the main controls.
    const QRect info = page->CNCInfoFrame()->geometry();
    // The info frame starts on the row below the read-out. Its bottom at y - 2 leaves a one-pixel
    // row free above the main controls.
    EXPECT_EQ(info.top(), dro->geometry().bottom() + 1);
    EXPECT_EQ(info.bottom(), page->MainControlsFrame()->y() - 2);
    // A narrower page gives the right area less.
    page->resize(1600, 1000);
    EXPECT_EQ(page->ContainersAreaRight()->width(), area->width() - dro->width() - 2);
    EXPECT_EQ(page->MainControlsFrame()->geometry().bottom(), page->ContainersAreaClient()->height() - 1);
}

// A child filling the right client, as the desktop places its content, is moved by the layout. It
// ends up below the messages strip and above the base info strip, and keeps the full width.
TEST_F(WorkPageTest, WhatTheDesktopPutsInTheRightAreaSitsBetweenTheStrips) {
    MakePage();
    QWidget* host = page->ContainersAreaRightClient();
    auto* editor = new QWidget(host);
    editor->setGeometry(host->rect()); // as the desktop does
    page->UpdateAfterSoftOnShow();
    EXPECT_EQ(editor->y(), page->CNCMessagesFrame()->height());
    // geometry().bottom() + 1 is the editor's lower edge, which must equal the top of the base
    // info strip.
    EXPECT_EQ(editor->geometry().bottom() + 1, host->height() - page->BaseInfoFrame()->height());
    EXPECT_EQ(editor->width(), host->width());
}
