#include "osBesideMainThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int ThreadNice() {
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

} // namespace

// A large file read beside the screen must not take the cores the screen's turns need:
// the work's thread yields, the caller's priority stays as it was.
TEST(BesideMainThread, TheWorkRunsOnAThreadThatYieldsToTheScreen) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    const int before = ThreadNice();
    std::thread::id workThread;
    int workNice = before;
    std::atomic<bool> timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    RunBesideMainThread([&] {
        workThread = std::this_thread::get_id();
        workNice = ThreadNice();
        // Ends only once the main thread has served its timer: the loop turns meanwhile.
        while (!timerFired)
            std::this_thread::yield();
    });
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_GE(workNice, before + 10);
    EXPECT_EQ(ThreadNice(), before);
    EXPECT_TRUE(timerFired);
}

TEST(BesideMainThread, AnExceptionOfTheWorkIsRaisedAgainInTheCaller) {
    EXPECT_THROW(RunBesideMainThread([] { throw std::runtime_error("no file"); }), std::runtime_error);
}
