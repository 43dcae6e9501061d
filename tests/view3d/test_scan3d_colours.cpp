/*
 * Checks the wavelength-to-colour conversions. WavelengthToRGB is tested against a table of band
 * edges and intensity ramps. Inputs below 380 nm, above 780 nm, negative, NaN or infinite must all
 * give black. The second test checks how WavelengthToColor packs a triple and how
 * SpectrumValueToColor maps a 0..1 value onto wavelengths.
 */
#include "osScan3DUtils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Band edges, the intensity ramps at both ends (bands follow the whole nanometres, the
// formulas the exact wavelength) and rounding to nearest rather than down.
TEST(Scan3DColours, WavelengthToRGBFollowsTheBandsAndTheIntensity) {
    // One wavelength in nanometres and the RGB triple it must produce.
    struct TCase {
        double W;
        TWavelengthRGB Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {379.9, {0, 0, 0}},       {380, {97, 0, 97}},       {400, {131, 0, 181}},
        {419.5, {107, 0, 253}},   {420, {106, 0, 255}},     {439.99, {0, 0, 255}},
        {440, {0, 0, 255}},       {465, {0, 146, 255}},     {489.5, {0, 253, 255}},
        {490, {0, 255, 255}},     {500, {0, 255, 146}},     {509.5, {0, 255, 13}},
        {510, {0, 255, 0}},       {545, {146, 255, 0}},     {579.9, {255, 255, 0}},
        {580, {255, 255, 0}},     {600, {255, 190, 0}},     {644.9, {255, 1, 0}},
        {645, {255, 0, 0}},       {700.5, {255, 0, 0}},     {701, {253, 0, 0}},
        {740, {181, 0, 0}},       {780, {97, 0, 0}},        {780.9, {95, 0, 0}},
        {781, {0, 0, 0}},         {-400, {0, 0, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
        {std::numeric_limits<double>::infinity(), {0, 0, 0}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        const TWavelengthRGB rgb = WavelengthToRGB(c.W);
        // The channels are cast to int so the failure message shows them as numbers.
        EXPECT_EQ(rgb, c.Expected) << c.W << " nm gave " << int(rgb.R) << ", " << int(rgb.G) << ", "
                                   << int(rgb.B);
    }
}

TEST(Scan3DColours, ColoursPackRedLowAndSpectrumValuesMapOnto380To780) {
    // 400 nm is {131, 0, 181}, packed as red + green * 256 + blue * 65536, so red sits in the
    // lowest byte.
    EXPECT_EQ(WavelengthToColor(400), 131 + 0 * 256 + 181 * 65536);
    EXPECT_EQ(WavelengthToColor(600), 255 + 190 * 256);
    // A value v stands for 380 + 400 v nm, so 0.3 is 500 nm and 0.5 is 580 nm. Values just outside
    // 0..1, and NaN, give colour 0.
    struct TCase {
        double V;
        TColor Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {0, 97 + 97 * 65536},            // violet
        {0.5, 255 + 255 * 256},          // 580 nm: yellow
        {0.3, WavelengthToColor(500)},
        {1, 97},                         // deep red
        {-0.001, 0}, {1.001, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(SpectrumValueToColor(c.V), c.Expected) << c.V;
}

} // namespace
