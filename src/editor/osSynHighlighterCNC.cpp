/*
 * Tokenizes one G-code line at a time and styles it through a QScintilla custom lexer, working
 * only on the lines that are on screen. When Scintilla asks for styling, styleText turns the
 * position range into lines, and StyleLines narrows that range to the visible window. For each
 * line not yet styled, StyleLines tokenizes it, maps each token kind to a style with
 * AttributeOfToken, and styles it in UTF-8 bytes. FStyled, FStyledCount and FFirstUnstyled record
 * which lines are done. Any insert or delete forgets every line from the changed one downward, and
 * the styled end is kept at the first unstyled line so painting there asks again.
 */
#include "osSynHighlighterCNC.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <array>

namespace {

// clang-format off
const std::array<TSynCNCAttributeInfo, saCount> kAttributes = {{
    {"Default",                     "Default",       0x000000, false},
    {"Block",                       "Block",         0xFF00FF, false},
    {"Comment",                     "Comment",       0x008000, false},
    {"Identifier",                  "Identifier",    0x000000, false},
    {"SystemFunctionsAndVariables", "Reserved Word", 0x800000, true},
    {"ReservedWord",                "G-Code",        0x800000, true},
    {"SecondReservedWord",          "M-Code",        0x800000, true},
    {"Label",                       "NOP-Code",      0x000000, true},
    {"Number",                      "Number",        0xFF0000, false},
    {"Space",                       "Space",         0x000000, false},
    {"String",                      "String",        0x000080, false},
    {"Symbol",                      "Symbol",        0x0000FF, false},
    {"Variable",                    "Variable",      0x800080, false},
}};

// Matched case-sensitively by IsGCodeKeyword, so "sin" is a keyword but "SIN" or "Sin" becomes a
// plain identifier.
const std::array<const char*, 37> kKeywords = {
    "abs", "acos", "and", "asin", "atan", "break", "call", "cos", "do", "elif", "else", "end",
    "endsub", "eq", "exists", "exp", "fix", "fup", "ge", "goto", "gt", "if", "le", "ln", "lt",
    "mod", "ne", "or", "return", "round", "sin", "sqrt", "sub", "tan", "then", "while", "xor"};
// clang-format on

constexpr QColor kWhite(255, 255, 255);

// ASCII digits only, so a non-ASCII digit falls through to a one-character tkUnknown token.
bool IsDigit(QChar C) {
    return C >= u'0' && C <= u'9';
}
bool IsLetter(QChar C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}
bool IsIdentChar(QChar C) {
    return IsLetter(C) || IsDigit(C) || C == u'_';
}

// The line's text ends at its end or at a CR or LF.
int LineTextLength(QStringView Line) {
    // Stops at the first CR or LF: "G1\r\n" gives 2, so the tokens never cover the line break.
    for (int i = 0; i < Line.size(); ++i)
        if (Line[i] == u'\r' || Line[i] == u'\n')
            return i;
    return int(Line.size());
}

// Bytes of the text in UTF-8 (the editor's storage).
int Utf8Length(QStringView Text) {
    int Bytes = 0;
    for (int i = 0; i < Text.size(); ++i) {
        const char16_t C = Text[i].unicode();
        if (C < 0x80)
            Bytes += 1;
        else if (C < 0x800)
            Bytes += 2;
        else if (QChar::isHighSurrogate(C) && i + 1 < Text.size() &&
                 QChar::isLowSurrogate(Text[i + 1].unicode())) {
            Bytes += 4;
            ++i;
        } else
            Bytes += 3;
    }
    return Bytes;
}

// Length and kind of the token that starts at I (I < N).
std::pair<int, TtkTokenKind> NextToken(QStringView L, int N, int I, bool BlockDelete) {
    // Every branch returns a length of at least 1, because J starts at I + 1 and each early return
    // spans at least one character, so the caller's loop always advances.
    const QChar C = L[I];
    int J = I + 1;
    switch (C.unicode()) {
    // An unterminated string runs to the end of the line as tkNull, which takes the default style
    // 0.
    case u'"':
        while (J < N && L[J] != u'"')
            ++J;
        if (J < N)
            return {J + 1 - I, tkString};
        return {N - I, tkNull};
    case u'#': {
        while (J < N && L[J] == u' ')
            ++J;
        // "#<name>" is one variable up to the first '>' within the line. With no '<' or no '>',
        // only the digits after '#' and its spaces are taken, so "#5=" gives "#5".
        if (J < N && L[J] == u'<' && J != N - 1) {
            const int Close = int(L.first(N).indexOf(u'>', J + 1));
            if (Close >= 0)
                return {Close + 1 - I, tkVariable};
        }
        while (J < N && IsDigit(L[J]))
            ++J;
        return {J - I, tkVariable};
    }
    // The first ')' closes the comment with no nesting; an unclosed '(' runs to the end of the
    // line.
    case u'(':
        while (J < N && L[J] != u')')
            ++J;
        return {std::min(J + 1, N) - I, tkComment};
    case u';':
        return {N - I, tkComment};
    // With block delete on, a '/' preceded only by characters of code 32 or below makes the rest
    // of the line tkBlockDelete; otherwise it is a lone unknown character.
    case u'/': {
        const bool Leading =
            std::all_of(L.begin(), L.begin() + I, [](QChar Ch) { return Ch.unicode() <= 32; });
        if (BlockDelete && Leading)
            return {N - I, tkBlockDelete};
        return {1, tkUnknown};
    }
    // Takes spaces and digits, plus one '.' after a digit. "G1 X" gives "G1 " (length 3, trailing
    // space included), while "G.5" gives just "G" as tkNull, because the point comes before any
    // digit.
    case u'G':
    case u'g': {
        bool Digit = false, Point = false;
        for (; J < N; ++J) {
            if (L[J] == u' ')
                continue;
            if (IsDigit(L[J])) {
                Digit = true;
                continue;
            }
            if (L[J] == u'.' && Digit && !Point) {
                Point = true;
                continue;
            }
            break;
        }
        return {J - I, Digit ? tkGCode : tkNull};
    }
    // No decimal point is accepted, so "M3.5" splits into "M3" and the number ".5".
    case u'M':
    case u'm': {
        bool Digit = false;
        for (; J < N && (L[J] == u' ' || IsDigit(L[J])); ++J)
            Digit = Digit || IsDigit(L[J]);
        return {J - I, Digit ? tkMCode : tkNull};
    }
    // Always tkNOPCode, even with no digits: a lone "P" is one character.
    case u'N':
    case u'O':
    case u'P':
    case u'n':
    case u'o':
    case u'p':
        while (J < N && IsDigit(L[J]))
            ++J;
        return {J - I, tkNOPCode};
    default:
        break;
    }
    // A sign, point or digit starts a number that runs over digits and points, stopping before a
    // point that is followed by another point: "1..2" yields "1" first. A lone "+" is a
    // one-character number.
    if (C == u'+' || C == u'-' || C == u'.' || IsDigit(C)) {
        while (J < N && (IsDigit(L[J]) || L[J] == u'.') && !(L[J] == u'.' && J + 1 < N && L[J + 1] == u'.'))
            ++J;
        return {J - I, tkNumber};
    }
    // One of these address letters followed by a digit is a one-character tkGCode, and the digits
    // then form a number: "X10" gives "X" and "10". "XOR" has no digit after its letter, so it
    // becomes an identifier run.
    if (IsLetter(C) || C == u'_') {
        const char16_t Upper = C.toUpper().unicode();
        const bool Address = Upper == u'A' || Upper == u'B' || Upper == u'C' || Upper == u'F' ||
                             Upper == u'S' || Upper == u'X' || Upper == u'Y' || Upper == u'Z';
        if (J < N && Address && IsDigit(L[J]))
            return {1, tkGCode};
        while (J < N && IsIdentChar(L[J]))
            ++J;
        return {J - I, IsGCodeKeyword(L.sliced(I, J - I)) ? tkKey : tkIdentifier};
    }
    // Spaces and any other character each become a one-character tkUnknown, which is shown with
    // the symbol style.
    return {1, tkUnknown};
}

} // namespace

bool IsGCodeKeyword(QStringView Word) {
    return std::any_of(kKeywords.begin(), kKeywords.end(),
                       [Word](const char* K) { return Word == QLatin1StringView(K); });
}

// The tokens are contiguous from 0 to N, each starting where the previous one ended; StyleLines
// relies on this to style byte ranges back to back.
std::vector<TSynCNCToken> TokenizeGCodeLine(QStringView Line, bool BlockDelete) {
    std::vector<TSynCNCToken> Tokens;
    const int N = LineTextLength(Line);
    for (int I = 0; I < N;) {
        const auto [Length, Kind] = NextToken(Line, N, I, BlockDelete);
        Tokens.push_back({I, Length, Kind});
        I += Length;
    }
    return Tokens;
}

// tkNull maps to saNull (style 0), and tkSymbol and tkUnknown share saSymbol.
TSynCNCAttribute AttributeOfToken(TtkTokenKind Kind) {
    switch (Kind) {
    case tkBlockDelete:
        return saBlockDelete;
    case tkComment:
        return saComment;
    case tkGCode:
        return saGCode;
    case tkIdentifier:
        return saIdentifier;
    case tkKey:
        return saKey;
    case tkMCode:
        return saMCode;
    case tkNOPCode:
        return saNOPCode;
    case tkNumber:
        return saNumber;
    case tkSpace:
        return saSpace;
    case tkString:
        return saString;
    case tkSymbol:
    case tkUnknown:
        return saSymbol;
    case tkVariable:
        return saVariable;
    case tkNull:
        break;
    }
    return saNull;
}

const TSynCNCAttributeInfo& SynCNCAttributeInfo(TSynCNCAttribute Attribute) {
    // The clamp turns an out-of-range attribute into the first or last entry instead of reading
    // outside the table.
    return kAttributes[std::clamp(int(Attribute), 0, int(saCount) - 1)];
}

TSynHighlighterCNC::TSynHighlighterCNC(QObject* AOwner) : QsciLexerCustom(AOwner) {}

TSynHighlighterCNC::~TSynHighlighterCNC() = default;

const char* TSynHighlighterCNC::language() const {
    return "G-Code";
}

QString TSynHighlighterCNC::description(int style) const {
    if (style < 0 || style >= saCount)
        return {};
    return QString::fromLatin1(kAttributes[style].FriendlyName);
}

QColor TSynHighlighterCNC::defaultColor(int style) const {
    // Style 0 and out-of-range styles fall back to the lexer's default colour, so saNull follows
    // the editor's own colour.
    if (style <= saNull || style >= saCount)
        return QsciLexer::defaultColor();
    return ColorToQColor(kAttributes[style].Foreground);
}

QColor TSynHighlighterCNC::defaultPaper(int style) const {
    if (style <= saNull || style >= saCount)
        return QsciLexer::defaultPaper();
    return kWhite;
}

QFont TSynHighlighterCNC::defaultFont(int style) const {
    QFont Font = QsciLexer::defaultFont();
    if (style > saNull && style < saCount)
        Font.setBold(kAttributes[style].Bold);
    return Font;
}

// Style bytes belong to the old text, so every line is forgotten. The SCN_MODIFIED connection
// moves to the new editor so that edits keep invalidating lines.
void TSynHighlighterCNC::setEditor(QsciScintilla* editor) {
    if (FEditorConnected)
        disconnect(FEditorConnected, nullptr, this, nullptr);
    QsciLexerCustom::setEditor(editor);
    FEditorConnected = editor;
    ForgetFromLine(0);
    if (editor)
        connect(editor, &QsciScintillaBase::SCN_MODIFIED, this, &TSynHighlighterCNC::TextModified);
}

void TSynHighlighterCNC::SetBlockDelete(bool Value) {
    if (Value == FBlockDelete)
        return;
    FBlockDelete = Value;
    // How '/' is tokenized depends on the flag, so every line is forgotten, but only the on-screen
    // lines are restyled now.
    ForgetFromLine(0);
    StyleVisibleLines();
    if (QsciScintilla* Editor = editor())
        Editor->viewport()->update();
}

void TSynHighlighterCNC::SetAttributeColor(TSynCNCAttribute Attribute, const QColor& Color) {
    // For saNull the lexer's default colour changes too, so that style 0 and the default agree.
    if (Attribute == saNull)
        setDefaultColor(Color);
    setColor(Color, Attribute);
}

void TSynHighlighterCNC::SetAllBackgrounds(const QColor& Color) {
    setDefaultPaper(Color);
    // A style of -1 applies the paper to every style.
    setPaper(Color, -1);
}

void TSynHighlighterCNC::SetEditorFont(const QFont& Font) {
    setDefaultFont(Font);
    for (int Style = 0; Style < saCount; ++Style) {
        QFont StyleFont = Font;
        // Style 0 is never bold, whatever its table entry says.
        StyleFont.setBold(Style != saNull && kAttributes[Style].Bold);
        setFont(StyleFont, Style);
    }
}

int TSynHighlighterCNC::StyledLineCount() const {
    return FStyledCount;
}

bool TSynHighlighterCNC::IsLineStyled(int Line) const {
    return Line >= 0 && Line < int(FStyled.size()) && FStyled[Line] != 0;
}

void TSynHighlighterCNC::ForgetFromLine(int Line) {
    Line = std::max(Line, 0);
    if (Line >= int(FStyled.size()))
        return;
    FStyledCount -= int(std::count(FStyled.begin() + Line, FStyled.end(), char(1)));
    FStyled.resize(Line);
    FFirstUnstyled = std::min(FFirstUnstyled, Line);
}

// Only inserts and deletes matter; style changes from setStyling are ignored, so styling does not
// undo itself. An edit can shift every later line, so everything from the changed line down is
// forgotten.
void TSynHighlighterCNC::TextModified(int Position, int ModificationType, const char*, int, int, int, int,
                                      int, int, int) {
    if (!(ModificationType & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)))
        return;
    if (QsciScintilla* Editor = editor())
        ForgetFromLine(int(Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Position)));
}

void TSynHighlighterCNC::styleText(int start, int end) {
    QsciScintilla* Editor = editor();
    if (!Editor)
        return;
    // Scintilla asks from the end of the styled text to the end of what it paints;
    // only the lines shown are styled, the rest when they come into view.
    const int First = int(Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    const int Last =
        int(Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, std::max(start, end - 1)));
    StyleLines(First, Last);
}

void TSynHighlighterCNC::StyleVisibleLines() {
    QsciScintilla* Editor = editor();
    if (!Editor)
        return;
    StyleLines(0, Editor->lines() - 1);
}

void TSynHighlighterCNC::StyleLines(int FirstLine, int LastLine) {
    QsciScintilla* Editor = editor();
    // Visible lines are converted to document lines so that folded or wrapped text still maps
    // correctly. Bottom reaches past the screen so a partly shown line is included. Callers have
    // already checked that an editor is set.
    const int Top =
        int(Editor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                  Editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
    const int Shown = int(Editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const int Bottom = int(
        Editor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                              Editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) + Shown + 1));
    FirstLine = std::max(FirstLine, Top);
    LastLine = std::min({LastLine, Bottom, Editor->lines() - 1});
    for (int Line = FirstLine; Line <= LastLine; ++Line) {
        if (IsLineStyled(Line))
            continue;
        const QString Text = Editor->text(Line);
        const int Start = int(Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Line));
        startStyling(Start);
        int Styled = 0;
        for (const TSynCNCToken& Token : TokenizeGCodeLine(Text, FBlockDelete)) {
            // Token lengths are in characters but Scintilla positions are in bytes, so each slice
            // is measured in UTF-8 before setStyling.
            setStyling(Utf8Length(QStringView(Text).sliced(Token.Start, Token.Length)),
                       AttributeOfToken(Token.Kind));
            Styled = Token.Start + Token.Length;
        }
        // The line break.
        const int Rest = Utf8Length(QStringView(Text).sliced(Styled));
        if (Rest > 0)
            setStyling(Rest, AttributeOfToken(tkUnknown));
        if (Line >= int(FStyled.size()))
            FStyled.resize(Line + 1, 0);
        FStyled[Line] = 1;
        ++FStyledCount;
    }
    // Scintilla takes everything before its styled end as done: keep that end at the
    // first line not styled, so that painting any line below asks again.
    while (IsLineStyled(FFirstUnstyled))
        ++FFirstUnstyled;
    // Past the last line, the document length is used as the styled end, because no line start
    // exists there.
    startStyling(FFirstUnstyled >= Editor->lines()
                     ? Editor->length()
                     : int(Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, FFirstUnstyled)));
}
