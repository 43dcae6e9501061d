#pragma once
// A colour bar of the visible light between two wavelengths with labelled tick marks,
// and two spin boxes to choose the range. The program settings use it to pick the part
// of the spectrum that colours the tool path.

#include <QImage>
#include <QWidget>

#include <vector>

class QLabel;
class QSpinBox;

struct TSpectrumTick {
    int Wavelength;
    int X;      // may lie left or right of the bar
    bool White; // white on the dark ends of the spectrum, black in its bright middle
    bool operator==(const TSpectrumTick&) const = default;
};
// The ticks of a bar Width wide from Min to Max nm, every Interval nm from the multiple of
// Interval at or below Min; none when Interval <= 0 or Max <= Min.
std::vector<TSpectrumTick> SpectrumTicks(int Min, int Max, int Interval, int Width, int Height);

class TSpectraFrame : public QWidget {
    Q_OBJECT
public:
    explicit TSpectraFrame(QWidget* Parent = nullptr);

    int WavelengthMin() const { return FWavelengthMin; }
    int WavelengthMax() const { return FWavelengthMax; }
    // Set by the program: the spin boxes follow, OnChange is not raised.
    void SetWavelengthMin(int Value);
    void SetWavelengthMax(int Value);
    bool ShowTickMarks() const { return FShowTickMarks; }
    void SetShowTickMarks(bool Value);
    int TickMarksInterval() const { return FTickMarksInterval; }
    void SetTickMarksInterval(int Value);

    QSpinBox* WavelengthMinEdit() const { return FMinEdit; }
    QSpinBox* WavelengthMaxEdit() const { return FMaxEdit; }
    QWidget* ImageSpectrum() const { return FImage; }
    // The drawn bar, kept between redraws.
    const QImage& Bitmap() const { return FBitmap; }

signals:
    // The operator changed the range.
    void OnChange(TSpectraFrame* Sender);

private:
    void SetEditsFromFields();
    void WavelengthEditChange(bool MinChanged);
    void Redraw();

    QSpinBox* FMinEdit = nullptr;
    QSpinBox* FMaxEdit = nullptr;
    QWidget* FImage = nullptr;
    QImage FBitmap;
    bool FInUpdate = false;
    bool FShowTickMarks = true;
    int FTickMarksInterval = 50;
    int FWavelengthMin = 380;
    int FWavelengthMax = 780;
};
