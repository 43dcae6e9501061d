// Files written whole: a failure anywhere leaves the old file as it was.

#include "osAnsiText.h"
#include "osAtomicFile.h"

#include "ZcFullDisk.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Repeats one G-code line and then truncates, so the text is exactly size bytes long; 1145, for
// example, ends partway through a line.
QByteArray Program(int size) {
    QByteArray text;
    while (text.size() < size)
        text += "G1 X10.000 Y20.000 F900\r\n";
    text.truncate(size);
    return text;
}

// Everything in the folder but the file itself: temporary files left behind.
QStringList Leftovers(const QString& folder, const QString& keep) {
    // Hidden and system entries are listed too, so a temporary file whose name starts with a dot
    // still counts as left behind.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(keep);
    return names;
}

} // namespace

// For each case the old program is written first. Then, under the room limit, the new text plus
// M30 must fail to be written. The old bytes must stay exactly as they were, the error must name
// the path, and no temporary file may remain.
TEST(AtomicFile, FullDiskKeepsTheOldFileAndSaysWhy) {
    // Room for less than the new text: the write, or the flush of a buffered
    // write, fails; small files (settings, libraries) must survive that.
    struct TCase {
        const char* name;
        int oldSize;
        int newSize;
        rlim_t room;
    };
    const TCase cases[] = {
        {"small file, room for a tenth", 1145, 1145, 100},
        {"larger new text", 300, 4000, 1000},
        {"no room at all", 50, 60, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = zctest::MakeSubDir(QStringLiteral("full"));
        const QString path = zctest::WriteFileBytes(folder + QStringLiteral("/part.ngc"), Program(c.oldSize));
        QString error;
        bool written = true;
        {
            zctest::TFullDisk disk(c.room);
            written = WriteFileAtomic(path, Program(c.newSize) + "M30\r\n", &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(zctest::ReadFileBytes(path), Program(c.oldSize));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(Leftovers(folder, QStringLiteral("part.ngc")).isEmpty())
            << Leftovers(folder, QStringLiteral("part.ngc")).join(QLatin1Char(' ')).toStdString();
    }
}

// Eight writes of 32 bytes, 256 in all, go past 64 bytes of room. The results of the writes are
// not checked, so the failure has to show up at Commit, which returns false and sets an error text
// while "old" stays on disk.
TEST(AtomicFile, PiecesWrittenPastTheRoomAreNeverCommitted) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("pieces"));
    const QString path = zctest::WriteFileBytes(folder + QStringLiteral("/mesh.stl"), "old");
    bool committed = true;
    {
        zctest::TFullDisk disk(64);
        TAtomicFile file(path);
        ASSERT_TRUE(file.Open());
        for (int i = 0; i < 8; ++i)
            file.Write(QByteArray(32, char('a' + i)));
        committed = file.Commit();
        EXPECT_FALSE(file.ErrorText().isEmpty());
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(zctest::ReadFileBytes(path), QByteArray("old"));
    EXPECT_TRUE(Leftovers(folder, QStringLiteral("mesh.stl")).isEmpty());
}

// Owner read and write plus group read, set on the old file, survive its replacement. An empty
// text still creates a new, empty file. The leftovers, with a.xml excluded, are only b.xml, so no
// temporary file remains.
TEST(AtomicFile, ReplacesAPlainFileAndKeepsItsPermissions) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("plain"));
    const QString path = zctest::WriteFileBytes(folder + QStringLiteral("/a.xml"), "old");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    const QFileDevice::Permissions before = QFile::permissions(path);
    ASSERT_TRUE(WriteFileAtomic(path, "new text"));
    EXPECT_EQ(zctest::ReadFileBytes(path), QByteArray("new text"));
    EXPECT_EQ(QFile::permissions(path), before);
    // A new file is created too.
    ASSERT_TRUE(WriteFileAtomic(folder + QStringLiteral("/b.xml"), ""));
    EXPECT_EQ(zctest::ReadFileBytes(folder + QStringLiteral("/b.xml")), QByteArray());
    EXPECT_TRUE(Leftovers(folder, QStringLiteral("a.xml")) == QStringList{QStringLiteral("b.xml")});
}

// A name of the longest length a folder takes is written, new or over the old file, with
// nothing left beside; a byte longer is refused by the system and says so.
TEST(AtomicFile, TheLongestNameAFolderTakesIsWritten) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("long"));
    // 251 letters plus ".ngc" make 255 bytes. The loop first creates the file and then overwrites
    // it. A leading 'b' makes 256 bytes, which must fail with a non-empty error and leave nothing
    // behind.
    const QString longest = QString(251, QLatin1Char('a')) + QStringLiteral(".ngc");
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    const QString path = folder + QLatin1Char('/') + longest;
    for (const QByteArray& text : {QByteArray("new"), QByteArray("over the old")}) {
        QString error;
        EXPECT_TRUE(WriteFileAtomic(path, text, &error)) << error.toStdString();
        EXPECT_EQ(zctest::ReadFileBytes(path), text);
        EXPECT_TRUE(Leftovers(folder, longest).isEmpty())
            << Leftovers(folder, longest).join(' ').toStdString();
    }
    QString error;
    EXPECT_FALSE(WriteFileAtomic(folder + QLatin1Char('/') + QLatin1Char('b') + longest, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(Leftovers(folder, longest).isEmpty());
}

// Both /dev/null and a folder are refused as not regular files. Afterwards /dev/null is still not
// a file, and no null.tmp* entry sits beside it in /dev.
TEST(AtomicFile, RefusesATargetThatIsNotAPlainFile) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("special"));
    for (const QString& target : {QStringLiteral("/dev/null"), folder}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(WriteFileAtomic(target, "G0 X1\r\n", &error));
        EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/null")).isFile());
    EXPECT_TRUE(
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("null.tmp*")}, QDir::System).isEmpty());
}

// A name a peer sent is resolved when checked; a link found there when the file is
// written or read was put there meanwhile: nothing is written through it or read from
// it. The operator's own names still follow their links.
TEST(AtomicFile, AResolvedNameThatHasBecomeALinkIsNeitherWrittenNorRead) {
    // part.ngc is a link to profile. Each case resets profile, then reads and writes through its
    // path under the given rule. Follow reaches profile, Refuse on the link does neither, a plain
    // or new file is allowed, and /dev/zero is refused.
    const QString folder = zctest::MakeSubDir(QStringLiteral("links"));
    const QString secret = zctest::WriteFileBytes(folder + QStringLiteral("/profile"), "export A=1\n");
    const QString plain = zctest::WriteFileBytes(folder + QStringLiteral("/plain.ngc"), "G0 X1\r\n");
    const QString link = folder + QStringLiteral("/part.ngc");
    ASSERT_TRUE(QFile::link(secret, link));
    struct TCase {
        const char* name;
        QString path;
        TLinkRule rule;
        bool done;
    };
    const TCase cases[] = {
        {"link, followed", link, TLinkRule::Follow, true},
        {"link, refused", link, TLinkRule::Refuse, false},
        {"plain file, refused rule", plain, TLinkRule::Refuse, true},
        {"new file, refused rule", folder + QStringLiteral("/new.ngc"), TLinkRule::Refuse, true},
        {"a device, refused rule", QStringLiteral("/dev/zero"), TLinkRule::Refuse, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        zctest::WriteFileBytes(secret, "export A=1\n");
        QString read = QStringLiteral("kept");
        const bool wasRead = ReadAnsiTextFile(c.path, read, c.rule);
        // A new file cannot be read, so a read is expected only for allowed paths that exist.
        const bool isNew = !QFileInfo::exists(c.path);
        EXPECT_EQ(wasRead, c.done && !isNew);
        if (!wasRead) {
            EXPECT_EQ(read, QStringLiteral("kept"));
        }
        // The write is tried only on a link, a missing path or a regular file, which skips
        // /dev/zero.
        if (QFileInfo(c.path).isSymLink() || !QFileInfo(c.path).exists() || QFileInfo(c.path).isFile()) {
            QString error;
            EXPECT_EQ(WriteAnsiTextFile(c.path, QStringLiteral("G0 X9\r\n"), &error, c.rule), c.done)
                << error.toStdString();
        }
        // Only the followed link changes profile's contents.
        const bool followed = c.done && c.path == link;
        EXPECT_EQ(zctest::ReadFileBytes(secret),
                  followed ? QByteArray("G0 X9\r\n") : QByteArray("export A=1\n"));
        // Whatever the rule, part.ngc remains a link and is never replaced by a plain file.
        EXPECT_EQ(QFileInfo(link).isSymLink(), true);
        EXPECT_TRUE(Leftovers(folder, QString()).filter(QStringLiteral(".tmp")).isEmpty());
    }
    // After all cases, both the plain file and the new file hold the written text.
    EXPECT_EQ(zctest::ReadFileBytes(plain), QByteArray("G0 X9\r\n"));
    EXPECT_EQ(zctest::ReadFileBytes(folder + QStringLiteral("/new.ngc")), QByteArray("G0 X9\r\n"));
}

// Read a slice a call, the file comes in whole: over several slices, from where the file
// stands, and empty.
TEST(AtomicFile, AFileIsReadToItsEndInSlices) {
    // Just over 2 MiB, so reading takes several slices, the last of them partial.
    QByteArray big;
    for (int i = 0; big.size() < 2 * 1024 * 1024 + 7; ++i)
        big += QByteArray::number(i) + ' ';
    const QString folder = zctest::MakeSubDir(QStringLiteral("slices"));
    const struct {
        const char* Name;
        QByteArray Bytes;
        qint64 From;
    } cases[] = {{"several slices", big, 0}, {"from a position", big, 1000003}, {"empty", QByteArray(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile file(zctest::WriteFileBytes(folder + QStringLiteral("/f.txt"), c.Bytes));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.seek(c.From));
        // The buffer starts non-empty. Matching only the bytes from the position on shows that
        // ReadFileToEnd replaces the buffer's contents rather than appending to them.
        QByteArray read("left over");
        ASSERT_TRUE(ReadFileToEnd(file, read));
        EXPECT_EQ(read, c.Bytes.mid(c.From));
    }
}
