#pragma once
// What the integration benches share: a program text without a window as the manager's
// editor, and a wait that keeps the event loop turning (the program's hand-overs and timers
// run) until the condition holds or the time is up.

#include "osIGCodeEditor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

class TBenchEditor final : public TTextGCodeEditor {};

inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}
