#pragma once
// Firmware packages: password-protected ZIP archives in the user data folder's
// "firmware" folder, each with a description "update.xml", a change log "update.rtf"
// and the images for the board. This is the read-only archive view and the list side
// of the firmware manager: scan, accept or reject, sort, newest release for a board.
// The package password comes from the installation settings file; without it no
// package is listed.
//
// The download of one package into the board runs on a worker thread of the manager
// with a board connection object of its own (never the polling thread's): connect,
// checks, save of the parameter set, reset, operating system, PLD, application,
// EtherCAT files, restart, restore of the parameter set, alarms cleared.

#include "osSysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct zip;
class TTargetKavro;
class TThreadWrapper;

// A read-only view of one archive.
class TZipFileSystem {
public:
    // Opens the archive with the password; raises EException on failure.
    TZipFileSystem(const QString& fileName, const QString& password);
    ~TZipFileSystem();
    TZipFileSystem(const TZipFileSystem&) = delete;
    TZipFileSystem& operator=(const TZipFileSystem&) = delete;

    bool FileExists(const QString& fileName) const;
    // The decrypted, decompressed contents of the entry; null when that fails.
    std::unique_ptr<QByteArray> CreateMemoryStreamFromFile(const QString& fileName) const;

    // The archive opens with the password, has an entry and its first entry
    // extracts to more than 0 bytes.
    static bool IsPasswordValid(const QString& fileName, const QString& password);
    // The file opens as a plain ZIP archive.
    static bool IsZFSFile(const QString& fileName);

private:
    zip* FZFS = nullptr;
};

struct TFirmwareHardwareInfo {
    int ID = 0;
    QString UpdateBIN;
    QString UpdateFRW;
    QString UpdatePLD;
    QString UpdateEBK;
    QString UpdateENI;

    void Init() { *this = TFirmwareHardwareInfo(); }
};

struct TFirmwareInfo {
    QString FileName;
    QString Changelog; // the text of "update.rtf", RTF markup included
    int InterfaceLevel = 0;
    int Version = 0;
    int Release = 0;
    int Beta = 0;
    int CPUID = 0;
    int CustomerID = 0;
    int SerialNumber = 0;
    QString ProjectID;
    QString ProductName;
    QString UpdateRTF;
    QList<TFirmwareHardwareInfo> HardwareInfos;

    void Init() { *this = TFirmwareInfo(); }
};
using PFirmwareInfo = TFirmwareInfo*;

// The steps of a download, in their order.
enum TDownloadPhase {
    dwlp_None,
    dwlp_Connecting,
    dwlp_Checkings,
    dwlp_SaveSettings,
    gwlp_ResetCPU,
    gwlp_DownloadFirmware,
    gwlp_DownloadPLD,
    gwlp_DownloadKavro,
    gwlp_DownloadDATASTORE,
    dwlp_RestartCPU,
    dwlp_WriteData,
    dwlp_ValidateData,
    dwlp_Finished,
    dwlp_Error // never entered by a download; idle like dwlp_None and dwlp_Finished
};

class TFirmwareManager;
// Progress display: Percent -1 busy without a figure, 0..100 a transfer's progress;
// Visible false hides it.
using TDownloadAnimationEvent = std::function<void(TFirmwareManager* Sender, bool Visible, int Percent)>;
// One HTML log line; SameLine replaces the last line instead of adding one.
using TDownloadPhaseEvent = std::function<void(TFirmwareManager* Sender, const QString& Text, bool SameLine)>;
// The run has ended: Success, and the final text ("Update firmware accomplished !" or
// the error, without HTML).
using TDownloadFinishedEvent =
    std::function<void(TFirmwareManager* Sender, bool Success, const QString& Message)>;

// The list side of the firmware manager (built and read on the thread that owns it)
// and the download.
class TFirmwareManager {
public:
    // The package password of the installation settings.
    TFirmwareManager();
    virtual ~TFirmwareManager();

    void SetPackagePassword(const QString& password) { FPassword = password; }
    QString PackagePassword() const { return FPassword; }

    // Rebuilds the list from the "*.zip" files of the folder.
    void UpdateList(const QString& path);
    int Count() const { return static_cast<int>(FList.size()); }
    // Null outside 0 .. Count() - 1.
    PFirmwareInfo Infos(int index) const;

    // The highest release of the non-beta packages in the folder with exactly this CPU
    // id and version; 0 when there is none or on any error.
    static int GetLatestFirmware(const QString& path, int cpuID, int version);

    // Reads one package; false when it is rejected.
    bool ReadPackage(const QString& fileName, TFirmwareInfo& info) const;
    // One entry of one package, or null.
    std::unique_ptr<QByteArray> ExtractFile(const QString& packageFileName, const QString& entryName) const;

    // ---- Download ----
    // Starts the download of Infos(Index) to the board at ResourceIP ("a.b.c.d", a
    // port in it is ignored: the programming port 5001 is used). Call on the owner's
    // thread, while DownloadIdle(), after disconnecting the shared board connection.
    // A running download is stopped first, so never from inside a download event.
    void StartDownloadFirmware(int Index, const QString& ResourceIP);
    // Asks a running download to stop and waits for its end (serving the hand-overs
    // it makes to the main thread meanwhile). Nothing when none runs. Never from
    // inside one of the download events: the run waits for that event to return.
    void StopDownloadFirmware();
    // The current step; read from any thread.
    TDownloadPhase Phase() const;
    static bool IsIdlePhase(TDownloadPhase Phase) {
        return Phase == dwlp_None || Phase == dwlp_Finished || Phase == dwlp_Error;
    }
    bool DownloadIdle() const { return IsIdlePhase(Phase()); }

    // Where the saved parameter set is also written ("settings-last-update.xml" of the
    // machine folder); empty writes no file.
    QString SettingsBackupFileName() const;
    void SetSettingsBackupFileName(const QString& Value);
    // Folder of the temporary transfer files (the system's temporary folder by default).
    QString TemporaryFolder() const;
    void SetTemporaryFolder(const QString& Value);
    // A pre-release build: the save and the write-back of the parameter set skip a
    // row the board does not answer (the opener passes the build's flag).
    bool PreRelease() const { return FPreRelease.load(); }
    void SetPreRelease(bool Value) { FPreRelease = Value; }
    // The board port of the download; 5001 always, tests aside.
    int DownloadPort() const { return FDownloadPort; }
    void SetDownloadPort(int Value) { FDownloadPort = Value; }

    // Events, called on the main thread with the download thread waiting. Set them
    // while no download runs.
    TDownloadAnimationEvent OnDownloadAnimation;
    TDownloadPhaseEvent OnDownloadPhase;
    TDownloadFinishedEvent OnDownloadFinished;

    // The program-clock time a step wait of the running download waits for, or -1
    // when it is not in such a wait (tests move a manual clock to it).
    int64_t WaitingUntil() const { return FWaitingUntil.load(); }

private:
    class TDownloadRun;
    friend class TDownloadRun;
    void SetPhase(TDownloadPhase Value);
    void DownloadThreadMain(TThreadWrapper* Thread);

    QList<std::shared_ptr<TFirmwareInfo>> FList;
    QString FPassword;

    mutable TSmartCriticalSection FLock; // phase and the download texts
    TDownloadPhase FPhase = dwlp_None;
    int FDownloadInfoIndex = 0;
    std::shared_ptr<TFirmwareInfo> FDownloadInfo; // the record the run was started with
    QString FDownloadResourceIP;
    QString FSettingsBackupFileName;
    QString FTemporaryFolder;
    int FDownloadPort = 5001;
    std::atomic<bool> FPreRelease{false};
    std::atomic<int64_t> FWaitingUntil{-1};
    std::unique_ptr<TTargetKavro> FTargetKavro;
    std::unique_ptr<TThreadWrapper> FDownloadThread;
};

// The change log's bytes as text: UTF-16 little-endian when it is that (a byte-order
// mark, or zero high bytes), otherwise 8-bit Windows-1252, which is what RTF is.
QString DecodeChangelog(const QByteArray& data);
// The readable text of an RTF document: control words, destinations such as the font
// and colour tables, and groups marked "\*" removed; paragraphs become line breaks.
QString RtfToPlainText(const QString& rtf);
