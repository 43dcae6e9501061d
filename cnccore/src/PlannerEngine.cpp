// Planning and sampling of the canonical program. Each move runs a trapezoid
// velocity profile; a look-ahead window sliding over the program sets the
// speeds at the joints so that the path can always stop by the window's end.

#include "PlannerEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace zcplanner {

namespace {

constexpr const char* kLetters[kAxes] = {"X", "Y", "Z", "A", "B", "C"};
constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-9;
// um/s <-> mm/min (and thousandths of a degree/s <-> deg/min).
constexpr double kToPerMinute = 0.06;

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
std::set<const Instance*>& Registry() {
    static std::set<const Instance*> s;
    return s;
}
Instance* g_linked = nullptr;

double Inf() {
    return std::numeric_limits<double>::infinity();
}

} // namespace

// ---- registry ---------------------------------------------------------------

Instance* CreateInstance() {
    Instance* i = new (std::nothrow) Instance();
    if (!i)
        return nullptr;
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry().insert(i);
    return i;
}

bool DestroyInstance(Instance* instance) {
    {
        std::lock_guard<std::mutex> g(RegistryLock());
        if (!Registry().erase(instance))
            return false;
        if (g_linked == instance)
            g_linked = nullptr;
    }
    delete instance;
    return true;
}

bool IsLiveInstance(const Instance* instance) {
    std::lock_guard<std::mutex> g(RegistryLock());
    return instance && Registry().count(instance) != 0;
}

Instance* LinkedInstance() {
    std::lock_guard<std::mutex> g(RegistryLock());
    return g_linked;
}

bool ReadLinkedMachine(LinkedMachine& out) {
    std::lock_guard<std::mutex> g(RegistryLock());
    if (!g_linked)
        return false;
    out = LinkedMachine();
    for (int i = 0; i < kAxes; ++i) {
        if (g_linked->AxisEnabled(i))
            out.enabledAxes |= 1u << i;
        out.minLimit[i] = g_linked->AxisMin(i);
        out.maxLimit[i] = g_linked->AxisMax(i);
    }
    out.kinematicsModel = g_linked->KinematicsModel();
    return true;
}

void SetLinkedInstance(Instance* instance) {
    std::lock_guard<std::mutex> g(RegistryLock());
    g_linked = instance;
}

// ---- statistics ---------------------------------------------------------------

void Statistics::Clear() {
    *this = Statistics();
    maxPosFeed.fill(-Inf());
    maxPosFast.fill(-Inf());
    minPosFeed.fill(Inf());
    minPosFast.fill(Inf());
    toolFeed.assign(kMaxTools, 0.0);
    toolFast.assign(kMaxTools, 0.0);
    toolUsed.assign(kMaxTools, 0);
}

// ---- segment geometry -----------------------------------------------------------

void Segment::Geometry(double s, Vec6& p, Vec6& dp, Vec6& ddp) const {
    dp.fill(0);
    ddp.fill(0);
    if (dwell || length <= 0) {
        p = p0;
        return;
    }
    const double u = std::clamp(s / length, 0.0, 1.0);
    for (int i = 0; i < kAxes; ++i) {
        p[i] = p0[i] + (p1[i] - p0[i]) * u;
        dp[i] = (p1[i] - p0[i]) / length;
    }
    if (!arc)
        return;
    const double th = th0 + dth * u, r = r0 + (r1 - r0) * u, dr = r1 - r0;
    const double c = std::cos(th), sn = std::sin(th);
    p[ax0] = cx + r * c;
    p[ax1] = cy + r * sn;
    const double l2 = length * length;
    dp[ax0] = (dr * c - r * sn * dth) / length;
    dp[ax1] = (dr * sn + r * c * dth) / length;
    ddp[ax0] = (-2 * dr * dth * sn - r * dth * dth * c) / l2;
    ddp[ax1] = (2 * dr * dth * c - r * dth * dth * sn) / l2;
    if (u >= 1.0) {
        p[ax0] = p1[ax0];
        p[ax1] = p1[ax1];
    }
}

void Segment::Profile(double tau, double& s, double& sd, double& sdd) const {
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
        if (duration - tau < 1e-9)
            t = td; // at the end exactly
        s = std::min(length, da + dc + vp * t - 0.5 * a * t * t);
        sd = std::max(ve, vp - a * t);
        sdd = t < td ? -a : 0;
    }
}

// ---- parameters -------------------------------------------------------------------

Instance::Instance() {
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
    params_["MaxToolsNum"] = kMaxTools - 1;
    params_["SpindleMaxSpeed"] = 500000;
    params_["MaxOverride"] = 1000;
    params_["CircularArcChordErrorThreshold"] = 1000;
    params_["ForceMotionMode"] = -1;
    static const char* const kAxis[] = {"Pulse",    "Measure",  "MaxVelocity", "Acceleration",
                                        "MinLimit", "MaxLimit", "AxisType",    "PostHomingPosition"};
    static const char* const kRotary[] = {"RotaryMode",  "ParallelTo",  "AxisConvention",
                                          "AxisOriginX", "AxisOriginY", "AxisOriginZ"};
    for (int i = 0; i < kAxes; ++i) {
        for (const char* n : kAxis)
            params_[std::string(kLetters[i]) + n] = 0;
        if (i >= 3)
            for (const char* n : kRotary)
                params_[std::string(kLetters[i]) + n] = 0;
    }
    params_["BParallelTo"] = 1;
    params_["CParallelTo"] = 2;
    stats_.Clear();
}

int32_t Instance::SetParam(const std::string& name, double value) {
    auto it = params_.find(name);
    if (it == params_.end() || !std::isfinite(value))
        return Fail(ErrSetParameter);
    it->second = value;
    return 0;
}

int32_t Instance::GetParam(const std::string& name, double& value) const {
    auto it = params_.find(name);
    if (it == params_.end())
        return ErrSetParameter;
    value = it->second;
    return 0;
}

double Instance::P(const char* name) const {
    auto it = params_.find(name);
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
    return AxisP(axis, "MaxVelocity") / kToPerMinute;
}
double Instance::AxisAcceleration(int axis) const {
    return AxisP(axis, "Acceleration");
}

int32_t Instance::AllParametersSet(int32_t periodMs, int32_t lookAhead) {
    if (periodMs < 1 || periodMs > 1000 || lookAhead < 1)
        return Fail(ErrParameters);
    const double model = P("Kinematics:Model");
    if (model < 0 || model > 5 || model != std::floor(model))
        return Fail(ErrMachineType);
    for (int i = 0; i < kAxes; ++i) {
        const double v = AxisP(i, "MaxVelocity"), a = AxisP(i, "Acceleration");
        if (v < 0 || a < 0 || (v > 0 && a <= 0))
            return Fail(ErrAxisX - i);
    }
    periodMs_ = periodMs;
    lookAhead_ = lookAhead;
    ready_ = true;
    errorCode_ = 0;
    errorInfo_.fill(0);
    return 0;
}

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

int32_t Instance::LoadCanon(const int32_t* data, int32_t count) {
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
    canon_.assign(data, data + count);
    walker_ = zccanon::Reader(canon_.data(), canon_.size());
    reader_ = zccanon::Reader(canon_.data(), canon_.size());
    phase_ = Phase::Loaded;
    started_ = false;
    waitingAck_ = false;
    return 0;
}

int32_t Instance::SetInitialPosition(const Vec6& p) {
    // Taken at the next start (a run given up between two updates may still be active).
    for (double v : p)
        if (!std::isfinite(v))
            return Fail(ErrGeneric);
    initial_ = p;
    return 0;
}

void Instance::TakeRunParams() {
    for (int i = 0; i < kAxes; ++i) {
        rp_.enabled[i] = AxisEnabled(i);
        rp_.vmax[i] = AxisVelocity(i);
        rp_.amax[i] = AxisAcceleration(i);
        rp_.lmin[i] = AxisMin(i);
        rp_.lmax[i] = AxisMax(i);
    }
    const double res = P("EnablePreviewModeDesampling");
    KinematicsParams kp;
    rp_.chordUm =
        std::max(P("CircularArcChordErrorThreshold"), 1.0) / 1000.0 * (res > 0 ? res / 1000.0 : 1.0);
    rp_.spindleMax = P("SpindleMaxSpeed");
    kp.model = static_cast<int>(P("Kinematics:Model"));
    for (int i = 0; i < kAxes; ++i) {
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
    kin_ = Kinematics(kp);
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
    TakeRunParams();
    reader_ = zccanon::Reader(canon_.data(), canon_.size());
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
    nextSeq_ = 1;
    haveLastBuilt_ = false;
    exitSpeed_ = 0;
    exactStopMode_ = false;
    stopNext_ = false;
    last_ = Sample();
    for (int i = 0; i < 3; ++i)
        lastEmitted_[i] = pos_[i];
    emittedAny_ = false;
    sinceEmitted_ = 0;
    stats_.Clear();
}

int32_t Instance::SendCmd(int32_t command, const int32_t* args) {
    switch (command) {
    case 1:
        if (!ready_)
            return Fail(ErrNotInitialised);
        if (canon_.empty())
            return Fail(ErrLoader);
        ResetRun();
        phase_ = Phase::Running;
        started_ = true;
        errorCode_ = 0;
        errorInfo_.fill(0);
        return 0;
    case 4: {
        if (!args)
            return Fail(ErrProgramExecution, command);
        const double maxOverride = std::max(P("MaxOverride"), 1000.0);
        if (args[0] < 0 || args[0] > maxOverride)
            return Fail(ErrProgramExecution, command, args[0]);
        overridePermille_ = args[0];
        return 0;
    }
    case 5:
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
    count = last_.argc;
    for (int i = 0; i < zccanon::kMaxArgs; ++i)
        args10[i] = i < last_.argc ? last_.args[i] : 0;
    return 0;
}

int32_t Instance::CanonNext(int32_t& line, int32_t& code, int32_t& id, double* args20) {
    if (canon_.empty())
        return Fail(ErrLoader);
    zccanon::Command c;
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
    if (tool < 0 || tool >= kMaxTools || stats_.toolUsed.empty() || !stats_.toolUsed[tool])
        return 1;
    feed = stats_.toolFeed[tool];
    fast = stats_.toolFast[tool];
    return 0;
}

// ---- planning -------------------------------------------------------------------------

// Trapezoid from vs to at most v and down to ve within the length.
void Instance::PlanProfile(Segment& s) const {
    const double a = s.a, l = s.length;
    double vp2 = std::min(s.v * s.v, (2 * a * l + s.vs * s.vs + s.ve * s.ve) / 2);
    s.vp = std::max({std::sqrt(std::max(vp2, 0.0)), s.vs, s.ve});
    s.ta = (s.vp - s.vs) / a;
    s.td = (s.vp - s.ve) / a;
    s.da = (s.vp * s.vp - s.vs * s.vs) / (2 * a);
    const double dd = (s.vp * s.vp - s.ve * s.ve) / (2 * a);
    s.dc = std::max(0.0, l - s.da - dd);
    s.tc = s.vp > 0 ? s.dc / s.vp : 0;
    s.duration = s.ta + s.tc + s.td;
}

double CornerSpeed(const Vec6& da, const Vec6& db, double vLimit, const Vec6& amax, double dt,
                   const Cornering& c, double spacing) {
    // The speed at which every axis's velocity jump fits `share` of its acceleration.
    auto within = [&](double share) {
        double v = vLimit;
        for (int i = 0; i < kAxes; ++i) {
            const double jump = std::abs(db[i] - da[i]);
            if (jump <= 1e-12 || amax[i] <= 0)
                continue;
            double vi = amax[i] * share * dt / jump;
            // Faster than one corner a period: the jumps of a period add up.
            if (vi * dt > spacing)
                vi = std::min(vi, std::sqrt(amax[i] * share * spacing / jump));
            v = std::min(v, vi);
        }
        return std::max(v, 0.0);
    };
    double dot = 0, na = 0, nb = 0;
    for (int i = 0; i < kAxes; ++i) {
        dot += da[i] * db[i];
        na += da[i] * da[i];
        nb += db[i] * db[i];
    }
    const double cosTurn = na > 0 && nb > 0 ? std::clamp(dot / std::sqrt(na * nb), -1.0, 1.0) : 1.0;
    const double turnDeg = std::acos(cosTurn) * 180.0 / kPi;
    if (turnDeg <= c.cotangencyDeg)
        return within(c.blend);
    return std::max(within(c.corner), std::min(c.minSpeed, within(1.0)));
}

bool PassesInMotion(const zccanon::Command& c) {
    switch (c.code) {
    case zccanon::Feed:
    case zccanon::SpindleSpeed:
    case zccanon::Coolant:
    case zccanon::AnalogOutput:
    case zccanon::Thc:
    case zccanon::Override:
    case zccanon::Origin:
    case zccanon::ToolSelect:
        return true;
    case zccanon::DigitalOutput:
        // M62/M63 switch with the motion; an output that is not synchronised waits.
        return c.argc >= 3 && c.args[2] == 1;
    default:
        return false;
    }
}

namespace {

bool IsMove(int32_t code) {
    return code == zccanon::LinearFeed || code == zccanon::ArcFeed || code == zccanon::Rapid;
}

// Codes that only set the planner's own state.
bool IsPlannerState(int32_t code) {
    switch (code) {
    case zccanon::Begin:
    case zccanon::Plane:
    case zccanon::ExactStop:
    case zccanon::MotionControl:
    case zccanon::FeedMode:
    case zccanon::TraverseRate:
        return true;
    default:
        return false;
    }
}

// Bound on the commands held between the window's moves.
constexpr size_t kWindowCommandsPerMove = 4;

} // namespace

bool Instance::ApplyPlannerCommand(const zccanon::Command& c) {
    switch (c.code) {
    case zccanon::ExactStop:
        stopNext_ = true;
        break;
    case zccanon::MotionControl:
        if (c.argc < 1 || (c.args[0] != 61 && c.args[0] != 611 && c.args[0] != 64))
            return false;
        exactStopMode_ = c.args[0] == 61;
        break;
    case zccanon::FeedMode:
        feedMode_ = c.args[0];
        break;
    case zccanon::TraverseRate:
        traverse_ = c.args[0] / 60.0;
        break;
    case zccanon::Feed:
        // Under G93 the word is moves per minute (x1000), turned into a speed per move.
        feedProgrammed_ = c.args[0] / 1000.0;
        feedUmPerS_ = c.args[0] / 60.0;
        break;
    case zccanon::ToolChange:
    case zccanon::ToolSet:
        tool_ = c.args[1];
        break;
    case zccanon::Spindle:
        if (c.args[0] == 3 || c.args[0] == 4) {
            const double speed = c.args[1] / 1000.0;
            if (speed < 1 || speed > rp_.spindleMax)
                return false;
        }
        break;
    default:
        break;
    }
    return true;
}

Sample Instance::CommandSample(const zccanon::Command& c) const {
    Sample out;
    out.line = c.line;
    out.code = c.code;
    out.command = !zccanon::IsUnacknowledged(c.code);
    out.timeMs = static_cast<int32_t>(sampleIndex_ * periodMs_);
    out.pos = pos_;
    out.tcp = Tcp(pos_);
    out.argc = c.argc;
    for (int i = 0; i < c.argc; ++i)
        out.args[i] = c.args[i];
    out.segmentEnd = true;
    return out;
}

// The speed at the joint of two moves (0 where the second must start at rest).
double Instance::JunctionVelocity(const Segment& a, const Segment& b, double& use) const {
    use = 0;
    if (b.stopBefore || (a.code != b.code && (a.code == zccanon::Rapid || b.code == zccanon::Rapid)))
        return 0;
    Vec6 p, da, db, dd;
    a.Geometry(a.length, p, da, dd);
    b.Geometry(0, p, db, dd);
    double jump = 0;
    for (int i = 0; i < kAxes; ++i)
        jump = std::max(jump, std::abs(db[i] - da[i]));
    const double vLimit = std::min(a.v, b.v);
    if (jump <= 1e-12)
        return vLimit; // straight on or tangent: no velocity jump
    Vec6 share;
    for (int i = 0; i < kAxes; ++i)
        share[i] = rp_.amax[i] * kCornerShare;
    const double dt = periodMs_ / 1000.0, spacing = std::min(a.length, b.length);
    double v = CornerSpeed(da, db, vLimit, share, dt, cornering_, spacing);
    // An arc keeps its turn within what the corner leaves of the plane axes.
    for (const Segment* s : {&a, &b})
        if (s->arc) {
            const double plane = std::min(rp_.amax[s->ax0], rp_.amax[s->ax1]) / 2;
            v = std::min(v, std::sqrt(plane * (1 - kCornerShare) * std::min(s->r0, s->r1)));
        }
    if (!(v > 0))
        return 0;
    // The share of each axis's acceleration the jump takes: a corner passed
    // below its budget (a joint that is nearly tangent) leaves the moves beside
    // it more. Corners closer than one period may add up: the whole budget.
    if (v * dt > spacing)
        use = kCornerShare;
    for (int i = 0; i < kAxes; ++i)
        if (rp_.amax[i] > 0)
            use = std::max(use, v * std::abs(db[i] - da[i]) / dt / rp_.amax[i]);
    use = std::min(use, kCornerShare);
    return v;
}

void Instance::AppendToWindow(Segment s) {
    s.seq = nextSeq_++;
    s.aFull = s.a;
    double use = 0;
    s.cap = haveLastBuilt_ ? JunctionVelocity(lastBuilt_, s, use) : 0;
    const double reduced = 1 - kCornerShare;
    if (use > 0) {
        s.cornerUse = use;
        s.a = s.aFull * (1 - use);
        if (!window_.empty() && window_.back().seq == s.seq - 1 && window_.back().cornerUse < use) {
            window_.back().cornerUse = use;
            window_.back().a = window_.back().aFull * (1 - use);
        }
    }
    lastBuilt_ = s;
    haveLastBuilt_ = true;
    // Until the move after it is known, it may still end at a corner: its room
    // to stop counts with the corner's share taken, so that no entry speed
    // ever has to come down again.
    s.vBack = std::min(s.cap, std::sqrt(2 * s.aFull * reduced * s.length));
    window_.push_back(s);
    for (size_t i = window_.size() - 1; i-- > 0;) {
        Segment& w = window_[i];
        const double next = window_[i + 1].vBack;
        const double v = std::min(w.cap, std::sqrt(next * next + 2 * w.a * w.length));
        if (v <= w.vBack)
            break; // nothing before it changes either
        w.vBack = v;
    }
}

void Instance::FillWindow() {
    const size_t maxCommands = kWindowCommandsPerMove * static_cast<size_t>(lookAhead_) + 16;
    auto close = [&] {
        windowClosed_ = true;
        // The last move stops there without a corner at its end.
        if (window_.empty())
            return;
        Segment& b = window_.back();
        b.vBack = std::min(b.cap, std::sqrt(2 * b.a * b.length));
        for (size_t i = window_.size() - 1; i-- > 0;) {
            Segment& w = window_[i];
            const double next = window_[i + 1].vBack;
            const double v = std::min(w.cap, std::sqrt(next * next + 2 * w.a * w.length));
            if (v <= w.vBack)
                break;
            w.vBack = v;
        }
    };
    auto failAt = [&](const std::array<int32_t, 5>& failure) {
        WindowCommand w;
        w.beforeSeq = nextSeq_;
        w.fails = true;
        w.failure = failure;
        windowCommands_.push_back(w);
        close();
    };
    while (!windowClosed_ && window_.size() < static_cast<size_t>(lookAhead_) &&
           windowCommands_.size() < maxCommands) {
        zccanon::Reader peek = reader_;
        zccanon::Command c;
        if (!peek.Next(c)) {
            close();
            return;
        }
        if (IsMove(c.code)) {
            reader_ = peek;
            Segment s;
            bool added = false;
            std::array<int32_t, 5> failure{};
            if (!BuildMove(c, s, added, &failure)) {
                failAt(failure);
                return;
            }
            if (added)
                AppendToWindow(s);
        } else if (IsPlannerState(c.code) || (c.code == zccanon::Dwell && c.args[0] <= 0)) {
            reader_ = peek;
            if (!ApplyPlannerCommand(c)) {
                failAt({ErrToolPath, c.code, kDetailMotionMode, c.line, c.id});
                return;
            }
        } else if (PassesInMotion(c)) {
            reader_ = peek;
            ApplyPlannerCommand(c);
            WindowCommand w;
            w.beforeSeq = nextSeq_;
            w.cmd = CommandSample(c);
            windowCommands_.push_back(w);
        } else {
            close(); // waits: the motion comes to rest before it
            return;
        }
    }
}

void Instance::CommitFront() {
    Segment s = window_.front();
    window_.pop_front();
    s.vs = std::min(exitSpeed_, s.vBack);
    const double next = window_.empty() ? 0.0 : window_.front().vBack;
    s.ve = std::min(next, std::sqrt(s.vs * s.vs + 2 * s.a * s.length));
    PlanProfile(s);
    s.t0 = segEnd_;
    segEnd_ += s.duration;
    exitSpeed_ = s.ve;
    seg_ = s;
    inSegment_ = true;
}

bool Instance::NextFromWindow(Sample& cmdOut, bool& isCommand, bool& failed) {
    isCommand = false;
    if (!windowCommands_.empty() &&
        (window_.empty() || windowCommands_.front().beforeSeq <= window_.front().seq)) {
        const WindowCommand w = windowCommands_.front();
        windowCommands_.pop_front();
        if (w.fails) {
            Fail(w.failure[0], w.failure[1], w.failure[2], w.failure[3], w.failure[4]);
            failed = true;
            return false;
        }
        // Due where the motion passes from the move before it to the next.
        cmdOut = w.cmd;
        cmdOut.timeMs = static_cast<int32_t>(sampleIndex_ * periodMs_);
        cmdOut.pos = window_.empty() ? pos_ : window_.front().p0;
        cmdOut.tcp = Tcp(cmdOut.pos);
        isCommand = true;
        return true;
    }
    if (window_.empty())
        return false;
    FillWindow();
    CommitFront();
    return true;
}

bool Instance::BuildMove(const zccanon::Command& c, Segment& s, bool& added,
                         std::array<int32_t, 5>* failure) {
    added = false;
    auto fail = [&](int32_t code, int32_t detail) {
        if (failure)
            *failure = {code, c.code, detail, c.line, c.id};
        else
            Fail(code, c.code, detail, c.line, c.id);
        return false;
    };
    s = Segment();
    s.code = c.code;
    s.line = c.line;
    s.p0 = pos_;
    for (int i = 0; i < kAxes; ++i)
        s.p1[i] = c.args[i];
    double dxyz = 0, dabc = 0;
    for (int i = 0; i < kAxes; ++i) {
        const double d = s.p1[i] - s.p0[i];
        (i < 3 ? dxyz : dabc) += d * d;
    }
    dxyz = std::sqrt(dxyz);
    dabc = std::sqrt(dabc);
    if (c.code == zccanon::ArcFeed) {
        const int plane = c.args[9];
        s.arc = true;
        if (plane == 18) {
            s.ax0 = 2, s.ax1 = 0, s.axN = 1;
        } else if (plane == 19) {
            s.ax0 = 1, s.ax1 = 2, s.axN = 0;
        } else {
            s.ax0 = 0, s.ax1 = 1, s.axN = 2;
        }
        s.cx = c.args[6];
        s.cy = c.args[7];
        const int turns = c.args[8];
        const double sx = s.p0[s.ax0] - s.cx, sy = s.p0[s.ax1] - s.cy;
        const double ex = s.p1[s.ax0] - s.cx, ey = s.p1[s.ax1] - s.cy;
        s.r0 = std::hypot(sx, sy);
        s.r1 = std::hypot(ex, ey);
        s.th0 = std::atan2(sy, sx);
        double d = std::atan2(ey, ex) - s.th0;
        const int extra = std::max(std::abs(turns), 1) - 1;
        if (turns >= 0) {
            while (d <= 1e-12)
                d += 2 * kPi;
            d += 2 * kPi * extra;
        } else {
            while (d >= -1e-12)
                d -= 2 * kPi;
            d -= 2 * kPi * extra;
        }
        s.dth = d;
        const double dn = s.p1[s.axN] - s.p0[s.axN];
        const double planar = 0.5 * (s.r0 + s.r1) * std::abs(d);
        s.length = std::sqrt(planar * planar + dn * dn);
        s.xyzLength = s.length;
        if (s.r0 < kEps || s.r1 < kEps)
            s.arc = false, s.length = dxyz, s.xyzLength = dxyz;
    } else {
        s.xyzLength = dxyz;
        s.length = dxyz > kEps ? dxyz : dabc;
    }
    if (s.length <= kEps) {
        pos_ = s.p1; // nothing to move: no segment
        return true;
    }

    // Velocity and acceleration along the path within every axis's limits.
    double v = Inf(), a = Inf();
    if (c.code == zccanon::Rapid) {
        if (traverse_ > 0)
            v = traverse_;
    } else if (feedMode_ == 93) {
        // Inverse time: the move takes 1/F minutes over its true path length.
        v = s.length * feedProgrammed_ / 60.0 * overridePermille_ / 1000.0;
    } else {
        v = feedUmPerS_ * overridePermille_ / 1000.0;
    }
    const bool arcMove = s.arc;
    for (int i = 0; i < kAxes; ++i) {
        const bool inPlane = arcMove && (i == s.ax0 || i == s.ax1);
        const double share = inPlane ? 1.0 : std::abs(s.p1[i] - s.p0[i]) / s.length;
        if (share < 1e-12)
            continue;
        if (!rp_.enabled[i])
            return fail(ErrUnavailableAxis, i);
        v = std::min(v, rp_.vmax[i] / share);
        a = std::min(a, rp_.amax[i] / share);
    }
    if (arcMove) {
        // Half the plane axes' acceleration for the speed change, half for the
        // turn: each axis then stays within its limit at every point.
        const double ap = std::min(rp_.amax[s.ax0], rp_.amax[s.ax1]) / 2;
        a = std::min(a, ap);
        v = std::min(v, std::sqrt(ap * std::min(s.r0, s.r1)));
    }
    if (!(v > 0) || !std::isfinite(v) || !(a > 0) || !std::isfinite(a))
        return fail(ErrToolPath, 0);
    s.v = v;
    s.a = a;
    s.stopBefore = stopNext_ || exactStopMode_ || modelMode_;
    stopNext_ = false;
    SegmentStatistics(s);
    pos_ = s.p1;
    added = true;
    return true;
}

void Instance::SegmentStatistics(const Segment& s) {
    Vec6 lo, hi;
    for (int i = 0; i < kAxes; ++i) {
        lo[i] = std::min(s.p0[i], s.p1[i]);
        hi[i] = std::max(s.p0[i], s.p1[i]);
    }
    if (s.arc) {
        // The circle's extreme points inside the swept angle.
        const double from = std::min(s.th0, s.th0 + s.dth), to = std::max(s.th0, s.th0 + s.dth);
        for (double q = std::ceil(from / (kPi / 2)) * (kPi / 2); q <= to + 1e-12; q += kPi / 2) {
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
        if (!rp_.enabled[i] || lmax <= lmin)
            continue;
        if (hi[i] > lmax + 1e-6 && lineMax[i] == 0)
            lineMax[i] = s.line;
        if (lo[i] < lmin - 1e-6 && lineMin[i] == 0)
            lineMin[i] = s.line;
    }
    if (tool_ >= 0 && tool_ < kMaxTools) {
        (fast ? stats_.toolFast : stats_.toolFeed)[tool_] += s.xyzLength;
        stats_.toolUsed[tool_] = 1;
    }
    // A straight feed move whose programmed feed asks more of an axis than it has.
    if (s.code == zccanon::LinearFeed) {
        const double feedUm =
            (feedMode_ == 93 ? s.length * feedProgrammed_ / 60.0 : feedUmPerS_) * overridePermille_ / 1000.0;
        for (int i = 0; i < kAxes; ++i) {
            const double share = std::abs(s.p1[i] - s.p0[i]) / s.length;
            const double want = feedUm * share;
            if (rp_.enabled[i] && want > rp_.vmax[i] * (1 + 1e-9) && stats_.lineSpeed[i] == 0) {
                stats_.lineSpeed[i] = s.line;
                stats_.reachedSpeed[i] = want * kToPerMinute;
            }
        }
    }
}

void Instance::ModelPoints(const Segment& s) {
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
        const double step = err >= r ? kPi / 2 : std::min(kPi / 2, 2 * std::acos(1 - err / r));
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
    s.Profile(tSec - s.t0, sp, sd, sdd);
    Vec6 p, dp, ddp;
    s.Geometry(sp, p, dp, ddp);
    out = Sample();
    out.line = s.line;
    out.code = s.dwell ? zccanon::LinearFeed : s.code;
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
    out.segmentEnd = (sampleIndex_ + 1) * periodMs_ / 1000.0 > s.t0 + s.duration + kEps;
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
        zccanon::Reader peek = reader_;
        zccanon::Command c;
        if (!peek.Next(c))
            break;
        const bool zeroDwell = c.code == zccanon::Dwell && c.args[0] <= 0;
        if (!modelMode_ && (IsMove(c.code) || IsPlannerState(c.code) || PassesInMotion(c) || zeroDwell)) {
            windowClosed_ = false;
            FillWindow();
            continue;
        }
        reader_ = peek;
        if (IsPlannerState(c.code) || zeroDwell) {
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
            d.duration = c.args[0] / 1000.0;
            d.t0 = segEnd_;
            segEnd_ += d.duration;
            seg_ = d;
            inSegment_ = !modelMode_;
            return true;
        }
        if (IsMove(c.code)) {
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
        cmdOut = CommandSample(c);
        isCommand = true;
        return true;
    }
    if (reader_.Malformed()) {
        Fail(ErrLoader);
        failed = true;
    }
    return false;
}

bool Instance::Produce(Sample& out, bool& failed) {
    failed = false;
    for (;;) {
        if (modelMode_) {
            if (modelQueuePos_ < modelQueue_.size()) {
                out = modelQueue_[modelQueuePos_++];
                return true;
            }
        } else if (inSegment_) {
            const double t = (sampleIndex_ + 1) * periodMs_ / 1000.0;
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

int32_t Instance::Fetch(Sample& out, bool cartesian, int32_t limit) {
    if (!ready_)
        return Fail(ErrNotInitialised);
    if (phase_ == Phase::Failed)
        return errorCode_;
    if (!started_ || phase_ != Phase::Running)
        return Fail(ErrProgramExecution, last_.code, 0, last_.line);
    if (waitingAck_)
        return Fail(ErrProgramExecution, last_.code, 0, last_.line);
    if (!modeChosen_) {
        modeChosen_ = true;
        modelMode_ = cartesian && rp_.forceMode == 0;
    }
    const bool realCartesian = cartesian && !modelMode_;
    const int desampling = rp_.desampling;
    const bool endsOnly = realCartesian && rp_.segmentEndsOnly;
    int32_t taken = 0;
    for (;;) {
        if (!havePending_) {
            bool failed = false;
            if (!Produce(pending_, failed)) {
                if (failed)
                    return errorCode_;
                // Nothing at all to sample: one sample at the start position.
                pending_ = Sample();
                pending_.code = zccanon::Begin;
                pending_.pos = pos_;
                pending_.tcp = Tcp(pos_);
            }
            havePending_ = true;
        }
        Sample cur = pending_;
        bool failed = false;
        pendingEnd_ = !Produce(pending_, failed);
        pendingFailed_ = failed;
        if (pendingEnd_ && !failed)
            havePending_ = false;
        const bool more = !pendingEnd_ || pendingFailed_;
        ++taken;
        bool deliver = cur.command || !more;
        if (!deliver) {
            if (realCartesian) {
                ++sinceEmitted_;
                const double dx = cur.tcp[0] - lastEmitted_[0], dy = cur.tcp[1] - lastEmitted_[1],
                             dz = cur.tcp[2] - lastEmitted_[2];
                const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (cur.segmentEnd)
                    deliver = true;
                else if (endsOnly)
                    deliver = false;
                else if (desampling == 2)
                    deliver = limit <= 1 || sinceEmitted_ >= limit;
                else if (desampling == 1)
                    deliver = true;
                else
                    deliver = limit <= 0 || dist >= limit;
            } else if (cartesian) {
                deliver = true;
            } else {
                deliver = limit <= 1 || taken >= limit;
            }
        }
        if (pendingFailed_ && !deliver)
            return errorCode_;
        if (!deliver)
            continue;
        sinceEmitted_ = 0;
        lastEmitted_[0] = cur.tcp[0], lastEmitted_[1] = cur.tcp[1], lastEmitted_[2] = cur.tcp[2];
        out = cur;
        last_ = cur;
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

int32_t Instance::Update(int32_t steps, Sample& out) {
    return Fetch(out, false, steps);
}

int32_t Instance::UpdateCartesian(int32_t points, Sample& out) {
    return Fetch(out, true, points);
}

} // namespace zcplanner
