/*
 * Carries command and data exchanges over a TCP link as framed binary messages: a frame is the
 * start byte, a length byte, the payload (each start-byte value in the length or payload doubled)
 * and a checksum over all stuffed bytes before it. SendString clears old input, frames the command
 * and its hex arguments, writes them and reads the answer against a per-command deadline; it
 * acknowledges each partial answer with a one-zero-byte frame until a whole one comes. File
 * transfers keep their state in FFileInfo across calls to the *Progress methods, which return
 * sig_MoreToCome until done. Every result passes through SetErrorCode, which keeps FErrorCode and
 * FErrorMessage in step.
 */
#include "osTCPBin01.h"

#include "osClock.h"
#include "osExceptionUtils.h"
#include "osLinkLog.h"
#include "osSignals.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// Opens each frame; inside the length and payload the same value is sent twice, so a single one
// always means a new frame.
constexpr uint8_t StartByte = 0xAA;
// Length byte of a frame that is one full packet of a longer message, with more frames to come.
constexpr uint8_t PartLength = 0xFF;

// Value of one hexadecimal digit in either case, or -1 so the caller can reject the argument.
int HexDigit(QChar c) {
    ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

void AppendStuffed(QByteArray& Raw, uint8_t Byte) {
    Raw.append(char(Byte));
    if (Byte == StartByte)
        Raw.append(char(Byte));
}

// Renders the first CharCount bytes as Latin-1 characters and the rest as two uppercase hex digits
// each; for "GT\x01\xAB" and CharCount 2 the text is "GT01AB" (2 + 2*2 = 6 characters, the size
// allocated up front).
QString BytesToText(const QByteArray& Bytes, qsizetype CharCount) {
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype chars = std::clamp<qsizetype>(CharCount, 0, Bytes.size());
    QString text(chars + 2 * (Bytes.size() - chars), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const uint8_t b = uint8_t(Bytes[i]);
        if (i < chars) {
            *out++ = QChar(b);
        } else {
            *out++ = QChar(digits[b >> 4]);
            *out++ = QChar(digits[b & 15]);
        }
    }
    return text;
}
} // namespace

namespace tcpbin01 {
// Adds each byte shifted left by its position modulo 8, then folds the four bytes of the sum
// together; bytes AA 02 give 170 + (2<<1) = 174 = 0xAE. The result is truncated to 8 bits, so
// carries from the fold are lost.
uint8_t FrameChecksum(const char* Data, qsizetype Count) {
    uint32_t sum = 0;
    for (qsizetype i = 0; i < Count; ++i)
        sum += uint32_t(uint8_t(Data[i])) << (i % 8);
    return uint8_t((sum & 0xFF) + ((sum >> 8) & 0xFF) + ((sum >> 16) & 0xFF) + (sum >> 24));
}

// For payload 41 AA, not a part, the frame is AA 02 41 AA AA and then the checksum of those five
// stuffed bytes, which is also what ReadMessage checks.
QByteArray BuildFrame(const QByteArray& Payload, bool IsPart) {
    QByteArray raw;
    raw.reserve(2 * Payload.size() + 4);
    raw.append(char(StartByte));
    // A part always sends PartLength whatever the payload size; the receiver then expects exactly
    // FPacketSize bytes.
    AppendStuffed(raw, IsPart ? PartLength : uint8_t(Payload.size() & 0xFF));
    for (char c : Payload)
        AppendStuffed(raw, uint8_t(c));
    // The checksum byte follows the stuffed bytes and is not stuffed itself.
    raw.append(char(FrameChecksum(raw.constData(), raw.size())));
    return raw;
}
} // namespace tcpbin01

TTCPBin01::TTCPBin01()
    : FDevice(std::make_unique<TKavroConnection>()), FErrorMessage(SignalText(sig_Success)) {}

TTCPBin01::~TTCPBin01() {
    CloseConnection();
}

// Ignored unless the link is closed, so a live connection keeps the address it was opened with.
void TTCPBin01::SetTCPHost(const QString& Value) {
    if (FConnectionState == kvcs_Closed)
        FTCPHost = Value;
}

void TTCPBin01::SetTCPPort(int Value) {
    if (FConnectionState == kvcs_Closed)
        FTCPPort = Value;
}

// Returns the code so that callers can end with return SetErrorCode(...).
uint8_t TTCPBin01::SetErrorCode(uint8_t Code) {
    FErrorCode = Code;
    FErrorMessage = SignalText(Code);
    return Code;
}

uint8_t TTCPBin01::OpenConnection() {
    // Any state but closed is refused, kvcs_Error included; after an error CheckConnection or
    // CloseConnection must come first.
    if (FConnectionState != kvcs_Closed)
        return SetErrorCode(sig_ConnectionActive);
    FDevice->SetHost(FTCPHost);
    FDevice->SetPort(FTCPPort);
    try {
        FDevice->Connect(FTimeCheck);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTCPBin01::OpenConnection:" << CurrentExceptionText();
        FDevice->Disconnect();
        FConnectionState = kvcs_Closed;
        return SetErrorCode(sig_OpenConnectionError);
    }
    FConnectionState = kvcs_Connected;
    return SetErrorCode(sig_Success);
}

uint8_t TTCPBin01::CloseConnection() {
    if (FConnectionState == kvcs_Closed)
        return SetErrorCode(sig_ConnectionInactive);
    FDevice->Disconnect();
    FConnectionState = kvcs_Closed;
    // A file transfer does not outlive its connection: a new one starts afresh.
    EndFileOperation();
    return SetErrorCode(sig_Success);
}

// Reconnects the socket if it dropped and probes the peer with TC; a send error, time-out,
// exception or an answer containing '?' leaves the link in kvcs_Error.
uint8_t TTCPBin01::CheckConnection() {
    if (FConnectionState == kvcs_Closed)
        return SetErrorCode(sig_ConnectionInactive);
    bool ok = true;
    try {
        if (!FDevice->Connected())
            FDevice->Connect(FTimeCheck);
        ok = SendString(QStringLiteral("TC"), QString()) == sig_Success;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTCPBin01::CheckConnection:" << CurrentExceptionText();
        ok = false;
    }
    if (!ok) {
        FDevice->Disconnect();
        FConnectionState = kvcs_Error;
        return SetErrorCode(sig_OpenConnectionError);
    }
    FConnectionState = kvcs_Connected;
    return SetErrorCode(sig_Success);
}

// Number of input bytes dropped; 0 when the link is closed.
int TTCPBin01::FlushInput() {
    return FConnectionState == kvcs_Closed ? 0 : DiscardInput();
}

// Drops buffered input and whatever is already waiting on the socket, and returns how many bytes
// were dropped; with the socket down the buffer is just cleared.
int TTCPBin01::DiscardInput() {
    QByteArray& in = FDevice->InputBuffer();
    if (!FDevice->Connected()) {
        in.clear();
        return 0;
    }
    // Only what has already arrived: a wait here would be paid by every request.
    // An answer still on its way after its deadline cannot land here: a time-out
    // reconnects the socket (Resynchronize).
    while (FDevice->ReadFromStack(false, 0, false) > 0) {
    }
    int n = int(in.size());
    in.clear();
    return n;
}

// Drops and reopens the socket so that bytes of an abandoned answer cannot be mistaken for the
// next one.
void TTCPBin01::Resynchronize() {
    FDevice->Disconnect();
    try {
        FDevice->Connect(FTimeCheck);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTCPBin01::Resynchronize:" << CurrentExceptionText();
        // Stays down; the next exchange fails with sig_OpenConnectionError and
        // CheckConnection reconnects.
    }
}

// Header gets the low byte of each command character; Arguments are hex pairs, so "0A1" gives the
// single body byte 0A and the unpaired last digit is ignored.
void TTCPBin01::PrepareMessage(const QString& Command, const QString& Arguments) {
    FMessageInfo = TMessageInfo();
    for (QChar c : Command)
        FMessageInfo.Header.append(char(c.unicode() & 0xFF));
    for (qsizetype i = 0; i + 1 < Arguments.size(); i += 2) {
        int hi = HexDigit(Arguments[i]), lo = HexDigit(Arguments[i + 1]);
        // A bad digit leaves an empty message and throws EConvertError, which SendString passes on
        // to its caller.
        if (hi < 0 || lo < 0) {
            FMessageInfo = TMessageInfo();
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal argument").arg(Arguments));
        }
        FMessageInfo.Body.append(char(hi * 16 + lo));
    }
}

void TTCPBin01::PrepareDataMessage(const char* Data, qsizetype Count) {
    FMessageInfo = TMessageInfo();
    FMessageInfo.Body = QByteArray(Data, Count);
}

// Sends Header followed by Body as one frame, marked as a part when IsPart is set; the answer
// buffers of the previous exchange are cleared first.
uint8_t TTCPBin01::WriteMessage() {
    FMessageInfo.RawInputBuffer.clear();
    FMessageInfo.InputBuffer.clear();
    FMessageInfo.OutputBuffer = FMessageInfo.Header + FMessageInfo.Body;
    FMessageInfo.RawOutputBuffer = tcpbin01::BuildFrame(FMessageInfo.OutputBuffer, FMessageInfo.IsPart);
    // Counted before the write, so failed writes are counted too.
    FFramesWritten.fetch_add(1, std::memory_order_relaxed);
    if (!FDevice->WriteBuffer(FMessageInfo.RawOutputBuffer, int(FMessageInfo.RawOutputBuffer.size()), true)) {
        FConnectionState = kvcs_Error;
        return SetErrorCode(sig_OpenConnectionError);
    }
    return SetErrorCode(sig_Success);
}

// Reads one frame against mi.MatchTime, which the caller sets; the payload goes to InputBuffer,
// the stuffed bytes to RawInputBuffer and the part flag to IsPart. Bytes before a start byte are
// skipped.
uint8_t TTCPBin01::ReadMessage() {
    enum { Hunt, Length, Payload, Checksum } state = Hunt;
    TMessageInfo& mi = FMessageInfo;
    QByteArray& raw = mi.RawInputBuffer;
    QByteArray& payload = mi.InputBuffer;
    raw.clear();
    raw.reserve(2 * FPacketSize + 4);
    payload.clear();
    payload.reserve(FPacketSize);
    bool escape = false;
    int length = 0;
    QByteArray& in = FDevice->InputBuffer();
    qsizetype pos = 0;
    // Any failure also drops buffered input, sets kvcs_Error and reconnects the socket before
    // returning the code.
    auto fail = [&](uint8_t code) {
        in.clear();
        FConnectionState = kvcs_Error;
        Resynchronize();
        return SetErrorCode(code);
    };
    for (;;) {
        // Bytes that came in move the deadline on: the wait is for the next byte.
        if (pos < in.size())
            mi.MatchTime = MonotonicMilliseconds() + FTimeNext;
        while (pos < in.size()) {
            uint8_t b = uint8_t(in[pos++]);
            switch (state) {
            case Hunt:
                if (b == StartByte) {
                    raw.append(char(b));
                    state = Length;
                }
                break;
            case Length:
                raw.append(char(b));
                // The first start-byte value is held as an escape; the byte after it is taken as
                // the value, so AA AA reads as one AA.
                if (b == StartByte && !escape) {
                    escape = true;
                    break;
                }
                escape = false;
                if (b == PartLength) {
                    mi.IsPart = true;
                    length = FPacketSize;
                } else {
                    mi.IsPart = false;
                    length = b;
                }
                // No frame carries more than one packet: a larger length is corrupt.
                if (length > FPacketSize)
                    return fail(sig_ChecksumError);
                // A length of 0 has no payload and goes straight to the checksum.
                state = length == 0 ? Checksum : Payload;
                break;
            case Payload:
                raw.append(char(b));
                if (b == StartByte && !escape) {
                    escape = true;
                } else {
                    escape = false;
                    payload.append(char(b));
                    if (payload.size() == length)
                        state = Checksum;
                }
                break;
            case Checksum: {
                // Computed over the stuffed bytes received so far, before the checksum byte is
                // added, to match BuildFrame.
                uint8_t expected = tcpbin01::FrameChecksum(raw.constData(), raw.size());
                raw.append(char(b));
                in.clear(); // whatever followed the frame is dropped
                if (expected != b)
                    return fail(sig_ChecksumError);
                return SetErrorCode(sig_Success);
            }
            }
        }
        // The whole buffer has been parsed, so it is emptied and only new bytes are parsed on the
        // next pass.
        in.clear();
        pos = 0;
        FDevice->ReadFromStack(false, 1, false);
        if (in.isEmpty()) {
            // A closed link brings nothing more: no use waiting for the deadline.
            if (!FDevice->Connected() || MonotonicMilliseconds() > mi.MatchTime)
                return fail(sig_ReceiveTimeout);
        }
    }
}

// An answer that starts with '?' shows as plain text; other answers show their first Header.size()
// bytes as characters and the rest as hex. Continuation answers skip the '?' test and, with the
// empty header of the acknowledgement, come out all in hex.
QString TTCPBin01::AnswerToText(bool Continuation) const {
    const QByteArray& in = FMessageInfo.InputBuffer;
    if (in.isEmpty())
        return QString();
    if (!Continuation && in[0] == '?')
        return BytesToText(in, in.size());
    return BytesToText(in, FMessageInfo.Header.size());
}

QString TTCPBin01::RequestToText() const {
    return BytesToText(FMessageInfo.OutputBuffer, FMessageInfo.Header.size());
}

// Milliseconds to wait for the first answer frame: TC uses the check time, the listed reset-type
// commands and MF with argument prefix 34 or 41 the reset time, MB and MR their own times,
// everything else FTimeInit.
int64_t TTCPBin01::DeadlineFor(const QString& Command, const QString& Arguments) const {
    if (Command == QLatin1String("TC"))
        return FTimeCheck;
    if (Command == QLatin1String("GZ") || Command == QLatin1String("GI") || Command == QLatin1String("GT") ||
        Command == QLatin1String("E") || Command == QLatin1String("S"))
        return FTimeReset;
    if (Command == QLatin1String("MF") && Arguments.size() >= 2 &&
        (Arguments.startsWith(QLatin1String("34")) || Arguments.startsWith(QLatin1String("41"))))
        return FTimeReset;
    if (Command == QLatin1String("MB"))
        return FTimeBackup;
    if (Command == QLatin1String("MR"))
        return FTimeRestore;
    return FTimeInit;
}

// A nonzero code from any step is returned as it stands; FTargetRequest holds the request only
// once its write succeeded.
uint8_t TTCPBin01::SendString(const QString& Command, const QString& Arguments) {
    if (FConnectionState == kvcs_Closed)
        return SetErrorCode(sig_ConnectionInactive);
    DiscardInput();
    PrepareMessage(Command, Arguments);
    if (uint8_t r = WriteMessage())
        return r;
    FTargetRequest = RequestToText();
    FTargetAnswer.clear();
    FMessageInfo.MatchTime = MonotonicMilliseconds() + DeadlineFor(Command, Arguments);
    if (uint8_t r = ReadMessage())
        return r;
    FTargetAnswer = AnswerToText(false);
    // Each partial answer is acknowledged with an empty-command frame carrying the byte 00, and
    // the next part is waited for with FTimeInit; the texts are joined in FTargetAnswer.
    while (FMessageInfo.IsPart) {
        PrepareMessage(QString(), QStringLiteral("00"));
        if (uint8_t r = WriteMessage())
            return r;
        FMessageInfo.MatchTime = MonotonicMilliseconds() + FTimeInit;
        if (uint8_t r = ReadMessage())
            return r;
        FTargetAnswer += AnswerToText(true);
    }
    // A '?' anywhere in the joined answer reports the exchange as sig_ReceiveError.
    return SetErrorCode(FTargetAnswer.contains(QLatin1Char('?')) ? sig_ReceiveError : sig_Success);
}

// Sends YR 0000 and classifies the answer: "?y" or no '?' at all means kvct_Prog, any other '?'
// kvct_User. Errors are logged and the error code is reset to success either way.
TKavroConnectionType TTCPBin01::GetConnectionType() {
    try {
        SendString(QStringLiteral("YR"), QStringLiteral("0000"));
    } catch (...) {
        qCWarning(lcLink).noquote() << "TTCPBin01::GetConnectionType:" << CurrentExceptionText();
    }
    SetErrorCode(sig_Success);
    if (FTargetAnswer.contains(QLatin1String("?y")))
        return kvct_Prog;
    if (FTargetAnswer.contains(QLatin1Char('?')))
        return kvct_User;
    return kvct_Prog;
}

// Writes the text unframed as Latin-1 bytes and collects whatever comes back: the wait lasts
// FTimeFlush, each arrival resets it to FTimeNext from then, and a closed socket ends it. The
// answer is kept as plain characters and the result is success once the write succeeded.
uint8_t TTCPBin01::SendFreeString(const QString& Text) {
    if (FConnectionState == kvcs_Closed)
        return SetErrorCode(sig_ConnectionInactive);
    DiscardInput();
    FTargetRequest = Text;
    QByteArray bytes;
    for (QChar c : Text)
        bytes.append(char(c.unicode() & 0xFF));
    if (!FDevice->WriteBuffer(bytes, int(bytes.size()), true)) {
        FConnectionState = kvcs_Error;
        return SetErrorCode(sig_OpenConnectionError);
    }
    QByteArray& in = FDevice->InputBuffer();
    in.clear();
    int64_t end = MonotonicMilliseconds() + FTimeFlush;
    while (MonotonicMilliseconds() <= end && FDevice->Connected()) {
        if (FDevice->ReadFromStack(false, 1, false) > 0)
            end = MonotonicMilliseconds() + FTimeNext;
    }
    FTargetAnswer = BytesToText(in, in.size());
    in.clear();
    return SetErrorCode(sig_Success);
}

// Percent is left as it was; the next transfer resets it when it starts.
void TTCPBin01::EndFileOperation() {
    FFileInfo.OperationMode = fom_None;
    FFileInfo.FileName.clear();
    FFileInfo.Data.clear();
    FFileInfo.Position = 0;
    FFileInfo.Size = 0;
}

uint8_t TTCPBin01::SendFile(const QString& FileName) {
    uint8_t r;
    do {
        r = SendFileProgress(FileName);
    } while (r == sig_MoreToCome);
    return r;
}

// Runs steps of the send until a step ends the transfer or changes Percent, so a caller can show
// progress between calls. With a packet size of 256, a 600-byte file goes as two 256-byte parts
// and then 88 bytes, with Percent 42, 85 and 100.
uint8_t TTCPBin01::SendFileProgress(const QString& FileName) {
    if (FConnectionState == kvcs_Closed)
        return SetErrorCode(sig_ConnectionInactive);
    const int startPercent = FFileInfo.Percent;
    for (;;) {
        uint8_t r;
        switch (FFileInfo.OperationMode) {
        case fom_None: {
            // The file must exist, but its bytes come only from OnReadFileData; with no handler or
            // an empty result nothing is sent and the call succeeds.
            if (!QFileInfo::exists(FileName))
                return SetErrorCode(sig_FileOpenError);
            QByteArray stream;
            if (OnReadFileData) {
                try {
                    OnReadFileData(this, FileName, stream);
                } catch (...) {
                    qCWarning(lcLink).noquote() << "TTCPBin01::SendFileProgress:" << CurrentExceptionText();
                    return SetErrorCode(sig_FileOpenError);
                }
            }
            if (stream.isEmpty())
                return SetErrorCode(sig_Success);
            FFileInfo.OperationMode = fom_Send;
            FFileInfo.FileName = FileName;
            FFileInfo.Data = stream;
            FFileInfo.Position = 0;
            FFileInfo.Percent = 0;
            FFileInfo.Size = stream.size();
            DiscardInput();
            r = SetErrorCode(sig_MoreToCome);
            break;
        }
        case fom_Send: {
            DiscardInput();
            const int64_t remaining = FFileInfo.Size - FFileInfo.Position;
            const char* start = FFileInfo.Data.constData() + FFileInfo.Position;
            bool last = remaining <= FPacketSize;
            if (!last) {
                PrepareDataMessage(start, FPacketSize);
                FFileInfo.Position += FPacketSize;
                FMessageInfo.IsPart = true;
            } else {
                PrepareDataMessage(start, remaining);
                FFileInfo.Position = FFileInfo.Size;
            }
            r = WriteMessage();
            if (r) {
                EndFileOperation();
                return r;
            }
            FFileInfo.Percent = FFileInfo.Size ? int(FFileInfo.Position * 100 / FFileInfo.Size) : 0;
            // The last frame's answer may take an extra 12000 ms on top of FTimePacket.
            FMessageInfo.MatchTime = MonotonicMilliseconds() + FTimePacket + (last ? 12000 : 0);
            r = ReadMessage();
            if (r) {
                EndFileOperation();
                return r;
            }
            FTargetAnswer = AnswerToText(false);
            // The transfer is abandoned and FErrorMessage is overwritten after SetErrorCode: first
            // a fixed text, else the text after "?p#" or "?d#" without the last character, else a
            // generic one for "?p"; other answers leave it empty. "?p#Bad block!" gives "Bad
            // block".
            if (FTargetAnswer.contains(QLatin1Char('?'))) {
                EndFileOperation();
                SetErrorCode(sig_TransmissionError);
                static const std::pair<const char*, const char*> fixed[] = {
                    {"?pv", "DownLoad Error KVOS version"},       {"?pr", "DownLoad Error KVOS release"},
                    {"?pm", "DownLoad Error Memory Full"},        {"?po", "DownLoad Error Out Of Memory"},
                    {"?px", "DownLoad Error Wrong File Version"}, {"?pd", "Error Downloading data"},
                    {"?pc", "Error Downloading config"},          {"?ps", "Error Downloading symbols"}};
                QString message;
                bool found = false;
                for (const auto& [key, text] : fixed) {
                    if (FTargetAnswer.contains(QLatin1String(key))) {
                        message = QString::fromLatin1(text);
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    for (const char* key : {"?p#", "?d#"}) {
                        qsizetype at = FTargetAnswer.indexOf(QLatin1String(key));
                        if (at >= 0) {
                            qsizetype from = at + 3, to = FTargetAnswer.size() - 1;
                            message = to > from ? FTargetAnswer.mid(from, to - from) : QString();
                            found = true;
                            break;
                        }
                    }
                }
                if (!found && FTargetAnswer.contains(QLatin1String("?p")))
                    message = QStringLiteral("DownLoad Error");
                FErrorMessage = message;
                return sig_TransmissionError;
            }
            if (FFileInfo.Position >= FFileInfo.Size) {
                EndFileOperation();
                return SetErrorCode(sig_Success);
            }
            r = SetErrorCode(sig_MoreToCome);
            break;
        }
        // An operation in another mode, such as a receive, is ended instead of continued.
        default:
            EndFileOperation();
            return SetErrorCode(sig_ConnectionInactive);
        }
        if (r != sig_MoreToCome || FFileInfo.Percent != startPercent)
            return r;
    }
}

// Passes Size 0, so Percent stays 0 until the end and one progress call does the whole transfer.
uint8_t TTCPBin01::ReceiveFile(const QString& Command, const QString& FileName) {
    uint8_t r;
    do {
        r = ReceiveFileProgress(Command, FileName, 0);
    } while (r == sig_MoreToCome);
    return r;
}

// Sends Command once, then collects the answer frames, acknowledging each part with a frame
// carrying 00. Size is only the expected total used for Percent, capped at 99 until the final
// frame; 0 keeps it at 0.
uint8_t TTCPBin01::ReceiveFileProgress(const QString& Command, const QString& FileName, int64_t Size) {
    if (FConnectionState == kvcs_Closed)
        return SetErrorCode(sig_ConnectionInactive);
    const int startPercent = FFileInfo.Percent;
    for (;;) {
        uint8_t r;
        switch (FFileInfo.OperationMode) {
        case fom_None:
            DiscardInput();
            PrepareMessage(Command, QString());
            if ((r = WriteMessage()))
                return r;
            FMessageInfo.MatchTime = MonotonicMilliseconds() + FTimeInit;
            FFileInfo.OperationMode = fom_Receive;
            FFileInfo.FileName = FileName;
            FFileInfo.Data.clear();
            FFileInfo.Position = 0;
            FFileInfo.Percent = 0;
            FFileInfo.Size = Size;
            r = SetErrorCode(sig_MoreToCome);
            break;
        case fom_Receive:
            // Zero marks a part just acknowledged; that wait uses FTimePacket, while the first
            // answer uses the FTimeInit deadline set when the command went out.
            if (FMessageInfo.MatchTime == 0)
                FMessageInfo.MatchTime = MonotonicMilliseconds() + FTimePacket;
            if ((r = ReadMessage())) {
                EndFileOperation();
                return r;
            }
            DiscardInput();
            FFileInfo.Data.append(FMessageInfo.InputBuffer);
            FFileInfo.Position += FMessageInfo.InputBuffer.size();
            if (FMessageInfo.IsPart) {
                FFileInfo.Percent =
                    FFileInfo.Size ? int(qMin<int64_t>(99, FFileInfo.Position * 100 / FFileInfo.Size)) : 0;
                PrepareMessage(QString(), QStringLiteral("00"));
                if ((r = WriteMessage())) {
                    EndFileOperation();
                    return r;
                }
                FMessageInfo.MatchTime = 0;
                r = SetErrorCode(sig_MoreToCome);
                break;
            }
            FFileInfo.Percent = 100;
            // The collected data reaches a file only through OnWriteFileData; an exception there
            // ends the transfer with sig_ConnectionInactive.
            if (OnWriteFileData) {
                try {
                    OnWriteFileData(this, FFileInfo.FileName, FFileInfo.Data);
                } catch (...) {
                    qCWarning(lcLink).noquote()
                        << "TTCPBin01::ReceiveFileProgress:" << CurrentExceptionText();
                    EndFileOperation();
                    return SetErrorCode(sig_ConnectionInactive);
                }
            }
            EndFileOperation();
            return SetErrorCode(sig_Success);
        default:
            EndFileOperation();
            return SetErrorCode(sig_ConnectionInactive);
        }
        if (r != sig_MoreToCome || FFileInfo.Percent != startPercent)
            return r;
    }
}

// All values are milliseconds added to MonotonicMilliseconds for deadlines; none is checked here.
void TTCPBin01::SetTimeoutGroup1(int TimeInit, int TimeNext, int TimeCheck, int TimeFlush, int TimeDownload,
                                 int TimePacket) {
    FTimeInit = TimeInit;
    FTimeNext = TimeNext;
    FTimeCheck = TimeCheck;
    FTimeFlush = TimeFlush;
    FTimeDownload = TimeDownload;
    FTimePacket = TimePacket;
}

void TTCPBin01::SetTimeoutGroup2(int TimeReset, int TimeRestore, int TimeBackup) {
    FTimeReset = TimeReset;
    FTimeRestore = TimeRestore;
    FTimeBackup = TimeBackup;
}
