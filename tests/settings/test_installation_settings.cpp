// The installation settings file and its factory passwords.

#include "SettingsTestSupport.h"

#include "osInstallationSettings.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

using namespace zcsettings;

// Each case writes its own numbered file, so no case reads a file left behind by another. The
// error text must name that file and give the case's reason.
TEST(InstallationSettings, MissingOrInvalidFileIsRefusedWithAReason) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("install"));
    struct Case {
        const char* Text; // null: no file
        const char* Reason;
    };
    // Each of these gives no valid passwords: an empty file, a three-digit L2, a letter in L2, L2
    // equal to L3, a seven-digit L4, or passwords outside the access_levels section. An unclosed
    // section header makes the whole file invalid.
    const Case cases[] = {
        {nullptr, "is missing"},
        {"", "no valid factory passwords"},
        {"[access_levels]\nl2_password=123\nl3_password=5678\nl4_password=12345678\n",
         "no valid factory passwords"},
        {"[access_levels]\nl2_password=1234\nl3_password=1234\nl4_password=12345678\n",
         "no valid factory passwords"},
        {"[access_levels]\nl2_password=1234\nl3_password=5678\nl4_password=1234567\n",
         "no valid factory passwords"},
        {"[access_levels]\nl2_password=12a4\nl3_password=5678\nl4_password=12345678\n",
         "no valid factory passwords"},
        {"[other]\nl2_password=1234\nl3_password=5678\nl4_password=12345678\n", "no valid factory passwords"},
        {"[access_levels\nl2_password=1234\n", "is not valid"},
    };
    // The factory passwords are process-wide. This snapshot lets each refused load be checked,
    // through L4, to have installed nothing.
    const TAccessLevelFactoryPasswords installed = GetAccessLevelFactoryPasswords();
    int n = 0;
    for (const Case& c : cases) {
        const QString fileName = folder + QStringLiteral("/installation-%1.ini").arg(++n);
        if (c.Text)
            zctest::WriteFileText(fileName, QString::fromUtf8(c.Text));
        QString error;
        EXPECT_FALSE(LoadInstallationSettings(fileName, error)) << n;
        EXPECT_TRUE(error.contains(QLatin1String(c.Reason))) << error.toStdString();
        EXPECT_TRUE(error.contains(fileName)) << error.toStdString();
        EXPECT_EQ(GetAccessLevelFactoryPasswords().L4, installed.L4); // nothing installed
    }
}

// The file starts with a byte order mark and a comment, puts blanks around keys and values, ends
// one line with CR LF and adds an unrelated section. All of this is accepted, and leading zeros
// stay in the password text.
TEST(InstallationSettings, ValidFileInstallsTheFactoryPasswords) {
    const QString fileName =
        zctest::MakeSubDir(QStringLiteral("install")) + QStringLiteral("/installation.ini");
    zctest::WriteFileText(
        fileName, QString(QChar(0xFEFF)) +
                      QStringLiteral("; comment\n[access_levels]\n l2_password = 0042 \n"
                                     "l3_password=9001\r\nl4_password=00000001\n\n[board]\nport=5001\n"));
    TInstallationSettings settings;
    QString error;
    ASSERT_TRUE(settings.LoadFromFile(fileName, error)) << error.toStdString();
    EXPECT_EQ(settings.Value(QStringLiteral("board"), QStringLiteral("port")), QStringLiteral("5001"));

    const TAccessLevelFactoryPasswords installed = GetAccessLevelFactoryPasswords();
    // LoadInstallationSettings also installs the passwords process-wide, so a TAccessLevelManager
    // built afterwards reports them.
    ASSERT_TRUE(LoadInstallationSettings(fileName, error));
    TAccessLevelManager m;
    EXPECT_EQ(m.L2Password(), QStringLiteral("0042"));
    EXPECT_EQ(m.L3Password(), QStringLiteral("9001"));
    EXPECT_EQ(m.L4Password(), QStringLiteral("00000001"));
    // Puts back the passwords from before, so later tests in the process are not affected by this
    // one.
    SetAccessLevelFactoryPasswords(installed);
}

namespace {

// The example file of src/settings/README.md: its indented block that begins with the
// file's first comment line, without the indent.
QString ReadmeExample() {
    // Returns an empty string when the README cannot be opened; the test's first assertion then
    // fails and prints what it got.
    QFile readme(QStringLiteral(ZC_SETTINGS_README));
    if (!readme.open(QIODevice::ReadOnly))
        return QString();
    QStringList example;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        // Lines are skipped until the example's first comment line. From there the block continues
        // while lines keep the four-space indent, so the first line without it ends the block,
        // even a blank one.
        if (example.isEmpty() && !line.startsWith(QLatin1String("    ; ZelvaneCNC installation settings.")))
            continue;
        if (!line.startsWith(QLatin1String("    ")))
            break;
        // Dropping the four-space indent leaves the file text exactly as the README shows it.
        example << line.mid(4);
    }
    return example.join(QLatin1Char('\n'));
}

} // namespace

TEST(InstallationSettings, ReadmeExampleWithCommentsAfterValuesIsAccepted) {
    const QString example = ReadmeExample();
    // This guard fails first if the README no longer has a comment after a value, which is the
    // case the test is about.
    ASSERT_TRUE(example.contains(QLatin1String("l2_password=4821        ; four decimal digits")))
        << "the README example changed: " << example.toStdString();
    const QString fileName = zctest::MakeSubDir(QStringLiteral("install")) + QStringLiteral("/readme.ini");
    zctest::WriteFileText(fileName, example);
    TInstallationSettings settings;
    QString error;
    ASSERT_TRUE(settings.LoadFromFile(fileName, error)) << error.toStdString();
    EXPECT_EQ(settings.FactoryPasswords().L2, QStringLiteral("4821"));
    EXPECT_EQ(settings.FactoryPasswords().L3, QStringLiteral("7395"));
    EXPECT_EQ(settings.FactoryPasswords().L4, QStringLiteral("60318274"));
    EXPECT_EQ(settings.FirmwarePackagePassword(), QStringLiteral("..."));
    EXPECT_EQ(settings.DiscoveryDestinationAddress(), QStringLiteral("255.255.255.255"));
}

// A space or tab before ';' starts a comment. A ';' inside or at the start of a value stays text,
// and so does '#'. A value that is only a comment becomes empty, and the first comment ends the
// value.
TEST(InstallationSettings, OnlyABlankThenSemicolonStartsAComment) {
    const struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"key=value ; note", "value"},
        {"key=value\t; note", "value"},
        {"key=a;b", "a;b"},
        {"key=a#b # not a comment", "a#b # not a comment"},
        {"key= ; only a comment", ""},
        {"key=;starts with a semicolon", ";starts with a semicolon"},
        {"key=two ; comments ; here", "two"},
    };
    for (const auto& c : cases) {
        TInstallationSettings settings;
        ASSERT_TRUE(settings.ParseText(QStringLiteral("[s]\n") + QLatin1String(c.line))) << c.line;
        EXPECT_EQ(settings.Value(QStringLiteral("s"), QStringLiteral("key")), QLatin1String(c.value))
            << c.line;
    }
}

TEST(InstallationSettings, CreatedOnceWithRandomPrivatePasswords) {
    const QString fileName =
        zctest::MakeSubDir(QStringLiteral("install")) + QStringLiteral("/sub/installation.ini");
    bool created = false;
    QString error;
    ASSERT_TRUE(TInstallationSettings::CreateIfMissing(fileName, created, error)) << error.toStdString();
    EXPECT_TRUE(created);
    TInstallationSettings first;
    ASSERT_TRUE(first.LoadFromFile(fileName, error)) << error.toStdString();
    const TAccessLevelFactoryPasswords p = first.FactoryPasswords();
    // Random values cannot be checked as such. Distinct L2 and L3 passwords are a rule the loader
    // enforces, so a created file has to meet it.
    EXPECT_NE(p.L2, p.L3);
    // Neither group nor others may read the created file.
    EXPECT_EQ(QFileInfo(fileName).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // A second call on the existing file reports created as false. The L4 read back shows the
    // passwords were not written again.
    ASSERT_TRUE(TInstallationSettings::CreateIfMissing(fileName, created, error));
    EXPECT_FALSE(created);
    TInstallationSettings second;
    ASSERT_TRUE(second.LoadFromFile(fileName, error));
    EXPECT_EQ(second.FactoryPasswords().L4, p.L4); // never replaced
}
