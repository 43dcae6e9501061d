#pragma once
// The refresh contract of every screen frame and page: the desktop and the pages tell
// their frames to refresh through it. QWidget-based frames inherit it beside QWidget;
// the frame's owner keeps it alive, never the interface.

class QWidget;

class IUpdateFrame {
public:
    // After the frame's page has been made the current view and shown.
    virtual void UpdateAfterSoftOnShow() = 0;
    // After the settings or the access level that shape the frame have changed.
    virtual void UpdateConfiguration() = 0;
    // On every tick of the desktop's refresh: update the displayed values.
    virtual void UpdateObjects() = 0;
    // After the UI style has changed.
    virtual void UpdateTheme() = 0;

protected:
    ~IUpdateFrame() = default;
};

// Each helper calls its operation on Frame when Frame is not null, implements
// IUpdateFrame, and, with OnlyVisible, is visible on screen (QWidget::isVisible: it and
// all its parents are shown). Otherwise it does nothing.
void UpdateFrameAfterSoftOnShow(QWidget* Frame, bool OnlyVisible);
void UpdateFrameConfiguration(QWidget* Frame, bool OnlyVisible);
void UpdateFrameObjects(QWidget* Frame, bool OnlyVisible);
void UpdateFrameTheme(QWidget* Frame, bool OnlyVisible);
