// The tool changer's slots view without widgets: modes, the exact MDI texts, the commits,
// the spindle state and the slot count.

#include "osToolsSetupRules.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Returns the text unchanged through Latin-1, so every message the tests compare is the
// untranslated source string.
QString Tr(const char* Text) {
    return QString::fromLatin1(Text);
}

// Tool 7 in slot 2, 12 in slot 3, 9 in slot 5, 4 without slot; 12 slots.
class ATCRules : public ::testing::Test {
public:
    // Adds one table row per pair with Add, then sets its tool and slot numbers. Slot count and
    // Marked both use 12, so Marked holds one flag per slot.
    void SetUp() override {
        for (auto [tool, slot] : {std::pair{7, 2}, {12, 3}, {9, 5}, {4, 0}}) {
            const int i = tools.Add();
            tools.SetToolID(i, tool);
            tools.SetSlotID(i, slot);
        }
        state.Tools = &tools;
        state.Slots = 12;
        state.Marked.assign(12, false);
    }
    // Clears every flag, then marks slots by their one-based number, so slot 3 sets Marked[2].
    // Each number given must lie in 1..12.
    void Mark(std::initializer_list<int> Slots) {
        state.Marked.assign(12, false);
        for (int s : Slots)
            state.Marked[size_t(s - 1)] = true;
    }
    TNGCTools tools;
    TATCState state;
    // The macro line that every expected MDI text ends with, after the parameter assignments.
    const QString call = QStringLiteral("G65 P\"atcm_pick_place_tool.ngc\"");
};

TEST_F(ATCRules, PickPlaceModesAndTexts) {
    // Empty spindle and one marked slot holding tool 12 give mode 1. Only the pick fields are
    // filled, from slot 3; the place fields stay 0.
    Mark({3});
    EXPECT_EQ(GetPickPlaceMode(state), 1);
    EXPECT_EQ(
        PickPlaceMDI(state, call),
        QStringLiteral("#<atcm.pick_place.mode>=1\r\n#<atcm.pick.tool_id>=12\r\n#<atcm.pick.slot_id>=3\r\n"
                       "#<atcm.place.tool_id>=0\r\n#<atcm.place.slot_id>=0\r\n") +
            call);
    // Tool 7 sits in slot 2, so with nothing marked the mode is 2. The text places tool 7 back
    // into slot 2 and zeroes the pick fields.
    state.SpindleTool = 7;
    Mark({});
    EXPECT_EQ(GetPickPlaceMode(state), 2);
    EXPECT_EQ(
        PickPlaceMDI(state, call),
        QStringLiteral("#<atcm.pick_place.mode>=2\r\n#<atcm.pick.tool_id>=0\r\n#<atcm.pick.slot_id>=0\r\n"
                       "#<atcm.place.tool_id>=7\r\n#<atcm.place.slot_id>=2\r\n") +
            call);
    // Marking the spindle tool's own slot still gives mode 2, not a pick.
    Mark({2});
    EXPECT_EQ(GetPickPlaceMode(state), 2);
    // A marked slot with another tool (9 in slot 5) plus a spindle tool gives mode 3. The text
    // carries both the pick and the place pair.
    Mark({5});
    EXPECT_EQ(GetPickPlaceMode(state), 3);
    EXPECT_EQ(
        PickPlaceMDI(state, call),
        QStringLiteral("#<atcm.pick_place.mode>=3\r\n#<atcm.pick.tool_id>=9\r\n#<atcm.pick.slot_id>=5\r\n"
                       "#<atcm.place.tool_id>=7\r\n#<atcm.place.slot_id>=2\r\n") +
            call);
    // Two marked slots give mode 0, and the MDI text is then empty.
    Mark({3, 5});
    EXPECT_EQ(GetPickPlaceMode(state), 0);
    EXPECT_TRUE(PickPlaceMDI(state, call).isEmpty());
    TATCMacroCalls calls;
    calls.PickPlaceTool = call;
    // With mode 0 the pick-place action stays off even when the third argument is true. With mode
    // 3 it follows that argument, as the next two checks show.
    EXPECT_FALSE(ATCActions(state, calls, true, false, smIdle).PickPlaceTool);
    Mark({5});
    EXPECT_TRUE(ATCActions(state, calls, true, false, smIdle).PickPlaceTool);
    EXPECT_FALSE(ATCActions(state, calls, false, false, smIdle).PickPlaceTool);
    // A spindle tool without slot, or not in the table: nothing to place.
    state.SpindleTool = 4;
    EXPECT_EQ(GetPickPlaceMode(state), 0);
    state.SpindleTool = 77;
    EXPECT_EQ(GetPickPlaceMode(state), 0);
    // A spindle tool number missing from the table (77) gives loaded-slot state 2.
    EXPECT_EQ(GetLoadedToolSlotState(state), 2);
}

TEST_F(ATCRules, PresetAndSetLoadedTexts) {
    // Moves tools 4 and 9 into slots 1 and 4, so both marked slots hold a tool.
    tools.SetSlotID(tools.GetToolIndex(4), 1); // tool 4 into slot 1
    tools.SetSlotID(tools.GetToolIndex(9), 4);
    state.SpindleTool = 7;
    Mark({1, 4});
    const QString preset = QStringLiteral("G65 P\"atcm_preset_tools.ngc\"");
    // Each marked slot gets an indexed slot/tool pair in slot order, numbered from 1. The count
    // follows, then the spindle tool 7 with its slot 2 as the loaded pair, and last the macro
    // call.
    EXPECT_EQ(PresetToolsMDI(state, preset),
              QStringLiteral("#<atcm.preset_tools.slot_id[1]>=1\r\n#<atcm.preset_tools.tool_id[1]>=4\r\n"
                             "#<atcm.preset_tools.slot_id[2]>=4\r\n#<atcm.preset_tools.tool_id[2]>=9\r\n"
                             "#<atcm.preset_tools.count>=2\r\n#<atcm.preset_tools.loaded.slot_id>=2\r\n"
                             "#<atcm.preset_tools.loaded.tool_id>=7\r\n") +
                  preset);
    // A marked slot whose tool number is 0 cancels the whole command.
    const int extra = tools.Add();
    // The new row gets slot 6 but no SetToolID call; the following check relies on its tool number
    // being 0.
    tools.SetSlotID(extra, 6);
    Mark({1, 6});
    EXPECT_TRUE(PresetToolsMDI(state, preset).isEmpty());
    // Spindle empty and nothing marked: nothing.
    state.SpindleTool = 0;
    Mark({});
    EXPECT_TRUE(PresetToolsMDI(state, preset).isEmpty());
    // Unlike PresetToolsMDI, SetLoadedToolMDI writes the assignment even for tool 0 and joins it
    // to the call with CRLF.
    EXPECT_EQ(SetLoadedToolMDI(0, QStringLiteral("G65 P\"atcm_set_loaded_tool.ngc\"")),
              QStringLiteral("#<atcm.tool_id>=0\r\nG65 P\"atcm_set_loaded_tool.ngc\""));
}

// The commit moves the typed tool into the slot, frees the tool that held it and frees the typed
// tool's old slot. Three of the checks below show all of this.
TEST_F(ATCRules, SlotCommitsMoveTools) {
    // 7 typed into slot 3 (tool 12): 7 moves there, 12 and slot 2 are freed.
    EXPECT_EQ(ATCSlotToolCommit(tools, 3, QStringLiteral("7")).Kind, ascChanged);
    EXPECT_EQ(tools.GetSlotID(tools.GetToolIndex(7)), 3);
    EXPECT_EQ(tools.GetSlotID(tools.GetToolIndex(12)), 0);
    EXPECT_EQ(tools.GetSlotIndex(2), -1);
    // Typing the number the slot already holds changes nothing. Text that is not a number also
    // gives ascNone.
    EXPECT_EQ(ATCSlotToolCommit(tools, 3, QStringLiteral("7")).Kind, ascNone);
    EXPECT_EQ(ATCSlotToolCommit(tools, 3, QStringLiteral("x")).Kind, ascNone);
    // A number at or beyond 10000 is refused as out of bounds.
    EXPECT_EQ(ATCSlotToolCommit(tools, 3, QStringLiteral("10000")).Kind, ascOutOfBounds);
    // A number absent from the table is reported with its value in Number, which the add call
    // below reuses.
    const TATCSlotCommit missing = ATCSlotToolCommit(tools, 6, QStringLiteral("20"));
    EXPECT_EQ(missing.Kind, ascNotInLibrary);
    // "Add Tool" creates tool 20 in slot 6.
    EXPECT_TRUE(ATCAddToolInSlot(tools, missing.Number, 6));
    EXPECT_EQ(tools.GetToolID(tools.GetSlotIndex(6)), 20);
    // Empty text empties the slot.
    EXPECT_EQ(ATCSlotToolCommit(tools, 6, QString()).Kind, ascChanged);
    EXPECT_EQ(tools.GetSlotIndex(6), -1);

    TNGCTools full;
    // Adds rows until Add returns a negative index, so the table has no free row left.
    while (full.Add() >= 0) {
    }
    full.SetSlotID(0, 6);
    // With no free row, adding fails, and the existing row keeps slot 6.
    EXPECT_FALSE(ATCAddToolInSlot(full, 20, 6));
    EXPECT_EQ(full.GetSlotID(0), 6);
}

// With spindle tool 7: the same number or non-numeric text changes nothing. 0, empty text or
// another slotted tool (12) ask to set the loaded tool. 10000 is out of bounds, 99 is missing from
// the table and 4 has no slot.
TEST_F(ATCRules, LoadedToolCommits) {
    struct Case {
        const char* text;
        TATCLoadedCommitKind kind;
    };
    // clang-format off
    const Case cases[] = {
        {"7", alcNone}, {"x", alcNone}, {"0", alcSetLoaded}, {"", alcSetLoaded}, {"12", alcSetLoaded},
        {"10000", alcOutOfBounds}, {"99", alcNotInLibrary}, {"4", alcNoSlot},
    };
    // clang-format on
    for (const Case& k : cases)
        EXPECT_EQ(ATCLoadedToolCommit(tools, 7, QString::fromLatin1(k.text)).Kind, k.kind) << k.text;

    // The seam records each dialog in order and matches them against the expected titles
    // registered here.
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Entered Tool ID is not available"));
    seam.Expect(100, QStringLiteral("Entered Tool ID without an assigned Slot"));
    ShowATCLoadedMessage({alcNotInLibrary, 99}, QStringLiteral("99"), Tr);
    ShowATCLoadedMessage({alcNoSlot, 4}, QStringLiteral("4"), Tr);
    // The second dialog's text quotes the typed number with a space on each side.
    EXPECT_EQ(seam.Asked()[1].Content, QStringLiteral("The entered Tool ID ' 4 ' has not a Slot assigned !"));
}

// Only plain decimals with a dot are taken. Comma, arithmetic, nan, inf, exponent form and empty
// text are all refused.
TEST_F(ATCRules, DiameterAndLengthTexts) {
    // clang-format off
    const std::pair<const char*, bool> cases[] = {
        {"12.5", true}, {"5,5", false}, {"2*3", false}, {"nan", false}, {"inf", false}, {"1e3", false}, {"", false},
    };
    // clang-format on
    for (const auto& [text, taken] : cases) {
        // Starts at -1 so that each case runs against a value the parse must overwrite.
        double mm = -1;
        EXPECT_EQ(ParseATCLength(unmdMM, QString::fromLatin1(text), mm), taken) << text;
    }
    double mm = 0;
    // With inch units the value is converted to millimetres, so 1 becomes 25.4.
    ASSERT_TRUE(ParseATCLength(unmdINCH, QStringLiteral("1"), mm));
    EXPECT_DOUBLE_EQ(mm, 25.4);
}

// False in the first argument gives the not-available text whatever the state. States 0 and 2 give
// red and black texts. Any other value, such as 5, gives the red unknown text. State 1 is checked
// only for its closing part.
TEST(ATCRulesPlain, SpindleStateTexts) {
    EXPECT_EQ(SpindleStateHTML(false, 2, Tr),
              QStringLiteral("<P align=\"center\"><FONT size=\"12\" color=\"#000000\"><B>Spindle Status not "
                             "available</B></FONT>"));
    EXPECT_EQ(SpindleStateHTML(true, 0, Tr),
              QStringLiteral("<P align=\"center\"><FONT size=\"12\" "
                             "color=\"#FF0000\"><B>Collet OPEN</B></FONT><BR><BR>The "
                             "tool-holder is released.<P>"));
    EXPECT_TRUE(
        SpindleStateHTML(true, 1, Tr)
            .contains(QStringLiteral(
                "absent</B></FONT><BR><BR>The tool-holder is not engaged correctly.<BR>The electrospindle "
                "cannot run.<BR>It is not allowed machining.<P>")));
    EXPECT_EQ(SpindleStateHTML(true, 2, Tr),
              QStringLiteral("<P align=\"center\"><FONT size=\"12\" "
                             "color=\"#000000\"><B>Tool-Holder locked "
                             "correctly</B></FONT><BR><BR>It is allowed machining.<P>"));
    EXPECT_EQ(SpindleStateHTML(true, 5, Tr), QStringLiteral("<P align=\"center\"><FONT size=\"12\" "
                                                            "color=\"#FF0000\"><B>Unknown Spindle Status "
                                                            "!</B></FONT><P>"));
}

// The count clamps to 1..9999 and drops fractions: 10.9 gives 10, and 0, -3 and NaN give 1. In
// every case shown the bar appears from 11 slots on, with Max equal to count minus 9: 24 gives 15,
// 11 gives 2.
TEST(ATCRulesPlain, SlotCountAndBar) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    const struct { double p6060; int count; bool bar; int max; } cases[] = {
        {24, 24, true, 15}, {1e9, 9999, true, 9990}, {0, 1, false, 1}, {-3, 1, false, 1}, {nan, 1, false, 1},
        {10.9, 10, false, 1}, {11, 11, true, 2},
    };
    // clang-format on
    for (const auto& k : cases) {
        EXPECT_EQ(ATCSlotCount(k.p6060), k.count) << k.p6060;
        const TATCBarRange bar = ATCBarRange(k.count);
        EXPECT_EQ(bar.Visible, k.bar) << k.p6060;
        if (bar.Visible) {
            EXPECT_EQ(bar.Min, 1);
            EXPECT_EQ(bar.Max, k.max);
        }
    }
}

} // namespace
