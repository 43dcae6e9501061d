// File information and the watch of one file through inotify. The watch tests use the
// real file system and wait for events with generous deadlines; they never judge how
// long anything took.

#include "osFileNotification.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kEventPatienceMs = 15000; // safety net for an event that must come
constexpr int kQuietMs = 1500;          // how long we listen for an event that must not come

// Counts the events of one notification and remembers the thread they came from.
struct TRecorder {
    // Bumped only after the entry is appended under Lock. A test that sees Count reach n and then
    // takes Lock therefore finds at least n entries in each vector.
    std::atomic<int> Count{0};
    // Guards the three vectors, which the watcher thread fills while the test thread reads them.
    // Tests hold it whenever they read front() or index into a vector.
    std::mutex Lock;
    std::vector<std::thread::id> Threads;
    std::vector<QString> Names;
    std::vector<TFileNotification*> Senders;

    // The handler runs on the watcher's thread, not on the caller's. One recorder may be attached
    // to several notifications, and Senders then tells which one fired.
    void Attach(TFileNotification& n) {
        n.SetOnFileHasChanged([this](TFileNotification* Sender, const QString& FileName) {
            {
                std::lock_guard<std::mutex> guard(Lock);
                Threads.push_back(std::this_thread::get_id());
                Names.push_back(FileName);
                Senders.push_back(Sender);
            }
            ++Count;
        });
    }
    // True once at least n events have arrived within ms. The count may already be above n, so the
    // check that no more came is left to StaysAt.
    bool WaitForCount(int n, int ms = kEventPatienceMs) {
        return zctest::WaitUntil([&] { return Count.load() >= n; }, ms);
    }
    // Listens for a while; true when nothing beyond n arrived.
    bool StaysAt(int n) {
        // The wait's own result is ignored: it stops early if an extra event shows up, and the
        // comparison below decides. It also gives false when fewer than n events arrived.
        zctest::WaitUntil([&] { return Count.load() > n; }, kQuietMs);
        return Count.load() == n;
    }
};

// The watch is set up by another thread. A change made before IsWatchReady turns true could come
// before anyone listens, so every test waits here before touching the file.
bool WaitReady(const TFileNotification& n) {
    return zctest::WaitUntil([&] { return n.IsWatchReady(); }, kEventPatienceMs);
}

// Local time of a date and time of day as seconds since the epoch.
time_t LocalSeconds(int year, int month, int day, int hour, int min, int sec) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    // -1 lets mktime decide whether daylight saving applies on that date, so the result is the
    // given wall-clock time in summer and in winter alike.
    t.tm_isdst = -1;
    return mktime(&t);
}

// The date packs as year times 65536 plus month times 256 plus day. The time packs hour, minute
// and second into the top three bytes and hundredths into the low byte. Hundredths are cut, not
// rounded: 250 ms gives 25, 999 ms gives 99, 9 ms gives 0.
TEST(FileAttributesInfo, PacksDateAndTimeOfTheLastWrite) {
    const struct {
        TDecodedDateTime write;
        uint32_t date;
        uint32_t time;
    } cases[] = {
        {{2026, 3, 14, 13, 45, 30, 250},
         2026u * 65536 + 3 * 256 + 14,
         13u * 16777216 + 45 * 65536 + 30 * 256 + 25},
        {{1999, 12, 31, 23, 59, 59, 999},
         1999u * 65536 + 12 * 256 + 31,
         23u * 16777216 + 59 * 65536 + 59 * 256 + 99},
        {{2000, 1, 1, 0, 0, 0, 9}, 2000u * 65536 + 1 * 256 + 1, 0},
    };
    for (const auto& c : cases) {
        TFileAttributesInfo info;
        info.DecodedTimeWrite = c.write;
        info.DecodedTimeAccess = {1, 2, 3, 4, 5, 6, 7}; // other times must not matter
        EXPECT_EQ(info.GetDate(), c.date) << c.write.Year;
        EXPECT_EQ(info.GetTime(), c.time) << c.write.Year;
    }
}

TEST(FileAttributesInfo, ReadsAFileInLocalTime) {
    const QString path = zctest::MakeSubDir(QStringLiteral("info")) + QStringLiteral("/part.nc");
    // 70000 bytes fits in the low 32-bit half of the size, so SizeHigh must come back 0.
    zctest::WriteFileBytes(path, QByteArray(70000, 'x'));
    struct timespec times[2];
    times[0] = {LocalSeconds(2025, 7, 1, 8, 0, 0), 0};
    // A write time with 250000000 ns lets each unit be checked: 250 milliseconds, 25 hundredths
    // and 2500000 units of 100 ns.
    times[1] = {LocalSeconds(2026, 3, 14, 13, 45, 30), 250000000};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    TFileAttributesInfo info;
    GetFileAttributesInfo(path, info);
    ASSERT_TRUE(info.Exist);
    EXPECT_EQ(info.FileName, path);
    EXPECT_EQ(info.SizeLow, 70000u);
    EXPECT_EQ(info.SizeHigh, 0u);
    EXPECT_EQ(info.GetTime(), 13u * 16777216 + 45 * 65536 + 30 * 256 + 25);
    EXPECT_EQ(info.GetDate(), 2026u * 65536 + 3 * 256 + 14);
    EXPECT_EQ(info.DecodedTimeWrite.MSec, 250);
    EXPECT_EQ(info.DecodedTimeAccess.Year, 2025);
    EXPECT_EQ(info.DecodedTimeAccess.Hour, 8);
    // DateTimeWrite counts whole days from 30 December 1899 and adds the time of day as a
    // fraction. 13:45:30.25 is 49530.25 s, about 0.5733 of the 86400 s in a day.
    const double day = QDate(1899, 12, 30).daysTo(QDate(2026, 3, 14));
    EXPECT_NEAR(info.DateTimeWrite, day + (13 * 3600 + 45 * 60 + 30.25) / 86400.0, 1e-8);
    // 100 ns units since 1601 (UTC) of the same instant.
    EXPECT_EQ(info.FileTimeWrite,
              static_cast<uint64_t>(times[1].tv_sec + 11644473600LL) * 10000000u + 2500000u);

    // The same info is reused for a missing file. This checks that size, times and date are reset
    // rather than left from the earlier read, while FileName still echoes the requested path.
    GetFileAttributesInfo(path + QStringLiteral(".missing"), info);
    EXPECT_FALSE(info.Exist);
    EXPECT_EQ(info.SizeLow, 0u);
    EXPECT_EQ(info.FileTimeWrite, 0u);
    EXPECT_EQ(info.GetDate(), 0u);
    EXPECT_EQ(info.FileName, path + QStringLiteral(".missing"));
}

// Under NotifyFilter only existence, either half of the size and the write time count as a change.
// Access time, mode bits and creation time are ignored.
TEST(FileAttributesInfo, ChangeTestFollowsTheFilter) {
    TFileAttributesInfo known;
    known.Exist = true;
    known.SizeLow = 10;
    known.Attributes = 0100644;
    known.FileTimeWrite = 5;
    known.FileTimeAccess = 6;
    known.FileTimeCreate = 7;
    const uint32_t watched = TFileNotification::NotifyFilter;
    const struct {
        const char* what;
        std::function<void(TFileAttributesInfo&)> change;
        bool changed;
    } cases[] = {
        {"nothing", [](TFileAttributesInfo&) {}, false},
        {"existence", [](TFileAttributesInfo& i) { i.Exist = false; }, true},
        {"size", [](TFileAttributesInfo& i) { i.SizeLow = 11; }, true},
        {"size above 4 GiB", [](TFileAttributesInfo& i) { i.SizeHigh = 1; }, true},
        {"write time", [](TFileAttributesInfo& i) { i.FileTimeWrite = 50; }, true},
        {"access time", [](TFileAttributesInfo& i) { i.FileTimeAccess = 60; }, false},
        {"mode bits", [](TFileAttributesInfo& i) { i.Attributes = 0100600; }, false},
        {"creation time", [](TFileAttributesInfo& i) { i.FileTimeCreate = 70; }, false},
    };
    for (const auto& c : cases) {
        TFileAttributesInfo fresh = known;
        c.change(fresh);
        EXPECT_EQ(FileAttributesChanged(known, fresh, watched), c.changed) << c.what;
    }
    // With FileNotifyAttributes as the filter, a change of mode bits does count, so the result
    // follows the filter that is passed in.
    TFileAttributesInfo fresh = known;
    fresh.Attributes = 0;
    EXPECT_TRUE(FileAttributesChanged(known, fresh, FileNotifyAttributes));
}

// One outside change of the watched file gives exactly one event.
TEST(FileNotification, EditAndSaveByRenameGiveOneEventEach) {
    const struct {
        const char* what;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"edit in place", [](const QString& p) { zctest::WriteFileBytes(p, "G0 X10\nG1 Y20 F100\nM30\n"); }},
        {"save by rename",
         [](const QString& p) {
             // The temporary file sits beside the watched one, in the same folder. Writing it must
             // raise nothing; only the rename onto the watched name counts.
             const QString temp = p + QStringLiteral(".tmp~");
             zctest::WriteFileBytes(temp, "G0 X99\nM30\n");
             ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(p).constData()), 0);
         }},
    };
    // Each case gets its own folder, so files from the first case cannot raise events in the
    // second.
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            zctest::MakeSubDir(QStringLiteral("edit%1").arg(folder++)) + QStringLiteral("/prog.nc");
        zctest::WriteFileBytes(path, "G0 X0\n");
        TFileNotification watch;
        TRecorder events;
        events.Attach(watch);
        watch.SetFileName(path);
        ASSERT_TRUE(WaitReady(watch));
        c.change(path);
        ASSERT_TRUE(events.WaitForCount(1));
        // StaysAt catches a single change that gives two events, such as one for the truncate and
        // another for the write.
        EXPECT_TRUE(events.StaysAt(1));
        std::lock_guard<std::mutex> guard(events.Lock);
        EXPECT_EQ(events.Names.front(), path);
        EXPECT_EQ(events.Senders.front(), &watch);
        // The handler must run on the watcher's thread, never on the thread that set up the watch.
        EXPECT_NE(events.Threads.front(), std::this_thread::get_id());
    }
}

TEST(FileNotification, AccessTimeAndModeBitsAloneGiveNoEvent) {
    const QString path = zctest::MakeSubDir(QStringLiteral("attr")) + QStringLiteral("/prog.nc");
    zctest::WriteFileBytes(path, "G0 X0\n");
    TFileNotification watch;
    TRecorder events;
    events.Attach(watch);
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));

    // As "touch -a": a new access time, the write time left alone.
    struct timespec times[2] = {{LocalSeconds(2024, 1, 2, 3, 4, 5), 0}, {0, UTIME_OMIT}};
    // UTIME_OMIT keeps the write time as it was, so only the access time moves.
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    // Neither the access time nor the mode bits are in NotifyFilter, so both changes must pass
    // without an event.
    EXPECT_TRUE(events.StaysAt(0));

    // The watch is still alive: a real edit is noticed.
    zctest::WriteFileBytes(path, "G0 X1\n");
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_TRUE(events.StaysAt(1));
}

TEST(FileNotification, FileHeldUnderExclusiveLockGivesOneEventWhenReleased) {
    const QString path = zctest::MakeSubDir(QStringLiteral("lock")) + QStringLiteral("/prog.nc");
    zctest::WriteFileBytes(path, "G0 X0\n");
    TFileNotification watch;
    TRecorder events;
    events.Attach(watch);
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));

    // O_TRUNC empties the file before the lock is taken. The file thus shrinks and grows again
    // while another descriptor holds it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const QByteArray text("G1 X5 Y5 F300\nM30\n");
    ASSERT_EQ(::write(fd, text.constData(), text.size()), text.size());
    // The writer keeps the lock for two seconds: no event may come meanwhile.
    zctest::WaitUntil([&] { return events.Count.load() > 0; }, 2000);
    // Read before close, so an event caused by the release cannot be counted as one that came
    // under the lock.
    const int whileLocked = events.Count.load();
    ::close(fd); // releases the lock
    EXPECT_EQ(whileLocked, 0);
    // The truncate and the write are two changes, yet exactly one event is expected once the lock
    // is gone.
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_TRUE(events.StaysAt(1));
}

TEST(FileNotification, DeletionAndRenameAwayGiveNoEvent) {
    const QString dirA = zctest::MakeSubDir(QStringLiteral("gone-a"));
    const QString dirB = zctest::MakeSubDir(QStringLiteral("gone-b"));
    const QString deleted = dirA + QStringLiteral("/prog.nc");
    const QString moved = dirB + QStringLiteral("/prog.nc");
    zctest::WriteFileBytes(deleted, "G0 X0\n");
    zctest::WriteFileBytes(moved, "G0 X0\n");
    // Two watches feed one recorder, so a single zero count covers both the deleted file and the
    // renamed one.
    TFileNotification watchA;
    TFileNotification watchB;
    TRecorder events;
    events.Attach(watchA);
    events.Attach(watchB);
    watchA.SetFileName(deleted);
    watchB.SetFileName(moved);
    ASSERT_TRUE(WaitReady(watchA));
    ASSERT_TRUE(WaitReady(watchB));

    ASSERT_TRUE(QFile::remove(deleted));
    ASSERT_TRUE(QFile::rename(moved, dirB + QStringLiteral("/renamed.nc")));
    // Longer than the watcher keeps trying to read the file again.
    zctest::WaitUntil([&] { return events.Count.load() > 0; },
                      TFileNotification::ReadableTimeoutMs + kQuietMs);
    EXPECT_EQ(events.Count.load(), 0);
}

TEST(FileNotification, NameChangesRetargetTheSameThreadAndEmptyStops) {
    const QString path1 = zctest::MakeSubDir(QStringLiteral("move-1")) + QStringLiteral("/a.nc");
    const QString path2 = zctest::MakeSubDir(QStringLiteral("move-2")) + QStringLiteral("/b.nc");
    zctest::WriteFileBytes(path1, "G0 X0\n");
    zctest::WriteFileBytes(path2, "G0 X0\n");
    TFileNotification watch;
    TRecorder events;
    events.Attach(watch);
    // No watcher thread exists until a file name has been set.
    EXPECT_EQ(watch.WatcherThread(), nullptr);
    // Surrounding blanks are stripped before the name is stored, as FileName shows on the next
    // line.
    watch.SetFileName(QStringLiteral("  ") + path1 + QStringLiteral(" "));
    EXPECT_EQ(watch.FileName(), path1);
    ASSERT_TRUE(WaitReady(watch));
    const TThreadWrapper* thread = watch.WatcherThread();
    ASSERT_NE(thread, nullptr);

    // The same name (with other blanks) changes nothing: the watch stays ready.
    watch.SetFileName(path1 + QStringLiteral("\t"));
    // A repeat padded with a tab trims to the stored name, so the watch is not rebuilt and never
    // falls back to not ready.
    EXPECT_TRUE(watch.IsWatchReady());
    EXPECT_EQ(watch.WatcherThread(), thread);

    zctest::WriteFileBytes(path1, "G0 X1\n");
    ASSERT_TRUE(events.WaitForCount(1));

    // Another folder: the same thread now watches there, and only there.
    watch.SetFileName(path2);
    ASSERT_TRUE(WaitReady(watch));
    // A retarget reuses the same thread: the pointer stays the same, and both recorded events
    // carry the same thread id.
    EXPECT_EQ(watch.WatcherThread(), thread);
    // The first folder is no longer watched, so this write must not raise a second event.
    zctest::WriteFileBytes(path1, "G0 X2\n");
    EXPECT_TRUE(events.StaysAt(1));
    zctest::WriteFileBytes(path2, "G0 X3\n");
    ASSERT_TRUE(events.WaitForCount(2));
    {
        std::lock_guard<std::mutex> guard(events.Lock);
        ASSERT_EQ(events.Threads.size(), 2u);
        EXPECT_EQ(events.Threads[0], events.Threads[1]);
        EXPECT_EQ(events.Names[1], path2);
    }

    // A name made only of blanks trims to empty. That stops the watch and drops the thread.
    watch.SetFileName(QStringLiteral("   "));
    EXPECT_EQ(watch.WatcherThread(), nullptr);
    EXPECT_EQ(watch.FileName(), QString());
    zctest::WriteFileBytes(path2, "G0 X4\n");
    EXPECT_TRUE(events.StaysAt(2));
}

TEST(FileNotification, HandlerMayStopTheWatchFromTheWatcherThread) {
    const QString path = zctest::MakeSubDir(QStringLiteral("self-stop")) + QStringLiteral("/prog.nc");
    zctest::WriteFileBytes(path, "G0 X0\n");
    TFileNotification watch;
    std::atomic<int> count{0};
    // The stop is asked for from inside the handler, on the watcher thread itself. The test can
    // only pass if SetFileName returns from there instead of waiting for its own thread to end.
    watch.SetOnFileHasChanged([&count](TFileNotification* Sender, const QString&) {
        ++count;
        Sender->SetFileName(QString()); // stop watching after the first change
    });
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));
    zctest::WriteFileBytes(path, "G0 X1\n");
    ASSERT_TRUE(zctest::WaitUntil([&] { return count.load() == 1; }, kEventPatienceMs));
    // Once the handler has returned, the thread pointer is cleared, even though the stop came from
    // that very thread.
    EXPECT_EQ(watch.WatcherThread(), nullptr);
    zctest::WriteFileBytes(path, "G0 X2\n");
    // The result is ignored: this only listens for kQuietMs, and the count decides.
    zctest::WaitUntil([&] { return count.load() > 1; }, kQuietMs);
    EXPECT_EQ(count.load(), 1);

    // Watching again works, and the stopped watcher is waited for on the way.
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));
    zctest::WriteFileBytes(path, "G0 X3\n");
    EXPECT_TRUE(zctest::WaitUntil([&] { return count.load() == 2; }, kEventPatienceMs));
}

TEST(FileNotification, FolderThatAppearsLaterIsWatchedAfterRetarget) {
    const QString base = zctest::MakeSubDir(QStringLiteral("late"));
    const QString missing = base + QStringLiteral("/not-yet/prog.nc");
    TFileNotification watch;
    TRecorder events;
    events.Attach(watch);
    watch.SetFileName(missing); // no folder: the watcher only waits to re-target or stop
    // Ready is reported even though the folder does not exist yet.
    ASSERT_TRUE(WaitReady(watch));
    const QString path = base + QStringLiteral("/prog.nc");
    zctest::WriteFileBytes(path, "G0 X0\n");
    // The folder exists only now, so this retarget is what puts a watch on it.
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));
    zctest::WriteFileBytes(path, "G0 X1\n");
    ASSERT_TRUE(events.WaitForCount(1));
}

TEST(FileNotification, FolderMovedAwayAndMadeAgainIsWatchedByItsPath) {
    const QString base = zctest::MakeSubDir(QStringLiteral("remade"));
    const QString folder = base + QStringLiteral("/work");
    const QString path = folder + QStringLiteral("/prog.nc");
    ASSERT_TRUE(QDir().mkpath(folder));
    zctest::WriteFileBytes(path, "G0 X0\n");
    TFileNotification watch;
    TRecorder events;
    events.Attach(watch);
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));

    // Moved away (a nested path too), then made again at the same path.
    ASSERT_TRUE(QDir().rename(folder, base + QStringLiteral("/work-old")));
    zctest::WriteFileBytes(base + QStringLiteral("/work-old/prog.nc"),
                           "G0 X9\n"); // no longer the watched path
    // The folder is made again at the old path. Events must come from this new folder, not from
    // the one that was moved.
    ASSERT_TRUE(QDir().mkpath(folder));
    zctest::WriteFileBytes(path, "G0 X1\n");
    ASSERT_TRUE(events.WaitForCount(1));

    // The watch now sits on the new folder: later edits there are seen, the old folder's are not.
    zctest::WriteFileBytes(path, "G0 X2\n");
    ASSERT_TRUE(events.WaitForCount(2));
    zctest::WriteFileBytes(base + QStringLiteral("/work-old/prog.nc"), "G0 X8\n");
    // The moved folder still holds a prog.nc, yet its edits must no longer be seen.
    EXPECT_TRUE(events.StaysAt(2));
    {
        std::lock_guard<std::mutex> guard(events.Lock);
        for (const QString& name : events.Names)
            EXPECT_EQ(name, path);
    }
}

TEST(FileNotification, FolderRemovedWithItsParentAndMadeAgainIsWatched) {
    const QString base = zctest::MakeSubDir(QStringLiteral("regrown"));
    const QString folder = base + QStringLiteral("/a/b");
    const QString path = folder + QStringLiteral("/prog.nc");
    ASSERT_TRUE(QDir().mkpath(folder));
    zctest::WriteFileBytes(path, "G0 X0\n");
    TFileNotification watch;
    TRecorder events;
    events.Attach(watch);
    watch.SetFileName(path);
    ASSERT_TRUE(WaitReady(watch));

    // Removing the parent deletes the watched folder along with the folder above it.
    ASSERT_TRUE(QDir(base + QStringLiteral("/a")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folder));
    zctest::WriteFileBytes(path, "G0 X1\n");
    ASSERT_TRUE(events.WaitForCount(1));
    zctest::WriteFileBytes(path, "G0 X2\n");
    ASSERT_TRUE(events.WaitForCount(2));
}

} // namespace
