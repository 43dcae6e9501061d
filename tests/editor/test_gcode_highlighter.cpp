// The G-code line tokenizer: one table of lines, block-delete flag and the tokens
// each must give, from the language's corners.

#include "osSynHighlighterCNC.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by the test framework next to the token type.
void PrintTo(const TSynCNCToken& T, std::ostream* Os) {
    *Os << "{" << T.Start << "," << T.Length << ",kind " << int(T.Kind) << "}";
}

namespace {

struct TTokenCase {
    const char16_t* Line;
    bool BlockDelete;
    std::vector<TSynCNCToken> Tokens;
};

// clang-format off
const TTokenCase kCases[] = {
    // Address letters take only a following digit; Y before a sign is an identifier.
    {u"G01X10.5Y-2", false, {{0, 3, tkGCode}, {3, 1, tkGCode}, {4, 4, tkNumber}, {8, 1, tkIdentifier}, {9, 2, tkNumber}}},
    {u"Y2", false, {{0, 1, tkGCode}, {1, 1, tkNumber}}},
    // A G word takes blanks, digits and one point; its trailing blank is its own.
    {u"G 1.5 X1", false, {{0, 6, tkGCode}, {6, 1, tkGCode}, {7, 1, tkNumber}}},
    {u"G.5", false, {{0, 1, tkNull}, {1, 2, tkNumber}}},
    {u"G1.2.3", false, {{0, 4, tkGCode}, {4, 2, tkNumber}}},
    {u"M3 S1000", false, {{0, 3, tkMCode}, {3, 1, tkGCode}, {4, 4, tkNumber}}},
    {u"MX", false, {{0, 1, tkNull}, {1, 1, tkIdentifier}}},
    {u"N10 O100 P2", false, {{0, 3, tkNOPCode}, {3, 1, tkUnknown}, {4, 4, tkNOPCode}, {8, 1, tkUnknown}, {9, 2, tkNOPCode}}},
    // Keywords are lower case and whole identifiers.
    {u"if IF abs absx", false, {{0, 2, tkKey}, {2, 1, tkUnknown}, {3, 2, tkIdentifier}, {5, 1, tkUnknown},
                                {6, 3, tkKey}, {9, 1, tkUnknown}, {10, 4, tkIdentifier}}},
    {u"#<_args.X>", false, {{0, 10, tkVariable}}},
    {u"#5 # 5", false, {{0, 2, tkVariable}, {2, 1, tkUnknown}, {3, 3, tkVariable}}},
    {u"#<abc", false, {{0, 1, tkVariable}, {1, 1, tkUnknown}, {2, 3, tkIdentifier}}},
    {u"#<", false, {{0, 1, tkVariable}, {1, 1, tkUnknown}}},
    {u"#<a>b>", false, {{0, 4, tkVariable}, {4, 1, tkIdentifier}, {5, 1, tkUnknown}}},
    // Block delete only at the line start, blanks and tabs allowed before it.
    {u"/G01", true, {{0, 4, tkBlockDelete}}},
    {u"  /G01", true, {{0, 1, tkUnknown}, {1, 1, tkUnknown}, {2, 4, tkBlockDelete}}},
    {u"\t/G1", true, {{0, 1, tkUnknown}, {1, 3, tkBlockDelete}}},
    {u"G01 /X", true, {{0, 4, tkGCode}, {4, 1, tkUnknown}, {5, 1, tkIdentifier}}},
    {u"/G01", false, {{0, 1, tkUnknown}, {1, 3, tkGCode}}},
    // Comments and strings.
    {u"(open comment", false, {{0, 13, tkComment}}},
    {u"(a)G1", false, {{0, 3, tkComment}, {3, 2, tkGCode}}},
    {u"; to the end (x)", false, {{0, 16, tkComment}}},
    {u"\"abc", false, {{0, 4, tkNull}}},
    {u"\"ab\"x", false, {{0, 4, tkString}, {4, 1, tkIdentifier}}},
    // Numbers stop before a point followed by a point.
    {u"1..2", false, {{0, 1, tkNumber}, {1, 3, tkNumber}}},
    {u"+.5-", false, {{0, 3, tkNumber}, {3, 1, tkNumber}}},
    // A trailing address letter is an identifier; the line ends at CR or LF.
    {u"G1 X", false, {{0, 3, tkGCode}, {3, 1, tkIdentifier}}},
    {u"G01\r\n", false, {{0, 3, tkGCode}}},
    {u"x_1=[2]", false, {{0, 3, tkIdentifier}, {3, 1, tkUnknown}, {4, 1, tkUnknown}, {5, 1, tkNumber}, {6, 1, tkUnknown}}},
    {u"", false, {}},
};
// clang-format on

} // namespace

TEST(GCodeHighlighter, TokensOfTheLanguageCorners) {
    for (const TTokenCase& Case : kCases) {
        const QString Line = QString::fromUtf16(Case.Line);
        SCOPED_TRACE(Line.toStdString() + (Case.BlockDelete ? " (block delete)" : ""));
        EXPECT_EQ(TokenizeGCodeLine(Line, Case.BlockDelete), Case.Tokens);
    }
}

TEST(GCodeHighlighter, EveryKeywordAndOnlyThoseInLowerCase) {
    const QStringList Keywords =
        QStringLiteral("abs,acos,and,asin,atan,break,call,cos,do,elif,else,end,endsub,eq,exists,"
                       "exp,fix,fup,ge,goto,gt,if,le,ln,lt,mod,ne,or,return,round,sin,sqrt,sub,"
                       "tan,then,while,xor")
            .split(u',');
    ASSERT_EQ(Keywords.size(), 37);
    for (const QString& K : Keywords) {
        EXPECT_TRUE(IsGCodeKeyword(K)) << K.toStdString();
        EXPECT_FALSE(IsGCodeKeyword(K.toUpper())) << K.toStdString();
        EXPECT_FALSE(IsGCodeKeyword(K + u'x')) << K.toStdString();
    }
    EXPECT_FALSE(IsGCodeKeyword(u"whil"));
}
