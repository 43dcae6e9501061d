#pragma once
// The board's framed request/answer protocol over TCP: frames with 0xAA stuffing and
// a weighted checksum, per-command deadlines, answers in several parts and files sent
// as sequences of data frames. One exchange at a time; the owner serialises callers.

#include "osKavroConnection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>

enum TKavroConnectionState { kvcs_Closed, kvcs_Connected, kvcs_Error };
enum TKavroConnectionType { kvct_Prog, kvct_User };
enum TFileOperationMode { fom_None, fom_Receive, fom_Send };

struct TMessageInfo {
    QByteArray RawOutputBuffer;
    QByteArray RawInputBuffer;
    QByteArray OutputBuffer;
    QByteArray InputBuffer;
    QByteArray Header;
    QByteArray Body;
    int64_t MatchTime = 0;
    bool IsPart = false;
};

struct TFileInfo {
    TFileOperationMode OperationMode = fom_None;
    QString FileName;
    QByteArray Data;
    int64_t Position = 0;
    int Percent = 0;
    int64_t Size = 0;
};

class TTCPBin01;
// Fills Stream with the contents of the named file to send.
using TTCPBin01ReadFileData =
    std::function<void(TTCPBin01* Sender, const QString& FileName, QByteArray& Stream)>;
// Receives the contents of a received file.
using TTCPBin01WriteFileData =
    std::function<void(TTCPBin01* Sender, const QString& FileName, const QByteArray& Stream)>;

namespace tcpbin01 {
// The frame checksum over the bytes as they go on the wire.
uint8_t FrameChecksum(const char* Data, qsizetype Count);
// A whole frame: start, LEN (0xFF when IsPart), stuffed payload, checksum.
QByteArray BuildFrame(const QByteArray& Payload, bool IsPart);
} // namespace tcpbin01

class TTCPBin01 {
public:
    TTCPBin01();
    ~TTCPBin01();
    TTCPBin01(const TTCPBin01&) = delete;
    TTCPBin01& operator=(const TTCPBin01&) = delete;

    uint8_t OpenConnection();
    // Also ends a file transfer in progress.
    uint8_t CloseConnection();
    uint8_t CheckConnection();
    int FlushInput();
    // Raises EConvertError when Arguments is not hexadecimal, before anything is sent.
    uint8_t SendString(const QString& Command, const QString& Arguments);
    TKavroConnectionType GetConnectionType();
    uint8_t SendFreeString(const QString& Text);
    uint8_t SendFile(const QString& FileName);
    // One visible step of a file transfer; 201 while the connection is closed.
    uint8_t SendFileProgress(const QString& FileName);
    uint8_t ReceiveFile(const QString& Command, const QString& FileName);
    uint8_t ReceiveFileProgress(const QString& Command, const QString& FileName, int64_t Size);
    void SetTimeoutGroup1(int TimeInit, int TimeNext, int TimeCheck, int TimeFlush, int TimeDownload,
                          int TimePacket);
    void SetTimeoutGroup2(int TimeReset, int TimeRestore, int TimeBackup);

    TKavroConnectionState ConnectionState() const { return FConnectionState; }
    TKavroConnectionType ConnectionType() { return GetConnectionType(); }
    uint8_t ErrorCode() const { return FErrorCode; }
    const QString& ErrorMessage() const { return FErrorMessage; }
    int FileProgress() const { return FFileInfo.Percent; }
    TTCPBin01ReadFileData OnReadFileData;
    TTCPBin01WriteFileData OnWriteFileData;
    const QString& TargetAnswer() const { return FTargetAnswer; }
    const QString& TargetRequest() const { return FTargetRequest; }
    const QString& TCPHost() const { return FTCPHost; }
    void SetTCPHost(const QString& Value);
    int TCPPort() const { return FTCPPort; }
    void SetTCPPort(int Value);
    const TMessageInfo& MessageInfo() const { return FMessageInfo; }
    int PacketSize() const { return FPacketSize; }
    // Frames written to the board so far; any thread may look, without the owner's lock.
    uint64_t FramesWritten() const { return FFramesWritten.load(std::memory_order_relaxed); }

private:
    uint8_t SetErrorCode(uint8_t Code);
    void PrepareMessage(const QString& Command, const QString& Arguments);
    void PrepareDataMessage(const char* Data, qsizetype Count);
    uint8_t WriteMessage();
    uint8_t ReadMessage();
    int DiscardInput();
    QString AnswerToText(bool Continuation) const;
    QString RequestToText() const;
    void EndFileOperation();
    // After a lost or corrupt answer the socket may still hold its tail, or the
    // answer may come late and be taken for the next one: start clean.
    void Resynchronize();
    int64_t DeadlineFor(const QString& Command, const QString& Arguments) const;

    TKavroConnectionState FConnectionState = kvcs_Closed;
    std::unique_ptr<TKavroConnection> FDevice;
    uint8_t FErrorCode = 0;
    QString FErrorMessage;
    TFileInfo FFileInfo;
    std::atomic<uint64_t> FFramesWritten{0};
    TMessageInfo FMessageInfo;
    int FPacketSize = 200;
    QString FTargetAnswer;
    QString FTargetRequest;
    QString FTCPHost;
    int FTCPPort = 0;
    int FTimeBackup = 90000;
    int FTimeCheck = 3000;
    int FTimeDownload = 3000;
    int FTimeFlush = 3000;
    int FTimeInit = 4000;
    int FTimeNext = 3000;
    int FTimePacket = 3000;
    int FTimeReset = 20000;
    int FTimeRestore = 20000;
};
