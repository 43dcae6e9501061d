// The tool changer's page on the offscreen platform over a machine control without a
// manager: the slot columns and their bar, marks and the MDI texts sent, tool numbers typed
// into the slots, "Add Tool", the button views and the leave question.

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osMachineStatus.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osPageATCManagementFrame.h"
#include "osSVGImagesRepository.h"
#include "osToolsLibraryFrame.h"
#include "osToolsLibraryRules.h"
#include "osToolsSetupFrame.h"
#include "osUIButtonsManager.h"

#include "ShippedStyle.h"

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"
#include "ZcLogCapture.h"
#include "ZcScreenAudit.h"
#include "ZcStubDesktopManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <string>

namespace {

class TDesktopRecorder : public TStubDesktopManager {
public:
    void SetViewMode(TViewMode View) override { Views.push_back(View); }
    void ApplyNGCTools(TNGCTools& Tools) override { Saved.reset(Tools.Clone()); }
    std::vector<TViewMode> Views;
    std::unique_ptr<TNGCTools> Saved;
};

// A machine control whose cycle record can be made unreadable.
class TControl : public TFakeMachineControl {
public:
    const TMachineStatus& Status() const override {
        if (!Unreadable.empty())
            throw std::runtime_error(Unreadable);
        return Record;
    }
    std::string Unreadable;
};

// Tools 7 in slot 2, 12 in slot 3, 9 in slot 5, 4 without a slot.
TNGCTools ChangerTools() {
    TNGCTools t;
    const int rows[][2] = {{7, 2}, {12, 3}, {9, 5}, {4, 0}};
    for (const auto& r : rows) {
        const int i = t.Add();
        t.SetToolID(i, r[0]);
        t.SetSlotID(i, r[1]);
        t.SetDiameter(i, 6);
    }
    return t;
}

// Opens the editor of a cell, types Text and presses Enter.
void TypeInto(QTableView* Grid, int Row, int Column, const QString& Text) {
    Grid->setFocus();
    const QModelIndex index = Grid->model()->index(Row, Column);
    Grid->setCurrentIndex(index);
    Grid->edit(index);
    auto* editor = Grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on its next turn, a message comes on the one after.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class ATCPageTest : public ::testing::Test {
public:
    void SetUp() override {
        tools = ChangerTools();
        parameters.SetValue(6060, 12);
        board.SetValueByName(std::string_view("ToolChangeType"), 1);
        board.SetValueByName(std::string_view("EnableSlotID"), 1);
        control.Tools = &tools;
        // The run's table takes the page's, as the manager's does.
        control.TakeTools = [this](const TNGCTools& Page) {
            if (&Page != &tools)
                tools.Assign(Page);
        };
        control.Parameters = &parameters;
        control.Board = &board;
        control.Record.State = smIdle;
        control.Record.CanExecuteMacro = true;
        ASSERT_TRUE(macros.isValid());
        control.Record.Folders.Macros = macros.path() + QLatin1Char('/');
    }
    void AddMacro(const char* Name) {
        QFile file(macros.path() + QLatin1Char('/') + QLatin1String(Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("M99\n");
    }
    void Open() {
        window.resize(1920, 1080);
        page = new TPageATCManagementFrame(&window, control, desktop);
        page->resize(window.size());
        page->show();
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        page->UpdateObjects();
        setup = page->ToolsSetupFrame();
    }
    QTableView* Slots() const { return setup->SlotsGrid(); }
    // The page's table, which the operator edits until SAVE.
    TNGCTools& Ours() const { return page->Session().Copy(); }
    QStringList MDI() const { return control.Calls.filter(QStringLiteral("ExecuteMDI")); }

    TNGCTools tools;
    TNGCParameters parameters;
    TControllerSettings board;
    TControl control;
    TDesktopRecorder desktop;
    QTemporaryDir macros;
    QWidget window;
    TPageATCManagementFrame* page = nullptr;
    TToolsSetupFrame* setup = nullptr;
};

TEST_F(ATCPageTest, TheSlotsFrameAndItsButtonsAreWholeAndReadableInTheShippedStyles) {
    TSVGImagesRepository images;
    // Ten slots: as many as the grid shows (more scroll with the frame's own bar).
    parameters.SetValue(6060, 10);
    for (const char* name : {"atcm_manual_load_unload_position.ngc", "atcm_manual_release.ngc",
                             "atcm_open_close_cart.ngc", "atcm_pick_place_tool.ngc", "atcm_preset_tools.ngc"})
        AddMacro(name);
    for (const char* style : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(style);
        TShippedStyle shipped(style);
        Open();
        const QWidget* column = page->ButtonsViewArea();
        for (const zctest::TScreenFinding& f : zctest::AuditScreen(&window))
            if (f.Widget &&
                (f.Widget == setup || setup->isAncestorOf(f.Widget) || column->isAncestorOf(f.Widget)))
                ADD_FAILURE() << f.Text().toStdString();
        // The captions' doubled ampersands show one.
        TUIButton* pick = page->ButtonsManager()->GetButtonFromAction(setup->Action(tsaPickPlaceTool));
        ASSERT_TRUE(pick);
        EXPECT_EQ(zctest::ShownText(pick), QStringLiteral("PICK & PLACE\nTOOL"));
        delete page;
    }
}

TEST_F(ATCPageTest, SlotColumnsAndTheirBarFollowParameter6060) {
    struct {
        double Slots;
        int Columns;
        bool Bar;
        int BarMax;
    } cases[] = {{24, 24, true, 15}, {12, 12, true, 3}, {10, 10, false, 1}, {-3, 1, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Slots);
        parameters.SetValue(6060, c.Slots);
        Open();
        EXPECT_EQ(Slots()->model()->columnCount(), c.Columns);
        EXPECT_EQ(setup->SlotsBar()->isVisible(), c.Bar);
        if (c.Bar) {
            EXPECT_EQ(setup->SlotsBar()->minimum(), 1);
            EXPECT_EQ(setup->SlotsBar()->maximum(), c.BarMax);
            // Ten slots fill the grid beside the titles.
            const int width = Slots()->viewport()->width();
            EXPECT_EQ(Slots()->columnAt(width - 2), 9);
            // The bar moves the first slot shown.
            setup->SlotsBar()->setValue(c.BarMax);
            EXPECT_EQ(Slots()->columnAt(1), c.BarMax - 1);
        }
        EXPECT_EQ(Slots()->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("ID"));
        delete page;
    }
}

TEST_F(ATCPageTest, MarksDecideThePickAndPlaceTextSent) {
    AddMacro("atcm_pick_place_tool.ngc");
    AddMacro("atcm_preset_tools.ngc");
    Open();
    EXPECT_EQ(setup->MacroCalls().PickPlaceTool, QStringLiteral("G65 P\"atcm_pick_place_tool.ngc\""));
    EXPECT_TRUE(setup->MacroCalls().OpenCloseCart.isEmpty());
    // Nothing marked, spindle empty: nothing to do; the cart has no macro.
    EXPECT_FALSE(setup->Action(tsaPickPlaceTool)->isEnabled());
    EXPECT_FALSE(setup->Action(tsaOpenCloseCart)->isEnabled());

    // A click on the picture row of slot 3 marks it; an empty slot cannot be marked.
    QTest::mouseClick(Slots()->viewport(), Qt::LeftButton, {},
                      Slots()->visualRect(Slots()->model()->index(atrType, 2)).center());
    setup->ToggleMark(4);
    EXPECT_TRUE(setup->Marked(3));
    EXPECT_FALSE(setup->Marked(4));
    EXPECT_TRUE(setup->Action(tsaPickPlaceTool)->isEnabled());
    setup->ExecuteAction(tsaPickPlaceTool);
    ASSERT_EQ(MDI().size(), 1);
    EXPECT_EQ(MDI()[0], QStringLiteral("ExecuteMDI #<atcm.pick_place.mode>=1\r\n#<atcm.pick.tool_id>=12\r\n"
                                       "#<atcm.pick.slot_id>=3\r\n#<atcm.place.tool_id>=0\r\n"
                                       "#<atcm.place.slot_id>=0\r\nG65 P\"atcm_pick_place_tool.ngc\""));

    // Two marks: no pick and place, a preset of both.
    setup->ToggleMark(5);
    EXPECT_FALSE(setup->Action(tsaPickPlaceTool)->isEnabled());
    setup->ExecuteAction(tsaPresetTools);
    ASSERT_EQ(MDI().size(), 2);
    EXPECT_TRUE(MDI()[1].contains(QStringLiteral("#<atcm.preset_tools.slot_id[2]>=5")));
    EXPECT_TRUE(MDI()[1].contains(QStringLiteral("#<atcm.preset_tools.count>=2")));

    // A job running: the macros wait, STOP is there.
    control.Record.State = smRun;
    control.Record.CanExecuteMacro = false;
    page->UpdateObjects();
    EXPECT_FALSE(setup->Action(tsaPresetTools)->isEnabled());
    ASSERT_TRUE(setup->Action(tsaStop)->isEnabled());
    setup->ExecuteAction(tsaStop);
    EXPECT_TRUE(control.Calls.contains(QStringLiteral("JobStop")));

    // A right-button press unmarks them all.
    QTest::mouseClick(Slots()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(setup->Marked(3));
    EXPECT_FALSE(setup->Marked(5));
}

// A macro runs on the table the page shows: the page's edits go to the run's table first
// (a refusal sends nothing); CANCEL then gives the run its table back, with what changed
// there meanwhile.
TEST_F(ATCPageTest, AMacroRunsOnThePagesTableAndCancelGivesTheRunItsOwnBack) {
    AddMacro("atcm_pick_place_tool.ngc");
    Open();
    // 12 into slot 6: tool 12 leaves slot 3, unsaved.
    TypeInto(Slots(), atrID, 5, QStringLiteral("12"));
    ASSERT_EQ(Ours().GetSlotID(Ours().GetToolIndex(12)), 6);
    EXPECT_EQ(tools.GetSlotID(tools.GetToolIndex(12)), 3);
    setup->ToggleMark(6);
    page->UpdateObjects();

    // The control refuses the table: no macro.
    control.Answer = false;
    setup->ExecuteAction(tsaPickPlaceTool);
    EXPECT_EQ(control.Calls.last(), QStringLiteral("UseNGCTools"));
    EXPECT_TRUE(MDI().isEmpty());
    EXPECT_EQ(tools.GetSlotID(tools.GetToolIndex(12)), 3);

    control.Answer = true;
    control.Calls.clear();
    setup->ExecuteAction(tsaPickPlaceTool);
    ASSERT_EQ(control.Calls.size(), 2);
    EXPECT_EQ(control.Calls[0], QStringLiteral("UseNGCTools"));
    EXPECT_TRUE(control.Calls[1].contains(QStringLiteral("#<atcm.pick.slot_id>=6")));
    EXPECT_EQ(tools.GetSlotID(tools.GetToolIndex(12)), 6);
    // Nothing new to hand: the next macro goes alone.
    setup->ExecuteAction(tsaPickPlaceTool);
    EXPECT_EQ(control.Calls.filter(QStringLiteral("UseNGCTools")).size(), 1);
    EXPECT_TRUE(page->Action(tpaSave)->isEnabled());

    // The job measured tool 7 meanwhile.
    tools.SetOffsetZ(tools.GetToolIndex(7), -30);
    page->UpdateObjects();
    EXPECT_DOUBLE_EQ(Ours().GetOffsetZ(Ours().GetToolIndex(7)), -30);

    // CANCEL, Yes: the run's table without the operator's edits, with the job's changes.
    TypeInto(Slots(), atrDiameter, 1, QStringLiteral("3"));
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Question"));
    control.Calls.clear();
    page->ExecuteAction(tpaCancel);
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
    EXPECT_EQ(control.Calls, QStringList{QStringLiteral("ApplyNGCTools")});
    TNGCTools expected = ChangerTools();
    expected.SetOffsetZ(expected.GetToolIndex(7), -30);
    EXPECT_TRUE(tools.IsEqualTo(expected));
    EXPECT_TRUE(Ours().IsEqualTo(expected));
}

TEST_F(ATCPageTest, TypedToolNumbersMoveToolsAndAddToolCreatesOne) {
    Open();
    // 7 into slot 4: tool 7 moves there, slot 2 is empty.
    TypeInto(Slots(), atrID, 3, QStringLiteral("7"));
    EXPECT_EQ(Ours().GetSlotID(Ours().GetToolIndex(7)), 4);
    EXPECT_LT(Ours().GetSlotIndex(2), 0);
    EXPECT_EQ(Slots()->model()->index(atrID, 3).data().toString(), QStringLiteral("7"));
    EXPECT_TRUE(Slots()->model()->index(atrID, 1).data().toString().isEmpty());
    page->UpdateObjects();
    EXPECT_TRUE(page->Action(tpaSave)->isEnabled());

    // A number beyond the table's range: the message after the editor closed.
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Entered value out of bounds"));
    TypeInto(Slots(), atrID, 5, QStringLiteral("10000"));
    EXPECT_EQ(seam.Pending(), 0);

    // 20 is not in the table: "Add Tool" creates it in slot 6.
    seam.Expect(100, QStringLiteral("Entered Tool ID is not available"));
    TypeInto(Slots(), atrID, 5, QStringLiteral("20"));
    ASSERT_GE(Ours().GetToolIndex(20), 0);
    EXPECT_EQ(Ours().GetSlotID(Ours().GetToolIndex(20)), 6);
    EXPECT_EQ(Slots()->model()->index(atrID, 5).data().toString(), QStringLiteral("20"));

    // "NAN" into a diameter changes nothing; "12.5" goes in.
    TypeInto(Slots(), atrDiameter, 2, QStringLiteral("NAN"));
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(Ours().GetToolIndex(12)), 6);
    TypeInto(Slots(), atrDiameter, 2, QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(Ours().GetToolIndex(12)), 12.5);

    page->ExecuteAction(tpaSave);
    ASSERT_TRUE(desktop.Saved);
    EXPECT_TRUE(desktop.Saved->IsEqualTo(Ours()));
}

TEST_F(ATCPageTest, ButtonViewsAndTheLeaveQuestion) {
    Open();
    EXPECT_EQ(page->ButtonsView(), TButtonsPageFrame::ButtonsViewMain);
    EXPECT_FALSE(setup->isHidden());
    EXPECT_TRUE(page->ToolsLibraryFrame()->isHidden());
    page->LibraryAction()->trigger();
    EXPECT_EQ(page->ButtonsView(), TPageATCManagementFrame::ButtonsViewLibraryMain);
    EXPECT_TRUE(setup->isHidden());
    EXPECT_FALSE(page->ToolsLibraryFrame()->isHidden());
    page->ExecuteAction(tpaSort);
    EXPECT_EQ(page->ButtonsView(), TPageATCManagementFrame::ButtonsViewLibrarySort);
    page->ExecuteAction(tpaBack);
    EXPECT_EQ(page->ButtonsView(), TPageATCManagementFrame::ButtonsViewLibraryMain);
    page->ExecuteAction(tpaBack);
    EXPECT_EQ(page->ButtonsView(), TButtonsPageFrame::ButtonsViewMain);
    EXPECT_FALSE(setup->isHidden());

    // A diameter typed in the slots, then CANCEL: No keeps the page, Yes the old table.
    TypeInto(Slots(), atrDiameter, 1, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(Ours().GetToolIndex(7)), 3);
    zctest::TDialogSeam seam;
    seam.Expect(101, QStringLiteral("Question"));
    page->ExecuteAction(tpaCancel);
    EXPECT_TRUE(desktop.Views.empty());
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(Ours().GetToolIndex(7)), 3);
    seam.Expect(100, QStringLiteral("Question"));
    page->ExecuteAction(tpaCancel);
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
    EXPECT_TRUE(Ours().IsEqualTo(ChangerTools()));
    EXPECT_TRUE(tools.IsEqualTo(ChangerTools()));
}

// A preset's lengths land in the run's table while the operator has a diameter typed: the
// page shows both and SAVE stores both; the same value changed on both sides stays his.
TEST_F(ATCPageTest, APresetWhileThePageHoldsEditsKeepsBoth) {
    Open();
    TypeInto(Slots(), atrDiameter, 1, QStringLiteral("3"));
    TypeInto(Slots(), atrLength, 2, QStringLiteral("-5"));
    tools.SetOffsetZ(tools.GetToolIndex(7), -30);
    tools.SetOffsetZ(tools.GetToolIndex(12), -31.5);
    tools.SetOffsetZ(tools.GetToolIndex(9), -32);
    page->UpdateObjects();
    // clang-format off
    const struct { int Tool; double Diameter; double Length; } expected[] = {
        {7,  3, -30},  // his diameter, the preset's length
        {12, 6, -5},   // his length over the preset's
        {9,  6, -32},
    };
    // clang-format on
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Tool);
        EXPECT_DOUBLE_EQ(Ours().GetDiameter(Ours().GetToolIndex(e.Tool)), e.Diameter);
        EXPECT_DOUBLE_EQ(Ours().GetOffsetZ(Ours().GetToolIndex(e.Tool)), e.Length);
    }
    EXPECT_TRUE(Slots()->model()->index(atrLength, 4).data().toString().startsWith(QStringLiteral("-32")));
    ASSERT_TRUE(page->Action(tpaSave)->isEnabled());
    page->ExecuteAction(tpaSave);
    ASSERT_TRUE(desktop.Saved);
    EXPECT_TRUE(desktop.Saved->IsEqualTo(Ours()));
}

// Leaving by another view (the page goes without the question) keeps the edits in the
// run's table, unsaved.
TEST_F(ATCPageTest, LeavingByAnotherViewKeepsTheEditsUnsaved) {
    Open();
    TypeInto(Slots(), atrDiameter, 1, QStringLiteral("3"));
    delete page;
    page = nullptr;
    // Through the control, under the rule of the tools pages.
    EXPECT_TRUE(control.Calls.contains(QStringLiteral("UseNGCTools")));
    EXPECT_DOUBLE_EQ(tools.GetDiameter(tools.GetToolIndex(7)), 3);
    EXPECT_FALSE(desktop.Saved);
}

TEST_F(ATCPageTest, ClearAllSlotsAsksFirst) {
    Open();
    zctest::TDialogSeam seam;
    seam.Expect(101, QStringLiteral("User Confirmation Request"));
    setup->ExecuteAction(tsaClearAllSlots);
    EXPECT_EQ(Ours().GetSlotID(Ours().GetToolIndex(7)), 2);
    seam.Expect(100, QStringLiteral("User Confirmation Request"));
    setup->ExecuteAction(tsaClearAllSlots);
    for (int i = 0; i < Ours().Count(); ++i)
        EXPECT_EQ(Ours().GetSlotID(i), 0);
    EXPECT_TRUE(Slots()->model()->index(atrID, 1).data().toString().isEmpty());
}

// A refresh of the set-up frame that raises leaves the timer running and one warning
// that names what it caught, however many ticks fail the same way.
TEST_F(ATCPageTest, ARefreshThatRaisesLeavesOneWarningNamingIt) {
    Open();
    TZcLogCapture log;
    const auto warnings = [&] { return log.Of(QStringLiteral("zc.config"), QtWarningMsg); };
    control.Unreadable = "the cycle record is gone";
    for (int tick = 0; tick < 3; ++tick)
        setup->UpdateObjects();
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(warnings()[0].Text.contains(QStringLiteral("the cycle record is gone")))
        << warnings()[0].Text.toStdString();
    // A refresh that goes through lets the next failure be told again.
    control.Unreadable.clear();
    setup->UpdateObjects();
    control.Unreadable = "the cycle record is gone";
    setup->UpdateObjects();
    EXPECT_EQ(warnings().size(), 2u);
}

} // namespace
