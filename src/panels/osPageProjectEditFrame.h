#pragma once
// The program edit page: the desktop's editor fills the main area, the
// information strip and the optional editor tool bar sit under it, the
// machining information can be shown over the editor's right side, and the
// button column switches to the work pages, saves and analyses. Which actions
// are enabled is a pure rule (EvaluateProjectEditActions).

#include "osButtonsPageFrame.h"

#include <QString>

#include <functional>

class IDesktopManager;
class IMachineControl;
class TAggButtonAction;
class TBaseInfoFrame;
class TGCodeEditorToolsFrame;
class TMachiningInfoFrame;

// What the action rule reads.
struct TProjectEditInputs {
    bool Compiling = false;
    bool InRun = false;
    // The access level allows editing the program.
    bool CanEdit = false;
    bool Modified = false;
    QString FileName;
    bool EditorEmpty = true;
    bool CanExecuteProgramAnalysis = false;
};

struct TProjectEditEnables {
    bool Work = false;
    bool Work3D = false;
    bool Simulate = false;
    bool Save = false;
    bool Analysis = false;
    bool operator==(const TProjectEditEnables&) const = default;
};

// Nothing that leaves, saves or compiles while a compilation runs; SAVE needs
// the right to edit, no job, a modified program and a name; ANALYSIS no job, a
// program and the manager's leave.
TProjectEditEnables EvaluateProjectEditActions(const TProjectEditInputs& In);

class TPageProjectEditFrame : public TButtonsPageFrame {
    Q_OBJECT
public:
    static constexpr int MachiningInfoRight = 38;
    static constexpr int MachiningInfoTop = 64;

    TPageProjectEditFrame(QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop);
    ~TPageProjectEditFrame() override;

    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

    // Tests read the state through this instead of the machine control.
    std::function<TProjectEditInputs()> OnReadInputs;

    bool CanEdit() const { return FCanEdit; }
    bool EditToolsShown() const;
    bool MachiningInfoShown() const;

    // clang-format off
    QWidget* ContainersAreaClient() const { return FContainersAreaClient; }
    QWidget* ContainersAreaBottom() const { return FContainersAreaBottom; }
    QWidget* MachiningInfoPanel() const { return FMachiningInfoPanel; }
    TBaseInfoFrame* BaseInfoFrame() const { return FBaseInfoFrame; }
    TGCodeEditorToolsFrame* GCodeEditorToolsFrame() const { return FGCodeEditorToolsFrame; }
    TMachiningInfoFrame* MachiningInfoFrame() const { return FMachiningInfoFrame; }
    TAggButtonAction* ShowWorkAction() const { return FShowWorkAction; }
    TAggButtonAction* ShowWork3DAction() const { return FShowWork3DAction; }
    TAggButtonAction* ShowWorkPlasmaAction() const { return FShowWorkPlasmaAction; }
    TAggButtonAction* ShowWorkSimulateAction() const { return FShowWorkSimulateAction; }
    TAggButtonAction* ShowEditToolsAction() const { return FShowEditToolsAction; }
    TAggButtonAction* FileSaveAction() const { return FFileSaveAction; }
    TAggButtonAction* ShowMachiningInfoAction() const { return FShowMachiningInfoAction; }
    TAggButtonAction* AnalysisAction() const { return FAnalysisAction; }
    // clang-format on

    // One handler for the eight actions.
    void ActionMainExecute(TAggButtonAction* Action);

protected:
    void AddViewButtons(int View, TUIButtonsManager& Manager) override;
    void UpdateActions() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void Retranslate() override;
    void UpdateCaptions();
    void LayoutContainers();
    TProjectEditInputs ReadInputs() const;

    IMachineControl& FControl;
    bool FCanEdit = false;
    QWidget* FContainersArea = nullptr;
    QWidget* FContainersAreaClient = nullptr;
    QWidget* FContainersAreaBottom = nullptr;
    TBaseInfoFrame* FBaseInfoFrame = nullptr;
    TGCodeEditorToolsFrame* FGCodeEditorToolsFrame = nullptr;
    QWidget* FMachiningInfoPanel = nullptr;
    QWidget* FMachiningInfoShape = nullptr;
    TMachiningInfoFrame* FMachiningInfoFrame = nullptr;
    TAggButtonAction* FShowWorkAction = nullptr;
    TAggButtonAction* FShowWork3DAction = nullptr;
    TAggButtonAction* FShowWorkPlasmaAction = nullptr;
    TAggButtonAction* FShowWorkSimulateAction = nullptr;
    TAggButtonAction* FShowEditToolsAction = nullptr;
    TAggButtonAction* FFileSaveAction = nullptr;
    TAggButtonAction* FShowMachiningInfoAction = nullptr;
    TAggButtonAction* FAnalysisAction = nullptr;
};
