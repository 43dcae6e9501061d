/*
 * Translates the visible texts of Qt object trees and keeps each text's English source in dynamic
 * properties on its object, so later language switches translate from the source rather than from
 * an earlier translation. TextSlots describes, for each kind of text, how to count, read and write
 * it. TranslateTexts applies the catalog through ZTr to one object, and WalkTree does so for a
 * root and all its descendants. TGNURetranslateManager keeps registrations of components with
 * handlers behind one global pointer: Retranslate walks them in order, and ChangeCurrentLanguage
 * switches the catalog and walks every top-level widget.
 */
#include "osGNUGetTextUtils.h"

#include "osTranslate.h"
#include "osUIKitLog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QVariant>
#include <QWidget>

#include <array>

namespace {

// Set by the newest manager's constructor and cleared only by the destructor of the manager it
// points to.
TGNURetranslateManager* GManager = nullptr;

// The tool tip QAction shows when none was set: its text without mnemonics and "...".
QString DefaultActionToolTip(QString text) {
    text.remove(QStringLiteral("..."));
    // Removing an '&' shifts the next character to index i, which the loop then skips. So '&&'
    // leaves one '&', and 'Save &As...' gives 'Save As'.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text.trimmed();
}

// One translatable text of an object: where its English source is kept, and how it is
// read and written. Indexed texts (tabs) keep one source per index.
struct TTextSlot {
    const char* Key;
    bool Indexed;
    // Count answers 0 when the object is not of the slot's type, so Get and Set, which cast
    // without checking, run only on matching objects. For tabs it is the tab count.
    int (*Count)(QObject*);
    QString (*Get)(QObject*, int);
    void (*Set)(QObject*, int, const QString&);
};

template <class T> T* As(QObject* object) {
    return qobject_cast<T*>(object);
}

// clang-format off
const std::array<TTextSlot, 8> TextSlots = {{
    {"zcSourceWindowTitle", false,
     [](QObject* o) { return As<QWidget>(o) ? 1 : 0; },
     [](QObject* o, int) { return As<QWidget>(o)->windowTitle(); },
     [](QObject* o, int, const QString& t) { As<QWidget>(o)->setWindowTitle(t); }},
    {"zcSourceToolTip", false,
     [](QObject* o) { return As<QWidget>(o) ? 1 : 0; },
     [](QObject* o, int) { return As<QWidget>(o)->toolTip(); },
     [](QObject* o, int, const QString& t) { As<QWidget>(o)->setToolTip(t); }},
    {"zcSourceLabelText", false,
     [](QObject* o) { return As<QLabel>(o) ? 1 : 0; },
     [](QObject* o, int) { return As<QLabel>(o)->text(); },
     [](QObject* o, int, const QString& t) { As<QLabel>(o)->setText(t); }},
    {"zcSourceButtonText", false,
     [](QObject* o) { return As<QAbstractButton>(o) ? 1 : 0; },
     [](QObject* o, int) { return As<QAbstractButton>(o)->text(); },
     [](QObject* o, int, const QString& t) { As<QAbstractButton>(o)->setText(t); }},
    {"zcSourceGroupTitle", false,
     [](QObject* o) { return As<QGroupBox>(o) ? 1 : 0; },
     [](QObject* o, int) { return As<QGroupBox>(o)->title(); },
     [](QObject* o, int, const QString& t) { As<QGroupBox>(o)->setTitle(t); }},
    // The tool tip first: QAction derives an unset tool tip from its text.
    {"zcSourceActionToolTip", false,
     [](QObject* o) { return As<QAction>(o) ? 1 : 0; },
     [](QObject* o, int) {
         QAction* a = As<QAction>(o);
         // A tool tip equal to the derived one counts as unset and yields an empty source, which
         // is skipped. Only the action's text is then translated, and QAction derives the tool tip
         // from it.
         return a->toolTip() == DefaultActionToolTip(a->text()) ? QString() : a->toolTip();
     },
     [](QObject* o, int, const QString& t) { As<QAction>(o)->setToolTip(t); }},
    {"zcSourceActionText", false,
     [](QObject* o) { return As<QAction>(o) ? 1 : 0; },
     [](QObject* o, int) { return As<QAction>(o)->text(); },
     [](QObject* o, int, const QString& t) { As<QAction>(o)->setText(t); }},
    {"zcSourceTabText", true,
     [](QObject* o) { return As<QTabBar>(o) ? As<QTabBar>(o)->count() : 0; },
     [](QObject* o, int i) { return As<QTabBar>(o)->tabText(i); },
     [](QObject* o, int i, const QString& t) { As<QTabBar>(o)->setTabText(i, t); }},
}};
// clang-format on

// Each text keeps its English source and the translation last shown. A text that no
// longer shows that translation was set by the program since (a value, a state): its
// current text becomes the source. Later walks (first false) touch only kept texts.
void TranslateTexts(QObject* object, bool first) {
    for (const TTextSlot& slot : TextSlots) {
        const int count = slot.Count(object);
        for (int i = 0; i < count; ++i) {
            // Tab slots keep one property per index, such as zcSourceTabText0 and
            // zcSourceTabText1. The "Shown" key beside each holds the last translation written.
            const QByteArray key =
                slot.Indexed ? QByteArray(slot.Key) + QByteArray::number(i) : QByteArray(slot.Key);
            const QByteArray shownKey = key + "Shown";
            const QVariant kept = object->property(key.constData());
            // On later walks, a text with no kept source was never translated and is left as it
            // is.
            if (!kept.isValid() && !first)
                continue;
            const QString current = slot.Get(object, i);
            // Example: a label first read as 'Speed' keeps 'Speed' as its source and its
            // translation as shown. If the program later sets it to '1200', the current text no
            // longer equals the shown one, so '1200' becomes the new source.
            const bool unchanged =
                kept.isValid() && current == object->property(shownKey.constData()).toString();
            const QString source = unchanged ? kept.toString() : current;
            // Empty texts are neither translated nor recorded.
            if (source.isEmpty())
                continue;
            const QString shown = ZTr(source);
            object->setProperty(key.constData(), source);
            object->setProperty(shownKey.constData(), shown);
            // Writing only on a difference avoids setting a text to the value it already has.
            if (shown != current)
                slot.Set(object, i, shown);
        }
    }
}

void WalkTree(QObject* root, bool first) {
    if (!root)
        return;
    TranslateTexts(root, first);
    // findChildren is recursive, so this reaches every descendant, not only the direct children.
    // The list is taken once, before any text changes.
    const QList<QObject*> descendants = root->findChildren<QObject*>();
    for (QObject* object : descendants)
        TranslateTexts(object, first);
}

} // namespace

void TranslateComponent(QObject* Root) {
    WalkTree(Root, true);
    // The marker lets ChangeCurrentLanguage choose a retranslation for this tree next time.
    if (Root)
        Root->setProperty(GNUgettextMarkerName, true);
}

void RetranslateComponent(QObject* Root) {
    WalkTree(Root, false);
}

TGNURetranslateManager::TGNURetranslateManager() {
    GManager = this;
}

TGNURetranslateManager::~TGNURetranslateManager() {
    if (GManager == this)
        GManager = nullptr;
}

TGNURetranslateManager* GNURetranslateManager() {
    return GManager;
}

void TGNURetranslateManager::Add(QObject* Component, std::function<void()> Event) {
    if (!Component || !Event)
        return;
    // Duplicates are kept: the same component may be registered more than once, each time with its
    // own handler.
    FInfos.push_back({false, Component, std::move(Event)});
}

void TGNURetranslateManager::Remove(QObject* Component, const std::function<void()>&) {
    for (auto it = FInfos.begin(); it != FInfos.end(); ++it) {
        if (it->Component == Component) {
            FInfos.erase(it);
            return;
        }
    }
}

void TGNURetranslateManager::Retranslate() {
    try {
        // By index: a handler may add or remove registrations.
        for (size_t i = 0; i < FInfos.size(); ++i) {
            // A QPointer whose component was destroyed reads null; the translation is skipped, but
            // the handler still runs.
            if (QObject* component = FInfos[i].Component) {
                // A component with a parent is reached through its top-level ancestor's walk, so
                // only roots are walked here.
                if (!component->parent()) {
                    if (FInfos[i].Translated)
                        RetranslateComponent(component);
                    else
                        TranslateComponent(component);
                }
                FInfos[i].Translated = true;
            }
            // The handler is copied first: if it removes its own registration, erasing the vector
            // element would otherwise destroy the function while it runs.
            const std::function<void()> event = FInfos[i].Event;
            event();
        }
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TGNURetranslateManager::Retranslate:" << CurrentExceptionText();
    }
}

void TGNURetranslateManager::ChangeCurrentLanguage(const QString& Language) {
    // Without a widget application there are no widgets to walk, so only the catalog is switched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        SetTranslationLanguage(Language);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out of the function, including after a
    // caught exception.
    struct TRestoreCursor {
        ~TRestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    try {
        SetTranslationLanguage(Language);
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            // A window translated before keeps its sources, so it is retranslated. A new one has
            // its current texts taken as its sources.
            if (window->property(GNUgettextMarkerName).toBool())
                RetranslateComponent(window);
            else
                TranslateComponent(window);
        }
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "TGNURetranslateManager::ChangeCurrentLanguage:"
                                     << CurrentExceptionText();
    }
}

QString LanguageFlagName(const QString& Language) {
    // clang-format off
    static const struct { const char* Code; const char* Flag; } Flags[] = {
        {"de", "de"}, {"el", "gr"}, {"en", "us"}, {"it", "it"}, {"pl", "pl"}, {"ru", "ru"},
    };
    // clang-format on
    for (const auto& f : Flags) {
        if (Language == QLatin1String(f.Code))
            return QLatin1String(f.Flag);
    }
    return QStringLiteral("international");
}
