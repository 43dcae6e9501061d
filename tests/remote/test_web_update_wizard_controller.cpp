// The update wizard's decisions with a fake engine: the version texts, the rich-text
// marker, the agreement, the component lines, the hidden files, the empty list, the
// refusal on a write-protected system on every road to the download, cancel and the
// silent restart.

#include "osWebUpdateWizardController.h"
#include "ZcDialogSeam.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zctest;

namespace {

// Each override returns a public field or counts its calls, so tests set the answers and read back
// what the controller asked for. GetControlFileAsync calls Done at once. GetFileUpdatesAsync only
// stores its callbacks, so the test decides when progress and completion arrive.
class TFakeEngine : public IUpdateEngine {
public:
    // Passed unchanged to the control-file callback. The tests set nonzero values to make that
    // step fail.
    int ControlResult = 0;
    // Returned by DoVersionCheck. The VersionTexts test pairs each value it uses with the text
    // expected for it.
    int VersionCode = 11;
    QDate CurDate = QDate(2026, 12, 1);
    QDateTime NewDate = QDateTime(QDate(2027, 3, 4), QTime(0, 0));
    bool NewHasTime = false;
    QByteArray WhatsNew;
    QByteArray Eula;
    QList<TUpdateFileEntry> Files;
    // Takes effect only once UpdateActions has set Installed; see AppNeedsRestart.
    bool NeedsRestart = true;
    bool Silent = false;
    int Connections = 0;
    int ControlFetches = 0;
    int Restarts = 0;
    int Stops = 0;
    bool Installed = false;
    bool DownloadStarted = false;
    bool CancelFlag = false;
    // Kept from GetFileUpdatesAsync. Tests call Progress and DownloadDone to simulate the
    // download.
    TUpdateFileProgress Progress;
    TUpdateDone DownloadDone;
    QString Temp;

    bool IsFTP() const override { return false; }
    QString ProgramFolder() const override { return QStringLiteral("/opt/zelvanecnc"); }
    int ConnectResult = 0;
    // The comma expression counts the attempt and then returns ConnectResult.
    int StartConnection() override { return ++Connections, ConnectResult; }
    int FTPConnect() override { return 0; }
    void GetControlFileAsync(TUpdateDone Done) override {
        ++ControlFetches;
        Done(ControlResult);
    }
    int DoVersionCheck() override { return VersionCode; }
    QDate CurVersionDate() const override { return CurDate; }
    QDateTime NewVersionDate() const override { return NewDate; }
    bool NewVersionHasTime() const override { return NewHasTime; }
    QString CurVersionInfo() const override { return QStringLiteral("1.12.0.0"); }
    QString NewVersionInfo() const override { return QStringLiteral("1.13.0"); }
    QString UpdateDescription() const override { return QStringLiteral("Faster jog"); }
    int HandleActions() override { return 0; }
    QByteArray GetWhatsNewStream() const override { return WhatsNew; }
    QByteArray GetEULAStream() const override { return Eula; }
    void GetFileDetails() override {}
    void ProcessFileDetails() override {}
    QList<TUpdateFileEntry>& FileList() override { return Files; }
    qint64 TotalSize() const override { return 100; }
    qint64 CompletedSize() const override { return 0; }
    void GetFileUpdatesAsync(TUpdateFileProgress P, TUpdateDone D) override {
        DownloadStarted = true;
        Progress = std::move(P);
        DownloadDone = std::move(D);
    }
    void Cancel() override { CancelFlag = true; }
    bool Cancelled() const override { return CancelFlag; }
    int UpdateActions() override {
        // As the real engine: nothing unless the download ended well.
        Installed = !CancelFlag;
        // Returns 0 after a normal download and 1 after a cancel.
        return Installed ? 0 : 1;
    }
    void StopConnection() override { ++Stops; }
    bool AppNeedsRestart() const override { return Installed && NeedsRestart; }
    bool SilentRestart() const override { return Silent; }
    void DoRestart() override { ++Restarts; }
    QString TempDir() override { return Temp; }
    QString LastError() const override { return Error; }
    TUpdateFailure LastFailure() const override { return Failure; }
    QString Error;
    TUpdateFailure Failure;
};

// Builds a test entry. Name is "bin/" plus the description, or "bin/x" when the description is
// empty, so an entry always has a name. Every entry has Size 100.
TUpdateFileEntry File(const QString& Description, bool Mandatory = false, bool Hidden = false,
                      bool Preselect = true) {
    TUpdateFileEntry e;
    e.Name = QStringLiteral("bin/") + (Description.isEmpty() ? QStringLiteral("x") : Description);
    e.Description = Description;
    e.Mandatory = Mandatory;
    e.Hidden = Hidden;
    e.Preselect = Preselect;
    e.Size = 100;
    return e;
}

// Make builds a new controller each time it is called, replacing the last one, so loops can start
// the wizard afresh.
class WizardControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Default list: a mandatory Program entry and an optional Help entry, both preselected.
        Engine.Files = {File(QStringLiteral("Program"), true), File(QStringLiteral("Help"))};
    }
    TWebUpdateWizardController& Make() {
        TWebUpdateWizardController::TSeams seams;
        // Protected is read when the probe is called, not when the probe is made, so the flag set
        // before Start is the one that counts.
        seams.Probe = [this] {
            TWriteProtectionState s;
            s.Status = 1;
            s.CurrentEnabled = s.NextEnabled = Protected;
            return s;
        };
        seams.ShowProtected = [this](const QString& HTML) { ProtectedShown.append(HTML); };
        // Records the file name and reports success. The comma expression appends first, then
        // returns true.
        seams.OpenFile = [this](const QString& Name) { return Opened.append(Name), true; };
        Controller = std::make_unique<TWebUpdateWizardController>(Engine, std::move(seams));
        return *Controller;
    }
    // Valid only after Make has created a controller.
    const TWizardDisplay& D() const { return Controller->Display(); }

    TFakeEngine Engine;
    bool Protected = false;
    QStringList ProtectedShown;
    QStringList Opened;
    std::unique_ptr<TWebUpdateWizardController> Controller;
};

TEST_F(WizardControllerTest, VersionTexts) {
    struct Case {
        int Code;
        QDate Cur;
        bool HasTime;
        QString Expected;
        QString Caption;
    };
    // The expected dates use the default locale's short format.
    const QLocale l;
    const QString newDate = l.toString(QDate(2027, 3, 4), QLocale::ShortFormat);
    const QString curDate = l.toString(QDate(2026, 12, 1), QLocale::ShortFormat);
    const QString time = l.toString(QTime(9, 30), QLocale::ShortFormat);
    // 11 shows the version strings. 6 shows the dates. 6 with a 1980 current date and a time
    // leaves the current line empty and adds 9:30 to the new date. 7 says no version and offers
    // Exit. 9 gives the short notice.
    const QList<Case> cases = {
        {11, QDate(2026, 12, 1), false,
         QStringLiteral(
             "New version found :\nCurrent version : 1.12.0.0\nNew version : 1.13.0\n\nFaster jog"),
         QStringLiteral("Get update")},
        {6, QDate(2026, 12, 1), false,
         QStringLiteral("New version found :\nCurrent version : ") + curDate +
             QStringLiteral("\nNew version : ") + newDate + QStringLiteral("\n\nFaster jog"),
         QStringLiteral("Get update")},
        {6, QDate(1980, 1, 1), true,
         QStringLiteral("New version found :\n\nNew version : ") + newDate + QLatin1Char(' ') + time +
             QStringLiteral("\n\nFaster jog"),
         QStringLiteral("Get update")},
        {7, QDate(2026, 12, 1), false, QStringLiteral("No new version available."), QStringLiteral("Exit")},
        {9, QDate(2026, 12, 1), false, QStringLiteral("New version available."),
         QStringLiteral("Get update")},
    };
    for (const Case& c : cases) {
        Engine.VersionCode = c.Code;
        Engine.CurDate = c.Cur;
        Engine.NewHasTime = c.HasTime;
        // The new date carries 9:30 only in the case that reports a time.
        Engine.NewDate = QDateTime(QDate(2027, 3, 4), c.HasTime ? QTime(9, 30) : QTime(0, 0));
        Make().Start();
        EXPECT_EQ(D().Page, wzpVersion);
        EXPECT_EQ(D().VersionText, c.Expected) << c.Code;
        EXPECT_EQ(D().ControlCaption, c.Caption) << c.Code;
        EXPECT_TRUE(D().ControlEnabled);
    }
}

// A failed control-file fetch shows the headline only. Exit then closes the wizard.
TEST_F(WizardControllerTest, NoControlFileSaysSoAndExits) {
    Engine.ControlResult = 4;
    Make().Start();
    EXPECT_EQ(D().VersionText,
              QStringLiteral("Could not connect to update server or\nno update found on server ..."));
    EXPECT_EQ(D().ControlCaption, QStringLiteral("Exit"));
    Controller->ControlButton();
    EXPECT_TRUE(D().Closed);
}

// No source at all: the version page says so (the wizard stays open) and nothing is asked
// of a server.
TEST_F(WizardControllerTest, NoSourceSaysSoInsteadOfClosing) {
    // A nonzero ConnectResult with ufkNoSource adds the reason to the headline, and the control
    // file is never fetched.
    Engine.ConnectResult = 1;
    Engine.Failure = {ufkNoSource, 0, {}, {}};
    Make().Start();
    EXPECT_FALSE(D().Closed);
    EXPECT_FALSE(D().Busy);
    EXPECT_EQ(D().Page, wzpVersion);
    EXPECT_EQ(D().VersionText,
              QStringLiteral("Could not connect to update server or\nno update found on server ...\n\n"
                             "No update source is configured."));
    EXPECT_EQ(Engine.ControlFetches, 0);
    EXPECT_EQ(D().ControlCaption, QStringLiteral("Exit"));
    Controller->ControlButton();
    EXPECT_TRUE(D().Closed);
}

// Every failure keeps the headline and says why, on the version page (the control file)
// and in the failure dialog (a download or an install).
TEST_F(WizardControllerTest, AFailureKeepsTheHeadlineAndSaysWhy) {
    const QString headline =
        QStringLiteral("Could not connect to update server or\nno update found on server ...");
    const QString failed = QStringLiteral("Failed to download updates or procedure aborted by user !");
    struct Case {
        TUpdateFailure Failure;
        QString Reason;
    };
    // clang-format off
    const QList<Case> cases = {
        {{ufkUnreachable, 0, QStringLiteral("zelvane.inf"), QStringLiteral("Connection refused")},
         QStringLiteral("The update server could not be reached or stopped answering (Connection refused).")},
        {{ufkHttpStatus, 404, QStringLiteral("zelvane.inf"), QStringLiteral("HTTP status 404")},
         QStringLiteral("The update server answered HTTP status 404 for ' zelvane.inf '.")},
        {{ufkNoSignature, 404, QStringLiteral("zelvane.inf.sig"), QStringLiteral("HTTP status 404")},
         QStringLiteral("The update carries no signature (HTTP status 404).")},
        {{ufkBadSignature, 0, QStringLiteral("zelvane.inf"), QString()},
         QStringLiteral("The signature of the update does not match its control file.")},
        {{ufkNoUpdateKey, 0, QStringLiteral("zelvane.inf"), QString()},
         QStringLiteral("This program carries no key to check the signature of an update.")},
        {{ufkSize, 0, QStringLiteral("bin/Program"), QString()},
         QStringLiteral("The size of the file ' bin/Program ' does not match the update.")},
        {{ufkHash, 0, QStringLiteral("bin/Program"), QString()},
         QStringLiteral("The checksum of the file ' bin/Program ' does not match the update.")},
        {{ufkNotWritable, 0, QString(), QStringLiteral("Read-only file system")},
         QStringLiteral("The program folder cannot be written (Read-only file system).")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason.toStdString());
        // The engine is reset on each pass, so counters and DownloadStarted do not carry over from
        // the last case.
        Engine = TFakeEngine();
        Engine.Files = {File(QStringLiteral("Program"), true)};
        Engine.Failure = c.Failure;
        // A nonzero result makes the control-file step fail, so Failure supplies the reason shown
        // on the version page.
        Engine.ControlResult = 2;
        Make().Start();
        EXPECT_EQ(D().VersionText, headline + QStringLiteral("\n\n") + c.Reason);
        EXPECT_EQ(D().ControlCaption, QStringLiteral("Exit"));

        // The same reason after a download that failed, with the log's words in the details.
        Engine.ControlResult = 0;
        Engine.Error = QStringLiteral("bin/Program: the log's words");
        TDialogSeam dialogs;
        // The dialog seam answers the "Check for Updates" dialog with the first button, so the
        // failure dialog returns without a person present.
        dialogs.Expect(TaskDialogFirstButtonResult, QStringLiteral("Check for Updates"));
        Make().Start();
        Controller->ControlButton();
        Controller->FilesNext();
        ASSERT_TRUE(Engine.DownloadStarted);
        // A result of -1 simulates a failed download. The dialog text is the failure headline plus
        // the same reason, with Engine.Error as the details.
        Engine.DownloadDone(-1);
        ASSERT_EQ(dialogs.Asked().size(), 1u);
        EXPECT_EQ(dialogs.Asked()[0].Content, failed + QStringLiteral("\n\n") + c.Reason);
        EXPECT_EQ(dialogs.Asked()[0].Details, Engine.Error);
        EXPECT_TRUE(D().Closed);
    }
}

// With code 7 the control button only closes. One connection and one control fetch are enough, and
// the connection is stopped.
TEST_F(WizardControllerTest, NoNewVersionExitsWithoutContactingTheServerAgain) {
    Engine.VersionCode = 7;
    Make().Start();
    Controller->ControlButton();
    EXPECT_TRUE(D().Closed);
    EXPECT_EQ(Engine.Connections, 1);
    EXPECT_EQ(Engine.ControlFetches, 1);
    EXPECT_FALSE(Engine.DownloadStarted);
    EXPECT_GE(Engine.Stops, 1);
}

// The rich-text marker is recognised in either case. The expected text shows paragraph breaks as
// newlines and the escaped character converted.
TEST_F(WizardControllerTest, RichTextMarkerInAnyCase) {
    for (const QByteArray& text :
         {QByteArray("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}Line one\\par L\\'e4st}"),
          QByteArray("{\\RTF1 Line one\\par L\\'e4st}")}) {
        Engine.WhatsNew = text;
        Make().Start();
        Controller->ControlButton();
        EXPECT_EQ(D().Page, wzpWhatsNew);
        EXPECT_TRUE(D().WhatsNewRich) << text.constData();
        EXPECT_EQ(D().WhatsNewText, QStringLiteral("Line one\nL\u00e4st"));
    }
    // A marker that is not at the start leaves the text plain and unchanged.
    Engine.WhatsNew = "Plain {\\rtf later";
    Make().Start();
    Controller->ControlButton();
    EXPECT_FALSE(D().WhatsNewRich);
    EXPECT_EQ(D().WhatsNewText, QStringLiteral("Plain {\\rtf later"));
}

// The agreement button starts disabled. Accepting it changes the caption to Next, and withdrawing
// changes it to Exit while the button stays enabled. Pressing it then closes without a download.
TEST_F(WizardControllerTest, DoNotAcceptReadsExitAndCloses) {
    Engine.Eula = "Terms";
    Make().Start();
    Controller->ControlButton();
    ASSERT_EQ(D().Page, wzpEula);
    EXPECT_FALSE(D().EulaEnabled);
    Controller->SetAccepted(true);
    EXPECT_EQ(D().EulaCaption, QStringLiteral("Next"));
    Controller->SetAccepted(false);
    EXPECT_EQ(D().EulaCaption, QStringLiteral("Exit"));
    EXPECT_TRUE(D().EulaEnabled);
    Controller->EulaButton();
    EXPECT_TRUE(D().Closed);
    EXPECT_FALSE(Engine.DownloadStarted);
}

// The mandatory line is disabled and stays checked, even after SetLineChecked(0, false). FilesNext
// removes unchecked lines from the engine's list before the download starts.
TEST_F(WizardControllerTest, MandatoryLineStaysCheckedAndUncheckedLinesAreDropped) {
    Engine.Files.append(File(QStringLiteral("Samples"), false, false, false));
    Engine.Eula = "Terms";
    Make().Start();
    Controller->ControlButton();
    Controller->SetAccepted(true);
    Controller->EulaButton();
    ASSERT_EQ(D().Page, wzpFiles);
    ASSERT_EQ(D().Lines.size(), 3);
    EXPECT_FALSE(D().Lines[0].Enabled);
    EXPECT_TRUE(D().Lines[0].Checked);
    EXPECT_TRUE(D().Lines[1].Checked);
    EXPECT_FALSE(D().Lines[2].Checked); // not preselected after the agreement
    Controller->SetLineChecked(0, false);
    EXPECT_TRUE(D().Lines[0].Checked);
    Controller->SetLineChecked(1, false);
    Controller->FilesNext();
    EXPECT_EQ(D().Page, wzpDownload);
    // Only Program is left, because Help was unchecked and Samples was never preselected.
    ASSERT_EQ(Engine.Files.size(), 1);
    EXPECT_EQ(Engine.Files[0].Description, QStringLiteral("Program"));
}

// With no news and no agreement, the control button goes straight to the components. An empty
// description reads "Application".
TEST_F(WizardControllerTest, EmptyDescriptionReadsApplicationOnTheDirectRoad) {
    Engine.Files = {File(QString())};
    Make().Start();
    Controller->ControlButton();
    ASSERT_EQ(D().Lines.size(), 1);
    EXPECT_EQ(D().Lines[0].Text, QStringLiteral("Application"));
}

// When every entry is hidden, the component page is skipped and the download starts at once.
TEST_F(WizardControllerTest, AllHiddenStartsTheDownload) {
    Engine.Files = {File(QStringLiteral("a"), false, true), File(QStringLiteral("b"), true, true)};
    Make().Start();
    Controller->ControlButton();
    EXPECT_EQ(D().Page, wzpDownload);
    EXPECT_TRUE(Engine.DownloadStarted);
}

// Unchecking the only line leads to the "No files found for update" dialog, then the wizard closes
// without a download.
TEST_F(WizardControllerTest, NoFilesFoundForUpdate) {
    TDialogSeam dialogs;
    dialogs.Expect(TaskDialogFirstButtonResult, QStringLiteral("Check for Updates"));
    Engine.Files = {File(QStringLiteral("Help"))};
    Make().Start();
    Controller->ControlButton();
    Controller->SetLineChecked(0, false);
    Controller->FilesNext();
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    EXPECT_EQ(dialogs.Asked()[0].Content, QStringLiteral("No files found for update"));
    EXPECT_TRUE(D().Closed);
    EXPECT_FALSE(Engine.DownloadStarted);
}

TEST_F(WizardControllerTest, ProtectedSystemNeverDownloadsOnAnyRoad) {
    struct Road {
        const char* Name;
        QByteArray WhatsNew;
        QByteArray Eula;
        bool AllHidden;
    };
    const QList<Road> roads = {{"whatsNew", "News", "Terms", false},
                               {"agreementOnly", {}, "Terms", false},
                               {"componentsOnly", {}, {}, false},
                               {"allHidden", {}, {}, true}};
    for (const Road& r : roads) {
        // The engine is reset for each road, so DownloadStarted comes from this road only.
        Engine = {};
        Engine.Files = {File(QStringLiteral("Program"), true, r.AllHidden)};
        Engine.WhatsNew = r.WhatsNew;
        Engine.Eula = r.Eula;
        ProtectedShown.clear();
        // The probe now reports protection, which the controller must honour at whichever page it
        // reaches.
        Protected = true;
        Make().Start();
        Controller->ControlButton();
        // Whatever page it stopped on, the operator's next steps go nowhere either.
        Controller->WhatsNewNext();
        Controller->SetAccepted(true);
        Controller->EulaButton();
        Controller->FilesNext();
        EXPECT_FALSE(Engine.DownloadStarted) << r.Name;
        EXPECT_NE(D().Page, wzpDownload) << r.Name;
        EXPECT_TRUE(D().Closed) << r.Name;
        ASSERT_FALSE(ProtectedShown.isEmpty()) << r.Name;
        EXPECT_TRUE(ProtectedShown[0].contains(QLatin1String("the program folder is write-protected")));
    }
    // The same roads unprotected reach the download (the probe is the only gate).
    Engine = {};
    // Default engine, one mandatory file, no news and no agreement: the plain road to the
    // download.
    Engine.Files = {File(QStringLiteral("Program"), true)};
    Protected = false;
    Make().Start();
    Controller->ControlButton();
    Controller->FilesNext();
    EXPECT_TRUE(Engine.DownloadStarted);
}

// Progress for bin/Program, total 100 and position 40, shows "Program" and the two numbers. Cancel
// sets the engine flag, and the failed completion then shows the bare failure text, installs
// nothing and never restarts.
TEST_F(WizardControllerTest, ProgressAndCancel) {
    TDialogSeam dialogs;
    dialogs.Expect(TaskDialogFirstButtonResult, QStringLiteral("Check for Updates"));
    Make().Start();
    Controller->ControlButton();
    Controller->FilesNext();
    ASSERT_TRUE(Engine.DownloadStarted);
    Engine.Progress(QStringLiteral("bin/Program"), 100, 40);
    EXPECT_EQ(D().FileLabel, QStringLiteral("Program"));
    EXPECT_EQ(D().FilePosition, 40);
    EXPECT_EQ(D().TotalMax, 100);
    EXPECT_TRUE(D().CancelEnabled);
    Controller->CancelButton();
    EXPECT_TRUE(Engine.CancelFlag);
    Engine.DownloadDone(-1);
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    EXPECT_EQ(dialogs.Asked()[0].Content,
              QStringLiteral("Failed to download updates or procedure aborted by user !"));
    EXPECT_FALSE(Engine.Installed);
    EXPECT_TRUE(D().Closed);
    EXPECT_NE(D().Page, wzpCompleted);
    EXPECT_EQ(Engine.Restarts, 0);
}

// Three endings: Restart pressed by hand, a silent restart that happens on its own and closes, and
// an install that needs no restart and offers Exit with no text.
TEST_F(WizardControllerTest, CompletedRestartAndSilentRestart) {
    Make().Start();
    Controller->ControlButton();
    Controller->FilesNext();
    // A result of 0 opens the completed page. The restart waits for the button.
    Engine.DownloadDone(0);
    EXPECT_EQ(D().Page, wzpCompleted);
    EXPECT_EQ(D().RestartCaption, QStringLiteral("Restart"));
    EXPECT_EQ(Engine.Restarts, 0);
    Controller->RestartButton();
    EXPECT_EQ(Engine.Restarts, 1);

    Engine = {};
    Engine.Files = {File(QStringLiteral("Program"))};
    // With Silent set, finishing the download restarts at once and closes the wizard.
    Engine.Silent = true;
    Make().Start();
    Controller->ControlButton();
    Controller->FilesNext();
    Engine.DownloadDone(0);
    EXPECT_EQ(Engine.Restarts, 1);
    EXPECT_TRUE(D().Closed);

    Engine = {};
    Engine.Files = {File(QStringLiteral("Program"))};
    // AppNeedsRestart is false, so the button reads Exit and pressing it restarts nothing.
    Engine.NeedsRestart = false;
    Make().Start();
    Controller->ControlButton();
    Controller->FilesNext();
    Engine.DownloadDone(0);
    EXPECT_EQ(D().RestartCaption, QStringLiteral("Exit"));
    EXPECT_TRUE(D().CompletedText.isEmpty());
    Controller->RestartButton();
    EXPECT_EQ(Engine.Restarts, 0);
    EXPECT_TRUE(D().Closed);
}

// ViewInNotepad(false) writes the news into the engine's TempDir as whatsnew.txt, then opens that
// file through the OpenFile seam.
TEST_F(WizardControllerTest, ViewInNotepadWritesIntoTheEnginesFolder) {
    QTemporaryDir dir;
    Engine.Temp = dir.path();
    Engine.WhatsNew = "News";
    Engine.Eula = "Terms";
    Make().Start();
    Controller->ControlButton();
    ASSERT_TRUE(Controller->ViewInNotepad(false));
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], dir.path() + QStringLiteral("/whatsnew.txt"));
    QFile f(Opened[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("News"));
    Engine.Temp.clear();
    // With TempDir empty, ViewInNotepad returns false.
    EXPECT_FALSE(Controller->ViewInNotepad(true));
}

} // namespace
