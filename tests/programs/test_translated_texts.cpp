// Texts shown to the operator pass through the translation catalog; the code
// prefix and the numbers written to files never do.
#include "FakeCoreLibrary.h"
#include "osCompilerMessages.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osTranslate.h"
#include "ZcTestEnv.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// A little-endian GNU catalog without hash table.
QByteArray BuildMo(Entries entries) {
    std::sort(entries.begin(), entries.end());
    QByteArray out, pool;
    const auto word = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    const uint32_t n = uint32_t(entries.size());
    const uint32_t strings = 28 + 16 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(28);
    word(28 + 8 * n);
    word(0);
    word(strings);
    std::vector<std::pair<uint32_t, uint32_t>> keys, values;
    for (const auto& e : entries) {
        keys.emplace_back(e.first.size(), strings + pool.size());
        pool.append(e.first).append('\0');
    }
    for (const auto& e : entries) {
        values.emplace_back(e.second.size(), strings + pool.size());
        pool.append(e.second).append('\0');
    }
    for (auto [len, off] : keys)
        word(len), word(off);
    for (auto [len, off] : values)
        word(len), word(off);
    return out + pool;
}

class TranslatedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
        const QString dir = folder + QStringLiteral("/de/LC_MESSAGES");
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/default.mo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(BuildMo({
            {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
            {"in line %d - %s", "Zeile %d: %s"},
            {"in line %d (%s, line %d) - %s", "Zeile %d (%s, Zeile %d): %s"},
            {"a file is already open", "eine Datei ist schon offen"},
            {"Drill", "Bohrer"},
            {"Current tool offset %s", "Werkzeugversatz %s"},
            {"Return value 3 for M109 and M120 (Set using G10 L100 P<parameter> V<value>)", "Wert 3"},
        }));
        f.close();
        SetTranslationLocaleFolder(folder);
        ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    }
    void TearDown() override { SetTranslationLanguage(QStringLiteral("en")); }
};

TEST_F(TranslatedTexts, MessagesToolTypesAndDescriptions) {
    TFakeCoreLibrary fake;
    EXPECT_EQ(CompilerMessageText(12, 4), QStringLiteral("[E0004] Zeile 12: eine Datei ist schon offen"));
    EXPECT_EQ(CompilerMessageText(12, 4, 7, QStringLiteral("/m/probe.ngc")),
              QStringLiteral("[E0004] Zeile 12 (probe, Zeile 7): eine Datei ist schon offen"));
    EXPECT_EQ(CompilerMessageText(0, 503), QStringLiteral("[E0503] generic")); // no translation: English
    EXPECT_EQ(TNGCTools::GetToolTypeEnumName(ngctty_Drill), QStringLiteral("Bohrer"));
    TNGCParameters p;
    EXPECT_EQ(p.GetDescription(5401), QStringLiteral("Werkzeugversatz X"));
    EXPECT_EQ(p.GetDescription(5732), QStringLiteral("Wert 3")); // the number goes in before the lookup
}

} // namespace
