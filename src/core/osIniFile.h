#pragma once
// A small in-memory INI store of our own. QSettings reorders and re-escapes what it
// writes, so files that people edit by hand and that must keep their section order and
// their exact texts are read and written through this store instead.
//
// Sections keep the order in which they were first created; entries keep the order in
// which they were added until Normalize sorts them. Section and entry names are matched
// without regard to case.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Decodes the bytes of a text file: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark
// selects that encoding (the mark is dropped); bytes without a mark are Windows-1252.
QString DecodeIniFileBytes(const QByteArray& Bytes);
// Encodes text as UTF-8 with a byte-order mark, the form every INI file is written in.
QByteArray EncodeIniFileText(const QString& Text);

// Empty when Text can be INI text; else what shows that it is not, first found ("line 3
// holds the control character U+0001"). Line breaks and tabs are the only control
// characters text lines hold: any other means binary data, such as a file that a power
// cut or a disk fault filled with garbage.
QString IniTextFault(const QString& Text);

// The value of a "name=value" line without its trailing comment: a ";" after a blank
// starts the comment; the rest is trimmed. Only for files whose values never hold " ;"
// (the installation settings); custom message texts may, and TIniStore keeps them whole.
QString StripIniValueComment(const QString& Value);

class TIniStore {
public:
    struct TEntry {
        QString Name;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
    };

    void Clear() { FSections.clear(); }

    // Adds the lines of an INI text: "[section]" lines, "name=value" lines, blank lines
    // and ";" comments (skipped). Entries before the first section go to the section "".
    // A name given twice in a section keeps its last value.
    void SetText(const QString& Text);
    void SetStrings(const QStringList& Lines);
    // The lines of the store: each section line, its entries, then one blank line.
    QStringList GetStrings() const;
    // GetStrings joined with carriage return and line feed after each line.
    QString GetText() const;

    // Empty when the section or the entry is absent.
    QString ReadString(const QString& Section, const QString& Name) const;
    bool ValueExists(const QString& Section, const QString& Name) const;
    // Creates the section (at the end) and the entry (at the end of its section) when
    // missing; otherwise replaces the value in place.
    void WriteString(const QString& Section, const QString& Name, const QString& Value);
    // Removes the entry; the section stays, even when it becomes empty.
    void DeleteKey(const QString& Section, const QString& Name);
    bool SectionExists(const QString& Section) const;
    QStringList SectionNames() const;

    // Drops sections without entries and sorts each section's entries by name (without
    // regard to case; equal names in their present order). The order of the remaining
    // sections is kept.
    void Normalize();

    const QList<TSection>& Sections() const { return FSections; }

private:
    int FindSection(const QString& Section) const;
    static int FindEntry(const TSection& Section, const QString& Name);

    QList<TSection> FSections;
};
