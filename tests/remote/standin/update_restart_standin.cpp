// The new program as the restart supervision meets it, for the restart tests:
//   update_restart_standin <program folder> confirms|exits|hangs
// "confirms" marks the journal as the real program does once its window shows and keeps
// running; "exits" ends at once without the mark; "hangs" never marks. The running ones
// end by themselves after 30 s so that a failed test leaves nothing behind.

#include "osClock.h"
#include "osUpdateInstaller.h"

#include <QCoreApplication>
#include <QString>

#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (std::strcmp(argv[2], "exits") == 0)
        return 3;
    if (std::strcmp(argv[2], "confirms") == 0 && !TUpdateInstaller(folder).MarkStarted())
        return 4;
    for (int i = 0; i < 300; ++i)
        SleepMilliseconds(100);
    return 0;
}
