/*
 * Runs the go-to-position dialog and holds the plain rules it applies: reading an entered target,
 * the work-offset suffix, which axes are sent and the conversion of targets to whole thousandths
 * in machine coordinates. The dialog keeps six targets in the current units in FAxisValue and one
 * enable flag per axis in FAxisEnable. Refresh copies both into the radios, checkboxes and edits
 * with FInUpdate set, so the click and edit handlers ignore those writes. An edit commits through
 * AxisEditExit on Return or Enter, or on focus-out when it was modified. GoToExecute first takes
 * the focused edit's text, converts all six targets and writes them with the mask of selected,
 * enabled axes.
 */
#include "osGoToPositionView.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osCNCTypes.h"
#include "osDialogUtils.h"
#include "osDROInfoFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osNGCPositions.h"
#include "osRadioButtonFrame.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"
#include "osWindowClosing.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Category for the warnings GoToExecute logs when a target cannot be converted or the board
// refuses it.
Q_LOGGING_CATEGORY(lcGoTo, "zc.panels.goto")

constexpr int kMargin = 16;
constexpr int kRowHeight = 40;
constexpr int kButtonHeight = 75;

// Indexed by axis index 0..5, X to C; these texts go through ZTr as translation keys.
const char* const kAxisTexts[6] = {"X-AXIS", "Y-AXIS", "Z-AXIS", "A-AXIS", "B-AXIS", "C-AXIS"};
const char* const kAxisNames[6] = {"X", "Y", "Z", "A", "B", "C"};

// AxisNumber counts from 1; out of range, reads give 0 and writes are dropped.
bool InRange(int AxisNumber) {
    return AxisNumber >= 1 && AxisNumber <= 6;
}

} // namespace

// ---- rules -----------------------------------------------------------------------------

bool GoToEntryValue(const QString& Text, TUnitsMode Units, double& Value) {
    // The C locale makes '.' the only decimal separator whatever the system locale; text that does
    // not parse, or infinity or NaN, returns false and leaves Value as it was.
    bool ok = false;
    const double parsed = QLocale::c().toDouble(Text.trimmed(), &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    // Rounded as the edit shows it, so the target is what the operator reads.
    const int decimals = GetPositionDecimalsByMode(Units);
    // The value goes through text so its rounding matches the edit's: with 3 decimals, "1.23456"
    // becomes "1.235" and then 1.235.
    const double rounded = QLocale::c().toDouble(QString::number(parsed, 'f', decimals), &ok);
    if (!ok)
        return false;
    Value = rounded;
    return true;
}

// OriginID 1..9 picks G54..G59.3; any other ID gives an empty suffix, so the radio reads just
// "PROGRAM".
QString GoToWCSSuffix(int OriginID) {
    static const char* const systems[9] = {"G54", "G55",   "G56",   "G57",  "G58",
                                           "G59", "G59.1", "G59.2", "G59.3"};
    if (OriginID < 1 || OriginID > 9)
        return QString();
    return QStringLiteral(" [WCS %1]").arg(QLatin1String(systems[OriginID - 1]));
}

// An axis is sent only when it is ticked in the dialog and enabled on the controller, and only
// bits 0..5 count: 0b1011 & 0b0111 gives 0b0011, so X and Y.
int GoToSentMask(int AxesMask, int AxesEnabledMask) {
    return AxesMask & AxesEnabledMask & 0x3F;
}

bool GoToEnabled(bool MDIAvailable, int AxesMask, int AxesEnabledMask) {
    return MDIAvailable && GoToSentMask(AxesMask, AxesEnabledMask) != 0;
}

// 12.3456 becomes 12346; a non-finite value, or one outside int32, gives 0 rather than an
// undefined cast.
int32_t GoToThousandths(double Value) {
    const double scaled = std::round(Value * 1000.0);
    if (!std::isfinite(scaled) || scaled > double(std::numeric_limits<int32_t>::max()) ||
        scaled < double(std::numeric_limits<int32_t>::min()))
        return 0;
    return int32_t(scaled);
}

// Out is written only on success and BadAxis only on failure, with the 0-based index of the first
// axis that failed.
bool GoToMachineTargets(const std::array<double, 6>& Targets, TUnitsMode Units, TPositionMode Mode,
                        const std::function<double(int AxisID, double Target)>& ProgramToMachine,
                        std::array<int32_t, 6>& Out, int& BadAxis) {
    std::array<int32_t, 6> out{};
    for (int i = 0; i < 6; ++i) {
        double target = Targets[size_t(i)];
        // Only the linear axes X, Y and Z (indices 0..2) are converted from inches: 1 inch becomes
        // 25.4 and then 25400; A, B and C are used as entered.
        if (Units == unmdINCH && i < 3)
            target *= 25.4;
        double machine = target;
        // The callback gets the 1-based axis ID; with no callback the value is NaN, which fails
        // the finite check below and reports this axis.
        if (Mode == pomdProgram)
            machine = ProgramToMachine ? ProgramToMachine(i + 1, target) : std::nan("");
        const double um = std::round(machine * 1000.0);
        // A conversion outside 32 bits is undefined: refuse rather than send a wrong place.
        if (!std::isfinite(um) || um > double(std::numeric_limits<int32_t>::max()) ||
            um < double(std::numeric_limits<int32_t>::min())) {
            BadAxis = i;
            return false;
        }
        out[size_t(i)] = int32_t(um);
    }
    // Assigned only after all six axes pass, so the caller's array is untouched on failure.
    Out = out;
    return true;
}

// ---- the dialog ------------------------------------------------------------------------

TGoToPositionView::TGoToPositionView(QWidget* Parent, IMachineControl& Control)
    : TKeypadDialog(Parent, QStringLiteral("GoToPositionView"), ClientWidth), FControl(Control) {
    // Builds the two bold 15-pixel section headings, each with its object name.
    const auto label = [this](const char* Name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(Name));
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(15);
        font.setBold(true);
        l->setFont(font);
        return l;
    };
    FCoordinateSystemLabel = label("CoordinateSystemLabel");
    FMCSModeFrame = new TRadioButtonFrame(this);
    FMCSModeFrame->setObjectName(QStringLiteral("MCSModeFrame"));
    FWCSModeFrame = new TRadioButtonFrame(this);
    FWCSModeFrame->setObjectName(QStringLiteral("WCSModeFrame"));
    // A user click sets the mode; Refresh then re-checks both radios from FMode, so only one shows
    // as checked.
    FMCSModeFrame->OnClick = [this](TCheckboxFrame*) {
        if (!FInUpdate)
            SetMode(pomdMachine);
        Refresh();
    };
    FWCSModeFrame->OnClick = [this](TCheckboxFrame*) {
        if (!FInUpdate)
            SetMode(pomdProgram);
        Refresh();
    };
    FTargetPositionsLabel = label("TargetPositionsLabel");

    for (int i = 0; i < 6; ++i) {
        auto* box = new TCheckboxFrame(this);
        box->setObjectName(QStringLiteral("Axis%1EnabledFrame").arg(QLatin1String(kAxisNames[i])));
        // Each checkbox sets its own axis's flag; while Refresh is writing the boxes the click is
        // ignored.
        box->OnClick = [this, i](TCheckboxFrame* Sender) {
            if (FInUpdate)
                return;
            FAxisEnable[size_t(i)] = Sender->Checked();
            Refresh();
        };
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Axis%1Panel").arg(QLatin1String(kAxisNames[i])));
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("Axis%1Edit").arg(QLatin1String(kAxisNames[i])));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFont(DROValueFont(22));
        edit->setFrame(false);
        // The dialog filters each edit's events, so eventFilter can commit it on focus-out or
        // Enter.
        edit->installEventFilter(this);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(edit);
        FAxisEnabledFrames[size_t(i)] = box;
        FAxisPanels[size_t(i)] = panel;
        FAxisEdits[size_t(i)] = edit;
    }

    FGotoPositionAction = new TAggButtonAction(this);
    FGotoPositionAction->setObjectName(QStringLiteral("GotoPositionAction"));
    // Read again each time UpdateActions calls Update: enabled only with MDI support and at least
    // one axis to send.
    FGotoPositionAction->OnUpdate = [this](TAggButtonAction* Action) {
        const TMachineStatus& status = FControl.Status();
        Action->setEnabled(
            GoToEnabled(status.Features.Contains(cncf_ExecuteMDI), AxesMask(), status.AxesEnabledMask));
    };
    connect(FGotoPositionAction, &QAction::triggered, this, [this] { GoToExecute(); });
    FCancelAction = new TAggButtonAction(this);
    FCancelAction->setObjectName(QStringLiteral("CancelAction"));
    FCancelAction->OnUpdate = [](TAggButtonAction* Action) { Action->setEnabled(true); };
    connect(FCancelAction, &QAction::triggered, this, [this] { done(QDialog::Rejected); });
    FGotoPositionButton = new TAggButton(this);
    FGotoPositionButton->setObjectName(QStringLiteral("GotoPositionButton"));
    FGotoPositionButton->SetAction(FGotoPositionAction);
    FCancelButton = new TAggButton(this);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FCancelButton->SetAction(FCancelAction);
    SetClosesWindow(FCancelButton);
}

TGoToPositionView::~TGoToPositionView() = default;

// Bit i stands for axis index i: X and Z ticked give 0b101 = 5.
int TGoToPositionView::AxesMask() const {
    int mask = 0;
    for (int i = 0; i < 6; ++i)
        if (FAxisEnable[size_t(i)])
            mask |= 1 << i;
    return mask;
}

// Only bits 0..5 are read; higher bits are ignored.
void TGoToPositionView::SetAxesMask(int Value) {
    for (int i = 0; i < 6; ++i)
        FAxisEnable[size_t(i)] = (Value >> i) & 1;
}

int32_t TGoToPositionView::GetAxisValue(int AxisNumber) const {
    return InRange(AxisNumber) ? GoToThousandths(FAxisValue[size_t(AxisNumber - 1)]) : 0;
}

// Value is in thousandths and is stored as entered, with no units conversion: 12345 is stored as
// 12.345.
void TGoToPositionView::SetAxisValue(int AxisNumber, int32_t Value) {
    if (InRange(AxisNumber))
        FAxisValue[size_t(AxisNumber - 1)] = Value / 1000.0;
}

double TGoToPositionView::AxisTarget(int AxisNumber) const {
    return InRange(AxisNumber) ? FAxisValue[size_t(AxisNumber - 1)] : 0.0;
}

// Any mode other than these two is ignored; a hidden dialog is not refreshed because FormShow
// refreshes it when shown.
void TGoToPositionView::SetMode(TPositionMode Value) {
    if (Value != pomdProgram && Value != pomdMachine)
        return;
    if (Value == FMode)
        return;
    FMode = Value;
    if (isVisible())
        Refresh();
}

void TGoToPositionView::SetValues(const TGoToPositionValues& Values) {
    SetAxesMask(Values.AxesMask);
    for (int i = 1; i <= 6; ++i)
        SetAxisValue(i, Values.Axis[size_t(i - 1)]);
    SetMode(Values.Mode);
}

// Targets leave in thousandths through GoToThousandths; Units records the units they were entered
// in.
TGoToPositionValues TGoToPositionView::Values() const {
    TGoToPositionValues v;
    v.AxesMask = AxesMask();
    for (int i = 1; i <= 6; ++i)
        v.Axis[size_t(i - 1)] = GetAxisValue(i);
    v.Mode = FMode;
    v.Units = GetCurrentUnitsMode();
    return v;
}

// FormShow runs before the base show so the layout and fixed size are set before the dialog
// appears.
void TGoToPositionView::showEvent(QShowEvent* Event) {
    FormShow();
    QDialog::showEvent(Event);
}

void TGoToPositionView::FormShow() {
    TranslateComponent(this);
    TitleLabel()->setText(ZTr("GO TO POSITION"));
    FCoordinateSystemLabel->setText(ZTr("COORDINATE SYSTEM"));
    FTargetPositionsLabel->setText(ZTr("TARGET POSITIONS"));
    FGotoPositionAction->setText(ZTr("GO TO POSITION"));
    FCancelAction->setText(ZTr("CANCEL"));

    // y builds the layout from top to bottom; its final value becomes the dialog height.
    int y = TitleHeight + 12;
    FCoordinateSystemLabel->setGeometry(kMargin, y, ClientWidth - 2 * kMargin, 24);
    y += 28;
    FWCSModeFrame->setGeometry(kMargin, y, ClientWidth - 2 * kMargin, TCheckboxFrame::IconSize);
    y += TCheckboxFrame::IconSize + 8;
    FMCSModeFrame->setGeometry(kMargin, y, ClientWidth - 2 * kMargin, TCheckboxFrame::IconSize);
    y += TCheckboxFrame::IconSize + 14;
    FTargetPositionsLabel->setGeometry(kMargin, y, ClientWidth - 2 * kMargin, 24);
    y += 30;

    // Only axes enabled on the controller get a row; hidden rows take no height.
    const int enabled = FControl.Status().AxesEnabledMask;
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        const bool shown = (enabled >> i) & 1;
        FAxisEnabledFrames[size_t(i)]->setVisible(shown);
        FAxisPanels[size_t(i)]->setVisible(shown);
        if (!shown)
            continue;
        any = true;
        FAxisEnabledFrames[size_t(i)]->Text()->setText(ZTr(kAxisTexts[i]));
        FAxisEnabledFrames[size_t(i)]->setGeometry(kMargin, y + (kRowHeight - TCheckboxFrame::IconSize) / 2,
                                                   170, TCheckboxFrame::IconSize);
        FAxisPanels[size_t(i)]->setGeometry(kMargin + 180, y, ClientWidth - 2 * kMargin - 180, kRowHeight);
        y += kRowHeight + 6;
    }
    y += 8;
    FGotoPositionButton->setGeometry(kMargin + 20, y, 180, kButtonHeight);
    FCancelButton->setGeometry(ClientWidth - kMargin - 20 - 180, y, 180, kButtonHeight);
    y += kButtonHeight + 12;

    // The "NumPadQ01" layout: the keypad follows the edit that has the focus.
    if (TouchKeyboardVisible())
        y = PlaceTouchKeyboard(y, nullptr);
    else
        HideTouchKeyboard();
    // The height includes the keypad when it is shown, since PlaceTouchKeyboard returns the next y
    // below it.
    setFixedSize(ClientWidth, y);

    ApplyTheme();
    Refresh();
    // No axis to move: there is nothing to show.
    if (!any)
        QMetaObject::invokeMethod(
            this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void TGoToPositionView::ApplyTheme() {
    const TUIStyleManager* s = ApplyKeypadDialogTheme({FGotoPositionButton, FCancelButton});
    if (!s)
        return;
    // The labels in the information panel's text colour: white on the dark style, and
    // readable on the light one.
    for (QLabel* label :
         {FCoordinateSystemLabel, FTargetPositionsLabel, FMCSModeFrame->Text(), FWCSModeFrame->Text()})
        SetTextColor(label, s->CNCInfoTextEnabledColor);
}

void TGoToPositionView::Refresh() {
    {
        // The flag is restored when this block ends, so SetChecked and setText calls here are not
        // taken as user input, while UpdateActions below runs with it cleared.
        QScopedValueRollback<bool> update(FInUpdate, true);
        const TMachineStatus& status = FControl.Status();
        FMCSModeFrame->Text()->setText(ZTr("MACHINE") + QStringLiteral(" [MCS G53]"));
        FWCSModeFrame->Text()->setText(ZTr("PROGRAM") + GoToWCSSuffix(status.Monitor.OriginID()));
        FMCSModeFrame->SetChecked(FMode == pomdMachine);
        FWCSModeFrame->SetChecked(FMode == pomdProgram);
        const TUIStyleManager* s = UIStyleManager.get();
        // The position format is used as a printf format for a double, so each edit shows the
        // stored target with the mode's decimals.
        const QString format = GetPositionFormat();
        for (int i = 0; i < 6; ++i) {
            const bool on = FAxisEnable[size_t(i)];
            FAxisEnabledFrames[size_t(i)]->SetChecked(on);
            FAxisPanels[size_t(i)]->setEnabled(on);
            if (s) {
                const QString text =
                    ColorToQColor(on ? s->AxisFontHomingDoneColor : s->AxisFontDisabledColor).name();
                const QString border =
                    ColorToQColor(on ? s->AxisContainerColor : s->AxisFontDisabledColor).name();
                FAxisEnabledFrames[size_t(i)]->Text()->setStyleSheet(QStringLiteral("color: %1;").arg(text));
                FAxisPanels[size_t(i)]->setStyleSheet(
                    QStringLiteral(
                        "#%1 { border: 1px solid %2; } QLineEdit { color: %3; background: transparent; }")
                        .arg(FAxisPanels[size_t(i)]->objectName(), border, text));
            }
            // Setting the text clears the edit's modified flag, so a later focus-out does not
            // commit this text again.
            FAxisEdits[size_t(i)]->setText(
                QString::asprintf(format.toLatin1().constData(), FAxisValue[size_t(i)]));
        }
    }
    UpdateActions();
}

void TGoToPositionView::UpdateActions() {
    FGotoPositionAction->Update();
    FCancelAction->Update();
}

// On success the target is stored; on failure the format dialog is shown, the old target is
// written back by Refresh and the edit keeps the focus with all its text selected. Returns true
// without doing anything while Refresh is running.
bool TGoToPositionView::AxisEditExit(int Index) {
    if (FInUpdate)
        return true;
    QLineEdit* edit = FAxisEdits[size_t(Index)];
    double value = 0;
    const bool ok = GoToEntryValue(edit->text(), GetCurrentUnitsMode(), value);
    if (ok)
        FAxisValue[size_t(Index)] = value;
    else
        ShowEntryFormatDialog(edit->text());
    Refresh();
    edit->selectAll();
    if (!ok)
        edit->setFocus();
    return ok;
}

bool TGoToPositionView::eventFilter(QObject* Watched, QEvent* Event) {
    for (int i = 0; i < 6; ++i) {
        if (Watched != FAxisEdits[size_t(i)])
            continue;
        // A focus-out commits only a modified edit, so moving through untouched edits shows no
        // error and does not round anything again.
        if (Event->type() == QEvent::FocusOut && FAxisEdits[size_t(i)]->isModified()) {
            FAxisEdits[size_t(i)]->setModified(false);
            AxisEditExit(i);
        } else if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FAxisEdits[size_t(i)]->setModified(false);
                AxisEditExit(i);
                // Return and Enter are consumed after the commit, so the key goes no further.
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TGoToPositionView::GoToExecute() {
    const TMachineStatus& status = FControl.Status();
    // Checked again because the action can fire before its enabled state has been updated.
    if (!GoToEnabled(status.Features.Contains(cncf_ExecuteMDI), AxesMask(), status.AxesEnabledMask))
        return;
    // An edit being typed in counts: its text is taken first.
    for (int i = 0; i < 6; ++i)
        if (FAxisEdits[size_t(i)]->hasFocus() && !AxisEditExit(i))
            return;
    const TNGCPositions* positions = FControl.NGCPositions();
    // Without NGC positions a program-mode target becomes NaN and is reported as not reachable.
    const auto toMachine = [positions](int AxisID, double Target) {
        return positions ? positions->GetJointMachinePosition(AxisID, Target) : std::nan("");
    };
    std::array<int32_t, 6> targets{};
    int bad = -1;
    // All six targets are converted, selected or not, so an unsendable value on any axis stops the
    // move and names that axis.
    if (!GoToMachineTargets(FAxisValue, GetCurrentUnitsMode(), FMode, toMachine, targets, bad)) {
        qCWarning(lcGoTo).noquote() << "Go-to: the target of axis" << kAxisNames[bad] << "cannot be sent";
        ShowErrorMessage(ZTr("GO TO POSITION"), ZTr("Press OK button to continue"),
                         FormatS(ZTr("The target position of the %s axis cannot be reached."),
                                 {QLatin1String(kAxisNames[bad])}),
                         QString());
        return;
    }
    // Out-of-range targets leave the dialog open for correction, but a refusal by the board closes
    // it as rejected.
    if (!FControl.WriteGoToPosition(targets, GoToSentMask(AxesMask(), status.AxesEnabledMask))) {
        qCWarning(lcGoTo) << "Go-to: the board did not take the target position";
        ShowErrorMessage(ZTr("GO TO POSITION"), ZTr("Press OK button to continue"),
                         ZTr("The target position could not be sent to the CNC board."), QString());
        done(QDialog::Rejected);
        return;
    }
    done(QDialog::Accepted);
}

// Values is overwritten only when the dialog is accepted; the touch keypad is turned on before the
// dialog opens.
bool ShowGoToPositionView(QWidget* Parent, IMachineControl& Control, TGoToPositionValues& Values) {
    TGoToPositionView view(Parent, Control);
    view.SetValues(Values);
    view.SetTouchKeyboardVisible(true);
    if (view.exec() != QDialog::Accepted)
        return false;
    Values = view.Values();
    return true;
}
