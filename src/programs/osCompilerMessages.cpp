/*
 * Turns a compiler result code into the single line shown to the operator: an untranslated prefix
 * such as "[E0004] " followed by a translated message. MessageOf looks for the text in a fixed
 * order: first the no-error codes, then special codes that query the core library or build their
 * text, then the library's compile error texts, and last the sorted kMessages table, found by
 * binary search. FormatCompilerMessage adds the program line, plus the file's base name and line
 * when a file name is given, but only for codes whose case or row says they carry a place.
 * FillFields fills the fields of translated templates in the order they appear and never re-scans
 * the values it inserts.
 */
#include "osCompilerMessages.h"
#include "cnccore_errors.h"
#include "osCNCCoreLibrary.h"
#include "osTranslate.h"
#include <algorithm>
#include <iterator>
#include <QFileInfo>

namespace {

// One entry of the fallback table. Rows must stay in ascending Code order because FindRow
// binary-searches them.
struct TMessageRow {
    int32_t Code;
    // When false, FormatCompilerMessage shows only the prefix and the text, with no "in line"
    // part. This is the case for code 215 and for the 400, 500 and 600 to 610 rows.
    bool WithPlace;
    // An untranslated English text that MessageOf passes through ZTr when it is used.
    const char* Text;
};

// Sorted by code. The codes the compiler raises take their texts from
// cnccore_errors.h; this table holds the others.
constexpr TMessageRow kMessages[] = {
    {4, true, "a file is already open"},
    {6, true, "cutter compensation queue error"},
    {15, true, "bad g code modal group 0"},
    {16, true, "code not g0 or g1"},
    {17, true, "code not g17/g18 or g19"},
    {18, true, "code not g20 or g21"},
    {19, true, "code not g28 or g30"},
    {20, true, "code not g2 or g3"},
    {21, true, "code not g40/g41/g41.1/g42 or g42.2"},
    {22, true, "code not g43/g43.1 or g49"},
    {23, true, "wrong g code group 0"},
    {24, true, "code not g61/g61.1 or g64"},
    {25, true, "code not g90 or g91"},
    {26, true, "code not g93 or g94"},
    {27, true, "code not g98 or g99"},
    {28, true, "code not in g92 series"},
    {29, true, "code not in range g54 to g59.3"},
    {30, true, "code not m0/m1/m2/m30/m47 or m60"},
    {31, true, "distance mode not g90 or g91"},
    {32, true, "function should not have been called"},
    {33, true, "in tool radius comp"},
    {34, true, "plane not xy/yz or xz"},
    {35, true, "side not right or left"},
    {36, true, "unknown motion code"},
    {37, true, "unknown operation"},
    {38, true, "cannot change axis offsets while cutter radius comp is enabled"},
    {39, true, "cannot change units with cutter radius comp"},
    {40, true, "cannot create backup file"},
    {45, true, "cannot open backup file"},
    {46, true, "cannot open variable file"},
    {48, true, "cannot probe with cutter radius comp on"},
    {50, true, "cannot put a b in canned cycle"},
    {51, true, "cannot put a c in canned cycle"},
    {52, true, "cannot put an a in canned cycle"},
    {53, true, "invalid rotary axis modulo"},
    {54, true, "cannot turn cutter radius comp on when on"},
    {55, true, "invalid rotary axis rollover mode"},
    {56, true, "cannot use axis values with g80"},
    {58, true, "cannot specify motion in the same level of g66"},
    {59, true, "kinematics transformation error"},
    {60, true, "cannot use g28 or g30 with cutter radius comp"},
    {62, true, "cannot use g53 with cutter radius comp"},
    {64, true, "cutter compensation entry move not longer than tool radius"},
    {67, true, "concave corner with cutter radius comp"},
    {70, true, "cutter gouging with cutter radius comp"},
    {71, true, "d word with no g code that uses it"},
    {80, true, "file ended with no percent sign"},
    {81, true, "file ended with no percent sign or program end"},
    {82, true, "file name too long"},
    {83, true, "file not open"},
    {85, true, "h word with no g code that uses it"},
    {87, true, "i word missing"},
    {88, true, "i word with no g code hat uses it"},
    {90, true, "j word missing"},
    {91, true, "j word with no g code that uses it"},
    {93, true, "k word missing"},
    {94, true, "k word with no g code that uses it"},
    {95, true, "l word with no g code that uses it"},
    {100, true, "m code greater than 128"},
    {122, true, "negative d word tool radius index used"},
    {126, true, "negative l word used"},
    {136, true, "null missing after newline"},
    {137, true, "offset index missing"},
    {138, true, "bug code control statement"},
    {140, true, "p word with no g code that uses it"},
    {141, true, "parameter file out of order"},
    {144, true, "q word with no g code that uses it"},
    {145, true, "queue is not empty after probing"},
    {148, true, "r less than x in cycle in yz plane"},
    {149, true, "r less than y in cycle in xz plane"},
    {151, true, "r word with no g code that uses it"},
    {153, true, "radius too small to reach end point"},
    {155, true, "selected tool slot number too large"},
    {156, true, "slash missing after first atan argument"},
    {158, true, "spindle not turning"},
    {159, true, "v word with no g code that uses it"},
    {160, true, "w word with no g code that uses it"},
    {161, true, "bad number format"},
    {164, true, "tool length offset index too big"},
    {165, true, "tool max too large"},
    {166, true, "tool radius index too big"},
    {167, true, "tool radius not less than arc radius with comp"},
    {175, true, "unknown operation"},
    {176, true, "unknown operation name starting with a"},
    {177, true, "unknown operation name starting with m"},
    {178, true, "unknown operation name starting with o"},
    {179, true, "unknown operation name starting with x"},
    {191, true, "x value unspecified in yz plane canned cycle"},
    {192, true, "x y and z words all missing with g38.2"},
    {194, true, "y value unspecified in xz plane canned cycle"},
    {204, true, "invalid label"},
    {205, true, "sub declaration unexpected"},
    {206, true, "sub declaration before program"},
    {208, true, "g code after then n"},
    {215, false, "cannot open log file"},
    {216, true, "invalid ems"},
    {217, true, "invalid gees"},
    {218, true, "missing open bracket in m120"},
    {219, true, "missing close bracket in m120"},
    {220, true, "missing open bracket in m121"},
    {221, true, "missing close bracket in m121"},
    {222, true, "message too long in m120"},
    {223, true, "message too long in m121"},
    {224, true, "cannot use g53 with polar coordinates"},
    {226, true, "must specify angle in polar coordinate if at the origin"},
    {227, true, "cannot use polar coordinates in xy plane machine without x y axes"},
    {228, true, "cannot use polar coordinates in yz plane machine without y z axes"},
    {229, true, "cannot use polar coordinates in xz plane machine without x z axes"},
    {230, true, "polar coordinates can be used only for motion"},
    {231, true, "multiple at (@) words on one line"},
    {232, true, "multiple caret (^) words on one line"},
    {234, true, "r word missing"},
    {235, true, "cannot change tool offset with cutter compensation on"},
    {236, true, "h word missing"},
    {239, true, "g41.1 or g42.2 without d"},
    {240, true, "g code requires d to be an integer"},
    {241, true, "g code for lathe tool but plane is not g18"},
    {242, true, "unknown operation name starting with e"},
    {243, true, "unknown operation name starting with n"},
    {244, true, "unknown operation name starting with g"},
    {245, true, "unknown operation name starting with l"},
    {247, true, "expected closing bracket reading parameter"},
    {257, true, "cannot read current position parameter with cutter compensation on"},
    {259, true, "control block cannot be used in mdi"},
    {260, true, "g code after break"},
    {261, true, "string parameter too long"},
    {262, true, "bug unexpected"},
    {266, true, "multiple m words on one line"},
    {274, true, "g code after goto"},
    {276, true, "cannot execute goto without an opened file"},
    {278, true, "e word with not g code that uses it"},
    {284, true, "cannot use canned cycles with cutter compensation on"},
    {288, true, "cannot move rotary axes with g76"},
    {289, true, "bug with g66"},
    {290, true, "compilation error. If you see this message please contact the cnc board supplier"},
    {291, true, "compilation error. If you see this message please contact the cnc board supplier"},
    {292, true, "compilation error. If you see this message please contact the cnc board supplier"},
    {293, true, "spindle turning clockwise in g74"},
    {294, true, "nested g66 not allowed"},
    {295, true, "cannot use g76 with cutter compensation on"},
    {296, true, "i cannot be 0 with g76"},
    {297, true, "j must be greater than 0 with g76"},
    {298, true, "k must be greater than j with g76"},
    {299, true, "incremental motion with polar coordinates is indeterminate when at the origin"},
    {300, true, "compilation error. If you see this message please contact the cnc board supplier"},
    {302, true, "g10 l1 without offsets has no effect"},
    {303, true, "invalid tool orientation"},
    {304, true, "no tool loaded with random tool changer"},
    {305, true, "parameter not terminated"},
    {306, true, "user tool change recursive call"},
    {307, true, "i j k and p cannot be used all together with g51"},
    {308, true, "compilation error. If you see this message please contact the cnc board supplier"},
    {315, true, "different plane used for g68 and g2 or g3"},
    {316, true, "g51 cannot be in same line of a movement g code"},
    {317, true, "g68 cannot be in same line of a movement g code"},
    {318, true, "g51 with no arguments"},
    {319, true, "g51 with both i j k and p"},
    {321, true, "invalid q number"},
    {322, true, "cannot specify x y with polar coordinates while in x y plane"},
    {323, true, "cannot specify x z with polar coordinates while in x z plane"},
    {324, true, "cannot specify y z with polar coordinates while in y z plane"},
    {325, true, "cutter compensation queue max size reached"},
    {326, true, "cutter compensation zero degree corner"},
    {327, true, "cutter compensation error"},
    {329, true, "failed to load parameters file"},
    {330, true, "failed to load tools table file"},
    {331, true, "q param missing"},
    {332, true, "memory allocation failed"},
    {333, true, "invalid absolute position for wrapped rotary axis"},
    {334, true, "g66 requires entire line reserved"},
    {335, true, "user pallet shuttle recursive call"},
    {336, true, "failed to find named parameter"},
    {337, true, "failed to add named parameter"},
    {338, true, "failed to store named parameter"},
    {340, true, "a param missing"},
    {341, true, "d param missing"},
    {342, true, "j param missing"},
    {343, true, "bad g code modal group 20"},
    {346, true, "k value not an integer"},
    {347, true, "invalid tool type"},
    {348, true, "v value not an integer"},
    {349, true, "v value invalid pocket"},
    {351, true, "named parameter index not an integer"},
    {352, true, "invalid r number"},
    {357, true, "j param out of range"},
    {358, true, "a param out of range"},
    {359, true, "d param out of range"},
    {360, true, "x word with no g code that uses it"},
    {361, true, "y word with no g code that uses it"},
    {362, true, "z word with no g code that uses it"},
    {363, true, "a word with no g code that uses it"},
    {364, true, "b word with no g code that uses it"},
    {365, true, "c word with no g code that uses it"},
    {366, true, "f word with no g code that uses it"},
    {367, true, "s word with no g code that uses it"},
    {368, true, "t word with no g code that uses it"},
    {369, true, "u word with no g code that uses it"},
    {370, true, "arcs on custom plane not supported"},
    {371, true, "cutter compensation on custom plane not supported"},
    {374, true, "r param missing"},
    {375, true, "disable tool compensation before switching mode"},
    {376, true, "invalid control statement"},
    {400, false, "axis %s current position is out of the working area of the machine"},
    {401, false, "error during parameters file saving"},
    {403, false, "error during tools file saving"},
    {404, false, "error during compiler set parameters"},
    {405, false, "error during compiler initialization"},
    {406, false, "macro file ' %s ' not found"},
    {407, false, "wrong CNC state to run the compiler"},
    {408, false, "compiler already in use"},
    {500, false, "waiting external data"},
    {501, false, "compile terminated by user"},
    {502, false, "during compilation"},
    {503, false, "generic"},
    {504, false, "macros path do not exists"},
    {505, false, "opening parameters file"},
    {506, false, "opening tools file"},
    {507, false, "opening canon logging file"},
    {508, false, "opening error logging file"},
    {509, false, "loading parameters file"},
    {510, false, "loading tools file"},
    {511, false, "could not open output file"},
    {512, false, "saving parameters to file"},
    {513, false, "invalid compulsory file"},
    {514, false, "saving tools to file"},
    {515, false, "during set compiler configuration"},
    {530, false, "error in compiling process"},
    // The caller appends what went wrong.
    {531, false, "error in compiling process: "},
    {600, false, "error during parameters file reading"},
    {601, false, "error during tools file reading"},
    {602, false, "error during board states reading"},
    {603, false, "the board waited for program blocks that could not be sent: the job is stopped"},
    {604, false, "the job ended while the board was not answering"},
    {605, false, "the board stopped answering during the job"},
    {610, false, "found invalid axes settings during tool path analysis"},
    {620, true, "axis %s fast movements extends out of machine bounds"},
    {621, true, "axis %s feed movements extends out of machine bounds"},
    {622, true, "axis %s trespassed the maximum speed threshold (You must reduce F value)"},
    {623, true, "axis %s trespassed the maximum acceleration threshold  (You must reduce F value)"},
    {630, true, "motion control mode not supported"},
    {631, true, "spindle speed not in range between 1 and 500000 RPM"},
    {632, true, "tool path generation"},
    {640, true, "generic"},
    {641, true, "no memory"},
    {642, true, "already initialized"},
    {649, true, "parameters interpolator"},
    {650, true, "interpolator command failed"},
    {651, true, "loader"},
    {652, true, "not initialized"},
    {653, true, "interpolation active"},
    {654, true, "program execution"},
    {655, true, "invalid machine type"},
    {656, true, "rtcp not supported"},
    {657, true, "setting tool offset"},
    {658, true, "invalid axes configuration"},
    {659, true, "failed to set interp parameter"},
    {660, true, "unavailable axis cannot be interpolated"},
    {661, true, "failed to update kinematics parameters"},
    {662, true, "update kinematics parameters invalid value"},
    {670, true, "dynamics: received unwanted data"},
    {671, true, "dynamics: inconsistent data %s"},
    {672, true, "dynamics: check module"},
};

// Text for the codes MessageOf treats as success, 0 to 3 and -1. It is shown without a place.
const char* const kNoErrors =
    "no errors, but if you see this message you can contact the cnc board supplier to report it";
// Used by FormatCompilerMessage when MessageOf finds no text for a code. It is also shown without
// a place.
const char* const kUnknown = "unknown error. If you see this message please contact the cnc board supplier";

// lower_bound returns the first row whose code is not below the one asked for, and that row counts
// only on an exact match. For code 5 the first such row is 6, so null comes back. A row inserted
// out of order can make the codes near it unreachable.
const TMessageRow* FindRow(int32_t code) {
    const auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                                     [](const TMessageRow& row, int32_t c) { return row.Code < c; });
    return it != std::end(kMessages) && it->Code == code ? it : nullptr;
}

// Pads to at least four digits, so 4 gives "[E0004] ", 1000 gives "[E1000] " and 12345 gives
// "[E12345] ".
QString CodePrefix(int32_t code) {
    // "[E%.4d] ": never translated; a negative code keeps its sign before the digits.
    QString digits =
        QString::number(code < 0 ? -qint64(code) : qint64(code)).rightJustified(4, QLatin1Char('0'));
    // The digits come from the magnitude, taken in 64 bits so that the lowest int32_t value
    // negates without overflow. The sign then goes in front of the padding, so -12 gives "[E-0012]
    // ".
    if (code < 0)
        digits.prepend(QLatin1Char('-'));
    return QStringLiteral("[E") + digits + QStringLiteral("] ");
}

// The message of a code and whether it carries the place; false for an unknown code.
bool MessageOf(int32_t code, QString& message, bool& withPlace) {
    // Success codes still produce a line, so a caller can format any result code without checking
    // it first.
    if ((code >= 0 && code <= 3) || code == -1) {
        message = ZTr(kNoErrors);
        withPlace = false;
        return true;
    }
    // Code 345 uses the user's own text when the library hands it back with a zero result. Any
    // other result falls back to a fixed translated text.
    if (code == 345) {
        // Filled by the library only on success; it is read only when the call returns 0.
        QString user;
        message = CompilerGetUserCompileTimeErrorMessage(user) == 0 ? user
                                                                    : ZTr("generic user error with m109 q-1");
        withPlace = true;
        return true;
    }
    // The colon and space are appended outside ZTr, so no translation of the phrase can drop the
    // separator before the caller's detail.
    if (code == 531) {
        message = ZTr("error in compiling process") + QStringLiteral(": ");
        withPlace = false;
        return true;
    }
    // Codes 643 to 648 pick an axis letter by their offset from 643 into "XYZABC". For example,
    // 645 gives index 2, so the text becomes "parameters axis Z". The "%s" is replaced after
    // translation.
    if (code >= 643 && code <= 648) {
        static const char kAxes[] = "XYZABC";
        message =
            ZTr("parameters axis %s").replace(QLatin1String("%s"), QString(QLatin1Char(kAxes[code - 643])));
        withPlace = true;
        return true;
    }
    // Code 1000 reports the canonical layer. Only the low seven bits of the layer's code pick the
    // text, so a layer code of 0x88 looks up text 8.
    if (code == 1000) {
        const int32_t canon = CompilerGetCanonLayerErrorCode();
        const int32_t low = canon & 0x7F;
        // When there is no text for those bits, the message shows the full layer code, read again
        // from the library, rather than the seven-bit value.
        if (const char* text = ZcCanonErrorText(low))
            message = ZTr(text);
        else
            message = ZTr("canon layer error code: %d")
                          .replace(QLatin1String("%d"), QString::number(CompilerGetCanonLayerErrorCode()));
        withPlace = true;
        return true;
    }
    if (code == 1001) {
        message = ZTr("error initializing Canon CNC abstraction layer");
        withPlace = true;
        return true;
    }
    // A code the library knows takes the library's text before the table is consulted, so that
    // text wins over a table row with the same code. Every such code carries the place.
    if (const char* text = ZcCompileErrorText(code)) {
        message = ZTr(text);
        withPlace = true;
        return true;
    }
    // Here the table row decides whether the place is shown.
    if (const TMessageRow* row = FindRow(code)) {
        message = ZTr(row->Text);
        withPlace = row->WithPlace;
        return true;
    }
    // Returning false makes FormatCompilerMessage fall back to the unknown-error text.
    return false;
}

// Fills the "%d"/"%s" fields of a translated template in order, so that a
// translation cannot break the text with a stray field.
QString FillFields(QString format, const QStringList& values) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size() &&
            (format.at(i + 1) == QLatin1Char('d') || format.at(i + 1) == QLatin1Char('s')) &&
            next < values.size()) {
            out += values.at(next++);
            // Skips the field letter so it is not copied after the value.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void FormatCompilerMessage(int32_t Line, int32_t Code, int32_t FileLine, QString& Text,
                           const QString& FileName) {
    QString message;
    bool withPlace = false;
    // An unknown code still yields a line, using the unknown-error text and no place.
    if (!MessageOf(Code, message, withPlace)) {
        message = ZTr(kUnknown);
        withPlace = false;
    }
    // Codes without a place get only the prefix and the message, whatever Line, FileLine and
    // FileName hold.
    if (!withPlace) {
        Text = CodePrefix(Code) + message;
        return;
    }
    if (!FileName.isEmpty()) {
        // Only the file's base name: the folder is the machine's, the extension always ".ngc".
        QString name = FileName;
        // Backslashes become slashes so that QFileInfo splits a Windows-style path on any
        // platform. completeBaseName then drops only the last extension, so "C:\jobs\part.ngc"
        // gives "part" and "a.b.ngc" gives "a.b".
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString base = QFileInfo(name).completeBaseName();
        Text =
            CodePrefix(Code) + FillFields(ZTr("in line %d (%s, line %d) - %s"),
                                          {QString::number(Line), base, QString::number(FileLine), message});
    } else {
        // Without a file name only the program line is shown, and FileLine is ignored.
        Text = CodePrefix(Code) + FillFields(ZTr("in line %d - %s"), {QString::number(Line), message});
    }
}

// Passes no file name, so a code that carries a place always gets the short "in line" form.
void FormatCompilerMessageAtLine(int32_t Line, int32_t Code, QString& Text) {
    FormatCompilerMessage(Line, Code, 0, Text, QString());
}

// Returns the same text that FormatCompilerMessage writes through its out parameter.
QString CompilerMessageText(int32_t Line, int32_t Code, int32_t FileLine, const QString& FileName) {
    QString text;
    FormatCompilerMessage(Line, Code, FileLine, text, FileName);
    return text;
}

// Builds the code 1000 line straight from the restart-too-far canonical text. It always uses the
// short "in line" form and never reads the layer code that MessageOf queries, so it gives the same
// result whatever state the library is in.
QString RestartTooFarMessageText(int32_t Line) {
    return CodePrefix(1000) +
           FillFields(ZTr("in line %d - %s"),
                      {QString::number(Line), ZTr(ZcCanonErrorText(ZC_CANON_RESTART_TOO_FAR))});
}
