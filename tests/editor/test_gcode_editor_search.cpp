// The editor tool bar without a screen: its enable rule, the two line engines and the
// replace-all copy (scope from the caret, letter case, stop request, progress).

#include "osGCodeEditorReplaceAllCarouselView.h"
#include "osGCodeEditorSearch.h"
#include "osGCodeEditorToolsFrame.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Builds Lines lines numbered from 1 through %1, joined by '\n' with none after the last;
// Program(2) gives "G1 X1 Y2 Z3\nG1 X2 Y2 Z3".
QByteArray Program(int Lines, const char* Pattern = "G1 X%1 Y2 Z3") {
    QStringList lines;
    for (int i = 1; i <= Lines; ++i)
        lines << QString::fromLatin1(Pattern).arg(i);
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// With no newline after the last line the split yields exactly one element per line, which the
// size checks rely on.
QList<QByteArray> LinesOf(const QByteArray& Text) {
    return Text.split('\n');
}

// The byte offset of a column (0-based) of a line (1-based) in an ASCII text.
qsizetype Offset(const QByteArray& Text, int Line, int Column) {
    qsizetype pos = 0;
    for (int l = 1; l < Line; ++l)
        pos = Text.indexOf('\n', pos) + 1;
    return pos + Column;
}

// Matches are {start, length} in the line's QString characters, not bytes: '°' in "(45° Ü)" counts
// as one.
std::vector<TSearchMatch> Find(TSynEditSearchEngine& Engine, const QString& Line) {
    std::vector<TSearchMatch> matches;
    Engine.FindAll(Line, matches);
    return matches;
}

} // namespace

// Each case edits a copy of the idle inputs and applies its expected difference to a copy of
// all-enabled; any run state or an empty editor clears every button, while missing search text,
// replace text, selection, clipboard text or undo history clears only its own buttons.
TEST(GCodeEditorTools, EnableRuleFollowsTheRunStateTheEditorAndTheEdits) {
    TGCodeEditorToolsInputs idle;
    idle.Run.EditorEmpty = false;
    idle.CanCopy = idle.CanCut = idle.CanPaste = idle.CanUndo = idle.CanRedo = true;
    idle.SearchTextEmpty = idle.ReplaceTextEmpty = false;
    TGCodeEditorToolsEnables all;
    all.Copy = all.Cut = all.Paste = all.Undo = all.Redo = all.GoTo = all.Search = all.Replace =
        all.ReplaceAll = true;
    // Default-constructed: the expectation whenever the whole bar is off.
    const TGCodeEditorToolsEnables none;

    struct Case {
        const char* name;
        std::function<void(TGCodeEditorToolsInputs&)> change;
        std::function<void(TGCodeEditorToolsEnables&)> expect;
    };
    const Case cases[] = {
        {"idle", [](auto&) {}, [](auto&) {}},
        {"job in run", [](auto& i) { i.Run.InRun = true; }, [&](auto& e) { e = none; }},
        {"compiling", [](auto& i) { i.Run.Compiling = true; }, [&](auto& e) { e = none; }},
        {"loading", [](auto& i) { i.Run.Loading = true; }, [&](auto& e) { e = none; }},
        {"saving", [](auto& i) { i.Run.Saving = true; }, [&](auto& e) { e = none; }},
        {"empty editor", [](auto& i) { i.Run.EditorEmpty = true; }, [&](auto& e) { e = none; }},
        {"no search text", [](auto& i) { i.SearchTextEmpty = true; }, [](auto& e) { e.Search = false; }},
        {"no replace text", [](auto& i) { i.ReplaceTextEmpty = true; },
         [](auto& e) { e.Replace = e.ReplaceAll = false; }},
        {"nothing selected", [](auto& i) { i.CanCopy = i.CanCut = false; },
         [](auto& e) { e.Copy = e.Cut = false; }},
        {"no clipboard text", [](auto& i) { i.CanPaste = false; }, [](auto& e) { e.Paste = false; }},
        {"no undo, no redo", [](auto& i) { i.CanUndo = i.CanRedo = false; },
         [](auto& e) { e.Undo = e.Redo = false; }},
        {"only redo", [](auto& i) { i.CanUndo = false; }, [](auto& e) { e.Undo = false; }},
    };
    // Fresh copies per case keep one case's change from reaching the next.
    for (const Case& c : cases) {
        TGCodeEditorToolsInputs in = idle;
        c.change(in);
        TGCodeEditorToolsEnables expected = all;
        c.expect(expected);
        EXPECT_EQ(EvaluateGCodeEditorTools(in), expected) << c.name;
    }
}

// Without ssoMatchCase the plain engine ignores case, also for non-ASCII ('ü' finds 'Ü');
// ssoWholeWord drops G10 and XG1; matches do not overlap ("aaaa" gives two); an empty pattern
// finds nothing.
TEST(GCodeEditorTools, PlainEngineCaseAndWholeWords) {
    struct Case {
        const char* pattern;
        TSynSearchOptions options;
        const char* line;
        std::vector<TSearchMatch> expected;
    };
    const Case cases[] = {
        {"x", 0, "G1 X1 x2", {{3, 1}, {6, 1}}},
        {"x", ssoMatchCase, "G1 X1 x2", {{6, 1}}},
        {"G1", ssoWholeWord, "G1 G10 XG1 G1", {{0, 2}, {11, 2}}},
        // A rejected candidate inside a word does not hide one that overlaps it.
        {"aa", ssoWholeWord, "aaa aa", {{4, 2}}},
        {"aa", 0, "aaaa", {{0, 2}, {2, 2}}},
        {"°", 0, "(45° Ü)", {{3, 1}}},
        {"ü", 0, "(45° Ü)", {{5, 1}}},
        {"", 0, "anything", {}},
    };
    // A new engine per case, so no pattern or option carries over.
    for (const Case& c : cases) {
        TSynEditPlainSearch engine;
        engine.SetPattern(QString::fromUtf8(c.pattern), c.options);
        EXPECT_EQ(Find(engine, QString::fromUtf8(c.line)), c.expected) << c.pattern << " in " << c.line;
    }
}

// $n and ${n} take a group, $0 the whole match and $$ a dollar sign; under ssoWholeWord "G12" is
// skipped because \d takes one digit and '2' follows. An invalid pattern makes SetPattern return
// false and finds nothing.
TEST(GCodeEditorTools, RegexEngineGroupsCaseWordsAndInvalidPatterns) {
    struct Case {
        const char* pattern;
        TSynSearchOptions options;
        const char* line;
        const char* replace;
        std::vector<TSearchMatch> expected;
        const char* firstReplacement;
    };
    const Case cases[] = {
        {R"(X(\d+)\.(\d+))", 0, "G1 X12.5 Y3", "X$2.$1", {{3, 5}}, "X5.12"},
        {R"(x(\d+))", 0, "G1 X12 x7", "[${1}]", {{3, 3}, {7, 2}}, "[12]"},
        {R"(x(\d+))", ssoMatchCase, "G1 X12 x7", "$0$$", {{7, 2}}, "x7$"},
        {R"(G\d)", ssoWholeWord, "G1 G12 G3", "", {{0, 2}, {7, 2}}, ""},
        // Empty matches are never found (the caret would not move).
        {R"(\d*)", 0, "ab1", "", {{2, 1}}, ""},
        // A group that did not take part gives nothing.
        {R"(A(1)?B)", 0, "AB", "<$1>", {{0, 2}}, "<>"},
        {R"(G1 ([)", 0, "G1 ([", "", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        TSynEditRegexSearch engine;
        // A null firstReplacement marks a pattern expected to be rejected.
        EXPECT_EQ(engine.SetPattern(QString::fromUtf8(c.pattern), c.options), c.firstReplacement != nullptr);
        EXPECT_EQ(Find(engine, QString::fromUtf8(c.line)), c.expected);
        if (c.firstReplacement) {
            // Replacement(0, ...) expands the template with the groups of the first match found.
            EXPECT_EQ(engine.Replacement(0, QString::fromUtf8(c.replace)),
                      QString::fromUtf8(c.firstReplacement));
        }
    }
}

TEST(GCodeEditorTools, ARunawayPatternOnALongLineReturns) {
    // Nested repetition without the closing letter backtracks exponentially; PCRE's match
    // limit ends it with no match instead of a hang or a stack overflow.
    TSynEditRegexSearch engine;
    ASSERT_TRUE(engine.SetPattern(QStringLiteral("(a+)+b"), 0));
    const QString line = QString(200000, QLatin1Char('a'));
    EXPECT_TRUE(Find(engine, line).empty());
    // With the letter there it is found.
    EXPECT_EQ(Find(engine, line + QLatin1Char('b')), (std::vector<TSearchMatch>{{0, 200001}}));
}

TEST(GCodeEditorTools, ReplaceAllFromTheCaretOnLineTenIgnoringCase) {
    const QByteArray text = Program(20, "g1 x%1 X1 Y2");
    TReplaceAllSynEdit copy;
    copy.SetText(text);
    // Line 10 "g1 x10 X1 Y2": the caret after "g1 x10", so only its "X1" is replaced.
    copy.SetCaretPos(Offset(text, 10, 6));
    const int count =
        copy.SearchReplaceEx(QStringLiteral("x1"), QStringLiteral("U9"), ssoReplace | ssoReplaceAll);
    const QList<QByteArray> lines = LinesOf(copy.Text());
    ASSERT_EQ(lines.size(), 20);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(lines[i - 1], QStringLiteral("g1 x%1 X1 Y2").arg(i).toUtf8()) << i;
    EXPECT_EQ(lines[9], QByteArray("g1 x10 U9 Y2"));
    // From line 11 on every "x1"/"X1" goes, whatever its case: "x1" of x11..x19 and "X1".
    for (int i = 11; i <= 19; ++i)
        EXPECT_EQ(lines[i - 1], QStringLiteral("g1 U9%1 U9 Y2").arg(i - 10).toUtf8()) << i;
    EXPECT_EQ(lines[19], QByteArray("g1 x20 U9 Y2"));
    EXPECT_EQ(count, 1 + 9 * 2 + 1);
    EXPECT_EQ(copy.ReplaceCount(), count);
    // A run that reaches the last line leaves the progress at 100.
    EXPECT_EQ(copy.ReplacePercentual(), 100);
    // The caret stands after the last replacement.
    EXPECT_EQ(copy.CaretPos(), Offset(copy.Text(), 20, 9));
}

// The four lines start at bytes 0, 5, 10 and 15. Forward from 6 skips the 'A' at 5 behind the
// caret; backwards from 10 takes the two before it; ssoEntireScope ignores the caret;
// ssoSelectedOnly takes the 'A's in 5..12; without ssoReplaceAll only the nearest 'A' is replaced,
// the one at 5 in both directions.
TEST(GCodeEditorTools, ScopeAndDirectionOfTheCopysSearch) {
    const QByteArray text = "A1 B\nA2 B\nA3 B\nA4 B";
    struct Case {
        const char* name;
        TSynSearchOptions options;
        qsizetype caret, selStart, selEnd;
        const char* expected;
        int count;
    };
    const qsizetype line2 = 5, line3 = 10;
    const Case cases[] = {
        {"forward from the caret", ssoReplaceAll, line2 + 1, 0, 0, "A1 B\nA2 B\nX3 B\nX4 B", 2},
        {"backwards to the caret", ssoReplaceAll | ssoBackwards, line3, 0, 0, "X1 B\nX2 B\nA3 B\nA4 B", 2},
        {"entire scope", ssoReplaceAll | ssoEntireScope, line3, 0, 0, "X1 B\nX2 B\nX3 B\nX4 B", 4},
        {"selection only", ssoReplaceAll | ssoSelectedOnly, 0, line2, line3 + 2, "A1 B\nX2 B\nX3 B\nA4 B", 2},
        {"first only", 0, line2, 0, 0, "A1 B\nX2 B\nA3 B\nA4 B", 1},
        {"first only backwards", ssoBackwards, line3, 0, 0, "A1 B\nX2 B\nA3 B\nA4 B", 1},
    };
    for (const Case& c : cases) {
        TReplaceAllSynEdit copy;
        copy.SetText(text);
        copy.SetCaretPos(c.caret);
        copy.SetSelection(c.selStart, c.selEnd);
        EXPECT_EQ(copy.SearchReplaceEx(QStringLiteral("a"), QStringLiteral("X"), ssoReplace | c.options),
                  c.count)
            << c.name;
        EXPECT_EQ(copy.Text(), QByteArray(c.expected)) << c.name;
    }
}

// Without ssoReplace nothing changes: the match is selected, the caret goes to its end and
// LastReplacement holds the expanded template. From byte 6 the "X)" is skipped because no digit
// follows it.
TEST(GCodeEditorTools, ASearchWithoutReplacingSelectsTheMatch) {
    const QByteArray text = "G1 X1\n(45° X) X2\nG0";
    TReplaceAllSynEdit copy;
    copy.SetText(text);
    copy.SetCaretPos(6);
    // Swaps the default engine for the regex one, so the pattern is read as a regular expression.
    copy.SetSearchEngine(std::make_unique<TSynEditRegexSearch>());
    ASSERT_EQ(copy.SearchReplaceEx(QStringLiteral(R"(X(\d))"), QStringLiteral("Y$1"), 0), 1);
    // Byte offsets: "°" takes two bytes.
    EXPECT_EQ(text.mid(copy.SelStart(), copy.SelEnd() - copy.SelStart()), QByteArray("X2"));
    EXPECT_EQ(copy.CaretPos(), copy.SelEnd());
    EXPECT_EQ(copy.LastReplacement(), QStringLiteral("Y2"));
    EXPECT_EQ(copy.Text(), text);
}

// A run with no match returns 0, keeps the text byte for byte and leaves ReplaceCount at 0.
TEST(GCodeEditorTools, NothingFoundLeavesTheCopyAsItWas) {
    const QByteArray text = Program(30);
    TReplaceAllSynEdit copy;
    copy.SetText(text);
    EXPECT_EQ(copy.SearchReplaceEx(QStringLiteral("M30"), QStringLiteral("M2"), ssoReplace | ssoReplaceAll),
              0);
    EXPECT_EQ(copy.Text(), text);
    EXPECT_EQ(copy.ReplaceCount(), 0);
}

TEST(GCodeEditorTools, AStopKeepsTheLinesAlreadySearchedAndProgressGrowsByLine) {
    const QByteArray text = Program(101);
    TReplaceAllSynEdit copy;
    copy.SetText(text);
    std::vector<int> percentuals;
    copy.OnBeforeLine = [&](int line) {
        percentuals.push_back(copy.ReplacePercentual());
        // The operator presses ABORT while line 50 (0-based) is about to be searched.
        if (line == 49)
            copy.SetReplaceStopRequest(true);
    };
    const int count =
        copy.SearchReplaceEx(QStringLiteral("y2"), QStringLiteral("Y7"), ssoReplace | ssoReplaceAll);
    // Lines 0..49 were searched: 50 replacements; the stop is seen before line 50.
    EXPECT_EQ(count, 50);
    const QList<QByteArray> lines = LinesOf(copy.Text());
    EXPECT_EQ(lines[49], QByteArray("G1 X50 Y7 Z3"));
    EXPECT_EQ(lines[50], QByteArray("G1 X51 Y2 Z3"));
    ASSERT_EQ(percentuals.size(), 50u);
    // 100 / 100 lines: one percent per line.
    for (size_t i = 0; i < percentuals.size(); ++i)
        EXPECT_EQ(percentuals[i], int(i)) << i;
    EXPECT_TRUE(copy.ReplaceStopRequest());
    // A new run starts without the old request.
    copy.OnBeforeLine = nullptr;
    EXPECT_EQ(copy.SearchReplaceEx(QStringLiteral("y2"), QStringLiteral("Y7"), ssoReplace | ssoReplaceAll),
              51);
}

// Progress stays 0 on every line of a one-line text, and of a backwards entire-scope run over five
// lines, yet both runs still replace.
TEST(GCodeEditorTools, ProgressIsZeroOnOneLineAndBackwards) {
    for (const TSynSearchOptions options :
         {TSynSearchOptions(ssoReplaceAll),
          TSynSearchOptions(ssoReplaceAll | ssoBackwards | ssoEntireScope)}) {
        TReplaceAllSynEdit copy;
        copy.SetText(options & ssoBackwards ? Program(5) : QByteArray("G1 X1 X1 X1"));
        std::vector<int> seen;
        copy.OnBeforeLine = [&](int) { seen.push_back(copy.ReplacePercentual()); };
        EXPECT_GT(copy.SearchReplaceEx(QStringLiteral("X"), QStringLiteral("U"), ssoReplace | options), 0);
        ASSERT_FALSE(seen.empty());
        for (int p : seen)
            EXPECT_EQ(p, 0);
    }
}

// \r\n, \r and \n all survive, 'Ø' and '°' keep their two bytes, and each ASCII 'x' or 'X' becomes
// the three bytes of '€'; the last line, with no line end, counts too.
TEST(GCodeEditorTools, LineEndsOfEveryKindStayAndCharactersKeepTheirBytes) {
    const QByteArray text = "G1 X1\r\nG1 X2\rG1 (Ø° X)\nX";
    TReplaceAllSynEdit copy;
    copy.SetText(text);
    EXPECT_EQ(copy.SearchReplaceEx(QStringLiteral("x"), QStringLiteral("€"), ssoReplace | ssoReplaceAll), 4);
    EXPECT_EQ(copy.Text(), QByteArray("G1 €1\r\nG1 €2\rG1 (Ø° €)\n€"));
}

// FormatIntegers fills %d and %3d (right-aligned to width 3) from the list in order and turns %%
// into %; %s and a %d with no value left stay as written.
TEST(GCodeEditorTools, PhaseLineFormatsTheTwoValues) {
    EXPECT_EQ(FormatIntegers(QStringLiteral("Percentual done: %3d of 100 : Replaces: %d"), {7, 1234}),
              QStringLiteral("Percentual done:   7 of 100 : Replaces: 1234"));
    EXPECT_EQ(FormatIntegers(QStringLiteral("%d%% %s %d %d"), {100, 2}), QStringLiteral("100% %s 2 %d"));
}
