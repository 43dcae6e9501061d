// The desktop's actions without a board: when each is enabled (a state record in, the
// enabled states out), their names and captions, and what each one runs.

#include "DesktopActionsFixture.h"

#include "osAggButtons.h"
#include "osCNCManager.h"

#include <gtest/gtest.h>
#include <QAction>

#include <functional>
#include <vector>

namespace {

using TChange = std::function<void(TDesktopActionsState&)>;

// Starts from a default record and changes only the connection state, so a test can tell what
// being connected alone turns on.
TDesktopActionsState Connected() {
    TDesktopActionsState s;
    s.ConnectionState = cncs_Connected;
    return s;
}

// Builds a feature set by calling Include once for each listed member. An empty list leaves the
// set as default-constructed.
TCNCAvailableFeatures Features(std::initializer_list<TCNCAvailableFeature> Members) {
    TCNCAvailableFeatures f;
    for (TCNCAvailableFeature m : Members)
        f.Include(m);
    return f;
}

} // namespace

// Each case starts from a default-constructed record, applies its Change and checks one action's
// answer. The other fields stay at their defaults, so a case enables an action only through what
// its Change sets.
TEST(DesktopActionsRules, EnableMatrix) {
    struct TCase {
        const char* Name;
        TDesktopActionID Action;
        TChange Change;
        // This is the expected answer for Action. A case expecting false stands for a missing or
        // contradicting condition.
        bool Enabled;
    };
    // Leaves the defaults untouched. The "last files: list empty" and "level: no master password"
    // cases rely on this to show that the default record disables those actions.
    const auto none = [](TDesktopActionsState&) {};
    const auto inRun = [](TDesktopActionsState& s) { s.InRun = true; };
    // These are the three conditions the save cases expect together. Each "save:" case that
    // expects false starts from this set and undoes exactly one of them, or adds InRun.
    const auto savable = [](TDesktopActionsState& s) {
        s.CanEdit = true;
        s.ProjectModified = true;
        s.ProjectHasFileName = true;
    };
    // These are the two conditions SAVE AS needs. Unlike SAVE, it does not need the project to be
    // modified or to have a file name.
    const auto savableAs = [](TDesktopActionsState& s) {
        s.CanEdit = true;
        s.EditorEmpty = false;
    };
    // Composes a connection state with further changes. `c` and `more` are captured by value
    // because the returned lambda is stored in `cases` and runs after this call has returned.
    const auto state = [](TConnectionState c, std::function<void(TDesktopActionsState&)> more) {
        return [c, more](TDesktopActionsState& s) {
            s.ConnectionState = c;
            more(s);
        };
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {"new while idle",                  dact_FileNew,   none,  true},
        {"new in a job",                    dact_FileNew,   inRun, false},
        {"open while idle",                 dact_FileOpen,  none,  true},
        {"open in a job",                   dact_FileOpen,  inRun, false},
        {"save: editable, modified, named", dact_FileSave,  savable, true},
        {"save: not modified",              dact_FileSave,  [&](auto& s) { savable(s); s.ProjectModified = false; }, false},
        {"save: no file name",              dact_FileSave,  [&](auto& s) { savable(s); s.ProjectHasFileName = false; }, false},
        {"save: editing not allowed",       dact_FileSave,  [&](auto& s) { savable(s); s.CanEdit = false; }, false},
        {"save: in a job",                  dact_FileSave,  [&](auto& s) { savable(s); s.InRun = true; }, false},
        {"save as: editable, editor filled", dact_FileSaveAs, savableAs, true},
        {"save as: editor empty",           dact_FileSaveAs, [&](auto& s) { savableAs(s); s.EditorEmpty = true; }, false},
        {"save as: editing not allowed",    dact_FileSaveAs, [&](auto& s) { savableAs(s); s.CanEdit = false; }, false},
        {"save as: in a job",               dact_FileSaveAs, [&](auto& s) { savableAs(s); s.InRun = true; }, false},
        {"last files: list filled",         dact_LastFiles, [](auto& s) { s.RecentFilesEmpty = false; }, true},
        {"last files: list empty",          dact_LastFiles, none, false},
        {"ATC: tool change and slots",      dact_ATCManagement, [](auto& s) { s.ToolChangeType = 2; s.EnableSlotID = 1; }, true},
        {"ATC: no slots",                   dact_ATCManagement, [](auto& s) { s.ToolChangeType = 2; }, false},
        {"ATC: no tool change",             dact_ATCManagement, [](auto& s) { s.EnableSlotID = 1; }, false},
        {"loaded tool: feature available",  dact_DefineToolInSpindle,
            [](auto& s) { s.AvailableFeatures = Features({cncf_DefineToolInSpindle}); }, true},
        {"loaded tool: other features only", dact_DefineToolInSpindle,
            [](auto& s) { s.AvailableFeatures = Features({cncf_ExecuteMDI, cncf_ExecuteHoming}); }, false},
        {"plasma: torch and THC mode 2",    dact_ProjectWorkPlasma, [](auto& s) { s.PTorchEnabled = 1; s.PTorchHeightControlMode = 2; }, true},
        {"plasma: THC mode 1",              dact_ProjectWorkPlasma, [](auto& s) { s.PTorchEnabled = 1; s.PTorchHeightControlMode = 1; }, false},
        {"plasma: THC mode 3",              dact_ProjectWorkPlasma, [](auto& s) { s.PTorchEnabled = 1; s.PTorchHeightControlMode = 3; }, false},
        {"plasma: torch off",               dact_ProjectWorkPlasma, [](auto& s) { s.PTorchHeightControlMode = 2; }, false},
        {"alarms: connected with alarms",   dact_ShowAlarms, state(cncs_Connected, [](auto& s) { s.AlarmsInBuffer = true; }), true},
        {"alarms: connected, none",         dact_ShowAlarms, state(cncs_Connected, [](auto& s) { s.WarningsInBuffer = true; }), false},
        {"alarms: in error",                dact_ShowAlarms, state(cncs_Error, [](auto& s) { s.AlarmsInBuffer = true; }), false},
        {"alarms history: connected",       dact_ShowAlarmsHistory, state(cncs_Connected, [](auto& s) { s.AlarmsHistoryInBuffer = true; }), true},
        {"alarms history: current only",    dact_ShowAlarmsHistory, state(cncs_Connected, [](auto& s) { s.AlarmsInBuffer = true; }), false},
        {"alarms history: connecting",      dact_ShowAlarmsHistory, state(cncs_Connecting, [](auto& s) { s.AlarmsHistoryInBuffer = true; }), false},
        {"warnings: connected",             dact_ShowWarnings, state(cncs_Connected, [](auto& s) { s.WarningsInBuffer = true; }), true},
        {"warnings: disconnected",          dact_ShowWarnings, state(cncs_Disconnected, [](auto& s) { s.WarningsInBuffer = true; }), false},
        {"warnings history: connected",     dact_ShowWarningsHistory, state(cncs_Connected, [](auto& s) { s.WarningsHistoryInBuffer = true; }), true},
        {"warnings history: current only",  dact_ShowWarningsHistory, state(cncs_Connected, [](auto& s) { s.WarningsInBuffer = true; }), false},
        {"board settings: allowed",         dact_SettingsBoard, [](auto& s) { s.BoardSettingsAllowed = true; }, true},
        {"board settings: firmware only",   dact_SettingsBoard, [](auto& s) { s.FirmwareManagerAllowed = true; }, false},
        {"board monitor: connected",        dact_BoardMonitor, [](auto& s) { s.ConnectionState = cncs_Connected; }, true},
        {"board monitor: connecting",       dact_BoardMonitor, [](auto& s) { s.ConnectionState = cncs_Connecting; }, false},
        {"EtherCAT: connected, field bus",  dact_BoardEtherCATMonitor, state(cncs_Connected, [](auto& s) { s.HasFieldBus = true; }), true},
        {"EtherCAT: connected, no bus",     dact_BoardEtherCATMonitor, state(cncs_Connected, [](auto&) {}), false},
        {"EtherCAT: bus, disconnected",     dact_BoardEtherCATMonitor, [](auto& s) { s.HasFieldBus = true; }, false},
        {"level: master password set",      dact_AccessLevel, [](auto& s) { s.MasterPasswordSet = true; }, true},
        {"level: no master password",       dact_AccessLevel, none, false},
        {"firmware: allowed",               dact_FirmwareManager, [](auto& s) { s.FirmwareManagerAllowed = true; }, true},
        {"firmware: board settings only",   dact_FirmwareManager, [](auto& s) { s.BoardSettingsAllowed = true; }, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // Names the failing case in gtest's output, since every case runs inside this one test.
        SCOPED_TRACE(c.Name);
        TDesktopActionsState s;
        c.Change(s);
        // The answer is indexed by action ID. Each entry is an optional: a value means the rules
        // set that action, and no value means they leave it alone.
        const TDesktopActionsEnabled e = ActionMainUpdate(s);
        // Every action in the matrix must be one the rules set. ASSERT ends the whole test at the
        // first case where it is not, and the remaining cases are skipped.
        ASSERT_TRUE(e[c.Action].has_value());
        EXPECT_EQ(*e[c.Action], c.Enabled);
    }
}

// The views that need nothing are enabled in every state, even in a job while
// disconnected; three actions are never changed.
TEST(DesktopActionsRules, AlwaysEnabledAndNeverChanged) {
    // This is the most restrictive record the test uses: in a job and in the error state at once.
    TDesktopActionsState busy;
    busy.InRun = true;
    busy.ConnectionState = cncs_Error;
    // Checks three records: the default one, `busy` and connected-only. Each listed view must be
    // answered true in all three.
    for (const TDesktopActionsState& s : {TDesktopActionsState(), busy, Connected()}) {
        const TDesktopActionsEnabled e = ActionMainUpdate(s);
        for (TDesktopActionID a :
             {dact_WorkCoordinatesEdit, dact_ToolManagementEdit, dact_ParametersLibraryEdit, dact_ProjectWork,
              dact_ProjectWork3D, dact_ProjectSimulator, dact_ProjectScan3D, dact_SettingsProgram,
              dact_Connect}) {
            SCOPED_TRACE(TDesktopActions::ActionName(a).toStdString());
            ASSERT_TRUE(e[a].has_value());
            EXPECT_TRUE(*e[a]);
        }
        // These three have no value in any of the three records, so ActionMainUpdate never touches
        // them in these states.
        for (TDesktopActionID a : {dact_MainHome, dact_ProjectEdit, dact_VirtualMachineEditor})
            EXPECT_FALSE(e[a].has_value()) << TDesktopActions::ActionName(a).toStdString();
    }
}

// While compiling everything is off except the three the rules never touch, whatever
// else would enable them.
TEST(DesktopActionsRules, CompilingDisablesAllButHomeEditAndVM) {
    // Sets every condition the enable matrix showed as turning an action on, so that only
    // InCompiling can explain an action being off.
    TDesktopActionsState s = Connected();
    s.InCompiling = true;
    s.CanEdit = true;
    s.ProjectModified = true;
    s.ProjectHasFileName = true;
    s.EditorEmpty = false;
    s.RecentFilesEmpty = false;
    s.ToolChangeType = s.EnableSlotID = 1;
    s.PTorchEnabled = 1;
    s.PTorchHeightControlMode = 2;
    s.AvailableFeatures = Features({cncf_DefineToolInSpindle});
    s.AlarmsInBuffer = s.AlarmsHistoryInBuffer = s.WarningsInBuffer = s.WarningsHistoryInBuffer = true;
    s.HasFieldBus = s.BoardSettingsAllowed = s.FirmwareManagerAllowed = s.MasterPasswordSet = true;
    // Without compiling every one of them would be on.
    s.InCompiling = false;
    const TDesktopActionsEnabled open = ActionMainUpdate(s);
    s.InCompiling = true;
    const TDesktopActionsEnabled e = ActionMainUpdate(s);
    // Walks every ID up to dact_Count, so an action added later is covered without editing the
    // test.
    for (int i = 0; i < dact_Count; ++i) {
        const TDesktopActionID a = TDesktopActionID(i);
        SCOPED_TRACE(TDesktopActions::ActionName(a).toStdString());
        // The three untouched actions must have no value even while compiling. They are skipped
        // before the open/closed comparison because neither answer has a value for them.
        if (a == dact_MainHome || a == dact_ProjectEdit || a == dact_VirtualMachineEditor) {
            EXPECT_FALSE(e[a].has_value());
            continue;
        }
        EXPECT_EQ(open[a], std::optional<bool>(true));
        EXPECT_EQ(e[a], std::optional<bool>(false));
    }
}

// ---- the actions themselves ----------------------------------------------------------

class DesktopActionsTest : public ::testing::Test {
public:
    // One list is shared by the host and the desktop recorder, so calls from both land in it in
    // the order they happen.
    QStringList log;
    TRecordingActionsHost host{log};
    TRecordingDesktop desktop{log};
    // Never started: the commands reach nothing of the machine here.
    TCNCManager manager;
    // Members are initialized in declaration order. `log` must come before the recorders that hold
    // a reference to it, and `manager`, `desktop` and `host` before the actions built from them.
    TDesktopActions actions{manager, desktop, host};
};

// Each action can be found both by its object name and by its ID, and both lookups give the same
// QAction carrying the expected caption.
TEST_F(DesktopActionsTest, ReachableByNameWithTheirCaptions) {
    // clang-format off
    const struct { const char* Name; const char* Caption; bool Agg; } expected[] = {
        {"FileNewAction", "NEW", false}, {"FileOpenAction", "OPEN", false}, {"FileSaveAction", "SAVE", false},
        {"FileSaveAsAction", "SAVE AS", false}, {"LastFilesAction", "LAST\nFILES", false},
        {"WorkCoordinatesEditAction", "EDIT", false}, {"ToolManagementEditAction", "LIBRARY", false},
        {"ATCManagementAction", "ATC SETUP", false}, {"DefineToolInSpindleAction", "LOADED\nTOOL", false},
        {"ParametersLibraryEditAction", "EDIT", false}, {"MainHomeAction", "", false},
        {"ProjectEditAction", "EDIT", false}, {"ProjectSimulatorAction", "SIMULATE", false},
        {"ProjectWorkAction", "WORK", false}, {"ProjectWork3DAction", "WORK 3D", false},
        {"ProjectWorkPlasmaAction", "WORK PLASMA", false}, {"ProjectScan3DAction", "SCAN 3D", false},
        {"ShowAlarmsAction", "ALARMS", false}, {"ShowWarningsAction", "WARNINGS", false},
        {"ShowAlarmsHistoryAction", "HISTORY", false}, {"ShowWarningsHistoryAction", "HISTORY", false},
        {"SettingsProgramAction", "PROGRAM", false}, {"SettingsBoardAction", "BOARD", false},
        {"BoardMonitorAction", "BOARD", false}, {"BoardEtherCATMonitorAction", "ETHERCAT", false},
        {"FirmwareManagerAction", "FIRMWARE", true}, {"AccessLevelAction", "LEVEL", true},
        {"VirtualMachineEditorAction", "VM EDIT", true}, {"ConnectAction", "", false},
    };
    // clang-format on
    static_assert(std::size(expected) == dact_Count);
    // The table rows are in ID order: row i is compared with the action for TDesktopActionID(i).
    // The static_assert above ties the row count to dact_Count.
    for (int i = 0; i < dact_Count; ++i) {
        const auto& x = expected[i];
        SCOPED_TRACE(x.Name);
        QAction* action = actions.Action(QString::fromLatin1(x.Name));
        ASSERT_NE(action, nullptr);
        // The name lookup and the ID lookup must return the very same object, not just equal
        // captions.
        EXPECT_EQ(action, actions.Action(TDesktopActionID(i)));
        EXPECT_EQ(action->text(), QString::fromLatin1(x.Caption));
        // Every action drives touch buttons; the three of the button kind hide their caption.
        auto* agg = qobject_cast<TAggButtonAction*>(action);
        ASSERT_NE(agg, nullptr);
        // Only the three rows marked Agg (FIRMWARE, LEVEL and VM EDIT) hide their caption; every
        // other action shows it.
        EXPECT_EQ(agg->ShowCaption(), !x.Agg);
    }
    // An unknown name gives nullptr rather than a default action.
    EXPECT_EQ(actions.Action(QStringLiteral("NoSuchAction")), nullptr);
}

// What the rules answer is what the actions show; the three they leave alone keep
// whatever state they had.
TEST_F(DesktopActionsTest, ApplyingTheAnswerLeavesTheUntouchedThree) {
    // Disables the untouched three by hand. Any later change to them could only come from
    // ApplyEnabled.
    for (TDesktopActionID a : {dact_MainHome, dact_ProjectEdit, dact_VirtualMachineEditor})
        actions.Action(a)->setEnabled(false);
    TDesktopActionsState s;
    s.InCompiling = true;
    // The compiling answer first turns every touched action off. The second apply must then turn
    // some back on, which shows that ApplyEnabled sets true as well as false.
    actions.ApplyEnabled(ActionMainUpdate(s));
    s.InCompiling = false;
    s.MasterPasswordSet = true;
    const TDesktopActionsEnabled e = ActionMainUpdate(s);
    actions.ApplyEnabled(e);
    for (int i = 0; i < dact_Count; ++i) {
        SCOPED_TRACE(TDesktopActions::ActionName(TDesktopActionID(i)).toStdString());
        EXPECT_EQ(actions.Action(TDesktopActionID(i))->isEnabled(), e[size_t(i)].value_or(false));
    }
}

// Each trigger must log exactly one call on the desktop. The file and tool actions log their own
// calls, with the view mode vwmd_Home where one is passed. The view actions log the entry that
// ViewCall builds for their mode.
TEST_F(DesktopActionsTest, ViewAndFileActionsCallTheDesktop) {
    // clang-format off
    const struct { TDesktopActionID Action; QString Call; } cases[] = {
        {dact_FileNew,               QStringLiteral("FileNew")},
        {dact_FileOpen,              QStringLiteral("FileOpen(%1)").arg(int(vwmd_Home))},
        {dact_FileSave,              QStringLiteral("FileSave")},
        {dact_FileSaveAs,            QStringLiteral("FileSaveAs(%1)").arg(int(vwmd_Home))},
        {dact_LastFiles,             QStringLiteral("LastFiles(%1)").arg(int(vwmd_Home))},
        {dact_DefineToolInSpindle,   QStringLiteral("DefineToolInSpindle")},
        {dact_WorkCoordinatesEdit,   ViewCall(vwmd_WorkCoordinatesEdit)},
        {dact_ToolManagementEdit,    ViewCall(vwmd_ToolManagementEdit)},
        {dact_ATCManagement,         ViewCall(vwmd_ATCManagement)},
        {dact_ParametersLibraryEdit, ViewCall(vwmd_ParametersLibraryEdit)},
        {dact_ProjectEdit,           ViewCall(vwmd_ProjectEdit)},
        {dact_ProjectSimulator,      ViewCall(vwmd_ProjectSimulate)},
        {dact_ProjectWork,           ViewCall(vwmd_ProjectWork)},
        {dact_ProjectWork3D,         ViewCall(vwmd_ProjectWork3D)},
        {dact_ProjectWorkPlasma,     ViewCall(vwmd_ProjectWorkPlasma)},
        {dact_ProjectScan3D,         ViewCall(vwmd_ProjectScan3D)},
        {dact_SettingsProgram,       ViewCall(vwmd_SettingsProgram)},
        {dact_SettingsBoard,         ViewCall(vwmd_SettingsBoard)},
        {dact_BoardMonitor,          ViewCall(vwmd_MonitorBoard)},
        {dact_BoardEtherCATMonitor,  ViewCall(vwmd_MonitorEtherCAT)},
        {dact_VirtualMachineEditor,  ViewCall(vwmd_SettingsVM)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(TDesktopActions::ActionName(c.Action).toStdString());
        // The log is cleared per case, so the one-entry comparison below also rules out any extra
        // call.
        log.clear();
        actions.Action(c.Action)->trigger();
        EXPECT_EQ(log, QStringList{c.Call});
    }
}

// Without a registered query, home is reached directly. With one, the query runs first, gets the
// host's MainMenu as sender, and its answer decides whether home is reached.
TEST_F(DesktopActionsTest, HomeAsksTheRegisteredQueryWithTheMainMenuAsSender) {
    // No query: straight home.
    actions.Action(dact_MainHome)->trigger();
    // No query has been set yet at this point, so the only entry is the switch to home.
    EXPECT_EQ(log, QStringList{ViewCall(vwmd_Home)});

    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        log.clear();
        QObject* asked = nullptr;
        bool cameIn = false;
        // A later call to SetOnGoToMainHomeQuery replaces the earlier one. On the second pass only
        // the new lambda, bound to the new `accept`, is asked.
        desktop.SetOnGoToMainHomeQuery([&](QObject* Sender, bool& Accepted) {
            asked = Sender;
            cameIn = Accepted;
            Accepted = accept;
            log << QStringLiteral("Query");
        });
        actions.Action(dact_MainHome)->trigger();
        EXPECT_EQ(asked, &host.MainMenu);
        EXPECT_TRUE(cameIn);
        // When the query refuses, the log holds only "Query": the action stops without switching
        // view.
        EXPECT_EQ(log, accept ? QStringList({QStringLiteral("Query"), ViewCall(vwmd_Home)})
                              : QStringList{QStringLiteral("Query")});
    }
}

// The order in the log shows that the window is shown first and the frames are reconfigured after
// it.
TEST_F(DesktopActionsTest, AccessLevelOpensTheWindowThenReconfiguresTheFrames) {
    // ShowAccessLevelView is a callback the test can replace. Here it only logs, so no real window
    // opens.
    actions.ShowAccessLevelView = [&] { log << QStringLiteral("AccessLevelView"); };
    actions.Action(dact_AccessLevel)->trigger();
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("AccessLevelView"), QStringLiteral("UpdateFramesConfiguration")}));
}
