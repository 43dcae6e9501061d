// The desktop frame with stand-in pages: view switching, the shared editor and 3D view,
// the refresh, the compile events and the connection state. Under Xvfb: the 3D view
// shows on the home page.

#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCarouselView.h"
#include "osCNCManager.h"
#include "osDesktopActions.h"
#include "osDesktopFrame.h"
#include "osDesktopViewStates.h"
#include "osDialogUtils.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneFrame.h"
#include "osIUpdateFrame.h"
#include "osKeyboardState.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osProjectPreviewFrame.h"
#include "osScan3DActivityManager.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osXMLMemento.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

// What the stand-in pages were asked, in order, by page name.
QStringList& PageLog() {
    // Function-local static, so one list lives for the whole test process; SetUp clears it before
    // each test, and entries read "page:event", such as "work:objects".
    static QStringList log;
    return log;
}

// A page with the two host panels the desktop looks for by name.
class TStandInPage : public QWidget, public IUpdateFrame {
public:
    // The object name prefixes each log entry and is how a test tells pages apart. The two 800x600
    // child panels carry the names the registrations below give as EditorHost and GLSceneHost, so
    // the frame can find them by name and reparent the editor or 3D view into them.
    TStandInPage(const QString& Name, QWidget* Parent) : QWidget(Parent) {
        setObjectName(Name);
        for (const char* host : {"EditorHost", "SceneHost"}) {
            auto* panel = new QWidget(this);
            panel->setObjectName(QLatin1String(host));
            panel->setGeometry(0, 0, 800, 600);
        }
        // Made and Freed together show whether a page was built once, rebuilt or destroyed; SetUp
        // zeroes both.
        ++Made;
    }
    // Counted so a FreeOnLeave page can be proved destroyed, not just hidden.
    ~TStandInPage() override { ++Freed; }
    void UpdateAfterSoftOnShow() override { PageLog() << objectName() + QStringLiteral(":shown"); }
    void UpdateConfiguration() override {}
    // Both counted and logged: the count lets a test compare before and after, and the log records
    // order and which page was asked.
    void UpdateObjects() override {
        ++Objects;
        PageLog() << objectName() + QStringLiteral(":objects");
    }
    // Counted only, not logged, so theme updates never show up in the PageLog order checks.
    void UpdateTheme() override { ++Themes; }
    int Objects = 0;
    int Themes = 0;
    static inline int Made = 0;
    static inline int Freed = 0;
};

// Kept with the editor (a work page), kept with the 3D view (a 3D work page), freed
// with the 3D view and its own camera (the work coordinates page).
void RegisterStandIns() {
    // Names only an editor host and no 3D view host, so on this view the editor is parented into
    // the page and the 3D view is not.
    TDesktopViewPage work;
    work.Create = [](QWidget* p, IMachineControl&, IDesktopManager&) -> QWidget* {
        return new TStandInPage(QStringLiteral("work"), p);
    };
    work.EditorHost = QStringLiteral("EditorHost");
    RegisterDesktopView(vwmd_ProjectWork, work);

    // Names only a 3D view host, so the editor has no parent here; OwnCamera lets this view keep
    // its own camera apart from the other views.
    TDesktopViewPage work3D;
    work3D.Create = [](QWidget* p, IMachineControl&, IDesktopManager&) -> QWidget* {
        return new TStandInPage(QStringLiteral("work3d"), p);
    };
    work3D.GLSceneHost = QStringLiteral("SceneHost");
    work3D.OwnCamera = true;
    RegisterDesktopView(vwmd_ProjectWork3D, work3D);

    // FreeOnLeave makes the frame destroy this page on every exit; together with OwnCamera it lets
    // a test check that the camera outlives its page.
    TDesktopViewPage coordinates;
    coordinates.Create = [](QWidget* p, IMachineControl&, IDesktopManager&) -> QWidget* {
        return new TStandInPage(QStringLiteral("coordinates"), p);
    };
    coordinates.FreeOnLeave = true;
    coordinates.GLSceneHost = QStringLiteral("SceneHost");
    coordinates.OwnCamera = true;
    RegisterDesktopView(vwmd_WorkCoordinatesEdit, coordinates);
}

// Undoes exactly the three registrations above; a view a test registers on its own is unregistered
// by that test.
void UnregisterStandIns() {
    for (TViewMode v : {vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_WorkCoordinatesEdit})
        UnregisterDesktopView(v);
}

// qFuzzyCompare is relative and fails for any value compared against 0, so each coordinate is
// shifted by 1000 first: 0 and 1e-10 become 1000 and 1000.0000000001 and compare equal. Only
// camera and target positions are compared, not Active.
bool SameCamera(const TGLSceneCameraViewInfo& a, const TGLSceneCameraViewInfo& b) {
    return qFuzzyCompare(a.CameraX + 1000, b.CameraX + 1000) &&
           qFuzzyCompare(a.CameraY + 1000, b.CameraY + 1000) &&
           qFuzzyCompare(a.CameraZ + 1000, b.CameraZ + 1000) &&
           qFuzzyCompare(a.TargetX + 1000, b.TargetX + 1000) &&
           qFuzzyCompare(a.TargetY + 1000, b.TargetY + 1000) &&
           qFuzzyCompare(a.TargetZ + 1000, b.TargetZ + 1000);
}

class FrameViewsTest : public ::testing::Test {
protected:
    // Builds no frame, so a test can change settings read at construction or first show
    // (InitialView, the start page, auto connection) before it makes one.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(zctest::StartManager());
        CNCManager->ProgramSettings()->EnableAutoConnection = false;
        // Whatever connects here stays on loopback.
        CNCManager->ProgramSettings()->ResourceIP = QStringLiteral("127.0.0.1:9");
        // Reports Esc as not held; otherwise the first show could read a real key state and change
        // its start-up behaviour.
        SetEscapeKeyHeldSeam([] { return false; });
        // Registered before any frame is built, so the frame sees these pages when it is
        // constructed.
        RegisterStandIns();
        PageLog().clear();
        TStandInPage::Made = TStandInPage::Freed = 0;
        // The frame is made as a child of this window, so resetting the window deletes the frame
        // through Qt parent ownership.
        Window = std::make_unique<QWidget>();
        Window->setGeometry(0, 0, 1920, 1080);
    }
    void TearDown() override {
        // Cleared before the window goes, so the pointer never dangles; the frame itself dies with
        // the window, and its pages go with it before their registrations are removed.
        Frame = nullptr;
        Window.reset();
        UnregisterStandIns();
        SetEscapeKeyHeldSeam(nullptr);
        zctest::StopManager();
    }
    // The frame as the main window makes it, shown.
    void MakeFrame() {
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->setGeometry(Window->rect());
        Window->show();
        Frame->OnShow();
        // The refresh runs only when a test turns it.
        Frame->UpdateTimer()->stop();
    }
    TStandInPage* StandIn(TViewMode View) const { return dynamic_cast<TStandInPage*>(Frame->Page(View)); }

    std::unique_ptr<QWidget> Window;
    TDesktopFrame* Frame = nullptr;
};

// The frame goes home on its first show, with no view requested.
TEST_F(FrameViewsTest, TheFirstShowGoesHome) {
    MakeFrame();
    EXPECT_EQ(Frame->ViewMode(), vwmd_Home);
    EXPECT_TRUE(Frame->MainAreaTop()->isVisible());
    EXPECT_TRUE(Frame->PageHomeFrame()->isVisible());
    // The 3D view sits in the home page's preview, shown and running.
    EXPECT_EQ(Frame->GLSceneFrame()->parentWidget(),
              Frame->PageHomeFrame()->ProjectPreviewFrame()->AreaClient());
    EXPECT_TRUE(Frame->GLSceneFrame()->isVisible());
    EXPECT_TRUE(Frame->GLSceneFrame()->UpdateTimer()->isActive());
    // The editor belongs to no page on the home view.
    EXPECT_EQ(Frame->GCodeEditorFrame()->parentWidget(), nullptr);
    EXPECT_EQ(CNCManager->ActiveGCodeEditor(),
              static_cast<IGCodeEditor*>(Frame->GCodeEditorFrame()->GCodeEditor()));
    // A 50 ms precise timer; the phase test below relies on this interval.
    EXPECT_EQ(Frame->UpdateTimer()->interval(), 50);
    EXPECT_EQ(Frame->UpdateTimer()->timerType(), Qt::PreciseTimer);
}

// With the machine cycle: the cycle's timer restarts with them, just before.
TEST_F(FrameViewsTest, TheRefreshAndThe3DViewTickInOneWakeUp) {
    MakeFrame();
    QTimer* refresh = Frame->UpdateTimer();
    QTimer* scene = Frame->GLSceneFrame()->UpdateTimer();
    const QTimer* cycle = CNCManager->UpdateTimer();
    EXPECT_EQ(scene->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(cycle->timerType(), Qt::PreciseTimer);
    // The cycle ticks at the same rate as the refresh, so aligning them once keeps them aligned.
    EXPECT_EQ(cycle->interval(), refresh->interval());
    const struct {
        const char* What;
        QTimer* Running; // the timer already ticking, half a tick on when the step starts
        std::function<void()> Step;
    } steps[] = {
        {"the refresh starts beside the running 3D view", scene, [&] { Frame->SetUpdateTimerEnabled(true); }},
        {"the 3D view moves to a page beside the running refresh", refresh,
         [&] { Frame->SetViewMode(vwmd_ProjectWork3D); }},
        {"the 3D view moves home", refresh, [&] { Frame->SetViewMode(vwmd_Home); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.What);
        ASSERT_TRUE(s.Running->isActive());
        // Out of phase with a timer started now, unless the step restarts both.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.Running->remainingTime() <= 25; }, 1000));
        s.Step();
        ASSERT_TRUE(refresh->isActive());
        ASSERT_TRUE(scene->isActive());
        ASSERT_TRUE(cycle->isActive());
        EXPECT_LE(std::abs(refresh->remainingTime() - scene->remainingTime()), 1);
        EXPECT_LE(std::abs(refresh->remainingTime() - cycle->remainingTime()), 1);
    }
}

// Counts are taken after the first entry, so any refresh, update, log entry or second construction
// on the repeated switch shows up as a difference.
TEST_F(FrameViewsTest, TheSameViewTwiceDoesNothing) {
    MakeFrame();
    Frame->SetViewMode(vwmd_ProjectWork);
    TStandInPage* page = StandIn(vwmd_ProjectWork);
    ASSERT_TRUE(page);
    const int64_t refreshes = Frame->RefreshCount();
    const int objects = page->Objects, themes = page->Themes;
    PageLog().clear();
    Frame->SetViewMode(vwmd_ProjectWork);
    EXPECT_EQ(Frame->RefreshCount(), refreshes);
    EXPECT_EQ(page->Objects, objects);
    EXPECT_EQ(page->Themes, themes);
    EXPECT_TRUE(PageLog().isEmpty()) << PageLog().join(' ').toStdString();
    EXPECT_EQ(TStandInPage::Made, 1);
}

// The page is left twice and entered twice: the first exit must destroy it and send the 3D view
// back to the home preview; the second entry must rebuild it and restore the camera the operator
// set.
TEST_F(FrameViewsTest, AFreedPageIsRebuiltWithItsCameraAndTheSceneSurvivesIt) {
    MakeFrame();
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    QWidget* preview = Frame->PageHomeFrame()->ProjectPreviewFrame()->AreaClient();
    Frame->SetViewMode(vwmd_WorkCoordinatesEdit);
    // A QPointer becomes null when its widget is deleted, which is how the test sees the page
    // freed.
    QPointer<QWidget> first = Frame->Page(vwmd_WorkCoordinatesEdit);
    ASSERT_TRUE(first);
    EXPECT_EQ(scene->parentWidget(), first->findChild<QWidget*>(QStringLiteral("SceneHost")));
    EXPECT_TRUE(scene->isVisible());
    // The operator turns the view on this page.
    TGLSceneCameraViewInfo turned;
    turned.Active = true;
    turned.CameraX = 310;
    turned.CameraY = -220;
    turned.CameraZ = 150;
    turned.TargetX = 12;
    turned.TargetY = 8;
    turned.TargetZ = -5;
    scene->SetCameraViewInfo(turned);
    // Read back so the expected camera is the one the scene actually holds after setting it, not
    // the raw numbers.
    turned = scene->GetCameraViewInfo();

    Frame->SetViewMode(vwmd_Home);
    EXPECT_TRUE(first.isNull()) << "a freed page goes when left";
    EXPECT_EQ(TStandInPage::Freed, 1);
    // The view went back to the preview before its host went.
    EXPECT_EQ(scene->parentWidget(), preview);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_TRUE(Frame->CameraViewInfo(vwmd_WorkCoordinatesEdit).Active);
    // The camera is moved while away, so an equal camera after re-entry can only come from the
    // remembered one.
    TGLSceneCameraViewInfo elsewhere = turned;
    elsewhere.CameraX = -400;
    scene->SetCameraViewInfo(elsewhere);
    // Guards the test itself: if this move did not take, the final comparison would prove nothing.
    ASSERT_FALSE(SameCamera(scene->GetCameraViewInfo(), turned));

    Frame->SetViewMode(vwmd_WorkCoordinatesEdit);
    QWidget* second = Frame->Page(vwmd_WorkCoordinatesEdit);
    ASSERT_TRUE(second);
    EXPECT_EQ(TStandInPage::Made, 2);
    EXPECT_EQ(scene->parentWidget(), second->findChild<QWidget*>(QStringLiteral("SceneHost")));
    EXPECT_TRUE(SameCamera(scene->GetCameraViewInfo(), turned));
}

// Only the work page names an editor host; every other view, home included, must leave the editor
// without a parent and hidden.
TEST_F(FrameViewsTest, TheEditorIsParentedOnlyInEditorViews) {
    MakeFrame();
    TGCodeEditorFrame* editor = Frame->GCodeEditorFrame();
    const struct {
        TViewMode View;
        const char* Host; // nullptr: no parent, hidden
    } steps[] = {
        {vwmd_ProjectWork, "EditorHost"},    {vwmd_ProjectWork3D, nullptr},
        {vwmd_ProjectWork, "EditorHost"},    {vwmd_Home, nullptr},
        {vwmd_WorkCoordinatesEdit, nullptr},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.View));
        Frame->SetViewMode(s.View);
        if (s.Host) {
            EXPECT_EQ(editor->parentWidget(),
                      Frame->Page(s.View)->findChild<QWidget*>(QLatin1String(s.Host)));
            EXPECT_TRUE(editor->isVisible());
            EXPECT_TRUE(editor->InfoVisible());
        } else {
            EXPECT_EQ(editor->parentWidget(), nullptr);
            EXPECT_FALSE(editor->isVisible());
        }
    }
    // After all the switches the manager still points at the frame's one editor, so no page made
    // its own.
    EXPECT_EQ(CNCManager->ActiveGCodeEditor(), static_cast<IGCodeEditor*>(editor->GCodeEditor()));
}

// Each next view differs from the current one (home, work, home, coordinates), so every step is a
// real switch that must clear the query.
TEST_F(FrameViewsTest, EverySwitchClearsTheGoHomeQuery) {
    MakeFrame();
    int asked = 0;
    for (TViewMode next : {vwmd_ProjectWork, vwmd_Home, vwmd_WorkCoordinatesEdit}) {
        Frame->SetOnGoToMainHomeQuery([&](QObject*, bool&) { ++asked; });
        ASSERT_TRUE(Frame->GetOnGoToMainHomeQuery());
        Frame->SetViewMode(next);
        EXPECT_FALSE(Frame->GetOnGoToMainHomeQuery()) << int(next);
    }
    // Switching to the current view is no switch: the query stays.
    Frame->SetOnGoToMainHomeQuery([&](QObject*, bool&) { ++asked; });
    Frame->SetViewMode(vwmd_WorkCoordinatesEdit);
    EXPECT_TRUE(Frame->GetOnGoToMainHomeQuery());
    // None of these switches invoked the query, whether it was cleared or kept.
    EXPECT_EQ(asked, 0);
}

// Each Elsewhere differs from Expected, so a camera that moved on entry and equals a fresh fit to
// Expected can only come from the entry framing the model. The two custom views both frame as
// glzm_ISO_1; the others frame as themselves.
TEST_F(FrameViewsTest, AFirstEntryWithoutCameraFramesFromTheInitialView) {
    const struct {
        TGCodeViewMode Initial;
        TGLZoomMode Expected;
        TGLZoomMode Elsewhere; // where the view looks before the entry
    } cases[] = {
        {gcvm_CustomView2, glzm_ISO_1, glzm_ISO_3},
        {gcvm_CustomView4, glzm_ISO_1, glzm_Top},
        {gcvm_ISO_3, glzm_ISO_3, glzm_ISO_1},
        {gcvm_Top, glzm_Top, glzm_ISO_1},
    };
    // One block model, written once, is shared by all cases; only the frame is rebuilt.
    const QString Block = zctest::MakeSubDir(QStringLiteral("models")) + QStringLiteral("/block.stl");
    zctest::WriteFileBytes(Block, zctest::BlockSTL());
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Initial));
        // Cameras are remembered for the run: a new desktop for each case.
        CNCManager->ProgramSettings()->InitialView = c.Initial;
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->setGeometry(Window->rect());
        Window->show();
        Frame->OnShow();
        TGLSceneFrame* scene = Frame->GLSceneFrame();
        // Something to frame.
        scene->LoadModel(Block);
        ASSERT_TRUE(scene->ModelAvailable());
        scene->ZoomToFit(c.Elsewhere);
        const TGLSceneCameraViewInfo before = scene->GetCameraViewInfo();
        Frame->SetViewMode(vwmd_WorkCoordinatesEdit);
        const TGLSceneCameraViewInfo framed = scene->GetCameraViewInfo();
        EXPECT_FALSE(SameCamera(framed, before));
        scene->ZoomToFit(c.Expected);
        EXPECT_TRUE(SameCamera(framed, scene->GetCameraViewInfo()));
        // Deleted here so the next case starts with no remembered camera for the page.
        delete Frame;
        Frame = nullptr;
    }
}

// Each expected list is the full order of steps. "editor" appears only on the editor view, and
// "scene-menu" only where the 3D view is shown: on the 3D work page and on home.
TEST_F(FrameViewsTest, ARefreshTickInItsOrderAndTheEditorOnlyOnEditorViews) {
    MakeFrame();
    QStringList steps;
    // The hook reports each step's name as the refresh runs it.
    Frame->OnRefreshStep = [&](const char* step) { steps << QLatin1String(step); };
    const struct {
        TViewMode View;
        QStringList Steps;
    } cases[] = {
        // The 3D view is hidden with the home page: its menu is left alone.
        {vwmd_ProjectWork,
         {"system-info", "changed-file", "model-origin", "position-log", "access-level", "actions",
          "main-menu", "page", "editor", "plasma"}},
        {vwmd_ProjectWork3D,
         {"system-info", "changed-file", "model-origin", "position-log", "access-level", "actions",
          "main-menu", "page", "plasma", "scene-menu"}},
        {vwmd_Home,
         {"system-info", "changed-file", "model-origin", "position-log", "access-level", "actions",
          "main-menu", "page", "plasma", "scene-menu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.View));
        Frame->SetViewMode(c.View);
        steps.clear();
        PageLog().clear();
        Frame->RefreshScreen();
        EXPECT_EQ(steps, c.Steps);
        // Only the current page, and each once; hidden kept pages are left alone.
        if (c.View != vwmd_Home)
            EXPECT_EQ(PageLog(), QStringList{QLatin1String(c.View == vwmd_ProjectWork ? "work" : "work3d") +
                                             QStringLiteral(":objects")});
        else
            EXPECT_TRUE(PageLog().isEmpty()) << PageLog().join(' ').toStdString();
    }
    // A switch refreshes the new page at once.
    PageLog().clear();
    Frame->SetViewMode(vwmd_ProjectWork);
    EXPECT_TRUE(PageLog().contains(QStringLiteral("work:objects")));
    // The timer drives the same routine.
    const int64_t before = Frame->RefreshCount();
    // Starting the timer must lead to the same routine, seen as RefreshCount rising within the
    // wait.
    Frame->UpdateTimer()->start();
    EXPECT_TRUE(zctest::WaitUntil([&] { return Frame->RefreshCount() > before; }));
}

// A scan goes on wherever the operator is: the machine cycle ticks a running one on every
// page, and no refresh ticks it (the screens only read it).
TEST_F(FrameViewsTest, AScanGoesOnWithTheMachineCycleNotTheRefresh) {
    TDesktopViewPage scanPage;
    scanPage.Create = [](QWidget* p, IMachineControl&, IDesktopManager&) -> QWidget* {
        return new TStandInPage(QStringLiteral("scan"), p);
    };
    scanPage.GLSceneHost = QStringLiteral("SceneHost");
    scanPage.GLSceneLeavesWithPage = true;
    RegisterDesktopView(vwmd_ProjectScan3D, scanPage);
    MakeFrame();
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    ASSERT_TRUE(scan);
    // The file is never written, so the filter is started on a path that does not exist; the check
    // here is which tick moves the phase, not the result.
    const QString missing = zctest::MakeSubDir(QStringLiteral("offpage")) + QStringLiteral("/none.txt");
    for (TViewMode view : {vwmd_Home, vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectScan3D}) {
        SCOPED_TRACE(int(view));
        Frame->SetViewMode(view);
        // ScanFilter only arms the pass: it returns true and leaves the phase at
        // scph_FilteringStart until something ticks it.
        ASSERT_TRUE(scan->ScanFilter(missing, scfm_None, FilteringActionBit(flac_LoadData)));
        // Three refreshes, so one is not just slipping past; the phase must still be unmoved.
        for (int i = 0; i < 3; ++i)
            Frame->RefreshScreen();
        EXPECT_EQ(scan->ScanPhase(), scph_FilteringStart) << "a refresh ticked the scan";
        CNCManager->UpdateTimerTick();
        EXPECT_NE(scan->ScanPhase(), scph_FilteringStart) << "the cycle did not tick the scan";
        Frame->SetViewMode(vwmd_Home);
        // Back to rest before the next case: the pass ends on the cycle's ticks.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            CNCManager->UpdateTimerTick();
            return scan->ScanPhase() == scph_None;
        }));
    }
    UnregisterDesktopView(vwmd_ProjectScan3D);
}

// The refresh timer is started first so a compilation's stop of it can be seen.
TEST_F(FrameViewsTest, ARuntimeCompilationStopsBothTimersAndTheBusyViewFollowsTheSwitches) {
    MakeFrame();
    Frame->UpdateTimer()->start();
    TProjectManager* pm = CNCManager->ProjectManager();
    TCarouselView* busy = Frame->CarouselView();
    ASSERT_TRUE(busy);
    // Compiling from a line or for a resume from a line keeps both timers running; only the run
    // for analysis titles the busy view "Analyzing G-Code". Every mode holds input and shows the
    // busy view.
    const struct {
        TCompileMode Mode;
        bool TimersStop;
        const char* Title;
    } cases[] = {
        {cmmd_MDI, true, "Compiling G-Code"},
        {cmmd_Macro, true, "Compiling G-Code"},
        {cmmd_Program, true, "Compiling G-Code"},
        {cmmd_ProgramForAnalysis, true, "Analyzing G-Code"},
        {cmmd_ProgramFromLine, false, "Compiling G-Code"},
        {cmmd_ProgramForResumeFromLine, false, "Compiling G-Code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title + std::to_string(c.Mode));
        pm->DoCompileBegin(c.Mode);
        EXPECT_TRUE(Frame->InputHeld());
        EXPECT_EQ(Frame->UpdateTimer()->isActive(), !c.TimersStop);
        EXPECT_EQ(Frame->GLSceneFrame()->UpdateTimer()->isActive(), !c.TimersStop);
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(busy->TitleLabel()->text(), QLatin1String(c.Title));
        // Line and code 0: a plain progress message, which goes to the busy view's phase line.
        pm->DoCompileMessage(0, 0, QStringLiteral("Saving g-code file..."));
        EXPECT_EQ(busy->PhaseLabel()->text(), QStringLiteral("Saving g-code file..."));
        pm->DoCompileEnd(c.Mode);
        EXPECT_FALSE(Frame->InputHeld());
        EXPECT_TRUE(Frame->UpdateTimer()->isActive());
        EXPECT_TRUE(Frame->GLSceneFrame()->UpdateTimer()->isActive());
        EXPECT_FALSE(busy->isVisible());
    }

    // "/hcv" and a compilation a client asked for: never shown, the desktop still takes
    // no input.
    const struct {
        const char* Name;
        bool Hide;
        TCommandOrigin Origin;
    } quiet[] = {{"/hcv", true, TCommandOrigin::Operator}, {"API command", false, TCommandOrigin::Client}};
    // Input is held in both quiet cases, even though the busy view stays hidden. The switch and
    // the origin are reset at the end of each case, so neither leaks into the next test.
    for (const auto& q : quiet) {
        SCOPED_TRACE(q.Name);
        CommandLineSwitches.HideCarouselView = q.Hide;
        pm->SetCompileOrigin(q.Origin);
        pm->DoCompileBegin(cmmd_Program);
        EXPECT_FALSE(busy->isVisible());
        EXPECT_TRUE(Frame->InputHeld());
        pm->DoCompileEnd(cmmd_Program);
        EXPECT_FALSE(Frame->InputHeld());
        CommandLineSwitches.HideCarouselView = false;
        pm->SetCompileOrigin(TCommandOrigin::Operator);
    }
}

TEST_F(FrameViewsTest, ACompilationHoldsTheDesktopsInputBackButNotTheBusyViews) {
    MakeFrame();
    TProjectManager* pm = CNCManager->ProjectManager();
    TCarouselView* busy = Frame->CarouselView();
    ASSERT_TRUE(busy);
    // A child of the frame, raised above the pages, so clicks land on it and count as desktop
    // input.
    auto* button = new QPushButton(QStringLiteral("probe"), Frame);
    button->setGeometry(10, 10, 120, 40);
    button->show();
    button->raise();
    // The showing's flush of queued taps ends once the event loop has waited.
    for (int i = 0; i < 4 && MouseMessagesFlushPending(); ++i) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
    }
    ASSERT_FALSE(MouseMessagesFlushPending());
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    // The baseline proves the button takes clicks before the fence; otherwise the later count of 1
    // would mean nothing.
    ASSERT_EQ(clicks, 1);

    pm->DoCompileBegin(cmmd_ProgramForAnalysis);
    ASSERT_TRUE(busy->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1) << "the desktop acted on input during the compilation";
    // Nothing greys out: the screen is not repainted for the fence.
    EXPECT_TRUE(button->isEnabled());
    // Cleared before and after the click, so the flag reflects this click alone and does not carry
    // into the end of the compilation.
    pm->ResetAbortCompile();
    QTest::mouseClick(busy->AbortButton(), Qt::LeftButton);
    EXPECT_TRUE(pm->AbortCompileRequested()) << "the busy view's ABORT did not reach the compilation";
    pm->ResetAbortCompile();
    pm->DoCompileEnd(cmmd_ProgramForAnalysis);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "the input did not come back after the compilation";
}

TEST_F(FrameViewsTest, TheStartOfACompilationRedrawsTheSceneOnlyWhenItShowedWorkExtents) {
    MakeFrame();
    TProjectManager* pm = CNCManager->ProjectManager();
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    ASSERT_TRUE(scene && scene->isVisible());
    // Waits for the first settings apply, so counts taken later measure only what the compilation
    // start causes.
    ASSERT_TRUE(zctest::WaitUntil([&] { return scene->ApplyViewSettingsCount() > 0; }))
        << "the 3D view never applied its settings";
    // A redraw happens when the extents were shown or held values; with zero extents and hidden
    // there is nothing to clear. In every case, the start leaves the extents zeroed and hidden.
    const struct {
        const char* Name;
        double MaxX;
        bool Visible;
        bool Redrawn;
    } cases[] = {{"none already", 0, false, false},
                 {"shown", 25, true, true},
                 {"hidden with values", 25, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        scene->SetWorkExtentsMaxX(c.MaxX);
        scene->SetWorkExtentsMaxY(c.MaxX);
        scene->SetWorkExtentsVisible(c.Visible);
        const int64_t before = scene->ApplyViewSettingsCount();
        pm->DoCompileBegin(cmmd_ProgramForAnalysis);
        EXPECT_EQ(scene->ApplyViewSettingsCount() > before, c.Redrawn);
        EXPECT_EQ(scene->WorkExtentsMaxX(), 0);
        EXPECT_FALSE(scene->WorkExtentsVisible());
        pm->DoCompileEnd(cmmd_ProgramForAnalysis);
    }
}

TEST_F(FrameViewsTest, ACompileMessageRefreshesTheMessageLineAlone) {
    MakeFrame();
    Frame->SetViewMode(vwmd_ProjectWork);
    TStandInPage* page = StandIn(vwmd_ProjectWork);
    ASSERT_TRUE(page);
    // A message line placed on the current page below its 800x600 panels; its show update is
    // called by hand so it is ready to take messages.
    auto* line = new TBaseInfoFrame(*CNCManager, *Frame, page);
    line->setGeometry(0, 600, 800, 34);
    line->show();
    line->UpdateAfterSoftOnShow();
    // Taken after the line is set up, so only the message itself can change the count.
    const int objects = page->Objects;
    CNCManager->ProjectManager()->DoCompileMessage(0, 0, QStringLiteral("Compiling g-code file..."));
    EXPECT_EQ(line->InfoLabel()->text(), QStringLiteral("Compiling g-code file..."));
    EXPECT_EQ(page->Objects, objects) << "the whole page was refreshed for a message";
}

TEST_F(FrameViewsTest, TheCompileMessageIsKeptAndAnErrorStaysOutOfTheBusyView) {
    MakeFrame();
    TProjectManager* pm = CNCManager->ProjectManager();
    pm->DoCompileBegin(cmmd_Program);
    pm->DoCompileMessage(12, 205, QStringLiteral("[E0205] in line 12"));
    EXPECT_EQ(Frame->GetCompileErrorLine(), 12);
    EXPECT_EQ(Frame->GetCompileMessage(), QStringLiteral("[E0205] in line 12"));
    EXPECT_TRUE(Frame->CarouselView()->PhaseLabel()->text().isEmpty());
    pm->DoCompileEnd(cmmd_Program);
}

TEST_F(FrameViewsTest, AStateChangeFromAnotherThreadShowsAfterTheEventLoopTurns) {
    MakeFrame();
    TAggButton* button = Frame->PageHomeFrame()->CNConnectButton();
    ASSERT_TRUE(button);
    // From the main thread the change is stored and drawn at once.
    Frame->ConnectionStateChange(cncs_Disconnected);
    EXPECT_EQ(button->text(), QStringLiteral("DISCONNECTED")) << "the main thread shows it at once";
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("connection-state-01"));

    // The same call from another thread stores the state at once but does not touch the button.
    // The button changes only after a cycle tick and an event loop turn deliver the queued call.
    std::thread poller([this] { Frame->ConnectionStateChange(cncs_Connected); });
    poller.join();
    // Stored at once, shown only when the queued call is delivered, from the record of
    // the cycle that ran meanwhile.
    EXPECT_EQ(CNCManager->GetConnectionState(), cncs_Connected);
    EXPECT_EQ(button->text(), QStringLiteral("DISCONNECTED"));
    CNCManager->UpdateTimerTick();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->text(), QStringLiteral("CONNECTED"));
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("connection-state-03"));
    EXPECT_EQ(button->CaptionPosition(), tatpBottom);

    // Two changes in a row show the last, as the manager holds it.
    std::thread twice([this] {
        Frame->ConnectionStateChange(cncs_Connecting);
        Frame->ConnectionStateChange(cncs_Error);
    });
    twice.join();
    CNCManager->UpdateTimerTick();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->text(), QStringLiteral("ERROR"));
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("connection-state-04"));
}

TEST_F(FrameViewsTest, EscHeldAtTheFirstShowSuppressesTheAutomaticConnection) {
    // Turned on only in this test; with it on, the first show posts a connection unless Esc is
    // held.
    CNCManager->ProgramSettings()->EnableAutoConnection = true;
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "not held");
        SetEscapeKeyHeldSeam([held] { return held; });
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->OnShow();
        Frame->UpdateTimer()->stop();
        // The posted connection marks the fast mode and taps CONNECT; a disabled action
        // keeps the connect window shut, so the mark stays for the test to read.
        Frame->Actions()->Action(dact_Connect)->setEnabled(false);
        QCoreApplication::processEvents();
        // TakeFastMode reads the mark; it is set only when Esc was not held.
        EXPECT_EQ(Frame->TakeFastMode(), !held);
        delete Frame;
        Frame = nullptr;
    }
}

TEST_F(FrameViewsTest, AStartPageWithoutAPageStaysHome) {
    // Start pages without a registered view fall back to home; HasPage holds in every row because
    // the expected view is either registered or home.
    const struct {
        TPageAtControlSoftwareOpening Start;
        bool Registered;
        TViewMode View;
    } cases[] = {
        {pcso_ProjectWork, true, vwmd_ProjectWork},
        {pcso_ProjectWork3D, true, vwmd_ProjectWork3D},
        {pcso_ProjectEdit, false, vwmd_Home},
        {pcso_ProjectSimulate, false, vwmd_Home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Start));
        CNCManager->ProgramSettings()->PageAtControlSoftwareOpening = c.Start;
        Frame = new TDesktopFrame(*CNCManager, Window.get());
        Frame->OnShow();
        EXPECT_EQ(Frame->ViewMode(), c.View);
        EXPECT_EQ(Frame->HasPage(c.View), true);
        delete Frame;
        Frame = nullptr;
    }
}

TEST_F(FrameViewsTest, AViewWithoutAPageKeepsItsHomeButtonUnboundAndCannotBeEntered) {
    MakeFrame();
    TPageHomeFrame* home = Frame->PageHomeFrame();
    // Buttons are found by object name. The edit button stays unbound because project edit has no
    // page, while the work and connect buttons get their actions.
    auto* editButton = home->findChild<TAggButton*>(QStringLiteral("WRFree06Button"));
    auto* workButton = home->findChild<TAggButton*>(QStringLiteral("WRFree01Button"));
    auto* connectButton = home->findChild<TAggButton*>(QStringLiteral("CNConnectButton"));
    ASSERT_TRUE(editButton && workButton && connectButton);
    EXPECT_EQ(editButton->Action(), nullptr) << "project edit has no page";
    EXPECT_EQ(workButton->Action(), Frame->Actions()->Action(QStringLiteral("ProjectWorkAction")));
    EXPECT_EQ(connectButton->Action(), Frame->Actions()->Action(QStringLiteral("ConnectAction")));
    const int64_t refreshes = Frame->RefreshCount();
    // The switch is refused outright: the view stays home and no refresh runs.
    Frame->SetViewMode(vwmd_ProjectEdit);
    EXPECT_EQ(Frame->ViewMode(), vwmd_Home);
    EXPECT_EQ(Frame->RefreshCount(), refreshes);
}

TEST_F(FrameViewsTest, TheDesktopSectionRoundTripsThroughTheFrame) {
    MakeFrame();
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    scene->SetGridVisible(true);
    scene->SetGridTransparency(30);
    scene->SetOriginArrowsMode(gloa_BottomLeft);
    scene->SetToolTransparency(70);
    // Taken from the live scene after the changes, so it is the state a restored frame must
    // reproduce.
    const TGLSceneFrameInitPendingStates live = TGLSceneFrameInitPendingStates::FromView(*scene);
    IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    // The frame writes a desktop child holding language and view-state sections into the given
    // root.
    ASSERT_TRUE(Frame->SaveToMemento(root));
    IMementoPtr desktop = root->GetChild(QStringLiteral("desktop"));
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(desktop->GetChild(QStringLiteral("language_info")));
    ASSERT_TRUE(desktop->GetChild(QStringLiteral("view_states")));
    delete Frame;
    Frame = nullptr;

    Frame = new TDesktopFrame(*CNCManager, Window.get());
    // Checked before loading, so equality after the load can only come from the memento.
    EXPECT_FALSE(Frame->InitPendingStates() == live);
    ASSERT_TRUE(Frame->LoadFromMemento(root));
    EXPECT_TRUE(Frame->InitPendingStates() == live);
    EXPECT_TRUE(Frame->InitPendingStates().GridVisible);
    EXPECT_EQ(Frame->InitPendingStates().GridTransparency, 30);
    // The first show puts them on the live view.
    Frame->OnShow();
    EXPECT_TRUE(TGLSceneFrameInitPendingStates::FromView(*Frame->GLSceneFrame()) == live);

    // A root without the section keeps the defaults.
    IMementoPtr empty = CreateMemento(QStringLiteral("zelvane_cnc"));
    TDesktopFrame* other = new TDesktopFrame(*CNCManager, Window.get());
    EXPECT_TRUE(other->LoadFromMemento(empty));
    TGLSceneFrameInitPendingStates defaults;
    defaults.Init();
    EXPECT_TRUE(other->InitPendingStates() == defaults);
    delete other;
}

} // namespace
