#pragma once
// Connecting to the board without a window: the job connects the polling thread's
// board connection, checks the board's identity and protocol level, loads its symbols,
// aligns the program's parameter set with the board's and looks for a newer firmware
// package. It reports through a listener (the connect window, or a test), which
// shows the status lines and answers the question and the messages.
//
// Board lock: Run holds it for the whole run, but never while it waits for the main
// thread (a question, a message, a transfer's failure dialog, the connection's own
// check-symbols handler, an update of the program's parameter set): it releases the
// lock for that wait and takes it again after. Polling stays off meanwhile.

#include "osDialogUtils.h"
#include "osTargetKavro.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TControllerSettings;
class TBoardLockGuard;
class TTargetKavroAccess;
struct TSettingsTransferFailure;

enum TJobState : uint8_t { jbstRun, jbstDone, jbstAbort, jbstError, jbstNeedUpdate };
enum TUserAnswer { usanUpload, usanDownload, usanAbort };

// What the job needs of the program; the opener fills it from the central manager.
struct TConnectContext {
    TTargetKavroAccess* TargetKavroAccess = nullptr;
    // The program's live parameter set (main thread). The job uses a copy and
    // replaces the live set only on the main thread.
    TControllerSettings* ControllerSettings = nullptr;
    QString ResourceIP;                                       // program setting "ip"
    bool EnableOverwriteCNCBoardSettingsAtConnection = false; // "general" section
    QString UserDataPath;                                     // holds the "firmware" folder
    bool PreRelease = false;
};

// Every call comes on the job's thread. "Own" is the handler the connection had
// before the job replaced it (may be empty); the listener calls it where it wants
// (the window: on the main thread, after its own work).
class IConnectJobListener {
public:
    virtual ~IConnectJobListener() = default;

    // Board lock held: these must not wait for the main thread. Text is a status
    // line (HTML); the job's own lines come with no sender and cncp_Information,
    // the error that ends a run with cncp_Error.
    virtual void PhaseLog(const TConnectionPhaseLogEvent& Own, TTargetKavro* Sender, TConnectionPhase Phase,
                          const QString& Text) = 0;
    virtual void StateChange(const TConnectionStateChangeEvent& Own, TTargetKavro* Sender,
                             TConnectionState State) = 0;

    // Board lock free: these may wait for the main thread.
    // Only when the connection has a check-symbols handler of its own.
    virtual void CheckSymbols(const TCheckSymbolsEvent& Own, TTargetKavro* Sender, bool& Valid) = 0;
    // The alignment question and the information message, as ShowCustomMessage
    // takes them (translated, line breaks as the two characters "\" "n"); answers as
    // ShowCustomMessage does.
    virtual int ShowMessage(const TDialogRequest& Request) = 0;
    // A failed settings transfer that asks for its dialog.
    virtual void ShowTransferFailure(const TSettingsTransferFailure& Failure) = 0;
};

class TConnectJob {
public:
    // Takes a copy of the program's parameter set (call on the main thread).
    TConnectJob(const TConnectContext& Context, IConnectJobListener& Listener);
    ~TConnectJob();
    TConnectJob(const TConnectJob&) = delete;
    TConnectJob& operator=(const TConnectJob&) = delete;

    // The whole run, on the calling thread; once. Never raises. Ends in jbstDone,
    // jbstNeedUpdate, jbstAbort or jbstError, with the connection's own handlers back
    // in place, Attempts 1 and the board lock released.
    void Run();

    // Readable from any thread while the job runs.
    TJobState State() const { return FState.load(); }
    // The program's parameter set was replaced by different values.
    bool SettingsAreChanged() const { return FSettingsAreChanged.load(); }
    // The choice for a set that differs from the board's (usanAbort until one is made).
    TUserAnswer UserAnswer() const { return FUserAnswer.load(); }

    // The alignment question and the message after the board corrected a download.
    static TDialogRequest AlignmentQuestion();
    static TDialogRequest CorrectedSettingsMessage();

private:
    void RunConnection(TTargetKavro& Target);
    void ReadBoardSettings(TTargetKavro& Target, bool AfterDownload);
    void CheckNewerFirmware(TTargetKavro& Target, int CPUID);
    TUserAnswer AskUserAnswer();
    void ShowTransferFailure(const TSettingsTransferFailure& Failure);
    void AssignProgramSettings(const TControllerSettings& Source);
    void Status(const QString& Text);
    void InstallHandlers(TTargetKavro& Target);
    void RestoreHandlers(TTargetKavro& Target);

    TConnectContext FContext;
    IConnectJobListener& FListener;
    std::atomic<TJobState> FState{jbstRun};
    std::atomic<bool> FSettingsAreChanged{false};
    std::atomic<TUserAnswer> FUserAnswer{usanAbort};
    // The copy of the program's set the job compares and writes.
    std::unique_ptr<TControllerSettings> FWorkSettings;
    // The connection's own handlers, saved while the job's replace them.
    TCheckSymbolsEvent FOnCheckSymbols;
    TConnectionPhaseLogEvent FOnConnectionPhaseLog;
    TConnectionStateChangeEvent FOnConnectionStateChange;
    // The lock Run() holds, for the waits that leave it.
    TBoardLockGuard* FBoardLock = nullptr;
};
