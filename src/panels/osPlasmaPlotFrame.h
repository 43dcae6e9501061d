#pragma once
// The plasma scope: 20 seconds of the measured arc voltage with the band THC keeps it in,
// the Z position scaled onto the voltage axis and four torch signals as steps in bands of
// their own. It samples the machine at each page refresh while it is shown; settings
// that cannot show it put a notice over it. The rules are pure functions and a small
// sampling state machine; the frame reads, asks them and feeds the scope widget.

#include "osIUpdateFrame.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class IMachineControl;
class QLabel;
class TScopePlot;

// The board settings the plot reads.
struct TPlasmaPlotSettings {
    int32_t TorchEnabled = 0;      // "PTorchEnabled"
    int32_t HeightControlMode = 0; // "PTorchHeightControlMode"
    int32_t VoltageInputNum = 0;   // "PTorchVoltageAnalogInputNum"
    double MaxVoltage = 0;         // "PTorchMaxVoltage" / 10, volts
    double Bandwidth = 0;          // "PTorchHeightControlVoltageBandwidthA" / 10, volts
    int32_t ZMinLimit = 0;
    int32_t ZMaxLimit = 0;
};

bool PlasmaPlotCanShow(const TPlasmaPlotSettings& S);
// The Z joint position on the voltage axis: the Z range fills 0 .. MaxVoltage; 0 when the
// two limits are equal.
double PlasmaPlotScaledZ(int32_t Z, int32_t ZMinLimit, int32_t ZMaxLimit, double MaxVoltage);
// The THC band in volts (low, high) around a reference in tenths of a volt.
std::pair<double, double> PlasmaPlotBand(int32_t Reference, double Bandwidth);
// The machine states in which the plot samples.
bool PlasmaPlotSamplesIn(int State);

// Idle or sampling. A step that runs answers the sample's X (ms since sampling began, the
// first at 1); Clear says the plot's data go first (a new run of sampling, or the end of one).
class TPlasmaPlotSampler {
public:
    struct TStep {
        bool Clear = false;
        std::optional<uint32_t> X;
    };
    explicit TPlasmaPlotSampler(uint32_t Now) : FPreviousRTime(Now) {}
    TStep Step(bool Runs, uint32_t Now);
    bool Sampling() const { return FPreviousXTime != 0; }

private:
    uint32_t FPreviousRTime = 0;
    uint32_t FPreviousXTime = 0;
};

// One reading of the machine for a sample.
struct TPlasmaPlotInputs {
    int State = 0; // TStateMachine
    int32_t VoltageActual = 0;
    int32_t VoltageReference = 0;
    int32_t ZPosition = 0;
    bool Torch = false;
    bool ArcOk = false;
    bool ThcActive = false; // controlling Z with no reason against it
    bool AntiCollision = false;
};

class TPlasmaPlotFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // The channels and bands of the scope, in creation order.
    enum TChannel { chVoltage, chZ, chTorch, chArcOk, chThcActive, chAntiCollision, chCount };
    enum TBand { bdThc, bdTorch, bdArcOk, bdThcActive, bdAntiCollision, bdCount };

    TPlasmaPlotFrame(QWidget* Parent, IMachineControl& Control);
    ~TPlasmaPlotFrame() override;

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override {}

    bool CanShow() const { return FCanShow; }
    TScopePlot* Plot() const { return FPlot; }
    QWidget* CantShowPanel() const { return FCantShowPanel; }
    QLabel* NoticeLabel() const { return FNoticeLabel; }

    // Tests read the machine and the settings through these.
    std::function<TPlasmaPlotInputs()> OnReadInputs;
    std::function<TPlasmaPlotSettings()> OnReadSettings;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Retranslate();
    TPlasmaPlotInputs ReadInputs() const;
    TPlasmaPlotSettings ReadSettings() const;
    void ShowCaptions();

    IMachineControl& FControl;
    TScopePlot* FPlot = nullptr;
    QWidget* FCantShowPanel = nullptr;
    QLabel* FNoticeLabel = nullptr;
    TPlasmaPlotSampler FSampler;
    TPlasmaPlotSettings FSettings;
    bool FCanShow = false;
};
