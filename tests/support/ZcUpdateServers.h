#pragma once
// Loopback servers for the update transfers: a small HTTP server (paths to bytes, a
// request log, faults per path) and a small passive FTP responder. Both bind 127.0.0.1
// only, on a port the system picks, and serve from a thread of their own so that a
// blocking fetch on another thread (or on the main thread) is answered.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zctest {

enum THttpFault {
    hfNone,
    hfNotFound, // 404
    hfCut,      // the full length announced, half the body sent, then closed
    hfStall,    // headers and the first bytes, then nothing until the server stops
    hfTrickle,  // the body in small pieces
};

class TLoopbackServer {
public:
    TLoopbackServer();
    virtual ~TLoopbackServer();
    int Port() const { return FPort; }
    QStringList Requests() const;
    // Ends stalled answers (the server keeps running).
    void ReleaseStalls();

protected:
    void Begin();
    void End();
    virtual void Serve(int Socket) = 0;
    void Log(const QString& Line);
    bool Stopping() const { return FStop.load(); }
    // Waits until ReleaseStalls or the server's end.
    void WaitForRelease();

private:
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    mutable std::mutex FLock;
    std::condition_variable FReleased;
    bool FRelease = false;
    QStringList FRequests;
};

class THttpFixture : public TLoopbackServer {
public:
    THttpFixture() { Begin(); }
    ~THttpFixture() override { End(); }
    // Path as requested ("/updates/zelvane.inf").
    void Put(const QString& Path, const QByteArray& Data, THttpFault Fault = hfNone);
    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

protected:
    void Serve(int Socket) override;

private:
    struct TEntry {
        QByteArray Data;
        THttpFault Fault = hfNone;
    };
    std::mutex FFilesLock;
    QMap<QString, TEntry> FFiles;
};

class TFtpFixture : public TLoopbackServer {
public:
    TFtpFixture(const QString& User, const QString& Password) : FUser(User), FPassword(Password) { Begin(); }
    ~TFtpFixture() override { End(); }
    // Full path from the root ("/pub/zelvane.inf").
    void Put(const QString& Path, const QByteArray& Data);

protected:
    void Serve(int Socket) override;

private:
    QString FUser;
    QString FPassword;
    std::mutex FFilesLock;
    QMap<QString, QByteArray> FFiles;
};

} // namespace zctest
