/*
 * Builds a fixed 300 by 80 panel of child labels at set pixel positions: a mode picture, two lamp
 * images and three bold captions. The constructor loads the off and on LED pictures, sets the
 * captions and takes in the first theme and machine state. UpdateObjects later reads the control's
 * last status and passes each lamp's flag to SetLamp, which changes a picture only when the shown
 * index differs. paintEvent draws nothing but the border in the theme colour.
 */
#include "osPlasmaInfoFrame.h"

#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QLabel>
#include <QPainter>

namespace {

// A lamp keeps the index it shows in its tag as index + 100; 0 means nothing shown yet.
const char* const LampTag = "ZcLampTag";
// The offset keeps index 0 (lamp off) apart from a lamp that has no tag yet, whose property reads
// as 0.
constexpr int LampTagBase = 100;

QLabel* MakeLabel(QWidget* Parent, const char* Name, int X, int Y, int PixelSize) {
    auto* label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(PixelSize);
    font.setBold(true);
    label->setFont(font);
    label->move(X, Y);
    return label;
}

QLabel* MakeImage(QWidget* Parent, const char* Name, int X, int Y, int Size) {
    auto* image = new QLabel(Parent);
    image->setObjectName(QLatin1String(Name));
    image->setGeometry(X, Y, Size, Size);
    return image;
}

} // namespace

TPlasmaInfoFrame::TPlasmaInfoFrame(const IMachineControl& AControl, QWidget* AParent)
    : QWidget(AParent), FControl(AControl) {
    setObjectName(QStringLiteral("PlasmaInfoFrame"));
    resize(FrameWidth, FrameHeight);
    // Index 0 is the off picture and 1 the on picture, as SetLamp picks them from its flag.
    FLedImageList[0] = QPixmap(QStringLiteral(":/images/led-off.png"));
    FLedImageList[1] = QPixmap(QStringLiteral(":/images/led-on.png"));
    FPlasmaModeImage = MakeImage(this, "PlasmaModeImage", 10, 10, 60);
    FPlasmaModeImage->setPixmap(QPixmap(QStringLiteral(":/images/plasma-mode.png")));
    FPlasmaModeLabel = MakeLabel(this, "PlasmaModeLabel", 90, 12, 27);
    FPlasmaTorch = MakeImage(this, "PlasmaTorch", 92, 49, 21);
    FPlasmaTorchLabel = MakeLabel(this, "PlasmaTorchLabel", 119, 53, 11);
    FTHCControl = MakeImage(this, "THCControl", 198, 49, 21);
    FTHCControlLabel = MakeLabel(this, "THCControlLabel", 225, 53, 11);
    Retranslate();
    UpdateConfiguration();
    // Without a manager the captions keep the text Retranslate gave them above.
    if (TGNURetranslateManager* translations = GNURetranslateManager()) {
        // A child of the view is not translated by the manager: the captions are set here.
        translations->Add(this, [this] { Retranslate(); });
        translations->Retranslate();
    }
}

TPlasmaInfoFrame::~TPlasmaInfoFrame() {
    // Unregisters first, so the manager never calls a callback holding this frame after it is
    // gone.
    if (TGNURetranslateManager* translations = GNURetranslateManager())
        translations->Remove(this);
}

void TPlasmaInfoFrame::Retranslate() {
    FPlasmaModeLabel->setText(ZTr("Plasma Mode"));
    FPlasmaTorchLabel->setText(ZTr("Torch"));
    FTHCControlLabel->setText(ZTr("THC"));
    // Labels are only moved, never sized, so each is fitted to its translated text.
    for (QLabel* label : {FPlasmaModeLabel, FPlasmaTorchLabel, FTHCControlLabel})
        label->adjustSize();
}

int TPlasmaInfoFrame::LampIndex(const QLabel* Lamp) {
    return Lamp->property(LampTag).toInt() - LampTagBase;
}

void TPlasmaInfoFrame::SetLamp(QLabel* Lamp, bool On) {
    const int index = On ? 1 : 0;
    // Example: a lamp set on twice. The first call finds tag 0, not 101, sets the picture and
    // counts 1. The second finds 101 and returns, leaving the count at 1.
    if (Lamp->property(LampTag).toInt() == index + LampTagBase)
        return;
    Lamp->setProperty(LampTag, index + LampTagBase);
    Lamp->setPixmap(FLedImageList[size_t(index)]);
    ++FLampPictureSets;
}

void TPlasmaInfoFrame::UpdateConfiguration() {
    UpdateTheme();
    UpdateObjects();
}

void TPlasmaInfoFrame::UpdateTheme() {
    const TUIStyleManager* style = UIStyleManager.get();
    FBorderColor = style ? ColorToQColor(style->SceneControlsBorderColor) : QColor(Qt::black);
    update();
}

void TPlasmaInfoFrame::UpdateObjects() {
    const TKavroDataMonitorReadings& monitor = FControl.Status().Monitor;
    SetLamp(FPlasmaTorch, monitor.PlasmaTorch());
    SetLamp(FTHCControl, monitor.THCIsControllingZAxis());
}

void TPlasmaInfoFrame::paintEvent(QPaintEvent*) {
    // The root shape: a clear body with the style's border.
    QPainter painter(this);
    painter.setPen(FBorderColor);
    painter.setBrush(Qt::NoBrush);
    // One pixel in from the right and bottom, so all four border lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
