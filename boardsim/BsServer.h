#pragma once
// The emulator on the network: the board port (and an optional user port), one
// thread per client with its own frame reader, and a JSON-lines control port.
// Listeners bind the configured loopback address only.

#include "BsBoard.h"
#include "BsDiscovery.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace boardsim {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 5001;         // 0: any free port
    int userPort = -1;       // -1: no user port; 0: any free port
    int controlPort = -1;    // -1: no control port; 0: any free port
    std::string stateFile;   // keeps the parameter set across runs
    int rebootDownMs = 2000; // how long a reset board refuses connections
    // UDP discovery: -1 off, 0 any free port; the address must be a loopback one.
    int discoveryPort = -1;
    std::string discoveryHost = "127.255.255.255";
};

class Server {
public:
    explicit Server(ServerConfig config = {}, Board::TableProvider tables = Board::DefaultTables());
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    int Port() const { return port_; }
    int UserPort() const { return userPort_; }
    int ControlPort() const { return controlPort_; }
    const std::string& Host() const { return config_.host; }
    Board& board() { return board_; }
    // The discovery listener, or null when it is off.
    Discovery* discovery() { return discovery_.get(); }

    // Drops every connection and refuses new ones for downMs, then comes back
    // (the same ports); the board restarts its application.
    void Reboot(int downMs);
    // Refuses new connections for ms; open connections stay.
    void RefuseConnections(int ms);
    // The board port stops accepting and its backlog is filled, so that new
    // connection attempts hang until the client's own time-out.
    void SetNeverAccept(bool on);
    int ConnectionCount() const;
    // How long a board reset by "GZ" refuses connections.
    void SetRebootDownMs(int ms) { rebootDownMs_ = ms; }
    int RebootDownMs() const { return rebootDownMs_; }

    // One control line (JSON object) to its reply line; the control port calls it.
    std::string Control(const std::string& line);

private:
    struct Client {
        int fd = -1;
        bool control = false;
        PortKind kind = PortKind::Programming;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    bool OpenListener(const std::string& host, int& port, int backlog, int& fdOut, std::string* error);
    void AcceptLoop();
    void ServeBoard(Client* c);
    void ServeControl(Client* c);
    void CloseBoardListeners();
    bool ReopenBoardListeners();
    void DropClients();
    void ReapClients(bool all);
    void Wake();
    void WaitApplied();

    ServerConfig config_;
    Board board_;
    std::unique_ptr<Discovery> discovery_;
    std::atomic<bool> running_{false};
    std::atomic<int> rebootDownMs_{2000};
    int port_ = 0;
    int userPort_ = -1;
    int controlPort_ = -1;
    int listenFd_ = -1;
    int userFd_ = -1;
    int controlFd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread acceptThread_;

    mutable std::mutex clientsMutex_;
    std::list<std::unique_ptr<Client>> clients_;

    std::mutex stateMutex_;  // listener state below
    uint64_t downUntil_ = 0; // board listeners closed until then (steady ms)
    bool dropRequested_ = false;
    bool neverAccept_ = false;
    bool neverAcceptApplied_ = false;
    std::vector<int> fillers_;
    uint64_t requested_ = 0; // listener changes asked for
    uint64_t applied_ = 0;   // ... and carried out by the accept thread
    std::condition_variable applied_cv_;
};

} // namespace boardsim
