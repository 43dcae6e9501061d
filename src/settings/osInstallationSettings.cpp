/*
 * Reads, creates and extends a small INI text of per-installation values, and keeps the last
 * loaded copy for the rest of the program. ParseText turns the text into a map from section to key
 * to value. LoadFromFile parses a file and then demands valid factory passwords before it stores
 * them. LoadInstallationSettings passes those passwords on and publishes the object as the current
 * one. CreateIfMissing writes a first file with passwords drawn through libsodium, and
 * AddValueIfMissing edits an existing file line by line so that its comments and layout survive.
 */
#include "osInstallationSettings.h"

#include "osIniFile.h"
#include "osSettingsPaths.h"
#include "osTranslate.h"

#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace {

// LoadFromFile requires the l2/l3/l4_password keys in this section, and CreateIfMissing writes the
// same name as a literal, so the two must change together.
const QString kSection = QStringLiteral("access_levels");

// Guards CurrentStore(); both accessors below hold it, so a reader on another thread always gets a
// whole copy, never a half-assigned object.
std::mutex gCurrentLock;
// A function-local static is built on first use, so the store exists before any loader runs; it
// holds no sections until SetCurrentInstallationSettings assigns it.
TInstallationSettings& CurrentStore() {
    static TInstallationSettings settings;
    return settings;
}

// True only for exactly count ASCII digits: with count 4, "0815" passes while "815", "08150" and
// "08a5" fail.
bool IsDigits(const QString& text, int count) {
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

// randombytes_uniform(10) gives each digit uniformly from 0 to 9 without modulo bias; sodium_init
// must have succeeded first, as CreateIfMissing ensures.
QString RandomDigits(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar('0' + static_cast<int>(randombytes_uniform(10)));
    return text;
}

} // namespace

QString TInstallationSettings::DefaultFileName() {
    return GetUserConfigFolder() + QStringLiteral("/installation.ini");
}

// The map is cleared first, so a failed parse leaves only what came before the bad line. Keys
// before any header go under a section with an empty name, and a repeated key keeps its last
// value. Example: "[a]\nk=1\n=2" stores k under a and then fails on "=2".
bool TInstallationSettings::ParseText(const QString& text) {
    FSections.clear();
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // A leading byte order mark U+FEFF is removed so that a header or key on the first line is
        // still recognized; trimming runs again for blanks that followed it.
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return false;
            // Takes the trimmed text between the brackets: "[ firmware ]" names section
            // "firmware".
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int equal = line.indexOf(QLatin1Char('='));
        // equal is -1 when there is no "=" and 0 for an empty key; both make the whole text
        // invalid instead of skipping the line.
        if (equal <= 0)
            return false;
        FSections[section][line.left(equal).trimmed()] = StripIniValueComment(line.mid(equal + 1));
    }
    return true;
}

// QMap::value returns an empty QString for a missing section or key without inserting anything.
QString TInstallationSettings::Value(const QString& section, const QString& key) const {
    return FSections.value(section).value(key);
}

// The checks run in order: existence, opening, parsing, then the passwords, each with its own
// message. A successful parse replaces FSections even when the password check then fails, but
// FPasswords changes only when every check passed.
bool TInstallationSettings::LoadFromFile(const QString& fileName, QString& errorText) {
    QFile file(fileName);
    if (!file.exists()) {
        errorText = ZTr("The installation settings file \"%1\" is missing. Run the installation step again.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = ZTr("The installation settings file \"%1\" cannot be read.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    if (!ParseText(QString::fromUtf8(file.readAll()))) {
        errorText = ZTr("The installation settings file \"%1\" is not valid.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    TAccessLevelFactoryPasswords passwords;
    passwords.L2 = Value(kSection, QStringLiteral("l2_password"));
    passwords.L3 = Value(kSection, QStringLiteral("l3_password"));
    passwords.L4 = Value(kSection, QStringLiteral("l4_password"));
    // L4 has eight digits, so it can never equal the four-digit L2 or L3; only L2 against L3 needs
    // an explicit test.
    if (!IsDigits(passwords.L2, 4) || !IsDigits(passwords.L3, 4) || !IsDigits(passwords.L4, 8) ||
        passwords.L2 == passwords.L3) {
        errorText = ZTr("The installation settings file \"%1\" holds no valid factory passwords of the "
                        "access levels.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    FPasswords = passwords;
    return true;
}

// An existing path counts as success and is neither read nor overwritten, so created stays false.
bool TInstallationSettings::CreateIfMissing(const QString& fileName, bool& created, QString& errorText) {
    created = false;
    if (QFileInfo::exists(fileName))
        return true;
    // sodium_init returns 0 on first success and 1 when already initialized; only a negative
    // result means the generator cannot be used.
    if (sodium_init() < 0) {
        errorText = ZTr("No source of random numbers is available.");
        return false;
    }
    const QString l2 = RandomDigits(4);
    QString l3;
    // Redraws L3 until it differs from L2, which is the rule LoadFromFile enforces; if both draw
    // "0427", L3 is drawn once more (a 1 in 10000 chance per draw).
    do
        l3 = RandomDigits(4);
    while (l3 == l2);
    const QString l4 = RandomDigits(8); // eight digits never equal a four-digit one
    const QString text =
        QStringLiteral("; ZelvaneCNC installation settings.\n"
                       "; Factory passwords of the access levels: L2 and L3 four digits, L4 eight.\n"
                       "[access_levels]\n"
                       "l2_password=%1\n"
                       "l3_password=%2\n"
                       "l4_password=%3\n")
            .arg(l2, l3, l4);
    // Creates any missing folders above the file before the write.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // It holds the level-4 password: private from the first byte on.
    if (!WritePrivateFileAtomic(fileName, text.toUtf8())) {
        errorText = ZTr("The installation settings file \"%1\" cannot be written.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    created = true;
    return true;
}

QString TInstallationSettings::DiscoveryDestinationAddress() const {
    const QString address = Value(QStringLiteral("discovery"), QStringLiteral("destination_address"));
    return address.isEmpty() ? QStringLiteral("255.255.255.255") : address;
}

QString TInstallationSettings::FirmwarePackagePassword() const {
    return Value(QStringLiteral("firmware"), QStringLiteral("package_password"));
}

// Works on the raw text instead of the parsed map so that comments, blank lines and order are
// kept. The parse only decides whether the key exists and rejects text that ParseText cannot read.
// A file that does not exist fails as unreadable.
bool TInstallationSettings::AddValueIfMissing(const QString& fileName, const QString& section,
                                              const QString& key, const QString& value, bool& added,
                                              QString& errorText) {
    added = false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = ZTr("The installation settings file \"%1\" cannot be read.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    TInstallationSettings current;
    if (!current.ParseText(text)) {
        errorText = ZTr("The installation settings file \"%1\" is not valid.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    // A key that is present, even with an empty value, leaves the file untouched and added false.
    if (current.FSections.value(section).contains(key))
        return true;
    // Insert after the section's last line, or append a new section.
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text ending in "\n" splits into a final empty element; dropping it here and appending one
    // "\n" at the join keeps exactly one line break at the end.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString entry = key + QLatin1Char('=') + value;
    int insertAt = -1;
    bool inSection = false;
    // A header sets inSection by its name, and each non-empty line inside the wanted section,
    // comments included, moves insertAt past itself. For "[a]\nx=1\n\n[b]" and section a, insertAt
    // is 1 after the header and 2 after x=1, so the entry goes before the blank line. A section
    // written twice gets the entry in its last occurrence.
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.mid(1, line.size() - 2).trimmed() == section;
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (inSection && !line.isEmpty())
            insertAt = i + 1;
    }
    // No header matched, so the new section and its entry go to the end.
    if (insertAt < 0) {
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        lines.insert(insertAt, entry);
    }
    if (!WritePrivateFileAtomic(fileName, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8())) {
        errorText = ZTr("The installation settings file \"%1\" cannot be written.")
                        .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    added = true;
    return true;
}

// The passwords are installed before the object becomes current; on failure neither changes.
bool LoadInstallationSettings(const QString& fileName, QString& errorText) {
    TInstallationSettings settings;
    if (!settings.LoadFromFile(fileName, errorText))
        return false;
    SetAccessLevelFactoryPasswords(settings.FactoryPasswords());
    SetCurrentInstallationSettings(settings);
    return true;
}

// The copy is made under the lock, so the caller can keep using it while another thread replaces
// the store.
TInstallationSettings CurrentInstallationSettings() {
    std::lock_guard<std::mutex> guard(gCurrentLock);
    return CurrentStore();
}

void SetCurrentInstallationSettings(const TInstallationSettings& settings) {
    std::lock_guard<std::mutex> guard(gCurrentLock);
    CurrentStore() = settings;
}
