// The desktop's 50 ms screen refresh: every frame of one tick reads the record of the last
// machine cycle, so all see the same values; then only what is on screen.

#include "osDesktopFrame.h"

#include "osAccessLevelManager.h"
#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osDesktopActions.h"
#include "osDesktopLog.h"
#include "osDesktopSceneFeed.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneControlsFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osIMachineControl.h"
#include "osIUpdateFrame.h"
#include "osMainMenuFrame.h"
#include "osNGCTools.h"
#include "osPageHomeFrame.h"
#include "osPlasmaInfoFrame.h"
#include "osProgramSettings.h"

namespace {

// The home page's access-level icon of each level.
const char* AccessLevelIcon(TAccessLevel Level) {
    switch (Level) {
    case alvl_EndUser:
        return "access-level-1";
    case alvl_Technical:
        return "access-level-2";
    case alvl_Installer:
        return "access-level-3";
    case alvl_VKTStaff:
        return "access-level-4";
    }
    return nullptr;
}

} // namespace

void TDesktopFrame::Step(const char* Name) {
    if (OnRefreshStep)
        OnRefreshStep(Name);
}

void TDesktopFrame::RefreshScreen() {
    // Nothing is refreshed before the first show, nor while the frame goes.
    if (!FShown || FDestroying)
        return;
    ++FRefreshCount;
    Step("system-info");
    FControl.UpdateCNCSystemInfo();
    // The cycle copies the monitor's blocks while connected, right before its record.
    const TMachineStatus& status = FControl.Status();
    const TStateMachine state = status.State;
    Step("changed-file");
    CheckProjectChangedExternally(state);
    if (FSceneFeed) {
        Step("model-origin");
        FSceneFeed->UpdateModelOrigin();
        // While the 3D view does not feed the position log, the tick does.
        Step("position-log");
        FSceneFeed->UpdatePositionLog();
    }
    if (const TProgramSettings* settings = FControl.ProgramSettings();
        FPageHomeFrame && settings && settings->AccessLevelManager) {
        Step("access-level");
        if (const char* icon = AccessLevelIcon(settings->AccessLevelManager->Level()))
            if (TAggButton* button = FPageHomeFrame->MSFree06Button())
                button->SetImageEnabledName(QLatin1String(icon));
    }
    // The actions' enabling, before the frames that show them paint.
    Step("actions");
    if (FActions)
        FActions->UpdateActions();
    if (FMainMenuFrame)
        FMainMenuFrame->ActionMainUpdate();
    Step("main-menu");
    UpdateFrameObjects(FMainMenuFrame, false);
    if (QWidget* page = Page(FViewMode)) {
        Step("page");
        UpdateFrameObjects(page, false);
        if (!FViews[FViewMode].EditorHost.isEmpty()) {
            Step("editor");
            UpdateFrameObjects(FGCodeEditorFrame, false);
        }
    }
    Step("plasma");
    RefreshPlasmaInfo(status);
    if (FGLSceneMenuFrame && FGLSceneMenuFrame->isVisible()) {
        Step("scene-menu");
        UpdateFrameObjects(FGLSceneMenuFrame, true);
    }
    if (FGLSceneControlsFrame && FGLSceneControlsFrame->isVisible()) {
        Step("scene-controls");
        UpdateFrameObjects(FGLSceneControlsFrame, true);
    }
}

bool PlasmaInfoVisible(TStateMachine State, int32_t PTorchEnabled, int32_t ToolInSpindle,
                       const TNGCTools& Tools) {
    if (State == smDisconnected || PTorchEnabled == 0 || ToolInSpindle == 0)
        return false;
    const int32_t index = Tools.GetToolIndex(ToolInSpindle);
    return index >= 0 && Tools.GetToolType(index) == ngctty_Plasma;
}

void TDesktopFrame::RefreshPlasmaInfo(const TMachineStatus& Status) {
    if (!FPlasmaInfoFrame)
        return;
    bool visible = false;
    try {
        const TControllerSettings* board = FControl.ControllerSettings();
        const TNGCTools* tools = FControl.NGCTools();
        if (board && tools)
            visible =
                PlasmaInfoVisible(Status.State, board->GetValueByName(std::string_view("PTorchEnabled")),
                                  Status.Monitor.ToolIDInUse(), *tools);
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: the plasma overlay's rule raised:" << CurrentExceptionText();
        visible = false;
    }
    FPlasmaInfoFrame->setVisible(visible);
    if (visible)
        UpdateFrameObjects(FPlasmaInfoFrame, false);
}
