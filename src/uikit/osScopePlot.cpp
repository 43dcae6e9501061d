/*
 * Draws a black scope view with a title, horizontal Y bands, channel polylines and a legend, all
 * mapped into DataRect. Channels store points in deques. Each AddPoint prunes every channel
 * against a window of FXSpan that ends at the newest X of any channel. Mutators call Changed,
 * which repaints at once or, between BeginUpdate and EndUpdate, marks the plot dirty for a single
 * repaint. Render does all the drawing and can be given any painter.
 */
#include "osScopePlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTitleHeight = 28;
constexpr int kMargin = 8;
constexpr int kLegendHeight = 20;
constexpr double kCaptionLeft = 50;

} // namespace

TScopePlot::TScopePlot(QWidget* Parent) : QWidget(Parent) {
    // The widget promises to paint every pixel itself, which Render does by filling the whole
    // rectangle black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TScopePlot::AddChannel(const QString& Title, const QColor& Color, bool Digital, double Low, double High) {
    TChannel c;
    c.Title = Title;
    c.Color = Color;
    c.Digital = Digital;
    c.Low = Low;
    c.High = High;
    // The returned index is the handle for AddPoint and the other per-channel calls.
    FChannels.push_back(std::move(c));
    Changed();
    return int(FChannels.size()) - 1;
}

int TScopePlot::AddBand(const QColor& Color, TScopeBandFill Fill, const QString& Caption) {
    TBand b;
    b.Color = Color;
    b.Fill = Fill;
    b.Caption = Caption;
    FBands.push_back(b);
    // No repaint is needed because a new band stays hidden until SetBand gives it a range.
    return int(FBands.size()) - 1;
}

void TScopePlot::SetBand(int Band, double Low, double High) {
    if (Band < 0 || Band >= int(FBands.size()))
        return;
    TBand& b = FBands[size_t(Band)];
    // The range is stored in order, so SetBand(b, 80, 20) keeps Low 20 and High 80 and makes the
    // band visible.
    b.Low = std::min(Low, High);
    b.High = std::max(Low, High);
    b.Visible = true;
    Changed();
}

void TScopePlot::SetBandVisible(int Band, bool Visible) {
    if (Band < 0 || Band >= int(FBands.size()) || FBands[size_t(Band)].Visible == Visible)
        return;
    FBands[size_t(Band)].Visible = Visible;
    Changed();
}

bool TScopePlot::BandVisible(int Band) const {
    return Band >= 0 && Band < int(FBands.size()) && FBands[size_t(Band)].Visible;
}

std::pair<double, double> TScopePlot::BandRange(int Band) const {
    if (Band < 0 || Band >= int(FBands.size()))
        return {};
    return {FBands[size_t(Band)].Low, FBands[size_t(Band)].High};
}

void TScopePlot::SetBandCaption(int Band, const QString& Caption) {
    if (Band < 0 || Band >= int(FBands.size()))
        return;
    FBands[size_t(Band)].Caption = Caption;
    Changed();
}

void TScopePlot::SetBandCaptionsVisible(bool Visible) {
    if (FBandCaptionsVisible == Visible)
        return;
    FBandCaptionsVisible = Visible;
    Changed();
}

QPointF TScopePlot::BandCaptionPosition(int Band) const {
    if (Band < 0 || Band >= int(FBands.size()))
        return {};
    const TBand& b = FBands[size_t(Band)];
    // The caption sits 1 % of the Y span above the middle: a band from 20 to 80 with span 100
    // places it at Y 51.
    const double middle = (b.Low + b.High) / 2 + FYSpan / 100.0;
    return {DataRect().left() + kCaptionLeft, YToPixel(middle)};
}

void TScopePlot::AddPoint(int Channel, double X, double Y) {
    if (Channel < 0 || Channel >= int(FChannels.size()))
        return;
    TChannel& c = FChannels[size_t(Channel)];
    if (c.Digital)
        Y = Y != 0 ? c.High : c.Low;
    c.Points.emplace_back(X, Y);
    // The window follows the newest sample of any channel; every channel keeps its own.
    for (TChannel& each : FChannels)
        Prune(each);
    Changed();
}

void TScopePlot::Prune(TChannel& Channel) const {
    const double start = XMinimum();
    // The window's points and the one before it, so the line enters from the left edge.
    while (Channel.Points.size() >= 2 && Channel.Points[1].x() < start)
        Channel.Points.pop_front();
}

int TScopePlot::PointCount(int Channel) const {
    return Channel >= 0 && Channel < int(FChannels.size()) ? int(FChannels[size_t(Channel)].Points.size())
                                                           : 0;
}

QPointF TScopePlot::Point(int Channel, int Index) const {
    if (Index < 0 || Index >= PointCount(Channel))
        return {};
    return FChannels[size_t(Channel)].Points[size_t(Index)];
}

void TScopePlot::ClearData() {
    for (TChannel& c : FChannels)
        c.Points.clear();
    Changed();
}

void TScopePlot::SetTitle(const QString& Title) {
    if (FTitle == Title)
        return;
    FTitle = Title;
    Changed();
}

void TScopePlot::SetXSpan(double Span) {
    // A zero or negative span falls back to DefaultXSpan, which keeps the divisions in XToPixel
    // and PixelToX away from zero.
    FXSpan = Span > 0 ? Span : DefaultXSpan;
    Changed();
}

void TScopePlot::SetYRange(double Minimum, double Span) {
    FYMin = Minimum;
    // A zero or negative Y span becomes 1 for the same reason.
    FYSpan = Span > 0 ? Span : 1;
    Changed();
}

double TScopePlot::NewestX() const {
    // The search starts at 0, so with no points or only negative X, the newest X is 0.
    double newest = 0;
    for (const TChannel& c : FChannels)
        if (!c.Points.empty())
            newest = std::max(newest, c.Points.back().x());
    return newest;
}

double TScopePlot::XMinimum() const {
    // With span 20000, a newest X of 25000 gives 5000 and a newest X of 8000 gives 0.
    return std::max(0.0, NewestX() - FXSpan);
}

QRectF TScopePlot::DataRect() const {
    // Without a title, only the margin is left on top. For a 400 x 300 widget without a title this
    // gives (8, 8, 384, 264); with a title the height drops to 244.
    const double top = FTitle.isEmpty() ? kMargin : kTitleHeight;
    return QRectF(kMargin, top, std::max(0, width() - 2 * kMargin),
                  std::max(0.0, height() - top - kMargin - kLegendHeight));
}

double TScopePlot::XToPixel(double X) const {
    const QRectF r = DataRect();
    return r.left() + (X - XMinimum()) * r.width() / FXSpan;
}

double TScopePlot::YToPixel(double Y) const {
    const QRectF r = DataRect();
    // Pixel Y grows downward, so FYMin maps to the bottom edge and FYMin + FYSpan to the top.
    return r.bottom() - (Y - FYMin) * r.height() / FYSpan;
}

double TScopePlot::PixelToX(double Pixel) const {
    const QRectF r = DataRect();
    // A zero-width view maps every pixel to XMinimum instead of dividing by zero.
    return r.width() > 0 ? XMinimum() + (Pixel - r.left()) * FXSpan / r.width() : XMinimum();
}

double TScopePlot::PixelToY(double Pixel) const {
    const QRectF r = DataRect();
    return r.height() > 0 ? FYMin + (r.bottom() - Pixel) * FYSpan / r.height() : FYMin;
}

void TScopePlot::Changed() {
    // Inside a BeginUpdate/EndUpdate pair, the change is only recorded.
    if (FUpdateCount > 0) {
        FDirty = true;
        return;
    }
    update();
}

void TScopePlot::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing. Only the outermost EndUpdate
    // repaints, and only if something changed.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FDirty) {
        FDirty = false;
        update();
    }
}

void TScopePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Render(painter);
}

void TScopePlot::Render(QPainter& Painter) const {
    Painter.fillRect(rect(), Qt::black);
    const QRectF data = DataRect();
    if (!FTitle.isEmpty()) {
        Painter.setPen(Qt::white);
        Painter.drawText(QRectF(0, 0, width(), kTitleHeight), Qt::AlignCenter, FTitle);
    }
    Painter.setPen(QPen(QColor(90, 90, 90), 1));
    // The frame is drawn even when the view has no area; the early return then skips the bands and
    // lines.
    Painter.drawRect(data);
    if (data.width() <= 0 || data.height() <= 0)
        return;
    Painter.save();
    // Bands and polylines are clipped to the data view. The clip is restored before the captions
    // and legend, which lie partly outside it.
    Painter.setClipRect(data);
    for (const TBand& b : FBands) {
        if (!b.Visible)
            continue;
        // The top edge comes from High because higher values sit at smaller pixel Y, which keeps
        // the height positive.
        const QRectF band(data.left(), YToPixel(b.High), data.width(), YToPixel(b.Low) - YToPixel(b.High));
        if (b.Fill == sbfBDiagonal)
            Painter.fillRect(band, QBrush(b.Color, Qt::BDiagPattern));
        // Width 0 is a cosmetic one-pixel pen, so the dotted borders stay thin under any
        // transform.
        QPen border(b.Color, 0, Qt::DotLine);
        Painter.setPen(border);
        Painter.drawLine(QPointF(band.left(), band.top()), QPointF(band.right(), band.top()));
        Painter.drawLine(QPointF(band.left(), band.bottom()), QPointF(band.right(), band.bottom()));
    }
    for (const TChannel& c : FChannels) {
        if (c.Points.empty())
            continue;
        QPolygonF line;
        line.reserve(qsizetype(c.Points.size()));
        for (const QPointF& p : c.Points)
            line.append(QPointF(XToPixel(p.x()), YToPixel(p.y())));
        Painter.setPen(QPen(c.Color, 1));
        Painter.drawPolyline(line);
    }
    Painter.restore();
    if (FBandCaptionsVisible) {
        Painter.setPen(Qt::white);
        for (int i = 0; i < int(FBands.size()); ++i) {
            if (FBands[size_t(i)].Caption.isEmpty())
                continue;
            const QPointF at = BandCaptionPosition(i);
            // A 20-pixel-high box centred on the caption position, running to the view's right
            // edge.
            Painter.drawText(QRectF(at.x(), at.y() - 10, data.width() - kCaptionLeft, 20),
                             Qt::AlignLeft | Qt::AlignVCenter, FBands[size_t(i)].Caption);
        }
    }
    // The legend: each channel's title in its colour under the data view.
    double x = data.left();
    const QFontMetrics metrics(Painter.font());
    for (const TChannel& c : FChannels) {
        Painter.setPen(c.Color);
        Painter.drawText(QPointF(x, data.bottom() + kLegendHeight - 4), c.Title);
        // Each title advances the legend by its text width plus a 16-pixel gap.
        x += metrics.horizontalAdvance(c.Title) + 16;
    }
}
