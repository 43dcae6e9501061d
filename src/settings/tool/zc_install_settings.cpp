// Installation step: writes the installation settings file with fresh factory
// passwords when it is missing and prints them once; adds the firmware package
// password and the discovery destination when the file lacks them.
//
//   zelvanecnc-install-settings [--discovery-address=<IPv4>] [file]

#include "osInstallationSettings.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The maker's password of the firmware packages. It lives only here, in the
// installation step, and reaches the program through the installation settings file.
const char* const kFirmwarePackagePassword = "Tq7#mKp2!Zx9uWd5";

bool IsIPv4Address(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 ||
            part.startsWith(QLatin1Char('+')))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString discoveryAddress = QStringLiteral("255.255.255.255");
    QString fileName;
    for (const QString& arg : args) {
        const QString option = QStringLiteral("--discovery-address=");
        if (arg.startsWith(option)) {
            discoveryAddress = arg.mid(option.size());
            if (!IsIPv4Address(discoveryAddress)) {
                err << "Not an IPv4 address: " << discoveryAddress << Qt::endl;
                return 2;
            }
        } else if (arg.startsWith(QLatin1Char('-'))) {
            // Never take an unknown option for the file to write.
            err << "usage: zelvanecnc-install-settings [--discovery-address=<IPv4>] [file]" << Qt::endl;
            return 2;
        } else if (fileName.isEmpty()) {
            fileName = arg;
        }
    }
    if (fileName.isEmpty())
        fileName = TInstallationSettings::DefaultFileName();
    bool created = false;
    QString errorText;
    if (!TInstallationSettings::CreateIfMissing(fileName, created, errorText)) {
        err << errorText << Qt::endl;
        return 1;
    }
    bool added = false;
    if (!TInstallationSettings::AddValueIfMissing(
            fileName, QStringLiteral("firmware"), QStringLiteral("package_password"),
            QString::fromLatin1(kFirmwarePackagePassword), added, errorText) ||
        !TInstallationSettings::AddValueIfMissing(fileName, QStringLiteral("discovery"),
                                                  QStringLiteral("destination_address"), discoveryAddress,
                                                  added, errorText)) {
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
