// What the compiler is told before a compile call: options, named parameters, the
// macro folder, the board-dependent parameters, log names and the canonical dump.
#include "FakeCNCManager.h"
#include "FakeCoreLibrary.h"
#include "osCompilerSetup.h"
#include "osControllerSettings.h"
#include "osHashUtils.h"
#include "osICNCManager.h"
#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osSysUtils.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {

// Folder of stored expected outputs, fixed at compile time by the ZC_PROGRAMS_TEST_DATA macro.
const QString kData = QStringLiteral(ZC_PROGRAMS_TEST_DATA);
// Marks an unset input and an expected NaN in the tables. Such cells are compared with std::isnan,
// since NaN never equals itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One SetParameter call as the fake recorded it: the option name, the kind number and the value
// text.
struct SentOption {
    std::string name;
    int kind;
    QByteArray text;
};

// Keeps only SetParameter calls, in call order, so block order and length can be checked; calls of
// any other name are dropped.
std::vector<SentOption> SentOptions(const TFakeCoreLibrary& fake) {
    std::vector<SentOption> out;
    for (const auto& c : fake.Calls)
        if (c.Name == "SetParameter")
            out.push_back({c.Texts[0].toStdString(), int(c.Numbers[0]), c.Texts[1]});
    return out;
}

// Returns the first option of that name, or null. The pointer points into sent and is valid only
// as long as sent lives.
const SentOption* FindOption(const std::vector<SentOption>& sent, const std::string& name) {
    const auto it =
        std::find_if(sent.begin(), sent.end(), [&](const SentOption& o) { return o.name == name; });
    return it == sent.end() ? nullptr : &*it;
}

// The first-step block as sent, with the kind letter of each option.
// clang-format off
const std::pair<const char*, char> kFirstStepOptions[] = {
    {"cutter_compensation:option", 'I'}, {"arc_radius_tol", 'R'}, {"g43_persistent", 'B'},
    {"g92_persistent", 'B'}, {"origin_offset_persistent", 'B'}, {"g52_independent", 'B'},
    {"machine_type", 'I'}, {"infinite_loop_threshold", 'I'}, {"A_locking_indexer", 'B'},
    {"B_locking_indexer", 'B'}, {"C_locking_indexer", 'B'}, {"enable_tool_change", 'B'},
    {"enable_user_tool_change_subprogram", 'B'}, {"enable_user_pallet_shuttle_subprogram", 'B'},
    {"enable_start_subprogram", 'B'}, {"enable_restart_subprogram", 'B'},
    {"enable_external_data_handling", 'B'}, {"forced_first_cmd_id", 'I'}, {"forced_last_cmd_id", 'I'},
    {"enable_user_m_codes_arguments", 'B'}, {"enable_user_g_codes_arguments", 'B'},
    {"enable_random_tool_changer", 'B'}, {"restart:default_movement_mode", 'I'},
    {"restart:first_movement_speed", 'R'}, {"restart:max_distance", 'R'},
    {"restart:force_tool_measurement", 'B'}, {"cutter_compensation:gouging_threshold", 'R'},
    {"IO:input_number", 'I'}, {"IO:output_number", 'I'}, {"IO:analog_input_number", 'I'},
    {"IO:analog_output_number", 'I'}, {"feature:enable_rtcp", 'B'}, {"canon:block_size", 'I'},
    {"modal_macro_motion_type", 'I'}, {"enable_thc_commands", 'B'},
    {"CNC.X.PostHomingPosition", 'R'}, {"CNC.Y.PostHomingPosition", 'R'}, {"CNC.Z.PostHomingPosition", 'R'},
    {"CNC.A.PostHomingPosition", 'R'}, {"CNC.B.PostHomingPosition", 'R'}, {"CNC.C.PostHomingPosition", 'R'},
};
// clang-format on

int KindOf(char letter) {
    return letter == 'B'   ? CompilerParameterKindBoolean
           : letter == 'I' ? CompilerParameterKindInteger
                           : CompilerParameterKindReal;
}

// Settings for the option tests. in points at this fixture's own program and board members, so it
// is valid only while the fixture lives.
struct OptionsFixture {
    TProgramSettings program;
    TControllerSettings board;
    TCompilerOptionInputs in;

    OptionsFixture() {
        program.CutterCompensationOption = ccopNormal;
        program.ArcRadiusTolerance = 1500.5;
        program.RestartFirstMovementSpeed = 2.0;
        // Seven decimals make the sent text show rounding to six significant digits: "0.123457".
        program.RestartMaxDistance = 0.1234567;
        program.G92Persistent = true;
        program.G43Persistent = false;
        program.InfiniteLoopThreshold = 5000;
        program.CutterCompensationGougingThreshold = 3;
        // Under these board values the test expects machine_type 2, B_locking_indexer 1 with A at
        // 0, enable_tool_change 1 and feature:enable_rtcp 1.
        board.SetValueByName(std::string_view("MachineType"), 2);
        board.SetValueByName(std::string_view("BMotionMode"), 1);
        board.SetValueByName(std::string_view("ToolChangeType"), 2);
        board.SetValueByName(std::string_view("KinematicsModel"), 3);
        in.ProgramSettings = &program;
        in.ControllerSettings = &board;
        in.FirstCmdId = 17;
        // The first step still sends forced_last_cmd_id as -1; only the stop-point block sends
        // 930.
        in.LastCmdId = 930;
        // Expected as enable_start_subprogram 1, while the restart subprogram stays 0.
        in.HasStartMacro = true;
        // Index 0 is X, sent as CNC.X.PostHomingPosition "-12.25".
        in.HomingPosition[0] = -12.25;
        // C's position is left as NaN. The count check still requires its option to be sent in its
        // place.
        in.HomingPosition[5] = kNaN;
    }
};

// Checks the whole first-step block's order and kinds against the table, then the texts of a
// chosen subset.
TEST(CompilerOptions, FirstStepOrderKindsAndTexts) {
    OptionsFixture f;
    TFakeCoreLibrary fake;
    ASSERT_EQ(SetCompilerOptions(CompilerOptions(cov_FirstStep, f.in)), 0);
    const auto sent = SentOptions(fake);
    // Equal counts are asserted before the loop, so indexing kFirstStepOptions by i stays in
    // range.
    ASSERT_EQ(sent.size(), std::size(kFirstStepOptions));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].name, kFirstStepOptions[i].first) << i;
        EXPECT_EQ(sent[i].kind, KindOf(kFirstStepOptions[i].second)) << sent[i].name;
    }
    // Reals drop trailing zeros ("2" for 2.0), and booleans are "0" or "1". Options the fixture
    // leaves alone, such as the IO counts and canon:block_size, must come out with the texts
    // listed.
    const std::pair<const char*, const char*> texts[] = {
        {"cutter_compensation:option", "2"},
        {"arc_radius_tol", "1500.5"},
        {"restart:first_movement_speed", "2"},
        {"restart:max_distance", "0.123457"},
        {"g43_persistent", "0"},
        {"g92_persistent", "1"},
        {"machine_type", "2"},
        {"infinite_loop_threshold", "5000"},
        {"A_locking_indexer", "0"},
        {"B_locking_indexer", "1"},
        {"enable_tool_change", "1"},
        {"enable_user_tool_change_subprogram", "0"},
        {"enable_start_subprogram", "1"},
        {"enable_restart_subprogram", "0"},
        {"enable_external_data_handling", "0"},
        {"forced_first_cmd_id", "17"},
        {"forced_last_cmd_id", "-1"},
        {"enable_user_g_codes_arguments", "1"},
        {"cutter_compensation:gouging_threshold", "3"},
        {"IO:input_number", "128"},
        {"IO:analog_output_number", "16"},
        {"feature:enable_rtcp", "1"},
        {"canon:block_size", "94"},
        {"enable_thc_commands", "1"},
        {"CNC.X.PostHomingPosition", "-12.25"},
    };
    // ASSERT stops at a missing option, so the dereference in the next check never meets null.
    for (const auto& [name, text] : texts) {
        const SentOption* o = FindOption(sent, name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->text, QByteArray(text)) << name;
    }
}

// The next step resends only the three command-id options, with external data handling on and the
// last id still -1. The stop point repeats the whole first-step block with external data on, the
// real last id 930 and restart:max_distance as INF; other values stay as in the first step.
TEST(CompilerOptions, NextStepAndStopPointVariants) {
    OptionsFixture f;
    {
        // A fresh fake in each block means each recording starts empty.
        TFakeCoreLibrary fake;
        ASSERT_EQ(SetCompilerOptions(CompilerOptions(cov_NextStep, f.in)), 0);
        const auto sent = SentOptions(fake);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0].name, "enable_external_data_handling");
        EXPECT_EQ(sent[0].text, QByteArray("1"));
        EXPECT_EQ(sent[1].name, "forced_first_cmd_id");
        EXPECT_EQ(sent[1].text, QByteArray("17"));
        EXPECT_EQ(sent[2].name, "forced_last_cmd_id");
        EXPECT_EQ(sent[2].text, QByteArray("-1"));
    }
    {
        TFakeCoreLibrary fake;
        ASSERT_EQ(SetCompilerOptions(CompilerOptions(cov_StopPoint, f.in)), 0);
        const auto sent = SentOptions(fake);
        ASSERT_EQ(sent.size(), std::size(kFirstStepOptions));
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].name, kFirstStepOptions[i].first) << i;
        EXPECT_EQ(FindOption(sent, "enable_external_data_handling")->text, QByteArray("1"));
        EXPECT_EQ(FindOption(sent, "forced_last_cmd_id")->text, QByteArray("930"));
        EXPECT_EQ(FindOption(sent, "restart:max_distance")->text, QByteArray("INF"));
        EXPECT_EQ(FindOption(sent, "arc_radius_tol")->text, QByteArray("1500.5"));
    }
}

TEST(CompilerOptions, FirstRefusalEndsTheBlock) {
    OptionsFixture f;
    TFakeCoreLibrary fake;
    // A nonzero fake result counts as a refusal. SetCompilerOptions returns it unchanged and sends
    // nothing after the first option.
    fake.Result = 7;
    EXPECT_EQ(SetCompilerOptions(CompilerOptions(cov_FirstStep, f.in)), 7);
    EXPECT_EQ(fake.CountCalls("SetParameter"), 1);
}

// Returns the value of the first entry of that name. A missing name adds a non-fatal failure and
// returns NaN, which then fails any EXPECT_EQ it feeds.
double ValueOf(const std::vector<TCompilerNamedParameter>& list, const char* name) {
    for (const auto& p : list)
        if (p.Name == QLatin1String(name))
            return p.Value;
    ADD_FAILURE() << "missing " << name;
    return kNaN;
}

// Board values are given in thousandths: WMaxLimit 123456 becomes 123.456, XMinLimit -2500 becomes
// -2.5 and CAxisOriginZ 7500 becomes 7.5. RTCP entry 1 (11.5) feeds both rotary_table.d_y and
// tilting_head.h_y, and entry 4 (-3.25) feeds tilting_head.j_y.
TEST(CompilerNamedParameters, OrderSourcesAndConstants) {
    TControllerSettings board;
    board.SetValueByName(std::string_view("BMotionMode"), 2);
    board.SetValueByName(std::string_view("AMotionMode"), 1);
    board.SetValueByName(std::string_view("WMaxLimit"), 123456);
    board.SetValueByName(std::string_view("XMinLimit"), -2500);
    board.SetValueByName(std::string_view("CAxisOriginZ"), 7500);
    board.SetValueByName(std::string_view("KinematicsModel"), 4);
    board.SetRTCPParameters(1, 11.5);
    board.SetRTCPParameters(4, -3.25);
    TCompilerNamedParameterInputs in;
    in.Version.Major = 3;
    in.Version.Build = 77;
    // Inch gives 20 below, and millimetres give 21 at the end of the test.
    in.UnitsMode = unmdINCH;
    // Expected as cnc.compile.mode 4, with the line sent as cnc.compile.line.
    in.Mode = cmmd_ProgramFromLine;
    in.Line = 42;
    in.ControllerSettings = &board;
    const auto list = CompilerNamedParameters(in);

    // Every axis in turn, x to w, the rotary ones with their eight extra entries.
    std::vector<QString> axisOrder;
    // Collects only cnc.<axis>.type names, one per axis, to check the axis order.
    for (const auto& p : list)
        if (p.Name.startsWith(QLatin1String("cnc.")) && p.Name.endsWith(QLatin1String(".type")))
            axisOrder.push_back(p.Name);
    const std::vector<QString> expectedAxes = {"cnc.x.type", "cnc.y.type", "cnc.z.type",
                                               "cnc.a.type", "cnc.b.type", "cnc.c.type",
                                               "cnc.u.type", "cnc.v.type", "cnc.w.type"};
    EXPECT_EQ(axisOrder, expectedAxes);
    // Gives the index of the first entry of that name, or the list size when it is absent. A
    // missing name therefore fails the adjacency checks instead of crashing.
    const auto at = [&](const char* name) {
        return std::find_if(list.begin(), list.end(),
                            [&](const auto& p) { return p.Name == QLatin1String(name); }) -
               list.begin();
    };
    EXPECT_EQ(list.front().Name, QStringLiteral("sys.version.major"));
    EXPECT_EQ(list.back().Name, QStringLiteral("pick_place.mode_place_pick"));
    // Rotary axes carry motion_mode after max_lim and end with origin_z, so the next axis's type
    // follows b.origin_z and c.origin_z.
    EXPECT_EQ(at("cnc.b.motion_mode"), at("cnc.b.max_lim") + 1);
    EXPECT_EQ(at("cnc.c.type"), at("cnc.b.origin_z") + 1);
    EXPECT_EQ(at("cnc.u.type"), at("cnc.c.origin_z") + 1);
    // The rotary-table entries follow the last axis, and compile.mode_mdi follows the scan-laser
    // entry; this pins the block order around the axes.
    EXPECT_EQ(at("cnc.rotary_table.d_x"), at("cnc.w.max_lim") + 1);
    EXPECT_EQ(at("compile.mode_mdi"), at("cnc.scan.laser.center_distance") + 1);
    // The linear u axis has five entries and none of the rotary extras.
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const auto& p) { return p.Name.startsWith(QLatin1String("cnc.u.")); }),
              5);
    for (const auto& p : list)
        EXPECT_EQ(p.Name, p.Name.toLower());

    // Exact comparison works because each expected value is computed the same way the list must
    // hold it, for example 1 / 25.4 for math.to_in.
    const std::pair<const char*, double> values[] = {
        {"sys.version.major", 3},
        {"sys.version.build", 77},
        {"sys.interface_level", 12},
        {"sys.ui.units_mode", 20},
        {"cnc.compile.mode", 4},
        {"cnc.compile.line", 42},
        {"cnc.kinematics_model", 4},
        {"cnc.a.motion_mode", 1},
        {"cnc.b.motion_mode", 2},
        {"cnc.w.max_lim", 123.456},
        {"cnc.x.min_lim", -2.5},
        {"cnc.c.origin_z", 7.5},
        {"cnc.rotary_table.d_y", 11.5},
        {"cnc.tilting_head.h_y", 11.5},
        {"cnc.tilting_head.j_y", -3.25},
        {"math.max", 1.7976931348623157e308},
        {"math.min", 2.2250738585072014e-308},
        {"math.infinity", std::numeric_limits<double>::infinity()},
        {"math.neg_infinity", -std::numeric_limits<double>::infinity()},
        {"math.to_in", 1 / 25.4},
        {"math.to_deg", 180 / std::numbers::pi},
        {"math.ln_pi", 1.1447298858494002},
        {"compile.mode_program_for_analysis", 7},
        {"axis.type.gantry_2", 6},
        {"tool.type.waterjet", 10},
        {"probe.state.already_tripped", -2},
        {"wait_input.alarm_rise", 13},
        {"wait_input.failure", 1},
    };
    for (const auto& [name, value] : values)
        EXPECT_EQ(ValueOf(list, name), value) << name;
    // NaN-valued entries need isnan, since EXPECT_EQ against NaN always fails.
    EXPECT_TRUE(std::isnan(ValueOf(list, "math.nan")));
    EXPECT_TRUE(std::isnan(ValueOf(list, "probe.state.not_yet_executed")));

    // Only the units mode changes; rebuilding from the same inputs gives 21 for millimetres.
    in.UnitsMode = unmdMM;
    EXPECT_EQ(ValueOf(CompilerNamedParameters(in), "sys.ui.units_mode"), 21);
}

// Each parameter goes in its own call, in list order, with type 1 in Numbers[0] and the value in
// Numbers[1]. A refusal of 9 is returned and stops the list after the first call.
TEST(CompilerNamedParameters, SentInOrderAndEndedByTheFirstRefusal) {
    const std::vector<TCompilerNamedParameter> list = {{"sys.a", 1.5}, {"sys.b", -2}, {"sys.c", 3}};
    {
        TFakeCoreLibrary fake;
        EXPECT_EQ(SetCompilerNamedParameters(list), 0);
        ASSERT_EQ(fake.Calls.size(), 3u);
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(fake.Calls[i].Texts[0], list[i].Name.toLatin1());
            EXPECT_EQ(fake.Calls[i].Numbers[0], 1.0); // type
            EXPECT_EQ(fake.Calls[i].Numbers[1], list[i].Value);
        }
    }
    {
        TFakeCoreLibrary fake;
        fake.Result = 9;
        EXPECT_EQ(SetCompilerNamedParameters(list), 9);
        EXPECT_EQ(fake.Calls.size(), 1u);
    }
}

// Part-program mode takes the program's folder with a trailing slash, and nothing for an empty
// program. User-defined mode trims spaces and leaves exactly one trailing slash, with blank text
// giving nothing. Disabled mode gives nothing whatever the paths.
TEST(CompilerUserMacroFolder, ByMode) {
    const struct {
        TUserMacroPathMode mode;
        const char* program;
        const char* user;
        const char* folder;
    } cases[] = {
        {umpm_PartProgram, "/jobs/part/a.ngc", "/macros", "/jobs/part/"},
        {umpm_PartProgram, "", "/macros", ""},
        {umpm_UserDefined, "/jobs/a.ngc", "  /macros/user  ", "/macros/user/"},
        {umpm_UserDefined, "/jobs/a.ngc", "/macros/user//", "/macros/user/"},
        {umpm_UserDefined, "/jobs/a.ngc", "", ""},
        {umpm_UserDefined, "/jobs/a.ngc", "   ", ""},
        {umpm_Disabled, "/jobs/a.ngc", "/macros", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompilerUserMacroFolder(c.mode, QString::fromUtf8(c.program), QString::fromUtf8(c.user)),
                  QString::fromUtf8(c.folder))
            << int(c.mode) << " " << c.program << " " << c.user;
}

// Coordinate system 1 (G54) with X offset 100 mm; the machine at X 150 mm.
struct BoardFixture {
    TNGCParameters p;
    TCompilerBoardSnapshot board;
    BoardFixture() {
        // 5220 holds the active coordinate system, as the persistent-origin test shows when the
        // board's origin replaces it.
        p.SetValue(5220, 1);
        // GetCoordSystemIndex(1) is system 1's X offset; the next system's X lies 20 further on.
        p.SetValue(p.GetCoordSystemIndex(1), 100);
        // Stale values, so each check shows whether the call overwrote them or left them alone.
        p.SetValue(5001, -1);
        p.SetValue(5081, -2);
        board.Connected = true;
        board.StateDisconnected = false;
        // Positions are in thousandths: 150000 is X 150 and -2500 is Z -2.5, as the expected 5081
        // and 5003 show.
        board.TCPPosition[0] = 150000;
        board.TCPPosition[2] = -2500;
    }
};

// Non-restart modes write the work position: 5001 = 150 - 100 = 50, Z goes to 5003 as -2.5, and
// 5081 and 5086 become NaN. Restart modes leave 5001 at its stale -1 and write the machine
// position: 150 in 5081 and -2.5 in 5083.
TEST(CompilerBoardParameters, PositionsByMode) {
    const struct {
        TCompileMode mode;
        double p5001, p5081, p5083;
    } cases[] = {
        {cmmd_ProgramForAnalysis, 50, kNaN, kNaN},
        {cmmd_Program, 50, kNaN, kNaN},
        {cmmd_MDI, 50, kNaN, kNaN},
        {cmmd_ProgramFromLine, -1, 150, -2.5},
        {cmmd_ProgramForResume, -1, 150, -2.5},
        {cmmd_ProgramForResumeFromLine, -1, 150, -2.5},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        PrepareCompilerParameters(f.p, c.mode, false, f.board);
        EXPECT_EQ(f.p.GetValue(5001), c.p5001) << int(c.mode);
        if (std::isnan(c.p5081)) {
            EXPECT_TRUE(std::isnan(f.p.GetValue(5081))) << int(c.mode);
            EXPECT_TRUE(std::isnan(f.p.GetValue(5086))) << int(c.mode);
            EXPECT_EQ(f.p.GetValue(5003), -2.5) << int(c.mode);
        } else {
            EXPECT_EQ(f.p.GetValue(5081), c.p5081) << int(c.mode);
            EXPECT_EQ(f.p.GetValue(5083), c.p5083) << int(c.mode);
        }
    }
}

TEST(CompilerBoardParameters, PersistentOriginFollowsTheBoard) {
    for (const bool persistent : {false, true}) {
        BoardFixture f;
        f.p.SetValue(f.p.GetCoordSystemIndex(1) + 20, 30); // G55 X, one system further
        // Only a persistent origin takes the board's system 2: 5220 becomes 2 and 5001 = 150 - 30
        // = 120. Otherwise system 1 stays and 5001 is 50.
        f.board.OriginID = 2;
        PrepareCompilerParameters(f.p, cmmd_Program, persistent, f.board);
        EXPECT_EQ(f.p.GetValue(5220), persistent ? 2 : 1);
        EXPECT_EQ(f.p.GetValue(5001), persistent ? 120 : 50);
    }
}

// With all three axes enabled, a stored 19 stays and an unknown 42 becomes 17. Otherwise the
// enabled pair decides: X and Y give 17, X and Z give 18, Y and Z give 19. Fewer than two of the
// three give NaN.
TEST(CompilerBoardParameters, PlaneFromEnabledAxes) {
    const struct {
        double stored;
        bool x, y, z;
        double plane;
    } cases[] = {
        {19, true, true, true, 19},     {42, true, true, true, 17},      {19, true, true, false, 17},
        {17, true, false, true, 18},    {19, true, false, true, 18},     {17, false, true, true, 19},
        {18, true, false, false, kNaN}, {18, false, false, false, kNaN},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        f.p.SetValue(5102, c.stored);
        f.board.AxisEnabled[0] = c.x, f.board.AxisEnabled[1] = c.y, f.board.AxisEnabled[2] = c.z;
        PrepareCompilerParameters(f.p, cmmd_ProgramForAnalysis, false, f.board);
        if (std::isnan(c.plane))
            EXPECT_TRUE(std::isnan(f.p.GetValue(5102))) << c.x << c.y << c.z;
        else
            EXPECT_EQ(f.p.GetValue(5102), c.plane) << c.stored << " " << c.x << c.y << c.z;
    }
}

// When connected, rotation 2 gives 5151 = 3, rotation 3 gives 4, and 1 or 0 give 5. Mist gives
// 5153 = 7, else 9; flood gives 5154 = 8, else 9. When disconnected the values are 5, 9 and 9
// whatever the board reports.
TEST(CompilerBoardParameters, SpindleAndCoolant) {
    const struct {
        bool connected;
        int rotation;
        bool mist, flood;
        double p5151, p5153, p5154;
    } cases[] = {
        {true, 2, true, false, 3, 7, 9},  {true, 3, false, true, 4, 9, 8}, {true, 1, true, true, 5, 7, 8},
        {true, 0, false, false, 5, 9, 9}, {false, 2, true, true, 5, 9, 9},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        f.board.Connected = c.connected;
        f.board.SpindleRotation = c.rotation;
        f.board.Mist = c.mist;
        f.board.Flood = c.flood;
        PrepareCompilerParameters(f.p, cmmd_Program, false, f.board);
        EXPECT_EQ(f.p.GetValue(5151), c.p5151) << c.connected << c.rotation;
        EXPECT_EQ(f.p.GetValue(5153), c.p5153) << c.connected << c.mist;
        EXPECT_EQ(f.p.GetValue(5154), c.p5154) << c.connected << c.flood;
    }
}

// The result says whether the mode has a tool rule. In these rows a connected Program takes the
// board's signed ToolIDInUse, and the disconnected modes take 5134 rounded half to even (4.5 to 4,
// 5.5 to 6, 6.6 to 7). Resume modes return true and keep the caller's 99; cmmd_None returns false.
TEST(CompilerBoardParameters, FirstToolInUse) {
    const struct {
        TCompileMode mode;
        bool disconnected;
        double p5134;
        bool ok;
        int32_t id;
    } cases[] = {
        {cmmd_Program, false, 4, true, -3}, // the board's tool, a signed value
        {cmmd_MDI, true, 4.5, true, 4},     // the stored one, half to even
        {cmmd_ProgramForAnalysis, true, 5.5, true, 6},
        {cmmd_ProgramFromLine, true, 6.6, true, 7},
        {cmmd_ProgramForResume, false, 4, true, 99}, // kept
        {cmmd_ProgramForResumeFromLine, true, 4, true, 99},
        {cmmd_None, false, 4, false, 99},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        f.board.StateDisconnected = c.disconnected;
        f.board.ToolIDInUse = -3;
        f.p.SetValue(5134, c.p5134);
        int32_t id = 99;
        EXPECT_EQ(CompilerFirstToolIDInUse(c.mode, f.p, f.board, id), c.ok) << int(c.mode);
        EXPECT_EQ(id, c.id) << int(c.mode);
    }
}

// The counter is inserted with at least four digits before the last component's extension, or
// appended when that component has none, even when a folder name has a dot. The counter is then
// incremented. 12345 keeps all five digits, % is copied literally, and a blank name gives an empty
// result and leaves the counter alone.
TEST(CompilerRunFolderNames, NumberedLogNames) {
    const struct {
        const char* name;
        int32_t counter;
        const char* result;
        int32_t next;
    } cases[] = {
        {"/run/board.can", 1, "/run/board-0001.can", 2},
        {"/run/board.can", 3, "/run/board-0003.can", 4},
        {"/run/board.can", 12345, "/run/board-12345.can", 12346},
        {"/run.d/board", 1, "/run.d/board-0001", 2},
        {"/run/100%.can", 1, "/run/100%-0001.can", 2},
        {"board.err", 9, "board-0009.err", 10},
        {"", 5, "", 5},
        {"   ", 5, "", 5},
    };
    for (const auto& c : cases) {
        int32_t counter = c.counter;
        EXPECT_EQ(GetNumberedFileName(QString::fromUtf8(c.name), counter), QString::fromUtf8(c.result))
            << c.name;
        EXPECT_EQ(counter, c.next) << c.name;
    }
}

// Builds 95 words from a fixed formula with 32-bit wrap-around, then overrides two entries. The
// stored expected file matches exactly these values, so any change here needs that file rewritten.
std::vector<int32_t> DumpWords() {
    std::vector<int32_t> words(95);
    for (uint32_t i = 0; i < words.size(); ++i)
        words[i] = int32_t(i * 0x01F3A5C7u + 0xabu);
    words[1] = -1;
    words[2] = 0xab;
    return words;
}

// Dump names are "data-" plus a six-digit counter starting at 000000, taking the first free name
// in the folder.
TEST(CompilerRunFolderNames, CanonDumpBytesAndNames) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("canon_dump"));
    const std::vector<int32_t> words = DumpWords();
    const QByteArray expected = zctest::ReadFileBytes(kData + QStringLiteral("/canon_dump_95.txt"));
    ASSERT_NE(expected, zctest::kMissingFile);

    const QString first = DumpCanonBuffer(folder, words.data(), int32_t(words.size()));
    EXPECT_EQ(first, folder + QStringLiteral("/data-000000.txt"));
    EXPECT_EQ(zctest::ReadFileBytes(first), expected);
    // The next dump takes the next free name and leaves the first alone.
    const QString second = DumpCanonBuffer(folder, words.data(), 3);
    EXPECT_EQ(second, folder + QStringLiteral("/data-000001.txt"));
    const QByteArray head = zctest::ReadFileBytes(second);
    // A three-word dump is the leading part of the full dump's bytes.
    EXPECT_EQ(head, expected.left(head.size()));
    EXPECT_EQ(head.size(), (24 + 3 * 10) * 2);
    EXPECT_EQ(zctest::ReadFileBytes(first), expected);

    // A missing folder is never created and nothing is written.
    const QString missing = folder + QStringLiteral("/missing");
    // An empty result marks the failure.
    EXPECT_EQ(DumpCanonBuffer(missing, words.data(), 3), QString());
    EXPECT_FALSE(QDir(missing).exists());
}

} // namespace

// ---- the project manager's set-up members ----

namespace {

using SetupManager = FakeCNCManager;

// Each test makes its own project manager over a fake CNC manager rooted in a fresh folder. pm
// holds manager's raw pointer and, being declared after it, is destroyed before it.
class CompilerSetupMembers : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved here and restored in TearDown, since Make replaces the arguments.
        savedArguments = GetCommandLineArguments();
        root = zctest::MakeSubDir(QStringLiteral("setup"));
        manager = std::make_unique<SetupManager>(root);
    }
    void TearDown() override {
        // pm is released first, while the arguments it was made with are still in place.
        pm.reset();
        SetCommandLineArguments(savedArguments);
    }
    // The switches are read when the project manager is made.
    void Make(const QStringList& switches = {}) {
        // Set before the project manager is built; otherwise it would read the previous switches.
        SetCommandLineArguments(switches);
        pm = std::make_unique<TProjectManager>(manager.get());
        // The recording library scripts one run after the other.
        pm->SetRunsSideBySide(false);
        // Records each message's code and text, so tests can compare codes or whole texts; the
        // other arguments are ignored.
        pm->SetOnCompileMessage(
            [this](TProjectManager*, int32_t, int32_t code, int32_t, const QString&, const QString& text) {
                messages.push_back({code, text});
            });
        // The editor's text is whatever the test last stored in editor.
        pm->SetOnGCodeGetSources([this](TProjectManager*, QString& code) { code = editor; });
    }
    // Returns the codes in arrival order, for comparing whole sequences such as {0, 502}.
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> out;
        for (const auto& m : messages)
            out.push_back(m.first);
        return out;
    }

    QStringList savedArguments;
    QString root;
    std::unique_ptr<SetupManager> manager;
    std::unique_ptr<TProjectManager> pm;
    std::vector<std::pair<int32_t, QString>> messages;
    QString editor;
};

// Three blocks go back to back into one recording: the first step, the three next-step options,
// then the stop-point block, n + 3 + n calls in all.
TEST_F(CompilerSetupMembers, OptionBlocksInOrderFromTheCompileInformation) {
    Make();
    // With start.ngc present, the first step sends enable_start_subprogram 1, while the restart
    // and pallet ones stay 0.
    zctest::WriteFileBytes(manager->macros + "start.ngc", "M99\r\n");
    TProgramSettings& s = pm->CompileInfo().ProgramSettings();
    s.ArcRadiusTolerance = 1500.5;
    s.RestartFirstMovementSpeed = 2.0;
    s.RestartMaxDistance = 0.1234567;
    pm->CompileInfo().Arguments().FirstCmdId = 12;
    pm->CompileInfo().Arguments().LastCmdId = 345;
    // Sent as CNC.B.PostHomingPosition "-7.5".
    pm->CompileInfo().SetHomingPositionB(-7.5);

    TFakeCoreLibrary fake;
    EXPECT_EQ(pm->SetCompilerOptionsFirstStep(), 0);
    EXPECT_EQ(pm->SetCompilerOptionsNextStep(), 0);
    EXPECT_EQ(pm->SetCompilerOptionsStopPoint(), 0);
    const auto sent = SentOptions(fake);
    const size_t n = std::size(kFirstStepOptions);
    ASSERT_EQ(sent.size(), n + 3 + n);
    const std::vector<SentOption> first(sent.begin(), sent.begin() + n);
    const std::vector<SentOption> next(sent.begin() + n, sent.begin() + n + 3);
    const std::vector<SentOption> stop(sent.begin() + n + 3, sent.end());
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(first[i].name, kFirstStepOptions[i].first);
        EXPECT_EQ(first[i].kind, KindOf(kFirstStepOptions[i].second)) << first[i].name;
        EXPECT_EQ(stop[i].name, kFirstStepOptions[i].first);
    }
    const struct {
        const std::vector<SentOption>* block;
        const char* name;
        const char* text;
    } texts[] = {
        {&first, "arc_radius_tol", "1500.5"},
        {&first, "restart:first_movement_speed", "2"},
        {&first, "restart:max_distance", "0.123457"},
        {&first, "enable_start_subprogram", "1"},
        {&first, "enable_restart_subprogram", "0"},
        {&first, "enable_user_pallet_shuttle_subprogram", "0"},
        {&first, "forced_first_cmd_id", "12"},
        {&first, "forced_last_cmd_id", "-1"},
        {&first, "enable_external_data_handling", "0"},
        {&first, "CNC.B.PostHomingPosition", "-7.5"},
        {&next, "enable_external_data_handling", "1"},
        {&next, "forced_first_cmd_id", "12"},
        {&next, "forced_last_cmd_id", "-1"},
        {&stop, "restart:max_distance", "INF"},
        {&stop, "forced_last_cmd_id", "345"},
        {&stop, "enable_external_data_handling", "1"},
        {&stop, "arc_radius_tol", "1500.5"},
    };
    for (const auto& t : texts) {
        const SentOption* o = FindOption(*t.block, t.name);
        ASSERT_NE(o, nullptr) << t.name;
        EXPECT_EQ(o->text, QByteArray(t.text)) << t.name;
    }
    EXPECT_EQ(next[0].name, "enable_external_data_handling");
    EXPECT_EQ(next[2].name, "forced_last_cmd_id");

    // The single-option calls use the same kinds and texts.
    fake.Calls.clear();
    // Real values use the same six-significant-digit text, so 0.1234567 goes as "0.123457".
    EXPECT_EQ(TProjectManager::SetCompilerRealParameter(QStringLiteral("r"), 0.1234567), 0);
    EXPECT_EQ(TProjectManager::SetCompilerIntParameter(QStringLiteral("i"), -3), 0);
    EXPECT_EQ(TProjectManager::SetCompilerBoolParameter(QStringLiteral("b"), true), 0);
    const auto single = SentOptions(fake);
    ASSERT_EQ(single.size(), 3u);
    EXPECT_EQ(single[0].kind, CompilerParameterKindReal);
    EXPECT_EQ(single[0].text, QByteArray("0.123457"));
    EXPECT_EQ(single[1].kind, CompilerParameterKindInteger);
    EXPECT_EQ(single[1].text, QByteArray("-3"));
    EXPECT_EQ(single[2].kind, CompilerParameterKindBoolean);
    EXPECT_EQ(single[2].text, QByteArray("1"));
}

// Each case makes a new project manager, so the log counter starts again at 1. /cgcf or
// /create_gcode_can_file numbers a canonical log per Init (board-0001.can to -0003), and /cgef
// adds board.err unnumbered. With no switch both log names are empty.
TEST_F(CompilerSetupMembers, InitArgumentsAndNumberedLogs) {
    const struct {
        QStringList switches;
        const char* logs[3];
        const char* errorLog;
    } cases[] = {
        {{}, {"", "", ""}, ""},
        {{QStringLiteral("/cgcf")}, {"board-0001.can", "board-0002.can", "board-0003.can"}, ""},
        {{QStringLiteral("/create_gcode_can_file"), QStringLiteral("/cgef")},
         {"board-0001.can", "board-0002.can", "board-0003.can"},
         "board.err"},
    };
    for (const auto& c : cases) {
        Make(c.switches);
        // Mask 0b000101 enables axes 0 and 2 and reaches Init as the number 5.
        manager->host.axes = 0b000101;
        TFakeCoreLibrary fake;
        // Three Inits on one manager show the counter advancing.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pm->CompilerInit(), 0);
        ASSERT_EQ(fake.Calls.size(), 3u);
        const QByteArray run = manager->run.toUtf8();
        for (int i = 0; i < 3; ++i) {
            const auto& call = fake.Calls[size_t(i)];
            EXPECT_EQ(call.Name, "Init");
            EXPECT_EQ(call.Texts[0], run + "board.par");
            EXPECT_EQ(call.Texts[1], run + "board.tol");
            EXPECT_EQ(call.Texts[2], manager->macros.toUtf8());
            EXPECT_EQ(call.Texts[3], *c.logs[i] ? run + c.logs[i] : QByteArray()) << i;
            EXPECT_EQ(call.Texts[4], *c.errorLog ? run + c.errorLog : QByteArray());
            EXPECT_EQ(call.Numbers[0], 5.0);
        }
    }
}

TEST_F(CompilerSetupMembers, NamedParametersFromTheCompilation) {
    Make();
    TCompileInfoManager& info = pm->CompileInfo();
    info.Arguments().Mode = cmmd_ProgramForAnalysis;
    info.Arguments().Line = 33;
    info.ProgramSettings().UnitsMode = unmdINCH;
    info.ControllerSettings().SetValueByName(std::string_view("BMotionMode"), 1);
    info.ControllerSettings().SetValueByName(std::string_view("WMaxLimit"), -4000);

    TFakeCoreLibrary fake;
    // Gives major 4 and build 7, the last field. The analysis mode is expected as 7, and WMaxLimit
    // -4000 as -4.
    fake.Version = "4.5.6.7";
    EXPECT_EQ(pm->SetNamedParameters(), 0);
    std::map<QByteArray, double> sent;
    std::vector<QByteArray> order;
    // Only SetGcodeNamedParameter calls count: the map holds the values and the vector the order.
    for (const auto& call : fake.Calls) {
        if (call.Name != "SetGcodeNamedParameter")
            continue;
        EXPECT_EQ(call.Numbers[0], 1.0);
        sent[call.Texts[0]] = call.Numbers[1];
        order.push_back(call.Texts[0]);
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), QByteArray("sys.version.major"));
    EXPECT_EQ(order.back(), QByteArray("pick_place.mode_place_pick"));
    const std::pair<const char*, double> spots[] = {
        {"sys.version.major", 4},      {"sys.version.build", 7},    {"sys.ui.units_mode", 20},
        {"cnc.compile.mode", 7},       {"cnc.compile.line", 33},    {"cnc.b.motion_mode", 1},
        {"cnc.w.max_lim", -4},         {"compile.mode_macro", 2},   {"kinematics.model.tilting_head_ab", 5},
        {"axis.type.rotary_table", 4}, {"pick_place.mode_pick", 1},
    };
    for (const auto& [name, value] : spots) {
        ASSERT_EQ(sent.count(name), 1u) << name;
        EXPECT_EQ(sent[name], value) << name;
    }

    fake.Calls.clear();
    // A refusal of 3 is returned after a single call, as with the free function.
    fake.Result = 3;
    EXPECT_EQ(pm->SetNamedParameters(), 3);
    EXPECT_EQ(fake.CountCalls("SetGcodeNamedParameter"), 1);
}

// The library's answer is passed on. Part-program mode uses the saved program's folder whatever
// user path is set. User-defined mode trims spaces and adds the slash. An empty or disabled path
// is sent as empty bytes.
TEST_F(CompilerSetupMembers, MacroFolderPerMode) {
    Make();
    const QString jobs = root + "/jobs";
    QDir().mkpath(jobs);
    editor = QStringLiteral("G0 X1\n");
    // Gives the manager a program path in jobs, which part-program mode turns into the folder.
    ASSERT_TRUE(pm->SaveToFile(jobs + "/part.ngc"));
    const struct {
        TUserMacroPathMode mode;
        QString user;
        QByteArray folder;
    } cases[] = {
        {umpm_PartProgram, QStringLiteral("/x"), (jobs + "/").toUtf8()},
        {umpm_UserDefined, QStringLiteral(" /opt/m "), QByteArray("/opt/m/")},
        {umpm_UserDefined, QString(), QByteArray()},
        {umpm_Disabled, QStringLiteral("/opt/m"), QByteArray()},
    };
    for (const auto& c : cases) {
        pm->CompileInfo().ProgramSettings().UserMacroPathMode = c.mode;
        pm->CompileInfo().ProgramSettings().UserMacroPath = c.user;
        TFakeCoreLibrary fake;
        fake.Result = 0;
        EXPECT_EQ(pm->SetUserMacroFolder(), 0);
        ASSERT_EQ(fake.Calls.size(), 1u);
        EXPECT_EQ(fake.Calls[0].Name, "SetUserMacroDirectory");
        EXPECT_EQ(fake.Calls[0].Texts[0], c.folder) << int(c.mode);
    }
    // The library's answer is the result.
    TFakeCoreLibrary fake;
    fake.Result = 12;
    EXPECT_EQ(pm->SetUserMacroFolder(), 12);
}

// Files are written in a single-byte code page, so ° becomes byte b0, é byte e9 and µ byte b5 in
// what the compiler reads.
TEST_F(CompilerSetupMembers, InputFilePerMode) {
    Make();
    const QString ngc = manager->run + "board.ngc";
    const QString program = root + "/part.ngc";
    // A saved program file with a byte above 127 ("°" in Windows-1252).
    editor = QString::fromUtf8("(90\u00b0)\nG0 X1\n");
    ASSERT_TRUE(pm->SaveToFile(program));
    const QByteArray saved = zctest::ReadFileBytes(program);
    ASSERT_EQ(saved, QByteArray("(90\xb0)\nG0 X1\n"));
    const QString macro = root + "/m.ngc";
    zctest::WriteFileBytes(macro, "(m\xe9)\r\nM99\r\n");

    TCompileArguments& args = pm->CompileInfo().Arguments();
    // Unmodified: the program file is copied as it is.
    args.Mode = cmmd_ProgramForAnalysis;
    editor = QStringLiteral("not read");
    messages.clear();
    // One message with code 0 accompanies each write.
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), saved);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(int32_t(0), QStringLiteral("Saving g-code file...")));
    // Modified: the snapshot taken on the main thread, not the editor.
    pm->SetModified(true);
    editor = QString::fromUtf8("G1 X2 (\u00e9)\n");
    // The snapshot must be taken before WriteInputFile; later editor changes are ignored.
    pm->TakeGCodeInputSnapshot();
    editor = QStringLiteral("changed after the snapshot");
    args.Mode = cmmd_Program;
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), QByteArray("G1 X2 (\xe9)\n"));
    // Writing the modified text clears the modified-after-compile flag.
    EXPECT_FALSE(pm->ModifiedAfterCompile());
    // MDI writes the arguments' text; a macro is copied through the codec.
    args.Mode = cmmd_MDI;
    args.Code = QString::fromUtf8("G0 X\u00b5\nM102\n");
    messages.clear();
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), QByteArray("G0 X\xb5\nM102\n"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, QStringLiteral("Saving MDI g-code file..."));
    args.Mode = cmmd_Macro;
    args.Code = macro;
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), QByteArray("(m\xe9)\r\nM99\r\n"));
    // A missing macro and an unknown mode fail; only the latter reports 502.
    args.Code = root + "/missing.ngc";
    messages.clear();
    // The missing macro reports only the saving message, with code 0, and no error code.
    EXPECT_FALSE(pm->WriteInputFile());
    args.Mode = cmmd_None;
    // cmmd_None writes nothing and reports 502.
    EXPECT_FALSE(pm->WriteInputFile());
    EXPECT_EQ(Codes(), (std::vector<int32_t>{0, 502}));
    EXPECT_EQ(messages.front().second, QStringLiteral("Saving macro g-code file..."));
    // A character outside the code page fails; it is never replaced.
    args.Mode = cmmd_MDI;
    args.Code = QString::fromUtf8("(\u4e2d)\n");
    // One character outside the code page makes the whole write fail.
    EXPECT_FALSE(pm->WriteInputFile());
}

// The file's identity on disk: a file written anew (whole, then renamed) gets a new one.
uint64_t Inode(const QString& FileName) {
    // Returns 0 when stat fails, so a removed file differs from any existing one.
    struct stat info {};
    return ::stat(QFile::encodeName(FileName).constData(), &info) == 0 ? uint64_t(info.st_ino) : 0;
}

uint32_t BytesHash(const QByteArray& Bytes) {
    // DJB2 over the bytes, the same hash the compilation must record in InputFileHash.
    return HashDJB2(Bytes.constData(), size_t(Bytes.size()));
}

// For each case the loop first compiles for analysis so the run folder holds a copy, runs the step
// between, then compiles again in the case's mode. A changed inode means the file was written
// anew. In every case the bytes must match the program file and the hash must match those bytes.
TEST_F(CompilerSetupMembers, AnUnchangedProgramIsCopiedToTheRunFolderOnce) {
    Make();
    const QString ngc = manager->run + "board.ngc";
    const QString program = root + "/part.ngc";
    const QString other = root + "/other.ngc";
    const QByteArray first("G0 X1\nG1 Y2 F100\nM30\n");
    // Files written a while ago: a file changed within the clock tick in which it is
    // read is always copied again.
    const auto age = [](const QString& Name, int Seconds) {
        // Opening for ReadWrite is needed for setFileTime. The ASSERTs inside the lambda return
        // only from the lambda.
        QFile file(Name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-Seconds),
                                     QFileDevice::FileModificationTime));
    };
    zctest::WriteFileBytes(program, first);
    zctest::WriteFileBytes(other, "G0 Z5\nM30\n");
    // Both files are aged a minute before loading, so the first compilations may skip the copy.
    age(program, 60);
    age(other, 60);
    ASSERT_TRUE(pm->Load(program));
    TCompileArguments& args = pm->CompileInfo().Arguments();

    // What comes between two compilations of the program, and whether the second copies.
    const struct {
        const char* Name;
        std::function<void()> Between;
        TCompileMode Mode;
        // Unset: the copy is seen in the bytes alone (a load begins its copy beside
        // itself, which may land before or after the file's identity is taken).
        std::optional<bool> Copied;
    } cases[] = {
        {"nothing", [] {}, cmmd_Program, false},
        {"nothing, analysed again", [] {}, cmmd_ProgramForAnalysis, false},
        {"the program file rewritten",
         [&] {
             zctest::WriteFileBytes(program, "G0 X9\nG1 Y2 F100\nM30\n");
             // Aged to 30 s, so the rewrite is detected outside the same-tick rule.
             age(program, 30);
         },
         cmmd_Program, true},
        {"the run folder's copy replaced", [&] { zctest::WriteFileBytes(ngc, "G0 X0\n"); }, cmmd_Program,
         true},
        {"the copy removed", [&] { QFile::remove(ngc); }, cmmd_ProgramForAnalysis, true},
        {"an MDI line compiled",
         [&] {
             args.Mode = cmmd_MDI;
             args.Code = QStringLiteral("G0 X3\nM102");
             ASSERT_TRUE(pm->WriteInputFile());
         },
         cmmd_Program, true},
        {"another program loaded and compiled",
         [&] {
             ASSERT_TRUE(pm->Load(other));
             args.Mode = cmmd_ProgramForAnalysis;
             ASSERT_TRUE(pm->WriteInputFile());
             ASSERT_TRUE(pm->Load(program));
         },
         cmmd_ProgramForAnalysis, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        args.Mode = cmmd_ProgramForAnalysis;
        ASSERT_TRUE(pm->WriteInputFile());
        // Precondition of each case: the run folder's copy equals the program.
        ASSERT_EQ(zctest::ReadFileBytes(ngc), zctest::ReadFileBytes(program));
        c.Between();
        // The identity is taken after the step, so only the second compilation's write is
        // measured.
        const uint64_t before = Inode(ngc);
        args.Mode = c.Mode;
        ASSERT_TRUE(pm->WriteInputFile());
        const QByteArray bytes = zctest::ReadFileBytes(program);
        EXPECT_EQ(zctest::ReadFileBytes(ngc), bytes);
        if (c.Copied) {
            EXPECT_EQ(Inode(ngc) != before, *c.Copied);
        }
        // The hash the compilation records is the file's, copied or not.
        EXPECT_EQ(pm->InputFileHash(), BytesHash(bytes));
    }

    // Edited in the editor: the editor's text goes, and the next unchanged compilation
    // copies the saved file again.
    pm->SetModified(true);
    editor = QStringLiteral("G0 Y7\nM30\n");
    pm->TakeGCodeInputSnapshot();
    args.Mode = cmmd_Program;
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), QByteArray("G0 Y7\nM30\n"));
    // The hash follows the text actually written, here the editor's.
    EXPECT_EQ(pm->InputFileHash(), BytesHash("G0 Y7\nM30\n"));
    // Save writes the edited text to the program file, which is then aged so the next write may
    // skip the copy.
    ASSERT_TRUE(pm->Save());
    age(program, 10);
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), QByteArray("G0 Y7\nM30\n"));
    // A second unchanged compilation keeps the same file identity, so no copy was made.
    const uint64_t saved = Inode(ngc);
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(Inode(ngc), saved);
}

// The load copies the program to the run folder beside the editor's fill; whatever writes
// "board.ngc" next takes that copy over first, so it never lands over a newer text.
TEST_F(CompilerSetupMembers, TheLoadsCopyToTheRunFolderIsTakenOverByTheNextWrite) {
    Make();
    const QString ngc = manager->run + "board.ngc";
    const QString program = root + "/big.ngc";
    const QString other = root + "/other.ngc";
    // Big enough that its copy is still running when the load returns.
    QByteArray big;
    // Adds lines of varying digits until at least 8 MiB, then ends them with M30.
    for (int i = 0; big.size() < 8 * 1024 * 1024; ++i)
        big += "G1 X" + QByteArray::number(i % 97) + " Y" + QByteArray::number(i % 89) + "\n";
    big += "M30\n";
    zctest::WriteFileBytes(program, big);
    zctest::WriteFileBytes(other, "G0 Z5\nM30\n");
    // Aged a minute, so unchanged files may be taken without recopying.
    for (const QString& name : {program, other}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    TCompileArguments& args = pm->CompileInfo().Arguments();
    // No editor to fill: the load returns while the copy runs.
    pm->SetOnGCodeSetSourcesUtf8([](TProjectManager*, const QByteArray&) {});

    // An MDI line right after the load: its text is what the compiler reads.
    ASSERT_TRUE(pm->Load(program));
    args.Mode = cmmd_MDI;
    args.Code = QStringLiteral("G0 X3\nM102");
    ASSERT_TRUE(pm->WriteInputFile());
    // The MDI text stands even though the load's copy of the large program started first.
    EXPECT_EQ(zctest::ReadFileBytes(ngc), QByteArray("G0 X3\nM102"));
    // The program's analysis then copies it again.
    args.Mode = cmmd_ProgramForAnalysis;
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(zctest::ReadFileBytes(ngc), big);

    // Two loads one after the other: the last one's copy stands, and its analysis takes it
    // as it is, without copying again. An MDI line first, so that the wait below sees the
    // load's copy and not the analysis' one still in place.
    args.Mode = cmmd_MDI;
    ASSERT_TRUE(pm->WriteInputFile());
    ASSERT_NE(zctest::ReadFileBytes(ngc), big);
    args.Mode = cmmd_ProgramForAnalysis;
    ASSERT_TRUE(pm->Load(other));
    ASSERT_TRUE(pm->Load(program));
    // Polls until the load's copy is complete in the run folder.
    ASSERT_TRUE(zctest::WaitUntil([&] { return zctest::ReadFileBytes(ngc) == big; }))
        << "the load left no copy of the program in the run folder";
    const uint64_t copied = Inode(ngc);
    // Analysing the program just loaded keeps that copy: same inode, same bytes, and the program's
    // hash.
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(Inode(ngc), copied) << "the analysis copied the program again";
    EXPECT_EQ(zctest::ReadFileBytes(ngc), big);
    EXPECT_EQ(pm->InputFileHash(), BytesHash(big));

    // The same program opened again: the run folder holds it already, nothing is written.
    ASSERT_TRUE(pm->Load(program));
    ASSERT_TRUE(pm->WriteInputFile());
    EXPECT_EQ(Inode(ngc), copied) << "the program was copied again over the same text";
    EXPECT_EQ(pm->InputFileHash(), BytesHash(big));
}

TEST_F(CompilerSetupMembers, PreparedFilesByMode) {
    // G54 X at 100 mm, the machine at X 150 mm, Z -2.5 mm; X and Z enabled only.
    manager->host.axes = 0b000101;
    // Host positions here are plain values, 150 and -2.5, as 5081 = 150 shows.
    manager->host.positions[0] = 150;
    manager->host.positions[2] = -2.5;
    const struct {
        TCompileMode mode;
        double p5001, p5081;
    } cases[] = {
        {cmmd_ProgramForAnalysis, 50, kNaN},
        {cmmd_ProgramFromLine, -1, 150},
    };
    for (const auto& c : cases) {
        // A new project manager for each case, then the board snapshot that the preparation reads.
        Make();
        // As the dispatcher reads the board at the request, on the main thread.
        pm->TakeCompileBoardSnapshot();
        TCompileInfoManager& info = pm->CompileInfo();
        TNGCParameters& p = info.NGCParameters();
        p.SetValue(5220, 1);
        p.SetValue(p.GetCoordSystemIndex(1), 100);
        p.SetValue(5001, -1);
        // A stored plane of 17 is replaced by 18, the plane of the enabled X and Z.
        p.SetValue(5102, 17);
        p.SetValue(5134, 2);
        info.Arguments().Mode = c.mode;
        // Removed first, so their presence and content afterwards come from this preparation.
        QFile::remove(pm->GCodeParametersGCCFileName());
        QFile::remove(pm->GCodeToolsGCCFileName());
        ASSERT_TRUE(pm->PrepareCompilerFiles()) << int(c.mode);
        EXPECT_EQ(p.GetValue(5001), c.p5001);
        if (std::isnan(c.p5081)) {
            EXPECT_TRUE(std::isnan(p.GetValue(5081)));
        } else {
            EXPECT_EQ(p.GetValue(5081), c.p5081);
        }
        EXPECT_EQ(p.GetValue(5102), 18);
        // Not connected: spindle stopped, coolant off, the stored tool.
        EXPECT_EQ(p.GetValue(5151), 5);
        EXPECT_EQ(p.GetValue(5153), 9);
        EXPECT_EQ(p.GetValue(5154), 9);
        // The stored 5134 of 2 becomes the first tool.
        EXPECT_EQ(info.FirstToolIDInUse(), 2);
        // The files hold what the compile information now holds.
        TNGCParameters back;
        // Reading the parameters file back shows it was written after the board values were
        // applied.
        ASSERT_TRUE(back.ImportValuesFromFile(pm->GCodeParametersGCCFileName()));
        EXPECT_EQ(back.GetValue(5102), 18);
        EXPECT_EQ(back.GetValue(5001), p.GetValue(5001));
        EXPECT_TRUE(QFileInfo::exists(pm->GCodeToolsGCCFileName()));
    }
    // A mode without a tool rule fails with 403.
    Make();
    // cmmd_None has no tool rule, so preparation fails with the single code 403.
    pm->CompileInfo().Arguments().Mode = cmmd_None;
    messages.clear();
    EXPECT_FALSE(pm->PrepareCompilerFiles());
    EXPECT_EQ(Codes(), std::vector<int32_t>{403});
}

// The compiled tables are read from the "New" file names. A bad or missing parameters file gives
// 600 alone, even when the tools file is missing too. A bad tools file gives 601 after the
// parameters were already imported, as 4321 = 7.25 shows in those cases.
TEST_F(CompilerSetupMembers, ImportOfTheCompiledTables) {
    Make();
    const QString par = pm->GCodeParametersGCCNewFileName(), tol = pm->GCodeToolsGCCNewFileName();
    // Valid tables as the library leaves them: our own export.
    TNGCParameters p;
    p.SetValue(4321, 7.25);
    ASSERT_TRUE(p.ExportValuesToFile(par));
    ASSERT_TRUE(pm->CompileInfo().NGCTools().ExportValuesToFile(tol, 0, false));
    const QByteArray goodPar = zctest::ReadFileBytes(par), goodTol = zctest::ReadFileBytes(tol);
    const struct {
        QByteArray parBytes, tolBytes; // kMissingFile: no file
        bool result;
        std::vector<int32_t> codes;
    } cases[] = {
        {goodPar, goodTol, true, {}},
        {zctest::kMissingFile, goodTol, false, {600}},
        {"4321 seven\r\n", goodTol, false, {600}},
        {goodPar, zctest::kMissingFile, false, {601}},
        {goodPar, "tools\r\n\r\n3 7 one\r\n", false, {601}},
        {zctest::kMissingFile, zctest::kMissingFile, false, {600}},
    };
    for (const auto& c : cases) {
        QFile::remove(par);
        QFile::remove(tol);
        if (c.parBytes != zctest::kMissingFile)
            zctest::WriteFileBytes(par, c.parBytes);
        if (c.tolBytes != zctest::kMissingFile)
            zctest::WriteFileBytes(tol, c.tolBytes);
        messages.clear();
        // Reset, so that 7.25 afterwards proves this call's import.
        pm->CompileInfo().NGCParameters().SetValue(4321, 0);
        EXPECT_EQ(pm->ImportCompiledTables(), c.result) << c.parBytes.constData() << c.tolBytes.constData();
        EXPECT_EQ(Codes(), c.codes) << c.parBytes.constData() << c.tolBytes.constData();
        if (c.parBytes == goodPar) {
            EXPECT_EQ(pm->CompileInfo().NGCParameters().GetValue(4321), 7.25);
        }
    }
}

// The real library: the prepared files, options, initialisation and named parameters
// compile a program that reads two of the named parameters.
TEST_F(CompilerSetupMembers, OurCompilerReadsThePreparedSetUp) {
    // The steps run in this order: input file, prepared files, first-step options, Init, macro
    // folder, named parameters, then the compile. The program stores two named parameters in #100
    // and #101 to be read back.
    Make();
    editor = QStringLiteral("#100 = #<cnc.compile.mode>\n#101 = #<sys.ui.units_mode>\nG0 X1\nM2\n");
    ASSERT_TRUE(pm->SaveToFile(root + "/named.ngc"));
    TCompileInfoManager& info = pm->CompileInfo();
    info.Arguments().Mode = cmmd_ProgramForAnalysis;
    info.ProgramSettings().UnitsMode = unmdINCH;
    // As the dispatcher fills them from a homed machine.
    for (const auto set :
         {&TCompileInfoManager::SetHomingPositionX, &TCompileInfoManager::SetHomingPositionY,
          &TCompileInfoManager::SetHomingPositionZ, &TCompileInfoManager::SetHomingPositionA,
          &TCompileInfoManager::SetHomingPositionB, &TCompileInfoManager::SetHomingPositionC})
        (info.*set)(0);
    ASSERT_TRUE(pm->WriteInputFile());
    ASSERT_TRUE(pm->PrepareCompilerFiles());
    ASSERT_EQ(pm->SetCompilerOptionsFirstStep(), 0);
    ASSERT_EQ(pm->CompilerInit(), 0);
    ASSERT_EQ(pm->SetUserMacroFolder(), 0);
    ASSERT_EQ(pm->SetNamedParameters(), 0);
    ASSERT_EQ(CompilerCompileFromFile(pm->GCodeInputFileName(), false, 0), 0);
    double mode = 0, units = 0;
    ASSERT_EQ(CompilerGetGcodeParameter(100, mode), 0);
    ASSERT_EQ(CompilerGetGcodeParameter(101, units), 0);
    // 7 is the analysis mode and 20 the inch units, the same values the named-parameter tests
    // expect.
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(units, 20);
}

} // namespace
