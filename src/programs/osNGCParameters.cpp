/*
 * Holds the numbered NGC parameters in one array indexed by number, with units, flags and defaults
 * for the numbers 5001..5804 that zcparams describes. The value, state, units and description
 * accessors reach only 100..499 and 4000..7999. Values are saved and loaded as an "ngc_parameters"
 * memento in a file with backup. They are also exported to and imported from an "id value"
 * exchange text; import replaces only the volatile ranges and scales length and speed values by
 * 25.4. Parameter 5220 holds the active coordinate system number, which the setters here keep
 * within 1..9.
 */
#include "osNGCParameters.h"

#include "cnccore_params.h"
#include "osBackupFiles.h"
#include "osExceptionUtils.h"
#include "osNGCExchangeText.h"
#include "osNumberFormat.h"
#include "osProgramsLog.h"
#include "osSysUtils.h"
#include "osXMLMemento.h"
#include <cfenv>
#include <cmath>
#include <QFileInfo>
#include <set>

namespace {

// Units are taken from the library by the cast TUnitsDataType(info.units), which is right only
// while both enumerations agree; the assertion stops the build when they differ.
static_assert(int(zcparams::Space) == int(udtpSpace) && int(zcparams::Angle) == int(udtpAngle) &&
              int(zcparams::Speed) == int(udtpSpeed) && int(zcparams::Dummy) == int(udtpDummy));

// One slot for each number 0..8000, so every valid number (at most 7999) indexes the array
// directly.
constexpr int32_t kArraySize = 8001;

// The ranges that ClearVolatile empties and ImportValuesFromFile fills; 6000..6999 lies between
// them and is kept.
bool IsVolatile(int32_t id) {
    return (id >= 4000 && id <= 5999) || (id >= 7000 && id <= 7999);
}

// Only these units change with inches: export divides them by 25.4 and import multiplies them.
bool ScalesWithUnits(TUnitsDataType units) {
    return units == udtpSpace || units == udtpSpeed;
}

// The active system number as the files hold it: truncated and held to 1..9.
// False for a value that is not a number.
bool HeldSystemNumber(double value, double& out) {
    // trunc(NaN) is NaN and fails both comparisons below, so NaN must be refused here; otherwise
    // 3.7 gives 3, 0.5 gives 1 and 12 gives 9.
    if (std::isnan(value))
        return false;
    const double t = std::trunc(value);
    out = t < 1 ? 1.0 : (t > 9 ? 9.0 : t);
    return true;
}

} // namespace

TNGCParameters::TNGCParameters() {
    // The metadata must exist before ResetToDefaults, which walks it to mark the described numbers
    // defined.
    InitParametersInfo();
    ResetToDefaults();
}

void TNGCParameters::InitParametersInfo() {
    for (int32_t id = 5001; id <= 5804; ++id) {
        zcparams::Info info{};
        // Numbers the library does not know get no metadata.
        if (!zcparams::Find(id, info))
            continue;
        const QString description = NGCParameterDescription(id);
        bool readOnly = info.readOnly;
        // A description row overrides the library's read-only flag; when several rows cover a
        // number, the last matching row wins.
        for (const TNGCParameterDescriptionRow& row : NGCParameterDescriptionRows())
            if (id >= row.First && id <= row.Last)
                readOnly = row.IsReadOnly;
        FParametersInfo.AddItem(info.mandatory, readOnly, TUnitsDataType(info.units), uint32_t(id),
                                info.defaultValue, description);
    }
}

// Any other number is refused: the getters answer 0, npstUndefined, udtpDummy or an empty string,
// and the setters do nothing.
bool TNGCParameters::IsValidNumber(int32_t Index) {
    return (Index >= 100 && Index <= 499) || (Index >= 4000 && Index <= 7999);
}

TUnitsMode TNGCParameters::UnitsMode() const {
    // Only a value of exactly 20 in 5106 selects inches; every other value selects millimetres.
    return GetValue(5106) == 20.0 ? unmdINCH : unmdMM;
}

void TNGCParameters::ResetToDefaults() {
    // Every slot is reset first; each described number is then marked defined, but only mandatory
    // ones take their default value.
    FParameters.assign(kArraySize, TNGCParameter());
    for (uint32_t id : FParametersInfo.Numbers()) {
        const TNGCParameterInfo* info = FParametersInfo.Find(id);
        TNGCParameter& p = FParameters[id];
        p.State = npstDefined;
        if (info->IsMandatory)
            p.Value = info->DefaultValue;
    }
    // The active coordinate system starts at 1, whatever default the metadata gives 5220.
    FParameters[5220].Value = 1.0;
}

void TNGCParameters::Assign(const TNGCParameters& Source) {
    // Self-assignment would clear the array before reading from it.
    if (&Source == this)
        return;
    FBackupPath = Source.FBackupPath;
    // Slots outside the valid ranges stay freshly constructed and are not copied.
    FParameters.assign(Source.FParameters.size(), TNGCParameter());
    for (int32_t id = 0; id < int32_t(FParameters.size()); ++id) {
        if (!IsValidNumber(id))
            continue;
        const TNGCParameter& s = Source.FParameters[id];
        TNGCParameter& p = FParameters[id];
        // For a described number only the value is copied; the state becomes defined and the units
        // come from the metadata. Any other slot is copied whole, description included.
        if (const TNGCParameterInfo* info = GetParameterInfo(id)) {
            p.Value = s.Value;
            p.State = npstDefined;
            p.Units = info->Units;
        } else {
            p = s;
        }
    }
}

TNGCParameters* TNGCParameters::Clone() const {
    // The caller owns the result; its constructor builds the metadata, and Assign supplies the
    // values.
    auto* parameters = new TNGCParameters();
    parameters->Assign(*this);
    return parameters;
}

bool TNGCParameters::IsEqualTo(const TNGCParameters& NGCParameters) const {
    if (FParameters.size() != NGCParameters.FParameters.size())
        return false;
    // Every slot is compared, including those outside the valid ranges.
    for (size_t i = 0; i < FParameters.size(); ++i)
        if (!FParameters[i].IsEqualTo(NGCParameters.FParameters[i]))
            return false;
    return true;
}

double TNGCParameters::GetValue(int32_t Index) const {
    return IsValidNumber(Index) && Index < int32_t(FParameters.size()) ? FParameters[Index].Value : 0.0;
}

void TNGCParameters::SetValue(int32_t ID, double Value) {
    if (!IsValidNumber(ID) || ID >= int32_t(FParameters.size()))
        return;
    // 5220 takes only values that truncate into 1..9 and leaves its state alone. For example, 4.8
    // stores 4, while 10 or NaN keeps the current system; any other number also becomes defined.
    if (ID == 5220) {
        if (std::isnan(Value))
            return;
        const double k = std::trunc(Value);
        if (k >= 1 && k <= 9)
            FParameters[ID].Value = k;
        return;
    }
    FParameters[ID].Value = Value;
    FParameters[ID].State = npstDefined;
}

TNGCParameterState TNGCParameters::GetState(int32_t Index) const {
    return IsValidNumber(Index) && Index < int32_t(FParameters.size()) ? FParameters[Index].State
                                                                       : npstUndefined;
}

void TNGCParameters::SetState(int32_t ID, TNGCParameterState Value) {
    if (!IsValidNumber(ID) || ID >= int32_t(FParameters.size()))
        return;
    // Undefining resets the slot through TNGCParameter::Init; any other state is stored as
    // npstDefined.
    if (Value == npstUndefined)
        FParameters[ID].Init();
    else
        FParameters[ID].State = npstDefined;
}

TUnitsDataType TNGCParameters::GetUnits(int32_t Index) const {
    if (!IsValidNumber(Index) || Index >= int32_t(FParameters.size()))
        return udtpDummy;
    // For described numbers the metadata's units win over the slot's own.
    if (const TNGCParameterInfo* info = GetParameterInfo(Index))
        return info->Units;
    return FParameters[Index].Units;
}

void TNGCParameters::SetUnits(int32_t ID, TUnitsDataType Value) {
    if (IsValidNumber(ID) && ID < int32_t(FParameters.size()))
        FParameters[ID].Units = Value;
}

QString TNGCParameters::GetDescription(int32_t Index) const {
    if (!IsValidNumber(Index) || Index >= int32_t(FParameters.size()))
        return QString();
    if (const TNGCParameterInfo* info = GetParameterInfo(Index))
        return info->Description;
    // A parameter the program reads says what for, until the operator writes his own text.
    if (FParameters[Index].Description.isEmpty())
        return NGCProgramParameterDescription(Index);
    return FParameters[Index].Description;
}

void TNGCParameters::SetDescription(int32_t ID, const QString& Value) {
    if (IsValidNumber(ID) && ID < int32_t(FParameters.size()))
        FParameters[ID].Description = Value;
}

bool TNGCParameters::IsMandatory(int32_t Index) const {
    // A number without metadata is neither mandatory nor read-only.
    const TNGCParameterInfo* info = GetParameterInfo(Index);
    return info && info->IsMandatory;
}

bool TNGCParameters::IsReadOnly(int32_t Index) const {
    const TNGCParameterInfo* info = GetParameterInfo(Index);
    return info && info->IsReadOnly;
}

int32_t TNGCParameters::GetCoordSystemIndex(int32_t AxisNumber) const {
    if (AxisNumber < 1 || AxisNumber > 6)
        RaiseAbort();
    const double value = GetValue(5220);
    // NaN and magnitudes above 1e6 abort before rounding.
    if (std::isnan(value) || std::fabs(value) > 1e6)
        RaiseAbort();
    // Halves go to the even neighbour.
    const int prev = std::fegetround();
    // nearbyint follows the current rounding mode, so the mode is set explicitly and the caller's
    // mode restored afterwards; 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const double k = std::nearbyint(value);
    std::fesetround(prev);
    // Unlike SetValue, which truncates, this rounds, so 9.6 gives 10 and aborts.
    if (k < 1 || k > 9)
        RaiseAbort();
    return zcparams::CoordSystemIndex(int(k), AxisNumber);
}

double TNGCParameters::GetCoordSystem(int32_t AxisNumber) const {
    return GetValue(GetCoordSystemIndex(AxisNumber));
}

int32_t TNGCParameters::GetG92OffsetIndex(int32_t AxisNumber) const {
    if (AxisNumber < 1 || AxisNumber > 6)
        RaiseAbort();
    // The G92 offsets of axes 1..6 sit at 5211..5216; axis 3 gives 5213.
    return 5210 + AxisNumber;
}

double TNGCParameters::GetG92Offset(int32_t AxisNumber) const {
    return GetValue(GetG92OffsetIndex(AxisNumber));
}

QString TNGCParameters::GetWCSName(int32_t Index) {
    static const char* const kNames[] = {"G54", "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2", "G59.3"};
    // 1..9 name G54..G59.3 in order; any other index gives an empty string.
    return Index >= 1 && Index <= 9 ? QString::fromLatin1(kNames[Index - 1]) : QString();
}

void TNGCParameters::HoldCoordSystemNumber() {
    double k = 1.0;
    // Unlike SetValue, this clamps rather than refuses: 0 becomes 1, 15 becomes 9, and only NaN
    // aborts.
    if (!HeldSystemNumber(FParameters[5220].Value, k))
        RaiseAbort();
    FParameters[5220].Value = k;
}

bool TNGCParameters::SaveToMemento(const IMementoPtr& Memento) const {
    try {
        if (!Memento)
            RaiseAbort();
        IMementoPtr parameters = Memento->CreateChild(QStringLiteral("ngc_parameters"));
        parameters->PutInteger(QStringLiteral("version"), 3);
        for (int32_t id = 0; id < int32_t(FParameters.size()); ++id) {
            // Version 3 writes each defined valid number; units and description are written only
            // for numbers without metadata, because loading takes the others from the metadata.
            if (!IsValidNumber(id) || FParameters[id].State != npstDefined)
                continue;
            IMementoPtr e = parameters->CreateChild(QStringLiteral("parameter"));
            e->PutInteger(QStringLiteral("id"), id);
            e->PutDouble(QStringLiteral("value"), FParameters[id].Value);
            if (!GetParameterInfo(id)) {
                e->PutInteger(QStringLiteral("units"), int32_t(FParameters[id].Units));
                e->PutString(QStringLiteral("description"), FParameters[id].Description);
            }
        }
        return true;
    } catch (const EAbort&) {
        // No memento to write to: the caller sees the failure.
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCParameters::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}

bool TNGCParameters::LoadFromMemento(const IMementoPtr& Memento) {
    // Numbers missing from the memento therefore keep their defaults, and every failure path
    // resets again.
    ResetToDefaults();
    try {
        if (!Memento)
            RaiseAbort();
        IMementoPtr parameters = Memento;
        // Both the "ngc_parameters" node itself and a parent holding it are accepted.
        if (parameters->GetName() != QLatin1String("ngc_parameters"))
            parameters = Memento->GetChild(QStringLiteral("ngc_parameters"));
        if (!parameters)
            RaiseAbort();
        int32_t version = 0;
        if (!parameters->GetInteger(QStringLiteral("version"), version) || version < 1 || version > 3)
            RaiseAbort();
        // Versions 1 and 2 reach only up to 6999; a number outside the version's ranges is skipped
        // rather than refused, so 7100 in a version 2 memento is ignored.
        const int32_t highest = version == 3 ? 7999 : 6999;
        const IMementoArray items = parameters->GetChildren(QStringLiteral("parameter"));
        // A memento without any parameter counts as malformed.
        if (items.empty())
            RaiseAbort();
        for (const IMementoPtr& e : items) {
            int32_t id = 0;
            if (!e->GetInteger(QStringLiteral("id"), id))
                RaiseAbort();
            if (!((id >= 100 && id <= 499) || (id >= 4000 && id <= highest)))
                continue;
            TNGCParameter& p = FParameters[id];
            p.State = npstDefined;
            if (!e->GetDouble(QStringLiteral("value"), p.Value))
                RaiseAbort();
            if (const TNGCParameterInfo* info = GetParameterInfo(id)) {
                p.Units = info->Units;
                continue;
            }
            // Only version 3 stores units, and a value outside udtpSpace..udtpDummy aborts;
            // earlier versions get udtpDummy.
            if (version == 3) {
                int32_t units = 0;
                if (!e->GetInteger(QStringLiteral("units"), units) || units < udtpSpace || units > udtpDummy)
                    RaiseAbort();
                p.Units = TUnitsDataType(units);
            } else {
                p.Units = udtpDummy;
            }
            // A number without metadata needs a description in every version.
            if (!e->GetString(QStringLiteral("description"), p.Description))
                RaiseAbort();
        }
        // Clamps the loaded 5220 into 1..9; a NaN there fails the whole load.
        HoldCoordSystemNumber();
        return true;
    } catch (const EAbort&) {
        // Malformed data: the caller sees the failed load.
        ResetToDefaults();
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCParameters::LoadFromMemento:" << CurrentExceptionText();
        ResetToDefaults();
        return false;
    }
}

namespace {

// Either root name is accepted on load; saving uses the first.
const QStringList kParametersRoots{QStringLiteral("ngc_parameters_root"), QStringLiteral("ngc_parameters")};

} // namespace

bool TNGCParameters::LoadFromFile(const QString& FileName) {
    try {
        ResetToDefaults();
        if (LoadMementoFileWithBackup(
                FileName, FBackupPath, kParametersRoots,
                [this](const IMementoPtr& root) { return LoadFromMemento(root); },
                [this](const IMementoPtr& root) { return SaveToMemento(root); }))
            return true;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCParameters::LoadFromFile:" << CurrentExceptionText();
    }
    // After a failed or throwing load the object ends at its defaults.
    ResetToDefaults();
    return false;
}

bool TNGCParameters::SaveToFile(const QString& FileName) {
    try {
        return SaveMementoFileWithBackup(FileName, FBackupPath, kParametersRoots.first(),
                                         [this](const IMementoPtr& root) { return SaveToMemento(root); });
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCParameters::SaveToFile:" << CurrentExceptionText();
        return false;
    }
}

bool TNGCParameters::ExportValuesToFile(const QString& FileName) {
    try {
        // With 5106 at 20, length and speed values are divided by 25.4, so 25.4 is written as 1.
        const bool inch = GetValue(5106) == 20.0;
        QStringList lines;
        for (int32_t id = 1; id <= 8000; ++id) {
            if (!IsValidNumber(id))
                continue;
            // 5210 is written only when some offset 5211..5216 is non-zero, and then as 1, which
            // SetValue also stores in this object.
            if (id == 5210) {
                bool allZero = true;
                for (int32_t a = 5211; a <= 5216; ++a)
                    allZero = allZero && GetValue(a) == 0.0;
                if (allZero)
                    continue;
                SetValue(5210, 1.0);
            } else if (GetState(id) != npstDefined && !IsMandatory(id)) {
                continue;
            }
            double value = GetValue(id);
            // NaN values are left out of the file.
            if (std::isnan(value))
                continue;
            if (inch && ScalesWithUnits(GetUnits(id)))
                value /= 25.4;
            lines << QString::number(id) + QLatin1Char(' ') + FormatFixed(value, 6);
        }
        return WriteExchangeTextFile(FileName, lines);
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCParameters::ExportValuesToFile:" << CurrentExceptionText();
        return false;
    }
}

void TNGCParameters::ClearVolatile() {
    // Mandatory numbers keep their value and state.
    for (int32_t id = 4000; id <= 7999; ++id) {
        if (!IsVolatile(id) || IsMandatory(id))
            continue;
        FParameters[id].State = npstUndefined;
        FParameters[id].Value = 0.0;
    }
}

bool TNGCParameters::ImportValuesFromFile(const QString& FileName) {
    try {
        // Clearing first means a volatile number missing from the file ends undefined rather than
        // keeping an old value.
        ClearVolatile();
        QStringList lines;
        if (!ReadExchangeTextFile(FileName, lines))
            RaiseAbort();
        // Only the values the file carried are in the file's units; the others
        // are ours already and must not be scaled.
        std::set<int32_t> read;
        for (QString line : lines) {
            // Tabs count as blanks, and runs of blanks are skipped. Only the first two fields are
            // scanned, and any line that does not give both numbers aborts, an empty line
            // included.
            line.replace(QLatin1Char('\t'), QLatin1Char(' '));
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            int32_t id = 0;
            long double value = 0;
            if (fields.size() < 2 || ScanFormattedText(fields.mid(0, 2).join(QLatin1Char(' ')),
                                                       QStringLiteral("%i %e"), {&id, &value}) != 2)
                RaiseAbort();
            // Numbers outside the volatile ranges, and 5220, are ignored; this also keeps
            // out-of-range numbers from indexing the array.
            if (!IsVolatile(id) || id == 5220)
                continue;
            FParameters[id].Value = double(value);
            // Mandatory numbers keep their state; all others become defined.
            if (!IsMandatory(id))
                FParameters[id].State = npstDefined;
            read.insert(id);
        }
        // 5220 is never imported, so this only clamps the current value; a NaN there aborts.
        HoldCoordSystemNumber();
        // 5106 is tested after the file was read; unless it equals 21, a carried length or speed
        // value of 1 becomes 25.4.
        if (GetValue(5106) != 21.0)
            for (int32_t id : read)
                if (ScalesWithUnits(GetUnits(id)))
                    FParameters[id].Value *= 25.4;
        return true;
    } catch (const EAbort&) {
        // Malformed data: the caller sees the failed import.
        ClearVolatile();
        return false;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "TNGCParameters::ImportValuesFromFile:" << CurrentExceptionText();
        // Each failure path leaves the volatile ranges cleared, which also removes the values
        // taken from lines before the failing one.
        ClearVolatile();
        return false;
    }
}
