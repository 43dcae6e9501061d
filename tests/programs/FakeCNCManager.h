#pragma once
// The central manager as the project manager sees it in tests: folders of the test's
// own, a board that is not connected and a data monitor that shows the disconnected
// positions of the enabled axes.

#include "osKavroDataMonitor.h"
#include "ZcStubCNCManager.h"

#include <QDir>
#include <QString>

#include <memory>

// Tells the data monitor that the board is not connected and has no target access. It answers axis
// queries from the axes bit mask and positions from a fixed six-entry array.
class FakeMonitorHost : public IKavroDataMonitorHost {
public:
    TConnectionState MonitorConnectionState() const override { return cncs_Disconnected; }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override { return nullptr; }
    // Axis Index is enabled when bit Index of axes is set. For example, axes = 5 enables indexes 0
    // and 2.
    bool MonitorIsAxisEnabled(int Index) const override { return (axes >> Index) & 1; }
    // Index must be 0 to 5, as positions holds six values, all starting at zero.
    double MonitorDisconnectedPosition(int Index) const override { return positions[Index]; }
    int MonitorAuxParametersCount() const override { return 0; }

    // 63 has the low six bits set, so by default all six axes are enabled.
    int axes = 63;
    double positions[6] = {};
};

class FakeCNCManager : public TStubCNCManager {
public:
    // Each path ends with "/" and its folder is created on construction, so code under test can
    // write files there at once.
    explicit FakeCNCManager(const QString& root)
        : run(root + "/run/"), machine(root + "/machine/"), macros(root + "/macros/") {
        QDir().mkpath(run);
        QDir().mkpath(machine);
        QDir().mkpath(macros);
    }
    // Masks the host's axes with CheckMask. For example, axes 63 and CheckMask 4 give 4.
    int GetAxesEnabledMask(int CheckMask) const override { return host.axes & CheckMask; }
    bool IsAxisEnabled(int Index, int CheckMask) const override {
        // For example, axes 63, CheckMask 4 and Index 2 give 1, while Index 0 gives 0.
        return (host.axes & CheckMask) >> Index & 1;
    }
    // Only counts the call and reports failure, so tests can check how often the job was continued
    // without running one.
    bool RuntimeJobContinue() override {
        ++jobContinueCalls;
        return false;
    }
    bool RuntimeJobStop() override {
        ++jobStopCalls;
        return false;
    }
    bool GetActiveGCodeEditorEmpty() const override { return editorEmpty; }
    QString MachineCustomizePath() const override { return machine; }
    QString MachineMacrosPath() const override { return macros; }
    // The customize, media, vm and machine paths all share the machine folder.
    QString MachineMediaPath() const override { return machine; }
    QString MachinePath() const override { return machine; }
    QString MachineRunPath() const override { return run; }
    QString MachineVmPath() const override { return machine; }
    TKavroDataMonitor* KavroDataMonitor() const override { return monitor.get(); }

    QString run, machine, macros;
    bool editorEmpty = false;
    int jobContinueCalls = 0;
    int jobStopCalls = 0;
    // Declared before monitor, so the monitor is built with a pointer to a host that already
    // exists and is destroyed before that host.
    FakeMonitorHost host;
    std::unique_ptr<TKavroDataMonitor> monitor = std::make_unique<TKavroDataMonitor>(&host);
};
