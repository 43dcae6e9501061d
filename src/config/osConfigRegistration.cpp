#include "osConfigRegistration.h"

#include "osDesktopFrame.h"
#include "osIMachineControl.h"
#include "osPageControllerSettingsFrame.h"
#include "osPageProgramSettingsFrame.h"
#include "osUIStyleDesignerView.h"

void RegisterConfigPages() {
    // Every visit starts from fresh copies of the running settings.
    TDesktopViewPage programSettings;
    programSettings.Create = [](QWidget* Parent, IMachineControl& Control) -> QWidget* {
        return new TPageProgramSettingsFrame(Parent, Control);
    };
    programSettings.FreeOnLeave = true;
    programSettings.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsProgram, programSettings);

    TDesktopViewPage board;
    board.Create = [](QWidget* Parent, IMachineControl& Control) -> QWidget* {
        return new TPageControllerSettingsFrame(Parent, Control);
    };
    board.FreeOnLeave = true;
    board.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsBoard, board);

    SetUIStyleDesignerFactory([](QWidget* Desktop) -> QWidget* { return new TUIStyleDesignerView(Desktop); });
}
