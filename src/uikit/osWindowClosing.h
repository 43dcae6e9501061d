#pragma once
// How the operator leaves a window on a touch panel that has neither a keyboard (no Esc) nor a
// window manager (no title bar): by a control of the window whose press closes it. The program
// marks those controls, and the windows that close by themselves once their work ends (the
// busy views), so that whoever checks that every window can be left by a touch knows them.

#include <QVariant>
#include <QWidget>

// What a press on a closing control does besides closing the window.
enum TWindowCloser {
    wclLeaves,  // nothing: CLOSE, CANCEL, NO, EXIT, a message's OK, a close box
    wclAnswers, // it carries out what the window asks first: YES, SET, CONTINUE, STOP
};

inline constexpr const char* kClosesWindowProperty = "zcClosesWindow";
inline constexpr const char* kClosesByItselfProperty = "zcClosesByItself";

// A press on Control always closes its window.
inline void SetClosesWindow(QWidget* Control, TWindowCloser How = wclLeaves) {
    Control->setProperty(kClosesWindowProperty, QVariant::fromValue(int(How)));
}

inline bool ClosesWindow(const QWidget* Control) {
    return Control->property(kClosesWindowProperty).isValid();
}

inline TWindowCloser WindowCloser(const QWidget* Control) {
    return TWindowCloser(Control->property(kClosesWindowProperty).toInt());
}

// While On, Window closes by itself when its work ends, and no touch is needed to leave it.
inline void SetClosesByItself(QWidget* Window, bool On) {
    Window->setProperty(kClosesByItselfProperty, On);
}

inline bool ClosesByItself(const QWidget* Window) {
    return Window->property(kClosesByItselfProperty).toBool();
}
