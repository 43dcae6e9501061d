// Control flow (IF, WHILE, DO, GOTO, SUB) and the lines that carry it.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Reads the next line of the innermost frame; false at its end.
bool Compiler::Impl::NextLine() {
    Frame& f = *frames.back();
    size_t next = 0;
    if (!f.src->LineAt(f.pos, p, lineEnd, next))
        return false;
    f.pos = next;
    ++f.line;
    if (f.src == mainSrc)
        mainLine = f.line;
    return true;
}

Compiler::Impl::Stmt Compiler::Impl::Classify(int& id) {
    const char* save = p;
    SkipBlanks();
    if (p < lineEnd && *p == '/')
        ++p;
    SkipBlanks();
    if (p < lineEnd && (*p == 'N' || *p == 'n') && p + 1 < lineEnd && IsDigit(p[1])) {
        ++p;
        while (p < lineEnd && IsDigit(*p))
            ++p;
        SkipBlanks();
    }
    Stmt s = Stmt::Other;
    if (Keyword("IF")) {
        // block form: THEN ends the line
        int depth = 0;
        while (p < lineEnd) {
            if (*p == '[')
                ++depth;
            else if (*p == ']')
                --depth;
            else if (depth == 0 && PeekKeyword("THEN")) {
                Keyword("THEN");
                SkipBlanks();
                if (p >= lineEnd)
                    s = Stmt::BlockIf;
                break;
            }
            ++p;
        }
    } else if (Keyword("ELIF"))
        s = Stmt::Elif;
    else if (Keyword("ELSE"))
        s = Stmt::Else;
    else if (Keyword("ENDSUB"))
        s = Stmt::EndSub;
    else if (PeekKeyword("END") ||
             (p + 3 < lineEnd && Up(p[0]) == 'E' && Up(p[1]) == 'N' && Up(p[2]) == 'D' && IsDigit(p[3]))) {
        p += 3;
        SkipBlanks();
        if (p < lineEnd && IsDigit(*p)) {
            id = static_cast<int>(WholeNumber());
            s = Stmt::EndN;
        } else
            s = Stmt::End;
    } else if (Keyword("WHILE"))
        s = Stmt::While;
    else if (Keyword("SUB"))
        s = Stmt::Sub;
    p = save;
    return s;
}

// Skips lines up to the END n that closes a loop.
void Compiler::Impl::SkipToEnd(int id) {
    while (NextLine()) {
        CheckAbort();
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
Compiler::Impl::Stmt Compiler::Impl::SkipIfBranch(bool toEndOnly) {
    int depth = 0;
    while (NextLine()) {
        CheckAbort();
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

void Compiler::Impl::SkipSubDefinition() {
    while (NextLine()) {
        int n = 0;
        try {
            if (Classify(n) == Stmt::EndSub)
                return;
        } catch (const CompileError&) {
        }
    }
    throw CompileError{ZC_ERR_CONTROL_END_NOT_FOUND};
}

void Compiler::Impl::CheckAbort() {
    if (c.abort_.load(std::memory_order_relaxed))
        throw 2;
}

void Compiler::Impl::CountIteration(LoopRec& l) {
    CheckAbort(); // a loop with nothing to emit still ends on request
    ++l.iterations;
    if (loopThreshold > 0 && l.iterations > loopThreshold)
        throw CompileError{ZC_ERR_INFINITE_LOOP};
}

// WHILE [cond] DOn, at p after the keyword.
void Compiler::Impl::WhileStmt(size_t lineOffset, int lineNo) {
    double cond = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_WHILE);
    SkipBlanks();
    if (!Keyword("DO"))
        throw CompileError{ZC_ERR_DO_MISSING_AFTER_WHILE};
    SkipBlanks();
    int id = static_cast<int>(WholeNumber());
    if (id < 1 || id > 99)
        throw CompileError{ZC_ERR_CONTROL_ID_TOO_HIGH};
    Frame& f = *frames.back();
    bool again = !f.loops.empty() && f.loops.back().offset == lineOffset;
    if (!again)
        for (const auto& l : f.loops)
            if (l.id == id)
                throw CompileError{ZC_ERR_CONTROL_ID_ALREADY_USED};
    if (cond != 0) {
        if (again)
            CountIteration(f.loops.back());
        else
            f.loops.push_back({id, lineOffset, lineNo, 0, f.ifs.size()});
        return;
    }
    if (again) {
        f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
        f.loops.pop_back();
    }
    SkipToEnd(id);
}

void Compiler::Impl::DoStmt(size_t lineOffset, int lineNo) {
    SkipBlanks();
    int id = static_cast<int>(WholeNumber());
    if (id < 1 || id > 99)
        throw CompileError{ZC_ERR_CONTROL_ID_TOO_HIGH};
    Frame& f = *frames.back();
    if (!f.loops.empty() && f.loops.back().offset == lineOffset)
        CountIteration(f.loops.back());
    else
        f.loops.push_back({id, lineOffset, lineNo, 0, f.ifs.size()});
}

void Compiler::Impl::EndNStmt(int id) {
    Frame& f = *frames.back();
    if (f.loops.empty())
        throw CompileError{ZC_ERR_INVALID_CONTROL_END};
    if (f.loops.back().id != id)
        throw CompileError{ZC_ERR_CONTROL_END_WRONG_ID};
    // back to the loop head, which evaluates again
    f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
    f.pos = f.loops.back().offset;
    f.line = f.loops.back().line - 1;
}

void Compiler::Impl::BreakStmt() {
    Frame& f = *frames.back();
    if (f.loops.empty())
        throw CompileError{ZC_ERR_INVALID_CONTROL_END};
    int id = f.loops.back().id;
    f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
    f.loops.pop_back();
    SkipToEnd(id);
}

void Compiler::Impl::GotoLine(long long n) {
    Frame& f = *frames.back();
    ScanLabels(*f.src);
    auto it = f.src->nLabels.find(n);
    if (it == f.src->nLabels.end())
        throw CompileError{ZC_ERR_GOTO_LABEL_NOT_FOUND};
    if (it->second.first < f.pos) {
        // a jump backwards is a loop too
        if (loopThreshold > 0 && ++backJumps > loopThreshold)
            throw CompileError{ZC_ERR_INFINITE_LOOP};
    }
    f.pos = it->second.first;
    f.line = it->second.second - 1;
    f.loops.clear();
    f.ifs.clear();
}

// IF at p after the keyword.
void Compiler::Impl::IfStmt() {
    double cond = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_IF);
    SkipBlanks();
    if (Keyword("GOTO")) {
        SkipBlanks();
        double n = Unary();
        if (cond != 0) {
            if (n < 0)
                throw CompileError{ZC_ERR_NEGATIVE_GOTO_LINE};
            GotoLine(n > 1e12 ? -1 : static_cast<long long>(n));
        }
        return;
    }
    if (!Keyword("THEN"))
        throw CompileError{ZC_ERR_INVALID_IF_STATEMENT_SYNTAX};
    SkipBlanks();
    if (p < lineEnd) {
        // one-line form: the rest of the line runs when true
        if (cond != 0)
            Statement(0, 0, true);
        return;
    }
    Frame& f = *frames.back();
    if (cond != 0) {
        f.ifs.push_back(1);
        return;
    }
    f.ifs.push_back(0);
    FalseBranch();
}

// Skips false branches until one is taken or the END.
void Compiler::Impl::FalseBranch() {
    Frame& f = *frames.back();
    for (;;) {
        Stmt s = SkipIfBranch(false);
        if (s == Stmt::End) {
            f.ifs.pop_back();
            return;
        }
        if (s == Stmt::Else) {
            f.ifs.back() = 1;
            return;
        }
        // ELIF: evaluate its condition
        SkipBlanks();
        if (p < lineEnd && *p == '/')
            ++p;
        SkipBlanks();
        if (p < lineEnd && (*p == 'N' || *p == 'n')) {
            ++p;
            while (p < lineEnd && IsDigit(*p))
                ++p;
            SkipBlanks();
        }
        Keyword("ELIF");
        double cond = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_IF);
        SkipBlanks();
        if (!Keyword("THEN"))
            throw CompileError{ZC_ERR_THEN_MISSING_AFTER_ELIF};
        if (cond != 0) {
            f.ifs.back() = 1;
            return;
        }
    }
}

// ELIF or ELSE reached while running a taken branch: skip to END.
void Compiler::Impl::SkipRestOfIf() {
    Frame& f = *frames.back();
    if (f.ifs.empty())
        throw CompileError{ZC_ERR_INVALID_CONTROL_END};
    SkipIfBranch(true);
    f.ifs.pop_back();
}

void Compiler::Impl::Statement(size_t lineOffset, int lineNo, bool afterThen) {
    SkipBlanks();
    if (p >= lineEnd)
        return;
    if (!afterThen) {
        if (IsAlpha(*p) && p + 1 < lineEnd && IsAlpha(p[1])) {
            if (Keyword("IF"))
                return IfStmt();
            if (Keyword("WHILE"))
                return WhileStmt(lineOffset, lineNo);
            if (Keyword("ELIF") || Keyword("ELSE"))
                return SkipRestOfIf();
            if (Keyword("ENDSUB"))
                return ReturnFromCall();
            if (Keyword("END")) {
                SkipBlanks();
                if (p < lineEnd && IsDigit(*p))
                    return EndNStmt(static_cast<int>(WholeNumber()));
                Frame& f = *frames.back();
                if (f.ifs.empty())
                    throw CompileError{ZC_ERR_INVALID_CONTROL_END};
                f.ifs.pop_back();
                return;
            }
            if (Keyword("DO"))
                return DoStmt(lineOffset, lineNo);
            if (Keyword("SUB"))
                return SkipSubDefinition();
        }
        if (Up(*p) == 'E' && p + 3 < lineEnd && Up(p[1]) == 'N' && Up(p[2]) == 'D' && IsDigit(p[3])) {
            p += 3;
            return EndNStmt(static_cast<int>(WholeNumber()));
        }
    }
    if (IsAlpha(*p) && p + 1 < lineEnd && IsAlpha(p[1])) {
        if (Keyword("BREAK"))
            return BreakStmt();
        if (Keyword("GOTO")) {
            double n = Unary();
            if (n < 0)
                throw CompileError{ZC_ERR_NEGATIVE_GOTO_LINE};
            return GotoLine(n > 1e12 ? -1 : static_cast<long long>(n));
        }
        if (Keyword("RETURN"))
            return ReturnFromCall();
        if (Keyword("CALL"))
            return CallStmt();
    }
    ParseBlock();
    ExecuteBlock();
}

void Compiler::Impl::Line() {
    Frame& f = *frames.back();
    const size_t lineOffset = f.src->OffsetOf(p);
    const int lineNo = f.line;
    if (!firstKnown)
        CheckStartLine(f, lineNo);
    SkipBlanks();
    if (p >= lineEnd)
        return;
    if (*p == '/') {
        if (blockDelete)
            return;
        ++p;
        SkipBlanks();
    }
    if (*p == '%') {
        // the second percent sign ends the program
        if (sawPercent || sawCode)
            EndProgram(0);
        sawPercent = true;
        return;
    }
    if ((*p == 'N' || *p == 'n') && p + 1 < lineEnd && IsDigit(p[1])) {
        ++p;
        long long n = WholeNumber();
        if (n > 99999)
            throw CompileError{ZC_ERR_LINE_NUMBER_TOO_HIGH};
        SkipBlanks();
        if (p >= lineEnd)
            return;
    }
    if ((*p == 'O' || *p == 'o') && p + 1 < lineEnd && IsDigit(p[1])) {
        // a label; a subprogram start reached by flow in a call returns
        return;
    }
    sawCode = true;
    Statement(lineOffset, lineNo, false);
}

void Compiler::Impl::CallStmt() {
    SkipBlanks();
    nameBuf.clear();
    while (p < lineEnd && (IsAlpha(*p) || IsDigit(*p) || *p == '_' || *p == '.'))
        nameBuf += Low(*p++);
    if (nameBuf.empty())
        throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
    std::string name = nameBuf;
    ParseBlock();
    Frame& f = *frames.back();
    Source* src = f.src;
    ScanLabels(*src);
    auto it = src->subs.find(name);
    if (it == src->subs.end() && src != mainSrc) {
        ScanLabels(*mainSrc);
        it = mainSrc->subs.find(name);
        if (it != mainSrc->subs.end())
            src = mainSrc;
    }
    if (it == src->subs.end())
        throw CompileError{ZC_ERR_SUBROUTINE_NOT_FOUND};
    double args[34] = {};
    FillArgs(args);
    PushFrame(src, it->second.first, it->second.second - 1, FrameKind::Sub, true, args, 1);
}

void Compiler::Impl::FillArgs(double args[34]) {
    for (int i = 0; i < 26; ++i)
        if (blk.has & (1u << i)) {
            int n = ArgNumber(static_cast<char>('A' + i));
            if (n)
                args[n] = blk.v[i];
        }
}

} // namespace zccore
