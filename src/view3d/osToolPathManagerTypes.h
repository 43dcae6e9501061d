#pragma once
// The data of a built tool path: the movement modes, the feed-rate records and the line
// objects the 3D view draws. A build may hold millions of nodes, so a polyline keeps its
// nodes in a few large contiguous blocks (16 bytes a node) that the view uploads as they
// are, and never an object per node.

#include "osMeshData.h"
#include "osSysUtils.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Whether a vertex ends a rapid move or a feed (cutting) move.
enum TMovementMode : uint8_t { mvmd_Fast, mvmd_Feed };

// One feed-rate change of a build.
struct TFeedRateInfo {
    int32_t Tool;
    int32_t Line;
    int32_t Feed; // as the interpolator reports it
};
using PFeedRateInfo = TFeedRateInfo*;

// Transparent black: the colour of the nodes of an invisible jump.
inline constexpr TRGBA TransparentBlack{0, 0, 0, 0};

// One node of a tool path polyline.
struct TCNCLinesNode {
    float X;
    float Y;
    float Z;
    TRGBA Color;
};
static_assert(sizeof(TCNCLinesNode) == 16, "the view uploads nodes as 16-byte vertices");

// The nodes of one polyline in blocks of NodesPerBlock (2 MiB; the first block grows up to
// that size by doubling), so that a long path never moves what it holds and reserves at
// most one block more than it uses. Whole blocks ask the kernel for huge pages: a build
// writes every page of its nodes once, and on fresh memory the page faults cost more than
// the build itself.
class TToolPathNodeArray {
public:
    static constexpr size_t NodesPerBlock = size_t{1} << 17;

    TToolPathNodeArray() = default;
    TToolPathNodeArray(const TToolPathNodeArray&) = delete;
    TToolPathNodeArray& operator=(const TToolPathNodeArray&) = delete;

    size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    const TCNCLinesNode& operator[](size_t Index) const {
        return FBlocks[Index / NodesPerBlock][Index % NodesPerBlock];
    }
    const TCNCLinesNode& Last() const { return FNext[-1]; }
    void Add(float X, float Y, float Z, TRGBA Color) {
        if (FNext == FEnd)
            Grow();
        *FNext++ = TCNCLinesNode{X, Y, Z, Color};
        ++FCount;
    }
    // The blocks in order; each is contiguous and every block but the last is full.
    size_t BlockCount() const { return FBlocks.size(); }
    std::span<const TCNCLinesNode> Block(size_t Index) const;
    // Bytes reserved for nodes.
    size_t CapacityBytes() const;

private:
    struct TBlockFree {
        bool Mapped = false; // a whole block, mapped on its own; else from the heap
        void operator()(TCNCLinesNode* Block) const;
    };
    using TBlock = std::unique_ptr<TCNCLinesNode[], TBlockFree>;

    static TBlock Allocate(size_t Nodes);
    void Grow();
    size_t LastBlockCapacity() const;

    std::vector<TBlock> FBlocks;
    TCNCLinesNode* FNext = nullptr; // the next free node of the last block
    TCNCLinesNode* FEnd = nullptr;  // the end of the last block
    size_t FCount = 0;
};

// A polyline drawn with the colour of each node (straight segments, nodes not marked).
class TToolPathPolyline {
public:
    explicit TToolPathPolyline(float ALineWidth) : LineWidth(ALineWidth) {}

    float LineWidth;
    TToolPathNodeArray Nodes;
};

// The path of one tool: its rapid and its feed polyline, shown or hidden together.
class TToolPathGroup {
public:
    // Line width of the feed moves; rapid moves are drawn at 0.8 of it.
    explicit TToolPathGroup(float ToolPathSize) : Fast(ToolPathSize * 0.8f), Feed(ToolPathSize) {}

    bool Visible() const { return FVisible.load(std::memory_order_relaxed); }
    void SetVisible(bool Value) { FVisible.store(Value, std::memory_order_relaxed); }

    TToolPathPolyline Fast;
    TToolPathPolyline Feed;

private:
    std::atomic<bool> FVisible{true};
};

// The root of one build: the per-tool groups in creation order, placed at Position (mm).
// The groups are shared with the per-tool paths that control their visibility, so a group
// outlives whichever of the two lets go of it first.
class TToolPathLines {
public:
    double PositionX = 0;
    double PositionY = 0;
    double PositionZ = 0;
    std::vector<std::shared_ptr<TToolPathGroup>> Groups;
};
