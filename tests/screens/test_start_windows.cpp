// The windows the program shows before its main window, started the way the program starts
// them: its start routine on a machine folder (a second program of the same machine, damaged
// machine files) and its main window on a computer without the full-HD monitor it asks for,
// under Xvfb, before the program has a UI style. Each window is looked at by the screen audit
// and answered by a tap on its button, as the operator answers it.

#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcScreenAudit.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"
#include "ZcWhenModal.h"

#include "osAggButtons.h"
#include "osApplicationDimmer.h"
#include "osCNCManager.h"
#include "osDesktopView.h"
#include "osGNUGetTextUtils.h"
#include "osInstanceLock.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osTaskDialogBox.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "osXMLMemento.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// What a power cut or a disk fault may leave in a file.
const QByteArray kDamaged("damaged\x01\0\x8f", 10);

struct TArguments {
    explicit TArguments(const QStringList& Arguments) { SetCommandLineArguments(Arguments); }
    ~TArguments() { SetCommandLineArguments(QStringList()); }
};

QStringList MachineArguments() {
    return {QStringLiteral("/user_data_path=") + zctest::MakeSubDir(QStringLiteral("data")),
            QStringLiteral("/machine=Mill")};
}

// The look at the next task dialog that shows: the audit's findings, said on stderr (a child
// process ends at the tap), then a tap on the button captioned Answer.
class TStartWindowLook {
public:
    explicit TStartWindowLook(const QString& Answer)
        : FWhen([this, Answer](TTaskDialogView* View) {
              FTitle = View->windowTitle();
              const QImage picture = zctest::RenderScreen(View);
              FFindings = zctest::FindingsText(zctest::AuditScreen(View, picture));
              const QString folder = qEnvironmentVariable("ZC_SCREENSHOT_DIR");
              if (!folder.isEmpty())
                  picture.save(
                      QDir(folder).filePath(QStringLiteral("Start-%1.png").arg(FTitle).replace(' ', '_')));
              std::fprintf(stderr, "looked at %s: %s\n", qPrintable(FTitle),
                           FFindings.isEmpty() ? "readable and whole" : qPrintable(FFindings));
              for (TAggButton* button : View->Buttons())
                  if (button->text() == Answer)
                      zctest::Tap(button);
              // Still up: no button of that answer, or it did not take the tap.
              if (View->isVisible()) {
                  FNotAnswered = true;
                  View->reject();
              }
          }) {}

    // Empty while no window showed.
    const QString& Title() const { return FTitle; }
    const QString& Findings() const { return FFindings; }
    bool Answered() const { return !FTitle.isEmpty() && !FNotAnswered; }

private:
    QString FTitle;
    QString FFindings;
    bool FNotAnswered = false;
    zctest::TWhenModal<TTaskDialogView> FWhen;
};

// A first start of the machine: its files, their backups and its folders, without a window.
QString FirstStart() {
    zctest::TDialogSeam quiet;
    CNCMainInit();
    const QString machine = CNCManager ? CNCManager->MachinePath() : QString();
    CNCMainDone();
    ReleaseInstanceLock();
    return machine;
}

// Runs in a child process, which the refused start ends. The first program of the machine is
// the lock this process holds; the second is the start routine.
void StartASecondProgramOfTheSameMachine() {
    TArguments arguments(MachineArguments());
    const QString machine = FirstStart();
    TInstanceLock first(machine);
    if (machine.isEmpty() || first.TryAcquire() != ilrAcquired || UIStyleManager) {
        std::fprintf(stderr, "the first program did not start\n");
        std::_Exit(100);
    }
    zctest::TRealDialogs real;
    TStartWindowLook look(QStringLiteral("OK"));
    CNCMainInit();
    std::fprintf(stderr, "the second program started\n");
    std::_Exit(101);
}

} // namespace

TEST(StartWindowsDeathTest, ASecondProgramOfTheSameMachineSaysSoReadablyAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartASecondProgramOfTheSameMachine(), ::testing::ExitedWithCode(StartupFailedExitCode),
                "looked at Application already running: readable and whole");
}

// The machine's files damaged after a first start: the start routine asks or tells, and goes
// on with the answer.
TEST(StartWindows, DamagedMachineFilesAreToldReadably) {
    struct TCase {
        const char* Title;
        const char* Answer;
        std::function<void(const QString& Machine)> Damage;
    };
    const auto damage = [](const char* Name, bool Backup) {
        return [Name, Backup](const QString& Machine) {
            zctest::WriteFileBytes(Machine + QLatin1String(Name), kDamaged);
            if (Backup)
                zctest::WriteFileBytes(Machine + QStringLiteral("backup/") + QLatin1String(Name), kDamaged);
        };
    };
    const TCase cases[] = {
        // Restored from its copy, and told.
        {"Machine Files", "OK", damage("zelvanecnc1.ini", false)},
        // No good copy: asked whether to go on with the defaults.
        {"Files Check", "Continue", damage("zelvanecnc1.ini", true)},
    };
    ASSERT_FALSE(UIStyleManager) << "the program has no style before its main window";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TArguments arguments(MachineArguments());
        const QString machine = FirstStart();
        ASSERT_FALSE(machine.isEmpty());
        c.Damage(machine);
        zctest::TRealDialogs real;
        TStartWindowLook look(QLatin1String(c.Answer));
        CNCMainInit();
        const bool started = CNCManager != nullptr;
        CNCMainDone();
        ReleaseInstanceLock();
        EXPECT_TRUE(started);
        EXPECT_EQ(look.Title(), QLatin1String(c.Title));
        EXPECT_TRUE(look.Answered());
        EXPECT_TRUE(look.Findings().isEmpty()) << look.Findings().toStdString();
    }
}

// Without a 1920 x 1080 monitor (none at the index asked for) the main window says so and
// the program ends.
TEST(StartWindows, WithoutAFullHDMonitorTheMessageIsReadable) {
    ASSERT_FALSE(UIStyleManager) << "the program has no style before its main window";
    TArguments arguments(MachineArguments() << QStringLiteral("/use_monitor=1"));
    {
        zctest::TDialogSeam quiet;
        CNCMainInit();
    }
    ASSERT_TRUE(CNCManager);
    // As the program's entry makes them before its main window.
    CNCManager->UpdateTimerTick();
    zctest::SetDesktopManagerStepsOf(*CNCManager);
    auto images = std::make_unique<TSVGImagesRepository>();
    auto retranslate = std::make_unique<TGNURetranslateManager>();
    auto parking = std::make_unique<TUIButtonsManagerPurgatoryManager>();
    auto dimmer = std::make_unique<TApplicationDimmer>();
    // Program settings of an earlier run: the main window has no notice of its own to show.
    const IMementoPtr root = CreateMemento(QLatin1String(kProgramSettingsRootName));
    root->PutString(QStringLiteral("version"), QLatin1String(kProgramSettingsFileVersion));
    ASSERT_TRUE(CNCManager->ProgramSettings()->SaveToMemento(root));
    ASSERT_TRUE(SaveMementoToFile(root, TDesktopView::SettingsFileName(*CNCManager)));
    {
        zctest::TRealDialogs real;
        TStartWindowLook look(QStringLiteral("OK"));
        TDesktopView view(*CNCManager);
        EXPECT_FALSE(view.MonitorFound());
        EXPECT_EQ(look.Title(), QStringLiteral("Important Message"));
        EXPECT_TRUE(look.Answered());
        EXPECT_TRUE(look.Findings().isEmpty()) << look.Findings().toStdString();
    }
    UIStyleManager.reset();
    dimmer.reset();
    parking.reset();
    retranslate.reset();
    images.reset();
    SetDesktopManagerSteps({});
    CNCMainDone();
    ReleaseInstanceLock();
}
