/*
 * Checks how TBlinkText turns text marked with <BLINK> into HTML for two phases. Render with true
 * drops the marks. Render with false wraps each marked part in a transparent span, which ends at
 * </BLINK>, at the first other closing tag, or at the end of the text. The object holds the
 * current text and phase. SetText starts a text visible, and Toggle flips the phase only while the
 * text has marked parts and blinking is enabled. Each phase shown goes to a callback or a QLabel.
 */
#include "osBlinkText.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

TEST(BlinkText, RenderReplacesTheMarks) {
    // Opening tag of the hidden phase. The expected texts build on it, so each case shows only
    // where the span goes.
    const QString hide = QStringLiteral("<span style=\"color:transparent\">");
    struct Case {
        const char* text;
        const char* visible;
        QString hidden;
    } cases[] = {
        {"plain <B>text</B>", "plain <B>text</B>", QStringLiteral("plain <B>text</B>")},
        {"<B>Ok</B><BR><BLINK>new!", "<B>Ok</B><BR>new!", "<B>Ok</B><BR>" + hide + "new!</span>"},
        {"<FONT color=\"#FF0000\"><B><BLINK>Err</BLINK></B></FONT>",
         "<FONT color=\"#FF0000\"><B>Err</B></FONT>",
         "<FONT color=\"#FF0000\"><B>" + hide + "Err</span></B></FONT>"},
        {"a<blink>b</Blink>c<BLINK>d</BLINK>e", "abcde", "a" + hide + "b</span>c" + hide + "d</span>e"},
        {"x</BLINK>y", "xy", QStringLiteral("xy")},
        {"<BLINK>a<BLINK>b</BLINK>c</BLINK>", "abc", hide + "ab</span>c"},
        {"<BLINK></BLINK>", "", hide + "</span>"},
        {"<P><B>Ok</B><BR><BLINK>new!</P>", "<P><B>Ok</B><BR>new!</P>",
         "<P><B>Ok</B><BR>" + hide + "new!</span></P>"},
        {"<BLINK>a</b> </P>", "a</b> </P>", hide + "a</span></b> </P>"},
    };
    // The table covers tag case, nesting and stray closes. Marks match in any case, a second open
    // inside a part is dropped, and a close with no open part is removed.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TBlinkText::Render(text, true), QString::fromUtf8(c.visible)) << c.text;
        EXPECT_EQ(TBlinkText::Render(text, false), c.hidden) << c.text;
    }
}

TEST(BlinkText, TogglesOnlyWithBlinkPartsAndWhileEnabled) {
    TBlinkText blink;
    QStringList shown;
    blink.SetCallback([&](const QString& html) { shown << html; });
    // SetCallback reports the current text at once, empty here, so the list starts with one entry.
    ASSERT_EQ(shown, QStringList{QString()});

    blink.SetText(QStringLiteral("<B>Connected</B>"));
    EXPECT_FALSE(blink.IsBlinking());
    blink.Toggle();
    EXPECT_TRUE(blink.PartsVisible());
    // One entry comes from SetCallback and one from SetText. The Toggle on a text with no marked
    // parts neither flips the phase nor reports.
    EXPECT_EQ(shown.size(), 2);

    blink.SetText(QStringLiteral("A<BLINK>B</BLINK>"));
    EXPECT_TRUE(blink.IsBlinking());
    blink.Toggle();
    EXPECT_FALSE(blink.PartsVisible());
    // The callback receives the hidden rendering of the current text.
    EXPECT_EQ(shown.last(), TBlinkText::Render(blink.Text(), false));

    // Switching off shows the parts again and stops the timer.
    blink.SetBlinkEnabled(false);
    EXPECT_FALSE(blink.IsBlinking());
    EXPECT_TRUE(blink.PartsVisible());
    // Disabling reports the visible rendering, with the marks removed.
    EXPECT_EQ(shown.last(), QStringLiteral("AB"));
    blink.Toggle();
    // Toggle while blinking is disabled leaves the parts shown.
    EXPECT_TRUE(blink.PartsVisible());

    blink.SetBlinkEnabled(true);
    EXPECT_TRUE(blink.IsBlinking());
    // Hides the parts, so the SetText below has a hidden phase to reset.
    blink.Toggle();
    // A new text starts visible.
    blink.SetText(QStringLiteral("C<BLINK>D"));
    EXPECT_TRUE(blink.PartsVisible());
    EXPECT_EQ(shown.last(), QStringLiteral("CD"));
}

namespace {
// Paints the label onto a white ARGB image and counts the pixels whose grey value is below 128, so
// a transparent part adds none.
int DarkPixels(QLabel& label) {
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}
} // namespace

// The hidden part really disappears from a label, and keeps its place.
TEST(BlinkText, HiddenPartIsNotDrawnInALabel) {
    QLabel label;
    label.setAutoFillBackground(false);
    // Black text on white makes the visible glyphs count as dark and leaves a transparent part
    // uncounted.
    label.setStyleSheet(QStringLiteral("QLabel { color: black; background: white; }"));
    label.resize(300, 40);
    TBlinkText blink;
    blink.SetLabel(&label);
    blink.SetText(QStringLiteral("<BLINK>WWWW</BLINK>"));
    EXPECT_GT(DarkPixels(label), 0);
    const QSize visibleHint = label.sizeHint();
    blink.Toggle();
    EXPECT_EQ(DarkPixels(label), 0);
    // The transparent span keeps the layout, so the size hint is the same in both phases.
    EXPECT_EQ(label.sizeHint(), visibleHint);
    blink.Toggle();
    EXPECT_GT(DarkPixels(label), 0);

    // An unclosed part inside a paragraph: only that part goes.
    label.resize(300, 60);
    blink.SetText(QStringLiteral("<P align=\"center\"><B>OK</B><BR><BLINK>WWWW</P>"));
    const int visible = DarkPixels(label);
    blink.Toggle();
    const int hidden = DarkPixels(label);
    EXPECT_GT(hidden, 0);
    // Fewer dark pixels but not zero: the bold OK stays while the unclosed part goes.
    EXPECT_LT(hidden, visible);
}
