#pragma once
// A data monitor polling the emulated board through a real access object, with a host
// whose connection state, enabled axes and disconnected positions the test sets.

#include "LinkTestSupport.h"
#include "osKavroDataMonitor.h"
#include "osTargetKavroAccess.h"
#include "ZcTestEnv.h"

#include <atomic>
#include <memory>
#include <vector>

class DataMonitorTestHost : public IKavroDataMonitorHost {
public:
    TConnectionState MonitorConnectionState() const override { return state.load(); }
    TTargetKavroAccess* MonitorTargetKavroAccess() const override { return access; }
    bool MonitorIsAxisEnabled(int Index) const override { return (axes.load() >> Index) & 1; }
    double MonitorDisconnectedPosition(int Index) const override { return positions[Index]; }
    int MonitorAuxParametersCount() const override { return aux; }
    bool MonitorTerminationRequested() const override { return terminate.load(); }

    std::atomic<TConnectionState> state{cncs_Connected};
    TTargetKavroAccess* access = nullptr;
    std::atomic<int> axes{63};
    double positions[6] = {};
    int aux = 32;
    std::atomic<bool> terminate{false};
};

class DataMonitorFixture : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        boardsim::MachineSettings s = board().machine().Settings();
        s.fillMonitor = false; // the tests set the monitor words themselves
        board().machine().SetSettings(s);
        // Before the polling thread starts: it measures its rounds on this clock.
        UseManualClock();
        access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*access));
        access->SetThreadSlotTime(0);
        host.access = access.get();
        monitor = std::make_unique<TKavroDataMonitor>(&host);
    }
    void TearDown() override {
        monitor.reset();
        access.reset();
        BoardTest::TearDown();
    }
    bool WaitForCycles(uint32_t more) {
        const uint32_t target = access->ValuesUpdateCounter() + more;
        return zctest::WaitUntil([&] { return access->ValuesUpdateCounter() >= target; }, 5000);
    }
    void SetMonitorWords(const std::vector<int32_t>& words) {
        ASSERT_TRUE(
            board().SetValues("INTFMON.MonitorO", std::vector<double>(words.begin(), words.end()), 1));
    }
    DataMonitorTestHost host;
    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<TKavroDataMonitor> monitor;
};
