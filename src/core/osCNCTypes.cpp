/*
 * Holds the out-of-line helpers of the shared records: resetting the integer-argument query,
 * parsing a four-part version text and naming axes.
 */
#include "osCNCTypes.h"

#include "osNumberFormat.h"

void InitCanonIntegerArgs(TCanonIntegerArgs& Args) {
    Args.Count = 10;
    Args.Values.fill(0);
}

void TCNCVersion::Init() {
    Major = Minor = Release = Build = 0;
    Version.clear();
}

namespace {
// Empty text, a non-number, a negative value or one above the uint32_t maximum fail.
bool ReadPart(QStringView text, uint32_t& out) {
    int64_t v = 0;
    if (text.isEmpty() || !ParseInt64(text, v) || v < 0 || v > 4294967295LL)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}
} // namespace

void TCNCVersion::Init(const QString& AVersion) {
    Version = AVersion;
    const QStringView text(AVersion);
    const qsizetype d1 = text.indexOf(QLatin1Char('.'));
    const qsizetype d2 = d1 < 0 ? -1 : text.indexOf(QLatin1Char('.'), d1 + 1);
    const qsizetype d3 = d2 < 0 ? -1 : text.indexOf(QLatin1Char('.'), d2 + 1);
    // The build part is everything after the third "."; a further "." makes it fail
    // to read as an integer.
    if (d3 < 0 || !ReadPart(text.left(d1), Major) || !ReadPart(text.mid(d1 + 1, d2 - d1 - 1), Minor) ||
        !ReadPart(text.mid(d2 + 1, d3 - d2 - 1), Release) || !ReadPart(text.mid(d3 + 1), Build))
        Init();
}

// Example: 3 gives "Z"; 0 and 10 give "0" and "10".
QString AxisNameFromID(int AxisID) {
    static constexpr const char* Letters = "XYZABCUVW";
    if (AxisID >= 1 && AxisID <= 9)
        return QString(QLatin1Char(Letters[AxisID - 1]));
    return QString::number(AxisID);
}
