/*
 * Keeps a board socket together with its host, port and input buffer. Connect raises on failure,
 * ReadFromStack reads into the buffer and WriteBuffer sends raw bytes.
 */
#include "osKavroConnection.h"

#include "osExceptionUtils.h"

void TKavroConnection::Connect(int ATimeout) {
    // Bytes left from an earlier session are dropped, so the new link starts with an empty input
    // buffer.
    FInputBuffer.clear();
    if (!FDevice.Connect(FHost, FPort, ATimeout))
        throw EException(
            QStringLiteral("Unable to connect to %1:%2 (%3)").arg(FHost).arg(FPort).arg(FDevice.Error()));
}

int TKavroConnection::ReadFromStack(bool ARaiseExceptionIfDisconnected, int ATimeout,
                                    bool ARaiseExceptionOnTimeout) {
    if (!FDevice.Connected()) {
        if (ARaiseExceptionIfDisconnected)
            throw EException(QStringLiteral("Not connected"));
        return 0;
    }
    int n = FDevice.ReadAvailable(FInputBuffer, ATimeout);
    if (n == 0 && ARaiseExceptionOnTimeout)
        throw EException(QStringLiteral("Read timeout"));
    return n;
}

bool TKavroConnection::WriteBuffer(const QByteArray& ABuffer, int AByteCount, bool /*AWriteNow*/) {
    if (AByteCount <= 0)
        return true;
    // The count is clipped to the buffer's size, so an AByteCount larger than ABuffer sends only
    // what it holds. AWriteNow has no effect.
    return FDevice.WriteAll(ABuffer.constData(), qMin<qsizetype>(AByteCount, ABuffer.size()));
}
