#pragma once
// Load and save of the whole document that a memento belongs to.

#include <QByteArray>
#include <QIODevice>
#include <QString>

class IPersistable {
public:
    virtual ~IPersistable() = default;

    virtual bool LoadFromFile(const QString& fileName) = 0;
    // Reads all bytes from position 0, each byte one Windows-1252 character.
    virtual bool LoadFromStream(QIODevice& stream) = 0;
    virtual bool LoadFromString(const QString& text) = 0;
    // Format: 0 unchanged, 1 indented "utf-8", 2 indented "utf-16".
    virtual bool SaveToFile(const QString& fileName, int format, bool scrambled) = 0;
    virtual bool SaveToStream(QIODevice& stream, int format) = 0;
    virtual bool SaveToString(QString& text, int format) = 0;
};
