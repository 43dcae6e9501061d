#pragma once
// A scan activity manager over a board, a central manager and a scene of the test's own
// (through the 3D view's scan view), on the manual clock. The board answers the monitor fields the test sets,
// publishes the scan blocks the test gives and records every write; the manager answers the connection, the
// enabled axes, the control mode and the settings.

#include "osClock.h"
#include "osControllerSettings.h"
#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osMainThread.h"
#include "osProgramSettings.h"
#include "osScan3DActivityManager.h"
#include "osScan3DSceneView.h"
#include "osScan3DStore.h"
#include "ZcStubCNCManager.h"
#include "ZcTestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class TFakeScanBoard : public IScan3DBoard {
public:
    bool BlockAValid() const override { return blockAValid; }
    TStateMachine StateMachine() const override { return state; }
    int32_t HomingDone() const override {
        if (throwOnRead)
            throw EException(QStringLiteral("read failed"));
        return homingDone;
    }
    int32_t FeatureInfo1() const override { return featureInfo1; }
    int32_t ActiveToolType() const override { return activeToolType; }
    int32_t ToolOffset(int Axis) const override { return toolOffset[size_t(Axis)]; }
    int32_t JointPosition(int Axis) const override { return joint[size_t(Axis)]; }
    int32_t AxisOffset(int Axis) const override { return axisOffset[size_t(Axis)]; }
    int32_t LaserHMeasure() const override { return laserH; }

    void SubscribeScanBlock() override { subscribed = true; }
    void UnsubscribeScanBlock() override { subscribed = false; }
    TSymbolValueState ReadScanBlock(JZW_LONG_DynArray& Values) override {
        std::lock_guard lock(mutex);
        if (!subscribed)
            return svstSymbolNotAddedInList;
        Values = block;
        return blockState;
    }

    int WriteValues(const std::vector<TScan3DBoardValue>& Values) override {
        std::lock_guard lock(mutex);
        for (const TScan3DBoardValue& v : Values) {
            if (v.Symbol == failSymbol)
                return 121;
            writes.emplace_back(std::string(v.Symbol), v.Value);
        }
        return 0;
    }

    // The next block the board hands over: its number, its points and, unless given, a
    // point count that matches them.
    void Publish(int32_t Number, const std::vector<TScan3DBlockData>& Points, int Claimed = -1,
                 int8_t ErrorCode = 0) {
        std::lock_guard lock(mutex);
        JZW_LONG_DynArray words(49, 0);
        acquired += int32_t(Points.size());
        words[0] = 10;
        words[1] = 1;
        words[2] = acquired;
        words[3] = uint8_t(ErrorCode);
        words[4] = Number;
        words[5] = Claimed < 0 ? int32_t(Points.size()) : Claimed;
        for (size_t i = 0; i < Points.size() && 6 + 3 * i + 2 < 49; ++i) {
            words[6 + 3 * i] = Points[i].MachineCoordX;
            words[7 + 3 * i] = Points[i].MachineCoordY;
            words[8 + 3 * i] = Points[i].MachineCoordZ;
        }
        block = words;
        blockState = svstOk;
    }
    void SetBlockState(TSymbolValueState Value) {
        std::lock_guard lock(mutex);
        blockState = Value;
    }
    std::vector<std::pair<std::string, int32_t>> Writes() const {
        std::lock_guard lock(mutex);
        return writes;
    }
    // The values written to one symbol, in order.
    std::vector<int32_t> WritesOf(const std::string& Symbol) const {
        std::vector<int32_t> values;
        for (const auto& [symbol, value] : Writes())
            if (symbol == Symbol)
                values.push_back(value);
        return values;
    }
    void ClearWrites() {
        std::lock_guard lock(mutex);
        writes.clear();
    }
    void FailWritesOf(const std::string& Symbol) {
        std::lock_guard lock(mutex);
        failSymbol = Symbol;
    }

    std::atomic<bool> blockAValid{true};
    std::atomic<TStateMachine> state{smIdle};
    std::atomic<int32_t> homingDone{7};
    std::atomic<int32_t> featureInfo1{256};
    std::atomic<int32_t> activeToolType{4};
    std::array<std::atomic<int32_t>, 3> toolOffset{};
    std::array<std::atomic<int32_t>, 3> joint{};
    std::array<std::atomic<int32_t>, 3> axisOffset{};
    std::atomic<int32_t> laserH{0};
    std::atomic<bool> throwOnRead{false};
    std::atomic<bool> subscribed{false};

private:
    mutable std::mutex mutex;
    JZW_LONG_DynArray block;
    TSymbolValueState blockState = svstValueNotAvailable;
    int32_t acquired = 0;
    std::string failSymbol;
    std::vector<std::pair<std::string, int32_t>> writes;
};

class TScanTestCNCManager : public TStubCNCManager {
public:
    TConnectionState GetConnectionState() const override { return connection; }
    bool IsAxisEnabled(int Index, int CheckMask) const override { return (axes & CheckMask) >> Index & 1; }
    int GetAxesEnabledMask(int CheckMask) const override { return axes & CheckMask; }
    TUserControlMode UserControlMode() const override { return userMode; }
    TControllerSettings* ControllerSettings() const override {
        return const_cast<TControllerSettings*>(&Board);
    }
    TProgramSettings* ProgramSettings() const override { return const_cast<TProgramSettings*>(&Program); }

    // Back to a connected machine in machine mode with X, Y, Z and default settings.
    void Reset() {
        connection = cncs_Connected;
        axes = 7;
        userMode = ucmdMachine;
        Board.LoadDefaults();
        Program.SetDefaults();
    }

    std::atomic<TConnectionState> connection{cncs_Connected};
    std::atomic<int> axes{7};
    std::atomic<TUserControlMode> userMode{ucmdMachine};
    TControllerSettings Board;
    TProgramSettings Program;
};

// The scan objects as the 3D view holds them.
struct TScanTestScene {
    TScanTestScene() {
        Beam = Scene.Objects()->AddNewChild<TGLLines>(QStringLiteral("ToolScanAnalogBeam"));
        Area = Scene.Objects()->AddNewChild<TGLLines>(QStringLiteral("ScanArea"));
        Mesh = Scene.Objects()->AddNewChild<TGLFreeForm>(QStringLiteral("ScanMesh"));
        Points = Scene.Objects()->AddNewChild<TGLPoints>(QStringLiteral("ScanPoints"));
    }
    TScan3DSceneObjects Objects() const { return {const_cast<TGLScene*>(&Scene), Beam, Area, Mesh, Points}; }

    TGLScene Scene;
    TGLLines* Beam = nullptr;
    TGLLines* Area = nullptr;
    TGLFreeForm* Mesh = nullptr;
    TGLPoints* Points = nullptr;
};

class Scan3DActivityFixture : public ::testing::Test {
public:
    void SetUp() override {
        UseManualClock();
        Cnc.Reset();
        // Limits wide enough for every area the tests use, and a laser range.
        for (const char* name : {"XMinLimit", "YMinLimit", "ZMinLimit"})
            Cnc.Board.SetValueByName(std::string_view(name), -1000000);
        for (const char* name : {"XMaxLimit", "YMaxLimit", "ZMaxLimit"})
            Cnc.Board.SetValueByName(std::string_view(name), 1000000);
        Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureAtUpper"), 20000);
        Cnc.Board.SetValueByName(std::string_view("ScanLaserMeasureAtLower"), -20000);
        Cnc.Board.SetValueByName(std::string_view("ScanLaserMaxVelInScanning"), 3000);
        Cnc.Board.SetValueByName(std::string_view("ScanLaserMaxVelInRepositioning"), 3000);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        Folder = zctest::MakeSubDir(
            QStringLiteral("%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name())));
        auto board = std::make_unique<TFakeScanBoard>();
        Board = board.get();
        Manager = std::make_unique<TScan3DActivityManager>(&Cnc, std::move(board));
        Manager->SetView(&SceneView);
        Manager->SetFileName(Folder + QStringLiteral("/scan.stl"));
        Manager->UpdateConfiguration();
        Manager->EvaluateScanResolutions();
        Manager->UpdateScanMaxPoints();
    }
    void TearDown() override {
        Manager.reset();
        UseRealClock();
    }

    // One tick at Ms milliseconds after the last one.
    void TickAfter(int64_t Ms) {
        AdvanceManualClock(Ms);
        Manager->UpdateObjects();
    }
    // Into scph_Ready with a ready step done.
    void MakeReady() {
        ASSERT_TRUE(Manager->ScanNew());
        Manager->UpdateObjects();
        ASSERT_EQ(Manager->ScanPhaseError(), 0) << Scan3DErrorText(Manager->ScanPhaseError());
        ASSERT_TRUE(Manager->CanScanStart());
    }
    // Started and through the two start delays into scph_AcquiringRun.
    void StartAndRun() {
        ASSERT_NO_FATAL_FAILURE(MakeReady());
        ASSERT_TRUE(Manager->ScanStart());
        Board->state = smScan3D;
        Manager->UpdateObjects();
        ASSERT_EQ(Manager->ScanPhase(), scph_AcquiringStart) << Scan3DErrorText(Manager->ScanPhaseError());
        TickAfter(TScan3DActivityManager::AcquiringStartDelayMs);
        TickAfter(TScan3DActivityManager::AcquiringCheckDelayMs);
        ASSERT_EQ(Manager->ScanPhase(), scph_AcquiringRun);
    }
    // Serves the main thread (hand-overs of the workers) until Done holds; false after
    // a few seconds of real time.
    bool ServeUntil(const std::function<bool()>& Done) { return zctest::WaitUntil(Done, 10000); }
    // The board's acknowledgements of blocks, waited for.
    bool WaitForAcks(size_t Count) {
        return ServeUntil([&] { return Board->WritesOf("INTFMON.Scan3DReadBlock").size() >= Count; });
    }

    TScanTestCNCManager Cnc;
    TScanTestScene View;
    TScan3DSceneView SceneView{View.Objects()};
    QString Folder;
    TFakeScanBoard* Board = nullptr;
    std::unique_ptr<TScan3DActivityManager> Manager;
};

// Phases by name in test messages.
// (Both scan fixtures may meet in one unity source.)
#ifndef ZC_TEST_SCAN_PHASE_PRINT
#define ZC_TEST_SCAN_PHASE_PRINT
inline void PrintTo(TScanPhase Phase, std::ostream* Out) {
    *Out << ScanPhaseName(Phase);
}
#endif

inline TScan3DBlockData Sample(int32_t X, int32_t Y, int32_t Z) {
    TScan3DBlockData d;
    d.MachineCoordX = X;
    d.MachineCoordY = Y;
    d.MachineCoordZ = Z;
    return d;
}
