#pragma once
// Transfer of the board parameter set to and from the board, and the CRC check.
//
// Callers hold the board lock for the whole call (nothing may come between the
// hand-shake steps). Since code that holds the board lock never waits for the main
// thread, a caller passes a TSettingsTransferFailure to receive the failure dialog
// and shows it with ShowSettingsTransferFailure after releasing the lock. Without
// one (a caller that holds no board lock) the dialog is shown at once.

#include "osControllerSettings.h"
#include "osTargetKavro.h"

#include <QString>

struct TSettingsTransferFailure {
    bool ShowDialog = false;
    QString Title;
    QString Instruction;
    QString Content;
    QString Details;
};

// The lowest interface level whose parameter table is complete here.
constexpr int MinimumTransferInterfaceLevel = 8;

TSymbolsState CheckSymbolsState(const TControllerSettings& Settings, TTargetKavro& TargetKavro);
// Replaces Settings by the board's set (migrating an older board's set).
bool LoadFromTarget(TControllerSettings& Settings, TTargetKavro& TargetKavro, bool SilentMode,
                    TSettingsTransferFailure* Failure = nullptr, bool PreRelease = false);
// Writes Settings to the board.
bool SaveToTarget(const TControllerSettings& Settings, TTargetKavro& TargetKavro,
                  TSettingsTransferFailure* Failure = nullptr, bool PreRelease = false);
// Shows the dialog a failed transfer asked for; nothing when it asked for none.
void ShowSettingsTransferFailure(const TSettingsTransferFailure& Failure);

namespace settingstransfer {
// How long a hand-shake wait lasts before it fails (ms of the program clock).
constexpr int64_t HandshakeTimeout = 3000;
} // namespace settingstransfer
