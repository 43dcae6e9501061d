/*
 * Keeps each error table as a single X-macro list of (name, code, text) rows: ZC_COMPILE_ERRORS
 * for the compiler's codes, and ZC_CANON_ERRORS for the canonical layer's sub-codes that sit
 * behind compile code 1000. Each list is expanded twice, once into an enum whose enumerators take
 * the row's code and once into the case labels of a switch that maps a code to its text. Because
 * both expansions read the same rows, a new row gives the enumerator and its text together, and
 * nothing else has to change. The row macros are undefined right after their expansions, so only
 * the list macros, the two enums and the two lookup functions are left for including files.
 */
#pragma once
// Compile error codes with their texts: the compiler raises them by name, the
// operator program and the compile tool print the texts. Plain C, usable from both.

// X(name, code, text), sorted by code within each block.
// clang-format off
#define ZC_COMPILE_ERRORS(X) \
    X(ZC_ERR_ALL_AXES_MISSING, 5, "all axes missing") \
    X(ZC_ERR_ARC_RADIUS_TOO_SMALL, 7, "arc radius too small to reach end point") \
    X(ZC_ERR_ACOS_OUT_OF_RANGE, 8, "argument to acos out of range") \
    X(ZC_ERR_ASIN_OUT_OF_RANGE, 9, "argument to asin out of range") \
    X(ZC_ERR_DIVIDE_BY_ZERO, 10, "attempt to divide by zero") \
    X(ZC_ERR_NEGATIVE_TO_NON_INTEGER_POWER, 11, "attempt to raise negative to non integer power") \
    X(ZC_ERR_BAD_CHARACTER_USED, 12, "bad character used") \
    X(ZC_ERR_BAD_UNSIGNED_INTEGER, 13, "bad format unsigned integer") \
    X(ZC_ERR_BAD_NUMBER_FORMAT, 14, "bad number format") \
    X(ZC_ERR_G1_WITH_ZERO_FEED, 41, "cannot do g1 with zero feed rate") \
    X(ZC_ERR_ZERO_REPEATS, 42, "cannot do zero repeats of cycle") \
    X(ZC_ERR_ARC_WITH_ZERO_FEED, 43, "cannot make arc with zero feed rate") \
    X(ZC_ERR_PROBE_ROTARY_AXES, 44, "cannot move rotary axes during probing") \
    X(ZC_ERR_PROBE_IN_INVERSE_TIME, 47, "cannot probe in inverse time feed mode") \
    X(ZC_ERR_PROBE_WITH_ZERO_FEED, 49, "cannot probe with zero feed rate") \
    X(ZC_ERR_AXIS_WORDS_WITHOUT_G_CODE, 57, "cannot use axis values without a g code that uses them") \
    X(ZC_ERR_KINEMATICS_TRANSFORMATION, 59, "kinematics transformation error") \
    X(ZC_ERR_G53_INCREMENTAL, 61, "cannot use g53 incremental") \
    X(ZC_ERR_TWO_G_CODES_USE_AXES, 63, "cannot use two g codes that both use axis values") \
    X(ZC_ERR_COMMAND_TOO_LONG, 66, "command too long") \
    X(ZC_ERR_COORDINATE_SYSTEM_INDEX_OUT_OF_RANGE, 68, "coordinate system index parameter 5220 out of range") \
    X(ZC_ERR_ARC_START_SAME_AS_END, 69, "current point same as end point of arc") \
    X(ZC_ERR_D_WORD_UNUSED, 71, "d word with no g code that uses it") \
    X(ZC_ERR_P_WORD_MISSING, 72, "p word missing") \
    X(ZC_ERR_EQUAL_SIGN_MISSING, 77, "equal sign missing in parameter setting") \
    X(ZC_ERR_F_MISSING_INVERSE_TIME_ARC, 78, "f word missing with inverse time arc move") \
    X(ZC_ERR_F_MISSING_INVERSE_TIME_G1, 79, "f word missing with inverse time g1 move") \
    X(ZC_ERR_G_CODE_OUT_OF_RANGE, 84, "g code out of range") \
    X(ZC_ERR_H_WORD_UNUSED, 85, "h word with no g code that uses it") \
    X(ZC_ERR_I_WORD_IN_YZ_ARC, 86, "i word given for arc in yz plane") \
    X(ZC_ERR_I_WORD_UNUSED, 88, "i word with no g code hat uses it") \
    X(ZC_ERR_J_WORD_IN_XZ_ARC, 89, "j word given for arc in xz plane") \
    X(ZC_ERR_J_WORD_UNUSED, 91, "j word with no g code that uses it") \
    X(ZC_ERR_K_WORD_IN_XY_ARC, 92, "k word given for arc in xy plane") \
    X(ZC_ERR_K_WORD_UNUSED, 94, "k word with no g code that uses it") \
    X(ZC_ERR_L_WORD_UNUSED, 95, "l word with no g code that uses it") \
    X(ZC_ERR_LEFT_BRACKET_MISSING_ATAN, 96, "left bracket missing after slash with atan") \
    X(ZC_ERR_LEFT_BRACKET_MISSING_UNARY, 97, "left bracket missing after unary operation name") \
    X(ZC_ERR_LINE_NUMBER_TOO_HIGH, 98, "line number greater than 99999") \
    X(ZC_ERR_G10_WITHOUT_L, 99, "line with g10 does not have l2") \
    X(ZC_ERR_MIXED_RADIUS_IJK_FORMAT_FOR, 101, "mixed radius ijk format for arc") \
    X(ZC_ERR_MULTIPLE_A_WORDS, 102, "multiple a words on one line") \
    X(ZC_ERR_MULTIPLE_B_WORDS, 103, "multiple b words on one line") \
    X(ZC_ERR_MULTIPLE_C_WORDS, 104, "multiple c words on one line") \
    X(ZC_ERR_MULTIPLE_D_WORDS, 105, "multiple d words on one line") \
    X(ZC_ERR_MULTIPLE_F_WORDS, 106, "multiple f words on one line") \
    X(ZC_ERR_MULTIPLE_H_WORDS, 107, "multiple h words on one line") \
    X(ZC_ERR_MULTIPLE_I_WORDS, 108, "multiple i words on one line") \
    X(ZC_ERR_MULTIPLE_J_WORDS, 109, "multiple j words on one line") \
    X(ZC_ERR_MULTIPLE_K_WORDS, 110, "multiple k words on one line") \
    X(ZC_ERR_MULTIPLE_L_WORDS, 111, "multiple l words on one line") \
    X(ZC_ERR_MULTIPLE_P_WORDS, 112, "multiple p words on one line") \
    X(ZC_ERR_MULTIPLE_Q_WORDS, 113, "multiple q words on one line") \
    X(ZC_ERR_MULTIPLE_R_WORDS, 114, "multiple r words on one line") \
    X(ZC_ERR_MULTIPLE_S_WORDS, 115, "multiple s words on one line") \
    X(ZC_ERR_MULTIPLE_T_WORDS, 116, "multiple t words on one line") \
    X(ZC_ERR_MULTIPLE_X_WORDS, 117, "multiple x words on one line") \
    X(ZC_ERR_MULTIPLE_Y_WORDS, 118, "multiple y words on one line") \
    X(ZC_ERR_MULTIPLE_Z_WORDS, 119, "multiple z words on one line") \
    X(ZC_ERR_G53_NEEDS_G0_G1_OR_G38, 120, "must use g0/g1 or g38 with g53") \
    X(ZC_ERR_NEGATIVE_ARGUMENT_TO_SQRT, 121, "negative argument to sqrt") \
    X(ZC_ERR_NEGATIVE_F_WORD_USED, 123, "negative f word used") \
    X(ZC_ERR_NEGATIVE_G_CODE_USED, 124, "negative g code used") \
    X(ZC_ERR_NEGATIVE_H_WORD, 125, "negative h word tool length offset index used") \
    X(ZC_ERR_NEGATIVE_M_CODE_USED, 127, "negative m code used") \
    X(ZC_ERR_NEGATIVE_OR_ZERO_Q_VALUE, 128, "negative or zero q value used") \
    X(ZC_ERR_NEGATIVE_P_WORD_USED, 129, "negative p word used") \
    X(ZC_ERR_NEGATIVE_SPINDLE_SPEED_USED, 130, "negative spindle speed used") \
    X(ZC_ERR_NEGATIVE_TOOL_ID_USED, 131, "negative tool id used") \
    X(ZC_ERR_NESTED_COMMENT_FOUND, 132, "nested comment found") \
    X(ZC_ERR_NO_CHARACTERS_FOR_REAL, 133, "no characters found in reading real value") \
    X(ZC_ERR_NO_DIGITS_FOR_REAL, 134, "no digits found where real number should be") \
    X(ZC_ERR_NON_INTEGER_VALUE_FOR_INTEGER, 135, "non integer value for integer") \
    X(ZC_ERR_P_VALUE_OUT_OF_RANGE, 139, "p value out of range") \
    X(ZC_ERR_P_WORD_UNUSED, 140, "p word with no g code that uses it") \
    X(ZC_ERR_PARAMETER_NUMBER_OUT_OF_RANGE, 142, "parameter number out of range") \
    X(ZC_ERR_Q_WORD_MISSING, 143, "q word missing") \
    X(ZC_ERR_Q_WORD_UNUSED, 144, "q word with no g code that uses it") \
    X(ZC_ERR_CYCLE_R_UNSPECIFIED, 146, "r clearance plane unspecified in cycle") \
    X(ZC_ERR_ARC_WITHOUT_R_I_J_K, 147, "r i j k words all missing for arc") \
    X(ZC_ERR_CYCLE_R_LESS_THAN_Z, 150, "r less than z in cycle in xy plane") \
    X(ZC_ERR_R_WORD_UNUSED, 151, "r word with no g code that uses it") \
    X(ZC_ERR_ARC_RADII_DIFFER, 152, "radius to end of arc differs from radius to start") \
    X(ZC_ERR_REQUIRED_PARAMETER_MISSING, 154, "required parameter missing") \
    X(ZC_ERR_G84_SPINDLE_NOT_CLOCKWISE, 157, "spindle not turning clockwise in g84") \
    X(ZC_ERR_SPINDLE_NOT_TURNING, 158, "spindle not turning") \
    X(ZC_ERR_V_WORD_UNUSED, 159, "v word with no g code that uses it") \
    X(ZC_ERR_W_WORD_UNUSED, 160, "w word with no g code that uses it") \
    X(ZC_ERR_PROBE_START_TOO_CLOSE, 162, "start point too close to probe point") \
    X(ZC_ERR_TOO_MANY_M_CODES_ON, 163, "too many m codes on line") \
    X(ZC_ERR_TWO_G_CODES_SAME_GROUP, 168, "two g codes used from same modal group") \
    X(ZC_ERR_TWO_M_CODES_SAME_GROUP, 169, "two m codes used from same modal group") \
    X(ZC_ERR_UNABLE_TO_OPEN_FILE, 170, "unable to open file") \
    X(ZC_ERR_UNCLOSED_COMMENT_FOUND, 171, "unclosed comment found") \
    X(ZC_ERR_UNCLOSED_EXPRESSION, 172, "unclosed expression") \
    X(ZC_ERR_UNKNOWN_G_CODE_USED, 173, "unknown g code used") \
    X(ZC_ERR_UNKNOWN_M_CODE_USED, 174, "unknown m code used") \
    X(ZC_ERR_UNKNOWN_WORD_A, 180, "unknown word starting with a") \
    X(ZC_ERR_UNKNOWN_WORD_C, 181, "unknown word starting with c") \
    X(ZC_ERR_UNKNOWN_WORD_E, 182, "unknown word starting with e") \
    X(ZC_ERR_UNKNOWN_WORD_F, 183, "unknown word starting with f") \
    X(ZC_ERR_UNKNOWN_WORD_L, 184, "unknown word starting with l") \
    X(ZC_ERR_UNKNOWN_WORD_R, 185, "unknown word starting with r") \
    X(ZC_ERR_UNKNOWN_WORD_S, 186, "unknown word starting with s") \
    X(ZC_ERR_UNKNOWN_WORD_T, 187, "unknown word starting with t") \
    X(ZC_ERR_UNKNOWN_WORD_FOR_UNARY, 188, "unknown word where unary operation could be") \
    X(ZC_ERR_ARC_XY_WITHOUT_X_AND_Y, 189, "x and y words missing for arc in xy plane") \
    X(ZC_ERR_ARC_XZ_WITHOUT_X_AND_Z, 190, "x and z words missing for arc in xz plane") \
    X(ZC_ERR_ARC_YZ_WITHOUT_Y_AND_Z, 193, "y an z words missing for arc in yz plane") \
    X(ZC_ERR_CYCLE_Z_UNSPECIFIED, 195, "z value unspecified in xy plane canned cycle") \
    X(ZC_ERR_LN_OF_ZERO_OR_NEGATIVE, 196, "zero or negative argument to ln") \
    X(ZC_ERR_ZERO_RADIUS_ARC, 197, "zero radius arc") \
    X(ZC_ERR_P_VALUE_NOT_AN_INTEGER, 198, "p value not an integer") \
    X(ZC_ERR_L_VALUE_NOT_AN_INTEGER, 199, "l value not an integer") \
    X(ZC_ERR_L_VALUE_OUT_OF_RANGE, 200, "l value out of range with m66") \
    X(ZC_ERR_Q_VALUE_NOT_AN_INTEGER, 201, "q value not an integer") \
    X(ZC_ERR_SUBROUTINE_NOT_FOUND, 202, "subroutine not found") \
    X(ZC_ERR_RETURN_BEFORE_CALL, 203, "subroutine ret before call") \
    X(ZC_ERR_CALL_DEPTH_REACHED, 207, "sub max depth reached") \
    X(ZC_ERR_AXIS_X_NOT_AVAILABLE, 209, "axis x not available") \
    X(ZC_ERR_AXIS_Y_NOT_AVAILABLE, 210, "axis y not available") \
    X(ZC_ERR_AXIS_Z_NOT_AVAILABLE, 211, "axis z not available") \
    X(ZC_ERR_AXIS_A_NOT_AVAILABLE, 212, "axis a not available") \
    X(ZC_ERR_AXIS_B_NOT_AVAILABLE, 213, "axis b not available") \
    X(ZC_ERR_AXIS_C_NOT_AVAILABLE, 214, "axis c not available") \
    X(ZC_ERR_G53_WITH_POLAR, 224, "cannot use g53 with polar coordinates") \
    X(ZC_ERR_THEN_MISSING_AFTER_ELIF, 225, "then missing after elif") \
    X(ZC_ERR_POLAR_ANGLE_AT_ORIGIN, 226, "must specify angle in polar coordinate if at the origin") \
    X(ZC_ERR_POLAR_XY_AXES_MISSING, 227, "cannot use polar coordinates in xy plane machine without x y axes") \
    X(ZC_ERR_POLAR_YZ_AXES_MISSING, 228, "cannot use polar coordinates in yz plane machine without y z axes") \
    X(ZC_ERR_POLAR_XZ_AXES_MISSING, 229, "cannot use polar coordinates in xz plane machine without x z axes") \
    X(ZC_ERR_POLAR_ONLY_FOR_MOTION, 230, "polar coordinates can be used only for motion") \
    X(ZC_ERR_MULTIPLE_AT_WORDS, 231, "multiple at (@) words on one line") \
    X(ZC_ERR_MULTIPLE_CARET_WORDS, 232, "multiple caret (^) words on one line") \
    X(ZC_ERR_INTERNAL, 233, "compilation error. If you see this message please contact the cnc board supplier") \
    X(ZC_ERR_REQUESTED_TOOL_NOT_FOUND, 237, "requested tool not found") \
    X(ZC_ERR_M61_NEGATIVE_Q, 238, "m61 accept non negative q") \
    X(ZC_ERR_HASH_EXPECTED, 246, "expected hash reading parameter") \
    X(ZC_ERR_UNKNOWN_WORD_W, 248, "unknown word starting with w") \
    X(ZC_ERR_LEFT_BRACKET_MISSING_WHILE, 249, "left bracket missing after while") \
    X(ZC_ERR_DO_MISSING_AFTER_WHILE, 250, "do missing after while") \
    X(ZC_ERR_CONTROL_ID_TOO_HIGH, 251, "control block with id too high") \
    X(ZC_ERR_CONTROL_ID_ALREADY_USED, 252, "control block with the same id already used") \
    X(ZC_ERR_INVALID_CONTROL_END, 253, "invalid control end") \
    X(ZC_ERR_CONTROL_END_NOT_FOUND, 254, "control statement end not found") \
    X(ZC_ERR_CONTROL_END_WRONG_ID, 255, "control statement end found with wrong id") \
    X(ZC_ERR_INFINITE_LOOP, 256, "control statement infinite loop") \
    X(ZC_ERR_PARAMETER_READONLY, 258, "parameter readonly") \
    X(ZC_ERR_P_PARAM_MISSING, 263, "p param missing") \
    X(ZC_ERR_L_PARAM_MISSING, 264, "l param missing") \
    X(ZC_ERR_T_IS_NOT_AN_INTEGER, 265, "t is not an integer") \
    X(ZC_ERR_MULTIPLE_U_WORDS, 267, "multiple u words on one line") \
    X(ZC_ERR_MULTIPLE_V_WORDS, 268, "multiple v words on one line") \
    X(ZC_ERR_MULTIPLE_W_WORDS, 269, "multiple w words on one line") \
    X(ZC_ERR_M_IS_NOT_AN_INTEGER, 270, "m is not an integer") \
    X(ZC_ERR_MULTIPLE_E_WORDS, 271, "multiple e words on one line") \
    X(ZC_ERR_H_VALUE_NOT_AN_INTEGER, 272, "h value not an integer") \
    X(ZC_ERR_LEFT_BRACKET_MISSING_IF, 273, "left bracket missing after if") \
    X(ZC_ERR_NEGATIVE_GOTO_LINE, 275, "negative line for goto") \
    X(ZC_ERR_GOTO_LABEL_NOT_FOUND, 277, "goto destination label not found") \
    X(ZC_ERR_E_WORD_UNUSED, 278, "e word with not g code that uses it") \
    X(ZC_ERR_CYCLE_WITH_ZERO_FEED, 282, "cannot use cycles with 0 feed") \
    X(ZC_ERR_CYCLE_IN_INVERSE_TIME, 283, "cannot use inverse time rate with cycles") \
    X(ZC_ERR_CYCLE_PLANE_NOT_IMPLEMENTED, 285, "cycle non implemented plane") \
    X(ZC_ERR_INDEXER_ONLY_WITH_G0, 286, "indexing axis can be moved only with g0") \
    X(ZC_ERR_INDEXER_ONLY_ALONE, 287, "indexing axis can be moved only alone") \
    X(ZC_ERR_G74_SPINDLE_CLOCKWISE, 293, "spindle turning clockwise in g74") \
    X(ZC_ERR_POLAR_INCREMENTAL_AT_ORIGIN, 299, "incremental motion with polar coordinates is indeterminate when at the origin") \
    X(ZC_ERR_INVALID_P_NUMBER, 301, "invalid p number") \
    X(ZC_ERR_G10_L1_WITHOUT_OFFSETS, 302, "g10 l1 without offsets has no effect") \
    X(ZC_ERR_G51_IJK_AND_P_TOGETHER, 307, "i j k and p cannot be used all together with g51") \
    X(ZC_ERR_UNKNOWN_NAMED_PARAMETER, 309, "attempted use of not initialized parameter") \
    X(ZC_ERR_G65_NEEDS_WHOLE_LINE, 310, "g65 requires entire line reserved") \
    X(ZC_ERR_USER_G_CODE_NEEDS_WHOLE_LINE, 311, "vendor specific g codes require entire line reserved") \
    X(ZC_ERR_USER_M_CODE_NEEDS_WHOLE_LINE, 312, "user macro requires entire line reserved") \
    X(ZC_ERR_INVALID_IF_STATEMENT_SYNTAX, 314, "invalid if statement syntax") \
    X(ZC_ERR_G68_PLANE_DIFFERS, 315, "different plane used for g68 and g2 or g3") \
    X(ZC_ERR_G51_WITH_MOTION, 316, "g51 cannot be in same line of a movement g code") \
    X(ZC_ERR_G68_WITH_MOTION, 317, "g68 cannot be in same line of a movement g code") \
    X(ZC_ERR_G51_NO_ARGUMENTS, 318, "g51 with no arguments") \
    X(ZC_ERR_G51_SOME_IJK_AND_P, 319, "g51 with both i j k and p") \
    X(ZC_ERR_UNCLOSED_STRING_FOUND, 320, "unclosed string found") \
    X(ZC_ERR_POLAR_XY_WORDS, 322, "cannot specify x y with polar coordinates while in x y plane") \
    X(ZC_ERR_POLAR_XZ_WORDS, 323, "cannot specify x z with polar coordinates while in x z plane") \
    X(ZC_ERR_POLAR_YZ_WORDS, 324, "cannot specify y z with polar coordinates while in y z plane") \
    X(ZC_ERR_NAMED_PARAMETER_UNTERMINATED, 328, "named parameter not terminated") \
    X(ZC_ERR_OUT_OF_MEMORY, 339, "out of memory") \
    X(ZC_ERR_Q_PARAM_OUT_OF_RANGE, 344, "q param out of range") \
    X(ZC_ERR_USER_ERROR, 345, "user error (M109 Q-1)") \
    X(ZC_ERR_NAMED_PARAMETER_TOO_LONG, 350, "named parameter too long") \
    X(ZC_ERR_V_PARAM_MISSING, 353, "v param missing") \
    X(ZC_ERR_CANNOT_RESTART_FROM_LINE, 354, "cannot restart from this line") \
    X(ZC_ERR_RESTART_INSIDE_SUBROUTINE, 355, "cannot restart from inside a subroutine") \
    X(ZC_ERR_RESTART_INSIDE_CONTROL_FLOW, 356, "cannot restart from inside control flow statement") \
    X(ZC_ERR_U_WORD_UNUSED, 369, "u word with no g code that uses it") \
    X(ZC_ERR_ARC_ON_CUSTOM_PLANE, 370, "arcs on custom plane not supported") \
    X(ZC_ERR_COMP_ON_CUSTOM_PLANE, 371, "cutter compensation on custom plane not supported") \
    X(ZC_ERR_ARC_AXIS_NOT_ENABLED, 372, "arc plane requires an axis not enabled") \
    X(ZC_ERR_RTCP_NOT_SUPPORTED, 373, "rtcp not supported") \
    X(ZC_ERR_G68_R_MISSING, 374, "r param missing") \
    X(ZC_ERR_LENGTH_MODE_SWITCH, 375, "disable tool compensation before switching mode") \
    X(ZC_ERR_INVALID_CONTROL_STATEMENT, 376, "invalid control statement") \
    X(ZC_ERR_TOOL_CHANGE_MACRO_NOT_FOUND, 377, "macro file ' tool_change.ngc ' not found") \
    X(ZC_ERR_TOOL_CHANGE_MACRO_NO_CHANGE, 378, "macro file ' tool_change.ngc ' did not change the tool") \
    X(ZC_ERR_MOTION_AT_G66_LEVEL, 58, "cannot specify motion in the same level of g66") \
    X(ZC_ERR_K_WORD_MISSING, 93, "k word missing") \
    X(ZC_ERR_NESTED_G66, 294, "nested g66 not allowed") \
    X(ZC_ERR_WRAPPED_ROTARY_POSITION, 333, "invalid absolute position for wrapped rotary axis") \
    X(ZC_ERR_G66_NEEDS_WHOLE_LINE, 334, "g66 requires entire line reserved") \
    /* cutter radius compensation */ \
    X(ZC_ERR_CUTTER_COMP_QUEUE, 6, "cutter compensation queue error") \
    X(ZC_ERR_IN_TOOL_RADIUS_COMP, 33, "in tool radius comp") \
    X(ZC_ERR_CUTTER_COMP_OFFSETS_CHANGE, 38, "cannot change axis offsets while cutter radius comp is enabled") \
    X(ZC_ERR_CUTTER_COMP_UNITS_CHANGE, 39, "cannot change units with cutter radius comp") \
    X(ZC_ERR_CUTTER_COMP_PROBE, 48, "cannot probe with cutter radius comp on") \
    X(ZC_ERR_CUTTER_COMP_ALREADY_ON, 54, "cannot turn cutter radius comp on when on") \
    X(ZC_ERR_CUTTER_COMP_G28_G30, 60, "cannot use g28 or g30 with cutter radius comp") \
    X(ZC_ERR_CUTTER_COMP_G53, 62, "cannot use g53 with cutter radius comp") \
    X(ZC_ERR_CUTTER_COMP_ENTRY_TOO_SHORT, 64, "cutter compensation entry move not longer than tool radius") \
    X(ZC_ERR_CONCAVE_CORNER, 67, "concave corner with cutter radius comp") \
    X(ZC_ERR_CUTTER_GOUGING, 70, "cutter gouging with cutter radius comp") \
    X(ZC_ERR_NEGATIVE_D_WORD, 122, "negative d word tool radius index used") \
    X(ZC_ERR_TOOL_RADIUS_INDEX_TOO_BIG, 166, "tool radius index too big") \
    X(ZC_ERR_TOOL_RADIUS_NOT_LESS_THAN_ARC, 167, "tool radius not less than arc radius with comp") \
    X(ZC_ERR_CUTTER_COMP_TOOL_OFFSET, 235, "cannot change tool offset with cutter compensation on") \
    X(ZC_ERR_G41_1_WITHOUT_D, 239, "g41.1 or g42.2 without d") \
    X(ZC_ERR_D_NOT_AN_INTEGER, 240, "g code requires d to be an integer") \
    X(ZC_ERR_LATHE_TOOL_NEEDS_G18, 241, "g code for lathe tool but plane is not g18") \
    X(ZC_ERR_CUTTER_COMP_READ_POSITION, 257, "cannot read current position parameter with cutter compensation on") \
    X(ZC_ERR_CUTTER_COMP_CANNED_CYCLE, 284, "cannot use canned cycles with cutter compensation on") \
    X(ZC_ERR_INVALID_TOOL_ORIENTATION, 303, "invalid tool orientation") \
    X(ZC_ERR_CUTTER_COMP_QUEUE_FULL, 325, "cutter compensation queue max size reached") \
    X(ZC_ERR_CUTTER_COMP_ZERO_DEGREE_CORNER, 326, "cutter compensation zero degree corner") \
    X(ZC_ERR_CANONICAL_LAYER, 1000, "canonical layer error")

// The canonical layer's code behind ZC_ERR_CANONICAL_LAYER (1000).
#define ZC_CANON_ERRORS(X) \
    X(ZC_CANON_NUMBER_RANGE, 1, "number too big or too small") \
    X(ZC_CANON_IO_INDEX, 2, "wrong IO index identifier") \
    X(ZC_CANON_TEXT_MEMORY, 3, "the limit of the memory dedicated to messaged and media handling has been reached") \
    X(ZC_CANON_REQUEST_LIMIT, 4, "the limit for the external requests has been reached") \
    X(ZC_CANON_RESTART_WITHOUT_DATA, 5, "program has been restarted form a line that is following an external data request, without providing the data for the request") \
    X(ZC_CANON_RESTART_TOOL_DIFFERS, 6, "execution is restarted from a certain line but the tool loaded in the CNC does not correspond to the tool that should be loaded in that line") \
    X(ZC_CANON_TOOL_NOT_FOUND, 7, "the tool with the specified tool ID has not been found in the tool table") \
    X(ZC_CANON_RESTART_TOO_FAR, 8, "the current position when restarting is too far away from the position expected by the program") \
    X(ZC_CANON_FEED_RANGE, 9, "feed beyond the limit of the encoding (2147483.647 mm/min, 84546.6 inch/min)")
// clang-format on

#define ZC_ERROR_ENUM_ROW(name, code, text) name = code,
// Each row becomes "name = code," with its explicit value, so the order of rows never sets a value
// and the values have gaps. For example, ZC_ERR_DIVIDE_BY_ZERO is 10 and ZC_ERR_CANONICAL_LAYER is
// 1000. The comma after the last enumerator is accepted by both C and C++. This is a plain enum
// outside any namespace, so every name lands in the global scope, and a new row must not reuse an
// identifier that is already declared there.
enum ZcCompileError { ZC_COMPILE_ERRORS(ZC_ERROR_ENUM_ROW) };
// The canonical sub-codes run from 1 to 9 and share numbers with the compile table: 5 is
// ZC_ERR_ALL_AXES_MISSING there and ZC_CANON_RESTART_WITHOUT_DATA here. A bare number therefore
// does not say which table it belongs to. A code is read against this table only when it comes as
// the sub-code of ZC_ERR_CANONICAL_LAYER.
enum ZcCanonError { ZC_CANON_ERRORS(ZC_ERROR_ENUM_ROW) };
#undef ZC_ERROR_ENUM_ROW

// Each row expands to "case code: return text;" and its name is dropped. Two rows with the same
// code in one list would give duplicate case labels and the switch would fail to compile. Codes
// must therefore be unique within each list, while the same number may appear in both lists.
#define ZC_ERROR_TEXT_ROW(name, code, text)                                                                  \
    case code:                                                                                               \
        return text;

// The text of a compile error code; 0 for a code the compiler never raises.
static inline const char* ZcCompileErrorText(int code) {
    // The whole compile list expands inside this one switch, so a lookup is a single jump on the
    // code. For example, 10 returns "attempt to divide by zero". The result is a string literal
    // with static storage: the pointer stays valid for the life of the program, and the caller
    // must not write to it or free it. Code 1000 returns only "canonical layer error"; the
    // detailed message needs ZcCanonErrorText with the sub-code.
    switch (code) { ZC_COMPILE_ERRORS(ZC_ERROR_TEXT_ROW) }
    // This line is reached for any code that has no row, such as 0, 1 or a negative number, and it
    // returns a null pointer. A caller that prints the text must test for 0 first. Being static
    // inline, the function gets a private copy in each translation unit that includes the header,
    // so several files can include it without a duplicate-symbol link error.
    return 0;
}

// The text of a canonical layer code; 0 for an unknown one.
static inline const char* ZcCanonErrorText(int code) {
    // This is the same switch built from the canonical list, so only 1 to 9 match. For example, 9
    // returns the feed-limit text and 4 returns the external-request limit text. The text of 1000
    // itself comes from ZcCompileErrorText, not from here.
    switch (code) { ZC_CANON_ERRORS(ZC_ERROR_TEXT_ROW) }
    // This line returns a null pointer for every code outside 1..9, including 0 and 1000, so the
    // caller must check the result before printing it, just as with the compile table.
    return 0;
}
#undef ZC_ERROR_TEXT_ROW
