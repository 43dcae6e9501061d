// The C interface: options, Init results, buffers and texts, threads.

#include "CncTestUtil.h"
#include "Compiler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <regex>
#include <thread>

using namespace cnctest;

namespace {

TEST(Options, EveryOptionAnswersZeroWithItsKind) {
    ASSERT_EQ(AllOptions().size(), 41u);
    for (const auto& o : AllOptions()) {
        // Each option's default must be accepted with its declared kind. A kind-1 option is then
        // retried with 7 and every other option with 1, so every option is also refused under a
        // kind other than its own.
        EXPECT_EQ(ZelvaneCncCompilerSetParameter(o.name, o.kind, o.defaultValue), 0) << o.name;
        // the wrong kind is refused
        int wrong = o.kind == 1 ? 7 : 1;
        EXPECT_NE(ZelvaneCncCompilerSetParameter(o.name, wrong, "1"), 0) << o.name;
        // a value that does not parse is refused
        EXPECT_NE(ZelvaneCncCompilerSetParameter(o.name, o.kind, "x1"), 0) << o.name;
    }
}

TEST(Options, ValuesAsTheProgramSendsThem) {
    struct Case {
        const char* name;
        int kind;
        const char* value;
        bool ok;
    };
    // Names are matched exactly: upper-case G43_PERSISTENT is unknown. Kind 11 takes plain
    // decimals and INF but refuses a comma and an empty value. NAN is accepted for the axis
    // position but refused for restart:max_distance. Kind 7 refuses a fraction and 99999999999,
    // which lies beyond int32. Kind 1 refuses both 2 and true.
    const Case cases[] = {
        {"arc_radius_tol", 11, "0.5", true},
        {"arc_radius_tol", 11, "3", true},
        {"arc_radius_tol", 11, "0.000001", true},
        {"restart:max_distance", 11, "INF", true},
        {"arc_radius_tol", 11, "1,5", false},
        {"arc_radius_tol", 11, "", false},
        {"g43_persistent", 1, "2", false},
        {"g43_persistent", 1, "true", false},
        {"forced_last_cmd_id", 7, "-1", true},
        {"forced_last_cmd_id", 7, "1.5", false},
        {"canon:block_size", 7, "8", false},
        {"IO:output_number", 7, "99999999999", false},
        {"no_such_option", 1, "1", false},
        {"G43_PERSISTENT", 1, "1", false},
        {"CNC.A.PostHomingPosition", 11, "NAN", true},
        {"restart:max_distance", 11, "NAN", false},
    };
    // Success is compared as a bool, so any nonzero return counts as a refusal, whatever its code.
    for (const auto& c : cases)
        EXPECT_EQ(ZelvaneCncCompilerSetParameter(c.name, c.kind, c.value) == 0, c.ok)
            << c.name << " " << c.value;
    EXPECT_NE(ZelvaneCncCompilerSetParameter(nullptr, 1, "1"), 0);
    EXPECT_NE(ZelvaneCncCompilerSetParameter("g43_persistent", 1, nullptr), 0);
    // SetParameter takes no handle, so the values set above stay in effect until reset; resetting
    // keeps them out of later tests.
    ResetOptions();
}

// Every missing or unreadable input has its own negative code. A missing macro directory gives -2,
// a missing .par -3 and a missing .tol -4. A log in an absent directory gives -5 for the canonical
// log and -6 for the error log. An unparsable .par gives -8 and a malformed tool table -9.
TEST(Init, FailuresAnswerTheirCodes) {
    ResetOptions();
    std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol";
    WriteFile(par, "5220 1.000000\r\n");
    WriteFile(tol, DefaultTools());
    // "one" is not a number, so this file fails to parse.
    WriteFile(dir + "/bad.par", "5220 one\r\n");
    WriteFile(dir + "/bad.tol", std::string(kToolHeader) + "\r\n\r\n1\t\t1\t\t1\r\n");
    struct Case {
        std::string par, tol, macros, canon, err;
        int result;
    };
    const Case cases[] = {
        {par, tol, "", "", "", 0},
        {par, tol, dir, dir + "/board-0001.can", dir + "/board.err", 0},
        {par, tol, dir + "/missing", "", "", -2},
        {dir + "/none.par", tol, "", "", "", -3},
        {par, dir + "/none.tol", "", "", "", -4},
        {par, tol, "", dir + "/no/such/board-0001.can", "", -5},
        {par, tol, "", "", dir + "/no/such/board.err", -6},
        {dir + "/bad.par", tol, "", "", "", -8},
        {par, dir + "/bad.tol", "", "", "", -9},
    };
    // The first two cases show that empty macro, canon and error paths are accepted, as are real
    // ones.
    for (const auto& c : cases)
        EXPECT_EQ(ZelvaneCncCompilerInit(c.par.c_str(), c.tol.c_str(), c.macros.c_str(), c.canon.c_str(),
                                         c.err.c_str(), 63),
                  c.result)
            << c.par << " " << c.tol << " " << c.macros << " " << c.canon << " " << c.err;
    // With every path null, the parameter file's code -3 is the one reported.
    EXPECT_EQ(ZelvaneCncCompilerInit(nullptr, nullptr, nullptr, nullptr, nullptr, 63), -3);
    // not initialised: a compile fails generically and leaves no buffer
    EXPECT_EQ(ZelvaneCncCompilerCompileFromFile((dir + "/x.ngc").c_str(), 0, 0), -1);
    // The count is preset to 5 so the test can tell that the call writes 0 instead of leaving it
    // untouched.
    int32_t count = 5;
    EXPECT_EQ(ZelvaneCncCompilerGetCanonCmdBuffer(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(Init, ParametersReadBeforeAnyCompile) {
    ResetOptions();
    std::string dir = FreshDir();
    // Init itself reads the .par, so these values can be queried before any compile.
    WriteFile(dir + "/board.par", "4321 7.250000\r\n5106 20.000000\r\n5221 1.000000\r\n");
    WriteFile(dir + "/board.tol", DefaultTools());
    ASSERT_EQ(
        ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "", 7), 0);
    double v = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetGcodeParameter(4321, &v), 0);
    // Exact equality holds for 7.25 because it is representable in binary. 25.4 is the stored 1
    // multiplied on read, so it is compared with DOUBLE_EQ.
    EXPECT_EQ(v, 7.25);
    // space values in millimetres whatever the file's units
    ASSERT_EQ(ZelvaneCncCompilerGetGcodeParameter(5221, &v), 0);
    EXPECT_DOUBLE_EQ(v, 25.4);
}

TEST(Logs, CanonicalLogAndErrorLogAndHexDump) {
    ResetOptions();
    std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/board.ngc";
    // An empty parameter file is accepted by Init.
    WriteFile(par, "");
    WriteFile(tol, DefaultTools());
    ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), "", (dir + "/board-0001.can").c_str(),
                                     (dir + "/board.err").c_str(), 7),
              0);
    WriteFile(ngc, "G0 X1\n");
    ASSERT_EQ(ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0), 0);
    WriteFile(ngc, "G0 X1\nG0 Y1 Y2\n");
    ASSERT_EQ(ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0), 1);
    EXPECT_EQ(ReadFile(dir + "/board-0001.can"), std::string(kStart) +
                                                     "3 1 RAPID X1 Y0 Z0\n4 1 END 0\n----\n" + kStart +
                                                     "3 1 RAPID X1 Y0 Z0\n----\n");
    EXPECT_EQ(ReadFile(dir + "/board.err"), "error 118 line 2 file \"\" file_line 0 canon 0\r\n");

    // The dump is of the buffer left by the last compile, the failed one. The 74 characters are
    // the 24 of the block header plus five words of 10 each: eight hex digits and CRLF.
    ASSERT_EQ(ZelvaneCncCompilerWriteCanonCmdBufferToFile((dir + "/board.hex").c_str()), 0);
    std::string hex = ReadFile(dir + "/board.hex");
    // BEGIN: 5 words, code 1; id 1; line 0; version 1; mask 7
    EXPECT_EQ(hex.substr(0, 74),
              "==== block 000000 ====\r\n00050001\r\n00000001\r\n00000000\r\n00000001\r\n00000007\r\n");
}

TEST(Exports, BuffersAndTextsStayWithinTheirLimits) {
    CompileSetup s;
    s.program = "G0 X12.5 Y-3\nM2\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    // The count pointer may be null; the buffer is still returned.
    EXPECT_EQ(ZelvaneCncCompilerGetCanonCmdBuffer(nullptr) != nullptr, true);
    int32_t id = 0;
    EXPECT_EQ(ZelvaneCncCompilerGetFirstCommandId(&id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_NE(ZelvaneCncCompilerGetFirstCommandId(nullptr), 0);
    int32_t line = 0;
    ZelvaneCncCompilerGetEndLineNumber(&line);
    EXPECT_EQ(line, 2);
    // Preset to -1 so that a slot left unwritten would show.
    double pos[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(ZelvaneCncCompilerGetLastTargetPosition(pos), 0);
    EXPECT_EQ(pos[0], 12.5);
    EXPECT_EQ(pos[1], -3);
    EXPECT_EQ(pos[2], 0);
    double v = 0;
    // 5001 holds the current X, matching the last target.
    EXPECT_EQ(ZelvaneCncCompilerGetGcodeParameter(5001, &v), 0);
    EXPECT_EQ(v, 12.5);
    // 50 is refused as a parameter index, and so is a null output.
    EXPECT_NE(ZelvaneCncCompilerGetGcodeParameter(50, &v), 0);
    EXPECT_NE(ZelvaneCncCompilerGetGcodeParameter(5001, nullptr), 0);
    // a listing buffer too small is cut and still terminated
    char small[10];
    std::memset(small, 'x', sizeof small);
    // The return value is the full size needed, here more than 10. Only 9 characters plus the
    // terminator are written into the 10-byte buffer.
    int32_t need = ZelvaneCncCompilerGetListing(sizeof small, small);
    EXPECT_GT(need, 10);
    EXPECT_EQ(small[9], '\0');
    EXPECT_EQ(std::string(small), std::string(kStart).substr(0, 9));
    // no error: no record, the buffer emptied
    char file[4] = {'a', 'b', 'c', 'd'};
    // With no error recorded, the call returns 0, and any file buffer it is given is emptied. A
    // zero size with a null buffer is also accepted.
    EXPECT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(nullptr, nullptr, nullptr, sizeof file, file), 0);
    EXPECT_EQ(file[0], '\0');
    EXPECT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(nullptr, nullptr, nullptr, 0, nullptr), 0);
}

TEST(Exports, RunTimeExportsWithoutARequest) {
    ResetOptions();
    std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/board.ngc";
    WriteFile(par, "");
    WriteFile(tol, DefaultTools());
    WriteFile(ngc, "G0 X1\n");
    ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), "", "", "", 7), 0);
    ASSERT_EQ(ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0), 0);
    // External data handling is not enabled here, so no command asks for data.
    EXPECT_EQ(ZelvaneCncCompilerGetExternalDataCmdCount(), 0);
    int32_t a = 9, b = 9, c = 9, d = 9;
    EXPECT_NE(ZelvaneCncCompilerGetExternalDataRequestInfo(&a, &b, &c, &d), 0) << "nothing pending";
    EXPECT_NE(ZelvaneCncCompilerGetExternalDataRequestInfo(nullptr, nullptr, nullptr, nullptr), 0);
    double data[20] = {};
    // Runtime data may be added with no request pending; only id 0 and null data are refused.
    EXPECT_EQ(ZelvaneCncCompilerAddRuntimeDataInfo(3, 48, data), 0);
    EXPECT_NE(ZelvaneCncCompilerAddRuntimeDataInfo(0, 48, data), 0) << "ids start at 1";
    EXPECT_NE(ZelvaneCncCompilerAddRuntimeDataInfo(3, 48, nullptr), 0);
    EXPECT_EQ(ZelvaneCncCompilerSetAutoremoveRuntimeData(1), 0);
    char text[16] = "unchanged";
    // The call fails, but it still clears the caller's text.
    EXPECT_NE(ZelvaneCncCompilerGetUserCompileTimeErrorMessage(sizeof text, text), 0);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(ZelvaneCncCompilerGetMessage(1), nullptr);
    EXPECT_EQ(ZelvaneCncCompilerGetMediaPath(1), nullptr);
    EXPECT_NE(ZelvaneCncCompilerSetGcodeNamedParameter("x.y", 2, 1.0), 0) << "only type 1";
    EXPECT_NE(ZelvaneCncCompilerSetGcodeNamedParameter("", 1, 1.0), 0);
}

TEST(Exports, VersionIsFourNumbersPerThread) {
    // The text must match four dot-separated integers.
    const char* v = ZelvaneCncCompilerGetVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(std::regex_match(v, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << v;
    std::string other;
    // The text read on the other thread is copied into a string and must equal v. v is then
    // checked again, so that thread's call must not have changed what v points at.
    std::thread t([&] { other = ZelvaneCncCompilerGetVersion(); });
    t.join();
    EXPECT_EQ(other, v);
    EXPECT_STREQ(ZelvaneCncCompilerGetVersion(), v);
}

TEST(Abort, EndlessLoopOnASecondThreadReturnsTwo) {
    ResetOptions();
    std::string dir = FreshDir();
    const std::string par = dir + "/board.par", tol = dir + "/board.tol", ngc = dir + "/board.ngc";
    WriteFile(par, "");
    WriteFile(tol, DefaultTools());
    // #1 grows forever, so the loop never ends on its own and only an abort stops it.
    WriteFile(ngc, "#1 = 0\nWHILE [1] DO1\n#1 = #1 + 1\nEND1\n");
    ASSERT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), "", "", "", 7), 0);
    // The compile runs on its own thread so this thread stays free to request the abort.
    auto done =
        std::async(std::launch::async, [&] { return ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0); });
    // The flag is cleared when a compile starts, so ask until it ends; the
    // deadline only guards against a hang.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        // The abort is asked every millisecond until the compile ends.
        ZelvaneCncCompilerAbortCompilation();
        ASSERT_LT(std::chrono::steady_clock::now(), guard) << "compile did not end";
    }
    // 2 is the result of an aborted compile.
    EXPECT_EQ(done.get(), 2);
    // the next compile starts afresh
    WriteFile(ngc, "G0 X1\n");
    // An abort requested earlier must not carry over into the next compile.
    EXPECT_EQ(ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, 0), 0);
}

} // namespace

TEST(Exports, SixAxisListingOfAMillionLinesIsDecodedOnce) {
    // The size query decodes the listing and the copy after it takes the same
    // text, as the compile tool asks: one decode however long the lines are.
    std::string program;
    // 64u << 20 is 67,108,864 bytes. A million lines of at most 128 characters each would need
    // about twice that, so the string may still grow.
    program.reserve(64u << 20);
    char line[128];
    for (int i = 0; i < 1000000; ++i) {
        // v cycles through 0, 0.001 … 1.999, repeating every 2000 lines.
        const double v = (i % 2000) * 0.001;
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f A%.3f B%.3f C%.3f F1000\n", -123.456 - v,
                      -234.567 - v, -345.678 - v, -456.789 - v, -567.891 - v, -678.912 - v);
        program += line;
    }
    // The compiler the exports wrap, on the files of a small compile.
    CompileSetup s;
    s.program = "G0 X1\n";
    // The small compile only supplies a directory with the .par, .tol and macros files for the
    // Compiler used directly below.
    const CompileRun files = Compile(s);
    WriteFile(files.dir + "/big.ngc", program);
    zccore::Compiler c;
    ASSERT_EQ(c.Init((files.dir + "/board.par").c_str(), (files.dir + "/board.tol").c_str(),
                     (files.dir + "/macros").c_str(), "", "", 63),
              0);
    ASSERT_EQ(c.CompileFromFile((files.dir + "/big.ngc").c_str(), false, 0), 0);
    // The decode counter is read as a difference, since earlier listings in the process have
    // already advanced it.
    const uint64_t before = zccore::ListingDecodeCount();
    const size_t need = c.Listing().size();
    const std::string text = c.Listing();
    EXPECT_EQ(zccore::ListingDecodeCount() - before, 1u);
    // Both calls give the same text, and the counter shows a single decode. The text holds a
    // million move lines plus four other lines. At i = 1999, v is 1.999, so X is -123.456 - 1.999
    // = -125.455, and B -569.890 is listed as -569.89.
    EXPECT_EQ(text.size(), need);
    // Every move is there, with all six axes, to the last one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000004);
    EXPECT_NE(text.find(" LINEAR X-125.455 Y-236.566 Z-347.677 A-458.788 B-569.89 C-680.911\n"),
              std::string::npos);
    // Handed over, it is dropped; a new compile decodes its own.
    c.DropListing();
    // After DropListing, the next compile's listing must come from a fresh decode, bringing the
    // count to 2. That listing has no LINEAR, so none of the big program's text remains.
    ASSERT_EQ(c.CompileFromFile((files.dir + "/board.ngc").c_str(), false, 0), 0);
    EXPECT_EQ(c.Listing().find("LINEAR"), std::string::npos);
    EXPECT_EQ(zccore::ListingDecodeCount() - before, 2u);
}
