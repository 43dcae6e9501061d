/*
 * Asks GLX for the extension string of the X display's default screen and splits it at spaces;
 * without an X11 display the list is empty.
 */
#include "GLXDisplayExtensions.h"

#include <QGuiApplication>

#include <GL/glx.h>

QStringList GLXExtensionsOfTheDisplay() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return {};
    Display* display = x11->display();
    return QString::fromLatin1(glXQueryExtensionsString(display, DefaultScreen(display)))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
