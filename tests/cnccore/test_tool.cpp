// zelvanecnc-compile: listing, result, error and the tables written back.

#include "CncTestUtil.h"

#include <cstdio>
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

} // namespace
