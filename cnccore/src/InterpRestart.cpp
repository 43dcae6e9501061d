// Restarts: the silent part, the prelude and the restart move.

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
void Restart::Prelude(int32_t id) {
    const Options& o = *setup.options;
    double expect[kAxes];
    if (canon.movePending)
        std::copy(canon.movePrev, canon.movePrev + kAxes, expect);
    else
        flow.moves.rtcp.MachinePosition(expect);
    // A resume at the command a stopped job ended in goes on from where the machine
    // stopped, part way along that command, not from where the command began.
    if (startLine == 0)
        StopPosition(expect);
    preludeActive = true;
    preludeId = id;
    firstId = id;
    canon.Emit(zccanon::Begin, {zccanon::kEncodingVersion, static_cast<int32_t>(setup.mask)});
    canon.EmitOrigin(true);
    // Under G93 the feed is the F word itself: the board must know the mode again
    // before it reads the feed (G94 is where every program begins).
    if (params.Pv(zcparams::ModalFeedMode) == 93)
        canon.Emit(zccanon::FeedMode, {93});
    if (canon.feedEverEmitted)
        canon.Emit(zccanon::Feed, {Milli(canon.emittedFeed)});
    const int32_t tool = SafeInt(params.Pv(zcparams::CurrentTool));
    if (tool != 0 && !params.tools->Find(tool))
        throw CanonError{7};
    if (checkLoadedTool && tool != setup.initialLoadedTool)
        throw CanonError{6};
    canon.Emit(zccanon::ToolSet, {SafeInt(params.Pv(zcparams::CurrentSlot)), tool});
    const double lengthMode = params.Pv(zcparams::ModalToolLength);
    canon.EmitToolOffsetMode(Rtcp::OffsetMode(lengthMode));
    if (o.Flag("restart:force_tool_measurement"))
        canon.Emit(zccanon::ToolMeasure, {tool});
    if (o.Flag("enable_restart_subprogram")) {
        std::string file = source.FindMacro("restart.ngc");
        if (!file.empty())
            flow.RunNested(file, expect);
    }
    const int spindle = params.Pv(zcparams::ModalSpindle) == 3 || params.Pv(zcparams::ModalSpindle) == 4
                            ? SafeInt(params.Pv(zcparams::ModalSpindle))
                            : 5;
    canon.Emit(zccanon::Spindle, {spindle, Milli(params.Pv(zcparams::SpindleSpeed))});
    canon.Emit(zccanon::Coolant,
               {params.Pv(zcparams::ModalMist) == 7 ? 1 : 0, params.Pv(zcparams::ModalFlood) == 8 ? 1 : 0});
    RestartMove(expect);
    preludeActive = false;
}

// The approach's feed (mm/min): the restart speed, or slower where an axis of the move
// could not follow it (its maximum velocity, "cnc.<axis>.max_vel", when the program set one).
double Restart::ApproachFeed(const double from[kAxes], const double to[kAxes], double feed) const {
    static const char* const kNames[kAxes] = {"cnc.x.max_vel", "cnc.y.max_vel", "cnc.z.max_vel",
                                              "cnc.a.max_vel", "cnc.b.max_vel", "cnc.c.max_vel"};
    double length = 0;
    for (int a = 0; a < 3; ++a)
        if (setup.mask & (1u << a))
            length += (to[a] - from[a]) * (to[a] - from[a]);
    length = std::sqrt(length);
    if (!(length > 0))
        return feed;
    for (int a = 0; a < kAxes; ++a) {
        if (!(setup.mask & (1u << a)))
            continue;
        const auto it = params.systemNames.find(kNames[a]);
        const double share = std::fabs(to[a] - from[a]) / length;
        if (it == params.systemNames.end() || !(it->second > 0) || !(share > 0))
            continue;
        feed = std::min(feed, it->second / share);
    }
    return feed;
}

// The stop position of the job being resumed (5091..), when every enabled axis has one.
void Restart::StopPosition(double expect[kAxes]) const {
    double stop[kAxes];
    std::copy(expect, expect + kAxes, stop);
    for (int a = 0; a < kAxes; ++a) {
        if (!(setup.mask & (1u << a)))
            continue;
        const size_t id = static_cast<size_t>(zcparams::LastStopPosition + a);
        if (!(params.P->flags[id] & 1) || !std::isfinite(params.P->value[id]))
            return;
        stop[a] = params.P->value[id];
    }
    std::copy(stop, stop + kAxes, expect);
}

// From where the machine stands (5081.., only when the program gave it) to
// the expected point, as the restart options say.
void Restart::RestartMove(const double expect[kAxes]) {
    const Options& o = *setup.options;
    double from[kAxes];
    for (int a = 0; a < kAxes; ++a) {
        if (!(setup.mask & (1u << a)))
            continue;
        const size_t id = static_cast<size_t>(zcparams::RestartPosition + a);
        if (!(params.P->flags[id] & 1) || !std::isfinite(params.P->value[id]))
            return;
        from[a] = params.P->value[id];
    }
    double d2 = 0;
    for (int a = 0; a < 3; ++a)
        if (setup.mask & (1u << a))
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
        canon.Emit(zccanon::Rapid, a, 6);
        break;
    case 2:
        canon.Emit(zccanon::RestartMove, a, 6);
        break;
    default: // the speed is in mm/s
        canon.Emit(zccanon::Feed,
                   {Milli(ApproachFeed(from, expect, o.Get("restart:first_movement_speed") * 60.0))});
        canon.Emit(zccanon::LinearFeed, a, 6);
        if (canon.feedEverEmitted)
            canon.Emit(zccanon::Feed, {Milli(canon.emittedFeed)});
        break;
    }
}

// A start line: silent until the first line at or after it in the main
// program, which must not lie inside a subprogram or a block statement.
void Restart::CheckStartLine(const Frame& f, int lineNo) {
    if (firstKnown || lineReached || f.src != source.mainSrc)
        return;
    const bool top = calls.frames.size() == 1;
    if (top ? lineNo < static_cast<int>(startLine) : lineNo != static_cast<int>(startLine))
        return;
    if (!top)
        throw CompileError{ZC_ERR_RESTART_INSIDE_SUBROUTINE};
    if (!f.loops.empty() || !f.ifs.empty())
        throw CompileError{ZC_ERR_RESTART_INSIDE_CONTROL_FLOW};
    if (canon.comp->MoveWaits()) {
        // the waiting move belongs to the lines before: the restart begins
        // with the first command of this line the queue lets go
        lineReached = true;
        return;
    }
    firstKnown = true;
    firstEmit = canon.nextId;
}

} // namespace zccore
