#pragma once
// The board's TCP client as the protocol engine sees it: connect with a time-out,
// a short read into the input buffer, direct writes.

#include "osBoardSocket.h"

#include <QByteArray>
#include <QString>

class TKavroConnection {
public:
    TKavroConnection() = default;

    // Raises EException when the connection cannot be made.
    void Connect(int ATimeout);
    void Disconnect() { FDevice.Disconnect(); }
    // Reads what arrives within ATimeout ms (0: only what is already there) into
    // InputBuffer; the count read. Raises only when asked to and the link is down.
    int ReadFromStack(bool ARaiseExceptionIfDisconnected, int ATimeout, bool ARaiseExceptionOnTimeout);
    // False when the write failed.
    bool WriteBuffer(const QByteArray& ABuffer, int AByteCount, bool AWriteNow);

    bool Connected() const { return FDevice.Connected(); }
    bool PeerClosed() const { return FDevice.PeerClosed(); }
    const QString& Host() const { return FHost; }
    void SetHost(const QString& Value) { FHost = Value; }
    int Port() const { return FPort; }
    void SetPort(int Value) { FPort = Value; }
    QByteArray& InputBuffer() { return FInputBuffer; }

private:
    TBoardSocket FDevice;
    QString FHost;
    int FPort = 0;
    QByteArray FInputBuffer;
};
