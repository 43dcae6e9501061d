#pragma once
// The recent-files list: newest first, fixed capacity, stored as the "mru" node of the
// main settings file.

#include "osIMemento.h"

#include <cstdint>
#include <QString>
#include <QStringList>

class TMRUManager {
public:
    TMRUManager();

    void Push(const QString& item);
    void Delete(int32_t index);
    void Clear() { FCount = 0; }
    // Drops, from the last entry to the first, every entry whose file does not exist.
    void ValidateItems();

    QString GetItems(int32_t index) const;
    QString Items(int32_t index) const { return GetItems(index); }
    int32_t Count() const { return FCount; }
    int32_t GetCount() const { return FCount; }
    int32_t MaxItems() const { return FMaxItems; }
    void SetMaxItems(int32_t value);

    bool LoadFromMemento(const IMementoPtr& memento);
    bool SaveToMemento(const IMementoPtr& memento) const;

private:
    QStringList FItems; // FMaxItems places; 0 .. FCount - 1 in use
    int32_t FCount = 0;
    int32_t FMaxItems = 0;
};
