/*
 * Checks that the gradient area paints a linear blend along its direction. With the middle colour
 * enabled, each half of the length runs between its own two colours; without it, the blend runs
 * straight from the start colour to the end colour. Each case grabs the widget into an image
 * without showing it, reads pixels along a line through its middle, and checks that nothing
 * changes across the direction. A second test pins the defaults of a new area.
 */
#include "osGradientArea.h"

#include <gtest/gtest.h>
#include <QPixmap>

#include <cstdlib>
#include <vector>

namespace {

constexpr TColor Red = 0x0000FF; // red in the low byte
constexpr TColor Green = 0x00FF00;
constexpr TColor Blue = 0xFF0000;

// Compares only red, green and blue, ignoring alpha, and allows up to Tolerance on each channel
// for rounding in the blend.
bool Near(const QColor& A, const QColor& B, int Tolerance) {
    return std::abs(A.red() - B.red()) <= Tolerance && std::abs(A.green() - B.green()) <= Tolerance &&
           std::abs(A.blue() - B.blue()) <= Tolerance;
}

// A 100 pixel gradient area, probed along its direction.
TEST(GradientArea, EachHalfRunsBetweenItsTwoColours) {
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const QColor blue(0, 0, 255);
    // Pixel 49 of 0..99 is 49/99, about 0.495 of the way, giving roughly (129, 0, 126); pixel 50
    // gives about (126, 0, 129). Both lie within the tolerance of 4 from this value.
    const QColor redBlue(128, 0, 127);   // half way from red to blue
    // 25/49 is about 0.51 of the way from red to green, so red drops to about 125 and green rises
    // to about 130.
    const QColor redGreen(125, 130, 0);  // pixel 25 of 0..49, red to green
    // 24/49 is about 0.49 of the way from green to blue, so green is about 130 and blue about 125.
    const QColor greenBlue(0, 130, 125); // pixel 74 of 50..99, green to blue
    struct TProbe {
        int At;
        QColor Expected;
        int Tolerance;
    };
    struct TCase {
        TGradientDirection Direction;
        bool Middle;
        std::vector<TProbe> Probes;
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {gdHorizontal, true,  {{0, red, 1}, {25, redGreen, 4}, {49, green, 1}, {50, green, 1}, {74, greenBlue, 4}, {99, blue, 1}}},
        {gdVertical,   true,  {{0, red, 1}, {25, redGreen, 4}, {49, green, 1}, {50, green, 1}, {74, greenBlue, 4}, {99, blue, 1}}},
        {gdHorizontal, false, {{0, red, 1}, {49, redBlue, 4}, {50, redBlue, 4}, {99, blue, 1}}},
        {gdVertical,   false, {{0, red, 1}, {49, redBlue, 4}, {50, redBlue, 4}, {99, blue, 1}}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TGradientArea area;
        const bool horizontal = c.Direction == gdHorizontal;
        // The strip is 100 pixels long in the tested direction and 8 across. Probes at 4 across
        // sit in its middle, and 0 and 7 are its two edges.
        area.resize(horizontal ? 100 : 8, horizontal ? 8 : 100);
        area.SetDirection(c.Direction);
        area.SetColor(Red);
        area.SetColorMiddle(Green);
        area.SetColorTo(Blue);
        area.SetColorMiddleEnabled(c.Middle);
        const QImage image = area.grab().toImage();
        for (const TProbe& p : c.Probes) {
            const QColor got = horizontal ? image.pixelColor(p.At, 4) : image.pixelColor(4, p.At);
            EXPECT_TRUE(Near(got, p.Expected, p.Tolerance))
                << (horizontal ? "horizontal" : "vertical") << (c.Middle ? " with middle" : "") << " at "
                << p.At << ": " << got.name().toStdString() << " instead of "
                << p.Expected.name().toStdString();
        }
        // Across the direction nothing changes.
        if (horizontal)
            EXPECT_EQ(image.pixelColor(30, 0), image.pixelColor(30, 7));
        else
            EXPECT_EQ(image.pixelColor(0, 30), image.pixelColor(7, 30));
    }
}

TEST(GradientArea, StartsBlackToBlackWithTheMiddleOn) {
    TGradientArea area;
    EXPECT_EQ(area.Color(), 0x000000);
    EXPECT_EQ(area.ColorTo(), 0x000000);
    EXPECT_EQ(area.ColorMiddle(), clNone);
    EXPECT_TRUE(area.ColorMiddleEnabled());
    EXPECT_EQ(area.Direction(), gdHorizontal);
}

} // namespace
