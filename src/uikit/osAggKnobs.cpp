/*
 * Draws and drives a round value knob: free helpers turn the widget size and a value into a
 * centre, a scale radius and degrees in y-down screen coordinates, and paintEvent uses them to lay
 * out the disc, the scale, the value arc and dot, the step buttons and the centred text. Every
 * property setter goes through Store, so a real change asks for one repaint, or one per outer
 * BeginUpdate/EndUpdate batch. Mouse handlers and the phase timer share FPhase, FMousePoint and
 * FPhaseDeadline. A press either steps the value and arms a repeating timer, or, in a drag mode,
 * waits for the hold time before pointer moves change the value. Release returns the phase to
 * takp_None.
 */
#include "osAggKnobs.h"

#include "osClock.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Deadline meaning no phase is waiting; since no clock value is below it, a tick that sees it
// never re-waits.
constexpr int64_t NoDeadline = std::numeric_limits<int64_t>::min();
// Fill of the value dot.
const QColor ValueDotColor(64, 64, 80);

// Square bounding a circle; used for arcs, for the step-button signs and for the centre text.
QRectF CircleRect(const QPointF& Center, double Radius) {
    return QRectF(Center.x() - Radius, Center.y() - Radius, 2 * Radius, 2 * Radius);
}

// An arc between two angles of our y-down convention. Qt counts angles counter-clockwise
// on the screen, so a Qt angle is the negated one.
QPainterPath ArcPath(const QPointF& Center, double Radius, double FromAngle, double ToAngle) {
    const QRectF r = CircleRect(Center, Radius);
    QPainterPath path;
    // Example: the scale from 45 to -225 starts at Qt angle -45 (lower right) and sweeps +270,
    // counter-clockwise on screen over the top, to Qt 225 (lower left).
    path.arcMoveTo(r, -FromAngle);
    path.arcTo(r, -FromAngle, FromAngle - ToAngle);
    return path;
}

} // namespace

// Example: 100x80 gives centre (50, 40) and radius 40 - 12 = 28. Below 24 pixels on the smaller
// side the radius goes negative, and paintEvent then skips the disc.
TAggKnobGeometry AggKnobGeometry(int Width, int Height) {
    TAggKnobGeometry g;
    g.Center = QPointF(Width / 2.0, Height / 2.0);
    g.Radius = std::min(g.Center.x(), g.Center.y()) - 2 - 10;
    return g;
}

QPointF AggKnobPointAt(const TAggKnobGeometry& Geometry, double Radius, double Angle) {
    // Degrees to radians; because y grows downward, a positive angle turns clockwise on screen.
    const double a = Angle * M_PI / 180.0;
    return Geometry.Center + QPointF(Radius * std::cos(a), Radius * std::sin(a));
}

double AggKnobValueAngle(double Position, double Min, double Max) {
    // Example: range 0..100 at 50 gives h = 270 - 0.5 * 270 = 135, so the angle is 45 - 135 = -90,
    // straight up.
    const double h = 270.0 - (Position - Min) / (Max - Min) * 270.0;
    return AggKnobScaleStartAngle - h;
}

QString AggKnobPositionText(double Position) {
    // Truncates toward zero, so 99.9 shows "99" and -2.7 shows "-2".
    return QString::number(static_cast<long long>(std::trunc(Position)));
}

// Opaque painting holds because paintEvent fills the whole rectangle first. The precise timer
// keeps the step repeat intervals close to the requested milliseconds.
TAggKnob::TAggKnob(QWidget* Parent) : QWidget(Parent), FColor(clBtnFace) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    FPositionFont.setPixelSize(9);
    FPhaseTimer.setTimerType(Qt::PreciseTimer);
    connect(&FPhaseTimer, &QTimer::timeout, this, [this] { PhaseTimerTick(); });
}

TAggKnob::~TAggKnob() {
    FPhaseTimer.stop();
}

void TAggKnob::BeginUpdate() {
    ++FUpdateCount;
}

void TAggKnob::EndUpdate() {
    // Floored at zero, so an unmatched EndUpdate cannot push the count negative.
    if (FUpdateCount > 0)
        --FUpdateCount;
    // A batch that changed nothing repaints nothing: refreshes set every look each tick.
    if (FUpdateCount == 0 && FUpdatePending) {
        // Cleared before update() so the next batch starts clean.
        FUpdatePending = false;
        update();
    }
}

// An equal value returns before the pending flag is set. Otherwise the store runs in its own
// nested batch, so inside an outer batch the repaint waits for the outermost EndUpdate, and
// outside one it is requested at once.
template <typename T> void TAggKnob::Store(T& Field, const T& Value) {
    if (Field == Value)
        return;
    BeginUpdate();
    Field = Value;
    FUpdatePending = true;
    EndUpdate();
}

// clang-format off
void TAggKnob::SetColor(TColor Value) { Store(FColor, Value); }
void TAggKnob::SetButtonColor(TColor Value) { Store(FButtonColor, Value); }
void TAggKnob::SetButtonColorTo(TColor Value) { Store(FButtonColorTo, Value); }
void TAggKnob::SetButtonDownColor(TColor Value) { Store(FButtonDownColor, Value); }
void TAggKnob::SetButtonDownColorTo(TColor Value) { Store(FButtonDownColorTo, Value); }
void TAggKnob::SetButtonDragColor(TColor Value) { Store(FButtonDragColor, Value); }
void TAggKnob::SetButtonDragColorTo(TColor Value) { Store(FButtonDragColorTo, Value); }
void TAggKnob::SetButtonOffset(double Value) { Store(FButtonOffset, Value); }
void TAggKnob::SetLineColor(TColor Value) { Store(FLineColor, Value); }
void TAggKnob::SetPositionColor(TColor Value) { Store(FPositionColor, Value); }
void TAggKnob::SetPositionSize(double Value) { Store(FPositionSize, Value); }
void TAggKnob::SetPositionFont(const QFont& Value) { Store(FPositionFont, Value); }
void TAggKnob::SetPositionFontColor(TColor Value) { Store(FPositionFontColor, Value); }
void TAggKnob::SetTouchEnabled(bool Value) { Store(FTouchEnabled, Value); }
void TAggKnob::SetPositionMinusColor(TColor Value) { Store(FMinus.Color, Value); }
void TAggKnob::SetPositionMinusColorOpacity(int Value) { Store(FMinus.ColorOpacity, Value); }
void TAggKnob::SetPositionMinusDownColor(TColor Value) { Store(FMinus.DownColor, Value); }
void TAggKnob::SetPositionMinusDownColorOpacity(int Value) { Store(FMinus.DownColorOpacity, Value); }
void TAggKnob::SetPositionPlusColor(TColor Value) { Store(FPlus.Color, Value); }
void TAggKnob::SetPositionPlusColorOpacity(int Value) { Store(FPlus.ColorOpacity, Value); }
void TAggKnob::SetPositionPlusDownColor(TColor Value) { Store(FPlus.DownColor, Value); }
void TAggKnob::SetPositionPlusDownColorOpacity(int Value) { Store(FPlus.DownColorOpacity, Value); }
// clang-format on

void TAggKnob::SetLineSize(double Value) {
    if (Value >= 0)
        Store(FLineSize, Value);
}

void TAggKnob::SetPositionMinusRadius(double Value) {
    if (Value >= 0)
        Store(FMinus.Radius, Value);
}

void TAggKnob::SetPositionPlusRadius(double Value) {
    if (Value >= 0)
        Store(FPlus.Radius, Value);
}

// The drag and timing settings take effect at the next press: no repaint.
void TAggKnob::SetButtonDragDivisor(double Value) {
    if (Value > 0)
        FButtonDragDivisor = Value;
}

// Not checked here: SetPhase raises a zero or negative hold time to 1 ms.
void TAggKnob::SetButtonDragInitialTime(int Value) {
    FButtonDragInitialTime = Value;
}

void TAggKnob::SetButtonDragMode(TAggKnobButtonDragMode Value) {
    FButtonDragMode = Value;
}

void TAggKnob::SetPositionMinusTimedFirst(int Value) {
    if (Value >= 0)
        FMinus.TimedFirst = Value;
}

// A zero here also stops the first timed step, because SetPhase starts the timer only when both
// timings are positive.
void TAggKnob::SetPositionMinusTimedRepeat(int Value) {
    if (Value >= 0)
        FMinus.TimedRepeat = Value;
}

void TAggKnob::SetPositionPlusTimedFirst(int Value) {
    if (Value >= 0)
        FPlus.TimedFirst = Value;
}

void TAggKnob::SetPositionPlusTimedRepeat(int Value) {
    if (Value >= 0)
        FPlus.TimedRepeat = Value;
}

// Example with range 0..100: 150 becomes 100, and NaN becomes 0. The upper clamp runs last, so if
// Min exceeds Max the result is Max.
bool TAggKnob::StorePosition(double Value) {
    if (std::isnan(Value))
        Value = FPositionMin;
    if (Value < FPositionMin)
        Value = FPositionMin;
    if (Value > FPositionMax)
        Value = FPositionMax;
    // Reporting no change lets callers skip OnPositionChange and lets the repeat stop at a bound.
    if (Value == FPosition)
        return false;
    Store(FPosition, Value);
    return true;
}

void TAggKnob::SetPosition(double Value) {
    if (StorePosition(Value) && OnPositionChange)
        OnPositionChange(this, FPosition, false);
}

void TAggKnob::SetPositionMax(double Value) {
    if (Value == FPositionMax)
        return;
    BeginUpdate();
    FUpdatePending = true;
    // Writes FPosition directly instead of through StorePosition, so no OnPositionChange is
    // raised. The new maximum is not checked against the minimum.
    FPositionMax = Value;
    if (FPosition > Value)
        FPosition = Value;
    EndUpdate();
}

void TAggKnob::SetPositionMin(double Value) {
    if (Value == FPositionMin)
        return;
    BeginUpdate();
    FUpdatePending = true;
    // Same as SetPositionMax: the position is clamped silently, with no check against the maximum.
    FPositionMin = Value;
    if (FPosition < Value)
        FPosition = Value;
    EndUpdate();
}

QPointF TAggKnob::PositionMinusCenter() const {
    const TAggKnobGeometry g = Geometry();
    // At -240 degrees on the scale circle, 15 degrees past the minimum end at -225. The plus
    // button sits at 60, 15 degrees past the maximum end at 45.
    return AggKnobPointAt(g, g.Radius, AggKnobMinusAngle);
}

QPointF TAggKnob::PositionPlusCenter() const {
    const TAggKnobGeometry g = Geometry();
    return AggKnobPointAt(g, g.Radius, AggKnobPlusAngle);
}

// A step button exists only where it is drawn: with touch, a radius and a range.
bool TAggKnob::StepButtonShown(const TStepButton& Button) const {
    return FTouchEnabled && Button.Radius > 0 && FPositionMax - FPositionMin > 0;
}

bool TAggKnob::StepButtonHit(const TStepButton& Button, const QPointF& Center, const QPointF& Point) const {
    // Inclusive distance test, so a press exactly on the rim counts as a hit.
    return StepButtonShown(Button) &&
           std::hypot(Point.x() - Center.x(), Point.y() - Center.y()) <= Button.Radius;
}

void TAggKnob::PressStepButton(TStepButton& Button, double Step, TAggKnobPhase FirstPhase) {
    // Clicked selects the down colours until release. The explicit update() below repaints them
    // even when the value stays at a bound.
    Button.Clicked = true;
    StorePosition(FPosition + Step);
    // Raised also at the bound: the operator touched the knob.
    if (OnPositionChange)
        OnPositionChange(this, FPosition, true);
    // Starts the first-step timer, or falls back to takp_None when either timing is zero.
    SetPhase(FirstPhase);
    update();
}

void TAggKnob::mousePressEvent(QMouseEvent* Event) {
    // Stored on every press. The drag origin is taken from FMousePoint when the hold timer fires,
    // not from this press.
    FMousePoint = Event->position();
    if (!FTouchEnabled) {
        FMouseDown = false;
        update();
        return;
    }
    FMinus.Clicked = false;
    FPlus.Clicked = false;
    // Minus is tested first, so it wins where the two circles overlap. The step buttons are tested
    // before the enabled and left-button checks that gate dragging.
    if (StepButtonHit(FMinus, PositionMinusCenter(), FMousePoint)) {
        PressStepButton(FMinus, -1, takp_PositionMinusFirst);
        return;
    }
    if (StepButtonHit(FPlus, PositionPlusCenter(), FMousePoint)) {
        PressStepButton(FPlus, +1, takp_PositionPlusFirst);
        return;
    }
    if (isEnabled() && Event->button() == Qt::LeftButton && FButtonDragMode != takbdm_None) {
        setFocus(Qt::MouseFocusReason);
        // The drag is only armed here; moves change nothing until PhaseTimerTick reaches
        // takp_ButtonDragReady.
        SetPhase(takp_ButtonDragInitialTime);
        FMouseDown = true;
        update();
    }
}

void TAggKnob::mouseMoveEvent(QMouseEvent* Event) {
    FMousePoint = Event->position();
    if (!FTouchEnabled) {
        FMouseDown = false;
        update();
        return;
    }
    // Ignores moves before the hold time has elapsed.
    if (!FMouseDown || FPhase != takp_ButtonDragReady)
        return;
    double value;
    // Example: divisor 4, start 50, pointer 40 px right of the drag origin gives 50 + 40 / 4 = 60.
    // In vertical mode, moving up raises the value. StorePosition then clamps the result.
    if (FButtonDragMode == takbdm_Horizontal)
        value =
            FButtonDragInitialPosition + (FMousePoint.x() - FButtonDragInitialPoint.x()) / FButtonDragDivisor;
    else if (FButtonDragMode == takbdm_Vertical)
        value =
            FButtonDragInitialPosition + (FButtonDragInitialPoint.y() - FMousePoint.y()) / FButtonDragDivisor;
    else
        return;
    if (StorePosition(value) && OnPositionChange)
        OnPositionChange(this, FPosition, true);
}

void TAggKnob::mouseReleaseEvent(QMouseEvent* Event) {
    FMousePoint = Event->position();
    if (!FTouchEnabled) {
        FMouseDown = false;
        update();
        return;
    }
    // Stops the hold or repeat timer, so a step repeat ends on release.
    SetPhase(takp_None);
    if (FMinus.Clicked || FPlus.Clicked) {
        FMinus.Clicked = false;
        FPlus.Clicked = false;
        update();
    }
    if (FMouseDown) {
        FMouseDown = false;
        update();
    }
}

void TAggKnob::StartPhaseTimer(int Interval) {
    // Recorded on the program clock so PhaseTimerTick can tell an early tick from a due one.
    FPhaseDeadline = MonotonicMilliseconds() + Interval;
    FPhaseTimer.start(Interval);
}

void TAggKnob::SetPhase(TAggKnobPhase Phase) {
    // Set before the switch so the timer phases keep it. The fallback below keeps
    // takp_ButtonDragReady and maps everything else to takp_None.
    FPhase = Phase;
    const TStepButton* button = nullptr;
    bool first = false;
    switch (Phase) {
    case takp_ButtonDragInitialTime:
        StartPhaseTimer(std::max(1, FButtonDragInitialTime));
        return;
    case takp_PositionMinusFirst:
    case takp_PositionMinusRepeat:
        button = &FMinus;
        first = Phase == takp_PositionMinusFirst;
        break;
    case takp_PositionPlusFirst:
    case takp_PositionPlusRepeat:
        button = &FPlus;
        first = Phase == takp_PositionPlusFirst;
        break;
    case takp_None:
    case takp_ButtonDragReady:
        break;
    }
    // A step phase repeats only when both timings are positive. Otherwise the press stepped once
    // and the phase ends.
    if (button && button->TimedFirst > 0 && button->TimedRepeat > 0) {
        StartPhaseTimer(first ? button->TimedFirst : button->TimedRepeat);
        return;
    }
    // Ready keeps its phase but needs no timer, since it then waits on mouse moves.
    FPhase = (Phase == takp_ButtonDragReady) ? takp_ButtonDragReady : takp_None;
    FPhaseTimer.stop();
    FPhaseDeadline = NoDeadline;
}

void TAggKnob::PhaseTimerTick() {
    const int64_t now = MonotonicMilliseconds();
    if (now < FPhaseDeadline) {
        // Early (a coarse system timer, or a test that did not move the clock enough).
        FPhaseTimer.start(static_cast<int>(FPhaseDeadline - now));
        return;
    }
    double step = 0;
    TAggKnobPhase repeat = takp_None;
    switch (FPhase) {
    case takp_ButtonDragInitialTime:
        // The drag origin is where the pointer is when the hold ends, paired with the value at
        // that moment.
        FButtonDragInitialPoint = FMousePoint;
        FButtonDragInitialPosition = FPosition;
        SetPhase(takp_ButtonDragReady);
        update();
        return;
    case takp_PositionMinusFirst:
    case takp_PositionMinusRepeat:
        step = -1;
        repeat = takp_PositionMinusRepeat;
        break;
    case takp_PositionPlusFirst:
    case takp_PositionPlusRepeat:
        step = +1;
        repeat = takp_PositionPlusRepeat;
        break;
    case takp_None:
    case takp_ButtonDragReady:
        // A tick in these phases resets to takp_None, which stops the timer.
        SetPhase(takp_None);
        return;
    }
    if (!StorePosition(FPosition + step)) {
        // Stops repeating once the value can no longer move.
        SetPhase(takp_None); // the bound is reached
        return;
    }
    if (OnPositionChange)
        OnPositionChange(this, FPosition, true);
    // Later steps use TimedRepeat instead of TimedFirst.
    SetPhase(repeat);
    update();
}

void TAggKnob::PaintStepButton(QPainter& Painter, const TStepButton& Button, const QPointF& Center,
                               const QString& Sign) const {
    Painter.setPen(Qt::NoPen);
    // Opacity travels with the colour, so the face under the button shows through.
    Painter.setBrush(Button.Clicked ? ColorToQColor(Button.DownColor, Button.DownColorOpacity)
                                    : ColorToQColor(Button.Color, Button.ColorOpacity));
    Painter.drawEllipse(Center, Button.Radius, Button.Radius);
    // The sign's pixel size equals the button diameter, so radius 6 gives 12. Below radius 0.5 the
    // size rounds under 1 and only the circle is drawn.
    const int size = static_cast<int>(std::lround(2 * Button.Radius));
    if (size < 1)
        return;
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(size);
    font.setBold(FPositionFont.bold());
    Painter.setFont(font);
    Painter.setPen(ColorToQColor(FPositionFontColor));
    Painter.drawText(CircleRect(Center, Button.Radius), Qt::AlignCenter, Sign);
}

void TAggKnob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The drawing order below sets the stacking: background, disc, scale, value arc, dot, step
    // buttons, then the text on top.
    painter.fillRect(rect(), ColorToQColor(FColor));
    const TAggKnobGeometry g = Geometry();

    // Disc: the drag colours once dragging is armed, the down colours while pressed.
    TColor from = FButtonColor;
    TColor to = FButtonColorTo;
    // The drag colours need both a held press and an elapsed hold time; a press that is only held
    // uses the down colours.
    if (FMouseDown && FPhase == takp_ButtonDragReady) {
        from = FButtonDragColor;
        to = FButtonDragColorTo;
    } else if (FMouseDown) {
        from = FButtonDownColor;
        to = FButtonDownColorTo;
    }
    const double discRadius = g.Radius - FLineSize / 2 - FButtonOffset;
    // clNone as the first colour skips the disc, and clNone as the second gives a solid fill.
    if (from != clNone && discRadius > 0) {
        painter.setPen(Qt::NoPen);
        if (to == clNone) {
            painter.setBrush(ColorToQColor(from));
        } else {
            QRadialGradient ramp(g.Center, discRadius);
            ramp.setColorAt(0, ColorToQColor(from));
            // The disc is solid in the first colour out to about a quarter of its radius. It then
            // blends until about three quarters, and is solid in the second colour to the edge.
            ramp.setColorAt(65.0 / 255.0, ColorToQColor(from));
            ramp.setColorAt(191.0 / 255.0, ColorToQColor(to));
            ramp.setColorAt(1, ColorToQColor(to));
            painter.setBrush(ramp);
        }
        painter.drawEllipse(g.Center, discRadius, discRadius);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ColorToQColor(FLineColor), FLineSize, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(ArcPath(g.Center, g.Radius, AggKnobScaleStartAngle, AggKnobScaleEndAngle));

    // An empty or inverted range would divide by zero in AggKnobValueAngle, so the arc, the dot
    // and the buttons are all skipped.
    if (FPositionMax - FPositionMin > 0) {
        const double angle = AggKnobValueAngle(FPosition, FPositionMin, FPositionMax);
        // At the minimum the angle equals the scale end, so no zero-length arc is drawn.
        if (angle != AggKnobScaleEndAngle) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ColorToQColor(FPositionColor), std::max(0.0, FPositionSize), Qt::SolidLine,
                                Qt::FlatCap));
            // The value arc runs from the current angle back to the minimum end.
            painter.drawPath(ArcPath(g.Center, g.Radius, angle, AggKnobScaleEndAngle));
        }
        // The dot is drawn only strictly inside the range, so none appears at either bound.
        if (FPositionMin < FPosition && FPosition < FPositionMax) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ValueDotColor);
            const double r = FPositionSize / 2;
            painter.drawEllipse(AggKnobPointAt(g, g.Radius, angle), r, r);
        }
        if (StepButtonShown(FMinus))
            PaintStepButton(painter, FMinus, PositionMinusCenter(), QStringLiteral("-"));
        if (StepButtonShown(FPlus))
            PaintStepButton(painter, FPlus, PositionPlusCenter(), QStringLiteral("+"));
    }

    painter.setFont(FPositionFont);
    painter.setPen(ColorToQColor(FPositionFontColor));
    // The square uses the larger half-size as its radius, so it spans the widget on its longer
    // side and the text is centred on the knob centre.
    painter.drawText(CircleRect(g.Center, std::max(g.Center.x(), g.Center.y())), Qt::AlignCenter,
                     PositionText());
}
