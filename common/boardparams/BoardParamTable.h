#pragma once
// The board parameter tables, versions 1 to 12: plain constexpr data, no Qt.
// Shared by the program (parameter set, migration, settings file) and the board
// emulator (the parameter set a board of a given interface level publishes).
//
// This header holds the row types and the lookup; the tables themselves are in
// BoardParamTableV12.h (current layout) and BoardParamTablesV8to11.h (older
// layouts a board may still speak). TableForVersion reaches all twelve.

#include <cstdint>
#include <span>
#include <string_view>

namespace boardparams {

// Measure kind of a row; same ordinals as the program's units data type.
enum class Measure : uint8_t { Space = 0, Angle = 1, Speed = 2, Dummy = 3 };

// One row. Empty texts mean "not given". `value` is the default as a raw
// fixed-point integer (the value times ten to the power of the decimals).
struct Row {
    std::string_view name;
    char type;               // 'B', 'W', 'L' signed 8, 16, 32 bits; 'F' flag
    std::string_view symbol; // reserve slot holding the row on the board and in the file
    std::string_view min;
    std::string_view max;
    std::string_view dp; // decimal places
    Measure units;
    int64_t value;
};

struct RtcpEntry {
    Measure units;
    std::string_view description;
};

struct Table {
    int version;
    std::span<const Row> rows;
    int advanced; // array sizes
    int aux;
    int plc;
    int rtcp;
    int scanLaserM;
    int scanLaserP;
    std::span<const std::span<const RtcpEntry>> rtcpModes; // RTCP mode lists
};

constexpr int kOldestVersion = 1;
constexpr int kCurrentVersion = 12;

// The table of a version 1 to 12; nullptr for any other.
//
// Versions 1 to 7 are reader tables: they exist only to read old files by name
// and hand the values to the migration. Each holds every name of version 12
// plus the names only that old version had, so their row counts are larger
// than those old boards had and their row order is not the boards' order.
// A board of interface level below 8 cannot be served from them.
const Table* TableForVersion(int version);

// Index of a row by name (exact, case-sensitive) in a list of rows; -1 when absent.
constexpr int FindRow(std::span<const Row> rows, std::string_view name) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Index of a row by name (exact, case-sensitive) in a table; -1 when absent.
constexpr int FindRow(const Table& table, std::string_view name) {
    return FindRow(table.rows, name);
}

// Index of the first row whose reserve slot is `symbol`; -1 when none.
constexpr int FindRowBySymbol(std::span<const Row> rows, std::string_view symbol) {
    if (symbol.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].symbol == symbol) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The name a row goes by on the board and in the settings file.
constexpr std::string_view StoredName(const Row& row) {
    return row.symbol.empty() ? row.name : row.symbol;
}

} // namespace boardparams
