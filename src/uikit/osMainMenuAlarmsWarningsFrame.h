#pragma once
// The alarms strip in every page's corner: a home button and, while the board has an
// alarm (or else a warning) pending, a blinking alarms (warnings) button that opens the
// alarms and warnings view, or resets the alarms (warnings) when held for 750 ms.

#include "osCNCTypes.h"
#include "osDesktopTypes.h"
#include "osIUpdateFrame.h"
#include "osSysUtils.h"

#include <QWidget>

#include <functional>

class IDesktopManager;
class IMachineControl;
class TAggButton;
class TAggButtonAction;

// Which of the two alarm buttons show: at most one, alarms first, none while compiling
// or not connected.
struct TAlarmsStripActions {
    bool Alarms = false;
    bool Warnings = false;
    bool operator==(const TAlarmsStripActions&) const = default;
};
TAlarmsStripActions AlarmsStripActions(bool InCompiling, TConnectionState State, bool AlarmsInBuffer,
                                       bool WarningsInBuffer);
// The blinking icon colour at Now (program clock ms): white for the first half of each
// 700 ms, then BlinkColor; clNone (the icon's own colours) when not enabled.
TColor AlarmsStripIconColor(bool Enabled, TColor BlinkColor, int64_t Now);

class TMainMenuAlarmsWarningsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr uint32_t ResetPressTime = 750;
    static constexpr TColor AlarmBlinkColor = 0x0000FF;   // red
    static constexpr TColor WarningBlinkColor = 0x00A5FF; // orange

    // Reads the machine from Control's record and resets its alarms and warnings.
    // Desktop: where the home button goes.
    TMainMenuAlarmsWarningsFrame(IMachineControl& Control, IDesktopManager& Desktop,
                                 QWidget* Parent = nullptr);
    ~TMainMenuAlarmsWarningsFrame() override;

    // Asked before the home action leaves the page (Accepted comes in true).
    TGoToMainHomeQueryEvent OnGoToMainHomeQuery;

    // Opens the alarms and warnings view modally on the current alarms (Warnings false)
    // or warnings, and returns once it closed. By default the real view, so that no host
    // has to remember to wire it; tests put their own.
    std::function<void(bool Warnings)> ShowAlarmsWarningsView;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TAggButton* ShowAlarmsButton() const { return FShowAlarmsButton; }
    TAggButton* ShowWarningsButton() const { return FShowWarningsButton; }
    TAggButton* HomeButton() const { return FHomeButton; }
    TAggButtonAction* MainHomeAction() const { return FMainHomeAction; }
    TAggButtonAction* ShowAlarmsAction() const { return FShowAlarmsAction; }
    TAggButtonAction* ShowWarningsAction() const { return FShowWarningsAction; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void ActionMainExecute(TAggButtonAction* Action);
    void ActionMainUpdate(TAggButtonAction* Action);
    void FrameResize();

    IMachineControl& FControl;
    IDesktopManager& FDesktop;
    TAggButton* FShowAlarmsButton;
    TAggButton* FShowWarningsButton;
    TAggButton* FHomeButton;
    TAggButtonAction* FMainHomeAction;
    TAggButtonAction* FShowAlarmsAction;
    TAggButtonAction* FShowWarningsAction;
};
