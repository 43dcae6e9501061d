#include "osBesideMainThread.h"

#include "osMainThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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
        YieldCoresToTheScreen();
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

void YieldCoresToTheScreen() {
#ifdef Q_OS_LINUX
    // A nice value of its own (threads have one each on Linux): 10 weighs about a tenth of
    // the default when the cores are contended, and nothing when they are not.
    const int nice = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), std::max(nice, 0) + 10);
#endif
}
