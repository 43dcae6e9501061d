// Time from the program's start to the first turn of its event loop, as the program
// reports it, on a machine folder that already holds its files (no dialogs, no 3D model).

#include "osInstallationSettings.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

namespace {

// A scratch home, config, data and temp folder under one temporary directory, and the child's
// environment pointed at them; removing Root on destruction takes all of them away.
struct TEnvironment {
    QTemporaryDir Root;
    // Starts from this process's environment, so DISPLAY and the rest reach the child unchanged
    // except for the keys inserted below.
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    QString Data;

    TEnvironment() {
        const QString home = Root.path() + QStringLiteral("/home");
        Data = Root.path() + QStringLiteral("/data");
        for (const QString& dir : {home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share"),
                                   Root.path() + QStringLiteral("/tmp"), Data})
            QDir().mkpath(dir);
        Env.insert(QStringLiteral("HOME"), home);
        Env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        Env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        Env.insert(QStringLiteral("TMPDIR"), Root.path() + QStringLiteral("/tmp"));
        Env.insert(QStringLiteral("ZC_REPORT_STARTUP_TIME"), QStringLiteral("1"));
        // The first start writes the default files.
        Env.insert(QStringLiteral("ZC_TEST_DIALOG_ANSWERS"),
                   QStringLiteral("Files Check=Continue;CNC Board Settings=OK"));
        // Env reaches only the child; setting the variable here too lets the settings created next
        // follow the scratch config folder.
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        bool created = false;
        QString error;
        TInstallationSettings::CreateIfMissing(TInstallationSettings::DefaultFileName(), created, error);
    }
};

// One start and stop; the reported milliseconds, or -1.
int StartAndStop(const TEnvironment& env) {
    QProcess app;
    // Merged, so the report line is found on either output stream.
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setProcessEnvironment(env.Env);
    app.start(QStringLiteral(ZC_APP_PATH), {QStringLiteral("/user_data_path=") + env.Data});
    if (!app.waitForStarted(10000))
        return -1;
    static const QRegularExpression re(QStringLiteral("first event loop turn after (\\d+) ms"));
    QByteArray output;
    int ms = -1;
    QDeadlineTimer deadline(30000);
    // Output piles up and is matched whole on each pass, so a line split across two reads still
    // matches; the loop ends on a match, after 30 s, or when the program exits.
    while (ms < 0 && !deadline.hasExpired() && app.state() != QProcess::NotRunning) {
        app.waitForReadyRead(50);
        output += app.readAll();
        const auto m = re.match(QString::fromLocal8Bit(output));
        if (m.hasMatch())
            ms = m.captured(1).toInt();
    }
    // SIGTERM first, so the program can shut itself down; a hard kill follows only after 30 s
    // more.
    if (app.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        if (!app.waitForFinished(30000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    // Still -1 when the line never came, even if the program exited normally.
    return ms;
}

void BM_StartToFirstEventLoopTurn(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run -s \"-screen 0 1920x1080x24\"");
        return;
    }
    TEnvironment env;
    // An untimed start, so every timed one finds the files present.
    StartAndStop(env); // writes the default files
    for (auto _ : state) {
        const int ms = StartAndStop(env);
        if (ms < 0) {
            state.SkipWithError("the program did not reach its event loop");
            return;
        }
        // The reported time, not the wall time of start and stop, is the iteration time: 850 ms
        // gives 0.85 s.
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartToFirstEventLoopTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
