#pragma once
// The window of the style designer ("/suisd"): a tool window over the main window,
// owned by the desktop, not modal, at the right edge of the screen.

#include <QWidget>

class TUIStyleDesignerFrame;

class TUIStyleDesignerView : public QWidget {
    Q_OBJECT
public:
    explicit TUIStyleDesignerView(QWidget* Desktop);
    ~TUIStyleDesignerView() override;

    TUIStyleDesignerFrame* Frame() const { return FFrame; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TUIStyleDesignerFrame* FFrame = nullptr;
    bool FPlaced = false;
};
