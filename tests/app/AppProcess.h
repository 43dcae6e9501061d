#pragma once
// The built program started as a child process of a test: its own temporary folder for
// the single-instance locks, dialogs answered and logged through the environment, and
// never left running after the test.

#include "ZcTestFiles.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>

namespace zctest {

// One line of the program's dialog log.
struct TLoggedDialog {
    QString Kind; // "error" or "custom"
    QString Title;
    QString Instruction;
    QString Content; // line breaks as "\n"
    QString Answer;
};

class TAppProcess {
public:
    // The installation settings file of this test process is written when missing.
    TAppProcess();
    ~TAppProcess(); // kills the program when it still runs
    TAppProcess(const TAppProcess&) = delete;
    TAppProcess& operator=(const TAppProcess&) = delete;

    // Answers as "Title=Button;Title=Button". screen, when set, runs the program under
    // a nested Xvfb with that screen ("1280x1024x24"); else under the test's display.
    void Start(const QStringList& args, const QString& answers, const QString& screen = QString());
    // Set before Start: a variable of the program's environment (an empty value removes it).
    void SetEnvironment(const QString& name, const QString& value) { FEnvironment[name] = value; }
    // Until the program's event loop has turned once; false when it ended before.
    bool WaitReady(int timeoutMs = 30000);
    // Until the program ends by itself; its exit code, or -1000 on time-out or crash.
    int WaitExit(int timeoutMs = 30000);
    // SIGTERM, then WaitExit.
    int Terminate(int timeoutMs = 30000);
    // The signal (SIGINT ...) to the program, then WaitExit.
    int SignalAndWait(int signal, int timeoutMs = 30000);
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return FProcess.processId(); }
    // Until the program's output holds text; false when it ended or the time ran out.
    bool WaitOutput(const QString& text, int timeoutMs = 30000);
    QString Output() const { return QString::fromLocal8Bit(FOutput); }
    // Start-up time reported by the program (ms), -1 when not reported.
    int StartupMilliseconds() const;

    std::vector<TLoggedDialog> Dialogs() const;
    QStringList DialogTitles() const;

private:
    void ReadOutput();

    QProcess FProcess;
    QByteArray FOutput;
    QString FDialogLog;
    std::map<QString, QString> FEnvironment;
};

// The board emulator program as a child on a free loopback port, stopped with the
// object.
class TBoardProcess {
public:
    TBoardProcess() = default;
    ~TBoardProcess();
    TBoardProcess(const TBoardProcess&) = delete;
    TBoardProcess& operator=(const TBoardProcess&) = delete;
    // Starts it and waits for the port it listens on; false when it did not say.
    bool Start();
    int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};

// Every file below folder (relative path -> bytes).
std::map<QString, QByteArray> SnapshotFiles(const QString& folder);

} // namespace zctest
