// The scan controls frame: its widgets, its refresh and its handlers. The rules it applies
// live in osScan3DMainControlsRules.cpp.

#include "osScan3DMainControlsFrame.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osGNUGetTextUtils.h"
#include "osGradientArea.h"
#include "osHTMLUtils.h"
#include "osIMachineControl.h"
#include "osKavroDataScan3DData.h"
#include "osNGCPositions.h"
#include "osScan3DManager.h"
#include "osShellFolders.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScopedValueRollback>

#include <algorithm>

// Every warning in this file goes to this category.
Q_LOGGING_CATEGORY(lcScanControls, "zc.panels.scan")

namespace {

// The colours the style has no field for.
constexpr TColor kCream = 0xF0FBFF; // BGR, as TColor stores it
// Used for disabled text in the edits and in the max-points box, and as the fallback for disabled
// labels and axes when no style is loaded.
constexpr TColor kGray = 0x808080;
constexpr TColor kWindowText = 0x000000;
constexpr TColor kWindow = 0xFFFFFF;

// clang-format off
constexpr const char* kEditNames[sced_Count] = {
    "ScanSizeXEdit", "ScanSizeYEdit", "ScanSizeZEdit", "ScanResolutionXEdit", "ScanResolutionYEdit",
    "FeedInApproacingEdit", "FeedInDetachingEdit", "FeedInScanningEdit", "FeedInRepositioningEdit"};
// Indexed by TScanAction; ExecuteAction's warning prints these names. Indexes below scac_NewScan
// are the four mode actions.
constexpr const char* kActionNames[scac_Count] = {
    "ProbeMappingAction", "ProbeSurfaceAction", "LaserMappingAction", "LaserSurfaceAction",
    "NewScanAction", "StartScanAction", "StopScanAction"};
constexpr const char* kButtonNames[scac_Count] = {
    "ProbeMappingButton", "ProbeSurfaceButton", "LaserMappingButton", "LaserSurfaceButton",
    "NewScanButton", "StartScanButton", "StopScanButton"};
// New scan and start scan share the same image.
constexpr const char* kButtonImages[scac_Count] = {
    "scan-planarity-with-probe", "scan-surface-with-probe", "scan-planarity-with-laser",
    "scan-surface-with-laser", "cnc-start", "cnc-start", "cnc-stop"};
constexpr const char* kButtonCaptions[scac_Count] = {
    "PLANARITY", "SURFACE", "PLANARITY", "SURFACE", "NEW SCAN", "START SCAN", "STOP SCAN"};
// Indexed by the Counter* constants, such as CounterScanningTime and CounterAccDecSpace;
// ApplyCounters' values array follows the same order.
constexpr const char* kCounterNames[8] = {
    "ScanMaximumPoints", "Scan3DAcquiredPoints", "ScanDataPointsPerHour", "Scan3DMovement",
    "Scan3DTotalMovements", "AccDecSpace", "FeedReference", "ScanningTime"};
constexpr const char* kCounterCaptions[8] = {
    "MAXIMUM POINTS", "ACQUIRED POINTS", "POINTS PER HOUR", "MOVEMENT",
    "TOTAL MOVEMENTS", "ACC/DEC SPACE", "FEED REFERENCE", "SCANNING TIME"};
constexpr const char* kPositionNames[4] = {"XPosition", "YPosition", "ZPosition", "HPosition"};
// clang-format on

constexpr int kTitleHeight = 24;
constexpr int kRowHeight = 26;
constexpr int kMargin = 6;
constexpr int kButtonHeight = 88; // the page column's buttons: icon and caption
// Between the settings and the right column.
constexpr int kColumnGap = 2;

// Sets the text only when it differs, so the per-refresh calls leave unchanged labels alone.
void SetPlainText(QLabel* Label, const QString& Text) {
    if (Label->text() != Text)
        Label->setText(Text);
}

// A plain function wrapping ZTr, so that it can be passed as the translator to ScanModeLabelHtml
// and ScanMessageHtml.
QString Translate(const char* Text) {
    return ZTr(Text);
}

// Returns early when base and text already match. Otherwise it sets all three colour groups, so a
// disabled or unfocused edit shows the same colours as an active one.
void SetEditColors(QLineEdit* Edit, TColor Background, TColor Text) {
    QPalette pal = Edit->palette();
    const QColor bg = ColorToQColor(Background);
    const QColor fg = ColorToQColor(Text);
    if (pal.color(QPalette::Base) == bg && pal.color(QPalette::Text) == fg)
        return;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, bg);
        pal.setColor(g, QPalette::Text, fg);
    }
    Edit->setPalette(pal);
}

} // namespace

TScan3DMainControlsFrame::TScan3DMainControlsFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control), FActivity(Control.Scan3DJob()) {
    setObjectName(QStringLiteral("Scan3DMainControlsFrame"));
    auto panel = [this](const char* Name) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1StringView(Name));
        return p;
    };
    // Labels start translucent, so they show their panel's background.
    auto label = [](QWidget* Parent, const QString& Name, const QString& Text, Qt::Alignment Align) {
        auto* l = new QLabel(Parent);
        l->setObjectName(Name);
        l->setText(Text);
        l->setAlignment(Align);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    // A title bar or a value box fills itself. (Taking back the translucency leaves the
    // label without a background: the bar showed whatever the screen held before.)
    auto opaque = [](QLabel* Label) {
        Label->setAttribute(Qt::WA_TranslucentBackground, false);
        Label->setAttribute(Qt::WA_NoSystemBackground, false);
        Label->setAutoFillBackground(true);
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    FSettingsPanel = panel("SettingsPanel");
    FInfoPanel = panel("InfoPanel");
    FCommandsPanel = panel("CommandsPanel");
    const std::array<QWidget*, 3> panels{FSettingsPanel, FInfoPanel, FCommandsPanel};
    static constexpr const char* titles[3] = {"SCAN SETTINGS", "SCAN INFO", "SCAN COMMANDS"};
    for (int i = 0; i < 3; ++i) {
        FTitles[size_t(i)] = label(panels[size_t(i)], QStringLiteral("Title%1Label").arg(i + 1),
                                   QLatin1StringView(titles[i]), Qt::AlignCenter);
        opaque(FTitles[size_t(i)]);
    }

    // The four mode buttons go in the settings panel with category ScanMode, the three commands in
    // the commands panel with category ScanFunctions. Each action's trigger reaches ExecuteAction
    // with its own id.
    for (int a = 0; a < scac_Count; ++a) {
        QWidget* parent = a < scac_NewScan ? FSettingsPanel : FCommandsPanel;
        auto* button = new TAggButton(parent);
        button->setObjectName(QLatin1StringView(kButtonNames[a]));
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1StringView(kActionNames[a]));
        action->setProperty("category",
                            a < scac_NewScan ? QStringLiteral("ScanMode") : QStringLiteral("ScanFunctions"));
        const auto id = TScanAction(a);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        button->SetAction(action);
        FButtons[size_t(a)] = button;
        FActions[size_t(a)] = action;
    }
    FScanModeLabel = label(FSettingsPanel, QStringLiteral("ScanModeLabel"), QString(), Qt::AlignCenter);
    FScanModeLabel->setTextFormat(Qt::RichText);
    FScanModeLabel->setWordWrap(true);

    static constexpr const char* groups[3] = {"AreaDimensionsLabel", "AxisResolutionsLabel",
                                              "MovementsFeedsLabel"};
    // Each group is a gradient bar with its caption label as a child; Layout sizes both.
    for (int g = 0; g < 3; ++g) {
        auto* area = new TGradientArea(FSettingsPanel);
        area->setObjectName(QStringLiteral("%1Area").arg(QLatin1StringView(groups[g])));
        FGroups[size_t(g)] = area;
        FGroupLabels[size_t(g)] = label(area, QLatin1StringView(groups[g]), QString(), left);
    }
    static constexpr const char* captionNames[sced_Count] = {
        "ScanSizeXLabel", "ScanSizeYLabel", "ScanSizeZLabel", "ScanResolutionXLabel", "ScanResolutionYLabel",
        "FeedIn01Label",  "FeedIn02Label",  "FeedIn01Label",  "FeedIn02Label"};
    static constexpr const char* captionTexts[sced_Count] = {"X", "Y", "Z", "X", "Y", "", "", "", ""};
    for (int e = 0; e < sced_Count; ++e) {
        auto* edit = new QLineEdit(FSettingsPanel);
        edit->setObjectName(QLatin1StringView(kEditNames[e]));
        // Lets eventFilter see Return and Enter on every scan edit.
        edit->installEventFilter(this);
        const auto id = TScanEdit(e);
        // Leaving an edit stores it through EditExit.
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { EditExit(id); });
        FEdits[size_t(e)] = edit;
        // Captions are made for the three sizes, the two resolutions and the two probe feeds. The
        // feed-scanning and feed-repositioning slots take copies of those two pointers below, so
        // FEditCaptions holds each feed label twice.
        if (e <= sced_FeedApproaching || e == sced_FeedDetaching)
            FEditCaptions[size_t(e)] = label(FSettingsPanel, QLatin1StringView(captionNames[e]),
                                             QLatin1StringView(captionTexts[e]), left);
    }
    // The feed captions are shared by the probe and the laser edits.
    FEditCaptions[sced_FeedScanning] = FEditCaptions[sced_FeedApproaching];
    FEditCaptions[sced_FeedRepositioning] = FEditCaptions[sced_FeedDetaching];
    // Kept apart because ApplySettingsArea rewrites these three captions from the scan mode.
    FSizeZLabel = FEditCaptions[sced_SizeZ];
    FFeed01Label = FEditCaptions[sced_FeedApproaching];
    FFeed02Label = FEditCaptions[sced_FeedDetaching];
    // One unit label each for the three size edits and the two resolution edits, named after those
    // edits.
    for (int u = 0; u < 5; ++u)
        FEditUnits[size_t(u)] =
            label(FSettingsPanel, QStringLiteral("%1UnitLabel").arg(QLatin1StringView(kEditNames[u])),
                  QString(), left);
    FMaxPointsCaption =
        label(FSettingsPanel, QStringLiteral("ScanMaxPointsLabel"), QStringLiteral("MAX POINTS"), left);
    // The max points value box; ApplySettingsArea keeps its background cream.
    FMaxPointsPanel = label(FSettingsPanel, QStringLiteral("ScanMaxPointsPanel"), QString(), right);
    opaque(FMaxPointsPanel);
    FMaxPointsUnit =
        label(FSettingsPanel, QStringLiteral("ScanMaxPointsUnitLabel"), QStringLiteral("PT"), left);
    FFileNameCaption =
        label(FSettingsPanel, QStringLiteral("FileNameLabel"), QStringLiteral("FILE NAME"), left);
    FFileNameEdit = new QLineEdit(FSettingsPanel);
    FFileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    // Only displays FActivity's file name; FillSettings writes it.
    FFileNameEdit->setEnabled(false);

    static constexpr const char* positionCaptions[4] = {"X", "Y", "Z", "H"};
    for (int r = 0; r < 4; ++r) {
        const QString name = QLatin1StringView(kPositionNames[r]);
        FPositions[size_t(r)].Caption =
            label(FInfoPanel, name + QStringLiteral("Label"), QLatin1StringView(positionCaptions[r]), left);
        FPositions[size_t(r)].Value = label(FInfoPanel, name, QStringLiteral("0.000"), right);
        FPositions[size_t(r)].Unit = label(FInfoPanel, name + QStringLiteral("UnitLabel"), QString(), left);
    }
    for (int c = 0; c < 8; ++c) {
        const QString name = QLatin1StringView(kCounterNames[c]);
        FCounters[size_t(c)].Caption =
            label(FInfoPanel, name + QStringLiteral("Label"), QLatin1StringView(kCounterCaptions[c]), left);
        FCounters[size_t(c)].Value = label(FInfoPanel, name, QStringLiteral("0"), right);
    }
    // Starting texts; ApplyCounters overwrites them while a scan manager exists.
    SetPlainText(FCounters[CounterScanningTime].Value, QStringLiteral("00:00:00"));
    SetPlainText(FCounters[CounterAccDecSpace].Value, QStringLiteral("0.000"));

    // Right under the buttons it commands.
    FStateMessage =
        label(FCommandsPanel, QStringLiteral("StateMessage"), QString(), Qt::AlignHCenter | Qt::AlignTop);
    FStateMessage->setTextFormat(Qt::RichText);
    FStateMessage->setWordWrap(true);
    FStateMessage->setFont(QFont(QStringLiteral("Roboto"), 11));

    resize(380, 900);
    // Where the files go: the operator's desktop folder, made where the account has none (no
    // desktop environment, a kiosk account): without it no scan could ever start.
    if (FActivity) {
        const QString desktop = GetShellFolderPath(0);
        // An empty folder path skips mkpath, and a failed mkpath is only logged.
        if (!desktop.isEmpty() && !QDir().mkpath(desktop))
            qCWarning(lcScanControls).noquote()
                << "Scan controls: the desktop folder" << desktop << "could not be made";
        // With an empty folder path the name is the bare "scan.stl".
        FControl.SetScanFileName(desktop + QStringLiteral("scan.stl"));
    }
    UpdateConfiguration();
    TranslateComponent(this);
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        // Each language change reruns UpdateConfiguration: captions, values, theme and layout.
        manager->Add(this, [this] { UpdateConfiguration(); });
        manager->Retranslate();
    }
}

TScan3DMainControlsFrame::~TScan3DMainControlsFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // A frame destroyed while shown gets no hideEvent, so the control is told here that the page
    // is gone.
    if (isVisible())
        FControl.SetScanPageShown(false);
}

void TScan3DMainControlsFrame::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // The control is told each time the page appears or disappears.
    FControl.SetScanPageShown(true);
}

void TScan3DMainControlsFrame::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    FControl.SetScanPageShown(false);
}

TUnitsMode TScan3DMainControlsFrame::Units() const {
    return FControl.Status().UnitsMode;
}

// Window and cream are fixed. The other colours come from the style, with fixed fallbacks when
// none is loaded; a value outside the enum gives an invalid QColor.
QColor TScan3DMainControlsFrame::ColorOf(TScanColor Color) const {
    const TUIStyleManager* s = UIStyleManager.get();
    switch (Color) {
    case sccl_Window:
        return ColorToQColor(kWindow);
    case sccl_Cream:
        return ColorToQColor(kCream);
    case sccl_LabelEnabled:
        return ColorToQColor(s ? s->CNCInfoTextEnabledColor : TColor(0xFFFFFF));
    case sccl_LabelDisabled:
        return ColorToQColor(s ? s->CNCInfoTextDisabledColor : kGray);
    case sccl_AxisHomed:
        return ColorToQColor(s ? s->AxisFontHomingDoneColor : TColor(0x00FF00));
    case sccl_AxisToHome:
        return ColorToQColor(s ? s->AxisFontHomingToDoColor : TColor(0x0000FF));
    case sccl_AxisDisabled:
        return ColorToQColor(s ? s->AxisFontDisabledColor : kGray);
    }
    return {};
}

// ---------------------------------------------------------------------------
// IUpdateFrame

void TScan3DMainControlsFrame::UpdateAfterSoftOnShow() {
    for (QLineEdit* edit : FEdits)
        SetEditAlignment(edit, 1, 2, 3);
}

void TScan3DMainControlsFrame::UpdateConfiguration() {
    // Captions come first; FillSettings then writes the values, and UpdateTheme ends with Layout.
    RetranslateCaptions();
    FillSettings();
    UpdateTheme();
}

void TScan3DMainControlsFrame::RetranslateCaptions() {
    const TUnitsMode units = Units();
    const QString length = GetUnitLabelByMode(units, QStringLiteral("mm")).toUpper();
    const QString speed = GetUnitLabelByMode(units, QStringLiteral("mm/min")).toUpper();
    if (FActivity)
        FControl.UpdateScanSettings(true);
    // Texts are set only when changed. UpdateTheme hides a button's caption when its action's text
    // is empty.
    for (int a = 0; a < scac_Count; ++a) {
        const QString text = ZTr(kButtonCaptions[a]);
        if (FActions[size_t(a)]->text() != text)
            FActions[size_t(a)]->setText(text);
    }
    SetPlainText(FGroupLabels[0], QStringLiteral("  ") + ZTr("AREA DIMENSIONS") + QStringLiteral("  "));
    SetPlainText(FGroupLabels[1], QStringLiteral("  ") + ZTr("AXIS RESOLUTIONS") + QStringLiteral("  "));
    // For millimetres this gives "  MOVEMENTS FEEDS [ MM/MIN ]  ".
    SetPlainText(FGroupLabels[2], QStringLiteral("  ") + ZTr("MOVEMENTS FEEDS") + QStringLiteral(" [ ") +
                                      speed + QStringLiteral(" ]  "));
    for (QLabel* unit : FEditUnits)
        SetPlainText(unit, length);
    // Each of the four position rows, including H, takes the length unit.
    for (int r = 0; r < 3; ++r)
        SetPlainText(FPositions[size_t(r)].Unit, length);
    SetPlainText(FPositions[3].Unit, length);
}

void TScan3DMainControlsFrame::FillSettings() {
    if (!FActivity)
        return;
    {
        // EditExit returns at once while FInUpdate is set, so nothing raised while the fill
        // rewrites the edits is stored back. The rollback restores the previous value at the end
        // of the block.
        const QScopedValueRollback inUpdate(FInUpdate, true);
        try {
            FControl.UpdateScanSettings(false);
            const TUnitsMode units = Units();
            // Without a scan manager the edits keep their texts.
            if (const TScan3DManager* settings = FActivity->ScanManager())
                for (int e = 0; e < sced_Count; ++e) {
                    const QString text = ScanEditText(TScanEdit(e), *settings, units);
                    if (FEdits[size_t(e)]->text() != text)
                        FEdits[size_t(e)]->setText(text);
                }
            if (FFileNameEdit->text() != FActivity->FileName())
                FFileNameEdit->setText(FActivity->FileName());
            SetPlainText(FMaxPointsPanel, QString::number(FActivity->ScanMaxPoints()) + QStringLiteral("  "));
        } catch (...) {
            qCWarning(lcScanControls).noquote()
                << "Scan controls: the settings fill raised:" << CurrentExceptionText();
        }
    }
    UpdateActions();
}

void TScan3DMainControlsFrame::UpdateObjects() {
    if (!FActivity)
        return;
    try {
        // The machine cycle has ticked the scan (and set the axis of its mode) just before.
        ApplyModeDisplay();
        ApplyPositions();
        ApplySettingsArea();
        ApplyCounters();
        ApplyMessage();
        UpdateActions();
    } catch (...) {
        qCWarning(lcScanControls).noquote() << "Scan controls: the refresh raised:" << CurrentExceptionText();
    }
}

void TScan3DMainControlsFrame::UpdateTheme() {
    const TUIStyleManager* s = UIStyleManager.get();
    const TColor background = s ? s->CNCInfoBackgroundColor : TColor(0x202020);
    SetBackgroundColor(this, background);
    for (QWidget* p : {FSettingsPanel, FInfoPanel, FCommandsPanel})
        SetBackgroundColor(p, background);
    for (QLabel* title : FTitles) {
        SetBackgroundColor(title, s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040));
        SetTextColor(title, s ? s->CNCInfoTitleFontColor : TColor(0xFFFFFF));
        if (s)
            title->setFont(
                StyleFont(s->CNCInfoTitleFontName, s->CNCInfoTitleFontSize, s->CNCInfoTitleFontStyle));
    }
    for (TGradientArea* g : FGroups) {
        // Solid under the caption, fading out after it: the caption keeps the title's contrast.
        g->SetColor(s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040));
        g->SetColorMiddle(s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040));
        g->SetColorMiddleEnabled(true);
        g->SetColorTo(background);
    }
    for (QLabel* l : FGroupLabels)
        SetTextColor(l, s ? s->CNCInfoTitleFontColor : TColor(0xFFFFFF));
    SetTextColor(FScanModeLabel, s ? s->CNCInfoTextEnabledColor : TColor(0xFFFFFF));
    // The mode buttons get only their base colours here, and ApplyModeDisplay sets their caption,
    // image and border colours at each refresh. The command buttons (index scac_NewScan and up)
    // take the style's colours here.
    for (int a = 0; a < scac_Count; ++a) {
        TAggButton* b = FButtons[size_t(a)];
        b->BeginUpdate();
        b->SetButtonInnerOffset(5);
        b->SetImageCollection(SharedSVGImages());
        b->SetImageEnabledName(QLatin1StringView(kButtonImages[a]));
        if (s) {
            b->SetColor(background);
            b->SetButtonColor(s->UIButtonColor);
            b->SetCaptionDisabledColor(s->UIButtonCaptionDisabledColor);
            b->SetImageDisabledColor(s->UIButtonImageDisabledColor);
            b->setFont(
                StyleFont(s->UIButtonFontName, std::max(1, s->UIButtonFontSize - 1), s->UIButtonFontStyle));
            if (a >= scac_NewScan) {
                b->SetCaptionEnabledColor(s->UIButtonCaptionEnabledColor);
                b->SetImageEnabledColor(s->UIButtonImageEnabledColor);
                b->SetButtonBorderColor(s->UIButtonBorderColor);
                b->SetButtonBorderColorTo(s->UIButtonBorderColorTo);
            }
        }
        b->SetShowCaption(!FActions[size_t(a)]->text().isEmpty());
        b->EndUpdate();
    }
    FStateMessage->setFont(QFont(QStringLiteral("Roboto"), 11));
    // No refresh here: the page's refresh runs one.
    Layout();
}

// ---------------------------------------------------------------------------
// The refresh's steps

void TScan3DMainControlsFrame::ApplyModeDisplay() {
    const TUIStyleManager* s = UIStyleManager.get();
    // The button whose index equals the scan mode takes the active colour, the other three the
    // inactive one.
    const int mode = FActivity->ScanMode();
    for (int a = scac_ProbeMapping; a <= scac_LaserSurface; ++a) {
        TAggButton* b = FButtons[size_t(a)];
        const TColor color = s ? (a == mode ? s->ProbeImageActiveColor : s->ProbeImageInactiveColor)
                               : TColor(a == mode ? 0x00FFFF : 0x808080);
        b->SetCaptionEnabledColor(color);
        b->SetImageEnabledColor(color);
        // A disabled button keeps the style's border.
        const bool enabled = FActions[size_t(a)]->isEnabled();
        // An enabled button's border takes the mode colour. A disabled one keeps the style's
        // border, or the mode colour when no style is loaded.
        b->SetButtonBorderColor(enabled ? color : (s ? s->UIButtonBorderColor : color));
        b->SetButtonBorderColorTo(enabled ? color : (s ? s->UIButtonBorderColorTo : color));
    }
    UpdateHTMLabelText(ScanModeLabelHtml(mode, Translate), FScanModeLabel, false);
}

void TScan3DMainControlsFrame::ApplyPositions() {
    TScanPositionsInput in;
    in.Mode = FActivity->ScanMode();
    in.Units = Units();
    try {
        const TMachineStatus& status = FControl.Status();
        const TKavroDataMonitorReadings& m = status.Monitor;
        // Everything is gathered into one input; ScanPositionsDisplay decides each row's texts,
        // colours and visibility.
        in.Connected = status.ConnectionState == cncs_Connected;
        in.BlockAValid = m.HasValueBlockA();
        in.HomingDone = m.HomingDone();
        in.LaserHMeasure = m.Scan3DLaserHMeasure();
        const TNGCPositions* positions = FControl.NGCPositions();
        for (int i = 0; i < 3; ++i) {
            // Bit i of the mask enables axis i: mask 0b101 enables X and Z but not Y.
            in.AxisEnabled[size_t(i)] = (status.AxesEnabledMask >> i & 1) != 0;
            if (in.AxisEnabled[size_t(i)] && positions)
                in.ProgramPosition[size_t(i)] =
                    positions->GetJointProgramPosition(i + 1, m.JointPosition(i) / 1000.0);
        }
        if (const TScan3DManager* settings = FActivity->ScanManager()) {
            in.LaserOffsetX = settings->ScanLaserOffsetX;
            in.LaserOffsetY = settings->ScanLaserOffsetY;
            in.LaserOffsetZ = settings->ScanLaserOffsetZ;
            in.LaserMeasureCenter = settings->ScanLaserMeasureCenter;
        }
        FPositionsFailure.Clear();
    } catch (...) {
        const QString failure = CurrentExceptionText();
        // The warning is logged only when FPositionsFailure.Changed accepts the text; a successful
        // read clears it.
        if (FPositionsFailure.Changed(failure))
            qCWarning(lcScanControls).noquote() << "Scan controls: reading the positions raised:" << failure;
        // The rows are still drawn, from a failed read.
        in.ReadFailed = true;
    }
    const TScanPositionsDisplay d = ScanPositionsDisplay(in);
    for (int r = 0; r < 4; ++r) {
        const TScanPositionRow& row = d[size_t(r)];
        const TRow& w = FPositions[size_t(r)];
        SetPlainText(w.Caption, row.Caption);
        SetPlainText(w.Value, row.Value);
        const QColor value = ColorOf(row.ValueColor);
        const QColor caption = ColorOf(row.CaptionColor);
        // The caption and the unit share one colour and the value has its own; each palette is set
        // only when it differs.
        for (QLabel* l : {w.Caption, w.Unit}) {
            QPalette pal = l->palette();
            if (pal.color(QPalette::WindowText) != caption) {
                pal.setColor(QPalette::WindowText, caption);
                l->setPalette(pal);
            }
        }
        QPalette pal = w.Value->palette();
        if (pal.color(QPalette::WindowText) != value) {
            pal.setColor(QPalette::WindowText, value);
            w.Value->setPalette(pal);
        }
        for (QLabel* l : {w.Caption, w.Value, w.Unit})
            if (l->isVisibleTo(this) != row.Visible)
                l->setVisible(row.Visible);
    }
}

void TScan3DMainControlsFrame::ApplySettingsArea() {
    const TScan3DManager* settings = FActivity->ScanManager();
    const TScanSettingsDisplay d =
        ScanSettingsDisplay(FActivity->ScanPhase(), FActivity->ScanMode(), settings ? settings->ScanAxis : 0);
    for (int e = 0; e < sced_Count; ++e) {
        QLineEdit* edit = FEdits[size_t(e)];
        const TScanEditDisplay& ed = d.Edits[size_t(e)];
        if (edit->isVisibleTo(this) != ed.Visible)
            edit->setVisible(ed.Visible);
        if (edit->isEnabled() != ed.Enabled)
            edit->setEnabled(ed.Enabled);
        if (edit->isReadOnly() != ed.ReadOnly)
            edit->setReadOnly(ed.ReadOnly);
        // Background is cream or window as the rules say; the text is black when enabled and gray
        // otherwise.
        SetEditColors(edit, ed.Color == sccl_Cream ? kCream : kWindow, ed.Enabled ? kWindowText : kGray);
    }
    SetPlainText(FSizeZLabel, ZTr(d.SizeZCaption));
    SetPlainText(FFeed01Label, ZTr(d.Feed01Caption));
    SetPlainText(FFeed02Label, ZTr(d.Feed02Caption));
    // All the settings labels share one colour, enabled or disabled as the rules decide.
    const QColor label = ColorOf(d.LabelsEnabled ? sccl_LabelEnabled : sccl_LabelDisabled);
    std::vector<QLabel*> labels{FSizeZLabel,       FFeed01Label,   FFeed02Label,
                                FMaxPointsCaption, FMaxPointsUnit, FFileNameCaption};
    for (int e = 0; e <= sced_ResolutionY; ++e)
        labels.push_back(FEditCaptions[size_t(e)]);
    for (QLabel* u : FEditUnits)
        labels.push_back(u);
    for (QLabel* l : labels) {
        QPalette pal = l->palette();
        if (pal.color(QPalette::WindowText) != label) {
            pal.setColor(QPalette::WindowText, label);
            l->setPalette(pal);
        }
    }
    // The box's background stays cream either way; only its text turns gray.
    FMaxPointsPanel->setEnabled(d.MaxPointsEnabled);
    QPalette pal = FMaxPointsPanel->palette();
    const QColor font = ColorToQColor(d.MaxPointsEnabled ? kWindowText : kGray);
    if (pal.color(QPalette::WindowText) != font || pal.color(QPalette::Window) != ColorToQColor(kCream)) {
        pal.setColor(QPalette::WindowText, font);
        pal.setColor(QPalette::Window, ColorToQColor(kCream));
        FMaxPointsPanel->setPalette(pal);
    }
}

void TScan3DMainControlsFrame::ApplyCounters() {
    TScanCountersInput in;
    const TScan3DManager* settings = FActivity->ScanManager();
    in.Mode = FActivity->ScanMode();
    in.ScanAxis = settings ? settings->ScanAxis : 0;
    // A scan exists while a phase is running or once one has finished.
    in.ScanExists = FActivity->ScanPhase() != scph_None || FActivity->ScanDone();
    in.Units = Units();
    try {
        const TMachineStatus& status = FControl.Status();
        in.Connected = status.ConnectionState == cncs_Connected;
        in.SnapshotValid = FActivity->Scan3DAvailableData();
        in.FeedReference = status.Monitor.FeedReference();
        if (const TControllerSettings* board = FControl.ControllerSettings()) {
            in.XAcceleration = board->GetValueByName(std::string_view("XAcceleration"));
            in.YAcceleration = board->GetValueByName(std::string_view("YAcceleration"));
        }
        FCountersFailure.Clear();
    } catch (...) {
        const QString failure = CurrentExceptionText();
        if (FCountersFailure.Changed(failure))
            qCWarning(lcScanControls).noquote() << "Scan controls: reading the counters raised:" << failure;
        // A failed read draws the counters as disconnected.
        in.Connected = false;
    }
    in.MaxPoints = FActivity->ScanMaxPoints();
    in.AcquiredPoints = FActivity->Scan3DAcquiredPoints();
    in.PointsPerHour = FActivity->ScanDataPointsPerHour();
    in.Movement = FActivity->Scan3DMovement();
    in.TotalMovements = FActivity->Scan3DTotalMovements();
    if (settings) {
        in.ScanTimeMs = settings->ScanTime;
        in.FeedInScanning = settings->ScanFeedInScanning;
        in.AccDecOverride = settings->ScanLaserAccDecOverride;
    }
    const TScanCountersDisplay d = ScanCountersDisplay(in);
    const QString values[8] = {d.MaxPoints,      d.AcquiredPoints, d.PointsPerHour, d.Movement,
                               d.TotalMovements, QString(),        d.FeedReference, d.ScanningTime};
    for (int c = 0; c < 8; ++c)
        if (c != CounterAccDecSpace)
            SetPlainText(FCounters[size_t(c)].Value, values[c]);
    // Without a value from the rules, the acc/dec counter keeps its last text, at first "0.000".
    if (d.AccDecSpace)
        SetPlainText(FCounters[CounterAccDecSpace].Value, *d.AccDecSpace);
    const QColor label = ColorOf(d.LabelsEnabled ? sccl_LabelEnabled : sccl_LabelDisabled);
    for (const TRow& row : FCounters)
        for (QLabel* l : {row.Caption, row.Value}) {
            QPalette pal = l->palette();
            if (pal.color(QPalette::WindowText) != label) {
                pal.setColor(QPalette::WindowText, label);
                l->setPalette(pal);
            }
        }
}

void TScan3DMainControlsFrame::ApplyMessage() {
    TScanMessageColors colors;
    // Without a style, the message uses TScanMessageColors' own defaults.
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        colors.Text = ColorToQColor(s->CNCInfoTextEnabledColor);
        colors.Error = ColorToQColor(s->BaseInfoTextErrorColor);
    }
    UpdateHTMLStaticText(
        ScanMessageHtml(FActivity->ScanPhase(), FActivity->ScanPhaseError(), colors, Translate),
        FStateMessage, false);
}

void TScan3DMainControlsFrame::UpdateActions() {
    if (!FActivity)
        return;
    // ScanActionsEnabled decides from the phase and the activity's three Can* answers; each action
    // is touched only when its state changes.
    const std::array<bool, scac_Count> e = ScanActionsEnabled(
        FActivity->ScanPhase(), FActivity->CanScanNew(), FActivity->CanScanStart(), FActivity->CanScanStop());
    for (int a = 0; a < scac_Count; ++a)
        if (FActions[size_t(a)]->isEnabled() != e[size_t(a)])
            FActions[size_t(a)]->setEnabled(e[size_t(a)]);
}

// ---------------------------------------------------------------------------
// Handlers

void TScan3DMainControlsFrame::ExecuteAction(TScanAction Action) {
    if (!FActivity)
        return;
    try {
        // A mode button sets the mode as its offset from scac_ProbeMapping and reruns the whole
        // configuration. The commands call the control and then refill the settings, so that
        // values changed by the command show.
        switch (Action) {
        case scac_ProbeMapping:
        case scac_ProbeSurface:
        case scac_LaserMapping:
        case scac_LaserSurface:
            FControl.SetScanMode(int8_t(Action - scac_ProbeMapping));
            UpdateConfiguration();
            return;
        case scac_NewScan:
            FControl.ScanNew();
            break;
        case scac_StartScan:
            FControl.ScanStart();
            break;
        case scac_StopScan:
            FControl.ScanStop();
            break;
        case scac_Count:
            return;
        }
        FillSettings();
    } catch (...) {
        // The name comes from kActionNames, indexed by the action.
        qCWarning(lcScanControls).noquote()
            << "Scan controls:" << kActionNames[Action] << "raised:" << CurrentExceptionText();
    }
}

void TScan3DMainControlsFrame::EditExit(TScanEdit Edit) {
    if (FInUpdate || !FActivity)
        return;
    QLineEdit* edit = FEdits[size_t(Edit)];
    // Only an edit that takes entries stores; the probe feeds never do.
    const TScan3DManager* settings = FActivity->ScanManager();
    if (settings && edit->isEnabled() && !edit->isReadOnly()) {
        // ScanEditEntry gives no entry for text it rejects, and nothing is stored then.
        if (const std::optional<TScanEntry> entry = ScanEditEntry(Edit, edit->text(), Units(), *settings))
            FControl.SetScanSetting(entry->Setting, entry->Value);
    }
    // Accepted or not: the stored value shows again.
    FillSettings();
    // Selecting the whole text lets the next entry replace it.
    if (edit->isVisible())
        edit->selectAll();
}

bool TScan3DMainControlsFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // Only Return and Enter on one of the scan edits are handled; the key is consumed there.
        // Every other event goes to QWidget.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            for (int e = 0; e < sced_Count; ++e)
                if (Watched == FEdits[size_t(e)]) {
                    // editingFinished follows the key; this commits once, here.
                    const QSignalBlocker block(FEdits[size_t(e)]);
                    EditExit(TScanEdit(e));
                    return true;
                }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// Layout

void TScan3DMainControlsFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    Layout();
}

void TScan3DMainControlsFrame::Layout() {
    // Two columns: the settings on the left, the information over the commands on the
    // right. Stacked, the three areas need more height than the page gives above its MDI
    // panel, and the commands fell off the bottom.
    const int left = std::max(0, (width() - kColumnGap) / 2);
    const int right = std::max(0, width() - left - kColumnGap);
    const int h = height();

    // Settings: title, mode buttons and label, three groups, max points and file name.
    const int inner = std::max(0, left - 2 * kMargin);
    FSettingsPanel->setGeometry(0, 0, left, h);
    int y = 0;
    FTitles[0]->setGeometry(0, y, left, kTitleHeight);
    y += kTitleHeight + 4;
    // Four buttons with three 4-pixel gaps: an inner width of 177 gives buttons (177 - 12) / 4 =
    // 41 wide.
    const int buttonWidth = std::max(1, (inner - 3 * 4) / 4);
    for (int a = scac_ProbeMapping; a <= scac_LaserSurface; ++a)
        FButtons[size_t(a)]->setGeometry(kMargin + a * (buttonWidth + 4), y, buttonWidth, kButtonHeight);
    y += kButtonHeight + 4;
    // The word-wrapped mode text takes the height it needs at this width, but never less than one
    // row.
    const int modeHeight = std::max(kRowHeight, FScanModeLabel->heightForWidth(inner));
    FScanModeLabel->setGeometry(kMargin, y, inner, modeHeight);
    y += modeHeight + 4;
    const int captionWidth = 130;
    const int unitWidth = 40;
    // The lambda places one row at the current y and does not move it; the caller advances y.
    auto row = [&](QLabel* Caption, QLineEdit* Edit, QLabel* Unit) {
        if (Caption)
            Caption->setGeometry(kMargin, y, captionWidth, kRowHeight - 2);
        Edit->setGeometry(kMargin + captionWidth, y, std::max(10, inner - captionWidth - unitWidth - 4),
                          kRowHeight - 2);
        if (Unit)
            Unit->setGeometry(kMargin + inner - unitWidth, y, unitWidth, kRowHeight - 2);
    };
    for (int g = 0; g < 3; ++g) {
        FGroups[size_t(g)]->setGeometry(kMargin, y, inner, kRowHeight - 4);
        FGroupLabels[size_t(g)]->setGeometry(0, 0, inner, kRowHeight - 4);
        y += kRowHeight;
        if (g == 0) {
            for (int e = sced_SizeX; e <= sced_SizeZ; ++e) {
                row(FEditCaptions[size_t(e)], FEdits[size_t(e)], FEditUnits[size_t(e)]);
                y += kRowHeight;
            }
        } else if (g == 1) {
            for (int e = sced_ResolutionX; e <= sced_ResolutionY; ++e) {
                row(FEditCaptions[size_t(e)], FEdits[size_t(e)], FEditUnits[size_t(e)]);
                y += kRowHeight;
            }
        } else {
            // Both edits of a feed pair take the same rectangle; ApplySettingsArea's visibility
            // decides which one the row shows.
            row(FFeed01Label, FEdits[sced_FeedApproaching], nullptr);
            row(nullptr, FEdits[sced_FeedScanning], nullptr);
            y += kRowHeight;
            row(FFeed02Label, FEdits[sced_FeedDetaching], nullptr);
            row(nullptr, FEdits[sced_FeedRepositioning], nullptr);
            y += kRowHeight;
        }
    }
    FMaxPointsCaption->setGeometry(kMargin, y, captionWidth, kRowHeight - 2);
    FMaxPointsPanel->setGeometry(kMargin + captionWidth, y,
                                 std::max(10, inner - captionWidth - unitWidth - 4), kRowHeight - 2);
    FMaxPointsUnit->setGeometry(kMargin + inner - unitWidth, y, unitWidth, kRowHeight - 2);
    y += kRowHeight;
    FFileNameCaption->setGeometry(kMargin, y, inner, kRowHeight - 4);
    y += kRowHeight - 4;
    FFileNameEdit->setGeometry(kMargin, y, inner, kRowHeight - 2);

    // Info: title, positions, counters.
    const int rightInner = std::max(0, right - 2 * kMargin);
    // The position and counter rows split the right column at half its inner width.
    const int half = rightInner / 2;
    int iy = 0;
    FTitles[1]->setGeometry(0, iy, right, kTitleHeight);
    iy += kTitleHeight + 4;
    for (const TRow& r : FPositions) {
        r.Caption->setGeometry(kMargin, iy, 40, kRowHeight - 2);
        r.Value->setGeometry(kMargin + 40, iy, std::max(10, half - 40), kRowHeight - 2);
        r.Unit->setGeometry(kMargin + half + 6, iy, unitWidth, kRowHeight - 2);
        iy += kRowHeight - 2;
    }
    iy += 4;
    for (const TRow& r : FCounters) {
        r.Caption->setGeometry(kMargin, iy, half, kRowHeight - 4);
        r.Value->setGeometry(kMargin + half, iy, std::max(10, rightInner - half), kRowHeight - 4);
        iy += kRowHeight - 4;
    }
    iy += 4;
    // The info panel is exactly as tall as its rows, so the commands panel starts right under it
    // and takes the rest of the height.
    FInfoPanel->setGeometry(left + kColumnGap, 0, right, iy);

    // Commands: title, three buttons, the message line, down to the bottom.
    FCommandsPanel->setGeometry(left + kColumnGap, iy, right, std::max(0, h - iy));
    FTitles[2]->setGeometry(0, 0, right, kTitleHeight);
    // Three command buttons with two 4-pixel gaps share the inner width.
    const int commandWidth = std::max(1, (rightInner - 2 * 4) / 3);
    for (int a = scac_NewScan; a <= scac_StopScan; ++a)
        FButtons[size_t(a)]->setGeometry(kMargin + (a - scac_NewScan) * (commandWidth + 4), kTitleHeight + 4,
                                         commandWidth, kButtonHeight);
    // The message starts under the title and the buttons and fills the panel down to 4 pixels from
    // its bottom, at least one row high.
    const int messageTop = kTitleHeight + kButtonHeight + 8;
    FStateMessage->setGeometry(kMargin, messageTop, rightInner,
                               std::max(kRowHeight, FCommandsPanel->height() - messageTop - 4));
}
