// Numbered parameters as the program reads and writes them.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Only a position that moved counts as set.
void ProgramState::SyncPositionParams() {
    for (int a = 0; a < kAxes; ++a) {
        double v = pos[a] - WcsEntry(a);
        if (v != Pv(zcparams::CurrentPosition + a) ||
            (P->flags[static_cast<size_t>(zcparams::CurrentPosition + a)] & 1))
            Set(zcparams::CurrentPosition + a, v);
    }
}

// A value as the program sees it (space and speed in program units).
double ProgramState::ReadParam(int id) {
    if (id >= 1 && id <= 33)
        return frames.back()->locals[id];
    if (!zcparams::IsValidNumber(id))
        throw CompileError{ZC_ERR_PARAMETER_NUMBER_OUT_OF_RANGE};
    if (id >= zcparams::CurrentPosition && id <= zcparams::CurrentPosition + 5)
        SyncPositionParams();
    double v = Pv(id);
    zcparams::Info info{};
    if (Inch() && zcparams::Find(id, info) &&
        (info.units == zcparams::Space || info.units == zcparams::Speed))
        v /= kInch;
    return v;
}

void ProgramState::WriteParam(int id, double v) {
    if (id >= 1 && id <= 33) {
        frames.back()->locals[id] = v;
        return;
    }
    if (!zcparams::IsValidNumber(id))
        throw CompileError{ZC_ERR_PARAMETER_NUMBER_OUT_OF_RANGE};
    zcparams::Info info{};
    if (zcparams::Find(id, info)) {
        if (info.readOnly)
            throw CompileError{ZC_ERR_PARAMETER_READONLY};
        if (Inch() && (info.units == zcparams::Space || info.units == zcparams::Speed))
            v *= kInch;
        if (id >= zcparams::CurrentPosition &&
            id <= zcparams::CurrentPosition + 5) // the current position is the compiler's own
            throw CompileError{ZC_ERR_PARAMETER_READONLY};
    }
    Set(id, v);
}

} // namespace zccore
