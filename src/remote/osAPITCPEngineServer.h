#pragma once
// The API server: listens on 127.0.0.1 only and gives each accepted connection a
// thread of its own (TAPITCPServerContext), whose requests reach the machine through the
// control the server was made with. Main thread only.

#include "osIAPITCPEngineServer.h"

#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

class TAPITCPListener;
class TAPITCPServerContext;

class TAPITCPEngineServer : public IAPITCPEngineServer {
public:
    // Connections served at once; a further one is closed at once.
    static constexpr int MaxConnections = 8;

    // Control outlives the server (the manager owns both).
    explicit TAPITCPEngineServer(IMachineControl& Control);
    ~TAPITCPEngineServer() override;

    bool Active() const override;
    void SetActive(bool Value) override;
    // While listening: the port listened on (also when 0 asked for any free port).
    int Port() const override;
    void SetPort(int Value) override;
    bool CmdCommandsBlockEnabled() const override { return FCmdCommandsBlockEnabled.load(); }
    void SetCmdCommandsBlockEnabled(bool Value) override { FCmdCommandsBlockEnabled = Value; }
    bool SetCommandsBlockEnabled() const override { return FSetCommandsBlockEnabled.load(); }
    void SetSetCommandsBlockEnabled(bool Value) override { FSetCommandsBlockEnabled = Value; }
    bool TSLEnabled() const override { return FTSLEnabled; }
    void SetTSLEnabled(bool Value) override { FTSLEnabled = Value; }

    // Connections whose thread still runs.
    int ConnectionCount();

    IMachineControl& Control() const { return FControl; }
    // The context of the long commands queued on the main thread: a command still queued
    // when the server goes is dropped, so none runs on a control that is gone.
    QObject& LongCommandOwner() { return FLongCommandOwner; }

private:
    friend class TAPITCPListener;
    void IncomingConnection(qintptr Descriptor);
    void ReapFinishedConnections();
    void CloseConnections();

    IMachineControl& FControl;
    QObject FLongCommandOwner;
    std::unique_ptr<TAPITCPListener> FListener;
    std::vector<std::unique_ptr<TAPITCPServerContext>> FConnections;
    int FPort = 8000;
    std::atomic<bool> FCmdCommandsBlockEnabled{false};
    std::atomic<bool> FSetCommandsBlockEnabled{false};
    bool FTSLEnabled = false;
};

// The factory the program installs for the central manager.
std::unique_ptr<IAPITCPEngineServer> CreateAPITCPEngineServerInstance(IMachineControl& Control);
