/*
 * Seals a camera password with libsodium secretbox under a random per-user key kept in a key file,
 * and stores the result as the marker followed by base64 text. Protect reads the key, or creates
 * it when reading fails, while holding gKeyLock. Unprotect only reads the key, so a missing key
 * gives an empty password and never a new key. Text without the marker passes through unchanged.
 * gWarned lets the failure dialog show once until ResetCameraPasswordWarning clears it.
 */
#include "osCameraPasswordProtection.h"

#include "osDialogUtils.h"
#include "osSettingsPaths.h"
#include "osTranslate.h"

#include <atomic>
#include <mutex>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <sodium.h>

namespace {

// Separates sealed values from plain passwords left in older settings files.
const QLatin1String kMarker("zcsb1:");
// Makes each key read or create happen as one step; without it, two first protections could each
// write a fresh key, and one of the two sealed values would then never open.
std::mutex gKeyLock;
std::atomic<bool> gWarned{false};

bool SodiumReady() {
    // Function-local static, so sodium_init runs once and the result is kept for the run; a
    // negative return means the library could not start.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool ReadKey(QByteArray& key) {
    QFile file(CameraPasswordKeyFileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    key = file.readAll();
    // A file of the wrong length counts as unreadable, so ProtectCameraPassword then creates and
    // writes a new key in its place.
    return key.size() == crypto_secretbox_KEYBYTES;
}

bool CreateKey(QByteArray& key) {
    if (!QDir().mkpath(GetUserConfigFolder()))
        return false;
    key.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    return WritePrivateFileAtomic(CameraPasswordKeyFileName(), key);
}

} // namespace

QString CameraPasswordKeyFileName() {
    return GetUserConfigFolder() + QStringLiteral("/camera-password.key");
}

bool IsProtectedCameraPassword(const QString& stored) {
    return stored.startsWith(kMarker);
}

bool ProtectCameraPassword(const QString& password, QString& stored) {
    // An empty password is stored empty and never touches the key file.
    if (password.isEmpty()) {
        stored.clear();
        return true;
    }
    if (!SodiumReady())
        return false;
    QByteArray key;
    {
        std::lock_guard<std::mutex> guard(gKeyLock);
        if (!ReadKey(key) && !CreateKey(key))
            return false;
    }
    const QByteArray plain = password.toUtf8();
    // Layout is nonce, then MAC, then ciphertext; an 8-byte password gives 24 + 16 + 8 = 48 bytes,
    // which is 64 base64 characters.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    // Wipes the key bytes once sealing is done.
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    stored = kMarker + QString::fromLatin1(sealed.toBase64());
    return true;
}

QString UnprotectCameraPassword(const QString& stored) {
    if (!IsProtectedCameraPassword(stored))
        return stored;
    if (!SodiumReady())
        return QString();
    // With AbortOnBase64DecodingErrors, bad base64 gives an empty array, which the size check
    // below rejects.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Anything shorter than nonce plus MAC cannot hold even an empty ciphertext.
    if (sealed.size() < static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return QString();
    QByteArray key;
    {
        std::lock_guard<std::mutex> guard(gKeyLock);
        if (!ReadKey(key))
            return QString();
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const qsizetype cipherSize = sealed.size() - static_cast<qsizetype>(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherSize - static_cast<qsizetype>(crypto_secretbox_MACBYTES), '\0');
    // A nonzero result means the MAC did not verify: wrong key or altered text.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(cipherSize), nonce,
                                              reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    if (rc != 0)
        return QString();
    return QString::fromUtf8(plain);
}

void WarnCameraPasswordNotStored() {
    // exchange returns the previous value, so only the first call since the last reset shows the
    // dialog.
    if (gWarned.exchange(true))
        return;
    ShowErrorMessage(ZTr("Camera password not stored"), ZTr("Press OK button to continue"),
                     ZTr("The camera password could not be stored."),
                     ZTr("The other settings were saved; the camera password keeps the value it had "
                         "in the settings file. The key file \"%1\" can be neither read nor created.")
                         .arg(QDir::toNativeSeparators(CameraPasswordKeyFileName())));
}

void ResetCameraPasswordWarning() {
    gWarned = false;
}
