/*
 * Converts the value a TJzwVariant carries, chosen by its SymbolType, to any scalar or array type,
 * and turns numbers into hexadecimal text and back. Every scalar conversion goes through ScalarOf,
 * which yields the value both as a 64-bit integer and as a double. Integer targets keep the low
 * bits of that integer, and floating targets take the double. Array conversions apply the same
 * rules element by element. The hexadecimal helpers write fixed-width upper-case digits and read
 * them back with a strict parser; text that fails gives a NaN bit pattern.
 */
#include "osKavroSymbolsTypes.h"

#include <cmath>
#include <cstring>
#include <limits>

int SymbolTypeWidth(TJzwSymbolType Type) {
    switch (Type) {
    case symtp_Flag:
    case symtp_Byte:
        return 1;
    case symtp_Word:
        return 2;
    case symtp_Long:
    case symtp_Single:
        return 4;
    case symtp_Double:
        return 8;
    }
    // Reached only for a value outside the enumerators, since every enumerator returns above.
    return 1;
}

namespace {
// Truncated toward zero; values beyond 64 bits saturate, NaN gives 0, so the
// following narrowing never meets undefined behaviour.
int64_t TruncToInt64(double v) {
    // NaN is tested first because every comparison with NaN is false, so it would otherwise fall
    // through to trunc and an out-of-range conversion.
    if (std::isnan(v))
        return 0;
    // 9.2233720368547758e18 is 2^63, the first double beyond the int64_t range, so converting it
    // or anything larger would be undefined.
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(std::trunc(v));
}

// The scalar the variant carries, as a wide integer and as a double.
bool ScalarOf(const TJzwVariant& v, int64_t& asInt, double& asFloat, bool& isFloat) {
    if (!v.HasData)
        return false;
    // Floating types fill asFloat and derive asInt by truncation, and integer types fill asInt and
    // derive the exact double. For example, Single 2.75 gives 2 and 2.75, and Word -3 gives -3 and
    // -3.0.
    isFloat = false;
    switch (v.SymbolType) {
    case symtp_Flag:
        asInt = v.F ? 1 : 0;
        break;
    case symtp_Byte:
        asInt = v.B;
        break;
    case symtp_Word:
        asInt = v.W;
        break;
    case symtp_Long:
        asInt = v.L;
        break;
    case symtp_Single:
        asFloat = v.S;
        isFloat = true;
        break;
    case symtp_Double:
        asFloat = v.D;
        isFloat = true;
        break;
    }
    if (isFloat)
        asInt = TruncToInt64(asFloat);
    else
        asFloat = double(asInt);
    return true;
}

template <class T> bool ToInteger(const TJzwVariant& v, T& out) {
    int64_t i;
    double d;
    bool f;
    if (!ScalarOf(v, i, d, f))
        return false;
    // Passing through the unsigned type of T makes the narrowing a modular wrap that keeps only
    // the low bits. Long 300 (0x12C) becomes int8_t 0x2C, which is 44, and Double -2.7 first
    // truncates to -2.
    out = T(static_cast<std::make_unsigned_t<T>>(uint64_t(i))); // the low bits
    return true;
}

template <class Dst, class Src> void ConvertArray(const std::vector<Src>& src, std::vector<Dst>& dst) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        // Float targets convert directly. Float sources are truncated by TruncToInt64 and keep
        // their low bits. Integer sources are sign-extended and then keep their low bits, so int32
        // 70000 (0x11170) becomes int16 4464 (0x1170).
        if constexpr (std::is_floating_point_v<Dst>) {
            dst[i] = Dst(src[i]);
        } else if constexpr (std::is_floating_point_v<Src>) {
            dst[i] = Dst(static_cast<std::make_unsigned_t<Dst>>(uint64_t(TruncToInt64(double(src[i])))));
        } else {
            dst[i] = Dst(static_cast<std::make_unsigned_t<Dst>>(uint64_t(int64_t(src[i]))));
        }
    }
}

template <class Dst> bool ArrayTo(const TJzwVariant& v, std::vector<Dst>& out) {
    // Without an array field, or with an empty array, out is left unchanged.
    if (!v.HasData || v.SymbolType == symtp_Flag || v.ArrayLength() == 0)
        return false;
    switch (v.SymbolType) {
    case symtp_Byte:
        ConvertArray(v.A_B, out);
        break;
    case symtp_Word:
        ConvertArray(v.A_W, out);
        break;
    case symtp_Long:
        ConvertArray(v.A_L, out);
        break;
    case symtp_Single:
        ConvertArray(v.A_S, out);
        break;
    case symtp_Double:
        ConvertArray(v.A_D, out);
        break;
    default:
        return false;
    }
    return true;
}

const char HexDigits[] = "0123456789ABCDEF";

QString ToHex(uint64_t value, int digits) {
    // Digits are filled from the right, so bits beyond the width are dropped: WordToHex(419) gives
    // "01A3", and ToHex(0x1A3, 2) would give "A3".
    QString s(digits, QLatin1Char('0'));
    for (int i = digits - 1; i >= 0; --i) {
        s[i] = QLatin1Char(HexDigits[value & 15]);
        value >>= 4;
    }
    return s;
}
} // namespace

size_t TJzwVariant::ArrayLength() const {
    switch (SymbolType) {
    case symtp_Byte:
        return A_B.size();
    case symtp_Word:
        return A_W.size();
    case symtp_Long:
        return A_L.size();
    case symtp_Single:
        return A_S.size();
    case symtp_Double:
        return A_D.size();
    default:
        return 0;
    }
}

bool TJzwVariant::Normalized(bool& Value) const {
    int64_t i;
    double d;
    bool f;
    if (!ScalarOf(*this, i, d, f))
        return false;
    // Floating values are tested as doubles, so Single 0.4 gives true, whereas its truncated
    // integer 0 would give false.
    Value = f ? d != 0 : i != 0;
    return true;
}
bool TJzwVariant::Normalized(int8_t& Value) const {
    return ToInteger(*this, Value);
}
bool TJzwVariant::Normalized(int16_t& Value) const {
    return ToInteger(*this, Value);
}
bool TJzwVariant::Normalized(int32_t& Value) const {
    return ToInteger(*this, Value);
}
bool TJzwVariant::Normalized(float& Value) const {
    if (!HasData)
        return false;
    if (SymbolType == symtp_Single) {
        Value = S; // bit for bit
        return true;
    }
    double d;
    if (!Normalized(d))
        return false;
    Value = float(d);
    return true;
}
bool TJzwVariant::Normalized(double& Value) const {
    int64_t i;
    bool f;
    // ScalarOf writes Value only when the variant has data.
    return ScalarOf(*this, i, Value, f);
}
bool TJzwVariant::Normalized(JZW_BYTE_DynArray& Value) const {
    return ArrayTo(*this, Value);
}
bool TJzwVariant::Normalized(JZW_WORD_DynArray& Value) const {
    return ArrayTo(*this, Value);
}
bool TJzwVariant::Normalized(JZW_LONG_DynArray& Value) const {
    return ArrayTo(*this, Value);
}
bool TJzwVariant::Normalized(JZW_SINGLE_DynArray& Value) const {
    return ArrayTo(*this, Value);
}
bool TJzwVariant::Normalized(JZW_DOUBLE_DynArray& Value) const {
    return ArrayTo(*this, Value);
}

QString ByteToHex(uint8_t Value) {
    return ToHex(Value, 2);
}
QString WordToHex(uint16_t Value) {
    return ToHex(Value, 4);
}
QString LongToHex(uint32_t Value) {
    return ToHex(Value, 8);
}
QString BoolToHex(bool Value) {
    return Value ? QStringLiteral("31") : QStringLiteral("30");
}
QString SingleToHex(float Value) {
    uint32_t bits;
    // memcpy takes the IEEE bit pattern without aliasing the float, so 1.0f gives "3F800000".
    std::memcpy(&bits, &Value, 4);
    return ToHex(bits, 8);
}
QString DoubleToHex(double Value) {
    uint64_t bits;
    std::memcpy(&bits, &Value, 8);
    return ToHex(bits, 16);
}

bool TryHexToUInt64(QStringView Hex, uint64_t& Value) {
    // Allowing at most 16 digits keeps the 4-bit shifts below from pushing digits out of 64 bits.
    if (Hex.isEmpty() || Hex.size() > 16)
        return false;
    uint64_t v = 0;
    for (QChar c : Hex) {
        ushort u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            return false;
        // Each digit shifts the earlier ones up by one hexadecimal place, so "1f" gives 31 and
        // "0010" gives 16.
        v = (v << 4) | uint64_t(d);
    }
    Value = v;
    return true;
}

float HexToSingle(QStringView Hex) {
    uint64_t v;
    uint32_t bits = 0xFFC00000u;
    // The length is checked here because TryHexToUInt64 also accepts shorter text, so "80" parses
    // as a number but still gives the NaN pattern.
    if (Hex.size() == 8 && TryHexToUInt64(Hex, v))
        bits = uint32_t(v);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double HexToDouble(QStringView Hex) {
    uint64_t bits = 0xFFF8000000000000ull;
    uint64_t v;
    // As for singles, only exactly 16 valid digits replace the NaN pattern.
    if (Hex.size() == 16 && TryHexToUInt64(Hex, v))
        bits = v;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
