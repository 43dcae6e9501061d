// The small setters of plain widgets shared by the screens.

#include "osStyledWidgets.h"

#include "osHTMLUtils.h"

#include "ZcScreenAudit.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// SetEditAlignment's second argument picks the alignment (1 right, 2 centre, 0 unchanged), and the
// next two set only the left and right text margins.
TEST(EditAlignment, SetsAlignmentAndMargins) {
    QLineEdit edit;
    edit.setTextMargins(1, 2, 3, 4);
    SetEditAlignment(&edit, 1, 5, 7);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    // From margins (1, 2, 3, 4), the left becomes 5 and the right 7, while the top 2 and the
    // bottom 4 are kept as they were.
    EXPECT_EQ(edit.textMargins(), QMargins(5, 2, 7, 4));
    // A new alignment replaces the old one rather than adding to it, so right is no longer set.
    SetEditAlignment(&edit, 2, 0, 0);
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(edit.alignment() & Qt::AlignRight);
    SetEditAlignment(&edit, 0, 9, 9); // 0 keeps the alignment
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
    EXPECT_EQ(edit.textMargins(), QMargins(9, 2, 9, 4));
    SetEditAlignment(nullptr, 1, 0, 0); // no edit: nothing happens
}

// The audit's own ratio, worked out apart from the program's.
double Ratio(const QColor& A, const QColor& B) {
    return zctest::ContrastRatio(A, B);
}

TEST(ReadableColours, AnAccentIsMovedJustEnoughAndKeepsItsHue) {
    struct Case {
        const char* What;
        QColor Accent, Background;
        bool Lighter; // moved towards white, else towards black
    };
    // Each accent fails the 4.5 ratio against its background before the call, so every case tests
    // a real move: two towards black on light backgrounds and two towards white on the dark one.
    const Case cases[] = {
        {"red on white", QColor(0xFF, 0x00, 0x00), QColor(Qt::white), false},
        {"red on the dark form", QColor(0xFF, 0x00, 0x00), QColor(0x1E, 0x22, 0x27), true},
        {"blue on the dark form", QColor(0x00, 0x00, 0xFF), QColor(0x1E, 0x22, 0x27), true},
        {"sky blue on the light form", QColor(0x00, 0x80, 0xFF), QColor(0xE3, 0xE7, 0xEC), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_LT(Ratio(c.Accent, c.Background), 4.5);
        const QColor readable = ReadableOn(c.Accent, c.Background);
        EXPECT_GE(Ratio(readable, c.Background), 4.5);
        // Just enough: a step less would not read.
        EXPECT_LT(Ratio(readable, c.Background), 5.5) << readable.name().toStdString();
        // The hue may drift by at most 0.02 on Qt's 0 to 1 hue scale, so the colour stays the same
        // colour.
        EXPECT_NEAR(readable.hslHueF(), c.Accent.hslHueF(), 0.02);
        // Lighter or darker is judged by HSL lightness, and it must match the side that the case
        // names.
        EXPECT_EQ(readable.lightnessF() > c.Accent.lightnessF(), c.Lighter);
    }
    // What reads already stays as it is.
    EXPECT_EQ(ReadableOn(QColor(Qt::black), QColor(Qt::white)), QColor(Qt::black));
    // Light on near black is left alone too, so nothing is moved when the ratio already holds,
    // whichever way the contrast runs.
    EXPECT_EQ(ReadableOn(QColor(0x0A, 0x9F, 0xFF), QColor(0x12, 0x14, 0x17)), QColor(0x0A, 0x9F, 0xFF));
}

TEST(ReadableColours, HtmlTextColoursAreMadeReadableButNotBackgrounds) {
    const QColor dark(0x1E, 0x22, 0x27);
    const QString html = QStringLiteral("<FONT color=\"#0000FF\">a</FONT><span style=\"color:#FF0000;"
                                        " background-color:#C0DCC0\">b</span><td bgcolor=\"#FFFFFF\">c</td>");
    const QString readable = ReadableHtml(html, dark);
    // The lookbehind skips a "color" preceded by a hyphen or a word character, so background-color
    // and bgcolor are not matched. Only the attribute form color="# and the style form color:#
    // count, each followed by six upper-case hex digits.
    const QRegularExpression texts(QStringLiteral("(?<![-\\w])color(?:=\"|:)#([0-9A-F]{6})"));
    int found = 0;
    for (auto it = texts.globalMatch(readable); it.hasNext(); ++found)
        EXPECT_GE(Ratio(QColor(QLatin1Char('#') + it.next().captured(1)), dark), 4.5);
    // The two matches are the FONT attribute and the span's colour, and both must be written in
    // upper-case hex; a lower-case result would not match, and the count would drop.
    EXPECT_EQ(found, 2);
    // Background colours pass through untouched, even where they would not read on dark.
    EXPECT_TRUE(readable.contains(QStringLiteral("background-color:#C0DCC0")));
    EXPECT_TRUE(readable.contains(QStringLiteral("bgcolor=\"#FFFFFF\"")));
    // The text and tags after the last colour are kept intact.
    EXPECT_TRUE(readable.endsWith(QStringLiteral(">c</td>")));
}

} // namespace
