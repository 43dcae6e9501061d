// The recent-files window over a list of real files: newest first, stale entries
// purged from the list itself, deleting rows, choosing one.

#include "ZcFakeMachineControl.h"
#include "ZcShippedStyle.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include "osMRUFilesView.h"
#include "osMRUManager.h"
#include "osStyledWidgets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

class MRUFilesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = zctest::MakeSubDir(QStringLiteral("mru"));
        Control.MRU = &Manager;
    }

    // A program file that exists.
    QString Program(const QString& Name) {
        return zctest::WriteFileText(QDir(Folder).filePath(Name), QStringLiteral("G0 X0\n"));
    }
    // Pushed oldest first, so the list reads newest first.
    void Push(const QStringList& Files) {
        for (const QString& f : Files)
            Manager.Push(f);
    }
    static QStringList Rows(const TMRUFilesView& View) {
        QStringList rows;
        for (int i = 0; i < View.MRUListBox()->count(); ++i)
            rows << View.MRUListBox()->item(i)->text();
        return rows;
    }
    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < Manager.Count(); ++i)
            entries << Manager.Items(i);
        return entries;
    }

    QString Folder;
    TMRUManager Manager;
    // The list is the control's; the window changes it only through the control.
    TFakeMachineControl Control;
};

TEST_F(MRUFilesViewTest, NewestFirstWithNumberedNamesAndTheFirstRowSelected) {
    const QString a = Program(QStringLiteral("a.ngc")), b = Program(QStringLiteral("b.ngc")),
                  c = Program(QStringLiteral("c.ngc"));
    Push({a, b, c});
    TMRUFilesView view(Control);
    EXPECT_EQ(Rows(view), (QStringList{QStringLiteral(" 1: c.ngc"), QStringLiteral(" 2: b.ngc"),
                                       QStringLiteral(" 3: a.ngc")}));
    EXPECT_EQ(view.MRUListBox()->currentRow(), 0);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" ") + c);
    EXPECT_EQ(view.size(), QSize(974, 409));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("  LAST OPENED FILES"));
    EXPECT_TRUE(view.OKAction()->isEnabled());
    EXPECT_TRUE(view.DeleteAction()->isEnabled());
    // Selecting a row shows its path.
    view.MRUListBox()->setCurrentRow(2);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" ") + a);
}

// In either theme: the window in the theme's colours, the selected row filled with the
// style's selection colour and written in black, the path line framed in grey with its text
// readable on the window.
TEST_F(MRUFilesViewTest, TheSelectedRowIsBlackAndThePathFramedGreyInEveryTheme) {
    Push({Program(QStringLiteral("a.ngc")), Program(QStringLiteral("b.ngc"))});
    zctest::TStyleScope style;
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        TMRUFilesView view(Control);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QColor window = ColorToQColor(UIStyleManager->CNCInfoBackgroundColor);
        EXPECT_EQ(view.palette().color(QPalette::Window), window);
        QListWidget* list = view.MRUListBox();
        const QImage row = list->viewport()->grab(list->visualItemRect(list->item(0))).toImage();
        EXPECT_EQ(zctest::DominantColor(row), ColorToQColor(UIStyleManager->FieldSelectedFocusedFillColor));
        EXPECT_LE(zctest::DarkestColor(row).value(), 16) << "its name in black";
        // As it shows on the window (the label itself paints no background).
        const QImage path = view.grab(view.FullPath()->geometry()).toImage();
        EXPECT_EQ(path.pixelColor(0, path.height() / 2), QColor(0x80, 0x80, 0x80));
        EXPECT_EQ(zctest::DominantColor(path), window);
        double best = 1;
        for (int y = 1; y < path.height() - 1; ++y)
            for (int x = 1; x < path.width() - 1; ++x)
                best = std::max(best, ContrastRatio(path.pixelColor(x, y), window));
        EXPECT_GE(best, kReadableContrast);
    }
}

// Paths are case-sensitive here: two files that differ only in case must read apart.
TEST_F(MRUFilesViewTest, ThePathLineShowsThePathAsStored) {
    const QString lower = Program(QStringLiteral("part.ngc"));
    const QString mixed = Program(QStringLiteral("Part.NGC"));
    Push({lower, mixed});
    TMRUFilesView view(Control);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" ") + mixed);
    view.MRUListBox()->setCurrentRow(1);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" ") + lower);
}

TEST_F(MRUFilesViewTest, StaleEntriesArePurgedFromTheListItself) {
    const QString a = Program(QStringLiteral("a.ngc")), b = Program(QStringLiteral("b.ngc")),
                  c = Program(QStringLiteral("c.ngc"));
    Push({a, b, c});
    ASSERT_TRUE(QFile::remove(b));
    TMRUFilesView view(Control);
    EXPECT_EQ(Rows(view), (QStringList{QStringLiteral(" 1: c.ngc"), QStringLiteral(" 2: a.ngc")}));
    EXPECT_EQ(Entries(), (QStringList{c, a}));
}

TEST_F(MRUFilesViewTest, AWhollyStaleListClosesAtOnceWithCancelAndIsEmptied) {
    const QString a = Program(QStringLiteral("a.ngc")), b = Program(QStringLiteral("b.ngc"));
    Push({a, b});
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::remove(b));
    TMRUFilesView view(Control);
    EXPECT_EQ(view.MRUListBox()->count(), 0);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" "));
    EXPECT_FALSE(view.OKAction()->isEnabled());
    EXPECT_TRUE(view.CancelAction()->isEnabled());
    // No window shows: nothing to choose.
    EXPECT_EQ(view.ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(Manager.Count(), 0);
}

TEST_F(MRUFilesViewTest, DeletingKeepsThePlaceOrTheRowAboveWhenTheLastGoes) {
    const QString a = Program(QStringLiteral("a.ngc")), b = Program(QStringLiteral("b.ngc")),
                  c = Program(QStringLiteral("c.ngc")), d = Program(QStringLiteral("d.ngc"));
    Push({a, b, c, d}); // d c b a
    TMRUFilesView view(Control);
    // A middle row: the next entry takes its place.
    view.MRUListBox()->setCurrentRow(1);
    view.DeleteAction()->trigger();
    EXPECT_EQ(Entries(), (QStringList{d, b, a}));
    EXPECT_TRUE(Control.Calls.contains(QStringLiteral("DeleteRecentFile 1")));
    EXPECT_EQ(view.MRUListBox()->currentRow(), 1);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" ") + b);
    // The last row: the one above it is selected.
    view.MRUListBox()->setCurrentRow(2);
    view.DeleteAction()->trigger();
    EXPECT_EQ(Entries(), (QStringList{d, b}));
    EXPECT_EQ(Rows(view), (QStringList{QStringLiteral(" 1: d.ngc"), QStringLiteral(" 2: b.ngc")}));
    EXPECT_EQ(view.MRUListBox()->currentRow(), 1);
    EXPECT_EQ(view.FullPath()->text(), QStringLiteral(" ") + b);
    EXPECT_EQ(view.result(), 0); // still open: no result yet
}

TEST_F(MRUFilesViewTest, DeletingTheOnlyRowCancels) {
    Push({Program(QStringLiteral("only.ngc"))});
    TMRUFilesView view(Control);
    view.setResult(-1);
    view.DeleteAction()->trigger();
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_EQ(Manager.Count(), 0);
    EXPECT_TRUE(view.FileName().isEmpty());
}

TEST_F(MRUFilesViewTest, OKTakesTheSelectedEntrysFullPath) {
    const QString a = Program(QStringLiteral("a.ngc")), b = Program(QStringLiteral("b.ngc"));
    Push({a, b});
    TMRUFilesView view(Control);
    view.MRUListBox()->setCurrentRow(1);
    view.OKAction()->trigger();
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(view.FileName(), a);
    // Choosing changes nothing in the list.
    EXPECT_EQ(Entries(), (QStringList{b, a}));
}

// The modal road: the window opens, the operator picks; a file removed while the window
// was open is no choice.
TEST_F(MRUFilesViewTest, ChooseRecentFileAnswersOnlyAFileThatStillExists) {
    const QString a = Program(QStringLiteral("a.ngc")), b = Program(QStringLiteral("b.ngc"));
    Push({a, b});
    const auto pickSecondRow = [](const QString& Remove) {
        QTimer::singleShot(0, [Remove] {
            auto* view = qobject_cast<TMRUFilesView*>(QApplication::activeModalWidget());
            ASSERT_TRUE(view);
            view->MRUListBox()->setCurrentRow(1);
            if (!Remove.isEmpty()) {
                ASSERT_TRUE(QFile::remove(Remove));
            }
            view->OKAction()->trigger();
        });
    };
    pickSecondRow(QString());
    EXPECT_EQ(ChooseRecentFile(nullptr, Control), a);
    pickSecondRow(a);
    EXPECT_EQ(ChooseRecentFile(nullptr, Control), QString());
    // Cancelled: nothing.
    QTimer::singleShot(0, [] {
        auto* view = qobject_cast<TMRUFilesView*>(QApplication::activeModalWidget());
        ASSERT_TRUE(view);
        view->CancelAction()->trigger();
    });
    EXPECT_EQ(ChooseRecentFile(nullptr, Control), QString());
}

} // namespace
