#include "osFileNotification.h"

#include "osClock.h"
#include "osTThreadWrapper.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kFileTimeEpochShift = 11644473600LL;

uint64_t ToFileTime(int64_t Seconds, int64_t Nanoseconds) {
    return static_cast<uint64_t>((Seconds + kFileTimeEpochShift) * 10000000LL + Nanoseconds / 100);
}

int64_t DaysFromCivil(int Year, unsigned Month, unsigned Day) {
    using namespace std::chrono;
    return sys_days(year_month_day(year(Year), month(Month), day(Day))).time_since_epoch().count();
}

// A file time as local date-time and its parts. Zero gives the date-time 0 (30 December
// 1899); a time the C library cannot convert gives the present moment instead.
void ConvertFileTime(uint64_t FileTime, int64_t Seconds, int64_t Nanoseconds, TDateTime& DateTime,
                     TDecodedDateTime& Decoded) {
    static const int64_t kDayZero = DaysFromCivil(1899, 12, 30);
    if (FileTime == 0) {
        DateTime = 0;
        Decoded = TDecodedDateTime{1899, 12, 30, 0, 0, 0, 0};
        return;
    }
    time_t t = static_cast<time_t>(Seconds);
    struct tm local {};
    if (!localtime_r(&t, &local)) {
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        t = now.tv_sec;
        Nanoseconds = now.tv_nsec;
        if (!localtime_r(&t, &local))
            return;
    }
    const int ms = static_cast<int>(Nanoseconds / 1000000);
    Decoded.Year = static_cast<uint16_t>(local.tm_year + 1900);
    Decoded.Month = static_cast<uint16_t>(local.tm_mon + 1);
    Decoded.Day = static_cast<uint16_t>(local.tm_mday);
    Decoded.Hour = static_cast<uint16_t>(local.tm_hour);
    Decoded.Min = static_cast<uint16_t>(local.tm_min);
    Decoded.Sec = static_cast<uint16_t>(local.tm_sec);
    Decoded.MSec = static_cast<uint16_t>(ms);
    const int64_t days = DaysFromCivil(Decoded.Year, Decoded.Month, Decoded.Day) - kDayZero;
    const double secondsOfDay = Decoded.Hour * 3600.0 + Decoded.Min * 60.0 + Decoded.Sec + ms / 1000.0;
    DateTime = static_cast<double>(days) + secondsOfDay / 86400.0;
}

void SignalEvent(int Fd) {
    if (Fd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(Fd, &one, sizeof(one));
}

void ResetEvent(int Fd) {
    uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(Fd, &value, sizeof(value));
}

void CloseFd(int& Fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

// The file can be opened and locked exclusively (nobody holds a flock on it).
bool CanLockExclusively(const QString& Name) {
    const int fd = ::open(QFile::encodeName(Name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // also releases the lock
    return locked;
}

constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CREATE | IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
// While the folder is missing: its nearest existing ancestor, for the way back.
constexpr uint32_t kAncestorMask = IN_CREATE | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;

// inotify follows a folder's inode, not its path: a folder moved away would take the
// watch with it. So the path is watched: the folder when it exists, otherwise its
// nearest existing ancestor, which tells when something appears on the way back. The
// old ancestor watch goes only after the new one is in place, so nothing slips between.
void AttachFolderWatch(int Notify, const QString& Folder, int& FolderWatch, int& AncestorWatch) {
    if (Notify < 0 || Folder.isEmpty() || FolderWatch >= 0)
        return;
    const auto add = [Notify](const QString& path, uint32_t mask) {
        return ::inotify_add_watch(Notify, QFile::encodeName(path).constData(), mask);
    };
    // The same inode answers the same descriptor: a watch kept is never removed.
    const auto drop = [&](int wd) {
        if (wd >= 0 && wd != AncestorWatch && wd != FolderWatch)
            ::inotify_rm_watch(Notify, wd);
    };
    int ancestor = -1;
    // A few rounds: a folder made below the ancestor before its watch was in place gives
    // no event, so it is looked for, and the next round goes one step deeper.
    for (int round = 0; round < 8; ++round) {
        FolderWatch = add(Folder, kWatchMask);
        if (FolderWatch >= 0)
            break;
        QString up = Folder;
        QString below;
        int found = -1;
        while (found < 0) {
            const QString parent = QFileInfo(up).path();
            if (parent == up)
                break;
            below = up;
            up = parent;
            found = add(up, kAncestorMask);
        }
        if (found != ancestor)
            drop(ancestor);
        ancestor = found;
        if (found < 0 || !QFileInfo(below).isDir())
            break;
    }
    if (FolderWatch >= 0) {
        drop(ancestor);
        ancestor = -1;
    }
    if (AncestorWatch >= 0 && AncestorWatch != ancestor && AncestorWatch != FolderWatch)
        ::inotify_rm_watch(Notify, AncestorWatch);
    AncestorWatch = ancestor;
}

void DetachWatch(int Notify, int& Watch) {
    if (Watch >= 0)
        ::inotify_rm_watch(Notify, Watch); // fails harmlessly for a folder already gone
    Watch = -1;
}

} // namespace

void TFileAttributesInfo::Init() {
    const QString name = FileName;
    *this = TFileAttributesInfo();
    FileName = name;
}

uint32_t TFileAttributesInfo::GetDate() const {
    const TDecodedDateTime& d = DecodedTimeWrite;
    return (static_cast<uint32_t>(d.Year) << 16) | (static_cast<uint32_t>(d.Month & 0xFF) << 8) |
           (d.Day & 0xFFu);
}

uint32_t TFileAttributesInfo::GetTime() const {
    const TDecodedDateTime& d = DecodedTimeWrite;
    return (static_cast<uint32_t>(d.Hour & 0xFF) << 24) | (static_cast<uint32_t>(d.Min & 0xFF) << 16) |
           (static_cast<uint32_t>(d.Sec & 0xFF) << 8) | ((d.MSec / 10u) & 0xFFu);
}

void GetFileAttributesInfo(const QString& FileName, TFileAttributesInfo& Info) {
    Info.Init();
    Info.FileName = FileName;
    if (FileName.isEmpty())
        return;
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(FileName).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0)
        return;
    Info.Exist = true;
    Info.SizeLow = static_cast<uint32_t>(st.stx_size & 0xFFFFFFFFu);
    Info.SizeHigh = static_cast<uint32_t>(st.stx_size >> 32);
    Info.Attributes = st.stx_mode;
    Info.FileTimeWrite = ToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    Info.FileTimeAccess = ToFileTime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    if (st.stx_mask & STATX_BTIME)
        Info.FileTimeCreate = ToFileTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    ConvertFileTime(Info.FileTimeWrite, st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec, Info.DateTimeWrite,
                    Info.DecodedTimeWrite);
    ConvertFileTime(Info.FileTimeAccess, st.stx_atime.tv_sec, st.stx_atime.tv_nsec, Info.DateTimeAccess,
                    Info.DecodedTimeAccess);
    ConvertFileTime(Info.FileTimeCreate, st.stx_btime.tv_sec, st.stx_btime.tv_nsec, Info.DateTimeCreate,
                    Info.DecodedTimeCreate);
}

bool FileAttributesChanged(const TFileAttributesInfo& Known, const TFileAttributesInfo& Fresh,
                           uint32_t Filter) {
    if (Known.Exist != Fresh.Exist)
        return true;
    if ((Filter & FileNotifyAttributes) && Known.Attributes != Fresh.Attributes)
        return true;
    if ((Filter & FileNotifySize) && (Known.SizeLow != Fresh.SizeLow || Known.SizeHigh != Fresh.SizeHigh))
        return true;
    if ((Filter & FileNotifyLastWrite) && Known.FileTimeWrite != Fresh.FileTimeWrite)
        return true;
    if ((Filter & FileNotifyLastAccess) && Known.FileTimeAccess != Fresh.FileTimeAccess)
        return true;
    return (Filter & FileNotifyCreation) && Known.FileTimeCreate != Fresh.FileTimeCreate;
}

// ---------------------------------------------------------------------------

TFileNotification::TFileNotification() = default;

TFileNotification::~TFileNotification() {
    StopWatcher();
    ReapRetiredWatcher();
}

QString TFileNotification::FileName() const {
    TSmartLockGuard guard(FLock);
    return FFileName;
}

TFileHasChangedEvent TFileNotification::OnFileHasChanged() const {
    TSmartLockGuard guard(FLock);
    return FOnFileHasChanged;
}

void TFileNotification::SetOnFileHasChanged(TFileHasChangedEvent Value) {
    TSmartLockGuard guard(FLock);
    FOnFileHasChanged = std::move(Value);
}

const TThreadWrapper* TFileNotification::WatcherThread() const {
    TSmartLockGuard guard(FLock);
    return FThread.get();
}

bool TFileNotification::IsWatchReady() const {
    TSmartLockGuard guard(FLock);
    return FThread && FReadyVersion.load() == FNameVersion;
}

void TFileNotification::SetFileName(const QString& Value) {
    const QString name = Value.trimmed();
    ReapRetiredWatcher();
    {
        TSmartLockGuard guard(FLock);
        if (name == FFileName)
            return;
        FFileName = name;
        ++FNameVersion;
        if (FThread) {
            if (!name.isEmpty()) {
                SignalEvent(FFileNameNeedUpdateEvent);
                return;
            }
        } else {
            if (name.isEmpty())
                return;
            FFileNameNeedUpdateEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            FKillEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (FFileNameNeedUpdateEvent < 0 || FKillEvent < 0) {
                CloseFd(FFileNameNeedUpdateEvent);
                CloseFd(FKillEvent);
                return; // no watch; the name is kept
            }
            // The events are handed to the thread once: a stop clears the fields while
            // the thread may still be starting a pass.
            const int kill = FKillEvent;
            const int nameEvent = FFileNameNeedUpdateEvent;
            FWatcherThreadId = std::thread::id(); // the new watcher sets its own
            FThread = std::make_unique<TThreadWrapper>(true);
            FThread->MainEntryPoint = [this, kill, nameEvent](TThreadWrapper*) {
                WatcherLoop(kill, nameEvent);
            };
            FThread->Start();
            return;
        }
    }
    // An empty name while watching: stop, outside the lock so the watcher can finish
    // its pass.
    StopWatcher();
}

void TFileNotification::StopWatcher() {
    std::unique_ptr<TThreadWrapper> thread;
    int kill = -1;
    int nameEvent = -1;
    bool fromWatcher = false;
    {
        TSmartLockGuard guard(FLock);
        thread = std::move(FThread);
        kill = FKillEvent;
        nameEvent = FFileNameNeedUpdateEvent;
        FKillEvent = -1;
        FFileNameNeedUpdateEvent = -1;
        fromWatcher = thread && FWatcherThreadId == std::this_thread::get_id();
        if (fromWatcher) {
            SignalEvent(kill);
            FRetired = TRetired{std::move(thread), FWatcherThreadId, kill, nameEvent};
            FWatcherThreadId = std::thread::id();
            return;
        }
    }
    if (thread) {
        SignalEvent(kill);
        thread.reset(); // waits for the watcher to leave its loop
    }
    CloseFd(kill);
    CloseFd(nameEvent);
}

void TFileNotification::ReapRetiredWatcher() {
    TRetired retired;
    {
        TSmartLockGuard guard(FLock);
        if (!FRetired.Thread)
            return;
        // Only another thread can wait for the retired watcher.
        if (FRetired.ThreadId == std::this_thread::get_id())
            return;
        retired = std::move(FRetired);
        FRetired = TRetired();
    }
    retired.Thread.reset();
    CloseFd(retired.KillEvent);
    CloseFd(retired.NameEvent);
}

void TFileNotification::WatcherLoop(int KillEvent, int NameEvent) {
    {
        TSmartLockGuard guard(FLock);
        FWatcherThreadId = std::this_thread::get_id();
    }
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int watch = -1;
    int ancestorWatch = -1;
    QString watchedFolder;
    QString name;
    QString baseName;
    TFileAttributesInfo known;
    bool retarget = true;
    uint64_t version = 0;
    alignas(struct inotify_event) char buffer[16384];

    for (;;) {
        if (retarget) {
            retarget = false;
            {
                TSmartLockGuard guard(FLock);
                name = FFileName;
                version = FNameVersion;
            }
            const QFileInfo info(name);
            const QString folder = name.isEmpty() ? QString() : info.absolutePath();
            baseName = info.fileName();
            if (folder != watchedFolder) {
                DetachWatch(notify, watch);
                DetachWatch(notify, ancestorWatch);
                watchedFolder = folder;
            }
            AttachFolderWatch(notify, folder, watch, ancestorWatch);
            // The record is taken after the watch is set, so no change falls between.
            GetFileAttributesInfo(name, known);
            FReadyVersion = version;
        }

        struct pollfd fds[3] = {{KillEvent, POLLIN, 0}, {NameEvent, POLLIN, 0}, {notify, POLLIN, 0}};
        // No watch at all: wait only to stop or re-target.
        const nfds_t count = notify >= 0 && (watch >= 0 || ancestorWatch >= 0) ? 3 : 2;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents) {
            ResetEvent(NameEvent);
            retarget = true;
            continue;
        }
        if (count < 3 || !fds[2].revents)
            continue;

        // Drain the queue; only entries of the watched name, a change on the folder's
        // path (or a lost queue) matter.
        bool relevant = false;
        bool folderGone = false;
        bool pathChanged = false;
        for (;;) {
            const ssize_t n = ::read(notify, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    relevant = true;
                    pathChanged = true;
                } else if (event->wd == watch && watch >= 0) {
                    if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED))
                        folderGone = true;
                    else if (event->len > 0 && QFile::decodeName(event->name) == baseName)
                        relevant = true;
                } else if (event->wd == ancestorWatch && ancestorWatch >= 0) {
                    pathChanged = true;
                }
            }
        }
        if (folderGone)
            DetachWatch(notify, watch);
        if (folderGone || pathChanged) {
            // The file at the path may have changed while nothing watched it.
            AttachFolderWatch(notify, watchedFolder, watch, ancestorWatch);
            relevant = true;
        }
        if (!relevant)
            continue;

        TFileAttributesInfo fresh;
        GetFileAttributesInfo(name, fresh);
        if (!FileAttributesChanged(known, fresh, NotifyFilter))
            continue;
        known = fresh;
        const TWaitResult result = WaitUntilReadable(KillEvent, NameEvent, name, known);
        if (result == TWaitResult::Killed)
            break;
        if (result == TWaitResult::Readable) {
            const TFileHasChangedEvent handler = OnFileHasChanged();
            if (handler)
                handler(this, name);
        }
    }
    if (notify >= 0)
        ::close(notify);
}

// Tries every 100 ms for up to 5000 ms. Readable: the file exists, an exclusive flock
// succeeds and size and write time are those of the previous look (the writer is done).
// Known follows the file, so the next change test starts from what was seen last.
TFileNotification::TWaitResult TFileNotification::WaitUntilReadable(int KillEvent, int NameEvent,
                                                                    const QString& Name,
                                                                    TFileAttributesInfo& Known) {
    const int64_t deadline = MonotonicMilliseconds() + ReadableTimeoutMs;
    for (;;) {
        struct pollfd fds[2] = {{KillEvent, POLLIN, 0}, {NameEvent, POLLIN, 0}};
        const int woke = ::poll(fds, 2, ReadableTryIntervalMs);
        if (woke > 0 && fds[0].revents)
            return TWaitResult::Killed;
        if (woke > 0 && fds[1].revents)
            return TWaitResult::NameChanged; // the main loop takes the new name
        TFileAttributesInfo now;
        GetFileAttributesInfo(Name, now);
        const bool still = now.Exist && !FileAttributesChanged(Known, now, NotifyFilter);
        Known = now;
        if (still && CanLockExclusively(Name))
            return TWaitResult::Readable;
        if (MonotonicMilliseconds() >= deadline)
            return TWaitResult::NotReadable;
    }
}
