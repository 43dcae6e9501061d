/*
 * Answers board-discovery datagrams on a loopback UDP address. Start binds the socket and a wake
 * pipe, then runs Loop on its own thread. Loop hands each datagram to Handle, which logs and
 * classifies it, applies address writes, and builds one answer per board with that board's
 * odd-answer settings. Loop sends each answer at once through SendAnswer or queues it for later.
 * SendAnswer sends it from the board's own 127.x address. The board list and the request log are
 * shared with callers under mutex_, and Stop wakes the thread through the pipe and joins it.
 */
#include "BsDiscovery.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace boardsim {

namespace {

// Only the six characters are ever copied or compared, never the terminating NUL.
constexpr char kMagic[] = "VKTETH";

// Writes high byte first and does no bounds check: the caller must leave four bytes at `at`, so
// 0x01020304 at 14 fills bytes 14 to 17 with 01 02 03 04.
void Put32(UdpBytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

uint32_t Get32(const UdpBytes& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

bool Loopback(const std::string& host, in_addr& out) {
    return ::inet_pton(AF_INET, host.c_str(), &out) == 1 && (ntohl(out.s_addr) >> 24) == 127;
}

std::string AddrText(uint32_t addr, uint16_t port) {
    in_addr a{htonl(addr)};
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(port);
}

} // namespace

void PutEndInFields(DiscoveryBoard& b) {
    b.mac = {'E', 'N', 'D', 0x00, 0x01, 0x02};
    b.serialNumber = int32_t(0x454E4401);
    b.ip = {'E', 'N', 'D', 1};
}

// Layout: magic at 0 to 5, version at 6, byte 7 left zero, MAC at 8, serial at 14, name at 18 (cut
// or blank-padded to 8, so "ZelvOS" becomes "ZelvOS" plus two blanks), the three firmware bytes at
// 26, hardware id at 29, IP, netmask and gateway at 33, 37 and 41, eight ports at 45 to 60, and
// the end marker at 61 to 63.
UdpBytes DiscoveryAnswer(const DiscoveryBoard& b) {
    UdpBytes a(64, 0);
    std::memcpy(a.data(), kMagic, 6);
    a[6] = b.protocolVersion;
    std::copy(b.mac.begin(), b.mac.end(), a.begin() + 8);
    Put32(a, 14, uint32_t(b.serialNumber));
    std::string name = b.firmwareName.substr(0, 8);
    name.resize(8, ' ');
    std::copy(name.begin(), name.end(), a.begin() + 18);
    a[26] = uint8_t(b.firmwareVersion);
    a[27] = uint8_t(b.firmwareMajorRelease);
    a[28] = uint8_t(b.firmwareMinorRelease);
    Put32(a, 29, uint32_t(b.hardwareId));
    std::copy(b.ip.begin(), b.ip.end(), a.begin() + 33);
    std::copy(b.netmask.begin(), b.netmask.end(), a.begin() + 37);
    std::copy(b.gateway.begin(), b.gateway.end(), a.begin() + 41);
    for (std::size_t i = 0; i < 8; ++i) {
        // Ports go high byte first: 1460 becomes 05 B4.
        a[45 + 2 * i] = uint8_t(b.sockets[i] >> 8);
        a[46 + 2 * i] = uint8_t(b.sockets[i]);
    }
    std::memcpy(a.data() + 61, "END", 3);
    return a;
}

Discovery::Discovery(std::string host, int port) : host_(std::move(host)), port_(port) {
    // A default board means a search is answered before any set-up.
    boards_.push_back(DiscoveryBoard{});
}

Discovery::~Discovery() {
    Stop();
}

bool Discovery::Start(std::string* error) {
    // Repeated calls while running do nothing.
    if (running_)
        return true;
    // Every failure path closes any socket already opened, so a later Start begins clean.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    };
    in_addr addr{};
    if (!Loopback(host_, addr))
        return fail("discovery address must be in 127.0.0.0/8: " + host_);
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail("socket failed");
    // Several emulators may share a fixed broadcast port; each gets every broadcast.
    // Not for a free port: two listeners could then be given the same one.
    if (port_ != 0) {
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = addr;
    sa.sin_port = htons(uint16_t(port_));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return fail("cannot bind " + host_ + ":" + std::to_string(port_) + ": " + std::strerror(errno));
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    // With port 0 the kernel picks the port, and reading it back lets Port() report it.
    port_ = ntohs(sa.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        return fail("pipe failed");
    // Set before the thread starts, or Loop would see false and return at once.
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void Discovery::Stop() {
    // The exchange makes a second Stop, or the destructor after Stop, a no-op.
    if (!running_.exchange(false))
        return;
    uint8_t one = 1;
    // Wakes poll so the join does not wait out its timeout; the descriptors close only after the
    // join, so Loop never polls a closed one.
    [[maybe_unused]] ssize_t w = ::write(wake_[1], &one, 1);
    if (thread_.joinable())
        thread_.join();
    ::close(fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    fd_ = wake_[0] = wake_[1] = -1;
}

std::vector<DiscoveryBoard> Discovery::Boards() const {
    std::lock_guard lock(mutex_);
    return boards_;
}

void Discovery::SetBoards(std::vector<DiscoveryBoard> boards) {
    std::lock_guard lock(mutex_);
    boards_ = std::move(boards);
}

void Discovery::AddBoard(const DiscoveryBoard& board) {
    std::lock_guard lock(mutex_);
    boards_.push_back(board);
}

// `change` runs with the lock held, so it must not call other members of this object that lock,
// because std::mutex is not recursive.
bool Discovery::UpdateBoard(std::size_t index, const std::function<void(DiscoveryBoard&)>& change) {
    std::lock_guard lock(mutex_);
    if (index >= boards_.size())
        return false;
    change(boards_[index]);
    return true;
}

std::vector<DiscoveryRequestLog> Discovery::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::pair<std::size_t, UdpBytes>> Discovery::Handle(const UdpBytes& d, const std::string& from) {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::size_t, UdpBytes>> out;
    DiscoveryRequestLog log;
    log.from = from;
    bool magic = d.size() >= 8 && std::equal(kMagic, kMagic + 6, d.begin());
    // A search is exactly 8 bytes; a direct search is 14 bytes and carries the wanted serial at
    // 10.
    if (magic && d.size() == 8 && d[6] == 0x01 && d[7] == 'F') {
        log.kind = "search";
    } else if (magic && d.size() == 14 && d[6] == 0x01 && d[7] == 'F' && d[8] == 0xE2 && d[9] == 0x40) {
        log.kind = "direct";
        log.serialNumber = int32_t(Get32(d, 10));
    } else if (magic && d.size() == 49 && d[7] == 'W' && std::equal(d.begin() + 46, d.end(), "END")) {
        log.kind = "write";
        log.serialNumber = int32_t(Get32(d, 14));
        for (auto& b : boards_) {
            if (!std::equal(b.mac.begin(), b.mac.end(), d.begin() + 8) || b.serialNumber != log.serialNumber)
                continue;
            // Only the reported addresses change: the listener stays where it is.
            std::copy(d.begin() + 18, d.begin() + 22, b.ip.begin());
            std::copy(d.begin() + 22, d.begin() + 26, b.netmask.begin());
            std::copy(d.begin() + 26, d.begin() + 30, b.gateway.begin());
            for (std::size_t i = 0; i < 8; ++i)
                b.sockets[i] = uint16_t(d[30 + 2 * i] << 8 | d[31 + 2 * i]);
        }
    } else {
        log.kind = "unknown";
    }
    requests_.push_back(log);
    // The log is trimmed when it reaches 1001 entries: the oldest 500 go, and 501 remain.
    if (requests_.size() > 1000) // a long run keeps only the newest
        requests_.erase(requests_.begin(), requests_.begin() + 500);
    if (log.kind != "search" && log.kind != "direct")
        return out;
    for (std::size_t i = 0; i < boards_.size(); ++i) {
        const DiscoveryBoard& b = boards_[i];
        if (b.silent || (log.kind == "direct" && b.serialNumber != log.serialNumber))
            continue;
        UdpBytes a = DiscoveryAnswer(b);
        // Truncates only below 64: 20 sends the first 20 bytes, 0 an empty datagram, and -1 or 64
        // and above the whole answer.
        if (b.shortAnswer >= 0 && std::size_t(b.shortAnswer) < a.size())
            a.resize(std::size_t(b.shortAnswer));
        out.emplace_back(i, a);
        if (b.duplicate)
            out.emplace_back(i, a);
    }
    return out;
}

// A board index can be stale for a late answer, so it is checked again here, and nothing is sent
// for a board that no longer exists.
void Discovery::SendAnswer(std::size_t board, const UdpBytes& answer, uint32_t toAddr, uint16_t toPort) {
    std::string fromHost;
    {
        std::lock_guard lock(mutex_);
        if (board >= boards_.size())
            return;
        // Only the address is read under the lock; the socket calls run after it is released.
        fromHost = boards_[board].answerFrom;
    }
    in_addr src{};
    // Never anything off the loopback network, whoever asked.
    if (!Loopback(fromHost, src) || (toAddr >> 24) != 127)
        return;
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = src;
    // Binding to the board's address with port 0 makes that address the answer's source; if the
    // bind fails, the answer is silently dropped.
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(toAddr);
        to.sin_port = htons(toPort);
        ::sendto(s, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ::close(s);
}

void Discovery::Loop() {
    struct Late {
        std::chrono::steady_clock::time_point at;
        std::size_t board;
        UdpBytes data;
        uint32_t addr;
        uint16_t port;
    };
    // Late answers live only in this thread, so they need no lock; any still queued when Loop
    // exits are never sent.
    std::vector<Late> late;
    uint8_t buf[2048];
    while (running_) {
        int timeout = 50;
        auto now = std::chrono::steady_clock::now();
        for (auto it = late.begin(); it != late.end();) {
            if (it->at <= now) {
                SendAnswer(it->board, it->data, it->addr, it->port);
                it = late.erase(it);
            } else {
                ++it;
            }
        }
        // While answers are pending, poll waits 5 ms instead of 50, so a late answer goes out
        // within about 5 ms of its time.
        if (!late.empty())
            timeout = 5;
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A timeout, an error or readiness of the wake pipe alone all loop back, so running_ is
        // checked again.
        if (::poll(p, 2, timeout) <= 0 || !(p[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // Datagrams longer than the 2048-byte buffer arrive cut short.
        ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0)
            continue;
        uint32_t addr = ntohl(from.sin_addr.s_addr);
        uint16_t port = ntohs(from.sin_port);
        auto answers = Handle(UdpBytes(buf, buf + n), AddrText(addr, port));
        for (auto& [board, data] : answers) {
            int lateMs = 0;
            {
                std::lock_guard lock(mutex_);
                // Read once per answer, because the board may have changed since Handle ran.
                lateMs = board < boards_.size() ? boards_[board].lateMs : 0;
            }
            if (lateMs > 0)
                late.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(lateMs), board,
                                std::move(data), addr, port});
            else
                SendAnswer(board, data, addr, port);
        }
    }
}

} // namespace boardsim
