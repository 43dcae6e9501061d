#pragma once
// The small modal dialog that sets the current work origin of one axis: the value the
// axis' position shall have in programme coordinates, typed on a touch keypad and
// confirmed with SET, or, for X and Y with a tool in the spindle, the origin at a part
// edge touched by the tool (one of the four zero-with-radius buttons).

#include "osKeypadDialog.h"

#include <QString>

#include <array>
#include <functional>

class IMachineControl;
class QLabel;
class QLineEdit;
class QTimer;
class TAggButton;
class TAggButtonAction;
class TGradientArea;

// ---- rules -----------------------------------------------------------------------------

// What the dialog's actions depend on.
struct TAxisOriginInputs {
    int AxisID = 1;
    double ToolDiameter = 0;    // 0: no radius block
    double MachinePosition = 0; // the axis' TCP machine position, mm (degrees)
    double MinLimit = 0;        // machine travel limits, mm
    double MaxLimit = 0;
    bool SetAvailable = false; // cncf_SetProgramPosition is available
};

// The four edges: X-, X+, Y-, Y+.
enum TAxisOriginEdge { aoe_XMinus, aoe_XPlus, aoe_YMinus, aoe_YPlus };

struct TAxisOriginEnabling {
    bool Set = false;
    std::array<bool, 4> Edge{}; // by TAxisOriginEdge
};
// SET follows the feature; an edge button needs its axis, a tool and the tool's side
// within the travel: M - D/2 not below the lower limit (minus), M + D/2 not above the
// upper one (plus).
TAxisOriginEnabling AxisOriginEnabling(const TAxisOriginInputs& In);
// The origin an edge sets: minus the radius for the minus edges, plus for the others.
double AxisOriginEdgeValue(TAxisOriginEdge Edge, double ToolDiameter);

// The radius block shows only on X or Y with a tool diameter above 0.
bool AxisOriginRadiusBlockShown(int AxisID, double ToolDiameter);
// The diameter of the tool in the spindle for the radius block: 0 for other axes than
// X and Y, no tool (ToolIDInUse <= 0) or a tool missing from the library (Lookup
// answers false).
double AxisOriginToolDiameter(int AxisID, int ToolIDInUse,
                              const std::function<bool(int ToolID, double& Diameter)>& Lookup);
// "<Caption><BR><BR>T%d D%s R%s" with diameter and radius at four decimals, zeros trimmed.
QString AxisOriginRadiusText(const QString& Caption, int Tool, double Diameter);

// ---- the dialog ------------------------------------------------------------------------

class TAxisOriginView : public TKeypadDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 420;

    // What the dialog reads when it shows and on every action update.
    struct TSource {
        int ToolIDInUse = 0;
        double MinLimit = 0;
        double MaxLimit = 0;
        // The tools library; null: none.
        std::function<bool(int ToolID, double& Diameter)> ToolDiameter;
        std::function<double(int AxisID)> MachinePosition;
        std::function<bool()> SetAvailable;
        // The origin change; answers whether it was made (the dialog closes either way).
        std::function<bool(int AxisID, double Value)> ProgramPositionSet;
    };
    // The machine control's source for an axis.
    static TSource ControlSource(IMachineControl& Control, int AxisID);

    TAxisOriginView(QWidget* Parent, IMachineControl& Control);
    ~TAxisOriginView() override;

    int AxisID() const { return FAxisID; }
    void SetAxisID(int Value);
    // Tests: the source used from the next show on (unset: ControlSource).
    void SetSourceFactory(std::function<TSource(int AxisID)> Factory) { FSourceFactory = std::move(Factory); }

    double AxisPosition() const { return FAxisPosition; }
    double ToolDiameter() const { return FToolDiameter; }
    double AxisMCSMinLimit() const { return FAxisMCSMinLimit; }
    double AxisMCSMaxLimit() const { return FAxisMCSMaxLimit; }

    QLabel* AxisPositionLabel() const { return FAxisPositionLabel; }
    QLineEdit* AxisPositionEdit() const { return FAxisPositionEdit; }
    QLabel* AxisZeroWithRadiusLabel() const { return FAxisZeroWithRadiusLabel; }
    TAggButtonAction* SetAction() const { return FSetAction; }
    TAggButtonAction* CancelAction() const { return FCancelAction; }
    TAggButtonAction* EdgeAction(TAxisOriginEdge Edge) const { return FEdgeActions[size_t(Edge)]; }
    TAggButton* EdgeButton(TAxisOriginEdge Edge) const { return FEdgeButtons[size_t(Edge)]; }
    TAggButton* SetButton() const { return FSetButton; }
    TAggButton* CancelButton() const { return FCancelButton; }

    // Runs the actions' update (a timer does it while shown).
    void UpdateActions();

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormShow();
    void ApplyTheme();
    void ShowAxisPosition();
    // Checks the edit; false after its dialog when refused.
    bool EditExit();
    void SetActionExecute();
    void EdgeActionExecute(TAxisOriginEdge Edge);
    TAxisOriginInputs Inputs() const;

    IMachineControl& FControl;
    int FAxisID = 1;
    double FAxisMCSMinLimit = 0;
    double FAxisMCSMaxLimit = 0;
    double FToolDiameter = 0;
    double FAxisPosition = 0;
    bool FEditFieldHasGotAnError = false;
    bool FEditFieldRequireCheck = false;
    bool FInUpdate = false;
    std::function<TSource(int AxisID)> FSourceFactory;
    TSource FSource;

    QLabel* FAxisPositionLabel = nullptr;
    QLineEdit* FAxisPositionEdit = nullptr;
    TAggButtonAction* FSetAction = nullptr;
    TAggButtonAction* FCancelAction = nullptr;
    TAggButton* FSetButton = nullptr;
    TAggButton* FCancelButton = nullptr;
    TGradientArea* FSeparator1 = nullptr;
    TGradientArea* FSeparator2 = nullptr;
    QLabel* FAxisZeroWithRadiusLabel = nullptr;
    std::array<TAggButtonAction*, 4> FEdgeActions{};
    std::array<TAggButton*, 4> FEdgeButtons{};
    QTimer* FActionUpdateTimer = nullptr;
};
