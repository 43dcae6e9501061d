// Random G-code lines: the compiler must answer 0 or 1 with a known error
// code, keep the buffer well formed and never crash (run it under the
// sanitizers too: cmake -DZC_SANITIZE=ON).

#include "cnccore_canon.h"
#include "CncTestUtil.h"

#include <cstdlib>
#include <random>

using namespace cnctest;

namespace {

const char* const kWords[] = {
    "G0",
    "G1",
    "G2",
    "G3",
    "G4",
    "G9",
    "G10 L2 P1",
    "G10 L20 P0",
    "G10 L1 P1",
    "G17",
    "G18",
    "G19",
    "G20",
    "G21",
    "G28",
    "G28.1",
    "G30",
    "G40",
    "G41",
    "G43",
    "G43 H1",
    "G43.1",
    "G43.2 H2",
    "G49",
    "G52",
    "G53",
    "G54",
    "G55",
    "G59.3",
    "G61",
    "G61.1",
    "G64 P0.1",
    "G65 P10",
    "G73",
    "G80",
    "G81",
    "G82",
    "G83",
    "G85",
    "G86",
    "G88",
    "G89",
    "G90",
    "G91",
    "G90.1",
    "G91.1",
    "G92",
    "G92.1",
    "G92.2",
    "G92.3",
    "G93",
    "G94",
    "G98",
    "G99",
    "G100 P0",
    "G100 P9",
    "G101",
    "G102",
    "G103 P5",
    "G104",
    "M0",
    "M1",
    "M3",
    "M4",
    "M5",
    "M6",
    "M7",
    "M8",
    "M9",
    "M17",
    "M19",
    "M34",
    "M48",
    "M50 P0",
    "M60",
    "M61 Q1",
    "M62 P1",
    "M63 P200",
    "M68 E1",
    "M98 P10",
    "M99",
    "M106",
    "M107",
    "T1",
    "T2",
    "T9",
    "S1000",
    "S-1",
    "F100",
    "F0",
    "F-5",
    "X",
    "Y",
    "Z",
    "A",
    "B",
    "C",
    "I",
    "J",
    "K",
    "R",
    "P",
    "Q",
    "L",
    "H",
    "D",
    "E",
    "U",
    "W",
    "#1=",
    "#100=",
    "#<name>=",
    "#5220=",
    "IF [#1 GT 2] THEN",
    "ELSE",
    "END",
    "WHILE [#1 LT 5] DO1",
    "END1",
    "DO2",
    "END2",
    "BREAK",
    "GOTO 20",
    "N20",
    "O10",
    "(c)",
    "(",
    ")",
    ";x",
    "/",
    "%",
    "[",
    "]",
    "**",
    "MOD",
    "SIN[",
    "ATAN[1]/[",
    "#",
    "#<_args.x>",
    "EXISTS[#<a>]",
    "\"f.ngc\"",
    "SUB s",
    "ENDSUB",
    "CALL s",
    "RETURN",
};

const char* const kNumbers[] = {"0",   "1",        "-1",      "2.5",    "10",         "-10",   ".5",
                                "1e3", "99999999", "-0",      "0.0001", "360",        "[1+2]", "[#1*2]",
                                "#1",  "#100",     "#<name>", "[1/0]",  "[SQRT[-1]]", "1.2.3"};

bool KnownError(int code) {
    if (code == 1000)
        return true;
    if (code < 4 || code > 376)
        return false;
    return code != 65 && !(code >= 73 && code <= 76) && !(code >= 279 && code <= 281) && code != 313;
}

std::string RandomProgram(std::mt19937& rng) {
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::string prog;
    const int lines = 1 + static_cast<int>(pick(25));
    for (int l = 0; l < lines; ++l) {
        const int words = static_cast<int>(pick(6));
        for (int w = 0; w < words; ++w) {
            prog += kWords[pick(std::size(kWords))];
            if (pick(2))
                prog += kNumbers[pick(std::size(kNumbers))];
            prog += pick(3) ? " " : "";
        }
        if (pick(20) == 0) {
            // raw bytes
            for (int k = 0; k < 4; ++k)
                prog += static_cast<char>(1 + pick(255));
        }
        prog += pick(2) ? "\n" : "\r\n";
    }
    return prog;
}

TEST(Fuzz, RandomProgramsAnswerSoundly) {
    // ZC_FUZZ_SEED and ZC_FUZZ_ITERATIONS widen a sanitizer run; the default is fixed.
    const char* seedText = std::getenv("ZC_FUZZ_SEED");
    const char* countText = std::getenv("ZC_FUZZ_ITERATIONS");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261214u;
    const int iterations = countText ? std::atoi(countText) : 1500;
    std::mt19937 rng(seed);
    ResetOptions();
    ASSERT_EQ(ZelvaneCncCompilerSetParameter("infinite_loop_threshold", 7, "1000"), 0);
    const std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/board.ngc";
    WriteFile(par, "");
    WriteFile(tol, DefaultTools());
    WriteFile(dir + "/f.ngc", "G0 X1\nM99\n");
    ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), dir.c_str(), "", "", 63), 0);
    for (int i = 0; i < iterations; ++i) {
        const std::string program = RandomProgram(rng);
        SCOPED_TRACE(program);
        WriteFile(ngc, program);
        const int result = ZelvaneCncCompilerCompileFromFile(ngc.c_str(), static_cast<uint32_t>(i % 2), 0);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        int32_t code = 0, line = 0, fileLine = 0;
        char file[256];
        const int32_t hasError =
            ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fileLine, sizeof file, file);
        EXPECT_EQ(hasError == 1, result == 1);
        if (result == 1) {
            EXPECT_TRUE(KnownError(code)) << code;
        }
        int32_t count = 0;
        const int32_t* words = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
        if (result == 0) {
            ASSERT_NE(words, nullptr);
            ASSERT_GT(count, 0);
        }
        zccanon::Reader rd(words, words ? static_cast<size_t>(count) : 0);
        zccanon::Command cmd;
        int32_t last = 0;
        while (rd.Next(cmd)) {
            EXPECT_EQ(cmd.id, last + 1);
            last = cmd.id;
        }
        EXPECT_FALSE(rd.Malformed());
    }
}

} // namespace
