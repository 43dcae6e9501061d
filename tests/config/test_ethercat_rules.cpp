// What the EtherCAT page makes of one reading: the state texts, the port analysis and the
// slave rows, as tables.

#include "osEtherCATDiagnosticRules.h"

#include <gtest/gtest.h>

namespace {

// Marks every translated text, so that an untranslated one shows.
QString Tr(const char* Text) {
    return QStringLiteral("~") + QString::fromLatin1(Text);
}

// The low four bits choose the name: 1 and 3 give Init, 2 and 6 PreOp, 4 and 12 SafeOp, 8
// Operational, and every other value Unknown. The grid fills exactly for the named states.
TEST(EtherCATRules, NetStateTextAndWhetherTheGridFills) {
    struct Case {
        int32_t state;
        const char* prefix;
        const char* hex;
        bool fills;
    };
    // clang-format off
    const Case cases[] = {
        {0, "Unknown (0x", "00", false}, {1, "Init (0x", "01", true},     {2, "PreOp (0x", "02", true},
        {3, "Init (0x", "03", true},     {4, "SafeOp (0x", "04", true},   {5, "Unknown (0x", "05", false},
        {6, "PreOp (0x", "06", true},    {7, "Unknown (0x", "07", false}, {8, "Operational (0x", "08", true},
        {9, "Unknown (0x", "09", false}, {10, "Unknown (0x", "0A", false}, {11, "Unknown (0x", "0B", false},
        {12, "SafeOp (0x", "0C", true},  {13, "Unknown (0x", "0D", false}, {14, "Unknown (0x", "0E", false},
        {15, "Unknown (0x", "0F", false},
        // The prefix by the low four bits, the digits of the whole low byte.
        {0x18, "Operational (0x", "18", true}, {0x1AF, "Unknown (0x", "AF", false},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        // Tr is applied to the expected prefix and the closing parenthesis as well, while the hex
        // digits are expected untranslated.
        EXPECT_EQ(EtherCATNetStateText(k.state, Tr), Tr(k.prefix) + QLatin1String(k.hex) + Tr(")"));
        EXPECT_EQ(EtherCATNetStateFillsGrid(k.state), k.fills);
    }
}

TEST(EtherCATRules, SlaveStatesAndPortAnalysis) {
    // Only the low bits name the slave state, as 0x12340008 reads as Operational. 0 and 5 have no
    // name.
    const std::pair<int32_t, const char*> states[] = {
        {1, "Init"},        {2, "Pre Operational"}, {3, "Boot"},    {4, "Safe Operational"},
        {8, "Operational"}, {0, "Unknown"},         {5, "Unknown"}, {0x12340008, "Operational"},
    };
    for (const auto& [status, text] : states)
        EXPECT_EQ(EtherCATSlaveStateText(status, Tr), Tr(text)) << status;
    // Each known code maps to one sentence about ports 0 to 3. 0x00 and 0x55 both read as ports
    // not connected properly.
    const std::pair<uint8_t, const char*> ports[] = {
        {0x56, "Only Port 0 connected"},        {0x5A, "Ports 0 and 1 connected"},
        {0x66, "Ports 0 and 2 connected"},      {0x6A, "Ports 0, 1, 2 connected"},
        {0x96, "Ports 0 and 3 connected"},      {0x9A, "Ports 0, 1, 3 connected"},
        {0xA6, "Ports 0, 2, 3 connected"},      {0xAA, "All ports connected"},
        {0x00, "Ports not connected properly"}, {0x55, "Ports not connected properly"},
    };
    for (const auto& [code, text] : ports)
        EXPECT_EQ(EtherCATPortAnalysisText(code, Tr), Tr(text)) << int(code);
}

TEST(EtherCATRules, RowsCoverTheLargerCountAndMarkWhatWasNotRead) {
    // There are three active slaves, two expected and three acquired, but the arrays hold two
    // entries each. The rows follow the larger count, and the third row shows "***" after its
    // number.
    TEtherCATDiagnisticData d;
    d.ActiveSlavesNum = 3;
    d.ExpectedSlavesNum = 2;
    d.AcquiredSlaves = 3;
    d.aSlaveStatus = {int32_t(0xBEEF0008), 4};
    d.aSlaveVendorId = {-1, 2};
    d.aSlaveProductCode = {77, 3};
    d.aSlaveSerialNumber = {42, 4};
    d.aSlavePortsStatus = {int8_t(0xAA), 0x5A};
    d.aSlavePhyAdd = {1001, 1002};
    // The status column shows the high 16 bits, so 0xBEEF0008 gives "0xBEEF" while its low bits
    // give Operational, and status 4 gives "0x0000". The int8 port byte 0xAA prints as "0xAA"
    // without sign extension, while the vendor id -1 prints signed.
    const std::vector<QStringList> rows = EtherCATRows(d, Tr);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{"1", "1001", "0xBEEF", Tr("Operational"), "0xAA",
                                    Tr("All ports connected"), "-1", "77", "42"}));
    EXPECT_EQ(rows[1][2], "0x0000");
    EXPECT_EQ(rows[1][4], "0x5A");
    EXPECT_EQ(rows[2], (QStringList{"3", "***", "***", "***", "***", "***", "***", "***", "***"}));

    // None expected, three active: three rows of "***", nothing read.
    TEtherCATDiagnisticData none;
    // With no slaves expected, all three active slaves still get numbered rows, every other column
    // marked "***".
    none.ActiveSlavesNum = 3;
    none.AcquiredSlaves = 3;
    const std::vector<QStringList> marked = EtherCATRows(none, Tr);
    ASSERT_EQ(marked.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(marked[size_t(i)][0], QString::number(i + 1));
        EXPECT_EQ(marked[size_t(i)].mid(1), QStringList(8, QStringLiteral("***")));
    }
}

TEST(EtherCATRules, PhaseMessages) {
    TEtherCATDiagnisticData empty, slaves;
    slaves.AcquiredSlaves = 2;
    struct Case {
        TEtherCATDiagnosticPhase phase;
        const TEtherCATDiagnisticData* data;
        QString text;
        bool error;
    };
    const Case cases[] = {
        {ecdp_None, &empty, Tr("Wait for Info Recovering..."), false},
        {ecdp_Acquiring, &empty, Tr("Wait for Info Recovering..."), false},
        {ecdp_Acquired, &slaves, Tr("Wait for Info Analyzing..."), false},
        {ecdp_Done, &slaves, QString(), false},
        {ecdp_Done, &empty, Tr("No Slaves in Network"), false},
        {ecdp_Error, &empty, Tr("Error in EtherCAT Info Recovering !"), true},
    };
    for (const Case& k : cases) {
        // error starts opposite to the expected value, so the check proves EtherCATPhaseMessage
        // writes the flag in every case. Done with acquired slaves returns an empty text, because
        // the grid shows instead.
        bool error = !k.error;
        EXPECT_EQ(EtherCATPhaseMessage(k.phase, *k.data, Tr, &error), k.text) << k.phase;
        EXPECT_EQ(error, k.error) << k.phase;
    }
}

} // namespace
