/*
 * Tests the HTML helpers: the font tag builder, checked both for its exact text and for being read
 * back by Qt rich text, and the label updaters, checked for which text they set and when they
 * repaint. Tests that need palette colours, fonts or real painting skip themselves when no GUI
 * application is running.
 */
#include "osHTMLUtils.h"

#include "ZcTestEnv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
// qobject_cast yields null both when there is no application object and when the application is a
// plain core application.
bool HasGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

TEST(HTMLText, BuildHTMLFontTag) {
    struct Case {
        const char* name;
        TColor color;
        int32_t size;
        TFontStyles styles;
        const char* tag;
    };
    // The face, colour, size and style attributes appear in that order and only when set. A size
    // of 0 or below is left out, and a positive size adds both a size attribute and a matching
    // point-size style. The colour keeps red in the low byte, so 0x00563412 becomes #123456. Style
    // bit 1 adds <B>, bit 2 adds <I>, bit 4 adds <U>, and bit 8 adds nothing.
    const Case cases[] = {
        {"", clNone, 0, 0, "<FONT>"},
        {"Tahoma", clNone, 24, 0, "<FONT face=\"Tahoma\" size=\"24\" style=\"font-size:24pt\">"},
        {"", 0x0000FFFF, 0, 0, "<FONT color=\"#ffff00\">"}, // yellow: red and green
        {"", 0x000000FF, 0, 0, "<FONT color=\"#ff0000\">"},
        {"", 0x00000000, 0, 0, "<FONT color=\"#000000\">"},
        {"Arial", 0x00563412, 10, 0x07,
         "<FONT face=\"Arial\" color=\"#123456\" size=\"10\" style=\"font-size:10pt\"><B><I><U>"},
        {"", clNone, -3, 0x02, "<FONT><I>"},
        {"", clNone, 0, 0x05, "<FONT><B><U>"},
        {"", clNone, 0, 0x08, "<FONT>"}, // strike-out has no tag
    };
    for (const Case& c : cases) {
        // Starts from a non-empty string so the expectation shows the tag replaces the old text
        // rather than appending to it.
        QString tag = QStringLiteral("stale");
        BuildHTMLFontTag(QString::fromLatin1(c.name), c.color, c.size, tag, c.styles);
        EXPECT_EQ(tag, QString::fromLatin1(c.tag)) << c.tag;
    }
}

TEST(HTMLText, SystemColourIsResolvedBeforeFormatting) {
    if (!HasGuiApplication())
        GTEST_SKIP() << "system colours need a GUI application";
    // The palette is saved and restored around the call so later tests see the original colours.
    // The expected tag carries the Highlight colour set here.
    QPalette pal = QGuiApplication::palette();
    const QPalette saved = pal;
    pal.setColor(QPalette::Highlight, QColor(0x11, 0x22, 0x33));
    QGuiApplication::setPalette(pal);
    QString tag;
    BuildHTMLFontTag(QString(), static_cast<TColor>(0xFF00000Du), 0, tag, 0);
    QGuiApplication::setPalette(saved);
    EXPECT_EQ(tag, QStringLiteral("<FONT color=\"#112233\">"));
}

TEST(HTMLText, FontTagIsReadByQtRichText) {
    if (!HasGuiApplication())
        GTEST_SKIP() << "fonts need a GUI application";
    QString tag;
    BuildHTMLFontTag(QStringLiteral("Tahoma"), 0x000000FF, 24, tag, 0x01);
    QTextDocument doc;
    // Closes the bold and font elements the tag opened; style bit 1 is what opened the <B>.
    doc.setHtml(tag + QStringLiteral("x</B></FONT>"));
    QTextCursor cursor(&doc);
    // A cursor's char format is that of the character before it, so position 1 reads the format of
    // the x.
    cursor.setPosition(1);
    const QTextCharFormat format = cursor.charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Tahoma")});
    EXPECT_EQ(format.fontPointSize(), 24);
    EXPECT_EQ(format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
}

namespace {
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returns false so every paint still reaches the label; the filter only counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

TEST(HTMLText, UpdateLabelOnlyWhenTheTrimmedTextsDiffer) {
    if (!HasGuiApplication())
        GTEST_SKIP() << "labels need a GUI application";
    QLabel label;
    label.resize(200, 40);
    label.show();
    // Paint events reach only an exposed window, so the test waits for exposure and then drains
    // the pending first paints before counting starts.
    ASSERT_TRUE(zctest::WaitUntil([&] { return label.windowHandle() && label.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    PaintCounter counter;
    label.installEventFilter(&counter);

    UpdateHTMLabelText(QStringLiteral("  <B>On</B> "), &label, true);
    EXPECT_EQ(label.text(), QStringLiteral("  <B>On</B> ")); // as given
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    EXPECT_EQ(counter.paints, 1); // repainted at once, before any event processing

    const int paints = counter.paints;
    UpdateHTMLabelText(QStringLiteral("<B>On</B>"), &label, true); // same once trimmed
    EXPECT_EQ(label.text(), QStringLiteral("  <B>On</B> "));
    EXPECT_EQ(counter.paints, paints);

    UpdateHTMLStaticText(QStringLiteral("<B>Off</B>"), &label, false);
    EXPECT_EQ(label.text(), QStringLiteral("<B>Off</B>"));
    EXPECT_EQ(counter.paints, paints); // no immediate repaint without the flag

    UpdateHTMLStaticText(QStringLiteral("<B>On</B>"), &label, true);
    EXPECT_EQ(label.text(), QStringLiteral("<B>On</B>"));
    // With the flag set, the changed text is painted before the call returns.
    EXPECT_GT(counter.paints, paints);

    UpdateHTMLabelText(QStringLiteral("x"), nullptr, true); // ignored
}
