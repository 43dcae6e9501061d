// Blocks of a compiled program streamed to the emulator over loopback with raw
// requests, as the program's transfer does them, with zero execution time.

#include "BsTestClient.h"

#include <cnccore_canon.h>

#include <benchmark/benchmark.h>

using namespace bstest;
using boardsim::Bytes;

namespace {

// Big-endian bytes of v: 0x1234 gives {0, 0, 0x12, 0x34}.
Bytes Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The four bytes after the first of a 5-byte reply, read big-endian; -1 for no reply or a reply of
// any other size.
int32_t Long(RawClient& c, const SymRec& s) {
    auto r = c.Request(ReadRequest(s));
    if (!r || r->size() != 5)
        return -1;
    return int32_t(uint32_t((*r)[1]) << 24 | uint32_t((*r)[2]) << 16 | uint32_t((*r)[3]) << 8 | (*r)[4]);
}

// Ten moves per block, an end in the last one.
std::vector<int32_t> Program(int blocks) {
    using namespace zccanon;
    std::vector<int32_t> w;
    int id = 1;
    for (int b = 0; b < blocks; ++b) {
        std::vector<int32_t> block;
        if (b == 0)
            block = {int32_t(MakeHeader(Begin, 5)), id++, 0, 1,     7,
                     int32_t(MakeHeader(Feed, 4)),  id++, 0, 600000};
        // Adds 9-word moves while they fit in 94 words, leaving 4 for the last block's end, up to
        // 90 words: an empty block takes 10 moves (90 words), while the first block, starting at 9
        // words, takes 9.
        while (block.size() + 9 <= 94 - (b + 1 == blocks ? 4 : 0) && block.size() < 90)
            block.insert(block.end(),
                         {int32_t(MakeHeader(LinearFeed, 9)), id++, b, id * 10, b * 10, 0, 0, 0, 0});
        if (b + 1 == blocks)
            block.insert(block.end(), {int32_t(MakeHeader(ProgramEnd, 4)), id++, b, 2});
        // Zero-pads each block to 94 words.
        block.resize(94, 0);
        w.insert(w.end(), block.begin(), block.end());
    }
    return w;
}

void BM_StreamBlocksZeroTime(benchmark::State& state) {
    const int blocks = int(state.range(0));
    Emulator emu;
    auto& m = emu.board().machine();
    m.UseManualClock(true);
    auto settings = m.Settings();
    settings.zeroTime = true;
    m.SetSettings(settings);
    RawClient c;
    if (!c.Connect(emu.port())) {
        state.SkipWithError("no connection");
        return;
    }
    auto syms = UploadSymbols(c);
    const std::vector<int32_t> program = Program(blocks);
    auto write = [&](const char* name, uint32_t v) { c.Request(WriteRequest(syms[name], Be32(v))); };
    int64_t sent = 0;
    for (auto _ : state) {
        write("INTFMON.StartJob", 1);
        write("IMED.TotalBlocks", uint32_t(blocks));
        write("INTFMON.ISOFileCRC", 0x1234);
        c.Request(WriteRequest(syms["IMED.SyncroState"], Bytes{2}));
        // The board asks for block in while in is past out; the loop ends once it has caught up or
        // in leaves the range 1..blocks.
        for (;;) {
            const int in = Long(c, syms["IMED.InputBlockIndex"]);
            const int out = Long(c, syms["IMED.OutputBlockIndex"]);
            if (in <= out || in < 1 || in > blocks)
                break;
            for (int half = 0; half < 2; ++half) {
                Bytes data;
                for (int i = 0; i < 47; ++i) {
                    // The word for block in, half and i: in 3, half 1, i 0 reads word 2*94 + 47 =
                    // 235.
                    Bytes e = Be32(uint32_t(program[std::size_t((in - 1) * 94 + half * 47 + i)]));
                    data.insert(data.end(), e.begin(), e.end());
                }
                // Each half goes in as 47 words at element 1 or 48.
                c.Request(WriteRequest(syms["IMED.DataBlock"], data, 1 + half * 47, 47));
            }
            write("IMED.OutputBlockIndex", uint32_t(in));
            ++sent;
        }
        // The manual clock moves only here, by the end hold, before the count of blocks the board
        // took is checked.
        m.Advance(settings.endHoldMs);
        if (m.BlocksTaken() != blocks) {
            state.SkipWithError("the stream stopped early");
            return;
        }
    }
    // Blocks sent across all iterations, so the rate is blocks per second.
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_StreamBlocksZeroTime)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
