#pragma once
// Every file the program writes is written whole to a temporary file beside it and
// renamed over the old one, so a power cut or a full disk never leaves half a file.

#include <QByteArray>
#include <QString>

// What a write or read does with a symbolic link at the name's last step. Names a peer
// sent were resolved when checked: a link found there later was put there meanwhile,
// so it is refused, never followed.
enum class TLinkRule { Follow, Refuse };

// One file written whole: Open, any number of Write, then Commit. The old file is
// replaced only when every write, the flush to disk and the close succeeded; until then
// (and after any failure) it stays as it was and the temporary file is removed.
class TAtomicFile {
public:
    explicit TAtomicFile(const QString& fileName, TLinkRule links = TLinkRule::Follow);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    bool Open();
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // Flushes to disk, closes and renames over the target. False on any failure,
    // including an earlier failed write.
    bool Commit();
    // Drops what was written; the target is not touched.
    void Cancel();
    // The reason of the first failure, with the file's name.
    QString ErrorText() const { return FErrorText; }

private:
    bool Fail(const QString& what, int error);

    QString FFileName;
    TLinkRule FLinks;
    QByteArray FTarget;
    QByteArray FTemporary;
    int FHandle = -1;
    bool FFailed = false;
    QString FErrorText;
};

// Writes data as the whole content of fileName. False (and the old file untouched)
// on any failure; errorText gets the reason when given.
bool WriteFileAtomic(const QString& fileName, const QByteArray& data, QString* errorText = nullptr,
                     TLinkRule links = TLinkRule::Follow);
