// The completion lists: which list the typed input chooses, how it is cut, and what
// the popup then keeps of it as the operator types.

#include "osGCodeCompletion.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// One row of kCases: the typed text, the rule and cut input GCodeCompletionChoose should return,
// the 1-based place in Typed where the cut begins ("abc#<TOOL." is cut at its fourth character),
// the list's length with its first and last insert, then what GCodeCompletionFilter keeps of it.
struct TChoiceCase {
    const char* Typed;
    TGCodeCompletionRule Rule;
    const char* Cut;
    int CutPosition;
    int Count; // the whole list: its tables' sizes
    const char* First;
    const char* Last;
    // The entries whose insert text begins with the cut input.
    int Shown;
    const char* FirstShown;
    const char* LastShown;
};

// Adds the lengths of every system-name table; kNames adds the macro arguments to it, because the
// system-name list ends with them (its last insert is "#<_args.Z>").
int SystemNameCount() {
    int count = 0;
    for (const std::span<const char* const> table : GCodeCompletionSystemNames())
        count += int(table.size());
    return count;
}

// The counts are read from the tables themselves, so the rows pin only the ends of each list and
// still hold when a table grows.
const int kG = int(GCodeCompletionGWords().size());
const int kM = int(GCodeCompletionMWords().size());
const int kArgs = int(GCodeCompletionArguments().size());
const int kGroups = int(GCodeCompletionGroups().size());
const int kNames = SystemNameCount() + kArgs;

// clang-format off
const TChoiceCase kCases[] = {
    {"g4",          gcrGWords,         "g4",         1,  kG,      "G00",                  "G104",       11, "G40",                  "G49"},
    {"m1",          gcrMWords,         "m1",         1,  kM,      "M00",                  "M167",       11, "M17",                  "M167"},
    {"#<sys.",      gcrSystemNames,    "#<sys.",     1,  kNames,   "#<sys.version.major>", "#<_args.Z>", 7,  "#<sys.version.major>", "#<sys.ui.units_mode>"},
    {"abc#<TOOL.",  gcrSystemNames,    "#<TOOL.",    4,  kNames,   "#<sys.version.major>", "#<_args.Z>", 11, "#<tool.type.generic>", "#<tool.type.waterjet>"},
    {"#<_ar",       gcrMacroArguments, "#<_ar",      1,  kArgs,   "#<_args.A>",           "#<_args.Z>", kArgs, "#<_args.A>",           "#<_args.Z>"},
    // "#<_" anywhere wins over a later "#<".
    {"#<_a>#<sys",  gcrMacroArguments, "#<_a>#<sys", 1,  kArgs,   "#<_args.A>",           "#<_args.Z>", 0,  nullptr,                nullptr},
    {"x#<_args.x",  gcrMacroArguments, "#<_args.x",  2,  kArgs,   "#<_args.A>",           "#<_args.Z>", 1,  "#<_args.X>",           "#<_args.X>"},
    {"#",           gcrGroups,         "#",          1,  kGroups,  "#<_",                  "#<pick_place.", kGroups, "#<_",               "#<pick_place."},
    {"X",           gcrNone,           "X",          1,  0,       nullptr,                nullptr,      0,  nullptr,                nullptr},
    {"12",          gcrNone,           "12",         1,  0,       nullptr,                nullptr,      0,  nullptr,                nullptr},
    {"",            gcrNone,           "",           1,  0,       nullptr,                nullptr,      0,  nullptr,                nullptr},
};
// clang-format on

} // namespace

// Each row runs the same two steps in order: choose a list from the typed text, then filter it by
// the cut input. The filter ignores letter case, so "#<TOOL." keeps the lowercase "#<tool.type."
// entries, and "#<_a>#<sys" keeps nothing because its whole text is the cut.
TEST(GCodeCompletion, TheInputChoosesTheListAndItsCut) {
    for (const TChoiceCase& Case : kCases) {
        SCOPED_TRACE(Case.Typed);
        const TGCodeCompletionChoice Choice = GCodeCompletionChoose(QString::fromLatin1(Case.Typed));
        EXPECT_EQ(Choice.Rule, Case.Rule);
        EXPECT_EQ(Choice.Input, QString::fromLatin1(Case.Cut));
        EXPECT_EQ(Choice.CutPosition, Case.CutPosition);
        // ASSERT ends the row on a wrong size; the Count guard below keeps front() and back() off
        // an empty list, as for "X", "12" and "".
        ASSERT_EQ(int(Choice.Entries.size()), Case.Count);
        if (Case.Count > 0) {
            EXPECT_EQ(Choice.Entries.front().Insert, QString::fromLatin1(Case.First));
            EXPECT_EQ(Choice.Entries.back().Insert, QString::fromLatin1(Case.Last));
        }
        // The filter returns indices into Entries, not copies, so each is looked up in
        // Choice.Entries.
        const std::vector<int> Shown = GCodeCompletionFilter(Choice.Entries, Choice.Input);
        ASSERT_EQ(int(Shown.size()), Case.Shown);
        if (Case.Shown > 0) {
            EXPECT_EQ(Choice.Entries[Shown.front()].Insert, QString::fromLatin1(Case.FirstShown));
            EXPECT_EQ(Choice.Entries[Shown.back()].Insert, QString::fromLatin1(Case.LastShown));
        }
    }
}

// The kept entries come in table order, not sorted: "M17,M18,M19" precede "M102", and "G43.7"
// precedes "G49". "G10 L1" shows the choice does not cut at the blank, so codes with a blank in
// them match as one input.
TEST(GCodeCompletion, NarrowedListsInTheirOrder) {
    // Joins the kept inserts with commas so each case is one string compare.
    const auto Inserts = [](const char* Typed) {
        const TGCodeCompletionChoice Choice = GCodeCompletionChoose(QString::fromLatin1(Typed));
        QStringList Out;
        for (int I : GCodeCompletionFilter(Choice.Entries, Choice.Input))
            Out << Choice.Entries[I].Insert;
        return Out.join(u',');
    };
    EXPECT_EQ(Inserts("g4"), u"G40,G41,G41.1,G42,G42.1,G43,G43.1,G43.2,G43.4,G43.7,G49");
    EXPECT_EQ(Inserts("m1"), u"M17,M18,M19,M102,M106,M107,M108,M109,M120,M166,M167");
    EXPECT_EQ(Inserts("#<sys."), u"#<sys.version.major>,#<sys.version.minor>,#<sys.version.release>,"
                                 u"#<sys.version.build>,#<sys.customer_id>,#<sys.interface_level>,"
                                 u"#<sys.ui.units_mode>");
    EXPECT_EQ(Inserts("G10 L1"), u"G10 L1,G10 L10,G10 L100,G10 L101");
}

TEST(GCodeCompletion, EntriesOfEachTable) {
    // Code entries show the code beside its description and insert the code.
    const TGCodeCompletionChoice M = GCodeCompletionChoose(QStringLiteral("M"));
    // The sample is a run of X and two blanks; the G one is six characters longer than the M one.
    EXPECT_EQ(M.CodeColumnSample, QStringLiteral("XXXX  "));
    EXPECT_EQ(M.Entries[9].Code, u"M09");
    EXPECT_EQ(M.Entries[9].Text, u"Mist and Flood Off");
    EXPECT_EQ(M.Entries[9].Insert, u"M09");
    const TGCodeCompletionChoice G = GCodeCompletionChoose(QStringLiteral("G"));
    EXPECT_EQ(G.CodeColumnSample, QStringLiteral("XXXXXXXXXX  "));
    // Checked over the whole G list, not one sample: each entry is a code, inserts exactly that
    // code, and has a description.
    for (const TGCodeCompletionEntry& E : G.Entries) {
        EXPECT_TRUE(E.IsCode());
        EXPECT_EQ(E.Insert, E.Code);
        EXPECT_FALSE(E.Text.isEmpty()) << E.Code.toStdString();
    }
    // Arguments: the word, the letter and its number in two digits.
    const TGCodeCompletionChoice Args = GCodeCompletionChoose(QStringLiteral("#<_"));
    EXPECT_FALSE(Args.Entries[0].IsCode());
    EXPECT_EQ(Args.Entries[0].Text, u"parameter A (#01)");
    EXPECT_EQ(Args.Entries[7].Text, u"parameter I (#04)");
    EXPECT_EQ(Args.Entries[7].Insert, u"#<_args.I>");
    EXPECT_EQ(Args.Entries[20].Text, u"parameter Z (#26)");
    // System names: each name inserted in "#<" and ">" (which names: the compiler
    // set-up's named parameters, tests/programs/test_completion_named_parameters).
    const TGCodeCompletionChoice Names = GCodeCompletionChoose(QStringLiteral("#<"));
    // A system name shows bare as text; its insert wraps it in "#<" and ">".
    EXPECT_EQ(Names.Entries[0].Text, u"sys.version.major");
    EXPECT_EQ(Names.Entries[156].Insert, u"#<pick_place.mode_place_pick>");
    // Groups.
    const TGCodeCompletionChoice Groups = GCodeCompletionChoose(QStringLiteral("#"));
    // A group inserts only a prefix such as "#<sys.", which as the next input chooses the
    // system-name list.
    EXPECT_EQ(Groups.Entries[1].Text, u"sys fields");
    EXPECT_EQ(Groups.Entries[1].Insert, u"#<sys.");
}

// The current input is the text after the last blank, tab, '[', ']' or ')' before the caret:
// "X[#<_a" gives "#<_a", a trailing blank gives the empty input, and a non-ASCII character such as
// '°' stays in it.
TEST(GCodeCompletion, CurrentInputEndsAtBlanksTabsAndBrackets) {
    // clang-format off
    const struct { const char16_t* Before; const char16_t* Input; } kRows[] = {
        {u"G1 X10 g4",      u"g4"},
        {u"g4",             u"g4"},
        {u"X[#<_a",         u"#<_a"},
        {u"(c)#<sys.",      u"#<sys."},
        {u"a]b",            u"b"},
        {u"a)b",            u"b"},
        {u"\tM1",           u"M1"},
        {u"G1 ",            u""},
        {u"",               u""},
        {u"°#<",            u"°#<"},
    };
    // clang-format on
    for (const auto& Row : kRows)
        EXPECT_EQ(GCodeCompletionCurrentInput(QStringView(Row.Before)), QString::fromUtf16(Row.Input))
            << QString::fromUtf16(Row.Before).toStdString();
}
