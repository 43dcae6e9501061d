// Three operator roads through the real widgets, with the desktop, the manager, our
// compiler and the emulated board in one process under Xvfb:
// - SAVE AS from the work page: the save page shows the program's folder with its file
//   selected; a new name saves the editor's text there; a name the system cannot write
//   shows the dialog and keeps the page and the program's name.
// - The home tile's EDIT: the work coordinates page, EDIT, a touch on G55, X typed, SAVE:
//   the board holds the origin and home shows.
// - WORK, FUNCTIONS, GO TO POSITION: a machine target reached, and remembered at the next
//   opening.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osCheckboxFrame.h"
#include "osDROFrame.h"
#include "osGCodeEditorFrame.h"
#include "osGoToPositionView.h"
#include "osMRUManager.h"
#include "osNGCParameters.h"
#include "osPageHomeFrame.h"
#include "osPageOpenFileFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPageSaveFileFrame.h"
#include "osPageWorkCoordinatesEditFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osRadioButtonFrame.h"
#include "osSaveFrame.h"
#include "osUIButtonsManager.h"
#include "osWorkCoordinatesFrame.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

const QByteArray kRoadsProgram = "G21 G90 G17\n"
                                 "G0 X0 Y0 Z5\n"
                                 "G1 X20 Y10 F600\n"
                                 "M30\n";

// Reads a whole file for a byte comparison; a file that cannot be opened gives an empty array, so
// a missing or unreadable copy fails the comparison instead of stopping the test.
QByteArray RoadFileBytes(const QString& Name) {
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture for the three roads: SetUp writes part.ngc into a fresh programs folder and opens the
// desktop, and the helpers below press real buttons only after checking that they can be pressed,
// so a failure names the control.
class OperatorRoadsTest : public DesktopRoadTest {
public:
    // The base SetUp runs first, and a fatal failure there ends this one before any page is
    // registered. The program file is written before the pages are registered and the desktop
    // opens with the listed view modes; the work coordinates edit page is among them for the G55
    // road.
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        UseTheTestBoard();
        folder = zctest::MakeSubDir(QStringLiteral("programs"));
        program = folder + QStringLiteral("/part.ngc");
        zctest::WriteFileBytes(program, kRoadsProgram);

        RegisterWorkPages();
        RegisterOpenFilePage();
        RegisterSaveFilePage();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_ProjectSimulate,
                     vwmd_OpenFile, vwmd_SaveFile, vwmd_WorkCoordinatesEdit});
    }
    // Delegates to zctest::WaitUntil with a 20 s default; it returns false on timeout and callers
    // assert on the result.
    bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 20000) {
        return zctest::WaitUntil(Pred, TimeoutMs);
    }
    // The checks run in order: page and action exist, the page has a buttons manager, the action
    // maps to a button, the action is enabled, and the button is visible with a non-empty size.
    // Failures print the action's objectName. An ASSERT here returns only from this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
    void Tap(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action);
        ASSERT_TRUE(Page->ButtonsManager());
        TUIButton* button = Page->ButtonsManager()->GetButtonFromAction(Action);
        ASSERT_TRUE(button) << Action->objectName().toStdString();
        ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
        ASSERT_TRUE(button->isVisible() && !button->size().isEmpty()) << Action->objectName().toStdString();
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    // Finds a home page tile by object name, for example "WRFree01Button" for the work page or
    // "WCFree01Button" for the work coordinates edit, and taps it only if it is visible.
    void TapHome(const char* Name) {
        auto* button = frame->PageHomeFrame()->findChild<TAggButton*>(QLatin1String(Name));
        ASSERT_TRUE(button && button->isVisible()) << Name;
        TurnTheLoop();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    // Waits until the manager reports cncs_Connected and the state is smIdle, printing the numeric
    // state on timeout, then waits until no modal widget remains before giving the activation
    // back.
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(TapHome("CNConnectButton"));
        ASSERT_TRUE(WaitFor([&] {
            return manager->GetConnectionState() == cncs_Connected && State() == smIdle;
        })) << "state "
            << int(State());
        ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }));
        // The connect window took the activation with it (no window manager here).
        QApplication::setActiveWindow(window.get());
        frame->RefreshScreen();
    }
    // qobject_cast yields null when the page for View is missing or is not a T, so callers assert
    // on the result.
    template <class T> T* PageOf(TViewMode View) { return qobject_cast<T*>(frame->Page(View)); }
    // Runs Drive on the modal dialog of type T once it shows, from inside its event loop.
    template <class T> void WhenModal(std::function<void(T*)> Drive) {
        // A single-shot timer re-arms itself every 20 ms until the active modal widget casts to T,
        // so it keeps polling while no such dialog shows. It must be armed before the tap that
        // opens the dialog: the dialog's event loop runs inside that tap, and Drive runs from it.
        // Drive has to close the dialog or the tap never returns.
        QTimer::singleShot(20, qApp, [this, Drive] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog) {
                WhenModal<T>(Drive);
                return;
            }
            Drive(dialog);
        });
    }

    // Absolute path of the programs subfolder; program is part.ngc inside it.
    QString folder;
    QString program;
};

} // namespace

TEST_F(OperatorRoadsTest, SaveAsFromTheWorkPageUnderANewNameAndAFailedName) {
    ASSERT_TRUE(frame->ProjectFileLoad(program, false));
    // Waits on both compile flags and on held input before any press, so the home tile acts on a
    // loaded program.
    ASSERT_TRUE(WaitFor(
        [&] { return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld(); }));
    ASSERT_NO_FATAL_FAILURE(TapHome("WRFree01Button"));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork);
    auto* work = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork);
    ASSERT_TRUE(work);

    // The operator edits the program in the editor.
    TSmoothScrollGCodeEditor* editor = frame->GCodeEditorFrame()->GCodeEditor();
    ASSERT_TRUE(editor);
    editor->setFocus();
    // Ctrl+Home puts the caret at the start of the document, so "(copy)" followed by Return
    // becomes a new first line; the text read back is what the saved copy must contain.
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("(copy)"));
    QTest::keyClick(editor, Qt::Key_Return);
    const QString text = manager->ActiveGCodeEditor()->GetText();
    ASSERT_TRUE(text.startsWith(QStringLiteral("(copy)"))) << text.toStdString();

    // PROGRAM, SAVE AS: the program's folder with its file selected.
    frame->RefreshScreen();
    // PROGRAM is tapped before SAVE AS; the second round reaches the same buttons with
    // SetButtonsView instead of a tap.
    ASSERT_NO_FATAL_FAILURE(Tap(work, work->Action(wpa_Program)));
    ASSERT_NO_FATAL_FAILURE(Tap(work, work->Action(wpa_FileSaveAs)));
    ASSERT_EQ(frame->ViewMode(), vwmd_SaveFile);
    auto* save = PageOf<TPageSaveFileFrame>(vwmd_SaveFile);
    ASSERT_TRUE(save);
    TSaveFrame* browser = save->SaveFrame();
    // The name edit and the selection are checked only after the list holds part.ngc.
    ASSERT_TRUE(WaitFor([&] { return browser->FileNames().contains(QStringLiteral("part.ngc")); }));
    EXPECT_EQ(browser->FileNameEdit()->text(), QStringLiteral("part.ngc"));
    EXPECT_TRUE(browser->HasFileSelection());
    EXPECT_EQ(QFileInfo(browser->FileSelected()).fileName(), QStringLiteral("part.ngc"));

    // "copy2", SAVE.
    QLineEdit* name = browser->FileNameEdit();
    name->setFocus();
    // selectAll makes the typed name replace "part.ngc"; the name has no extension, and the file
    // expected at the next check is copy2.ngc.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("copy2"));
    ASSERT_EQ(name->text(), QStringLiteral("copy2"));
    // Refreshes the page after typing so that its save action reflects the new name before Tap
    // asserts that it is enabled.
    save->UpdateObjects();
    ASSERT_NO_FATAL_FAILURE(Tap(save, save->SaveAction()));
    const QString copy = QDir(folder).filePath(QStringLiteral("copy2.ngc"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    // The file's bytes must equal the editor's text as UTF-8, and the copy becomes the project's
    // file name and the first recent item.
    EXPECT_EQ(RoadFileBytes(copy), text.toUtf8());
    EXPECT_EQ(manager->ProjectManager()->FileName(), copy);
    EXPECT_EQ(manager->MRUManager()->Items(0), copy);
    EXPECT_EQ(frame->ViewMode(), vwmd_ProjectWork);

    // A folder named "busy.ngc": the save fails even as root; the page stays, the name too.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("busy.ngc")));
    frame->RefreshScreen();
    // Shows the program buttons again, because the save returned to the work page.
    work->SetButtonsView(uibw_Program, true);
    ASSERT_NO_FATAL_FAILURE(Tap(work, work->Action(wpa_FileSaveAs)));
    ASSERT_EQ(frame->ViewMode(), vwmd_SaveFile);
    name->setFocus();
    name->selectAll();
    // "busy" maps onto the folder made above, so the write has to fail.
    QTest::keyClicks(name, QStringLiteral("busy"));
    save->UpdateObjects();
    // Prepares the seam to answer the "File not saved" dialog with 0; the following check expects
    // exactly one question.
    seam->Expect(0, QStringLiteral("File not saved"));
    ASSERT_NO_FATAL_FAILURE(Tap(save, save->SaveAction()));
    ASSERT_EQ(seam->Asked().size(), 1u);
    EXPECT_EQ(frame->ViewMode(), vwmd_SaveFile);
    EXPECT_EQ(name->text(), QStringLiteral("busy"));
    // The failed save leaves the project on the earlier copy.
    EXPECT_EQ(manager->ProjectManager()->FileName(), copy);
}

TEST_F(OperatorRoadsTest, TheTilesEditSetsG55OnTheBoard) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The board starts on origin 1 with zero offsets, so the 2 and the 64100 checked later can
    // only come from the operator's edit.
    board().machine().SetActiveOrigin(1, {0, 0, 0, 0, 0, 0});

    auto* tile = frame->PageHomeFrame()->WCFree01Button();
    ASSERT_TRUE(tile && tile->isVisible());
    EXPECT_EQ(tile->Action()->text(), QStringLiteral("EDIT"));
    ASSERT_NO_FATAL_FAILURE(TapHome("WCFree01Button"));
    ASSERT_EQ(frame->ViewMode(), vwmd_WorkCoordinatesEdit);
    auto* page = PageOf<TPageWorkCoordinatesEditFrame>(vwmd_WorkCoordinatesEdit);
    ASSERT_TRUE(page);
    frame->RefreshScreen();
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wca_Edit)));

    // A touch on "G55      (2)", then X typed with Enter.
    TWorkCoordinatesFrame* coordinates = page->WorkCoordinatesFrame();
    TWorkCoordinatesGrid* grid = coordinates->Grid();
    TWorkCoordinatesModel* model = coordinates->Model();
    // Row 3's label is asserted first, which proves that the touch below lands on G55.
    ASSERT_EQ(model->index(3, 0).data().toString(), QStringLiteral("G55      (2)"));
    const QPoint g55 = grid->visualRect(model->index(3, 0)).center();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(grid->viewport(), g55));
    EXPECT_EQ(page->Parameters().GetValue(5220), 2);
    const QModelIndex x = model->index(3, 1);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(grid->viewport(), grid->visualRect(x).center()));
    // The first key opens the cell's line, which takes the rest.
    QTest::keyClick(grid, Qt::Key_6);
    auto* line = grid->findChild<QLineEdit*>(QStringLiteral("WorkCoordinatesCellEdit"));
    ASSERT_TRUE(line && line->isVisible());
    QTest::keyClicks(line, QStringLiteral("4.1"));
    // The "6" that opened the line plus "4.1" reads "64.1".
    EXPECT_EQ(line->text(), QStringLiteral("64.1"));
    QTest::keyClick(line, Qt::Key_Return);
    // Return closes the cell editor; the model value is read only after EditorOpen turns false.
    ASSERT_TRUE(WaitFor([&] { return !coordinates->EditorOpen(); }));
    EXPECT_EQ(x.data().toString(), QStringLiteral("64.1"));

    // SAVE.
    frame->RefreshScreen();
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->Action(wca_Save)));
    EXPECT_EQ(board().machine().ActiveOrigin(), 2);
    // 64.1 typed arrives as 64100 on the board, which matches the GO TO road, where 100 becomes
    // 100000.
    EXPECT_EQ(board().machine().ActiveOriginOffsets()[0], 64100);
    EXPECT_EQ(frame->ViewMode(), vwmd_Home);

    // The work page's read-out names the board's origin.
    ASSERT_TRUE(WaitFor([&] { return Monitor().OriginID() == 2; }));
    ASSERT_NO_FATAL_FAILURE(TapHome("WRFree01Button"));
    auto* work = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork);
    ASSERT_TRUE(work);
    // The refresh runs inside the predicate so the label is redrawn on each poll; on timeout the
    // label text is printed.
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return work->DROFrame()->OriginLabel()->text() == QStringLiteral("WORK ORIGIN - G55");
    })) << work->DROFrame()->OriginLabel()->text().toStdString();
}

TEST_F(OperatorRoadsTest, GoToPositionReachesAMachineTargetAndRemembersIt) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    boardsim::MachineSettings s = board().machine().Settings();
    s.zeroTime = true;
    // The settings are copied, changed and set back whole, with zeroTime turned on.
    board().machine().SetSettings(s);
    ASSERT_NO_FATAL_FAILURE(TapHome("WRFree01Button"));
    auto* work = PageOf<TPageProjectWorkFrame>(vwmd_ProjectWork);
    ASSERT_TRUE(work);
    frame->RefreshScreen();
    ASSERT_NO_FATAL_FAILURE(Tap(work, work->Action(wpa_Functions)));
    // After FUNCTIONS, GO TO POSITION is polled with refreshes until it becomes enabled.
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        return work->Action(wpa_GotoPosition)->isEnabled();
    }));

    // Tick X, MACHINE, "100", GO.
    bool driven = false;
    WhenModal<TGoToPositionView>([&](TGoToPositionView* view) {
        // A tap toggles the box, so X is tapped only when it is not already ticked.
        if (!view->AxisEnabledFrame(0)->Checked()) {
            ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->AxisEnabledFrame(0)->Text()));
        }
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->MCSModeFrame()->Text()));
        QLineEdit* edit = view->AxisEdit(0);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("100"));
        QTest::keyClick(edit, Qt::Key_Return);
        view->UpdateActions();
        // The flag carries the dialog's state out of the timer callback, where an ASSERT would
        // return only from the lambda.
        driven = view->MCSModeFrame()->Checked() && view->GotoPositionAction()->isEnabled();
        ASSERT_NO_FATAL_FAILURE(
            zctest::Tap(view->findChild<TAggButton*>(QStringLiteral("GotoPositionButton"))));
    });
    ASSERT_NO_FATAL_FAILURE(Tap(work, work->Action(wpa_GotoPosition)));
    EXPECT_TRUE(driven);
    // 100 typed in MACHINE mode must read 100000 on the board's first axis.
    ASSERT_TRUE(WaitFor([&] { return board().machine().Positions()[0] == 100000; }))
        << board().machine().Positions()[0];

    // The next opening shows the target in MACHINE mode.
    ASSERT_TRUE(WaitFor([&] {
        frame->RefreshScreen();
        // Reopens only once the machine is idle again and the action is enabled.
        return State() == smIdle && work->Action(wpa_GotoPosition)->isEnabled();
    }));
    QString shown;
    bool machine = false;
    // Reads the remembered value and mode, then cancels, so the second opening moves nothing.
    WhenModal<TGoToPositionView>([&](TGoToPositionView* view) {
        shown = view->AxisEdit(0)->text();
        machine = view->MCSModeFrame()->Checked();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->findChild<TAggButton*>(QStringLiteral("CancelButton"))));
    });
    ASSERT_NO_FATAL_FAILURE(Tap(work, work->Action(wpa_GotoPosition)));
    // The remembered target is shown with three decimals.
    EXPECT_EQ(shown, QStringLiteral("100.000"));
    EXPECT_TRUE(machine);
}
