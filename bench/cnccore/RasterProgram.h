#pragma once
// The compiler benchmarks' 3D surfacing raster, shared with the benchmarks of the
// whole pipeline: rows of 1000 moves 0.1 mm apart along X, back and forth, rows
// 0.1 mm apart along Y, Z following a smooth surface.

#include <cmath>
#include <cstdio>
#include <string>

namespace zcbench {

inline std::string RasterText(int lines, double feed = 2000) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "G21 G90 G1 F%g\n", feed);
    std::string text = buf;
    text.reserve(static_cast<size_t>(lines) * 32);
    for (int i = 0; i < lines; ++i) {
        const double x = (i % 1000) * 0.1, y = (i / 1000) * 0.1;
        const double z = std::sin(x * 0.2) * std::cos(y * 0.2) * 5.0;
        std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f Z%.3f\n", (i / 1000) % 2 ? 99.9 - x : x, y, z);
        text += buf;
    }
    text += "M2\n";
    return text;
}

} // namespace zcbench
