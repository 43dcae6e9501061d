#pragma once
// The manager against an emulated board whose monitor area the test writes itself: any
// machine state, request bit or status bit, without driving the emulated machine
// there. Also the board's log of the program's writes, with their widths.

#include "ManagerFixture.h"

#include <string>
#include <vector>

// What block A and B of the board's monitor report.
struct TBoardImage {
    TStateMachine state = smIdle;
    bool startAllowed = true;
    int jobExecutionState = 0;
    int jogStatus = 0;
    bool fastOverrideEnabled = true;
    bool feedOverrideEnabled = true;
    bool spindleOverrideEnabled = true;
    int macroInput = 0;
    int activeJogMode = 0;
    bool jobCanContinue = false;
    bool jobContinueRequest = false;
    bool toolChangeRequest = false;
    bool spindleNotReady = false;
    bool jobStartRequest = false;
    uint32_t fileCRC = 0;
    bool resumeRequest = false;
    bool safetyGuardActive = false;
    uint32_t featureInfo1 = 0;
};

// One write of the program as the board took it.
struct TBoardWrite {
    std::string symbol;
    int32_t value = 0;
    int width = 0; // bytes of one element
    int index = 0; // element of an array (from 1); 0 for a simple symbol
    bool operator==(const TBoardWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TBoardWrite& w) {
    return os << w.symbol << (w.index ? "[" + std::to_string(w.index) + "]" : std::string()) << " = "
              << w.value << " (" << w.width << " bytes)";
}

class MachineImageTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        ConnectBoard();
        if (HasFatalFailure())
            return;
        // The cycle has subscribed the monitor's blocks and copied them once.
        TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
        ASSERT_TRUE(zctest::WaitUntil([&] { return monitor.HasValueBlockA() && monitor.HasValueBlockB(); }));
        boardsim::MachineSettings s = board().machine().Settings();
        s.fillMonitor = false;
        board().machine().SetSettings(s);
    }

    // Writes the image into the board and lets the manager's monitor take it: with the
    // cycle timer stopped the test's own tick copies it, else two cycles do.
    void SetBoard(const TBoardImage& b) {
        ASSERT_NO_FATAL_FAILURE(WriteBoard(b));
        Settle();
    }
    // The image into the board only (also while the link is down).
    void WriteBoard(const TBoardImage& b) {
        std::vector<double> w(196, 0);
        auto word = [](uint32_t v) { return double(int32_t(v)); };
        w[9] = word(uint32_t(b.startAllowed) << 11 | uint32_t(b.jobExecutionState & 3) << 7 |
                    uint32_t(b.jogStatus & 3) << 12 | uint32_t(b.spindleOverrideEnabled) << 14 |
                    uint32_t(b.fastOverrideEnabled) << 15 | uint32_t(b.feedOverrideEnabled) << 16);
        w[36] = word((uint32_t(int(b.state) - 2) & 0xFF) | uint32_t(b.macroInput & 15) << 24);
        w[43] = word(uint32_t(b.activeJogMode & 3) << 24);
        w[45] = word(uint32_t(b.jobCanContinue) << 4 | uint32_t(b.jobContinueRequest) << 5 |
                     uint32_t(b.toolChangeRequest) << 7 | uint32_t(b.spindleNotReady) << 10 |
                     uint32_t(b.jobStartRequest) << 19);
        w[49 + 0] = word(b.fileCRC);
        w[49 + 17] = word(uint32_t(b.resumeRequest) << 30 | uint32_t(b.safetyGuardActive) << 31);
        w[49 + 40] = word(b.featureInfo1);
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", w, 1));
    }
    // Connected again, with the cycle's monitor holding valid blocks.
    void ReconnectAndSettle() {
        ASSERT_NO_FATAL_FAILURE(ReconnectBoard());
        TKavroDataMonitor& monitor = *manager->KavroDataMonitor();
        // The copies of the last connection read as valid until the first tick.
        int ticks = 0;
        do
            ASSERT_NO_FATAL_FAILURE(Settle());
        while (!(monitor.HasValueBlockA() && monitor.HasValueBlockB()) && ++ticks < 100);
        ASSERT_TRUE(monitor.HasValueBlockA() && monitor.HasValueBlockB());
    }
    // The monitor copies what the board reports now.
    void Settle() {
        ASSERT_TRUE(WaitForRounds(2));
        if (manager->UpdateTimerActive()) {
            const int64_t cycles = manager->CycleCount();
            ASSERT_TRUE(zctest::WaitUntil([&] { return manager->CycleCount() >= cycles + 2; }));
        } else {
            manager->UpdateTimerTick();
        }
    }

    // The program's writes since the log was cleared, the polling traffic left out:
    // the monitor area, the program name and duration and the block stream with its
    // checksum.
    std::vector<TBoardWrite> CommandWrites() {
        std::vector<TBoardWrite> out;
        for (const auto& e : Log()) {
            if (e.command != "W" || !e.error.empty() || e.values.empty())
                continue;
            if (e.symbol == "INTFMON.MonitorI" || e.symbol == "INTFMON.ProgramName" ||
                e.symbol == "INTFMON.EstimatedProgramDuration" || e.symbol == "INTFMON.ISOFileCRC" ||
                e.symbol.rfind("IMED.", 0) == 0 || e.symbol.rfind("INTFMON.", 0) != 0)
                continue;
            TBoardWrite w;
            w.symbol = e.symbol;
            w.value = int32_t(e.values[0]);
            w.index = e.index;
            // The request: letter, type code (2), address (2), then a flag's mask (2) or
            // an array's first element and count (2 + 2), then the data.
            const std::size_t header = e.count > 0 ? 9 : (e.request.size() == 8 ? 7 : 5);
            w.width = int((e.request.size() - header) / std::size_t(std::max(1, e.count)));
            out.push_back(w);
        }
        return out;
    }
    // The symbols the program read, in order, polling left out.
    std::vector<std::string> CommandReads() {
        std::vector<std::string> out;
        for (const auto& e : Log())
            if (e.command == "R" && e.symbol.rfind("INTFMON.", 0) == 0 && e.symbol != "INTFMON.MonitorO")
                out.push_back(e.symbol);
        return out;
    }
};
