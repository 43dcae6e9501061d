#pragma once
// The EtherCAT diagnostics: the network's counters and a row per slave, read once when
// the frame is made. A worker reads the bus under the board lock; a 100 ms timer follows
// its phase and shows a message for each, then the table. The frame only shows.

#include "osEtherCATDiagnosticRules.h"
#include "osIUpdateFrame.h"

#include <QWidget>

#include <memory>
#include <mutex>

class IBoardDiagnostics;
class QLabel;
class QTableWidget;
class QTimer;
class TThreadWrapper;

class TEtherCATDiagnosticFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Diagnostics may be null: the reading then fails at once.
    TEtherCATDiagnosticFrame(IBoardDiagnostics* Diagnostics, QWidget* Parent = nullptr);
    // Stops the worker: waits for its current exchange at most.
    ~TEtherCATDiagnosticFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override {}
    // The style's form colours.
    void UpdateTheme() override;

    TEtherCATDiagnosticPhase GetPhase() const;
    // The timer's step (tests call it without waiting for the timer).
    void PhaseTimerTick();

    QLabel* NetworkState() const { return FNetworkState; }
    QLabel* ActiveSlaves() const { return FActiveSlaves; }
    QLabel* LostFrames() const { return FLostFrames; }
    QLabel* ExpectedSlaves() const { return FExpectedSlaves; }
    QLabel* InfoMessage() const { return FInfoMessage; }
    QTableWidget* InfoGrid() const { return FInfoGrid; }
    QTimer* PhaseTimer() const { return FPhaseTimer; }

private:
    void SetPhase(TEtherCATDiagnosticPhase Phase);
    void StartAcquisition();
    void StopAcquisition();
    void AcquireData(TThreadWrapper* Thread);
    void ShowData();
    void ShowPhaseMessage();
    void RetranslateGrid();

    IBoardDiagnostics* FDiagnostics;
    TEtherCATDiagnisticData FData;
    TEtherCATDiagnosticPhase FPhase = ecdp_None;
    mutable std::mutex FPhaseLock;
    std::unique_ptr<TThreadWrapper> FAcquiringThread;
    bool FInUpdate = false;
    QLabel* FNetworkState = nullptr;
    QLabel* FActiveSlaves = nullptr;
    QLabel* FLostFrames = nullptr;
    QLabel* FExpectedSlaves = nullptr;
    QLabel* FHeaderCaptions[4] = {};
    QLabel* FInfoMessage = nullptr;
    QTableWidget* FInfoGrid = nullptr;
    QTimer* FPhaseTimer = nullptr;
};
