// A new operator's roads through the scan, work coordinates and plasma pages, on the
// program's screen of 1920 x 1080 with the shipped style of each theme, every press a tap
// at the control's place on screen (a control below the visible area or under another frame
// fails where it is pressed): a scan started and stopped on the scan page leaves its point
// file and meshes; every row of the work coordinates grid takes a value; the plasma
// parameters show THC STATE with their texts whole; WORK PLASMA of the edit page opens the
// plasma work page.

#include "DesktopRoadFixture.h"
#include "Scan3DFixture.h"

#include "ZcScreenAudit.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include "osAggButtons.h"
#include "osCNCInfoFrame.h"
#include "osControllerSettings.h"
#include "osDesktopFrame.h"
#include "osDROCompactFrame.h"
#include "osGCodeEditorFrame.h"
#include "osKeyboardState.h"
#include "osNGCParameters.h"
#include "osPageHomeFrame.h"
#include "osPageProjectEditFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPageWorkCoordinatesEditFrame.h"
#include "osPanelsRegistration.h"
#include "osPlasmaControlsFrame.h"
#include "osProgramSettings.h"
#include "osScan3DMainControlsFrame.h"
#include "osShellFolders.h"
#include "osSVGImagesRepository.h"
#include "osTaskDialogBox.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "osWorkCoordinatesFrame.h"
#include "ZcManagerStart.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class ShippedStyleRoadTest : public DesktopRoadTest, public testing::WithParamInterface<const char*> {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        // The icons and the style of the theme, as the program's start makes them.
        images = std::make_unique<TSVGImagesRepository>();
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(
            UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(GetParam())));
        CNCManager = manager.get();
        TProgramSettings& settings = UseTheTestBoard();
        settings.HomingButtonVisible = true;
        settings.HomingButtonType = hbmtSingle;
        boardsim::MachineSettings s = board().machine().Settings();
        s.homingMs = 100;
        board().machine().SetSettings(s);
        desktopFolder = GetShellFolderPath(0);
        ASSERT_TRUE(QDir().mkpath(desktopFolder));
        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectWorkPlasma, vwmd_ProjectScan3D,
                     vwmd_ProjectEdit, vwmd_WorkCoordinatesEdit});
    }
    void TearDown() override {
        DesktopRoadTest::TearDown();
        UIStyleManager = std::move(savedStyle);
        images.reset();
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
    // A tap once the control takes it.
    void Tap(QWidget* Control) {
        ASSERT_TRUE(Control);
        ASSERT_TRUE(WaitFor([&] {
            Refresh();
            return Control->isEnabled();
        })) << Control->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(Control));
    }
    void TapColumn(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action && Page->ButtonsManager());
        ASSERT_NO_FATAL_FAILURE(Tap(Page->ButtonsManager()->GetButtonFromAction(Action)));
    }
    // A tap into the edit, the text typed over its value, Enter.
    void Type(QLineEdit* Edit, const QString& Text) {
        ASSERT_NO_FATAL_FAILURE(Tap(Edit));
        ASSERT_TRUE(Edit->hasFocus()) << Edit->objectName().toStdString();
        Edit->selectAll();
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
        ASSERT_TRUE(
            WaitFor([&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }));
        ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
        // The connect window took the activation with it (no window manager here).
        QApplication::setActiveWindow(window.get());
    }
    // The board's plasma set: a torch with automatic height control.
    void PlasmaBoard() {
        TControllerSettings* s = manager->ControllerSettings();
        s->SetValueByName(std::string_view("PTorchEnabled"), 1);
        s->SetValueByName(std::string_view("PTorchHeightControlMode"), 2);
        ASSERT_TRUE(board().SetParamValue("PTorchEnabled", 1));
        frame->UpdateFramesConfiguration();
    }
    template <class T> T* PageOf(TViewMode View) const { return qobject_cast<T*>(frame->Page(View)); }
    // The audit's findings on the controls inside Area.
    std::vector<zctest::TScreenFinding> FindingsIn(const QWidget* Area) {
        TurnTheLoop();
        std::vector<zctest::TScreenFinding> in;
        for (const zctest::TScreenFinding& f : zctest::AuditScreen(window.get()))
            if (f.Widget && (f.Widget == Area || Area->isAncestorOf(f.Widget)))
                in.push_back(f);
        return in;
    }

    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    QString desktopFolder;
};

TEST_P(ShippedStyleRoadTest, AScanStartsAndStopsOnTheScanPageAndLeavesItsFiles) {
    for (const auto& [name, value] : {std::pair<const char*, int32_t>{"ScanProbeApproachVelocity", 60000},
                                      {"ScanProbeDetachVelocity", 60000}}) {
        ASSERT_TRUE(board().SetParamValue(name, value));
        manager->ControllerSettings()->SetValueByName(std::string_view(name), value);
    }
    ASSERT_NO_FATAL_FAILURE(Connect());
    // SCAN 3D from the home page's work tile.
    ASSERT_NO_FATAL_FAILURE(Tap(frame->PageHomeFrame()->WRFree05Button()));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectScan3D);
    auto* page = PageOf<TPageProjectWorkFrame>(vwmd_ProjectScan3D);
    ASSERT_TRUE(page);
    TScan3DMainControlsFrame* controls = page->Scan3DMainControlsFrame();
    ASSERT_TRUE(controls);
    // HOMING ALL, the question answered OK.
    seam->Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
    ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(wpa_HomingAll)));
    ASSERT_TRUE(WaitFor([&] { return (Monitor().HomingDone() & 7) == 7 && State() == smIdle; }));

    // A compensated probe over a plane within its reach; the board moves only as told, so
    // that STOP SCAN comes half-way.
    board().machine().SetPositions({40000, 30000, 30000, 0, 0, 0});
    boardsim::ScanSetup setup = board().machine().GetScanSetup();
    setup.toolOffsets = {2000, -1000, 50000};
    setup.toolType = boardsim::kProbeToolType;
    setup.surface.kind = boardsim::SurfaceKind::Plane;
    setup.surface.centerX = 41500;
    setup.surface.centerY = 34500;
    setup.surface.base = -24000;
    board().machine().SetScanSetup(setup);
    ASSERT_TRUE(WaitFor([&] {
        return Monitor().ActiveToolType() == boardsim::kProbeToolType && Monitor().ToolOffsetZ() == 50000;
    }));

    // NEW SCAN; probe PLANARITY; a 10 mm square every 2 mm (36 points); START SCAN.
    ASSERT_NO_FATAL_FAILURE(Tap(controls->Button(scac_NewScan)));
    ASSERT_NO_FATAL_FAILURE(Tap(controls->Button(scac_ProbeMapping)));
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    ASSERT_EQ(scan->ScanMode(), 0);
    for (TScanEdit e : {sced_SizeX, sced_SizeY})
        ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(e), QStringLiteral("10")));
    for (TScanEdit e : {sced_ResolutionX, sced_ResolutionY})
        ASSERT_NO_FATAL_FAILURE(Type(controls->Edit(e), QStringLiteral("2")));
    EXPECT_EQ(scan->ScanManager()->ScanSizeX, 10000);
    EXPECT_EQ(scan->ScanManager()->ScanResolutionY, 2000);
    board().machine().UseManualClock(true);
    ASSERT_NO_FATAL_FAILURE(Tap(controls->Button(scac_StartScan)));
    QLabel* acquired = controls->Counter(TScan3DMainControlsFrame::CounterAcquiredPoints);
    ASSERT_TRUE(WaitFor([&] {
        if (board().machine().GetScanStatus().acquiredPoints < 10)
            board().machine().Advance(20);
        Refresh();
        return acquired->text().toInt() >= 10;
    })) << ScanPhaseName(scan->ScanPhase())
        << " " << Scan3DErrorText(scan->ScanPhaseError());

    // STOP SCAN: what was taken is saved and meshed.
    ASSERT_NO_FATAL_FAILURE(Tap(controls->Button(scac_StopScan)));
    ASSERT_TRUE(WaitFor([&] {
        board().machine().Advance(20);
        Refresh();
        return scan->ScanPhase() == scph_None && scan->ScanDone();
    })) << ScanPhaseName(scan->ScanPhase())
        << " " << Scan3DErrorText(scan->ScanPhaseError());
    EXPECT_EQ(scan->ScanPhaseError(), 0) << Scan3DErrorText(scan->ScanPhaseError());
    const scantest::PointFile points = scantest::ReadPointFile(desktopFolder + QStringLiteral("scan.txt"));
    ASSERT_TRUE(points.read);
    EXPECT_GE(points.samples.size(), 10u);
    EXPECT_LT(points.samples.size(), 36u) << "the scan was stopped before its end";
    for (const char* name : {"scan.stl", "scan.mcs.stl", "scan.wcs.stl"})
        EXPECT_TRUE(QFileInfo::exists(desktopFolder + QLatin1String(name))) << name;
}

TEST_P(ShippedStyleRoadTest, EveryRowOfTheWorkCoordinatesGridTakesAValue) {
    // The home tile's EDIT, then the page's EDIT.
    ASSERT_NO_FATAL_FAILURE(Tap(frame->PageHomeFrame()->WCFree01Button()));
    ASSERT_EQ(frame->ViewMode(), vwmd_WorkCoordinatesEdit);
    auto* page = PageOf<TPageWorkCoordinatesEditFrame>(vwmd_WorkCoordinatesEdit);
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(wca_Edit)));
    TWorkCoordinatesGrid* grid = page->WorkCoordinatesFrame()->Grid();
    TWorkCoordinatesModel* model = page->WorkCoordinatesFrame()->Model();
    // G92, then G54 .. G59.3: X takes the row's number and a half.
    for (int row = 1; row <= 10; ++row) {
        SCOPED_TRACE(model->index(row, 0).data().toString().toStdString());
        const QModelIndex x = model->index(row, 1);
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::TapItem(grid, x));
        const QString value = QString::number(row) + QStringLiteral(".5");
        // The first key opens the cell's line, which takes the rest.
        QTest::keyClicks(grid, value.left(1));
        auto* line = grid->findChild<QLineEdit*>(QStringLiteral("WorkCoordinatesCellEdit"));
        ASSERT_TRUE(line && line->isVisible());
        QTest::keyClicks(line, value.mid(1));
        QTest::keyClick(line, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !page->WorkCoordinatesFrame()->EditorOpen(); }));
        EXPECT_EQ(x.data().toString(), value);
        const int parameter = row == 1 ? 5211 : 5201 + 20 * (row - 1);
        EXPECT_EQ(page->Parameters().GetValue(parameter), row + 0.5) << parameter;
    }
    // SAVE: the machine's parameters hold them.
    ASSERT_NO_FATAL_FAILURE(TapColumn(page, page->Action(wca_Save)));
    EXPECT_EQ(frame->ViewMode(), vwmd_Home);
    EXPECT_EQ(manager->NGCParameters()->GetValue(5211), 1.5);
    EXPECT_EQ(manager->NGCParameters()->GetValue(5381), 10.5);
}

TEST_P(ShippedStyleRoadTest, ThePlasmaPageShowsTheWholeTorchControlAndWorkPlasmaOpensIt) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(PlasmaBoard());
    // EDIT, then the edit page's WORK PLASMA.
    ASSERT_NO_FATAL_FAILURE(Tap(frame->PageHomeFrame()->WRFree06Button()));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectEdit);
    auto* edit = PageOf<TPageProjectEditFrame>(vwmd_ProjectEdit);
    ASSERT_TRUE(edit);
    ASSERT_NO_FATAL_FAILURE(TapColumn(edit, edit->ShowWorkPlasmaAction()));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWorkPlasma);
    auto* page = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWorkPlasma);
    ASSERT_TRUE(page && page->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(frame->GCodeEditorFrame()->parentWidget(), page->ContainersAreaRightClient());

    // THC STATE in its row, the board's "OFF" beside it; nothing of the panel out of view,
    // covered or cut, nor of the compact read-out beside it.
    Refresh();
    TPlasmaControlsFrame* plasma = page->CNCInfoFrame()->PlasmaControlsFrame();
    ASSERT_TRUE(plasma && plasma->isVisible());
    EXPECT_EQ(plasma->CaptionLabel(plrw_StateReason)->text(), QStringLiteral("THC STATE"));
    EXPECT_EQ(plasma->ValueLabel(plrw_StateReason)->text(), QStringLiteral("OFF"));
    EXPECT_EQ(zctest::FindingsText(FindingsIn(page->CNCInfoFrame())).toStdString(), "");
    EXPECT_EQ(zctest::FindingsText(FindingsIn(page->DROCompactFrame())).toStdString(), "");
    // A trim's plus button takes its tap.
    ASSERT_NO_FATAL_FAILURE(Tap(plasma->Button(pltr_Voltage, true)));
    ASSERT_TRUE(WaitFor([&] {
        Refresh();
        return Monitor().THCVoltageProgrammedOffset() == 10;
    }));
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, ShippedStyleRoadTest, testing::Values("ui-dark.xml", "ui-light.xml"),
                         [](const testing::TestParamInfo<const char*>& Info) {
                             return std::string(Info.param[3] == 'd' ? "Dark" : "Light");
                         });

} // namespace
