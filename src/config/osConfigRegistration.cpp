#include "osConfigRegistration.h"

#include "osDesktopFrame.h"
#include "osIMachineControl.h"
#include "osPageControllerSettingsFrame.h"

void RegisterConfigPages() {
    TDesktopViewPage board;
    board.Create = [](QWidget* Parent, IMachineControl& Control) -> QWidget* {
        return new TPageControllerSettingsFrame(Parent, Control);
    };
    board.FreeOnLeave = true;
    board.ThemeOnEveryEntry = true;
    RegisterDesktopView(vwmd_SettingsBoard, board);
}
