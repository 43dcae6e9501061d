// The save-file page and its browser: the name SAVE would use, the name proposed on entry,
// a file name written to the browser, a tap putting its name on the line, and SAVE leaving
// the page only after a save.

#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"
#include "ZcTestEnv.h"

#include "osAggButtons.h"
#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osPageSaveFileFrame.h"
#include "osSaveFrame.h"
#include "osUIButtonsManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Writes a one-line G-code file into Folder; the file closes when the QFile leaves scope.
void WriteFile(const QString& Folder, const QString& Name) {
    QFile file(Folder + QLatin1Char('/') + Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("G0 X0\n");
}

// The desktop as the page sees it: saves answer Saves, the rest is logged.
class TSaveFileDesktop : public TStubDesktopManager {
public:
    // Every save is logged with its file name, and the result is Saves, so a test can make the
    // save fail.
    bool ProjectFileSave(const QString& FileName) override {
        Log << QStringLiteral("Save(%1)").arg(FileName);
        return Saves;
    }
    // View changes are logged as the mode's integer value, matching the expected strings in the
    // tests.
    void SetViewMode(TViewMode Value) override { Log << QStringLiteral("SetViewMode(%1)").arg(int(Value)); }
    // The page returns to the mode this reports, so the tests expect SetViewMode(vwmd_ProjectWork)
    // after a successful SAVE or a CANCEL.
    TViewMode GetViewModeStack() const override { return vwmd_ProjectWork; }

    bool Saves = true;
    QStringList Log;
};

class SaveFilePage : public testing::Test {
protected:
    void SetUp() override {
        // The folder is cleaned because it is compared directly with the browser's Path().
        Folder = QDir::cleanPath(zctest::MakeSubDir(QStringLiteral("save")));
        WriteFile(Folder, QStringLiteral("part.ngc"));
        WriteFile(Folder, QStringLiteral("other.nc"));
        QDir(Folder).mkdir(QStringLiteral("sub"));
        Page = std::make_unique<TPageSaveFileFrame>(Manager, Desktop);
        Page->resize(1920, 1000);
        // The page is shown and made the active window, and events are processed after
        // SetFileName, so the browser has listed the folder before any test reads it.
        Page->show();
        QApplication::setActiveWindow(Page.get());
        Page->SetFileName(Folder + QStringLiteral("/part.ngc"));
        QApplication::processEvents();
    }
    void TearDown() override { Page.reset(); }

    TSaveFrame* Browser() const { return Page->SaveFrame(); }
    // The page's enabled state is recomputed only in UpdateActions, so each typed line is followed
    // by that call.
    void Type(const QString& Text) {
        Browser()->FileNameEdit()->setText(Text);
        Page->UpdateActions();
    }

    QString Folder;
    TSaveFileDesktop Desktop;
    TUIButtonsManagerPurgatoryManager Purgatory;
    TCNCManager Manager;
    std::unique_ptr<TPageSaveFileFrame> Page;
};

} // namespace

// Rules read from the table: no current folder gives no name; the line is trimmed; an absolute
// folder part must exist; a relative one is joined to the current folder and must exist then. A
// blank name or a trailing slash gives none, and no extension is added. For example, with current
// /work, sub/x.ngc gives /work/sub/x.ngc, but with current /other it gives nothing because
// /other/sub is not in the set.
TEST(SaveFileName, ChosenFromTheTreesFolderAndTheLine) {
    const QSet<QString> folders = {"/work", "/work/sub", "/other"};
    // Whether a folder exists is answered from the set above, so the rules are tested without
    // touching the disk.
    const auto exists = [&](const QString& F) { return folders.contains(F); };
    struct Case {
        const char* What;
        QString Current;
        QString Line;
        QString Expected;
    };
    // clang-format off
    const Case cases[] = {
        {"no current entry",         "",           "part.ngc",         ""},
        {"bare name",                "/work",      "  part.ngc ",      "/work/part.ngc"},
        {"tree folder with slash",   "/",          "part.ngc",         "/part.ngc"},
        {"existing folder part",     "/work",      "/other/x.ngc",     "/other/x.ngc"},
        {"missing folder part",      "/work",      "/nowhere/x.ngc",   ""},
        {"relative folder part",     "/work",      "sub/x.ngc",        "/work/sub/x.ngc"},
        {"relative missing folder",  "/other",     "sub/x.ngc",        ""},
        {"blank name",               "/work",      "   ",              ""},
        {"folder without name",      "/work",      "sub/",             ""},
        {"no extension added",       "/work",      "part",             "/work/part"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ChosenSaveFileName(c.Current, c.Line, exists), c.Expected) << c.What;
}

// A program with a file keeps that file. Otherwise, the name gets .ngc in the working folder, and
// a root working folder yields /Unnamed.ngc without a doubled separator.
TEST(SaveFileName, ProposalIsTheProgramsFileOrTheWorkingFolderAndUnnamed) {
    EXPECT_EQ(SaveFilePageProposal("/a/b/part.ngc", "/cwd", "part.ngc"), QStringLiteral("/a/b/part.ngc"));
    EXPECT_EQ(SaveFilePageProposal("", "/cwd", "Unnamed"), QStringLiteral("/cwd/Unnamed.ngc"));
    EXPECT_EQ(SaveFilePageProposal("", "/", "Unnamed"), QStringLiteral("/Unnamed.ngc"));
}

// SetFileName opens the file's folder and selects the file in the tree, and SAVE is enabled for
// the proposed name.
TEST_F(SaveFilePage, ASavedProgramOpensItsFolderWithItsFileSelected) {
    EXPECT_EQ(Browser()->Path(), Folder);
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("part.ngc"));
    EXPECT_EQ(Browser()->FileTreeView()->currentIndex().data().toString(), QStringLiteral("part.ngc"));
    Page->UpdateActions();
    EXPECT_TRUE(Page->SaveAction()->isEnabled());

    // Upper-case match; an unnamed program's proposal keeps its name on the line.
    Page->SetFileName(Folder + QStringLiteral("/OTHER.NC"));
    EXPECT_EQ(Browser()->FileTreeView()->currentIndex().data().toString(), QStringLiteral("other.nc"));
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("OTHER.NC"));
    Page->SetFileName(Folder + QStringLiteral("/Unnamed.ngc"));
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("Unnamed.ngc"));

    // A folder that does not exist leaves the browser where it is.
    Page->SetFileName(Folder + QStringLiteral("/missing/x.ngc"));
    EXPECT_EQ(Browser()->Path(), Folder);
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("x.ngc"));
    // An empty name changes nothing on the line.
    Page->SetFileName(Folder + QStringLiteral("/"));
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("x.ngc"));
}

TEST_F(SaveFilePage, ATapPutsTheNameOnTheLineAndABrowseKeepsIt) {
    QTreeView* list = Browser()->FileTreeView();
    int other = -1;
    // The row is found by its text because the test does not fix the model's row order.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data().toString() == QLatin1String("other.nc"))
            other = row;
    ASSERT_GE(other, 0);
    // Making a file current puts its name on the line, and FileSelected gives the full path in the
    // listed folder.
    list->setCurrentIndex(list->model()->index(other, 0));
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("other.nc"));
    EXPECT_EQ(Browser()->FileSelected(), Folder + QStringLiteral("/other.nc"));

    Type(QStringLiteral("typed.ngc"));
    // Browsing to another folder keeps the typed name, and the chosen file name joins that name to
    // the new folder.
    Browser()->SetPath(Folder + QStringLiteral("/sub"));
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("typed.ngc"));
    EXPECT_EQ(Browser()->GetChosenFileName(), Folder + QStringLiteral("/sub/typed.ngc"));
}

TEST_F(SaveFilePage, AFolderUnderAHiddenFolderIsWhereSaveWrites) {
    const QString hidden = Folder + QStringLiteral("/.hidden/programs");
    ASSERT_TRUE(QDir().mkpath(hidden));
    WriteFile(hidden, QStringLiteral("demo.ngc"));
    // The listing and the tree both reach a folder inside a hidden one, and SAVE writes there; the
    // typed name mine gets no extension.
    Browser()->SetPath(hidden);
    EXPECT_EQ(Browser()->FileNames(), QStringList{QStringLiteral("demo.ngc")});
    // The tree follows through the hidden folder to the listed one.
    const QModelIndex current = Browser()->DirectoryTreeView()->currentIndex();
    EXPECT_EQ(current.data().toString(), QStringLiteral("programs"));
    EXPECT_EQ(current.parent().data().toString(), QStringLiteral(".hidden"));
    Type(QStringLiteral("mine"));
    Page->SaveAction()->trigger();
    EXPECT_EQ(Desktop.Log.value(0), QStringLiteral("Save(%1/mine)").arg(hidden));
}

TEST_F(SaveFilePage, TheDrivesListSavesIntoTheFolderItsListShows) {
    Type(QStringLiteral("mine.ngc"));
    // An empty path shows the drives, and Path() then reports the first folder of the list,
    // neither empty nor the root; the chosen name goes into that folder.
    Browser()->SetPath(QString());
    // The first drive stays selected in the tree while the list shows its first folder.
    const QString listed = Browser()->Path();
    ASSERT_FALSE(listed.isEmpty());
    ASSERT_NE(listed, QStringLiteral("/"));
    Type(QStringLiteral("mine.ngc"));
    EXPECT_EQ(Browser()->GetChosenFileName(), listed + QStringLiteral("/mine.ngc"));
}

TEST_F(SaveFilePage, SaveWritesTheChosenNameAndReturns) {
    // A successful save is logged first, and only then does the page return to the mode from
    // GetViewModeStack.
    Type(QStringLiteral("copy2"));
    ASSERT_TRUE(Page->SaveAction()->isEnabled());
    Page->SaveAction()->trigger();
    EXPECT_EQ(Desktop.Log, QStringList({QStringLiteral("Save(%1/copy2)").arg(Folder),
                                        QStringLiteral("SetViewMode(%1)").arg(int(vwmd_ProjectWork))}));
}

TEST_F(SaveFilePage, AFailedSaveStaysWithTheLineAsTyped) {
    // A failed save logs only the save attempt, so the page stays and the line keeps the typed
    // name.
    Desktop.Saves = false;
    Type(QStringLiteral("busy.ngc"));
    Page->SaveAction()->trigger();
    EXPECT_EQ(Desktop.Log, QStringList({QStringLiteral("Save(%1/busy.ngc)").arg(Folder)}));
    EXPECT_EQ(Browser()->FileNameText(), QStringLiteral("busy.ngc"));
}

TEST_F(SaveFilePage, SaveIsDisabledWithoutAUsableName) {
    // SAVE stays disabled for a blank line, a folder with no name, and a folder that does not
    // exist.
    for (const char* line : {"   ", "sub/", "missing/x.ngc"}) {
        Type(QLatin1String(line));
        EXPECT_FALSE(Page->SaveAction()->isEnabled()) << line;
    }
    // A folder that does not exist empties the tree: no current folder.
    Type(QStringLiteral("x.ngc"));
    // Browsing a folder that does not exist empties the tree, so even a valid name leaves SAVE
    // disabled and triggering it logs nothing.
    Browser()->SetPath(Folder + QStringLiteral("/missing"));
    Page->UpdateActions();
    EXPECT_FALSE(Page->SaveAction()->isEnabled());
    Page->SaveAction()->trigger();
    EXPECT_TRUE(Desktop.Log.isEmpty());
    // CANCEL always returns.
    Page->CancelAction()->trigger();
    EXPECT_EQ(Desktop.Log, QStringList({QStringLiteral("SetViewMode(%1)").arg(int(vwmd_ProjectWork))}));
}

// The registered save page is kept when the view is left and gets its theme on every entry. With
// no program loaded, OnShown proposes Unnamed.ngc in the process's working folder; the test ends
// by removing the registration.
TEST(SaveFileRegistration, AKeptPageThatProposesTheUnnamedProgramInTheWorkingFolder) {
    TUIButtonsManagerPurgatoryManager purgatory;
    RegisterSaveFilePage();
    const TDesktopViewPage* view = RegisteredDesktopView(vwmd_SaveFile);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->FreeOnLeave);
    EXPECT_TRUE(view->ThemeOnEveryEntry);
    ASSERT_TRUE(view->Create && view->OnShown);
    QWidget parent;
    TFakeMachineControl control; // no program loaded
    TStubDesktopManager desktop;
    auto* page = qobject_cast<TPageSaveFileFrame*>(view->Create(&parent, control, desktop));
    ASSERT_NE(page, nullptr);
    view->OnShown(page);
    EXPECT_EQ(page->SaveFrame()->Path(), QDir::cleanPath(QDir::currentPath()));
    EXPECT_EQ(page->SaveFrame()->FileNameText(), QStringLiteral("Unnamed.ngc"));
    UnregisterDesktopView(vwmd_SaveFile);
}
