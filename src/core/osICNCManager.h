#pragma once
// The central manager as the folders below it see it. Declared here, with forward
// declarations only, so that a lower folder can take the manager without naming the
// folders that the manager composes.

#include "osCNCTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class TCNCManager;
class TControllerSettings;
class TKavroDataMonitor;
class TNGCParameters;
class TNGCTools;
class TProgramSettings;
class TTargetKavroAccess;

// Raised by the cycle on the board's continue request; a handler that sets Handled
// keeps the manager from continuing the job itself (the user message windows do).
using TCNCJobContinueIsRequestEvent = std::function<void(TCNCManager* Sender, bool& Handled)>;

// The manager as the project manager and the positions see it. Pointers answered here
// stay owned by the manager.
class ICNCManager {
public:
    // The axis queries (see TCNCManager).
    virtual bool CheckOutOfWorkingAreaAxes(double X, double Y, double Z, double A, double B, double C,
                                           QString& Axes) = 0;
    virtual int GetAxesEnabledMask(int CheckMask) const = 0;
    virtual double GetAxisPostHomingPosition(int AxisIndex) const = 0;
    virtual bool IsAxisEnabled(int AxisIndex, int CheckMask) const = 0;
    // The running job's own continue and stop (a user window answered, a stalled stream,
    // a failed step): not an operator's command, so no enable rule refuses them. The
    // operator's job commands are the machine control's.
    // Continues a paused job when the project manager allows it ("INTFMON.ResumeJob").
    // Main thread.
    virtual bool RuntimeJobContinue() = 0;
    // Stops the job ("INTFMON.StopJob"), whatever the state. Any thread: the write
    // takes the board lock.
    virtual bool RuntimeJobStop() = 0;
    virtual bool GetActiveGCodeEditorEmpty() const = 0;
    // Read from any thread.
    virtual TConnectionState GetConnectionState() const = 0;
    virtual TControllerSettings* ControllerSettings() const = 0;
    virtual QString MachineCustomizePath() const = 0;
    virtual QString MachineMacrosPath() const = 0;
    virtual QString MachineMediaPath() const = 0;
    virtual QString MachinePath() const = 0;
    virtual QString MachineRunPath() const = 0;
    virtual QString MachineVmPath() const = 0;
    virtual TNGCParameters* NGCParameters() const = 0;
    virtual TNGCTools* NGCTools() const = 0;
    virtual TProgramSettings* ProgramSettings() const = 0;
    virtual TKavroDataMonitor* KavroDataMonitor() const = 0;
    virtual TTargetKavroAccess* TargetKavroAccess() const = 0;
    // Who may command the machine from the screens (a scan needs ucmdMachine). Any
    // thread. A manager without the screens' modes (the lower folders' fakes) answers
    // ucmdDisabled.
    virtual TUserControlMode UserControlMode() const { return ucmdDisabled; }
    // The texts that identify the control software, the core library and the board; empty
    // before the board was read. Any thread.
    virtual TCNCSystemInfo CNCSystemInfo() const { return {}; }
    // Set from the board connection's state changes (the desktop's handler, or the
    // manager itself without one).
    virtual void SetConnectionState(TConnectionState State) = 0;
    // The handler of the board's continue request; a user window takes it over while it
    // shows and gives the previous one back. Main thread. A manager without the machine
    // cycle has none and keeps none.
    virtual const TCNCJobContinueIsRequestEvent& OnJobContinueIsRequest() const {
        static const TCNCJobContinueIsRequestEvent None;
        return None;
    }
    virtual void SetOnJobContinueIsRequest(TCNCJobContinueIsRequestEvent) {}

protected:
    ~ICNCManager() = default;
};
