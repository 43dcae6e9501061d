// Numbered parameters as the program reads and writes them.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

void Compiler::Impl::Set(int id, double v) {
    P->value[static_cast<size_t>(id)] = v;
    P->flags[static_cast<size_t>(id)] |= 1;
}

// A whole number from a stored value; fallback for NaN or out of range.
int32_t Compiler::Impl::SafeInt(double v, int32_t fallback) {
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return fallback;
    return static_cast<int32_t>(v);
}

int Compiler::Impl::Wcs() const {
    int k = SafeInt(P->value[zcparams::WorkSystem]);
    return (k >= 1 && k <= 9) ? k : 1;
}

double Compiler::Impl::WcsEntry(int axis) const {
    return P->value[static_cast<size_t>(zcparams::CoordSystemIndex(Wcs(), axis + 1))];
}

double Compiler::Impl::G92Offset(int axis) const {
    return P->value[zcparams::G92State] != 0.0 ? P->value[static_cast<size_t>(zcparams::G92Offset + axis)]
                                               : 0.0;
}

// Only a position that moved counts as set.
void Compiler::Impl::SyncPositionParams() {
    for (int a = 0; a < kAxes; ++a) {
        double v = pos[a] - WcsEntry(a);
        if (v != Pv(zcparams::CurrentPosition + a) ||
            (P->flags[static_cast<size_t>(zcparams::CurrentPosition + a)] & 1))
            Set(zcparams::CurrentPosition + a, v);
    }
}

// A value as the program sees it (space and speed in program units).
double Compiler::Impl::ReadParam(int id) {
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

void Compiler::Impl::WriteParam(int id, double v) {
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
