// A cell controller's road through the JSON-lines API: the program runs as a child process
// with the command group on and connects by itself to an emulated board in this process;
// a client on loopback homes, loads a program, starts it and follows it to its end.

#include "AppProcess.h"
#include "ZcBoardLog.h"
#include "ZcTestEnv.h"

#include "osIMemento.h"
#include "osProgramSettings.h"
#include "osTransferManager.h"
#include "osXMLMemento.h"

#include <BsServer.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

using namespace zctest;

namespace {

// A loopback port nobody listens on at the moment of asking.
int FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// One connection, one request line at a time; the reply's "res" member.
class TLineClient {
public:
    bool Connect(int Port, int TimeoutMs) {
        QDeadlineTimer deadline(TimeoutMs);
        while (!deadline.hasExpired()) {
            FSocket.connectToHost(QHostAddress::LocalHost, quint16(Port));
            if (FSocket.waitForConnected(1000))
                return true;
            FSocket.abort();
            QThread::msleep(100); // the program is still starting
        }
        return false;
    }
    QJsonValue Ask(const QByteArray& Request) {
        FSocket.write(Request + "\n");
        if (!FSocket.waitForBytesWritten(5000))
            return QJsonValue(QJsonValue::Undefined);
        QByteArray line;
        QDeadlineTimer deadline(30000);
        while (!line.endsWith("\r\n") && !deadline.hasExpired()) {
            if (!FSocket.bytesAvailable() && !FSocket.waitForReadyRead(1000)) {
                if (FSocket.state() != QAbstractSocket::ConnectedState)
                    break;
                continue;
            }
            line += FSocket.readLine();
        }
        LastReply = line;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        return doc.isObject() ? doc.object().value(QLatin1String("res")) : QJsonValue(QJsonValue::Undefined);
    }
    // Asks until Done holds for the reply (a reply every 50 ms at most).
    bool PollUntil(const QByteArray& Request, const std::function<bool(const QJsonValue&)>& Done,
                   int TimeoutMs) {
        QDeadlineTimer deadline(TimeoutMs);
        while (!deadline.hasExpired()) {
            if (Done(Ask(Request)))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    QByteArray LastReply;

private:
    QTcpSocket FSocket;
};

constexpr int kStateIdle = 5;
constexpr int kStateRun = 8;

// The emulated board in this process and the program as a child, connected to it, with its
// API server listening.
class ApiProgramTest : public ::testing::Test {
public:
    void SetUp() override {
        boardsim::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        board = std::make_unique<boardsim::Server>(config);
        std::string error;
        ASSERT_TRUE(board->Start(&error)) << error;
        boardsim::MachineSettings s = board->board().machine().Settings();
        s.requireHoming = true;
        s.homingMs = 200;
        s.speedFactor = 4;
        board->board().machine().SetSettings(s);

        apiPort = FreeLoopbackPort();
        ASSERT_GT(apiPort, 0);
        const QString data = MakeSubDir(QStringLiteral("data"));
        machine = data + QStringLiteral("/ZelvaneCNCKVD-1/machines/M/");
        ASSERT_TRUE(QDir().mkpath(machine));
        TProgramSettings settings;
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(board->Port());
        settings.EnableAutoConnection = true;
        settings.APIServerEnabled = true;
        settings.APIServerListenPort = apiPort;
        settings.APIServerCmdCommandsGroupEnabled = true;
        IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
        ASSERT_TRUE(settings.SaveToMemento(root));
        ASSERT_TRUE(SaveMementoToFile(root, SettingsFile()));

        app.Start({QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=M")},
                  QStringLiteral("Files Check=Continue"));
        ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
        ASSERT_TRUE(app.WaitOutput(QStringLiteral("connect button: CONNECTED"), 30000))
            << app.Output().toStdString();
    }
    void TearDown() override {
        if (app.Running())
            app.Terminate();
        if (board)
            board->Stop();
    }
    QString SettingsFile() const { return machine + QStringLiteral("zelvanecnc1.xml"); }

    std::unique_ptr<boardsim::Server> board;
    TAppProcess app;
    int apiPort = 0;
    QString machine;
};

TEST_F(ApiProgramTest, AClientHomesLoadsStartsAndFollowsAJobToItsEnd) {
    const QString program = MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/cell.ngc");
    WriteFileBytes(program, "G21 G90 G17\nG0 X0 Y0 Z5\nG1 X40 Y10 F2400\nG1 X40 Y30 Z2\nM30\n");

    TLineClient client;
    ASSERT_TRUE(client.Connect(apiPort, 20000)) << app.Output().toStdString();

    // Homing X, Y and Z, once the program allows it (the first cycles after the connection
    // may not have updated its functions yet).
    ASSERT_TRUE(client.PollUntil(R"({"get":"enabled.commands"})",
                                 [](const QJsonValue& r) {
                                     return (r.toObject().value(QLatin1String("cnc.homing")).toInt() & 7) ==
                                            7;
                                 },
                                 20000))
        << client.LastReply.data();
    ASSERT_EQ(client.Ask(R"({"cmd":"cnc.homing","axes.mask":7})"), QJsonValue(true))
        << client.LastReply.data();
    EXPECT_TRUE(client.PollUntil(
        R"({"get":"axes.info"})",
        [](const QJsonValue& r) { return r.toObject().value(QLatin1String("homing.done")).toInt() == 1; },
        30000))
        << client.LastReply.data();

    // The program loaded and analysed.
    const QByteArray load = QJsonDocument(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("program.load")},
                                                      {QStringLiteral("name"), program}})
                                .toJson(QJsonDocument::Compact);
    ASSERT_EQ(client.Ask(load), QJsonValue(true)) << client.LastReply.data();
    EXPECT_TRUE(client.PollUntil(R"({"get":"machining.info"})",
                                 [](const QJsonValue& r) {
                                     return r.toObject()
                                                .value(QLatin1String("tool.path"))
                                                .toObject()
                                                .value(QLatin1String("in.feed"))
                                                .toDouble() > 0;
                                 },
                                 30000))
        << client.LastReply.data();
    const QJsonObject compile = client.Ask(R"({"get":"compile.info"})").toObject();
    EXPECT_EQ(compile.value(QLatin1String("code")).toInt(), 0) << client.LastReply.data();

    // Started, seen running (the moves take seconds at this feed), followed to its end.
    ASSERT_TRUE(client.PollUntil(
        R"({"get":"enabled.commands"})",
        [](const QJsonValue& r) { return r.toObject().value(QLatin1String("cnc.start")).toBool(); }, 20000))
        << client.LastReply.data();
    board->board().ClearLog();
    ASSERT_EQ(client.Ask(R"({"cmd":"cnc.start"})"), QJsonValue(true)) << client.LastReply.data();
    EXPECT_TRUE(client.PollUntil(R"({"get":"cnc.info"})",
                                 [](const QJsonValue& r) {
                                     return r.toObject().value(QLatin1String("state.machine")).toInt() ==
                                            kStateRun;
                                 },
                                 30000))
        << client.LastReply.data();
    EXPECT_TRUE(client.PollUntil(R"({"get":"cnc.info"})",
                                 [](const QJsonValue& r) {
                                     return r.toObject().value(QLatin1String("state.machine")).toInt() ==
                                            kStateIdle;
                                 },
                                 60000))
        << client.LastReply.data();

    // Where the program's last move ends, and the blocks the board took on the way.
    EXPECT_TRUE(client.PollUntil(R"({"get":"axes.info"})",
                                 [](const QJsonValue& r) {
                                     const QJsonArray p =
                                         r.toObject().value(QLatin1String("machine.position")).toArray();
                                     return p.size() == 6 && std::abs(p[0].toDouble() - 40) < 1e-3 &&
                                            std::abs(p[1].toDouble() - 30) < 1e-3 &&
                                            std::abs(p[2].toDouble() - 2) < 1e-3;
                                 },
                                 10000))
        << client.LastReply.data();
    EXPECT_FALSE(StreamedBlocks(board->board().Log(), TTransferManager::BlockWords).empty());

    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
}

// A client keeps asking while the program is told to end: the request it waits on
// is answered or its connection closes, and the program still ends in order (exit code 0,
// its settings written).
TEST_F(ApiProgramTest, SigtermWhileAClientWaitsMidRequestEndsInOrder) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread asker([&] {
        TLineClient client;
        if (!client.Connect(apiPort, 20000))
            return;
        while (!stop) {
            if (client.Ask(R"({"get":"cnc.info"})").isUndefined())
                break; // the connection closed under the request
            ++answered;
        }
    });
    while (answered < 5 && app.Running())
        QThread::msleep(10);
    ASSERT_GE(answered.load(), 5);
    QFile::remove(SettingsFile());
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
    stop = true;
    asker.join();
    EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
}

} // namespace
