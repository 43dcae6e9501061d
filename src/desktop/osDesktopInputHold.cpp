#include "osDesktopInputHold.h"

#include "osSysUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

TDesktopInputHold::TDesktopInputHold(QWidget* Window) : FWindow(Window) {}

TDesktopInputHold::~TDesktopInputHold() {
    if (FDepth > 0)
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
}

void TDesktopInputHold::Begin() {
    if (FDepth++ > 0)
        return;
    // Installed only while holding, so input at other times pays nothing. A compile wait
    // installs its own filter (Esc aborts) after this one, so it still sees every key.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void TDesktopInputHold::End() {
    if (FDepth == 0 || --FDepth > 0)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TDesktopInputHold::IsOperatorInput(int Type) {
    if (IsMouseOrTouchInput(Type))
        return true;
    switch (Type) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool TDesktopInputHold::InFencedWindow(QObject* Receiver) const {
    if (!FWindow)
        return false;
    QWidget* fenced = FWindow->window();
    if (Receiver->isWidgetType())
        return static_cast<QWidget*>(Receiver)->window() == fenced;
    // The window system's input reaches the window first, then the widget under it.
    return Receiver->isWindowType() && static_cast<QWindow*>(Receiver) == fenced->windowHandle();
}

bool TDesktopInputHold::eventFilter(QObject* Watched, QEvent* Event) {
    return FDepth > 0 && IsOperatorInput(Event->type()) && InFencedWindow(Watched);
}
