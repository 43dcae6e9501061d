/*
 * Runs the built program and the board emulator as child processes of tests. TAppProcess gathers
 * the program's merged output into FOutput by polling in 50 ms slices, and each wait reads what is
 * pending once more before it answers. Each object's dialog log gets a name of its own, and
 * Dialogs reads it back as tab-separated lines. TBoardProcess reads its listening port from the
 * emulator's output. SetEnvironment only counts when called before Start.
 */
#include "AppProcess.h"

#include "osInstallationSettings.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <signal.h>

namespace zctest {

namespace {
// Counts TAppProcess objects in this test process, so the second one logs to dialogs-2.log.
int gRunNumber = 0;
// WaitReady looks for this text, and StartupMilliseconds reads the number after it.
const char* const kReadyText = "first event loop turn after ";
} // namespace

TAppProcess::TAppProcess() {
    bool created = false;
    QString error;
    EXPECT_TRUE(
        TInstallationSettings::CreateIfMissing(TInstallationSettings::DefaultFileName(), created, error))
        << error.toStdString();
    FDialogLog = DataDir() + QStringLiteral("/dialogs-%1.log").arg(++gRunNumber);
    // A log left from an earlier test process is removed, so Dialogs sees only this run's lines.
    QFile::remove(FDialogLog);
    // Standard error then lands in the same buffer that WaitOutput searches.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
}

TAppProcess::~TAppProcess() {
    if (Running()) {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
}

void TAppProcess::Start(const QStringList& args, const QString& answers, const QString& screen) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Temporary files of this test's programs stay in the test's own folder.
    const QString tmp = DataDir() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("ZC_TEST_DIALOG_ANSWERS"), answers);
    env.insert(QStringLiteral("ZC_TEST_DIALOG_LOG"), FDialogLog);
    env.insert(QStringLiteral("ZC_TEST_REPORT_UI"), QStringLiteral("1"));
    // These are dropped from the inherited environment; SetEnvironment can still set them in the
    // loop below.
    env.remove(QStringLiteral("ZC_REPORT_STARTUP_TIME"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Overrides come last, so they win over both inherited and fixed variables.
    for (const auto& [name, value] : FEnvironment) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    FProcess.setProcessEnvironment(env);
    if (screen.isEmpty()) {
        FProcess.start(QStringLiteral(ZC_APP_PATH), args);
    } else {
        // With xvfb-run, -a takes a free display number and -s passes the screen option to the X
        // server.
        QStringList all{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                        QStringLiteral(ZC_APP_PATH)};
        all += args;
        FProcess.start(QStringLiteral("xvfb-run"), all);
    }
    // A failed ASSERT returns from Start only, and the caller's test goes on unless it checks for
    // the fatal failure.
    ASSERT_TRUE(FProcess.waitForStarted(10000)) << FProcess.errorString().toStdString();
}

void TAppProcess::ReadOutput() {
    FOutput += FProcess.readAll();
}

bool TAppProcess::WaitReady(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!FOutput.contains(kReadyText)) {
        // On time-out or exit the output is read once more, since the marker may have come with
        // the last bytes.
        if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning) {
            ReadOutput();
            return FOutput.contains(kReadyText);
        }
        // Each wait lasts at most 50 ms, so the deadline and the process state are checked at
        // least that often.
        FProcess.waitForReadyRead(50);
        ReadOutput();
    }
    return true;
}

bool TAppProcess::WaitOutput(const QString& text, int timeoutMs) {
    // The text is matched as local 8-bit bytes, the encoding Output decodes with.
    const QByteArray wanted = text.toLocal8Bit();
    QDeadlineTimer deadline(timeoutMs);
    // Reading first finds text that is already pending without waiting.
    ReadOutput();
    while (!FOutput.contains(wanted)) {
        if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning) {
            ReadOutput();
            return FOutput.contains(wanted);
        }
        FProcess.waitForReadyRead(50);
        ReadOutput();
    }
    return true;
}

TBoardProcess::~TBoardProcess() {
    if (FProcess.state() != QProcess::NotRunning) {
        // The emulator is killed only when it has not ended within 10 s of the SIGTERM.
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
    }
}

bool TBoardProcess::Start() {
    // Port 0: the emulator takes a free one and says which.
    FProcess.start(QStringLiteral(ZC_BOARD_PATH),
                   {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    if (!FProcess.waitForStarted(10000))
        return false;
    static const QRegularExpression re(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && FProcess.state() != QProcess::NotRunning) {
        FProcess.waitForReadyRead(50);
        out += FProcess.readAllStandardOutput();
        // All output read so far is matched on each turn, since the line may arrive in pieces. A
        // port of 0 answers false.
        const auto m = re.match(QString::fromLocal8Bit(out));
        if (m.hasMatch()) {
            FPort = m.captured(1).toInt();
            return FPort > 0;
        }
    }
    // This is reached on time-out, or when the emulator ended before printing the line.
    return false;
}

int TAppProcess::WaitExit(int timeoutMs) {
    // The state is tested first because QProcess::waitForFinished answers false for a process that
    // has already finished.
    const bool finished = FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(timeoutMs);
    ReadOutput();
    // A program ended by a signal exits abnormally and answers -1000, just as a time-out does.
    if (!finished || FProcess.exitStatus() != QProcess::NormalExit)
        return -1000;
    return FProcess.exitCode();
}

int TAppProcess::Terminate(int timeoutMs) {
    if (Running())
        FProcess.terminate();
    return WaitExit(timeoutMs);
}

int TAppProcess::SignalAndWait(int signal, int timeoutMs) {
    if (Running())
        ::kill(static_cast<pid_t>(FProcess.processId()), signal);
    return WaitExit(timeoutMs);
}

int TAppProcess::StartupMilliseconds() const {
    static const QRegularExpression re(QStringLiteral("first event loop turn after (\\d+) ms"));
    const auto m = re.match(QString::fromLocal8Bit(FOutput));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::vector<TLoggedDialog> TAppProcess::Dialogs() const {
    std::vector<TLoggedDialog> out;
    const QByteArray data = ReadFileBytes(FDialogLog);
    // A log read as "<missing>" gives no dialogs.
    if (data == "<missing>")
        return out;
    for (const QByteArray& line : data.split('\n')) {
        if (line.isEmpty())
            continue;
        const QStringList f = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // Each line needs exactly five fields, in TLoggedDialog order. A line with any other count
        // fails the test, but the rest of the log is still read.
        if (f.size() != 5) {
            ADD_FAILURE() << "malformed dialog log line: " << line.toStdString();
            continue;
        }
        out.push_back({f[0], f[1], f[2], f[3], f[4]});
    }
    return out;
}

QStringList TAppProcess::DialogTitles() const {
    QStringList titles;
    for (const auto& d : Dialogs())
        titles << d.Title;
    return titles;
}

std::map<QString, QByteArray> SnapshotFiles(const QString& folder) {
    std::map<QString, QByteArray> files;
    // Hidden files and subfolders are included. Keys are paths relative to folder, so two
    // snapshots of one folder can be compared as maps.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = ReadFileBytes(path);
    }
    return files;
}

} // namespace zctest
