// The download of one firmware package into the board, on a worker thread of the
// firmware manager with a board connection of its own.

#include "osFirmwarePackages.h"

#include "osAtomicFile.h"
#include "osBoardSymbols.h"
#include "osClock.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osDialogUtils.h"
#include "osInstallationSettings.h"
#include "osLinkLog.h"
#include "osNetDiscovery.h"
#include "osSignals.h"
#include "osTargetKavro.h"
#include "osTranslate.h"
#include "osTThreadWrapper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

// HTML colour codes for the step lines: orange for work in progress, blue for OK, red for warnings
// and the final failure.
const char* const kOrange = "FF8040";
const char* const kBlue = "0000FF";
const char* const kRed = "FF0000";

// How long a step wait sleeps between looks at the clock and the stop request.
constexpr int kWaitSliceMs = 2;
// After "GZ" the board needs this long before it can be reached again.
constexpr int64_t kResetWaitMs = 3100;
// Most steps end by waiting until this long has passed since the step began (see Wait), not this
// long after the work itself.
constexpr int64_t kStepWaitMs = 3000;
constexpr int64_t kRestartWaitMs = 5000;
// Pause between two tries to reach a board that is restarting.
constexpr int kBoardRetryMs = 100;

// Most significant byte first: 1000 becomes the bytes 00 00 03 E8.
QByteArray BigEndian32(uint32_t v) {
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

// The value is cast to unsigned, so -1 gives FFFFFFFF and 255 gives 000000FF. Upper case, to match
// the board's answer text in Checkings.
QString Hex8(int value) {
    return QStringLiteral("%1").arg(uint32_t(value), 8, 16, QLatin1Char('0')).toUpper();
}

// Ends the run: Text is the translated error text; Stopped when the stop was asked.
struct TRunEnd {
    QString Text;
    bool Stopped = false;
};

} // namespace

// ------------------------------------------------------------------------------ run

// One download run, on the download thread.
class TFirmwareManager::TDownloadRun {
public:
    // K is the manager's FTargetKavro, which StartDownloadFirmware creates fresh before every run.
    TDownloadRun(TFirmwareManager& Manager, TThreadWrapper& Thread)
        : M(Manager), T(Thread), K(*Manager.FTargetKavro) {}

    void Execute();

private:
    // Hand-overs to the main thread; a main thread that is gone is not waited for.
    void Synchronize(const std::function<void()>& fn) {
        // An exception from the hand-over is logged and swallowed, so a failed UI callback never
        // ends the run.
        try {
            T.SynchronizeMethod(fn);
        } catch (...) {
            qCWarning(lcLink).noquote() << "TDownloadRun::Synchronize:" << CurrentExceptionText();
        }
    }
    void Animation(bool Visible, int Percent) {
        if (M.OnDownloadAnimation)
            Synchronize([&] { M.OnDownloadAnimation(&M, Visible, Percent); });
    }
    void PhaseLine(const QString& Text, bool SameLine) {
        if (M.OnDownloadPhase)
            Synchronize([&] { M.OnDownloadPhase(&M, Text, SameLine); });
    }
    void Line(const QString& Colour, const QString& Word, bool SameLine) {
        // FTitle is followed by Word in the given colour. SameLine asks the receiver to append to
        // the current line rather than start a new one.
        PhaseLine(QStringLiteral("%1<FONT color=\"#%2\">%3</FONT>").arg(FTitle, Colour, Word), SameLine);
    }
    // A step's first line.
    void Begin(const char* Title, const char* Word) {
        // Resets the step clock, so later Wait calls in this step count from here.
        FTitle = ZTr(Title);
        NoteStepTime();
        Line(QLatin1String(kOrange), ZTr(Word), false);
    }
    void Progress(const char* Word) { Line(QLatin1String(kOrange), ZTr(Word), true); }
    void Warning(const char* Word) { Line(QLatin1String(kRed), ZTr(Word), true); }
    void Ok() { Line(QLatin1String(kBlue), ZTr("OK"), true); }

    // TRunEnd is caught only in Execute, so a Fail anywhere ends the whole run.
    [[noreturn]] void Fail(const char* Text) { throw TRunEnd{ZTr(Text), false}; }
    void StopCheck() {
        if (T.Terminated())
            throw TRunEnd{ZTr("Download firmware stopped by user !"), true};
    }
    void NoteStepTime() { FStepTime = MonotonicMilliseconds(); }
    // Sleeps until the program clock reaches Until, watching the stop request.
    void WaitUntil(int64_t Until) {
        M.FWaitingUntil = Until;
        try {
            while (MonotonicMilliseconds() < Until) {
                StopCheck();
                SleepMilliseconds(kWaitSliceMs);
            }
        } catch (...) {
            M.FWaitingUntil = -1;
            throw;
        }
        M.FWaitingUntil = -1;
    }
    // If the step already took longer than Ms, the loop in WaitUntil never runs and no stop check
    // happens.
    void Wait(int64_t Ms) { WaitUntil(FStepTime + Ms); }
    void SleepWatching(int Ms) {
        // Sleeps in 2 ms slices with a stop check before each one, so 100 ms makes 50 checks.
        for (int slept = 0; slept < Ms; slept += kWaitSliceMs) {
            StopCheck();
            SleepMilliseconds(kWaitSliceMs);
        }
    }

    // An exception counts as result 1, so callers handle it like any failed send.
    int16_t Send(const QString& Command, const QString& Data) {
        try {
            return K.KavroPC()->SendString(Command, Data);
        } catch (...) {
            qCWarning(lcLink).noquote() << "TDownloadRun::Send:" << CurrentExceptionText();
            return 1;
        }
    }
    QString Answer() const { return K.KavroPC()->GetKvrAnsw(); }
    // A board answer that begins with '?' is taken as a refusal of the command.
    bool AnswerRefused() const { return Answer().startsWith(QLatin1Char('?')); }
    int LinkError() const { return K.KavroPC()->Device()->ErrorCode(); }

    // Retries until the board answers "TC" or the stop is asked; no other limit.
    void WaitForBoard() {
        // Each failed "TC" closes the link, pauses 100 ms while still watching for a stop, and
        // reconnects before the next try.
        for (;;) {
            StopCheck();
            if (Send(QStringLiteral("TC"), QString()) == 0)
                return;
            K.Disconnect();
            SleepWatching(kBoardRetryMs);
            K.Connect();
        }
    }
    // "GZ", then the board restarts: the link is closed and reopened once it is back.
    bool ResetBoard() {
        // The reset wait is counted from the moment "GZ" was sent, not from the start of the step.
        if (Send(QStringLiteral("GZ"), QString()) != 0)
            return false;
        const int64_t sent = MonotonicMilliseconds();
        K.Disconnect();
        WaitUntil(sent + kResetWaitMs);
        return true;
    }

    // Writes the file to the temporary folder, sends it in parts and deletes it.
    bool TransferFile(const QByteArray& Contents);
    bool SendImage(const QByteArray& Image, bool OperatingSystem);
    bool StartUpdate(bool OperatingSystem);
    bool SendEtherCATFile(const QString& EntryName);
    void UpdateImageStep(bool OperatingSystem);
    // The question's Continue; anything else (Abort, or the dialog closed) stops.
    bool AskContinue(const char* Title, const char* Content, const char* Details);

    void Connecting();
    void Checkings();
    void SaveSettings();
    void ResetCPU();
    void DownloadKavro();
    void DownloadDatastore();
    void RestartCPU();
    void WriteData();
    void ValidateData();

    TFirmwareManager& M;
    TThreadWrapper& T;
    TTargetKavro& K;
    QString FTitle;
    int64_t FStepTime = 0;
    std::shared_ptr<TFirmwareInfo> FInfo;
    TFirmwareHardwareInfo FHardware;
    std::unique_ptr<QByteArray> FAppImage, FOSImage, FPLDImage;
    std::unique_ptr<TControllerSettings> FSettings;
    bool FSettingsSaved = false;
};

bool TFirmwareManager::TDownloadRun::TransferFile(const QByteArray& Contents) {
    // A percent of -1 shows the busy animation until the first progress value arrives.
    Animation(true, -1);
    QString folder = M.TemporaryFolder();
    // A fresh UUID name with the .zsf extension, so two runs never share a temporary file.
    const QString fileName =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zsf"));
    // Back to busy at the end, after the temporary file is gone.
    struct TBusy {
        TDownloadRun* Run;
        ~TBusy() {
            try {
                Run->Animation(true, -1);
            } catch (...) {
                qCWarning(lcLink).noquote() << "TDownloadRun::TransferFile (busy):" << CurrentExceptionText();
            }
        }
    } busy{this};
    // The temporary file goes whatever the outcome, a stop included.
    struct TRemove {
        QString Name;
        ~TRemove() { QFile::remove(Name); }
    } remove{fileName};
    // When the write fails, the TRemove destructor still deletes whatever was written.
    if (!WriteFileAtomic(fileName, Contents))
        return false;
    TTCPBin01* device = K.KavroPC()->Device();
    int percent = -1;
    uint8_t r;
    try {
        // Returns sig_MoreToCome while parts remain. Each part is followed by a stop check, and
        // the animation is updated only when the percentage changes.
        while ((r = device->SendFileProgress(fileName)) == sig_MoreToCome) {
            StopCheck();
            if (device->FileProgress() != percent) {
                percent = device->FileProgress();
                Animation(true, percent);
            }
        }
    } catch (const TRunEnd&) {
        // A stop is passed on to Execute. The TRemove and TBusy destructors still run on the way
        // out.
        throw;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TDownloadRun::TransferFile:" << CurrentExceptionText();
        return false;
    }
    // Success needs both the final result 0 and no error left on the device.
    if (r != 0 || device->ErrorCode() != 0)
        return false;
    Animation(true, 100);
    return true;
}

bool TFirmwareManager::TDownloadRun::SendImage(const QByteArray& Image, bool OperatingSystem) {
    // 32 upper-case hex characters, compared with the board's confirmation below.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(Image, QCryptographicHash::Md5).toHex()).toUpper();
    // The file is a four-character tag, the image size in four big-endian bytes, then the image. A
    // 1000-byte OS image starts "MF21" 00 00 03 E8.
    QByteArray file = OperatingSystem ? QByteArrayLiteral("MF21") : QByteArrayLiteral("MF22");
    file += BigEndian32(uint32_t(Image.size()));
    file += Image;
    if (!TransferFile(file))
        return false;
    if (Send(QStringLiteral("MF"), OperatingSystem ? QStringLiteral("3431") : QStringLiteral("3432")) != 0 ||
        AnswerRefused())
        return false;
    // The board confirms what it received with the image's MD5.
    return Answer().mid(6, 32) == digest;
}

bool TFirmwareManager::TDownloadRun::StartUpdate(bool OperatingSystem) {
    // The update command is sent only if the board first answered "TC".
    bool ok = Send(QStringLiteral("TC"), QString()) == 0;
    if (ok)
        ok = Send(QStringLiteral("MF"), OperatingSystem ? QStringLiteral("3531") : QStringLiteral("3532")) ==
                 0 &&
             !AnswerRefused();
    Send(QStringLiteral("TC"), QString()); // the board is restarting: its answer does not count
    return ok;
}

bool TFirmwareManager::TDownloadRun::SendEtherCATFile(const QString& EntryName) {
    // A null result means the entry could not be extracted, and the caller fails the step.
    const std::unique_ptr<QByteArray> data = M.ExtractFile(FInfo->FileName, EntryName);
    if (!data)
        return false;
    // Layout: tag "MS12", the data size in four big-endian bytes (the name is not counted), the
    // entry name, '|', then the data.
    QByteArray file = QByteArrayLiteral("MS12");
    file += BigEndian32(uint32_t(data->size()));
    // Entry names are 8-bit text on the board: Latin-1, anything beyond it as '?'.
    QByteArray name;
    // For example "é" (U+00E9) is kept as one byte, while "€" becomes '?'.
    for (QChar c : EntryName)
        name.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    file += name;
    file += '|';
    file += *data;
    return TransferFile(file);
}

bool TFirmwareManager::TDownloadRun::AskContinue(const char* Title, const char* Content,
                                                 const char* Details) {
    // The answer starts as cancelled, so a hand-over that fails before the dialog runs counts as
    // Abort.
    int answer = TaskDialogCancelled;
    const QString title = ZTr(Title), content = ZTr(Content), details = ZTr(Details);
    Synchronize([&] {
        answer = ShowCustomMessage(title, ZTr("Select Desired Option:"), content, details,
                                   {ZTr("Continue"), ZTr("Abort")}, tiQuestion);
    });
    return answer == TaskDialogFirstButtonResult;
}

void TFirmwareManager::TDownloadRun::Connecting() {
    Begin("Get connection with CNC Board: ", "connecting");
    TNetURI uri;
    // Only the host part of the resource text is used. The port is always FDownloadPort.
    if (!uri.InitFromString(M.FDownloadResourceIP))
        Fail("Invalid IP address.");
    TTCPBin01* device = K.KavroPC()->Device();
    device->SetTCPHost(uri.Host);
    // Firmware goes through the programming port only, whatever the text says.
    device->SetTCPPort(M.FDownloadPort);
    K.Connect();
    // The connection state is checked once. A failure ends the run without a retry.
    if (K.ErrorCode() != 0)
        Fail("Error during CNC Board connection !");
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::Checkings() {
    Begin("Check requirements: ", "checking connected board");
    // FInfo is null when StartDownloadFirmware was given an index with no package.
    if (!FInfo)
        Fail("Update package not compatible !");
    bool found = false;
    // The first hardware entry whose ID matches the board's is used.
    for (const TFirmwareHardwareInfo& h : FInfo->HardwareInfos) {
        if (h.ID == K.ApplicationInfo().HardwareID) {
            FHardware = h;
            found = true;
            break;
        }
    }
    if (!found)
        Fail("Update package not compatible !");
    FAppImage = M.ExtractFile(FInfo->FileName, FHardware.UpdateBIN);
    FOSImage = M.ExtractFile(FInfo->FileName, FHardware.UpdateFRW);
    FPLDImage = M.ExtractFile(FInfo->FileName, FHardware.UpdatePLD);
    // All three images must be extractable, even those of steps that might not be needed.
    if (!FAppImage || !FOSImage || !FPLDImage)
        Fail("Update package not compatible !");

    // Sends the bootloader query and fails on a link error or a refusal.
    if (Send(QStringLiteral("MF"), QStringLiteral("3030")) != 0 || LinkError() != 0 || AnswerRefused())
        Fail("Board bootloader not compatible !");
    {
        // The answer after its first two characters is hex text. Decoded, its third byte must be
        // the character '1'.
        const QByteArray text = QByteArray::fromHex(Answer().mid(2).toLatin1());
        if (text.size() < 3 || text[2] != '1')
            Fail("Board bootloader not compatible !");
    }

    if (Send(QStringLiteral("IB"), QString()) != 0 || Answer().size() < 4)
        Fail("Board info recovering error !");
    {
        bool ok = false;
        // Characters 2 and 3 of the "IB" answer are read as a hex CPU ID. Non-hex text fails as a
        // recovery error, not as a mismatch.
        const uint32_t cpu = Answer().mid(2, 2).toUInt(&ok, 16);
        if (!ok)
            Fail("Board info recovering error !");
        if (int64_t(cpu) != int64_t(FInfo->CPUID))
            Fail("Connected board is not a valid CNC Board !");
    }

    // The answer must have at least 70 characters, so the fields at 22 and 62 can be read.
    if (Send(QStringLiteral("MF10"), QString()) != 0 || Answer().size() < 70)
        Fail("Board info recovering error !");
    // Characters 62 to 69 must equal the package customer ID as 8 upper-case hex digits.
    if (Answer().mid(62, 8) != Hex8(FInfo->CustomerID))
        Fail("Connected board is not a valid CNC Board !");
    // A package serial number of 0 matches any board. Otherwise characters 22 to 29 must equal it.
    if (FInfo->SerialNumber != 0 && Answer().mid(22, 8) != Hex8(FInfo->SerialNumber))
        Fail("Connected board is not a valid CNC Board !");

    // This check runs only after every identity check has passed.
    if (K.KavroPC()->Device()->ConnectionType() != kvct_Prog)
        Fail("Firmware update needs of a resource configured with PROG port (IP:5001) !");
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::SaveSettings() {
    Begin("Save CNC Board data settings: ", "saving");
    const QString project = K.ApplicationInfo().ProjectID;
    // Settings are saved only when the board is in mode 3 and runs one of the two listed projects.
    // Every other case falls through to the warning at the end of this step.
    FSettingsSaved = K.GetKavroMode() == 3 &&
                     (project == QLatin1String("ZelvaneCNC-1") || project == QLatin1String("ZelvaneCNC-A"));
    // A board whose interface level is newer than the settings version is not read. The operator
    // chooses between continuing with defaults and aborting.
    if (FSettingsSaved && K.ApplicationInfo().InterfaceLevel > FSettings->Version()) {
        FSettingsSaved = false;
        Wait(kStepWaitMs);
        Warning("Interface Level not compatible");
        if (!AskContinue(
                "Inteface Level not Compatible",
                "The CNC Board has an Interface Level greater than what supported by this software so "
                "data settings will not saved.",
                "You can continue, but after download settings are to base value, or Abort download "
                "firmware procedure.\\n\\nContinue: Download without save/restore data settings.\\nAbort: "
                "Stop download firmware procedure."))
            Fail("Download firmware aborted by user !");
        // FSettingsSaved stays false, so WriteData later writes the defaults.
        return;
    }
    if (FSettingsSaved) {
        NoteStepTime();
        Progress("uploading symbols");
        // Symbols must be loaded before LoadFromTarget can read the set.
        if (K.LoadSymbols(QString(), true) != 0)
            Fail("Error during CNC Board symbols uploading !");
        Wait(kStepWaitMs);
        NoteStepTime();
        Progress("save data settings");
        TSettingsTransferFailure failure;
        // The failure record receives the dialog, so none is shown during the read.
        if (!LoadFromTarget(*FSettings, K, true, &failure, M.PreRelease())) {
            // A set that was not read is never written back as the operator's.
            if (!AskContinue(
                    "Error during save data settings",
                    "Unable to access to CNC Board data settings.\\n\\nThis could happens for two main "
                    "reasons:\\n\\n- CNC is in oddy state and need to be rebooted.\\n\\n- CNC has a beta "
                    "firmware and this error must be ignored.",
                    "Continue: Continue without saving board data settings.\\nAbort: Stop download "
                    "firmware procedure.\\n\\nPS: if problem persists try to restart the CNC Board and "
                    "repeat then procedure."))
                Fail("Error during CNC Board data settings saving !");
            FSettingsSaved = false;
        }
        if (!FSettingsSaved) {
            Wait(kStepWaitMs);
            Warning("data settings not saved");
            return;
        }
        // A backup copy is written only when a file name is set. Surrounding spaces are ignored.
        const QString backup = M.SettingsBackupFileName().trimmed();
        if (!backup.isEmpty())
            FSettings->SaveToFile(backup);
        Wait(kStepWaitMs);
        // The title changes so the OK line reads as a settings save.
        FTitle = ZTr("Save CNC Board settings: ");
        Ok();
        return;
    }
    // Reached when the mode or project ruled out saving.
    Wait(kStepWaitMs);
    Warning("data settings not saved");
    if (!AskContinue(
            "Unable to Get Data Settings",
            "The CNC Board is empty or not in running state so data settings are not available.",
            "To get data settings CNC Board must be in running state. You can continue, but after "
            "download settings are to base value, or Abort and try to reboot board.\\n\\nContinue: "
            "Download without save/restore data settings.\\nAbort: Stop download firmware procedure."))
        Fail("Download firmware aborted by user !");
}

void TFirmwareManager::TDownloadRun::ResetCPU() {
    Begin("Reset CNC Board: ", "resetting");
    if (!ResetBoard())
        Fail("Error during CNC Board resetting !");
    // After the reset the board restarts, so the link is retried until it answers again.
    WaitForBoard();
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::UpdateImageStep(bool OperatingSystem) {
    Begin(OperatingSystem ? "Update operative system: " : "Update PLD: ", "downloading");
    if (!SendImage(OperatingSystem ? *FOSImage : *FPLDImage, OperatingSystem))
        Fail(OperatingSystem ? "Error during operative system downloading !"
                             : "Error during PLD downloading !");
    Progress("updating");
    if (!StartUpdate(OperatingSystem))
        Fail(OperatingSystem ? "Error during operative system updating !" : "Error during PLD updating !");
    Progress("wait for restarting");
    // The board restarts after an OS or PLD update, so the step waits for it before the fixed
    // pause.
    WaitForBoard();
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::DownloadKavro() {
    Begin("Update firmware: ", "downloading");
    // The application image is sent exactly as extracted, without the tag and size header that
    // SendImage adds.
    if (!TransferFile(*FAppImage))
        Fail("Error during firmware downloading !");
    WaitForBoard();
    Progress("uploading symbols");
    if (K.LoadSymbols(QString(), true) != 0)
        Fail("Error during firmware symbols uploading !");
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::DownloadDatastore() {
    // The list belongs to its owner's thread: look there whether the package is still listed.
    bool listed = false;
    // The check runs on the main thread. If the hand-over fails, listed stays false and the step
    // fails.
    Synchronize([&] { listed = M.Infos(M.FDownloadInfoIndex) == FInfo.get(); });
    if (!listed)
        Fail("Update package not compatible !");
    // With neither EtherCAT file there is no step line and no wait.
    if (FHardware.UpdateEBK.isEmpty() && FHardware.UpdateENI.isEmpty())
        return;
    // One step time covers both files, so the final Wait counts from before the first file.
    NoteStepTime();
    if (!FHardware.UpdateEBK.isEmpty()) {
        FTitle = ZTr("Update EtherCAT EBK file: ");
        Line(QLatin1String(kOrange), ZTr("downloading"), false);
        if (!SendEtherCATFile(FHardware.UpdateEBK))
            Fail("Error during EtherCAT EBK file downloading !");
        Ok();
    }
    if (!FHardware.UpdateENI.isEmpty()) {
        FTitle = ZTr("Update EtherCAT ENI file: ");
        Line(QLatin1String(kOrange), ZTr("downloading"), false);
        if (!SendEtherCATFile(FHardware.UpdateENI))
            Fail("Error during EtherCAT ENI file downloading !");
        Ok();
    }
    Wait(kStepWaitMs);
}

void TFirmwareManager::TDownloadRun::RestartCPU() {
    Begin("CNC Board restart: ", "restarting");
    // Any nonzero result from the run command fails the step.
    if (K.KavroPC()->Run() != 0)
        Fail("Error during CNC Board restarting !");
    // 5000 ms from the start of the step, longer than the other steps' 3000.
    Wait(kRestartWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::WriteData() {
    Begin(FSettingsSaved ? "Write CNC Board data settings: " : "Write CNC Board default data settings: ",
          "writing");
    // The board now runs new firmware, so its application info is read again before the write.
    K.UpdateApplicationInfo();
    // Defaults replace whatever the settings object holds whenever the saved set is unusable.
    if (!FSettingsSaved)
        FSettings->LoadDefaults();
    TSettingsTransferFailure failure;
    if (!SaveToTarget(*FSettings, K, &failure, M.PreRelease())) {
        // A failed write always tells the operator why, before the run ends.
        Synchronize([&] { ShowSettingsTransferFailure(failure); });
        Fail("Error during CNC Board settings writting !");
    }
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::ValidateData() {
    Begin("CNC Board final operations: ", "status certification");
    // Sets the board's alarm-reset symbol to true. Any nonzero result fails the run.
    if (K.SetValue(jsyt_Simple, true, {QString::fromLatin1(BoardSymbols::Intfmon::ResetAlarms)}) != 0)
        Fail("Error during CNC Board status certification !");
    Wait(kStepWaitMs);
    Ok();
}

void TFirmwareManager::TDownloadRun::Execute() {
    // Starting at dwlp_None, the loop below moves forward one phase per pass.
    M.SetPhase(dwlp_None);
    {
        TSmartLockGuard lock(M.FLock);
        // The shared pointer keeps the package description alive for the run, even if the
        // manager's list changes.
        FInfo = M.FDownloadInfo;
    }
    // Each run has its own settings object, filled by SaveSettings and written by WriteData.
    FSettings = std::make_unique<TControllerSettings>();
    bool success = false;
    QString message;
    try {
        Animation(true, -1);
        // Each pass reads the phase, runs its step and stores phase + 1. This relies on the phases
        // being consecutive values from dwlp_None to dwlp_ValidateData. dwlp_None and unknown
        // values only advance.
        for (;;) {
            StopCheck();
            const TDownloadPhase phase = M.Phase();
            switch (phase) {
            case dwlp_None:
                break;
            case dwlp_Connecting:
                Connecting();
                break;
            case dwlp_Checkings:
                Checkings();
                break;
            case dwlp_SaveSettings:
                SaveSettings();
                break;
            case gwlp_ResetCPU:
                ResetCPU();
                break;
            case gwlp_DownloadFirmware:
                UpdateImageStep(true);
                break;
            case gwlp_DownloadPLD:
                UpdateImageStep(false);
                break;
            case gwlp_DownloadKavro:
                DownloadKavro();
                break;
            case gwlp_DownloadDATASTORE:
                DownloadDatastore();
                break;
            case dwlp_RestartCPU:
                RestartCPU();
                break;
            case dwlp_WriteData:
                WriteData();
                break;
            case dwlp_ValidateData:
                ValidateData();
                break;
            default:
                break;
            }
            // ValidateData is the last step. The loop ends after it instead of advancing.
            if (phase == dwlp_ValidateData)
                break;
            M.SetPhase(TDownloadPhase(phase + 1));
        }
        M.SetPhase(dwlp_Finished);
        message = ZTr("Update firmware accomplished !");
        PhaseLine(QString(), false);
        PhaseLine(QStringLiteral("<FONT color=\"#0000FF\"><B><BLINK>") + message +
                      QStringLiteral("</BLINK></B></FONT>"),
                  false);
        success = true;
    } catch (const TRunEnd& end) {
        message = end.Text;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TDownloadRun::Execute:" << CurrentExceptionText();
        message = ZTr("Download firmware aborted by user !");
    }
    // A failure that comes after the stop was asked is reported as the stop.
    if (!success && T.Terminated())
        message = ZTr("Download firmware stopped by user !");
    if (!success) {
        try {
            PhaseLine(QString(), false);
            PhaseLine(QStringLiteral("<FONT color=\"#FF0000\"><B><BLINK>") + message +
                          QStringLiteral("</BLINK></B></FONT>"),
                      false);
        } catch (...) {
            qCWarning(lcLink).noquote() << "TDownloadRun::Execute (failure line):" << CurrentExceptionText();
        }
    }
    // Set on every path, so observers of Phase() always see the run end.
    M.SetPhase(dwlp_Finished);
    // The images and settings are released before the finish callback, so none outlive the run.
    FAppImage.reset();
    FOSImage.reset();
    FPLDImage.reset();
    FSettings.reset();
    try {
        // A failed disconnect is only logged, so the finish callback is still made.
        K.Disconnect();
    } catch (...) {
        qCWarning(lcLink).noquote() << "TDownloadRun::Execute (disconnect):" << CurrentExceptionText();
    }
    try {
        // The animation is hidden first, then the finish handler gets the outcome and message on
        // the main thread.
        Animation(false, -1);
        if (M.OnDownloadFinished)
            Synchronize([&] { M.OnDownloadFinished(&M, success, message); });
    } catch (...) {
        qCWarning(lcLink).noquote() << "TDownloadRun::Execute (finish):" << CurrentExceptionText();
    }
}

// -------------------------------------------------------------------------- manager

TFirmwareManager::TFirmwareManager() : FPassword(CurrentInstallationSettings().FirmwarePackagePassword()) {}

TFirmwareManager::~TFirmwareManager() {
    // Stops and waits for any running download, so a run never outlives its manager.
    StopDownloadFirmware();
}

void TFirmwareManager::SetPhase(TDownloadPhase Value) {
    TSmartLockGuard lock(FLock);
    FPhase = Value;
}

TDownloadPhase TFirmwareManager::Phase() const {
    TSmartLockGuard lock(FLock);
    return FPhase;
}

QString TFirmwareManager::SettingsBackupFileName() const {
    TSmartLockGuard lock(FLock);
    return FSettingsBackupFileName;
}

void TFirmwareManager::SetSettingsBackupFileName(const QString& Value) {
    TSmartLockGuard lock(FLock);
    FSettingsBackupFileName = Value;
}

QString TFirmwareManager::TemporaryFolder() const {
    TSmartLockGuard lock(FLock);
    // An empty setting means the system temporary folder.
    return FTemporaryFolder.isEmpty() ? QDir::tempPath() : FTemporaryFolder;
}

void TFirmwareManager::SetTemporaryFolder(const QString& Value) {
    TSmartLockGuard lock(FLock);
    FTemporaryFolder = Value;
}

void TFirmwareManager::StartDownloadFirmware(int Index, const QString& ResourceIP) {
    // Any earlier run is stopped first, so at most one download thread exists at a time.
    StopDownloadFirmware();
    {
        TSmartLockGuard lock(FLock);
        FDownloadInfoIndex = Index;
        FDownloadResourceIP = ResourceIP;
        FPhase = dwlp_None;
        const PFirmwareInfo info = Infos(Index);
        // An index with no package leaves FDownloadInfo null, and the run then fails in Checkings.
        FDownloadInfo = info ? FList.at(Index) : nullptr;
    }
    // A fresh connection object per run: a stopped run may leave a half-sent file in
    // the old one's transfer state.
    FTargetKavro = std::make_unique<TTargetKavro>();
    FDownloadThread = std::make_unique<TThreadWrapper>(true);
    FDownloadThread->MainEntryPoint = [this](TThreadWrapper* Thread) { DownloadThreadMain(Thread); };
    // The run begins on the new thread with the state set above.
    FDownloadThread->Start();
}

void TFirmwareManager::StopDownloadFirmware() {
    if (!FDownloadThread)
        return;
    // The run notices the request at its next StopCheck. After the wait, the thread object is
    // released.
    FDownloadThread->TerminateAndWait();
    FDownloadThread.reset();
}

void TFirmwareManager::DownloadThreadMain(TThreadWrapper* Thread) {
    // The run lives on the download thread's stack and ends with Execute.
    TDownloadRun run(*this, *Thread);
    run.Execute();
}
