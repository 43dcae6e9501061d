/*
 * Checks the button widget and its helpers from two sides: the free layout and text functions
 * through tables of worked numbers, and the shown widget through pixels grabbed after each change.
 * Widget tests use ButtonFixture, a 100 x 100 grey body on a dark background, run on the manual
 * clock so that AdvanceManualClock sets a press's length. Table cases reuse the fixture's one
 * button, so each case sets what it depends on. The last group checks which changes pass between
 * buttons and TAggButtonAction, and that freeing either end leaves no dangling link.
 */
#include "osAggButtons.h"
#include "osClock.h"
#include "osSVGImagesRepository.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// Colours are $BBGGRR.
constexpr TColor Grey = 0x808080;
// Blue is the high byte, so 0x0000C0 is a mid red.
constexpr TColor DownRed = 0x0000C0;
constexpr TColor Background = 0x202020;
// 0xFF0000 is pure blue in this order, and 0x00FFFF, red plus green, is yellow.
constexpr TColor Blue = 0xFF0000;
constexpr TColor Yellow = 0x00FFFF;

// A single rect covers the whole 48 x 48 view box, so any pixel of the drawn icon, its centre
// included, carries the fill colour. Fill is inserted as given and must be a full SVG colour.
QString SquareIcon(const QString& Fill) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 48 48\" width=\"48\" "
               "height=\"48\"><rect x=\"0\" y=\"0\" width=\"48\" height=\"48\" fill=\"%1\"/></svg>")
        .arg(Fill);
}

// The icon tests look these two names up, and GREEN as well, expecting the lookup to ignore case.
TSVGIconImageCollection TestIcons() {
    TSVGIconImageCollection icons;
    icons.Add("green", SquareIcon("#00FF00"));
    icons.Add("red", SquareIcon("#ff0000"));
    return icons;
}

// Each call grabs a fresh picture, so a probe shows the button as it is after the latest setter.
QColor Probe(QWidget& Widget, QPoint At) {
    return Widget.grab().toImage().pixelColor(At);
}

// Compares RGB only, ignoring alpha. The expected TColor goes through AggColor so that its byte
// order matches QColor's.
bool SameRgb(const QColor& Actual, TColor Expected) {
    return Actual.rgb() == AggColor(Expected).rgb();
}

std::string Name(const QColor& c) {
    return c.name().toStdString();
}

// A shown 100 x 100 button with a grey body on a dark background.
struct ButtonFixture : ::testing::Test {
    // One button serves every case of a table, so a case that changes a property the next case
    // does not set carries it over.
    TAggButton Button;

    void SetUp() override {
        // The whole fixture runs on the manual clock. TearDown puts the real clock back so that
        // tests outside the fixture keep real time.
        UseManualClock();
        Button.resize(100, 100);
        Button.SetColor(Background);
        Button.SetButtonColor(Grey);
        Button.SetButtonDownColor(DownRed);
        // No caption, so a probe at the centre hits the body or the icon, never text.
        Button.SetShowCaption(false);
        Button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Button));
        Button.grab(); // the first paint builds the press outline
    }
    void TearDown() override { UseRealClock(); }
};

// ---------------------------------------------------------------------------
// Pure parts.

TEST(RecolorSVGText, ChangesHashColouredFillAndStrokeAttributesOnly) {
    // Only fill and stroke attributes holding a #colour change, whatever the case of the attribute
    // name, and the name is written back in lower case. Style properties, named colours,
    // currentColor and none stay as they are.
    struct Case {
        const char* Input;
        const char* Expected;
    };
    // clang-format off
    const Case cases[] = {
        {R"(<rect fill="#123456"/>)",                      R"(<rect fill="#0000ff"/>)"},
        {R"(<rect FILL="#ABCDEF"/>)",                      R"(<rect fill="#0000ff"/>)"},
        {R"(<path stroke="#fff" fill="#000"/>)",           R"(<path stroke="#0000ff" fill="#0000ff"/>)"},
        {R"(<a fill="#111"/><b Fill="#111"/><c fill="#222"/>)",
                                                           R"(<a fill="#0000ff"/><b fill="#0000ff"/><c fill="#0000ff"/>)"},
        {R"(<rect Stroke="#00FF00" stroke-width="2"/>)",   R"(<rect stroke="#0000ff" stroke-width="2"/>)"},
        {R"(<rect style="fill:#123456;stroke:#654321"/>)", R"(<rect style="fill:#123456;stroke:#654321"/>)"},
        {R"(<rect fill="red" stroke="currentColor"/>)",    R"(<rect fill="red" stroke="currentColor"/>)"},
        {R"(<rect fill="none" stroke="none"/>)",           R"(<rect fill="none" stroke="none"/>)"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(RecolorSVGText(c.Input, Blue), QString(c.Expected)) << c.Input;
    // clNone as the colour leaves the text untouched.
    EXPECT_EQ(RecolorSVGText(R"(<rect fill="#123456"/>)", clNone), QString(R"(<rect fill="#123456"/>)"));
}

TEST(RoundedRectOutline, HasFourArcsAfterAStartPointOnTheTopEdge) {
    const QRectF r(10, 20, 100, 60);
    // Radius 0 is included: the outline still counts 4 * a + 1 points, whatever
    // RoundedRectArcPoints gives for it.
    for (double radius : {0.0, 4.0, 12.0, 30.0}) {
        const QPolygonF outline = RoundedRectOutline(r, radius);
        // a is the number of points in each corner arc. The extra point is the start on the top
        // edge.
        const int a = RoundedRectArcPoints(radius);
        ASSERT_EQ(outline.size(), 4 * a + 1) << radius;
        EXPECT_DOUBLE_EQ(outline[0].y(), r.top()) << radius;
        for (const QPointF& p : outline) // every point on or inside the rectangle
            EXPECT_TRUE(p.x() >= r.left() - 1e-9 && p.x() <= r.right() + 1e-9 && p.y() >= r.top() - 1e-9 &&
                        p.y() <= r.bottom() + 1e-9)
                << radius;
        // outline[1] is the first point of the top-right arc and outline[a] its last. For radius
        // 12 on this rectangle that last point is at (110, 32), its right edge and top + 12.
        if (radius >= 1.0) { // the top-right arc runs from the top edge to the right edge
            EXPECT_NEAR(outline[1].y(), r.top(), 1e-9);
            EXPECT_NEAR(outline[a].x(), r.right(), 1e-9);
            EXPECT_NEAR(outline[a].y(), r.top() + radius, 1e-9);
        }
    }
    // A larger radius never gets fewer points per arc.
    EXPECT_GE(RoundedRectArcPoints(30.0), RoundedRectArcPoints(4.0));
}

TEST(DecoratorPolygon, SquareTriangleOrArcFollowingShapeOrNone) {
    // Width 100, height 50, offset 2 and radius 0 give s = 10. The triangle's right angle sits at
    // (98, 2), 100 - 2 across, and its legs reach x 88 and y 12.
    const QPolygonF square = DecoratorPolygon(100, 50, 2.0, 0.0, {});
    ASSERT_EQ(square.size(), 3);
    EXPECT_EQ(square[0], QPointF(88, 2)); // s = 0.2 * 50 = 10
    EXPECT_EQ(square[1], QPointF(98, 2));
    EXPECT_EQ(square[2], QPointF(98, 12));

    const QRectF body(2, 2, 96, 46);
    const QPolygonF outline = RoundedRectOutline(body, 8.0);
    const int a = RoundedRectArcPoints(8.0);
    ASSERT_GE(a, 3);
    // With radius 8 the square corner gives way to the arc. The polygon starts and ends at the
    // same two points as the square and has a + 2 points in all.
    const QPolygonF rounded = DecoratorPolygon(100, 50, 2.0, 8.0, outline);
    ASSERT_EQ(rounded.size(), a + 2);
    EXPECT_EQ(rounded.front(), QPointF(88, 2));
    EXPECT_EQ(rounded.back(), QPointF(98, 12));

    // A radius too small for three arc points draws no decorator.
    ASSERT_LT(RoundedRectArcPoints(2.0), 3);
    EXPECT_TRUE(DecoratorPolygon(100, 50, 2.0, 2.0, RoundedRectOutline(body, 2.0)).isEmpty());
}

// Characters of 10 px at the normal width and 16 px; a stretch and the pixel size scale
// them, the longest line gives the width, each line is 12 px high. The average character
// width is 10, so width w gives the stretch 10 w.
TAggTextMeasure FakeMeasure() {
    TAggTextMeasure m;
    m.TextSize = [](const QFont& f, const QString& text) {
        // Stretch 0 counts as 100. Worked: 10 characters at stretch 90 and 16 px measure 10 * 90 *
        // 16 / 160 = 90 px wide.
        const int stretch = f.stretch() == 0 ? 100 : f.stretch();
        const int pixels = f.pixelSize() > 0 ? f.pixelSize() : 16;
        qsizetype longest = 0;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            longest = std::max(longest, line.size());
        return QSize(static_cast<int>(longest) * stretch * pixels / 160, 12 * static_cast<int>(lines.size()));
    };
    // With an average width of 10, width w is stretch 10 w: width 9 means stretch 90.
    m.AverageCharWidth = [](const QFont&) { return 10; };
    return m;
}

QFont FakeFont() {
    QFont font("Sans");
    font.setPixelSize(16);
    return font;
}

TEST(FitCaptionFont, KeepsAFittingFontAndNarrowsAWideOneToTheFirstWidthLeaving6Px) {
    struct Case {
        int Available;
        bool Narrowed;
        int Stretch; // 0: the font untouched
        int Width;
    };
    // clang-format off
    const Case cases[] = {
        {200, false,  0, 100},
        {106, false,  0, 100}, // exactly 6 px left
        {105, true,  90,  90}, // widths 20 .. 10 leave less than 6 px; 9 does
        { 96, true,  90,  90},
        { 95, true,  80,  80},
        { 16, true,  10,  10}, // nothing readable: the last width
        { 15, false,  0, 100}, // none fits: the normal font stays
    };
    // clang-format on
    for (const Case& c : cases) {
        // Worked: at 95 px, width 9 makes the 10 characters 90 px and leaves 5 px, under 6, so
        // width 8 is taken: stretch 80, 80 px. At 15 px even width 1 (10 px) leaves only 5, and
        // the normal font comes back without narrowing.
        const TAggCaptionFit fit = FitCaptionFont(FakeFont(), "ABCDEFGHIJ", c.Available, 100, FakeMeasure());
        EXPECT_EQ(fit.Narrowed, c.Narrowed) << c.Available;
        EXPECT_EQ(fit.Font.stretch(), c.Stretch) << c.Available;
        EXPECT_EQ(fit.Size.width(), c.Width) << c.Available;
        // Narrowing changes only the stretch. The pixel size and the text stay as given.
        EXPECT_EQ(fit.Font.pixelSize(), 16) << c.Available;
        EXPECT_EQ(fit.Text, QString("ABCDEFGHIJ")) << c.Available;
    }
}

// A caption that the widths of the font leave unreadable is condensed to the widest readable
// stretch, else broken onto two lines, else drawn smaller, before it is narrowed beyond reading.
TEST(FitCaptionFont, StaysReadableByCondensingBreakingALineAndShrinking) {
    struct Case {
        const char* Caption;
        int Height; // of the body
        const char* Drawn;
        int Pixels;
        int Stretch; // 0: not condensed
    };
    // In 90 px (84 px of text): the widths 20 .. 7 (70 %) are readable, 6 (60 %) is not.
    // clang-format off
    const Case cases[] = {
        {"ABCDEFGHIJKLM",    100, "ABCDEFGHIJKLM",      16, 65}, // 130 px: 65 % is 84 px
        {"ABCDEFG HIJKLMN",  100, "ABCDEFG\nHIJKLMN",  16,  0}, // at 62 % still 93 px
        {"AB CDEFGH IJKLMNO", 100, "AB CDEFGH\nIJKLMNO", 16, 90}, // the break leaving 90 px, narrowed
        {"ABCDEFG HIJKLMN",   29, "ABCDEFG HIJKLMN",    14, 64}, // no room for two lines: smaller
        {"ABCDEFGHIJKLMN\nA", 100, "ABCDEFGHIJKLMN\nA", 15, 64}, // two lines already
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 16, 30}, // unreadable
    };
    // clang-format on
    for (const Case& c : cases) {
        // The caption goes through CaptionDisplayText first, as the widget does, so a backslash-n
        // is already a line break before fitting.
        const QString caption = CaptionDisplayText(c.Caption);
        // Worked: ABCDEFGHIJKLM is 130 px at stretch 100, and at 65 it is 13 * 65 * 16 / 160 = 84
        // px, exactly the room. ABCDEFG HIJKLMN at stretch 62 is still 93 px, so it breaks into
        // two lines of 70 px. At height 29 it stays on one line at 14 px and stretch 64: 15 * 64 *
        // 14 / 160 = 84.
        const TAggCaptionFit fit = FitCaptionFont(FakeFont(), caption, 90, c.Height, FakeMeasure());
        EXPECT_EQ(fit.Text, CaptionDisplayText(c.Drawn)) << c.Caption;
        EXPECT_EQ(fit.Font.pixelSize(), c.Pixels) << c.Caption;
        EXPECT_EQ(fit.Font.stretch(), c.Stretch) << c.Caption;
        EXPECT_EQ(fit.Narrowed, c.Stretch != 0) << c.Caption;
        // Size must equal a fresh measurement of the returned font and text.
        EXPECT_EQ(fit.Size, FakeMeasure().TextSize(fit.Font, fit.Text)) << c.Caption;
        // 84 px is the 90 px available less the 6 px margin.
        EXPECT_LE(fit.Size.width(), 84) << c.Caption;
    }
}

TEST(CaptionDisplayText, BackslashNIsALineBreak) {
    EXPECT_EQ(CaptionDisplayText("EXECUTE\\nMDI"), QString("EXECUTE\nMDI"));
    EXPECT_EQ(CaptionDisplayText("A\\nB\\nC"), QString("A\nB\nC"));
    // A path gets no exception: the backslash and n of C:\new also become a line break.
    EXPECT_EQ(CaptionDisplayText("C:\\new"), QString("C:\new"));
    EXPECT_EQ(CaptionDisplayText("no break"), QString("no break"));
}

TEST(CaptionDisplayText, DoubledAmpersandsShowOneAndAMnemonicMarkNone) {
    EXPECT_EQ(CaptionDisplayText("PICK && PLACE\\nTOOL"), QString("PICK & PLACE\nTOOL"));
    EXPECT_EQ(CaptionDisplayText("MANUAL\\nLOAD&&UNLOAD"), QString("MANUAL\nLOAD&UNLOAD"));
    EXPECT_EQ(CaptionDisplayText("&SAVE"), QString("SAVE"));
    // Pairs are taken from the left, so &&&& gives two ampersands, and the lone trailing & marks
    // nothing and is dropped.
    EXPECT_EQ(CaptionDisplayText("A&&&&B&"), QString("A&&B"));
}

TEST(PlaceIcon, CaptionTakesItsSideAndTheIconIsCentredInTheRest) {
    struct Case {
        TAggTextPosition Position;
        QSize Caption;
        QSizeF Fitted;
        QPoint TopLeft;
    };
    // Body 2..98 x 2..58 (96 x 56), inner offset 4: box 88 x 48 before the caption.
    // clang-format off
    const Case cases[] = {
        {tatpCenter, {20, 10}, {48, 48}, {26, 6}},
        {tatpBottom, {20, 10}, {32, 32}, {34, 6}},
        {tatpTop,    {20, 10}, {32, 32}, {34, 22}},
        {tatpLeft,   {20, 10}, {48, 48}, {32, 6}},
        {tatpRight,  {20, 10}, {48, 48}, {13, 6}},
        {tatpBottom, {0, 0},   {48, 48}, {26, 6}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Worked: with no caption side, the box runs from 2 + 4 = 6 over 88 x 48, and the 48 px
        // icon is centred at x 6 + (88 - 48) / 2 = 26. A top caption of 10 px plus 6 px takes 16
        // px, so the box starts at y 22 and is 32 high. The icon fits to 32 and is centred at x 6
        // + (88 - 32) / 2 = 34.
        const TAggIconPlacement p =
            PlaceIcon(QRectF(QPointF(2, 2), QPointF(98, 58)), 4.0, {48, 48}, c.Caption, c.Position);
        ASSERT_TRUE(p.Valid) << int(c.Position);
        EXPECT_EQ(p.Fitted, c.Fitted) << int(c.Position);
        EXPECT_EQ(p.TopLeft, c.TopLeft) << int(c.Position);
    }
    // An offset of 10 on a 20 x 20 body leaves no box at all, so the placement is invalid.
    EXPECT_FALSE(PlaceIcon(QRectF(0, 0, 20, 20), 10.0, {48, 48}, {}, tatpBottom).Valid);
}

TEST(CaptionTopLeft, EachPositionKeeps6PxFromItsEdge) {
    const QSize control(100, 60), caption(40, 20);
    EXPECT_EQ(CaptionTopLeft(control, caption, tatpCenter), QPoint(30, 20));
    EXPECT_EQ(CaptionTopLeft(control, caption, tatpLeft), QPoint(6, 20));
    EXPECT_EQ(CaptionTopLeft(control, caption, tatpTop), QPoint(30, 6));
    // Right: 100 - 40 - 6 = 54. Bottom: 60 - 20 - 6 = 34. The other axis stays centred at (100 -
    // 40) / 2 = 30 or (60 - 20) / 2 = 20.
    EXPECT_EQ(CaptionTopLeft(control, caption, tatpRight), QPoint(54, 20));
    EXPECT_EQ(CaptionTopLeft(control, caption, tatpBottom), QPoint(30, 34));
}

// ---------------------------------------------------------------------------
// The widget.

TEST_F(ButtonFixture, PressTableLongPressIsReadInTheClickHandlerAndClearedAfterRelease) {
    struct Case {
        uint32_t LongPressTime;
        int64_t PressAt;
        int64_t Held;
        bool Reached;
    };
    // 2^32, one full turn of the 32-bit tick.
    const int64_t wrap = int64_t(1) << 32;
    // clang-format off
    const Case cases[] = {
        {0,   1000000,     5000, false}, // no long-press time: never
        {500, 1000000,      400, false},
        {500, 1000000,      500, false}, // must last longer than the time
        {500, 1000000,      501, true},
        {500, wrap - 100,   300, false}, // the 32-bit tick wraps during the press
        {500, wrap - 100,   700, true},
        {500, 2 * wrap - 1, 600, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case restarts the clock at its own PressAt. A PressAt just under a multiple of 2^32
        // puts the tick's wrap inside the hold.
        UseManualClock(c.PressAt);
        Button.SetLongPressTime(c.LongPressTime);
        int clicks = 0;
        // Starts opposite to the expected value, so a click handler that never runs cannot pass.
        bool reachedInClick = !c.Reached;
        const QMetaObject::Connection handler = QObject::connect(&Button, &QAbstractButton::clicked, [&] {
            ++clicks;
            // Read inside the handler, because once the release has been handled the flag must be
            // cleared again.
            reachedInClick = Button.LongPressTimeReached();
        });
        QTest::mousePress(&Button, Qt::LeftButton, {}, QPoint(50, 50));
        // While pressed, the body is drawn in the down colour.
        EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), DownRed))
            << c.Held << " " << Name(Probe(Button, {50, 50}));
        // Worked: pressed at 2^32 - 100 and held 700, the 32-bit tick goes from 4294967196 to 600.
        // The elapsed time must still count as 700, past 500, while 500 exactly is not enough.
        AdvanceManualClock(c.Held);
        QTest::mouseRelease(&Button, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(clicks, 1) << c.PressAt << "+" << c.Held;
        EXPECT_EQ(reachedInClick, c.Reached) << c.PressAt << "+" << c.Held;
        EXPECT_FALSE(Button.LongPressTimeReached()) << c.PressAt << "+" << c.Held;
        EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), Grey));
        // Disconnected each round so that a later case's click reaches only its own handler.
        QObject::disconnect(handler);
    }
}

TEST_F(ButtonFixture, APressInTheTransparentCornerOfARoundedBodyIsIgnored) {
    Button.SetButtonBorderRadius(30.0);
    Button.SetLongPressTime(100);
    Button.grab();
    ASSERT_TRUE(SameRgb(Probe(Button, {1, 1}), Background)); // the corner is outside the body

    struct Case {
        QPoint At;
        bool Accepted;
    };
    // (2, 2) and (97, 97) lie beyond the radius-30 arcs of opposite corners. (1, 50) is just
    // inside the straight left edge, so only the corners refuse a press.
    const Case cases[] = {{{2, 2}, false}, {{97, 97}, false}, {{50, 50}, true}, {{1, 50}, true}};
    for (const Case& c : cases) {
        int downs = 0, clicks = 0;
        bool reached = false;
        // Replaced each case, so the count covers this press only.
        Button.OnMouseDown = [&](TAggButton*, QMouseEvent*) { ++downs; };
        const QMetaObject::Connection handler = QObject::connect(&Button, &QAbstractButton::clicked, [&] {
            ++clicks;
            reached = Button.LongPressTimeReached();
        });
        QTest::mousePress(&Button, Qt::LeftButton, {}, c.At);
        EXPECT_EQ(Button.IsPressed(), c.Accepted) << c.At.x() << "," << c.At.y();
        EXPECT_EQ(SameRgb(Probe(Button, {50, 50}), DownRed), c.Accepted) << c.At.x() << "," << c.At.y();
        // Held 1000 against a long-press time of 100, so an accepted press must also report the
        // long press in its click.
        AdvanceManualClock(1000);
        // Released over the body: only an accepted press clicks, and only it was timed.
        QTest::mouseRelease(&Button, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(downs, c.Accepted ? 1 : 0);
        EXPECT_EQ(clicks, c.Accepted ? 1 : 0);
        EXPECT_EQ(reached, c.Accepted);
        QObject::disconnect(handler);
    }
}

TEST_F(ButtonFixture, OnlyAShownMousePointerGivesTheHotLook) {
    constexpr TColor Hot = 0x00C000;
    // A touch screen device built for the test, so that an enter event can come from a finger.
    const QPointingDevice touch("test touch screen", 4711, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10,
                                0);
    struct Case {
        const char* What;
        const QPointingDevice* Device;
        bool BlankCursor;
        TColor HotColor;
        TColor Expected;
    };
    // clang-format off
    const Case cases[] = {
        {"mouse",                   QPointingDevice::primaryPointingDevice(), false, Hot,    Hot},
        {"touch",                   &touch,                                   false, Hot,    Grey},
        {"mouse, pointer hidden",   QPointingDevice::primaryPointingDevice(), true,  Hot,    Grey},
        {"mouse, no hot colour",    QPointingDevice::primaryPointingDevice(), false, clNone, Grey},
    };
    // clang-format on
    for (const Case& c : cases) {
        Button.SetButtonHotColor(c.HotColor);
        // The blank cursor is set only while the enter event is delivered, so the button must
        // decide on the hot look as the pointer enters.
        if (c.BlankCursor)
            QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50), c.Device);
        QCoreApplication::sendEvent(&Button, &enter);
        if (c.BlankCursor)
            QGuiApplication::restoreOverrideCursor();
        // Only a mouse with a visible pointer and a hot colour set turns the body hot. Touch, a
        // hidden pointer or clNone all leave it grey.
        EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), c.Expected)) << c.What;
        // Each case ends with a leave back to grey, so the next one starts cold.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&Button, &leave);
        EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), Grey)) << c.What;
    }
}

TEST_F(ButtonFixture, IconTableProbedAtTheIconsCentre) {
    TSVGIconImageCollection icons = TestIcons();
    // In this byte order 0x0000FF is the red icon. A disabled button with no disabled name but a
    // colour still draws an icon in that colour, and with neither it draws none. An inner offset
    // of 50 on 100 px leaves no room.
    struct Case {
        const char* What;
        bool Enabled;
        const char* EnabledName;
        TColor EnabledColor;
        const char* DisabledName;
        TColor DisabledColor;
        double InnerOffset;
        TColor Expected;
        bool Drawn;
    };
    // clang-format off
    const Case cases[] = {
        {"enabled",                        true,  "green",   clNone, "",        clNone, 10, 0x00FF00, true},
        {"enabled, name in another case",  true,  "GREEN",   clNone, "",        clNone, 10, 0x00FF00, true},
        {"enabled, recoloured",            true,  "green",   Blue,   "",        clNone, 10, Blue,     true},
        {"disabled with its own icon",     false, "green",   clNone, "red",     clNone, 10, 0x0000FF, true},
        {"disabled, own icon recoloured",  false, "green",   clNone, "red",     Yellow, 10, Yellow,   true},
        {"disabled, no name but a colour", false, "green",   clNone, "",        Yellow, 10, Yellow,   true},
        {"disabled, no name, no colour",   false, "green",   clNone, "",        clNone, 10, Grey,     false},
        {"disabled, unknown, no colour",   false, "green",   clNone, "missing", clNone, 10, Grey,     false},
        {"unknown name",                   true,  "missing", clNone, "",        clNone, 10, Grey,     false},
        {"body too small",                 true,  "green",   clNone, "",        clNone, 50, Grey,     false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // All fields are set inside one batch, so no row inherits an icon setting from the row
        // before.
        Button.BeginUpdate();
        Button.SetImageCollection(&icons);
        Button.SetImageEnabledName(c.EnabledName);
        Button.SetImageEnabledColor(c.EnabledColor);
        Button.SetImageDisabledName(c.DisabledName);
        Button.SetImageDisabledColor(c.DisabledColor);
        Button.SetButtonInnerOffset(c.InnerOffset);
        Button.setEnabled(c.Enabled);
        Button.EndUpdate();
        // The icon is centred in the body, so the button's centre shows its colour when one is
        // drawn.
        const QColor centre = Probe(Button, {50, 50});
        EXPECT_TRUE(SameRgb(centre, c.Expected)) << c.What << ": " << Name(centre);
        // IconDrawn must agree with what the pixels show, including when a name is unknown.
        EXPECT_EQ(Button.IconDrawn(), c.Drawn) << c.What;
        // The icon stays inside the inner offset.
        EXPECT_TRUE(SameRgb(Probe(Button, {5, 50}), Grey)) << c.What;
    }
}

TEST_F(ButtonFixture, TheIconIsRenderedAgainOnlyWhenSomethingItDependsOnChanged) {
    TSVGIconImageCollection icons = TestIcons();
    Button.SetImageCollection(&icons);
    Button.SetImageEnabledName("green");
    Button.grab();
    // Taken after the first paint with the icon. The repeat grab without a change must not render
    // it again.
    const int first = Button.IconRenderCount();
    Button.grab();
    // A body colour change repaints the body but leaves the rendered icon in use.
    Button.SetButtonColor(0x404040); // the body only
    Button.grab();
    EXPECT_EQ(Button.IconRenderCount(), first);
    Button.SetImageEnabledColor(Blue);
    Button.grab();
    EXPECT_EQ(Button.IconRenderCount(), first + 1);
    // A new size changes the icon's box, so it is rendered again.
    Button.resize(100, 90);
    Button.grab();
    EXPECT_EQ(Button.IconRenderCount(), first + 2);
    // Two changes before one grab give a single render: the icon is rendered when painted, not in
    // each setter.
    Button.setEnabled(false);
    Button.SetImageDisabledColor(Yellow);
    Button.grab();
    EXPECT_EQ(Button.IconRenderCount(), first + 3);
}

TEST_F(ButtonFixture, HideContentsPaintsOnlyTheBody) {
    TSVGIconImageCollection icons = TestIcons();
    Button.BeginUpdate();
    Button.SetImageCollection(&icons);
    Button.SetImageEnabledName("green");
    Button.SetButtonInnerOffset(20);
    Button.SetButtonDecoratorType(tadtRightTopTriangle);
    Button.SetButtonDecoratorEnabledColor(Blue);
    Button.EndUpdate();
    // The decorator: s = 20 at the right-top corner.
    EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), 0x00FF00));
    // The triangle reaches 0.2 * 100 = 20 px in from the top-right corner, so (97, 2) lies inside
    // it.
    EXPECT_TRUE(SameRgb(Probe(Button, {97, 2}), Blue));

    // While hidden, the icon and the decorator are both gone, the inner area shows the body
    // colour, and IconDrawn is false.
    Button.SetHideContents(true);
    EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), Grey));
    EXPECT_TRUE(SameRgb(Probe(Button, {97, 2}), Grey));
    EXPECT_FALSE(Button.IconDrawn());

    // Showing again brings the icon back without its name being set anew.
    Button.SetHideContents(false);
    EXPECT_TRUE(SameRgb(Probe(Button, {50, 50}), 0x00FF00));
}

TEST_F(ButtonFixture, ARoundedBodysDecoratorFollowsItsCornerArc) {
    // Radius 20 and s = 20: the decorator is the sliver between the top-right arc and its chord
    // from (80, 0) to (100, 20).
    Button.BeginUpdate();
    Button.SetButtonBorderRadius(20);
    Button.SetButtonDecoratorType(tadtRightTopTriangle);
    Button.SetButtonDecoratorEnabledColor(Blue);
    Button.SetButtonDecoratorDisabledColor(Yellow);
    Button.EndUpdate();
    struct Case {
        QPoint At;
        TColor Enabled, Disabled;
    };
    // clang-format off
    const Case cases[] = {
        {{88, 4},  Blue,       Yellow},     // between the arc and the chord
        {{85, 15}, Grey,       Grey},       // under the chord: body
        {{98, 1},  Background, Background}, // outside the arc
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_TRUE(SameRgb(Probe(Button, c.At), c.Enabled)) << c.At.x() << "," << c.At.y();
    // Disabled, the decorator takes its disabled colour, while body and outside pixels stay as
    // they were.
    Button.setEnabled(false);
    for (const Case& c : cases)
        EXPECT_TRUE(SameRgb(Probe(Button, c.At), c.Disabled)) << c.At.x() << "," << c.At.y();
    Button.SetButtonDecoratorDisabledColor(clNone); // none: no decorator while disabled
    EXPECT_TRUE(SameRgb(Probe(Button, {88, 4}), Grey));
}

TEST_F(ButtonFixture, BorderRingAndGradedBody) {
    Button.BeginUpdate();
    Button.SetButtonBorderOffset(2);
    Button.SetButtonBorderSize(4);
    Button.SetButtonBorderColor(Blue);
    Button.SetButtonColor(0x000000);
    Button.SetButtonColorTo(0xFFFFFF);
    Button.EndUpdate();
    // Offset 2 and size 4 put the ring from x 2 to 6, so x 3 is ring and x 0 is background.
    const QImage image = Button.grab().toImage();
    EXPECT_TRUE(SameRgb(image.pixelColor(0, 50), Background));
    EXPECT_TRUE(SameRgb(image.pixelColor(3, 50), Blue));
    // Dark at the top, light at the bottom.
    EXPECT_LT(image.pixelColor(50, 8).lightness(), 40);
    EXPECT_GT(image.pixelColor(50, 92).lightness(), 200);
}

TEST_F(ButtonFixture, NegativeDoublesAreIgnored) {
    using Setter = void (TAggButton::*)(double);
    using Getter = double (TAggButton::*)() const;
    const std::pair<Setter, Getter> properties[] = {
        {&TAggButton::SetButtonBorderOffset, &TAggButton::ButtonBorderOffset},
        {&TAggButton::SetButtonBorderRadius, &TAggButton::ButtonBorderRadius},
        {&TAggButton::SetButtonBorderSize, &TAggButton::ButtonBorderSize},
        {&TAggButton::SetButtonInnerOffset, &TAggButton::ButtonInnerOffset},
    };
    // For each property a valid 5 survives a following -1, and 0 is accepted as the boundary.
    for (const auto& [set, get] : properties) {
        (Button.*set)(5.0);
        (Button.*set)(-1.0);
        EXPECT_EQ((Button.*get)(), 5.0);
        (Button.*set)(0.0);
        EXPECT_EQ((Button.*get)(), 0.0);
    }
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int Count = 0;
    // Returns false, so the paint still reaches the button. The filter only counts.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

TEST_F(ButtonFixture, OneRepaintPerBatch) {
    PaintCounter counter;
    Button.installEventFilter(&counter);
    // Two processEvents rounds let pending update requests become paint events before the count is
    // taken. The count is then reset for the next step.
    auto settle = [&] {
        QApplication::processEvents();
        QApplication::processEvents();
        const int n = counter.Count;
        counter.Count = 0;
        return n;
    };
    // Drops the paints left over from showing the button, so the steps below start from zero.
    settle();

    Button.BeginUpdate();
    Button.SetButtonColor(0x101010);
    Button.SetButtonBorderSize(3);
    Button.SetButtonBorderColor(Blue);
    // A nested pair: its inner EndUpdate must not repaint while the outer batch is open.
    Button.BeginUpdate(); // nested
    Button.SetImageEnabledName("green");
    Button.EndUpdate();
    Button.SetCaptionPosition(tatpTop);
    EXPECT_EQ(settle(), 0); // nothing until the outermost end
    Button.EndUpdate();
    EXPECT_EQ(settle(), 1);

    Button.SetButtonColor(0x101010); // unchanged
    Button.SetLongPressTime(900);    // stored without a repaint
    EXPECT_EQ(settle(), 0);

    // Outside a batch, each change to a drawn property gives one repaint.
    Button.SetButtonColor(0x202020);
    EXPECT_EQ(settle(), 1);
    Button.SetButtonColorTo(0x303030);
    EXPECT_EQ(settle(), 1);
    Button.removeEventFilter(&counter);
}

TEST_F(ButtonFixture, CaptionNarrowsWithAnInjectedMeasure) {
    // Body inside a 2 px offset and a 3 px border: 100 - 2 * 5 = 90 px wide.
    Button.BeginUpdate();
    Button.SetButtonBorderOffset(2);
    Button.SetButtonBorderSize(3);
    Button.SetShowCaption(true);
    Button.EndUpdate();
    // Set after the batch, so every caption below is measured with the test's character widths.
    Button.SetTextMeasure(FakeMeasure());
    struct Case {
        const char* Caption;
        bool Narrowed;
        int Stretch;
        QSize Size;
        const char* Drawn;
    };
    // clang-format off
    const Case cases[] = {
        {"ABCDEFGH",        false,  0, {80, 12}, "ABCDEFGH"},          // leaves 10 px
        {"ABCDEFGHIJ",      true,  80, {80, 12}, "ABCDEFGHIJ"},        // 100 px: widths 20 .. 9 leave less than 6 px
        {"EXEC\\nMDI",      false,  0, {40, 24}, "EXEC\nMDI"},         // two lines
        {"ABCDEFG HIJKLMN", false,  0, {70, 24}, "ABCDEFG\nHIJKLMN"},  // unreadable on one line: broken
    };
    // clang-format on
    for (const Case& c : cases) {
        // setText takes the raw caption. The button turns backslash-n into a break, as the Drawn
        // column shows. Worked: ABCDEFGHIJ at width 9 is 90 px and leaves 0, so width 8 (80 px) is
        // taken.
        Button.setText(c.Caption);
        Button.grab();
        EXPECT_EQ(Button.CaptionFit().Narrowed, c.Narrowed) << c.Caption;
        EXPECT_EQ(Button.CaptionFit().Font.stretch(), c.Stretch) << c.Caption;
        EXPECT_EQ(Button.CaptionFit().Size, c.Size) << c.Caption;
        EXPECT_EQ(Button.CaptionFit().Text, QString(c.Drawn)) << c.Caption;
    }
    // With the caption hidden, nothing is fitted and the size is empty.
    Button.SetShowCaption(false);
    Button.grab();
    EXPECT_EQ(Button.CaptionFit().Size, QSize(0, 0));
}

TEST_F(ButtonFixture, ABackslashNCaptionIsTallerThanOneLine) {
    Button.SetShowCaption(true);
    Button.setText("EXECUTE");
    Button.grab();
    const int one = Button.CaptionFit().Size.height();
    Button.setText("EXECUTE\\nMDI");
    Button.grab();
    // The real font is measured here, so the check is loose: at least twice one line's height,
    // less 2 px.
    EXPECT_GE(Button.CaptionFit().Size.height(), 2 * one - 2);
    EXPECT_GT(one, 0);
}

// Looks for any pixel of exactly the given RGB in the whole image.
bool HasPixel(const QImage& Image, TColor Color) {
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (SameRgb(Image.pixelColor(x, y), Color))
                return true;
    return false;
}

TEST_F(ButtonFixture, CaptionIsDrawnInTheStatesColour) {
    Button.BeginUpdate();
    Button.SetShowCaption(true);
    Button.SetCaptionPosition(tatpCenter);
    // A large black-weight font, so that some glyph pixels are solid enough to match the colour
    // exactly.
    Button.setFont(QFont("Sans", 30, QFont::Black));
    Button.setText("WM");
    Button.SetCaptionEnabledColor(Blue);
    Button.SetFontColor(Yellow);
    Button.EndUpdate();
    QImage image = Button.grab().toImage();
    EXPECT_TRUE(HasPixel(image, Blue));
    EXPECT_FALSE(HasPixel(image, Yellow));
    Button.setEnabled(false); // no disabled colour: the font colour
    image = Button.grab().toImage();
    EXPECT_TRUE(HasPixel(image, Yellow));
    EXPECT_FALSE(HasPixel(image, Blue));
    // Without the caption, no pixel takes the font colour.
    Button.SetShowCaption(false);
    EXPECT_FALSE(HasPixel(Button.grab().toImage(), Yellow));
}

TEST(AggButton, AClickHandlerMayFreeTheButton) {
    QWidget panel;
    // QPointer turns null once the button is deleted, which lets the test see the deletion.
    QPointer<TAggButton> button = new TAggButton(&panel);
    button->resize(100, 60);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    int ups = 0;
    button->OnMouseUp = [&](TAggButton*, QMouseEvent*) { ++ups; };
    QObject::connect(button, &QAbstractButton::clicked, [&] { delete button.data(); });
    // The release emits clicked, and its handler deletes the button. The rest of the release
    // handling must then stop, so OnMouseUp never runs on the freed button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(ups, 0);
}

// ---------------------------------------------------------------------------
// The action and its link.

TEST(AggButtonAction, HideContentsAndShowCaptionReachOnlyButtonsStillEqualToTheOldValue) {
    TAggButtonAction action, other;
    TAggButton follows, diverged, elsewhere, unlinked;
    follows.SetAction(&action);
    diverged.SetAction(&action);
    elsewhere.SetAction(&other);
    unlinked.SetAction(&action);
    // Linked and then unlinked, so this button must not hear the action afterwards.
    unlinked.SetAction(nullptr);

    // Set apart from the action's value before the action moves.
    diverged.SetShowCaption(false);

    // diverged differs only in ShowCaption, so it still follows HideContents. elsewhere hangs on
    // another action and unlinked on none.
    action.SetShowCaption(false);
    action.SetHideContents(true);
    EXPECT_FALSE(follows.ShowCaption());
    EXPECT_TRUE(follows.HideContents());
    EXPECT_FALSE(diverged.ShowCaption());
    EXPECT_TRUE(diverged.HideContents());
    EXPECT_TRUE(elsewhere.ShowCaption());
    EXPECT_FALSE(elsewhere.HideContents());
    EXPECT_TRUE(unlinked.ShowCaption());
    EXPECT_FALSE(unlinked.HideContents());

    // A button moved away from the action's value keeps its own afterwards.
    follows.SetHideContents(false);
    action.SetHideContents(false);
    action.SetShowCaption(true);
    // follows now differs in HideContents and keeps false, yet its ShowCaption still equals the
    // action's old value and moves to true.
    EXPECT_FALSE(follows.HideContents());
    EXPECT_TRUE(follows.ShowCaption());
    EXPECT_FALSE(diverged.HideContents());
    EXPECT_TRUE(elsewhere.ShowCaption());
}

TEST(AggButtonAction, CaptionEnabledAndVisibleFollowTheActionAndAClickRunsIt) {
    QWidget panel;
    TAggButtonAction action;
    action.setText("START");
    TAggButton button(&panel);
    button.resize(100, 60);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Linking copies the action's text and visibility at once.
    button.SetAction(&action);
    EXPECT_EQ(button.text(), QString("START"));
    EXPECT_TRUE(button.isVisible());

    QSignalSpy triggered(&action, &QAction::triggered);
    // The first paint builds the press outline, as in the fixture, so the click lands on the body.
    button.grab();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(triggered.count(), 1);

    action.setText("STOP");
    action.setEnabled(false);
    EXPECT_EQ(button.text(), QString("STOP"));
    EXPECT_FALSE(button.isEnabled());
    action.setVisible(false);
    EXPECT_FALSE(button.isVisible());

    int updates = 0;
    action.OnUpdate = [&](TAggButtonAction* a) {
        ++updates;
        a->setVisible(true); // a hidden action is never enabled
        a->setEnabled(true);
    };
    // With OnUpdate set, Update returns true, and the button picks up the re-enabled action.
    EXPECT_TRUE(action.Update());
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(button.isEnabled());

    // Once unlinked, the button keeps the last text it took and ignores later changes.
    button.SetAction(nullptr);
    action.setText("AGAIN");
    EXPECT_EQ(button.text(), QString("STOP"));
}

TEST(AggButtonAction, AFreedActionOrButtonLeavesNoDanglingLink) {
    auto action = std::make_unique<TAggButtonAction>();
    auto button = std::make_unique<TAggButton>();
    TAggButton stays;
    button->SetAction(action.get());
    stays.SetAction(action.get());
    button.reset();
    action->SetShowCaption(false); // the freed button is skipped
    EXPECT_FALSE(stays.ShowCaption());
    action.reset();
    // Freeing the action clears the link of every button still attached.
    EXPECT_EQ(stays.Action(), nullptr);
}

} // namespace

// A button whose icon is missing from its collection and that shows no caption is blank
// to the operator: it takes no press. A caption, or the icon being there, makes it act.
TEST(AggButton, ABlankButtonTakesNoPress) {
    TSVGIconImageCollection icons = TestIcons();
    QWidget panel;
    TAggButtonAction action;
    TAggButton button(&panel);
    button.resize(100, 60);
    button.SetImageCollection(&icons);
    button.SetShowCaption(false);
    button.SetAction(&action);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy triggered(&action, &QAction::triggered);
    // An unknown icon name with no caption is the one blank case. A caption, or a known icon,
    // makes the button act.
    const struct {
        const char* icon;
        bool caption;
        bool acts;
    } cases[] = {
        {"green", false, true},
        {"spindle-of-nowhere", false, false},
        {"spindle-of-nowhere", true, true},
        {"", true, true},
    };
    for (const auto& c : cases) {
        button.SetImageEnabledName(QLatin1String(c.icon));
        button.SetShowCaption(c.caption);
        // The action's text is the caption shown, so the caption cases also need a non-empty text.
        action.setText(c.caption ? QStringLiteral("AUX") : QString());
        // Painted first, so the button has drawn its current icon and caption before the click is
        // judged.
        button.grab();
        triggered.clear();
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 30));
        EXPECT_EQ(triggered.count(), c.acts ? 1 : 0) << c.icon << " " << c.caption;
        // ShowsNothing must be true exactly when the click triggers nothing.
        EXPECT_EQ(button.ShowsNothing(), !c.acts) << c.icon << " " << c.caption;
    }
}
