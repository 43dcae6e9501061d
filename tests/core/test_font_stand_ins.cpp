// The monospaced faces the screens name: a missing one gets an installed stand-in, which
// then draws wherever that name is asked for, and the log says which stands in for which.

#include "osFontStandIns.h"

#include "ZcLogCapture.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

TEST(FontStandIns, EachMissingFaceGetsItsFirstInstalledLikenessElseTheFixedFace) {
    struct Case {
        const char* what;
        QStringList installed;
        std::vector<TFontStandIn> expected;
    };
    const QString dejavu = QStringLiteral("DejaVu Sans Mono");
    const QString fixed = QStringLiteral("Fixed Face");
    // clang-format off
    const Case cases[] = {
        {"only DejaVu", {dejavu},
         {{"Cascadia Mono", dejavu}, {"Consolas", dejavu}, {"Inconsolata", dejavu}, {"Hack", dejavu},
          {"Hack Regular", dejavu}, {"Klartext Mono", dejavu}}},
        {"the Debian packages", {QStringLiteral("Inconsolata"), QStringLiteral("Hack"), dejavu},
         {{"Cascadia Mono", "Hack"}, {"Consolas", "Inconsolata"}, {"Hack Regular", "Hack"},
          {"Klartext Mono", dejavu}}},
        {"no likeness, names in any case", {QStringLiteral("klartext mono"), QStringLiteral("CONSOLAS")},
         {{"Cascadia Mono", fixed}, {"Inconsolata", fixed}, {"Hack", fixed}, {"Hack Regular", fixed}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseFontStandIns(c.installed, fixed), c.expected);
    }
}

TEST(FontStandIns, AStandInDrawsForTheMissingFaceAndIsLoggedOnce) {
    TZcLogCapture log;
    const std::vector<TFontStandIn> standIns = InstallFontStandIns();
    // The read-outs' face is in no Debian package.
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Klartext Mono"), Qt::CaseInsensitive));
    ASSERT_FALSE(standIns.empty());
    for (const TFontStandIn& s : standIns) {
        SCOPED_TRACE(s.Face.toStdString());
        const QFontInfo drawn(MonospacedFace(s.Face));
        EXPECT_EQ(drawn.family(), QFontInfo(QFont(s.StandIn)).family());
        EXPECT_TRUE(drawn.fixedPitch());
        const QString line =
            QStringLiteral("Fonts: \"%1\" is not installed; \"%2\" stands in for it").arg(s.Face, s.StandIn);
        int count = 0;
        for (const TZcLogLine& l : log.Of(QStringLiteral("zc.core"), QtInfoMsg))
            count += l.Text == line;
        EXPECT_EQ(count, 1) << line.toStdString();
    }
}
