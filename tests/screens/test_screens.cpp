// Every page the desktop registers and every window the program opens, as the operator sees
// them: the program's main window at 1920 x 1080 under Xvfb with the shipped styles, on the
// emulated board, in both themes and in each state that changes the screens' layout. Each
// (page or window, theme, state) is one case; a process builds the desktop once for its
// theme and state and visits its pages one after the other. The pages are seen again after a
// live switch of the theme, beside the same pages of a desktop built in that theme.

#include "ScreensWorld.h"
#include "ThemeColours.h"
#include "WindowLooks.h"

#include "ZcDialogSeam.h"
#include "ZcScreenAudit.h"
#include "ZcTap.h"

#include "osAggButtons.h"
#include "osDesktopActions.h"
#include "osDROFrame.h"
#include "osEtherCATDiagnosticFrame.h"
#include "osPageEtherCATDiagnosticFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osUserQuestionView.h"
#include "osWebUpdateWizardController.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using screens::TScreen;
using screens::TScreenState;
using screens::TScreenTheme;
using screens::TSeen;
using screens::TWorld;
using namespace screens;

// A page looked at as it opens.
TScreen Page(std::string Name, TViewMode View, std::vector<TScreenState> States) {
    const QString where = QString::fromStdString(Name);
    return {std::move(Name), std::move(States),
            [View, where](TWorld& World, std::vector<TSeen>& Seen) { World.LookAtPage(View, where, Seen); },
            true};
}

// The EtherCAT monitor reads the network in steps of its own timer: it is looked at once it
// shows what it read, as the operator reads it, not at whichever step the look falls on.
TScreen EtherCATMonitorPage() {
    return {"EtherCATMonitor",
            {stConnected},
            [](TWorld& World, std::vector<TSeen>& Seen) {
                World.Desktop().SetViewMode(vwmd_MonitorEtherCAT);
                auto* page =
                    qobject_cast<TPageEtherCATDiagnosticFrame*>(World.Desktop().Page(vwmd_MonitorEtherCAT));
                ASSERT_TRUE(page);
                const TEtherCATDiagnosticFrame* frame = page->EtherCATDiagnosticFrame();
                ASSERT_TRUE(zctest::WaitUntil([&] { return frame->GetPhase() == ecdp_Done; }))
                    << "the EtherCAT monitor did not show what it read";
                World.LookAtMainWindow(QStringLiteral("EtherCATMonitor"), Seen);
            },
            true};
}

// A page looked at with each section of its section tree chosen in turn.
TScreen Sections(std::string Name, TViewMode View, const char* Tree, std::vector<TScreenState> States) {
    const QString where = QString::fromStdString(Name);
    return {std::move(Name), std::move(States),
            [View, where, Tree](TWorld& World, std::vector<TSeen>& Seen) {
                World.LookAtSections(View, QLatin1String(Tree), where, Seen);
            },
            true};
}

// A page looked at in each of its button views.
TScreen ButtonViews(std::string Name, TViewMode View, std::vector<std::pair<int, QString>> Views,
                    std::vector<TScreenState> States) {
    const QString where = QString::fromStdString(Name);
    return {std::move(Name), std::move(States),
            [View, Views, where](TWorld& World, std::vector<TSeen>& Seen) {
                World.LookAtButtonViews(View, Views, where, Seen);
            },
            true};
}

// The work pages' button views; the scan page has no PROGRAM view.
const std::vector<std::pair<int, QString>> kWorkViews{
    {uibw_Main, QStringLiteral("MAIN")},   {uibw_Program, QStringLiteral("PROGRAM")},
    {uibw_Macro, QStringLiteral("MACRO")}, {uibw_Homing, QStringLiteral("HOMING")},
    {uibw_Jog, QStringLiteral("JOG")},     {uibw_Functions, QStringLiteral("FUNCTIONS")}};
const std::vector<std::pair<int, QString>> kScanViews{{uibw_Main, QStringLiteral("MAIN")},
                                                      {uibw_Macro, QStringLiteral("MACRO")},
                                                      {uibw_Homing, QStringLiteral("HOMING")},
                                                      {uibw_Jog, QStringLiteral("JOG")},
                                                      {uibw_Functions, QStringLiteral("FUNCTIONS")}};

// A window the program opens, looked at once it shows and closed.
TScreen Window(std::string Name, std::vector<TScreenState> States, std::function<void(TWorld&)> Open) {
    const QString where = QString::fromStdString(Name);
    return {std::move(Name), std::move(States), [Open, where](TWorld& World, std::vector<TSeen>& Seen) {
                World.LookAtWindow([&] { Open(World); }, where, Seen);
            }};
}

// A touch button of the home page, tapped.
void TapHome(TWorld& World, const char* Button) {
    World.Desktop().SetViewMode(vwmd_Home);
    World.Settle();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(World.Desktop().PageHomeFrame()->Button(QLatin1String(Button))));
}

// The table: every page the desktop registers, in the states that change its layout.
const std::vector<TScreen>& Screens() {
    static const std::vector<TScreen> screens{
        Page("Home", vwmd_Home, {stDisconnected, stConnected, stPlasma, stRunning}),
        Page("OpenFile", vwmd_OpenFile, {stDisconnected}),
        Page("SaveFile", vwmd_SaveFile, {stDisconnected}),
        Page("WorkCoordinates", vwmd_WorkCoordinatesEdit, {stDisconnected, stConnected}),
        Page("ToolManagement", vwmd_ToolManagementEdit, {stDisconnected, stConnected}),
        Page("ATCManagement", vwmd_ATCManagement, {stConnected}),
        Page("ParametersLibrary", vwmd_ParametersLibraryEdit, {stDisconnected}),
        ButtonViews("Work", vwmd_ProjectWork, kWorkViews, {stDisconnected, stConnected, stPlasma, stRunning}),
        ButtonViews("Work3D", vwmd_ProjectWork3D, kWorkViews,
                    {stDisconnected, stConnected, stPlasma, stRunning}),
        ButtonViews("WorkPlasma", vwmd_ProjectWorkPlasma, kWorkViews, {stPlasma}),
        ButtonViews("Scan3D", vwmd_ProjectScan3D, kScanViews, {stConnected, stPlasma, stScan}),
        Page("Simulator", vwmd_ProjectSimulate, {stConnected}),
        Page("Edit", vwmd_ProjectEdit, {stDisconnected, stRunning}),
        Sections("ProgramSettings", vwmd_SettingsProgram, "PanelsView", {stDisconnected}),
        Sections("BoardSettings", vwmd_SettingsBoard, "PanelsView", {stConnected}),
        Page("BoardMonitor", vwmd_MonitorBoard, {stConnected}),
        EtherCATMonitorPage(),
        Page("MachineModel", vwmd_SettingsVM, {stDisconnected}),
        // The windows, after the pages: they may leave the machine in another state.
        Window("About", {stDisconnected}, [](TWorld& W) { TapHome(W, "MSFree09Button"); }),
        Window("OpenGLInformation", {stDisconnected}, [](TWorld& W) { TapHome(W, "MSFree08Button"); }),
        Window("RecentFiles", {stDisconnected}, [](TWorld& W) { W.Trigger(dact_LastFiles); }),
        Window("AccessLevel", {stDisconnected}, [](TWorld& W) { W.Trigger(dact_AccessLevel); }),
        Window("FirmwareManager", {stConnected}, [](TWorld& W) { W.Trigger(dact_FirmwareManager); }),
        Window("DefineToolInSpindle", {stConnected}, [](TWorld& W) { W.Trigger(dact_DefineToolInSpindle); }),
        Window("GoToPosition", {stConnected}, [](TWorld& W) { W.Desktop().GoToPosition(); }),
        Window("AxisOrigin", {stConnected},
               [](TWorld& W) {
                   W.Desktop().SetViewMode(vwmd_ProjectWork);
                   W.Settle();
                   auto* page = qobject_cast<TPageProjectWorkFrame*>(W.Desktop().Page(vwmd_ProjectWork));
                   ASSERT_TRUE(page);
                   ASSERT_NO_FATAL_FAILURE(zctest::Tap(page->DROFrame()->AxisFrame(0)->WorkOriginButton()));
               }),
        Window("HomingQuestion", {stConnected},
               [](TWorld& W) {
                   W.Desktop().SetViewMode(vwmd_ProjectWork);
                   W.Settle();
                   auto* page = qobject_cast<TPageProjectWorkFrame*>(W.Desktop().Page(vwmd_ProjectWork));
                   ASSERT_TRUE(page);
                   // The program's own question window, not the tests' answerer.
                   zctest::TRealDialogs real;
                   page->ExecuteAction(wpa_HomingAll);
               }),
        // The window every message of the program goes through.
        Window("FileNotLoadedMessage", {stDisconnected},
               [](TWorld&) {
                   zctest::TRealDialogs real;
                   ShowProjectFileNotLoaded(QStringLiteral("/nowhere/part.ngc"));
               }),
        Window("Alarms", {stConnected},
               [](TWorld& W) {
                   W.Board().machine().RaiseAlarm(2, 0, 0);
                   ASSERT_TRUE(zctest::WaitUntil(
                       [&] { return W.Manager().Status().Monitor.ThereAreAlarmsInBuffer(); }));
                   W.Trigger(dact_ShowAlarms);
                   // The later cases see the machine idle, as their state says.
                   ASSERT_TRUE(W.Manager().ResetAlarms());
                   ASSERT_TRUE(zctest::WaitUntil([&] {
                       return !W.Manager().Status().Monitor.ThereAreAlarmsInBuffer() &&
                              W.Manager().KavroDataMonitor()->StateMachine() == smIdle;
                   }));
               }),
        Window("StopRunningJobQuestion", {stRunning},
               [](TWorld& W) {
                   zctest::TRealDialogs real;
                   W.Trigger(dact_Connect);
               }),
        Window("Warnings", {stConnected}, [](TWorld& W) { W.Trigger(dact_ShowWarnings); }),
        Window("AlarmsHistory", {stConnected}, [](TWorld& W) { W.Trigger(dact_ShowAlarmsHistory); }),
        Window("WarningsHistory", {stConnected}, [](TWorld& W) { W.Trigger(dact_ShowWarningsHistory); }),
        // The question window with OK alone, as the update wizard refuses a protected system.
        Window("WriteProtectedNotice", {stDisconnected},
               [](TWorld& W) {
                   zctest::TRealDialogs real;
                   AskUserQuestion(W.Desktop().window(), WriteProtectedNoticeHTML(), usqmOk);
               }),
        {"MasterPassword", {stDisconnected}, LookAtMasterPassword},
        {"BoardSearch", {stDisconnected}, LookAtBoardSearch},
        {"UpdateWizard", {stDisconnected}, LookAtUpdateWizard},
        {"UserWindows", {stRunning}, LookAtUserWindows},
        {"SetPositions", {stConnected}, LookAtSetPositions},
        {"ReplaceAll", {stDisconnected}, LookAtReplaceAll},
        {"BusyView", {stDisconnected}, LookAtBusyView},
        {"StyleDesigner", {stDisconnected}, LookAtStyleDesigner},
        {"Work3DMenuPanels", {stConnected}, LookAt3DMenuPanels},
        {"PlasmaOverlay", {stPlasma}, LookAtPlasmaOverlay},
        {"Scan3DLaser", {stScan}, LookAtLaserScan},
        {"Completion", {stDisconnected}, LookAtCompletion},
        // Last: closing it mid-way leaves the connection as it happens to stand.
        Window("Connect", {stDisconnected}, [](TWorld& W) { W.Trigger(dact_Connect); }),
    };
    return screens;
}

struct TScreenCase {
    TScreenTheme Theme;
    TScreenState State;
    screens::TScreen Screen;
};

void PrintTo(const TScreenCase& Case, std::ostream* Out) {
    *Out << Case.Screen.Name << ", " << ThemeName(Case.Theme) << " theme, " << StateName(Case.State);
}

std::string CaseName(const testing::TestParamInfo<TScreenCase>& Info) {
    return screens::ThemeName(Info.param.Theme) + "_" + screens::StateName(Info.param.State) + "_" +
           Info.param.Screen.Name;
}

bool Switched(TScreenTheme Theme) {
    return Theme == screens::thDarkToLight || Theme == screens::thDarkToLightToDark;
}

bool ShownIn(const TScreen& Screen, TScreenState State) {
    return std::find(Screen.States.begin(), Screen.States.end(), State) != Screen.States.end();
}

// Grouped by theme and state, in the order of the table, so that one process builds each
// desktop once. After a live switch of the theme the pages, built before it, are looked at
// again.
std::vector<TScreenCase> AllCases() {
    std::vector<TScreenCase> cases;
    for (TScreenTheme theme :
         {screens::thDark, screens::thLight, screens::thDarkToLight, screens::thDarkToLightToDark})
        for (TScreenState state : screens::AllStates())
            for (const TScreen& screen : Screens())
                if (ShownIn(screen, state) && (!Switched(theme) || screen.Page))
                    cases.push_back({theme, state, screen});
    return cases;
}

// Before a live switch: every page of the state once, built and shown as the operator
// leaves it, then home once what the pages started (a simulation's compilation) is done.
void VisitEveryPage(TWorld& World) {
    for (const TScreen& screen : Screens()) {
        if (!screen.Page || !ShownIn(screen, World.ScreenState()))
            continue;
        std::vector<TSeen> seen;
        ASSERT_NO_FATAL_FAILURE(screen.Look(World, seen)) << screen.Name;
    }
    World.Desktop().SetViewMode(vwmd_Home);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            World.Settle();
            return !World.Manager().InCompiling() && !World.Manager().Status().InCompiling;
        },
        30000));
}

// The picture looked at, into ZC_SCREENSHOT_DIR when it is set.
void KeepPicture(const TSeen& Seen, const std::string& Theme, TScreenState State) {
    const QString folder = qEnvironmentVariable("ZC_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QString file = QStringLiteral("%1-%2-%3.png")
                       .arg(QString::fromStdString(Theme), QString::fromStdString(screens::StateName(State)),
                            Seen.Where);
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]+")), QStringLiteral("_"));
    Seen.Grab.save(QDir(folder).filePath(file));
}

// The theme a switched desktop ends in.
TScreenTheme FinalTheme(TScreenTheme Theme) {
    return Theme == screens::thDarkToLight ? screens::thLight : screens::thDark;
}

class ScreenAuditTest : public testing::TestWithParam<TScreenCase> {
public:
    static void TearDownTestSuite() {
        world.reset();
        builtInTheme.clear();
    }

protected:
    void SetUp() override {
        const TScreenCase& c = GetParam();
        if (world && (world->Theme() != c.Theme || world->ScreenState() != c.State))
            world.reset();
        if (!world) {
            if (Switched(c.Theme)) {
                ASSERT_NO_FATAL_FAILURE(LookAtPagesBuiltIn(FinalTheme(c.Theme), c.State));
            }
            world = std::make_unique<TWorld>(c.Theme, c.State);
            ASSERT_NO_FATAL_FAILURE(world->Build(VisitEveryPage));
        }
        // Made once: the first case of the theme and state tells why it failed.
        ASSERT_FALSE(world->Broken()) << "the desktop of this theme and state could not be made";
    }

    // The colours of every page of State on a desktop built in Theme, by where they were seen.
    // Its pages are visited once before, as those of the switched desktop: the same road
    // leaves the same camera, focus and choices.
    static void LookAtPagesBuiltIn(TScreenTheme Theme, TScreenState State) {
        builtInTheme.clear();
        TWorld fresh(Theme, State);
        ASSERT_NO_FATAL_FAILURE(fresh.Build());
        ASSERT_FALSE(fresh.Broken());
        ASSERT_NO_FATAL_FAILURE(VisitEveryPage(fresh));
        for (const TScreen& screen : Screens()) {
            if (!screen.Page || !ShownIn(screen, State))
                continue;
            std::vector<TSeen> seen;
            ASSERT_NO_FATAL_FAILURE(fresh.Visit(screen, seen)) << screen.Name;
            for (const TSeen& s : seen) {
                builtInTheme[s.Where] =
                    screens::ColourAreas(screens::WithoutScenes(fresh.window.get(), s.Grab));
                KeepPicture(s, screens::ThemeName(Theme) + "Built", State);
            }
        }
    }

    static std::unique_ptr<TWorld> world;
    static std::map<QString, screens::TColourAreas> builtInTheme;
};

std::unique_ptr<TWorld> ScreenAuditTest::world;
std::map<QString, screens::TColourAreas> ScreenAuditTest::builtInTheme;

TEST_P(ScreenAuditTest, Shows) {
    const TScreenCase& c = GetParam();
    std::vector<screens::TSeen> seen;
    ASSERT_NO_FATAL_FAILURE(world->Visit(c.Screen, seen));
    ASSERT_FALSE(seen.empty()) << "nothing was looked at";
    for (const screens::TSeen& s : seen) {
        const QString where = QStringLiteral("%1, %2 theme, %3")
                                  .arg(s.Where, QString::fromStdString(screens::ThemeName(c.Theme)),
                                       QString::fromStdString(screens::StateName(c.State)));
        KeepPicture(s, screens::ThemeName(c.Theme), c.State);
        EXPECT_TRUE(s.Findings.empty()) << where.toStdString() << ":\n"
                                        << zctest::FindingsText(s.Findings).toStdString();
        if (!Switched(c.Theme))
            continue;
        const auto built = builtInTheme.find(s.Where);
        if (built == builtInTheme.end()) {
            ADD_FAILURE() << where.toStdString() << ": not seen on the desktop built in the theme";
            continue;
        }
        const QStringList stale =
            screens::StaleColours(screens::WithoutScenes(world->window.get(), s.Grab), built->second);
        EXPECT_TRUE(stale.isEmpty()) << where.toStdString()
                                     << ": colours the page built in the theme has not:\n"
                                     << stale.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenAuditTest, testing::ValuesIn(AllCases()), CaseName);

} // namespace
