#pragma once
// One running program per machine folder. The lock is a flock on the machine folder
// itself: every process that could use the folder sees it, whatever its user, runtime or
// temporary folder or service sandbox; it needs no write access, so a read-only folder
// holds it as well; any path to the folder (a link, another spelling) reaches the same
// lock; and the kernel lets go of it when the process ends in any way, so a killed run
// never blocks a start. The file "zelvanecnc.lock" in the folder is locked too wherever
// it can be made, since older versions of the program lock only that file.

#include <QString>

enum TInstanceLockResult {
    ilrAcquired,      // this object holds the lock
    ilrHeldElsewhere, // another open lock holds it, in this or another process
    ilrUnavailable,   // neither the folder nor the file can be locked (ErrorText says why)
};

class TInstanceLock {
public:
    // machinePath: the machine's folder (the data root followed by the machine name).
    explicit TInstanceLock(const QString& machinePath);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Acquired again when this object already holds it. Held elsewhere when the folder or
    // the file is; acquired when at least one of them was taken.
    TInstanceLockResult TryAcquire();
    void Release();
    bool Held() const { return FHandles[0] >= 0 || FHandles[1] >= 0; }
    // The machine folder, as given.
    const QString& FolderName() const { return FNames[0]; }
    // The file in the machine folder.
    const QString& FileName() const { return FNames[1]; }
    // Why the last TryAcquire could not take the folder or the file (one line each),
    // empty when it took both.
    const QString& ErrorText() const { return FErrorText; }

    static QString LockFileName(const QString& machinePath);

private:
    QString FNames[2];
    int FHandles[2] = {-1, -1};
    QString FErrorText;
};
