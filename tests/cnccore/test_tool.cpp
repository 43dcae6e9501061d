// zelvanecnc-compile: listing, result, error and the tables written back.

#include "CncTestUtil.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace cnctest;

namespace {

// Holds what one run of the tool produced: its exit code and everything it printed on standard
// output and standard error together. exitCode keeps -1 when popen fails or the tool ends without
// a normal exit, such as when a signal kills it.
struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// Runs the compile tool through the shell with args pasted in unchanged, so each caller
// single-quotes its own paths. "2>&1" folds standard error into the same text, which lets the
// listing, the result and any error be compared as one stream.
ToolRun RunTool(const std::string& args) {
    ToolRun r;
    const std::string cmd = std::string("'") + ZC_COMPILE_TOOL + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    // Reads the pipe in 4096-byte chunks until fread returns 0 at end of output. All output is
    // read before pclose waits for the child, so a child with more output than the pipe holds can
    // still finish.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    // pclose returns a wait status, not an exit code; only a normal exit is decoded, and a signal
    // leaves -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CompileTool, PrintsListingResultAndTables) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1 Y2\nT1 M6\n");
    // The CRLF ending is kept: the same "5220 1.000000\r\n" text is later looked for in the
    // written table.
    WriteFile(dir + "/board.par", "5220 1.000000\r\n");
    WriteFile(dir + "/board.tol", DefaultTools());
    ToolRun r =
        RunTool("--axes 7 --par '" + dir + "/board.par' --tol '" + dir + "/board.tol' '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 0);
    const std::string expected =
        std::string(kStart) +
        "3 1 RAPID X1 Y2 Z0\n4 2 TOOL_SELECT 1\n5 2 TOOL_CHANGE 1 1\n6 2 END 0\nresult 0: compiled\n"
        "wrote " +
        dir + "/board.par.new and " + dir + "/board.tol.new beside the given tables\n==== " + dir +
        "/board.par.new\n";
    // Only the prefix is compared, because both tables follow it. ASSERT stops the test here,
    // since the table searches below would give misleading failures after a wrong listing.
    ASSERT_EQ(r.out.substr(0, expected.size()), expected);
    // the tables follow: the tool now in the spindle leads the tool table
    EXPECT_NE(r.out.find("5220 1.000000\r\n"), std::string::npos);
    // The tool table is expected to be its header, an empty CRLF line, then the first row.
    EXPECT_NE(r.out.find("==== " + dir + "/board.tol.new\n" + kToolHeader + "\r\n\r\n" +
                         ToolRowText(0, 1, 1, 6, 0, 0, 50.5)),
              std::string::npos)
        << r.out;
}

TEST(CompileTool, ReportsTheErrorAndFails) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\nG0 Y1 Y2\n");
    ToolRun r = RunTool("--axes 7 '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, std::string(kStart) +
                         "3 1 RAPID X1 Y0 Z0\nresult 1: compile error\nerror E0118 at line 2 of " + dir +
                         "/p.ngc: multiple y words on one line\n");
}

TEST(CompileTool, RefusesABadOption) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\n");
    // The value "yes" for arc_radius_tol is refused before any compile, so the exit code is 2 and
    // no listing appears.
    ToolRun r = RunTool("--option arc_radius_tol 1 yes '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("option refused: arc_radius_tol"), std::string::npos) << r.out;
}

// The statistics run over a small program on a machine of X, Y and Z: each
// axis 500 mm/s^2; X 6000 mm/min with its travel 0..5 mm (from the file), Y
// 300 mm/min and Z 6000 mm/min (from the command line).
TEST(CompileTool, SimulatesAndPrintsTheStatistics) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X10\nG1 Y20 F600\nG0 X0\nM2\n");
    // The machine file accepts "#" comments, CRLF endings, leading spaces and blank lines. As the
    // comment above gives, acceleration and limits are in thousandths of a millimetre (500000 is
    // 500 mm/s^2, 5000 is 5 mm), while velocity is in mm/min.
    WriteFile(dir + "/m.txt",
              "# X axis\nXMaxVelocity 6000\r\nXAcceleration 500000\n  XMinLimit 0\nXMaxLimit 5000\n\n");
    // --param adds the Y and Z settings on top of the machine file.
    ToolRun r = RunTool("--no-tables --machine '" + dir +
                        "/m.txt' --param YMaxVelocity 300 --param YAcceleration "
                        "500000 --param ZMaxVelocity 6000 --param ZAcceleration 500000 '" +
                        dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string listing = std::string(kStart) +
                                "3 1 RAPID X10 Y0 Z0\n4 2 FEED 600\n5 2 LINEAR X10 Y20 Z0\n"
                                "6 3 RAPID X0 Y20 Z0\n7 4 END 2\nresult 0: compiled\ntime ";
    // The prefix ends with "time " so that atoi can read the simulated duration straight after it.
    ASSERT_EQ(r.out.substr(0, listing.size()), listing) << r.out;
    // Rapids of 10 mm never reach 100 mm/s: 2 sqrt(10 / 500) = 282.8 ms each,
    // peak 70.7 mm/s (the sample at 140 ms: 70 mm/s = 4200 mm/min). The feed
    // move runs at Y's 5 mm/s: 20 / 5 + 5 / 500 = 4010 ms. The program: 4575.7 ms,
    // within one sample per move.
    const int timeMs = std::atoi(r.out.c_str() + listing.size());
    // 4576 is 282.8 + 4010 + 282.8 ms rounded. The 12 ms margin absorbs the sampling over the
    // three moves.
    EXPECT_LE(std::abs(timeMs - 4576), 12) << timeMs;
    // X travels to 10 mm but its limit is 5 mm, so both of its moves go above the max limit. Y was
    // asked for F600 against its 300 mm/min. Z never moves, so all of its values stay 0. The tcp
    // maxima repeat Y's 300 for the feed and X's sampled 4200 for the rapids.
    const std::string stats = " ms\n"
                              "X feed 10.000 .. 10.000\n"
                              "X rapid 0.000 .. 10.000\n"
                              "X max velocity 4200.000 max acceleration 500.000\n"
                              "X feed above max limit line 2\n"
                              "X rapid above max limit line 1\n"
                              "Y feed 0.000 .. 20.000\n"
                              "Y rapid 0.000 .. 20.000\n"
                              "Y max velocity 300.000 max acceleration 500.000\n"
                              "Y velocity exceeded line 2 asked 600.000\n"
                              "Z feed 0.000 .. 0.000\n"
                              "Z rapid 0.000 .. 0.000\n"
                              "Z max velocity 0.000 max acceleration 0.000\n"
                              "tcp max velocity feed 300.000 rapid 4200.000\n"
                              "tool 0 feed 20.000 rapid 20.000\n";
    // Comparison starts at " ms\n" to leave out the time, which is checked above only within a
    // margin.
    const size_t at = r.out.find(" ms\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.substr(at), stats);
}

// The linked machine decides the axes; a bad machine stops before compiling.
TEST(CompileTool, MachineAxesAndRefusals) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\nG0 Y2\n");
    struct Case {
        std::string args;
        int exitCode;
        std::string out;
    } cases[] = {
        {"--param XMaxVelocity 6000 --param XAcceleration 500000", 1,
         "1 0 BEGIN 1 1\n2 0 ORIGIN 1 X0\n3 1 RAPID X1\nresult 1: compile error\nerror E0210 at line 2 of " +
             dir + "/p.ngc: axis y not available\n"},
        {"--param XMaxVelocity 6000", 2, "machine refused: -4\n"},
        {"--param Nonsense 1", 2, "parameter refused: Nonsense\n"},
        {"--param XMaxVelocity fast", 2, "bad value: XMaxVelocity fast\n"},
        {"--machine '" + dir + "/missing.txt'", 2,
         "zelvanecnc-compile: cannot read the machine file " + dir +
             "/missing.txt: No such file or directory\n"},
        {"--simulate", 2, ""}, // the usage follows: see below
    };
    // Every case adds --no-tables. An empty expected text marks the usage case, which is checked
    // by prefix only because the usage text follows.
    for (const Case& c : cases) {
        ToolRun r = RunTool("--no-tables " + c.args + " '" + dir + "/p.ngc'");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        // rfind(text, 0) == 0 is a starts-with test.
        if (c.out.empty())
            EXPECT_EQ(r.out.rfind("zelvanecnc-compile: --simulate needs a machine", 0), 0u) << r.out;
        else
            EXPECT_EQ(r.out, c.out) << c.args;
    }
}

// --start-line compiles from that line: the prelude, then the rest.
TEST(CompileTool, StartsFromALine) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\nG0 Y2\n");
    ToolRun r = RunTool("--no-tables --axes 7 --start-line 2 '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 0);
    // line 1 (command 3) runs silently; the prelude carries line 2's first id
    EXPECT_EQ(r.out.rfind("4 2 BEGIN 1 7\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("3 1 RAPID"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n4 2 RAPID X1 Y2 Z0\n5 2 END 0\nresult 0: compiled\n"), std::string::npos)
        << r.out;
    r = RunTool("--no-tables --axes 7 --start-line 5 '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("error E0354 at line 2 of " + dir + "/p.ngc: cannot restart from this line"),
              std::string::npos)
        << r.out;
}

// Every failure names what failed, the file and the line in words, and the
// temporary tables never stay behind.
TEST(CompileTool, ErrorsNameTheFileAndLine) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\nG0 Q1 $\n");
    WriteFile(dir + "/call.ngc", "G0 X1\nG65 P\"bad.ngc\"\nM2\n");
    ::mkdir((dir + "/macros").c_str(), 0755);
    WriteFile(dir + "/macros/bad.ngc", "G0 Y1\nG1 X1 X2\nM99\n");
    WriteFile(dir + "/ok.ngc", "G0 X1\n");
    WriteFile(dir + "/board.par", "");
    // "one" is not a number, so the table fails its "NUMBER VALUE" parse.
    WriteFile(dir + "/bad.par", "5220 one\n");
    const struct {
        const char* name;
        std::string args;
        int exitCode;
        std::string out; // the whole output, or its last line when it starts with "..."
    } cases[] = {
        {"missing_program", "'" + dir + "/none.ngc'", 2,
         "error E0170: cannot read the program " + dir + "/none.ngc: No such file or directory\n"},
        {"program_is_a_folder", "'" + dir + "'", 2,
         "error E0170: cannot read the program " + dir + ": it is a folder\n"},
        {"missing_parameter_table", "--par '" + dir + "/none.par' '" + dir + "/ok.ngc'", 2,
         "error: cannot read the parameter table " + dir + "/none.par: No such file or directory\n"},
        {"missing_tool_table", "--tol '" + dir + "/none.tol' '" + dir + "/ok.ngc'", 2,
         "error: cannot read the tool table " + dir + "/none.tol: No such file or directory\n"},
        {"tool_table_is_a_folder", "--tol '" + dir + "/macros' '" + dir + "/ok.ngc'", 2,
         "error: cannot read the tool table " + dir + "/macros: it is a folder\n"},
        {"parameter_table_does_not_parse", "--par '" + dir + "/bad.par' '" + dir + "/ok.ngc'", 2,
         "error: the parameter table " + dir + "/bad.par does not parse (\"NUMBER VALUE\" lines)\n"},
        {"missing_macros_folder", "--macros '" + dir + "/none' '" + dir + "/ok.ngc'", 2,
         "error: cannot read the macros folder " + dir + "/none: No such file or directory\n"},
        {"unknown_word", "--no-listing '" + dir + "/p.ngc'", 1,
         "result 1: compile error\nerror E0012 at line 2 of " + dir + "/p.ngc: bad character used\n"},
        {"error_in_a_macro_file", "--no-listing --macros '" + dir + "/macros' '" + dir + "/call.ngc'", 1,
         "result 1: compile error\nerror E0117 at line 2 of " + dir +
             "/macros/bad.ngc (called from line 2 of " + dir + "/call.ngc): multiple x words on one line\n"},
        {"canonical_layer", "--no-listing '" + dir + "/feed.ngc'", 1,
         "result 1: compile error\nerror E1000 at line 1 of " + dir +
             "/feed.ngc: feed beyond the limit of the encoding (2147483.647 mm/min, 84546.6 inch/min) "
             "(canonical code 9)\n"},
        {"unknown_option", "--fast '" + dir + "/ok.ngc'", 2, "...zelvanecnc-compile: unknown option: --fast"},
        {"option_without_value", "'" + dir + "/ok.ngc' --par", 2,
         "...zelvanecnc-compile: option --par needs 1 value"},
    };
    // feed.ngc only has to exist before the loop runs the cases. F2250000 exceeds the 2147483.647
    // mm/min named in the message.
    WriteFile(dir + "/feed.ngc", "G1 X1 F2250000\n");
    for (const auto& c : cases) {
        ToolRun r = RunTool("--no-tables " + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out;
        // A leading "..." means only the first line is checked, because the usage text follows it.
        if (c.out.rfind("...", 0) == 0)
            EXPECT_EQ(r.out.rfind(c.out.substr(3) + "\n", 0), 0u) << c.name << "\n" << r.out;
        else
            EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST(CompileTool, HelpDocumentsTheTablesOnStandardOutput) {
    // Standard error goes to /dev/null, so every part found below must have been printed on
    // standard output; the help must also exit 0.
    const std::string cmd = std::string("'") + ZC_COMPILE_TOOL + "' --help 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* part : {"usage: zelvanecnc-compile", "--no-listing", "--simulate", "needs a machine",
                             "Parameter table (--par)", "    5220 1.000000\n", "Tool table (--tol)",
                             "    Slot\tToolId", "FILE.new beside"})
        EXPECT_NE(out.find(part), std::string::npos) << part;
}

// Interrupted in the middle of a compile, the tool removes its temporary
// tables before it ends.
TEST(CompileTool, InterruptRemovesTheTemporaryTables) {
    const std::string dir = FreshDir();
    // The test sets TMPDIR to this fresh, empty folder, so any entries in it can only be the
    // tool's temporary tables.
    const std::string tmp = dir + "/tmp";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    WriteFile(dir + "/endless.ngc", "#1 = 0\nWHILE [1] DO1\n#1 = #1 + 1\nEND1\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child silences its output and execs the tool directly, with no shell in between, so the
    // SIGINT sent below reaches the tool itself. _exit(127) runs only when execl fails, and it
    // skips the parent's exit handlers.
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(ZC_COMPILE_TOOL, ZC_COMPILE_TOOL, "--option", "infinite_loop_threshold", "7", "0",
                (dir + "/endless.ngc").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Counts names that do not start with '.', which skips "." and "..".
    auto entries = [&] {
        int n = 0;
        if (DIR* d = ::opendir(tmp.c_str())) {
            while (const dirent* e = ::readdir(d))
                n += e->d_name[0] != '.';
            ::closedir(d);
        }
        return n;
    };
    // both tables exist once the compile runs; the deadline only guards a hang
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Busy-waits with yield until both temporary tables appear or 60 s pass.
    while (entries() < 2 && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    // If the tables never appeared, the child is killed first so that the failing ASSERT does not
    // leave it running.
    if (entries() != 2)
        ::kill(pid, SIGKILL);
    ASSERT_EQ(entries(), 2);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The tool must end by SIGINT itself rather than exit normally, and the folder must still be
    // empty afterwards.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_EQ(entries(), 0);
}

// --no-listing keeps the result and the tables; the listing is left out.
TEST(CompileTool, NoListing) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\n");
    // With --no-tables as well, only the result line is left to print.
    ToolRun r = RunTool("--no-tables --no-listing '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "result 0: compiled\n");
}

} // namespace
