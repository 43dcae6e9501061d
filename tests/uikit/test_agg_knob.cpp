/*
 * Tests the touch knob widget, mostly against a manual clock. A table of cases drives presses on
 * the step buttons, drags on the face, clock ticks and program setters. Each case then compares
 * the OnPositionChange calls raised, the final position and whether the phase timer still runs.
 * Further tests check that range changes clamp without raising the callback, check the integer
 * text and the geometry helpers, and probe pixels of a grabbed image at computed points. The
 * fixture switches to the manual clock before each test and restores the real one after it; the
 * disc-colour paint test does this itself.
 */
#include "osAggKnobs.h"

#include "osClock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A 200 x 200 knob: centre (100, 100), scale radius 88.
constexpr int KnobSize = 200;
constexpr TColor Red = 0x0000FF; // red in the low byte

// Moves name no button as their cause but still report the held buttons through Buttons, while
// presses and releases name the left button. sendEvent delivers synchronously, so the knob's
// handlers have run by the time this returns.
void SendMouse(QWidget& Widget, QEvent::Type Type, const QPointF& Point, Qt::MouseButtons Buttons) {
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, Point, Widget.mapToGlobal(Point), button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&Widget, &event);
}

// A raised OnPositionChange and the manual clock's milliseconds (since the start) then.
struct TKnobEvent {
    double Value;
    bool IsFromTouch;
    // Holds the `now` of the test loop when the callback fired, which is the time of the last
    // TickAt, so a press before any tick records 0.
    int64_t At;
    // The defaulted comparison lets EXPECT_EQ compare whole event vectors. Doubles compare
    // exactly, so expected values such as 52.5 must be exact.
    bool operator==(const TKnobEvent&) const = default;
};

// googletest finds this overload through argument-dependent lookup and uses it to print mismatched
// events readably.
void PrintTo(const TKnobEvent& Event, std::ostream* Out) {
    *Out << "(" << Event.Value << (Event.IsFromTouch ? ", touch" : ", program") << " at " << Event.At << ")";
}

// One thing the operator, the program or the clock does to the knob.
struct TKnobStep {
    enum TKind { PressMinus, PressPlus, PressAt, MoveTo, Release, TickAt, SetPosition } Kind;
    double X = 0; // PressAt, MoveTo: the point; SetPosition: the value
    double Y = 0;
    // Ticks are absolute times, and the loop turns them into deltas, so a case must list its ticks
    // in rising order.
    int64_t Ms = 0; // TickAt: milliseconds after the start
};

TKnobStep PressMinus() {
    return {TKnobStep::PressMinus};
}
TKnobStep PressPlus() {
    return {TKnobStep::PressPlus};
}
TKnobStep PressAt(double X, double Y) {
    return {TKnobStep::PressAt, X, Y};
}
TKnobStep MoveTo(double X, double Y) {
    return {TKnobStep::MoveTo, X, Y};
}
TKnobStep Release() {
    return {TKnobStep::Release};
}
TKnobStep TickAt(int64_t Ms) {
    return {TKnobStep::TickAt, 0, 0, Ms};
}
// The value travels in X, the field the SetPosition step reads.
TKnobStep Set(double Value) {
    return {TKnobStep::SetPosition, Value};
}

// Setup runs before the callback is attached, so its setter calls are never recorded. Events lists
// the expected callbacks in order, and TimerRunsAtEnd is compared with IsPhaseTimerActive.
struct TKnobCase {
    const char* Name;
    std::function<void(TAggKnob&)> Setup;
    std::vector<TKnobStep> Steps;
    std::vector<TKnobEvent> Events;
    double FinalPosition;
    bool TimerRunsAtEnd;
};

// The knob with touch on and the usual step buttons.
void TouchKnob(TAggKnob& Knob) {
    Knob.SetTouchEnabled(true);
    Knob.SetPositionMinusRadius(16);
    Knob.SetPositionPlusRadius(16);
}

class AggKnobTest : public ::testing::Test {
protected:
    // The manual clock lets TickAt decide exactly when repeats and drag arming fall due. TearDown
    // restores the real clock so later tests are unaffected.
    void SetUp() override { UseManualClock(0); }
    void TearDown() override { UseRealClock(); }
};

TEST_F(AggKnobTest, PressesTimerAndSettersFollowTheRules) {
    // Worked example from the first case: Setup sets 3, and pressing minus gives 2 at 0. The tick
    // at 749 does nothing, 750 gives 1, 849 does nothing and 850 gives 0. At the bound the ticks
    // at 950 and 1050 raise nothing and the timer stops. For drags, 40 px gives 10 units, so 4 px
    // per unit. In the arming case the pointer is at 60 when armed at 750, and the move to 40 is
    // 20 px, giving 50 + 5 = 55.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // clang-format off
    const std::vector<TKnobCase> cases = {
        {"holding minus repeats after 750 ms, then every 100 ms, and stops at the bound",
         [](TAggKnob& k) { TouchKnob(k); k.SetPosition(3); },
         {PressMinus(), TickAt(749), TickAt(750), TickAt(849), TickAt(850), TickAt(950), TickAt(1050)},
         {{2, true, 0}, {1, true, 750}, {0, true, 850}}, 0, false},
        {"releasing minus ends the repeat",
         [](TAggKnob& k) { TouchKnob(k); },
         {PressMinus(), TickAt(750), Release(), TickAt(850), TickAt(950)},
         {{49, true, 0}, {48, true, 750}}, 48, false},
        {"holding plus repeats up to the maximum",
         [](TAggKnob& k) { TouchKnob(k); k.SetPosition(98); },
         {PressPlus(), TickAt(750), TickAt(850)},
         {{99, true, 0}, {100, true, 750}}, 100, false},
        {"a tap on minus at the minimum still reports the touch",
         [](TAggKnob& k) { TouchKnob(k); k.SetPosition(0); },
         {PressMinus(), Release()},
         {{0, true, 0}}, 0, false},
        {"no repeat when the repeat time is 0",
         [](TAggKnob& k) { TouchKnob(k); k.SetPositionMinusTimedRepeat(0); },
         {PressMinus(), TickAt(750), TickAt(850)},
         {{49, true, 0}}, 49, false},
        {"vertical drag of 40 px up after 750 ms adds 10",
         [](TAggKnob& k) { TouchKnob(k); k.SetButtonDragMode(takbdm_Vertical); },
         {PressAt(100, 100), TickAt(750), MoveTo(100, 60)},
         {{60, true, 750}}, 60, false},
        {"the drag starts where the pointer is when it is armed",
         [](TAggKnob& k) { TouchKnob(k); k.SetButtonDragMode(takbdm_Vertical); },
         {PressAt(100, 100), MoveTo(100, 80), TickAt(749), MoveTo(100, 60), TickAt(750), MoveTo(100, 40)},
         {{55, true, 750}}, 55, false},
        {"horizontal drag is not rounded",
         [](TAggKnob& k) { TouchKnob(k); k.SetButtonDragMode(takbdm_Horizontal); },
         {PressAt(100, 100), TickAt(750), MoveTo(110, 100), MoveTo(110, 0)},
         {{52.5, true, 750}}, 52.5, false},
        {"a drag is clamped to the range",
         [](TAggKnob& k) { TouchKnob(k); k.SetButtonDragMode(takbdm_Vertical); },
         {PressAt(100, 100), TickAt(750), MoveTo(100, -300), MoveTo(100, -400), Release()},
         {{100, true, 750}}, 100, false},
        {"no drag without a drag mode",
         [](TAggKnob& k) { TouchKnob(k); },
         {PressAt(100, 100), TickAt(750), MoveTo(100, 60), Release()},
         {}, 50, false},
        {"a program value above the maximum is clamped",
         [](TAggKnob&) {},
         {Set(150), Set(100)},
         {{100, false, 0}}, 100, false},
        {"NaN takes the minimum",
         [](TAggKnob&) {},
         {Set(nan)},
         {{0, false, 0}}, 0, false},
        {"equal bounds: no step buttons to press",
         [](TAggKnob& k) { TouchKnob(k); k.SetPositionMax(50); k.SetPositionMin(50); },
         {PressMinus(), Release(), PressPlus(), TickAt(750)},
         {}, 50, false},
        {"without touch presses change nothing",
         [](TAggKnob& k) { k.SetPositionMinusRadius(16); k.SetPositionPlusRadius(16);
                           // The radii and drag mode are set here, but touch stays off, and the
                           // case expects no callbacks and the start value of 50.
                           k.SetButtonDragMode(takbdm_Vertical); },
         {PressMinus(), Release(), PressPlus(), Release(), PressAt(100, 100), TickAt(750), MoveTo(100, 60)},
         {}, 50, false},
        {"the timer keeps running while a repeat is due",
         [](TAggKnob& k) { TouchKnob(k); },
         {PressPlus(), TickAt(750)},
         {{51, true, 0}, {52, true, 750}}, 52, true},
    };
    // clang-format on
    for (const TKnobCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The clock is reset per case because `now` restarts at 0 and TickAt deltas are measured
        // from it.
        UseManualClock(0);
        TAggKnob knob;
        // The knob is 200 by 200, so PressAt(100, 100) lands on its centre.
        knob.resize(KnobSize, KnobSize);
        c.Setup(knob);
        std::vector<TKnobEvent> events;
        int64_t now = 0;
        // Captures by reference, so each event takes the current `now` and is appended to this
        // case's vector.
        knob.OnPositionChange = [&](TAggKnob* Sender, double Value, bool IsFromTouch) {
            EXPECT_EQ(Sender, &knob);
            events.push_back({Value, IsFromTouch, now});
        };
        // The pointer is kept so a Release is sent where the last press or move left it. `held`
        // carries the pressed button into later moves, which the drag cases need.
        QPointF pointer;
        Qt::MouseButtons held = Qt::NoButton;
        for (const TKnobStep& s : c.Steps) {
            switch (s.Kind) {
            case TKnobStep::PressMinus:
            case TKnobStep::PressPlus:
            case TKnobStep::PressAt:
                // Step presses aim at the centres the knob itself reports, so they follow its size
                // and button radii.
                pointer = s.Kind == TKnobStep::PressMinus  ? knob.PositionMinusCenter()
                          : s.Kind == TKnobStep::PressPlus ? knob.PositionPlusCenter()
                                                           : QPointF(s.X, s.Y);
                held = Qt::LeftButton;
                SendMouse(knob, QEvent::MouseButtonPress, pointer, held);
                break;
            case TKnobStep::MoveTo:
                pointer = QPointF(s.X, s.Y);
                SendMouse(knob, QEvent::MouseMove, pointer, held);
                break;
            case TKnobStep::Release:
                held = Qt::NoButton;
                SendMouse(knob, QEvent::MouseButtonRelease, pointer, held);
                break;
            case TKnobStep::TickAt:
                // For example, going from a tick at 750 to a tick at 850 advances the clock by
                // 100.
                AdvanceManualClock(s.Ms - now);
                now = s.Ms;
                // The tick is called directly rather than through an event loop, and the knob
                // decides from the clock whether a repeat or drag arming is due.
                knob.PhaseTimerTick();
                break;
            case TKnobStep::SetPosition:
                knob.SetPosition(s.X);
                break;
            }
        }
        EXPECT_EQ(events, c.Events);
        EXPECT_EQ(knob.Position(), c.FinalPosition);
        // Only the case with plus still held expects the timer to run at the end. Cases that
        // release, that reach a bound or that have repeat disabled expect it to be stopped.
        EXPECT_EQ(knob.IsPhaseTimerActive(), c.TimerRunsAtEnd);
    }
}

// A fresh knob at 50 gets its maximum set before its minimum. For example, the range 60..100 lifts
// 50 to 60, and raised must stay 0 because range changes do not report.
TEST_F(AggKnobTest, RangeChangesMoveThePositionSilently) {
    struct TCase {
        double Min, Max, Position;
    };
    // clang-format off
    const TCase cases[] = {
        {0,  40, 40}, // the maximum lowers the value
        {60, 100, 60}, // the minimum raises it
        {10, 90, 50}, // a value inside stays
    };
    // clang-format on
    for (const TCase& c : cases) {
        TAggKnob knob;
        int raised = 0;
        knob.OnPositionChange = [&](TAggKnob*, double, bool) { ++raised; };
        knob.SetPositionMax(c.Max);
        knob.SetPositionMin(c.Min);
        EXPECT_EQ(knob.Position(), c.Position) << c.Min << ".." << c.Max;
        EXPECT_EQ(raised, 0);
    }
}

TEST(AggKnobText, IsTheIntegerPartOfTheValue) {
    struct TCase {
        double Position;
        const char* Text;
    };
    // The text truncates toward zero: 99.7 gives "99", -2.5 gives "-2" and -0.5 gives "0", with no
    // minus sign.
    const TCase cases[] = {{99.7, "99"}, {100, "100"}, {-2.5, "-2"}, {-0.5, "0"}, {0.999, "0"}};
    for (const TCase& c : cases)
        EXPECT_EQ(AggKnobPositionText(c.Position), QString::fromLatin1(c.Text)) << c.Position;

    // The knob's own text must match the free function for the same value.
    TAggKnob knob;
    knob.SetPosition(99.7);
    EXPECT_EQ(knob.PositionText(), "99");
}

TEST(AggKnobGeometry, CentreRadiusAndAngles) {
    // The centre is half of each size, (100, 60). The radius is the shorter half, 60, less 12,
    // which gives 48.
    const TAggKnobGeometry g = AggKnobGeometry(200, 120);
    EXPECT_EQ(g.Center, QPointF(100, 60));
    EXPECT_EQ(g.Radius, 48); // the shorter half, less the margin of 12
    // y grows downwards: 90 degrees is straight down.
    const QPointF down = AggKnobPointAt(g, 10, 90);
    // A point 10 px out at 90 degrees from (100, 60) lands at (100, 70).
    EXPECT_NEAR(down.x(), 100, 1e-9);
    EXPECT_NEAR(down.y(), 70, 1e-9);
    // The scale sweeps 270 degrees, from -225 at the minimum to 45 at the maximum. So 50 of 0..100
    // gives -225 + 0.5 * 270 = -90, and 30 in 20..30 is the maximum, 45.
    EXPECT_DOUBLE_EQ(AggKnobValueAngle(0, 0, 100), -225);
    EXPECT_DOUBLE_EQ(AggKnobValueAngle(50, 0, 100), -90);
    EXPECT_DOUBLE_EQ(AggKnobValueAngle(30, 20, 30), 45);
}

// --- painted pixels ---------------------------------------------------------------------

QColor PixelAt(const QImage& Image, const QPointF& Point) {
    // Flooring picks the pixel that contains the point rather than a rounded neighbour.
    return Image.pixelColor(static_cast<int>(std::floor(Point.x())), static_cast<int>(std::floor(Point.y())));
}

// A tolerance of 3 per channel absorbs antialiasing and rounding, and alpha is ignored.
bool NearColor(const QColor& A, const QColor& B) {
    return std::abs(A.red() - B.red()) <= 3 && std::abs(A.green() - B.green()) <= 3 &&
           std::abs(A.blue() - B.blue()) <= 3;
}

// A knob on black with a grey scale and a red value arc.
void ProbeKnob(TAggKnob& Knob) {
    // The black background, grey scale and red arc are far enough apart that each probe shows
    // which element covers it.
    Knob.resize(KnobSize, KnobSize);
    Knob.SetColor(0x000000);
    Knob.SetLineColor(0xC0C0C0);
    Knob.SetPositionColor(Red);
}

TEST(AggKnobPaint, ValueArcAndDotSitAtTheValuesAngle) {
    const QColor red(255, 0, 0);
    const QColor scale(0xC0, 0xC0, 0xC0);
    const QColor dot(64, 64, 80);
    struct TProbe {
        // The probes sit on the scale radius. Six degrees before the value lies the red arc, at
        // the value the dot, and after it the bare grey scale.
        double AngleFromValue; // degrees after the value's angle (towards the maximum)
        QColor Expected;
    };
    struct TCase {
        double Position;
        std::vector<TProbe> Probes;
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {50,   {{-6, red}, {0, dot}, {6, scale}}},
        {25,   {{-6, red}, {0, dot}, {6, scale}}},
        {90,   {{-6, red}, {0, dot}, {6, scale}}},
        {0,    {{6, scale}, {135, scale}}},          // no arc, no dot at the minimum
        {100,  {{-6, red}, {-135, red}}},            // the whole scale, no dot at the maximum
    };
    // clang-format on
    for (const TCase& c : cases) {
        TAggKnob knob;
        ProbeKnob(knob);
        knob.SetPosition(c.Position);
        const QImage image = knob.grab().toImage();
        const TAggKnobGeometry g = knob.Geometry();
        // The range 0..100 matches the fresh knob the cases use. For example, 100 puts the value
        // at 45, and the probe at -135 then reads -90, still inside the red arc.
        const double valueAngle = AggKnobValueAngle(c.Position, 0, 100);
        for (const TProbe& p : c.Probes) {
            const QColor got = PixelAt(image, AggKnobPointAt(g, g.Radius, valueAngle + p.AngleFromValue));
            EXPECT_TRUE(NearColor(got, p.Expected))
                << "position " << c.Position << " at " << p.AngleFromValue << ": " << got.name().toStdString()
                << " instead of " << p.Expected.name().toStdString();
        }
    }
}

TEST(AggKnobPaint, StepButtonsOnlyWithTouchAndARange) {
    // Probed inside each button, clear of its sign: white at opacity 80 (or 160 pressed)
    // over the black background, or the bare background.
    const QPointF minusProbe(-12, 7);
    const QPointF plusProbe(12, 7);
    struct TCase {
        const char* Name;
        bool Touch;
        double Min, Max;
        bool PressMinus;
        int MinusGrey, PlusGrey;
    };
    // clang-format off
    const TCase cases[] = {
        {"touch",             true,  0,  100, false, 80,  80},
        {"minus held",        true,  0,  100, true,  160, 80},
        {"no touch",          false, 0,  100, false, 0,   0},
        {"equal bounds",      true,  50, 50,  false, 0,   0},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAggKnob knob;
        ProbeKnob(knob);
        knob.SetPositionMinusRadius(16);
        knob.SetPositionPlusRadius(16);
        knob.SetPositionMax(c.Max);
        knob.SetPositionMin(c.Min);
        knob.SetTouchEnabled(c.Touch);
        // Only a press is sent, with no release, so the grab shows the minus button held at 160
        // while plus stays at 80.
        if (c.PressMinus)
            SendMouse(knob, QEvent::MouseButtonPress, knob.PositionMinusCenter(), Qt::LeftButton);
        const QImage image = knob.grab().toImage();
        const QColor minus = PixelAt(image, knob.PositionMinusCenter() + minusProbe);
        const QColor plus = PixelAt(image, knob.PositionPlusCenter() + plusProbe);
        EXPECT_TRUE(NearColor(minus, QColor(c.MinusGrey, c.MinusGrey, c.MinusGrey)))
            << minus.name().toStdString();
        EXPECT_TRUE(NearColor(plus, QColor(c.PlusGrey, c.PlusGrey, c.PlusGrey))) << plus.name().toStdString();
    }
}

// With equal bounds, probes at five angles across the scale must all read the scale grey, so no
// arc or dot is drawn anywhere.
TEST(AggKnobPaint, EqualBoundsShowNoValueOnTheScale) {
    TAggKnob knob;
    ProbeKnob(knob);
    knob.SetTouchEnabled(true);
    knob.SetPositionMax(50);
    knob.SetPositionMin(50);
    const QImage image = knob.grab().toImage();
    const TAggKnobGeometry g = knob.Geometry();
    // The whole scale in its own colour, the dot's place included.
    for (double angle : {-210.0, -150.0, -90.0, -30.0, 30.0}) {
        const QColor got = PixelAt(image, AggKnobPointAt(g, g.Radius, angle));
        EXPECT_TRUE(NearColor(got, QColor(0xC0, 0xC0, 0xC0))) << angle << ": " << got.name().toStdString();
    }
    EXPECT_TRUE(NearColor(PixelAt(image, AggKnobPointAt(g, 40, 180)), QColor(0x80, 0x80, 0x80))); // the disc
}

// The expected sequence is idle 0x20, pressed 0x40, armed for a drag after 750 ms 0x60, and back
// to 0x20 with phase None after release. EXPECT failures do not abort the test, so the real clock
// is still restored at the end.
TEST(AggKnobPaint, DiscTakesThePressAndDragColours) {
    UseManualClock(0);
    TAggKnob knob;
    ProbeKnob(knob);
    knob.SetTouchEnabled(true);
    knob.SetButtonDragMode(takbdm_Horizontal);
    knob.SetButtonColor(0x202020);
    knob.SetButtonDownColor(0x404040);
    knob.SetButtonDragColor(0x606060);
    const QPointF inside(100, 130); // on the disc, below the value text
    // Each call grabs a fresh image, so it shows the current state. The red channel is enough
    // because every set colour is a grey.
    auto grey = [&] { return PixelAt(knob.grab().toImage(), inside).red(); };

    EXPECT_EQ(grey(), 0x20);
    SendMouse(knob, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    EXPECT_EQ(grey(), 0x40);
    AdvanceManualClock(750);
    knob.PhaseTimerTick();
    EXPECT_EQ(knob.Phase(), takp_ButtonDragReady);
    EXPECT_EQ(grey(), 0x60);
    SendMouse(knob, QEvent::MouseButtonRelease, QPointF(100, 100), Qt::NoButton);
    EXPECT_EQ(grey(), 0x20);
    EXPECT_EQ(knob.Phase(), takp_None);
    UseRealClock();
}

TEST(AggKnobPaint, GradientDiscRunsFromTheFirstColourToTheSecond) {
    TAggKnob knob;
    ProbeKnob(knob);
    knob.SetButtonColor(0xFFFFFF);
    knob.SetButtonColorTo(0x000000);
    const TAggKnobGeometry g = knob.Geometry();
    // The disc radius is the scale radius less half the line and the button offset. The probes at
    // 0.2, 0.5 and 0.8 of it lie to the left of the centre, at 180 degrees.
    const double disc = g.Radius - knob.LineSize() / 2 - knob.ButtonOffset();
    const QImage image = knob.grab().toImage();
    // Solid first colour up to a quarter of the radius, solid second colour beyond three
    // quarters, a blend between.
    EXPECT_EQ(PixelAt(image, AggKnobPointAt(g, disc * 0.2, 180)).red(), 255);
    EXPECT_EQ(PixelAt(image, AggKnobPointAt(g, disc * 0.8, 180)).red(), 0);
    const int middle = PixelAt(image, AggKnobPointAt(g, disc * 0.5, 180)).red();
    // A middle value between 64 and 192 shows a blend, without fixing the exact curve of the
    // gradient.
    EXPECT_GT(middle, 64);
    EXPECT_LT(middle, 192);
}

} // namespace
