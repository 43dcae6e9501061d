// A shared-vertex mesh cut into runs of 16-bit indices: every triangle kept in order with
// the same corners, each run naming no more positions than allowed.

#include "osGLGpuBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A grid of Cells x Cells squares, two triangles each, over (Cells + 1)^2 positions, rows
// one after another.
void Grid(int Cells, std::vector<QVector3D>& Positions, std::vector<uint32_t>& Indices) {
    for (int y = 0; y <= Cells; ++y)
        for (int x = 0; x <= Cells; ++x)
            Positions.emplace_back(float(x), float(y), 0);
    const auto at = [Cells](int X, int Y) { return uint32_t(Y * (Cells + 1) + X); };
    for (int y = 0; y < Cells; ++y)
        for (int x = 0; x < Cells; ++x)
            Indices.insert(Indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y),
                                           at(x + 1, y + 1), at(x, y + 1)});
}

} // namespace

TEST(IndexRuns, EveryCornerKeepsItsPositionAndNoRunNamesTooMany) {
    struct TCase {
        const char* Name;
        int Cells;
        size_t MaxVertices;
        size_t MinRuns;
    };
    // clang-format off
    const TCase cases[] = {
        {"fits one run",           4, 65536, 1},
        {"exactly the limit",      3, 16,    1},
        {"one position too many",  3, 15,    2},
        {"many runs",             20, 30,   20},
        {"beyond 16 bits",       300, 65536, 2},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<QVector3D> positions;
        std::vector<uint32_t> indices;
        Grid(c.Cells, positions, indices);
        // A triangle of one position twice counts it once.
        indices.insert(indices.end(), {0, 0, 1});
        const TIndexRuns runs = SplitIndexRuns(positions, indices, c.MaxVertices);
        ASSERT_GE(runs.Runs.size(), c.MinRuns);
        ASSERT_EQ(runs.Indices.size(), indices.size());
        size_t next = 0;
        for (size_t r = 0; r < runs.Runs.size(); ++r) {
            const TGLIndexRun& run = runs.Runs[r];
            ASSERT_EQ(run.Offset, next) << "run " << r << " follows the one before";
            ASSERT_EQ(run.Count % 3, 0);
            ASSERT_GT(run.Count, 0);
            next += size_t(run.Count);
            const size_t end =
                r + 1 < runs.Runs.size() ? size_t(runs.Runs[r + 1].BaseVertex) : runs.Positions.size();
            EXPECT_LE(end - size_t(run.BaseVertex), c.MaxVertices) << "run " << r;
            for (size_t i = run.Offset; i < next; ++i) {
                const size_t p = size_t(run.BaseVertex) + runs.Indices[i];
                ASSERT_LT(p, end) << "corner " << i << " stays in its run";
                ASSERT_EQ(runs.Positions[p], positions[indices[i]]) << "corner " << i;
            }
        }
        EXPECT_EQ(next, indices.size());
    }
}

TEST(IndexRuns, NothingForNoTriangle) {
    const std::vector<QVector3D> positions{{0, 0, 0}, {1, 0, 0}};
    const TIndexRuns runs = SplitIndexRuns(positions, std::vector<uint32_t>{0, 1});
    EXPECT_TRUE(runs.Runs.empty());
    EXPECT_TRUE(runs.Indices.empty());
}
