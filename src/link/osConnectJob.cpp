/*
 * Runs the whole board connection sequence on the calling thread, holding the board lock and
 * reporting through IConnectJobListener. Run takes the lock, puts the job's handlers on the
 * connection and calls RunConnection. RunConnection sets the address, connects, checks the mode,
 * CPU id, customer code, project and interface level, and loads symbols. It then branches on
 * CheckSymbolsState into the firmware check, an upload, a download or an abort. Each wait on the
 * main thread leaves the lock through FBoardLock, and the connection is checked again afterwards.
 * Errors are raised as EAbortMessage, which Run turns into a disconnect, an error status line and
 * jbstError.
 */
#include "osConnectJob.h"

#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osExceptionUtils.h"
#include "osFirmwarePackages.h"
#include "osLinkLog.h"
#include "osMainThread.h"
#include "osNetDiscovery.h"
#include "osSignals.h"
#include "osTargetKavroAccess.h"
#include "osTranslate.h"

#include <QDir>

namespace {

constexpr int DefaultBoardPort = 5001;
// The board's interface level must equal this exactly; both older and newer levels are refused.
constexpr int RequiredInterfaceLevel = TControllerSettings::CurrentVersion;
// GetKavroMode of a board whose application runs.
constexpr int ApplicationMode = 3;
// The CPU ids ("IB") of the boards this program drives.
constexpr int CpuIDBoard = 0x52;
constexpr int CpuIDBoardAlternative = 0x55;

[[noreturn]] void Fail(const char* Text) {
    throw EAbortMessage(ZTr(Text));
}

// "%d" placeholders filled in order (the translated text keeps them).
QString FormatD(QString Text, std::initializer_list<int> Values) {
    // Each value fills the first remaining "%d". For example, "Found v%d instead of v%d" with {7,
    // 9} gives "Found v7 instead of v9". Surplus values are dropped, and surplus placeholders stay
    // as literal text.
    for (int v : Values) {
        const qsizetype at = Text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        Text.replace(at, 2, QString::number(v));
    }
    return Text;
}

QString Bold(const QString& Text) {
    return QStringLiteral("<B>") + Text + QStringLiteral("</B>");
}

} // namespace

// With no program set, FWorkSettings stays empty, and Run ends in jbstError before taking the
// lock.
TConnectJob::TConnectJob(const TConnectContext& Context, IConnectJobListener& Listener)
    : FContext(Context), FListener(Listener) {
    if (FContext.ControllerSettings)
        FWorkSettings = FContext.ControllerSettings->Clone();
}

TConnectJob::~TConnectJob() = default;

// The button order is part of the answer mapping: AskUserAnswer reads the first button as Upload
// and the second as Download.
TDialogRequest TConnectJob::AlignmentQuestion() {
    TDialogRequest r;
    r.Kind = dlgkCustom;
    r.Title = ZTr("Settings Data Not Aligned");
    r.Instruction = ZTr("Select Desired Option:");
    r.Content = ZTr("CNC Board and PC Settings are different.");
    // The doubled backslashes yield the two characters "\" "n" that ShowMessage expects for a line
    // break.
    r.Details = ZTr("The settings stored in PC's recipe are differents than the "
                    "settings stored in CNC Board.\\n\\nUpload: "
                    "Copy Settings from CNC Board to PC.\\nDownload: Copy Settings "
                    "from PC to CNC Board.\\nAbort: Stop "
                    "Connection Procedure.");
    r.Buttons = {ZTr("Upload"), ZTr("Download"), ZTr("Abort")};
    r.Icon = tiQuestion;
    return r;
}

TDialogRequest TConnectJob::CorrectedSettingsMessage() {
    TDialogRequest r;
    r.Kind = dlgkCustom;
    r.Title = ZTr("Info about settings check");
    r.Instruction = ZTr("Press OK button to continue");
    r.Content = ZTr("CNC Board has changed some settings !");
    r.Details = ZTr("Some data has been arbitrarily changed from the CNC Board data checkings engine. "
                    "This is not an issue but a right behaviour. Settings has been reloaded to match "
                    "working CNC Board settings.");
    r.Buttons = {ZTr("OK")};
    r.Icon = tiInformation;
    return r;
}

// The connection's handlers are saved before being replaced, so that RestoreHandlers can put them
// back. The lambdas capture this, and Run removes them before it returns.
void TConnectJob::InstallHandlers(TTargetKavro& Target) {
    FOnCheckSymbols = Target.OnCheckSymbols;
    FOnConnectionPhaseLog = Target.OnConnectionPhaseLog;
    FOnConnectionStateChange = Target.OnConnectionStateChange;
    Target.OnCheckSymbols = [this](TTargetKavro* Sender, bool& Valid) {
        if (!FOnCheckSymbols)
            return;
        // The listener writes to a local while the lock is free. Valid is written back only after
        // the lock has been taken again.
        bool valid = Valid;
        {
            // The returned object retakes the lock when it leaves the block. This relies on
            // FBoardLock, which is set only while Run is executing.
            const auto released = FBoardLock->Release();
            FListener.CheckSymbols(FOnCheckSymbols, Sender, valid);
        }
        Valid = valid;
    };
    Target.OnConnectionPhaseLog = [this](TTargetKavro* Sender, TConnectionPhase Phase, const QString& Text) {
        FListener.PhaseLog(FOnConnectionPhaseLog, Sender, Phase, Text);
    };
    Target.OnConnectionStateChange = [this](TTargetKavro* Sender, TConnectionState State) {
        FListener.StateChange(FOnConnectionStateChange, Sender, State);
    };
}

void TConnectJob::RestoreHandlers(TTargetKavro& Target) {
    Target.OnCheckSymbols = FOnCheckSymbols;
    Target.OnConnectionPhaseLog = FOnConnectionPhaseLog;
    Target.OnConnectionStateChange = FOnConnectionStateChange;
}

void TConnectJob::Status(const QString& Text) {
    FListener.PhaseLog(FOnConnectionPhaseLog, nullptr, cncp_Information, Text);
}

TUserAnswer TConnectJob::AskUserAnswer() {
    int result;
    {
        const auto released = FBoardLock->Release();
        result = FListener.ShowMessage(AlignmentQuestion());
    }
    // Only the three buttons choose; a question closed otherwise aborts.
    switch (result) {
    case TaskDialogFirstButtonResult:
        return usanUpload;
    case TaskDialogFirstButtonResult + 1:
        return usanDownload;
    default:
        return usanAbort;
    }
}

void TConnectJob::ShowTransferFailure(const TSettingsTransferFailure& Failure) {
    if (!Failure.ShowDialog)
        return;
    const auto released = FBoardLock->Release();
    FListener.ShowTransferFailure(Failure);
}

void TConnectJob::AssignProgramSettings(const TControllerSettings& Source) {
    if (!FContext.ControllerSettings)
        return;
    const auto released = FBoardLock->Release();
    // The live set is changed only on the main thread, with the board lock free during that call.
    RunOnMainThread([&] { FContext.ControllerSettings->Assign(Source); });
}

void TConnectJob::Run() {
    TTargetKavroAccess* access = FContext.TargetKavroAccess;
    // Returns before locking, so the connection's handlers and attempts are never touched on this
    // path.
    if (!access || !FWorkSettings) {
        FState = jbstError;
        return;
    }
    // The job holds the board lock exactly once; waits on the main thread leave it
    // through Release().
    TBoardLockGuard lock(*access);
    // Points at a guard on Run's stack, so it is valid only during Run and is cleared at the end.
    FBoardLock = &lock;
    TTargetKavro& target = lock.Target();
    // Swallows its own exceptions, so a failing disconnect cannot escape Run from inside a catch
    // block.
    const auto disconnect = [&target] {
        try {
            target.Disconnect();
        } catch (...) {
            qCWarning(lcLink).noquote() << "TConnectJob::Run (disconnect):" << CurrentExceptionText();
        }
    };
    try {
        InstallHandlers(target);
        target.SetAttempts(3);
        RunConnection(target);
    } catch (const EAbortMessage& e) {
        disconnect();
        FListener.PhaseLog(FOnConnectionPhaseLog, nullptr, cncp_Error, e.Message());
        FState = jbstError;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TConnectJob::Run:" << CurrentExceptionText();
        disconnect();
        FState = jbstError;
    }
    // Reached after success and after both catch blocks, so the handlers, attempts and FBoardLock
    // are reset on every path.
    RestoreHandlers(target);
    target.SetAttempts(1);
    FBoardLock = nullptr;
}

void TConnectJob::RunConnection(TTargetKavro& Target) {
    TTargetKavroAccess* access = FContext.TargetKavroAccess;
    TNetURI uri;
    if (!uri.InitFromString(FContext.ResourceIP))
        Fail("Invalid IP address.");
    Target.KavroPC()->Device()->SetTCPHost(uri.Host);
    // An address without a port connects to DefaultBoardPort.
    Target.KavroPC()->Device()->SetTCPPort(uri.HasPort ? uri.Port : DefaultBoardPort);

    // Polling stays off from here on. Only the aligned branch and ReadBoardSettings turn it on
    // again.
    access->SetRefreshDataEnabled(false);
    Target.Connect();
    if (Target.ErrorCode() != kvr_Success)
        Fail("Unable to get connection with CNC Board.");
    if (Target.GetKavroMode() != ApplicationMode)
        Fail("CNC Board in wrong state. Reboot it and connect again.");

    // The answer text repeats the command, then two hexadecimal digits per data byte.
    if (Target.ExecuteCommand(QStringLiteral("IB"), QString()) != kvr_Success)
        Fail("CNC Board info recovering error !");
    bool ok = false;
    const QString ib = Target.KavroPC()->GetKvrAnsw();
    // The first two characters repeat the command, and the next two are the first data byte. For
    // example, an answer beginning "IB55" gives 0x55. An answer shorter than four characters
    // leaves ok false and fails.
    const int cpuID = ib.size() >= 4 ? ib.mid(2, 2).toInt(&ok, 16) : 0;
    if (!ok)
        Fail("CNC Board info recovering error !");
    if (cpuID != CpuIDBoard && cpuID != CpuIDBoardAlternative)
        Fail("Connected board is not a valid CNC Board !");

    if (Target.ExecuteCommand(QStringLiteral("MF10"), QString()) != kvr_Success)
        Fail("CNC Board info recovering error !");
    const QString mf = Target.KavroPC()->GetKvrAnsw();
    // The length check guarantees that all four characters at offset 66 exist.
    if (mf.size() < 70)
        Fail("CNC Board info recovering error !");
    // The low 16 bits of the customer code.
    if (mf.mid(66, 4) != QLatin1String("0000"))
        Fail("Connected board is not a valid CNC Board !");

    const TApplicationInfo& info = Target.ApplicationInfo();
    if (info.ProjectID != QLatin1String("ZelvaneCNC-1") && info.ProjectID != QLatin1String("ZelvaneCNC-A"))
        throw EAbortMessage(ZTr("The CNC Board is empty and without Firmware.") + QStringLiteral("<BR>") +
                            ZTr("Use the Board Firmware Manager menu to download one!"));
    if (info.InterfaceLevel != RequiredInterfaceLevel)
        throw EAbortMessage(
            FormatD(ZTr("PC Control Software do not match CNC Board protocol. Found v%d instead of v%d !"),
                    {int(info.InterfaceLevel), RequiredInterfaceLevel}) +
            QStringLiteral("<BR>") + ZTr("Update CNC Board with a compatible Firmware."));

    // Loading symbols may call the check-symbols handler, which leaves the board lock while it
    // waits.
    if (Target.LoadSymbols(QString(), true) != kvr_Success)
        Fail("Error during CNC Board symbols uploading !");
    // The board lock may have been left for the check-symbols handler.
    if (!Target.Connected())
        Fail("Unable to get connection with CNC Board.");

    Status(ZTr("Recovering settings..."));
    switch (CheckSymbolsState(*FWorkSettings, Target)) {
    case symsAligned:
        // Polling is turned on before the firmware check, so it can run while the lock is released
        // to read the packages.
        access->SetRefreshDataEnabled(true);
        CheckNewerFirmware(Target, cpuID);
        break;
    case symsNotAligned:
        // With overwriting enabled, the question is skipped and the PC set is always sent.
        FUserAnswer = FContext.EnableOverwriteCNCBoardSettingsAtConnection ? usanDownload : AskUserAnswer();
        if (!Target.Connected())
            Fail("Unable to get connection with CNC Board.");
        switch (FUserAnswer.load()) {
        case usanUpload:
            Status(ZTr("Uploading data settings from CNC Board..."));
            ReadBoardSettings(Target, false);
            break;
        case usanDownload: {
            Status(ZTr("Downloading settings to CNC Board..."));
            TSettingsTransferFailure failure;
            if (!SaveToTarget(*FWorkSettings, Target, &failure, FContext.PreRelease)) {
                ShowTransferFailure(failure);
                Fail("Error during CNC Board data settings downloading !");
            }
            Status(ZTr("Verifing settings sent to CNC Board..."));
            ReadBoardSettings(Target, true);
            break;
        }
        case usanAbort:
            // Ends without raising, so no error line is logged. Polling stays off, and the state
            // is jbstAbort instead of jbstError.
            Target.Disconnect();
            FState = jbstAbort;
            Status(Bold(ZTr("Connection aborted !")));
            break;
        }
        break;
    case symsNotAvailable:
        // Takes the board's set just as an upload does, but without a status line first.
        ReadBoardSettings(Target, false);
        break;
    }
}

// Reads the board's set; after a download a difference means the board corrected
// some values, which the operator is told once.
void TConnectJob::ReadBoardSettings(TTargetKavro& Target, bool AfterDownload) {
    auto board = std::make_unique<TControllerSettings>();
    TSettingsTransferFailure failure;
    if (!LoadFromTarget(*board, Target, false, &failure, FContext.PreRelease)) {
        ShowTransferFailure(failure);
        Fail("Error during CNC Board data settings uploading !");
    }
    // Equal CRCs leave both sets alone. A difference replaces the live set and the work copy, and
    // marks the settings as changed.
    if (board->CRC32() != FWorkSettings->CRC32()) {
        if (AfterDownload) {
            qCInfo(lcLink).noquote()
                << "The CNC board changed some settings:"
                << controllersettings::DifferingSettings(*FWorkSettings, *board).join(QStringLiteral("; "));
            const auto released = FBoardLock->Release();
            FListener.ShowMessage(CorrectedSettingsMessage());
        }
        FSettingsAreChanged = true;
        AssignProgramSettings(*board);
        // The work copy takes the board values too, so it matches what was just assigned to the
        // live set.
        FWorkSettings->Assign(*board);
    }
    if (!Target.Connected())
        Fail("Unable to get connection with CNC Board.");
    FContext.TargetKavroAccess->SetRefreshDataEnabled(true);
    Status(Bold(ZTr("Connected and aligned !")));
    FState = jbstDone;
}

void TConnectJob::CheckNewerFirmware(TTargetKavro& Target, int CPUID) {
    // A copy is taken while locked, so it stays valid while the lock is released for the package
    // scan.
    const TApplicationInfo info = Target.ApplicationInfo();
    int latest = 0;
    if (!FContext.UserDataPath.isEmpty()) {
        // Reading the packages needs no board: polling goes on meanwhile.
        const auto released = FBoardLock->Release();
        latest = TFirmwareManager::GetLatestFirmware(
            QDir(FContext.UserDataPath).filePath(QStringLiteral("firmware")), CPUID, int(info.Version));
    }
    // Others had the board meanwhile: a link they closed is not reported as connected.
    if (!Target.Connected()) {
        // Polling was turned on in the aligned branch, so it is turned off again before failing.
        FContext.TargetKavroAccess->SetRefreshDataEnabled(false);
        Fail("Unable to get connection with CNC Board.");
    }
    // Without a user data path, latest stays 0 and the result is jbstDone for any Release of 0 or
    // more. Release 4 against a latest of 6 gives jbstNeedUpdate.
    if (info.Release < latest) {
        Status(Bold(ZTr("Connected and aligned !")) + QStringLiteral("<BR><BLINK>") +
               ZTr("PS: There is a new firmware version !!!"));
        FState = jbstNeedUpdate;
    } else {
        Status(Bold(ZTr("Connected and aligned !")));
        FState = jbstDone;
    }
}
