/*
 * Reads the board's active work origin number and writes the number followed by its six offsets,
 * one exchange per value, each given WorkOriginAttempts tries; WorkOriginSymbol maps a write index
 * to its board symbol for both the writer and its callers.
 */
#include "osWorkOriginWriter.h"

#include "osBoardSymbols.h"
#include "osTargetKavroAccess.h"

bool ReadActiveOriginNumber(TTargetKavroAccess& Access, int32_t& Number) {
    return Access.ReadValue(Number, QLatin1String(BoardSymbols::SysDatr::ActiveOriginOffsetID),
                            WorkOriginAttempts);
}

const char* WorkOriginSymbol(int Index) {
    if (Index == 0)
        return BoardSymbols::SysDatr::ActiveOriginOffsetID;
    if (Index >= 1 && Index <= 6)
        return BoardSymbols::SysDatr::ActiveOriginOffsets[Index - 1];
    return "";
}

int WriteWorkOrigin(TTargetKavroAccess& Access, int32_t Number, const std::array<int32_t, 6>& Offsets) {
    // The number first: the board applies the offsets to the origin it names.
    for (int i = 0; i <= 6; ++i) {
        const int32_t value = i == 0 ? Number : Offsets[size_t(i - 1)];
        if (!Access.WriteValue(value, QLatin1String(WorkOriginSymbol(i)), WorkOriginAttempts))
            return i;
    }
    // Reached only when all seven writes succeeded; a failure at i = 3 would have answered 3,
    // meaning the number, X and Y went through.
    return 7;
}
