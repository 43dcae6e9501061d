/*
 * Drives one program update through a fixed sequence of steps. StartConnection checks that a
 * source is configured. GetControlFile fetches the control file and its signature, verifies and
 * parses them, and keeps the result. GetFileDetails lists the entries whose installed copy
 * differs, and GetFileUpdates streams the selected entries into staging. UpdateActions then hands
 * the staged files to TUpdateInstaller. FLock guards the shared fields, and the long steps copy
 * what they need under it and release it during network and disk work. The atomic FCancel is
 * polled by the transports, and the async forms run on one worker thread and post their results
 * back as queued calls. Each failure leaves log words in FLastError and a typed reason in
 * FLastFailure.
 */
#include "osUpdateEngine.h"

#include "osRemoteLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStorageInfo>

#include <limits>

namespace {

// Declared sizes come from the server: a sum that does not fit says so instead of
// wrapping round to a small or negative number.
bool AddSize(qint64 Size, qint64& Sum) {
    // The builtin returns true on overflow and still stores the wrapped value, so callers must
    // stop at a false result and never use Sum. Example: Sum = max - 10 and Size = 20 gives false.
    return !__builtin_add_overflow(Sum, Size, &Sum);
}

} // namespace

TUpdateEngine::TUpdateEngine() = default;

TUpdateEngine::~TUpdateEngine() {
    // Joining here keeps the worker's lambda, which uses this, from outliving the engine.
    // StopWorker sets FCancel first, so a running fetch ends rather than being waited out.
    StopWorker();
}

void TUpdateEngine::SetSource(const TUpdateSource& Source, const QString& ControlFileName) {
    std::lock_guard<std::mutex> lock(FLock);
    FSource = Source;
    FControlFileName = ControlFileName;
    // A new source invalidates the earlier connection and control file. DoVersionCheck reports 0
    // until GetControlFile succeeds again.
    FConnected = FHaveControl = false;
}

void TUpdateEngine::SetProgramFolder(const QString& Folder) {
    std::lock_guard<std::mutex> lock(FLock);
    FProgramFolder = Folder;
}

void TUpdateEngine::SetPublicKey(const QByteArray& Key) {
    std::lock_guard<std::mutex> lock(FLock);
    FPublicKey = Key;
}

void TUpdateEngine::SetCurrentVersion(const QString& Version, const QDate& BuildDate) {
    std::lock_guard<std::mutex> lock(FLock);
    FCurrentVersion = Version;
    FCurrentDate = BuildDate;
}

void TUpdateEngine::SetRestartRequest(TUpdateRestartRequest Request) {
    // DoRestart calls this request. If it is left empty, DoRestart does nothing.
    FRestartRequest = std::move(Request);
}

TUpdateSource TUpdateEngine::Source() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FSource;
}

bool TUpdateEngine::IsFTP() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FSource.Type == wutyFTP;
}

QString TUpdateEngine::ProgramFolder() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FProgramFolder;
}

// Only the configuration is checked here; no network traffic happens. An FTP source needs Host, an
// HTTP source needs Url, and any other type counts as unconfigured (ufkNoSource, return 1). Cancel
// and the last failure are reset so each run starts clean.
int TUpdateEngine::StartConnection() {
    std::lock_guard<std::mutex> lock(FLock);
    FCancel = false;
    FLastError.clear();
    FLastFailure = {};
    const bool configured = FSource.Type == wutyFTP    ? !FSource.Host.isEmpty()
                            : FSource.Type == wutyHTTP ? !FSource.Url.isEmpty()
                                                       : false;
    FConnected = configured;
    if (configured)
        return 0;
    FLastError = QStringLiteral("no update source is configured");
    FLastFailure = {ufkNoSource, 0, {}, {}};
    qCWarning(lcRemote).noquote() << "update:" << FLastError;
    return 1;
}

// Reports only what StartConnection found, because no session exists to open.
int TUpdateEngine::FTPConnect() {
    // libcurl logs in with each fetch; nothing is held open between them.
    std::lock_guard<std::mutex> lock(FLock);
    return FConnected ? 0 : 1;
}

// The checks run in priority order: the cancel flag first, so a cancelled fetch is not reported by
// its network text, then a non-zero HTTP status, then unreachable against other. Example: status
// 404 gives ufkHttpStatus carrying 404 and the transport's text.
TUpdateFailure TUpdateEngine::FetchFailure(const TFetchError& Error, const QString& File) const {
    if (FCancel.load())
        return {ufkCancelled, 0, File, {}};
    if (Error.HttpStatus != 0)
        return {ufkHttpStatus, Error.HttpStatus, File, Error.Text};
    return {Error.Unreachable ? ufkUnreachable : ufkOther, 0, File, Error.Text};
}

TUpdateFailure TUpdateEngine::FetchSmall(IUpdateTransport& T, const QString& Path, QByteArray& Out,
                                         QString& Error) {
    Out.clear();
    bool tooLong = false;
    TFetchError fetch;
    // Returning false from the sink ends the fetch. tooLong tells that abort apart from a network
    // error. Example: with 0 bytes held, a first chunk of UpdateControlFileMaxSize + 1 bytes sets
    // tooLong and nothing is appended.
    const bool ok = T.Fetch(
        Path,
        [&](const char* Data, qint64 Size) {
            if (Out.size() + Size > UpdateControlFileMaxSize) {
                tooLong = true;
                return false;
            }
            Out.append(Data, Size);
            return true;
        },
        FCancel, fetch);
    if (ok)
        return {};
    if (tooLong) {
        Error = QStringLiteral("more than %1 bytes").arg(UpdateControlFileMaxSize);
        return {ufkSize, 0, Path, {}};
    }
    Error = fetch.Text;
    return FetchFailure(fetch, Path);
}

// The result says which step failed: 1 means not connected or no transport, 2 the control fetch, 3
// the signature fetch, 4 verification, 5 parsing and 6 the target check. The settings are copied
// under the lock, and the lock is then released so that network work does not block the getters.
// Clearing FHaveControl first means that a failure leaves no earlier control file usable.
int TUpdateEngine::GetControlFile() {
    std::unique_lock<std::mutex> lock(FLock);
    if (!FConnected)
        return 1;
    const TUpdateSource source = FSource;
    const QString name = FControlFileName;
    const QByteArray key = FPublicKey;
    const QString folder = FProgramFolder;
    FHaveControl = false;
    lock.unlock();

    const std::unique_ptr<IUpdateTransport> transport = MakeUpdateTransport(source);
    QByteArray text, signature;
    QString error;
    TUpdateControlFile control;
    TUpdateFailure failure;
    const QString signatureName = name + QLatin1String(UpdateSignatureSuffix);
    int result = 0;
    if (!transport) {
        error = QStringLiteral("no update source");
        failure = {ufkOther, 0, name, error};
        result = 1;
    } else if (failure = FetchSmall(*transport, name, text, error); failure.Kind != ufkNone) {
        result = 2;
    } else if (failure = FetchSmall(*transport, signatureName, signature, error); failure.Kind != ufkNone) {
        error = QStringLiteral("no signature: %1").arg(error);
        // A server that went away meanwhile is not a missing signature.
        if (failure.Kind != ufkUnreachable && failure.Kind != ufkCancelled)
            failure = {ufkNoSignature, failure.HttpStatus, signatureName, failure.Detail};
        result = 3;
    } else if (!VerifyUpdateSignature(text, signature, key)) {
        error = key.isEmpty() ? QStringLiteral("no update key is built in") : QStringLiteral("bad signature");
        failure = {key.isEmpty() ? ufkNoUpdateKey : ufkBadSignature, 0, name, {}};
        result = 4;
    } else if (!ParseUpdateControlFile(text, control, error)) {
        failure = {ufkInvalid, 0, name, error};
        result = 5;
    } else if (!CheckUpdateTargets(control, folder, error)) {
        failure = {ufkInvalid, 0, name, error};
        result = 6;
    }
    if (result != 0) {
        qCWarning(lcRemote).noquote()
            << "update: control file" << (transport ? transport->Describe(name) : name)
            << "not read:" << error;
        lock.lock();
        FLastError = error;
        FLastFailure = failure;
        return result;
    }
    lock.lock();
    FControl = control;
    FHaveControl = true;
    // The old file list belonged to the earlier control file, and GetFileDetails rebuilds it.
    FFiles.clear();
    return 0;
}

// There is only ever one worker. The previous one is cancelled and joined, and only then is
// FCancel cleared for the new work. Done is posted to the engine's thread as a queued call. The
// QPointer check skips Done when the engine was destroyed before that call ran.
void TUpdateEngine::RunOnWorker(std::function<int()> Work, TUpdateDone Done) {
    StopWorker();
    FCancel = false;
    QPointer<TUpdateEngine> self(this);
    FWorker = std::thread([this, self, Work = std::move(Work), Done = std::move(Done)] {
        const int result = Work();
        QMetaObject::invokeMethod(
            this,
            [self, Done, result] {
                if (self && Done)
                    Done(result);
            },
            Qt::QueuedConnection);
    });
}

// FCancel stays set after the join. RunOnWorker and StartConnection clear it before the next run.
void TUpdateEngine::StopWorker() {
    if (FWorker.joinable()) {
        FCancel = true;
        FWorker.join();
    }
}

void TUpdateEngine::GetControlFileAsync(TUpdateDone Done) {
    RunOnWorker([this] { return GetControlFile(); }, std::move(Done));
}

// Returns 0 without a verified control file; otherwise it returns UpdateVersionCheck's code
// unchanged.
int TUpdateEngine::DoVersionCheck() {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FHaveControl)
        return 0;
    return UpdateVersionCheck(FCurrentVersion, FCurrentDate, FControl.Version, FControl.Date);
}

QDate TUpdateEngine::CurVersionDate() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FCurrentDate;
}
QDateTime TUpdateEngine::NewVersionDate() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.Date;
}
bool TUpdateEngine::NewVersionHasTime() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.DateHasTime;
}
QString TUpdateEngine::CurVersionInfo() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FCurrentVersion;
}
QString TUpdateEngine::NewVersionInfo() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.Version;
}
QString TUpdateEngine::UpdateDescription() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.Description;
}
QByteArray TUpdateEngine::GetWhatsNewStream() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.WhatsNew.toUtf8();
}
QByteArray TUpdateEngine::GetEULAStream() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.Eula.toUtf8();
}

// Every listed file is hashed while FLock is held. Example: an entry listed at 100 bytes whose
// installed copy has 100 bytes but a different hash stays in FFiles.
void TUpdateEngine::GetFileDetails() {
    std::lock_guard<std::mutex> lock(FLock);
    FFiles.clear();
    TUpdateInstaller installer(FProgramFolder);
    for (const TUpdateFileEntry& e : FControl.Files) {
        // Already installed as listed: nothing to fetch. Size and hash both: an entry whose
        // size disagrees with its hash stays, so that the download names the fault.
        const QString target = installer.TargetFile(e.Name);
        if (QFileInfo(target).size() == e.Size && FileSha256(target) == e.Sha256)
            continue;
        FFiles.append(e);
    }
}

// Every remaining entry starts selected, and the selection can later be changed through FileList.
// Progress restarts at 0.
void TUpdateEngine::ProcessFileDetails() {
    std::lock_guard<std::mutex> lock(FLock);
    for (TUpdateFileEntry& e : FFiles)
        e.Selected = true;
    FCompleted = 0;
}

// Saturates at the largest qint64 rather than wrapping when the listed sizes overflow.
qint64 TUpdateEngine::TotalSize() const {
    std::lock_guard<std::mutex> lock(FLock);
    qint64 total = 0;
    for (const TUpdateFileEntry& e : FFiles)
        if (e.Selected && !AddSize(e.Size, total))
            return std::numeric_limits<qint64>::max();
    return total;
}

qint64 TUpdateEngine::CompletedSize() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FCompleted;
}

// Returns -1 when the storage cannot be determined. GetFileUpdates then does not block on space.
qint64 TUpdateEngine::FreeSpace(const QString& Folder) {
    QStorageInfo info(Folder);
    return info.isValid() ? info.bytesAvailable() : -1;
}

// Works on a copy of the selected entries, so FFiles is not read during the transfer. After each
// fetch the checks run in order: cancel, too long, write failure, transport error, short file,
// then hash. FCompleted grows by a file's listed size only after that file passed. FDownloaded,
// which UpdateActions requires, is set only when every file passed.
int TUpdateEngine::GetFileUpdates(const TUpdateFileProgress& Progress) {
    std::unique_lock<std::mutex> lock(FLock);
    FDownloaded = false;
    FCompleted = 0;
    QList<TUpdateFileEntry> files;
    for (const TUpdateFileEntry& e : FFiles)
        if (e.Selected)
            files.append(e);
    const TUpdateSource source = FSource;
    const QString folder = FProgramFolder;
    lock.unlock();

    TUpdateInstaller installer(folder);
    QString error;
    // Why: the log's words; Failure: the operator's (Why itself when not given).
    const auto fail = [&](const QString& Why, TUpdateFailure Failure = {}) {
        qCWarning(lcRemote).noquote() << "update: download failed:" << Why;
        installer.DropStaging();
        if (Failure.Kind == ufkNone)
            Failure = {ufkOther, 0, {}, Why};
        std::lock_guard<std::mutex> relock(FLock);
        FLastError = Why;
        FLastFailure = Failure;
        return -1;
    };
    const std::unique_ptr<IUpdateTransport> transport = MakeUpdateTransport(source);
    if (!transport)
        return fail(QStringLiteral("no update source"));
    if (!installer.PrepareStaging(error))
        return fail(error, {ufkNotWritable, 0, {}, error});
    // Staging and the kept old files both need room until the restart.
    qint64 needed = 1024 * 1024;
    bool fits = true;
    const TUpdateFileEntry* largest = nullptr;
    for (const TUpdateFileEntry& e : files) {
        fits = fits && AddSize(e.Size, needed) && AddSize(e.Size, needed);
        if (!largest || e.Size > largest->Size)
            largest = &e;
    }
    const qint64 free = fits ? FreeSpace(installer.StagingFolder()) : -1;
    // When free space is unknown (-1), only an overflowing sum stops the download.
    if (!fits || (free >= 0 && free < needed)) {
        TUpdateFailure space;
        space.Kind = ufkNoSpace;
        space.File = largest ? largest->Name : QString();
        space.Size = largest ? largest->Size : 0;
        space.Needed = fits ? needed : -1;
        space.Free = free;
        const QString listed = QStringLiteral("%1 is listed with %2 bytes").arg(space.File).arg(space.Size);
        return fail(fits ? QStringLiteral("not enough free space (%1 bytes needed, %2 free; %3)")
                               .arg(needed)
                               .arg(free)
                               .arg(listed)
                         : QStringLiteral("not enough free space (the declared sizes pass %1 bytes; %2)")
                               .arg(std::numeric_limits<qint64>::max())
                               .arg(listed),
                    space);
    }
    for (const TUpdateFileEntry& e : files) {
        const QString staged = installer.StagedFile(e.Name);
        // Names may contain subfolders, so the staged file's folder is made first.
        QDir().mkpath(QFileInfo(staged).absolutePath());
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write %1").arg(staged),
                        {ufkNotWritable, 0, e.Name, out.errorString()});
        TSha256 hash;
        qint64 received = 0;
        bool tooLong = false, writeFailed = false;
        QString writeError;
        TFetchError fetch;
        if (Progress)
            Progress(e.Name, e.Size, 0);
        const bool ok = transport->Fetch(
            e.Url,
            [&](const char* Data, qint64 Size) {
                // The stream is cut as soon as it passes the listed size, so the bytes on disk
                // never exceed what the space check allowed.
                if (received + Size > e.Size) {
                    tooLong = true;
                    return false;
                }
                if (out.write(Data, Size) != Size) {
                    writeFailed = true;
                    writeError = out.errorString();
                    return false;
                }
                // The hash covers exactly the bytes written, and only once they were written.
                hash.Add(Data, Size);
                received += Size;
                if (Progress)
                    Progress(e.Name, e.Size, received);
                return true;
            },
            FCancel, fetch);
        out.close();
        // The cancel flag is checked first, so a fetch aborted by Cancel is not reported as a
        // network or size fault.
        if (FCancel.load())
            return fail(QStringLiteral("cancelled"), {ufkCancelled, 0, e.Name, {}});
        if (tooLong)
            return fail(QStringLiteral("%1: more than the listed %2 bytes").arg(e.Name).arg(e.Size),
                        {ufkSize, 0, e.Name, {}});
        if (writeFailed)
            return fail(QStringLiteral("%1: staging write failed").arg(e.Name),
                        {ufkNotWritable, 0, e.Name, writeError});
        if (!ok)
            return fail(QStringLiteral("%1: %2").arg(transport->Describe(e.Url), fetch.Text),
                        FetchFailure(fetch, e.Name));
        // The sink prevents any excess, so a mismatch here means the file arrived short.
        if (received != e.Size)
            return fail(QStringLiteral("%1: %2 bytes instead of %3").arg(e.Name).arg(received).arg(e.Size),
                        {ufkSize, 0, e.Name, {}});
        if (hash.Final() != e.Sha256)
            return fail(QStringLiteral("%1: SHA-256 differs from the control file").arg(e.Name),
                        {ufkHash, 0, e.Name, {}});
        // The lock is taken briefly per file, so CompletedSize sees progress between files.
        std::lock_guard<std::mutex> relock(FLock);
        FCompleted += e.Size;
    }
    std::lock_guard<std::mutex> relock(FLock);
    FDownloaded = true;
    return 0;
}

// Each progress call is posted to the engine's thread, and the worker never waits for it. The
// values are captured by copy, and the QPointer check drops calls that arrive after the engine is
// gone.
void TUpdateEngine::GetFileUpdatesAsync(TUpdateFileProgress Progress, TUpdateDone Done) {
    QPointer<TUpdateEngine> self(this);
    // Progress reaches the main thread as queued calls; the worker never waits for it.
    TUpdateFileProgress queued = [this, self, Progress](const QString& Name, qint64 Size, qint64 Position) {
        if (!Progress)
            return;
        QMetaObject::invokeMethod(
            this,
            [self, Progress, Name, Size, Position] {
                if (self)
                    Progress(Name, Size, Position);
            },
            Qt::QueuedConnection);
    };
    RunOnWorker([this, queued] { return GetFileUpdates(queued); }, std::move(Done));
}

// Only sets the flag and does not join. A running fetch sees it at its next check, and
// UpdateActions refuses to install after it.
void TUpdateEngine::Cancel() {
    FCancel = true;
}

// Returns 1 when nothing was downloaded whole or the run was cancelled, and 2 when the installer
// failed. The list passed to the installer is built from the current selection in FFiles.
int TUpdateEngine::UpdateActions() {
    std::unique_lock<std::mutex> lock(FLock);
    TUpdateInstaller installer(FProgramFolder);
    if (!FDownloaded || FCancel.load()) {
        // Nothing is installed unless every file arrived whole and checked.
        lock.unlock();
        installer.DropStaging();
        return 1;
    }
    QList<TUpdateInstallFile> files;
    for (const TUpdateFileEntry& e : FFiles)
        if (e.Selected)
            files.append({e.Name, e.Executable});
    lock.unlock();
    QString error;
    const bool ok = installer.Install(files, error);
    // Staging is dropped after the install whether or not it succeeded.
    installer.DropStaging();
    lock.lock();
    FDownloaded = false;
    // FInstalled requires at least one installed file, and AppNeedsRestart depends on it. Clearing
    // FDownloaded keeps a second call from installing again.
    FInstalled = ok && !files.isEmpty();
    if (!ok) {
        FLastError = error;
        FLastFailure = {ufkNotWritable, 0, {}, error};
        qCWarning(lcRemote).noquote() << "update: install failed and was undone:" << error;
        return 2;
    }
    qCInfo(lcRemote).noquote() << "update: installed" << files.size() << "files of version"
                               << FControl.Version;
    return 0;
}

void TUpdateEngine::StopConnection() {
    std::lock_guard<std::mutex> lock(FLock);
    FConnected = false;
}

// A restart is needed only when something was installed and the control file asks for one.
bool TUpdateEngine::AppNeedsRestart() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FInstalled && FControl.Restart != uprsNone;
}

bool TUpdateEngine::SilentRestart() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FControl.Restart == uprsSilent;
}

void TUpdateEngine::DoRestart() {
    if (FRestartRequest)
        FRestartRequest();
}

QString TUpdateEngine::TempDir() {
    // The folder is made on first use and kept for the engine's lifetime; QTemporaryDir removes it
    // on destruction by default. A failed creation is reset, so a later call tries again.
    if (!FTempDir) {
        // QTemporaryDir makes its folder with mode 0700: nobody else can place a link there.
        FTempDir = std::make_unique<QTemporaryDir>();
        if (!FTempDir->isValid())
            FTempDir.reset();
    }
    return FTempDir ? FTempDir->path() : QString();
}

QString TUpdateEngine::LastError() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLastError;
}

TUpdateFailure TUpdateEngine::LastFailure() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLastFailure;
}

// Runs the wizard's steps synchronously. The version check runs only after a successful control
// file read, and codes 11 and 6 count as a newer version. The two early returns leave without
// calling StopConnection.
bool TUpdateEngine::NewVersionAvailable() {
    if (StartConnection() != 0)
        return false;
    if (IsFTP() && FTPConnect() != 0)
        return false;
    const bool found = GetControlFile() == 0 && [this] {
        const int code = DoVersionCheck();
        return code == 11 || code == 6;
    }();
    StopConnection();
    return found;
}
