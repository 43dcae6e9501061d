#pragma once
// HTML text of the rich-text labels: the opening font tag and a setter that leaves
// unchanged labels alone (panels refresh every cycle).

#include <QString>

#include "osSysUtils.h"

class QColor;
class QLabel;

// Tag = "<FONT" [face="FontName"] [color="#rrggbb"] [size="Size" style="font-size:Sizept"]
// ">" followed by
// "<B>", "<I>", "<U>" for style bits 0, 1, 2. The caller closes the tags. No color
// attribute for clNone; a system colour is resolved to its RGB value first.
void BuildHTMLFontTag(const QString& FontName, TColor Color, int32_t Size, QString& Tag, TFontStyles Styles);

// Sets the label's rich text only when its present text and Text differ once their
// surrounding blanks are removed; repaints at once when Repaint. A null label is ignored.
void UpdateHTMLabelText(const QString& Text, QLabel* Label, bool Repaint);
void UpdateHTMLStaticText(const QString& Text, QLabel* Control, bool Repaint);

// Html with every colour it names ('color="#rrggbb"', 'color:#rrggbb') made readable on
// Background (ReadableOn): the texts' colours keep their meaning on every theme's form.
QString ReadableHtml(const QString& Html, const QColor& Background);
