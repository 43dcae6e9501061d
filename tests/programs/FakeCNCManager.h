#pragma once
// The central manager as the project manager sees it in tests: folders of the test's
// own, a board that is not connected and a data monitor that shows the disconnected
// positions of the enabled axes.

#include "osICNCManager.h"
#include "osKavroDataMonitor.h"

#include <QDir>
#include <QString>

#include <memory>

class FakeMonitorHost : public IKavroDataMonitorHost {
public:
    TConnectionState MonitorConnectionState() const override { return cncs_Disconnected; }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override { return nullptr; }
    bool MonitorIsAxisEnabled(int Index) const override { return (axes >> Index) & 1; }
    double MonitorDisconnectedPosition(int Index) const override { return positions[Index]; }
    int MonitorAuxParametersCount() const override { return 0; }

    int axes = 63;
    double positions[6] = {};
};

class FakeCNCManager : public ICNCManager {
public:
    explicit FakeCNCManager(const QString& root)
        : run(root + "/run/"), machine(root + "/machine/"), macros(root + "/macros/") {
        QDir().mkpath(run);
        QDir().mkpath(machine);
        QDir().mkpath(macros);
    }
    bool CheckOutOfWorkingAreaAxes(double, double, double, double, double, double, QString&) override {
        return false;
    }
    int GetAxesEnabledMask(int CheckMask) const override { return host.axes & CheckMask; }
    double GetAxisPostHomingPosition(int) const override { return 0; }
    bool IsAxisEnabled(int Index, int CheckMask) const override {
        return (host.axes & CheckMask) >> Index & 1;
    }
    bool JobContinue() override {
        ++jobContinueCalls;
        return false;
    }
    bool JobStop() override {
        ++jobStopCalls;
        return false;
    }
    bool GetActiveGCodeEditorEmpty() const override { return editorEmpty; }
    TConnectionState GetConnectionState() const override { return cncs_Disconnected; }
    TControllerSettings* GetControllerSettings() const override { return nullptr; }
    QString GetMachineCustomizePath() const override { return machine; }
    QString GetMachineMacrosPath() const override { return macros; }
    QString GetMachineMediaPath() const override { return machine; }
    QString GetMachinePath() const override { return machine; }
    QString GetMachineRunPath() const override { return run; }
    QString GetMachineVmPath() const override { return machine; }
    TNGCParameters* GetNGCParameters() const override { return nullptr; }
    TNGCTools* GetNGCTools() const override { return nullptr; }
    TProgramSettings* GetProgramSettings() const override { return nullptr; }
    TKavroDataMonitor* GetKavroDataMonitor() const override { return monitor.get(); }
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

    QString run, machine, macros;
    bool editorEmpty = false;
    int jobContinueCalls = 0;
    int jobStopCalls = 0;
    FakeMonitorHost host;
    std::unique_ptr<TKavroDataMonitor> monitor = std::make_unique<TKavroDataMonitor>(&host);
};
