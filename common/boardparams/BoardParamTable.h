#pragma once
// The board parameter tables, versions 1 to 12: plain constexpr data, no Qt.
// Shared by the program (parameter set, migration, settings file) and the board
// emulator (the parameter set a board of a given interface level publishes).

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
    int advanced;       // array sizes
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
const Table* TableForVersion(int version);

// Index of a row by name (exact, case-sensitive) in a table; -1 when absent.
int FindRow(const Table& table, std::string_view name);

} // namespace boardparams
