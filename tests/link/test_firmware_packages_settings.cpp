// The installation settings keys that the firmware list and the board search read.

#include "osInstallationSettings.h"

#include "ZcTestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A failed open is recorded as a test failure, but the function still returns, with an empty
// string.
QString ReadAll(const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// CreateIfMissing writes a default file and reports through created that it made one.
// AddValueIfMissing adds a key to a section only when it is absent and reports through added.
TEST(InstallationSettingsKeys, AddedOnceAndNeverChanged) {
    const QString fileName = zctest::MakeSubDir(QStringLiteral("install")) + "/installation.ini";
    bool created = false;
    QString error;
    ASSERT_TRUE(TInstallationSettings::CreateIfMissing(fileName, created, error)) << error.toStdString();
    ASSERT_TRUE(created);
    const QString original = ReadAll(fileName);

    bool added = false;
    ASSERT_TRUE(TInstallationSettings::AddValueIfMissing(fileName, "firmware", "package_password", "p#1;x",
                                                         added, error));
    EXPECT_TRUE(added);
    // The second add for the same key reports added false and keeps the first value, as the load
    // below shows.
    ASSERT_TRUE(TInstallationSettings::AddValueIfMissing(fileName, "firmware", "package_password", "other",
                                                         added, error));
    EXPECT_FALSE(added);
    ASSERT_TRUE(
        TInstallationSettings::AddValueIfMissing(fileName, "access_levels", "note", "kept", added, error));
    EXPECT_TRUE(added);

    const QString text = ReadAll(fileName);
    // Everything that was there is still there, comments included.
    for (const QString& line : original.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    // The value holds # and ; yet loads back whole, so these do not start a comment inside a
    // value.
    TInstallationSettings settings;
    ASSERT_TRUE(settings.LoadFromFile(fileName, error)) << error.toStdString();
    EXPECT_EQ(settings.FirmwarePackagePassword(), QStringLiteral("p#1;x"));
    EXPECT_EQ(settings.Value("access_levels", "note"), QStringLiteral("kept"));
    EXPECT_EQ(settings.DiscoveryDestinationAddress(), QStringLiteral("255.255.255.255"));
    EXPECT_FALSE(settings.FactoryPasswords().L4.isEmpty());

    // Adding destination_address changes the loaded address, so the created file did not hold that
    // key, and the earlier values survive a second add.
    ASSERT_TRUE(TInstallationSettings::AddValueIfMissing(fileName, "discovery", "destination_address",
                                                         "127.255.255.255", added, error));
    ASSERT_TRUE(settings.LoadFromFile(fileName, error));
    EXPECT_EQ(settings.DiscoveryDestinationAddress(), QStringLiteral("127.255.255.255"));
    EXPECT_EQ(settings.FirmwarePackagePassword(), QStringLiteral("p#1;x"));

    // A file that does not exist makes the call fail and leaves added false.
    EXPECT_FALSE(TInstallationSettings::AddValueIfMissing(fileName + ".missing", "firmware",
                                                          "package_password", "x", added, error));
    EXPECT_FALSE(added);
}
