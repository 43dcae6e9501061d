#include "osToolPathManagerTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// The first block's first room; it doubles up to a whole block.
constexpr size_t FirstBlockNodes = 256;
constexpr size_t BlockBytes = TToolPathNodeArray::NodesPerBlock * sizeof(TCNCLinesNode);

} // namespace

void TToolPathNodeArray::TBlockFree::operator()(TCNCLinesNode* Block) const {
    if (Mapped)
        munmap(Block, BlockBytes);
    else
        std::free(Block);
}

TToolPathNodeArray::TBlock TToolPathNodeArray::Allocate(size_t Nodes) {
    if (Nodes != NodesPerBlock) {
        void* memory = std::malloc(Nodes * sizeof(TCNCLinesNode));
        if (!memory)
            throw std::bad_alloc();
        return TBlock(static_cast<TCNCLinesNode*>(memory), TBlockFree{false});
    }
    // A whole block on a huge-page boundary: map twice its size and give back the parts
    // before and after the aligned block (the heap's aligned allocation would keep them).
    void* mapped = mmap(nullptr, 2 * BlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + BlockBytes - 1) & ~(uintptr_t{BlockBytes} - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + 2 * BlockBytes - (aligned + BlockBytes); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + BlockBytes), tail);
    // Only a hint: without huge pages the block works the same, only slower to fill.
    madvise(reinterpret_cast<void*>(aligned), BlockBytes, MADV_HUGEPAGE);
    return TBlock(reinterpret_cast<TCNCLinesNode*>(aligned), TBlockFree{true});
}

size_t TToolPathNodeArray::LastBlockCapacity() const {
    return static_cast<size_t>(FEnd - FBlocks.back().get());
}

void TToolPathNodeArray::Grow() {
    if (FBlocks.empty()) {
        FBlocks.push_back(Allocate(FirstBlockNodes));
        FNext = FBlocks.back().get();
        FEnd = FNext + FirstBlockNodes;
        return;
    }
    const size_t capacity = LastBlockCapacity();
    if (FBlocks.size() == 1 && capacity < NodesPerBlock) {
        // A short path stays small: the first block doubles, moving its few nodes.
        TBlock larger = Allocate(capacity * 2);
        std::memcpy(larger.get(), FBlocks[0].get(), capacity * sizeof(TCNCLinesNode));
        FBlocks[0] = std::move(larger);
        FNext = FBlocks[0].get() + capacity;
        FEnd = FBlocks[0].get() + capacity * 2;
        return;
    }
    FBlocks.push_back(Allocate(NodesPerBlock));
    FNext = FBlocks.back().get();
    FEnd = FNext + NodesPerBlock;
}

std::span<const TCNCLinesNode> TToolPathNodeArray::Block(size_t Index) const {
    const size_t size = Index + 1 < FBlocks.size() ? NodesPerBlock : FCount - Index * NodesPerBlock;
    return {FBlocks[Index].get(), size};
}

size_t TToolPathNodeArray::CapacityBytes() const {
    if (FBlocks.empty())
        return 0;
    return ((FBlocks.size() - 1) * NodesPerBlock + LastBlockCapacity()) * sizeof(TCNCLinesNode);
}
