#pragma once
// The machine's test fixture: a started emulator on the manual clock, a raw
// client with the symbol table, readers and writers of symbols and monitor
// words, programs built by our compiler, and the program's side of the block
// stream.

#include "BsTestClient.h"
#include "ZcTestEnv.h"

#include <cnccore.h>
#include <cnccore_canon.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bstest {

inline constexpr int kWords = 94;

inline Bytes Be(uint64_t v, int w) {
    Bytes b;
    for (int i = w - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

inline uint32_t Field(uint32_t word, int first, int bits) {
    return (word >> first) & ((bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// An answer to a run-time data request, handed to the compiler before it compiles.
struct RuntimeAnswer {
    int32_t id = 0;
    int32_t kind = 0;
    std::array<double, 20> d{};
};

// One program compiled by our compiler through its C interface; `result` 100 when
// it stops at a data request without an answer.
inline std::vector<int32_t> Compile(const std::string& program, int result = 0,
                                    const std::vector<RuntimeAnswer>& answers = {}) {
    const std::string dir = zctest::MakeSubDir("compile").toStdString();
    WriteText(dir + "/board.par", "");
    WriteText(dir + "/board.tol", "");
    WriteText(dir + "/board.ngc", program);
    EXPECT_EQ(
        ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "", 7), 0);
    for (const RuntimeAnswer& a : answers)
        EXPECT_EQ(ZelvaneCncCompilerAddRuntimeDataInfo(a.id, a.kind, a.d.data()), 0);
    EXPECT_EQ(ZelvaneCncCompilerCompileFromFile((dir + "/board.ngc").c_str(), 0, 0), result);
    int32_t count = 0;
    const int32_t* words = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    if (!words || count <= 0)
        return {};
    return std::vector<int32_t>(words, words + count);
}

class Machine : public ::testing::Test {
public:
    Emulator emu;
    RawClient c;
    std::map<std::string, SymRec> syms;
    boardsim::Machine& m() { return emu.board().machine(); }

    void SetUp() override {
        m().UseManualClock(true);
        ASSERT_TRUE(c.Connect(emu.port()));
        syms = UploadSymbols(c);
    }

    // A simple symbol's value: byte, word or long, signed.
    int32_t Long(const std::string& name) {
        auto r = c.Request(ReadRequest(syms.at(name)));
        const std::size_t n = r ? r->size() : 0;
        EXPECT_TRUE(n == 2 || n == 3 || n == 5) << name;
        if (n != 2 && n != 3 && n != 5)
            return INT32_MIN;
        uint32_t v = 0;
        for (std::size_t i = 1; i < n; ++i)
            v = (v << 8) | (*r)[i];
        const int bits = int(n - 1) * 8;
        return bits == 32 ? int32_t(v) : int32_t(v << (32 - bits)) >> (32 - bits);
    }
    std::vector<uint32_t> Longs(const std::string& name, int first, int count) {
        std::vector<uint32_t> w;
        auto r = c.Request(ReadRequest(syms.at(name), first, count));
        if (!r || r->size() != 1 + 4u * count)
            return w;
        for (int i = 0; i < count; ++i)
            w.push_back(uint32_t((*r)[1 + 4 * i]) << 24 | uint32_t((*r)[2 + 4 * i]) << 16 |
                        uint32_t((*r)[3 + 4 * i]) << 8 | (*r)[4 + 4 * i]);
        return w;
    }
    // Doubles of a simple symbol (count 0) or of an array range.
    std::vector<double> Doubles(const std::string& name, int first = 0, int count = 0) {
        std::vector<double> v;
        auto r = c.Request(ReadRequest(syms.at(name), first, count));
        const std::size_t n = count > 0 ? std::size_t(count) : 1;
        if (!r || r->size() != 1 + 8 * n)
            return v;
        for (std::size_t i = 0; i < n; ++i) {
            uint64_t bits = 0;
            for (std::size_t k = 0; k < 8; ++k)
                bits = (bits << 8) | (*r)[1 + 8 * i + k];
            double d;
            std::memcpy(&d, &bits, 8);
            v.push_back(d);
        }
        return v;
    }
    // Monitor word: block A from 0, B from 49, C from 98, D from 147.
    uint32_t Mon(int word) { return Longs("INTFMON.MonitorO", 1 + word, 1).at(0); }
    int StateByte() { return int(Field(Mon(36), 0, 8)); }

    std::string Answer(const std::optional<Bytes>& r) {
        return r ? std::string(r->begin(), r->end()) : "none";
    }
    std::string Write(const std::string& name, int32_t v, int width = 4) {
        return Answer(c.Request(WriteRequest(syms.at(name), Be(uint32_t(v), width))));
    }
    std::string WriteFlag(const std::string& name, bool on) {
        return Answer(c.Request(WriteRequest(syms.at(name), Bytes{uint8_t(on ? 0x31 : 0x30)})));
    }
    std::string WriteLongs(const std::string& name, int first, const std::vector<int32_t>& v) {
        Bytes data;
        for (int32_t x : v) {
            Bytes e = Be(uint32_t(x), 4);
            data.insert(data.end(), e.begin(), e.end());
        }
        return Answer(c.Request(WriteRequest(syms.at(name), data, first, int(v.size()))));
    }
};

// The program's side of the block stream, one step per polling round, with a
// pause block and a block count that may be smaller than the program.
struct Streamer {
    Streamer(Machine* test, std::vector<int32_t> words) : t(test), buf(std::move(words)) {}
    Machine* t;
    std::vector<int32_t> buf;
    uint32_t crc = 0x5EED1234;
    int announced = 0;  // block count told to the board
    int pauseBlock = 0; // 0: no limit
    enum { Standby, WaitAccepted, Send } phase = Standby;
    std::vector<int> syncroSeen;

    int Blocks() const { return int((buf.size() + kWords - 1) / kWords); }
    std::vector<int32_t> Block(int k) const {
        std::vector<int32_t> b(kWords, 0);
        for (int i = 0; i < kWords && std::size_t((k - 1) * kWords + i) < buf.size(); ++i)
            b[i] = buf[std::size_t((k - 1) * kWords + i)];
        return b;
    }
    void Seen(int s) {
        if (syncroSeen.empty() || syncroSeen.back() != s)
            syncroSeen.push_back(s);
    }
    void Step() {
        const int mirror = int(Field(t->Mon(45), 0, 4));
        Seen(mirror);
        switch (phase) {
        case Standby:
            if (t->Long("IMED.SyncroState") == 1) {
                if (announced == 0)
                    announced = Blocks();
                t->Write("IMED.TotalBlocks", announced);
                t->Write("INTFMON.ISOFileCRC", int32_t(crc));
                t->Write("IMED.SyncroState", 2, 1);
                phase = WaitAccepted;
            }
            break;
        case WaitAccepted: {
            int s = t->Long("IMED.SyncroState");
            if (s == 3 && mirror == 3)
                phase = Send;
            else if (s != 2 && s != 3)
                phase = Standby;
            break;
        }
        case Send: {
            if (mirror != 3) {
                phase = Standby;
                break;
            }
            int in = t->Long("IMED.InputBlockIndex");
            int out = t->Long("IMED.OutputBlockIndex");
            if (pauseBlock != 0 && pauseBlock < in)
                break;
            if (in > out && in >= 1 && in <= announced) {
                std::vector<int32_t> b = Block(in);
                t->WriteLongs("IMED.DataBlock", 1, std::vector<int32_t>(b.begin(), b.begin() + 47));
                t->WriteLongs("IMED.DataBlock", 48, std::vector<int32_t>(b.begin() + 47, b.end()));
                t->Write("IMED.OutputBlockIndex", in);
            }
            break;
        }
        }
    }
    // Rounds of one step and `ms` of machine time until the job state is `until`.
    bool RunUntil(int until, int ms = 50, int rounds = 2000) {
        for (int i = 0; i < rounds; ++i) {
            Step();
            t->m().Advance(ms);
            if (t->Long("INTFMON.JobExecutionState") == until) {
                Seen(int(Field(t->Mon(45), 0, 4)));
                return true;
            }
        }
        return false;
    }
};

// A long feed move that takes its time: BEGIN, FEED 600 mm/min, LINEAR X100, END.
inline std::vector<int32_t> LongMove() {
    using namespace zccanon;
    std::vector<int32_t> b = {int32_t(MakeHeader(Begin, 5)), 1, 0, 1,     7,
                              int32_t(MakeHeader(Feed, 4)),  2, 1, 600000};
    std::vector<int32_t> move = {int32_t(MakeHeader(LinearFeed, 9)), 3, 2, 100000, 0, 0, 0, 0, 0};
    b.insert(b.end(), move.begin(), move.end());
    std::vector<int32_t> end = {int32_t(MakeHeader(ProgramEnd, 4)), 4, 3, 2};
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

} // namespace bstest
