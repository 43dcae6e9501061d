// Each fault switch of the emulator has the effect it names.

#include "BsMachine.h"
#include "BsTestClient.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

using namespace bstest;
using boardsim::Bytes;
using boardsim::Faults;

namespace {

// SetUp connects the client before each test. Set edits the faults in place through UpdateFaults,
// keeping earlier switches, while SetFaults replaces them all.
class FaultTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(c.Connect(emu.port())); }
    void Set(const std::function<void(Faults&)>& f) { emu.board().UpdateFaults(f); }
    Emulator emu;
    RawClient c;
};

} // namespace

// The payload is the two-letter echo plus the data, so a dataLength of n gives 2 + n bytes.
// wrongEcho changes only the echo's case, leaving the status data at its 18 bytes. errorAnswer
// replaces the whole answer.
TEST_F(FaultTest, ContentFaultsChangeTheAnswer) {
    struct Case {
        const char* what;
        std::function<void(Faults&)> set;
        const char* cmd;
        Bytes expectStart;
        std::size_t expectSize; // 0: not checked
    } cases[] = {
        {"short status", [](Faults& f) { f.dataLength["IS"] = 17; }, "IS", B("is"), 2 + 17},
        {"identity a byte short", [](Faults& f) { f.dataLength["IL"] = 116; }, "IL", B("il"), 2 + 116},
        {"short checksums", [](Faults& f) { f.dataLength["IA"] = 12; }, "IA", B("ia"), 2 + 12},
        {"status refused", [](Faults& f) { f.errorAnswer["IS"] = "?e"; }, "IS", B("?e"), 2},
        {"wrong echo", [](Faults& f) { f.wrongEcho = true; }, "IS", B("Is"), 2 + 18},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The faults are cleared before each case so one case's switch cannot carry into the next.
        emu.board().SetFaults(Faults{});
        Set(k.set);
        auto f = c.Exchange(B(k.cmd));
        ASSERT_TRUE(f);
        // Content faults change what is inside the frame, not its framing, so the checksum must
        // still match.
        ASSERT_TRUE(f->checksumOk);
        ASSERT_GE(f->payload.size(), k.expectStart.size());
        EXPECT_EQ(Bytes(f->payload.begin(), f->payload.begin() + long(k.expectStart.size())), k.expectStart);
        EXPECT_EQ(f->payload.size(), k.expectSize);
    }
}

// The wrong echo is the first letter of the first part only: the later parts of
// a long answer carry the data untouched, as the program reads them.
TEST_F(FaultTest, WrongEchoLeavesTheLaterPartsOfALongAnswerAlone) {
    // The reassembled answer must be "Ua" plus the untouched symbol text, spread over at least
    // three parts.
    Set([](Faults& f) { f.wrongEcho = true; });
    int parts = 0;
    auto whole = c.Request(B("UA"), &parts);
    ASSERT_TRUE(whole);
    EXPECT_GE(parts, 3);
    EXPECT_EQ(std::string(whole->begin(), whole->end()), "Ua" + emu.board().SymbolText());
}

TEST_F(FaultTest, ModeNotRunning) {
    // Mode 0 shows as 0 in status byte 2, and after GR the same byte reads 3.
    emu.board().SetMode(0);
    auto f = c.Exchange(B("IS"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload.at(2), 0);
    ASSERT_TRUE(c.Exchange(B("GR")));
    f = c.Exchange(B("IS"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload.at(2), 3);
}

TEST_F(FaultTest, BadChecksumOnlyForTheChosenCommandAndCount) {
    // The fault is limited to IS and to one use. TC passes clean, the first IS is corrupted, and
    // the second IS is clean because the count is used up.
    Set([](Faults& f) {
        f.badChecksum = true;
        f.commands = {"IS"};
        f.remaining = 1;
    });
    auto tc = c.Exchange(B("TC"));
    ASSERT_TRUE(tc);
    EXPECT_TRUE(tc->checksumOk);
    auto is1 = c.Exchange(B("IS"));
    ASSERT_TRUE(is1);
    EXPECT_FALSE(is1->checksumOk);
    auto is2 = c.Exchange(B("IS"));
    ASSERT_TRUE(is2);
    EXPECT_TRUE(is2->checksumOk);
}

TEST_F(FaultTest, GarbageBeforeTheStartByte) {
    Set([](Faults& f) { f.garbageBytes = 5; });
    ASSERT_TRUE(c.SendFrame(B("TC")));
    Bytes raw = c.ReadRaw();
    // The five garbage bytes must avoid 0xAA so that the FrameReader resyncs on the real start
    // byte and still decodes the frame.
    ASSERT_EQ(raw.size(), 5 + 5u); // AA 02 74 63 <chk>
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(raw[i], 0xAA);
    boardsim::FrameReader r;
    std::optional<boardsim::Frame> got;
    for (uint8_t b : raw)
        if (r.Feed(b))
            got = r.TakeFrame();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->checksumOk);
    EXPECT_EQ(got->payload, B("tc"));
}

TEST_F(FaultTest, TornFramesStillDecodeAcrossDoubledStartBytes) {
    ASSERT_TRUE(emu.board().AddSymbol("T.L", boardsim::SymType::Long));
    // Every data byte of 0xAAAAAAAA equals the start byte. In the count 1+1+1+8+1, the 8 is those
    // four bytes, each doubled on the wire.
    ASSERT_TRUE(emu.board().SetValue("T.L", double(int32_t(0xAAAAAAAA))));
    auto syms = UploadSymbols(c);
    Set([](Faults& f) {
        f.tornFrames = true;
        f.tornGapMs = 20;
    });
    ASSERT_TRUE(c.SendFrame(ReadRequest(syms["T.L"])));
    // Count the chunks as they arrive.
    int chunks = 0;
    Bytes raw;
    boardsim::FrameReader r;
    std::optional<boardsim::Frame> got;
    // Reads go up to 200 times at 100 ms each until a frame completes. With a 20 ms gap between
    // torn pieces, the chunks counted must reach at least three.
    for (int i = 0; i < 200 && !got; ++i) {
        Bytes chunk = c.ReadOnce(100);
        if (chunk.empty())
            continue;
        ++chunks;
        for (uint8_t b : chunk)
            if (r.Feed(b))
                got = r.TakeFrame();
        raw.insert(raw.end(), chunk.begin(), chunk.end());
    }
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->checksumOk);
    EXPECT_EQ(Hex(got->payload), "72AAAAAAAA");
    EXPECT_EQ(raw.size(), 1 + 1 + 1 + 8 + 1u);
    EXPECT_GE(chunks, 3);
}

TEST_F(FaultTest, OversizeLength) {
    // The length byte must land between 201 and 254, a range this test treats as too large for a
    // valid frame.
    Set([](Faults& f) { f.oversizeLength = true; });
    ASSERT_TRUE(c.SendFrame(B("TC")));
    Bytes raw = c.ReadRaw();
    ASSERT_GE(raw.size(), 2u);
    EXPECT_GE(raw[1], 201);
    EXPECT_LE(raw[1], 254);
}

TEST_F(FaultTest, NoAnswerAndLateAnswer) {
    Set([](Faults& f) {
        // noAnswer applies only to TC. The latency case then checks that IB is silent at 100 ms
        // but arrives within 3 s.
        f.noAnswer = true;
        f.commands = {"TC"};
    });
    EXPECT_FALSE(c.Exchange(B("TC"), 300));
    emu.board().SetFaults(Faults{});
    Set([](Faults& f) { f.latencyMs["IB"] = 600; });
    ASSERT_TRUE(c.SendFrame(B("IB")));
    EXPECT_FALSE(c.ReadFrame(100)); // not yet
    auto late = c.ReadFrame(3000);
    ASSERT_TRUE(late);
    EXPECT_EQ(Hex(late->payload), Hex(B("ib\x52")));
}

TEST_F(FaultTest, AnswerSentTwice) {
    Set([](Faults& f) { f.answerTwice = true; });
    ASSERT_TRUE(c.SendFrame(B("TC")));
    auto a = c.ReadFrame();
    auto b = c.ReadFrame();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->payload, B("tc"));
    EXPECT_EQ(b->payload, B("tc"));
}

TEST_F(FaultTest, MultiPartAnswerCutShort) {
    // After one part the answer stops: the first frame is marked as a part, and the next exchange
    // gets nothing within 300 ms.
    Set([](Faults& f) { f.cutMultiPartAfter = 1; });
    auto first = c.Exchange(B("UA"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isPart);
    EXPECT_FALSE(c.Exchange(Bytes{0x00}, 300));
}

TEST_F(FaultTest, ConnectionFaults) {
    struct Case {
        const char* what;
        std::function<void(Faults&)> set;
        bool someBytes; // part of the answer arrives before the end
    } cases[] = {
        {"closed mid-frame", [](Faults& f) { f.closeMidFrame = true; }, true},
        {"reset", [](Faults& f) { f.resetConnection = true; }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emu.board().SetFaults(Faults{});
        Set(k.set);
        RawClient x;
        ASSERT_TRUE(x.Connect(emu.port()));
        ASSERT_TRUE(x.SendFrame(B("IS")));
        // Reads until the peer closes, which ends the wait early.
        Bytes raw = x.ReadRaw(500, 2000); // ends at the close
        EXPECT_EQ(!raw.empty(), k.someBytes);
        // The full IS answer has a 20-byte payload, so anything received must stay shorter than
        // that encoded frame and never form a whole frame.
        EXPECT_LT(raw.size(), boardsim::EncodeFrame(Bytes(20, 0)).size());
        boardsim::FrameReader r;
        bool frame = false;
        for (uint8_t b : raw)
            frame = r.Feed(b) || frame;
        EXPECT_FALSE(frame);
        EXPECT_TRUE(x.PeerClosed(500));
        // Only the reset case shows a connection reset, and it sends no bytes first.
        EXPECT_EQ(x.WasReset(), !k.someBytes);
    }
}

TEST_F(FaultTest, RefusesConnectionsForAWhile) {
    ASSERT_TRUE(c.Exchange(B("TC"))); // accepted before the listener closes
    // For 1 s new connections fail while the one already open keeps working.
    emu.server.RefuseConnections(1000);
    RawClient x;
    EXPECT_FALSE(x.Connect(emu.port(), 200));
    // The open connection stays.
    auto tc = c.Exchange(B("TC"));
    ASSERT_TRUE(tc);
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i)
        back = x.Connect(emu.port(), 200) || (::poll(nullptr, 0, 20), false);
    EXPECT_TRUE(back);
}

TEST_F(FaultTest, ListenerThatNeverAccepts) {
    emu.server.SetNeverAccept(true);
    RawClient x;
    EXPECT_FALSE(x.Connect(emu.port(), 300));
    emu.server.SetNeverAccept(false);
    // Once accepting resumes, the same client object can connect and get an answer.
    ASSERT_TRUE(x.Connect(emu.port(), 2000));
    auto tc = x.Exchange(B("TC"));
    ASSERT_TRUE(tc);
    EXPECT_EQ(tc->payload, B("tc"));
}

TEST_F(FaultTest, AcceptsButNeverAnswers) {
    Set([](Faults& f) { f.noAnswer = true; });
    RawClient x;
    ASSERT_TRUE(x.Connect(emu.port()));
    EXPECT_FALSE(x.Exchange(B("TC"), 300));
    EXPECT_FALSE(x.Exchange(B("IS"), 300));
    // Both requests are logged even though neither is answered.
    EXPECT_EQ(emu.board().Log().size(), 2u); // heard, not answered
}

TEST_F(FaultTest, RebootWhileConnected) {
    emu.board().SetMode(0);
    // The reboot drops the open connection and refuses new ones for a while. Afterwards the board
    // runs in mode 3 again, even though it was set to 0 before.
    emu.server.Reboot(1000);
    EXPECT_TRUE(c.PeerClosed(2000));
    RawClient x;
    EXPECT_FALSE(x.Connect(emu.port(), 100));
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i)
        back = x.Connect(emu.port(), 200) || (::poll(nullptr, 0, 20), false);
    ASSERT_TRUE(back);
    auto is = x.Exchange(B("IS"));
    ASSERT_TRUE(is);
    EXPECT_EQ(is->payload.at(2), 3); // the application runs again
}

TEST_F(FaultTest, ResetCommandAnswersThenRebootsTheBoard) {
    // The answer comes before the reboot closes the connection.
    auto gz = c.Exchange(B("GZ"));
    ASSERT_TRUE(gz);
    EXPECT_EQ(gz->payload, B("gz"));
    EXPECT_TRUE(c.PeerClosed(2000));
    RawClient x;
    EXPECT_FALSE(x.Connect(emu.port(), 100));
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i)
        back = x.Connect(emu.port(), 200) || (::poll(nullptr, 0, 20), false);
    EXPECT_TRUE(back);
}

// A fault aimed at one symbol's writes spares every other request, and one that is
// limited in number stops by itself: a job's link can fail once at a chosen point.
TEST_F(FaultTest, FaultsAimedAtOneSymbolAndLimitedInNumber) {
    // The fault applies only to "W" commands on the aimed symbol and only once, so reads of that
    // symbol and writes of another pass unharmed.
    const auto syms = UploadSymbols(c);
    const std::string aimed = "INTFMON.Scan3DXOrigin", other = "INTFMON.Scan3DYOrigin";
    auto write = [&](RawClient& x, const std::string& name) {
        return x.Exchange(WriteRequest(syms.at(name), Bytes{0, 0, 0, 7}), 1000);
    };
    enum Effect { Closed, Reset, Refused };
    struct Case {
        const char* what;
        std::function<void(boardsim::Board&)> set;
        Effect effect;
    } cases[] = {
        {"closed mid-frame",
         [&](boardsim::Board& b) {
             b.UpdateFaults([&](Faults& f) {
                 f.closeMidFrame = true;
                 f.commands = {"W"};
                 f.symbols = {aimed};
                 f.remaining = 1;
             });
         },
         Closed},
        {"reset",
         [&](boardsim::Board& b) {
             b.UpdateFaults([&](Faults& f) {
                 f.resetConnection = true;
                 f.commands = {"W"};
                 f.symbols = {aimed};
                 f.remaining = 1;
             });
         },
         Reset},
        {"refused once",
         [&](boardsim::Board& b) {
             // This case uses a machine-level fault, which makes the write answer "?w" instead of
             // dropping the link.
             boardsim::MachineFaults f = b.machine().Faults();
             f.refusedWrites = {aimed};
             f.refusedWritesLeft = 1;
             b.machine().SetFaults(f);
         },
         Refused},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both the board faults and the machine faults are cleared, so each case starts clean.
        emu.board().SetFaults(Faults{});
        emu.board().machine().SetFaults(boardsim::MachineFaults{});
        k.set(emu.board());
        RawClient x;
        ASSERT_TRUE(x.Connect(emu.port()));
        // Reads of the aimed symbol and writes of another one go through.
        auto read = x.Exchange(ReadRequest(syms.at(aimed)), 1000);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->payload.at(0), 'r');
        auto spared = write(x, other);
        ASSERT_TRUE(spared);
        EXPECT_EQ(AnswerText(spared->payload, 1), "w");

        if (k.effect == Refused) {
            auto hit = write(x, aimed);
            ASSERT_TRUE(hit);
            EXPECT_EQ(AnswerText(hit->payload, 1), "?w");
        } else {
            ASSERT_TRUE(x.SendFrame(WriteRequest(syms.at(aimed), Bytes{0, 0, 0, 7})));
            const Bytes raw = x.ReadRaw(500, 2000); // ends at the close
            EXPECT_EQ(!raw.empty(), k.effect == Closed);
            EXPECT_TRUE(x.PeerClosed(500));
            EXPECT_EQ(x.WasReset(), k.effect == Reset);
            // After a close or reset, a fresh connection is needed for the follow-up write.
            x.Close();
            ASSERT_TRUE(x.Connect(emu.port()));
        }
        // Used up: the next write of the aimed symbol is taken.
        auto again = write(x, aimed);
        ASSERT_TRUE(again);
        EXPECT_EQ(AnswerText(again->payload, 1), "w");
        // Bytes 0 0 0 7 read big-endian are 7, which shows the write after the fault was applied.
        EXPECT_EQ(emu.board().Value(aimed), 7);
    }
}
