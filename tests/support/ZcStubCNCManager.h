/*
 * Every override either has an empty body or returns one fixed value, and none keeps state. A
 * derived test manager therefore replaces only the members its code under test reads, and every
 * other call lands here. Callers get a disconnected connection, no enabled axes, an empty editor,
 * empty paths and null for each settings or data object.
 */
#pragma once
// A manager that answers every question with nothing: no settings, no board, nothing
// running. Test managers derive from it and answer only what their test needs.

#include "osICNCManager.h"

#include <QString>

class TStubCNCManager : public ICNCManager {
public:
    // Answers false and leaves the message argument as the caller passed it.
    bool CheckOutOfWorkingAreaAxes(double, double, double, double, double, double, QString&) override {
        return false;
    }
    int GetAxesEnabledMask(int) const override { return 0; }
    double GetAxisPostHomingPosition(int) const override { return 0; }
    bool IsAxisEnabled(int, int) const override { return false; }
    bool RuntimeJobContinue() override { return false; }
    bool RuntimeJobStop() override { return false; }
    // The one member here that answers true.
    bool GetActiveGCodeEditorEmpty() const override { return true; }
    TConnectionState GetConnectionState() const override { return cncs_Disconnected; }
    // Code that dereferences these pointers needs a derived stub that supplies an object.
    TControllerSettings* ControllerSettings() const override { return nullptr; }
    QString MachineCustomizePath() const override { return {}; }
    QString MachineMacrosPath() const override { return {}; }
    QString MachineMediaPath() const override { return {}; }
    QString MachinePath() const override { return {}; }
    QString MachineRunPath() const override { return {}; }
    QString MachineVmPath() const override { return {}; }
    TNGCParameters* NGCParameters() const override { return nullptr; }
    TNGCTools* NGCTools() const override { return nullptr; }
    TProgramSettings* ProgramSettings() const override { return nullptr; }
    TKavroDataMonitor* KavroDataMonitor() const override { return nullptr; }
    TTargetKavroAccess* TargetKavroAccess() const override { return nullptr; }
    // The state is discarded, so GetConnectionState still answers disconnected after a set. A stub
    // that tracks the state must override both.
    void SetConnectionState(TConnectionState) override {}
};
