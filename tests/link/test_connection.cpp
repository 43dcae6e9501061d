// The connection object: connecting, identity, the symbol cache file, reset.

#include "LinkTestSupport.h"
#include "osBoardSymbols.h"
#include "ZcTestEnv.h"

#include <QDir>
#include <QFileInfo>

// Records the connection's phase lines so that a test can ask whether an exact text appeared.
class ConnectionTest : public BoardTest {
public:
    std::vector<QString> lines;
    // Replaces any phase-log handler the connection already had.
    void Record(TTargetKavro& t) {
        t.OnConnectionPhaseLog = [this](TTargetKavro*, TConnectionPhase, const QString& text) {
            lines.push_back(text);
        };
    }
    // Only an exact match counts; a text with different trailing characters is not found.
    bool Logged(const char* text) const {
        return std::find(lines.begin(), lines.end(), QString::fromLatin1(text)) != lines.end();
    }
};

TEST_F(ConnectionTest, ConnectReadsTheIdentity) {
    boardsim::Identity id = board().GetIdentity();
    id.options = "V2";
    id.serialNumber = 0x01020304;
    board().SetIdentity(id);
    TTargetKavro t;
    // Aims the connection at the emulated board.
    PointAt(t);
    std::vector<TConnectionState> states;
    t.OnConnectionStateChange = [&](TTargetKavro*, TConnectionState s) { states.push_back(s); };
    t.Connect();
    ASSERT_TRUE(t.Connected());
    EXPECT_EQ(states, (std::vector<TConnectionState>{cncs_Connecting, cncs_Connected}));
    const TApplicationInfo& a = t.ApplicationInfo();
    // The CPU id, interface level and project id come from the emulated board's default identity.
    EXPECT_EQ(a.KavroCPUID, 0x52);
    EXPECT_EQ(a.SerialNumber, 0x01020304);
    EXPECT_EQ(a.HardwareID, id.hardwareId);
    EXPECT_EQ(a.InterfaceLevel, 12);
    EXPECT_EQ(a.Version, id.version);
    EXPECT_EQ(a.Release, id.release);
    EXPECT_EQ(a.ProjectID, QStringLiteral("ZelvaneCNC-1"));
    EXPECT_EQ(a.Options, QStringLiteral("V2"));
    // Connecting again only clears the error.
    const int before = CountLog("IS");
    t.Connect();
    // No status request is sent again, so no new hand-shake took place.
    EXPECT_EQ(CountLog("IS"), before);
    t.Disconnect();
    EXPECT_EQ(t.ConnectionState(), cncs_Disconnected);
    // Disconnecting closes the device underneath, not just the connection's own state.
    EXPECT_EQ(t.KavroPC()->Device()->ConnectionState(), kvcs_Closed);
}

TEST_F(ConnectionTest, MalformedStatusFailsTheConnectionAndClosesTheLink) {
    // The board's status answer is cut to 17 in length.
    board().UpdateFaults([](boardsim::Faults& f) { f.dataLength["IS"] = 17; });
    TTargetKavro t;
    PointAt(t);
    Record(t);
    t.Connect();
    EXPECT_EQ(t.ErrorCode(), 106);
    EXPECT_EQ(t.ErrorMessage(), QStringLiteral("Unable to get connection with Target Kavro"));
    EXPECT_EQ(t.ConnectionState(), cncs_Disconnected);
    EXPECT_FALSE(t.Connected());
    EXPECT_EQ(t.KavroPC()->Device()->ConnectionState(), kvcs_Closed);
    // The logged line ends in dots, while ErrorMessage has no dots.
    EXPECT_TRUE(Logged("Unable to get connection with Target Kavro..."));
}

TEST_F(ConnectionTest, ShortIdentityAnswerLeavesTheIdentityEmpty) {
    // The identity answer is cut to 116 in length; the connection still comes up.
    board().UpdateFaults([](boardsim::Faults& f) { f.dataLength["IL"] = 116; });
    TTargetKavro t;
    PointAt(t);
    t.Connect();
    EXPECT_EQ(t.ConnectionState(), cncs_Connected);
    const TApplicationInfo& a = t.ApplicationInfo();
    EXPECT_EQ(a.KavroCPUID, 0); // "IB" succeeded, but the record is all or nothing
    EXPECT_EQ(a.InterfaceLevel, 0);
    EXPECT_TRUE(a.ProjectID.isEmpty());
}

TEST_F(ConnectionTest, FirstConnectionUploadsAndCachesTheSecondReadsTheCache) {
    const QString cache = CacheFolder();
    {
        TTargetKavro first;
        Record(first);
        // The first connection has an empty cache, so the symbols must be uploaded.
        ConnectWithSymbols(first);
    }
    EXPECT_EQ(CountLog("UA"), 1);
    const QStringList files = QDir(cache).entryList({QStringLiteral("*.dat")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const boardsim::Checksums sums = board().GetChecksums();
    // The cache file is named after four checksums in hex, joined by dashes: source, symbols,
    // configuration and code.
    const QString expected = QStringLiteral("%1-%2-%3-%4.dat")
                                 .arg(LongToHex(sums.source), LongToHex(board().SymbolsChecksum()),
                                      LongToHex(sums.configuration), LongToHex(sums.code));
    EXPECT_EQ(files.first(), expected);
    QFile file(cache + QLatin1Char('/') + expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The cached file holds the board's symbol text byte for byte.
    EXPECT_EQ(file.readAll(), QByteArray::fromStdString(board().SymbolText()));
    EXPECT_TRUE(Logged("Symbols uploaded from Target Kavro !"));

    lines.clear();
    TTargetKavro second;
    Record(second);
    ConnectWithSymbols(second);
    // Still one upload: the second connection read the cache file.
    EXPECT_EQ(CountLog("UA"), 1);
    // The last three lines show the cache was loaded and then validated.
    const std::vector<QString> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<QString>{QStringLiteral("Loading symbols from cached file !"),
                                          QStringLiteral("Checking symbols validity..."),
                                          QStringLiteral("Symbols checked and validated !")}));
    int32_t v = 0;
    // Reading a symbol through the table loaded from the cache works.
    EXPECT_EQ(
        second.GetValue(jsyt_Simple, v, {QString::fromLatin1(BoardSymbols::Intfmon::JobExecutionState)}), 0);

    // Another board application: another file, another upload.
    boardsim::Checksums changed = sums;
    // Flipping one bit of the code checksum changes the file name, so the cache no longer matches.
    changed.code ^= 0x1000;
    board().SetChecksums(changed);
    TTargetKavro third;
    ConnectWithSymbols(third);
    EXPECT_EQ(CountLog("UA"), 2);
    EXPECT_EQ(QDir(cache).entryList({QStringLiteral("*.dat")}, QDir::Files).size(), 2);
}

TEST_F(ConnectionTest, RefusedSymbolsAreReported) {
    TTargetKavro t;
    PointAt(t);
    t.SetCachePath(CacheFolder());
    t.Connect();
    // The handler is set after Connect, so only the LoadSymbols call below meets it.
    t.OnCheckSymbols = [](TTargetKavro*, bool& valid) { valid = false; };
    EXPECT_EQ(t.LoadSymbols(QString(), true), 109);
    EXPECT_EQ(t.ErrorMessage(), QStringLiteral("Found invalids symbols on Target Kavro"));
    // Refusing the upload, with an empty cache folder, leaves the connection no way to get
    // symbols.
    board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["UA"] = "?e"; });
    TTargetKavro other;
    PointAt(other);
    other.SetCachePath(zctest::MakeSubDir(QStringLiteral("empty")));
    other.Connect();
    EXPECT_EQ(other.LoadSymbols(QString(), true), 108);
    // The same refusal answers 108 or 104, depending on the second argument.
    EXPECT_EQ(other.LoadSymbols(QString(), false), 104);
}

TEST_F(ConnectionTest, ResetWaitsForTheBoardToComeBack) {
    // After a reset, the board stays down for 200 before it answers again.
    server->SetRebootDownMs(200);
    TKavroPC pc;
    PointAt(*pc.Device());
    pc.SetResetTimes(50, 3000);
    ASSERT_EQ(pc.OpenConnection(), 0);
    EXPECT_EQ(pc.Reset(), 0);
    EXPECT_EQ(pc.Device()->ConnectionState(), kvcs_Connected);
    // One reset command, followed by at least three TC requests while the board was down.
    EXPECT_EQ(CountLog("GZ"), 1);
    EXPECT_GE(CountLog("TC"), 3);
    // The link still carries commands after the reset.
    EXPECT_EQ(pc.SendString(QStringLiteral("IB"), QString()), 0);
}

TEST_F(ConnectionTest, ResetOfABoardThatNeverComesBackAnswers202) {
    // The board stays down far longer than the reset waits.
    server->SetRebootDownMs(600000);
    TKavroPC pc;
    PointAt(*pc.Device());
    pc.SetResetTimes(20, 200);
    ASSERT_EQ(pc.OpenConnection(), 0);
    EXPECT_EQ(pc.Reset(), 202);
    EXPECT_EQ(pc.Device()->ConnectionState(), kvcs_Closed);
    // After a failed reset the link is closed, and commands are refused.
    EXPECT_EQ(pc.Run(), 1); // refused while not connected
}
