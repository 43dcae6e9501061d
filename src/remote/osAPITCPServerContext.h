#pragma once
// One client connection of the API server: its own thread reads request lines, serves
// them one after another and writes one reply line for each.

#include "osAPIRequests.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>

class TAPITCPEngineServer;
class TThreadWrapper;

// Benchmarks: called on the main thread as a handed-over handler starts, with the
// nanoseconds since its request line was complete. Null: nothing is measured.
void SetAPIHandOverProbe(std::function<void(int64_t Nanoseconds)> Probe);

class TAPITCPServerContext {
public:
    // A request line longer than this (without its line feed) ends the connection.
    static constexpr qsizetype MaxLineLength = 16 * 1024 * 1024;
    // Wait of one read, in milliseconds: how soon an idle connection sees its server end.
    // Each wait that runs out wakes the connection's thread for nothing, so it is as long as
    // a machine cycle.
    static constexpr int ReadWaitMs = 50;
    // A request line still without its line feed after this long (program clock) ends
    // its connection: connections are few, and a client that stalls mid-line would
    // hold one for good.
    static constexpr int64_t UnfinishedLineTimeoutMs = 10000;

    // Serves the accepted socket Descriptor on a new thread at once; its requests reach
    // the machine through Control. Server may be null (tests serve lines without a
    // server).
    TAPITCPServerContext(IMachineControl& Control, TAPITCPEngineServer* Server, qintptr Descriptor);
    ~TAPITCPServerContext();
    TAPITCPServerContext(const TAPITCPServerContext&) = delete;
    TAPITCPServerContext& operator=(const TAPITCPServerContext&) = delete;

    IMachineControl& Control() const { return FControl; }
    // Null when serving lines without a server.
    TAPITCPEngineServer* Server() const { return FServer; }

    // The group switches, copied from the server before every request.
    bool CmdCommandsBlockEnabled() const { return FCmdCommandsBlockEnabled.load(); }
    void SetCmdCommandsBlockEnabled(bool Value) { FCmdCommandsBlockEnabled = Value; }
    bool SetCommandsBlockEnabled() const { return FSetCommandsBlockEnabled.load(); }
    void SetSetCommandsBlockEnabled(bool Value) { FSetCommandsBlockEnabled = Value; }

    // One request line (line feed included or not) to its reply (without CR LF):
    // framing bytes removed, UTF-8 read, the group chosen, the handler run where it
    // belongs. Any thread.
    QByteArray ServeRequestLine(const QByteArray& Line);

    // Asks the thread to end (it closes the socket) and waits for it; on the main
    // thread the wait serves hand-overs.
    void TerminateAndWait();
    void Terminate();
    bool Finished() const;

    // A continuous jog that this connection started is running (released at close).
    std::atomic<bool> JogActive{false};

private:
    void Execute();
    QByteArray Dispatch(const TAPIRequestInfo& Info, TAPIArguments& Args);
    // Until the long commands asked so far have ended, or the connection is to end.
    void WaitForLongCommandsAskedBefore();

    IMachineControl& FControl;
    TAPITCPEngineServer* FServer;
    qintptr FDescriptor;
    std::atomic<bool> FCmdCommandsBlockEnabled{false};
    std::atomic<bool> FSetCommandsBlockEnabled{false};
    std::unique_ptr<TThreadWrapper> FThread;
};

// Runs Fn on the main thread for an API handler and answers its reply. Handlers never
// nest: a request handed over while another API handler runs on the main thread (in a
// compilation's wait or a dialog) waits until that one returns. Any exception of Fn
// answers {"res":false}.
QByteArray RunAPIHandlerOnMainThread(const std::function<QByteArray()>& Fn);

// Connections whose request waits for another API handler to leave the main thread
// (diagnostics and tests).
int APIRequestsWaitingForTheirTurn();

// Runs Work later on the main thread with the control of the request, after the reply is
// on its way (the long commands: analysis, load). The long commands run one at a time in
// the order they were asked. Work's failures are logged; a command still queued when the
// request's server goes is dropped. Main thread.
void RunAPILongCommand(const TAPIArguments& Args, std::function<void(IMachineControl& Control)> Work);
