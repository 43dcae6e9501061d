#pragma once
// The connect-to-board window: shows an animation and a status line while a worker
// thread runs the connect job (osConnectJob), and its end state after. The window
// shows the job's status lines and state changes, queued to the main thread in order
// and never waited for, and answers the job's question and messages.

#include "osConnectJob.h"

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
class TThreadWrapper;

class TConnectView : public QDialog, private IConnectJobListener {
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
    bool SettingsAreChanged() const;

    // Read by the opener and by tests.
    TJobState JobState() const;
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

    void FormShow();
    void ButtonClick(QPushButton* Button);
    void PhaseTimerTimer();
    void SetStatusLine(const QString& Html);
    void ShowEndButtons(bool WithUpdate);

    // The job's reports, on the worker thread.
    void PhaseLog(const TConnectionPhaseLogEvent& Own, TTargetKavro* Sender, TConnectionPhase Phase,
                  const QString& Text) override;
    void StateChange(const TConnectionStateChangeEvent& Own, TTargetKavro* Sender,
                     TConnectionState State) override;
    void CheckSymbols(const TCheckSymbolsEvent& Own, TTargetKavro* Sender, bool& Valid) override;
    int ShowMessage(const TDialogRequest& Request) override;
    void ShowTransferFailure(const TSettingsTransferFailure& Failure) override;

    TConnectContext FContext;
    bool FFastMode = false;
    int FAnimationStep = 0;
    std::atomic<bool> FNeedUpdateFirmware{false};
    int64_t FTime = 0;
    bool FDoneShown = false;
    bool FEnded = false;
    std::unique_ptr<TConnectJob> FJob;
    std::unique_ptr<TThreadWrapper> FThread;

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
