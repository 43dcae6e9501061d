// Texts shown to the operator pass through the translation catalog; the code
// prefix and the numbers written to files never do.
#include "FakeCoreLibrary.h"
#include "osCompilerMessages.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osTranslate.h"
#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"
#include <gtest/gtest.h>

namespace {

class TranslatedTexts : public ::testing::Test {
protected:
    // Builds a German catalog in a fresh locale folder and switches to it before each test, so the
    // expectations below read German text.
    void SetUp() override {
        const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
        // Each pair maps an English message to its German text; messages without an entry stay
        // English.
        zctest::WriteMoCatalog(
            folder, QStringLiteral("de"),
            zctest::BuildMoCatalog({
                {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                {"in line %d - %s", "Zeile %d: %s"},
                {"in line %d (%s, line %d) - %s", "Zeile %d (%s, Zeile %d): %s"},
                {"a file is already open", "eine Datei ist schon offen"},
                {"Drill", "Bohrer"},
                {"Current tool offset %s", "Werkzeugversatz %s"},
                {"Return value 3 for M109 and M120 (Set using G10 L100 P<parameter> V<value>)", "Wert 3"},
            }));
        SetTranslationLocaleFolder(folder);
        // A failed switch stops the test here, before any German expectation runs.
        ASSERT_TRUE(SetTranslationLanguage(QStringLiteral("de")));
    }
    // Restores English so later tests see untranslated texts.
    void TearDown() override { SetTranslationLanguage(QStringLiteral("en")); }
};

TEST_F(TranslatedTexts, MessagesToolTypesAndDescriptions) {
    TFakeCoreLibrary fake;
    // The "[E0004]" prefix stays as is; only the sentence and its line wording come from the
    // catalog.
    EXPECT_EQ(CompilerMessageText(12, 4), QStringLiteral("[E0004] Zeile 12: eine Datei ist schon offen"));
    // The included file's path appears as its base name, "probe", inside the translated text.
    EXPECT_EQ(CompilerMessageText(12, 4, 7, QStringLiteral("/m/probe.ngc")),
              QStringLiteral("[E0004] Zeile 12 (probe, Zeile 7): eine Datei ist schon offen"));
    EXPECT_EQ(CompilerMessageText(0, 503), QStringLiteral("[E0503] generic")); // no translation: English
    EXPECT_EQ(TNGCTools::GetToolTypeEnumName(ngctty_Drill), QStringLiteral("Bohrer"));
    TNGCParameters p;
    // The format text is translated first and the axis letter filled in afterwards, giving
    // "Werkzeugversatz X".
    EXPECT_EQ(p.GetDescription(5401), QStringLiteral("Werkzeugversatz X"));
    EXPECT_EQ(p.GetDescription(5732), QStringLiteral("Wert 3")); // the number goes in before the lookup
}

} // namespace
