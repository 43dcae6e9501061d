// The language menu: it offers the installed catalogs by their language names, and the
// German one chosen there turns the registered frames German at once and the language
// button's caption at the next refresh.

#include "osAccessLevelManager.h"
#include "osAccessLevelView.h"
#include "osAggButtons.h"
#include "osCNCManager.h"
#include "osGCodeEditorToolsFrame.h"
#include "osGNUGetTextUtils.h"
#include "osMainMenuFrame.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"

#include "ZcMoCatalog.h"
#include "ZcStubDesktopManager.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Switches the language as the program's desktop does: the catalogs, then every
// registered frame.
class TLanguageTestDesktop : public TStubDesktopManager {
public:
    void ChangeLanguage(const QString& Language) override {
        languages << Language;
        TGNURetranslateManager::ChangeCurrentLanguage(Language);
        if (TGNURetranslateManager* r = GNURetranslateManager())
            r->Retranslate();
    }
    void SetStyleMode(TUIStyleMode Mode) override { styleModes << Mode; }
    QStringList languages;
    QList<TUIStyleMode> styleModes;
};

void Tap(QWidget* Widget) {
    QTest::mouseClick(Widget, Qt::LeftButton, {}, QPoint(Widget->width() / 2, Widget->height() / 2));
}

class MainMenuLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldFolder = GetTranslationLocaleFolder();
        const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
        const QByteArray header = "Content-Type: text/plain; charset=UTF-8\n";
        zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                               zctest::BuildMoCatalog({
                                   {QByteArray(), header + "Language: de\n"},
                                   {"SEARCH FOR", "SUCHEN NACH"},
                                   {"Change Access Level", "Zugriffsebene ändern"},
                               }));
        zctest::WriteMoCatalog(
            folder, QStringLiteral("it"),
            zctest::BuildMoCatalog({{QByteArray(), header + "Language: it\n"}, {"SEARCH FOR", "CERCA"}}));
        // A folder without its catalog is no installed language.
        zctest::MakeSubDir(QStringLiteral("locale/fr/LC_MESSAGES"));
        SetTranslationLocaleFolder(folder);
        SetTranslationLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        SetTranslationLanguage(QStringLiteral("en"));
        SetTranslationLocaleFolder(oldFolder);
    }
    QAction* MenuItem(TMainMenuFrame& Menu, const QString& Caption) {
        for (QAction* a : Menu.LanguagesPopupMenu()->actions())
            if (a->text() == Caption)
                return a;
        return nullptr;
    }

    QString oldFolder;
    TSVGImagesRepository repository;
    TGNURetranslateManager retranslate;
    TLanguageTestDesktop desktop;
    TCNCManager manager;
};

TEST_F(MainMenuLanguageTest, InstalledCatalogsAreListedByCode) {
    EXPECT_EQ(GetInstalledTranslationLanguages(), (QStringList{"de", "it"}));
    EXPECT_EQ(GetInstalledTranslationLanguages(QStringLiteral("other")), QStringList());
    EXPECT_EQ(GetTranslationLanguageName(QStringLiteral("de")), QStringLiteral("German"));
    EXPECT_EQ(GetTranslationLanguageName(QStringLiteral("pt_BR")), QString());
    EXPECT_EQ(GetTranslationLanguageName(QStringLiteral("C")), QString());
}

TEST_F(MainMenuLanguageTest, GermanChosenInTheMenuTurnsTheFramesGerman) {
    TMainMenuFrame menu(manager, desktop);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // A registered frame of the desktop, shown in English.
    TGCodeEditorToolsFrame tools;
    const auto hasLabel = [&](const char* Text) {
        for (QLabel* label : tools.findChildren<QLabel*>())
            if (label->text() == QLatin1String(Text))
                return true;
        return false;
    };
    ASSERT_TRUE(hasLabel("SEARCH FOR"));
    menu.UpdateObjects();
    EXPECT_EQ(menu.WorldAction()->text(), QStringLiteral("EN"));

    menu.WorldButton()->grab();
    QTest::mouseClick(menu.WorldButton(), Qt::LeftButton, {},
                      QPoint(menu.WorldButton()->width() / 2, menu.WorldButton()->height() / 2));
    QMenu* popup = menu.LanguagesPopupMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // In the order of their codes; English needs no catalog and is offered to come back to.
    ASSERT_EQ(popup->actions().size(), 3);
    EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("German"));
    EXPECT_EQ(popup->actions()[1]->text(), QStringLiteral("English"));
    EXPECT_EQ(popup->actions()[2]->text(), QStringLiteral("Italian"));
    EXPECT_FALSE(popup->actions()[0]->icon().isNull()) << "the flag";
    // Below the language button, 20 pixels further left.
    const QPoint under = menu.WorldButton()->mapToGlobal(QPoint(-20, menu.WorldButton()->height() + 4));
    EXPECT_EQ(popup->pos().y(), under.y());
    EXPECT_LE(popup->pos().x(), under.x());

    QAction* german = MenuItem(menu, QStringLiteral("German"));
    ASSERT_TRUE(german);
    german->trigger();
    EXPECT_EQ(desktop.languages, QStringList{"de"});
    EXPECT_EQ(GetTranslationLanguage(), QStringLiteral("de"));
    EXPECT_TRUE(hasLabel("SUCHEN NACH")) << "the registered frame follows at once";
    // A window made now comes up German too.
    TAccessLevelView view;
    EXPECT_EQ(view.CALPanel()->findChild<QLabel*>()->text(), QStringLiteral("Zugriffsebene ändern"));
    // The caption follows at the next refresh; the menu is emptied once the click is done.
    EXPECT_EQ(menu.WorldAction()->text(), QStringLiteral("EN"));
    menu.UpdateObjects();
    EXPECT_EQ(menu.WorldAction()->text(), QStringLiteral("DE"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(popup->actions().isEmpty());
}

// Without any catalog English is the only language: the button is disabled, a tap on it
// opens nothing, and the next tap elsewhere does its work.
TEST_F(MainMenuLanguageTest, OneLanguageDisablesTheButtonAndLeavesTheNextTapAlone) {
    SetTranslationLocaleFolder(zctest::MakeSubDir(QStringLiteral("no-catalogs")));
    TMainMenuFrame menu(manager, desktop);
    menu.resize(1920, TMainMenuFrame::FrameHeight);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_FALSE(menu.WorldAction()->isEnabled());
    Tap(menu.WorldButton());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(menu.LanguagesPopupMenu()->isVisible());
    Tap(menu.StyleModeButton());
    EXPECT_EQ(desktop.styleModes, QList<TUIStyleMode>{uism_Light});

    // A catalog installed later counts at the next configuration.
    SetTranslationLocaleFolder(QDir(zctest::DataDir()).filePath(QStringLiteral("locale")));
    menu.UpdateConfiguration();
    EXPECT_TRUE(menu.WorldAction()->isEnabled());
}

} // namespace
