// Texts turn into the chosen language and back; frames registered for retranslation
// are translated once and then retranslated from their English sources.

#include "osGNUGetTextUtils.h"
#include "osTranslate.h"

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Points the translation layer at a fresh locale folder holding one German catalog, and starts
// every test in English. TearDown returns to English and to the saved folder, so later tests see
// the language and folder they had before.
class Retranslation : public ::testing::Test {
protected:
    void SetUp() override {
        FOldFolder = GetTranslationLocaleFolder();
        const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
        // The header entry declares UTF-8, so translations with non-ASCII letters, such as the one
        // with an umlaut, are read correctly.
        zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                               zctest::BuildMoCatalog({
                                   {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                                   {"Settings", "Einstellungen"},
                                   {"Start", "Starten"},
                                   {"Cycle start", "Zyklusstart"},
                                   {"Open the program", "Programm öffnen"},
                                   {"Tools", "Werkzeuge"},
                                   {"Tool library", "Werkzeugbibliothek"},
                                   {"Jog", "Tippen"},
                                   {"Machine", "Maschine"},
                                   {"Main", "Haupt"},
                               }));
        SetTranslationLocaleFolder(folder);
        SetTranslationLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        SetTranslationLanguage(QStringLiteral("en"));
        SetTranslationLocaleFolder(FOldFolder);
    }
    QString FOldFolder;
};

// A frame with one text of every kind the walk covers, and an entry field whose text
// belongs to the operator.
struct TFrame {
    // The window owns everything. The layout reparents the widgets added to it, and the action is
    // created with the window as its parent.
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QLabel* Label = nullptr;
    QPushButton* Button = nullptr;
    QAction* Action = nullptr;
    QTabWidget* Tabs = nullptr;
    QGroupBox* Group = nullptr;
    QLineEdit* Entry = nullptr;

    TFrame() {
        Window->setWindowTitle(QStringLiteral("Settings"));
        auto* layout = new QVBoxLayout(Window.get());
        Label = new QLabel(QStringLiteral("Start"));
        Button = new QPushButton(QStringLiteral("Cycle start"));
        Button->setToolTip(QStringLiteral("Open the program"));
        Tabs = new QTabWidget;
        Tabs->addTab(new QWidget, QStringLiteral("Jog"));
        Tabs->addTab(new QWidget, QStringLiteral("Machine"));
        Group = new QGroupBox(QStringLiteral("Main"));
        // The entry's text equals the label's, so the German list can show the label's "Start"
        // becoming "Starten" while the operator's "Start" stays.
        Entry = new QLineEdit(QStringLiteral("Start"));
        for (QWidget* w :
             {static_cast<QWidget*>(Label), static_cast<QWidget*>(Button), static_cast<QWidget*>(Tabs),
              static_cast<QWidget*>(Group), static_cast<QWidget*>(Entry)})
            layout->addWidget(w);
        Action = new QAction(QStringLiteral("Tools"), Window.get());
        Action->setToolTip(QStringLiteral("Tool library"));
        Window->addAction(Action);
    }

    // Returns the texts in the same order as the English and German lists below, so a whole frame
    // compares in one check.
    QStringList Texts() const {
        return {Window->windowTitle(), Label->text(),    Button->text(),   Button->toolTip(), Action->text(),
                Action->toolTip(),     Tabs->tabText(0), Tabs->tabText(1), Group->title(),    Entry->text()};
    }
};

// clang-format off
const QStringList English = {"Settings",      "Start",   "Cycle start", "Open the program",
                             "Tools",         "Tool library",       "Jog",    "Machine",  "Main",  "Start"};
const QStringList German  = {"Einstellungen", "Starten", "Zyklusstart", "Programm öffnen",
                             "Werkzeuge",     "Werkzeugbibliothek", "Tippen", "Maschine", "Haupt",
                             "Start"}; // the entry keeps what was typed
// clang-format on

TEST_F(Retranslation, ChangeCurrentLanguageTurnsAFrameGermanAndBack) {
    // The frame is registered with no manager, yet every language change below is expected to
    // reach it.
    TFrame frame;
    const struct {
        const char* Language;
        const QStringList& Expected;
    } steps[] = {
        {"de", German},  // first translation: the English sources are kept
        {"en", English}, // retranslated from the kept sources
        {"de", German},
        {"fr", English}, // no catalog: English again
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Language);
        // The steps translate once from the original English, then go back and forth using the
        // kept sources. French, with no catalog, falls back to those sources.
        TGNURetranslateManager::ChangeCurrentLanguage(QLatin1String(s.Language));
        EXPECT_EQ(GetTranslationLanguage(), QLatin1String(s.Language));
        EXPECT_EQ(frame.Texts(), s.Expected);
        EXPECT_TRUE(frame.Window->property(GNUgettextMarkerName).toBool());
    }
    EXPECT_FALSE(QGuiApplication::overrideCursor()); // the wait cursor is gone again
}

// A text the program sets after the translation (a value, a state) is not turned back
// into the text the frame was first translated from.
TEST_F(Retranslation, TextsSetByTheProgramSinceAreKept) {
    TFrame frame;
    frame.Label->setText(QStringLiteral("12.500"));
    TGNURetranslateManager::ChangeCurrentLanguage(QStringLiteral("de"));
    frame.Label->setText(QStringLiteral("13.000")); // a value shown since
    frame.Button->setText(QStringLiteral("Start")); // an English caption set by the program
    // Back in English, neither changed text reverts to the source it was first translated from.
    // The title, which the program never touched, returns to Settings.
    TGNURetranslateManager::ChangeCurrentLanguage(QStringLiteral("en"));
    EXPECT_EQ(frame.Label->text(), QStringLiteral("13.000"));
    EXPECT_EQ(frame.Button->text(), QStringLiteral("Start"));
    EXPECT_EQ(frame.Window->windowTitle(), QStringLiteral("Settings"));
    // In German again, the button is translated from the text the program set. The label's value
    // has no catalog entry and stays as it is.
    TGNURetranslateManager::ChangeCurrentLanguage(QStringLiteral("de"));
    EXPECT_EQ(frame.Label->text(), QStringLiteral("13.000"));
    EXPECT_EQ(frame.Button->text(), QStringLiteral("Starten")); // its new source
    EXPECT_EQ(frame.Window->windowTitle(), QStringLiteral("Einstellungen"));
}

TEST_F(Retranslation, RetranslateTranslatesOwnerlessFramesAndOnlyMarksOwnedOnes) {
    TGNURetranslateManager manager;
    TFrame top;
    TFrame host;
    // After the layout reparenting, the label's parent is host's window, so ownedLabel sits inside
    // another window and has an owner.
    QWidget* owned = host.Label->parentWidget(); // a frame inside another window
    auto* ownedLabel = new QLabel(QStringLiteral("Start"), owned);
    int topEvents = 0;
    int ownedEvents = 0;
    manager.Add(top.Window.get(), [&] { ++topEvents; });
    // Both handlers run on every Retranslate, but only the frame without a parent widget has its
    // texts translated and marked.
    manager.Add(ownedLabel, [&] { ++ownedEvents; });

    // Unlike ChangeCurrentLanguage, this only sets the language; the texts change when Retranslate
    // runs.
    SetTranslationLanguage(QStringLiteral("de"));
    manager.Retranslate();
    EXPECT_EQ(top.Texts(), German);
    EXPECT_EQ(ownedLabel->text(), QStringLiteral("Start")); // left to its window
    EXPECT_FALSE(ownedLabel->property(GNUgettextMarkerName).isValid());
    EXPECT_EQ(topEvents, 1);
    EXPECT_EQ(ownedEvents, 1);

    SetTranslationLanguage(QStringLiteral("en"));
    manager.Retranslate();
    EXPECT_EQ(top.Texts(), English);
    EXPECT_EQ(topEvents, 2);
    EXPECT_EQ(ownedEvents, 2);
}

TEST_F(Retranslation, RegistrationsAddRemoveAndARaisingEventEndsTheWalk) {
    TGNURetranslateManager manager;
    // The manager reached through the global accessor is the one just constructed.
    EXPECT_EQ(GNURetranslateManager(), &manager);
    QObject a, b, c;
    std::vector<char> calls;

    manager.Add(&a, [&] { calls.push_back('a'); });
    // Count below is 4: both registrations of a, one of b and one of c. The null object and the
    // empty handler add nothing.
    manager.Add(&a, [&] { calls.push_back('A'); }); // registered twice
    manager.Add(nullptr, [&] { calls.push_back('n'); });
    manager.Add(&b, std::function<void()>()); // no handler: ignored
    manager.Add(&b, [&] {
        calls.push_back('b');
        throw std::runtime_error("retranslate failed");
    });
    manager.Add(&c, [&] { calls.push_back('c'); });
    EXPECT_EQ(manager.Count(), 4);

    // Handlers run in registration order. b's exception stops the walk before c, and it does not
    // escape Retranslate, since nothing here catches it.
    manager.Retranslate();
    EXPECT_EQ(calls, (std::vector<char>{'a', 'A', 'b'})); // c is never reached

    manager.Remove(&a); // the first registration of a goes
    // The count goes from 3 to 2, so b's registration is removed even though the handler passed is
    // a new lambda.
    manager.Remove(&b, [] {});
    EXPECT_EQ(manager.Count(), 2);
    calls.clear();
    manager.Retranslate();
    EXPECT_EQ(calls, (std::vector<char>{'A', 'c'}));
}

TEST(LanguageFlagName, SixLanguagesHaveTheirFlagsTheRestAreInternational) {
    const struct {
        const char* Code;
        const char* Flag;
    } cases[] = {
        {"de", "de"},
        {"el", "gr"},
        {"en", "us"},
        {"it", "it"},
        {"pl", "pl"},
        {"ru", "ru"},
        {"fr", "international"},
        {"gr", "international"},
        {"us", "international"},
        {"", "international"},
        {"de_DE", "international"},
    };
    // Only these exact codes map to flags. Flag names used as codes, such as gr and us, a code
    // with a region, and the empty code all give international.
    for (const auto& c : cases)
        EXPECT_EQ(LanguageFlagName(QLatin1String(c.Code)), QLatin1String(c.Flag)) << c.Code;
}

} // namespace
