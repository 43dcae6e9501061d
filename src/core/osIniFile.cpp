/*
 * Turns the raw bytes of an INI file into text and back, checks that text is not binary data, and
 * keeps the parsed sections in TIniStore. Loading runs DecodeIniFileBytes, then IniTextFault if
 * the caller wants the check, then SetText, which evens out line breaks and passes the lines to
 * SetStrings. Saving runs GetText, then EncodeIniFileText. Every lookup goes through FindSection
 * and FindEntry, which are linear scans that ignore case. Because entries are found before they
 * are added, one store never holds two sections or entries whose names differ only in case.
 */
#include "osIniFile.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes are
// kept as the C1 controls of the same value, so no byte is lost.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(const QByteArray& Bytes) {
    QString text;
    text.reserve(Bytes.size());
    for (char c : Bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only bytes 0x80..0x9F go through the table, at index b - 0x80, so byte 0x85 reads entry
        // 5. Every other byte becomes the code point of the same value, so the text has exactly
        // one character per byte.
        text.append(b >= 0x80 && b <= 0x9F ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

QString Decode(QStringConverter::Encoding Encoding, const QByteArray& Bytes) {
    // The decoder keeps no state between calls, so the whole file must be passed in one buffer.
    QStringDecoder decoder(Encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(Bytes);
}

} // namespace

QString DecodeIniFileBytes(const QByteArray& Bytes) {
    // The three-byte UTF-8 mark is checked before the two-byte UTF-16 marks. Bytes with no mark
    // fall through to the single-byte decoder, which accepts any input.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        return Decode(QStringConverter::Utf8, Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE"))
        return Decode(QStringConverter::Utf16LE, Bytes.mid(2));
    if (Bytes.startsWith("\xFE\xFF"))
        return Decode(QStringConverter::Utf16BE, Bytes.mid(2));
    return DecodeCp1252(Bytes);
}

QByteArray EncodeIniFileText(const QString& Text) {
    // The mark is always added, so DecodeIniFileBytes reads the result back as UTF-8 whatever
    // characters it holds.
    return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
}

QString IniTextFault(const QString& Text) {
    int line = 1;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\n') ||
            (c == QLatin1Char('\r') && (i + 1 == Text.size() || Text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
        else if (c != QLatin1Char('\t') && c != QLatin1Char('\r') && c.category() == QChar::Other_Control)
            return QStringLiteral("line %1 holds the control character U+%2")
                .arg(line)
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return QString();
}

QString StripIniValueComment(const QString& Value) {
    // The scan starts at 1 because a ";" at position 0 has no blank before it and stays in the
    // value. For example, "abc ;x" gives "abc", while "a;b" is kept whole.
    for (qsizetype i = 1; i < Value.size(); ++i)
        if (Value.at(i) == QLatin1Char(';') && Value.at(i - 1).isSpace())
            return Value.left(i).trimmed();
    return Value.trimmed();
}

void TIniStore::SetText(const QString& Text) {
    QString text = Text;
    // CR LF pairs must be replaced before lone CRs; otherwise each pair would turn into two breaks
    // and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    SetStrings(lines);
}

void TIniStore::SetStrings(const QStringList& Lines) {
    int current = -1;
    for (const QString& raw : Lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A header whose name matches an existing section, ignoring case, reselects that section.
        // A repeated header therefore merges its entries into the first one. A line that starts
        // with "[" but does not end with "]" is read as an entry.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = FindSection(name);
            if (current < 0) {
                FSections.append(TSection{name, {}});
                current = FSections.size() - 1;
            }
            continue;
        }
        // Entries that come before any header go to the unnamed section. It is made only once, at
        // the position where it is first needed.
        if (current < 0) {
            current = FindSection(QString());
            if (current < 0) {
                FSections.append(TSection{QString(), {}});
                current = FSections.size() - 1;
            }
        }
        // The value is kept as written after "=" (only the line end was cut); a line
        // without "=" is a name with an empty value.
        const int eq = raw.indexOf(QLatin1Char('='));
        // The split is at the first "=", so later "=" signs stay in the value. For example, "k =
        // a=b" gives the name "k" and the value " a=b".
        const QString name = (eq < 0 ? raw : raw.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : raw.mid(eq + 1);
        TSection& section = FSections[current];
        const int at = FindEntry(section, name);
        if (at < 0)
            section.Entries.append(TEntry{name, value});
        else
            section.Entries[at].Value = value;
    }
}

QStringList TIniStore::GetStrings() const {
    QStringList lines;
    for (const TSection& section : FSections) {
        // The unnamed section is also written as "[]". On reload that header has an empty name, so
        // FindSection maps it back to the same section.
        lines.append(QLatin1Char('[') + section.Name + QLatin1Char(']'));
        for (const TEntry& entry : section.Entries)
            lines.append(entry.Name + QLatin1Char('=') + entry.Value);
        lines.append(QString());
    }
    return lines;
}

QString TIniStore::GetText() const {
    QString text;
    // GetStrings puts a blank line after every section, so the text ends with an empty CR LF line.
    for (const QString& line : GetStrings()) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString TIniStore::ReadString(const QString& Section, const QString& Name) const {
    const int s = FindSection(Section);
    if (s < 0)
        return QString();
    const int e = FindEntry(FSections[s], Name);
    // An absent entry and an entry with an empty value both return an empty string; ValueExists
    // tells the two apart.
    return e < 0 ? QString() : FSections[s].Entries[e].Value;
}

bool TIniStore::ValueExists(const QString& Section, const QString& Name) const {
    const int s = FindSection(Section);
    return s >= 0 && FindEntry(FSections[s], Name) >= 0;
}

void TIniStore::WriteString(const QString& Section, const QString& Name, const QString& Value) {
    int s = FindSection(Section);
    if (s < 0) {
        FSections.append(TSection{Section, {}});
        s = FSections.size() - 1;
    }
    TSection& section = FSections[s];
    const int e = FindEntry(section, Name);
    if (e < 0)
        section.Entries.append(TEntry{Name, Value});
    else
        section.Entries[e].Value = Value;
}

void TIniStore::DeleteKey(const QString& Section, const QString& Name) {
    const int s = FindSection(Section);
    if (s < 0)
        return;
    const int e = FindEntry(FSections[s], Name);
    if (e >= 0)
        FSections[s].Entries.removeAt(e);
}

bool TIniStore::SectionExists(const QString& Section) const {
    return FindSection(Section) >= 0;
}

QStringList TIniStore::SectionNames() const {
    QStringList names;
    for (const TSection& section : FSections)
        names.append(section.Name);
    return names;
}

void TIniStore::Normalize() {
    QList<TSection> kept;
    // Each kept section is moved out of FSections. The moved-from elements stay in place until
    // FSections is replaced at the end.
    for (TSection& section : FSections) {
        if (section.Entries.isEmpty())
            continue;
        std::stable_sort(section.Entries.begin(), section.Entries.end(),
                         [](const TEntry& a, const TEntry& b) {
                             return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
                         });
        kept.append(std::move(section));
    }
    FSections = std::move(kept);
}

// Returns the first index whose name matches ignoring case, or -1. For example, "Main" finds a
// section stored as "MAIN".
int TIniStore::FindSection(const QString& Section) const {
    for (int i = 0; i < FSections.size(); ++i)
        if (QString::compare(FSections[i].Name, Section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TIniStore::FindEntry(const TSection& Section, const QString& Name) {
    for (int i = 0; i < Section.Entries.size(); ++i)
        if (QString::compare(Section.Entries[i].Name, Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
