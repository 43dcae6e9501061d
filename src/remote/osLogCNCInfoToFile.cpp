#include "osLogCNCInfoToFile.h"

#include "osClock.h"
#include "osNumberFormat.h"
#include "osRemoteLog.h"
#include "osTThreadWrapper.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor however the rewrite ends.
struct TFileDescriptor {
    int Fd;
    ~TFileDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

TLogCNCInfoToFile::TLogCNCInfoToFile() = default;

TLogCNCInfoToFile::~TLogCNCInfoToFile() {
    SetEnabled(false);
}

void TLogCNCInfoToFile::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    if (Value) {
        FThread = std::make_unique<TThreadWrapper>(true);
        FThread->MainEntryPoint = [this](TThreadWrapper* Thread) { LoggingLoop(Thread); };
        FEnabled = true;
        FThread->Start();
    } else {
        FThread->Terminate();
        FThread.reset(); // waits for the loop's last pass
        FEnabled = false;
    }
}

QString TLogCNCInfoToFile::FileName() const {
    TSmartLockGuard guard(FLock);
    return FFileName;
}

void TLogCNCInfoToFile::SetFileName(const QString& Value) {
    TSmartLockGuard guard(FLock);
    if (Value != FFileName)
        FFileName = Value;
}

uint32_t TLogCNCInfoToFile::UpdateTime() const {
    TSmartLockGuard guard(FLock);
    return FUpdateTime;
}

void TLogCNCInfoToFile::SetUpdateTime(uint32_t Value) {
    TSmartLockGuard guard(FLock);
    if (Value != 0 && Value != FUpdateTime)
        FUpdateTime = Value;
}

void TLogCNCInfoToFile::SetJoints(double X, double Y, double Z, double A, double B, double C) {
    TSmartLockGuard guard(FLock);
    FJoints = TJoints{X, Y, Z, A, B, C};
}

QByteArray TLogCNCInfoToFile::PositionText(double X, double Y, double Z, double A, double C) {
    const QString text = QLatin1Char('X') + FormatFixed(X, 3) + QLatin1Char('Y') + FormatFixed(Y, 3) +
                         QLatin1Char('Z') + FormatFixed(Z, 3) + QLatin1Char('A') + FormatFixed(A, 3) +
                         QLatin1Char('C') + FormatFixed(C, 3);
    return text.toLatin1();
}

void TLogCNCInfoToFile::RewriteFile(const QString& FileName, const QByteArray& Text) {
    const QByteArray path = QFile::encodeName(FileName);
    if (path.isEmpty())
        throw EException(QStringLiteral("no file name"));
    // Never O_CREAT: the reader makes the file, and a missing one means nobody reads.
    const TFileDescriptor file{::open(path.constData(), O_RDWR | O_CLOEXEC)};
    if (file.Fd < 0)
        throw EException(QStringLiteral("%1: %2").arg(FileName, ErrnoText()));
    // In place, never through a temporary file: the reader's file keeps its identity. The
    // new text goes over the old one first and the length is cut after, so a reader never
    // finds the file empty.
    qint64 done = 0;
    while (done < Text.size()) {
        const ssize_t n = ::pwrite(file.Fd, Text.constData() + done, size_t(Text.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EException(QStringLiteral("%1: %2").arg(FileName, ErrnoText()));
        done += n;
    }
    if (::ftruncate(file.Fd, off_t(Text.size())) != 0)
        throw EException(QStringLiteral("%1: %2").arg(FileName, ErrnoText()));
}

void TLogCNCInfoToFile::LoggingLoop(TThreadWrapper* Thread) {
    TJoints written;
    bool firstPass = true;
    bool failing = false;
    // The program's clock is 64 bits of milliseconds: the due time never wraps.
    int64_t due = MonotonicMilliseconds();
    while (!Thread->Terminated()) {
        const int64_t now = MonotonicMilliseconds();
        if (now >= due) {
            QString fileName;
            TJoints joints;
            {
                TSmartLockGuard guard(FLock);
                due = now + FUpdateTime;
                fileName = FFileName;
                joints = FJoints;
            }
            if (firstPass || !(joints == written)) {
                firstPass = false;
                // A failed write counts as written: the next try waits for a change.
                written = joints;
                try {
                    RewriteFile(fileName, PositionText(joints.X, joints.Y, joints.Z, joints.A, joints.C));
                    FWrites.fetch_add(1);
                    failing = false;
                } catch (...) {
                    // One line when the writes start failing, not one per period.
                    if (!failing)
                        qCWarning(lcRemote).noquote()
                            << "Position log: the file cannot be written:" << CurrentExceptionText();
                    failing = true;
                }
            }
        }
        FPasses.fetch_add(1);
        SleepMilliseconds(PassPauseMs);
    }
}

std::unique_ptr<IPositionSink> CreateLogCNCInfoToFile(const QString& FileName) {
    auto log = std::make_unique<TLogCNCInfoToFile>();
    log->SetFileName(FileName);
    log->SetUpdateTime(TLogCNCInfoToFile::DefaultUpdateTimeMs);
    log->SetEnabled(true);
    return log;
}
