// The config folder's pages in the desktop's view registry.

#include "osConfigRegistration.h"

#include "osDesktopFrame.h"
#include "osIMachineControl.h"
#include "osPageEtherCATDiagnosticFrame.h"

void RegisterConfigPages() {
    TDesktopViewPage etherCAT;
    etherCAT.Create = [](QWidget* Parent, IMachineControl& Control) -> QWidget* {
        return new TPageEtherCATDiagnosticFrame(Parent, Control);
    };
    etherCAT.FreeOnLeave = true;
    etherCAT.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_MonitorEtherCAT, etherCAT);
}
