#pragma once
// The block under the DRO rows: the tool in the spindle with its offsets, the reference
// feed and the actual spindle speed. Its display rules (the tool line, the customised
// value, the ghost digits) are shared with the other read-outs, so they live here as
// functions of plain values.

#include "osExceptionUtils.h"
#include "osIUpdateFrame.h"
#include "osSysUtils.h"
#include "osUnitsTypes.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class IMachineControl;
class QLabel;
enum TStateMachine : uint8_t;

// ---- shared display rules ------------------------------------------------------------

// The digit places the value text Value leaves unused, as on a segment display: with L the
// length of the trimmed text, Digits - L zeros, then L blanks (no zeros when L >= Digits).
// A negative value has blanks there: zeros before its sign would read as part of it
// ("00-2.000").
QString DROGhostText(const QString& Value, int Digits);

// The monospaced face of the values and their ghosts: "Klartext Mono" when installed or
// standing in, else the platform's fixed font.
QFont DROValueFont(int PixelSize);

// How a monitored value is customised (one group of the program settings).
struct TDROValueCustomization {
    bool Visible = false;
    bool Customized = false;
    double Factor = 1;
    double Offset = 0;
    int32_t Decimals = 0;
};
// The customised text of raw value Raw: v = Raw * Factor + Offset; with Decimals <= 0
// the integer part of v, else v / 10^Decimals with Decimals decimals.
QString DROCustomizedValueText(double Raw, double Factor, double Offset, int32_t Decimals);
// Whether the value goes through the customisation (both flags set).
bool DROUsesCustomization(const TDROValueCustomization& Custom);

// Where the tool line takes its tool and offsets from, by machine state.
enum TDROToolLineSource { drotls_Parameters, drotls_None, drotls_Monitor };
// EmptyInScan3D: the compact read-out's tool line is empty during a 3D scan too.
TDROToolLineSource DROToolLineSource(TStateMachine State, bool EmptyInScan3D = false);

struct TDROToolLine {
    int32_t Tool = 0;
    int32_t Slot = 0;
    bool ShowSlot = false; // tool change and slot numbering are both on
    double OffsetX = 0;    // millimetres
    double OffsetY = 0;
    double OffsetZ = 0;
    bool operator==(const TDROToolLine&) const = default;
};
// The HTML tool line: the colour tag, "T%d Slot:%d -" or "T%d -", then per axis " X:0"
// for a zero offset or " <B>X:%s</B>" with the offset in Units (four decimals, trailing
// zeros and point dropped).
QString DROToolLineText(const TDROToolLine& Line, TColor Color, TUnitsMode Units);

// ---- the frame -------------------------------------------------------------------------

// Everything the block shows, read at one refresh.
struct TDROInfoInputs {
    TStateMachine State{};
    TUnitsMode Units = unmdMM;
    // Disconnected: the G-code parameters 5134, 5135, 5108, 5401..5403.
    double ParamTool = 0;
    double ParamSlot = 0;
    double ParamLengthCompensation = 0;
    double ParamOffsetX = 0;
    double ParamOffsetY = 0;
    double ParamOffsetZ = 0;
    // Otherwise the data monitor (offsets in micrometres).
    int32_t ToolIDInUse = 0;
    int32_t SlotIDInUse = 0;
    int32_t ToolOffsetX = 0;
    int32_t ToolOffsetY = 0;
    int32_t ToolOffsetZ = 0;
    // Controller settings "ToolChangeType" and "EnableSlotID".
    int32_t ToolChangeType = 0;
    int32_t EnableSlotID = 0;
    int32_t FeedReference = 0;
    int32_t SpeedActual = 0;
    TDROValueCustomization ReferenceFeed;
    TDROValueCustomization ActualSpeed;
};

// The colour role of the block's texts by state.
enum TDROTextRole { drotr_Disabled, drotr_Simulator, drotr_Normal };

struct TDROInfoDisplay {
    TDROTextRole Role = drotr_Disabled;
    bool ToolLineEmpty = true;
    TDROToolLine ToolLine;
    QString ReferenceFeed;
    QString ActualSpeed;
    bool operator==(const TDROInfoDisplay&) const = default;
};
TDROInfoDisplay DROInfoDisplay(const TDROInfoInputs& In, bool EmptyInScan3D = false);
// The feed as read-outs show it without a unit: the integer part in millimetres,
// "%.1f" of feed / 25.4 in inches.
QString DROFeedText(double Feed, TUnitsMode Units);

class TDROInfoFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameHeight = 52;

    TDROInfoFrame(QWidget* Parent, IMachineControl& Control);
    ~TDROInfoFrame() override;

    int PositionDigits() const { return FPositionDigits; }
    void SetPositionDigits(int Value);
    // The tool line is empty during a 3D scan too (the compact read-out's rule).
    void SetToolLineEmptyInScan3D(bool Value) { FToolLineEmptyInScan3D = Value; }

    QLabel* ToolInfoLabel() const { return FToolInfoLabel; }
    QLabel* ReferenceFeedLabel() const { return FReferenceFeedLabel; }
    QLabel* ReferenceFeedGhostLabel() const { return FReferenceFeedGhostLabel; }
    QLabel* ActualSpeedLabel() const { return FActualSpeedLabel; }
    QLabel* ActualSpeedGhostLabel() const { return FActualSpeedGhostLabel; }

    // Where a refresh reads its inputs; unset: the machine control.
    void SetInputsReader(std::function<TDROInfoInputs()> Reader) { FInputsReader = std::move(Reader); }
    TDROInfoInputs ReadInputs() const;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Arrange();
    void ShowValue(QLabel* Label, QLabel* Ghost, const QString& Text, TColor Color);

    IMachineControl& FControl;
    int FPositionDigits = 12;
    bool FToolLineEmptyInScan3D = false;
    std::function<TDROInfoInputs()> FInputsReader;
    // A failure that repeats every tick is logged once.
    TRepeatedFailure FReadFailure;
    // What the labels show, with the colour, units and digits it was shown in: a tick that
    // computes the same touches no label. Cleared by the theme.
    struct TShown {
        TDROInfoDisplay Display;
        TColor Color = 0;
        TUnitsMode Units = unmdMM;
        int Digits = 0;
        bool operator==(const TShown&) const = default;
    };
    std::optional<TShown> FShown;
    QWidget* FToolInfoCaptionPanel = nullptr;
    QWidget* FToolInfoPanel = nullptr;
    QLabel* FToolInfoLabel = nullptr;
    QWidget* FReferenceFeedPanel = nullptr;
    QLabel* FReferenceFeedGhostLabel = nullptr;
    QLabel* FReferenceFeedLabel = nullptr;
    QWidget* FActualSpeedCaptionPanel = nullptr;
    QWidget* FActualSpeedPanel = nullptr;
    QLabel* FActualSpeedGhostLabel = nullptr;
    QLabel* FActualSpeedLabel = nullptr;
    QLabel* FToolInfoCaption = nullptr;
    QLabel* FActualSpeedCaption = nullptr;
};
