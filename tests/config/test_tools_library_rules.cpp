// The tools library without widgets: the grid's commits and messages, texts and colours,
// action enabling, the save states, the type panels and the pages' session.

#include "osToolsLibraryRules.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QString Tr(const char* Text) {
    return QStringLiteral("~") + QString::fromLatin1(Text);
}

// Tool 1 in slot 5 and tool 2 in slot 6, diameters 6 and 8.
TNGCTools TwoTools() {
    TNGCTools t;
    for (int i = 0; i < 2; ++i) {
        t.Add();
        t.SetToolID(i, i + 1);
        t.SetSlotID(i, i + 5);
        t.SetDiameter(i, 6 + 2 * i);
        t.SetToolType(i, ngctty_FlatEndMill);
    }
    return t;
}

TEST(ToolsLibraryRules, NumberAndSlotCommits) {
    struct Case {
        int column;
        const char* text;
        bool useSlots;
        TToolsLibraryMessageKind message;
        int toolId; // of row 0 after the commit
        int slotId;
    };
    // clang-format off
    const Case cases[] = {
        {tlcToolID, "0",     true,  tlmNone,        0, 0}, // disables and frees slot 5
        {tlcToolID, "2",     true,  tlmToolUsed,    1, 5},
        {tlcToolID, "1",     true,  tlmNone,        1, 5}, // its own number
        {tlcToolID, " 7 ",   true,  tlmNone,        7, 5},
        {tlcToolID, "abc",   true,  tlmNone,        1, 5}, // silently ignored
        {tlcToolID, "2.5",   true,  tlmNone,        1, 5},
        {tlcToolID, "10000", true,  tlmOutOfBounds, 1, 5},
        {tlcToolID, "-1",    true,  tlmOutOfBounds, 1, 5},
        {tlcToolID, "9999",  true,  tlmNone,     9999, 5},
        {tlcSlotID, "6",     true,  tlmSlotUsed,    1, 5},
        {tlcSlotID, "0",     true,  tlmNone,        1, 0},
        {tlcSlotID, "12",    true,  tlmNone,        1, 12},
        {tlcSlotID, "12",    false, tlmNone,        1, 5}, // no slots: not editable
        {tlcSlotID, "10000", true,  tlmOutOfBounds, 1, 5},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " in column " + std::to_string(k.column));
        TNGCTools t = TwoTools();
        const TToolsLibraryCommit r =
            ToolsLibraryCommitCell(t, 0, k.column, QString::fromLatin1(k.text), k.useSlots, unmdMM);
        EXPECT_TRUE(r.Accepted);
        EXPECT_EQ(r.Message.Kind, k.message);
        EXPECT_EQ(t.GetToolID(0), k.toolId);
        EXPECT_EQ(t.GetSlotID(0), k.slotId);
        EXPECT_EQ(r.Changed, t.GetToolID(0) != 1 || t.GetSlotID(0) != 5);
        EXPECT_EQ(t.GetToolID(1), 2);
        EXPECT_EQ(t.GetSlotID(1), 6);
    }
}

TEST(ToolsLibraryRules, LengthCommitsReadExpressionsAndRefuseNotFinite) {
    struct Case {
        const char* text;
        TUnitsMode mode;
        bool taken;
        double mm;
    };
    // clang-format off
    const Case cases[] = {
        {"10+2.5", unmdMM,   true,  12.5},
        {"10+2.5", unmdINCH, true,  317.5},
        {" 3 ",    unmdMM,   true,  3},
        {"NAN",    unmdMM,   false, 6},
        {"nan",    unmdMM,   false, 6},
        {"inf",    unmdMM,   false, 6},
        {"1/0",    unmdMM,   false, 6},
        {"5,5",    unmdMM,   false, 6},
        {"abc",    unmdMM,   false, 6},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        TNGCTools t = TwoTools();
        const TToolsLibraryCommit r =
            ToolsLibraryCommitCell(t, 0, tlcDiameter, QString::fromLatin1(k.text), true, k.mode);
        EXPECT_DOUBLE_EQ(t.GetDiameter(0), k.mm);
        EXPECT_EQ(r.Message.Kind, k.taken ? tlmNone : tlmFormat);
        EXPECT_EQ(r.Changed, k.taken);
    }
    TNGCTools t = TwoTools();
    ToolsLibraryCommitCell(t, 1, tlcLength, QStringLiteral("2*3"), true, unmdMM);
    EXPECT_DOUBLE_EQ(t.GetOffsetZ(1), 6);
    ToolsLibraryCommitCell(t, 1, tlcDescription, QStringLiteral("  end mill "), true, unmdMM);
    EXPECT_EQ(t.GetDescription(1), QStringLiteral("end mill"));
    EXPECT_FALSE(ToolsLibraryCommitCell(t, 1, tlcMark, QStringLiteral("x"), true, unmdMM).Accepted);
}

TEST(ToolsLibraryRules, MessagesShowTheirTextsAfterwards) {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("~Entered value out of bounds"));
    seam.Expect(100, QStringLiteral("~Entered value already used"));
    seam.Expect(100, QStringLiteral("~Entered value already used"));
    seam.Expect(100, QStringLiteral("Invalid data format"));
    ShowToolsLibraryMessage({tlmOutOfBounds, QStringLiteral("10000")}, Tr);
    ShowToolsLibraryMessage({tlmToolUsed, QStringLiteral("2")}, Tr);
    ShowToolsLibraryMessage({tlmSlotUsed, QStringLiteral("6")}, Tr);
    ShowToolsLibraryMessage({tlmFormat, QStringLiteral("NAN")}, Tr);
    const auto asked = seam.Asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].Content, QStringLiteral("~The entered value ' 10000 ' is out of bounds !"));
    EXPECT_EQ(asked[0].Details, QStringLiteral("~Valid data range is from 0 to 9999."));
    EXPECT_EQ(asked[0].Icon, tiQuestion);
    // Each names the button it shows.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(asked[i].Buttons.size(), 1);
        const QString button = QString(asked[i].Buttons[0]).remove(QLatin1Char('~'));
        EXPECT_TRUE(asked[i].Instruction.contains(QStringLiteral("Press %1 button").arg(button)))
            << asked[i].Instruction.toStdString() << " over " << button.toStdString();
    }
    EXPECT_EQ(asked[1].Content, QStringLiteral("~The entered tool value ' 2 ' is already used !"));
    EXPECT_TRUE(asked[1].Details.startsWith(QStringLiteral("~Tool values between 1 to 9999 must be unique")));
    EXPECT_TRUE(asked[1].Details.contains(QLatin1Char('\n')));
    EXPECT_EQ(asked[2].Content, QStringLiteral("~The entered slot value ' 6 ' is already used !"));
    EXPECT_TRUE(asked[3].Content.contains(QStringLiteral("NAN")));
}

TEST(ToolsLibraryRules, TextsColoursAndEditing) {
    TNGCTools t = TwoTools();
    t.Add();
    t.SetDiameter(2, 12.5);
    // Row 2: tool 0 without slot.
    EXPECT_EQ(ToolsLibraryCellText(t, 0, tlcToolID, true, unmdMM, Tr), QStringLiteral("1"));
    EXPECT_EQ(ToolsLibraryCellText(t, 2, tlcToolID, true, unmdMM, Tr), QString());
    EXPECT_EQ(ToolsLibraryEditText(t, 2, tlcToolID, unmdMM), QStringLiteral("0"));
    EXPECT_EQ(ToolsLibraryCellText(t, 0, tlcSlotID, true, unmdMM, Tr), QStringLiteral("5"));
    EXPECT_EQ(ToolsLibraryCellText(t, 0, tlcSlotID, false, unmdMM, Tr), QString());
    EXPECT_EQ(ToolsLibraryCellText(t, 0, tlcToolType, true, unmdMM, Tr), QStringLiteral("~Flat end mill"));
    EXPECT_EQ(ToolsLibraryCellText(t, 0, tlcDiameter, true, unmdMM, Tr), QStringLiteral("6.0"));
    EXPECT_EQ(ToolsLibraryCellText(t, 2, tlcDiameter, true, unmdMM, Tr), QStringLiteral("12.5"));
    EXPECT_EQ(ToolsLibraryCellText(t, 2, tlcDiameter, true, unmdINCH, Tr), QStringLiteral("0.4921"));
    EXPECT_EQ(ToolsLibraryHeaderText(tlcSlotID, false, Tr), QString());
    EXPECT_EQ(ToolsLibraryHeaderText(tlcSlotID, true, Tr), QStringLiteral("~Slot ID"));

    EXPECT_EQ(ToolsLibraryCellColor(t, 0, tlcDiameter, true), ToolsLibraryWhiteColor);
    EXPECT_EQ(ToolsLibraryCellColor(t, 0, tlcSlotID, false), ToolsLibraryGreyColor);
    EXPECT_EQ(ToolsLibraryCellColor(t, 2, tlcDescription, true), ToolsLibraryGreyColor);
    t.SetToolID(2, 3);
    // A tool without slot is grey only while slots are in use.
    EXPECT_EQ(ToolsLibraryCellColor(t, 2, tlcDescription, true), ToolsLibraryGreyColor);
    EXPECT_EQ(ToolsLibraryCellColor(t, 2, tlcDescription, false), ToolsLibraryWhiteColor);
    EXPECT_EQ(ToolsLibraryCellColor(t, 2, tlcMark, true), ToolsLibraryWhiteColor);

    for (int c = 0; c < tlcCount; ++c) {
        const bool editable = c == tlcToolID || c >= tlcDiameter;
        EXPECT_EQ(ToolsLibraryCellEditable(c, false), editable) << c;
        EXPECT_EQ(ToolsLibraryCellEditable(c, true), editable || c == tlcSlotID) << c;
    }
}

TEST(ToolsLibraryRules, ActionEnablingByToolCount) {
    struct Case {
        int count;
        bool useSlots;
        bool add, del, slotsOff, sort, sortSlot;
    };
    // clang-format off
    const Case cases[] = {
        {0,    true,  true,  false, false, false, false},
        {1,    true,  true,  true,  true,  false, false},
        {2,    true,  true,  true,  true,  true,  true},
        {2,    false, true,  true,  false, true,  false},
        {9999, true,  false, true,  true,  true,  true},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        const TToolsLibraryActionsEnabled a = ToolsLibraryActions(k.count, k.useSlots);
        EXPECT_EQ(a.Add, k.add);
        EXPECT_EQ(a.Insert, k.add);
        EXPECT_EQ(a.Delete, k.del);
        EXPECT_EQ(a.DisableAllTools, k.del);
        EXPECT_EQ(a.DisableAllSlots, k.slotsOff);
        EXPECT_EQ(a.Sort, k.sort);
        EXPECT_EQ(a.SortToolID && a.SortToolType && a.SortDiameter && a.SortLength, k.sort);
        EXPECT_EQ(a.SortSlotID, k.sortSlot);
    }
}

TEST(ToolsLibraryRules, SaveAllowedByMachineState) {
    // clang-format off
    const std::pair<TStateMachine, bool> cases[] = {
        {smDisconnected, true}, {smSimulator, false}, {smInit, true},        {smInitFieldBus, true},
        {smAlarm, true},        {smIdle, true},       {smHoming, false},     {smJog, false},
        {smRun, false},         {smPause, false},     {smLimit, true},       {smMeasureTool, false},
        {smScan3D, false},      {smSafetyIdle, true}, {smChangeTool, false}, {smSafety, true},
        {smWaitMainPower, true}, {smRetract, false},
    };
    // clang-format on
    for (const auto& [state, can] : cases)
        EXPECT_EQ(LibraryCanSave(state), can) << int(state);
}

TEST(ToolsLibraryRules, TypePanelsAndTheirCommits) {
    EXPECT_EQ(ToolTypeFields(ngctty_Generic).size(), 4u);
    ASSERT_EQ(ToolTypeFields(ngctty_Drill).size(), 5u);
    const TToolTypeField angle = ToolTypeFields(ngctty_Drill)[4];
    EXPECT_STREQ(angle.Label, "Point Angle");
    EXPECT_STREQ(angle.Suffix, " [C]");
    EXPECT_EQ(ToolTypeFields(ngctty_Probe).size(), 11u);
    EXPECT_EQ(ToolTypeFields(ngctty_Saw).size(), 5u);
    EXPECT_EQ(ToolTypeFields(ngctty_Plasma).size(), 9u);
    EXPECT_TRUE(ToolTypeFields(ngctty_DragKnife).empty());
    EXPECT_TRUE(ToolTypePictureName(ngctty_Waterjet).isEmpty());

    TNGCTools t = TwoTools();
    // The point angle never converts; lengths do.
    EXPECT_TRUE(CommitToolValue(t, 0, angle, QStringLiteral("118"), unmdINCH));
    EXPECT_DOUBLE_EQ(t.GetToolParam51(0), 118);
    EXPECT_EQ(ToolValueText(t, 0, angle, unmdINCH), QStringLiteral("118.0"));
    const TToolTypeField offsetX = ToolTypeFields(ngctty_Drill)[2];
    EXPECT_TRUE(CommitToolValue(t, 0, offsetX, QStringLiteral("1"), unmdINCH));
    EXPECT_DOUBLE_EQ(t.GetOffsetX(0), 25.4);
    EXPECT_FALSE(CommitToolValue(t, 0, offsetX, QStringLiteral("NAN"), unmdMM));
    EXPECT_DOUBLE_EQ(t.GetOffsetX(0), 25.4);
    const TToolTypeField sawWidth = ToolTypeFields(ngctty_Saw)[1];
    EXPECT_TRUE(CommitToolValue(t, 1, sawWidth, QStringLiteral("2.5"), unmdMM));
    EXPECT_DOUBLE_EQ(t.GetToolParam01(1), 2.5);
}

TEST(ToolsLibraryRules, PageSaveAndLeaveDecisions) {
    // clang-format off
    const struct { bool can, unedited, save, asks; } cases[] = {
        {true, true, false, false}, {true, false, true, true},
        {false, false, false, false}, {false, true, false, false},
    };
    // clang-format on
    for (const auto& k : cases) {
        EXPECT_EQ(ToolsPageSaveEnabled(k.can, k.unedited), k.save);
        EXPECT_EQ(ToolsPageLeaveAsks(k.can, k.unedited), k.asks);
    }
    EXPECT_EQ(
        LibraryLeaveQuestionHTML(Tr),
        QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">~There are unsaved changes in "
                       "the page data.<BR><BR>~Leaving this page will cancel the made modifications.<BR><BR>"
                       "~Are you sure you want to continue ?</FONT></P>"));
}

// The page edits a copy; a job's end changes the run's table meanwhile: the operator's
// diameter and description stay, the job's slot comes in, and the base is what the run holds.
TEST(ToolsLibraryRules, OutsideChangeKeepsTheOperatorsEditsAndTheJobsChanges) {
    TNGCTools live = TwoTools();
    TToolsPageSession session(live);
    EXPECT_FALSE(session.Refresh(live));
    EXPECT_FALSE(session.Edited());
    TNGCTools& ours = session.Copy();
    ours.SetDiameter(0, 9.5);
    ours.SetDescription(1, QStringLiteral("typed"));
    EXPECT_TRUE(live.IsEqualTo(TwoTools()));
    EXPECT_TRUE(session.Edited());

    live.SetSlotID(1, 3); // a pick and place moved tool 2
    EXPECT_TRUE(session.Refresh(live));
    EXPECT_TRUE(session.Base().IsEqualTo(live));
    EXPECT_EQ(&session.Copy(), &ours);
    EXPECT_DOUBLE_EQ(ours.GetDiameter(0), 9.5);
    EXPECT_EQ(ours.GetDescription(1), QStringLiteral("typed"));
    EXPECT_EQ(ours.GetSlotID(1), 3);
    EXPECT_TRUE(session.Edited());

    session.Restore();
    EXPECT_TRUE(ours.IsEqualTo(live));
    EXPECT_FALSE(session.Edited());
}

// Without edits the copy follows the run's table whole, a swap of two slots too.
TEST(ToolsLibraryRules, OutsideChangeWithoutEditsIsTakenWhole) {
    TNGCTools live = TwoTools(); // tools 1 (slot 5) and 2 (slot 6)
    TToolsPageSession session(live);
    live.SetSlotID(0, 6);
    live.SetSlotID(1, 5);
    EXPECT_TRUE(session.Refresh(live));
    EXPECT_TRUE(session.Copy().IsEqualTo(live));
    EXPECT_FALSE(session.Edited());
}

// Rows the operator added and reordered before the job's end: its changes still reach the
// tools they were made to (by number), the operator's own values and rows stay.
TEST(ToolsLibraryRules, OutsideChangeAfterRowsMovedMergesByToolNumber) {
    TNGCTools live = TwoTools(); // tools 1 (slot 5, 6 mm) and 2 (slot 6, 8 mm)
    TToolsPageSession session(live);
    TNGCTools& ours = session.Copy();
    // The operator: a tool 20 added, the table sorted by diameter, tool 2 given 7 mm.
    const int added = ours.Add();
    ours.SetToolID(added, 20);
    ours.SetDiameter(added, 1);
    ours.Sort(ngctsm_Diameter);
    ours.SetDiameter(ours.GetToolIndex(2), 7);
    const std::unique_ptr<TNGCTools> operatorTable(ours.Clone());

    // The job: both lengths measured, tool 2's diameter and slot changed, tool 1's type and
    // point angle; a tool 30 created.
    live.SetOffsetZ(0, -30);
    live.SetOffsetZ(1, -31.5);
    live.SetDiameter(1, 12);
    live.SetSlotID(1, 8);
    live.SetToolType(0, ngctty_Drill);
    live.SetToolParam(0, 51, 118);
    const int created = live.Add();
    live.SetToolID(created, 30);
    live.SetSlotID(created, 6);
    live.SetOffsetZ(created, -12);
    ASSERT_TRUE(session.Refresh(live));

    EXPECT_TRUE(session.Base().IsEqualTo(live));
    ASSERT_EQ(ours.Count(), 4);
    // The operator's rows in his order, then the job's new tool.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ours.GetToolID(i), operatorTable->GetToolID(i)) << i;
    EXPECT_EQ(ours.GetToolID(3), 30);
    // clang-format off
    const struct { int Tool; int Slot; double Diameter; double Length; TNGCToolType Type; } expected[] = {
        {1,  5, 6,  -30,   ngctty_Drill},       // the job's length and type
        {2,  8, 7,  -31.5, ngctty_FlatEndMill}, // the operator's diameter wins, the job's slot and length
        {20, 0, 1,  0,     ngctty_Generic},     // the operator's new tool
        {30, 6, 0,  -12,   ngctty_Generic},     // the job's tool, in slot 6 that tool 2 left
    };
    // clang-format on
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Tool);
        const int i = ours.GetToolIndex(e.Tool);
        ASSERT_GE(i, 0);
        EXPECT_EQ(ours.GetSlotID(i), e.Slot);
        EXPECT_DOUBLE_EQ(ours.GetDiameter(i), e.Diameter);
        EXPECT_DOUBLE_EQ(ours.GetOffsetZ(i), e.Length);
        EXPECT_EQ(ours.GetToolType(i), e.Type);
    }
    EXPECT_DOUBLE_EQ(ours.GetToolParam(ours.GetToolIndex(1), 51), 118);
    EXPECT_TRUE(session.Edited());

    // The run's table unchanged since: nothing more.
    const std::unique_ptr<TNGCTools> merged(ours.Clone());
    EXPECT_FALSE(session.Refresh(live));
    EXPECT_TRUE(ours.IsEqualTo(*merged));
}

// Edits handed to the run (a macro ran on them), then the job changed the run's table:
// the page shows the job's values over the handed ones, and dropping the edits gives the
// table as it was with the job's changes, a value the operator had handed too included.
TEST(ToolsLibraryRules, HandedEditsAreDroppedWithTheJobsChangesKept) {
    TNGCTools live = TwoTools(); // tools 1 (slot 5, 6 mm) and 2 (slot 6, 8 mm)
    TToolsPageSession session(live);
    TNGCTools& ours = session.Copy();
    ours.SetSlotID(0, 9);
    ours.SetOffsetZ(0, 40);
    EXPECT_TRUE(session.Unhanded());
    live.Assign(ours);
    session.Handed(live);
    EXPECT_FALSE(session.Unhanded());
    EXPECT_TRUE(session.Edited());
    EXPECT_FALSE(session.Refresh(live));

    // The job: tool 1's length measured, tool 2's diameter.
    live.SetOffsetZ(0, -30);
    live.SetDiameter(1, 7);
    ASSERT_TRUE(session.Refresh(live));
    EXPECT_TRUE(ours.IsEqualTo(live));
    EXPECT_TRUE(session.Edited());

    ours.SetDescription(1, QStringLiteral("typed"));
    EXPECT_TRUE(session.Restore()) << "the run still holds slot 9";
    TNGCTools expected = TwoTools();
    expected.SetOffsetZ(0, -30);
    expected.SetDiameter(1, 7);
    EXPECT_TRUE(ours.IsEqualTo(expected));
    EXPECT_TRUE(session.Original().IsEqualTo(expected));
    EXPECT_FALSE(session.Edited());
}

// Without a hand the original follows the run's table, and dropping the edits leaves the
// run as it is.
TEST(ToolsLibraryRules, UnhandedEditsLeaveTheRunAlone) {
    TNGCTools live = TwoTools();
    TToolsPageSession session(live);
    session.Copy().SetDiameter(0, 3);
    live.SetSlotID(0, 6);
    live.SetSlotID(1, 5);
    ASSERT_TRUE(session.Refresh(live));
    EXPECT_TRUE(session.Original().IsEqualTo(live));
    EXPECT_FALSE(session.Restore());
    EXPECT_TRUE(session.Copy().IsEqualTo(live));
}

// A slot the job gave a tool while the operator put another tool there: the operator's stays.
TEST(ToolsLibraryRules, OutsideChangeNeverGivesOneSlotTwoTools) {
    TNGCTools live = TwoTools();
    TToolsPageSession session(live);
    session.Copy().SetSlotID(0, 9);
    live.SetSlotID(1, 9);
    ASSERT_TRUE(session.Refresh(live));
    EXPECT_EQ(session.Copy().GetSlotID(0), 9);
    EXPECT_EQ(session.Copy().GetSlotID(1), 6);
}

// The edited rows for the log: each row once, "all" once rows moved.
TEST(ToolsLibraryRules, EditLogNamesTheEditedRows) {
    TToolsEditLog log;
    EXPECT_TRUE(log.Empty());
    log.Record(1, tlcDiameter);
    log.Record(0, tlcDescription);
    log.Record(1, tlcDiameter);
    EXPECT_FALSE(log.Empty());
    EXPECT_EQ(log.RowsText(), QStringLiteral("1, 2"));
    log.RecordStructure();
    EXPECT_EQ(log.RowsText(), QStringLiteral("all"));
}

} // namespace
