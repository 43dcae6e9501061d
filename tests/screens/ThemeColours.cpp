/*
 * Finds the parts of a page still drawn in an old theme by comparing colour areas. WithoutScenes
 * blacks out the visible 3D views of a window's grab, keeping the widgets laid over them.
 * ColourAreas counts the pixels of each colour. StaleColours counts the seen picture the same way,
 * keeps each colour whose count exceeds the reference's by at least kStaleColourArea, then scans
 * the picture again to find the rectangle each such colour spans.
 */
#include "ThemeColours.h"

#include "osGLRenderWidget.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRegion>

namespace screens {

QImage WithoutScenes(const QWidget* Window, const QImage& Picture) {
    // The grab is converted to RGB32 first, so the painter below always draws into a format it
    // supports and the pixels can be read as QRgb.
    QImage image = Picture.convertToFormat(QImage::Format_RGB32);
    const auto rectIn = [Window](const QWidget* W) {
        return QRect(W->mapTo(Window, QPoint(0, 0)), W->size());
    };
    const QList<QWidget*> widgets = Window->findChildren<QWidget*>();
    for (const TGLRenderWidget* scene : Window->findChildren<TGLRenderWidget*>()) {
        if (!scene->isVisible())
            continue;
        const QRect area = rectIn(scene);
        // The blank region starts as the whole scene. Each visible widget wholly inside it is cut
        // out, so controls floating over the scene keep their pixels. Ancestors of the scene are
        // skipped because they contain the scene, and cutting them out would leave nothing to
        // blank.
        QRegion blank(area);
        for (const QWidget* w : widgets)
            if (w->isVisible() && w != scene && !w->isAncestorOf(scene) && area.contains(rectIn(w)))
                blank -= rectIn(w);
        QPainter painter(&image);
        for (const QRect& r : blank)
            painter.fillRect(r, Qt::black);
    }
    return image;
}

TColourAreas ColourAreas(const QImage& Picture) {
    const QImage image = Picture.convertToFormat(QImage::Format_RGB32);
    TColourAreas areas;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++areas[line[x] | 0xFF000000u];
    }
    return areas;
}

QStringList StaleColours(const QImage& Seen, const TColourAreas& Reference) {
    const QImage image = Seen.convertToFormat(QImage::Format_RGB32);
    const TColourAreas seen = ColourAreas(image);
    QHash<QRgb, QRect> stale;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() - Reference.value(it.key()) >= kStaleColourArea)
            stale.insert(it.key(), QRect());
    if (stale.isEmpty())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (auto it = stale.find(line[x] | 0xFF000000u); it != stale.end())
                *it |= QRect(x, y, 1, 1);
    }
    QStringList lines;
    for (auto it = stale.cbegin(); it != stale.cend(); ++it) {
        const QRect& r = it.value();
        lines << QStringLiteral(
                     "%1 over %2 px within (%3, %4, %5 x %6), %7 px on the page built in the theme")
                     .arg(QColor(it.key()).name())
                     .arg(seen.value(it.key()))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(Reference.value(it.key()));
    }
    // Sorted because QHash gives no fixed order, so the same findings always read the same.
    lines.sort();
    return lines;
}

} // namespace screens
