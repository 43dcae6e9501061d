// Bad programs: each fails with its code at its line.

#include "CncTestUtil.h"

#include <cstring>

using namespace cnctest;

namespace {

struct ErrorCase {
    const char* name;
    const char* program;
    int code;
    int line;
    // Copied straight into CompileSetup::mask. Rows override it where their program needs a
    // different value, such as 3, 15 or 39.
    uint32_t mask = 7;
    // Option name and value pairs handed to the compiler unchanged. An empty list leaves the
    // setup's options empty for that run.
    std::vector<std::pair<std::string, std::string>> options = {};
    // Zero means the canon field of the run is not checked at all. Any other value must equal
    // CompileRun::canon exactly.
    int canon = 0;
    // Passed to CompileSetup::startLine. Rows that test a start line set it past the program's end
    // or inside a subprogram, loop or IF block.
    uint32_t startLine = 0;
    // Named values added after the shared math.pi entry, so a row adds to that entry rather than
    // replacing it.
    std::vector<std::pair<std::string, double>> named = {};
};

// GoogleTest calls this overload to print a parameter in failure messages. Printing only the name
// keeps a message short, instead of a byte dump of the whole struct with its vectors.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds the whole table on each call and returns it by value; ValuesIn copies it once when the
// suite is instantiated. Example: the probe_rotary_axis row sets five fields, so its mask is 15
// while options, canon, startLine and named keep their defaults.
std::vector<ErrorCase> Cases() {
    return {
        {"zero_feed", "F0\nG1 X1\n", 41, 2},
        {"arc_without_centre", "G2 X10 Y0 F100\n", 147, 1},
        {"arc_radius_mismatch", "G2 X10 Y0 I4 F100\n", 152, 1},
        {"arc_r_and_ijk", "G2 X10 I5 R5 F100\n", 101, 1},
        {"arc_k_in_xy_plane", "G2 X10 K5 F100\n", 92, 1},
        {"arc_r_too_small", "G2 X10 R2 F100\n", 7, 1},
        {"arc_same_point_with_r", "G2 X0 Y0 R5 F100\n", 69, 1},
        {"arc_plane_axis_missing", "G18 G2 X10 I5 F100\n", 372, 1, 3},
        {"two_x_words", "G0 X1 X2\n", 117, 1},
        {"two_motion_codes", "G0 G1 X1\n", 168, 1},
        {"two_spindle_codes", "M3 M4\n", 169, 1},
        {"axis_a_not_available", "G0 A10\n", 212, 1},
        {"axis_z_not_available", "G0 X1\nG0 Z10\n", 211, 2, 3},
        {"parameter_out_of_range", "#5 = 1\n#35 = 2\n", 142, 2},
        {"parameter_read_only", "#5220 = 2\n", 258, 1},
        {"system_name_read_only", "#<math.pi> = 3\n", 258, 1},
        {"unknown_name", "G0 X#<nope>\n", 309, 1},
        {"name_not_terminated", "G0 X#<nope\n", 328, 1},
        {"unclosed_string", "G65 P\"abc\n", 320, 1},
        {"if_without_then", "IF [1] G0 X1\n", 314, 1},
        {"g65_shares_its_line", "G65 P10 M3\nO10\nM99\n", 310, 1},
        {"user_m_code_shares_its_line", "G0 M200 X1\n", 312, 1},
        {"divide_by_zero", "G0 X[1/0]\n", 10, 1},
        {"sqrt_negative", "#100 = SQRT[-1]\n", 121, 1},
        {"unclosed_bracket", "#100 = [1 + 2\n", 172, 1},
        {"unclosed_comment", "G0 X1 (open\n", 171, 1},
        {"nested_comment", "G0 (a (b) )\n", 132, 1},
        // a word that no code of its block reads
        {"unused_d", "G0 X1 D2\n", 71, 1},
        {"unused_e", "M3 E1\n", 278, 1},
        {"unused_h", "G0 X1\nG0 X2 H1\n", 85, 2},
        {"unused_i_on_a_straight_move", "G1 X10 I5 F100\n", 88, 1},
        {"unused_j_in_rapid", "G0 X10 J5\n", 91, 1},
        {"unused_k_beside_a_dwell", "G4 P1 K2\n", 94, 1},
        {"unused_l", "G1 X1 L2 F100\n", 95, 1},
        {"unused_p", "G0 X1 P3\n", 140, 1},
        {"unused_q_in_g81", "G81 X1 Y1 Z-1 R1 Q2 F100\n", 144, 1},
        {"unused_r_after_g80", "G80 R5\n", 151, 1},
        {"unused_r_kept_from_a_cycle", "G81 X1 Z-1 R1 F100\nG80\nX2 R3\n", 151, 3},
        // A label stands alone: the words beside it would be dropped unseen.
        {"words_after_an_o_label", "G0 X1\nO200 G0 X50\n", 376, 2},
        {"o_label_after_words", "N10 G0 X1 O5\n", 376, 1},
        {"o_label_in_a_subprogram_body", "M98 P10\nM30\nO10\nG0 X1 O11\nM99\n", 376, 4},
        {"unused_u", "G0 X1 U1\n", 369, 1},
        {"unused_v", "M5 V1\n", 159, 1},
        {"unused_w", "G0 X1 W1\n", 160, 1},
        {"g10_l1_without_offsets", "G10 L1 P3\n", 302, 1},
        {"unused_i_beside_a_code_owning_the_axes", "G2 X0 Y0 I5 F100\nG28 X0 I5\n", 88, 2},
        {"probe_without_feed", "F0 G38.2 Z-10\n", 49, 1},
        {"probe_rotary_axis", "G38.3 A5 F100\n", 44, 1, 15},
        {"probe_inverse_time", "G93 G38.2 Z-10 F100\n", 47, 1},
        {"probe_start_at_target", "G38.2 Z0 F100\n", 162, 1},
        {"input_index", "M66 P200\n", 1000, 1, 7, {}, 2},
        {"input_index_option", "M66 P4\n", 1000, 1, 7, {{"IO:input_number", "4"}}, 2},
        {"analog_input_index", "M67 E16\n", 1000, 1, 7, {}, 2},
        {"analog_input_index_option", "M67 E2\n", 1000, 1, 7, {{"IO:analog_input_number", "2"}}, 2},
        {"input_group_index", "M166 P8\n", 1000, 1, 7, {}, 2},
        {"analog_input_group_index", "M167 E1\n", 1000, 1, 7, {}, 2},
        {"m66_mode", "M66 P1 L5\n", 200, 1},
        {"window_type", "M109 P\"x\" Q7\n", 344, 1},
        {"window_inputs", "M109 P\"x\" Q100 L11\n", 344, 1},
        {"window_without_text", "M120 Q1\n", 154, 1},
        {"rtcp_not_supported", "G43.4 H1\n", 373, 1},

        {"unknown_m_code", "M77\n", 174, 1},
        {"g10_l100_parameter", "G10 L100 P5721 V2\n", 301, 1},
        {"g10_l100_without_value", "G10 L100 P5730\n", 353, 1},
        {"unknown_tool", "T7 M6\n", 237, 1},
        {"m61_negative", "M61 Q-1\n", 238, 1},
        {"subroutine_missing", "G65 P999\n", 202, 1},
        {"return_without_call", "G0 X1\nM99\n", 203, 2},
        {"while_without_end", "WHILE [1] DO1\nG0 X1\n", 254, 2},
        {"end_without_loop", "END3\n", 253, 1},
        {"end_with_wrong_id", "DO1\nEND2\n", 255, 2},
        {"goto_missing_label", "GOTO 40\n", 277, 1},
        {"endless_loop_threshold",
         "#1 = 0\nWHILE [1] DO1\n#1 = #1 + 1\nEND1\n",
         256,
         2,
         7,
         {{"infinite_loop_threshold", "10"}}},
        {"axis_words_without_motion", "G80\nX1\n", 57, 2},
        {"g53_incremental", "G91 G53 G0 X1\n", 61, 1},
        {"locking_indexer_feed", "G1 A10 F100\n", 286, 1, 15, {{"A_locking_indexer", "1"}}},
        {"locking_indexer_not_alone", "G0 X1 A10\n", 287, 1, 15, {{"A_locking_indexer", "1"}}},
        {"locking_indexer_b", "G1 B10 F100\n", 286, 1, 31, {{"B_locking_indexer", "1"}}},
        {"locking_indexer_c", "G0 C10 Z1\n", 287, 1, 63, {{"C_locking_indexer", "1"}}},
        // a motion code and another code that takes the axis words
        {"motion_and_offset_share_axes", "G1 G92 X1\n", 63, 1},
        {"motion_and_plc_share_axes", "G1 G100 P0 X1\n", 63, 1},
        {"motion_and_axis_selection_share_axes", "G1 G101 X1\n", 63, 1},
        {"motion_and_tool_length_share_axes", "G0 G43.1 Z1\n", 63, 1},
        {"thc_commands_off", "M17\n", 174, 1, 7, {{"enable_thc_commands", "0"}}},
        // a machine that changes tools by its macro, without the macro
        {"tool_change_macro_missing",
         "G0 X1\nT1 M6\n",
         377,
         2,
         7,
         {{"enable_user_tool_change_subprogram", "1"}}},
        {"position_too_large", "G0 X3000000\n", 1000, 1, 7, {}, 1},
        {"digital_output_index", "M62 P5\n", 1000, 1, 7, {{"IO:output_number", "4"}}, 2},
        {"analog_output_index", "M68 E2 Q1\n", 1000, 1, 7, {{"IO:analog_output_number", "2"}}, 2},
        {"bad_character", "G0 X1 $\n", 12, 1},
        {"line_number_too_big", "N123456 G0 X1\n", 98, 1},
        {"forced_first_id_after_the_end", "G0 X1\n", 354, 1, 7, {{"forced_first_cmd_id", "5"}}},
        {"start_line_after_the_end", "G0 X1\nG0 X2\n", 354, 2, 7, {}, 0, 7},
        {"start_line_inside_a_subprogram", "G0 Y1\nM98 P100\nM2\nO100\nG0 X1\nM99\n", 355, 5, 7, {}, 0, 5},
        {"start_line_inside_a_loop",
         "#1=0\nWHILE [#1 LT 2] DO1\n#1=#1+1\nG0 X#1\nEND1\n",
         356,
         4,
         7,
         {},
         0,
         4},
        {"start_line_inside_an_if", "IF [1] THEN\nG0 X1\nEND\n", 356, 2, 7, {}, 0, 2},
        {"tapping_without_spindle", "G84 X0 Y0 Z-5 R1 F100\n", 157, 1},
        {"left_hand_tapping_clockwise", "S100 M3\nG74 X0 Y0 Z-5 R1 F100\n", 293, 2},
        {"left_hand_tapping_stopped", "G74 X0 Y0 Z-5 R1 F100\n", 158, 1},
        {"cycle_outside_xy_plane", "G18 G81 X0 Y0 Z-5 R1 F100\n", 285, 1},
        {"cycle_outside_xy_plane_from_below_r", "G19 G1 X-1 F100\nG81 Y5 Z0 X-5 R2\n", 285, 2},
        {"cycle_r_below_bottom", "G81 X0 Y0 Z5 R1 F100\n", 150, 1},
        {"arc_r_without_end_point", "G0 X10 Y0\nG3 R5 F100\n", 189, 2},
        {"arc_r_without_end_point_xz", "G18 G2 R5 F100\n", 190, 1},
        {"arc_r_without_end_point_yz", "G19 G2 R5 F100\n", 193, 1},
        {"feed_beyond_encoding", "G1 X1 F2250000\n", 1000, 1, 7, {}, 9},
        {"inch_feed_beyond_encoding", "G20\nG1 X1 F90000\n", 1000, 2, 7, {}, 9},
        {"inverse_feed_beyond_encoding", "G93 G1 X1 F3000000\n", 1000, 1, 7, {}, 9},
        // two codes of one modal group on a line
        {"two_planes", "G17 G18\n", 168, 1},
        {"two_distance_modes", "G90 G91\n", 168, 1},
        {"two_arc_distance_modes", "G90.1 G91.1\n", 168, 1},
        {"two_feed_modes", "G93 G94\n", 168, 1},
        {"two_unit_codes", "G20 G21\n", 168, 1},
        {"two_tool_length_codes", "G43 H1 G49\n", 168, 1},
        {"two_retract_modes", "G98 G99\n", 168, 1},
        {"two_work_systems", "G54 G59.3\n", 168, 1},
        {"two_path_modes", "G61.1 G64\n", 168, 1},
        {"two_non_modal_codes", "G4 P1 G92 X0\n", 168, 1},
        {"cycle_and_probe", "G81 G38.2 X1 Z-1 R1 F10\n", 168, 1},
        // words a code needs, and letters doubled or not starting a word
        {"dwell_without_p", "G0 X1\nG4\n", 72, 2},
        {"digital_output_without_p", "M63\n", 72, 1},
        {"analog_output_without_e", "M68 Q1\n", 154, 1},
        {"m61_without_q", "M61\n", 143, 1},
        {"input_wait_without_p", "M66 L1\n", 72, 1},
        {"analog_group_without_e", "M167\n", 154, 1},
        {"plc_function_without_p", "G100 Q1\n", 72, 1},
        {"two_u_words", "G0 U1 U2\n", 267, 1},
        {"two_e_words", "M68 E1 E2\n", 271, 1},
        {"two_h_words", "G43 H1 H2\n", 107, 1},
        {"word_w_without_value", "G0 W\n", 133, 1},
        {"word_r_without_number", "G0 R=1\n", 185, 1},
        {"word_w_without_number", "G0 W=1\n", 248, 1},
        {"word_b_without_number", "G0 B=1\n", 12, 1},
        // polar coordinates
        {"polar_with_g53", "G16\nG53 G0 X10 Y0\n", 224, 2},
        {"polar_radius_only_at_origin", "G0 @10\n", 226, 1},
        {"polar_xy_without_y_axis", "G0 @10 ^0\n", 227, 1, 1},
        {"polar_yz_without_z_axis", "G19 G0 @10 ^0\n", 228, 1, 3},
        {"polar_xz_without_z_axis", "G18 G0 @10 ^0\n", 229, 1, 3},
        {"polar_words_without_motion", "G0 X1\nG92 X0 @10\n", 230, 2},
        {"two_at_words", "G0 @1 @2\n", 231, 1},
        {"two_caret_words", "G0 ^1 ^2\n", 232, 1},
        {"polar_incremental_at_origin", "G91 G0 ^10\n", 299, 1},
        {"polar_words_with_x", "G0 X1 @10 ^0\n", 322, 1},
        {"polar_words_with_z_in_xz", "G18 G0 Z1 @10 ^0\n", 323, 1},
        {"polar_words_with_y_in_yz", "G19 G0 Y1 @10 ^0\n", 324, 1},
        // scaling
        {"g51_p_with_all_ijk", "G51 P2 I1 J1 K1\n", 307, 1},
        {"g51_p_with_some_ijk", "G51 P2 I1\n", 319, 1},
        {"g51_without_factors", "G51 X0\n", 318, 1},
        {"g51_with_motion_code", "G1 G51 P2 X1 F100\n", 316, 1},
        {"unequal_factors_in_arc_plane", "G51 X0 Y0 I2 J1 K1\nG3 X5 Y5 I5 F100\n", 152, 2},
        // rotation
        {"g68_with_motion_code", "G1 G68 R10 X1 F100\n", 317, 1},
        {"g68_without_r", "G68 X0 Y0\n", 374, 1},
        {"g68_plane_other_than_arc", "G68 X0 Y0 R10\nG18 G2 X10 Z0 I5 F100\n", 315, 2},
        // modal macros, back boring and wrapped rotary axes
        {"g66_with_a_motion_code", "G66 P10 G0 X1\nM30\nO10\nM99\n", 334, 1},
        {"g66_with_an_m_code", "G66 P10 M8\nM30\nO10\nM99\n", 334, 1},
        {"g66_while_g66", "G66 P10\nG66 P10\nM30\nO10\nM99\n", 294, 2},
        {"g66_inside_its_macro", "G66 P10\nX1\nM30\nO10\nG66 P10\nM99\n", 294, 5},
        {"g66_without_p", "G66 X1\n", 72, 1},
        {"g66_unknown_label", "G66 P77\n", 202, 1},
        {"cycle_at_the_g66_level", "G66 P10\nG81 X1 Z-1 R1 F100\nM30\nO10\nM99\n", 58, 2},
        {"probe_at_the_g66_level", "G66 P10\nG38.2 Z-5 F100\nM30\nO10\nM99\n", 58, 2},
        {"g66_block_with_its_own_call", "G66 P10\nX1 M98 P10\nM30\nO10\nM99\n", 169, 2},
        {"g66_fractional_l", "G66 P10 L1.5\n", 199, 1},
        {"back_boring_spindle_stopped", "G87 X0 Y0 Z-10 R2 K-5 I-2 F100\n", 158, 1},
        {"back_boring_spindle_reversed", "M4 S100\nG87 X0 Y0 Z-10 R2 K-5 I-2 F100\n", 158, 2},
        {"back_boring_without_k", "M3 S100\nG87 X0 Y0 Z-10 R2 I-2 F100\n", 93, 2},
        {"wrapped_target_at_360", "G0 A10\nG0 A360\n", 333, 2, 15, {}, 0, 0, {{"cnc.a.wrapped_rotary", 1}}},
        {"wrapped_target_negative", "G0 A-0.5\n", 333, 1, 15, {}, 0, 0, {{"cnc.a.wrapped_rotary", 1}}},
        {"wrapped_target_machine", "G53 G0 C400\n", 333, 1, 39, {}, 0, 0, {{"cnc.c.wrapped_rotary", 1}}},
        // tilted work plane and tool-centre control (the linked-machine cases
        // are in test_rtcp.cpp)
        {"g68_2_with_motion_code", "G0 X1\nG1 G68.2 X1 I30 F100\n", 317, 2},
        {"arc_in_tilted_plane", "G68.2 J30\nG1 X5 F100\nG2 X10 Y0 I5 F100\n", 370, 3},
        {"drilling_cycle_in_tilted_plane", "G68.2 I30\nG81 X1 Y1 R1 Z-1 F100\n", 285, 2},
        {"unused_r_with_g68_2", "G68.2 I30 R2\n", 151, 1},
        {"rtcp_without_a_linked_machine", "G43.4 H1\n", 373, 1},
        {"compensation_in_tilted_plane", "G68.2 I30\nG41.1 D2\n", 371, 2},
        {"tilted_plane_under_compensation", "G41.1 D2\nG68.2 I30\n", 371, 2},
        {"rtcp_option_on_without_a_linked_machine",
         "G0 X1\nG43.7 Z1\n",
         373,
         2,
         7,
         {{"feature:enable_rtcp", "1"}}},
        // cutter radius compensation (tool 2: radius 5)
        {"comp_on_when_on", "G0 X-10 Y-10\nG41 D2\nG1 X0 Y0 F100\nG42 D2\n", 54, 4},
        {"comp_units_change", "G41 D2\nG20\n", 39, 2},
        {"comp_g92", "G41 D2\nG92 X0\n", 38, 2},
        {"comp_work_system", "G41 D2\nG55\n", 38, 2},
        {"comp_g52", "G41 D2\nG52 X1\n", 38, 2},
        {"comp_probe", "G41 D2\nG38.2 X10 F100\n", 48, 2},
        {"comp_g28", "G41 D2\nG28\n", 60, 2},
        {"comp_g53", "G41 D2\nG53 G0 X0\n", 62, 2},
        {"comp_tool_length", "G41 D2\nG43 H1\n", 235, 2},
        {"comp_read_position", "G41 D2\n#100 = #5001\n", 257, 2},
        {"comp_canned_cycle", "G41 D2\nG81 X0 Y0 Z-1 R1 F100\n", 284, 2},
        {"comp_plane_change", "G41 D2\nG18\n", 33, 2},
        {"comp_arc_exit", "G0 X-10 Y-10\nG41 D2\nG1 X0 Y0 F100\nX50\nG40 G2 X60 Y10 R10\n", 33, 5},
        {"comp_arc_entry", "G41 D2\nG2 X10 Y0 R10 F100\n", 33, 2},
        {"comp_nist_entry_too_short",
         "G0 X-5 Y0\nG41 D2\nG1 X0 Y0 F100\n",
         64,
         3,
         7,
         {{"cutter_compensation:option", "0"}}},
        // the offset line y=5 never reaches the offset circle of radius 1
        {"comp_offsets_cannot_meet", "G0 X-10 Y10\nG41 D2\nG1 X0 Y0 F100\nX10\nG3 X-2 Y0 I-6 J0\n", 67, 5},
        {"comp_gouge", "G0 X-10 Y10\nG41 D2\nG1 X0 Y0 F100\nX20\nY2\nX8 Y18\n", 70, 5},
        {"comp_inside_arc_radius", "G0 X-10 Y-10\nG41 D2\nG1 X0 Y-5 F100\nG3 X5 Y0 R5\n", 167, 4},
        {"comp_reversal", "G0 X-10 Y10\nG41 D2\nG1 X0 Y0 F100\nX20\nX10\n", 326, 5},
        {"comp_request_while_move_waits", "G0 X-10 Y10\nG41 D2\nG1 X0 Y0 F100\nX20\nM66 P0\n", 6, 5},
        {"comp_d_with_g40", "G40 D2\n", 71, 1},
        {"comp_negative_d", "G41 D-1\n", 122, 1},
        {"comp_d_too_big", "G41 D40000\n", 166, 1},
        {"comp_tool_not_found", "G41 D7\n", 237, 1},
        {"comp_dynamic_without_d", "G41.1\n", 239, 1},
        {"comp_d_not_an_integer", "G42 D1.5\n", 240, 1},
        {"comp_lathe_tool_outside_g18", "G41.1 D2 L3\n", 241, 1},
        {"comp_invalid_orientation", "G18 G42.1 D2 L10\n", 303, 1},
    };
}

// An empty fixture: each parameter carries all the data its test needs, and nothing is shared
// between runs.
class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Each case compiles its program once, with the case's fields copied into a fresh CompileSetup.
// The run must fail, and its error code and error line must match the case. The ASSERT stops the
// test before those checks when the compile succeeded; the listing it prints shows what the
// program produced instead.
TEST_P(ErrorTest, FailsWithCodeAndLine) {
    const ErrorCase& ec = GetParam();
    CompileSetup s;
    s.program = ec.program;
    s.mask = ec.mask;
    s.options = ec.options;
    // Every run gets an m200.ngc macro. This lets M200 resolve in user_m_code_shares_its_line,
    // where the error comes from the code sharing its line rather than from an unknown M code.
    s.macros = {{"m200.ngc", "M99\n"}};
    // math.pi exists in every run, so system_name_read_only writes to a name that is present.
    s.named = {{"math.pi", 3.14159}};
    // Appended after math.pi, so the setup holds the shared name first and then the row's own
    // names, in table order.
    s.named.insert(s.named.end(), ec.named.begin(), ec.named.end());
    s.startLine = ec.startLine;
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 1) << r.listing;
    EXPECT_EQ(r.errorCode, ec.code);
    EXPECT_EQ(r.errorLine, ec.line);
    // Only rows with a nonzero canon compare it. The others, about every row in the table, leave
    // it unchecked.
    if (ec.canon) {
        EXPECT_EQ(r.canon, ec.canon);
    }
    // Every error in this table is raised in the main program, and such an error reports no file
    // name. A file name appears only for errors inside a macro file, which
    // InsideAMacroFileGivesItsNameAndLine checks.
    EXPECT_TRUE(r.errorFile.empty());
}

// Makes one test per table row. The lambda names each test after its row, so names must be unique
// within the suite and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BadPrograms, ErrorTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.name);
                         });

// A machine that changes tools by its macro: the M6 holds only when the macro leaves the
// tool asked for in the spindle; a macro that cannot (empty, moves only) fails at the M6's
// line, after its moves, with nothing to run.
TEST(ToolChangeMacro, AnM6ThatLeavesTheSpindleAsItWasFails) {
    const struct {
        const char* Name;
        const char* Program;
        const char* Macro;
        int Code;
    } cases[] = {
        {"empty", "G0 X1\nT2 M6\nG0 X2\n", "", 378},
        {"comments_only", "G0 X1\nT2 M6\nG0 X2\n", "(change the tool here)\nM99\n", 378},
        {"moves_only", "G0 X1\nT2 M6\nG0 X2\n", "G53 G0 Z0\nM99\n", 378},
        {"another_tool", "G0 X1\nT2 M6\nG0 X2\n", "M61 Q1\nM99\n", 378},
        {"built_in_change", "G0 X1\nT2 M6\nG0 X2\n", "G53 G0 Z0\nM6\nM99\n", 0},
        {"declared_by_m61", "G0 X1\nT2 M6\nG0 X2\n", "M61 Q#20\nM99\n", 0},
        {"ends_at_its_last_line", "G0 X1\nT2 M6\nG0 X2\n", "M6", 0},
        // The spindle empty and T0 asked: nothing to change.
        {"nothing_asked", "G0 X1\nT0 M6\nG0 X2\n", "", 0},
    };
    // SCOPED_TRACE labels every failure inside the loop with the row name, since all rows share a
    // single test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CompileSetup s;
        s.program = c.Program;
        s.macros = {{"tool_change.ngc", c.Macro}};
        s.options = {{"enable_user_tool_change_subprogram", "1"}};
        CompileRun r = Compile(s);
        // For rows expected to pass, only success is checked, and the error code is printed if the
        // compile fails anyway.
        if (c.Code == 0) {
            EXPECT_EQ(r.result, 0) << r.errorCode;
            continue;
        }
        ASSERT_EQ(r.result, 1) << r.listing;
        EXPECT_EQ(r.errorCode, c.Code);
        EXPECT_EQ(r.errorLine, 2);
        EXPECT_TRUE(r.errorFile.empty()) << r.errorFile;
        // A failing change must leave no TOOL_CHANGE command in the listing, even though the
        // macro's own moves may come before it.
        EXPECT_EQ(r.listing.find("TOOL_CHANGE"), std::string::npos) << r.listing;
    }
}

TEST(ErrorPlace, InsideAMacroFileGivesItsNameAndLine) {
    CompileSetup s;
    s.program = "G0 X1\nG65 P\"bad.ngc\"\nM2\n";
    s.macros = {{"bad.ngc", "G0 Y1\nG1 X1 X2\nM99\n"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 117);
    EXPECT_EQ(r.errorLine, 2);
    EXPECT_EQ(r.errorFileLine, 2);
    EXPECT_EQ(r.errorFile, r.dir + "/macros/bad.ngc");
    // the commands before the error stay for drawing
    EXPECT_EQ(r.listing, std::string(kStart) + "3 1 RAPID X1 Y0 Z0\n4 2 RAPID X1 Y1 Z0\n");
}

// The program is Windows-1252; the file on disk is named in UTF-8.
TEST(ErrorPlace, AMacroNamedWithAnAccentIsFoundOnDisk) {
    // In the program the accented name is the single byte \xe9, while the file on disk is named
    // with the two bytes \xc3\xa9. The call can only find the file if the name is converted before
    // the lookup, and the error then reports the on-disk spelling.
    CompileSetup s;
    s.program = "G0 X1\nG65 P\"caf\xe9.ngc\"\nM2\n";
    s.macros = {{"caf\xc3\xa9.ngc", "G0 Y1\nG1 X1 X2\nM99\n"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 117);
    EXPECT_EQ(r.errorFileLine, 2);
    EXPECT_EQ(r.errorFile, r.dir + "/macros/caf\xc3\xa9.ngc");
}

// A start line of 3 lies past the last line of the two-line program, so the run fails with 354.
// parNew must stay empty: no new parameter file content is produced.
TEST(ErrorPlace, StartLineAfterTheEndAnswers354AndNoNewFiles) {
    CompileSetup s;
    s.program = "G0 X1\nG0 X2\n";
    s.startLine = 3;
    CompileRun r = Compile(s);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.errorCode, 354);
    EXPECT_TRUE(r.parNew.empty());
}

// The reported path is far longer than the 8-byte buffer. The buffer is filled with 'x' first, so
// a byte the call never writes stays visible. The expected result is the first 7 characters of
// errorFile, followed by a terminator in the last byte.
TEST(ErrorPlace, ErrorInfoFileNameIsTruncatedWithinTheBuffer) {
    CompileSetup s;
    s.program = "G65 P\"a_rather_long_macro_name.ngc\"\n";
    s.macros = {{"a_rather_long_macro_name.ngc", "G0 X1 X2\n"}};
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 1);
    char small[8];
    std::memset(small, 'x', sizeof small);
    int32_t code = 0, line = 0, fl = 0;
    // The buffer size passed in is sizeof small, which is 8. This leaves room for 7 characters
    // plus the terminator checked at index 7.
    ASSERT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fl, sizeof small, small), 1);
    EXPECT_EQ(small[7], '\0');
    EXPECT_EQ(std::string(small), r.errorFile.substr(0, 7));
}

// Words the block's codes or its kept motion read are no error.
TEST(UnusedWords, WordsReadByTheKeptMotionOrACallPass) {
    // Each program uses a word that would count as unused if only its own block's codes were
    // asked. Here a kept motion mode, a set path mode, the M66 itself or the G65 call reads that
    // word, so every program must compile.
    const char* programs[] = {
        "G2 X10 Y0 I5 F100\nX0 I-5\n",              // arc words with the kept G2
        "G83 X1 Y1 Z-3 R1 Q1 F100\nX2 Q0.5\nG80\n", // a peck kept from the cycle
        "G64 P0.01 Q0.005\nG0 X1\n",
        "M66 P1 L0 Q1\n",
        "G65 P10 D2 E3 H6 U4 W5\nM30\nO10\nM99\n", // a call's words are its arguments
    };
    // Each failure prints the program text and its error code, since no names are attached to
    // these cases.
    for (const char* program : programs) {
        CompileSetup s;
        s.program = program;
        CompileRun r = Compile(s);
        EXPECT_EQ(r.result, 0) << program << " failed with " << r.errorCode;
    }
}

// Builds the compiler state by hand rather than through Compile, with an empty parameter file and
// the default tool table. This lets CompileFromFile be pointed at none.ngc, which is never
// written.
TEST(ErrorPlace, MissingProgramFileFailsWith170) {
    ResetOptions();
    std::string dir = FreshDir();
    WriteFile(dir + "/board.par", "");
    WriteFile(dir + "/board.tol", DefaultTools());
    ASSERT_EQ(
        ZelvaneCncCompilerInit((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "", 7), 0);
    // Compiling a path with no file behind it must return 1, and the error info afterwards must
    // hold code 170.
    EXPECT_EQ(ZelvaneCncCompilerCompileFromFile((dir + "/none.ngc").c_str(), 0, 0), 1);
    int32_t code = 0, line = 0, fl = 0;
    char file[64];
    ASSERT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fl, sizeof file, file), 1);
    EXPECT_EQ(code, 170);
}

} // namespace

namespace {

// Joins n copies of s in order. A zero or negative n gives an empty string, and Repeat("--", 200)
// gives 400 minus signs.
std::string Repeat(const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Nesting deep enough to overflow the stack fails at its line; nesting a
// person writes still compiles.
TEST(ExpressionDepth, DeepNestingFailsAtItsLine) {
    // Each row builds its program at run time from thousands of repeated tokens. A nonzero code
    // means the compile must fail with that code at that line. Code 0 means the program must
    // compile and move X to 1. The moderate rows do this by nesting the value 1 in 200 bracket
    // pairs, or by putting 400 minus signs before it; an even count of signs leaves the value at
    // 1. The unclosed_brackets row expects the depth error 66 too, not the unclosed-bracket code
    // used elsewhere.
    const struct {
        const char* name;
        std::string program;
        int code; // 0: compiles and moves X to 1
        int line;
    } cases[] = {
        {"brackets", "G0 X0\n#100 = " + Repeat("[", 48000) + "1" + Repeat("]", 48000) + "\n", 66, 2},
        {"unclosed_brackets", "G0 X0\nG0 X" + Repeat("[", 48000) + "\n", 66, 2},
        {"signs", "#100 = " + Repeat("-", 100000) + "1\n", 66, 1},
        {"powers", "#100 = 1" + Repeat("**1", 100000) + "\n", 66, 1},
        {"parameter_references", "#1 = 1\n#100 = " + Repeat("#", 100000) + "1\n", 66, 2},
        {"function_arguments", "#100 = " + Repeat("ABS[", 20000) + "1" + Repeat("]", 20000) + "\n", 66, 1},
        {"moderate_brackets", "#100 = " + Repeat("[", 200) + "1" + Repeat("]", 200) + "\nG0 X#100\n", 0, 0},
        {"moderate_signs", "#100 = " + Repeat("--", 200) + "1\nG0 X#100\n", 0, 0},
    };
    // Unlike the other loops, this one has no SCOPED_TRACE, so each expectation adds the row name
    // itself.
    for (const auto& c : cases) {
        CompileSetup s;
        s.program = c.program;
        CompileRun r = Compile(s);
        if (c.code == 0) {
            EXPECT_EQ(r.result, 0) << c.name << " " << r.errorCode;
            // The passing rows are checked in two ways: the compile must succeed, and #100 must
            // have reached the rapid move as exactly 1.
            EXPECT_NE(r.listing.find("RAPID X1 Y0 Z0"), std::string::npos) << c.name;
            continue;
        }
        ASSERT_EQ(r.result, 1) << c.name;
        EXPECT_EQ(r.errorCode, c.code) << c.name;
        EXPECT_EQ(r.errorLine, c.line) << c.name;
    }
}

} // namespace
