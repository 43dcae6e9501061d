/*
 * Turns a board alarm or warning code and its two parameters into one display line. GetAlarmText
 * and GetWarningText look the code up in a table of rows. Each row covers a code range and carries
 * a fill rule. RowText picks the text by that rule and translates it through ZTr, and Format fills
 * its %s, %d and %x fields in order. Drive codes go through GetDriveAlarmText, and custom codes
 * are read from the messages manager in the current translation language. The result gets the
 * program line appended when the row asks for it, then a "[A" or "[W" prefix with the code as four
 * digits.
 */
#include "osAlarmsWarningsTexts.h"

#include "osCNCTypes.h"
#include "osMessagesManager.h"
#include "osTranslate.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

// How a row fills its text.
enum class TFill {
    None,
    AxisOfCode, // %s: X, Y, Z, A, B, C by the code's place in the row's range
    Par1Par2,   // %d, %d
    Par1,       // %d
    AxisOfPar1, // %s: the axis name of identifier Par1
    ChoosePar1, // the choice whose key equals Par1, else the row's text
    // The row's single choice when Par1 is not zero, else the row's own text.
    NonZeroPar1,
    ChoosePar2, // as ChoosePar1, by Par2; the fallback is filled with Par1, Par2
    CNCError,   // "CNC Error: " and the sub-text of S = (Par1 >> 8) and 127
    // The block index picks the drive letter and the offset within the block picks the text.
    Drive,      // a drive block of twenty codes
    Custom,     // the custom message Key + two digits, counted from the row's first code
};

// A keyed text; FindChoice searches linearly, so with duplicate keys the first one wins.
struct TChoice {
    int32_t Key;
    const char* Text;
};

// Covers codes First to Last inclusive; FindRow returns the first row in table order whose range
// holds the code.
struct TTextRow {
    int32_t First, Last;
    const char* Text; // a fallback for the choosing rows; the key prefix for custom rows
    TFill Fill;
    bool Line; // the program line (Par2) is appended
    // Empty for rows that do not choose; NonZeroPar1 rows read its front element, so they need at
    // least one choice.
    std::span<const TChoice> Choices = {};
};

// Indexed by Code - First for AxisOfCode rows, so such a row spans at most six codes; code 103 in
// row 101..106 gives index 2, 'Z'.
const char* const kAxes6 = "XYZABC";

// clang-format off
constexpr TChoice kTorchProbing[] = {
    {1, "Torch probing failed: signal already tripped"},
    {2, "Torch probing failed: signal was not tripped"},
    {3, "Torch probing failed: signal tripped wrongly"},
};
constexpr TChoice kTorchCollision[] = {{1, "Torch collision detected with PROBE"}};
constexpr TChoice kProbing[] = {
    {1, "Probing failed: PROBE signal is already tripped"},
    {2, "Probing failed: PROBE signal was not tripped"},
    {3, "Probing failed: PROBE signal tripped in the wrong way"},
};
constexpr TChoice kHoming[] = {
    {120, "Error during homing: Gantry 1 not enabled"},
    {121, "Error during homing: Gantry 1 not configured"},
    {122, "Error during homing: Gantry 2 not enabled."},
    {123, "Error during homing: Gantry 2 not configured"},
    {124, "Error during homing: Gantry1 misalignment"},
    {125, "Error during homing: Gantry2 misalignment"},
};

// The texts are English keys passed to ZTr at lookup time; an alarm code in no row, such as 11 or
// 395, reads as the internal error text.
constexpr TTextRow kAlarmRows[] = {
    {1,   1,   "Corrupted data", TFill::None, false},
    {2,   2,   "Stop for emergency", TFill::None, false},
    {3,   3,   "Limit swtich", TFill::None, false},
    {4,   9,   "Limit switch axis %s", TFill::AxisOfCode, false},
    {10,  10,  "Stop for safety state", TFill::None, false},
    {41,  41,  "Spindle not ready", TFill::None, false},
    {42,  42,  "Error during spindle enabling", TFill::None, false},
    {43,  43,  "Error during spindle speed changing", TFill::None, false},
    {44,  44,  "Error during spindle range changing", TFill::None, false},
    {45,  45,  "Error for an invalid active spindle range", TFill::None, false},
    {51,  51,  "Torch Arc Ok Missing", TFill::None, false},
    {52,  52,  "Torch collision", TFill::NonZeroPar1, false, kTorchCollision},
    {53,  53,  "Torch probing failed", TFill::ChoosePar1, true, kTorchProbing},
    {61,  61,  "Unsupported instruction", TFill::None, true},
    {62,  62,  "Invalid protocol version", TFill::None, false},
    {63,  63,  "Invalid protocol release", TFill::None, false},
    {64,  64,  "Spindle speed not in range between 1 and 500000 RPM", TFill::None, true},
    {65,  65,  "Tool number not in range between 1 and 9999", TFill::None, true},
    {66,  66,  "Selected an unsupported measure unit (only mm)", TFill::None, true},
    {67,  67,  "THC not possible", TFill::None, true},
    {68,  68,  "Wrong feed reference type", TFill::None, true},
    {69,  69,  "Plane selection is wrong", TFill::None, true},
    {70,  70,  "Output enabling out of range", TFill::None, true},
    {71,  71,  "Output disabling out of range", TFill::None, true},
    {72,  72,  "Input or level out of range", TFill::None, true},
    {73,  73,  "Motion control mode not supported", TFill::None, true},
    {74,  74,  "Tool length stack overflow", TFill::None, true},
    {75,  75,  "Override feed mode not supported", TFill::None, true},
    {76,  76,  "Override spindle speed mode not supported", TFill::None, true},
    {81,  81,  "M-Code execution error", TFill::None, true},
    {82,  82,  "CNC Error", TFill::CNCError, true},
    {83,  83,  "Start program/interpolation error", TFill::None, true},
    {84,  84,  "Wait input timeout", TFill::None, true},
    {85,  85,  "Probing failed", TFill::ChoosePar1, true, kProbing},
    {86,  86,  "Homing failed", TFill::None, true},
    {87,  87,  "Risk of Z-Axis collision due to movement to a position lower than that captured after M18", TFill::None, true},
    {88,  88,  "Spindle command refused", TFill::None, true},
    {89,  89,  "Plasma torch disabled", TFill::None, true},
    {90,  90,  "Target %s position out of bounds", TFill::AxisOfPar1, true},
    {91,  91,  "A plasma tool was required but the plasma function is not enabled", TFill::None, true},
    {92,  92,  "The maximum time to execute the STOP command in the interpolator has expired", TFill::None, true},
    {93,  93,  "The maximum time for executing the spindle orientation command has expired", TFill::None, true},
    {94,  94,  "Spindle orientation failed", TFill::None, true},
    {95,  95,  "Error updating kinematics parameters: Code=%d, Par=%d", TFill::Par1Par2, false},
    {100, 100, "The axes drivers are not ready", TFill::None, false},
    {101, 106, "The %s axis driver is not ready", TFill::AxisOfCode, false},
    {107, 107, "The Spindle driver is not ready", TFill::None, false},
    {108, 108, "Missing Mist validation input", TFill::None, false},
    {109, 109, "Missing Flood validation input", TFill::None, false},
    {161, 161, "Error updating parameters: Code=%d, Par=%d", TFill::Par1Par2, false},
    {162, 162, "Error PC disconnected", TFill::None, false},
    {163, 163, "Error during homing: ID=%d, Code=%d", TFill::ChoosePar2, false, kHoming},
    {164, 164, "Error during retract", TFill::None, false},
    {171, 171, "Error init fieldbus: Phase=%d AxisID=%d", TFill::Par1Par2, false},
    {172, 172, "Unable to reset drive alarm: Phase=%d", TFill::Par1, false},
    {173, 173, "Unable to reach idle state: Phase=%d, AxisID=%d", TFill::Par1Par2, false},
    {174, 174, "Unable to reach run state: Phase=%d, AxisID=%d", TFill::Par1Par2, false},
    {175, 175, "Unable to reach safety state: Phase=%d, AxisID=%d", TFill::Par1Par2, false},
    {176, 176, "Error gantry monitoring: D1=%d, D2=%d", TFill::Par1Par2, false},
    {177, 177, "Invalid retentive data: D1=%d, D2=%d", TFill::Par1Par2, false},
    {178, 178, "Main power is OFF: D1=%d, D2=%d", TFill::Par1Par2, false},
    {179, 179, "Periodic interrupt missed: D1=%d, D2=%d", TFill::Par1Par2, false},
    {180, 180, "File storage not formatted: D1=%d, D2=%d", TFill::Par1Par2, false},
    {181, 181, "EtherCAT configuration do not match: D1=%d, D2=%d", TFill::Par1Par2, false},
    {191, 191, "EtherCAT one or more slaves are disconnected", TFill::None, false},
    {192, 192, "EtherCAT one or more slaves are exit from operational", TFill::None, false},
    {193, 193, "EtherCAT network error", TFill::None, false},
    {194, 194, "EtherCAT communication is not working", TFill::None, false},
    {201, 390, "", TFill::Drive, false},
    {400, 407, "CustomInputAlarm", TFill::Custom, false},
    {408, 415, "CustomModbusAlarm", TFill::Custom, false},
    {441, 441, "Axis lubricant reservoir empty", TFill::None, false},
    {451, 451, "Spindle lubricant reservoir empty", TFill::None, false},
};

// A warning code in no row ends as the "Custom Warning" text rather than an internal error.
constexpr TTextRow kWarningRows[] = {
    {1,  8,  "CustomInputWarning", TFill::Custom, false},
    {10, 17, "CustomModbusWarning", TFill::Custom, false},
    {21, 21, "Axis lubricant reservoir close to be empty", TFill::None, false},
    {22, 22, "Axis lubrication pump feedback pulses not reached [ %d of %d ]", TFill::Par1Par2, false},
    {31, 31, "Spindle lubricant reservoir close to be empty", TFill::None, false},
    {32, 32, "Spindle lubrication pump feedback pulses not reached [ %d of %d ]", TFill::Par1Par2, false},
    {41, 41, "Torch Arc Ok Missing", TFill::None, false},
    {42, 42, "Torch collision", TFill::NonZeroPar1, false, kTorchCollision},
    {43, 43, "Torch probing failed", TFill::ChoosePar1, true, kTorchProbing},
};

// The axis of the "CNC Error" sub-texts by S; S 20 has its own text.
constexpr TChoice kCNCErrorAxes[] = {{18, "X"}, {19, "Y"}, {21, "A"}, {22, "B"}, {23, "C"}};

// Drive texts by the offset within the block; the others are internal errors.
constexpr TChoice kDriveTexts[] = {
    {0, "Invalid drive %s configuration data"},
    {1, "Error in W/R parameters during the drive %s configuration: SDO=%d, SDOSub=%d"},
    {2, "The drive %s is not in enabled state during motion"},
    {3, "The drive %s is in fault state"},
    {4, "Timeout of the drive %s during a command execution"},
    {5, "Loading of drive %s absolute encoder value"},
    {6, "The absolute encoder zero of the drive %s and desired zero are too far"},
    {7, "The drive %s has exceeded the programmed threshold between the current position and the commanded one"},
    {9, "Drive %s manufacturer fault code: ID=%d, Code=%x"},
};
// clang-format on

constexpr int32_t kDriveFirstCode = 201;
// Code 247 is 46 past 201, so it falls in block 2 ('Z') at offset 6.
constexpr int32_t kDriveBlockCodes = 20;
// Indexed by block; codes 381..390 form block 9, the last one reachable, which gives 'S'.
const char* const kDriveLetters = "XYZABCUVWS";
// Used for alarm codes with no row and for drive offsets with no text.
const char* const kInternalError = "CNC internal error !";

// One argument of a format: a text for %s, a number for %d and %x.
struct TArg {
    // The implicit constructors let a braced list mix strings and numbers; a number leaves Text
    // null, and Format then prints the number for %s.
    QString Text;
    int32_t Number = 0;
    TArg(const QString& T) : Text(T) {}
    TArg(int32_t N) : Number(N) {}
};

// Fills %s, %d and %x (upper-case hexadecimal) in order; the format is the translated
// text, so the fields stand where the translation puts them.
QString Format(const QString& Fmt, std::initializer_list<TArg> Args) {
    // Format("Code=%d, Par=%x", {5, 255}) gives "Code=5, Par=FF"; "%%" gives a single '%'.
    QString out;
    auto arg = Args.begin();
    for (qsizetype i = 0; i < Fmt.size(); ++i) {
        const QChar c = Fmt[i];
        // A '%' that ends the format is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= Fmt.size()) {
            out += c;
            continue;
        }
        const QChar f = Fmt[i + 1];
        if (f == QLatin1Char('%')) {
            out += c;
            ++i;
        } else if ((f == QLatin1Char('s') || f == QLatin1Char('d') || f == QLatin1Char('x')) &&
                   arg != Args.end()) {
            if (f == QLatin1Char('s'))
                out += arg->Text.isNull() ? QString::number(arg->Number) : arg->Text;
            else if (f == QLatin1Char('d'))
                out += QString::number(arg->Number);
            else
                out += QString::number(uint32_t(arg->Number), 16).toUpper();
            // The extra ++i skips the specifier letter, so each field consumes two characters and
            // one argument.
            ++arg;
            ++i;
        } else {
            // Any other letter after '%' keeps the '%', and the next pass copies the letter.
            out += c;
        }
    }
    return out;
}

// Returns null when no choice has the key; callers fall back to the row's text.
const TChoice* FindChoice(std::span<const TChoice> Choices, int32_t Key) {
    auto it = std::find_if(Choices.begin(), Choices.end(), [&](const TChoice& c) { return c.Key == Key; });
    return it == Choices.end() ? nullptr : &*it;
}

// Returns null for codes outside every row.
const TTextRow* FindRow(std::span<const TTextRow> Rows, int32_t Code) {
    auto it = std::find_if(Rows.begin(), Rows.end(),
                           [&](const TTextRow& r) { return Code >= r.First && Code <= r.Last; });
    return it == Rows.end() ? nullptr : &*it;
}

// The key is the row prefix plus the 1-based position within the row, padded to two digits: code
// 403 in row 400..407 gives "CustomInputAlarm04". Without a manager the result is a null string,
// which both callers replace with a generic text.
QString CustomText(const TTextRow& Row, int32_t Code, const TMessagesManager* Messages) {
    if (!Messages)
        return QString();
    const QString key = QString::fromLatin1(Row.Text) +
                        QStringLiteral("%1").arg(Code - Row.First + 1, 2, 10, QLatin1Char('0'));
    return Messages->GetValue(GetTranslationLanguage(), key);
}

// S is bits 8..14 of Par1. Par1 = 0x1234 gives S = 18, the X axis. S 26 has no axis and no own
// text, so it reads "[1A] internal error".
QString CNCErrorText(int32_t Par1) {
    const int32_t s = (Par1 >> 8) & 127;
    QString sub;
    if (const TChoice* axis = FindChoice(kCNCErrorAxes, s))
        sub = Format(ZTr("A movement has been requested for the %s axis that exceeds the set limits"),
                     {QString::fromLatin1(axis->Text)});
    else if (s == 20)
        sub = ZTr("Tool height greater than the space necessary to continue the work");
    else
        sub = Format(ZTr("[%x] internal error"), {s});
    // The prefix is translated separately from the sub-text.
    return ZTr("CNC Error") + QStringLiteral(": ") + sub;
}

// The text of a row for one code; the line is appended by the caller.
QString RowText(const TTextRow& Row, int32_t Code, int32_t Par1, int32_t Par2,
                const TMessagesManager* Messages) {
    switch (Row.Fill) {
    case TFill::None:
        return ZTr(Row.Text);
    case TFill::AxisOfCode:
        // Code 7 in row 4..9 gives index 3, 'A'.
        return Format(ZTr(Row.Text), {QString(QLatin1Char(kAxes6[Code - Row.First]))});
    case TFill::Par1Par2:
        return Format(ZTr(Row.Text), {Par1, Par2});
    case TFill::Par1:
        return Format(ZTr(Row.Text), {Par1});
    case TFill::AxisOfPar1:
        return Format(ZTr(Row.Text), {AxisNameFromID(Par1)});
    case TFill::ChoosePar1:
        if (const TChoice* c = FindChoice(Row.Choices, Par1))
            return ZTr(c->Text);
        return ZTr(Row.Text);
    case TFill::NonZeroPar1:
        // front() needs a non-empty choice list.
        return ZTr(Par1 != 0 ? Row.Choices.front().Text : Row.Text);
    case TFill::ChoosePar2:
        if (const TChoice* c = FindChoice(Row.Choices, Par2))
            return ZTr(c->Text);
        // An unknown Par2 falls back to the row text with the fields filled by Par1 and Par2; for
        // row 163, Par2 = 120 picks the first gantry text instead.
        return Format(ZTr(Row.Text), {Par1, Par2});
    case TFill::CNCError:
        return CNCErrorText(Par1);
    case TFill::Drive: {
        // Offsets run 0..19 within each block and feed GetDriveAlarmText.
        const int32_t k = (Code - kDriveFirstCode) % kDriveBlockCodes;
        const int32_t block = (Code - kDriveFirstCode) / kDriveBlockCodes;
        return GetDriveAlarmText(QString(QLatin1Char(kDriveLetters[block])), k, Par1, Par2);
    }
    case TFill::Custom:
        return CustomText(Row, Code, Messages);
    }
    // Reached only when Fill holds a value outside the enumeration.
    return QString();
}

QString Prefixed(QChar Kind, int32_t Code, const QString& Text) {
    // 'A' with code 2 gives "[A0002] "; codes above 9999 keep all their digits.
    return QLatin1Char('[') + Kind + QStringLiteral("%1] ").arg(Code, 4, 10, QLatin1Char('0')) + Text;
}

} // namespace

// The line text is translated as a whole, so a translation can move the number.
QString AppendLineNumber(const QString& Text, int32_t Line) {
    return Text + QLatin1Char(' ') + Format(ZTr("( line %d )"), {Line});
}

QString GetDriveAlarmText(const QString& Drive, int Offset, int32_t Par1, int32_t Par2) {
    // Offsets 8 and 10..19 have no text and read as the internal error.
    const TChoice* c = FindChoice(kDriveTexts, Offset);
    if (!c)
        return ZTr(kInternalError);
    // Offset 9 is the manufacturer's code, its identifier counted from there.
    if (Offset == 9)
        return Format(ZTr(c->Text), {Drive, Offset - 9, Par1});
    // Texts with two %d fields take Par1 and Par2, such as SDO and SDOSub at offset 1; texts with
    // none ignore them.
    return Format(ZTr(c->Text), {Drive, Par1, Par2});
}

QString GetAlarmText(int32_t Code, int32_t Par1, int32_t Par2, const TMessagesManager* Messages) {
    const TTextRow* row = FindRow(kAlarmRows, Code);
    QString text = row ? RowText(*row, Code, Par1, Par2, Messages) : ZTr(kInternalError);
    // Only custom rows get the generic text when blank; other rows keep their result as it is.
    if (row && row->Fill == TFill::Custom && text.trimmed().isEmpty())
        text = ZTr("Custom Alarm");
    // Par2 is read as the program line for rows flagged Line.
    if (row && row->Line)
        text = AppendLineNumber(text, Par2);
    return Prefixed(QLatin1Char('A'), Code, text);
}

QString GetWarningText(int32_t Code, int32_t Par1, int32_t Par2, const TMessagesManager* Messages) {
    const TTextRow* row = FindRow(kWarningRows, Code);
    // An unknown warning code starts empty, so it ends as "Custom Warning", the same as a blank
    // custom text.
    QString text = row ? RowText(*row, Code, Par1, Par2, Messages) : QString();
    if (text.trimmed().isEmpty())
        text = ZTr("Custom Warning");
    if (row && row->Line)
        text = AppendLineNumber(text, Par2);
    return Prefixed(QLatin1Char('W'), Code, text);
}
