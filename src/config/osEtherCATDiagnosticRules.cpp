/*
 * Turns the raw numbers of an EtherCAT reading into display text without widgets: the network
 * state, each slave's state and port analysis, the table rows and the phase message. Each function
 * is free of state and takes the translation as a parameter.
 */
#include "osEtherCATDiagnosticRules.h"

namespace {

// Upper-case hexadecimal, zero-padded to at least Digits: Hex(0x2A, 2) gives "2A", Hex(0xABC, 4)
// gives "0ABC". A wider value is not cut.
QString Hex(uint32_t Value, int Digits) {
    return QStringLiteral("%1").arg(Value, Digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The prefix comes from the low four bits, the digits from the whole low byte. Example: 0x38 has
// low bits 8, giving "Operational (0x38)"; 0x105 has low bits 5, giving "Unknown (0x05)". The
// prefix and ")" are translated apart.
QString EtherCATNetStateText(int32_t NetState, const TTranslate& Tr) {
    const char* prefix = "Unknown (0x";
    switch (NetState & 0x0F) {
    case 1:
    case 3:
        prefix = "Init (0x";
        break;
    case 2:
    case 6:
        prefix = "PreOp (0x";
        break;
    case 4:
    case 12:
        prefix = "SafeOp (0x";
        break;
    case 8:
        prefix = "Operational (0x";
        break;
    default:
        break;
    }
    return Tr(prefix) + Hex(uint32_t(NetState) & 0xFFu, 2) + Tr(")");
}

// The same seven values that EtherCATNetStateText names; keep the two lists alike. Any other state
// leaves the table empty.
bool EtherCATNetStateFillsGrid(int32_t NetState) {
    switch (NetState & 0x0F) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 12:
        return true;
    default:
        return false;
    }
}

// Only the low byte decides. Example: 0x00120004 gives "Safe Operational", while EtherCATRows
// shows its upper 16 bits, 0x0012, as the error code.
QString EtherCATSlaveStateText(int32_t Status, const TTranslate& Tr) {
    switch (Status & 0xFF) {
    case 1:
        return Tr("Init");
    case 2:
        return Tr("Pre Operational");
    case 3:
        return Tr("Boot");
    case 4:
        return Tr("Safe Operational");
    case 8:
        return Tr("Operational");
    default:
        return Tr("Unknown");
    }
}

// Matches the whole byte exactly; a value not listed, such as 0x55, gives "Ports not connected
// properly".
QString EtherCATPortAnalysisText(uint8_t PortsStatus, const TTranslate& Tr) {
    switch (PortsStatus) {
    case 0x56:
        return Tr("Only Port 0 connected");
    case 0x5A:
        return Tr("Ports 0 and 1 connected");
    case 0x66:
        return Tr("Ports 0 and 2 connected");
    case 0x6A:
        return Tr("Ports 0, 1, 2 connected");
    case 0x96:
        return Tr("Ports 0 and 3 connected");
    case 0x9A:
        return Tr("Ports 0, 1, 3 connected");
    case 0xA6:
        return Tr("Ports 0, 2, 3 connected");
    case 0xAA:
        return Tr("All ports connected");
    default:
        return Tr("Ports not connected properly");
    }
}

// read checks that all six arrays reach index i, so a short array is never indexed past its end.
// AcquiredSlaves of 0 or less gives no rows. Cells: number from 1, address, error code, state,
// ports byte, analysis, vendor, product and serial. Example: status 0x00120004 and ports 0x5A give
// "0x0012", "Safe Operational", "0x5A", "Ports 0 and 1 connected".
std::vector<QStringList> EtherCATRows(const TEtherCATDiagnisticData& Data, const TTranslate& Tr) {
    std::vector<QStringList> rows;
    const auto read = [&](size_t i) {
        return i < Data.aSlaveStatus.size() && i < Data.aSlaveVendorId.size() &&
               i < Data.aSlaveProductCode.size() && i < Data.aSlaveSerialNumber.size() &&
               i < Data.aSlavePortsStatus.size() && i < Data.aSlavePhyAdd.size();
    };
    for (int32_t i = 0; i < Data.AcquiredSlaves; ++i) {
        const size_t k = size_t(i);
        QStringList row{QString::number(i + 1)};
        if (!read(k)) {
            // More slaves than the arrays hold: the number alone.
            for (int c = 1; c < 9; ++c)
                row << QStringLiteral("***");
            rows.push_back(row);
            continue;
        }
        const int32_t status = Data.aSlaveStatus[k];
        const uint8_t ports = uint8_t(Data.aSlavePortsStatus[k]);
        row << QString::number(Data.aSlavePhyAdd[k]) << QStringLiteral("0x") + Hex(uint32_t(status) >> 16, 4)
            << EtherCATSlaveStateText(status, Tr) << QStringLiteral("0x") + Hex(ports, 2)
            << EtherCATPortAnalysisText(ports, Tr) << QString::number(Data.aSlaveVendorId[k])
            << QString::number(Data.aSlaveProductCode[k]) << QString::number(Data.aSlaveSerialNumber[k]);
        rows.push_back(row);
    }
    return rows;
}

// Error is written whenever the pointer is given, true only for ecdp_Error. The last return covers
// a value outside the enum.
QString EtherCATPhaseMessage(TEtherCATDiagnosticPhase Phase, const TEtherCATDiagnisticData& Data,
                             const TTranslate& Tr, bool* Error) {
    if (Error)
        *Error = Phase == ecdp_Error;
    switch (Phase) {
    case ecdp_None:
    case ecdp_Acquiring:
        return Tr("Wait for Info Recovering...");
    case ecdp_Acquired:
        return Tr("Wait for Info Analyzing...");
    case ecdp_Done:
        return Data.AcquiredSlaves != 0 ? QString() : Tr("No Slaves in Network");
    case ecdp_Error:
        return Tr("Error in EtherCAT Info Recovering !");
    }
    return QString();
}
