#pragma once
// The home page's preview tile: an empty frame whose one panel hosts the 3D view while the
// home page is shown. The desktop moves the view in and out; the frame itself refreshes
// nothing.

#include "osIUpdateFrame.h"

#include <QWidget>

// A panel that keeps every child widget over its whole client area, whether the child was
// added to it with a layout or only re-parented into it.
class TClientAlignedPanel : public QWidget {
    Q_OBJECT
public:
    explicit TClientAlignedPanel(QWidget* Parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void childEvent(QChildEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void AlignChildren();
};

class TProjectPreviewFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    explicit TProjectPreviewFrame(QWidget* Parent = nullptr);

    // Where the 3D view goes on the home page.
    QWidget* AreaClient() const { return FAreaClient; }

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    void UpdateObjects() override {}
    void UpdateTheme() override {}

private:
    TClientAlignedPanel* FAreaClient;
};
