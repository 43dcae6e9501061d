/*
 * Serves the board emulator over loopback TCP. Start opens the programming listener, an optional
 * user listener and control listener, a wake pipe and an optional discovery responder, and then
 * runs AcceptLoop on its own thread. Reboot, RefuseConnections and SetNeverAccept record a request
 * under stateMutex_ and bump requested_. The accept thread applies the request and raises
 * applied_, so the caller can wait for it to take effect. Each accepted connection gets a thread:
 * ServeBoard decodes frames, hands requests to the Board, sends answers in packet-sized parts and
 * injects transport faults, while ServeControl answers newline-terminated text commands. Stop
 * clears running_, wakes the loop and joins all threads.
 */
#include "BsServer.h"

#include "BsControl.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace boardsim {

namespace {

uint64_t SteadyMs() {
    using namespace std::chrono;
    // The steady clock is used so that downtime deadlines are unaffected by wall-clock changes.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SendAll(int fd, const uint8_t* data, std::size_t size) {
    // send may write only part of the buffer, so the loop continues until everything is out.
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. EINTR is retried, and any
    // other error or a zero-byte send returns false.
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The fault switches' corruptions.
constexpr uint8_t kLetterCaseBit = 0x20; // wrong echo: the first letter in the other case
constexpr std::size_t kOversizeLength = 220;

void CloseFd(int& fd) {
    // Resetting to -1 makes a second call on the same descriptor do nothing.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

Server::Server(ServerConfig config, Board::TableProvider tables)
    : config_(std::move(config)), board_(std::move(tables)), rebootDownMs_(config_.rebootDownMs) {
    // Saved board state is loaded before any listener opens, so the first client sees it.
    if (!config_.stateFile.empty()) {
        board_.SetStateFile(config_.stateFile);
        board_.LoadState();
    }
}

Server::~Server() {
    Stop();
}

// `port` is passed in and out: 0 asks the kernel for a free port, and getsockname writes the
// chosen port back.
bool Server::OpenListener(const std::string& host, int& port, int backlog, int& fdOut, std::string* error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        if (error)
            *error = "not an IPv4 address: " + host;
        return false;
    }
    // Only loopback addresses: the emulator never listens on a real network.
    if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        if (error)
            *error = "only loopback addresses (127.0.0.0/8) are served: " + host;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
        if (error)
            *error = host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    fdOut = fd;
    return true;
}

bool Server::Start(std::string* error) {
    // A second Start while running changes nothing.
    if (running_)
        return true;
    // The published ports are kept in members, so later reopens use the port first chosen even if
    // the configured one was 0.
    port_ = config_.port;
    if (!OpenListener(config_.host, port_, 16, listenFd_, error))
        return false;
    if (config_.userPort >= 0) {
        userPort_ = config_.userPort;
        if (!OpenListener(config_.host, userPort_, 16, userFd_, error)) {
            CloseFd(listenFd_);
            return false;
        }
    }
    if (config_.controlPort >= 0) {
        controlPort_ = config_.controlPort;
        if (!OpenListener(config_.host, controlPort_, 16, controlFd_, error)) {
            CloseFd(listenFd_);
            CloseFd(userFd_);
            return false;
        }
    }
    // The pipe is non-blocking, so Wake never blocks and the loop's drain read stops once the pipe
    // is empty. Each failure path closes whatever earlier steps opened.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = std::strerror(errno);
        CloseFd(listenFd_);
        CloseFd(userFd_);
        CloseFd(controlFd_);
        return false;
    }
    if (config_.discoveryPort >= 0) {
        // The first discovered board is this one: its serial number and hardware id,
        // answering from the board's own address.
        auto d = std::make_unique<Discovery>(config_.discoveryHost, config_.discoveryPort);
        Identity id = board_.GetIdentity();
        d->UpdateBoard(0, [&](DiscoveryBoard& b) {
            b.answerFrom = config_.host;
            b.serialNumber = int32_t(id.serialNumber);
            b.hardwareId = id.hardwareId;
            in_addr a{};
            if (::inet_pton(AF_INET, config_.host.c_str(), &a) == 1)
                std::memcpy(b.ip.data(), &a, 4);
            // This advertises port_, which is the port actually bound rather than a requested 0.
            b.sockets[1] = uint16_t(port_);
        });
        if (!d->Start(error)) {
            CloseFd(listenFd_);
            CloseFd(userFd_);
            CloseFd(controlFd_);
            CloseFd(wake_[0]);
            CloseFd(wake_[1]);
            return false;
        }
        discovery_ = std::move(d);
    }
    // running_ must be true before the thread starts, or AcceptLoop would exit at once.
    running_ = true;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void Server::Stop() {
    // exchange makes Stop run once, so the destructor's call after an explicit Stop does nothing.
    if (!running_.exchange(false))
        return;
    Wake();
    // The accept thread is joined before clients are reaped, so no new client can appear during
    // reaping.
    if (acceptThread_.joinable())
        acceptThread_.join();
    if (discovery_)
        discovery_->Stop();
    // This shuts down every client socket, so blocked client threads return and can be joined.
    ReapClients(true);
    CloseBoardListeners();
    CloseFd(controlFd_);
    for (int& fd : fillers_)
        CloseFd(fd);
    fillers_.clear();
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
}

void Server::Wake() {
    if (wake_[1] >= 0) {
        // One byte interrupts the accept loop's poll. If the pipe is full the write fails, and the
        // loop wakes anyway.
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
}

void Server::CloseBoardListeners() {
    CloseFd(listenFd_);
    CloseFd(userFd_);
}

bool Server::ReopenBoardListeners() {
    std::string err;
    // In never-accept mode the board listener reopens with a backlog of 0.
    int backlog = neverAccept_ ? 0 : 16;
    // The ports were chosen at start; locals keep the published numbers untouched.
    int port = port_, userPort = userPort_;
    if (listenFd_ < 0 && !OpenListener(config_.host, port, backlog, listenFd_, &err))
        return false;
    if (userPort >= 0 && userFd_ < 0 && !OpenListener(config_.host, userPort, 16, userFd_, &err))
        return false;
    return true;
}

// The socket is shut down rather than closed, so the serving thread notices and ReapClients closes
// the descriptor later. Control connections stay open.
void Server::DropClients() {
    std::lock_guard lock(clientsMutex_);
    for (auto& c : clients_)
        if (!c->control && c->fd >= 0)
            ::shutdown(c->fd, SHUT_RDWR);
}

// Finished clients are moved out under the lock and joined outside it, because a client thread
// takes clientsMutex_ as it ends and would otherwise never finish.
void Server::ReapClients(bool all) {
    std::list<std::unique_ptr<Client>> finished;
    {
        std::lock_guard lock(clientsMutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (all && (*it)->fd >= 0)
                ::shutdown((*it)->fd, SHUT_RDWR);
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->thread.joinable())
            c->thread.join();
        CloseFd(c->fd);
    }
}

// Only board and user connections still being served are counted.
int Server::ConnectionCount() const {
    std::lock_guard lock(clientsMutex_);
    int n = 0;
    for (const auto& c : clients_)
        if (!c->control && !c->done)
            ++n;
    return n;
}

void Server::Reboot(int downMs) {
    // The Board is reset first, then the accept loop is asked to close listeners for the downtime
    // and drop open connections.
    board_.Rebooted();
    {
        std::lock_guard lock(stateMutex_);
        downUntil_ = SteadyMs() + uint64_t(std::max(0, downMs));
        dropRequested_ = true;
        ++requested_;
    }
    WaitApplied();
}

void Server::RefuseConnections(int ms) {
    {
        std::lock_guard lock(stateMutex_);
        downUntil_ = SteadyMs() + uint64_t(std::max(0, ms));
        ++requested_;
    }
    WaitApplied();
}

void Server::SetNeverAccept(bool on) {
    {
        std::lock_guard lock(stateMutex_);
        neverAccept_ = on;
        ++requested_;
    }
    WaitApplied();
}

// Waiting on the accept thread itself would never be satisfied, so that case returns at once.
// Other callers wait at most 5 s for applied_ to reach their request count.
void Server::WaitApplied() {
    if (!running_ || std::this_thread::get_id() == acceptThread_.get_id())
        return;
    Wake();
    std::unique_lock lock(stateMutex_);
    uint64_t want = requested_;
    applied_cv_.wait_for(lock, std::chrono::seconds(5), [&] { return applied_ >= want || !running_; });
}

void Server::AcceptLoop() {
    while (running_) {
        {
            std::lock_guard lock(stateMutex_);
            // Requests made after this snapshot are not marked applied until the next pass.
            uint64_t seen = requested_;
            const bool down = SteadyMs() < downUntil_;
            // While down, the listeners stay closed, so connection attempts are refused.
            if (neverAccept_ != neverAcceptApplied_ || down) {
                // A change of the backlog needs a new listening socket.
                CloseBoardListeners();
                for (int& fd : fillers_)
                    CloseFd(fd);
                fillers_.clear();
                neverAcceptApplied_ = neverAccept_ && !down;
            }
            // Open connections go after the listeners, so that nobody who saw
            // the drop can still connect to the board that went away.
            if (dropRequested_) {
                dropRequested_ = false;
                DropClients();
            }
            // Listeners reopen on the first pass after the downtime ends.
            if (!down && listenFd_ < 0 && ReopenBoardListeners() && neverAccept_) {
                // Fill the (minimal) backlog with connections nobody accepts.
                neverAcceptApplied_ = true;
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_port = htons(uint16_t(port_));
                ::inet_pton(AF_INET, config_.host.c_str(), &addr.sin_addr);
                // The connects are non-blocking and their results are ignored, since they are left
                // pending by design.
                for (int i = 0; i < 3; ++i) {
                    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (fd < 0)
                        break;
                    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                    fillers_.push_back(fd);
                }
            }
            // applied_ only moves forward, to the request count seen at the top of this pass.
            applied_ = seen;
        }
        // The notify comes after the lock is released, so woken waiters can take it at once.
        applied_cv_.notify_all();

        pollfd fds[4];
        int n = 0;
        fds[n++] = {wake_[0], POLLIN, 0};
        int boardIdx = -1, userIdx = -1, controlIdx = -1;
        if (listenFd_ >= 0 && !neverAcceptApplied_) {
            boardIdx = n;
            fds[n++] = {listenFd_, POLLIN, 0};
        }
        if (userFd_ >= 0) {
            userIdx = n;
            fds[n++] = {userFd_, POLLIN, 0};
        }
        if (controlFd_ >= 0) {
            controlIdx = n;
            fds[n++] = {controlFd_, POLLIN, 0};
        }
        // The 20 ms timeout lets the end of a downtime be noticed without a wake.
        int r = ::poll(fds, nfds_t(n), 20);
        if (r > 0 && (fds[0].revents & POLLIN)) {
            char buf[64];
            // The whole pipe is drained, so several wakes count as one.
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        // Each ready listener accepts one connection per pass.
        auto acceptOn = [this](int idx, pollfd* f, bool control, PortKind kind) {
            if (idx < 0 || !(f[idx].revents & POLLIN))
                return;
            int fd = ::accept4(f[idx].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto c = std::make_unique<Client>();
            c->fd = fd;
            c->control = control;
            c->kind = kind;
            Client* raw = c.get();
            // The lock is held until `thread` is assigned, so ReapClients cannot take the client
            // before it has a thread to join.
            std::lock_guard lock(clientsMutex_);
            clients_.push_back(std::move(c));
            raw->thread = std::thread([this, raw] {
                if (raw->control)
                    ServeControl(raw);
                else
                    ServeBoard(raw);
                // `done` lets the next ReapClients(false) pass join and close this client.
                raw->done = true;
            });
        };
        if (r > 0) {
            acceptOn(boardIdx, fds, false, PortKind::Programming);
            acceptOn(userIdx, fds, false, PortKind::User);
            // Control connections are flagged by `control`. The kind only labels them.
            acceptOn(controlIdx, fds, true, PortKind::Programming);
        }
        ReapClients(false);
    }
    // A final notify releases any waiter, whose predicate now sees running_ false.
    applied_cv_.notify_all();
}

namespace {

// Sleeps in short slices so that a stopping server never waits long.
void Pause(int ms, const std::atomic<bool>& running) {
    // Slices of at most 5 ms let a stopping server end the pause early.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
}

} // namespace

void Server::ServeBoard(Client* c) {
    FrameReader reader;
    std::deque<Bytes> pending; // parts of a long answer still to send
    std::string pendingCommand;
    Faults pendingFaults;
    int partsSent = 0;
    // This collects the parts of a file upload until its final, non-part frame.
    Bytes fileData;
    bool open = true;

    // Sends one answer frame with the faults that apply; false when the
    // connection is to be closed. Only the first part of an answer carries the echo.
    auto sendFrame = [&](Bytes payload, bool isPart, bool firstPart, const Faults& f) -> bool {
        if (f.lateMs > 0)
            Pause(f.lateMs, running_);
        // The connection stays open, and the program sees no answer.
        if (f.noAnswer) {
            board_.CountWithheldAnswer();
            return true;
        }
        if (f.resetConnection) {
            // Closing with a zero linger time sends a reset instead of an orderly end.
            std::lock_guard lock(clientsMutex_);
            linger l{1, 0};
            ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(c->fd);
            c->fd = -1;
            return false;
        }
        // The echo's letter case is flipped, except on a refusal, whose first byte is
        // kRefusalMark.
        if (f.wrongEcho && firstPart && !payload.empty() && payload[0] != kRefusalMark)
            payload[0] = uint8_t(payload[0] ^ kLetterCaseBit);
        // Only a single-frame answer or the last part is padded.
        if (f.oversizeLength && !isPart)
            payload.resize(kOversizeLength, 0);
        Bytes wire = EncodeFrame(payload, isPart);
        // Flipping bits in the last byte corrupts the frame's trailing byte.
        if (f.badChecksum)
            wire.back() = uint8_t(wire.back() ^ 0x5A);
        if (f.garbageBytes > 0)
            wire.insert(wire.begin(), std::size_t(f.garbageBytes), uint8_t(0x55));
        // Half the frame is sent, then both directions are shut down, so the program reads a
        // truncated frame and then end of stream.
        if (f.closeMidFrame) {
            SendAll(c->fd, wire.data(), wire.size() / 2);
            ::shutdown(c->fd, SHUT_RDWR);
            return false;
        }
        if (f.answerTwice) {
            // The copy goes out in the same write as the answer, so it lies in the
            // program's socket before its next request however the threads are scheduled.
            const Bytes once = wire;
            wire.insert(wire.end(), once.begin(), once.end());
        }
        if (f.tornFrames) {
            // The frame goes out one byte per send with a gap of at least 1 ms between bytes.
            for (std::size_t i = 0; i < wire.size(); ++i) {
                if (!SendAll(c->fd, &wire[i], 1))
                    return false;
                Pause(std::max(1, f.tornGapMs), running_);
            }
            return true;
        }
        return SendAll(c->fd, wire.data(), wire.size());
    };

    auto sendNextPart = [&]() -> bool {
        if (pending.empty())
            return true;
        // Parts beyond the limit are dropped, and the connection stays open.
        if (pendingFaults.cutMultiPartAfter >= 0 && partsSent >= pendingFaults.cutMultiPartAfter) {
            pending.clear(); // the rest of the answer never comes
            return true;
        }
        Bytes part = std::move(pending.front());
        pending.pop_front();
        const bool first = partsSent++ == 0;
        // Every part except the last is flagged as a part, which signals that more can be
        // requested.
        return sendFrame(std::move(part), !pending.empty(), first, pendingFaults);
    };

    auto handleFrame = [&](Frame f) -> bool {
        // A checksum failure is logged and nothing is sent back.
        if (!f.checksumOk) {
            board_.LogDropped(f.payload, "checksum", c->kind);
            return true; // a real board drops it; the program times out
        }
        if (f.isPart) {
            // A file in parts: each part is acknowledged with an empty frame.
            fileData.insert(fileData.end(), f.payload.begin(), f.payload.end());
            LogEntry e;
            e.port = c->kind;
            e.command = "";
            e.count = int(f.payload.size());
            e.request = f.payload;
            board_.AddLog(std::move(e));
            Bytes ack = board_.FilePartAnswer();
            // A non-empty answer to a part is an error, so the upload collected so far is
            // discarded.
            if (!ack.empty())
                fileData.clear(); // the sender gives up at an error answer
            Bytes wire = EncodeFrame(ack);
            return SendAll(c->fd, wire.data(), wire.size());
        }
        Bytes request = std::move(f.payload);
        bool wholeFile = false;
        // The final frame completes the upload, which is then handled as one file.
        if (!fileData.empty()) {
            fileData.insert(fileData.end(), request.begin(), request.end());
            request = std::move(fileData);
            fileData.clear();
            wholeFile = true;
        }
        // A one-byte continuation request sends the next part of the pending answer after that
        // command's latency. With nothing pending it is handled as a new command.
        if (request.size() == 1 && request[0] == kContinuationRequest && !pending.empty()) {
            LogEntry e;
            e.port = c->kind;
            e.command = "";
            e.request = request;
            board_.AddLog(std::move(e));
            Pause(board_.LatencyFor(pendingCommand), running_);
            return sendNextPart();
        }
        pending.clear(); // a new command drops what was left of the last answer
        Answer a = wholeFile ? board_.HandleFile(request, c->kind) : board_.Handle(request, c->kind);
        Pause(board_.LatencyFor(a.command), running_);
        pendingCommand = a.command;
        // The faults are taken once per answer and apply to all its parts.
        pendingFaults = board_.TakeTransportFaults(a.command, a.symbol);
        partsSent = 0;
        const Bytes& p = a.payload;
        // An empty answer still sends one empty frame.
        if (p.empty()) {
            pending.push_back({});
        } else {
            // The payload is cut into kPacketSize chunks, and the last chunk may be shorter.
            for (std::size_t at = 0; at < p.size(); at += kPacketSize)
                pending.emplace_back(p.begin() + long(at),
                                     p.begin() + long(std::min(p.size(), at + kPacketSize)));
        }
        bool ok = sendNextPart();
        // The answer goes out before the reboot, and returning false ends this connection.
        if (a.reboot) {
            pending.clear();
            Reboot(rebootDownMs_);
            return false;
        }
        return ok;
    };

    uint8_t buf[4096];
    while (running_ && open) {
        pollfd p{c->fd, POLLIN, 0};
        // The 50 ms poll lets the loop notice running_ turning false.
        int r = ::poll(&p, 1, 50);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        // Bytes are fed one at a time, and feeding stops as soon as a handler closes the
        // connection.
        for (ssize_t i = 0; i < n && open; ++i)
            if (reader.Feed(buf[i]))
                open = handleFrame(reader.TakeFrame());
    }
    // The lock pairs with the reset fault's close. After that close fd is -1 and is skipped.
    std::lock_guard lock(clientsMutex_);
    if (c->fd >= 0)
        ::shutdown(c->fd, SHUT_RDWR);
}

void Server::ServeControl(Client* c) {
    std::string line;
    char buf[4096];
    while (running_) {
        pollfd p{c->fd, POLLIN, 0};
        int r = ::poll(&p, 1, 50);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        // Received bytes accumulate until a full line arrives, and a single recv can hold several
        // lines.
        line.append(buf, std::size_t(n));
        std::size_t nl;
        while ((nl = line.find('\n')) != std::string::npos) {
            std::string one = line.substr(0, nl);
            line.erase(0, nl + 1);
            // CRLF line endings are accepted.
            if (!one.empty() && one.back() == '\r')
                one.pop_back();
            // Blank lines get no reply.
            if (one.find_first_not_of(" \t") == std::string::npos)
                continue;
            std::string reply = Control(one) + "\n";
            if (!SendAll(c->fd, reinterpret_cast<const uint8_t*>(reply.data()), reply.size()))
                return;
        }
        // An unfinished line longer than 1 MiB closes the connection.
        if (line.size() > (1u << 20))
            break; // no line is that long
    }
}

std::string Server::Control(const std::string& line) {
    return HandleControlLine(*this, line);
}

} // namespace boardsim
