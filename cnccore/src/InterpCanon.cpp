// The canonical writer: commands into transfer blocks.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zccore {

size_t BufferBudgetWords(uint64_t physicalBytes) {
    if (physicalBytes == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
        physicalBytes = pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
    }
    const uint64_t gib = uint64_t(1) << 30;
    const uint64_t bytes = physicalBytes ? std::min(gib, physicalBytes / 4) : gib;
    return static_cast<size_t>(bytes / sizeof(int32_t));
}

void Compiler::Impl::Emit(int32_t code, const int32_t* args, int argc) {
    const bool close = closeBlock;
    closeBlock = false;
    if (!preludeActive) {
        if (Silent()) {
            // compiled for its state only; the id still counts
            ++nextId;
            movePending = false;
            return;
        }
        if (restarting && !preludeDone) {
            preludeDone = true;
            Prelude(nextId);
        }
    }
    auto& b = *buf;
    if (b.size() > maxBufferWords)
        throw CompileError{ZC_ERR_OUT_OF_MEMORY};
    const int words = zccanon::kHeaderWords + argc;
    size_t inBlock = b.size() % static_cast<size_t>(blockSize);
    if (inBlock + static_cast<size_t>(words) > static_cast<size_t>(blockSize))
        b.resize(b.size() + (static_cast<size_t>(blockSize) - inBlock), 0);
    const size_t at = b.size();
    lastCmdAt = at;
    // appended in one piece: no zero fill of words written right after
    int32_t w[zccanon::kMaxCommandWords];
    w[0] = static_cast<int32_t>(zccanon::MakeHeader(code, words));
    w[1] = preludeActive ? preludeId : nextId;
    w[2] = mainLine;
    if (argc > zccanon::kMaxArgs)
        throw CompileError{ZC_ERR_INTERNAL};
    for (int i = 0; i < argc; ++i)
        w[3 + i] = args[i];
    b.insert(b.end(), w, w + words);
    if (close) {
        // the board answers a data request before it reads further: nothing
        // after it may share its block, so a replay keeps this block as it is
        inBlock = b.size() % static_cast<size_t>(blockSize);
        if (inBlock)
            b.resize(b.size() + (static_cast<size_t>(blockSize) - inBlock), 0);
    }
    movePending = false;
    if (preludeActive)
        return;
    const int32_t id = nextId++;
    if (forcedLast >= 0 && id >= forcedLast)
        throw StopCompile{};
}

void Compiler::Impl::Emit(int32_t code, std::initializer_list<int32_t> args) {
    Emit(code, args.begin(), static_cast<int>(args.size()));
}

void Compiler::Impl::EmitOrigin(bool force) {
    int32_t a[7];
    a[0] = Wcs();
    for (int i = 0; i < kAxes; ++i)
        a[i + 1] = Milli(TotalOffset(i));
    if (!force && originEmitted && std::equal(a, a + 7, emittedOrigin))
        return;
    std::copy(a, a + 7, emittedOrigin);
    originEmitted = true;
    Emit(zccanon::Origin, a, 7);
}

void Compiler::Impl::EmitFeedIfChanged() {
    EmitFeed(Pv(zcparams::Feed));
}

void Compiler::Impl::EmitFeed(double f) {
    if (feedEverEmitted && f == emittedFeed)
        return;
    // the encoding carries x1000 in 32 bits; the error text names that limit
    if (!(std::fabs(f) * 1000.0 <= 2147483647.0))
        throw CanonError{ZC_CANON_FEED_RANGE};
    emittedFeed = f;
    feedEverEmitted = true;
    Emit(zccanon::Feed, {Milli(f)});
}

void Compiler::Impl::EmitMove(int32_t code, const double target[kAxes]) {
    int32_t a[6];
    for (int i = 0; i < kAxes; ++i)
        a[i] = Milli(target[i]);
    if (exactStopPending) {
        exactStopPending = false;
        Emit(zccanon::ExactStop, nullptr, 0);
    }
    // the state first: a stop point may end the compile inside Emit
    std::copy(pos, pos + kAxes, movePrev);
    movePending = true;
    std::copy(target, target + kAxes, pos);
    Emit(code, a, 6);
}

} // namespace zccore
