#pragma once
// Types the desktop shares with the folders below it: the views it switches between
// and the go-home query a page may register.

#include <functional>

class QObject;

// The desktop's views, one page each; vwmd_None is the view before the first show.
enum TViewMode {
    vwmd_None,
    vwmd_Home,
    vwmd_OpenFile,
    vwmd_SaveFile,
    vwmd_WorkCoordinatesEdit,
    vwmd_ToolManagementEdit,
    vwmd_ATCManagement,
    vwmd_ParametersLibraryEdit,
    vwmd_ProjectWork,
    vwmd_ProjectWork3D,
    vwmd_ProjectWorkPlasma,
    vwmd_ProjectScan3D,
    vwmd_ProjectSimulate,
    vwmd_ProjectEdit,
    vwmd_SettingsProgram,
    vwmd_SettingsBoard,
    vwmd_MonitorBoard,
    vwmd_MonitorEtherCAT,
    vwmd_SettingsVM,
};

// Asked before the home action leaves a page: Accepted comes in true; a page with
// unsaved edits may set it false to stay.
using TGoToMainHomeQueryEvent = std::function<void(QObject* Sender, bool& Accepted)>;
