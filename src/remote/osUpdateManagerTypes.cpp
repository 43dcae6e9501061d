/*
 * Turns values defined by the build into the program's version, build date, signing key and
 * default update address.
 */
#include "osUpdateManagerTypes.h"

QString ProgramVersionText() {
    return QStringLiteral(ZC_PROGRAM_VERSION);
}

QDate ProgramBuildDate() {
    // Text not in ISO form gives an invalid QDate.
    return QDate::fromString(QStringLiteral(ZELVANECNC_BUILD_DATE), Qt::ISODate);
}

QByteArray UpdatePublicKeyFromText(const QByteArray& Text) {
    const QByteArray hex = Text.trimmed();
    if (hex.size() != 64)
        return {};
    // Each digit is checked because QByteArray::fromHex skips characters it cannot read. 64 valid
    // digits give 32 bytes.
    for (const char c : hex)
        if (!QByteArrayLiteral("0123456789abcdefABCDEF").contains(c))
            return {};
    return QByteArray::fromHex(hex);
}

QByteArray BuiltInUpdatePublicKey() {
    return UpdatePublicKeyFromText(QByteArrayLiteral(ZELVANECNC_UPDATE_PUBLIC_KEY));
}

QString BuiltInUpdateUrl() {
    return QStringLiteral(ZELVANECNC_UPDATE_URL);
}
