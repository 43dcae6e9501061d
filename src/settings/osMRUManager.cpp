/*
 * Keeps a fixed-capacity list of recent entries, newest at index 0, in a QStringList that holds
 * FMaxItems slots; only the first FCount slots are in use. Push moves an entry to the front or
 * inserts a new one there, and Delete and ValidateItems close gaps. The memento methods store the
 * used slots, in order, as "file" children of an "mru" node.
 */
#include "osMRUManager.h"

#include "osSettingsLog.h"

#include <QFileInfo>

TMRUManager::TMRUManager() {
    // FMaxItems starts at 0, so this grows the slot list to eight.
    SetMaxItems(8);
}

void TMRUManager::SetMaxItems(int32_t value) {
    if (value < 0)
        value = 0;
    if (value == FMaxItems)
        return;
    while (FItems.size() < value)
        FItems.append(QString());
    // Shrinking drops the oldest entries from the end: with 8 entries and a new capacity of 5, the
    // five newest stay.
    while (FItems.size() > value)
        FItems.removeLast();
    FMaxItems = value;
    if (FCount > FMaxItems)
        FCount = FMaxItems;
}

void TMRUManager::Push(const QString& item) {
    if (FMaxItems <= 0)
        return;
    int32_t found = -1;
    for (int32_t i = 0; i < FCount; ++i)
        if (FItems[i] == item) {
            found = i;
            break;
        }
    if (found == 0)
        return;
    // The shift overwrites the slot at last. That slot is the found entry's old place, the next
    // free slot, or, when the list is full, the oldest entry, which drops out. Pushing c onto
    // [a,b,c] gives found 2 and yields [c,a,b].
    int32_t last = found; // the place that the shift fills
    if (found < 0) {
        if (FCount < FMaxItems)
            ++FCount;
        last = FCount - 1;
    }
    for (int32_t i = last; i > 0; --i)
        FItems[i] = FItems[i - 1];
    FItems[0] = item;
}

void TMRUManager::Delete(int32_t index) {
    if (index < 0 || index >= FMaxItems || index >= FCount)
        return;
    for (int32_t i = index; i < FCount - 1; ++i)
        FItems[i] = FItems[i + 1];
    // The freed last slot is emptied so it holds no stale name.
    FItems[FCount - 1].clear();
    --FCount;
}

void TMRUManager::ValidateItems() {
    // Walking backwards keeps the indexes of entries not yet visited valid while Delete shifts
    // later ones up.
    for (int32_t i = FCount - 1; i >= 0; --i)
        if (!QFileInfo::exists(FItems[i]))
            Delete(i);
}

QString TMRUManager::GetItems(int32_t index) const {
    if (index < 0 || index >= FCount)
        return QString();
    return FItems[index];
}

bool TMRUManager::LoadFromMemento(const IMementoPtr& memento) {
    Clear();
    try {
        IMementoPtr mru = memento ? memento->GetChild(QStringLiteral("mru")) : nullptr;
        if (mru) {
            const IMementoArray files = mru->GetChildren(QStringLiteral("file"));
            const int32_t count = static_cast<int32_t>(files.size());
            // An empty list or one longer than the capacity is rejected whole. The names are
            // collected first, so a missing name returns before any slot changes.
            if (count >= 1 && count <= FMaxItems) {
                QStringList names;
                for (const IMementoPtr& file : files) {
                    QString name;
                    if (!file->GetString(QStringLiteral("name"), name))
                        return false;
                    names.append(name);
                }
                for (int32_t i = 0; i < count; ++i)
                    FItems[i] = names[i];
                FCount = count;
                return true;
            }
        }
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TMRUManager::LoadFromMemento:" << CurrentExceptionText();
    }
    Clear();
    return false;
}

bool TMRUManager::SaveToMemento(const IMementoPtr& memento) const {
    try {
        if (!memento)
            return false;
        IMementoPtr mru = memento->CreateChildIfMissing(QStringLiteral("mru"));
        if (!mru)
            return false;
        // Entries are written newest first, so a load restores the same order. An empty list
        // writes an mru node with no children, and LoadFromMemento answers that with false and an
        // empty list.
        for (int32_t i = 0; i < FCount; ++i) {
            IMementoPtr file = mru->CreateChild(QStringLiteral("file"));
            if (!file)
                return false;
            file->PutString(QStringLiteral("name"), FItems[i]);
        }
        return true;
    } catch (...) {
        qCWarning(lcSettings).noquote() << "TMRUManager::SaveToMemento:" << CurrentExceptionText();
        return false;
    }
}
