#pragma once
// The position read-out of the work pages: one row per configured axis (position,
// target, velocity, work origin), the column titles and, when asked for, the tool, feed
// and speed block under the rows. Its height follows the configured axes on every
// refresh, so a host places what lies under it after creating or refreshing it.

#include "osExceptionUtils.h"
#include "osIUpdateFrame.h"
#include "osSysUtils.h"
#include "osUnitsTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class IDesktopManager;
class IMachineControl;
class QLabel;
class QTimer;
class TAggButton;
class TAxisOriginView;
class TDROInfoFrame;
class TUIStyleManager;
enum TStateMachine : uint8_t;

enum TDROViewMode { drovm_AllAxes, drovm_OnlyLinearAxes };
// drocm_System follows the desktop's coordinates mode.
enum TDROCoordinatesMode { drocm_System, drocm_Program, drocm_Machine };
// Selects the colour of a row's values.
enum TAxisValuesState { avst_Disabled, avst_Simulator, avst_HomingDone, avst_HomingToDo };

// ---- rules -----------------------------------------------------------------------------

constexpr int DROAxisCount = 6;
using TDROAxisFlags = std::array<bool, DROAxisCount>;

// Rows shown from the board settings' axis types (X..C; 0 disabled, 5 and 6 gantry):
// X, Y, Z when not disabled; A, B, C in drovm_AllAxes when neither disabled nor gantry.
TDROAxisFlags DROPresentRows(const std::array<int32_t, DROAxisCount>& AxisTypes, TDROViewMode ViewMode);

struct TDROLayout {
    std::array<int, DROAxisCount> RowTop{}; // -1: not shown
    int InfoTop = -1;
    int ClientHeight = 0;
};
// Stacks the shown rows and then the info block from 36 pixels down, each element
// overlapping the one before by 2 pixels; the client height is 6 pixels below the last
// element (44 with none).
TDROLayout DROLayout(const TDROAxisFlags& Present, int RowHeight, bool InfoShown, int InfoHeight);

TCoordinatesMode DROResolveCoordinates(TDROCoordinatesMode Mode, TCoordinatesMode DesktopMode);

// Bit i of HomingMask is axis i (0 X .. 5 C).
TAxisValuesState DRORowState(TStateMachine State, int HomingMask, int AxisIndex);

// The column titles from the translated "POSITION" and "WORK ORIGIN".
QString DROPositionTitle(const QString& Position, TCoordinatesMode Mode);
// Parameter5220 is the G-code parameter of the active system (disconnected), OriginID
// the board's (1..9 for G54..G59.3).
QString DROOriginTitle(const QString& WorkOrigin, TStateMachine State, double Parameter5220, int OriginID);

// The work-origin button opens its dialog only in the idle, limit and safety states.
bool DROWorkOriginButtonEnabled(TStateMachine State);
// "work-part-zero-x" .. "-c" for axes 1..6, "work-part-zero" otherwise.
QString DROWorkOriginIcon(int AxisID);

// The colour role of a row's value: the position of an axis still to be homed takes
// the homing colour, everything else the state's colour.
TColor DROValueColor(const TUIStyleManager& Style, TAxisValuesState State, bool Position);

// What one refresh of the panel reads.
struct TDROInputs {
    TStateMachine State{};
    // False when reading the state or the homing mask failed: every row is disabled.
    bool StateRead = true;
    int HomingDone = 0;
    std::array<int32_t, DROAxisCount> AxisTypes{};
    TCoordinatesMode DesktopCoordinates = comdProgram;
    double Parameter5220 = 0;
    int OriginID = 0;
};

struct TDRODisplay {
    TDROAxisFlags Present{};
    std::array<TAxisValuesState, DROAxisCount> RowState{};
    TCoordinatesMode Coordinates = comdMachine;
    QString PositionTitle;
    QString OriginTitle;
};
TDRODisplay DRODisplay(const TDROInputs& In, TDROCoordinatesMode Coordinates, TDROViewMode ViewMode);
// One reading of the machine control, the board settings and the desktop.
TDROInputs ReadDROInputs(const IMachineControl& Control, const IDesktopManager& Desktop);

// ---- one axis row --------------------------------------------------------------------

class TAxisValuesFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameHeight = 60;
    // The pause between the release of the work-origin button and its dialog.
    static constexpr int ShowDialogDelay = 200;

    TAxisValuesFrame(QWidget* Parent, IMachineControl& Control);
    ~TAxisValuesFrame() override;

    int AxisID() const { return FAxisID; }
    void SetAxisID(int Value);
    int PositionDigits() const { return FPositionDigits; }
    void SetPositionDigits(int Value);
    TCoordinatesMode CoordinatesMode() const { return FCoordinatesMode; }
    TAxisValuesState State() const { return FState; }

    // The refresh the panel drives, with the machine state it read.
    void UpdateObjects(TCoordinatesMode Mode, TAxisValuesState AState, TStateMachine MachineState);

    QLabel* AxisNamePanel() const { return FAxisNamePanel; }
    QLabel* PositionLabel() const { return FValues[0].Label; }
    QLabel* TargetLabel() const { return FValues[1].Label; }
    QLabel* VelocityLabel() const { return FValues[2].Label; }
    QLabel* WorkOriginLabel() const { return FValues[3].Label; }
    QLabel* PositionGhostLabel() const { return FValues[0].Ghost; }
    QLabel* TargetGhostLabel() const { return FValues[1].Ghost; }
    QLabel* VelocityGhostLabel() const { return FValues[2].Ghost; }
    QLabel* WorkOriginGhostLabel() const { return FValues[3].Ghost; }
    TAggButton* WorkOriginButton() const { return FWorkOriginButton; }
    // The dialog last opened from this row (kept until the next press); null if none.
    TAxisOriginView* AxisOriginView() const { return FAxisOriginView.get(); }
    // A dialog is due (the button was released less than ShowDialogDelay ago).
    bool ShowDialogPending() const { return FShowDialogDue != 0; }

    // The release of the work-origin button: ignored while a dialog is due, else the
    // previous dialog goes and the new one is due ShowDialogDelay later.
    void WorkOriginButtonMouseUp();
    // The dialog timer: opens the dialog once it is due on the program clock.
    void ShowDialogTimerTimer();

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    // The work offset's read-out: a failure that repeats every tick is logged once.
    TRepeatedFailure FOffsetFailure;

    struct TValueField {
        QWidget* Panel = nullptr;
        QLabel* Ghost = nullptr;
        QLabel* Label = nullptr;
        // The value text and the digits the ghost was made for.
        QString GhostFor;
        int GhostDigits = -1;
    };
    void Arrange();
    void ShowAxisOriginView();
    void SetGhost(TValueField& Field);

    IMachineControl& FControl;
    int FAxisID = 1;
    TCoordinatesMode FCoordinatesMode = comdMachine;
    TAxisValuesState FState = avst_Disabled;
    TStateMachine FMachineState{};
    int FPositionDigits = 12;
    int64_t FShowDialogDue = 0;
    QTimer* FShowDialogTimer = nullptr;
    std::unique_ptr<TAxisOriginView> FAxisOriginView;
    QLabel* FAxisNamePanel = nullptr;
    std::array<TValueField, 4> FValues;
    // The state whose colours the values show: a palette is read only when it changes.
    std::optional<TAxisValuesState> FColoursState;
    TAggButton* FWorkOriginButton = nullptr;
};

// ---- the panel -------------------------------------------------------------------------

class TDROFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Desktop: the coordinates every read-out shows.
    TDROFrame(QWidget* Parent, IMachineControl& Control, const IDesktopManager& Desktop,
              TDROCoordinatesMode ACoordinatesMode, bool AViewInfo, TDROViewMode AViewMode);
    ~TDROFrame() override;

    TDROCoordinatesMode CoordinatesMode() const { return FCoordinatesMode; }
    bool ViewInfo() const { return FViewInfo; }
    TDROViewMode ViewMode() const { return FViewMode; }
    // The client height of the last refresh (the stacked rows and info block).
    int FrameHeight() const { return height(); }

    // Rows by axis index 0..5 (X..C).
    TAxisValuesFrame* AxisFrame(int AxisIndex) const { return FRows.at(size_t(AxisIndex)); }
    TDROInfoFrame* InfoFrame() const { return FInfoFrame; }
    QLabel* PositionLabel() const { return FPositionLabel; }
    QLabel* TargetLabel() const { return FTargetLabel; }
    QLabel* VelocityLabel() const { return FVelocityLabel; }
    QLabel* OriginLabel() const { return FOriginLabel; }

    // Where a refresh reads its inputs; unset: the machine control and the desktop.
    void SetInputsReader(std::function<TDROInputs()> Reader) { FInputsReader = std::move(Reader); }
    TDROInputs ReadInputs() const;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void ArrangeTitles();

    IMachineControl& FControl;
    const IDesktopManager& FDesktop;
    TDROCoordinatesMode FCoordinatesMode;
    bool FViewInfo;
    TDROViewMode FViewMode;
    std::function<TDROInputs()> FInputsReader;
    TDROInputs FLastInputs;
    TRepeatedFailure FReadFailure;
    QLabel* FPositionLabel = nullptr;
    QLabel* FTargetLabel = nullptr;
    QLabel* FVelocityLabel = nullptr;
    QLabel* FOriginLabel = nullptr;
    std::array<TAxisValuesFrame*, DROAxisCount> FRows{};
    TDROInfoFrame* FInfoFrame = nullptr;
};
