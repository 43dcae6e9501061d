// The tool changer's page through the real widgets, with the desktop, the manager, the
// compiler and the board emulator in one process and the sample tool-change macros in the
// machine's macros folder: CONNECT; ATC SETUP; slot 3 marked; PICK & PLACE TOOL runs the
// macro through MDI: the board's tool words, the collet's status and the page's texts
// follow. Then LIBRARY, ADD, 20 typed in the grid, BACK, SAVE: the tools file holds 20.
// The macros run on what the page shows, saved or not; CANCEL gives the table back.
// The parameters page: EDIT, go to 150, "2*3" typed in the grid, SAVE: the file holds 6.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osConfigRegistration.h"
#include "osControllerSettings.h"
#include "osDialogUtils.h"
#include "osGLSceneFrame.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osPageATCManagementFrame.h"
#include "osPageHomeFrame.h"
#include "osPageParametersLibraryFrame.h"
#include "osParametersLibraryFrame.h"
#include "osParametersLibraryRules.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osToolsLibraryFrame.h"
#include "osToolsLibraryRules.h"
#include "osToolsSetupFrame.h"
#include "osUIButtonsManager.h"
#include "ZcDialogSeam.h"
#include "ZcScreenAudit.h"
#include "ZcTap.h"

#include <BsControl.h>
#include <BsMachine.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTabWidget>
#include <QTest>

namespace {

class ATCPageRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        UseTheTestBoard();
        Control(R"({"cmd":"param","name":"ToolChangeType","value":1})");
        Control(R"({"cmd":"param","name":"EnableSlotID","value":1})");
        // The PC's copy agrees with the board's: no alignment question at the connection.
        manager->ControllerSettings()->SetValueByName(std::string_view("ToolChangeType"), 1);
        manager->ControllerSettings()->SetValueByName(std::string_view("EnableSlotID"), 1);
        Control(R"({"cmd":"machine","zeroTime":true})");
        Control(R"({"cmd":"toolChanger","colletOutput":1})");

        // Twelve slots; tools 7 in slot 2 and 12 in slot 3.
        manager->NGCParameters()->SetValue(6060, 12);
        TNGCTools& tools = *manager->NGCTools();
        while (tools.Count() > 0)
            tools.Delete(0);
        for (const auto& [tool, slot] : {std::pair{7, 2}, std::pair{12, 3}}) {
            const int i = tools.Add();
            tools.SetToolID(i, tool);
            tools.SetSlotID(i, slot);
            tools.SetDiameter(i, 6);
        }
        // The sample macros, as the demo machine's install puts them.
        const QDir samples(QStringLiteral(ZC_STYLES_DIR "/../machines/macros"));
        manager->UpdateTimerTick();
        const QString macros = manager->Status().Folders.Macros;
        ASSERT_FALSE(macros.isEmpty());
        QDir().mkpath(macros);
        const QStringList files = samples.entryList({QStringLiteral("atcm_*.ngc")}, QDir::Files);
        ASSERT_FALSE(files.isEmpty());
        for (const QString& f : files)
            ASSERT_TRUE(QFile::copy(samples.filePath(f), macros + f)) << f.toStdString();

        RegisterConfigPages();
        OpenDesktop({vwmd_ATCManagement, vwmd_ToolManagementEdit, vwmd_ParametersLibraryEdit});
    }
    void Control(const std::string& json) {
        auto q = boardsim::ParseJson(json);
        ASSERT_TRUE(q) << json;
        ASSERT_TRUE(boardsim::HandleControl(*server, *q).Get("ok")->boolean) << json;
    }
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
        QApplication::setActiveWindow(window.get());
    }
    void TapTile(const char* Name, TViewMode View) {
        auto* tile = frame->PageHomeFrame()->findChild<TAggButton*>(QLatin1String(Name));
        ASSERT_TRUE(tile) << Name;
        ASSERT_TRUE(zctest::WaitUntil([&] { return tile->isVisible() && tile->isEnabled(); }, 10000)) << Name;
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(tile));
        ASSERT_EQ(frame->ViewMode(), View);
    }
    // The page's button of an action, once it is enabled.
    void Press(TButtonsPageFrame* Page, TAggButtonAction* Action) {
        TUIButton* button = nullptr;
        ASSERT_TRUE(zctest::WaitUntil(
            [&] {
                button = Page->ButtonsManager()->GetButtonFromAction(Action);
                return button && button->isVisible() && Action->isEnabled();
            },
            10000))
            << Action->objectName().toStdString();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    TToolsSetupFrame* OpenATCPage() {
        Connect();
        TapTile("TMFree02Button", vwmd_ATCManagement);
        if (HasFatalFailure())
            return nullptr;
        atc = qobject_cast<TPageATCManagementFrame*>(frame->Page(vwmd_ATCManagement));
        return atc ? atc->ToolsSetupFrame() : nullptr;
    }
    // Opens the editor of a cell and types Text; Enter commits it.
    QLineEdit* TypeInto(QTableView* Grid, const QModelIndex& Cell, const QString& Text, bool Enter = true) {
        Grid->scrollTo(Cell);
        Grid->setFocus();
        Grid->setCurrentIndex(Cell);
        Grid->edit(Cell);
        QLineEdit* editor = nullptr;
        if (!zctest::WaitUntil([&] {
                editor = Grid->viewport()->findChild<QLineEdit*>();
                return editor && editor->isVisible();
            }))
            return nullptr;
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        if (Enter)
            QTest::keyClick(editor, Qt::Key_Return);
        return editor;
    }
    // LIBRARY, ADD: a third row, selected, after the two tools of the set-up.
    void AddLibraryRow() {
        ASSERT_NO_FATAL_FAILURE(Press(atc, atc->LibraryAction()));
        ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaAdd)));
        ASSERT_EQ(atc->ToolsLibraryFrame()->SelectedToolIndex(), 2);
    }
    // A double tap opens the cell's editor as a finger does; Text typed, Enter commits.
    void TapAndType(QTableView* Grid, const QModelIndex& Cell, const QString& Text) {
        ASSERT_NO_FATAL_FAILURE(zctest::DoubleTapItem(Grid, Cell));
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(zctest::WaitUntil([&] {
            editor = Grid->viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        }));
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Idle as the board reports it and as the screens see it: the page reads the status
    // record, which the machine cycle fills a tick after the board's report.
    bool Idle() { return State() == smIdle && manager->Status().State == smIdle; }
    // The macro's job ended with the board holding Tool from Slot.
    bool BoardHolds(int Tool, int Slot) {
        return zctest::WaitUntil(
            [&] {
                const boardsim::ToolChanger t = board().machine().GetToolChanger();
                return t.tool == Tool && t.slot == Slot && Idle();
            },
            20000);
    }
    std::string LastCompileError() {
        const TMachineStatus& s = manager->Status();
        return std::to_string(s.LastCompileErrorCode) + " " + s.LastCompileErrorMessage.toStdString();
    }
    // The board's clock held: a job stays at its first move or dwell until it is advanced.
    void HoldTheBoardClock() { Control(R"({"cmd":"machine","zeroTime":false,"manualClock":true})"); }
    // Advances the held clock until the job's end has booked the libraries, one step per
    // polling round: the board stops a job whose program it has not heard for two of its
    // seconds, and a clock stepped on every look outruns a program that a loaded machine
    // slows down.
    bool RunToTheBooking(uint64_t Bookings) {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            Control(R"({"cmd":"machine","advanceMs":500})");
            if (!WaitForRounds(1))
                return false;
            if (manager->ProjectManager()->LibrariesBookingCount() != Bookings && Idle())
                return true;
        }
        return false;
    }
    int ToolIndex(int Tool) { return manager->NGCTools()->GetToolIndex(Tool); }
    // The page's table, which the operator edits until SAVE.
    TNGCTools& Ours() { return atc->Session().Copy(); }
    int OurIndex(int Tool) { return Ours().GetToolIndex(Tool); }
    TNGCTools SavedTools() {
        TNGCTools saved;
        EXPECT_TRUE(saved.LoadFromFile(manager->ProjectManager()->GCodeToolsFileName()));
        return saved;
    }

    TPageATCManagementFrame* atc = nullptr;
};

TEST_F(ATCPageRoadTest, PickAndPlaceLoadsTheToolAndAToolTypedInTheLibraryIsSaved) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(TapTile("TMFree02Button", vwmd_ATCManagement));
    auto* page = qobject_cast<TPageATCManagementFrame*>(frame->Page(vwmd_ATCManagement));
    ASSERT_TRUE(page);
    // The one 3D view sits beside the read-out.
    QWidget* host = page->findChild<QWidget*>(QStringLiteral("ContainersAreaRight"));
    ASSERT_TRUE(host);
    ASSERT_TRUE(frame->GLSceneFrame());
    EXPECT_EQ(frame->GLSceneFrame()->parentWidget(), host);
    TToolsSetupFrame* setup = page->ToolsSetupFrame();
    QLabel* spindle = setup->SpindleStateLabel();
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return spindle->text().contains(QStringLiteral("Collet CLOSED but tool-holder absent")); },
        5000))
        << spindle->text().toStdString();

    // Slot 3 marked by a tap on its picture.
    QTableView* slotsGrid = setup->SlotsGrid();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(
        slotsGrid->viewport(), slotsGrid->visualRect(slotsGrid->model()->index(atrType, 2)).center()));
    ASSERT_TRUE(setup->Marked(3));
    const uint64_t bookings = manager->ProjectManager()->LibrariesBookingCount();
    ASSERT_NO_FATAL_FAILURE(Press(page, setup->Action(tsaPickPlaceTool)));

    // The macro ran on the board: tool 12 of slot 3 in the spindle, the collet closed on it.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            const boardsim::ToolChanger t = board().machine().GetToolChanger();
            return t.tool == 12 && t.slot == 3 && board().machine().SpindleStatus() == 2 && Idle();
        },
        20000))
        << manager->Status().LastCompileErrorCode << " "
        << manager->Status().LastCompileErrorMessage.toStdString() << " line "
        << manager->Status().LastCompileErrorFileLine << " "
        << manager->Status().LastCompileErrorFileName.toStdString();
    QTableView* loaded = setup->LoadedToolGrid();
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return loaded->model()->index(atrID, 1).data().toString() == QStringLiteral("12"); }, 5000));
    EXPECT_EQ(loaded->model()->index(0, 0).data().toString(), QStringLiteral("LOADED TOOL"));
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return spindle->text().contains(QStringLiteral("Tool-Holder locked correctly")); }, 5000));

    // The job's end booked the libraries.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->ProjectManager()->LibrariesBookingCount() != bookings; }, 10000));

    // LIBRARY, ADD, 20 typed into the new row, BACK, SAVE.
    ASSERT_NO_FATAL_FAILURE(Press(page, page->LibraryAction()));
    ASSERT_NO_FATAL_FAILURE(Press(page, page->Action(tpaAdd)));
    TToolsLibraryFrame* library = page->ToolsLibraryFrame();
    QTableView* grid = library->Grid();
    const int row = library->SelectedToolIndex();
    ASSERT_GE(row, 0);
    const QModelIndex cell = grid->model()->index(row, tlcToolID);
    grid->scrollTo(cell);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(zctest::WaitUntil([&] {
        editor = grid->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    }));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("20"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(zctest::WaitUntil([&] { return page->Session().Copy().GetToolIndex(20) >= 0; }, 5000));
    ASSERT_NO_FATAL_FAILURE(Press(page, page->Action(tpaBack)));
    ASSERT_NO_FATAL_FAILURE(Press(page, page->Action(tpaSave)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(frame->Page(vwmd_ATCManagement), nullptr);
    TNGCTools saved;
    ASSERT_TRUE(saved.LoadFromFile(manager->ProjectManager()->GCodeToolsFileName()));
    EXPECT_GE(saved.GetToolIndex(20), 0);
    EXPECT_GE(saved.GetToolIndex(12), 0);
}

// A tool added on the page, not saved yet, declared the spindle's: the set-loaded-tool
// macro finds it and the board holds it with the slot the page gave it. SAVE then stores it.
TEST_F(ATCPageRoadTest, AnUnsavedNewToolIsDeclaredLoadedWithItsSlot) {
    TToolsSetupFrame* setup = OpenATCPage();
    ASSERT_TRUE(setup);
    // LIBRARY, ADD, 20 and slot 6 typed into the new row, BACK.
    ASSERT_NO_FATAL_FAILURE(AddLibraryRow());
    QTableView* grid = atc->ToolsLibraryFrame()->Grid();
    const int row = 2;
    ASSERT_NO_FATAL_FAILURE(TapAndType(grid, grid->model()->index(row, tlcToolID), QStringLiteral("20")));
    ASSERT_NO_FATAL_FAILURE(TapAndType(grid, grid->model()->index(row, tlcSlotID), QStringLiteral("6")));
    ASSERT_TRUE(zctest::WaitUntil([&] { return OurIndex(20) >= 0 && Ours().GetSlotID(OurIndex(20)) == 6; }));
    ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaBack)));
    EXPECT_LT(ToolIndex(20), 0) << "not saved";

    // 20 typed into the loaded tool's ID.
    QTableView* loaded = setup->LoadedToolGrid();
    ASSERT_TRUE(zctest::WaitUntil([&] { return loaded->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(TapAndType(loaded, loaded->model()->index(atrID, 1), QStringLiteral("20")));
    ASSERT_TRUE(BoardHolds(20, 6)) << LastCompileError();
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return loaded->model()->index(atrID, 1).data().toString() == QStringLiteral("20"); }, 5000));
    EXPECT_EQ(loaded->model()->index(0, 0).data().toString(), QStringLiteral("LOADED TOOL"));

    ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaSave)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    const TNGCTools saved = SavedTools();
    ASSERT_GE(saved.GetToolIndex(20), 0);
    EXPECT_EQ(saved.GetSlotID(saved.GetToolIndex(20)), 6);
}

// Tool 12 typed into slot 4 (unsaved) and slot 4 marked: PICK & PLACE takes it at slot 4
// and the board names slot 4. A change another screen stored meanwhile (tool 7's diameter)
// is kept. CANCEL, Yes: the run's table and the tools file name slot 3 again, with that
// change.
TEST_F(ATCPageRoadTest, PickAndPlaceTakesAnUnsavedSlotAndCancelGivesTheTableBack) {
    TToolsSetupFrame* setup = OpenATCPage();
    ASSERT_TRUE(setup);
    QTableView* slotsGrid = setup->SlotsGrid();
    ASSERT_NO_FATAL_FAILURE(TapAndType(slotsGrid, slotsGrid->model()->index(atrID, 3), QStringLiteral("12")));
    ASSERT_TRUE(zctest::WaitUntil([&] { return Ours().GetSlotID(OurIndex(12)) == 4; }));
    EXPECT_EQ(manager->NGCTools()->GetSlotID(ToolIndex(12)), 3);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(
        slotsGrid->viewport(), slotsGrid->visualRect(slotsGrid->model()->index(atrType, 3)).center()));
    ASSERT_TRUE(setup->Marked(4));

    // Another screen stores tool 7 with 9 mm before the page's next refresh.
    frame->SetUpdateTimerEnabled(false);
    {
        const std::unique_ptr<TNGCTools> other(manager->NGCTools()->Clone());
        other->SetDiameter(other->GetToolIndex(7), 9);
        QString failure;
        ASSERT_TRUE(manager->ApplyNGCTools(*other, failure)) << failure.toStdString();
    }
    const uint64_t bookings = manager->ProjectManager()->LibrariesBookingCount();
    ASSERT_NO_FATAL_FAILURE(Press(atc, setup->Action(tsaPickPlaceTool)));
    frame->SetUpdateTimerEnabled(true);
    ASSERT_TRUE(BoardHolds(12, 4)) << LastCompileError();
    // The holder was taken where slot 4 stands (X 50 + 3 x 50 mm).
    EXPECT_EQ(board().machine().Positions()[0], 200000);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->ProjectManager()->LibrariesBookingCount() != bookings; }, 10000));
    EXPECT_EQ(manager->NGCTools()->GetSlotID(ToolIndex(12)), 4);
    EXPECT_DOUBLE_EQ(manager->NGCTools()->GetDiameter(ToolIndex(7)), 9);
    ASSERT_TRUE(zctest::WaitUntil([&] { return Ours().GetDiameter(OurIndex(7)) == 9; }, 5000));
    EXPECT_EQ(Ours().GetSlotID(OurIndex(12)), 4);

    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Question"));
    ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaCancel)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(seam.Pending(), 0);
    const TNGCTools saved = SavedTools();
    for (const TNGCTools* t : {static_cast<const TNGCTools*>(manager->NGCTools()), &saved}) {
        SCOPED_TRACE(t == &saved ? "file" : "run");
        ASSERT_EQ(t->Count(), 2);
        EXPECT_EQ(t->GetSlotID(t->GetToolIndex(12)), 3);
        EXPECT_EQ(t->GetSlotID(t->GetToolIndex(7)), 2);
        EXPECT_DOUBLE_EQ(t->GetDiameter(t->GetToolIndex(7)), 9);
    }
}

TEST_F(ATCPageRoadTest, ParameterTypedAsAnExpressionIsSavedToTheFile) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(TapTile("PLFree01Button", vwmd_ParametersLibraryEdit));
    auto* page = qobject_cast<TPageParametersLibraryFrame*>(frame->Page(vwmd_ParametersLibraryEdit));
    ASSERT_TRUE(page);
    TParametersLibraryFrame* library = page->ParametersLibraryFrame();
    ASSERT_TRUE(zctest::WaitUntil([&] { return library->isVisible(); }, 5000));
    EXPECT_NE(manager->NGCParameters()->GetValue(150), 6);

    // 150 typed into the go-to field moves to its row.
    QLineEdit* goTo = library->GoToField();
    goTo->setFocus();
    goTo->selectAll();
    QTest::keyClicks(goTo, QStringLiteral("150"));
    QTest::keyClick(goTo, Qt::Key_Return);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return library->CurrentTab() == ptInput && library->SelectedRow() == 51; }, 5000))
        << library->CurrentTab() << " row " << library->SelectedRow();

    // "2*3" typed into its value cell.
    QTableView* grid = library->Grid(ptInput);
    const QModelIndex cell = grid->currentIndex().siblingAtColumn(pcValue);
    ASSERT_EQ(grid->model()->index(cell.row(), pcParameter).data().toString().trimmed(),
              QStringLiteral("150"));
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(zctest::WaitUntil([&] {
        editor = grid->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    }));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("2*3"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(zctest::WaitUntil([&] { return page->Session().Copy().GetValue(150) == 6; }, 5000))
        << cell.data().toString().toStdString();
    EXPECT_EQ(cell.data().toString().trimmed(), QStringLiteral("6.0"));

    // SAVE: home, the page freed, the run's table and the file hold 6.
    ASSERT_NO_FATAL_FAILURE(Press(page, page->SaveAction()));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(frame->Page(vwmd_ParametersLibraryEdit), nullptr);
    EXPECT_DOUBLE_EQ(manager->NGCParameters()->GetValue(150), 6);
    TNGCParameters saved;
    ASSERT_TRUE(saved.LoadFromFile(manager->ProjectManager()->GCodeParametersFileName()));
    EXPECT_EQ(saved.GetState(150), npstDefined);
    EXPECT_DOUBLE_EQ(saved.GetValue(150), 6);
}

// Black, or a red that reads on the label's background.
bool TextColourIs(const QColor& Colour, bool Red, const QLabel& Label) {
    if (!Red)
        return Colour == QColor(Qt::black);
    return Colour.hslHue() == 0 && Colour.hslSaturation() > 200 &&
           zctest::ContrastRatio(Colour, Label.palette().color(QPalette::Window)) >= 4.5;
}

// The collet's state as the board reports it, forced or from the model, and a holder that
// did not engage: the page shows each status's texts (red unless the holder is locked, a
// red as red as reads on the label).
TEST_F(ATCPageRoadTest, SpindleStatusesFromTheBoardShowTheirTexts) {
    TToolsSetupFrame* setup = OpenATCPage();
    ASSERT_TRUE(setup);
    QLabel* spindle = setup->SpindleStateLabel();
    constexpr bool red = true, black = false;
    const struct {
        const char* Control;
        bool Red;
        QStringList Texts;
    } cases[] = {
        {R"({"cmd":"toolChanger","spindleStatus":0})",
         red,
         {"Collet OPEN</B></FONT><BR><BR>The tool-holder is released."}},
        {R"({"cmd":"toolChanger","spindleStatus":1})",
         red,
         {"Collet CLOSED but tool-holder absent</B></FONT><BR><BR>The tool-holder is not engaged "
          "correctly.<BR>"
          "The electrospindle cannot run.<BR>It is not allowed machining."}},
        {R"({"cmd":"toolChanger","spindleStatus":2})",
         black,
         {"Tool-Holder locked correctly</B></FONT><BR><BR>It is allowed machining."}},
        {R"({"cmd":"toolChanger","spindleStatus":5})", red, {"Unknown Spindle Status !</B></FONT>"}},
        // Following the model again: a tool declared in the spindle, the collet closed on it.
        {R"({"cmd":"toolChanger","spindleStatus":-1,"tool":12,"slot":3})",
         black,
         {"Tool-Holder locked correctly"}},
        // The holder did not engage.
        {R"({"cmd":"toolChanger","toolHolderMissing":true})",
         red,
         {"Collet CLOSED but tool-holder absent", "The electrospindle cannot run."}},
        {R"({"cmd":"toolChanger","toolHolderMissing":false})", black, {"Tool-Holder locked correctly"}},
        // The collet open through its output.
        {R"({"cmd":"io","outputs":{"1":1}})", red, {"Collet OPEN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control);
        ASSERT_NO_FATAL_FAILURE(Control(c.Control));
        ASSERT_TRUE(zctest::WaitUntil(
            [&] {
                const QString html = spindle->text();
                const QRegularExpressionMatch first =
                    QRegularExpression(QStringLiteral("color=\"(#[0-9A-Fa-f]{6})\"><B>") +
                                       QRegularExpression::escape(c.Texts.front()))
                        .match(html);
                bool all = first.hasMatch() && TextColourIs(QColor(first.captured(1)), c.Red, *spindle);
                for (const QString& t : c.Texts)
                    all = all && html.contains(t);
                return all;
            },
            5000))
            << spindle->text().toStdString();
    }
    // The declared tool is the page's loaded tool.
    EXPECT_EQ(setup->LoadedToolGrid()->model()->index(atrID, 1).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(setup->LoadedToolGrid()->model()->index(atrSlot, 0).data().toString(),
              QStringLiteral("LOADED TOOL"));
}

// PRESET TOOLS with slots 2 and 3 marked: the sample macro touches both tools on the probe
// contact and stores their lengths; the job's end puts them in the table and the tools file.
// A diameter typed while the job runs survives its end and SAVE stores both.
TEST_F(ATCPageRoadTest, PresetStoresTheMeasuredLengthsAndADiameterTypedMeanwhileSurvives) {
    TToolsSetupFrame* setup = OpenATCPage();
    ASSERT_TRUE(setup);
    // The contact 30 mm below machine zero, touched from above.
    board().machine().SetProbeContact({2, -30000, -1});
    QTableView* slotsGrid = setup->SlotsGrid();
    for (int slot : {2, 3})
        ASSERT_NO_FATAL_FAILURE(
            zctest::Tap(slotsGrid->viewport(),
                        slotsGrid->visualRect(slotsGrid->model()->index(atrType, slot - 1)).center()));
    ASSERT_TRUE(setup->Marked(2) && setup->Marked(3));
    ASSERT_NO_FATAL_FAILURE(HoldTheBoardClock());
    const uint64_t bookings = manager->ProjectManager()->LibrariesBookingCount();
    ASSERT_NO_FATAL_FAILURE(Press(atc, setup->Action(tsaPresetTools)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }, 20000))
        << State() << " " << manager->Status().LastCompileErrorCode << " "
        << manager->Status().LastCompileErrorMessage.toStdString() << " line "
        << manager->Status().LastCompileErrorFileLine << " "
        << manager->Status().LastCompileErrorFileName.toStdString();

    // Tool 7 (slot 2) gets diameter 8 while the job runs: SAVE waits for its end.
    ASSERT_TRUE(TypeInto(slotsGrid, slotsGrid->model()->index(atrDiameter, 1), QStringLiteral("8")));
    ASSERT_TRUE(zctest::WaitUntil([&] { return Ours().GetDiameter(OurIndex(7)) == 8; }, 5000));
    EXPECT_FALSE(atc->Action(tpaSave)->isEnabled());

    ASSERT_TRUE(RunToTheBooking(bookings));
    // The job's lengths in the run's table; with the operator's diameter on the page once
    // its next refresh has folded the booking in.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return atc->Action(tpaSave)->isEnabled() && Ours().GetOffsetZ(OurIndex(12)) == -30; }, 10000));
    for (int tool : {7, 12}) {
        SCOPED_TRACE(tool);
        EXPECT_DOUBLE_EQ(manager->NGCTools()->GetOffsetZ(ToolIndex(tool)), -30);
        EXPECT_DOUBLE_EQ(Ours().GetOffsetZ(OurIndex(tool)), -30);
    }
    EXPECT_DOUBLE_EQ(Ours().GetDiameter(OurIndex(7)), 8);
    EXPECT_DOUBLE_EQ(manager->NGCTools()->GetDiameter(ToolIndex(7)), 6);
    EXPECT_EQ(slotsGrid->model()->index(atrLength, 2).data().toString(), QStringLiteral("-30.0"));
    EXPECT_EQ(slotsGrid->model()->index(atrDiameter, 1).data().toString(), QStringLiteral("8.0"));
    // The booking saved the job's lengths; the unsaved diameter is not in the file yet.
    {
        const TNGCTools booked = SavedTools();
        EXPECT_DOUBLE_EQ(booked.GetOffsetZ(booked.GetToolIndex(12)), -30);
        EXPECT_DOUBLE_EQ(booked.GetDiameter(booked.GetToolIndex(7)), 6);
    }
    ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaSave)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    const TNGCTools saved = SavedTools();
    EXPECT_DOUBLE_EQ(saved.GetDiameter(saved.GetToolIndex(7)), 8);
    for (int tool : {7, 12})
        EXPECT_DOUBLE_EQ(saved.GetOffsetZ(saved.GetToolIndex(tool)), -30) << tool;
}

// A tool number typed into a row just added, committed after the job's end assigned and
// saved the tool table but before the page's next refresh: the number is kept, and so is
// what the job did (the tool it put in the spindle), and SAVE stores both.
TEST_F(ATCPageRoadTest, NumberTypedAfterAddSurvivesTheJobsBooking) {
    TToolsSetupFrame* setup = OpenATCPage();
    ASSERT_TRUE(setup);
    QTableView* slotsGrid = setup->SlotsGrid();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(
        slotsGrid->viewport(), slotsGrid->visualRect(slotsGrid->model()->index(atrType, 2)).center()));
    ASSERT_TRUE(setup->Marked(3));
    ASSERT_NO_FATAL_FAILURE(HoldTheBoardClock());
    const uint64_t bookings = manager->ProjectManager()->LibrariesBookingCount();
    ASSERT_NO_FATAL_FAILURE(Press(atc, setup->Action(tsaPickPlaceTool)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smRun; }, 20000));

    // LIBRARY, ADD, 20 typed into the new row's number, the editor still open.
    ASSERT_NO_FATAL_FAILURE(AddLibraryRow());
    QTableView* grid = atc->ToolsLibraryFrame()->Grid();
    const int row = 2;
    QLineEdit* editor = TypeInto(grid, grid->model()->index(row, tlcToolID), QStringLiteral("20"), false);
    ASSERT_TRUE(editor);

    // The job ends while no refresh of the page runs; then Enter.
    frame->SetUpdateTimerEnabled(false);
    ASSERT_TRUE(RunToTheBooking(bookings));
    QTest::keyClick(editor, Qt::Key_Return);
    frame->SetUpdateTimerEnabled(true);
    ASSERT_TRUE(zctest::WaitUntil([&] { return atc->Action(tpaSave)->isEnabled(); }, 5000));
    EXPECT_EQ(Ours().Count(), 3);
    EXPECT_EQ(OurIndex(20), 2);
    EXPECT_EQ(board().machine().GetToolChanger().tool, 12);

    ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaBack)));
    ASSERT_NO_FATAL_FAILURE(Press(atc, atc->Action(tpaSave)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    const TNGCTools saved = SavedTools();
    EXPECT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.GetToolIndex(20), 2);
    EXPECT_EQ(saved.GetSlotID(saved.GetToolIndex(12)), 3);
}

} // namespace
