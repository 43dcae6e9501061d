/*
 * Writes a go-to move to the board: the six targets as one array range, then the axes mask that
 * starts the move. Both are written under a single board lock, and the mask is not written if the
 * array write fails.
 */
#include "osGoToPositionWriter.h"

#include "osBoardSymbols.h"
#include "osTargetKavroAccess.h"

bool WriteGoToPosition(TTargetKavroAccess& Access, const std::array<int32_t, 6>& Targets, int AxesMask) {
    namespace Intfmon = BoardSymbols::Intfmon;
    const JZW_LONG_DynArray values(Targets.begin(), Targets.end());
    TBoardLockGuard board(Access);
    // The array write covers elements 1 to values.size(), which is 6 here.
    if (board->SetValues(jsyt_ArrayRange, values,
                         {QString::fromLatin1(Intfmon::GoToPositions), int32_t(1), int32_t(values.size())}) !=
        0)
        return false;
    return board->SetValue(jsyt_Simple, int32_t(AxesMask), {QString::fromLatin1(Intfmon::GoToCommand)}) == 0;
}
