#pragma once
// The board part of the control system identity and the texts built from it. The
// record itself (TCNCSystemInfo) is plain data of the core; its owner (the manager)
// decides when it is read and keeps it under its connection-state lock.

#include "osCNCTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class TKavroDataMonitor;
class TTargetKavroAccess;

// "<file name> <version> [64 Bit]": the program as the identity names it.
QString CNCControlSoftwareText(const QString& ExecutablePath, const QString& Version);
// Ten hexadecimal digits joined by " / ": the eight nibbles of FeatureInfo1 from the
// most significant down, then the two top nibbles of FeatureInfo2.
QString CNCOrderCodeText(uint32_t FeatureInfo1, uint32_t FeatureInfo2);
// "<name>-<version>.<major>.<minor>".
QString CNCOperativeSystemText(const QString& Name, int8_t Version, int8_t MajorRelease, int8_t MinorRelease);
// "<a>.<b>".
QString CNCVersionPairText(int A, int B);

struct TCNCSystemInfoReadOptions {
    // The wait for blocks B and D never outlasts this, on the program's clock.
    int64_t DeadlineMs = 3000;
    // Ends the wait early (shut-down).
    std::function<bool()> Terminated;
};

// Fills the board fields of Info from blocks B and D of Monitor, subscribing a block
// for the read when it is not subscribed and restoring the subscriptions after. Waits
// for the polling thread to bring both blocks, but never past the deadline, a
// termination request, a link that is not connected or polling that is off. False,
// with Info untouched, when a block fails or the wait ends without both. Main thread.
bool ReadCNCSystemInfoBoardPart(TKavroDataMonitor& Monitor, TTargetKavroAccess& Access, TCNCSystemInfo& Info,
                                const TCNCSystemInfoReadOptions& Options = {});
