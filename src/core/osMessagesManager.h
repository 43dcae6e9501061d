#pragma once
// The machine builder's own texts for the operator, by language and name, kept in the
// machine folder's "zelvanecnc1.ini" with a copy in the backup folder.
//
// Sections are languages: the first two letters of the language code, upper-cased.
// Files are read by their byte-order mark (UTF-8, UTF-16 LE/BE; no mark = Windows-1252)
// and always written as UTF-8 with a mark, so texts of several languages survive in one
// file. The file written begins and ends with a comment line: one that has the first and
// not the last was cut short and is read as damaged, like garbage.

#include "osIniFile.h"

#include <memory>
#include <QString>

class TMessagesManager {
public:
    TMessagesManager() = default;
    virtual ~TMessagesManager() = default;

    TMessagesManager(const TMessagesManager&) = delete;
    TMessagesManager& operator=(const TMessagesManager&) = delete;

    // The backup folder; empty means no backup copy.
    QString BackupPath() const { return FBackupPath; }
    void SetBackupPath(const QString& Value) { FBackupPath = Value; }

    // The section name of a language code: "italian" -> "IT", "e" -> "E".
    static QString LanguageSection(const QString& Language);

    // Empty when absent.
    QString GetValue(const QString& Language, const QString& Name) const;
    // Stores Value as given; a value that is blank after trimming deletes the entry.
    // Line breaks are kept (written as character references, one entry per line).
    void SetValue(const QString& Language, const QString& Name, const QString& Value);

    // Reads the file, or its backup copy when the file is missing, unreadable or cut short
    // (the file is then kept aside and written again from the copy). False, and no
    // entries, when neither can be read.
    bool LoadFromFile(const QString& FileName);
    // Writes the file (sorted entries, empty sections dropped) and its backup copy.
    // False when the file itself cannot be written.
    bool SaveToFile(const QString& FileName);

    void Assign(const TMessagesManager& Source);
    std::unique_ptr<TMessagesManager> Clone() const;
    // Same lines, in the same order.
    bool IsEqualTo(const TMessagesManager& Other) const;

    // The store's lines, as they are written.
    QStringList Lines() const { return FMessages.GetStrings(); }

private:
    bool ReadFile(const QString& FileName);
    bool WriteFile(const QString& FileName);

    QString FBackupPath;
    TIniStore FMessages;
};
