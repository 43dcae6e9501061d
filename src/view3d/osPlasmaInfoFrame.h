#pragma once
// The small panel over the 3D view's bottom right corner while a plasma tool is in use:
// the plasma-mode picture and two lamps, the torch and the torch height control.

#include "osIUpdateFrame.h"

#include <QPixmap>
#include <QWidget>

#include <array>

class IMachineControl;
class QLabel;

class TPlasmaInfoFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int FrameWidth = 300;
    static constexpr int FrameHeight = 80;

    // The lamps read the board from the control's record of the last machine cycle.
    explicit TPlasmaInfoFrame(const IMachineControl& AControl, QWidget* AParent = nullptr);
    ~TPlasmaInfoFrame() override;

    QLabel* PlasmaModeLabel() const { return FPlasmaModeLabel; }
    QLabel* PlasmaTorchLabel() const { return FPlasmaTorchLabel; }
    QLabel* THCControlLabel() const { return FTHCControlLabel; }
    QLabel* PlasmaTorch() const { return FPlasmaTorch; }
    QLabel* THCControl() const { return FTHCControl; }
    // The image index a lamp shows; -1 before the first update.
    static int LampIndex(const QLabel* Lamp);
    // How often a lamp's picture was set.
    int LampPictureSets() const { return FLampPictureSets; }

    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void SetLamp(QLabel* Lamp, bool On);
    void Retranslate();

    const IMachineControl& FControl;
    QLabel* FPlasmaModeImage = nullptr;
    QLabel* FPlasmaModeLabel = nullptr;
    QLabel* FPlasmaTorch = nullptr;
    QLabel* FPlasmaTorchLabel = nullptr;
    QLabel* FTHCControl = nullptr;
    QLabel* FTHCControlLabel = nullptr;
    std::array<QPixmap, 2> FLedImageList;
    QColor FBorderColor;
    int FLampPictureSets = 0;
};
