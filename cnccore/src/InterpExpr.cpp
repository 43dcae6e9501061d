// The lexer, expressions and named parameters.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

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

double LineReader::CheckFinite(double v) {
    if (std::isnan(v))
        throw CompileError{ZC_ERR_BAD_NUMBER_FORMAT};
    return v;
}

double Compiler::Impl::LogicExpr() {
    double a = RelExpr();
    for (;;) {
        SkipBlanks();
        if (Keyword("AND")) {
            double b = RelExpr();
            a = (a != 0 && b != 0) ? 1 : 0;
        } else if (Keyword("OR")) {
            double b = RelExpr();
            a = (a != 0 || b != 0) ? 1 : 0;
        } else if (Keyword("XOR")) {
            double b = RelExpr();
            a = ((a != 0) != (b != 0)) ? 1 : 0;
        } else
            return a;
    }
}

double Compiler::Impl::RelExpr() {
    double a = AddExpr();
    for (;;) {
        SkipBlanks();
        if (Keyword("EQ"))
            a = a == AddExpr() ? 1 : 0;
        else if (Keyword("NE"))
            a = a != AddExpr() ? 1 : 0;
        else if (Keyword("GT"))
            a = a > AddExpr() ? 1 : 0;
        else if (Keyword("GE"))
            a = a >= AddExpr() ? 1 : 0;
        else if (Keyword("LT"))
            a = a < AddExpr() ? 1 : 0;
        else if (Keyword("LE"))
            a = a <= AddExpr() ? 1 : 0;
        else
            return a;
    }
}

double Compiler::Impl::AddExpr() {
    double a = MulExpr();
    for (;;) {
        SkipBlanks();
        if (p < lineEnd && *p == '+') {
            ++p;
            a += MulExpr();
        } else if (p < lineEnd && *p == '-') {
            ++p;
            a -= MulExpr();
        } else
            return a;
    }
}

double Compiler::Impl::MulExpr() {
    double a = PowExpr();
    for (;;) {
        SkipBlanks();
        if (p + 1 < lineEnd && p[0] == '*' && p[1] == '*')
            return a;
        if (p < lineEnd && *p == '*') {
            ++p;
            a *= PowExpr();
        } else if (p < lineEnd && *p == '/') {
            ++p;
            double b = PowExpr();
            if (b == 0)
                throw CompileError{ZC_ERR_DIVIDE_BY_ZERO};
            a /= b;
        } else if (Keyword("MOD")) {
            double b = PowExpr();
            if (b == 0)
                throw CompileError{ZC_ERR_DIVIDE_BY_ZERO};
            a = a - b * std::floor(a / b);
        } else
            return a;
    }
}

double Compiler::Impl::PowExpr() {
    DepthGuard guard(exprDepth);
    double a = Unary();
    SkipBlanks();
    if (p + 1 < lineEnd && p[0] == '*' && p[1] == '*') {
        p += 2;
        double b = PowExpr();
        if (a < 0 && b != std::floor(b))
            throw CompileError{ZC_ERR_NEGATIVE_TO_NON_INTEGER_POWER};
        a = std::pow(a, b);
        if (!std::isfinite(a))
            throw CompileError{ZC_ERR_DIVIDE_BY_ZERO};
    }
    return a;
}

double Compiler::Impl::Unary() {
    DepthGuard guard(exprDepth);
    SkipBlanks();
    if (p < lineEnd && *p == '-') {
        ++p;
        return -Unary();
    }
    if (p < lineEnd && *p == '+') {
        ++p;
        return Unary();
    }
    return Primary();
}

double Compiler::Impl::Bracketed(ZcCompileError missingCode) {
    SkipBlanks();
    if (p >= lineEnd || *p != '[')
        throw CompileError{missingCode};
    ++p;
    double v = Expr();
    SkipBlanks();
    if (p >= lineEnd || *p != ']')
        throw CompileError{ZC_ERR_UNCLOSED_EXPRESSION};
    ++p;
    return v;
}

double Compiler::Impl::Primary() {
    DepthGuard guard(exprDepth);
    SkipBlanks();
    if (p >= lineEnd)
        throw CompileError{ZC_ERR_NO_CHARACTERS_FOR_REAL};
    char ch = *p;
    if (ch == '[')
        return Bracketed(ZC_ERR_UNCLOSED_EXPRESSION);
    if (ch == '#')
        return ParamValue();
    if (IsDigit(ch) || ch == '.')
        return Number();
    if (IsAlpha(ch))
        return Function();
    throw CompileError{ZC_ERR_BAD_CHARACTER_USED};
}

double Compiler::Impl::Function() {
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    if (Keyword("ABS"))
        return std::fabs(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (Keyword("ACOS")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v < -1 || v > 1)
            throw CompileError{ZC_ERR_ACOS_OUT_OF_RANGE};
        return std::acos(v) / kDeg;
    }
    if (Keyword("ASIN")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v < -1 || v > 1)
            throw CompileError{ZC_ERR_ASIN_OUT_OF_RANGE};
        return std::asin(v) / kDeg;
    }
    if (Keyword("ATAN")) {
        double y = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_ATAN);
        SkipBlanks();
        if (p < lineEnd && *p == '/') {
            ++p;
            double x = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_ATAN);
            return std::atan2(y, x) / kDeg;
        }
        return std::atan(y) / kDeg;
    }
    if (Keyword("COS"))
        return std::cos(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY) * kDeg);
    if (Keyword("SIN"))
        return std::sin(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY) * kDeg);
    if (Keyword("TAN"))
        return std::tan(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY) * kDeg);
    if (Keyword("EXP"))
        return std::exp(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (Keyword("FIX"))
        return std::floor(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (Keyword("FUP"))
        return std::ceil(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (Keyword("LN")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v <= 0)
            throw CompileError{ZC_ERR_LN_OF_ZERO_OR_NEGATIVE};
        return std::log(v);
    }
    if (Keyword("ROUND"))
        return std::round(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (Keyword("SQRT")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v < 0)
            throw CompileError{ZC_ERR_NEGATIVE_ARGUMENT_TO_SQRT};
        return std::sqrt(v);
    }
    if (Keyword("EXISTS")) {
        SkipBlanks();
        if (p >= lineEnd || *p != '[')
            throw CompileError{ZC_ERR_LEFT_BRACKET_MISSING_UNARY};
        ++p;
        SkipBlanks();
        if (p >= lineEnd || *p != '#')
            throw CompileError{ZC_ERR_HASH_EXPECTED};
        ++p;
        SkipBlanks();
        if (p >= lineEnd || *p != '<')
            throw CompileError{ZC_ERR_HASH_EXPECTED};
        ReadName();
        bool exists = LookupName(nullptr);
        SkipBlanks();
        if (p >= lineEnd || *p != ']')
            throw CompileError{ZC_ERR_UNCLOSED_EXPRESSION};
        ++p;
        return exists ? 1 : 0;
    }
    throw CompileError{ZC_ERR_UNKNOWN_WORD_FOR_UNARY};
}

// Reads "<name>" into nameBuf (lower case, blanks dropped).
void Compiler::Impl::ReadName() {
    ++p; // '<'
    nameBuf.clear();
    while (p < lineEnd && *p != '>') {
        if (*p != ' ' && *p != '\t')
            nameBuf += Low(*p);
        ++p;
        if (nameBuf.size() > 255)
            throw CompileError{ZC_ERR_NAMED_PARAMETER_TOO_LONG};
    }
    if (p >= lineEnd)
        throw CompileError{ZC_ERR_NAMED_PARAMETER_UNTERMINATED};
    ++p;
    if (nameBuf.empty())
        throw CompileError{ZC_ERR_HASH_EXPECTED};
}

// Looks nameBuf up; answers whether it exists and stores its value.
bool Compiler::Impl::LookupName(double* out) {
    if (nameBuf.size() == 7 && nameBuf.compare(0, 6, "_args.") == 0) {
        int n = ArgNumber(Up(nameBuf[6]));
        if (!n)
            return false;
        if (out)
            *out = frames.back()->locals[n];
        return true;
    }
    auto it = c.systemNames_.find(nameBuf);
    if (it != c.systemNames_.end()) {
        if (out)
            *out = it->second;
        return true;
    }
    auto u = userNames.find(nameBuf);
    if (u != userNames.end()) {
        if (out)
            *out = u->second;
        return true;
    }
    return false;
}

int Compiler::Impl::ParamIndex() {
    double v = Primary();
    double r = std::nearbyint(v);
    if (!(std::fabs(v - r) <= 1e-6))
        throw CompileError{ZC_ERR_NON_INTEGER_VALUE_FOR_INTEGER};
    if (!(r >= 1 && r <= kMaxParam))
        throw CompileError{ZC_ERR_PARAMETER_NUMBER_OUT_OF_RANGE};
    return static_cast<int>(r);
}

// After '#': a value.
double Compiler::Impl::ParamValue() {
    ++p; // '#'
    SkipBlanks();
    if (p < lineEnd && *p == '<') {
        ReadName();
        double v = 0;
        if (!LookupName(&v))
            throw CompileError{ZC_ERR_UNKNOWN_NAMED_PARAMETER};
        return v;
    }
    return ReadParam(ParamIndex());
}

// '#' at statement level: an assignment.
void Compiler::Impl::Assignment() {
    ++p;
    SkipBlanks();
    if (p < lineEnd && *p == '<') {
        ReadName();
        std::string name = nameBuf;
        SkipBlanks();
        if (p >= lineEnd || *p != '=')
            throw CompileError{ZC_ERR_EQUAL_SIGN_MISSING};
        ++p;
        double v = Expr();
        if (name.size() == 7 && name.compare(0, 6, "_args.") == 0) {
            int n = ArgNumber(Up(name[6]));
            if (!n)
                throw CompileError{ZC_ERR_HASH_EXPECTED};
            frames.back()->locals[n] = v;
            return;
        }
        if (c.systemNames_.count(name))
            throw CompileError{ZC_ERR_PARAMETER_READONLY};
        userNames[name] = v;
        return;
    }
    int id = ParamIndex();
    SkipBlanks();
    if (p >= lineEnd || *p != '=')
        throw CompileError{ZC_ERR_EQUAL_SIGN_MISSING};
    ++p;
    WriteParam(id, Expr());
}

} // namespace zccore
