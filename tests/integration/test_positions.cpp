// The positions against the emulated board: the machine and program conversions by
// machine state, the program-zero commands with the board's origin offsets
// ("SYS_DATR.ActiveOriginOffset<axis>") and the parameters library, the set-positions
// commands with the window answered by the test, the manager's commands and the
// position read-outs.

#include "MachineImageFixture.h"

#include "osCNCSimulatorManager.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCPositions.h"
#include "osProjectManager.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TAxes = std::array<int32_t, 6>;
using TParameterValues = std::map<int, double>;

const char* const kOffsetSymbols[6] = {"SYS_DATR.ActiveOriginOffsetX", "SYS_DATR.ActiveOriginOffsetY",
                                       "SYS_DATR.ActiveOriginOffsetZ", "SYS_DATR.ActiveOriginOffsetA",
                                       "SYS_DATR.ActiveOriginOffsetB", "SYS_DATR.ActiveOriginOffsetC"};

// What the board reports for the axes (thousandths).
struct TAxesImage {
    TAxes tcp{};
    int origin = 1;
    TAxes offsets{};
    std::array<int32_t, 3> toolOffsets{};
    TAxes targets{};
};

class PositionsTest : public MachineImageTest {
public:
    void SetUp() override {
        MachineImageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The test's own ticks copy the monitor; no cycle runs between two steps.
        manager->SetUpdateTimerEnabled(false);
        EnableAxes(0x0F); // X, Y, Z, A
    }

    TNGCPositions& positions() { return *manager->NGCPositions(); }
    TNGCParameters& parameters() { return *manager->NGCParameters(); }
    TProjectManager& project() { return *manager->ProjectManager(); }

    void EnableAxes(int mask) {
        static const char* const types[6] = {"XAxisType", "YAxisType", "ZAxisType",
                                             "AAxisType", "BAxisType", "CAxisType"};
        for (int i = 0; i < 6; ++i)
            manager->ControllerSettings()->SetValueByName(std::string_view(types[i]), (mask >> i) & 1);
    }

    // The axes into the emulator: its active origin and offsets (what the offset symbols
    // read) and the monitor's words (positions, origin, offsets, targets, tool offsets,
    // idle), then the manager's monitor takes them.
    void SetAxes(const TAxesImage& a) {
        board().machine().SetActiveOrigin(a.origin, a.offsets);
        // The emulator publishes its whole monitor again after each accepted write: its own
        // positions must be the image's, or the next refresh reads them as 0.
        std::array<int64_t, 6> positions{};
        for (int i = 0; i < 6; ++i)
            positions[std::size_t(i)] = a.tcp[std::size_t(i)];
        board().machine().SetPositions(positions);
        std::vector<double> w(196, 0);
        for (int i = 0; i < 6; ++i) {
            if (i < 3)
                w[std::size_t(i)] = a.tcp[std::size_t(i)];
            w[std::size_t(3 + i)] = a.tcp[std::size_t(i)];
            w[std::size_t(10 + i)] = a.offsets[std::size_t(i)];
            w[std::size_t(16 + i)] = a.targets[std::size_t(i)];
        }
        w[9] = double(a.origin & 15) + double(1 << 11);
        for (int i = 0; i < 3; ++i) {
            w[std::size_t(28 + i)] = a.toolOffsets[std::size_t(i)];
            w[std::size_t(49 + 1 + i)] = a.targets[std::size_t(i)]; // block B: target of the tool centre
        }
        w[36] = 3; // idle
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", w, 1));
        Settle();
    }

    void SetParameters(const TParameterValues& values) {
        for (const auto& [id, value] : values)
            parameters().SetValue(id, value);
    }
    void ExpectParameters(const TParameterValues& values) {
        for (const auto& [id, value] : values)
            EXPECT_DOUBLE_EQ(parameters().GetValue(id), value) << "parameter " << id;
    }
    // Every number's value and state, to tell an untouched library.
    std::vector<std::string> Snapshot() {
        std::vector<std::string> all;
        for (int32_t id = 0; id < 8000; ++id)
            if (TNGCParameters::IsValidNumber(id))
                all.push_back(std::to_string(id) + " " +
                              QString::number(parameters().GetValue(id), 'g', 17).toStdString() + " " +
                              std::to_string(int(parameters().GetState(id))));
        return all;
    }
    void Refuse(uint8_t mask) {
        boardsim::MachineFaults f = board().machine().Faults();
        f.refuseOriginOffsetWrites = mask;
        board().machine().SetFaults(f);
    }
    // A file of the machine folder as a fresh library reads it.
    std::unique_ptr<TNGCParameters> SavedParameters() {
        auto saved = std::make_unique<TNGCParameters>();
        EXPECT_TRUE(saved->LoadFromFile(project().GCodeParametersFileName()));
        return saved;
    }
};

// The position of an edge case: the answer of the call, the library and the board after.
struct TPositionsRow {
    const char* what;
    bool connected;
    TAxesImage axes;
    TParameterValues before;
    uint8_t refused; // origin offset writes refused (axis mask)
    std::function<double(TNGCPositions&)> call;
    double answer;
    TParameterValues after;     // checked values of the library
    bool libraryUnchanged;      // the whole library as before the call
    std::optional<TAxes> board; // the board's offsets after the call
    bool invalidated;           // the compilation is no longer valid
};

} // namespace

TEST_F(PositionsTest, ConversionsAndCommandsOfTheEdgeCases) {
    const TParameterValues g92AndSystem = {{5220, 1}, {5211, 1}, {5221, 100}};
    const TParameterValues dirtyG92 = {{5220, 1}, {5211, 1}, {5212, 2}, {5216, 6}, {5241, 7}, {5221, 3}};
    TAxesImage idle;
    idle.offsets = {100000, 0, 0, 45000, 0, 0};
    idle.toolOffsets = {2000, 0, 0};
    TAxesImage at150;
    at150.tcp = {150000, 0, 0, 0, 0, 0};
    at150.origin = 2;
    at150.offsets = {100000, 0, 0, 0, 0, 0};
    TAxesImage at123;
    at123.tcp = {123456, 0, 0, 0, 0, 0};
    at123.offsets = {5, 0, 0, 0, 0, 0};
    // clang-format off
    const TPositionsRow rows[] = {
        {"disconnected: machine of program 10", false, {}, g92AndSystem, 0,
         [](TNGCPositions& p) { return p.GetJointMachinePosition(1, 10); }, 111, {}, true, std::nullopt, false},
        {"disconnected: program of machine 111", false, {}, g92AndSystem, 0,
         [](TNGCPositions& p) { return p.GetJointProgramPosition(1, 111); }, 10, {}, true, std::nullopt, false},
        {"disconnected: axis 7", false, {}, {{5220, 1}, {5221, 100}}, 0,
         [](TNGCPositions& p) { return p.GetJointMachinePosition(7, 10); }, 0, {}, true, std::nullopt, false},
        {"idle: X with origin and tool offset", true, idle, g92AndSystem, 0,
         [](TNGCPositions& p) { return p.GetJointMachinePosition(1, 10); }, 112, {}, true, std::nullopt, false},
        {"idle: A without tool offset", true, idle, g92AndSystem, 0,
         [](TNGCPositions& p) { return p.GetJointMachinePosition(4, 10); }, 55, {}, true, std::nullopt, false},
        {"idle: program of machine 112", true, idle, g92AndSystem, 0,
         [](TNGCPositions& p) { return p.GetJointProgramPosition(1, 112); }, 10, {}, true, std::nullopt, false},
        {"set X to 10 at 150000 with offset 100000", true, at150, dirtyG92, 0,
         [](TNGCPositions& p) { return double(p.ProgramPositionSet(1, 10, false)); }, 1,
         {{5220, 2}, {5241, 47}, {5221, 3}, {5211, 0}, {5212, 0}, {5216, 0}}, false,
         TAxes{140000, 0, 0, 0, 0, 0}, true},
        // A typed 1.005 is 1005 thousandths, though its double lies below.
        {"set X to 1.005 at 150000 with offset 100000", true, at150, dirtyG92, 0,
         [](TNGCPositions& p) { return double(p.ProgramPositionSet(1, 1.005, false)); }, 1,
         {{5220, 2}, {5241, 55.995}, {5221, 3}, {5211, 0}, {5212, 0}, {5216, 0}}, false,
         TAxes{148995, 0, 0, 0, 0, 0}, true},
        {"set X to 1.0049 truncates to 1004", true, at150, dirtyG92, 0,
         [](TNGCPositions& p) { return double(p.ProgramPositionSet(1, 1.0049, false)); }, 1,
         {{5220, 2}, {5241, 55.996}, {5221, 3}, {5211, 0}, {5212, 0}, {5216, 0}}, false,
         TAxes{148996, 0, 0, 0, 0, 0}, true},
        {"zero X at 123456", true, at123, dirtyG92, 0,
         [](TNGCPositions& p) { return double(p.ProgramPositionZero(1, false)); }, 1,
         {{5220, 1}, {5221, 123.456}, {5211, 0}, {5212, 0}}, false, TAxes{123456, 0, 0, 0, 0, 0}, true},
        {"set X refused by the board", true, at150, dirtyG92, 0x01,
         [](TNGCPositions& p) { return double(p.ProgramPositionSet(1, 10, false)); }, 0, {}, true,
         TAxes{100000, 0, 0, 0, 0, 0}, true},
        {"zero X refused by the board", true, at123, dirtyG92, 0x01,
         [](TNGCPositions& p) { return double(p.ProgramPositionZero(1, false)); }, 0, {}, true,
         TAxes{5, 0, 0, 0, 0, 0}, true},
        {"set of axis 7", true, at150, dirtyG92, 0,
         [](TNGCPositions& p) { return double(p.ProgramPositionSet(7, 10, false)); }, 0, {}, true,
         TAxes{100000, 0, 0, 0, 0, 0}, true},
    };
    // clang-format on
    bool connected = true;
    for (const TPositionsRow& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.connected != connected) {
            if (row.connected) {
                ASSERT_NO_FATAL_FAILURE(ReconnectAndSettle());
            } else {
                DisconnectBoard();
                ASSERT_TRUE(
                    zctest::WaitUntil([&] { return manager->GetConnectionState() != cncs_Connected; }));
            }
            connected = row.connected;
        }
        Refuse(0);
        if (row.connected) {
            ASSERT_NO_FATAL_FAILURE(SetAxes(row.axes));
        }
        Refuse(row.refused);
        SetParameters(row.before);
        const std::vector<std::string> before = Snapshot();
        project().SetCompiled(true);
        board().ClearLog();

        EXPECT_DOUBLE_EQ(row.call(positions()), row.answer);

        ExpectParameters(row.after);
        if (row.libraryUnchanged) {
            EXPECT_TRUE(Snapshot() == before);
        }
        if (row.board) {
            EXPECT_EQ(board().machine().ActiveOriginOffsets(), *row.board);
            // One exchange per command: no retry of a refused write's neighbours.
            EXPECT_LE(Written(kOffsetSymbols[0]).size(), 1u);
        }
        EXPECT_EQ(!project().Compiled(), row.invalidated);
    }
}

TEST_F(PositionsTest, SetMovesTheProgramPositionTheBoardShows) {
    boardsim::MachineSettings s = board().machine().Settings();
    s.fillMonitor = true;
    s.axesMask = 0x0F;
    board().machine().SetSettings(s);
    board().machine().SetPositions({150000, 20000, 0, 0, 0, 0});
    board().machine().SetActiveOrigin(1, {100000, 0, 0, 0, 0, 0});
    Settle();
    ASSERT_DOUBLE_EQ(positions().GetTCPProgramPosition(1), 50);
    ASSERT_TRUE(positions().ProgramPositionSet(1, 10, false));
    ASSERT_TRUE(positions().ProgramPositionSet(2, -2.5, false));
    Settle();
    EXPECT_DOUBLE_EQ(positions().GetTCPProgramPosition(1), 10);
    EXPECT_DOUBLE_EQ(positions().GetTCPProgramPosition(2), -2.5);
    EXPECT_DOUBLE_EQ(positions().GetTCPMachinePosition(1), 150);
    EXPECT_EQ(board().machine().Positions(), (std::array<int64_t, 6>{150000, 20000, 0, 0, 0, 0}));
}

TEST_F(PositionsTest, ZeroAllZeroesTheEnabledAxesAndSavesOnlyAtTheEnd) {
    EnableAxes(0x05); // X and Z
    TAxesImage a;
    a.tcp = {1000, 2000, 3000, 4000, 0, 0};
    a.offsets = {10, 20, 30, 40, 0, 0};
    const QString file = project().GCodeParametersFileName();

    // A failure on Z after X: the library keeps X (the board took it) and nothing is saved.
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    SetParameters({{5220, 1}, {5221, 0}, {5222, 0}, {5223, 0}});
    ASSERT_TRUE(parameters().SaveToFile(file));
    Refuse(0x04);
    project().SetCompiled(true);
    EXPECT_FALSE(positions().ProgramPositionZeroAll(true));
    EXPECT_FALSE(project().Compiled());
    ExpectParameters({{5221, 1}, {5223, 0}});
    EXPECT_EQ(board().machine().ActiveOriginOffsets(), (TAxes{1000, 20, 30, 40, 0, 0}));
    EXPECT_DOUBLE_EQ(SavedParameters()->GetValue(5221), 0);

    // A failure on X leaves Z untouched.
    Refuse(0x01);
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    SetParameters({{5221, 0}});
    EXPECT_FALSE(positions().ProgramPositionZeroAll(true));
    ExpectParameters({{5221, 0}, {5223, 0}});
    EXPECT_EQ(board().machine().ActiveOriginOffsets(), (TAxes{10, 20, 30, 40, 0, 0}));

    // Both zeroed, Y and A (not enabled) left, one save holding both.
    Refuse(0);
    // After the refused write the monitor can read as disconnected for a while: wait until
    // it reads the board again, then settle the image.
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() != smDisconnected; }));
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    board().ClearLog();
    project().SetCompiled(true);
    EXPECT_TRUE(positions().ProgramPositionZeroAll(true));
    EXPECT_FALSE(project().Compiled());
    ExpectParameters({{5221, 1}, {5222, 0}, {5223, 3}, {5224, 0}});
    EXPECT_EQ(board().machine().ActiveOriginOffsets(), (TAxes{1000, 20, 3000, 40, 0, 0}));
    std::vector<std::string> written;
    for (const auto& e : Log())
        if (e.command == "W" && e.symbol.rfind("SYS_DATR.", 0) == 0)
            written.push_back(e.symbol);
    EXPECT_EQ(written, (std::vector<std::string>{kOffsetSymbols[0], kOffsetSymbols[2]}));
    const auto saved = SavedParameters();
    EXPECT_DOUBLE_EQ(saved->GetValue(5221), 1);
    EXPECT_DOUBLE_EQ(saved->GetValue(5223), 3);
}

TEST_F(PositionsTest, SetPositionsWindowRequestsAndAnswers) {
    TAxesImage a;
    a.tcp = {150000, 20000, -5000, 90000, 0, 7000};
    a.offsets = {100000, 0, 0, 45000, 0, 1000};
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    SetParameters({{5220, 1}, {5221, 0}, {5223, 0}, {5226, 0}});
    struct TShown {
        TSetPositionsRequest request;
        int left = 0, top = 0;
    };
    std::vector<TShown> shown;
    std::optional<std::array<double, 6>> answer; // nullopt: cancelled
    positions().SetViewRunner([&](TSetPositionsRequest& r, int left, int top) {
        shown.push_back({r, left, top});
        if (!answer)
            return false;
        r.Values = *answer;
        return true;
    });

    // No enabled axis: False, no window.
    EnableAxes(0);
    EXPECT_FALSE(positions().SetAllPositions(10, 20, false));
    EXPECT_TRUE(shown.empty());

    // Cancelled: True, nothing changed, the compilation kept.
    EnableAxes(0x05); // X and Z
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    const std::vector<std::string> before = Snapshot();
    project().SetCompiled(true);
    board().ClearLog();
    EXPECT_TRUE(positions().SetAllPositions(10, 20, false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.Mode, spmd_AxisAll);
    EXPECT_EQ(shown[0].request.AxesEnabledMask, 0x05);
    EXPECT_EQ(shown[0].request.Values, (std::array<double, 6>{50, 0, -5, 0, 0, 0}));
    EXPECT_EQ(std::make_pair(shown[0].left, shown[0].top), std::make_pair(10, 20));
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_TRUE(project().Compiled());
    EXPECT_EQ(CountLog("W", kOffsetSymbols[0]) + CountLog("W", kOffsetSymbols[2]), 0);

    // Confirmed: each enabled axis gets its value, Y (not enabled) none.
    answer = std::array<double, 6>{10, 99, 1, 0, 0, 0};
    EXPECT_TRUE(positions().SetAllPositions(0, 0, false));
    EXPECT_FALSE(project().Compiled());
    ExpectParameters({{5221, 40}, {5222, 0}, {5223, -6}});
    EXPECT_EQ(board().machine().ActiveOriginOffsets(), (TAxes{140000, 0, -6000, 45000, 0, 1000}));

    // One axis, even one that is not enabled: only its row, the value read before.
    answer = std::array<double, 6>{0, 0, 0, 0, 0, 2.5};
    shown.clear();
    EXPECT_TRUE(positions().SetPosition(6, 5, 6, false));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.Mode, spmd_AxisSingle);
    EXPECT_EQ(shown[0].request.AxesEnabledMask, 32);
    // C is not enabled: the monitor answers 0 for it.
    EXPECT_EQ(shown[0].request.Values[5], 0);
    ExpectParameters({{5226, -2.5}});
    EXPECT_EQ(board().machine().ActiveOriginOffsets()[5], 1000 - 2500);
}

TEST_F(PositionsTest, ManagerCommandsSaveTheParametersFile) {
    TAxesImage a;
    a.tcp = {150000, 0, 123456, 0, 0, 0};
    a.offsets = {100000, 0, 0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    SetParameters({{5220, 1}, {5221, 0}, {5222, 0}, {5223, 0}, {5224, 0}});
    const QString file = project().GCodeParametersFileName();
    EXPECT_EQ(file, manager->MachinePath() + QStringLiteral("zelvanecnc1.cpf"));

    EXPECT_TRUE(manager->ProgramPositionSet(1, 10));
    EXPECT_DOUBLE_EQ(SavedParameters()->GetValue(5221), 40);
    EXPECT_TRUE(manager->ProgramPositionZero(3));
    EXPECT_DOUBLE_EQ(SavedParameters()->GetValue(5223), 123.456);
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    EXPECT_TRUE(manager->ProgramPositionZeroAll());
    EXPECT_DOUBLE_EQ(SavedParameters()->GetValue(5221), 150);

    // At the zero of every axis, the window's values become the program positions.
    TAxesImage zeroed = a;
    zeroed.offsets = a.tcp;
    ASSERT_NO_FATAL_FAILURE(SetAxes(zeroed));
    positions().SetViewRunner([](TSetPositionsRequest& r, int, int) {
        r.Values = {1, 2, 3, 4, 5, 6};
        return true;
    });
    EXPECT_TRUE(manager->SetAllPositions(0, 0));
    auto saved = SavedParameters();
    EXPECT_DOUBLE_EQ(saved->GetValue(5221), 150 - 1);
    EXPECT_DOUBLE_EQ(saved->GetValue(5222), -2);
    EXPECT_DOUBLE_EQ(saved->GetValue(5223), 123.456 - 3);
    EXPECT_DOUBLE_EQ(saved->GetValue(5224), -4);
    EXPECT_TRUE(manager->SetPosition(3, 0, 0));
    EXPECT_DOUBLE_EQ(SavedParameters()->GetValue(5223), 123.456 - 3 - 3);

    // A refused write: False, and the file keeps what it had.
    Refuse(0x01);
    EXPECT_FALSE(manager->ProgramPositionZero(1));
    EXPECT_FALSE(manager->ProgramPositionSet(1, 3));
    EXPECT_DOUBLE_EQ(SavedParameters()->GetValue(5221), 150 - 1);
}

TEST_F(PositionsTest, ReadoutsOfThePositions) {
    TAxesImage a;
    a.tcp = {150000, 0, 0, 90000, 0, 0};
    a.offsets = {100000, 0, 0, 45000, 0, 0};
    a.toolOffsets = {2000, 0, 0};
    a.targets = {160000, 0, 0, 100000, 0, 0};
    ASSERT_NO_FATAL_FAILURE(SetAxes(a));
    struct Case {
        const char* what;
        std::function<double()> value;
        double expected;
    };
    const Case cases[] = {
        {"program X", [&] { return positions().GetTCPProgramPosition(1); }, 50},
        {"machine X", [&] { return positions().GetTCPMachinePosition(1); }, 150},
        {"program A", [&] { return positions().GetTCPProgramPosition(4); }, 45},
        {"target X", [&] { return positions().GetTCPTargetPosition(1); }, 60},
        {"target A", [&] { return positions().GetTCPTargetPosition(4); }, 55},
        {"target read-out X", [&] { return manager->AxisTargetPositionReadout(1); }, 60},
        {"machine of axis 0", [&] { return positions().GetTCPMachinePosition(0); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.value(), c.expected) << c.what;

    // In simulation the target read-out is 0 whatever the sample's offsets.
    DisconnectBoard();
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() != cncs_Connected; }));
    TCNCSimulatorManager* sim = manager->SimulatorManager();
    TCNCAxesData joints, offsets, none;
    TCNCCartesianData tcp;
    for (int i = 0; i < 3; ++i) {
        joints.Init(20000, 0, 0, 0, 0, 0);
        offsets.Init(5000, 0, 0, 0, 0, 0);
        tcp.Init(20000, 0, 0);
        ASSERT_TRUE(sim->Add(10 + i, 1, 0, 0, 0, 1, joints, offsets, none, none, tcp, 0, 500));
    }
    sim->SetCurrentTime(4);
    ASSERT_EQ(manager->KavroDataMonitor()->StateMachine(), smSimulator);
    EXPECT_NE(positions().GetTCPTargetPosition(1), 0);
    EXPECT_DOUBLE_EQ(manager->AxisTargetPositionReadout(1), 0);
    EXPECT_DOUBLE_EQ(positions().GetTCPProgramPosition(1), 15);
}
