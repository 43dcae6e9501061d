// A raw-socket client against the emulator: information commands, the symbol
// upload in parts, typed reads and writes, refusals and the request log.

#include "BsCrc.h"
#include "BsTestClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using namespace bstest;
using boardsim::Bytes;

namespace {

// Reads four bytes starting at offset at as one big-endian unsigned value, so the bytes 01 A2 B3
// C4 give 0x01A2B3C4. The caller must make sure at + 3 lies inside b.
uint32_t Be32(const Bytes& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Each test gets its own emulator and a client connected to it. emu is declared before c, so the
// emulator is built before the client and destroyed after it.
class Protocol : public ::testing::Test {
protected:
    Emulator emu;
    RawClient c;
    // A failed connection in SetUp is a fatal failure, so the test body does not run.
    void SetUp() override { ASSERT_TRUE(c.Connect(emu.port())); }
};

} // namespace

TEST_F(Protocol, LinkTestAnswersItsEcho) {
    // The request is written out as raw bytes instead of going through EncodeFrame. The answer is
    // then checked against the frame EncodeFrame builds, and comparing the Hex forms makes any
    // mismatch print readably.
    ASSERT_TRUE(c.SendRaw({0xAA, 0x02, 0x54, 0x43, 0x1A}));
    Bytes wire = c.ReadRaw();
    EXPECT_EQ(Hex(wire), Hex(boardsim::EncodeFrame(B("tc"))));
}

// Each answer, after an echo of echo bytes, must have exactly textLength characters of text and
// begin with prefix.
TEST_F(Protocol, InformationAnswersHaveTheLengthsTheProgramChecks) {
    struct Case {
        const char* cmd;
        std::size_t echo;
        std::size_t textLength; // 0: only "at least" checked below
        const char* prefix;
    } cases[] = {
        {"IS", 2, 38, "is03"},  {"IA", 2, 34, "ia"},     {"IB", 2, 4, "ib52"},
        {"IL", 2, 236, "il52"}, {"MF10", 4, 70, "mf10"}, {"IG", 2, 16, "ig0001000C000C00"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cmd);
        auto a = c.Request(B(k.cmd));
        ASSERT_TRUE(a);
        std::string t = AnswerText(*a, k.echo);
        EXPECT_EQ(t.size(), k.textLength);
        // rfind with a start of 0 can only match at position 0, so this checks that the text
        // starts with the prefix.
        EXPECT_EQ(t.rfind(k.prefix, 0), 0u) << t;
    }
}

// The identity is changed first, so every answer below must carry these values and not the board's
// defaults.
TEST_F(Protocol, IdentityIsTheSameEverywhere) {
    boardsim::Identity id = emu.board().GetIdentity();
    id.serialNumber = 0x01A2B3C4;
    id.customerCode = 0x00050000;
    id.hardwareId = 0x3C;
    id.options = "PLASMA";
    emu.board().SetIdentity(id);

    auto il = c.Request(B("IL"));
    ASSERT_TRUE(il);
    // The 2 in each offset steps over the two-byte echo, as the table above gives for IL. The
    // serial number sits at 9 as four big-endian bytes and the hardware id at 52 as one byte.
    EXPECT_EQ(Be32(*il, 2 + 9), 0x01A2B3C4u);
    EXPECT_EQ((*il)[2 + 52], 0x3C);

    auto mf = c.Request(B("MF10"));
    ASSERT_TRUE(mf);
    std::string t = AnswerText(*mf, 4);
    // MF10 gives numbers as hex digits: the serial 0x01A2B3C4 appears as 01A2B3C4 at 22, and the
    // customer code 0x00050000 appears as 00050000 at 62.
    EXPECT_EQ(t.substr(22, 8), "01A2B3C4");
    EXPECT_EQ(t.substr(62, 8), "00050000");
    EXPECT_EQ(t.substr(66, 4), "0000"); // low 16 bits of the customer code

    auto ig = c.Request(B("IG"));
    ASSERT_TRUE(ig);
    // From offset 8 the IG answer carries the options text, closed by a single zero byte at the
    // very end.
    EXPECT_EQ(std::string(ig->begin() + 8, ig->end() - 1), "PLASMA");
    EXPECT_EQ(ig->back(), 0x00);

    auto ii = c.Request(B("II"));
    ASSERT_TRUE(ii);
    // The whole II answer is compared, so it is the echo followed directly by the name, with no
    // length and no terminator.
    EXPECT_EQ(std::string(ii->begin(), ii->end()), "iiZelvaneCNC-1");
}

TEST_F(Protocol, StatusCarriesTheModeAndOptionallyTheRetentiveByte) {
    emu.board().SetMode(1);
    auto a = c.Request(B("IS"));
    ASSERT_TRUE(a);
    // The plain status is 18 bytes after the echo, and its first byte is the mode set above.
    ASSERT_EQ(a->size(), 2 + 18u);
    EXPECT_EQ((*a)[2], 1);
    auto s = emu.board().GetStatus();
    // Turning on the retentive byte lengthens the answer to 19 bytes after the echo, and that last
    // byte carries usedRetentiveDataMem, here 9.
    s.withRetentiveByte = true;
    s.usedRetentiveDataMem = 9;
    emu.board().SetStatus(s);
    a = c.Request(B("IS"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 2 + 19u);
    EXPECT_EQ((*a)[2 + 18], 9);
}

TEST_F(Protocol, PortKindAndUnknownCommands) {
    // On the main port, YR with two zero bytes is refused with exactly ?y.
    auto yr = c.Request(Bytes{'Y', 'R', 0, 0});
    ASSERT_TRUE(yr);
    EXPECT_EQ(std::string(yr->begin(), yr->end()), "?y");

    // A second emulator that also has a user port. The port number is read back from the server
    // rather than taken from cfg.
    boardsim::ServerConfig cfg = Emulator::Config();
    cfg.userPort = 0;
    Emulator two(cfg);
    RawClient user;
    ASSERT_TRUE(user.Connect(two.server.UserPort()));
    auto u = user.Request(Bytes{'Y', 'R', 0, 0});
    ASSERT_TRUE(u);
    // On the user port the same request is still refused with a leading '?', but not with ?y. The
    // log marks the entry as coming from the user port.
    EXPECT_EQ((*u)[0], '?');
    EXPECT_EQ(std::string(u->begin(), u->end()).find("?y"), std::string::npos);
    EXPECT_EQ(two.board().Log().back().port, boardsim::PortKind::User);

    // Both an unknown command and an unknown MF subcommand are answered with a leading '?'.
    for (const char* bad : {"ZZ", "MF99"}) {
        auto a = c.Request(B(bad));
        ASSERT_TRUE(a);
        EXPECT_EQ((*a)[0], '?') << bad;
    }
}

TEST_F(Protocol, SymbolUploadComesInPartsAndListsTheBoardSymbols) {
    int parts = 0;
    // parts receives the number of frames the answer took. Each part holds at most 200 bytes, so a
    // 450-byte answer takes (450 + 199) / 200 = 3 parts.
    auto a = c.Request(B("UA"), &parts);
    ASSERT_TRUE(a);
    // Anything over 400 bytes needs at least three parts, so continuations are really exercised.
    ASSERT_GT(a->size(), 400u);
    EXPECT_EQ(parts, int((a->size() + 199) / 200));
    // The symbol text starts after the two-byte ua echo. ParseSymbolText turns it into records
    // that can be looked up by name.
    std::string text(a->begin() + 2, a->end());
    EXPECT_EQ(std::string(a->begin(), a->begin() + 2), "ua");
    auto syms = ParseSymbolText(text);

    struct Want {
        const char* name;
        int type;
        int extra; // count for arrays, -1 to skip
    } wants[] = {
        {"INTFMON.MonitorO", 15, 196},
        {"INTFMON.MonitorI", 15, 29},
        {"INTFMON.ProgramName", 13, 255},
        {"INTFMON.StartHoming", 7, -1},
        {"INTFMON.StartJob", 9, -1},
        {"INTFMON.JobExecutionState", 9, -1},
        {"INTFMON.ResetWarningsHistory", 9, -1},
        {"INTFMON.SpindleCW", 6, -1},
        {"INTFMON.THCDisable", 6, -1},
        {"INTFMON.AuxOutput", 13, -1},
        {"IMED.DataBlock", 15, 94},
        {"IMED.SyncroState", 7, -1}, // a byte
        {"SYS_DATA.Command", 7, -1},
        {"SYS_DATA.CrcData", 9, -1},
        {"INTFMON.ISOFileCRC", 9, -1},
        {"INTFMON.EstimatedProgramDuration", 9, -1},
    };
    // Each wanted symbol must be present with its type code. extra is compared only where the
    // table gives it, for example 196 elements for INTFMON.MonitorO.
    for (const auto& w : wants) {
        SCOPED_TRACE(w.name);
        auto it = syms.find(w.name);
        ASSERT_NE(it, syms.end());
        EXPECT_EQ(it->second.type, w.type);
        if (w.extra >= 0) {
            EXPECT_EQ(it->second.extra, w.extra);
        }
    }
    // Addresses are unique, so that the board can find each symbol again.
    std::set<int> addresses;
    for (const auto& [name, r] : syms)
        EXPECT_TRUE(addresses.insert(r.address).second) << name;

    auto ia = c.Request(B("IA"));
    ASSERT_TRUE(ia);
    // Bytes 10 to 13 of the IA answer must equal Crc32Of the exact text that followed the ua echo.
    EXPECT_EQ(Be32(*ia, 2 + 8), boardsim::Crc32Of(text));
}

TEST_F(Protocol, ChangedTableChangesTheSymbolsChecksum) {
    auto before = c.Request(B("IA"));
    // One more symbol changes the uploaded text, so the checksum at offset 10 must change while
    // the four bytes at offset 2 stay the same.
    ASSERT_TRUE(emu.board().AddSymbol("INTFMON.Extra", boardsim::SymType::Word));
    auto after = c.Request(B("IA"));
    ASSERT_TRUE(before && after);
    EXPECT_NE(Be32(*before, 10), Be32(*after, 10));
    EXPECT_EQ(Be32(*before, 2), Be32(*after, 2)); // configuration unchanged
}

TEST_F(Protocol, NewCommandDropsTheRestOfALongAnswer) {
    // Exchange returns a single frame, so only the first part of the long UA answer is read and
    // the rest is left pending.
    auto first = c.Exchange(B("UA"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->isPart);
    // The new command takes over at once: its own answer comes back instead of the next UA part.
    auto tc = c.Exchange(B("TC"));
    ASSERT_TRUE(tc);
    EXPECT_EQ(tc->payload, B("tc"));
    // A continuation now has nothing to continue.
    auto cont = c.Exchange(Bytes{0x00});
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->payload[0], '?');
}

namespace {

// A count of 0 makes a scalar, and any other count makes an array of that many elements. Global
// symbols upload with a type code of 18 or more, the others with one below 18.
struct TypedCase {
    const char* name;
    boardsim::SymType type;
    uint32_t count;
    std::vector<double> values; // written then read back
    Bytes encoded;              // how they go on the wire
    bool global = false;
};

// Writes the low w bytes of v, most significant first. Be(258, 2) gives 01 02, and
// Be(uint16_t(-300), 2) gives FE D4.
Bytes Be(uint64_t v, int w) {
    Bytes b;
    for (int i = w - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}
// Joins the byte strings in the order given.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// memcpy copies the number's object representation without breaking aliasing rules. The argument
// type picks the overload, so 1.5f yields a 4-byte pattern and 1.5 an 8-byte one.
uint64_t Bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace

TEST_F(Protocol, ReadAndWriteEveryType) {
    using T = boardsim::SymType;
    const TypedCase cases[] = {
        {"T.Flag", T::Flag, 0, {1}, {0x31}},
        {"T.Byte", T::Byte, 0, {-2}, {0xFE}},
        {"T.Word", T::Word, 0, {-300}, Be(uint16_t(-300), 2)},
        {"T.Long", T::Long, 0, {-70000}, Be(uint32_t(-70000), 4)},
        {"T.Single", T::Single, 0, {1.5}, Be(Bits(1.5f), 4)},
        {"T.Double", T::Double, 0, {-2.25}, Be(Bits(-2.25), 8)},
        {"T.Bytes", T::Byte, 4, {1, -1}, {0x01, 0xFF}},
        {"T.Words", T::Word, 4, {258, -2}, Cat({Be(258, 2), Be(0xFFFE, 2)})},
        {"T.Longs", T::Long, 4, {65536, -1}, Cat({Be(65536, 4), Be(0xFFFFFFFF, 4)})},
        {"T.Singles", T::Single, 4, {0.5, -4}, Cat({Be(Bits(0.5f), 4), Be(Bits(-4.0f), 4)})},
        {"T.Doubles", T::Double, 4, {0.1, 1e10}, Cat({Be(Bits(0.1), 8), Be(Bits(1e10), 8)})},
        {"G.Flag", T::Flag, 0, {1}, {0x31}, true},
        {"G.Long", T::Long, 0, {123456}, Be(123456, 4), true},
        {"G.Words", T::Word, 4, {-1, 7}, Cat({Be(0xFFFF, 2), Be(7, 2)}), true},
    };
    // Every symbol must be on the board before the single upload, because the requests below use
    // the uploaded addresses and type codes.
    for (const auto& k : cases)
        ASSERT_TRUE(emu.board().AddSymbol(k.name, k.type, k.count, true, k.global));
    auto syms = UploadSymbols(c);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(syms.count(k.name));
        const SymRec& s = syms[k.name];
        EXPECT_EQ(s.type >= 18, k.global) << s.type;
        // n is the number of values: one for a scalar, two for an array.
        const int n = int(k.values.size());
        // Arrays: elements 2 and 3 of 4, so that the index really counts from 1.
        auto w = c.Request(WriteRequest(s, k.encoded, 2, n));
        ASSERT_TRUE(w);
        // A successful write answers with a bare w.
        EXPECT_EQ(std::string(w->begin(), w->end()), "w");
        auto r = c.Request(ReadRequest(s, 2, n));
        ASSERT_TRUE(r);
        // The read answer is r followed by exactly the bytes written, so the encoding is checked
        // in both directions. For example, a Byte of -2 goes out and comes back as FE.
        EXPECT_EQ(Hex(*r), Hex(Cat({B("r"), k.encoded})));
        // Elements 1 and 4 stay 0 and the two values land in elements 2 and 3. This shows the
        // write started at index 2, counted from 1.
        if (k.count > 0) {
            auto v = emu.board().Values(k.name);
            ASSERT_TRUE(v);
            ASSERT_EQ(v->size(), 4u);
            EXPECT_EQ((*v)[0], 0);
            EXPECT_DOUBLE_EQ((*v)[1], k.values[0]);
            EXPECT_DOUBLE_EQ((*v)[2], k.values[1]);
            EXPECT_EQ((*v)[3], 0);
        } else {
            auto v = emu.board().Value(k.name);
            ASSERT_TRUE(v);
            EXPECT_DOUBLE_EQ(*v, k.values[0]);
        }
    }
}

TEST_F(Protocol, FlagWrittenFalseReadsThirty) {
    auto syms = UploadSymbols(c);
    // INTFMON.Mist is one of the board's own symbols, with type code 6. Writing 0x31 sets it to 1
    // and writing 0x30 clears it, and a cleared flag then reads back as the byte 0x30, the same
    // bytes as the text r0.
    const SymRec& mist = syms["INTFMON.Mist"];
    ASSERT_EQ(mist.type, 6);
    ASSERT_TRUE(c.Request(WriteRequest(mist, {0x31})));
    EXPECT_EQ(emu.board().Value("INTFMON.Mist"), 1.0);
    ASSERT_TRUE(c.Request(WriteRequest(mist, {0x30})));
    auto r = c.Request(ReadRequest(mist));
    ASSERT_TRUE(r);
    EXPECT_EQ(Hex(*r), Hex(B("r0")));
}

TEST_F(Protocol, LongArrayReadInPartsLikeTheMonitorArea) {
    // Words of our own, so the machine must leave the area alone.
    auto settings = emu.board().machine().Settings();
    settings.fillMonitor = false;
    emu.board().machine().SetSettings(settings);
    std::vector<double> v(196);
    // Element i holds i * 1000 - 5, so each value read points back to its element: element 0 is -5
    // and element 195 is 194995.
    for (int i = 0; i < 196; ++i)
        v[i] = i * 1000 - 5;
    ASSERT_TRUE(emu.board().SetValues("INTFMON.MonitorO", v));
    auto syms = UploadSymbols(c);
    int parts = 0;
    // Index 50, counted from 1, is element 49, so the first value is 48995 and the 49th value,
    // element 97, is 96995. The 1 + 196 bytes fit in one 200-byte part.
    auto r = c.Request(ReadRequest(syms["INTFMON.MonitorO"], 50, 49), &parts);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1 + 49 * 4u);
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(int32_t(Be32(*r, 1)), 49 * 1000 - 5);
    EXPECT_EQ(int32_t(Be32(*r, 1 + 48 * 4)), 97 * 1000 - 5);
    r = c.Request(ReadRequest(syms["INTFMON.MonitorO"], 1, 196), &parts);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 1 + 196 * 4u);
    EXPECT_EQ(parts, 4); // 785 bytes: 200, 200, 200, 185
    EXPECT_EQ(int32_t(Be32(*r, 1 + 195 * 4)), 195 * 1000 - 5);
}

// Each request is built from a real uploaded record with one field changed, so that field alone
// explains the refusal.
TEST_F(Protocol, RefusedRequests) {
    auto syms = UploadSymbols(c);
    SymRec mon = syms["INTFMON.MonitorO"];
    SymRec crc = syms["SYS_DATA.CrcData"];
    SymRec mist = syms["INTFMON.Mist"];
    SymRec wrongType = syms["INTFMON.StartJob"];
    wrongType.type = 8; // a long addressed as a word
    SymRec wrongMask = mist;
    wrongMask.extra = 0x0002;
    SymRec nowhere = mon;
    nowhere.address = 0x7FF0;
    struct Case {
        const char* what;
        Bytes request;
        const char* error;
    } cases[] = {
        {"index 0", ReadRequest(mon, 0, 1), "?i"},
        {"past the end", ReadRequest(mon, 196, 2), "?i"},
        {"count 0", ReadRequest(mon, 1, 0), "?i"},
        {"unknown address", ReadRequest(nowhere, 1, 1), "?a"},
        {"wrong type code", ReadRequest(wrongType), "?a"},
        {"wrong mask", ReadRequest(wrongMask), "?a"},
        {"read-only", WriteRequest(crc, Be(1, 4)), "?w"},
        {"short value", WriteRequest(mon, Be(1, 3), 1, 1), "?w"},
        {"array write with the read code",
         [&] {
             // A read request whose first byte is changed to W, with four value bytes appended.
             // The board refuses this array write in read form as an addressing error.
             Bytes r = ReadRequest(mon, 1, 1);
             r[0] = 'W';
             Bytes v = Be(5, 4);
             r.insert(r.end(), v.begin(), v.end());
             return r;
         }(),
         "?a"},
    };
    // The error code is the entire answer, with nothing after it.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto a = c.Request(k.request);
        ASSERT_TRUE(a);
        EXPECT_EQ(std::string(a->begin(), a->end()), k.error);
    }
    // None of the refused writes reached the board, so MonitorO still reads 0.
    EXPECT_EQ(emu.board().Value("INTFMON.MonitorO"), 0.0);
}

TEST_F(Protocol, RequestLogShowsDecodedWritesInOrder) {
    auto syms = UploadSymbols(c);
    // Clearing after the upload keeps the upload's own requests out of the log, leaving exactly
    // the three writes.
    emu.board().ClearLog();
    ASSERT_TRUE(c.Request(WriteRequest(syms["INTFMON.JobExecutionState"], Be(0, 4))));
    ASSERT_TRUE(c.Request(WriteRequest(syms["INTFMON.StartJob"], Be(1, 4))));
    ASSERT_TRUE(c.Request(WriteRequest(syms["INTFMON.AuxOutput"], {0x01}, 3, 1)));
    auto log = emu.board().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].command, "W");
    EXPECT_EQ(log[0].symbol, "INTFMON.JobExecutionState");
    EXPECT_EQ(log[0].values, std::vector<double>{0});
    EXPECT_EQ(log[1].symbol, "INTFMON.StartJob");
    EXPECT_EQ(log[1].values, std::vector<double>{1});
    // Entries keep request order, so their times never go backwards.
    EXPECT_LE(log[0].timeMs, log[1].timeMs);
    EXPECT_EQ(log[2].symbol, "INTFMON.AuxOutput");
    // The third write addressed element 3 with one value, and its entry keeps that index and count
    // as sent.
    EXPECT_EQ(log[2].index, 3);
    EXPECT_EQ(log[2].count, 1);
    EXPECT_TRUE(log[2].error.empty());
}

TEST_F(Protocol, SeveralClientsShareOneBoard) {
    RawClient other;
    ASSERT_TRUE(other.Connect(emu.port()));
    auto syms = UploadSymbols(c);
    // Each connection has its own reader: a frame half sent on one survives a
    // whole exchange on the other.
    const Bytes tc = boardsim::EncodeFrame(B("TC"));
    ASSERT_TRUE(other.SendRaw(Bytes(tc.begin(), tc.begin() + 3)));
    // A whole write exchange on c happens between the two halves sent on other.
    ASSERT_TRUE(c.Request(WriteRequest(syms["IMED.TotalBlocks"], Be(42, 4))));
    ASSERT_TRUE(other.SendRaw(Bytes(tc.begin() + 3, tc.end())));
    auto r = other.ReadFrame();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->payload, B("tc"));
    // other reads back the 42 written through c, so both connections reach the same board state.
    auto v = other.Request(ReadRequest(syms["IMED.TotalBlocks"]));
    ASSERT_TRUE(v);
    EXPECT_EQ(Be32(*v, 1), 42u);
}

TEST_F(Protocol, FileInPartsIsAcknowledgedPartByPart) {
    // A 200-byte command beginning with TC, sent with the part flag so the board waits for more.
    Bytes part(200, 'x');
    part[0] = 'T';
    part[1] = 'C';
    ASSERT_TRUE(c.SendFrame(part, true));
    auto ack = c.ReadFrame();
    ASSERT_TRUE(ack);
    // The part is answered by an empty frame without the part flag, after which the next part can
    // be sent.
    EXPECT_TRUE(ack->payload.empty());
    EXPECT_FALSE(ack->isPart);
    // The last 50 bytes go without the part flag and complete the command.
    auto last = c.Exchange(Bytes(50, 'y'));
    ASSERT_TRUE(last);
    // The concatenated request is one command of 250 bytes.
    auto log = emu.board().Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().request.size(), 250u);
}

TEST_F(Protocol, LogKeepsTheNewestEntriesWithinItsLimit) {
    // With a limit of 3, five requests numbered 0 to 4 drop the oldest two, leaving seq 2 to 4.
    emu.board().SetLogLimit(3);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(c.Request(B("TC")));
    auto log = emu.board().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.front().seq, 2u);
    EXPECT_EQ(log.back().seq, 4u);
    // LogSince(4) returns only the newest entry, and LogEnd is one past the newest seq, which is
    // 5.
    EXPECT_EQ(emu.board().LogSince(4).size(), 1u);
    EXPECT_EQ(emu.board().LogEnd(), 5u);
}
