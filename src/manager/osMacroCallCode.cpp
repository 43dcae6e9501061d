/*
 * The path is plain concatenation, so MacrosFolder must end with a separator; the .ngx file wins
 * when both exist.
 */
#include "osMacroCallCode.h"

#include <QFileInfo>

QString MacroG65CallCode(const QString& MacrosFolder, const QString& Name) {
    if (MacrosFolder.isEmpty() || Name.isEmpty())
        return QString();
    for (const char* extension : {".ngx", ".ngc"}) {
        const QString file = Name + QLatin1String(extension);
        if (QFileInfo::exists(MacrosFolder + file))
            return QStringLiteral("G65 P\"") + file + QLatin1Char('"');
    }
    return QString();
}
