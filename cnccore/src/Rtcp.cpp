// Tool-centre control: tip targets into joint moves.

#include "Rtcp.h"
#include "Interp.h"

#include <algorithm>
#include <cmath>

namespace zccore {

namespace {

constexpr double kTwoPi = 2 * zcplanner::kPi;
constexpr int kLengthModeRtcpTable = 0, kLengthModeRtcpWords = 1;

// What the planner takes as a move's length (micrometres or thousandths of a
// degree): the straight X Y Z length, or the rotary angle when X Y Z stand.
double PlannerLength(const int32_t a[6], const int32_t b[6]) {
    double xyz = 0, abc = 0;
    for (int i = 0; i < kAxes; ++i) {
        const double d = double(b[i]) - double(a[i]);
        (i < 3 ? xyz : abc) += d * d;
    }
    return xyz > 1e-18 ? std::sqrt(xyz) : std::sqrt(abc);
}

} // namespace

// The programmed path of one move, tip and rotary axes over u in 0..1.
struct Rtcp::Path {
    double s[6], e[6];
    bool arc = false;
    int a1 = 0, a2 = 1, al = 2;
    double c1 = 0, c2 = 0, r0 = 0, r1 = 0, th0 = 0, dth = 0;

    void Point(double u, double out[6]) const {
        if (u >= 1) {
            std::copy(e, e + 6, out);
            return;
        }
        for (int i = 0; i < 6; ++i)
            out[i] = s[i] + u * (e[i] - s[i]);
        if (!arc)
            return;
        const double th = th0 + u * dth, r = r0 + u * (r1 - r0);
        out[a1] = c1 + r * std::cos(th);
        out[a2] = c2 + r * std::sin(th);
    }

    // How far the tip q lies from the path near the piece u0..u1 (mm).
    double Deviation(const double q[3], double u0, double u1) const {
        if (!arc) {
            double d[3], w[3], dd = 0, wd = 0;
            for (int i = 0; i < 3; ++i) {
                d[i] = e[i] - s[i];
                w[i] = q[i] - s[i];
                dd += d[i] * d[i];
                wd += w[i] * d[i];
            }
            const double t = dd > 0 ? std::clamp(wd / dd, 0.0, 1.0) : 0;
            return std::hypot(w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]);
        }
        // the path point at the tip's own angle around the centre
        const double um = 0.5 * (u0 + u1);
        double da = std::atan2(q[a2] - c2, q[a1] - c1) - (th0 + um * dth);
        da = std::remainder(da, kTwoPi);
        const double u = std::clamp(um + da / dth, 0.0, 1.0);
        double p[6];
        Point(u, p);
        const double rq = std::hypot(q[a1] - c1, q[a2] - c2);
        return std::hypot(rq - (r0 + u * (r1 - r0)), q[al] - p[al]);
    }
};

void Rtcp::Configure(bool optionOn, const zcplanner::LinkedMachine* linked) {
    available = optionOn && linked && linked->kinematicsModel >= 2 && linked->kinematicsModel <= 5;
    if (available)
        kin = zcplanner::Kinematics(linked->kinematics);
}

bool Rtcp::On() const {
    const double m = params.Pv(zcparams::ModalToolLength);
    return m == 43.4 || m == 43.7;
}

int Rtcp::OffsetMode(double lengthMode) {
    if (lengthMode == 43)
        return 2;
    if (lengthMode == 43.1)
        return 4;
    if (lengthMode == 43.4)
        return kLengthModeRtcpTable;
    if (lengthMode == 43.7)
        return kLengthModeRtcpWords;
    return 3;
}

void Rtcp::LengthCode(int g) {
    const bool rtcpCode = g == 434 || g == 437;
    if (rtcpCode && !available)
        throw CompileError{ZC_ERR_RTCP_NOT_SUPPORTED};
    const bool on = On();
    if (g != G49) {
        // the board keeps one length mode: plain and tool-centre never follow
        // each other without G49 between them
        if (rtcpCode && !on && params.Pv(zcparams::ModalToolLength) != 49)
            throw CompileError{ZC_ERR_LENGTH_MODE_SWITCH};
        if (!rtcpCode && on)
            throw CompileError{ZC_ERR_LENGTH_MODE_SWITCH};
    }
    if (rtcpCode && !on) {
        // from here on the current position is the tip in the work piece
        std::copy(params.pos, params.pos + kAxes, joints);
        TipOf(joints, params.pos);
    } else if (g == G49 && on) {
        std::copy(joints, joints + kAxes, params.pos);
    }
}

void Rtcp::MachinePosition(double out[6]) const {
    const double* from = On() ? joints : params.pos;
    std::copy(from, from + kAxes, out);
}

void Rtcp::TipOf(const double j[6], double out[3]) const {
    zcplanner::Vec6 v;
    for (int i = 0; i < kAxes; ++i)
        v[i] = j[i] * 1000.0;
    const zcplanner::Vec3 t = kin.Tcp(v);
    for (int i = 0; i < 3; ++i)
        out[i] = t[i] / 1000.0;
}

void Rtcp::JointsOf(const double tip[6], double out[6]) const {
    zcplanner::Vec6 v;
    for (int i = 3; i < kAxes; ++i)
        v[i] = tip[i] * 1000.0;
    kin.Joints({tip[0] * 1000.0, tip[1] * 1000.0, tip[2] * 1000.0}, v);
    for (int i = 0; i < kAxes; ++i) {
        out[i] = i < 3 ? v[i] / 1000.0 : tip[i];
        // a joint the commands cannot carry is no solution either
        if (!(std::fabs(out[i]) * 1000.0 < 2147483647.0))
            throw CompileError{ZC_ERR_KINEMATICS_TRANSFORMATION};
    }
}

void Rtcp::Rapid(const double target[6]) {
    // the joints go straight: a rapid has no path to keep to
    double j[6];
    JointsOf(target, j);
    int32_t a[6];
    for (int i = 0; i < kAxes; ++i)
        a[i] = Milli(j[i]);
    canon.StartMove();
    std::copy(joints, joints + kAxes, canon.movePrev); // a restart approaches the joints
    std::copy(target, target + kAxes, params.pos);
    std::copy(j, j + kAxes, joints);
    canon.Emit(zccanon::Rapid, a, 6);
}

void Rtcp::Linear(const double target[6], double feed, bool inverseTime) {
    Path p;
    std::copy(params.pos, params.pos + kAxes, p.s);
    std::copy(target, target + kAxes, p.e);
    EmitPath(p, feed, inverseTime);
}

void Rtcp::Arc(const double target[6], int a1, int a2, double c1, double c2, int turns, double feed,
               bool inverseTime) {
    Path p;
    std::copy(params.pos, params.pos + kAxes, p.s);
    std::copy(target, target + kAxes, p.e);
    p.arc = true;
    p.a1 = a1;
    p.a2 = a2;
    p.al = 3 - a1 - a2;
    p.c1 = c1;
    p.c2 = c2;
    p.r0 = std::hypot(p.s[a1] - c1, p.s[a2] - c2);
    p.r1 = std::hypot(p.e[a1] - c1, p.e[a2] - c2);
    p.th0 = std::atan2(p.s[a2] - c2, p.s[a1] - c1);
    // the sweep as the board reads the ARC command
    double d = std::atan2(p.e[a2] - c2, p.e[a1] - c1) - p.th0;
    const int extra = std::max(std::abs(turns), 1) - 1;
    if (turns >= 0) {
        while (d <= 1e-12)
            d += kTwoPi;
        d += kTwoPi * extra;
    } else {
        while (d >= -1e-12)
            d -= kTwoPi;
        d -= kTwoPi * extra;
    }
    p.dth = d;
    EmitPath(p, feed, inverseTime);
}

void Rtcp::EmitPath(const Path& path, double feed, bool inverseTime) {
    // Equal pieces in the path parameter: the deviation of a joint line falls
    // with the square of its length, so the count grows from the worst piece
    // until every piece keeps the tip within the tolerance.
    long n = 1;
    double q[6], j[6], tip[3];
    for (;;) {
        pts_.resize(static_cast<size_t>(n + 1) * kAxes);
        std::copy(joints, joints + kAxes, pts_.begin());
        for (long k = 1; k <= n; ++k) {
            path.Point(double(k) / double(n), q);
            JointsOf(q, &pts_[static_cast<size_t>(k) * kAxes]);
        }
        double worst = 0;
        for (long k = 0; k < n; ++k) {
            const double* j0 = &pts_[static_cast<size_t>(k) * kAxes];
            const double* j1 = j0 + kAxes;
            for (double v : {0.25, 0.5, 0.75}) {
                for (int i = 0; i < kAxes; ++i)
                    j[i] = j0[i] + v * (j1[i] - j0[i]);
                TipOf(j, tip);
                worst =
                    std::max(worst, path.Deviation(tip, double(k) / double(n), double(k + 1) / double(n)));
            }
        }
        if (!(worst > kTolerance))
            break;
        if (n >= kMaxPieces || !std::isfinite(worst))
            throw CompileError{ZC_ERR_KINEMATICS_TRANSFORMATION};
        const double grow = std::ceil(double(n) * std::sqrt(worst / kTolerance) * 1.2);
        n = std::min<long>(kMaxPieces, std::max<long>(2 * n, static_cast<long>(std::min(grow, 1e9))));
    }
    // The feed of each piece: the tip covers its share of the path at F, so
    // the planner, which measures the joints' path, gets F scaled by the
    // joints' length over the tip's.
    double tipTotal = 0, prevTip[6], nextTip[6];
    std::copy(path.s, path.s + kAxes, prevTip);
    for (long k = 1; k <= n; ++k) {
        path.Point(double(k) / double(n), nextTip);
        tipTotal += std::hypot(nextTip[0] - prevTip[0], nextTip[1] - prevTip[1], nextTip[2] - prevTip[2]);
        std::copy(nextTip, nextTip + kAxes, prevTip);
    }
    int32_t from[6], to[6];
    for (int i = 0; i < kAxes; ++i)
        from[i] = Milli(joints[i]);
    std::copy(path.s, path.s + kAxes, prevTip);
    for (long k = 1; k <= n; ++k) {
        const double* jk = &pts_[static_cast<size_t>(k) * kAxes];
        for (int i = 0; i < kAxes; ++i)
            to[i] = Milli(jk[i]);
        path.Point(double(k) / double(n), nextTip);
        const double tipLen =
            std::hypot(nextTip[0] - prevTip[0], nextTip[1] - prevTip[1], nextTip[2] - prevTip[2]);
        double f = feed;
        if (inverseTime)
            f = tipTotal > 1e-9 && tipLen > 1e-9 ? feed * tipTotal / tipLen : feed * double(n);
        else if (tipLen > 1e-6) // a tip that stays put: the joints turn at F as without RTCP
            f = feed * PlannerLength(from, to) / (tipLen * 1000.0);
        f = std::min(std::round(f * 1000.0) / 1000.0, 2147483.0);
        if (f > 0)
            canon.EmitFeed(f);
        canon.StartMove();
        std::copy(joints, joints + kAxes, canon.movePrev);
        std::copy(nextTip, nextTip + kAxes, params.pos);
        std::copy(jk, jk + kAxes, joints);
        canon.Emit(zccanon::LinearFeed, to, 6);
        std::copy(to, to + kAxes, from);
        std::copy(nextTip, nextTip + kAxes, prevTip);
    }
}

} // namespace zccore
