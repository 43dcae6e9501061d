/*
 * Implements the full read-out in three parts. Free rule functions turn one machine reading into
 * which axis rows appear, their states, colours, titles and stacked positions. A one-axis row
 * widget holds position, target, velocity and work-origin fields and a button that opens a
 * delayed, modal axis origin dialog. The panel stacks the rows and an optional info frame.
 * TDROFrame::UpdateObjects reads TDROInputs, runs DRODisplay and DROLayout, places, shows or hides
 * each row, and then gives each visible row its coordinates, row state and machine state. Each row
 * keeps its own colour and ghost caches. The rules are free functions so the compact read-out
 * reuses them.
 */
#include "osDROFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osAxisOriginView.h"
#include "osClock.h"
#include "osCNCTypes.h"
#include "osControllerSettings.h"
#include "osDROInfoFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osNGCParameters.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsLabels.h"
#include "osUnitsUtils.h"

#include <QLabel>
#include <QTimer>

#include <QLoggingCategory>

#include <cmath>

// Category for failed reads and work-offset lookups of the full read-out.
Q_LOGGING_CATEGORY(lcDRO, "zc.panels.dro")

namespace {

// The stacking of the panel: the titles above the first element, the overlap of the
// borders and the margin under the last element.
constexpr int kFirstTop = 36;
constexpr int kOverlap = 2;
constexpr int kBottomMargin = 6;

constexpr int kBorder = 2;
constexpr int kValuePixelSize = 32;
// ArrangeTitles uses these two widths as well as Arrange, so each title lines up over its field
// column.
constexpr int kNameWidth = 56;
constexpr int kButtonWidth = 64;
// Keeps the work-origin icon off the value field it borders.
constexpr double kButtonInnerOffset = 8;
// The dialog lies this far under the work-origin field.
constexpr int kDialogGap = 2;

// Controller setting names read by ReadDROInputs, in axis order X..C.
const char* const kAxisTypeNames[DROAxisCount] = {"XAxisType", "YAxisType", "ZAxisType",
                                                  "AAxisType", "BAxisType", "CAxisType"};

// DROPresentRows keeps types 5 and 6 out of the A..C rows.
bool IsGantry(int32_t Type) {
    return Type == 5 || Type == 6;
}

// Centred, bold, 16-pixel title label; ArrangeTitles gives it its geometry.
QLabel* MakeTitle(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// ---- rules -----------------------------------------------------------------------------

TDROAxisFlags DROPresentRows(const std::array<int32_t, DROAxisCount>& AxisTypes, TDROViewMode ViewMode) {
    // X, Y and Z show whenever their type is non-zero. A, B and C also need the all-axes view mode
    // and a type that IsGantry rejects. Example: types {1, 1, 1, 5, 0, 2} in drovm_AllAxes give X,
    // Y, Z and C.
    TDROAxisFlags present{};
    for (int i = 0; i < DROAxisCount; ++i) {
        const int32_t type = AxisTypes[size_t(i)];
        if (i < 3)
            present[size_t(i)] = type != 0;
        else
            present[size_t(i)] = ViewMode == drovm_AllAxes && type != 0 && !IsGantry(type);
    }
    return present;
}

TDROLayout DROLayout(const TDROAxisFlags& Present, int RowHeight, bool InfoShown, int InfoHeight) {
    TDROLayout layout;
    // -1 marks rows with no place; callers read RowTop only for present rows.
    layout.RowTop.fill(-1);
    // The bottom of the last stacked element; the first one starts at kFirstTop.
    int bottom = kFirstTop + kOverlap;
    // Places the next element kOverlap above the previous bottom. Starting bottom at kFirstTop +
    // kOverlap makes the first top exactly kFirstTop; with RowHeight 60 and X, Y, Z present the
    // tops are 36, 94 and 152 and the bottom is 212.
    const auto place = [&](int Height) {
        const int top = bottom - kOverlap;
        bottom = top + Height;
        return top;
    };
    for (int i = 0; i < DROAxisCount; ++i)
        if (Present[size_t(i)])
            layout.RowTop[size_t(i)] = place(RowHeight);
    // InfoTop is set only when the info frame is shown; otherwise it keeps its default.
    if (InfoShown)
        layout.InfoTop = place(InfoHeight);
    // With nothing present and no info this gives 38 + 6 = 44; in the example above it gives 218.
    layout.ClientHeight = bottom + kBottomMargin;
    return layout;
}

TCoordinatesMode DROResolveCoordinates(TDROCoordinatesMode Mode, TCoordinatesMode DesktopMode) {
    // drocm_System follows the desktop's mode and the other two force their own; a value outside
    // the enum also falls back to the desktop mode.
    switch (Mode) {
    case drocm_Program:
        return comdProgram;
    case drocm_Machine:
        return comdMachine;
    case drocm_System:
        break;
    }
    return DesktopMode;
}

TAxisValuesState DRORowState(TStateMachine State, int HomingMask, int AxisIndex) {
    // Disconnected and simulator states override homing. Otherwise bit AxisIndex of HomingMask
    // decides: mask 5 (binary 101) marks axes 0 and 2 done and axis 1 still to do.
    if (State == smDisconnected)
        return avst_Disabled;
    if (State == smSimulator)
        return avst_Simulator;
    return (HomingMask >> AxisIndex) & 1 ? avst_HomingDone : avst_HomingToDo;
}

QString DROPositionTitle(const QString& Position, TCoordinatesMode Mode) {
    // Appends one of two fixed suffixes, chosen only by whether Mode is comdProgram.
    return Position + (Mode == comdProgram ? QStringLiteral(" [ WCS.TCP ]") : QStringLiteral(" [ MCS.TCP ]"));
}

QString DROOriginTitle(const QString& WorkOrigin, TStateMachine State, double Parameter5220, int OriginID) {
    // Where the origin name comes from depends on the state: parameter 5220 truncated toward zero
    // (2.9 gives 2), the board's OriginID, or no suffix at all.
    switch (WorkOriginSource(State)) {
    case wosParameters:
        return WorkOrigin + QStringLiteral(" - ") +
               TNGCParameters::GetWCSName(int32_t(std::trunc(Parameter5220)));
    case wosBoard:
        return WorkOrigin + QStringLiteral(" - ") + TNGCParameters::GetWCSName(OriginID);
    case wosNone:
        break;
    }
    return WorkOrigin;
}

bool DROWorkOriginButtonEnabled(TStateMachine State) {
    // Only these four states enable the work-origin buttons; every other state, disconnected
    // included, disables them.
    return State == smIdle || State == smLimit || State == smSafetyIdle || State == smSafety;
}

QString DROWorkOriginIcon(int AxisID) {
    static const char* const kIcons[DROAxisCount] = {"work-part-zero-x", "work-part-zero-y",
                                                     "work-part-zero-z", "work-part-zero-a",
                                                     "work-part-zero-b", "work-part-zero-c"};
    // IDs are 1-based. Example: 3 gives "work-part-zero-z", and any ID outside 1..DROAxisCount,
    // such as 0, gives the generic "work-part-zero".
    if (AxisID < 1 || AxisID > DROAxisCount)
        return QStringLiteral("work-part-zero");
    return QLatin1String(kIcons[AxisID - 1]);
}

TColor DROValueColor(const TUIStyleManager& Style, TAxisValuesState State, bool Position) {
    // Position selects the position field's colour. In avst_HomingToDo only that field gets the
    // to-do colour and the others get the done colour; unlisted values fall back to the disabled
    // colour.
    switch (State) {
    case avst_Disabled:
        return Style.AxisFontDisabledColor;
    case avst_Simulator:
        return Style.AxisFontSimulatorColor;
    case avst_HomingDone:
        return Style.AxisFontHomingDoneColor;
    case avst_HomingToDo:
        return Position ? Style.AxisFontHomingToDoColor : Style.AxisFontHomingDoneColor;
    }
    return Style.AxisFontDisabledColor;
}

// Combines the rules for one reading. An unread state makes every row disabled, while presence
// still follows the axis types and the origin title still uses In.State.
TDRODisplay DRODisplay(const TDROInputs& In, TDROCoordinatesMode Coordinates, TDROViewMode ViewMode) {
    TDRODisplay out;
    out.Present = DROPresentRows(In.AxisTypes, ViewMode);
    out.Coordinates = DROResolveCoordinates(Coordinates, In.DesktopCoordinates);
    for (int i = 0; i < DROAxisCount; ++i)
        out.RowState[size_t(i)] = In.StateRead ? DRORowState(In.State, In.HomingDone, i) : avst_Disabled;
    // Titles are translated on each call, so a retranslate refresh picks up the new language.
    out.PositionTitle = DROPositionTitle(ZTr("POSITION"), out.Coordinates);
    out.OriginTitle = DROOriginTitle(ZTr("WORK ORIGIN"), In.State, In.Parameter5220, In.OriginID);
    return out;
}

// ---- one axis row --------------------------------------------------------------------

TAxisValuesFrame::TAxisValuesFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control) {
    // Builds the name panel, four value fields and the button. Arrange sets their geometry, and
    // UpdateTheme and UpdateObjects set their colours and texts.
    setObjectName(QStringLiteral("AxisValuesFrame"));
    // Provisional size until the panel gives the row its geometry.
    resize(800, FrameHeight);
    FAxisNamePanel = new QLabel(this);
    FAxisNamePanel->setObjectName(QStringLiteral("AxisNamePanel"));
    FAxisNamePanel->setAlignment(Qt::AlignCenter);
    FAxisNamePanel->setAutoFillBackground(true);
    QFont nameFont(QStringLiteral("Roboto"));
    nameFont.setPixelSize(30);
    nameFont.setBold(true);
    FAxisNamePanel->setFont(nameFont);
    FAxisNamePanel->setText(AxisNameFromID(FAxisID));
    // Names per field in FValues order: position, target, velocity, work origin. Index 0 gets the
    // position colour in UpdateObjects, and index 3 is the field the dialog aligns to.
    static const char* const kNames[4][3] = {{"PositionPanel", "PositionGhostLabel", "PositionLabel"},
                                             {"TargetPanel", "TargetGhostLabel", "TargetLabel"},
                                             {"VelocityPanel", "VelocityGhostLabel", "VelocityLabel"},
                                             {"WorkOriginPanel", "WorkOriginGhostLabel", "WorkOriginLabel"}};
    for (size_t i = 0; i < FValues.size(); ++i) {
        TValueField& field = FValues[i];
        field.Panel = new QWidget(this);
        field.Panel->setObjectName(QLatin1String(kNames[i][0]));
        // WA_StyledBackground lets this plain QWidget paint the background and border from
        // UpdateTheme's style sheet.
        field.Panel->setAttribute(Qt::WA_StyledBackground);
        // The ghost lies under the value, in the same place and font.
        for (QLabel** label : {&field.Ghost, &field.Label}) {
            *label = new QLabel(field.Panel);
            (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            (*label)->setFont(DROValueFont(kValuePixelSize));
            (*label)->setAttribute(Qt::WA_TranslucentBackground);
        }
        field.Ghost->setObjectName(QLatin1String(kNames[i][1]));
        field.Label->setObjectName(QLatin1String(kNames[i][2]));
    }
    FWorkOriginButton = new TAggButton(this);
    FWorkOriginButton->setObjectName(QStringLiteral("WorkOriginButton"));
    FWorkOriginButton->SetImageCollection(SharedSVGImages());
    // Generic icon until UpdateObjects enables the button with the axis' own icon.
    FWorkOriginButton->SetImageEnabledName(QStringLiteral("work-part-zero"));
    FWorkOriginButton->SetImageDisabledName(QStringLiteral("work-part-zero"));
    FWorkOriginButton->SetButtonInnerOffset(kButtonInnerOffset);
    FWorkOriginButton->setEnabled(false);
    connect(FWorkOriginButton, &QAbstractButton::released, this, [this] { WorkOriginButtonMouseUp(); });
    FShowDialogTimer = new QTimer(this);
    FShowDialogTimer->setObjectName(QStringLiteral("ShowDialogTimer"));
    FShowDialogTimer->setSingleShot(true);
    FShowDialogTimer->setInterval(ShowDialogDelay);
    connect(FShowDialogTimer, &QTimer::timeout, this, [this] { ShowDialogTimerTimer(); });
    // Initial layout for the provisional 800-pixel width.
    Arrange();
}

TAxisValuesFrame::~TAxisValuesFrame() {
    // The timer goes before the dialog, so a late tick never opens one here.
    FShowDialogTimer->disconnect(this);
    delete FShowDialogTimer;
    FShowDialogTimer = nullptr;
    FAxisOriginView.reset();
}

void TAxisValuesFrame::SetAxisID(int Value) {
    // Ignores IDs outside 1..DROAxisCount and repeated IDs. The button caption follows on the next
    // UpdateTheme, which sets it from FAxisID.
    if (Value < 1 || Value > DROAxisCount || Value == FAxisID)
        return;
    FAxisID = Value;
    FAxisNamePanel->setText(AxisNameFromID(Value));
}

void TAxisValuesFrame::SetPositionDigits(int Value) {
    // Non-positive counts are ignored. A new count refreshes at once, and SetGhost then rebuilds
    // every ghost because GhostDigits no longer matches.
    if (Value <= 0 || Value == FPositionDigits)
        return;
    FPositionDigits = Value;
    UpdateObjects();
}

void TAxisValuesFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    Arrange();
}

void TAxisValuesFrame::Arrange() {
    // Name, four value fields of equal width and the button; neighbours share borders.
    const int h = height();
    FAxisNamePanel->setGeometry(0, 0, kNameWidth, h);
    const int fieldsWidth = std::max(0, width() - kNameWidth - kButtonWidth + 2 * kOverlap);
    const int fieldWidth = fieldsWidth / 4;
    int x = kNameWidth - kOverlap;
    for (TValueField& field : FValues) {
        field.Panel->setGeometry(x, 0, fieldWidth + kOverlap, h);
        // Labels start 6 pixels in and end 10 before the field's edge: 173 − 4 − 12 = 157 wide,
        // clamped to zero for very narrow rows.
        for (QLabel* label : {field.Ghost, field.Label})
            label->setGeometry(kBorder + 4, kBorder, std::max(0, fieldWidth + kOverlap - 2 * kBorder - 12),
                               h - 2 * kBorder);
        x += fieldWidth;
    }
    // The next row covers the last pixels of this one: the button ends above them.
    FWorkOriginButton->setGeometry(x, 0, std::max(0, width() - x), std::max(0, h - kOverlap));
}

void TAxisValuesFrame::SetGhost(TValueField& Field) {
    QString text = Field.Label->text();
    // Rebuilds the ghost only when the value text or the digit count changed since the last build;
    // the text is moved into the cache afterwards.
    if (Field.GhostDigits == FPositionDigits && text == Field.GhostFor)
        return;
    Field.Ghost->setText(DROGhostText(text, FPositionDigits));
    Field.GhostFor = std::move(text);
    Field.GhostDigits = FPositionDigits;
}

void TAxisValuesFrame::UpdateObjects(TCoordinatesMode Mode, TAxisValuesState AState,
                                     TStateMachine MachineState) {
    // Stores the arguments so the no-argument overload can repeat the last refresh, after a
    // retranslate or a digit change.
    FCoordinatesMode = Mode;
    FState = AState;
    FMachineState = MachineState;
    // Value colours change only when the state differs from the one last coloured; UpdateTheme
    // clears FColoursState to force a recolour.
    if (const TUIStyleManager* style = UIStyleManager.get(); style && FColoursState != AState) {
        for (size_t i = 0; i < FValues.size(); ++i)
            SetTextColor(FValues[i].Label, DROValueColor(*style, AState, i == 0));
        FColoursState = AState;
    }
    // The last argument is 0 in program coordinates and 1 otherwise.
    ShowAxisPositionText(FAxisID, PositionLabel(), Mode == comdProgram ? 0 : 1);
    ShowAxisTargetPositionText(FAxisID, TargetLabel());
    ShowAxisVelocityText(FAxisID, VelocityLabel());
    try {
        ShowAxisOffsetText(FAxisID, WorkOriginLabel());
        FOffsetFailure.Clear();
    } catch (...) {
        // A bad work coordinate system keeps the last offset shown.
        const QString failure = CurrentExceptionText();
        if (FOffsetFailure.Changed(failure))
            qCWarning(lcDRO).noquote()
                << "Read-out: the work offset of axis" << FAxisID << "raised:" << failure;
    }
    // Ghosts are built after all four texts are set, so each one matches the value it lies under.
    for (TValueField& field : FValues)
        SetGhost(field);

    const bool enabled = DROWorkOriginButtonEnabled(MachineState);
    // The caption must show exactly when the button is disabled, so ShowCaption() equal to enabled
    // means the two are out of step. Enabled shows the axis icon; disabled clears the icon and
    // shows the letter.
    if (FWorkOriginButton->isEnabled() != enabled || FWorkOriginButton->ShowCaption() == enabled) {
        FWorkOriginButton->BeginUpdate();
        FWorkOriginButton->setEnabled(enabled);
        FWorkOriginButton->SetShowCaption(!enabled);
        const QString icon = enabled ? DROWorkOriginIcon(FAxisID) : QString();
        FWorkOriginButton->SetImageEnabledName(icon);
        FWorkOriginButton->SetImageDisabledName(icon);
        FWorkOriginButton->EndUpdate();
    }
}

void TAxisValuesFrame::UpdateObjects() {
    // Repeats the last state; before the panel's first call it uses the members' initial values.
    UpdateObjects(FCoordinatesMode, FState, FMachineState);
}

void TAxisValuesFrame::UpdateConfiguration() {
    UpdateTheme();
}

void TAxisValuesFrame::UpdateTheme() {
    // Clears the colour cache so the refresh at the end recolours the value labels under the new
    // style.
    FColoursState.reset();
    if (const TUIStyleManager* style = UIStyleManager.get()) {
        SetBackgroundColor(this, style->AxisBackgroundColor);
        SetBackgroundColor(FAxisNamePanel, style->AxisContainerColor);
        SetTextColor(FAxisNamePanel, style->AxisContainerFontEnabledColor);
        for (TValueField& field : FValues) {
            // The #name selector matches the panel by its object name, so only the panel, not its
            // child labels, gets the background and the 2-pixel border.
            field.Panel->setStyleSheet(
                QStringLiteral("#%1 { background-color: %2; border: %3px solid %4; }")
                    .arg(field.Panel->objectName(), ColorToQColor(style->AxisBackgroundColor).name())
                    .arg(kBorder)
                    .arg(ColorToQColor(style->AxisContainerColor).name()));
            SetTextColor(field.Ghost, style->AxisFontGhostColor);
        }
        FWorkOriginButton->BeginUpdate();
        FWorkOriginButton->SetButtonColor(style->AxisContainerColor);
        FWorkOriginButton->SetButtonDownColor(0xFF0000); // pure blue (BGR)
        FWorkOriginButton->SetCaptionPosition(tatpCenter);
        FWorkOriginButton->SetCaptionEnabledColor(style->AxisContainerFontEnabledColor);
        FWorkOriginButton->SetCaptionDisabledColor(style->AxisContainerFontEnabledColor);
        // The icon in the caption's colour: the style's white icons vanish on a light theme's cells.
        FWorkOriginButton->SetImageEnabledColor(style->AxisContainerFontEnabledColor);
        // The button's letter caption uses the name panel's 30-pixel bold font.
        FWorkOriginButton->setFont(FAxisNamePanel->font());
        FWorkOriginButton->EndUpdate();
    }
    // The caption is set even without a style, so the letter follows SetAxisID.
    FWorkOriginButton->setText(AxisNameFromID(FAxisID));
    UpdateObjects();
}

// A second release during the delay is ignored. Otherwise any earlier dialog object is destroyed
// before the deadline is armed ShowDialogDelay milliseconds ahead.
void TAxisValuesFrame::WorkOriginButtonMouseUp() {
    if (FShowDialogDue != 0)
        return;
    FAxisOriginView.reset();
    FShowDialogDue = MonotonicMilliseconds() + ShowDialogDelay;
    FShowDialogTimer->start();
}

void TAxisValuesFrame::ShowDialogTimerTimer() {
    FShowDialogTimer->stop();
    // Without a pending deadline a stray tick does nothing.
    if (FShowDialogDue == 0)
        return;
    // If the timer fired before the monotonic deadline, it re-arms for the remainder: due at 5 200
    // and fired at 5 180, it waits 20 ms more.
    const int64_t left = FShowDialogDue - MonotonicMilliseconds();
    if (left > 0) {
        // Not yet due on the program clock: wait for the rest.
        FShowDialogTimer->start(int(left));
        return;
    }
    FShowDialogDue = 0;
    // start(int(left)) replaced the interval; restoring it keeps the next plain start() at the
    // full delay.
    FShowDialogTimer->setInterval(ShowDialogDelay);
    ShowAxisOriginView();
}

void TAxisValuesFrame::ShowAxisOriginView() {
    FAxisOriginView.reset();
    FAxisOriginView = std::make_unique<TAxisOriginView>(window(), FControl);
    TAxisOriginView* view = FAxisOriginView.get();
    view->SetAxisID(FAxisID);
    view->SetTouchKeyboardVisible(true);
    // Top just under the work-origin field, right edge at its bottom-right corner.
    const QWidget* field = FValues[3].Panel;
    const QPoint corner = field->mapToGlobal(QPoint(field->width(), field->height()));
    view->adjustSize();
    view->move(corner.x() - view->width(), corner.y() + kDialogGap);
    view->exec();
}

// ---- the panel -------------------------------------------------------------------------

TDROFrame::TDROFrame(QWidget* Parent, IMachineControl& Control, const IDesktopManager& Desktop,
                     TDROCoordinatesMode ACoordinatesMode, bool AViewInfo, TDROViewMode AViewMode)
    : QWidget(Parent), FControl(Control), FDesktop(Desktop), FCoordinatesMode(ACoordinatesMode),
      FViewInfo(AViewInfo), FViewMode(AViewMode) {
    setObjectName(QStringLiteral("DROFrame"));
    setAutoFillBackground(true);
    // The width follows the parent with a floor of 800. The height of 44 equals DROLayout's result
    // with nothing stacked (38 + 6) and is corrected on the first refresh.
    resize(std::max(Parent ? Parent->width() : 0, 800), 44);
    FPositionLabel = MakeTitle(this, "PositionLabel");
    FTargetLabel = MakeTitle(this, "TargetLabel");
    FVelocityLabel = MakeTitle(this, "VelocityLabel");
    FOriginLabel = MakeTitle(this, "OriginLabel");
    static const char* const kRowNames[DROAxisCount] = {"AxisXFrame", "AxisYFrame", "AxisZFrame",
                                                        "AxisAFrame", "AxisBFrame", "AxisCFrame"};
    // Every row is created hidden with its 1-based axis ID; UpdateObjects shows only the present
    // ones.
    for (int i = 0; i < DROAxisCount; ++i) {
        auto* row = new TAxisValuesFrame(this, FControl);
        row->setObjectName(QLatin1String(kRowNames[i]));
        row->SetAxisID(i + 1);
        row->hide();
        FRows[size_t(i)] = row;
    }
    FInfoFrame = new TDROInfoFrame(this, FControl);
    FInfoFrame->setObjectName(QStringLiteral("InfoFrame"));
    FInfoFrame->setVisible(FViewInfo);
    // Themes the titles and refreshes. Hidden rows are skipped by the theme and are themed when
    // first shown.
    UpdateConfiguration();
    if (TGNURetranslateManager* translations = GNURetranslateManager()) {
        translations->Add(this, [this] { UpdateObjects(); });
        translations->Retranslate();
    }
}

TDROFrame::~TDROFrame() {
    if (TGNURetranslateManager* translations = GNURetranslateManager())
        translations->Remove(this);
}

void TDROFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // Titles follow the new width; rows keep their height and lay themselves out in their own
    // resizeEvent.
    ArrangeTitles();
    for (TAxisValuesFrame* row : FRows)
        row->resize(width(), row->height());
    FInfoFrame->resize(width(), FInfoFrame->height());
}

void TDROFrame::ArrangeTitles() {
    // The titles stand over the rows' four value fields.
    const int fieldsWidth = std::max(0, width() - kNameWidth - kButtonWidth + 2 * kOverlap);
    const int fieldWidth = fieldsWidth / 4;
    int x = kNameWidth - kOverlap;
    for (QLabel* title : {FPositionLabel, FTargetLabel, FVelocityLabel, FOriginLabel}) {
        title->setGeometry(x, 0, fieldWidth + kOverlap, kFirstTop);
        x += fieldWidth;
    }
}

TDROInputs TDROFrame::ReadInputs() const {
    return ReadDROInputs(FControl, FDesktop);
}

TDROInputs ReadDROInputs(const IMachineControl& Control, const IDesktopManager& Desktop) {
    // Collects the desktop coordinates, each axis type from the controller settings, parameter
    // 5220 and the status fields. A missing settings or parameters object leaves those fields at
    // their initial values.
    TDROInputs in;
    in.DesktopCoordinates = Desktop.GetCoordinatesMode();
    if (const TControllerSettings* settings = Control.ControllerSettings())
        for (int i = 0; i < DROAxisCount; ++i)
            in.AxisTypes[size_t(i)] = settings->GetValueByName(std::string_view(kAxisTypeNames[i]));
    if (const TNGCParameters* parameters = Control.NGCParameters())
        in.Parameter5220 = parameters->GetValue(5220);
    const TMachineStatus& status = Control.Status();
    in.State = status.State;
    in.HomingDone = status.Monitor.HomingDone();
    in.OriginID = status.Monitor.OriginID();
    return in;
}

void TDROFrame::UpdateConfiguration() {
    UpdateTheme();
}

void TDROFrame::UpdateTheme() {
    // Without a style manager the titles keep their colours; rows and the info frame are still
    // visited.
    if (const TUIStyleManager* style = UIStyleManager.get()) {
        SetBackgroundColor(this, style->AxisBackgroundColor);
        for (QLabel* title : {FPositionLabel, FTargetLabel, FVelocityLabel, FOriginLabel})
            SetTextColor(title, style->AxisTitleFontColor);
    }
    // Only visible rows and a visible info frame are themed here.
    for (TAxisValuesFrame* row : FRows)
        if (!row->isHidden())
            row->UpdateTheme();
    if (!FInfoFrame->isHidden())
        FInfoFrame->UpdateTheme();
    UpdateObjects();
}

void TDROFrame::UpdateObjects() {
    TDROInputs in;
    // If reading raises, the last inputs are kept with the state marked unread. The failure is
    // logged only when FReadFailure.Changed returns true, and a good read calls Clear on it.
    try {
        in = FInputsReader ? FInputsReader() : ReadInputs();
        FReadFailure.Clear();
    } catch (...) {
        const QString failure = CurrentExceptionText();
        if (FReadFailure.Changed(failure))
            qCWarning(lcDRO).noquote() << "Read-out: reading the machine raised:" << failure;
        // The rows of the last tick stay, every one disabled.
        in = FLastInputs;
        in.StateRead = false;
    }
    FLastInputs = in;
    // The display decides presence, states and titles; the layout turns presence into row tops and
    // the panel height.
    const TDRODisplay shown = DRODisplay(in, FCoordinatesMode, FViewMode);
    const TDROLayout layout =
        DROLayout(shown.Present, TAxisValuesFrame::FrameHeight, FViewInfo, TDROInfoFrame::FrameHeight);
    for (int i = 0; i < DROAxisCount; ++i) {
        TAxisValuesFrame* row = FRows[size_t(i)];
        const bool present = shown.Present[size_t(i)];
        // Absent rows are also disabled, not only hidden.
        row->setEnabled(present);
        if (present) {
            row->setGeometry(0, layout.RowTop[size_t(i)], width(), TAxisValuesFrame::FrameHeight);
            // A row shown for the first time is themed then, because UpdateTheme skipped it while
            // it was hidden.
            if (row->isHidden()) {
                row->show();
                row->UpdateTheme();
            }
        } else if (!row->isHidden()) {
            row->hide();
        }
    }
    // The info frame is placed only when configured; its visibility was fixed in the constructor.
    if (FViewInfo)
        FInfoFrame->setGeometry(0, layout.InfoTop, width(), TDROInfoFrame::FrameHeight);
    // Resizing re-runs resizeEvent, which re-lays out the titles and row widths.
    if (height() != layout.ClientHeight)
        resize(width(), layout.ClientHeight);

    // Rows get their data after their geometry and theme are set. Each row also receives the raw
    // machine state, which decides its button.
    for (int i = 0; i < DROAxisCount; ++i)
        if (shown.Present[size_t(i)])
            FRows[size_t(i)]->UpdateObjects(shown.Coordinates, shown.RowState[size_t(i)], in.State);
    FPositionLabel->setText(shown.PositionTitle);
    // These two titles are fixed texts translated on each refresh; the other two depend on the
    // coordinates and the origin source.
    FTargetLabel->setText(ZTr("TARGET"));
    FVelocityLabel->setText(ZTr("VELOCITY"));
    FOriginLabel->setText(shown.OriginTitle);
    if (FViewInfo)
        FInfoFrame->UpdateObjects();
}
