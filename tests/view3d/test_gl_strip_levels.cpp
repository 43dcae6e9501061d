// The coarser levels of a long strip: every level starts and ends where the strip does,
// keeps each node where the alpha changes, and leaves out only nodes within its tolerance
// of a segment it draws; each has at most 0.6 of the nodes of the finer one.

#include "osGLGpuBuffers.h"
#include "osGLSceneObjects.h"
#include "osToolPathManagerTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr TRGBA Red{255, 0, 0, 255};

float DistanceToSegment(const QVector3D& P, const QVector3D& A, const QVector3D& B) {
    const QVector3D ab = B - A;
    const float t = ab.lengthSquared() > 0
                        ? std::clamp(QVector3D::dotProduct(P - A, ab) / ab.lengthSquared(), 0.0f, 1.0f)
                        : 0.0f;
    return (A + t * ab - P).length();
}

QVector3D At(const TCNCLinesNode& N) {
    return QVector3D(N.X, N.Y, N.Z);
}

} // namespace

TEST(StripLevels, LevelsKeepEndsJumpsAndStayWithinTheirTolerance) {
    struct TCase {
        const char* Name;
        int Nodes;
        bool Joint;
        bool Jump;
        bool Levels;
    };
    // clang-format off
    const TCase cases[] = {
        {"a fine wave",                 5000, false, false, true},
        {"after the block before",      5000, true,  false, true},
        {"with an invisible jump",      5000, false, true,  true},
        {"too short",                    100, false, false, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TCNCLinesNode> nodes;
        for (int i = 0; i < c.Nodes; ++i) {
            const float x = 0.01f * float(i);
            const bool hidden = c.Jump && i >= c.Nodes / 2 && i < c.Nodes / 2 + 2;
            nodes.push_back(TCNCLinesNode{x, std::sin(x), 0, hidden ? TransparentBlack : Red});
        }
        const TCNCLinesNode joint{-1, 5, 0, Red};
        const TStripLevels levels = StripLevels(c.Joint ? &joint : nullptr, nodes);
        // The strip as drawn: the joint first.
        std::vector<TCNCLinesNode> strip;
        if (c.Joint)
            strip.push_back(joint);
        strip.insert(strip.end(), nodes.begin(), nodes.end());
        ASSERT_EQ(!levels.Levels.empty(), c.Levels);
        if (!c.Levels)
            continue;
        size_t finer = strip.size();
        float tolerance = 0;
        for (const TGLStripLevel& level : levels.Levels) {
            ASSERT_GT(level.Tolerance, tolerance);
            tolerance = level.Tolerance;
            ASSERT_LE(size_t(level.Count) * 10, finer * 6);
            finer = size_t(level.Count);
            const uint32_t* index = &levels.Indices[level.Offset];
            ASSERT_EQ(index[0], 0u);
            ASSERT_EQ(index[level.Count - 1], strip.size() - 1);
            std::vector<bool> kept(strip.size(), false);
            for (GLsizei k = 0; k < level.Count; ++k) {
                kept[index[k]] = true;
                if (k == 0)
                    continue;
                ASSERT_GT(index[k], index[k - 1]);
                // Every node left out before this one lies within the tolerance of the
                // segment that spans it.
                for (uint32_t i = index[k - 1] + 1; i < index[k]; ++i) {
                    ASSERT_LE(DistanceToSegment(At(strip[i]), At(strip[index[k - 1]]), At(strip[index[k]])),
                              level.Tolerance * 1.0001f)
                        << "node " << i;
                }
            }
            for (size_t i = 1; i + 1 < strip.size(); ++i) {
                if (strip[i].Color.A != strip[i - 1].Color.A || strip[i].Color.A != strip[i + 1].Color.A) {
                    EXPECT_TRUE(kept[i]) << "node " << i << " at an alpha change";
                }
            }
        }
    }
}

TEST(StripLevels, BoxOfTheNodesAndNoLevelsWithoutExtent) {
    std::vector<TCNCLinesNode> nodes;
    for (int i = 0; i < 1000; ++i)
        nodes.push_back(TCNCLinesNode{float(i % 10), float(i % 7) - 3, 2, Red});
    const TCNCLinesNode joint{-4, 0, 9, Red};
    const TStripLevels levels = StripLevels(&joint, nodes);
    EXPECT_EQ(levels.Min, QVector3D(-4, -3, 2));
    EXPECT_EQ(levels.Max, QVector3D(9, 3, 9));

    const std::vector<TCNCLinesNode> still(1000, TCNCLinesNode{1, 2, 3, Red});
    EXPECT_TRUE(StripLevels(nullptr, still).Levels.empty());
}

// A tool path's leaves find their blocks' levels where the path node is made, the same as
// the upload would find them (the second block joined to the first), and lose them when
// their nodes change.
TEST(StripLevels, AToolPathsLeavesFindTheLevelsOfTheirBlocksBeforeTheUpload) {
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(1.0f);
    const size_t nodes = TToolPathNodeArray::NodesPerBlock + 5000;
    for (size_t i = 0; i < nodes; ++i) {
        const float x = 0.01f * float(i);
        group->Feed.Nodes.Add(x, std::sin(x), 0, Red);
    }
    lines->Groups = {group};
    TGLToolPath path(std::move(lines));
    ASSERT_EQ(path.ChildCount(), 1);
    auto* feed = dynamic_cast<TGLLines*>(static_cast<TGLToolPathGroup*>(path.Child(0))->FeedLines());
    ASSERT_NE(feed, nullptr);
    ASSERT_EQ(feed->NodeBlockCount(), 2u);
    for (size_t b = 0; b < 2; ++b) {
        SCOPED_TRACE(b);
        const TStripLevels* found = feed->BlockLevels(b);
        ASSERT_NE(found, nullptr);
        const TStripLevels expected =
            StripLevels(b ? &feed->NodeBlock(0).back() : nullptr, feed->NodeBlock(b));
        ASSERT_FALSE(expected.Levels.empty());
        EXPECT_EQ(found->Indices, expected.Indices);
        ASSERT_EQ(found->Levels.size(), expected.Levels.size());
        for (size_t l = 0; l < expected.Levels.size(); ++l) {
            EXPECT_EQ(found->Levels[l].Count, expected.Levels[l].Count);
            EXPECT_EQ(found->Levels[l].Offset, expected.Levels[l].Offset);
            EXPECT_EQ(found->Levels[l].Tolerance, expected.Levels[l].Tolerance);
        }
        EXPECT_EQ(found->Min, expected.Min);
        EXPECT_EQ(found->Max, expected.Max);
    }
    feed->AddNode(0, 0, 0);
    EXPECT_EQ(feed->BlockLevels(0), nullptr);
}
