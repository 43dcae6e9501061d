/*
 * Keeps a multi-hash from object name to guarded pointers. Add inserts without replacing, so Find
 * sees the newest entry while the older entries stay in the count.
 */
#include "osComponentsHashManager.h"

#include <QObject>

TComponentsHashManager::TComponentsHashManager() : TComponentsHashManager(1024, true) {}

TComponentsHashManager::TComponentsHashManager(int NumItems, bool CanGrow)
    : FNumItems(NumItems < 0 ? 0 : NumItems), FCanGrow(CanGrow) {
    FComponentsHash.reserve(FNumItems);
}

bool TComponentsHashManager::Add(QObject* Component) {
    if (!Component)
        return false;
    // The limit counts every entry, including duplicates and freed components, because nothing is
    // ever removed.
    if (!FCanGrow && FComponentsHash.size() >= FNumItems)
        return false;
    FComponentsHash.insert(Component->objectName(), Component);
    return true;
}

QObject* TComponentsHashManager::Find(const QString& AName) const {
    // QMultiHash::value gives the most recently inserted value of a key.
    return FComponentsHash.value(AName).data();
}
