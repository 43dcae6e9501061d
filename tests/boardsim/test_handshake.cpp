// The parameter set on the board: its symbols, the read and write hand-shakes,
// the commit (bounds, corrections), the CRC, the faults of the hand-shake and
// the state file.

#include "BsCrc.h"
#include "BsTestClient.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <boardparams/BoardParamTable.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

using namespace bstest;
using boardparams::Measure;
using boardparams::Row;
using boardsim::Bytes;

namespace {

// A small table of our own, so that bounds and slot names are known here.
constexpr Row kRows12[] = {
    {"Speed", 'L', "", "0", "1000", "1", Measure::Speed, 500},
    {"Mode", 'B', "", "-5", "5", "", Measure::Dummy, -1},
    {"Ratio", 'W', "ExtraData01", "", "", "", Measure::Dummy, 7},
    {"Enable", 'F', "", "", "", "", Measure::Dummy, 1},
    {"Note", 'S', "", "", "", "", Measure::Dummy, 0}, // a letter the board does not publish
};
// The level 11 table: its own Speed bounds and defaults, no Mode row.
constexpr Row kRows11[] = {
    {"Speed", 'L', "", "0", "800", "1", Measure::Speed, 400},
    {"Enable", 'F', "", "", "", "", Measure::Dummy, 0},
};
// The six counts after the rows size the advanced, AUX, PLC, RTCP and two scan-laser arrays in
// that order, as the symbol test checks: 3, 2, 2, 1, 2, 2.
const boardparams::Table kSmall12{12, kRows12, 3, 2, 2, 1, 2, 2, {}};
const boardparams::Table kSmall11{11, kRows11, 1, 0, 0, 0, 0, 0, {}};

// Levels 12 and 11 map to the small tables; any other level gets null, so SetInterfaceLevel(9)
// fails.
boardsim::Board::TableProvider SmallTables() {
    return [](int v) -> const boardparams::Table* {
        return v == 12 ? &kSmall12 : v == 11 ? &kSmall11 : nullptr;
    };
}

// Writes the low w bytes of v most significant first; Be(500, 4) gives 00 00 01 F4.
Bytes Be(uint64_t v, int w) {
    Bytes b;
    for (int i = w - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// Each double goes out as its 8-byte bit pattern, most significant byte first, 8 bytes per
// element.
Bytes DoubleBytes(const std::vector<double>& v) {
    Bytes b;
    for (double d : v) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        Bytes e = Be(u, 8);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// Each test starts with one client connected and the symbol table uploaded; the provider defaults
// to the small tables.
class Handshake : public ::testing::Test {
protected:
    explicit Handshake(boardsim::Board::TableProvider t = SmallTables())
        : emu(Emulator::Config(), std::move(t)) {}
    void SetUp() override {
        ASSERT_TRUE(c.Connect(emu.port()));
        syms = UploadSymbols(c);
        ASSERT_FALSE(syms.empty());
    }
    std::string W(const std::string& name, const Bytes& value, int index = 0, int count = 0) {
        auto a = c.Request(WriteRequest(syms.at(name), value, index, count));
        return a ? std::string(a->begin(), a->end()) : "<none>";
    }
    // Gives the value bytes after the leading 'r', or nothing when the answer is missing or an
    // error.
    std::optional<Bytes> R(const std::string& name, int index = 0, int count = 0) {
        auto a = c.Request(ReadRequest(syms.at(name), index, count));
        if (!a || a->empty() || (*a)[0] != 'r')
            return std::nullopt;
        return Bytes(a->begin() + 1, a->end());
    }
    // Reads the register as a signed byte; -100, outside the values used here, marks a failed
    // read.
    int Command() {
        auto v = R("SYS_DATA.Command");
        return v && v->size() == 1 ? int(int8_t((*v)[0])) : -100;
    }
    Emulator emu;
    RawClient c;
    std::map<std::string, SymRec> syms;
};

} // namespace

TEST_F(Handshake, OneSymbolPerPublishedRowNamedByItsSlot) {
    // Row letters map to symbol types F 6, B 7, W 8, L 9; a row with a slot name is published
    // under the slot, and the 'S' row not at all.
    struct Want {
        const char* name;
        int type;
    } wants[] = {
        {"SYS_EDIT.Speed", 9}, {"SYS_EDIT.Mode", 7}, {"SYS_EDIT.ExtraData01", 8}, {"SYS_EDIT.Enable", 6}};
    for (const auto& w : wants) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(syms.count(w.name));
        EXPECT_EQ(syms[w.name].type, w.type);
    }
    EXPECT_FALSE(syms.count("SYS_EDIT.Ratio"));
    EXPECT_FALSE(syms.count("SYS_EDIT.Note"));
    // Array symbols carry their element count in extra, taken from the table's counts.
    struct Arr {
        const char* name;
        int type, count;
    } arrays[] = {{"SYS_EDIT.AdvancedParameters", 17, 3},
                  {"SYS_EDIT.AUXParameters", 14, 2},
                  {"SYS_EDIT.PLCParameters", 17, 2},
                  {"SYS_EDIT.RTCPParameters", 17, 1},
                  {"SYS_EDIT.ScanLaserLinearizationPs", 15, 2},
                  {"SYS_EDIT.ScanLaserLinearizationMs", 14, 2}};
    for (const auto& a : arrays) {
        SCOPED_TRACE(a.name);
        ASSERT_TRUE(syms.count(a.name));
        EXPECT_EQ(syms[a.name].type, a.type);
        EXPECT_EQ(syms[a.name].extra, a.count);
    }
}

TEST_F(Handshake, ReadGivesASnapshotOfTheSet) {
    EXPECT_EQ(Command(), 0);
    // Writing 4 asks for a read snapshot; the register answers 2 when it is ready.
    EXPECT_EQ(W("SYS_DATA.Command", {4}), "w");
    EXPECT_EQ(Command(), 2);
    // A change on the board after the snapshot does not reach this read.
    ASSERT_TRUE(emu.board().SetParamValue("Speed", 900));
    auto speed = R("SYS_EDIT.Speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(Hex(*speed), Hex(Be(500, 4)));
    auto mode = R("SYS_EDIT.Mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(Hex(*mode), "FF"); // -1 as a signed byte
    auto en = R("SYS_EDIT.Enable");
    ASSERT_TRUE(en);
    EXPECT_EQ(Hex(*en), "31");
    // Ending with 0 drops the snapshot, so the same read now shows the live 900.
    EXPECT_EQ(W("SYS_DATA.Command", {0}), "w");
    EXPECT_EQ(Command(), 0);
    speed = R("SYS_EDIT.Speed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(Hex(*speed), Hex(Be(900, 4)));
}

TEST_F(Handshake, WriteCommitsClampsAndRecomputesTheCrc) {
    EXPECT_EQ(W("SYS_EDIT.Speed", Be(700, 4)), "?w"); // no write hand-shake open
    // Writing 1 opens the write hand-shake, which the register reports as 1.
    EXPECT_EQ(W("SYS_DATA.Command", {1}), "w");
    EXPECT_EQ(Command(), 1);
    EXPECT_EQ(W("SYS_EDIT.Speed", Be(1500, 4)), "w"); // above its maximum of 1000
    // 0xFD is -3 as a signed byte.
    EXPECT_EQ(W("SYS_EDIT.Mode", {0xFD}), "w");
    EXPECT_EQ(W("SYS_EDIT.ExtraData01", Be(uint16_t(-9), 2)), "w");
    EXPECT_EQ(W("SYS_EDIT.Enable", {0x30}), "w");
    // Array indexes start at 1: index 1 with count 3 fills all advanced slots, and the scan-laser
    // write at index 2 fills only the second slot.
    EXPECT_EQ(W("SYS_EDIT.AdvancedParameters", DoubleBytes({1.5, 0.3, -2}), 1, 3), "w");
    // The AUX elements are 16-bit: FFFF and 0002 become -1 and 2.
    EXPECT_EQ(W("SYS_EDIT.AUXParameters", Be(0xFFFF0002, 4), 1, 2), "w");
    EXPECT_EQ(W("SYS_EDIT.ScanLaserLinearizationPs", Be(77, 4), 2, 1), "w");
    // Nothing is live before the commit.
    EXPECT_EQ(emu.board().ParamValue("Speed"), 500);
    // Writing 5 commits; the register then reads 2 until 0 ends the hand-shake.
    EXPECT_EQ(W("SYS_DATA.Command", {5}), "w");
    EXPECT_EQ(Command(), 2);
    EXPECT_EQ(W("SYS_DATA.Command", {0}), "w");
    EXPECT_EQ(Command(), 0);

    // The expected set: Speed clamped to 1000, Mode -3, ExtraData01 -9, Enable 0, Note left at 0;
    // the CRC the board reports must be the CRC of this set.
    boardsim::ParamSet want;
    want.level = 12;
    want.rows = {1000, -3, -9, 0, 0};
    want.advanced = {1.5, 0.3, -2};
    want.aux = {-1, 2};
    want.plc = {0, 0};
    want.rtcp = {0};
    want.scanP = {0, 77};
    want.scanM = {0, 0};
    auto live = emu.board().GetParamSet();
    EXPECT_EQ(live.rows, want.rows);
    EXPECT_EQ(live.aux, want.aux);
    EXPECT_EQ(live.scanP, want.scanP);
    auto crc = R("SYS_DATA.CrcData");
    ASSERT_TRUE(crc);
    EXPECT_EQ(Hex(*crc), Hex(Be(boardsim::ParamSetCrc(want), 4)));
    EXPECT_EQ(W("SYS_EDIT.Speed", Be(1, 4)), "?w"); // closed again
}

// Ending with 0 before any 5 throws the staged Speed away, and a 5 with no write open is refused.
TEST_F(Handshake, WritesWithoutCommitAreDropped) {
    EXPECT_EQ(W("SYS_DATA.Command", {1}), "w");
    EXPECT_EQ(W("SYS_EDIT.Speed", Be(10, 4)), "w");
    EXPECT_EQ(W("SYS_DATA.Command", {0}), "w");
    EXPECT_EQ(emu.board().ParamValue("Speed"), 500);
    EXPECT_EQ(W("SYS_DATA.Command", {5}), "?w"); // a commit with nothing opened
}

// The correction of Speed to 123 applies at the commit only while correctOnCommit is set;
// otherwise the written 600 stays.
TEST_F(Handshake, CorrectionsOnlyWhenSwitchedOn) {
    emu.board().UpdateFaults([](boardsim::Faults& f) { f.corrections["Speed"] = 123; });
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        emu.board().UpdateFaults([on](boardsim::Faults& f) { f.correctOnCommit = on; });
        EXPECT_EQ(W("SYS_DATA.Command", {1}), "w");
        EXPECT_EQ(W("SYS_EDIT.Speed", Be(600, 4)), "w");
        EXPECT_EQ(W("SYS_DATA.Command", {5}), "w");
        EXPECT_EQ(W("SYS_DATA.Command", {0}), "w");
        EXPECT_EQ(emu.board().ParamValue("Speed"), on ? 123 : 600);
    }
}

// Each case freezes the register at stick: the writes are still answered "w", but the register
// keeps that value. Clearing the fault and writing 0 must free it, and no case lets Speed change.
TEST_F(Handshake, StuckRegister) {
    struct Case {
        int stick;
        std::vector<int> writes;
        int expected;
    } cases[] = {
        {4, {4}, 4},    // a read never becomes ready
        {1, {1, 5}, 1}, // the commit is ignored
        {5, {1, 5}, 5}, // the commit never ends
        {4, {4, 0}, 4}, // the end does not reset it either
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stick);
        emu.board().UpdateFaults([&](boardsim::Faults& f) { f.stickHandshakeAt = k.stick; });
        for (int w : k.writes)
            EXPECT_EQ(W("SYS_DATA.Command", {uint8_t(w)}), "w");
        EXPECT_EQ(Command(), k.expected);
        emu.board().UpdateFaults([](boardsim::Faults& f) { f.stickHandshakeAt = -1; });
        EXPECT_EQ(W("SYS_DATA.Command", {0}), "w");
        EXPECT_EQ(Command(), 0);
    }
    EXPECT_EQ(emu.board().ParamValue("Speed"), 500);
}

TEST_F(Handshake, MissingSymbolLeavesTheTable) {
    emu.board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols = {"SYS_EDIT.Mode"}; });
    // The re-upload leaves out the faulted symbol, and its old address answers "?a".
    auto now = UploadSymbols(c);
    EXPECT_FALSE(now.count("SYS_EDIT.Mode"));
    EXPECT_TRUE(now.count("SYS_EDIT.Speed"));
    auto a = c.Request(ReadRequest(syms["SYS_EDIT.Mode"])); // the old address
    ASSERT_TRUE(a);
    EXPECT_EQ(std::string(a->begin(), a->end()), "?a");
}

TEST_F(Handshake, InterfaceLevelSelectsTheTable) {
    ASSERT_TRUE(emu.board().SetInterfaceLevel(11));
    auto ig = c.Request(B("IG"));
    ASSERT_TRUE(ig);
    // The IG answer carries the interface level in bytes 6 and 7, big-endian: 11 reads 000B.
    EXPECT_EQ(Hex(Bytes(ig->begin() + 6, ig->begin() + 8)), "000B");
    auto now = UploadSymbols(c);
    EXPECT_TRUE(now.count("SYS_EDIT.Speed"));
    EXPECT_FALSE(now.count("SYS_EDIT.Mode"));
    EXPECT_EQ(now["SYS_EDIT.AdvancedParameters"].extra, 1);
    EXPECT_EQ(now["SYS_EDIT.AUXParameters"].extra, 0);
    // Level 11 defaults: Speed 400, Enable 0 and one advanced value of 0; arrays the table sizes
    // at 0 stay empty.
    boardsim::ParamSet defaults;
    defaults.level = 11;
    defaults.rows = {400, 0};
    defaults.advanced = {0};
    EXPECT_EQ(emu.board().ParamCrc(), boardsim::ParamSetCrc(defaults));
    EXPECT_FALSE(emu.board().SetInterfaceLevel(9)); // no table
    EXPECT_EQ(emu.board().GetIdentity().interfaceLevel, 11);
}

TEST_F(Handshake, StateFileKeepsTheSetAcrossRuns) {
    const std::string dir = zctest::MakeSubDir("state").toStdString();
    const std::string file = dir + "/board-state.txt";
    {
        // The first emulator commits Speed 321 and advanced element 2 as 0.1, and is gone before
        // the second reads the same file.
        auto cfg = Emulator::Config();
        cfg.stateFile = file;
        Emulator first(cfg, SmallTables());
        RawClient k;
        ASSERT_TRUE(k.Connect(first.port()));
        auto s = UploadSymbols(k);
        ASSERT_TRUE(k.Request(WriteRequest(s["SYS_DATA.Command"], {1})));
        ASSERT_TRUE(k.Request(WriteRequest(s["SYS_EDIT.Speed"], Be(321, 4))));
        ASSERT_TRUE(k.Request(WriteRequest(s["SYS_EDIT.AdvancedParameters"], DoubleBytes({0.1}), 2, 1)));
        ASSERT_TRUE(k.Request(WriteRequest(s["SYS_DATA.Command"], {5})));
    }
    struct stat st {};
    EXPECT_NE(::stat((file + ".tmp").c_str(), &st), 0); // no half-written file left
    auto cfg = Emulator::Config();
    cfg.stateFile = file;
    Emulator second(cfg, SmallTables());
    EXPECT_EQ(second.board().ParamValue("Speed"), 321);
    auto adv = second.board().Values("SYS_EDIT.AdvancedParameters");
    ASSERT_TRUE(adv);
    // Wire element index 2 is position 1 in Values, since the wire counts from 1.
    EXPECT_EQ((*adv)[1], 0.1);
}

TEST(HandshakeRealTables, EveryRowOfTheBoardLevelIsPublished) {
    for (int level : {12, 11}) {
        SCOPED_TRACE(level);
        const boardparams::Table* t = boardparams::TableForVersion(level);
        ASSERT_NE(t, nullptr);
        Emulator emu;
        ASSERT_TRUE(emu.board().SetInterfaceLevel(level));
        RawClient c;
        ASSERT_TRUE(c.Connect(emu.port()));
        auto syms = UploadSymbols(c);
        std::size_t published = 0;
        for (const auto& row : t->rows) {
            const char* codes = "FBWL";
            const char* at = std::strchr(codes, row.type);
            // std::strchr also matches the string's terminating zero, so a type of 0 needs its own
            // test; other letters such as 'S' are not published.
            if (!at || row.type == 0)
                continue;
            ++published;
            std::string name = "SYS_EDIT." + std::string(row.symbol.empty() ? row.name : row.symbol);
            auto it = syms.find(name);
            ASSERT_NE(it, syms.end()) << name;
            // The symbol type is 6 plus the letter's position in "FBWL".
            EXPECT_EQ(it->second.type, 6 + int(at - codes)) << name;
        }
        // Non-array SYS_EDIT symbols must number exactly the published rows, so the board adds
        // none of its own.
        std::size_t edit = 0;
        for (const auto& [name, r] : syms)
            if (name.rfind("SYS_EDIT.", 0) == 0 && !IsArrayType(r.type))
                ++edit;
        EXPECT_EQ(edit, published);
        EXPECT_EQ(syms["SYS_EDIT.AdvancedParameters"].extra, t->advanced);
        EXPECT_EQ(syms["SYS_EDIT.ScanLaserLinearizationMs"].extra, t->scanLaserM);
        // A fresh board holds the table defaults, so a fresh program is aligned.
        boardsim::ParamSet defaults;
        defaults.level = level;
        for (const auto& row : t->rows)
            defaults.rows.push_back(int32_t(row.value));
        defaults.advanced.assign(std::size_t(t->advanced), 0);
        defaults.aux.assign(std::size_t(t->aux), 0);
        defaults.plc.assign(std::size_t(t->plc), 0);
        defaults.rtcp.assign(std::size_t(t->rtcp), 0);
        defaults.scanP.assign(std::size_t(t->scanLaserP), 0);
        defaults.scanM.assign(std::size_t(t->scanLaserM), 0);
        EXPECT_EQ(emu.board().ParamCrc(), boardsim::ParamSetCrc(defaults));
    }
}

TEST(HandshakeState, StateFileBringsItsLevel) {
    const std::string file = zctest::MakeSubDir("level").toStdString() + "/state.txt";
    auto cfg = Emulator::Config();
    cfg.stateFile = file;
    {
        Emulator first(cfg, SmallTables());
        // The level and value are set directly on the board, and the second emulator gets both
        // back from the file.
        ASSERT_TRUE(first.board().SetInterfaceLevel(11));
        ASSERT_TRUE(first.board().SetParamValue("Speed", 77));
    }
    Emulator second(cfg, SmallTables());
    EXPECT_EQ(second.board().GetIdentity().interfaceLevel, 11);
    EXPECT_EQ(second.board().ParamValue("Speed"), 77);
    // A file that cannot be read leaves the defaults.
    { std::ofstream(file) << "something else\n"; }
    Emulator third(cfg, SmallTables());
    EXPECT_EQ(third.board().GetIdentity().interfaceLevel, 12);
    EXPECT_EQ(third.board().ParamValue("Speed"), 500);
}

TEST(HandshakeRealTables, WholeSetWrittenAndReadBack) {
    const boardparams::Table* t = boardparams::TableForVersion(12);
    ASSERT_NE(t, nullptr);
    Emulator emu;
    RawClient c;
    ASSERT_TRUE(c.Connect(emu.port()));
    auto syms = UploadSymbols(c);
    auto w = [&](const std::string& name, const Bytes& v, int index = 0, int count = 0) {
        auto a = c.Request(WriteRequest(syms.at(name), v, index, count));
        return a && *a == B("w");
    };
    // An empty bound falls back to the given limit of the row's type.
    auto parse = [](std::string_view text, int64_t fallback) {
        int64_t v = fallback;
        if (!text.empty())
            v = std::stoll(std::string(text));
        return v;
    };
    // Every row gets a value other than its default, inside its bounds.
    boardsim::ParamSet want = emu.board().GetParamSet();
    ASSERT_TRUE(w("SYS_DATA.Command", {1}));
    for (std::size_t i = 0; i < t->rows.size(); ++i) {
        const auto& row = t->rows[i];
        const std::string name = "SYS_EDIT." + std::string(row.symbol.empty() ? row.name : row.symbol);
        int64_t v;
        Bytes enc;
        switch (row.type) {
        case 'F':
            // Flags are toggled and sent as '0' or '1'; numbers go one above the default, clamped
            // into the row's bounds and the range of its width.
            v = row.value ? 0 : 1;
            enc = {uint8_t(v ? 0x31 : 0x30)};
            break;
        case 'B':
            v = std::clamp<int64_t>(row.value + 1, parse(row.min, -128), parse(row.max, 127));
            enc = Be(uint8_t(v), 1);
            break;
        case 'W':
            v = std::clamp<int64_t>(row.value + 1, parse(row.min, -32768), parse(row.max, 32767));
            enc = Be(uint16_t(v), 2);
            break;
        case 'L':
            v = std::clamp<int64_t>(row.value + 1, parse(row.min, INT32_MIN), parse(row.max, INT32_MAX));
            enc = Be(uint32_t(v), 4);
            break;
        default:
            continue;
        }
        want.rows[i] = int32_t(v);
        ASSERT_TRUE(w(name, enc)) << name;
    }
    std::vector<double> adv(want.advanced.size());
    for (std::size_t i = 0; i < adv.size(); ++i)
        adv[i] = double(i) / 8.0 - 3.0;
    want.advanced = adv;
    // In chunks of 23 doubles, as the program sends them.
    for (std::size_t first = 0; first < adv.size(); first += 23) {
        std::size_t n = std::min<std::size_t>(23, adv.size() - first);
        std::vector<double> chunk(adv.begin() + long(first), adv.begin() + long(first + n));
        ASSERT_TRUE(w("SYS_EDIT.AdvancedParameters", DoubleBytes(chunk), int(first + 1), int(n)));
    }
    ASSERT_TRUE(w("SYS_DATA.Command", {5}));
    auto crc = c.Request(ReadRequest(syms["SYS_DATA.CrcData"]));
    ASSERT_TRUE(crc);
    EXPECT_EQ(Hex(Bytes(crc->begin() + 1, crc->end())), Hex(Be(boardsim::ParamSetCrc(want), 4)));
    ASSERT_TRUE(w("SYS_DATA.Command", {0}));
    EXPECT_EQ(emu.board().GetParamSet().rows, want.rows);
    EXPECT_EQ(emu.board().GetParamSet().advanced, want.advanced);

    // Read back through the read hand-shake.
    ASSERT_TRUE(w("SYS_DATA.Command", {4}));
    std::size_t compared = 0;
    for (std::size_t i = 0; i < t->rows.size(); ++i) {
        const auto& row = t->rows[i];
        if (!std::strchr("FBWL", row.type) || row.type == 0)
            continue;
        const std::string name = "SYS_EDIT." + std::string(row.symbol.empty() ? row.name : row.symbol);
        auto a = c.Request(ReadRequest(syms.at(name)));
        ASSERT_TRUE(a && !a->empty() && (*a)[0] == 'r') << name;
        // Each answer is decoded by its type, most significant byte first and sign-extended: 'F'
        // compares to '1', 'B' as int8, 'W' as int16, 'L' as int32.
        int64_t got = 0;
        if (row.type == 'F')
            got = (*a)[1] == 0x31;
        else if (row.type == 'B')
            got = int8_t((*a)[1]);
        else if (row.type == 'W')
            got = int16_t(((*a)[1] << 8) | (*a)[2]);
        else
            got =
                int32_t(uint32_t((*a)[1]) << 24 | uint32_t((*a)[2]) << 16 | uint32_t((*a)[3]) << 8 | (*a)[4]);
        EXPECT_EQ(got, want.rows[i]) << name;
        ++compared;
    }
    // More than 400 rows must have been compared, so a read-back that skipped rows fails here.
    EXPECT_GT(compared, 400u);
    ASSERT_TRUE(w("SYS_DATA.Command", {0}));
}
