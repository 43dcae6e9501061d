#pragma once
// The compiled program's tool-path statistics on the project edit page: distances,
// estimated time and the extents, as tool-centre-point extents or as joint extents in
// rapid or in feed. An extent past the machine's travel is highlighted and carries the
// program line where the limit is first passed; a tap on it moves the editor there.
// Which value is highlighted is a pure rule (EvaluateMachiningInfo).

#include "osCNCInterpolatorTypes.h"
#include "osIUpdateFrame.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class IGCodeEditor;
class IMachineControl;
class QLabel;
class TAggButton;
class TAggButtonAction;

enum TInfoMode : uint8_t { inmdTCP, inmdJointsFast, inmdJointsFeed };

// What the rule reads: the statistics, the axes and their travel limits.
struct TMachiningInfoInputs {
    TInfoMode Mode = inmdTCP;
    TCNCToolPathInfo Info;
    std::array<bool, 6> AxisEnabled{};
    // Gantry axes (type 5 or 6) of A, B and C are never highlighted.
    std::array<bool, 6> AxisGantry{};
    // Travel limits in micrometres, already widened by the axis quantum.
    std::array<double, 6> MinLimit{};
    std::array<double, 6> MaxLimit{};
};

// One MIN, MAX or LENGTH value: its axis (1 to 6, for the units of its text), the value,
// whether it is highlighted and the program line a tap goes to (0: none).
struct TMachiningInfoCell {
    int AxisID = 1;
    double Value = 0;
    bool Highlighted = false;
    int Tag = 0;
    bool operator==(const TMachiningInfoCell&) const = default;
};

// Rows: axes X to C (TCP uses the first three). Columns: MIN, MAX, LENGTH.
using TMachiningInfoGrid = std::array<std::array<TMachiningInfoCell, 3>, 6>;

struct TMachiningInfoDisplay {
    double PathFast = 0;
    double PathFeed = 0;
    double PathTotal = 0;
    uint32_t EstimatedTimeMs = 0;
    // inmdTCP: rapid and feed extents; the joint modes fill Joints.
    TMachiningInfoGrid TCPFast{};
    TMachiningInfoGrid TCPFeed{};
    TMachiningInfoGrid Joints{};
};

TMachiningInfoDisplay EvaluateMachiningInfo(const TMachiningInfoInputs& In);

class TMachiningInfoFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    enum TColumn { colMin, colMax, colLength };

    TMachiningInfoFrame(QWidget* Parent, IMachineControl& Control);
    ~TMachiningInfoFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    TInfoMode InfoMode() const { return FInfoMode; }
    // The three mode actions.
    void ActionMainExecute(TAggButtonAction* Action);
    // A tap on a MIN or MAX value: the active editor goes to the label's line.
    void InfoInClick(QLabel* Label);
    // The program line a value label carries (0: none).
    int TagOf(const QLabel* Label) const;

    // Tests read the statistics and the axes through this instead of the control, and
    // give the editor a tap moves.
    std::function<TMachiningInfoInputs()> OnReadInputs;
    std::function<IGCodeEditor*()> OnActiveEditor;

    // clang-format off
    TAggButtonAction* TCPInfoAction() const { return FModeActions[inmdTCP]; }
    TAggButtonAction* JointsFastInfoAction() const { return FModeActions[inmdJointsFast]; }
    TAggButtonAction* JointsFeedInfoAction() const { return FModeActions[inmdJointsFeed]; }
    TAggButton* ModeButton(TInfoMode Mode) const { return FModeButtons[Mode]; }
    QWidget* TCPInfoPanel() const { return FTCPInfoPanel; }
    QWidget* JointsInfoPanel() const { return FJointsInfoPanel; }
    QLabel* JointsExtentsLabel() const { return FJointsExtentsLabel; }
    QLabel* InfoToolPathInFast() const { return FInfoToolPathInFast; }
    QLabel* InfoToolPathInFeed() const { return FInfoToolPathInFeed; }
    QLabel* InfoTotalPath() const { return FInfoTotalPath; }
    QLabel* InfoWorkEstimatedTime() const { return FInfoWorkEstimatedTime; }
    // Axis 0 to 2 (TCP) or 0 to 5 (joints).
    QLabel* TCPFastLabel(int Axis, TColumn Column) const { return FTCPFast[Axis][Column]; }
    QLabel* TCPFeedLabel(int Axis, TColumn Column) const { return FTCPFeed[Axis][Column]; }
    QLabel* JointsLabel(int Axis, TColumn Column) const { return FJoints[Axis][Column]; }
    // clang-format on

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    using TLabelGrid = std::array<std::array<QLabel*, 3>, 6>;
    void CreateControls();
    void Retranslate();
    TMachiningInfoInputs ReadInputs() const;
    void ApplyGrid(const TLabelGrid& Labels, const TMachiningInfoGrid& Cells, int Rows);
    void LayoutToolBar();
    void ApplyModeButtons();

    IMachineControl& FControl;
    TInfoMode FInfoMode = inmdTCP;
    bool FInfoModeChanged = true;
    bool FInUpdate = false;
    std::array<TAggButtonAction*, 3> FModeActions{};
    std::array<TAggButton*, 3> FModeButtons{};
    QWidget* FToolBar = nullptr;
    QLabel* FTitle = nullptr;
    QLabel* FInfoToolPathLabel = nullptr;
    QLabel* FInfoToolPathInFast = nullptr;
    QLabel* FInfoToolPathInFeed = nullptr;
    QLabel* FInfoTotalPath = nullptr;
    QLabel* FInfoWorkEstimatedTime = nullptr;
    QWidget* FTCPInfoPanel = nullptr;
    QWidget* FJointsInfoPanel = nullptr;
    QLabel* FJointsExtentsLabel = nullptr;
    TLabelGrid FTCPFast{};
    TLabelGrid FTCPFeed{};
    TLabelGrid FJoints{};
    // Static captions (titles, axis letters, column heads).
    std::vector<QLabel*> FCaptions;
    std::vector<std::pair<QLabel*, const char*>> FTranslated;
    QHash<const QLabel*, int> FTags;
};
