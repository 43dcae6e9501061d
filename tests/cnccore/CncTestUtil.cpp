/*
 * Test helpers around the compiler's C interface: a table of options with their kinds and
 * defaults, tool-table text, file reading and writing, numbered run folders, and Compile. Compile
 * resets every option and writes the program, the parameter and tool files and the macros into a
 * fresh folder. It then applies the setup's options and initialises the compiler; only after Init
 * does it set named parameters and compile. It gathers the listing, the canon words, any error
 * details and the .new files into one CompileRun.
 */
#include "CncTestUtil.h"

#include "ZcTestEnv.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace cnctest {

// Built once on first call; Compile looks up an option's kind here by name.
const std::vector<OptionCase>& AllOptions() {
    static const std::vector<OptionCase> opts = {
        {"cutter_compensation:option", 7, "2"},
        {"arc_radius_tol", 11, "0.005"},
        {"g43_persistent", 1, "1"},
        {"g92_persistent", 1, "0"},
        {"origin_offset_persistent", 1, "1"},
        {"g52_independent", 1, "1"},
        {"machine_type", 7, "0"},
        {"infinite_loop_threshold", 7, "0"},
        {"A_locking_indexer", 1, "0"},
        {"B_locking_indexer", 1, "0"},
        {"C_locking_indexer", 1, "0"},
        {"enable_tool_change", 1, "1"},
        {"enable_user_tool_change_subprogram", 1, "0"},
        {"enable_user_pallet_shuttle_subprogram", 1, "0"},
        {"enable_start_subprogram", 1, "0"},
        {"enable_restart_subprogram", 1, "0"},
        {"enable_external_data_handling", 1, "0"},
        {"forced_first_cmd_id", 7, "0"},
        {"forced_last_cmd_id", 7, "-1"},
        {"enable_user_m_codes_arguments", 1, "1"},
        {"enable_user_g_codes_arguments", 1, "1"},
        {"enable_random_tool_changer", 1, "0"},
        {"restart:default_movement_mode", 7, "0"},
        {"restart:first_movement_speed", 11, "100"},
        {"restart:max_distance", 11, "1"},
        {"restart:force_tool_measurement", 1, "0"},
        {"cutter_compensation:gouging_threshold", 11, "0"},
        {"IO:input_number", 7, "128"},
        {"IO:output_number", 7, "128"},
        {"IO:analog_input_number", 7, "16"},
        {"IO:analog_output_number", 7, "16"},
        {"feature:enable_rtcp", 1, "0"},
        {"canon:block_size", 7, "94"},
        {"modal_macro_motion_type", 7, "0"},
        {"enable_thc_commands", 1, "1"},
        {"CNC.X.PostHomingPosition", 11, "0"},
        {"CNC.Y.PostHomingPosition", 11, "0"},
        {"CNC.Z.PostHomingPosition", 11, "0"},
        {"CNC.A.PostHomingPosition", 11, "0"},
        {"CNC.B.PostHomingPosition", 11, "0"},
        {"CNC.C.PostHomingPosition", 11, "0"},
    };
    return opts;
}

void ResetOptions() {
    for (const auto& o : AllOptions())
        ASSERT_EQ(ZelvaneCncCompilerSetParameter(o.name, o.kind, o.defaultValue), 0) << o.name;
}

const char* const kToolHeader = "Slot\tToolId\tToolType\tDiameter[mm]\tToolOffsetX[mm]\tToolOffsetY[mm]"
                                "\tToolOffsetZ[mm]\tToolParam1\tToolParam2\t"
                                "ToolParam3";

// Rows put two tabs between fields, end in CRLF and write the three tool parameters as zero.
std::string ToolRowText(int first, int tool, int type, double dia, double ox, double oy, double oz) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "%d\t\t%d\t\t%d\t\t%.6f\t\t%.6f\t\t%.6f\t\t%.6f\t\t0.000000\t\t0.000000\t\t0.000000\r\n",
                  first, tool, type, dia, ox, oy, oz);
    return buf;
}

std::string DefaultTools() {
    // The header, an empty line, then slot 0 with no tool, then tool 1 in slot 1 and tool 2 in
    // slot 2.
    return std::string(kToolHeader) + "\r\n\r\n" + ToolRowText(0, 0, 0, 0, 0, 0, 0) +
           ToolRowText(1, 1, 1, 6, 0, 0, 50.5) + ToolRowText(2, 2, 2, 10, 0.5, 0, 75.25);
}

const char* const kStart = "1 0 BEGIN 1 7\n2 0 ORIGIN 1 X0 Y0 Z0\n";

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CRLF endings. A file that cannot be opened gives an empty string, which is
    // what parNew and tolNew hold when no .new file was written.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string FreshDir() {
    static int n = 0;
    // The counter is shared by every test in the process, so names run1, run2 and so on do not
    // repeat within one process.
    return zctest::MakeSubDir(QString("run%1").arg(++n)).toStdString();
}

CompileRun Compile(const CompileSetup& s) {
    CompileRun r;
    ResetOptions();
    r.dir = FreshDir();
    const std::string par = r.dir + "/board.par", tol = r.dir + "/board.tol", ngc = r.dir + "/board.ngc";
    const std::string macros = r.dir + "/macros";
    WriteFile(par, s.par);
    WriteFile(tol, s.tol);
    WriteFile(ngc, s.program);
    // A failed mkdir is recorded, but the compile goes on.
    if (::mkdir(macros.c_str(), 0755) != 0)
        ADD_FAILURE() << "mkdir " << macros;
    for (const auto& m : s.macros)
        WriteFile(macros + "/" + m.first, m.second);
    for (const auto& o : s.options) {
        // An option missing from the table is sent with kind 0.
        int kind = 0;
        for (const auto& d : AllOptions())
            if (o.first == d.name)
                kind = d.kind;
        EXPECT_EQ(ZelvaneCncCompilerSetParameter(o.first.c_str(), kind, o.second.c_str()), 0) << o.first;
    }
    r.init = ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), macros.c_str(), "", "", s.mask);
    // After a failed Init, result stays -100 and the listing, words and error fields stay empty.
    if (r.init != 0)
        return r;
    ZelvaneCncCompilerSetUserMacroDirectory("");
    for (const auto& n : s.named)
        EXPECT_EQ(ZelvaneCncCompilerSetGcodeNamedParameter(n.first.c_str(), 1, n.second), 0) << n.first;
    // Removed so that the .new files read at the end come from this compile.
    std::remove((par + ".new").c_str());
    std::remove((tol + ".new").c_str());
    r.result = ZelvaneCncCompilerCompileFromFile(ngc.c_str(), s.blockDelete ? 1 : 0, s.startLine);
    // The first call asks only for the size; the buffer gets one more byte for the terminator.
    int32_t need = ZelvaneCncCompilerGetListing(0, nullptr);
    std::vector<char> text(static_cast<size_t>(need) + 1);
    ZelvaneCncCompilerGetListing(need + 1, text.data());
    r.listing = text.data();
    int32_t count = 0;
    const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    if (w && count > 0)
        r.words.assign(w, w + count);
    char file[256] = {};
    int32_t code = 0, line = 0, fileLine = 0;
    // Error fields are filled only when this call returns 1; otherwise they keep their zero
    // defaults.
    if (ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fileLine, sizeof file, file) == 1) {
        r.errorCode = code;
        r.errorLine = line;
        r.errorFileLine = fileLine;
        r.errorFile = file;
        r.canon = ZelvaneCncCompilerGetCanonLayerErrorCode();
    }
    r.parNew = ReadFile(par + ".new");
    r.tolNew = ReadFile(tol + ".new");
    return r;
}

} // namespace cnctest
