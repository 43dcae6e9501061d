/*
 * Scrolls a one-line label back and forth inside its clipping parent. TStripScroll holds only
 * numbers: the state, the band, the time of the last turn, and the label's left edge and width, so
 * it can be driven without widgets. TStripScroller feeds it the parent's width (or the label's own
 * when it has no parent), the measured text width and the monotonic clock. SetText calls Start,
 * each Advance calls Step, and both end in Place.
 */
#include "osStripScroller.h"

#include "osClock.h"
#include "osHTMLUtils.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>

#include <cmath>

namespace {
// Kept free on the right of a still text.
constexpr int kFitMargin = 4;
// The band on each side of a scrolling text is this part of the strip's width.
constexpr int kBandDivisor = 20;
} // namespace

// For example, a parent 400 wide and a text 600 wide: 600 >= 396, so the text scrolls with a band
// of 20 and starts at left 20. A text 390 wide stands still in a label 396 wide, and a text of
// width 0 always stands still.
void TStripScroll::Start(int ClientWidth, int TextWidth, int64_t Now) {
    if (TextWidth != 0 && TextWidth >= ClientWidth - kFitMargin) {
        FState = ssLeft;
        FBandWidth = ClientWidth / kBandDivisor;
        FTickTime = Now;
        FLabelWidth = TextWidth;
        FLeft = FBandWidth;
    } else {
        FState = ssStill;
        FLeft = StillLeft;
        FLabelWidth = ClientWidth - kFitMargin;
    }
}

int TStripScroll::Step(int ClientWidth, int64_t Now) {
    const int farLeft = ClientWidth - FLabelWidth - FBandWidth;
    // Counted from the last turn, not the last tick, so uneven refresh ticks add no drift. In the
    // example farLeft is 400 - 600 - 20 = -220, reached after 240 pixels, 7200 ms, where the
    // direction turns.
    const int moved = int((Now - FTickTime) / MsPerPixel);
    switch (FState) {
    case ssStill:
        FLeft = StillLeft;
        break;
    case ssLeft:
        FLeft = FBandWidth - moved;
        if (FLeft <= farLeft) {
            FLeft = farLeft;
            FTickTime = Now;
            FState = ssRight;
        }
        break;
    case ssRight:
        FLeft = farLeft + moved;
        if (FLeft >= FBandWidth) {
            FLeft = FBandWidth;
            FTickTime = Now;
            FState = ssLeft;
        }
        break;
    }
    return FLeft;
}

TStripScroller::TStripScroller(QLabel* Label, int StillLeft) : FLabel(Label) {
    FScroll.StillLeft = StillLeft;
}

int TStripScroller::MeasureText(QLabel* Label) {
    if (!Label || Label->text().isEmpty())
        return 0;
    QTextDocument doc;
    doc.setDefaultFont(Label->font());
    doc.setDocumentMargin(0);
    doc.setHtml(Label->text());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int limit = screen ? screen->geometry().width() : 1920;
    return qMin(limit, int(std::ceil(doc.idealWidth())));
}

bool TStripScroller::SetText(const QString& Html, bool Forced) {
    if (!FLabel)
        return false;
    if (!Forced && FLabel->text().trimmed() == Html.trimmed())
        return false;
    UpdateHTMLabelText(Html, FLabel, false);
    if (Forced && FLabel->text() != Html)
        FLabel->setText(Html);
    const QWidget* clip = FLabel->parentWidget();
    FScroll.Start(clip ? clip->width() : FLabel->width(), MeasureText(FLabel), MonotonicMilliseconds());
    Place();
    return true;
}

void TStripScroller::Advance() {
    if (!FLabel)
        return;
    const QWidget* clip = FLabel->parentWidget();
    FScroll.Step(clip ? clip->width() : FLabel->width(), MonotonicMilliseconds());
    Place();
}

void TStripScroller::Place() {
    if (FLabel->x() != FScroll.Left() || FLabel->width() != FScroll.LabelWidth())
        FLabel->setGeometry(FScroll.Left(), FLabel->y(), qMax(0, FScroll.LabelWidth()), FLabel->height());
}
