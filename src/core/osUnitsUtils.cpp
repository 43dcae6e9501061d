/*
 * Converts between the program's millimetre values and what is shown or typed, in the units mode a
 * registered provider answers. The mode, monitor and position providers are copied out under
 * gProviderLock before being called, so no provider runs with the lock held. Most helpers come in
 * pairs: one reads the current mode and delegates to a ByMode form that takes the mode as an
 * argument. Entries are evaluated as muParser expressions and checked against limits converted
 * into the shown units. Accepted entries are converted back to millimetres, and rejected ones show
 * a dialog and answer false.
 */
#include "osUnitsUtils.h"

#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osNumberFormat.h"
#include "osTranslate.h"

#include <muParser.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// This factor is exact, so converting to inches and back loses only floating-point rounding.
constexpr double kMillimetresPerInch = 25.4;

// One lock guards all three providers and is held only while they are assigned or copied.
std::mutex gProviderLock;
std::function<TUnitsMode()> gProvider;
TUnitsMonitorProvider gMonitorProvider;
TUnitsPositionProvider gPositionProvider;

// Answers a copy, so the caller may call its members after the lock is released.
TUnitsMonitorProvider MonitorProvider() {
    std::lock_guard<std::mutex> lock(gProviderLock);
    return gMonitorProvider;
}

TUnitsPositionProvider PositionProvider() {
    std::lock_guard<std::mutex> lock(gProviderLock);
    return gPositionProvider;
}

// Only lengths and speeds scale with the mode; angles and udtpDummy pass through unchanged.
bool Converts(TUnitsDataType dataType) {
    return dataType == udtpSpace || dataType == udtpSpeed;
}

// udtpDummy counts as known even though it never converts. Any other value makes formatting answer
// the raw integer and makes entry validation fail.
bool IsKnownType(TUnitsDataType dataType) {
    return dataType == udtpSpace || dataType == udtpAngle || dataType == udtpSpeed || dataType == udtpDummy;
}

} // namespace

void SetUnitsModeProvider(std::function<TUnitsMode()> provider) {
    std::lock_guard<std::mutex> lock(gProviderLock);
    gProvider = std::move(provider);
}

void SetUnitsMonitorProvider(TUnitsMonitorProvider provider) {
    std::lock_guard<std::mutex> lock(gProviderLock);
    gMonitorProvider = std::move(provider);
}

void SetUnitsPositionProvider(TUnitsPositionProvider provider) {
    std::lock_guard<std::mutex> lock(gProviderLock);
    gPositionProvider = std::move(provider);
}

// With no provider registered, the mode is millimetres.
TUnitsMode GetCurrentUnitsMode() {
    std::function<TUnitsMode()> provider;
    {
        std::lock_guard<std::mutex> lock(gProviderLock);
        provider = gProvider;
    }
    return provider ? provider() : unmdMM;
}

// udtpDummy and any unlisted value fall to "Enumerator".
QString GetUnitsDataTypeName(TUnitsDataType dataType) {
    switch (dataType) {
    case udtpSpace:
        return ZTr("Space");
    case udtpAngle:
        return ZTr("Angle");
    case udtpSpeed:
        return ZTr("Velocity");
    default:
        return ZTr("Enumerator");
    }
}

QString GetUnitLabel(const QString& label) {
    return GetUnitLabelByMode(GetCurrentUnitsMode(), label);
}

// Only these four exact labels change: "cm" or "MM" come back as given.
QString GetUnitLabelByMode(TUnitsMode mode, const QString& label) {
    if (mode != unmdINCH)
        return label;
    if (label == QLatin1String("mm"))
        return QStringLiteral("in");
    if (label == QLatin1String("mm/s"))
        return QStringLiteral("in/s");
    if (label == QLatin1String("mm/min"))
        return QStringLiteral("in/min");
    if (label == QLatin1String("mm/s2"))
        return QStringLiteral("in/s2");
    return label;
}

int GetPositionDecimals() {
    return GetPositionDecimalsByMode(GetCurrentUnitsMode());
}
// Inches take one decimal more than millimetres because an inch is 25.4 mm.
int GetPositionDecimalsByMode(TUnitsMode mode) {
    return mode == unmdINCH ? 4 : 3;
}
QString GetPositionFormat() {
    return GetPositionFormatByMode(GetCurrentUnitsMode());
}
QString GetPositionFormatByMode(TUnitsMode mode) {
    return mode == unmdINCH ? QStringLiteral("%.4f") : QStringLiteral("%.3f");
}

// trimMode 0 keeps the text as formatted, and text without a point is never trimmed. Any other
// mode strips trailing zeros, so 1.500 becomes "1.5". For a bare point, as in "2.", mode 1 answers
// "2.0", mode 3 answers "2" and the other modes leave "2.".
QString FormatFloatTrimmed(int decimals, int trimMode, double value) {
    QString text = FormatFixed(value, decimals);
    if (trimMode == 0 || !text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) {
        if (trimMode == 1)
            text += QLatin1Char('0');
        else if (trimMode == 3)
            text.chop(1);
    }
    return text;
}

QString FormatUnitsValue(TUnitsDataType dataType, int trimMode, int decimals, double value) {
    return FormatUnitsValueByMode(GetCurrentUnitsMode(), dataType, trimMode, decimals, value);
}

QString FormatUnitsValueByMode(TUnitsMode mode, TUnitsDataType dataType, int trimMode, int decimals,
                               double value) {
    // NaN is shown as the text "NaN". A decimals value of -1 takes the position decimals of the
    // mode.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (decimals == -1)
        decimals = GetPositionDecimalsByMode(mode);
    // For example, 25.4 mm shown in inches with 4 decimals gives "1.0000".
    if (mode == unmdINCH && Converts(dataType))
        value /= kMillimetresPerInch;
    return FormatFloatTrimmed(decimals, trimMode, value);
}

QString FormatFixedUnitsValue(int decimals, TUnitsDataType dataType, int64_t value) {
    return FormatFixedUnitsValueByMode(GetCurrentUnitsMode(), decimals, dataType, value);
}

// The integer is a fixed-point value with decimals places. For example, 12345 with decimals 2 is
// 123.45 mm, which in inches becomes 123.45 / 25.4 shown with 3 decimals, one more than stored.
QString FormatFixedUnitsValueByMode(TUnitsMode mode, int decimals, TUnitsDataType dataType, int64_t value) {
    // An unknown type shows the integer as it is, unscaled.
    if (!IsKnownType(dataType))
        return QString::number(value);
    double x = double(value);
    if (decimals > 0)
        x /= double(
            std::pow(10.0f, float(decimals))); // the power in single precision, as stored values expect
    int shown = decimals > 0 ? decimals : 0;
    if (Converts(dataType) && mode == unmdINCH) {
        x /= kMillimetresPerInch;
        shown += 1;
    }
    return TruncateDecimalText(FormatFixed(x, shown), shown);
}

// A single result is required, and finite values only, so entries such as "1/0" are refused. Empty
// text is refused before parsing.
bool EvaluateEntryExpression(const QString& text, double& value) {
    const QString t = text.trimmed();
    // muparser reads "," as its expression separator: "1,5" would evaluate to 5.
    if (t.isEmpty() || t.contains(QLatin1Char(',')))
        return false;
    try {
        mu::Parser parser;
        parser.SetExpr(t.toStdString());
        double result = parser.Eval();
        if (parser.GetNumResults() != 1 || !std::isfinite(result))
            return false;
        value = result;
        return true;
    } catch (const mu::Parser::exception_type& e) {
        // A mistyped entry: the caller shows the format dialog.
        qCDebug(lcCore).noquote() << "EvaluateEntryExpression:" << QString::fromStdString(e.GetMsg());
        return false;
    } catch (...) {
        qCWarning(lcCore).noquote() << "EvaluateEntryExpression:" << CurrentExceptionText();
        return false;
    }
}

bool ValidateUnitsEntry(const QString& text, TUnitsDataType dataType, double& value, double minValue,
                        double maxValue, int decimals) {
    return ValidateUnitsEntryByMode(GetCurrentUnitsMode(), text, dataType, value, minValue, maxValue,
                                    decimals);
}

// "NaN" in any case is accepted as NaN without a limit check or a dialog. NaN limits mean no bound
// on that side.
bool ValidateUnitsEntryByMode(TUnitsMode mode, const QString& text, TUnitsDataType dataType, double& value,
                              double minValue, double maxValue, int decimals) {
    try {
        if (decimals == -1)
            decimals = GetPositionDecimalsByMode(mode);
        const QString t = text.trimmed();
        if (t.toUpper() == QLatin1String("NAN")) {
            value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        double entered = 0;
        if (!EvaluateEntryExpression(t, entered) || !IsKnownType(dataType)) {
            ShowEntryFormatDialog(text);
            return false;
        }
        double low = std::isnan(minValue) ? -std::numeric_limits<double>::max() : minValue;
        double high = std::isnan(maxValue) ? std::numeric_limits<double>::max() : maxValue;
        // The limits are converted into the shown units, not the entry, so the dialog shows inch
        // limits. For example, limits of 0 to 254 mm become 0 to 10 in, and an entry of 5 is
        // stored as 127 mm.
        const bool convert = Converts(dataType) && mode == unmdINCH;
        if (convert) {
            low /= kMillimetresPerInch;
            high /= kMillimetresPerInch;
        }
        if (entered < low || entered > high) {
            ShowEntryOutOfBoundsDialog(text, FloatToTextTrimZeros(decimals, low),
                                       FloatToTextTrimZeros(decimals, high));
            return false;
        }
        value = convert ? entered * kMillimetresPerInch : entered;
        return true;
    } catch (...) {
        qCWarning(lcCore).noquote() << "ValidateUnitsEntryByMode:" << CurrentExceptionText();
        return false;
    }
}

bool ValidateFixedUnitsEntry(const QString& text, const QString& typeLetter, const QString& minText,
                             const QString& maxText, int decimals, TUnitsDataType dataType, int64_t& value) {
    return ValidateFixedUnitsEntryByMode(GetCurrentUnitsMode(), text, typeLetter, minText, maxText, decimals,
                                         dataType, value);
}

// Limits come from the type letter unless minText or maxText gives an int32 fixed value, and an
// unparsable limit text shows the format dialog. For example, decimals 3 and maxText "100000" make
// a 100 mm limit, or 3.937 in. An entry of 2 in then becomes 50.8 mm and is stored as 50800.
bool ValidateFixedUnitsEntryByMode(TUnitsMode mode, const QString& text, const QString& typeLetter,
                                   const QString& minText, const QString& maxText, int decimals,
                                   TUnitsDataType dataType, int64_t& value) {
    try {
        double entered = 0;
        if (!EvaluateEntryExpression(text, entered) || !IsKnownType(dataType)) {
            ShowEntryFormatDialog(text);
            return false;
        }
        int64_t lowFixed = GetTypeLetterMin(typeLetter);
        int64_t highFixed = GetTypeLetterMax(typeLetter);
        int32_t parsed = 0;
        if (!minText.isEmpty()) {
            if (!ParseInt32(minText, parsed)) {
                ShowEntryFormatDialog(text);
                return false;
            }
            lowFixed = parsed;
        }
        if (!maxText.isEmpty()) {
            if (!ParseInt32(maxText, parsed)) {
                ShowEntryFormatDialog(text);
                return false;
            }
            highFixed = parsed;
        }
        const double scale = decimals >= 1 ? std::pow(10.0, decimals) : 1.0;
        double low = double(lowFixed) / scale;
        double high = double(highFixed) / scale;
        const bool convert = Converts(dataType) && mode == unmdINCH;
        if (convert) {
            low /= kMillimetresPerInch;
            high /= kMillimetresPerInch;
        }
        if (entered < low || entered > high) {
            // The dialog uses the mode's position decimals, not the field's decimals.
            const int shown = GetPositionDecimalsByMode(mode);
            ShowEntryOutOfBoundsDialog(text, FloatToTextTrimZeros(shown, low),
                                       FloatToTextTrimZeros(shown, high));
            return false;
        }
        double mm = convert ? entered * kMillimetresPerInch : entered;
        if (decimals > 0)
            mm *= scale;
        const double rounded = std::nearbyint(mm); // default rounding mode: halves to even
        // These bounds are ±2^63, the int64 range; a rounded value outside it, or NaN, is refused
        // as a format error.
        if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) {
            ShowEntryFormatDialog(text);
            return false;
        }
        value = int64_t(rounded);
        return true;
    } catch (...) {
        qCWarning(lcCore).noquote() << "ValidateFixedUnitsEntryByMode:" << CurrentExceptionText();
        return false;
    }
}

bool ValidateFixedUnitsEntryInt(const QString& text, const QString& typeLetter, const QString& minText,
                                const QString& maxText, int decimals, TUnitsDataType dataType,
                                int32_t& value) {
    int64_t v = 0;
    if (!ValidateFixedUnitsEntry(text, typeLetter, minText, maxText, decimals, dataType, v))
        return false;
    // Only the low 32 bits are kept, so 4294967297 becomes 1.
    value = int32_t(uint32_t(uint64_t(v)));
    return true;
}

// The feed is per minute, so it is first made per second, and the distance is v²/(2a). For
// example, a feed of 6000 and an acceleration of 1000 give 100² / 2000 = 5, shown as "5.000". A
// zero feed or zero acceleration gives 0.
QString StopDistanceText(double feed, double acceleration) {
    double distance = 0;
    if (feed != 0 && acceleration != 0) {
        const double perSecond = feed / 60.0;
        distance = perSecond * perSecond / (2.0 * acceleration);
    }
    return GetCurrentUnitsMode() == unmdINCH ? FormatFixed(distance / kMillimetresPerInch, 4)
                                             : FormatFixed(distance, 3);
}

// Millimetres are truncated toward zero to an integer; inches get one decimal.
QString FeedText(double feed) {
    return GetCurrentUnitsMode() == unmdINCH ? FormatFixed(feed / kMillimetresPerInch, 1)
                                             : QString::number(int64_t(std::trunc(feed)));
}

QString LengthText(double length) {
    return GetCurrentUnitsMode() == unmdINCH
               ? FormatFixed(length / kMillimetresPerInch, 4) + QStringLiteral(" in")
               : FormatFixed(length, 3) + QStringLiteral(" mm");
}

// Axes 4 to 6 are shown in degrees without conversion, but their decimals still follow the mode.
QString AxisValueText(int axisID, double value) {
    const bool inch = GetCurrentUnitsMode() == unmdINCH;
    if (axisID >= 4 && axisID <= 6)
        return FormatFixed(value, inch ? 4 : 3) + QStringLiteral(" \u00B0");
    return inch ? FormatFixed(value / kMillimetresPerInch, 4) + QStringLiteral(" in")
                : FormatFixed(value, 3) + QStringLiteral(" mm");
}

namespace {

// A position of axis axisID (1 to 6) as the read-outs show it.
QString AxisReadout(int axisID, double value) {
    // Millimetre mode shows every axis, rotary or not, with 3 decimals.
    if (GetCurrentUnitsMode() != unmdINCH)
        return FormatFixed(value, 3);
    const bool rotary = axisID >= 4 && axisID <= 6;
    return FormatFixed(rotary ? value : value / kMillimetresPerInch, 4);
}

} // namespace

// Kind 0 reads program positions and kind 1 reads machine positions. Any other kind, an axis of 0
// or less, or a missing provider shows 0.
QString AxisPositionText(int axisID, int kind) {
    double value = 0;
    if (axisID > 0 && (kind == 0 || kind == 1)) {
        const TUnitsPositionProvider provider = PositionProvider();
        const auto& position = kind == 0 ? provider.ProgramPosition : provider.MachinePosition;
        if (position)
            value = position(axisID);
    }
    return AxisReadout(axisID, value);
}

QString AxisTargetPositionText(int axisID) {
    double value = 0;
    if (axisID > 0) {
        const TUnitsPositionProvider provider = PositionProvider();
        if (provider.TargetPosition)
            value = provider.TargetPosition(axisID);
    }
    return AxisReadout(axisID, value);
}

// Offsets come from the monitor provider and are shown like positions.
QString AxisOffsetText(int axisNumber) {
    double value = 0;
    if (axisNumber > 0) {
        const TUnitsMonitorProvider provider = MonitorProvider();
        if (provider.AxisOffset)
            value = provider.AxisOffset(axisNumber);
    }
    return AxisReadout(axisNumber, value);
}

// The velocity provider is indexed from zero, so axis 1 asks for index 0. The integer velocity is
// shown as is in millimetres and divided to one decimal in inches.
QString AxisVelocityText(int axisID) {
    int32_t value = 0;
    if (axisID > 0) {
        const TUnitsMonitorProvider provider = MonitorProvider();
        if (provider.AxisVelocity)
            value = provider.AxisVelocity(axisID - 1);
    }
    return GetCurrentUnitsMode() == unmdINCH ? FormatFixed(value / kMillimetresPerInch, 1)
                                             : QString::number(value);
}
