// The home page: where the external programs and macros land, what enables the page's
// own actions, the exit question, and the buttons the theme hides.

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include "osAggButtons.h"
#include "osCNCManager.h"
#include "osDialogUtils.h"
#include "osKavroDataMonitor.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osProjectPreviewFrame.h"
#include "osSVGImagesRepository.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Turns 1-based entry numbers into eight flags; for example, {3, 6, 7} sets indices 2, 5 and 6.
// Each entry must lie between 1 and 8.
std::array<bool, 8> Flags(std::initializer_list<int> Entries) {
    std::array<bool, 8> flags{};
    for (int entry : Entries)
        flags[entry - 1] = true;
    return flags;
}

// All eight visible flags are cleared before the listed ones are set, so a second call replaces
// the earlier choice instead of adding to it.
void ShowExternalPrograms(TProgramSettings& Settings, std::initializer_list<int> Entries) {
    bool* visible[] = {&Settings.ExternalProgram1Visible, &Settings.ExternalProgram2Visible,
                       &Settings.ExternalProgram3Visible, &Settings.ExternalProgram4Visible,
                       &Settings.ExternalProgram5Visible, &Settings.ExternalProgram6Visible,
                       &Settings.ExternalProgram7Visible, &Settings.ExternalProgram8Visible};
    for (bool* v : visible)
        *v = false;
    for (int entry : Entries)
        *visible[entry - 1] = true;
}

} // namespace

// The table pins the slot rule. With fewer than five shown entries, they take the 0-based buttons
// from 4 in entry order, so {2, 5, 8} gets buttons 4, 5 and 6. With five or more, they start at
// button 0, so {1, 3, 5, 7, 8} gets 0 to 4.
TEST(HomeSlots, ShownEntriesFillTheButtonsFromTheFifthWhenFewerThanFive) {
    struct Case {
        std::initializer_list<int> Shown;
        std::array<int, 8> Buttons; // 0-based button of entries 1..8, -1 none
    };
    // clang-format off
    const Case cases[] = {
        {{},                       {-1, -1, -1, -1, -1, -1, -1, -1}},
        {{2, 5, 8},                {-1,  4, -1, -1,  5, -1, -1,  6}},
        {{1},                      { 4, -1, -1, -1, -1, -1, -1, -1}},
        {{1, 2, 3, 4},             { 4,  5,  6,  7, -1, -1, -1, -1}},
        {{1, 3, 5, 7, 8},          { 0, -1,  1, -1,  2, -1,  3,  4}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, { 0,  1,  2,  3,  4,  5,  6,  7}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The initializer_list is copied into a vector so that gtest can print which shown set a
        // failing case came from.
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.Shown)));
        EXPECT_EQ(HomeSlotButtons(Flags(c.Shown)), c.Buttons);
    }
}

// Only the Visible setting decides whether an external program counts; program 1 has a file name
// but stays unshown.
TEST(HomeSlots, ExternalProgramsCountByTheirVisibleSetting) {
    TProgramSettings settings;
    ShowExternalPrograms(settings, {3, 6, 7});
    settings.ExternalProgram1FileName = QStringLiteral("/bin/true"); // a name alone shows nothing
    EXPECT_EQ(HomeExternalProgramsShown(settings), Flags({3, 6, 7}));
    // Three programs: buttons 5, 6 and 7.
    EXPECT_EQ(HomeSlotButtons(HomeExternalProgramsShown(settings)),
              (std::array<int, 8>{-1, -1, 4, -1, -1, 5, 6, -1}));
}

// A visible macro counts only if its file exists as a file in the folder. Missing files, empty
// names and folders are dropped before the slot rule runs, so the count that decides the starting
// button excludes them; in the second case, five of the six visible macros remain, so buttons
// start at 0.
TEST(HomeSlots, AMacroWhoseFileIsMissingGetsNoButtonAndTheNextMoveUp) {
    const QString macros = zctest::MakeSubDir(QStringLiteral("home-macros"));
    // The files are created empty because only their existence matters; each QFile closes when it
    // leaves the loop body.
    for (const char* name : {"probe.ngc", "park.ngc", "clean.ngc", "zero.ngc", "tool.ngc"}) {
        QFile f(QDir(macros).filePath(QLatin1StringView(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* Name;
        std::array<bool, 8> Visible;
        std::array<const char*, 8> Files;
        std::array<int, 8> Buttons;
    };
    // clang-format off
    const Case cases[] = {
        {"second missing",
         {true, true, true, false, false, false, false, false},
         {"probe.ngc", "gone.ngc", "park.ngc", "", "", "", "", ""},
         {4, -1, 5, -1, -1, -1, -1, -1}},
        {"five present, one missing between",
         {true, true, true, true, true, true, false, false},
         {"probe.ngc", "park.ngc", "nothere.ngc", "clean.ngc", "zero.ngc", "tool.ngc", "", ""},
         {0, 1, -1, 2, 3, 4, -1, -1}},
        {"present but hidden, visible without a name",
         {false, true, false, false, false, false, false, false},
         {"probe.ngc", "", "", "", "", "", "", ""},
         {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"a folder is no macro",
         {true, false, false, false, false, false, false, false},
         {".", "", "", "", "", "", "", ""},
         {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramSettings s;
        bool* visible[] = {&s.Macro1Visible, &s.Macro2Visible, &s.Macro3Visible, &s.Macro4Visible,
                           &s.Macro5Visible, &s.Macro6Visible, &s.Macro7Visible, &s.Macro8Visible};
        QString* files[] = {&s.Macro1FileName, &s.Macro2FileName, &s.Macro3FileName, &s.Macro4FileName,
                            &s.Macro5FileName, &s.Macro6FileName, &s.Macro7FileName, &s.Macro8FileName};
        // Index i of each case fills macro i + 1 through the pointer arrays, matching the 1-based
        // entry numbering.
        for (int i = 0; i < 8; ++i) {
            *visible[i] = c.Visible[i];
            *files[i] = QLatin1StringView(c.Files[i]);
        }
        EXPECT_EQ(HomeSlotButtons(HomeMacrosShown(s, macros)), c.Buttons);
    }
}

// In every row, Start, Stop, Pause and Continue equal the features the case grants. Close is off
// in a running or paused job and while compiling, but on while the simulator plays. Macros are
// enabled only in the idle machine-control row. Compiling leaves only Minimize enabled.
TEST(HomeActions, EnableRules) {
    const TCNCAvailableFeatures all{cncf_ProgramStart, cncf_ProgramStop, cncf_ProgramPause,
                                    cncf_ProgramContinue};
    struct Case {
        const char* Name;
        THomeActionsState State;
        THomeActionsEnabled Enabled;
    };
    // Builds a state from the five inputs so that each table row fits on one line.
    auto state = [](bool compiling, bool inRun, TStateMachine machine, TUserControlMode mode,
                    TCNCAvailableFeatures features) {
        THomeActionsState s;
        s.InCompiling = compiling;
        s.InRun = inRun;
        s.MachineState = machine;
        s.UserControlMode = mode;
        s.Features = features;
        return s;
    };
    // clang-format off
    //                                                                       start  stop   pause  cont   about  opengl min   close  macros
    const Case cases[] = {
        {"idle",               state(false, false, smIdle,      ucmdMachine, {}),  {false, false, false, false, true,  true,  true, true,  true}},
        {"job on the machine", state(false, true,  smRun,       ucmdMachine, {cncf_ProgramStop, cncf_ProgramPause}),
                                                                                   {false, true,  true,  false, true,  true,  true, false, false}},
        {"paused job",         state(false, true,  smPause,     ucmdMachine, {cncf_ProgramContinue}),
                                                                                   {false, false, false, true,  true,  true,  true, false, false}},
        {"simulator playing",  state(false, true,  smSimulator, ucmdMachine, all), {true,  true,  true,  true,  true,  true,  true, true,  false}},
        {"compiling",          state(true,  false, smIdle,      ucmdMachine, {}),  {false, false, false, false, false, false, true, false, false}},
        {"safe control",       state(false, false, smIdle,      ucmdSafe,    {}),  {false, false, false, false, true,  true,  true, true,  false}},
        {"disconnected",       state(false, false, smDisconnected, ucmdMachine, {cncf_ProgramStart}),
                                                                                   {true,  false, false, false, true,  true,  true, true,  false}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each field is compared on its own so that a failure names the action that differs.
        const THomeActionsEnabled e = HomeActionsEnabled(c.State);
        EXPECT_EQ(e.Start, c.Enabled.Start);
        EXPECT_EQ(e.Stop, c.Enabled.Stop);
        EXPECT_EQ(e.Pause, c.Enabled.Pause);
        EXPECT_EQ(e.Continue, c.Enabled.Continue);
        EXPECT_EQ(e.About, c.Enabled.About);
        EXPECT_EQ(e.OpenGL, c.Enabled.OpenGL);
        EXPECT_EQ(e.Minimize, c.Enabled.Minimize);
        EXPECT_EQ(e.Close, c.Enabled.Close);
        EXPECT_EQ(e.Macros, c.Enabled.Macros);
    }
}

// Both texts start with the same centred, size-24 header and ask the same question; only the
// modified text adds the size-12 warning about unsaved changes and the YES button.
TEST(HomeExitQuestion, NamesUnsavedChangesOnlyWhenModified) {
    const QString plain = HomeExitQuestionText(false);
    const QString modified = HomeExitQuestionText(true);
    for (const QString& text : {plain, modified}) {
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("<P align=\"center\"><FONT face=\"Tahoma\" size=\"24\">")));
        EXPECT_TRUE(text.contains(QStringLiteral("Are you sure you want to Exit ?")));
    }
    EXPECT_FALSE(plain.contains(QStringLiteral("not saved")));
    EXPECT_FALSE(plain.contains(QStringLiteral("<B>YES</B>")));
    EXPECT_TRUE(
        modified.contains(QStringLiteral("<FONT face=\"Tahoma\" size=\"12\">The current project has been "
                                         "edited but not saved.<BR>By pressing <B>YES</B> button the "
                                         "changes will be lost.</FONT>")));
}

namespace {

// The page reads its action state through OnReadActionsState from the fixture's state field, so a
// test changes state and calls UpdateObjects. OnTerminate only counts calls, so answering YES
// never ends the test process.
class HomePageTest : public ::testing::Test {
public:
    void SetUp() override {
        // An image repository is made here only when none exists yet. TearDown releases the page
        // before that repository.
        if (!SVGImagesRepository())
            repository = std::make_unique<TSVGImagesRepository>();
        page = std::make_unique<TPageHomeFrame>(manager);
        page->OnReadActionsState = [this] { return state; };
        page->OnTerminate = [this] { ++terminated; };
        page->resize(1920, 980);
    }
    void TearDown() override {
        page.reset();
        repository.reset();
    }

    THomeActionsState state;
    int terminated = 0;
    // Never started: no settings, an empty record.
    TCNCManager manager;
    std::unique_ptr<TSVGImagesRepository> repository;
    std::unique_ptr<TPageHomeFrame> page;
};

} // namespace

// Every named accessor must return a button that exists, that findChild finds under its object
// name, and that no other accessor returns.
TEST_F(HomePageTest, TheDesktopsButtonsAreThereByName) {
    const std::vector<TAggButton*> buttons = {
        page->PMFree01Button(), page->PMFree02Button(), page->PMFree03Button(), page->PMFree04Button(),
        page->PMFree05Button(), page->WCFree01Button(), page->TMFree01Button(), page->TMFree02Button(),
        page->TMFree04Button(), page->PLFree01Button(), page->WRFree01Button(), page->WRFree02Button(),
        page->WRFree03Button(), page->WRFree04Button(), page->WRFree05Button(), page->WRFree06Button(),
        page->AWFree01Button(), page->AWFree03Button(), page->AWFree04Button(), page->AWFree06Button(),
        page->MSFree01Button(), page->MSFree02Button(), page->MSFree03Button(), page->MSFree04Button(),
        page->MSFree05Button(), page->MSFree06Button(), page->MSFree07Button(), page->CNConnectButton()};
    QSet<TAggButton*> distinct;
    for (TAggButton* b : buttons) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(page->findChild<TAggButton*>(b->objectName()), b);
        distinct.insert(b);
    }
    // Equal sizes mean that no two accessors returned the same button.
    EXPECT_EQ(distinct.size(), qsizetype(buttons.size()));
    ASSERT_NE(page->ProjectPreviewFrame(), nullptr);
    EXPECT_EQ(page->ProjectPreviewFrame()->AreaClient()->objectName(), QStringLiteral("AreaClient"));
}

// UpdateTheme shows a button only while it has an action. The caption goes to the bottom when the
// action's icon is found in the collection and to the centre when it is not.
TEST_F(HomePageTest, UnboundButtonsAreHiddenAndTheBoundOnesShown) {
    TAggButtonAction desktopAction;
    SetActionImageName(&desktopAction, QStringLiteral("file-new"));
    desktopAction.setText(QStringLiteral("NEW"));
    page->PMFree01Button()->SetAction(&desktopAction);
    page->UpdateTheme();
    EXPECT_FALSE(page->PMFree01Button()->isHidden());
    EXPECT_EQ(page->PMFree01Button()->ImageEnabledName(), QStringLiteral("file-new"));
    EXPECT_EQ(page->PMFree01Button()->CaptionPosition(), tatpBottom); // the icon is shipped
    EXPECT_TRUE(page->PMFree01Button()->ShowCaption());
    // These buttons have no action bound here, so the theme hides them.
    for (const char* unbound : {"PMFree02Button", "WOFree01Button", "MCFree01Button", "AWFree02Button"})
        EXPECT_TRUE(page->Button(QLatin1StringView(unbound))->isHidden()) << unbound;
    // The page's own: cycle and application buttons.
    for (const char* own : {"WRFree07Button", "WRFree10Button", "MSFree08Button", "MSFree12Button"})
        EXPECT_FALSE(page->Button(QLatin1StringView(own))->isHidden()) << own;
    EXPECT_EQ(page->Button(QStringLiteral("MSFree12Button"))->ImageEnabledName(),
              QStringLiteral("close-application"));
    // An icon the collection lacks puts the caption in the centre.
    TAggButtonAction unknownIcon;
    SetActionImageName(&unknownIcon, QStringLiteral("no-such-icon"));
    unknownIcon.setText(QStringLiteral("X"));
    page->PMFree02Button()->SetAction(&unknownIcon);
    page->UpdateTheme();
    EXPECT_FALSE(page->PMFree02Button()->isHidden());
    EXPECT_EQ(page->PMFree02Button()->CaptionPosition(), tatpCenter);
    // The unknown-icon action is unbound again before it leaves scope.
    page->PMFree02Button()->SetAction(nullptr);
    EXPECT_EQ(page->CloseApplicationAction()->text(), QStringLiteral("EXIT"));
    EXPECT_EQ(page->OpenGLAction()->text(), QStringLiteral("ABOUT"));

    // Unbinding and re-theming hides the button again, which shows that the visibility follows the
    // binding rather than being set once.
    page->PMFree01Button()->SetAction(nullptr);
    page->UpdateTheme();
    EXPECT_TRUE(page->PMFree01Button()->isHidden());
}

// Visible programs 2, 4 and 8 are three entries, fewer than five, so they take the 1-based buttons
// 5 to 7 in program order. Each button carries its program's action, its hint as the text and the
// external-program-0N image of that program's number.
TEST_F(HomePageTest, ThreeExternalProgramsTakeButtonsFiveToSevenAndRunTheirSettings) {
    TProgramSettings settings;
    ShowExternalPrograms(settings, {2, 4, 8});
    settings.ExternalProgram2Hint = QStringLiteral("NESTING");
    settings.ExternalProgram4Hint = QStringLiteral("CAM");
    settings.ExternalProgram8Hint = QStringLiteral("REPORT");
    // Given this file name, the launcher starts the interpreter in /opt/cam with post.py as the
    // first argument, as the check further down expects; the quoted "part 7" stays a single
    // argument.
    settings.ExternalProgram4FileName = QStringLiteral("pythonw=/opt/cam/post.py");
    settings.ExternalProgram4Parameters = QStringLiteral("--job \"part 7\"");
    page->SetProgramSettings(&settings);
    page->UpdateConfiguration();

    struct Expect {
        int Button;
        int Program;
        const char* Caption;
    };
    for (const Expect& e : {Expect{5, 2, "NESTING"}, Expect{6, 4, "CAM"}, Expect{7, 8, "REPORT"}}) {
        TAggButton* button = page->EPFreeButton(e.Button);
        ASSERT_EQ(button->Action(), page->ExternalProgramAction(e.Program)) << e.Button;
        EXPECT_EQ(button->Action()->text(), QLatin1StringView(e.Caption));
        EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("external-program-0%1").arg(e.Program));
        EXPECT_FALSE(button->isHidden());
        EXPECT_TRUE(button->isEnabled());
    }
    // Buttons without a program have no action and are hidden.
    for (int b : {1, 2, 3, 4, 8}) {
        EXPECT_EQ(page->EPFreeButton(b)->Action(), nullptr) << b;
        EXPECT_TRUE(page->EPFreeButton(b)->isHidden()) << b;
    }

    // The tap runs the launcher with the program's own settings.
    std::vector<QStringList> started;
    TExternalProgramSeams seams;
    // The seam records each start as program, working folder and then arguments, and reports pid
    // 77 instead of starting a process.
    seams.StartDetached = [&](const QString& program, const QStringList& arguments, const QString& dir,
                              qint64* pid) {
        started.push_back(QStringList{program, dir} + arguments);
        *pid = 77;
        return true;
    };
    seams.OpenUrl = [](const QUrl&) { return false; };
    // The previous seams are restored straight after the click and before any assertion, so a
    // failing check cannot leave this recorder installed for later tests.
    const TExternalProgramSeams previous = SetExternalProgramSeams(seams);
    page->EPFreeButton(6)->click();
    SetExternalProgramSeams(previous);
    ASSERT_EQ(started.size(), 1u);
    // The expected interpreter path is built from XDG_DATA_HOME as the test environment sets it.
    const QString interpreter = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                                QStringLiteral("/Programs/ZelvaneCNCkvd.python/bin/python3");
    EXPECT_EQ(started[0], (QStringList{interpreter, QStringLiteral("/opt/cam"), QStringLiteral("post.py"),
                                       QStringLiteral("--job"), QStringLiteral("part 7")}));

    // Five programs fill buttons 1 to 5; a later configuration takes the old bindings off.
    ShowExternalPrograms(settings, {1, 2, 3, 4, 5});
    page->UpdateConfiguration();
    for (int b = 1; b <= 5; ++b)
        EXPECT_EQ(page->EPFreeButton(b)->Action(), page->ExternalProgramAction(b)) << b;
    for (int b : {6, 7, 8})
        EXPECT_EQ(page->EPFreeButton(b)->Action(), nullptr) << b;
}

// The EXIT button is bound to CloseApplicationAction, and its enabled state tracks that action in
// every case.
TEST_F(HomePageTest, ExitIsDisabledInAJobAndEnabledWhileTheSimulatorPlays) {
    TAggButton* exit = page->Button(QStringLiteral("MSFree12Button"));
    ASSERT_EQ(exit->Action(), page->CloseApplicationAction());
    struct Case {
        const char* Name;
        bool InRun;
        TStateMachine Machine;
        bool Enabled;
    };
    for (const Case& c :
         {Case{"idle", false, smIdle, true}, Case{"job", true, smRun, false},
          Case{"paused job", true, smPause, false}, Case{"simulator", true, smSimulator, true}}) {
        SCOPED_TRACE(c.Name);
        state.InRun = c.InRun;
        state.MachineState = c.Machine;
        page->UpdateObjects();
        EXPECT_EQ(page->CloseApplicationAction()->isEnabled(), c.Enabled);
        EXPECT_EQ(exit->isEnabled(), c.Enabled);
    }
}

// The seam answers the next task dialog. TaskDialogFirstButtonResult is YES, the first button, and
// the value one above it is NO.
TEST_F(HomePageTest, TheExitQuestionEndsTheApplicationOnlyOnYes) {
    state.MachineState = smIdle;
    page->UpdateObjects();
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question")); // NO
        page->Button(QStringLiteral("MSFree12Button"))->click();
        ASSERT_EQ(seam.Asked().size(), 1u);
        // The dialog's content, buttons and count are recorded by the seam, so the question can be
        // checked without a window.
        EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("Are you sure you want to Exit ?")));
        // No project of a manager: nothing unsaved to name.
        EXPECT_FALSE(seam.Asked()[0].Content.contains(QStringLiteral("not saved")));
        EXPECT_EQ(seam.Asked()[0].Buttons, (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
        // A NO answer leaves the terminate callback uncalled.
        EXPECT_EQ(terminated, 0);
    }
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Question")); // YES
        page->Button(QStringLiteral("MSFree12Button"))->click();
        EXPECT_EQ(terminated, 1);
    }
}

// A widget placed in AreaClient takes the area's full rectangle, and after the frame is resized to
// 640 by 480, the view has that size too.
TEST(ProjectPreviewFrame, AViewMovedIntoTheAreaFillsIt) {
    TProjectPreviewFrame frame;
    frame.resize(800, 600);
    frame.show();
    QWidget view;
    view.setParent(frame.AreaClient());
    view.show();
    // The geometry changes arrive through the event loop, so the checks poll with WaitUntil
    // instead of reading the geometry at once.
    ASSERT_TRUE(zctest::WaitUntil([&] { return view.geometry() == frame.AreaClient()->rect(); }));
    frame.resize(640, 480);
    ASSERT_TRUE(zctest::WaitUntil([&] { return view.size() == QSize(640, 480); }));
    view.setParent(nullptr);
}

// BindDesktopAction ties a plain QAction to a button: DesktopAction returns the QAction, and the
// button's enabled state, text and clicks follow it.
TEST_F(HomePageTest, APlainDesktopActionDrivesItsButtonThroughAStandIn) {
    // The QAction has no parent, so the test owns it and deletes it later to show that the page
    // reacts to its destruction.
    auto* fileNew = new QAction(QStringLiteral("NEW"));
    int runs = 0;
    QObject::connect(fileNew, &QAction::triggered, [&runs] { ++runs; });
    page->BindDesktopAction(page->PMFree01Button(), fileNew, QStringLiteral("file-new"));
    page->UpdateTheme();
    TAggButton* button = page->PMFree01Button();
    ASSERT_NE(button->Action(), nullptr);
    EXPECT_EQ(page->DesktopAction(button), fileNew);
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("file-new"));
    EXPECT_FALSE(button->isHidden());
    EXPECT_TRUE(button->isEnabled());

    fileNew->setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    fileNew->setEnabled(true);
    fileNew->setText(QStringLiteral("NEU"));
    EXPECT_EQ(button->Action()->text(), QStringLiteral("NEU"));
    button->click();
    EXPECT_EQ(runs, 1);

    // The connect button keeps the connection state's caption.
    QAction connect(QStringLiteral("CONNECT"));
    // The connect button takes its caption from the connection state, DISCONNECTED here, not from
    // the bound action's text, and changing the action's enabled state does not change that
    // caption.
    page->BindDesktopAction(page->CNConnectButton(), &connect, QString());
    page->UpdateObjects();
    EXPECT_EQ(page->CNConnectButton()->Action()->text(), QStringLiteral("DISCONNECTED"));
    connect.setEnabled(false);
    EXPECT_EQ(page->CNConnectButton()->Action()->text(), QStringLiteral("DISCONNECTED"));

    // Freed with the desktop's action list: the button is unbound and hidden.
    delete fileNew;
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(page->DesktopAction(button), nullptr);
    page->UpdateTheme();
    EXPECT_TRUE(button->isHidden());
    // The connect button is unbound before the local connect action goes out of scope.
    page->BindDesktopAction(page->CNConnectButton(), nullptr, QString());
}
