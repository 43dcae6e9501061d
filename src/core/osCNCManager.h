#pragma once
// The central manager: one instance for the whole run. It fixes the data folders,
// creates and owns every long-lived manager in a fixed order, runs the 50 ms machine
// cycle timer and takes everything down in order at the end.

#include "osSysUtils.h"
#include "osTargetKavro.h"

#include <QString>

#include <memory>

class ILogManager;
class QTimer;
class TControllerSettings;
class TLogManager;
class TMessagesManager;
class TMRUManager;
class TNGCParameters;
class TNGCTools;
class TProgramSettings;
class TTargetKavroAccess;

// Base of objects handed out through interfaces that never own them: a caller holding
// an interface pointer never frees the object; its owner does.
class TBareObject {
public:
    TBareObject() = default;
    TBareObject(const TBareObject&) = delete;
    TBareObject& operator=(const TBareObject&) = delete;

protected:
    // Not freed through an interface pointer.
    virtual ~TBareObject() = default;
};

// The manager as the project manager and the positions see it. Pointers answered here
// stay owned by the manager.
class ICNCManager {
public:
    virtual bool GetActiveGCodeEditorEmpty() const = 0;
    // Read from any thread.
    virtual TConnectionState GetConnectionState() const = 0;
    virtual TControllerSettings* GetControllerSettings() const = 0;
    virtual QString GetMachineCustomizePath() const = 0;
    virtual QString GetMachineMacrosPath() const = 0;
    virtual QString GetMachineMediaPath() const = 0;
    virtual QString GetMachinePath() const = 0;
    virtual QString GetMachineRunPath() const = 0;
    virtual QString GetMachineVmPath() const = 0;
    virtual TNGCParameters* GetNGCParameters() const = 0;
    virtual TNGCTools* GetNGCTools() const = 0;
    virtual TProgramSettings* GetProgramSettings() const = 0;
    virtual TTargetKavroAccess* GetTargetKavroAccess() const = 0;
    // Set by the desktop from the board connection's state changes.
    virtual void SetConnectionState(TConnectionState State) = 0;

protected:
    ~ICNCManager() = default;
};

class TCNCManager : public TBareObject, public ICNCManager {
public:
    // The machine name used without "/machine".
    static constexpr const char* DefaultMachineName = "ZelvaneCNC";
    // Interval of the machine cycle timer.
    static constexpr int UpdateTimerInterval = 50;

    TCNCManager();
    ~TCNCManager() override;

    // Fixes the data root and the machine folders, creating what is missing, then checks
    // OpenGL. A failure shows its error dialog and answers false; the caller then ends
    // the process without writing anything.
    bool InitAndCheckPaths();
    // Creates the managers in their order and loads their files; a failed load asks
    // "Files Check". False when the user chose to abort or a creation failed: the caller
    // ends the process at once. On success the cycle timer runs.
    bool InitAndCheckModules();
    // Stops the cycle and saves the board settings ("settings.xml"); with SaveFiles the
    // managers' other files are saved too. Called once when the desktop goes.
    bool DetachActivities(bool SaveFiles);

    // The machine name of the command line: the value of "/machine" as typed (empty
    // when given without "="), else DefaultMachineName.
    static QString MachineNameFromCommandLine();

    // Tests and diagnostics: the OpenGL check alone (a 3.3 core context on an off-screen
    // surface).
    static bool OpenGLAvailable();

    // ICNCManager
    bool GetActiveGCodeEditorEmpty() const override { return true; }
    TConnectionState GetConnectionState() const override;
    void SetConnectionState(TConnectionState State) override;
    TControllerSettings* GetControllerSettings() const override { return FControllerSettings.get(); }
    QString GetMachineCustomizePath() const override { return FMachineCustomizePath; }
    QString GetMachineMacrosPath() const override { return FMachineMacrosPath; }
    QString GetMachineMediaPath() const override { return FMachineMediaPath; }
    QString GetMachinePath() const override { return FMachinePath; }
    QString GetMachineRunPath() const override { return FMachineRunPath; }
    QString GetMachineVmPath() const override { return FMachineVmPath; }
    TNGCParameters* GetNGCParameters() const override { return FNGCParameters.get(); }
    TNGCTools* GetNGCTools() const override { return FNGCTools.get(); }
    TProgramSettings* GetProgramSettings() const override { return FProgramSettings.get(); }
    TTargetKavroAccess* GetTargetKavroAccess() const override { return FTargetKavroAccess.get(); }

    // Properties.
    const QString& UserDataPath() const { return FUserDataPath; }
    const QString& Machine() const { return FMachine; }
    const QString& MachinePath() const { return FMachinePath; }
    const QString& MachineBackupPath() const { return FMachineBackupPath; }
    const QString& MachineCustomizePath() const { return FMachineCustomizePath; }
    const QString& MachineMacrosPath() const { return FMachineMacrosPath; }
    const QString& MachineMediaPath() const { return FMachineMediaPath; }
    const QString& MachineRunPath() const { return FMachineRunPath; }
    const QString& MachineVmPath() const { return FMachineVmPath; }
    const QString& SamplesPath() const { return FSamplesPath; }
    TProgramSettings* ProgramSettings() const { return FProgramSettings.get(); }
    TMRUManager* MRUManager() const { return FMRUManager.get(); }
    ILogManager* LogManager() const;
    TNGCParameters* NGCParameters() const { return FNGCParameters.get(); }
    TNGCTools* NGCTools() const { return FNGCTools.get(); }
    TMessagesManager* MessagesManager() const { return FMessagesManager.get(); }
    TControllerSettings* ControllerSettings() const { return FControllerSettings.get(); }
    TTargetKavroAccess* TargetKavroAccess() const { return FTargetKavroAccess.get(); }
    ICNCManager* AsInterface() { return this; }

    // The cycle timer (running between InitAndCheckModules and DetachActivities).
    bool UpdateTimerActive() const;
    // Number of machine cycles run so far.
    int64_t CycleCount() const { return FCycleCount; }

private:
    void UpdateTimerTick();

    std::unique_ptr<QTimer> FUpdateTimer;
    std::unique_ptr<TProgramSettings> FProgramSettings;
    std::unique_ptr<TLogManager> FLogManager;
    std::unique_ptr<TMessagesManager> FMessagesManager;
    std::unique_ptr<TMRUManager> FMRUManager;
    std::unique_ptr<TNGCParameters> FNGCParameters;
    std::unique_ptr<TNGCTools> FNGCTools;
    std::unique_ptr<TControllerSettings> FControllerSettings;
    // Freed last: its polling thread ends with it.
    std::unique_ptr<TTargetKavroAccess> FTargetKavroAccess;

    mutable TSmartCriticalSection FConnectionStateLock;
    TConnectionState FConnectionState = cncs_Disconnected;

    QString FUserDataPath;
    QString FMachine;
    QString FMachinePath;
    QString FMachineBackupPath;
    QString FMachineCustomizePath;
    QString FMachineMacrosPath;
    QString FMachineMediaPath;
    QString FMachineRunPath;
    QString FMachineVmPath;
    QString FSamplesPath;

    int64_t FCycleCount = 0;
};

// The one manager of the run; null before the start routine and after the stop routine.
extern TCNCManager* CNCManager;
