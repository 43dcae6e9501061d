#include "osScan3DUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// 0 stays 0; else 255 x (k x f)^0.8, rounded to nearest with a half to the even neighbour
// (the default rounding mode).
uint8_t Channel(double K, double Factor) {
    if (K == 0)
        return 0;
    return static_cast<uint8_t>(std::nearbyint(255.0 * std::pow(K * Factor, 0.8)));
}

} // namespace

TWavelengthRGB WavelengthToRGB(double Wavelength) {
    const double w = Wavelength;
    if (!std::isfinite(w) || w < 380 || w >= 781)
        return TWavelengthRGB{0, 0, 0};
    // The bands test the whole nanometres, the formulas take the exact wavelength.
    const int c = static_cast<int>(w);
    double r = 0, g = 0, b = 0;
    if (c <= 439) {
        r = (440 - w) / 60;
        b = 1;
    } else if (c <= 489) {
        g = (w - 440) / 50;
        b = 1;
    } else if (c <= 509) {
        g = 1;
        b = (510 - w) / 20;
    } else if (c <= 579) {
        r = (w - 510) / 70;
        g = 1;
    } else if (c <= 644) {
        r = 1;
        g = (645 - w) / 65;
    } else {
        r = 1;
    }
    double f = 1;
    if (c <= 419)
        f = 0.3 + 0.7 * (w - 380) / 40;
    else if (c >= 701)
        f = 0.3 + 0.7 * (780 - w) / 80;
    return TWavelengthRGB{Channel(r, f), Channel(g, f), Channel(b, f)};
}

TColor WavelengthToColor(double Wavelength) {
    const TWavelengthRGB rgb = WavelengthToRGB(Wavelength);
    return TColor(rgb.R) + TColor(rgb.G) * 256 + TColor(rgb.B) * 65536;
}

TColor SpectrumValueToColor(double Value) {
    if (!(Value >= 0 && Value <= 1))
        return 0;
    return WavelengthToColor(380 + 400 * Value);
}
