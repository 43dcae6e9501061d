#pragma once
// The set-positions window: one row (axis letter and edit) for each axis whose program
// position the operator types, OK and Cancel, and the numeric keypad below. Entries
// are checked as units entries of the current units mode; a refused entry shows its
// dialog and the edit shows the previous value again.

#include "osNGCPositions.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class TNumericKeypad;

class TSetPositionsView : public QDialog {
    Q_OBJECT
public:
    // Place of the rows: the first row's top, the step to the next, the gap to the
    // buttons and below them.
    static constexpr int RowsTop = 10;
    static constexpr int RowStep = 37;
    static constexpr int Gap = 10;
    // The keypad area under the buttons, and what the window grows by for it.
    static constexpr int TouchKeyboardHeight = 230;
    static constexpr int TouchKeyboardGrowth = 236;

    explicit TSetPositionsView(QWidget* Parent = nullptr);
    ~TSetPositionsView() override;

    // Values by axis index (0 X .. 5 C), millimetre units.
    double Axis(int AxisIndex) const { return FAxis.at(std::size_t(AxisIndex)); }
    void SetAxis(int AxisIndex, double Value) { FAxis.at(std::size_t(AxisIndex)) = Value; }
    int AxesEnabledMask() const { return FAxesEnabledMask; }
    void SetAxesEnabledMask(int Value) { FAxesEnabledMask = Value; }
    TSetPositionsMode Mode() const { return FMode; }
    void SetMode(TSetPositionsMode Value) { FMode = Value; }
    // Set before showing; the keypad is shown by default.
    bool TouchKeyboardVisible() const { return FTouchKeyboardVisible; }
    void SetTouchKeyboardVisible(bool Value) { FTouchKeyboardVisible = Value; }

    std::array<QLabel*, 6> AxisLabels{};
    std::array<QLineEdit*, 6> AxisEdits{};
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QWidget* TouchKeyboardArea = nullptr;
    TNumericKeypad* TouchKeyboard = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void PlaceRows();
    void UpdateEdits();
    bool ReadEdit(int AxisIndex);
    void AxisEditExit(int AxisIndex);
    void AxisEditKeyDown(int AxisIndex);
    int EditIndex(QObject* Object) const;

    std::array<double, 6> FAxis{};
    int FAxesEnabledMask = 0;
    TSetPositionsMode FMode = spmd_AxisSingle;
    bool FInUpdate = false;
    bool FTouchKeyboardVisible = true;
};

// Shows the window modally at Left, Top for the request; on OK the values come back
// in Request and the answer is true. The application dimmer is off while the window
// exists and gets its mode back afterwards.
bool RunSetPositionsView(TSetPositionsRequest& Request, int Left, int Top);

// The window while RunSetPositionsView shows it; null otherwise.
TSetPositionsView* SetPositionsView();
