#pragma once
// Per-user folders of the settings that do not move with the data root, and the
// private files kept there.

#include <QString>

// The program's configuration folder of this user: $XDG_CONFIG_HOME/zelvanecnc
// (~/.config/zelvanecnc). Not created here.
QString GetUserConfigFolder();

#include <QByteArray>

// Writes data as the whole content of fileName, readable and writable by the owner only
// from the first byte on (a private temporary file beside it, synced and renamed).
bool WritePrivateFileAtomic(const QString& fileName, const QByteArray& data);
