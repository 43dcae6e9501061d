// The editor tool bar and the replace-all window offscreen: which actions are offered,
// the number edits, Go To, search and replace on a real editor, and replace-all from
// start to the applied (or dropped) result. The task runs on the pool; the tests wait for
// it through the window, and drive the window's tick themselves.

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorReplaceAllCarouselView.h"
#include "osGCodeEditorToolsFrame.h"
#include "osGNUGetTextUtils.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

#include <memory>

namespace {

// Builds Count lines by putting the 1-based index into Pattern's %1, joined by '\n' with no
// trailing newline; for example, Program(2) gives "G1 X1 Y2 Z3\nG1 X2 Y2 Z3".
QString Program(int Count, const char* Pattern = "G1 X%1 Y2 Z3") {
    QStringList lines;
    for (int i = 1; i <= Count; ++i)
        lines << QString::fromLatin1(Pattern).arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Members are destroyed in reverse order of declaration, so tools goes before the editor its
// callbacks point at, and the editor goes before the repository.
class GCodeEditorToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        repository = std::make_unique<TSVGImagesRepository>();
        editor = std::make_unique<TGCodeEditor>();
        editor->resize(700, 400);
        editor->show();
        tools = std::make_unique<TGCodeEditorToolsFrame>();
        // The frame asks for the editor on each use, so a test can later swap this callback for
        // one that returns no editor.
        tools->OnActiveEditor = [this] { return editor.get(); };
        // Each read copies the fixture's run flags, so a test steers the frame by changing run
        // between calls; EditorEmpty is always overwritten from the live editor and cannot be
        // forced.
        tools->OnReadRunState = [this] {
            TGCodeEditorRunState s = run;
            s.EditorEmpty = editor->GetIsEmpty();
            return s;
        };
    }

    // Loads a text as a saved program: not modified, nothing to undo.
    void SetText(const QString& text) {
        editor->SetText(text);
        editor->setModified(false);
        // Lets pending events be handled before the test goes on to check anything.
        QApplication::processEvents();
    }

    // Types into an edit and commits it as Enter does.
    void Enter(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        // A real Return key press goes through the edit's own commit path; setText alone leaves
        // the text uncommitted.
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The actions are refreshed before the check, since their enabled state is not updated by
    // itself. The ASSERT only leaves this helper on failure, and the message names the action.
    void Run(TAggButtonAction* action) {
        tools->ActionMainUpdate();
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
    }

    // The caret as (line, column), both 1-based.
    std::pair<int, int> Caret() const { return {editor->GetCaretY(), editor->GetCaretX()}; }
    QString Selected() const { return editor->selectedText(); }

    std::unique_ptr<TSVGImagesRepository> repository;
    std::unique_ptr<TGCodeEditor> editor;
    std::unique_ptr<TGCodeEditorToolsFrame> tools;
    // Default-constructed, so nothing is busy until a test sets a flag.
    TGCodeEditorRunState run;
};

} // namespace

TEST_F(GCodeEditorToolsTest, NineButtonsWithTheirCaptionsAndIcons) {
    // The frame has a fixed size, and every button must fit inside it.
    EXPECT_EQ(tools->size(), QSize(1080, 293));
    EXPECT_EQ(tools->SearchTextEdit()->objectName(), QStringLiteral("SearchTextEdit"));
    struct Row {
        TAggButtonAction* action;
        const char* caption;
        const char* icon;
    };
    // The nine actions, listed by caption; REPLACE and REPLACE ALL share one icon.
    const Row rows[] = {
        {tools->CopyAction(), "COPY", "edit-copy"},
        {tools->CutAction(), "CUT", "edit-cut"},
        {tools->GoToBlockAction(), "GO TO", "edit-goto"},
        {tools->PasteAction(), "PASTE", "edit-paste"},
        {tools->RedoAction(), "REDO", "edit-redo"},
        {tools->ReplaceAction(), "REPLACE", "edit-replace"},
        {tools->ReplaceAllAction(), "REPLACE ALL", "edit-replace"},
        {tools->SearchAction(), "SEARCH", "edit-find"},
        {tools->UndoAction(), "UNDO", "edit-undo"},
    };
    tools->show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.action->text(), QLatin1String(row.caption));
        TAggButton* button = tools->ButtonOf(row.action);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->ImageEnabledName(), QLatin1String(row.icon));
        // Each icon name must resolve in the shared SVG images, where an index below 0 means it is
        // missing.
        EXPECT_GE(SharedSVGImages()->IndexOf(QLatin1String(row.icon)), 0);
        EXPECT_TRUE(tools->rect().contains(button->geometry()));
        // grab() paints the button offscreen, so IconDrawn then tells whether the icon was really
        // drawn.
        button->grab();
        EXPECT_TRUE(button->IconDrawn());
    }
    // The checkbox caption is checked exactly as the code spells it.
    EXPECT_EQ(tools->SearchCaseSensitive()->Text()->text(), QStringLiteral("CASE SENSIVITY"));
}

TEST_F(GCodeEditorToolsTest, ALanguageChangeReachesTheCaptionsThroughTheRetranslationManager) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    // The entry with the empty key is the catalog header; it declares UTF-8, so the non-ASCII
    // translation decodes to the text compared at 137.
    zctest::WriteMoCatalog(
        folder, QStringLiteral("de"),
        zctest::BuildMoCatalog({{QByteArray(), "Content-Type: text/plain; charset=UTF-8\n"},
                                {"COPY", "KOPIEREN"},
                                {"SEARCH FOR", "SUCHEN NACH"},
                                {"WHOLE WORDS", "GANZE W\xc3\x96RTER"}}));
    SetTranslationLocaleFolder(folder);
    // Made before the frame so that it sees the frame register itself (Count 1) and, once the
    // scope ends, unregister (Count 0 at 145).
    TGNURetranslateManager manager;
    {
        TGCodeEditorToolsFrame frame;
        EXPECT_EQ(manager.Count(), 1);
        // Switching the language alone leaves the captions as they are; Retranslate is what pushes
        // the new texts to the registered frame.
        ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
        manager.Retranslate();
        EXPECT_EQ(frame.CopyAction()->text(), QStringLiteral("KOPIEREN"));
        EXPECT_EQ(frame.SearchWholeWords()->Text()->text(), QStringLiteral("GANZE WÖRTER"));
        bool labelFound = false;
        // The SEARCH FOR label has no accessor, so it is looked for among the frame's child
        // labels.
        for (QLabel* label : frame.findChildren<QLabel*>())
            labelFound |= label->text() == QStringLiteral("SUCHEN NACH");
        EXPECT_TRUE(labelFound);
        // Untranslated texts stay English.
        EXPECT_EQ(frame.PasteAction()->text(), QStringLiteral("PASTE"));
    }
    EXPECT_EQ(manager.Count(), 0);
    // Resets the language so later tests see English captions; an earlier fatal ASSERT would skip
    // this line.
    SetTranslationLanguage(QStringLiteral("en"));
}

TEST_F(GCodeEditorToolsTest, TheFrameAppliesTheEnableRule) {
    SetText(Program(5));
    QApplication::clipboard()->setText(QStringLiteral("M3"));
    // Refreshes the actions, then returns one digit per action in the order of the column comment
    // below, 1 for enabled.
    auto enabled = [this] {
        tools->UpdateObjects();
        QString on;
        for (TAggButtonAction* a : {tools->CopyAction(), tools->CutAction(), tools->PasteAction(),
                                    tools->UndoAction(), tools->RedoAction(), tools->GoToBlockAction(),
                                    tools->SearchAction(), tools->ReplaceAction(), tools->ReplaceAllAction()})
            on += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return on.toStdString();
    };
    //               copy cut paste undo redo goto search replace all
    EXPECT_EQ(enabled(), "001001000");
    // Selects the first two characters ("G1"), which turns on copy and cut.
    editor->SendScintilla(QsciScintilla::SCI_SETSEL, 0L, 2L);
    // Typed but not yet committed: the edits' texts count.
    tools->SearchTextEdit()->setText(QStringLiteral("X"));
    // Search needs only a search text. Replace and Replace All stay off until a replacement text
    // is also typed (168).
    EXPECT_EQ(enabled(), "111001100");
    tools->ReplaceTextEdit()->setText(QStringLiteral("U"));
    EXPECT_EQ(enabled(), "111001111");
    // The replacement collapses the selection, so copy and cut go off, and it creates an undo
    // step.
    editor->replaceSelectedText(QStringLiteral("G0"));
    EXPECT_EQ(enabled(), "001101111");
    // A compilation in progress turns off every action, paste and Go To included.
    run.Compiling = true;
    EXPECT_EQ(enabled(), "000000000");
    run.Compiling = false;
    // An empty editor turns off everything, even paste with text on the clipboard.
    SetText(QString());
    EXPECT_EQ(enabled(), "000000000");
    // Without an active editor, all actions stay off even though the fixture's editor holds text
    // again.
    tools->OnActiveEditor = [] { return nullptr; };
    SetText(Program(5));
    EXPECT_EQ(enabled(), "000000000");
}

TEST_F(GCodeEditorToolsTest, InvalidNumbersRevertToTheLastValidOne) {
    struct Case {
        const char* typed;
        int block;
    };
    // Traced in order: "0", "-5" and "abc" keep the starting 1; " 12 " is trimmed and taken; "0"
    // and "3.5" then keep 12; "7" is taken. After each commit, the edit shows the number that was
    // kept.
    const Case cases[] = {{"0", 1}, {"-5", 1}, {"abc", 1}, {" 12 ", 12}, {"0", 12}, {"3.5", 12}, {"7", 7}};
    for (const Case& c : cases) {
        Enter(tools->GoToBlockEdit(), QLatin1String(c.typed));
        EXPECT_EQ(tools->GoToBlock(), c.block) << c.typed;
        EXPECT_EQ(tools->GoToBlockEdit()->text(), QString::number(c.block)) << c.typed;
    }
    // The column follows the same rule, starting at 1.
    Enter(tools->GoToColumnEdit(), QStringLiteral("abc"));
    EXPECT_EQ(tools->GoToColumn(), 1);
    EXPECT_EQ(tools->GoToColumnEdit()->text(), QStringLiteral("1"));
    // Search and replace texts are taken as typed, blanks included.
    Enter(tools->SearchTextEdit(), QStringLiteral(" X1 "));
    EXPECT_EQ(tools->SearchText(), QStringLiteral(" X1 "));
}

TEST_F(GCodeEditorToolsTest, GoToMovesTheCaretAndScrollsOnlyWhenTheLineIsOutside) {
    SetText(Program(500));
    // A window of well under 100 rows, so that centring line 50 moves the view.
    editor->resize(700, 150);
    QApplication::processEvents();
    // SCI_LINESONSCREEN gives the number of whole text rows the view shows.
    const int rows = int(editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    ASSERT_LT(rows, 90);
    Enter(tools->GoToBlockEdit(), QStringLiteral("50"));
    Enter(tools->GoToColumnEdit(), QStringLiteral("7"));
    // Line 50 in the window: no scrolling.
    editor->setFirstVisibleLine(40);
    Run(tools->GoToBlockAction());
    EXPECT_EQ(Caret(), std::make_pair(50, 7));
    EXPECT_EQ(editor->firstVisibleLine(), 40);
    // Outside: centred.
    editor->setFirstVisibleLine(300);
    Run(tools->GoToBlockAction());
    EXPECT_EQ(Caret(), std::make_pair(50, 7));
    EXPECT_EQ(editor->firstVisibleLine(), 50 - rows / 2 - 1);
}

TEST_F(GCodeEditorToolsTest, SearchForwardAndBackwardAndNotFoundCollapses) {
    SetText(QStringLiteral("G1 X1\nG1 x2\nG1 X3"));
    Enter(tools->SearchTextEdit(), QStringLiteral("X"));
    editor->SetCaretY(1);
    editor->SetCaretX(1);
    // Forward, letter case ignored: X1, x2, X3, then nothing.
    for (int line : {1, 2, 3}) {
        Run(tools->SearchAction());
        EXPECT_EQ(Selected().toUpper(), QStringLiteral("X")) << line;
        // A forward hit selects the X and leaves the caret just after it, at column 5.
        EXPECT_EQ(Caret(), std::make_pair(line, 5)) << line;
    }
    // When nothing more is found, the selection collapses and the caret stays after the last hit.
    Run(tools->SearchAction());
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(Caret(), std::make_pair(3, 5));

    // Backward with the letter case: X3, X1 (not x2), then nothing; the caret at the start.
    tools->SearchDirectionBackward()->SetChecked(true);
    tools->SearchCaseSensitive()->SetChecked(true);
    editor->SetCaretX(6);
    for (int line : {3, 1}) {
        Run(tools->SearchAction());
        EXPECT_EQ(Selected(), QStringLiteral("X")) << line;
        // A backward hit leaves the caret at the start of the match, column 4.
        EXPECT_EQ(Caret(), std::make_pair(line, 4)) << line;
    }
    Run(tools->SearchAction());
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(Caret(), std::make_pair(1, 4));
}

TEST_F(GCodeEditorToolsTest, ReplaceTakesTheNextOccurrenceAndOneUndoRestoresIt) {
    SetText(QStringLiteral("G1 X1\nG1 X2"));
    // A lower-case pattern on upper-case text shows that case is ignored by default.
    Enter(tools->SearchTextEdit(), QStringLiteral("x"));
    Enter(tools->ReplaceTextEdit(), QStringLiteral("U"));
    editor->SetCaretY(1);
    editor->SetCaretX(5);
    Run(tools->ReplaceAction());
    EXPECT_EQ(editor->GetText(), QStringLiteral("G1 X1\nG1 U2"));
    // The caret ends after the replaced text, "G1 U" plus one column.
    EXPECT_EQ(Caret(), std::make_pair(2, 5));
    editor->Undo();
    EXPECT_EQ(editor->GetText(), QStringLiteral("G1 X1\nG1 X2"));
}

TEST_F(GCodeEditorToolsTest, RegularExpressionWithGroups) {
    SetText(QStringLiteral("G1 X10.5 Y3\nG1 X7.25 Y4"));
    tools->SearchRegularExpression()->SetChecked(true);
    // Case is ignored, so x matches X. The groups take the integer and fraction digits, and X$2.$1
    // swaps them.
    Enter(tools->SearchTextEdit(), QStringLiteral(R"(x(\d+)\.(\d+))"));
    Enter(tools->ReplaceTextEdit(), QStringLiteral("X$2.$1"));
    editor->SetCaretY(1);
    editor->SetCaretX(1);
    Run(tools->SearchAction());
    EXPECT_EQ(Selected(), QStringLiteral("X10.5"));
    Run(tools->ReplaceAction());
    EXPECT_EQ(editor->GetText(), QStringLiteral("G1 X10.5 Y3\nG1 X25.7 Y4"));
    EXPECT_EQ(Caret(), std::make_pair(2, 9));
    editor->Undo();
    EXPECT_EQ(editor->GetText(), QStringLiteral("G1 X10.5 Y3\nG1 X7.25 Y4"));

    // An invalid pattern finds nothing and collapses the selection.
    editor->SendScintilla(QsciScintilla::SCI_SETSEL, 0L, 2L);
    Enter(tools->SearchTextEdit(), QStringLiteral("X(["));
    Run(tools->SearchAction());
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(Caret(), std::make_pair(1, 3));
}

TEST_F(GCodeEditorToolsTest, ARunawayPatternOnALongLineReturnsWithNothingFound) {
    // A single 100000-character line of a's with no b, for a nested-quantifier pattern that
    // backtracks heavily on it.
    const QString text =
        QStringLiteral("G1\n(") + QString(100000, QLatin1Char('a')) + QStringLiteral(")\nG2");
    SetText(text);
    tools->SearchRegularExpression()->SetChecked(true);
    Enter(tools->SearchTextEdit(), QStringLiteral("(a+)+b"));
    editor->SetCaretY(1);
    editor->SetCaretX(1);
    Run(tools->SearchAction());
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(editor->GetText(), text);
}

// --- replace-all --------------------------------------------------------------------------

namespace {

// Runs the window as the tool bar does, without its modal loop: shown, the task waited
// for, then one tick.
int RunToEnd(TGCodeEditorReplaceAllCarouselView* view, const std::function<void()>& meanwhile = {}) {
    // Showing the window starts the task. meanwhile runs while the task may still be going,
    // WaitForTask blocks until it ends, and the single tick applies or drops the result and sets
    // the modal result.
    view->show();
    if (meanwhile)
        meanwhile();
    view->WaitForTask();
    view->ReplaceTimerTimer();
    return view->ModalResult();
}

} // namespace

TEST_F(GCodeEditorToolsTest, ReplaceAllFromTheCaretOnLineTenIgnoringCaseAsOneUndo) {
    // Each line has the 1-based number after x and a fixed X1 later, so both x1 prefixes such as
    // x10 and x11 and the whole token X1 can match.
    const QString text = Program(20, "g1 x%1 X1 Y2");
    SetText(text);
    Enter(tools->SearchTextEdit(), QStringLiteral("x1"));
    Enter(tools->ReplaceTextEdit(), QStringLiteral("U9"));
    // Boxes that would narrow the search do not count for Replace All.
    tools->SearchCaseSensitive()->SetChecked(true);
    tools->SearchWholeWords()->SetChecked(true);
    tools->SearchDirectionBackward()->SetChecked(true);
    editor->SetCaretY(10);
    editor->SetCaretX(7);
    int result = -1;
    QString title;
    // The tool bar hands the window to this callback instead of running it modally; what the
    // callback returns is taken as the modal result.
    tools->OnShowReplaceAll = [&](TGCodeEditorReplaceAllCarouselView* view) {
        title = view->TitleLabel()->text();
        result = RunToEnd(view);
        // The case, whole-word and backward boxes do not reach the options: only replace and
        // replace-all are set.
        EXPECT_EQ(view->ReplaceOptions(), TSynSearchOptions(ssoReplace | ssoReplaceAll));
        return result;
    };
    Run(tools->ReplaceAllAction());
    EXPECT_EQ(result, rmrOk);
    EXPECT_EQ(title, QStringLiteral("Replace ALL"));
    const QStringList lines = editor->GetText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[8], QStringLiteral("g1 x9 X1 Y2"));
    EXPECT_EQ(lines[9], QStringLiteral("g1 x10 U9 Y2"));
    // Whole words are not enforced, so the x1 inside x11 becomes U9 as well, giving U91.
    EXPECT_EQ(lines[10], QStringLiteral("g1 U91 U9 Y2"));
    EXPECT_EQ(lines[19], QStringLiteral("g1 x20 U9 Y2"));
    EXPECT_TRUE(editor->isModified());
    // The caret where the selection ended, nothing selected.
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(Caret(), std::make_pair(10, 7));
    // One undo restores the whole text.
    editor->Undo();
    EXPECT_EQ(editor->GetText(), text);
    EXPECT_FALSE(editor->isUndoAvailable());
}

TEST_F(GCodeEditorToolsTest, ReplaceAllWithNothingFoundLeavesTheEditorUntouched) {
    const QString text = Program(50);
    SetText(text);
    TGCodeEditorReplaceAllCarouselView view;
    view.SetEditor(editor.get());
    view.SearchText = QStringLiteral("M30");
    view.ReplaceText = QStringLiteral("M2");
    // No match gives Cancel, which leaves the text, its modified flag and its undo history
    // untouched and hides the window.
    EXPECT_EQ(RunToEnd(&view), rmrCancel);
    EXPECT_EQ(editor->GetText(), text);
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(editor->isUndoAvailable());
    EXPECT_FALSE(view.isVisible());
}

TEST_F(GCodeEditorToolsTest, ReplaceAllWithoutAnEditorClosesWithCancel) {
    TGCodeEditorReplaceAllCarouselView view;
    view.SearchText = QStringLiteral("X");
    view.ReplaceText = QStringLiteral("U");
    view.show();
    // Without an editor, showing the window closes it at once with Cancel, with no task to wait
    // for and no tick.
    EXPECT_EQ(view.ModalResult(), rmrCancel);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(GCodeEditorToolsTest, TheResultIsDroppedWhenTheTextChangedOrTheProgramIsBusy) {
    struct Case {
        const char* name;
        std::function<void(TGCodeEditorReplaceAllCarouselView&)> meanwhile;
    };
    const Case cases[] = {
        {"a program loaded", [this](auto&) { editor->SetText(QStringLiteral("G0 X1")); }},
        {"a keystroke", [this](auto&) { editor->insertAt(QStringLiteral("M3 "), 0, 0); }},
        {"a job started", [this](auto&) { run.InRun = true; }},
        {"a compilation", [this](auto&) { run.Compiling = true; }},
        {"a load", [this](auto&) { run.Loading = true; }},
        {"a save", [this](auto&) { run.Saving = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round, since earlier cases leave busy flags set.
        run = {};
        SetText(Program(200));
        TGCodeEditorReplaceAllCarouselView view;
        view.SetEditor(editor.get());
        // The window reads the same run state as the tool bar, so the run flags set by a case
        // reach it.
        view.OnReadRunState = tools->OnReadRunState;
        view.SearchText = QStringLiteral("Y2");
        view.ReplaceText = QStringLiteral("Y5");
        // The task waits at its first line until the change is made.
        QSemaphore changed;
        // Holds the task before its first line until meanwhile has made the change, so every
        // change happens while the task is running.
        view.SynEdit()->OnBeforeLine = [&](int line) {
            if (line == 0)
                changed.acquire();
        };
        const QString before = editor->GetText();
        EXPECT_EQ(RunToEnd(&view,
                           [&] {
                               c.meanwhile(view);
                               changed.release();
                           }),
                  rmrCancel);
        // The editor keeps what it holds now.
        EXPECT_FALSE(editor->GetText().contains(QStringLiteral("Y5")));
        // Only the run-state cases leave the text as it was; for those, the dropped result must
        // not mark the editor modified or add an undo step.
        if (editor->GetText() == before) {
            EXPECT_FALSE(editor->isModified());
            EXPECT_FALSE(editor->isUndoAvailable());
        }
    }
}

TEST_F(GCodeEditorToolsTest, AbortKeepsTheLinesAlreadySearchedAndThePhaseLineIsLive) {
    // 101 lines, 0-based 0 to 100. Each holds one Y2, matched by y2 because case is ignored.
    SetText(Program(101));
    TGCodeEditorReplaceAllCarouselView view;
    view.SetEditor(editor.get());
    view.SearchText = QStringLiteral("y2");
    view.ReplaceText = QStringLiteral("Y7");
    // The task stops before line 50 (0-based) until the test has looked and aborted.
    QSemaphore reached, go;
    view.SynEdit()->OnBeforeLine = [&](int line) {
        if (line == 50) {
            reached.release();
            go.acquire();
        }
    };
    view.show();
    reached.acquire();
    view.ReplaceTimerTimer();
    EXPECT_EQ(view.PhaseLabel()->text(), QStringLiteral("Percentual done:  50 of 100 : Replaces: 50"));
    EXPECT_EQ(view.ModalResult(), rmrNone);
    // The abort only takes effect once the task is released and finishes the line it is on.
    view.AbortButton()->click();
    go.release();
    view.WaitForTask();
    view.ReplaceTimerTimer();
    EXPECT_EQ(view.ModalResult(), rmrOk);
    const QStringList lines = editor->GetText().split(QLatin1Char('\n'));
    // Line 50 (0-based) was being searched when the stop came: it is finished, no more.
    EXPECT_EQ(lines[50], QStringLiteral("G1 X51 Y7 Z3"));
    EXPECT_EQ(lines[51], QStringLiteral("G1 X52 Y2 Z3"));
    EXPECT_EQ(editor->GetText().count(QStringLiteral("Y7")), 51);
}

TEST_F(GCodeEditorToolsTest, AnAbortBeforeAnyReplacementCancels) {
    const QString text = Program(10);
    SetText(text);
    TGCodeEditorReplaceAllCarouselView view;
    view.SetEditor(editor.get());
    // Only line 7 (1-based) holds it.
    view.SearchText = QStringLiteral("X7 ");
    view.ReplaceText = QStringLiteral("X70 ");
    QSemaphore reached, go;
    view.SynEdit()->OnBeforeLine = [&](int line) {
        if (line == 2) {
            reached.release();
            go.acquire();
        }
    };
    view.show();
    reached.acquire();
    // Called directly rather than through the button, with the same outcome: the abort comes
    // before any replacement, so the result is Cancel and the text is unchanged.
    view.AbortClick();
    go.release();
    view.WaitForTask();
    view.ReplaceTimerTimer();
    EXPECT_EQ(view.ModalResult(), rmrCancel);
    EXPECT_EQ(editor->GetText(), text);
    EXPECT_FALSE(editor->isModified());
}

TEST_F(GCodeEditorToolsTest, ShowModalReturnsWhenTheTickHasAppliedTheResult) {
    SetText(Program(30));
    TGCodeEditorReplaceAllCarouselView view;
    view.SetEditor(editor.get());
    view.SearchText = QStringLiteral("Z3");
    view.ReplaceText = QStringLiteral("Z4");
    // ShowModal runs its own loop and returns only after the tick has applied the result: all 30
    // lines get Z4 and the window is hidden.
    EXPECT_EQ(view.ShowModal(), rmrOk);
    EXPECT_EQ(editor->GetText().count(QStringLiteral("Z4")), 30);
    EXPECT_FALSE(view.isVisible());
}
