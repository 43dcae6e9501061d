/*
 * Reads GNU .mo catalogs into a string hash and answers lookups from the current one.
 * SetTranslationLanguage parses <folder>/<language>/LC_MESSAGES/default.mo with MoReader outside
 * the lock. It then swaps language, catalog and header into the shared State under its mutex. ZTr
 * takes a shared_ptr copy of the catalog, so a lookup in progress keeps the old catalog alive
 * while the language changes. MoReader checks every offset against the data size and fails the
 * whole read on any bad entry.
 */
#include "osTranslate.h"

#include "osExceptionUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>
#include <mutex>

// GNU ".mo" catalogs: a header of 32-bit words in the writer's byte order (magic,
// revision, count, offset of the originals table, offset of the translations table,
// hash size, hash offset), then two tables of (length, offset) pairs. Lookups use a
// QHash of our own, so the file's hash table is not needed.

namespace {

using Catalog = QHash<QString, QString>;

// Word assembles words little-endian, so a little-endian file matches this value directly and a
// big-endian one matches only after Swap32.
constexpr uint32_t kMagic = 0x950412deu;
// gettext joins a context and its msgid with this byte; Read keeps only the part after it.
constexpr char kContextSeparator = '\x04';

// The reader holds only a reference to the bytes, so they must outlive it. Each use here builds
// the reader and reads it within one expression.
class MoReader {
public:
    explicit MoReader(const QByteArray& data) : FData(data) {}

    // Header: the translation of the empty text, decoded (empty when there is none).
    bool Read(Catalog& out, QString* Header = nullptr) {
        uint32_t magic = 0;
        if (!Word(0, magic))
            return false;
        // FSwap is settled here and used by every later Word call, so the magic must be read first
        // with FSwap still false.
        if (magic == kMagic)
            FSwap = false;
        else if (Swap32(magic) == kMagic)
            FSwap = true;
        else
            return false;
        uint32_t revision = 0, count = 0, originals = 0, translations = 0;
        if (!Word(4, revision) || !Word(8, count) || !Word(12, originals) || !Word(16, translations))
            return false;
        // The major revision sits in the high 16 bits; only 0 and 1 are accepted.
        if ((revision >> 16) > 1) // unknown major revision
            return false;
        // Every entry needs 8 bytes in each table.
        if (count > static_cast<uint32_t>(FData.size() / 16))
            return false;

        // The decoder starts as UTF-8 and is replaced when the header names a charset. Entries
        // read before the header are therefore decoded as UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8);
        Catalog plain;
        Catalog withContext;
        for (uint32_t i = 0; i < count; ++i) {
            QByteArray key, value;
            if (!Entry(originals, i, key) || !Entry(translations, i, value))
                return false;
            if (key.isEmpty()) {
                // The header entry: its charset decides how the texts are decoded.
                UseCharset(value, decoder);
                if (Header)
                    *Header = Decode(value, decoder);
                continue;
            }
            // Plural entries: the singular msgid and the first form, each up to the NUL.
            const qsizetype keyNul = key.indexOf('\0');
            // For example, "file\0files" becomes "file".
            if (keyNul >= 0)
                key.truncate(keyNul);
            const qsizetype valueNul = value.indexOf('\0');
            if (valueNul >= 0)
                value.truncate(valueNul);
            // An empty translation marks an untranslated entry, so it is skipped and ZTr falls
            // back to the source text.
            if (value.isEmpty())
                continue;
            // "menu\x04Open" is stored under "Open". When two contexts share a text, the later
            // entry replaces the earlier one in withContext.
            const qsizetype ctx = key.indexOf(kContextSeparator);
            if (ctx >= 0)
                withContext.insert(Decode(key.mid(ctx + 1), decoder), Decode(value, decoder));
            else
                plain.insert(Decode(key, decoder), Decode(value, decoder));
        }
        // A text with context answers only where no plain entry exists.
        for (auto it = withContext.cbegin(); it != withContext.cend(); ++it)
            if (!plain.contains(it.key()))
                plain.insert(it.key(), it.value());
        // out is assigned only on success, so every failed read leaves the caller's hash as it
        // was.
        out = std::move(plain);
        return true;
    }

private:
    // Reverses the four bytes of v.
    static uint32_t Swap32(uint32_t v) {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }

    // The offset is 64-bit, so offset + 4 cannot wrap for any 32-bit table position.
    bool Word(uint64_t offset, uint32_t& out) const {
        if (offset + 4 > static_cast<uint64_t>(FData.size()))
            return false;
        const auto* p = reinterpret_cast<const uchar*>(FData.constData()) + offset;
        const uint32_t v =
            uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        out = FSwap ? Swap32(v) : v;
        return true;
    }

    bool Entry(uint32_t table, uint32_t index, QByteArray& out) const {
        uint32_t length = 0, offset = 0;
        // Each table row is a (length, offset) pair of 8 bytes. For example, index 2 of a table at
        // 28 reads its length at 44 and its offset at 48.
        const uint64_t at = uint64_t(table) + uint64_t(index) * 8;
        if (!Word(at, length) || !Word(at + 4, offset))
            return false;
        // Checking offset + length in 64 bits keeps mid from ever reaching past the data.
        if (uint64_t(offset) + length > static_cast<uint64_t>(FData.size()))
            return false;
        out = FData.mid(offset, length);
        return true;
    }

    static void UseCharset(const QByteArray& header, QStringDecoder& decoder) {
        // Only the characters in the class are taken as the name. A name the decoder does not know
        // keeps the current decoder.
        static const QRegularExpression re(QStringLiteral("charset=([A-Za-z0-9_.:-]+)"));
        const auto m = re.match(QString::fromLatin1(header));
        if (!m.hasMatch())
            return;
        QStringDecoder byName(m.captured(1).toLatin1().constData());
        if (byName.isValid())
            decoder = std::move(byName);
    }

    static QString Decode(const QByteArray& bytes, QStringDecoder& decoder) { return decoder.decode(bytes); }

    const QByteArray& FData;
    bool FSwap = false;
};

// Language is kept even when its catalog failed to load. A null Current makes ZTr answer the
// source text.
struct State {
    std::mutex Lock;
    QString Folder;
    QString Language = QStringLiteral("en");
    std::shared_ptr<const Catalog> Current;
    QString Header; // of the current catalog
};

State& Global() {
    static State state;
    return state;
}

// Copies the pointer under the lock, so the caller reads the catalog without holding it.
std::shared_ptr<const Catalog> CurrentCatalog() {
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.Lock);
    return s.Current;
}

// Without an application object or an application directory, the folder is the relative "locale".
QString DefaultLocaleFolder() {
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return dir.isEmpty() ? QStringLiteral("locale") : dir + QStringLiteral("/locale");
}

// A language name is one folder name, never a path.
bool IsLanguageFolderName(const QString& language) {
    return !language.isEmpty() && !language.contains(QLatin1Char('/')) && language != QLatin1String(".") &&
           language != QLatin1String("..");
}

} // namespace

// Any exception is logged and answered as false.
bool LoadTranslationCatalog(const QByteArray& data, QHash<QString, QString>& entries) {
    try {
        return MoReader(data).Read(entries);
    } catch (...) {
        qCWarning(lcCore).noquote() << "LoadTranslationCatalog:" << CurrentExceptionText();
        return false;
    }
}

// The bytes are read as UTF-8 before the lookup.
QString ZTr(const char* sourceText) {
    const QString source = QString::fromUtf8(sourceText);
    return ZTr(source);
}

QString ZTr(const QString& sourceText) {
    const std::shared_ptr<const Catalog> catalog = CurrentCatalog();
    if (catalog) {
        const auto it = catalog->constFind(sourceText);
        if (it != catalog->cend())
            return it.value();
    }
    return sourceText;
}

void SetTranslationLocaleFolder(const QString& folder) {
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Folder = folder;
}

QString GetTranslationLocaleFolder() {
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.Lock);
    return s.Folder.isEmpty() ? DefaultLocaleFolder() : s.Folder;
}

// Reading and parsing happen before the lock is taken, so ZTr callers are not held up by file I/O.
// On failure the language is still stored, the catalog is set to null and the header is cleared.
bool SetTranslationLanguage(const QString& language) {
    const QString folder = GetTranslationLocaleFolder();
    std::shared_ptr<const Catalog> catalog;
    QString header;
    if (IsLanguageFolderName(language)) {
        // The domain here is always "default", whatever GetInstalledTranslationLanguages was asked
        // about.
        QFile file(folder + QLatin1Char('/') + language + QStringLiteral("/LC_MESSAGES/default.mo"));
        if (file.open(QIODevice::ReadOnly)) {
            auto entries = std::make_shared<Catalog>();
            try {
                if (MoReader(file.readAll()).Read(*entries, &header))
                    catalog = std::move(entries);
            } catch (...) {
                qCWarning(lcCore).noquote() << "SetTranslationLanguage:" << CurrentExceptionText();
            }
        }
    }
    if (!catalog)
        header.clear();
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.Lock);
    s.Language = language;
    s.Current = catalog;
    s.Header = header;
    return catalog != nullptr;
}

// Header lines have the form "Name: value", and the first matching line wins. "colon > 0" skips
// lines that begin with a colon. For example, "Language: de" answers "de" for the name "language".
QString GetTranslationHeaderProperty(const QString& Name) {
    QString header;
    {
        State& s = Global();
        std::lock_guard<std::mutex> lock(s.Lock);
        header = s.Header;
    }
    for (const QString& line : header.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

QString GetTranslationLanguage() {
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.Lock);
    return s.Language;
}

// Sub-folders are listed sorted by name; a language counts only when its <Domain>.mo is a regular
// file.
QStringList GetInstalledTranslationLanguages(const QString& Domain) {
    const QDir folder(GetTranslationLocaleFolder());
    QStringList languages;
    for (const QString& language : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!IsLanguageFolderName(language))
            continue;
        if (QFileInfo(
                folder.filePath(language + QStringLiteral("/LC_MESSAGES/") + Domain + QStringLiteral(".mo")))
                .isFile())
            languages << language;
    }
    return languages;
}

// Only two or three lowercase letters pass the check, so "pt_BR" and "DE" answer empty. A code
// that Qt maps to AnyLanguage or C also answers empty.
QString GetTranslationLanguageName(const QString& Code) {
    static const QRegularExpression bare(QStringLiteral("^[a-z]{2,3}$"));
    if (!bare.match(Code).hasMatch())
        return QString();
    const QLocale::Language language = QLocale::codeToLanguage(Code, QLocale::ISO639);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    return QLocale::languageToString(language);
}
