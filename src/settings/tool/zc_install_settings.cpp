// Installation step: writes the installation settings file with fresh factory
// passwords when it is missing and prints them once.

#include "osInstallationSettings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString fileName = args.size() > 1 ? args.at(1) : TInstallationSettings::DefaultFileName();
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool created = false;
    QString errorText;
    if (!TInstallationSettings::CreateIfMissing(fileName, created, errorText)) {
        err << errorText << Qt::endl;
        return 1;
    }
    TInstallationSettings settings;
    if (!settings.LoadFromFile(fileName, errorText)) {
        err << errorText << Qt::endl;
        return 1;
    }
    if (created) {
        const TAccessLevelFactoryPasswords& p = settings.FactoryPasswords();
        out << "Installation settings written to " << fileName << Qt::endl
            << "Factory passwords of the access levels (shown only now, keep them safe):" << Qt::endl
            << "  level 2: " << p.L2 << Qt::endl
            << "  level 3: " << p.L3 << Qt::endl
            << "  level 4: " << p.L4 << Qt::endl;
    }
    return 0;
}
