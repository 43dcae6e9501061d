// The "Board Firmware Manager" window: the list of packages, the change log as plain
// text, the action states while idle and while a download runs (against the
// in-process emulator), the question before a download over an open link, and delete.

#include "osFirmwareManagerView.h"

#include "FirmwareTestSupport.h"
#include "LinkTestSupport.h"
#include "osBlinkText.h"
#include "osClock.h"
#include "osDialogUtils.h"
#include "osInstallationSettings.h"
#include "osStyledWidgets.h"
#include "osTargetKavroAccess.h"

#include "ZcDialogSeam.h"
#include "ZcShippedStyle.h"
#include "ZcTestEnv.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <zip.h>

// Lets gtest print a QString as quoted text in its failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The package password that SetUp writes into the installation settings. Packages zipped with it
// are listed and others are not.
const QString kPassword = QStringLiteral("fm-View#Pass-03z");

// Describes one firmware package. Info becomes the attributes of update.xml's info element, and
// Rtf is the change log stored as update.rtf, the file the update_rtf attribute names.
struct TPackage {
    std::map<std::string, std::string> Info{{"interface_level", "12"}, {"version", "1"},
                                            {"release", "20"},         {"beta", "0"},
                                            {"cpu_id", "52"},          {"customer_id", "0"},
                                            {"serial_number", "0"},    {"project_id", "ZelvaneCNC-1"},
                                            {"product_name", "Board"}, {"update_rtf", "update.rtf"}};
    QByteArray Rtf = "{\\rtf1\\ansi x\\par}";

    // Returns the package itself so calls chain, as in Set("product_name", "Alpha").Set("release",
    // "3").
    TPackage& Set(const char* key, const char* value) {
        Info[key] = value;
        return *this;
    }
    // Builds the zip entries. update.xml carries each Info key as an attribute, in std::map's
    // sorted key order, plus one hardware element naming three files. Those three follow as filler
    // of 300, 100 and 50 bytes.
    std::vector<std::pair<std::string, QByteArray>> Entries() const {
        QByteArray xml = "<?xml version=\"1.0\"?>\n<firmware_update version=\"3\"><info";
        // Values go in unescaped, so each must already be valid attribute text.
        for (const auto& [k, v] : Info)
            xml += " " + QByteArray(k.c_str()) + "=\"" + QByteArray(v.c_str()) + "\"";
        xml += "><hardware id=\"1\" update_bin=\"app.bin\" update_frw=\"os.frw\" update_pld=\"logic.pld\"/>"
               "</info></firmware_update>";
        return {{"update.xml", xml},
                {"update.rtf", Rtf},
                {"app.bin", QByteArray(300, 'A')},
                {"os.frw", QByteArray(100, 'O')},
                {"logic.pld", QByteArray(50, 'P')}};
    }
};

// Zips a TPackage. The password defaults to the one the fixture installs; passing another gives a
// package the view does not list.
void WriteZip(const QString& fileName, const TPackage& package, const QString& password = kPassword) {
    WriteZip(fileName, package.Entries(), password);
}

// Fixture on BoardTest. SetUp saves the installation settings, installs ones holding kPassword,
// and points the view's context at a fresh firmware folder. TearDown destroys the view before the
// access, then puts the saved settings back.
class FirmwareManagerViewTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        FSettingsBefore = CurrentInstallationSettings();
        TInstallationSettings settings;
        // Parsing must succeed or the test stops, because every listing depends on this password.
        ASSERT_TRUE(settings.ParseText(QStringLiteral("[firmware]\npackage_password=") + kPassword + "\n"));
        SetCurrentInstallationSettings(settings);
        Folder = zctest::MakeSubDir(QStringLiteral("firmware"));
        Context.FirmwarePath = Folder;
        Context.SettingsBackupFileName = zctest::DataDir() + QStringLiteral("/settings-last-update.xml");
        // The download goes to the local address; Open points its port at the test server.
        Context.ResourceIP = [] { return QStringLiteral("127.0.0.1"); };
    }
    void TearDown() override {
        // The view goes first because the context's functions capture this and read Access.
        View.reset();
        Access.reset();
        SetCurrentInstallationSettings(FSettingsBefore);
        BoardTest::TearDown();
    }

    // Each call builds a new view from the current Context, so fields set before Open take effect,
    // as PreRelease is in the last test. The download port and a transfer folder are set before
    // the view is shown.
    void Open() {
        View = std::make_unique<TFirmwareManagerView>(Context);
        View->FirmwareManager().SetDownloadPort(server->Port());
        View->FirmwareManager().SetTemporaryFolder(zctest::MakeSubDir(QStringLiteral("transfer")));
        View->show();
    }
    // The polling thread's shared connection, connected to the emulator.
    void OpenSharedConnection() {
        // Called before Open, so the view is built with the context functions set below.
        Access = std::make_unique<TTargetKavroAccess>();
        ASSERT_NO_FATAL_FAILURE(ConnectWithSymbols(*Access));
        ASSERT_EQ(Access->ConnectionState(), cncs_Connected);
        // A link put in error by a test stays so: the polling thread would otherwise
        // check it back to connected while the test looks.
        Access->Thread()->SetConnectionErrorRecovery(false);
        // What the run's manager gives the window: the shared link's state and its close.
        Context.ConnectionState = [this] { return Access->ConnectionState(); };
        // Disconnect holds the board lock while closing, as every other use of the shared link
        // here does.
        Context.Disconnect = [this] {
            const TBoardLockGuard target(*Access);
            target->Disconnect();
        };
    }

    // Finds a child by object name. A missing child records a failure that names it.
    template <typename T> T* Child(const char* name) {
        T* child = View->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QAction* Action(const char* name) { return Child<QAction>(name); }
    QTableWidget* Grid() { return Child<QTableWidget>("FirmwaresGrid"); }
    // Returns one column's texts, with an empty string for a row without an item. An empty list
    // therefore reads as a single empty string, since the grid keeps one row.
    QStringList Column(int column) {
        QStringList texts;
        for (int r = 0; r < Grid()->rowCount(); ++r)
            texts << (Grid()->item(r, column) ? Grid()->item(r, column)->text() : QString());
        return texts;
    }
    // Enabled states of Download, Scan, Upload, Delete, and of Exit, and Stop shown.
    std::vector<bool> States() {
        // UpdateControls runs first so the states match the latest change and not an earlier
        // refresh.
        View->UpdateControls();
        return {
            Action("DownloadFirmwareAction")->isEnabled(), Action("ScanFirmwareFolderAction")->isEnabled(),
            Action("UploadFirmwareAction")->isEnabled(),   Action("DeleteFirmwareAction")->isEnabled(),
            Child<QPushButton>("ExitButton")->isEnabled(), Child<QPushButton>("Stop")->isVisible()};
    }
    QString LastLogLine() {
        const QStringList lines = View->DownloadLogLines();
        return lines.isEmpty() ? QString() : lines.last();
    }

    QString Folder;
    TFirmwareManagerViewContext Context;
    std::unique_ptr<TTargetKavroAccess> Access;
    std::unique_ptr<TFirmwareManagerView> View;

private:
    TInstallationSettings FSettingsBefore;
};

// The order follows States(). With a package, Download, Scan, Delete and Exit are enabled, and
// Upload is off in both idle sets. An empty list leaves only Scan and Exit. Busy turns all five
// off and shows Stop.
const std::vector<bool> kIdleWithPackage{true, true, false, true, true, false};
const std::vector<bool> kIdleEmpty{false, true, false, false, true, false};
const std::vector<bool> kBusy{false, false, false, false, false, true};

// Three packages: Alpha at release 3, Beta at release 7 with beta 2, and Alpha again zipped with
// another password. Columns 0 to 2 hold product, version and release, so the tooltip's "1.7.2" is
// version, release and beta.
TEST_F(FirmwareManagerViewTest, ListBetaMarksAndPlainChangelog) {
    TPackage normal;
    normal.Set("product_name", "Alpha").Set("release", "3");
    normal.Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                 "\\f0\\fs20 Fixes the \\b jog\\b0  speed.\\par\n{\\*\\generator Writer;}Second line\\par}";
    WriteZip(Folder + "/alpha.zip", normal);
    TPackage beta;
    beta.Set("product_name", "Beta").Set("release", "7").Set("beta", "2");
    beta.Rtf = "{\\rtf1 Beta notes\\par}";
    WriteZip(Folder + "/beta.zip", beta);
    WriteZip(Folder + "/other-password.zip", normal, QStringLiteral("another-password"));
    Open();

    // Newest release first; the package with another password is not listed.
    EXPECT_EQ(Column(0), QStringList({"Beta", "Alpha"}));
    EXPECT_EQ(Column(1), QStringList({"1", "1"}));
    EXPECT_EQ(Column(2), QStringList({"7", "3"}));
    EXPECT_EQ(Grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Product ID"));
    // Beta rows are blue, the others black.
    EXPECT_EQ(Grid()->item(0, 0)->foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(Grid()->item(0, 0)->toolTip(), QStringLiteral(" This is a BETA firmware: 1.7.2 "));
    EXPECT_EQ(Grid()->item(1, 0)->foreground().color(), QColor(0, 0, 0));
    EXPECT_TRUE(Grid()->item(1, 0)->toolTip().isEmpty());
    EXPECT_TRUE(Child<QLabel>("HaveBetaLabel")->isVisible());
    EXPECT_EQ(States(), kIdleWithPackage);

    auto* changelog = Child<QPlainTextEdit>("Changelog");
    EXPECT_TRUE(changelog->isReadOnly());
    EXPECT_EQ(changelog->toPlainText().trimmed(), QStringLiteral("Beta notes"));
    // Selecting row 1 loads Alpha's change log, reduced to plain text.
    Grid()->setCurrentCell(1, 0);
    EXPECT_EQ(View->SelectedNodeIndex(), 1);
    // Control words, the font and colour tables and "\*" groups are gone.
    EXPECT_EQ(changelog->toPlainText().trimmed(), QStringLiteral("Fixes the jog speed.\nSecond line"));

    // Without a beta package the hint goes.
    ASSERT_TRUE(QFile::remove(Folder + "/beta.zip"));
    // The rescan rebuilds the list from what the folder now holds.
    Action("ScanFirmwareFolderAction")->trigger();
    EXPECT_EQ(Column(0), QStringList({"Alpha"}));
    EXPECT_FALSE(Child<QLabel>("HaveBetaLabel")->isVisible());
}

// The tool bar's pictures, Stop and Exit are pressed by a finger.
TEST_F(FirmwareManagerViewTest, ItsButtonsAreTouchSized) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
    // An empty text means the check reported no button as too small.
    EXPECT_EQ(zctest::SmallButtons(View.get()), "");
    // Stop shows only while a download runs.
    const QSize stop = Child<QPushButton>("Stop")->minimumSize();
    EXPECT_GE(stop.width(), kTouchButtonWidth);
    EXPECT_GE(stop.height(), kTouchButtonHeight);
}

// The window in the theme's colours; its list, the download log and the progress picture's
// panel white in every theme, the names black and the beta ones blue on it, the selected row
// light blue while idle.
TEST_F(FirmwareManagerViewTest, ItsListAndLogAreWhiteInEveryTheme) {
    TPackage normal;
    normal.Set("product_name", "Alpha").Set("release", "3");
    WriteZip(Folder + "/alpha.zip", normal);
    TPackage beta;
    beta.Set("product_name", "Beta").Set("release", "7").Set("beta", "2");
    WriteZip(Folder + "/beta.zip", beta);
    // The view is rebuilt for each loaded style and reset at the end of each pass, so the next
    // Open builds it under the new style.
    zctest::TStyleScope style;
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
        EXPECT_EQ(View->palette().color(QPalette::Window),
                  ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
        ASSERT_EQ(Column(0), QStringList({"Beta", "Alpha"}));
        EXPECT_EQ(zctest::DominantColor(Grid()->viewport()->grab().toImage()), QColor(Qt::white));
        EXPECT_EQ(Grid()->item(0, 0)->foreground().color(), QColor(0, 0, 255));
        EXPECT_EQ(Grid()->item(1, 0)->foreground().color(), QColor(0, 0, 0));
        // The selection colours are fixed too and are checked through the grid's palette.
        EXPECT_EQ(Grid()->palette().color(QPalette::Highlight), QColor(0xB6, 0xCA, 0xEA));
        EXPECT_EQ(Grid()->palette().color(QPalette::HighlightedText), QColor(Qt::black));
        for (const char* white : {"DownloadLog", "AnimationPanel"})
            EXPECT_EQ(zctest::DominantColor(Child<QWidget>(white)->grab().toImage()), QColor(Qt::white))
                << white;
        View.reset();
    }
}

TEST_F(FirmwareManagerViewTest, ActionStatesIdleAndBusy) {
    Open();
    // Nothing to list: only the rescan works.
    EXPECT_EQ(States(), kIdleEmpty);
    // With no package the grid keeps one empty placeholder row and stays disabled, and so does the
    // change log.
    EXPECT_FALSE(Grid()->isEnabled());
    EXPECT_EQ(Grid()->rowCount(), 1);
    EXPECT_FALSE(Child<QPlainTextEdit>("Changelog")->isEnabled());

    WriteZip(Folder + "/board.zip", TPackage());
    Action("ScanFirmwareFolderAction")->trigger();
    EXPECT_EQ(Column(0), QStringList({"Board"}));
    EXPECT_EQ(States(), kIdleWithPackage);
    EXPECT_TRUE(Child<QFrame>("ChangelogPanel")->isVisible());
    EXPECT_FALSE(Child<QFrame>("DownloadPanel")->isVisible());

    // The run stops at its first wait, which only our clock ends.
    UseManualClock();
    const int connectionsBefore = server->ConnectionCount();
    Action("DownloadFirmwareAction")->trigger();
    EXPECT_EQ(States(), kBusy); // at once, before the run's thread has taken a step
    EXPECT_TRUE(View->DownloadingFirmware());
    EXPECT_TRUE(Child<QFrame>("DownloadPanel")->isVisible());
    EXPECT_FALSE(Child<QFrame>("ChangelogPanel")->isVisible());
    // WaitingUntil turns non-negative once the run's thread reaches a wait. Only then are the
    // phase, the new server connection and the log line checked.
    ASSERT_TRUE(zctest::WaitUntil([&] { return View->FirmwareManager().WaitingUntil() >= 0; }));
    EXPECT_EQ(View->FirmwareManager().Phase(), dwlp_Connecting);
    EXPECT_EQ(server->ConnectionCount(), connectionsBefore + 1);
    EXPECT_EQ(States(), kBusy);
    EXPECT_TRUE(LastLogLine().startsWith(QStringLiteral("Get connection with CNC Board: ")))
        << LastLogLine().toStdString();

    // The progress picture turns with the window's timer.
    EXPECT_TRUE(Child<QWidget>("AnimationPanel")->isVisible());
    // The first tick starts the picture at some step, and each later tick moves it on by one
    // modulo AnimationPictureCount. If the count were 8 and the start step 2, the ticks would read
    // 3 through 7, then 0, 1, 2.
    View->PhaseTimerTimer();
    const int step = View->AnimationStep();
    ASSERT_GE(step, 0);
    for (int i = 1; i <= TFirmwareManagerView::AnimationPictureCount; ++i) {
        View->PhaseTimerTimer();
        EXPECT_EQ(View->AnimationStep(), (step + i) % TFirmwareManagerView::AnimationPictureCount);
    }

    // Neither Escape, the close box, a second start by double-click, nor selecting a row end or
    // hide the run.
    QTest::keyClick(View.get(), Qt::Key_Escape);
    EXPECT_TRUE(View->isVisible());
    // close returns false because closing is refused while the run goes on.
    EXPECT_FALSE(View->close()); // nor the close box
    EXPECT_TRUE(View->isVisible());
    // Double-click and select go straight to the view's handlers. The connection count staying at
    // one more than before shows that no second download began.
    View->FirmwaresGridDblClickCell(0);
    View->FirmwaresGridSelectCell(0);
    EXPECT_EQ(server->ConnectionCount(), connectionsBefore + 1);
    EXPECT_EQ(States(), kBusy);
    EXPECT_TRUE(Child<QFrame>("DownloadPanel")->isVisible());

    // The click ends the run at once: right after it the phase is dwlp_Finished and the idle
    // states are back.
    QTest::mouseClick(Child<QPushButton>("Stop"), Qt::LeftButton);
    EXPECT_EQ(View->FirmwareManager().Phase(), dwlp_Finished);
    EXPECT_EQ(States(), kIdleWithPackage);
    EXPECT_TRUE(LastLogLine().contains(QStringLiteral("Download firmware stopped by user !")));
    // The stored line keeps its <BLINK> tag, while the shown log has only the message and a
    // TBlinkText blinks.
    EXPECT_TRUE(LastLogLine().contains(QStringLiteral("<BLINK>")));
    EXPECT_TRUE(Child<QTextBrowser>("DownloadLog")
                    ->toPlainText()
                    .contains(QStringLiteral("Download firmware stopped by user !")));
    EXPECT_TRUE(View->findChild<TBlinkText*>()->IsBlinking());
    EXPECT_FALSE(Child<QWidget>("AnimationPanel")->isVisible());
    // After the stop, a timer tick sets the animation step to -1.
    View->PhaseTimerTimer();
    EXPECT_EQ(View->AnimationStep(), -1);
    // The log stays until a row is selected while idle.
    EXPECT_TRUE(Child<QFrame>("DownloadPanel")->isVisible());
    // Selecting a row while idle swaps the download panel back for the change log.
    View->FirmwaresGridSelectCell(0);
    EXPECT_TRUE(Child<QFrame>("ChangelogPanel")->isVisible());
    EXPECT_FALSE(Child<QFrame>("DownloadPanel")->isVisible());
    // Escape closes the idle window.
    QTest::keyClick(View.get(), Qt::Key_Escape);
    EXPECT_FALSE(View->isVisible());
    // Escape on the idle window rejects the dialog.
    EXPECT_EQ(View->result(), QDialog::Rejected);
}

// Runs on one shared link twice, once healthy and once in error. Abort must leave the link as it
// was; Continue must disconnect it and start the download.
TEST_F(FirmwareManagerViewTest, ConnectionAlreadyActiveAskedAndAbortLeavesTheLink) {
    WriteZip(Folder + "/board.zip", TPackage());
    OpenSharedConnection();
    struct Case {
        const char* name;
        bool linkInError;
    } cases[] = {{"connected", false}, {"link in error", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.linkInError) {
            {
                TBoardLockGuard target(*Access);
                int32_t value = 0;
                EXPECT_NE(target->GetValue(jsyt_Simple, value, {QStringLiteral("NO.Such")}), 0);
            }
        }
        const TConnectionState before = Access->ConnectionState();
        ASSERT_EQ(before, c.linkInError ? cncs_Error : cncs_Connected);
        Open();
        // Read after Open so that only connections made by the download count.
        const int connections = server->ConnectionCount();
        {
            zctest::TDialogSeam seam;
            // The seam answers the titled dialog with the given result and records what was asked.
            // First result plus one is the second button, Abort.
            seam.Expect(TaskDialogFirstButtonResult + 1,
                        QStringLiteral("Connection already active")); // Abort
            Action("DownloadFirmwareAction")->trigger();
            ASSERT_EQ(seam.Asked().size(), 1u);
            const TDialogRequest asked = seam.Asked()[0];
            EXPECT_EQ(asked.Instruction, QStringLiteral("Select desired option:"));
            EXPECT_EQ(asked.Content,
                      QStringLiteral(
                          "Found an already active connection with a CNC Board which need to be closed."));
            EXPECT_EQ(asked.Details,
                      QStringLiteral("To update the CNC Board firmware is necessary to close the active "
                                     "connection and open a new one\n\nContinue: Closes active "
                                     "connection to opens a new one.\nAbort: Stop download firmware "
                                     "procedure."));
            EXPECT_EQ(asked.Buttons, QStringList({"Continue", "Abort"}));
            EXPECT_EQ(asked.Icon, tiQuestion);
        }
        // Untouched: same state, still talking to the board, nothing started.
        EXPECT_EQ(Access->ConnectionState(), before);
        EXPECT_EQ(server->ConnectionCount(), connections);
        {
            {
                // A successful read of TEST.A shows the link still answers the board after Abort,
                // in both cases.
                TBoardLockGuard target(*Access);
                int32_t value = 0;
                EXPECT_EQ(target->GetValue(jsyt_Simple, value, {QStringLiteral("TEST.A")}), 0);
            }
        }
        EXPECT_EQ(View->FirmwareManager().Phase(), dwlp_None);
        EXPECT_FALSE(View->DownloadingFirmware());
        EXPECT_TRUE(View->DownloadLogLines().isEmpty());
        EXPECT_EQ(States(), kIdleWithPackage);

        // "Continue" closes the shared link and starts the download.
        UseManualClock();
        {
            zctest::TDialogSeam seam;
            // The first button's result is Continue.
            seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Connection already active"));
            Action("DownloadFirmwareAction")->trigger();
        }
        EXPECT_EQ(Access->ConnectionState(), cncs_Disconnected);
        EXPECT_TRUE(View->DownloadingFirmware());
        EXPECT_EQ(States(), kBusy);
        ASSERT_TRUE(zctest::WaitUntil([&] { return View->FirmwareManager().WaitingUntil() >= 0; }));
        // StopClick ends the run so the view can be reset and the real clock restored before the
        // next case.
        View->StopClick();
        EXPECT_EQ(States(), kIdleWithPackage);
        View.reset();
        UseRealClock();

        // Connected again for the next case.
        {
            TBoardLockGuard target(*Access);
            // Connects the shared link again, out of whatever state the case left it in.
            target->Connect();
        }
        ASSERT_EQ(Access->ConnectionState(), cncs_Connected);
    }
}

// Two packages, with release 9 listed first. Row 1, Second, is selected before the delete.
TEST_F(FirmwareManagerViewTest, DeleteAsksAndRescans) {
    TPackage first;
    first.Set("product_name", "First").Set("release", "9");
    WriteZip(Folder + "/first.zip", first);
    TPackage second;
    second.Set("product_name", "Second").Set("release", "4");
    WriteZip(Folder + "/second.zip", second);
    Open();
    ASSERT_EQ(Column(0), QStringList({"First", "Second"}));
    Grid()->setCurrentCell(1, 0);

    {
        zctest::TDialogSeam seam;
        // Exit keeps the file and leaves the list as it was.
        seam.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Delete Firmware")); // "Exit"
        Action("DeleteFirmwareAction")->trigger();
        ASSERT_EQ(seam.Asked().size(), 1u);
        EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("Delete selected firmware from list."));
        EXPECT_EQ(seam.Asked()[0].Buttons, QStringList({"Delete", "Exit"}));
        EXPECT_TRUE(seam.Asked()[0].Details.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(Folder + "/second.zip"));
    EXPECT_EQ(Column(0), QStringList({"First", "Second"}));

    // A package dropped into the folder meanwhile shows up with the rescan.
    TPackage third;
    third.Set("product_name", "Third").Set("release", "6");
    // Third is written before the confirmed delete, so the rescan after the delete lists it.
    // Sorted by release, that gives First (9) and then Third (6).
    WriteZip(Folder + "/third.zip", third);
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Delete Firmware"));
        Action("DeleteFirmwareAction")->trigger();
    }
    EXPECT_FALSE(QFile::exists(Folder + "/second.zip"));
    EXPECT_TRUE(QFile::exists(Folder + "/first.zip"));
    EXPECT_EQ(Column(0), QStringList({"First", "Third"}));
    EXPECT_EQ(States(), kIdleWithPackage);

    // Deleting the last packages leaves an empty, disabled list.
    for (int i = 0; i < 2; ++i) {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Delete Firmware"));
        Action("DeleteFirmwareAction")->trigger();
    }
    EXPECT_EQ(Column(0), QStringList({QString()}));
    EXPECT_EQ(States(), kIdleEmpty);
    EXPECT_TRUE(Child<QPlainTextEdit>("Changelog")->toPlainText().isEmpty());
}

TEST_F(FirmwareManagerViewTest, DownloadLogLines) {
    // A true second argument replaces the last line instead of adding one. Here Step "working" is
    // added and then replaced by Step "OK". Next is added and then replaced by the same text. The
    // result is two lines, each ending in <BR>.
    Open();
    View->DownloadPhase(QStringLiteral("Step: <FONT color=\"#FF8040\">working</FONT>"), false);
    View->DownloadPhase(QStringLiteral("Step: <FONT color=\"#0000FF\">OK</FONT>"), true);
    View->DownloadPhase(QStringLiteral("Next: <FONT color=\"#FF8040\">working</FONT>"), false);
    View->DownloadPhase(QStringLiteral("Next: <FONT color=\"#FF8040\">working</FONT>"), true);
    EXPECT_EQ(View->DownloadLogLines(),
              QStringList({QStringLiteral("Step: <FONT color=\"#0000FF\">OK</FONT><BR>"),
                           QStringLiteral("Next: <FONT color=\"#FF8040\">working</FONT><BR>")}));
    // An empty phase and the final message are each added, giving four lines.
    View->DownloadPhase(QString(), false);
    View->DownloadPhase(
        QStringLiteral("<FONT color=\"#0000FF\"><B><BLINK>Update firmware accomplished !</BLINK></B></FONT>"),
        false);
    EXPECT_EQ(View->DownloadLogLines().size(), 4);
    // The shown log is the stored lines rendered as HTML, so their tags are gone. BLINK does not
    // appear as text; blinking is done by a TBlinkText instead.
    const QString shown = Child<QTextBrowser>("DownloadLog")->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Step: OK"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Update firmware accomplished !"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("BLINK")));
    EXPECT_TRUE(View->findChild<TBlinkText*>()->IsBlinking());
}

} // namespace

// The build's pre-release flag reaches the download (it decides whether a parameter the
// board lacks is skipped when the set is saved).
TEST_F(FirmwareManagerViewTest, PreReleaseFlagReachesTheDownload) {
    // Each value of Context.PreRelease goes into a freshly built view and must reach its
    // FirmwareManager. The view is reset after each pass.
    for (const bool preRelease : {false, true}) {
        Context.PreRelease = preRelease;
        Open();
        EXPECT_EQ(View->FirmwareManager().PreRelease(), preRelease);
        View.reset();
    }
}
