// Wrapped rotary axes: an absolute target lies in one turn and the axis goes
// the short way there; the emitted positions stay continuous.

#include "Interp.h"

#include <cmath>

namespace zccore {

namespace {
constexpr int kRolloverModulus = 5801, kRotaryMode = 5802; // 5802..5804: A, B, C
} // namespace

void Motions::ReadWrappedAxes() {
    static const char* const names[3] = {"cnc.a.wrapped_rotary", "cnc.b.wrapped_rotary",
                                         "cnc.c.wrapped_rotary"};
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        double v = 0;
        wrapped[k] = params.LookupName(names[k], nullptr, &v) && v == 1;
        any |= wrapped[k];
        if (Pv(kRotaryMode + k) != (wrapped[k] ? 1 : 0))
            Set(kRotaryMode + k, wrapped[k] ? 1 : 0);
    }
    if (Pv(kRolloverModulus) != (any ? 360 : 0))
        Set(kRolloverModulus, any ? 360 : 0);
}

double Motions::WrappedTarget(int axis, double v, double base) const {
    if (!(v >= 0 && v < 360))
        throw CompileError{ZC_ERR_WRAPPED_ROTARY_POSITION};
    // where the axis stands, read within one turn
    double at = std::fmod(params.pos[axis] - base, 360.0);
    if (at < 0)
        at += 360;
    double d = v - at;
    // half a turn either way goes positive
    constexpr double kEps = 1e-9;
    if (d > 180 + kEps)
        d -= 360;
    else if (d <= -180 + kEps)
        d += 360;
    return params.pos[axis] + d;
}

} // namespace zccore
