#pragma once
// The scan controls: the operator's panel of the 3D surface scan. It picks one of the four
// scan modes, edits the area, the resolutions and the feeds, runs the scan (NEW SCAN, START
// SCAN, STOP SCAN), shows the probe or laser position and the counters, and says in one
// line what to do next or what went wrong. The scan itself is the machine control's job,
// ticked by the machine cycle; the frame's refresh shows it.
//
// What the frame shows is a set of pure rules of one state record (below), tested without
// widgets; the frame reads the record each refresh and applies the display records.

#include "osExceptionUtils.h"
#include "osIUpdateFrame.h"
#include "osScan3DActivityManager.h"
#include "osTranslate.h"
#include "osUnitsTypes.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class IMachineControl;
class QLabel;
class QLineEdit;
class TAggButton;
class TAggButtonAction;
class TGradientArea;

// The nine edits of the settings area.
enum TScanEdit : uint8_t {
    sced_SizeX,
    sced_SizeY,
    sced_SizeZ,
    sced_ResolutionX,
    sced_ResolutionY,
    sced_FeedApproaching,
    sced_FeedDetaching,
    sced_FeedScanning,
    sced_FeedRepositioning,
    sced_Count
};

// The seven actions: the four modes, then the three commands.
enum TScanAction : uint8_t {
    scac_ProbeMapping,
    scac_ProbeSurface,
    scac_LaserMapping,
    scac_LaserSurface,
    scac_NewScan,
    scac_StartScan,
    scac_StopScan,
    scac_Count
};

// The colours the rules choose; the frame maps them to the style in one place.
enum TScanColor : uint8_t {
    sccl_Window,        // an edit's own background
    sccl_Cream,         // an edit derived from other settings
    sccl_LabelEnabled,  // captions of a live area
    sccl_LabelDisabled, // captions without a scan or a board
    sccl_AxisHomed,
    sccl_AxisToHome,
    sccl_AxisDisabled,
};

// ---- settings area ------------------------------------------------------------------------

struct TScanEditDisplay {
    bool Visible = true;
    bool Enabled = false;
    bool ReadOnly = false;
    TScanColor Color = sccl_Window;
    bool operator==(const TScanEditDisplay&) const = default;
};

struct TScanSettingsDisplay {
    std::array<TScanEditDisplay, sced_Count> Edits{};
    // "Z" or "MAX H"; the two feed captions.
    QString SizeZCaption;
    QString Feed01Caption;
    QString Feed02Caption;
    // The D (false) or E (true) colours of the captions, units and the points panel.
    bool LabelsEnabled = false;
    bool MaxPointsEnabled = false;
};

// ScanAxis: 0 the lines run along X, 1 along Y. Captions are the English source texts.
TScanSettingsDisplay ScanSettingsDisplay(TScanPhase Phase, int Mode, int ScanAxis);

// ---- entries ------------------------------------------------------------------------------

// What an accepted entry stores: the setting and its value (micrometres, mm/min).
struct TScanEntry {
    TScanSetting Setting = scst_SizeX;
    int32_t Value = 0;
};

// Validates Text (an expression, in the units shown) for the edit against the scan's
// settings (the feeds' limits). None for an edit without an entry rule (the probe feeds)
// and for a refused entry, which shows the entry dialog.
std::optional<TScanEntry> ScanEditEntry(TScanEdit Edit, const QString& Text, TUnitsMode Units,
                                        const TScan3DManager& Settings);

// The text an edit shows of the settings: lengths (micrometres) in the units with the
// default decimals, trailing zeros cut down to one decimal; feeds without decimals.
QString ScanEditText(TScanEdit Edit, const TScan3DManager& Settings, TUnitsMode Units);

// ---- mode display -------------------------------------------------------------------------

// "<P align=\"center\"><B>SELECTED MODE</B><BR><BR>" + the mode name + "</P>"; Translate
// gives the shown texts (identity when unset).
QString ScanModeLabelHtml(int Mode, const TTranslate& Translate = {});

// ---- positions ----------------------------------------------------------------------------

// One reading of what the position rows show. Positions are the program positions of
// X, Y, Z in millimetres (from the joints); offsets and readings in micrometres.
struct TScanPositionsInput {
    int Mode = 1;
    bool Connected = false;
    bool BlockAValid = false;
    bool ReadFailed = false;
    TUnitsMode Units = unmdMM;
    std::array<bool, 3> AxisEnabled{};
    int32_t HomingDone = 0;
    std::array<double, 3> ProgramPosition{};
    int32_t LaserOffsetX = 0;
    int32_t LaserOffsetY = 0;
    int32_t LaserOffsetZ = 0;
    int32_t LaserMeasureCenter = 0;
    int32_t LaserHMeasure = 0;
};

struct TScanPositionRow {
    QString Caption;
    QString Value;
    TScanColor ValueColor = sccl_LabelDisabled;
    TScanColor CaptionColor = sccl_LabelDisabled; // caption and unit
    bool Visible = true;
    bool operator==(const TScanPositionRow&) const = default;
};
// X, Y, Z, H.
using TScanPositionsDisplay = std::array<TScanPositionRow, 4>;
TScanPositionsDisplay ScanPositionsDisplay(const TScanPositionsInput& In);

// ---- counters -----------------------------------------------------------------------------

struct TScanCountersInput {
    int Mode = 1;
    int ScanAxis = 0;
    // A scan exists: a phase other than scph_None, or a finished scan.
    bool ScanExists = false;
    bool Connected = false;
    // The scan block's snapshot is valid.
    bool SnapshotValid = false;
    TUnitsMode Units = unmdMM;
    int64_t MaxPoints = 0;
    int32_t AcquiredPoints = 0;
    int32_t PointsPerHour = 0;
    int32_t Movement = 0;
    int32_t TotalMovements = 0;
    int32_t FeedReference = 0; // mm/min
    int64_t ScanTimeMs = 0;
    int32_t FeedInScanning = 0; // mm/min
    // The board's "XAcceleration" and "YAcceleration" (micrometres per second squared).
    int32_t XAcceleration = 0;
    int32_t YAcceleration = 0;
    int32_t AccDecOverride = 100; // percent
};

struct TScanCountersDisplay {
    QString MaxPoints;
    QString AcquiredPoints;
    QString PointsPerHour;
    QString Movement;
    QString TotalMovements;
    QString FeedReference;
    QString ScanningTime;
    // Empty: the shown text stays.
    std::optional<QString> AccDecSpace;
    bool LabelsEnabled = false;
};
TScanCountersDisplay ScanCountersDisplay(const TScanCountersInput& In);

// ---- message line -------------------------------------------------------------------------

// The line's colours: white and red unless the style gives its own (the light theme's
// background does not let white text be read).
struct TScanMessageColors {
    QColor Text{0xFF, 0xFF, 0xFF};
    QColor Error{0xFF, 0x00, 0x00};
};
// The line's HTML for the phase and the code (0: none); Translate as above.
QString ScanMessageHtml(TScanPhase Phase, int32_t Error, const TScanMessageColors& Colors = {},
                        const TTranslate& Translate = {});

// ---- actions ------------------------------------------------------------------------------

// The mode actions only in scph_Ready; the commands by the activity's permissions.
std::array<bool, scac_Count> ScanActionsEnabled(TScanPhase Phase, bool CanScanNew, bool CanScanStart,
                                                bool CanScanStop);

// ---- the frame ----------------------------------------------------------------------------

class TScan3DMainControlsFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    TScan3DMainControlsFrame(QWidget* Parent, IMachineControl& Control);
    ~TScan3DMainControlsFrame() override;

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    const TScan3DActivityManager* Activity() const { return FActivity; }
    QLineEdit* Edit(TScanEdit Edit) const { return FEdits[Edit]; }
    TAggButtonAction* Action(TScanAction Action) const { return FActions[Action]; }
    TAggButton* Button(TScanAction Action) const { return FButtons[Action]; }
    QLabel* ScanModeLabel() const { return FScanModeLabel; }
    QLabel* StateMessage() const { return FStateMessage; }
    QLabel* SizeZLabel() const { return FSizeZLabel; }
    QLabel* Feed01Label() const { return FFeed01Label; }
    QLabel* Feed02Label() const { return FFeed02Label; }
    QLabel* MaxPointsPanel() const { return FMaxPointsPanel; }
    QLineEdit* FileNameEdit() const { return FFileNameEdit; }
    // X, Y, Z, H.
    QLabel* PositionCaption(int Row) const { return FPositions[size_t(Row)].Caption; }
    QLabel* PositionValue(int Row) const { return FPositions[size_t(Row)].Value; }
    // The eight counters, top to bottom.
    QLabel* Counter(int Index) const { return FCounters[size_t(Index)].Value; }
    static constexpr int CounterAcquiredPoints = 1;
    static constexpr int CounterAccDecSpace = 5;
    static constexpr int CounterFeedReference = 6;
    static constexpr int CounterScanningTime = 7;

    // The handlers of the actions and the edits.
    void ExecuteAction(TScanAction Action);
    void EditExit(TScanEdit Edit);
    // The settings fill: the activity's derived values, then the edits.
    void FillSettings();
    void UpdateActions();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // The machine cycle ticks a scan at rest only while these controls are shown.
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    struct TRow {
        QLabel* Caption = nullptr;
        QLabel* Value = nullptr;
        QLabel* Unit = nullptr;
    };
    TUnitsMode Units() const;
    QColor ColorOf(TScanColor Color) const;
    void Layout();
    void ApplyModeDisplay();
    void ApplyPositions();
    void ApplySettingsArea();
    void ApplyCounters();
    void ApplyMessage();
    void RetranslateCaptions();

    IMachineControl& FControl;
    const TScan3DActivityManager* FActivity = nullptr;
    bool FInUpdate = false;
    // A read failing every tick leaves one log line.
    TRepeatedFailure FPositionsFailure;
    TRepeatedFailure FCountersFailure;

    QWidget* FSettingsPanel = nullptr;
    QWidget* FInfoPanel = nullptr;
    QWidget* FCommandsPanel = nullptr;
    std::array<QLabel*, 3> FTitles{};
    QLabel* FScanModeLabel = nullptr;
    std::array<TGradientArea*, 3> FGroups{};
    std::array<QLabel*, 3> FGroupLabels{};
    std::array<QLineEdit*, sced_Count> FEdits{};
    std::array<QLabel*, sced_Count> FEditCaptions{};
    std::array<QLabel*, 5> FEditUnits{}; // the sizes and the resolutions
    QLabel* FSizeZLabel = nullptr;
    QLabel* FFeed01Label = nullptr;
    QLabel* FFeed02Label = nullptr;
    QLabel* FMaxPointsCaption = nullptr;
    QLabel* FMaxPointsPanel = nullptr;
    QLabel* FMaxPointsUnit = nullptr;
    QLabel* FFileNameCaption = nullptr;
    QLineEdit* FFileNameEdit = nullptr;
    std::array<TRow, 4> FPositions{};
    std::array<TRow, 8> FCounters{};
    std::array<TAggButton*, scac_Count> FButtons{};
    std::array<TAggButtonAction*, scac_Count> FActions{};
    QLabel* FStateMessage = nullptr;
};
