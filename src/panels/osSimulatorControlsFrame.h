#pragma once
// The simulator's playback bar: six buttons that call the simulator's playback
// operations, a time line that shows and moves the playback position, a speed bar and,
// when the program has no samples to play, a notice in place of both bars. The frame
// keeps no playback state: each refresh reads the simulator and the machine anew, and
// what the widgets show is a pure function of that reading (SimulatorControlsDisplay).

#include "osCNCSimulatorTypes.h"
#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class IMachineControl;
class QLabel;
class QPalette;
class TAggButton;
class TAggButtonAction;
class TTrackBar;
class TUIStyleManager;

enum TSimulatorControlsButton : uint8_t {
    scbt_Start,
    scbt_Pause,
    scbt_Stop,
    scbt_Continue,
    scbt_StepBw,
    scbt_StepFw,
    scbt_Count
};

// Where a label's colour comes from; SimulatorControlsColor is the one place that
// answers it.
enum TSimulatorControlsColorRole : uint8_t { sccr_InfoTextEnabled, sccr_InfoTextDisabled, sccr_GreyText };
QColor SimulatorControlsColor(TSimulatorControlsColorRole Role, const TUIStyleManager* Style,
                              const QPalette& Palette);

// Everything a refresh reads, at one moment.
struct TSimulatorControlsState {
    bool Compiled = false;
    bool HasData = false;
    TCNCSimulatorDataStatus DataStatus = cses_Empty;
    TStateMachine MachineState = smDisconnected;
    TCNCSimulatorState State = csst_Idle;
    // The simulator's Can... of the six buttons, in TSimulatorControlsButton order.
    std::array<bool, scbt_Count> Can{};
    uint32_t CurrentTime = 0;
    uint32_t WorkEstimatedTime = 0;
    int32_t SpeedTrack = 0;
    double SpeedFactor = 1.0;
    // The operator holds the speed bar.
    bool SpeedHeld = false;
    bool FrameEnabled = true;
};

// One bar with its caption and value labels.
struct TSimulatorBarDisplay {
    bool Enabled = false;
    // Grey: the palette's button colour; else green.
    bool GutterGrey = true;
    TSimulatorControlsColorRole CaptionColor = sccr_InfoTextDisabled;
    TSimulatorControlsColorRole ValueColor = sccr_InfoTextDisabled;
    QString Value;
    bool ValueHint = false;
    int Minimum = 0;
    int Maximum = 1;
    int Thumb = 0;
    // False: the thumb stays where the operator holds it.
    bool MoveThumb = true;
    bool operator==(const TSimulatorBarDisplay&) const = default;
};

struct TSimulatorControlsDisplay {
    std::array<bool, scbt_Count> Buttons{};
    TSimulatorBarDisplay TimeLine;
    TSimulatorBarDisplay Speed;
    // The notice panel shows in place of both bars, with the notice of NoticeStatus
    // (cses_HasData: an empty text).
    bool NoticeShown = false;
    TCNCSimulatorDataStatus NoticeStatus = cses_HasData;
    bool operator==(const TSimulatorControlsDisplay&) const = default;
};

// The refresh rule.
TSimulatorControlsDisplay SimulatorControlsDisplay(const TSimulatorControlsState& S);
// What a refresh shows when it cannot read: every button off, both bars grey, the
// bars' panels shown unless the simulator is switched off by its option.
TSimulatorControlsDisplay SimulatorControlsFallback(TCNCSimulatorDataStatus Status);
// The rule over a reading that may raise (a raise gives the fallback of cses_HasData).
TSimulatorControlsDisplay SimulatorControlsDisplayOf(const std::function<TSimulatorControlsState()>& Read);
// "x1.5" for a track of 0 or more, "/6.0" below.
QString SimulatorSpeedText(int32_t SpeedTrack, double SpeedFactor);
// The translated notice of a status, as the notice label's HTML.
QString SimulatorNoticeText(TCNCSimulatorDataStatus Status);

// The reading of the running program: the project, its simulator, the last machine
// cycle's state.
TSimulatorControlsState ReadSimulatorControlsState(const IMachineControl& Control);

class TSimulatorControlsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int ButtonSize = 60;
    static constexpr int FrameWidth = 4 + scbt_Count * (ButtonSize + 4);
    static constexpr int TitleHeight = 24;
    static constexpr int BarPanelHeight = 58;
    static constexpr int FrameHeight = TitleHeight + 4 + ButtonSize + 4 + 2 * BarPanelHeight + 4;

    TSimulatorControlsFrame(QWidget* Parent, IMachineControl& Control);
    ~TSimulatorControlsFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // Tests read their own state through this instead of the machine control.
    std::function<TSimulatorControlsState()> OnReadState;

    // What a tap on a button does: the simulator's operation, then a refresh.
    void ActionMainExecute(TSimulatorControlsButton Which);

    // clang-format off
    TAggButton* Button(TSimulatorControlsButton Which) const { return FButtons[Which]; }
    TAggButtonAction* Action(TSimulatorControlsButton Which) const { return FActions[Which]; }
    QLabel* TitleLabel() const { return FTitleLabel; }
    QWidget* ToolpathTimeLinePanel() const { return FToolpathTimeLinePanel; }
    QLabel* ToolpathTimeLineLabel() const { return FToolpathTimeLineLabel; }
    QLabel* ToolpathTimeLineValue() const { return FToolpathTimeLineValue; }
    TTrackBar* ToolpathTimeLine() const { return FToolpathTimeLine; }
    QWidget* PlaybackTimePanel() const { return FPlaybackTimePanel; }
    QLabel* PlaybackTimeLabel() const { return FPlaybackTimeLabel; }
    QLabel* PlaybackTimeValue() const { return FPlaybackTimeValue; }
    TTrackBar* PlaybackTime() const { return FPlaybackTime; }
    QWidget* SimulatorInactivePanel() const { return FSimulatorInactivePanel; }
    QLabel* SimulatorInactiveLabel() const { return FSimulatorInactiveLabel; }
    bool PlaybackTimeInModify() const { return FPlaybackTimeInModify; }
    // clang-format on

    QSize sizeHint() const override { return {FrameWidth, FrameHeight}; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Retranslate();
    void Apply(const TSimulatorControlsDisplay& D);
    void ApplyBar(TTrackBar* Bar, QLabel* Caption, QLabel* Value, const TSimulatorBarDisplay& D);
    void ToolpathTimeLineChange(int Position);
    void PlaybackTimeChange(int Position);
    void PlaybackTimeDblClick();

    IMachineControl& FControl;
    // The notices of cses_DisabledByOption, cses_DisabledByCompiler and cses_Empty,
    // rebuilt at each retranslation.
    std::array<QString, 3> FStateMessages;
    bool FInUpdate = false;
    bool FPlaybackTimeInModify = false;
    std::array<TAggButton*, scbt_Count> FButtons{};
    std::array<TAggButtonAction*, scbt_Count> FActions{};
    QWidget* FTitlePanel = nullptr;
    QLabel* FTitleLabel = nullptr;
    QWidget* FToolpathTimeLinePanel = nullptr;
    QLabel* FToolpathTimeLineLabel = nullptr;
    QLabel* FToolpathTimeLineValue = nullptr;
    TTrackBar* FToolpathTimeLine = nullptr;
    QWidget* FPlaybackTimePanel = nullptr;
    QLabel* FPlaybackTimeLabel = nullptr;
    QLabel* FPlaybackTimeValue = nullptr;
    TTrackBar* FPlaybackTime = nullptr;
    QWidget* FSimulatorInactivePanel = nullptr;
    QLabel* FSimulatorInactiveLabel = nullptr;
};
