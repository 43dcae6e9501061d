/*
 * Prepares the compiler before a run. CompilerOptions turns program settings and board settings
 * into a list of typed options, and CompilerNamedParameters expands the tables below into named
 * parameters for each axis and for the machine. SetCompilerOptions and SetCompilerNamedParameters
 * send the items to the core library in list order and stop at the first nonzero result.
 * PrepareCompilerParameters writes numbered parameters from a board snapshot, and
 * CompilerFirstToolIDInUse picks the starting tool. The remaining helpers build macro folders,
 * numbered file names and a hex dump of a canon buffer.
 */
#include "osCompilerSetup.h"

#include "osAtomicFile.h"
#include "osCNCCoreLibrary.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"
#include "osProgramsLog.h"
#include "osSysUtils.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <QDir>
#include <QFileInfo>

namespace {

// Words per block. The same constant is sent as "canon:block_size" and used to split the dump into
// blocks, so the two always agree.
constexpr int32_t CanonDumpBlockWords = 94;

// Both overloads read 0 when no controller settings are given. Options derived from them then fall
// to their off values: for example, enable_tool_change and the locking indexers become false.
int32_t Setting(const TControllerSettings* Settings, const QString& Name) {
    return Settings ? Settings->GetValueByName(QStringView(Name)) : 0;
}

int32_t Setting(const TControllerSettings* Settings, const char* Name) {
    return Settings ? Settings->GetValueByName(std::string_view(Name)) : 0;
}

TCompilerOption Bool(const char* Name, bool Value) {
    return {QString::fromLatin1(Name), cokBoolean, Value ? 1.0 : 0.0};
}

// The value is truncated to 32 bits before being stored as a double, so anything outside the
// int32_t range wraps. -1 passes through unchanged.
TCompilerOption Int(const char* Name, int64_t Value) {
    return {QString::fromLatin1(Name), cokInteger, double(int32_t(Value))};
}

TCompilerOption Real(const char* Name, double Value) {
    return {QString::fromLatin1(Name), cokReal, Value};
}

// How a named parameter gets its value.
enum class TNamedSource : uint8_t {
    Constant,  // Value
    Setting,   // the board setting Key as stored
    SettingMm, // the board setting Key (micrometres) in millimetres
    RTCP,      // the RTCP parameter number Value
};

// Value holds the constant for Constant entries and the RTCP parameter number for RTCP entries.
// Key is read only for Setting and SettingMm, and is null elsewhere.
struct TNamedEntry {
    const char* Name;
    TNamedSource Source;
    const char* Key;
    double Value;
};

// NaN marks a value that is not known: probe.state.not_yet_executed, the positions
// PrepareCompilerParameters clears, and a plane that cannot be decided.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Used for math.infinity and as the restart distance limit for stop-point compiles.
constexpr double Inf = std::numeric_limits<double>::infinity();

// "%c" stands for the axis letter: lower case in the name, upper case in the key.
// clang-format off
constexpr TNamedEntry AxisEntries[] = {
    {"cnc.%c.type",    TNamedSource::Setting,   "%cAxisType",     0},
    {"cnc.%c.max_vel", TNamedSource::Setting,   "%cMaxVelocity",  0},
    {"cnc.%c.acc",     TNamedSource::Setting,   "%cAcceleration", 0},
    {"cnc.%c.min_lim", TNamedSource::SettingMm, "%cMinLimit",     0},
    {"cnc.%c.max_lim", TNamedSource::SettingMm, "%cMaxLimit",     0},
};

// These entries are added only for a, b and c, after the five common axis entries. For example,
// for 'b' the name "cnc.%c.origin_x" becomes "cnc.b.origin_x" and is read from "BAxisOriginX" in
// millimetres.
constexpr TNamedEntry RotaryAxisEntries[] = {
    {"cnc.%c.motion_mode",   TNamedSource::Setting,   "%cMotionMode",     0},
    {"cnc.%c.convention",    TNamedSource::Setting,   "%cAxisConvention", 0},
    {"cnc.%c.wrapped_rotary",TNamedSource::Setting,   "%cWrappedRotary",  0},
    {"cnc.%c.parallel_to",   TNamedSource::Setting,   "%cParallelTo",     0},
    {"cnc.%c.origin_mode",   TNamedSource::Setting,   "%cAxisOriginMode", 0},
    {"cnc.%c.origin_x",      TNamedSource::SettingMm, "%cAxisOriginX",    0},
    {"cnc.%c.origin_y",      TNamedSource::SettingMm, "%cAxisOriginY",    0},
    {"cnc.%c.origin_z",      TNamedSource::SettingMm, "%cAxisOriginZ",    0},
};

// d_x and h_x both read RTCP parameter 0, d_y and h_y parameter 1, and d_z and h_z parameter 2, so
// the rotary table and tilting head names share the first three numbers. j_x to j_z read 3 to 5.
constexpr TNamedEntry MachineEntries[] = {
    {"cnc.rotary_table.d_x",           TNamedSource::RTCP,      nullptr, 0},
    {"cnc.rotary_table.d_y",           TNamedSource::RTCP,      nullptr, 1},
    {"cnc.rotary_table.d_z",           TNamedSource::RTCP,      nullptr, 2},
    {"cnc.tilting_head.h_x",           TNamedSource::RTCP,      nullptr, 0},
    {"cnc.tilting_head.h_y",           TNamedSource::RTCP,      nullptr, 1},
    {"cnc.tilting_head.h_z",           TNamedSource::RTCP,      nullptr, 2},
    {"cnc.tilting_head.j_x",           TNamedSource::RTCP,      nullptr, 3},
    {"cnc.tilting_head.j_y",           TNamedSource::RTCP,      nullptr, 4},
    {"cnc.tilting_head.j_z",           TNamedSource::RTCP,      nullptr, 5},
    {"cnc.spindle.max_speed",          TNamedSource::Setting,   "SpindleMaxSpeed", 0},
    {"cnc.scan.laser.offset_x",        TNamedSource::SettingMm, "ScanLaserOffsetX", 0},
    {"cnc.scan.laser.offset_y",        TNamedSource::SettingMm, "ScanLaserOffsetY", 0},
    {"cnc.scan.laser.offset_z",        TNamedSource::SettingMm, "ScanLaserOffsetZ", 0},
    {"cnc.scan.laser.center_distance", TNamedSource::SettingMm, "ScanLaserMeasureCenter", 0},
};

// kinematics.model.rotary_table_ac to tilting_head_ab are 2 to 5, the same range CompilerOptions
// uses to turn on feature:enable_rtcp.
constexpr TNamedEntry ConstantEntries[] = {
    {"compile.mode_mdi",                         TNamedSource::Constant, nullptr, 1},
    {"compile.mode_macro",                       TNamedSource::Constant, nullptr, 2},
    {"compile.mode_program",                     TNamedSource::Constant, nullptr, 3},
    {"compile.mode_program_from_line",           TNamedSource::Constant, nullptr, 4},
    {"compile.mode_program_for_resume",          TNamedSource::Constant, nullptr, 5},
    {"compile.mode_program_for_resume_from_line",TNamedSource::Constant, nullptr, 6},
    {"compile.mode_program_for_analysis",        TNamedSource::Constant, nullptr, 7},
    {"kinematics.model.trivial",                 TNamedSource::Constant, nullptr, 0},
    {"kinematics.model.independent_rot_axes",    TNamedSource::Constant, nullptr, 1},
    {"kinematics.model.rotary_table_ac",         TNamedSource::Constant, nullptr, 2},
    {"kinematics.model.rotary_table_bc",         TNamedSource::Constant, nullptr, 3},
    {"kinematics.model.tilting_head_ca",         TNamedSource::Constant, nullptr, 4},
    {"kinematics.model.tilting_head_ab",         TNamedSource::Constant, nullptr, 5},
    {"axis.type.disabled",                       TNamedSource::Constant, nullptr, 0},
    {"axis.type.linear",                         TNamedSource::Constant, nullptr, 1},
    {"axis.type.rotary_free",                    TNamedSource::Constant, nullptr, 2},
    {"axis.type.rotary_head",                    TNamedSource::Constant, nullptr, 3},
    {"axis.type.rotary_table",                   TNamedSource::Constant, nullptr, 4},
    {"axis.type.gantry_1",                       TNamedSource::Constant, nullptr, 5},
    {"axis.type.gantry_2",                       TNamedSource::Constant, nullptr, 6},
    {"tool.type.generic",                        TNamedSource::Constant, nullptr, 0},
    {"tool.type.flat_end_mill",                  TNamedSource::Constant, nullptr, 1},
    {"tool.type.ball_nose_end_mill",             TNamedSource::Constant, nullptr, 2},
    {"tool.type.drill",                          TNamedSource::Constant, nullptr, 3},
    {"tool.type.probe",                          TNamedSource::Constant, nullptr, 4},
    {"tool.type.saw",                            TNamedSource::Constant, nullptr, 5},
    {"tool.type.plasma",                         TNamedSource::Constant, nullptr, 6},
    {"tool.type.drag_knife",                     TNamedSource::Constant, nullptr, 7},
    {"tool.type.lathe",                          TNamedSource::Constant, nullptr, 8},
    {"tool.type.laser",                          TNamedSource::Constant, nullptr, 9},
    {"tool.type.waterjet",                       TNamedSource::Constant, nullptr, 10},
    {"probe.state.succeed",                      TNamedSource::Constant, nullptr, 1},
    {"probe.state.not_tripped",                  TNamedSource::Constant, nullptr, -1},
    {"probe.state.already_tripped",              TNamedSource::Constant, nullptr, -2},
    {"probe.state.not_yet_executed",             TNamedSource::Constant, nullptr, NaN},
    {"wait_input.low",                           TNamedSource::Constant, nullptr, 0},
    {"wait_input.high",                          TNamedSource::Constant, nullptr, 1},
    {"wait_input.fall",                          TNamedSource::Constant, nullptr, 2},
    {"wait_input.rise",                          TNamedSource::Constant, nullptr, 3},
    {"wait_input.immediate",                     TNamedSource::Constant, nullptr, 4},
    {"wait_input.alarm_low",                     TNamedSource::Constant, nullptr, 10},
    {"wait_input.alarm_high",                    TNamedSource::Constant, nullptr, 11},
    {"wait_input.alarm_fall",                    TNamedSource::Constant, nullptr, 12},
    {"wait_input.alarm_rise",                    TNamedSource::Constant, nullptr, 13},
    {"wait_input.success",                       TNamedSource::Constant, nullptr, 0},
    {"wait_input.failure",                       TNamedSource::Constant, nullptr, 1},
    {"pick_place.mode_pick",                     TNamedSource::Constant, nullptr, 1},
    {"pick_place.mode_place",                    TNamedSource::Constant, nullptr, 2},
    {"pick_place.mode_place_pick",               TNamedSource::Constant, nullptr, 3},
};
// clang-format on

constexpr char Axes[] = "xyzabcuvw";

// Replaces every "%c", so "cnc.%c.acc" with 'y' gives "cnc.y.acc".
QString WithAxis(const char* Pattern, char Letter) {
    QString text = QString::fromLatin1(Pattern);
    text.replace(QLatin1String("%c"), QString(QLatin1Char(Letter)));
    return text;
}

// An Axis of 0 marks a machine or constant entry, whose name and key are used as written. Without
// settings, both Setting and RTCP entries read 0.
void AddEntry(std::vector<TCompilerNamedParameter>& Out, const TNamedEntry& Entry, char Axis,
              const TControllerSettings* Settings) {
    const QString name = Axis ? WithAxis(Entry.Name, Axis) : QString::fromLatin1(Entry.Name);
    double value = Entry.Value;
    switch (Entry.Source) {
    case TNamedSource::Constant:
        break;
    case TNamedSource::Setting:
    case TNamedSource::SettingMm: {
        // The key takes the upper-case letter while the name keeps the lower-case one: 'b' - 'a' +
        // 'A' gives 'B'.
        const char upper = char(Axis ? Axis - 'a' + 'A' : 0);
        const int32_t raw =
            Axis ? Setting(Settings, WithAxis(Entry.Key, upper)) : Setting(Settings, Entry.Key);
        // A SettingMm raw value of 12500 becomes 12.5. Setting values are stored as read.
        value = Entry.Source == TNamedSource::SettingMm ? raw / 1000.0 : double(raw);
        break;
    }
    case TNamedSource::RTCP:
        value = Settings ? Settings->GetRTCPParameters(int(Entry.Value)) : 0;
        break;
    }
    // Names are lowercased before being stored, so the name tables may use any case.
    Out.push_back({name.toLower(), value});
}

} // namespace

// The NextStep variant sends only three options: external data on, the caller's first command id,
// and -1 as the last command id. All other variants send the full list.
std::vector<TCompilerOption> CompilerOptions(TCompilerOptionsVariant Variant,
                                             const TCompilerOptionInputs& In) {
    if (Variant == cov_NextStep)
        return {Bool("enable_external_data_handling", true), Int("forced_first_cmd_id", In.FirstCmdId),
                Int("forced_last_cmd_id", -1)};

    // Only the stop-point variant turns on external data, forces the caller's last command id and
    // raises the restart distance limit to infinity. Every other full variant sends -1 and the
    // program's own limit.
    const bool stop = Variant == cov_StopPoint;
    const TControllerSettings* s = In.ControllerSettings;
    // When no program settings are given, a default-constructed TProgramSettings is used, owned
    // here until its values have been copied into the list.
    std::unique_ptr<TProgramSettings> defaults;
    if (!In.ProgramSettings)
        defaults = std::make_unique<TProgramSettings>();
    const TProgramSettings& p = In.ProgramSettings ? *In.ProgramSettings : *defaults;
    // A tool change type of 1 enables both tool change and the user tool-change subprogram, and 2
    // enables tool change alone; other values enable neither. A kinematics model of 2 to 5 turns
    // on RTCP.
    const int32_t toolChange = Setting(s, "ToolChangeType");
    const int32_t kinematics = Setting(s, "KinematicsModel");
    // A rotary axis counts as a locking indexer when its motion-mode setting is 1. HomingPosition
    // indexes 0 to 5 feed X, Y, Z, A, B and C in that order.
    return {
        Int("cutter_compensation:option", int32_t(p.CutterCompensationOption)),
        Real("arc_radius_tol", p.ArcRadiusTolerance),
        Bool("g43_persistent", p.G43Persistent),
        Bool("g92_persistent", p.G92Persistent),
        Bool("origin_offset_persistent", p.OriginOffsetPersistent),
        Bool("g52_independent", p.G52Independent),
        Int("machine_type", Setting(s, "MachineType")),
        Int("infinite_loop_threshold", p.InfiniteLoopThreshold),
        Bool("A_locking_indexer", Setting(s, "AMotionMode") == 1),
        Bool("B_locking_indexer", Setting(s, "BMotionMode") == 1),
        Bool("C_locking_indexer", Setting(s, "CMotionMode") == 1),
        Bool("enable_tool_change", toolChange == 1 || toolChange == 2),
        Bool("enable_user_tool_change_subprogram", toolChange == 1),
        Bool("enable_user_pallet_shuttle_subprogram", In.HasPalletShuttleMacro),
        Bool("enable_start_subprogram", In.HasStartMacro),
        Bool("enable_restart_subprogram", In.HasRestartMacro),
        Bool("enable_external_data_handling", stop),
        Int("forced_first_cmd_id", In.FirstCmdId),
        Int("forced_last_cmd_id", stop ? int64_t(In.LastCmdId) : -1),
        Bool("enable_user_m_codes_arguments", p.EnableUserMCodesArguments),
        Bool("enable_user_g_codes_arguments", true),
        Bool("enable_random_tool_changer", Setting(s, "EnableRandomToolChanger") == 1),
        Int("restart:default_movement_mode", p.RestartDefaultMovementMode),
        Real("restart:first_movement_speed", p.RestartFirstMovementSpeed),
        Real("restart:max_distance", stop ? Inf : p.RestartMaxDistance),
        Bool("restart:force_tool_measurement", p.RestartForceToolMeasurement),
        Real("cutter_compensation:gouging_threshold", p.CutterCompensationGougingThreshold),
        Int("IO:input_number", 128),
        Int("IO:output_number", 128),
        Int("IO:analog_input_number", 16),
        Int("IO:analog_output_number", 16),
        Bool("feature:enable_rtcp", kinematics >= 2 && kinematics <= 5),
        Int("canon:block_size", CanonDumpBlockWords),
        Int("modal_macro_motion_type", p.ModalMacroMotionType),
        Bool("enable_thc_commands", true),
        Real("CNC.X.PostHomingPosition", In.HomingPosition[0]),
        Real("CNC.Y.PostHomingPosition", In.HomingPosition[1]),
        Real("CNC.Z.PostHomingPosition", In.HomingPosition[2]),
        Real("CNC.A.PostHomingPosition", In.HomingPosition[3]),
        Real("CNC.B.PostHomingPosition", In.HomingPosition[4]),
        Real("CNC.C.PostHomingPosition", In.HomingPosition[5]),
    };
}

// Each kind is sent as text built by the library helpers. An integer is truncated to int32_t
// first, and a boolean is true for any nonzero value. Returns the library's result, or -1 for a
// kind outside the three handled.
int32_t SetCompilerOption(const TCompilerOption& Option) {
    switch (Option.Kind) {
    case cokBoolean:
        return CompilerSetParameter(Option.Name, CompilerParameterKindBoolean,
                                    CompilerParameterBooleanText(Option.Value != 0));
    case cokInteger:
        return CompilerSetParameter(Option.Name, CompilerParameterKindInteger,
                                    CompilerParameterIntegerText(int32_t(Option.Value)));
    case cokReal:
        return CompilerSetParameter(Option.Name, CompilerParameterKindReal,
                                    CompilerParameterRealText(Option.Value));
    }
    return -1;
}

// Options are sent in list order. The first nonzero result is returned and the remaining options
// are not sent; an empty list returns 0.
int32_t SetCompilerOptions(const std::vector<TCompilerOption>& Options) {
    for (const TCompilerOption& o : Options)
        if (const int32_t result = SetCompilerOption(o); result != 0)
            return result;
    return 0;
}

std::vector<TCompilerNamedParameter> CompilerNamedParameters(const TCompilerNamedParameterInputs& In) {
    const TControllerSettings* s = In.ControllerSettings;
    // sys.ui.units_mode is 20 for inch units and 21 for any other mode. math.min is the smallest
    // positive normalised double, not the most negative one. math.to_mm is 25.4 and math.to_in is
    // its reciprocal.
    std::vector<TCompilerNamedParameter> out = {
        {QStringLiteral("sys.version.major"), double(In.Version.Major)},
        {QStringLiteral("sys.version.minor"), double(In.Version.Minor)},
        {QStringLiteral("sys.version.release"), double(In.Version.Release)},
        {QStringLiteral("sys.version.build"), double(In.Version.Build)},
        {QStringLiteral("sys.customer_id"), 0},
        {QStringLiteral("sys.interface_level"), 12},
        {QStringLiteral("sys.ui.units_mode"), In.UnitsMode == unmdINCH ? 20.0 : 21.0},
        {QStringLiteral("math.max"), std::numeric_limits<double>::max()},
        {QStringLiteral("math.min"), std::numeric_limits<double>::min()},
        {QStringLiteral("math.nan"), NaN},
        {QStringLiteral("math.infinity"), Inf},
        {QStringLiteral("math.neg_infinity"), -Inf},
        {QStringLiteral("math.e"), std::numbers::e},
        {QStringLiteral("math.pi"), std::numbers::pi},
        {QStringLiteral("math.ln_2"), std::numbers::ln2},
        {QStringLiteral("math.ln_10"), std::numbers::ln10},
        {QStringLiteral("math.ln_pi"), std::log(std::numbers::pi)},
        {QStringLiteral("math.to_mm"), 25.4},
        {QStringLiteral("math.to_in"), 1 / 25.4},
        {QStringLiteral("math.to_rad"), std::numbers::pi / 180},
        {QStringLiteral("math.to_deg"), 180 / std::numbers::pi},
        {QStringLiteral("cnc.compile.mode"), double(In.Mode)},
        {QStringLiteral("cnc.compile.line"), double(In.Line)},
        {QStringLiteral("cnc.machine_type"), double(Setting(s, "MachineType"))},
        {QStringLiteral("cnc.kinematics_model"), double(Setting(s, "KinematicsModel"))},
    };
    // Axes follow the order x, y, z, a, b, c, u, v, w, with the rotary entries added only for a, b
    // and c. That gives 9 × 5 + 3 × 8 = 69 axis parameters, followed by the machine entries and
    // then the constants.
    for (const char* axis = Axes; *axis; ++axis) {
        for (const TNamedEntry& e : AxisEntries)
            AddEntry(out, e, *axis, s);
        if (*axis == 'a' || *axis == 'b' || *axis == 'c')
            for (const TNamedEntry& e : RotaryAxisEntries)
                AddEntry(out, e, *axis, s);
    }
    for (const TNamedEntry& e : MachineEntries)
        AddEntry(out, e, 0, s);
    for (const TNamedEntry& e : ConstantEntries)
        AddEntry(out, e, 0, s);
    return out;
}

// Names are lowercased again here, so a list built by the caller in mixed case still reaches the
// library in lower case. The first nonzero result stops the loop and is returned.
int32_t SetCompilerNamedParameters(const std::vector<TCompilerNamedParameter>& Parameters) {
    for (const TCompilerNamedParameter& p : Parameters)
        if (const int32_t result = CompilerSetGcodeNamedParameter(p.Name.toLower(), 1, p.Value); result != 0)
            return result;
    return 0;
}

// PartProgram uses the program file's folder, and a blank file name gives no folder. UserDefined
// uses the given path, and Disabled gives none. An empty result means there is no macro folder.
QString CompilerUserMacroFolder(TUserMacroPathMode Mode, const QString& ProgramFileName,
                                const QString& UserMacroPath) {
    QString folder;
    switch (Mode) {
    case umpm_PartProgram:
        // QFileInfo gives "." for a bare name such as "part.ngc", so that case ends as "./".
        folder = ProgramFileName.trimmed().isEmpty() ? QString() : QFileInfo(ProgramFileName).path();
        break;
    case umpm_UserDefined:
        folder = UserMacroPath;
        break;
    case umpm_Disabled:
        break;
    }
    folder = folder.trimmed();
    if (folder.isEmpty())
        return folder;
    // Trailing slashes collapse to one, and one is added when missing. "C:/macros//" and
    // "C:/macros" both give "C:/macros/", while "/" stays "/".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Parameter 5220 takes the board's origin only when origins persist and the board is connected;
// otherwise the stored value stays.
void PrepareCompilerParameters(TNGCParameters& P, TCompileMode Mode, bool OriginOffsetPersistent,
                               const TCompilerBoardSnapshot& Board) {
    if (OriginOffsetPersistent && Board.Connected)
        P.SetValue(5220, Board.OriginID);

    // The three restart modes continue from the machine position, so they get the raw position in
    // 5081 to 5086. Other modes get the position relative to the active coordinate system in 5001
    // to 5006, and 5081 to 5086 are set to NaN.
    const bool restart = Mode == cmmd_ProgramFromLine || Mode == cmmd_ProgramForResume ||
                         Mode == cmmd_ProgramForResumeFromLine;
    for (int axis = 0; axis < 6; ++axis) {
        // Board positions are divided by 1000, as for the SettingMm entries. GetCoordSystemIndex
        // takes axes numbered from 1. For example, a position of 25000 with an offset of 5 stores
        // 20 in 5001.
        const double position = Board.TCPPosition[axis] / 1000.0;
        if (restart) {
            P.SetValue(5081 + axis, position);
        } else {
            P.SetValue(5001 + axis, position - P.GetValue(P.GetCoordSystemIndex(axis + 1)));
            P.SetValue(5081 + axis, NaN);
        }
    }

    // A plane in 5102 other than 17, 18 or 19, including NaN, falls back to 17 before the enabled
    // axes are checked.
    double plane = P.GetValue(5102);
    if (plane != 17 && plane != 18 && plane != 19)
        plane = 17;
    // With X, Y and Z all enabled, the program's plane stays. With exactly two enabled, the plane
    // is forced to the pair, so X and Z give 18. With fewer than two, no plane fits and 5102 gets
    // NaN.
    const bool x = Board.AxisEnabled[0], y = Board.AxisEnabled[1], z = Board.AxisEnabled[2];
    if (x && y && z) {
        // the program's plane stays
    } else if (x && y && !z) {
        plane = 17;
    } else if (x && z && !y) {
        plane = 18;
    } else if (y && z && !x) {
        plane = 19;
    } else {
        plane = NaN;
    }
    P.SetValue(5102, plane);

    // Spindle rotation 2 stores 3, rotation 3 stores 4, and anything else stores 5. Mist stores 7
    // or 9, and flood stores 8 or 9. A disconnected board stores the same values as everything
    // off.
    if (Board.Connected) {
        P.SetValue(5151, Board.SpindleRotation == 2 ? 3 : Board.SpindleRotation == 3 ? 4 : 5);
        P.SetValue(5153, Board.Mist ? 7 : 9);
        P.SetValue(5154, Board.Flood ? 8 : 9);
    } else {
        P.SetValue(5151, 5);
        P.SetValue(5153, 9);
        P.SetValue(5154, 9);
    }
}

// Fresh compiles take the board's tool unless the board state is disconnected. In that case they
// take parameter 5134 rounded to the nearest integer, or 0 when that value is NaN or infinite.
// Resume modes return true without writing Id, so the caller's value stays, and any other mode
// returns false.
bool CompilerFirstToolIDInUse(TCompileMode Mode, const TNGCParameters& P, const TCompilerBoardSnapshot& Board,
                              int32_t& Id) {
    switch (Mode) {
    case cmmd_MDI:
    case cmmd_Macro:
    case cmmd_Program:
    case cmmd_ProgramFromLine:
    case cmmd_ProgramForAnalysis: {
        if (!Board.StateDisconnected) {
            Id = Board.ToolIDInUse;
            return true;
        }
        const double stored = std::nearbyint(P.GetValue(5134));
        Id = std::isfinite(stored) ? int32_t(stored) : 0;
        return true;
    }
    case cmmd_ProgramForResume:
    case cmmd_ProgramForResumeFromLine:
        return true;
    default:
        return false;
    }
}

// Inserts a dash and the counter, padded to at least four digits, before the last extension, then
// increments Counter. "C:/out/part.ngc" with Counter 7 gives "C:/out/part-0007.ngc" and leaves
// Counter at 8, and a Counter of 12345 gives five digits. A blank name returns empty and leaves
// Counter unchanged.
QString GetNumberedFileName(const QString& FileName, int32_t& Counter) {
    if (FileName.trimmed().isEmpty())
        return QString();
    // Only '/' splits off the folder. With no slash, lastIndexOf gives -1, so the folder is empty
    // and the whole string is the name.
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = FileName.left(slash + 1);
    QString name = FileName.mid(slash + 1);
    QString ext;
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) {
        ext = name.mid(dot);
        name.truncate(dot);
    }
    // Concatenated, not formatted: a name may hold "%".
    const QString result =
        folder + name + QLatin1Char('-') + QStringLiteral("%1").arg(Counter, 4, 10, QLatin1Char('0')) + ext;
    ++Counter;
    return result;
}

// Writes a header every CanonDumpBlockWords words, numbered from 000000, then each word as eight
// upper-case hex digits, with every line ending in CRLF. A negative word shows its
// two's-complement bits, so -1 gives FFFFFFFF. A null buffer or a Count of 0 or less gives no
// text.
QByteArray CanonBufferDumpText(const int32_t* Buffer, int32_t Count) {
    QString text;
    for (int32_t i = 0; Buffer && i < Count; ++i) {
        if (i % CanonDumpBlockWords == 0)
            text += QStringLiteral("==== block %1 ====\r\n")
                        .arg(i / CanonDumpBlockWords, 6, 10, QLatin1Char('0'));
        text += QStringLiteral("%1\r\n").arg(uint32_t(Buffer[i]), 8, 16, QLatin1Char('0')).toUpper();
    }
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Each UTF-16 code unit is written low byte first, giving little-endian UTF-16 with no
    // byte-order mark.
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Returns the written file's name, or an empty string when the folder is missing, no unique name
// is found, the write fails or anything throws. Exceptions are logged here and not passed on.
QString DumpCanonBuffer(const QString& Folder, const int32_t* Buffer, int32_t Count) {
    try {
        QString fileName;
        if (!QDir(Folder).exists() ||
            !GetUniqueFileName(Folder, QStringLiteral("data"), QStringLiteral("txt"), false, fileName))
            return QString();
        if (!WriteFileAtomic(fileName, CanonBufferDumpText(Buffer, Count)))
            return QString();
        return fileName;
    } catch (...) {
        qCWarning(lcPrograms).noquote() << "DumpCanonBuffer:" << CurrentExceptionText();
        return QString();
    }
}
