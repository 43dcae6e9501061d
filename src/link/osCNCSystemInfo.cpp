/*
 * Builds the display texts of the board's identity and fills the board fields of a TCNCSystemInfo
 * from blocks B and D of the data monitor. ReadCNCSystemInfoBoardPart switches both blocks on
 * through a scoped guard and polls their states until both are valid, one fails or a stop
 * condition hits. The guard puts the earlier subscriptions back before any field is read. Fields
 * are gathered in a copy that replaces Info only at the end, so an early return or an exception
 * leaves Info as it was.
 */
#include "osCNCSystemInfo.h"

#include "osClock.h"
#include "osKavroDataMonitor.h"
#include "osLinkLog.h"
#include "osTargetKavroAccess.h"

#include <QFileInfo>
#include <QStringList>

QString CNCControlSoftwareText(const QString& ExecutablePath, const QString& Version) {
    return QFileInfo(ExecutablePath).fileName() + QLatin1Char(' ') + Version + QStringLiteral(" [64 Bit]");
}

QString CNCOrderCodeText(uint32_t FeatureInfo1, uint32_t FeatureInfo2) {
    QStringList digits;
    // Each pass masks one nibble and prints it as one uppercase hex digit. For example,
    // FeatureInfo1 0x12AB34CD and FeatureInfo2 0xEF000000 give "1 / 2 / A / B / 3 / 4 / C / D / E
    // / F".
    for (int shift = 28; shift >= 0; shift -= 4)
        digits << QString::number((FeatureInfo1 >> shift) & 0xFu, 16).toUpper();
    for (int shift = 28; shift >= 24; shift -= 4)
        digits << QString::number((FeatureInfo2 >> shift) & 0xFu, 16).toUpper();
    return digits.join(QStringLiteral(" / "));
}

QString CNCOperativeSystemText(const QString& Name, int8_t Version, int8_t MajorRelease,
                               int8_t MinorRelease) {
    // The int8_t parts are promoted to int, so they print as numbers rather than characters, and
    // negatives keep their sign: ("OS", 2, -1, 0) gives "OS-2.-1.0".
    return Name + QLatin1Char('-') + QString::number(Version) + QLatin1Char('.') +
           QString::number(MajorRelease) + QLatin1Char('.') + QString::number(MinorRelease);
}

QString CNCVersionPairText(int A, int B) {
    return QString::number(A) + QLatin1Char('.') + QString::number(B);
}

namespace {

// A state that is neither listed here nor valid keeps the wait going.
bool FailedState(TSymbolValueState State) {
    return State == svstError || State == svstValueNotAvailable || State == svstSymbolNotAvailable ||
           State == svstSymbolNotAddedInList || State == svstInternalConversionError;
}

// Restores the subscriptions of B and D whatever way the read ends.
class TSubscriptionRestore {
public:
    explicit TSubscriptionRestore(TKavroDataMonitor& Monitor)
        : FMonitor(Monitor), FB(Monitor.EnabledBlockB()), FD(Monitor.EnabledBlockD()) {}
    // Runs on every exit from the scope: the break, each return false and an exception.
    ~TSubscriptionRestore() {
        FMonitor.SetEnabledBlockB(FB);
        FMonitor.SetEnabledBlockD(FD);
    }
    TSubscriptionRestore(const TSubscriptionRestore&) = delete;
    TSubscriptionRestore& operator=(const TSubscriptionRestore&) = delete;

private:
    TKavroDataMonitor& FMonitor;
    bool FB;
    bool FD;
};

} // namespace

bool ReadCNCSystemInfoBoardPart(TKavroDataMonitor& Monitor, TTargetKavroAccess& Access, TCNCSystemInfo& Info,
                                const TCNCSystemInfoReadOptions& Options) {
    try {
        {
            // The inner scope ends the guard's life, so the subscriptions are restored before the
            // fields below are read.
            TSubscriptionRestore restore(Monitor);
            Monitor.SetEnabledBlockB(true);
            Monitor.SetEnabledBlockD(true);
            // The deadline is computed once. With DeadlineMs 3000 starting at clock 10000, the
            // wait gives up once the clock reaches 13000.
            const int64_t deadline = MonotonicMilliseconds() + Options.DeadlineMs;
            for (;;) {
                const TSymbolValueState b = Monitor.UpdateBlockB(0);
                const TSymbolValueState d = Monitor.UpdateBlockD(0);
                if (FailedState(b) || FailedState(d))
                    return false;
                if (IsValidSymbolValueState(b) && IsValidSymbolValueState(d))
                    break;
                // Nothing brings the blocks any more: give up now, the next refresh tries again.
                if ((Options.Terminated && Options.Terminated()) || !Access.RefreshDataEnabled() ||
                    Access.ConnectionState() != cncs_Connected || MonotonicMilliseconds() >= deadline)
                    return false;
                SleepMilliseconds(5);
            }
        }

        // Fields this function does not set keep Info's values, because the copy starts from Info.
        TCNCSystemInfo read = Info;
        read.FirmwareVersion =
            CNCVersionPairText(Monitor.CncApplicationVersion(), Monitor.CncApplicationRelease());
        {
            const TBoardLockGuard lock(Access);
            read.FirmwareVersionTag = lock->ApplicationInfo().Options;
        }
        read.FirmwareInterfaceLevel = QString::number(Monitor.CncApplicationInterfaceLevel());
        read.OrderCode = CNCOrderCodeText(uint32_t(Monitor.FeatureInfo1()), uint32_t(Monitor.FeatureInfo2()));
        read.CustomerID = QString::number(Monitor.CustomerID());
        read.SerialNumber = QString::number(Monitor.CncSerialNumber());
        read.PartNumber = QString::number(Monitor.CncPartNumber());
        read.CustomizationNumber = QString::number(Monitor.CncCustomizationNumber());
        read.HardwareVersion = Monitor.CncHardwareVersion();
        read.OperativeSystem =
            CNCOperativeSystemText(Monitor.CncFirmwareOSName(), Monitor.CncFirmwareOSVersion(),
                                   Monitor.CncFirmwareOSMajorRelease(), Monitor.CncFirmwareOSMinorRelease());
        read.OperativeSystemCRC = Monitor.CncFirmwareOSChecksum();
        read.PLDVersion = CNCVersionPairText(Monitor.CncPldVersion(), Monitor.CncPldMajorRelease());
        Info = read;
        return true;
    } catch (...) {
        // Any exception becomes false. Info is untouched because it is assigned as the last step.
        qCWarning(lcLink).noquote() << "ReadCNCSystemInfoBoardPart:" << CurrentExceptionText();
        return false;
    }
}
