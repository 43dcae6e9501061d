// The highlighter in a QScintilla editor offscreen: its attributes, the style bytes of
// the lines shown, and styling that stays with what is on screen.

#include "osSynHighlighterCNC.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// Style numbers of the line's bytes as the editor holds them.
std::vector<int> LineStyles(QsciScintilla& Editor, int Line) {
    const int Start = int(Editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Line));
    const int End = int(Editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, Line));
    std::vector<int> Styles;
    for (int P = Start; P < End; ++P)
        Styles.push_back(int(Editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, P)));
    return Styles;
}

// The same, from the tokens (byte lengths in UTF-8).
std::vector<int> TokenStyles(const QString& Line, bool BlockDelete) {
    std::vector<int> Styles;
    for (const TSynCNCToken& T : TokenizeGCodeLine(Line, BlockDelete))
        Styles.insert(Styles.end(), Line.mid(T.Start, T.Length).toUtf8().size(), AttributeOfToken(T.Kind));
    return Styles;
}

int FirstShownLine(QsciScintilla& Editor) {
    return Editor.firstVisibleLine();
}

int LinesShown(QsciScintilla& Editor) {
    return int(Editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
}

class GCodeHighlighterViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lexer = new TSynHighlighterCNC(&Editor);
        Editor.setUtf8(true);
        Editor.setLexer(Lexer);
        Editor.resize(600, 400);
        Editor.show();
    }
    // Paints the editor as the screen would.
    void Paint() { (void)Editor.grab(); }

    QsciScintilla Editor;
    TSynHighlighterCNC* Lexer = nullptr;
};

} // namespace

TEST(GCodeHighlighter, AttributesOfTheKindsAndTheirDefaults) {
    // clang-format off
    const struct { TtkTokenKind Kind; TSynCNCAttribute Attribute; const char* Friendly; TColor Color; bool Bold; } kRows[] = {
        {tkBlockDelete, saBlockDelete, "Block",         0xFF00FF, false},
        {tkComment,     saComment,     "Comment",       0x008000, false},
        {tkGCode,       saGCode,       "G-Code",        0x800000, true},
        {tkIdentifier,  saIdentifier,  "Identifier",    0x000000, false},
        {tkKey,         saKey,         "Reserved Word", 0x800000, true},
        {tkMCode,       saMCode,       "M-Code",        0x800000, true},
        {tkNOPCode,     saNOPCode,     "NOP-Code",      0x000000, true},
        {tkNumber,      saNumber,      "Number",        0xFF0000, false},
        {tkSpace,       saSpace,       "Space",         0x000000, false},
        {tkString,      saString,      "String",        0x000080, false},
        {tkSymbol,      saSymbol,      "Symbol",        0x0000FF, false},
        {tkUnknown,     saSymbol,      "Symbol",        0x0000FF, false},
        {tkVariable,    saVariable,    "Variable",      0x800080, false},
    };
    // clang-format on
    TSynHighlighterCNC Lexer;
    for (const auto& Row : kRows) {
        SCOPED_TRACE(Row.Friendly);
        EXPECT_EQ(AttributeOfToken(Row.Kind), Row.Attribute);
        EXPECT_EQ(Lexer.description(Row.Attribute), QString::fromLatin1(Row.Friendly));
        EXPECT_EQ(Lexer.defaultColor(Row.Attribute), ColorToQColor(Row.Color));
        EXPECT_EQ(Lexer.defaultFont(Row.Attribute).bold(), Row.Bold);
        EXPECT_EQ(Lexer.defaultPaper(Row.Attribute), QColor(Qt::white));
    }
    // $FF0000 is blue.
    EXPECT_EQ(Lexer.defaultColor(saNumber), QColor(0, 0, 255));
    // tkNull has no attribute of its own: the lexer's default look.
    EXPECT_EQ(AttributeOfToken(tkNull), saNull);
    Lexer.setDefaultColor(QColor(10, 20, 30));
    EXPECT_EQ(Lexer.defaultColor(saNull), QColor(10, 20, 30));
    EXPECT_STREQ(Lexer.language(), "G-Code");
}

TEST_F(GCodeHighlighterViewTest, StyleBytesOfShownLinesFollowTheirTokens) {
    const QStringList Lines = {QStringLiteral("G01X10.5Y-2 (cut °€)"), QStringLiteral("/G01 X1"),
                               QStringLiteral("#<_args.X> = [abs[#5]]"), QStringLiteral("M3 S1000 \"s"),
                               QStringLiteral("  /N10 G1.2.3")};
    Editor.setText(Lines.join(u'\n'));
    Paint();
    for (bool BlockDelete : {false, true}) {
        SCOPED_TRACE(BlockDelete);
        // A change of the flag restyles what is shown, before any paint.
        Lexer->SetBlockDelete(BlockDelete);
        for (int L = 0; L < Lines.size(); ++L) {
            SCOPED_TRACE(Lines[L].toStdString());
            EXPECT_TRUE(Lexer->IsLineStyled(L));
            EXPECT_EQ(LineStyles(Editor, L), TokenStyles(Lines[L], BlockDelete));
        }
    }
    // Block delete really changed the bytes of the slashed lines.
    EXPECT_EQ(LineStyles(Editor, 1).front(), saBlockDelete);
    Lexer->SetBlockDelete(false);
    EXPECT_EQ(LineStyles(Editor, 1).front(), saSymbol);

    // An edit restyles its line.
    Editor.setCursorPosition(3, 0);
    Editor.insert(QStringLiteral("(x)"));
    Paint();
    EXPECT_EQ(LineStyles(Editor, 3), TokenStyles(QStringLiteral("(x)M3 S1000 \"s"), false));
}

TEST_F(GCodeHighlighterViewTest, AJumpStylesOnlyTheLinesShown) {
    constexpr int kLines = 200000;
    QString Text;
    Text.reserve(kLines * 20);
    for (int L = 0; L < kLines; ++L)
        Text += QStringLiteral("G1 X%1 Y2 (c)\n").arg(L);
    Editor.setText(Text);
    Paint();
    const int Shown = LinesShown(Editor);
    ASSERT_GT(Shown, 5);
    EXPECT_LE(Lexer->StyledLineCount(), Shown + 2);
    EXPECT_TRUE(Lexer->IsLineStyled(0));
    EXPECT_FALSE(Lexer->IsLineStyled(Shown + 5));

    // Jump far down: the lines now on screen are styled, nothing in between.
    const int Target = 180000;
    Editor.setFirstVisibleLine(Target);
    Paint();
    ASSERT_EQ(FirstShownLine(Editor), Target);
    EXPECT_LE(Lexer->StyledLineCount(), 2 * (Shown + 2));
    for (int L = Target; L < Target + Shown; ++L) {
        ASSERT_TRUE(Lexer->IsLineStyled(L)) << L;
    }
    EXPECT_EQ(LineStyles(Editor, Target + 3), TokenStyles(Editor.text(Target + 3), false));
    EXPECT_FALSE(Lexer->IsLineStyled(Target / 2));

    // Back to the middle: styled when it comes into view.
    Editor.setFirstVisibleLine(Target / 2);
    Paint();
    EXPECT_TRUE(Lexer->IsLineStyled(Target / 2 + 1));
    EXPECT_EQ(LineStyles(Editor, Target / 2 + 1), TokenStyles(Editor.text(Target / 2 + 1), false));
    EXPECT_LE(Lexer->StyledLineCount(), 3 * (Shown + 2));
}
