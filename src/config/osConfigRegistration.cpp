#include "osConfigRegistration.h"

#include "osDesktopFrame.h"
#include "osPageProgramSettingsFrame.h"
#include "osUIStyleDesignerView.h"

void RegisterConfigPages() {
    TDesktopViewPage programSettings;
    programSettings.Create = [](QWidget* Parent, IMachineControl& Control) -> QWidget* {
        return new TPageProgramSettingsFrame(Parent, Control);
    };
    // Every visit starts from fresh copies of the running settings.
    programSettings.FreeOnLeave = true;
    programSettings.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsProgram, programSettings);

    SetUIStyleDesignerFactory([](QWidget* Desktop) -> QWidget* { return new TUIStyleDesignerView(Desktop); });
}
