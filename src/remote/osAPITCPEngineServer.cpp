#include "osAPITCPEngineServer.h"

#include "osAPITCPServerContext.h"
#include "osExceptionUtils.h"
#include "osRemoteLog.h"
#include "osTranslate.h"

#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>

#include <unistd.h>

// Hands each accepted descriptor to the engine server before any socket object is made
// on the main thread: the connection's own thread makes it.
class TAPITCPListener : public QTcpServer {
public:
    explicit TAPITCPListener(TAPITCPEngineServer& Owner) : FOwner(Owner) {}

protected:
    void incomingConnection(qintptr Descriptor) override { FOwner.IncomingConnection(Descriptor); }

private:
    TAPITCPEngineServer& FOwner;
};

TAPITCPEngineServer::TAPITCPEngineServer(IMachineControl& Control)
    : FControl(Control), FListener(std::make_unique<TAPITCPListener>(*this)) {}

TAPITCPEngineServer::~TAPITCPEngineServer() {
    try {
        SetActive(false);
    } catch (...) {
        qCWarning(lcRemote).noquote()
            << "TAPITCPEngineServer::~TAPITCPEngineServer:" << CurrentExceptionText();
    }
}

bool TAPITCPEngineServer::Active() const {
    return FListener->isListening();
}

void TAPITCPEngineServer::SetActive(bool Value) {
    if (Value == Active())
        return;
    if (Value) {
        // 0 takes any free port; nothing outside 16 bits is cut down to another port.
        if (FPort < 0 || FPort > 65535)
            throw EException(ZTr("The API server cannot listen on 127.0.0.1:%1: not a TCP port").arg(FPort));
        if (!FListener->listen(QHostAddress::LocalHost, quint16(FPort)))
            throw EException(ZTr("The API server cannot listen on 127.0.0.1:%1: %2")
                                 .arg(FPort)
                                 .arg(FListener->errorString()));
        qCInfo(lcRemote) << "API server listening on 127.0.0.1 port" << FListener->serverPort();
        return;
    }
    FListener->close();
    CloseConnections();
    qCInfo(lcRemote) << "API server stopped";
}

int TAPITCPEngineServer::Port() const {
    return Active() ? int(FListener->serverPort()) : FPort;
}

void TAPITCPEngineServer::SetPort(int Value) {
    if (!Active())
        FPort = Value;
}

int TAPITCPEngineServer::ConnectionCount() {
    ReapFinishedConnections();
    return int(FConnections.size());
}

void TAPITCPEngineServer::IncomingConnection(qintptr Descriptor) {
    ReapFinishedConnections();
    if (int(FConnections.size()) >= MaxConnections) {
        qCWarning(lcRemote) << "API server: a connection beyond" << MaxConnections << "was closed";
        ::close(int(Descriptor));
        return;
    }
    FConnections.push_back(std::make_unique<TAPITCPServerContext>(FControl, this, Descriptor));
}

void TAPITCPEngineServer::ReapFinishedConnections() {
    // A finished context's thread has returned: freeing it only reaps the thread.
    std::erase_if(FConnections, [](const std::unique_ptr<TAPITCPServerContext>& c) { return c->Finished(); });
}

void TAPITCPEngineServer::CloseConnections() {
    for (auto& connection : FConnections)
        connection->Terminate();
    // Each wait serves the main-thread hand-overs, so a connection waiting on one ends.
    for (auto& connection : FConnections)
        connection->TerminateAndWait();
    FConnections.clear();
}

std::unique_ptr<IAPITCPEngineServer> CreateAPITCPEngineServerInstance(IMachineControl& Control) {
    return std::make_unique<TAPITCPEngineServer>(Control);
}
