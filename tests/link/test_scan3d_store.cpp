#include "osScan3DStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TScan3DBlockData S(int32_t X, int32_t Y, int32_t Z) {
    return TScan3DBlockData{X, Y, Z};
}

TEST(Scan3DStore, RecordOperations) {
    TScan3DBlockData a = S(1, -2, 3);
    TScan3DBlockData b;
    EXPECT_FALSE(b.IsEqualTo(a));
    b.Assign(a);
    EXPECT_TRUE(b.IsEqualTo(a));
    b.Assign(static_cast<const TScan3DBlockData*>(nullptr));
    EXPECT_EQ(b, S(0, 0, 0));
    b.Assign(&a);
    EXPECT_EQ(b, a);
    a.Init();
    EXPECT_EQ(a, S(0, 0, 0));
    // One coordinate apart is a different sample.
    EXPECT_FALSE(S(1, 2, 3).IsEqualTo(S(1, 2, 4)));
    EXPECT_FALSE(S(1, 2, 3).IsEqualTo(S(0, 2, 3)));
}

// A sequence of additions to one store and what each leaves behind.
TEST(Scan3DStore, AddDataDropsOnlyARepeatOfTheColumnsLastSample) {
    struct TStep {
        int32_t Col;
        TScan3DBlockData Item;
        bool Appended;
        int32_t Count, Cols, MinZ, MaxZ;
    };
    // clang-format off
    const TStep steps[] = {
        {-1, S(9, 9, 9),    false, 0, 0, 0, 0},   // a negative column changes nothing
        {0,  S(1, 1, 5),    true,  1, 1, 5, 5},   // the first sample sets both ends
        {0,  S(1, 1, 5),    false, 1, 1, 5, 5},   // the same again: one kept
        {0,  S(2, 1, -3),   true,  2, 1, -3, 5},
        {0,  S(1, 1, 5),    true,  3, 1, -3, 5},  // again after another sample: kept
        {3,  S(1, 1, 5),    true,  4, 4, -3, 5},  // columns 1 and 2 appear empty
        {3,  S(1, 1, 5),    false, 4, 4, -3, 5},
        {1,  S(0, 0, 40),   true,  5, 4, -3, 40},
    };
    // clang-format on
    TScan3DBlockDataStorage store;
    for (const TStep& s : steps) {
        EXPECT_EQ(store.AddData(s.Col, s.Item), s.Appended) << s.Col;
        EXPECT_EQ(store.Count(), s.Count);
        EXPECT_EQ(store.CountCols(), s.Cols);
        EXPECT_EQ(store.DataMinZ(), s.MinZ);
        EXPECT_EQ(store.DataMaxZ(), s.MaxZ);
    }
    EXPECT_EQ(store.CountRows(0), 3);
    EXPECT_EQ(store.CountRows(1), 1);
    EXPECT_EQ(store.CountRows(2), 0);
    EXPECT_EQ(store.CountRows(3), 1);
    EXPECT_EQ(*store.Data(0, 1), S(2, 1, -3));
}

TEST(Scan3DStore, MissingColumnsAndRowsAnswerNothing) {
    TScan3DBlockDataStorage store;
    EXPECT_EQ(store.Data(0, 0), nullptr);
    EXPECT_EQ(store.CountRows(0), 0);
    EXPECT_EQ(store.Capacity(0), 0);
    store.AddData(1, S(1, 2, 3));
    EXPECT_EQ(store.CountRows(5), 0);
    EXPECT_EQ(store.CountRows(-1), 0);
    EXPECT_EQ(store.Data(1, 1), nullptr);
    EXPECT_EQ(store.Data(1, -1), nullptr);
    EXPECT_EQ(store.Data(-1, 0), nullptr);
    EXPECT_EQ(store.Data(2, 0), nullptr);
    EXPECT_TRUE(store.Column(4).empty());
    QScan3DBlockDataArray rows;
    EXPECT_EQ(store.GetRows(1, 1, rows), 0);
    EXPECT_EQ(store.GetRows(7, 0, rows), 0);
    EXPECT_TRUE(rows.empty());
}

TEST(Scan3DStore, CapacityCreatesColumnsAndStaysWithinTwiceTheBudget) {
    TScan3DBlockDataStorage store;
    store.SetCapacity(-1, 10);
    store.SetCapacity(0, -10);
    EXPECT_EQ(store.CountCols(), 0);
    store.SetCapacity(2, 100);
    EXPECT_EQ(store.CountCols(), 3);
    EXPECT_GE(store.Capacity(2), 100);
    EXPECT_EQ(store.Capacity(0), 0);
    store.SetCapacity(1, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store.Capacity(1), 2 * Scan3DPointsBudget);
    EXPECT_EQ(store.Count(), 0);
}

TEST(Scan3DStore, SampleAddressesSurviveGrowthAndReversal) {
    TScan3DBlockDataStorage store;
    store.AddData(0, S(0, 0, 0));
    const PScan3DBlockData first = store.Data(0, 0);
    // Several chunks' worth, with no capacity reserved.
    const int n = int(3 * TScan3DBlockDataStorage::SamplesPerChunk);
    for (int i = 1; i < n; ++i)
        store.AddData(0, S(i, 0, i));
    EXPECT_EQ(store.Data(0, 0), first);
    EXPECT_EQ(*first, S(0, 0, 0));
    const PScan3DBlockData last = store.Data(0, n - 1);
    ASSERT_TRUE(store.ReverseRows(0, 0, n));
    EXPECT_EQ(store.Data(0, 0), last);
    EXPECT_EQ(store.Data(0, n - 1), first);
    EXPECT_FALSE(store.ReverseRows(0, 1, n));
    EXPECT_FALSE(store.ReverseRows(1, 0, 1));
}

TEST(Scan3DStore, AssignCopiesColumnsAndRangeClearEmpties) {
    TScan3DBlockDataStorage source;
    source.AddData(0, S(1, 1, 10));
    source.AddData(0, S(2, 1, 20));
    source.AddData(2, S(3, 3, -30));
    TScan3DBlockDataStorage copy;
    copy.AddData(5, S(7, 7, 7));
    ASSERT_TRUE(copy.Assign(source));
    EXPECT_EQ(copy.CountCols(), 3);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.CountRows(1), 0);
    EXPECT_EQ(*copy.Data(2, 0), S(3, 3, -30));
    EXPECT_NE(copy.Data(0, 0), source.Data(0, 0)); // new records
    EXPECT_EQ(copy.DataMinZ(), -30);
    EXPECT_EQ(copy.DataMaxZ(), 20);
    ASSERT_TRUE(copy.Assign(copy));
    EXPECT_EQ(copy.Count(), 3);

    copy.Clear();
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.CountCols(), 0);
    EXPECT_EQ(copy.DataMinZ(), 0);
    EXPECT_EQ(copy.DataMaxZ(), 0);
    // After Clear the first sample sets the range again.
    copy.AddData(0, S(0, 0, 99));
    EXPECT_EQ(copy.DataMinZ(), 99);
}

// The acquisition appends blocks of 14 under the lock while the screen takes what is new:
// every sample is seen once, in order, and the records taken stay where they are.
TEST(Scan3DStore, ConcurrentWriterAndReaderSeeEverySampleOnceInOrder) {
    constexpr int Total = 1000000;
    constexpr int Block = 14;
    TScan3DBlockDataStorage store;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < Total;) {
            const std::lock_guard guard(store);
            for (int k = 0; k < Block && i < Total; ++k, ++i)
                store.AddData(0, S(i, -i, i / 7));
        }
        done = true;
    });
    int seen = 0;
    bool ordered = true;
    QScan3DBlockDataArray rows;
    while (seen < Total) {
        const bool finished = done.load();
        if (store.Count() > seen) {
            rows.clear();
            {
                const std::lock_guard guard(store);
                store.GetRows(0, seen, rows);
            }
            // Read outside the lock, as the live points do: the records must not move
            // while the writer goes on growing the column.
            for (const PScan3DBlockData s : rows) {
                ordered = ordered && *s == S(seen, -seen, seen / 7);
                ++seen;
            }
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(seen, Total);
    EXPECT_EQ(store.Count(), Total);
}

} // namespace
