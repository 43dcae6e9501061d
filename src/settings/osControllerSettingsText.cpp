// Display text, checked entry and bounds of the parameter rows, and the differences
// between two sets as the log names them.

#include "osControllerSettings.h"

#include "osDialogUtils.h"
#include "osNumberFormat.h"
#include "osUnitsUtils.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// An empty DP means 0, and so does a DP that does not parse as an integer. For example, "3" gives
// 3.
int DecimalsOf(const TControllerSettingsInfo& info) {
    int32_t decimals = 0;
    if (!info.DP.isEmpty() && !ParseInt32(QString(info.DP), decimals))
        decimals = 0;
    return decimals;
}

} // namespace

QString TControllerSettings::GetValueAsText(int Index, TUnitsMode UnitsMode) const {
    const TControllerSettingsInfo* info = GetInfo(Index);
    if (!info)
        return QString();
    // Value is raw fixed point. With DP "3", a Value of 12345 stands for 12.345 before the units
    // mode is applied.
    return FormatFixedUnitsValueByMode(UnitsMode, DecimalsOf(*info), info->Units, int64_t(info->Value));
}

bool TControllerSettings::SetValueAsText(int Index, TUnitsMode UnitsMode, const QString& Text) {
    const TControllerSettingsInfo* info = GetInfo(Index);
    if (!info)
        return false;
    int64_t raw = 0;
    // Empty Min or Max texts are passed on unchanged, next to the type letter that supplies the
    // default limits.
    if (!ValidateFixedUnitsEntryByMode(UnitsMode, Text, QString(QChar::fromLatin1(info->Size)),
                                       QString(info->Min), QString(info->Max), DecimalsOf(*info), info->Units,
                                       raw))
        return false;
    // The check keeps the value inside the row's bounds or its type letter's limits;
    // a bound text wider than 32 bits must still not wrap around.
    if (raw < std::numeric_limits<int32_t>::min() || raw > std::numeric_limits<int32_t>::max())
        return false;
    SetValue(Index, int32_t(raw));
    return true;
}

QString TControllerSettings::GetValueAsTextByName(QStringView Name, TUnitsMode UnitsMode) const {
    // An unknown name is passed on as whatever index GetIndex gives. When GetInfo finds no row for
    // it, the result is empty text, or false in the setter below.
    return GetValueAsText(GetIndex(Name), UnitsMode);
}

bool TControllerSettings::SetValueAsTextByName(QStringView Name, TUnitsMode UnitsMode, const QString& Text) {
    return SetValueAsText(GetIndex(Name), UnitsMode, Text);
}

// Starts from the limits of the type letter and replaces each one that has a text bound. For
// example, Size 'B' with Min empty and Max "100" gives the 8-bit minimum and 100. A bound that
// does not parse returns false, possibly after Min has already been replaced.
bool TControllerSettings::GetBounds(int Index, int32_t& Min, int32_t& Max) const {
    const TControllerSettingsInfo* info = GetInfo(Index);
    if (!info)
        return false;
    const QString letter(QChar::fromLatin1(info->Size));
    Min = GetTypeLetterMin(letter);
    Max = GetTypeLetterMax(letter);
    if (!info->Min.isEmpty() && !ParseInt32(QString(info->Min), Min))
        return false;
    if (!info->Max.isEmpty() && !ParseInt32(QString(info->Max), Max))
        return false;
    return true;
}

bool TControllerSettings::GetBoundsAsText(int Index, TUnitsMode UnitsMode, QString& Min, QString& Max) const {
    int32_t low = 0;
    int32_t high = 0;
    if (!GetBounds(Index, low, high))
        return false;
    // GetBounds succeeded for this index, so GetInfo returns a row here.
    const TControllerSettingsInfo& info = *GetInfo(Index);
    Min = FormatFixedUnitsValueByMode(UnitsMode, DecimalsOf(info), info.Units, low);
    Max = FormatFixedUnitsValueByMode(UnitsMode, DecimalsOf(info), info.Units, high);
    return true;
}

std::vector<int> TControllerSettings::OutOfBoundsRows() const {
    std::vector<int> rows;
    for (int i = 0; i < Count(); ++i) {
        int32_t low = 0;
        int32_t high = 0;
        const int32_t value = GetValue(i);
        // A row whose bounds cannot be parsed is listed as well, just like a value outside its
        // bounds.
        if (!GetBounds(i, low, high) || value < low || value > high)
            rows.push_back(i);
    }
    return rows;
}

namespace controllersettings {

namespace {

QString DoubleText(double value) {
    return std::isnan(value) ? QStringLiteral("NAN") : FormatShortest(value);
}

// NaN on both sides counts as unchanged, so it is not reported. The == test also treats +0 and -0
// as equal.
bool SameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// get(0, i) and get(1, i) read Before and After. Floating types are compared with SameDouble and
// others with ==. Each difference becomes "name[i]: before -> after" with a 0-based index.
template <typename Get, typename Text>
void ArrayDifferences(QStringList& lines, const char* name, int count, Get get, Text text) {
    for (int i = 0; i < count; ++i) {
        const auto before = get(0, i);
        const auto after = get(1, i);
        if constexpr (std::is_floating_point_v<decltype(before)>) {
            if (SameDouble(before, after))
                continue;
        } else if (before == after) {
            continue;
        }
        lines << QStringLiteral("%1[%2]: %3 -> %4")
                     .arg(QLatin1String(name))
                     .arg(i)
                     .arg(text(before), text(after));
    }
}

} // namespace

QStringList DifferingSettings(const TControllerSettings& Before, const TControllerSettings& After) {
    QStringList lines;
    // Sets of different versions have different row tables, so only the version change is
    // reported.
    if (Before.Version() != After.Version()) {
        lines << QStringLiteral("version: %1 -> %2").arg(Before.Version()).arg(After.Version());
        return lines;
    }
    // Rows are compared by index and reported under Before's name.
    for (int i = 0; i < Before.Count() && i < After.Count(); ++i)
        if (Before.GetValue(i) != After.GetValue(i))
            lines << QStringLiteral("%1: %2 -> %3")
                         .arg(QString(Before.GetInfo(i)->Name))
                         .arg(Before.GetValue(i))
                         .arg(After.GetValue(i));
    const TControllerSettings* sets[2] = {&Before, &After};
    const auto number = [](auto value) { return QString::number(value); };
    // Every array count below is taken from Before alone.
    ArrayDifferences(
        lines, "AdvancedParameters", Before.AdvancedParametersCount(),
        [&](int s, int i) { return sets[s]->GetAdvancedParameters(i); }, DoubleText);
    ArrayDifferences(
        lines, "AUXParameters", Before.AUXParametersCount(),
        [&](int s, int i) { return sets[s]->GetAUXParameters(i); }, number);
    ArrayDifferences(
        lines, "PLCParameters", Before.PLCParametersCount(),
        [&](int s, int i) { return sets[s]->GetPLCParameters(i); }, DoubleText);
    ArrayDifferences(
        lines, "RTCPParameters", Before.RTCPParametersCount(),
        [&](int s, int i) { return sets[s]->GetRTCPParameters(i); }, DoubleText);
    ArrayDifferences(
        lines, "ScanLaserLinearizationPs", Before.ScanLaserLinearizationPsCount(),
        [&](int s, int i) { return sets[s]->GetScanLaserLinearizationPs(i); }, number);
    ArrayDifferences(
        lines, "ScanLaserLinearizationMs", Before.ScanLaserLinearizationMsCount(),
        [&](int s, int i) { return sets[s]->GetScanLaserLinearizationMs(i); }, number);
    return lines;
}

} // namespace controllersettings
