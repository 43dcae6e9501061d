#pragma once
// Task dialogs callable from any thread, the number-to-text helpers of entry fields
// and the check of an entered fixed-point value.
//
// Dialogs always run on the main thread: called elsewhere, the call is handed over
// and the caller waits until the dialog is closed. So a worker must not hold a lock
// that the main thread needs while it asks. The window itself belongs to the UI kit,
// which installs its presenter at start-up; this folder holds no widget.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Icons by number.
enum TTaskDialogIcon {
    tiBlank = 0,
    tiWarning = 1,
    tiQuestion = 2,
    tiError = 3,
    tiInformation = 4,
    tiNotUsed = 5, // shown without an icon
    tiShield = 6,
};

// The first custom button answers 100, the second 101, and so on.
constexpr int TaskDialogFirstButtonResult = 100;
// The answer of a custom dialog closed without a button (Escape, the close box).
// Callers act only on the result of the button they look for, so a cancelled
// question never counts as any choice.
constexpr int TaskDialogCancelled = -1;

// Shows an error dialog: window title Title, the error icon, the main instruction
// Instruction (the line telling the user how to go on), the content Content, the
// collapsible Details (hidden at first; the toggle reads "Show Details" / "Hide
// Details") and one OK button. The two characters "\" "n" in any text are shown as a
// line break. Modal; returns when closed. Texts are passed already translated.
// An exception inside the dialog reaches the caller (from a worker: re-raised there).
void ShowErrorMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& Details);

// As ShowErrorMessage with the given icon and one button per caption of Buttons, in
// order; answers TaskDialogFirstButtonResult + the index of the button pressed, or
// TaskDialogCancelled. An empty Buttons list shows one "OK" button (answer 100).
int ShowCustomMessage(const QString& Title, const QString& Instruction, const QString& Content,
                      const QString& Details, const QStringList& Buttons, int Icon);

// Asks HTMLText in the question box with the buttons "YES" and "NO" (or "OK" alone) through
// the same answerer, presenter, log and observer as the dialogs above: a custom dialog
// titled "Question" with the question icon and the HTML as its content. Answers as
// ShowCustomMessage: TaskDialogFirstButtonResult for YES or OK.
int ShowQuestionBox(const QString& HTMLText, bool OkOnly);

// What a dialog asks, as the answerer of the test seam sees it (texts as shown, with
// "\n" already turned into line breaks).
enum TDialogKind { dlgkError, dlgkCustom };
struct TDialogRequest {
    TDialogKind Kind = dlgkError;
    QString Title;
    QString Instruction;
    QString Content;
    QString Details;
    QStringList Buttons; // of an error dialog: the single "OK"
    int Icon = tiError;
    // The question box: Content is its HTML text, Buttons "YES" and "NO", or "OK".
    bool Question = false;
};

// Answers a dialog instead of showing it: the result of a custom dialog (ignored for
// an error dialog), or TaskDialogNotAnswered to leave it to the presenter (the operator).
// Called on the main thread.
using TDialogAnswerer = std::function<int(const TDialogRequest&)>;
constexpr int TaskDialogNotAnswered = -2;

// Installs the process-wide answerer (an empty one shows real dialogs again) and
// answers the one it replaces. While one is installed no dialog widget is created.
TDialogAnswerer SetDialogAnswerer(TDialogAnswerer Answerer);
bool HasDialogAnswerer();

// While set (from a stop by signal on: a service manager waits for the end, and nobody
// may be at the screen) no dialog is shown: one the answerer leaves is logged as a
// warning, which also reaches stderr, reported to the observer and answered as cancelled.
void SetDialogsUnattended(bool Unattended);
bool DialogsUnattended();

// Every dialog, answered or shown, is written to the log (category zc.core: an error
// dialog as a warning, any other as information) with the caption of its answer, and
// then reported to the observer, when one is installed (main thread).
using TDialogObserver = std::function<void(const TDialogRequest& Request, const QString& Answer)>;
// Answers the observer it replaces.
TDialogObserver SetDialogObserver(TDialogObserver Observer);
// The caption a dialog's result stands for: its button, "OK" for an error dialog, "-"
// for a dialog closed without a button.
QString DialogAnswerCaption(const TDialogRequest& Request, int Result);

// Shows a dialog for real and answers as an answerer does; called on the main thread
// when no answerer is installed or the answerer leaves the dialog to it. The UI kit installs its message box
// at start-up. With neither installed a dialog is logged (category zc.core) and answered as cancelled.
using TDialogPresenter = std::function<int(const TDialogRequest&)>;
// Answers the presenter it replaces.
TDialogPresenter SetDialogPresenter(TDialogPresenter Presenter);

// Asks the operator for a folder: Title is the chooser's title, Start the folder it
// opens at. True with Folder set when one was chosen. Main thread. Like the dialogs, an
// installed answerer (tests) replaces the presenter (the desktop's chooser); with
// neither the request is logged and answered as cancelled. Like a dialog, every chooser
// below is logged and reported to the dialog observer with its title, the place it opened
// at (a colour chooser: the colour, #RRGGBB) as the content and what was chosen (or "-")
// as the answer.
using TFolderRequester = std::function<bool(const QString& Title, const QString& Start, QString& Folder)>;
bool RequestFolder(const QString& Title, const QString& Start, QString& Folder);
// Each answers the one it replaces.
TFolderRequester SetFolderAnswerer(TFolderRequester Answerer);
TFolderRequester SetFolderPresenter(TFolderRequester Presenter);

// Asks the operator for a file to write (Save) or read. Filters are "Text (*.ext)"
// entries; DefaultSuffix is added to a name typed without one. True with FileName set when
// one was chosen. Main thread; answered like RequestFolder (tests install an answerer).
struct TFileNameRequest {
    bool Save = false;
    QString Title;
    QStringList Filters;
    QString DefaultSuffix;
    QString Start; // folder or file the chooser opens at
};
using TFileNameRequester = std::function<bool(const TFileNameRequest& Request, QString& FileName)>;
bool RequestFileName(const TFileNameRequest& Request, QString& FileName);
// Each answers the one it replaces.
TFileNameRequester SetFileNameAnswerer(TFileNameRequester Answerer);
TFileNameRequester SetFileNamePresenter(TFileNameRequester Presenter);

// Asks the operator for several existing files to read (Title, Filters and Start of the
// request; Save and DefaultSuffix unused). True with FileNames set when at least one was
// chosen. Main thread; answered like RequestFolder.
using TFileNamesRequester = std::function<bool(const TFileNameRequest& Request, QStringList& FileNames)>;
bool RequestFileNames(const TFileNameRequest& Request, QStringList& FileNames);
// Each answers the one it replaces.
TFileNamesRequester SetFileNamesAnswerer(TFileNamesRequester Answerer);
TFileNamesRequester SetFileNamesPresenter(TFileNamesRequester Presenter);

// Asks the operator for a colour ($BBGGRR), the chooser opening at Color. True with Color
// set when one was chosen; Color is left alone on cancel. Main thread; answered like
// RequestFolder.
using TColorRequester = std::function<bool(const QString& Title, int32_t& Color)>;
bool RequestColor(const QString& Title, int32_t& Color);
// Each answers the one it replaces.
TColorRequester SetColorAnswerer(TColorRequester Answerer);
TColorRequester SetColorPresenter(TColorRequester Presenter);

// Text shown for a stored text: the two characters "\" "n" become a line break.
QString DialogDisplayText(const QString& Text);

// Number text, always with "." as decimal point.
// Decimals <= 0: the value truncated toward zero as an integer; otherwise fixed with
// Decimals decimals, with TrimZeros passed through TruncateDecimalText (6.0000 gives
// 6.0, 6.3500 gives 6.35).
void FloatToTextDecimals(int Decimals, bool TrimZeros, QString& Text, double Value);
QString FloatToTextDecimals(int Decimals, bool TrimZeros, double Value);
// A fixed-point value (Value / 10^Decimals), exact for every 64-bit value, formatted
// and trimmed as FloatToTextDecimals.
void FixedToTextDecimals(int Decimals, bool TrimZeros, QString& Text, int64_t Value);
QString FixedToTextDecimals(int Decimals, bool TrimZeros, int64_t Value);
// Fixed with Decimals decimals, then trailing zeros among those decimals and a
// dangling "." removed (2.500 gives 2.5, 2.000 gives 2).
void FloatToTextTrimZeros(int Decimals, QString& Text, double Value);
QString FloatToTextTrimZeros(int Decimals, double Value);
// A text without "." as it is; otherwise at most N decimals kept when N > 0 (cut, not
// rounded), then trailing characters other than "1".."9" removed while more than one
// character follows the point (5.00 gives 5.0, 1.250 gives 1.25).
QString TruncateDecimalText(const QString& Text, int N);
// The digits of the decimal Text scaled by 10^N: "1.5" with 2 gives "150", "1.239"
// with 2 gives "123" (cut). With N <= 0 the decimals are dropped ("1.5" gives "1").
QString DecimalTextToFixedDigits(const QString& Text, int N);

// Default bounds by type letter: "B" signed 8-bit, "W" signed 16-bit, "F" flag 0..1,
// any other letter signed 32-bit.
int32_t GetTypeLetterMin(const QString& Letter);
int32_t GetTypeLetterMax(const QString& Letter);

// Checks an entered decimal Text as a fixed-point value with Decimals decimals
// between the bounds MinText and MaxText (integers in the scaled units; an empty one
// takes the type letter's bound). True and Value set when valid; otherwise shows the
// "Entered value out of bounds" or the "Invalid data format" error dialog and answers
// false with Value unchanged. Exponent forms ("1e3") are refused as a bad format.
// Never raises.
bool ValidateFixedEntry(int32_t& Value, const QString& Text, const QString& TypeLetter,
                        const QString& MinText, const QString& MaxText, int Decimals);

// Replaces each "%s" of a (translated) pattern by the next text, in order; inserted
// texts are not scanned again.
QString FormatS(const QString& pattern, const QStringList& args);

// The two dialogs of a refused entry: "Invalid data format" and "Entered value out of
// bounds" (with the valid range in its details). Text is the entry as typed.
void ShowEntryFormatDialog(const QString& Text);
void ShowEntryOutOfBoundsDialog(const QString& Text, const QString& LowText, const QString& HighText);
