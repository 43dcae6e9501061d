// The manager and its project manager: made at start-up with the compile information
// of the run folder, the program text kept in the active editor, and the continue
// and resume tests driven by the board's monitor words.

#include "ManagerFixture.h"

#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osIGCodeEditor.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osToolPathManager.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

namespace {

// Stands in for the active editor: the text lives in a plain field that the tests read and write
// directly to play the operator's edits, and emptiness is judged by TextIsEmpty on that same
// field.
class TestEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

// Gives the CRC that a compilation with these four hashes yields, built the same way the project
// manager's hashes are. SetBoard puts it in the monitor so that the board's file and the last
// compilation match; a case that changes it by one makes them differ.
uint32_t CRCOf(uint32_t ngc, uint32_t par, uint32_t tol, uint32_t stp) {
    TCompileHashes h;
    h.Init(ngc, par, tol, stp);
    h.CalculateCRC();
    return h.CRC;
}

class ManagerProjectTest : public ManagerBoardTest {
public:
    // Nothing more is done when the base fixture failed, so pm stays null. Otherwise the fixture's
    // editor becomes the active one, and Load, SaveToFile and the continue checks see its text.
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        pm = manager->ProjectManager();
        manager->SetActiveGCodeEditor(&editor);
    }
    void TearDown() override {
        // Unregisters the editor before the base tear-down runs, so the manager no longer points
        // at this fixture's member while it is taken down.
        manager->SetActiveGCodeEditor(nullptr);
        ManagerBoardTest::TearDown();
    }
    // The board's monitor words: machine state, file CRC and the continue bit.
    void SetBoard(TStateMachine state, uint32_t fileCRC, bool jobCanContinue) {
        // All 196 words start at zero, and only three are set. The state is stored as its enum
        // value minus two. Bit 16 of word 45 is the continue bit. The CRC goes in as a signed
        // 32-bit value, so a CRC of 0x80000000 is written as -2147483648 and compared back through
        // uint32_t.
        std::vector<double> words(196, 0);
        words[36] = int(state) - 2;
        words[45] = jobCanContinue ? 16 : 0;
        words[49] = int32_t(fileCRC);
        ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", words, 1));
        TKavroDataMonitor& m = *manager->KavroDataMonitor();
        // The monitor reads the board on its own schedule, so the helper waits until all three
        // values show there. Its assertions only end this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            return m.StateMachine() == state && uint32_t(m.FileCRC()) == fileCRC &&
                   m.JobCanContinue() == jobCanContinue;
        }));
    }
    // Used before SetBoard in the continue and resume tests. It turns off the emulator's
    // fillMonitor setting so the words written there are the ones the monitor reads.
    void StopFillingTheMonitor() {
        boardsim::MachineSettings s = board().machine().Settings();
        s.fillMonitor = false;
        board().machine().SetSettings(s);
    }

    // Borrowed from the manager in SetUp; the fixture never frees it.
    TProjectManager* pm = nullptr;
    TestEditor editor;
};

} // namespace

TEST_F(ManagerProjectTest, LoadShowsTheFileInTheActiveEditorAndSaveToFileWritesItBack) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("programs"));
    // The bytes hold two non-ASCII bytes and mixed CRLF and LF line ends. The expectation shows
    // each byte read as one character, with 0x80 becoming the euro sign, and both line ends kept
    // as they were.
    const QByteArray bytes("(tool \xB0 \x80)\r\nG0 X1\nM30");
    zctest::WriteFileBytes(folder + "/in.ngc", bytes);
    pm->Load(folder + "/in.ngc");
    EXPECT_EQ(editor.text, QStringLiteral("(tool \u00B0 \u20AC)\r\nG0 X1\nM30"));
    EXPECT_FALSE(manager->GetActiveGCodeEditorEmpty());
    // The loading notice, then the empty closing message.
    EXPECT_TRUE(manager->LastCompileErrorMessage().isEmpty());
    EXPECT_EQ(manager->LastCompileErrorCode(), 0);

    // The edit is made on the editor's text, and the project is marked modified before saving.
    editor.text += QStringLiteral("\n(edited)");
    pm->SetModified(true);
    // The name is given without an extension and the file is read back as out.ngc. It equals the
    // original bytes plus the edit, so the encoding and the line ends survive the round trip.
    ASSERT_TRUE(pm->SaveToFile(folder + "/out"));
    EXPECT_EQ(zctest::ReadFileBytes(folder + "/out.ngc"), bytes + "\n(edited)");

    // Without an editor the program is empty.
    manager->SetActiveGCodeEditor(nullptr);
    EXPECT_TRUE(manager->GetActiveGCodeEditorEmpty());
}

TEST_F(ManagerProjectTest, CompileEventsReachTheManagersFields) {
    // Between DoCompileBegin and DoCompileEnd the manager reports InCompiling. A message passes
    // its line (17) and code (205) both to the manager's last-error fields and to the data
    // monitor's compiler error fields.
    pm->DoCompileBegin(cmmd_Program);
    EXPECT_TRUE(manager->InCompiling());
    pm->DoCompileMessage(17, 205, QStringLiteral("[E0205] in line 17"));
    EXPECT_EQ(manager->LastCompileErrorCode(), 205);
    EXPECT_EQ(manager->LastCompileErrorCodeLine(), 17);
    EXPECT_EQ(manager->LastCompileErrorMessage(), QStringLiteral("[E0205] in line 17"));
    EXPECT_EQ(manager->KavroDataMonitor()->CompilerErrorCode(), 205);
    EXPECT_EQ(manager->KavroDataMonitor()->CompilerErrorLineNumber(), 17);
    pm->DoCompileEnd(cmmd_Program);
    EXPECT_FALSE(manager->InCompiling());
    // The block transfer and the simulator are the project manager's.
    EXPECT_EQ(manager->TransferManager(), pm->TransferManager());
    EXPECT_EQ(manager->SimulatorManager(), pm->SimulatorManager());
    EXPECT_EQ(manager->KavroDataMonitor()->SimulatorPlayback(),
              static_cast<ISimulatorPlayback*>(pm->SimulatorManager()));
}

// Each case starts from one baseline that allows continuing (pause, matching CRC, continue bit,
// program mode with data, non-empty editor) and breaks one condition. The MDI case shows that an
// empty editor only blocks continuing in program mode.
TEST_F(ManagerProjectTest, CanContinueFollowsTheBoardAndTheLastCompilation) {
    ConnectBoard();
    StopFillingTheMonitor();
    const uint32_t crc = CRCOf(1, 2, 3, 4);
    struct Case {
        const char* what;
        std::function<void()> change;
        TStateMachine state;
        uint32_t fileCRC;
        bool jobCanContinue;
        bool expected;
    };
    const Case cases[] = {
        {"all hold", [] {}, smPause, crc, true, true},
        {"edited", [&] { pm->SetModified(true); }, smPause, crc, true, false},
        {"no data", [&] { pm->CompileInfo().SetHasData(false); }, smPause, crc, true, false},
        {"no mode", [&] { pm->CompileInfo().Arguments().Mode = cmmd_None; }, smPause, crc, true, false},
        {"program, empty editor", [&] { editor.text.clear(); }, smPause, crc, true, false},
        {"MDI, empty editor",
         [&] {
             editor.text.clear();
             pm->CompileInfo().Arguments().Mode = cmmd_MDI;
         },
         smPause, crc, true, true},
        {"idle", [] {}, smIdle, crc, true, false},
        {"other file", [] {}, smPause, crc + 1, true, false},
        {"no continue bit", [] {}, smPause, crc, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear, followed by the baseline values, keeps one case's change from carrying into the
        // next.
        pm->Clear();
        editor.text = QStringLiteral("G0 X1");
        pm->CompileInfo().Arguments().Mode = cmmd_Program;
        pm->CompileInfo().SetHasData(true);
        // Hashes 1, 2, 3, 4 are the ones crc was made from, so the board's file CRC matches unless
        // a case overrides it.
        pm->CompileInfo().Hashes().Init(1, 2, 3, 4);
        c.change();
        ASSERT_NO_FATAL_FAILURE(SetBoard(c.state, c.fileCRC, c.jobCanContinue));
        EXPECT_EQ(pm->CanContinue(), c.expected);
    }
}

// The resume check uses the backup of the stopped job. The current compilation's hashes share only
// the first value (7) with the backup, and the baseline still resumes. Changing that first value
// to 8 blocks it, so only that value of the current compilation is seen to matter here. The
// continue bit stays off in every case.
TEST_F(ManagerProjectTest, CanResumeFollowsTheBoardAndTheStoppedJob) {
    ConnectBoard();
    StopFillingTheMonitor();
    const uint32_t crc = CRCOf(7, 2, 3, 4);
    struct Case {
        const char* what;
        std::function<void()> change;
        TStateMachine state;
        uint32_t fileCRC;
        bool expected;
    };
    const Case cases[] = {
        {"all hold", [] {}, smIdle, crc, true},
        {"resume from a line",
         [&] { pm->CompileInfoBackup().Arguments().Mode = cmmd_ProgramForResumeFromLine; }, smIdle, crc,
         true},
        {"edited", [&] { pm->SetModified(true); }, smIdle, crc, false},
        {"no stopped job", [&] { pm->CompileInfoBackup().SetHasData(false); }, smIdle, crc, false},
        {"empty editor", [&] { editor.text.clear(); }, smIdle, crc, false},
        {"paused", [] {}, smPause, crc, false},
        {"block delete changed",
         [&] {
             // Makes the current block-delete setting differ from the one stored with the stopped
             // job.
             manager->ProgramSettings()->BlockDelete = !pm->CompileInfoBackup().ProgramSettings().BlockDelete;
         },
         smIdle, crc, false},
        {"MDI job", [&] { pm->CompileInfoBackup().Arguments().Mode = cmmd_MDI; }, smIdle, crc, false},
        {"analysis job", [&] { pm->CompileInfoBackup().Arguments().Mode = cmmd_ProgramForAnalysis; }, smIdle,
         crc, false},
        {"other program text", [&] { pm->CompileInfo().Hashes().Init(8, 2, 3, 4); }, smIdle, crc, false},
        {"other file on the board", [] {}, smIdle, crc ^ 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pm->Clear();
        editor.text = QStringLiteral("G0 X1\nM30");
        // Copies the stopped job's block-delete setting, so the baseline has no difference there.
        manager->ProgramSettings()->BlockDelete = pm->CompileInfoBackup().ProgramSettings().BlockDelete;
        pm->CompileInfo().Hashes().Init(7, 9, 9, 9);
        pm->CompileInfoBackup().Arguments().Mode = cmmd_Program;
        pm->CompileInfoBackup().SetHasData(true);
        pm->CompileInfoBackup().Hashes().Init(7, 2, 3, 4);
        c.change();
        ASSERT_NO_FATAL_FAILURE(SetBoard(c.state, c.fileCRC, false));
        EXPECT_EQ(pm->CanResume(), c.expected);
    }
}

// Start-up runs in two steps. InitAndCheckFolders gives the run path but no project manager yet.
// InitAndCheckModules creates the project manager and reads the board.xci written in between into
// both the current and the backup compile information.
TEST(ManagerStart, TheProjectManagerReadsTheRunFoldersCompileInformationAndNamesTheLibraries) {
    const QString data = zctest::MakeSubDir(QStringLiteral("start-data"));
    // Points the user data at a folder of this test; it is reset at the end so later tests do not
    // use it.
    SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
    zctest::TDialogSeam seam;
    {
        TCNCManager manager;
        ASSERT_TRUE(manager.InitAndCheckFolders());
        // A stopped job left in the run folder by the last run.
        TCompileInfoManager stopped;
        stopped.Arguments().Mode = cmmd_ProgramForResume;
        stopped.Arguments().Line = 42;
        stopped.SetHasData(true);
        stopped.Hashes().Init(11, 22, 33, 44);
        ASSERT_TRUE(stopped.SaveToFile(manager.MachineRunPath() + "board.xci"));
        EXPECT_EQ(manager.ProjectManager(), nullptr);

        ASSERT_TRUE(manager.InitAndCheckModules());
        TProjectManager* pm = manager.ProjectManager();
        ASSERT_NE(pm, nullptr);
        EXPECT_EQ(pm->CNCManager(), static_cast<ICNCManager*>(&manager));
        // Both copies must hold the saved mode, line and hashes.
        for (const TCompileInfoManager* info : {&pm->CompileInfo(), &pm->CompileInfoBackup()}) {
            EXPECT_TRUE(info->HasData());
            EXPECT_EQ(info->Arguments().Mode, cmmd_ProgramForResume);
            EXPECT_EQ(info->Arguments().Line, 42u);
            EXPECT_EQ(info->Hashes().NGC, 11u);
            EXPECT_EQ(info->Hashes().STP, 44u);
        }
        // The missing libraries were written with their defaults under the project
        // manager's names.
        EXPECT_TRUE(QFileInfo::exists(pm->GCodeToolsFileName()));
        EXPECT_TRUE(QFileInfo::exists(pm->GCodeParametersFileName()));
        // The tools library is placed under the machine path.
        EXPECT_TRUE(pm->GCodeToolsFileName().startsWith(manager.MachinePath()));

        // The driver owns the playback the manager shows, and the tool path is the
        // project manager's own until a 3D view hands over its one.
        ASSERT_NE(pm->Interpolator(), nullptr);
        EXPECT_EQ(pm->SimulatorManager(), &pm->Interpolator()->SimulatorManager());
        ASSERT_NE(pm->ToolPathManager(), nullptr);
        EXPECT_TRUE(pm->ToolPathManagerIsDummy());
        // One rapid move and one feed move from 0 to 10 give the tool path vertices.
        // DetachActivities(true) must then leave it with no vertices and no info entries.
        pm->ToolPathManager()->AddLine(0, 0, 0, mvmd_Fast, clNone);
        pm->ToolPathManager()->AddLine(10, 0, 0, mvmd_Feed, clNone);
        ASSERT_GT(pm->ToolPathManager()->ToolPathVertexCount(), 0);
        EXPECT_TRUE(manager.DetachActivities(true));
        EXPECT_EQ(pm->ToolPathManager()->ToolPathVertexCount(), 0);
        EXPECT_EQ(pm->ToolPathManager()->ToolPathInfoCount(), 0);
    }
    SetCommandLineArguments(QStringList());
}

// A damaged "board.xci" takes a stopped job's resume data with it: the file is kept
// aside (and so told once, not at every start) and the operator is told which file and
// what was wrong, as for the other files of the machine.
TEST(ManagerStart, ADamagedCompileInformationIsKeptAsideAndTold) {
    // Each case damages a saved file in one way and names the fault text the dialog must contain.
    const struct {
        const char* What;
        std::function<QByteArray(QByteArray)> Damage;
        const char* Fault;
    } cases[] = {
        {"cut short", [](QByteArray b) { return b.left(b.size() / 2); }, "not a readable XML document"},
        {"a newer program's settings",
         [](QByteArray b) {
             // If the saved file lacked this exact attribute, replace would change nothing; the
             // check after the damage catches that.
             return b.replace("<program_settings version=\"10\"", "<program_settings version=\"99\"");
         },
         "version 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString data = zctest::MakeSubDir(QStringLiteral("xci-data"));
        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data});
        TCNCManager manager;
        ASSERT_TRUE(manager.InitAndCheckFolders());
        const QString file = manager.MachineRunPath() + "board.xci";
        TCompileInfoManager stopped;
        stopped.Arguments().Mode = cmmd_ProgramForResume;
        stopped.SetHasData(true);
        ASSERT_TRUE(stopped.SaveToFile(file));
        const QByteArray damaged = c.Damage(zctest::ReadFileBytes(file));
        ASSERT_NE(damaged, zctest::ReadFileBytes(file));
        zctest::WriteFileBytes(file, damaged);

        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Machine Files"));
        ASSERT_TRUE(manager.InitAndCheckModules());
        // After the damaged file, the project starts without resume data.
        EXPECT_FALSE(manager.ProjectManager()->CompileInfo().HasData());
        const QStringList kept =
            QDir(manager.MachineRunPath()).entryList({QStringLiteral("board.xci.damaged-*")});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(zctest::ReadFileBytes(manager.MachineRunPath() + kept[0]), damaged);
        EXPECT_FALSE(QFileInfo::exists(file));
        // A single dialog is shown, and it names the file with ": damaged", the fault and the kept
        // copy's name.
        ASSERT_EQ(seam.Asked().size(), 1u);
        const QString content = seam.Asked()[0].Content;
        EXPECT_TRUE(content.contains(file + QStringLiteral(": damaged"))) << content.toStdString();
        EXPECT_TRUE(content.contains(QLatin1String(c.Fault))) << content.toStdString();
        EXPECT_TRUE(content.contains(kept[0])) << content.toStdString();
        // The activities are detached before the manager goes out of scope at the end of the
        // iteration.
        EXPECT_TRUE(manager.DetachActivities(false));
    }
    SetCommandLineArguments(QStringList());
}

// The work coordinates page's SAVE through the control: only the page's values become the
// run's, the table's file is written and the program compiled with the old origins goes.
TEST_F(ManagerProjectTest, WorkOriginsTakeOnlyTheirValuesWriteTheFileAndDropTheProgram) {
    // Run value 42 for 100 against 7 in the edited copy shows the filter: only 5221 and 5222 are
    // taken. 5221 becomes 12.5, 100 stays 42, and 5222 keeps its value because the copy has the
    // same one.
    TNGCParameters& run = *manager->NGCParameters();
    run.SetValue(100, 42);
    TNGCParameters edited;
    edited.Assign(run);
    edited.SetValue(5221, 12.5);
    edited.SetValue(100, 7); // not one of the origins handed over
    // A rise in this counter is how the tests see the compiled program dropped.
    const uint64_t generation = pm->CompiledDataGeneration();
    QString failure;
    ASSERT_TRUE(manager->ApplyWorkOrigins(edited, {5221, 5222}, failure));
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_DOUBLE_EQ(run.GetValue(5221), 12.5);
    EXPECT_DOUBLE_EQ(run.GetValue(100), 42);
    TNGCParameters saved;
    ASSERT_TRUE(saved.LoadFromFile(pm->GCodeParametersFileName()));
    EXPECT_DOUBLE_EQ(saved.GetValue(5221), 12.5);
    EXPECT_DOUBLE_EQ(saved.GetValue(100), 42);
    EXPECT_GT(pm->CompiledDataGeneration(), generation);
}

// A file that cannot be written is named; the run keeps the origins the board has.
TEST_F(ManagerProjectTest, AnUnwritableParametersFileIsNamedAndTheOriginsStay) {
    const QString file = pm->GCodeParametersFileName();
    QFile::remove(file);
    // A folder at the file's path makes the write fail. The failure text is then that path, while
    // the value (-3) is still in the run's parameters and the compiled program is still dropped.
    ASSERT_TRUE(QDir().mkpath(file)); // a folder where the file goes
    TNGCParameters edited;
    edited.Assign(*manager->NGCParameters());
    edited.SetValue(5223, -3);
    const uint64_t generation = pm->CompiledDataGeneration();
    QString failure;
    EXPECT_FALSE(manager->ApplyWorkOrigins(edited, {5223}, failure));
    EXPECT_EQ(failure, file);
    EXPECT_DOUBLE_EQ(manager->NGCParameters()->GetValue(5223), -3);
    EXPECT_GT(pm->CompiledDataGeneration(), generation);
    // Removes the folder so later tests can write the parameters file again.
    EXPECT_TRUE(QDir(file).removeRecursively());
}

TEST_F(ManagerProjectTest, DefiningTheToolInSpindleDropsTheCompiledProgram) {
    const uint64_t generation = pm->CompiledDataGeneration();
    // Defining the tool in the spindle alone raises the generation counter.
    manager->ToolInSpindleDefined();
    EXPECT_GT(pm->CompiledDataGeneration(), generation);
}
