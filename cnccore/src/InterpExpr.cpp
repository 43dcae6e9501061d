// The expression evaluator: expressions, parameter references and assignments.

#include "Interp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zccore {

// AND, OR and XOR share one level and apply left to right, so 1 OR 0 AND 0 is (1 OR 0) AND 0,
// which is 0. Both sides are always evaluated, so an error on the right is raised even when the
// left already decides the result. Results are 0 or 1.
double ExprEvaluator::LogicExpr() {
    double a = RelExpr();
    for (;;) {
        in.SkipBlanks();
        if (in.Keyword("AND")) {
            double b = RelExpr();
            a = (a != 0 && b != 0) ? 1 : 0;
        } else if (in.Keyword("OR")) {
            double b = RelExpr();
            a = (a != 0 || b != 0) ? 1 : 0;
        } else if (in.Keyword("XOR")) {
            double b = RelExpr();
            a = ((a != 0) != (b != 0)) ? 1 : 0;
        } else
            return a;
    }
}

// Comparisons chain left to right on the 0 or 1 result: 3 GT 2 GT 1 is (3 GT 2) GT 1, which is 1
// GT 1, giving 0. Equality is exact.
double ExprEvaluator::RelExpr() {
    double a = AddExpr();
    for (;;) {
        in.SkipBlanks();
        if (in.Keyword("EQ"))
            a = a == AddExpr() ? 1 : 0;
        else if (in.Keyword("NE"))
            a = a != AddExpr() ? 1 : 0;
        else if (in.Keyword("GT"))
            a = a > AddExpr() ? 1 : 0;
        else if (in.Keyword("GE"))
            a = a >= AddExpr() ? 1 : 0;
        else if (in.Keyword("LT"))
            a = a < AddExpr() ? 1 : 0;
        else if (in.Keyword("LE"))
            a = a <= AddExpr() ? 1 : 0;
        else
            return a;
    }
}

double ExprEvaluator::AddExpr() {
    double a = MulExpr();
    for (;;) {
        in.SkipBlanks();
        if (in.p < in.lineEnd && *in.p == '+') {
            ++in.p;
            a += MulExpr();
        } else if (in.p < in.lineEnd && *in.p == '-') {
            ++in.p;
            a -= MulExpr();
        } else
            return a;
    }
}

double ExprEvaluator::MulExpr() {
    double a = PowExpr();
    for (;;) {
        in.SkipBlanks();
        // A '**' is left unread here rather than being taken as two multiplications.
        if (in.p + 1 < in.lineEnd && in.p[0] == '*' && in.p[1] == '*')
            return a;
        if (in.p < in.lineEnd && *in.p == '*') {
            ++in.p;
            a *= PowExpr();
        } else if (in.p < in.lineEnd && *in.p == '/') {
            ++in.p;
            double b = PowExpr();
            if (b == 0)
                throw CompileError{ZC_ERR_DIVIDE_BY_ZERO};
            a /= b;
        } else if (in.Keyword("MOD")) {
            double b = PowExpr();
            if (b == 0)
                throw CompileError{ZC_ERR_DIVIDE_BY_ZERO};
            // The remainder takes the divisor's sign: 7 MOD -3 is 7 - (-3)(-3) = -2, and -7 MOD 3
            // is -7 - 3(-3) = 2.
            a = a - b * std::floor(a / b);
        } else
            return a;
    }
}

// The right side recurses into PowExpr, so powers group to the right: 2**3**2 is 2**9 = 512. Unary
// binds tighter, so -2**2 is (-2)**2 = 4. An infinite or NaN result, as from 0**-1, is reported as
// a division by zero.
double ExprEvaluator::PowExpr() {
    DepthGuard guard(exprDepth);
    double a = Unary();
    in.SkipBlanks();
    if (in.p + 1 < in.lineEnd && in.p[0] == '*' && in.p[1] == '*') {
        in.p += 2;
        double b = PowExpr();
        if (a < 0 && b != std::floor(b))
            throw CompileError{ZC_ERR_NEGATIVE_TO_NON_INTEGER_POWER};
        a = std::pow(a, b);
        if (!std::isfinite(a))
            throw CompileError{ZC_ERR_DIVIDE_BY_ZERO};
    }
    return a;
}

double ExprEvaluator::Unary() {
    DepthGuard guard(exprDepth);
    in.SkipBlanks();
    if (in.p < in.lineEnd && *in.p == '-') {
        ++in.p;
        return -Unary();
    }
    if (in.p < in.lineEnd && *in.p == '+') {
        ++in.p;
        return Unary();
    }
    return Primary();
}

// missingCode lets each caller name its own error for an absent '['. A missing ']' is always
// reported as an unclosed expression.
double ExprEvaluator::Bracketed(ZcCompileError missingCode) {
    in.SkipBlanks();
    if (in.p >= in.lineEnd || *in.p != '[')
        throw CompileError{missingCode};
    ++in.p;
    double v = Expr();
    in.SkipBlanks();
    if (in.p >= in.lineEnd || *in.p != ']')
        throw CompileError{ZC_ERR_UNCLOSED_EXPRESSION};
    ++in.p;
    return v;
}

// Signs have already been taken by Unary. A leading digit or '.' starts a number, and a letter
// starts a function name.
double ExprEvaluator::Primary() {
    DepthGuard guard(exprDepth);
    in.SkipBlanks();
    if (in.p >= in.lineEnd)
        throw CompileError{ZC_ERR_NO_CHARACTERS_FOR_REAL};
    char ch = *in.p;
    if (ch == '[')
        return Bracketed(ZC_ERR_UNCLOSED_EXPRESSION);
    if (ch == '#')
        return ParamValue();
    if (IsDigit(ch) || ch == '.')
        return in.Number();
    if (IsAlpha(ch))
        return Function();
    throw CompileError{ZC_ERR_BAD_CHARACTER_USED};
}

// Angles go in and come out in degrees. ATAN[y]/[x] uses atan2 and keeps the quadrant:
// ATAN[1]/[-1] is 135, while ATAN[-1] alone is -45.
double ExprEvaluator::Function() {
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    if (in.Keyword("ABS"))
        return std::fabs(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (in.Keyword("ACOS")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v < -1 || v > 1)
            throw CompileError{ZC_ERR_ACOS_OUT_OF_RANGE};
        return std::acos(v) / kDeg;
    }
    if (in.Keyword("ASIN")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v < -1 || v > 1)
            throw CompileError{ZC_ERR_ASIN_OUT_OF_RANGE};
        return std::asin(v) / kDeg;
    }
    if (in.Keyword("ATAN")) {
        double y = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_ATAN);
        in.SkipBlanks();
        if (in.p < in.lineEnd && *in.p == '/') {
            ++in.p;
            double x = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_ATAN);
            return std::atan2(y, x) / kDeg;
        }
        return std::atan(y) / kDeg;
    }
    if (in.Keyword("COS"))
        return std::cos(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY) * kDeg);
    if (in.Keyword("SIN"))
        return std::sin(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY) * kDeg);
    if (in.Keyword("TAN"))
        return std::tan(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY) * kDeg);
    if (in.Keyword("EXP"))
        return std::exp(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (in.Keyword("FIX"))
        return std::floor(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (in.Keyword("FUP"))
        return std::ceil(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (in.Keyword("LN")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v <= 0)
            throw CompileError{ZC_ERR_LN_OF_ZERO_OR_NEGATIVE};
        return std::log(v);
    }
    if (in.Keyword("ROUND"))
        return std::round(Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY));
    if (in.Keyword("SQRT")) {
        double v = Bracketed(ZC_ERR_LEFT_BRACKET_MISSING_UNARY);
        if (v < 0)
            throw CompileError{ZC_ERR_NEGATIVE_ARGUMENT_TO_SQRT};
        return std::sqrt(v);
    }
    // EXISTS accepts only a named parameter and passes no value pointer. A missing name therefore
    // gives 0 rather than the error that a read raises.
    if (in.Keyword("EXISTS")) {
        in.SkipBlanks();
        if (in.p >= in.lineEnd || *in.p != '[')
            throw CompileError{ZC_ERR_LEFT_BRACKET_MISSING_UNARY};
        ++in.p;
        in.SkipBlanks();
        if (in.p >= in.lineEnd || *in.p != '#')
            throw CompileError{ZC_ERR_HASH_EXPECTED};
        ++in.p;
        in.SkipBlanks();
        if (in.p >= in.lineEnd || *in.p != '<')
            throw CompileError{ZC_ERR_HASH_EXPECTED};
        ReadName();
        bool exists = params.LookupName(nameBuf, calls.Locals(), nullptr);
        in.SkipBlanks();
        if (in.p >= in.lineEnd || *in.p != ']')
            throw CompileError{ZC_ERR_UNCLOSED_EXPRESSION};
        ++in.p;
        return exists ? 1 : 0;
    }
    throw CompileError{ZC_ERR_UNKNOWN_WORD_FOR_UNARY};
}

// Reads "<name>" into nameBuf (lower case, blanks dropped).
void ExprEvaluator::ReadName() {
    ++in.p; // '<'
    nameBuf.clear();
    // Blanks are dropped and letters lowered, so <My Var> and <myvar> name the same parameter. The
    // length check follows the append: 255 characters pass and the 256th throws. An empty <> is
    // rejected only after the '>' has been consumed.
    while (in.p < in.lineEnd && *in.p != '>') {
        if (*in.p != ' ' && *in.p != '\t')
            nameBuf += Low(*in.p);
        ++in.p;
        if (nameBuf.size() > 255)
            throw CompileError{ZC_ERR_NAMED_PARAMETER_TOO_LONG};
    }
    if (in.p >= in.lineEnd)
        throw CompileError{ZC_ERR_NAMED_PARAMETER_UNTERMINATED};
    ++in.p;
    if (nameBuf.empty())
        throw CompileError{ZC_ERR_HASH_EXPECTED};
}

int ExprEvaluator::ParamIndex() {
    // The index is a single Primary, so #1+2 reads #1 and then adds 2, while #[1+2] reads #3. A
    // value within 1e-6 of a whole number is accepted, so 3.0000004 becomes 3 and 2.5 throws. The
    // negated tests also reject NaN.
    double v = Primary();
    double r = std::nearbyint(v);
    if (!(std::fabs(v - r) <= 1e-6))
        throw CompileError{ZC_ERR_NON_INTEGER_VALUE_FOR_INTEGER};
    if (!(r >= 1 && r <= kMaxParam))
        throw CompileError{ZC_ERR_PARAMETER_NUMBER_OUT_OF_RANGE};
    return static_cast<int>(r);
}

// After '#': a value.
double ExprEvaluator::ParamValue() {
    ++in.p; // '#'
    in.SkipBlanks();
    if (in.p < in.lineEnd && *in.p == '<') {
        ReadName();
        double v = 0;
        // A named parameter must already exist to be read. Numbered ones go to ReadParam with the
        // current call's locals.
        if (!params.LookupName(nameBuf, calls.Locals(), &v))
            throw CompileError{ZC_ERR_UNKNOWN_NAMED_PARAMETER};
        return v;
    }
    const int id = ParamIndex();
    return params.ReadParam(id, calls.Locals());
}

// '#' at statement level: an assignment.
void ExprEvaluator::Assignment() {
    ++in.p;
    in.SkipBlanks();
    if (in.p < in.lineEnd && *in.p == '<') {
        ReadName();
        // The name is copied because the right-hand Expr can reuse nameBuf through a named read or
        // EXISTS.
        std::string name = nameBuf;
        in.SkipBlanks();
        if (in.p >= in.lineEnd || *in.p != '=')
            throw CompileError{ZC_ERR_EQUAL_SIGN_MISSING};
        ++in.p;
        const double v = Expr();
        params.WriteName(name, v, calls.Locals());
        return;
    }
    int id = ParamIndex();
    in.SkipBlanks();
    if (in.p >= in.lineEnd || *in.p != '=')
        throw CompileError{ZC_ERR_EQUAL_SIGN_MISSING};
    ++in.p;
    // The value is computed before the write, so #1=[#1+1] reads the old #1.
    const double v = Expr();
    params.WriteParam(id, v, calls.Locals());
}

} // namespace zccore
