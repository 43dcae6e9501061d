// The scan operator's road through the real widgets: the desktop, the central manager and
// the emulated board with a probe over a known surface, on loopback in one process under
// Xvfb. CONNECT; SCAN 3D; HOMING ALL; NEW SCAN; probe PLANARITY; sizes and resolutions typed
// into the edits; START SCAN; the counters and the live points grow with the 3D view over
// the CNC information; the point file and the three meshes land in the desktop folder (the
// account had none: the page made it) and the mesh on the surface is shown. A scan left behind off its page
// ends on the machine cycle's ticks, also when the link goes.

#include "DesktopRoadFixture.h"
#include "Scan3DFixture.h"

#include "osAggButtons.h"
#include "osCNCInfoFrame.h"
#include "osDesktopFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osKeyboardState.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osScan3DMainControlsFrame.h"
#include "osShellFolders.h"
#include "osUIButtonsManager.h"
#include "ZcManagerStart.h"
#include "ZcTap.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class ScanPageRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        TProgramSettings& settings = UseTheTestBoard();
        settings.HomingButtonVisible = true;
        settings.HomingButtonType = hbmtSingle;
        boardsim::MachineSettings s = board().machine().Settings();
        s.homingMs = 100;
        board().machine().SetSettings(s);
        // Quick touches.
        for (const auto& [name, value] : {std::pair<const char*, int32_t>{"ScanProbeApproachVelocity", 60000},
                                          {"ScanProbeDetachVelocity", 60000}}) {
            ASSERT_TRUE(board().SetParamValue(name, value));
            manager->ControllerSettings()->SetValueByName(std::string_view(name), value);
        }
        // The operator's desktop folder, in the test's own home: a fresh account without a
        // desktop environment has none; the scan page makes it.
        desktopFolder = GetShellFolderPath(0);
        ASSERT_FALSE(desktopFolder.isEmpty());
        ASSERT_FALSE(QDir(desktopFolder).exists()) << desktopFolder.toStdString();
        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectWorkPlasma, vwmd_ProjectScan3D,
                     vwmd_ProjectEdit, vwmd_ProjectSimulate});
    }
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 30000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    // One refresh on the manager's next cycle, the program's clock on by a tick.
    void Refresh() {
        AdvanceManualClock(50);
        manager->UpdateTimerTick();
        frame->RefreshScreen();
    }
    void Click(QWidget* Button) {
        ASSERT_TRUE(Button);
        ASSERT_TRUE(WaitFor([&] {
            Refresh();
            return Button->isEnabled();
        })) << Button->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Button));
    }
    void Type(QLineEdit* Edit, const QString& Text) {
        ASSERT_TRUE(Edit->isEnabled() && !Edit->isReadOnly()) << Edit->objectName().toStdString();
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }
    QString DesktopFile(const char* Name) const { return desktopFolder + QLatin1String(Name); }
    void OpenScanPageHomed();
    void PrepareProbeScan();

    QString desktopFolder;
    TPageProjectWorkFrame* page = nullptr;
    TScan3DMainControlsFrame* controls = nullptr;
    TScan3DActivityManager* scan = nullptr;
    boardsim::ScanSurface surface;
};

// CONNECT; SCAN 3D; HOMING ALL.
void ScanPageRoadTest::OpenScanPageHomed() {
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    ASSERT_TRUE(
        WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }));
    ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));

    // SCAN 3D from the home page's work tile.
    TAggButton* scanButton = frame->PageHomeFrame()->WRFree05Button();
    ASSERT_TRUE(scanButton && scanButton->isVisible());
    ASSERT_NO_FATAL_FAILURE(Click(scanButton));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectScan3D);
    page = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectScan3D));
    ASSERT_TRUE(page);
    controls = page->Scan3DMainControlsFrame();
    ASSERT_TRUE(controls && controls->isVisible());
    EXPECT_EQ(frame->GLSceneFrame()->parentWidget(), page->GLSceneFrameClient());
    EXPECT_EQ(controls->FileNameEdit()->text(), DesktopFile("scan.stl"));

    // HOMING ALL (the question answered OK).
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
    Refresh();
    TUIButton* homing = page->ButtonsManager()->GetButtonFromAction(page->Action(wpa_HomingAll));
    ASSERT_NO_FATAL_FAILURE(Click(homing));
    ASSERT_TRUE(WaitFor([&] { return (Monitor().HomingDone() & 7) == 7 && State() == smIdle; }));
}

// The probe over its surface; NEW SCAN; probe PLANARITY; sizes 10 and resolutions 2 typed
// into the edits.
void ScanPageRoadTest::PrepareProbeScan() {
    ASSERT_NO_FATAL_FAILURE(OpenScanPageHomed());
    // The probe: loaded (type 4) and compensated, over a tilted plane within its reach.
    const scantest::MachineSetup m = [] {
        scantest::MachineSetup s;
        s.joints = {40000, 30000, 30000};
        s.toolOffsets = {2000, -1000, 50000};
        s.surface.kind = boardsim::SurfaceKind::Plane;
        s.surface.centerX = 41500;
        s.surface.centerY = 34500;
        s.surface.base = -24000;
        return s;
    }();
    board().machine().SetPositions({m.joints[0], m.joints[1], m.joints[2], 0, 0, 0});
    boardsim::ScanSetup setup = board().machine().GetScanSetup();
    setup.toolOffsets = m.toolOffsets;
    setup.toolType = boardsim::kProbeToolType;
    setup.surface = m.surface;
    board().machine().SetScanSetup(setup);
    surface = board().machine().GetScanSetup().surface.Limited();
    ASSERT_TRUE(WaitFor([&] {
        return Monitor().ActiveToolType() == boardsim::kProbeToolType && Monitor().ToolOffsetZ() == 50000 &&
               Monitor().JointPosition(0) == m.joints[0];
    }));

    // NEW SCAN; probe PLANARITY; sizes 10 and resolutions 2.
    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_NewScan)));
    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_ProbeMapping)));
    scan = CNCManager->Scan3DJob();
    ASSERT_EQ(scan->ScanMode(), 0);
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_SizeX), QStringLiteral("10")));
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_SizeY), QStringLiteral("10")));
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_ResolutionX), QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_ResolutionY), QStringLiteral("2")));
}

TEST_F(ScanPageRoadTest, ConnectHomeScanAndFindTheFilesOnTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(PrepareProbeScan());
    // START SCAN: ACQUIRED POINTS grows.
    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_StartScan)));
    QLabel* acquired = controls->Counter(TScan3DMainControlsFrame::CounterAcquiredPoints);
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return acquired->text().toInt() > 0;
    })) << ScanPhaseName(scan->ScanPhase())
        << " " << Scan3DErrorText(scan->ScanPhaseError());

    // SHOW: the 3D view over the CNC information, reading HIDE; the live points grow in it.
    TUIButton* show = page->ButtonsManager()->GetButtonFromAction(page->Action(wpa_Show3DView));
    ASSERT_NO_FATAL_FAILURE(Click(show));
    EXPECT_EQ(page->Action(wpa_Show3DView)->text(), QStringLiteral("HIDE"));
    const QObjectList& children = page->GLSceneFrameClient()->parentWidget()->children();
    EXPECT_GT(children.indexOf(page->GLSceneFrameClient()), children.indexOf(page->CNCInfoFrame()));
    const size_t pointsBefore = frame->GLSceneFrame()->ScanPoints()->Points().size();
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return frame->GLSceneFrame()->ScanPoints()->Points().size() > pointsBefore || scan->ScanDone();
    }));

    // To the end: the point file and the three meshes on the desktop, the mesh shown.
    ASSERT_TRUE(WaitFor(
        [&] {
            Refresh();
            return scan->ScanPhase() == scph_None && scan->ScanDone();
        },
        60000))
        << ScanPhaseName(scan->ScanPhase()) << " " << Scan3DErrorText(scan->ScanPhaseError());
    EXPECT_EQ(scan->ScanPhaseError(), 0) << Scan3DErrorText(scan->ScanPhaseError());
    const scantest::PointFile points = scantest::ReadPointFile(DesktopFile("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_EQ(points.samples.size(), 36u);
    for (const char* name : {"scan.stl", "scan.mcs.stl", "scan.wcs.stl"})
        EXPECT_TRUE(QFileInfo::exists(DesktopFile(name))) << name;
    EXPECT_TRUE(frame->GLSceneFrame()->ScanMesh()->Visible());
    const TGLMeshObject mcs = scantest::ReadMesh(DesktopFile("scan.mcs.stl"));
    ASSERT_FALSE(mcs.Vertices.empty());
    int off = 0;
    for (const QVector3D& v : mcs.Vertices) {
        const double x = std::round(double(v.x()) * 1000), y = std::round(double(v.y()) * 1000);
        const double z = double(v.z()) * 1000;
        const double tolerance = 1.01 + scantest::RiseWithin(surface, x, y, 0, 2000);
        if (std::abs(z - surface.Z(x, y)) > tolerance && ++off <= 5) {
            ADD_FAILURE() << "node (" << x << ", " << y << ", " << z << ") surface " << surface.Z(x, y);
        }
    }
}

// Off its page the machine cycle ticks a scan only while it runs: one made ready (NEW SCAN)
// and not started is left alone there (its start checks do not follow the machine), and
// back on its page the checks take it up again.
TEST_F(ScanPageRoadTest, AScanMadeReadyIsNotTickedOffItsPage) {
    ASSERT_NO_FATAL_FAILURE(PrepareProbeScan());
    ASSERT_EQ(scan->ScanPhase(), scph_Ready);
    int32_t x = Monitor().JointPosition(0);
    const int32_t y = Monitor().JointPosition(1), z = Monitor().JointPosition(2);
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return scan->ScanManager()->ScanOriginX == x;
    }));
    for (TViewMode view : {vwmd_Home, vwmd_ProjectWork}) {
        SCOPED_TRACE(int(view));
        frame->SetViewMode(view);
        // The machine moves while the operator is elsewhere.
        x += 1000;
        board().machine().SetPositions({x, y, z, 0, 0, 0});
        ASSERT_TRUE(WaitFor([&] {
            Refresh();
            return Monitor().JointPosition(0) == x;
        }));
        for (int i = 0; i < 3; ++i)
            Refresh();
        EXPECT_EQ(scan->ScanManager()->ScanOriginX, x - 1000) << "a ready scan was ticked off its page";
        EXPECT_EQ(scan->ScanPhase(), scph_Ready) << ScanPhaseName(scan->ScanPhase());
        frame->SetViewMode(vwmd_ProjectScan3D);
        // Back on its page the cycle ticks it: the origin follows, the start is offered.
        ASSERT_TRUE(WaitFor([&] {
            Refresh();
            return scan->ScanManager()->ScanOriginX == x && controls->Button(scac_StartScan)->isEnabled();
        }));
    }
}

// A scan started on its page goes on while the operator is home: the acquisition ends,
// the files are written and the phase comes back to rest without the page shown again.
TEST_F(ScanPageRoadTest, AScanLeftBehindEndsAndWritesItsFiles) {
    ASSERT_NO_FATAL_FAILURE(PrepareProbeScan());
    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_StartScan)));
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return scan->ScanPhase() == scph_AcquiringRun;
    })) << ScanPhaseName(scan->ScanPhase())
        << " " << Scan3DErrorText(scan->ScanPhaseError());
    frame->SetViewMode(vwmd_Home);
    ASSERT_TRUE(WaitFor(
        [&] {
            Refresh();
            return scan->ScanPhase() == scph_None && scan->ScanDone();
        },
        60000))
        << ScanPhaseName(scan->ScanPhase()) << " " << Scan3DErrorText(scan->ScanPhaseError());
    EXPECT_EQ(frame->ViewMode(), vwmd_Home);
    EXPECT_EQ(scan->ScanPhaseError(), 0) << Scan3DErrorText(scan->ScanPhaseError());
    const scantest::PointFile points = scantest::ReadPointFile(DesktopFile("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_EQ(points.samples.size(), 36u);
    for (const char* name : {"scan.stl", "scan.mcs.stl", "scan.wcs.stl"})
        EXPECT_TRUE(QFileInfo::exists(DesktopFile(name))) << name;
}

// A scan left running off its page when the link goes: the desktop's refresh ticks it, so
// after the scan's 5 s watch on the program's clock the acquisition gives up with 1000, and
// what was taken is saved and meshed, the page never shown again.
TEST_F(ScanPageRoadTest, ALinkLostOffThePageEndsTheScanWith1000) {
    ASSERT_NO_FATAL_FAILURE(PrepareProbeScan());
    // The board moves only as the test says, so the scan is half-way when the link goes.
    board().machine().UseManualClock(true);
    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_StartScan)));
    ASSERT_TRUE(WaitFor([&] {
        if (board().machine().GetScanStatus().acquiredPoints < 14)
            board().machine().Advance(20);
        Refresh();
        return scan->ScanPhase() == scph_AcquiringRun &&
               !frame->GLSceneFrame()->ScanPoints()->Points().empty();
    })) << ScanPhaseName(scan->ScanPhase())
        << " " << Scan3DErrorText(scan->ScanPhaseError());
    ASSERT_LT(board().machine().GetScanStatus().acquiredPoints, 36) << "the scan ended before the link went";
    frame->SetViewMode(vwmd_Home);

    // The board drops the program and takes no connection again.
    const int64_t cutAt = MonotonicMilliseconds();
    server->RefuseConnections(600000);
    board().UpdateFaults([](boardsim::Faults& f) { f.resetConnection = true; });
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return manager->GetConnectionState() != cncs_Connected;
    }));
    const int64_t seenLostAt = MonotonicMilliseconds();
    int64_t leftAt = 0;
    int32_t codeOnLeaving = 0;
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        if (leftAt == 0 && scan->ScanPhase() > scph_AcquiringRun) {
            leftAt = MonotonicMilliseconds();
            codeOnLeaving = scan->ScanPhaseError();
        }
        return scan->ScanPhase() == scph_None && scan->ScanDone();
    })) << ScanPhaseName(scan->ScanPhase());
    EXPECT_EQ(codeOnLeaving, sc3e_NotConnected) << Scan3DErrorText(codeOnLeaving);
    EXPECT_GE(leftAt - cutAt, TScan3DActivityManager::LinkLostTimeoutMs);
    EXPECT_LE(leftAt - seenLostAt, TScan3DActivityManager::LinkLostTimeoutMs + 50);
    EXPECT_EQ(frame->ViewMode(), vwmd_Home);
    EXPECT_FALSE(page->isVisible());

    // What was taken before the link went: the point file and the three meshes.
    const size_t live = frame->GLSceneFrame()->ScanPoints()->Points().size();
    EXPECT_GT(live, 0u);
    EXPECT_LT(live, 36u);
    const scantest::PointFile points = scantest::ReadPointFile(DesktopFile("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_EQ(points.samples.size(), live);
    for (const char* name : {"scan.stl", "scan.mcs.stl", "scan.wcs.stl"})
        EXPECT_TRUE(QFileInfo::exists(DesktopFile(name))) << name;
}

// The laser with its feature on: PLANARITY shows "MAX H" over a read-only Z and the H row;
// SURFACE makes the resolution along the lines follow the scanning feed; a short scan
// writes its files.
TEST_F(ScanPageRoadTest, ALaserSurfaceScanThroughTheEdits) {
    for (const auto& [name, value] : {std::pair<const char*, int32_t>{"ScanLaserAxis", 0},
                                      {"ScanLaserMaxVelInScanning", 6000},
                                      {"ScanLaserMaxVelInRepositioning", 6000}}) {
        ASSERT_TRUE(board().SetParamValue(name, value));
        manager->ControllerSettings()->SetValueByName(std::string_view(name), value);
    }
    ASSERT_NO_FATAL_FAILURE(OpenScanPageHomed());
    // The laser head high over a rippled surface within its range.
    board().machine().SetPositions({40000, 30000, 77000, 0, 0, 0});
    boardsim::ScanSetup setup = board().machine().GetScanSetup();
    setup.toolType = 0;
    setup.featureInfo1 = boardsim::kLaserFeatureBit;
    setup.surface.kind = boardsim::SurfaceKind::Ripple;
    setup.surface.centerX = 52000;
    setup.surface.centerY = 22000;
    setup.surface.base = -20000;
    board().machine().SetScanSetup(setup);
    ASSERT_TRUE(WaitFor([&] { return Monitor().JointPosition(2) == 77000 && State() == smIdle; }));

    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_NewScan)));
    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_LaserMapping)));
    scan = CNCManager->Scan3DJob();
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return controls->SizeZLabel()->text() == QStringLiteral("MAX H");
    })) << controls->SizeZLabel()->text().toStdString();
    EXPECT_TRUE(controls->Edit(sced_SizeZ)->isReadOnly());
    EXPECT_EQ(controls->PositionCaption(0)->text(), QStringLiteral("XL"));
    EXPECT_TRUE(controls->PositionValue(3)->isVisible()) << "the H row";
    EXPECT_TRUE(controls->Edit(sced_FeedScanning)->isVisible());
    EXPECT_FALSE(controls->Edit(sced_FeedApproaching)->isVisible());

    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_LaserSurface)));
    ASSERT_EQ(scan->ScanMode(), 3);
    QLineEdit* resolutionX = controls->Edit(sced_ResolutionX);
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return !resolutionX->isEnabled();
    })) << "the resolution along the lines follows the feed";
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_SizeX), QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_SizeY), QStringLiteral("4")));
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_ResolutionY), QStringLiteral("1")));
    // A sample every 4 ms at the feed: 3000 mm/min reads 0.2 mm, 1500 reads 0.1 mm.
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_FeedScanning), QStringLiteral("3000")));
    Refresh();
    EXPECT_EQ(resolutionX->text(), QStringLiteral("0.2"));
    ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(sced_FeedScanning), QStringLiteral("1500")));
    Refresh();
    EXPECT_EQ(resolutionX->text(), QStringLiteral("0.1"));
    EXPECT_EQ(scan->ScanManager()->ScanResolutionX, 100);

    ASSERT_NO_FATAL_FAILURE(Click(controls->Button(scac_StartScan)));
    ASSERT_TRUE(WaitFor(
        [&] {
            Refresh();
            return scan->ScanPhase() == scph_None && scan->ScanDone();
        },
        60000))
        << ScanPhaseName(scan->ScanPhase()) << " " << Scan3DErrorText(scan->ScanPhaseError());
    EXPECT_EQ(scan->ScanPhaseError(), 0) << Scan3DErrorText(scan->ScanPhaseError());
    const scantest::PointFile points = scantest::ReadPointFile(DesktopFile("scan.txt"));
    ASSERT_TRUE(points.read);
    // Five lines of 41 samples (4 mm every 0.1 mm).
    EXPECT_EQ(points.samples.size(), 205u);
    for (const char* name : {"scan.stl", "scan.mcs.stl", "scan.wcs.stl"})
        EXPECT_TRUE(QFileInfo::exists(DesktopFile(name))) << name;
}

} // namespace
