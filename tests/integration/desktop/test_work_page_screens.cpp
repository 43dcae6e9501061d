// The work page as the operator sees it in the real desktop, connected to an emulated
// board under Xvfb: the page covers its whole area with its own painting, no text of it
// is cut, and the alarms strip in its corner opens the alarms view.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osAlarmsWarningsView.h"
#include "osConnectView.h"
#include "osDesktopFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"
#include "osKavroDataMonitor.h"
#include "osKeyboardState.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "ZcManagerStart.h"
#include "ZcScreenAudit.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVector3D>

namespace {

// Long enough to be running while the screen is looked at.
const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "G1 X200 Y20 F300\n"
                            "G1 X0 Y40\n"
                            "M30\n";

// The texts of Root's visible labels that do not fit their boxes, or that lie out of view,
// as the screen audit finds them. (The touch buttons narrow their captions' font to fit
// themselves.)
QStringList CutTexts(QWidget* Root) {
    QStringList cut;
    for (const zctest::TScreenFinding& f : zctest::AuditScreen(Root->window()))
        if ((f.Check == zctest::TScreenCheck::TextCut || f.Check == zctest::TScreenCheck::OutOfView) &&
            qobject_cast<const QLabel*>(f.Widget) && Root->isAncestorOf(f.Widget))
            cut << f.Text();
    return cut;
}

class WorkPageScreensTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        // The icons and the dark style, as the program's start makes them.
        images = std::make_unique<TSVGImagesRepository>();
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/ui-dark.xml")));
        CNCManager = manager.get();
        UseTheTestBoard();
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kProgram);

        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit});
    }
    void TearDown() override {
        DesktopRoadTest::TearDown();
        UIStyleManager = std::move(savedStyle);
        images.reset();
    }

    // CONNECT on the home page, as the operator does.
    void Connect() {
        TAggButton* connect = frame->PageHomeFrame()->CNConnectButton();
        ASSERT_TRUE(connect);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(connect));
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
        QApplication::setActiveWindow(window.get());
    }
    TPageProjectWorkFrame* EnterWork() {
        frame->SetViewMode(vwmd_ProjectWork);
        return qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork));
    }
    void Refresh() {
        manager->UpdateTimerTick();
        frame->RefreshScreen();
        TurnTheLoop();
    }

    // The page's area as the window shows it against the page rendered alone; both are
    // kept beside the test's data as the screenshots of this state.
    void ExpectThePageAlone(QWidget* Page, const QString& Name) {
        const QRect area(Page->mapTo(window.get(), QPoint(0, 0)), Page->size());
        // No event runs between the two: both show one state.
        const QImage shown = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage alone = Page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // ZC_SCREENSHOT_DIR keeps them past the test's own folder.
        const QString folder = qEnvironmentVariableIsSet("ZC_SCREENSHOT_DIR")
                                   ? qEnvironmentVariable("ZC_SCREENSHOT_DIR")
                                   : zctest::MakeSubDir(QStringLiteral("screenshots"));
        shown.save(QDir(folder).filePath(Name + QStringLiteral("-shown.png")));
        alone.save(QDir(folder).filePath(Name + QStringLiteral("-alone.png")));
        ASSERT_EQ(shown.size(), alone.size());
        int differ = 0;
        QRect where;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != alone.pixel(x, y)) {
                    ++differ;
                    where |= QRect(x, y, 1, 1);
                }
        EXPECT_EQ(differ, 0) << Name.toStdString() << ": differing pixels within (" << where.x() << ", "
                             << where.y() << ", " << where.width() << " x " << where.height() << "); see "
                             << folder.toStdString();
    }

    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    QString program;
};

TEST_F(WorkPageScreensTest, TheWorkPageConnectedAndRunningShowsOnlyItselfAndNoCutText) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The home page was painted first: whatever the work page leaves unpainted shows it.
    Refresh();
    TPageProjectWorkFrame* page = EnterWork();
    ASSERT_TRUE(page);
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->InCompiling(); }, 20000));
    Refresh();
    EXPECT_FALSE(frame->PageHomeFrame()->isVisible());
    EXPECT_EQ(page->geometry(), page->parentWidget()->rect()) << "the page takes the whole client area";
    EXPECT_EQ(CutTexts(page).join(QLatin1Char('\n')).toStdString(), "") << "connected, idle";
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAlone(page, QStringLiteral("work-idle")));

    ASSERT_TRUE(manager->ExecuteProgram());
    ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }, 20000));
    Refresh();
    ASSERT_EQ(State(), smRun);
    EXPECT_EQ(CutTexts(page).join(QLatin1Char('\n')).toStdString(), "") << "running";
    ASSERT_NO_FATAL_FAILURE(ExpectThePageAlone(page, QStringLiteral("work-running")));
    EXPECT_TRUE(manager->JobStop());
    EXPECT_TRUE(zctest::WaitUntil([&] { return State() == smIdle; }, 20000));
}

TEST_F(WorkPageScreensTest, TappingTheAlarmsStripOpensTheAlarmsView) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    TPageProjectWorkFrame* page = EnterWork();
    ASSERT_TRUE(page);
    board().machine().RaiseAlarm(2, 0, 0);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        Refresh();
        return page->AlarmsWarningsFrame()->ShowAlarmsButton()->isVisible();
    }));
    TAggButton* alarms = page->AlarmsWarningsFrame()->ShowAlarmsButton();
    // The view is modal: it is looked at, and closed, from inside its own loop.
    bool opened = false;
    TurnTheLoop();
    // Runs inside the view's own loop, once the tap opened it.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(zctest::WaitUntil([&] { return AlarmsWarningsView && AlarmsWarningsView->isVisible(); }));
        opened = true;
        EXPECT_EQ(AlarmsWarningsView->Mode(), awmd_AlarmsCurrent);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(AlarmsWarningsView->ExitButton()));
    });
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(alarms));
    EXPECT_TRUE(opened);
    EXPECT_EQ(AlarmsWarningsView, nullptr) << "closed and freed";
}

// Where the camera stands and looks.
struct Camera {
    QVector3D eye, target;
};
Camera CameraOf(const TGLSceneFrame& Scene) {
    const TGLSceneCameraViewInfo v = Scene.GetCameraViewInfo();
    return {{v.CameraX, v.CameraY, v.CameraZ}, {v.TargetX, v.TargetY, v.TargetZ}};
}
// A zoom to fit (of the whole scene, or of the tool path alone) run again at the view's
// present size moves nothing when the last one was made for this size and this scene.
void ExpectFramedAtThisSize(TGLSceneFrame& Scene, const char* What, bool ToolPath) {
    const Camera before = CameraOf(Scene);
    if (ToolPath) {
        ASSERT_TRUE(Scene.ZoomToFitToolPath(glzm_ISO_1)) << What;
    } else {
        Scene.ZoomToFit(glzm_ISO_1);
    }
    const Camera again = CameraOf(Scene);
    const float distance = (before.eye - before.target).length();
    EXPECT_NEAR((again.eye - again.target).length(), distance, distance * 1e-3f) << What;
    EXPECT_NEAR((again.target - before.target).length(), 0.0f, distance * 1e-3f) << What;
}

TEST_F(WorkPageScreensTest, TheWork3DViewShowsTheSceneAndFramesAnOpenedProgramAtItsSize) {
    TGLSceneFrame* scene = frame->GLSceneFrame();
    ASSERT_TRUE(scene);
    // A first start (no settings file): the machine, the grid and both origins show.
    EXPECT_TRUE(scene->MachineVisible());
    EXPECT_TRUE(scene->GridVisible());
    EXPECT_TRUE(scene->MCSOriginVisible());
    EXPECT_TRUE(scene->WCSOriginVisible());
    EXPECT_TRUE(scene->ToolVisible());

    frame->SetViewMode(vwmd_ProjectWork3D);
    TurnTheLoop();
    ASSERT_TRUE(scene->isVisible());
    ASSERT_NE(scene->GLSceneViewer()->size(), QSize()) << "shown at its page's size";
    // Without a program, the whole scene.
    ExpectFramedAtThisSize(*scene, "first entry", false);

    // The operator looks from elsewhere; a program opened frames its path.
    TGLSceneCameraViewInfo away = scene->GetCameraViewInfo();
    away.CameraX += 5000;
    away.CameraZ += 3000;
    scene->SetCameraViewInfo(away);
    ASSERT_TRUE(manager->ProjectFileLoad(program));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !manager->InCompiling() && scene->ToolPath(); }, 20000));
    TurnTheLoop();
    EXPECT_GT((CameraOf(*scene).eye - QVector3D(away.CameraX, away.CameraY, away.CameraZ)).length(), 1.0f)
        << "the view moved for the path";
    ExpectFramedAtThisSize(*scene, "after the analysis", true);
}

} // namespace
