// The faces the screens name: a missing one gets an installed stand-in, which then draws
// wherever that name is asked for, and the log says which stands in for which. What the
// system prefers for its fixed and default faces never decides how a screen looks.

#include "osFontStandIns.h"

#include "ZcLogCapture.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <cstdio>
#include <cstdlib>

TEST(FontStandIns, EachMissingFaceGetsItsFirstInstalledLikenessElseTheSystemFaceOfItsKind) {
    struct Case {
        const char* what;
        QStringList installed;
        std::vector<TFontStandIn> expected;
    };
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString fixed = QStringLiteral("Fixed Face");
    const QString general = QStringLiteral("General Face");
    // clang-format off
    const Case cases[] = {
        {"only the two DejaVu faces", {mono, sans},
         {{"Cascadia Mono", mono}, {"Consolas", mono}, {"Inconsolata", mono}, {"Hack", mono},
          {"Hack Regular", mono}, {"Klartext Mono", mono}, {"Courier New", mono}, {"Tahoma", sans},
          {"Segoe UI", sans}, {"DejaVu Sans Condensed", sans}, {"Roboto", sans}, {"Roboto Condensed", sans},
          {"Roboto Condensed Light", general, true}}},
        {"the faces of scripts/install-deps",
         {"Inconsolata", "Hack", mono, sans, "DejaVu Sans Condensed", "Liberation Mono", "Liberation Sans",
          "Roboto", "Roboto Condensed", "Roboto Condensed Light"},
         {{"Cascadia Mono", "Hack"}, {"Consolas", "Inconsolata"}, {"Hack Regular", "Hack"},
          {"Klartext Mono", mono}, {"Courier New", "Liberation Mono"}, {"Tahoma", sans}, {"Segoe UI", sans}}},
        {"no likeness, names in any case", {"klartext mono", "CONSOLAS", "tahoma", "segoe ui"},
         {{"Cascadia Mono", fixed, true}, {"Inconsolata", fixed, true}, {"Hack", fixed, true},
          {"Hack Regular", fixed, true}, {"Courier New", fixed, true}, {"DejaVu Sans Mono", fixed, true},
          {"DejaVu Sans", general, true}, {"DejaVu Sans Condensed", general, true}, {"Roboto", general, true},
          {"Roboto Condensed", general, true}, {"Roboto Condensed Light", general, true}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The chosen list must match in order as well as in content.
        EXPECT_EQ(ChooseFontStandIns(c.installed, fixed, general), c.expected);
    }
}

TEST(FontStandIns, AStandInDrawsForTheMissingFaceAndIsLoggedOnce) {
    TZcLogCapture log;
    const std::vector<TFontStandIn> standIns = InstallFontStandIns();
    LogFontStandIns(standIns);
    // The read-outs' face is in no Debian package.
    ASSERT_FALSE(QFontDatabase::families().contains(QStringLiteral("Klartext Mono"), Qt::CaseInsensitive));
    ASSERT_FALSE(standIns.empty());
    for (const TFontStandIn& s : standIns) {
        SCOPED_TRACE(s.Face.toStdString());
        const QFontInfo drawn(QFont(s.Face));
        const QFontInfo standIn{QFont(s.StandIn)};
        EXPECT_EQ(drawn.family(), standIn.family());
        EXPECT_EQ(drawn.fixedPitch(), standIn.fixedPitch());
        const QString start = QStringLiteral("Fonts: \"%1\" is not installed").arg(s.Face);
        int count = 0;
        for (const TZcLogLine& l : log.Lines())
            count += l.Category == QLatin1String("zc.core") && l.Text.startsWith(start) &&
                     l.Text.contains(QStringLiteral("\"%1\" stands in for it").arg(s.StandIn)) &&
                     l.Type == (s.SystemFace ? QtWarningMsg : QtInfoMsg);
        EXPECT_EQ(count, 1) << start.toStdString();
    }
}

namespace {

// In a child process whose fontconfig prefers a face for "monospace" and "sans-serif" that
// is nobody's likeness: no face the screens name may draw with it, and the monospaced faces
// (the read-outs', the editors', one of the settings that nobody installed) stay monospaced.
void DrawTheScreenFacesAndExit(const QString& SystemFace) {
    QStringList wrong;
    const auto check = [&](const QString& name, const QFont& font, bool monospaced) {
        const QFontInfo drawn(font);
        // A face fails if it resolves to the system's preferred face or, when a monospaced face
        // was asked for, to a proportional one.
        if (drawn.family() == SystemFace || (monospaced && !drawn.fixedPitch()))
            wrong << QStringLiteral("%1 draws with %2").arg(name, drawn.family());
    };
    for (const QString& face : ScreenFaces())
        check(face, QFont(face), false);
    check(QStringLiteral("a monospaced face nobody installed"),
          MonospacedFace(QStringLiteral("Nobody's Mono")), true);
    for (const char* face : {"Klartext Mono", "Consolas", "Courier New", "Cascadia Mono"})
        check(QLatin1String(face), MonospacedFace(QLatin1String(face)), true);
    std::fprintf(stderr, "faces: %s\n",
                 qPrintable(wrong.isEmpty() ? QStringLiteral("all right") : wrong.join("; ")));
    // _Exit ends the child at once, without destructors or atexit handlers. It exits 0 only if
    // nothing failed, and the stderr line is what EXPECT_EXIT matches.
    std::_Exit(wrong.isEmpty() ? 0 : 1);
}

} // namespace

TEST(FontStandInsDeathTest, TheSystemsPreferredFacesNeverDrawAFaceTheScreensName) {
    // The threadsafe style starts a fresh run of the test binary for the child. The child
    // therefore sets up its fonts from scratch and reads FONTCONFIG_FILE from the environment it
    // inherits.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString systemFace = QStringLiteral("DejaVu Serif");
    ASSERT_TRUE(QFontDatabase::families().contains(systemFace)) << "fonts-dejavu-core";
    // The configuration in force, with another face preferred for both kinds.
    const QString base = qEnvironmentVariableIsSet("FONTCONFIG_FILE")
                             ? qEnvironmentVariable("FONTCONFIG_FILE")
                             : QStringLiteral("/etc/fonts/fonts.conf");
    // One match rule per generic family puts systemFace first with a strong binding, so it
    // outranks the faces that family would otherwise give.
    QString prefer;
    for (const char* kind : {"monospace", "sans-serif"})
        prefer += QStringLiteral("<match target=\"pattern\"><test name=\"family\"><string>%1</string></test>"
                                 "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>%2"
                                 "</string></edit></match>\n")
                      .arg(QLatin1String(kind), systemFace);
    const QString conf = zctest::MakeSubDir(QStringLiteral("fontconfig")) + QStringLiteral("/fonts.conf");
    // The written configuration includes the one in force, so the two preferences are its only
    // difference.
    zctest::WriteFileBytes(conf,
                           QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n<include>%1</include>\n%2"
                                          "</fontconfig>\n")
                               .arg(base, prefer)
                               .toUtf8());
    const QByteArray saved = qgetenv("FONTCONFIG_FILE");
    // Set before EXPECT_EXIT so the child inherits it. It is put back or removed afterwards.
    qputenv("FONTCONFIG_FILE", conf.toLocal8Bit());
    EXPECT_EXIT(DrawTheScreenFacesAndExit(systemFace), ::testing::ExitedWithCode(0), "faces: all right");
    if (saved.isEmpty())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", saved);
}
