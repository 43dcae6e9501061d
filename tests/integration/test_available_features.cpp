// The available features: the rules over state, control mode, board bits and settings
// as one table, the set's storage, and the manager storing the set and sending its
// part to the board.

#include "MachineImageFixture.h"

#include "osAvailableFeatures.h"
#include "osControllerSettings.h"
#include "osIGCodeEditor.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using F = TCNCAvailableFeature;

// A homed three-axis machine in idle, start allowed, a program in the editor.
TAvailableFeaturesInputs IdleMachine() {
    // The axis masks use bit 0 for X, bit 1 for Y and bit 2 for Z, then A, B and C in bits 3 to 5,
    // as the "only X and Y" and "rotary axes" cases show, so 7 enables X, Y and Z. Each case in
    // the rule table starts from these inputs and changes only what it names.
    TAvailableFeaturesInputs in;
    in.AxesEnabled = 7;
    in.AxesHomingAvailable = 7;
    in.AxesHomingEnabled = 7;
    in.AxesJogEnabled = 7;
    in.State = smIdle;
    in.UserControlMode = ucmdMachine;
    in.EditorEmpty = false;
    in.StartAllowed = true;
    // Jog status 1 in machine mode gives both OverrideJogEnabled and OverrideJogLocked. Status 2
    // gives enabled without locked. Status 0 gives neither while idle but both while jogging.
    in.JogStatus = 1;
    in.FastOverrideIsEnabled = true;
    in.FeedOverrideIsEnabled = true;
    in.SpindleOverrideIsEnabled = true;
    // With crtsReady the idle machine offers CNCParameters. A step still compiling
    // (crtsFirstStepRunning) or a job state left on the board takes it away, while crtsFinished
    // keeps it.
    in.CompileRuntimeState = crtsReady;
    return in;
}

// Joins the names of the members the set contains, in member-index order, with single spaces, so
// an empty set gives an empty string. Because the order comes from the index and not from how the
// set was built, two sets compare equal through Names exactly when they hold the same members.
std::string Names(const TCNCAvailableFeatures& f) {
    std::string s;
    for (int n = 0; n < CNCAvailableFeatureCount; ++n)
        if (f.Contains(F(n)))
            s += std::string(s.empty() ? "" : " ") + CNCAvailableFeatureName(F(n));
    return s;
}

// Editor whose text is a plain public field, so a test can assign it directly. The manager then
// only sees the change when its next cycle asks GetIsEmpty or GetText.
class TestEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

} // namespace

// Table-driven check of the pure rule function: each case names members that must be present and
// members that must be absent. Members a case does not list are not checked by that case.
TEST(AvailableFeatures, RulesOverStateControlModeAndSettings) {
    struct Case {
        const char* what;
        // Mutates the copy of the idle inputs before evaluation. An empty lambda keeps the idle
        // machine as it is.
        std::function<void(TAvailableFeaturesInputs&)> change;
        std::vector<F> present;
        std::vector<F> absent;
    };
    // clang-format off
    const Case cases[] = {
        {"idle machine", [](auto&) {},
         {F::cncf_ProgramStart, F::cncf_ProgramStartFromLine, F::cncf_ExecuteMDI, F::cncf_ExecuteMacro,
          F::cncf_ProgramAnalysis, F::cncf_ProgramModification, F::cncf_CNCParameters, F::cncf_ExecuteJog,
          F::cncf_ExecuteJogZ, F::cncf_SetProgramPositionY, F::cncf_ScanSurfaceWithProbe,
          F::cncf_OverrideJogEnabled, F::cncf_OverrideJogLocked},
         {F::cncf_ProgramStartFromPoint, F::cncf_ProgramResume, F::cncf_ProgramStop, F::cncf_ProgramPause,
          F::cncf_ProgramAnalysisAbort, F::cncf_DefineToolInSpindle, F::cncf_ScanSurfaceWithLaser,
          F::cncf_OverrideFastLocked, F::cncf_OverrideFeedLocked, F::cncf_OverrideSpindleLocked,
          F::cncf_ExecuteJogA, F::cncf_SimulatorAvailable, F::cncf_SimulatorStart}},
        {"empty editor: MDI but no start", [](auto& in) { in.EditorEmpty = true; },
         {F::cncf_ExecuteMDI, F::cncf_ProgramModification},
         {F::cncf_ProgramStart, F::cncf_ProgramAnalysis}},
        {"start not allowed", [](auto& in) { in.StartAllowed = false; },
         {F::cncf_ProgramAnalysis},
         {F::cncf_ExecuteMDI, F::cncf_ExecuteMacro, F::cncf_ProgramStart}},
        {"points and resume", [](auto& in) { in.StartResumePointCount = 1; in.CanResume = true; },
         {F::cncf_ProgramStartFromPoint, F::cncf_ProgramResume, F::cncf_ProgramResumeFromLine,
          F::cncf_ProgramResumeFromPoint}, {}},
        {"resume without points", [](auto& in) { in.CanResume = true; },
         {F::cncf_ProgramResume}, {F::cncf_ProgramResumeFromPoint, F::cncf_ProgramStartFromPoint}},
        {"compiling", [](auto& in) { in.Compiling = true; in.ToolChangeType = 1; },
         {F::cncf_ProgramAnalysisAbort, F::cncf_ExecuteMDI},
         {F::cncf_ProgramAnalysis, F::cncf_ProgramModification, F::cncf_ProgramStart,
          F::cncf_DefineToolInSpindle}},
        {"file being loaded", [](auto& in) { in.ProjectFileLoadingOrSaving = true; },
         {}, {F::cncf_ProgramAnalysis, F::cncf_ProgramModification, F::cncf_ProgramStart}},
        {"tool change type set", [](auto& in) { in.ToolChangeType = 2; }, {F::cncf_DefineToolInSpindle}, {}},
        {"run", [](auto& in) { in.State = smRun; in.JobExecutionState = 1; },
         {F::cncf_ProgramStop, F::cncf_ProgramPause},
         {F::cncf_ProgramStart, F::cncf_ExecuteMDI, F::cncf_ProgramAnalysis, F::cncf_ProgramModification,
          F::cncf_CNCParameters, F::cncf_ExecuteJog, F::cncf_SetProgramPosition, F::cncf_ProgramContinue}},
        {"retract", [](auto& in) { in.State = smRetract; }, {F::cncf_ProgramStop, F::cncf_ProgramPause}, {}},
        {"start written, the board not seen since", [](auto& in) { in.JobStarting = true; in.ToolChangeType = 1; },
         {F::cncf_ProgramStop, F::cncf_ProgramPause},
         {F::cncf_ProgramStart, F::cncf_ProgramStartFromLine, F::cncf_ExecuteMDI, F::cncf_ExecuteMacro,
          F::cncf_ProgramAnalysis, F::cncf_ProgramModification, F::cncf_ExecuteHoming, F::cncf_ExecuteJog,
          F::cncf_SetProgramPosition, F::cncf_DefineToolInSpindle}},
        {"start written, the board already past idle", [](auto& in) { in.JobStarting = true; in.State = smPause; },
         {F::cncf_ProgramStop}, {F::cncf_ProgramPause, F::cncf_ProgramStart}},
        {"pause", [](auto& in) { in.State = smPause; },
         {F::cncf_ProgramStop}, {F::cncf_ProgramPause, F::cncf_ProgramContinue}},
        {"pause, can continue", [](auto& in) { in.State = smPause; in.CanContinue = true; },
         {F::cncf_ProgramStop, F::cncf_ProgramContinue}, {F::cncf_ProgramPause}},
        {"jog", [](auto& in) { in.State = smJog; }, {F::cncf_ProgramStop, F::cncf_ExecuteJogX},
         {F::cncf_ProgramPause, F::cncf_SetProgramPosition, F::cncf_ProgramAnalysis}},
        {"homing", [](auto& in) { in.State = smHoming; }, {F::cncf_ProgramStop}, {F::cncf_ExecuteJog}},
        {"limit", [](auto& in) { in.State = smLimit; },
         {F::cncf_ExecuteJog, F::cncf_SetProgramPosition, F::cncf_CNCParameters},
         {F::cncf_ProgramStop, F::cncf_ExecuteMDI, F::cncf_ProgramStart, F::cncf_ScanSurfaceWithProbe}},
        {"alarm", [](auto& in) { in.State = smAlarm; }, {F::cncf_CNCParameters},
         {F::cncf_ExecuteJog, F::cncf_SetProgramPosition, F::cncf_ProgramStop}},
        {"safety", [](auto& in) { in.State = smSafety; },
         {F::cncf_CNCParameters, F::cncf_ExecuteJog, F::cncf_SetProgramPosition}, {F::cncf_ProgramStop}},
        {"idle, a step compiling", [](auto& in) { in.CompileRuntimeState = crtsFirstStepRunning; },
         {}, {F::cncf_CNCParameters}},
        {"idle, board still has a job state", [](auto& in) { in.JobExecutionState = 2; },
         {}, {F::cncf_CNCParameters}},
        {"idle, finished", [](auto& in) { in.CompileRuntimeState = crtsFinished; }, {F::cncf_CNCParameters}, {}},
        {"feed override mode 5", [](auto& in) { in.FeedOverrideControlMode = 5; },
         {}, {F::cncf_OverrideFeedEnabled}},
        {"feed override mode 12", [](auto& in) { in.FeedOverrideControlMode = 12; },
         {F::cncf_OverrideFeedEnabled}, {}},
        {"override modes 1, 4, 8", [](auto& in) {
             // Together with the feed cases, these pin which control-mode values enable an
             // override: 1, 4, 8 and 12 enable it, while 0, 5, 7 and 13 do not. The XFw mode
             // drives the Custom1 member and the XBw mode drives Custom2.
             in.FastOverrideControlMode = 1; in.SpindleOverrideControlMode = 4; in.XFwOverrideControlMode = 8; },
         {F::cncf_OverrideFastEnabled, F::cncf_OverrideSpindleEnabled, F::cncf_OverrideFeedCustom1Enabled}, {}},
        {"override modes 0, 7, 13", [](auto& in) {
             in.FastOverrideControlMode = 0; in.PlasmaPowerOverrideControlMode = 7; in.XBwOverrideControlMode = 13; },
         {}, {F::cncf_OverrideFastEnabled, F::cncf_OverridePlasmaPowerEnabled, F::cncf_OverrideFeedCustom2Enabled}},
        {"board reports overrides off", [](auto& in) {
             // Board-reported "off" locks only fast, feed and spindle. Plasma and Custom1 locks
             // stay absent here and appear only in safe mode.
             in.FastOverrideIsEnabled = false; in.FeedOverrideIsEnabled = false; in.SpindleOverrideIsEnabled = false; },
         {F::cncf_OverrideFastLocked, F::cncf_OverrideFeedLocked, F::cncf_OverrideSpindleLocked},
         {F::cncf_OverridePlasmaPowerLocked, F::cncf_OverrideFeedCustom1Locked}},
        {"safe mode", [](auto& in) {
             // Safe mode also clears homing and jog enables. Even so, OverrideFeedEnabled must
             // appear from feed mode 1, and OverrideJogEnabled and OverrideJogLocked must both
             // appear, since safe mode locks rather than hides those overrides.
             in.UserControlMode = ucmdSafe; in.AxesHomingEnabled = 0; in.AxesJogEnabled = 0;
             in.FeedOverrideControlMode = 1; },
         {F::cncf_OverrideFastLocked, F::cncf_OverrideFeedLocked, F::cncf_OverrideSpindleLocked,
          F::cncf_OverrideFeedCustom1Locked, F::cncf_OverrideFeedCustom2Locked, F::cncf_OverridePlasmaPowerLocked,
          F::cncf_OverridePlasmaVoltageLocked, F::cncf_OverrideFeedEnabled, F::cncf_OverrideJogEnabled,
          F::cncf_OverrideJogLocked, F::cncf_ProgramAnalysis},
         {F::cncf_ExecuteHoming, F::cncf_ExecuteJog, F::cncf_ExecuteMDI, F::cncf_ExecuteMacro,
          F::cncf_ProgramStart, F::cncf_ProgramStop}},
        {"safe mode in run", [](auto& in) { in.UserControlMode = ucmdSafe; in.State = smRun; },
         {}, {F::cncf_ProgramStop, F::cncf_ProgramPause, F::cncf_OverrideJogEnabled}},
        {"disabled mode", [](auto& in) { in.UserControlMode = ucmdDisabled; },
         {}, {F::cncf_OverrideJogEnabled, F::cncf_ProgramStart, F::cncf_ExecuteMDI}},
        {"machine mode, jog status 2", [](auto& in) { in.JogStatus = 2; },
         {F::cncf_OverrideJogEnabled}, {F::cncf_OverrideJogLocked}},
        {"machine mode, jog status 0", [](auto& in) { in.JogStatus = 0; },
         {}, {F::cncf_OverrideJogEnabled, F::cncf_OverrideJogLocked}},
        {"machine mode, jogging, status 2", [](auto& in) { in.State = smJog; in.JogStatus = 2; },
         {F::cncf_OverrideJogEnabled}, {F::cncf_OverrideJogLocked}},
        {"machine mode, jogging, status 0", [](auto& in) { in.State = smJog; in.JogStatus = 0; },
         {F::cncf_OverrideJogEnabled, F::cncf_OverrideJogLocked}, {}},
        {"safe mode, jog status 0", [](auto& in) { in.UserControlMode = ucmdSafe; in.JogStatus = 0; },
         {}, {F::cncf_OverrideJogEnabled}},
        {"only X and Y", [](auto& in) { in.AxesEnabled = 3; in.LaserScanOffered = true; },
         {F::cncf_AxesEnabledX, F::cncf_AxesEnabledY},
         {F::cncf_AxesEnabledZ, F::cncf_ScanPlanarityWithProbe, F::cncf_ScanSurfaceWithProbe,
          F::cncf_ScanPlanarityWithLaser, F::cncf_ScanSurfaceWithLaser}},
        {"laser offered", [](auto& in) { in.LaserScanOffered = true; },
         {F::cncf_ScanPlanarityWithLaser, F::cncf_ScanSurfaceWithLaser, F::cncf_ScanPlanarityWithProbe}, {}},
        {"rotary axes", [](auto& in) { in.AxesEnabled = 0x3F; in.AxesHomingAvailable = 0x30; in.AxesJogEnabled = 0x08; },
         {F::cncf_AxesEnabledA, F::cncf_AxesEnabledC, F::cncf_AvailableHomingB, F::cncf_AvailableHomingC,
          F::cncf_ExecuteJogA, F::cncf_SetProgramPositionC},
         {F::cncf_AvailableHomingX, F::cncf_AvailableHomingA, F::cncf_ExecuteJogX}},
        {"simulator", [](auto& in) { in.State = smSimulator; in.FeedOverrideControlMode = 1; },
         {F::cncf_AxesEnabled},
         {F::cncf_OverrideFeedEnabled, F::cncf_OverrideFastLocked, F::cncf_OverrideJogEnabled, F::cncf_ExecuteJog,
          F::cncf_ExecuteMDI, F::cncf_ProgramStart, F::cncf_ProgramStop, F::cncf_ProgramAnalysis,
          F::cncf_CNCParameters, F::cncf_SimulatorAvailable}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the failing case in the test output, because all cases share one loop.
        SCOPED_TRACE(c.what);
        TAvailableFeaturesInputs in = IdleMachine();
        c.change(in);
        // The set depends only on the inputs, so no machine or manager is needed here.
        const TCNCAvailableFeatures f = EvaluateAvailableFeatures(in);
        for (F m : c.present)
            EXPECT_TRUE(f.Contains(m)) << CNCAvailableFeatureName(m) << " missing from: " << Names(f);
        for (F m : c.absent)
            EXPECT_FALSE(f.Contains(m)) << CNCAvailableFeatureName(m) << " in: " << Names(f);
    }
}

// While disconnected, the state alone decides: start and resume inputs left from a previous
// connection must not bring any program-control member back.
TEST(AvailableFeatures, DisconnectedOffersOnlyTheOfflineMembers) {
    TAvailableFeaturesInputs in;
    in.AxesEnabled = 7;
    in.AxesHomingAvailable = 5;
    in.State = smDisconnected;
    in.EditorEmpty = false;
    // Left over from the last connection: the state alone must keep them out.
    in.StartAllowed = true;
    in.CanResume = true;
    // AxesHomingAvailable 5 sets bits 0 and 2, so homing is offered for X and Z but not Y. The
    // axis enables give X, Y and Z, and the group members AxesEnabled and AvailableHoming
    // accompany their axis members.
    const TCNCAvailableFeatures expected{F::cncf_AxesEnabled,      F::cncf_AxesEnabledX,
                                         F::cncf_AxesEnabledY,     F::cncf_AxesEnabledZ,
                                         F::cncf_CNCParameters,    F::cncf_AvailableHoming,
                                         F::cncf_AvailableHomingX, F::cncf_AvailableHomingZ,
                                         F::cncf_ProgramAnalysis,  F::cncf_ProgramModification};
    // Comparing the name strings rather than the sets makes a failure print both member lists.
    EXPECT_EQ(Names(EvaluateAvailableFeatures(in)), Names(expected));
    // An empty editor removes only ProgramAnalysis. ProgramModification stays offered even with no
    // text.
    in.EditorEmpty = true;
    TCNCAvailableFeatures withoutAnalysis = expected;
    withoutAnalysis.Exclude(F::cncf_ProgramAnalysis);
    EXPECT_EQ(Names(EvaluateAvailableFeatures(in)), Names(withoutAnalysis));
}

// Checks the storage layout of the set: member n is bit n mod 8 of byte n div 8, and every other
// byte is zero. For example, member 56 (cncf_ProgramStart) is bit 0 of byte 7, and member 75
// (cncf_SimulatorStop) is bit 3 of byte 9.
TEST(AvailableFeatures, MemberNLivesInBitNMod8OfByteNDiv8) {
    for (int n = 0; n < CNCAvailableFeatureCount; ++n) {
        SCOPED_TRACE(n);
        const TCNCAvailableFeatures f{F(n)};
        for (int b = 0; b < TCNCAvailableFeatures::ByteCount; ++b)
            EXPECT_EQ(f.Bytes()[b], b == n / 8 ? uint8_t(1u << (n % 8)) : 0);
    }
    // The count and the names by index fix the enumeration order the byte layout relies on.
    EXPECT_EQ(CNCAvailableFeatureCount, 76);
    EXPECT_STREQ(CNCAvailableFeatureName(F::cncf_AvailableHoming), "cncf_AvailableHoming");
    EXPECT_STREQ(CNCAvailableFeatureName(F(56)), "cncf_ProgramStart");
    EXPECT_STREQ(CNCAvailableFeatureName(F(75)), "cncf_SimulatorStop");
}

TEST(AvailableFeatures, TheBoardTakesThirteenMembers) {
    // ProgramStart is bit 8 and ExecuteMDI is bit 0, so the word is 256 + 1 = 257.
    EXPECT_EQ(ControlSoftwareAvailableFeaturesBits({F::cncf_ProgramStart, F::cncf_ExecuteMDI}), 257u);
    struct Case {
        F member;
        uint32_t bit;
    };
    const Case cases[] = {
        {F::cncf_ExecuteMDI, 0},         {F::cncf_ExecuteMacro, 1},    {F::cncf_SimulatorStart, 2},
        {F::cncf_SimulatorStop, 3},      {F::cncf_SimulatorPause, 4},  {F::cncf_SimulatorEnabled, 5},
        {F::cncf_SimulatorAvailable, 6}, {F::cncf_ProgramAnalysis, 7}, {F::cncf_ProgramStart, 8},
        {F::cncf_ProgramStop, 9},        {F::cncf_ProgramPause, 10},   {F::cncf_ProgramContinue, 11},
        {F::cncf_ProgramResume, 12}};
    TCNCAvailableFeatures all;
    for (int n = 0; n < CNCAvailableFeatureCount; ++n)
        all.Include(F(n));
    // With every one of the 76 members included, only bits 0 to 12 (0x1FFF) are set: the 13 board
    // members map there and all other members add nothing.
    EXPECT_EQ(ControlSoftwareAvailableFeaturesBits(all), 0x1FFFu);
    for (const Case& c : cases) {
        SCOPED_TRACE(CNCAvailableFeatureName(c.member));
        EXPECT_EQ(ControlSoftwareAvailableFeaturesBits({c.member}), 1u << c.bit);
        TCNCAvailableFeatures others = all;
        others.Exclude(c.member);
        // Removing one member from the full set clears exactly its own bit and no neighbour's.
        EXPECT_EQ(ControlSoftwareAvailableFeaturesBits(others), 0x1FFFu & ~(1u << c.bit));
    }
}

namespace {

class ManagerFeaturesTest : public MachineImageTest {
public:
    void TearDown() override {
        // Detaches the editor first, because the editor is a fixture member and must not stay
        // referenced by the manager after the fixture is gone.
        manager->SetActiveGCodeEditor(nullptr);
        MachineImageTest::TearDown();
    }
    // Word 9 of the output area as the board holds it.
    int32_t BoardFeatureWord() {
        // The read returns -1 when the board gives no value, which never matches a feature word
        // these tests wait for.
        const auto v = board().Values("INTFMON.MonitorI", 10, 1);
        return v ? int32_t(v->at(0)) : -1;
    }
    TestEditor editor;
};

} // namespace

TEST_F(ManagerFeaturesTest, TheCycleStoresTheSetAndTheBoardReceivesItsPart) {
    manager->SetActiveGCodeEditor(&editor);
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    // Idle, start allowed, empty editor: MDI and macros only.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardFeatureWord() == 3; }));
    TCNCAvailableFeatures f = manager->AvailableFeatures();
    EXPECT_TRUE(f.Contains(F::cncf_ExecuteMDI));
    EXPECT_FALSE(f.Contains(F::cncf_ProgramStart));

    // A program in the editor: analysis and start join; one write of word 9 carries them.
    board().ClearLog();
    // Assigned without SetText, so the manager must notice the change by polling the editor on its
    // own cycle.
    editor.text = QStringLiteral("G0 X1");
    // Analysis joins as bit 7 (128) and start as bit 8 (256), so the word becomes 3 + 128 + 256 =
    // 387.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardFeatureWord() == 3 + 128 + 256; }));
    // Lets a few more rounds pass, so that any repeated write of the same word would appear in the
    // log before it is checked.
    ASSERT_TRUE(WaitForRounds(3));
    // Collects the value each logged write put at index 10. A write starting at index i with count
    // c covers index 10 when i <= 10 < i + c, and its value sits at offset 10 - i. For example, a
    // write from 1 with 20 values holds it at offset 9.
    std::vector<int32_t> sent;
    for (const auto& w : Writes("INTFMON.MonitorI"))
        if (w.index <= 10 && w.index + w.count > 10)
            sent.push_back(int32_t(w.values.at(std::size_t(10 - w.index))));
    // Exactly one write since the log was cleared, across at least three rounds: an unchanged word
    // that is written again fails this.
    EXPECT_EQ(sent, std::vector<int32_t>{3 + 128 + 256});
    f = manager->AvailableFeatures();
    EXPECT_TRUE(f.Contains(F::cncf_ProgramStart));
    EXPECT_TRUE(f.Contains(F::cncf_ProgramAnalysis));
    // Two reads without a change in between give the same stored set.
    EXPECT_EQ(manager->AvailableFeatures(), f);

    // Running: stop and pause.
    TBoardImage run;
    run.state = smRun;
    run.jobExecutionState = 1;
    ASSERT_NO_FATAL_FAILURE(SetBoard(run));
    // Running leaves only stop (bit 9, 512) and pause (bit 10, 1024) among the board bits. MDI,
    // macros, analysis and start are all gone.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardFeatureWord() == 512 + 1024; }));
    f = manager->AvailableFeatures();
    EXPECT_FALSE(f.Contains(F::cncf_ProgramModification));
    EXPECT_FALSE(f.Contains(F::cncf_CNCParameters));
}

TEST_F(ManagerFeaturesTest, ControlModeAndBoardSettingsReachTheSet) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    TControllerSettings& settings = *manager->ControllerSettings();
    // These settings feed the same rules as the table: feed mode 5 disables the feed override, and
    // tool change type 0 removes DefineToolInSpindle.
    settings.SetValueByName(std::string_view("FeedOverrideControlMode"), 5);
    settings.SetValueByName(std::string_view("ToolChangeType"), 0);
    // The new values only reach the manager once published. Settle then lets a cycle evaluate them
    // before the set is read.
    settings.PublishValues();
    ASSERT_NO_FATAL_FAILURE(Settle());
    TCNCAvailableFeatures f = manager->AvailableFeatures();
    EXPECT_FALSE(f.Contains(F::cncf_OverrideFeedEnabled));
    EXPECT_FALSE(f.Contains(F::cncf_DefineToolInSpindle));
    EXPECT_TRUE(f.Contains(F::cncf_ExecuteMDI));

    // Feed mode 12 and tool change type 1 must bring both members back, which shows the set
    // follows later setting changes and not just the first ones.
    settings.SetValueByName(std::string_view("FeedOverrideControlMode"), 12);
    settings.SetValueByName(std::string_view("ToolChangeType"), 1);
    settings.PublishValues();
    ASSERT_NO_FATAL_FAILURE(Settle());
    f = manager->AvailableFeatures();
    EXPECT_TRUE(f.Contains(F::cncf_OverrideFeedEnabled));
    EXPECT_TRUE(f.Contains(F::cncf_DefineToolInSpindle));

    // Safe mode: every settings-driven override locked, no homing, jog or job function.
    manager->SetUserControlMode(ucmdSafe);
    // The control mode is a manager input, not a setting, so no publish is needed; waiting for a
    // cycle is enough.
    ASSERT_NO_FATAL_FAILURE(Settle());
    f = manager->AvailableFeatures();
    for (F m : {F::cncf_OverrideFastLocked, F::cncf_OverrideFeedLocked, F::cncf_OverrideSpindleLocked,
                F::cncf_OverrideFeedCustom1Locked, F::cncf_OverrideFeedCustom2Locked,
                F::cncf_OverridePlasmaPowerLocked, F::cncf_OverridePlasmaVoltageLocked})
        EXPECT_TRUE(f.Contains(m)) << CNCAvailableFeatureName(m);
    for (F m : {F::cncf_ExecuteHoming, F::cncf_ExecuteJog, F::cncf_ExecuteMDI, F::cncf_ProgramStart})
        EXPECT_FALSE(f.Contains(m)) << CNCAvailableFeatureName(m);
    // Returns the manager to machine mode before teardown.
    manager->SetUserControlMode(ucmdMachine);
}

TEST_F(ManagerFeaturesTest, AFailingRuleStoresTheEmptySet) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardFeatureWord() == 3; }));
    ASSERT_FALSE(manager->AvailableFeatures().Empty());

    manager->SetAvailableFeaturesInputsHook(
        [](TAvailableFeaturesInputs&) { throw std::runtime_error("settings not readable"); });
    // The hook throws while the inputs are being gathered. After the cycle, the stored set must be
    // empty rather than the last good set.
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(manager->AvailableFeatures().Empty());
    // The updating read returns the empty set as well.
    EXPECT_TRUE(manager->GetAndUpdateAvailableFeatures().Empty());
    // The empty set also reaches the board, as a feature word of 0.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardFeatureWord() == 0; }));

    // The next good cycle offers everything again.
    manager->SetAvailableFeaturesInputsHook(nullptr);
    // Once the hook is removed, the next cycle evaluates normally and the board word returns to 3.
    ASSERT_TRUE(zctest::WaitUntil([&] { return BoardFeatureWord() == 3; }));
    EXPECT_TRUE(manager->AvailableFeatures().Contains(F::cncf_ExecuteMacro));
}
