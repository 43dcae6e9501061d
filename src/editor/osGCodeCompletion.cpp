/*
 * Holds the constant completion tables and the widget-free functions that turn the text before the
 * caret into a list. GCodeCompletionCurrentInput cuts the typed input off the line.
 * GCodeCompletionChoose picks one rule from that input and builds the entries with their insert
 * texts. GCodeCompletionFilter then keeps the entries whose insert text starts with the input. The
 * tables are static arrays handed out as spans, so the accessors give views without copying, while
 * each choice builds new QStrings for its entries.
 */
#include "osGCodeCompletion.h"

namespace {

// clang-format off
const TGCodeCompletionCode kGWords[] = {
    {"G00", "Straight traverse"},
    {"G01", "Straight feed"},
    {"G02", "Clockwise arc feed"},
    {"G03", "Counterclockwise arc feed"},
    {"G04", "Dwell"},
    {"G09", "Exact Stop (non-modal)"},
    {"G10 L1", "Set Tool Table Entry"},
    {"G10 L10", "Set Tool Table, Calculated, Workpiece"},
    {"G10 L2", "Coordinate System Origin Setting"},
    {"G10 L20", "Coordinate Origin Setting Calculated"},
    {"G10 L100", "Set the value of some special parameters"},
    {"G10 L101", "Set the value of PLC parameters"},
    {"G15", "Switch to Cartesian coordinates"},
    {"G16", "Switch to polar coordinates"},
    {"G17", "Select XY arc plane"},
    {"G18", "Select XZ arc plane"},
    {"G19", "Select YZ arc plane"},
    {"G20", "Select inches mode"},
    {"G21", "Select mm mode"},
    {"G28", "Go to G28 position"},
    {"G28.1", "Set G28 position"},
    {"G30", "Go to G30 position"},
    {"G30.1", "Set G30 position"},
    {"G38.2", "Probing Toward Workpiece with failure"},
    {"G38.3", "Probing Toward Workpiece without failure"},
    {"G38.4", "Probing Away from Workpiece with failure"},
    {"G38.5", "Probing Away from Workpiece with states"},
    {"G40", "Cancel Cutter Compensation"},
    {"G41", "Enable Cutter Compensation at Left"},
    {"G41.1", "Enable Dynamic Cutter Compensation at Left"},
    {"G42", "Enable Cutter Compensation at Right"},
    {"G42.1", "Enable Dynamic Cutter Compensation at Right"},
    {"G43", "Apply Tool Length Offset"},
    {"G43.1", "Apply Dynamic Tool Length Offset"},
    {"G43.2", "Apply additional Tool Offset"},
    {"G43.4", "Enable RTCP feature"},
    {"G43.7", "Enable RTCP feature with arguments"},
    {"G49", "Cancel Tool Offset and disable RTCP feature"},
    {"G50", "Disable scaling"},
    {"G51", "Enable scaling"},
    {"G52", "Local Work Shift"},
    {"G53", "Move in machine coordinates"},
    {"G54", "Select coord system 1"},
    {"G55", "Select coord system 2"},
    {"G56", "Select coord system 3"},
    {"G57", "Select coord system 4"},
    {"G58", "Select coord system 5"},
    {"G59", "Select coord system 6"},
    {"G59.1", "Select coord system 7"},
    {"G59.2", "Select coord system 8"},
    {"G59.3", "Select coord system 9"},
    {"G61", "Set exact path mode"},
    {"G61.1", "Set exact stop mode"},
    {"G64", "Continuous path mode"},
    {"G65", "Macro call"},
    {"G66", "Macro modal call"},
    {"G67", "Macro modal call cancel"},
    {"G68", "Coordinate System Rotation"},
    {"G68.2", "3D plane rotation (arcs not supported)"},
    {"G69", "Cancel Coordinate System Rotation"},
    {"G73", "High Speed Peck/Chip Break Drilling Cycle"},
    {"G80", "Cancel Canned Cycle"},
    {"G81", "Drilling Cycle"},
    {"G82", "Drilling Cycle, Dwell"},
    {"G83", "Peck Drilling Cycle"},
    {"G85", "Boring Cycle, Feed Out"},
    {"G86", "Boring Cycle, Spindle Stop, Rapid Move Out"},
    {"G88", "Boring Cycle, Spindle Stop, Manual Out"},
    {"G89", "Boring Cycle, Dwell, Feed Out"},
    {"G90", "Set absolute distance mode"},
    {"G90.1", "Set absolute arc distance mode"},
    {"G91", "Set incremental distance mode"},
    {"G91.1", "Set incremental arc distance mode"},
    {"G92", "Coordinate System Offset"},
    {"G92.1", "Reset origin offsets and parameters"},
    {"G92.2", "Suspend origin offsets"},
    {"G92.3", "Restore origin offsets"},
    {"G93", "Enable feed per inverse of time"},
    {"G94", "Enable feed per minute"},
    {"G98", "Canned cycle return mode to initial Z"},
    {"G99", "Canned cycle return mode to r-plane"},
    {"G100", "Internal PLC function call"},
    {"G100 P0", "Defines a programmed start/resume point (track)"},
    {"G100 P1", "Go To a position"},
    {"G100 P2", "Starts an axis-free movement"},
    {"G100 P3", "Starts axis movement continuously from the point defined"},
    {"G100 P4", "Set plasma power"},
    {"G100 P5", "Set plasma voltage"},
    {"G100 P6", "Plasma Probing Z Position and Active Plasma with THC"},
    {"G100 P7", "THC comparator control state setting"},
    {"G100 P8", "Lube commands for axis and/or spindle"},
    {"G100 P1000", "Update Modbus shared area"},
    {"G101", "Set the axes to be interpolated"},
    {"G102", "Homing request"},
    {"G103", "Set traverse rate"},
    {"G104", "Set interpolated motion dynamics"},
};

// Built the same way as the G words. Choose sizes the code column for four characters here rather
// than ten.
const TGCodeCompletionCode kMWords[] = {
    {"M00", "Program Stop"},
    {"M01", "Program Optional Stop"},
    {"M02", "Program End"},
    {"M03", "Start spindle clock wise"},
    {"M04", "Start spindle counter clock wise"},
    {"M05", "Stop spindle turning"},
    {"M06", "Tool change"},
    {"M07", "Mist On"},
    {"M08", "Flood On"},
    {"M09", "Mist and Flood Off"},
    {"M17", "Turn On Torch Height Control (THC)"},
    {"M18", "Turn Off Torch Height Control (THC)"},
    {"M19", "Spindle Orient"},
    {"M30", "Pallet shuttle and program end"},
    {"M34", "Add axis to interpolated group"},
    {"M35", "Remove axis from interpolated group"},
    {"M36", "Unclamp axis"},
    {"M37", "Clamp axis"},
    {"M47", "Restart program execution"},
    {"M48", "Enable the feed rate and spindle speed override controls"},
    {"M49", "Disable the feed rate and spindle speed override controls"},
    {"M50", "Enable/Disable the feed rate override control"},
    {"M51", "Enable/Disable the spindle speed override control"},
    {"M60", "Pallet shuttle"},
    {"M61", "Set the current tool without performing a tool change"},
    {"M62", "Turn out ON"},
    {"M63", "Turn out OFF"},
    {"M66", "Wait input"},
    {"M67", "Wait analog input"},
    {"M68", "Set analog output"},
    {"M98", "Call Subroutine"},
    {"M99", "Return from Subroutine"},
    {"M102", "End Program without reset"},
    {"M106", "Execute PLC internal tool change procedure"},
    {"M107", "Inform the PLC that tool change procedure has started"},
    {"M108", "Inform the PLC that tool change procedure has ended"},
    {"M109", "Show user message"},
    {"M120", "Show user media"},
    {"M166", "Read digital input group"},
    {"M167", "Read analog input group"},
};

// Argument letters with their numbers. AddArguments shows each one as "parameter A (#01)" and
// inserts "#<_args.A>". The number is only printed, as two digits with a leading zero.
const TGCodeCompletionArgument kArguments[] = {
    {'A', 1}, {'B', 2}, {'C', 3}, {'D', 7}, {'E', 8}, {'F', 9}, {'H', 11}, {'I', 4}, {'J', 5}, {'K', 6}, {'M', 13}, {'Q', 17}, {'R', 18}, {'S', 19}, {'T', 20}, {'U', 21}, {'V', 22}, {'W', 23}, {'X', 24}, {'Y', 25}, {'Z', 26},
};

// Group entries for input that starts with "#" but holds no "#<". Each insert text is a prefix
// that, typed in, selects the argument rule ("#<_") or the system-name rule (the others) the next
// time a list is chosen.
const TGCodeCompletionPlain kGroups[] = {
    {"macro arguments", "#<_"},
    {"sys fields", "#<sys."},
    {"math fields", "#<math."},
    {"cnc fields", "#<cnc."},
    {"compile enums", "#<compile."},
    {"kinematics enums", "#<kinematics."},
    {"axis enums", "#<axis."},
    {"tool enums", "#<tool."},
    {"probe enums", "#<probe."},
    {"wait_input enums", "#<wait_input."},
    {"pick_place enums", "#<pick_place."},
};

// Names are kept in dotted form without the "#<" and ">" that the system-name rule wraps around
// them. The display text is the bare name.
const char* const kSysNames[] = {
    "sys.version.major",
    "sys.version.minor",
    "sys.version.release",
    "sys.version.build",
    "sys.customer_id",
    "sys.interface_level",
    "sys.ui.units_mode",
};
const char* const kMathNames[] = {
    "math.max",
    "math.min",
    "math.nan",
    "math.infinity",
    "math.neg_infinity",
    "math.e",
    "math.pi",
    "math.ln_2",
    "math.ln_10",
    "math.ln_pi",
    "math.to_mm",
    "math.to_in",
    "math.to_rad",
    "math.to_deg",
};
const char* const kCncNames[] = {
    "cnc.compile.mode",
    "cnc.compile.line",
    "cnc.machine_type",
    "cnc.kinematics_model",
    "cnc.x.type",
    "cnc.x.max_vel",
    "cnc.x.acc",
    "cnc.x.min_lim",
    "cnc.x.max_lim",
    "cnc.y.type",
    "cnc.y.max_vel",
    "cnc.y.acc",
    "cnc.y.min_lim",
    "cnc.y.max_lim",
    "cnc.z.type",
    "cnc.z.max_vel",
    "cnc.z.acc",
    "cnc.z.min_lim",
    "cnc.z.max_lim",
    "cnc.a.type",
    "cnc.a.max_vel",
    "cnc.a.acc",
    "cnc.a.min_lim",
    "cnc.a.max_lim",
    "cnc.a.motion_mode",
    "cnc.a.convention",
    "cnc.a.wrapped_rotary",
    "cnc.a.parallel_to",
    "cnc.a.origin_mode",
    "cnc.a.origin_x",
    "cnc.a.origin_y",
    "cnc.a.origin_z",
    "cnc.b.type",
    "cnc.b.max_vel",
    "cnc.b.acc",
    "cnc.b.min_lim",
    "cnc.b.max_lim",
    "cnc.b.motion_mode",
    "cnc.b.convention",
    "cnc.b.wrapped_rotary",
    "cnc.b.parallel_to",
    "cnc.b.origin_mode",
    "cnc.b.origin_x",
    "cnc.b.origin_y",
    "cnc.b.origin_z",
    "cnc.c.type",
    "cnc.c.max_vel",
    "cnc.c.acc",
    "cnc.c.min_lim",
    "cnc.c.max_lim",
    "cnc.c.motion_mode",
    "cnc.c.convention",
    "cnc.c.wrapped_rotary",
    "cnc.c.parallel_to",
    "cnc.c.origin_mode",
    "cnc.c.origin_x",
    "cnc.c.origin_y",
    "cnc.c.origin_z",
    "cnc.u.type",
    "cnc.u.max_vel",
    "cnc.u.acc",
    "cnc.u.min_lim",
    "cnc.u.max_lim",
    "cnc.v.type",
    "cnc.v.max_vel",
    "cnc.v.acc",
    "cnc.v.min_lim",
    "cnc.v.max_lim",
    "cnc.w.type",
    "cnc.w.max_vel",
    "cnc.w.acc",
    "cnc.w.min_lim",
    "cnc.w.max_lim",
    "cnc.rotary_table.d_x",
    "cnc.rotary_table.d_y",
    "cnc.rotary_table.d_z",
    "cnc.tilting_head.h_x",
    "cnc.tilting_head.h_y",
    "cnc.tilting_head.h_z",
    "cnc.tilting_head.j_x",
    "cnc.tilting_head.j_y",
    "cnc.tilting_head.j_z",
    "cnc.spindle.max_speed",
    "cnc.scan.laser.offset_x",
    "cnc.scan.laser.offset_y",
    "cnc.scan.laser.offset_z",
    "cnc.scan.laser.center_distance",
};
const char* const kCompileNames[] = {
    "compile.mode_mdi",
    "compile.mode_macro",
    "compile.mode_program",
    "compile.mode_program_from_line",
    "compile.mode_program_for_resume",
    "compile.mode_program_for_resume_from_line",
    "compile.mode_program_for_analysis",
};
const char* const kKinematicsNames[] = {
    "kinematics.model.trivial",
    "kinematics.model.independent_rot_axes",
    "kinematics.model.rotary_table_ac",
    "kinematics.model.rotary_table_bc",
    "kinematics.model.tilting_head_ca",
    "kinematics.model.tilting_head_ab",
};
const char* const kAxisNames[] = {
    "axis.type.disabled",
    "axis.type.linear",
    "axis.type.rotary_free",
    "axis.type.rotary_head",
    "axis.type.rotary_table",
    "axis.type.gantry_1",
    "axis.type.gantry_2",
};
const char* const kToolNames[] = {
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
};
const char* const kProbeNames[] = {
    "probe.state.succeed",
    "probe.state.not_tripped",
    "probe.state.already_tripped",
    "probe.state.not_yet_executed",
};
const char* const kWaitInputNames[] = {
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
};
const char* const kPickPlaceNames[] = {
    "pick_place.mode_pick",
    "pick_place.mode_place",
    "pick_place.mode_place_pick",
};

// The system-name tables in the order the list shows them. Each array converts to a span of its
// own length.
const std::span<const char* const> kSystemNames[] = {
    kSysNames, kMathNames, kCncNames, kCompileNames, kKinematicsNames, kAxisNames, kToolNames, kProbeNames, kWaitInputNames, kPickPlaceNames,
};
// clang-format on

// 1-based position of the last occurrence of Pattern, occurrences counted without
// overlap from the left; 0 when none.
int LastPos(const QString& Pattern, const QString& Text) {
    int Last = 0;
    // The search resumes after the whole match, so occurrences never overlap. For "#<_A+#<_B" and
    // the pattern "#<_", matches start at 0 and 5, so the result is 6.
    for (qsizetype From = 0;;) {
        const qsizetype At = Text.indexOf(Pattern, From);
        if (At < 0)
            return Last;
        Last = int(At) + 1;
        From = At + Pattern.size();
    }
}

// The code fills both the shown code column and the insert text, so filtering matches on the code
// itself.
void AddCodes(std::vector<TGCodeCompletionEntry>& Entries, std::span<const TGCodeCompletionCode> Codes) {
    for (const TGCodeCompletionCode& C : Codes)
        Entries.push_back(
            {QString::fromLatin1(C.Code), QString::fromLatin1(C.Description), QString::fromLatin1(C.Code)});
}

// Plain entries, since their code is empty, one for every argument letter. 'I' with 4 shows
// "parameter I (#04)" and inserts "#<_args.I>".
void AddArguments(std::vector<TGCodeCompletionEntry>& Entries) {
    for (const TGCodeCompletionArgument& A : kArguments)
        Entries.push_back({QString(),
                           QStringLiteral("parameter %1 (#%2)")
                               .arg(QChar::fromLatin1(A.Letter))
                               .arg(A.Number, 2, 10, QChar(u'0')),
                           QStringLiteral("#<_args.%1>").arg(QChar::fromLatin1(A.Letter))});
}

} // namespace

// GCodeCompletionCurrentInput stops at these characters, and the popup closes when one appears in
// the tracked input.
bool GCodeCompletionEndsInput(QChar C) {
    return C == u' ' || C == u'\t' || C == u'(' || C == u')' || C == u'[' || C == u']';
}

// These views point at static arrays, so they stay valid for the whole run of the program.
std::span<const TGCodeCompletionCode> GCodeCompletionGWords() {
    return kGWords;
}
std::span<const TGCodeCompletionCode> GCodeCompletionMWords() {
    return kMWords;
}
std::span<const TGCodeCompletionArgument> GCodeCompletionArguments() {
    return kArguments;
}
std::span<const TGCodeCompletionPlain> GCodeCompletionGroups() {
    return kGroups;
}
std::span<const std::span<const char* const>> GCodeCompletionSystemNames() {
    return kSystemNames;
}

// The rules are tried in a fixed order and the first match wins: a leading G, a leading M, the
// last "#<_", the last "#<", then a leading "#". Input that matches none gives gcrNone with no
// entries. The tests use an upper-cased copy, so "g0" picks the G words, while the kept input
// stays as typed.
TGCodeCompletionChoice GCodeCompletionChoose(const QString& CurrentInput) {
    TGCodeCompletionChoice Choice;
    Choice.Input = CurrentInput;
    const QString S = CurrentInput.toUpper();
    if (S.startsWith(u'G')) {
        Choice.Rule = gcrGWords;
        AddCodes(Choice.Entries, kGWords);
        // The sample is measured in the list font to give the code column its width. Ten
        // characters fit the longest code, "G100 P1000".
        Choice.CodeColumnSample = QStringLiteral("XXXXXXXXXX  ");
    } else if (S.startsWith(u'M')) {
        Choice.Rule = gcrMWords;
        AddCodes(Choice.Entries, kMWords);
        Choice.CodeColumnSample = QStringLiteral("XXXX  ");
    } else if (const int At = LastPos(QStringLiteral("#<_"), S); At >= 1) {
        Choice.Rule = gcrMacroArguments;
        Choice.CutPosition = At;
        Choice.Input = CurrentInput.mid(At - 1);
        AddArguments(Choice.Entries);
    } else if (const int At = LastPos(QStringLiteral("#<"), S); At >= 1) {
        Choice.Rule = gcrSystemNames;
        Choice.CutPosition = At;
        Choice.Input = CurrentInput.mid(At - 1);
        for (const std::span<const char* const> Table : kSystemNames)
            for (const char* Name : Table)
                Choice.Entries.push_back({QString(), QString::fromLatin1(Name),
                                          QStringLiteral("#<%1>").arg(QLatin1StringView(Name))});
        AddArguments(Choice.Entries);
    } else if (S.startsWith(u'#')) {
        Choice.Rule = gcrGroups;
        for (const TGCodeCompletionPlain& P : kGroups)
            Choice.Entries.push_back(
                {QString(), QString::fromLatin1(P.Display), QString::fromLatin1(P.Insert)});
    }
    return Choice;
}

// Walks back from the caret over characters that do not end the input. "G01 X[#<_" gives "#<_", a
// line with no ending character gives the whole line, and a line ending in a blank gives an empty
// string.
QString GCodeCompletionCurrentInput(QStringView LineBeforeCaret) {
    qsizetype Start = LineBeforeCaret.size();
    while (Start > 0 && !GCodeCompletionEndsInput(LineBeforeCaret[Start - 1]))
        --Start;
    return LineBeforeCaret.sliced(Start).toString();
}

// Returns indices into Entries rather than copies, so list rows map back to entries. An empty
// Input keeps every entry, and the case of the input does not matter: "#<SYS." matches
// "#<sys.version.major>".
std::vector<int> GCodeCompletionFilter(const std::vector<TGCodeCompletionEntry>& Entries,
                                       const QString& Input) {
    std::vector<int> Shown;
    for (int I = 0; I < int(Entries.size()); ++I)
        if (Entries[I].Insert.startsWith(Input, Qt::CaseInsensitive))
            Shown.push_back(I);
    return Shown;
}
