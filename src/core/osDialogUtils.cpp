/*
 * Routes every dialog and every folder, file and colour chooser through process-wide callables
 * kept under one mutex. An answerer installed by tests is tried first, then the presenter the UI
 * installs; with neither, the request is logged and answered as cancelled. ShowTaskDialog hands
 * the work to the main thread through RunOnMainThread, and each outcome is logged and then passed
 * to the observer. The number helpers convert between doubles, scaled integers and decimal text.
 * ValidateFixedEntry combines them to parse an entry, check it against its bounds and show the
 * matching error dialog.
 */
#include "osDialogUtils.h"

#include "osExceptionUtils.h"
#include "osMainThread.h"
#include "osNumberFormat.h"
#include "osTranslate.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Guards every answerer, presenter and observer slot in this file, including the chooser slots
// further down. The Current* readers copy a slot under the lock, so the copy is called without
// holding it and may itself replace slots.
std::mutex gAnswererLock;
// Atomic rather than under the lock: it is read on each dialog without locking and may be set from
// any thread.
std::atomic<bool> gUnattended{false};
TDialogAnswerer gAnswerer;
TDialogPresenter gPresenter;
TDialogObserver gObserver;

TDialogAnswerer CurrentAnswerer() {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    return gAnswerer;
}

TDialogPresenter CurrentPresenter() {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    return gPresenter;
}

TDialogObserver CurrentObserver() {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    return gObserver;
}

// The log line of a dialog: what the operator reads, and what answered it (empty: the
// operator is still to answer). A dialog nobody could see (unseen) is a warning, as is an
// error box.
void LogDialog(const TDialogRequest& request, const QString& answer, const char* answeredBy,
               bool unseen = false) {
    // Example: title "Save", an empty instruction and content "Done" log as "Dialog: Save /  /
    // Done - answered "OK" (answerer)". Details are appended only when they are not empty.
    QString text =
        QStringLiteral("Dialog: %1 / %2 / %3").arg(request.Title, request.Instruction, request.Content);
    if (!request.Details.isEmpty())
        text += QStringLiteral(" / ") + request.Details;
    text += answer.isEmpty()
                ? QStringLiteral(" - shown to the operator")
                : QStringLiteral(" - answered \"%1\" (%2)").arg(answer, QLatin1String(answeredBy));
    if (request.Kind == dlgkError || unseen)
        qCWarning(lcCore).noquote() << text;
    else
        qCInfo(lcCore).noquote() << text;
}

// Main thread.
int ShowTaskDialogNow(const TDialogRequest& request) {
    // Starts as not-answered, so when no answerer is installed the branches below fall through to
    // the unattended, presenter or no-presenter case.
    int result = TaskDialogNotAnswered;
    if (TDialogAnswerer answer = CurrentAnswerer())
        result = answer(request);
    QString caption;
    // Order of the cases: an answerer's result wins even while unattended. Only a dialog the
    // answerer left is cancelled when unattended; otherwise it goes to the presenter, and failing
    // that it is logged as unseen.
    if (result != TaskDialogNotAnswered) {
        caption = DialogAnswerCaption(request, result);
        LogDialog(request, caption, "answerer");
    } else if (gUnattended) {
        result = TaskDialogCancelled;
        caption = DialogAnswerCaption(request, result);
        LogDialog(request, caption, "not shown: the program is stopping", true);
    } else if (TDialogPresenter present = CurrentPresenter()) {
        // In the log while it waits, so a screen nobody watches still shows up there.
        LogDialog(request, QString(), "");
        result = present(request);
        caption = DialogAnswerCaption(request, result);
        // A short second line, because the full request was already logged before the presenter
        // showed it.
        qCInfo(lcCore).noquote()
            << QStringLiteral("Dialog: %1 - answered \"%2\" (operator)").arg(request.Title, caption);
    } else {
        // Nobody can see it (a tool, a test without widgets): the log keeps what was asked.
        result = TaskDialogCancelled;
        caption = DialogAnswerCaption(request, result);
        LogDialog(request, caption, "no presenter", true);
    }
    // The observer gets the caption, not the number, and is called on every path, cancelled ones
    // included, after the log line is written.
    if (TDialogObserver observe = CurrentObserver())
        observe(request, caption);
    return result;
}

int ShowTaskDialog(const TDialogRequest& request) {
    int result = TaskDialogCancelled;
    // result is captured by reference from this frame, which relies on the caller waiting until
    // the dialog closes, as the header states. The initial Cancelled is returned only if the
    // lambda never assigns.
    RunOnMainThread([&] { result = ShowTaskDialogNow(request); });
    return result;
}

// A chooser's request and its answer, in the log and to the observer as a dialog's: its
// title, the folder or file it opened at as its content, what was chosen (or "-") as its
// answer.
void NoteChooser(const QString& Title, const QString& Start, const QString& Answer) {
    // A custom-kind request built only for the log and the observer; it is never shown.
    TDialogRequest request;
    request.Kind = dlgkCustom;
    request.Title = Title;
    request.Content = Start;
    // An empty answer means nothing was chosen and is written as "-", the same caption
    // DialogAnswerCaption gives a dialog closed without a button.
    const QString answer = Answer.isEmpty() ? QStringLiteral("-") : Answer;
    qCInfo(lcCore).noquote() << QStringLiteral("Dialog: %1 / %2 - answered \"%3\"").arg(Title, Start, answer);
    if (TDialogObserver observe = CurrentObserver())
        observe(request, answer);
}

// "-0.00" and "-0" read as zero: show them without the sign.
QString DropNegativeZero(QString text) {
    // The sign is dropped only when nothing but zeros and points follows it. "-0.00" becomes
    // "0.00", while "-0.01" stops at the 1 and keeps its sign. A lone "-" has nothing after it and
    // becomes empty.
    if (!text.startsWith(QLatin1Char('-')))
        return text;
    for (int i = 1; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return text;
    }
    text.remove(0, 1);
    return text;
}

// A blank bound, spaces included, takes the type letter's fallback. Otherwise the text must parse
// as a 32-bit integer in the already scaled units, and false means it did not.
bool ReadBound(const QString& text, int32_t fallback, int64_t& bound) {
    if (text.trimmed().isEmpty()) {
        bound = fallback;
        return true;
    }
    int32_t value = 0;
    if (!ParseInt32(text, value))
        return false;
    bound = value;
    return true;
}

} // namespace

void ShowErrorMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& Details) {
    TDialogRequest request;
    request.Kind = dlgkError;
    // Each text goes through DialogDisplayText, so stored backslash-n pairs are already line
    // breaks when the request reaches the answerer, presenter, log and observer.
    request.Title = DialogDisplayText(Title);
    request.Instruction = DialogDisplayText(Instruction);
    request.Content = DialogDisplayText(Content);
    request.Details = DialogDisplayText(Details);
    // An error dialog always has the single translated OK button, and DialogAnswerCaption reports
    // "OK" for it whatever the result.
    request.Buttons = QStringList{ZTr("OK")};
    request.Icon = tiError;
    ShowTaskDialog(request);
}

int ShowCustomMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& Details, const QStringList& Buttons, int Icon) {
    TDialogRequest request;
    request.Kind = dlgkCustom;
    request.Title = DialogDisplayText(Title);
    request.Instruction = DialogDisplayText(Instruction);
    request.Content = DialogDisplayText(Content);
    request.Details = DialogDisplayText(Details);
    for (const QString& caption : Buttons)
        request.Buttons.append(DialogDisplayText(caption));
    // Checked after the conversion, so an empty list still gets one button, answered as
    // TaskDialogFirstButtonResult (100).
    if (request.Buttons.isEmpty())
        request.Buttons.append(ZTr("OK"));
    request.Icon = Icon;
    return ShowTaskDialog(request);
}

int ShowQuestionBox(const QString& HTMLText, bool OkOnly) {
    TDialogRequest request;
    request.Kind = dlgkCustom;
    // Unlike the two functions above, nothing here goes through ZTr or DialogDisplayText: the HTML
    // is used as given and the captions are fixed English.
    request.Title = QStringLiteral("Question");
    request.Content = HTMLText;
    request.Buttons =
        OkOnly ? QStringList{QStringLiteral("OK")} : QStringList{QStringLiteral("YES"), QStringLiteral("NO")};
    request.Icon = tiQuestion;
    request.Question = true;
    return ShowTaskDialog(request);
}

TDialogAnswerer SetDialogAnswerer(TDialogAnswerer Answerer) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gAnswerer, Answerer);
    return Answerer;
}

void SetDialogsUnattended(bool Unattended) {
    gUnattended = Unattended;
}

bool DialogsUnattended() {
    return gUnattended;
}

bool HasDialogAnswerer() {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    return bool(gAnswerer);
}

TDialogObserver SetDialogObserver(TDialogObserver Observer) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gObserver, Observer);
    return Observer;
}

// Maps a result to its button by its offset from 100. With buttons YES and NO, 101 gives index 1,
// "NO". A result of -1, -2 or an index past the end of the list gives "-".
QString DialogAnswerCaption(const TDialogRequest& Request, int Result) {
    if (Request.Kind == dlgkError)
        return QStringLiteral("OK");
    const int index = Result - TaskDialogFirstButtonResult;
    if (Result >= TaskDialogFirstButtonResult && index < Request.Buttons.size())
        return Request.Buttons.at(index);
    return QStringLiteral("-");
}

TDialogPresenter SetDialogPresenter(TDialogPresenter Presenter) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gPresenter, Presenter);
    return Presenter;
}

namespace {
TFolderRequester gFolderAnswerer;
TFolderRequester gFolderPresenter;
} // namespace

bool RequestFolder(const QString& Title, const QString& Start, QString& Folder) {
    TFolderRequester answer;
    {
        std::lock_guard<std::mutex> guard(gAnswererLock);
        // As with dialogs, the answerer takes precedence over the presenter; the chosen callable
        // is copied here and called after the lock is released.
        answer = gFolderAnswerer ? gFolderAnswerer : gFolderPresenter;
    }
    if (!answer) {
        qCWarning(lcCore).noquote() << "Folder request without a presenter, answered as cancelled:" << Title;
        return false;
    }
    QString chosen;
    // An empty choice counts as a cancel even if the requester returned true. Folder is written
    // only on success, so after a cancel the caller's value is unchanged.
    const bool ok = answer(Title, Start, chosen) && !chosen.isEmpty();
    NoteChooser(Title, Start, ok ? chosen : QString());
    if (ok)
        Folder = chosen;
    return ok;
}

TFolderRequester SetFolderAnswerer(TFolderRequester Answerer) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gFolderAnswerer, Answerer);
    return Answerer;
}

TFolderRequester SetFolderPresenter(TFolderRequester Presenter) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gFolderPresenter, Presenter);
    return Presenter;
}

namespace {
TFileNameRequester gFileNameAnswerer;
TFileNameRequester gFileNamePresenter;
} // namespace

bool RequestFileName(const TFileNameRequest& Request, QString& FileName) {
    TFileNameRequester answer;
    {
        std::lock_guard<std::mutex> guard(gAnswererLock);
        answer = gFileNameAnswerer ? gFileNameAnswerer : gFileNamePresenter;
    }
    if (!answer) {
        qCWarning(lcCore).noquote() << "File request without a presenter, answered as cancelled:"
                                    << Request.Title;
        return false;
    }
    QString chosen;
    // Same rules as RequestFolder: an empty name is a cancel, and FileName is left untouched
    // unless a name was chosen.
    const bool ok = answer(Request, chosen) && !chosen.isEmpty();
    NoteChooser(Request.Title, Request.Start, ok ? chosen : QString());
    if (ok)
        FileName = chosen;
    return ok;
}

TFileNameRequester SetFileNameAnswerer(TFileNameRequester Answerer) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gFileNameAnswerer, Answerer);
    return Answerer;
}

TFileNameRequester SetFileNamePresenter(TFileNameRequester Presenter) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gFileNamePresenter, Presenter);
    return Presenter;
}

namespace {
TFileNamesRequester gFileNamesAnswerer;
TFileNamesRequester gFileNamesPresenter;
TColorRequester gColorAnswerer;
TColorRequester gColorPresenter;
} // namespace

bool RequestFileNames(const TFileNameRequest& Request, QStringList& FileNames) {
    TFileNamesRequester answer;
    {
        std::lock_guard<std::mutex> guard(gAnswererLock);
        answer = gFileNamesAnswerer ? gFileNamesAnswerer : gFileNamesPresenter;
    }
    if (!answer) {
        qCWarning(lcCore).noquote() << "Files request without a presenter, answered as cancelled:"
                                    << Request.Title;
        return false;
    }
    QStringList chosen;
    const bool ok = answer(Request, chosen) && !chosen.isEmpty();
    // Several names are joined with "; " into the single answer string that the log and the
    // observer take.
    NoteChooser(Request.Title, Request.Start, ok ? chosen.join(QStringLiteral("; ")) : QString());
    if (ok)
        FileNames = chosen;
    return ok;
}

TFileNamesRequester SetFileNamesAnswerer(TFileNamesRequester Answerer) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gFileNamesAnswerer, Answerer);
    return Answerer;
}

TFileNamesRequester SetFileNamesPresenter(TFileNamesRequester Presenter) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gFileNamesPresenter, Presenter);
    return Presenter;
}

bool RequestColor(const QString& Title, int32_t& Color) {
    TColorRequester answer;
    {
        std::lock_guard<std::mutex> guard(gAnswererLock);
        answer = gColorAnswerer ? gColorAnswerer : gColorPresenter;
    }
    if (!answer) {
        qCWarning(lcCore).noquote() << "Colour request without a presenter, answered as cancelled:" << Title;
        return false;
    }
    // The requester edits a copy that starts at Color, so a cancel leaves the caller's colour
    // unchanged even if the requester wrote to its argument.
    int32_t chosen = Color;
    const bool ok = answer(Title, chosen);
    // As the operator reads a colour: #RRGGBB.
    const auto rgb = [](int32_t C) {
        // Color is stored as $BBGGRR, so the low and high bytes are swapped for display.
        // 0x00336699 (blue 33, green 66, red 99) shows as #996633, padded with zeros to six hex
        // digits.
        const uint32_t c = uint32_t(C);
        return QStringLiteral("#%1").arg((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), 6, 16,
                                         QLatin1Char('0'));
    };
    // The starting colour goes in as the content and the chosen colour as the answer, both as
    // #RRGGBB.
    NoteChooser(Title, rgb(Color), ok ? rgb(chosen) : QString());
    if (ok)
        Color = chosen;
    return ok;
}

TColorRequester SetColorAnswerer(TColorRequester Answerer) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gColorAnswerer, Answerer);
    return Answerer;
}

TColorRequester SetColorPresenter(TColorRequester Presenter) {
    std::lock_guard<std::mutex> guard(gAnswererLock);
    std::swap(gColorPresenter, Presenter);
    return Presenter;
}

QString DialogDisplayText(const QString& Text) {
    QString shown = Text;
    // Only the two-character sequence is replaced; a real newline already in the text stays as it
    // is.
    shown.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return shown;
}

void FloatToTextDecimals(int Decimals, bool TrimZeros, QString& Text, double Value) {
    if (Decimals <= 0) {
        // Truncation toward zero comes before formatting, so 2.9 gives 2. A result that is all
        // zeros, such as -0.4 truncated, loses any leading minus.
        Text = DropNegativeZero(FormatFixed(std::trunc(Value), 0));
        return;
    }
    Text = DropNegativeZero(FormatFixed(Value, Decimals));
    // Trimming through TruncateDecimalText keeps one decimal, so 6.0000 gives 6.0, whereas
    // FloatToTextTrimZeros would give 6.
    if (TrimZeros)
        Text = TruncateDecimalText(Text, Decimals);
}

QString FloatToTextDecimals(int Decimals, bool TrimZeros, double Value) {
    QString text;
    FloatToTextDecimals(Decimals, TrimZeros, text, Value);
    return text;
}

void FixedToTextDecimals(int Decimals, bool TrimZeros, QString& Text, int64_t Value) {
    if (Decimals <= 0) {
        Text = QString::number(Value);
        return;
    }
    // Integer digits with the point put in: exact where a division in floating point
    // would lose the low digits of large values.
    const bool negative = Value < 0;
    // Negated in unsigned arithmetic, so INT64_MIN, which has no positive int64 counterpart, still
    // yields its magnitude, 9223372036854775808.
    const uint64_t magnitude = negative ? 0 - uint64_t(Value) : uint64_t(Value);
    QString digits = QString::number(magnitude);
    // Left-padded so at least one digit comes before the point. 5 with 3 decimals pads to "0005"
    // and becomes "0.005"; -1234 with 2 decimals gives "-12.34".
    if (digits.size() <= Decimals)
        digits = QString(Decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
    digits.insert(digits.size() - Decimals, QLatin1Char('.'));
    if (negative)
        digits.prepend(QLatin1Char('-'));
    Text = TrimZeros ? TruncateDecimalText(digits, Decimals) : digits;
}

QString FixedToTextDecimals(int Decimals, bool TrimZeros, int64_t Value) {
    QString text;
    FixedToTextDecimals(Decimals, TrimZeros, text, Value);
    return text;
}

void FloatToTextTrimZeros(int Decimals, QString& Text, double Value) {
    QString text = DropNegativeZero(FormatFixed(Value, Decimals));
    if (Decimals > 0 && text.contains(QLatin1Char('.'))) {
        // floor is the index of the first decimal, so trimming never reaches the integer digits.
        // "20.000" trims to "20.", then the dangling point goes, giving "20"; "2.500" gives "2.5".
        const int floor = text.size() - Decimals;
        int end = text.size();
        while (end > floor && text.at(end - 1) == QLatin1Char('0'))
            --end;
        text.truncate(end);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        text = DropNegativeZero(text);
    }
    Text = text;
}

QString FloatToTextTrimZeros(int Decimals, double Value) {
    QString text;
    FloatToTextTrimZeros(Decimals, text, Value);
    return text;
}

QString TruncateDecimalText(const QString& Text, int N) {
    const int dot = Text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return Text;
    QString text = Text;
    // Cut, not rounded: "1.239" with N 2 becomes "1.23". With N <= 0 nothing is cut and only the
    // trimming below runs.
    if (N > 0 && text.size() - dot - 1 > N)
        text.truncate(dot + 1 + N);
    // Any trailing character other than 1 to 9 is removed, not only zeros. The loop stops while
    // one character is left after the point.
    while (text.size() - dot - 1 > 1) {
        const QChar last = text.back();
        if (last >= QLatin1Char('1') && last <= QLatin1Char('9'))
            break;
        text.chop(1);
    }
    return text;
}

QString DecimalTextToFixedDigits(const QString& Text, int N) {
    QString text = TruncateDecimalText(Text, N);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (N <= 0) {
        // A fraction for a value without decimals keeps its integer part.
        if (dot < 0)
            return text;
        text.truncate(dot);
        // A text such as ".5" or "-.5" would leave nothing or a bare sign, so a 0 is appended:
        // ".5" gives "0", "-.5" gives "-0".
        if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
            text += QLatin1Char('0');
        return text;
    }
    if (dot < 0)
        return text + QString(N, QLatin1Char('0'));
    // Example: "1.5" with N 2 is padded to "1.50", and removing the point gives "150". "7" with N
    // 2 has no point and became "700" above.
    const int decimals = text.size() - dot - 1;
    if (decimals < N)
        text += QString(N - decimals, QLatin1Char('0'));
    text.remove(dot, 1);
    return text;
}

// The match is exact and case-sensitive: "b" falls through to the 32-bit bound.
int32_t GetTypeLetterMin(const QString& Letter) {
    if (Letter == QLatin1String("B"))
        return -128;
    if (Letter == QLatin1String("W"))
        return -32768;
    if (Letter == QLatin1String("F"))
        return 0;
    return INT32_MIN;
}

int32_t GetTypeLetterMax(const QString& Letter) {
    if (Letter == QLatin1String("B"))
        return 127;
    if (Letter == QLatin1String("W"))
        return 32767;
    if (Letter == QLatin1String("F"))
        return 1;
    return INT32_MAX;
}

bool ValidateFixedEntry(int32_t& Value, const QString& Text, const QString& TypeLetter,
                        const QString& MinText, const QString& MaxText, int Decimals) {
    // Two stages. The first try block only parses and sets readable; the second shows at most one
    // dialog. An exception in either stage is logged and turns into a refusal, so none leaves the
    // function.
    int64_t value = 0;
    int64_t lower = 0;
    int64_t upper = 0;
    bool readable = false;
    try {
        const QString text = Text.trimmed();
        double ignored = 0;
        // ParseDouble only decides whether the text reads as a number. Its value is discarded, and
        // the stored figure comes from the integer digits below.
        if (!ParseDouble(text, ignored))
            RaiseAbort();
        // The digit scaling below works on plain decimal text only: "1.5e2" would
        // silently read as 1.5.
        if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            RaiseAbort();
        // Example: "12.345" with Decimals 2 becomes "1234" (the third decimal is cut), giving
        // value 1234.
        if (!ParseInt64(DecimalTextToFixedDigits(text, Decimals), value))
            RaiseAbort();
        // The bounds are in the same scaled units: MaxText "500" with Decimals 2 means 5.00.
        if (!ReadBound(MinText, GetTypeLetterMin(TypeLetter), lower) ||
            !ReadBound(MaxText, GetTypeLetterMax(TypeLetter), upper))
            RaiseAbort();
        readable = true;
    } catch (const EAbort&) {
        // An unreadable entry: the format dialog below tells the operator.
        readable = false;
    } catch (...) {
        qCWarning(lcCore).noquote() << "ValidateFixedEntry:" << CurrentExceptionText();
        readable = false;
    }

    try {
        if (!readable) {
            ShowEntryFormatDialog(Text);
            return false;
        }
        if (value < lower || value > upper) {
            // The range is shown in decimal form: bounds 0 and 500 with 2 decimals read as 0.0 and
            // 5.0, because the trimming keeps one decimal.
            ShowEntryOutOfBoundsDialog(Text, FixedToTextDecimals(Decimals, true, lower),
                                       FixedToTextDecimals(Decimals, true, upper));
            return false;
        }
    } catch (...) {
        qCWarning(lcCore).noquote() << "ValidateFixedEntry:" << CurrentExceptionText();
        return false; // a dialog that could not be shown still refuses the entry
    }
    // The narrowing is lossless: both bounds came from 32-bit parsing or the type-letter defaults,
    // so any value within them fits int32_t.
    Value = int32_t(value);
    return true;
}

// Replaces each "%s" of a translated pattern, in order; inserted texts are not scanned.
QString FormatS(const QString& pattern, const QStringList& args) {
    QString out;
    int from = 0;
    int next = 0;
    for (;;) {
        int at = pattern.indexOf(QLatin1String("%s"), from);
        // Stops at the last %s or when the arguments run out. Any further %s stays in the text as
        // written, and extra arguments are ignored.
        if (at < 0 || next >= args.size())
            break;
        out += QStringView(pattern).mid(from, at - from);
        out += args.at(next++);
        // The search resumes in the pattern after the placeholder, never in the output, which is
        // how inserted text containing %s is left alone.
        from = at + 2;
    }
    out += QStringView(pattern).mid(from);
    return out;
}

void ShowEntryFormatDialog(const QString& Text) {
    ShowErrorMessage(ZTr("Invalid data format"), ZTr("Press OK button to continue"),
                     FormatS(ZTr("The entered value ' %s ' is not in a valid data format !"), {Text}),
                     QString());
}

void ShowEntryOutOfBoundsDialog(const QString& Text, const QString& LowText, const QString& HighText) {
    ShowErrorMessage(ZTr("Entered value out of bounds"), ZTr("Press OK button to continue"),
                     FormatS(ZTr("The entered value ' %s ' is out of bounds !"), {Text}),
                     FormatS(ZTr("Valid data range is from %s to %s."), {LowText, HighText}));
}
