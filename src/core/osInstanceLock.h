#pragma once
// One running program per machine and data folder. The lock is a file in the machine
// folder (it belongs to the user and names both the data root and the machine), held
// with flock: the kernel lets go of it when the process ends in any way, so a lock
// left by a killed run never blocks a start, and the temporary folder plays no part.

#include <QString>

enum TInstanceLockResult {
    ilrAcquired,      // this object holds the lock
    ilrHeldElsewhere, // another open lock holds it, in this or another process
    ilrUnavailable,   // no lock can be made here (the file cannot be opened, no flock)
};

class TInstanceLock {
public:
    // machinePath: the machine's folder (the data root followed by the machine name).
    explicit TInstanceLock(const QString& machinePath);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Acquired again when this object already holds it. Only ilrHeldElsewhere means
    // that another run is there: a folder that cannot hold a lock must not stop the start.
    TInstanceLockResult TryAcquire();
    void Release();
    bool Held() const { return FHandle >= 0; }
    const QString& FileName() const { return FFileName; }

    static QString LockFileName(const QString& machinePath);

private:
    QString FFileName;
    int FHandle = -1;
};
