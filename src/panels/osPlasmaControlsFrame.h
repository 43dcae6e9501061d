#pragma once
// The plasma parameters panel: the torch height control as the board reports it (arc
// voltages, piercing delay and heights, pierce counter, the torch cycle's phase, why THC
// is off) and the operator's trims of the running cut by fixed steps. What it shows is a
// pure rule of one reading (PlasmaControlsDisplay); a trim writes through the machine
// control and shows only when the board reports it back.

#include "osCNCInfoFrame.h"
#include "osIUpdateFrame.h"
#include "osOverrideWriter.h"
#include "osUnitsTypes.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class IMachineControl;
class QLabel;
class TAggButton;
class TAggButtonAction;

// The rows, top to bottom; the first four carry a trim (by TPlasmaTrim).
enum TPlasmaRow : uint8_t {
    plrw_VoltageReference,
    plrw_PiercingDelay,
    plrw_PiercingHeight,
    plrw_WorkingHeight,
    plrw_PiercingCounter,
    plrw_TrackInProcess,
    plrw_Phase,
    plrw_ControlMode,
    plrw_VoltageActual,
    plrw_StateReason,
    plrw_Count
};

// A trim's step and limits (tenths of a volt, ms, micrometres).
struct TPlasmaTrimInfo {
    int32_t Step;
    int32_t Minimum;
    int32_t Maximum;
};
TPlasmaTrimInfo PlasmaTrimInfo(TPlasmaTrim Trim);

// The offset a step writes: Current + Step computed in 32 bits and clamped to the limits,
// so a trim beyond a limit (written by another client) goes to the nearer limit and never
// wraps across; none when that is Current (already at its limit).
std::optional<int16_t> PlasmaTrimTarget(int32_t Current, int32_t Step, int32_t Minimum, int32_t Maximum);

// One reading of the machine.
struct TPlasmaControlsState {
    int State = 0; // TStateMachine
    bool ReadFailed = false;
    TUnitsMode Units = unmdMM;
    int32_t VoltageReference = 0;
    int32_t VoltageActual = 0;
    std::array<int32_t, pltr_Count> Offsets{}; // by TPlasmaTrim
    int32_t PiercingDelay = 0;
    int32_t PiercingHeight = 0;
    int32_t WorkingHeight = 0;
    int32_t PiercingCounter = 0;
    int32_t Phase = 0;
    int32_t ControlMode = 0;
    int32_t Reason = 0;
    bool ThcControllingZ = false;
    int32_t CurrentPoint = -1; // start/resume point of the running command; -1 none
    int32_t PointCount = 0;
    // Translates the fixed texts (identity when unset).
    TTranslate Translate;
};

struct TPlasmaRowDisplay {
    QString Value;
    TCNCInfoColorRole CaptionRole = cicrDisabled;
    TCNCInfoColorRole ValueRole = cicrDisabled;
    QString Minus; // trim labels (trim rows)
    QString Plus;
    bool ButtonsEnabled = false;
    bool operator==(const TPlasmaRowDisplay&) const = default;
};
using TPlasmaControlsDisplay = std::array<TPlasmaRowDisplay, plrw_Count>;

TPlasmaControlsDisplay PlasmaControlsDisplay(const TPlasmaControlsState& S);

// "PIERCING HEIGHT [mm]" and "WORKING HEIGHT [mm]" (or "in") for the units mode.
QString PlasmaHeightCaption(const QString& Caption, TUnitsMode Units);

class TPlasmaControlsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameWidth = 374;

    TPlasmaControlsFrame(QWidget* Parent, IMachineControl& Control);
    ~TPlasmaControlsFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // Tests read the machine through this instead of the machine control.
    std::function<TPlasmaControlsState()> OnReadState;

    QLabel* ValueLabel(TPlasmaRow Row) const { return FRows[Row].Value; }
    QLabel* CaptionLabel(TPlasmaRow Row) const { return FRows[Row].Caption; }
    QLabel* MinusLabel(TPlasmaTrim Trim) const { return FRows[Trim].Minus; }
    QLabel* PlusLabel(TPlasmaTrim Trim) const { return FRows[Trim].Plus; }
    TAggButtonAction* Action(TPlasmaTrim Trim, bool Plus) const { return FActions[Trim][Plus ? 1 : 0]; }
    TAggButton* Button(TPlasmaTrim Trim, bool Plus) const { return FButtons[Trim][Plus ? 1 : 0]; }

    // One step of a trim: the eight actions' handler.
    void ActionMainExecute(TPlasmaTrim Trim, bool Plus);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct TRow {
        QLabel* Caption = nullptr;
        QLabel* Value = nullptr;
        QLabel* Minus = nullptr;
        QLabel* Plus = nullptr;
    };
    TPlasmaControlsState ReadState() const;
    void Layout();

    IMachineControl& FControl;
    QWidget* FStatesPanel = nullptr;
    QLabel* FTitle = nullptr;
    std::array<TRow, plrw_Count> FRows{};
    std::array<std::array<TAggButton*, 2>, pltr_Count> FButtons{};
    std::array<std::array<TAggButtonAction*, 2>, pltr_Count> FActions{};
    bool FInLayout = false;
};
