// Installation step: writes the installation settings file with fresh factory
// passwords when it is missing and prints them once; adds the firmware package
// password and the discovery destination when the file lacks them. With
// --program-settings it also creates a machine's main settings file when that is
// missing, through the program's own writer, with the board at --board-ip (so that a
// first run reaches a board that is not at the factory address) and, with
// --jog-with-keyboard, the work pages' jog panel offered (a machine jogged from the screen).
//
//   zelvanecnc-install-settings [--discovery-address=<IPv4>]
//       [--program-settings=<zelvanecnc1.xml> [--board-ip=<IPv4>[:<port>]] [--jog-with-keyboard]]
//       [file]

#include "osInstallationSettings.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"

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

// "a.b.c.d" or "a.b.c.d:port", as the connection reads the board address.
bool IsBoardAddress(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return IsIPv4Address(text);
    bool ok = false;
    const QString port = text.mid(colon + 1);
    const int value = port.toInt(&ok, 10);
    return IsIPv4Address(text.left(colon)) && ok && !port.startsWith(QLatin1Char('+')) && value > 0 &&
           value <= 65535;
}

const char* const kUsage = "usage: zelvanecnc-install-settings [--discovery-address=<IPv4>] "
                           "[--program-settings=<file> [--board-ip=<IPv4>[:<port>]] [--jog-with-keyboard]] "
                           "[file]";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString discoveryAddress = QStringLiteral("255.255.255.255");
    QString programSettingsFile;
    QString boardAddress;
    QString fileName;
    bool jogWithKeyboard = false;
    const QString discoveryOption = QStringLiteral("--discovery-address=");
    const QString programSettingsOption = QStringLiteral("--program-settings=");
    const QString boardAddressOption = QStringLiteral("--board-ip=");
    for (const QString& arg : args) {
        if (arg.startsWith(discoveryOption)) {
            discoveryAddress = arg.mid(discoveryOption.size());
            if (!IsIPv4Address(discoveryAddress)) {
                err << "Not an IPv4 address: " << discoveryAddress << Qt::endl;
                return 2;
            }
        } else if (arg.startsWith(programSettingsOption)) {
            programSettingsFile = arg.mid(programSettingsOption.size());
            if (programSettingsFile.isEmpty()) {
                err << kUsage << Qt::endl;
                return 2;
            }
        } else if (arg.startsWith(boardAddressOption)) {
            boardAddress = arg.mid(boardAddressOption.size());
            if (!IsBoardAddress(boardAddress)) {
                err << "Not an IPv4 address with an optional port: " << boardAddress << Qt::endl;
                return 2;
            }
        } else if (arg == QLatin1String("--jog-with-keyboard")) {
            jogWithKeyboard = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            // Never take an unknown option for the file to write.
            err << kUsage << Qt::endl;
            return 2;
        } else if (fileName.isEmpty()) {
            fileName = arg;
        }
    }
    if (programSettingsFile.isEmpty() && (!boardAddress.isEmpty() || jogWithKeyboard)) {
        err << (jogWithKeyboard ? "--jog-with-keyboard" : "--board-ip") << " needs --program-settings"
            << Qt::endl
            << kUsage << Qt::endl;
        return 2;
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
    if (!programSettingsFile.isEmpty()) {
        if (boardAddress.isEmpty())
            boardAddress = TProgramSettings().ResourceIP;
        bool programSettingsCreated = false;
        if (!CreateProgramSettingsFile(programSettingsFile, boardAddress, jogWithKeyboard,
                                       programSettingsCreated, errorText)) {
            err << errorText << Qt::endl;
            return 1;
        }
        if (programSettingsCreated)
            out << "Program settings written to " << programSettingsFile << " (board at " << boardAddress
                << ")" << Qt::endl;
    }
    return 0;
}
