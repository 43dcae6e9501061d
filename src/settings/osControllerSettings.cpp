/*
 * Holds the versioned board parameter set: named int32 rows built from a boardparams table, plus
 * double and integer arrays sized by that table. A shared per-version hash index maps names to row
 * numbers without allocating. Each row change through SetValue, SetVersion or Assign publishes an
 * immutable snapshot of the row values under a mutex, so other threads read only snapshots. Assign
 * copies rows by position for the same version, or by name for an older one and then runs the
 * version converter. CRC32 feeds rows and arrays in a fixed order, with doubles split into an
 * integer word and a fraction word.
 */
#include "osControllerSettings.h"

#include "boardparams/BoardParamTable.h"
#include "osHashUtils.h"
#include "osSettingsLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace controllersettings {

// Name-to-row map of one version's table: open addressing over a slot array sized
// once for the table, never growing. Keys are the table's own constant texts, so a
// lookup compares characters in place and allocates nothing. Built once per version
// and never changed afterwards, so any thread may read it.
class TNameIndex {
public:
    // Capacity is the smallest power of two that is at least 16 and at least twice the row count,
    // so the table is at most half full and every probe loop ends at an empty slot; 300 rows give
    // 1024 slots.
    explicit TNameIndex(std::span<const boardparams::Row> rows) : FRows(rows) {
        std::size_t capacity = 16;
        while (capacity < rows.size() * 2)
            capacity *= 2;
        // -1 marks an empty slot, and slots hold row numbers as int16_t, so a table can hold at
        // most 32767 rows.
        FSlots.assign(capacity, -1);
        FMask = uint32_t(capacity - 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Looking up before inserting leaves a later duplicate name unreachable, so Find
            // returns the first row with that name.
            if (Find(rows[i].name) >= 0)
                continue; // a duplicate keeps its first row, as a linear search would
            uint32_t slot = Hash(rows[i].name) & FMask;
            // Linear probing: step to the next slot and wrap with the mask.
            while (FSlots[slot] >= 0)
                slot = (slot + 1) & FMask;
            FSlots[slot] = int16_t(i);
        }
    }

    int Find(std::string_view name) const {
        // The probe stops at the first empty slot; with no deletions, an entry is never placed
        // past an empty slot on its probe path.
        for (uint32_t slot = Hash(name) & FMask; FSlots[slot] >= 0; slot = (slot + 1) & FMask) {
            const std::string_view key = FRows[std::size_t(FSlots[slot])].name;
            if (key == name)
                return FSlots[slot];
        }
        return -1;
    }

    int Find(QStringView name) const {
        // Table names are plain ASCII; hash the UTF-16 units as the same bytes.
        uint32_t hash = kOffset;
        for (QChar c : name) {
            // A unit above 0x7F cannot match an ASCII table name, so the lookup ends early with
            // -1.
            if (c.unicode() > 0x7F)
                return -1;
            // Same xor-then-multiply steps as Hash, so an ASCII QStringView hashes equal to the
            // same name as bytes.
            hash = (hash ^ c.unicode()) * kPrime;
        }
        for (uint32_t slot = hash & FMask; FSlots[slot] >= 0; slot = (slot + 1) & FMask) {
            const std::string_view key = FRows[std::size_t(FSlots[slot])].name;
            // A length mismatch is skipped without comparing characters, and probing continues.
            if (key.size() != std::size_t(name.size()))
                continue;
            bool equal = true;
            for (std::size_t i = 0; i < key.size() && equal; ++i)
                equal = name[qsizetype(i)].unicode() == static_cast<unsigned char>(key[i]);
            if (equal)
                return FSlots[slot];
        }
        return -1;
    }

private:
    static constexpr uint32_t kOffset = 2166136261u;
    static constexpr uint32_t kPrime = 16777619u;

    static uint32_t Hash(std::string_view text) {
        uint32_t hash = kOffset;
        for (char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
        return hash;
    }

    std::span<const boardparams::Row> FRows;
    std::vector<int16_t> FSlots;
    uint32_t FMask = 0;
};

namespace {

// Callers pass only a version whose table exists. The index is version minus kOldestVersion.
const TNameIndex* IndexForVersion(int version) {
    // Built on first use, thread-safe by the rules of function-local statics.
    static const std::vector<TNameIndex> indexes = [] {
        std::vector<TNameIndex> all;
        all.reserve(boardparams::kCurrentVersion);
        for (int v = boardparams::kOldestVersion; v <= boardparams::kCurrentVersion; ++v)
            all.emplace_back(boardparams::TableForVersion(v)->rows);
        return all;
    }();
    return &indexes[std::size_t(version - boardparams::kOldestVersion)];
}

QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), qsizetype(text.size()));
}

std::string_view View(QLatin1String text) {
    return std::string_view(text.data(), std::size_t(text.size()));
}

TUnitsDataType UnitsOf(boardparams::Measure measure) {
    switch (measure) {
    case boardparams::Measure::Space:
        return udtpSpace;
    case boardparams::Measure::Angle:
        return udtpAngle;
    case boardparams::Measure::Speed:
        return udtpSpeed;
    case boardparams::Measure::Dummy:
        break;
    }
    return udtpDummy;
}

// Reads outside the array give a value-initialised T, which is 0 for the numeric arrays.
template <typename T> T ElementOr0(const std::vector<T>& array, int index) {
    return index >= 0 && std::size_t(index) < array.size() ? array[std::size_t(index)] : T{};
}

// Writes outside the array are dropped without notice.
template <typename T, typename V> void StoreElement(std::vector<T>& array, int index, V value) {
    if (index >= 0 && std::size_t(index) < array.size())
        array[std::size_t(index)] = static_cast<T>(value);
}

// Each double adds two 32-bit words to the CRC, integer part first.
void FeedDouble(uint32_t& crc, double value) {
    int32_t integerPart = 0;
    int32_t fraction = 0;
    DoubleCRCWords(value, integerPart, fraction);
    CRC32Update(crc, uint32_t(integerPart));
    CRC32Update(crc, uint32_t(fraction));
}

} // namespace

// The board rounds the scaled fraction in the x87 extended format; a double product
// would round 0.3 up to 30000 where the board truncates 29999.99... to 29999.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the CRC of doubles needs the 80-bit extended format (64-bit mantissa)");

void DoubleCRCWords(double Value, int32_t& IntegerPart, int32_t& Fraction) {
    // NaN and infinities give 0 and 0 before trunc or the casts run.
    if (!std::isfinite(Value)) {
        IntegerPart = 0;
        Fraction = 0;
        return;
    }
    const double whole = std::trunc(Value);
    // Clamps before the cast, so 3e9 gives INT32_MAX. The fraction still comes from Value minus
    // whole, so 2147483647.5 gives INT32_MAX and 50000.
    if (Value > 2147483647.0)
        IntegerPart = std::numeric_limits<int32_t>::max();
    else if (Value < -2147483648.0)
        IntegerPart = std::numeric_limits<int32_t>::min();
    else
        IntegerPart = int32_t(whole);
    // Negative values keep their sign in both words: -1.5 gives -1 and -50000.
    const long double product = static_cast<long double>(Value - whole) * 100000.0L;
    Fraction = int32_t(product); // |product| < 100000: truncation toward zero
}

} // namespace controllersettings

using controllersettings::IndexForVersion;
using controllersettings::Latin1;
using controllersettings::View;

// --- snapshot ---------------------------------------------------------------

int32_t TControllerSettingsSnapshot::GetValueByName(QStringView Name) const {
    // A snapshot with no index, or an index past its values, answers 0.
    const int index = FIndex ? FIndex->Find(Name) : -1;
    return index >= 0 && std::size_t(index) < FValues.size() ? FValues[std::size_t(index)] : 0;
}

int32_t TControllerSettingsSnapshot::GetValueByName(std::string_view Name) const {
    const int index = FIndex ? FIndex->Find(Name) : -1;
    return index >= 0 && std::size_t(index) < FValues.size() ? FValues[std::size_t(index)] : 0;
}

// --- publication ------------------------------------------------------------

void TControllerSettings::PublishValues() {
    // Builds the snapshot before taking the lock, so the lock covers only the pointer swap. A
    // reader holding the old snapshot keeps it alive through its shared_ptr. Only row values are
    // copied, so array setters need not publish.
    auto snapshot = std::make_shared<TControllerSettingsSnapshot>();
    snapshot->FVersion = FVersion;
    snapshot->FIndex = FInfosHash;
    snapshot->FValues.reserve(FInfos.size());
    for (const TControllerSettingsInfo& info : FInfos)
        snapshot->FValues.push_back(info.Value);
    const std::lock_guard guard(FPublishedLock);
    FPublished = std::move(snapshot);
}

TControllerSettingsSnapshotPtr TControllerSettings::Published() const {
    const std::lock_guard guard(FPublishedLock);
    return FPublished;
}

void TControllerSettings::Changed() {
    // Inside a TPublishBatch the publish waits for the batch destructor, which publishes once.
    if (FBatchDepth == 0)
        PublishValues();
}

// --- layout -----------------------------------------------------------------

TControllerSettings::TControllerSettings() {
    // Publishing here means Published never returns null.
    ResetToVersion(CurrentVersion);
    PublishValues();
}

TControllerSettings::~TControllerSettings() = default;

void TControllerSettings::ResetToVersion(int AVersion) {
    const boardparams::Table* table = boardparams::TableForVersion(AVersion);
    // An unknown version leaves every field as it was.
    if (!table)
        return;
    FVersion = AVersion;
    FInfosHash = IndexForVersion(AVersion);
    FInfos.clear();
    FInfos.reserve(table->rows.size());
    for (const boardparams::Row& row : table->rows) {
        TControllerSettingsInfo info;
        info.Size = row.type;
        info.Name = Latin1(row.name);
        info.Symbol = Latin1(row.symbol);
        info.Min = Latin1(row.min);
        info.Max = Latin1(row.max);
        info.DP = Latin1(row.dp);
        info.Units = controllersettings::UnitsOf(row.units);
        info.Value = int32_t(row.value);
        FInfos.push_back(info);
    }
    // The arrays get the table's lengths, filled with zeros.
    FAdvancedParameters.assign(std::size_t(table->advanced), 0.0);
    FAUXParameters.assign(std::size_t(table->aux), 0);
    FPLCParameters.assign(std::size_t(table->plc), 0.0);
    FRTCPParameters.assign(std::size_t(table->rtcp), 0.0);
    FScanLaserLinearizationMs.assign(std::size_t(table->scanLaserM), 0);
    FScanLaserLinearizationPs.assign(std::size_t(table->scanLaserP), 0);
    // Rebuilds one parameter-info list per RTCP mode, in the order the table lists the modes.
    FRTCPParametersModeInfos.clear();
    for (const std::span<const boardparams::RtcpEntry>& mode : table->rtcpModes) {
        TRTCPParameterInfos infos;
        for (const boardparams::RtcpEntry& entry : mode) {
            TRTCPParameterInfo source{
                controllersettings::UnitsOf(entry.units),
                QString::fromLatin1(entry.description.data(), qsizetype(entry.description.size()))};
            infos.emplace_back().Assign(source);
        }
        FRTCPParametersModeInfos.push_back(std::move(infos));
    }
}

void TControllerSettings::SetVersion(int AVersion) {
    // Checked here as well, so an unknown version does not trigger a publish through Changed.
    if (!boardparams::TableForVersion(AVersion))
        return;
    ResetToVersion(AVersion);
    Changed();
}

void TControllerSettings::LoadDefaults() {
    // Resets to the set's own version, not to CurrentVersion.
    SetVersion(FVersion);
}

std::unique_ptr<TControllerSettings> TControllerSettings::Clone() const {
    // The new object starts at CurrentVersion, so Assign migrates an older source into the current
    // layout.
    auto copy = std::make_unique<TControllerSettings>();
    copy->Assign(*this);
    return copy;
}

void TControllerSettings::Assign(const TControllerSettings& Source) {
    // Resetting first would wipe the very values to be copied.
    if (&Source == this)
        return;
    // Declared before the try, so the snapshot is published once at the end, on both the success
    // path and the exception path. The backup path is copied before the try and is kept even when
    // the copy fails.
    TPublishBatch batch(*this);
    FBackupPath = Source.FBackupPath;
    try {
        AssignFrom(Source);
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TControllerSettings::Assign:" << CurrentExceptionText();
        // Any exception leaves the defaults of this set's own version.
        ResetToVersion(FVersion);
    }
}

void TControllerSettings::AssignFrom(const TControllerSettings& Source) {
    // Target keeps its own version; a newer source stops here with defaults.
    ResetToVersion(FVersion);
    if (Source.FVersion > FVersion)
        return;
    if (Source.FVersion == FVersion) {
        // Same version means same table, so rows line up by position.
        const std::size_t rows = std::min(FInfos.size(), Source.FInfos.size());
        for (std::size_t i = 0; i < rows; ++i)
            FInfos[i].Value = Source.FInfos[i].Value;
        FAdvancedParameters = Source.FAdvancedParameters;
        FAUXParameters = Source.FAUXParameters;
        FPLCParameters = Source.FPLCParameters;
        FRTCPParameters = Source.FRTCPParameters;
        FScanLaserLinearizationMs = Source.FScanLaserLinearizationMs;
        FScanLaserLinearizationPs = Source.FScanLaserLinearizationPs;
    } else {
        // By name over every source row: the reader tables of the oldest versions hold
        // more rows than the current table, so a bound by row count would drop values.
        for (const TControllerSettingsInfo& row : Source.FInfos) {
            // Empty names cannot be looked up and are skipped.
            if (row.Name.isEmpty())
                continue;
            const int index = GetIndex(View(row.Name));
            if (index >= 0)
                FInfos[std::size_t(index)].Value = row.Value;
        }
        controllersettings::ConvertFromVersion(Source.FVersion, Source, *this);
    }
    // These three rows are forced to 0 after every copy; a name missing from the table is ignored
    // by SetValueByName.
    SetValueByName(std::string_view("AAxisOriginMode"), 0);
    SetValueByName(std::string_view("BAxisOriginMode"), 0);
    SetValueByName(std::string_view("CAxisOriginMode"), 0);
}

// --- rows -------------------------------------------------------------------

int TControllerSettings::GetIndex(QStringView Name) const {
    return FInfosHash ? FInfosHash->Find(Name) : -1;
}

int TControllerSettings::GetIndex(std::string_view Name) const {
    return FInfosHash ? FInfosHash->Find(Name) : -1;
}

int TControllerSettings::GetIndexBySymbol(QStringView Symbol) const {
    for (std::size_t i = 0; i < FInfos.size(); ++i) {
        // Rows with an empty Symbol are skipped, so an empty argument finds nothing.
        if (!FInfos[i].Symbol.isEmpty() && QLatin1String(FInfos[i].Symbol) == Symbol)
            return int(i);
    }
    return -1;
}

TControllerSettingsInfo* TControllerSettings::GetInfo(int Index) {
    return Index >= 0 && std::size_t(Index) < FInfos.size() ? &FInfos[std::size_t(Index)] : nullptr;
}

const TControllerSettingsInfo* TControllerSettings::GetInfo(int Index) const {
    return Index >= 0 && std::size_t(Index) < FInfos.size() ? &FInfos[std::size_t(Index)] : nullptr;
}

int32_t TControllerSettings::GetValue(int Index) const {
    const TControllerSettingsInfo* info = GetInfo(Index);
    return info ? info->Value : 0;
}

void TControllerSettings::SetValue(int Index, int32_t Value) {
    TControllerSettingsInfo* info = GetInfo(Index);
    if (!info)
        return;
    info->Value = Value;
    Changed();
}

// --- arrays -----------------------------------------------------------------

double TControllerSettings::GetAdvancedParameters(int Index) const {
    return controllersettings::ElementOr0(FAdvancedParameters, Index);
}
void TControllerSettings::SetAdvancedParameters(int Index, double Value) {
    controllersettings::StoreElement(FAdvancedParameters, Index, Value);
}
int16_t TControllerSettings::GetAUXParameters(int Index) const {
    return int16_t(controllersettings::ElementOr0(FAUXParameters, Index));
}
void TControllerSettings::SetAUXParameters(int Index, int16_t Value) {
    // Stored as uint16_t with the same bits; -1 is kept as 65535 and read back as -1.
    controllersettings::StoreElement(FAUXParameters, Index, uint16_t(Value));
}
double TControllerSettings::GetPLCParameters(int Index) const {
    return controllersettings::ElementOr0(FPLCParameters, Index);
}
void TControllerSettings::SetPLCParameters(int Index, double Value) {
    controllersettings::StoreElement(FPLCParameters, Index, Value);
}
double TControllerSettings::GetRTCPParameters(int Index) const {
    return controllersettings::ElementOr0(FRTCPParameters, Index);
}
void TControllerSettings::SetRTCPParameters(int Index, double Value) {
    controllersettings::StoreElement(FRTCPParameters, Index, Value);
}
int16_t TControllerSettings::GetScanLaserLinearizationMs(int Index) const {
    return int16_t(controllersettings::ElementOr0(FScanLaserLinearizationMs, Index));
}
void TControllerSettings::SetScanLaserLinearizationMs(int Index, int16_t Value) {
    controllersettings::StoreElement(FScanLaserLinearizationMs, Index, uint16_t(Value));
}
int32_t TControllerSettings::GetScanLaserLinearizationPs(int Index) const {
    return controllersettings::ElementOr0(FScanLaserLinearizationPs, Index);
}
void TControllerSettings::SetScanLaserLinearizationPs(int Index, int32_t Value) {
    controllersettings::StoreElement(FScanLaserLinearizationPs, Index, Value);
}

// --- CRC --------------------------------------------------------------------

uint32_t TControllerSettings::CRC32() const {
    // The order is rows, AUX, PLC, RTCP, Advanced, then Ps and Ms paired per index; changing the
    // order changes every CRC.
    uint32_t crc = 0;
    CRC32Init(crc);
    for (const TControllerSettingsInfo& info : FInfos)
        CRC32Update(crc, uint32_t(info.Value));
    for (uint16_t element : FAUXParameters)
        CRC32Update(crc, uint32_t(int32_t(int16_t(element))));
    for (double element : FPLCParameters)
        controllersettings::FeedDouble(crc, element);
    for (double element : FRTCPParameters)
        controllersettings::FeedDouble(crc, element);
    for (double element : FAdvancedParameters)
        controllersettings::FeedDouble(crc, element);
    // The Ps count drives the pairing. A missing Ms element feeds 0, and Ms elements past the Ps
    // count are not fed.
    for (std::size_t i = 0; i < FScanLaserLinearizationPs.size(); ++i) {
        CRC32Update(crc, uint32_t(FScanLaserLinearizationPs[i]));
        const uint16_t m = i < FScanLaserLinearizationMs.size() ? FScanLaserLinearizationMs[i] : 0;
        CRC32Update(crc, uint32_t(int32_t(int16_t(m))));
    }
    CRC32Final(crc);
    return crc;
}
