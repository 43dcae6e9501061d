// The G-code editor control offscreen: centring on a line, emptiness without copying, the
// run marks in the symbol margin read back as pixels, repaints only on a change, code
// templates on Ctrl+J, text that keeps its characters, the operator's edits told to the
// listeners without QScintilla's count from the document start, and input method queries
// answered from the caret's line.

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osGCodeCompletionProposalUtils.h"
#include "osGCodeEditor.h"
#include "osSVGImagesRepository.h"
#include "osSynHighlighterCNC.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodQueryEvent>
#include <QPaintEvent>
#include <QTest>

#include <dlfcn.h>

#include <memory>
#include <vector>

// How often a character count from the start of the document was asked for. QScintilla asks
// for one at every insertion and deletion it hears of (converting the position for
// accessibility, whether that is on or not): tens of milliseconds per keystroke deep in a
// big program. This definition stands before the library's for every caller, QScintilla's
// own calls included, and passes each call on to it.
static int gCountsFromTheStart = 0;

long QsciScintillaBase::SendScintilla(unsigned int Msg, unsigned long WParam, long LParam) const {
    using TSend = long (*)(const QsciScintillaBase*, unsigned int, unsigned long, long);
    static const auto send =
        reinterpret_cast<TSend>(dlsym(RTLD_NEXT, "_ZNK17QsciScintillaBase13SendScintillaEjml"));
    if (Msg == SCI_COUNTCHARACTERS && WParam == 0 && LParam > 0)
        ++gCountsFromTheStart;
    return send(this, Msg, WParam, LParam);
}

namespace {

// Tints and background as $BBGGRR: the executing mark red, the start mark blue.
constexpr TColor kBackground = 0xFFFFFF;
constexpr TColor kActiveTint = 0x0000FF;
constexpr TColor kStartTint = 0xFF0000;

QString Lines(int Count) {
    QStringList lines;
    for (int i = 1; i <= Count; ++i)
        lines << QStringLiteral("G1 X%1 Y2").arg(i);
    return lines.join(QLatin1Char('\n'));
}

TGCodeEditorSettings Settings() {
    TGCodeEditorSettings s;
    s.FontName = QStringLiteral("Courier New");
    s.FontSize = 10;
    s.TabSize = 4;
    s.BackgroundInEditColor = kBackground;
    s.BackgroundInRunColor = kBackground;
    s.IdentifierColor = 0x000000;
    s.ActiveLineIconColor = kActiveTint;
    s.StartResumePointIconColor = kStartTint;
    return s;
}

// Counts the paint events of the editor's viewport and joins the regions they paint.
class PaintCounter : public QObject {
public:
    int count = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return QObject::eventFilter(watched, event);
    }
};

// The lines (1-based) that hold a marker.
std::vector<int> MarkedLines(const TGCodeEditor& editor, int marker) {
    std::vector<int> lines;
    for (int line = 0; line < editor.LineCount(); ++line)
        if (editor.markersAtLine(line) & (1 << marker))
            lines.push_back(line + 1);
    return lines;
}

class GCodeEditorTest : public ::testing::Test {
protected:
    void SetUp() override { repository = std::make_unique<TSVGImagesRepository>(); }

    std::unique_ptr<TGCodeEditor> MakeEditor(const QString& text) {
        auto editor = std::make_unique<TGCodeEditor>();
        editor->resize(600, 400);
        editor->UpdateSettings(false, Settings());
        editor->SetText(text);
        // No caret blinking: every repaint counted comes from the editor's own changes.
        editor->SendScintilla(QsciScintilla::SCI_SETCARETPERIOD, 0L);
        editor->show();
        QApplication::processEvents();
        return editor;
    }

    // Drops one icon from the shared collection, as a resource without it would.
    void RemoveIcon(const QString& name) {
        TSVGIconImageCollection* images = SharedSVGImages();
        TSVGIconImageCollection kept;
        for (int i = 0; i < images->Count(); ++i)
            if (images->Name(i).compare(name, Qt::CaseInsensitive) != 0)
                kept.Add(images->Name(i), images->SVGText(i));
        *images = kept;
    }

    // The colour at the centre of a line's mark square, as painted.
    static QColor MarkPixel(TGCodeEditor& editor, int line) {
        const QImage image = editor.grab().toImage();
        const int h = static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
        const int row = line - 1 - editor.firstVisibleLine();
        const int size = editor.MarkSize();
        return image.pixelColor(TGCodeEditor::MarkLeft + size / 2, row * h + h / 2);
    }

    std::unique_ptr<TSVGImagesRepository> repository;
};

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

} // namespace

TEST_F(GCodeEditorTest, MoveToLineAndCenterScrollsOnlyNearTheEdges) {
    auto editor = MakeEditor(Lines(1000));
    // A window of exactly 40 rows.
    const int rowHeight = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
    for (int height = 40 * rowHeight; height < 42 * rowHeight + 100; ++height) {
        editor->resize(600, height);
        QApplication::processEvents();
        if (editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN) == 40)
            break;
    }
    ASSERT_EQ(editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN), 40);

    struct Row {
        int line, limits, first, caretY;
    };
    // First visible row 100 and caret on line 120, column 3 before each move.
    // clang-format off
    const Row rows[] = {
        {101, 2,  81, 101},
        {102, 2, 100, 102},
        {138, 2, 100, 138},
        {139, 2, 119, 139},
        {100, 2,  80, 100},
        {500, 2, 480, 500},
        { 10, 2,   1,  10},
        {  0, 2, 100, 120},
        { -5, 2, 100, 120},
        {100, 0, 100, 100},
        { 99, 0,  79,  99},
        {140, 0, 100, 140},
        {141, 0, 121, 141},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("line %1 limits %2").arg(row.line).arg(row.limits).toStdString());
        editor->setFirstVisibleLine(99);
        editor->SetCaretY(120);
        editor->SetCaretX(3);
        ASSERT_EQ(editor->firstVisibleLine(), 99);
        editor->MoveToLineAndCenter(row.line, row.limits);
        QApplication::processEvents();
        EXPECT_EQ(editor->firstVisibleLine() + 1, row.first);
        EXPECT_EQ(editor->GetCaretY(), row.caretY);
        EXPECT_EQ(editor->GetCaretX(), 3);
    }
}

TEST_F(GCodeEditorTest, GotoXYReachesAColumnPastTheLineEnd) {
    auto editor = MakeEditor(QStringLiteral("G1\nG2 X1\nM2"));
    editor->GotoXY(10, 2, 2);
    EXPECT_EQ(editor->GetCaretY(), 2);
    EXPECT_EQ(editor->GetCaretX(), 10);
    // Typing there fills the gap up to the caret.
    QTest::keyClicks(editor.get(), QStringLiteral("Y"));
    EXPECT_EQ(editor->GetText(), QStringLiteral("G1\nG2 X1    Y\nM2"));
    editor->GotoXY(3, 1, 2);
    EXPECT_EQ(editor->GetCaretX(), 3);
    EXPECT_EQ(editor->GetCaretY(), 1);
}

TEST_F(GCodeEditorTest, OneEmptyLineIsEmptyTwoAreNotAndTheTextComesBackAsSet) {
    // clang-format off
    const struct { const char* text; bool empty; } cases[] = {
        {"",      true},
        {"\n",    false},
        {"\r\n",  false},
        {"\r\n\r\n", false},
        {"\r",    false},
        {" ",     false},
        {"G1",    false},
        {"G1\n",  false},
    };
    // clang-format on
    auto editor = MakeEditor(QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        editor->SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(editor->GetIsEmpty(), c.empty);
        // The manager saves and compiles what it set, line ends included.
        EXPECT_EQ(editor->GetText(), QString::fromLatin1(c.text));
    }
}

TEST_F(GCodeEditorTest, EqualValuesCauseNoRepaint) {
    auto editor = MakeEditor(Lines(50));
    PaintCounter counter;
    editor->viewport()->installEventFilter(&counter);
    QApplication::processEvents();

    editor->SetActGCodeLine(5);
    QApplication::processEvents();
    EXPECT_GT(counter.count, 0) << "a new executing line repaints";
    counter.count = 0;
    editor->SetActGCodeLine(5);
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 0);

    editor->SetGCodeLinePoints({3, 8});
    QApplication::processEvents();
    EXPECT_GT(counter.count, 0) << "new points repaint";
    counter.count = 0;
    editor->SetGCodeLinePoints({3, 8});
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 0);
    // Same lines in another order are another value.
    editor->SetGCodeLinePoints({8, 3});
    QApplication::processEvents();
    EXPECT_GT(counter.count, 0);
}

TEST_F(GCodeEditorTest, MarksAreTintedOnTheirLinesStartMarkOnTop) {
    auto editor = MakeEditor(Lines(30));
    ASSERT_GE(editor->ActGCodeLineImageIndex(), 0);
    ASSERT_GE(editor->StartResumePointImageIndex(), 0);
    editor->SetGCodeLinePoints({3, 7});

    // No executing line: no marks at all, points included.
    for (const int act : {-1, 0}) {
        SCOPED_TRACE(act);
        editor->SetActGCodeLine(act);
        QApplication::processEvents();
        for (const int line : {3, 5, 7})
            EXPECT_EQ(MarkPixel(*editor, line), kWhite) << "line " << line;
    }

    editor->SetActGCodeLine(5);
    QApplication::processEvents();
    EXPECT_EQ(MarkPixel(*editor, 5), kRed);
    EXPECT_EQ(MarkPixel(*editor, 3), kBlue);
    EXPECT_EQ(MarkPixel(*editor, 7), kBlue);
    EXPECT_EQ(MarkPixel(*editor, 4), kWhite);
    EXPECT_EQ(MarkPixel(*editor, 6), kWhite);

    // On a line with both, the start/resume mark lies over the executing mark.
    editor->SetActGCodeLine(7);
    QApplication::processEvents();
    EXPECT_EQ(MarkPixel(*editor, 7), kBlue);
    EXPECT_EQ(MarkPixel(*editor, 5), kWhite);

    // The marks stay on their lines when the text is replaced and follow a new tint.
    TGCodeEditorSettings s = Settings();
    s.ActiveLineIconColor = 0x00FF00;
    editor->UpdateSettings(false, s);
    editor->SetActGCodeLine(4);
    QApplication::processEvents();
    EXPECT_EQ(MarkPixel(*editor, 4), QColor(0, 255, 0));
    editor->SetText(Lines(30));
    QApplication::processEvents();
    EXPECT_EQ(MarkPixel(*editor, 4), QColor(0, 255, 0));
    EXPECT_EQ(MarkPixel(*editor, 3), kBlue);
}

// The running line is marked anew at every refresh while a job or the simulator runs: the
// marks end up where the run and the points say and nowhere else, also after an edit moved
// the marked lines (Scintilla carries a mark with its line) or the text was replaced.
TEST_F(GCodeEditorTest, MarksStayOnlyWhereTheRunAndThePointsPutThem) {
    auto editor = MakeEditor(Lines(200));
    const auto expectMarks = [&](std::vector<int> active, std::vector<int> points) {
        EXPECT_EQ(MarkedLines(*editor, TGCodeEditor::ActiveLineMarker), active);
        EXPECT_EQ(MarkedLines(*editor, TGCodeEditor::StartResumePointMarker), points);
    };
    editor->SetGCodeLinePoints({3, 8});
    for (const int act : {5, 6, 40, 8, 200, 1}) {
        SCOPED_TRACE(act);
        editor->SetActGCodeLine(act);
        expectMarks({act}, {3, 8});
    }
    editor->SetGCodeLinePoints({8, 150});
    expectMarks({1}, {8, 150});
    editor->SetActGCodeLine(-1);
    expectMarks({}, {});
    editor->SetActGCodeLine(9);
    editor->SetGCodeLinePoints({3, 8});
    expectMarks({9}, {3, 8});

    // Three lines typed above the marks carry them down; the next mark puts them back.
    editor->insertAt(QStringLiteral("G0\nG0\nG0\n"), 0, 0);
    expectMarks({12}, {6, 11});
    editor->SetActGCodeLine(10);
    expectMarks({10}, {3, 8});
    // Marked lines deleted: Scintilla moves their marks onto the line before.
    editor->setSelection(1, 0, 9, 0);
    editor->removeSelectedText();
    editor->SetActGCodeLine(4);
    expectMarks({4}, {3, 8});
    editor->SetText(Lines(20));
    expectMarks({4}, {3, 8});
}

// Marking the next running line repaints the rows of the line it leaves and the line it
// marks, not the whole editor (at every refresh of a run).
TEST_F(GCodeEditorTest, ANewRunningLineRepaintsOnlyItsRows) {
    auto editor = MakeEditor(Lines(200));
    editor->SetGCodeLinePoints({3, 8});
    editor->SetActGCodeLine(5);
    QApplication::processEvents();
    PaintCounter counter;
    editor->viewport()->installEventFilter(&counter);
    editor->SetActGCodeLine(6);
    QApplication::processEvents();
    ASSERT_GT(counter.count, 0);
    EXPECT_LE(counter.painted.boundingRect().height(), 2 * editor->textHeight(0))
        << "painted " << counter.painted.boundingRect().height() << " pixels high";
    EXPECT_EQ(MarkedLines(*editor, TGCodeEditor::ActiveLineMarker), std::vector<int>{6});
}

TEST_F(GCodeEditorTest, AMissingIconOnlyDropsItsMark) {
    RemoveIcon(QStringLiteral("editor-start-resume-point"));
    auto editor = MakeEditor(Lines(30));
    EXPECT_EQ(editor->StartResumePointImageIndex(), -1);
    EXPECT_GE(editor->ActGCodeLineImageIndex(), 0);
    editor->SetGCodeLinePoints({3, 5});
    editor->SetActGCodeLine(5);
    QApplication::processEvents();
    EXPECT_EQ(MarkPixel(*editor, 5), kRed);
    EXPECT_EQ(MarkPixel(*editor, 3), kWhite);

    RemoveIcon(QStringLiteral("editor-current-block"));
    repository.reset();
    repository = std::make_unique<TSVGImagesRepository>();
    RemoveIcon(QStringLiteral("editor-current-block"));
    auto other = MakeEditor(Lines(30));
    other->SetGCodeLinePoints({3});
    other->SetActGCodeLine(5);
    QApplication::processEvents();
    EXPECT_EQ(MarkPixel(*other, 5), kWhite);
    EXPECT_EQ(MarkPixel(*other, 3), kBlue);
}

TEST_F(GCodeEditorTest, CtrlJExpandsTheTemplateOfTheWordBeforeTheCaret) {
    const QString file = zctest::WriteFileText(zctest::MakeSubDir("dic") + "/autocomplete.dic",
                                               QStringLiteral("[ci | circle]\n"
                                                              "G2 X| Y0\n"
                                                              "G0 Z5\n"
                                                              "[li | line]\n"
                                                              "G1 X0\n"));
    auto editor = MakeEditor(QString());
    ASSERT_TRUE(editor->LoadAutoCompleteDictionary(file));
    EXPECT_EQ(editor->TemplateCount(), 2);

    editor->SetText(QStringLiteral("M3 li"));
    editor->GotoXY(6, 1, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(editor->GetText(), QStringLiteral("M3 G1 X0"));

    // The bar marks the caret and is not typed; the body keeps its lines.
    editor->SetText(QStringLiteral("CI"));
    editor->GotoXY(3, 1, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(editor->GetText(), QStringLiteral("G2 X Y0\nG0 Z5"));
    EXPECT_EQ(editor->GetCaretY(), 1);
    EXPECT_EQ(editor->GetCaretX(), 5);
    // One undo takes the expansion back.
    editor->Undo();
    EXPECT_EQ(editor->GetText(), QStringLiteral("CI"));

    // An unknown word stays.
    editor->SetText(QStringLiteral("xy"));
    editor->GotoXY(3, 1, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(editor->GetText(), QStringLiteral("xy"));

    // A missing file answers false and takes the earlier templates away.
    EXPECT_FALSE(editor->LoadAutoCompleteDictionary(zctest::DataDir() + "/missing.dic"));
    EXPECT_EQ(editor->TemplateCount(), 0);
    editor->SetText(QStringLiteral("li"));
    editor->GotoXY(3, 1, 0);
    QTest::keyClick(editor.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(editor->GetText(), QStringLiteral("li"));
}

TEST_F(GCodeEditorTest, TextKeepsItsCharactersAndTheCaretCountsThem) {
    auto editor = MakeEditor(QString());
    const QString text = QStringLiteral("G1 X10 (Winkel 45\u00B0, Preis 5\u20AC)\nM2");
    editor->SetText(text);
    EXPECT_EQ(editor->GetText(), text);
    // The end of the first line: one column per character, not per byte.
    editor->GotoXY(1, 1, 0);
    editor->SendScintilla(QsciScintilla::SCI_LINEEND);
    EXPECT_EQ(editor->GetCaretX(), text.indexOf(QLatin1Char('\n')) + 1);
    editor->SetCaretX(27);
    editor->SetSelLength(2);
    EXPECT_EQ(editor->GetSelLength(), 2);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("5\u20AC"));
}

TEST_F(GCodeEditorTest, ATextGivenAsUtf8BytesArrivesAsTheSameTextSmallOrBig) {
    QString big;
    for (int i = 0; i < 90000; ++i)
        big += QStringLiteral("G1 X%1 (45\u00B0, 5\u20AC)\n").arg(i);
    ASSERT_GE(big.size(), 1 << 20);
    const QString texts[] = {QStringLiteral("G1 X10 (Winkel 45\u00B0, Preis 5\u20AC)\nM2"), big, QString()};
    auto editor = MakeEditor(QStringLiteral("G0 X0"));
    int fired = 0;
    editor->OnSetText = [&](TGCodeEditor*) { ++fired; };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.size());
        QTest::keyClicks(editor.get(), QStringLiteral("X"));
        const int before = fired;
        editor->SetTextUtf8(text.toUtf8());
        EXPECT_EQ(editor->GetText(), text);
        EXPECT_EQ(editor->LineCount(), int(text.count(QLatin1Char('\n'))) + 1);
        EXPECT_EQ(fired, before + 1);
        EXPECT_FALSE(editor->GetCanUndo()) << "the previous text can be undone back";
    }
}

TEST_F(GCodeEditorTest, TextWriteFiresOnSetTextAndStartsANewUndoHistory) {
    auto editor = MakeEditor(QString());
    int fired = 0;
    editor->OnSetText = [&](TGCodeEditor* sender) {
        EXPECT_EQ(sender, editor.get());
        ++fired;
    };
    editor->SetText(QStringLiteral("G0 X0"));
    EXPECT_EQ(fired, 1);
    editor->GotoXY(6, 1, 0);
    QTest::keyClicks(editor.get(), QStringLiteral(" Y1"));
    EXPECT_EQ(fired, 1) << "typing is no text write";
    EXPECT_TRUE(editor->GetCanUndo());

    editor->SetText(QStringLiteral("M2"));
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(editor->GetCanUndo());
    editor->Undo();
    EXPECT_EQ(editor->GetText(), QStringLiteral("M2"));
}

TEST_F(GCodeEditorTest, HighlighterAndCompletionPopupAreInstalled) {
    auto editor = MakeEditor(QStringLiteral("G1 X1\n/M3"));
    ASSERT_NE(editor->Highlighter(), nullptr);
    EXPECT_EQ(editor->lexer(), editor->Highlighter());
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, 0L), saGCode);

    // The look reaches the token styles, the block-delete flag the highlighter.
    TGCodeEditorSettings s = Settings();
    s.GCodeColor = 0x0000FF;
    s.MCodeColor = 0x00FF00;
    editor->UpdateSettings(true, s);
    EXPECT_TRUE(editor->Highlighter()->BlockDelete());
    EXPECT_EQ(editor->Highlighter()->color(saGCode), kRed);
    EXPECT_EQ(editor->Highlighter()->color(saMCode), QColor(0, 255, 0));
    EXPECT_EQ(editor->Highlighter()->paper(saComment), kWhite);
    QApplication::processEvents();
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, 7L), saBlockDelete);

    ASSERT_NE(editor->CompletionProposal(), nullptr);
    EXPECT_EQ(editor->CompletionProposal()->Editor(), editor.get());
    editor->SetText(QStringLiteral("G"));
    editor->GotoXY(2, 1, 0);
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(editor->CompletionProposal()->IsOpen());
}

TEST_F(GCodeEditorTest, LineNumbersKeepSixDigitsAndGrowPastThem) {
    auto editor = MakeEditor(Lines(10));
    const int six = editor->marginWidth(TGCodeEditor::NumbersMargin);
    EXPECT_GT(six, 0);
    editor->SetText(QString(99998, QLatin1Char('\n'))); // 99,999 lines
    EXPECT_EQ(editor->marginWidth(TGCodeEditor::NumbersMargin), six);
    editor->SetText(QString(999999, QLatin1Char('\n'))); // 1,000,000 lines
    EXPECT_GT(editor->marginWidth(TGCodeEditor::NumbersMargin), six);
    editor->SetText(QString());
    EXPECT_EQ(editor->marginWidth(TGCodeEditor::NumbersMargin), six);
}

// During a job the editor is disabled: its text keeps the highlighter's colours on the run
// background instead of the palette's disabled grey.
TEST_F(GCodeEditorTest, ADisabledEditorKeepsItsTextColours) {
    auto editor = MakeEditor(QStringLiteral("G1 X1\nM3\n"));
    TGCodeEditorSettings s = Settings();
    s.GCodeColor = 0x0000FF;
    s.MCodeColor = 0x00FF00;
    s.BackgroundInRunColor = 0x404040;
    editor->UpdateSettings(false, s);
    const auto fore = [&](int Style) {
        return TColor(
            editor->SendScintilla(QsciScintilla::SCI_STYLEGETFORE, static_cast<unsigned long>(Style)));
    };
    const auto back = [&](int Style) {
        return TColor(
            editor->SendScintilla(QsciScintilla::SCI_STYLEGETBACK, static_cast<unsigned long>(Style)));
    };
    editor->SetEnabled(false);
    // Scintilla's colours are $BBGGRR as ours.
    EXPECT_EQ(fore(saGCode), TColor(0x0000FF));
    EXPECT_EQ(fore(saMCode), TColor(0x00FF00));
    EXPECT_EQ(back(saGCode), TColor(0x404040));
    editor->SetEnabled(true);
    EXPECT_EQ(fore(saGCode), TColor(0x0000FF));
    EXPECT_EQ(back(saGCode), kBackground);
}

// During a job the whole page is the run background: right of each line's end and below
// the last line as behind the text, never the platform's disabled white.
TEST_F(GCodeEditorTest, ADisabledEditorsPageIsTheRunBackgroundEverywhere) {
    auto editor = MakeEditor(QStringLiteral("G1 X1\nM3\n"));
    TGCodeEditorSettings s = Settings();
    s.BackgroundInEditColor = 0xFFFFFF;
    s.BackgroundInRunColor = 0x2E2824;
    editor->UpdateSettings(false, s);
    editor->SetEnabled(false);
    QApplication::processEvents();
    const QImage page = editor->viewport()->grab().toImage();
    const QColor run = ColorToQColor(s.BackgroundInRunColor);
    const int row = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
    const int right = page.width() - 20;
    // Right of the first line's end, and two rows below the last line.
    for (const QPoint& at : {QPoint(right, row / 2), QPoint(right, 4 * row + row / 2),
                             QPoint(page.width() / 2, page.height() - 10)})
        EXPECT_EQ(page.pixelColor(at), run) << at.x() << "," << at.y();
    editor->SetEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(editor->viewport()->grab().toImage().pixelColor(right, row / 2), QColor(Qt::white));
}

// While a job runs the gutter is the run background as the text is, and the editable look
// comes back after the job: whether the settings (the theme) came before the job or during
// it, as when the operator switches the theme while the machine runs.
TEST_F(GCodeEditorTest, TheGutterAndTheTextShowTheBackgroundOfTheStateWhenTheSettingsCame) {
    for (const bool duringTheJob : {false, true}) {
        SCOPED_TRACE(duringTheJob ? "settings during the job" : "settings before the job");
        auto editor = MakeEditor(QStringLiteral("G1 X1\nM3\n"));
        TGCodeEditorSettings s = Settings();
        s.BackgroundInEditColor = 0xFFFFFF;
        s.BackgroundInRunColor = 0x2E2824;
        if (!duringTheJob)
            editor->UpdateSettings(false, s);
        editor->SetEnabled(false);
        if (duringTheJob)
            editor->UpdateSettings(false, s);
        const int row = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
        // The gutter left of the line numbers, and the page right of the first line's end.
        const auto seen = [&] {
            QApplication::processEvents();
            const QImage page = editor->viewport()->grab().toImage();
            return std::pair{page.pixelColor(1, row / 2).name().toStdString(),
                             page.pixelColor(page.width() - 20, row / 2).name().toStdString()};
        };
        const std::string run = ColorToQColor(s.BackgroundInRunColor).name().toStdString();
        const std::string edit = ColorToQColor(s.BackgroundInEditColor).name().toStdString();
        EXPECT_EQ(seen(), std::pair(run, run));
        editor->SetEnabled(true);
        EXPECT_EQ(seen(), std::pair(edit, edit));
    }
}

// The operator's edits (keys, the clipboard and undo commands) reach every listener of the
// editor's changes one by one, each with the document as that change left it, and never
// take QScintilla's road that counts the characters from the start of the document.
TEST_F(GCodeEditorTest, TheOperatorsEditsAreToldInTurnWithoutCountingFromTheStart) {
    auto editor = MakeEditor(Lines(2000));
    TGCodeEditor* e = editor.get();
    const auto document = [e] {
        const long length = e->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        return QByteArray(
            reinterpret_cast<const char*>(e->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER)), length);
    };
    // A copy kept from the notifications alone, checked against the document at each.
    QByteArray shadow = document();
    int lines = e->LineCount();
    int heard = 0;
    int linesHeard = 0;
    QObject::connect(
        e, &QsciScintillaBase::SCN_MODIFIED,
        [&](int position, int type, const char* text, int length, int added, int, int, int, int, int) {
            if (type & QsciScintilla::SC_MOD_INSERTTEXT) {
                shadow.insert(position, QByteArray(text, length));
            } else if (type & QsciScintilla::SC_MOD_DELETETEXT) {
                EXPECT_EQ(shadow.mid(position, length), QByteArray(text, length));
                shadow.remove(position, length);
            } else {
                return;
            }
            ++heard;
            lines += added;
            linesHeard += added != 0;
            ASSERT_EQ(shadow, document()) << "change " << heard;
            ASSERT_EQ(lines, e->LineCount()) << "change " << heard;
        });
    int textChanges = 0;
    int lineChanges = 0;
    QObject::connect(e, &QsciScintilla::textChanged, [&] { ++textChanges; });
    QObject::connect(e, &QsciScintilla::linesChanged, [&] { ++lineChanges; });
    gCountsFromTheStart = 0;

    e->GotoXY(5, 1000, 2);
    QTest::keyClicks(e, QStringLiteral("5."));
    // Typing over a selection: a deletion and an insertion in one keystroke.
    QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_Z);
    // A new line keeps the indentation: a line break and spaces in one keystroke.
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClicks(e, QStringLiteral("  "));
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClicks(e, QStringLiteral("M3"));
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Up);
    QTest::keyClick(e, Qt::Key_Delete);
    // Undo and redo of several steps at once.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Y, Qt::ControlModifier);
    // Lines cut and pasted back twice, by keys and by the commands.
    QTest::keyClick(e, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    e->PasteFromClipboard();
    e->Undo();
    e->Redo();
    e->SetSelLength(3);
    e->CutToClipboard();

    EXPECT_EQ(gCountsFromTheStart, 0);
    EXPECT_GE(heard, 20);
    EXPECT_EQ(textChanges, heard);
    EXPECT_EQ(lineChanges, linesHeard);
    EXPECT_GT(linesHeard, 3);
    EXPECT_EQ(shadow, document());
}

// An input method asks for the text around the caret and the caret's place in it at every
// update: it hears of the caret's line and the characters before the caret, not of the
// caret's paragraph up to the nearest blank lines (in a program the whole document) in bytes.
TEST_F(GCodeEditorTest, AnInputMethodIsToldTheCaretsLine) {
    auto editor = MakeEditor(QStringLiteral("G1 X1\nG1 X2 (45\u00B0)\nM2"));
    // clang-format off
    const struct { int x, y; const char* surrounding; int position; } cases[] = {
        {1,  1, "G1 X1",                     0},
        {11, 2, "G1 X2 (45\u00B0)",         10},
        {12, 2, "G1 X2 (45\u00B0)",         11},
        {3,  3, "M2",                        2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        editor->GotoXY(c.x, c.y, 0);
        QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition);
        QApplication::sendEvent(editor.get(), &query);
        EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QString::fromUtf8(c.surrounding));
        EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), c.position);
    }
}

// A text past the load size is filled into a document of its own beside the main thread and
// put in whole: it keeps the settings of the document it replaces (a new one starts with
// Scintilla's) and is edited and undone like any other.
TEST_F(GCodeEditorTest, ABigTextKeepsTheDocumentsSettings) {
    auto editor = MakeEditor(QString());
    TGCodeEditorSettings s = Settings();
    s.TabSize = 3;
    editor->UpdateSettings(false, s);
    editor->setReadOnly(true);
    QString text;
    for (int i = 0; i < 90000; ++i)
        text += QStringLiteral("G1 X%1 (45\u00B0)\n").arg(i);
    ASSERT_GE(text.size(), 1 << 20);

    editor->SetText(text);
    EXPECT_EQ(editor->GetText(), text);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETCODEPAGE), QsciScintilla::SC_CP_UTF8);
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETTABWIDTH), 3);
    EXPECT_FALSE(editor->indentationsUseTabs());
    EXPECT_TRUE(editor->backspaceUnindents());
    EXPECT_EQ(editor->eolMode(), QsciScintilla::EolUnix);
    // Characters, not bytes: the end of line 2 after its degree sign.
    editor->GotoXY(1, 2, 0);
    editor->SendScintilla(QsciScintilla::SCI_LINEEND);
    EXPECT_EQ(editor->GetCaretX(), QStringLiteral("G1 X1 (45\u00B0)").size() + 1);

    editor->setReadOnly(false);
    QTest::keyClick(editor.get(), Qt::Key_Return);
    QTest::keyClick(editor.get(), Qt::Key_Tab);
    EXPECT_EQ(editor->text(2), QStringLiteral("   \n")) << "a tab types spaces up to the tab width";
    EXPECT_TRUE(editor->GetCanUndo());
    editor->Undo();
    editor->Undo();
    EXPECT_EQ(editor->GetText(), text);
}
