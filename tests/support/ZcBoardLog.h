#pragma once
// Queries of the board emulator's request log. Header-only: only test programs
// that link the emulator include it.

#include <BsBoard.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zctest {

using TBoardLog = std::vector<boardsim::LogEntry>;

// The writes of `symbol` the board accepted, in order.
inline TBoardLog AcceptedWrites(const TBoardLog& log, std::string_view symbol) {
    TBoardLog out;
    for (const auto& e : log)
        if (e.command == "W" && e.symbol == symbol && e.error.empty())
            out.push_back(e);
    return out;
}

// The (first) value of each accepted write of `symbol`, in order.
inline std::vector<int32_t> WrittenValues(const TBoardLog& log, std::string_view symbol) {
    std::vector<int32_t> out;
    for (const auto& e : AcceptedWrites(log, symbol))
        if (!e.values.empty())
            out.push_back(int32_t(e.values[0]));
    return out;
}

// The value of element `element` (from 1) of `symbol` in each accepted write that
// covered it, in order.
inline std::vector<int32_t> ElementWritten(const TBoardLog& log, std::string_view symbol, int element) {
    std::vector<int32_t> out;
    for (const auto& e : AcceptedWrites(log, symbol)) {
        const int at = element - int(e.index);
        if (at >= 0 && at < int(e.values.size()))
            out.push_back(int32_t(int64_t(e.values[std::size_t(at)])));
    }
    return out;
}

struct TStreamedBlock {
    int index;
    std::vector<int32_t> words;
};

// The blocks the board was given, in order of confirmation: each block goes as
// writes of parts of "IMED.DataBlock" and then of its number to "IMED.OutputBlockIndex".
// A part not written again keeps the words of the block before.
inline std::vector<TStreamedBlock> StreamedBlocks(const TBoardLog& log, std::size_t blockWords) {
    std::vector<TStreamedBlock> out;
    std::vector<int32_t> current(blockWords, 0);
    for (const auto& e : log) {
        if (e.command != "W" || !e.error.empty())
            continue;
        if (e.symbol == "IMED.DataBlock") {
            for (std::size_t i = 0; i < e.values.size(); ++i)
                current.at(std::size_t(e.index - 1) + i) = int32_t(e.values[i]);
        } else if (e.symbol == "IMED.OutputBlockIndex" && !e.values.empty()) {
            out.push_back({int32_t(e.values[0]), current});
        }
    }
    return out;
}

} // namespace zctest
