#pragma once
// A manager that answers program and board settings of its own, and a scene that records
// what it is given: enough for a tool path manager to build and hand over its lines.

#include "osControllerSettings.h"
#include "osICNCManager.h"
#include "osIGLScene.h"
#include "osProgramSettings.h"
#include "osToolPathManagerTypes.h"

#include <memory>
#include <string>
#include <vector>

class TSettingsOnlyCNCManager : public ICNCManager {
public:
    TSettingsOnlyCNCManager();

    TProgramSettings Program;
    TControllerSettings Board;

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
    TControllerSettings* GetControllerSettings() const override {
        return const_cast<TControllerSettings*>(&Board);
    }
    QString GetMachineCustomizePath() const override { return {}; }
    QString GetMachineMacrosPath() const override { return {}; }
    QString GetMachineMediaPath() const override { return {}; }
    QString GetMachinePath() const override { return {}; }
    QString GetMachineRunPath() const override { return {}; }
    QString GetMachineVmPath() const override { return {}; }
    TNGCParameters* GetNGCParameters() const override { return nullptr; }
    TNGCTools* GetNGCTools() const override { return nullptr; }
    TProgramSettings* GetProgramSettings() const override { return const_cast<TProgramSettings*>(&Program); }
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

// Keeps the path it was given last, and a line per call: "path of N groups" or "none".
class TRecordingScene : public IGLScene {
public:
    void SetToolPath(std::unique_ptr<TToolPathLines> Value) override;
    void AdjustNearPlaneBias() override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void ZoomToFit(TGLZoomMode) override {}

    std::unique_ptr<TToolPathLines> Shown;
    std::vector<std::string> Calls;
};
