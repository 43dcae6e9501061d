// zelvanecnc-update-sign: prepares a published update. Fills in the size and SHA-256 of
// every file a control file lists (read from the folder beside it, by each file's url),
// writes the control file again and signs its exact bytes into "<control file>.sig".
// The secret key lives in a file given on the command line, never in the repository.
//
//   zelvanecnc-update-sign --make-key PUBLIC_KEY_FILE SECRET_KEY_FILE
//   zelvanecnc-update-sign SECRET_KEY_FILE CONTROL_FILE

#include "osUpdateControlFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

int Fail(const QString& Text) {
    std::fprintf(stderr, "zelvanecnc-update-sign: %s\n", qPrintable(Text));
    return 1;
}

bool WriteWhole(const QString& Name, const QByteArray& Data, QFileDevice::Permissions Mode = {}) {
    QSaveFile f(Name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (Mode)
        f.setPermissions(Mode);
    return f.write(Data) == Data.size() && f.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--make-key")) {
        QByteArray pub, sec;
        MakeUpdateKeyPair(pub, sec);
        if (!WriteWhole(args[1], pub.toHex() + '\n') ||
            !WriteWhole(args[2], sec.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return Fail(QStringLiteral("cannot write the key files"));
        std::printf("public key (ZELVANECNC_UPDATE_PUBLIC_KEY): %s\n", pub.toHex().constData());
        return 0;
    }
    if (args.size() != 2)
        return Fail(
            QStringLiteral("usage: zelvanecnc-update-sign SECRET_KEY_FILE CONTROL_FILE | --make-key PUBLIC "
                           "SECRET"));
    QFile keyFile(args[0]);
    if (!keyFile.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read the secret key file"));
    const QByteArray secret = QByteArray::fromHex(keyFile.readAll().trimmed());
    QFile control(args[1]);
    if (!control.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1").arg(args[1]));
    // Sizes and hashes are not known yet: placeholders let the reader check the rest.
    QByteArray text = control.readAll();
    control.close();
    text.replace("sha256=\"\"", "sha256=\"" + QByteArray(64, '0') + "\"");
    text.replace("size=\"\"", "size=\"0\"");
    TUpdateControlFile file;
    QString error;
    if (!ParseUpdateControlFile(text, file, error))
        return Fail(error);
    const QString folder = QFileInfo(args[1]).absolutePath();
    for (TUpdateFileEntry& e : file.Files) {
        const QString name = folder + QLatin1Char('/') + e.Url;
        const QByteArray hash = FileSha256(name);
        if (hash.isEmpty())
            return Fail(QStringLiteral("cannot read %1").arg(name));
        e.Sha256 = hash;
        e.Size = QFileInfo(name).size();
    }
    const QByteArray out = WriteUpdateControlFile(file);
    const QByteArray signature = SignUpdateData(out, secret);
    if (signature.isEmpty())
        return Fail(QStringLiteral("the secret key file does not hold 128 hexadecimal digits"));
    if (!WriteWhole(args[1], out) ||
        !WriteWhole(args[1] + QLatin1String(UpdateSignatureSuffix), signature + '\n'))
        return Fail(QStringLiteral("cannot write %1").arg(args[1]));
    return 0;
}
