/*
 * Test-side client for the board emulator. RawClient opens a non-blocking loopback TCP connection,
 * sends frames built by boardsim::EncodeFrame, and reads replies as raw bytes or as frames decoded
 * byte by byte through its reader. Bytes received past a frame stay in buffered_ for the next
 * read, and Connect resets both buffer and reader. Symbol helpers upload the table with "UA",
 * parse it into SymRec entries, and build "R" and "W" requests from them; Emulator starts a server
 * and throws if it cannot.
 */
#include "BsTestClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bstest {

namespace {
// Monotonic milliseconds, so deadlines do not move when the wall clock is changed.
int64_t Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Two uppercase digits per byte, high nibble first: {0x1F, 0xA0} gives "1FA0".
std::string Hex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

// A payload starting with '?' is returned whole as text. Otherwise the first echo bytes stay
// characters and the rest is hex: "ra" followed by 0x01 0x02, with echo 2, gives "ra0102".
std::string AnswerText(const Bytes& payload, std::size_t echo) {
    if (!payload.empty() && payload[0] == '?')
        return std::string(payload.begin(), payload.end());
    std::string t(payload.begin(), payload.begin() + long(std::min(echo, payload.size())));
    if (payload.size() > echo)
        t += Hex(Bytes(payload.begin() + long(echo), payload.end()));
    return t;
}

RawClient::~RawClient() {
    Close();
}

// Safe to call twice; fd_ of -1 marks the client closed.
void RawClient::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// The socket is non-blocking, so connect usually returns EINPROGRESS. poll waits up to timeoutMs
// for writability, and SO_ERROR then tells whether the connect succeeded, for example reporting a
// refusal.
bool RawClient::Connect(int port, int timeoutMs) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (r != 0 && errno != EINPROGRESS) {
        Close();
        return false;
    }
    pollfd p{fd_, POLLOUT, 0};
    if (r != 0 && ::poll(&p, 1, timeoutMs) != 1) {
        Close();
        return false;
    }
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
        Close();
        return false;
    }
    // TCP_NODELAY sends each small frame at once instead of holding it to join later bytes.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Leftovers from an earlier connection must not join the first frame of this one.
    reader_.Reset();
    buffered_.clear();
    return true;
}

// Loops until every byte is sent. EAGAIN or EINTR waits up to 100 ms for room and retries; any
// other error, or a zero-byte send, returns false. MSG_NOSIGNAL turns a closed peer into EPIPE
// instead of SIGPIPE.
bool RawClient::SendRaw(const Bytes& wire) {
    if (fd_ < 0)
        return false;
    std::size_t done = 0;
    while (done < wire.size()) {
        ssize_t n = ::send(fd_, wire.data() + done, wire.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool RawClient::SendFrame(const Bytes& payload, bool isPart) {
    return SendRaw(boardsim::EncodeFrame(payload, isPart));
}

// Starts from buffered bytes, then reads until idleMs passes without data, totalMs runs out, or
// the peer closes. The last wait can run up to idleMs past totalMs. A reset is recorded in reset_.
Bytes RawClient::ReadRaw(int idleMs, int totalMs) {
    Bytes out = std::move(buffered_);
    buffered_.clear();
    int64_t end = Now() + totalMs;
    while (fd_ >= 0 && Now() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, idleMs) != 1)
            break;
        uint8_t buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == ECONNRESET)
            reset_ = true;
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// One recv after at most timeoutMs; it bypasses buffered_ and the reader, and returns empty on
// timeout, close or error.
Bytes RawClient::ReadOnce(int timeoutMs) {
    Bytes out;
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, timeoutMs) != 1)
        return out;
    uint8_t buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n > 0)
        out.assign(buf, buf + n);
    return out;
}

// Feeds buffered bytes to the reader one at a time until Feed reports a whole frame; bytes after
// it stay buffered. The reader keeps a partial frame across calls.
std::optional<boardsim::Frame> RawClient::ReadFrame(int timeoutMs) {
    int64_t end = Now() + timeoutMs;
    for (;;) {
        while (!buffered_.empty()) {
            uint8_t b = buffered_.front();
            buffered_.erase(buffered_.begin());
            if (reader_.Feed(b))
                return reader_.TakeFrame();
        }
        int64_t left = end - Now();
        if (fd_ < 0 || left <= 0)
            return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) != 1)
            return std::nullopt;
        uint8_t buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            return std::nullopt;
        buffered_.insert(buffered_.end(), buf, buf + n);
    }
}

std::optional<boardsim::Frame> RawClient::Exchange(const Bytes& payload, int timeoutMs) {
    if (!SendFrame(payload))
        return std::nullopt;
    return ReadFrame(timeoutMs);
}

// Joins the payloads of a multi-part reply, asking for each next part with a 0x00 frame. A
// three-part reply sends two follow-ups and sets *parts to 3. One lost frame or bad checksum fails
// the whole request.
std::optional<Bytes> RawClient::Request(const Bytes& payload, int* parts, int timeoutMs) {
    auto f = Exchange(payload, timeoutMs);
    if (!f || !f->checksumOk)
        return std::nullopt;
    Bytes all = f->payload;
    int n = 1;
    while (f->isPart) {
        f = Exchange(Bytes{0x00}, timeoutMs);
        if (!f || !f->checksumOk)
            return std::nullopt;
        all.insert(all.end(), f->payload.begin(), f->payload.end());
        ++n;
    }
    if (parts)
        *parts = n;
    return all;
}

// True once recv returns 0 or an error; received data is discarded. max(1, …) stops a deadline
// passed between the loop check and poll from giving a negative timeout, which would wait forever.
bool RawClient::PeerClosed(int timeoutMs) {
    int64_t end = Now() + timeoutMs;
    while (fd_ >= 0 && Now() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<int64_t>(1, end - Now()))) != 1)
            return false;
        uint8_t buf[512];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == ECONNRESET)
            reset_ = true;
        if (n <= 0)
            return true;
    }
    return false;
}

// Fields are split on 0x1D. A "$" field sets the section from the two hex digits after it, and
// only section 1 is read. Each record is a 4-digit hex type and address, plus 4 more for types 6,
// 18 and arrays, then the name: "000A0100Speed" gives type 10, address 256, name "Speed".
std::map<std::string, SymRec> ParseSymbolText(const std::string& text) {
    std::map<std::string, SymRec> out;
    int section = -1;
    std::size_t pos = 0;
    // Accepts only four hex digits: stoi stops at a non-hex character, so used falls below 4, and
    // throws when there are no digits at all.
    auto hex = [](const std::string& s, std::size_t at, int& v) {
        if (at + 4 > s.size())
            return false;
        try {
            std::size_t used = 0;
            v = std::stoi(s.substr(at, 4), &used, 16);
            return used == 4;
        } catch (const std::exception&) {
            return false;
        }
    };
    // pos may equal the size so a last field after the final separator is read. An empty field,
    // from two separators in a row, ends parsing. A repeated name keeps the later record.
    while (pos <= text.size()) {
        std::size_t end = text.find('\x1D', pos);
        std::string field = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() + 1 : end + 1;
        if (field.empty())
            break;
        if (field[0] == '$') {
            section = std::stoi(field.substr(1, 2), nullptr, 16);
            continue;
        }
        if (section != 1)
            continue;
        SymRec r;
        if (!hex(field, 0, r.type) || !hex(field, 4, r.address))
            continue;
        std::size_t nameAt = 8;
        if (r.type == 6 || r.type == 18 || IsArrayType(r.type)) {
            if (!hex(field, 8, r.extra))
                continue;
            nameAt = 12;
        }
        out[field.substr(nameAt)] = r;
    }
    return out;
}

// The reply must start with "ua"; the rest is the symbol text. Any failure gives an empty map.
std::map<std::string, SymRec> UploadSymbols(RawClient& c, std::string* text) {
    auto a = c.Request(B("UA"));
    if (!a || a->size() < 2 || (*a)[0] != 'u' || (*a)[1] != 'a')
        return {};
    std::string t(a->begin() + 2, a->end());
    if (text)
        *text = t;
    return ParseSymbolText(t);
}

// Big-endian, low 16 bits of v.
void Put16(Bytes& b, int v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

bool IsArrayType(int t) {
    return (t >= 13 && t <= 17) || (t >= 25 && t <= 29);
}

// After "R" come type and address, then extra for types 6 and 18, then index and count for arrays,
// each as 2 big-endian bytes.
Bytes ReadRequest(const SymRec& s, int index, int count) {
    Bytes r = B("R");
    Put16(r, s.type);
    Put16(r, s.address);
    if (s.type == 6 || s.type == 18)
        Put16(r, s.extra);
    if (IsArrayType(s.type)) {
        Put16(r, index);
        Put16(r, count);
    }
    return r;
}

// Array types are sent with a shifted code: 13..17 add 84 (13 becomes 97), and 25..29 add 78 (25
// becomes 103). The values follow the header unchanged.
Bytes WriteRequest(const SymRec& s, const Bytes& values, int index, int count) {
    Bytes r = B("W");
    bool array = IsArrayType(s.type);
    Put16(r, array ? s.type + (s.type < 25 ? 84 : 78) : s.type);
    Put16(r, s.address);
    if (s.type == 6 || s.type == 18)
        Put16(r, s.extra);
    if (array) {
        Put16(r, index);
        Put16(r, count);
    }
    r.insert(r.end(), values.begin(), values.end());
    return r;
}

// Throws when the server fails to start, so a test stops at construction instead of running with
// no server.
Emulator::Emulator(boardsim::ServerConfig cfg, boardsim::Board::TableProvider tables)
    : server(std::move(cfg), std::move(tables)) {
    std::string error;
    if (!server.Start(&error))
        throw std::runtime_error("emulator did not start: " + error);
}

// Port 0 on a listening socket lets the system pick a free port.
boardsim::ServerConfig Emulator::Config() {
    boardsim::ServerConfig c;
    c.port = 0;
    c.rebootDownMs = 1000;
    return c;
}

} // namespace bstest
