#pragma once
// The window of the style designer ("/suisd"): a tool window beside the main window,
// owned by the desktop, not modal.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class IDesktopManager;
class QPushButton;
class TUIStyleDesignerFrame;

// Where a window of Size goes beside the main window (frame rectangle Main), never over
// it, so that the pages it recolours stay in use: on a screen (available areas Screens)
// right of the main window, else left of it, else centred on a screen the main window
// leaves free. Beside tells whether one of these holds it; when none does (the main window
// fills the only screen), it lies in the bottom left corner of the main window's screen,
// over the page but in view, away from the menu's buttons along the top.
QPoint PlaceBesideMainWindow(const QRect& Main, const QList<QRect>& Screens, const QSize& Size, bool& Beside);

class TUIStyleDesignerView : public QWidget {
    Q_OBJECT
public:
    // Parent: the desktop window it stays over; Desktop: whose style mode it switches.
    TUIStyleDesignerView(QWidget* Parent, IDesktopManager& Desktop);
    ~TUIStyleDesignerView() override;

    TUIStyleDesignerFrame* Frame() const { return FFrame; }
    QPushButton* CloseButton() const { return FCloseButton; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TUIStyleDesignerFrame* FFrame = nullptr;
    QPushButton* FCloseButton = nullptr;
    bool FPlaced = false;
};
