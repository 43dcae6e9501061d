// The program started into its desktop against the board emulator as a child process:
// the automatic connection brings the home page to "CONNECTED", a program named on the
// command line lands in the editor, and SIGTERM writes the settings file with the
// desktop's section.

#include "AppProcess.h"
#include "ZcTestEnv.h"

#include "osIMemento.h"
#include "osProgramSettings.h"
#include "osXMLMemento.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace zctest;

TEST(DesktopStart, ConnectsAtStartOpensTheProgramArgumentAndSavesTheDesktopOnSigterm) {
    TBoardProcess board;
    ASSERT_TRUE(board.Start());

    const QString data = MakeSubDir(QStringLiteral("data"));
    const QString machine = data + QStringLiteral("/ZelvaneCNCKVD-1/machines/M/");
    ASSERT_TRUE(QDir().mkpath(machine));
    {
        // The machine's settings: the emulator's address and the automatic connection.
        TProgramSettings settings;
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(board.Port());
        settings.EnableAutoConnection = true;
        IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
        ASSERT_TRUE(settings.SaveToMemento(root));
        ASSERT_TRUE(SaveMementoToFile(root, machine + QStringLiteral("zelvanecnc1.xml")));
    }
    const QString programs = MakeSubDir(QStringLiteral("programs"));
    // The extension in capitals is a program too.
    WriteFileBytes(programs + QStringLiteral("/PART.NGC"), "(start-up part)\nG0 X10\nM30\n");

    TAppProcess app;
    app.Start({QStringLiteral("/user_data_path=") + data, QStringLiteral("/machine=M"),
               programs + QStringLiteral("/PART.NGC")},
              QStringLiteral("Files Check=Continue"));
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    EXPECT_TRUE(app.WaitOutput(QStringLiteral("connect button: CONNECTED"), 30000)) << app.Output().toStdString();
    EXPECT_TRUE(app.WaitOutput(QStringLiteral("editor first line: (start-up part)"), 30000))
        << app.Output().toStdString();
    // The settings were found: no notice.
    EXPECT_FALSE(app.DialogTitles().contains(QStringLiteral("CNC Board Settings")));

    QFile::remove(machine + QStringLiteral("zelvanecnc1.xml"));
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
    IMementoPtr root = LoadMementoFromFile(machine + QStringLiteral("zelvanecnc1.xml"));
    ASSERT_TRUE(root);
    IMementoPtr desktop = root->GetChild(QStringLiteral("desktop"));
    ASSERT_TRUE(desktop);
    IMementoPtr states = desktop->GetChild(QStringLiteral("view_states"));
    ASSERT_TRUE(states);
    int32_t transparency = -1;
    EXPECT_TRUE(states->GetInteger(QStringLiteral("tool_transparency"), transparency));
    EXPECT_TRUE(desktop->GetChild(QStringLiteral("language_info")));
    // The automatic connection stays on.
    TProgramSettings reread;
    ASSERT_TRUE(reread.LoadFromMemento(root));
    EXPECT_TRUE(reread.EnableAutoConnection);
}
