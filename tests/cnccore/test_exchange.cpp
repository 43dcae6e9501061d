// The ".new" parameter and tool files, stop points, named parameters.

#include "cnccore_params.h"
#include "CncTestUtil.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

using namespace cnctest;

namespace {

// Formats one parameter-file line: the id, a space, the value with six decimals and CR LF. For
// example, Line(150, 2.5) gives "150 2.500000\r\n", the same text the expected files are built
// from, so comparisons are byte for byte.
std::string Line(int id, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %.6f\r\n", id, v);
    return buf;
}

// A parameters file as the program exports it: every mandatory catalogue
// number (NaN ones left out) and two free parameters.
std::string ProgramStylePar() {
    // The two free ids go first, then catalogue ids in rising order from 5000 to 5899, so the text
    // is sorted by id like the file written back.
    std::string out = Line(150, 2.5) + Line(4100, -1.25);
    for (int id = 5000; id <= 5899; ++id) {
        zcparams::Info info{};
        // Ids the catalogue does not know, optional ids and ids whose default is NaN are skipped,
        // so every line carries a finite number.
        if (!zcparams::Find(id, info) || !info.mandatory || std::isnan(info.defaultValue))
            continue;
        out += Line(id, info.defaultValue);
    }
    return out;
}

// Splits a parameter text into a map from id to value text and checks each line's ending on the
// way. A repeated id keeps its last value, and empty text gives an empty map.
std::map<int, std::string> ParseLines(const std::string& text) {
    std::map<int, std::string> m;
    std::istringstream in(text);
    std::string line;
    // getline removes only the LF, so the CR must still be the last character of each line.
    while (std::getline(in, line)) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << "every line ends with CR LF";
        int id = std::stoi(line);
        // Takes the text from after the first space up to the CR, not including it. For "5001
        // -5.000000\r" (15 characters, space at 4) it takes 9 characters from position 5, which is
        // "-5.000000".
        m[id] = line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 2);
    }
    return m;
}

// A program holding only a comment must give back the parameter text byte for byte, including the
// free ids 150 and 4100 that are not in the catalogue, and must give back the tool text unchanged.
TEST(ExchangeFiles, AProgramThatChangesNothingWritesTheInputBack) {
    CompileSetup s;
    s.program = "(nothing)\n";
    s.par = ProgramStylePar();
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.parNew, s.par);
    EXPECT_EQ(r.tolNew, s.tol);
}

// Compares the written parameter text with the input by id. Every input id must survive, and the
// set of new or changed values must be exactly the listed map.
TEST(ExchangeFiles, ChangesExactlyTheLinesTheProgramSets) {
    CompileSetup s;
    s.program = "G91\nG10 L2 P1 X5\nG92 X1\nF500\nS1200\nG43 H1\n";
    s.par = ProgramStylePar();
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    auto before = ParseLines(s.par);
    auto after = ParseLines(r.parNew);
    std::map<int, std::string> changed;
    // The changed map takes ids that are new in the output as well as ids whose text differs.
    for (const auto& [id, v] : after)
        if (!before.count(id) || before[id] != v)
            changed[id] = v;
    // An id the program never touches must still be written; a dropped id fails here even when the
    // changed map matches.
    for (const auto& [id, v] : before)
        EXPECT_TRUE(after.count(id)) << id << " was dropped";
    // G92 X1 at machine X0 with the work offset 5: offset -6; the program
    // position 5001 follows the new work offset (machine 0 - 5).
    std::map<int, std::string> expected = {
        {5001, "-5.000000"},   {5103, "91.000000"}, {5108, "43.000000"}, {5130, "500.000000"},
        {5131, "1200.000000"}, {5210, "1.000000"},  {5211, "-6.000000"}, {5221, "5.000000"},
        {5422, "50.500000"},   {5426, "1.000000"},  {5427, "1.000000"},
    };
    // Several expected values mirror a word of the program: 91 from G91, 43 from G43 H1, 500 from
    // F500 and 1200 from S1200. 50.5 is tool 1's length, the same Z50.5 that G43 H1 gives in the
    // golden listings.
    EXPECT_EQ(changed, expected);
}

// With 5106 at 20 the stored values are read as inches and written back in inches. 5001 becomes 2,
// the program's X2 in its own units, while 5130 and 5221 keep 10 and 2. 5101 is a new line and
// takes its place in id order.
TEST(ExchangeFiles, InchParametersAreReadAndWrittenInInches) {
    CompileSetup s;
    s.par = Line(5001, 1) + Line(5106, 20) + Line(5130, 10) + Line(5221, 2);
    s.program = "G1 X2\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    // start X: 1 in + 2 in offset = 76.2 mm; target 2 in + 2 in = 101.6 mm; feed 10 in/min
    EXPECT_EQ(r.listing,
              "1 0 BEGIN 1 7\n2 0 ORIGIN 1 X50.8 Y0 Z0\n3 1 FEED 254\n4 1 LINEAR X101.6 Y0 Z0\n5 1 END 0\n");
    // G1 sets the motion group
    EXPECT_EQ(r.parNew, Line(5001, 2) + Line(5101, 1) + Line(5106, 20) + Line(5130, 10) + Line(5221, 2));
}

// After G21 every value that carries a unit is converted before it is written. The feed of 10
// in/min becomes 254, the offset of 2 in becomes 50.8 and 5106 records 21. 5001 takes the
// program's X10 as given in mm, and G0 writes 0 where G1 wrote 1 in the inch test.
TEST(ExchangeFiles, SwitchingToMillimetresWritesMillimetres) {
    CompileSetup s;
    s.par = Line(5001, 1) + Line(5106, 20) + Line(5130, 10) + Line(5221, 2);
    s.program = "G21 G0 X10\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.parNew, Line(5001, 10) + Line(5101, 0) + Line(5106, 21) + Line(5130, 254) + Line(5221, 50.8));
}

// With the random tool changer on, G10 L1 P2 Z80 R4 rewrites tool 2's row, where Z80 shows up as
// 80 and R4 as 8. Then T2 M6 loads tool 2.
TEST(ExchangeFiles, ToolTableChangesAreWrittenBack) {
    CompileSetup s;
    // The tool text is the header, an empty line and three rows, each line ending in CR LF like
    // the parameter text.
    s.tol = std::string(kToolHeader) + "\r\n\r\n" + ToolRowText(0, 1, 1, 6, 0, 0, 50.5) +
            ToolRowText(1, 1, 1, 6, 0, 0, 50.5) + ToolRowText(2, 2, 2, 10, 0.5, 0, 75.25);
    s.program = "G10 L1 P2 Z80 R4\nT2 M6\n";
    s.options = {{"enable_random_tool_changer", "1"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    // tool 1 goes into slot 2, tool 2 is in the spindle (no slot)
    EXPECT_EQ(r.tolNew, std::string(kToolHeader) + "\r\n\r\n" + ToolRowText(0, 2, 2, 8, 0.5, 0, 80) +
                            ToolRowText(2, 1, 1, 6, 0, 0, 50.5) + ToolRowText(0, 2, 2, 8, 0.5, 0, 80));
    // Besides the written table, the listing must carry the change command itself.
    EXPECT_NE(r.listing.find("TOOL_CHANGE 2 2"), std::string::npos) << r.listing;
}

// Without the option, the rows keep their first value and only the first row takes tool 2's data.
// s.tol is not set here, so the expected text shows that the default tool table holds the same
// three rows as the previous test.
TEST(ExchangeFiles, WithoutRandomChangerSlotsStay) {
    CompileSetup s;
    s.program = "T2 M6\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.tolNew, std::string(kToolHeader) + "\r\n\r\n" + ToolRowText(0, 2, 2, 10, 0.5, 0, 75.25) +
                            ToolRowText(1, 1, 1, 6, 0, 0, 50.5) + ToolRowText(2, 2, 2, 10, 0.5, 0, 75.25));
}

// forced_last_cmd_id 5 cuts the run after command 5. The listing ends with the second G0 and has
// no END, and the written parameters hold the state at that point, X2 and F700, not the third
// line's X3.
TEST(ExchangeFiles, StopPointWritesTheStateAtTheForcedLastId) {
    CompileSetup s;
    s.program = "G0 X1\nG0 X2 F700\nG0 X3\n";
    s.options = {{"forced_last_cmd_id", "5"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.listing, std::string(kStart) + "3 1 RAPID X1 Y0 Z0\n4 2 FEED 700\n5 2 RAPID X2 Y0 Z0\n");
    auto after = ParseLines(r.parNew);
    EXPECT_EQ(after[5001], "2.000000");
    EXPECT_EQ(after[5130], "700.000000");
}

// With the option set, a program that changes nothing still writes 5800 as 1. The exact match
// shows that the default setup's parameter text adds no other lines.
TEST(ExchangeFiles, ModalMacroMotionTypeIsKeptIn5800) {
    CompileSetup s;
    s.program = "(nothing)\n";
    s.options = {{"modal_macro_motion_type", "1"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.parNew, Line(5800, 1));
}

TEST(ExchangeFiles, NoNewFilesAfterAnError) {
    CompileSetup s;
    s.program = "G0 X1\nG0 X1 X2\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 1);
    EXPECT_TRUE(r.parNew.empty());
    EXPECT_TRUE(r.tolNew.empty());
}

// Builds 157 system names: 7 fixed, 14 math, 4 cnc, 5 for each of the 9 axes, 8 more for each of
// a, b and c, 14 machine geometry names and 49 constants (7+14+4+45+24+14+49).
std::vector<std::string> SystemNames() {
    std::vector<std::string> n = {"sys.version.major", "sys.version.minor", "sys.version.release",
                                  "sys.version.build", "sys.customer_id",   "sys.interface_level",
                                  "sys.ui.units_mode"};
    for (const char* m : {"max", "min", "nan", "infinity", "neg_infinity", "e", "pi", "ln_2", "ln_10",
                          "ln_pi", "to_mm", "to_in", "to_rad", "to_deg"})
        n.push_back(std::string("math.") + m);
    for (const char* c : {"compile.mode", "compile.line", "machine_type", "kinematics_model"})
        n.push_back(std::string("cnc.") + c);
    // Iterating a std::string visits the 9 letters without the terminator.
    for (char axis : std::string("xyzabcuvw")) {
        for (const char* f : {"type", "max_vel", "acc", "min_lim", "max_lim"})
            n.push_back(std::string("cnc.") + axis + "." + f);
        if (axis == 'a' || axis == 'b' || axis == 'c')
            for (const char* f : {"motion_mode", "convention", "wrapped_rotary", "parallel_to", "origin_mode",
                                  "origin_x", "origin_y", "origin_z"})
                n.push_back(std::string("cnc.") + axis + "." + f);
    }
    for (const char* c :
         {"rotary_table.d_x", "rotary_table.d_y", "rotary_table.d_z", "tilting_head.h_x", "tilting_head.h_y",
          "tilting_head.h_z", "tilting_head.j_x", "tilting_head.j_y", "tilting_head.j_z", "spindle.max_speed",
          "scan.laser.offset_x", "scan.laser.offset_y", "scan.laser.offset_z", "scan.laser.center_distance"})
        n.push_back(std::string("cnc.") + c);
    for (const char* c : {"compile.mode_mdi",
                          "compile.mode_macro",
                          "compile.mode_program",
                          "compile.mode_program_from_line",
                          "compile.mode_program_for_resume",
                          "compile.mode_program_for_resume_from_line",
                          "compile.mode_program_for_analysis",
                          "kinematics.model.trivial",
                          "kinematics.model.independent_rot_axes",
                          "kinematics.model.rotary_table_ac",
                          "kinematics.model.rotary_table_bc",
                          "kinematics.model.tilting_head_ca",
                          "kinematics.model.tilting_head_ab",
                          "axis.type.disabled",
                          "axis.type.linear",
                          "axis.type.rotary_free",
                          "axis.type.rotary_head",
                          "axis.type.rotary_table",
                          "axis.type.gantry_1",
                          "axis.type.gantry_2",
                          "tool.type.generic",
                          "tool.type.flat_end_mill",
                          "tool.type.ball_nose_end_mill",
                          "tool.type.drill",
                          "tool.type.probe",
                          "tool.type.saw",
                          "tool.type.plasma",
                          "tool.type.drag_knife",
                          "tool.type.lathe",
                          "tool.type.laser",
                          "tool.type.waterjet",
                          "probe.state.succeed",
                          "probe.state.not_tripped",
                          "probe.state.already_tripped",
                          "probe.state.not_yet_executed",
                          "wait_input.low",
                          "wait_input.high",
                          "wait_input.fall",
                          "wait_input.rise",
                          "wait_input.immediate",
                          "wait_input.alarm_low",
                          "wait_input.alarm_high",
                          "wait_input.alarm_fall",
                          "wait_input.alarm_rise",
                          "wait_input.success",
                          "wait_input.failure",
                          "pick_place.mode_pick",
                          "pick_place.mode_place",
                          "pick_place.mode_place_pick"})
        n.push_back(c);
    return n;
}

// Gives every system name its own value 0.5 + i through s.named, copies each into #100+i from the
// program and reads them all back. The half fraction keeps each value apart from any whole number
// a default could hold.
TEST(NamedParameters, ProgramReadsEverySystemNameAsSet) {
    auto names = SystemNames();
    ASSERT_EQ(names.size(), 157u);
    CompileSetup s;
    for (size_t i = 0; i < names.size(); ++i) {
        s.named.emplace_back(names[i], 0.5 + static_cast<double>(i));
        // upper case in the program: names are case-insensitive
        std::string upper = names[i];
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Odd indices are spelled in upper case. For i = 3 the line is "#103 =
        // #<SYS.VERSION.BUILD>", and #103 must then read 3.5.
        s.program += "#" + std::to_string(100 + i) + " = #<" + (i % 2 ? upper : names[i]) + ">\n";
    }
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << " at " << r.errorLine;
    for (size_t i = 0; i < names.size(); ++i) {
        double v = -1;
        ASSERT_EQ(ZelvaneCncCompilerGetGcodeParameter(static_cast<int32_t>(100 + i), &v), 0);
        EXPECT_EQ(v, 0.5 + static_cast<double>(i)) << names[i];
    }
}

// A named parameter set in the main program is visible inside the G65 macro, and one set in the
// macro is visible after M99 returns. EXISTS gives 1 for the set name and 0 for the unset one, so
// #100 ends at 1 and can still be read after the run.
TEST(NamedParameters, UserNamesAreGlobalAcrossCallsAndExistsTellsThem) {
    CompileSetup s;
    s.program = "#<atcm.preset_tools.slot_id[2]>=5\nG65 P\"m.ngc\"\nG0 Y#<back>\n";
    s.macros = {{"m.ngc", "#100 = EXISTS[#<atcm.preset_tools.slot_id[2]>] + EXISTS[#<nope>]\n"
                          "G0 X#<atcm.preset_tools.slot_id[2]>\n#<back> = 7\nM99\n"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 2 RAPID X5 Y0 Z0\n4 3 RAPID X5 Y7 Z0\n5 3 END 0\n");
    double v = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetGcodeParameter(100, &v), 0);
    EXPECT_EQ(v, 1.0);
}

} // namespace
