// The load and save of a memento file with its copy in the backup folder.

#include "osBackupFiles.h"
#include "osXMLMemento.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The "value" of a file written with the root "lib_root"; -1 when it does not read so.
int32_t WrittenValue(const QString& path) {
    const IMementoPtr root = LoadMementoFromFile(path);
    int32_t value = -1;
    if (!root || root->GetName() != QLatin1String("lib_root") ||
        !root->GetInteger(QStringLiteral("value"), value))
        return -1;
    return value;
}

// Without it a file reads in the scrambled form.
const QByteArray kDeclaration("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");

const QStringList kRoots{QStringLiteral("lib_root"), QStringLiteral("lib_old")};

} // namespace

TEST(BackupFiles, MementoLoadFallsBackToTheCopyAndRepairsTheOtherSide) {
    struct TCase {
        const char* name;
        const char* main;   // null: no file
        const char* backup; // null: no file
        int32_t loaded;     // -1: the load fails
        bool mainRead;      // else the copy was read
    };
    const TCase cases[] = {
        {"main good, copy refreshed", "<lib_root value=\"1\"/>", "<lib_root value=\"9\"/>", 1, true},
        {"main of the old root name", "<lib_old value=\"2\"/>", nullptr, 2, true},
        {"main missing", nullptr, "<lib_root value=\"3\"/>", 3, false},
        {"main broken", "<lib_root value=", "<lib_old value=\"4\"/>", 4, false},
        {"main of a foreign root", "<other value=\"5\"/>", "<lib_root value=\"6\"/>", 6, false},
        {"both broken", "<lib_root", "<other value=\"7\"/>", -1, false},
        {"neither exists", nullptr, nullptr, -1, false},
    };
    const QString dir = zctest::MakeSubDir(QStringLiteral("backup-load"));
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("backup-load/backup"));
    const QString file = dir + QStringLiteral("/lib.xml");
    const QString copy = backupDir + QStringLiteral("/lib.xml");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        QFile::remove(copy);
        const QByteArray main = c.main ? kDeclaration + c.main : zctest::kMissingFile;
        const QByteArray backup = c.backup ? kDeclaration + c.backup : zctest::kMissingFile;
        if (c.main)
            zctest::WriteFileBytes(file, main);
        if (c.backup)
            zctest::WriteFileBytes(copy, backup);
        int32_t value = -1;
        const bool ok = LoadMementoFileWithBackup(
            file, backupDir, kRoots,
            [&](const IMementoPtr& root) { return root->GetInteger(QStringLiteral("value"), value); },
            [&](const IMementoPtr& root) {
                root->PutInteger(QStringLiteral("value"), value);
                return true;
            });
        EXPECT_EQ(ok, c.loaded >= 0);
        if (c.loaded < 0) {
            // Nothing is written from a failed load.
            EXPECT_EQ(zctest::ReadFileBytes(file), main);
            EXPECT_EQ(zctest::ReadFileBytes(copy), backup);
            continue;
        }
        EXPECT_EQ(value, c.loaded);
        // The side that was not read is written again from what was read; the other stays.
        if (c.mainRead) {
            EXPECT_EQ(zctest::ReadFileBytes(file), main);
            EXPECT_EQ(WrittenValue(copy), c.loaded);
        } else {
            EXPECT_EQ(WrittenValue(file), c.loaded);
            EXPECT_EQ(zctest::ReadFileBytes(copy), backup);
        }
    }
}

TEST(BackupFiles, MementoSaveWritesTheCopyUnlessThereIsNoBackupFolder) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("backup-save"));
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("backup-save/backup"));
    const QString file = dir + QStringLiteral("/lib.xml");
    const auto save = [](const IMementoPtr& root) {
        root->PutInteger(QStringLiteral("value"), 8);
        return true;
    };
    ASSERT_TRUE(SaveMementoFileWithBackup(file, backupDir, kRoots.first(), save));
    EXPECT_EQ(WrittenValue(file), 8);
    EXPECT_EQ(zctest::ReadFileBytes(backupDir + QStringLiteral("/lib.xml")), zctest::ReadFileBytes(file));

    const QString alone = dir + QStringLiteral("/alone.xml");
    ASSERT_TRUE(
        SaveMementoFileWithBackup(alone, dir + QStringLiteral("/no-such-folder"), kRoots.first(), save));
    EXPECT_EQ(WrittenValue(alone), 8);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/no-such-folder")));

    // A filler that fails writes nothing; the old file stays.
    EXPECT_FALSE(
        SaveMementoFileWithBackup(file, backupDir, kRoots.first(), [](const IMementoPtr&) { return false; }));
    EXPECT_EQ(WrittenValue(file), 8);
}

// A file cut anywhere before its root element closes (a power cut, a full disk) does not
// parse: the copy is read, the cut file kept aside and told, and the copy is never
// replaced by it. The libraries and the board settings load their files this way.
TEST(BackupFiles, AMementoFileCutAnywhereIsRestoredFromItsCopy) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("backup-cut"));
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("backup-cut/backup"));
    const QString file = dir + QStringLiteral("/lib.xml");
    const QString copy = backupDir + QStringLiteral("/lib.xml");
    int32_t value = 42;
    const auto save = [&](const IMementoPtr& root) {
        root->PutInteger(QStringLiteral("value"), value);
        const IMementoPtr tools = root->CreateChild(QStringLiteral("tools"));
        for (int i = 1; i <= 2; ++i) {
            const IMementoPtr tool = tools->CreateChild(QStringLiteral("tool"));
            tool->PutInteger(QStringLiteral("id"), i);
            tool->PutString(QStringLiteral("name"), QStringLiteral("End mill %1").arg(i));
        }
        return true;
    };
    const auto load = [&](const IMementoPtr& root) {
        const IMementoPtr tools = root->GetChild(QStringLiteral("tools"));
        return root->GetInteger(QStringLiteral("value"), value) && tools &&
               tools->GetChildren(QStringLiteral("tool")).size() == 2;
    };
    ASSERT_TRUE(SaveMementoFileWithBackup(file, backupDir, kRoots.first(), save));
    const QByteArray good = zctest::ReadFileBytes(copy);
    const QByteArray closing("</lib_root>");
    ASSERT_GT(good.lastIndexOf(closing), 100);
    for (qsizetype cut = 0; cut < good.lastIndexOf(closing) + closing.size(); ++cut) {
        zctest::WriteFileBytes(file, good.left(cut));
        TakeFileNotices();
        value = -1;
        EXPECT_TRUE(LoadMementoFileWithBackup(file, backupDir, kRoots, load, save)) << cut;
        EXPECT_EQ(value, 42) << cut;
        EXPECT_EQ(zctest::ReadFileBytes(copy), good) << cut;
        EXPECT_EQ(zctest::ReadFileBytes(file), good) << cut;
        const QStringList notices = TakeFileNotices();
        EXPECT_EQ(notices.size(), 1) << cut;
        for (const QString& kept : QDir(dir).entryList({QStringLiteral("lib.xml.damaged-*")}))
            EXPECT_TRUE(QFile::remove(dir + QLatin1Char('/') + kept));
    }
}
