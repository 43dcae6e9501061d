// The open-file page against the central manager: the first entry browses the default
// G-code folder of the program settings, LAST FILES follows the recent files, SAMPLES PATH
// browses the manager's samples.

#include "../integration/ManagerFixture.h"
#include "ZcStubDesktopManager.h"

#include "osDesktopFrame.h"
#include "osMRUManager.h"
#include "osOpenFrame.h"
#include "osPageOpenFileFrame.h"
#include "osProgramSettings.h"
#include "osUIButtonsManager.h"

#include <QDir>
#include <QFile>

namespace {

// Each test gets the manager fixture with the open-file page registered, and TearDown removes that
// registration before the base fixture's own teardown runs.
class OpenFilePageManagerTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        // After a fatal failure in the base SetUp, gtest skips the test body, so registering the
        // page would serve no purpose.
        if (HasFatalFailure())
            return;
        RegisterOpenFilePage();
    }
    void TearDown() override {
        UnregisterDesktopView(vwmd_OpenFile);
        ManagerBoardTest::TearDown();
    }

    TUIButtonsManagerPurgatoryManager purgatory;
    TStubDesktopManager desktop;
};

} // namespace

TEST_F(OpenFilePageManagerTest, TheFirstEntryBrowsesTheDefaultFolderWithItsVariablesExpanded) {
    const QString programs = zctest::MakeSubDir(QStringLiteral("gcode"));
    QFile file(programs + QStringLiteral("/part.ngc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The variable is set to the parent of programs, so the setting ${ZC_OPEN_FILE_TEST}/gcode
    // expands back to programs; with programs at /tmp/t/gcode, the variable holds /tmp/t.
    qputenv("ZC_OPEN_FILE_TEST", QFileInfo(programs).absolutePath().toUtf8());
    manager->ProgramSettings()->DefaultGCodeFilesFolder = QStringLiteral("${ZC_OPEN_FILE_TEST}/gcode");

    const TDesktopViewPage* view = RegisteredDesktopView(vwmd_OpenFile);
    ASSERT_NE(view, nullptr);
    QWidget parent;
    auto* page = qobject_cast<TPageOpenFileFrame*>(view->Create(&parent, *manager, desktop));
    ASSERT_NE(page, nullptr);
    // Entering the page is the step that moves it to the default folder, so the path is checked
    // only after OnEnter.
    view->OnEnter(page, true);
    EXPECT_EQ(page->Path(), QDir::cleanPath(programs));
    EXPECT_EQ(page->OpenFrame()->FileNames(), QStringList({"part.ngc"}));

    // DEFAULT PATH comes back to it from anywhere.
    page->AllDrivesAction()->trigger();
    // ALL DRIVES leaves the page with no folder path, so the next check shows that DEFAULT PATH
    // actually moved the page rather than leaving it where it was.
    ASSERT_TRUE(page->Path().isEmpty());
    page->DefaultPathAction()->trigger();
    EXPECT_EQ(page->Path(), QDir::cleanPath(programs));
    qunsetenv("ZC_OPEN_FILE_TEST");
}

TEST_F(OpenFilePageManagerTest, LastFilesIsEnabledByTheRecentFiles) {
    TPageOpenFileFrame page(*manager, desktop);
    // The list is cleared first so that the disabled check does not depend on entries pushed
    // earlier; after each change, UpdateActions is called before the enabled state is read.
    manager->MRUManager()->Clear();
    page.UpdateActions();
    EXPECT_FALSE(page.LastFilesAction()->isEnabled());
    manager->MRUManager()->Push(QStringLiteral("/tmp/any.ngc"));
    page.UpdateActions();
    EXPECT_TRUE(page.LastFilesAction()->isEnabled());
}

TEST_F(OpenFilePageManagerTest, SamplesPathBrowsesTheManagersSamples) {
    // The samples folder is created so that there is a folder to browse; QDir::mkpath also
    // succeeds when the folder already exists.
    ASSERT_TRUE(QDir().mkpath(manager->SamplesPath()));
    // The page browses the folder of the cycle's record.
    manager->UpdateTimerTick();
    TPageOpenFileFrame page(*manager, desktop);
    page.SamplesPathAction()->trigger();
    EXPECT_EQ(page.Path(), QDir::cleanPath(manager->SamplesPath()));
}
