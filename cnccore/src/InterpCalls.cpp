// The call stack: O-word subprograms, macro files and user codes.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Reads the next line of the innermost frame; false at its end.
bool CallStack::NextLine() {
    // The innermost frame's src reads at f.pos and gives the following offset in next. f.pos only
    // advances on success, so a failed read leaves the frame where it was.
    Frame& f = Top();
    size_t next = 0;
    if (!f.src->LineAt(f.pos, source.p, source.lineEnd, next))
        return false;
    f.pos = next;
    // The count goes up before the line is used. A frame pushed with line N - 1 therefore reports
    // N for its first line.
    ++f.line;
    if (f.src == source.mainSrc)
        mainLine = f.line;
    return true;
}

void CallStack::PushFrame(Source* src, size_t at, int line, FrameKind kind, bool newLocals,
                          const double* args, int repeat) {
    // Depth is checked before anything is allocated, so a refused call leaves the stack unchanged.
    if (static_cast<int>(frames.size()) >= kMaxCallDepth)
        throw CompileError{ZC_ERR_CALL_DEPTH_REACHED};
    auto f = std::make_unique<Frame>();
    f->src = src;
    f->pos = f->startPos = at;
    f->line = f->startLine = line;
    f->kind = kind;
    f->repeat = repeat;
    // With new locals, the frame gets its own array of 34 values, filled from args when they are
    // given. Without new locals, it points at the caller's array, so writes reach the caller.
    if (newLocals) {
        if (args)
            std::copy(args, args + 34, f->ownLocals);
        f->locals = f->ownLocals;
    } else {
        f->locals = frames.back()->locals;
    }
    frames.push_back(std::move(f));
    // A file macro frame sets InMacroFile to 1, and any other kind keeps the current value.
    // ReturnFromCall clears the flag by recomputing it over the frames that remain.
    params.P->value[zcparams::InMacroFile] =
        kind == FrameKind::FileMacro ? 1.0 : params.P->value[zcparams::InMacroFile];
}

// Returns from the innermost call (M99, RETURN, end of a macro file).
void CallStack::ReturnFromCall() {
    Frame& f = Top();
    if (f.kind == FrameKind::Main)
        throw CompileError{ZC_ERR_RETURN_BEFORE_CALL};
    // When repeat is above one, the same frame restarts at its start position and line. Its loop
    // and if state is dropped and its locals are kept. For example, repeat 3 runs the body three
    // times before the frame is popped.
    if (--f.repeat > 0) {
        if (f.modalMacro) // each run of a G66 macro is a call of its own
            params.Set(zcparams::ModalMacroCalls, params.P->value[zcparams::ModalMacroCalls] + 1);
        f.pos = f.startPos;
        f.line = f.startLine;
        f.loops.clear();
        f.ifs.clear();
        return;
    }
    // These are copied out because pop_back destroys the frame that holds them.
    bool endAfter = f.endsProgramAfter;
    const bool toolChange = f.isToolChange;
    const int32_t toolAsked = f.toolAsked;
    frames.pop_back();
    bool inFile = false;
    for (auto& fr : frames)
        inFile |= fr->kind == FrameKind::FileMacro;
    params.P->value[zcparams::InMacroFile] = inFile ? 1.0 : 0.0;
    // An M6 that left the spindle as it was would run its program with the wrong tool;
    // named at the M6's line.
    if (toolChange && params.tools->loadedTool != toolAsked)
        throw CompileError{ZC_ERR_TOOL_CHANGE_MACRO_NO_CHANGE};
    // The program ends only after the frame is popped and the tool check has passed.
    if (endAfter)
        EndProgram(30);
}

void CallStack::EndProgram(int code) {
    // Codes 0 and 102 leave ModalStop untouched, and any other code is stored.
    if (code != 0 && code != 102)
        params.Set(zcparams::ModalStop, code);
    ended = true;
    canon.Emit(zccanon::ProgramEnd, {code});
    // Throwing StopCompile unwinds whatever compile is in progress once the end has been emitted.
    throw StopCompile{};
}

void CallStack::QueueFileCall(const std::string& file, const double args[34], bool toolChange, bool pallet) {
    Source* src = source.LoadSource(file, false);
    if (!src)
        throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
    // Only one call can wait at a time. A second call queued before StartPending runs is refused.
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
    // For a tool change, the tool that ReturnFromCall expects to be loaded comes from args[20].
    pending.toolAsked = toolChange ? SafeInt(args[20]) : 0;
    pending.isPallet = pallet;
    pending.endsProgram = false;
    pending.modalMacro = false;
    std::copy(args, args + 34, pending.args);
}

void CallStack::StartPending() {
    if (!pending.active)
        return;
    pending.active = false;
    // PushFrame takes only the layout, so the flags are set on the new top frame afterwards.
    PushFrame(pending.src, pending.pos, pending.line, pending.kind, pending.newLocals, pending.args,
              pending.repeat);
    Frame& f = Top();
    f.isToolChange = pending.isToolChange;
    f.toolAsked = pending.toolAsked;
    f.isPallet = pending.isPallet;
    f.endsProgramAfter = pending.endsProgram;
    f.modalMacro = pending.modalMacro;
}

// M98 / G65 target: P number (o-label) or P"file".
void CallStack::CallLabel(const Block& b, bool newLocals, int repeat) {
    double args[34] = {};
    // Without new locals, args stays all zeros and is still copied into pending.
    if (newLocals)
        b.FillArgs(args);
    if (b.hasPStr) {
        std::string file = source.FindMacro(b.pstr);
        if (file.empty())
            throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
        Source* src = source.LoadSource(file, false);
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
        // The negated comparison also rejects NaN, as well as values too large to convert safely.
        if (!(pv < 1e12))
            throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
        // The value is rounded to the nearest integer, so P12.4 looks up label 12.
        long long n = static_cast<long long>(std::nearbyint(pv));
        Source* src = frames.back()->src;
        source.ScanLabels(*src);
        auto it = src->oLabels.find(n);
        // A label that is missing in the current source is searched for again in the main program.
        if (it == src->oLabels.end() && src != source.mainSrc) {
            src = source.mainSrc;
            source.ScanLabels(*src);
            it = src->oLabels.find(n);
        }
        if (it == src->oLabels.end())
            throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
        pending.active = true;
        pending.src = src;
        pending.pos = it->second.first;
        // Because NextLine increments first, the first line read reports the label's own line
        // number.
        pending.line = it->second.second - 1;
        pending.kind = FrameKind::Sub;
    }
    pending.newLocals = newLocals;
    pending.repeat = repeat;
    pending.isToolChange = pending.isPallet = pending.endsProgram = pending.modalMacro = false;
    std::copy(args, args + 34, pending.args);
}

// The check covers every frame, so code nested under a tool-change macro also counts.
bool CallStack::InToolChangeMacro() const {
    for (const auto& f : frames)
        if (f->isToolChange)
            return true;
    return false;
}

bool CallStack::InPalletMacro() const {
    for (const auto& f : frames)
        if (f->isPallet)
            return true;
    return false;
}

} // namespace zccore
