// The "set" group: overrides under the knob's rules with the board's change counter,
// numbered parameters checked whole before any is written, and the program zero.

#include "ApiServerFixture.h"

#include "osAccessLevelManager.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCPositions.h"

using apitest::ApiMachineTest;

namespace {

const std::string kTrue = "{\"res\":true}\r\n";
const std::string kFalse = "{\"res\":false}\r\n";
const std::string kNull = "{\"res\":null}\r\n";

class ApiSetTest : public ApiMachineTest {
public:
    void SetSetting(const char* name, int32_t value) {
        manager->ControllerSettings()->SetValueByName(std::string_view(name), value);
        manager->ControllerSettings()->PublishValues();
    }
    // The board's image taken, and a machine cycle's record (the features the requests
    // are checked against) made from it.
    void Refresh(const TBoardImage& image = TBoardImage{}) {
        ASSERT_NO_FATAL_FAILURE(SetBoard(image));
        manager->UpdateTimerTick();
    }
    double Parameter(int32_t number) const { return manager->NGCParameters()->GetValue(number); }
};

TEST_F(ApiSetTest, AnOverrideWritesTheWordThenTheCounterPlusOne) {
    ASSERT_NO_FATAL_FAILURE(Refresh());
    ASSERT_TRUE(board().SetValue("INTFMON.FeedOverrideChangeEvent", 5));
    board().ClearLog();
    EXPECT_EQ(Ask(R"({"set":"override","name":" Feed ","value":120})"
                  "\n"),
              kTrue);
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.FeedOverride", 120, 2, 0},
                                                         {"INTFMON.FeedOverrideChangeEvent", 6, 1, 0}}));
    // The counter is a signed byte that wraps.
    ASSERT_TRUE(board().SetValue("INTFMON.FeedOverrideChangeEvent", 127));
    board().ClearLog();
    EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":100})"
                  "\n"),
              kTrue);
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.FeedOverride", 100, 2, 0},
                                                         {"INTFMON.FeedOverrideChangeEvent", -128, 1, 0}}));
}

TEST_F(ApiSetTest, AnOverrideOutsideItsRulesWritesNothing) {
    SetSetting("FeedOverrideMin", 10);
    SetSetting("FeedOverrideMax", 150);
    ASSERT_NO_FATAL_FAILURE(Refresh());
    struct Case {
        const char* what;
        std::string request;
        std::string reply;
    };
    // clang-format off
    const Case cases[] = {
        {"above the maximum",   R"({"set":"override","name":"feed","value":151})",   kFalse},
        {"below the minimum",   R"({"set":"override","name":"feed","value":9})",     kFalse},
        {"unknown name",        R"({"set":"override","name":"rapid","value":50})",   kFalse},
        {"no value",            R"({"set":"override","name":"feed"})",               kNull},
        {"value as text",       R"({"set":"override","name":"feed","value":"50"})",  kNull},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board().ClearLog();
        EXPECT_EQ(Ask(c.request + "\n"), c.reply);
        EXPECT_TRUE(CommandWrites().empty());
    }
    // The board takes the low 16 bits: 65636 is 100, inside the bounds.
    board().ClearLog();
    EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":65636})"
                  "\n"),
              kTrue);
    ASSERT_FALSE(CommandWrites().empty());
    EXPECT_EQ(CommandWrites().front(), (TBoardWrite{"INTFMON.FeedOverride", 100, 2, 0}));

    // Locked: the board reports the override switched off.
    TBoardImage locked;
    locked.feedOverrideEnabled = false;
    ASSERT_NO_FATAL_FAILURE(Refresh(locked));
    board().ClearLog();
    EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":100})"
                  "\n"),
              kFalse);
    EXPECT_TRUE(CommandWrites().empty());

    // Not enabled by its control mode.
    SetSetting("FeedOverrideControlMode", 0);
    ASSERT_NO_FATAL_FAILURE(Refresh());
    EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":100})"
                  "\n"),
              kFalse);
    SetSetting("FeedOverrideControlMode", 8);
    ASSERT_NO_FATAL_FAILURE(Refresh());

    // Disconnected: false, not a silent true.
    DisconnectBoard();
    board().ClearLog();
    EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":100})"
                  "\n"),
              kFalse);
    EXPECT_TRUE(CommandWrites().empty());
}

// The bounds themselves are inside: the minimum of 10 and the maximum of 150 are written.
TEST_F(ApiSetTest, AnOverrideAtItsBoundsIsWritten) {
    SetSetting("FeedOverrideMin", 10);
    SetSetting("FeedOverrideMax", 150);
    ASSERT_NO_FATAL_FAILURE(Refresh());
    for (int32_t value : {10, 150}) {
        SCOPED_TRACE(value);
        board().ClearLog();
        EXPECT_EQ(Ask(R"({"set":"override","name":"feed","value":)" + std::to_string(value) + "}\n"), kTrue);
        ASSERT_FALSE(CommandWrites().empty());
        EXPECT_EQ(CommandWrites().front(), (TBoardWrite{"INTFMON.FeedOverride", value, 2, 0}));
    }
}

TEST_F(ApiSetTest, ParametersAreCheckedWholeBeforeAnyIsWritten) {
    ASSERT_NO_FATAL_FAILURE(Refresh());
    ASSERT_TRUE(manager->AvailableFeatures().Contains(cncf_CNCParameters));
    TNGCParameters& p = *manager->NGCParameters();
    for (int32_t n : {100, 101, 102, 103, 104})
        p.SetValue(n, 0);
    // A text as third element: nothing written.
    EXPECT_EQ(Ask(R"({"set":"cnc.parameters","address":100,"parameters":[1,2,"x",4,5]})"
                  "\n"),
              kFalse);
    for (int32_t n : {100, 101, 102, 103, 104})
        EXPECT_EQ(Parameter(n), 0) << n;
    // Crossing the end of a block.
    EXPECT_EQ(Ask(R"({"set":"cnc.parameters","address":498,"parameters":[1,2,3]})"
                  "\n"),
              kFalse);
    EXPECT_EQ(Ask(R"({"set":"cnc.parameters","address":100,"parameters":[]})"
                  "\n"),
              kFalse);
    EXPECT_EQ(Ask(R"({"set":"cnc.parameters","address":100,"parameters":[1.5,-2,3e2]})"
                  "\n"),
              kTrue);
    EXPECT_EQ(Parameter(100), 1.5);
    EXPECT_EQ(Parameter(101), -2);
    EXPECT_EQ(Parameter(102), 300);
}

TEST_F(ApiSetTest, ReadOnlyParametersAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(Refresh());
    TNGCParameters& p = *manager->NGCParameters();
    int32_t readOnly = 0;
    for (int32_t n = 5000; n <= 5999 && !readOnly; ++n)
        if (p.IsReadOnly(n) && !p.IsReadOnly(n - 1) && !p.IsReadOnly(n + 1))
            readOnly = n;
    ASSERT_NE(readOnly, 0);
    const double kept = Parameter(readOnly);
    const std::string request = "{\"set\":\"cnc.parameters\",\"address\":" + std::to_string(readOnly - 1) +
                                ",\"parameters\":[7,8,9]}\n";
    EXPECT_EQ(Ask(request), kTrue);
    EXPECT_EQ(Parameter(readOnly - 1), 7);
    EXPECT_EQ(Parameter(readOnly), kept);
    EXPECT_EQ(Parameter(readOnly + 1), 9);
}

TEST_F(ApiSetTest, UserParametersNeedTheirAccessFeature) {
    ASSERT_NO_FATAL_FAILURE(Refresh());
    TAccessLevelManager& levels = *manager->ProgramSettings()->AccessLevelManager;
    manager->NGCParameters()->SetValue(6000, 1);
    // The parameters screen kept for technicians; the operator is an end user and a
    // master password is set.
    levels.GetInfoFromID(5)->Level = alvl_Technical;
    levels.ChangeMasterPassowrd(QStringLiteral("2468"));
    ASSERT_EQ(levels.Level(), alvl_EndUser);
    ASSERT_FALSE(levels.IsFeatureEnabled(5));
    EXPECT_EQ(Ask(R"({"set":"cnc.parameters","address":6000,"parameters":[2]})"
                  "\n"),
              kFalse);
    EXPECT_EQ(Parameter(6000), 1);
    // Without the master password every level may.
    levels.ChangeMasterPassowrd(QString());
    EXPECT_EQ(Ask(R"({"set":"cnc.parameters","address":6000,"parameters":[2]})"
                  "\n"),
              kTrue);
    EXPECT_EQ(Parameter(6000), 2);
}

TEST_F(ApiSetTest, ProgramPositionNeedsEachAxisFeatureAndTakesInches) {
    // During a job no axis may be set.
    TBoardImage running;
    running.state = smRun;
    ASSERT_NO_FATAL_FAILURE(Refresh(running));
    EXPECT_EQ(Ask(R"({"set":"program.position","data":{"x":1}})"
                  "\n"),
              kFalse);
    EXPECT_EQ(Ask(R"({"set":"program.position","data":{}})"
                  "\n"),
              kTrue);

    // Idle, in inches: "x":1 makes X read 25.4 mm; "y" as text is skipped.
    ASSERT_NO_FATAL_FAILURE(Refresh());
    ASSERT_TRUE(manager->AvailableFeatures().Contains(cncf_SetProgramPositionX));
    manager->ProgramSettings()->UnitsMode = unmdINCH;
    manager->UpdateTimerTick();
    TNGCParameters& p = *manager->NGCParameters();
    const int32_t xIndex = p.GetCoordSystemIndex(1);
    const int32_t yIndex = p.GetCoordSystemIndex(2);
    const double x = p.GetValue(xIndex);
    const double y = p.GetValue(yIndex);
    EXPECT_EQ(Ask(R"({"set":"program.position","data":{"x":1,"y":"2"}})"
                  "\n"),
              kTrue);
    // The machine stands at 0: the work offset moves by the entered position.
    EXPECT_NEAR(p.GetValue(xIndex), x - 25.4, 1e-9);
    EXPECT_EQ(p.GetValue(yIndex), y);
}

} // namespace
