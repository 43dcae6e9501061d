#pragma once
// The API server as the central manager sees it. The server lives in a higher folder
// (src/remote); the program installs the factory that makes it, so the manager owns it
// without including anything of that folder.

#include <functional>
#include <memory>

// The manager's machine control (src/manager); the core only passes it through to the
// server, which hands it to every request.
class IMachineControl;

class IAPITCPEngineServer {
public:
    virtual ~IAPITCPEngineServer() = default;

    // Whether the server listens. Setting true starts listening on 127.0.0.1 at Port
    // and raises EException when the port cannot be bound; setting false closes every
    // connection and waits for their threads.
    virtual bool Active() const = 0;
    virtual void SetActive(bool Value) = 0;
    // Taken only while the server does not listen.
    virtual int Port() const = 0;
    virtual void SetPort(int Value) = 0;
    // The "cmd" and "set" groups; read by every connection before each request.
    virtual bool CmdCommandsBlockEnabled() const = 0;
    virtual void SetCmdCommandsBlockEnabled(bool Value) = 0;
    virtual bool SetCommandsBlockEnabled() const = 0;
    virtual void SetSetCommandsBlockEnabled(bool Value) = 0;
    // Stored only: connections are always plain TCP.
    virtual bool TSLEnabled() const = 0;
    virtual void SetTSLEnabled(bool Value) = 0;
};

// Makes a server that commands and reads the machine through Control, which outlives it.
using TAPITCPEngineServerFactory =
    std::function<std::unique_ptr<IAPITCPEngineServer>(IMachineControl& Control)>;

// Installed once by the program (and by tests); null removes it.
void SetAPITCPEngineServerFactory(TAPITCPEngineServerFactory Factory);
// A new inactive server on Control, or null when no factory is installed.
std::unique_ptr<IAPITCPEngineServer> CreateAPITCPEngineServer(IMachineControl& Control);
