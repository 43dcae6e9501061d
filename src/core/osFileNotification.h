#pragma once
// Watching one file for outside edits, and the file information record the watch rests
// on (also used on its own to pack a file's last-write date and time).
//
// The watcher is a worker thread that listens to inotify on the file's folder (by its
// path: a folder moved away and made again at the same path is watched again, through
// its nearest existing ancestor meanwhile) and wakes through eventfds to re-target or
// stop. When the file's existence, size or last-write time changed, it waits until the
// file can be read again (an exclusive flock succeeds and size and time stayed still
// for one try, tried every 100 ms up to 5000 ms) and then calls OnFileHasChanged on the
// watcher thread.

#include "osSysUtils.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class TThreadWrapper;

struct TDecodedDateTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Min = 0;
    uint16_t Sec = 0;
    uint16_t MSec = 0;

    void Init() { *this = TDecodedDateTime(); }
};

// File times are 100 ns units since 1 January 1601 (UTC); date-times are local.
struct TFileAttributesInfo {
    QString FileName;
    bool Exist = false;
    uint32_t SizeLow = 0;
    uint32_t SizeHigh = 0;
    uint32_t Attributes = 0; // the file's mode bits (st_mode)
    TDateTime DateTimeWrite = 0;
    TDateTime DateTimeCreate = 0; // 0 when the file system keeps no birth time
    TDateTime DateTimeAccess = 0;
    uint64_t FileTimeWrite = 0;
    uint64_t FileTimeCreate = 0;
    uint64_t FileTimeAccess = 0;
    TDecodedDateTime DecodedTimeWrite;
    TDecodedDateTime DecodedTimeAccess;
    TDecodedDateTime DecodedTimeCreate;

    // Clears everything but FileName.
    void Init();
    // Last-write date: Year << 16 | Month << 8 | Day.
    uint32_t GetDate() const;
    // Last-write time: Hour << 24 | Min << 16 | Sec << 8 | MSec / 10, each part a byte.
    uint32_t GetTime() const;
};

// Fills Info for FileName (Init first). A missing file leaves Exist false and all else 0.
void GetFileAttributesInfo(const QString& FileName, TFileAttributesInfo& Info);

// Notification filter bits: 4 attributes, 8 size, 16 last write, 32 last access,
// 64 creation.
constexpr uint32_t FileNotifyAttributes = 4;
constexpr uint32_t FileNotifySize = 8;
constexpr uint32_t FileNotifyLastWrite = 16;
constexpr uint32_t FileNotifyLastAccess = 32;
constexpr uint32_t FileNotifyCreation = 64;

// The change test: existence always counts, then what Filter selects.
bool FileAttributesChanged(const TFileAttributesInfo& Known, const TFileAttributesInfo& Fresh,
                           uint32_t Filter);

class TFileNotification;
using TFileHasChangedEvent = std::function<void(TFileNotification* Sender, const QString& FileName)>;

class TFileNotification {
public:
    // Existence, size and last-write time only.
    static constexpr uint32_t NotifyFilter = FileNotifySize | FileNotifyLastWrite;
    static constexpr int ReadableTryIntervalMs = 100;
    static constexpr int ReadableTimeoutMs = 5000;

    TFileNotification();
    ~TFileNotification();

    TFileNotification(const TFileNotification&) = delete;
    TFileNotification& operator=(const TFileNotification&) = delete;

    QString FileName() const;
    // Trimmed first; the present name again does nothing. A non-empty name starts the
    // watcher or moves it to the new name (same thread); an empty name stops it.
    void SetFileName(const QString& Value);

    // Called on the watcher thread: a handler that touches the user interface hands
    // over to the main thread itself. The handler may change FileName (also to empty);
    // it must not wait for a main thread that is itself changing FileName.
    TFileHasChangedEvent OnFileHasChanged() const;
    void SetOnFileHasChanged(TFileHasChangedEvent Value);

    // The watcher thread, null while idle.
    const TThreadWrapper* WatcherThread() const;
    // True once the watcher listens for the present name and has read the file's state
    // (changes from then on are noticed).
    bool IsWatchReady() const;

private:
    enum class TWaitResult { Readable, NotReadable, Killed, NameChanged };

    void WatcherLoop(int KillEvent, int NameEvent);
    TWaitResult WaitUntilReadable(int KillEvent, int NameEvent, const QString& Name,
                                  TFileAttributesInfo& Known);
    void StopWatcher();
    void ReapRetiredWatcher();

    mutable TSmartCriticalSection FLock;
    QString FFileName;
    uint64_t FNameVersion = 0;              // counts name changes, under FLock
    std::atomic<uint64_t> FReadyVersion{0}; // the version the watcher has set up
    int FFileNameNeedUpdateEvent = -1;
    int FKillEvent = -1;
    TFileHasChangedEvent FOnFileHasChanged;
    std::unique_ptr<TThreadWrapper> FThread;
    std::thread::id FWatcherThreadId; // set by the running watcher, under FLock
    // A watcher stopped from its own handler cannot wait for itself: it is told to end
    // and waited for by the next change of the name or by the destructor.
    struct TRetired {
        std::unique_ptr<TThreadWrapper> Thread;
        std::thread::id ThreadId;
        int KillEvent = -1;
        int NameEvent = -1;
    };
    TRetired FRetired;
};
