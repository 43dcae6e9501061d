/*
 * Implements the central manager. InitAndCheckPaths must run first: it fills the folder paths that
 * InitAndCheckModules then gives each manager as its file location and backup folder.
 * InitAndCheckModules loads the four files, offers to replace the failed ones with defaults,
 * prepares the board access and starts the cycle timer, whose ticks only count cycles.
 * DetachActivities stops the timer, saves and detaches the board before the destructor frees
 * everything. The connection state is the one value with its own lock.
 */
#include "osCNCManager.h"

#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osLogManager.h"
#include "osMessagesManager.h"
#include "osMRUManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTimer>

TCNCManager* CNCManager = nullptr;

namespace {

// Each file name is joined to FMachinePath in three places (load, the Files Check save and
// DetachActivities), so a change here moves all three together.
const char* const kSettingsFileName = "settings.xml";
const char* const kMessagesFileName = "zelvanecnc1.ini";
const char* const kToolsFileName = "zelvanecnc1.ctf";
const char* const kParametersFileName = "zelvanecnc1.cpf";
// Ends in '/', so FUserDataPath and every machine path built from it end in a separator too.
const char* const kDataFolderName = "ZelvaneCNCKVD-1/";

// Every caller returns false right after this, which is why the second line always tells the
// operator the application will quit.
void ShowPathError(const char* Title, const char* Content) {
    ShowErrorMessage(ZTr(Title), ZTr("Press OK button to quit application"), ZTr(Content), QString());
}

} // namespace

// The timer is only started at the end of InitAndCheckModules, so no tick runs before the managers
// exist. The lambda has no context object: the connection ends only when the timer is destroyed,
// which the destructor does first.
TCNCManager::TCNCManager() : FUpdateTimer(std::make_unique<QTimer>()) {
    FUpdateTimer->setTimerType(Qt::PreciseTimer);
    FUpdateTimer->setInterval(UpdateTimerInterval);
    QObject::connect(FUpdateTimer.get(), &QTimer::timeout, [this] { UpdateTimerTick(); });
}

TCNCManager::~TCNCManager() {
    // Nothing may run on a half-freed manager.
    FUpdateTimer.reset();
    // The units provider's lambda reads FProgramSettings through this, so it is cleared before the
    // program settings are freed.
    SetUnitsModeProvider(nullptr);
    if (FLogManager)
        FLogManager->DetachMemo();
    // Freed in the order of the run's end: program settings, parameters, tools, recent
    // files, custom messages, the log, then the board parameter set.
    FProgramSettings.reset();
    FNGCParameters.reset();
    FNGCTools.reset();
    FMRUManager.reset();
    FMessagesManager.reset();
    FLogManager.reset();
    FControllerSettings.reset();
    // Detaches (handlers cleared, board disconnected under the board lock) and ends
    // the polling thread.
    FTargetKavroAccess.reset();
}

bool TCNCManager::InitAndCheckPaths() {
    try {
        QString root;
        // With "/user_data_path" the named folder is used as is and never created. Without it, the
        // platform's generic data location is created when absent.
        if (ReadCommandLineSwitch(QStringLiteral("/user_data_path"), root, 0)) {
            // Only a folder the operator names must already exist.
            if (root.isEmpty() || !QDir(root).exists()) {
                ShowPathError("Directory finding error", "Could not find user documents folder location");
                return false;
            }
        } else {
            root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            // A fresh account may have no per-user data folder yet.
            if (root.isEmpty() || !QDir().mkpath(root)) {
                ShowPathError("Directory finding error", "Could not find user documents folder location");
                return false;
            }
        }
        // Example: with machine "Mill", FMachinePath is FUserDataPath + "machines/Mill/" and the
        // backup folder is that + "backup/".
        FUserDataPath = NormalizeFolderPath(QDir::cleanPath(root)) + QLatin1String(kDataFolderName);

        FMachine = MachineNameFromCommandLine();
        FMachinePath = FUserDataPath + QStringLiteral("machines/") + FMachine + QLatin1Char('/');
        FMachineBackupPath = FMachinePath + QStringLiteral("backup/");
        FMachineCustomizePath = FMachinePath + QStringLiteral("customize/");
        FMachineMacrosPath = FMachinePath + QStringLiteral("macros/");
        FMachineMediaPath = FMachinePath + QStringLiteral("media/");
        FMachineRunPath = FMachinePath + QStringLiteral("run/");
        FMachineVmPath = FMachinePath + QStringLiteral("vm/");

        // The entries hold references to the members just assigned. FMachinePath is made first,
        // and the first folder that cannot be made stops the run with its own message.
        const struct {
            const QString& Path;
            const char* Content;
        } folders[] = {
            {FMachinePath, "Impossible to create machine directory"},
            {FMachineBackupPath, "Impossible to create machine backup directory"},
            {FMachineCustomizePath, "Impossible to create machine customize directory"},
            {FMachineMacrosPath, "Impossible to create machine macros directory"},
            {FMachineMediaPath, "Impossible to create machine media directory"},
            {FMachineRunPath, "Impossible to create machine run directory"},
            {FMachineVmPath, "Impossible to create machine vm directory"},
        };
        for (const auto& folder : folders) {
            if (!QDir().mkpath(folder.Path)) {
                ShowPathError("Directory creation error", folder.Content);
                return false;
            }
        }
        // Unlike the machine paths, the samples path has no trailing separator.
        FSamplesPath = FUserDataPath + QStringLiteral("samples");
        if (!QDir().mkpath(FSamplesPath)) {
            ShowPathError("Directory creation error", "Impossible to create samples directory");
            return false;
        }

        // Checked only after every folder exists; a missing driver also ends the start with false.
        if (!OpenGLAvailable()) {
            ShowErrorMessage(
                ZTr("Missing OpenGL Drivers"), ZTr("Press OK button to quit application"),
                ZTr("OpenGL drivers are missing or not correctly installed !"),
                ZTr("The Control Software requires the drivers for OpenGL to be installed correctly on the PC. "
                    "If you see this message it means that the drivers are missing or incorrectly installed. ") +
                    QStringLiteral("\r\n\r\n") + ZTr("Look for updated drivers on the GPU builder download page."));
            return false;
        }
        return true;
    } catch (...) {
        // Any exception answers false without a dialog.
        return false;
    }
}

QString TCNCManager::MachineNameFromCommandLine() {
    QString machine;
    if (!ReadCommandLineSwitch(QStringLiteral("/machine"), machine, 0))
        machine = QLatin1String(DefaultMachineName);
    return machine;
}

// Without a QGuiApplication (for example under a plain QCoreApplication) no context is tried at
// all.
bool TCNCManager::OpenGLAvailable() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // 3.3 core is only requested: the driver may give another version, so the version is read back
    // after makeCurrent.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, so makeCurrent can pair them.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const QSurfaceFormat got = context.format();
    context.doneCurrent();
    // Example: 4.1 passes on the major version alone, 3.3 passes, 3.2 fails.
    return got.majorVersion() > 3 || (got.majorVersion() == 3 && got.minorVersion() >= 3);
}

bool TCNCManager::InitAndCheckModules() {
    try {
        // Created first, so the units provider installed next already has settings to read.
        FProgramSettings = std::make_unique<TProgramSettings>();
        // Units shown everywhere follow the program settings from now on.
        SetUnitsModeProvider([this] { return FProgramSettings ? FProgramSettings->UnitsMode : unmdMM; });

        FLogManager = std::make_unique<TLogManager>();
        FMessagesManager = std::make_unique<TMessagesManager>();
        // Each backup path is set before its LoadFromFile, so a broken file can be restored from
        // its copy in the machine's backup folder.
        FMessagesManager->SetBackupPath(FMachineBackupPath);
        const QString messagesFile = FMachinePath + QLatin1String(kMessagesFileName);
        const bool messagesLoaded = FMessagesManager->LoadFromFile(messagesFile);

        FMRUManager = std::make_unique<TMRUManager>();
        FMRUManager->SetMaxItems(8);

        FNGCParameters = std::make_unique<TNGCParameters>();
        FNGCParameters->SetBackupPath(FMachineBackupPath);
        const QString parametersFile = FMachinePath + QLatin1String(kParametersFileName);
        const bool parametersLoaded = FNGCParameters->LoadFromFile(parametersFile);
        FNGCTools = std::make_unique<TNGCTools>();
        FNGCTools->SetBackupPath(FMachineBackupPath);
        const QString toolsFile = FMachinePath + QLatin1String(kToolsFileName);
        const bool toolsLoaded = FNGCTools->LoadFromFile(toolsFile);

        FControllerSettings = std::make_unique<TControllerSettings>();
        FControllerSettings->SetBackupPath(FMachineBackupPath);
        const QString settingsFile = FMachinePath + QLatin1String(kSettingsFileName);
        const bool settingsLoaded = FControllerSettings->LoadFromFile(settingsFile);

        // Example: if only tools and messages fail, the list reads "Tools Library" then "Custom
        // Messages".
        if (!settingsLoaded || !toolsLoaded || !parametersLoaded || !messagesLoaded) {
            // The failed files in a fixed order whatever the order of loading: board
            // settings, tools, parameters, messages.
            QString content = ZTr("The Control Software was not able to find or load following files:") +
                              QStringLiteral(" \n\n");
            if (!settingsLoaded)
                content += QStringLiteral(" - ") + ZTr("Board Settings") + QLatin1Char('\n');
            if (!toolsLoaded)
                content += QStringLiteral(" - ") + ZTr("Tools Library") + QLatin1Char('\n');
            if (!parametersLoaded)
                content += QStringLiteral(" - ") + ZTr("Parameters Library") + QLatin1Char('\n');
            if (!messagesLoaded)
                content += QStringLiteral(" - ") + ZTr("Custom Messages") + QLatin1Char('\n');
            content += QStringLiteral("\r\n") +
                       ZTr("Continue: Default files will be created BUT LOSING the corrupted files.") +
                       QStringLiteral("\r\n\r\n") +
                       ZTr("Abort: Abort program TO KEEP the old files for technical checkings.");
            const int answer =
                ShowCustomMessage(ZTr("Files Check"), ZTr("Select desired option:"), content, QString(),
                                  {ZTr("Continue"), ZTr("Abort")}, tiInformation);
            // Any answer but the first button aborts before anything is saved, so the damaged
            // files stay on disk untouched.
            if (answer != TaskDialogFirstButtonResult)
                return false;
            // The defaults now in memory replace the damaged files.
            if (!settingsLoaded)
                FControllerSettings->SaveToFile(settingsFile);
            if (!toolsLoaded)
                FNGCTools->SaveToFile(toolsFile);
            if (!parametersLoaded)
                FNGCParameters->SaveToFile(parametersFile);
            if (!messagesLoaded)
                FMessagesManager->SaveToFile(messagesFile);
        }

        // The board access with its polling thread; it connects only when asked to.
        FTargetKavroAccess = std::make_unique<TTargetKavroAccess>();
        {
            // The board's cache goes into the machine's run folder; the target is reached only
            // between Lock and Unlock.
            TTargetKavro* target = FTargetKavroAccess->Lock();
            target->SetCachePath(FMachineRunPath);
            FTargetKavroAccess->Unlock();
        }
        // Keep-alive belongs to the machine cycle, not to the thread; the thread reads
        // back to back and the controller mode every 500 ms.
        FTargetKavroAccess->SetKeepAliveEnabled(false);
        FTargetKavroAccess->SetThreadSlotTime(0);
        FTargetKavroAccess->SetKavroModeUpdateTime(500);

        // Started last: an exception anywhere above leaves the timer stopped and answers false.
        FUpdateTimer->start();
        return true;
    } catch (...) {
        return false;
    }
}

// The timer stops first, so no tick runs while files are saved. Board settings are saved whatever
// SaveFiles says. The null checks let it run after a start that stopped part way.
bool TCNCManager::DetachActivities(bool SaveFiles) {
    try {
        FUpdateTimer->stop();
        if (FControllerSettings)
            FControllerSettings->SaveToFile(FMachinePath + QLatin1String(kSettingsFileName));
        if (SaveFiles) {
            if (FMessagesManager)
                FMessagesManager->SaveToFile(FMachinePath + QLatin1String(kMessagesFileName));
            if (FNGCTools)
                FNGCTools->SaveToFile(FMachinePath + QLatin1String(kToolsFileName));
            if (FNGCParameters)
                FNGCParameters->SaveToFile(FMachinePath + QLatin1String(kParametersFileName));
        }
        if (FTargetKavroAccess)
            FTargetKavroAccess->Detach();
        return true;
    } catch (...) {
        return false;
    }
}

TConnectionState TCNCManager::GetConnectionState() const {
    // Both getter and setter take FConnectionStateLock, so a reader on another thread never sees a
    // half-written value.
    TSmartLockGuard guard(FConnectionStateLock);
    return FConnectionState;
}

void TCNCManager::SetConnectionState(TConnectionState State) {
    TSmartLockGuard guard(FConnectionStateLock);
    FConnectionState = State;
}

ILogManager* TCNCManager::LogManager() const {
    return FLogManager.get();
}

bool TCNCManager::UpdateTimerActive() const {
    // The pointer is checked because the destructor resets the timer before anything else.
    return FUpdateTimer && FUpdateTimer->isActive();
}

void TCNCManager::UpdateTimerTick() {
    // The machine cycle: nothing to follow until the board link exists.
    ++FCycleCount;
}
