#pragma once
// The G-code highlighter: a line tokenizer with no state between lines, and a
// QScintilla container lexer that styles only the lines on screen (a jump into a
// million-line program must not tokenise everything above it).

#include "osSysUtils.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>

#include <vector>

class QsciScintilla;

// Token kinds in their fixed order.
enum TtkTokenKind {
    tkBlockDelete,
    tkComment,
    tkGCode,
    tkIdentifier,
    tkKey,
    tkMCode,
    tkNOPCode,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
    tkVariable
};

// One token of a line: its first character (0-based) and length in characters.
struct TSynCNCToken {
    int Start = 0;
    int Length = 0;
    TtkTokenKind Kind = tkUnknown;
    bool operator==(const TSynCNCToken&) const = default;
};

// Splits one line (without its line break; a CR or LF also ends it) into tokens that
// cover it from its first character to its end. Pure: the same line and flag always
// give the same tokens.
std::vector<TSynCNCToken> TokenizeGCodeLine(QStringView Line, bool BlockDelete);

// True when Word is one of the 37 keywords (lower case, compared exactly).
bool IsGCodeKeyword(QStringView Word);

// The display attributes, in their creation order; each is a lexer style number.
// tkNull uses style 0, the lexer's default style, so it shows the editor's own font
// colour and background.
enum TSynCNCAttribute {
    saNull = 0,
    saBlockDelete,
    saComment,
    saIdentifier,
    saKey,
    saGCode,
    saMCode,
    saNOPCode,
    saNumber,
    saSpace,
    saString,
    saSymbol,
    saVariable,
    saCount
};

// The attribute that shows a token kind (tkUnknown shares the symbol attribute).
TSynCNCAttribute AttributeOfToken(TtkTokenKind Kind);

// Storage and friendly names, default foreground ($BBGGRR) and bold of an attribute.
struct TSynCNCAttributeInfo {
    const char* StorageName;
    const char* FriendlyName;
    TColor Foreground;
    bool Bold;
};
const TSynCNCAttributeInfo& SynCNCAttributeInfo(TSynCNCAttribute Attribute);

class TSynHighlighterCNC : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TSynHighlighterCNC(QObject* AOwner = nullptr);
    ~TSynHighlighterCNC() override;

    const char* language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void setEditor(QsciScintilla* editor) override;
    void styleText(int start, int end) override;

    bool BlockDelete() const { return FBlockDelete; }
    // A change restyles the lines on screen; an equal value does nothing.
    void SetBlockDelete(bool Value);

    // Sets the foreground of one attribute (the editor's look); saNull follows the
    // lexer's default colour.
    void SetAttributeColor(TSynCNCAttribute Attribute, const QColor& Color);
    // Sets the background of every attribute and of the default style.
    void SetAllBackgrounds(const QColor& Color);
    // Sets the font of every style, keeping each attribute's bold.
    void SetEditorFont(const QFont& Font);

    // Lines (0-based) whose style bytes this lexer has set since the text last changed
    // there: what a test checks to see that a jump styled only what is shown.
    int StyledLineCount() const;
    bool IsLineStyled(int Line) const;

    // Styles the lines now on screen that are not styled yet.
    void StyleVisibleLines();

private:
    void StyleLines(int FirstLine, int LastLine);
    void ForgetFromLine(int Line);
    void TextModified(int Position, int ModificationType, const char* Text, int Length, int Added, int Line,
                      int FoldNow, int FoldPrev, int Token, int AnnotationLinesAdded);

    bool FBlockDelete = false;
    // Per line (0-based): 1 when styled. Lines past the end of the vector are not.
    std::vector<char> FStyled;
    int FStyledCount = 0;
    // No line above this one is unstyled.
    int FFirstUnstyled = 0;
    QsciScintilla* FEditorConnected = nullptr;
};
