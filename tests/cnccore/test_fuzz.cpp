// Random G-code lines: the compiler must answer 0 or 1 with a known error
// code, keep the buffer well formed and never crash (run it under the
// sanitizers too: cmake -DZC_SANITIZE=ON).

#include "cnccore_canon.h"
#include "CncTestUtil.h"

#include <cstdlib>
#include <random>
#include <vector>

using namespace cnctest;

namespace {

// Fragments a random program is glued from: valid codes, codes with missing, odd or out-of-range
// values, bare letters, control-flow keywords out of context, loose brackets, comment characters
// and quotes.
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
    "G15",
    "G16",
    "G50",
    "G51 P2",
    "G51 X1 I-1 J1",
    "G51 P-1 I1",
    "G68 R30",
    "G68 X1 Y1 R90",
    "G68 X0",
    "G69",
    "@",
    "^",
    "G52",
    "G53",
    "G54",
    "G55",
    "G59.3",
    "G61",
    "G61.1",
    "G64 P0.1",
    "G65 P10",
    "G66 P10",
    "G66 P\"f.ngc\" L2 Z",
    "G66 X1 P",
    "G67",
    "G87",
    "G87 I-1 K",
    "G74",
    "G42",
    "G41.1 D",
    "G42.1",
    "G43.4",
    "G43.4 H1",
    "G43.7",
    "G68.2",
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
    "G38.2",
    "G38.3",
    "G38.4 X0",
    "G38.5",
    "G10 L100 P5731 V",
    "M66 P1",
    "M66 P999",
    "M67 E1 L1",
    "M166 P0",
    "M167 E3",
    "M109 P\"m\" Q",
    "M109 P\"x\" Q3",
    "M109 P\"n\" Q100 L",
    "M120 P\"i.png\" Q",
    "M109 Q-1",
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

// Values appended to a word half the time. They include expressions, parameter reads, a division
// by zero, a square root of a negative and a number with two points.
const char* const kNumbers[] = {"0",   "1",        "-1",      "2.5",    "10",         "-10",   ".5",
                                "1e3", "99999999", "-0",      "0.0001", "360",        "[1+2]", "[#1*2]",
                                "#1",  "#100",     "#<name>", "[1/0]",  "[SQRT[-1]]", "1.2.3"};

// Accepts 1000 and codes 4 to 378, except 65, 73 to 76, 279 to 281 and 313. For example, 77 and
// 1000 pass, while 3, 74 and 379 fail.
bool KnownError(int code) {
    if (code == 1000)
        return true;
    if (code < 4 || code > 378)
        return false;
    return code != 65 && !(code >= 73 && code <= 76) && !(code >= 279 && code <= 281) && code != 313;
}

// Builds 1 to 25 lines of 0 to 5 fragments each. A line with no fragments stays as an empty line.
std::string RandomProgram(std::mt19937& rng) {
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::string prog;
    const int lines = 1 + static_cast<int>(pick(25));
    for (int l = 0; l < lines; ++l) {
        const int words = static_cast<int>(pick(6));
        for (int w = 0; w < words; ++w) {
            // With no space after it, a fragment runs into the next one: "G0", then "1", then "X"
            // gives "G01X".
            prog += kWords[pick(std::size(kWords))];
            if (pick(2))
                prog += kNumbers[pick(std::size(kNumbers))];
            prog += pick(3) ? " " : "";
        }
        // About one line in 20 gets four raw bytes from 1 to 255, so control bytes and high bytes
        // reach the reader, but never a NUL.
        if (pick(20) == 0) {
            // raw bytes
            for (int k = 0; k < 4; ++k)
                prog += static_cast<char>(1 + pick(255));
        }
        // LF and CR LF endings are mixed line by line.
        prog += pick(2) ? "\n" : "\r\n";
    }
    return prog;
}

TEST(Fuzz, RandomProgramsAnswerSoundly) {
    // ZC_FUZZ_SEED and ZC_FUZZ_ITERATIONS widen a sanitizer run; the default is fixed.
    const char* seedText = std::getenv("ZC_FUZZ_SEED");
    const char* countText = std::getenv("ZC_FUZZ_ITERATIONS");
    // A seed from the environment is read in base 10. Without one, the fixed seed makes every run
    // draw the same programs, so a failure can be replayed.
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261214u;
    const int iterations = countText ? std::atoi(countText) : 1500;
    std::mt19937 rng(seed);
    ResetOptions();
    // Set once, before the single Init below, so it holds for every iteration.
    ASSERT_EQ(ZelvaneCncCompilerSetParameter("infinite_loop_threshold", 7, "1000"), 0);
    const std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/board.ngc";
    // The parameter text is empty, the tool text holds the default tools, and f.ngc is the file
    // the G66 P"f.ngc" fragment names.
    WriteFile(par, "");
    WriteFile(tol, DefaultTools());
    WriteFile(dir + "/f.ngc", "G0 X1\nM99\n");
    // Init runs once for all iterations. The last argument 63 is the axis mask; in the golden
    // post-homing case, 63 brings in A, B and C.
    ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), dir.c_str(), "", "", 63), 0);
    // A wraps, B and C do not
    ASSERT_EQ(ZelvaneCncCompilerSetGcodeNamedParameter("cnc.a.wrapped_rotary", 1, 1), 0);
    for (int i = 0; i < iterations; ++i) {
        const std::string program = RandomProgram(rng);
        SCOPED_TRACE(program);
        WriteFile(ngc, program);
        // i % 2 switches the second argument between 0 and 1 on alternate programs.
        const auto compile = [&] {
            return ZelvaneCncCompilerCompileFromFile(ngc.c_str(), static_cast<uint32_t>(i % 2), 0);
        };
        // Copies the words out and treats a null pointer as empty, so the first run's words can
        // still be compared after the second compile.
        const auto buffer = [] {
            int32_t n = 0;
            const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&n);
            return std::vector<int32_t>(w, w + (w ? n : 0));
        };
        // Keeps the code, the line and the file line of the error. The name text is read but not
        // compared.
        const auto error = [] {
            int32_t e[3] = {};
            char name[256];
            ZelvaneCncCompilerGetErrorInfoEvo(&e[0], &e[1], &e[2], sizeof name, name);
            return std::vector<int32_t>(e, e + 3);
        };
        // the same program compiles to the same words and the same error
        const int first = compile();
        const std::vector<int32_t> firstWords = buffer(), firstError = error();
        // Compiling the same text again must give the same result, the same words and the same
        // error triple.
        const int result = compile();
        EXPECT_EQ(result, first);
        EXPECT_EQ(buffer(), firstWords);
        EXPECT_EQ(error(), firstError);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        int32_t code = 0, line = 0, fileLine = 0;
        char file[256];
        const int32_t hasError =
            ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fileLine, sizeof file, file);
        // The error query must report an error exactly when the compile returned 1.
        EXPECT_EQ(hasError == 1, result == 1);
        if (result == 1) {
            EXPECT_TRUE(KnownError(code)) << code;
        }
        int32_t count = 0;
        const int32_t* words = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
        // A successful compile must leave at least one word. After a failure the buffer may be
        // anything, even null, which the reader gets as zero words.
        if (result == 0) {
            ASSERT_NE(words, nullptr);
            ASSERT_GT(count, 0);
        }
        zccanon::Reader rd(words, words ? static_cast<size_t>(count) : 0);
        zccanon::Command cmd;
        int32_t last = 0;
        // Ids must run 1, 2, 3 and so on with no gap or repeat, whether the compile failed or not.
        while (rd.Next(cmd)) {
            EXPECT_EQ(cmd.id, last + 1);
            last = cmd.id;
        }
        // The reader must find no words it cannot take as commands.
        EXPECT_FALSE(rd.Malformed());
    }
}

// Lines that mostly compile, so that programs reach their data requests.
const char* const kJobLines[] = {
    "G0 X@ Y@",
    "G1 X@ F200",
    "G1 Z-@ F100",
    "G38.2 Z-@ F50",
    "G38.4 X-@ F50",
    "M66 P1 L1 Q2",
    "M67 E0",
    "M166 P0",
    "M167 E0",
    "M109 P\"a\" Q3",
    "M120 P\"b.png\" Q100 L2",
    "M109 P\"c\" Q0",
    "IF [#5720 GT 0] THEN G0 X1",
    "#1 = #5721",
    "G0 Z[#5713 + 1]",
    "G10 L100 P5730 V@",
    "M3 S100",
    "M61 Q1",
    "G55",
    "G43 H1",
    "#2 = 0\nWHILE [#2 LT 2] DO1\n#2 = #2 + 1\nM66 P2\nEND1",
    "M8",
    "G4 P0.5",
    "G66 P\"f.ngc\" L2 Z-@",
    "G67",
    "G51 X0 Y0 P2",
    "G50",
    "G68 X0 Y0 R@",
    "G69",
    "G0 A@",
};

// Builds 1 to 20 lines from kJobLines. Each '@' is replaced by its own draw from 1 to 20, so "G0
// X@ Y@" might become "G0 X7 Y13".
std::string RandomJob(std::mt19937& rng) {
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::string prog;
    const int lines = 1 + static_cast<int>(pick(20));
    for (int l = 0; l < lines; ++l) {
        std::string line = kJobLines[pick(std::size(kJobLines))];
        // The search starts again from the front after each replacement; this works because the
        // inserted text is only digits.
        for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
            line.replace(at, 1, std::to_string(1 + pick(20)));
        if (pick(10) == 0) // now and then a word of the rough kind
            line += std::string(" ") + kWords[pick(std::size(kWords))] + kNumbers[pick(std::size(kNumbers))];
        prog += line + "\n";
    }
    return prog;
}

// With the answers handed back: every compile ends 0, 1 or 100; a replay with
// one more answer keeps every word up to the request it stopped at; restarts
// from a random line or id keep ids non-decreasing.
TEST(Fuzz, RandomReplaysAndRestartsAnswerSoundly) {
    const char* seedText = std::getenv("ZC_FUZZ_SEED");
    const char* countText = std::getenv("ZC_FUZZ_ITERATIONS");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261215u;
    // This test keeps its own default seed and a smaller default count.
    const int iterations = countText ? std::atoi(countText) : 600;
    std::mt19937 rng(seed);
    // Only the program file changes between iterations; the other files are written once.
    const std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/board.ngc";
    WriteFile(par, "");
    WriteFile(tol, DefaultTools());
    WriteFile(dir + "/f.ngc", "G0 X1\nM99\n");
    auto buffer = [] {
        int32_t count = 0;
        const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
        return std::vector<int32_t>(w, w + (w ? count : 0));
    };
    int stops = 0;
    for (int i = 0; i < iterations; ++i) {
        const std::string program = RandomJob(rng);
        SCOPED_TRACE(program);
        WriteFile(ngc, program);
        // Options are reset and Init is run again for every program, so each program starts from
        // the options set just here.
        ResetOptions();
        ASSERT_EQ(ZelvaneCncCompilerSetParameter("infinite_loop_threshold", 7, "1000"), 0);
        ASSERT_EQ(ZelvaneCncCompilerSetParameter("enable_external_data_handling", 1, "1"), 0);
        const int mode = static_cast<int>(rng() % 3); // 0 plain, 1 start line, 2 forced id
        // Mode 1 starts at a line from 1 to 20, which may lie past the end of a short program. The
        // other modes pass 0.
        const uint32_t startLine = mode == 1 ? 1 + rng() % 20 : 0;
        if (mode == 2) {
            const std::string id = std::to_string(1 + rng() % 30);
            // Mode 2 forces the first command id to a value from 1 to 30.
            ASSERT_EQ(ZelvaneCncCompilerSetParameter("forced_first_cmd_id", 7, id.c_str()), 0);
        }
        ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), dir.c_str(), "", "", 63), 0);
        ASSERT_EQ(ZelvaneCncCompilerSetGcodeNamedParameter("cnc.a.wrapped_rotary", 1, 1), 0);
        std::vector<int32_t> previous;
        // Up to 12 rounds. Each compile that stops with 100 gets one answer and compiles again;
        // the loop ends on 0 or 1, or after 12 stops.
        for (int step = 0; step < 12; ++step) {
            const int result = ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, startLine);
            ASSERT_TRUE(result == 0 || result == 1 || result == 100) << result;
            const std::vector<int32_t> words = buffer();
            if (result == 1) {
                int32_t code = 0, line = 0, fileLine = 0;
                char file[256];
                ASSERT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fileLine, sizeof file, file), 1);
                EXPECT_TRUE(KnownError(code)) << code;
            }
            // a replay compiles the same words up to the request it stopped at
            if (result != 1) {
                EXPECT_TRUE(previous.size() <= words.size() &&
                            std::equal(previous.begin(), previous.end(), words.begin()));
            }
            zccanon::Reader rd(words.data(), words.size());
            zccanon::Command cmd;
            int32_t last = 0;
            while (rd.Next(cmd)) {
                // With a forced first id or a start line, ids may start above 1 or repeat, so only
                // their order is checked.
                EXPECT_GE(cmd.id, last);
                last = cmd.id;
            }
            EXPECT_FALSE(rd.Malformed());
            if (result != 100)
                break;
            ++stops;
            int32_t id = 0, kind = 0, line = 0, block = 0;
            ASSERT_EQ(ZelvaneCncCompilerGetExternalDataRequestInfo(&id, &kind, &line, &block), 0);
            // At a stop the buffer ends on a whole 94-word block, and the request names the last
            // block. For example, 188 words give block 1.
            EXPECT_EQ(words.size() % 94, 0u);
            EXPECT_EQ(static_cast<size_t>(block), words.size() / 94 - 1)
                << "the request closes the last block";
            double data[20];
            // Twenty answers from -3 to 3 (rng() % 7 gives 0 to 6) are handed back with the
            // request's id and kind.
            for (double& d : data)
                d = static_cast<double>(rng() % 7) - 3;
            ASSERT_EQ(ZelvaneCncCompilerAddRuntimeDataInfo(id, kind, data), 0);
            // Kept so the next round can check that its words start with these.
            previous = words;
        }
    }
    // With the default 600 iterations, the programs must stop at a request more than 30 times in
    // all.
    EXPECT_GT(stops, iterations / 20) << "the programs reach data requests";
}

} // namespace
