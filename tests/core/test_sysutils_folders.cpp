/*
 * Checks three folder helpers. GetShellFolderPath maps kinds 0, 5, 16 and 19 to folders with a
 * trailing slash and gives an empty string for every other kind tried. GetSpecialFolderPath gives
 * the same folders without the slash and does not create them. ExpandEnvironmentText replaces
 * $NAME, ${NAME} and %NAME% only for variables that are set.
 */
#include "osShellFolders.h"
#include "osSysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(ShellFolders, KindsMapToTheUsersFolders) {
    const QString data =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QString desktop =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // The test main gives each process its own XDG data folder.
    ASSERT_EQ(data, QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME")));

    // cleanPath strips any trailing slash from the expected folder, so the slash that shell paths
    // carry is added back here.
    EXPECT_EQ(GetShellFolderPath(0), desktop + QLatin1Char('/'));
    EXPECT_EQ(GetShellFolderPath(5), data + QLatin1Char('/'));
    EXPECT_EQ(GetShellFolderPath(16), data + QLatin1Char('/'));
    EXPECT_EQ(GetShellFolderPath(19), GetTempFolder());
    EXPECT_TRUE(GetShellFolderPath(19).endsWith(QLatin1Char('/')));
    // Kinds next to the mapped ones, and a negative kind, give an empty string rather than some
    // fallback folder.
    for (int kind : {-1, 1, 4, 17, 18, 20, 26, 27})
        EXPECT_EQ(GetShellFolderPath(kind), QString()) << kind;

    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), data);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_DESKTOP), desktop);
    // A CSIDL value the helper does not know also gives an empty string.
    EXPECT_EQ(GetSpecialFolderPath(12345), QString());
}

TEST(ShellFolders, SpecialFolderIsNotCreated) {
    // Deleting the data folder first is what makes the check meaningful: the lookup must return
    // the path without recreating it.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    const QString path = GetSpecialFolderPath(CSIDL_APPDATA);
    EXPECT_FALSE(path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ShellFolders, ExpandEnvironmentText) {
    qputenv("ZC_EXPAND_A", "alpha");
    qputenv("ZC_EXPAND_EMPTY", "");
    qunsetenv("ZC_EXPAND_UNSET");
    struct Case {
        const char* text;
        const char* expanded;
    };
    // A variable that is set but empty expands to nothing. Unset names, lone or doubled percent
    // signs, a dollar before a digit and an unclosed brace all stay verbatim.
    const Case cases[] = {
        {"$ZC_EXPAND_A/x", "alpha/x"},
        {"${ZC_EXPAND_A}x", "alphax"},
        {"%ZC_EXPAND_A%\\x", "alpha\\x"},
        {"[$ZC_EXPAND_EMPTY]", "[]"},
        {"$ZC_EXPAND_UNSET/%ZC_EXPAND_UNSET%/${ZC_EXPAND_UNSET}",
         "$ZC_EXPAND_UNSET/%ZC_EXPAND_UNSET%/${ZC_EXPAND_UNSET}"},
        {"100% sure, 50%", "100% sure, 50%"},
        {"%%", "%%"},
        {"cost $5", "cost $5"},
        {"${unterminated", "${unterminated"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandEnvironmentText(QString::fromLatin1(c.text)), QString::fromLatin1(c.expanded))
            << c.text;
}
