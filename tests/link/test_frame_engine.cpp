// The framed protocol engine against the emulated board.

#include "LinkTestSupport.h"
#include "osExceptionUtils.h"
#include "osKavroPC.h"
#include "osTCPBin01.h"
#include "ZcTestEnv.h"

#include <functional>
#include <QDir>
#include <QFile>

namespace {
// Each int is cut to a char, so 0xAA and other values above 127 can be written as plain ints.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QByteArray FromHex(const char* hex) {
    return QByteArray::fromHex(hex);
}
} // namespace

// A frame is 0xAA, a length byte, the payload and a checksum byte. Inside a frame, an 0xAA in the
// length or the payload is sent twice, while a checksum of 0xAA is sent once, as the YR case
// shows.
TEST(FrameCodec, WorkedFramesAreStuffedAndChecksummed) {
    struct Case {
        const char* name;
        QByteArray payload;
        QByteArray wire;
    };
    const Case cases[] = {
        {"TC", QByteArray("TC"), Bytes({0xAA, 0x02, 0x54, 0x43, 0x1A})},
        {"continuation", Bytes({0x00}), Bytes({0xAA, 0x01, 0x00, 0xAC})},
        {"YR, checksum 0xAA sent once", FromHex("59520000"),
         Bytes({0xAA, 0x04, 0x59, 0x52, 0x00, 0x00, 0xAA})},
        {"R, 0xAA in the data doubled", FromHex("52000A00AA"),
         Bytes({0xAA, 0x05, 0x52, 0x00, 0x0A, 0x00, 0xAA, 0xAA, 0x9E})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tcpbin01::BuildFrame(c.payload, false).toHex(), c.wire.toHex()) << c.name;
    // A length of 0xAA is doubled too; a full part carries 0xFF.
    EXPECT_EQ(tcpbin01::BuildFrame(QByteArray(170, 'x'), false).left(3), Bytes({0xAA, 0xAA, 0xAA}));
    // With the flag true, a 200-byte payload is sent with 0xFF in place of its size.
    EXPECT_EQ(tcpbin01::BuildFrame(QByteArray(200, 'x'), true).left(2), Bytes({0xAA, 0xFF}));
}

// Open points an engine at the emulated board and requires OpenConnection to return 0, the success
// code used throughout.
class FrameTest : public BoardTest {
protected:
    void Open(TTCPBin01& engine) {
        PointAt(engine);
        ASSERT_EQ(engine.OpenConnection(), 0);
    }
};

// The framed request lands in RawOutputBuffer and the decoded answer in TargetAnswer. The board's
// echo is the command in lower case, "tc" for TC.
TEST_F(FrameTest, RequestsGoOutAsWorkedFramesAndAnswersAreRendered) {
    TTCPBin01 engine;
    Open(engine);
    EXPECT_EQ(engine.SendString(QStringLiteral("TC"), QString()), 0);
    EXPECT_EQ(engine.MessageInfo().RawOutputBuffer, Bytes({0xAA, 0x02, 0x54, 0x43, 0x1A}));
    EXPECT_EQ(engine.TargetAnswer(), QStringLiteral("tc"));
    EXPECT_EQ(engine.TargetRequest(), QStringLiteral("TC"));

    EXPECT_EQ(engine.GetConnectionType(), kvct_Prog); // the programming port answers "?y"
    // GetConnectionType sends YR with the argument 0000; its checksum is 0xAA and goes out once.
    EXPECT_EQ(engine.MessageInfo().RawOutputBuffer, Bytes({0xAA, 0x04, 0x59, 0x52, 0x00, 0x00, 0xAA}));
    EXPECT_EQ(engine.TargetAnswer(), QStringLiteral("?y"));
    EXPECT_EQ(engine.ErrorCode(), 0);

    // The argument is hexadecimal and is sent as the bytes 00 0A 00 AA, with the 0xAA doubled. The
    // board's error answer comes back from SendString as 203.
    EXPECT_EQ(engine.SendString(QStringLiteral("R"), QStringLiteral("000A00AA")), 203); // no such address
    EXPECT_EQ(engine.MessageInfo().RawOutputBuffer,
              Bytes({0xAA, 0x05, 0x52, 0x00, 0x0A, 0x00, 0xAA, 0xAA, 0x9E}));
    EXPECT_EQ(engine.TargetRequest(), QStringLiteral("R000A00AA"));

    // A bad argument raises before anything is written.
    const int before = CountLog("TC");
    // "0G" is not hexadecimal. The throw comes before any frame is sent, so the board's count of
    // TC requests stays the same.
    EXPECT_THROW(engine.SendString(QStringLiteral("TC"), QStringLiteral("0G")), EConvertError);
    EXPECT_EQ(CountLog("TC"), before);
}

TEST_F(FrameTest, LengthAndDataOf0xAAArriveDoubledAndAreReadOnce) {
    // 169 bytes of 0xAA plus the echo: LEN 170 = 0xAA.
    ASSERT_TRUE(board().AddSymbol("TEST.Bytes", boardsim::SymType::Byte, 169));
    // -86 is 0xAA as a signed byte, so every data byte needs doubling.
    ASSERT_TRUE(board().SetValues("TEST.Bytes", std::vector<double>(169, -86)));
    auto target = ConnectedTarget();
    TJzwVariant v;
    ASSERT_EQ(target->GetValues(jsyt_ArrayRange, v, {QStringLiteral("TEST.Bytes"), 1, 169}), 0);
    const TMessageInfo& mi = target->KavroPC()->Device()->MessageInfo();
    // The start byte and then the doubled length byte.
    EXPECT_EQ(mi.RawInputBuffer.left(3), Bytes({0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(mi.InputBuffer.size(), 170);
    // Worked: 1 start byte, 2 for the doubled length, 1 echo byte, 2 × 169 doubled data bytes and
    // 1 checksum byte make 343 raw bytes, while InputBuffer holds the 170 payload bytes once each.
    EXPECT_EQ(mi.RawInputBuffer.size(), 1 + 2 + 1 + 2 * 169 + 1);
    ASSERT_EQ(v.A_B.size(), 169u);
    EXPECT_TRUE(std::all_of(v.A_B.begin(), v.A_B.end(), [](int8_t b) { return b == -86; }));
}

// 450 payload bytes arrive in parts of 200, 200 and 50; the last two parts are fetched by
// continuation requests. GetKvrAnsw joins all three parts, while InputBuffer keeps only the 50
// bytes of the last one.
TEST_F(FrameTest, LongAnswerArrivesInPartsWithContinuations) {
    ASSERT_TRUE(board().AddSymbol("TEST.Long", boardsim::SymType::Byte, 449)); // 450 payload bytes
    std::vector<double> values(449);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(int8_t(i));
    ASSERT_TRUE(board().SetValues("TEST.Long", values));
    auto target = ConnectedTarget();
    board().ClearLog();
    JZW_BYTE_DynArray bytes;
    ASSERT_EQ(target->GetValues(jsyt_ArrayRange, bytes, {QStringLiteral("TEST.Long"), 1, 449}), 0);
    ASSERT_EQ(bytes.size(), 449u);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], int8_t(i)) << i;
    // First part: the echo as a character, the rest hexadecimal; continuations all hexadecimal.
    const QString answer = target->KavroPC()->GetKvrAnsw();
    // The echo is one character and each byte becomes two hex digits, so "r000102" is r followed
    // by bytes 00, 01 and 02.
    EXPECT_EQ(answer.size(), 1 + 2 * 449);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("r000102")));
    EXPECT_EQ(CountLog(""), 2); // two continuation requests
    EXPECT_EQ(target->KavroPC()->Device()->MessageInfo().InputBuffer.size(), 50);
}

// The file is 450 bytes, "TC" and then 448 more, and is sent in packets of 200, 200 and 50. Each
// SendFileProgress call sends one packet and returns 1 while more remain and 0 after the last.
// FileProgress is the truncated percentage sent: 200/450 gives 44 and 400/450 gives 88. The last
// call returns 0, so no 100 is recorded.
TEST_F(FrameTest, FileIsSentAsPacketsWithAcknowledgements) {
    const QString file = zctest::DataDir() + QStringLiteral("/firmware.bin");
    QByteArray data("TC");
    for (int i = 0; i < 448; ++i)
        data.append(char(i * 7));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    TKavroPC pc; // its engine reads files from disk
    Open(*pc.Device());
    board().ClearLog();
    std::vector<int> progress;
    uint8_t r;
    while ((r = pc.Device()->SendFileProgress(file)) == 1)
        progress.push_back(pc.Device()->FileProgress());
    EXPECT_EQ(r, 0) << pc.Device()->ErrorMessage().toStdString();
    EXPECT_EQ(progress, (std::vector<int>{44, 88}));
    auto log = Log();
    // There is one log entry per packet: two of 200 bytes, then the whole 450-byte request.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].count, 200);
    EXPECT_EQ(log[1].count, 200);
    EXPECT_EQ(log[2].request.size(), 450u); // the board joins the parts
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(log[2].request.data()), 450), data);
}

// Closing the connection ends a transfer halfway: the next step is refused, and on a
// new connection the file goes again from its first byte.
TEST_F(FrameTest, ClosingTheConnectionEndsAFileTransfer) {
    // 450 bytes means three packets, so closing after the first leaves two unsent.
    const QString file = zctest::DataDir() + QStringLiteral("/restart.bin");
    QByteArray data;
    for (int i = 0; i < 450; ++i)
        data.append(char(i * 3));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    TKavroPC pc;
    TTCPBin01& engine = *pc.Device();
    Open(engine);
    ASSERT_EQ(engine.SendFileProgress(file), 1);
    ASSERT_EQ(engine.FileProgress(), 44); // the first packet is on the board
    // After the close, SendFileProgress on the same file fails with 201 and the state is
    // kvcs_Closed.
    EXPECT_EQ(engine.CloseConnection(), 0);
    EXPECT_EQ(engine.SendFileProgress(file), 201);
    EXPECT_EQ(engine.ErrorMessage(), QStringLiteral("Connection is inactive"));
    EXPECT_EQ(engine.ConnectionState(), kvcs_Closed);

    board().ClearLog();
    ASSERT_EQ(engine.OpenConnection(), 0);
    // SendFile runs the whole transfer in one call. The log cleared before it again shows three
    // packets, and the joined request equals all of the data, so nothing from the first attempt
    // carries over.
    EXPECT_EQ(engine.SendFile(file), 0) << engine.ErrorMessage().toStdString();
    auto log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(
        QByteArray(reinterpret_cast<const char*>(log[2].request.data()), qsizetype(log[2].request.size())),
        data);
}

// Each result code of the engine, produced by the fault that causes it.
TEST_F(FrameTest, EachErrorCodeComesFromItsFault) {
    // The file holds only TC. The 205 case faults the TC answer with ?pm and SendFile returns 205,
    // so a file send meets the board's answer rules for its leading command.
    const QString file = zctest::DataDir() + QStringLiteral("/small.bin");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("TC");
    }
    struct Case {
        int code;
        const char* message;
        std::function<uint8_t(BoardTest&, TKavroPC&)> run;
        TKavroConnectionState stateAfter;
    };
    auto setFaults = [](boardsim::Board& b, std::function<void(boardsim::Faults&)> f) { b.UpdateFaults(f); };
    const Case cases[] = {
        {200, "Connection is already active",
         [](BoardTest&, TKavroPC& pc) { return pc.Device()->OpenConnection(); }, kvcs_Connected},
        {201, "Connection is inactive",
         [](BoardTest&, TKavroPC& pc) {
             pc.CloseCom();
             return pc.Device()->SendString(QStringLiteral("TC"), QString());
         },
         kvcs_Closed},
        {202, "Error in open connection",
         [](BoardTest& t, TKavroPC& pc) {
             pc.CloseCom();
             // Refusing connections makes the reopen fail with 202; the loop lifts the refusal
             // with RefuseConnections(0) before each case.
             t.server->RefuseConnections(60000);
             return pc.Device()->OpenConnection();
         },
         kvcs_Closed},
        {203, "Connection receive error",
         [&](BoardTest& t, TKavroPC& pc) {
             setFaults(t.server->board(), [](boardsim::Faults& f) { f.errorAnswer["TC"] = "?e"; });
             return pc.Device()->SendString(QStringLiteral("TC"), QString());
         },
         kvcs_Connected},
        {204, "Connection receive timeout error",
         [&](BoardTest& t, TKavroPC& pc) {
             // A receive timeout leaves the engine in kvcs_Error, unlike the ?e answer of case
             // 203, which keeps it connected.
             pc.Device()->SetTimeoutGroup1(4000, 3000, 150, 3000, 3000, 3000);
             setFaults(t.server->board(), [](boardsim::Faults& f) { f.noAnswer = true; });
             return pc.Device()->SendString(QStringLiteral("TC"), QString());
         },
         kvcs_Error},
        {205, "DownLoad Error Memory Full",
         [&](BoardTest& t, TKavroPC& pc) {
             setFaults(t.server->board(), [](boardsim::Faults& f) { f.errorAnswer["TC"] = "?pm"; });
             return pc.Device()->SendFile(file);
         },
         kvcs_Connected},
        {206, "Error in checksum control",
         [&](BoardTest& t, TKavroPC& pc) {
             // A bad checksum gives 206 and also leaves kvcs_Error.
             setFaults(t.server->board(), [](boardsim::Faults& f) { f.badChecksum = true; });
             return pc.Device()->SendString(QStringLiteral("TC"), QString());
         },
         kvcs_Error},
        {207, "Error in opening file",
         [](BoardTest&, TKavroPC& pc) {
             // A file that cannot be opened gives 207 and leaves the connection as it was.
             return pc.Device()->SendFile(QStringLiteral("/nonexistent/file.bin"));
         },
         kvcs_Connected},
    };
    // Faults and refusals are reset and a new TKavroPC is opened for each case, so one case's
    // fault or closed connection does not reach the next. Each case checks the returned code,
    // ErrorCode, ErrorMessage and the state afterwards.
    for (const Case& c : cases) {
        board().SetFaults(boardsim::Faults());
        server->RefuseConnections(0);
        TKavroPC pc;
        Open(*pc.Device());
        EXPECT_EQ(c.run(*this, pc), c.code);
        EXPECT_EQ(pc.Device()->ErrorCode(), c.code);
        EXPECT_EQ(pc.Device()->ErrorMessage(), QString::fromLatin1(c.message)) << c.code;
        EXPECT_EQ(pc.Device()->ConnectionState(), c.stateAfter) << c.code;
    }
}

// The board sends one frame whose length, 220, is more than PacketSize, and only once. The engine
// reports 206, keeps at most PacketSize bytes and discards the rest of that frame. The kvcs_Error
// state it leaves does not block the next SendString.
TEST_F(FrameTest, OversizedLengthIsACorruptFrameAndTheLinkStartsClean) {
    TTCPBin01 engine;
    Open(engine);
    board().UpdateFaults([](boardsim::Faults& f) {
        f.oversizeLength = true; // LEN 220: more than one packet
        f.remaining = 1;
    });
    EXPECT_EQ(engine.SendString(QStringLiteral("TC"), QString()), 206);
    EXPECT_EQ(engine.ConnectionState(), kvcs_Error);
    EXPECT_LE(engine.MessageInfo().InputBuffer.size(), engine.PacketSize());
    // The tail of the bad frame is gone: the next exchange is answered correctly.
    EXPECT_EQ(engine.SendString(QStringLiteral("IB"), QString()), 0);
    EXPECT_EQ(engine.TargetAnswer(), QStringLiteral("ib52"));
}

// Each quirk is set after ConnectedTarget, so the connection set-up is not faulted. Two reads in a
// row check that leftover, split or repeated bytes of the first answer are not taken as the
// second.
TEST_F(FrameTest, TransportQuirksStillGiveTheRightAnswer) {
    struct Case {
        const char* name;
        std::function<void(boardsim::Faults&)> fault;
    };
    const Case cases[] = {
        {"garbage before the start byte", [](boardsim::Faults& f) { f.garbageBytes = 7; }},
        {"one byte per segment", [](boardsim::Faults& f) { f.tornFrames = true; }},
        {"answer sent twice", [](boardsim::Faults& f) { f.answerTwice = true; }},
    };
    for (const Case& c : cases) {
        board().SetFaults(boardsim::Faults());
        auto target = ConnectedTarget();
        board().UpdateFaults(c.fault);
        ASSERT_TRUE(board().SetValue("TEST.A", 11));
        ASSERT_TRUE(board().SetValue("TEST.B", 22));
        int32_t a = 0, b = 0;
        EXPECT_EQ(target->GetValue(jsyt_Simple, a, {QStringLiteral("TEST.A")}), 0) << c.name;
        EXPECT_EQ(target->GetValue(jsyt_Simple, b, {QStringLiteral("TEST.B")}), 0) << c.name;
        EXPECT_EQ(a, 11) << c.name;
        EXPECT_EQ(b, 22) << c.name;
    }
}

// An answer that comes after the deadline must not be taken for the next request's.
TEST_F(FrameTest, LateAnswerNeverLandsOnTheNextSymbol) {
    auto target = ConnectedTarget();
    // One attempt, timeouts of 150 ms and one answer delayed by 400 ms: the read of TEST.A fails
    // with 204 and is not retried. The read of TEST.B must then get 22 and not the late 11, and
    // the state returns from cncs_Error to cncs_Connected.
    target->SetAttempts(1);
    target->KavroPC()->Device()->SetTimeoutGroup1(150, 150, 3000, 3000, 3000, 3000);
    ASSERT_TRUE(board().SetValue("TEST.A", 11));
    ASSERT_TRUE(board().SetValue("TEST.B", 22));
    board().UpdateFaults([](boardsim::Faults& f) {
        f.lateMs = 400;
        f.remaining = 1;
    });
    int32_t a = 0, b = 0;
    EXPECT_EQ(target->GetValue(jsyt_Simple, a, {QStringLiteral("TEST.A")}), 204);
    EXPECT_EQ(target->ConnectionState(), cncs_Error);
    EXPECT_EQ(target->GetValue(jsyt_Simple, b, {QStringLiteral("TEST.B")}), 0);
    EXPECT_EQ(b, 22);
    EXPECT_EQ(target->ConnectionState(), cncs_Connected);
}
