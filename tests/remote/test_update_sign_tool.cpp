// The signing tool as a publisher runs it: a key pair, then a control file whose file
// entries name only the files; the tool fills in each size and hash and signs the result.

#include "osUpdateControlFile.h"
#include "UpdateSignTool.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

using zctest::RunUpdateSignTool;

TEST(UpdateSignTool, FillsInTheSizesAndHashesOfTheListedFilesAndSignsTheResult) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("publish"));
    const QString pub = dir + QStringLiteral("/update.pub"), sec = dir + QStringLiteral("/update.sec");
    ASSERT_EQ(RunUpdateSignTool({QStringLiteral("--make-key"), pub, sec}), 0);

    const QByteArray a = "abc", b(70000, 'x');
    zctest::WriteFileBytes(dir + QStringLiteral("/files/a.bin"), a);
    zctest::WriteFileBytes(dir + QStringLiteral("/files/b.bin"), b);
    // The program itself: executable here, so executable where it is installed.
    QFile::setPermissions(dir + QStringLiteral("/files/a.bin"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString control = zctest::WriteFileBytes(
        dir + QStringLiteral("/update.xml"),
        "<?xml version=\"1.0\"?>\n<zelvane_update format=\"1\">\n"
        "<version number=\"1.14.0\" date=\"2027-03-04\"/>\n"
        // Neither attribute, and both empty.
        "<file name=\"bin/a\" url=\"files/a.bin\"/>\n"
        "<file name=\"bin/b\" url=\"files/b.bin\" size=\"\" sha256=\"\" mandatory=\"1\"/>\n"
        "</zelvane_update>\n");
    QString output;
    ASSERT_EQ(RunUpdateSignTool({sec, control}, &output), 0) << output.toStdString();

    const QByteArray text = zctest::ReadFileBytes(control);
    TUpdateControlFile file;
    QString error;
    ASSERT_TRUE(ParseUpdateControlFile(text, file, error)) << error.toStdString();
    ASSERT_EQ(file.Files.size(), 2);
    EXPECT_EQ(file.Files[0].Size, a.size());
    EXPECT_EQ(file.Files[0].Sha256, QCryptographicHash::hash(a, QCryptographicHash::Sha256));
    EXPECT_EQ(file.Files[1].Size, b.size());
    EXPECT_EQ(file.Files[1].Sha256, QCryptographicHash::hash(b, QCryptographicHash::Sha256));
    EXPECT_TRUE(file.Files[1].Mandatory);
    EXPECT_TRUE(file.Files[0].Executable);
    EXPECT_FALSE(file.Files[1].Executable);
    EXPECT_TRUE(VerifyUpdateSignature(text, zctest::ReadFileBytes(control + QStringLiteral(".sig")),
                                      QByteArray::fromHex(zctest::ReadFileBytes(pub).trimmed())));

    // A listed file that is not there fails the whole run, naming it.
    zctest::WriteFileBytes(control, "<?xml version=\"1.0\"?>\n<zelvane_update format=\"1\">\n"
                                    "<version number=\"1.14.1\" date=\"2027-03-05\"/>\n"
                                    "<file name=\"bin/c\" url=\"files/c.bin\"/>\n</zelvane_update>\n");
    EXPECT_EQ(RunUpdateSignTool({sec, control}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("files/c.bin"))) << output.toStdString();
}
