/*
 * Implements the completion popup for a QScintilla editor: a frameless tool window whose list
 * never takes focus, driven by an event filter on the installed editor. Open reads the text before
 * the caret, lets GCodeCompletionProposalExecute choose and size the entries, filters them by the
 * typed input and places the window below it. While the list is open, navigation and completion
 * keys are taken, other keys are forwarded to the editor, and CaretMoved refilters from the
 * editor's text. FInputStart, a byte position in the editor, ties the list to the input, and
 * Complete replaces the bytes from it to the caret. A '.' typed while the list is closed arms a
 * delayed open.
 */
#include "osGCodeCompletionProposalUtils.h"

#include "osClock.h"
#include "osFontStandIns.h"
#include "osStyledWidgets.h"
#include "osWindowClosing.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window width is the widest entry, at least kMinimumWidth, plus kWidthMargin pixels.
constexpr int kMinimumWidth = 120;
constexpr int kWidthMargin = 30;
// The delayed open is checked at this interval rather than timed directly, so it can fire up to
// one interval after the due time.
constexpr int kTriggerPollMilliseconds = 50;
// A red that reads on the list's white (pure red stays under 4.5 : 1).
constexpr QColor kCodeColor(0xC0, 0, 0);

// Scintilla positions count UTF-8 bytes, so typed text is measured in bytes: "ø" counts 2.
int Utf8Length(QStringView Text) {
    return int(Text.toUtf8().size());
}

// Draws an entry: a code entry as one blank and the bold red code, then its text from
// the code column on; a plain entry as one blank and its text.
class TCompletionDelegate : public QStyledItemDelegate {
public:
    // Reads the entries, fonts and code column back through the proposal, which is also its Qt
    // parent.
    explicit TCompletionDelegate(TGCodeCompletionProposal* Proposal)
        : QStyledItemDelegate(Proposal), FProposal(Proposal) {}

    // Every row has the proposal's width and the fixed row height, matching the uniform item sizes
    // set on the list.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FProposal->width(), TGCodeCompletionProposal::RowHeight};
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        // Refilter stores an index into the proposal's entries in UserRole. An index out of range
        // draws nothing.
        const int Entry = Index.data(Qt::UserRole).toInt();
        if (Entry < 0 || Entry >= int(FProposal->Entries().size()))
            return;
        const TGCodeCompletionEntry& E = FProposal->Entries()[Entry];
        const bool Selected = Option.state & QStyle::State_Selected;
        Painter->save();
        Painter->fillRect(Option.rect, Selected ? Option.palette.highlight() : Option.palette.base());
        const QColor TextColor = Selected ? Option.palette.highlightedText().color() : QColor(Qt::black);
        QFont Font = FProposal->ListFont();
        QRect R = Option.rect;
        const int Blank = QFontMetrics(Font).horizontalAdvance(u' ');
        if (E.IsCode()) {
            QFont Bold = Font;
            Bold.setBold(true);
            Painter->setFont(Bold);
            Painter->setPen(Selected ? TextColor : kCodeColor);
            Painter->drawText(R.adjusted(Blank, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, E.Code);
            // The text starts at the code column, or after the code when the code is wider, so a
            // long code never overlaps its text. EntryWidth uses the same layout.
            const int Column =
                std::max(FProposal->CodeColumnWidth(), Blank + QFontMetrics(Bold).horizontalAdvance(E.Code));
            R.setLeft(R.left() + Column);
            Painter->setFont(Font);
            Painter->setPen(TextColor);
            Painter->drawText(R, Qt::AlignVCenter | Qt::AlignLeft, E.Text);
        } else {
            Painter->setFont(Font);
            Painter->setPen(TextColor);
            Painter->drawText(R.adjusted(Blank, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, E.Text);
        }
        Painter->restore();
    }

private:
    TGCodeCompletionProposal* FProposal;
};

} // namespace

QFont GCodeEditorFont(const QString& Family, int PixelHeight, bool Bold) {
    QFont Font = MonospacedFace(Family);
    Font.setPixelSize(PixelHeight);
    Font.setBold(Bold);
    return Font;
}

// Only the argument and system-name rules replace the input with its cut form and shift X by
// CutPosition, and Y is left as it is. The width comes from all the rule's entries, not only the
// matching ones, so it stays fixed while the filter narrows. CanExecute is always set; an empty
// list is caught by the caller.
void GCodeCompletionProposalExecute(TGCodeCompletionProposal& Sender, QString& CurrentInput, int& X, int& Y,
                                    bool& CanExecute) {
    Q_UNUSED(Y);
    TGCodeCompletionChoice Choice = GCodeCompletionChoose(CurrentInput);
    if (Choice.Rule == gcrMacroArguments || Choice.Rule == gcrSystemNames) {
        CurrentInput = Choice.Input;
        X += Choice.CutPosition;
    }
    Sender.SetEntries(std::move(Choice.Entries), Choice.CodeColumnSample);
    int Widest = 0;
    for (const TGCodeCompletionEntry& E : Sender.Entries())
        Widest = std::max(Widest, Sender.EntryWidth(E));
    Sender.setFixedWidth(std::max(Widest, kMinimumWidth) + kWidthMargin);
    CanExecute = true;
}

TGCodeCompletionProposal::TGCodeCompletionProposal(QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FListFont(GCodeEditorFont(QStringLiteral("Consolas"), 13)) {
    // Tool window, frameless, not accepting focus and shown without activating: showing the list
    // leaves the keyboard in the editor, so the event filter sees every key.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FList = new QListWidget(this);
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    FList->setItemDelegate(new TCompletionDelegate(this));
    SetReadableSelection(FList);
    // Red codes and black descriptions on white, in every theme.
    SetWhiteField(FList);
    FList->setFont(FListFont);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Layout->addWidget(FList);
    // The height holds VisibleRows rows plus the list frame on both sides. Only the width changes
    // later, in GCodeCompletionProposalExecute.
    setFixedSize(DefaultWidth, VisibleRows * RowHeight + 2 * FList->frameWidth());
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { Complete(); });
    // Choosing an entry closes the list.
    SetClosesWindow(FList, wclAnswers);
    FTriggerTimer.setInterval(kTriggerPollMilliseconds);
    connect(&FTriggerTimer, &QTimer::timeout, this, &TGCodeCompletionProposal::TimerTick);
}

TGCodeCompletionProposal::~TGCodeCompletionProposal() {
    // Removes the filter and the connections from the editor before this widget goes away.
    Install(nullptr);
}

void TGCodeCompletionProposal::Install(QsciScintilla* Editor) {
    if (FEditor == Editor)
        return;
    // Switching editors first closes the list and cancels any pending trigger, so nothing armed in
    // the old editor opens in the new one.
    Close();
    FTriggerDue = -1;
    FTriggerTimer.stop();
    if (FEditor) {
        FEditor->removeEventFilter(this);
        disconnect(FEditor, nullptr, this, nullptr);
    }
    FEditor = Editor;
    if (!FEditor)
        return;
    FEditor->installEventFilter(this);
    connect(FEditor, &QsciScintillaBase::SCN_CHARADDED, this, &TGCodeCompletionProposal::CharAdded);
    connect(FEditor, &QsciScintilla::cursorPositionChanged, this, &TGCodeCompletionProposal::CaretMoved);
    // A destroyed editor clears FEditor, so that no later call reaches it.
    connect(FEditor, &QObject::destroyed, this, [this] {
        FEditor = nullptr;
        Close();
    });
}

int TGCodeCompletionProposal::CaretPosition() const {
    return int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

bool TGCodeCompletionProposal::Open() {
    FTriggerDue = -1;
    FTriggerTimer.stop();
    if (!FEditor) {
        Close();
        return false;
    }
    const int Caret = CaretPosition();
    const int Line = int(FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Caret));
    const int LineStart = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Line));
    // Caret - LineStart is a byte count, so the line is cut as UTF-8 and then converted back.
    const QString Before = QString::fromUtf8(FEditor->text(Line).toUtf8().left(Caret - LineStart));
    QString Input = GCodeCompletionCurrentInput(Before);
    const int TypedStart = Caret - Utf8Length(Input);
    QWidget* View = FEditor->viewport();
    int X = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(TypedStart)));
    // Y is the bottom of the caret line: the top of the input's position plus the line height.
    int Y = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(TypedStart))) +
            int(FEditor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, Line));
    bool CanExecute = false;
    GCodeCompletionProposalExecute(*this, Input, X, Y, CanExecute);
    FInput = Input;
    // Recomputed because Execute may have cut the input. For "1+#<_X" the start moves past "1+".
    FInputStart = Caret - Utf8Length(Input);
    Refilter();
    if (!CanExecute || FShown.empty()) {
        Close();
        return false;
    }
    const QPoint At = View->mapToGlobal(QPoint(X, Y));
    PlaceAtCaret(At.x(), At.y());
    FOpen = true;
    show();
    return true;
}

void TGCodeCompletionProposal::PlaceAtCaret(int X, int Y) {
    // Kept on the screen: above the caret line when there is no room below.
    QRect Screen;
    if (QScreen* S = FEditor ? FEditor->screen() : QApplication::primaryScreen())
        Screen = S->availableGeometry();
    QPoint At(X, Y);
    if (Screen.isValid()) {
        // When the list would cross the screen bottom it moves up by its own height plus one row,
        // above the caret line, but never past the screen top.
        if (At.y() + height() > Screen.bottom())
            At.setY(std::max(Screen.top(), At.y() - height() - RowHeight));
        // X is kept so that the whole width fits. On a screen narrower than the list, the list
        // sticks to the left edge.
        At.setX(std::clamp(At.x(), Screen.left(), std::max(Screen.left(), Screen.right() - width())));
    }
    move(At);
}

void TGCodeCompletionProposal::Close() {
    FOpen = false;
    hide();
}

void TGCodeCompletionProposal::SetEntries(std::vector<TGCodeCompletionEntry> Entries,
                                          const QString& CodeColumnSample) {
    // Clears the rows and the shown indices, so Refilter must follow before anything is listed.
    // FCodeColumnWidth is set here, before EntryWidth reads it.
    FEntries = std::move(Entries);
    FCodeColumnWidth =
        CodeColumnSample.isEmpty() ? 0 : QFontMetrics(FListFont).horizontalAdvance(CodeColumnSample);
    FShown.clear();
    FList->clear();
}

int TGCodeCompletionProposal::EntryWidth(const TGCodeCompletionEntry& Entry) const {
    const QFontMetrics Metrics(FListFont);
    const int Blank = Metrics.horizontalAdvance(u' ');
    if (!Entry.IsCode())
        return Blank + Metrics.horizontalAdvance(Entry.Text);
    QFont Bold = FListFont;
    Bold.setBold(true);
    const int Code = Blank + QFontMetrics(Bold).horizontalAdvance(Entry.Code);
    return std::max(FCodeColumnWidth, Code) + Metrics.horizontalAdvance(Entry.Text);
}

QStringList TGCodeCompletionProposal::ShownInserts() const {
    QStringList Inserts;
    for (int I : FShown)
        Inserts << FEntries[I].Insert;
    return Inserts;
}

int TGCodeCompletionProposal::CurrentRow() const {
    return FList->currentRow();
}

void TGCodeCompletionProposal::SetCurrentRow(int Row) {
    if (FShown.empty())
        return;
    FList->setCurrentRow(std::clamp(Row, 0, int(FShown.size()) - 1));
}

// Rebuilds every item on each call and selects the first row, so the selection returns to the top
// whenever the input changes.
void TGCodeCompletionProposal::Refilter() {
    FShown = GCodeCompletionFilter(FEntries, FInput);
    FList->clear();
    for (int I : FShown) {
        auto* Item = new QListWidgetItem(FList);
        Item->setData(Qt::UserRole, I);
        Item->setSizeHint(QSize(0, RowHeight));
    }
    if (!FShown.empty())
        FList->setCurrentRow(0);
}

void TGCodeCompletionProposal::CaretMoved() {
    if (!FOpen || !FEditor)
        return;
    const int Caret = CaretPosition();
    const int Line = int(FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Caret));
    // A caret before the input start, or on another line, closes the list.
    if (Caret < FInputStart ||
        Line != int(FEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, FInputStart))) {
        Close();
        return;
    }
    const int LineStart = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Line));
    const QByteArray Bytes = FEditor->text(Line).toUtf8();
    // The input is re-read as the bytes from FInputStart to the caret, so deleted or typed
    // characters show up at once. An ending character inside it closes the list.
    FInput = QString::fromUtf8(Bytes.mid(FInputStart - LineStart, Caret - FInputStart));
    if (std::any_of(FInput.begin(), FInput.end(), GCodeCompletionEndsInput)) {
        Close();
        return;
    }
    Refilter();
    if (FShown.empty())
        Close();
}

void TGCodeCompletionProposal::CharAdded(int Character) {
    // Any other character, or a '.' typed while the list is open, cancels the delayed open.
    // FTriggerDue of -1 means none is pending.
    if (Character == '.' && !FOpen) {
        FTriggerDue = MonotonicMilliseconds() + TriggerDelayMilliseconds;
        FTriggerTimer.start();
    } else {
        FTriggerDue = -1;
        FTriggerTimer.stop();
    }
}

void TGCodeCompletionProposal::TimerTick() {
    // Opens once the due time has passed. Open itself stops the timer and resets FTriggerDue.
    if (FTriggerDue < 0 || MonotonicMilliseconds() < FTriggerDue)
        return;
    Open();
}

void TGCodeCompletionProposal::Complete() {
    const int Row = FList->currentRow();
    if (!FOpen || !FEditor || Row < 0 || Row >= int(FShown.size())) {
        Close();
        return;
    }
    // The current row indexes FShown, which maps to an entry in FEntries.
    const QString Insert = FEntries[FShown[Row]].Insert;
    const int Caret = CaretPosition();
    // Closed first: the replacement moves the caret.
    Close();
    FEditor->SendScintilla(QsciScintillaBase::SCI_SETSEL, FInputStart, Caret);
    FEditor->replaceSelectedText(Insert);
}

bool TGCodeCompletionProposal::eventFilter(QObject* Watched, QEvent* Event) {
    // FocusOut closes the list but is still passed on to the editor.
    if (Watched == FEditor && Event->type() == QEvent::FocusOut && FOpen)
        Close();
    // FForwarding lets the key this filter re-sends to the editor pass straight through.
    if (FForwarding || Watched != FEditor || Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    auto* Key = static_cast<QKeyEvent*>(Event);
    // Ctrl+Space opens even when the list is already open, rebuilding it from the current input.
    if (Key->key() == Qt::Key_Space && (Key->modifiers() & Qt::ControlModifier)) {
        Open();
        return true;
    }
    // While the list is closed, every key except Ctrl+Space reaches the editor unchanged.
    if (!FOpen)
        return false;
    switch (Key->key()) {
    case Qt::Key_Escape:
        Close();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Complete();
        return true;
    case Qt::Key_Up:
        SetCurrentRow(CurrentRow() - 1);
        return true;
    case Qt::Key_Down:
        SetCurrentRow(CurrentRow() + 1);
        return true;
    case Qt::Key_PageUp:
        SetCurrentRow(CurrentRow() - VisibleRows);
        return true;
    case Qt::Key_PageDown:
        SetCurrentRow(CurrentRow() + VisibleRows);
        return true;
    default:
        break;
    }
    const QString Typed = Key->text();
    // A bracket first completes the current entry. The list is then closed, so returning false
    // lets the editor insert the bracket after the inserted text.
    if (Typed.size() == 1 && QStringView(u"()[]").contains(Typed[0]))
        Complete(); // the editor then types the character
    if (!FOpen)
        return false;
    // The editor takes the key now, so that the list follows the caret at once
    // (its own caret notification comes only with the next paint).
    FForwarding = true;
    QCoreApplication::sendEvent(FEditor, Event);
    FForwarding = false;
    CaretMoved();
    return true;
}
