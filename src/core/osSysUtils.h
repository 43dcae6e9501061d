#pragma once
// Locks, small types and free helpers of the application core's bottom layer.

#include "osExceptionUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QColor;

#include <cstdint>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

class QBuffer;

// A flag that may not have been decided yet; used to detect edges.
enum TFlagState { flgsUndefined, flgsOFF, flgsON };

// The program's lock object: re-entrant for the thread that holds it, no time-out.
class TSmartCriticalSection {
public:
    void Enter() { FLock.lock(); }
    void Leave() { FLock.unlock(); }
    // Lockable, so std::lock_guard / std::unique_lock work on it.
    void lock() { FLock.lock(); }
    void unlock() { FLock.unlock(); }
    bool try_lock() { return FLock.try_lock(); }

private:
    std::recursive_mutex FLock;
};

// Scoped Enter/Leave.
using TSmartLockGuard = std::lock_guard<TSmartCriticalSection>;

// Day count since 30 December 1899; the fraction is the time of day.
using TDateTime = double;
// A 32-bit colour value: red in the low byte; a set top byte marks a system colour.
using TColor = int32_t;
// The no-colour value.
constexpr TColor clNone = 0x1FFFFFFF;
// The system's button face: the background of a control that nobody coloured.
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
// Font style set: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
using TFontStyles = uint8_t;

// ---------------------------------------------------------------------------
// Growable bit array: bit i lives in byte i / 8 at bit i % 8 (least significant first).
// Not locked: callers serialise access.
class TBitField {
public:
    void Clear();
    // False above the highest index ever touched and beyond the bytes held.
    bool GetBit(int32_t Index) const;
    // Grows the store with zero bytes when needed. Negative indices are ignored.
    void SetBit(int32_t Index, bool Value);
    // Highest bit index ever set or cleared; 0 when none.
    int32_t Count() const { return FCount; }
    // Number of bytes held.
    int32_t Capacity() const { return FCapacity; }

private:
    int32_t FCapacity = 0;
    int32_t FCount = 0;
    std::vector<uint8_t> FData;
};

// ---------------------------------------------------------------------------
// Thread priority. Priorities are given on the scale -15 (idle) .. 0 (normal) .. 15
// (time critical); on this platform a step of 1 is 5 nice levels of the calling
// thread (clamped to -20 .. 19), so 1 = nice -5, -1 = nice 5, 2 = nice -10.
struct TPriorityState {
    bool ProcessChanged = false;
    bool ThreadChanged = false;
    int64_t ProcessHandle = 0; // process id
    int64_t ThreadHandle = 0;  // kernel thread id
    uint32_t OldPriorityClass = 0;
    int32_t OldThreadPriority = 0; // the old nice value
    void Init() { *this = TPriorityState(); }
};

void ChangeThreadPriority(TPriorityState& State, int32_t Priority);
void RestorePriority(TPriorityState& State);

// ---------------------------------------------------------------------------
// Small value helpers.
inline int32_t IfThenInt(bool Flag, int32_t A, int32_t B) {
    return Flag ? A : B;
}
inline QVariant IfThenVariant(bool Flag, const QVariant& A, const QVariant& B) {
    return Flag ? A : B;
}

// Clears the reference first, then frees the object; an exception of its destructor
// is swallowed.
template <class T> void SafeFreeAndNil(T*& Obj) noexcept {
    T* p = Obj;
    if (!p)
        return;
    Obj = nullptr;
    try {
        delete p;
    } catch (...) {
        qCWarning(lcCore).noquote() << "SafeFreeAndNil:" << CurrentExceptionText();
    }
}

inline QString BoolToBitText(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// Reads Text as a 64-bit decimal integer; true (Value set) only within 0..4294967295.
bool TryStrToCardinal(const QString& Text, uint32_t& Value);
// As TryStrToCardinal; raises EConvertError on failure.
uint32_t StrToCardinal(const QString& Text);

// Resident set of the own process in bytes; raises EOSError when it cannot be read.
uint64_t GetProcessWorkingSet();

// ---------------------------------------------------------------------------
// Streams and files. "Ansi strings" are byte arrays (one character per byte).

// A new memory stream holding the bytes, opened read-write at position 0.
std::unique_ptr<QBuffer> AnsiStringToStream(const QByteArray& Bytes);
// The whole stream's bytes taken as little-endian 16-bit characters (size / 2 of them).
QString MemoryStreamToText(const QBuffer& Stream);
// Rewinds the stream and answers all its bytes.
QByteArray MemoryStreamToAnsiString(QBuffer& Stream);
// The whole file decoded as US-ASCII (bytes above 127 become "?"); raises EOSError
// when the file cannot be opened or read.
QString LoadFileAsASCIIText(const QString& FileName);
// Creates or replaces the file with exactly those bytes (written whole, then renamed);
// raises EOSError on failure.
void SaveAnsiStringToFile(const QByteArray& Bytes, const QString& FileName);

// The temporary folder, ending with "/".
QString GetTempFolder();
// Temporary folder + a new GUID text + the extension (a "." is added when missing);
// nothing is created on disk.
QString CreateTempFileName(const QString& Ext);
// The first free "<Folder>/<Prefix>-NNNNNN[.<Ext>]" with N from 0 to 999999. The folder
// is created (with its parents) only when CreateFolder; nothing else is created.
// False with an empty FileName when the folder is missing or no number is free.
bool GetUniqueFileName(const QString& Folder, const QString& Prefix, const QString& Ext, bool CreateFolder,
                       QString& FileName);

// Opens FileName: with Parameters it is started as a program with those arguments
// (split like a command line, but never handed to a shell); without, a program file is
// started and any other file or URL opened by the desktop. ShowCmd is accepted for the
// callers and has no meaning here. Answers 33 (above 32) on success, 0 on failure.
int32_t ShellExecuteFile(const QString& FileName, const QString& Parameters, int32_t ShowCmd);
// Opens an existing folder in the desktop's file manager; 33 on success, 0 on failure.
int32_t ShellExplore(const QString& Parameters);

// ---------------------------------------------------------------------------
// Command line. Start-up hands over the arguments (without the program name) once,
// before Qt sees them; until then the application's arguments without the program
// name are used.
void SetCommandLineArguments(const QStringList& Arguments);
void SetCommandLineArguments(int argc, const char* const* argv); // skips argv[0]
QStringList GetCommandLineArguments();

// True when an argument, lower-cased, equals Switch (given lower-case with its "/").
bool HasCommandLineSwitch(const QString& Switch);
// ReadCommandLineSwitch with case mode 1 (value lower-cased).
bool GetCommandLineSwitchValue(const QString& Switch, QString& Value);
// Finds the first argument whose lower-cased name (the part before the first "=")
// equals Switch. Value: empty for a bare switch, else the text after "=" kept as typed
// (CaseMode 0), lower-cased (1) or upper-cased (2). Value is untouched without a match.
bool ReadCommandLineSwitch(const QString& Switch, QString& Value, int32_t CaseMode);

// ---------------------------------------------------------------------------
// Text.

// Head = trimmed text before the first Separator, Text = trimmed rest after it;
// without a separator Head = the trimmed Text and Text becomes empty.
void ExtractToken(QString& Text, const QString& Separator, QString& Head);
// Exactly one trailing "/". An empty path stays empty (never turned into the root).
QString NormalizeFolderPath(const QString& Path);
// The path without one trailing "/".
QString RemoveTrailingPathDelimiter(const QString& Path);
// Removes every leading backslash.
QString RemoveLeadingBackslashes(const QString& Text);
// Removes every trailing CR and LF.
void TrimTrailingLineBreaks(QString& Text);
// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
QString NewGUIDText();

// One output of ScanFormattedText; its type must match the letter of its field:
// %i int32_t, %d double, %e long double, %f float, %s QString. A null pointer reads
// the field without storing it.
using TScanOutput = std::variant<int32_t*, double*, long double*, float*, QString*>;
// Reads space-separated fields of Text by Format ("%i %s %d" ...); answers the number
// of fields filled, 0 on any failure (outputs filled before it keep their values).
int32_t ScanFormattedText(const QString& Text, const QString& Format,
                          const std::vector<TScanOutput>& Outputs);
// True for a format made only of pairs "%" + one of d, e, f, i, s (spaces ignored).
bool IsValidScanFormat(const QString& Format);

// Four bytes, most significant first.
QByteArray CardinalToAnsiBytes(uint32_t Value);
// Length / 2 characters, each the value of one pair of hexadecimal digits; a bad pair
// raises EConvertError.
QString HexPairsToText(const QString& Hex);

// ---------------------------------------------------------------------------
// Colours.

// Exchanges the low and the third byte; the top byte becomes 0.
int32_t SwapRedBlue(int32_t Color);
// The same with signed arithmetic (truncating division) over the whole value.
int32_t SwapRedBlueSigned(int32_t Color);
// A system colour (top byte FF) resolved to RGB through the application palette:
// the low byte is the system colour index, mapped as
//   0 scroll bar -> Button, 1 desktop -> Window, 2 active caption -> Highlight,
//   3 inactive caption -> Mid, 4 menu -> Window, 5 window -> Base,
//   6 window frame -> Shadow, 7 menu text -> WindowText, 8 window text -> Text,
//   9 caption text -> HighlightedText, 10 active border -> Button,
//   11 inactive border -> Button, 12 application workspace -> Dark,
//   13 highlight -> Highlight, 14 highlight text -> HighlightedText,
//   15 button face -> Button, 16 button shadow -> Dark, 17 grey text -> disabled Text,
//   18 button text -> ButtonText, 19 inactive caption text -> WindowText,
//   20 button highlight -> Light, 21 3D dark shadow -> Shadow, 22 3D light -> Midlight,
//   23 tool-tip text -> ToolTipText, 24 tool-tip background -> ToolTipBase,
//   26 hot light -> Link, 27/28 gradient captions -> Highlight/Mid,
//   29 menu highlight -> Highlight, 30 menu bar -> Window; other indices black, and
//   every system colour is black in a program without a GUI application.
TColor ColorToRGB(TColor Color);
// The colour (system colours resolved) as a QColor of that alpha; clNone keeps its low
// bytes (white), as a canvas fill takes them.
QColor ColorToQColor(TColor Color, int Alpha = 255);
// "RRGGBB" in upper case, red first, of the resolved colour.
QString ColorToHexRGB(TColor Color);

// Mouse and touch input: press, release, double click, move (also outside the client
// area), wheel, touch.
bool IsMouseOrTouchInput(int Type);

// Drops the mouse and touch input (press, release, double click, move, wheel, touch)
// already queued for the main thread: until the event loop has turned, an application
// event filter swallows it, so a tap that closed a window or started a long operation
// does not reach what lies behind. Input after that turn is delivered again.
void FlushMouseMessages();
// Whether input is still being dropped (the loop has not turned since).
bool MouseMessagesFlushPending();

// True when both are the same array or equal element by element.
bool SameIntegerArrays(const std::vector<int32_t>& A, const std::vector<int32_t>& B);

namespace osSysUtilsDetail {
// The resident set from a statm-format file (tests point it at fixtures).
uint64_t ReadWorkingSetFromStatm(const QString& StatmPath);
} // namespace osSysUtilsDetail
