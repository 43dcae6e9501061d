/*
 * Builds and refreshes the simulator control panel: a title, six playback buttons, a time-line
 * bar, a speed bar, and a notice panel that can take the bars' place. Each refresh (UpdateObjects)
 * reads a TSimulatorControlsState from the machine control, or from OnReadState when that is set.
 * Pure rule functions turn that state into a TSimulatorControlsDisplay, and Apply writes only the
 * widget properties that differ. Button taps, bar moves and a double-click on the speed value go
 * to IMachineControl and are followed by a refresh. FInUpdate marks a running refresh so that bar
 * signals raised during it are not sent back as commands, and FPlaybackTimeInModify keeps the
 * speed thumb where the operator holds it.
 */
#include "osSimulatorControlsFrame.h"

#include "osAggButtons.h"
#include "osCNCSimulatorManager.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osProjectManager.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osTimeUtils.h"
#include "osTrackBar.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPalette>
#include <QScopedValueRollback>

namespace {
// Warnings from a failed read or a failed refresh go to this category.
Q_LOGGING_CATEGORY(lcSimulatorControls, "zc.panels.simulatorcontrols")

// Estimated times above this many hours leave the simulator without samples.
constexpr int kSimulationHoursLimit = 5;
// Spacing in pixels between the title, the button row and the bars; it matches the 4-pixel steps
// in FrameWidth and FrameHeight.
constexpr int kGap = 4;
// Top of the first bar panel: 24 + 4 + 60 + 4 = 92 pixels.
constexpr int kBarsTop =
    TSimulatorControlsFrame::TitleHeight + kGap + TSimulatorControlsFrame::ButtonSize + kGap;
// Size of the thumb pixmap drawn in UpdateTheme; the height equals the 32-pixel track bar height
// set in the constructor.
constexpr int kThumbWidth = 12;
constexpr int kThumbHeight = 32;

// Object names and image name of one button. kButtons is indexed by TSimulatorControlsButton, so
// its order must match the enum and the Commands table in ActionMainExecute.
struct TButtonDef {
    const char* ButtonName;
    const char* ActionName;
    const char* Image;
};
// clang-format off
constexpr TButtonDef kButtons[scbt_Count] = {
    {"StartButton",    "StartAction",    "cnc-start"},
    {"PauseButton",    "PauseAction",    "cnc-pause"},
    {"StopButton",     "StopAction",     "cnc-stop"},
    {"ContinueButton", "ContinueAction", "cnc-continue"},
    {"StepBwButton",   "StepBwAction",   "cnc-step-bw"},
    {"StepFwButton",   "StepFwAction",   "cnc-step-fw"},
};
// clang-format on

TSimulatorBarDisplay DisabledTimeLine() {
    // All defaults are kept (disabled, grey gutter, disabled colours, range 0..1); only the text
    // is set to a zero time.
    TSimulatorBarDisplay d;
    d.Value = QStringLiteral("00:00:00");
    return d;
}

// The -100..100 range is the same one the constructor gives the speed bar, so falling back leaves
// the bar's range unchanged.
TSimulatorBarDisplay DisabledSpeed() {
    TSimulatorBarDisplay d;
    d.Value = QStringLiteral("x1.0");
    d.Minimum = -100;
    d.Maximum = 100;
    return d;
}

// The range runs from 0 to the estimated work time, clamped to INT32_MAX because the bar takes
// int. For example, an estimate of 3,000,000,000 gives a maximum of 2147483647.
TSimulatorBarDisplay TimeLineFor(const TSimulatorControlsState& S) {
    TSimulatorBarDisplay d;
    d.CaptionColor = sccr_InfoTextEnabled;
    d.ValueColor = sccr_InfoTextDisabled;
    d.Maximum = int(std::min<uint32_t>(S.WorkEstimatedTime, uint32_t(INT32_MAX)));
    switch (S.MachineState) {
    // Without a playback, the bar is enabled at zero with a green gutter, so the operator can
    // place the start.
    case smDisconnected:
    case smIdle:
        d.Value = QStringLiteral("00:00:00");
        d.Enabled = true;
        d.GutterGrey = false;
        d.Thumb = 0;
        return d;
    case smSimulator:
        // The thumb is clamped in the same way as the maximum, so a time above INT32_MAX still
        // fits the bar's range.
        d.Value = MillisecondsToHMS(S.CurrentTime);
        d.Thumb = int(std::min<uint32_t>(S.CurrentTime, uint32_t(INT32_MAX)));
        // A running playback moves the thumb itself: the operator pauses first.
        d.Enabled = S.State != csst_Run && S.FrameEnabled;
        // The gutter turns grey only while the playback runs, which matches the bar being
        // disabled.
        d.GutterGrey = S.State == csst_Run;
        return d;
    // Any other state, smWaitMainPower included, shows the disabled time line even when
    // SimulatorControlsDisplay lets that state through.
    default:
        return DisabledTimeLine();
    }
}

// Comparing first skips setPalette when the colour is already right. Refreshes run often, and each
// palette change would restyle the label.
void SetLabelColor(QLabel* Label, const QColor& Color) {
    QPalette pal = Label->palette();
    if (pal.color(QPalette::WindowText) == Color)
        return;
    pal.setColor(QPalette::WindowText, Color);
    Label->setPalette(pal);
}

// The label is created as a child of Parent, so Qt's parent ownership deletes it with the panel.
QLabel* MakeLabel(QWidget* Parent, const char* Name, const QRect& Geometry, Qt::Alignment Alignment) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Geometry);
    label->setAlignment(Alignment);
    return label;
}

// The panel is owned by Parent through Qt's parent-child tree.
QWidget* MakePanel(QWidget* Parent, const char* Name, const QRect& Geometry) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setGeometry(Geometry);
    return panel;
}

} // namespace

// ---------------------------------------------------------------------------
// The rules.

QColor SimulatorControlsColor(TSimulatorControlsColorRole Role, const TUIStyleManager* Style,
                              const QPalette& Palette) {
    // A style manager, when present, supplies the enabled and disabled info-text colours. Without
    // one, both come from the palette's active and disabled WindowText.
    switch (Role) {
    case sccr_InfoTextEnabled:
        return Style ? ColorToQColor(Style->CNCInfoTextEnabledColor) : Palette.color(QPalette::WindowText);
    case sccr_InfoTextDisabled:
        return Style ? ColorToQColor(Style->CNCInfoTextDisabledColor)
                     : Palette.color(QPalette::Disabled, QPalette::WindowText);
    case sccr_GreyText:
        // The grey text ignores the style and always uses the palette's disabled WindowText.
        return Palette.color(QPalette::Disabled, QPalette::WindowText);
    }
    // This is reached only for a role value outside the enum.
    return Palette.color(QPalette::WindowText);
}

// A track of 0 or more shows the factor as a multiplier. A negative track shows its inverse as a
// divisor: track -50 with factor 0.25 gives "/4.0". A factor of 0 or less gives "/0.0" and avoids
// dividing by zero.
QString SimulatorSpeedText(int32_t SpeedTrack, double SpeedFactor) {
    if (SpeedTrack >= 0)
        return QString::asprintf("x%.1f", SpeedFactor);
    return QString::asprintf("/%.1f", SpeedFactor > 0 ? 1.0 / SpeedFactor : 0.0);
}

QString SimulatorNoticeText(TCNCSimulatorDataStatus Status) {
    QString text;
    switch (Status) {
    case cses_DisabledByOption:
        text = ZTr("Simulator disabled in <B>Program Settings</B> option.");
        break;
    case cses_DisabledByCompiler:
        // Every "%d" in the translated text is replaced with the number 5. Using replace instead
        // of a format call keeps this working whatever the translation does with the placeholder.
        text = ZTr("To avoid overuse of computer resources, simulation data are not created when the program "
                   "execution estimated time exceeds %d hours.")
                   .replace(QStringLiteral("%d"), QString::number(kSimulationHoursLimit));
        break;
    case cses_Empty:
        text = ZTr("No axes movement data available.");
        break;
    case cses_HasData:
        // With data there is no notice, and the empty text is returned without the paragraph
        // wrapper.
        return QString();
    }
    // The wrapper is HTML; the constructor sets the notice label to rich text.
    return QStringLiteral("<P align=\"center\">") + text + QStringLiteral("</P>");
}

TSimulatorControlsDisplay SimulatorControlsFallback(TCNCSimulatorDataStatus Status) {
    // Buttons keeps its default of all false, so every button is disabled.
    TSimulatorControlsDisplay d;
    d.TimeLine = DisabledTimeLine();
    d.Speed = DisabledSpeed();
    // Only the option switch shows the notice here; other statuses keep the greyed bars visible
    // unless the caller forces the notice on.
    d.NoticeShown = Status == cses_DisabledByOption;
    d.NoticeStatus = Status;
    return d;
}

// The checks run in order. An uncompiled program gets the plain fallback. A compiled program
// without data gets the fallback with the notice forced on, so Compiled with
// cses_DisabledByCompiler shows the hours-limit text. A machine state outside the four listed ones
// gets the fallback. Only the remaining case builds live bars.
TSimulatorControlsDisplay SimulatorControlsDisplay(const TSimulatorControlsState& S) {
    if (!S.Compiled)
        return SimulatorControlsFallback(S.DataStatus);
    if (!S.HasData) {
        TSimulatorControlsDisplay d = SimulatorControlsFallback(S.DataStatus);
        d.NoticeShown = true;
        return d;
    }
    switch (S.MachineState) {
    case smDisconnected:
    case smSimulator:
    case smIdle:
    case smWaitMainPower:
        break;
    default:
        // The board runs the machine: the playback stays out of its way.
        return SimulatorControlsFallback(S.DataStatus);
    }
    // Starting from the fallback keeps NoticeShown and NoticeStatus as the fallback sets them for
    // this data status.
    TSimulatorControlsDisplay d = SimulatorControlsFallback(S.DataStatus);
    d.Buttons = S.Can;
    d.TimeLine = TimeLineFor(S);
    TSimulatorBarDisplay& speed = d.Speed;
    speed.Enabled = true;
    speed.GutterGrey = false;
    speed.CaptionColor = sccr_InfoTextEnabled;
    speed.ValueColor = sccr_InfoTextEnabled;
    // ValueHint makes ApplyBar set the reset tooltip, which matches the double-click handled in
    // eventFilter.
    speed.ValueHint = true;
    speed.Value = SimulatorSpeedText(S.SpeedTrack, S.SpeedFactor);
    speed.Thumb = S.SpeedTrack;
    // While the operator holds the speed bar, the refresh leaves the thumb where it is instead of
    // pulling it to the simulator's value.
    speed.MoveThumb = !S.SpeedHeld;
    return d;
}

// Both the read and the rule run inside the try. Any exception is logged and gives the fallback of
// cses_HasData: every button off, both bars grey and visible, and no notice.
TSimulatorControlsDisplay SimulatorControlsDisplayOf(const std::function<TSimulatorControlsState()>& Read) {
    try {
        return SimulatorControlsDisplay(Read());
    } catch (...) {
        qCWarning(lcSimulatorControls).noquote()
            << "Simulator controls: the read raised:" << CurrentExceptionText();
        return SimulatorControlsFallback(cses_HasData);
    }
}

// A missing simulator manager raises EException, which SimulatorControlsDisplayOf turns into the
// fallback. Without a project manager, WorkEstimatedTime stays 0 and the time line's range becomes
// 0..0.
TSimulatorControlsState ReadSimulatorControlsState(const IMachineControl& Control) {
    const TCNCSimulatorManager* sim = Control.SimulatorManager();
    if (!sim)
        throw EException(QStringLiteral("no simulator"));
    const TMachineStatus& status = Control.Status();
    TSimulatorControlsState s;
    s.Compiled = status.Compiled;
    s.MachineState = status.State;
    s.HasData = sim->HasData();
    s.DataStatus = sim->DataStatus();
    s.State = sim->State();
    // The order follows TSimulatorControlsButton: start, pause, stop, continue, step back, step
    // forward.
    s.Can = {sim->CanProgramStart(),    sim->CanProgramPause(),        sim->CanProgramStop(),
             sim->CanProgramContinue(), sim->CanProgramStepBackward(), sim->CanProgramStepForward()};
    s.CurrentTime = sim->CurrentTime();
    if (const TProjectManager* project = Control.ProjectManager())
        s.WorkEstimatedTime = project->ToolPathInfo().WorkEstimatedTime;
    s.SpeedTrack = sim->SpeedTrack();
    s.SpeedFactor = sim->SpeedFactor();
    return s;
}

// ---------------------------------------------------------------------------
// The frame.

TSimulatorControlsFrame::TSimulatorControlsFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("SimulatorControlsFrame"));
    setAutoFillBackground(true);
    // The frame has a fixed layout: every child is placed by setGeometry from these constants, and
    // no layout manager is used.
    resize(FrameWidth, FrameHeight);

    FTitlePanel = MakePanel(this, "TitlePanel", {0, 0, FrameWidth, TitleHeight});
    FTitlePanel->setAutoFillBackground(true);
    FTitleLabel = MakeLabel(FTitlePanel, "TitleLabel", FTitlePanel->rect(), Qt::AlignCenter);

    // Button i sits at x = 4 + i * 64 and y = 28; button 2, for example, starts at x = 132.
    for (int i = 0; i < scbt_Count; ++i) {
        const TButtonDef& def = kButtons[i];
        auto* button = new TAggButton(this);
        button->setObjectName(QLatin1String(def.ButtonName));
        button->setGeometry(kGap + i * (ButtonSize + kGap), TitleHeight + kGap, ButtonSize, ButtonSize);
        button->SetShowCaption(false);
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(def.ActionName));
        action->setProperty("category", QStringLiteral("Main"));
        action->SetShowCaption(false);
        const auto which = TSimulatorControlsButton(i);
        // which is captured by value, so each action sends its own button to ActionMainExecute.
        connect(action, &QAction::triggered, this, [this, which] { ActionMainExecute(which); });
        button->SetAction(action);
        // The same image is used for both states; the separate enabled and disabled image colours
        // set in UpdateTheme tell the states apart.
        button->SetImageEnabledName(QLatin1String(def.Image));
        button->SetImageDisabledName(QLatin1String(def.Image));
        FButtons[size_t(i)] = button;
        FActions[size_t(i)] = action;
    }

    // The margin is 8 pixels on each side: FrameWidth is 388, so bars are 372 wide and each label
    // takes half, 186.
    const int barWidth = FrameWidth - 2 * 8;
    // Builds one bar panel at Top. The caption sits in the left half and the value in the right
    // half of a 20-pixel row, with the track bar below at y 24. The three widgets are returned
    // through the reference parameters.
    auto makeBarPanel = [&](const char* Panel, const char* Caption, const char* Value, const char* Bar,
                            int Top, QLabel*& CaptionLabel, QLabel*& ValueLabel, TTrackBar*& TrackBar) {
        QWidget* panel = MakePanel(this, Panel, {0, Top, FrameWidth, BarPanelHeight});
        CaptionLabel = MakeLabel(panel, Caption, {8, 2, barWidth / 2, 20}, Qt::AlignLeft | Qt::AlignVCenter);
        ValueLabel = MakeLabel(panel, Value, {8 + barWidth / 2, 2, barWidth / 2, 20},
                               Qt::AlignRight | Qt::AlignVCenter);
        TrackBar = new TTrackBar(panel);
        TrackBar->setObjectName(QLatin1String(Bar));
        TrackBar->setGeometry(8, 24, barWidth, kThumbHeight);
        return panel;
    };
    FToolpathTimeLinePanel = makeBarPanel("ToolpathTimeLinePanel", "ToolpathTimeLineLabel",
                                          "ToolpathTimeLineValue", "ToolpathTimeLine", kBarsTop,
                                          FToolpathTimeLineLabel, FToolpathTimeLineValue, FToolpathTimeLine);
    // This matches DisabledTimeLine's default range until the first Apply sets the real one.
    FToolpathTimeLine->setRange(0, 1);
    FPlaybackTimePanel =
        makeBarPanel("PlaybackTimePanel", "PlaybackTimeLabel", "PlaybackTimeValue", "PlaybackTime",
                     kBarsTop + BarPanelHeight, FPlaybackTimeLabel, FPlaybackTimeValue, FPlaybackTime);
    FPlaybackTime->setRange(-100, 100);
    // The filter is what lets eventFilter catch a double-click on the speed value.
    FPlaybackTimeValue->installEventFilter(this);

    // The notice panel covers exactly the area of the two bar panels (from kBarsTop, two panels
    // high). It stays hidden until Apply decides to show it.
    FSimulatorInactivePanel =
        MakePanel(this, "SimulatorInactivePanel", {0, kBarsTop, FrameWidth, 2 * BarPanelHeight});
    FSimulatorInactiveLabel =
        MakeLabel(FSimulatorInactivePanel, "SimulatorInactiveLabel",
                  FSimulatorInactivePanel->rect().adjusted(8, 0, -8, 0), Qt::AlignCenter);
    FSimulatorInactiveLabel->setTextFormat(Qt::RichText);
    FSimulatorInactiveLabel->setWordWrap(true);
    FSimulatorInactivePanel->hide();

    connect(FToolpathTimeLine, &TTrackBar::OperatorMoved, this, [this](int p) { ToolpathTimeLineChange(p); });
    connect(FPlaybackTime, &TTrackBar::OperatorMoved, this, [this](int p) { PlaybackTimeChange(p); });
    // Only the speed bar's own press and release hold its thumb.
    connect(FPlaybackTime, &TTrackBar::OperatorPressed, this, [this] { FPlaybackTimeInModify = true; });
    // On release, the hold is cleared and a refresh runs, so the thumb moves at once to the
    // simulator's current speed.
    connect(FPlaybackTime, &TTrackBar::OperatorReleased, this, [this] {
        FPlaybackTimeInModify = false;
        UpdateObjects();
    });

    // UpdateConfiguration leads to UpdateTheme and then UpdateObjects, so the widgets are styled
    // and filled before the first translation. Retranslate then refreshes again with the notice
    // texts.
    UpdateConfiguration();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
    Retranslate();
}

// The frame is unregistered here because the callback registered in the constructor captures this.
TSimulatorControlsFrame::~TSimulatorControlsFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TSimulatorControlsFrame::Retranslate() {
    // The notices are rebuilt in the current language. Apply looks them up by status, and the
    // refresh at the end puts the new text into the notice label.
    FStateMessages = {SimulatorNoticeText(cses_DisabledByOption),
                      SimulatorNoticeText(cses_DisabledByCompiler), SimulatorNoticeText(cses_Empty)};
    FTitleLabel->setText(ZTr("SIMULATOR CONTROLS"));
    FToolpathTimeLineLabel->setText(ZTr("TOOLPATH TIME LINE"));
    FPlaybackTimeLabel->setText(ZTr("PLAYBACK TIME"));
    UpdateObjects();
}

void TSimulatorControlsFrame::UpdateConfiguration() {
    UpdateTheme();
}

void TSimulatorControlsFrame::UpdateObjects() {
    // FInUpdate stays true for the whole refresh and is restored on every exit, an exception
    // included, so bar handlers ignore changes made by Apply.
    QScopedValueRollback<bool> update(FInUpdate, true);
    try {
        const TSimulatorControlsDisplay d = SimulatorControlsDisplayOf([this] {
            TSimulatorControlsState s = OnReadState ? OnReadState() : ReadSimulatorControlsState(FControl);
            // These two fields come from the frame itself, not from the machine, so they are
            // filled after the read and override whatever OnReadState returned.
            s.SpeedHeld = FPlaybackTimeInModify;
            s.FrameEnabled = isEnabled();
            return s;
        });
        Apply(d);
    } catch (...) {
        qCWarning(lcSimulatorControls).noquote()
            << "Simulator controls: the refresh raised:" << CurrentExceptionText();
    }
}

void TSimulatorControlsFrame::Apply(const TSimulatorControlsDisplay& D) {
    // Buttons are switched through their actions, and only when the flag differs.
    for (int i = 0; i < scbt_Count; ++i)
        if (FActions[size_t(i)]->isEnabled() != D.Buttons[size_t(i)])
            FActions[size_t(i)]->setEnabled(D.Buttons[size_t(i)]);
    ApplyBar(FToolpathTimeLine, FToolpathTimeLineLabel, FToolpathTimeLineValue, D.TimeLine);
    ApplyBar(FPlaybackTime, FPlaybackTimeLabel, FPlaybackTimeValue, D.Speed);

    FToolpathTimeLinePanel->setVisible(!D.NoticeShown);
    FPlaybackTimePanel->setVisible(!D.NoticeShown);
    FSimulatorInactivePanel->setVisible(D.NoticeShown);
    if (!D.NoticeShown)
        return;
    SetLabelColor(FSimulatorInactiveLabel,
                  SimulatorControlsColor(sccr_GreyText, UIStyleManager.get(), palette()));
    // cses_HasData or any other status leaves the notice empty.
    QString notice;
    if (D.NoticeStatus == cses_DisabledByOption)
        notice = FStateMessages[0];
    else if (D.NoticeStatus == cses_DisabledByCompiler)
        notice = FStateMessages[1];
    else if (D.NoticeStatus == cses_Empty)
        notice = FStateMessages[2];
    // The texts are compared trimmed, so a text that differs only in surrounding white space is
    // not set again.
    if (FSimulatorInactiveLabel->text().trimmed() != notice.trimmed())
        FSimulatorInactiveLabel->setText(notice);
}

// The range is set before the thumb so setValue is not clamped to the old range. For example, the
// time line starts at 0..1; a thumb of 5000 is applied only after the maximum has grown. The
// gutter is set on every call, without comparing first.
void TSimulatorControlsFrame::ApplyBar(TTrackBar* Bar, QLabel* Caption, QLabel* Value,
                                       const TSimulatorBarDisplay& D) {
    const TUIStyleManager* style = UIStyleManager.get();
    SetLabelColor(Caption, SimulatorControlsColor(D.CaptionColor, style, palette()));
    SetLabelColor(Value, SimulatorControlsColor(D.ValueColor, style, palette()));
    if (Value->text() != D.Value)
        Value->setText(D.Value);
    const QString hint = D.ValueHint ? ZTr("Double Click to Reset") : QString();
    if (Value->toolTip() != hint)
        Value->setToolTip(hint);
    if (Bar->isEnabled() != D.Enabled)
        Bar->setEnabled(D.Enabled);
    Bar->SetGutterGrey(D.GutterGrey);
    if (Bar->minimum() != D.Minimum || Bar->maximum() != D.Maximum)
        Bar->setRange(D.Minimum, D.Maximum);
    if (D.MoveThumb && Bar->value() != D.Thumb)
        Bar->setValue(D.Thumb);
}

void TSimulatorControlsFrame::UpdateTheme() {
    // Without a style manager, only the notice label and the thumb are styled, both from the
    // palette.
    const TUIStyleManager* s = UIStyleManager.get();
    if (s) {
        SetBackgroundColor(this, s->CNCInfoBackgroundColor);
        SetBackgroundColor(FTitlePanel, s->CNCInfoTitleBackgroundColor);
        FTitleLabel->setFont(StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize,
                                       s->CNCInfoTitleFontStyle, FTitleLabel->font()));
        SetTextColor(FTitleLabel, s->CNCInfoTitleFontColor);
        for (TAggButton* b : FButtons) {
            b->BeginUpdate();
            b->SetImageCollection(SharedSVGImages());
            b->SetColor(s->CNCInfoBackgroundColor);
            b->SetButtonColor(s->UIButtonColor);
            b->SetCaptionDisabledColor(s->UIButtonCaptionDisabledColor);
            b->SetCaptionEnabledColor(s->UIButtonCaptionEnabledColor);
            b->SetImageDisabledColor(s->UIButtonImageDisabledColor);
            b->SetImageEnabledColor(s->UIButtonImageEnabledColor);
            b->EndUpdate();
        }
    }
    FSimulatorInactiveLabel->setFont(
        StyleFont(QStringLiteral("Roboto"), 12, 0, FSimulatorInactiveLabel->font()));
    // The colour role is resolved again here so a theme change recolours the notice even while it
    // is hidden.
    SetLabelColor(FSimulatorInactiveLabel, SimulatorControlsColor(sccr_GreyText, s, palette()));
    // The thumb of both bars, in the editor's scroll-bar button colour.
    QPixmap thumb(kThumbWidth, kThumbHeight);
    thumb.fill(s ? ColorToQColor(s->GCodeEditorSBarsButtonColor) : palette().color(QPalette::Button));
    {
        // The painter lives in its own scope so it finishes with the pixmap before the bars
        // receive it. Drawing to width-1 and height-1 keeps the 1-pixel outline inside the pixmap.
        QPainter painter(&thumb);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(0, 0, kThumbWidth - 1, kThumbHeight - 1);
    }
    FToolpathTimeLine->SetThumb(thumb);
    FPlaybackTime->SetThumb(thumb);
    // The refresh reapplies colours that come from the new style.
    UpdateObjects();
}

bool TSimulatorControlsFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // A double-click on the speed value is consumed and resets the speed; every other event goes
    // on to the base filter.
    if (Watched == FPlaybackTimeValue && Event->type() == QEvent::MouseButtonDblClick) {
        PlaybackTimeDblClick();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSimulatorControlsFrame::ActionMainExecute(TSimulatorControlsButton Which) {
    // The buttons by their order; the simulator ignores a command its state does not allow.
    static constexpr TSimulatorCommand Commands[scbt_Count] = {
        TSimulatorCommand::Start,    TSimulatorCommand::Pause,        TSimulatorCommand::Stop,
        TSimulatorCommand::Continue, TSimulatorCommand::StepBackward, TSimulatorCommand::StepForward};
    // Out-of-range values send no command, but the refresh still runs.
    if (Which < scbt_Count)
        FControl.SimulatorCommand(Commands[Which]);
    UpdateObjects();
}

void TSimulatorControlsFrame::ToolpathTimeLineChange(int Position) {
    if (FInUpdate)
        return;
    // Negative positions are clamped to 0 before the unsigned conversion: -5 becomes 0, not a huge
    // time.
    FControl.SimulatorSetCurrentTime(uint32_t(std::max(0, Position)));
    UpdateObjects();
}

void TSimulatorControlsFrame::PlaybackTimeChange(int Position) {
    if (FInUpdate)
        return;
    // The position is passed as is; the bar's range is -100..100.
    FControl.SimulatorSetSpeedTrack(Position);
    UpdateObjects();
}

void TSimulatorControlsFrame::PlaybackTimeDblClick() {
    if (FInUpdate)
        return;
    // Track 0 is the reset point; SimulatorSpeedText shows any track of 0 or more in the "x" form.
    FControl.SimulatorSetSpeedTrack(0);
    UpdateObjects();
}
