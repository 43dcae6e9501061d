// zelvanecnc-update-sign: prepares a published update. Fills in the size and SHA-256 of
// every file a control file lists (read from the folder beside it, by each file's url;
// the entries need neither attribute), marks a file executable when it is executable
// here, writes the control file again and signs its exact bytes into "<control file>.sig".
// The secret key lives in a file given on the command line, never in the repository.
//
//   zelvanecnc-update-sign --make-key PUBLIC_KEY_FILE SECRET_KEY_FILE
//   zelvanecnc-update-sign SECRET_KEY_FILE CONTROL_FILE

#include "osUpdateControlFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>
#include <string>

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

// A file entry's size and hash are this tool's to fill in: where one is missing or empty
// a placeholder lets the reader check the rest of the control file. Text that is not
// well-formed goes on as it is, for the reader to name its fault.
QByteArray WithPlaceholders(const QByteArray& Text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(Text.constData(), size_t(Text.size()), pugi::parse_default, pugi::encoding_utf8))
        return Text;
    const std::string zeros(64, '0');
    for (pugi::xml_node f : doc.child("zelvane_update").children("file")) {
        const struct {
            const char* Name;
            const char* Placeholder;
        } fields[] = {{"size", "0"}, {"sha256", zeros.c_str()}};
        for (const auto& field : fields) {
            pugi::xml_attribute a = f.attribute(field.Name);
            if (!a)
                a = f.append_attribute(field.Name);
            if (!*a.value())
                a.set_value(field.Placeholder);
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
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
    const QByteArray text = WithPlaceholders(control.readAll());
    control.close();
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
        const QFileInfo info(name);
        e.Sha256 = hash;
        e.Size = info.size();
        // The installer gives the file the mode the control file names: a program that
        // lost its execute bit would not start, and the update would be rolled back.
        e.Executable = e.Executable || info.isExecutable();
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
