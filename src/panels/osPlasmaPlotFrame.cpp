/*
 * Samples the machine into a six-channel scope while the frame is visible, the settings allow it
 * and the machine state is one that samples; otherwise the plot waits and a black notice panel can
 * cover it. The constructor builds the channels and bands from two tables in enum order and pins
 * the four digital bands to their channels' Low..High rows. UpdateConfiguration reads the settings
 * (or the OnReadSettings hook), decides whether the plot can show and sets its Y range.
 * UpdateObjects reads one set of inputs, asks the sampler for an X in milliseconds and adds one
 * point per channel, moving the THC band around the voltage reference. Retranslate rewrites every
 * caption and then runs UpdateConfiguration again.
 */
#include "osPlasmaPlotFrame.h"
#include "osStyledWidgets.h"

#include "osClock.h"
#include "osControllerSettings.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osKavroDataMonitorReadings.h"
#include "osScopePlot.h"
#include "osTranslate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// clang-format off
struct TChannelInfo {
    const char* Title;
    QColor Color;
    bool Digital;
    // For a digital channel, Low..High is the row its step occupies on the voltage axis; the same
    // pair also bounds that channel's band.
    double Low;
    double High;
};
// Indexed by TChannel. The constructor gives band b the rows of channel b + 1, so this order and
// kBands' order must stay aligned: band bdTorch (1) takes channel chTorch (2), rows 35..40.
const TChannelInfo kChannels[TPlasmaPlotFrame::chCount] = {
    {"Actual Voltage",       QColor(255, 0, 0),     false, 0,  1},
    {"Z-Axis Position",      QColor(0, 255, 255),   false, 0,  1},
    {"Torch Output",         QColor(128, 255, 128), true,  35, 40},
    {"ARC OK Signal",        QColor(255, 128, 128), true,  25, 30},
    {"THC Active State",     QColor(255, 0, 255),   true,  15, 20},
    {"Anti-collision State", QColor(128, 128, 255), true,  5,  10},
};
struct TBandInfo {
    QColor Color;
    TScopeBandFill Fill;
    const char* Caption;
};
// Indexed by TBand. bdThc has a clear fill and no caption, and its bounds come from each sample
// rather than from kChannels.
const TBandInfo kBands[TPlasmaPlotFrame::bdCount] = {
    {QColor(255, 255, 128), sbfClear,     ""},
    {QColor(26, 51, 26),    sbfBDiagonal, "TORCH OUTPUT"},
    {QColor(66, 33, 33),    sbfBDiagonal, "ARC OK SIGNAL"},
    {QColor(76, 0, 76),     sbfBDiagonal, "THC ACTIVE STATE"},
    {QColor(32, 32, 63),    sbfBDiagonal, "ANTI-COLLISION STATE"},
};
// clang-format on

uint32_t Now() {
    // Truncated to 32 bits; the sampler subtracts in uint32_t, so an elapsed time stays correct
    // modulo 2^32.
    return static_cast<uint32_t>(MonotonicMilliseconds());
}

} // namespace

bool PlasmaPlotCanShow(const TPlasmaPlotSettings& S) {
    // All four must hold; a zero MaxVoltage would leave the Y range 0..0.
    return S.TorchEnabled > 0 && S.HeightControlMode == 2 && S.MaxVoltage > 0 && S.VoltageInputNum > 0;
}

double PlasmaPlotScaledZ(int32_t Z, int32_t ZMinLimit, int32_t ZMaxLimit, double MaxVoltage) {
    if (ZMinLimit == ZMaxLimit)
        return 0;
    // Maps ZMinLimit..ZMaxLimit linearly onto 0..MaxVoltage: Z 500 with limits 0..1000 and
    // MaxVoltage 200 gives 100. Nothing clamps, so a Z outside the limits lands outside the range.
    return (double(Z) - ZMinLimit) * MaxVoltage / (double(ZMaxLimit) - ZMinLimit);
}

std::pair<double, double> PlasmaPlotBand(int32_t Reference, double Bandwidth) {
    // Reference 1205 gives a middle of 120.5 V; with a bandwidth of 10 the band is 115.5..125.5.
    const double middle = Reference / 10.0;
    return {middle - Bandwidth / 2, middle + Bandwidth / 2};
}

bool PlasmaPlotSamplesIn(int State) {
    switch (State) {
    case smAlarm:
    case smIdle:
    case smHoming:
    case smJog:
    case smRun:
    case smPause:
    case smLimit:
    case smChangeTool:
    case smRetract:
        return true;
    default:
        return false;
    }
}

// FPreviousXTime is 0 only while idle. A step that does not run clears the plot once, when a run
// has just ended. A running step adds the elapsed real time to X: starting at Now 5000 gives X 1,
// and a step at 5040 gives X 41.
TPlasmaPlotSampler::TStep TPlasmaPlotSampler::Step(bool Runs, uint32_t Now) {
    TStep step;
    if (!Runs) {
        if (FPreviousXTime != 0) {
            step.Clear = true;
            FPreviousXTime = 0;
            FPreviousRTime = Now;
        }
        return step;
    }
    if (FPreviousXTime == 0) {
        // A new run: the first sample lies at X = 1.
        step.Clear = true;
        // Going back one millisecond makes the first X 1, not 0, because a 0 would read as idle
        // both here and in Sampling().
        FPreviousRTime = Now - 1;
    }
    FPreviousXTime += Now - FPreviousRTime;
    FPreviousRTime = Now;
    step.X = FPreviousXTime;
    return step;
}

// ---------------------------------------------------------------------------

TPlasmaPlotFrame::TPlasmaPlotFrame(QWidget* Parent, IMachineControl& Control)
    : QWidget(Parent), FControl(Control), FSampler(Now()) {
    setObjectName(QStringLiteral("PlasmaPlotFrame"));
    FPlot = new TScopePlot(this);
    FPlot->setObjectName(QStringLiteral("Plot"));
    QFont title = FPlot->font();
    title.setFamily(QStringLiteral("Roboto Condensed Light"));
    FPlot->setFont(title);
    // Added in table order, so each channel's index in the plot equals its TChannel value.
    for (const TChannelInfo& c : kChannels)
        FPlot->AddChannel(QString::fromLatin1(c.Title), c.Color, c.Digital, c.Low, c.High);
    for (const TBandInfo& b : kBands)
        FPlot->AddBand(b.Color, b.Fill);
    // The digital bands stand still; the THC band gets its lines at the first sample.
    for (int b = bdTorch; b < bdCount; ++b)
        FPlot->SetBand(b, kChannels[b + 1].Low, kChannels[b + 1].High);
    // Sits over the plot; resizeEvent gives both widgets the whole frame, and UpdateConfiguration
    // shows it and raises it.
    FCantShowPanel = new QWidget(this);
    FCantShowPanel->setObjectName(QStringLiteral("CantShowPanel"));
    SetBackgroundColor(FCantShowPanel, TColor(0x000000));
    FNoticeLabel = new QLabel(FCantShowPanel);
    FNoticeLabel->setObjectName(QStringLiteral("NoticeLabel"));
    FNoticeLabel->setTextFormat(Qt::RichText);
    FNoticeLabel->setAlignment(Qt::AlignCenter);
    FNoticeLabel->setWordWrap(true);
    QFont notice = FNoticeLabel->font();
    notice.setFamily(QStringLiteral("Roboto Condensed Light"));
    notice.setPixelSize(16);
    FNoticeLabel->setFont(notice);
    SetTextColor(FNoticeLabel, TColor(0xFFFFFF));
    auto* layout = new QVBoxLayout(FCantShowPanel);
    layout->addWidget(FNoticeLabel);
    UpdateConfiguration();
    // With a manager, Retranslate runs at once and again at each language change; without one it
    // runs once here.
    if (TGNURetranslateManager* manager = GNURetranslateManager()) {
        manager->Add(this, [this] { Retranslate(); });
        manager->Retranslate();
    } else {
        Retranslate();
    }
}

TPlasmaPlotFrame::~TPlasmaPlotFrame() {
    // Unregisters so that the manager holds no callback capturing a destroyed frame.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
}

void TPlasmaPlotFrame::Retranslate() {
    FNoticeLabel->setText(
        QStringLiteral("<P align=\"center\">") +
        ZTr("Plasma Torch Settings are not Complete to Properly Show the Plasma Monitoring") +
        QStringLiteral("<BR><BR><B>") + ZTr("CHECK PLASMA TORCH SETTINGS") + QStringLiteral("</B></P>"));
    FPlot->SetTitle(ZTr("Monitoring of Plasma Torch Management Signals"));
    for (int b = bdTorch; b < bdCount; ++b)
        FPlot->SetBandCaption(b, ZTr(kBands[b].Caption));
    // Each language change therefore also rereads the settings and re-raises the notice panel.
    UpdateConfiguration();
}

TPlasmaPlotSettings TPlasmaPlotFrame::ReadSettings() const {
    TPlasmaPlotSettings s;
    const TControllerSettings* board = FControl.ControllerSettings();
    // Without controller settings every field stays 0, so PlasmaPlotCanShow fails and the notice
    // shows.
    if (!board)
        return s;
    const auto v = [board](const char* Name) { return board->GetValueByName(std::string_view(Name)); };
    s.TorchEnabled = v("PTorchEnabled");
    s.HeightControlMode = v("PTorchHeightControlMode");
    s.VoltageInputNum = v("PTorchVoltageAnalogInputNum");
    // The board stores tenths of a volt: 2000 becomes 200.0.
    s.MaxVoltage = v("PTorchMaxVoltage") / 10.0;
    s.Bandwidth = v("PTorchHeightControlVoltageBandwidthA") / 10.0;
    s.ZMinLimit = v("ZMinLimit");
    s.ZMaxLimit = v("ZMaxLimit");
    return s;
}

void TPlasmaPlotFrame::UpdateConfiguration() {
    // A set hook replaces the board read entirely.
    FSettings = OnReadSettings ? OnReadSettings() : ReadSettings();
    FCanShow = PlasmaPlotCanShow(FSettings);
    if (FCanShow)
        FPlot->SetYRange(0, FSettings.MaxVoltage);
    FCantShowPanel->setVisible(!FCanShow);
    FCantShowPanel->raise();
}

TPlasmaPlotInputs TPlasmaPlotFrame::ReadInputs() const {
    TPlasmaPlotInputs in;
    const TMachineStatus& status = FControl.Status();
    const TKavroDataMonitorReadings& m = status.Monitor;
    in.State = status.State;
    in.VoltageActual = m.THCVoltageActual();
    in.VoltageReference = m.THCVoltageReference();
    in.ZPosition = m.JointPosition(2);
    in.Torch = m.PlasmaTorch();
    in.ArcOk = m.PlasmaTorchArcOkInputState();
    // THC counts as active only while it is controlling Z and its disabled-state reason is 0.
    in.ThcActive = m.THCIsControllingZAxis() && m.THCControlDisabledStateReason() == 0;
    in.AntiCollision = m.PlasmaTorchAntiCollInputState();
    return in;
}

void TPlasmaPlotFrame::UpdateObjects() {
    const TPlasmaPlotInputs in = OnReadInputs ? OnReadInputs() : ReadInputs();
    const bool shown = isVisible();
    const TPlasmaPlotSampler::TStep step =
        FSampler.Step(shown && FCanShow && PlasmaPlotSamplesIn(in.State), Now());
    FPlot->BeginUpdate();
    if (step.X) {
        // Clearing before adding the point makes a new run start from empty data.
        if (step.Clear)
            FPlot->ClearData();
        const double x = *step.X;
        const auto [low, high] = PlasmaPlotBand(in.VoltageReference, FSettings.Bandwidth);
        FPlot->SetBand(bdThc, low, high);
        // The actual voltage is also in tenths: 1187 is plotted as 118.7.
        FPlot->AddPoint(chVoltage, x, in.VoltageActual / 10.0);
        FPlot->AddPoint(
            chZ, x,
            PlasmaPlotScaledZ(in.ZPosition, FSettings.ZMinLimit, FSettings.ZMaxLimit, FSettings.MaxVoltage));
        FPlot->AddPoint(chTorch, x, in.Torch);
        FPlot->AddPoint(chArcOk, x, in.ArcOk);
        FPlot->AddPoint(chThcActive, x, in.ThcActive);
        FPlot->AddPoint(chAntiCollision, x, in.AntiCollision);
    } else {
        // A shown, empty plot gets one point at X 1 with value 0 on every channel, which also
        // gives the torch channel the point ShowCaptions waits for. When a run has just ended, the
        // plot still holds points, so nothing is seeded; the next idle call seeds the cleared
        // plot.
        if (shown && FCanShow && FPlot->PointCount(chVoltage) == 0)
            for (int c = 0; c < chCount; ++c)
                FPlot->AddPoint(c, 1, 0);
        if (step.Clear)
            FPlot->ClearData();
        // Outside a run the THC band is hidden; the next sampled step sets it again.
        FPlot->SetBandVisible(bdThc, false);
    }
    ShowCaptions();
    FPlot->EndUpdate();
}

void TPlasmaPlotFrame::ShowCaptions() {
    // The widget places them at paint from its current size; they wait for a first
    // point of the torch channel.
    FPlot->SetBandCaptionsVisible(FPlot->PointCount(chTorch) > 0 && FPlot->DataRect().height() > 0);
}

void TPlasmaPlotFrame::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The plot and the notice panel both fill the frame; the captions are checked again because
    // DataRect changes with the size.
    FPlot->setGeometry(rect());
    FCantShowPanel->setGeometry(rect());
    ShowCaptions();
}
