// The start and resume points: look-ups by block id, copies, and reads that never see
// a list half replaced.
#include "osCNCInterpolatorTypes.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Clear comes first, so the list ends up holding exactly the given points in the given order, with
// each one's Line and BlockId passed to AddPoint.
void Fill(TCNCStartResumePoints& Points, const std::vector<TCNCStartResumePoint>& List) {
    Points.Clear();
    for (const TCNCStartResumePoint& p : List)
        Points.AddPoint(p.Line, p.BlockId);
}

TEST(StartResumePoints, PointIndexFromBlockId) {
    TCNCStartResumePoints points;
    Fill(points, {{3, 10}, {7, 20}, {12, 30}});
    const struct {
        int32_t blockId;
        int32_t index;
    } cases[] = {{5, -1}, {9, -1}, {10, 0}, {19, 0}, {20, 1}, {25, 1}, {30, 2}, {99, 2}, {-1, -1}};
    // With points at blocks 10, 20 and 30, a block id maps to the last point whose block id is not
    // above it. For example, 25 gives index 1 (block 20) and 99 gives 2. An id below the first
    // block, or -1, gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(points.GetCurrentPointIndexFromBlockId(c.blockId), c.index) << c.blockId;

    // Two points of one block: the later one holds it.
    points.AddPoint(13, 30);
    // Point 3 is the later of the two points for block 30, so it wins over point 2.
    EXPECT_EQ(points.GetCurrentPointIndexFromBlockId(30), 3);

    TCNCStartResumePoints empty;
    // With no points, every id answers -1, whatever its value.
    for (int32_t blockId : {-1, 0, 10, 99})
        EXPECT_EQ(empty.GetCurrentPointIndexFromBlockId(blockId), -1) << blockId;
}

TEST(StartResumePoints, GetPointOutsideTheListIsInitialised) {
    TCNCStartResumePoints points;
    Fill(points, {{3, 10}, {7, 20}, {12, 30}});
    const struct {
        int32_t index;
        TCNCStartResumePoint point;
    } cases[] = {
        {-1, {-1, -1}}, {0, {3, 10}},          {2, {12, 30}},
        {3, {-1, -1}},  {INT32_MIN, {-1, -1}}, {INT32_MAX, {-1, -1}},
    };
    for (const auto& c : cases) {
        // An index outside 0..Count()-1 returns an initialised point of {-1, -1}. That includes
        // INT32_MIN and INT32_MAX, so the range check must not overflow.
        const TCNCStartResumePoint p = points.GetPoint(c.index);
        EXPECT_EQ(p.Line, c.point.Line) << c.index;
        EXPECT_EQ(p.BlockId, c.point.BlockId) << c.index;
    }
    EXPECT_EQ(points.GetPoint(points.Count()), (TCNCStartResumePoint{-1, -1}));
    EXPECT_EQ(TCNCStartResumePoints().GetPoint(0), (TCNCStartResumePoint{-1, -1}));

    TCNCStartResumePoint p{5, 6};
    // Init resets both fields to -1, whatever they held.
    p.Init();
    EXPECT_EQ(p, (TCNCStartResumePoint{-1, -1}));
}

TEST(StartResumePoints, CopiesAreTheirOwn) {
    TCNCStartResumePoints points;
    EXPECT_EQ(points.Count(), 0);
    EXPECT_TRUE(points.Lines().empty());
    EXPECT_TRUE(points.Points().empty());

    Fill(points, {{3, 10}, {7, 20}, {12, 30}});
    EXPECT_EQ(points.Count(), 3);
    EXPECT_EQ(points.GetCount(), 3);
    std::vector<int32_t> lines = points.Lines();
    EXPECT_EQ(lines, (std::vector<int32_t>{3, 7, 12}));
    TCNCStartResumePointDynArray copy = points.Points();
    EXPECT_EQ(copy, (TCNCStartResumePointDynArray{{3, 10}, {7, 20}, {12, 30}}));

    // Changing the copies leaves the list alone, and the list's later changes leave the copies.
    lines[0] = 99;
    copy[1].Line = 99;
    EXPECT_EQ(points.Lines(), (std::vector<int32_t>{3, 7, 12}));
    EXPECT_EQ(points.GetPoint(1).Line, 7);
    // Clearing the list after the copies were taken leaves the copy with its 3 points.
    points.Clear();
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(copy.size(), 3u);
}

TEST(StartResumePoints, AssignReplacesThePoints) {
    TCNCStartResumePoints source, target;
    Fill(source, {{3, 10}, {7, 20}});
    Fill(target, {{1, 1}, {2, 2}, {4, 4}});

    target.Assign(source);
    EXPECT_EQ(target.Points(), source.Points());
    source.AddPoint(9, 40);
    EXPECT_EQ(target.Count(), 2); // a copy, not a share

    // Assigning a list to itself keeps its points, rather than emptying it.
    target.Assign(target);
    EXPECT_EQ(target.Points(), (TCNCStartResumePointDynArray{{3, 10}, {7, 20}}));

    TCNCStartResumePoints empty;
    // An empty source empties the target and leaves the source's 3 points alone.
    target.Assign(empty);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(source.Count(), 3);
}

// The compiling thread replaces the list while the main thread reads it: each read
// sees one whole list, never part of one and part of the other.
TEST(StartResumePoints, ReadsSeeWholeLists) {
    constexpr int32_t size = 4000;
    TCNCStartResumePoints ones, twos, shared;
    for (int32_t i = 0; i < size; ++i) {
        ones.AddPoint(1, i);
        twos.AddPoint(2, i);
    }
    shared.Assign(ones);

    // The writer swaps the shared list between twos and ones 3000 times while the main thread
    // reads.
    std::thread writer([&] {
        for (int round = 0; round < 3000; ++round)
            shared.Assign(round % 2 ? ones : twos);
    });
    // A read is whole when it has 4000 entries and no two neighbours differ, which is when
    // adjacent_find returns end.
    auto whole = [](const std::vector<int32_t>& lines) {
        return lines.size() == size_t(size) &&
               std::adjacent_find(lines.begin(), lines.end(), std::not_equal_to<>()) == lines.end();
    };
    int torn = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<int32_t> fromPoints;
        for (const TCNCStartResumePoint& p : shared.Points())
            fromPoints.push_back(p.Line);
        // Each round checks both Points() and Lines(), and every torn read adds 1.
        torn += !whole(fromPoints) + !whole(shared.Lines());
    }
    // The writer is joined before the count is checked, so every replacement has finished.
    writer.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
