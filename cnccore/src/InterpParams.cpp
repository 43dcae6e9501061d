// The parameter store: numbered and named parameters as the program reads and
// writes them.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Only a position that moved counts as set.
void ParamStore::SyncPositionParams() {
    for (int a = 0; a < kAxes; ++a) {
        double v = pos[a] - WcsEntry(a);
        if (v != Pv(zcparams::CurrentPosition + a) ||
            (P->flags[static_cast<size_t>(zcparams::CurrentPosition + a)] & 1))
            Set(zcparams::CurrentPosition + a, v);
    }
}

// A value as the program sees it (space and speed in program units).
double ParamStore::ReadParam(int id, const double* locals) {
    if (id >= 1 && id <= 33)
        return locals[id];
    if (!zcparams::IsValidNumber(id))
        throw CompileError{ZC_ERR_PARAMETER_NUMBER_OUT_OF_RANGE};
    if (id >= zcparams::CurrentPosition && id <= zcparams::CurrentPosition + 5) {
        // under compensation the tool's position waits for the moves ahead
        if (Pv(zcparams::ModalCutter) != 40)
            throw CompileError{ZC_ERR_CUTTER_COMP_READ_POSITION};
        SyncPositionParams();
    }
    double v = Pv(id);
    if (id >= zcparams::CurrentPosition && id < zcparams::CurrentPosition + 3 && xf && xf->Active()) {
        // under scaling or rotation the program's own point, as a move to it would write it
        double w[3];
        xf->ProgramPoint(w);
        const int a = id - zcparams::CurrentPosition;
        v = w[a] + G92Offset(a) + G52Offset(a);
    }
    zcparams::Info info{};
    if (Inch() && zcparams::Find(id, info) &&
        (info.units == zcparams::Space || info.units == zcparams::Speed))
        v /= kInch;
    return v;
}

void ParamStore::WriteParam(int id, double v, double* locals) {
    if (id >= 1 && id <= 33) {
        locals[id] = v;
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

// The units factor of a block (a G20/G21 on the line applies to its words).
double ParamStore::UnitsAfter(const Block& b) const {
    int g = b.modalG[GrUnits];
    if (g >= 0)
        return g == G20 ? kInch : 1.0;
    return P->value[zcparams::ModalUnits] == 20.0 ? kInch : 1.0;
}

bool ParamStore::LookupName(const std::string& name, const double* locals, double* out) const {
    if (name.size() == 7 && name.compare(0, 6, "_args.") == 0) {
        int n = ArgNumber(Up(name[6]));
        if (!n)
            return false;
        if (out)
            *out = locals[n];
        return true;
    }
    auto it = systemNames.find(name);
    if (it != systemNames.end()) {
        if (out)
            *out = it->second;
        return true;
    }
    auto u = userNames.find(name);
    if (u != userNames.end()) {
        if (out)
            *out = u->second;
        return true;
    }
    return false;
}

void ParamStore::WriteName(const std::string& name, double v, double* locals) {
    if (name.size() == 7 && name.compare(0, 6, "_args.") == 0) {
        int n = ArgNumber(Up(name[6]));
        if (!n)
            throw CompileError{ZC_ERR_HASH_EXPECTED};
        locals[n] = v;
        return;
    }
    if (systemNames.count(name))
        throw CompileError{ZC_ERR_PARAMETER_READONLY};
    userNames[name] = v;
}

} // namespace zccore
