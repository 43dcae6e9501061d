// Calls: O-word subprograms, macro files and user codes.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

bool Compiler::Impl::PalletMacro(bool endsProgram) {
    if (!c.options_.Flag("enable_user_pallet_shuttle_subprogram") || InPalletMacro())
        return false;
    std::string file = FindMacro("pallet_shuttle.ngc");
    if (file.empty())
        return false;
    double args[34] = {};
    QueueFileCall(file, args, false, true);
    pending.endsProgram = endsProgram;
    return true;
}

void Compiler::Impl::QueueFileCall(const std::string& file, const double args[34], bool toolChange,
                                   bool pallet) {
    Source* src = LoadSource(file, false);
    if (!src)
        throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
    if (pending.active)
        throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
    pending.active = true;
    pending.src = src;
    pending.pos = 0;
    pending.line = 0;
    pending.kind = FrameKind::FileMacro;
    pending.newLocals = true;
    pending.repeat = 1;
    pending.isToolChange = toolChange;
    pending.isPallet = pallet;
    pending.endsProgram = false;
    std::copy(args, args + 34, pending.args);
}

void Compiler::Impl::StartPending() {
    if (!pending.active)
        return;
    pending.active = false;
    PushFrame(pending.src, pending.pos, pending.line, pending.kind, pending.newLocals, pending.args,
              pending.repeat);
    Frame& f = *frames.back();
    f.isToolChange = pending.isToolChange;
    f.isPallet = pending.isPallet;
    f.endsProgramAfter = pending.endsProgram;
}

// M98 / G65 target: P number (o-label) or P"file".
void Compiler::Impl::CallLabel(bool newLocals, int repeat) {
    Block& b = blk;
    double args[34] = {};
    if (newLocals)
        FillArgs(args);
    if (b.hasPStr) {
        std::string file = FindMacro(b.pstr);
        if (file.empty())
            throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
        Source* src = LoadSource(file, false);
        if (!src)
            throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
        pending.active = true;
        pending.src = src;
        pending.pos = 0;
        pending.line = 0;
        pending.kind = FrameKind::FileMacro;
    } else {
        double pv = b.V('P');
        if (pv < 0)
            throw CompileError{ZC_ERR_NEGATIVE_P_WORD_USED};
        if (!(pv < 1e12))
            throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
        long long n = static_cast<long long>(std::nearbyint(pv));
        Source* src = frames.back()->src;
        ScanLabels(*src);
        auto it = src->oLabels.find(n);
        if (it == src->oLabels.end() && src != mainSrc) {
            src = mainSrc;
            ScanLabels(*src);
            it = src->oLabels.find(n);
        }
        if (it == src->oLabels.end())
            throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
        pending.active = true;
        pending.src = src;
        pending.pos = it->second.first;
        pending.line = it->second.second - 1;
        pending.kind = FrameKind::Sub;
    }
    pending.newLocals = newLocals;
    pending.repeat = repeat;
    pending.isToolChange = pending.isPallet = pending.endsProgram = false;
    std::copy(args, args + 34, pending.args);
}

void Compiler::Impl::MacroCall() {
    Block& b = blk;
    if (!b.Has('P') && !b.hasPStr)
        throw CompileError{ZC_ERR_P_WORD_MISSING};
    int repeat = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 1;
    if (repeat < 1)
        throw CompileError{ZC_ERR_ZERO_REPEATS};
    CallLabel(true, repeat);
    StartPending();
}

} // namespace zccore
