#include "osBesideMainThread.h"

#include "osMainThread.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

void RunBesideMainThread(const std::function<void()>& Work) {
    if (!IsMainThread() || !QCoreApplication::instance() || QCoreApplication::closingDown()) {
        Work();
        return;
    }
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            Work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        ended.notify_all();
    });
    for (;;) {
        TurnMainEventLoop();
        std::unique_lock<std::mutex> guard(lock);
        // A short wait: timers of the main thread fire on time while the work runs.
        if (ended.wait_for(guard, std::chrono::milliseconds(2), [&] { return done; }))
            break;
    }
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

void TurnMainEventLoop() {
    if (!IsMainThread() || !QCoreApplication::instance())
        return;
    ServeMainThreadHandOvers();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
