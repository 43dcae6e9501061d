// Input that is already waiting before a request (a late duplicate of the previous
// answer) is dropped, so it is never taken for the new request's answer. The peer is
// a tiny loopback server of the test's own that answers every request twice, the
// second copy only after the first exchange has ended.

#include "osTCPBin01.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers each request with its command letters in lower case followed by its data,
// then, when the test says so, with the same frame again.
class DoubleAnswerServer {
public:
    DoubleAnswerServer() {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(FListen, 1) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~DoubleAnswerServer() {
        {
            std::lock_guard<std::mutex> g(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        if (FListen >= 0)
            ::shutdown(FListen, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> g(FMutex);
            if (FPeer >= 0)
                ::shutdown(FPeer, SHUT_RDWR);
        }
        if (FThread.joinable())
            FThread.join();
        if (FPeer >= 0)
            ::close(FPeer);
        if (FListen >= 0)
            ::close(FListen);
    }
    int Port() const { return FPort; }
    // The client's local port, once a connection has been accepted.
    int ClientPort() {
        std::unique_lock<std::mutex> g(FMutex);
        FChanged.wait_for(g, std::chrono::seconds(5), [this] { return FClientPort != 0; });
        return FClientPort;
    }
    // Lets the duplicate of the last answer go and waits until it is written; its size.
    int SendDuplicate() {
        std::unique_lock<std::mutex> g(FMutex);
        FDuplicateWanted = true;
        FChanged.notify_all();
        FChanged.wait_for(g, std::chrono::seconds(5), [this] { return !FDuplicateWanted || FStop; });
        return FDuplicateWanted ? -1 : int(FLastAnswer.size());
    }

private:
    bool ReadByte(uint8_t& b) { return ::recv(FPeer, &b, 1, MSG_WAITALL) == 1; }
    // One request frame's payload (our requests carry no 0xAA byte).
    std::optional<QByteArray> ReadRequest() {
        uint8_t b = 0, len = 0;
        do {
            if (!ReadByte(b))
                return std::nullopt;
        } while (b != 0xAA);
        if (!ReadByte(len))
            return std::nullopt;
        QByteArray payload;
        for (int i = 0; i < len; ++i) {
            if (!ReadByte(b))
                return std::nullopt;
            payload.append(char(b));
        }
        if (!ReadByte(b)) // checksum
            return std::nullopt;
        return payload;
    }
    bool Write(const QByteArray& frame) {
        return ::send(FPeer, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
    }
    void Serve() {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(FListen, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        {
            std::lock_guard<std::mutex> g(FMutex);
            FPeer = fd;
            FClientPort = fd >= 0 ? ntohs(peer.sin_port) : -1;
        }
        FChanged.notify_all();
        while (fd >= 0) {
            std::optional<QByteArray> request = ReadRequest();
            if (!request)
                return;
            QByteArray answer = *request;
            // The command letters come back in lower case, the data as they were.
            for (qsizetype i = 0; i < answer.size() && answer[i] >= 'A' && answer[i] <= 'Z'; ++i)
                answer[i] = char(answer[i] - 'A' + 'a');
            const QByteArray frame = tcpbin01::BuildFrame(answer, false);
            if (!Write(frame))
                return;
            std::unique_lock<std::mutex> g(FMutex);
            FLastAnswer = frame;
            FChanged.wait(g, [this] { return FDuplicateWanted || FStop; });
            if (FStop || !Write(frame))
                return;
            FDuplicateWanted = false;
            FChanged.notify_all();
        }
    }

    int FListen = -1;
    int FPeer = -1;
    int FPort = 0;
    int FClientPort = 0;
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FDuplicateWanted = false;
    bool FStop = false;
    QByteArray FLastAnswer;
};

// This process's socket whose local end is 127.0.0.1:Port.
int SocketWithLocalPort(int Port) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent* e = ::readdir(dir)) {
        const int fd = ::atoi(e->d_name);
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        if (fd > 2 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
            addr.sin_family == AF_INET && ntohs(addr.sin_port) == Port &&
            addr.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            sockaddr_in remote{};
            socklen_t rlen = sizeof remote;
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &rlen) == 0) {
                found = fd;
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

// Waits until at least Count bytes are readable on Fd (without reading them).
bool WaitUntilPending(int Fd, int Count) {
    for (int round = 0; round < 500; ++round) {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            int pending = 0;
            if (::ioctl(Fd, FIONREAD, &pending) == 0 && pending >= Count)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(StaleInput, LateDuplicateAnswerIsDroppedBeforeTheNextRequest) {
    DoubleAnswerServer server;
    ASSERT_GT(server.Port(), 0);
    TTCPBin01 engine;
    engine.SetTCPHost(QStringLiteral("127.0.0.1"));
    engine.SetTCPPort(server.Port());
    ASSERT_EQ(engine.OpenConnection(), 0);
    const int client = SocketWithLocalPort(server.ClientPort());
    ASSERT_GE(client, 0);

    // The drain before a request, and the drain of an explicit flush.
    struct Step {
        const char* arguments;
        bool flushFirst;
    };
    const Step steps[] = {{"01", false}, {"02", false}, {"03", true}, {"04", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.arguments);
        if (s.flushFirst) {
            EXPECT_EQ(engine.FlushInput(), int(engine.MessageInfo().RawInputBuffer.size()));
        }
        ASSERT_EQ(engine.SendString(QStringLiteral("IB"), QString::fromLatin1(s.arguments)), 0);
        EXPECT_EQ(engine.TargetAnswer().toStdString(), std::string("ib") + s.arguments);
        // The duplicate lies complete in the socket before the next request goes out.
        const int size = server.SendDuplicate();
        ASSERT_GT(size, 0);
        ASSERT_TRUE(WaitUntilPending(client, size));
    }
}
