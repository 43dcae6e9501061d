#pragma once
// The GLX extensions as the X display's default screen reports them, asked straight
// from GLX (apart from the Qt headers: Xlib's macros clash with them).

#include <QStringList>

QStringList GLXExtensionsOfTheDisplay();
