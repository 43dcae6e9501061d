// Control flow: the run over the lines, the block statements (IF, WHILE, DO,
// GOTO, SUB, CALL) and the start of a program.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Looks at a line without running it. An optional '/' and N number are passed over, the cursor is
// put back to save on return, and id is set only for END n. IF counts as a block IF only when
// THEN, outside brackets, ends the line. ENDSUB is tested before END so it is not taken for END,
// and the second END test catches END directly followed by a digit, as in END1. A CompileError
// thrown midway leaves the cursor moved; SkipToEnd, SkipIfBranch and SkipSubDefinition catch it
// and go on to the next line.
FlowControl::Stmt FlowControl::Classify(int& id) {
    const char* save = in.p;
    in.SkipBlanks();
    if (in.p < in.lineEnd && *in.p == '/')
        ++in.p;
    in.SkipBlanks();
    if (in.p < in.lineEnd && (*in.p == 'N' || *in.p == 'n') && in.p + 1 < in.lineEnd && IsDigit(in.p[1])) {
        ++in.p;
        while (in.p < in.lineEnd && IsDigit(*in.p))
            ++in.p;
        in.SkipBlanks();
    }
    Stmt s = Stmt::Other;
    if (in.Keyword("IF")) {
        // block form: THEN ends the line
        int depth = 0;
        while (in.p < in.lineEnd) {
            if (*in.p == '[')
                ++depth;
            else if (*in.p == ']')
                --depth;
            else if (depth == 0 && in.PeekKeyword("THEN")) {
                in.Keyword("THEN");
                in.SkipBlanks();
                if (in.p >= in.lineEnd)
                    s = Stmt::BlockIf;
                break;
            }
            ++in.p;
        }
    } else if (in.Keyword("ELIF"))
        s = Stmt::Elif;
    else if (in.Keyword("ELSE"))
        s = Stmt::Else;
    else if (in.Keyword("ENDSUB"))
        s = Stmt::EndSub;
    else if (in.PeekKeyword("END") || (in.p + 3 < in.lineEnd && Up(in.p[0]) == 'E' && Up(in.p[1]) == 'N' &&
                                       Up(in.p[2]) == 'D' && IsDigit(in.p[3]))) {
        in.p += 3;
        in.SkipBlanks();
        if (in.p < in.lineEnd && IsDigit(*in.p)) {
            id = static_cast<int>(in.WholeNumber());
            s = Stmt::EndN;
        } else
            s = Stmt::End;
    } else if (in.Keyword("WHILE"))
        s = Stmt::While;
    else if (in.Keyword("SUB"))
        s = Stmt::Sub;
    in.p = save;
    return s;
}

// Skips lines up to the END n that closes a loop.
void FlowControl::SkipToEnd(int id) {
    // Only an END n with the same id stops the skip, so loops with other ids pass through. Running
    // out of the frame's lines throws not found.
    while (calls.NextLine()) {
        setup.CheckAbort();
        int n = 0;
        try {
            if (Classify(n) == Stmt::EndN && n == id)
                return;
        } catch (const CompileError&) {
            // a malformed line is skipped
        }
    }
    throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
}

// Skips a false IF branch; answers the statement that stopped it (Elif/Else/End).
FlowControl::Stmt FlowControl::SkipIfBranch(bool toEndOnly) {
    // depth counts nested block IFs so that their ELIF, ELSE and END pass by. Given IF[0]THEN,
    // IF[1]THEN, ELSE, END, ELSE, the inner ELSE is skipped, the inner END brings depth back to 0,
    // and the outer ELSE is returned. With toEndOnly set, only the closing END stops the skip. The
    // cursor is left at the start of the stopping line.
    int depth = 0;
    while (calls.NextLine()) {
        setup.CheckAbort();
        int n = 0;
        Stmt s = Stmt::Other;
        try {
            s = Classify(n);
        } catch (const CompileError&) {
            continue;
        }
        if (s == Stmt::BlockIf)
            ++depth;
        else if (s == Stmt::End) {
            if (depth == 0)
                return s;
            --depth;
        } else if ((s == Stmt::Elif || s == Stmt::Else) && depth == 0 && !toEndOnly)
            return s;
    }
    throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
}

void FlowControl::SkipSubDefinition() {
    // No nesting is tracked: the first ENDSUB ends the definition.
    while (calls.NextLine()) {
        int n = 0;
        try {
            if (Classify(n) == Stmt::EndSub)
                return;
        } catch (const CompileError&) {
        }
    }
    throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
}

void FlowControl::CountIteration(LoopRec& l) {
    setup.CheckAbort(); // a loop with nothing to emit still ends on request
    ++l.iterations;
    // A threshold of 0 or less disables the check; with 1000, the 1001st repeat throws.
    if (setup.loopThreshold > 0 && l.iterations > setup.loopThreshold)
        throw CompileError{ZC_ERR_INFINITE_LOOP};
}

// WHILE [cond] DOn, at the cursor after the keyword.
void FlowControl::WhileStmt(size_t lineOffset, int lineNo) {
    double cond = expr.Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_WHILE);
    in.SkipBlanks();
    if (!in.Keyword("DO"))
        throw CompileError{ZC_ERR_DO_MISSING_AFTER_WHILE};
    in.SkipBlanks();
    int id = static_cast<int>(in.WholeNumber());
    if (id < 1 || id > 99)
        throw CompileError{ZC_ERR_CONTROL_ID_TOO_HIGH};
    Frame& f = calls.Top();
    // The loop counts as the same one when the top record starts at this line's offset, which is
    // where END n sends the cursor. Only a first entry checks the id against the frame's other
    // loops.
    bool again = !f.loops.empty() && f.loops.back().offset == lineOffset;
    if (!again)
        for (const auto& l : f.loops)
            if (l.id == id)
                throw CompileError{ZC_ERR_CONTROL_ID_ALREADY_USED};
    // A first true entry records the loop together with the current IF depth; a repeat only counts
    // an iteration.
    if (cond != 0) {
        if (again)
            CountIteration(f.loops.back());
        else
            f.loops.push_back({id, lineOffset, lineNo, 0, f.ifs.size()});
        return;
    }
    // On a false repeat, the record is removed and any IFs opened inside the loop are dropped. A
    // false first entry records nothing. Either way, the lines up to END n are skipped.
    if (again) {
        f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
        f.loops.pop_back();
    }
    SkipToEnd(id);
}

// DO n starts unconditionally, and END n always jumps back here, where the matching offset counts
// a repeat. The loop is therefore left by BREAK, a GOTO or the iteration limit.
void FlowControl::DoStmt(size_t lineOffset, int lineNo) {
    in.SkipBlanks();
    int id = static_cast<int>(in.WholeNumber());
    if (id < 1 || id > 99)
        throw CompileError{ZC_ERR_CONTROL_ID_TOO_HIGH};
    Frame& f = calls.Top();
    if (!f.loops.empty() && f.loops.back().offset == lineOffset)
        CountIteration(f.loops.back());
    else
        f.loops.push_back({id, lineOffset, lineNo, 0, f.ifs.size()});
}

void FlowControl::EndNStmt(int id) {
    Frame& f = calls.Top();
    if (f.loops.empty())
        throw CompileError{ZC_ERR_INVALID_CONTROL_END};
    // Only the innermost loop can be closed: with DO 2 open around DO 1, END 2 throws wrong id.
    if (f.loops.back().id != id)
        throw CompileError{ZC_ERR_CONTROL_END_WRONG_ID};
    // back to the loop head, which evaluates again
    f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
    f.pos = f.loops.back().offset;
    // One less than the head's line number is stored, as GotoLine and CallStmt also do for their
    // targets.
    f.line = f.loops.back().line - 1;
}

void FlowControl::BreakStmt() {
    Frame& f = calls.Top();
    if (f.loops.empty())
        throw CompileError{ZC_ERR_INVALID_CONTROL_END};
    // The loop's record and the IFs opened inside it are removed before skipping past its END n.
    int id = f.loops.back().id;
    f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
    f.loops.pop_back();
    SkipToEnd(id);
}

void FlowControl::GotoLine(long long n) {
    Frame& f = calls.Top();
    // Labels are scanned on every jump, and the map gives each label's offset and line.
    source.ScanLabels(*f.src);
    auto it = f.src->nLabels.find(n);
    if (it == f.src->nLabels.end())
        throw CompileError{ZC_ERR_GOTO_LABEL_NOT_FOUND};
    // backJumps is not tied to any one loop: every backward GOTO adds to it, and it is checked
    // against the same loopThreshold as loops.
    if (it->second.first < f.pos) {
        // a jump backwards is a loop too
        if (setup.loopThreshold > 0 && ++backJumps > setup.loopThreshold)
            throw CompileError{ZC_ERR_INFINITE_LOOP};
    }
    f.pos = it->second.first;
    f.line = it->second.second - 1;
    // A jump leaves every open loop and IF of this frame.
    f.loops.clear();
    f.ifs.clear();
}

// IF at the cursor after the keyword.
void FlowControl::IfStmt() {
    // There are three forms. IF [c] GOTO n reads its target with Unary even when false, so the
    // line is consumed. IF [c] THEN followed by more text runs the rest through Statement with
    // afterThen, so block statements are refused there. A block IF pushes 1 when taken, or pushes
    // 0 and skips the false branches.
    double cond = expr.Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_IF);
    in.SkipBlanks();
    if (in.Keyword("GOTO")) {
        in.SkipBlanks();
        double n = expr.Unary();
        if (cond != 0) {
            if (n < 0)
                throw CompileError{ZC_ERR_NEGATIVE_GOTO_LINE};
            // Targets above 1e12 are passed as -1 instead of being converted.
            GotoLine(n > 1e12 ? -1 : static_cast<long long>(n));
        }
        return;
    }
    if (!in.Keyword("THEN"))
        throw CompileError{ZC_ERR_INVALID_IF_STATEMENT_SYNTAX};
    in.SkipBlanks();
    if (in.p < in.lineEnd) {
        // one-line form: the rest of the line runs when true
        if (cond != 0)
            Statement(0, 0, true);
        return;
    }
    Frame& f = calls.Top();
    if (cond != 0) {
        f.ifs.push_back(1);
        return;
    }
    f.ifs.push_back(0);
    FalseBranch();
}

// Skips false branches until one is taken or the END.
void FlowControl::FalseBranch() {
    Frame& f = calls.Top();
    for (;;) {
        Stmt s = SkipIfBranch(false);
        if (s == Stmt::End) {
            f.ifs.pop_back();
            return;
        }
        if (s == Stmt::Else) {
            // Marking the IF as taken sends a later ELIF or ELSE, met while running, to
            // SkipRestOfIf.
            f.ifs.back() = 1;
            return;
        }
        // ELIF: evaluate its condition
        in.SkipBlanks();
        // SkipIfBranch leaves the cursor at the start of the line, so the '/' and N prefix are
        // passed again before ELIF and its condition are read.
        if (in.p < in.lineEnd && *in.p == '/')
            ++in.p;
        in.SkipBlanks();
        if (in.p < in.lineEnd && (*in.p == 'N' || *in.p == 'n')) {
            ++in.p;
            while (in.p < in.lineEnd && IsDigit(*in.p))
                ++in.p;
            in.SkipBlanks();
        }
        in.Keyword("ELIF");
        double cond = expr.Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_IF);
        in.SkipBlanks();
        if (!in.Keyword("THEN"))
            throw CompileError{ZC_ERR_THEN_MISSING_AFTER_ELIF};
        if (cond != 0) {
            f.ifs.back() = 1;
            return;
        }
    }
}

// ELIF or ELSE reached while running a taken branch: skip to END.
void FlowControl::SkipRestOfIf() {
    Frame& f = calls.Top();
    if (f.ifs.empty())
        throw CompileError{ZC_ERR_INVALID_CONTROL_END};
    // With toEndOnly set, the remaining ELIF and ELSE lines are skipped up to the END.
    SkipIfBranch(true);
    f.ifs.pop_back();
}

void FlowControl::Statement(size_t lineOffset, int lineNo, bool afterThen) {
    in.SkipBlanks();
    if (in.p >= in.lineEnd)
        return;
    // afterThen refuses the block statements and END n, while BREAK, GOTO, RETURN and CALL stay
    // allowed. The two-letter test keeps words such as G1 or X5 for block parsing.
    if (!afterThen) {
        if (IsAlpha(*in.p) && in.p + 1 < in.lineEnd && IsAlpha(in.p[1])) {
            if (in.Keyword("IF"))
                return IfStmt();
            if (in.Keyword("WHILE"))
                return WhileStmt(lineOffset, lineNo);
            if (in.Keyword("ELIF") || in.Keyword("ELSE"))
                return SkipRestOfIf();
            // ENDSUB is tried before END so it is not read as END.
            if (in.Keyword("ENDSUB"))
                return calls.ReturnFromCall();
            if (in.Keyword("END")) {
                in.SkipBlanks();
                if (in.p < in.lineEnd && IsDigit(*in.p))
                    return EndNStmt(static_cast<int>(in.WholeNumber()));
                // A plain END closes the innermost IF of this frame.
                Frame& f = calls.Top();
                if (f.ifs.empty())
                    throw CompileError{ZC_ERR_INVALID_CONTROL_END};
                f.ifs.pop_back();
                return;
            }
            if (in.Keyword("DO"))
                return DoStmt(lineOffset, lineNo);
            // A SUB met in the flow is skipped to its ENDSUB without running.
            if (in.Keyword("SUB"))
                return SkipSubDefinition();
        }
        // END directly followed by a digit, as in END1, also closes a loop.
        if (Up(*in.p) == 'E' && in.p + 3 < in.lineEnd && Up(in.p[1]) == 'N' && Up(in.p[2]) == 'D' &&
            IsDigit(in.p[3])) {
            in.p += 3;
            return EndNStmt(static_cast<int>(in.WholeNumber()));
        }
    }
    if (IsAlpha(*in.p) && in.p + 1 < in.lineEnd && IsAlpha(in.p[1])) {
        if (in.Keyword("BREAK"))
            return BreakStmt();
        if (in.Keyword("GOTO")) {
            double n = expr.Unary();
            if (n < 0)
                throw CompileError{ZC_ERR_NEGATIVE_GOTO_LINE};
            return GotoLine(n > 1e12 ? -1 : static_cast<long long>(n));
        }
        if (in.Keyword("RETURN"))
            return calls.ReturnFromCall();
        if (in.Keyword("CALL"))
            return CallStmt();
    }
    // Anything else is an ordinary block, parsed and then run.
    block.ParseBlock();
    block.ExecuteBlock();
}

void FlowControl::Line() {
    Frame& f = calls.Top();
    // The offset is taken before any character is consumed. WHILE and DO use it to recognise their
    // own head when END n comes back.
    const size_t lineOffset = f.src->OffsetOf(in.p);
    const int lineNo = f.line;
    // The start line is looked for until the first emitted id is known.
    if (!restart.firstKnown)
        restart.CheckStartLine(f, lineNo);
    in.SkipBlanks();
    if (in.p >= in.lineEnd)
        return;
    if (*in.p == '/') {
        if (setup.blockDelete)
            return;
        ++in.p;
        in.SkipBlanks();
    }
    // A percent after any code also ends the program. A first percent met before any code is only
    // noted, and its line is ignored.
    if (*in.p == '%') {
        // the second percent sign ends the program
        if (sawPercent || sawCode)
            calls.EndProgram(0);
        sawPercent = true;
        return;
    }
    if ((*in.p == 'N' || *in.p == 'n') && in.p + 1 < in.lineEnd && IsDigit(in.p[1])) {
        ++in.p;
        long long n = in.WholeNumber();
        // Numbers above 99999 are refused, and a line holding only an N number does nothing.
        if (n > 99999)
            throw CompileError{ZC_ERR_LINE_NUMBER_TOO_HIGH};
        in.SkipBlanks();
        if (in.p >= in.lineEnd)
            return;
    }
    if ((*in.p == 'O' || *in.p == 'o') && in.p + 1 < in.lineEnd && IsDigit(in.p[1])) {
        // a label; a subprogram start reached by flow in a call returns. It
        // stands alone: a word beside it would never run.
        ++in.p;
        while (in.p < in.lineEnd && IsDigit(*in.p))
            ++in.p;
        in.SkipBlanks();
        if (in.p < in.lineEnd)
            throw CompileError{ZC_ERR_INVALID_CONTROL_STATEMENT};
        return;
    }
    sawCode = true;
    Statement(lineOffset, lineNo, false);
}

void FlowControl::CallStmt() {
    in.SkipBlanks();
    std::string name;
    // Names take letters, digits, '_' and '.', and are lowered.
    while (in.p < in.lineEnd && (IsAlpha(*in.p) || IsDigit(*in.p) || *in.p == '_' || *in.p == '.'))
        name += Low(*in.p++);
    if (name.empty())
        throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
    // The rest of the line is parsed as a block so FillArgs can supply the 34 arguments.
    block.ParseBlock();
    Frame& f = calls.Top();
    Source* src = f.src;
    source.ScanLabels(*src);
    auto it = src->subs.find(name);
    // The sub is looked up in the current source first, and in the main source only when it is not
    // found and the current source is not main.
    if (it == src->subs.end() && src != source.mainSrc) {
        source.ScanLabels(*source.mainSrc);
        it = source.mainSrc->subs.find(name);
        if (it != source.mainSrc->subs.end())
            src = source.mainSrc;
    }
    if (it == src->subs.end())
        throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
    double args[34] = {};
    block.blk.FillArgs(args);
    calls.PushFrame(src, it->second.first, it->second.second - 1, FrameKind::Sub, true, args, 1);
}

void FlowControl::Start() {
    const Options& o = *setup.options;
    // what persists between jobs
    if (!o.Flag("g92_persistent")) {
        for (int a = 0; a < kAxes; ++a)
            if (params.Pv(zcparams::G92Offset + a) != 0)
                params.Set(zcparams::G92Offset + a, 0);
        if (params.Pv(zcparams::G92State) != 0)
            params.Set(zcparams::G92State, 0);
    }
    if (!o.Flag("origin_offset_persistent") && params.Pv(zcparams::WorkSystem) != 1) {
        params.Set(zcparams::WorkSystem, 1);
        params.Set(zcparams::ModalWorkSystem, 54);
    }
    // The work system index must be 1 to 9, even when it persisted from the last job.
    int k = SafeInt(params.Pv(zcparams::WorkSystem));
    if (k < 1 || k > 9)
        throw CompileError{ZC_ERR_COORDINATE_SYSTEM_INDEX_OUT_OF_RANGE};
    // The start position is the current position plus the work system entry of each axis.
    for (int a = 0; a < kAxes; ++a)
        params.pos[a] = params.Pv(zcparams::CurrentPosition + a) + params.WcsEntry(a);
    // the tool in the spindle comes with the tool table
    if (params.tools->loadedTool != 0 || !(params.P->flags[zcparams::CurrentTool] & 1)) {
        // The tool comes from the table when a tool is loaded or when flag bit 1 of CurrentTool is
        // clear. Without a table row, the slot is 0.
        const ToolRow* row = params.tools->Find(params.tools->loadedTool);
        params.P->value[zcparams::CurrentTool] = params.tools->loadedTool;
        params.P->value[zcparams::CurrentSlot] = row ? row->slot : 0;
    }
    // a job never starts scaled, turned, in polar coordinates or compensated
    const int offStates[4][2] = {{5111, 50}, {5116, 69}, {5117, 15}, {zcparams::ModalCutter, 40}};
    for (const auto& st : offStates)
        if (params.Pv(st[0]) != st[1])
            params.Set(st[0], st[1]);
    if (params.Pv(zcparams::ModalMacroMotion) != o.Get("modal_macro_motion_type"))
        params.Set(zcparams::ModalMacroMotion, o.Get("modal_macro_motion_type"));
    block.EndModalMacro();
    moves.ReadWrappedAxes();
    // Begin is the first command, and the origin is then forced out so the job always starts with
    // one.
    canon.Emit(zccanon::Begin, {zccanon::kEncodingVersion, static_cast<int32_t>(setup.mask)});
    canon.EmitOrigin(true);
    // Nothing is emitted when the tool length mode is already 49. Otherwise, with g43_persistent,
    // it is kept as mode 2 for 43 and mode 4 for 43.1. In every other case the compensation values
    // are zeroed and mode 3 goes out.
    if (params.Pv(zcparams::ModalToolLength) != 49) {
        if (o.Flag("g43_persistent") && params.Pv(zcparams::ModalToolLength) == 43)
            canon.EmitToolOffsetMode(2);
        else if (o.Flag("g43_persistent") && params.Pv(zcparams::ModalToolLength) == 43.1)
            canon.EmitToolOffsetMode(4);
        else {
            params.Set(zcparams::ModalToolLength, 49);
            for (int i = 0; i < 6; ++i)
                params.Set(zcparams::ToolCompensation + i, 0);
            params.Set(zcparams::ToolCompensationId, 0);
            params.Set(zcparams::ToolCompensationType, 0);
            canon.EmitToolOffsetMode(3);
        }
    }
}

void FlowControl::Run() {
    while (!calls.ended) {
        setup.CheckAbort();
        if (!calls.NextLine()) {
            Frame& f = calls.Top();
            // When a frame runs out of lines, an open loop or IF is an error. The main frame ends
            // the program, and any other frame returns to its caller.
            if (!f.loops.empty() || !f.ifs.empty())
                throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
            if (f.kind == FrameKind::Main)
                calls.EndProgram(0);
            calls.ReturnFromCall();
            continue;
        }
        Line();
    }
}

// Runs a macro file to its end from inside the emission of a command; the
// interrupted block's state is put back afterwards.
void FlowControl::RunNested(const std::string& file, const double from[kAxes]) {
    Source* src = source.LoadSource(file, false);
    if (!src)
        throw CompileError{ZC_ERR_UNABLE_TO_OPEN_FILE};
    // Everything the interrupted block still needs is saved, because the macro's lines reuse the
    // cursor, the block and the pending call.
    Block savedBlk = block.blk;
    const char* savedP = in.p;
    const char* savedEnd = in.lineEnd;
    PendingCall savedPending = calls.pending;
    const int savedUserG = block.userG;
    std::string savedUserGFile = block.userGFile, savedUserM = block.userMFile;
    const double savedInverse = moves.inverseFeed;
    const bool savedExact = canon.exactStopPending;
    // the program goes on from where it stands, at its own feed
    double savedPos[kAxes], savedPrev[kAxes];
    std::copy(params.pos, params.pos + kAxes, savedPos);
    std::copy(canon.movePrev, canon.movePrev + kAxes, savedPrev);
    const bool savedMovePending = canon.movePending;
    const double savedFeed = params.Pv(zcparams::Feed), savedEmittedFeed = canon.emittedFeed;
    const bool savedFeedEmitted = canon.feedEverEmitted;
    const size_t depth = calls.frames.size();
    // The macro starts from the target position, without the pending call, exact stop or user M
    // file of the interrupted block.
    std::copy(from, from + kAxes, params.pos);
    calls.pending.active = false;
    canon.exactStopPending = false;
    block.userMFile.clear();
    double args[34] = {};
    calls.PushFrame(src, 0, 0, FrameKind::FileMacro, true, args, 1);
    // Lines run until the pushed frame and every frame it called have returned. Running out of
    // lines returns from a frame here instead of ending the program.
    while (calls.frames.size() > depth && !calls.ended) {
        setup.CheckAbort();
        if (!calls.NextLine()) {
            Frame& f = calls.Top();
            if (!f.loops.empty() || !f.ifs.empty())
                throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
            calls.ReturnFromCall();
            continue;
        }
        Line();
    }
    block.blk = savedBlk;
    in.p = savedP;
    in.lineEnd = savedEnd;
    calls.pending = savedPending;
    block.userG = savedUserG;
    block.userGFile = savedUserGFile;
    block.userMFile = savedUserM;
    moves.inverseFeed = savedInverse;
    canon.exactStopPending = savedExact;
    // The position goes back to its saved value, not to from.
    std::copy(savedPos, savedPos + kAxes, params.pos);
    std::copy(savedPrev, savedPrev + kAxes, canon.movePrev);
    canon.movePending = savedMovePending;
    if (params.Pv(zcparams::Feed) != savedFeed)
        params.Set(zcparams::Feed, savedFeed);
    // When the macro emitted a feed different from the saved one, the saved feed is emitted again
    // so the output and the record agree. If no feed had been emitted before, only the record is
    // reset, so the next EmitFeed writes its feed.
    if (canon.feedEverEmitted && (!savedFeedEmitted || canon.emittedFeed != savedEmittedFeed)) {
        if (savedFeedEmitted)
            canon.Emit(zccanon::Feed, {Milli(savedEmittedFeed)});
        canon.emittedFeed = savedEmittedFeed;
        canon.feedEverEmitted = savedFeedEmitted;
    }
}

} // namespace zccore
