/*
 * Reads and writes the update control file's XML with pugixml, signs and checks it with
 * libsodium's Ed25519 detached signatures, and hashes files with SHA-256. ParseUpdateControlFile
 * fills a TUpdateControlFile and refuses any entry whose name or url could point outside its
 * folder. CheckUpdateTargets then resolves the links already on disk along those names against a
 * real program folder. WriteUpdateControlFile produces the layout the parser reads back, and
 * SignUpdateData, VerifyUpdateSignature, MakeUpdateKeyPair and TSha256 share one lazy library
 * initialisation through SodiumReady.
 */
#include "osUpdateControlFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pugixml.hpp>

#include <cctype>
#include <cstring>

namespace {

// libsodium must be initialised before use; the function-local static runs sodium_init once,
// thread-safely, and every later caller gets the stored result, so a failed initialisation stays
// failed.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A name inside the program folder: relative, "/" separated, no empty, "." or ".."
// segment, no backslash (it would be a file name character here, a separator there).
bool SafeRelativeName(const QString& Name) {
    // Examples: "bin/tool" passes; "/etc/x", "a\b", "a//b", "./a", "a/../b" and "a/" all fail, the
    // last four through an empty, "." or ".." segment in the split below.
    if (Name.isEmpty() || Name.startsWith(QLatin1Char('/')) || Name.contains(QLatin1Char('\\')) ||
        Name.contains(QChar(0)))
        return false;
    // Splitting on "/" keeps empty parts, which is how a doubled or trailing slash is caught.
    for (const QString& part : Name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool SafeUrl(const QString& Url) {
    // A scheme ("http:", "file:") or a host ("//host") would fetch from elsewhere.
    if (Url.contains(QLatin1Char(':')) || Url.contains(QLatin1Char('?')) || Url.contains(QLatin1Char('#')))
        return false;
    return SafeRelativeName(Url);
}

// An absent attribute gives Default and leaves Ok alone; an unknown spelling such as "maybe" gives
// Default and sets Ok false, so a caller can read several flags and test Ok once. Case and
// surrounding blanks are ignored.
bool ReadBool(const pugi::xml_node& N, const char* Name, bool Default, bool& Ok) {
    const pugi::xml_attribute a = N.attribute(Name);
    if (!a)
        return Default;
    const QString v = QString::fromUtf8(a.value()).trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    Ok = false;
    return Default;
}

// A missing child gives an empty string, since pugixml returns an empty text for a null node.
QString Text(const pugi::xml_node& N) {
    return QString::fromUtf8(N.text().get());
}

// Ok turns false on an empty string or on any part that is not a non-negative integer or carries a
// leading "+", yet the list is still returned with 0 for a part that failed to convert. Example:
// "2.10.3" gives [2,10,3] with Ok true; "2.x" gives [2,0] with Ok false.
QList<int> VersionParts(const QString& V, bool* Ok) {
    QList<int> parts;
    *Ok = !V.isEmpty();
    for (const QString& p : V.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = p.toInt(&ok);
        // toInt accepts a leading sign, hence the explicit "+" test; a "-" is caught by n < 0.
        if (!ok || n < 0 || p.startsWith(QLatin1Char('+')))
            *Ok = false;
        parts.append(n);
    }
    return parts;
}

} // namespace

// Out is reset first so nothing of an earlier call remains; the first fault returns with Error set
// and Out partly filled. Checks run in order: size, well-formedness, root and format, version
// number and date, restart, then each file entry.
bool ParseUpdateControlFile(const QByteArray& Data, TUpdateControlFile& Out, QString& Error) {
    Out = TUpdateControlFile();
    // The size is checked before parsing, so an oversized document is never loaded.
    if (Data.size() > UpdateControlFileMaxSize) {
        Error = QStringLiteral("control file larger than 1 MiB");
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(Data.constData(), static_cast<size_t>(Data.size()),
                                                     pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        Error = QStringLiteral("control file not well-formed: %1").arg(QString::fromUtf8(r.description()));
        return false;
    }
    const pugi::xml_node root = doc.child("zelvane_update");
    // as_int gives 0 for a missing format attribute, so a root without one fails here.
    if (!root || root.attribute("format").as_int() != 1) {
        Error = QStringLiteral("control file without root \"zelvane_update\" of format 1");
        return false;
    }
    const pugi::xml_node version = root.child("version");
    // A missing version element or number attribute gives an empty string, which VersionParts
    // rejects.
    Out.Version = QString::fromUtf8(version.attribute("number").value());
    bool ok = false;
    VersionParts(Out.Version, &ok);
    if (!ok) {
        Error = QStringLiteral("bad version number \"%1\"").arg(Out.Version);
        return false;
    }
    const QString date = QString::fromUtf8(version.attribute("date").value());
    // A date with a "T" is read as a full ISO date-time, one without as a day at midnight;
    // DateHasTime lets WriteUpdateControlFile write it back in the same form.
    Out.DateHasTime = date.contains(QLatin1Char('T'));
    Out.Date = Out.DateHasTime ? QDateTime::fromString(date, Qt::ISODate)
                               : QDateTime(QDate::fromString(date, Qt::ISODate), QTime(0, 0));
    if (!Out.Date.isValid()) {
        Error = QStringLiteral("bad version date \"%1\"").arg(date);
        return false;
    }
    Out.Description = Text(root.child("description"));
    Out.WhatsNew = Text(root.child("whats_new"));
    Out.Eula = Text(root.child("eula"));
    const QString restart = Text(root.child("restart")).trimmed();
    // An absent or blank restart element means normal; any other unknown word refuses the file.
    if (restart.isEmpty() || restart == QLatin1String("normal"))
        Out.Restart = uprsNormal;
    else if (restart == QLatin1String("silent"))
        Out.Restart = uprsSilent;
    else if (restart == QLatin1String("none"))
        Out.Restart = uprsNone;
    else {
        Error = QStringLiteral("bad restart \"%1\"").arg(restart);
        return false;
    }
    // Names seen so far, for the duplicate check; each entry searches the list linearly.
    QStringList names;
    for (const pugi::xml_node f : root.children("file")) {
        TUpdateFileEntry e;
        e.Name = QString::fromUtf8(f.attribute("name").value());
        e.Url = QString::fromUtf8(f.attribute("url").value());
        // With no url the file is fetched under its own name, and that name then also passes
        // through the url check.
        if (e.Url.isEmpty())
            e.Url = e.Name;
        // The ".update" folder and everything under it are kept out of the entry names.
        if (!SafeRelativeName(e.Name) || e.Name.startsWith(QLatin1String(".update/")) ||
            e.Name == QLatin1String(".update")) {
            Error = QStringLiteral("file name \"%1\" leaves the program folder").arg(e.Name);
            return false;
        }
        if (!SafeUrl(e.Url)) {
            Error = QStringLiteral("file url \"%1\" is not relative to the control file").arg(e.Url);
            return false;
        }
        if (names.contains(e.Name)) {
            Error = QStringLiteral("file \"%1\" listed twice").arg(e.Name);
            return false;
        }
        names.append(e.Name);
        bool sizeOk = false;
        // toLongLong fails on an empty or absent size attribute, so every entry needs a size.
        e.Size = QString::fromUtf8(f.attribute("size").value()).toLongLong(&sizeOk);
        e.Sha256 = QByteArray::fromHex(f.attribute("sha256").value());
        // fromHex skips non-hex characters, so the text must be exactly 64 characters as well as
        // decode to 32 bytes, which together require all 64 to be hex digits.
        if (!sizeOk || e.Size < 0 || e.Sha256.size() != 32 ||
            std::strlen(f.attribute("sha256").value()) != 64) {
            Error = QStringLiteral("file \"%1\" without a valid size and sha256").arg(e.Name);
            return false;
        }
        e.Description = QString::fromUtf8(f.attribute("description").value());
        bool flagsOk = true;
        // The four flags share flagsOk, so one test below covers them all; preselect defaults to
        // true, the rest to false.
        e.Mandatory = ReadBool(f, "mandatory", false, flagsOk);
        e.Hidden = ReadBool(f, "hidden", false, flagsOk);
        e.Preselect = ReadBool(f, "preselect", true, flagsOk);
        e.Executable = ReadBool(f, "executable", false, flagsOk);
        if (!flagsOk) {
            Error = QStringLiteral("file \"%1\" with a bad flag").arg(e.Name);
            return false;
        }
        Out.Files.append(e);
    }
    return true;
}

// Every file attribute is written, flags as 1 or 0, while empty texts are left out and read back
// by the parser as empty.
QByteArray WriteUpdateControlFile(const TUpdateControlFile& File) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("zelvane_update");
    root.append_attribute("format") = 1;
    pugi::xml_node v = root.append_child("version");
    v.append_attribute("number") = File.Version.toUtf8().constData();
    v.append_attribute("date") =
        (File.DateHasTime ? File.Date.toString(Qt::ISODate) : File.Date.date().toString(Qt::ISODate))
            .toUtf8()
            .constData();
    const auto text = [&](const char* Name, const QString& Value) {
        if (!Value.isEmpty())
            root.append_child(Name).text() = Value.toUtf8().constData();
    };
    text("description", File.Description);
    text("whats_new", File.WhatsNew);
    text("eula", File.Eula);
    // Anything other than silent or none is written as "normal".
    root.append_child("restart").text() = File.Restart == uprsSilent ? "silent"
                                          : File.Restart == uprsNone ? "none"
                                                                     : "normal";
    for (const TUpdateFileEntry& e : File.Files) {
        pugi::xml_node f = root.append_child("file");
        f.append_attribute("name") = e.Name.toUtf8().constData();
        f.append_attribute("url") = e.Url.toUtf8().constData();
        f.append_attribute("size") = static_cast<long long>(e.Size);
        // toHex gives 64 lowercase digits for a 32-byte hash, the length the parser demands.
        f.append_attribute("sha256") = e.Sha256.toHex().constData();
        f.append_attribute("description") = e.Description.toUtf8().constData();
        f.append_attribute("mandatory") = e.Mandatory ? 1 : 0;
        f.append_attribute("hidden") = e.Hidden ? 1 : 0;
        f.append_attribute("preselect") = e.Preselect ? 1 : 0;
        f.append_attribute("executable") = e.Executable ? 1 : 0;
    }
    // A pugixml writer that collects the saved text into a QByteArray.
    struct TWriter : pugi::xml_writer {
        QByteArray Out;
        void write(const void* data, size_t size) override {
            Out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } w;
    // Saved with two-space indentation and UTF-8 encoding.
    doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
    return w.Out;
}

// Refuses before verifying when the library cannot start, the key length is wrong, or the trimmed
// text is not exactly 128 hex digits; only then is it decoded and checked against Data's exact
// bytes.
bool VerifyUpdateSignature(const QByteArray& Data, const QByteArray& SignatureText,
                           const QByteArray& PublicKey) {
    if (!SodiumReady() || PublicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    const QByteArray hex = SignatureText.trimmed();
    if (hex.size() != 2 * crypto_sign_BYTES)
        return false;
    // Needed because fromHex would skip other characters and yield a shorter signature.
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray sig = QByteArray::fromHex(hex);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                       reinterpret_cast<const unsigned char*>(Data.constData()),
                                       static_cast<unsigned long long>(Data.size()),
                                       reinterpret_cast<const unsigned char*>(PublicKey.constData())) == 0;
}

// Produces a 64-byte detached signature and returns it as lowercase hex, the form
// VerifyUpdateSignature accepts; the length output is passed as null since the size is fixed.
QByteArray SignUpdateData(const QByteArray& Data, const QByteArray& SecretKey) {
    if (!SodiumReady() || SecretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(Data.constData()),
                         static_cast<unsigned long long>(Data.size()),
                         reinterpret_cast<const unsigned char*>(SecretKey.constData()));
    return sig.toHex();
}

// Initialises the library, then fills both arrays with a fresh key pair of the sizes the signing
// and checking functions demand.
void MakeUpdateKeyPair(QByteArray& PublicKey, QByteArray& SecretKey) {
    SodiumReady();
    PublicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    SecretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(PublicKey.data()),
                        reinterpret_cast<unsigned char*>(SecretKey.data()));
}

// canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
// program folder fails here, and the resolved root is what every target is compared against.
bool CheckUpdateTargets(const TUpdateControlFile& File, const QString& ProgramFolder, QString& Error) {
    const QString root = QFileInfo(ProgramFolder).canonicalFilePath();
    if (root.isEmpty()) {
        Error = QStringLiteral("program folder \"%1\" not found").arg(ProgramFolder);
        return false;
    }
    // Comparing with root plus "/" keeps a sibling such as "/opt/app2" from matching a root
    // "/opt/app".
    const auto inside = [&](const QString& P) { return P == root || P.startsWith(root + QLatin1Char('/')); };
    for (const TUpdateFileEntry& e : File.Files) {
        // Each step that exists, links resolved, must stay inside: a link on the way
        // would carry the new file (or the kept old one) elsewhere.
        QString path = root;
        for (const QString& part : e.Name.split(QLatin1Char('/'))) {
            path += QLatin1Char('/') + part;
            const QFileInfo fi(path);
            // A dangling link still counts as a step here, and its empty canonical path then fails
            // the check below; the walk stops at the first step that does not exist at all.
            if (!fi.exists() && !fi.isSymLink())
                break;
            const QString real = fi.canonicalFilePath();
            if (real.isEmpty() || !inside(real)) {
                Error = QStringLiteral("file \"%1\" leads out of the program folder").arg(e.Name);
                return false;
            }
        }
    }
    return true;
}

// Shorter versions are padded with zeros, so "1.2" equals "1.2.0" and "1.10" is above "1.9"; a
// part that fails to convert counts as 0.
int CompareUpdateVersions(const QString& A, const QString& B) {
    bool ok = false;
    QList<int> a = VersionParts(A, &ok);
    QList<int> b = VersionParts(B, &ok);
    while (a.size() < b.size())
        a.append(0);
    while (b.size() < a.size())
        b.append(0);
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// A lower new version also gives 7, and only the day of NewDate counts, so equal versions with a
// later time on the same day give 7. Example: "1.2" against "1.2.0" with a later day gives 6.
int UpdateVersionCheck(const QString& CurrentVersion, const QDate& CurrentDate, const QString& NewVersion,
                       const QDateTime& NewDate) {
    if (CompareUpdateVersions(NewVersion, CurrentVersion) > 0)
        return 11;
    if (CompareUpdateVersions(NewVersion, CurrentVersion) == 0 && NewDate.date() > CurrentDate)
        return 6;
    return 7;
}

// Initialises the library before the hash state; an instance holds one running hash, finished with
// Final.
TSha256::TSha256() {
    SodiumReady();
    crypto_hash_sha256_init(&FState);
}

void TSha256::Add(const char* Data, qint64 Size) {
    crypto_hash_sha256_update(&FState, reinterpret_cast<const unsigned char*>(Data),
                              static_cast<unsigned long long>(Size));
}

// Returns the 32-byte digest of all the data passed to Add.
QByteArray TSha256::Final() {
    QByteArray out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&FState, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Reads in 64 KiB pieces so a large file is never held whole in memory; a read error returns empty
// like an unopenable file, and an empty result never equals a 32-byte hash.
QByteArray FileSha256(const QString& FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    TSha256 h;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        h.Add(buffer.constData(), n);
    }
    return h.Final();
}
