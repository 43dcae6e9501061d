/*
 * Runs a replace-all over a byte copy of the editor's document on a pool thread, while a busy
 * window shows progress and offers an abort, then writes back only the changed span. ShowModal
 * shows the window, and its showEvent calls ReplaceAllThreadedStart. That method copies the
 * Scintilla bytes, caret and selection into TReplaceAllSynEdit and starts SearchReplaceEx on the
 * global thread pool. Each timer tick reads the count and percentage under FSmartCriticalSection.
 * Once the task reports done, the tick takes the task's semaphore and ApplyResult puts the new
 * text into the editor as one undo step, unless the editor changed meanwhile or the program is
 * busy.
 */
#include "osGCodeEditorReplaceAllCarouselView.h"

#include "osEditorLog.h"
#include "osGCodeEditor.h"
#include "osTranslate.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One line of the byte copy: where it starts and where its text ends (before "\r\n",
// "\n" or "\r", as Scintilla ends lines).
struct TByteLine {
    qsizetype Start;
    qsizetype End;
};

// Lines end at "\n", "\r" or "\r\n", and the last line always runs to the end of the text. Empty
// text therefore gives one line {0,0}, and text ending in a line end gives a final empty line. For
// example "a\r\nb" gives {0,1} and {3,4}.
std::vector<TByteLine> SplitLines(const QByteArray& Text) {
    std::vector<TByteLine> lines;
    const char* data = Text.constData();
    const qsizetype size = Text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\n' && data[i] != '\r')
            continue;
        lines.push_back({start, i});
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back({start, size});
    return lines;
}

// The line holding byte Pos (a line end belongs to its line).
int LineOf(const std::vector<TByteLine>& Lines, qsizetype Pos) {
    const auto it = std::upper_bound(Lines.begin(), Lines.end(), Pos,
                                     [](qsizetype p, const TByteLine& l) { return p < l.Start; });
    return std::max(0, int(it - Lines.begin()) - 1);
}

// Character index <-> byte offset inside one decoded line.
class TLineOffsets {
public:
    // Byte count equal to UTF-16 length only happens when every character is one byte, so both
    // conversions reduce to identity. Otherwise they re-encode a prefix.
    TLineOffsets(const char* Bytes, qsizetype ByteCount, const QString& Text)
        : FBytes(Bytes), FByteCount(ByteCount), FText(Text), FAscii(ByteCount == Text.size()) {}
    // The UTF-8 length of the first Char UTF-16 units; for "ÄB", Char 1 gives 2 bytes.
    qsizetype ByteOf(int Char) const { return FAscii ? Char : QStringView(FText).left(Char).toUtf8().size(); }
    int CharOf(qsizetype Byte) const {
        // Clamping maps a range end lying in the line's end bytes, or past them, to the line's
        // last character.
        Byte = std::clamp<qsizetype>(Byte, 0, FByteCount);
        return FAscii ? int(Byte) : int(QString::fromUtf8(FBytes, Byte).size());
    }

private:
    const char* FBytes;
    qsizetype FByteCount;
    // Only a reference: the object must not outlive the QString it was built from, which in
    // SearchReplaceEx is the loop body's line text.
    const QString& FText;
    bool FAscii;
};

// A replacement of bytes [Start, End) of the copy by Length bytes of the pool at Offset.
struct TEdit {
    qsizetype Start;
    qsizetype End;
    qsizetype Offset;
    qsizetype Length;
};

} // namespace

// Each "%Nd" takes the next value right-justified to N columns, and "%%" gives "%". A "%d" with no
// value left, or any other sequence, is copied as it stands. "%3d of 100" with 7 gives "  7 of
// 100".
QString FormatIntegers(const QString& Pattern, std::initializer_list<int> Values) {
    QString out;
    auto next = Values.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == QLatin1Char('%') && i + 1 < Pattern.size()) {
            qsizetype j = i + 1;
            int width = 0;
            while (j < Pattern.size() && Pattern[j].isDigit())
                width = width * 10 + Pattern[j++].digitValue();
            if (j < Pattern.size() && Pattern[j] == QLatin1Char('d') && next != Values.end()) {
                out += QString::number(*next++).rightJustified(width, QLatin1Char(' '));
                i = j;
                continue;
            }
            if (j == i + 1 && j < Pattern.size() && Pattern[j] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                i = j;
                continue;
            }
        }
        out += Pattern[i];
    }
    return out;
}

// --- the copy -------------------------------------------------------------------------

void TReplaceAllSynEdit::SetText(const QByteArray& Value) {
    FText = Value;
    // The old caret and selection are clamped again so they stay inside the new text.
    SetCaretPos(FCaretPos);
    SetSelection(FSelStart, FSelEnd);
}

void TReplaceAllSynEdit::SetCaretPos(qsizetype Value) {
    FCaretPos = std::clamp<qsizetype>(Value, 0, FText.size());
}

void TReplaceAllSynEdit::SetSelection(qsizetype Start, qsizetype End) {
    FSelStart = std::clamp<qsizetype>(std::min(Start, End), 0, FText.size());
    FSelEnd = std::clamp<qsizetype>(std::max(Start, End), 0, FText.size());
}

int TReplaceAllSynEdit::ReplaceCount() const {
    TSmartLockGuard lock(FSmartCriticalSection);
    return FReplaceCount;
}

int TReplaceAllSynEdit::ReplacePercentual() const {
    TSmartLockGuard lock(FSmartCriticalSection);
    return FReplacePercentual;
}

bool TReplaceAllSynEdit::ReplaceStopRequest() const {
    TSmartLockGuard lock(FSmartCriticalSection);
    return FReplaceStopRequest;
}

void TReplaceAllSynEdit::SetReplaceStopRequest(bool Value) {
    TSmartLockGuard lock(FSmartCriticalSection);
    FReplaceStopRequest = Value;
}

// Returns how many matches lying wholly inside the range were found. It stops after the first
// unless ssoReplaceAll is set, and returns 0 when the engine rejects the pattern. A stop request
// leaves every replacement made so far in the result.
int TReplaceAllSynEdit::SearchReplaceEx(const QString& ASearch, const QString& AReplace,
                                        TSynSearchOptions AOptions) {
    {
        // Reset under the lock because the window's timer reads these while the search runs.
        TSmartLockGuard lock(FSmartCriticalSection);
        FReplaceCount = 0;
        FReplacePercentual = 0;
        FReplaceStopRequest = false;
    }
    FLastReplacement.clear();
    // The engine is made lazily, so a copy without one set still searches as plain text.
    if (!FSearchEngine)
        FSearchEngine = std::make_unique<TSynEditPlainSearch>();
    if (!FSearchEngine->SetPattern(ASearch, AOptions))
        return 0;
    const bool backwards = (AOptions & ssoBackwards) != 0;
    const bool replace = (AOptions & ssoReplace) != 0;
    const bool replaceAll = replace && (AOptions & ssoReplaceAll) != 0;

    qsizetype rangeStart = 0;
    qsizetype rangeEnd = FText.size();
    // The range is the selection with ssoSelectedOnly and a non-empty selection, or else the whole
    // text with ssoEntireScope. Otherwise it runs from the caret to the end going forward, or from
    // the start to the caret going backwards.
    if ((AOptions & ssoSelectedOnly) && FSelStart < FSelEnd) {
        rangeStart = FSelStart;
        rangeEnd = FSelEnd;
    } else if (!(AOptions & ssoEntireScope)) {
        if (backwards)
            rangeEnd = FCaretPos;
        else
            rangeStart = FCaretPos;
    }

    const std::vector<TByteLine> lines = SplitLines(FText);
    const int firstLine = LineOf(lines, rangeStart);
    const int lastLine = LineOf(lines, rangeEnd);
    const char* data = FText.constData();

    int found = 0;
    // Forward, the new text is written as the search goes, so a stop only has the rest
    // to copy; backwards, the edits are kept and put in order at the end.
    QByteArray out;
    qsizetype copied = 0;
    qsizetype caret = FCaretPos;
    std::vector<TEdit> edits;
    QByteArray pool;
    std::vector<TSearchMatch> matches;
    bool finished = false;
    qsizetype matchStart = -1, matchEnd = -1;
    for (int step = 0; step <= lastLine - firstLine && !finished; ++step) {
        const int line = backwards ? lastLine - step : firstLine + step;
        {
            // The stop request is checked once per line, so an abort takes effect before the next
            // line is searched.
            TSmartLockGuard lock(FSmartCriticalSection);
            if (FReplaceStopRequest)
                break;
            FReplacePercentual = (backwards || lastLine == firstLine)
                                     ? 0
                                     : int(std::lround(100.0 / (lastLine - firstLine) * (line - firstLine)));
        }
        if (OnBeforeLine)
            OnBeforeLine(line);

        const TByteLine& l = lines[size_t(line)];
        // Each line is decoded on its own, so match positions from the engine are in UTF-16 units
        // of that line and must be mapped back to bytes.
        const QString text = QString::fromUtf8(data + l.Start, l.End - l.Start);
        FSearchEngine->FindAll(text, matches);
        if (matches.empty())
            continue;
        const TLineOffsets offsets(data + l.Start, l.End - l.Start, text);
        // Matches count only inside the range: from its start on the first line, up to its
        // end on the last.
        const int minChar = line == firstLine ? offsets.CharOf(rangeStart - l.Start) : 0;
        const int maxChar = line == lastLine ? offsets.CharOf(rangeEnd - l.Start) : int(text.size());
        for (size_t k = 0; k < matches.size() && !finished; ++k) {
            // Backwards the line's matches are taken last to first, so without ssoReplaceAll the
            // one nearest the range end wins.
            const size_t index = backwards ? matches.size() - 1 - k : k;
            const TSearchMatch& m = matches[index];
            // A match crossing the range's start or end is skipped, not cut.
            if (m.Start < minChar || m.Start + m.Length > maxChar)
                continue;
            {
                TSmartLockGuard lock(FSmartCriticalSection);
                ++FReplaceCount;
            }
            ++found;
            matchStart = l.Start + offsets.ByteOf(m.Start);
            matchEnd = l.Start + offsets.ByteOf(m.Start + m.Length);
            FLastReplacement = FSearchEngine->Replacement(int(index), AReplace);
            // Backwards the search meets replacements in reverse document order, so their texts
            // are pooled and assembled after the loop.
            if (replace && backwards) {
                const QByteArray with = FLastReplacement.toUtf8();
                edits.push_back({matchStart, matchEnd, pool.size(), with.size()});
                pool.append(with);
            } else if (replace) {
                // Reserved on the first forward replacement, with a sixteenth extra for growth.
                if (out.isEmpty())
                    out.reserve(FText.size() + FText.size() / 16);
                // The untouched bytes since the previous match are copied, then the replacement;
                // the caret follows the end of the newest replacement.
                out.append(data + copied, matchStart - copied);
                out.append(FLastReplacement.toUtf8());
                copied = matchEnd;
                caret = out.size();
            }
            if (!replaceAll)
                finished = true;
        }
    }

    // A plain search changes no text. It selects the last match found, with the caret at its end
    // forward or its start backwards.
    if (!replace) {
        if (found > 0) {
            FSelStart = matchStart;
            FSelEnd = matchEnd;
            FCaretPos = backwards ? matchStart : matchEnd;
        }
        return found;
    }
    if (found == 0)
        return 0;
    // Reversed, the edits are in document order. The net growth sizes the buffer, and a shrink
    // reserves just the old size.
    if (backwards) {
        std::reverse(edits.begin(), edits.end());
        qsizetype grown = 0;
        for (const TEdit& e : edits)
            grown += e.Length - (e.End - e.Start);
        out.reserve(FText.size() + std::max<qsizetype>(0, grown));
        for (const TEdit& e : edits) {
            out.append(data + copied, e.Start - copied);
            // Backwards the caret stands before the last replacement made, the first here.
            if (&e == &edits.front())
                caret = out.size();
            out.append(pool.constData() + e.Offset, e.Length);
            copied = e.End;
        }
    }
    // The tail after the last replacement, or everything left after a stop, is copied unchanged.
    out.append(data + copied, FText.size() - copied);
    FText = std::move(out);
    FSelStart = FSelEnd = caret;
    FCaretPos = caret;
    return found;
}

// --- the window -----------------------------------------------------------------------

TGCodeEditorReplaceAllCarouselView::TGCodeEditorReplaceAllCarouselView(QWidget* Parent)
    : TCarouselView(Parent), FSynEdit(std::make_unique<TReplaceAllSynEdit>()) {
    // The busy view's tick runs the animation first; this one follows it.
    connect(UpdateTimer(), &QTimer::timeout, this, [this] { ReplaceTimerTimer(); });
    // Abort only raises the stop request; the task sees it at its next line and still reports what
    // it did.
    connect(AbortButton(), &QPushButton::clicked, this, [this] { AbortClick(); });
}

// The running task uses this object and FSynEdit, so it is asked to stop and waited for before
// either goes away.
TGCodeEditorReplaceAllCarouselView::~TGCodeEditorReplaceAllCarouselView() {
    if (FTaskRunning)
        FSynEdit->SetReplaceStopRequest(true);
    WaitForTask();
    QObject::disconnect(FEditorChangedConnection);
}

void TGCodeEditorReplaceAllCarouselView::SetEditor(TGCodeEditor* Value) {
    FEditor = Value;
}

TGCodeEditor* TGCodeEditorReplaceAllCarouselView::Editor() const {
    return FEditor;
}

// The flag keeps a second call from acquiring a semaphore the task releases only once.
void TGCodeEditorReplaceAllCarouselView::WaitForTask() {
    if (!FTaskRunning)
        return;
    FTaskEnded->acquire();
    FTaskRunning = false;
}

void TGCodeEditorReplaceAllCarouselView::showEvent(QShowEvent* Event) {
    // The busy view's showing: caption, button width, centring, the timer.
    TCarouselView::showEvent(Event);
    // A task starts only while the window is neither closed nor already running one.
    if (FModalResult == rmrNone && !FTaskRunning)
        ReplaceAllThreadedStart();
}

void TGCodeEditorReplaceAllCarouselView::ReplaceAllThreadedStart() {
    TGCodeEditor* editor = FEditor;
    if (!editor) {
        Close(rmrCancel);
        return;
    }
    try {
        // The copy: the document's bytes as they are, caret and selection as positions.
        const auto length = editor->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        const char* bytes =
            reinterpret_cast<const char*>(editor->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
        FSynEdit->SetText(QByteArray(bytes, length));
        FSynEdit->SetCaretPos(editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
        FSynEdit->SetSelection(editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART),
                               editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
        FSynEdit->SetSearchEngine(std::make_unique<TSynEditPlainSearch>());
        // From the caret forward, letter case ignored, plain text, whatever the tool bar's
        // boxes say.
        FReplaceOptions = ssoReplace | ssoReplaceAll;
        FEditorChanged = false;
        // Any edit after the copy marks the result stale, and ApplyResult then drops it.
        FEditorChangedConnection =
            QObject::connect(editor, &QsciScintilla::textChanged, this, [this] { FEditorChanged = true; });

        FTaskRunning = true;
        TReplaceAllSynEdit* synEdit = FSynEdit.get();
        const QString search = SearchText;
        const QString replace = ReplaceText;
        const TSynSearchOptions options = FReplaceOptions;
        // The semaphore is the task's own: the window may go as soon as it is released.
        std::shared_ptr<QSemaphore> ended = FTaskEnded;
        // The task captures its own copies of the texts and options. It stores the result under
        // the lock before releasing the semaphore, and an exception becomes result 0, which closes
        // the window as cancelled.
        QThreadPool::globalInstance()->start([this, synEdit, search, replace, options, ended] {
            int result = 0;
            try {
                result = synEdit->SearchReplaceEx(search, replace, options);
            } catch (...) {
                qCWarning(lcEditor).noquote() << "Replace all raised:" << CurrentExceptionText();
                result = 0;
            }
            {
                TSmartLockGuard lock(FSmartCriticalSection);
                FReplaceResult = result;
                FThreadDone = true;
            }
            ended->release();
        });
    } catch (...) {
        qCWarning(lcEditor).noquote() << "Replace all could not start:" << CurrentExceptionText();
        if (FTaskRunning)
            WaitForTask();
        Close(rmrCancel);
    }
}

void TGCodeEditorReplaceAllCarouselView::AbortClick() {
    FSynEdit->SetReplaceStopRequest(true);
}

// Each tick refreshes the progress line. Once the task is done, the tick takes the semaphore and
// closes: cancelled for no replacements, otherwise by ApplyResult's outcome.
void TGCodeEditorReplaceAllCarouselView::ReplaceTimerTimer() {
    if (FModalResult != rmrNone)
        return;
    PhaseLabel()->setText(FormatIntegers(ZTr("Percentual done: %3d of 100 : Replaces: %d"),
                                         {FSynEdit->ReplacePercentual(), FSynEdit->ReplaceCount()}));
    bool done = false;
    int result = 0;
    {
        TSmartLockGuard lock(FSmartCriticalSection);
        done = FThreadDone;
        result = FReplaceResult;
    }
    if (!done)
        return;
    WaitForTask();
    if (result <= 0) {
        Close(rmrCancel);
        return;
    }
    Close(ApplyResult() ? rmrOk : rmrCancel);
}

bool TGCodeEditorReplaceAllCarouselView::ApplyResult() {
    // Disconnected first, so the write below does not count as an outside change.
    QObject::disconnect(FEditorChangedConnection);
    TGCodeEditor* editor = FEditor;
    if (!editor || FEditorChanged) {
        qCInfo(lcEditor) << "Replace all: the editor's text changed meanwhile; result dropped";
        return false;
    }
    if (OnReadRunState && OnReadRunState().Busy()) {
        qCInfo(lcEditor) << "Replace all: the program is busy; result dropped";
        return false;
    }
    const QByteArray& result = FSynEdit->Text();
    const auto oldLength = qsizetype(editor->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    const char* old =
        reinterpret_cast<const char*>(editor->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    const qsizetype oldEnd = qsizetype(editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
    // Only the changed middle goes into the document: the part before the first and after
    // the last replacement stays, with its marks and its place on screen.
    const qsizetype common = std::min(oldLength, result.size());
    qsizetype prefix = std::mismatch(old, old + common, result.constData()).first - old;
    qsizetype suffix = 0;
    while (suffix < common - prefix && old[oldLength - 1 - suffix] == result[result.size() - 1 - suffix])
        ++suffix;
    // Whole characters only: the cut may not split a UTF-8 sequence.
    while (prefix > 0 && (uchar(old[prefix]) & 0xC0) == 0x80)
        --prefix;
    while (suffix > 0 && (uchar(old[oldLength - suffix]) & 0xC0) == 0x80)
        --suffix;
    // One undo action, so a single undo restores the whole document.
    editor->beginUndoAction();
    editor->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, prefix, oldLength - suffix);
    editor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, result.size() - suffix - prefix,
                          result.constData() + prefix);
    editor->endUndoAction();
    // The selection collapses to where it ended.
    auto caret = std::min<long>(long(oldEnd), editor->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    if (caret < editor->SendScintilla(QsciScintilla::SCI_GETLENGTH))
        caret = editor->SendScintilla(QsciScintilla::SCI_POSITIONBEFORE,
                                      editor->SendScintilla(QsciScintilla::SCI_POSITIONAFTER, caret));
    editor->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, caret);
    editor->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
    return true;
}

// Records the result, hides, and ends the modal loop when ShowModal is running one.
void TGCodeEditorReplaceAllCarouselView::Close(int Result) {
    FModalResult = Result;
    hide();
    if (FModalLoop)
        FModalLoop->quit();
}

// Blocks in a local event loop until Close. If showing already closed the window, for example with
// no editor, the loop is never entered. Returns rmrOk only when the result was applied.
int TGCodeEditorReplaceAllCarouselView::ShowModal() {
    FModalResult = rmrNone;
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FModalLoop = &loop;
    show();
    if (FModalResult == rmrNone)
        loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
    hide();
    return FModalResult;
}
