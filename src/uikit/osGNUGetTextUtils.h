#pragma once
// Retranslation after a change of language. Frames register with a handler in their
// constructor and remove themselves in their destructor; Retranslate translates the
// registered top-level widgets and calls the handlers. The English source of every text
// is kept on its object at the first translation, so later languages start from it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

// Name of the dynamic property that marks an object tree as translated once.
inline constexpr const char* GNUgettextMarkerName = "GNUgettextMarker";

class TGNURetranslateManager {
public:
    // Installs itself as the global manager until it is destroyed.
    TGNURetranslateManager();
    ~TGNURetranslateManager();
    TGNURetranslateManager(const TGNURetranslateManager&) = delete;
    TGNURetranslateManager& operator=(const TGNURetranslateManager&) = delete;

    // Appends a registration; ignored for a nil component or an empty handler.
    void Add(QObject* Component, std::function<void()> Event);
    // Removes the first registration of the component (the handler is not compared).
    void Remove(QObject* Component, const std::function<void()>& Event = {});
    // In order: a component without parent is translated (first time) or retranslated,
    // one with a parent is left to it; both are marked; then the handler runs. A raising
    // step ends the walk (logged).
    void Retranslate();
    int Count() const { return static_cast<int>(FInfos.size()); }

    // Switches the catalog's language, then translates every top-level widget (or
    // retranslates it when it was translated before). Wait cursor meanwhile.
    static void ChangeCurrentLanguage(const QString& Language);

private:
    struct TInfo {
        bool Translated = false;
        QPointer<QObject> Component;
        std::function<void()> Event;
    };
    std::vector<TInfo> FInfos;
};

// The global manager; nullptr before it is created and after it is freed.
TGNURetranslateManager* GNURetranslateManager();

// Translates the texts of an object and its descendants (label, button, group box and
// action texts, window titles, tool tips, tab texts), keeping each English source on its
// object, and marks the root.
void TranslateComponent(QObject* Root);
// Applies the current catalog again to the kept sources of the tree; texts never
// translated are left alone.
void RetranslateComponent(QObject* Root);

// The flag icon name of a two-letter language code: de, el (gr), en (us), it, pl, ru;
// "international" for any other code.
QString LanguageFlagName(const QString& Language);
