#pragma once
// A 1,000,000-segment tool path as the view gets it: a raster of 500 feed rows over
// 200 x 100 mm with a colour per node, a rapid between rows (lift, back, plunge) and the
// invisible jumps between the two leaves.

#include "osToolPathManagerTypes.h"

#include <cmath>
#include <memory>

namespace zc_bench {

inline constexpr int Segments = 1'000'000;
inline constexpr int SegmentsPerRow = 2'000;
inline constexpr TRGBA RapidColor{255, 255, 0, 178};

// The raster as the tool path manager lays it out: a rapid leaf and a feed leaf, each
// leaving the other's moves as invisible jumps (the last node and the next start again
// in transparent black).
inline std::unique_ptr<TToolPathLines> BuildRaster() {
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(1.0f);
    TToolPathNodeArray& feed = group->Feed.Nodes;
    TToolPathNodeArray& fast = group->Fast.Nodes;
    auto jump = [](TToolPathNodeArray& Nodes, float X, float Y, float Z) {
        if (Nodes.Empty())
            return;
        const TCNCLinesNode last = Nodes.Last();
        Nodes.Add(last.X, last.Y, last.Z, TransparentBlack);
        Nodes.Add(X, Y, Z, TransparentBlack);
    };
    const int rows = Segments / SegmentsPerRow;
    for (int row = 0; row < rows; ++row) {
        const float y = 100.0f * float(row) / float(rows);
        // Up, back to the row's start, down.
        jump(fast, 200, y - 100.0f / rows, 5);
        fast.Add(200, y - 100.0f / rows, 5, RapidColor);
        fast.Add(0, y, 5, RapidColor);
        fast.Add(0, y, -0.5f, RapidColor);
        jump(feed, 0, y, -0.5f);
        for (int i = 0; i <= SegmentsPerRow; ++i) {
            const float x = 200.0f * float(i) / SegmentsPerRow;
            const auto c = uint8_t((i * 7 + row * 13) & 0xFF);
            feed.Add(x, y, -0.5f + 0.2f * std::sin(x * 0.3f), TRGBA{c, uint8_t(255 - c), 128, 255});
        }
    }
    lines->Groups.push_back(group);
    return lines;
}

} // namespace zc_bench
