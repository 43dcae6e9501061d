#pragma once
// Colour scales of the visible spectrum, for scan heights and tool-path feeds (colours are
// our colour values: red in the low byte, then green, then blue).

#include "osSysUtils.h"

#include <cstdint>

struct TWavelengthRGB {
    uint8_t R;
    uint8_t G;
    uint8_t B;
    friend bool operator==(const TWavelengthRGB&, const TWavelengthRGB&) = default;
};

// The colour of light of Wavelength nanometres; black outside 380 to 780.
TWavelengthRGB WavelengthToRGB(double Wavelength);
TColor WavelengthToColor(double Wavelength);
// Value 0 (violet, 380 nm) to 1 (deep red, 780 nm); black below 0, above 1 or not a number.
TColor SpectrumValueToColor(double Value);
