#pragma once
// A blocking TCP client of our own for the board link. One object is used from
// several threads, one at a time under the board lock, so it keeps no thread
// affinity (unlike a QTcpSocket). Connect is non-blocking with a poll for the
// time-out; writes use MSG_NOSIGNAL so a dropped peer never raises SIGPIPE.

#include <QByteArray>
#include <QString>

class TBoardSocket {
public:
    TBoardSocket() = default;
    ~TBoardSocket();
    TBoardSocket(const TBoardSocket&) = delete;
    TBoardSocket& operator=(const TBoardSocket&) = delete;

    // IPv4 dotted address only. False (socket closed, Error set) on failure.
    bool Connect(const QString& Host, int Port, int TimeoutMs);
    void Disconnect();
    // Open and the peer has not closed it.
    bool Connected() const { return FFd >= 0 && !FPeerClosed; }
    // The peer closed the connection or it broke: no byte can come any more.
    bool PeerClosed() const { return FPeerClosed; }
    // Waits up to TimeoutMs for bytes and appends what has arrived; the count read.
    int ReadAvailable(QByteArray& Into, int TimeoutMs);
    // Writes all bytes; false on any failure.
    bool WriteAll(const char* Data, qsizetype Count);
    const QString& Error() const { return FError; }

private:
    int FFd = -1;
    bool FPeerClosed = false;
    QString FError;
};
