#pragma once
// Board discovery and address set-up over UDP: a listener on a loopback
// broadcast address (127.255.255.255:1460 by default, never a wildcard address)
// answers searches for each emulated board, unicast from that board's own
// 127.x address to the request's source. An address write changes only what
// the board reports; nothing is rebound.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace boardsim {

using UdpBytes = std::vector<uint8_t>;

struct DiscoveryBoard {
    std::string answerFrom = "127.0.0.1"; // the board's own address (127.x)
    uint8_t protocolVersion = 1;
    std::array<uint8_t, 6> mac{0x00, 0x50, 0xC2, 0x1A, 0x2B, 0x3C};
    int32_t serialNumber = 100001;
    std::string firmwareName = "ZelvOS"; // at most 8 characters, blank-padded
    int8_t firmwareVersion = 2, firmwareMajorRelease = 4, firmwareMinorRelease = 7;
    int32_t hardwareId = 1;
    std::array<uint8_t, 4> ip{127, 0, 0, 1}, netmask{255, 0, 0, 0}, gateway{127, 0, 0, 254};
    std::array<uint16_t, 8> sockets{1460, 5001, 5002, 0, 0, 0, 0, 0};

    // Odd answers.
    int shortAnswer = -1;   // answer only this many bytes (-1: all 64)
    bool duplicate = false; // every answer sent twice
    int lateMs = 0;         // answer this long after the request
    bool silent = false;    // never answers
};

// Puts the bytes of "END" into the MAC, serial number and IP address fields
// (answers whose binary fields contain the end marker).
void PutEndInFields(DiscoveryBoard& board);

// The 64-byte answer of a board (before `shortAnswer`).
UdpBytes DiscoveryAnswer(const DiscoveryBoard& board);

struct DiscoveryRequestLog {
    std::string kind; // "search", "direct", "write", "unknown"
    int32_t serialNumber = 0;
    std::string from; // address:port of the sender
};

class Discovery {
public:
    Discovery(std::string host = "127.255.255.255", int port = 1460);
    ~Discovery();
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // Refuses any address outside 127.0.0.0/8.
    bool Start(std::string* error = nullptr);
    void Stop();
    int Port() const { return port_; }
    const std::string& Host() const { return host_; }

    std::vector<DiscoveryBoard> Boards() const;
    void SetBoards(std::vector<DiscoveryBoard> boards);
    void AddBoard(const DiscoveryBoard& board);
    bool UpdateBoard(std::size_t index, const std::function<void(DiscoveryBoard&)>& change);
    // The requests received, the newest 500 to 1000.
    std::vector<DiscoveryRequestLog> Requests() const;

    // One datagram from `from` (address:port) to the answers it gets, each with
    // the board it comes from; used by the listener and by tests.
    std::vector<std::pair<std::size_t, UdpBytes>> Handle(const UdpBytes& datagram, const std::string& from);

private:
    void Loop();
    void SendAnswer(std::size_t board, const UdpBytes& answer, uint32_t toAddr, uint16_t toPort);

    std::string host_;
    int port_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> running_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<DiscoveryBoard> boards_;
    std::vector<DiscoveryRequestLog> requests_;
};

} // namespace boardsim
