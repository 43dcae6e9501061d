// The moves of a block: straight moves, arcs, the return home and probe moves.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Target of the axis words in machine coordinates.
void Motions::Target(double t[kAxes], bool machine) {
    Block& b = blk;
    // Modal distance 91 means the words are increments from the current position.
    const bool inc = Pv(zcparams::ModalDistance) == 91;
    // f is the length factor that holds once this block's unit words apply.
    const double f = UnitsAfterBlock();
    if (machine && inc)
        throw CompileError{ZC_ERR_G53_INCREMENTAL};
    const bool polar = xf.PolarWords();
    if (machine && polar)
        throw CompileError{ZC_ERR_G53_WITH_POLAR};
    for (int a = 0; a < kAxes; ++a) {
        // An axis without a word keeps its current position as its target.
        t[a] = params.pos[a];
        char L = kAxisLetters[a];
        if (!b.Has(L))
            continue;
        double v = b.V(L) * (a < 3 ? f : 1.0);
        if (machine) // the spindle reference: the board adds the tool length back
            t[a] = v - Pv(zcparams::ToolCompensation + a);
        else if (inc)
            t[a] = params.pos[a] + v;
        else
            t[a] = v + params.TotalOffset(a);
        // A wrapped rotary axis in absolute mode passes the word and its offset part, t - v, to
        // WrappedTarget.
        if (a >= 3 && !inc && wrapped[a - 3])
            t[a] = WrappedTarget(a, v, t[a] - v);
    }
    // With neither polar words nor an active transform the per-axis targets stand; otherwise the
    // three linear targets are recomputed below, while rotary targets keep the values just set.
    if (machine || (!polar && !xf.Active()))
        return;
    // program point, then polar, scaling and rotation, then the work offsets
    if (polar) {
        // The plane defaults to 17 when the modal value cannot be read as an integer.
        const int plane = SafeInt(Pv(zcparams::ModalPlane), 17);
        int a1, a2;
        Transforms::PlaneAxes(plane, a1, a2);
        // Both axes of the polar plane must be enabled, and the error names the plane.
        if (!(setup.mask & (1u << a1)) || !(setup.mask & (1u << a2)))
            throw CompileError{plane == 18   ? ZC_ERR_POLAR_XZ_AXES_MISSING
                               : plane == 19 ? ZC_ERR_POLAR_YZ_AXES_MISSING
                                             : ZC_ERR_POLAR_XY_AXES_MISSING};
    }
    double cur[3], w[3];
    xf.ProgramPoint(cur);
    xf.Programmed(w, cur, inc, f);
    xf.Forward(w);
    for (int a = 0; a < 3; ++a)
        t[a] = w[a] + params.TotalOffset(a);
}

void Motions::GoHome(int g) {
    if (rtcp.On()) // the home positions are joints, the words a tip
        throw CompileError{ZC_ERR_RTCP_NOT_SUPPORTED};
    double mid[kAxes];
    // Read before Target, since with no axis words every enabled axis returns home.
    const bool any = (blk.has & kAxisBits) != 0;
    Target(mid, false);
    // The intermediate point is always reached first; with no axis words it is the current
    // position.
    canon.EmitMove(zccanon::Rapid, mid);
    const int base = g == G28 ? zcparams::G28Position : zcparams::G30Position;
    double home[kAxes];
    for (int a = 0; a < kAxes; ++a) {
        // Axes that are not homing keep the current position in the second rapid.
        bool moves = (setup.mask & (1u << a)) && (!any || blk.Has(kAxisLetters[a]));
        home[a] = moves ? Pv(base + a) : params.pos[a];
    }
    canon.EmitMove(zccanon::Rapid, home);
}

void Motions::CheckIndexers(int motion) {
    static const char* names[3] = {"A_locking_indexer", "B_locking_indexer", "C_locking_indexer"};
    for (int a = 3; a < 6; ++a) {
        // An axis flagged as a locking indexer may move only under G0, and only as the block's
        // sole axis word.
        if (!blk.Has(kAxisLetters[a]) || !setup.Flag(names[a - 3]))
            continue;
        if (motion != G0)
            throw CompileError{ZC_ERR_INDEXER_ONLY_WITH_G0};
        if ((blk.has & kAxisBits) != Bit(kAxisLetters[a]))
            throw CompileError{ZC_ERR_INDEXER_ONLY_ALONE};
    }
}

void Motions::Motion(int motion) {
    const bool machine = HasG(G53);
    // G53 is allowed only with G0, G1 and G38.2 to G38.5, and this is checked before any target is
    // built.
    if (machine && motion != G0 && motion != G1 && !(motion >= G382 && motion <= G385))
        throw CompileError{ZC_ERR_G53_NEEDS_G0_G1_OR_G38};
    CheckIndexers(motion);
    double t[kAxes];
    Target(t, machine);
    if (RtcpMotion(motion, machine, t))
        return;
    if (motion == G0) {
        canon.EmitMove(zccanon::Rapid, t);
        return;
    }
    if (motion == G1) {
        PrepareFeed(ZC_ERR_F_MISSING_INVERSE_TIME_G1, ZC_ERR_G1_WITH_ZERO_FEED);
        canon.EmitMove(zccanon::LinearFeed, t);
        return;
    }
    if (motion == G2 || motion == G3) {
        Arc(motion, t);
        return;
    }
    if (motion >= G382 && motion <= G385) {
        ProbeMove(motion, t);
        return;
    }
    // Every other motion code is passed to the canned cycle runner with the computed target.
    cycles.Run(motion, t);
}

void Motions::PrepareFeed(ZcCompileError inverseMissing, ZcCompileError zeroFeed, bool emit) {
    // In inverse time an F word is required in every feed block and inverseFeed must be positive;
    // in unit mode the modal feed must be positive. When emit is false, only these checks run.
    if (Pv(zcparams::ModalFeedMode) == 93) {
        if (!blk.Has('F'))
            throw CompileError{inverseMissing};
        if (inverseFeed <= 0)
            throw CompileError{zeroFeed};
        if (!emit)
            return;
        // the F word itself: the board turns it into a velocity by the move's
        // true path length (arc or helix length), so a full circle keeps its feed
        canon.EmitFeed(inverseFeed);
        return;
    }
    if (Pv(zcparams::Feed) <= 0)
        throw CompileError{zeroFeed};
    // In unit mode the feed is sent only when it changed.
    if (emit)
        canon.EmitFeedIfChanged();
}

bool Motions::RtcpMotion(int motion, bool machine, const double t[kAxes]) {
    // False lets Motion carry on normally; under RTCP only G0 to G3 are accepted, and G53 is
    // refused.
    if (!rtcp.On())
        return false;
    // the tip's path is known for straight moves and arcs only
    if (machine || (motion != G0 && motion != G1 && motion != G2 && motion != G3))
        throw CompileError{ZC_ERR_RTCP_NOT_SUPPORTED};
    if (motion == G0) {
        rtcp.Rapid(t);
        return true;
    }
    // Arcs return false so that Motion reaches Arc, which itself hands them to rtcp.Arc.
    if (motion != G1)
        return false;
    PrepareFeed(ZC_ERR_F_MISSING_INVERSE_TIME_G1, ZC_ERR_G1_WITH_ZERO_FEED, false);
    const bool inverse = Pv(zcparams::ModalFeedMode) == 93;
    rtcp.Linear(t, inverse ? inverseFeed : Pv(zcparams::Feed), inverse);
    return true;
}

void Motions::Arc(int motion, const double t[kAxes]) {
    Block& b = blk;
    const int plane = SafeInt(Pv(zcparams::ModalPlane), 17);
    int a1, a2, al; // first, second plane axis and the axis across
    char o1, o2;    // centre words
    // a1 and a2 follow the order that fixes the arc's direction: Z then X for G18. A centre word
    // across the plane is rejected.
    switch (plane) {
    case 18:
        a1 = 2;
        a2 = 0;
        al = 1;
        o1 = 'K';
        o2 = 'I';
        if (b.Has('J'))
            throw CompileError{ZC_ERR_J_WORD_IN_XZ_ARC};
        break;
    case 19:
        a1 = 1;
        a2 = 2;
        al = 0;
        o1 = 'J';
        o2 = 'K';
        if (b.Has('I'))
            throw CompileError{ZC_ERR_I_WORD_IN_YZ_ARC};
        break;
    default:
        a1 = 0;
        a2 = 1;
        al = 2;
        o1 = 'I';
        o2 = 'J';
        if (b.Has('K'))
            throw CompileError{ZC_ERR_K_WORD_IN_XY_ARC};
        break;
    }
    if (!(setup.mask & (1u << a1)) || !(setup.mask & (1u << a2)))
        throw CompileError{ZC_ERR_ARC_AXIS_NOT_ENABLED};
    (void)al;
    const bool hasR = b.Has('R');
    const bool hasIJ = b.Has(o1) || b.Has(o2);
    // Exactly one centre form is allowed, either R or the plane's centre words.
    if (hasR && hasIJ)
        throw CompileError{ZC_ERR_MIXED_RADIUS_IJK_FORMAT_FOR};
    if (!hasR && !hasIJ)
        throw CompileError{ZC_ERR_ARC_WITHOUT_R_I_J_K};
    if (xf.TiltedPlane())
        throw CompileError{ZC_ERR_ARC_ON_CUSTOM_PLANE};
    // Under RTCP the feed is checked but not sent, since rtcp.Arc takes it directly.
    PrepareFeed(ZC_ERR_F_MISSING_INVERSE_TIME_ARC, ZC_ERR_ARC_WITH_ZERO_FEED, !rtcp.On());
    const double f = UnitsAfterBlock();
    // Under scaling or rotation the centre is found among the program's points
    // and turned into a work point like them; a mirror turns the arc the other way.
    const bool xfOn = xf.Active();
    if (Pv(5116) == 68 && Pv(5510) != plane)
        throw CompileError{ZC_ERR_G68_PLANE_DIFFERS};
    double ps[3], pe[3];
    // Under a transform, start and end are taken as program points so that the centre is found in
    // the same space.
    if (xfOn) {
        xf.ProgramPoint(ps);
        xf.Programmed(pe, ps, Pv(zcparams::ModalDistance) == 91, f);
    }
    const double s1 = xfOn ? ps[a1] : params.pos[a1], s2 = xfOn ? ps[a2] : params.pos[a2];
    const double e1 = xfOn ? pe[a1] : t[a1], e2 = xfOn ? pe[a2] : t[a2];
    // Absolute centre words are work values, so the offset moves them to machine space; under a
    // transform the offsets are added after Forward instead.
    const double o1off = xfOn ? 0 : params.TotalOffset(a1), o2off = xfOn ? 0 : params.TotalOffset(a2);
    double c1, c2;
    int turns = 1;
    // P gives the number of turns, and it must be at least 1.
    if (b.Has('P')) {
        turns = Whole('P', ZC_ERR_P_VALUE_NOT_AN_INTEGER);
        if (turns < 1)
            throw CompileError{ZC_ERR_P_VALUE_OUT_OF_RANGE};
    }
    if (hasR) {
        if (!b.Has(kAxisLetters[a1]) && !b.Has(kAxisLetters[a2]))
            throw CompileError{plane == 17   ? ZC_ERR_ARC_XY_WITHOUT_X_AND_Y
                               : plane == 18 ? ZC_ERR_ARC_XZ_WITHOUT_X_AND_Z
                                             : ZC_ERR_ARC_YZ_WITHOUT_Y_AND_Z};
        double r = b.V('R') * f;
        if (r == 0)
            throw CompileError{ZC_ERR_ZERO_RADIUS_ARC};
        // The centre lies on the chord's perpendicular bisector, h from the midpoint. Example: G3
        // R13 from (0,0) to (10,0) gives d 10, h 12, normal (0,1) and centre (5,12).
        double dx = e1 - s1, dy = e2 - s2;
        double d = std::hypot(dx, dy);
        if (d < 1e-9)
            throw CompileError{ZC_ERR_ARC_START_SAME_AS_END};
        double half = d / 2;
        double ar = std::fabs(r);
        // A radius shorter than half the chord within arcTol is accepted, with h set to 0 so that
        // the centre is the midpoint.
        if (ar < half - setup.arcTol)
            throw CompileError{ZC_ERR_ARC_RADIUS_TOO_SMALL};
        double h = ar > half ? std::sqrt(ar * ar - half * half) : 0;
        // a negative R takes the long way round
        bool left = (motion == G3) != (r < 0);
        double mx = s1 + dx / 2, my = s2 + dy / 2;
        double nx = -dy / d, ny = dx / d;
        c1 = mx + (left ? h : -h) * nx;
        c2 = my + (left ? h : -h) * ny;
    } else {
        // Modal 90.1 means absolute centre words; a missing word then takes the start's
        // coordinate. Otherwise the words are added to the start.
        const bool absArc = std::fabs(Pv(zcparams::ModalArcDistance) - 90.1) < 1e-9;
        double i = b.Has(o1) ? b.V(o1) * f : 0;
        double j = b.Has(o2) ? b.V(o2) * f : 0;
        if (absArc) {
            c1 = (b.Has(o1) ? i + o1off : s1);
            c2 = (b.Has(o2) ? j + o2off : s2);
        } else {
            c1 = s1 + i;
            c2 = s2 + j;
        }
    }
    // The centre is placed in a full program point, transformed like the endpoints, and then
    // offset.
    if (xfOn) {
        double c[3] = {ps[0], ps[1], ps[2]};
        c[a1] = c1;
        c[a2] = c2;
        xf.Forward(c);
        c1 = c[a1] + params.TotalOffset(a1);
        c2 = c[a2] + params.TotalOffset(a2);
    }
    // Centre words, or any transform, can leave start and end at different distances from the
    // centre, so the two radii must agree within arcTol.
    if (!hasR || xfOn) { // scaled points: unequal factors leave unequal radii
        double r0 = std::hypot(params.pos[a1] - c1, params.pos[a2] - c2);
        double r1 = std::hypot(t[a1] - c1, t[a2] - c2);
        if (r0 < 1e-9)
            throw CompileError{ZC_ERR_ZERO_RADIUS_ARC};
        if (std::fabs(r1 - r0) > setup.arcTol)
            throw CompileError{ZC_ERR_ARC_RADII_DIFFER};
    }
    // G3 gives positive turns and G2 negative, and a mirror on the plane flips the sign. Example:
    // G2 P2 under one mirror gives +2.
    const int signedTurns = (motion == G3) != xf.Mirrors(a1, a2) ? turns : -turns;
    if (rtcp.On()) {
        const bool inverse = Pv(zcparams::ModalFeedMode) == 93;
        rtcp.Arc(t, a1, a2, c1, c2, signedTurns, inverse ? inverseFeed : Pv(zcparams::Feed), inverse);
        return;
    }
    // Ten values: six targets, then two centre coordinates in thousandths, the signed turns and
    // the plane code.
    int32_t a[10];
    for (int k = 0; k < kAxes; ++k)
        a[k] = Milli(t[k]);
    a[6] = Milli(c1);
    a[7] = Milli(c2);
    a[8] = signedTurns;
    a[9] = plane == 18 || plane == 19 ? plane : 17;
    canon.StartMove();
    // The position is moved to the target after StartMove and before the arc is emitted.
    std::copy(t, t + kAxes, params.pos);
    Emit(zccanon::ArcFeed, a, 10);
}

void Motions::ProbeMove(int motion, const double t[kAxes]) {
    Block& b = blk;
    if (Pv(zcparams::ModalFeedMode) == 93)
        throw CompileError{ZC_ERR_PROBE_IN_INVERSE_TIME};
    if (b.Has('A') || b.Has('B') || b.Has('C'))
        throw CompileError{ZC_ERR_PROBE_ROTARY_AXES};
    if (Pv(zcparams::Feed) <= 0)
        throw CompileError{ZC_ERR_PROBE_WITH_ZERO_FEED};
    // The linear move must be at least 0.001 long, since the squared length is compared with 1e-6.
    double d2 = 0;
    for (int a = 0; a < 3; ++a)
        d2 += (t[a] - params.pos[a]) * (t[a] - params.pos[a]);
    if (d2 < 1e-6)
        throw CompileError{ZC_ERR_PROBE_START_TOO_CLOSE};
    canon.EmitFeedIfChanged();
    int32_t args[7] = {motion};
    for (int a = 0; a < kAxes; ++a)
        args[1 + a] = Milli(t[a]);
    canon.StartMove();
    double d[20] = {};
    // When the board returns no data, the probe is taken as touching at the target and the state
    // is set to 1.
    const bool got = runtime.DataRequest(zccanon::Probe, args, 7, zccanon::RequestProbe, d);
    // not yet run: the probe is taken as touching at the target
    double end[kAxes];
    for (int a = 0; a < kAxes; ++a)
        end[a] = got && (setup.mask & (1u << a)) && std::isfinite(d[1 + a]) ? d[1 + a] : t[a];
    std::copy(end, end + kAxes, params.pos);
    // The board's state as it came: 1 contact, -1 not tripped, -2 already tripped.
    Set(zcparams::ProbeState, got ? d[0] : 1);
    for (int a = 0; a < kAxes; ++a) {
        Set(zcparams::ProbedMachine + a, end[a]);
        // The work result is the machine result less the total offset on that axis.
        Set(zcparams::ProbedWork + a, end[a] - params.TotalOffset(a));
    }
}

} // namespace zccore
