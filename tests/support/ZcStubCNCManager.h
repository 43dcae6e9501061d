#pragma once
// A manager that answers every question with nothing: no settings, no board, no editor,
// nothing running. Test managers derive from it and answer only what their test needs.

#include "osICNCManager.h"

#include <QString>

class TStubCNCManager : public ICNCManager {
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
    TControllerSettings* GetControllerSettings() const override { return nullptr; }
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
};
