/*
 * Builds API reply text by appending to one byte buffer. TAPIJSONWriter keeps a stack with one
 * flag per open object or array, telling whether a value was already written there, so Separate
 * can put commas between values. A second flag skips the comma for the value that follows a key.
 * Strings pass through APIJSONString, which escapes everything outside printable ASCII. Numbers
 * arrive as text already made by the Format functions, which scale board integers or millimetre
 * values to the units mode.
 */
#include "osAPIJSONWriter.h"

#include "osUnitsUtils.h"

#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr char kHexDigits[] = "0123456789abcdef";

// Axes are numbered 1 to 6 here, so 4, 5 and 6 are the angle axes, whose values are never divided
// by 25.4.
bool IsAngleAxis(int Axis) {
    return Axis >= 4 && Axis <= 6;
}

// Keeps one digit after the point ("12.0"), drops the other trailing zeros.
QString Trimmed(int Decimals, double Value) {
    // A non-finite value becomes the text "NaN", which Number then writes as null.
    if (!std::isfinite(Value))
        return QStringLiteral("NaN");
    return FormatFloatTrimmed(Decimals, 1, Value);
}

} // namespace

QByteArray APIJSONString(const QString& Text) {
    QByteArray out;
    out.reserve(Text.size() + 2);
    out += '"';
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u > 0x7e) {
                // Surrogate halves are escaped one by one, as JSON writes them.
                out += "\\u";
                out += kHexDigits[(u >> 12) & 0xf];
                out += kHexDigits[(u >> 8) & 0xf];
                out += kHexDigits[(u >> 4) & 0xf];
                out += kHexDigits[u & 0xf];
            } else {
                out += char(u);
            }
        }
    }
    out += '"';
    return out;
}

void TAPIJSONWriter::Separate() {
    // The value that follows a key takes no comma; the key already placed one if it needed it.
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    // At top level the stack is empty, so nothing is separated; inside a container, every value
    // after the first gets a comma.
    if (!FHasValue.empty()) {
        if (FHasValue.back())
            FText += ',';
        FHasValue.back() = true;
    }
}

TAPIJSONWriter& TAPIJSONWriter::BeginObject() {
    Separate();
    FText += '{';
    FHasValue.push_back(false);
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::EndObject() {
    FText += '}';
    FHasValue.pop_back();
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::BeginArray() {
    Separate();
    FText += '[';
    FHasValue.push_back(false);
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::EndArray() {
    FText += ']';
    FHasValue.pop_back();
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::Key(const char* Name) {
    Separate();
    FText += '"';
    FText += Name;
    FText += "\":";
    FAfterKey = true;
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::String(const QString& Value) {
    Separate();
    FText += APIJSONString(Value);
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::Bool(bool Value) {
    Separate();
    FText += Value ? "true" : "false";
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::Int(qint64 Value) {
    Separate();
    FText += QByteArray::number(Value);
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::Null() {
    Separate();
    FText += "null";
    return *this;
}

TAPIJSONWriter& TAPIJSONWriter::Number(const QString& Text) {
    Separate();
    bool ok = false;
    const double value = Text.toDouble(&ok);
    // Text that does not parse as a finite double is written as null, so a reply never holds an
    // invalid number.
    if (!ok || !std::isfinite(value))
        FText += "null";
    else
        FText += Text.toLatin1();
    return *this;
}

QByteArray APIReplyNull() {
    return QByteArrayLiteral("{\"res\":null}");
}

QByteArray APIReplyBool(bool Value) {
    return Value ? QByteArrayLiteral("{\"res\":true}") : QByteArrayLiteral("{\"res\":false}");
}

QString FormatLengthValue(TUnitsMode Mode, double Value) {
    if (Mode == unmdINCH)
        return Trimmed(4, Value / kMillimetresPerInch);
    return Trimmed(3, Value);
}

QString FormatAxisValue(TUnitsMode Mode, int Axis, double Value) {
    if (Mode == unmdINCH)
        return IsAngleAxis(Axis) ? Trimmed(4, Value) : Trimmed(3, Value / kMillimetresPerInch);
    return Trimmed(3, Value);
}

QString FormatAxisPosition(TUnitsMode Mode, int Axis, qint64 Value) {
    if (Mode == unmdINCH)
        return Trimmed(4, IsAngleAxis(Axis) ? double(Value) / 1000.0 : double(Value) / 25400.0);
    return Trimmed(3, double(Value) / 1000.0);
}

double ValueToMillimetres(TUnitsMode Mode, int Axis, double Value) {
    // Only linear axes in inch mode are scaled: 2 inches on axis 1 becomes 50.8, and an angle is
    // returned as it came.
    if (Mode == unmdINCH && !IsAngleAxis(Axis))
        return Value * kMillimetresPerInch;
    return Value;
}
