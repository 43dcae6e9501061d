// The central manager's simulator: installed on the data monitor, its playback
// updates forwarded unchanged, and let go of by the monitor before it is freed.

#include "ManagerFixture.h"

#include "osCNCSimulatorManager.h"

#include <utility>
#include <vector>

TEST_F(ManagerBoardTest, TheSimulatorDrivesTheMonitorAndItsUpdatesReachTheManagersEvent) {
    TCNCSimulatorManager* sim = manager->SimulatorManager();
    ASSERT_NE(sim, nullptr);
    TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
    EXPECT_EQ(monitor.SimulatorPlayback(), sim);
    // No samples before the compile pipeline fills them: nothing plays.
    EXPECT_EQ(sim->DataStatus(), cses_Empty);
    EXPECT_EQ(monitor.StateMachine(), smDisconnected);

    std::vector<std::pair<TCNCSimulatorManager*, int64_t>> forwarded;
    manager->SetOnSimulatorUpdate(
        [&](TCNCSimulatorManager* Sender, int64_t DataIndex) { forwarded.emplace_back(Sender, DataIndex); });
    TCNCAxesData joints, none;
    TCNCCartesianData tcp;
    for (int i = 0; i < 20; ++i) {
        joints.Init(i * 1.5, 0, 0, 0, 0, 0);
        tcp.Init(i * 2.5, 0, 0);
        ASSERT_TRUE(sim->Add(100 + i, 3, 0, 0, 0, 1, joints, none, none, none, tcp, 0, 500));
    }
    sim->SetCurrentTime(40);
    EXPECT_EQ(forwarded, (std::vector<std::pair<TCNCSimulatorManager*, int64_t>>{{sim, 10}}));
    EXPECT_EQ(monitor.StateMachine(), smSimulator);
    EXPECT_EQ(monitor.GCodeLine(), 110);
    EXPECT_EQ(monitor.FeedProgrammed(), 500);
    EXPECT_EQ(monitor.JointPosition(0), 15);
    EXPECT_EQ(monitor.TCPPosition(0), 25);

    // The manager goes with the playback paused: the monitor lets go first.
    manager.reset();
}
