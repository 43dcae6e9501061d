#pragma once
// Most windows take the colours of the UI style in use (osStyledWidgets.h, KeepWindowStyle),
// but some parts keep colours their window's code gives them on purpose, in every theme: a
// job's message window is white because its HTML is written for white, a file list is white
// with silver headers, a keypad lies on a fixed grey gradient. The program marks those parts,
// so that the window look leaves them (and all they hold) alone and whoever looks for a part
// left in the platform's colours by accident knows them. A marked part sets every colour it
// shows itself: it inherits nothing from the window that it could not read on.

#include <QVariant>
#include <QWidget>

inline constexpr const char* kKeepsOwnColoursProperty = "zcKeepsOwnColours";

inline void SetKeepsOwnColours(QWidget* Widget) {
    Widget->setProperty(kKeepsOwnColoursProperty, true);
}

inline bool KeepsOwnColours(const QWidget* Widget) {
    return Widget->property(kKeepsOwnColoursProperty).toBool();
}

// Widget or one of its parents up to and including Window is marked.
inline bool InOwnColours(const QWidget* Widget, const QWidget* Window) {
    for (const QWidget* w = Widget; w; w = w->parentWidget()) {
        if (KeepsOwnColours(w))
            return true;
        if (w == Window)
            break;
    }
    return false;
}
