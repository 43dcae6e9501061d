// The signing tool as a publisher runs it: a key pair, then a control file whose file
// entries name only the files; the tool fills in each size and hash and signs the result.

#include "osUpdateControlFile.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The tool's exit code with the arguments given; its output on failure.
int RunTool(const QStringList& Args, QString* Output = nullptr) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(ZC_UPDATE_SIGN_TOOL), Args);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (Output)
        *Output = QString::fromLocal8Bit(tool.readAll());
    return tool.exitCode();
}

} // namespace

TEST(UpdateSignTool, FillsInTheSizesAndHashesOfTheListedFilesAndSignsTheResult) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("publish"));
    const QString pub = dir + QStringLiteral("/update.pub"), sec = dir + QStringLiteral("/update.sec");
    ASSERT_EQ(RunTool({QStringLiteral("--make-key"), pub, sec}), 0);

    const QByteArray a = "abc", b(70000, 'x');
    zctest::WriteFileBytes(dir + QStringLiteral("/files/a.bin"), a);
    zctest::WriteFileBytes(dir + QStringLiteral("/files/b.bin"), b);
    const QString control = zctest::WriteFileBytes(
        dir + QStringLiteral("/update.xml"),
        "<?xml version=\"1.0\"?>\n<zelvane_update format=\"1\">\n"
        "<version number=\"1.14.0\" date=\"2027-03-04\"/>\n"
        // Neither attribute, and both empty.
        "<file name=\"bin/a\" url=\"files/a.bin\"/>\n"
        "<file name=\"bin/b\" url=\"files/b.bin\" size=\"\" sha256=\"\" mandatory=\"1\"/>\n"
        "</zelvane_update>\n");
    QString output;
    ASSERT_EQ(RunTool({sec, control}, &output), 0) << output.toStdString();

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
    EXPECT_TRUE(VerifyUpdateSignature(text, zctest::ReadFileBytes(control + QStringLiteral(".sig")),
                                      QByteArray::fromHex(zctest::ReadFileBytes(pub).trimmed())));

    // A listed file that is not there fails the whole run, naming it.
    zctest::WriteFileBytes(control, "<?xml version=\"1.0\"?>\n<zelvane_update format=\"1\">\n"
                                    "<version number=\"1.14.1\" date=\"2027-03-05\"/>\n"
                                    "<file name=\"bin/c\" url=\"files/c.bin\"/>\n</zelvane_update>\n");
    EXPECT_EQ(RunTool({sec, control}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("files/c.bin"))) << output.toStdString();
}
