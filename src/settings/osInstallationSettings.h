#pragma once
// The installation settings file: values that belong to one installation and never to
// the program, first of all the factory passwords of the access levels. A small INI
// text ("installation.ini" in the user's configuration folder, see README.md); other
// parts of the program add their own sections to it.

#include "osAccessLevelManager.h"

#include <QMap>
#include <QString>

class TInstallationSettings {
public:
    // The default place: GetUserConfigFolder() + "/installation.ini".
    static QString DefaultFileName();

    // Reads and checks the file. False with a user-readable reason when it is missing,
    // unreadable or its factory passwords are not valid (L2 and L3 four decimal digits,
    // L4 eight, all different).
    bool LoadFromFile(const QString& fileName, QString& errorText);

    // Writes a new file with fresh random factory passwords when none exists; answers
    // true when the file exists afterwards. created tells whether it was written now.
    static bool CreateIfMissing(const QString& fileName, bool& created, QString& errorText);

    // A value of any section; empty when missing.
    QString Value(const QString& section, const QString& key) const;

    const TAccessLevelFactoryPasswords& FactoryPasswords() const { return FPasswords; }

    // Where board discovery datagrams go ("[discovery] destination_address"); the
    // limited broadcast 255.255.255.255 when the key is missing or empty.
    QString DiscoveryDestinationAddress() const;
    // The password of the firmware packages ("[firmware] package_password"); empty when
    // missing, and then no package is listed.
    QString FirmwarePackagePassword() const;

    // Adds key=value to the section of an existing file when that key is missing (the
    // file is rewritten whole, private to its owner); other lines are kept as they are.
    // added tells whether the file changed.
    static bool AddValueIfMissing(const QString& fileName, const QString& section, const QString& key,
                                  const QString& value, bool& added, QString& errorText);

    // Parses INI text: "[section]" lines, "key=value" lines, ";" and "#" comment lines,
    // and a comment after a value that begins with a blank and ";".
    bool ParseText(const QString& text);

private:
    QMap<QString, QMap<QString, QString>> FSections;
    TAccessLevelFactoryPasswords FPasswords;
};

// Reads the file and installs its factory passwords for every access levels object
// made afterwards. False with the reason when the file is missing or invalid: start-up
// must then end, so that an empty factory password can never be in force.
bool LoadInstallationSettings(const QString& fileName, QString& errorText);

// The settings last loaded by LoadInstallationSettings (empty before), as a copy: read
// from any thread.
TInstallationSettings CurrentInstallationSettings();
// Replaces them (tests, or a caller that loaded the file itself).
void SetCurrentInstallationSettings(const TInstallationSettings& settings);
