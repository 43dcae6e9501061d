// Small programs and their decoded listings, written by hand from what each
// program means (targets in mm, feeds in mm/min, ids, program lines).

#include "cnccore_canon.h"
#include "CncTestUtil.h"
#include "GoldenCorpus.h"

using namespace cnctest;

namespace {

// The name doubles as the gtest parameter name, so it must be unique and made only of letters,
// digits and underscores.
struct GoldenCase {
    const char* name;
    CompileSetup setup;
    std::string expected; // after the BEGIN and ORIGIN lines
};

// gtest uses this overload when it prints a parameter, so a failing case shows its name rather
// than a dump of the struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets only the program text; every other field keeps the CompileSetup default.
CompileSetup Prog(const char* text) {
    CompileSetup s;
    s.program = text;
    return s;
}

// The builders take the setup by value and return the changed copy, so they nest, as in
// With(WithPar(Prog(...), par), options). Each replaces its field outright.
CompileSetup With(CompileSetup s, std::vector<std::pair<std::string, std::string>> options) {
    s.options = std::move(options);
    return s;
}

// The given parameter text replaces whatever par text the default setup carries. It uses CR LF
// like the exported files.
CompileSetup WithPar(CompileSetup s, const char* par) {
    s.par = par;
    return s;
}

CompileSetup WithMacros(CompileSetup s, std::vector<std::pair<std::string, std::string>> macros) {
    s.macros = std::move(macros);
    return s;
}

std::vector<GoldenCase> Cases() {
    std::vector<GoldenCase> c;
    c.push_back({"comments_numbers_percent",
                 Prog("%\n(comment only) ; more\nN10 G0 X1 (move) Y2 ; tail\nO100\n%\nG0 X9\n"),
                 "3 3 RAPID X1 Y2 Z0\n"
                 "4 5 END 0\n"});
    c.push_back({"feed_changes", Prog("G1 X10 F100\nX20\nG1 Y5 F200\nG0 Z5\n"),
                 "3 1 FEED 100\n"
                 "4 1 LINEAR X10 Y0 Z0\n"
                 "5 2 LINEAR X20 Y0 Z0\n"
                 "6 3 FEED 200\n"
                 "7 3 LINEAR X20 Y5 Z0\n"
                 "8 4 RAPID X20 Y5 Z5\n"
                 "9 4 END 0\n"});
    // The program has no F word, yet FEED 300 is emitted before the first feed move.
    c.push_back({"feed_from_parameters", Prog("G1 X1\n"),
                 "3 1 FEED 300\n"
                 "4 1 LINEAR X1 Y0 Z0\n"
                 "5 1 END 0\n"});
    // G2 gives TURNS -1 and G3 gives TURNS 1, and P2 gives 2 turns. R5 from X10 to X0 puts the
    // centre at 5,0. R10 from 0,0 to 10,10 picks 10,0, one of the two points 10 away from both
    // ends.
    c.push_back({"arcs_ijk_r_helix",
                 Prog("G2 X10 Y0 I5 J0 F100\nG3 X0 Y0 R5\nG3 X0 Y0 Z-3 I5 P2\nG0 Z0\nG2 X10 Y10 R10\n"),
                 "3 1 FEED 100\n"
                 "4 1 ARC X10 Y0 Z0 CENTER 5,0 TURNS -1 PLANE 17\n"
                 "5 2 ARC X0 Y0 Z0 CENTER 5,0 TURNS 1 PLANE 17\n"
                 "6 3 ARC X0 Y0 Z-3 CENTER 5,0 TURNS 2 PLANE 17\n"
                 "7 4 RAPID X0 Y0 Z0\n"
                 "8 5 ARC X10 Y10 Z0 CENTER 10,0 TURNS -1 PLANE 17\n"
                 "9 5 END 0\n"});
    // Only the centre words: a full circle back to the start, P turns.
    c.push_back({"full_circles", Prog("G0 X10 Y0\nG2 I-10 J0 F100\nG3 I-10 P2\nG18 G2 K5\n"),
                 "3 1 RAPID X10 Y0 Z0\n"
                 "4 2 FEED 100\n"
                 "5 2 ARC X10 Y0 Z0 CENTER 0,0 TURNS -1 PLANE 17\n"
                 "6 3 ARC X10 Y0 Z0 CENTER 0,0 TURNS 2 PLANE 17\n"
                 "7 4 PLANE 18\n"
                 "8 4 ARC X10 Y0 Z0 CENTER 5,10 TURNS -1 PLANE 18\n"
                 "9 4 END 0\n"});
    // The F word itself under G93, for lines, arcs and a full circle alike.
    c.push_back({"inverse_time_lines_and_arcs",
                 Prog("G93 G1 X10 F2\nG1 X40 F1\nG3 X0 Y0 I-20 J0 F1.5\nG2 I10 F1.5\nG94 G1 X5 F600\n"),
                 "3 1 FEED_MODE 93\n"
                 "4 1 FEED 2\n"
                 "5 1 LINEAR X10 Y0 Z0\n"
                 "6 2 FEED 1\n"
                 "7 2 LINEAR X40 Y0 Z0\n"
                 "8 3 FEED 1.5\n"
                 "9 3 ARC X0 Y0 Z0 CENTER 20,0 TURNS 1 PLANE 17\n"
                 "10 4 ARC X0 Y0 Z0 CENTER 10,0 TURNS -1 PLANE 17\n"
                 "11 5 FEED_MODE 94\n"
                 "12 5 FEED 600\n"
                 "13 5 LINEAR X5 Y0 Z0\n"
                 "14 5 END 0\n"});
    // G53 addresses the spindle: the board adds the tool length back.
    c.push_back({"machine_move_with_tool_length", Prog("G43 H2\nG53 G0 X0 Z0\nG0 X0 Z0\nG49\nG53 G0 Z10\n"),
                 "3 1 TOOL_OFFSET_MODE 2 H2 X0.5 Y0 Z75.25\n"
                 "4 2 RAPID X-0.5 Y0 Z-75.25\n"
                 "5 3 RAPID X0 Y0 Z0\n"
                 "6 4 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                 "7 5 RAPID X0 Y0 Z10\n"
                 "8 5 END 0\n"});
    // G98 returns to the level before the chain, also after a G99 hole; G80
    // ends the chain.
    c.push_back({"retract_levels_in_a_chain",
                 Prog("G0 X0 Y0 Z10\nG99 G81 X5 Y5 Z-2 R1 F100\nG98 X10\nG80\nG0 Z5\nG81 X0 Y0 Z-1 R2\n"),
                 "3 1 RAPID X0 Y0 Z10\n"
                 "4 2 FEED 100\n"
                 "5 2 RAPID X5 Y5 Z10\n"
                 "6 2 RAPID X5 Y5 Z1\n"
                 "7 2 LINEAR X5 Y5 Z-2\n"
                 "8 2 RAPID X5 Y5 Z1\n"
                 "9 3 RAPID X10 Y5 Z1\n"
                 "10 3 LINEAR X10 Y5 Z-2\n"
                 "11 3 RAPID X10 Y5 Z10\n"
                 "12 5 RAPID X10 Y5 Z5\n"
                 "13 6 RAPID X0 Y0 Z5\n"
                 "14 6 RAPID X0 Y0 Z2\n"
                 "15 6 LINEAR X0 Y0 Z-1\n"
                 "16 6 RAPID X0 Y0 Z5\n"
                 "17 6 END 0\n"});
    // Under G91 R counts from the Z before the chain, which G98 returns to, for
    // every block of the chain as for the repeats of one: the bolt circle after
    // the row drills to the row's levels (inches: R 0.3, Z -0.2).
    c.push_back({"incremental_levels_from_the_initial_z",
                 Prog("G20 G98\nG0 X0 Y0 Z0.2\nG91 G81 @1 R.1 Z-0.5 L2 F10\nG91 G81 ^[360/4] R.1 Z-0.5 L2\n"
                      "G80 G90\n"),
                 "3 2 RAPID X0 Y0 Z5.08\n"
                 "4 3 FEED 254\n"
                 "5 3 RAPID X0 Y0 Z7.62\n"
                 "6 3 RAPID X25.4 Y0 Z7.62\n"
                 "7 3 LINEAR X25.4 Y0 Z-5.08\n"
                 "8 3 RAPID X25.4 Y0 Z7.62\n"
                 "9 3 RAPID X50.8 Y0 Z7.62\n"
                 "10 3 LINEAR X50.8 Y0 Z-5.08\n"
                 "11 3 RAPID X50.8 Y0 Z7.62\n"
                 "12 4 RAPID X0 Y50.8 Z7.62\n"
                 "13 4 LINEAR X0 Y50.8 Z-5.08\n"
                 "14 4 RAPID X0 Y50.8 Z7.62\n"
                 "15 4 RAPID X-50.8 Y0 Z7.62\n"
                 "16 4 LINEAR X-50.8 Y0 Z-5.08\n"
                 "17 4 RAPID X-50.8 Y0 Z7.62\n"
                 "18 5 END 0\n"});
    // G99 leaves each hole at R; the next block's R still counts from the chain's
    // start, so the second hole is as deep as the first.
    c.push_back({"incremental_chain_under_g99", Prog("G0 X0 Y0 Z5\nG91 G99 G81 X10 R-3 Z-4 F100\nX10\nG80\n"),
                 "3 1 RAPID X0 Y0 Z5\n"
                 "4 2 FEED 100\n"
                 "5 2 RAPID X10 Y0 Z5\n"
                 "6 2 RAPID X10 Y0 Z2\n"
                 "7 2 LINEAR X10 Y0 Z-2\n"
                 "8 2 RAPID X10 Y0 Z2\n"
                 "9 3 RAPID X20 Y0 Z2\n"
                 "10 3 LINEAR X20 Y0 Z-2\n"
                 "11 3 RAPID X20 Y0 Z2\n"
                 "12 4 END 0\n"});
    // A label with a comment beside it is still a label alone.
    c.push_back({"o_label_with_comment", Prog("O7 (probe) ; note\nG0 X1\n"),
                 "3 2 RAPID X1 Y0 Z0\n"
                 "4 2 END 0\n"});
    // Started below R: up along Z to R first, then across to the hole, under
    // G98 and G99 alike.
    c.push_back({"cycle_from_below_r_g98", Prog("G1 Z-1 F100\nG98 G81 X50 Y0 Z-5 R2\nX60\n"),
                 "3 1 FEED 100\n"
                 "4 1 LINEAR X0 Y0 Z-1\n"
                 "5 2 RAPID X0 Y0 Z2\n"
                 "6 2 RAPID X50 Y0 Z2\n"
                 "7 2 LINEAR X50 Y0 Z-5\n"
                 "8 2 RAPID X50 Y0 Z2\n"
                 "9 3 RAPID X60 Y0 Z2\n"
                 "10 3 LINEAR X60 Y0 Z-5\n"
                 "11 3 RAPID X60 Y0 Z2\n"
                 "12 3 END 0\n"});
    // The cycle starts below R. Z-3 rises to R1 and crosses to the hole. The first Q4 peck feeds
    // to Z-3 (1 - 4), retracts to R and rapids back to 0.5 above that depth (Z-2.5). The next peck
    // feeds on to Z-6, and under G99 the cycle ends at R1.
    c.push_back({"cycle_from_below_r_g99", Prog("G0 X5 Y5 Z-3\nG99 G83 X20 Y10 Z-6 R1 Q4 F100\n"),
                 "3 1 RAPID X5 Y5 Z-3\n"
                 "4 2 FEED 100\n"
                 "5 2 RAPID X5 Y5 Z1\n"
                 "6 2 RAPID X20 Y10 Z1\n"
                 "7 2 LINEAR X20 Y10 Z-3\n"
                 "8 2 RAPID X20 Y10 Z1\n"
                 "9 2 RAPID X20 Y10 Z-2.5\n"
                 "10 2 LINEAR X20 Y10 Z-6\n"
                 "11 2 RAPID X20 Y10 Z1\n"
                 "12 2 END 0\n"});
    // One code of every modal group on one line: each runs in its step.
    c.push_back({"one_code_of_each_group", Prog("G0 G17 G90 G90.1 G94 G21 G40 G49 G98 G54 G61 G53 X1\n"),
                 "3 1 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                 "4 1 MOTION_CONTROL 61 P0.02 Q0.001\n"
                 "5 1 RAPID X1 Y0 Z0\n"
                 "6 1 END 0\n"});
    // In G18 the CENTER lists Z first, then X. I5 K0 from the origin puts the centre at X5 Z0,
    // printed as 0,5. PLANE 18 comes out once, before the arc.
    c.push_back({"arc_in_xz_plane", Prog("G18 G2 X10 Z0 I5 K0 F100\n"),
                 "3 1 FEED 100\n"
                 "4 1 PLANE 18\n"
                 "5 1 ARC X10 Y0 Z0 CENTER 0,5 TURNS -1 PLANE 18\n"
                 "6 1 END 0\n"});
    // Inch words are converted as they are read: F10 in/min becomes 254 and X1 becomes 25.4. After
    // G21, Y1 is 1 mm and X keeps 25.4.
    c.push_back({"inch_program", Prog("G20 G1 X1 F10\nG21 G0 Y1\n"),
                 "3 1 FEED 254\n"
                 "4 1 LINEAR X25.4 Y0 Z0\n"
                 "5 2 RAPID X25.4 Y1 Z0\n"
                 "6 2 END 0\n"});
    c.push_back({"incremental", Prog("G91 G0 X1 Y1\nX1\nG90 X0\n"),
                 "3 1 RAPID X1 Y1 Z0\n"
                 "4 2 RAPID X2 Y1 Z0\n"
                 "5 3 RAPID X0 Y1 Z0\n"
                 "6 3 END 0\n"});
    c.push_back({"spindle_coolant_tools", Prog("T2 M6\nS1200 M3\nM8\nM7\nM9\nM5\nS500\nM4\nS800\n"),
                 "3 1 TOOL_SELECT 2\n"
                 "4 1 TOOL_CHANGE 2 2\n"
                 "5 2 SPINDLE M3 S1200\n"
                 "6 3 COOLANT 0 1\n"
                 "7 4 COOLANT 1 1\n"
                 "8 5 COOLANT 0 0\n"
                 "9 6 SPINDLE M5 S1200\n"
                 "10 8 SPINDLE M4 S500\n"
                 "11 9 SPINDLE_SPEED 800\n"
                 "12 9 END 0\n"});
    // G4 P1.5 is given in seconds and comes out as 1500. G9 emits EXACT_STOP ahead of its own
    // line's move.
    c.push_back({"dwell_and_exact_stop", Prog("G4 P1.5\nG9 G0 X1\n"),
                 "3 1 DWELL 1500\n"
                 "4 2 EXACT_STOP\n"
                 "5 2 RAPID X1 Y0 Z0\n"
                 "6 2 END 0\n"});
    // 5241 and 5242 set G55's X and Y. Selecting G55 emits ORIGIN 2 X100 Y50, and G0 X0 Y0 lands
    // there. Back in G54, X0 goes to 0 while Y keeps its machine 50. G59.1 is origin 7, with no
    // move.
    c.push_back({"work_offsets",
                 WithPar(Prog("G55 G0 X0 Y0\nG54 X0\nG59.1\n"), "5241 100.000000\r\n5242 50.000000\r\n"),
                 "3 1 ORIGIN 2 X100 Y50 Z0\n"
                 "4 1 RAPID X100 Y50 Z0\n"
                 "5 2 ORIGIN 1 X0 Y0 Z0\n"
                 "6 2 RAPID X0 Y50 Z0\n"
                 "7 3 ORIGIN 7 X0 Y0 Z0\n"
                 "8 3 END 0\n"});
    // G92 X0 at X10 makes the offset 10, so G0 X5 lands at 15. G92.1 resets the origin to 0, and
    // X5 is 5 again.
    c.push_back({"g92_offsets", Prog("G0 X10\nG92 X0\nG0 X5\nG92.1\nG0 X5\n"),
                 "3 1 RAPID X10 Y0 Z0\n"
                 "4 2 ORIGIN 1 X10 Y0 Z0\n"
                 "5 3 RAPID X15 Y0 Z0\n"
                 "6 4 ORIGIN 1 X0 Y0 Z0\n"
                 "7 5 RAPID X5 Y0 Z0\n"
                 "8 5 END 0\n"});
    c.push_back({"g10_work_offsets", Prog("G10 L2 P1 X5\nG0 X0\nG10 L20 P2 X0\nG55 G0 X1\n"),
                 "3 1 ORIGIN 1 X5 Y0 Z0\n"
                 "4 2 RAPID X5 Y0 Z0\n"
                 "5 4 ORIGIN 2 X5 Y0 Z0\n"
                 "6 4 RAPID X6 Y0 Z0\n"
                 "7 4 END 0\n"});
    // H1 takes tool 1's length, 50.5. G43 with no H uses H0 and a zero offset. G49 gives mode 3.
    c.push_back({"tool_length", Prog("G43 H1\nG49\nG43\n"),
                 "3 1 TOOL_OFFSET_MODE 2 H1 X0 Y0 Z50.5\n"
                 "4 2 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                 "5 3 TOOL_OFFSET_MODE 2 H0 X0 Y0 Z0\n"
                 "6 3 END 0\n"});
    // Words not given come out as 0: P4 Q2.5 fills the first two of the seven arguments.
    c.push_back({"plc_functions", Prog("G100 P0\nG100 P4 Q2.5\n"),
                 "3 1 PLC_FUNCTION 0 0 0 0 0 0 0\n"
                 "4 2 PLC_FUNCTION 4 2.5 0 0 0 0 0\n"
                 "5 2 END 0\n"});
    // 5161 and 5163 set the G28 position to X10 Z20. A bare G28 first rapids to the current point,
    // then to home. G28.1 stores the current X1 Y0 Z20, so G28 Y2 passes Y2 and returns Y to the
    // stored 0.
    c.push_back({"home_positions",
                 WithPar(Prog("G28\nG0 X1\nG28.1\nG0 X3\nG28 Y2\n"), "5161 10.000000\r\n5163 20.000000\r\n"),
                 "3 1 RAPID X0 Y0 Z0\n"
                 "4 1 RAPID X10 Y0 Z20\n"
                 "5 2 RAPID X1 Y0 Z20\n"
                 "6 4 RAPID X3 Y0 Z20\n"
                 "7 5 RAPID X3 Y2 Z20\n"
                 "8 5 RAPID X3 Y0 Z20\n"
                 "9 5 END 0\n"});
    // 5181 sets G30's X to 7. G30 X1 passes X1, then goes to X7. G30.1 stores X7 Y4, so under G91
    // G30 Y1 passes Y0 + 1 and returns to the stored Y4.
    c.push_back({"second_home_position",
                 WithPar(Prog("G30 X1\nG0 Y4\nG30.1\nG0 Y0\nG91 G30 Y1\n"), "5181 7.000000\r\n"),
                 "3 1 RAPID X1 Y0 Z0\n"
                 "4 1 RAPID X7 Y0 Z0\n"
                 "5 2 RAPID X7 Y4 Z0\n"
                 "6 4 RAPID X7 Y0 Z0\n"
                 "7 5 RAPID X7 Y1 Z0\n"
                 "8 5 RAPID X7 Y4 Z0\n"
                 "9 5 END 0\n"});
    c.push_back({"drilling_cycle", Prog("G0 X0 Y0 Z10\nG81 X5 Y5 Z-2 R1 F100\nX10\nG80\n"),
                 "3 1 RAPID X0 Y0 Z10\n"
                 "4 2 FEED 100\n"
                 "5 2 RAPID X5 Y5 Z10\n"
                 "6 2 RAPID X5 Y5 Z1\n"
                 "7 2 LINEAR X5 Y5 Z-2\n"
                 "8 2 RAPID X5 Y5 Z10\n"
                 "9 3 RAPID X10 Y5 Z10\n"
                 "10 3 RAPID X10 Y5 Z1\n"
                 "11 3 LINEAR X10 Y5 Z-2\n"
                 "12 3 RAPID X10 Y5 Z10\n"
                 "13 4 END 0\n"});
    // Q2 pecks: feed to -1, back to R1, rapid to -0.5 (0.5 above the last depth), feed to -3, and
    // the same again to -2.5. The last peck stops at Z-4 rather than -5, and the cycle returns to
    // the initial Z5.
    c.push_back({"peck_drilling", Prog("G0 Z5\nG83 X0 Y0 Z-4 R1 Q2 F100\n"),
                 "3 1 RAPID X0 Y0 Z5\n"
                 "4 2 FEED 100\n"
                 "5 2 RAPID X0 Y0 Z1\n"
                 "6 2 LINEAR X0 Y0 Z-1\n"
                 "7 2 RAPID X0 Y0 Z1\n"
                 "8 2 RAPID X0 Y0 Z-0.5\n"
                 "9 2 LINEAR X0 Y0 Z-3\n"
                 "10 2 RAPID X0 Y0 Z1\n"
                 "11 2 RAPID X0 Y0 Z-2.5\n"
                 "12 2 LINEAR X0 Y0 Z-4\n"
                 "13 2 RAPID X0 Y0 Z5\n"
                 "14 2 END 0\n"});
    // G84 feeds down with the spindle on M3, reverses to M4 for the feed back to R, then restores
    // M3 with the same S500.
    c.push_back({"tapping", Prog("S500 M3\nG84 X0 Y0 Z-5 R2 F50\n"),
                 "3 1 SPINDLE M3 S500\n"
                 "4 2 FEED 50\n"
                 "5 2 RAPID X0 Y0 Z2\n"
                 "6 2 LINEAR X0 Y0 Z-5\n"
                 "7 2 SPINDLE M4 S500\n"
                 "8 2 LINEAR X0 Y0 Z2\n"
                 "9 2 SPINDLE M3 S500\n"
                 "10 2 END 0\n"});
    // G74 mirrors G84: M4 on the way down, M3 on the way up, then M4 restored.
    c.push_back({"left_hand_tapping", Prog("S500 M4\nG74 X0 Y0 Z-5 R2 F50\n"),
                 "3 1 SPINDLE M4 S500\n"
                 "4 2 FEED 50\n"
                 "5 2 RAPID X0 Y0 Z2\n"
                 "6 2 LINEAR X0 Y0 Z-5\n"
                 "7 2 SPINDLE M3 S500\n"
                 "8 2 LINEAR X0 Y0 Z2\n"
                 "9 2 SPINDLE M4 S500\n"
                 "10 2 END 0\n"});
    // G53 X5 is machine 5 whatever the G54 offset is. The next G0 X5 adds the offset 10 and lands
    // at 15.
    c.push_back({"machine_coordinates", Prog("G10 L2 P1 X10\nG53 G0 X5\nG0 X5\n"),
                 "3 1 ORIGIN 1 X10 Y0 Z0\n"
                 "4 2 RAPID X5 Y0 Z0\n"
                 "5 3 RAPID X15 Y0 Z0\n"
                 "6 3 END 0\n"});
    c.push_back({"inverse_time_feed", Prog("G93 G1 X30 Y40 F2\nG94\nG1 X0 F500\n"),
                 "3 1 FEED_MODE 93\n"
                 "4 1 FEED 2\n"
                 "5 1 LINEAR X30 Y40 Z0\n"
                 "6 2 FEED_MODE 94\n"
                 "7 3 FEED 500\n"
                 "8 3 LINEAR X0 Y40 Z0\n"
                 "9 3 END 0\n"});
    // G103 P2000 stays 2000, while G104's P50 Q1000 R900, L101's V3.5 and M19's R90 come out times
    // 1000. Axis words become masks with X 1, Y 2 and Z 4, so X0 Y0 gives 3 and X0 Z0 gives 5.
    c.push_back(
        {"board_functions",
         Prog("M0\nM1\nM48\nM50 P0\nM34 X0 Y0\nM106\nM107\nG101 X0 Z0\nG103 P2000\nG104 P50 Q1000 R900\n"
              "G10 L101 P7 V3.5\nM19 R90 Q1\n"),
         "3 1 STOP 0\n"
         "4 2 STOP 1\n"
         "5 3 OVERRIDE 48 1\n"
         "6 4 OVERRIDE 50 0\n"
         "7 5 AXIS_GROUP 34 3\n"
         "8 6 PLC_TOOL_CHANGE 106\n"
         "9 7 PLC_TOOL_CHANGE 107\n"
         "10 8 INTERPOLATED_AXES 5\n"
         "11 9 TRAVERSE_RATE 2000\n"
         "12 10 DYNAMICS 50000 1000000 900000\n"
         "13 11 PLC_PARAMETER 7 3500\n"
         "14 12 SPINDLE_ORIENT 90000 1\n"
         "15 12 END 0\n"});
    // G43.1 Z5 is mode 4 with the Z given. G43.2 H1 adds tool 1's 50.5 to it, giving TOOL_OFFSET
    // Z55.5.
    c.push_back({"dynamic_and_added_tool_offsets", Prog("G43.1 Z5\nG43.2 H1\n"),
                 "3 1 TOOL_OFFSET_MODE 4 H0 X0 Y0 Z5\n"
                 "4 2 TOOL_OFFSET X0 Y0 Z55.5\n"
                 "5 2 END 0\n"});
    // G92.2 emits origin 0 but keeps the offset 10, which G92.3 brings back. X1 lands at 1 in
    // between and at 11 afterwards.
    c.push_back({"g92_suspend_restore", Prog("G0 X10\nG92 X0\nG92.2\nG0 X1\nG92.3\nG0 X1\n"),
                 "3 1 RAPID X10 Y0 Z0\n"
                 "4 2 ORIGIN 1 X10 Y0 Z0\n"
                 "5 3 ORIGIN 1 X0 Y0 Z0\n"
                 "6 4 RAPID X1 Y0 Z0\n"
                 "7 5 ORIGIN 1 X10 Y0 Z0\n"
                 "8 6 RAPID X11 Y0 Z0\n"
                 "9 6 END 0\n"});
    // G90.1 makes I15 absolute, so the centre is at X15, not 10 + 15.
    c.push_back({"arc_absolute_centre", Prog("G90.1 G0 X10\nG2 X20 Y0 I15 J0 F100\n"),
                 "3 1 RAPID X10 Y0 Z0\n"
                 "4 2 FEED 100\n"
                 "5 2 ARC X20 Y0 Z0 CENTER 15,0 TURNS -1 PLANE 17\n"
                 "6 2 END 0\n"});
    // G61.1 comes out as code 611 with the default P0.02 Q0.001.
    c.push_back({"exact_stop_mode", Prog("G61.1\n"),
                 "3 1 MOTION_CONTROL 611 P0.02 Q0.001\n"
                 "4 1 END 0\n"});
    // Persistence options (whole listings: the start differs).
    c.push_back(
        {"g92_persistent_on",
         With(WithPar(Prog("G0 X0\n"), "5210 1.000000\r\n5211 10.000000\r\n"), {{"g92_persistent", "1"}}),
         "1 0 BEGIN 1 7\n2 0 ORIGIN 1 X10 Y0 Z0\n3 1 RAPID X10 Y0 Z0\n4 1 END 0\n"});
    // Without the option, the values in 5210 and 5211 are not applied at the start, so X0 stays 0.
    c.push_back({"g92_persistent_off", WithPar(Prog("G0 X0\n"), "5210 1.000000\r\n5211 10.000000\r\n"),
                 "3 1 RAPID X0 Y0 Z0\n4 1 END 0\n"});
    // On by default: 5220 at 2 selects G55 at the start and 5241 sets its X to 100. The start
    // ORIGIN is therefore 2 X100, and G0 X0 lands at 100.
    c.push_back({"origin_offset_persistent_on",
                 WithPar(Prog("G0 X0\n"), "5220 2.000000\r\n5241 100.000000\r\n"),
                 "1 0 BEGIN 1 7\n2 0 ORIGIN 2 X100 Y0 Z0\n3 1 RAPID X100 Y0 Z0\n4 1 END 0\n"});
    // With the option at 0, the stored choice is ignored and the start stays at origin 1.
    c.push_back({"origin_offset_persistent_off",
                 With(WithPar(Prog("G0 X0\n"), "5220 2.000000\r\n5241 100.000000\r\n"),
                      {{"origin_offset_persistent", "0"}}),
                 "3 1 RAPID X0 Y0 Z0\n4 1 END 0\n"});
    // Texts the program itself sends.
    c.push_back({"mdi_tool_in_spindle", Prog("G49\r\nM61 Q1\r\nG43 H1\r\n\r\nM102"),
                 "3 1 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                 "4 2 TOOL_SET 1 1\n"
                 "5 3 TOOL_OFFSET_MODE 2 H1 X0 Y0 Z50.5\n"
                 "6 5 END 102\n"});
    c.push_back({"mdi_no_tool", Prog("G49\r\nM61 Q0\r\n\r\nM102"),
                 "3 1 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                 "4 2 TOOL_SET 0 0\n"
                 "5 4 END 102\n"});
    // Named parameters set before G65 are read inside the macro, and the macro's mixed-case
    // ATCM.Preset_Tools.Count finds the same name. Commands from a file macro carry the line of
    // the calling G65, here 3.
    c.push_back({"mdi_preset_tools_macro",
                 WithMacros(Prog("#<atcm.preset_tools.slot_id[2]>=5\r\n#<atcm.preset_tools.count>=1\r\n"
                                 "G65 P\"atcm_preset_tools.ngc\"\r\nM102"),
                            {{"atcm_preset_tools.ngc",
                              "G0 X#<atcm.preset_tools.slot_id[2]> Y#<ATCM.Preset_Tools.Count>\r\nM99\r\n"}}),
                 "3 3 RAPID X5 Y1 Z0\n"
                 "4 4 END 102\n"});
    c.push_back(
        {"mdi_set_loaded_tool_ngx",
         WithMacros(Prog("#<atcm.set_loaded_tool.tool_id>=2\r\nG65 P\"atcm_set_loaded_tool.ngx\"\r\nM102"),
                    {{"atcm_set_loaded_tool.ngx", "M61 Q#<atcm.set_loaded_tool.tool_id>\r\nM99\r\n"}}),
         "3 2 TOOL_SET 2 2\n"
         "4 3 END 102\n"});
    // The settings editor's sample with its message line left out and a shorter loop.
    c.push_back(
        {"settings_sample_forms",
         Prog("G17 G21 G40 G49 G54 G80 G90 F1000\r\nG64 P0.2 Q0\r\n(no message yet)\r\n"
              "n1 G00 X0 Y0 Z0  ( start point )\r\n/ n2 S500 M03    ; optional\r\nG65 P1000\r\nM02\r\n\r\n"
              "o1000 ; sin path\r\n    #1=0\r\n    WHILE [#1 LT 0.3] DO01\r\n        #1=[#1+0.1]\r\n"
              "        G01 X#1 Y[SIN[#1*360/50]*50]\r\n    END01\r\nM99"),
         "3 1 FEED 1000\n"
         "4 1 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
         "5 2 MOTION_CONTROL 64 P0.2 Q0\n"
         "6 4 RAPID X0 Y0 Z0\n"
         "7 5 SPINDLE M3 S500\n"
         "8 13 LINEAR X0.1 Y0.628 Z0\n"
         "9 13 LINEAR X0.2 Y1.257 Z0\n"
         "10 13 LINEAR X0.3 Y1.885 Z0\n"
         "11 7 END 2\n"});
    // Control flow.
    c.push_back({"while_if_else",
                 Prog("#1 = 0\nWHILE [#1 LT 3] DO1\n  #1 = #1 + 1\n  IF [#1 EQ 2] THEN\n    G0 X#1\n  ELSE\n"
                      "    G1 X#1 F100\n  END\nEND1\n"),
                 "3 7 FEED 100\n"
                 "4 7 LINEAR X1 Y0 Z0\n"
                 "5 5 RAPID X2 Y0 Z0\n"
                 "6 7 LINEAR X3 Y0 Z0\n"
                 "7 9 END 0\n"});
    c.push_back({"elif_and_break",
                 Prog("#1 = 0\nDO2\n#1 = #1 + 1\nIF [#1 EQ 1] THEN\nG0 X1\nELIF [#1 EQ 2] THEN\nG0 "
                      "X2\nELSE\nBREAK\nEND\nEND2\nG0 Y#1\n"),
                 "3 5 RAPID X1 Y0 Z0\n"
                 "4 7 RAPID X2 Y0 Z0\n"
                 "5 12 RAPID X2 Y3 Z0\n"
                 "6 12 END 0\n"});
    c.push_back({"lower_case_keywords",
                 Prog("#1=0\nwhile [#1 lt 2] do1\n#1=#1+1\ng0 x#1 y[abs[-#1]]\nend1\nif [#1 eq 2] then\n"
                      "g91 g1 z-1 f200\nelse\ng0 z9\nend\nm30\n"),
                 "3 4 RAPID X1 Y1 Z0\n"
                 "4 4 RAPID X2 Y2 Z0\n"
                 "5 7 FEED 200\n"
                 "6 7 LINEAR X2 Y2 Z-1\n"
                 "7 11 END 30\n"});
    // GOTO 5 jumps back to the N5 line until #1 reaches 3, with no output. The one-line IF then
    // moves to X3.
    c.push_back({"goto_and_one_line_if",
                 Prog("#1 = 0\nN5 #1 = #1 + 1\nIF [#1 LT 3] GOTO 5\nIF [#1 EQ 3] THEN G0 X#1\n"),
                 "3 4 RAPID X3 Y0 Z0\n"
                 "4 4 END 0\n"});
    c.push_back(
        {"o_word_subprograms",
         Prog("G65 P200 X3 Y4\nM98 P300 L2\nM2\nO200\nG0 X#24 Y#<_args.Y>\nM99\nO300\nG91 G0 X1\nM99\n"),
         "3 5 RAPID X3 Y4 Z0\n"
         "4 8 RAPID X4 Y4 Z0\n"
         "5 8 RAPID X5 Y4 Z0\n"
         "6 3 END 2\n"});
    c.push_back({"sub_and_call", Prog("CALL square X2\nM2\nSUB square\nG0 X#24\nRETURN\nENDSUB\n"),
                 "3 4 RAPID X2 Y0 Z0\n"
                 "4 2 END 2\n"});
    // #100 = 8 + (10 MOD 4) * 1 = 10. #101 = 2 + 4 + 2 + 3 + 3 = 14, with ROUND[2.5] at 3. #102 =
    // 45 + 1 + 1 = 47, with angles in degrees. #103 = [1 AND 0] OR 1 = 1.
    c.push_back({"expressions",
                 Prog("#100 = [2 ** 3 + 10 MOD 4 * 1]\n#101 = [ABS[-2] + SQRT[16] + FIX[2.7] + FUP[2.1] + "
                      "ROUND[2.5]]\n"
                      "#102 = [ATAN[1]/[1] + SIN[90] + COS[0]]\n#103 = [[1 LT 2] AND [3 GT 4]] OR [2 EQ 2]\n"
                      "G0 X#100 Y#101 Z#102\nG0 X#103 Y[-#101]\n"),
                 "3 5 RAPID X10 Y14 Z47\n"
                 "4 6 RAPID X1 Y-14 Z47\n"
                 "5 6 END 0\n"});
    // Options that change the output.
    c.push_back(
        {"start_subprogram",
         With(WithMacros(Prog("G0 X1\n"), {{"start.ngc", "G0 Z9\n"}}), {{"enable_start_subprogram", "1"}}),
         "3 0 RAPID X0 Y0 Z9\n"
         "4 1 RAPID X1 Y0 Z9\n"
         "5 1 END 0\n"});
    // The start subprogram is off by default, so start.ngc exists but does not run.
    c.push_back({"start_subprogram_off", WithMacros(Prog("G0 X1\n"), {{"start.ngc", "G0 Z9\n"}}),
                 "3 1 RAPID X1 Y0 Z0\n"
                 "4 1 END 0\n"});
    c.push_back({"tool_change_subprogram",
                 With(WithMacros(Prog("T1 M6\n"), {{"tool_change.ngc", "G0 Z50\nM6\nM99\n"}}),
                      {{"enable_user_tool_change_subprogram", "1"}}),
                 "3 1 TOOL_SELECT 1\n"
                 "4 1 RAPID X0 Y0 Z50\n"
                 "5 1 TOOL_CHANGE 1 1\n"
                 "6 1 END 0\n"});
    // With tool changes off, M6 emits TOOL_SET instead of TOOL_CHANGE.
    c.push_back({"tool_change_disabled", With(Prog("T1 M6\n"), {{"enable_tool_change", "0"}}),
                 "3 1 TOOL_SELECT 1\n"
                 "4 1 TOOL_SET 1 1\n"
                 "5 1 END 0\n"});
    // With the option, M60 runs pallet_shuttle.ngc, and its RAPID X7 replaces PALLET_SHUTTLE.
    c.push_back({"pallet_shuttle_subprogram",
                 With(WithMacros(Prog("M60\nM30\n"), {{"pallet_shuttle.ngc", "G0 X7\nM99\n"}}),
                      {{"enable_user_pallet_shuttle_subprogram", "1"}}),
                 "3 1 RAPID X7 Y0 Z0\n"
                 "4 2 RAPID X7 Y0 Z0\n"
                 "5 2 END 30\n"});
    // By default the built-in PALLET_SHUTTLE is emitted and the macro file is not used.
    c.push_back({"pallet_shuttle_builtin",
                 WithMacros(Prog("M60\nM30\n"), {{"pallet_shuttle.ngc", "G0 X7\nM99\n"}}),
                 "3 1 PALLET_SHUTTLE\n"
                 "4 2 END 30\n"});
    // M200 runs m200.ngc with X4 passed as #24. The macro moves Y to 4, and the calling line's X
    // word moves nothing.
    c.push_back({"user_m_code_with_arguments", WithMacros(Prog("M200 X4\n"), {{"m200.ngc", "G0 Y#24\n"}}),
                 "3 1 RAPID X0 Y4 Z0\n"
                 "4 1 END 0\n"});
    // With arguments off, X4 stays on the calling line and G0 moves to it. The macro's #24 then
    // gives 0, so Y stays at 0.
    c.push_back({"user_m_code_without_arguments",
                 With(WithMacros(Prog("G0 M200 X4\n"), {{"m200.ngc", "G0 Y#24\n"}}),
                      {{"enable_user_m_codes_arguments", "0"}}),
                 "3 1 RAPID X4 Y0 Z0\n"
                 "4 1 RAPID X4 Y0 Z0\n"
                 "5 1 END 0\n"});
    // G200 likewise runs g200.ngc, with Z2 passed as #26.
    c.push_back({"user_g_code_with_arguments", WithMacros(Prog("G200 Z2\n"), {{"g200.ngc", "G0 X#26\n"}}),
                 "3 1 RAPID X2 Y0 Z0\n"
                 "4 1 END 0\n"});
    // With arguments off, Z2 moves the G0, and the macro's X#26 gives 0.
    c.push_back({"user_g_code_without_arguments",
                 With(WithMacros(Prog("G0 G200 Z2\n"), {{"g200.ngc", "G0 X#26\n"}}),
                      {{"enable_user_g_codes_arguments", "0"}}),
                 "3 1 RAPID X0 Y0 Z2\n"
                 "4 1 RAPID X0 Y0 Z2\n"
                 "5 1 END 0\n"});
    // I4.9 gives a start radius of 4.9 and an end radius of 5.1 (10 - 4.9). The difference of 0.2
    // is within the widened 0.5, and the centre is kept as given.
    c.push_back({"arc_tolerance_widened", With(Prog("G2 X10 Y0 I4.9 F100\n"), {{"arc_radius_tol", "0.5"}}),
                 "3 1 FEED 100\n"
                 "4 1 ARC X10 Y0 Z0 CENTER 4.9,0 TURNS -1 PLANE 17\n"
                 "5 1 END 0\n"});
    c.push_back({"g43_persistent_on",
                 WithPar(Prog(""), "5108 43.000000\r\n5422 20.000000\r\n5426 1.000000\r\n"),
                 "3 0 TOOL_OFFSET_MODE 2 H1 X0 Y0 Z20\n"
                 "4 0 END 0\n"});
    // With g43_persistent at 0, the stored G43 is dropped and the start switches the offset off
    // (mode 3).
    c.push_back({"g43_persistent_off",
                 With(WithPar(Prog(""), "5108 43.000000\r\n5422 20.000000\r\n5426 1.000000\r\n"),
                      {{"g43_persistent", "0"}}),
                 "3 0 TOOL_OFFSET_MODE 3 H0 X0 Y0 Z0\n"
                 "4 0 END 0\n"});
    // By default G52's X5 survives G92.1, so G0 X0 lands at 5.
    c.push_back({"g52_independent_on", Prog("G52 X5\nG92.1\nG0 X0\n"),
                 "3 1 ORIGIN 1 X5 Y0 Z0\n"
                 "4 3 RAPID X5 Y0 Z0\n"
                 "5 3 END 0\n"});
    // With g52_independent at 0, G92.1 clears G52 as well and emits ORIGIN 1 at 0.
    c.push_back({"g52_independent_off", With(Prog("G52 X5\nG92.1\nG0 X0\n"), {{"g52_independent", "0"}}),
                 "3 1 ORIGIN 1 X5 Y0 Z0\n"
                 "4 2 ORIGIN 1 X0 Y0 Z0\n"
                 "5 3 RAPID X0 Y0 Z0\n"
                 "6 3 END 0\n"});
    {
        CompileSetup all = With(Prog("G102\nG91 G0 X1\nG1 A10 F100\n"), {{"CNC.X.PostHomingPosition", "1"},
                                                                         {"CNC.Y.PostHomingPosition", "2"},
                                                                         {"CNC.Z.PostHomingPosition", "3"},
                                                                         {"CNC.A.PostHomingPosition", "4"},
                                                                         {"CNC.B.PostHomingPosition", "5"},
                                                                         {"CNC.C.PostHomingPosition", "6"}});
        all.mask = 63;
        // without the indexer options the rotary axis moves with a feed
        c.push_back(
            {"post_homing_all_axes", all,
             "1 0 BEGIN 1 63\n2 0 ORIGIN 1 X0 Y0 Z0 A0 B0 C0\n3 1 HOMING 63\n4 2 RAPID X2 Y2 Z3 A4 B5 C6\n"
             "5 3 FEED 100\n6 3 LINEAR X2 Y2 Z3 A14 B5 C6\n7 3 END 0\n"});
    }
    // M17 and M18 give THC 1 and THC 0.
    c.push_back({"thc", Prog("M17\nM18\n"),
                 "3 1 THC 1\n"
                 "4 2 THC 0\n"
                 "5 2 END 0\n"});
    // G102 X0 homes X alone (mask 1). X then stands at its post-homing 100, so G91 X1 goes to 101.
    c.push_back({"post_homing_position",
                 With(Prog("G102 X0\nG91 G0 X1\n"), {{"CNC.X.PostHomingPosition", "100"}}),
                 "3 1 HOMING 1\n"
                 "4 2 RAPID X101 Y0 Z0\n"
                 "5 2 END 0\n"});
    // An axis without a post-homing position stays where it is.
    c.push_back({"post_homing_position_unknown",
                 With(Prog("G0 X7 Y3\nG102\nG91 G0 X1\n"),
                      {{"CNC.X.PostHomingPosition", "NAN"}, {"CNC.Y.PostHomingPosition", "100"}}),
                 "3 1 RAPID X7 Y3 Z0\n"
                 "4 2 HOMING 7\n"
                 "5 3 RAPID X8 Y100 Z0\n"
                 "6 3 END 0\n"});
    // M62 and M63 P3 set output 3 to 1 and then 0. M68 E1 Q2.5 sends 2.5 to analog output 1.
    c.push_back({"outputs", Prog("M62 P3\nM63 P3\nM68 E1 Q2.5\n"),
                 "3 1 DIGITAL_OUTPUT 3 1 1\n"
                 "4 2 DIGITAL_OUTPUT 3 0 1\n"
                 "5 3 ANALOG_OUTPUT 1 2.5\n"
                 "6 3 END 0\n"});
    // G61 keeps the P0.05 Q0.01 that the earlier G64 set.
    c.push_back({"path_control", Prog("G64 P0.05 Q0.01\nG61\n"),
                 "3 1 MOTION_CONTROL 64 P0.05 Q0.01\n"
                 "4 2 MOTION_CONTROL 61 P0.05 Q0.01\n"
                 "5 2 END 0\n"});
    // G64 alone takes the catalogue's 5140 and 5141: P0.02 and Q0.001
    c.push_back({"path_control_defaults", Prog("G64\n"),
                 "3 1 MOTION_CONTROL 64 P0.02 Q0.001\n"
                 "4 1 END 0\n"});
    // Only comments, so the listing has nothing but END, on the last line, 2.
    c.push_back({"comments_only", Prog("(nothing but a comment)\n; and another\n"), "3 2 END 0\n"});
    // data requests with "enable_external_data_handling" off: each runs with the
    // values it has before it ran (the probe touches at its target)
    c.push_back({"data_requests_not_yet_run",
                 Prog("G1 X1 F100\nG38.2 Z-5\nM66 P2 L1 Q0.5\nM167 E0\nM109 P\"a\" Q3\n"
                      "M120 P\"b.png\" Q100 L3\nG0 Z[#5713 + 2]\n"),
                 "3 1 FEED 100\n"
                 "4 1 LINEAR X1 Y0 Z0\n"
                 "5 2 PROBE 382 X1 Y0 Z-5\n"
                 "6 3 INPUT_WAIT 66 2 1 500\n"
                 "7 4 INPUT_GROUP 167 0\n"
                 "8 5 USER_MESSAGE 1 3 1\n"
                 "9 6 USER_MEDIA 1 100 3\n"
                 "10 7 RAPID X1 Y0 Z-3\n"
                 "11 7 END 0\n"});
    // 5221 at 10 moves origin 1 to X10, as the start ORIGIN shows. G53 G38.3 X5 probes to machine
    // 5, while G38.5 X0 is a work target, machine 10. The two probes come out as 383 and 385.
    c.push_back({"probe_machine_and_work_coordinates",
                 WithPar(Prog("G53 G38.3 X5 F50\nG38.5 X0\n"), "5221 10.000000\r\n"),
                 "1 0 BEGIN 1 7\n"
                 "2 0 ORIGIN 1 X10 Y0 Z0\n"
                 "3 1 FEED 50\n"
                 "4 1 PROBE 383 X5 Y0 Z0\n"
                 "5 2 PROBE 385 X10 Y0 Z0\n"
                 "6 2 END 0\n"});
    // With IO:analog_input_number at 2, M67 E1 L2 Q3 compiles, and Q3 comes out as 3000.
    c.push_back({"analog_inputs_option", With(Prog("M67 E1 L2 Q3\n"), {{"IO:analog_input_number", "2"}}),
                 "3 1 INPUT_WAIT 67 1 2 3000\n"
                 "4 1 END 0\n"});
    // Codes of every step on one line, written out of order: they run feed,
    // tool, machine, dwell, motion, stop.
    c.push_back({"one_line_runs_in_step_order", Prog("M0 G4 P0.5 M3 S100 T1 G1 X1 F50\n"),
                 "3 1 FEED 50\n"
                 "4 1 TOOL_SELECT 1\n"
                 "5 1 SPINDLE M3 S100\n"
                 "6 1 DWELL 500\n"
                 "7 1 LINEAR X1 Y0 Z0\n"
                 "8 1 STOP 0\n"
                 "9 1 END 0\n"});
    // Axis, centre and radius words that another code takes are its own: the
    // modal motion does not move with them.
    c.push_back({"words_another_code_takes_do_not_move",
                 Prog("G1 X0 F100\nM34 X1\nG101 Y1\nG100 P0 X5\nG102 Z1\nG2 X0 Y0 I1\nM19 R30\nG104 R2\n"),
                 "3 1 FEED 100\n"
                 "4 1 LINEAR X0 Y0 Z0\n"
                 "5 2 AXIS_GROUP 34 1\n"
                 "6 3 INTERPOLATED_AXES 2\n"
                 "7 4 PLC_FUNCTION 0 0 0 5 0 0 0\n"
                 "8 5 HOMING 4\n"
                 "9 6 ARC X0 Y0 Z0 CENTER 1,0 TURNS -1 PLANE 17\n"
                 "10 7 SPINDLE_ORIENT 30000 0\n"
                 "11 8 DYNAMICS 0 0 2000\n"
                 "12 8 END 0\n"});
    // G16: X a radius and Y an angle in degrees from the work origin; G91
    // adds to the current point's angle.
    c.push_back({"polar_bolt_circle_g16", Prog("G16 G0 X20 Y30\nY150\nY270\nG91 Y90\nG15 G90 G0 X0 Y0\n"),
                 "3 1 RAPID X17.321 Y10 Z0\n"
                 "4 2 RAPID X-17.321 Y10 Z0\n"
                 "5 3 RAPID X0 Y-20 Z0\n"
                 "6 4 RAPID X20 Y0 Z0\n"
                 "7 5 RAPID X0 Y0 Z0\n"
                 "8 5 END 0\n"});
    // @ and ^ on their own lines: a missing one keeps the current point's, G91 adds.
    c.push_back({"polar_at_caret_words", Prog("G0 @10 ^90\n@20\nG91 ^-90\n@-5 ^180\nG90 G1 X5 F100\n"),
                 "3 1 RAPID X0 Y10 Z0\n"
                 "4 2 RAPID X0 Y20 Z0\n"
                 "5 3 RAPID X20 Y0 Z0\n"
                 "6 4 RAPID X-15 Y0 Z0\n"
                 "7 5 FEED 100\n"
                 "8 5 LINEAR X5 Y0 Z0\n"
                 "9 5 END 0\n"});
    // Twice the size about the origin: the arc's centre (15,0) lands at (30,0).
    c.push_back({"scaling_p2_line_and_arc",
                 Prog("G51 X0 Y0 P2\nG1 X10 Y5 F100\nG2 X20 Y-5 I5 J-5\nG50\nG0 X0 Y0\n"),
                 "3 2 FEED 100\n"
                 "4 2 LINEAR X20 Y10 Z0\n"
                 "5 3 ARC X40 Y-10 Z0 CENTER 30,0 TURNS -1 PLANE 17\n"
                 "6 5 RAPID X0 Y0 Z0\n"
                 "7 5 END 0\n"});
    // P-1 negates X and Y alike: a half turn, so the arc keeps its direction;
    // X alone mirrored turns it the other way.
    c.push_back({"scaling_negative_factors_arc",
                 Prog("G51 X0 Y0 P-1\nG1 X10 Y0 F100\nG3 X0 Y10 I-10 J0\nG50 G0 X0 Y0\n"
                      "G51 X0 Y0 I-1 J1 K1\nG1 X10 Y0\nG3 X0 Y10 I-10 J0\nG50\n"),
                 "3 2 FEED 100\n"
                 "4 2 LINEAR X-10 Y0 Z0\n"
                 "5 3 ARC X0 Y-10 Z0 CENTER 0,0 TURNS 1 PLANE 17\n"
                 "6 4 RAPID X0 Y0 Z0\n"
                 "7 6 LINEAR X-10 Y0 Z0\n"
                 "8 7 ARC X0 Y10 Z0 CENTER 0,0 TURNS -1 PLANE 17\n"
                 "9 8 END 0\n"});
    // A square turned a quarter counter-clockwise about the origin.
    c.push_back({"rotation_r90_square_xy", Prog("G68 X0 Y0 R90\nG1 X10 Y0 F100\nY10\nX0\nY0\nG69\n"),
                 "3 2 FEED 100\n"
                 "4 2 LINEAR X0 Y10 Z0\n"
                 "5 3 LINEAR X-10 Y10 Z0\n"
                 "6 4 LINEAR X-10 Y0 Z0\n"
                 "7 5 LINEAR X0 Y0 Z0\n"
                 "8 6 END 0\n"});
    // In G18 the plane's first axis is Z: Z turns towards X.
    c.push_back({"rotation_r90_square_xz", Prog("G18 G68 X0 Z0 R90\nG1 Z10 F100\nX10\nZ0\nX0\n"),
                 "3 1 PLANE 18\n"
                 "4 2 FEED 100\n"
                 "5 2 LINEAR X10 Y0 Z0\n"
                 "6 3 LINEAR X10 Y0 Z-10\n"
                 "7 4 LINEAR X0 Y0 Z-10\n"
                 "8 5 LINEAR X0 Y0 Z0\n"
                 "9 5 END 0\n"});
    // G92 names the current point in program units: with the scaling centre
    // at X5 the program's X10 lies at 15, and after G92 X0 a program X5 lies
    // twice 5 further on, at 25.
    c.push_back({"g92_under_scaling", Prog("G51 X5 Y0 P2\nG1 X10 F100\nG92 X0\nG1 X5\n"),
                 "3 2 FEED 100\n"
                 "4 2 LINEAR X15 Y0 Z0\n"
                 "5 3 ORIGIN 1 X20 Y0 Z0\n"
                 "6 4 LINEAR X25 Y0 Z0\n"
                 "7 4 END 0\n"});
    // G10 L20 sets the work system the same way.
    c.push_back({"g10_l20_under_scaling", Prog("G51 X5 Y0 P2\nG1 X10 F100\nG10 L20 P1 X0\nG1 X5\n"),
                 "3 2 FEED 100\n"
                 "4 2 LINEAR X15 Y0 Z0\n"
                 "5 3 ORIGIN 1 X20 Y0 Z0\n"
                 "6 4 LINEAR X25 Y0 Z0\n"
                 "7 4 END 0\n"});
    // A bolt circle by repeats: under G16 G91 each hole adds 90 degrees.
    c.push_back({"polar_drilling_repeats", Prog("G0 X20 Y0 Z5\nG16 G91 G81 Y90 R-3 Z-4 L2 F100\nG80 G15\n"),
                 "3 1 RAPID X20 Y0 Z5\n"
                 "4 2 FEED 100\n"
                 "5 2 RAPID X0 Y20 Z5\n"
                 "6 2 RAPID X0 Y20 Z2\n"
                 "7 2 LINEAR X0 Y20 Z-2\n"
                 "8 2 RAPID X0 Y20 Z5\n"
                 "9 2 RAPID X-20 Y0 Z5\n"
                 "10 2 RAPID X-20 Y0 Z2\n"
                 "11 2 LINEAR X-20 Y0 Z-2\n"
                 "12 2 RAPID X-20 Y0 Z5\n"
                 "13 3 END 0\n"});
    // Scaling, rotation and polar coordinates left on by an earlier job are off.
    c.push_back({"transforms_off_at_start",
                 WithPar(Prog("G0 X10 Y5\n"), "5111 51.000000\r\n5501 2.000000\r\n5502 2.000000\r\n"
                                              "5116 68.000000\r\n5511 90.000000\r\n5117 16.000000\r\n"),
                 "3 1 RAPID X10 Y5 Z0\n"
                 "4 1 END 0\n"});
    // Each call builds a fresh list; the parameterised suite and the invariant test below each
    // call it.
    return c;
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

// Each case must initialise and compile without error before its listing is compared. A failure
// prints the error code, the line and the partial listing.
TEST_P(GoldenTest, ListingMatches) {
    const GoldenCase& gc = GetParam();
    CompileRun r = Compile(gc.setup);
    ASSERT_EQ(r.init, 0);
    ASSERT_EQ(r.result, 0) << "error " << r.errorCode << " line " << r.errorLine << "\n" << r.listing;
    // expectations that spell out their own start are whole listings
    const bool whole = gc.expected.rfind("1 0 BEGIN", 0) == 0;
    // Other expectations get kStart, the shared id 1 and 2 lines, put in front.
    EXPECT_EQ(r.listing, whole ? gc.expected : std::string(kStart) + gc.expected);
}

// Names each instance after its case, for example Programs/GoldenTest.ListingMatches/feed_changes.
INSTANTIATE_TEST_SUITE_P(Programs, GoldenTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GoldenBlockDelete, SlashLinesFollowTheSwitch) {
    CompileSetup s = Prog("/G0 X1\nG0 Y1\n");
    CompileRun off = Compile(s);
    EXPECT_EQ(off.listing, std::string(kStart) + "3 1 RAPID X1 Y0 Z0\n4 2 RAPID X1 Y1 Z0\n5 2 END 0\n");
    s.blockDelete = true;
    CompileRun on = Compile(s);
    EXPECT_EQ(on.listing, std::string(kStart) + "3 2 RAPID X0 Y1 Z0\n4 2 END 0\n");
}

// Over the whole corpus: blocks, ids and determinism.
TEST(GoldenInvariants, BlocksIdsAndDeterminism) {
    // Adds the MoreCorpus programs to the golden cases. This loop checks only the structure of the
    // words, not the listings.
    std::vector<CorpusProgram> corpus = MoreCorpus();
    for (const auto& gc : Cases())
        corpus.push_back({gc.name, gc.setup});
    for (const auto& gc : corpus) {
        SCOPED_TRACE(gc.name);
        // Compiling the same setup twice must give identical word vectors.
        CompileRun a = Compile(gc.setup);
        CompileRun b = Compile(gc.setup);
        ASSERT_FALSE(a.words.empty());
        EXPECT_EQ(a.words, b.words);
        zccanon::Reader rd(a.words.data(), a.words.size(), zccanon::kDefaultBlockSize);
        zccanon::Command cmd;
        int32_t lastId = 0;
        size_t before = 0;
        while (rd.Next(cmd)) {
            size_t after = rd.Position();
            // The reader's position after a command, minus its header and argument words, gives
            // where that command began.
            size_t start = after - static_cast<size_t>(zccanon::kHeaderWords + cmd.argc);
            // Blocks hold 94 words. A 4-word command at 90 ends at 93 and stays in block 0, while
            // a 5-word command there would end at 94 and cross into block 1.
            EXPECT_EQ(start / 94, (after - 1) / 94) << "command " << cmd.id << " crosses a block";
            // Every word between the end of one command and the start of the next must be zero
            // filler.
            for (size_t i = before; i < start; ++i)
                EXPECT_EQ(a.words[i], 0) << "filler must be zero";
            EXPECT_EQ(cmd.argc, zccanon::ArgCount(cmd.code)) << "code " << cmd.code;
            EXPECT_GE(cmd.id, lastId);
            lastId = cmd.id;
            before = after;
        }
        EXPECT_FALSE(rd.Malformed());
        // No words may follow the last command, so the buffer never ends on filler.
        EXPECT_EQ(before, a.words.size());
    }
}

TEST(GoldenBlocks, SmallBlockSizePadsWithZeros) {
    CompileSetup s = Prog("G0 X1\nG0 X2\n");
    // A block size of 16 instead of 94 makes padding appear within two short moves.
    s.options = {{"canon:block_size", "16"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0);
    // BEGIN (5 words) and ORIGIN (10) fill 15 words; one zero; the rapids (9 each)
    // start at 16 and, after seven zeros, at 32; END (4) follows at 41.
    ASSERT_EQ(r.words.size(), 45u);
    EXPECT_EQ(r.words[15], 0);
    EXPECT_EQ(zccanon::HeaderCode(static_cast<uint32_t>(r.words[16])), zccanon::Rapid);
    for (int i = 25; i < 32; ++i)
        EXPECT_EQ(r.words[static_cast<size_t>(i)], 0);
    EXPECT_EQ(zccanon::HeaderCode(static_cast<uint32_t>(r.words[32])), zccanon::Rapid);
    EXPECT_EQ(r.words[33], 4) << "ids count on";
    EXPECT_EQ(zccanon::HeaderCode(static_cast<uint32_t>(r.words[41])), zccanon::ProgramEnd);
}

// The listing shows G100 as PLC_FUNCTION; here the raw code is checked to be 61, with P0 as its
// first argument.
TEST(GoldenPlc, G100P0IsCode61WithFirstArgumentZero) {
    CompileRun r = Compile(Prog("G100 P0\n"));
    ASSERT_EQ(r.result, 0);
    zccanon::Reader rd(r.words.data(), r.words.size());
    zccanon::Command cmd;
    bool found = false;
    while (rd.Next(cmd))
        if (cmd.code == 61) {
            found = true;
            ASSERT_GE(cmd.argc, 1);
            EXPECT_EQ(cmd.args[0], 0);
        }
    EXPECT_TRUE(found);
}

} // namespace
