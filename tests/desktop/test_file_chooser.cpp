// The choosers of folders and files the dialog service shows: the program's file browser in
// a touch dialog, pressed where the operator presses, answering in the folder its list shows;
// and their look in the shipped styles.

#include "osAggButtons.h"
#include "osDialogUtils.h"
#include "osFileBrowserFrame.h"
#include "osFileChooserView.h"
#include "osSaveFrame.h"
#include "ZcScreenAudit.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"
#include "ZcWhenModal.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each row pairs a filter string with the masks FileChooserMasks must take from it: the part
// inside the parentheses, with masks split by spaces or semicolons joined by semicolons, and a
// bare mask with no parentheses passed through as it is. For example "Settings (*.ini *.INI)"
// gives "*.ini;*.INI".
TEST(FileChooserRules, MasksOfAFilter) {
    const struct {
        const char* Filter;
        const char* Masks;
    } cases[] = {
        {"Theme File (*.zth)", "*.zth"},
        {"Settings (*.ini *.INI)", "*.ini;*.INI"},
        {"All files (*)", "*"},
        {"*.stl", "*.stl"},
        {"Geometry (*.stl;*.STL)", "*.stl;*.STL"},
    };
    // The filter text is streamed into the failure message so that a failing row is named, since
    // all rows share one test.
    for (const auto& c : cases)
        EXPECT_EQ(FileChooserMasks(QLatin1String(c.Filter)), QLatin1String(c.Masks)) << c.Filter;
}

// The suffix goes on only when the last name has none. A dot in a folder name does not count, so
// "/a.b/mine" still becomes "/a.b/mine.zth". An empty default suffix leaves the name as typed.
TEST(FileChooserRules, TheDefaultSuffixGoesOnANameWithoutOne) {
    EXPECT_EQ(FileChooserSaveName(QStringLiteral("/a/mine"), QStringLiteral("zth")),
              QStringLiteral("/a/mine.zth"));
    EXPECT_EQ(FileChooserSaveName(QStringLiteral("/a/mine.txt"), QStringLiteral("zth")),
              QStringLiteral("/a/mine.txt"));
    EXPECT_EQ(FileChooserSaveName(QStringLiteral("/a.b/mine"), QStringLiteral("zth")),
              QStringLiteral("/a.b/mine.zth"));
    EXPECT_EQ(FileChooserSaveName(QStringLiteral("/a/mine"), QString()), QStringLiteral("/a/mine"));
}

// Finds a row of the browser's file list by the text of column 0. An invalid index comes back when
// no row has that name.
QModelIndex ListRow(TFileBrowserFrame* Browser, const QString& Name) {
    QAbstractItemModel* model = Browser->FileTreeView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == Name)
            return model->index(row, 0);
    return QModelIndex();
}

// Looks for a child folder under the directory tree's current item. That item is expanded first so
// its child rows are shown and can be tapped.
QModelIndex TreeChild(TFileBrowserFrame* Browser, const QString& Name) {
    QTreeView* tree = Browser->DirectoryTreeView();
    const QModelIndex current = tree->currentIndex();
    tree->expand(current);
    for (int row = 0; row < tree->model()->rowCount(current); ++row)
        if (tree->model()->index(row, 0, current).data().toString() == Name)
            return tree->model()->index(row, 0, current);
    return QModelIndex();
}

// Fixture: each test gets a fresh "chooser" folder holding one .zth file, two .txt files, a plain
// sub folder and a hidden folder with a folder under it.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The presenters are installed before any request so the Request calls open the touch
        // chooser view. TearDown sets all three back to null so no presenter outlives the fixture.
        InstallFileChooserPresenters();
        // cleanPath keeps the expected paths, built by appending "/name", equal in form to the
        // chooser's answers.
        folder = QDir::cleanPath(zctest::MakeSubDir(QStringLiteral("chooser")));
        zctest::WriteFileText(folder + QStringLiteral("/a.zth"), QStringLiteral("a"));
        zctest::WriteFileText(folder + QStringLiteral("/b.txt"), QStringLiteral("b"));
        zctest::WriteFileText(folder + QStringLiteral("/c.txt"), QStringLiteral("c"));
        QDir(folder).mkpath(QStringLiteral("sub"));
        // One mkpath call creates ".hidden" and "deep" inside it, so a start folder can lie below
        // a hidden folder.
        QDir(folder).mkpath(QStringLiteral(".hidden/deep"));
    }
    void TearDown() override {
        SetFolderPresenter(nullptr);
        SetFileNamePresenter(nullptr);
        SetFileNamesPresenter(nullptr);
    }

    // Builds a load or save request that starts in the fixture folder. The first filter lists only
    // *.zth, so the list shows just a.zth until the filter button moves to "All files (*)".
    TFileNameRequest Request(bool Save = false) const {
        TFileNameRequest request;
        request.Save = Save;
        request.Title = QStringLiteral("Theme Load");
        request.Filters = {QStringLiteral("Theme File (*.zth)"), QStringLiteral("All files (*)")};
        request.DefaultSuffix = QStringLiteral("zth");
        request.Start = folder;
        return request;
    }

    QString folder;
};

// Each case gives the start folder, what the operator does in the modal chooser, the expected
// return value and the folder string it fills.
TEST_F(FileChooserTest, AFolderIsTheOneTheListShows) {
    struct TCase {
        const char* Name;
        QString Start;
        std::function<void(TFileChooserView*)> Answer;
        bool Chosen;
        QString Folder;
    };
    // In the first case the tree's current item is the start folder, so TreeChild finds "sub"
    // under it; tapping that folder and then OK returns folder + "/sub". The CANCEL case expects
    // false and an empty string.
    const TCase cases[] = {
        {"a folder tapped in the tree", folder,
         [](TFileChooserView* v) {
             zctest::TapItem(v->Browser()->DirectoryTreeView(),
                             TreeChild(v->Browser(), QStringLiteral("sub")));
             zctest::Tap(v->OkButton());
         },
         true, folder + QStringLiteral("/sub")},
        {"a folder under a hidden one", folder + QStringLiteral("/.hidden/deep"),
         [](TFileChooserView* v) { zctest::Tap(v->OkButton()); }, true,
         folder + QStringLiteral("/.hidden/deep")},
        {"CANCEL", folder, [](TFileChooserView* v) { zctest::Tap(v->CancelButton()); }, false, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QString chosen;
        // TWhenModal gets the case's Answer, which drives the chooser while RequestFolder blocks
        // in its modal loop.
        zctest::TWhenModal<TFileChooserView> when(c.Answer);
        EXPECT_EQ(RequestFolder(QStringLiteral("Select User Macro Path"), c.Start, chosen), c.Chosen);
        EXPECT_EQ(chosen, c.Folder);
        // No modal widget may remain after an answer, so each case starts with no dialog open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// With the default filter only a.zth is listed. The filter button widens the list to all three
// files, and tapping b.txt and OK returns its full path.
TEST_F(FileChooserTest, AFileOpensThroughItsFilter) {
    QStringList listed, listedAll;
    zctest::TWhenModal<TFileChooserView> when([&](TFileChooserView* v) {
        listed = v->Browser()->FileNames();
        // A fatal assertion inside the lambda leaves only the lambda, not the test.
        ASSERT_TRUE(v->FilterButton());
        zctest::Tap(v->FilterButton());
        listedAll = v->Browser()->FileNames();
        // The list is sorted because the test does not check the order of the listing.
        listedAll.sort();
        zctest::TapItem(v->Browser()->FileTreeView(), ListRow(v->Browser(), QStringLiteral("b.txt")));
        zctest::Tap(v->OkButton());
    });
    QString file;
    ASSERT_TRUE(RequestFileName(Request(), file));
    EXPECT_EQ(listed, QStringList{QStringLiteral("a.zth")});
    EXPECT_EQ(listedAll,
              (QStringList{QStringLiteral("a.zth"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(file, folder + QStringLiteral("/b.txt"));

    // A double tap opens at once.
    zctest::TWhenModal<TFileChooserView> doubleTap([&](TFileChooserView* v) {
        // A double tap on a.zth must answer on its own, so this lambda taps nothing else.
        zctest::DoubleTapItem(v->Browser()->FileTreeView(), ListRow(v->Browser(), QStringLiteral("a.zth")));
    });
    ASSERT_TRUE(RequestFileName(Request(), file));
    EXPECT_EQ(file, folder + QStringLiteral("/a.zth"));
}

// With the filter widened, three taps select c.txt, a.zth and b.txt. A fourth tap on b.txt drops
// it, which leaves two files.
TEST_F(FileChooserTest, SeveralFilesAreChosenByTappingEach) {
    zctest::TWhenModal<TFileChooserView> when([&](TFileChooserView* v) {
        zctest::Tap(v->FilterButton());
        TFileBrowserFrame* b = v->Browser();
        for (const char* name : {"c.txt", "a.zth", "b.txt"})
            zctest::TapItem(b->FileTreeView(), ListRow(b, QLatin1String(name)));
        // A second tap takes one back.
        zctest::TapItem(b->FileTreeView(), ListRow(b, QStringLiteral("b.txt")));
        zctest::Tap(v->OkButton());
    });
    QStringList files;
    ASSERT_TRUE(RequestFileNames(Request(), files));
    // The answer is sorted because its order is not what is checked.
    files.sort();
    EXPECT_EQ(files, (QStringList{folder + QStringLiteral("/a.zth"), folder + QStringLiteral("/c.txt")}));
}

// A typed name is resolved against the folder the list shows. "sub/mine" lands in the sub folder
// and still gets ".zth".
TEST_F(FileChooserTest, ASavedNameGetsTheDefaultSuffixInTheListedFolder) {
    struct TCase {
        const char* Name;
        QString Typed;
        QString Expected;
    };
    const TCase cases[] = {
        {"bare name", QStringLiteral("mine"), folder + QStringLiteral("/mine.zth")},
        {"own suffix", QStringLiteral("mine.txt"), folder + QStringLiteral("/mine.txt")},
        {"into a sub-folder", QStringLiteral("sub/mine"), folder + QStringLiteral("/sub/mine.zth")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        zctest::TWhenModal<TFileChooserView> when([&](TFileChooserView* v) {
            QLineEdit* line = v->SaveBrowser()->FileNameEdit();
            // selectAll makes the typed keys replace whatever name the save frame already shows.
            zctest::Tap(line);
            line->selectAll();
            QTest::keyClicks(line, c.Typed);
            zctest::Tap(v->OkButton());
        });
        QString file;
        ASSERT_TRUE(RequestFileName(Request(true), file));
        EXPECT_EQ(file, c.Expected);
    }
    // With an empty line SAVE does nothing.
    bool saveEnabled = true;
    zctest::TWhenModal<TFileChooserView> when([&](TFileChooserView* v) {
        v->SaveBrowser()->FileNameEdit()->clear();
        // Update is called first so the action's enabled state matches the cleared line before it
        // is read.
        v->OkButton()->Action()->Update();
        saveEnabled = v->OkButton()->Action()->isEnabled();
        zctest::Tap(v->OkButton());
        // When SAVE did nothing the dialog is still open. Cancel closes it, so RequestFileName
        // returns false instead of blocking.
        if (v->isVisible())
            zctest::Tap(v->CancelButton());
    });
    QString file;
    EXPECT_FALSE(RequestFileName(Request(true), file));
    EXPECT_FALSE(saveEnabled);
}

using FileChooserLook = ShippedStyleTest;

// Opens a save chooser at the root and checks two things: the shown frame fits a 1920 by 1080
// screen, and the screen audit reports nothing. Any findings go into the failure message as text.
TEST_P(FileChooserLook, OnScreenReadableAndWhole) {
    TFileNameRequest request;
    request.Save = true;
    request.Title = QStringLiteral("Export Settings");
    request.Filters = {QStringLiteral("File Settings (*.xml)"), QStringLiteral("All files (*)")};
    // The root: a tree whose rows fit its view, with its current row selected.
    request.Start = QStringLiteral("/");
    // fcmSaveFile mode gives the view the save frame that SaveBrowser returns.
    TFileChooserView view(TFileChooserView::fcmSaveFile, request);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(view.frameGeometry()));
    const auto findings = zctest::AuditScreen(&view);
    EXPECT_TRUE(findings.empty()) << zctest::FindingsText(findings).toStdString();
}

// The dialog in the theme's colours, the browser as it is everywhere: white lists under
// silver headers, and the file name's line and edit on the lists' white.
TEST_P(FileChooserLook, TheBrowserIsWhiteUnderSilverHeaders) {
    TFileNameRequest request;
    request.Save = true;
    request.Title = QStringLiteral("Export Settings");
    request.Start = QStringLiteral("/");
    TFileChooserView view(TFileChooserView::fcmSaveFile, request);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The dialog's window colour follows the loaded style's CNC info background, while the browser
    // parts below keep fixed colours.
    EXPECT_EQ(view.palette().color(QPalette::Window), ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
    TSaveFrame* browser = view.SaveBrowser();
    ASSERT_NE(browser, nullptr);
    // shows grabs a widget and takes its dominant colour, so text and grid lines do not decide the
    // result.
    const auto shows = [](QWidget* W) { return zctest::DominantColor(W->grab().toImage()); };
    for (QTreeView* tree : {browser->DirectoryTreeView(), browser->FileTreeView()}) {
        SCOPED_TRACE(tree->objectName().toStdString());
        EXPECT_EQ(shows(tree->viewport()), QColor(Qt::white));
        EXPECT_EQ(shows(tree->header()), QColor(0xC0, 0xC0, 0xC0));
    }
    EXPECT_EQ(shows(browser->BottomArea()), QColor(Qt::white));
    EXPECT_EQ(shows(browser->FileNameEdit()), QColor(Qt::white));
    EXPECT_EQ(browser->FileNameEdit()->palette().color(QPalette::Text), QColor(Qt::black));
}

// Each FileChooserLook test runs once for every style in ZC_SHIPPED_STYLES.
INSTANTIATE_TEST_SUITE_P(ShippedStyles, FileChooserLook, ZC_SHIPPED_STYLES);

} // namespace
