/*
 * Builds the program's whole desktop window against a simulated board reached over the loopback
 * address, drives it into one of five machine states and optionally switches the style, then
 * renders pages, sections, button views and popup windows into TSeen entries, each with an audit
 * of its picture. Build must run before any look helper: it calls SetUp, registers the pages,
 * writes the settings file the view reads, starts a 50 ms cycle timer, loads the program and
 * reaches the requested state. Every look helper sets a view mode, calls Settle and renders. The
 * destructor undoes Build: it stops a running job first, then deletes the timer, tears down the
 * base fixture and releases the UI services.
 */
#include "ScreensWorld.h"

#include "ZcTap.h"
#include "ZcTestFiles.h"

#include "osApplicationDimmer.h"
#include "osButtonsPageFrame.h"
#include "osConfigRegistration.h"
#include "osControllerSettings.h"
#include "osDesktopActions.h"
#include "osDesktopView.h"
#include "osGNUGetTextUtils.h"
#include "osMainMenuFrame.h"
#include "osPageHomeFrame.h"
#include "osPageOpenFileFrame.h"
#include "osPageSaveFileFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osScan3DActivityManager.h"
#include "osSVGImagesRepository.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "osWindowClosing.h"
#include "osXMLMemento.h"

#include <BsControl.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace screens {

namespace {

// Long and slow enough to be running while every page is looked at.
const QByteArray kProgram = "G21 G90 G17\n"
                            "G0 X0 Y0 Z5\n"
                            "G1 X200 Y20 F40\n"
                            "G1 X0 Y40\n"
                            "G1 X200 Y60\n"
                            "M30\n";

// Upper bound for every WaitUntil and for window activation; a condition not met by then fails its
// assertion instead of hanging the test.
constexpr int kWaitMs = 30000;

// What an operator taps to close Window: a control that leaves it as it is (CLOSE, CANCEL,
// NO) before one that answers it, or the window itself where a tap anywhere closes it; null
// for a window that closes by itself.
QWidget* Closer(QWidget* Window) {
    // When a tap anywhere closes the window, the window itself is the tap target.
    if (ClosesWindow(Window))
        return Window;
    QWidget* answers = nullptr;
    // Children that belong to a nested top-level window, or are hidden or disabled, are skipped.
    // The first closer that leaves the window as it is returns at once; otherwise the first
    // answering closer is kept. Example: children YES (answers) then CANCEL (leaves) give CANCEL.
    // No closer at all gives null.
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        if (w->window() != Window || !ClosesWindow(w) || !w->isVisible() || !w->isEnabled())
            continue;
        if (WindowCloser(w) == wclLeaves)
            return w;
        if (!answers)
            answers = w;
    }
    return answers;
}

} // namespace

std::string ThemeName(TScreenTheme Theme) {
    switch (Theme) {
    case thDark:
        return "Dark";
    case thLight:
        return "Light";
    case thDarkToLight:
        return "DarkToLight";
    case thDarkToLightToDark:
        return "DarkToLightToDark";
    }
    // Reached only for a value outside the four listed themes, since each case returns.
    return "?";
}

std::string StateName(TScreenState State) {
    switch (State) {
    case stDisconnected:
        return "Disconnected";
    case stConnected:
        return "Connected";
    case stPlasma:
        return "Plasma";
    case stScan:
        return "Scan";
    case stRunning:
        return "Running";
    }
    return "?";
}

const std::vector<TScreenState>& AllStates() {
    // Built once on first call, in the order the states are declared.
    static const std::vector<TScreenState> states{stDisconnected, stConnected, stPlasma, stScan, stRunning};
    return states;
}

TWorld::TWorld(TScreenTheme Theme, TScreenState State) : FTheme(Theme), FState(State) {}

TWorld::~TWorld() {
    // When neither the manager nor the server exists, nothing was set up, so nothing is torn down.
    if (!manager && !server)
        return;
    // A running job is stopped and waited out of smRun before the timer and fixture go.
    if (manager && manager->Status().InRun) {
        manager->JobStop();
        zctest::WaitUntil([&] { return State() != smRun; }, kWaitMs);
    }
    // The timer's tick calls into manager, so it is deleted before the base fixture tears down.
    delete FCycle;
    FCycle = nullptr;
    DesktopRoadTest::TearDown();
    // Relies on the view modes from vwmd_OpenFile to vwmd_SettingsVM being one contiguous range of
    // enumerators.
    for (int v = vwmd_OpenFile; v <= vwmd_SettingsVM; ++v)
        UnregisterDesktopView(TViewMode(v));
    UIStyleManager.reset();
    FDimmer.reset();
    FParking.reset();
    FRetranslate.reset();
    FImages.reset();
}

// An assertion here only leaves this helper, which is why callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void TWorld::Control(const std::string& Json) {
    auto q = boardsim::ParseJson(Json);
    ASSERT_TRUE(q) << Json;
    ASSERT_TRUE(boardsim::HandleControl(*server, *q).Get("ok")->boolean) << Json;
}

void TWorld::Build(const std::function<void(TWorld&)>& VisitPages) {
    SetUp();
    // A fatal failure in SetUp stops Build before manager or server is used.
    ASSERT_FALSE(HasFatalFailure());
    CNCManager = manager.get();
    TProgramSettings& settings = UseTheTestBoard();
    settings.HomingButtonVisible = true;
    settings.HomingButtonType = hbmtSingle;

    // A board with a tool changer and EtherCAT, quick to home: every page can be entered.
    boardsim::MachineSettings machine = board().machine().Settings();
    // Homing takes 100 ms, so Home and the scan state are reached quickly.
    machine.homingMs = 100;
    board().machine().SetSettings(machine);
    // Each parameter is set on the board and in the manager's controller settings, so both sides
    // hold the same value.
    for (const char* name : {"ToolChangeType", "EnableSlotID"}) {
        ASSERT_TRUE(board().SetParamValue(name, 1));
        // The program's copy agrees: no alignment question at the connection.
        manager->ControllerSettings()->SetValueByName(std::string_view(name), 1);
    }
    ASSERT_NO_FATAL_FAILURE(
        Control(R"({"cmd":"ethercat","present":true,"netState":8,"activeSlaves":2,"expectedSlaves":2,)"
                R"("slaves":[{"status":8,"phyAdd":1001},{"status":8,"phyAdd":1002}]})"));
    FProgram = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/part.ngc");
    zctest::WriteFileBytes(FProgram, kProgram);

    // The UI kit's services and the pages, as the program's entry makes them.
    FImages = std::make_unique<TSVGImagesRepository>();
    FRetranslate = std::make_unique<TGNURetranslateManager>();
    FParking = std::make_unique<TUIButtonsManagerPurgatoryManager>();
    FDimmer = std::make_unique<TApplicationDimmer>();
    RegisterOpenFilePage();
    RegisterSaveFilePage();
    RegisterWorkPages();
    RegisterConfigPages();
    manager->UpdateTimerTick();
    zctest::SetDesktopManagerStepsOf(*manager);

    // The window reads the program settings from its file: the board at the emulator, no
    // automatic connection.
    const IMementoPtr root = CreateMemento(QLatin1String(kProgramSettingsRootName));
    root->PutString(QStringLiteral("version"), QLatin1String(kProgramSettingsFileVersion));
    // The settings go into the file TDesktopView reads when it is constructed, so the file must be
    // written before the view is made.
    ASSERT_TRUE(settings.SaveToMemento(root));
    ASSERT_TRUE(SaveMementoToFile(root, TDesktopView::SettingsFileName(*manager)));
    auto view = std::make_unique<TDesktopView>(*manager);
    // The loopback address with the server's port proves the view loaded the file just written.
    ASSERT_EQ(settings.ResourceIP, QStringLiteral("127.0.0.1:%1").arg(server->Port()));
    ASSERT_TRUE(view->MonitorFound()) << "a 1920 x 1080 screen";
    frame = view->DesktopFrame();
    window = std::move(view);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kWaitMs));
    // Not every layout has a 3D scene; only when one exists does Build wait for its machine to
    // finish loading.
    if (TGLSceneFrame* scene = frame->GLSceneFrame()) {
        ASSERT_TRUE(zctest::WaitUntil([&] { return !scene->VMManager()->MachineLoading(); }, kWaitMs));
    }
    // The machine cycle and the program clock run as in the program.
    FCycle = new QTimer;
    // Each 50 ms tick advances the manual clock by the same 50 ms, so program time keeps pace with
    // the timer.
    FCycle->setInterval(50);
    QObject::connect(FCycle, &QTimer::timeout, [this] {
        AdvanceManualClock(50);
        manager->UpdateTimerTick();
    });
    FCycle->start();

    // Only thLight switches at the start; the other themes keep the frame's starting style until
    // SwitchTheme.
    if (FTheme == thLight)
        frame->SetStyleMode(uism_Light);
    ASSERT_TRUE(frame->ProjectFileLoad(FProgram, false));
    // Loading is done only when the manager and its status both report no compiling and the frame
    // holds no input.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld(); },
        kWaitMs));

    // The states build on each other: every one but stDisconnected connects first, and the scan
    // state also homes before opening a session.
    switch (FState) {
    case stDisconnected:
        break;
    case stConnected:
        ASSERT_NO_FATAL_FAILURE(Connect());
        break;
    case stPlasma:
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(PlasmaBoard());
        break;
    case stScan:
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(Home());
        ASSERT_NO_FATAL_FAILURE(OpenScanSession());
        break;
    case stRunning:
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_NO_FATAL_FAILURE(Run());
        break;
    }
    Settle();
    // thDarkToLight gives 1 switch and thDarkToLightToDark gives 2; each switch is preceded by one
    // visit of the pages, so 2 means visit, switch, visit, switch.
    const int switches = FTheme == thDarkToLight ? 1 : FTheme == thDarkToLightToDark ? 2 : 0;
    for (int i = 0; i < switches; ++i) {
        if (VisitPages) {
            ASSERT_NO_FATAL_FAILURE(VisitPages(*this));
        }
        ASSERT_NO_FATAL_FAILURE(SwitchTheme());
    }
    // Cleared only when Build ran to its end, since any failed assertion returns before this line.
    FBroken = false;
}

void TWorld::SwitchTheme() {
    // The style button is tapped from the home page's main menu.
    frame->SetViewMode(vwmd_Home);
    Settle();
    const TUIStyleMode before = UIStyleManager->StyleMode();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->MainMenuFrame()->StyleModeButton()));
    // Waits for any change of style mode from the value read before the tap.
    ASSERT_TRUE(zctest::WaitUntil([&] { return UIStyleManager->StyleMode() != before; }, kWaitMs));
    Settle();
}

// CONNECT on the home page.
void TWorld::Connect() {
    frame->SetViewMode(vwmd_Home);
    Settle();
    // Only the test's own board is ever reached.
    ASSERT_TRUE(manager->ProgramSettings()->ResourceIP.startsWith(QLatin1String("127.")))
        << manager->ProgramSettings()->ResourceIP.toStdString();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    // The connection counts only when it is connected and the machine is idle; after that, modal
    // windows shown at connection must close before the main window is made active again.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, kWaitMs));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, kWaitMs));
    QApplication::setActiveWindow(window.get());
}

// The board's plasma set: torch, THC mode 2, the voltage on analog input 1, 200 V at most.
void TWorld::PlasmaBoard() {
    TControllerSettings* s = manager->ControllerSettings();
    s->SetValueByName(std::string_view("PTorchEnabled"), 1);
    s->SetValueByName(std::string_view("PTorchHeightControlMode"), 2);
    s->SetValueByName(std::string_view("PTorchVoltageAnalogInputNum"), 1);
    // 2000 is the setting for the 200 V in the comment above.
    s->SetValueByName(std::string_view("PTorchMaxVoltage"), 2000);
    // Only PTorchEnabled is set on the board; the other three live only in the program's copy, and
    // the frames are then rebuilt from the new configuration.
    ASSERT_TRUE(board().SetParamValue("PTorchEnabled", 1));
    frame->UpdateMachineConfiguration();
    frame->UpdateFramesConfiguration();
}

void TWorld::Home() {
    // Mask 7 selects bits 0, 1 and 2, and the wait needs all three set in HomingDone.
    ASSERT_TRUE(manager->ExecuteHoming(7));
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return (Monitor().HomingDone() & 7) == 7 && State() == smIdle; }, kWaitMs));
}

// A scan session opened on the scan page: its settings are the operator's to edit.
void TWorld::OpenScanSession() {
    frame->SetViewMode(vwmd_ProjectScan3D);
    Settle();
    TScan3DActivityManager* scan = CNCManager->Scan3DJob();
    ASSERT_TRUE(scan);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            // Settle inside the predicate lets the scan page keep processing while CanScanNew is
            // polled.
            Settle();
            return scan->CanScanNew();
        },
        kWaitMs));
    ASSERT_TRUE(scan->ScanNew());
    ASSERT_EQ(scan->ScanPhase(), scph_Ready);
}

void TWorld::Run() {
    ASSERT_TRUE(manager->ExecuteProgram());
    ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }, kWaitMs));
}

void TWorld::Settle() {
    // Each round flushes posted layout requests, refreshes and turns the loop; a round can post
    // more, so three rounds are run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        frame->RefreshScreen();
        TurnTheLoop();
    }
}

void TWorld::Visit(const TScreen& Screen, std::vector<TSeen>& Seen) {
    Screen.Look(*this, Seen);
}

void TWorld::LookAt(QWidget* Window, const QString& Where, std::vector<TSeen>& Seen) {
    // The same picture is stored and audited, so a finding matches what was rendered.
    const QImage picture = zctest::RenderScreen(Window);
    Seen.push_back({Where, picture, zctest::AuditScreen(Window, picture)});
}

void TWorld::LookAtMainWindow(const QString& Where, std::vector<TSeen>& Seen) {
    Settle();
    LookAt(window.get(), Where, Seen);
}

void TWorld::LookAtPage(TViewMode View, const QString& Where, std::vector<TSeen>& Seen) {
    frame->SetViewMode(View);
    // An unregistered page leaves the view mode unchanged, which this assertion reports.
    ASSERT_EQ(frame->ViewMode(), View) << Where.toStdString() << " has no page";
    LookAtMainWindow(Where, Seen);
}

void TWorld::LookAtSections(TViewMode View, const QString& Tree, const QString& Where,
                            std::vector<TSeen>& Seen) {
    frame->SetViewMode(View);
    ASSERT_EQ(frame->ViewMode(), View) << Where.toStdString() << " has no page";
    Settle();
    auto* tree = frame->Page(View)->findChild<QTreeWidget*>(Tree);
    ASSERT_TRUE(tree) << Where.toStdString() << ": no section tree " << Tree.toStdString();
    // The iterator walks every item depth-first. Hidden or unselectable items are skipped, and the
    // label joins the ancestors: item Axes under Machine gives "Where / Machine / Axes".
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->isHidden() || !(item->flags() & Qt::ItemIsSelectable))
            continue;
        tree->setCurrentItem(item);
        QString path = item->text(0);
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            path = p->text(0) + QStringLiteral(" / ") + path;
        LookAtMainWindow(Where + QStringLiteral(" / ") + path, Seen);
    }
}

void TWorld::LookAtButtonViews(TViewMode View, const std::vector<std::pair<int, QString>>& Views,
                               const QString& Where, std::vector<TSeen>& Seen) {
    frame->SetViewMode(View);
    ASSERT_EQ(frame->ViewMode(), View) << Where.toStdString() << " has no page";
    auto* page = qobject_cast<TButtonsPageFrame*>(frame->Page(View));
    ASSERT_TRUE(page) << Where.toStdString() << " has no button views";
    // The page's starting button view is restored after the loop.
    const int first = page->ButtonsView();
    for (const auto& [view, name] : Views) {
        page->SetButtonsView(view, true);
        LookAtMainWindow(Where + QStringLiteral(" / ") + name, Seen);
    }
    page->SetButtonsView(first, true);
    Settle();
}

void TWorld::Trigger(int Action) {
    QAction* action = frame->Actions()->Action(TDesktopActionID(Action));
    ASSERT_TRUE(action);
    // Enabled by force, so the action runs even in a state that disables it.
    action->setEnabled(true);
    action->trigger();
}

void TWorld::LookAtWindow(const std::function<void()>& Open, const QString& Where, std::vector<TSeen>& Seen,
                          const TWindowSteps& Steps) {
    // Windows already visible are recorded so a newly shown one can be told apart.
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    bool looked = false;
    QTimer watch;
    watch.setInterval(20);
    // The watch timer starts before Open because Open may block in a modal event loop, and timers
    // still fire inside it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A modal widget is preferred; otherwise a new visible top-level window is taken. Either
        // must be exposed before it is rendered.
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !before.contains(w) && w->windowHandle() &&
                    w->windowHandle()->isExposed())
                    shown = w;
        if (!shown || !shown->windowHandle() || !shown->windowHandle()->isExposed())
            return;
        watch.stop();
        // The QPointer turns null if the window is deleted, which later checks depend on.
        QPointer<QWidget> window(shown);
        const TLook look = [&](const QString& State) {
            // What a window does on its first turns (a list choosing its row) is part of it.
            for (int i = 0; i < 3 && window; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                TurnTheLoop();
            }
            ASSERT_TRUE(window) << Where.toStdString() << " closed before " << State.toStdString();
            LookAt(window, State.isEmpty() ? Where : Where + QStringLiteral(" / ") + State, Seen);
        };
        if (Steps)
            Steps(window, look);
        else
            look(QString());
        // Set before closing, so the wait below ends even if closing fails.
        looked = true;
        if (!window || !window->isVisible())
            return;
        // Closed as the operator closes it: a tap on what closes it, which has to close it.
        if (QWidget* closer = Closer(window)) {
            const QString name = closer->objectName();
            ASSERT_NO_FATAL_FAILURE(zctest::Tap(closer));
            EXPECT_TRUE(zctest::WaitUntil([&] { return !window || !window->isVisible(); }, kWaitMs))
                << Where.toStdString() << " stays open after a tap on " << name.toStdString();
            if (!window || !window->isVisible())
                return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(window.data()))
            dialog->reject();
        else
            window->close();
    });
    watch.start();
    Open();
    // The timer is stopped here too, in case no window was ever shown.
    EXPECT_TRUE(zctest::WaitUntil([&] { return looked; }, kWaitMs)) << Where.toStdString() << " did not show";
    watch.stop();
}

} // namespace screens
