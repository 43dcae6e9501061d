// Restarts: the silent part, the prelude and the restart move; the run itself.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Before the first emitted command of a restarted compile: the state the
// silent part left, then the approach to where that command starts. Every
// command here carries the id of that command.
void Compiler::Impl::Prelude(int32_t id) {
    const Options& o = c.options_;
    double expect[kAxes];
    std::copy(movePending ? movePrev : pos, (movePending ? movePrev : pos) + kAxes, expect);
    preludeActive = true;
    preludeId = id;
    c.firstId_ = id;
    Emit(zccanon::Begin, {zccanon::kEncodingVersion, static_cast<int32_t>(mask)});
    EmitOrigin(true);
    // Under G93 the feed is the F word itself: the board must know the mode again
    // before it reads the feed (G94 is where every program begins).
    if (Pv(zcparams::ModalFeedMode) == 93)
        Emit(zccanon::FeedMode, {93});
    if (feedEverEmitted)
        Emit(zccanon::Feed, {Milli(emittedFeed)});
    const int32_t tool = SafeInt(Pv(zcparams::CurrentTool));
    if (tool != 0 && !tools->Find(tool))
        throw CanonError{7};
    if (checkLoadedTool && tool != c.initialTools_.loadedTool)
        throw CanonError{6};
    Emit(zccanon::ToolSet, {SafeInt(Pv(zcparams::CurrentSlot)), tool});
    const double lengthMode = Pv(zcparams::ModalToolLength);
    EmitToolOffsetMode(lengthMode == 43 ? 2 : lengthMode == 43.1 ? 4 : 3);
    if (o.Flag("restart:force_tool_measurement"))
        Emit(zccanon::ToolMeasure, {tool});
    if (o.Flag("enable_restart_subprogram")) {
        std::string file = FindMacro("restart.ngc");
        if (!file.empty())
            RunNested(file, expect);
    }
    const int spindle = Pv(zcparams::ModalSpindle) == 3 || Pv(zcparams::ModalSpindle) == 4
                            ? SafeInt(Pv(zcparams::ModalSpindle))
                            : 5;
    Emit(zccanon::Spindle, {spindle, Milli(Pv(zcparams::SpindleSpeed))});
    Emit(zccanon::Coolant, {Pv(zcparams::ModalMist) == 7 ? 1 : 0, Pv(zcparams::ModalFlood) == 8 ? 1 : 0});
    RestartMove(expect);
    preludeActive = false;
}

// From where the machine stands (5081.., only when the program gave it) to
// the expected point, as the restart options say.
void Compiler::Impl::RestartMove(const double expect[kAxes]) {
    const Options& o = c.options_;
    double from[kAxes];
    for (int a = 0; a < kAxes; ++a) {
        if (!(mask & (1u << a)))
            continue;
        const size_t id = static_cast<size_t>(zcparams::RestartPosition + a);
        if (!(P->flags[id] & 1) || !std::isfinite(P->value[id]))
            return;
        from[a] = P->value[id];
    }
    double d2 = 0;
    for (int a = 0; a < 3; ++a)
        if (mask & (1u << a))
            d2 += (expect[a] - from[a]) * (expect[a] - from[a]);
    const double maxDistance = o.Get("restart:max_distance");
    if (std::sqrt(d2) > maxDistance) {
        restartExpectedSet = true;
        std::copy(expect, expect + kAxes, restartExpected);
        throw CanonError{8};
    }
    int32_t a[6];
    for (int i = 0; i < kAxes; ++i)
        a[i] = Milli(expect[i]);
    switch (SafeInt(o.Get("restart:default_movement_mode"))) {
    case 1:
        Emit(zccanon::Rapid, a, 6);
        break;
    case 2:
        Emit(zccanon::RestartMove, a, 6);
        break;
    default: // the speed is in mm/s
        Emit(zccanon::Feed, {Milli(o.Get("restart:first_movement_speed") * 60.0)});
        Emit(zccanon::LinearFeed, a, 6);
        if (feedEverEmitted)
            Emit(zccanon::Feed, {Milli(emittedFeed)});
        break;
    }
}

// Runs a macro file to its end from inside the emission of a command; the
// interrupted block's state is put back afterwards.
void Compiler::Impl::RunNested(const std::string& file, const double from[kAxes]) {
    Source* src = LoadSource(file, false);
    if (!src)
        throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
    Block savedBlk = blk;
    const char* savedP = p;
    const char* savedEnd = lineEnd;
    PendingCall savedPending = pending;
    const int savedUserG = userG;
    std::string savedUserGFile = userGFile, savedUserM = userMFile;
    const double savedInverse = inverseFeed;
    const bool savedExact = exactStopPending;
    // the program goes on from where it stands, at its own feed
    double savedPos[kAxes], savedPrev[kAxes];
    std::copy(pos, pos + kAxes, savedPos);
    std::copy(movePrev, movePrev + kAxes, savedPrev);
    const bool savedMovePending = movePending;
    const double savedFeed = Pv(zcparams::Feed), savedEmittedFeed = emittedFeed;
    const bool savedFeedEmitted = feedEverEmitted;
    const size_t depth = frames.size();
    std::copy(from, from + kAxes, pos);
    pending.active = false;
    exactStopPending = false;
    userMFile.clear();
    double args[34] = {};
    PushFrame(src, 0, 0, FrameKind::FileMacro, true, args, 1);
    while (frames.size() > depth && !ended) {
        CheckAbort();
        if (!NextLine()) {
            Frame& f = *frames.back();
            if (!f.loops.empty() || !f.ifs.empty())
                throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
            ReturnFromCall();
            continue;
        }
        Line();
    }
    blk = savedBlk;
    p = savedP;
    lineEnd = savedEnd;
    pending = savedPending;
    userG = savedUserG;
    userGFile = savedUserGFile;
    userMFile = savedUserM;
    inverseFeed = savedInverse;
    exactStopPending = savedExact;
    std::copy(savedPos, savedPos + kAxes, pos);
    std::copy(savedPrev, savedPrev + kAxes, movePrev);
    movePending = savedMovePending;
    if (Pv(zcparams::Feed) != savedFeed)
        Set(zcparams::Feed, savedFeed);
    if (feedEverEmitted && (!savedFeedEmitted || emittedFeed != savedEmittedFeed)) {
        if (savedFeedEmitted)
            Emit(zccanon::Feed, {Milli(savedEmittedFeed)});
        emittedFeed = savedEmittedFeed;
        feedEverEmitted = savedFeedEmitted;
    }
}

// A start line: silent until the first line at or after it in the main
// program, which must not lie inside a subprogram or a block statement.
void Compiler::Impl::CheckStartLine(const Frame& f, int lineNo) {
    if (firstKnown || f.src != mainSrc)
        return;
    const bool top = frames.size() == 1;
    if (top ? lineNo < static_cast<int>(startLine) : lineNo != static_cast<int>(startLine))
        return;
    if (!top)
        throw CompileError{ZC_ERR_RESTART_INSIDE_SUBROUTINE};
    if (!f.loops.empty() || !f.ifs.empty())
        throw CompileError{ZC_ERR_RESTART_INSIDE_CONTROL_FLOW};
    firstKnown = true;
    firstEmit = nextId;
}

void Compiler::Impl::Start() {
    const Options& o = c.options_;
    // what persists between jobs
    if (!o.Flag("g92_persistent")) {
        for (int a = 0; a < kAxes; ++a)
            if (Pv(zcparams::G92Offset + a) != 0)
                Set(zcparams::G92Offset + a, 0);
        if (Pv(zcparams::G92State) != 0)
            Set(zcparams::G92State, 0);
    }
    if (!o.Flag("origin_offset_persistent") && Pv(zcparams::WorkSystem) != 1) {
        Set(zcparams::WorkSystem, 1);
        Set(zcparams::ModalWorkSystem, 54);
    }
    int k = SafeInt(Pv(zcparams::WorkSystem));
    if (k < 1 || k > 9)
        throw CompileError{ZC_ERR_COORDINATE_SYSTEM_INDEX_OUT_OF_RANGE};
    for (int a = 0; a < kAxes; ++a)
        pos[a] = Pv(zcparams::CurrentPosition + a) + WcsEntry(a);
    // the tool in the spindle comes with the tool table
    if (tools->loadedTool != 0 || !(P->flags[zcparams::CurrentTool] & 1)) {
        const ToolRow* row = tools->Find(tools->loadedTool);
        P->value[zcparams::CurrentTool] = tools->loadedTool;
        P->value[zcparams::CurrentSlot] = row ? row->slot : 0;
    }
    if (Pv(zcparams::ModalMacroMotion) != o.Get("modal_macro_motion_type"))
        Set(zcparams::ModalMacroMotion, o.Get("modal_macro_motion_type"));
    Emit(zccanon::Begin, {zccanon::kEncodingVersion, static_cast<int32_t>(mask)});
    EmitOrigin(true);
    if (Pv(zcparams::ModalToolLength) != 49) {
        if (o.Flag("g43_persistent") && Pv(zcparams::ModalToolLength) == 43)
            EmitToolOffsetMode(2);
        else if (o.Flag("g43_persistent") && Pv(zcparams::ModalToolLength) == 43.1)
            EmitToolOffsetMode(4);
        else {
            Set(zcparams::ModalToolLength, 49);
            for (int i = 0; i < 6; ++i)
                Set(zcparams::ToolCompensation + i, 0);
            Set(zcparams::ToolCompensationId, 0);
            Set(zcparams::ToolCompensationType, 0);
            EmitToolOffsetMode(3);
        }
    }
}

void Compiler::Impl::Run() {
    while (!ended) {
        CheckAbort();
        if (!NextLine()) {
            Frame& f = *frames.back();
            if (!f.loops.empty() || !f.ifs.empty())
                throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
            if (f.kind == FrameKind::Main)
                EndProgram(0);
            ReturnFromCall();
            continue;
        }
        Line();
    }
}

} // namespace zccore
