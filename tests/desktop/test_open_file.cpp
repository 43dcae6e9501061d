// The open-file page and its browser: the file order, the drives list, browsing a folder
// and a missing one, a file added by another program, what OPEN needs, and a failed OPEN
// staying on the page with its message.

#include "ZcDialogSeam.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"
#include "ZcTestEnv.h"

#include "osAggButtons.h"
#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osOpenFrame.h"
#include "osPageOpenFileFrame.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimeZone>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Fixed UTC base time for the programs' modification times, so the expected order depends only on
// the seconds added to it, never on when the test runs.
const QDateTime T0(QDate(2026, 3, 1), QTime(10, 0, 0), QTimeZone::utc());

// Writes a file with the given modification time.
QString WriteFile(const QString& Folder, const QString& Name, const QDateTime& Modified) {
    const QString path = Folder + QLatin1Char('/') + Name;
    QFile file(path);
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; a failed open is recorded and the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("G0 X0\n");
    // Written out first: closing with buffered data would stamp the time of the close.
    file.flush();
    // Set while the file is still open and after the flush, so the close has nothing left to write
    // that could restamp the time.
    EXPECT_TRUE(file.setFileTime(Modified, QFileDevice::FileModificationTime));
    file.close();
    return path;
}

// The desktop as the page sees it: loads answer Loads, the rest is logged.
class TOpenFileDesktop : public TStubDesktopManager {
public:
    bool ProjectFileLoad(const QString& FileName, bool Repaint) override {
        // QString::arg takes the bool as a number, so a repainting load logs as "Load(<path>,1)".
        Log << QStringLiteral("Load(%1,%2)").arg(FileName).arg(Repaint);
        // Tests set Loads to false to make a load fail.
        return Loads;
    }
    void SetViewMode(TViewMode Value) override { Log << QStringLiteral("SetViewMode(%1)").arg(int(Value)); }
    void LastFiles(TViewMode View) override { Log << QStringLiteral("LastFiles(%1)").arg(int(View)); }
    // The view the page returns to after a successful open, and the one passed to LastFiles; the
    // tests expect vwmd_ProjectWork in both places.
    TViewMode GetViewModeStack() const override { return vwmd_ProjectWork; }

    bool Loads = true;
    QStringList Log;
};

// The page shown in an active window, over a folder of three programs and a text file the
// mask does not take.
class OpenFilePage : public testing::Test {
protected:
    // Times give old.ngc +0 s, middle.tap +30 s, newest.nc +60 s and notes.pdf +90 s; notes.pdf is
    // the newest but the mask leaves it out, so newest.nc heads the list.
    void SetUp() override {
        Folder = zctest::MakeSubDir(QStringLiteral("programs"));
        WriteFile(Folder, QStringLiteral("old.ngc"), T0);
        Newest = WriteFile(Folder, QStringLiteral("newest.nc"), T0.addSecs(60));
        WriteFile(Folder, QStringLiteral("middle.tap"), T0.addSecs(30));
        WriteFile(Folder, QStringLiteral("notes.pdf"), T0.addSecs(90));
        Page = std::make_unique<TPageOpenFileFrame>(Manager, Desktop);
        Page->resize(1920, 1000);
        Page->show();
        Page->activateWindow();
        // Focus only lands in an active window, and the open and delete actions depend on which
        // list has focus.
        QApplication::setActiveWindow(Page.get());
        Page->SetPath(Folder);
        // Lets the page finish any queued work from SetPath before a test looks at the lists.
        QApplication::processEvents();
    }
    // Frees the page before the desktop and manager it was built on.
    void TearDown() override { Page.reset(); }

    QString Folder;
    QString Newest;
    TOpenFileDesktop Desktop;
    TUIButtonsManagerPurgatoryManager Purgatory;
    // Never started: no settings, no recent files, an empty record.
    TCNCManager Manager;
    std::unique_ptr<TPageOpenFileFrame> Page;
};

} // namespace

TEST(OpenFileOrder, NewestFirstThenNameAndUnknownTimesKeepTheirPlaces) {
    struct Case {
        const char* What;
        std::vector<TOpenFileEntry> In;
        QStringList Out;
    };
    // A default QDateTime is invalid, which is how an unknown time is written here.
    const QDateTime none;
    // clang-format off
    const Case cases[] = {
        {"newest first", {{"a.nc", T0}, {"b.nc", T0.addSecs(5)}, {"c.nc", T0.addSecs(2)}},
                         {"b.nc", "c.nc", "a.nc"}},
        {"same time by lower-cased name", {{"b.nc", T0}, {"C.nc", T0}, {"A.nc", T0}, {"a2.nc", T0}},
                         {"A.nc", "a2.nc", "b.nc", "C.nc"}},
        {"unknown time keeps its place", {{"a.nc", T0}, {"x.nc", none}, {"b.nc", T0.addSecs(1)}},
                         {"b.nc", "x.nc", "a.nc"}},
        {"all unknown", {{"z.nc", none}, {"a.nc", none}}, {"z.nc", "a.nc"}},
        {"empty", {}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<TOpenFileEntry> entries = c.In;
        // Sorts the vector in place.
        SortOpenFileEntries(entries);
        QStringList names;
        for (const TOpenFileEntry& e : entries)
            names << e.Name;
        EXPECT_EQ(names, c.Out);
    }
}

TEST(OpenFileDrives, RootFirstThenEachVolumeOnce) {
    // Even an empty volume list yields the root.
    EXPECT_EQ(OpenFrameDriveRoots({}), QStringList({"/"}));
    // The empty string is dropped, and the repeated /media/usb is kept once, at its first
    // position, after "/".
    EXPECT_EQ(OpenFrameDriveRoots({"/", "/media/usb", "", "/boot", "/media/usb"}),
              QStringList({"/", "/media/usb", "/boot"}));
}

TEST(OpenFileActions, OpenNeedsTheListsFocusAndAFile) {
    // The first argument is whether the file list has focus, the second whether a file is
    // selected; both must be true.
    EXPECT_TRUE(OpenFileActionEnabled(true, true));
    EXPECT_FALSE(OpenFileActionEnabled(false, true));
    EXPECT_FALSE(OpenFileActionEnabled(true, false));
}

TEST_F(OpenFilePage, BrowsingAFolderListsItsProgramsNewestFirstAndSelectsTheFirst) {
    TOpenFrame* browser = Page->OpenFrame();
    // The page reports the cleaned form of the path it was given.
    EXPECT_EQ(Page->Path(), QDir::cleanPath(Folder));
    EXPECT_EQ(browser->FileNames(), QStringList({"newest.nc", "middle.tap", "old.ngc"}));
    EXPECT_EQ(browser->FileSelected(), Newest);
    EXPECT_TRUE(browser->FileTreeView()->hasFocus());
    EXPECT_EQ(browser->WatchedFolder(), QDir::cleanPath(Folder));
    // The tree is opened from the drive down to the folder.
    const QModelIndex current = browser->DirectoryTreeView()->currentIndex();
    EXPECT_EQ(current.data().toString(), QStringLiteral("programs"));
    // A single drive root, which must be a prefix of the browsed folder.
    ASSERT_EQ(browser->DirectoryRoots().size(), 1);
    EXPECT_TRUE(Folder.startsWith(browser->DirectoryRoots()[0]));
}

TEST_F(OpenFilePage, AMissingFolderEmptiesBothLists) {
    TOpenFrame* browser = Page->OpenFrame();
    ASSERT_FALSE(browser->FileNames().isEmpty());
    // Browsing a folder that does not exist clears the page's path rather than keeping the old
    // one.
    Page->SetPath(Folder + QStringLiteral("/missing"));
    EXPECT_TRUE(browser->FileNames().isEmpty());
    EXPECT_TRUE(browser->DirectoryRoots().isEmpty());
    EXPECT_TRUE(Page->Path().isEmpty());
    // The actions' enabled states are recomputed only here, so every check of isEnabled follows a
    // call to it.
    Page->UpdateActions();
    EXPECT_FALSE(Page->OpenAction()->isEnabled());
}

TEST_F(OpenFilePage, AllDrivesListsTheRootAndStopsWatching) {
    // AllDrives leaves no current folder, so nothing is listed on the right and no folder is
    // watched.
    Page->AllDrivesAction()->trigger();
    TOpenFrame* browser = Page->OpenFrame();
    EXPECT_TRUE(Page->Path().isEmpty());
    ASSERT_FALSE(browser->DirectoryRoots().isEmpty());
    EXPECT_EQ(browser->DirectoryRoots()[0], QStringLiteral("/"));
    EXPECT_TRUE(browser->FileNames().isEmpty());
    EXPECT_TRUE(browser->WatchedFolder().isEmpty());
}

TEST_F(OpenFilePage, AFileAddedByAnotherProgramAppearsAtTheTop) {
    TOpenFrame* browser = Page->OpenFrame();
    WriteFile(Folder, QStringLiteral("added.iso"), T0.addSecs(600));
    // The folder watcher reports changes asynchronously, so the test polls until the new file
    // shows up; at +600 s it goes to the top.
    ASSERT_TRUE(zctest::WaitUntil([&] { return browser->FileNames().size() == 4; }));
    EXPECT_EQ(browser->FileNames(), QStringList({"added.iso", "newest.nc", "middle.tap", "old.ngc"}));
    // A file the mask does not take changes nothing that shows.
    WriteFile(Folder, QStringLiteral("readme.pdf"), T0.addSecs(900));
    // Removing old.ngc is the only change that shows, so the list drops from 4 to 3 entries while
    // readme.pdf stays hidden.
    QFile::remove(Folder + QStringLiteral("/old.ngc"));
    ASSERT_TRUE(zctest::WaitUntil([&] { return browser->FileNames().size() == 3; }));
    EXPECT_EQ(browser->FileNames(), QStringList({"added.iso", "newest.nc", "middle.tap"}));
}

TEST_F(OpenFilePage, OpenAndDeleteNeedTheListsFocus) {
    TOpenFrame* browser = Page->OpenFrame();
    Page->UpdateActions();
    EXPECT_TRUE(Page->OpenAction()->isEnabled());
    EXPECT_TRUE(Page->DeleteAction()->isEnabled());

    // Moving focus to the folder tree must disable both actions that work on the selected file.
    browser->DirectoryTreeView()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(browser->DirectoryTreeView()->hasFocus());
    Page->UpdateActions();
    EXPECT_FALSE(Page->OpenAction()->isEnabled());
    EXPECT_FALSE(Page->DeleteAction()->isEnabled());
    // The path buttons stay usable.
    EXPECT_TRUE(Page->AllDrivesAction()->isEnabled());
    EXPECT_TRUE(Page->ShowFileSizeAction()->isEnabled());
}

TEST_F(OpenFilePage, OpenLoadsTheSelectedFileAndReturnsToTheAskingView) {
    // No answer is queued, so an empty Asked() proves that no dialog came up.
    zctest::TDialogSeam seam;
    Page->UpdateActions();
    Page->OpenAction()->trigger();
    // The load repaints (1), and then the desktop returns to the view from GetViewModeStack.
    EXPECT_EQ(Desktop.Log, QStringList({QStringLiteral("Load(%1,1)").arg(Newest),
                                        QStringLiteral("SetViewMode(%1)").arg(int(vwmd_ProjectWork))}));
    EXPECT_TRUE(seam.Asked().empty());
}

TEST_F(OpenFilePage, AFailedOpenShowsTheErrorAndStaysOnThePage) {
    Desktop.Loads = false;
    zctest::TDialogSeam seam;
    // The queued answer closes the error dialog; no SetViewMode follows a failed load.
    seam.Expect(TaskDialogFirstButtonResult);
    Page->UpdateActions();
    Page->OpenAction()->trigger();
    EXPECT_EQ(Desktop.Log, QStringList({QStringLiteral("Load(%1,1)").arg(Newest)}));
    const auto asked = seam.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Kind, dlgkError);
    EXPECT_EQ(asked[0].Content, QStringLiteral("The file ' %1 ' could not be loaded.").arg(Newest));
    // The browser is where it was.
    EXPECT_EQ(Page->OpenFrame()->FileSelected(), Newest);
}

TEST_F(OpenFilePage, LastFilesUsesTheDesktopsCommandForTheAskingView) {
    // Enabled by the recent files (the manager's test); here only what it runs.
    Page->LastFilesAction()->setEnabled(true);
    Page->LastFilesAction()->trigger();
    EXPECT_EQ(Desktop.Log, QStringList({QStringLiteral("LastFiles(%1)").arg(int(vwmd_ProjectWork))}));
}

TEST_F(OpenFilePage, DeleteAsksAndRemovesOnlyOnYes) {
    zctest::TDialogSeam seam;
    // First answer: the second button, which is not yes, so the file must survive.
    seam.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question"));
    Page->UpdateActions();
    Page->DeleteAction()->trigger();
    EXPECT_TRUE(QFile::exists(Newest));
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_TRUE(seam.Asked()[0].Content.contains(QStringLiteral("Are you sure you want to delete file ?")));

    // Second answer: the first button, which deletes the file; the watcher then shrinks the list
    // from 3 to 2 entries.
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
    Page->UpdateActions();
    Page->DeleteAction()->trigger();
    EXPECT_FALSE(QFile::exists(Newest));
    ASSERT_TRUE(zctest::WaitUntil([&] { return Page->OpenFrame()->FileNames().size() == 2; }));
}

TEST_F(OpenFilePage, SizeAndDateColumnsToggleWithTheirCaptions) {
    QTreeView* list = Page->OpenFrame()->FileTreeView();
    // Column 1 is the size and column 2 the date; both start hidden.
    EXPECT_TRUE(list->isColumnHidden(1));
    EXPECT_TRUE(list->isColumnHidden(2));
    EXPECT_EQ(Page->ShowFileSizeAction()->text(), QStringLiteral("SHOW SIZE"));
    Page->ShowFileSizeAction()->trigger();
    // Captions are refreshed by UpdateObjects, not by the trigger itself.
    Page->UpdateObjects();
    EXPECT_FALSE(list->isColumnHidden(1));
    EXPECT_TRUE(list->isColumnHidden(2));
    EXPECT_EQ(Page->ShowFileSizeAction()->text(), QStringLiteral("HIDE SIZE"));
    Page->ShowFileDateAction()->trigger();
    Page->UpdateObjects();
    EXPECT_FALSE(list->isColumnHidden(2));
    EXPECT_EQ(Page->ShowFileDateAction()->text(), QStringLiteral("HIDE DATE"));
}

TEST_F(OpenFilePage, TheColumnHoldsTheTenPlacesInOrder) {
    TUIButtonsManager* m = Page->ButtonsManager();
    ASSERT_NE(m, nullptr);
    // Nine actions and one empty place at index 8, between the date toggle and delete.
    const TAggButtonAction* expected[] = {
        Page->OpenAction(),         Page->AllDrivesAction(),    Page->DefaultPathAction(),
        Page->DesktopPathAction(),  Page->SamplesPathAction(),  Page->LastFilesAction(),
        Page->ShowFileSizeAction(), Page->ShowFileDateAction(), nullptr,
        Page->DeleteAction()};
    ASSERT_EQ(m->Infos().size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(m->Infos()[i].Action, expected[i]) << i;
    EXPECT_EQ(Page->ButtonsViewReport()->text(), QStringLiteral("MAIN"));
}

TEST(OpenFileRegistration, TheViewIsAKeptPageThatStartsInTheDefaultFolderOnce) {
    TUIButtonsManagerPurgatoryManager purgatory;
    TCNCManager manager;
    RegisterOpenFilePage();
    const TDesktopViewPage* view = RegisteredDesktopView(vwmd_OpenFile);
    ASSERT_NE(view, nullptr);
    // The page is kept when the desktop leaves it, so its browsed folder survives between visits.
    EXPECT_FALSE(view->FreeOnLeave);
    ASSERT_TRUE(view->Create);
    QWidget parent;
    TFakeMachineControl control;
    TStubDesktopManager desktop;
    QWidget* made = view->Create(&parent, control, desktop);
    auto* page = qobject_cast<TPageOpenFileFrame*>(made);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), &parent);
    const QString other = zctest::MakeSubDir(QStringLiteral("browsed"));
    page->SetPath(other);
    // A later entry keeps the folder last browsed.
    ASSERT_TRUE(view->OnEnter);
    // Entering the page again (false) does not reset it to the default folder.
    view->OnEnter(page, false);
    EXPECT_EQ(page->Path(), QDir::cleanPath(other));
    // Removes the registration so that later tests start without it.
    UnregisterDesktopView(vwmd_OpenFile);
}
