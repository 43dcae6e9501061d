// zelvanecnc-compile: listing, result, error and the tables written back.

#include "CncTestUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

using namespace cnctest;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

ToolRun RunTool(const std::string& args) {
    ToolRun r;
    const std::string cmd = std::string("'") + ZC_COMPILE_TOOL + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CompileTool, PrintsListingResultAndTables) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1 Y2\nT1 M6\n");
    WriteFile(dir + "/board.par", "5220 1.000000\r\n");
    WriteFile(dir + "/board.tol", DefaultTools());
    ToolRun r =
        RunTool("--axes 7 --par '" + dir + "/board.par' --tol '" + dir + "/board.tol' '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 0);
    const std::string expected =
        std::string(kStart) +
        "3 1 RAPID X1 Y2 Z0\n4 2 TOOL_SELECT 1\n5 2 TOOL_CHANGE 1 1\n6 2 END 0\nresult 0\n"
        "==== " +
        dir + "/board.par.new\n";
    ASSERT_EQ(r.out.substr(0, expected.size()), expected);
    // the tables follow: the tool now in the spindle leads the tool table
    EXPECT_NE(r.out.find("5220 1.000000\r\n"), std::string::npos);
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
    EXPECT_EQ(r.out, std::string(kStart) + "3 1 RAPID X1 Y0 Z0\nresult 1\nerror 118 line 2\n");
}

TEST(CompileTool, RefusesABadOption) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/p.ngc", "G0 X1\n");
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
    WriteFile(dir + "/m.txt",
              "# X axis\nXMaxVelocity 6000\r\nXAcceleration 500000\n  XMinLimit 0\nXMaxLimit 5000\n\n");
    ToolRun r = RunTool("--no-tables --machine '" + dir +
                        "/m.txt' --param YMaxVelocity 300 --param YAcceleration "
                        "500000 --param ZMaxVelocity 6000 --param ZAcceleration 500000 '" +
                        dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::string listing = std::string(kStart) +
                                "3 1 RAPID X10 Y0 Z0\n4 2 FEED 600\n5 2 LINEAR X10 Y20 Z0\n"
                                "6 3 RAPID X0 Y20 Z0\n7 4 END 2\nresult 0\ntime ";
    ASSERT_EQ(r.out.substr(0, listing.size()), listing) << r.out;
    // Rapids of 10 mm never reach 100 mm/s: 2 sqrt(10 / 500) = 282.8 ms each,
    // peak 70.7 mm/s (the sample at 140 ms: 70 mm/s = 4200 mm/min). The feed
    // move runs at Y's 5 mm/s: 20 / 5 + 5 / 500 = 4010 ms. The program: 4575.7 ms,
    // within one sample per move.
    const int timeMs = std::atoi(r.out.c_str() + listing.size());
    EXPECT_LE(std::abs(timeMs - 4576), 12) << timeMs;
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
         "1 0 BEGIN 1 1\n2 0 ORIGIN 1 X0\n3 1 RAPID X1\nresult 1\nerror 210 line 2\n"},
        {"--param XMaxVelocity 6000", 2, "machine refused: -4\n"},
        {"--param Nonsense 1", 2, "parameter refused: Nonsense\n"},
        {"--param XMaxVelocity fast", 2, "bad value: XMaxVelocity fast\n"},
        {"--machine '" + dir + "/missing.txt'", 2, ""},
    };
    for (const Case& c : cases) {
        ToolRun r = RunTool("--no-tables " + c.args + " '" + dir + "/p.ngc'");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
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
    EXPECT_NE(r.out.find("\n4 2 RAPID X1 Y2 Z0\n5 2 END 0\nresult 0\n"), std::string::npos) << r.out;
    r = RunTool("--no-tables --axes 7 --start-line 5 '" + dir + "/p.ngc'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("error 354"), std::string::npos) << r.out;
}

} // namespace
