// The panels folder's pages in the desktop's view registry.

#include "osPanelsRegistration.h"

#include "osDesktopFrame.h"
#include "osGoToPositionView.h"
#include "osIMachineControl.h"
#include "osPageProjectEditFrame.h"
#include "osPageProjectSimulatorFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPageScanManagerFrame.h"
#include "osPageWorkCoordinatesEditFrame.h"

void RegisterWorkPages() {
    TDesktopViewPage work;
    work.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageProjectWorkFrame(Parent, Control, Desktop);
    };
    work.EditorHost = QStringLiteral("ContainersAreaRightClient");
    // The editor leaves before the page hides.
    work.EditorLeavesFirst = true;
    RegisterDesktopView(vwmd_ProjectWork, work);

    TDesktopViewPage work3D;
    work3D.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageProjectWork3DFrame(Parent, Control, Desktop);
    };
    work3D.GLSceneHost = QStringLiteral("ContainersAreaRightClient");
    work3D.OwnCamera = true;
    work3D.FramesProgram = true;
    work3D.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_ProjectWork3D, work3D);

    TDesktopViewPage plasma;
    plasma.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageProjectWorkPlasmaFrame(Parent, Control, Desktop);
    };
    plasma.EditorHost = QStringLiteral("ContainersAreaRightClient");
    // The editor leaves after the page hides; the 3D view stays in its place over the CNC
    // information until the next page that shows it takes it.
    plasma.EditorLeavesFirst = false;
    plasma.GLSceneHost = QStringLiteral("GLSceneFrameClient");
    plasma.OwnCamera = true;
    plasma.FramesProgram = true;
    RegisterDesktopView(vwmd_ProjectWorkPlasma, plasma);

    TDesktopViewPage scan;
    scan.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageScanManagerFrame(Parent, Control, Desktop);
    };
    // The 3D view lies over the CNC information on demand and goes home with the page.
    scan.GLSceneHost = QStringLiteral("GLSceneFrameClient");
    scan.GLSceneLeavesWithPage = true;
    scan.OwnCamera = true;
    RegisterDesktopView(vwmd_ProjectScan3D, scan);

    TDesktopViewPage edit;
    edit.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageProjectEditFrame(Parent, Control, Desktop);
    };
    edit.EditorHost = QStringLiteral("ContainersAreaClient");
    edit.EditorLeavesFirst = true;
    RegisterDesktopView(vwmd_ProjectEdit, edit);

    TDesktopViewPage simulate;
    simulate.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageProjectSimulatorFrame(Parent, Control, Desktop);
    };
    simulate.EditorHost = QStringLiteral("ContainersAreaClient");
    // The editor leaves after the page hides; the 3D view stays until the next page
    // that shows it takes it.
    simulate.EditorLeavesFirst = false;
    simulate.GLSceneHost = QStringLiteral("ContainersAreaRight");
    simulate.OwnCamera = true;
    simulate.FramesProgram = true;
    simulate.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_ProjectSimulate, simulate);

    RegisterWorkCoordinatesPage();

    // The desktop's go-to shows the panels' dialog.
    SetGoToPositionDialog(&ShowGoToPositionView);
}
