// Program and macro files, their labels, and the call frames.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

Source* Compiler::Impl::LoadSource(const std::string& path, bool isMain) {
    auto it = sources.find(path);
    if (it != sources.end())
        return it->second.get();
    auto s = std::make_unique<Source>();
    if (!s->Open(path))
        return nullptr;
    s->isMain = isMain;
    Source* raw = s.get();
    sources.emplace(path, std::move(s));
    return raw;
}

std::string Compiler::Impl::FindMacro(const std::string& name) {
    if (!c.userMacroFolder_.empty()) {
        std::string p1 = c.userMacroFolder_ + name;
        if (FileExists(p1))
            return p1;
    }
    if (!c.macrosFolder_.empty()) {
        std::string p2 = c.macrosFolder_;
        if (p2.back() != '/')
            p2 += '/';
        p2 += name;
        if (FileExists(p2))
            return p2;
    }
    return {};
}

// One pass over a source for its labels.
void Compiler::Impl::ScanLabels(Source& s) {
    if (s.scanned)
        return;
    s.scanned = true;
    size_t at = 0;
    int line = 0;
    const char* t = nullptr;
    const char* lineStop = nullptr;
    size_t next = 0;
    while (s.LineAt(at, t, lineStop, next)) {
        ++line;
        // indexes relative to the line start
        const size_t end = static_cast<size_t>(lineStop - t);
        size_t q = 0;
        while (q < end && (t[q] == ' ' || t[q] == '\t' || t[q] == '/'))
            ++q;
        if (q < end && (t[q] == 'N' || t[q] == 'n') && q + 1 < end && IsDigit(t[q + 1])) {
            long long n = 0;
            size_t r = q + 1;
            for (; r < end && IsDigit(t[r]); ++r)
                if (n < 100000000000LL)
                    n = n * 10 + (t[r] - '0');
            s.nLabels.emplace(n, std::make_pair(at, line));
            q = r;
            while (q < end && (t[q] == ' ' || t[q] == '\t'))
                ++q;
        }
        if (q < end && (t[q] == 'O' || t[q] == 'o') && q + 1 < end && IsDigit(t[q + 1])) {
            long long n = 0;
            size_t r = q + 1;
            for (; r < end && IsDigit(t[r]); ++r)
                if (n < 100000000000LL)
                    n = n * 10 + (t[r] - '0');
            s.oLabels.emplace(n, std::make_pair(next, line + 1));
        } else if (end - q > 4 && Up(t[q]) == 'S' && Up(t[q + 1]) == 'U' && Up(t[q + 2]) == 'B' &&
                   (t[q + 3] == ' ' || t[q + 3] == '\t')) {
            size_t r = q + 3;
            while (r < end && (t[r] == ' ' || t[r] == '\t'))
                ++r;
            std::string name;
            while (r < end && (IsAlpha(t[r]) || IsDigit(t[r]) || t[r] == '_' || t[r] == '.'))
                name += Low(t[r++]);
            if (!name.empty())
                s.subs.emplace(name, std::make_pair(next, line + 1));
        }
        at = next;
    }
}

void Compiler::Impl::PushFrame(Source* src, size_t at, int line, FrameKind kind, bool newLocals,
                               const double* args, int repeat) {
    if (static_cast<int>(frames.size()) >= kMaxCallDepth)
        throw CompileError{ZC_ERR_CALL_DEPTH_REACHED};
    auto f = std::make_unique<Frame>();
    f->src = src;
    f->pos = f->startPos = at;
    f->line = f->startLine = line;
    f->kind = kind;
    f->repeat = repeat;
    if (newLocals) {
        if (args)
            std::copy(args, args + 34, f->ownLocals);
        f->locals = f->ownLocals;
    } else {
        f->locals = frames.back()->locals;
    }
    frames.push_back(std::move(f));
    P->value[zcparams::InMacroFile] = kind == FrameKind::FileMacro ? 1.0 : P->value[zcparams::InMacroFile];
}

// Returns from the innermost call (M99, RETURN, end of a macro file).
void Compiler::Impl::ReturnFromCall() {
    Frame& f = *frames.back();
    if (f.kind == FrameKind::Main)
        throw CompileError{ZC_ERR_RETURN_BEFORE_CALL};
    if (--f.repeat > 0) {
        f.pos = f.startPos;
        f.line = f.startLine;
        f.loops.clear();
        f.ifs.clear();
        return;
    }
    bool endAfter = f.endsProgramAfter;
    frames.pop_back();
    bool inFile = false;
    for (auto& fr : frames)
        inFile |= fr->kind == FrameKind::FileMacro;
    P->value[zcparams::InMacroFile] = inFile ? 1.0 : 0.0;
    if (endAfter)
        EndProgram(30);
}

void Compiler::Impl::EndProgram(int code) {
    if (code != 0 && code != 102)
        Set(zcparams::ModalStop, code);
    ended = true;
    Emit(zccanon::ProgramEnd, {code});
    throw StopCompile{};
}

} // namespace zccore
