// The program update through the real widgets: the desktop with its update manager, the
// board emulator and an HTTP fixture serving a signed update, all in process on loopback.
// The background check finds the newer version and the menu's button shows; the button
// asks about the open link; the wizard is walked page by page to "Restart"; the files are
// replaced and the old ones kept until a stand-in for the new program confirms.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osIUpdateManager.h"
#include "osMainMenuFrame.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osUpdateManager.h"
#include "osWebUpdateWizardView.h"
#include "UpdateFixture.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <functional>

namespace {

// What the wizard showed on its way, read from its widgets.
struct TWizardTrip {
    QString VersionText;
    QString ControlCaption;
    QString WhatsNew;
    QString Eula;
    // Starts true so that the later EXPECT_FALSE passes only if step 3 really read a disabled Next
    // button before accepting the agreement.
    bool EulaNextBeforeAccept = true;
    QStringList Lines;
    // Both progress fields stay at -1 until the Completed page is read. A trip that never got
    // there fails the comparison with the maximum.
    int TotalValue = -1;
    int TotalMaximum = -1;
    QString RestartCaption;
    // Holds the program file as read while the Completed page shows, before Restart is tapped.
    // This proves the files were already replaced by then.
    QByteArray ProgramAtCompletion;
    // Counts the pages passed. Each case raises it only after its tap succeeds, so 6 means the
    // Restart tap went through.
    int Steps = 0;
};

class UpdateRoadTest : public DesktopRoadTest {
public:
    // The base SetUp may fail fatally. Returning at once keeps the rest from running on a
    // half-made desktop.
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        TProgramSettings& settings = UseTheTestBoard();
        // With the automatic check on, the desktop arms the background look for a newer version
        // when it is shown.
        settings.AutoUpdateCheck = true;

        // The old program and data file live in their own folder. The installer replaces them
        // there and must keep them aside until confirmation.
        programFolder = zctest::MakeSubDir(QStringLiteral("program"));
        zctest::WriteFileBytes(programFolder + QStringLiteral("/bin/zelvanecnc"), "old program");
        zctest::WriteFileBytes(programFolder + QStringLiteral("/share/a.txt"), "old a");
        publication.Control.WhatsNew = QStringLiteral("Faster jogging.");
        publication.Control.Eula = QStringLiteral("Use at your own risk.");
        // Only the program is added with the third argument true. After the install the test
        // expects exactly that file to be executable.
        publication.AddFile(QStringLiteral("bin/zelvanecnc"), newProgram, true);
        publication.AddFile(QStringLiteral("share/a.txt"), "new a");
        // Publishes the signed update under /upd. The test later counts requests such as "GET
        // /upd/zelvane.inf" and "GET /upd/files/share/a.txt".
        publication.Serve(http, QStringLiteral("/upd"));

        // As the program's entry makes it, with the test's key and folder.
        SetUpdateManagerFactory([this]() -> std::unique_ptr<IUpdateManager> {
            // The manager is built the way the program builds it, but on the test's folder and on
            // the fixture's loopback address.
            auto m = MakeConfiguredUpdateManager(programFolder, http.BaseUrl() + QStringLiteral("/upd"));
            // The publication's own key, so the signature of the served update checks out.
            m->Engine().SetPublicKey(publication.PublicKey);
            // Instead of restarting the process, a restart only raises the counter. The test
            // expects exactly one.
            m->Engine().SetRestartRequest([this] { ++restartRequests; });
            // The desktop receives the unique_ptr. This raw pointer is only good while that
            // desktop lives.
            updates = m.get();
            return m;
        });
        // The working directory is saved here and restored in TearDown, so a change made during
        // the test does not carry into later tests.
        savedCurrent = QDir::currentPath();
    }
    void TearDown() override {
        DesktopRoadTest::TearDown();
        // The factory is cleared after the desktop is torn down, because its lambda captures this
        // fixture and must not outlive it.
        SetUpdateManagerFactory(nullptr);
        QDir::setCurrent(savedCurrent);
    }

    // Joins the program folder and a relative name, e.g. "bin/zelvanecnc" gives programFolder +
    // "/bin/zelvanecnc".
    QString Program(const char* Name) const { return programFolder + QLatin1Char('/') + QLatin1String(Name); }

    // Walks the modal wizard from a timer while the button's handler waits in it.
    void DriveWizard(TWizardTrip& Trip) {
        // The update button's handler runs the wizard modally and does not return until it closes.
        // So the test drives the pages from a timer that fires inside that modal loop, every 10
        // ms. The timer is parented to the window and goes with it.
        auto* driver = new QTimer(window.get());
        driver->setInterval(10);
        QObject::connect(driver, &QTimer::timeout, driver, [this, driver, &Trip] {
            // Ticks before the wizard is shown, or after it is hidden, do nothing.
            auto* view = qobject_cast<TWebUpdateWizardView*>(QApplication::activeModalWidget());
            if (!view || !view->isVisible())
                return;
            // Reads the stack's current index as a wizard page. This relies on the stack order
            // matching TWizardPage.
            auto page = [&] { return static_cast<TWizardPage>(view->Pages()->currentIndex()); };
            auto memo = [&] { return view->Pages()->currentWidget()->findChild<QPlainTextEdit*>(); };
            // Each case returns without advancing while its page is not yet current or its button
            // still disabled, so a slow page is simply retried on the next tick. A fatal failure
            // inside ASSERT_NO_FATAL_FAILURE leaves the lambda before ++Trip.Steps, and the test's
            // check for 6 steps reports it.
            switch (Trip.Steps) {
            case 0:
                if (page() != wzpWelcome || !view->StartButton()->isEnabled())
                    return;
                ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->StartButton()));
                break;
            case 1:
                if (page() != wzpVersion || !view->ControlButton()->isEnabled())
                    return;
                Trip.VersionText = view->VersionInfoLabel()->text();
                Trip.ControlCaption = view->ControlButton()->text();
                ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->ControlButton()));
                break;
            case 2:
                if (page() != wzpWhatsNew || !view->NewButton()->isEnabled())
                    return;
                Trip.WhatsNew = memo()->toPlainText();
                ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->NewButton()));
                break;
            case 3:
                if (page() != wzpEula)
                    return;
                Trip.Eula = memo()->toPlainText();
                // Read before the accept radio is tapped, to show Next is held back until the
                // agreement is accepted.
                Trip.EulaNextBeforeAccept = view->EULAButton()->isEnabled();
                ASSERT_NO_FATAL_FAILURE(zctest::TapRadio(view->RAccept()));
                // If Next is still disabled after accepting, the next tick taps the radio again.
                if (!view->EULAButton()->isEnabled())
                    return;
                ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->EULAButton()));
                break;
            case 4:
                if (page() != wzpFiles || !view->FilesButton()->isEnabled())
                    return;
                // Builds one line per listed file with its tick, e.g. "share/a.txt [x]".
                for (int i = 0; i < view->CheckListBox1()->count(); ++i) {
                    const QListWidgetItem* item = view->CheckListBox1()->item(i);
                    Trip.Lines << item->text() + (item->checkState() == Qt::Checked ? QStringLiteral(" [x]")
                                                                                    : QStringLiteral(" [ ]"));
                }
                ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->FilesButton()));
                break;
            case 5:
                if (page() != wzpCompleted || !view->RestartButton()->isEnabled())
                    return;
                Trip.TotalValue = view->TotalProgress()->value();
                Trip.TotalMaximum = view->TotalProgress()->maximum();
                Trip.RestartCaption = view->RestartButton()->text();
                Trip.ProgramAtCompletion = zctest::ReadFileBytes(Program("bin/zelvanecnc"));
                // Stopped before the tap, because Restart closes the wizard and ends the handler's
                // wait. No further tick is wanted.
                driver->stop();
                ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->RestartButton()));
                break;
            default:
                return;
            }
            ++Trip.Steps;
        });
        driver->start();
    }

    zctest::THttpFixture http;
    zctest::TUpdatePublication publication;
    QString programFolder;
    QString savedCurrent;
    TUpdateManager* updates = nullptr;
    // Incremented by the restart request installed in the factory.
    int restartRequests = 0;
    // Large enough for the progress bars, which count in KiB.
    const QByteArray newProgram = QByteArray("new program") + QByteArray(48 * 1024, 'x');
};

TEST_F(UpdateRoadTest, NewVersionFoundInstalledAndKeptOldFilesUntilConfirmed) {
    ASSERT_NO_FATAL_FAILURE(
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_SettingsProgram}));
    ASSERT_TRUE(updates) << "the desktop makes its update manager through the factory";
    TMainMenuFrame* menu = frame->MainMenuFrame();
    ASSERT_TRUE(menu);

    // The background check: armed at the show, first look 5 s later on the program clock.
    TurnTheLoop();
    EXPECT_FALSE(menu->UpdateProgramAction()->isVisible());
    EXPECT_TRUE(http.Requests().isEmpty());
    // Nothing is fetched before the manual clock passes the first-check delay. After it the check
    // runs and the menu button appears.
    AdvanceManualClock(TUpdateManager::FirstCheckDelayMs);
    // On a timeout the message lists every request the fixture saw, joined by "|".
    ASSERT_TRUE(zctest::WaitUntil([&] { return menu->UpdateProgramButton()->isVisible(); }, 20000))
        << qPrintable(http.Requests().join(QLatin1Char('|')));
    EXPECT_TRUE(updates->HasUpdate());
    EXPECT_TRUE(menu->UpdateProgramAction()->isEnabled());
    // One look at the version file, not repeated while the button waits.
    EXPECT_EQ(http.Requests().count(QStringLiteral("GET /upd/zelvane.inf")), 1);

    // Connected, so the button asks about the link first.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    // The board must be connected and idle so that the update button asks about the open link.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
    // Makes the main window active again after the connection's dialogs, so the tap reaches the
    // menu.
    QApplication::setActiveWindow(window.get());

    const QString question = QStringLiteral("Connection with CNC Board active");
    // The seam answers the question with its first button, Continue.
    seam->Expect(TaskDialogFirstButtonResult, question); // Continue
    const size_t askedBefore = seam->Asked().size();
    TWizardTrip trip;
    // Armed before the tap, because the tap returns only after the wizard has closed.
    DriveWizard(trip);
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(menu->UpdateProgramButton()));

    // Exactly one question was asked, and answering Continue closed the link.
    ASSERT_EQ(seam->Asked().size(), askedBefore + 1);
    EXPECT_EQ(seam->Asked().back().Title, question);
    EXPECT_EQ(manager->GetConnectionState(), cncs_Disconnected);
    ASSERT_EQ(trip.Steps, 6) << "the wizard stopped before Restart";
    EXPECT_EQ(trip.VersionText, QStringLiteral("New version found :\nCurrent version : %1\nNew version : "
                                               "99.0.0\n\nA better program")
                                    .arg(ProgramVersionText()));
    EXPECT_EQ(trip.ControlCaption, QStringLiteral("Get update"));
    EXPECT_EQ(trip.WhatsNew, QStringLiteral("Faster jogging."));
    EXPECT_EQ(trip.Eula, QStringLiteral("Use at your own risk."));
    EXPECT_FALSE(trip.EulaNextBeforeAccept) << "Next only after the agreement is accepted";
    EXPECT_EQ(trip.Lines,
              (QStringList{QStringLiteral("bin/zelvanecnc [x]"), QStringLiteral("share/a.txt [x]")}));
    EXPECT_GT(trip.TotalMaximum, 0);
    // A total bar at its maximum means every byte was counted. The maximum is above zero because
    // the program is about 48 KiB.
    EXPECT_EQ(trip.TotalValue, trip.TotalMaximum);
    EXPECT_EQ(trip.RestartCaption, QStringLiteral("Restart"));
    EXPECT_EQ(trip.ProgramAtCompletion, newProgram) << "installed before Restart is offered";
    EXPECT_EQ(restartRequests, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(http.Requests().contains(QStringLiteral("GET /upd/files/bin/zelvanecnc")));
    EXPECT_TRUE(http.Requests().contains(QStringLiteral("GET /upd/files/share/a.txt")));

    // Replaced, the old files kept beside them until the new program confirms.
    TUpdateInstaller installer(programFolder);
    EXPECT_EQ(zctest::ReadFileBytes(Program("bin/zelvanecnc")), newProgram);
    EXPECT_TRUE(QFileInfo(Program("bin/zelvanecnc")).isExecutable());
    EXPECT_EQ(zctest::ReadFileBytes(Program("share/a.txt")), QByteArray("new a"));
    // The journal records the install, and the staging folder is gone once its files are moved
    // into place.
    EXPECT_EQ(installer.JournalState(), QStringLiteral("installed"));
    EXPECT_FALSE(QDir(installer.StagingFolder()).exists());

    // The restart, with a stand-in for the new program that marks on its third look.
    int looks = 0;
    // Every pause ANDs into this, so one look without the old files turns it false for good.
    bool keptWhileWaiting = true;
    TUpdateRestartSeams seams;
    seams.Start = [] { return int64_t(4242); };
    seams.Alive = [](int64_t) { return true; };
    seams.Kill = [](int64_t) { ADD_FAILURE() << "the confirming stand-in was ended"; };
    seams.Pause = [&] {
        keptWhileWaiting =
            keptWhileWaiting &&
            zctest::ReadFileBytes(installer.PreviousFolder() + QStringLiteral("/bin/zelvanecnc")) ==
                QByteArray("old program") &&
            zctest::ReadFileBytes(installer.PreviousFolder() + QStringLiteral("/share/a.txt")) ==
                QByteArray("old a");
        if (++looks == 3)
            installer.MarkStarted();
        AdvanceManualClock(100);
    };
    // The mark made on the third look must be read as confirmation. The count of 3 shows the
    // supervisor stopped looking right after it.
    EXPECT_EQ(SuperviseUpdateRestart(installer, seams), uprrConfirmed);
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(keptWhileWaiting);
    // The new program's clean-up after its mark: the old files and the journal go.
    installer.Finish();
    // Finish removes the old files and empties the journal. No restored notice is left, since
    // nothing was rolled back.
    EXPECT_FALSE(QDir(installer.PreviousFolder()).exists());
    EXPECT_EQ(installer.JournalState(), QString());
    EXPECT_EQ(zctest::ReadFileBytes(Program("bin/zelvanecnc")), newProgram);
    EXPECT_FALSE(TakeUpdateRestoredNotice(programFolder));
}

} // namespace
