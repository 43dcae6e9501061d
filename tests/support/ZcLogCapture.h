#pragma once
// Collects the log messages sent while it is alive (from any thread), so a test can see
// that a failure handled out of the operator's sight still left its line in the log.

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <vector>

struct TZcLogLine {
    QString Category;
    QtMsgType Type = QtDebugMsg;
    QString Text;
};

class TZcLogCapture {
public:
    TZcLogCapture() {
        Active() = this;
        FPrevious = qInstallMessageHandler(&Handle);
    }
    ~TZcLogCapture() {
        qInstallMessageHandler(FPrevious);
        Active() = nullptr;
    }
    TZcLogCapture(const TZcLogCapture&) = delete;
    TZcLogCapture& operator=(const TZcLogCapture&) = delete;

    std::vector<TZcLogLine> Lines() const {
        std::lock_guard<std::mutex> guard(FLock);
        return FLines;
    }
    // The lines of one category and level, e.g. Of("zc.link", QtWarningMsg).
    std::vector<TZcLogLine> Of(const QString& category, QtMsgType type) const {
        std::vector<TZcLogLine> found;
        for (const TZcLogLine& line : Lines())
            if (line.Category == category && line.Type == type)
                found.push_back(line);
        return found;
    }

private:
    static TZcLogCapture*& Active() {
        static TZcLogCapture* active = nullptr;
        return active;
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        TZcLogCapture* self = Active();
        if (!self)
            return;
        std::lock_guard<std::mutex> guard(self->FLock);
        self->FLines.push_back({QString::fromUtf8(context.category ? context.category : ""), type, text});
    }

    mutable std::mutex FLock;
    std::vector<TZcLogLine> FLines;
    QtMessageHandler FPrevious = nullptr;
};
