#pragma once
// The connect-to-board window: while it shows an animation and a status line, a worker
// connects the polling thread's board connection, checks the board's identity and
// protocol level, loads its symbols, aligns the program's parameter set with the
// board's and hints at a newer firmware package.
//
// Board lock: the worker holds it for the run, but never while it waits for the main
// thread (a question, a message, a transfer's failure dialog, the saved check-symbols
// handler, an update of the program's parameter set): it releases the lock for that
// wait and takes it again after. Polling stays off meanwhile. Status and state changes
// go to the main thread queued, in order, without waiting.

#include "osTargetKavro.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TBlinkText;
class TControllerSettings;
class TTargetKavroAccess;
class TThreadWrapper;

enum TJobState : uint8_t { jbstRun, jbstDone, jbstAbort, jbstError, jbstNeedUpdate };
enum TUserAnswer { usanUpload, usanDownload, usanAbort };

// What the window needs of the program; the opener fills it from the central manager.
struct TConnectContext {
    TTargetKavroAccess* TargetKavroAccess = nullptr;
    // The program's live parameter set (main thread). The worker uses a copy and
    // replaces the live set only on the main thread.
    TControllerSettings* ControllerSettings = nullptr;
    QString ResourceIP;                                       // program setting "ip"
    bool EnableOverwriteCNCBoardSettingsAtConnection = false; // "general" section
    QString UserDataPath;                                     // holds the "firmware" folder
    bool PreRelease = false;
};

class TConnectView : public QDialog {
    Q_OBJECT
public:
    // Pictures of the animation: 0..11 turning, then success, error, abort.
    static constexpr int TurningPictures = 12;
    static constexpr int PictureConnected = 12;
    static constexpr int PictureError = 13;
    static constexpr int PictureAborted = 14;
    static constexpr int PhaseTimerInterval = 83;
    static constexpr int MinimumShowTime = 2000;
    static constexpr int SuccessShowTime = 1500;

    explicit TConnectView(const TConnectContext& Context, QWidget* parent = nullptr);
    ~TConnectView() override;

    bool FastMode() const { return FFastMode; }
    void SetFastMode(bool Value) { FFastMode = Value; }
    bool NeedUpdateFirmware() const { return FNeedUpdateFirmware; }
    bool SettingsAreChanged() const { return FSettingsAreChanged; }

    // Read by the opener and by tests.
    TJobState JobState() const { return FJobState.load(); }
    int AnimationStep() const { return FAnimationStep; }
    QString Title() const;
    // The status line as given (HTML, blink marks included).
    QString StatusText() const { return FStatusText; }
    bool StatusBlinking() const;
    QPushButton* OKButton() const { return OK; }
    QPushButton* UpdateFirmwareButton() const { return UpdateFirmware; }
    // True once the worker has returned (or never ran).
    bool WorkerFinished() const;

    // Escape: the OK button once it shows; ignored before.
    void reject() override;

    // Draws one picture of the connect animation into a 130 x 130 box.
    static void PaintAnimationPicture(class QPainter& Painter, int Picture);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class TAnimationBox;
    class TBoardLockRelease;

    void FormShow();
    void ButtonClick(QPushButton* Button);
    void PhaseTimerTimer();
    void SetStatusLine(const QString& Html);
    void ShowEndButtons(bool WithUpdate);

    // Worker side.
    void ConnectThreadMain(TThreadWrapper* Thread);
    void RunConnection(TTargetKavro& Target);
    void ReadBoardSettings(TTargetKavro& Target, bool AfterDownload);
    void CheckNewerFirmware(TTargetKavro& Target, int CPUID);
    void Status(const QString& Text);
    void HandOverPhaseLog(TTargetKavro* Sender, TConnectionPhase Phase, const QString& Text);
    void HandOverStateChange(TTargetKavro* Sender, TConnectionState State);
    void HandOverCheckSymbols(TTargetKavro* Sender, bool& Valid);
    TUserAnswer AskUserAnswer();
    void AssignProgramSettings(const TControllerSettings& Source);

    TConnectContext FContext;
    bool FFastMode = false;
    int FAnimationStep = 0;
    std::atomic<TJobState> FJobState{jbstRun};
    std::atomic<bool> FNeedUpdateFirmware{false};
    std::atomic<bool> FSettingsAreChanged{false};
    TUserAnswer FUserAnswer = usanAbort;
    int64_t FTime = 0;
    bool FDoneShown = false;
    bool FEnded = false;
    std::unique_ptr<TThreadWrapper> FThread;
    // The copy of the program's set the worker compares and writes.
    std::unique_ptr<TControllerSettings> FWorkSettings;
    // The connection's own handlers, saved while ours replace them.
    TCheckSymbolsEvent FOnCheckSymbols;
    TConnectionPhaseLogEvent FOnConnectionPhaseLog;
    TConnectionStateChangeEvent FOnConnectionStateChange;

    QString FStatusText;
    QLabel* TitleLabel = nullptr;
    TAnimationBox* AnimationBox = nullptr;
    QWidget* StatusShape = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* UpdateFirmware = nullptr;
    QTimer* PhaseTimer = nullptr;
    TBlinkText* FStatusBlink = nullptr;
};
