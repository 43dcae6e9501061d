#include "osLogFile.h"

#include "osCoreLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain POSIX calls throughout: QFile may report its own trouble through the Qt log,
// and the message handler writes here.

TLogFile::TLogFile(int64_t MaxBytes, int KeptFiles) : FMaxBytes(MaxBytes), FKeptFiles(KeptFiles) {}

TLogFile::~TLogFile() {
    Close();
}

bool TLogFile::Open(const QString& FileName) {
    std::lock_guard<std::mutex> guard(FLock);
    CloseLocked();
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray encoded = QFile::encodeName(info.absoluteFilePath());
    const int handle = ::open(encoded.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (handle < 0)
        return false;
    struct stat st = {};
    FSize = ::fstat(handle, &st) == 0 ? int64_t(st.st_size) : 0;
    FRotateAt = FMaxBytes;
    FHandle = handle;
    FFileName = info.absoluteFilePath();
    FEncodedName = encoded;
    FOpen.store(true, std::memory_order_release);
    return true;
}

void TLogFile::Close() {
    std::lock_guard<std::mutex> guard(FLock);
    CloseLocked();
}

void TLogFile::CloseLocked() {
    FOpen.store(false, std::memory_order_release);
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FSize = 0;
    FFileName.clear();
    FEncodedName.clear();
}

QString TLogFile::FileName() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FFileName;
}

QByteArray TLogFile::RotatedName(int Index) const {
    return FEncodedName + '.' + QByteArray::number(Index);
}

void TLogFile::RotateLocked() {
    ::close(FHandle);
    FHandle = -1;
    bool moved = false;
    if (FKeptFiles > 0) {
        ::unlink(RotatedName(FKeptFiles).constData());
        for (int i = FKeptFiles - 1; i >= 1; --i)
            ::rename(RotatedName(i).constData(), RotatedName(i + 1).constData());
        moved = ::rename(FEncodedName.constData(), RotatedName(1).constData()) == 0;
    } else {
        moved = ::unlink(FEncodedName.constData()) == 0;
    }
    FHandle = ::open(FEncodedName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (FHandle < 0) {
        // The folder went away or became read-only: the log goes on on stderr alone.
        CloseLocked();
        return;
    }
    struct stat st = {};
    FSize = ::fstat(FHandle, &st) == 0 ? int64_t(st.st_size) : 0;
    FRotateAt = moved ? FMaxBytes : FSize + FMaxBytes;
}

void TLogFile::WriteLine(const QByteArray& Line) {
    if (!IsOpen())
        return;
    std::lock_guard<std::mutex> guard(FLock);
    if (FHandle < 0)
        return;
    const int64_t size = int64_t(Line.size()) + 1;
    if (FSize > 0 && FSize + size > FRotateAt) {
        RotateLocked();
        if (FHandle < 0)
            return;
    }
    // One write for the line and its end: appends of one write never interleave.
    QByteArray whole;
    whole.reserve(Line.size() + 1);
    whole.append(Line).append('\n');
    const char* data = whole.constData();
    qsizetype left = whole.size();
    while (left > 0) {
        const ssize_t n = ::write(FHandle, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // a full disk loses the line, never the program
        }
        data += n;
        left -= n;
        FSize += n;
    }
}

// ---------------------------------------------------------------------------

namespace {

const char* LevelName(QtMsgType Type) {
    switch (Type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "unknown";
}

} // namespace

QByteArray LogFileLine(const QDateTime& When, QtMsgType Type, const char* Category, const QString& Text) {
    const QDate date = When.date();
    const QTime time = When.time();
    char head[40];
    std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d.%03d ", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second(), time.msec());

    // Only a bounded head of a huge text is converted at all.
    QByteArray text = QStringView(Text).left(LogFileMaxTextBytes).toUtf8();
    const bool cut = text.size() > LogFileMaxTextBytes || Text.size() > LogFileMaxTextBytes;
    if (text.size() > LogFileMaxTextBytes) {
        qsizetype end = LogFileMaxTextBytes;
        while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80) // not inside a character
            --end;
        text.truncate(end);
    }

    QByteArray line;
    line.reserve(qsizetype(sizeof head) + 32 + text.size() + 16);
    line.append(head).append(LevelName(Type)).append(' ');
    line.append(Category && *Category ? Category : "default").append(": ");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            line.append("\\n");
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (cut)
        line.append(" [cut]");
    return line;
}

QString ProgramLogFileName(const QString& MachinePath) {
    return MachinePath + QStringLiteral("log/zelvanecnc.log");
}

// ---------------------------------------------------------------------------

namespace {

// Never destroyed: a message may come from a thread still running at exit.
TLogFile& TheLogFile() {
    static TLogFile* file = new TLogFile();
    return *file;
}

std::atomic<QtMessageHandler> gPreviousHandler{nullptr};

void ToStderr(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    const QByteArray line = qFormatLogMessage(Type, Context, Text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// Never logs itself: Qt would only pass such a message back to stderr.
void LogFileMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    TLogFile& file = TheLogFile();
    if (file.IsOpen()) {
        try {
            file.WriteLine(LogFileLine(QDateTime::currentDateTime(), Type, Context.category, Text));
        } catch (...) {
            // Out of memory while formatting: the message still reaches stderr below, and
            // a handler has nowhere else to report its own failure.
        }
    }
    const QtMessageHandler previous = gPreviousHandler.load();
    (previous ? previous : &ToStderr)(Type, Context, Text);
}

void InstallLogFileMessageHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt answers its own default handler when none was installed.
        gPreviousHandler.store(qInstallMessageHandler(&LogFileMessageHandler));
    });
}

} // namespace

bool OpenProgramLogFile(const QString& FileName) {
    InstallLogFileMessageHandler();
    if (TheLogFile().Open(FileName))
        return true;
    qCWarning(lcCore).noquote() << "The log file could not be opened:" << FileName;
    return false;
}

void CloseProgramLogFile() {
    TheLogFile().Close();
}

QString ProgramLogFile() {
    return TheLogFile().FileName();
}
