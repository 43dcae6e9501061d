#include "osToolPathManagerTypes.h"

#include <algorithm>
#include <cmath>

TRGBA ColorToRGBA(TColor Color, float Alpha) {
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(Color));
    // In double: 0.7 lands just under a half and rounds to 178 (float arithmetic would
    // round the product up to 178.5 first).
    const long a = std::lround(double(std::clamp(Alpha, 0.0f, 1.0f)) * 255.0);
    return TRGBA{static_cast<uint8_t>(rgb & 0xFFu), static_cast<uint8_t>((rgb >> 8) & 0xFFu),
                 static_cast<uint8_t>((rgb >> 16) & 0xFFu), static_cast<uint8_t>(a)};
}

size_t TToolPathNodeArray::CapacityBytes() const {
    size_t nodes = 0;
    for (const auto& block : FBlocks)
        nodes += block.capacity();
    return nodes * sizeof(TCNCLinesNode);
}

void TToolPathNodeArray::NewBlock() {
    // The first block grows by doubling (short paths stay small) and stops at a whole
    // block; every later block is reserved whole, so nothing is ever moved.
    FBlocks.emplace_back();
    if (FBlocks.size() > 1)
        FBlocks.back().reserve(NodesPerBlock);
}
