#pragma once
// The back-and-forth scrolling of a one-line label too long for its strip: the label
// sits in a clipping parent; it moves left one pixel per 30 ms of the program clock until
// its end shows a band short of the right edge, then right until its start shows a band
// from the left edge, and so on. A text that fits stands still.

#include <cstdint>

class QLabel;
class QString;

// The widget-free part: where the label's left edge stands.
class TStripScroll {
public:
    enum TState { ssStill = 0, ssLeft = 1, ssRight = 2 };
    static constexpr int64_t MsPerPixel = 30;

    // A new text of width TextWidth (0: nothing measured) in a parent ClientWidth wide;
    // a text of at least ClientWidth - 4 scrolls.
    void Start(int ClientWidth, int TextWidth, int64_t Now);
    // The left edge at Now.
    int Step(int ClientWidth, int64_t Now);

    TState State() const { return FState; }
    int BandWidth() const { return FBandWidth; }
    int64_t TickTime() const { return FTickTime; }
    int Left() const { return FLeft; }
    // The label's width while scrolling; ClientWidth - 4 while still.
    int LabelWidth() const { return FLabelWidth; }
    // Where a still text stands (3 in the message strip).
    int StillLeft = 3;

private:
    TState FState = ssStill;
    int FBandWidth = 0;
    int64_t FTickTime = 0;
    int FLeft = 3;
    int FLabelWidth = 0;
};

// The scroll driving a label on the program clock.
class TStripScroller {
public:
    explicit TStripScroller(QLabel* Label, int StillLeft);
    // The label takes the HTML text (only when its trimmed text differs, or Forced);
    // the scroll starts or stops. Answers whether the text was set.
    bool SetText(const QString& Html, bool Forced = false);
    // Moves the label; every refresh tick.
    void Advance();
    const TStripScroll& Scroll() const { return FScroll; }
    // The width of the rich text, at most the screen's width.
    static int MeasureText(QLabel* Label);

private:
    void Place();
    QLabel* FLabel;
    TStripScroll FScroll;
};
