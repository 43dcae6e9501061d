/*
 * Fills the desktop's view registry with the configuration and diagnostics pages. Each entry pairs
 * a view id with a TDesktopViewPage whose Create builds the page frame from the parent, the
 * machine control and the desktop. Its flags say whether the page is freed on leave, themed on
 * each entry, hosts the 3D view in a named container, or has its own camera. The function also
 * hands the desktop a factory for the UI style designer.
 */
#include "osConfigRegistration.h"

#include "osAPIVMManager.h"
#include "osDesktopFrame.h"
#include "osIMachineControl.h"
#include "osPageATCManagementFrame.h"
#include "osPageControllerMonitorFrame.h"
#include "osPageControllerSettingsFrame.h"
#include "osPageEtherCATDiagnosticFrame.h"
#include "osPageParametersLibraryFrame.h"
#include "osPageProgramSettingsFrame.h"
#include "osPageToolManagementEditFrame.h"
#include "osPageVMSetupFrame.h"
#include "osUIStyleDesignerView.h"

void RegisterConfigPages() {
    // Every visit starts from fresh copies of the running settings.
    TDesktopViewPage programSettings;
    programSettings.Create = [](QWidget* Parent, IMachineControl& Control,
                                IDesktopManager& Desktop) -> QWidget* {
        return new TPageProgramSettingsFrame(Parent, Control, Desktop);
    };
    // FreeOnLeave together with ThemeOnEveryEntry: the page is built anew and themed again on each
    // visit.
    programSettings.FreeOnLeave = true;
    programSettings.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsProgram, programSettings);

    TDesktopViewPage board;
    board.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageControllerSettingsFrame(Parent, Control, Desktop);
    };
    board.FreeOnLeave = true;
    board.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsBoard, board);

    TDesktopViewPage etherCAT;
    etherCAT.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageEtherCATDiagnosticFrame(Parent, Control, Desktop);
    };
    etherCAT.FreeOnLeave = true;
    etherCAT.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_MonitorEtherCAT, etherCAT);

    TDesktopViewPage monitor;
    monitor.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageControllerMonitorFrame(Parent, Control, Desktop);
    };
    monitor.FreeOnLeave = true;
    monitor.ThemeOnEveryEntry = true;
    // qobject_cast returns null for any other widget type, so OnShow runs only when the created
    // page really is the monitor frame.
    monitor.OnShown = [](QWidget* Page) {
        if (auto* page = qobject_cast<TPageControllerMonitorFrame*>(Page))
            page->OnShow();
    };
    RegisterDesktopView(vwmd_MonitorBoard, monitor);

    TDesktopViewPage toolsEdit;
    toolsEdit.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageToolManagementEditFrame(Parent, Control, Desktop);
    };
    // The tool editing page and the parameters library page are freed on leave but do not set
    // ThemeOnEveryEntry.
    toolsEdit.FreeOnLeave = true;
    RegisterDesktopView(vwmd_ToolManagementEdit, toolsEdit);

    TDesktopViewPage parameters;
    parameters.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageParametersLibraryFrame(Parent, Control, Desktop);
    };
    parameters.FreeOnLeave = true;
    RegisterDesktopView(vwmd_ParametersLibraryEdit, parameters);

    // The 3D view comes in beside the read-out; it goes home before the page is freed.
    TDesktopViewPage atc;
    atc.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageATCManagementFrame(Parent, Control, Desktop);
    };
    atc.FreeOnLeave = true;
    // GLSceneHost names the container inside the page that receives the 3D view: the right-hand
    // area here, the client area for the VM setup page.
    atc.GLSceneHost = QStringLiteral("ContainersAreaRight");
    atc.OwnCamera = true;
    RegisterDesktopView(vwmd_ATCManagement, atc);

    // Kept: the editor edits the 3D view's own model (registered by the desktop with the
    // view), and the view stays in the page when it is left.
    TDesktopViewPage vm;
    vm.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        // The VM setup page is the only page that receives APIVMManager() in addition to the usual
        // three arguments.
        return new TPageVMSetupFrame(Parent, Control, Desktop, APIVMManager());
    };
    vm.GLSceneHost = QStringLiteral("ContainersAreaClient");
    vm.OwnCamera = true;
    vm.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsVM, vm);

    // The style designer is built from the parent and the desktop alone; it does not receive the
    // machine control.
    SetUIStyleDesignerFactory([](QWidget* Parent, IDesktopManager& Desktop) -> QWidget* {
        return new TUIStyleDesignerView(Parent, Desktop);
    });
}
