#include "BoardParamTable.h"

#include <array>
#include <cstddef>

#include "BoardParamOldNames.h"
#include "BoardParamTablesV8to11.h"
#include "BoardParamTableV12.h"

namespace boardparams {

namespace {

// Reader tables of versions 1 to 7.
//
// The layouts of those boards are not kept; what matters is that an old file can
// be read by name and migrated. So each reader table is the version-12 table (type
// letters as the old boards had them: input and output numbers were bytes, the
// hand-wheel velocity too from version 2, and every row measured as a length)
// followed by the names only that old version had. Row counts and order therefore
// differ from the old boards'.
//
// Version 6 had plain reserve slots; its files carry "ExtraData01" and
// "ExtraData02" besides the slots that version 12 still has. Version 7 used
// its first six slots for named rows: those rows stand in the slot area and
// the version-12 rows of the same names are left out, as are plain rows
// `ExtraData01` to `ExtraData06`, so that a file's slot name reaches the named
// row and no name is held twice.

constexpr Row kPlainSlotsV6[] = {
    {"ExtraData01", 'L', "", "", "", "", Measure::Space, 0},
    {"ExtraData02", 'L', "", "", "", "", Measure::Space, 0},
};

constexpr Row kSlotRowsV7[] = {
    {"PlasmaTorchOutNum", 'L', "ExtraData01", "", "", "", Measure::Space, 0},
    {"AxesHomingDoneOutNum", 'L', "ExtraData02", "", "", "", Measure::Space, 0},
    {"AxesHomingInputNum", 'L', "ExtraData03", "", "", "", Measure::Space, 0},
    {"AxesHomingInputLogic", 'L', "ExtraData04", "", "", "", Measure::Space, 0},
    {"ResumeJobInputNum", 'L', "ExtraData05", "", "", "", Measure::Space, 0},
    {"ResumeJobInputLogic", 'L', "ExtraData06", "", "", "", Measure::Space, 0},
};

constexpr bool IsSlotOfV7(std::string_view name) {
    for (const Row& row : kSlotRowsV7) {
        if (row.name == name || row.symbol == name) {
            return true;
        }
    }
    return false;
}

constexpr bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A version-12 row as an old reader holds it.
constexpr Row OldFormOfCurrent(const Row& row, int version) {
    Row old = row;
    old.symbol = {}; // the slot rows of version 12 did not exist yet
    old.units = Measure::Space;
    if (old.type == 'W' && EndsWith(old.name, "Num")) {
        old.type = 'B';
    }
    if (version >= 2 && old.name == "HandWheelVelocity") {
        old.type = 'B';
    }
    return old;
}

// An old-only row. Where versions 8 to 11 still define it, its decimals and default
// carry back (the migration then sees sane values for rows an old file lacks); its
// bounds carry back only when the letter is the same.
constexpr Row OldOnlyRow(const OldOnlyName& entry) {
    Row row{entry.name, entry.typeUpTo7, "", "", "", "", Measure::Space, 0};
    const int index = FindRow(kRowsV11, entry.name);
    if (index >= 0) {
        const Row& later = kRowsV11[index];
        row.dp = later.dp;
        row.value = later.value;
        if (later.type == row.type) {
            row.min = later.min;
            row.max = later.max;
        }
    }
    return row;
}

constexpr bool IsSpecialOldName(std::string_view name) {
    return name == "ExtraData01" || name == "ExtraData02" || name == "PlasmaTorchOutNum";
}

// Calls sink(row) for every row of the reader table of `version`, in order.
template <typename Sink> constexpr void EmitReaderRows(int version, Sink&& sink) {
    for (const Row& row : kRowsV12) {
        if (row.name == "ExtraData03") {
            if (version == 6) {
                for (const Row& slot : kPlainSlotsV6) {
                    sink(slot);
                }
            } else if (version == 7) {
                for (const Row& slot : kSlotRowsV7) {
                    sink(slot);
                }
            }
        }
        if (version == 7 && IsSlotOfV7(row.name)) {
            continue;
        }
        sink(OldFormOfCurrent(row, version));
    }
    for (const OldOnlyName& entry : kOldOnlyNames) {
        if (HasVersion(entry, version) && !IsSpecialOldName(entry.name)) {
            sink(OldOnlyRow(entry));
        }
    }
}

constexpr std::size_t ReaderSize(int version) {
    std::size_t count = 0;
    EmitReaderRows(version, [&count](const Row&) { ++count; });
    return count;
}

template <int Version> constexpr std::array<Row, ReaderSize(Version)> BuildReader() {
    std::array<Row, ReaderSize(Version)> rows{};
    std::size_t out = 0;
    EmitReaderRows(Version, [&](const Row& row) { rows[out++] = row; });
    return rows;
}

constexpr auto kReaderV1 = BuildReader<1>();
constexpr auto kReaderV2 = BuildReader<2>();
constexpr auto kReaderV3 = BuildReader<3>();
constexpr auto kReaderV4 = BuildReader<4>();
constexpr auto kReaderV5 = BuildReader<5>();
constexpr auto kReaderV6 = BuildReader<6>();
constexpr auto kReaderV7 = BuildReader<7>();

// Version 7 reads its six slot names into the named rows.
static_assert(FindRowBySymbol(kReaderV7, "ExtraData01") == FindRow(kReaderV7, "PlasmaTorchOutNum"));
static_assert(FindRowBySymbol(kReaderV7, "ExtraData03") == FindRow(kReaderV7, "AxesHomingInputNum"));
static_assert(FindRow(kReaderV7, "ExtraData03") == -1 && FindRow(kReaderV7, "ExtraData07") >= 0);
static_assert(FindRow(kReaderV6, "ExtraData01") >= 0 && FindRowBySymbol(kReaderV6, "ExtraData01") == -1);

constexpr Table kTables[] = {
    {1, kReaderV1, 0, 0, 0, 0, 0, 0, {}},
    {2, kReaderV2, 0, 0, 0, 0, 0, 0, {}},
    {3, kReaderV3, 0, 0, 0, 0, 0, 0, {}},
    {4, kReaderV4, 0, 0, 0, 0, 0, 0, {}},
    {5, kReaderV5, 0, 0, 0, 30, 0, 0, kRtcpModes3},
    {6, kReaderV6, 0, 32, 100, 30, 0, 0, kRtcpModes3},
    {7, kReaderV7, 0, 32, 100, 30, 0, 0, kRtcpModes3},
    kTableV8,
    kTableV9,
    kTableV10,
    kTableV11,
    kTableV12,
};
static_assert(std::size(kTables) == kCurrentVersion - kOldestVersion + 1);

} // namespace

const Table* TableForVersion(int version) {
    if (version < kOldestVersion || version > kCurrentVersion) {
        return nullptr;
    }
    return &kTables[version - kOldestVersion];
}

} // namespace boardparams
