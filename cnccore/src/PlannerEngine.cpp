// Planning and sampling of the canonical program. Each move runs a trapezoid
// velocity profile; a look-ahead window sliding over the program sets the
// speeds at the joints so that the path can always stop by the window's end.

#include "PlannerEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace zcplanner {

namespace {

// Axis letters in index order; each per-axis parameter name is the axis letter followed by a
// suffix, so axis 3 reads "AMaxVelocity".
constexpr const char* kLetters[kAxes] = {"X", "Y", "Z", "A", "B", "C"};

// A function-local static, so the mutex exists on first use whatever order other units build their
// statics in.
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
// Holds the addresses of instances made by CreateInstance and not yet destroyed; IsLiveInstance
// checks pointers that callers hand in against this set.
std::set<const Instance*>& Registry() {
    static std::set<const Instance*> s;
    return s;
}
// Moves under the lock with every instance made or freed: a thread that found an instance
// live at the same count knows it still is without the lock, which every call of a run
// would otherwise take (runs side by side on other threads take it too).
std::atomic<uint64_t> g_registryCount{0};
// The instance ReadLinkedMachine reports on; it is read and written only under the registry lock
// and is cleared when that instance is destroyed.
Instance* g_linked = nullptr;

double Inf() {
    return std::numeric_limits<double>::infinity();
}

} // namespace

// ---- registry ---------------------------------------------------------------

Instance* CreateInstance() {
    // A nothrow new, so running out of memory gives the caller null instead of an exception.
    Instance* i = new (std::nothrow) Instance();
    if (!i)
        return nullptr;
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry().insert(i);
    // The bump happens after the insert and under the lock, so any thread-local record taken
    // before it no longer matches the count.
    g_registryCount.fetch_add(1, std::memory_order_release);
    return i;
}

// Returns false for any pointer not in the registry, including null or one already destroyed, so a
// second destroy deletes nothing.
bool DestroyInstance(Instance* instance) {
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        if (!Registry().erase(instance))
            return false;
        // This bump invalidates every thread's cached IsLiveInstance record; a record made before
        // this erase fails its count check and must look again under the lock.
        g_registryCount.fetch_add(1, std::memory_order_release);
        // Unlinked before the delete, so ReadLinkedMachine, which dereferences g_linked under this
        // same lock, never reaches freed memory.
        if (g_linked == instance)
            g_linked = nullptr;
    }
    // Deleted outside the lock; the pointer has already left the registry, so no thread can newly
    // find it live.
    delete instance;
    return true;
}

bool IsLiveInstance(const Instance* instance) {
    // One thread-local record, at a place fixed when the library is loaded with the
    // program: every call of a run reads it.
    struct Known {
        const Instance* instance = nullptr;
        uint64_t at = 0;
    };
    static thread_local Known known __attribute__((tls_model("initial-exec")));
    // Fast path: the same pointer as this thread's last live result, at an unchanged count, means
    // nothing was made or freed since. Example: a check of A at count 5 caches (A, 5); another
    // thread destroys B and the count becomes 6; the next check of A misses and takes the lock.
    if (instance && instance == known.instance && known.at == g_registryCount.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> g(RegistryLock());
    const bool live = instance && Registry().count(instance) != 0;
    // Only live results are cached; a dead pointer is looked up under the lock every time.
    if (live) {
        known.instance = instance;
        // Relaxed is enough here, because the lock is held and every change to the count is made
        // under it.
        known.at = g_registryCount.load(std::memory_order_relaxed);
    }
    return live;
}

Instance* LinkedInstance() {
    std::lock_guard<std::mutex> g(RegistryLock());
    return g_linked;
}

// Copies the linked instance's limits and kinematics while holding the lock, so the instance
// cannot be destroyed mid-read; returns false with out untouched when nothing is linked.
bool ReadLinkedMachine(LinkedMachine& out) {
    std::lock_guard<std::mutex> g(RegistryLock());
    if (!g_linked)
        return false;
    // Reset first, so bits of axes that are now disabled do not survive from an earlier use of
    // out.
    out = LinkedMachine();
    for (int i = 0; i < kAxes; ++i) {
        // Bit i is set for an axis with a positive MaxVelocity; limits are copied for every axis,
        // enabled or not.
        if (g_linked->AxisEnabled(i))
            out.enabledAxes |= 1u << i;
        out.minLimit[i] = g_linked->AxisMin(i);
        out.maxLimit[i] = g_linked->AxisMax(i);
    }
    out.kinematicsModel = g_linked->KinematicsModel();
    out.kinematics = g_linked->KinematicsFromParams();
    return true;
}

void SetLinkedInstance(Instance* instance) {
    std::lock_guard<std::mutex> g(RegistryLock());
    // Stored as given; DestroyInstance clears it only when the destroyed pointer matches.
    g_linked = instance;
}

// ---- statistics ---------------------------------------------------------------

void Statistics::Clear() {
    *this = Statistics();
    // Extremes start at minus and plus infinity, so the first move's bounds always win; an axis
    // that never moves keeps them.
    maxPosFeed.fill(-Inf());
    maxPosFast.fill(-Inf());
    minPosFeed.fill(Inf());
    minPosFast.fill(Inf());
    // Per-tool totals are indexed by tool number 0 to kMaxTools − 1; ToolPathLength treats an
    // empty toolUsed as no data.
    toolFeed.assign(kMaxTools, 0.0);
    toolFast.assign(kMaxTools, 0.0);
    toolUsed.assign(kMaxTools, 0);
}

// ---- segment geometry -----------------------------------------------------------

void Segment::Geometry(double s, Vec6& p, Vec6& dp, Vec6& ddp) const {
    // Derivatives are taken with respect to path length s, so callers scale dp by ds/dt. Dwells
    // and zero-length moves stay at p0 with zero derivatives.
    dp.fill(0);
    ddp.fill(0);
    if (dwell || length <= 0) {
        p = p0;
        return;
    }
    // Clamped so that an s slightly past length, from rounding at the profile's end, never
    // extrapolates beyond p1.
    const double u = std::clamp(s / length, 0.0, 1.0);
    for (int i = 0; i < kAxes; ++i) {
        // The linear part covers every axis; for arcs it still drives the axes the arc does not
        // overwrite, such as a helix's third axis.
        p[i] = p0[i] + (p1[i] - p0[i]) * u;
        dp[i] = (p1[i] - p0[i]) / length;
    }
    if (!arc)
        return;
    const double l2 = length * length;
    if (blend) {
        // Blend arc in the plane of e1 and e2 over the first three axes, starting at p0 with
        // tangent e2. At u = 0, cos is 1 and sin is 0, so p = p0 and dp = k·e2. k = r0·dth/length
        // is the arc length per unit of s, and ddp is the centripetal term.
        const double th = dth * u, c = std::cos(th), sn = std::sin(th), k = r0 * dth / length;
        for (int i = 0; i < 3; ++i) {
            p[i] = p0[i] + r0 * ((c - 1) * e1[i] + sn * e2[i]);
            dp[i] = k * (-sn * e1[i] + c * e2[i]);
            ddp[i] = -k * dth / length * (c * e1[i] + sn * e2[i]);
        }
        // Snaps to p1 at the end, so cos/sin rounding does not leave the last sample off the
        // programmed end point.
        if (u >= 1.0)
            p = p1;
        return;
    }
    // Arc in ax0/ax1 about (cx, cy), where angle and radius both vary linearly with u; dp and ddp
    // are the derivatives of (r·cos th, r·sin th) with dr and dth spread over length. Example: r0
    // = r1 = 10 and dth = π/2 over length 15.708 give |dp| = 10·(π/2)/15.708 = 1, so s is arc
    // length.
    const double th = th0 + dth * u, r = r0 + (r1 - r0) * u, dr = r1 - r0;
    const double c = std::cos(th), sn = std::sin(th);
    p[ax0] = cx + r * c;
    p[ax1] = cy + r * sn;
    dp[ax0] = (dr * c - r * sn * dth) / length;
    dp[ax1] = (dr * sn + r * c * dth) / length;
    ddp[ax0] = (-2 * dr * dth * sn - r * dth * dth * c) / l2;
    ddp[ax1] = (2 * dr * dth * c - r * dth * dth * sn) / l2;
    if (u >= 1.0) {
        p[ax0] = p1[ax0];
        p[ax1] = p1[ax1];
    }
}

// Trapezoid in time: accelerate from vs at rate a for ta, cruise at vp for tc, then decelerate for
// td towards ve; da and dc are the distances of the first two phases. Example: vs = 0 and a = 100
// at tau = 0.5 give s = 12.5 and sd = 50.
void Segment::Profile(double tau, double& s, double& sd, double& sdd) const {
    // Clamped so that times past the end report the final state instead of extrapolating.
    tau = std::clamp(tau, 0.0, duration);
    if (dwell || duration <= 0) {
        s = 0;
        sd = 0;
        sdd = 0;
        return;
    }
    if (tau < ta) {
        s = vs * tau + 0.5 * a * tau * tau;
        sd = vs + a * tau;
        sdd = a;
    } else if (tau < ta + tc) {
        s = da + vp * (tau - ta);
        sd = vp;
        sdd = 0;
    } else {
        double t = tau - ta - tc;
        // Within 1e-9 of the end, t is forced to td so that rounding cannot stop s short; the min
        // with length and the max with ve keep s and sd inside the move.
        if (duration - tau < 1e-9)
            t = td; // at the end exactly
        s = std::min(length, da + dc + vp * t - 0.5 * a * t * t);
        sd = std::max(ve, vp - a * t);
        sdd = t < td ? -a : 0;
    }
}

// ---- parameters -------------------------------------------------------------------

Instance::Instance() {
    // SetParam and GetParam accept only names entered into params_ here; any other name fails, so
    // this constructor defines the full set of parameters.
    static const char* const kGlobal[] = {
        "MaxToolsNum",
        "Kinematics:Model",
        "SpindleMaxSpeed",
        "MaxOverride",
        "CircularArcChordErrorThreshold",
        "CotangencyThreshold",
        "CorneringMinimumSpeed",
        "CorneringAccelerationOverride",
        "BlendingAccelerationOverride",
        "AllowImmediateDirectionChange",
        "EnableRotaryFeedHandling",
        "Kinematics:RotaryTable:Offset:X",
        "Kinematics:RotaryTable:Offset:Y",
        "Kinematics:RotaryTable:Offset:Z",
        "Kinematics:TiltingSpindle:H:X",
        "Kinematics:TiltingSpindle:H:Y",
        "Kinematics:TiltingSpindle:H:Z",
        "Kinematics:TiltingSpindle:J:X",
        "Kinematics:TiltingSpindle:J:Y",
        "Kinematics:TiltingSpindle:J:Z",
        "InternalOverrideForTraverseMotionWithKinematics",
        "ForceMotionMode",
        "EnablePreviewModeDesampling",
        "DesamplingMode",
        "DisableSegmentsSampling",
    };
    for (const char* n : kGlobal)
        params_[n] = 0;
    // Non-zero defaults written over the zeros.
    params_["MaxToolsNum"] = kMaxTools - 1;
    params_["SpindleMaxSpeed"] = 500000;
    params_["MaxOverride"] = 1000;
    params_["CircularArcChordErrorThreshold"] = 1000;
    // Fetch picks model mode only when this is 0, so the default -1 never does.
    params_["ForceMotionMode"] = -1;
    static const char* const kAxis[] = {"Pulse",    "Measure",  "MaxVelocity", "Acceleration",
                                        "MinLimit", "MaxLimit", "AxisType",    "PostHomingPosition"};
    static const char* const kRotary[] = {"RotaryMode",  "ParallelTo",  "AxisConvention",
                                          "AxisOriginX", "AxisOriginY", "AxisOriginZ"};
    // Every axis gets the eight per-axis names; only axes 3 and up (A, B, C) also get the six
    // rotary names, such as "BParallelTo".
    for (int i = 0; i < kAxes; ++i) {
        for (const char* n : kAxis)
            params_[std::string(kLetters[i]) + n] = 0;
        if (i >= 3)
            for (const char* n : kRotary)
                params_[std::string(kLetters[i]) + n] = 0;
    }
    // Default index of the linear axis each rotary axis is parallel to, as read by
    // KinematicsFromParams: B to 1 and C to 2, while A keeps 0.
    params_["BParallelTo"] = 1;
    params_["CParallelTo"] = 2;
    // Gives the statistics their infinite extremes and sized tool arrays before any run.
    stats_.Clear();
}

int32_t Instance::SetParam(const std::string& name, double value) {
    auto it = params_.find(name);
    // An axis that was never homed (or is off) has no post-homing position.
    const bool unknownAllowed = std::isnan(value) && name.ends_with("PostHomingPosition");
    if (it == params_.end() || (!std::isfinite(value) && !unknownAllowed))
        return Fail(ErrSetParameter);
    it->second = value;
    return 0;
}

int32_t Instance::GetParam(const std::string& name, double& value) const {
    auto it = params_.find(name);
    // Unlike SetParam, a miss here returns the code without calling Fail, so the instance's error
    // state is left alone.
    if (it == params_.end())
        return ErrSetParameter;
    value = it->second;
    return 0;
}

double Instance::P(const char* name) const {
    auto it = params_.find(name);
    // Missing names read as 0, so unset parameters act as off.
    return it == params_.end() ? 0.0 : it->second;
}

double Instance::AxisP(int axis, const char* suffix) const {
    auto it = params_.find(std::string(kLetters[axis]) + suffix);
    return it == params_.end() ? 0.0 : it->second;
}

bool Instance::AxisEnabled(int axis) const {
    return AxisP(axis, "MaxVelocity") > 0;
}
double Instance::AxisMin(int axis) const {
    return AxisP(axis, "MinLimit");
}
double Instance::AxisMax(int axis) const {
    return AxisP(axis, "MaxLimit");
}
double Instance::AxisVelocity(int axis) const {
    // The parameter is per minute; dividing by kToPerMinute gives the per-second units the planner
    // works in.
    return AxisP(axis, "MaxVelocity") / kToPerMinute;
}
double Instance::AxisAcceleration(int axis) const {
    return AxisP(axis, "Acceleration");
}

int32_t Instance::AllParametersSet(int32_t periodMs, int32_t lookAhead) {
    // Validates and arms the instance; a start command fails until this has succeeded. It needs a
    // period of 1 to 1000 ms, a look-ahead of at least 1, an integer model from 0 to 5, and a
    // positive acceleration on each axis with a velocity.
    if (periodMs < 1 || periodMs > 1000 || lookAhead < 1)
        return Fail(ErrParameters);
    const double model = P("Kinematics:Model");
    if (model < 0 || model > 5 || model != std::floor(model))
        return Fail(ErrMachineType);
    for (int i = 0; i < kAxes; ++i) {
        const double v = AxisP(i, "MaxVelocity"), a = AxisP(i, "Acceleration");
        // An axis with zero velocity is disabled and may have zero acceleration. Errors count down
        // from ErrAxisX, so axis 2 reports ErrAxisX − 2.
        if (v < 0 || a < 0 || (v > 0 && a <= 0))
            return Fail(ErrAxisX - i);
    }
    periodMs_ = periodMs;
    lookAhead_ = lookAhead;
    ready_ = true;
    // A successful call also clears any earlier error.
    errorCode_ = 0;
    errorInfo_.fill(0);
    return 0;
}

// Records the code and four detail fields, and turns a running run into Failed, so Fetch returns
// this code until the next start. It returns the code so that callers can write return Fail(...).
int32_t Instance::Fail(int32_t code, int32_t f1, int32_t f2, int32_t f3, int32_t f4) {
    errorCode_ = code;
    errorInfo_.fill(0);
    errorInfo_[0] = f1;
    errorInfo_[1] = f2;
    errorInfo_[2] = f3;
    errorInfo_[3] = f4;
    if (phase_ == Phase::Running)
        phase_ = Phase::Failed;
    return code;
}

// ---- loading and commands -------------------------------------------------------------

int32_t Instance::LoadCanon(const int32_t* data, int32_t count, bool inPlace) {
    // The whole buffer is checked before anything is kept: a malformed stream, or a command
    // shorter than its code's argument count, rejects the load and leaves the previously loaded
    // program in place.
    if (!data || count <= 0)
        return Fail(ErrLoader);
    zccanon::Reader check(data, static_cast<size_t>(count));
    zccanon::Command c;
    bool shortCommand = false;
    while (check.Next(c)) {
        // Codes we read must carry their whole payload.
        const int need = zccanon::ArgCount(c.code);
        if (need > 0 && c.argc < need)
            shortCommand = true;
    }
    if (check.Malformed() || shortCommand)
        return Fail(ErrLoader);
    // In place, the caller's buffer is read directly for as long as this program is used, and the
    // owned copy is released; otherwise a private copy is kept.
    if (inPlace) {
        std::vector<int32_t>().swap(canon_);
        canonData_ = data;
    } else {
        canon_.assign(data, data + count);
        canonData_ = canon_.data();
    }
    canonSize_ = static_cast<size_t>(count);
    // walker_ serves the CanonNext listing and reader_ the run; both restart at the program start,
    // and ResetRun rewinds reader_ again at each start.
    walker_ = zccanon::Reader(canonData_, canonSize_);
    reader_ = zccanon::Reader(canonData_, canonSize_);
    phase_ = Phase::Loaded;
    // A newly loaded program needs a start command before Fetch will sample it.
    started_ = false;
    waitingAck_ = false;
    return 0;
}

int32_t Instance::SetInitialPosition(const Vec6& p) {
    // Taken at the next start (a run given up between two updates may still be active).
    for (double v : p)
        if (!std::isfinite(v))
            return Fail(ErrGeneric);
    // ResetRun takes this as the run's starting position.
    initial_ = p;
    return 0;
}

KinematicsParams Instance::KinematicsFromParams() const {
    KinematicsParams kp;
    kp.model = static_cast<int>(P("Kinematics:Model"));
    for (int i = 0; i < kAxes; ++i) {
        // Linear axes count as parallel to themselves; rotary axes take their ParallelTo,
        // convention and origin from their own parameters.
        kp.parallelTo[i] = i < 3 ? i : static_cast<int>(AxisP(i, "ParallelTo"));
        kp.reversed[i] = i >= 3 && AxisP(i, "AxisConvention") != 0;
        if (i >= 3)
            kp.origin[i] = {AxisP(i, "AxisOriginX"), AxisP(i, "AxisOriginY"), AxisP(i, "AxisOriginZ")};
    }
    const char* xyz[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        kp.tableOffset[k] = P((std::string("Kinematics:RotaryTable:Offset:") + xyz[k]).c_str());
        kp.headH[k] = P((std::string("Kinematics:TiltingSpindle:H:") + xyz[k]).c_str());
        kp.headJ[k] = P((std::string("Kinematics:TiltingSpindle:J:") + xyz[k]).c_str());
    }
    return kp;
}

void Instance::TakeRunParams() {
    // Snapshots the parameters at start. The run reads limits, tolerances and modes from rp_, kin_
    // and cornering_, so SetParam during a run does not change them.
    for (int i = 0; i < kAxes; ++i) {
        rp_.enabled[i] = AxisEnabled(i);
        rp_.vmax[i] = AxisVelocity(i);
        rp_.amax[i] = AxisAcceleration(i);
        rp_.lmin[i] = AxisMin(i);
        rp_.lmax[i] = AxisMax(i);
    }
    const double res = P("EnablePreviewModeDesampling");
    // Example: a threshold of 1000 with no preview desampling gives 1.0; with
    // EnablePreviewModeDesampling at 5000 it gives 5.0. Thresholds below 1 count as 1.
    rp_.chordUm =
        std::max(P("CircularArcChordErrorThreshold"), 1.0) / 1000.0 * (res > 0 ? res / 1000.0 : 1.0);
    rp_.spindleMax = P("SpindleMaxSpeed");
    kin_ = Kinematics(KinematicsFromParams());
    // Overrides in percent (unset: 100); never above the axes' own limits.
    auto share = [](double percent) { return percent > 0 ? std::min(percent / 100.0, 1.0) : 1.0; };
    cornering_.corner = share(P("CorneringAccelerationOverride"));
    cornering_.blend = share(P("BlendingAccelerationOverride"));
    cornering_.cotangencyDeg = std::max(0.0, P("CotangencyThreshold"));
    cornering_.minSpeed = std::max(0.0, P("CorneringMinimumSpeed")) * 1000.0 / 60.0; // mm/min
    rp_.forceMode = static_cast<int>(P("ForceMotionMode"));
    rp_.desampling = static_cast<int>(P("DesamplingMode"));
    rp_.segmentEndsOnly = P("DisableSegmentsSampling") != 0;
}

void Instance::ResetRun() {
    // Returns all run state to its start. The first segment is a zero-length dwell at pos_, so
    // sampling before the first move reports the start position.
    TakeRunParams();
    reader_ = zccanon::Reader(canonData_, canonSize_);
    pos_ = initial_;
    seg_ = Segment();
    seg_.p0 = seg_.p1 = pos_;
    seg_.dwell = true;
    seg_.code = zccanon::LinearFeed;
    inSegment_ = false;
    segEnd_ = 0;
    sampleIndex_ = 0;
    feedUmPerS_ = 0;
    feedProgrammed_ = 0;
    // feedMode_ 93 makes the feed in SegmentStatistics and ModelPoints scale with each move's
    // length; every run starts in 94.
    feedMode_ = 94;
    traverse_ = 0;
    tool_ = 0;
    modelQueue_.clear();
    modelQueuePos_ = 0;
    havePending_ = false;
    pendingFailed_ = false;
    pendingEnd_ = false;
    waitingAck_ = false;
    modeChosen_ = false;
    modelMode_ = false;
    haveStash_ = false;
    window_.clear();
    windowCommands_.clear();
    windowClosed_ = false;
    unpropagated_ = 0;
    // Sequence numbers start at 1; PassLineMarks compares them with seg_.seq.
    nextSeq_ = 1;
    haveLastBuilt_ = false;
    exitSpeed_ = 0;
    exactStopMode_ = false;
    blendTolerance_ = 0;
    mergeTolerance_ = 0;
    haveRun_ = false;
    runPieces_.clear();
    lineMarks_.clear();
    ahead_.clear();
    aheadMarks_.clear();
    stopNext_ = false;
    last_ = Sample();
    // Cartesian desampling measures distance from the last delivered point, so the first move is
    // measured from the start.
    for (int i = 0; i < 3; ++i)
        lastEmitted_[i] = pos_[i];
    emittedAny_ = false;
    sinceEmitted_ = 0;
    stats_.Clear();
}

int32_t Instance::SendCmd(int32_t command, const int32_t* args) {
    // Command 1 starts or restarts a run, 4 sets the feed override in permille, and 5 acknowledges
    // a delivered command sample.
    switch (command) {
    case 1:
        if (!ready_)
            return Fail(ErrNotInitialised);
        if (canonSize_ == 0)
            return Fail(ErrLoader);
        ResetRun();
        phase_ = Phase::Running;
        started_ = true;
        errorCode_ = 0;
        // Starting clears any earlier failure.
        errorInfo_.fill(0);
        return 0;
    case 4: {
        if (!args)
            return Fail(ErrProgramExecution, command);
        // The allowed maximum is never below 1000 permille. Example: MaxOverride 1500 allows 0 to
        // 1500, while MaxOverride 800 still allows up to 1000.
        const double maxOverride = std::max(P("MaxOverride"), 1000.0);
        if (args[0] < 0 || args[0] > maxOverride)
            return Fail(ErrProgramExecution, command, args[0]);
        // Takes effect immediately, including mid-run; SegmentStatistics reads it for each move.
        overridePermille_ = args[0];
        return 0;
    }
    case 5:
        // Fetch refuses to sample while waitingAck_ is set; acknowledging when nothing waits is an
        // error.
        if (!waitingAck_)
            return Fail(ErrProgramExecution, command);
        waitingAck_ = false;
        return 0;
    default:
        // Unknown commands never read their arguments.
        return Fail(ErrProgramExecution, command);
    }
}

int32_t Instance::BlockArgs(int32_t& count, int32_t* args10) const {
    // Reports the arguments of whatever last_ last held, a fetched sample or the command listed by
    // CanonNext, padded with zeros to kMaxArgs.
    count = last_.argc;
    for (int i = 0; i < zccanon::kMaxArgs; ++i)
        args10[i] = i < last_.argc ? last_.args[i] : 0;
    return 0;
}

int32_t Instance::CanonNext(int32_t& line, int32_t& code, int32_t& id, double* args20) {
    if (canonSize_ == 0)
        return Fail(ErrLoader);
    zccanon::Command c;
    // Returns 1 with the next command, 0 at a clean end, or an error for a malformed stream;
    // walker_ is separate from reader_, so listing does not move the run.
    if (!walker_.Next(c)) {
        if (walker_.Malformed())
            return Fail(ErrLoader);
        return 0;
    }
    line = c.line;
    code = c.code;
    id = c.id;
    for (int i = 0; i < 20; ++i)
        args20[i] = i < c.argc ? static_cast<double>(c.args[i]) : 0.0;
    // Overwrites last_, so BlockArgs afterwards reports this command.
    last_ = Sample();
    last_.line = c.line;
    last_.code = c.code;
    last_.argc = c.argc;
    for (int i = 0; i < c.argc; ++i)
        last_.args[i] = c.args[i];
    return 1;
}

int32_t Instance::ToolPathLength(int32_t tool, double& feed, double& fast) const {
    feed = 0;
    fast = 0;
    // Returns 1 with zeros for an out-of-range or unused tool, and 0 with its totals otherwise.
    if (tool < 0 || tool >= kMaxTools || stats_.toolUsed.empty() || !stats_.toolUsed[tool])
        return 1;
    feed = stats_.toolFeed[tool];
    fast = stats_.toolFast[tool];
    return 0;
}

// ---- statistics of a move -------------------------------------------------------------

void Instance::SegmentStatistics(const Segment& s, const Vec6& share) {
    Vec6 lo, hi;
    for (int i = 0; i < kAxes; ++i) {
        lo[i] = std::min(s.p0[i], s.p1[i]);
        hi[i] = std::max(s.p0[i], s.p1[i]);
    }
    // For arcs, the box grows by the points where the circle crosses multiples of π/2 inside the
    // swept angle. Example: th0 = 0 and dth = π visit 0, π/2 and π, adding cx + r, cx − r and cy +
    // r.
    if (s.arc) {
        // The circle's extreme points inside the swept angle.
        const double from = std::min(s.th0, s.th0 + s.dth), to = std::max(s.th0, s.th0 + s.dth);
        for (double q = std::ceil(from / (kPi / 2)) * (kPi / 2); q <= to + 1e-12; q += kPi / 2) {
            // u gives the radius at that angle, so a spiral's changing radius is respected.
            const double u = (q - s.th0) / s.dth;
            const double r = s.r0 + (s.r1 - s.r0) * u;
            const double x = s.cx + r * std::cos(q), y = s.cy + r * std::sin(q);
            lo[s.ax0] = std::min(lo[s.ax0], x), hi[s.ax0] = std::max(hi[s.ax0], x);
            lo[s.ax1] = std::min(lo[s.ax1], y), hi[s.ax1] = std::max(hi[s.ax1], y);
        }
    }
    const bool fast = s.code == zccanon::Rapid;
    Vec6& mx = fast ? stats_.maxPosFast : stats_.maxPosFeed;
    Vec6& mn = fast ? stats_.minPosFast : stats_.minPosFeed;
    auto& lineMax = fast ? stats_.lineMaxFast : stats_.lineMaxFeed;
    auto& lineMin = fast ? stats_.lineMinFast : stats_.lineMinFeed;
    (fast ? stats_.anyFast : stats_.anyFeed) = true;
    for (int i = 0; i < kAxes; ++i) {
        mx[i] = std::max(mx[i], hi[i]);
        mn[i] = std::min(mn[i], lo[i]);
        const double lmin = rp_.lmin[i], lmax = rp_.lmax[i];
        // Disabled axes, and axes whose max limit is not above the min, are not limit-checked.
        if (!rp_.enabled[i] || lmax <= lmin)
            continue;
        // Only the first line beyond a limit by more than 1e-6 is kept; 0 means none yet.
        if (hi[i] > lmax + 1e-6 && lineMax[i] == 0)
            lineMax[i] = s.line;
        if (lo[i] < lmin - 1e-6 && lineMin[i] == 0)
            lineMin[i] = s.line;
    }
    // XYZ path length is added per tool, separately for rapids and feeds.
    if (tool_ >= 0 && tool_ < kMaxTools) {
        (fast ? stats_.toolFast : stats_.toolFeed)[tool_] += s.xyzLength;
        stats_.toolUsed[tool_] = 1;
    }
    // A straight feed move whose programmed feed asks more of an axis than it has.
    if (s.code == zccanon::LinearFeed) {
        // share[i] is axis i's part of the path speed. Example: feedUmPerS_ 1000 at override 1500
        // permille with share 0.6 asks 900 of that axis, which is compared with its vmax.
        const double feedUm =
            (feedMode_ == 93 ? s.length * feedProgrammed_ / 60.0 : feedUmPerS_) * overridePermille_ / 1000.0;
        for (int i = 0; i < kAxes; ++i) {
            const double want = feedUm * share[i];
            if (rp_.enabled[i] && want > rp_.vmax[i] * (1 + 1e-9) && stats_.lineSpeed[i] == 0) {
                stats_.lineSpeed[i] = s.line;
                stats_.reachedSpeed[i] = want * kToPerMinute;
            }
        }
    }
}

void Instance::ModelPoints(const Segment& s) {
    // Model mode output: chord points of an arc with code 11 and no segment end, then the end
    // point with the move's code, all stamped with the move's end time.
    modelQueue_.clear();
    modelQueuePos_ = 0;
    const double feed = feedMode_ == 93 ? s.length * feedProgrammed_ / 1000.0 : feedProgrammed_;
    const double tcpVel = s.code == zccanon::Rapid ? s.v * kToPerMinute : feed;
    auto push = [&](const Vec6& p, int32_t code) {
        Sample o;
        o.line = s.line;
        o.code = code;
        o.pos = p;
        o.tcp = Tcp(p);
        o.tcpVel = tcpVel;
        o.timeMs = static_cast<int32_t>(std::ceil(segEnd_ * 1000.0 - 1e-6));
        o.segmentEnd = code != 11;
        modelQueue_.push_back(o);
    };
    if (s.arc) {
        const double err = rp_.chordUm;
        const double r = std::max(s.r0, s.r1);
        // A chord step of 2·acos(1 − err/r) keeps the sagitta within err. Example: r = 10 and err
        // = 1 give about 0.902 rad, so a half circle takes 4 chords; the step is capped at π/2 and
        // is π/2 when err ≥ r.
        const double step = err >= r ? kPi / 2 : std::min(kPi / 2, 2 * std::acos(1 - err / r));
        // At least one point and at most a million, whatever the tolerance.
        const long n = std::clamp(static_cast<long>(std::ceil(std::abs(s.dth) / step)), 1L, 1000000L);
        Vec6 p, dp, ddp;
        for (long k = 1; k < n; ++k) {
            s.Geometry(s.length * static_cast<double>(k) / static_cast<double>(n), p, dp, ddp);
            push(p, 11);
        }
    }
    push(s.p1, s.code);
}

// ---- sampling -----------------------------------------------------------------------

void Instance::SampleAt(double tSec, Sample& out) {
    const Segment& s = seg_;
    double sp, sd, sdd;
    // By the chain rule, axis velocity is sd·dp (scaled to per minute) and acceleration is sdd·dp
    // + sd²·ddp.
    s.Profile(tSec - s.t0, sp, sd, sdd);
    Vec6 p, dp, ddp;
    s.Geometry(sp, p, dp, ddp);
    out = Sample();
    out.line = s.line;
    out.code = s.dwell ? zccanon::LinearFeed : s.code;
    // Stamped from the sample index rather than tSec, so times are whole multiples of the period.
    out.timeMs = static_cast<int32_t>(sampleIndex_ * periodMs_);
    out.pos = p;
    double tv = 0;
    for (int i = 0; i < kAxes; ++i) {
        out.vel[i] = sd * dp[i] * kToPerMinute;
        out.acc[i] = sdd * dp[i] + sd * sd * ddp[i];
        stats_.maxVel[i] = std::max(stats_.maxVel[i], std::abs(out.vel[i]));
        stats_.maxAcc[i] = std::max(stats_.maxAcc[i], std::abs(out.acc[i]));
        if (i < 3)
            tv += dp[i] * dp[i];
    }
    out.tcp = {p[0], p[1], p[2]};
    // TCP speed comes from the first three axes only, unless the kinematics rotate, in which case
    // kin_ derives TCP position and speed from all joints.
    out.tcpVel = sd * std::sqrt(tv) * kToPerMinute;
    if (kin_.Rotates()) {
        Vec6 jointVel;
        for (int i = 0; i < kAxes; ++i)
            jointVel[i] = sd * dp[i];
        out.tcp = kin_.Tcp(p);
        out.tcpVel = kin_.TcpSpeed(p, jointVel) * kToPerMinute;
    }
    if (out.code == zccanon::Rapid)
        stats_.maxTcpVelFast = std::max(stats_.maxTcpVelFast, out.tcpVel);
    else
        stats_.maxTcpVelFeed = std::max(stats_.maxTcpVelFeed, out.tcpVel);
    // Example: with a 10 ms period and a segment ending at 0.125 s, the sample at 0.12 s sees its
    // next time, 0.13, pass the end and is marked as the segment end.
    out.segmentEnd = (sampleIndex_ + 1) * periodMs_ / 1000.0 > s.t0 + s.duration + kEps;
    if (!lineMarks_.empty())
        PassLineMarks(sp, tSec, out);
}

void Instance::PassLineMarks(double sp, double tSec, Sample& out) {
    // Marks of runs already left behind (their end taken by a blend) are past.
    while (!lineMarks_.empty() && lineMarks_.front().seq < seg_.seq)
        lineMarks_.pop_front();
    // A mark says that from distance along in run seq the line becomes line; at is the current
    // distance within the run.
    const double at = seg_.runStart + sp;
    // Several marks passed within one period are consumed together, and the sample carries the
    // last line reached.
    while (!lineMarks_.empty() && lineMarks_.front().seq == seg_.seq && at >= lineMarks_.front().along) {
        seg_.line = lineMarks_.front().line;
        lineMarks_.pop_front();
    }
    out.line = seg_.line;
    if (lineMarks_.empty() || lineMarks_.front().seq != seg_.seq)
        return;
    // The last sample of a programmed move ends it, as a move's own last sample does.
    double next, sd, sdd;
    // Looks one period ahead: if the next sample would pass the next mark, this sample closes the
    // programmed move.
    seg_.Profile(tSec + periodMs_ / 1000.0 - seg_.t0, next, sd, sdd);
    if (seg_.runStart + next >= lineMarks_.front().along)
        out.segmentEnd = true;
}

// The next activity: a move made current, a dwell, or a command to hand back.
// Outside model mode moves and the commands that pass in motion go through the
// look-ahead window; only what waits is read here, once the window is empty.
bool Instance::NextActivity(Sample& cmdOut, bool& isCommand, bool& failed) {
    isCommand = false;
    commandInMotion_ = false;
    for (;;) {
        if (!modelMode_) {
            if (NextFromWindow(cmdOut, isCommand, failed)) {
                commandInMotion_ = isCommand;
                return true;
            }
            if (failed)
                return false;
        }
        // Peeks on a copy, so a command meant for the window is consumed by FillWindow and not
        // here.
        zccanon::Reader peek = reader_;
        zccanon::Command c;
        if (!peek.Next(c))
            break;
        const bool zeroDwell = c.code == zccanon::Dwell && c.args[0] <= 0;
        if (!modelMode_ &&
            (IsMoveCode(c.code) || SetsPlannerState(c.code) || PassesInMotion(c) || zeroDwell)) {
            // Reopens the window and fills it; the loop then tries the window again.
            windowClosed_ = false;
            FillWindow();
            continue;
        }
        reader_ = peek;
        if (SetsPlannerState(c.code) || zeroDwell) {
            if (!ApplyPlannerCommand(c)) {
                Fail(ErrToolPath, c.code, kDetailMotionMode, c.line, c.id);
                failed = true;
                return false;
            }
            continue;
        }
        // Everything from here on starts from rest.
        haveLastBuilt_ = false;
        exitSpeed_ = 0;
        if (c.code == zccanon::Dwell) {
            Segment d;
            d.dwell = true;
            d.code = zccanon::LinearFeed;
            d.line = c.line;
            d.p0 = d.p1 = pos_;
            // The argument is in milliseconds. Dwell times stack on segEnd_ like moves, and in
            // model mode the dwell only advances time, since inSegment_ stays false.
            d.duration = c.args[0] / 1000.0;
            d.t0 = segEnd_;
            segEnd_ += d.duration;
            seg_ = d;
            inSegment_ = !modelMode_;
            return true;
        }
        if (IsMoveCode(c.code)) {
            // Model mode: the programmed geometry only; the time still counts
            // each move from rest.
            Segment s;
            bool added = false;
            if (!BuildMove(c, s, added, nullptr)) {
                failed = true;
                return false;
            }
            if (!added)
                continue; // a move to where the tool already is
            // Planned alone from rest, because haveLastBuilt_ and exitSpeed_ were just reset.
            PlanProfile(s);
            s.t0 = segEnd_;
            segEnd_ += s.duration;
            ModelPoints(s);
            return true;
        }
        if (!ApplyPlannerCommand(c)) {
            Fail(ErrToolPath, c.code, kDetailSpindleSpeed, c.line, c.id);
            failed = true;
            return false;
        }
        // Other commands go back as command samples once their planner state is applied.
        cmdOut = CommandSample(c);
        isCommand = true;
        return true;
    }
    // At the end of the program, a malformed tail fails; a clean end returns false with failed
    // unset.
    if (reader_.Malformed()) {
        Fail(ErrLoader);
        failed = true;
    }
    return false;
}

bool Instance::Produce(Sample& out, bool& failed) {
    failed = false;
    // Order: the model queue or current segment samples, then a stashed command, then the next
    // activity; returns false only at the end or on failure.
    for (;;) {
        if (modelMode_) {
            if (modelQueuePos_ < modelQueue_.size()) {
                out = modelQueue_[modelQueuePos_++];
                return true;
            }
        } else if (inSegment_) {
            const double t = (sampleIndex_ + 1) * periodMs_ / 1000.0;
            // Sample times are absolute multiples of the period, so the fraction left at a
            // segment's end carries into the next segment.
            if (t <= seg_.t0 + seg_.duration + kEps) {
                ++sampleIndex_;
                SampleAt(t, out);
                return true;
            }
            inSegment_ = false;
        }
        if (haveStash_) {
            haveStash_ = false;
            out = stash_;
            // The stashed command takes the time of the rest sample before it.
            out.timeMs = static_cast<int32_t>(sampleIndex_ * periodMs_);
            return true;
        }
        bool isCommand = false;
        if (NextActivity(out, isCommand, failed)) {
            if (!isCommand)
                continue;
            // The motion before a command that waits ends first: the last part
            // of its sample period becomes one sample at rest, and what follows
            // starts with the next period, so that no sample runs ahead of it.
            if (!modelMode_ && !commandInMotion_ && segEnd_ > sampleIndex_ * periodMs_ / 1000.0 + kEps) {
                stash_ = out;
                haveStash_ = true;
                ++sampleIndex_;
                SampleAt(sampleIndex_ * periodMs_ / 1000.0, out);
                out.segmentEnd = true;
                segEnd_ = sampleIndex_ * periodMs_ / 1000.0;
            }
            return true;
        }
        if (failed)
            return false;
        // End: the time left after the last full sample period gives one more
        // sample at rest, so that the samples always cover the program time.
        if (!modelMode_ && segEnd_ > sampleIndex_ * periodMs_ / 1000.0 + kEps) {
            ++sampleIndex_;
            SampleAt(sampleIndex_ * periodMs_ / 1000.0, out);
            out.segmentEnd = true;
            return true;
        }
        return false;
    }
}

int32_t Instance::Fetch(const Sample*& out, bool cartesian, int32_t limit) {
    if (!ready_)
        return Fail(ErrNotInitialised);
    // Once failed, each call returns the stored code without recording a new error.
    if (phase_ == Phase::Failed)
        return errorCode_;
    if (!started_ || phase_ != Phase::Running)
        return Fail(ErrProgramExecution, last_.code, 0, last_.line);
    if (waitingAck_)
        return Fail(ErrProgramExecution, last_.code, 0, last_.line);
    if (!modeChosen_) {
        modeChosen_ = true;
        // The first fetch of a run fixes the mode: model mode only for Cartesian fetches with
        // ForceMotionMode 0.
        modelMode_ = cartesian && rp_.forceMode == 0;
    }
    const bool realCartesian = cartesian && !modelMode_;
    const int desampling = rp_.desampling;
    const bool endsOnly = realCartesian && rp_.segmentEndsOnly;
    int32_t taken = 0;
    for (;;) {
        if (!havePending_) {
            bool failed = false;
            // Two slots: the slot at pendingAt_ holds the sample made ahead, which tells whether
            // the current sample is the last.
            Sample& first = samples_[pendingAt_];
            if (!Produce(first, failed)) {
                if (failed)
                    return errorCode_;
                // Nothing at all to sample: one sample at the start position.
                first = Sample();
                first.code = zccanon::Begin;
                first.pos = pos_;
                first.tcp = Tcp(pos_);
            }
            havePending_ = true;
        }
        // The pending sample becomes the current one and the next is made in the other
        // slot: a sample passed over is never copied.
        const Sample& cur = samples_[pendingAt_];
        pendingAt_ ^= 1;
        bool failed = false;
        pendingEnd_ = !Produce(samples_[pendingAt_], failed);
        pendingFailed_ = failed;
        if (pendingEnd_ && !failed)
            havePending_ = false;
        // A failure while producing ahead counts as more, so the current sample still goes out and
        // the error comes on the next call.
        const bool more = !pendingEnd_ || pendingFailed_;
        ++taken;
        // Command samples and the final sample are always delivered.
        bool deliver = cur.command || !more;
        if (!deliver) {
            if (realCartesian) {
                ++sinceEmitted_;
                // In real Cartesian fetches, move ends always go out. Otherwise the mode decides:
                // ends only, every limit-th sample (2), every sample (1), or by default a sample
                // once the TCP is at least limit from the last one delivered. Example: limit 5
                // with distances 3 then 6 delivers the second.
                if (cur.segmentEnd) {
                    deliver = true;
                } else if (endsOnly) {
                    deliver = false;
                } else if (desampling == 2) {
                    deliver = limit <= 1 || sinceEmitted_ >= limit;
                } else if (desampling == 1) {
                    deliver = true;
                } else {
                    const double dx = cur.tcp[0] - lastEmitted_[0], dy = cur.tcp[1] - lastEmitted_[1],
                                 dz = cur.tcp[2] - lastEmitted_[2];
                    deliver = limit <= 0 || std::sqrt(dx * dx + dy * dy + dz * dz) >= limit;
                }
            } else if (cartesian) {
                deliver = true;
            } else {
                // In joint fetches, limit counts the samples produced within this call; e.g. limit
                // 4 delivers the fourth.
                deliver = limit <= 1 || taken >= limit;
            }
        }
        // If the look-ahead failed and the current sample would be skipped, the error is returned
        // now.
        if (pendingFailed_ && !deliver)
            return errorCode_;
        if (!deliver)
            continue;
        sinceEmitted_ = 0;
        lastEmitted_[0] = cur.tcp[0], lastEmitted_[1] = cur.tcp[1], lastEmitted_[2] = cur.tcp[2];
        last_ = cur;
        // out points at last_, which the next Fetch or CanonNext overwrites.
        out = &last_;
        if (cur.command)
            waitingAck_ = true;
        if (!more) {
            phase_ = Phase::Finished;
            return 0;
        }
        if (pendingFailed_) {
            // The failure shows at the next call; this sample is still good.
            havePending_ = false;
        }
        return 1;
    }
}

int32_t Instance::Update(int32_t steps, const Sample*& out) {
    // In joint mode, steps is the sampling limit.
    return Fetch(out, false, steps);
}

int32_t Instance::UpdateCartesian(int32_t points, const Sample*& out) {
    // In Cartesian mode, points is the limit; its meaning depends on the desampling mode.
    return Fetch(out, true, points);
}

} // namespace zcplanner
