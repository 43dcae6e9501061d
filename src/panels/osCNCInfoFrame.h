#pragma once
// The machine information panel of the work pages: feeds, spindle values, machine and
// spindle state, job times and the interpreter's modal G-code state. What it shows is a
// pure rule of one reading of the machine (EvaluateCNCInfo); the frame reads, asks the
// rule and writes only the labels whose text or colour changed.

#include "osIUpdateFrame.h"
#include "osKavroDataMonitorReadings.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUnitsTypes.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IMachineControl;
class QLabel;
class TBlinkText;
class TGradientArea;
class TPlasmaControlsFrame;
class TProgramSettings;

// The eight monitored values, in their display order (feeds, then spindle).
enum TCNCInfoValue : uint8_t {
    civProgrammedFeed,
    civTargetFeed,
    civReferenceFeed,
    civProgrammedSpeed,
    civTargetSpeed,
    civActualSpeed,
    civSpindleLoad,
    civSpindleTorque,
    civCount
};
inline constexpr int CNCInfoFeedCount = 3;

// The setting prefix of a value ("ProgrammedFeed" ...).
QString CNCInfoValueName(TCNCInfoValue Value);

// How the operator wants one value shown (the program settings' DRO view options).
struct TCNCInfoValueOption {
    bool Visible = true;
    bool Customized = false;
    double Factor = 1;
    double Offset = 0;
    int32_t Decimals = 0;
    bool operator==(const TCNCInfoValueOption&) const = default;
};
using TCNCInfoValueOptions = std::array<TCNCInfoValueOption, civCount>;
TCNCInfoValueOptions CNCInfoValueOptions(const TProgramSettings& Settings);

// A raw board value shown by the operator's rule (DROCustomizedValueText of the read-out).
QString CustomizedValueText(double Raw, const TCNCInfoValueOption& Option);

// The English source of a machine state's text; empty past the last state.
QString CNCInfoStateText(int State);

// The colours a label can take; CNCInfoRoleColor maps them to the style.
enum TCNCInfoColorRole : uint8_t { cicrEnabled, cicrDisabled, cicrHighlight };
TColor CNCInfoRoleColor(TCNCInfoColorRole Role);

// One reading of the machine. Parameter answers a G-code parameter (NaN: unknown).
struct TCNCInfoInputs {
    int State = smDisconnected;
    // Reading the state or the values raised: the disconnected display is shown.
    bool ReadFailed = false;
    bool BoardConnected = false;
    std::array<double, civCount> Raw{};
    bool WaitingForSpindle = false;
    bool SpindleCW = false;
    bool SpindleCCW = false;
    int32_t AtSpeedInputNum = 0;
    int32_t ZeroSpeedInputNum = 0;
    // The board has a plasma torch with automatic height control ("PTorchEnabled" 1 and
    // "PTorchHeightControlMode" 2): the plasma panel shows as a third column.
    bool PlasmaControls = false;
    int64_t EstimatedTimeMs = 0;
    int64_t WorkedTimeMs = 0;
    TUnitsMode Units = unmdMM;
    TCNCInfoValueOptions Options{};
    std::function<double(int Parameter)> Parameter;
    // Colours written into the HTML texts.
    TColor HighlightColor = 0x0000FF;
    TColor SeparatorColor = 0x808080;
    // Translates the fixed texts (identity when unset).
    TTranslate Translate;
};

struct TCNCInfoValueDisplay {
    bool Visible = true;
    bool Enabled = false;
    // With FeedText the value is a feed for the units helper (value and unit labels);
    // else Text is the value's text and the unit label keeps its caption.
    bool FeedText = false;
    double Raw = 0;
    QString Text;
    bool operator==(const TCNCInfoValueDisplay&) const = default;
};

struct TCNCInfoDisplay {
    std::array<TCNCInfoValueDisplay, civCount> Values;
    QString StateText;
    bool StateEnabled = false;
    // HTML; may carry a blinking part.
    QString SpindleStateText;
    bool SpindleStateEnabled = false;
    QString EstimatedTime;
    QString WorkedTime;
    bool TimesEnabled = false;
    bool ModalVisible = false;
    std::array<QString, 4> ModalLines;
    bool operator==(const TCNCInfoDisplay&) const = default;
};

TCNCInfoDisplay EvaluateCNCInfo(const TCNCInfoInputs& In);

// Job time in milliseconds as "hh:mm:ss", hours not wrapped.
QString CNCInfoTimeText(int64_t Milliseconds);
// A modal code as the modal lines write it: "G00", "G17", "G59.1".
QString CNCInfoModalCode(double Code);
// The four modal lines (empty outside the states that show them).
std::array<QString, 4> CNCInfoModalLines(const TCNCInfoInputs& In);

// The stacking of one group's value lines: each shown line takes LineHeight pixels and a
// one-pixel separator stands before the second and later shown lines.
struct TCNCInfoGroupLayout {
    std::vector<int> LineTops;      // per line; -1 when hidden
    std::vector<int> SeparatorTops; // per separator; -1 when hidden
    int Height = 0;                 // 0: the group is hidden
};
TCNCInfoGroupLayout CNCInfoGroupLayout(const std::vector<bool>& Visible);

class TCNCInfoFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int LineHeight = 34;
    static constexpr int ColumnWidth = 270;

    TCNCInfoFrame(QWidget* Parent, IMachineControl& Control);
    ~TCNCInfoFrame() override;

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // The height the configuration asks for (the taller column plus one).
    int FrameHeight() const { return FFrameHeight; }

    // Tests read the machine (and, in UpdateConfiguration, the display options) through
    // this instead of the machine control.
    std::function<TCNCInfoInputs()> OnReadInputs;

    // clang-format off
    QWidget* FeedPanel() const { return FFeedPanel; }
    QWidget* SpindlePanel() const { return FSpindlePanel; }
    QWidget* StatesPanel() const { return FStatesPanel; }
    QWidget* ModalPanel() const { return FModalPanel; }
    TPlasmaControlsFrame* PlasmaControlsFrame() const { return FPlasmaControlsFrame; }
    QLabel* ValueLabel(TCNCInfoValue Value) const { return FLines[Value].Value; }
    QLabel* UnitLabel(TCNCInfoValue Value) const { return FLines[Value].Unit; }
    QLabel* DescriptionLabel(TCNCInfoValue Value) const { return FLines[Value].Description; }
    QLabel* StatesCNCState() const { return FStatesCNCState; }
    QLabel* StatesSpindleState() const { return FStatesSpindleState; }
    QLabel* WorkEstimatedTime() const { return FWorkEstimatedTime; }
    QLabel* WorkedTime() const { return FWorkedTime; }
    QLabel* StatusLine(int Index) const { return FStatusLines[Index]; }
    TBlinkText* SpindleStateBlink() const { return FSpindleBlink; }
    // clang-format on

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    struct TLine {
        QLabel* Description = nullptr;
        QLabel* Value = nullptr;
        QLabel* Unit = nullptr;
    };
    void CreateControls();
    TCNCInfoInputs ReadInputs() const;
    void Apply(const TCNCInfoDisplay& Display);
    void LayoutGroup(QWidget* Panel, QWidget* Container, int First, int Count,
                     const std::vector<TGradientArea*>& Separators, int Top);
    void LayoutColumns();
    // The width the plasma panel adds with its divider (0 while hidden).
    int PlasmaExtraWidth() const;
    bool ReadPlasmaControls() const;
    // The modal lines wrap at the column's width; each takes the height its text needs.
    void LayoutModalLines(int Width);
    // The states' rows: each value from its caption's end to the column's edge.
    void LayoutStateRows(int Width);

    IMachineControl& FControl;
    QWidget* FFeedPanel = nullptr;
    QWidget* FFeedContainer = nullptr;
    QWidget* FSpindlePanel = nullptr;
    QWidget* FSpindleContainer = nullptr;
    QWidget* FStatesPanel = nullptr;
    QWidget* FModalPanel = nullptr;
    std::vector<QLabel*> FTitles;
    std::vector<TGradientArea*> FFeedSeparators;
    std::vector<TGradientArea*> FSpindleSeparators;
    std::array<TLine, civCount> FLines;
    QLabel* FStatesCNCStateLabel = nullptr;
    QLabel* FStatesCNCState = nullptr;
    QLabel* FStatesSpindleStateLabel = nullptr;
    QLabel* FStatesSpindleState = nullptr;
    QLabel* FWorkEstimatedTimeLabel = nullptr;
    QLabel* FWorkEstimatedTime = nullptr;
    QLabel* FWorkedTimeLabel = nullptr;
    QLabel* FWorkedTime = nullptr;
    std::array<QLabel*, 4> FStatusLines{};
    TBlinkText* FSpindleBlink = nullptr;
    QString FSpindleHtml;
    // The record the labels show; a refresh that computes the same touches no label.
    // Cleared when the theme or the configuration sets the labels anew.
    std::optional<TCNCInfoDisplay> FApplied;
    // The reading FApplied was computed from, and each parameter the rule asked for with
    // its value: while none of it changed, the rule is not asked again.
    TCNCInfoInputs FAppliedInputs;
    std::vector<std::pair<int, double>> FAppliedParameters;
    TPlasmaControlsFrame* FPlasmaControlsFrame = nullptr;
    // The display options the layout was built from.
    TCNCInfoValueOptions FOptions{};
    int FFrameHeight = 0;
    int FLeftHeight = 0;
};
