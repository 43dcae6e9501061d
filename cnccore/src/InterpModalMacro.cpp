// Modal macro calls: G66 gives a macro and its arguments, and every block
// with axis words at that call level moves and then calls it, until G67.

#include "Interp.h"

namespace zccore {

namespace {
constexpr int kMacroCalls = zcparams::ModalMacroCalls;
} // namespace

void BlockExecutor::StartModalMacro() {
    Block& b = blk;
    // the words are the macro's arguments: nothing else may share the line
    if (b.gn > 1 || b.mn > 0)
        throw CompileError{ZC_ERR_G66_NEEDS_WHOLE_LINE};
    if (modalMacro.active)
        throw CompileError{ZC_ERR_NESTED_G66};
    if (!b.Has('P') && !b.hasPStr)
        throw CompileError{ZC_ERR_P_WORD_MISSING};
    int repeat = b.Has('L') ? Whole('L', ZC_ERR_L_VALUE_NOT_AN_INTEGER) : 1;
    if (repeat < 1)
        throw CompileError{ZC_ERR_ZERO_REPEATS};
    // the target is found now, so a missing one fails at the G66 line
    calls.CallLabel(b, true, repeat);
    modalMacro.call = calls.pending;
    modalMacro.call.modalMacro = true;
    calls.pending.active = false;
    modalMacro.active = true;
    modalMacro.level = calls.frames.size();
    Set(kMacroCalls, 0);
}

void BlockExecutor::EndModalMacro() {
    modalMacro.active = false;
    if (Pv(kMacroCalls) != 0)
        Set(kMacroCalls, 0);
}

int BlockExecutor::ModalMacroMotion(int motionGiven) const {
    if (!modalMacro.active || calls.frames.size() != modalMacro.level)
        return -1;
    if (motionGiven == G0 || motionGiven == G1 || motionGiven == G2 || motionGiven == G3)
        return motionGiven;
    if (motionGiven == G80)
        return -1;
    // a cycle or a probe would be a second kind of move with its own meaning
    if (motionGiven >= 0)
        throw CompileError{ZC_ERR_MOTION_AT_G66_LEVEL};
    return params.P->value[zcparams::ModalMacroMotion] == 1 ? G1 : G0;
}

void BlockExecutor::QueueModalMacro() {
    // one call per block: another call on the line would replace it
    if (calls.pending.active || HasM(98) || !userMFile.empty())
        throw CompileError{ZC_ERR_TWO_M_CODES_SAME_GROUP};
    calls.pending = modalMacro.call;
    calls.pending.active = true;
    Set(kMacroCalls, Pv(kMacroCalls) + 1);
}

} // namespace zccore
