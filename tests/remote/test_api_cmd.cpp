// The "cmd" group against the central manager and the emulated board: each command's
// checks in order, the compile flag around compilations, the long commands, the paths a
// client may load and save, and the continuous jog of a connection that goes away.

#include "ApiServerFixture.h"

#include "osAPIRequests.h"
#include "osControllerSettings.h"
#include "osIGCodeEditor.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "ZcBoardLog.h"
#include "ZcFullDisk.h"
#include "ZcLogCapture.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>

using apitest::ApiMachineTest;
using apitest::OffMainThread;
using apitest::TClient;

namespace {

const std::string kTrue = "{\"res\":true}\r\n";
const std::string kFalse = "{\"res\":false}\r\n";
const std::string kNull = "{\"res\":null}\r\n";

class ApiCmdTest : public ApiMachineTest {
public:
    void SetUp() override {
        ApiMachineTest::SetUp();
        if (HasFatalFailure())
            return;
        manager->SetActiveGCodeEditor(&editor);
        // Who each compilation was asked by, as its begin sees it.
        manager->SetOnCompileBegin([this](TProjectManager* Sender, TCompileMode Mode) {
            compiles.push_back(Mode);
            originAtCompile.push_back(Sender->CompileOrigin());
        });
    }
    void TearDown() override {
        if (manager) {
            manager->SetOnCompileBegin(nullptr);
            manager->SetActiveGCodeEditor(nullptr);
        }
        ApiMachineTest::TearDown();
    }
    // Runs the long commands queued on the main thread.
    void RunQueued() { QCoreApplication::processEvents(); }
    // Text in the editor, analysed through the API; the queries read the record of a
    // machine cycle after the compilation.
    void AnalyseThroughTheAPI(const QString& Text) {
        editor.SetText(Text);
        ASSERT_EQ(Ask(R"({"cmd":"program.analysis"})"
                      "\n"),
                  kTrue);
        RunQueued();
        ASSERT_TRUE(zctest::WaitUntil([&] { return !compiles.empty() && !manager->InCompiling(); }));
        manager->UpdateTimerTick();
    }

    apitest::TTestEditor editor;
    std::vector<TCompileMode> compiles;
    std::vector<TCommandOrigin> originAtCompile;
};

TEST_F(ApiCmdTest, EachCommandsChecksComeFirstAndCompileNothing) {
    editor.SetText(QStringLiteral("G0 X1\r\nM30"));
    struct Case {
        const char* what;
        std::string request;
        std::string reply;
        bool editorPresent;
        bool editorEnabled;
    };
    // clang-format off
    const Case cases[] = {
        {"line 0",               R"({"cmd":"cnc.start.from.line","line":0})",        kFalse, true, true},
        {"point 0",              R"({"cmd":"cnc.start.from.point","point":0})",      kFalse, true, true},
        {"resume line 0",        R"({"cmd":"cnc.resume.from.line","line":0})",       kFalse, true, true},
        {"resume point -1",      R"({"cmd":"cnc.resume.from.point","point":-1})",    kFalse, true, true},
        {"blank MDI",            R"({"cmd":"cnc.mdi.command","command":"  \t "})",   kFalse, true, true},
        {"cannot resume",        R"({"cmd":"cnc.resume"})",                          kFalse, true, true},
        {"cannot resume, line",  R"({"cmd":"cnc.resume","line":5})",                 kFalse, true, true},
        {"no editor: clear",     R"({"cmd":"program.gcode.clear"})",                 kFalse, false, true},
        {"no editor: analysis",  R"({"cmd":"program.analysis"})",                    kFalse, false, true},
        {"disabled: set text",   R"({"cmd":"program.gcode.set.text","text":"G0"})",  kFalse, true, false},
        {"disabled: add text",   R"({"cmd":"program.gcode.add.text","text":"G0"})",  kFalse, true, false},
        {"disabled: new",        R"({"cmd":"program.new"})",                         kFalse, true, false},
        {"blank text",           R"({"cmd":"program.gcode.set.text","text":"   "})", kFalse, true, true},
        {"no mask",              R"({"cmd":"cnc.homing"})",                          kNull,  true, true},
        {"mask as text",         R"({"cmd":"cnc.homing","axes.mask":"7"})",          kNull,  true, true},
        {"fractional line",      R"({"cmd":"cnc.start.from.line","line":1.5})",      kNull,  true, true},
        {"line past 32 bits",    R"({"cmd":"cnc.start.from.line","line":4294967296})", kNull, true, true},
        {"no MDI text",          R"({"cmd":"cnc.mdi.command"})",                     kNull,  true, true},
        {"jog ordinal 13",       R"({"cmd":"cnc.jog.command","command":13})",        kFalse, true, true},
        {"jog ordinal -1",       R"({"cmd":"cnc.jog.command","command":-1})",        kFalse, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager->SetActiveGCodeEditor(c.editorPresent ? &editor : nullptr);
        editor.SetEnabled(c.editorEnabled);
        compiles.clear();
        board().ClearLog();
        EXPECT_EQ(Ask(c.request + "\n"), c.reply);
        RunQueued();
        EXPECT_TRUE(compiles.empty());
        EXPECT_TRUE(CommandWrites().empty());
        EXPECT_EQ(editor.GetText(), QStringLiteral("G0 X1\r\nM30"));
    }
}

// A client's compilations are the client's (no window, no busy view); the operator's
// next one is his again, whatever the client's last one did.
TEST_F(ApiCmdTest, CompilingCommandsCompileAsTheClientsAndLeaveNothingBehind) {
    editor.SetText(QStringLiteral("G21 G90\r\nG1 X2 F600\r\nM2"));
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    EXPECT_EQ(Ask(R"({"cmd":"cnc.start"})"
                  "\n"),
              kTrue);
    // A start that fails in its compilation too.
    editor.SetText(QStringLiteral("G1 X2 F600 Q\r\nM2"));
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    EXPECT_EQ(Ask(R"({"cmd":"cnc.start.from.line","line":1})"
                  "\n"),
              kFalse);
    EXPECT_EQ(compiles, (std::vector<TCompileMode>{cmmd_Program, cmmd_ProgramFromLine}));
    EXPECT_EQ(originAtCompile, std::vector<TCommandOrigin>(2, TCommandOrigin::Client));

    originAtCompile.clear();
    EXPECT_FALSE(manager->ExecuteProgramAnalysis());
    EXPECT_EQ(originAtCompile, std::vector<TCommandOrigin>{TCommandOrigin::Operator});
}

// A start whose program ("board.ngc") or resume data ("board.xci") cannot be written:
// nothing starts, the message line ("compile.info" too) and the log name the file and
// why, in place of "Saving g-code file...". The operator's start shows it in a window as
// well; a client's never opens one. With room again the same start goes.
TEST_F(ApiCmdTest, AStartThatCannotSaveItsFilesSaysWhichFileAndWhyAndStartsNothing) {
    TProjectManager& pm = *manager->ProjectManager();
    const QString input = pm.GCodeInputFileName();
    const QString resumeData = pm.CompileInfoFileName();
    const QString run = QFileInfo(input).absolutePath();
    enum TFault { fFullDisk, fReadOnlyRun, fResumeDataIsAFolder };
    struct Case {
        const char* what;
        TFault fault;
        bool analysedFirst; // the start takes the analysis as it is: only "board.xci" is written
        std::string request;
        std::function<bool()> operatorStart;
        QString file;
        QString why;
    };
    const auto start = [this] { return manager->ExecuteProgram(); };
    const auto fromLine = [this] { return manager->ExecuteProgramFromLine(1); };
    std::vector<Case> cases = {
        {"program, full disk", fFullDisk, false, R"({"cmd":"cnc.start"})", start, input,
         QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"resume data after an analysis, full disk", fFullDisk, true, R"({"cmd":"cnc.start"})", start,
         resumeData, QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"resume data, a folder in its place", fResumeDataIsAFolder, false,
         R"({"cmd":"cnc.start.from.line","line":1})", fromLine, resumeData,
         QStringLiteral("not a regular file")},
    };
    // Folder permissions do not hold for root.
    if (geteuid() != 0)
        cases.push_back({"program, read-only run folder", fReadOnlyRun, false, R"({"cmd":"cnc.start"})",
                         start, input, QString::fromLocal8Bit(std::strerror(EACCES))});
    const QString program =
        QStringLiteral("G21 G90\r\nG1 X2 F600\r\nG1 X0\r\n").repeated(20) + QStringLiteral("M2");
    for (const Case& c : cases) {
        for (const TCommandOrigin origin : {TCommandOrigin::Client, TCommandOrigin::Operator}) {
            SCOPED_TRACE(std::string(c.what) +
                         (origin == TCommandOrigin::Client ? ", client" : ", operator"));
            editor.SetText(program);
            ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
            if (c.analysedFirst) {
                ASSERT_TRUE(manager->ExecuteProgramAnalysis());
                ASSERT_NO_FATAL_FAILURE(Settle());
            }
            board().ClearLog();
            const size_t asked = seam->Asked().size();
            if (origin == TCommandOrigin::Operator)
                seam->Expect(0, QStringLiteral("File not saved"));
            TZcLogCapture log;
            bool started = true;
            {
                std::optional<zctest::TFullDisk> disk;
                if (c.fault == fFullDisk)
                    disk.emplace(100);
                if (c.fault == fReadOnlyRun)
                    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                if (c.fault == fResumeDataIsAFolder) {
                    QFile::remove(resumeData);
                    ASSERT_TRUE(QDir().mkpath(resumeData));
                }
                started =
                    origin == TCommandOrigin::Client ? Ask(c.request + "\n") == kTrue : c.operatorStart();
                if (c.fault == fReadOnlyRun)
                    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
                if (c.fault == fResumeDataIsAFolder) {
                    ASSERT_TRUE(QDir(resumeData).removeRecursively());
                }
            }
            EXPECT_FALSE(started);
            EXPECT_TRUE(CommandWrites().empty()) << "the board was told to start";
            // The operator's notice follows the answer; a client's start has none to come.
            ASSERT_TRUE(zctest::WaitUntil([&] {
                RunQueued();
                return seam->Pending() == 0;
            }));
            ASSERT_NO_FATAL_FAILURE(Settle());
            RunQueued();
            ASSERT_EQ(seam->Asked().size(), asked + (origin == TCommandOrigin::Operator ? 1 : 0));
            if (origin == TCommandOrigin::Operator) {
                const QString notice = seam->Asked().back().Content;
                EXPECT_TRUE(notice.contains(c.file) && notice.contains(c.why)) << notice.toStdString();
            }
            const QJsonObject info =
                QJsonDocument::fromJson(QByteArray::fromStdString(Ask(R"({"get":"compile.info"})"
                                                                      "\n")))
                    .object()
                    .value(QLatin1String("res"))
                    .toObject();
            const QString message = info.value(QLatin1String("message")).toString();
            EXPECT_TRUE(message.contains(c.file) && message.contains(c.why)) << message.toStdString();
            bool logged = false;
            for (const TZcLogLine& line : log.Of(QStringLiteral("zc.programs"), QtWarningMsg))
                logged = logged || line.Text.contains(c.file);
            EXPECT_TRUE(logged) << "the log names the file";

            // With room again the same start goes, its resume data on disk.
            board().ClearLog();
            EXPECT_TRUE(origin == TCommandOrigin::Client ? Ask(c.request + "\n") == kTrue
                                                         : c.operatorStart());
            EXPECT_FALSE(CommandWrites().empty());
            EXPECT_TRUE(QFileInfo(resumeData).isFile());
            ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
        }
    }
}

TEST_F(ApiCmdTest, HomingTakesTheLowEightBitsOfTheMask) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    board().ClearLog();
    EXPECT_EQ(Ask(R"({"cmd":"cnc.homing","axes.mask":263})"
                  "\n"),
              kTrue);
    EXPECT_EQ(CommandWrites(), (std::vector<TBoardWrite>{{"INTFMON.StartHoming", 7, 1, 0}}));
}

TEST_F(ApiCmdTest, AnalysisSetsTheToolPathModeAndRunsAfterTheReply) {
    editor.SetText(QStringLiteral("G21 G90\r\nG1 X2 F600\r\nM2"));
    manager->SetToolPathMode(tpmd_ModelTool);
    EXPECT_EQ(Ask(R"({"cmd":"program.analysis","mode":" RV "})"
                  "\n"),
              kTrue);
    EXPECT_EQ(manager->ToolPathMode(), tpmd_RealVelocity);
    ASSERT_TRUE(zctest::WaitUntil([&] { return !compiles.empty(); }));
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_ProgramForAnalysis});
    EXPECT_EQ(originAtCompile, std::vector<TCommandOrigin>{TCommandOrigin::Client});

    compiles.clear();
    EXPECT_EQ(Ask(R"({"cmd":"program.analysis","mode":"xx"})"
                  "\n"),
              kTrue);
    EXPECT_EQ(manager->ToolPathMode(), tpmd_RealVelocity);
    ASSERT_TRUE(zctest::WaitUntil([&] { return !compiles.empty(); }));
    EXPECT_EQ(compiles, std::vector<TCompileMode>{cmmd_ProgramForAnalysis});
}

TEST_F(ApiCmdTest, EditorTextsKeepCharactersBeyondAscii) {
    // "°" and "é" arrive as UTF-8; an invalid byte reads "?".
    EXPECT_EQ(Ask("{\"cmd\":\"program.gcode.set.text\",\"text\":\"  G0 X1 (90\xc2\xb0 caf\xc3\xa9) \"}\n"),
              kTrue);
    EXPECT_EQ(editor.GetText(), QString::fromUtf8("G0 X1 (90\u00b0 caf\u00e9)"));
    EXPECT_EQ(Ask("{\"cmd\":\"program.gcode.add.text\",\"text\":\"(bad \xff)\"}\n"), kTrue);
    EXPECT_EQ(editor.GetText(), QString::fromUtf8("G0 X1 (90\u00b0 caf\u00e9)\n(bad ?)"));
    EXPECT_EQ(Ask(R"({"cmd":"program.gcode.clear"})"
                  "\n"),
              kTrue);
    EXPECT_EQ(editor.GetText(), QString());
}

TEST_F(ApiCmdTest, LoadAndSaveTakeOnlyProgramFiles) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("programs"));
    zctest::WriteFileBytes(dir + "/part.ngc", "G0 X1\r\nM30\r\n");
    zctest::WriteFileBytes(dir + "/PART2.NGC", "G0 X2\r\nM30\r\n");
    zctest::WriteFileBytes(dir + "/run.sh", "echo\n");
    ASSERT_TRUE(QFile::link(dir + "/run.sh", dir + "/link.ngc"));
    ASSERT_TRUE(QFile::link(dir + "/part.ngc", dir + "/good-link.nc"));
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.ngc"));
    ASSERT_TRUE(QDir().mkpath(dir + "/folder2"));
    zctest::WriteFileBytes(dir + "/notes", "keep\n");
    // The longest name a folder takes (255 bytes), and one byte more.
    const QString longest = QString(251, QLatin1Char('a')) + QStringLiteral(".ngc");
    const QString tooLong = QString(252, QLatin1Char('b')) + QStringLiteral(".ngc");
    zctest::WriteFileBytes(dir + "/" + longest, "G0 X3\r\nM30\r\n");
    const QDir cwd = QDir::current();
    struct Case {
        const char* what;
        std::string command;
        QString name;
        std::string reply;
    };
    // clang-format off
    const Case cases[] = {
        {"load relative",         "program.load", cwd.relativeFilePath(dir + "/part.ngc"), kFalse},
        {"load .sh",              "program.load", dir + "/run.sh",            kFalse},
        {"load link to .sh",      "program.load", dir + "/link.ngc",          kFalse},
        {"load folder",           "program.load", dir + "/folder.ngc",        kFalse},
        {"load missing",          "program.load", dir + "/none.ngc",          kFalse},
        {"load missing folder",   "program.load", dir + "/none/part.ngc",     kFalse},
        {"load .NGC",             "program.load", dir + "/PART2.NGC",         kTrue},
        {"load link to .ngc",     "program.load", dir + "/good-link.nc",      kFalse},
        {"save relative",         "program.save", QStringLiteral("out.ngc"),  kFalse},
        {"save .sh",              "program.save", dir + "/out.sh",            kFalse},
        {"save over link to .sh", "program.save", dir + "/link.ngc",          kFalse},
        {"save over link to .ngc","program.save", dir + "/good-link.nc",      kFalse},
        {"save folder",           "program.save", dir + "/folder.ngc",        kFalse},
        {"save missing folder",   "program.save", dir + "/none/out.ngc",      kFalse},
        {"save .NGC",             "program.save", dir + "/OUT.NGC",           kTrue},
        {"save without extension","program.save", dir + "/plain",             kTrue},
        {"save device, no ext.",  "program.save", QStringLiteral("/dev/null"), kFalse},
        {"save folder, no ext.",  "program.save", dir + "/folder2",           kFalse},
        // A name without extension names the file to make with ".ngc": the file of that
        // very name is never written.
        {"save a file's name, no ext.", "program.save", dir + "/notes",       kTrue},
        {"load a 255-byte name",  "program.load", dir + "/" + longest,        kTrue},
        {"save a 255-byte name",  "program.save", dir + "/" + longest,        kTrue},
        {"save a 256-byte name",  "program.save", dir + "/" + tooLong,        kFalse},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor.SetText(QStringLiteral("G0 X9\r\nM30\r\n"));
        const std::string request =
            "{\"cmd\":\"" + c.command + "\",\"name\":\"" + c.name.toStdString() + "\"}\n";
        EXPECT_EQ(Ask(request), c.reply);
        RunQueued();
    }
    EXPECT_EQ(zctest::ReadFileBytes(dir + "/run.sh"), QByteArray("echo\n"));
    EXPECT_EQ(zctest::ReadFileBytes(dir + "/part.ngc"), QByteArray("G0 X1\r\nM30\r\n"));
    EXPECT_TRUE(QFileInfo(dir + "/OUT.NGC").isFile());
    EXPECT_TRUE(QFileInfo(dir + "/plain.ngc").isFile());
    EXPECT_FALSE(QFileInfo::exists(dir + "/out.sh"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/none"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/null.ngc")));
    EXPECT_FALSE(QFileInfo::exists(dir + "/folder2.ngc"));
    EXPECT_EQ(zctest::ReadFileBytes(dir + "/notes"), QByteArray("keep\n"));
    EXPECT_TRUE(QFileInfo(dir + "/notes.ngc").isFile());
    EXPECT_EQ(zctest::ReadFileBytes(dir + "/" + longest), QByteArray("G0 X9\r\nM30\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/" + tooLong));
    // Nothing is left beside the files written.
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Names as a client writes them in JSON: a control character is refused, never kept in a
// file name; a folder reached through a link is taken by its real name.
TEST_F(ApiCmdTest, NamesWithControlCharactersAreRefused) {
    const QString dir = QFileInfo(zctest::MakeSubDir(QStringLiteral("control"))).canonicalFilePath();
    zctest::WriteFileBytes(dir + QStringLiteral("/a\u0001b.ngc"), "G0 X1\r\nM30\r\n");
    zctest::WriteFileBytes(dir + QStringLiteral("/part.ngc"), "G0 X2\r\nM30\r\n");
    ASSERT_TRUE(QFile::link(dir, dir + QStringLiteral("-folder-link")));
    const std::string d = dir.toStdString();
    struct Case {
        const char* what;
        std::string request;
        std::string reply;
    };
    // clang-format off
    const Case cases[] = {
        {"save with \\u0001",      R"({"cmd":"program.save","name":")" + d + R"(/c\u0001d.ngc"})", kFalse},
        {"save with a tab",        R"({"cmd":"program.save","name":")" + d + R"(/c\td.ngc"})",     kFalse},
        {"save with \\u007f",      R"({"cmd":"program.save","name":")" + d + R"(/c\u007fd.ngc"})", kFalse},
        {"save with \\u0085",      R"({"cmd":"program.save","name":")" + d + R"(/c\u0085d.ngc"})", kFalse},
        {"load with \\u0001",      R"({"cmd":"program.load","name":")" + d + R"(/a\u0001b.ngc"})", kFalse},
        {"save in a linked folder",R"({"cmd":"program.save","name":")" + d + R"(-folder-link/out.ngc"})", kTrue},
    };
    // clang-format on
    editor.SetText(QStringLiteral("G0 X9\r\nM30\r\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(c.request + "\n"), c.reply);
        RunQueued();
    }
    EXPECT_TRUE(compiles.empty()) << "nothing was loaded";
    EXPECT_EQ(
        QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name),
        (QStringList{QStringLiteral("a\u0001b.ngc"), QStringLiteral("out.ngc"), QStringLiteral("part.ngc")}));
    EXPECT_EQ(manager->ProjectManager()->FileName(), dir + QStringLiteral("/out.ngc"));
}

// A save that leaves no file says so: the reply is the save's own result.
TEST_F(ApiCmdTest, ASaveThatWritesNothingAnswersFalse) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("unsaved"));
    const QString kept = zctest::WriteFileBytes(dir + "/kept.ngc", "G0 X1\r\nM30\r\n");
    const auto save = [&](const QString& name) {
        return Ask("{\"cmd\":\"program.save\",\"name\":\"" + name.toStdString() + "\"}\n");
    };
    // A pasted emoji: Windows-1252 has no byte for it.
    editor.SetText(QString::fromUtf8("G0 X2 (ok \xF0\x9F\x98\x80)\r\nM30\r\n"));
    EXPECT_EQ(save(dir + "/emoji.ngc"), kFalse);
    EXPECT_FALSE(QFileInfo::exists(dir + "/emoji.ngc"));
    EXPECT_TRUE(manager->ProjectManager()->SaveError().contains(QStringLiteral("U+1F600")));

    editor.SetText(QStringLiteral("G0 X3\r\n").repeated(300));
    {
        zctest::TFullDisk disk(100);
        EXPECT_EQ(save(kept), kFalse);
    }
    EXPECT_EQ(zctest::ReadFileBytes(kept), QByteArray("G0 X1\r\nM30\r\n"));
    EXPECT_EQ(save(kept), kTrue);
    EXPECT_EQ(zctest::ReadFileBytes(kept), QStringLiteral("G0 X3\r\n").repeated(300).toLatin1());
}

// The load is queued after its reply: a local process may swap the checked file for a
// link before the work runs. The work checks the name again and never reads through a
// link; a save never writes through one. Names the operator gives still follow their
// links.
TEST_F(ApiCmdTest, AProgramFileSwappedForALinkAfterItsCheckIsNeitherReadNorWritten) {
    const QString dir = QFileInfo(zctest::MakeSubDir(QStringLiteral("swapped"))).canonicalFilePath();
    const QString part = zctest::WriteFileBytes(dir + "/part.ngc", "G0 X1\r\nM30\r\n");
    const QString secret = zctest::WriteFileBytes(dir + "/profile", "export A=1\n");
    const TAPIRequestInfo* load = FindAPIRequest(apig_Cmd, QStringLiteral("program.load"));
    ASSERT_NE(load, nullptr);
    const auto askLoad = [&](const QString& name) {
        TAPIArguments args(*manager);
        args.Values.push_back(name);
        return load->Handler(args);
    };
    const auto swapForLink = [&](const QString& name) {
        ASSERT_TRUE(QFile::remove(name));
        ASSERT_TRUE(QFile::link(secret, name));
    };

    editor.SetText(QStringLiteral("G0 X5\r\nM30\r\n"));
    {
        TZcLogCapture log;
        EXPECT_EQ(askLoad(part), QByteArray("{\"res\":true}"));
        swapForLink(part);
        RunQueued();
        EXPECT_EQ(editor.GetText(), QStringLiteral("G0 X5\r\nM30\r\n"));
        EXPECT_TRUE(compiles.empty());
        EXPECT_EQ(log.Of(QStringLiteral("zc.remote"), QtWarningMsg).size(), 1u);
    }

    // The save checks right before it writes: a name that has become a link is refused.
    zctest::WriteFileBytes(dir + "/out.ngc", "G0 X2\r\n");
    swapForLink(dir + "/out.ngc");
    EXPECT_FALSE(manager->ProjectFileSave(dir + "/out.ngc", TLinkRule::Refuse));
    EXPECT_EQ(zctest::ReadFileBytes(secret), QByteArray("export A=1\n"));
    EXPECT_TRUE(QFileInfo(dir + "/out.ngc").isSymLink());

    // A link to a program file is refused as well: neither read nor written through.
    const QString target = zctest::WriteFileBytes(dir + "/target.ngc", "G0 X3\r\nM30\r\n");
    ASSERT_TRUE(QFile::link(target, dir + "/good-link.ngc"));
    EXPECT_EQ(askLoad(dir + "/good-link.ngc"), QByteArray("{\"res\":false}"));
    RunQueued();
    EXPECT_TRUE(compiles.empty());
    editor.SetText(QStringLiteral("G0 X4\r\nM30\r\n"));
    EXPECT_EQ(Ask("{\"cmd\":\"program.save\",\"name\":\"" + (dir + "/good-link.ngc").toStdString() + "\"}\n"),
              kFalse);
    EXPECT_EQ(zctest::ReadFileBytes(target), QByteArray("G0 X3\r\nM30\r\n"));
    EXPECT_TRUE(QFileInfo(dir + "/good-link.ngc").isSymLink());

    // The operator's own save through his link writes its target.
    editor.SetText(QStringLiteral("G0 X6\r\nM30\r\n"));
    EXPECT_TRUE(manager->ProjectFileSave(dir + "/good-link.ngc"));
    EXPECT_EQ(zctest::ReadFileBytes(target), QByteArray("G0 X6\r\nM30\r\n"));
    EXPECT_TRUE(QFileInfo(dir + "/good-link.ngc").isSymLink());
}

TEST_F(ApiCmdTest, AFileNameWithAccentsIsLoaded) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("accents"));
    const QString name = dir + QString::fromUtf8("/caf\u00e9 90\u00b0.ngc");
    zctest::WriteFileBytes(name, "G0 X1\r\nM30\r\n");
    const std::string request = "{\"cmd\":\"program.load\",\"name\":\"" + name.toStdString() + "\"}\n";
    ASSERT_EQ(Ask(request), kTrue);
    ASSERT_TRUE(zctest::WaitUntil([&] { return !compiles.empty() && !manager->InProjectFileLoad(); }));
    EXPECT_EQ(manager->ProjectManager()->FileName(), name);
    EXPECT_EQ(editor.GetText(), QStringLiteral("G0 X1\r\nM30\r\n"));
}

// The same statistics read in inches: lengths with 4 decimals, joint extents of X to Z
// with 3, A in degrees (the path holds it to a thousandth), the tools by number.
TEST_F(ApiCmdTest, MachiningInfoInInchesAfterAnAnalysisWithTwoTools) {
    manager->ProgramSettings()->UnitsMode = unmdINCH;
    // A rotary A axis; tools changed without a macro.
    manager->ControllerSettings()->SetValueByName(std::string_view("AAxisType"), 3);
    manager->ControllerSettings()->SetValueByName(std::string_view("ToolChangeType"), 2);
    for (int32_t id : {1, 2}) {
        const int32_t row = manager->NGCTools()->Add();
        manager->NGCTools()->SetToolID(row, id);
        manager->NGCTools()->SetDiameter(row, 6);
    }
    ASSERT_NO_FATAL_FAILURE(
        AnalyseThroughTheAPI(QStringLiteral("G21 G90 G17\r\nT2 M6\r\nG0 X0 Y0 Z5 A0\r\nG1 X25.4 F600\r\n"
                                            "T1 M6\r\nG1 Y50.8 A12.34567\r\nG0 Z10\r\nM30\r\n")));
    const std::string info = Ask("{\"get\":\"machining.info\"}\n");
    // Tool 2 cut 1 in and went down 5 mm; tool 1 cut 2 in and went up 5 mm.
    EXPECT_NE(info.find("\"tool.path\":{\"in.fast\":0.3937,\"in.feed\":3.0,\"total.path\":3.3937,"),
              std::string::npos)
        << info;
    // In tool number order, not in the order of use.
    EXPECT_NE(info.find("\"used.tool\":[{\"id\":1,\"in.fast\":0.1969,\"in.feed\":2.0},"
                        "{\"id\":2,\"in.fast\":0.1969,\"in.feed\":1.0}]"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("\"joints.in.fast\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":0.0,\"min.a\":0.0,"
                        "\"min.b\":0.0,\"min.c\":0.0,\"max.x\":1.0,\"max.y\":2.0,\"max.z\":0.394,"
                        "\"max.a\":12.346,"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("\"joints.in.feed\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":0.197,"),
              std::string::npos)
        << info;
}

// The statistics after an analysis, and an error in a macro file whose name has an accent:
// "compile.info" writes it with \u escapes.
TEST_F(ApiCmdTest, AnalysisFillsMachiningInfoAndCompileInfoNamesTheFile) {
    manager->ProgramSettings()->UnitsMode = unmdMM;
    ASSERT_NO_FATAL_FAILURE(AnalyseThroughTheAPI(
        QStringLiteral("G21 G90 G17\r\nG0 X0 Y0 Z5\r\nG1 X30 F600\r\nG1 Y40\r\nG0 Z10\r\nM30\r\n")));
    const std::string info = Ask("{\"get\":\"machining.info\"}\n");
    // Feed: 30 along X, 40 along Y; fast: 5 down to Z5 then 5 up to Z10.
    EXPECT_NE(info.find("\"tool.path\":{\"in.fast\":10.0,\"in.feed\":70.0,\"total.path\":80.0,"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("\"tcp.extents.in.feed\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":5.0,\"max.x\":30.0,"
                        "\"max.y\":40.0,\"max.z\":5.0,\"length.x\":30.0,\"length.y\":40.0,\"length.z\":0.0}"),
              std::string::npos)
        << info;
    const std::string done = Ask("{\"get\":\"compile.info\"}\n");
    EXPECT_EQ(done.rfind("{\"res\":{\"code\":0,", 0), 0u) << done;

    const QString dir = manager->MachineMacrosPath();
    const QString macro = dir + QString::fromUtf8("caf\u00e9.ngc");
    zctest::WriteFileBytes(macro, "G1 X1 F100\r\nG1 X Y2\r\nM99\r\n");
    compiles.clear();
    editor.SetText(QString::fromUtf8("G21 G90\r\nG65 P\"caf\u00e9.ngc\"\r\nM30\r\n"));
    ASSERT_EQ(Ask(R"({"cmd":"program.analysis"})"
                  "\n"),
              kTrue);
    RunQueued();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !compiles.empty() && !manager->InCompiling(); }));
    // The queries read the record of a machine cycle after the compilation.
    manager->UpdateTimerTick();
    const std::string failed = Ask("{\"get\":\"compile.info\"}\n");
    // The message names the macro file; the file members stay empty (the compiler's
    // messages carry the file in their text).
    EXPECT_NE(failed.find(
                  "\"file.line\":0,\"file.name\":\"\",\"message\":\"[E0012] in line 2 (caf\\u00e9, line 2)"),
              std::string::npos)
        << failed;
    EXPECT_EQ(failed.find("\"code\":0,"), std::string::npos) << failed;
}

TEST_F(ApiCmdTest, TheJogOfAClosedConnectionIsReleased) {
    // A board that takes jog commands.
    TBoardImage b;
    b.jogStatus = 1;
    ASSERT_NO_FATAL_FAILURE(SetBoard(b));
    TJogManager& jog = *manager->JogManager();
    // The jog bits of the output area's word 1 (bit 1: X forward), as the board took them.
    const auto jogBits = [&] {
        const std::vector<int32_t> words = zctest::ElementWritten(board().Log(), "INTFMON.MonitorI", 2);
        return words.empty() ? -1 : int(uint32_t(words.back()) & 0xFFF);
    };
    board().ClearLog();
    TClient client;
    ASSERT_TRUE(OffMainThread([&] { return client.Connect(port); }));
    ASSERT_EQ(OffMainThread([&] {
                  return client.Exchange(R"({"cmd":"cnc.jog.command","command":2})"
                                         "\n");
              }),
              kTrue);
    EXPECT_TRUE(jog.JogCommands().test(jgcmXFw));
    EXPECT_TRUE(zctest::WaitUntil([&] { return jogBits() == 0x2; })) << "the board saw the jog";
    client.Close();
    EXPECT_TRUE(zctest::WaitUntil([&] { return jog.JogCommands().none(); }));
    EXPECT_TRUE(zctest::WaitUntil([&] { return jogBits() == 0; })) << "the board saw the release";
}

} // namespace
