// The manager's axis queries: from the board settings alone, and where it matters from
// the live board data.

#include "ManagerFixture.h"

#include "osControllerSettings.h"
#include "osNGCParameters.h"

#include <cmath>
#include <limits>

namespace {

// Serves two roles: as an expected value it marks a query whose answer must be NaN, and as an
// argument to CheckOutOfWorkingAreaAxes it is a coordinate that is not a number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One query against the manager, its label for failure messages and the answer it must give.
struct AxisCase {
    const char* what;
    std::function<double(TCNCManager&)> query;
    // NaN never compares equal to itself, so a NaN here switches CheckCases to an isnan test
    // instead of EXPECT_EQ.
    double expected; // NaN: the answer must be NaN
};

// Runs every case in order against the same manager. A failed case reports its label and the loop
// goes on, so one run shows every wrong answer.
void CheckCases(TCNCManager& manager, const std::vector<AxisCase>& cases) {
    for (const AxisCase& c : cases) {
        const double got = c.query(manager);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
        else
            EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace

// The settings written here are the ground truth for both tests below. For example, the cases
// expect XHomeOffset 1500 back as 1.5, AHomePosition 90000 as 90, and X limits 500 and -300 as 502
// and -302 while disconnected.
class ManagerAxesTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        TControllerSettings& s = *manager->ControllerSettings();
        // Axes of type 0 (Z, W) are disabled, and types 5 and 6 go on A, C and V. ZMaxLimit 100 is
        // what the working-area check holds Z 103 against.
        const std::pair<const char*, int32_t> values[] = {
            {"XAxisType", 1},        {"XPulse", 4},
            {"XMeasure", 10},        {"XMaxLimit", 500},
            {"XMinLimit", -300},     {"XHomeMode", 1},
            {"XHomeOffset", 1500},   {"YAxisType", 1},
            {"YPulse", 0},           {"YHomeMode", 0},
            {"ZAxisType", 0},        {"AAxisType", 5},
            {"AHomeMode", 2},        {"AHomePosition", 90000},
            {"BAxisType", 1},        {"BHomeMode", 4},
            {"BHomePosition", 7000}, {"CAxisType", 6},
            {"UAxisType", 2},        {"VAxisType", 5},
            {"WAxisType", 0},        {"ZMaxLimit", 100},
            {"CHomeMode", 6},        {"CHomePosition", -2500},
        };
        // Names are written one by one, so a later entry for the same name would overwrite an
        // earlier one.
        for (const auto& [name, value] : values)
            s.SetValueByName(std::string_view(name), value);
    }
};

TEST_F(ManagerAxesTest, QueriesFromTheBoardSettings) {
    TControllerSettings other;
    other.SetValueByName(std::string_view("AAxisOriginMode"), 2);
    other.SetValueByName(std::string_view("BAxisOriginMode"), 0);
    // With mode 0 the stored origin is returned unchanged: -1234.
    other.SetValueByName(std::string_view("BAxisOriginY"), -1234);
    other.SetValueByName(std::string_view("CAxisOriginMode"), 9);
    manager->NGCParameters()->SetValue(5242, 1.25);
    manager->NGCParameters()->SetValue(5383, -0.5);

    // clang-format off
    const std::vector<AxisCase> cases = {
        // Types 5 and 6 leave A and C (and V) out of the mask but not out of IsAxisEnabled.
        {"enabled mask, all", [](TCNCManager& m) { return double(m.GetAxesEnabledMask(511)); },
         double(1 | 2 | 16 | 64)},
        {"enabled mask, X to C", [](TCNCManager& m) { return double(m.GetAxesEnabledMask(63)); },
         double(1 | 2 | 16)},
        {"enabled mask, Y only", [](TCNCManager& m) { return double(m.GetAxesEnabledMask(2)); }, 2},
        {"A of type 5 enabled", [](TCNCManager& m) { return double(m.IsAxisEnabled(3, 63)); }, 1},
        {"A outside the check mask", [](TCNCManager& m) { return double(m.IsAxisEnabled(3, 7)); }, 0},
        {"Z of type 0", [](TCNCManager& m) { return double(m.IsAxisEnabled(2, 63)); }, 0},
        {"index 9", [](TCNCManager& m) { return double(m.IsAxisEnabled(9, 1023)); }, 0},
        {"index -1", [](TCNCManager& m) { return double(m.IsAxisEnabled(-1, 511)); }, 0},
        {"homing available", [](TCNCManager& m) { return double(m.GetAxesHomingAvailableMask(63)); }, 1 | 16},
        {"homing available, none enabled",
         [](TCNCManager& m) { return double(m.GetAxesHomingAvailableMask(4 | 8)); }, 0},
        {"quantum X", [](TCNCManager& m) { return double(m.GetAxisQuantum(1)); }, 2},
        {"quantum Y (pulse 0)", [](TCNCManager& m) { return double(m.GetAxisQuantum(2)); }, 0},
        {"quantum of identifier 10", [](TCNCManager& m) { return double(m.GetAxisQuantum(10)); }, 0},
        {"fixed max X, disconnected", [](TCNCManager& m) { return m.GetFixedMaxForAxis(QLatin1Char('X')); },
         502},
        {"fixed min X, disconnected", [](TCNCManager& m) { return m.GetFixedMinForAxis(QLatin1Char('X')); },
         -302},
        {"fixed max A of type 5", [](TCNCManager& m) { return m.GetFixedMaxForAxis(QLatin1Char('A')); },
         2147483647.0},
        {"fixed min A of type 5", [](TCNCManager& m) { return m.GetFixedMinForAxis(QLatin1Char('A')); },
         -2147483648.0},
        {"fixed max C of type 6", [](TCNCManager& m) { return m.GetFixedMaxForAxis(QLatin1Char('C')); },
         2147483647.0},
        {"fixed max of U", [](TCNCManager& m) { return m.GetFixedMaxForAxis(QLatin1Char('U')); }, 0},
        {"post-homing X, mode 1", [](TCNCManager& m) { return m.GetAxisPostHomingPosition(0); }, 1.5},
        {"post-homing Y, mode 0", [](TCNCManager& m) { return m.GetAxisPostHomingPosition(1); }, kNaN},
        {"post-homing Z, disabled", [](TCNCManager& m) { return m.GetAxisPostHomingPosition(2); }, kNaN},
        {"post-homing A, mode 2", [](TCNCManager& m) { return m.GetAxisPostHomingPosition(3); }, 90},
        {"post-homing B, mode 4", [](TCNCManager& m) { return m.GetAxisPostHomingPosition(4); }, kNaN},
        {"post-homing C of type 6, mode 6", [](TCNCManager& m) { return m.GetAxisPostHomingPosition(5); }, -2.5},
        {"ID from index", [](TCNCManager&) { return double(TCNCManager::GetAxisIDFromIndex(3)); }, 4},
        {"index from ID", [](TCNCManager&) { return double(TCNCManager::GetAxisIndexFromID(4)); }, 3},
        {"ID of C", [](TCNCManager&) { return double(TCNCManager::GetAxisIDFromName(QStringLiteral("C"))); },
         6},
        {"ID of W", [](TCNCManager&) { return double(TCNCManager::GetAxisIDFromName(QStringLiteral("W"))); },
         1},
        {"ID of x", [](TCNCManager&) { return double(TCNCManager::GetAxisIDFromName(QStringLiteral("x"))); },
         1},
        {"origin Y of A, mode 2 (5242)", [&](TCNCManager& m) { return m.GetAxisOriginY(4, other); }, 1250},
        {"origin Y of B, mode 0", [&](TCNCManager& m) { return m.GetAxisOriginY(5, other); }, -1234},
        {"origin Z of C, mode 9 (5383)", [&](TCNCManager& m) { return m.GetAxisOriginZ(6, other); }, -500},
        {"origin X of X", [&](TCNCManager& m) { return m.GetAxisOriginX(1, other); }, 0},
    };
    // clang-format on
    CheckCases(*manager, cases);

    // Axis IDs run from 1, with 9 as W. Outside the known range the number itself comes back as
    // text, for IDs and indices alike.
    EXPECT_EQ(TCNCManager::GetAxisNameFromID(9), QStringLiteral("W"));
    EXPECT_EQ(TCNCManager::GetAxisNameFromID(10), QStringLiteral("10"));
    EXPECT_EQ(TCNCManager::GetAxisNameFromIndex(0), QStringLiteral("X"));
    EXPECT_EQ(TCNCManager::GetAxisNameFromIndex(-1), QStringLiteral("-1"));

    // X too small, Z not a number but disabled, B (enabled, no limits of its own) fine.
    QString axes = QStringLiteral("old");
    // X -303 lies below the fixed minimum of -302. Z is NaN but of type 0, so it is skipped. The
    // old content of axes is replaced, not appended to.
    EXPECT_TRUE(manager->CheckOutOfWorkingAreaAxes(-303, 0, kNaN, 0, 0, 0, axes));
    EXPECT_EQ(axes, QStringLiteral("X"));
    // Once Z is enabled its NaN counts as out of the area, and the names are joined with "/".
    manager->ControllerSettings()->SetValueByName(std::string_view("ZAxisType"), 1);
    EXPECT_TRUE(manager->CheckOutOfWorkingAreaAxes(-303, 0, kNaN, 0, 0, 0, axes));
    EXPECT_EQ(axes, QStringLiteral("X/Z"));
    // X 502 equals the fixed maximum and is not out. A of type 5 has no limit, so 1e9 passes. With
    // nothing out, axes is left empty.
    EXPECT_FALSE(manager->CheckOutOfWorkingAreaAxes(502, 0, 0, 1e9, 0, 0, axes)); // A of type 5: no limit
    EXPECT_TRUE(axes.isEmpty());
    // Through the interface the project manager holds.
    EXPECT_TRUE(manager->CheckOutOfWorkingAreaAxes(0, kNaN, 103, 0, 0, 0, axes));
    EXPECT_EQ(axes, QStringLiteral("Y/Z"));
}

// The axis types and homing modes are kept between ticks: every change of the board
// settings shows at the next query and in the next cycle's record.
TEST_F(ManagerAxesTest, TheMasksFollowEveryChangeOfTheBoardSettings) {
    // Bit i of each mask is axis index i, so 1 is X, 4 is Z, 16 is B, 64 is U and 256 is W. 511
    // covers all nine axes and 63 covers X to C.
    const struct {
        const char* name;
        int32_t value;
        int enabled511, homingAvailable63;
    } steps[] = {
        {nullptr, 0, 1 | 2 | 16 | 64, 1 | 16},
        {"ZAxisType", 1, 1 | 2 | 4 | 16 | 64, 1 | 4 | 16}, // Z homes by default
        {"ZHomeMode", 0, 1 | 2 | 4 | 16 | 64, 1 | 16},
        {"XAxisType", 0, 2 | 4 | 16 | 64, 16},
        {"BAxisType", 5, 2 | 4 | 64, 0},
        {"WAxisType", 1, 2 | 4 | 64 | 256, 0},
    };
    // Steps accumulate and nothing is restored, so each row's expectations include every earlier
    // change.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name ? step.name : "as set up");
        if (step.name)
            manager->ControllerSettings()->SetValueByName(std::string_view(step.name), step.value);
        EXPECT_EQ(manager->GetAxesEnabledMask(511), step.enabled511);
        EXPECT_EQ(manager->GetAxesHomingAvailableMask(63), step.homingAvailable63);
        // IsAxisEnabled for Z must agree with bit 4 of the enabled mask.
        EXPECT_EQ(manager->IsAxisEnabled(2, 63), (step.enabled511 & 4) != 0);
        // After a tick the status record holds the enabled mask cut to X to C (63), so the U and W
        // bits never appear in it.
        manager->UpdateTimerTick();
        EXPECT_EQ(manager->Status().AxesEnabledMask, step.enabled511 & 63);
        EXPECT_EQ(manager->Status().AxesHomingAvailableMask, step.homingAvailable63);
    }
}

// Live monitor words override the settings for limits, homing and jog, but only while the board is
// connected.
TEST_F(ManagerAxesTest, LimitsHomingAndJogFollowTheBoard) {
    // fillMonitor is switched off before the test writes INTFMON.MonitorO itself.
    boardsim::MachineSettings ms = board().machine().Settings();
    ms.fillMonitor = false;
    board().machine().SetSettings(ms);
    std::vector<double> words(196, 0);
    words[36] = 3;         // idle
    words[9] = 1 << 12;    // JogStatus 1
    // Only X's bit is set, so the Y limit written below stays out of force.
    words[49 + 42] = 1;    // software limits of X only
    words[49 + 43] = -100; // MinSwLimitX
    words[49 + 44] = 400;  // MaxSwLimitX
    words[49 + 46] = 999;  // MaxSwLimitY, not in force
    ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", words, 1));
    // The words are in place before connecting. The wait ends once the X software maximum of 400
    // shows as 402, the same widening the settings get, 500 to 502.
    ConnectBoard();
    ASSERT_TRUE(zctest::WaitUntil([&] {
        return manager->KavroDataMonitor()->StateMachine() == smIdle &&
               manager->GetFixedMaxForAxis(QLatin1Char('X')) == 402;
    }));

    // The board state and jog status go into the monitor words. arrange and undo set up and then
    // revert a condition on the manager's side. homing63 and jog7 are the homing-enabled mask over
    // X to C and the jog mask over X to Z.
    struct Case {
        const char* what;
        uint32_t boardState;
        uint32_t jogStatus;
        std::function<void()> arrange;
        std::function<void()> undo;
        double maxX, minX;
        int homing63, jog7;
    };
    // Homing needs idle (3) or limit (8). Jog needs a nonzero jog status and no running job (6).
    // Safe mode, compiling and project loading turn both off yet leave the limits alone.
    const Case cases[] = {
        {"idle", 3, 1, [] {}, [] {}, 402, -102, 1 | 16, 1 | 2},
        {"jog status 2", 3, 2, [] {}, [] {}, 402, -102, 1 | 16, 1 | 2},
        {"jog status 0", 3, 0, [] {}, [] {}, 402, -102, 1 | 16, 0},
        {"jog", 5, 1, [] {}, [] {}, 402, -102, 0, 1 | 2},
        {"running", 6, 1, [] {}, [] {}, 402, -102, 0, 0},
        {"limit", 8, 1, [] {}, [] {}, 402, -102, 1 | 16, 1 | 2},
        {"safe mode", 3, 1, [this] { manager->SetUserControlMode(ucmdSafe); },
         [this] { manager->SetUserControlMode(ucmdMachine); }, 402, -102, 0, 0},
        {"compiling", 3, 1, [this] { manager->SetInCompiling(true); },
         [this] { manager->SetInCompiling(false); }, 402, -102, 0, 0},
        {"loading a project", 3, 1, [this] { manager->SetInProjectFileLoad(true); },
         [this] { manager->SetInProjectFileLoad(false); }, 402, -102, 0, 0},
        // Not connected: the settings again, and no homing or jog.
        {"disconnected", 3, 1, [this] { DisconnectBoard(); }, [this] { ReconnectBoard(); }, 502, -302, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        words[36] = c.boardState;
        // Jog status sits from bit 12 up in word 9.
        words[9] = int(c.jogStatus << 12);
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", words, 1));
        // Two rounds let the new words reach the manager before the state check.
        ASSERT_TRUE(WaitForRounds(2));
        // The cycle copies block A on the main thread.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            // The cast requires the manager's state to be the board's state number plus 2.
            return manager->KavroDataMonitor()->StateMachine() == TStateMachine(c.boardState + 2) &&
                   manager->KavroDataMonitor()->JogStatus() == int(c.jogStatus);
        }));
        // Arranged only after the board data has arrived, so the expectations see both the words
        // and the condition together.
        c.arrange();
        EXPECT_EQ(manager->GetFixedMaxForAxis(QLatin1Char('X')), c.maxX);
        EXPECT_EQ(manager->GetFixedMinForAxis(QLatin1Char('X')), c.minX);
        // Y has no software limit in force: its setting (the default) stays.
        EXPECT_EQ(manager->GetFixedMaxForAxis(QLatin1Char('Y')), 1000000);
        EXPECT_EQ(manager->GetAxesHomingEnabledMask(63), c.homing63);
        EXPECT_EQ(manager->GetAxesJogEnabledMask(7), c.jog7);
        // Undo restores the connection, machine mode and flags, so the next case starts from the
        // same ground.
        c.undo();
    }
}
