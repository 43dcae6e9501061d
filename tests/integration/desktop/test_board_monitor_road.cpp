// The installer's board monitor through the real widgets, with the desktop, the manager and
// the board emulator in one process: CONNECT; BOARD; "User Outputs"; HIGH on output 5 through
// the drop-down reaches the board; a description typed and SAVE pressed with the cell still
// open is stored in "zelvanecnc1.ini". ETHERCAT lists the emulator's slaves.

#include "DesktopRoadFixture.h"

#include "osAccessLevelManager.h"
#include "osAggButtons.h"
#include "osConfigRegistration.h"
#include "osControllerMonitorFrame.h"
#include "osEtherCATDiagnosticFrame.h"
#include "osPageControllerMonitorFrame.h"
#include "osPageEtherCATDiagnosticFrame.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osStartup.h"
#include "osUIButtonsManager.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <BsControl.h>
#include <BsMachine.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// "Force of Digitals and Analogs I/O Values in Board Monitor".
constexpr int32_t kFeatureForcing = 6;

// Fixture for the board monitor and EtherCAT pages: SetUp puts the test board in use, lets the end
// user force I/O, registers the config pages and opens the desktop with both monitor pages; each
// test then connects and opens its page from a home tile.
class BoardMonitorRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        TProgramSettings& settings = UseTheTestBoard();
        // The forcing feature's level goes down to end user; the first test asserts that the
        // monitor can force.
        settings.AccessLevelManager->GetInfoFromID(kFeatureForcing)->Level = alvl_EndUser;
        RegisterConfigPages();
        OpenDesktop({vwmd_MonitorBoard, vwmd_MonitorEtherCAT});
    }
    // Parses the JSON and hands it to the emulator; text that does not parse, or a reply whose
    // "ok" is not true, fails the test and prints the JSON.
    void Control(const std::string& json) {
        auto q = boardsim::ParseJson(json);
        ASSERT_TRUE(q) << json;
        ASSERT_TRUE(boardsim::HandleControl(*server, *q).Get("ok")->boolean) << json;
    }
    // Taps CONNECT, then waits up to 20 s for a connected, idle board and for every modal dialog
    // to close.
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
        ASSERT_TRUE(zctest::WaitUntil(
            [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
        // The main window is made active again after those dialogs, so focus and typed keys land
        // in it.
        QApplication::setActiveWindow(window.get());
    }
    // A home tile, once the desktop enabled it.
    void TapTile(const char* Name, TViewMode View) {
        auto* tile = frame->PageHomeFrame()->findChild<TAggButton*>(QLatin1String(Name));
        ASSERT_TRUE(tile) << Name;
        ASSERT_TRUE(zctest::WaitUntil([&] { return tile->isVisible() && tile->isEnabled(); }, 10000)) << Name;
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(tile));
        ASSERT_EQ(frame->ViewMode(), View);
    }
    // Opens the editor of a cell as the installer does, by a double tap.
    static QWidget* EditCell(QTableView* Grid, int Row, int Column) {
        const QModelIndex index = Grid->model()->index(Row, Column);
        EXPECT_NO_FATAL_FAILURE(zctest::TapItem(Grid, index));
        EXPECT_NO_FATAL_FAILURE(zctest::DoubleTapItem(Grid, index));
        QWidget* editor = nullptr;
        zctest::WaitUntil([&] {
            editor = QApplication::focusWidget();
            return editor && Grid->viewport()->isAncestorOf(editor);
        });
        return editor;
    }
};

TEST_F(BoardMonitorRoadTest, ForcingReachesTheBoardAndSaveStoresTheTypedDescription) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(TapTile("MSFree03Button", vwmd_MonitorBoard));
    auto* page = qobject_cast<TPageControllerMonitorFrame*>(frame->Page(vwmd_MonitorBoard));
    ASSERT_TRUE(page);
    TControllerMonitorFrame* monitor = page->ControllerMonitorFrame();
    ASSERT_TRUE(monitor->CanForce());
    EXPECT_EQ(monitor->Section(), 0);

    // "User Outputs" in the section list.
    QTreeWidget* sections = monitor->PanelsView();
    // The third top-level entry is section 2, "User Outputs".
    ASSERT_NO_FATAL_FAILURE(
        zctest::Tap(sections->viewport(), sections->visualItemRect(sections->topLevelItem(2)).center()));
    ASSERT_EQ(monitor->Section(), 2);
    TControllerMonitorGridModel* outputs = monitor->GridModel(cmgk_Outputs);
    ASSERT_TRUE(zctest::WaitUntil([&] { return outputs->HasArrays(); }, 10000));
    ASSERT_FALSE(board().machine().DigitalOutput(5));

    // HIGH from the drop-down of output 5.
    QTableView* grid = monitor->Grid(cmgk_Outputs);
    // Rows count from output 1, so row 4 is output 5, which the board check below reads back.
    auto* combo = qobject_cast<QComboBox*>(EditCell(grid, 4, TControllerMonitorGridModel::coForced));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("disabled"));
    // HIGH is picked by a tap on the open list, so the combo's own selection path commits the
    // value.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(zctest::WaitUntil([&] { return list->isVisible(); }));
    const QModelIndex high = list->model()->index(combo->findText(QStringLiteral("HIGH")), 0);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(list->viewport(), list->visualRect(high).center()));
    EXPECT_TRUE(zctest::WaitUntil([&] { return board().machine().DigitalOutput(5); }, 5000));
    // Once forced, the model reports the red-border role for row 4, column 2.
    EXPECT_TRUE(zctest::WaitUntil(
        [&] { return outputs->data(outputs->index(4, 2), cmgr_LedRedBorder).toBool(); }, 5000));

    // A description typed; SAVE pressed while its cell is still open.
    auto* edit = qobject_cast<QLineEdit*>(EditCell(grid, 4, TControllerMonitorGridModel::coDescription));
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QStringLiteral("Coolant valve"));
    ASSERT_TRUE(edit->isVisible());
    // One turn of the event loop before SAVE's enabled state is read.
    TurnTheLoop();
    ASSERT_TRUE(page->SaveAction()->isEnabled());
    TUIButton* save = page->ButtonsManager()->GetButtonFromAction(page->SaveAction());
    ASSERT_TRUE(save && save->isVisible());
    // SAVE is tapped with the editor still open, so saving itself has to take in the typed
    // description.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(save));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(frame->Page(vwmd_MonitorBoard), nullptr);
    // Folders.Machine is joined without a separator, so it carries the trailing one.
    const QString ini =
        zctest::ReadFileText(manager->Status().Folders.Machine + QStringLiteral("zelvanecnc1.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("UserOutput5=Coolant valve"))) << ini.toStdString();
}

TEST_F(BoardMonitorRoadTest, EtherCATListsTheSlaves) {
    // Set before CONNECT so the page's first read finds three operational slaves at physical
    // addresses 1001 to 1003.
    Control(
        R"({"cmd":"ethercat","present":true,"netState":8,"activeSlaves":3,"expectedSlaves":3,)"
        R"("slaves":[{"status":8,"phyAdd":1001},{"status":8,"phyAdd":1002},{"status":8,"phyAdd":1003}]})");
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(TapTile("MSFree04Button", vwmd_MonitorEtherCAT));
    auto* page = qobject_cast<TPageEtherCATDiagnosticFrame*>(frame->Page(vwmd_MonitorEtherCAT));
    ASSERT_TRUE(page);
    TEtherCATDiagnosticFrame* etherCAT = page->EtherCATDiagnosticFrame();
    ASSERT_TRUE(zctest::WaitUntil([&] { return etherCAT->GetPhase() == ecdp_Done; }, 10000));
    QTableWidget* slaves = etherCAT->InfoGrid();
    ASSERT_TRUE(zctest::WaitUntil([&] { return slaves->isVisible(); }, 5000));
    // Two leading rows, then one per slave: 2 + 3 = 5; slave i sits in row 2 + i with number i + 1
    // and address 1001 + i, so row 4 reads "3" and "1003".
    ASSERT_EQ(slaves->rowCount(), 2 + 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slaves->item(2 + i, 0)->text(), QString::number(i + 1));
        EXPECT_EQ(slaves->item(2 + i, 1)->text(), QString::number(1001 + i));
    }
}

} // namespace
