#pragma once
// The window of the task dialogs (osDialogUtils): a message box with the instruction in
// bold, the content, a details pane behind a "Show Details" toggle and one button per
// caption. Start-up installs it as the dialogs' presenter once the application object
// exists, before any dialog can show.

#include "osDialogUtils.h"

// Shows the request modally on the main thread; answers TaskDialogFirstButtonResult + the
// index of the button pressed, or TaskDialogCancelled. Raises EException without a
// QApplication.
int ShowTaskDialogBox(const TDialogRequest& Request);

// Makes ShowTaskDialogBox the presenter of the task dialogs.
void InstallTaskDialogPresenter();
