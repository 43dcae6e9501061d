/*
 * Builds the program editor pane: an editor that drives two outside scroll bars in place of
 * QScintilla's own, and a frame that lays out a title strip, the editor with its bars and an info
 * strip. The editor keeps FLineWidths, a count of lines per width in columns, updated from
 * SCN_MODIFIED, so the longest line is the map's last key without rescanning the text.
 * UpdateScrollBars turns the first visible line and column (1-based) and the screen size into bar
 * ranges, and the frame's bar handlers scroll the editor back unless that update is running. The
 * frame refreshes the title, the info labels and the editor state from the machine readout. A
 * running program disables the editor and follows its block; idle keeps the mark on the last block
 * run.
 */
#include "osGCodeEditorFrame.h"
#include "osStyledWidgets.h"

#include "osEditorLog.h"
#include "osEditorScrollBar.h"
#include "osExceptionUtils.h"
#include "osIMachineControl.h"
#include "osProgramSettings.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Height in pixels of both the title strip and the info strip, which are fixed to it.
constexpr int kStripHeight = 23;

// Changes only the one role: the widget's palette is copied, set and assigned back, so its other
// colours stay.
void SetWidgetColor(QWidget* Widget, QPalette::ColorRole Role, TColor Color) {
    QPalette palette = Widget->palette();
    palette.setColor(Role, ColorToQColor(Color));
    Widget->setPalette(palette);
}

} // namespace

// --- TSmoothScrollGCodeEditor -------------------------------------------------------------

TSmoothScrollGCodeEditor::TSmoothScrollGCodeEditor(QWidget* Parent) : TGCodeEditor(Parent) {
    // The frame's bars replace QScintilla's own.
    SendScintilla(SCI_SETHSCROLLBAR, 0UL);
    SendScintilla(SCI_SETVSCROLLBAR, 0UL);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every insertion and deletion reaches DocumentModified twice, before and after, which keeps
    // the width counts in step with the text.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int Position, int ModificationType, const char*, int Length, int LinesAdded, int, int, int,
                   int, int) { DocumentModified(Position, ModificationType, Length, LinesAdded); });
    // SCN_UPDATEUI also follows scrolling and caret moves, so the bars track views that were not
    // moved through them.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { UpdateScrollBars(); });
    // Counts the document there is at construction; for an empty document this is one line of
    // width 0, giving the map {0: 1}.
    CountLines(0, LineCount() - 1, 1);
}

TSmoothScrollGCodeEditor::~TSmoothScrollGCodeEditor() = default;

// Either bar may be null; UpdateScrollBars then does nothing, which is how the frame's destructor
// detaches them.
void TSmoothScrollGCodeEditor::SetScrollBars(QScrollBar* AHBar, QScrollBar* AVBar) {
    FEditorHBar = AHBar;
    FEditorVBar = AVBar;
    UpdateScrollBars();
}

// A tab jumps to the next multiple of the tab size. With tab 4, "G1\tX" counts G=1, 1=2, tab to
// (2/4+1)*4=4, X=5. UTF-8 continuation bytes add nothing, so a multibyte character is one column;
// a tab size below 1 counts as 1.
int TSmoothScrollGCodeEditor::TextColumns(const char* Text, int Length, int TabSize) {
    const int tab = std::max(1, TabSize);
    int columns = 0;
    for (int i = 0; i < Length; ++i) {
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c == '\t')
            columns = (columns / tab + 1) * tab;
        else if ((c & 0xC0) != 0x80) // continuation bytes belong to the character before
            ++columns;
    }
    return columns;
}

// Adds Sign to the count of each line's width for lines First..Last; with Last below First nothing
// changes.
void TSmoothScrollGCodeEditor::CountLines(int First, int Last, int Sign) {
    if (Last < First)
        return;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(First));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(Last));
    const int tab = static_cast<int>(SendScintilla(SCI_GETTABWIDTH));
    // One pointer over the whole range: a load of a million lines is one pass.
    const char* text = end > start ? reinterpret_cast<const char*>(SendScintilla(
                                         SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start))
                                   : nullptr;
    // For an empty range no pointer is taken and the length is 0, so only the final count below
    // runs, for one line of width 0.
    const long length = text ? end - start : 0;
    // operator[] makes a missing width start at 0; a count that falls to 0 or below is erased, so
    // the map's last key is always a width still present.
    auto count = [&](int Width) {
        int& n = FLineWidths[Width];
        n += Sign;
        if (n <= 0)
            FLineWidths.erase(Width);
    };
    long lineStart = 0;
    // \n, \r and \r\n each end one line, the pair counted once: "G0\r\nG1" gives the lines "G0"
    // and "G1".
    for (long i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        count(TextColumns(text + lineStart, static_cast<int>(i - lineStart), tab));
        if (c == '\r' && i + 1 < length && text[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    // The range ends at the end of Last without its line break, so the text after the final break
    // is the last line and is counted even when empty: N lines give N counts.
    count(TextColumns(text ? text + lineStart : nullptr, static_cast<int>(length - lineStart), tab));
}

void TSmoothScrollGCodeEditor::DocumentModified(int Position, int ModificationType, int Length,
                                                int LinesAdded) {
    const auto lineOf = [this](long Pos) {
        return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(Pos)));
    };
    // Lines leave the count before the change and come back after it, so only the lines
    // the change touches are measured.
    if (ModificationType & SC_MOD_BEFOREINSERT) {
        const int line = lineOf(Position);
        CountLines(line, line, -1);
    } else if (ModificationType & SC_MOD_INSERTTEXT) {
        const int line = lineOf(Position);
        CountLines(line, line + LinesAdded, 1);
    } else if (ModificationType & SC_MOD_BEFOREDELETE) {
        // Deleting the whole document clears the map instead of scanning every line; the deletion
        // notice that follows then counts the one empty line left.
        if (Position == 0 && Length == SendScintilla(SCI_GETLENGTH))
            FLineWidths.clear();
        else
            CountLines(lineOf(Position), lineOf(Position + Length), -1);
    } else if (ModificationType & SC_MOD_DELETETEXT) {
        const int line = lineOf(Position);
        // After a deletion the lines it spanned have merged into the line at Position, so that one
        // line is counted back.
        CountLines(line, line, 1);
    }
}

// The map is ordered by width, so its last key is the widest line; 0 when nothing is counted.
int TSmoothScrollGCodeEditor::LongestLineWidth() const {
    return FLineWidths.empty() ? 0 : FLineWidths.rbegin()->first;
}

// Columns are measured in widths of "0" in the default style; at least 1, since the column
// conversions divide by it.
int TSmoothScrollGCodeEditor::CharWidth() const {
    return std::max(1L, SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), "0"));
}

// Scintilla counts lines from 0, the bars from 1; the setter below clamps values under 1 to the
// top line.
int TSmoothScrollGCodeEditor::FirstVisibleLine() const {
    return static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE)) + 1;
}

void TSmoothScrollGCodeEditor::SetFirstVisibleLine(int Value) {
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0, Value - 1)));
}

// The horizontal pixel offset in digit widths, 1-based: an offset of 0 is column 1.
int TSmoothScrollGCodeEditor::FirstVisibleColumn() const {
    return static_cast<int>(SendScintilla(SCI_GETXOFFSET)) / CharWidth() + 1;
}

void TSmoothScrollGCodeEditor::SetFirstVisibleColumn(int Value) {
    SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(std::max(0, Value - 1) * CharWidth()));
}

int TSmoothScrollGCodeEditor::LinesOnScreen() const {
    return static_cast<int>(SendScintilla(SCI_LINESONSCREEN));
}

// The viewport width less the text's left and right margins and the width of every margin column,
// in digit widths, never below 0.
int TSmoothScrollGCodeEditor::ColumnsOnScreen() const {
    int margins = static_cast<int>(SendScintilla(SCI_GETMARGINLEFT) + SendScintilla(SCI_GETMARGINRIGHT));
    const int count = static_cast<int>(SendScintilla(SCI_GETMARGINS));
    for (int i = 0; i < count; ++i)
        margins += static_cast<int>(SendScintilla(SCI_GETMARGINWIDTHN, static_cast<unsigned long>(i)));
    return std::max(0, (viewport()->width() - margins) / CharWidth());
}

// setRange and setValue emit valueChanged, which the frame's handlers would feed back into
// scrolling; the flag, read through InUpdateScrollBars, stops that loop.
void TSmoothScrollGCodeEditor::UpdateScrollBars() {
    if (!FEditorVBar || !FEditorHBar || FInUpdateScrollBars)
        return;
    FInUpdateScrollBars = true;
    const int lines = LineCount();
    const int rows = std::max(1, LinesOnScreen());
    // The highest value puts the last line at the bottom: 100 lines on 30 rows give the range
    // 1..71. The bar shows only when the lines do not all fit.
    FEditorVBar->setRange(1, std::max(1, lines - rows + 1));
    FEditorVBar->setPageStep(rows);
    FEditorVBar->setSingleStep(1);
    FEditorVBar->setValue(FirstVisibleLine());
    FEditorVBar->setVisible(lines > rows);

    const int longest = LongestLineWidth();
    const int columns = std::max(1, ColumnsOnScreen());
    const int first = FirstVisibleColumn();
    // The caret may stand past the line end: the range keeps the column shown reachable.
    FEditorHBar->setRange(1, std::max({1, longest - columns + 2, first}));
    FEditorHBar->setPageStep(columns);
    FEditorHBar->setSingleStep(1);
    FEditorHBar->setValue(first);
    FEditorHBar->setVisible(longest > columns);
    FInUpdateScrollBars = false;
}

// A new size changes the rows and columns on screen and with them the ranges.
void TSmoothScrollGCodeEditor::resizeEvent(QResizeEvent* Event) {
    TGCodeEditor::resizeEvent(Event);
    UpdateScrollBars();
}

// The tab width is read before the base settings are applied, so a change can be seen by comparing
// it afterwards.
void TSmoothScrollGCodeEditor::UpdateSettings(bool ABlockDelete, const TGCodeEditorSettings& ASettings) {
    const long tab = SendScintilla(SCI_GETTABWIDTH);
    TGCodeEditor::UpdateSettings(ABlockDelete, ASettings);
    // Tabs widen with the tab size: the widths are counted anew (a theme change, rare).
    if (SendScintilla(SCI_GETTABWIDTH) != tab) {
        FLineWidths.clear();
        CountLines(0, LineCount() - 1, 1);
    }
    UpdateScrollBars();
}

// --- TGCodeEditorFrame --------------------------------------------------------------------

TGCodeEditorFrame::TGCodeEditorFrame(const IGCodeEditorProject* AProject, IMachineControl* AControl,
                                     const QString& AUserDataPath, QWidget* AParent)
    : QWidget(AParent), FProjectManager(AProject), FControl(AControl) {
    // Builds the widgets first, since everything below uses the editor and its bars.
    CreateForm();
    // A missing dictionary only leaves the editor without templates.
    if (!AUserDataPath.isEmpty())
        FGCodeEditor->LoadAutoCompleteDictionary(AUserDataPath + QStringLiteral("autocomplete.dic"));
    // Each text change is reported to the machine control when there is one.
    connect(FGCodeEditor, &QsciScintilla::textChanged, this, [this] {
        if (FControl)
            FControl->ProgramTextChanged();
    });
    // The bars are recomputed right after a whole new text was put in; the destructor clears this
    // callback again.
    FGCodeEditor->OnSetText = [this](TGCodeEditor*) { GCodeEditorSetText(); };
    // Attaching the bars computes their ranges at once; UpdateConfiguration then applies the style
    // and refreshes.
    FGCodeEditor->SetScrollBars(FEditorHBar, FEditorVBar);
    UpdateConfiguration();
}

// Detaches the callback and the bars, so editor notifications during teardown no longer reach the
// frame or its bars.
TGCodeEditorFrame::~TGCodeEditorFrame() {
    FGCodeEditor->OnSetText = nullptr;
    FGCodeEditor->SetScrollBars(nullptr, nullptr);
}

// A vertical stack: the title strip, the editor panel taking all spare height, and the info strip,
// hidden at first.
void TGCodeEditorFrame::CreateForm() {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTitlePanel = new QWidget(this);
    FTitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    FTitlePanel->setAutoFillBackground(true);
    FTitlePanel->setFixedHeight(kStripHeight);
    auto* titleLayout = new QHBoxLayout(FTitlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    FTitleLabel = new QLabel(FTitlePanel);
    FTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    FTitleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = FTitleLabel->font();
    bold.setBold(true);
    FTitleLabel->setFont(bold);
    titleLayout->addWidget(FTitleLabel);
    layout->addWidget(FTitlePanel);

    FEditorPanel = new QWidget(this);
    FEditorPanel->setObjectName(QStringLiteral("EditorPanel"));
    auto* editorLayout = new QGridLayout(FEditorPanel);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    // A grid with the editor at (0,0), the vertical bar to its right and the horizontal bar below;
    // the corner cell stays empty.
    FGCodeEditor = new TSmoothScrollGCodeEditor(FEditorPanel);
    FGCodeEditor->setObjectName(QStringLiteral("GCodeEditor"));
    FEditorVBar = new TEditorScrollBar(Qt::Vertical, FEditorPanel);
    FEditorVBar->setObjectName(QStringLiteral("EditorVBar"));
    FEditorHBar = new TEditorScrollBar(Qt::Horizontal, FEditorPanel);
    FEditorHBar->setObjectName(QStringLiteral("EditorHBar"));
    editorLayout->addWidget(FGCodeEditor, 0, 0);
    editorLayout->addWidget(FEditorVBar, 0, 1);
    editorLayout->addWidget(FEditorHBar, 1, 0);
    layout->addWidget(FEditorPanel, 1);
    // Moving a bar scrolls the editor, except for the values UpdateScrollBars sets itself.
    connect(FEditorVBar, &QScrollBar::valueChanged, this, [this](int Value) {
        if (!FGCodeEditor->InUpdateScrollBars())
            FGCodeEditor->SetFirstVisibleLine(Value);
    });
    connect(FEditorHBar, &QScrollBar::valueChanged, this, [this](int Value) {
        if (!FGCodeEditor->InUpdateScrollBars())
            FGCodeEditor->SetFirstVisibleColumn(Value);
    });

    FInfoPanel = new QWidget(this);
    FInfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    FInfoPanel->setAutoFillBackground(true);
    FInfoPanel->setFixedHeight(kStripHeight);
    auto* infoLayout = new QHBoxLayout(FInfoPanel);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->setSpacing(0);
    auto label = [this](const char* Name, int Width, Qt::Alignment Align) {
        auto* l = new QLabel(FInfoPanel);
        l->setObjectName(QLatin1String(Name));
        l->setAlignment(Align | Qt::AlignVCenter);
        // At least its designed width; a longer text (a large block count, a bigger
        // style font) widens it rather than being cut.
        if (Width > 0)
            l->setMinimumWidth(Width);
        return l;
    };
    auto separator = [this](const char* Name) {
        auto* s = new QFrame(FInfoPanel);
        s->setObjectName(QLatin1String(Name));
        s->setFixedWidth(1);
        s->setAutoFillBackground(true);
        return s;
    };
    // Minimum widths in pixels per label; 0 leaves the modified label with no minimum.
    FInfoColRowLabel = label("InfoColRowLabel", 121, Qt::AlignRight);
    FInfoSeparator01 = separator("InfoSeparator01");
    FInfoInsOvrLabel = label("InfoInsOvrLabel", 140, Qt::AlignHCenter);
    FInfoSeparator02 = separator("InfoSeparator02");
    FInfoModifiedLabel = label("InfoModifiedLabel", 0, Qt::AlignLeft);
    FInfoLinesLabel = label("InfoLinesLabel", 183, Qt::AlignRight);
    infoLayout->addWidget(FInfoColRowLabel);
    // The separators stand 2 pixels below the top and 1 above the bottom.
    auto addSeparator = [infoLayout](QFrame* s) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 2, 0, 1);
        box->addWidget(s);
        infoLayout->addLayout(box);
    };
    addSeparator(FInfoSeparator01);
    infoLayout->addWidget(FInfoInsOvrLabel);
    addSeparator(FInfoSeparator02);
    // The modified label has stretch 1 and takes the spare width between its neighbours.
    infoLayout->addWidget(FInfoModifiedLabel, 1);
    infoLayout->addWidget(FInfoLinesLabel);
    FInfoPanel->hide();
    layout->addWidget(FInfoPanel);
}

// A readout set here takes precedence over reading the machine status.
void TGCodeEditorFrame::SetMachineReadout(std::function<TMachineReadout()> Value) {
    FMachineReadout = std::move(Value);
}

// Uses the readout set, else the control's status monitor, else a default readout when there is no
// control.
TGCodeEditorFrame::TMachineReadout TGCodeEditorFrame::MachineReadout() const {
    if (FMachineReadout)
        return FMachineReadout();
    TMachineReadout readout;
    if (FControl) {
        const TMachineStatus& status = FControl->Status();
        readout.State = status.Monitor.StateMachine();
        readout.GCodeLine = status.Monitor.GCodeLine();
    }
    return readout;
}

// Showing or hiding the strip changes the editor's height, so the bars are recomputed; the same
// value again does nothing.
void TGCodeEditorFrame::SetInfoVisible(bool Value) {
    if (Value == FInfoVisible)
        return;
    FInfoVisible = Value;
    FInfoPanel->setVisible(Value);
    FGCodeEditor->UpdateScrollBars();
    UpdateObjects();
}

void TGCodeEditorFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FGCodeEditor->UpdateScrollBars();
}

void TGCodeEditorFrame::GCodeEditorSetText() {
    // The bars follow the new text at once, not at the next layout pass.
    if (!isVisible())
        return;
    // Activating the layout gives the editor its current size before the bars are computed; a
    // hidden frame is skipped.
    if (layout())
        layout()->activate();
    FGCodeEditor->UpdateScrollBars();
    update();
}

void TGCodeEditorFrame::UpdateConfiguration() {
    UpdateTheme();
}

// Without a style manager the settings kept from the last style, or their defaults, are applied
// again.
void TGCodeEditorFrame::UpdateTheme() {
    const TUIStyleManager* S = UIStyleManager.get();
    const TProgramSettings* settings = FControl ? FControl->ProgramSettings() : nullptr;
    if (S) {
        SetWidgetColor(this, QPalette::Window, S->GCodeEditorBackgroundInEditColor);
        static_cast<TEditorScrollBar*>(FEditorHBar)->Style(*S);
        static_cast<TEditorScrollBar*>(FEditorVBar)->Style(*S);

        FGCodeEditorSettings = GCodeEditorSettingsFromStyle(*S);
    }
    // Block delete counts as off when there are no program settings.
    FGCodeEditor->UpdateSettings(settings && settings->BlockDelete, FGCodeEditorSettings);
    if (S) {
        SetWidgetColor(FTitlePanel, QPalette::Window, S->GCodeEditorTitleBackgroundColor);
        for (QLabel* l :
             {FTitleLabel, FInfoColRowLabel, FInfoInsOvrLabel, FInfoModifiedLabel, FInfoLinesLabel}) {
            l->setFont(StyleFont(S->GCodeEditorTitleFontName, S->GCodeEditorTitleFontSize,
                                 S->GCodeEditorTitleFontStyle, l->font()));
            SetWidgetColor(l, QPalette::WindowText, S->GCodeEditorTitleFontColor);
        }
        SetWidgetColor(FInfoPanel, QPalette::Window, S->GCodeEditorSBarsButtonColor);
        SetWidgetColor(FInfoSeparator01, QPalette::Window, S->GCodeEditorSBarsBackgroundColor);
        SetWidgetColor(FInfoSeparator02, QPalette::Window, S->GCodeEditorSBarsBackgroundColor);
    }
    // The caret line is coloured anew by the refresh below.
    FCaretLineColor = clNone;
    UpdateObjects();
}

// Sets the caret line colour only when it differs, which is why UpdateTheme resets it to clNone
// first.
void TGCodeEditorFrame::SetCaretLineColor(TColor Value) {
    if (Value == FCaretLineColor)
        return;
    FCaretLineColor = Value;
    FGCodeEditor->setCaretLineVisible(true);
    FGCodeEditor->setCaretLineBackgroundColor(ColorToQColor(Value));
}

// Refreshes the title, the info labels when shown, and then the editor state from one readout.
void TGCodeEditorFrame::UpdateObjects() {
    const TMachineReadout readout = MachineReadout();
    const TProgramSettings* settings = FControl ? FControl->ProgramSettings() : nullptr;
    // Without program settings there is no access level to hold editing back.
    FCanEdit =
        !settings || !settings->AccessLevelManager || settings->AccessLevelManager->IsFeatureEnabled(7);
    const bool modified = FProjectManager && FProjectManager->Modified();

    // MODIFIED takes precedence over EDIT LOCKED in the title; a frame without a project is titled
    // Unnamed.
    QString title = FProjectManager ? FProjectManager->FileNameFormal() : ZTr("Unnamed");
    if (modified)
        title += QStringLiteral(" - [ ") + ZTr("MODIFIED") + QStringLiteral(" ]");
    else if (!FCanEdit)
        title += QStringLiteral(" - [ ") + ZTr("EDIT LOCKED") + QStringLiteral(" ]");
    // Texts are set only when they differ, so a refresh with nothing new leaves the labels
    // untouched.
    if (FTitleLabel->text() != title)
        FTitleLabel->setText(title);

    if (FInfoVisible) {
        const QString colRow =
            QString::asprintf("%d:  %d   ", FGCodeEditor->GetCaretX(), FGCodeEditor->GetCaretY());
        const QString insOvr = FGCodeEditor->overwriteMode() ? ZTr("OVERWRITE") : ZTr("INSERT");
        const QString mod = modified ? QStringLiteral("   ") + ZTr("MODIFIED") : QString();
        const QString lines = ZTr("TOTAL BLOCKS") + QStringLiteral(":  ") +
                              QString::number(FGCodeEditor->LineCount()) + QStringLiteral("  ");
        const std::pair<QLabel*, const QString*> texts[] = {{FInfoColRowLabel, &colRow},
                                                            {FInfoInsOvrLabel, &insOvr},
                                                            {FInfoModifiedLabel, &mod},
                                                            {FInfoLinesLabel, &lines}};
        for (const auto& [l, t] : texts)
            if (l->text() != *t)
                l->setText(*t);
    }

    // If the state update throws, the editor falls back to its editable look with no executing
    // mark; a second failure is only logged.
    try {
        UpdateEditorState(readout);
    } catch (...) {
        qCWarning(lcEditor).noquote() << "TGCodeEditorFrame: refresh raised:" << CurrentExceptionText();
        try {
            SetCaretLineColor(FGCodeEditorSettings.ActiveLineEditColor);
            FGCodeEditor->SetEnabled(true);
            FGCodeEditor->SetActGCodeLine(-1);
        } catch (...) {
            qCWarning(lcEditor).noquote()
                << "TGCodeEditorFrame: the editable look raised:" << CurrentExceptionText();
        }
    }
}

void TGCodeEditorFrame::UpdateEditorState(const TMachineReadout& Readout) {
    TSmoothScrollGCodeEditor* editor = FGCodeEditor;
    // Read-only is touched only when it disagrees with the access level, so an unchanged refresh
    // leaves it alone.
    if (editor->isReadOnly() == FCanEdit)
        editor->setReadOnly(!FCanEdit);
    if (FProjectManager) {
        // The start and resume points are copied from the project on every refresh.
        const std::vector<int32_t> lines = FProjectManager->StartResumePointLines();
        editor->SetGCodeLinePoints(QList<int>(lines.begin(), lines.end()));
    }

    // Each of these states disables the editor as a running job.
    switch (Readout.State) {
    case smSimulator:
    case smRun:
    case smPause:
    case smMeasureTool:
    case smScan3D:
    case smChangeTool:
    case smRetract: {
        editor->SetEnabled(false);
        if (!FProjectManager || !FProjectManager->RunFollowsProgramLines()) {
            // MDI, macros: nothing of the program runs, nothing is marked or followed.
            SetCaretLineColor(FGCodeEditorSettings.BackgroundInRunColor);
            return;
        }
        SetCaretLineColor(FGCodeEditorSettings.ActiveLineRunColor);
        // The same block on a later refresh neither moves the mark nor scrolls the view again.
        if (editor->GetActGCodeLine() == Readout.GCodeLine)
            return;
        editor->SetActGCodeLine(Readout.GCodeLine);
        // Only a block number of 1 or more brings the view to that line.
        if (Readout.GCodeLine >= 1)
            editor->GotoXY(1, Readout.GCodeLine, 2);
        return;
    }
    // Idle with a known block: the editor is editable again with the mark on that block.
    case smIdle:
        if (Readout.GCodeLine >= 1) {
            // The mark stays on the last block the board ran.
            SetCaretLineColor(FGCodeEditorSettings.ActiveLineEditColor);
            editor->SetEnabled(true);
            editor->SetActGCodeLine(Readout.GCodeLine);
            return;
        }
        break;
    default:
        break;
    }
    // Any other state, and idle without a block, is edited with no executing mark.
    SetCaretLineColor(FGCodeEditorSettings.ActiveLineEditColor);
    editor->SetEnabled(true);
    editor->SetActGCodeLine(-1);
}
