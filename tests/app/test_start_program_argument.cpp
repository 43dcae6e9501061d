// The program started with a ".ngc" argument loads that program once its event loop
// runs and analyses it: the analysis leaves the compiler's input files in the run
// folder.

#include "AppProcess.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace zctest;

TEST(ProgramStart, AProgramNamedOnTheCommandLineIsLoadedAndAnalysed) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    const QString run = data + QStringLiteral("/ZelvaneCNCKVD-1/machines/M/run/");
    const QString programs = MakeSubDir(QStringLiteral("programs"));
    const QByteArray text = "G21 G90\nG0 X10 Y5\nG1 X20 F300\nM30\n";
    WriteFileBytes(programs + QStringLiteral("/part.ngc"), text);

    TAppProcess app;
    app.Start({QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=M"),
               programs + QStringLiteral("/part.ngc")},
              QStringLiteral("Files Check=Continue;CNC Board Settings=OK"));
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    const QStringList files = {QStringLiteral("board.ngc"), QStringLiteral("board.par"),
                               QStringLiteral("board.tol")};
    const bool written = WaitUntil(
        [&] {
            for (const QString& f : files)
                if (!QFile::exists(run + f))
                    return false;
            return true;
        },
        30000);
    EXPECT_TRUE(written) << app.Output().toStdString();
    // The unchanged program is copied as it is.
    EXPECT_EQ(ReadFileBytes(run + QStringLiteral("board.ngc")), text);
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
}
