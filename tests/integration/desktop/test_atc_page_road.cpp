// The tool changer's page through the real widgets, with the desktop, the manager, the
// compiler and the board emulator in one process and the sample tool-change macros in the
// machine's macros folder: CONNECT; ATC SETUP; slot 3 marked; PICK & PLACE TOOL runs the
// macro through MDI: the board's tool words, the collet's status and the page's texts
// follow. Then LIBRARY, ADD, 20 typed in the grid, BACK, SAVE: the tools file holds 20.
// The parameters page: EDIT, go to 150, "2*3" typed in the grid, SAVE: the file holds 6.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osConfigRegistration.h"
#include "osControllerSettings.h"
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

#include <BsControl.h>
#include <BsMachine.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        settings.EnableAutoConnection = false;
        SetEscapeKeyHeldSeam([] { return false; });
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
        QTest::mouseClick(frame->PageHomeFrame()->CNConnectButton(), Qt::LeftButton);
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
        QApplication::setActiveWindow(window.get());
    }
    void TapTile(const char* Name, TViewMode View) {
        auto* tile = frame->PageHomeFrame()->findChild<TAggButton*>(QLatin1String(Name));
        ASSERT_TRUE(tile) << Name;
        ASSERT_TRUE(zctest::WaitUntil([&] { return tile->isVisible() && tile->isEnabled(); }, 10000)) << Name;
        QTest::mouseClick(tile, Qt::LeftButton);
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
        QTest::mouseClick(button, Qt::LeftButton);
    }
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
    QTest::mouseClick(slotsGrid->viewport(), Qt::LeftButton, {},
                      slotsGrid->visualRect(slotsGrid->model()->index(atrType, 2)).center());
    ASSERT_TRUE(setup->Marked(3));
    const uint64_t bookings = manager->ProjectManager()->LibrariesBookingCount();
    ASSERT_NO_FATAL_FAILURE(Press(page, setup->Action(tsaPickPlaceTool)));

    // The macro ran on the board: tool 12 of slot 3 in the spindle, the collet closed on it.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            const boardsim::ToolChanger t = board().machine().GetToolChanger();
            return t.tool == 12 && t.slot == 3 && board().machine().SpindleStatus() == 2 && State() == smIdle;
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
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->NGCTools()->GetToolIndex(20) >= 0; }, 5000));
    ASSERT_NO_FATAL_FAILURE(Press(page, page->Action(tpaBack)));
    ASSERT_NO_FATAL_FAILURE(Press(page, page->Action(tpaSave)));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(frame->Page(vwmd_ATCManagement), nullptr);
    TNGCTools saved;
    ASSERT_TRUE(saved.LoadFromFile(manager->ProjectManager()->GCodeToolsFileName()));
    EXPECT_GE(saved.GetToolIndex(20), 0);
    EXPECT_GE(saved.GetToolIndex(12), 0);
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

} // namespace
