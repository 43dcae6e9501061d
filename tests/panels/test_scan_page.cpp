// The scan page and its controls against the emulated board on 127.0.0.1: the page's
// columns and panels, the 3D view over the CNC information, and whole scans driven through
// the controls' actions and edits, with the start values the board took and the files
// written.

#include "Scan3DFixture.h"
#include "ZcDialogSeam.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osCNCInfoFrame.h"
#include "osDROFrame.h"
#include "osMDICommandsFrame.h"
#include "osPageScanManagerFrame.h"
#include "osProgramSettings.h"
#include "osScan3DMainControlsFrame.h"
#include "osShellFolders.h"
#include "osUIButtonsManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------
// The page's rules

TEST(ScanPageRules, MainAndJogColumns) {
    // On the scan page the main column gives Macro, Homing, Jog and Functions as sub-views. Slot 7
    // shows or hides the 3D view itself rather than opening a sub-view.
    TWorkPageSettings s;
    s.HomingButtonType = hbmtFull;
    const TWorkPageButtons main = WorkPageViewButtons(uibw_Main, wpk_Scan3D, s);
    const TWorkPageAction expectedMain[WorkPageSlotCount] = {
        wpa_None, wpa_Macro,      wpa_Homing,          wpa_Jog, wpa_Functions, wpa_None,
        wpa_None, wpa_Show3DView, wpa_CoordinatesMode, wpa_None};
    for (int i = 0; i < WorkPageSlotCount; ++i)
        EXPECT_EQ(main[i].Action, expectedMain[i]) << i;
    EXPECT_STREQ(main[7].Image, "show-3d-view");
    for (int i : {1, 2, 3, 4})
        EXPECT_TRUE(main[i].SubView) << i;
    EXPECT_FALSE(main[7].SubView);
    // The single homing-button type replaces the homing sub-view in slot 2 with one home-all
    // action.
    s.HomingButtonType = hbmtSingle;
    EXPECT_EQ(WorkPageViewButtons(uibw_Main, wpk_Scan3D, s)[2].Action, wpa_HomingAll);

    // The jog column holds six zero actions, the coordinates mode and Back. Slot 8 is left empty
    // on this page.
    const TWorkPageButtons jog = WorkPageViewButtons(uibw_Jog, wpk_Scan3D, s);
    const TWorkPageAction expectedJog[WorkPageSlotCount] = {
        wpa_ZeroX, wpa_ZeroY, wpa_ZeroZ, wpa_ZeroA, wpa_ZeroB, wpa_ZeroC, wpa_None, wpa_CoordinatesMode,
        wpa_None, // no analysis on this page
        wpa_Back};
    for (int i = 0; i < WorkPageSlotCount; ++i)
        EXPECT_EQ(jog[i].Action, expectedJog[i]) << i;
    // The other pages keep their analysis there.
    EXPECT_EQ(WorkPageViewButtons(uibw_Jog, wpk_Work, s)[8].Action, wpa_Analysis);
}

TEST(ScanPageRules, WhileCompilingThe3DButtonAndBackKeepTheirState) {
    TWorkPageSettings settings;
    settings.HomingButtonVisible = true;
    settings.EnableJogWithKeyboard = true;
    TWorkPageState s;
    s.State = smIdle;
    // Mask 7 enables homing for all three axes, so every action listed below is expected enabled
    // while idle.
    s.HomingEnabledMask = 7;
    for (TWorkPageAction a :
         {wpa_Show3DView, wpa_CoordinatesMode, wpa_Functions, wpa_Homing, wpa_Jog, wpa_Macro, wpa_Back})
        EXPECT_TRUE(WorkPageActionRule(a, s, settings).Enabled) << int(a);
    // While compiling, only the 3D-view button keeps its state and Back stays enabled. The other
    // actions are both disabled and not kept.
    s.InCompiling = true;
    EXPECT_TRUE(WorkPageActionRule(wpa_Show3DView, s, settings).Keep);
    EXPECT_TRUE(WorkPageActionRule(wpa_Back, s, settings).Enabled);
    for (TWorkPageAction a : {wpa_CoordinatesMode, wpa_Functions, wpa_Homing, wpa_Jog, wpa_Macro}) {
        EXPECT_FALSE(WorkPageActionRule(a, s, settings).Enabled) << int(a);
        EXPECT_FALSE(WorkPageActionRule(a, s, settings).Keep) << int(a);
    }
    // Only the last argument changes between these calls, and it decides the 3D caption: false
    // gives "SHOW" and true gives "HIDE".
    EXPECT_EQ(WorkPageActionCaption(wpa_Show3DView, false, comdProgram, false, false), "SHOW");
    EXPECT_EQ(WorkPageActionCaption(wpa_Show3DView, false, comdProgram, false, true), "HIDE");
}

// ---------------------------------------------------------------------------
// Against the board

class ScanPageTest : public scantest::ScanTest {
public:
    void SetUp() override {
        scantest::ScanTest::SetUp();
        // After a fatal failure in the base setup, the manager is not touched.
        if (HasFatalFailure())
            return;
        manager->ProgramSettings()->HomingButtonType = hbmtSingle;
    }
    void TearDown() override {
        // The widgets were built on *manager, so they are destroyed before the base class tears
        // down. Units go back to mm after the inch test changes them.
        page.reset();
        controls.reset();
        manager->ProgramSettings()->UnitsMode = unmdMM;
        scantest::ScanTest::TearDown();
    }

    // The controls alone, the files going to the test's folder.
    void MakeControls() {
        controls = std::make_unique<TScan3DMainControlsFrame>(nullptr, *manager);
        controls->show();
        // frame does not own the controls: it points into controls here, or into the page in
        // MakePage.
        frame = controls.get();
        UseTestFolder();
    }
    void MakePage() {
        page = std::make_unique<TPageScanManagerFrame>(nullptr, *manager, desktop);
        page->resize(1920, 1080);
        page->show();
        // On the page the controls belong to the page, so frame must not outlive page.
        frame = page->Scan3DMainControlsFrame();
        UseTestFolder();
    }
    void UseTestFolder() {
        // The controls start on the desktop folder; the test's files go to its own.
        EXPECT_EQ(activity->FileName(), GetShellFolderPath(0) + QStringLiteral("scan.stl"));
        activity->SetFileName(File("scan.stl"));
        // The file-name edit shows the new name only after FillSettings reloads the settings.
        frame->FillSettings();
        EXPECT_EQ(frame->FileNameEdit()->text(), File("scan.stl"));
    }

    // One refresh of the page: the program's clock on, the workers' hand-overs served, the
    // machine cycle's record, then the controls' refresh (the scan's one tick).
    void PageTick(int64_t ms = 50) {
        // The order matters: clock, handed-over work, manager tick, and only then the widgets'
        // refresh, so the widgets read this tick's record.
        AdvanceManualClock(ms);
        ServeMainThreadHandOvers();
        manager->UpdateTimerTick();
        if (page)
            page->UpdateObjects();
        else
            frame->UpdateObjects();
        // Every tick passes its phase to the fixture's Note.
        Note(activity->ScanPhase());
    }
    // The board on while it scans, the page ticking, until the phase is back to scph_None
    // (or until `until` holds).
    void RunPage(const std::function<bool()>& until = nullptr) {
        // Up to 20000 ticks. While the board is in its scan state it is run for 100 per tick;
        // otherwise the loop waits for polling. The until callback is checked before the phase.
        for (int i = 0; i < 20000; ++i) {
            if (until && until())
                return;
            if (activity->ScanPhase() == scph_None)
                return;
            if (machine().State() == boardsim::MachineState::Scan3D) {
                ASSERT_NO_FATAL_FAILURE(RunBoard(100));
            } else {
                WaitForPolling();
            }
            PageTick();
        }
        FAIL() << "the scan did not end; phase " << ScanPhaseName(activity->ScanPhase());
    }
    void Trigger(TScanAction a) {
        // Actions are refreshed first, so the enabled check sees the current phase, not the one
        // from the last tick.
        frame->UpdateActions();
        ASSERT_TRUE(frame->Action(a)->isEnabled()) << int(a);
        frame->Action(a)->trigger();
    }
    // Typed into the edit and committed with Enter, as the operator does.
    void Type(TScanEdit e, const QString& text) {
        QLineEdit* edit = frame->Edit(e);
        // Typing needs an enabled, writable edit. selectAll makes the keys replace the old text,
        // and Return commits the entry.
        ASSERT_TRUE(edit->isEnabled() && !edit->isReadOnly()) << int(e);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TUIButtonsManagerPurgatoryManager parking;
    TStubDesktopManager desktop;
    std::unique_ptr<TScan3DMainControlsFrame> controls;
    // A base-class pointer. MakePage stores a TPageScanManagerFrame in it.
    std::unique_ptr<TPageProjectWorkFrame> page;
    TScan3DMainControlsFrame* frame = nullptr;
};

scantest::MachineSetup ProbeSetup() {
    scantest::MachineSetup m;
    // Machine geometry, tool offsets and a plane surface for the emulated board to probe.
    m.joints = {40000, 30000, 30000};
    m.toolOffsets = {2000, -1000, 50000};
    m.surface.kind = boardsim::SurfaceKind::Plane;
    m.surface.centerX = 41500;
    m.surface.centerY = 34500;
    m.surface.base = -24000;
    return m;
}

} // namespace

TEST_F(ScanPageTest, ThePageHoldsTheControlsAndTheMachinePanels) {
    MakePage();
    EXPECT_EQ(page->objectName(), "PageScanManagerFrame");
    EXPECT_EQ(page->OwnView(), vwmd_ProjectScan3D);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), page->ContainersAreaRightClient());
    // The MDI panel is there from the start, with no button to hide it.
    EXPECT_TRUE(page->MDIVisible());
    EXPECT_TRUE(page->ContainersAreaRightBottom()->isVisible());
    // The bottom strip has a fixed height of 239.
    EXPECT_EQ(page->ContainersAreaRightBottom()->height(), 239);
    // Each of these actions has no button on this page, so Action returns nullptr.
    for (TWorkPageAction a : {wpa_ShowMDICommands, wpa_Analysis, wpa_Program, wpa_FileOpen, wpa_ShowWork3D})
        EXPECT_EQ(page->Action(a), nullptr) << int(a);
    // The read-out shows the linear axes only.
    ASSERT_NE(page->DROFrame(), nullptr);
    EXPECT_EQ(page->DROFrame()->ViewMode(), drovm_OnlyLinearAxes);
    EXPECT_TRUE(page->DROFrame()->ViewInfo());
    // The controls fill the area between the strips.
    QApplication::processEvents();
    EXPECT_GT(frame->height(), 300);
    EXPECT_EQ(frame->width(), page->ContainersAreaRightClient()->width());

    QWidget* scene = page->GLSceneFrameClient();
    ASSERT_NE(scene, nullptr);
    // The 3D scene and the CNC information share one rectangle. Which one is seen depends on which
    // comes later among the parent's children.
    EXPECT_EQ(scene->geometry(), page->CNCInfoFrame()->geometry());
    const auto inFront = [&] {
        const QObjectList& children = scene->parentWidget()->children();
        return children.indexOf(scene) > children.indexOf(page->CNCInfoFrame());
    };
    EXPECT_FALSE(inFront());
    // The 3D button's caption is set by a refresh, so one runs before the caption is read.
    page->UpdateObjects();
    EXPECT_EQ(page->Action(wpa_Show3DView)->text(), "SHOW");
    // Each press moves the scene between behind and in front of the CNC information, and swaps the
    // caption between SHOW and HIDE.
    page->Action(wpa_Show3DView)->trigger();
    EXPECT_TRUE(inFront());
    EXPECT_EQ(page->Action(wpa_Show3DView)->text(), "HIDE");
    page->Action(wpa_Show3DView)->trigger();
    EXPECT_FALSE(inFront());
}

TEST_F(ScanPageTest, TheControlsDriveAWholeProbeScan) {
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(ProbeSetup()));
    MakePage();
    PageTick();
    EXPECT_TRUE(frame->StateMessage()->text().contains(QStringLiteral("NEW SCAN")));
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_NewScan));
    PageTick();
    ASSERT_EQ(activity->ScanPhase(), scph_Ready);
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_ProbeMapping));
    EXPECT_EQ(activity->ScanMode(), 0);
    // 10 mm at 2 mm gives 10/2 + 1 = 6 nodes per side, so 36 samples are expected in scan.txt.
    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeX, QStringLiteral("10")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeY, QStringLiteral("10")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_ResolutionX, QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_ResolutionY, QStringLiteral("2")));
    // After Return the edit shows the stored value in its own format, "10.0", not the typed "10".
    EXPECT_EQ(frame->Edit(sced_SizeX)->text(), QStringLiteral("10.0"));
    PageTick();
    PageTick();
    ASSERT_EQ(activity->ScanPhaseError(), 0) << Scan3DErrorText(activity->ScanPhaseError());
    // Log entries from here on are the only ones WritesSinceStart reports, so the board writes
    // checked belong to START SCAN alone.
    logFrom = board().LogEnd();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_StartScan));
    PageTick();
    // During the scan only STOP SCAN, every edit read-only.
    frame->UpdateActions();
    for (int a = 0; a < scac_Count; ++a)
        EXPECT_EQ(frame->Action(TScanAction(a))->isEnabled(), a == scac_StopScan) << a;
    EXPECT_TRUE(frame->Edit(sced_SizeX)->isReadOnly());

    int shownPoints = 0;
    // The callback never ends the run. It only keeps the highest acquired-points count the page
    // showed along the way.
    ASSERT_NO_FATAL_FAILURE(RunPage([&] {
        shownPoints = std::max(
            shownPoints, frame->Counter(TScan3DMainControlsFrame::CounterAcquiredPoints)->text().toInt());
        return false;
    }));
    EXPECT_EQ(activity->ScanPhaseError(), 0) << Scan3DErrorText(activity->ScanPhaseError());
    EXPECT_TRUE(activity->ScanDone());
    // 6 x 6 nodes.
    EXPECT_GT(shownPoints, 0);
    const std::vector<std::string> writes =
        WritesSinceStart({"INTFMON.Scan3DXSize", "INTFMON.Scan3DYSize", "INTFMON.Scan3DXPrecision",
                          "INTFMON.Scan3DYPrecision", "INTFMON.Scan3DMode"});
    // The board receives sizes and resolutions in micrometres, 10 mm as 10000 and 2 mm as 2000,
    // plus mode 0 for probe mapping.
    EXPECT_EQ(writes, (std::vector<std::string>{"INTFMON.Scan3DXSize=10000", "INTFMON.Scan3DYSize=10000",
                                                "INTFMON.Scan3DXPrecision=2000",
                                                "INTFMON.Scan3DYPrecision=2000", "INTFMON.Scan3DMode=0"}));
    const scantest::PointFile points = scantest::ReadPointFile(File("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_EQ(points.samples.size(), 36u);
    // A finished scan writes three meshes next to the point file.
    for (const char* mesh : {"scan.stl", "scan.mcs.stl", "scan.wcs.stl"})
        EXPECT_TRUE(QFileInfo::exists(File(mesh))) << mesh;
}

TEST_F(ScanPageTest, InchEntriesReachTheBoardConverted) {
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(ProbeSetup()));
    manager->ProgramSettings()->UnitsMode = unmdINCH;
    // One manager tick after switching to inches and before the controls are built, so they start
    // in inch units.
    manager->UpdateTimerTick();
    MakeControls();
    PageTick();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_NewScan));
    PageTick();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_ProbeSurface));
    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeX, QStringLiteral("0.25")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeY, QStringLiteral("0.2")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_ResolutionX, QStringLiteral("0.1")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_ResolutionY, QStringLiteral("0.1")));
    EXPECT_EQ(frame->Edit(sced_SizeX)->text(), QStringLiteral("0.25"));
    // 0.25 in × 25400 = 6350 micrometres. Likewise 0.2 in is 5080 and 0.1 in is 2540, as the
    // writes below show.
    EXPECT_EQ(activity->ScanManager()->ScanSizeX, 6350);
    PageTick();
    PageTick();
    ASSERT_EQ(activity->ScanPhaseError(), 0) << Scan3DErrorText(activity->ScanPhaseError());
    logFrom = board().LogEnd();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_StartScan));
    PageTick();
    // The run ends as soon as acquiring starts, which relies on the phase enum's order. The start
    // writes are already in the log by then.
    ASSERT_NO_FATAL_FAILURE(RunPage([&] { return activity->ScanPhase() >= scph_AcquiringRun; }));
    const std::vector<std::string> writes =
        WritesSinceStart({"INTFMON.Scan3DXSize", "INTFMON.Scan3DYSize", "INTFMON.Scan3DXPrecision",
                          "INTFMON.Scan3DYPrecision"});
    EXPECT_EQ(writes,
              (std::vector<std::string>{"INTFMON.Scan3DXSize=6350", "INTFMON.Scan3DYSize=5080",
                                        "INTFMON.Scan3DXPrecision=2540", "INTFMON.Scan3DYPrecision=2540"}));
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_StopScan));
    // Stopping and running to scph_None ends the session, so teardown finds no scan in progress.
    ASSERT_NO_FATAL_FAILURE(RunPage());
}

TEST_F(ScanPageTest, StopScanMidScanStopsTheBoardAndKeepsThePointsSoFar) {
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(ProbeSetup()));
    MakeControls();
    PageTick();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_NewScan));
    PageTick();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_ProbeMapping));
    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeX, QStringLiteral("10")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeY, QStringLiteral("10")));
    // At 1 mm over 10 mm there are 11 × 11 = 121 nodes, so a mid-scan stop leaves between 10 and
    // 120 samples.
    ASSERT_NO_FATAL_FAILURE(Type(sced_ResolutionX, QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(Type(sced_ResolutionY, QStringLiteral("1")));
    PageTick();
    PageTick();
    logFrom = board().LogEnd();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_StartScan));
    PageTick();
    ASSERT_NO_FATAL_FAILURE(RunPage([&] { return activity->Scan3DAcquiredPoints() >= 10; }));
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_StopScan));
    // The press itself asks the board to stop (the calculation asks again later).
    EXPECT_EQ(WritesSinceStart({"INTFMON.StopJob"}), std::vector<std::string>{"INTFMON.StopJob=1"});
    ASSERT_NO_FATAL_FAILURE(RunPage());
    const scantest::PointFile points = scantest::ReadPointFile(File("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_GE(points.samples.size(), 10u);
    EXPECT_LT(points.samples.size(), 121u);
    EXPECT_TRUE(QFileInfo::exists(File("scan.stl")));
}

TEST_F(ScanPageTest, EntriesInTheRealEditsAndARefusalShowsTheStoredValue) {
    ASSERT_NO_FATAL_FAILURE(PrepareMachine(ProbeSetup()));
    MakeControls();
    PageTick();
    // No session: the edits take nothing.
    EXPECT_FALSE(frame->Edit(sced_SizeX)->isEnabled());
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_NewScan));
    PageTick();
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_LaserMapping));
    PageTick();
    // Laser mapping (mode 2) shows the Ready, mode 2 row of the rules: MAX H with size Z
    // read-only, the scanning feed shown, the approaching feed hidden, and H with the XL caption.
    EXPECT_EQ(frame->SizeZLabel()->text(), QStringLiteral("MAX H"));
    EXPECT_TRUE(frame->Edit(sced_SizeZ)->isReadOnly());
    EXPECT_TRUE(frame->Edit(sced_FeedScanning)->isVisibleTo(frame));
    EXPECT_FALSE(frame->Edit(sced_FeedApproaching)->isVisibleTo(frame));
    EXPECT_TRUE(frame->PositionValue(3)->isVisibleTo(frame));
    EXPECT_EQ(frame->PositionCaption(0)->text(), QStringLiteral("XL"));

    ASSERT_NO_FATAL_FAILURE(Type(sced_SizeX, QStringLiteral("12")));
    const QString stored = frame->Edit(sced_SizeX)->text();
    EXPECT_EQ(stored, QStringLiteral("12.0"));
    {
        zctest::TDialogSeam seam;
        seam.Expect(0, QStringLiteral("Entered value out of bounds"));
        // A refused entry puts back the stored text and selects it all, so the next typing
        // replaces it.
        ASSERT_NO_FATAL_FAILURE(Type(sced_SizeX, QStringLiteral("0")));
        EXPECT_EQ(frame->Edit(sced_SizeX)->text(), stored);
        EXPECT_EQ(frame->Edit(sced_SizeX)->selectedText(), stored);
    }
    {
        zctest::TDialogSeam seam;
        seam.Expect(0, QStringLiteral("Entered value out of bounds"));
        // 10 mm/min is below the lowest scanning feed, so this entry is refused too.
        ASSERT_NO_FATAL_FAILURE(Type(sced_FeedScanning, QStringLiteral("10")));
    }
    // After both refusals, the stored X size is still the accepted 12 mm.
    EXPECT_EQ(activity->ScanManager()->ScanSizeX, 12000);
    // STOP SCAN in Ready ends the session without a scan, back to scph_None on the next tick.
    ASSERT_NO_FATAL_FAILURE(Trigger(scac_StopScan));
    PageTick();
    EXPECT_EQ(activity->ScanPhase(), scph_None);
}
