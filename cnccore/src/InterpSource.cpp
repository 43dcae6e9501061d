// The source window: program and macro files, their labels, and the words of
// the line being read.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

Source* SourceWindow::LoadSource(const std::string& path, bool isMain) {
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

std::string SourceWindow::FindMacro(const std::string& name) const {
    if (!userMacroFolder.empty()) {
        std::string p1 = userMacroFolder + name;
        if (FileExists(p1))
            return p1;
    }
    if (!macroFolder.empty()) {
        std::string p2 = macroFolder;
        if (p2.back() != '/')
            p2 += '/';
        p2 += name;
        if (FileExists(p2))
            return p2;
    }
    return {};
}

// One pass over a source for its labels.
void SourceWindow::ScanLabels(Source& s) {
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

void LineReader::SkipBlanks() {
    for (;;) {
        while (p < lineEnd && (*p == ' ' || *p == '\t'))
            ++p;
        if (p < lineEnd && *p == '(') {
            const char* q = p + 1;
            while (q < lineEnd && *q != ')') {
                if (*q == '(')
                    throw CompileError{ZC_ERR_NESTED_COMMENT_FOUND};
                ++q;
            }
            if (q >= lineEnd)
                throw CompileError{ZC_ERR_UNCLOSED_COMMENT_FOUND};
            p = q + 1;
            continue;
        }
        if (p < lineEnd && *p == ';')
            p = lineEnd;
        return;
    }
}

// Matches a keyword (case-insensitive) not followed by a letter.
bool LineReader::Keyword(const char* kw) {
    const char* q = p;
    for (const char* k = kw; *k; ++k, ++q)
        if (q >= lineEnd || Up(*q) != *k)
            return false;
    if (q < lineEnd && IsAlpha(*q))
        return false;
    p = q;
    return true;
}

bool LineReader::PeekKeyword(const char* kw) {
    const char* save = p;
    bool r = Keyword(kw);
    p = save;
    return r;
}

double LineReader::Number() {
    const char* start = p;
    bool neg = false;
    if (p < lineEnd && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    double v = 0;
    auto r = std::from_chars(p, lineEnd, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr == p) {
        p = start;
        throw CompileError{ZC_ERR_NO_DIGITS_FOR_REAL};
    }
    p = r.ptr;
    return neg ? -v : v;
}

long long LineReader::WholeNumber() {
    long long n = 0;
    if (p >= lineEnd || !IsDigit(*p))
        throw CompileError{ZC_ERR_BAD_UNSIGNED_INTEGER};
    while (p < lineEnd && IsDigit(*p)) {
        n = n * 10 + (*p++ - '0');
        if (n > 1000000000LL)
            throw CompileError{ZC_ERR_BAD_UNSIGNED_INTEGER};
    }
    return n;
}

} // namespace zccore
