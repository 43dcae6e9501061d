// The source window: program and macro files, their labels, and the words of
// the line being read.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// Caches each source under its path. A second load of the same path returns the stored Source and
// does not touch isMain, so the flag keeps the value from the first load. When Open fails, nothing
// is stored and nullptr is returned, so a later call tries the file again.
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

namespace {

// Program texts arrive in Windows-1252 while file names on disk are UTF-8.
std::string Windows1252ToUtf8(const std::string& text) {
    // clang-format off
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // clang-format on
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        // Bytes 0x80..0x9F go through the table. Every other byte is taken as the code point of
        // the same value. For example, byte 0xE9 becomes U+00E9, which the branches below write as
        // the two bytes 0xC3 0xA9.
        const char32_t u = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

} // namespace

// A name made only of ASCII is spelled the same in both encodings, so it needs one lookup.
// Otherwise the UTF-8 spelling is tried first and the name's own bytes are the fallback. An empty
// result means neither spelling was found.
std::string SourceWindow::FindMacro(const std::string& name) const {
    // A name with characters beyond ASCII is looked up as the disk spells it first.
    if (std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 0x80; })) {
        std::string found = FindMacroAsWritten(Windows1252ToUtf8(name));
        return found.empty() ? FindMacroAsWritten(name) : found;
    }
    return FindMacroAsWritten(name);
}

// The user folder wins over the macro folder. The user folder is joined to the name as it stands,
// so it must already end with its separator. The macro folder gets a '/' added when it lacks one;
// back() is reached only after the emptiness check.
std::string SourceWindow::FindMacroAsWritten(const std::string& name) const {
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
    // The flag is set before the scan, so every later call returns at once, even for a source
    // whose scan found no labels.
    if (s.scanned)
        return;
    s.scanned = true;
    size_t at = 0;
    int line = 0;
    const char* t = nullptr;
    const char* lineStop = nullptr;
    size_t next = 0;
    // LineAt hands back the line's text from t to lineStop and the offset of the following line in
    // next; at holds the current line's own offset.
    while (s.LineAt(at, t, lineStop, next)) {
        ++line;
        // indexes relative to the line start
        const size_t end = static_cast<size_t>(lineStop - t);
        size_t q = 0;
        // Blanks and block-delete slashes may come before a label.
        while (q < end && (t[q] == ' ' || t[q] == '\t' || t[q] == '/'))
            ++q;
        // An N label records this line's own offset and 1-based number, so a jump to it reads the
        // labelled line itself.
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
        // An O word may follow an N label on the same line. It is stored with the next line's
        // offset and number (line + 1), so the body starts after the O line.
        if (q < end && (t[q] == 'O' || t[q] == 'o') && q + 1 < end && IsDigit(t[q + 1])) {
            long long n = 0;
            size_t r = q + 1;
            for (; r < end && IsDigit(t[r]); ++r)
                if (n < 100000000000LL)
                    n = n * 10 + (t[r] - '0');
            s.oLabels.emplace(n, std::make_pair(next, line + 1));
        } else if (end - q > 4 && Up(t[q]) == 'S' && Up(t[q + 1]) == 'U' && Up(t[q + 2]) == 'B' &&
                   (t[q + 3] == ' ' || t[q + 3] == '\t')) {
            // The keyword needed a blank after SUB (end - q > 4 leaves at least one more
            // character). The name is lowercased and ends at the first character that is not a
            // letter, digit, '_' or '.'.
            size_t r = q + 3;
            while (r < end && (t[r] == ' ' || t[r] == '\t'))
                ++r;
            std::string name;
            while (r < end && (IsAlpha(t[r]) || IsDigit(t[r]) || t[r] == '_' || t[r] == '.'))
                name += Low(t[r++]);
            if (!name.empty())
                s.subs.emplace(name, std::make_pair(next, line + 1));
        }
        // Each pass advances to the offset LineAt reported for the following line.
        at = next;
    }
}

// The loop repeats, so blanks after a comment and several comments in a row are all skipped. A '('
// inside a comment or a missing ')' stops the compile. A ';' consumes the rest of the line.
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
    // kw must be written in uppercase, because it is compared against Up of each source character.
    // For example, "IF" matches "if[" but not "IFX", since a letter follows. p moves only on a
    // match.
    const char* q = p;
    for (const char* k = kw; *k; ++k, ++q)
        if (q >= lineEnd || Up(*q) != *k)
            return false;
    if (q < lineEnd && IsAlpha(*q))
        return false;
    p = q;
    return true;
}

// Tests the keyword without consuming it.
bool LineReader::PeekKeyword(const char* kw) {
    const char* save = p;
    bool r = Keyword(kw);
    p = save;
    return r;
}

namespace {

// The usual word value, at most 15 digits with at most 15 after the point: its digits as a
// whole number and the power of ten below it are both exact doubles, so one division
// rounds as the full conversion does. False (nothing read) for anything else.
bool ShortDecimal(const char*& p, const char* end, double& v) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* q = p;
    // The value stays exact while there are at most 15 digits. For example, "12.50" gives digits
    // 1250, count 4 and after 2, and 1250 / 1e2 gives 12.5. Both "3." and ".5" are accepted.
    uint64_t digits = 0; // wraps harmlessly past 15 digits: then unused
    int count = 0, after = 0;
    for (; q < end && IsDigit(*q); ++q, ++count)
        digits = digits * 10 + (*q - '0');
    if (q < end && *q == '.')
        for (++q; q < end && IsDigit(*q); ++q, ++count, ++after)
            digits = digits * 10 + (*q - '0');
    // A lone "." or nothing at all counts zero digits. Over 15 digits also gives up, and the
    // caller falls back to from_chars.
    if (count == 0 || count > 15)
        return false;
    v = after ? double(digits) / kPow10[after] : double(digits);
    p = q;
    return true;
}

} // namespace

// The sign is handled here because the fixed-format from_chars does not accept a leading '+'. No
// exponent or hex form is read.
double LineReader::Number() {
    const char* start = p;
    bool neg = false;
    if (p < lineEnd && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    double v = 0;
    if (ShortDecimal(p, lineEnd, v))
        return neg ? -v : v;
    auto r = std::from_chars(p, lineEnd, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr == p) {
        // Rewinding to before the sign means a failed read consumes nothing.
        p = start;
        throw CompileError{ZC_ERR_NO_DIGITS_FOR_REAL};
    }
    p = r.ptr;
    return neg ? -v : v;
}

// No sign is allowed, and the value may reach 1000000000 at most. For example, "1000000001" throws
// on its last digit, before any overflow can happen.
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
