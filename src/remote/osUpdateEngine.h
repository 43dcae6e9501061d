#pragma once
// The update engine: connects to the configured source, reads and verifies the control
// file, compares versions, downloads the chosen files into staging (each checked for size
// and SHA-256 as it arrives), installs them and asks for the restart. The wizard drives it
// through IUpdateEngine; the manager's worker asks NewVersionAvailable. One mutex guards
// the engine's state; a cancel flag ends a running transfer at once. Long transfers run
// on a worker and report to the main thread by queued calls.

#include "osUpdateControlFile.h"
#include "osUpdateInstaller.h"
#include "osUpdateTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Why the last control-file read, download or install failed, for the operator's words.
enum TUpdateFailureKind {
    ufkNone,
    ufkNoSource,     // neither the build nor "update.xml" names where updates come from
    ufkUnreachable,  // the server was not reached or stopped answering (Detail: the network's words)
    ufkHttpStatus,   // the server refused a file (HttpStatus)
    ufkNoSignature,  // the control file's signature could not be fetched (Detail)
    ufkBadSignature, // the signature does not match the control file
    ufkNoUpdateKey,  // the program carries no key to check a signature with
    ufkSize,         // File is longer or shorter than listed, or the control file too long
    ufkNoSpace,      // the listed sizes do not fit (File: the largest, Size: its listed size)
    ufkHash,         // File's SHA-256 differs from the listed one
    ufkNotWritable,  // the program folder or its staging cannot be written (Detail)
    ufkInvalid,      // the control file cannot be used (Detail)
    ufkCancelled,
    ufkOther, // Detail
};

struct TUpdateFailure {
    TUpdateFailureKind Kind = ufkNone;
    int HttpStatus = 0;
    QString File;
    QString Detail;
    qint64 Size = 0;
    // Bytes the update needs beside the program (-1: more than a number holds) and bytes free.
    qint64 Needed = 0;
    qint64 Free = 0;
};

// File progress: name, its size, its received bytes.
using TUpdateFileProgress = std::function<void(const QString& Name, qint64 Size, qint64 Position)>;
using TUpdateDone = std::function<void(int Result)>;

class IUpdateEngine {
public:
    virtual ~IUpdateEngine() = default;
    virtual bool IsFTP() const = 0;
    // The folder the update installs into.
    virtual QString ProgramFolder() const = 0;
    virtual int StartConnection() = 0;
    virtual int FTPConnect() = 0;
    // Fetches the control file on a worker; Done (main thread) gets 0 when it was read and
    // verified, non-zero otherwise.
    virtual void GetControlFileAsync(TUpdateDone Done) = 0;
    virtual int DoVersionCheck() = 0;
    virtual QDate CurVersionDate() const = 0;
    virtual QDateTime NewVersionDate() const = 0;
    virtual bool NewVersionHasTime() const = 0;
    virtual QString CurVersionInfo() const = 0;
    virtual QString NewVersionInfo() const = 0;
    virtual QString UpdateDescription() const = 0;
    virtual int HandleActions() = 0;
    virtual QByteArray GetWhatsNewStream() const = 0;
    virtual QByteArray GetEULAStream() const = 0;
    virtual void GetFileDetails() = 0;
    virtual void ProcessFileDetails() = 0;
    virtual QList<TUpdateFileEntry>& FileList() = 0;
    virtual qint64 TotalSize() const = 0;
    virtual qint64 CompletedSize() const = 0;
    // Downloads the selected files on a worker; Progress and Done on the main thread.
    // Done gets 0 when every file arrived whole and checked, -1 otherwise.
    virtual void GetFileUpdatesAsync(TUpdateFileProgress Progress, TUpdateDone Done) = 0;
    virtual void Cancel() = 0;
    virtual bool Cancelled() const = 0;
    // Installs the downloaded files; 0 on success.
    virtual int UpdateActions() = 0;
    virtual void StopConnection() = 0;
    virtual bool AppNeedsRestart() const = 0;
    virtual bool SilentRestart() const = 0;
    virtual void DoRestart() = 0;
    // The engine's private temporary folder (mode 0700), empty when none could be made.
    virtual QString TempDir() = 0;
    // What the last failure said, in the log's words, for the failure dialog's details.
    virtual QString LastError() const = 0;
    // Why the last control-file read, download or install failed.
    virtual TUpdateFailure LastFailure() const = 0;
};

// The program's restart after an install: the desktop writes its files and leaves the
// event loop; main() then starts the new program and watches it (see the installer).
using TUpdateRestartRequest = std::function<void()>;

class TUpdateEngine : public QObject, public IUpdateEngine {
    Q_OBJECT
public:
    TUpdateEngine();
    ~TUpdateEngine() override;

    // Configuration (main thread, while no transfer runs).
    void SetSource(const TUpdateSource& Source, const QString& ControlFileName);
    void SetProgramFolder(const QString& Folder);
    void SetPublicKey(const QByteArray& Key);
    void SetCurrentVersion(const QString& Version, const QDate& BuildDate);
    void SetRestartRequest(TUpdateRestartRequest Request);
    TUpdateSource Source() const;

    // Synchronous forms, on any thread.
    int GetControlFile();
    int GetFileUpdates(const TUpdateFileProgress& Progress);
    // Connects, reads the verified control file and checks the version (the manager's
    // background check): true for a newer version.
    bool NewVersionAvailable();
    // Ends a running transfer and waits for the worker.
    void StopWorker();

    bool IsFTP() const override;
    QString ProgramFolder() const override;
    int StartConnection() override;
    int FTPConnect() override;
    void GetControlFileAsync(TUpdateDone Done) override;
    int DoVersionCheck() override;
    QDate CurVersionDate() const override;
    QDateTime NewVersionDate() const override;
    bool NewVersionHasTime() const override;
    QString CurVersionInfo() const override;
    QString NewVersionInfo() const override;
    QString UpdateDescription() const override;
    int HandleActions() override { return 0; }
    QByteArray GetWhatsNewStream() const override;
    QByteArray GetEULAStream() const override;
    void GetFileDetails() override;
    void ProcessFileDetails() override;
    QList<TUpdateFileEntry>& FileList() override { return FFiles; }
    qint64 TotalSize() const override;
    qint64 CompletedSize() const override;
    void GetFileUpdatesAsync(TUpdateFileProgress Progress, TUpdateDone Done) override;
    void Cancel() override;
    bool Cancelled() const override { return FCancel.load(); }
    int UpdateActions() override;
    void StopConnection() override;
    bool AppNeedsRestart() const override;
    bool SilentRestart() const override;
    void DoRestart() override;
    QString TempDir() override;
    QString LastError() const override;
    TUpdateFailure LastFailure() const override;

private:
    void RunOnWorker(std::function<int()> Work, TUpdateDone Done);
    // A file of at most the control file's size, whole; the failure (none when it came)
    // with the log's words in Error.
    TUpdateFailure FetchSmall(IUpdateTransport& T, const QString& Path, QByteArray& Out, QString& Error);
    TUpdateFailure FetchFailure(const TFetchError& Error, const QString& File) const;
    static qint64 FreeSpace(const QString& Folder);

    mutable std::mutex FLock;
    TUpdateSource FSource;
    QString FControlFileName = QStringLiteral("zelvane.inf");
    QString FProgramFolder;
    QByteArray FPublicKey;
    QString FCurrentVersion;
    QDate FCurrentDate;
    TUpdateRestartRequest FRestartRequest;
    bool FConnected = false;
    bool FHaveControl = false;
    TUpdateControlFile FControl;
    QList<TUpdateFileEntry> FFiles;
    qint64 FCompleted = 0;
    bool FDownloaded = false;
    bool FInstalled = false;
    QString FLastError;
    TUpdateFailure FLastFailure;
    std::atomic<bool> FCancel{false};
    std::thread FWorker;
    std::unique_ptr<QTemporaryDir> FTempDir;
};
