/*
 * Implements the board socket over POSIX calls on one descriptor, FFd, with FPeerClosed marking a
 * link that can carry no more bytes. Connect opens a non-blocking IPv4 socket, waits for the
 * connect with poll, then switches to blocking and sets TCP_NODELAY. ReadAvailable and WriteAll do
 * nothing once FFd is closed or FPeerClosed is set, and Disconnect resets both. Failures are
 * stored in FError as the system's error text.
 */
#include "osBoardSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TBoardSocket::~TBoardSocket() {
    Disconnect();
}

bool TBoardSocket::Connect(const QString& Host, int Port, int TimeoutMs) {
    Disconnect();
    FError.clear();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(Port));
    // A host that is not a dotted IPv4 literal makes inet_pton fail, so names are never resolved.
    if (Port <= 0 || Port > 65535 || inet_pton(AF_INET, Host.toLatin1().constData(), &addr.sin_addr) != 1) {
        FError = QStringLiteral("invalid address");
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        FError = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc != 0 && errno != EINPROGRESS) {
        FError = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return false;
    }
    // On EINPROGRESS, waits for writability up to TimeoutMs and retries poll on EINTR. A negative
    // time-out polls once. SO_ERROR is read afterwards because writability alone does not mean the
    // connect succeeded. A poll result of 0 is reported as a time-out.
    if (rc != 0) {
        pollfd p{fd, POLLOUT, 0};
        int n;
        do {
            n = ::poll(&p, 1, TimeoutMs < 0 ? 0 : TimeoutMs);
        } while (n < 0 && errno == EINTR);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (n <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            FError = n == 0 ? QStringLiteral("connect timeout")
                            : QString::fromLocal8Bit(strerror(soError ? soError : errno));
            ::close(fd);
            return false;
        }
    }
    // Blocking from here on; small request frames go out at once.
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FFd = fd;
    FPeerClosed = false;
    return true;
}

// FFd is closed only when valid, so this can run twice, as Connect and the destructor both call
// it.
void TBoardSocket::Disconnect() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FPeerClosed = false;
}

int TBoardSocket::ReadAvailable(QByteArray& Into, int TimeoutMs) {
    if (FFd < 0 || FPeerClosed)
        return 0;
    pollfd p{FFd, POLLIN, 0};
    int n = ::poll(&p, 1, TimeoutMs < 0 ? 0 : TimeoutMs);
    if (n <= 0)
        return 0;
    char buf[4096];
    // MSG_DONTWAIT keeps recv from blocking on the now blocking socket. One call takes at most
    // 4096 bytes, so a larger burst needs further calls.
    ssize_t got = ::recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
    if (got > 0) {
        Into.append(buf, qsizetype(got));
        return int(got);
    }
    // A 0 from recv is an orderly close, and any error other than the transient ones also marks
    // the peer closed. After that, ReadAvailable returns 0 until Connect or Disconnect.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        FPeerClosed = true;
    return 0;
}

bool TBoardSocket::WriteAll(const char* Data, qsizetype Count) {
    if (FFd < 0 || FPeerClosed)
        return false;
    qsizetype done = 0;
    while (done < Count) {
        // send may write less than asked, so the loop advances by what went out. A return of 0 is
        // treated as a broken link.
        ssize_t n = ::send(FFd, Data + done, size_t(Count - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            FPeerClosed = true;
            FError = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        done += n;
    }
    return true;
}
