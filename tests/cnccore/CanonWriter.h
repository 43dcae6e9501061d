/*
 * Builds canonical command arrays by hand for tests. Each command is a header word made from its
 * code and length, then an id counting up from 1, then the source line, then its arguments. No
 * command crosses a block of zccanon::kDefaultBlockSize words: the rest of the current block is
 * zero-filled first.
 */
#pragma once
// Canonical programs written by hand, laid out in blocks the way the compiler does;
// shared by the interpolator tests and the benchmarks.

#include "cnccore_canon.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace zctest {

class CanonWriter {
public:
    CanonWriter& Add(int32_t code, int32_t line, const std::vector<int32_t>& args) {
        const int words = 3 + static_cast<int>(args.size());
        const size_t inBlock = w_.size() % zccanon::kDefaultBlockSize;
        // If 5 words remain in the block and a Move needs 9, those 5 become zeros and the Move
        // starts the next block.
        if (inBlock + static_cast<size_t>(words) > static_cast<size_t>(zccanon::kDefaultBlockSize))
            w_.resize(w_.size() + zccanon::kDefaultBlockSize - inBlock, 0);
        w_.push_back(static_cast<int32_t>(zccanon::MakeHeader(code, words)));
        w_.push_back(++id_);
        w_.push_back(line);
        w_.insert(w_.end(), args.begin(), args.end());
        return *this;
    }
    // Positions in millimetres.
    CanonWriter& Move(int32_t code, int32_t line, double x, double y, double z) {
        return Add(code, line, {Um(x), Um(y), Um(z), 0, 0, 0});
    }
    CanonWriter& Feed(int32_t line, double mmPerMin) { return Add(zccanon::Feed, line, {Um(mmPerMin)}); }
    CanonWriter& Arc(int32_t line, double x, double y, double z, double cx, double cy, int turns) {
        return Add(zccanon::ArcFeed, line, {Um(x), Um(y), Um(z), 0, 0, 0, Um(cx), Um(cy), turns, 17});
    }
    CanonWriter& End(int32_t line) { return Add(zccanon::ProgramEnd, line, {2}); }
    const std::vector<int32_t>& Words() const { return w_; }
    // id_ is not reset, so commands added after Take keep counting from where they were.
    std::vector<int32_t> Take() { return std::move(w_); }
    // Rounds to the nearest micrometre: 12.3456 mm gives 12346.
    static int32_t Um(double mm) { return static_cast<int32_t>(std::lround(mm * 1000)); }

private:
    std::vector<int32_t> w_;
    int32_t id_ = 0;
};

} // namespace zctest
