#pragma once
// The go-to-position dialog: the operator ticks axes, types their targets, chooses
// programme or machine coordinates and sends the machine there. The targets become
// machine micrometres and go to the board with the axes mask in one hold of its lock.

#include "osDesktopTypes.h"
#include "osKeypadDialog.h"

#include <QString>

#include <array>
#include <functional>

class IMachineControl;
class QLabel;
class QLineEdit;
class TAggButton;
class TAggButtonAction;
class TCheckboxFrame;
class TRadioButtonFrame;

// ---- rules -----------------------------------------------------------------------------

// An entered target: a plain number with "." as decimal point, rounded to the position
// format of Units ("%.3f" mm, "%.4f" in). False for anything else ("1,5", "nan", "").
bool GoToEntryValue(const QString& Text, TUnitsMode Units, double& Value);
// " [WCS G54]" .. " [WCS G59.3]" for origins 1..9, empty otherwise.
QString GoToWCSSuffix(int OriginID);
// The axes the board is told to move: the ticked ones that are configured.
int GoToSentMask(int AxesMask, int AxesEnabledMask);
// GO needs MDI and a ticked configured axis.
bool GoToEnabled(bool MDIAvailable, int AxesMask, int AxesEnabledMask);
// Thousandths of a value, rounded (the desktop keeps targets so).
int32_t GoToThousandths(double Value);

// The six machine targets X..C for the board (micrometres, thousandths of a degree):
// inch targets of X, Y, Z times 25.4, programme targets through ProgramToMachine (axis 1..6,
// millimetres in and out), times 1000 rounded. False, with BadAxis 0..5, when a value is
// not finite or does not fit 32 bits; nothing is then to be sent.
bool GoToMachineTargets(const std::array<double, 6>& Targets, TUnitsMode Units, TPositionMode Mode,
                        const std::function<double(int AxisID, double Target)>& ProgramToMachine,
                        std::array<int32_t, 6>& Out, int& BadAxis);

// ---- the dialog ------------------------------------------------------------------------

class TGoToPositionView : public TKeypadDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 460;

    TGoToPositionView(QWidget* Parent, IMachineControl& Control);
    ~TGoToPositionView() override;

    // Bit 0 X .. bit 5 C.
    int AxesMask() const;
    void SetAxesMask(int Value);
    // Axis 1..6: the target times 1000, rounded; 0 for other numbers.
    int32_t GetAxisValue(int AxisNumber) const;
    void SetAxisValue(int AxisNumber, int32_t Value);
    double AxisTarget(int AxisNumber) const;
    TPositionMode Mode() const { return FMode; }
    void SetMode(TPositionMode Value);

    // The desktop's remembered values in and out (Units: the current units).
    void SetValues(const TGoToPositionValues& Values);
    TGoToPositionValues Values() const;

    TRadioButtonFrame* MCSModeFrame() const { return FMCSModeFrame; }
    TRadioButtonFrame* WCSModeFrame() const { return FWCSModeFrame; }
    TCheckboxFrame* AxisEnabledFrame(int Index) const { return FAxisEnabledFrames[size_t(Index)]; }
    QLineEdit* AxisEdit(int Index) const { return FAxisEdits[size_t(Index)]; }
    TAggButtonAction* GotoPositionAction() const { return FGotoPositionAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }

    void UpdateActions();

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormShow();
    void ApplyTheme();
    void Refresh();
    // Takes the edit's text as the axis' target; false after the entry dialog.
    bool AxisEditExit(int Index);
    void GoToExecute();

    IMachineControl& FControl;
    std::array<bool, 6> FAxisEnable{};
    std::array<double, 6> FAxisValue{};
    TPositionMode FMode = pomdProgram;
    bool FInUpdate = false;

    QLabel* FCoordinateSystemLabel = nullptr;
    TRadioButtonFrame* FMCSModeFrame = nullptr;
    TRadioButtonFrame* FWCSModeFrame = nullptr;
    QLabel* FTargetPositionsLabel = nullptr;
    std::array<TCheckboxFrame*, 6> FAxisEnabledFrames{};
    std::array<QWidget*, 6> FAxisPanels{};
    std::array<QLineEdit*, 6> FAxisEdits{};
    TAggButtonAction* FGotoPositionAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
    TAggButton* FGotoPositionButton = nullptr;
    TAggButton* FCancelButton = nullptr;
};

// Shows the dialog modally with Values; true (Values updated) after the board took the go-to.
bool ShowGoToPositionView(QWidget* Parent, IMachineControl& Control, TGoToPositionValues& Values);
