/*
 * Begin binds a loopback listener and starts a thread that polls it, handing each accepted
 * connection to the subclass's Serve and closing it afterwards. Serve parses lines with ReadLine,
 * records requests through Log under FLock, and looks files up under its own lock, since Put runs
 * on the test's thread. End sets the stop flag, wakes a stalled answer, joins the thread and
 * closes the listener. Each derived destructor calls End so that the thread stops while the
 * derived Serve still exists.
 */
#include "ZcUpdateServers.h"

#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace zctest {

namespace {

// Returns the listening socket and stores its port, or returns -1 with Port left unchanged when
// bind or listen fails.
int ListenLoopback(int* Port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    a.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *Port = ntohs(a.sin_port);
    return s;
}

// Loops because send may take fewer bytes than offered. MSG_NOSIGNAL turns a peer that has closed
// into an error instead of SIGPIPE. Zero or an error answers false.
bool SendAll(int S, const QByteArray& Data) {
    qsizetype sent = 0;
    while (sent < Data.size()) {
        const ssize_t n =
            ::send(S, Data.constData() + sent, static_cast<size_t>(Data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// One line (without CR LF); false at the end of the stream.
bool ReadLine(int S, QByteArray& Line, QByteArray& Buffer) {
    // Buffer keeps what follows the newline across calls, so two lines from one recv are handed
    // out one at a time. For example, "A\r\nB\r\n" gives "A" and keeps "B\r\n". A partial line at
    // the end of the stream is dropped.
    for (;;) {
        const qsizetype nl = Buffer.indexOf('\n');
        if (nl >= 0) {
            Line = Buffer.left(nl);
            if (Line.endsWith('\r'))
                Line.chop(1);
            Buffer.remove(0, nl + 1);
            return true;
        }
        char chunk[4096];
        const ssize_t n = ::recv(S, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        Buffer.append(chunk, n);
    }
}

} // namespace

TLoopbackServer::TLoopbackServer() = default;
TLoopbackServer::~TLoopbackServer() = default;

void TLoopbackServer::Begin() {
    FListen = ListenLoopback(&FPort);
    FThread = std::thread([this] {
        while (!FStop.load()) {
            pollfd p{FListen, POLLIN, 0};
            // The 20 ms timeout bounds how long the loop takes to see FStop.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            // One client at a time: the update fetches one file after the other.
            Serve(c);
            ::close(c);
        }
    });
}

void TLoopbackServer::End() {
    // Stop first, then release under the lock: WaitForRelease's predicate also checks FStop, and
    // the notify wakes it reliably before the join.
    FStop = true;
    ReleaseStalls();
    if (FThread.joinable())
        FThread.join();
    // FListen is -1 when the listener could not be made.
    if (FListen >= 0)
        ::close(FListen);
}

// Copied under the lock because the server thread appends concurrently.
QStringList TLoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FRequests;
}

void TLoopbackServer::Log(const QString& Line) {
    std::lock_guard<std::mutex> lock(FLock);
    FRequests.append(Line);
}

void TLoopbackServer::ReleaseStalls() {
    std::lock_guard<std::mutex> lock(FLock);
    // Never reset, so after one release every later hfStall answer returns without waiting.
    FRelease = true;
    FReleased.notify_all();
}

void TLoopbackServer::WaitForRelease() {
    std::unique_lock<std::mutex> lock(FLock);
    FReleased.wait(lock, [this] { return FRelease || FStop.load(); });
}

void THttpFixture::Put(const QString& Path, const QByteArray& Data, THttpFault Fault) {
    std::lock_guard<std::mutex> lock(FFilesLock);
    FFiles[Path] = {Data, Fault};
}

void THttpFixture::Serve(int S) {
    QByteArray buffer, line;
    // One request per connection; Qt opens another for the next.
    if (!ReadLine(S, line, buffer))
        return;
    const QList<QByteArray> parts = line.split(' ');
    // "GET /a HTTP/1.1" gives the path "/a"; missing parts give empty strings.
    const QString path = QString::fromUtf8(parts.value(1));
    Log(QString::fromUtf8(parts.value(0)) + QLatin1Char(' ') + path);
    // Headers are skipped up to the blank line; a request body is never read.
    while (ReadLine(S, line, buffer) && !line.isEmpty()) {
    }
    TEntry e;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(FFilesLock);
        // Both lookups share one lock so that found and e agree.
        found = FFiles.contains(path);
        e = FFiles.value(path);
    }
    if (!found || e.Fault == hfNotFound) {
        SendAll(S, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    // The full length is announced even for the cut, stall and trickle faults.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            QByteArray::number(e.Data.size()) + "\r\nConnection: close\r\n\r\n";
    if (!SendAll(S, head))
        return;
    switch (e.Fault) {
    case hfCut:
        // For example, 1000 bytes sends 500, then the loop closes the connection.
        SendAll(S, e.Data.left(e.Data.size() / 2));
        return;
    case hfStall:
        // For example, 1000 bytes sends 16 and 10 bytes sends 5. The wait blocks the server
        // thread, so no other connection is accepted meanwhile.
        SendAll(S, e.Data.left(qMin<qsizetype>(16, e.Data.size() / 2)));
        WaitForRelease();
        return;
    case hfTrickle:
        for (qsizetype i = 0; i < e.Data.size() && !Stopping(); i += 1024) {
            if (!SendAll(S, e.Data.mid(i, 1024)))
                return;
            // A slow link: the receiver sees the file in many pieces.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return;
    default:
        SendAll(S, e.Data);
    }
}

void TFtpFixture::Put(const QString& Path, const QByteArray& Data) {
    std::lock_guard<std::mutex> lock(FFilesLock);
    FFiles[Path] = Data;
}

void TFtpFixture::Serve(int S) {
    QByteArray buffer, line;
    // The directory and the login state are per connection; each new connection starts at "/"
    // logged out.
    QString dir = QStringLiteral("/");
    QString user;
    bool loggedIn = false;
    int dataListen = -1;
    const auto reply = [&](const QByteArray& Text) { return SendAll(S, Text + "\r\n"); };
    reply("220 loopback FTP fixture");
    while (!Stopping() && ReadLine(S, line, buffer)) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
        const QString arg = blank < 0 ? QString() : QString::fromUtf8(line.mid(blank + 1));
        // The password is never written to the request log either.
        Log(verb == "PASS" ? QStringLiteral("PASS") : QString::fromUtf8(line));
        if (verb == "USER") {
            user = arg;
            reply("331 password please");
        } else if (verb == "PASS") {
            // A PASS without an earlier USER compares an empty user name.
            loggedIn = user == FUser && arg == FPassword;
            reply(loggedIn ? "230 logged in" : "530 login incorrect");
        } else if (!loggedIn) {
            reply("530 not logged in");
        } else if (verb == "PWD") {
            reply("257 \"" + dir.toUtf8() + "\"");
        } else if (verb == "CWD") {
            // The folder's existence is not checked. For example, "/pub" with "../x" becomes "/x".
            dir = QDir::cleanPath(arg.startsWith(QLatin1Char('/')) ? arg : dir + QLatin1Char('/') + arg);
            reply("250 ok");
        } else if (verb == "TYPE") {
            reply("200 ok");
        } else if (verb == "EPSV" || verb == "PASV") {
            // Only one data listener at a time; a new passive command replaces the previous one.
            if (dataListen >= 0)
                ::close(dataListen);
            int port = 0;
            dataListen = ListenLoopback(&port);
            if (verb == "EPSV")
                reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
            else
                // A wrong address on purpose: the client must use the control connection's.
                reply("227 Entering Passive Mode (10,255,255,1," + QByteArray::number(port / 256) + "," +
                      QByteArray::number(port % 256) + ")");
        } else if (verb == "SIZE" || verb == "RETR") {
            const QString path =
                QDir::cleanPath(arg.startsWith(QLatin1Char('/')) ? arg : dir + QLatin1Char('/') + arg);
            QByteArray data;
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(FFilesLock);
                found = FFiles.contains(path);
                data = FFiles.value(path);
            }
            if (!found) {
                reply("550 not found");
                continue;
            }
            if (verb == "SIZE") {
                reply("213 " + QByteArray::number(data.size()));
                continue;
            }
            // A RETR needs a preceding EPSV or PASV.
            if (dataListen < 0) {
                reply("425 no data connection");
                continue;
            }
            reply("150 sending");
            pollfd p{dataListen, POLLIN, 0};
            // Waits up to 5 s for the data connection. The listener is closed either way, so each
            // RETR needs a new passive command.
            if (::poll(&p, 1, 5000) > 0) {
                const int d = ::accept4(dataListen, nullptr, nullptr, SOCK_CLOEXEC);
                SendAll(d, data);
                ::close(d);
            }
            ::close(dataListen);
            dataListen = -1;
            reply("226 done");
        } else if (verb == "QUIT") {
            reply("221 bye");
            break;
        } else {
            reply("502 not implemented");
        }
    }
    // Closes a listener left by a passive command with no RETR after it.
    if (dataListen >= 0)
        ::close(dataListen);
}

} // namespace zctest
