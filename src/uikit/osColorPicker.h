#pragma once
// The program's colour picker, made for a finger: a field of hue (across) and saturation
// (down) at full brightness, a brightness bar beside it, and the colour chosen as a swatch
// with its "#RRGGBB" text, which can also be typed. The colour chooser of the dialog service
// shows it in a touch dialog; the UI style designer keeps one open.

#include "osTouchDialog.h"

#include <QColor>
#include <QWidget>

class QLineEdit;

class TColorPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int FieldWidth = 360;
    static constexpr int FieldHeight = 240;
    static constexpr int BarWidth = 56;

    explicit TColorPicker(QWidget* Parent = nullptr);
    ~TColorPicker() override;

    QColor CurrentColor() const { return FColor; }
    // Raises CurrentColorChanged when the colour differs.
    void SetCurrentColor(const QColor& Color);

    QWidget* Field() const { return FField; }
    QWidget* ValueBar() const { return FValueBar; }
    QWidget* Swatch() const { return FSwatch; }
    QLineEdit* HexEdit() const { return FHexEdit; }

    // A point of the field or the bar, as a press there chooses it.
    void ChooseInField(const QPoint& At);
    void ChooseInBar(int Y);

signals:
    void CurrentColorChanged(const QColor& Color);

private:
    void SetColor(const QColor& Color, int Hue);
    void HexEdited();
    void ShowColor();

    QWidget* FField = nullptr;
    QWidget* FValueBar = nullptr;
    QWidget* FSwatch = nullptr;
    QLineEdit* FHexEdit = nullptr;
    // The colour exactly as set or chosen; its hue, saturation and brightness place the
    // markers, kept apart so that a grey or black keeps the place it was chosen at.
    QColor FColor = Qt::black;
    int FHue = 0;
    int FSaturation = 0;
    int FValue = 0;
};

// The colour chooser of the dialog service: the picker in a touch dialog with OK and CANCEL.
class TColorChooserView : public TTouchDialog {
    Q_OBJECT
public:
    TColorChooserView(const QString& Title, const QColor& Color, QWidget* Parent = nullptr);

    TColorPicker* Picker() const { return FPicker; }
    TAggButton* OkButton() const { return FOkButton; }
    TAggButton* CancelButton() const { return FCancelButton; }

private:
    TColorPicker* FPicker;
    TAggButton* FOkButton;
    TAggButton* FCancelButton;
};

// Asks for a colour ($BBGGRR) in the chooser, as the dialog service's colour presenter:
// true with Color set on OK, false with Color untouched otherwise.
bool ShowColorChooser(const QString& Title, int32_t& Color);
