/*
 * Tests reading binary translation catalogs and switching the program's language while it runs. A
 * helper builds catalog bytes from original/translation pairs in either byte order.
 * LoadTranslationCatalog parses such bytes into a text-to-text hash, and the fixture writes
 * catalogs into a fresh locale folder so SetTranslationLanguage can load one by language name. ZTr
 * then returns the translation, or the given text unchanged when the current catalog has none,
 * including from several threads while the language changes.
 */
#include "osTranslate.h"

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"

#include <QHash>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Entries = zctest::TMoEntries;

// The entry with an empty original is the header, and its charset decides how the translations are
// decoded.
const QByteArray kHeader("Content-Type: text/plain; charset=UTF-8\nLanguage: de\n");

Entries GermanEntries() {
    return {
        {QByteArray(), kHeader},
        {"Show Details", "Details anzeigen"},
        {"Hide Details", ""}, // untranslated
        {QByteArray("%d file\0%d files", 16), QByteArray("%d Datei\0%d Dateien", 19)},
        {"menu\x04Open", "\xC3\x96"
                         "ffnen"},
        {"menu\x04Show Details", "Menu details"}, // a plain entry of the same text wins
    };
}

class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        folder = zctest::MakeSubDir(QStringLiteral("locale"));
        SetTranslationLocaleFolder(folder);
    }
    // Resetting to English keeps a loaded catalog from leaking into later tests.
    void TearDown() override { SetTranslationLanguage(QStringLiteral("en")); }
    QString folder;
};

} // namespace

TEST(TranslationCatalog, ReadsBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        QHash<QString, QString> entries;
        ASSERT_TRUE(LoadTranslationCatalog(zctest::BuildMoCatalog(GermanEntries(), bigEndian), entries))
            << bigEndian;
        EXPECT_EQ(entries.value(QStringLiteral("Show Details")), QStringLiteral("Details anzeigen"));
        EXPECT_EQ(entries.value(QStringLiteral("%d file")), QStringLiteral("%d Datei"));
        EXPECT_EQ(entries.value(QStringLiteral("Open")), QString::fromUtf8("\xC3\x96"
                                                                           "ffnen"));
        // Neither the entries with an empty translation nor the header itself may reach the hash.
        EXPECT_FALSE(entries.contains(QStringLiteral("Hide Details")));
        EXPECT_FALSE(entries.contains(QString()));
    }
}

TEST(TranslationCatalog, DecodesByTheHeaderCharset) {
    const Entries latin1 = {{QByteArray(), "Content-Type: text/plain; charset=ISO-8859-1\n"},
                            {"Open", "\xD6"
                                     "ffnen"}};
    QHash<QString, QString> entries;
    ASSERT_TRUE(LoadTranslationCatalog(zctest::BuildMoCatalog(latin1, false), entries));
    EXPECT_EQ(entries.value(QStringLiteral("Open")), QString::fromUtf8("\xC3\x96"
                                                                       "ffnen"));
}

TEST(TranslationCatalog, RejectsMalformedCatalogs) {
    const QByteArray good = zctest::BuildMoCatalog(GermanEntries(), false);
    QByteArray badMagic = good;
    badMagic[0] = 0;
    QByteArray hugeCount = good;
    hugeCount[8] = char(0xFF);
    hugeCount[9] = char(0xFF);
    QByteArray stringPastEnd = good;
    // The first original's offset (bytes 32..35) points far past the end.
    stringPastEnd[35] = char(0x7F);
    const QByteArray cases[] = {QByteArray(), good.left(20), badMagic,
                                hugeCount,    stringPastEnd, good.left(good.size() - 5)};
    for (const QByteArray& bytes : cases) {
        QHash<QString, QString> entries{{QStringLiteral("keep"), QStringLiteral("me")}};
        // Each broken input must fail and leave the hash as it was, with nothing cleared and
        // nothing half-loaded.
        EXPECT_FALSE(LoadTranslationCatalog(bytes, entries)) << bytes.size();
        EXPECT_EQ(entries.size(), 1);
    }
}

TEST_F(Translation, SwitchesLanguageAtRunTime) {
    zctest::WriteMoCatalog(folder, QStringLiteral("de"), zctest::BuildMoCatalog(GermanEntries(), true));
    EXPECT_EQ(GetTranslationLocaleFolder(), folder);

    EXPECT_EQ(ZTr("Show Details"), QStringLiteral("Show Details"));
    // The catalog was written big-endian, so loading by language name goes through the same
    // byte-order handling as the parse tests.
    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    EXPECT_EQ(GetTranslationLanguage(), QStringLiteral("de"));
    EXPECT_EQ(ZTr("Show Details"), QStringLiteral("Details anzeigen"));
    EXPECT_EQ(ZTr(QStringLiteral("Show Details")), QStringLiteral("Details anzeigen"));
    EXPECT_EQ(ZTr("Hide Details"), QStringLiteral("Hide Details"));
    EXPECT_EQ(ZTr("show details"), QStringLiteral("show details")); // exact text only
    EXPECT_EQ(ZTr("Not in the catalog"), QStringLiteral("Not in the catalog"));

    EXPECT_FALSE(SetTranslationLanguage(QStringLiteral("it"))); // no catalog
    // A failed switch still records the requested name, but lookups fall back to the given text.
    EXPECT_EQ(GetTranslationLanguage(), QStringLiteral("it"));
    EXPECT_EQ(ZTr("Show Details"), QStringLiteral("Show Details"));

    ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    EXPECT_EQ(ZTr("Show Details"), QStringLiteral("Details anzeigen"));
    EXPECT_FALSE(SetTranslationLanguage(QStringLiteral("../de"))); // a name, never a path
    // The refused switch also drops the German table that was loaded before it.
    EXPECT_EQ(ZTr("Show Details"), QStringLiteral("Show Details"));
}

TEST_F(Translation, MalformedCatalogKeepsTextsEnglish) {
    zctest::WriteMoCatalog(folder, QStringLiteral("fr"), QByteArray("not a catalog at all"));
    // A file that exists but does not parse fails the same way as a missing one.
    EXPECT_FALSE(SetTranslationLanguage(QStringLiteral("fr")));
    EXPECT_EQ(ZTr("Show Details"), QStringLiteral("Show Details"));
}

TEST_F(Translation, LookupsFromWorkersWhileSwitching) {
    zctest::WriteMoCatalog(folder, QStringLiteral("de"), zctest::BuildMoCatalog(GermanEntries(), false));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> lookups{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                const QString text = ZTr("Show Details");
                // Only the untranslated text and the German text are acceptable while the table is
                // being replaced.
                if (text != QStringLiteral("Show Details") && text != QStringLiteral("Details anzeigen"))
                    ++wrong;
                ++lookups;
            }
        });
    }
    // Even i picks German and odd i picks English, so the loop ends on English after 200 switches.
    for (int i = 0; i < 200; ++i)
        SetTranslationLanguage(i % 2 ? QStringLiteral("en") : QStringLiteral("de"));
    // Let every worker finish at least a few lookups before stopping them.
    while (lookups.load() < 100)
        std::this_thread::yield();
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}
