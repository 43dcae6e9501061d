// The canonical writer: commands into transfer blocks.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zccore {

// A physicalBytes of 0 is replaced by the sysconf page count times page size, and a failed query
// leaves 0, which takes the 1 GiB cap. The budget is a quarter of memory, at most 1 GiB, counted
// in 32-bit words: 8 GiB gives 268435456 words, 2 GiB gives 134217728.
size_t BufferBudgetWords(uint64_t physicalBytes) {
    if (physicalBytes == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
        physicalBytes = pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
    }
    const uint64_t gib = uint64_t(1) << 30;
    const uint64_t bytes = physicalBytes ? std::min(gib, physicalBytes / 4) : gib;
    return static_cast<size_t>(bytes / sizeof(int32_t));
}

// Outside a prelude, a command is held back while the restart's first emitted id is still unknown
// or still ahead of nextId.
bool CanonWriter::Silent() const {
    return !restart.preludeActive && (!restart.firstKnown || nextId < restart.firstEmit);
}

// Prelude commands all carry preludeId and leave nextId unchanged.
int32_t CanonWriter::NextCommandId() const {
    return restart.preludeActive ? restart.preludeId : nextId;
}

void CanonWriter::Emit(int32_t code, const int32_t* args, int argc) {
    // A command that comp takes uses no id and leaves closeBlock set for the next command.
    if (comp && comp->Takes(code, args, argc)) {
        movePending = false;
        return;
    }
    // The first command after the start line has been reached fixes firstEmit to its own id,
    // unless lineOverride names a line before startLine.
    if (restart.lineReached && !restart.firstKnown &&
        (lineOverride < 0 || lineOverride >= static_cast<int>(restart.startLine))) {
        restart.firstKnown = true;
        restart.firstEmit = nextId;
    }
    // closeBlock is cleared here, so a silent command also uses up the request.
    const bool close = closeBlock;
    closeBlock = false;
    if (!restart.preludeActive) {
        if (Silent()) {
            // compiled for its state only; the id still counts
            ++nextId;
            movePending = false;
            return;
        }
        // The first command written during a restart runs the prelude once, ahead of itself.
        if (restart.restarting && !restart.preludeDone) {
            restart.preludeDone = true;
            restart.Prelude(nextId);
        }
    }
    auto& b = *buf;
    // The size is checked before appending, so the buffer can pass maxBufferWords by one command
    // and its padding.
    if (b.size() > maxBufferWords)
        throw CompileError{ZC_ERR_OUT_OF_MEMORY};
    const int words = zccanon::kHeaderWords + argc;
    // A command never straddles a block: with blockSize 64 and 190 words written, inBlock is 62
    // and 62 + 5 > 64, so 2 zeros pad to 192 first.
    size_t inBlock = b.size() % static_cast<size_t>(setup.blockSize);
    if (inBlock + static_cast<size_t>(words) > static_cast<size_t>(setup.blockSize))
        b.resize(b.size() + (static_cast<size_t>(setup.blockSize) - inBlock), 0);
    const size_t at = b.size();
    lastCmdAt = at;
    // appended in one piece: no zero fill of words written right after
    int32_t w[zccanon::kMaxCommandWords];
    w[0] = static_cast<int32_t>(zccanon::MakeHeader(code, words));
    w[1] = restart.preludeActive ? restart.preludeId : nextId;
    w[2] = lineOverride >= 0 ? lineOverride : calls.mainLine;
    if (argc > zccanon::kMaxArgs)
        throw CompileError{ZC_ERR_INTERNAL};
    for (int i = 0; i < argc; ++i)
        w[3 + i] = args[i];
    b.insert(b.end(), w, w + words);
    if (close) {
        // the board answers a data request before it reads further: nothing
        // after it may share its block, so a replay keeps this block as it is
        inBlock = b.size() % static_cast<size_t>(setup.blockSize);
        if (inBlock)
            b.resize(b.size() + (static_cast<size_t>(setup.blockSize) - inBlock), 0);
    }
    movePending = false;
    if (restart.preludeActive)
        return;
    // The command whose id is forcedLast is still written before StopCompile ends the compile.
    const int32_t id = nextId++;
    if (setup.forcedLast >= 0 && id >= setup.forcedLast)
        throw StopCompile{};
}

void CanonWriter::Emit(int32_t code, std::initializer_list<int32_t> args) {
    Emit(code, args.begin(), static_cast<int>(args.size()));
}

// Seven words: the work system, then each axis's total offset through Milli. The cache is updated
// even when Emit is silent, so it follows the state rather than the output.
void CanonWriter::EmitOrigin(bool force) {
    int32_t a[7];
    a[0] = params.Wcs();
    for (int i = 0; i < kAxes; ++i)
        a[i + 1] = Milli(params.TotalOffset(i));
    if (!force && originEmitted && std::equal(a, a + 7, emittedOrigin))
        return;
    std::copy(a, a + 7, emittedOrigin);
    originEmitted = true;
    Emit(zccanon::Origin, a, 7);
}

void CanonWriter::EmitFeedIfChanged() {
    EmitFeed(params.Pv(zcparams::Feed));
}

// Feeds are compared exactly with the last one emitted. The negated range test also rejects NaN;
// 2147484 gives 2147484000 and throws.
void CanonWriter::EmitFeed(double f) {
    if (feedEverEmitted && f == emittedFeed)
        return;
    // the encoding carries x1000 in 32 bits; the error text names that limit
    if (!(std::fabs(f) * 1000.0 <= 2147483647.0))
        throw CanonError{ZC_CANON_FEED_RANGE};
    emittedFeed = f;
    feedEverEmitted = true;
    Emit(zccanon::Feed, {Milli(f)});
}

void CanonWriter::EmitMove(int32_t code, const double target[kAxes]) {
    int32_t a[6];
    for (int i = 0; i < kAxes; ++i)
        a[i] = Milli(target[i]);
    // the state first: a stop point may end the compile inside Emit
    StartMove();
    // pos takes the target before Emit, while StartMove has kept the start in movePrev.
    std::copy(target, target + kAxes, params.pos);
    Emit(code, a, 6);
}

// The exact stop goes out first, and movePending is set only after it, because every Emit clears
// it.
void CanonWriter::StartMove() {
    if (exactStopPending) {
        exactStopPending = false;
        Emit(zccanon::ExactStop, nullptr, 0);
    }
    std::copy(params.pos, params.pos + kAxes, movePrev);
    movePending = true;
}

// Ten words: mode, compensation id, six offsets through Milli, compensation type and a trailing
// zero.
void CanonWriter::EmitToolOffsetMode(int mode) {
    int32_t a[10] = {mode, SafeInt(params.Pv(zcparams::ToolCompensationId))};
    for (int i = 0; i < 6; ++i)
        a[2 + i] = Milli(params.Pv(zcparams::ToolCompensation + i));
    a[8] = SafeInt(params.Pv(zcparams::ToolCompensationType));
    a[9] = 0;
    Emit(zccanon::ToolOffsetMode, a, 10);
}

} // namespace zccore
