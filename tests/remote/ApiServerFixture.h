#pragma once
// The central manager with its API server listening on a free loopback port (the manager
// hands the server itself as the machine control), and a blocking client whose calls run on a thread of their
// own while the test's (main) thread serves the event loop and the hand-overs.

#include "MachineImageFixture.h"

#include "osAPITCPEngineServer.h"
#include "osIGCodeEditor.h"
#include "osProgramSettings.h"

#include <QHostAddress>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>

namespace apitest {

// Runs Fn on another thread and pumps the main thread's events until it returns.
template <class F> auto OffMainThread(F Fn) -> decltype(Fn()) {
    auto future = std::async(std::launch::async, std::move(Fn));
    zctest::WaitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                      30000);
    return future.get();
}

// A plain blocking TCP client; every call blocks, so tests call it through
// OffMainThread (or from a thread of their own).
class TClient {
public:
    TClient() = default;
    ~TClient() { Close(); }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool Connect(int Port, const char* Address = "127.0.0.1") {
        Close();
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (FSocket < 0)
            return false;
        timeval timeout{10, 0};
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(Port));
        ::inet_pton(AF_INET, Address, &addr.sin_addr);
        return ::connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    bool Send(const std::string& Bytes) {
        size_t sent = 0;
        while (sent < Bytes.size()) {
            const ssize_t n = ::send(FSocket, Bytes.data() + sent, Bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }
    // The next reply line with its CR LF; empty when the connection ended first (or
    // nothing came for 10 s).
    std::string ReadLine() {
        for (;;) {
            const size_t lf = FBuffer.find('\n');
            if (lf != std::string::npos) {
                std::string line = FBuffer.substr(0, lf + 1);
                FBuffer.erase(0, lf + 1);
                return line;
            }
            char chunk[4096];
            const ssize_t n = ::recv(FSocket, chunk, sizeof chunk, 0);
            if (n <= 0)
                return std::string();
            FBuffer.append(chunk, size_t(n));
        }
    }
    // True when the server closed the connection: recv reads its end, or a reset when
    // the server dropped unread bytes. False when a byte came or nothing for 10 s.
    bool ClosedByPeer() {
        if (!FBuffer.empty())
            return false;
        char c;
        const ssize_t n = ::recv(FSocket, &c, 1, 0);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    std::string Exchange(const std::string& Request) { return Send(Request) ? ReadLine() : std::string(); }
    void Close() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
        FBuffer.clear();
    }

private:
    int FSocket = -1;
    std::string FBuffer;
};

// Base: ManagerBoardTest (board not connected) or MachineImageTest (connected, the
// monitor image written by the test).
template <class Base> class ApiServerTestOn : public Base {
public:
    using Base::manager;
    using Base::seam;

    void BeforeModules() override { SetAPITCPEngineServerFactory(CreateAPITCPEngineServerInstance); }
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(StartServer());
    }
    // A port nothing listens on now: the setting takes only a real port.
    static int FreeLoopbackPort() {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return int(probe.serverPort());
    }
    // The manager's server listening (again, for a manager made anew), its port in port.
    void StartServer() {
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.APIServerListenPort = FreeLoopbackPort();
        settings.APIServerCmdCommandsGroupEnabled = CmdGroup();
        settings.APIServerSetCommandsGroupEnabled = SetGroup();
        ASSERT_NE(manager->APITCPEngineServer(), nullptr);
        ASSERT_TRUE(manager->APITCPEngineServerStart());
        port = manager->APITCPEngineServer()->Port();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        if (manager && manager->APITCPEngineServer())
            manager->APITCPEngineServer()->SetActive(false);
        Base::TearDown();
        SetAPITCPEngineServerFactory(nullptr);
    }
    virtual bool CmdGroup() const { return true; }
    virtual bool SetGroup() const { return true; }

    // One request on a new connection, its reply line.
    std::string Ask(const std::string& Request) {
        return OffMainThread([this, Request] {
            TClient client;
            return client.Connect(port) ? client.Exchange(Request) : std::string("no connection");
        });
    }

    int port = 0;
};

using ApiServerTest = ApiServerTestOn<ManagerBoardTest>;
// A program text without a window, as the manager's active editor.
class TTestEditor final : public TTextGCodeEditor {};
using ApiMachineTest = ApiServerTestOn<MachineImageTest>;

} // namespace apitest
