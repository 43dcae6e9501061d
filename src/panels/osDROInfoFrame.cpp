/*
 * Builds and refreshes the tool, feed and speed block shown under the axis rows. Each refresh
 * reads a TDROInfoInputs snapshot from the machine control (or an injected reader), turns it with
 * the free functions into a TDROInfoDisplay, and writes the labels only when that display, its
 * colour, the units or the digit count differ from the last one kept in FShown. The value fields
 * stack a ghost label of zeros behind the real value. Theme changes reset FShown so the next
 * refresh repaints everything.
 */
#include "osDROInfoFrame.h"
#include "osStyledWidgets.h"

#include "osControllerSettings.h"
#include "osFontStandIns.h"
#include "osGNUGetTextUtils.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <QLabel>

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcDROInfo, "zc.panels.droinfo")

namespace {

constexpr double kMillimetresPerInch = 25.4;
// An offset this close to zero is written as a plain "0".
constexpr double kZeroOffset = 1E-12;
constexpr int kValuePixelSize = 26;
constexpr int kCaptionWidth = 36;
constexpr int kBorder = 2;

// A value field: background and a border of the container colour.
void SetFieldColors(QWidget* Field, TColor Background, TColor Border) {
    Field->setStyleSheet(QStringLiteral("#%1 { background-color: %2; border: %3px solid %4; }")
                             .arg(Field->objectName(), ColorToQColor(Background).name())
                             .arg(kBorder)
                             .arg(ColorToQColor(Border).name()));
}

// The ghost and value labels share one font and geometry; the translucent background lets the
// ghost show through the value drawn over it.
QLabel* MakeValueLabel(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(DROValueFont(kValuePixelSize));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QWidget* MakePanel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setAttribute(Qt::WA_StyledBackground);
    return panel;
}

QLabel* MakeCaption(QWidget* Panel, const char* Name, const char* Text) {
    auto* caption = new QLabel(QLatin1String(Text), Panel);
    caption->setObjectName(QLatin1String(Name));
    caption->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(22);
    font.setBold(true);
    caption->setFont(font);
    return caption;
}

// drotr_Normal, and any value outside the switch, takes the homing-done colour.
TColor RoleColor(const TUIStyleManager& Style, TDROTextRole Role) {
    switch (Role) {
    case drotr_Disabled:
        return Style.AxisFontDisabledColor;
    case drotr_Simulator:
        return Style.AxisFontSimulatorColor;
    case drotr_Normal:
        break;
    }
    return Style.AxisFontHomingDoneColor;
}

} // namespace

// Builds the ghost behind a right-aligned value: pad characters for the unused digit places, then
// spaces over the value itself. "12.5" with 8 digits gives "0000" plus four spaces; "-12.5" gives
// eight spaces, since a negative value is padded with blanks; a value at least Digits long gives
// only spaces.
QString DROGhostText(const QString& Value, int Digits) {
    const QString shown = Value.trimmed();
    const int length = int(shown.size());
    const int unused = std::max(0, Digits - length);
    const QChar pad = shown.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') : QLatin1Char('0');
    return QString(unused, pad) + QString(length, QLatin1Char(' '));
}

// Every glyph has the same width, so ghost characters line up under the value's characters.
QFont DROValueFont(int PixelSize) {
    QFont font = MonospacedFace(QStringLiteral("Klartext Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(PixelSize);
    return font;
}

// The result is Raw times Factor plus Offset, and Decimals moves the point left. Raw 1500, Factor
// 2, Offset 0, Decimals 2 gives 3000 / 100 = "30.00"; with Decimals 0 or below the same value is
// truncated to "3000".
QString DROCustomizedValueText(double Raw, double Factor, double Offset, int32_t Decimals) {
    const double v = Raw * Factor + Offset;
    if (Decimals <= 0)
        return QString::number(int64_t(std::trunc(v)));
    return QString::number(v / std::pow(10.0, Decimals), 'f', Decimals);
}

bool DROUsesCustomization(const TDROValueCustomization& Custom) {
    return Custom.Visible && Custom.Customized;
}

// The Scan3D option is checked before the switch, so it wins over the monitor source. A
// disconnected board reads the G-code parameters; the listed start-up, homing and tool states show
// nothing; every other state reads the live monitor.
TDROToolLineSource DROToolLineSource(TStateMachine State, bool EmptyInScan3D) {
    if (EmptyInScan3D && State == smScan3D)
        return drotls_None;
    switch (State) {
    case smDisconnected:
        return drotls_Parameters;
    case smInit:
    case smInitFieldBus:
    case smHoming:
    case smMeasureTool:
    case smChangeTool:
    case smWaitMainPower:
        return drotls_None;
    default:
        return drotls_Monitor;
    }
}

// Offsets below kZeroOffset in magnitude are written as a plain, unbolded "0" and skip the unit
// formatting; the other offsets are bold.
QString DROToolLineText(const TDROToolLine& Line, TColor Color, TUnitsMode Units) {
    QString text = QStringLiteral("<FONT color=\"#%1\">").arg(ColorToHexRGB(Color));
    text += Line.ShowSlot ? QStringLiteral("T%1 Slot:%2 -").arg(Line.Tool).arg(Line.Slot)
                          : QStringLiteral("T%1 -").arg(Line.Tool);
    const std::pair<const char*, double> offsets[] = {
        {"X", Line.OffsetX}, {"Y", Line.OffsetY}, {"Z", Line.OffsetZ}};
    for (const auto& [axis, offset] : offsets) {
        if (std::fabs(offset) < kZeroOffset)
            text += QStringLiteral(" %1:0").arg(QLatin1String(axis));
        else
            text += QStringLiteral(" <B>%1:%2</B>")
                        .arg(QLatin1String(axis), FormatUnitsValueByMode(Units, udtpSpace, 3, 4, offset));
    }
    return text + QStringLiteral("</FONT>");
}

// Inch mode divides by 25.4 and keeps one decimal, so 1000 becomes "39.4"; otherwise the value is
// truncated, so 1000.9 becomes "1000".
QString DROFeedText(double Feed, TUnitsMode Units) {
    if (Units == unmdINCH)
        return QString::number(Feed / kMillimetresPerInch, 'f', 1);
    return QString::number(int64_t(std::trunc(Feed)));
}

TDROInfoDisplay DROInfoDisplay(const TDROInfoInputs& In, bool EmptyInScan3D) {
    TDROInfoDisplay out;
    // Only the disconnected and simulator states get their own colour role; every other state is
    // drotr_Normal.
    out.Role = In.State == smDisconnected ? drotr_Disabled
               : In.State == smSimulator  ? drotr_Simulator
                                          : drotr_Normal;
    const TDROToolLineSource source = DROToolLineSource(In.State, EmptyInScan3D);
    out.ToolLineEmpty = source == drotls_None;
    TDROToolLine& line = out.ToolLine;
    // The slot is shown only when both controller settings are nonzero, whatever the source.
    line.ShowSlot = In.ToolChangeType != 0 && In.EnableSlotID != 0;
    // With drotls_None the line keeps its defaults, and ToolLineEmpty makes UpdateObjects show an
    // empty label.
    if (source == drotls_Parameters) {
        line.Tool = int32_t(std::trunc(In.ParamTool));
        line.Slot = int32_t(std::trunc(In.ParamSlot));
        // With G49 no length compensation is active, whatever the offsets hold.
        if (In.ParamLengthCompensation != 49) {
            line.OffsetX = In.ParamOffsetX;
            line.OffsetY = In.ParamOffsetY;
            line.OffsetZ = In.ParamOffsetZ;
        }
    } else if (source == drotls_Monitor) {
        line.Tool = In.ToolIDInUse;
        line.Slot = In.SlotIDInUse;
        // The monitor's offsets are divided by 1000 before they are shown.
        line.OffsetX = In.ToolOffsetX / 1000.0;
        line.OffsetY = In.ToolOffsetY / 1000.0;
        line.OffsetZ = In.ToolOffsetZ / 1000.0;
    }
    // The raw integer reading feeds the customized text; the standard text is used when the value
    // is hidden or not customized.
    const auto custom = [](const TDROValueCustomization& c, int32_t raw, const QString& standard) {
        return DROUsesCustomization(c) ? DROCustomizedValueText(raw, c.Factor, c.Offset, c.Decimals)
                                       : standard;
    };
    out.ReferenceFeed = custom(In.ReferenceFeed, In.FeedReference, DROFeedText(In.FeedReference, In.Units));
    out.ActualSpeed = custom(In.ActualSpeed, In.SpeedActual, QString::number(In.SpeedActual));
    return out;
}

// Each optional source that is null leaves its fields at the TDROInfoInputs defaults, so a missing
// settings object yields tool 0, no slot and uncustomized values.
TDROInfoInputs TDROInfoFrame::ReadInputs() const {
    TDROInfoInputs in;
    const TMachineStatus& status = FControl.Status();
    in.State = status.State;
    in.Units = status.UnitsMode;
    const TKavroDataMonitorReadings& monitor = status.Monitor;
    in.ToolIDInUse = monitor.ToolIDInUse();
    in.SlotIDInUse = monitor.SlotIDInUse();
    in.ToolOffsetX = monitor.ToolOffsetX();
    in.ToolOffsetY = monitor.ToolOffsetY();
    in.ToolOffsetZ = monitor.ToolOffsetZ();
    in.FeedReference = monitor.FeedReference();
    in.SpeedActual = monitor.SpeedActual();
    if (const TNGCParameters* parameters = FControl.NGCParameters()) {
        in.ParamTool = parameters->GetValue(5134);
        in.ParamSlot = parameters->GetValue(5135);
        in.ParamLengthCompensation = parameters->GetValue(5108);
        in.ParamOffsetX = parameters->GetValue(5401);
        in.ParamOffsetY = parameters->GetValue(5402);
        in.ParamOffsetZ = parameters->GetValue(5403);
    }
    if (const TControllerSettings* settings = FControl.ControllerSettings()) {
        in.ToolChangeType = settings->GetValueByName(std::string_view("ToolChangeType"));
        in.EnableSlotID = settings->GetValueByName(std::string_view("EnableSlotID"));
    }
    if (const TProgramSettings* settings = FControl.ProgramSettings()) {
        in.ReferenceFeed = {settings->ReferenceFeedVisible, settings->ReferenceFeedCustomized,
                            settings->ReferenceFeedFactor, settings->ReferenceFeedOffset,
                            settings->ReferenceFeedDecimals};
        in.ActualSpeed = {settings->ActualSpeedVisible, settings->ActualSpeedCustomized,
                          settings->ActualSpeedFactor, settings->ActualSpeedOffset,
                          settings->ActualSpeedDecimals};
    }
    return in;
}

// Children are created in painting order: each ghost label is created before its value label, so
// the value is drawn on top.
TDROInfoFrame::TDROInfoFrame(QWidget* Parent, IMachineControl& Control) : QWidget(Parent), FControl(Control) {
    setObjectName(QStringLiteral("DROInfoFrame"));
    setAutoFillBackground(true);
    resize(600, FrameHeight);
    FToolInfoCaptionPanel = MakePanel(this, "ToolInfoCaptionPanel");
    FToolInfoCaption = MakeCaption(FToolInfoCaptionPanel, "ToolInfoCaption", "T");
    FToolInfoPanel = MakePanel(this, "ToolInfoPanel");
    FToolInfoLabel = new QLabel(FToolInfoPanel);
    FToolInfoLabel->setObjectName(QStringLiteral("ToolInfoLabel"));
    FToolInfoLabel->setTextFormat(Qt::RichText);
    FToolInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FReferenceFeedPanel = MakePanel(this, "ReferenceFeedPanel");
    FReferenceFeedGhostLabel = MakeValueLabel(FReferenceFeedPanel, "ReferenceFeedGhostLabel");
    FReferenceFeedLabel = MakeValueLabel(FReferenceFeedPanel, "ReferenceFeedLabel");
    FActualSpeedCaptionPanel = MakePanel(this, "ActualSpeedCaptionPanel");
    FActualSpeedCaption = MakeCaption(FActualSpeedCaptionPanel, "ActualSpeedCaption", "S");
    FActualSpeedPanel = MakePanel(this, "ActualSpeedPanel");
    FActualSpeedGhostLabel = MakeValueLabel(FActualSpeedPanel, "ActualSpeedGhostLabel");
    FActualSpeedLabel = MakeValueLabel(FActualSpeedPanel, "ActualSpeedLabel");
    // Arrange places the children at the initial size, and UpdateConfiguration then applies the
    // theme before the first refresh.
    Arrange();
    UpdateConfiguration();
    // The registration is paired with the Remove in the destructor.
    if (TGNURetranslateManager* translations = GNURetranslateManager()) {
        translations->Add(this, [] {});
        translations->Retranslate();
    }
}

TDROInfoFrame::~TDROInfoFrame() {
    if (TGNURetranslateManager* translations = GNURetranslateManager())
        translations->Remove(this);
}

// Zero, negative and unchanged values are ignored. A new count is used at the next UpdateObjects,
// which repaints because the digits are part of FShown.
void TDROInfoFrame::SetPositionDigits(int Value) {
    if (Value > 0 && Value != FPositionDigits)
        FPositionDigits = Value;
}

void TDROInfoFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    Arrange();
}

void TDROInfoFrame::Arrange() {
    // One line: T caption, the tool line, the feed field, S caption, the speed field.
    // The fields overlap their neighbours' borders.
    const int h = height();
    // With a width of 600: the value fields get 120, the tool field starts at 34 and is 294 wide,
    // the feed field spans 326 to 446, the S caption 444 to 480, and the speed field takes the
    // remaining 122 up to 600. The speed field is the last 2 pixels wider because it only overlaps
    // on its left.
    const int valueWidth = std::max(120, width() / 5);
    int x = 0;
    FToolInfoCaptionPanel->setGeometry(x, 0, kCaptionWidth, h);
    x += kCaptionWidth - kBorder;
    // Four 2-pixel overlaps are added back so that the row, overlaps included, ends exactly at the
    // frame's width; the clamp keeps a narrow frame from producing a negative width.
    const int toolWidth = std::max(0, width() - x - 2 * valueWidth - kCaptionWidth + 2 * kBorder);
    FToolInfoPanel->setGeometry(x, 0, toolWidth, h);
    x += toolWidth - kBorder;
    FReferenceFeedPanel->setGeometry(x, 0, valueWidth, h);
    x += valueWidth - kBorder;
    FActualSpeedCaptionPanel->setGeometry(x, 0, kCaptionWidth, h);
    x += kCaptionWidth - kBorder;
    FActualSpeedPanel->setGeometry(x, 0, std::max(0, width() - x), h);
    FToolInfoCaption->setGeometry(0, 0, kCaptionWidth, h);
    FActualSpeedCaption->setGeometry(0, 0, kCaptionWidth, h);
    FToolInfoLabel->setGeometry(8, 0, std::max(0, toolWidth - 16), h);
    // Ghost and value get the same rectangle, inset 4 pixels on the left and 8 on the right, so
    // their characters line up.
    for (QLabel* label : {FReferenceFeedGhostLabel, FReferenceFeedLabel})
        label->setGeometry(4, 0, std::max(0, FReferenceFeedPanel->width() - 12), h);
    for (QLabel* label : {FActualSpeedGhostLabel, FActualSpeedLabel})
        label->setGeometry(4, 0, std::max(0, FActualSpeedPanel->width() - 12), h);
}

void TDROInfoFrame::UpdateConfiguration() {
    UpdateTheme();
}

void TDROInfoFrame::UpdateTheme() {
    // FShown is cleared before the style check, so the next UpdateObjects repaints even when no
    // style is set.
    FShown.reset();
    const TUIStyleManager* style = UIStyleManager.get();
    if (!style)
        return;
    SetBackgroundColor(this, style->AxisBackgroundColor);
    for (QWidget* field : {FToolInfoPanel, FReferenceFeedPanel, FActualSpeedPanel})
        SetFieldColors(field, style->AxisBackgroundColor, style->AxisContainerColor);
    for (QWidget* caption : {FToolInfoCaptionPanel, FActualSpeedCaptionPanel})
        SetFieldColors(caption, style->AxisContainerColor, style->AxisContainerColor);
    for (QLabel* caption : {FToolInfoCaption, FActualSpeedCaption})
        SetTextColor(caption, style->AxisContainerFontEnabledColor);
    for (QLabel* ghost : {FReferenceFeedGhostLabel, FActualSpeedGhostLabel})
        SetTextColor(ghost, style->AxisFontGhostColor);
    // The tool line's font is set only when a style exists, because of the early return.
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(16);
    FToolInfoLabel->setFont(font);
}

void TDROInfoFrame::ShowValue(QLabel* Label, QLabel* Ghost, const QString& Text, TColor Color) {
    SetTextColor(Label, Color);
    Label->setText(Text);
    // The ghost follows the text it is drawn behind, so it is recomputed on every write.
    Ghost->setText(DROGhostText(Text, FPositionDigits));
}

void TDROInfoFrame::UpdateObjects() {
    TDROInfoInputs in;
    try {
        in = FInputsReader ? FInputsReader() : ReadInputs();
        FReadFailure.Clear();
    } catch (...) {
        const QString failure = CurrentExceptionText();
        // Only a failure text different from the previous one is logged, and a successful read
        // clears it, so a repeating error is logged once.
        if (FReadFailure.Changed(failure))
            qCWarning(lcDROInfo).noquote() << "Read-out block: reading the machine raised:" << failure;
        // A read that fails shows the block as disconnected for this tick.
        in = TDROInfoInputs{};
        in.State = smDisconnected;
    }
    const TDROInfoDisplay shown = DROInfoDisplay(in, FToolLineEmptyInScan3D);
    const TUIStyleManager* style = UIStyleManager.get();
    // Without a style manager the colour is TColor(0).
    const TColor color = style ? RoleColor(*style, shown.Role) : TColor(0);
    TShown now{shown, color, in.Units, FPositionDigits};
    // The comparison covers the display, colour, units and digit count, so an unchanged tick
    // writes no label.
    if (FShown == now)
        return;
    FShown = std::move(now);
    UpdateHTMLabelText(shown.ToolLineEmpty ? QString() : DROToolLineText(shown.ToolLine, color, in.Units),
                       FToolInfoLabel, false);
    ShowValue(FReferenceFeedLabel, FReferenceFeedGhostLabel, shown.ReferenceFeed, color);
    ShowValue(FActualSpeedLabel, FActualSpeedGhostLabel, shown.ActualSpeed, color);
}
