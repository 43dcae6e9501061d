#include "osCNCManager.h"

#include "osBackupFiles.h"
#include "osCNCCoreLibrary.h"
#include "osCNCSimulatorManager.h"
#include "osCNCSystemInfo.h"
#include "osConnectJob.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osFirmwareManagerViewContext.h"
#include "osLogFile.h"
#include "osLogManager.h"
#include "osManagerLog.h"
#include "osMessagesManager.h"
#include "osMRUManager.h"
#include "osNGCParameters.h"
#include "osNGCPositions.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "osTargetKavroAccess.h"
#include "osToolPathManager.h"
#include "osTranslate.h"
#include "osUnitsUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QStringList>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

TCNCManager* CNCManager = nullptr;

namespace {

// Axis AxisID (1 to 6) of a record's per-axis values; 0 for any other.
double StatusAxis(const std::array<double, TMachineStatus::AxisCount>& Values, int AxisID) {
    return AxisID >= 1 && AxisID <= TMachineStatus::AxisCount ? Values[size_t(AxisID - 1)] : 0.0;
}

std::mutex gSmartXTQBackendFactoryLock;
TCNCManager::TSmartXTQBackendFactory gSmartXTQBackendFactory;

const char* const kSettingsFileName = "settings.xml";
const char* const kMessagesFileName = "zelvanecnc1.ini";
const char* const kDataFolderName = "ZelvaneCNCKVD-1/";

// A refused folder step: the developer's log names the folder, the dialog does not.
void ShowPathError(const char* Title, const char* Content, const QString& Path) {
    qCWarning(lcManager).noquote() << "Start refused:" << Title << "-" << Content << "-" << Path;
    ShowErrorMessage(ZTr(Title), ZTr("Press OK button to quit application"), ZTr(Content), QString());
}

} // namespace

TCNCManager::TCNCManager()
    : FUpdateTimer(std::make_unique<QTimer>()),
      FBoardDiagnostics(std::make_unique<TBoardDiagnostics>(*this)) {
    FUpdateTimer->setTimerType(Qt::PreciseTimer);
    FUpdateTimer->setInterval(UpdateTimerInterval);
    QObject::connect(FUpdateTimer.get(), &QTimer::timeout, [this] { UpdateTimerTick(); });
}

TCNCManager::~TCNCManager() {
    // Connections hand requests to the main thread: they end before anything they reach.
    if (FAPITCPEngineServer) {
        try {
            if (FAPITCPEngineServer->Active())
                FAPITCPEngineServer->SetActive(false);
        } catch (...) {
            qCWarning(lcManager).noquote() << "Stopping the API server raised:" << CurrentExceptionText();
        }
        FAPITCPEngineServer.reset();
    }
    // The scan's workers end while everything they read is still there.
    FScan3DJob.reset();
    // Nothing may run on a half-freed manager: no cycle, no block wait, no polling
    // hand-off.
    FTerminating = true;
    FUpdateTimer.reset();
    if (FTargetKavroAccess)
        FTargetKavroAccess->SetOnRefreshDataDone(nullptr);
    if (FSmartXTQManager)
        FSmartXTQManager->SetOnDeviceInputData(nullptr);
    SetUnitsModeProvider(nullptr);
    SetUnitsMonitorProvider({});
    SetUnitsPositionProvider({});
    if (FLogManager)
        FLogManager->DetachView();
    // Freed in the order of the run's end: the project manager right after the timer
    // (the monitor lets go of its simulator first), program settings, parameters,
    // positions, tools, recent files, custom messages, the log, the jog manager, the board
    // parameter set; then the hand panel and the data monitor.
    if (FKavroDataMonitor)
        FKavroDataMonitor->SetSimulatorPlayback(nullptr);
    FProjectManager.reset();
    FProgramSettings.reset();
    FNGCParameters.reset();
    FNGCPositions.reset();
    FNGCTools.reset();
    FMRUManager.reset();
    FMessagesManager.reset();
    FLogManager.reset();
    FJogManager.reset();
    FControllerSettings.reset();
    {
        TSmartLockGuard guard(FConnectionStateLock);
        FCNCSystemInfo.Init();
        FCNCSystemInfoHasData = false;
    }
    FSmartXTQManager.reset();
    FKavroDataMonitor.reset();
    // Detaches (handlers cleared, board disconnected under the board lock) and ends
    // the polling thread.
    FTargetKavroAccess.reset();
    CloseProgramLogFile();
}

void TCNCManager::OnSimulatorUpdate(TCNCSimulatorManager* Sender, int64_t DataIndex) {
    if (FOnSimulatorUpdate)
        FOnSimulatorUpdate(Sender, DataIndex);
}

bool TCNCManager::InitAndCheckPaths() {
    if (!InitAndCheckFolders())
        return false;
    OpenProgramLogFile(ProgramLogFileName(FMachinePath));
    try {
        if (!OpenGLAvailable()) {
            qCWarning(lcManager) << "Start refused: no OpenGL 3.3 core context";
            ShowErrorMessage(ZTr("Missing OpenGL Drivers"), ZTr("Press OK button to quit application"),
                             ZTr("OpenGL drivers are missing or not correctly installed !"),
                             ZTr("The Control Software requires the drivers for OpenGL to be installed "
                                 "correctly on the PC. "
                                 "If you see this message it means that the drivers are missing or "
                                 "incorrectly installed. ") +
                                 QStringLiteral("\r\n\r\n") +
                                 ZTr("Look for updated drivers on the GPU builder download page."));
            return false;
        }
        return true;
    } catch (...) {
        qCWarning(lcManager).noquote() << "Start refused: the OpenGL check raised:" << CurrentExceptionText();
        return false;
    }
}

bool TCNCManager::InitAndCheckFolders() {
    try {
        QString root;
        if (ReadCommandLineSwitch(QStringLiteral("/user_data_path"), root, 0)) {
            // Only a folder the operator names must already exist.
            if (root.isEmpty() || !QDir(root).exists()) {
                ShowPathError("Directory finding error", "Could not find user documents folder location",
                              root);
                return false;
            }
        } else {
            root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            // A fresh account may have no per-user data folder yet.
            if (root.isEmpty() || !QDir().mkpath(root)) {
                ShowPathError("Directory finding error", "Could not find user documents folder location",
                              root);
                return false;
            }
        }
        FUserDataPath = NormalizeFolderPath(QDir::cleanPath(root)) + QLatin1String(kDataFolderName);

        FMachine = MachineNameFromCommandLine();
        FMachinePath = FUserDataPath + QStringLiteral("machines/") + FMachine + QLatin1Char('/');
        FMachineBackupPath = FMachinePath + QStringLiteral("backup/");
        FMachineCustomizePath = FMachinePath + QStringLiteral("customize/");
        FMachineMacrosPath = FMachinePath + QStringLiteral("macros/");
        FMachineMediaPath = FMachinePath + QStringLiteral("media/");
        FMachineRunPath = FMachinePath + QStringLiteral("run/");
        FMachineVmPath = FMachinePath + QStringLiteral("vm/");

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
        FFirstStart = !QFileInfo::exists(FMachinePath);
        for (const auto& folder : folders) {
            if (!QDir().mkpath(folder.Path)) {
                ShowPathError("Directory creation error", folder.Content, folder.Path);
                return false;
            }
        }
        FSamplesPath = FUserDataPath + QStringLiteral("samples");
        if (!QDir().mkpath(FSamplesPath)) {
            ShowPathError("Directory creation error", "Impossible to create samples directory", FSamplesPath);
            return false;
        }
        // Fixed for the run: the screens made before the first cycle read them too.
        FStatus.Folders = MachineFolders();
        return true;
    } catch (...) {
        qCWarning(lcManager).noquote() << "Start refused: the folder check raised:" << CurrentExceptionText();
        return false;
    }
}

QString TCNCManager::MachineNameFromCommandLine() {
    QString machine;
    if (!ReadCommandLineSwitch(QStringLiteral("/machine"), machine, 0))
        machine = QLatin1String(DefaultMachineName);
    return machine;
}

bool TCNCManager::OpenGLAvailable() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const QSurfaceFormat got = context.format();
    context.doneCurrent();
    return got.majorVersion() > 3 || (got.majorVersion() == 3 && got.minorVersion() >= 3);
}

bool TCNCManager::CheckModuleFiles(const std::vector<TModuleFile>& Files) {
    // Files in the fixed order board settings, tools, parameters, messages. A file that
    // is not there (nor its copy) is simply created; only a file that was there and does
    // not read is worth the question, since its defaults replace it.
    QStringList failed, unreadable, created;
    QString lines;
    for (const TModuleFile& f : Files) {
        if (f.Loaded)
            continue;
        failed << f.File;
        const QString backup = BackupFileNameIn(FMachineBackupPath, f.File);
        if (QFileInfo::exists(f.File) || (!backup.isEmpty() && QFileInfo::exists(backup))) {
            unreadable << f.File;
            lines += QStringLiteral(" - ") + ZTr(f.Caption) + QLatin1Char('\n');
        } else {
            created << f.File;
        }
    }
    if (!failed.isEmpty())
        qCWarning(lcManager).noquote()
            << "Files not found or not loaded:" << failed.join(QStringLiteral(", "));
    if (!unreadable.isEmpty()) {
        const QString content =
            ZTr("The Control Software was not able to find or load following files:") +
            QStringLiteral(" \n\n") + lines + QStringLiteral("\r\n") +
            ZTr("Continue: Default files will be created BUT LOSING the corrupted files.") +
            QStringLiteral("\r\n\r\n") +
            ZTr("Abort: Abort program TO KEEP the old files for technical checkings.");
        const int answer = ShowCustomMessage(ZTr("Files Check"), ZTr("Select desired option:"), content,
                                             QString(), {ZTr("Continue"), ZTr("Abort")}, tiInformation);
        if (answer != TaskDialogFirstButtonResult) {
            qCWarning(lcManager) << "Start refused: \"Files Check\" was not answered with \"Continue\"";
            return false;
        }
    }
    // The defaults now in memory replace the missing and the damaged files.
    const struct {
        const QString& File;
        std::function<bool(const QString&)> Write;
    } writers[] = {
        {Files[0].File, [this](const QString& f) { return FControllerSettings->SaveToFile(f); }},
        {Files[1].File, [this](const QString& f) { return FNGCTools->SaveToFile(f); }},
        {Files[2].File, [this](const QString& f) { return FNGCParameters->SaveToFile(f); }},
        {Files[3].File, [this](const QString& f) { return FMessagesManager->SaveToFile(f); }},
    };
    QStringList notices = TakeFileNotices();
    for (size_t i = 0; i < Files.size() && i < std::size(writers); ++i) {
        if (Files[i].Loaded)
            continue;
        if (!writers[i].Write(Files[i].File)) {
            qCWarning(lcManager).noquote() << "The default file" << Files[i].File << "could not be written";
            notices << Files[i].File + QStringLiteral(": ") + ZTr("the default file could not be written");
        } else if (created.contains(Files[i].File)) {
            qCInfo(lcManager).noquote() << "Created with default values:" << Files[i].File;
            // A new machine is filled without a word, also when an installer put its
            // settings or model in the folder first; a file gone from a machine that had
            // it is worth knowing.
            if (!FFirstStart && created.size() < qsizetype(Files.size()))
                notices << Files[i].File + QStringLiteral(": ") + ZTr("missing, created with default values");
        }
    }
    // Told once, in one notice, whatever went wrong with the files at this start.
    if (!notices.isEmpty())
        ShowCustomMessage(ZTr("Machine Files"), ZTr("Press OK button to continue"),
                          ZTr("These files of the machine were not read as they were:") +
                              QStringLiteral("\n\n - ") + notices.join(QStringLiteral("\n - ")),
                          QString(), {ZTr("OK")}, tiWarning);
    return true;
}

bool TCNCManager::InitAndCheckModules() {
    try {
        // Only the files of this start are told.
        TakeFileNotices();
        FProgramSettings = std::make_unique<TProgramSettings>();
        // The program and everything compiled from it; it reads "board.xci" and names
        // the libraries' files.
        FProjectManager = std::make_unique<TProjectManager>(this);
        HookProjectManager();
        // Units shown everywhere follow the program settings from now on.
        SetUnitsModeProvider([this] { return FProgramSettings ? FProgramSettings->UnitsMode : unmdMM; });

        FLogManager = std::make_unique<TLogManager>();
        FMessagesManager = std::make_unique<TMessagesManager>();
        FMessagesManager->SetBackupPath(FMachineBackupPath);
        const QString messagesFile = FMachinePath + QLatin1String(kMessagesFileName);
        const bool messagesLoaded = FMessagesManager->LoadFromFile(messagesFile);

        FMRUManager = std::make_unique<TMRUManager>();
        FMRUManager->SetMaxItems(8);

        FNGCParameters = std::make_unique<TNGCParameters>();
        FNGCParameters->SetBackupPath(FMachineBackupPath);
        const QString parametersFile = FProjectManager->GCodeParametersFileName();
        const bool parametersLoaded = FNGCParameters->LoadFromFile(parametersFile);
        FNGCPositions = std::make_unique<TNGCPositions>(this, FProjectManager.get());
        FNGCTools = std::make_unique<TNGCTools>();
        FNGCTools->SetBackupPath(FMachineBackupPath);
        const QString toolsFile = FProjectManager->GCodeToolsFileName();
        const bool toolsLoaded = FNGCTools->LoadFromFile(toolsFile);

        FControllerSettings = std::make_unique<TControllerSettings>();
        FControllerSettings->SetBackupPath(FMachineBackupPath);
        const QString settingsFile = FMachinePath + QLatin1String(kSettingsFileName);
        const bool settingsLoaded = FControllerSettings->LoadFromFile(settingsFile);

        if (!CheckModuleFiles({{settingsLoaded, settingsFile, "Board Settings"},
                               {toolsLoaded, toolsFile, "Tools Library"},
                               {parametersLoaded, parametersFile, "Parameters Library"},
                               {messagesLoaded, messagesFile, "Custom Messages"}}))
            return false;

        // The data monitor (its output area is what the polling hand-off writes back).
        FKavroDataMonitor = std::make_unique<TKavroDataMonitor>(this);
        // Its machine state and S-guarded fields follow the simulator's playback.
        FKavroDataMonitor->SetSimulatorPlayback(FProjectManager->SimulatorManager());
        // The read-outs show the record of the last machine cycle, as every screen does.
        SetUnitsMonitorProvider({[this](int AxisNumber) {
                                     return AxisNumber >= 1 && AxisNumber <= TMachineStatus::AxisCount
                                                ? FStatus.OffsetReadout[size_t(AxisNumber - 1)]
                                                : 0.0;
                                 },
                                 [this](int AxisIndex) { return FStatus.Monitor.Velocity(AxisIndex); }});
        SetUnitsPositionProvider(
            {[this](int AxisID) { return StatusAxis(FStatus.TCPProgramPosition, AxisID); },
             [this](int AxisID) { return StatusAxis(FStatus.TCPMachinePosition, AxisID); },
             [this](int AxisID) { return StatusAxis(FStatus.TargetPositionReadout, AxisID); }});
        // The jog manager writes into the monitor's output area, so it follows it.
        FJogManager = std::make_unique<TJogManager>(*this, *FKavroDataMonitor);

        // The USB hand panel, unless switched off; a failure is reported and ignored.
        FDisableHIDManagement = HasCommandLineSwitch(QStringLiteral("/disable_hid_management")) ||
                                HasCommandLineSwitch(QStringLiteral("/dhm"));
        if (!FDisableHIDManagement) {
            try {
                TSmartXTQBackendFactory factory;
                {
                    std::lock_guard<std::mutex> lock(gSmartXTQBackendFactoryLock);
                    factory = gSmartXTQBackendFactory;
                }
                FSmartXTQManager = std::make_unique<TSmartXTQManager>(factory ? factory() : nullptr);
                FSmartXTQManager->SetOnDeviceInputData(
                    [this](uint8_t ReportID, const TSmartXTQInputData& Data) {
                        SmartXTQDeviceInputData(ReportID, Data);
                    });
            } catch (...) {
                qCWarning(lcManager).noquote()
                    << "The hand panel could not be set up; going on without it:" << CurrentExceptionText();
                FSmartXTQManager.reset();
                ShowErrorMessage(ZTr("HID Accessory initialization error"),
                                 ZTr("Press OK button to continue application"),
                                 ZTr("Could not init HID Accessory management system"), QString());
            }
        }

        // The board access with its polling thread; it connects only when asked to.
        FTargetKavroAccess = std::make_unique<TTargetKavroAccess>();
        {
            TBoardLockGuard board(*FTargetKavroAccess);
            board->SetCachePath(FMachineRunPath);
        }
        // Keep-alive belongs to the machine cycle, not to the thread; the thread reads
        // back to back and the controller mode every 500 ms.
        FTargetKavroAccess->SetKeepAliveEnabled(false);
        FTargetKavroAccess->SetThreadSlotTime(0);
        FTargetKavroAccess->SetKavroModeUpdateTime(500);
        // At rest a round every screen refresh is enough; any request wakes it.
        FTargetKavroAccess->SetRestTime(LinkRestTimeMs);
        FTargetKavroAccess->SetOnRefreshDataDone(
            [this](void* Sender, TConnectionState State, bool Completed) {
                TargetKavroAccessRefreshDataDone(Sender, State, Completed);
            });
        // The API server, inactive until the main form starts it.
        FAPITCPEngineServer = CreateAPITCPEngineServer(*this);
        // The surface scan, over the monitor and the board access.
        FScan3DJob = std::make_unique<TScan3DActivityManager>(this);

        // A request bit already set now must fall and rise again before it acts.
        ResetRequestTracking();
        // Every manager exists: the compile thread may run.
        FProjectManager->CoreCompileRuntimeResume();
        SetUpdateTimerEnabled(true);
        return true;
    } catch (...) {
        qCWarning(lcManager).noquote()
            << "Start refused: creating the managers raised:" << CurrentExceptionText();
        return false;
    }
}

bool TCNCManager::DetachActivities(bool SaveFiles) {
    try {
        FUpdateTimer->stop();
        // No compilation or running job is served from now on.
        if (FProjectManager)
            FProjectManager->CoreCompileRuntimeStop();
        if (FProjectManager && FProjectManager->ToolPathManager())
            FProjectManager->ToolPathManager()->Clear();
        if (FControllerSettings) {
            const QString file = FMachinePath + QLatin1String(kSettingsFileName);
            if (!FControllerSettings->SaveToFile(file)) {
                // The old file stays as it was; the operator learns that this session's
                // board settings are not in it.
                qCWarning(lcManager).noquote() << "Board settings: writing" << file << "failed";
                ShowErrorMessage(ZTr("Settings not saved"), ZTr("Press OK button to continue"),
                                 FormatS(ZTr("The board settings could not be saved to %s."), {file}),
                                 ZTr("The disk may be full or write-protected."));
            }
        }
        if (SaveFiles) {
            if (FMessagesManager)
                FMessagesManager->SaveToFile(FMachinePath + QLatin1String(kMessagesFileName));
            if (FNGCTools)
                FNGCTools->SaveToFile(FProjectManager->GCodeToolsFileName());
            if (FNGCParameters)
                FNGCParameters->SaveToFile(FProjectManager->GCodeParametersFileName());
        }
        if (FTargetKavroAccess)
            FTargetKavroAccess->Detach();
        return true;
    } catch (...) {
        qCWarning(lcManager).noquote() << "TCNCManager::DetachActivities:" << CurrentExceptionText();
        return false;
    }
}

bool TCNCManager::APITCPEngineServerStart() {
    if (!FAPITCPEngineServer || FAPITCPEngineServer->Active() || !FProgramSettings)
        return false;
    const TProgramSettings& settings = *FProgramSettings;
    // Only a TCP port can be listened on: a larger number cut to 16 bits would listen on
    // another port without a word.
    if (settings.APIServerListenPort < 1 || settings.APIServerListenPort > 65535) {
        qCWarning(lcManager) << "The API server stays off: its listen port" << settings.APIServerListenPort
                             << "is outside 1 to 65535";
        return false;
    }
    FAPITCPEngineServer->SetCmdCommandsBlockEnabled(settings.APIServerCmdCommandsGroupEnabled);
    FAPITCPEngineServer->SetSetCommandsBlockEnabled(settings.APIServerSetCommandsGroupEnabled);
    FAPITCPEngineServer->SetTSLEnabled(settings.APIServerTLSEnabled);
    FAPITCPEngineServer->SetPort(settings.APIServerListenPort);
    try {
        FAPITCPEngineServer->SetActive(true);
    } catch (...) {
        qCWarning(lcManager).noquote() << "The API server could not listen on port"
                                       << settings.APIServerListenPort << ":" << CurrentExceptionText();
        ShowErrorMessage(
            ZTr("Important Message"), ZTr("Press OK button to continue application"),
            ZTr("This application cannot bind the API server listening port 127.0.0.1:%1 because it "
                "is already in use by another program!")
                .arg(settings.APIServerListenPort),
            ZTr("Look for a localhost port not used by other programs and change its setting on the "
                "menu:\r\n\r\n\"Monitor & Settings->Program\" at page \"API Server\"."));
        return false;
    }
    return FAPITCPEngineServer->Active();
}

TConnectionState TCNCManager::GetConnectionState() const {
    TSmartLockGuard guard(FConnectionStateLock);
    return FConnectionState;
}

void TCNCManager::SetConnectionState(TConnectionState State) {
    TSmartLockGuard guard(FConnectionStateLock);
    if (State != FConnectionState)
        qCInfo(lcManager) << "Connection state:" << int(FConnectionState) << "->" << int(State);
    FConnectionState = State;
    FCNCSystemInfo.Init();
    FCNCSystemInfoHasData = false;
    ++FConnectionGeneration;
}

ILogManager* TCNCManager::LogManager() const {
    return FLogManager.get();
}

bool TCNCManager::UpdateTimerActive() const {
    return FUpdateTimer && FUpdateTimer->isActive();
}

// ---- connection state and the polling hand-off ----

void TCNCManager::FollowBoardConnectionState() {
    if (!FTargetKavroAccess)
        return;
    SetOnConnectionStateChange(nullptr);
    TConnectionState state;
    {
        TBoardLockGuard board(*FTargetKavroAccess);
        state = board->ConnectionState();
    }
    SetConnectionState(state);
}

void TCNCManager::SetOnConnectionStateChange(std::function<void(TConnectionState)> Handler,
                                             const QString& BoardName) {
    if (!FTargetKavroAccess)
        return;
    try {
        TBoardLockGuard board(*FTargetKavroAccess);
        if (!BoardName.isEmpty())
            board->SetTargetDeviceName(BoardName);
        // Called under the board lock; SetConnectionState never takes the board lock.
        if (Handler)
            board->OnConnectionStateChange =
                [Handler = std::move(Handler)](TTargetKavro*, TConnectionState State) { Handler(State); };
        else
            board->OnConnectionStateChange = [this](TTargetKavro*, TConnectionState State) {
                SetConnectionState(State);
            };
    } catch (...) {
        qCWarning(lcManager).noquote()
            << "TCNCManager: hooking the board connection raised:" << CurrentExceptionText();
    }
}

void TCNCManager::FeedMonitor() {
    // Blocks A, B and C copied without waiting while connected, so that the cycle's
    // requests and its status record read this tick's board data. Subscribed while
    // connected, dropped when disconnected, kept as they are while the link is in error:
    // one refused exchange puts it there until the polling thread's next check, and a
    // subscription dropped meanwhile would leave the screens without the machine for a
    // whole polling round after the link is back.
    const TConnectionState state = GetConnectionState();
    const bool connected = state == cncs_Connected;
    // Read before the copies: they hold this round or a later one.
    FMonitorRounds = FTargetKavroAccess ? FTargetKavroAccess->ValuesUpdateCounter() : 0;
    if (FJobStartPending && !JobStarting())
        FJobStartPending = false;
    for (TMonitorBlock block : {mbA, mbB, mbC}) {
        if (state != cncs_Error)
            FKavroDataMonitor->SetEnabledBlock(block, connected);
        // Refused while the board's symbols were not loaded yet: ask again next time.
        if (connected && FKavroDataMonitor->UpdateBlock(block, 0) == svstSymbolNotAddedInList)
            FKavroDataMonitor->SetEnabledBlock(block, false);
    }
}

void TCNCManager::TargetKavroAccessRefreshDataDone(void* Sender, TConnectionState ConnectionState,
                                                   bool Completed) {
    ++FRefreshDataDoneCount;
    try {
        if (!FKavroDataMonitor)
            return;
        if (ConnectionState != cncs_Connected) {
            // The board's copy of the output area is unknown from now on.
            FKavroDataMonitor->ResetProcessMemoryState();
            // A transfer cut off by the lost link goes back to standby (it touches no
            // board while the manager is not connected).
            if (FProjectManager)
                FProjectManager->TransferManager()->TransferToTarget();
            return;
        }
        if (!Completed)
            return;
        FKavroDataMonitor->KeepAliveTick();
        FKavroDataMonitor->SetEV715ConnectedAndValidData(EV715Flag());
        TTargetKavroAccess* access =
            Sender ? static_cast<TTargetKavroAccess*>(Sender) : FTargetKavroAccess.get();
        if (access)
            FKavroDataMonitor->EvaluateProcessMemory(*access);
        if (FProjectManager) {
            TTransferManager* transfer = FProjectManager->TransferManager();
            transfer->TransferToTarget();
            if (access && transfer->BoardAtRest())
                access->RestAfterThisRound();
        }
    } catch (...) {
        // Nothing may escape the polling thread; the next round tries again. A failure
        // that repeats every round is logged once.
        static thread_local QString lastFailure;
        const QString failure = CurrentExceptionText();
        if (failure != lastFailure)
            qCWarning(lcManager).noquote() << "TCNCManager::TargetKavroAccessRefreshDataDone:" << failure;
        lastFailure = failure;
    }
}

bool TCNCManager::EV715Flag() {
    if (FDisableHIDManagement || !FControllerSettings ||
        FControllerSettings->GetValueByNameFromAnyThread(std::string_view("EnableEV715")) != 1 ||
        FSmartXTQDeviceState.load() != sasdds_ConnectedData)
        return false;
    return UpdateEV715Data();
}

bool TCNCManager::UpdateEV715Data() {
    TSmartXTQInputData data;
    {
        TSmartLockGuard guard(FSmartXTQDataCriticalSection);
        data = FSmartXTQData;
    }
    TSmartXTQInputData converted;
    if (!ConvertEV715Data(data, converted))
        return false;
    FKavroDataMonitor->SetEV715Data(converted);
    return true;
}

bool TCNCManager::ConvertEV715Data(const TSmartXTQInputData& Data, TSmartXTQInputData& Converted) {
    if (Data.SerialNumber.size() != 12 || !Data.SerialNumber.startsWith(QLatin1String("V15-")))
        return false;
    Converted = Data;
    // round((A + 512) x 1057 / 33): 33 is odd, so no value falls on a half.
    auto analog = [](int16_t a) {
        const int32_t n = (int32_t(a) + 512) * 1057;
        const int32_t q = n / 33;
        const int32_t r = n % 33;
        const int32_t rounded = r > 16 ? q + 1 : (r < -16 ? q - 1 : q);
        // A reading outside -512..511 would not fit the board's word.
        return int16_t(std::clamp<int32_t>(rounded, 0, 32767));
    };
    int16_t* const a[8] = {&Converted.A1, &Converted.A2, &Converted.A3, &Converted.A4,
                           &Converted.A5, &Converted.A6, &Converted.A7, &Converted.A8};
    for (int16_t* v : a)
        *v = analog(*v);
    uint16_t* const enc[4] = {&Converted.ENC1, &Converted.ENC2, &Converted.ENC3, &Converted.ENC4};
    for (uint16_t* v : enc)
        *v = uint16_t(int16_t(int16_t(*v) / 4));
    return true;
}

void TCNCManager::SmartXTQDeviceInputData(uint8_t, const TSmartXTQInputData& Data) {
    TSmartLockGuard guard(FSmartXTQDataCriticalSection);
    FSmartXTQData = Data;
    FSmartXTQDeviceState = sasdds_ConnectedData;
}

void TCNCManager::SetSmartXTQBackendFactory(TSmartXTQBackendFactory Factory) {
    std::lock_guard<std::mutex> lock(gSmartXTQBackendFactoryLock);
    gSmartXTQBackendFactory = std::move(Factory);
}

TTransferManager* TCNCManager::TransferManager() const {
    return FProjectManager ? FProjectManager->TransferManager() : nullptr;
}

TCNCSimulatorManager* TCNCManager::SimulatorManager() const {
    return FProjectManager ? FProjectManager->SimulatorManager() : nullptr;
}

bool TCNCManager::GetActiveGCodeEditorEmpty() const {
    return !FActiveGCodeEditor || FActiveGCodeEditor->GetIsEmpty();
}

void TCNCManager::HookProjectManager() {
    FProjectManager->SimulatorManager()->SetOnSimulatorUpdate(
        [this](TCNCSimulatorManager* Sender, int64_t DataIndex) { OnSimulatorUpdate(Sender, DataIndex); });
    FProjectManager->SetOnCompileBegin([this](TProjectManager* Sender, TCompileMode Mode) {
        SetInCompiling(true);
        if (FOnCompileBegin)
            FOnCompileBegin(Sender, Mode);
    });
    FProjectManager->SetOnCompileClear([this](TProjectManager* Sender) {
        if (FOnCompileClear)
            FOnCompileClear(Sender);
    });
    FProjectManager->SetOnCompileEnd([this](TProjectManager* Sender, TCompileMode Mode) {
        SetInCompiling(false);
        if (FOnCompileEnd)
            FOnCompileEnd(Sender, Mode);
    });
    FProjectManager->SetOnCompileMessage([this](TProjectManager* Sender, int32_t Line, int32_t Code,
                                                int32_t FileLine, const QString& FileName,
                                                const QString& Msg) {
        FLastCompileErrorCode = Code;
        FLastCompileErrorCodeLine = Line;
        FLastCompileErrorFileLine = FileLine;
        FLastCompileErrorFileName = FileName;
        FLastCompileErrorMessage = Msg;
        if (FOnCompileMessage)
            FOnCompileMessage(Sender, Line, Code, FileLine, FileName, Msg);
    });
    FProjectManager->SetOnCompileProgress([this](TProjectManager* Sender, int32_t Progress) {
        if (FOnCompileProgress)
            FOnCompileProgress(Sender, Progress);
    });
    // The program text lives in the active editor only.
    FProjectManager->SetOnGCodeGetSources([this](TProjectManager*, QString& Code) {
        Code = FActiveGCodeEditor ? FActiveGCodeEditor->GetText() : QString();
    });
    FProjectManager->SetOnGCodeSetSources([this](TProjectManager*, const QString& Code) {
        if (FActiveGCodeEditor)
            FActiveGCodeEditor->SetText(Code);
    });
    FProjectManager->SetOnGCodeSetSourcesUtf8([this](TProjectManager*, const QByteArray& Code) {
        if (FActiveGCodeEditor)
            FActiveGCodeEditor->SetTextUtf8(Code);
    });
}

// ---- identity ----

TCNCSystemInfo TCNCManager::CNCSystemInfo() const {
    TSmartLockGuard guard(FConnectionStateLock);
    return FCNCSystemInfo;
}

bool TCNCManager::CNCSystemInfoHasData() const {
    TSmartLockGuard guard(FConnectionStateLock);
    return FCNCSystemInfoHasData;
}

bool TCNCManager::UpdateCNCSystemInfo() {
    TConnectionState state;
    uint64_t generation;
    {
        TSmartLockGuard guard(FConnectionStateLock);
        if (FConnectionState == cncs_Connected && FCNCSystemInfoHasData)
            return true;
        state = FConnectionState;
        generation = FConnectionGeneration;
    }
    // Built apart and stored under the lock: the state may change meanwhile on the
    // polling thread, and readers must never see half a record.
    TCNCSystemInfo info;
    bool hasData = false;
    if (state == cncs_Connected && FKavroDataMonitor && FTargetKavroAccess) {
        TCNCSystemInfoReadOptions options;
        options.DeadlineMs = TKavroDataMonitor::UpdateDeadlineMs;
        options.Terminated = [this] { return FTerminating.load(); };
        hasData = ReadCNCSystemInfoBoardPart(*FKavroDataMonitor, *FTargetKavroAccess, info, options);
        if (!hasData)
            info.Init();
    }
    try {
        info.CNCControlSoftware = CNCControlSoftwareText(QCoreApplication::applicationFilePath(),
                                                         QStringLiteral(ZC_PROGRAM_VERSION));
        info.CNCCoreVersion = CompilerGetVersion().Version;
    } catch (...) {
        qCWarning(lcManager).noquote() << "TCNCManager::UpdateCNCSystemInfo:" << CurrentExceptionText();
        info.Init();
        hasData = false;
    }
    TSmartLockGuard guard(FConnectionStateLock);
    // Read for a connection that has gone meanwhile: the next call reads again.
    if (generation != FConnectionGeneration)
        return false;
    FCNCSystemInfo = info;
    FCNCSystemInfoHasData = hasData;
    return hasData;
}

// ---- axis queries ----

int32_t TCNCManager::AxisSetting(int AxisIndex, const char* Suffix) const {
    if (!FControllerSettings || AxisIndex < 0 || AxisIndex > 8)
        return 0;
    const QString name = QLatin1Char(AxisLetters[AxisIndex]) + QLatin1String(Suffix);
    return FControllerSettings->GetValueByNameFromAnyThread(QStringView(name));
}

TCNCManager::TAxisSettingValues TCNCManager::AxisSettingValues() const {
    if (!FControllerSettings)
        return {};
    TControllerSettingsSnapshotPtr published = FControllerSettings->Published();
    std::lock_guard guard(FAxisSettingValuesLock);
    if (published != FAxisSettingValuesSource) {
        for (int i = 0; i < 9; ++i) {
            const QString type = QLatin1Char(AxisLetters[i]) + QLatin1String("AxisType");
            FAxisSettingValues.AxisType[size_t(i)] = published->GetValueByName(QStringView(type));
            if (i < 6) {
                const QString homeMode = QLatin1Char(AxisLetters[i]) + QLatin1String("HomeMode");
                FAxisSettingValues.HomeMode[size_t(i)] = published->GetValueByName(QStringView(homeMode));
            }
        }
        FAxisSettingValuesSource = std::move(published);
    }
    return FAxisSettingValues;
}

int TCNCManager::AxesEnabledMask(const TAxisSettingValues& Values, int CheckMask) {
    int mask = 0;
    for (int i = 0; i < 9; ++i) {
        if (!(CheckMask & (1 << i)))
            continue;
        const int32_t type = Values.AxisType[size_t(i)];
        // Types 5 and 6 leave a rotary or extra axis out of the mask.
        const bool enabled = i < 3 ? type != 0 : (type != 0 && type != 5 && type != 6);
        if (enabled)
            mask |= 1 << i;
    }
    return mask;
}

int TCNCManager::AxesHomingAvailableMask(const TAxisSettingValues& Values, int CheckMask) {
    const int enabled = AxesEnabledMask(Values, CheckMask);
    int mask = 0;
    for (int i = 0; i < 6; ++i)
        if ((CheckMask & enabled & (1 << i)) && Values.HomeMode[size_t(i)] != 0)
            mask |= 1 << i;
    return mask;
}

int TCNCManager::GetAxesEnabledMask(int CheckMask) const {
    return AxesEnabledMask(AxisSettingValues(), CheckMask);
}

bool TCNCManager::IsAxisEnabled(int AxisIndex, int CheckMask) const {
    if (AxisIndex < 0 || AxisIndex > 8 || !(CheckMask & (1 << AxisIndex)))
        return false;
    return AxisSettingValues().AxisType[size_t(AxisIndex)] != 0;
}

int TCNCManager::GetAxesHomingAvailableMask(int CheckMask) const {
    return AxesHomingAvailableMask(AxisSettingValues(), CheckMask);
}

bool TCNCManager::AxesMovableState(bool Jog) const {
    if (InCompiling() || InProjectFileLoad() || InProjectFileSave() || UserControlMode() == ucmdSafe ||
        !FKavroDataMonitor)
        return false;
    const TStateMachine state = FKavroDataMonitor->StateMachine();
    if (!Jog)
        return state == smIdle || state == smLimit;
    if (state != smIdle && state != smJog && state != smLimit && state != smSafetyIdle && state != smSafety)
        return false;
    const int jogStatus = FKavroDataMonitor->JogStatus();
    return jogStatus == 1 || jogStatus == 2;
}

int TCNCManager::GetAxesHomingEnabledMask(int CheckMask) const {
    return AxesMovableState(false) ? GetAxesHomingAvailableMask(CheckMask) : 0;
}

int TCNCManager::GetAxesJogEnabledMask(int CheckMask) const {
    return AxesMovableState(true) ? CheckMask & GetAxesEnabledMask(CheckMask) & 63 : 0;
}

int TCNCManager::GetAxisIDFromName(const QString& AxisName) {
    for (int i = 0; i < 6; ++i)
        if (AxisName == QLatin1Char(AxisLetters[i]))
            return i + 1;
    return 1;
}

QString TCNCManager::GetAxisNameFromID(int AxisID) {
    return AxisNameFromID(AxisID);
}

QString TCNCManager::GetAxisNameFromIndex(int AxisIndex) {
    if (AxisIndex >= 0 && AxisIndex <= 8)
        return QString(QLatin1Char(AxisLetters[AxisIndex]));
    return QString::number(AxisIndex);
}

int TCNCManager::GetAxisQuantum(int AxisID) const {
    if (AxisID < 1 || AxisID > 9)
        return 0;
    const int32_t pulse = AxisSetting(AxisID - 1, "Pulse");
    const int32_t measure = AxisSetting(AxisID - 1, "Measure");
    if (pulse <= 0 || measure <= 0)
        return 0;
    return measure / pulse;
}

double TCNCManager::GetFixedMaxForAxis(QChar Axis) {
    return FixedLimitForAxis(Axis, true);
}

double TCNCManager::GetFixedMinForAxis(QChar Axis) {
    return FixedLimitForAxis(Axis, false);
}

double TCNCManager::FixedLimitForAxis(QChar Axis, bool Max) {
    const int index = QStringLiteral("XYZABC").indexOf(Axis);
    if (index < 0)
        return 0;
    if (index >= 3) {
        const int32_t type = AxisSetting(index, "AxisType");
        if (type == 5 || type == 6)
            return Max ? 2147483647.0 : -2147483648.0;
    }
    const int quantum = GetAxisQuantum(index + 1);
    double limit = AxisSetting(index, Max ? "MaxLimit" : "MinLimit");
    try {
        if (GetConnectionState() == cncs_Connected) {
            // A private copy of block B: any thread may ask, and the main instance's
            // blocks belong to the main thread.
            TKavroDataMonitor board(this);
            if (IsValidSymbolValueState(board.UpdateBlockB(0)) && (board.SwLimitState() >> index) & 1) {
                using Getter = int32_t (TKavroDataMonitor::*)(int) const;
                static const Getter minimum[6] = {
                    &TKavroDataMonitor::MinSwLimitX, &TKavroDataMonitor::MinSwLimitY,
                    &TKavroDataMonitor::MinSwLimitZ, &TKavroDataMonitor::MinSwLimitA,
                    &TKavroDataMonitor::MinSwLimitB, &TKavroDataMonitor::MinSwLimitC};
                static const Getter maximum[6] = {
                    &TKavroDataMonitor::MaxSwLimitX, &TKavroDataMonitor::MaxSwLimitY,
                    &TKavroDataMonitor::MaxSwLimitZ, &TKavroDataMonitor::MaxSwLimitA,
                    &TKavroDataMonitor::MaxSwLimitB, &TKavroDataMonitor::MaxSwLimitC};
                limit = (board.*(Max ? maximum : minimum)[index])(0);
            }
        }
    } catch (...) {
        // The setting stays in force.
        qCWarning(lcManager).noquote() << "TCNCManager::FixedLimitForAxis:" << CurrentExceptionText();
    }
    return Max ? limit + quantum : limit - quantum;
}

bool TCNCManager::CheckOutOfWorkingAreaAxes(double X, double Y, double Z, double A, double B, double C,
                                            QString& Axes) {
    Axes.clear();
    const double values[6] = {X, Y, Z, A, B, C};
    for (int i = 0; i < 6; ++i) {
        if (GetAxesEnabledMask(1 << i) == 0)
            continue;
        const QChar letter = QLatin1Char(AxisLetters[i]);
        const double v = values[i];
        if (std::isnan(v) || v < GetFixedMinForAxis(letter) || v > GetFixedMaxForAxis(letter)) {
            if (!Axes.isEmpty())
                Axes += QLatin1Char('/');
            Axes += letter;
        }
    }
    return !Axes.isEmpty();
}

double TCNCManager::GetAxisPostHomingPosition(int AxisIndex) const {
    if (!IsAxisEnabled(AxisIndex, 63))
        return std::numeric_limits<double>::quiet_NaN();
    switch (AxisSetting(AxisIndex, "HomeMode")) {
    case 1:
        return AxisSetting(AxisIndex, "HomeOffset") / 1000.0;
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
        return AxisSetting(AxisIndex, "HomePosition") / 1000.0;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double TCNCManager::AxisOrigin(int AxisID, const TControllerSettings& Settings, int Coordinate) const {
    if (AxisID < 4 || AxisID > 6)
        return 0;
    const QString letter = QString(QLatin1Char(AxisLetters[AxisID - 1]));
    const int32_t mode = Settings.GetValueByName(QStringView(letter + QStringLiteral("AxisOriginMode")));
    if (mode >= 1 && mode <= 9) {
        // The X, Y, Z offsets of work coordinate systems 1 ("G54") to 9 ("G59.3").
        const int32_t parameter = 5221 + 20 * (mode - 1) + Coordinate;
        return FNGCParameters ? FNGCParameters->GetValue(parameter) * 1000.0 : 0.0;
    }
    static const char* const names[3] = {"AxisOriginX", "AxisOriginY", "AxisOriginZ"};
    return Settings.GetValueByName(QStringView(letter + QLatin1String(names[Coordinate])));
}

double TCNCManager::GetAxisOriginX(int AxisID, const TControllerSettings& Settings) const {
    return AxisOrigin(AxisID, Settings, 0);
}

double TCNCManager::GetAxisOriginY(int AxisID, const TControllerSettings& Settings) const {
    return AxisOrigin(AxisID, Settings, 1);
}

double TCNCManager::GetAxisOriginZ(int AxisID, const TControllerSettings& Settings) const {
    return AxisOrigin(AxisID, Settings, 2);
}

// ---- data monitor host and read-outs ----

double TCNCManager::MonitorDisconnectedPosition(int Index) const {
    if (!FProgramSettings)
        return 0;
    const double positions[6] = {FProgramSettings->MAPDAxisX, FProgramSettings->MAPDAxisY,
                                 FProgramSettings->MAPDAxisZ, FProgramSettings->MAPDAxisA,
                                 FProgramSettings->MAPDAxisB, FProgramSettings->MAPDAxisC};
    return Index >= 0 && Index < 6 ? positions[Index] : 0;
}

int TCNCManager::MonitorAuxParametersCount() const {
    return FControllerSettings ? FControllerSettings->AUXParametersCount() : 0;
}

double TCNCManager::OffsetReadout(TStateMachine State, int32_t BoardOffsetUm,
                                  const std::function<double()>& ParameterValue) {
    switch (WorkOriginSource(State)) {
    case wosParameters:
        return ParameterValue();
    case wosBoard:
        return BoardOffsetUm / 1000.0;
    case wosNone:
        break;
    }
    return 0;
}

double TCNCManager::AxisOffsetReadout(int AxisNumber) const {
    if (!FKavroDataMonitor)
        return 0;
    const TStateMachine state = FKavroDataMonitor->StateMachine();
    return OffsetReadout(state, FKavroDataMonitor->Offset(AxisNumber - 1), [&] {
        if (!FNGCParameters)
            return 0.0;
        // Raises the silent abort for an axis or a coordinate system out of range.
        return FNGCParameters->GetValue(FNGCParameters->GetCoordSystemIndex(AxisNumber));
    });
}

double TCNCManager::AxisTargetPositionReadout(int AxisID) const {
    if (!FKavroDataMonitor || !FNGCPositions || FKavroDataMonitor->StateMachine() == smSimulator)
        return 0;
    return FNGCPositions->GetTCPTargetPosition(AxisID);
}

TConnectContext TCNCManager::ConnectContext() const {
    TConnectContext c;
    c.TargetKavroAccess = FTargetKavroAccess.get();
    c.ControllerSettings = FControllerSettings.get();
    if (FProgramSettings) {
        c.ResourceIP = FProgramSettings->ResourceIP;
        c.EnableOverwriteCNCBoardSettingsAtConnection =
            FProgramSettings->EnableOverwriteCNCBoardSettingsAtConnection;
    }
    c.UserDataPath = FUserDataPath;
    c.PreRelease = IsPreRelease;
    return c;
}

// The manager's one diagnostics object, made with the manager: the API's connection
// threads ask for it too.
IBoardDiagnostics* TCNCManager::BoardDiagnostics() {
    return FBoardDiagnostics.get();
}

TFirmwareManagerViewContext TCNCManager::FirmwareManagerViewContext() const {
    TFirmwareManagerViewContext c;
    c.FirmwarePath = FUserDataPath + QStringLiteral("firmware");
    c.SettingsBackupFileName = FMachinePath + QStringLiteral("settings-last-update.xml");
    c.ConnectionState = [this] { return GetConnectionState(); };
    if (TTargetKavroAccess* access = FTargetKavroAccess.get())
        c.Disconnect = [access] {
            // Held only around the disconnection.
            const TBoardLockGuard board(*access);
            board->Disconnect();
        };
    // Read when a download starts: the operator may change the address meanwhile.
    c.ResourceIP = [this] { return FProgramSettings ? FProgramSettings->ResourceIP : QString(); };
    c.PreRelease = IsPreRelease;
    return c;
}
