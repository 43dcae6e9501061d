#include "osUpdateManagerTypes.h"

QString ProgramVersionText() {
    return QStringLiteral(ZC_PROGRAM_VERSION);
}

QDate ProgramBuildDate() {
    return QDate::fromString(QStringLiteral(ZELVANECNC_BUILD_DATE), Qt::ISODate);
}

QByteArray BuiltInUpdatePublicKey() {
    const QByteArray hex = QByteArrayLiteral(ZELVANECNC_UPDATE_PUBLIC_KEY).trimmed();
    if (hex.size() != 64)
        return {};
    for (const char c : hex)
        if (!QByteArrayLiteral("0123456789abcdefABCDEF").contains(c))
            return {};
    return QByteArray::fromHex(hex);
}

QString BuiltInUpdateUrl() {
    return QStringLiteral(ZELVANECNC_UPDATE_URL);
}
