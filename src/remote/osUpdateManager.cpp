/*
 * Holds the update source, passes it to the engine, runs a background check on a worker thread and
 * opens the update wizard on request. The Set* methods change fields only while the manager is
 * stopped. StartForFTP, StartForHTTP and StartFromFile fill the fields, give the engine a source
 * and arm the manager. CheckForUpdateTimed starts the worker: it waits FirstCheckDelayMs, then
 * asks the engine once per interval until it finds a version or is told to stop. The worker and
 * the wizard use the same engine, so CheckForUpdate stops the worker, cancelling its transfer,
 * before the wizard runs.
 */
#include "osUpdateManager.h"

#include "osClock.h"
#include "osIMemento.h"
#include "osRemoteLog.h"
#include "osTThreadWrapper.h"
#include "osWebUpdateWizard.h"
#include "osXMLMemento.h"

#include <QDir>
#include <QFile>

#include <algorithm>

// An empty public key leaves the engine without a key. The default wizard runner is replaced only
// through SetWizardRunner.
TUpdateManager::TUpdateManager() : FEngine(std::make_unique<TUpdateEngine>()) {
    FEngine->SetPublicKey(BuiltInUpdatePublicKey());
    FEngine->SetCurrentVersion(ProgramVersionText(), ProgramBuildDate());
    FWizardRunner = [](IUpdateEngine& Engine) {
        TWebUpdateWizard wizard;
        wizard.SetWebUpdate(&Engine);
        wizard.Execute(true);
    };
}

// FUpdateThread is declared before FEngine, so FEngine is destroyed first. The worker calls both
// the engine and this object, so it has to be stopped here, before either goes.
TUpdateManager::~TUpdateManager() {
    StopWorker();
}

// Each setter is ignored while the manager is enabled. MakeConfiguredUpdateManager uses the
// setters to store defaults, and mode 1 of StartFromFile reuses them.
void TUpdateManager::SetType_(TWebUpdateType Value) {
    if (!FEnabled)
        FType = Value;
}
void TUpdateManager::SetHost(const QString& Value) {
    if (!FEnabled)
        FHost = Value;
}
void TUpdateManager::SetPort(int Value) {
    if (!FEnabled)
        FPort = Value;
}
void TUpdateManager::SetUserID(const QString& Value) {
    if (!FEnabled)
        FUserID = Value;
}
void TUpdateManager::SetPassword(const QString& Value) {
    if (!FEnabled)
        FPassword = Value;
}
void TUpdateManager::SetPath(const QString& Value) {
    if (!FEnabled)
        FPath = Value;
}
void TUpdateManager::SetURL(const QString& Value) {
    if (!FEnabled)
        FURL = Value;
}
void TUpdateManager::SetFileINF(const QString& Value) {
    if (!FEnabled)
        FFileINF = Value;
}

// Unlike the setters, this also works while enabled. The fields and the engine's source change
// together, and FURL is cleared so that only FTP settings remain.
void TUpdateManager::StartForFTP(const QString& Host, int Port, const QString& UserID,
                                 const QString& Password, const QString& Path, const QString& FileINF) {
    FType = wutyFTP;
    FHost = Host;
    FPort = Port;
    FUserID = UserID;
    FPassword = Password;
    FPath = Path;
    FFileINF = FileINF;
    FURL.clear();
    TUpdateSource s;
    s.Type = wutyFTP;
    s.Host = Host;
    s.Port = Port;
    s.UserID = UserID;
    s.Password = Password;
    s.Path = Path;
    FEngine->SetSource(s, FileINF);
    FEnabled = true;
}

// The FTP fields are cleared and the port is set to 0, so the fields describe the HTTP source
// alone.
void TUpdateManager::StartForHTTP(const QString& URL, const QString& FileINF) {
    FType = wutyHTTP;
    FHost.clear();
    FPort = 0;
    FUserID.clear();
    FPassword.clear();
    FPath.clear();
    FURL = URL;
    FFileINF = FileINF;
    TUpdateSource s;
    s.Type = wutyHTTP;
    s.Url = URL;
    FEngine->SetSource(s, FileINF);
    FEnabled = true;
}

namespace {

// The file an installer writes by hand: plain XML with or without its declaration, or
// the program's scrambled form.
IMementoPtr LoadSourceFile(const QString& FileName) {
    // A file the memento loader accepts is used as it is. Otherwise the file is read again as
    // plain XML, and nullptr tells the caller that neither way worked.
    if (IMementoPtr root = LoadMementoFromFile(FileName))
        return root;
    // Without "<?xml" the memento loader takes the file for the scrambled form.
    const std::shared_ptr<TXMLMemento> plain = TXMLMemento::CreateEmpty();
    return plain->LoadFromFile(FileName) ? plain : nullptr;
}

} // namespace

// Works only while stopped. Each failure stops the manager and answers false, so the caller arms
// its own source. A missing file is not logged; a present but unusable one is.
bool TUpdateManager::StartFromFile(const QString& FileName) {
    if (FEnabled)
        return false;
    // The caller falls back to the default source; the log says why this one was not used.
    const auto fail = [this, &FileName](const char* Why) {
        qCWarning(lcRemote).noquote() << "update: source file" << FileName << "not used:" << Why;
        Stop();
        return false;
    };
    if (!QFile::exists(FileName)) {
        Stop();
        return false;
    }
    const IMementoPtr root = LoadSourceFile(FileName);
    if (!root)
        return fail("not a readable XML document");
    const IMementoPtr update = root->GetChild(QStringLiteral("update"));
    int32_t mode = 0;
    if (!update)
        return fail("no element \"update\"");
    // mode must be readable and lie in 1..3: 1 keeps the settings already held, 2 is FTP and 3 is
    // HTTP.
    if (!update->GetInteger(QStringLiteral("mode"), mode) || mode <= 0 || mode > 3)
        return fail("\"mode\" is not 1, 2 or 3");
    // Re-arms with the fields as they stand, for example the defaults that
    // MakeConfiguredUpdateManager stored before this call.
    if (mode == 1) {
        if (FType == wutyFTP)
            StartForFTP(FHost, FPort, FUserID, FPassword, FPath, FFileINF);
        else if (FType == wutyHTTP)
            StartForHTTP(FURL, FFileINF);
        return true;
    }
    if (mode == 2) {
        QString host, user, password, dir;
        int32_t port = 0;
        if (!update->GetString(QStringLiteral("host"), host) ||
            !update->GetInteger(QStringLiteral("port"), port) ||
            !update->GetString(QStringLiteral("user_id"), user) ||
            !update->GetString(QStringLiteral("password"), password) ||
            !update->GetString(QStringLiteral("ftp_dir"), dir))
            return fail("mode 2 needs \"host\", \"port\", \"user_id\", \"password\" and \"ftp_dir\"");
        // Only one trailing backslash is dropped from the host, whereas the folder below loses all
        // of them.
        if (host.endsWith(QLatin1Char('\\')))
            host.chop(1);
        // Example for dir \pub\zc\: the trailing backslashes go (\pub\zc), one is added back
        // (\pub\zc\), the leading ones go (pub\zc\), and the rest become slashes, giving pub/zc/.
        // An empty dir stays empty.
        while (dir.endsWith(QLatin1Char('\\')))
            dir.chop(1);
        dir += QLatin1Char('\\');
        while (dir.startsWith(QLatin1Char('\\')))
            dir.remove(0, 1);
        // The folder is an FTP path here: its backslashes are read as "/".
        dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        StartForFTP(host, port, user, password, dir, FFileINF);
        return true;
    }
    QString url;
    if (!update->GetString(QStringLiteral("url"), url))
        return fail("mode 3 needs \"url\"");
    // As for the host, only one trailing backslash is dropped from the URL.
    if (url.endsWith(QLatin1Char('\\')))
        url.chop(1);
    StartForHTTP(url, FFileINF);
    return true;
}

// Stopping also forgets a found update and the interval. A later CheckForUpdateTimed with the old
// interval is therefore not skipped as unchanged.
void TUpdateManager::Stop() {
    if (!FEnabled)
        return;
    FEnabled = false;
    FHasUpdate = false;
    FCheckInterval = 0;
    StopWorker();
}

void TUpdateManager::CheckForUpdate(bool UseWizardDialog) {
    // Without the wizard the update would be installed without the agreement shown:
    // there is no such path.
    if (!FEnabled || !UseWizardDialog)
        return;
    // The wizard and the worker share the engine: the worker stops for the wizard.
    const bool wasRunning = FUpdateThread != nullptr;
    StopWorker();
    if (FWizardRunner)
        FWizardRunner(*FEngine);
    // The worker is restarted only if the manager is still armed after the wizard and has an
    // interval. The new worker again waits FirstCheckDelayMs before its first check.
    if (wasRunning && FEnabled && FCheckInterval > 0)
        StartWorker();
}

void TUpdateManager::CheckForUpdateTimed(uint32_t Interval) {
    // Repeating the current interval does nothing, so the call neither restarts the worker nor
    // resets FHasUpdate.
    if (!FEnabled || Interval == FCheckInterval)
        return;
    if (Interval > 0) {
        // The worker copies FCheckInterval when it starts, so the old worker is stopped before the
        // new value is stored. Example: 60000 gives a first check 5000 ms from now, then a check
        // 60000 ms after each one ends.
        StopWorker();
        FHasUpdate = false;
        FCheckInterval = Interval;
        StartWorker();
    } else {
        FHasUpdate = false;
        FCheckInterval = 0;
        StopWorker();
    }
}

bool TUpdateManager::WorkerRunning() const {
    return FUpdateThread && !FUpdateThread->Finished();
}

void TUpdateManager::StartWorker() {
    FUpdateThread = std::make_unique<TThreadWrapper>(true);
    // The first check counts from now, not from when the new thread gets to run.
    const int64_t started = MonotonicMilliseconds();
    FUpdateThread->MainEntryPoint = [this, started](TThreadWrapper* Thread) { WorkerMain(Thread, started); };
    FUpdateThread->Start();
}

void TUpdateManager::StopWorker() {
    if (!FUpdateThread)
        return;
    // Terminate comes before Cancel. The check that the cancel cuts short then returns into a
    // terminated loop, which leaves FHasUpdate untouched.
    FUpdateThread->Terminate();
    // A running check ends at once.
    FEngine->Cancel();
    FUpdateThread->WaitFor();
    // Resetting the thread makes WorkerRunning false and lets StartWorker create a new thread.
    FUpdateThread.reset();
}

// Sleeps in steps of at most PauseStepMs, so a stop is noticed within 200 ms. Example: an End 5000
// ms away takes 25 full steps. Answers true once End is reached.
bool TUpdateManager::Pause(TThreadWrapper* Thread, int64_t End) {
    const int64_t end = End;
    while (!Thread->Terminated()) {
        const int64_t left = end - MonotonicMilliseconds();
        if (left <= 0)
            return true;
        SleepMilliseconds(std::min<int64_t>(left, PauseStepMs));
        ++FPauseSteps;
    }
    return false;
}

void TUpdateManager::WorkerMain(TThreadWrapper* Thread, int64_t Started) {
    // Started was taken on the caller's thread, so the time the thread takes to start counts
    // toward the first delay.
    if (!Pause(Thread, Started + FirstCheckDelayMs))
        return;
    const int64_t interval = FCheckInterval;
    while (!Thread->Terminated()) {
        bool found = false;
        try {
            // An exception counts as no update, and the worker goes on checking at its interval.
            found = FEngine->NewVersionAvailable();
        } catch (...) {
            qCWarning(lcRemote).noquote() << "update: background check failed:" << CurrentExceptionText();
        }
        ++FChecks;
        // After a stop the result is dropped, because a cancelled check cannot say whether an
        // update exists.
        if (Thread->Terminated())
            return;
        FHasUpdate = found;
        // After a find the worker ends. HasUpdate stays true until Stop or a new interval.
        if (found)
            return;
        // The interval counts from the end of a check, so a slow check pushes the later ones back.
        if (!Pause(Thread, MonotonicMilliseconds() + interval))
            return;
    }
}

std::unique_ptr<TUpdateManager> MakeConfiguredUpdateManager(const QString& ProgramFolder,
                                                            const QString& DefaultUrl) {
    // The setters run before anything is armed, so they take effect and give mode 1 of update.xml
    // its defaults. If the file is missing or unusable, the default URL is armed, even when it is
    // empty.
    auto manager = std::make_unique<TUpdateManager>();
    manager->Engine().SetProgramFolder(ProgramFolder);
    manager->SetType_(wutyHTTP);
    manager->SetURL(DefaultUrl);
    manager->SetFileINF(QLatin1String(UpdateControlFileName));
    if (!manager->StartFromFile(QDir(ProgramFolder).filePath(QStringLiteral("update.xml"))))
        manager->StartForHTTP(DefaultUrl, QLatin1String(UpdateControlFileName));
    return manager;
}
