// The external program launcher: what it starts, with which arguments and where, through
// its seams; and a real script started while the board link is up, which must not hold
// any socket of ours.

#include "LinkTestSupport.h"
#include "ZcTestEnv.h"

#include "osPageHomeFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One StartDetached call as the launcher made it, so a test can compare the program, the argument
// list and the working folder.
struct TStartCall {
    QString Program;
    QStringList Arguments;
    QString WorkingDirectory;
};

// Records what the launcher asks for; starts and opens nothing.
class LauncherSeams {
public:
    // Installs seams that record calls in place of starting processes or opening URLs. Each start
    // reports pid 4242, so a test can tell that the launcher returns the pid it was given.
    LauncherSeams() {
        TExternalProgramSeams seams;
        seams.StartDetached = [this](const QString& program, const QStringList& arguments, const QString& dir,
                                     qint64* pid) {
            starts.push_back({program, arguments, dir});
            *pid = 4242;
            // Returned as the start's success; a test sets it to false to make a start fail.
            return startResult;
        };
        seams.OpenUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        // SetExternalProgramSeams hands back the seams that were in force, kept so the destructor
        // can put them back.
        previous = SetExternalProgramSeams(seams);
    }
    // Restores the earlier seams, so the recording only lasts for the scope of this object and
    // each case starts clean.
    ~LauncherSeams() { SetExternalProgramSeams(previous); }

    std::vector<TStartCall> starts;
    std::vector<QUrl> opened;
    bool startResult = true;
    TExternalProgramSeams previous;
};

// Creates or truncates the file. A failed open is only a non-fatal expectation, so the test runs
// on and fails later. With executable set, the owner's execute bit is added to the existing
// permissions. Returns the path so a call can name the file and write it at once.
QString WriteFile(const QString& path, const QByteArray& text, bool executable = false) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

// The per-user data folder of the test process, as its environment gives it.
QString Interpreter() {
    // The interpreter path the launcher is expected to use. If XDG_DATA_HOME is unset, the
    // concatenation yields a path starting at "/Programs".
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
           QStringLiteral("/Programs/ZelvaneCNCkvd.python/bin/python3");
}

} // namespace

// The prefix is matched in any letter case and after leading spaces. The program becomes the
// interpreter, and the first argument is the script's bare file name. The parameters are split on
// whitespace, with double quotes grouping words. Shell characters such as ";", "$()", backticks
// and "|" come through as plain arguments; for example, "c;rm -rf x" gives "c;rm", "-rf" and "x".
TEST(Launcher, ScriptsRunWithTheInterpreterInTheirFolderWithSeparateArguments) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("launcher-scripts"));
    const QString script = WriteFile(folder + QStringLiteral("/cut list.py"), "print(1)\n");
    struct Case {
        QString FileName;
        QString Parameters;
        QStringList Arguments;
    };
    // clang-format off
    const Case cases[] = {
        {QStringLiteral("PYTHON=") + script,        QString(),                          {QStringLiteral("cut list.py")}},
        {QStringLiteral("python=") + script,        QStringLiteral("  -v  "),            {QStringLiteral("cut list.py"), QStringLiteral("-v")}},
        {QStringLiteral("  PythonW=") + script,     QStringLiteral("\"a b\" c;rm -rf x"), {QStringLiteral("cut list.py"), QStringLiteral("a b"), QStringLiteral("c;rm"), QStringLiteral("-rf"), QStringLiteral("x")}},
        {QStringLiteral("pythonw=") + script,       QStringLiteral("$(id) `id` | x"),    {QStringLiteral("cut list.py"), QStringLiteral("$(id)"), QStringLiteral("`id`"), QStringLiteral("|"), QStringLiteral("x")}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FileName.toStdString() + " / " + c.Parameters.toStdString());
        // A fresh recorder for each case, so exactly one start is seen per call.
        LauncherSeams seams;
        // "/tmp" is passed as the directory, yet the expected working folder is the script's
        // folder.
        const qint64 pid =
            ExecuteExternalProgram(c.FileName, c.Parameters, QStringLiteral("/tmp"), true,
                                   ExternalProgramShowNormal, QLatin1StringView(ExternalProgramPythonFolder));
        EXPECT_EQ(pid, 4242);
        ASSERT_EQ(seams.starts.size(), 1u);
        EXPECT_EQ(seams.starts[0].Program, Interpreter());
        EXPECT_EQ(seams.starts[0].Arguments, c.Arguments);
        // The script's folder, not the given directory.
        EXPECT_EQ(seams.starts[0].WorkingDirectory, folder);
        EXPECT_TRUE(seams.opened.empty());
    }
}

// The prefix counts only at the start of the name. That rules out a path whose file name carries
// it, a prefix after a word, and one glued to a letter. Blank and empty names also start nothing;
// each returns 0 and neither seam is called.
TEST(Launcher, ThePrefixAnywhereButAtTheStartRunsNothing) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("launcher-mid"));
    for (const QString& name :
         {folder + QStringLiteral("/python=run.py"), QStringLiteral("tool pythonw=run.py"),
          QStringLiteral("xPYTHON=run.py"), QStringLiteral("   "), QString()}) {
        SCOPED_TRACE(name.toStdString());
        LauncherSeams seams;
        EXPECT_EQ(ExecuteExternalProgram(name, QStringLiteral("a"), QString(), false,
                                         ExternalProgramShowNormal,
                                         QLatin1StringView(ExternalProgramPythonFolder)),
                  0);
        EXPECT_TRUE(seams.starts.empty());
        EXPECT_TRUE(seams.opened.empty());
    }
}

// An existing file that is not executable goes to OpenUrl as a local-file URL. The launcher
// returns 1 rather than a pid, and the parameters are dropped, so the URL has no query.
TEST(Launcher, ADocumentGoesToTheUrlOpenerWithoutParameters) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("launcher-docs"));
    const QString document = WriteFile(folder + QStringLiteral("/set up sheet.pdf"), "%PDF-1.4\n");
    LauncherSeams seams;
    EXPECT_EQ(ExecuteExternalProgram(document, QStringLiteral("--print now"), QString(), true,
                                     ExternalProgramShowNormal,
                                     QLatin1StringView(ExternalProgramPythonFolder)),
              1);
    EXPECT_TRUE(seams.starts.empty());
    ASSERT_EQ(seams.opened.size(), 1u);
    EXPECT_EQ(seams.opened[0], QUrl::fromLocalFile(document));
    EXPECT_TRUE(seams.opened[0].query().isEmpty());
}

// An executable is started by its full path with its parameters split as for scripts. With no
// directory given, it runs in its own folder; a non-empty directory is used as given. A failed
// start still records the call but returns 0.
TEST(Launcher, AnExecutableRunsInItsFolderOrTheGivenOne) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("launcher-exe"));
    const QString program = WriteFile(folder + QStringLiteral("/probe"), "#!/bin/sh\n", true);
    {
        LauncherSeams seams;
        EXPECT_EQ(ExecuteExternalProgram(program, QStringLiteral("-x \"two words\""), QString(), false,
                                         ExternalProgramShowNormal,
                                         QLatin1StringView(ExternalProgramPythonFolder)),
                  4242);
        ASSERT_EQ(seams.starts.size(), 1u);
        EXPECT_EQ(seams.starts[0].Program, program);
        EXPECT_EQ(seams.starts[0].Arguments,
                  (QStringList{QStringLiteral("-x"), QStringLiteral("two words")}));
        EXPECT_EQ(seams.starts[0].WorkingDirectory, folder);
    }
    {
        LauncherSeams seams;
        seams.startResult = false;
        EXPECT_EQ(ExecuteExternalProgram(program, QString(), QStringLiteral("/tmp"), false,
                                         ExternalProgramShowNormal,
                                         QLatin1StringView(ExternalProgramPythonFolder)),
                  0);
        ASSERT_EQ(seams.starts.size(), 1u);
        EXPECT_EQ(seams.starts[0].WorkingDirectory, QStringLiteral("/tmp"));
    }
}

namespace {

// The inode text ("socket:[123]") of every socket this process holds above the standard
// descriptors.
QSet<QString> OwnSockets() {
    // Collects socket link targets from the process's descriptor folder, for comparison with what
    // a child process holds.
    QSet<QString> sockets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        // Skips stdin, stdout and stderr. Any name that is not a number also converts to 0 and is
        // skipped.
        if (fd.toInt() <= 2)
            continue;
        char target[256];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        // A descriptor closed since the listing, or a link that cannot be read, gives -1 and is
        // skipped.
        if (n <= 0)
            continue;
        const QString name = QString::fromLocal8Bit(target, n);
        if (name.startsWith(QLatin1StringView("socket:[")))
            sockets.insert(name);
    }
    return sockets;
}

class LauncherBoardTest : public BoardTest {};

} // namespace

// Links the system python3 to where the launcher looks and brings the board link up. It then
// starts a script that writes out its working folder and every descriptor it holds. No socket
// target in that list may be one of this process's sockets.
TEST_F(LauncherBoardTest, AStartedScriptHoldsNoSocketOfOurs) {
    // Prefers the fixed system path, else searches PATH; the test is skipped when neither finds
    // python3.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 on this machine";
    // The interpreter where the launcher looks for it.
    const QString interpreter = Interpreter();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(interpreter).absolutePath()));
    // QFile::link does not overwrite an existing entry, so a link left by an earlier run is
    // removed first.
    QFile::remove(interpreter);
    ASSERT_TRUE(QFile::link(python, interpreter));

    // The board link up, and the emulator in this process with its listening and accepted
    // sockets.
    std::unique_ptr<TTargetKavro> target = ConnectedTarget();
    ASSERT_EQ(target->ConnectionState(), cncs_Connected);
    const QSet<QString> ours = OwnSockets();
    ASSERT_GE(ours.size(), 3) << "expected the link's and the emulator's sockets";

    const QString folder = zctest::MakeSubDir(QStringLiteral("launcher-real"));
    // The script writes to a temporary file and renames it, so the polling below never reads a
    // half-written listing. Its first line is the second argument, its second line the working
    // folder, then one "fd target" line per descriptor.
    WriteFile(folder + QStringLiteral("/list_fds.py"),
              "import os, sys\n"
              "out, tag = sys.argv[1], sys.argv[2]\n"
              "lines = [tag, os.getcwd()]\n"
              "for fd in os.listdir('/proc/self/fd'):\n"
              "    try:\n"
              "        lines.append(fd + ' ' + os.readlink('/proc/self/fd/' + fd))\n"
              "    except OSError:\n"
              "        pass\n"
              "with open(out + '.tmp', 'w') as f:\n"
              "    f.write('\\n'.join(lines) + '\\n')\n"
              "os.rename(out + '.tmp', out)\n");
    const QString listing = folder + QStringLiteral("/fds.txt");
    // The quoted listing path stays one argument even if the folder has spaces. The empty
    // directory means the script's folder, which is checked against the second line.
    const qint64 pid = ExecuteExternalProgram(
        QStringLiteral("Python=") + folder + QStringLiteral("/list_fds.py"),
        QStringLiteral("\"") + listing + QStringLiteral("\" \"two words\""), QString(), false,
        ExternalProgramShowNormal, QLatin1StringView(ExternalProgramPythonFolder));
    ASSERT_GT(pid, 0);
    // Polls for up to 20000 ms for the listing to appear.
    ASSERT_TRUE(zctest::WaitUntil([&] { return QFileInfo::exists(listing); }, 20000));
    QFile file(listing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the trailing newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // "two words" arriving as a single argv entry shows that quoted grouping reaches the real
    // process.
    EXPECT_EQ(lines[0], QStringLiteral("two words"));
    EXPECT_EQ(lines[1], folder);
    // From the third line on, each line is split into the descriptor number and its target. Any
    // target found in our socket set means a descriptor was inherited.
    for (const QString& line : lines.mid(2)) {
        const QString fd = line.section(QLatin1Char(' '), 0, 0);
        const QString what = line.section(QLatin1Char(' '), 1);
        EXPECT_FALSE(ours.contains(what))
            << "the program inherited " << what.toStdString() << " on " << fd.toStdString();
    }
    target->Disconnect();
}
