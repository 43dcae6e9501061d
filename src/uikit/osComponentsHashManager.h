#pragma once
// Finds a component by its object name. Panels that build control names at run time
// ("OVR" + name + "Knob") reach their controls through it.

#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QString>

class TComponentsHashManager {
public:
    // Room for 1024 entries, allowed to grow.
    TComponentsHashManager();
    // Room for NumItems entries; without CanGrow an Add beyond them is refused.
    TComponentsHashManager(int NumItems, bool CanGrow);

    // Adds the component under its objectName (exact case). A name already present is
    // added again and Find answers the newer one. False for nil or a full table.
    bool Add(QObject* Component);
    // The component added last under that name; nil when none (or it is gone).
    QObject* Find(const QString& AName) const;
    int Count() const { return static_cast<int>(FComponentsHash.size()); }

private:
    // The components are not owned; a freed one answers nil.
    QMultiHash<QString, QPointer<QObject>> FComponentsHash;
    int FNumItems;
    bool FCanGrow;
};
