#pragma once
// One running program per machine and data folder. The lock is held with flock on two
// files: one in the machine folder (it belongs to the user and names both the data root
// and the machine) and one in the user's runtime folder, named after the machine folder's
// real path, which can be made where the machine folder is read-only. The kernel lets go
// of both when the process ends in any way, so a lock left by a killed run never blocks
// a start.

#include <QString>

enum TInstanceLockResult {
    ilrAcquired,      // this object holds the lock
    ilrHeldElsewhere, // another open lock holds it, in this or another process
    ilrUnavailable,   // no lock can be made in either place (ErrorText says why)
};

class TInstanceLock {
public:
    // machinePath: the machine's folder (the data root followed by the machine name).
    explicit TInstanceLock(const QString& machinePath);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Acquired again when this object already holds it. Held elsewhere when either file
    // is; acquired when at least one file was taken, so a read-only machine folder still
    // keeps a second run of the same machine out.
    TInstanceLockResult TryAcquire();
    void Release();
    bool Held() const { return FHandles[0] >= 0 || FHandles[1] >= 0; }
    // The file in the machine folder.
    const QString& FileName() const { return FFileNames[0]; }
    const QString& RuntimeFileName() const { return FFileNames[1]; }
    // Why the last TryAcquire could not take a file (one line per file), empty when it could.
    const QString& ErrorText() const { return FErrorText; }

    static QString LockFileName(const QString& machinePath);
    // In the runtime folder, named after the machine folder's real path (links resolved).
    static QString RuntimeLockFileName(const QString& machinePath);

private:
    QString FFileNames[2];
    int FHandles[2] = {-1, -1};
    QString FErrorText;
};
