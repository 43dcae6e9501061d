#pragma once
// The go-to's board side: the six targets, then the axes mask that starts the move.

#include <array>
#include <cstdint>

class TTargetKavroAccess;

// Under one hold of the board lock, so that no poll falls between them: "INTFMON.GoToPositions"
// (elements 1 to 6, X to C, micrometres or thousandths of a degree), then
// "INTFMON.GoToCommand" = AxesMask. False when an exchange failed; after a failed one
// nothing more is written.
bool WriteGoToPosition(TTargetKavroAccess& Access, const std::array<int32_t, 6>& Targets, int AxesMask);
