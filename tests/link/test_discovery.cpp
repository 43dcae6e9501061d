// Board discovery over loopback: a small responder in the test plays the boards. It
// listens on 127.255.255.255 at a free port and answers from 127.0.0.1 to the
// request's source; the search binds a free local port, so tests may run side by side.

#include "osClock.h"
#include "osInstallationSettings.h"
#include "osNetDiscovery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The values of one board and the datagram it answers a search with.
struct TFakeBoard {
    std::array<uint8_t, 6> MAC{0x00, 0x50, 0xC2, 0x1A, 0x2B, 0x3C};
    int32_t Serial = 4711;
    QByteArray Name = "KVRTOS  ";
    // Minor is signed, so FirmwareText shows it as "-2", as in "KVRTOS-3.12.-2".
    int8_t Version = 3, Major = 12, Minor = -2;
    int32_t HardwareID = 0x0102;
    TIPv4Bytes IP{192, 168, 0, 77}, Mask{255, 255, 255, 0}, Gateway{192, 168, 0, 1};
    // 40000 and 65535 are above 32767, so these values test how socket values are stored and
    // shown.
    std::array<uint16_t, 8> Sockets{1, 5001, 40000, 65535, 5004, 6, 7, 8};
    uint8_t ProtocolVersion = 1;

    // Layout: "VKTETH", the protocol version byte and 'A' (bytes 0 to 7), then MAC 8 to 13, serial
    // 14 to 17, name 18 to 25, three version bytes 26 to 28, hardware ID 29 to 32, IP, mask and
    // gateway 33 to 44, eight sockets 45 to 60 and "END" 61 to 63, which is 64 bytes in all.
    QByteArray Answer() const {
        QByteArray a("VKTETH");
        a.append(char(ProtocolVersion)).append('A');
        for (uint8_t b : MAC)
            a.append(char(b));
        const auto s = static_cast<uint32_t>(Serial);
        // Serial and hardware ID go most significant byte first.
        a.append(char(s >> 24)).append(char(s >> 16)).append(char(s >> 8)).append(char(s));
        // Padding with spaces or truncating to exactly 8 bytes keeps every later offset fixed.
        a.append(Name.leftJustified(8, ' ', true));
        a.append(char(Version)).append(char(Major)).append(char(Minor));
        const auto h = static_cast<uint32_t>(HardwareID);
        a.append(char(h >> 24)).append(char(h >> 16)).append(char(h >> 8)).append(char(h));
        for (const TIPv4Bytes* x : {&IP, &Mask, &Gateway})
            for (uint8_t b : *x)
                a.append(char(b));
        for (uint16_t v : Sockets)
            a.append(char(v >> 8)).append(char(v & 0xFF));
        a.append("END");
        return a;
    }
};

// Plays one or more boards; answers searches and applies address writes.
class TResponder {
public:
    TResponder() {
        // Port 0 lets the system pick a free port, and ShareAddress lets other sockets bind the
        // same address.
        EXPECT_TRUE(
            FListen.bind(QHostAddress(QStringLiteral("127.255.255.255")), 0, QUdpSocket::ShareAddress));
        EXPECT_TRUE(FReply.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        // Datagrams are handled only while the event loop runs, which WaitFor drives.
        QObject::connect(&FListen, &QUdpSocket::readyRead, [this] { Read(); });
    }
    quint16 Port() const { return FListen.localPort(); }

    QList<TFakeBoard> Boards;
    QList<QByteArray> Requests;
    // Replaces the answers to a search; empty: each board's answer.
    std::function<QList<QByteArray>()> Answers;
    bool Silent = false;
    QHostAddress LastSource;
    quint16 LastPort = 0;

    // Replies go to the last request's source; before any request LastPort is 0, so Drain and the
    // direct SendTo calls follow a SearchFor.
    void SendTo(const QByteArray& data) { FReply.writeDatagram(data, LastSource, LastPort); }

private:
    // Every datagram is recorded before it is handled; an address write is applied even when
    // Silent, while searches go unanswered when Silent.
    void Read() {
        while (FListen.hasPendingDatagrams()) {
            const QNetworkDatagram d = FListen.receiveDatagram();
            Requests << d.data();
            LastSource = d.senderAddress();
            LastPort = static_cast<quint16>(d.senderPort());
            const QByteArray q = d.data();
            if (q.size() == 49 && q.at(7) == 'W') {
                ApplyWrite(q);
                continue;
            }
            if (Silent)
                continue;
            int32_t wanted = 0;
            // A 14-byte direct search carries the wanted serial most significant byte first at
            // bytes 10 to 13; 0 answers every board.
            if (q.size() == 14)
                wanted = static_cast<int32_t>((uint8_t(q[10]) << 24) | (uint8_t(q[11]) << 16) |
                                              (uint8_t(q[12]) << 8) | uint8_t(q[13]));
            // Answers is called once per search request, and its list replaces the boards' answers
            // completely.
            const QList<QByteArray> answers = Answers ? Answers() : QList<QByteArray>();
            if (Answers) {
                for (const QByteArray& a : answers)
                    SendTo(a);
                continue;
            }
            for (const TFakeBoard& b : Boards)
                if (wanted == 0 || b.Serial == wanted)
                    SendTo(b.Answer());
        }
    }
    // The board is chosen by the MAC at bytes 8 to 13; IP, mask and gateway come from 18 to 29 and
    // the eight sockets, high byte first, from 30 to 45. With no matching MAC, nothing changes.
    void ApplyWrite(const QByteArray& q) {
        for (TFakeBoard& b : Boards) {
            if (q.mid(8, 6) != QByteArray(reinterpret_cast<const char*>(b.MAC.data()), 6))
                continue;
            for (int i = 0; i < 4; ++i) {
                b.IP[i] = uint8_t(q[18 + i]);
                b.Mask[i] = uint8_t(q[22 + i]);
                b.Gateway[i] = uint8_t(q[26 + i]);
            }
            for (int i = 0; i < 8; ++i)
                b.Sockets[i] = uint16_t((uint8_t(q[30 + 2 * i]) << 8) | uint8_t(q[31 + 2 * i]));
        }
    }
    QUdpSocket FListen;
    QUdpSocket FReply;
};

// Processes events until the condition holds (network delivery, not a timing check).
bool WaitFor(const std::function<bool()>& condition) {
    // The 10 s guard bounds a lost datagram; the final call returns whether the condition holds at
    // the end, so one met at the deadline still passes.
    QDeadlineTimer guard(10000);
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the manual clock, the search's time moves only through AdvanceManualClock, so its
        // timeout is driven by the test.
        UseManualClock();
        // Port 0 binds a free local port; the destination is the responder's listening port on the
        // loopback broadcast address.
        Search.SetLocalPort(0);
        Search.SetAdapterIP(QStringLiteral("127.0.0.1"));
        Search.SetDestination(QHostAddress(QStringLiteral("127.255.255.255")), Responder.Port());
    }
    void TearDown() override { UseRealClock(); }

    // Searches and waits until the responder has seen the request and n boards are listed.
    void SearchFor(int n, int32_t serial = 0) {
        // Counting requests first makes the wait need a new request rather than one left over from
        // an earlier search.
        const int before = Responder.Requests.size();
        ASSERT_TRUE(Search.StartSearch(serial)) << Search.LastError().toStdString();
        ASSERT_TRUE(
            WaitFor([&] { return Responder.Requests.size() > before && Search.Boards().size() >= n; }));
    }
    // Lets any further datagram in flight arrive: a marker answer sent after them.
    void Drain() {
        TFakeBoard marker;
        // The marker's serial -999 differs from every board's, so its arrival is unambiguous; the
        // test relies on answers sent before it being handled first.
        marker.Serial = -999;
        Responder.SendTo(marker.Answer());
        ASSERT_TRUE(WaitFor([&] {
            for (const TKavroInfo& b : Search.Boards())
                if (b.SerialNumber == -999)
                    return true;
            return false;
        }));
    }

    TResponder Responder;
    TKavroSearch Search;
};

} // namespace

TEST(NetURI, ParsesAddressesAndPorts) {
    struct Case {
        const char* text;
        bool ok;
        const char* uri;
        bool hasPort;
        int port;
    } cases[] = {
        {"192.168.0.10", true, "192.168.0.10", false, 0},
        {"  10.0.0.1:5001 ", true, "10.0.0.1:5001", true, 5001},
        {"010.000.0.255:0", true, "10.0.0.255:0", true, 0},
        {"1.2.3.4:65535", true, "1.2.3.4:65535", true, 65535},
        {"0001.02.3.4:0005001", true, "1.2.3.4:5001", true, 5001},
        {"1.2.3.0256", false, "", false, 0},
        {"1.2.3.4:0070000", false, "", false, 0},
        {"1.2.3.4:99999999999", false, "", false, 0},
        {"1.2.3.4:65536", false, "", false, 0},
        {"1.2.3.256", false, "", false, 0},
        {"1.2.3", false, "", false, 0},
        {"1.2.3.4.5", false, "", false, 0},
        {"1.2.3.-4", false, "", false, 0},
        {"1.2.3.4:", false, "", false, 0},
        {"1.2.3.4:x", false, "", false, 0},
        {"a.b.c.d", false, "", false, 0},
        {"", false, "", false, 0},
    };
    for (const Case& c : cases) {
        TNetURI uri;
        // HasIP starts true so the failing cases show that InitFromString clears it.
        uri.HasIP = true; // must be reset by a failure
        EXPECT_EQ(uri.InitFromString(QString::fromLatin1(c.text)), c.ok) << c.text;
        EXPECT_EQ(uri.URI, QString::fromLatin1(c.uri)) << c.text;
        EXPECT_EQ(uri.HasIP, c.ok) << c.text;
        EXPECT_EQ(uri.HasPort, c.hasPort) << c.text;
        EXPECT_EQ(uri.Port, c.port) << c.text;
    }
    TNetURI uri;
    ASSERT_TRUE(uri.InitFromString(QStringLiteral("172.16.5.9:80")));
    EXPECT_EQ(uri.Host, QStringLiteral("172.16.5.9"));
    // HostA is the first octet and HostD the last, here 172 and 9.
    EXPECT_EQ(uri.HostA, 172);
    EXPECT_EQ(uri.HostD, 9);
}

TEST(NetAdapters, BroadcastAddressAndLoopbackListed) {
    EXPECT_EQ(GetAdapterBroadcastAddress("192.168.1.20", "255.255.255.0"), "192.168.1.255");
    EXPECT_EQ(GetAdapterBroadcastAddress("10.1.2.3", "255.0.0.0"), "10.255.255.255");
    EXPECT_EQ(GetAdapterBroadcastAddress("10.1.2.3:80", "255.0.0.0"), "255.255.255.255");
    EXPECT_EQ(GetAdapterBroadcastAddress("10.1.2.3", "bad"), "255.255.255.255");
    bool loopback = false;
    for (const TNetworkAdapter& a : GetLocalNetworkAdapters()) {
        // Only IPv4 adapters are listed, so no address contains a colon.
        EXPECT_FALSE(a.IP.contains(QLatin1Char(':'))) << a.IP.toStdString();
        if (a.IP == QStringLiteral("127.0.0.1")) {
            loopback = true;
            EXPECT_EQ(a.Mask, QStringLiteral("255.0.0.0"));
            EXPECT_FALSE(a.Name.isEmpty());
        }
    }
    EXPECT_TRUE(loopback);
}

TEST(DiscoveryDatagrams, RequestsAndAddressWriteLayout) {
    // The direct request is the 8-byte search request plus two fixed bytes and the serial, most
    // significant byte first.
    EXPECT_EQ(BuildSearchRequest(), QByteArray("VKTETH\x01\x46", 8));
    EXPECT_EQ(BuildDirectSearchRequest(0x01020304), QByteArray("VKTETH\x01\x46\xE2\x40\x01\x02\x03\x04", 14));

    TFakeBoard board;
    board.Sockets[3] = 0xFFFF;
    TKavroInfo info;
    ASSERT_TRUE(ParseKavroAnswer(board.Answer(), info));
    const QByteArray w = BuildAddressWrite(info);
    ASSERT_EQ(w.size(), KavroAddressWriteSize);
    EXPECT_EQ(w.left(8), QByteArray("VKTETH\x01W"));
    EXPECT_EQ(w.mid(8, 6), QByteArray("\x00\x50\xC2\x1A\x2B\x3C", 6));
    // Bytes 14 to 17 are the serial, 0x1267 = 4711; 18 to 29 are IP, mask and gateway.
    EXPECT_EQ(w.mid(14, 4), QByteArray("\x00\x00\x12\x67", 4));
    EXPECT_EQ(w.mid(18, 12), QByteArray("\xC0\xA8\x00\x4D\xFF\xFF\xFF\x00\xC0\xA8\x00\x01", 12));
    // A value above 32767 is written back with the same low 16 bits.
    EXPECT_EQ(w.mid(30 + 2 * 3, 2), QByteArray("\xFF\xFF", 2));
    // 40000 is 0x9C40, written high byte first.
    EXPECT_EQ(w.mid(30 + 2 * 2, 2), QByteArray("\x9C\x40", 2));
    EXPECT_EQ(w.right(3), QByteArray("END"));

    // "Socket 1" and "Socket 2" are socket values 2 and 3, at offsets 32 and 34.
    ASSERT_TRUE(ApplyKavroFieldText(info, TKavroField::Socket1, QStringLiteral("502")));
    ASSERT_TRUE(ApplyKavroFieldText(info, TKavroField::Socket2, QStringLiteral("0")));
    const QByteArray edited = BuildAddressWrite(info);
    // 502 is 0x01F6; socket value 1 at offset 30 is unchanged by the edits.
    EXPECT_EQ(edited.mid(32, 2), QByteArray("\x01\xF6", 2));
    EXPECT_EQ(edited.mid(34, 2), QByteArray("\x00\x00", 2));
    EXPECT_EQ(edited.mid(30, 2), w.mid(30, 2));
}

TEST(DiscoveryDatagrams, AnswerFieldsDecoded) {
    TFakeBoard board;
    // Control bytes, a tab, a space and NULs around the name are dropped, so FirmwareName comes
    // out as "KVR".
    board.Name = QByteArray("\x01 KVR\t\x00\x00", 8);
    TKavroInfo info;
    // The answer is found among surrounding bytes, and Raw keeps just the answer itself.
    ASSERT_TRUE(ParseKavroAnswer(QByteArray("noise") + board.Answer() + "tail", info));
    EXPECT_EQ(info.Raw, board.Answer());
    EXPECT_EQ(info.ProtocolVersion, 1);
    EXPECT_EQ(info.MACText(), QStringLiteral("00 50 C2 1A 2B 3C"));
    // ListText is the MAC in hex without spaces, " :: ", then the serial.
    EXPECT_EQ(info.ListText(), QStringLiteral("0050C21A2B3C :: 4711"));
    EXPECT_EQ(info.FirmwareName, QStringLiteral("KVR"));
    EXPECT_EQ(info.FirmwareText(), QStringLiteral("KVR-3.12.-2"));
    EXPECT_EQ(info.HardwareID, 0x0102);
    EXPECT_EQ(IPv4BytesToText(info.IP), QStringLiteral("192.168.0.77"));
    EXPECT_EQ(IPv4BytesToText(info.Netmask), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(IPv4BytesToText(info.Gateway), QStringLiteral("192.168.0.1"));
    // Stored signed as received, shown unsigned.
    EXPECT_EQ(info.Sockets[2], 40000 - 65536);
    EXPECT_EQ(SocketValueText(info.Sockets[2]), QStringLiteral("40000"));
    EXPECT_EQ(SocketValueText(info.Sockets[3]), QStringLiteral("65535"));
    EXPECT_EQ(SocketValueText(info.Sockets[1]), QStringLiteral("5001"));
}

TEST(DiscoveryDatagrams, OddAnswers) {
    // The letters "END" also appear in MAC, serial and IP, yet the answer parses, because only the
    // fixed place 61 to 63 counts.
    TFakeBoard endInside;
    endInside.MAC = {'E', 'N', 'D', 'E', 'N', 'D'};
    endInside.Serial = 0x454E4400; // "END\0"
    endInside.IP = {'E', 'N', 'D', 1};
    TFakeBoard version2;
    version2.ProtocolVersion = 2;
    const QByteArray good = TFakeBoard().Answer();
    QByteArray badTail = good;
    // Byte 62 is the middle of the closing "END".
    badTail[62] = 'X';
    struct Case {
        const char* name;
        QByteArray data;
        bool ok;
    } cases[] = {
        {"END inside the binary fields", endInside.Answer(), true},
        {"short", good.left(63), false},
        {"second protocol version", version2.Answer(), false},
        {"no END at its place", badTail, false},
        {"no VKTETH", good.mid(1), false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        TKavroInfo info;
        EXPECT_EQ(ParseKavroAnswer(c.data, info), c.ok) << c.name;
    }
    TKavroInfo info;
    ASSERT_TRUE(ParseKavroAnswer(endInside.Answer(), info));
    EXPECT_EQ(info.MACText(), QStringLiteral("45 4E 44 45 4E 44"));
    EXPECT_EQ(info.SerialNumber, 0x454E4400);
    EXPECT_EQ(IPv4BytesToText(info.IP), QStringLiteral("69.78.68.1"));
}

TEST(DiscoveryDatagrams, EditedFieldsStoredInTheRecord) {
    TKavroInfo info;
    ASSERT_TRUE(ParseKavroAnswer(TFakeBoard().Answer(), info));
    struct Case {
        TKavroField field;
        const char* text;
        bool ok;
        const char* shown;
    } cases[] = {
        {TKavroField::IP, " 10.0.0.7 ", true, "10.0.0.7"},
        {TKavroField::IP, "10.0.0.7:80", false, "10.0.0.7"},
        {TKavroField::IP, "10.0.0", false, "10.0.0.7"},
        {TKavroField::Netmask, "255.255.000.0", true, "255.255.0.0"},
        {TKavroField::Gateway, "10.0.0.1", true, "10.0.0.1"},
        {TKavroField::Socket1, "65535", true, "65535"},
        {TKavroField::Socket1, "65536", false, "65535"},
        {TKavroField::Socket2, "-1", false, "40000"},
        {TKavroField::Socket4, "000080", true, "80"},
        {TKavroField::Socket4, "0065536", false, "80"},
        {TKavroField::Socket3, "", false, "65535"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyKavroFieldText(info, c.field, QString::fromLatin1(c.text)), c.ok) << c.text;
        EXPECT_EQ(KavroFieldText(info, c.field), QString::fromLatin1(c.shown)) << c.text;
    }
    // "Socket 1" is socket value 2; values 1 and 6 to 8 stay as received.
    EXPECT_EQ(info.Sockets[1], 65535);
    EXPECT_EQ(info.Sockets[4], 80);
    EXPECT_EQ(info.Sockets[0], 1);
    EXPECT_EQ(info.Sockets[5], 6);
    int32_t serial = 0;
    // Spaces are trimmed; a failed parse leaves the serial as it was.
    EXPECT_TRUE(ParseDirectSearchSerial(QStringLiteral(" 4711 "), serial));
    EXPECT_EQ(serial, 4711);
    EXPECT_FALSE(ParseDirectSearchSerial(QStringLiteral("47x"), serial));
    EXPECT_EQ(serial, 4711);
    // Emptied: no direct search any more.
    EXPECT_TRUE(ParseDirectSearchSerial(QStringLiteral("  "), serial));
    EXPECT_EQ(serial, 0);
}

TEST(DiscoveryDatagrams, DestinationFromInstallationSettings) {
    // The current settings are saved and restored at the end, so later tests see what they saw
    // before.
    const TInstallationSettings before = CurrentInstallationSettings();
    TInstallationSettings settings;
    ASSERT_TRUE(settings.ParseText(QStringLiteral("[access_levels]\n")));
    SetCurrentInstallationSettings(settings);
    EXPECT_EQ(TKavroSearch().Destination(), QHostAddress(QStringLiteral("255.255.255.255")));
    ASSERT_TRUE(settings.ParseText(QStringLiteral("[discovery]\ndestination_address=127.255.255.255\n")));
    SetCurrentInstallationSettings(settings);
    TKavroSearch search;
    EXPECT_EQ(search.Destination(), QHostAddress(QStringLiteral("127.255.255.255")));
    // The port stays KavroDiscoveryPort, since only the address is set.
    EXPECT_EQ(search.DestinationPort(), KavroDiscoveryPort);
    SetCurrentInstallationSettings(before);
}

TEST_F(DiscoveryTest, BoardsListedWithTheirFields) {
    TFakeBoard second;
    second.Serial = 99;
    second.MAC[5] = 0x99;
    // The responder answers in list order, and the search lists boards in that order.
    Responder.Boards = {TFakeBoard(), second};
    SearchFor(2);
    EXPECT_EQ(Responder.Requests.first(), BuildSearchRequest());
    EXPECT_EQ(Responder.LastSource, QHostAddress(QStringLiteral("127.0.0.1")));
    // The request came from the adapter IP and from the port the search bound.
    EXPECT_EQ(Responder.LastPort, Search.BoundPort());
    ASSERT_EQ(Search.Boards().size(), 2);
    EXPECT_EQ(Search.Boards()[0].SerialNumber, 4711);
    EXPECT_EQ(Search.Boards()[0].FirmwareText(), QStringLiteral("KVRTOS-3.12.-2"));
    EXPECT_EQ(Search.Boards()[1].ListText(), QStringLiteral("0050C21A2B99 :: 99"));
    // The search is still running, because the manual clock has not moved.
    EXPECT_TRUE(Search.Searching());
}

TEST_F(DiscoveryTest, DirectSearchAsksForOneSerial) {
    TFakeBoard second;
    second.Serial = 99;
    Responder.Boards = {TFakeBoard(), second};
    // Only board 99 answers; Drain then shows that 4711 never arrives.
    SearchFor(1, 99);
    EXPECT_EQ(Responder.Requests.last(), BuildDirectSearchRequest(99));
    Drain();
    ASSERT_EQ(Search.Boards().size(), 2); // 99 and the marker
    EXPECT_EQ(Search.Boards()[0].SerialNumber, 99);
}

TEST_F(DiscoveryTest, AddressWriteChangesTheNextAnswer) {
    Responder.Boards = {TFakeBoard()};
    SearchFor(1);
    TKavroInfo board = Search.Boards().first();
    ASSERT_TRUE(TextToIPv4Bytes(QStringLiteral("10.20.30.40"), board.IP));
    // 50000 is above 32767 and must come back as "50000".
    board.Sockets[1] = 50000;
    const int before = Responder.Requests.size();
    ASSERT_TRUE(Search.SendAddressWrite(board));
    // The write is 49 bytes (KavroAddressWriteSize), the size the responder treats as an address
    // write.
    ASSERT_TRUE(WaitFor([&] { return Responder.Requests.size() > before; }));
    EXPECT_EQ(Responder.Requests.last().size(), KavroAddressWriteSize);
    SearchFor(1);
    ASSERT_EQ(Search.Boards().size(), 1);
    EXPECT_EQ(IPv4BytesToText(Search.Boards()[0].IP), QStringLiteral("10.20.30.40"));
    EXPECT_EQ(SocketValueText(Search.Boards()[0].Sockets[1]), QStringLiteral("50000"));
    EXPECT_EQ(SocketValueText(Search.Boards()[0].Sockets[2]), QStringLiteral("40000"));
}

TEST_F(DiscoveryTest, OddAnswersOverTheNetwork) {
    TFakeBoard endInside;
    endInside.Serial = 0x00454E44;
    endInside.MAC = {'V', 'K', 'E', 'N', 'D', 0};
    TFakeBoard version2;
    version2.Serial = 2;
    version2.ProtocolVersion = 2;
    TFakeBoard duplicate;
    duplicate.Serial = 4711;
    duplicate.IP = {1, 2, 3, 4};
    Responder.Answers = [&] {
        // The truncated answer and the version-2 answer are dropped, endInside and 4711 are
        // listed, and the duplicate of 4711 replaces it.
        return QList<QByteArray>{TFakeBoard().Answer().left(40), version2.Answer(), endInside.Answer(),
                                 TFakeBoard().Answer(), duplicate.Answer()};
    };
    SearchFor(2);
    Drain();
    // Three entries: endInside, 4711 (as the duplicate) and the marker.
    ASSERT_EQ(Search.Boards().size(), 3);
    EXPECT_EQ(Search.Boards()[0].SerialNumber, 0x00454E44);
    EXPECT_EQ(Search.Boards()[0].MACText(), QStringLiteral("56 4B 45 4E 44 00"));
    // The duplicate replaced the first answer of the same serial, in its place.
    EXPECT_EQ(Search.Boards()[1].SerialNumber, 4711);
    EXPECT_EQ(IPv4BytesToText(Search.Boards()[1].IP), QStringLiteral("1.2.3.4"));
}

TEST_F(DiscoveryTest, AnswersRestartTheTimeAndLateAnswersAreDropped) {
    // No answers, so only the clock and the one answer sent below drive the timeout.
    Responder.Silent = true;
    int finished = 0;
    QObject::connect(&Search, &TKavroSearch::SearchFinished, [&] { ++finished; });
    SearchFor(0);
    AdvanceManualClock(4000);
    // CheckTimeout is called directly after each clock step; 4000 ms with no answer does not end
    // the search.
    Search.CheckTimeout();
    EXPECT_TRUE(Search.Searching());
    Responder.SendTo(TFakeBoard().Answer());
    ASSERT_TRUE(WaitFor([&] { return Search.Boards().size() == 1; }));
    AdvanceManualClock(4000); // 8000 ms after the start, 4000 after the answer
    // The answer restarted the time: 8000 ms after the start the search still runs, and it ends
    // between 4000 and 5000 ms after the answer.
    Search.CheckTimeout();
    EXPECT_TRUE(Search.Searching());
    AdvanceManualClock(1000);
    Search.CheckTimeout();
    EXPECT_FALSE(Search.Searching());
    // SearchFinished is emitted once at the timeout.
    EXPECT_EQ(finished, 1);

    TFakeBoard late;
    late.Serial = 5;
    // DatagramsReceived still counts after the search ends, so the wait knows the late answer
    // arrived although it is not listed.
    const int received = Search.DatagramsReceived();
    Responder.SendTo(late.Answer());
    ASSERT_TRUE(WaitFor([&] { return Search.DatagramsReceived() > received; }));
    ASSERT_EQ(Search.Boards().size(), 1);
    EXPECT_EQ(Search.Boards()[0].SerialNumber, 4711);
}
