#pragma once
// The program's log file: every message of the Qt log also lands, one line each, in a
// file of the machine folder, so a failure in the field leaves a trace after the program
// has gone. The file is rotated at a size cap: "name" becomes "name.1", the older ones
// shift up and the oldest beyond the kept count is deleted.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <mutex>

class QDateTime;

class TLogFile {
public:
    static constexpr int64_t DefaultMaxBytes = 2 * 1024 * 1024;
    static constexpr int DefaultKeptFiles = 5;

    // MaxBytes: the file is rotated before a line that would take it past this size.
    // KeptFiles: rotated files kept beside the current one (".1" the newest).
    explicit TLogFile(int64_t MaxBytes = DefaultMaxBytes, int KeptFiles = DefaultKeptFiles);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Appends to FileName, creating it and its folder; a file already open is closed
    // first. False when it cannot be opened (the log stays closed).
    bool Open(const QString& FileName);
    void Close();
    bool IsOpen() const { return FOpen.load(std::memory_order_acquire); }
    QString FileName() const;

    // Any thread. Line comes without its end; each line goes to the file whole, in one
    // write, so lines of several threads never mix. Nothing happens while closed.
    void WriteLine(const QByteArray& Line);

private:
    void CloseLocked();
    void RotateLocked();
    QByteArray RotatedName(int Index) const;

    const int64_t FMaxBytes;
    const int FKeptFiles;
    mutable std::mutex FLock;
    std::atomic<bool> FOpen{false};
    int FHandle = -1;
    int64_t FSize = 0;
    // Where the next rotation is due; moved on when a rotation fails, so a file that
    // cannot be renamed is not tried again for every line.
    int64_t FRotateAt = 0;
    QString FFileName;
    QByteArray FEncodedName;
};

// One line of the log file, without its end: "2024-05-17T14:03:21.417 warning zc.link: text"
// (local time). Line breaks of the text become "\n" so a message stays one line; a text
// longer than MaxTextBytes (UTF-8) is cut there and marked.
constexpr int LogFileMaxTextBytes = 16 * 1024;
QByteArray LogFileLine(const QDateTime& When, QtMsgType Type, const char* Category, const QString& Text);

// "<MachinePath>log/zelvanecnc.log"; MachinePath ends with "/".
QString ProgramLogFileName(const QString& MachinePath);

// Opens the program's log file and, the first time, installs the message handler that
// writes every message Qt lets through (its logging rules filter debug) to it and passes
// it on to the handler installed before, by default Qt's own on stderr. Messages before
// the file is open go to stderr only. False when the file cannot be opened.
bool OpenProgramLogFile(const QString& FileName);
// Later messages go to stderr only; the handler stays installed.
void CloseProgramLogFile();
// The file the handler writes to; empty while closed.
QString ProgramLogFile();
