// The interpolator's exported C functions: handle checks and record copies
// around zcplanner::Instance. No exception crosses them.

#include "cnccore.h"
#include "PlannerEngine.h"

#include <new>

namespace {

using zcplanner::Instance;

// Returns null when zcplanner::IsLiveInstance does not accept the pointer. Each function below
// that calls this turns that into ErrNotInitialised.
Instance* Live(void* handle) {
    auto* i = static_cast<Instance*>(handle);
    return zcplanner::IsLiveInstance(i) ? i : nullptr;
}

// Every entry point runs its body through here, so a C caller sees only codes: ErrNoMemory for
// std::bad_alloc and ErrGeneric for any other exception.
template <class F> int32_t Guard(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return zcplanner::ErrNoMemory;
    } catch (...) {
        return zcplanner::ErrGeneric;
    }
}

// A null out pointer means the caller does not want that record, so nothing is written. The
// Cartesian overload keeps the first three components.
void Put(ZcAxesData* out, const zcplanner::Vec6& v) {
    if (out)
        *out = ZcAxesData{v[0], v[1], v[2], v[3], v[4], v[5]};
}
void Put(ZcCartesianData* out, const zcplanner::Vec6& v) {
    if (out)
        *out = ZcCartesianData{v[0], v[1], v[2]};
}
void Put(ZcAxesTrespassed* out, const std::array<int32_t, zcplanner::kAxes>& v) {
    if (out)
        *out = ZcAxesTrespassed{v[0], v[1], v[2], v[3], v[4], v[5]};
}
// Extents of a kind of move that never ran read as zero.
zcplanner::Vec6 Extent(bool any, const zcplanner::Vec6& v) {
    return any ? v : zcplanner::Vec6{};
}

} // namespace

extern "C" {

// Any exception during creation yields a null handle instead.
void* ZelvaneCncGetHandle(void) {
    try {
        return zcplanner::CreateInstance();
    } catch (...) {
        return nullptr;
    }
}

int32_t ZelvaneCncFreeHandle(void* handle) {
    return Guard([&] {
        // The handle goes straight to DestroyInstance without the Live check; a false result from
        // it becomes ErrNotInitialised.
        return zcplanner::DestroyInstance(static_cast<Instance*>(handle))
                   ? 0
                   : int32_t(zcplanner::ErrNotInitialised);
    });
}

int32_t ZelvaneCncLinkCompilerAndInterpolator(void* handle) {
    return Guard([&] {
        // A null handle clears the link. A handle that is not live returns an error and leaves the
        // current link as it was.
        if (!handle) {
            zcplanner::SetLinkedInstance(nullptr);
            return 0;
        }
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        zcplanner::SetLinkedInstance(i);
        return 0;
    });
}

int32_t ZelvaneCncAllParametersSet(void* handle, int32_t samplePeriodMs, int32_t lookAhead) {
    return Guard([&] {
        Instance* i = Live(handle);
        return i ? i->AllParametersSet(samplePeriodMs, lookAhead) : int32_t(zcplanner::ErrNotInitialised);
    });
}

int32_t ZelvaneCncSetParam(void* handle, const char* name, double value) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        // An empty or null name is rejected before the instance sees it.
        if (!name || !*name)
            return int32_t(zcplanner::ErrSetParameter);
        return i->SetParam(name, value);
    });
}

int32_t ZelvaneCncGetParam(void* handle, const char* name, double* value) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        // Reading also needs somewhere to put the value.
        if (!name || !*name || !value)
            return int32_t(zcplanner::ErrSetParameter);
        return i->GetParam(name, *value);
    });
}

int32_t ZelvaneCncSendCmd(void* handle, int32_t command, const int32_t* args) {
    return Guard([&] {
        Instance* i = Live(handle);
        return i ? i->SendCmd(command, args) : int32_t(zcplanner::ErrNotInitialised);
    });
}

int32_t ZelvaneCncLoadCanonArray(void* handle, const int32_t* data, int32_t count) {
    return Guard([&] {
        Instance* i = Live(handle);
        // Same as LoadCanonArrayInPlace except for the last argument to LoadCanon.
        return i ? i->LoadCanon(data, count, false) : int32_t(zcplanner::ErrNotInitialised);
    });
}

int32_t ZelvaneCncLoadCanonArrayInPlace(void* handle, const int32_t* data, int32_t count) {
    return Guard([&] {
        Instance* i = Live(handle);
        return i ? i->LoadCanon(data, count, true) : int32_t(zcplanner::ErrNotInitialised);
    });
}

int32_t ZelvaneCncSetInitialPosition(void* handle, const ZcAxesData* position) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        // The coordinates are passed in the order x, y, z, a, b, c.
        if (!position)
            return int32_t(zcplanner::ErrGeneric);
        return i->SetInitialPosition(
            {position->x, position->y, position->z, position->a, position->b, position->c});
    });
}

int32_t ZelvaneCncUpdate(void* handle, int32_t steps, int32_t* line, int32_t* code, int32_t* reserved,
                         int32_t* timeMs, ZcAxesData* jointsPosition, ZcAxesData* jointsVelocity,
                         ZcAxesData* jointsAcceleration, ZcCartesianData* tcpPosition, double* tcpVelocity) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        const zcplanner::Sample* delivered = nullptr;
        const int32_t r = i->Update(steps, delivered);
        // Only results 0 and 1 come with a delivered sample. Any other code returns before
        // delivered is read and leaves every output untouched.
        if (r != 0 && r != 1)
            return r;
        const zcplanner::Sample& s = *delivered;
        if (line)
            *line = s.line;
        if (code)
            *code = s.code;
        // Each output pointer is optional; the reserved slot always reads as zero.
        if (reserved)
            *reserved = 0;
        if (timeMs)
            *timeMs = s.timeMs;
        Put(jointsPosition, s.pos);
        Put(jointsVelocity, s.vel);
        Put(jointsAcceleration, s.acc);
        if (tcpPosition)
            *tcpPosition = ZcCartesianData{s.tcp[0], s.tcp[1], s.tcp[2]};
        if (tcpVelocity)
            *tcpVelocity = s.tcpVel;
        return r;
    });
}

int32_t ZelvaneCncUpdateCartesian(void* handle, int32_t points, int32_t* line, int32_t* code,
                                  int32_t* reserved1, int32_t* reserved2, ZcCartesianData* tcpPosition,
                                  double* tcpVelocity) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        const zcplanner::Sample* delivered = nullptr;
        const int32_t r = i->UpdateCartesian(points, delivered);
        // As in ZelvaneCncUpdate, only results 0 and 1 fill the outputs, and only the tool-centre
        // data is returned here.
        if (r != 0 && r != 1)
            return r;
        const zcplanner::Sample& s = *delivered;
        if (line)
            *line = s.line;
        if (code)
            *code = s.code;
        if (reserved1)
            *reserved1 = 0;
        if (reserved2)
            *reserved2 = 0;
        if (tcpPosition)
            *tcpPosition = ZcCartesianData{s.tcp[0], s.tcp[1], s.tcp[2]};
        if (tcpVelocity)
            *tcpVelocity = s.tcpVel;
        return r;
    });
}

int32_t ZelvaneCncGetBlockArgs(void* handle, int32_t* count, int32_t* args) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        // Both pointers are required; BlockArgs receives count by reference.
        if (!count || !args)
            return int32_t(zcplanner::ErrGeneric);
        return i->BlockArgs(*count, args);
    });
}

int32_t ZelvaneCncCanonGetNextCmd(void* handle, int32_t* line, int32_t* code, int32_t* commandId,
                                  int32_t* reserved, double* args) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        // line, code, commandId and args are required; reserved is optional and is zeroed.
        if (!line || !code || !commandId || !args)
            return int32_t(zcplanner::ErrGeneric);
        if (reserved)
            *reserved = 0;
        return i->CanonNext(*line, *code, *commandId, args);
    });
}

int32_t ZelvaneCncGetReachedMaximum(void* handle, ZcAxesData* maxJointsPositionFeed,
                                    ZcAxesData* minJointsPositionFeed, ZcAxesData* maxJointsVelocity,
                                    ZcAxesData* maxJointsAcceleration, ZcAxesData* maxJointsPositionFast,
                                    ZcAxesData* minJointsPositionFast, ZcCartesianData* maxTcpPositionFeed,
                                    ZcCartesianData* minTcpPositionFeed, double* maxTcpVelocityFeed,
                                    ZcCartesianData* maxTcpPositionFast, ZcCartesianData* minTcpPositionFast,
                                    double* maxTcpVelocityFast) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        const zcplanner::Statistics& st = i->Stats();
        // Joints and tool centre coincide for the kinematics we model.
        Put(maxJointsPositionFeed, Extent(st.anyFeed, st.maxPosFeed));
        Put(minJointsPositionFeed, Extent(st.anyFeed, st.minPosFeed));
        Put(maxJointsVelocity, st.maxVel);
        Put(maxJointsAcceleration, st.maxAcc);
        Put(maxJointsPositionFast, Extent(st.anyFast, st.maxPosFast));
        Put(minJointsPositionFast, Extent(st.anyFast, st.minPosFast));
        Put(maxTcpPositionFeed, Extent(st.anyFeed, st.maxPosFeed));
        Put(minTcpPositionFeed, Extent(st.anyFeed, st.minPosFeed));
        if (maxTcpVelocityFeed)
            *maxTcpVelocityFeed = st.maxTcpVelFeed;
        Put(maxTcpPositionFast, Extent(st.anyFast, st.maxPosFast));
        Put(minTcpPositionFast, Extent(st.anyFast, st.minPosFast));
        if (maxTcpVelocityFast)
            *maxTcpVelocityFast = st.maxTcpVelFast;
        // With a live handle this always returns 0; absent outputs are simply skipped.
        return 0;
    });
}

int32_t ZelvaneCncGetTrespassedBoundsInfo(void* handle, ZcAxesTrespassed* lineMaxFeed,
                                          ZcAxesTrespassed* lineMinFeed, ZcAxesTrespassed* lineMaxFast,
                                          ZcAxesTrespassed* lineMinFast) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        const zcplanner::Statistics& st = i->Stats();
        // Copies the per-axis line records for each bound as stored; each pointer is optional.
        Put(lineMaxFeed, st.lineMaxFeed);
        Put(lineMinFeed, st.lineMinFeed);
        Put(lineMaxFast, st.lineMaxFast);
        Put(lineMinFast, st.lineMinFast);
        return 0;
    });
}

int32_t ZelvaneCncGetTrespassedDynamicsInfo(void* handle, ZcAxesTrespassed* lineSpeed,
                                            ZcAxesData* reachedSpeed, ZcAxesTrespassed* lineAcc,
                                            ZcAxesData* reachedAcc) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        const zcplanner::Statistics& st = i->Stats();
        // Pairs each axis's line record with the speed or acceleration the statistics stored
        // beside it.
        Put(lineSpeed, st.lineSpeed);
        Put(reachedSpeed, st.reachedSpeed);
        Put(lineAcc, st.lineAcc);
        Put(reachedAcc, st.reachedAcc);
        return 0;
    });
}

int32_t ZelvaneCncGetToolPathLength(void* handle, int32_t tool, double* feedLength, double* fastLength) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        // Both lengths start at zero and are written even when ToolPathLength returns an error, so
        // the caller never reads an unset value.
        double feed = 0, fast = 0;
        const int32_t r = i->ToolPathLength(tool, feed, fast);
        if (feedLength)
            *feedLength = feed;
        if (fastLength)
            *fastLength = fast;
        return r;
    });
}

int32_t ZelvaneCncGetErrorInfo(void* handle, ZcErrorInfo* info) {
    return Guard([&] {
        Instance* i = Live(handle);
        if (!i)
            return int32_t(zcplanner::ErrNotInitialised);
        std::array<int32_t, 10> f{};
        // LastError fills ten fields, which are copied when info is given. The return value is the
        // error code itself, not a status of this call.
        const int32_t code = i->LastError(f);
        if (info)
            for (int k = 0; k < 10; ++k)
                info->f[k] = f[k];
        return code;
    });
}

} // extern "C"
