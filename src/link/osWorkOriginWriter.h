#pragma once
// The work coordinates page's board side: the active origin number and its six offsets.

#include <array>
#include <cstdint>

class TTargetKavroAccess;

// Tries per exchange.
inline constexpr int WorkOriginAttempts = 3;

// "SYS_DATR.ActiveOriginOffsetID" into Number. False when the read failed.
bool ReadActiveOriginNumber(TTargetKavroAccess& Access, int32_t& Number);

// "SYS_DATR.ActiveOriginOffsetID" = Number, then "SYS_DATR.ActiveOriginOffsetX" .. "C" =
// Offsets (micrometres, thousandths of a degree), each an exchange of its own. Stops at the
// first failed write and answers how many were written (7: all), so that the caller can
// name the first one the board did not take.
int WriteWorkOrigin(TTargetKavroAccess& Access, int32_t Number, const std::array<int32_t, 6>& Offsets);
// The symbol of write Index (0 the number, 1..6 X..C); empty for other indexes.
const char* WorkOriginSymbol(int Index);
