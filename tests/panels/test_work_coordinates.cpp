// The work coordinates grid and page: cells to parameters, texts in both units, the state
// rule with its single read of the board's origin, choosing a system by touching its row,
// the button views and their enabling, RESET LINE, and the page's copy keeping up with the
// run's table.

#include "osPageWorkCoordinatesEditFrame.h"
#include "osWorkCoordinatesFrame.h"

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osNGCParameters.h"
#include "osUnitsUtils.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Holds a fixed units mode for the guard's lifetime. The destructor clears the provider so later
// tests fall back to the default.
struct TUnitsGuard {
    explicit TUnitsGuard(TUnitsMode Mode) {
        SetUnitsModeProvider([Mode] { return Mode; });
    }
    ~TUnitsGuard() { SetUnitsModeProvider(nullptr); }
};

// The pixel centre of a grid cell in viewport coordinates, for mouse events. It is only meaningful
// once the frame is shown and laid out.
QPoint CellCentre(const TWorkCoordinatesFrame& Frame, int Row, int Column) {
    return Frame.Grid()->visualRect(Frame.Model()->index(Row, Column)).center();
}

} // namespace

// From the cases: row 1 (G92) starts at 5211 and row 2 (G54) at 5221, and each row after that
// steps by 20, so row 3 column 2 is 5242. Columns 1 to 6 add 0 to 5. The header row, the header
// column, row 11 and column 7 all map to 0.
TEST(WorkCoordinatesRules, CellToParameter) {
    struct Case {
        int Row, Column;
        int32_t Parameter;
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, 5211}, {1, 6, 5216},   // G92
        {2, 1, 5221}, {2, 6, 5226},   // G54
        {3, 2, 5242},                 // G55 Y
        {10, 6, 5386},                // G59.3 C
        {0, 0, 0}, {0, 3, 0}, {4, 0, 0}, {11, 1, 0}, {1, 7, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(WorkCoordinatesParameter(c.Row, c.Column), c.Parameter) << c.Row << "," << c.Column;
    // Row headers pad the system name to a fixed width and then give its number, e.g. row 8 is
    // "G59.1   (7)". Column 4 is the A axis.
    EXPECT_EQ(WorkCoordinatesHeaderText(3, 0), QStringLiteral("G55      (2)"));
    EXPECT_EQ(WorkCoordinatesHeaderText(8, 0), QStringLiteral("G59.1   (7)"));
    EXPECT_EQ(WorkCoordinatesHeaderText(0, 4), QStringLiteral("A"));
    EXPECT_EQ(WorkCoordinatesPageParameters().size(), 62u);
}

TEST(WorkCoordinatesRules, DisplayAndEditTexts) {
    struct Case {
        double Value;
        TUnitsDataType Units;
        TUnitsMode Mode;
        const char* Display;
        const char* Edit;
    };
    // clang-format off
    const Case cases[] = {
        {0,        udtpSpace, unmdMM,   "0.0",      "0.0000"},
        {12.5,     udtpSpace, unmdMM,   "12.5",     "12.5000"},
        {-1.234567, udtpSpace, unmdMM,  "-1.234567", "-1.2346"},
        {25.4,     udtpSpace, unmdINCH, "1.0",      "1.0000"},
        {90,       udtpAngle, unmdINCH, "90.0",     "90.0000"},
        {NAN,      udtpSpace, unmdMM,   "NaN",      "NaN"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(WorkCoordinatesDisplayText(c.Value, c.Units, c.Mode), QLatin1String(c.Display))
            << c.Display;
        EXPECT_EQ(WorkCoordinatesEditText(c.Value, c.Units, c.Mode), QLatin1String(c.Edit)) << c.Edit;
    }
}

// Each case feeds a state and the previous CanSave and WCSEditable in and checks the step out. A
// read of the board's origin happens only in idle, alarm or safety when the previous WCSEditable
// was not ON, so the second idle case with flgsON reads nothing.
TEST(WorkCoordinatesRules, StateRuleOverTheFourGroups) {
    struct Case {
        TStateMachine State;
        bool CanSave;
        TFlagState Editable;
        bool SaveAfter;
        TFlagState EditableAfter;
        bool Read;
    };
    // clang-format off
    const Case cases[] = {
        // Without the board's answer: savable, the system choosable, nothing read.
        {smDisconnected, false, flgsUndefined, true,  flgsON,  false},
        {smWaitMainPower, false, flgsOFF,      true,  flgsON,  false},
        // Idle and its kin read once when coming from a frame that could not choose.
        {smIdle,         false, flgsUndefined, true,  flgsON,  true},
        {smAlarm,        false, flgsOFF,       true,  flgsON,  true},
        {smSafety,       true,  flgsOFF,       true,  flgsON,  true},
        {smIdle,         true,  flgsON,        true,  flgsON,  false},
        {smLimit,        true,  flgsON,        true,  flgsON,  false},
        // Motion and the simulator: neither saving nor choosing.
        {smRun,          true,  flgsON,        false, flgsOFF, false},
        {smSimulator,    true,  flgsON,        false, flgsOFF, false},
        {smJog,          false, flgsUndefined, false, flgsOFF, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const TWorkCoordinatesStep step = WorkCoordinatesStateStep(c.State, c.CanSave, c.Editable);
        EXPECT_EQ(step.CanSave, c.SaveAfter) << int(c.State);
        EXPECT_EQ(step.WCSEditable, c.EditableAfter) << int(c.State);
        EXPECT_EQ(step.ReadActiveOrigin, c.Read) << int(c.State);
    }
}

// With 5220 = 2 the G55 row is sent. X is 64.1 plus G92 X 0.29, which is 64.39 mm, or 64390 µm.
// -0.0004 mm rounds to 0, and A, 90.0006 degrees, becomes 90001.
TEST(WorkCoordinatesRules, BoardOffsetsAreRoundedAndNeverOutOfRange) {
    TNGCParameters p;
    p.SetValue(5220, 2);
    p.SetValue(5241, 64.1); // G55 X
    p.SetValue(5242, -0.0004);
    p.SetValue(5244, 90.0006); // A in degrees
    p.SetValue(5211, 0.29);    // G92 X
    int32_t number = 0;
    std::array<int32_t, 6> out{};
    // bad starts at -2 so that its value after a failure can only come from the call.
    int bad = -2;
    ASSERT_TRUE(WorkOriginMicrometres(p, number, out, bad));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(out, (std::array<int32_t, 6>{64390, 0, 0, 90001, 0, 0}));

    const std::array<int32_t, 6> before = out;
    // A NaN in G55 Z fails the call with bad = 2, the zero-based axis index, and leaves out as it
    // was.
    p.SetValue(5243, NAN);
    EXPECT_FALSE(WorkOriginMicrometres(p, number, out, bad));
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(out, before);
    p.SetValue(5243, 0);
    // G92 C of 3e6 mm is 3e9 µm, beyond int32, so axis 5 is reported.
    p.SetValue(5216, 3e6); // G92 C
    EXPECT_FALSE(WorkOriginMicrometres(p, number, out, bad));
    EXPECT_EQ(bad, 5);
}

TEST(WorkCoordinatesRules, ButtonViewsAndEnabling) {
    const TWorkCoordinatesPageButtons main = WorkCoordinatesViewButtons(wcbw_Main);
    EXPECT_EQ(main[0].Action, wca_Edit);
    EXPECT_TRUE(main[0].SubView);
    EXPECT_EQ(main[9].Action, wca_End);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(main[size_t(i)].Action, wca_None);
    const TWorkCoordinatesPageButtons edit = WorkCoordinatesViewButtons(wcbw_Edit);
    EXPECT_EQ(edit[0].Action, wca_ResetLine);
    EXPECT_EQ(edit[1].Action, wca_ResetAll);
    EXPECT_EQ(edit[8].Action, wca_Save);
    EXPECT_EQ(edit[9].Action, wca_Cancel);
    EXPECT_EQ(WorkCoordinatesViewTitle(wcbw_Edit), QStringLiteral("-> EDIT"));

    // An open cell editor disables RESET LINE, RESET ALL, SAVE and CANCEL, while EDIT and END stay
    // enabled. SAVE also needs CanSave.
    struct Case {
        TWorkCoordinatesAction Action;
        bool EditorOpen, CanSave, Enabled;
    };
    // clang-format off
    const Case cases[] = {
        {wca_Edit,      true,  false, true},  {wca_End,      true,  false, true},
        {wca_ResetLine, false, false, true},  {wca_ResetLine, true, true,  false},
        {wca_ResetAll,  true,  true,  false}, {wca_Cancel,   true,  true,  false},
        {wca_Cancel,    false, false, true},
        {wca_Save,      false, true,  true},  {wca_Save,     true,  true,  false},
        {wca_Save,      false, false, false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(WorkCoordinatesActionEnabled(c.Action, c.EditorOpen, c.CanSave), c.Enabled)
            << int(c.Action) << c.EditorOpen << c.CanSave;
}

class WorkCoordinatesGrid : public testing::Test {
protected:
    // Idle from the start, so constructing a frame triggers the one origin read.
    void SetUp() override { Control.Record.State = smIdle; }
    TFakeMachineControl Control;
    TNGCParameters Parameters;
};

// The board's number 3 is written into 5220. Further refreshes in idle do not read again until the
// state has left idle and returned.
TEST_F(WorkCoordinatesGrid, TheBoardsOriginIsReadOncePerEntryIntoIdle) {
    Control.OriginNumber = 3;
    TWorkCoordinatesFrame frame(nullptr, Control, Parameters);
    EXPECT_EQ(Control.Calls, QStringList({QStringLiteral("ReadActiveOriginNumber")}));
    EXPECT_EQ(Parameters.GetValue(5220), 3);
    EXPECT_TRUE(frame.CanSave());
    EXPECT_EQ(frame.WCSEditable(), flgsON);

    frame.UpdateObjects();
    EXPECT_EQ(Control.Calls.size(), 1);

    Control.Record.State = smRun;
    frame.UpdateObjects();
    EXPECT_FALSE(frame.CanSave());
    EXPECT_EQ(frame.WCSEditable(), flgsOFF);

    // Back in idle: read again; a number outside 1..9 leaves 5220.
    Control.OriginNumber = 12;
    Control.Record.State = smIdle;
    frame.UpdateObjects();
    EXPECT_EQ(Control.Calls.size(), 2);
    EXPECT_EQ(Parameters.GetValue(5220), 3);
}

TEST_F(WorkCoordinatesGrid, TouchingASystemMakesItActiveOnlyWhileEditingAndChoosable) {
    TWorkCoordinatesFrame frame(nullptr, Control, Parameters);
    frame.resize(700, 440);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // 5220 is set after construction so that the construction read does not decide the starting
    // system.
    Parameters.SetValue(5220, 1);

    // Not editing: the touch changes nothing.
    QTest::mousePress(frame.Grid()->viewport(), Qt::LeftButton, {}, CellCentre(frame, 8, 0));
    QTest::mouseRelease(frame.Grid()->viewport(), Qt::LeftButton, {}, CellCentre(frame, 8, 0));
    EXPECT_EQ(Parameters.GetValue(5220), 1);

    frame.SetCanEdit(true);
    QTest::mousePress(frame.Grid()->viewport(), Qt::LeftButton, {}, CellCentre(frame, 8, 0));
    QTest::mouseRelease(frame.Grid()->viewport(), Qt::LeftButton, {}, CellCentre(frame, 8, 0));
    EXPECT_EQ(Parameters.GetValue(5220), 7);
    // Choosing a system also sets 5112, here 59.1 for G59.1.
    EXPECT_DOUBLE_EQ(Parameters.GetValue(5112), 59.1);

    // The G92 row and the corner are no systems.
    frame.CellPressed(1, 0);
    frame.CellPressed(0, 0);
    EXPECT_EQ(Parameters.GetValue(5220), 7);

    // In a run the system cannot be chosen.
    Control.Record.State = smRun;
    frame.UpdateObjects();
    frame.CellPressed(3, 0);
    EXPECT_EQ(Parameters.GetValue(5220), 7);
}

// In inch mode, 25.4 mm shows as 1.0 and edits as 1.0000, and typing 2 stores 2 × 25.4 = 50.8 mm.
TEST_F(WorkCoordinatesGrid, ACellCommitsThroughTheCheckedEntryInTheShownUnits) {
    TUnitsGuard inch(unmdINCH);
    zctest::TDialogSeam seam;
    TWorkCoordinatesFrame frame(nullptr, Control, Parameters);
    frame.resize(700, 440);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    TWorkCoordinatesModel* model = frame.Model();
    const QModelIndex g55x = model->index(3, 1);
    Parameters.SetValue(5241, 25.4);
    EXPECT_EQ(g55x.data().toString(), QStringLiteral("1.0"));

    // Not editable outside EDIT.
    EXPECT_FALSE(model->flags(g55x) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(g55x, QStringLiteral("2"), Qt::EditRole));

    frame.SetCanEdit(true);
    // The delegate's line edit is found by its object name after edit() opens it on the current
    // cell.
    frame.Grid()->setCurrentIndex(g55x);
    frame.Grid()->edit(g55x);
    auto* line = frame.Grid()->findChild<QLineEdit*>(QStringLiteral("WorkCoordinatesCellEdit"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("1.0000"));
    EXPECT_TRUE(frame.EditorOpen());
    line->setText(QStringLiteral("2"));
    QTest::keyClick(line, Qt::Key_Return);
    // The delegate commits on the next turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.EditorOpen());
    EXPECT_DOUBLE_EQ(Parameters.GetValue(5241), 50.8);

    // A comma is refused with the entry dialog and the value stays; "nan" is allowed.
    seam.Expect(0, QStringLiteral("Invalid data format"));
    // The comma form is refused with one entry dialog, which the seam records in Asked().
    EXPECT_FALSE(model->setData(g55x, QStringLiteral("1,5"), Qt::EditRole));
    EXPECT_DOUBLE_EQ(Parameters.GetValue(5241), 50.8);
    EXPECT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(model->setData(g55x, QStringLiteral("nan"), Qt::EditRole));
    EXPECT_TRUE(std::isnan(Parameters.GetValue(5241)));
    // Angles are not converted.
    EXPECT_TRUE(model->setData(model->index(3, 4), QStringLiteral("90"), Qt::EditRole));
    EXPECT_DOUBLE_EQ(Parameters.GetValue(5244), 90.0);
}

class WorkCoordinatesPage : public testing::Test {
protected:
    // Disconnected, and the control's parameters point at Run, the run's table, with system 1
    // active.
    void SetUp() override {
        Control.Record.State = smDisconnected;
        Control.Parameters = &Run;
        Run.SetValue(5220, 1);
    }
    TFakeMachineControl Control;
    TStubDesktopManager Desktop;
    TNGCParameters Run;
};

TEST_F(WorkCoordinatesPage, EditViewResetLineAndEnablingWithAnOpenEditor) {
    TPageWorkCoordinatesEditFrame page(nullptr, Control, Desktop);
    page.resize(1600, 980);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    TWorkCoordinatesFrame* grid = page.WorkCoordinatesFrame();
    EXPECT_EQ(page.ButtonsView(), int(wcbw_Main));
    EXPECT_FALSE(grid->CanEdit());

    page.ExecuteAction(wca_Edit);
    EXPECT_EQ(page.ButtonsView(), int(wcbw_Edit));
    EXPECT_TRUE(grid->CanEdit());
    // The G92 row gets nonzero values so that RESET LINE's effect shows, and 5221 is a G54 value
    // it must not touch.
    for (int p = 5211; p <= 5216; ++p)
        page.Parameters().SetValue(p, p);
    page.Parameters().SetValue(5221, 4);
    grid->Grid()->setCurrentIndex(grid->Model()->index(1, 3));
    // The current cell is row 1, column 3, yet the whole G92 row, 5211 to 5216, is zeroed.
    page.ExecuteAction(wca_ResetLine);
    for (int p = 5211; p <= 5216; ++p)
        EXPECT_EQ(page.Parameters().GetValue(p), 0) << p;
    EXPECT_EQ(page.Parameters().GetValue(5221), 4);
    // The run's table is untouched before SAVE.
    EXPECT_EQ(Run.GetValue(5211), 0);

    page.UpdateObjects();
    EXPECT_TRUE(page.Action(wca_Save)->isEnabled());
    grid->Grid()->edit(grid->Model()->index(2, 1));
    ASSERT_TRUE(grid->EditorOpen());
    page.UpdateObjects();
    for (TWorkCoordinatesAction a : {wca_ResetLine, wca_ResetAll, wca_Save, wca_Cancel})
        EXPECT_FALSE(page.Action(a)->isEnabled()) << int(a);
    // With the editor open the action is disabled, and executing it changes nothing.
    page.ExecuteAction(wca_ResetAll);
    EXPECT_EQ(page.Parameters().GetValue(5221), 4);

    // In a run SAVE is off, though values can still be typed.
    QTest::keyClick(grid->Grid()->findChild<QLineEdit*>(QStringLiteral("WorkCoordinatesCellEdit")),
                    Qt::Key_Escape);
    Control.Record.State = smRun;
    page.UpdateObjects();
    EXPECT_FALSE(page.Action(wca_Save)->isEnabled());
    EXPECT_TRUE(page.Action(wca_ResetAll)->isEnabled());
    EXPECT_TRUE(grid->Model()->flags(grid->Model()->index(2, 1)) & Qt::ItemIsEditable);
}

// A refresh takes a run value that changed since the page's last look, here 5221, and keeps the
// operator's 5241. A run value unchanged since that look does not overwrite an operator's edit.
TEST_F(WorkCoordinatesPage, OutsideChangesReachTheCopyAndTheOperatorsEditsStay) {
    Run.SetValue(5221, 1);
    Run.SetValue(5241, 2);
    TPageWorkCoordinatesEditFrame page(nullptr, Control, Desktop);
    page.ExecuteAction(wca_Edit);
    page.Parameters().SetValue(5241, 64.1); // the operator's G55 X

    // A touch-off through the read-out sets G54 X and the active system in the run's table.
    Run.SetValue(5221, 12.5);
    Run.SetValue(5220, 1);
    page.UpdateObjects();
    EXPECT_EQ(page.Parameters().GetValue(5221), 12.5);
    EXPECT_EQ(page.Parameters().GetValue(5241), 64.1);

    // Unchanged since the last look: the operator's value is not overwritten.
    page.Parameters().SetValue(5221, 7);
    page.UpdateObjects();
    EXPECT_EQ(page.Parameters().GetValue(5221), 7);

    // CANCEL takes the run's table back and returns to MAIN.
    page.ExecuteAction(wca_Cancel);
    EXPECT_EQ(page.ButtonsView(), int(wcbw_Main));
    EXPECT_EQ(page.Parameters().GetValue(5241), 2);
    EXPECT_EQ(page.Parameters().GetValue(5221), 12.5);
}
