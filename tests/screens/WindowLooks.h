#pragma once
// The looks of the windows and views that need more than a tap to show in their states:
// loopback servers of their own, a job's requests, a task held half-way, the 3D view's
// floating panels.

#include "ScreensWorld.h"

#include <vector>

namespace screens {

// The board search of the program settings (Change IP), before a search and with the
// boards it found; it searches loopback from free ports of its own and hears only the
// boards this look starts.
void LookAtBoardSearch(TWorld& World, std::vector<TSeen>& Seen);
// The update wizard on a loopback update server, page by page to its end.
void LookAtUpdateWizard(TWorld& World, std::vector<TSeen>& Seen);
// The running job's message and picture windows in each window type.
void LookAtUserWindows(TWorld& World, std::vector<TSeen>& Seen);
// The set-positions window for every axis and for one.
void LookAtSetPositions(TWorld& World, std::vector<TSeen>& Seen);
// The editor's replace-all window while its task runs.
void LookAtReplaceAll(TWorld& World, std::vector<TSeen>& Seen);
// The busy view for a compilation and for a scan's analysis.
void LookAtBusyView(TWorld& World, std::vector<TSeen>& Seen);
// The style designer's window.
void LookAtStyleDesigner(TWorld& World, std::vector<TSeen>& Seen);
// The access-level window in its master password modes.
void LookAtMasterPassword(TWorld& World, std::vector<TSeen>& Seen);
// WORK 3D with each panel of the 3D view's menu open.
void LookAt3DMenuPanels(TWorld& World, std::vector<TSeen>& Seen);
// WORK 3D with a plasma tool in the spindle: the plasma overlay over the 3D view.
void LookAtPlasmaOverlay(TWorld& World, std::vector<TSeen>& Seen);
// The editor's completion list on the EDIT page, over its program.
void LookAtCompletion(TWorld& World, std::vector<TSeen>& Seen);
// The scan page in the laser modes.
void LookAtLaserScan(TWorld& World, std::vector<TSeen>& Seen);

} // namespace screens
