#pragma once
// A signal scope drawn with QPainter: analog and digital channels over a sliding X window,
// Y bands with a clear or backward-diagonal hatch fill and dotted borders, a caption per
// band, a title. Each channel keeps only the points of the window and one before it, in a
// ring, so a long run holds a few hundred points, not all of them.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

enum TScopeBandFill : uint8_t { sbfClear, sbfBDiagonal };

class TScopePlot : public QWidget {
public:
    // The window X spans, in the samples' X units.
    static constexpr double DefaultXSpan = 20000;

    explicit TScopePlot(QWidget* Parent = nullptr);

    // A channel; a digital one draws 0 at Low and anything else at High.
    int AddChannel(const QString& Title, const QColor& Color, bool Digital = false, double Low = 0,
                   double High = 1);
    // A band along Y, hidden until it has a range.
    int AddBand(const QColor& Color, TScopeBandFill Fill, const QString& Caption = QString());
    void SetBand(int Band, double Low, double High);
    void SetBandVisible(int Band, bool Visible);
    bool BandVisible(int Band) const;
    // Low and high of the band.
    std::pair<double, double> BandRange(int Band) const;
    void SetBandCaption(int Band, const QString& Caption);
    // The band captions: 50 pixels from the data view's left, 1 % of the Y span above the
    // band's middle; drawn only while shown.
    void SetBandCaptionsVisible(bool Visible);
    bool BandCaptionsVisible() const { return FBandCaptionsVisible; }
    // Where band Band's caption is drawn (its left and vertical centre), in pixels.
    QPointF BandCaptionPosition(int Band) const;

    void AddPoint(int Channel, double X, double Y);
    int PointCount(int Channel) const;
    QPointF Point(int Channel, int Index) const;
    // All points of every channel.
    void ClearData();

    void SetTitle(const QString& Title);
    QString Title() const { return FTitle; }
    void SetXSpan(double Span);
    void SetYRange(double Minimum, double Span);
    double YMinimum() const { return FYMin; }
    double YSpan() const { return FYSpan; }

    // 0 to the span until the newest sample passes it, then the span up to the newest.
    double XMinimum() const;
    double XMaximum() const { return XMinimum() + FXSpan; }

    // The data view in the widget's pixels, and conversions between pixels and values.
    QRectF DataRect() const;
    double XToPixel(double X) const;
    double YToPixel(double Y) const;
    double PixelToX(double Pixel) const;
    double PixelToY(double Pixel) const;

    // Changes between the two repaint once, at the outermost end.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Paints the whole widget with Painter (an image's, in tests and benchmarks).
    void Render(QPainter& Painter) const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    struct TChannel {
        QString Title;
        QColor Color;
        bool Digital = false;
        double Low = 0;
        double High = 1;
        std::deque<QPointF> Points;
    };
    struct TBand {
        QColor Color;
        TScopeBandFill Fill = sbfClear;
        QString Caption;
        double Low = 0;
        double High = 0;
        bool Visible = false;
    };
    void Changed();
    void Prune(TChannel& Channel) const;
    double NewestX() const;

    std::vector<TChannel> FChannels;
    std::vector<TBand> FBands;
    QString FTitle;
    double FXSpan = DefaultXSpan;
    double FYMin = 0;
    double FYSpan = 100;
    bool FBandCaptionsVisible = false;
    int FUpdateCount = 0;
    bool FDirty = false;
};
