#include "osSettingsPaths.h"

#include <QStandardPaths>

QString GetUserConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zelvanecnc");
}
