/*
 * Maps folder numbers onto Qt's standard locations and expands environment references in text.
 * GetShellFolderPath reuses GetSpecialFolderPath and the temporary folder, then ends the path with
 * "/". ExpandEnvironmentText scans left to right, tries the matching reference form at each "$" or
 * "%", and copies the character as it is when no set variable matches.
 */
#include "osShellFolders.h"

#include "osSysUtils.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString Writable(QStandardPaths::StandardLocation location) {
    return QDir::cleanPath(QStandardPaths::writableLocation(location));
}

bool IsNameStart(QChar c) {
    // Only ASCII letters, digits and "_" make up a bare $NAME, so "$é" is copied as plain text.
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter());
}
bool IsNameChar(QChar c) {
    return IsNameStart(c) || (c.unicode() < 128 && c.isDigit());
}

// The value of an environment variable; false when it is not set.
bool Lookup(const QString& name, QString& value) {
    if (name.isEmpty() || !qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
        return false;
    value = qEnvironmentVariable(name.toLocal8Bit().constData());
    return true;
}
} // namespace

QString GetSpecialFolderPath(int32_t FolderNumber) {
    QString path;
    switch (FolderNumber) {
    case CSIDL_DESKTOP:
        path = Writable(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        path = Writable(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        path = Writable(QStandardPaths::GenericDataLocation);
        break;
    default:
        break;
    }
    // A location that cleans to "." is taken as one the platform could not give.
    return path == QLatin1String(".") ? QString() : path;
}

QString GetShellFolderPath(int32_t Kind) {
    QString path;
    switch (Kind) {
    case 0:
        path = GetSpecialFolderPath(CSIDL_DESKTOP);
        break;
    case 5:
    case 16:
        path = GetSpecialFolderPath(CSIDL_APPDATA);
        break;
    case 19:
        path = GetTempFolder();
        break;
    default:
        break;
    }
    return NormalizeFolderPath(path);
}

QString ExpandEnvironmentText(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        QString value;
        if (c == QLatin1Char('$') && i + 1 < n && Text[i + 1] == QLatin1Char('{')) {
            const qsizetype close = Text.indexOf(QLatin1Char('}'), i + 2);
            // close > i + 2 refuses "${}" and a missing "}" (close -1); both are then copied
            // character by character.
            if (close > i + 2 && Lookup(Text.mid(i + 2, close - i - 2), value)) {
                out += value;
                i = close + 1;
                continue;
            }
        } else if (c == QLatin1Char('$') && i + 1 < n && IsNameStart(Text[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(Text[end]))
                ++end;
            if (Lookup(Text.mid(i + 1, end - i - 1), value)) {
                out += value;
                i = end;
                continue;
            }
        } else if (c == QLatin1Char('%')) {
            // For "%A%B%" the pair "%A%" is tried first; when A is unset only the first "%" is
            // copied and the scan goes on at "A", so the second "%" can still open "%B%".
            const qsizetype close = Text.indexOf(QLatin1Char('%'), i + 1);
            if (close > i + 1 && Lookup(Text.mid(i + 1, close - i - 1), value)) {
                out += value;
                i = close + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
