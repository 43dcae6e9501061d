// Canned cycles.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Drilling cycles in the XY plane (G17 only).
void CannedCycles::Run(int motion, const double t[kAxes]) {
    Block& b = blk;
    // a tilted plane's holes would need its Z levels turned as well
    if (Pv(zcparams::ModalPlane) != 17 || xf.TiltedPlane())
        throw CompileError{ZC_ERR_CYCLE_PLANE_NOT_IMPLEMENTED};
    if (Pv(zcparams::ModalFeedMode) == 93)
        throw CompileError{ZC_ERR_CYCLE_IN_INVERSE_TIME};
    // the holes turn in the XY plane only
    if (Pv(5116) == 68 && Pv(5510) != 17)
        throw CompileError{ZC_ERR_G68_PLANE_DIFFERS};
    if (motion == G87 && Pv(zcparams::ModalSpindle) != 3)
        throw CompileError{ZC_ERR_SPINDLE_NOT_TURNING};
    if (motion == G84 && Pv(zcparams::ModalSpindle) != 3)
        throw CompileError{ZC_ERR_G84_SPINDLE_NOT_CLOCKWISE};
    // left-hand tapping needs the spindle turning counter-clockwise
    if (motion == G74 && Pv(zcparams::ModalSpindle) == 3)
        throw CompileError{ZC_ERR_G74_SPINDLE_CLOCKWISE};
    if (motion == G74 && Pv(zcparams::ModalSpindle) != 4)
        throw CompileError{ZC_ERR_SPINDLE_NOT_TURNING};
    if (Pv(zcparams::Feed) <= 0)
        throw CompileError{ZC_ERR_CYCLE_WITH_ZERO_FEED};
    const double f = UnitsAfterBlock();
    const bool inc = Pv(zcparams::ModalDistance) == 91;
    // sticky cycle words
    if (b.Has('R'))
        cycleR = b.V('R') * f;
    else if (motion != lastCycle)
        throw CompileError{ZC_ERR_CYCLE_R_UNSPECIFIED};
    if (b.Has('Q'))
        cycleQ = b.V('Q') * f;
    if (b.Has('P'))
        cycleP = b.V('P');
    if (!b.Has('Z') && motion != lastCycle)
        throw CompileError{ZC_ERR_CYCLE_Z_UNSPECIFIED};
    if (b.Has('Z'))
        cycleZ = inc ? b.V('Z') * f : b.V('Z') * f;
    if (motion == G87) {
        if (b.Has('K'))
            cycleK = b.V('K') * f;
        else if (motion != lastCycle)
            throw CompileError{ZC_ERR_K_WORD_MISSING};
        if (b.Has('I') || motion != lastCycle)
            cycleI = b.Has('I') ? b.V('I') * f : 0;
        if (b.Has('J') || motion != lastCycle)
            cycleJ = b.Has('J') ? b.V('J') * f : 0;
    }
    lastCycle = motion;
    int repeat = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 1;
    if (repeat < 1)
        throw CompileError{ZC_ERR_ZERO_REPEATS};
    if (!cycleChain) { // G98 returns to the level before the chain until G80
        cycleChain = true;
        chainZ = params.pos[2];
    }
    // The levels scale with Z like the holes (5503 factor, 5506 centre). Under
    // G91 R counts from the chain's initial level, which G98 returns to, not
    // from where the last hole left the tool: every block of a chain drills to
    // the same levels, as the repeats of one block do. Z counts from R and K
    // from Z. A peck is a depth too.
    const bool scaled = Pv(5111) == 51;
    const double kz = scaled ? Pv(5503) : 1.0, cz = Pv(5506), oz = params.TotalOffset(2);
    const auto level = [&](double v) { return oz + (scaled ? cz + kz * (v - cz) : v); };
    const double rPlane = inc ? chainZ + kz * cycleR : level(cycleR);
    const double bottom = inc ? rPlane + kz * cycleZ : level(cycleZ);
    const double top = inc ? bottom + kz * cycleK : level(cycleK);
    if (rPlane < bottom)
        throw CompileError{ZC_ERR_CYCLE_R_LESS_THAN_Z};
    const double peck = cycleQ * std::fabs(kz);
    const double clear = Pv(zcparams::ModalRetract) == 99 ? rPlane : std::max(chainZ, rPlane);
    double xy[kAxes];
    std::copy(params.pos, params.pos + kAxes, xy);
    for (int n = 0; n < repeat; ++n) {
        if (inc && (xf.Active() || xf.PolarWords())) {
            // each repeat steps from the last hole among the program's points
            double cur[3], w[3];
            for (int a = 0; a < 3; ++a)
                cur[a] = xy[a] - params.TotalOffset(a);
            xf.Inverse(cur);
            xf.Programmed(w, cur, true, f);
            w[2] = cur[2];
            xf.Forward(w);
            xy[0] = w[0] + params.TotalOffset(0);
            xy[1] = w[1] + params.TotalOffset(1);
        } else if (inc) {
            xy[0] += b.Has('X') ? b.V('X') * f : 0;
            xy[1] += b.Has('Y') ? b.V('Y') * f : 0;
        } else {
            xy[0] = t[0];
            xy[1] = t[1];
        }
        double m[kAxes];
        std::copy(params.pos, params.pos + kAxes, m);
        // Started below R (in a hole or a pocket): up to R along the axis
        // first, so the way to the hole never cuts through the material.
        if (params.pos[2] < rPlane) {
            m[2] = rPlane;
            canon.EmitMove(zccanon::Rapid, m);
        }
        // to the hole at the clearance height, then down to R
        m[0] = xy[0];
        m[1] = xy[1];
        m[2] = std::max(params.pos[2], rPlane);
        if (!std::equal(m, m + kAxes, params.pos))
            canon.EmitMove(zccanon::Rapid, m);
        if (motion == G87) {
            // the clearing offset turns and scales with the program's points
            double hole[3], out[3];
            for (int a = 0; a < 3; ++a)
                hole[a] = m[a] - params.TotalOffset(a);
            xf.Inverse(hole);
            std::copy(hole, hole + 3, out);
            out[0] += cycleI;
            out[1] += cycleJ;
            xf.Forward(out);
            xf.Forward(hole);
            const double off[2] = {out[0] - hole[0], out[1] - hole[1]};
            BackBore(m, off, rPlane, bottom, top, clear);
            continue;
        }
        m[2] = rPlane;
        if (params.pos[2] != rPlane)
            canon.EmitMove(zccanon::Rapid, m);
        canon.EmitFeedIfChanged();
        setup.CheckAbort();
        if (motion == G83 || motion == G73) {
            if (peck <= 0)
                throw CompileError{ZC_ERR_NEGATIVE_OR_ZERO_Q_VALUE};
            if ((rPlane - bottom) / peck > 100000) // a peck too small to ever finish
                throw CompileError{ZC_ERR_NEGATIVE_OR_ZERO_Q_VALUE};
            double z = rPlane;
            while (z > bottom) {
                z = std::max(bottom, z - peck);
                m[2] = z;
                canon.EmitMove(zccanon::LinearFeed, m);
                if (z > bottom) {
                    m[2] = motion == G83 ? rPlane : z + std::min(peck, 0.5);
                    canon.EmitMove(zccanon::Rapid, m);
                    if (motion == G83) {
                        m[2] = z + std::min(peck, 0.5);
                        canon.EmitMove(zccanon::Rapid, m);
                    }
                }
            }
        } else {
            m[2] = bottom;
            canon.EmitMove(zccanon::LinearFeed, m);
        }
        const bool tapping = motion == G84 || motion == G74;
        if ((motion == G82 || motion == G89 || motion == G86 || motion == G88 || tapping) && cycleP > 0)
            Emit(zccanon::Dwell, {ToInt(cycleP * 1000)});
        if (motion == G86 || motion == G88)
            Emit(zccanon::Spindle, {5, Milli(Pv(zcparams::SpindleSpeed))});
        if (motion == G88)
            Emit(zccanon::ProgramStop, {0});
        if (tapping) {
            // tap out with the spindle reversed, then turn it back
            const int32_t in = motion == G84 ? 3 : 4;
            Emit(zccanon::Spindle, {7 - in, Milli(Pv(zcparams::SpindleSpeed))});
            m[2] = rPlane;
            canon.EmitMove(zccanon::LinearFeed, m);
            Emit(zccanon::Spindle, {in, Milli(Pv(zcparams::SpindleSpeed))});
        }
        m[2] = clear;
        if (!std::equal(m, m + kAxes, params.pos))
            canon.EmitMove(motion == G85 || motion == G89 ? zccanon::LinearFeed : zccanon::Rapid, m);
        if (motion == G86 || motion == G88)
            Emit(zccanon::Spindle, {static_cast<int32_t>(Pv(zcparams::ModalSpindle) == 4 ? 4 : 3),
                                    Milli(Pv(zcparams::SpindleSpeed))});
    }
}

// Back boring: the oriented tool goes down through the bore beside its axis,
// comes back to the axis below the part and cuts upwards to the top level.
void CannedCycles::BackBore(double m[kAxes], const double off[2], double rPlane, double bottom, double top,
                            double clear) {
    const int32_t speed = Milli(Pv(zcparams::SpindleSpeed));
    const double hole[2] = {m[0], m[1]};
    auto rapid = [&](double x, double y, double z) {
        m[0] = x;
        m[1] = y;
        m[2] = z;
        if (!std::equal(m, m + kAxes, params.pos))
            canon.EmitMove(zccanon::Rapid, m);
    };
    auto stopAndOrient = [&] {
        Emit(zccanon::Spindle, {5, speed});
        Emit(zccanon::SpindleOrient, {0, 0});
    };
    stopAndOrient();
    rapid(hole[0] + off[0], hole[1] + off[1], m[2]);
    rapid(m[0], m[1], rPlane);
    rapid(m[0], m[1], bottom);
    rapid(hole[0], hole[1], bottom);
    Emit(zccanon::Spindle, {3, speed});
    canon.EmitFeedIfChanged();
    m[2] = top;
    canon.EmitMove(zccanon::LinearFeed, m);
    if (cycleP > 0)
        Emit(zccanon::Dwell, {ToInt(cycleP * 1000)});
    stopAndOrient();
    rapid(hole[0] + off[0], hole[1] + off[1], top);
    rapid(m[0], m[1], clear);
    rapid(hole[0], hole[1], clear);
    Emit(zccanon::Spindle, {3, speed});
}

} // namespace zccore
