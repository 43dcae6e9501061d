// The look-ahead: moves and the commands that pass in motion enter a window
// that slides over the program; each move's entry speed is the fastest from
// which the path can still come to rest by the window's end, and the move at
// its front runs with the speeds that leaves it.

#include "PlannerEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zcplanner {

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
                   const Cornering& c) {
    // The speed at which every axis's velocity jump fits `share` of its acceleration.
    auto within = [&](double share) {
        double v = vLimit;
        for (int i = 0; i < kAxes; ++i) {
            const double jump = std::abs(db[i] - da[i]);
            if (jump <= 1e-12 || amax[i] <= 0)
                continue;
            v = std::min(v, amax[i] * share * dt / jump);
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
    // (Without a threshold only a turn of nothing is a blend: no jump to limit.)
    if (c.cotangencyDeg > 0 && std::acos(cosTurn) * 180.0 / kPi <= c.cotangencyDeg)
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

// Bound on the commands held between the window's moves.
constexpr size_t kWindowCommandsPerMove = 4;
// Bound on the joints one stretch looks back over (a period's travel at most).
constexpr int kMaxStretchJoints = 256;
// Programs come on a 1 um grid: each point is rounded by up to half a
// micrometre an axis, so the points of a straight run lie within this (um) of
// the chord through its rounded ends.
constexpr double kGridTurnUm = 2.0;
// Lines shorter than this (um) are judged by the smooth run of pieces around
// them: up to so many pieces and so much path on either side.
constexpr double kGridSpanUm = 500.0;
constexpr int kJudgePieces = 32;
constexpr double kJudgeSideUm = 300.0;
// So few points cannot tell a curve from a corner: they must lie straight.
constexpr int kMinCurvePieces = 2;
// Moves read into the look-ahead window at a time once it is full.
constexpr size_t kRefillBatch = 64;
// Programmed moves one G64 Q run takes at most (each new one checks them all).
constexpr size_t kMaxMergedMoves = 128;

bool MovesRotary(const Segment& s) {
    for (int i = 3; i < kAxes; ++i)
        if (s.p1[i] != s.p0[i])
            return true;
    return false;
}

// A line short enough for the grid's rounding to turn it: judged by its run.
bool IsShortPiece(const Segment& s) {
    return !s.arc && !s.stopBefore && s.length < kGridSpanUm && !MovesRotary(s);
}

// The smooth curve of a run of points: the parabola through its first point
// o, its last and its middle one (u the chord, h the bulge at the middle), or
// the chord alone where so few points cannot tell a curve from a corner.
struct RunCurve {
    double o[3] = {0, 0, 0}, u[3] = {0, 0, 0}, h[3] = {0, 0, 0};
    double len2 = 0;
};

// Whether points 0..last (at(j)) lie within the grid's rounding of their
// curve. Unless every point is asked for, those near the ends and the middle
// and every few between are checked: a corner bends the points around it
// too, and a long run stays cheap.
template <class At> bool FitsRunCurve(const At& at, int last, bool everyPoint, RunCurve& c) {
    const double tol2 = kGridTurnUm * kGridTurnUm;
    const Vec6& from = at(0);
    const Vec6& to = at(last);
    c.len2 = 0;
    for (int i = 0; i < 3; ++i) {
        c.o[i] = from[i];
        c.u[i] = to[i] - from[i];
        c.len2 += c.u[i] * c.u[i];
        c.h[i] = 0;
    }
    if (!(c.len2 > 0))
        return false;
    const double inv = 1 / c.len2;
    // Offset from the chord (vector) and place along it (0..1).
    auto offset = [&](const Vec6& q, double o[3]) {
        double along = 0;
        for (int i = 0; i < 3; ++i)
            along += (q[i] - c.o[i]) * c.u[i];
        along *= inv;
        for (int i = 0; i < 3; ++i)
            o[i] = q[i] - c.o[i] - along * c.u[i];
        return along;
    };
    const int mid = last / 2;
    const bool curve = last >= 2 * kMinCurvePieces + 1;
    if (curve) {
        const double tm = offset(at(mid), c.h);
        const double bulge = 4 * tm * (1 - tm);
        if (!(bulge > 0.5))
            return false;
        for (double& x : c.h)
            x /= bulge;
    }
    const int stride = everyPoint ? 1 : std::max(1, last / 12);
    for (int j = 1; j < last; ++j) {
        if (j > 2 && j + 2 < last && std::abs(j - mid) > 2 && j % stride != 0)
            continue;
        if (curve && j == mid)
            continue;
        double o[3];
        const double t = offset(at(j), o);
        const double b = 4 * t * (1 - t);
        double e2 = 0;
        for (int i = 0; i < 3; ++i)
            e2 += (o[i] - b * c.h[i]) * (o[i] - b * c.h[i]);
        if (e2 > tol2)
            return false;
    }
    return true;
}

// Time of a trapezoid over `l` from vs to ve, at most v, accelerating at a;
// the end speeds clipped to what the length allows.
double TrapezoidTime(double l, double vs, double ve, double v, double a) {
    vs = std::min(vs, v);
    ve = std::min(ve, v);
    // An end at rest stays at rest (a root is never below 0): its root is not taken.
    if (ve != 0)
        ve = std::min(ve, std::sqrt(vs * vs + 2 * a * l));
    if (vs != 0)
        vs = std::min(vs, std::sqrt(ve * ve + 2 * a * l));
    const double vp = std::max({std::sqrt(std::min(v * v, (2 * a * l + vs * vs + ve * ve) / 2)), vs, ve});
    const double ramps = (2 * vp * vp - vs * vs - ve * ve) / (2 * a);
    return (2 * vp - vs - ve) / a + (vp > 0 ? std::max(0.0, l - ramps) / vp : 0);
}

// Takes `cut` of path off the end of s, which then ends at `at` (an arc's
// radius at its end stays).
void CutEnd(Segment& s, double cut, const Vec6& at) {
    s.p1 = at;
    if (s.arc) {
        s.dth -= (s.dth > 0 ? 1 : -1) * cut / s.r1;
        s.length = s.xyzLength = 0.5 * (s.r0 + s.r1) * std::abs(s.dth);
    } else {
        s.length -= cut;
        s.xyzLength -= cut;
    }
}

// Takes `cut` of path off the start of s, which then starts at `at`.
void CutStart(Segment& s, double cut, const Vec6& at) {
    s.p0 = at;
    if (s.arc) {
        const double turn = (s.dth > 0 ? 1 : -1) * cut / s.r0;
        s.th0 += turn;
        s.dth -= turn;
        s.length = s.xyzLength = 0.5 * (s.r0 + s.r1) * std::abs(s.dth);
    } else {
        s.length -= cut;
        s.xyzLength -= cut;
        s.runStart += cut;
    }
}

// A move beside a corner that involves an arc, in the arc's plane (its ax0,
// ax1), the corner at the origin.
struct PlanePiece {
    bool circle = false;
    double ox = 0, oy = 0, r = 0, sense = 1; // circle: centre, radius at the corner, +1 counter-clockwise
    double tx = 0, ty = 0;                   // direction of travel at the corner
    double room = 0;                         // path a rounding may take off it
};

// A rounding arc about `centre` touching the incoming move at onA and the
// outgoing one at onB, taking cutA and cutB of their paths.
struct Fillet {
    double centre[2] = {0, 0}, onA[2] = {0, 0}, onB[2] = {0, 0};
    double rho = 0, cutA = 0, cutB = 0;
};

// Where the centres at distance rho from p and from q, on the side `side`
// (+1: left of the travel), meet: up to two points. A line's lie on a line
// beside it, a circle's on a circle about its centre, smaller on the side the
// circle turns to.
int OffsetsMeet(const PlanePiece& p, const PlanePiece& q, double side, double rho, double out[2][2]) {
    auto lineCircle = [&](const PlanePiece& l, const PlanePiece& c) {
        const double r = c.r - side * c.sense * rho;
        if (!(r > 0))
            return 0;
        // From the circle's centre to a point of the line, then along it.
        const double px = -side * rho * l.ty - c.ox, py = side * rho * l.tx - c.oy;
        const double half = l.tx * px + l.ty * py, disc = half * half - (px * px + py * py - r * r);
        if (disc < 0)
            return 0;
        const double root = std::sqrt(disc);
        const double along[2] = {-half - root, -half + root};
        for (int k = 0; k < 2; ++k) {
            out[k][0] = c.ox + px + along[k] * l.tx;
            out[k][1] = c.oy + py + along[k] * l.ty;
        }
        return 2;
    };
    if (!p.circle)
        return lineCircle(p, q);
    if (!q.circle)
        return lineCircle(q, p);
    const double r1 = p.r - side * p.sense * rho, r2 = q.r - side * q.sense * rho;
    const double dx = q.ox - p.ox, dy = q.oy - p.oy, d = std::hypot(dx, dy);
    if (!(r1 > 0) || !(r2 > 0) || !(d > 0) || d > r1 + r2 || d < std::abs(r1 - r2))
        return 0;
    const double along = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, r1 * r1 - along * along));
    const double bx = p.ox + along * dx / d, by = p.oy + along * dy / d;
    out[0][0] = bx - h * dy / d, out[0][1] = by + h * dx / d;
    out[1][0] = bx + h * dy / d, out[1][1] = by - h * dx / d;
    return 2;
}

// Where a circle about c tangent to p touches it, and the path of p between
// there and the corner; false unless that lies on the part next to the corner
// that a rounding may take.
bool Touch(const PlanePiece& p, bool incoming, const double c[2], double on[2], double& cut) {
    if (!p.circle) {
        const double along = c[0] * p.tx + c[1] * p.ty;
        on[0] = along * p.tx;
        on[1] = along * p.ty;
        cut = incoming ? -along : along;
    } else {
        const double dx = c[0] - p.ox, dy = c[1] - p.oy, n = std::hypot(dx, dy);
        if (!(n > 0))
            return false;
        on[0] = p.ox + p.r * dx / n;
        on[1] = p.oy + p.r * dy / n;
        // The turn about the centre from there to the corner.
        const double ux = on[0] - p.ox, uy = on[1] - p.oy;
        const double turn = std::atan2(-ux * p.oy + uy * p.ox, -ux * p.ox - uy * p.oy);
        cut = (incoming ? turn : -turn) * p.sense * p.r;
    }
    return cut > 0 && cut <= p.room;
}

// Distance of x to the part of p between `on` and the corner.
double DistanceToPart(const PlanePiece& p, const double on[2], const double x[2]) {
    if (!p.circle) {
        const double l2 = on[0] * on[0] + on[1] * on[1];
        const double k = l2 > 0 ? std::clamp((x[0] * on[0] + x[1] * on[1]) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(x[0] - k * on[0], x[1] - k * on[1]);
    }
    // (The part is at most a quarter of the circle.)
    const double ux = on[0] - p.ox, uy = on[1] - p.oy, qx = x[0] - p.ox, qy = x[1] - p.oy;
    const double toX = std::atan2(ux * qy - uy * qx, ux * qx + uy * qy);
    const double toCorner = std::atan2(-ux * p.oy + uy * p.ox, -ux * p.ox - uy * p.oy);
    if (toX * toCorner >= 0 && std::abs(toX) <= std::abs(toCorner))
        return std::abs(std::hypot(qx, qy) - p.r);
    return std::min(std::hypot(x[0] - on[0], x[1] - on[1]), std::hypot(x[0], x[1]));
}

// How far the rounding arc strays from the parts of the moves it replaces:
// at points along it and where it passes nearest the corner (infinite when it
// does not turn the corner's way).
double Stray(const PlanePiece& a, const PlanePiece& b, const Fillet& f, double side) {
    const double sx = f.onA[0] - f.centre[0], sy = f.onA[1] - f.centre[1];
    const double ex = f.onB[0] - f.centre[0], ey = f.onB[1] - f.centre[1];
    const double sweep = std::atan2(sx * ey - sy * ex, sx * ex + sy * ey);
    if (!(sweep * side > 0))
        return std::numeric_limits<double>::infinity();
    const double from = std::atan2(sy, sx);
    auto strayAt = [&](double th) {
        const double x[2] = {f.centre[0] + f.rho * std::cos(th), f.centre[1] + f.rho * std::sin(th)};
        return std::min(DistanceToPart(a, f.onA, x), DistanceToPart(b, f.onB, x));
    };
    constexpr int kSteps = 8;
    double most = 0;
    for (int k = 1; k < kSteps; ++k)
        most = std::max(most, strayAt(from + sweep * k / kSteps));
    const double nearest = std::remainder(std::atan2(-f.centre[1], -f.centre[0]) - from, 2 * kPi);
    if (nearest * sweep > 0 && std::abs(nearest) < std::abs(sweep))
        most = std::max(most, strayAt(from + nearest));
    return most;
}

// The widest rounding arc between a and b (the corner at the origin) that
// strays at most `budget` from them and takes at most their room.
bool FilletWithin(const PlanePiece& a, const PlanePiece& b, double budget, Fillet& best) {
    const double cross = a.tx * b.ty - a.ty * b.tx, dot = a.tx * b.tx + a.ty * b.ty;
    const double half = std::atan2(std::abs(cross), dot) / 2;
    if (!(budget > 0) || !(half > 0))
        return false;
    const double side = cross > 0 ? 1 : -1;
    // Start from the radius that rounds two lines with these directions; the
    // stray grows about in proportion with it.
    double rho = std::min(budget / (1 / std::cos(half) - 1), std::min(a.room, b.room) / std::tan(half));
    const double aim = 0.99 * budget;
    best.rho = 0;
    for (int k = 0; k < 12 && rho > 1e-3; ++k) {
        double centres[2][2];
        const int n = OffsetsMeet(a, b, side, rho, centres);
        int pick = -1; // the centre nearest the corner
        for (int j = 0; j < n; ++j)
            if (pick < 0 ||
                std::hypot(centres[j][0], centres[j][1]) < std::hypot(centres[pick][0], centres[pick][1]))
                pick = j;
        Fillet f;
        f.rho = rho;
        bool touches = pick >= 0;
        if (touches) {
            f.centre[0] = centres[pick][0], f.centre[1] = centres[pick][1];
            touches = Touch(a, true, f.centre, f.onA, f.cutA) && Touch(b, false, f.centre, f.onB, f.cutB);
        }
        if (!touches) {
            if (best.rho > 0)
                break; // grown past the room: keep the last that fitted
            rho /= 2;
            continue;
        }
        const double stray = Stray(a, b, f, side);
        if (!std::isfinite(stray)) {
            if (best.rho > 0)
                break;
            rho /= 2;
            continue;
        }
        if (stray <= aim) {
            best = f;
            if (stray >= 0.97 * aim)
                break;
        }
        const double next = rho * std::min(2.0, aim / std::max(stray, 1e-9));
        if (stray <= aim && next <= rho * 1.001)
            break;
        rho = next;
    }
    return best.rho > 0;
}

// The speed at which the joints of lines through runs like this one would
// pass should the runs follow a curve. Points up to d off a chord of length L
// make a parabola that turns by 8 d / L from one chord to the next, twice that
// next to a chord up to three times as long; the jump may fall on any axis as
// the curve turns, and must keep within its `share` of the axis's
// acceleration over one period.
template <class At>
double GatheredTurnSpeed(const At& at, int last, const RunCurve& c, const Vec6& amax, double share, double dt,
                         double vLimit) {
    double d2 = 0;
    for (int j = 1; j < last; ++j) {
        const Vec6& q = at(j);
        double along = 0;
        for (int i = 0; i < 3; ++i)
            along += (q[i] - c.o[i]) * c.u[i];
        along /= c.len2;
        double o2 = 0;
        for (int i = 0; i < 3; ++i) {
            const double o = q[i] - c.o[i] - along * c.u[i];
            o2 += o * o;
        }
        d2 = std::max(d2, o2);
    }
    const double turn = 16 * std::sqrt(d2 / c.len2);
    double v = vLimit;
    for (int i = 0; i < 3; ++i)
        if (turn > 0 && amax[i] > 0)
            v = std::min(v, amax[i] * share * dt / turn);
    return v;
}

} // namespace

bool IsMoveCode(int32_t code) {
    return code == zccanon::LinearFeed || code == zccanon::ArcFeed || code == zccanon::Rapid;
}

bool SetsPlannerState(int32_t code) {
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

bool Instance::ApplyPlannerCommand(const zccanon::Command& c) {
    switch (c.code) {
    case zccanon::ExactStop:
        stopNext_ = true;
        break;
    case zccanon::MotionControl:
        if (c.argc < 1 || (c.args[0] != 61 && c.args[0] != 611 && c.args[0] != 64))
            return false;
        exactStopMode_ = c.args[0] == 61;
        blendTolerance_ = c.args[0] == 64 && c.argc >= 2 ? std::max(0, c.args[1]) : 0;
        mergeTolerance_ = c.args[0] == 64 && c.argc >= 3 ? std::max(0, c.args[2]) : 0;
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

// Joints closer together than one period: the velocity jumps of every stretch
// of joints up to this one add up. A stretch that fits in one period keeps its
// net jump within the corner budget of one period; a longer one keeps its mean
// acceleration within the budget. A zig-zag's jumps cancel, a curve's add up.
double Instance::StretchSpeed(const Segment& b, const Vec6& db, double vLimit, const Vec6& budget,
                              double dt) const {
    double v = vLimit;
    if (window_.empty() || window_.back().seq != b.seq - 1)
        return v;
    const double reach = vLimit * dt;
    double span = 0; // path from the stretch's first joint to this one
    int joints = 0;
    for (size_t q = window_.size(); q-- > 1;) {
        const Segment& after = window_[q];
        if (after.cap <= 0)
            break; // the motion stops there
        span += after.length;
        const Vec6 dEnd = EndDirection(window_[q - 1]);
        // Looked back as far as allowed but not a period's travel: the joints
        // before are taken to turn alike, so the mean acceleration counts.
        const bool lastLook = ++joints >= kMaxStretchJoints && span <= reach;
        for (int i = 0; i < kAxes; ++i) {
            const double net = std::abs(db[i] - dEnd[i]);
            if (net <= 1e-12 || budget[i] <= 0)
                continue;
            const double inPeriod = budget[i] * dt / net;
            const bool fits = inPeriod * dt >= span && !lastLook;
            v = std::min(v, fits ? inPeriod : std::sqrt(budget[i] * span / net));
        }
        // Far enough: every stretch beyond spans more than a period at any speed.
        if (span > reach || lastLook)
            break;
    }
    return v;
}

Vec6 Instance::StretchJump(const Segment& b, const Vec6& db, double reach) const {
    Vec6 net{};
    if (window_.empty() || window_.back().seq != b.seq - 1)
        return net;
    double span = 0;
    int joints = 0;
    for (size_t q = window_.size(); q-- > 0;) {
        const Vec6 dEnd = EndDirection(window_[q]);
        for (int i = 0; i < kAxes; ++i)
            net[i] = std::max(net[i], std::abs(db[i] - dEnd[i]));
        const Segment& after = window_[q];
        span += after.length;
        if (q == 0 || after.cap <= 0 || span > reach || ++joints >= kMaxStretchJoints)
            break;
    }
    return net;
}

Vec6 Instance::StartDirection(const Segment& s) {
    if (!s.arc)
        return s.dir;
    Vec6 p, d, dd;
    s.Geometry(0, p, d, dd);
    return d;
}

Vec6 Instance::EndDirection(const Segment& s) {
    if (!s.arc)
        return s.dir;
    Vec6 p, d, dd;
    s.Geometry(s.length, p, d, dd);
    return d;
}

void Instance::JudgeDirection(Segment& s) const {
    s.judgedOver = 0;
    if (s.arc)
        return;
    for (int i = 0; i < kAxes; ++i) {
        // An axis that stays: its own difference (of its sign), without a division.
        const double d = s.p1[i] - s.p0[i];
        s.dir[i] = d == 0 && s.length > 0 ? d : d / s.length;
    }
    s.shortPiece = IsShortPiece(s);
    if (!s.shortPiece)
        return;
    // The points of the run around it: behind (its start, then the starts of
    // the pieces of its kind in the window before it) and ahead (its end, then
    // the ends of the pieces queued after it), as far as either side reaches.
    // (Only the entries up to nb and na are ever read.)
    std::array<const Vec6*, kJudgePieces + 1> back, ahead;
    back[0] = &s.p0;
    ahead[0] = &s.p1;
    int nb = 0, na = 0;
    double span = 0;
    if (!window_.empty() && window_.back().seq == s.seq - 1)
        for (size_t q = window_.size(); q-- > 0 && nb < kJudgePieces && span < kJudgeSideUm;) {
            const Segment& w = window_[q];
            if (!w.shortPiece || w.code != s.code)
                break;
            back[++nb] = &w.p0;
            span += w.length;
            if (w.cap <= 0)
                break; // the motion stops at its start
        }
    span = 0;
    // (Judged where it waits at the queue's front: the pieces after it.)
    for (size_t q = !ahead_.empty() && &ahead_.front() == &s ? 1 : 0;
         q < ahead_.size() && na < kJudgePieces && span < kJudgeSideUm; ++q) {
        const Segment& w = ahead_[q];
        if (!w.shortPiece || w.code != s.code)
            break;
        ahead[++na] = &w.p1;
        span += w.length;
    }
    // The span of kb pieces behind and ka ahead holds when every point lies
    // within the rounding of its curve (a straight run, or a curve).
    RunCurve curve;
    auto holds = [&](int kb, int ka) {
        auto at = [&](int j) -> const Vec6& { return j <= kb ? *back[kb - j] : *ahead[j - kb - 1]; };
        return FitsRunCurve(at, kb + ka + 1, false, curve);
    };
    // The widest even span that holds: along a run one piece wider than the
    // last line's, else narrower until it holds.
    const int most = std::min(nb, na);
    const int previous = !window_.empty() && window_.back().seq == s.seq - 1 ? window_.back().judgedOver : 0;
    int best = std::min(previous + 1, most), checked = best;
    if (best > 0 && !holds(best, best)) {
        int fails = best--;
        for (int step = 1; best > 0 && !holds(checked = best, best); step *= 2) {
            fails = best;
            best = std::max(0, best - step);
        }
        while (fails - best > 1) {
            const int mid = (best + fails) / 2;
            (holds(checked = mid, mid) ? best : fails) = mid;
        }
    }
    s.judgedOver = best;
    // Where one side ends sooner (a corner, a stop, a command between moves,
    // the queue's end), the other may reach further: a wider span weighs the
    // rounding less, and the tangent at the piece keeps it free of lag.
    int kb = best, ka = best;
    for (const bool aheadSide : {true, false}) {
        const int room = aheadSide ? na : nb;
        auto widened = [&](int k) { return aheadSide ? holds(kb, k) : holds(k, ka); };
        int far = best, fails = room + 1;
        for (int step = 1; far < room; step *= 2) {
            const int next = std::min(room, far + step);
            if (!widened(next)) {
                fails = next;
                break;
            }
            far = next;
        }
        while (fails <= room && fails - far > 1) {
            const int mid = (far + fails) / 2;
            (widened(mid) ? far : fails) = mid;
        }
        if (far > best) {
            (aheadSide ? ka : kb) = far;
            checked = -1;
            break; // one side is enough
        }
    }
    if (kb + ka == 0)
        return;
    if (checked != best || kb != best || ka != best)
        holds(kb, ka);
    // The parabola's tangent at the middle of the piece: with the same pieces
    // on either side it is the chord, so a curve's joints are judged without
    // lag however far its run reaches, and the rounding of the far ends
    // weighs little.
    double t = 0;
    for (int i = 0; i < 3; ++i)
        t += (0.5 * (s.p0[i] + s.p1[i]) - curve.o[i]) * curve.u[i];
    t /= curve.len2;
    double d[3], n = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = curve.u[i] + 4 * (1 - 2 * t) * curve.h[i];
        n += d[i] * d[i];
    }
    n = std::sqrt(n);
    if (!(n > 0))
        return;
    for (int i = 0; i < 3; ++i)
        s.dir[i] = d[i] / n;
}

bool Instance::PassesFasterThanStop(const Segment& a, const Segment& b, double v, double use) const {
    // a starts no faster than its corner allows; b's end is not known yet: it
    // is taken to end as this corner does (a path of like corners).
    const double aUse = std::max(a.cornerUse, use);
    const double pass = TrapezoidTime(a.length, a.cap, v, a.v, a.aFull * (1 - aUse)) +
                        TrapezoidTime(b.length, v, v, b.v, b.aFull * (1 - use));
    const double stop = TrapezoidTime(a.length, a.cap, 0, a.v, a.aFull * (1 - a.cornerUse)) +
                        TrapezoidTime(b.length, 0, 0, b.v, b.aFull);
    return pass <= stop;
}

// The speed at the joint of two moves (0 where the second must start at rest).
double Instance::JunctionVelocity(const Segment& a, const Segment& b, double& use) const {
    use = 0;
    if (b.stopBefore || (a.code != b.code && (a.code == zccanon::Rapid || b.code == zccanon::Rapid)))
        return 0;
    const Vec6 da = EndDirection(a), db = StartDirection(b);
    double jump = 0;
    for (int i = 0; i < kAxes; ++i)
        jump = std::max(jump, std::abs(db[i] - da[i]));
    const double vLimit = std::min(a.v, b.v);
    if (jump <= 1e-12)
        return vLimit; // straight on or tangent: no velocity jump
    Vec6 share;
    for (int i = 0; i < kAxes; ++i)
        share[i] = rp_.amax[i] * kCornerShare;
    const double dt = periodMs_ / 1000.0;
    double v = CornerSpeed(da, db, vLimit, share, dt, cornering_);
    v = std::min(v, StretchSpeed(b, db, vLimit, share, dt));
    // The share of each axis's acceleration the jump takes at speed `at`: a
    // corner passed below its budget (a joint that is nearly tangent) leaves
    // the moves beside it more. Joints within one period add up: the
    // stretch's net jump counts, so a curve of short moves takes its turn and
    // a straight run of them (judged on the grid) next to nothing.
    auto jumpUse = [&](double at) {
        const Vec6 net = StretchJump(b, db, at * dt);
        double taken = 0;
        for (int i = 0; i < kAxes; ++i)
            if (rp_.amax[i] > 0)
                taken = std::max(taken, at * net[i] / dt / rp_.amax[i]);
        return std::min(taken, kCornerShare);
    };
    // An arc keeps its turn within what the jump leaves of its plane's
    // acceleration. The jump takes no more than at the arc's own speed limit,
    // so a joint that is all but tangent (a rounding arc's, or a compiled
    // arc's whose end radii differ by the rounding) leaves the arc nearly all.
    if (a.arc || b.arc) {
        double most = v;
        for (const Segment* s : {&a, &b})
            if (s->arc)
                most = std::min(most, std::sqrt(ArcPlaneAcceleration(*s) / 2 * std::min(s->r0, s->r1)));
        const double left = 1 - jumpUse(most);
        for (const Segment* s : {&a, &b})
            if (s->arc)
                v = std::min(v, std::sqrt(ArcPlaneAcceleration(*s) / 2 * left * std::min(s->r0, s->r1)));
    }
    if (!(v > 0))
        return 0;
    use = jumpUse(v);
    // Stopping with the whole acceleration beside it may be sooner.
    if (use > 0 && !window_.empty() && window_.back().seq == b.seq - 1 &&
        !PassesFasterThanStop(window_.back(), b, v, use)) {
        use = 0;
        return 0;
    }
    return v;
}

void Instance::AppendToWindow(Segment& s) {
    s.seq = nextSeq_++;
    s.aFull = s.a;
    double use = 0;
    s.cap = haveLastBuilt_ ? JunctionVelocity(window_.empty() ? seg_ : window_.back(), s, use) : 0;
    const double reduced = 1 - kCornerShare;
    if (use > 0) {
        s.cornerUse = use;
        s.a = s.aFull * (1 - use);
        if (!window_.empty() && window_.back().seq == s.seq - 1 && window_.back().cornerUse < use) {
            window_.back().cornerUse = use;
            window_.back().a = window_.back().aFull * (1 - use);
        }
    }
    haveLastBuilt_ = true;
    // Until the move after it is known, it may still end at a corner: its room
    // to stop counts with the corner's share taken, so that no entry speed
    // ever has to come down again.
    s.vBack = std::min(s.cap, std::sqrt(2 * s.aFull * reduced * s.length));
    window_.push_back(s);
    ++unpropagated_;
}

bool Instance::RoundingArc(const Segment& a, const Segment& b, const Vec6& from, const Vec3& t,
                           const Vec3& centre, const Vec6& to, Segment& arc) const {
    arc = Segment();
    arc.code = b.code;
    arc.line = b.line;
    arc.arc = arc.blend = true;
    arc.p0 = from;
    arc.p1 = to;
    double r = 0;
    for (int i = 0; i < 3; ++i) {
        arc.e1[i] = from[i] - centre[i];
        r += arc.e1[i] * arc.e1[i];
    }
    r = std::sqrt(r);
    if (!(r > 1e-3))
        return false;
    double along = 0;
    for (int i = 0; i < 3; ++i) {
        arc.e1[i] /= r;
        along += t[i] * arc.e1[i];
    }
    double n = 0;
    for (int i = 0; i < 3; ++i) {
        arc.e2[i] = t[i] - along * arc.e1[i];
        n += arc.e2[i] * arc.e2[i];
    }
    n = std::sqrt(n);
    if (!(n > 0.5))
        return false;
    double x = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        arc.e2[i] /= n;
        x += (to[i] - centre[i]) * arc.e1[i];
        y += (to[i] - centre[i]) * arc.e2[i];
    }
    arc.dth = std::atan2(y, x);
    if (!(arc.dth > 0))
        return false;
    arc.r0 = arc.r1 = r;
    arc.length = arc.xyzLength = r * arc.dth;
    int axis = 0;
    return PathLimits(arc, std::min(a.v, b.v), axis);
}

bool Instance::RoundLines(const Segment& a, const Segment& b, const Vec3& u, const Vec3& w, double turn,
                          Segment& arc, double& cutA, double& cutB) const {
    // The arc's middle lies r (1 / cos(half) - 1) from the corner; it meets the
    // moves d = r tan(half) before and after it, at most halfway along either.
    const double half = turn / 2;
    const double rTol = blendTolerance_ / (1 / std::cos(half) - 1);
    const double d = std::min({rTol * std::tan(half), a.length / 2, b.length / 2});
    const double r = d / std::tan(half);
    if (!(r > 1e-3))
        return false;
    Vec6 from = a.p1, to = b.p0;
    Vec3 centre{}, inward{};
    double n = 0;
    for (int i = 0; i < 3; ++i) {
        from[i] = a.p1[i] - u[i] * d;
        to[i] = b.p0[i] + w[i] * d;
        inward[i] = w[i] - u[i];
        n += inward[i] * inward[i];
    }
    n = std::sqrt(n);
    for (int i = 0; i < 3; ++i)
        centre[i] = a.p1[i] + inward[i] / n * r / std::cos(half);
    cutA = cutB = d;
    return RoundingArc(a, b, from, u, centre, to, arc);
}

bool Instance::RoundInArcPlane(const Segment& a, const Segment& b, Segment& arc, double& cutA,
                               double& cutB) const {
    const Segment& planar = a.arc ? a : b;
    if (a.arc && b.arc && (a.ax0 != b.ax0 || a.ax1 != b.ax1))
        return false;
    const int ax0 = planar.ax0, ax1 = planar.ax1, axN = planar.axN;
    const Vec6& corner = a.p1;
    // A compiled arc's end radii differ by the grid's rounding: its path
    // strays that much from the circle the rounding touches.
    double slack = 0;
    auto piece = [&](const Segment& s, bool incoming, PlanePiece& p) {
        if (s.p1[axN] != s.p0[axN])
            return false; // a helix, or a line leaving the plane
        if (!s.arc) {
            p.tx = (s.p1[ax0] - s.p0[ax0]) / s.length;
            p.ty = (s.p1[ax1] - s.p0[ax1]) / s.length;
            p.room = s.length / 2;
            return true;
        }
        slack = std::max(slack, std::abs(s.r1 - s.r0));
        p.circle = true;
        p.ox = s.cx - corner[ax0];
        p.oy = s.cy - corner[ax1];
        p.r = incoming ? s.r1 : s.r0;
        p.sense = s.dth > 0 ? 1 : -1;
        p.tx = p.sense * p.oy / p.r;
        p.ty = -p.sense * p.ox / p.r;
        p.room = std::min(s.length / 2, p.r * kPi / 2);
        return true;
    };
    PlanePiece pa, pb;
    if (!piece(a, true, pa) || !piece(b, false, pb))
        return false;
    Fillet f;
    if (!FilletWithin(pa, pb, blendTolerance_ - slack, f))
        return false;
    auto place = [&](const double q[2]) {
        Vec6 p = corner;
        p[ax0] += q[0];
        p[ax1] += q[1];
        return p;
    };
    Vec3 centre{corner[0], corner[1], corner[2]}, t{};
    centre[ax0] += f.centre[0];
    centre[ax1] += f.centre[1];
    // Heading along a where the arc leaves it.
    if (pa.circle) {
        t[ax0] = -pa.sense * (f.onA[1] - pa.oy) / pa.r;
        t[ax1] = pa.sense * (f.onA[0] - pa.ox) / pa.r;
    } else {
        t[ax0] = pa.tx;
        t[ax1] = pa.ty;
    }
    cutA = f.cutA;
    cutB = f.cutB;
    return RoundingArc(a, b, place(f.onA), t, centre, place(f.onB), arc);
}

bool Instance::BlendCorner(Segment& b) {
    if (blendTolerance_ <= 0 || b.stopBefore || window_.empty())
        return false;
    Segment& a = window_.back();
    if (a.seq != nextSeq_ - 1 || a.blend || a.length <= 0 || b.length <= 0)
        return false;
    // Rapids are rounded with rapids only: between a rapid and a feed move the
    // motion stops. P bounds the tool centre's path, while how far a rotary
    // axis's turn carries the work piece under it depends on where the work
    // lies from the axis: a corner of rotary moves is passed exactly.
    if ((a.code == zccanon::Rapid) != (b.code == zccanon::Rapid) || MovesRotary(a) || MovesRotary(b))
        return false;
    // The directions the path takes at the corner (a line's is its chord).
    Vec6 at, da, db, dd;
    a.Geometry(a.length, at, da, dd);
    b.Geometry(0, at, db, dd);
    Vec3 u{}, w{};
    double nu = 0, nw = 0;
    for (int i = 0; i < 3; ++i) {
        u[i] = da[i], w[i] = db[i];
        nu += u[i] * u[i];
        nw += w[i] * w[i];
    }
    nu = std::sqrt(nu), nw = std::sqrt(nw);
    if (!(nu > 0) || !(nw > 0))
        return false;
    double dot = 0;
    for (int i = 0; i < 3; ++i) {
        u[i] /= nu, w[i] /= nw;
        dot += u[i] * w[i];
        // A joint that only the grid's rounding turns is judged on its run, not rounded.
        if (!b.arc && std::abs(b.dir[i] - w[i]) > 1e-12)
            return false;
    }
    const double turn = std::acos(std::clamp(dot, -1.0, 1.0));
    if (turn < 1e-4 || turn > kPi - 1e-3)
        return false; // straight on, tangent, or back the same way
    // A turn the grid's rounding could make is no corner to round: a curve of
    // short pieces would turn into a chain of tight arcs.
    if (turn <= std::asin(std::min(1.0, kGridTurnUm / std::min(a.length, b.length))))
        return false;
    Segment arc;
    double cutA = 0, cutB = 0;
    const bool found = a.arc || b.arc ? RoundInArcPlane(a, b, arc, cutA, cutB)
                                      : RoundLines(a, b, u, w, turn, arc, cutA, cutB);
    if (!found)
        return false;
    // Rounded only when that is sooner than stopping at the corner, even
    // should the move after it end at rest.
    const double rounded = TrapezoidTime(a.length - cutA, a.cap, arc.v, a.v, a.a) + arc.length / arc.v +
                           TrapezoidTime(b.length - cutB, arc.v, 0, b.v, b.a);
    const double stopped =
        TrapezoidTime(a.length, a.cap, 0, a.v, a.a) + TrapezoidTime(b.length, 0, 0, b.v, b.a);
    if (!(rounded < stopped))
        return false;
    CutEnd(a, cutA, arc.p0);
    CutStart(b, cutB, arc.p1);
    AppendToWindow(arc);
    return true;
}

bool Instance::ExtendRun(const Segment& s) {
    const Segment& r = run_;
    if (!haveRun_ || mergeTolerance_ <= 0 || feedMode_ == 93 || s.code != zccanon::LinearFeed ||
        r.code != zccanon::LinearFeed || s.arc || r.arc || s.stopBefore || MovesRotary(s) || MovesRotary(r) ||
        runPieces_.size() > kMaxMergedMoves)
        return false;
    double u[3], len = 0;
    for (int i = 0; i < 3; ++i) {
        u[i] = s.p1[i] - r.p0[i];
        len += u[i] * u[i];
    }
    len = std::sqrt(len);
    if (!(len > kEps))
        return false;
    for (double& c : u)
        c /= len;
    // Every programmed point within Q of the line, passed in order along it:
    // a move that turns back on the line is no part of a straight run.
    const double tol2 = mergeTolerance_ * mergeTolerance_;
    double before = 0;
    auto onLine = [&](const double* pt) {
        double along = 0, d2 = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = pt[i] - r.p0[i];
            along += d * u[i];
            d2 += d * d;
        }
        if (along < before || d2 - along * along > tol2)
            return false;
        before = along;
        return true;
    };
    for (const Segment& piece : runPieces_)
        if (!onLine(piece.p1.data()))
            return false;
    if (before > len)
        return false;
    runPieces_.push_back(s);
    run_.p1 = s.p1;
    run_.length = run_.xyzLength = len;
    int axis = 0;
    PathLimits(run_, feedUmPerS_ * overridePermille_ / 1000.0, axis); // its axes moved already
    return true;
}

void Instance::Enter(Segment& s) {
    s.seq = nextSeq_; // as it will enter, for judging its joint
    JudgeDirection(s);
    BlendCorner(s);
    AppendToWindow(s);
}

void Instance::EnterQueued(Segment& s) {
    Enter(s);
    for (int k = 0; k < s.marks; ++k) {
        aheadMarks_.front().seq = s.seq;
        lineMarks_.push_back(aheadMarks_.front());
        aheadMarks_.pop_front();
    }
}

void Instance::Queue(Segment& s) {
    // A short piece enters once the pieces after it that judge it are read;
    // anything else ends the queue's run.
    s.shortPiece = IsShortPiece(s);
    if (!s.shortPiece || (!ahead_.empty() && ahead_.back().code != s.code)) {
        FlushAhead();
        if (!s.shortPiece) {
            EnterQueued(s);
            return;
        }
    }
    ahead_.push_back(s);
    if (ahead_.size() > static_cast<size_t>(kJudgePieces)) {
        EnterQueued(ahead_.front());
        ahead_.pop_front();
    }
}

void Instance::FlushAhead() {
    while (!ahead_.empty()) {
        EnterQueued(ahead_.front());
        ahead_.pop_front();
    }
}

void Instance::FlushPending() {
    FlushRun();
    FlushAhead();
}

void Instance::FlushRun() {
    if (!haveRun_)
        return;
    haveRun_ = false;
    // One line through the run straightens pieces that zig-zag about it, but
    // gathers the turns of pieces along a curve into sharper joints. Pieces
    // within the grid's rounding of a smooth curve therefore run as
    // programmed (their joints pass at the curve's own speed, short ones
    // judged by their run), unless the line is long and lies so near its
    // points that even a curve's turn between two such lines would not slow it.
    const int pieces = static_cast<int>(runPieces_.size());
    const auto at = [&](int j) -> const Vec6& { return j == 0 ? run_.p0 : runPieces_[j - 1].p1; };
    RunCurve curve;
    const bool smooth = pieces > 1 && FitsRunCurve(at, pieces, true, curve);
    const double share = kCornerShare * cornering_.corner, dt = periodMs_ / 1000.0;
    if (smooth &&
        (IsShortPiece(run_) || GatheredTurnSpeed(at, pieces, curve, rp_.amax, share, dt, run_.v) < run_.v)) {
        for (Segment& piece : runPieces_)
            Queue(piece);
        runPieces_.clear();
        return;
    }
    // Each programmed point is passed where it lies along the run's line (a
    // blend that takes the run's start leaves these places as they are).
    const double len = run_.length;
    double u[3];
    for (int i = 0; i < 3; ++i)
        u[i] = (run_.p1[i] - run_.p0[i]) / run_.length;
    run_.marks = pieces - 1;
    for (int k = 0; k + 1 < pieces; ++k) {
        double along = 0;
        for (int i = 0; i < 3; ++i)
            along += (runPieces_[k].p1[i] - run_.p1[i]) * u[i];
        aheadMarks_.push_back({0, std::clamp(len + along, 0.0, len), runPieces_[k + 1].line});
    }
    runPieces_.clear();
    Queue(run_);
}

void Instance::PropagateBack() {
    // The moves read since the last pass each raise the entries behind them;
    // before those, the pass ends where nothing changes.
    const size_t fresh = std::min(unpropagated_, window_.size());
    unpropagated_ = 0;
    for (size_t i = window_.size() - 1; i-- > 0;) {
        Segment& w = window_[i];
        const double next = window_[i + 1].vBack;
        const double v = std::min(w.cap, std::sqrt(next * next + 2 * w.a * w.length));
        if (v <= w.vBack) {
            if (i + fresh < window_.size())
                break; // nothing before it changes either
            continue;
        }
        w.vBack = v;
    }
}

void Instance::FillWindow() {
    // Refilled in batches: the entries behind the new moves are raised once
    // a batch, not once a move.
    const size_t size = static_cast<size_t>(lookAhead_);
    if (!window_.empty() && window_.size() + std::min<size_t>(kRefillBatch, size / 4) > size)
        return;
    const size_t maxCommands = kWindowCommandsPerMove * static_cast<size_t>(lookAhead_) + 16;
    auto close = [&] {
        FlushPending();
        windowClosed_ = true;
        // The last move stops there without a corner at its end.
        if (window_.empty())
            return;
        Segment& b = window_.back();
        b.vBack = std::min(b.cap, std::sqrt(2 * b.a * b.length));
        unpropagated_ = std::max<size_t>(unpropagated_, 1);
        PropagateBack();
    };
    auto failAt = [&](const std::array<int32_t, 5>& failure) {
        FlushPending();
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
        if (IsMoveCode(c.code)) {
            reader_ = peek;
            Segment s;
            bool added = false;
            std::array<int32_t, 5> failure{};
            if (!BuildMove(c, s, added, &failure)) {
                failAt(failure);
                return;
            }
            if (added && !ExtendRun(s)) {
                FlushRun();
                if (mergeTolerance_ > 0) {
                    run_ = s; // may start a straight run
                    runPieces_.assign(1, s);
                    haveRun_ = true;
                } else {
                    Queue(s);
                }
            }
        } else if (SetsPlannerState(c.code) || (c.code == zccanon::Dwell && c.args[0] <= 0)) {
            reader_ = peek;
            FlushPending(); // a run ends at anything between its moves
            if (!ApplyPlannerCommand(c)) {
                failAt({ErrToolPath, c.code, kDetailMotionMode, c.line, c.id});
                return;
            }
        } else if (PassesInMotion(c)) {
            reader_ = peek;
            FlushPending();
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
    seg_ = window_.front();
    window_.pop_front();
    Segment& s = seg_;
    s.vs = std::min(exitSpeed_, s.vBack);
    const double next = window_.empty() ? 0.0 : window_.front().vBack;
    s.ve = std::min(next, std::sqrt(s.vs * s.vs + 2 * s.a * s.length));
    PlanProfile(s);
    s.t0 = segEnd_;
    segEnd_ += s.duration;
    exitSpeed_ = s.ve;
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
    if (unpropagated_ > 0)
        PropagateBack();
    CommitFront();
    return true;
}

double Instance::ArcPlaneAcceleration(const Segment& s) const {
    if (!s.blend)
        return std::min(rp_.amax[s.ax0], rp_.amax[s.ax1]);
    double a = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        const double part = std::hypot(s.e1[i], s.e2[i]);
        if (part > 1e-12)
            a = std::min(a, rp_.amax[i] / part);
    }
    return a;
}

void Instance::AxisShares(const Segment& s, Vec6& share) {
    // A programmed arc's plane axes up to all of it, a rounding arc's axes
    // their part in its plane.
    if (s.blend) {
        for (int i = 0; i < kAxes; ++i)
            share[i] = i < 3 ? std::hypot(s.e1[i], s.e2[i]) : 0.0;
    } else {
        // (An axis that stays has no share: 0 whatever the length, no division.)
        for (int i = 0; i < kAxes; ++i) {
            const double d = s.p1[i] - s.p0[i];
            share[i] = d == 0 && s.length > 0 ? 0.0 : std::abs(d) / s.length;
        }
        if (s.arc)
            share[s.ax0] = share[s.ax1] = 1.0;
    }
}

bool Instance::PathLimits(Segment& s, double v, int& axis) const {
    Vec6 share;
    AxisShares(s, share);
    return PathLimits(s, share, v, axis);
}

bool Instance::PathLimits(Segment& s, const Vec6& share, double v, int& axis) const {
    double a = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kAxes; ++i) {
        if (share[i] < 1e-12)
            continue;
        if (!rp_.enabled[i]) {
            axis = i;
            return false;
        }
        v = std::min(v, rp_.vmax[i] / share[i]);
        a = std::min(a, rp_.amax[i] / share[i]);
    }
    if (s.arc) {
        // Half the plane axes' acceleration for the speed change, half for the
        // turn: each axis then stays within its limit at every point.
        const double ap = ArcPlaneAcceleration(s) / 2;
        a = std::min(a, ap);
        v = std::min(v, std::sqrt(ap * std::min(s.r0, s.r1)));
    }
    s.v = v;
    s.a = a;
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
    // (The rotary axes' distance counts only for a move of no straight length.)
    const auto rotaryLength = [&] { return std::sqrt(dabc); };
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
        s.length = dxyz > kEps ? dxyz : rotaryLength();
    }
    if (s.length <= kEps) {
        pos_ = s.p1; // nothing to move: no segment
        return true;
    }

    // Velocity and acceleration along the path within every axis's limits.
    double v = std::numeric_limits<double>::infinity();
    if (c.code == zccanon::Rapid) {
        if (traverse_ > 0)
            v = traverse_;
    } else if (feedMode_ == 93) {
        // Inverse time: the move takes 1/F minutes over its true path length.
        v = s.length * feedProgrammed_ / 60.0 * overridePermille_ / 1000.0;
    } else {
        v = feedUmPerS_ * overridePermille_ / 1000.0;
    }
    int axis = 0;
    Vec6 share;
    AxisShares(s, share);
    if (!PathLimits(s, share, v, axis))
        return fail(ErrUnavailableAxis, axis);
    if (!(s.v > 0) || !std::isfinite(s.v) || !(s.a > 0) || !std::isfinite(s.a))
        return fail(ErrToolPath, 0);
    s.stopBefore = stopNext_ || exactStopMode_ || modelMode_;
    stopNext_ = false;
    SegmentStatistics(s, share);
    pos_ = s.p1;
    added = true;
    return true;
}

} // namespace zcplanner
