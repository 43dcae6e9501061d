// The running program's user windows: the media and message requests the compile
// thread posts to the hidden window, handled on the main thread. The request is read
// from the board under its lock (and only for those reads), the window shows without
// the lock, the typed values go to the compiler, and the board is acknowledged so that
// the job goes on, or the job stops when the operator pressed Stop.

#include "osBoardSymbols.h"
#include "osClock.h"
#include "osCNCCoreLibrary.h"
#include "osExceptionUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osNGCTools.h"
#include "osProgramsLog.h"
#include "osProjectManager.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"
#include "osUserMediaView.h"
#include "osUserMessageView.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// The five board symbol names of one request kind, so that reading and acknowledging serve media
// and message requests with the same code.
struct TUserRequestSymbols {
    QString ID, WindowType, Inputs, Request, Done;
};

// Each set is a function-local static built on first use from the Latin-1 symbol constants, so the
// returned reference stays valid for the program's life.
const TUserRequestSymbols& RequestSymbols(bool Media) {
    namespace Intfmon = BoardSymbols::Intfmon;
    static const TUserRequestSymbols MediaSymbols{
        QString::fromLatin1(Intfmon::UserMediaID), QString::fromLatin1(Intfmon::UserMediaWindowType),
        QString::fromLatin1(Intfmon::UserMediaInputArgumentsNum),
        QString::fromLatin1(Intfmon::UserMediaRequest), QString::fromLatin1(Intfmon::UserMediaDone)};
    static const TUserRequestSymbols MessageSymbols{
        QString::fromLatin1(Intfmon::UserMessageID), QString::fromLatin1(Intfmon::UserMessageWindowType),
        QString::fromLatin1(Intfmon::UserMessageInputArgumentsNum),
        QString::fromLatin1(Intfmon::UserMessageRequest), QString::fromLatin1(Intfmon::UserMessageDone)};
    return Media ? MediaSymbols : MessageSymbols;
}

// Message window type whose text goes to the head-up display instead of a modal window.
constexpr int32_t WindowHeadUp = 4;
// G-code parameters that preset the input fields.
constexpr int32_t OneInputParameter = 5721;
// Numbered input i (from 0) is preset from parameter 5730 + i; with at most 20 fields, parameters
// 5730 to 5749 are read.
constexpr int32_t FirstNumberedInputParameter = 5730;
// Tries for each board read and write handed to ReadValue and WriteValue.
constexpr int Attempts = 3;

// A request is shown only while the job is in one of these states.
bool IsMovingState(TStateMachine State) {
    return State == smRun || State == smPause || State == smRetract;
}

// A modal window must not leave the focus on a control of the window below it (a
// field would take the operator's keys afterwards): the control is set aside for the
// window's life and given back afterwards.
class TFocusKeeper {
public:
    // The focused control is remembered only when it is not the form itself, and its focus is
    // cleared before the modal window runs its loop.
    TFocusKeeper() {
        QWidget* form = QApplication::activeWindow();
        QWidget* control = form ? form->focusWidget() : nullptr;
        if (control && control != form) {
            FForm = form;
            FControl = control;
            control->clearFocus();
        }
    }
    // Both pointers are guarded, so a form or control deleted while the window showed reads null
    // and nothing is restored; the catch keeps the destructor from throwing.
    ~TFocusKeeper() {
        try {
            if (FForm && FControl)
                FControl->setFocus(Qt::OtherFocusReason);
        } catch (...) {
            qCWarning(lcPrograms).noquote() << "Giving the focus back raised:" << CurrentExceptionText();
        }
    }
    TFocusKeeper(const TFocusKeeper&) = delete;
    TFocusKeeper& operator=(const TFocusKeeper&) = delete;

private:
    QPointer<QWidget> FForm;
    QPointer<QWidget> FControl;
};

} // namespace

// Both entry points share ShowUserRequest; the flag picks the board symbols, the pending flag and
// the window class.
void TProjectManager::ShowUserMediaRequest() {
    ShowUserRequest(true);
}

void TProjectManager::ShowUserMessageRequest() {
    ShowUserRequest(false);
}

void TProjectManager::ShowUserRequest(bool Media) {
    std::atomic<bool>& pending = Media ? FUserMediaViewPending : FUserMessageViewPending;
    // A request already handled or dropped has its flag false, so a repeated post for it returns
    // here.
    if (!pending)
        return;
    TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
    // Without a monitor, or when no job is running, the request is dropped without any
    // acknowledgement.
    if (!monitor || !IsMovingState(monitor->StateMachine())) {
        pending = false;
        return;
    }
    bool cancelled = false;
    try {
        int32_t id = 0, type = 0, inputs = 0;
        // A failed read shows no window but still goes on to the acknowledgement with cancelled
        // false.
        if (ReadUserRequest(Media, id, type, inputs)) {
            if (id == 0) {
                // Not acknowledged: the board's request stays and comes again.
                pending = false;
                return;
            }
            // Cancelled turns true only when the window closes other than by Accepted; an
            // exception from the window leaves it as it was.
            ShowUserWindow(Media, id, type, inputs, cancelled);
        }
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager: user request raised:" << CurrentExceptionText();
    }
    // The acknowledgement runs after the window has closed, on the shown path and on the
    // failed-read path alike.
    AcknowledgeUserRequest(Media, cancelled);
    pending = false;
}

// Answers false without a board access object or on the first failed read; the && chain stops
// there, so later outputs keep the caller's values.
bool TProjectManager::ReadUserRequest(bool Media, int32_t& ID, int32_t& WindowType, int32_t& Inputs) const {
    TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
    if (!access)
        return false;
    const TUserRequestSymbols& symbols = RequestSymbols(Media);
    // One consistent set: the polling thread cannot come between the three reads.
    const TBoardLockGuard lock(*access);
    return access->ReadValue(ID, symbols.ID, Attempts) &&
           access->ReadValue(WindowType, symbols.WindowType, Attempts) &&
           access->ReadValue(Inputs, symbols.Inputs, Attempts);
}

// Type 4 messages go to the HUD; types 0 to TypeStopContinue and the two input types get a modal
// window; any other type returns with Cancelled unchanged. Field count: one input gives 1,
// numbered with Inputs 25 gives 20, with Inputs -3 gives 0, others 0.
void TProjectManager::ShowUserWindow(bool Media, int32_t ID, int32_t WindowType, int32_t Inputs,
                                     bool& Cancelled) {
    if (!Media && WindowType == WindowHeadUp) {
        QString text = ExpandMessageText(GetUserMessageText(ID));
        // Only the HUD text loses a leading dollar sign.
        if (text.startsWith(QLatin1Char('$')))
            text.remove(0, 1);
        SetHUDUserMessage(text);
        return;
    }
    const bool oneInput = WindowType == TUserRequestView::TypeOneInput;
    const bool numbered = WindowType == TUserRequestView::TypeNumberedInputs;
    if (!(WindowType >= 0 && WindowType <= TUserRequestView::TypeStopContinue) && !oneInput && !numbered)
        return;
    const int count = oneInput ? 1 : numbered ? std::clamp(Inputs, 0, 20) : 0;

    std::unique_ptr<TUserRequestView> view;
    if (Media) {
        auto media = std::make_unique<TUserMediaView>(FCNCManager);
        media->SetMedia(FCNCManager->MachineMediaPath() + GetUserMediaPath(ID));
        view = std::move(media);
    } else {
        auto message = std::make_unique<TUserMessageView>(FCNCManager);
        message->SetText(ExpandMessageText(GetUserMessageText(ID)));
        view = std::move(message);
    }
    view->SetWindowType(uint8_t(WindowType));
    // Each field is preset from the compiler's G-code parameter; a nonzero return from the getter
    // counts as failure and the field starts at 0.
    for (int i = 0; i < count; ++i) {
        double value = 0;
        if (CompilerGetGcodeParameter(oneInput ? OneInputParameter : FirstNumberedInputParameter + i,
                                      value) != 0)
            value = 0;
        view->AddEditField(value);
    }
    // Only the media view needs this layout call before exec; the message view lays itself out
    // when it shows.
    if (auto* media = dynamic_cast<TUserMediaView*>(view.get()))
        media->UpdateObjects();
    int result = QDialog::Rejected;
    {
        // The keeper's scope covers exec only, so the focus goes back as soon as the window
        // closes.
        TFocusKeeper focus;
        result = view->exec();
    }
    // Any result but Accepted counts as cancelled, including the view's own Stop when the job
    // stops running.
    Cancelled = result != QDialog::Accepted;
    if (Cancelled || count == 0)
        return;
    TCNCRuntimeData record;
    record.Init();
    // The element count is the field count; the copy is bounded by both the values and the
    // record's Data size.
    record.UserMediaMessageElements = uint32_t(count);
    const std::vector<double>& values = view->Values();
    for (size_t i = 0; i < values.size() && i < record.Data.size(); ++i)
        record.Data[i] = values[i];
    AddRuntimeData(record, rdsFromOperator);
}

// Order: stop the job if cancelled, write the request word, wait for block A to show the request
// cleared, write Done, read block B again, then continue a paused job.
void TProjectManager::AcknowledgeUserRequest(bool Media, bool Cancelled) {
    try {
        // If the stop call fails, nothing is written to the board.
        if (Cancelled && !FCNCManager->RuntimeJobStop())
            return;
        TTargetKavroAccess* access = FCNCManager->TargetKavroAccess();
        TKavroDataMonitor* monitor = FCNCManager->KavroDataMonitor();
        const TUserRequestSymbols& symbols = RequestSymbols(Media);
        if (!access || !monitor || !access->WriteValue(2, symbols.Request, Attempts))
            return;
        const int64_t start = MonotonicMilliseconds();
        // The wait ends on a valid block A update showing the request cleared, on
        // UserRequestClearTimeoutMs, or when the link drops; Done is written in all three cases.
        while (MonotonicMilliseconds() - start < UserRequestClearTimeoutMs &&
               FCNCManager->GetConnectionState() == cncs_Connected) {
            if (IsValidSymbolValueState(monitor->UpdateBlockA(0)) &&
                !(Media ? monitor->UserMediaIsRequest() : monitor->UserMessageIsRequest()))
                break;
            SleepMilliseconds(2);
        }
        if (!access->WriteValue(1, symbols.Done, Attempts))
            return;
        // The continue's rule checks the job's program CRC in block B. The cycle may have
        // copied that block before the job's announcement reached it while block A already
        // showed the request: the link has read B again by the time A showed it cleared.
        monitor->UpdateBlockB(0);
        // Only an uncancelled job that is still paused is continued.
        if (!Cancelled && monitor->StateMachine() == smPause)
            FCNCManager->RuntimeJobContinue();
    } catch (...) {
        qCWarning(lcPrograms).noquote()
            << "TProjectManager: acknowledging a user request raised:" << CurrentExceptionText();
    }
}

// ---- texts ----

QString TProjectManager::GetUserMediaPath(int32_t ID) {
    // A false return or an exception gives an empty path.
    try {
        QString path;
        return CompilerGetMediaPath(ID, path) ? path : QString();
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::GetUserMediaPath:" << CurrentExceptionText();
        return QString();
    }
}

QString TProjectManager::GetUserMessageText(int32_t ID) {
    // A false return or an exception gives an empty text, which leaves the message window without
    // a title.
    try {
        QString text;
        return CompilerGetMessage(ID, text) ? text : QString();
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::GetUserMessageText:" << CurrentExceptionText();
        return QString();
    }
}

// Expands tokens of the form <@KEY=N>: <@TI=5> becomes tool 5's info text with <BR> breaks,
// <@TD=5> its description, and a tool not in the library becomes the translated not-found text.
// Any other token is replaced by its upper-cased content without the brackets and @.
QString TProjectManager::ExpandMessageText(const QString& Text) const {
    if (Text.isEmpty())
        return QString();
    try {
        const auto tokenValue = [this](const QString& Content) {
            const qsizetype equals = Content.indexOf(QLatin1Char('='));
            if (equals < 0)
                return Content;
            const QString key = Content.left(equals).trimmed();
            const QString value = Content.mid(equals + 1).trimmed();
            bool isNumber = false;
            const int32_t tool = value.toInt(&isNumber);
            // Example: "TI = 12" splits into key "TI" and value "12"; "TX=3" or "TI=a" stay as
            // written.
            if (value.isEmpty() || !isNumber || (key != QLatin1String("TI") && key != QLatin1String("TD")))
                return Content;
            TNGCTools* tools = FCNCManager->NGCTools();
            const int32_t index = tools ? tools->GetToolIndex(tool) : -1;
            if (index < 0)
                return ZTr("Tool Not Found in Library !");
            return key == QLatin1String("TI") ? tools->GetToolInfoAsText(index, QStringLiteral("<BR>"))
                                              : tools->GetDescription(index);
        };
        QString result;
        qsizetype i = 0;
        const qsizetype n = Text.size();
        while (i < n) {
            // Trace: "Use <@td=3> now" reaches '<', finds the '>', passes "TD=3" to tokenValue and
            // gives "Use " plus tool 3's description plus " now".
            if (Text[i] == QLatin1Char('<') && i + 1 < n && Text[i + 1] == QLatin1Char('@')) {
                const qsizetype end = Text.indexOf(QLatin1Char('>'), i + 2);
                if (end < 0) {
                    // A token that never ends: the rest as it is.
                    result += Text.mid(i);
                    break;
                }
                result += tokenValue(Text.mid(i + 2, end - i - 2).toUpper());
                i = end + 1;
                continue;
            }
            result += Text[i];
            ++i;
        }
        return result;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TProjectManager::ExpandMessageText:" << CurrentExceptionText();
        // On an exception the caller gets the unexpanded text.
        return Text;
    }
}
