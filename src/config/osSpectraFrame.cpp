/*
 * Draws a spectrum bar into a cached RGB image and keeps two spin boxes in step with the frame's
 * wavelength fields. The spin boxes feed WavelengthEditChange, which keeps the range at least 10
 * nm wide, copies it into the fields and raises OnChange. The setters go the other way through
 * SetEditsFromFields, whose FInUpdate flag keeps the spin box signals from coming back. Each
 * change that passes its checks ends in Redraw, which refills FBitmap at the image widget's size,
 * and a resize of that widget redraws too.
 */
#include "osSpectraFrame.h"

#include "osScan3DUtils.h"
#include "osTranslate.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Fixed height of the bar image; Redraw starts the tick lines at 8/10 of it, which is 32 px here.
constexpr int kBarHeight = 40;

// Shows the frame's bitmap; a new size redraws it.
class TSpectrumImage : public QWidget {
public:
    // Holds a reference to the frame's FBitmap rather than an image of its own, so each paint
    // shows whatever Redraw drew last.
    TSpectrumImage(QWidget* Parent, const QImage& Bitmap, std::function<void()> OnResize)
        : QWidget(Parent), FBitmap(Bitmap), FOnResize(std::move(OnResize)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, FBitmap);
    }
    // The event itself is not read: OnResize redraws the bitmap for the widget's new size and
    // schedules a paint.
    void resizeEvent(QResizeEvent*) override { FOnResize(); }

private:
    const QImage& FBitmap;
    std::function<void()> FOnResize;
};

} // namespace

// Height is not used. For Min 380, Max 780, Interval 50 and Width 400, the first tick is
// 50*(380/50) = 350 nm at x = lround(400*(350-380)/400) = -30, left of the bar. Next comes 400 nm
// at x 20, and the last is 750 nm at x 370.
std::vector<TSpectrumTick> SpectrumTicks(int Min, int Max, int Interval, int Width, int Height) {
    Q_UNUSED(Height);
    std::vector<TSpectrumTick> ticks;
    if (Interval <= 0 || Max <= Min)
        return ticks;
    for (int c = Interval * (Min / Interval); c <= Max; c += Interval) {
        const int x = int(std::lround(double(Width) * (c - Min) / (Max - Min)));
        // Ticks below 470 nm or above 620 nm are marked white.
        ticks.push_back({c, x, c < 470 || c > 620});
    }
    return ticks;
}

TSpectraFrame::TSpectraFrame(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("SpectraFrame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Each resize of the image redraws the bar at the new width and then repaints it.
    FImage = new TSpectrumImage(this, FBitmap, [this] {
        Redraw();
        FImage->update();
    });
    FImage->setObjectName(QStringLiteral("ImageSpectrum"));
    FImage->setFixedHeight(kBarHeight);
    FImage->setMinimumWidth(100);
    column->addWidget(FImage);

    auto* row = new QGridLayout();
    column->addLayout(row);
    auto* minLabel = new QLabel(ZTr("Min"), this);
    auto* maxLabel = new QLabel(ZTr("Max"), this);
    auto* unitLabel = new QLabel(ZTr("Wavelength[nm]"), this);
    FMinEdit = new QSpinBox(this);
    FMinEdit->setObjectName(QStringLiteral("WavelengthMinEdit"));
    // The two ranges are offset by 10 so that the 10 nm gap enforced in WavelengthEditChange
    // always fits: min 380 to 770, max 390 to 780.
    FMinEdit->setRange(380, 770);
    FMinEdit->setSingleStep(10);
    FMaxEdit = new QSpinBox(this);
    FMaxEdit->setObjectName(QStringLiteral("WavelengthMaxEdit"));
    FMaxEdit->setRange(390, 780);
    FMaxEdit->setSingleStep(10);
    // A number half typed must not push the other end.
    FMinEdit->setKeyboardTracking(false);
    FMaxEdit->setKeyboardTracking(false);
    row->addWidget(minLabel, 0, 0);
    row->addWidget(FMinEdit, 0, 1);
    row->addWidget(maxLabel, 0, 2);
    row->addWidget(FMaxEdit, 0, 3);
    row->addWidget(unitLabel, 0, 4);
    // Each edit tells the handler which end moved, so that it is always the other end that gets
    // pushed.
    connect(FMinEdit, &QSpinBox::valueChanged, this, [this] { WavelengthEditChange(true); });
    connect(FMaxEdit, &QSpinBox::valueChanged, this, [this] { WavelengthEditChange(false); });
    // Loads the default 380 to 780 nm into the spin boxes without raising OnChange. The bar stays
    // undrawn until the image widget has a size.
    SetEditsFromFields();
}

void TSpectraFrame::SetEditsFromFields() {
    // Covers both setValue calls: their valueChanged signals reach WavelengthEditChange, which
    // returns at once while this flag is set.
    FInUpdate = true;
    FMinEdit->setValue(FWavelengthMin);
    FMaxEdit->setValue(FWavelengthMax);
    FInUpdate = false;
    Redraw();
}

void TSpectraFrame::SetWavelengthMin(int Value) {
    if (Value == FWavelengthMin)
        return;
    FWavelengthMin = Value;
    SetEditsFromFields();
}

void TSpectraFrame::SetWavelengthMax(int Value) {
    if (Value == FWavelengthMax)
        return;
    FWavelengthMax = Value;
    SetEditsFromFields();
}

void TSpectraFrame::SetShowTickMarks(bool Value) {
    if (Value == FShowTickMarks)
        return;
    FShowTickMarks = Value;
    Redraw();
}

void TSpectraFrame::SetTickMarksInterval(int Value) {
    if (Value == FTickMarksInterval)
        return;
    FTickMarksInterval = Value;
    Redraw();
}

// With max at 600 and min raised to 595, max is set to 605. The nested call for max finds a 10 nm
// gap, stores 595 and 605, and emits OnChange. The outer call then finds the fields already equal
// and emits nothing.
void TSpectraFrame::WavelengthEditChange(bool MinChanged) {
    if (FInUpdate)
        return;
    if (FMaxEdit->value() - FMinEdit->value() < 10) {
        // Setting the other edit runs this again for it.
        if (MinChanged)
            FMaxEdit->setValue(FMinEdit->value() + 10);
        else
            FMinEdit->setValue(FMaxEdit->value() - 10);
    }
    // Only a real change is stored and announced, so a push that was already handled by the nested
    // call is not reported twice.
    if (FMaxEdit->value() != FWavelengthMax || FMinEdit->value() != FWavelengthMin) {
        FWavelengthMin = FMinEdit->value();
        FWavelengthMax = FMaxEdit->value();
        emit OnChange(this);
    }
    Redraw();
}

void TSpectraFrame::Redraw() {
    // Before the widget has a size nothing is drawn; the first resize draws the bar.
    const QSize size = FImage->size();
    if (size.isEmpty())
        return;
    // The image is reallocated only when the size changes; otherwise it is overwritten in place.
    if (FBitmap.size() != size)
        FBitmap = QImage(size, QImage::Format_RGB888);
    const int width = size.width();
    const int height = size.height();
    const double span = double(FWavelengthMax - FWavelengthMin);
    // One colour a column, written into the first row, which the others copy.
    uchar* first = FBitmap.scanLine(0);
    for (int i = 0; i < width; ++i) {
        // Column i shows wavelength Min + i*span/width, so column 0 is exactly Min and the last
        // column stops one column short of Max.
        const TWavelengthRGB rgb = WavelengthToRGB(i * span / width + FWavelengthMin);
        first[i * 3] = rgb.R;
        first[i * 3 + 1] = rgb.G;
        first[i * 3 + 2] = rgb.B;
    }
    // Each row is 3 bytes per pixel, so a row's pixel data is width*3 bytes.
    for (int y = 1; y < height; ++y)
        std::memcpy(FBitmap.scanLine(y), first, size_t(width) * 3);
    if (FShowTickMarks) {
        QPainter painter(&FBitmap);
        QFont font = painter.font();
        font.setPointSize(8);
        painter.setFont(font);
        // Tick lines run from the bottom row up to this line, which is 8/10 of the height.
        const int top = height * 8 / 10;
        for (const TSpectrumTick& t :
             SpectrumTicks(FWavelengthMin, FWavelengthMax, FTickMarksInterval, width, height)) {
            painter.setPen(t.White ? Qt::white : Qt::black);
            painter.drawLine(t.X, height - 1, t.X, top);
            const QString label = QString::number(t.Wavelength);
            const int textWidth = painter.fontMetrics().horizontalAdvance(label);
            // Centred on its tick, but whole: the labels of ticks at the bar's ends stay inside it.
            int left = t.X - textWidth / 2;
            // Ticks outside the bar keep their centred place, and the image clips their labels.
            if (t.X >= 0 && t.X <= width)
                left = std::clamp(left, 0, std::max(0, width - textWidth));
            // The baseline is one font descent above the tick top, so the text sits just above its
            // line.
            painter.drawText(left, top - painter.fontMetrics().descent(), label);
        }
    }
    // Repaints on every redraw, including redraws caused by the setters and the tick options.
    FImage->update();
}
