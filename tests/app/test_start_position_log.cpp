// The program started with "/log_cnc_info_file": the desktop makes the position log
// through the factory the program installs, and the file gets the positions at once.

#include "AppProcess.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

using namespace zctest;

TEST(ProgramStart, ThePositionLogSwitchWritesTheAxisPositions) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    const QString log = WriteFileBytes(MakeSubDir(QStringLiteral("log")) + QStringLiteral("/Pos.LOG"),
                                       QByteArray("waiting for the program"));

    TAppProcess app;
    app.Start({QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=M"),
               QStringLiteral("/log_cnc_info_file=") + log},
              QStringLiteral("Files Check=Continue;CNC Board Settings=OK"));
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    // No board: the machine stands at the positions it was left at, all zero here.
    const QByteArray expected("X0.000Y0.000Z0.000A0.000C0.000");
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(log) == expected; }, 30000))
        << ReadFileBytes(log).constData() << "\n"
        << app.Output().toStdString();
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
}
