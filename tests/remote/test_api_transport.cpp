// The API server's wire: framing, the group selector, start and stop, the loopback
// bind, the line cap, the connection limit and the 7-bit replies.

#include "ApiServerFixture.h"

#include "osAPIJSONWriter.h"
#include "osAPITCPServerContext.h"
#include "osClock.h"
#include "osExceptionUtils.h"
#include "ZcLogCapture.h"

#include <QTcpServer>

#include <thread>
#include <vector>

using apitest::ApiServerTest;
using apitest::OffMainThread;
using apitest::TClient;

namespace {

// The exact bytes, CR LF included, that answer every request the server rejects, cannot parse or
// does not know.
const std::string kNull = "{\"res\":null}\r\n";
// The reply to "programmed.points" in this fixture: an empty points array.
const std::string kPoints = "{\"res\":{\"points\":[]}}\r\n";

// Both overrides report the "cmd" and "set" groups as off, which the cases below depend on: a
// "cmd" or "set" string then turns the whole line into a null answer.
class ApiTransportTest : public ApiServerTest {
public:
    bool CmdGroup() const override { return cmdGroup; }
    bool SetGroup() const override { return setGroup; }
    bool cmdGroup = false;
    bool setGroup = false;
};

// Each case uses a fresh connection and reads exactly as many lines as it expects replies. A CR
// anywhere in the line is tolerated, and a non-string "cmd" is passed over so "get" is still
// served.
TEST_F(ApiTransportTest, RequestBytesGiveExactReplyBytes) {
    struct Case {
        const char* what;
        std::string request;
        std::vector<std::string> replies;
    };
    // clang-format off
    const Case cases[] = {
        {"cmd off, get present",  "{\"cmd\":\"cnc.stop\",\"get\":\"programmed.points\"}\n",          {kNull}},
        {"set off",               "{\"set\":\"override\",\"name\":\"feed\",\"value\":80}\n", {kNull}},
        {"empty line",            "\n",                                                         {kNull}},
        {"blanks",                "   \t \n",                                                   {kNull}},
        {"array",                 "[{\"get\":\"programmed.points\"}]\n",                           {kNull}},
        {"string",                "\"get\"\n",                                                  {kNull}},
        {"two CRs before the LF", "{\"get\":\"programmed.points\"}\r\r\n",                         {kPoints}},
        {"CR inside the JSON",    "{\"get\":\r\"programmed.points\"}\n",                           {kPoints}},
        {"capitals",              "{\"get\":\"COMPILE.INFO\"}\n",                             {kNull}},
        {"unknown name",          "{\"get\":\"compile\"}\n",                                  {kNull}},
        {"group not a string",    "{\"get\":1}\n",                                              {kNull}},
        {"cmd not a string",      "{\"cmd\":1,\"get\":\"programmed.points\"}\n",                   {kPoints}},
        {"two in one segment",    "{\"get\":\"programmed.points\"}\n{\"get\":\"x\"}\n",            {kPoints, kNull}},
        {"integer as text",       "{\"get\":\"cnc.parameters\",\"address\":\"100\",\"elements\":1}\n", {kNull}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The client runs off the main thread, since the server accepts and answers through the
        // main thread's event loop.
        const std::vector<std::string> got = OffMainThread([&] {
            std::vector<std::string> lines;
            TClient client;
            // A failed connect or send gives an empty vector, which matches no expected replies,
            // so the case fails instead of reading.
            if (!client.Connect(port) || !client.Send(c.request))
                return lines;
            for (size_t i = 0; i < c.replies.size(); ++i)
                lines.push_back(client.ReadLine());
            return lines;
        });
        EXPECT_EQ(got, c.replies) << c.what;
    }
}

// Three sends make up one line. The extra "none" request proves no reply was sent per fragment:
// otherwise the second reply read would not be null.
TEST_F(ApiTransportTest, ASplitRequestIsAnsweredOnceAfterItsLineFeed) {
    const std::vector<std::string> got = OffMainThread([&] {
        TClient client;
        std::vector<std::string> lines;
        if (!client.Connect(port))
            return lines;
        client.Send("{\"get\":\"progr");
        client.Send("ammed.poi");
        client.Send("nts\"}\n");
        // The next reply belongs to the next request: the split one had only one.
        client.Send("{\"get\":\"none\"}\n");
        lines.push_back(client.ReadLine());
        lines.push_back(client.ReadLine());
        return lines;
    });
    EXPECT_EQ(got, (std::vector<std::string>{kPoints, kNull}));
}

TEST_F(ApiTransportTest, SwitchingAGroupOnReachesAnOpenConnectionAtItsNextRequest) {
    const std::string request = "{\"set\":\"none\",\"get\":\"programmed.points\"}\n";
    TClient client;
    ASSERT_TRUE(OffMainThread([&] { return client.Connect(port); }));
    // Set off: the "set" member is passed over and "get" is not looked at after it.
    EXPECT_EQ(OffMainThread([&] { return client.Exchange(request); }), kPoints);
    // Switched on a live server, without reconnecting: the same client's next line naming "cmd" is
    // now answered null even though "get" is present.
    manager->APITCPEngineServer()->SetCmdCommandsBlockEnabled(true);
    EXPECT_EQ(
        OffMainThread([&] { return client.Exchange("{\"cmd\":\"none\",\"get\":\"programmed.points\"}\n"); }),
        kNull);
}

// Starting again while listening answers false and leaves the server active. A port set meanwhile
// is not taken up, and requests are still served on the old port.
TEST_F(ApiTransportTest, ASecondStartAnswersFalseAndPortIsIgnoredWhileListening) {
    IAPITCPEngineServer& server = *manager->APITCPEngineServer();
    EXPECT_FALSE(manager->APITCPEngineServerStart());
    EXPECT_TRUE(server.Active());
    server.SetPort(port + 1);
    EXPECT_EQ(server.Port(), port);
    EXPECT_EQ(Ask("{\"get\":\"programmed.points\"}\n"), kPoints);
}

TEST_F(ApiTransportTest, OnlyTheLoopbackAddressIsBound) {
    EXPECT_TRUE(OffMainThread([&] { return TClient().Connect(port, "127.0.0.1"); }));
    EXPECT_FALSE(OffMainThread([&] { return TClient().Connect(port, "127.0.0.2"); }));
}

TEST_F(ApiTransportTest, StoppingClosesOpenConnections) {
    TClient client;
    ASSERT_TRUE(OffMainThread([&] { return client.Connect(port); }));
    ASSERT_EQ(OffMainThread([&] { return client.Exchange("{\"get\":\"programmed.points\"}\n"); }), kPoints);
    // Deactivating both drops the connected client and stops listening, so a new connect fails.
    manager->APITCPEngineServer()->SetActive(false);
    EXPECT_TRUE(OffMainThread([&] { return client.ClosedByPeer(); }));
    EXPECT_FALSE(OffMainThread([&] { return TClient().Connect(port); }));
}

TEST_F(ApiTransportTest, ALineBeyondTheCapEndsItsConnectionOnly) {
    TClient big;
    TClient other;
    ASSERT_TRUE(OffMainThread([&] { return big.Connect(port) && other.Connect(port); }));
    // 16 MiB and one byte.
    const std::string line(size_t(16 * 1024 * 1024) + 1, ' ');
    // The whole line is there before the server can tell it is too long.
    const bool closed = OffMainThread([&] {
        // Both the close of this connection and the answer on the other show the cap ends one
        // connection, not the server.
        big.Send(line);
        return big.ClosedByPeer();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(OffMainThread([&] { return other.Exchange("{\"get\":\"programmed.points\"}\n"); }), kPoints);
}

// Together with the previous test this fixes the cap at exactly 16 MiB before the line feed: 16
// MiB is served, 16 MiB plus one byte is not.
TEST_F(ApiTransportTest, ALineAtTheCapIsServed) {
    std::string line = "{\"get\":\"programmed.points\"}";
    line.resize(size_t(16 * 1024 * 1024), ' '); // 16 MiB
    EXPECT_EQ(Ask(line + "\n"), kPoints);
}

TEST_F(ApiTransportTest, TheNinthConnectionIsClosed) {
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<TClient>());
        TClient& c = *clients.back();
        // Answered: the server has taken the connection.
        ASSERT_EQ(
            OffMainThread([&] { return c.Connect(port) ? c.Exchange("{\"get\":\"x\"}\n") : std::string(); }),
            kNull);
    }
    TClient ninth;
    // The ninth is accepted at the TCP level and then closed, so the check is ClosedByPeer, not a
    // failed connect.
    EXPECT_TRUE(OffMainThread([&] { return ninth.Connect(port) && ninth.ClosedByPeer(); }));
    // One leaves: a new one is served again.
    clients.front()->Close();
    // The server notices the close asynchronously, so the count is polled before a new client is
    // expected to be served.
    EXPECT_TRUE(zctest::WaitUntil([&] {
        return static_cast<TAPITCPEngineServer*>(manager->APITCPEngineServer())->ConnectionCount() < 8;
    }));
    EXPECT_EQ(Ask("{\"get\":\"x\"}\n"), kNull);
}

// Eight clients that each leave a request unfinished would hold every connection for
// good: a line without its line feed for more than 10 s on the program clock ends its
// connection, and the next client is served.
TEST_F(ApiTransportTest, UnfinishedLinesOlderThanTenSecondsEndTheirConnections) {
    // Restores the real clock on every exit, including an early return from a failed ASSERT.
    struct TClockGuard {
        TClockGuard() { UseManualClock(); }
        ~TClockGuard() { UseRealClock(); }
    } clock;
    const auto count = [&] {
        return static_cast<TAPITCPEngineServer*>(manager->APITCPEngineServer())->ConnectionCount();
    };
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<TClient>());
        TClient& c = *clients.back();
        // One segment: the reply to the first line means the unfinished one was read too.
        ASSERT_EQ(OffMainThread([&] {
                      return c.Connect(port) ? c.Exchange("{\"get\":\"x\"}\n{\"get\":") : std::string();
                  }),
                  kNull);
    }
    // 9 s is still under the limit, so all eight connections stay and the ninth is refused.
    AdvanceManualClock(9000);
    TClient ninth;
    EXPECT_TRUE(OffMainThread([&] { return ninth.Connect(port) && ninth.ClosedByPeer(); }));
    // A line finished in time is served on its connection.
    EXPECT_EQ(OffMainThread([&] { return clients[0]->Exchange("\"x\"}\n{\"get\":"); }), kNull);
    EXPECT_EQ(count(), 8);

    TZcLogCapture log;
    // The seven untouched lines are now 10001 ms old and end; client 0's new line is only 1001 ms
    // old, so one connection remains.
    AdvanceManualClock(1001);
    EXPECT_TRUE(zctest::WaitUntil([&] { return count() == 1; }));
    for (size_t i = 1; i < clients.size(); ++i)
        EXPECT_TRUE(OffMainThread([&] { return clients[i]->ClosedByPeer(); })) << i;
    // One warning per connection ended for age: seven.
    EXPECT_EQ(log.Of(QStringLiteral("zc.remote"), QtWarningMsg).size(), 7u);
    EXPECT_EQ(Ask("{\"get\":\"programmed.points\"}\n"), kPoints);

    // The line left behind on the first connection began at its reply, 1001 ms ago.
    AdvanceManualClock(9000);
    EXPECT_TRUE(zctest::WaitUntil([&] { return count() == 0; }));
    EXPECT_TRUE(OffMainThread([&] { return clients[0]->ClosedByPeer(); }));
}

TEST_F(ApiTransportTest, ABusyPortShowsTheBindMessageAndAnswersFalse) {
    manager->APITCPEngineServer()->SetActive(false);
    QTcpServer occupier;
    // Port 0 lets the system pick a free port, which the occupier then holds on 127.0.0.1.
    ASSERT_TRUE(occupier.listen(QHostAddress::LocalHost, 0));
    manager->ProgramSettings()->APIServerListenPort = occupier.serverPort();
    // The bind failure is shown as a dialog; the seam answers it with the first button.
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Important Message"));
    EXPECT_FALSE(manager->APITCPEngineServerStart());
    EXPECT_FALSE(manager->APITCPEngineServer()->Active());
    ASSERT_FALSE(seam->Asked().empty());
    EXPECT_TRUE(seam->Asked().back().Content.contains(
        QStringLiteral("127.0.0.1:%1 because it is already in use").arg(occupier.serverPort())));
}

// The listen port is a whole number in the settings: one that is no TCP port keeps the
// server off with a log line and no dialog; 83041 is never cut to 17505.
TEST_F(ApiTransportTest, APortOutsideOneTo65535KeepsTheServerOffWithALogLine) {
    IAPITCPEngineServer& server = *manager->APITCPEngineServer();
    server.SetActive(false);
    for (int bad : {0, -1, 65536, 83041}) {
        SCOPED_TRACE(bad);
        // Snapshot of the dialogs asked so far, to show a bad port adds none.
        const size_t asked = seam->Asked().size();
        TZcLogCapture log;
        manager->ProgramSettings()->APIServerListenPort = bad;
        EXPECT_FALSE(manager->APITCPEngineServerStart());
        EXPECT_FALSE(server.Active());
        EXPECT_EQ(seam->Asked().size(), asked) << "no dialog";
        bool logged = false;
        for (const TZcLogLine& line : log.Lines())
            logged = logged || (line.Type == QtWarningMsg && line.Text.contains(QString::number(bad)) &&
                                line.Text.contains(QStringLiteral("outside 1 to 65535")));
        EXPECT_TRUE(logged);
    }
    // The server takes no number beyond 16 bits either, whoever sets it.
    server.SetPort(83041);
    EXPECT_THROW(server.SetActive(true), EException);
    EXPECT_FALSE(server.Active());
    // A real port starts it again.
    manager->ProgramSettings()->APIServerListenPort = port;
    EXPECT_TRUE(manager->APITCPEngineServerStart());
    EXPECT_EQ(server.Port(), port);
}

TEST(ApiJSONWriter, TextsAreSevenBitWithEscapes) {
    struct Case {
        QString text;
        QByteArray json;
    };
    // clang-format off
    const Case cases[] = {
        {QStringLiteral("plain"),                    "\"plain\""},
        {QString::fromUtf8("90\u00b0 \u00d8 caf\u00e9"), "\"90\\u00b0 \\u00d8 caf\\u00e9\""},
        {QStringLiteral("a\"b\\c/d"),                "\"a\\\"b\\\\c/d\""},
        {QStringLiteral("\n\r\t\b\f"),               "\"\\n\\r\\t\\b\\f\""},
        {QString(QChar(1)) + QChar(0x7f),            "\"\\u0001\\u007f\""},
        {QString::fromUtf8("\U0001F600"),            "\"\\ud83d\\ude00\""},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(APIJSONString(c.text), c.json) << c.text.toStdString();
}

// Members come out in call order with no whitespace. Number takes its text as given, and "NaN" is
// written as null.
TEST(ApiJSONWriter, MembersKeepTheirOrderWithoutBlanks) {
    TAPIJSONWriter w;
    w.BeginObject().Key("res").BeginObject();
    w.Key("z")
        .Int(-3)
        .Key("a")
        .BeginArray()
        .Number(QStringLiteral("1.5"))
        .Number(QStringLiteral("NaN"))
        .EndArray();
    w.Key("m").BeginArray().EndArray().Key("b").Bool(true).Key("n").Null();
    w.EndObject().EndObject();
    EXPECT_EQ(w.Text(), QByteArray("{\"res\":{\"z\":-3,\"a\":[1.5,null],\"m\":[],\"b\":true,\"n\":null}}"));
}

TEST(ApiValueFormats, MillimetresAndInches) {
    // clang-format off
    EXPECT_EQ(FormatAxisPosition(unmdINCH, 1, 25400), QStringLiteral("1.0"));
    // Axis 4 is not converted in inch mode, matching ValueToMillimetres below, which leaves 90.0
    // as 90.0 for axis 4.
    EXPECT_EQ(FormatAxisPosition(unmdINCH, 4, 25400), QStringLiteral("25.4"));
    EXPECT_EQ(FormatAxisPosition(unmdMM,   1, 12345), QStringLiteral("12.345"));
    // 12.345 mm / 25.4 = 0.48602, shown with three decimals as 0.486.
    EXPECT_EQ(FormatAxisPosition(unmdINCH, 2, 12345), QStringLiteral("0.486"));
    EXPECT_EQ(FormatLengthValue(unmdMM,   12.5),      QStringLiteral("12.5"));
    // 12.5 mm / 25.4 = 0.49213; a length takes four decimals in inches.
    EXPECT_EQ(FormatLengthValue(unmdINCH, 12.5),      QStringLiteral("0.4921"));
    EXPECT_EQ(FormatAxisValue(unmdINCH, 3, 12.5),     QStringLiteral("0.492"));
    // Axis 5 in inch mode keeps its value, 12.34567, rounded to four decimals.
    EXPECT_EQ(FormatAxisValue(unmdINCH, 5, 12.34567), QStringLiteral("12.3457"));
    // A whole number keeps one decimal, "12.0", as with "1.0" above.
    EXPECT_EQ(FormatAxisValue(unmdMM,   6, 12.0),     QStringLiteral("12.0"));
    EXPECT_DOUBLE_EQ(ValueToMillimetres(unmdINCH, 1, 1.0),  25.4);
    EXPECT_DOUBLE_EQ(ValueToMillimetres(unmdINCH, 4, 90.0), 90.0);
    EXPECT_DOUBLE_EQ(ValueToMillimetres(unmdMM,   1, 1.0),  1.0);
    // clang-format on
}

} // namespace
