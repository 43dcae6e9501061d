#pragma once
// The frame of the touch dialogs the program builds for the dialog service: a border and a
// title strip in the UI style's dialog colours, a close box in the strip that cancels, a
// body for the dialog's own controls and a row of touch buttons below it. A dialog puts its
// controls into Body(), adds its buttons with AddButton and themes its own controls in
// ApplyStyle. Before the program has a style (a dialog of the start) the built-in one is used.

#include "osSysUtils.h"

#include <QDialog>

#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TAggButton;
class TUIStyleManager;

class TTouchDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int BorderWidth = 2;
    static constexpr int TitleHeight = 38;
    static constexpr int Margin = 16;
    static constexpr int ButtonHeight = 60;
    static constexpr int ButtonMinWidth = 138;
    static constexpr int ButtonSpacing = 10;

    explicit TTouchDialog(const QString& Title, QWidget* Parent = nullptr);
    ~TTouchDialog() override;

    QLabel* TitleLabel() const { return FTitleLabel; }
    QPushButton* CloseBox() const { return FCloseBox; }

protected:
    QVBoxLayout* Body() const { return FBody; }
    // A touch button of the row: at its left end when Left (before the stretch), else after
    // the buttons added before at the right. Its action's trigger is the caller's to connect;
    // the button's width follows its caption when the style is applied.
    TAggButton* AddButton(const QString& Name, const QString& Caption, bool Left = false);
    // The width the button row needs, borders and margins included.
    int ButtonRowWidth() const;

    // Themes the frame and the buttons; a dialog adds its own controls and calls this.
    virtual void ApplyStyle(const TUIStyleManager& Style);
    void ApplyCurrentStyle();
    // Places the window in the middle of the screen at its current size.
    void CentreOnScreen();

    void paintEvent(QPaintEvent* Event) override;

private:
    QWidget* FTitlePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QPushButton* FCloseBox = nullptr;
    QVBoxLayout* FBody = nullptr;
    QHBoxLayout* FButtonRow = nullptr;
    std::vector<TAggButton*> FRowButtons;
    int FLeftButtons = 0;
    TColor FBorderColor = 0x808080;
};
