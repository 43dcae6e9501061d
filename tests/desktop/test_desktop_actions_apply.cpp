// The apply operations: board settings against the emulated board (transfer, read-back,
// where their failures show), the files each operation writes and what a failed write
// leaves.

#include "DesktopActionsBoardFixture.h"

#include "osCNCSimulatorManager.h"
#include "ZcLogCapture.h"

#include <QFileInfo>

namespace {

// These are the dialog titles the tests expect: the first for a failed transfer to the board, the
// second for any apply whose file write fails.
const QString TransferFailureTitle = QStringLiteral("Error during settings write");
const QString ApplyFailureTitle = QStringLiteral("Settings not saved");

} // namespace

class DesktopActionsApplyTest : public DesktopActionsBoardTest {
public:
    // The base fixture may have stopped on an ASSERT. Returning here keeps the copies below from
    // reading a manager that was never set up.
    void SetUp() override {
        DesktopActionsBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        // `edited` starts as a copy of the run's settings, so a test changes only what it needs.
        // `messages` gets one custom alarm text whose arrival in the run and in the messages file
        // the tests can look for.
        edited.Assign(*manager->ControllerSettings());
        messages.Assign(*manager->MessagesManager());
        messages.SetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm01"),
                          QStringLiteral("Door open"));
    }

    // The file name is appended to MachinePath as it stands.
    QString MachineFile(const char* name) const { return manager->MachinePath() + QLatin1String(name); }
    QString SettingsFile() const { return MachineFile("settings.xml"); }
    QString MessagesFile() const { return MachineFile("zelvanecnc1.ini"); }
    QString MacroFile() const { return manager->MachineMacrosPath() + QStringLiteral("tool_change.ngc"); }

    // Connected with the blocks fed, and the board ready to take settings, as the cycle's
    // record has it.
    void ConnectIdle() {
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        // Calls UpdateTimerTick on every poll to drive the manager's cycle, until its status
        // reports that parameters may be updated.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            manager->UpdateTimerTick();
            return manager->Status().Monitor.ParametersUpdateAllowed();
        }));
    }
    // Counts write commands that target settings: symbols with the "SYS_EDIT." prefix (rfind at
    // position 0 is a prefix test) or exactly "SYS_DATA.Command". Each matching entry adds the
    // bool 1 to `n`.
    int BoardSettingsWrites() {
        int n = 0;
        for (const auto& e : Log())
            n += e.command == "W" && (e.symbol.rfind("SYS_EDIT.", 0) == 0 || e.symbol == "SYS_DATA.Command");
        return n;
    }
    // Answers every dialog with its first button, noting whether the board lock and the
    // refresh timer were free while it showed.
    void AnswerNotingTheLock() {
        // SetDialogAnswerer returns the answerer it replaces. That answerer is kept in `previous`
        // so TearDown can put it back.
        previous = SetDialogAnswerer([this](const TDialogRequest& r) {
            asked << r.Title;
            // Captured at the moment the dialog shows, not when ApplyControllerSettings returns.
            lockFreeAtDialog = BoardLockFree(*access());
            timerOnAtDialog = host.TimerEnabled;
            return TaskDialogFirstButtonResult;
        });
    }
    void TearDown() override {
        // Restores the answerer only when a test replaced it. Tests that never called
        // AnswerNotingTheLock leave the answerer as the base fixture set it.
        if (previous)
            SetDialogAnswerer(previous);
        DesktopActionsBoardTest::TearDown();
    }

    TControllerSettings edited;
    TMessagesManager messages;
    TDialogAnswerer previous;
    QStringList asked;
    bool lockFreeAtDialog = false;
    bool timerOnAtDialog = false;
};

// Connected and idle, a changed set is transferred, read back from the board, stored on the PC and
// written to file, and the view goes home.
TEST_F(DesktopActionsApplyTest, AllowedTransferReadsBackStoresAndGoesHome) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    // Returns the name of the row it changed. An empty name would mean nothing differs from the
    // board, and the transfer check would prove nothing.
    const QString row = connecttest::MakeBoardSafeChangedSet(edited);
    ASSERT_FALSE(row.isEmpty());
    // The file is removed first, so its existence afterwards proves this apply wrote it.
    QFile::remove(SettingsFile());
    // Clearing compiled data is seen as the generation rising by exactly one from this value.
    const uint64_t generation = manager->ProjectManager()->CompiledDataGeneration();
    log.clear();
    board().ClearLog();

    EXPECT_TRUE(actions->ApplyControllerSettings(edited, messages, QStringLiteral("  G0 Z50\nM30  \n")));
    EXPECT_EQ(board().ParamValue(row.toStdString()), edited.GetValueByName(row));
    EXPECT_GT(BoardSettingsWrites(), 0);
    EXPECT_EQ(manager->ControllerSettings()->CRC32(), edited.CRC32());
    EXPECT_TRUE(QFileInfo::exists(SettingsFile())) << "changed settings are saved";
    EXPECT_EQ(manager->ProjectManager()->CompiledDataGeneration(), generation + 1) << "compiled data cleared";
    EXPECT_EQ(
        manager->MessagesManager()->GetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm01")),
        QStringLiteral("Door open"));
    EXPECT_TRUE(FileBytes(MessagesFile()).contains("Door open"));
    EXPECT_EQ(FileBytes(MacroFile()), QByteArray("G0 Z50\nM30"));
    // The timer is off only around the transfer. Then come the machine configuration update, the
    // switch home and the frame reconfiguration, in that order.
    EXPECT_EQ(log, (QStringList{QStringLiteral("TimerOff"), QStringLiteral("TimerOn"),
                                QStringLiteral("UpdateMachineConfiguration"), ViewCall(vwmd_Home),
                                QStringLiteral("UpdateFramesConfiguration")}));
}

// Disconnected, or a board that takes no settings now (in alarm): stored on the PC
// only, without a message and without touching the board.
TEST_F(DesktopActionsApplyTest, NotAllowedStoresOnThePCOnly) {
    // The first pass runs without connecting. The second connects, raises an alarm on the emulated
    // board and waits until the status forbids parameter updates.
    for (bool alarm : {false, true}) {
        SCOPED_TRACE(alarm ? "board in alarm" : "disconnected");
        if (alarm) {
            ASSERT_NO_FATAL_FAILURE(ConnectIdle());
            board().machine().RaiseAlarm();
            ASSERT_TRUE(zctest::WaitUntil([&] {
                manager->UpdateTimerTick();
                return !manager->Status().Monitor.ParametersUpdateAllowed();
            }));
        }
        TControllerSettings next;
        next.Assign(*manager->ControllerSettings());
        connecttest::MakeBoardSafeChangedSet(next);
        ASSERT_NE(next.CRC32(), manager->ControllerSettings()->CRC32());
        QFile::remove(SettingsFile());
        log.clear();
        board().ClearLog();
        EXPECT_TRUE(actions->ApplyControllerSettings(next, messages, QString()));
        EXPECT_EQ(BoardSettingsWrites(), 0);
        EXPECT_EQ(manager->ControllerSettings()->CRC32(), next.CRC32());
        EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
        // No TimerOff means no transfer was attempted. BoardSettingsWrites at 0 confirms that
        // nothing reached the board.
        EXPECT_FALSE(log.contains(QStringLiteral("TimerOff")));
        EXPECT_TRUE(log.contains(ViewCall(vwmd_Home)));
    }
}

// A failed transfer: its dialog comes once the board lock is left and the timer runs
// again; nothing is stored and the page stays.
TEST_F(DesktopActionsApplyTest, FailedTransferShowsItsDialogAfterTheLockAndStoresNothing) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    connecttest::MakeBoardSafeChangedSet(edited);
    const uint32_t before = manager->ControllerSettings()->CRC32();
    // The settings file is written first, so the test can compare its bytes after the failure.
    ASSERT_TRUE(manager->ControllerSettings()->SaveToFile(SettingsFile()));
    const QByteArray settingsBefore = FileBytes(SettingsFile());
    const QByteArray messagesBefore = FileBytes(MessagesFile());
    // The macro file is removed, so its absence afterwards shows the macro "M30" was not written
    // after the failed transfer.
    QFile::remove(MacroFile());
    // The emulated board lacks one settings symbol, which makes the transfer fail.
    board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols.insert("SYS_EDIT.AdvancedParameters"); });
    AnswerNotingTheLock();
    log.clear();

    EXPECT_FALSE(actions->ApplyControllerSettings(edited, messages, QStringLiteral("M30")));
    EXPECT_EQ(asked, QStringList{TransferFailureTitle});
    // The dialog must come after the board lock is released and after the refresh timer has been
    // turned back on.
    EXPECT_TRUE(lockFreeAtDialog);
    EXPECT_TRUE(timerOnAtDialog);
    EXPECT_EQ(manager->ControllerSettings()->CRC32(), before);
    EXPECT_EQ(FileBytes(SettingsFile()), settingsBefore);
    EXPECT_EQ(FileBytes(MessagesFile()), messagesBefore);
    EXPECT_FALSE(QFileInfo::exists(MacroFile()));
    // Only the two timer entries appear: no configuration update and no switch home, so the page
    // stays open.
    EXPECT_EQ(log, (QStringList{QStringLiteral("TimerOff"), QStringLiteral("TimerOn")}))
        << "the view is kept";
}

// The board adjusts a value: the notice (after the lock), the adjusted value kept, and
// "settings.xml" rewritten although the edited set equalled the run's.
TEST_F(DesktopActionsApplyTest, ValueChangedByTheBoardIsKeptAndSaved) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    // `own` refers to the run's settings themselves, so the board's correction can be seen there
    // directly.
    TControllerSettings& own = *manager->ControllerSettings();
    const QString row = connecttest::MakeBoardSafeChangedSet(own);
    // `edited` is made equal to the run's set, and the ASSERT confirms it. The file must still be
    // rewritten because the board changes a value.
    edited.Assign(own);
    ASSERT_EQ(edited.CRC32(), own.CRC32());
    // Picks a value the board's correction is sure to differ by. For example, a row holding 0 is
    // corrected to 1, and one holding 7 is corrected to 0.
    const int32_t adjusted = own.GetValueByName(row) == 0 ? 1 : 0;
    board().UpdateFaults([&](boardsim::Faults& f) {
        // On commit the emulated board replaces the sent value of `row` with `adjusted`.
        f.correctOnCommit = true;
        f.corrections[row.toStdString()] = adjusted;
    });
    QFile::remove(SettingsFile());
    AnswerNotingTheLock();
    const int32_t sent = edited.GetValueByName(row);
    TZcLogCapture logged;

    EXPECT_TRUE(actions->ApplyControllerSettings(edited, messages, QString()));
    EXPECT_EQ(asked, QStringList{connecttest::InfoTitle});
    // The log names what the board changed.
    const auto lines = logged.Of(QStringLiteral("zc.desktop"), QtInfoMsg);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].Text,
        QStringLiteral("The CNC board changed some settings: %1: %2 -> %3").arg(row).arg(sent).arg(adjusted));
    EXPECT_TRUE(lockFreeAtDialog);
    // The caller's `edited` is overwritten with the board's set, so the page shows the adjusted
    // value.
    EXPECT_EQ(edited.GetValueByName(row), adjusted) << "the page's copy takes the board's set";
    EXPECT_EQ(own.GetValueByName(row), adjusted);
    EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
    TControllerSettings saved;
    // Reading the saved file back shows the adjusted value reached the disk, not just the copy in
    // memory.
    ASSERT_TRUE(saved.LoadFromFile(SettingsFile()));
    EXPECT_EQ(saved.GetValueByName(row), adjusted);
}

// A fresh machine's defaults lie within their bounds: the board keeps them as sent and the
// first SAVE has nothing to tell.
TEST_F(DesktopActionsApplyTest, AFreshMachinesDefaultsAreKeptByTheBoard) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    // A default-constructed set stands for a fresh machine's settings.
    TControllerSettings defaults;
    edited.Assign(defaults);
    AnswerNotingTheLock();
    TZcLogCapture logged;

    EXPECT_TRUE(actions->ApplyControllerSettings(edited, messages, QString()));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(logged.Of(QStringLiteral("zc.desktop"), QtInfoMsg).empty());
    EXPECT_EQ(manager->ControllerSettings()->CRC32(), defaults.CRC32());
    // The board's parameter CRC equals the CRC of the defaults sent, so the board holds them
    // unchanged.
    EXPECT_EQ(board().ParamCrc(), defaults.CRC32());
}

// Each apply operation stores, goes home and reconfigures the frames; the tools only
// go home.
TEST_F(DesktopActionsApplyTest, EachOperationGoesHomeAndOnlyToolsSkipTheConfiguration) {
    TNGCParameters parameters;
    parameters.Assign(*manager->NGCParameters());
    TNGCTools tools;
    tools.Assign(*manager->NGCTools());
    tools.SetToolID(tools.Add(), 17);
    auto program = manager->ProgramSettings()->Clone();
    program->EnableSimulatorDataCreation = false;
    TProjectManager* pm = manager->ProjectManager();
    // clang-format off
    const struct {
        const char* Name;
        std::function<bool()> Apply;
        QString File;
        bool Configures;
        // Configures says whether UpdateFramesConfiguration must be logged. Invalidates says
        // whether compiled data must be cleared; cases marked false are not checked for this.
        bool Invalidates;
    } cases[] = {
        {"messages",   [&] { return actions->ApplyMessages(messages); },            MessagesFile(), true, false},
        {"parameters", [&] { return actions->ApplyNGCParameters(parameters); },     pm->GCodeParametersFileName(), true, true},
        {"tools",      [&] { return actions->ApplyNGCTools(tools); },               pm->GCodeToolsFileName(), false, true},
        {"program",    [&] { return actions->ApplyProgramSettings(*program, messages); }, MessagesFile(), true, false},
        {"board",      [&] { return actions->ApplyControllerSettings(edited, messages, QString()); }, MessagesFile(), true, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(c.File);
        // Marks the project compiled before each case, so Compiled() being false afterwards can
        // only come from that case.
        pm->SetCompiled(true);
        log.clear();
        EXPECT_TRUE(c.Apply());
        EXPECT_TRUE(QFileInfo::exists(c.File));
        EXPECT_TRUE(log.contains(ViewCall(vwmd_Home)));
        EXPECT_EQ(log.contains(QStringLiteral("UpdateFramesConfiguration")), c.Configures);
        if (c.Invalidates) {
            EXPECT_FALSE(pm->Compiled());
        }
    }
    EXPECT_GE(manager->NGCTools()->GetToolIndex(17), 0);
    // Goes by the ProgramSettings clone applied in the "program" case.
    EXPECT_TRUE(manager->SimulatorManager()->DisabledByOption());
    EXPECT_EQ(
        manager->MessagesManager()->GetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm01")),
        QStringLiteral("Door open"));
}

// A file that cannot be written: the error shows and the page stays.
TEST_F(DesktopActionsApplyTest, FailedFileWriteShowsAnErrorAndKeepsTheView) {
    // A file that cannot be written makes each apply return false, show the apply-failure dialog,
    // and leave the view without going home or reconfiguring.
    TNGCParameters parameters;
    parameters.Assign(*manager->NGCParameters());
    TNGCTools tools;
    tools.Assign(*manager->NGCTools());
    connecttest::MakeBoardSafeChangedSet(edited);
    TProjectManager* pm = manager->ProjectManager();
    // clang-format off
    const struct {
        const char* Name;
        std::function<bool()> Apply;
        QString Blocked;
    } cases[] = {
        {"messages",   [&] { return actions->ApplyMessages(messages); },        MessagesFile()},
        {"parameters", [&] { return actions->ApplyNGCParameters(parameters); }, pm->GCodeParametersFileName()},
        {"tools",      [&] { return actions->ApplyNGCTools(tools); },           pm->GCodeToolsFileName()},
        {"board",      [&] { return actions->ApplyControllerSettings(edited, messages, QString()); }, SettingsFile()},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder where the file should be: the write cannot replace it.
        QFile::remove(c.Blocked);
        // Creates the file's path as a folder with a child inside, so it is not empty and the
        // write cannot replace it.
        ASSERT_TRUE(QDir().mkpath(c.Blocked + QStringLiteral("/blocked")));
        // Registers the expected dialog, answered with 0. Pending() at zero after the apply is the
        // evidence that this dialog came.
        seam->Expect(0, ApplyFailureTitle);
        log.clear();
        EXPECT_FALSE(c.Apply());
        EXPECT_EQ(seam->Pending(), 0);
        EXPECT_FALSE(log.contains(ViewCall(vwmd_Home))) << log.join(", ").toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("UpdateFramesConfiguration")));
        // Removes the folder with its child, so the next case and later tests find the path free.
        ASSERT_TRUE(QDir(c.Blocked).removeRecursively());
    }
}

// A failed write changes nothing: the run keeps what its file holds, and the page's SAVE,
// which compares its copy with the run's table, stays on for another try.
TEST_F(DesktopActionsApplyTest, AFailedFileWriteLeavesTheRunsTablesAsTheyWere) {
    // Each apply is blocked in turn, and each one's Unchanged check compares the run's data with
    // the clones taken before.
    TNGCTools tools;
    tools.Assign(*manager->NGCTools());
    // Makes sure there is a tool at index 0 whose diameter can be changed.
    if (tools.Count() == 0)
        tools.Add();
    // The new diameter is 1.5 above the run's first tool. For example, a run diameter of 6 becomes
    // 7.5, and after the failed apply the run must still hold 6. If the run has no tools, 1.5 is
    // used.
    tools.SetDiameter(0, manager->NGCTools()->Count() ? manager->NGCTools()->GetDiameter(0) + 1.5 : 1.5);
    TNGCParameters parameters;
    parameters.Assign(*manager->NGCParameters());
    parameters.SetValue(100, parameters.GetValue(100) + 2.5);
    TMessagesManager changedMessages;
    changedMessages.Assign(*manager->MessagesManager());
    changedMessages.SetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm02"),
                             QStringLiteral("changed"));
    TProjectManager* pm = manager->ProjectManager();
    // These clones hold the run's tables as they were before any apply, for the Unchanged checks.
    const std::unique_ptr<TNGCTools> toolsBefore(manager->NGCTools()->Clone());
    const std::unique_ptr<TNGCParameters> parametersBefore(manager->NGCParameters()->Clone());
    const QString messageBefore =
        manager->MessagesManager()->GetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm02"));
    // clang-format off
    const struct {
        const char* Name;
        std::function<bool()> Apply;
        QString Blocked;
        std::function<bool()> Unchanged;
    } cases[] = {
        {"tools", [&] { return actions->ApplyNGCTools(tools); }, pm->GCodeToolsFileName(),
         [&] { return manager->NGCTools()->Count() == toolsBefore->Count() &&
                      (toolsBefore->Count() == 0 ||
                       manager->NGCTools()->GetDiameter(0) == toolsBefore->GetDiameter(0)); }},
        {"parameters", [&] { return actions->ApplyNGCParameters(parameters); }, pm->GCodeParametersFileName(),
         [&] { return manager->NGCParameters()->IsEqualTo(*parametersBefore); }},
        {"messages", [&] { return actions->ApplyMessages(changedMessages); }, MessagesFile(),
         [&] { return manager->MessagesManager()->GetValue(QStringLiteral("en"), QStringLiteral("CustomInputAlarm02")) ==
                      messageBefore; }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(c.Blocked);
        ASSERT_TRUE(QDir().mkpath(c.Blocked + QStringLiteral("/blocked")));
        seam->Expect(0, ApplyFailureTitle);
        EXPECT_FALSE(c.Apply());
        EXPECT_TRUE(c.Unchanged());
        ASSERT_TRUE(QDir(c.Blocked).removeRecursively());
    }
}

// Saved program settings reach the file at once; a failed write keeps the page.
TEST_F(DesktopActionsApplyTest, ProgramSettingsAreWrittenAtOnce) {
    // First the host's settings write fails, then it succeeds. The failure must keep the page, and
    // the success must write the file once and apply the value.
    auto program = manager->ProgramSettings()->Clone();
    program->JogPulseDistance = 5.08;
    host.SettingsFileName = QStringLiteral("/nowhere/zelvanecnc1.xml");
    // The host is told to report a failed write, so no real file at the path is involved.
    host.SettingsWriteSucceeds = false;
    seam->Expect(0, ApplyFailureTitle);
    log.clear();
    EXPECT_FALSE(actions->ApplyProgramSettings(*program, messages));
    EXPECT_EQ(seam->Pending(), 0);
    // The dialog text quotes the file name with a space inside each quote mark.
    EXPECT_EQ(seam->Asked().back().Content, "The file ' /nowhere/zelvanecnc1.xml ' could not be saved.");
    EXPECT_FALSE(log.contains(ViewCall(vwmd_Home)));

    host.SettingsWriteSucceeds = true;
    // The host's write counter must rise by exactly one for the successful apply.
    const int writes = host.SettingsWrites;
    EXPECT_TRUE(actions->ApplyProgramSettings(*program, messages));
    EXPECT_EQ(host.SettingsWrites, writes + 1);
    EXPECT_EQ(manager->ProgramSettings()->JogPulseDistance, 5.08);
    EXPECT_TRUE(log.contains(ViewCall(vwmd_Home)));
}

// The tool-change macro: a null text (the page could not read the file and nobody typed)
// leaves the file byte for byte; a typed text, even an empty one, replaces it.
TEST_F(DesktopActionsApplyTest, NullMacroLeavesTheFileAndATypedOneIsWritten) {
    // The explicit length of 9 makes the array take every byte of the literal, the zero byte
    // included, rather than stopping at the first zero.
    const QByteArray unreadable("\xff\xfeG0 \x00Z1", 9);
    // The macros folder may not exist yet, and QFile::open does not create folders.
    ASSERT_TRUE(QDir().mkpath(manager->MachineMacrosPath()));
    {
        QFile f(MacroFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(unreadable), unreadable.size());
    }
    // A null QString leaves the file exactly as written above.
    EXPECT_TRUE(actions->ApplyControllerSettings(edited, messages, QString()));
    EXPECT_EQ(FileBytes(MacroFile()), unreadable);
    EXPECT_TRUE(actions->ApplyControllerSettings(edited, messages, QStringLiteral("M30")));
    EXPECT_EQ(FileBytes(MacroFile()), QByteArray("M30"));
    // QLatin1String("") gives an empty but not null string, so the file is truncated to zero
    // bytes.
    EXPECT_TRUE(actions->ApplyControllerSettings(edited, messages, QLatin1String("")));
    EXPECT_EQ(FileBytes(MacroFile()), QByteArray());
}
