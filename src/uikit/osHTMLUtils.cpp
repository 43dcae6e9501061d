#include "osHTMLUtils.h"

#include "osStyledWidgets.h"

#include <QColor>
#include <QLabel>
#include <QRegularExpression>

void BuildHTMLFontTag(const QString& FontName, TColor Color, int32_t Size, QString& Tag, TFontStyles Styles) {
    Tag = QStringLiteral("<FONT");
    // Qt's rich text reads the font name from the "face" attribute.
    if (!FontName.isEmpty())
        Tag += QStringLiteral(" face=\"%1\"").arg(FontName);
    if (Color != clNone) {
        const uint32_t rgb = static_cast<uint32_t>(SwapRedBlueSigned(ColorToRGB(Color)));
        Tag += QStringLiteral(" color=\"#%1\"").arg(rgb, 6, 16, QLatin1Char('0'));
    }
    // The size is in points; Qt's rich text reads a bare size attribute as an HTML
    // size step (1..7), so the point size is also given as a style.
    if (Size > 0)
        Tag += QStringLiteral(" size=\"%1\" style=\"font-size:%1pt\"").arg(Size);
    Tag += QLatin1Char('>');
    if (Styles & 0x01)
        Tag += QStringLiteral("<B>");
    if (Styles & 0x02)
        Tag += QStringLiteral("<I>");
    if (Styles & 0x04)
        Tag += QStringLiteral("<U>");
}

void UpdateHTMLabelText(const QString& Text, QLabel* Label, bool Repaint) {
    if (!Label)
        return;
    if (Label->text().trimmed() == Text.trimmed())
        return;
    if (Label->textFormat() != Qt::RichText)
        Label->setTextFormat(Qt::RichText);
    Label->setText(Text);
    if (Repaint)
        Label->repaint();
}

void UpdateHTMLStaticText(const QString& Text, QLabel* Control, bool Repaint) {
    UpdateHTMLabelText(Text, Control, Repaint);
}

QString ReadableHtml(const QString& Html, const QColor& Background) {
    // A background colour ("background-color:", "bgcolor=") is no text colour.
    static const QRegularExpression colour(
        QStringLiteral("(?<![-\\w])(color\\s*(?:=\\s*\"|:\\s*))#([0-9a-f]{6})"),
        QRegularExpression::CaseInsensitiveOption);
    QString result;
    result.reserve(Html.size());
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = colour.globalMatch(Html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QColor readable = ReadableOn(QColor(QLatin1Char('#') + m.captured(2)), Background);
        result += QStringView(Html).mid(done, m.capturedStart(2) - done);
        result += readable.name(QColor::HexRgb).mid(1).toUpper();
        done = m.capturedEnd(2);
    }
    result += QStringView(Html).mid(done);
    return result;
}
