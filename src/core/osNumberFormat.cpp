/*
 * Turns doubles into text with std::to_chars and reads numbers back with std::from_chars, so
 * neither side depends on the C locale. The readers first narrow the trimmed text to ASCII bytes,
 * drop one leading "+", then require from_chars to use up every byte; the formatters map NaN and
 * the infinities to "NAN", "INF" and "-INF" before to_chars sees them.
 */
#include "osNumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// NaN is tested first, so its sign never shows, while an infinity keeps its sign.
QString NonFinite(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The blank-trimmed text as Latin-1 bytes; false when it holds non-Latin-1 characters.
bool ToAscii(QStringView text, std::string& out) {
    QStringView t = text.trimmed();
    out.clear();
    out.reserve(t.size());
    for (QChar c : t) {
        // Any character above 127 fails the whole read, so no non-ASCII digit or sign gets
        // through.
        if (c.unicode() > 127)
            return false;
        out.push_back(char(c.unicode()));
    }
    return true;
}

// from_chars takes no "+": one is skipped here, but never before a "-" ("+-1" has two signs).
bool SkipPlusSign(const char*& first, const char* last) {
    if (first < last && *first == '+') {
        ++first;
        if (first < last && *first == '-')
            return false;
    }
    return true;
}

template <class T> bool ParseInteger(QStringView text, T& out) {
    std::string s;
    if (!ToAscii(text, s) || s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (!SkipPlusSign(first, last))
        return false;
    T v{};
    // from_chars stops at the first byte it cannot use; p != last refuses trailing text such as
    // "12abc" or "1 2", and result_out_of_range refuses a value that does not fit T.
    auto [p, ec] = std::from_chars(first, last, v, 10);
    if (ec != std::errc() || p != last)
        return false;
    out = v;
    return true;
}

} // namespace

QString FormatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        return NonFinite(value);
    if (decimals < 0)
        decimals = 0;
    // 400 bytes hold the largest finite double in fixed form (309 integer digits, a sign and a
    // point) with 89 decimals to spare; a decimals count too large for the buffer makes to_chars
    // fail and the result empty.
    char buf[400];
    auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buf, int(p - buf));
}

QString FormatGeneral(double value, int significant) {
    if (!std::isfinite(value))
        return NonFinite(value);
    if (significant < 1)
        significant = 1;
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, significant);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buf, int(p - buf));
}

QString FormatShortest(double value) {
    if (!std::isfinite(value))
        return NonFinite(value);
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), value);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buf, int(p - buf));
}

bool ParseDouble(QStringView text, double& out) {
    std::string s;
    if (!ToAscii(text, s) || s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (!SkipPlusSign(first, last))
        return false;
    // from_chars also reads "inf" and "nan": the callers that accept them say so themselves.
    if (first < last &&
        (std::isalpha(static_cast<unsigned char>(*first)) ||
         (*first == '-' && last - first > 1 && std::isalpha(static_cast<unsigned char>(first[1])))))
        return false;
    double v = 0;
    auto [p, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || p != last)
        return false;
    out = v;
    return true;
}

bool ParseInt32(QStringView text, int32_t& out) {
    return ParseInteger(text, out);
}
bool ParseInt64(QStringView text, int64_t& out) {
    return ParseInteger(text, out);
}
