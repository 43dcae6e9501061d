#pragma once
// The information strip of the work pages: the last compiler message (in the error
// colour for a compiler error), scrolling when too long; a tap moves the active editor
// to the line of the compile error.

#include "osIUpdateFrame.h"
#include "osStripScroller.h"

#include <QWidget>

class IDesktopManager;
class IMachineControl;
class QLabel;

class TBaseInfoFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Desktop: the last compile message and its line.
    TBaseInfoFrame(const IMachineControl& Control, const IDesktopManager& Desktop, QWidget* Parent = nullptr);
    ~TBaseInfoFrame() override;

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override { UpdateTheme(); }
    void UpdateObjects() override;
    void UpdateTheme() override;

    // The tap: with an active editor and no job running, the editor goes to the line of
    // the compile error (none: nothing happens).
    void InfoLabelClick();

    QLabel* InfoLabel() const { return FInfoLabel; }
    const TStripScroll& Scroll() const { return FScroller.Scroll(); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    const IMachineControl& FControl;
    const IDesktopManager& FDesktop;
    QLabel* FInfoLabel;
    TStripScroller FScroller;
    bool FReadyToUpdateObjects = false;
    bool FNeedForcedUpdate = false;
    // The text colour the label was given last (invalid: none yet, or a new theme).
    QColor FInfoColor;
};
