/*
 * Drives the corner alarms strip: two buttons that overlap at the left, of which
 * AlarmsStripActions lets at most one show, and a home button at the right. ActionMainUpdate turns
 * the machine status into the actions' enabled and visible flags, and relays out the buttons when
 * visibility changes. UpdateObjects, called repeatedly by the host, also recolours the icons from
 * the clock, which makes the visible one blink. ActionMainExecute handles clicks: home first asks
 * the host, a long press resets, and a short press opens the view.
 */
#include "osMainMenuAlarmsWarningsFrame.h"

#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osClock.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osSVGImagesRepository.h"
#include "osUIKitLog.h"
#include "osUIStyleManager.h"

#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr TColor kStripColor = 0x1F1F1F;
constexpr TColor kButtonDownColor = 0x5F5F5F;
constexpr TColor kBlinkOnColor = 0xFFFFFF;
constexpr int64_t kBlinkPeriodMs = 700;
constexpr int64_t kBlinkOnMs = 350;
// Kept between the alarm button and the home button.
constexpr int kButtonsGap = 11;
constexpr int kHomeButtonWidth = 58;
} // namespace

TAlarmsStripActions AlarmsStripActions(bool InCompiling, TConnectionState State, bool AlarmsInBuffer,
                                       bool WarningsInBuffer) {
    TAlarmsStripActions a;
    // While compiling, both buttons stay off, whatever the buffers hold.
    if (InCompiling)
        return a;
    const bool connected = State == cncs_Connected;
    a.Alarms = connected && AlarmsInBuffer;
    // Warnings show only when no alarm does, so the shared slot never holds both buttons.
    a.Warnings = !a.Alarms && connected && WarningsInBuffer;
    return a;
}

TColor AlarmsStripIconColor(bool Enabled, TColor BlinkColor, int64_t Now) {
    if (!Enabled)
        return clNone;
    // Example: Now 1050 gives 1050 % 700 = 350, which is still white; Now 1051 gives 351, which is
    // BlinkColor.
    return Now % kBlinkPeriodMs <= kBlinkOnMs ? kBlinkOnColor : BlinkColor;
}

TMainMenuAlarmsWarningsFrame::TMainMenuAlarmsWarningsFrame(IMachineControl& Control, IDesktopManager& Desktop,
                                                           QWidget* Parent)
    : QWidget(Parent), FControl(Control), FDesktop(Desktop), FShowAlarmsButton(new TAggButton(this)),
      FShowWarningsButton(new TAggButton(this)), FHomeButton(new TAggButton(this)),
      FMainHomeAction(new TAggButtonAction(this)), FShowAlarmsAction(new TAggButtonAction(this)),
      FShowWarningsAction(new TAggButtonAction(this)) {
    setObjectName(QStringLiteral("MainMenuAlarmsWarningsFrame"));
    setAutoFillBackground(true);
    resize(113, 60);
    // The default opener; hosts or tests may replace it after construction.
    ShowAlarmsWarningsView = [this](bool Warnings) {
        ExecuteAlarmsWarningsView(FControl, Warnings ? awmd_WarningsCurrent : awmd_AlarmsCurrent);
    };
    // The alarm and warning buttons share one rectangle; the update rule keeps at most one of them
    // visible.
    const struct {
        TAggButton* Button;
        TAggButtonAction* Action;
        const char* Name;
        const char* ActionName;
        const char* Icon;
        QRect Geometry;
    } buttons[] = {
        {FShowAlarmsButton,
         FShowAlarmsAction,
         "ShowAlarmsButton",
         "ShowAlarmsAction",
         "alarms",
         {0, 8, 44, 44}},
        {FShowWarningsButton,
         FShowWarningsAction,
         "ShowWarningsButton",
         "ShowWarningsAction",
         "warnings",
         {0, 8, 44, 44}},
        {FHomeButton,
         FMainHomeAction,
         "HomeButton",
         "MainHomeAction",
         "back-home-page",
         {55, 8, kHomeButtonWidth, 44}},
    };
    for (const auto& b : buttons) {
        b.Button->setObjectName(QLatin1String(b.Name));
        b.Button->setGeometry(b.Geometry);
        b.Button->SetImageEnabledName(QLatin1String(b.Icon));
        b.Button->SetImageDisabledName(QLatin1String(b.Icon));
        b.Button->SetShowCaption(false);
        b.Action->setObjectName(QLatin1String(b.ActionName));
        b.Action->SetShowCaption(false);
        // Every action, home included, refreshes through the same update, which ignores which
        // action asked.
        b.Action->OnUpdate = [this](TAggButtonAction* a) { ActionMainUpdate(a); };
        TAggButtonAction* action = b.Action;
        connect(b.Action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        b.Button->SetAction(b.Action);
    }
    FShowAlarmsButton->SetButtonInnerOffset(2);
    FShowWarningsButton->SetButtonInnerOffset(2);
    // Held for ResetPressTime ms, these buttons reset instead of opening the view; see
    // ActionMainExecute.
    FShowAlarmsButton->SetLongPressTime(ResetPressTime);
    FShowWarningsButton->SetLongPressTime(ResetPressTime);
    // Runs the first update, so the buttons start with the right visibility and colours.
    UpdateConfiguration();
}

TMainMenuAlarmsWarningsFrame::~TMainMenuAlarmsWarningsFrame() {
    OnGoToMainHomeQuery = nullptr;
}

void TMainMenuAlarmsWarningsFrame::UpdateConfiguration() {
    ActionMainUpdate(FShowAlarmsAction);
    UpdateTheme();
    UpdateObjects();
}

void TMainMenuAlarmsWarningsFrame::UpdateTheme() {
    QPalette pal = palette();
    // With autoFillBackground set in the constructor, the palette's window colour paints the
    // strip.
    pal.setColor(QPalette::Window, ColorToQColor(kStripColor));
    setPalette(pal);
    for (TAggButton* b : {FShowAlarmsButton, FShowWarningsButton, FHomeButton}) {
        b->BeginUpdate();
        b->SetColor(kStripColor);
        b->SetButtonColor(kStripColor);
        b->SetButtonDownColor(kButtonDownColor);
        b->SetImageCollection(SharedSVGImages());
        b->EndUpdate();
    }
    // Only the home button gets a hover colour, and only while a style is loaded.
    if (UIStyleManager)
        FHomeButton->SetButtonHotColor(UIStyleManager->UIButtonHotColor);
}

void TMainMenuAlarmsWarningsFrame::UpdateObjects() {
    try {
        ActionMainUpdate(FShowAlarmsAction);
        // The colour depends on this clock reading, so the blink moves on only as often as the
        // host calls UpdateObjects.
        const int64_t now = MonotonicMilliseconds();
        FShowAlarmsButton->SetImageEnabledColor(
            AlarmsStripIconColor(FShowAlarmsAction->isEnabled(), AlarmBlinkColor, now));
        FShowWarningsButton->SetImageEnabledColor(
            AlarmsStripIconColor(FShowWarningsAction->isEnabled(), WarningBlinkColor, now));
    } catch (...) {
        // Errors are logged and swallowed here, so they do not reach the caller.
        qCWarning(lcUIKit).noquote() << "Alarms strip: the refresh raised:" << CurrentExceptionText();
    }
}

void TMainMenuAlarmsWarningsFrame::ActionMainUpdate(TAggButtonAction*) {
    // One update serves the three actions: the two alarm buttons depend on each other.
    const TMachineStatus& status = FControl.Status();
    const TAlarmsStripActions a = AlarmsStripActions(status.InCompiling, status.ConnectionState,
                                                     status.Monitor.ThereAreAlarmsInBuffer(),
                                                     status.Monitor.ThereAreWarningsInBuffer());
    bool relayout = false;
    const auto apply = [&](TAggButtonAction* action, bool on) {
        action->setEnabled(on);
        // The enabled flag is always written; only a change in visibility triggers the relayout.
        if (action->isVisible() != on) {
            action->setVisible(on);
            relayout = true;
        }
    };
    apply(FShowAlarmsAction, a.Alarms);
    apply(FShowWarningsAction, a.Warnings);
    if (relayout)
        FrameResize();
}

void TMainMenuAlarmsWarningsFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FrameResize();
}

void TMainMenuAlarmsWarningsFrame::FrameResize() {
    const int w = width();
    if (FShowAlarmsAction->isVisible() || FShowWarningsAction->isVisible()) {
        // A narrow column (the 3D page's) narrows the home button to its icon and the gap
        // rather than push either button out of view.
        const int alarm = FShowAlarmsButton->width();
        // Example with 44-wide alarm buttons. Width 113 gives home 58, gap 11 and offset 0, the
        // constructor's layout. Width 100 gives home 45 and gap 11. Width 140 gives home 58, gap
        // 11 and offset 13, which centres the group.
        const int home = std::clamp(w - alarm - kButtonsGap, alarm, kHomeButtonWidth);
        const int gap = std::clamp(w - alarm - home, 0, kButtonsGap);
        const int v = std::max(0, (w - alarm - home - gap) / 2);
        FShowAlarmsButton->move(v, FShowAlarmsButton->y());
        FShowWarningsButton->move(v, FShowWarningsButton->y());
        FHomeButton->setGeometry(w - home - v, FHomeButton->y(), home, FHomeButton->height());
    } else {
        // With the home button alone, it is at most 58 wide and centred: width 113 puts it at x
        // 27.
        const int home = std::min(w, kHomeButtonWidth);
        FHomeButton->setGeometry((w - home) / 2, FHomeButton->y(), home, FHomeButton->height());
    }
}

void TMainMenuAlarmsWarningsFrame::ActionMainExecute(TAggButtonAction* Action) {
    try {
        if (Action == FMainHomeAction) {
            bool accepted = true;
            // accepted starts true, so with no handler the home page always opens.
            if (OnGoToMainHomeQuery)
                OnGoToMainHomeQuery(this, accepted);
            if (accepted)
                FDesktop.SetViewMode(vwmd_Home);
            return;
        }
        const bool warnings = Action == FShowWarningsAction;
        TAggButton* button = warnings ? FShowWarningsButton : FShowAlarmsButton;
        // A press held past the long-press time resets instead of opening the view.
        if (button->LongPressTimeReached()) {
            warnings ? FControl.ResetWarnings() : FControl.ResetAlarms();
            return;
        }
        if (ShowAlarmsWarningsView)
            ShowAlarmsWarningsView(warnings);
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "Alarms strip: the action raised:" << CurrentExceptionText();
    }
}
