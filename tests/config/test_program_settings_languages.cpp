// The Language page: the offered languages, the catalogue header's text, and a row
// chosen by the operator switching the running program's language at once.

#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osProgramSettingsLanguages.h"
#include "osProgramSettingsPages.h"
#include "osTranslate.h"

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// ProgramSettingsLanguages puts an entry with an empty code named "default" first, then one entry
// per catalogue folder in the order given. A code with no known name, such as "xx", still gets an
// entry but with an empty name. The index lookup finds "pt_BR" at 2, after the default at 0 and
// "de" at 1. An unknown code such as "fr" and the empty code both fall back to row 0, the default.
TEST(ProgramSettingsLanguages, EntriesFromTheCatalogueFolders) {
    const std::vector<TLanguageInfo> languages =
        ProgramSettingsLanguages({QStringLiteral("de"), QStringLiteral("pt_BR"), QStringLiteral("xx")});
    const std::vector<TLanguageInfo> expected = {
        {"", "default"}, {"de", "German"}, {"pt_BR", "Portuguese"}, {"xx", ""}};
    EXPECT_EQ(languages, expected);
    EXPECT_EQ(ProgramSettingsLanguageIndex(languages, "pt_BR"), 2);
    EXPECT_EQ(ProgramSettingsLanguageIndex(languages, "fr"), 0);
    EXPECT_EQ(ProgramSettingsLanguageIndex(languages, ""), 0);
}

// Section builds one block of the expected HTML: a bold title, then one indented DIV per value
// with nothing between them. For example, Section("Language", {"it"}) gives "<B>Language</B><DIV
// style=...>it</DIV>".
QString Section(const char* Title, const QStringList& Values) {
    QString html = QStringLiteral("<B>%1</B>").arg(QLatin1String(Title));
    for (const QString& v : Values)
        html += QStringLiteral("<DIV style=\"margin-left:16px\">") + v + QStringLiteral("</DIV>");
    return html;
}

// Page gives the text LanguageInfoHTML is expected to return: six sections in a fixed order joined
// by <BR>. Language, version, date and translator match the header fields the loop below sets, so
// only the team and the generator vary per case.
QString Page(const QStringList& Team, const QStringList& Translator, const QString& Generator) {
    return QStringList{Section("Language", {"it"}),
                       Section("Translation Owner", Team),
                       Section("Translation Revisor", Translator),
                       Section("Translation Version", {"1.0"}),
                       Section("Translation Date", {"2026-01-02"}),
                       Section("Translation Program", {Generator})}
        .join(QStringLiteral("<BR>"));
}

TEST(ProgramSettingsLanguages, HeaderTextSplitsEscapesAndFillsTheGenerator) {
    struct TCase {
        const char* Team;
        const char* Generator;
        QStringList TeamValues;
        QString GeneratorValue;
    };
    // A "Name <mail>" value splits into two values: the text before the angle brackets and the
    // text inside them. Without a well-formed pair, the whole text is the first value and the
    // second is an empty DIV; in "x>y<z" the '>' comes before the '<', so nothing splits. &, < and
    // > are HTML-escaped after the split, and a generator that is only blanks is shown as UNKNOWN.
    const TCase cases[] = {
        {"Team <a@b.c>", "Poedit 3.0", {"Team", "a@b.c"}, "Poedit 3.0"},
        {"x>y<z", "Poedit 3.0", {"x&gt;y&lt;z", ""}, "Poedit 3.0"},
        {"No marks", "Poedit 3.0", {"No marks", ""}, "Poedit 3.0"},
        {"A & B <a&b@c>", "Poedit 3.0", {"A &amp; B", "a&amp;b@c"}, "Poedit 3.0"},
        {"Team <a@b.c>", "  ", {"Team", "a@b.c"}, "UNKNOWN"},
    };
    for (const TCase& c : cases) {
        TTranslationHeader h;
        h.Language = "it";
        h.LanguageTeam = QString::fromUtf8(c.Team);
        h.LastTranslator = "Ann <ann@x.y>";
        h.ProjectIdVersion = "1.0";
        h.RevisionDate = "2026-01-02";
        h.Generator = QString::fromUtf8(c.Generator);
        // Streaming the team text names the failing case, since the other fields are the same in
        // every case.
        EXPECT_EQ(LanguageInfoHTML(h), Page(c.TeamValues, {"Ann", "ann@x.y"}, c.GeneratorValue)) << c.Team;
    }
}

// The fixture writes two catalogues into a fresh "locale" folder, points the translation layer at
// it and starts in "en". TearDown resets the language before restoring the previous folder, so
// later tests find the state they expect.
class LanguagePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldFolder = GetTranslationLocaleFolder();
        const QString locale = zctest::MakeSubDir(QStringLiteral("locale"));
        // The X-Generator field is present but empty, so the info panel must fall back to UNKNOWN
        // for "de". Last-Translator carries a mail, so the panel must split it out.
        const QByteArray header = "Content-Type: text/plain; charset=UTF-8\n"
                                  "Language: de\nLast-Translator: Jo <jo@x.de>\nX-Generator: \n";
        zctest::WriteMoCatalog(locale, QStringLiteral("de"),
                               zctest::BuildMoCatalog({{QByteArray(), header},
                                                       {"General", "Allgemein"},
                                                       {"Language", "Sprache"},
                                                       {"default", "Standard"}}));
        zctest::WriteMoCatalog(locale, QStringLiteral("pt_BR"),
                               zctest::BuildMoCatalog({{QByteArray(), "Language: pt_BR\n"}}));
        SetTranslationLocaleFolder(locale);
        SetTranslationLanguage(QStringLiteral("en"));
    }
    void TearDown() override {
        SetTranslationLanguage(QStringLiteral("en"));
        SetTranslationLocaleFolder(oldFolder);
    }
    // Holds the folder in use before SetUp, so that TearDown can put it back.
    QString oldFolder;
    TGNURetranslateManager retranslate;
    TProgramSettings settings;
    TMessagesManager messages;
};

TEST_F(LanguagePageTest, TheOperatorsRowSwitchesTheProgramAtOnce) {
    TProgramSettingsFrame frame(messages, settings);
    QStringList asked;
    TProgramSettingsMachine machine;
    machine.ChangeLanguage = [&](const QString& Locale) {
        asked << Locale;
        TGNURetranslateManager::ChangeCurrentLanguage(Locale);
        retranslate.Retranslate();
    };
    frame.SetMachine(machine);
    auto* grid = frame.findChild<QTableWidget*>(QStringLiteral("LanguagesGrid"));
    ASSERT_NE(grid, nullptr);
    // Three rows: the default plus the two catalogues the fixture wrote, "de" and "pt_BR".
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(1, 0)->text(), "de");
    EXPECT_EQ(grid->item(2, 1)->text(), "Portuguese");
    // "en" is not among the catalogue codes, so the lookup falls back to row 0. Selecting it while
    // the frame is built must not reach ChangeLanguage.
    EXPECT_EQ(grid->currentRow(), 0); // "en" has no catalogue: the default
    EXPECT_TRUE(asked.isEmpty());     // the program's own selection asks nothing

    // setCurrentCell raises the same current-cell change as a mouse click; row 1 is "de".
    grid->setCurrentCell(1, 1); // what the operator's click does
    EXPECT_EQ(asked, QStringList{"de"});
    EXPECT_EQ(GetTranslationLanguage(), "de");
    // After retranslation, the panel tree and the grid's default row read from the "de" catalogue:
    // "General" becomes "Allgemein", "Language" becomes "Sprache" and "default" becomes
    // "Standard".
    EXPECT_EQ(frame.PanelsView()->topLevelItem(0)->text(0), "Allgemein");
    EXPECT_EQ(frame.PanelsView()->topLevelItem(3)->text(0), "Sprache");
    EXPECT_EQ(grid->item(0, 1)->text(), "Standard");
    EXPECT_EQ(grid->currentRow(), 1);
    // The info label now shows the "de" header: its language, the mail split out of
    // Last-Translator, and UNKNOWN for the blank generator.
    const QString info = frame.findChild<QLabel*>(QStringLiteral("LanguageInfo"))->text();
    EXPECT_TRUE(info.contains("<DIV style=\"margin-left:16px\">de</DIV>")) << info.toStdString();
    EXPECT_TRUE(info.contains("<DIV style=\"margin-left:16px\">jo@x.de</DIV>")) << info.toStdString();
    EXPECT_TRUE(info.contains("<DIV style=\"margin-left:16px\">UNKNOWN</DIV>")) << info.toStdString();
    // Still one request: retranslating and re-selecting row 1 must not raise a second language
    // change.
    EXPECT_EQ(asked.size(), 1);
}

} // namespace
