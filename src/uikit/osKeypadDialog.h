#pragma once
// The frame the small modal touch dialogs share: a title strip, a border, the numeric
// keypad below the controls, the information panel's dark colours. The dialog lays out
// its own controls and says where the keypad goes.

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class TAggButton;
class TNumericKeypad;
class TUIStyleManager;

class TKeypadDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int KeyboardAreaHeight = 230;

    ~TKeypadDialog() override;

    bool TouchKeyboardVisible() const { return FTouchKeyboardVisible; }
    void SetTouchKeyboardVisible(bool Value) { FTouchKeyboardVisible = Value; }

    QLabel* TitleLabel() const { return FTitleLabel; }
    QWidget* TouchKeyboardArea() const { return FTouchKeyboardArea; }
    TNumericKeypad* TouchKeyboard() const { return FTouchKeyboard; }

protected:
    static constexpr int BorderWidth = 2;
    static constexpr int TitleHeight = 38;

    // ClientWidth: the dialog's width, which the title strip spans.
    TKeypadDialog(QWidget* Parent, const QString& Name, int ClientWidth);

    // Shows the keypad area across the dialog from Top; the keypad is made on the first
    // call and types into Target, or into whichever edit of the dialog has the focus when
    // Target is null. Answers the height the dialog needs to hold it.
    int PlaceTouchKeyboard(int Top, QLineEdit* Target);
    void HideTouchKeyboard();

    // The colours every keypad dialog shares (background, title, Buttons, keypad); the
    // style, for the dialog's own controls, or null when none is loaded.
    const TUIStyleManager* ApplyKeypadDialogTheme(const std::vector<TAggButton*>& Buttons);

    void paintEvent(QPaintEvent* Event) override;

private:
    int FClientWidth;
    bool FTouchKeyboardVisible = false;
    QWidget* FTitlePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QWidget* FTouchKeyboardArea = nullptr;
    TNumericKeypad* FTouchKeyboard = nullptr;
};
