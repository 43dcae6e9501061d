#pragma once
// Replace-all behind the busy view's window: the text of the editor is copied as bytes,
// a thread-pool task replaces on the copy (reporting progress, honouring a stop request
// before each line), and the 100 ms tick applies the result on the main thread as one
// undoable change. No widget ever leaves the main thread. The result is dropped when the
// editor's text changed meanwhile (a load, a reload, a remote replacement) or the
// program is busy (a job, a compilation, a load or a save): the window then closes with
// cancel and the editor keeps its text.

#include "osCarouselView.h"
#include "osGCodeEditorSearch.h"
#include "osSysUtils.h"

#include <QByteArray>
#include <QPointer>
#include <QSemaphore>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QEventLoop;
class TGCodeEditor;

// The hidden copy replace-all works on: the text as UTF-8 bytes (as the editor holds
// it) with a caret and a selection as byte offsets. Not a widget: the task may run it on
// any one thread while the main thread reads the three progress values.
class TReplaceAllSynEdit {
public:
    TReplaceAllSynEdit() = default;
    TReplaceAllSynEdit(const TReplaceAllSynEdit&) = delete;
    TReplaceAllSynEdit& operator=(const TReplaceAllSynEdit&) = delete;

    const QByteArray& Text() const { return FText; }
    void SetText(const QByteArray& Value);
    qsizetype CaretPos() const { return FCaretPos; }
    void SetCaretPos(qsizetype Value);
    qsizetype SelStart() const { return FSelStart; }
    qsizetype SelEnd() const { return FSelEnd; }
    void SetSelection(qsizetype Start, qsizetype End);
    void SetSearchEngine(std::unique_ptr<TSynEditSearchEngine> Engine) { FSearchEngine = std::move(Engine); }

    // Each takes the lock.
    int ReplaceCount() const;
    int ReplacePercentual() const;
    bool ReplaceStopRequest() const;
    void SetReplaceStopRequest(bool Value);

    // Searches (and with ssoReplace replaces) ASearch in the range the options give: the
    // selection (ssoSelectedOnly with a selection), the whole text (ssoEntireScope), else
    // from the caret to the end (backwards: from the start to the caret). Without
    // ssoReplaceAll it stops at the first match. Answers the number of matches found in
    // the range (replaced, with ssoReplace). Progress and the stop request are looked
    // at before each line; a stop keeps what was replaced so far. Afterwards the caret
    // stands after the last replacement (before it, backwards); a search without
    // replacing selects the match.
    int SearchReplaceEx(const QString& ASearch, const QString& AReplace, TSynSearchOptions AOptions);

    // The text that replaces the last match found (groups filled in), also after a search
    // that did not replace.
    const QString& LastReplacement() const { return FLastReplacement; }

    // Tests: runs on the searching thread before each line (0-based) is searched.
    std::function<void(int Line)> OnBeforeLine;

private:
    QByteArray FText;
    qsizetype FCaretPos = 0;
    qsizetype FSelStart = 0;
    qsizetype FSelEnd = 0;
    std::unique_ptr<TSynEditSearchEngine> FSearchEngine;
    QString FLastReplacement;

    int FReplaceCount = 0;
    int FReplacePercentual = 0;
    bool FReplaceStopRequest = false;
    mutable TSmartCriticalSection FSmartCriticalSection;
};

// The pattern with each "%d" or "%<width>d" replaced by the next value, right-aligned to
// the width; "%%" is one "%". Other "%" sequences stay as they are, so a translation can
// never read past the values.
QString FormatIntegers(const QString& Pattern, std::initializer_list<int> Values);

// Modal results of the window.
enum TReplaceAllModalResult { rmrNone = 0, rmrOk = 1, rmrCancel = 2 };

class TGCodeEditorReplaceAllCarouselView : public TCarouselView {
public:
    explicit TGCodeEditorReplaceAllCarouselView(QWidget* Parent = nullptr);
    // Stops a running task and waits for it.
    ~TGCodeEditorReplaceAllCarouselView() override;

    QString SearchText;
    QString ReplaceText;
    // The editor to change (not owned).
    void SetEditor(TGCodeEditor* Value);
    TGCodeEditor* Editor() const;
    // Read before the result is applied; none counts as idle.
    std::function<TGCodeEditorRunState()> OnReadRunState;

    // Shows the window application-modal (the dimmer darkens the rest) and returns when
    // it closes, with its result.
    int ShowModal();
    int ModalResult() const { return FModalResult; }

    // The 100 ms tick after the animation's: the phase line, then the result once the
    // task is done.
    void ReplaceTimerTimer();
    // The abort button: the task ends after the line it is searching.
    void AbortClick();

    TReplaceAllSynEdit* SynEdit() const { return FSynEdit.get(); }
    TSynSearchOptions ReplaceOptions() const { return FReplaceOptions; }
    // Tests and the destructor: waits until a started task has ended.
    void WaitForTask();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Copies the editor and starts the task; closes with cancel when that fails.
    void ReplaceAllThreadedStart();
    // Puts the replaced text into the editor when nothing forbids it; answers whether it
    // did.
    bool ApplyResult();
    void Close(int Result);

    QPointer<TGCodeEditor> FEditor;
    TSynSearchOptions FReplaceOptions = 0;
    int FReplaceResult = 0;
    TSmartCriticalSection FSmartCriticalSection;
    std::unique_ptr<TReplaceAllSynEdit> FSynEdit;
    bool FThreadDone = false;

    // The editor's text changed after the copy was taken.
    bool FEditorChanged = false;
    QMetaObject::Connection FEditorChangedConnection;
    // Released by the task when it ends; taken once by WaitForTask.
    std::shared_ptr<QSemaphore> FTaskEnded = std::make_shared<QSemaphore>();
    bool FTaskRunning = false;
    int FModalResult = rmrNone;
    QEventLoop* FModalLoop = nullptr;
};
