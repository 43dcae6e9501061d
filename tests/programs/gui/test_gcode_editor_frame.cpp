// The program editor frame offscreen: the title and the information strip, the editor
// following a scripted machine (enabled, caret-line colour, executing mark, caret), the
// access lock, and the frame's own scroll bars with the longest line kept as text changes.

#include "FakeCNCManager.h"
#include "ZcFakeMachineControl.h"
#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osGCodeEditorFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// $BBGGRR colours that differ from each other.
constexpr TColor kEditBackground = 0xFFFFFF;
// The run background is also the caret-line colour expected when the machine runs something other
// than a program (MDI, macro, no compile mode). It must differ from kRunLine and kEditLine, or
// those rows of the machine-state table would pass on the wrong colour.
constexpr TColor kRunBackground = 0x404040;
constexpr TColor kRunLine = 0x0000C0;
constexpr TColor kEditLine = 0x00C000;

// Hands the frame a settings object owned by this manager. The fixture points the control at the
// same object, so the access level that SetCanEdit changes is the one both of them read.
class FrameManager : public FakeCNCManager {
public:
    using FakeCNCManager::FakeCNCManager;
    TProgramSettings* ProgramSettings() const override { return settings.get(); }
    std::unique_ptr<TProgramSettings> settings = std::make_unique<TProgramSettings>();
};

// The control as the frame sees it: the manager's program settings, and a change of the
// text marks the project modified, as the manager's control does.
class TFrameControl : public TFakeMachineControl {
public:
    // The base handler runs first. Project stays null until SetUp assigns it, so a text change
    // before then marks nothing.
    void ProgramTextChanged() override {
        TFakeMachineControl::ProgramTextChanged();
        if (Project)
            Project->SetModified(true);
    }
};

// Numbers the lines from 1 and joins them with '\n' and no trailing newline, so the editor holds
// exactly Count lines and GetText() compares equal to the same call. For example, Lines(2) is "G1
// X1 Y2\nG1 X2 Y2"; Lines(0) is empty.
QString Lines(int Count) {
    QStringList lines;
    for (int i = 1; i <= Count; ++i)
        lines << QStringLiteral("G1 X%1 Y2").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Builds, in order, a style manager, a manager, a project manager wired to the control, and a
// 600×400 frame shown offscreen. Each test then drives the frame through the editor, readout, the
// project manager and SetCanEdit.
class GCodeEditorFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        repository = std::make_unique<TSVGImagesRepository>();
        // The global style is swapped out and restored in TearDown, so the colours and fonts set
        // here do not reach other tests.
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        TUIStyleManager& s = *UIStyleManager;
        s.GCodeEditorFontName = QStringLiteral("Courier New");
        s.GCodeEditorFontSize = 10;
        // The tab size of 4 must match the 4 that LongestByScan and the width tests pass to
        // TextColumns, or the widths they compare would disagree.
        s.GCodeEditorTabSize = 4;
        s.GCodeEditorBackgroundInEditColor = kEditBackground;
        s.GCodeEditorBackgroundInRunColor = kRunBackground;
        s.GCodeEditorActiveLineRunColor = kRunLine;
        s.GCodeEditorActiveLineEditColor = kEditLine;
        s.GCodeEditorSBarsSize = 16;
        s.GCodeEditorTitleFontSize = 10;

        // Each test gets its own subdirectory for program files.
        root = zctest::MakeSubDir(QStringLiteral("frame"));
        manager = std::make_unique<FrameManager>(root);
        pm = std::make_unique<TProjectManager>(manager.get());
        // The control is wired to the same settings and project manager before the frame that is
        // given both is created.
        control.Program = manager->settings.get();
        control.Project = pm.get();
        frame = std::make_unique<TGCodeEditorFrame>(pm.get(), &control);
        // The lambda returns the member by value at each call, so a test changes the machine state
        // just by assigning readout before UpdateObjects.
        frame->SetMachineReadout([this] { return readout; });
        // The manager's part: the project's text lives in the frame's editor.
        pm->SetOnGCodeGetSources(
            [this](TProjectManager*, QString& code) { code = frame->GCodeEditor()->GetText(); });
        pm->SetOnGCodeSetSources(
            [this](TProjectManager*, const QString& code) { frame->GCodeEditor()->SetText(code); });
        frame->resize(600, 400);
        // processEvents lets showing and layout finish before any test measures widgets or bars.
        frame->show();
        QApplication::processEvents();
    }
    // The frame goes before the project manager it was built with. The language goes back to
    // English because the title test switches it to German.
    void TearDown() override {
        frame.reset();
        pm.reset();
        UIStyleManager = std::move(savedStyle);
        SetTranslationLanguage(QStringLiteral("en"));
    }

    TSmoothScrollGCodeEditor* editor() const { return frame->GCodeEditor(); }
    // An unmodified program of that text: a new text marks the program modified, as any
    // change does, until the manager's load resets it.
    void ShowProgram(const QString& text) {
        // Later tests compare the text with what was shown, so they rely on Clear resetting only
        // the modified state and leaving the text in place.
        editor()->SetText(text);
        ASSERT_TRUE(pm->Modified());
        pm->Clear();
    }
    void SetCanEdit(bool can) {
        // Feature 7 needs alvl_EndUser for editing and alvl_VKTStaff to lock it. Callers follow
        // this with UpdateObjects so the frame reads the new level.
        manager->settings->AccessLevelManager->InfoFromID(7)->Level = can ? alvl_EndUser : alvl_VKTStaff;
    }
    // The widest line as counted from the text itself.
    int LongestByScan() const {
        // Reference value for LongestLineWidth. text(i) keeps the line's end, so CR and LF are
        // chopped before counting. For example, "G1 X12 Y2\r\n" counts 9 columns.
        int longest = 0;
        for (int i = 0; i < editor()->LineCount(); ++i) {
            QByteArray line = editor()->text(i).toUtf8();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            longest = std::max(longest,
                               TSmoothScrollGCodeEditor::TextColumns(line.constData(), int(line.size()), 4));
        }
        return longest;
    }

    std::unique_ptr<TSVGImagesRepository> repository;
    std::unique_ptr<TUIStyleManager> savedStyle;
    QString root;
    std::unique_ptr<FrameManager> manager;
    std::unique_ptr<TProjectManager> pm;
    TFrameControl control;
    std::unique_ptr<TGCodeEditorFrame> frame;
    TGCodeEditorFrame::TMachineReadout readout;
};

TEST_F(GCodeEditorFrameTest, TitleNamesTheProgramAndItsStateInTranslatedWords) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    // The empty msgid carries the catalog header with its charset and language. Only the three
    // words the title uses are translated.
    zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                           zctest::BuildMoCatalog({
                               {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                               {"Unnamed", "Unbenannt"},
                               {"MODIFIED", "GEÄNDERT"},
                               {"EDIT LOCKED", "GESPERRT"},
                           }));
    SetTranslationLocaleFolder(folder);
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    const QString program = root + QStringLiteral("/part.ngc");
    zctest::WriteFileBytes(program, "G0 X1\nM30\n");
    // SetCanEdit only moves the feature's level, so the feature itself must already be on.
    ASSERT_TRUE(manager->settings->AccessLevelManager->IsFeatureEnabled(7));

    // clang-format off
    const struct { bool named; bool modified; bool canEdit; const char* title; } cases[] = {
        {false, false, true,  "Unbenannt"},
        {false, false, false, "Unbenannt - [ GESPERRT ]"},
        {false, true,  true,  "Unbenannt - [ GEÄNDERT ]"},
        {false, true,  false, "Unbenannt - [ GEÄNDERT ]"},
        {true,  false, true,  "part.ngc"},
        {true,  false, false, "part.ngc - [ GESPERRT ]"},
        {true,  true,  false, "part.ngc - [ GEÄNDERT ]"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each row starts editable, so typing can mark the program modified; the row's lock is
        // applied afterwards.
        SetCanEdit(true);
        frame->UpdateObjects();
        // The named case shows the file name without its folder. Both branches must leave the
        // program unmodified, which the next assertion checks.
        if (c.named)
            pm->Load(program);
        else
            pm->Clear();
        ASSERT_FALSE(pm->Modified());
        if (c.modified) {
            // Typing is what marks the program modified.
            editor()->SetFocus();
            QTest::keyClicks(editor(), QStringLiteral("X"));
            ASSERT_TRUE(pm->Modified());
        }
        // In the table, the modified mark wins over the lock: a modified, locked program shows
        // only GEÄNDERT.
        SetCanEdit(c.canEdit);
        frame->UpdateObjects();
        EXPECT_EQ(frame->TitleLabel()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(frame->CanEdit(), c.canEdit);
        // The read-only state follows CanEdit in both directions.
        EXPECT_EQ(editor()->isReadOnly(), !c.canEdit);
    }
}

// A program file passes the editor byte for byte: NUL bytes (which a C string would end
// at) and every byte of the code page, in a locked editor as in an open one.
TEST_F(GCodeEditorFrameTest, EveryByteOfAProgramFileSurvivesTheEditor) {
    // The bytes 0 through 255 in order, once each.
    QByteArray everyByte;
    for (int b = 0; b <= 255; ++b)
        everyByte.append(char(b));
    // Three NUL bytes sit between two CR LF lines.
    const QByteArray withNuls = QByteArray("G0 X1 (first)\r\n") + QByteArray(3, '\0') +
                                QByteArray("G1 X2 Y3 F100\r\n(after the NULs)\r\n\0M30\r\n");
    // clang-format off
    const struct { const char* what; QByteArray bytes; bool canEdit; } cases[] = {
        {"NULs inside",         withNuls,                    true},
        {"every byte",          everyByte,                   true},
        {"every byte, locked",  everyByte,                   false},
        {"NUL first",           QByteArray("\0G0 X1\n", 8), true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCanEdit(c.canEdit);
        frame->UpdateObjects();
        // The same file is rewritten for each case; the path is returned.
        const QString program = zctest::WriteFileBytes(root + QStringLiteral("/bytes.ngc"), c.bytes);
        pm->Load(program);
        // The test expects one editor character for each file byte, so nothing is merged or
        // dropped on loading.
        EXPECT_EQ(editor()->GetText().size(), c.bytes.size());
        pm->SetModified(true);
        // Saving reads the text back through the get-sources callback and writes it to a second
        // file.
        ASSERT_TRUE(pm->SaveToFile(root + QStringLiteral("/copy.ngc"))) << pm->SaveError().toStdString();
        // The copy must equal the original byte for byte.
        EXPECT_EQ(zctest::ReadFileBytes(root + QStringLiteral("/copy.ngc")), c.bytes);
        // Loading a file must not change the lock.
        EXPECT_EQ(editor()->isReadOnly(), !c.canEdit);
    }
}

TEST_F(GCodeEditorFrameTest, WithoutTheEditFeatureTypingChangesNothing) {
    // Starts from an unmodified three-line program, so any change shows up in both the text and
    // the modified flag.
    ShowProgram(Lines(3));
    SetCanEdit(false);
    frame->UpdateObjects();
    editor()->SetFocus();
    QTest::keyClicks(editor(), QStringLiteral("M3"));
    // Delete is tried as well as typing, since it removes text rather than inserting it.
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_EQ(editor()->GetText(), Lines(3));
    EXPECT_FALSE(pm->Modified());

    SetCanEdit(true);
    frame->UpdateObjects();
    // Focus is kept from before. After SetText the caret sits at the very start, so the typed "M3"
    // lands before the first "G1".
    QTest::keyClicks(editor(), QStringLiteral("M3"));
    EXPECT_TRUE(editor()->GetText().startsWith(QStringLiteral("M3G1")));
    EXPECT_TRUE(pm->Modified());
}

// The strip in the shipped style's title font: every text fits its box, also a block count
// of several digits.
TEST_F(GCodeEditorFrameTest, InformationStripTextsFitInTheStylesFont) {
    // The style is changed before UpdateTheme so the frame rebuilds its fonts from it.
    UIStyleManager->GCodeEditorTitleFontName = QStringLiteral("DejaVu Sans");
    UIStyleManager->GCodeEditorTitleFontSize = 12;
    UIStyleManager->GCodeEditorTitleFontStyle = 1; // bold
    frame->UpdateTheme();
    frame->SetInfoVisible(true);
    // Block counts of three and six digits.
    for (int count : {405, 123456}) {
        ShowProgram(Lines(count));
        // The caret is put on the last line, so the row number is as wide as the block count.
        editor()->GotoXY(8, count, 2);
        frame->UpdateObjects();
        QApplication::processEvents();
        EXPECT_EQ(frame->InfoLinesLabel()->text(), QStringLiteral("TOTAL BLOCKS:  %1  ").arg(count));
        for (QLabel* label : {frame->InfoColRowLabel(), frame->InfoInsOvrLabel(), frame->InfoLinesLabel()}) {
            // The width the font needs for the text must not exceed the label's content box.
            const int need = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_LE(need, label->contentsRect().width())
                << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
        }
    }
}

TEST_F(GCodeEditorFrameTest, InformationStripShowsCaretModeModifiedAndBlocks) {
    ShowProgram(Lines(12));
    // The strip starts hidden.
    EXPECT_TRUE(frame->InfoPanel()->isHidden()) << "hidden at creation";
    frame->SetInfoVisible(true);
    EXPECT_FALSE(frame->InfoPanel()->isHidden());
    editor()->GotoXY(4, 3, 2);
    frame->UpdateObjects();
    // Column 4 and row 3 from the GotoXY above, padded with spaces.
    EXPECT_EQ(frame->InfoColRowLabel()->text(), QStringLiteral("4:  3   "));
    EXPECT_EQ(frame->InfoInsOvrLabel()->text(), QStringLiteral("INSERT"));
    EXPECT_EQ(frame->InfoModifiedLabel()->text(), QString());
    EXPECT_EQ(frame->InfoLinesLabel()->text(), QStringLiteral("TOTAL BLOCKS:  12  "));

    editor()->SetFocus();
    // Insert switches to overwrite. Return still breaks the line, moving the caret to column 1 of
    // row 4 and raising the count from 12 to 13.
    QTest::keyClick(editor(), Qt::Key_Insert);
    QTest::keyClick(editor(), Qt::Key_Return);
    frame->UpdateObjects();
    EXPECT_EQ(frame->InfoColRowLabel()->text(), QStringLiteral("1:  4   "));
    EXPECT_EQ(frame->InfoInsOvrLabel()->text(), QStringLiteral("OVERWRITE"));
    EXPECT_EQ(frame->InfoModifiedLabel()->text(), QStringLiteral("   MODIFIED"));
    EXPECT_EQ(frame->InfoLinesLabel()->text(), QStringLiteral("TOTAL BLOCKS:  13  "));

    // Hidden, the strip is no longer refreshed.
    frame->SetInfoVisible(false);
    EXPECT_TRUE(frame->InfoPanel()->isHidden());
    // With the strip hidden, the caret moves to row 9 but the label keeps "1:  4   ".
    editor()->GotoXY(1, 9, 2);
    frame->UpdateObjects();
    EXPECT_EQ(frame->InfoColRowLabel()->text(), QStringLiteral("1:  4   "));
}

TEST_F(GCodeEditorFrameTest, EditorFollowsTheMachineStateTheCompileModeAndTheBoardLine) {
    editor()->SetText(Lines(200));
    editor()->GotoXY(3, 10, 2);
    // Each row goes on from the one before: the frame remembers the executing line.
    // caret -1: the caret stays where the row before left it.
    // clang-format off
    const struct {
        TStateMachine state; TCompileMode mode; int boardLine;
        bool enabled; TColor caretLine; int act; int caretLine_;
    } rows[] = {
        {smIdle,        cmmd_None,                    0,   true,  kEditLine,      -1,  10},
        {smRun,         cmmd_Program,                 50,  false, kRunLine,       50,  50},
        {smRun,         cmmd_Program,                 51,  false, kRunLine,       51,  51},
        {smPause,       cmmd_Program,                 51,  false, kRunLine,       51,  51},
        {smRun,         cmmd_Program,                 0,   false, kRunLine,       0,   51},
        {smRun,         cmmd_Program,                 140, false, kRunLine,       140, 140},
        {smIdle,        cmmd_Program,                 140, true,  kEditLine,      140, 140},
        {smIdle,        cmmd_Program,                 0,   true,  kEditLine,      -1,  140},
        {smRun,         cmmd_MDI,                     7,   false, kRunBackground, -1,  140},
        {smChangeTool,  cmmd_Macro,                   9,   false, kRunBackground, -1,  140},
        {smSimulator,   cmmd_ProgramForAnalysis,      120, false, kRunLine,       120, 120},
        {smAlarm,       cmmd_ProgramForAnalysis,      120, true,  kEditLine,      -1,  120},
        {smRetract,     cmmd_ProgramFromLine,         30,  false, kRunLine,       30,  30},
        {smMeasureTool, cmmd_ProgramForResume,        31,  false, kRunLine,       31,  31},
        {smScan3D,      cmmd_ProgramForResumeFromLine, 32, false, kRunLine,       32,  32},
        {smRun,         cmmd_None,                    33,  false, kRunBackground, 32,  32},
        {smDisconnected, cmmd_Program,                5,   true,  kEditLine,      -1,  32},
        {smJog,         cmmd_Program,                 5,   true,  kEditLine,      -1,  32},
        {smHoming,      cmmd_Program,                 5,   true,  kEditLine,      -1,  32},
    };
    // clang-format on
    int row = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        // The readout is built from the state and the board line.
        readout = {r.state, r.boardLine};
        // The compile mode is read from the project's compile arguments.
        pm->CompileInfo().Arguments().Mode = r.mode;
        frame->UpdateObjects();
        EXPECT_EQ(editor()->GetEnabled(), r.enabled);
        EXPECT_EQ(frame->CaretLineColor(), r.caretLine);
        // What Scintilla paints the caret line with.
        EXPECT_EQ(TColor(editor()->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)), r.caretLine);
        EXPECT_EQ(editor()->GetActGCodeLine(), r.act);
        EXPECT_EQ(editor()->GetCaretY(), r.caretLine_);
        // While a line runs in a disabled editor, the caret sits at column 1 and the line stays at
        // least two lines inside the view. For example, act 140 with first visible line F needs
        // F+2 ≤ 140 ≤ F+LinesOnScreen−2.
        if (r.act >= 1 && !r.enabled) {
            EXPECT_EQ(editor()->GetCaretX(), 1);
            const int first = editor()->FirstVisibleLine();
            EXPECT_GE(r.act, first + 2);
            EXPECT_LE(r.act, first + editor()->LinesOnScreen() - 2);
        }
    }
}

TEST_F(GCodeEditorFrameTest, TheCompilationsPointsAreMarkedAtEveryRefresh) {
    editor()->SetText(Lines(40));
    pm->StartResumePoints().AddPoint(5, 100);
    pm->StartResumePoints().AddPoint(12, 200);
    readout = {smIdle, 3};
    frame->UpdateObjects();
    EXPECT_EQ(editor()->GetGCodeLinePoints(), (QList<int>{5, 12}));
    EXPECT_EQ(editor()->markersAtLine(4) & (1 << TGCodeEditor::StartResumePointMarker),
              1 << TGCodeEditor::StartResumePointMarker);
    // A change of the text drops the compilation and its points.
    editor()->SetFocus();
    // A typed character changes the text, which must clear the points at the next refresh.
    QTest::keyClicks(editor(), QStringLiteral("G"));
    frame->UpdateObjects();
    EXPECT_TRUE(editor()->GetGCodeLinePoints().isEmpty());
}

// Past a megabyte the text goes in by slices, the editor's notifications held back meanwhile:
// it still arrives whole, its line widths are counted, and editing afterwards is heard again.
TEST_F(GCodeEditorFrameTest, ATextPastTheSliceSizeArrivesWholeAndCounted) {
    // 90000 lines, each ending in '\n', with line index 45000 being 250 X's. That is over 1 MiB
    // (1<<20 bytes), and the final newline makes 90001 lines.
    QString text;
    for (int i = 0; i < 90000; ++i)
        text += i == 45000 ? QString(250, QLatin1Char('X')) + QLatin1Char('\n')
                           : QStringLiteral("G1 X%1 Y2\n").arg(i);
    ASSERT_GT(text.size(), 1 << 20);
    int changes = 0;
    // Counts textChanged signals, to show that notifications reach listeners after the slices go
    // in.
    QObject::connect(editor(), &QsciScintilla::textChanged, [&] { ++changes; });

    editor()->SetText(text);
    EXPECT_EQ(editor()->GetText(), text);
    EXPECT_EQ(editor()->LineCount(), 90001);
    EXPECT_EQ(editor()->LongestLineWidth(), 250);
    EXPECT_GT(changes, 0) << "the listeners never heard of the new text";
    // Loading the text must leave nothing to undo.
    EXPECT_FALSE(editor()->GetCanUndo());

    // The long line goes by an edit: the counts follow it.
    const int before = changes;
    // Selects all 250 X's of line index 45000 and removes them. The widest line left is then "G1
    // X89999 Y2", 12 columns.
    editor()->setSelection(45000, 0, 45000, 250);
    editor()->removeSelectedText();
    EXPECT_GT(changes, before);
    EXPECT_EQ(editor()->LongestLineWidth(), LongestByScan());
    EXPECT_LT(editor()->LongestLineWidth(), 250);
}

TEST_F(GCodeEditorFrameTest, BarsAreHiddenForAShortTextAndTrackALongOne) {
    QScrollBar* v = editor()->EditorVBar();
    QScrollBar* h = editor()->EditorHBar();
    ASSERT_TRUE(v && h);
    // Five lines fit the 400-pixel-high frame, so neither bar shows.
    editor()->SetText(Lines(5));
    QApplication::processEvents();
    EXPECT_FALSE(v->isVisible());
    EXPECT_FALSE(h->isVisible());

    QString text = Lines(500);
    // 500 numbered lines plus a 300-column line, 501 lines in all.
    text += QLatin1Char('\n') + QString(300, QLatin1Char('X'));
    editor()->SetText(text);
    QApplication::processEvents();
    ASSERT_TRUE(v->isVisible());
    ASSERT_TRUE(h->isVisible());
    EXPECT_EQ(editor()->LongestLineWidth(), 300);
    const int rows = editor()->LinesOnScreen();
    EXPECT_EQ(v->minimum(), 1);
    EXPECT_EQ(v->maximum(), 501 - rows + 1);
    EXPECT_EQ(v->pageStep(), rows);
    EXPECT_EQ(h->pageStep(), editor()->ColumnsOnScreen());
    // With 80 columns on screen, the horizontal maximum is 300 − 80 + 2 = 222.
    EXPECT_EQ(h->maximum(), 300 - editor()->ColumnsOnScreen() + 2);

    // The editor moves: the bars follow.
    editor()->MoveToLineAndCenter(300, 2);
    QApplication::processEvents();
    EXPECT_EQ(v->value(), editor()->FirstVisibleLine());
    EXPECT_GT(v->value(), 250);
    // The bars move: the editor follows.
    v->setValue(100);
    h->setValue(40);
    QApplication::processEvents();
    EXPECT_EQ(editor()->FirstVisibleLine(), 100);
    EXPECT_EQ(editor()->FirstVisibleColumn(), 40);
    // The bars keep the values they were given, so the editor does not push back a different
    // position.
    EXPECT_EQ(v->value(), 100);
    EXPECT_EQ(h->value(), 40);

    // The long line goes: no more horizontal bar.
    editor()->setSelection(500, 0, 500, 300);
    editor()->removeSelectedText();
    QApplication::processEvents();
    EXPECT_EQ(editor()->LongestLineWidth(), LongestByScan());
    EXPECT_FALSE(h->isVisible());
    EXPECT_TRUE(v->isVisible());
}

TEST_F(GCodeEditorFrameTest, LineWidthsCountCharactersAndTabStops) {
    // clang-format off
    const struct { const char* text; int columns; } cases[] = {
        {"",            0},
        {"G1 X1",       5},
        {"\t",          4},
        {"a\tb",        5},
        {"abcd\tb",     9},
        {"(°€)",        4},
        {"\t(€)\t",     8},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A tab moves to the next multiple of 4, and a multi-byte UTF-8 character counts as one
        // column. For example, "abcd\tb" gives 4, then the tab to 8, then b makes 9; "\t(€)\t"
        // gives 4, then 7, then 8.
        EXPECT_EQ(TSmoothScrollGCodeEditor::TextColumns(c.text, int(std::strlen(c.text)), 4), c.columns);
    }
}

// The same edits told by QScintilla and relayed by the editor (as the operator's are), a
// few to a relay.
TEST_F(GCodeEditorFrameTest, LongestLineStaysRightThroughEditsUndoAndRedo) {
    TSmoothScrollGCodeEditor* e = editor();
    // Byte positions from Scintilla, for the start and the end of a line counted from 0.
    const auto lineStart = [e](int line) {
        return e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    };
    const auto lineEnd = [e](int line) {
        return e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    };
    const auto insert = [e](long pos, const QByteArray& text) {
        e->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos),
                         text.constData());
    };
    // The first pass lets Scintilla report each edit directly. The second groups 1 to 3 edits
    // under one TChangeRelay, since bounded's upper bound is exclusive.
    for (const bool relayed : {false, true}) {
        SCOPED_TRACE(relayed ? "relayed" : "told by QScintilla");
        e->SetText(Lines(300));
        // A fixed seed makes any failing step reproducible.
        QRandomGenerator gen(27);
        for (int step = 0; step < 300; ++step) {
            std::optional<TGCodeEditor::TChangeRelay> relay;
            if (relayed)
                relay.emplace(*e);
            for (int edit = relayed ? int(gen.bounded(1, 4)) : 1; edit > 0; --edit) {
                const int lines = e->LineCount();
                // A line index from 0 to lines − 1.
                const int line = int(gen.bounded(lines));
                switch (gen.bounded(6)) {
                case 0: // a long insert into one line
                    insert(lineStart(line), QByteArray(int(gen.bounded(1, 80)), 'Y'));
                    break;
                case 1: // lines ending a line: CR LF, tabs and two-byte characters among them
                    insert(lineEnd(line), QByteArray("A\tB\r\nCC\n\tD\xE2\x82\xAC"));
                    break;
                case 2: { // a block of lines goes, from inside the first to inside the last
                    const int last = std::min(lines - 1, line + int(gen.bounded(8)));
                    // From one past the line start, clamped to the line end when the line is
                    // empty. The check below skips empty ranges.
                    const long from = std::min(lineStart(line) + 1, lineEnd(line));
                    const long to = lineEnd(last);
                    if (to > from)
                        e->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(from),
                                         to - from);
                    break;
                }
                case 3:
                    // Undo and redo may find nothing to do; the width must stay right either way.
                    e->undo();
                    break;
                case 4:
                    e->redo();
                    break;
                default: // one character typed at the line end
                    insert(lineEnd(line), QByteArray("Z"));
                    break;
                }
            }
            // The relay ends before the check, so the width is compared only after it has passed
            // its edits on.
            relay.reset();
            ASSERT_EQ(e->LongestLineWidth(), LongestByScan()) << "step " << step;
        }
    }
    // An empty text must bring the longest line back to 0.
    e->SetText(QString());
    EXPECT_EQ(e->LongestLineWidth(), 0);
}

} // namespace
