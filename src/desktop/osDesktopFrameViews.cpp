// The desktop's view switching: one page at a time in the client area, the editor and
// the 3D view moved into the page that shows them, a camera remembered per view.

#include "osDesktopFrame.h"

#include "osAggButtons.h"
#include "osDesktopActions.h"
#include "osDesktopLog.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osIMachineControl.h"
#include "osIUpdateFrame.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osProjectPreviewFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QTimer>

namespace {

// Keeps one page per view in the client area, with each page's make-up in a static registry
// indexed by view mode; the home view is never registered, because the desktop builds it.
// SetViewMode leaves the old view and then enters the new one. Pages are made on first entry
// through the page info's Create and may be deleted on leave. The 3D view and the editor are
// re-parented into the hosts that the page info names, and sent back home or detached on leave. A
// camera saved per view on leave is restored on entry, or an initial zoom is used instead. The
// home buttons are bound to their actions once.
std::array<TDesktopViewPage, int(vwmd_SettingsVM) + 1>& Registry() {
    static std::array<TDesktopViewPage, int(vwmd_SettingsVM) + 1> registry;
    return registry;
}

// The view a home button's action opens; vwmd_None for the actions that open no page.
TViewMode ActionView(TDesktopActionID Action) {
    // The file pages are entered through the file commands.
    if (Action == dact_FileOpen)
        return vwmd_OpenFile;
    if (Action == dact_FileSaveAs)
        return vwmd_SaveFile;
    // Every other action takes its view from the actions' own table.
    return TDesktopActions::ActionView(Action);
}

// Both ends of this range bound the registry and the per-view arrays, so a view that passes can
// index them. vwmd_None is excluded, and so is anything above vwmd_SettingsVM.
bool ValidView(TViewMode View) {
    return int(View) > int(vwmd_None) && int(View) <= int(vwmd_SettingsVM);
}

} // namespace

// Invalid views and home are ignored silently. A second registration of the same view replaces the
// first.
void RegisterDesktopView(TViewMode View, TDesktopViewPage Page) {
    if (ValidView(View) && View != vwmd_Home)
        Registry()[View] = std::move(Page);
}

// Resets the entry to a default page, whose empty Create makes RegisteredDesktopView answer null
// again.
void UnregisterDesktopView(TViewMode View) {
    if (ValidView(View) && View != vwmd_Home)
        Registry()[View] = TDesktopViewPage();
}

// The pointer is into static storage: it stays valid, but a later registration of that view
// changes what it points to.
const TDesktopViewPage* RegisteredDesktopView(TViewMode View) {
    if (!ValidView(View) || View == vwmd_Home || !Registry()[View].Create)
        return nullptr;
    return &Registry()[View];
}

// For example, pcso_ProjectWorkPlasma with PTorchEnabled 1 and PTorchHeightControlMode 2 gives the
// plasma page. With mode 1, or with the torch off, it gives home. A value outside the switch also
// gives home.
TViewMode StartPageView(TPageAtControlSoftwareOpening Page, int32_t PTorchEnabled,
                        int32_t PTorchHeightControlMode) {
    switch (Page) {
    case pcso_Home:
        return vwmd_Home;
    case pcso_ProjectWork:
        return vwmd_ProjectWork;
    case pcso_ProjectWork3D:
        return vwmd_ProjectWork3D;
    case pcso_ProjectWorkPlasma:
        // Only a torch with height control has a plasma work page to work on.
        return PTorchEnabled == 1 && PTorchHeightControlMode == 2 ? vwmd_ProjectWorkPlasma : vwmd_Home;
    case pcso_ProjectSimulate:
        return vwmd_ProjectSimulate;
    case pcso_ProjectEdit:
        return vwmd_ProjectEdit;
    }
    return vwmd_Home;
}

const TDesktopViewPage* TDesktopFrame::ViewPage(TViewMode View) const {
    if (!ValidView(View) || !FViews[View].Create)
        return nullptr;
    return &FViews[View];
}

bool TDesktopFrame::HasPage(TViewMode View) const {
    return ViewPage(View) != nullptr;
}

// May be null even for a valid view: the page is not made yet, or it was freed on leave.
QWidget* TDesktopFrame::Page(TViewMode View) const {
    return ValidView(View) ? FPages[View].data() : nullptr;
}

// An invalid view gets a default-constructed info rather than an out-of-range read.
TGLSceneCameraViewInfo TDesktopFrame::CameraViewInfo(TViewMode View) const {
    return ValidView(View) ? FCameraViewInfo[View] : TGLSceneCameraViewInfo();
}

// The page itself is the host when its object name matches. Otherwise the first descendant with
// that name is used. An empty name means the view hosts nothing there.
QWidget* TDesktopFrame::HostOf(QWidget* Page, const QString& Name) const {
    if (!Page || Name.isEmpty())
        return nullptr;
    if (Page->objectName() == Name)
        return Page;
    return Page->findChild<QWidget*>(Name);
}

QWidget* TDesktopFrame::HomePreviewArea() const {
    if (!FPageHomeFrame || !FPageHomeFrame->ProjectPreviewFrame())
        return nullptr;
    return FPageHomeFrame->ProjectPreviewFrame()->AreaClient();
}

// Re-parenting happens only when the parent differs. The layout check is separate, so a host whose
// layout does not yet hold the view gets it added either way. The show comes last because a widget
// given a new parent is hidden.
void TDesktopFrame::MoveGLSceneTo(QWidget* Host) {
    if (!FGLSceneFrame || !Host)
        return;
    if (FGLSceneFrame->parentWidget() != Host) {
        FGLSceneFrame->setParent(Host);
        // The host lays its child over its whole client area.
        if (!Host->layout())
            FGLSceneFrame->setGeometry(Host->rect());
    }
    if (Host->layout() && Host->layout()->indexOf(FGLSceneFrame) < 0)
        Host->layout()->addWidget(FGLSceneFrame);
    StartTicks(false, true);
    FGLSceneFrame->show();
}

// Hidden and not shown again: on home, EnterHome shows it through MoveGLSceneTo.
void TDesktopFrame::MoveGLSceneHome() {
    QWidget* home = HomePreviewArea();
    if (!FGLSceneFrame || !home || FGLSceneFrame->parentWidget() == home)
        return;
    FGLSceneFrame->hide();
    FGLSceneFrame->setParent(home);
    if (home->layout())
        home->layout()->addWidget(FGLSceneFrame);
    else
        FGLSceneFrame->setGeometry(home->rect());
}

// Re-selecting the current view does nothing, so its page and camera are not reset. A view that is
// invalid, or that has no page other than home, is refused and logged. FViewMode is set before
// leave and enter, so the closing RefreshScreen paints the new view.
void TDesktopFrame::SetViewMode(TViewMode Value) {
    if (Value == FViewMode)
        return;
    if (!ValidView(Value) || (Value != vwmd_Home && !HasPage(Value))) {
        qCInfo(lcDesktop) << "Desktop: view" << int(Value) << "has no page; the view stays" << int(FViewMode);
        return;
    }
    const TViewMode old = FViewMode;
    FViewMode = Value;
    // A query lives only as long as the view that set it.
    SetOnGoToMainHomeQuery(nullptr);
    if (FGLSceneMenuFrame)
        FGLSceneMenuFrame->HideControls();
    LeaveView(old);
    EnterView(Value);
    if (FGLSceneFrame && FGLSceneFrame->isVisible())
        FGLSceneFrame->AdjustNearPlaneBias();
    RefreshScreen();
}

// The camera is read before the page hides or is deleted, and Active marks it for RestoreCamera.
void TDesktopFrame::LeaveView(TViewMode Old) {
    if (!ValidView(Old))
        return;
    // The camera is kept whatever page the view sits in now.
    if (FViews[Old].OwnCamera && FGLSceneFrame) {
        FCameraViewInfo[Old] = FGLSceneFrame->GetCameraViewInfo();
        FCameraViewInfo[Old].Active = true;
    }
    QWidget* page = FPages[Old];
    const TDesktopViewPage& info = FViews[Old];
    const bool editorView = !info.EditorHost.isEmpty();
    // Detaching the editor from every parent keeps it alive when its host page is deleted below.
    auto releaseEditor = [this] {
        if (!FGCodeEditorFrame)
            return;
        FGCodeEditorFrame->hide();
        FGCodeEditorFrame->setParent(nullptr);
    };
    if (editorView && info.EditorLeavesFirst)
        releaseEditor();
    if (page)
        page->hide();
    if (editorView && !info.EditorLeavesFirst)
        releaseEditor();
    const bool hostsScene = !info.GLSceneHost.isEmpty();
    // The 3D view never goes with a freed page.
    if (hostsScene && (info.FreeOnLeave || info.GLSceneLeavesWithPage))
        MoveGLSceneHome();
    // These checks catch the 3D view or the editor sitting inside the page even when the page info
    // names no host for them. Otherwise deleting the page would delete them with it as its
    // children.
    if (info.FreeOnLeave && page) {
        if (FGLSceneFrame && page->isAncestorOf(FGLSceneFrame))
            MoveGLSceneHome();
        if (FGCodeEditorFrame && page->isAncestorOf(FGCodeEditorFrame))
            releaseEditor();
        delete page;
        FPages[Old] = nullptr;
    }
}

// Home has its own path: the top area is shown there and hidden for every other page.
void TDesktopFrame::EnterView(TViewMode View) {
    if (View == vwmd_Home) {
        EnterHome();
        UpdateFrameAfterSoftOnShow(FPageHomeFrame, true);
        return;
    }
    FMainAreaTop->hide();
    const TDesktopViewPage& info = FViews[View];
    bool created = false;
    if (!FPages[View]) {
        // The new page stays hidden until the 3D view and the editor are placed and its hooks have
        // run.
        QWidget* page = info.Create(FMainAreaClient, FControl, *this);
        if (!page) {
            qCWarning(lcDesktop) << "Desktop: the page of view" << int(View) << "was not made";
            return;
        }
        page->setParent(FMainAreaClient);
        page->hide();
        FPages[View] = page;
        created = true;
    }
    QWidget* page = FPages[View];
    // Set on every entry, so the page follows the client area's current size.
    page->setGeometry(FMainAreaClient->rect());
    if (QWidget* host = HostOf(page, info.GLSceneHost))
        MoveGLSceneTo(host);
    if (QWidget* host = HostOf(page, info.EditorHost); host && FGCodeEditorFrame) {
        FGCodeEditorFrame->setParent(host);
        if (host->layout())
            host->layout()->addWidget(FGCodeEditorFrame);
        else
            FGCodeEditorFrame->setGeometry(host->rect());
        FGCodeEditorFrame->SetInfoVisible(true);
        FGCodeEditorFrame->show();
    }
    // OnEnter is told whether the page is new, so one-time setup can run on the first entry only.
    // The theme follows the same rule, unless ThemeOnEveryEntry is set.
    if (info.OnEnter)
        info.OnEnter(page, created);
    if (created || info.ThemeOnEveryEntry)
        UpdateFrameTheme(page, false);
    page->show();
    if (info.OnShown)
        info.OnShown(page);
    UpdateFrameAfterSoftOnShow(page, true);
    // Last: a zoom to fit needs the 3D view at the size the shown page gives it.
    if (info.OwnCamera)
        RestoreCamera(View);
}

void TDesktopFrame::EnterHome() {
    FMainAreaTop->show();
    if (!FHomeButtonsBound)
        BindHomeButtons();
    if (QWidget* preview = HomePreviewArea())
        MoveGLSceneTo(preview);
    if (FPageHomeFrame) {
        FPageHomeFrame->setGeometry(FMainAreaClient->rect());
        FPageHomeFrame->UpdateTheme();
        FPageHomeFrame->show();
    }
    RestoreCamera(vwmd_Home);
}

// A camera saved on leaving this view wins. Without one, the view is zoomed to its initial
// direction.
void TDesktopFrame::RestoreCamera(TViewMode View) {
    if (!FGLSceneFrame || !ValidView(View))
        return;
    if (FCameraViewInfo[View].Active) {
        FGLSceneFrame->SetCameraViewInfo(FCameraViewInfo[View]);
        return;
    }
    ZoomToInitialView(View);
}

// Flushing the posted layout requests applies pending layout changes before the viewer's size is
// used.
void TDesktopFrame::ZoomToInitialView(TViewMode View) {
    if (!FGLSceneFrame)
        return;
    // The zoom scales with the viewer's size: the page's layouts settle first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const TProgramSettings* settings = FControl.ProgramSettings();
    // Without settings the zoom starts from glzm_ISO_1.
    const int initial = settings ? int(settings->InitialView) : int(glzm_ISO_1);
    // The custom views follow the fourteen fixed directions; they start from ISO 1.
    const TGLZoomMode mode = initial > int(glzm_ISO_8) ? glzm_ISO_1 : TGLZoomMode(initial);
    // On the program's pages the program fills the view: framed with the machine's whole
    // travel, a part is a speck.
    if (ValidView(View) && FViews[View].FramesProgram && FGLSceneFrame->ZoomToFitToolPath(mode))
        return;
    FGLSceneFrame->ZoomToFit(mode);
}

// Runs once per request, after ProjectNew sets the flag. Every saved camera is deactivated, so
// each view zooms afresh to the new program on its next entry. Only the visible view is zoomed
// now.
void TDesktopFrame::FrameNewToolPath() {
    if (!FFrameNextToolPath)
        return;
    FFrameNextToolPath = false;
    for (TGLSceneCameraViewInfo& saved : FCameraViewInfo)
        saved.Active = false;
    if (FGLSceneFrame && FGLSceneFrame->isVisible())
        ZoomToInitialView(FViewMode);
}

// Called from EnterHome until it succeeds once, so later home entries rebind nothing. It returns
// before marking itself bound when the home page or the actions are missing.
void TDesktopFrame::BindHomeButtons() {
    if (!FPageHomeFrame || !FActions)
        return;
    // clang-format off
    static const struct {
        const char* Button;
        TDesktopActionID Action;
        const char* Icon; // empty: the connection state sets it
    } bindings[] = {
        {"PMFree01Button",  dact_FileNew,               "file-new"},
        {"PMFree02Button",  dact_FileOpen,              "file-open"},
        {"PMFree03Button",  dact_FileSave,              "file-save"},
        {"PMFree04Button",  dact_FileSaveAs,            "file-save-as"},
        {"PMFree05Button",  dact_LastFiles,             "mru-files"},
        {"WCFree01Button",  dact_WorkCoordinatesEdit,   "work-part-zero"},
        {"TMFree01Button",  dact_ToolManagementEdit,    "tool-edit"},
        {"TMFree02Button",  dact_ATCManagement,         "atc-setup"},
        {"TMFree04Button",  dact_DefineToolInSpindle,   "define-tool-in-spindle"},
        {"PLFree01Button",  dact_ParametersLibraryEdit, "parameters-edit"},
        {"WRFree01Button",  dact_ProjectWork,           "work"},
        {"WRFree02Button",  dact_ProjectWork3D,         "work-3d"},
        {"WRFree03Button",  dact_ProjectWorkPlasma,     "work-plasma"},
        {"WRFree04Button",  dact_ProjectSimulator,      "work-simulate"},
        {"WRFree05Button",  dact_ProjectScan3D,         "scan-3d"},
        {"WRFree06Button",  dact_ProjectEdit,           "work-edit"},
        {"AWFree01Button",  dact_ShowAlarms,            "alarms"},
        {"AWFree03Button",  dact_ShowAlarmsHistory,     "alarms-history"},
        {"AWFree04Button",  dact_ShowWarnings,          "warnings"},
        {"AWFree06Button",  dact_ShowWarningsHistory,   "warnings-history"},
        {"MSFree01Button",  dact_SettingsProgram,       "settings-p"},
        {"MSFree02Button",  dact_SettingsBoard,         "settings-b"},
        {"MSFree03Button",  dact_BoardMonitor,          "monitor-b"},
        {"MSFree04Button",  dact_BoardEtherCATMonitor,  "ethercat"},
        {"MSFree05Button",  dact_FirmwareManager,       "firmware-manager"},
        {"MSFree06Button",  dact_AccessLevel,           "access-level-0"},
        {"MSFree07Button",  dact_VirtualMachineEditor,  "vm-setup"},
        {"CNConnectButton", dact_Connect,               ""},
    };
    // clang-format on
    for (const auto& b : bindings) {
        TAggButton* button = FPageHomeFrame->Button(QLatin1String(b.Button));
        // A button or action that is missing, or an action that is not a button action, skips the
        // row.
        auto* action = qobject_cast<TAggButtonAction*>(FActions->Action(b.Action));
        if (!button || !action)
            continue;
        // A view without a page keeps its button unbound: the home page hides it.
        if (const TViewMode view = ActionView(b.Action); view != vwmd_None && !HasPage(view))
            continue;
        button->SetAction(action);
        if (!*b.Icon)
            continue;
        // The caption-less button actions carry their icon on the button, the others on
        // the action, which the page puts on every button it drives.
        if (!action->ShowCaption()) {
            button->SetImageEnabledName(QLatin1String(b.Icon));
            button->SetImageDisabledName(QLatin1String(b.Icon));
        } else {
            SetActionImageName(action, QLatin1String(b.Icon));
        }
    }
    FHomeButtonsBound = true;
    // Refreshes the enabling at once, so the newly bound buttons do not wait for the next refresh
    // tick.
    FActions->UpdateActions();
}
