#pragma once
// The manager as the shared dialogs see it, without a board: board settings of the
// test's own, a tools library of a few numbers, a switchable tool-in-spindle feature,
// and the commands recorded.

#include "osControllerSettings.h"
#include "osICNCManager.h"

#include <set>
#include <utility>
#include <vector>

class FakeDialogsManager : public ICNCManager {
public:
    bool CheckOutOfWorkingAreaAxes(double, double, double, double, double, double, QString&) override {
        return false;
    }
    int GetAxesEnabledMask(int) const override { return 0; }
    double GetAxisPostHomingPosition(int) const override { return 0; }
    bool IsAxisEnabled(int, int) const override { return false; }
    bool JobContinue() override { return false; }
    bool JobStop() override { return false; }
    bool GetActiveGCodeEditorEmpty() const override { return true; }
    TConnectionState GetConnectionState() const override { return cncs_Disconnected; }
    TControllerSettings* GetControllerSettings() const override { return &board; }
    QString GetMachineCustomizePath() const override { return {}; }
    QString GetMachineMacrosPath() const override { return {}; }
    QString GetMachineMediaPath() const override { return {}; }
    QString GetMachinePath() const override { return {}; }
    QString GetMachineRunPath() const override { return {}; }
    QString GetMachineVmPath() const override { return {}; }
    TNGCParameters* GetNGCParameters() const override { return nullptr; }
    TNGCTools* GetNGCTools() const override { return nullptr; }
    TProgramSettings* GetProgramSettings() const override { return nullptr; }
    TKavroDataMonitor* GetKavroDataMonitor() const override { return nullptr; }
    TTargetKavroAccess* GetTargetKavroAccess() const override { return nullptr; }
    void SetConnectionState(TConnectionState) override {}
    IGCodeEditor* ActiveGCodeEditor() const override { return nullptr; }
    TMessagesManager* GetMessagesManager() const override { return nullptr; }
    QString GetHUDUserMessage() const override { return {}; }
    bool GetInRun() const override { return false; }
    bool InCompiling() const override { return false; }
    bool ResetAlarms() override { return false; }
    bool ResetAlarmsHistory() override { return false; }
    bool ResetWarnings() override { return false; }
    bool ResetWarningsHistory() override { return false; }

    bool DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) override {
        defined.emplace_back(ToolID, EnableG43Compensation);
        return defineResult;
    }
    bool GetDefineToolInSpindleAvailable() const override { return defineAvailable; }
    bool GetToolInLibrary(int32_t ToolID) const override { return tools.count(ToolID) > 0; }

    void SetToolChangeType(int32_t Value) { board.SetValueByName(std::string_view("ToolChangeType"), Value); }

    mutable TControllerSettings board;
    std::set<int32_t> tools{3, 7};
    bool defineAvailable = true;
    bool defineResult = true;
    std::vector<std::pair<int16_t, bool>> defined;
};
