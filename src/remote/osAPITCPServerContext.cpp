#include "osAPITCPServerContext.h"

#include "osAPIJSONWriter.h"
#include "osAPITCPEngineServer.h"
#include "osClock.h"
#include "osExceptionUtils.h"
#include "osMainThread.h"
#include "osRemoteLog.h"
#include "osStartup.h"
#include "osTThreadWrapper.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// Held by the connection whose handler runs on the main thread.
std::mutex gMainThreadHandlerLock;
std::atomic<int> gWaitingForTurn{0};

// Bounds what the socket keeps before the loop takes it.
constexpr qint64 kSocketReadBufferSize = 1024 * 1024;
constexpr int kWriteWaitMs = 30000;

QString DecodeRequest(const QByteArray& Line) {
    QByteArray bytes = Line;
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    QString text = QString::fromUtf8(bytes);
    // An invalid byte reads "?".
    text.replace(QChar::ReplacementCharacter, QLatin1Char('?'));
    return text;
}

// The argument of the table's entry, or false when it is missing or of the wrong type.
bool ReadArgument(const QJsonObject& Request, const TAPIArgumentInfo& Info, QVariant& Value) {
    const QJsonValue v = Request.value(QLatin1String(Info.Name));
    if (v.isUndefined()) {
        if (Info.Required)
            return false;
        Value = Info.Type == apat_Integer ? QVariant(Info.Default) : QVariant(QString());
        return true;
    }
    if (Info.Type == apat_String) {
        if (!v.isString())
            return false;
        Value = v.toString();
        return true;
    }
    int i = 0;
    if (!APIIntegerValue(v, i))
        return false;
    Value = i;
    return true;
}

} // namespace

namespace {

std::function<void(int64_t)> gHandOverProbe;
// When the request line being served was complete (connection threads only).
thread_local std::chrono::steady_clock::time_point tLineComplete;

} // namespace

void SetAPIHandOverProbe(std::function<void(int64_t Nanoseconds)> Probe) {
    gHandOverProbe = std::move(Probe);
}

QByteArray RunAPIHandlerOnMainThread(const std::function<QByteArray()>& Fn) {
    QByteArray reply = APIReplyBool(false);
    try {
        std::unique_lock<std::mutex> guard(gMainThreadHandlerLock, std::defer_lock);
        if (!IsMainThread() && !guard.try_lock()) {
            ++gWaitingForTurn;
            guard.lock();
            --gWaitingForTurn;
        }
        RunOnMainThread([&] {
            try {
                reply = Fn();
            } catch (...) {
                qCWarning(lcRemote).noquote() << "API handler:" << CurrentExceptionText();
                reply = APIReplyBool(false);
            }
        });
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API hand-over:" << CurrentExceptionText();
        reply = APIReplyBool(false);
    }
    return reply;
}

int APIRequestsWaitingForTheirTurn() {
    return gWaitingForTurn.load();
}

namespace {

// A long command waiting for its turn: the control it runs on, and the object whose end
// drops it (its server's).
struct TLongCommand {
    QPointer<QObject> Owner;
    IMachineControl* Control;
    std::function<void(IMachineControl& Control)> Work;
};
// Main thread only.
std::deque<TLongCommand> gLongCommands;
bool gLongCommandRunning = false;
// How many were asked and how many have ended (run or dropped); any thread reads them.
std::atomic<uint64_t> gLongCommandsAsked{0};
std::atomic<uint64_t> gLongCommandsEnded{0};
std::mutex gLongCommandsEndLock;
std::condition_variable gLongCommandsEnd;

void EndLongCommand() {
    {
        std::lock_guard<std::mutex> guard(gLongCommandsEndLock);
        ++gLongCommandsEnded;
    }
    gLongCommandsEnd.notify_all();
}

void PostNextLongCommand();

// Runs the first queued command whose server is still there; false when none waits or
// one runs already (its wait turns the event loop: the next one waits for its end).
bool RunNextLongCommand() {
    if (gLongCommandRunning)
        return false;
    while (!gLongCommands.empty() && !gLongCommands.front().Owner) {
        gLongCommands.pop_front();
        EndLongCommand();
    }
    if (gLongCommands.empty())
        return false;
    TLongCommand command = std::move(gLongCommands.front());
    gLongCommands.pop_front();
    gLongCommandRunning = true;
    try {
        command.Work(*command.Control);
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API long command:" << CurrentExceptionText();
    }
    gLongCommandRunning = false;
    EndLongCommand();
    // A turn taken while this one ran was given up: the next gets one now.
    if (!gLongCommands.empty())
        PostNextLongCommand();
    return true;
}

// Posted to the application, not to the server: a turn always comes, and drops the
// commands whose server has gone.
void PostNextLongCommand() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { RunNextLongCommand(); }, Qt::QueuedConnection);
}

// The long commands queued now, in their order, unless one runs already.
void RunQueuedLongCommands() {
    while (RunNextLongCommand()) {
    }
}

} // namespace

void RunAPILongCommand(const TAPIArguments& Args, std::function<void(IMachineControl& Control)> Work) {
    // Lines served without a server rely on their caller to keep the control.
    QObject* owner = Args.Context && Args.Context->Server() ? &Args.Context->Server()->LongCommandOwner()
                                                            : QCoreApplication::instance();
    if (!owner)
        return;
    gLongCommands.push_back({owner, &Args.Control, std::move(Work)});
    ++gLongCommandsAsked;
    PostNextLongCommand();
}

void TAPITCPServerContext::WaitForLongCommandsAskedBefore() {
    const uint64_t asked = gLongCommandsAsked.load();
    std::unique_lock<std::mutex> lock(gLongCommandsEndLock);
    // Looked at again now and then: a connection told to end stops waiting.
    while (gLongCommandsEnded.load() < asked && !FThread->Terminated())
        gLongCommandsEnd.wait_for(lock, std::chrono::milliseconds(20));
}

bool APIIntegerValue(const QJsonValue& Value, int& Result) {
    if (!Value.isDouble())
        return false;
    const double d = Value.toDouble();
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    Result = int(d);
    return true;
}

const TAPIRequestInfo* FindAPIRequest(TAPIGroup Group, const QString& Name) {
    const std::vector<TAPIRequestInfo>& table = Group == apig_Cmd   ? APICmdRequests()
                                                : Group == apig_Get ? APIGetRequests()
                                                                    : APISetRequests();
    for (const TAPIRequestInfo& info : table)
        if (Name == QLatin1String(info.Name))
            return &info;
    return nullptr;
}

TAPITCPServerContext::TAPITCPServerContext(IMachineControl& Control, TAPITCPEngineServer* Server,
                                           qintptr Descriptor)
    : FControl(Control), FServer(Server), FDescriptor(Descriptor),
      FThread(std::make_unique<TThreadWrapper>(true)) {
    FThread->MainEntryPoint = [this](TThreadWrapper*) { Execute(); };
    if (FDescriptor >= 0)
        FThread->Start();
}

TAPITCPServerContext::~TAPITCPServerContext() {
    TerminateAndWait();
}

void TAPITCPServerContext::Terminate() {
    FThread->Terminate();
}

void TAPITCPServerContext::TerminateAndWait() {
    FThread->TerminateAndWait();
}

bool TAPITCPServerContext::Finished() const {
    return FThread->Finished();
}

void TAPITCPServerContext::Execute() {
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(FDescriptor)) {
        qCWarning(lcRemote).noquote()
            << "API connection: the socket could not be taken:" << socket.errorString();
        return;
    }
    socket.setReadBufferSize(kSocketReadBufferSize);
    QByteArray buffer;
    qsizetype searched = 0; // bytes of buffer known to hold no line feed
    int64_t lineBegun = 0;  // when the unfinished line in buffer began
    while (!FThread->Terminated()) {
        const qsizetype lf = buffer.indexOf('\n', searched);
        if (lf < 0) {
            searched = buffer.size();
            if (buffer.size() > MaxLineLength) {
                qCWarning(lcRemote) << "API connection: a request line passed" << MaxLineLength
                                    << "bytes; the connection ends";
                break;
            }
            if (!buffer.isEmpty() && MonotonicMilliseconds() - lineBegun > UnfinishedLineTimeoutMs) {
                qCWarning(lcRemote) << "API connection: a request line stayed unfinished for more than"
                                    << UnfinishedLineTimeoutMs / 1000 << "s; the connection ends";
                break;
            }
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(ReadWaitMs)) {
                if (socket.state() != QAbstractSocket::ConnectedState)
                    break;
                continue;
            }
            if (buffer.isEmpty())
                lineBegun = MonotonicMilliseconds();
            buffer += socket.readAll();
            continue;
        }
        if (lf > MaxLineLength) {
            qCWarning(lcRemote) << "API connection: a request line passed" << MaxLineLength
                                << "bytes; the connection ends";
            break;
        }
        tLineComplete = std::chrono::steady_clock::now();
        const QByteArray line = buffer.left(lf + 1);
        buffer.remove(0, lf + 1);
        searched = 0;
        if (FServer) {
            SetCmdCommandsBlockEnabled(FServer->CmdCommandsBlockEnabled());
            SetSetCommandsBlockEnabled(FServer->SetCommandsBlockEnabled());
        }
        QByteArray reply = ServeRequestLine(line);
        // What came behind the line waited for its reply, not for its client.
        lineBegun = MonotonicMilliseconds();
        reply += "\r\n";
        socket.write(reply);
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState)
            if (!socket.waitForBytesWritten(kWriteWaitMs))
                break;
    }
    APIReleaseConnectionJog(*this);
    socket.abort();
}

QByteArray TAPITCPServerContext::ServeRequestLine(const QByteArray& Line) {
    try {
        const QString text = DecodeRequest(Line);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return APIReplyNull();
        const QJsonObject request = doc.object();
        TAPIGroup group;
        QString name;
        if (request.value(QLatin1String("cmd")).isString()) {
            // The "cmd" member decides alone, also when its group is off.
            if (!CmdCommandsBlockEnabled())
                return APIReplyNull();
            group = apig_Cmd;
            name = request.value(QLatin1String("cmd")).toString();
        } else if (request.value(QLatin1String("get")).isString()) {
            group = apig_Get;
            name = request.value(QLatin1String("get")).toString();
        } else if (request.value(QLatin1String("set")).isString() && SetCommandsBlockEnabled()) {
            group = apig_Set;
            name = request.value(QLatin1String("set")).toString();
        } else {
            return APIReplyNull();
        }
        const TAPIRequestInfo* info = FindAPIRequest(group, name);
        if (!info)
            return APIReplyNull();
        TAPIArguments args(FControl);
        args.Request = request;
        args.Context = this;
        for (const TAPIArgumentInfo& arg : info->Arguments) {
            QVariant value;
            if (!ReadArgument(request, arg, value))
                return APIReplyNull();
            args.Values.push_back(value);
        }
        return Dispatch(*info, args);
    } catch (...) {
        qCWarning(lcRemote).noquote() << "API request:" << CurrentExceptionText();
        return APIReplyBool(false);
    }
}

QByteArray TAPITCPServerContext::Dispatch(const TAPIRequestInfo& Info, TAPIArguments& Args) {
    if (Info.OnConnectionThread) {
        try {
            return Info.Handler(Args);
        } catch (...) {
            qCWarning(lcRemote).noquote() << "API handler" << Info.Name << ":" << CurrentExceptionText();
            return APIReplyBool(false);
        }
    }
    // A save asked right after a load saves what the load loaded: the request is handed
    // over once the long commands asked before it have ended (they run from the main
    // thread's event loop; handed over meanwhile it could run inside their wait). A line
    // served on the main thread runs them first itself.
    const bool drain = Info.AfterLongCommands && IsMainThread();
    if (Info.AfterLongCommands && !drain)
        WaitForLongCommandsAskedBefore();
    const auto handle = [&Info, &Args, drain] {
        if (drain)
            RunQueuedLongCommands();
        return Info.Handler(Args);
    };
    if (gHandOverProbe) {
        const auto complete = tLineComplete;
        return RunAPIHandlerOnMainThread([&handle, complete] {
            gHandOverProbe(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - complete)
                               .count());
            return handle();
        });
    }
    return RunAPIHandlerOnMainThread(handle);
}
