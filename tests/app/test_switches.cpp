// Command-line switches, the address check, the catalog swap and the dialog answers of
// the environment.

#include "osCNCManager.h"
#include "osStartup.h"
#include "osSysUtils.h"

#include "osDialogUtils.h"

#include "ZcLogCapture.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

// On scope exit, clears the arguments and parses the switches again with an empty program path, so
// the switch state one test sets does not carry into the next test in this process.
struct SwitchesGuard {
    ~SwitchesGuard() {
        SetCommandLineArguments(QStringList());
        ParseCommandLineSwitches(QString());
    }
};

} // namespace

// Switches match in any case and in both long and short forms: "/CCHF" sets CreateCanonHexFile,
// "/DHM" sets DisableHIDManagement, and the bare word "unknown" sets nothing.
TEST(StartupSwitches, LongAndShortFormsInAnyCase) {
    SwitchesGuard guard;
    SetCommandLineArguments(QStringList{
        QStringLiteral("/CCHF"), QStringLiteral("/Create_GCode_Err_File"), QStringLiteral("/dt"),
        QStringLiteral("/DHM"), QStringLiteral("unknown"), QStringLiteral("/log_cnc_info_file=Pos.LOG")});
    // ProgramFolder is taken from this path as its folder with a trailing slash:
    // "/opt/zc/bin/zelvanecnc" gives "/opt/zc/bin/".
    ParseCommandLineSwitches(QStringLiteral("/opt/zc/bin/zelvanecnc"));
    const TCommandLineSwitches& s = CommandLineSwitches;
    EXPECT_TRUE(s.CreateCanonHexFile);
    EXPECT_TRUE(s.CreateGCodeErrFile);
    EXPECT_TRUE(s.DT);
    EXPECT_TRUE(s.DisableHIDManagement);
    // Flags with names close to the given ones stay false: only the exact switch sets its flag.
    EXPECT_FALSE(s.CreateGCodeCanFile);
    EXPECT_FALSE(s.CreateGCodeHexFile);
    EXPECT_FALSE(s.HideAboutView);
    EXPECT_FALSE(s.ShowUIStyleDesigner);
    // "/log_cnc_info_file=Pos.LOG" is a value switch: one argument sets both the flag and the file
    // name.
    EXPECT_TRUE(s.LogCNCInfoFile);
    EXPECT_EQ(CNCInfoLogFileName, QStringLiteral("Pos.LOG")); // value keeps its case
    EXPECT_EQ(ProgramFolder, QStringLiteral("/opt/zc/bin/"));
}

// Flag switches must be the whole argument: "/dt=1" does not set DT, and "/hcvx" does not set
// HideCarouselView even though it starts with that switch.
TEST(StartupSwitches, FlagNeedsTheWholeArgument) {
    SwitchesGuard guard;
    // A value form or a longer word is not the flag.
    SetCommandLineArguments(QStringList{QStringLiteral("/dt=1"), QStringLiteral("/hcvx")});
    ParseCommandLineSwitches(QString());
    EXPECT_FALSE(CommandLineSwitches.DT);
    EXPECT_FALSE(CommandLineSwitches.HideCarouselView);
    // Not given here, so it must be false whatever an earlier test in this process parsed.
    EXPECT_FALSE(CommandLineSwitches.LogCNCInfoFile);
}

// The machine name is read from the arguments directly, without ParseCommandLineSwitches. The key
// matches in any case, and the default "ZelvaneCNC" applies only when the switch is absent.
TEST(StartupSwitches, MachineName) {
    SwitchesGuard guard;
    const struct {
        QStringList Args;
        QString Machine;
    } cases[] = {
        {{}, QStringLiteral("ZelvaneCNC")},
        {{QStringLiteral("/MACHINE=MillRoom-A")}, QStringLiteral("MillRoom-A")},
        {{QStringLiteral("/machine")}, QString()}, // given without "=": empty, not the default
        {{QStringLiteral("/machine=")}, QString()},
    };
    // Each case replaces the arguments; the guard clears them after the last case.
    for (const auto& c : cases) {
        SetCommandLineArguments(c.Args);
        EXPECT_EQ(TCNCManager::MachineNameFromCommandLine(), c.Machine) << c.Args.join(' ').toStdString();
    }
}

TEST(StartupSwitches, IsValidIPAddress) {
    const struct {
        const char* Text;
        bool Valid;
        // clang-format off
    } cases[] = {
        {"192.168.0.10", true}, {"0.0.0.0", true},      {"255.255.255.255", true}, {"256.1.1.1", false},
        {"1.2.3", false},       {"1.2.3.4.5", false},   {"1.2.3.a", false},        {"1..2.3", false},
        {"", false},            {"::1", true},          {"fe80::1:2", true},       {"2001:db8::g", false},
        {"localhost", false},   {" 1.2.3.4", false},    {"1234.1.1.1", false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIPAddress(QString::fromLatin1(c.Text)), c.Valid) << c.Text;
}

// A waiting default.mo_NEW replaces default.mo and is removed. A language without one (de) keeps
// its catalog, and a language with only the waiting file (fr) gets its first default.mo.
TEST(StartupCatalogs, WaitingCatalogReplacesTheOldOnceAndOthersStay) {
    const QString root = zctest::MakeSubDir(QStringLiteral("locale")) + QLatin1Char('/');
    zctest::WriteFileBytes(root + "it/LC_MESSAGES/default.mo", "old-it");
    zctest::WriteFileBytes(root + "it/LC_MESSAGES/default.mo_NEW", "new-it");
    zctest::WriteFileBytes(root + "de/LC_MESSAGES/default.mo", "old-de");
    zctest::WriteFileBytes(root + "fr/LC_MESSAGES/default.mo_NEW", "new-fr"); // no old catalog yet

    // root carries a trailing slash, matching how each path above is joined to it.
    SwapTranslationCatalogs(root);
    EXPECT_EQ(zctest::ReadFileBytes(root + "it/LC_MESSAGES/default.mo"), QByteArray("new-it"));
    EXPECT_FALSE(QFile::exists(root + "it/LC_MESSAGES/default.mo_NEW"));
    EXPECT_EQ(zctest::ReadFileBytes(root + "de/LC_MESSAGES/default.mo"), QByteArray("old-de"));
    EXPECT_EQ(zctest::ReadFileBytes(root + "fr/LC_MESSAGES/default.mo"), QByteArray("new-fr"));

    // A second run finds nothing waiting and changes nothing.
    zctest::WriteFileBytes(root + "it/LC_MESSAGES/default.mo", "edited");
    // The edited catalog survives, which shows the first run left no default.mo_NEW behind to swap
    // again.
    SwapTranslationCatalogs(root);
    EXPECT_EQ(zctest::ReadFileBytes(root + "it/LC_MESSAGES/default.mo"), QByteArray("edited"));
}

// Swapping under a folder that does not exist does not create it.
TEST(StartupCatalogs, MissingFolderIsSilent) {
    SwapTranslationCatalogs(zctest::DataDir() + QStringLiteral("/no-such-locale/"));
    EXPECT_FALSE(QDir(zctest::DataDir() + QStringLiteral("/no-such-locale")).exists());
}

// Only the arguments change here; the locale folder stays under XDG_DATA_HOME in
// ZelvaneCNCKVD-1/locale/ whatever "/user_data_path" says.
TEST(StartupCatalogs, LocaleFolderIgnoresTheDataRootSwitch) {
    SwitchesGuard guard;
    const QString before = DefaultLocaleFolder();
    SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=/somewhere/else")});
    EXPECT_EQ(DefaultLocaleFolder(), before);
    EXPECT_TRUE(before.endsWith(QStringLiteral("/ZelvaneCNCKVD-1/locale/"))) << before.toStdString();
    EXPECT_TRUE(before.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << before.toStdString();
}

// The dialog answers of the environment: a listed question is answered once; any other
// dialog is cancelled (tests) or, with the operator mode of an unwatched run, shown; every
// dialog lands in the dialog list and in the log with its answer.
TEST(DialogAnswersFromTheEnvironment, ListedQuestionsAreAnsweredOthersCancelledOrShown) {
    // Holds the value of ZC_TEST_DIALOG_OTHERS, how many dialogs should reach the presenter, and
    // the answer logged for the repeated question.
    struct Case {
        const char* others; // ZC_TEST_DIALOG_OTHERS
        int presented;      // dialogs the operator saw
        QString otherAnswer;
    };
    // With "show", both the repeated question and the error reach the presenter. For the custom
    // dialog, first button + 1 is "Abort". Without it, the repeat is cancelled and logged as "-".
    const Case cases[] = {{"", 0, QStringLiteral("-")}, {"show", 2, QStringLiteral("Abort")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others);
        const QString list =
            zctest::MakeSubDir(QStringLiteral("dialogs")) + QStringLiteral("/%1.log").arg(c.others);
        qputenv("ZC_TEST_DIALOG_ANSWERS", "Files Check=Continue");
        qputenv("ZC_TEST_DIALOG_LOG", list.toLocal8Bit());
        qputenv("ZC_TEST_DIALOG_OTHERS", c.others);
        int presented = 0;
        // Stands in for the operator: counts calls and picks the second button. The previous
        // presenter is returned and put back after the checks.
        const TDialogPresenter presenter = SetDialogPresenter([&](const TDialogRequest&) {
            ++presented;
            return TaskDialogFirstButtonResult + 1;
        });
        // Clearing the answerer leaves only the one installed from the environment below to
        // answer.
        const TDialogAnswerer answerer = SetDialogAnswerer(nullptr);
        TZcLogCapture log;
        // Must come after the three variables are set, since it takes the answers, log file and
        // others mode from them.
        InstallDialogAnswersFromEnvironment();

        const QStringList buttons{QStringLiteral("Continue"), QStringLiteral("Abort")};
        // "Files Check=Continue" answers the first ask with the first button without reaching the
        // presenter.
        EXPECT_EQ(ShowCustomMessage(QStringLiteral("Files Check"), QString(), QStringLiteral("first"),
                                    QString(), buttons, tiInformation),
                  TaskDialogFirstButtonResult);
        // The same question again is not one of the first start's: each entry answers once.
        const int again = ShowCustomMessage(QStringLiteral("Files Check"), QString(), QStringLiteral("again"),
                                            QString(), buttons, tiInformation);
        ShowErrorMessage(QStringLiteral("File not saved"), QStringLiteral("Press OK button to continue"),
                         QStringLiteral("disk full"), QString());
        // Without "show" the repeated question is cancelled; with it, the presenter's value comes
        // back unchanged.
        EXPECT_EQ(again, c.presented ? TaskDialogFirstButtonResult + 1 : TaskDialogCancelled);
        EXPECT_EQ(presented, c.presented);

        // Undone before the checks, so an ASSERT failing below cannot leave the environment's
        // answers or the test presenter installed for later tests.
        SetDialogObserver(nullptr);
        SetDialogAnswerer(answerer);
        SetDialogPresenter(presenter);
        qunsetenv("ZC_TEST_DIALOG_ANSWERS");
        qunsetenv("ZC_TEST_DIALOG_LOG");
        qunsetenv("ZC_TEST_DIALOG_OTHERS");

        // The dialog list has one line per dialog in order. The error dialog is logged as "OK" in
        // both cases.
        const QStringList lines =
            QString::fromUtf8(zctest::ReadFileBytes(list)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines, (QStringList{
                             DialogLogLine(QStringLiteral("custom"), QStringLiteral("Files Check"), QString(),
                                           QStringLiteral("first"), QStringLiteral("Continue")),
                             DialogLogLine(QStringLiteral("custom"), QStringLiteral("Files Check"), QString(),
                                           QStringLiteral("again"), c.otherAnswer),
                             DialogLogLine(QStringLiteral("error"), QStringLiteral("File not saved"),
                                           QStringLiteral("Press OK button to continue"),
                                           QStringLiteral("disk full"), QStringLiteral("OK")),
                         }));
        // Only "Dialog: " lines of zc.core count. There are three answer lines, plus one more for
        // each dialog shown to the operator: 3 without "show", 5 with it.
        QStringList logged;
        for (const TZcLogLine& line : log.Lines())
            if (line.Category == QLatin1String("zc.core") && line.Text.startsWith(QLatin1String("Dialog: ")))
                logged << line.Text;
        ASSERT_EQ(logged.size(), 3 + c.presented) << logged.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(logged.first().contains(QLatin1String("first - answered \"Continue\"")))
            << logged.first().toStdString();
        // The error's text is in the log once, before its answer when the operator gives it.
        EXPECT_EQ(logged.filter(QLatin1String("disk full")).size(), 1);
        // The "(operator)" mark appears only when the presenter, not the environment, answered the
        // error.
        EXPECT_EQ(logged.contains(QStringLiteral("Dialog: File not saved - answered \"OK\" (operator)")),
                  c.presented > 0);
    }
}
