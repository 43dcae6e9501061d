// Board discovery over loopback only: a raw UDP client sends to the emulator's
// loopback broadcast address and reads the unicast answers.

#include "BsDiscovery.h"
#include "BsTestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using boardsim::Discovery;
using boardsim::DiscoveryBoard;
using boardsim::UdpBytes;

namespace {

struct Datagram {
    UdpBytes data;
    std::string from; // source address
};

// The program's side: a socket on 127.0.0.1 that may broadcast on loopback.
class UdpClient {
public:
    // sin_port stays zero, so the OS picks the client's port on 127.0.0.1. SO_BROADCAST is what
    // lets sendto reach 127.255.255.255.
    UdpClient() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    ~UdpClient() { ::close(fd_); }
    bool Send(const UdpBytes& d, const std::string& host, int port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, host.c_str(), &to.sin_addr);
        // Only loopback destinations, ever.
        if ((ntohl(to.sin_addr.s_addr) >> 24) != 127)
            return false;
        // Success means the whole datagram went out in one sendto.
        return ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               ssize_t(d.size());
    }
    // Every datagram until none came for idleMs.
    std::vector<Datagram> Receive(int idleMs = 300) {
        std::vector<Datagram> out;
        uint8_t buf[2048];
        // Each poll waits up to idleMs for the next datagram. The loop ends only after a silent
        // gap or an error, so a steady stream keeps it reading. A datagram over 2048 bytes is cut
        // to the buffer size.
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, idleMs) <= 0)
                return out;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                return out;
            // The sender's address in dotted text lets tests tell the emulated boards apart by
            // their answerFrom address.
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            out.push_back({UdpBytes(buf, buf + n), text});
        }
    }

private:
    int fd_ = -1;
};

UdpBytes Search() {
    return {'V', 'K', 'T', 'E', 'T', 'H', 0x01, 0x46};
}

// The serial goes in big-endian after the two fixed bytes: 100002 is 0x000186A2 and is sent as 00
// 01 86 A2.
UdpBytes DirectSearch(uint32_t serial) {
    UdpBytes d = Search();
    d.insert(d.end(), {0xE2, 0x40, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8),
                       uint8_t(serial)});
    return d;
}

// Reads four bytes big-endian. operator[] is unchecked, so at + 3 must lie inside b.
uint32_t Be32(const UdpBytes& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The address write the program builds from a board's record.
UdpBytes AddressWrite(const DiscoveryBoard& b, std::array<uint8_t, 4> ip, std::array<uint8_t, 4> mask,
                      std::array<uint8_t, 4> gw, std::array<uint16_t, 8> sockets) {
    // Layout: the 6-letter header, the board's protocol version, 'W', the 6-byte MAC, the serial,
    // IP, mask, gateway, eight big-endian ports, then "END". That comes to 8+6+4+12+16+3 = 49
    // bytes.
    UdpBytes d = {'V', 'K', 'T', 'E', 'T', 'H', b.protocolVersion, 'W'};
    d.insert(d.end(), b.mac.begin(), b.mac.end());
    for (int i = 0; i < 4; ++i)
        d.push_back(uint8_t(uint32_t(b.serialNumber) >> (24 - 8 * i)));
    d.insert(d.end(), ip.begin(), ip.end());
    d.insert(d.end(), mask.begin(), mask.end());
    d.insert(d.end(), gw.begin(), gw.end());
    for (uint16_t s : sockets) {
        d.push_back(uint8_t(s >> 8));
        d.push_back(uint8_t(s));
    }
    d.insert(d.end(), {'E', 'N', 'D'});
    return d;
}

// Port 0 lets the listener take a free port, which Port() reports after Start. SetUp sets a MAC
// only on the second board, so the first keeps the DiscoveryBoard default.
class DiscoveryFixture : public ::testing::Test {
protected:
    Discovery disc{"127.255.255.255", 0};
    UdpClient client;
    void SetUp() override {
        DiscoveryBoard a;
        a.answerFrom = "127.0.0.2";
        a.serialNumber = 100001;
        DiscoveryBoard b;
        b.answerFrom = "127.0.0.3";
        b.serialNumber = 100002;
        b.mac = {0x00, 0x50, 0xC2, 0x00, 0x00, 0x02};
        disc.SetBoards({a, b});
        std::string error;
        ASSERT_TRUE(disc.Start(&error)) << error;
        ASSERT_GT(disc.Port(), 0);
    }
    // Each request goes to the loopback broadcast address, and answers are gathered until 300 ms
    // pass with no datagram.
    std::vector<Datagram> Ask(const UdpBytes& d) {
        EXPECT_TRUE(client.Send(d, "127.255.255.255", disc.Port()));
        return client.Receive();
    }
};

} // namespace

TEST_F(DiscoveryFixture, SearchGetsOneAnswerPerBoardWithItsFields) {
    disc.UpdateBoard(0, [](DiscoveryBoard& b) {
        b.firmwareName = "ZelvOS";
        b.firmwareVersion = 2;
        b.firmwareMajorRelease = 4;
        b.firmwareMinorRelease = -3;
        b.hardwareId = 0x01020304;
        b.ip = {192, 168, 0, 10};
        b.netmask = {255, 255, 255, 0};
        b.gateway = {192, 168, 0, 1};
        b.sockets = {1460, 5001, 40000, 0, 0, 0, 0, 7};
    });
    auto answers = Ask(Search());
    ASSERT_EQ(answers.size(), 2u);
    // The answers are keyed by source address because their arrival order is not fixed.
    std::map<std::string, UdpBytes> byFrom;
    for (auto& a : answers)
        byFrom[a.from] = a.data;
    ASSERT_TRUE(byFrom.count("127.0.0.2") && byFrom.count("127.0.0.3"));
    const UdpBytes& a = byFrom["127.0.0.2"];
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 6), "VKTETH");
    EXPECT_EQ(a[6], 1);
    // Board 0 had no MAC set in SetUp, so this checks the default MAC.
    EXPECT_EQ(UdpBytes(a.begin() + 8, a.begin() + 14), (UdpBytes{0x00, 0x50, 0xC2, 0x1A, 0x2B, 0x3C}));
    EXPECT_EQ(Be32(a, 14), 100001u);
    // The firmware name fills 8 bytes, padded with spaces.
    EXPECT_EQ(std::string(a.begin() + 18, a.begin() + 26), "ZelvOS  ");
    EXPECT_EQ(a[26], 2);
    EXPECT_EQ(a[27], 4);
    EXPECT_EQ(int8_t(a[28]), -3);
    EXPECT_EQ(Be32(a, 29), 0x01020304u);
    EXPECT_EQ(UdpBytes(a.begin() + 33, a.begin() + 45),
              (UdpBytes{192, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 1}));
    // Ports start at offset 45, two bytes each: sockets[1] is at 47, sockets[2] at 49 and
    // sockets[7] at 59, with "END" at 61.
    EXPECT_EQ(a[47] << 8 | a[48], 5001);
    EXPECT_EQ(a[49] << 8 | a[50], 40000); // above 32767: the program must not show it signed
    EXPECT_EQ(a[59] << 8 | a[60], 7);
    EXPECT_EQ(std::string(a.begin() + 61, a.end()), "END");
    EXPECT_EQ(Be32(byFrom["127.0.0.3"], 14), 100002u);
    ASSERT_FALSE(disc.Requests().empty());
    EXPECT_EQ(disc.Requests().back().kind, "search");
}

TEST_F(DiscoveryFixture, DirectSearchAnswersOnlyTheNamedSerialNumber) {
    auto answers = Ask(DirectSearch(100002));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].from, "127.0.0.3");
    EXPECT_EQ(Be32(answers[0].data, 14), 100002u);
    EXPECT_TRUE(Ask(DirectSearch(424242)).empty());
    // Neither the unknown nor a malformed request gets an answer.
    EXPECT_TRUE(Ask({'V', 'K', 'T', 'E', 'T', 'H', 0x01}).empty());
}

TEST_F(DiscoveryFixture, AddressWriteChangesOnlyTheMatchingBoardsNextAnswer) {
    DiscoveryBoard second = disc.Boards()[1];
    std::array<uint16_t, 8> sockets{1460, 502, 0, 6000, 65535, 0, 0, 0};
    // A write with the right MAC but another serial number changes nothing.
    DiscoveryBoard wrong = second;
    wrong.serialNumber = 100001;
    // The wrong write matches the second board's MAC but carries the first board's serial. The
    // second board ignores it because the serial differs, and the first because the MAC differs.
    EXPECT_TRUE(client.Send(AddressWrite(wrong, {10, 0, 0, 9}, {255, 0, 0, 0}, {10, 0, 0, 1}, sockets),
                            "127.255.255.255", disc.Port()));
    EXPECT_TRUE(client.Send(AddressWrite(second, {10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 1}, sockets),
                            "127.255.255.255", disc.Port()));
    // The 200 ms wait also gives both writes time to be handled before the search that follows.
    EXPECT_TRUE(client.Receive(200).empty()); // a write is not answered
    auto answers = Ask(Search());
    ASSERT_EQ(answers.size(), 2u); // still listening where it was
    for (const auto& a : answers) {
        // Offsets 33 to 44 hold IP, mask and gateway. Port 47 is sockets[1] and port 53 is
        // sockets[4].
        UdpBytes addr(a.data.begin() + 33, a.data.begin() + 45);
        if (a.from == "127.0.0.3") {
            EXPECT_EQ(addr, (UdpBytes{10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 0, 1}));
            EXPECT_EQ(a.data[47] << 8 | a.data[48], 502);
            EXPECT_EQ(a.data[53] << 8 | a.data[54], 65535);
        } else {
            // The first board was never written, so it keeps its default address fields.
            EXPECT_EQ(addr, (UdpBytes{127, 0, 0, 1, 255, 0, 0, 0, 127, 0, 0, 254}));
        }
    }
}

// Each case replaces the board list with one board at 127.0.0.4. The answer count then shows only
// that board's switch: one answer, two when duplicated, none when silent.
TEST_F(DiscoveryFixture, OddAnswersAreSwitchedPerBoard) {
    struct Case {
        const char* name;
        std::function<void(DiscoveryBoard&)> set;
        std::function<void(const std::vector<Datagram>&)> check;
    } cases[] = {
        {"short answer", [](DiscoveryBoard& b) { b.shortAnswer = 40; },
         [](const std::vector<Datagram>& got) {
             ASSERT_EQ(got.size(), 1u);
             EXPECT_EQ(got[0].data.size(), 40u);
         }},
        {"protocol version 2", [](DiscoveryBoard& b) { b.protocolVersion = 2; },
         [](const std::vector<Datagram>& got) {
             ASSERT_EQ(got.size(), 1u);
             EXPECT_EQ(got[0].data[6], 2);
         }},
        {"END inside the fields", [](DiscoveryBoard& b) { boardsim::PutEndInFields(b); },
         [](const std::vector<Datagram>& got) {
             ASSERT_EQ(got.size(), 1u);
             std::string text(got[0].data.begin(), got[0].data.end());
             // PutEndInFields puts "END" at the MAC, serial and address offsets. The answer must
             // still be 64 bytes with the real "END" at 61, so a reader that stopped at the first
             // "END" would cut it short.
             for (std::size_t at : {std::size_t(8), std::size_t(14), std::size_t(33)})
                 EXPECT_EQ(text.substr(at, 3), "END") << at;
             EXPECT_EQ(text.size(), 64u);
             EXPECT_EQ(text.substr(61), "END");
         }},
        {"duplicate", [](DiscoveryBoard& b) { b.duplicate = true; },
         [](const std::vector<Datagram>& got) {
             ASSERT_EQ(got.size(), 2u);
             EXPECT_EQ(got[0].data, got[1].data);
         }},
        {"silent", [](DiscoveryBoard& b) { b.silent = true; },
         [](const std::vector<Datagram>& got) { EXPECT_TRUE(got.empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoveryBoard b;
        b.answerFrom = "127.0.0.4";
        c.set(b);
        disc.SetBoards({b});
        c.check(Ask(Search()));
    }
}

TEST_F(DiscoveryFixture, LateAnswerComesAfterThePromptOnes) {
    disc.UpdateBoard(0, [](DiscoveryBoard& b) { b.lateMs = 400; });
    auto answers = Ask(Search());
    // The receive waits 300 ms of silence; the late board may fall just after it.
    if (answers.size() < 2) {
        auto more = client.Receive(1000);
        answers.insert(answers.end(), more.begin(), more.end());
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].from, "127.0.0.3");
    EXPECT_EQ(answers[1].from, "127.0.0.2");
}

TEST(DiscoveryListener, RefusesAddressesOffTheLoopbackNetwork) {
    for (const char* host : {"0.0.0.0", "255.255.255.255", "192.168.1.255", "not an address"}) {
        Discovery d(host, 0);
        std::string error;
        EXPECT_FALSE(d.Start(&error)) << host;
        EXPECT_FALSE(error.empty());
    }
}

TEST(DiscoveryListener, ServerStartsItAndTheControlPortSwitchesItsBoards) {
    // With discoveryPort 0 the server creates a listener with one board. That board mirrors the
    // emulator's serial number and carries the emulator's TCP port in sockets[1].
    boardsim::ServerConfig cfg = bstest::Emulator::Config();
    cfg.discoveryPort = 0;
    bstest::Emulator emu(cfg);
    ASSERT_NE(emu.server.discovery(), nullptr);
    auto boards = emu.server.discovery()->Boards();
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(uint32_t(boards[0].serialNumber), emu.board().GetIdentity().serialNumber);
    EXPECT_EQ(boards[0].sockets[1], emu.port());

    std::string reply = emu.server.Control(
        R"({"cmd":"discovery","add":true,"answerFrom":"127.0.0.5","serialNumber":777,"mac":"0A0B0C0D0E0F"})");
    EXPECT_NE(reply.find(R"("ok":true)"), std::string::npos) << reply;
    reply = emu.server.Control(R"({"cmd":"discovery","board":0,"duplicate":true,"ip":"10.0.0.7"})");
    EXPECT_NE(reply.find(R"("ip":"10.0.0.7")"), std::string::npos) << reply;
    reply = emu.server.Control(R"({"cmd":"discovery","answerFrom":"8.8.8.8","add":true})");
    EXPECT_NE(reply.find(R"("ok":false)"), std::string::npos) << reply;

    UdpClient client;
    ASSERT_TRUE(client.Send(Search(), "127.255.255.255", emu.server.discovery()->Port()));
    auto answers = client.Receive();
    // The rejected board must not appear among the answers.
    ASSERT_EQ(answers.size(), 3u); // the board twice, the added one once
    int fromAdded = 0;
    for (const auto& a : answers) {
        if (a.from == "127.0.0.5") {
            ++fromAdded;
            EXPECT_EQ(Be32(a.data, 14), 777u);
            // The first MAC byte comes from the control command's "0A0B0C0D0E0F".
            EXPECT_EQ(a.data[8], 0x0A);
        } else {
            EXPECT_EQ(UdpBytes(a.data.begin() + 33, a.data.begin() + 37), (UdpBytes{10, 0, 0, 7}));
        }
    }
    EXPECT_EQ(fromAdded, 1);
}
