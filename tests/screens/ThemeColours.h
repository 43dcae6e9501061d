#pragma once
// The colours of a page as it is drawn. After a live switch of the theme a page must show
// the colours it shows when it is built in that theme: a part left in the old theme (a
// panel's fill, a knob) brings an area of a colour that the page built in the new theme
// does not have. Areas, not single pixels: values, clocks and blinking icons change between
// two looks.

#include <QHash>
#include <QImage>
#include <QStringList>

class QWidget;

namespace screens {

// Picture (Window's) with its 3D views blanked and the controls over them kept: a scene is
// drawn in the program settings' colours and from the camera the road left, not in the
// theme.
QImage WithoutScenes(const QWidget* Window, const QImage& Picture);

// How many pixels of each colour Picture holds.
using TColourAreas = QHash<QRgb, int>;
TColourAreas ColourAreas(const QImage& Picture);

// A colour must cover this many pixels (a 100 x 100 area) more than on the page built in the
// theme to count: a text that differs changes far fewer.
inline constexpr int kStaleColourArea = 10000;

// Each colour that covers kStaleColourArea pixels more of Seen than of Reference (the same
// page built in the theme), with its area and where it lies; empty when the page took the
// theme.
QStringList StaleColours(const QImage& Seen, const TColourAreas& Reference);

} // namespace screens
