#pragma once
// The "Board Firmware Manager" window over one firmware manager: lists the packages of
// the firmware folder, shows the change log of the selected one, deletes packages,
// rescans the folder, and starts, follows and stops the download of the selected
// package into the board.

#include "osFirmwareManagerViewContext.h"
#include "osFirmwarePackages.h"
#include "osTargetKavro.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class QWidget;
class TBlinkText;

class TFirmwareManagerView : public QDialog {
    Q_OBJECT
public:
    static constexpr int AnimationPictureCount = 16;
    static constexpr int AnimationPictureSize = 68;

    // Over the default context (the run's folders, settings and shared connection).
    explicit TFirmwareManagerView(QWidget* parent = nullptr);
    explicit TFirmwareManagerView(const TFirmwareManagerViewContext& context, QWidget* parent = nullptr);
    // Stops a running download first.
    ~TFirmwareManagerView() override;

    TFirmwareManager& FirmwareManager() { return *FFirmwareManager; }

    // Idle: no download runs (phase none, finished or error, and no run just started).
    bool Idle() const;
    bool DownloadingFirmware() const { return FDownloadingFirmware; }
    int SelectedNodeIndex() const { return FSelectedNodeIndex; }
    int AnimationStep() const { return FAnimationStep; }
    // The download log as HTML lines, each ending in "<BR>" (blink marks included).
    QStringList DownloadLogLines() const { return FLogLines; }

    // The handlers, callable as the operator's actions would call them.
    void FirmwaresGridSelectCell(int row);   // data rows from 0
    void FirmwaresGridDblClickCell(int row); // data rows from 0
    void StopClick();
    void PhaseTimerTimer();
    void UpdateControls();
    void FillGrid();

    // The download events of the manager.
    void DownloadAnimation(bool visible, int percent);
    void DownloadPhase(const QString& text, bool sameLine);

    // Refused while a download runs: closing would stop it halfway.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void BuildAnimationPictures();
    void ActionExecute(QAction* action);
    void UpdateActions();
    void DownloadFirmware();
    void DeleteFirmware();
    void ScanFirmwareFolder();
    void ShowChangelog(int index);
    void PublishLog();
    TConnectionState ProgramConnectionState() const;
    void DisconnectSharedConnection();
    bool SelectionValid() const;

    TFirmwareManagerViewContext FContext;
    std::unique_ptr<TFirmwareManager> FFirmwareManager;
    int FSelectedNodeIndex = 0;
    bool FDownloadingFirmware = false;
    int FAnimationStep = -1;
    bool FFilling = false;
    bool FRunStarted = false;
    QStringList FLogLines;
    QString FAnimationCaption;
    QList<QPixmap> FAnimationImageList;

    QToolBar* ToolBar = nullptr;
    QAction* DownloadFirmwareAction = nullptr;
    QAction* ScanFirmwareFolderAction = nullptr;
    QAction* UploadFirmwareAction = nullptr;
    QAction* DeleteFirmwareAction = nullptr;
    QTableWidget* FirmwaresGrid = nullptr;
    QLabel* HaveBetaLabel = nullptr;
    QFrame* ChangelogPanel = nullptr;
    QLabel* ChangelogLabel = nullptr;
    QPlainTextEdit* Changelog = nullptr;
    QFrame* DownloadPanel = nullptr;
    QTextBrowser* DownloadLog = nullptr;
    QFrame* AnimationPanel = nullptr;
    QWidget* AnimationBox = nullptr;
    QPushButton* Stop = nullptr;
    QPushButton* ExitButton = nullptr;
    QTimer* PhaseTimer = nullptr;
    TBlinkText* FLogBlink = nullptr;

    friend class TFirmwareAnimationBox;
};
