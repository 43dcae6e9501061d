#pragma once
// The machine the interpolator benchmarks run on (X, Y, Z at 6000 mm/min and
// 500 mm/s^2) and a statistics run of a started program to its end.

#include "cnccore.h"
#include "cnccore_canon.h"

#include <cstdint>
#include <string>

namespace zcbench {

inline void* Machine() {
    void* h = ZelvaneCncGetHandle();
    for (const char* axis : {"X", "Y", "Z"}) {
        std::string a = axis;
        ZelvaneCncSetParam(h, (a + "MaxVelocity").c_str(), 6000);
        ZelvaneCncSetParam(h, (a + "Acceleration").c_str(), 500000);
    }
    ZelvaneCncAllParametersSet(h, 4, 2000);
    return h;
}

// Updates in large steps, acknowledging every command, until the program ends;
// answers the last result (0 at the end) and leaves the program time in Time (ms).
inline int32_t RunToEnd(void* h, int32_t& Time) {
    int32_t line, code, res, r;
    ZcAxesData p, v, a;
    ZcCartesianData tcp;
    double tv;
    do {
        r = ZelvaneCncUpdate(h, 100000, &line, &code, &res, &Time, &p, &v, &a, &tcp, &tv);
        if ((r == 1 || r == 0) && !zccanon::IsUnacknowledged(code))
            ZelvaneCncSendCmd(h, 5, nullptr);
    } while (r == 1);
    return r;
}

} // namespace zcbench
