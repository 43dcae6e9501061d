#pragma once
// What the EtherCAT page shows of one reading, without widgets: the network state's text,
// the slave state, the port analysis and the rows of the slave table. Captions go through
// the given translation.

#include "osEtherCATDiagnostics.h"
#include "osTranslate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The phases of one reading.
enum TEtherCATDiagnosticPhase { ecdp_None, ecdp_Acquiring, ecdp_Acquired, ecdp_Done, ecdp_Error };

// "<prefix>" + two upper-case hexadecimal digits of the low byte + ")"; the prefix by the
// low four bits.
QString EtherCATNetStateText(int32_t NetState, const TTranslate& Tr);
// The grid is filled only for the states 1, 2, 3, 4, 6, 8 and 12 (low four bits).
bool EtherCATNetStateFillsGrid(int32_t NetState);
// The state of bits 0-7 of a slave status.
QString EtherCATSlaveStateText(int32_t Status, const TTranslate& Tr);
QString EtherCATPortAnalysisText(uint8_t PortsStatus, const TTranslate& Tr);
// The nine cells of each slave row, AcquiredSlaves rows; a row past the elements read
// shows its number and "***".
std::vector<QStringList> EtherCATRows(const TEtherCATDiagnisticData& Data, const TTranslate& Tr);
// The phase message (empty for the grid), and whether it is the red error.
QString EtherCATPhaseMessage(TEtherCATDiagnosticPhase Phase, const TEtherCATDiagnisticData& Data,
                             const TTranslate& Tr, bool* Error = nullptr);
