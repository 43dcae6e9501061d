// The installer's road to the board settings through the real widgets: BOARD on the home
// page follows the access level; the page edits a copy; "Lathe" picked in the real list
// hides the axes a lathe has not; CANCEL goes home and the live set stays as it was;
// connected, a value typed and SAVE reach the board and "settings.xml".

#include "DesktopRoadFixture.h"

#include "osAccessLevelManager.h"
#include "osAggButtons.h"
#include "osConfigRegistration.h"
#include "osControllerSettings.h"
#include "osControllerSettingsFrame.h"
#include "osPageControllerSettingsFrame.h"
#include "osPageHomeFrame.h"
#include "osProgramSettings.h"
#include "osStartup.h"
#include "osUIButtonsManager.h"
#include "ZcTap.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr int32_t kFeatureBoardSettings = 2;
const QString kInstallerPassword = QStringLiteral("7395");

class BoardSettingsRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.EnableAutoConnection = false;
        TAccessLevelManager& levels = *settings.AccessLevelManager;
        levels.ChangeL3Password(kInstallerPassword);
        levels.ChangeMasterPassowrd(QStringLiteral("24681357"));
        levels.GetInfoFromID(kFeatureBoardSettings)->Level = alvl_Installer;
        levels.ChangeAccessLevel(QString());
        // The machine type list is open only to the technician's start.
        CommandLineSwitches.DT = true;
        RegisterConfigPages();
        OpenDesktop({vwmd_SettingsBoard});
    }
    void TearDown() override {
        CommandLineSwitches.DT = false;
        DesktopRoadTest::TearDown();
    }
    TAggButton* Board() { return frame->PageHomeFrame()->Button(QStringLiteral("MSFree02Button")); }
    // BOARD tapped and the editor started.
    TPageControllerSettingsFrame* OpenBoardPage() {
        TurnTheLoop();
        EXPECT_NO_FATAL_FAILURE(zctest::Tap(Board()));
        auto* page = qobject_cast<TPageControllerSettingsFrame*>(frame->Page(vwmd_SettingsBoard));
        EXPECT_TRUE(page);
        if (page) {
            EXPECT_TRUE(zctest::WaitUntil([&] { return !page->ControllerSettingsFrame()->InInit(); }));
        }
        return page;
    }
    // The tree's node and the tab of the section, as the installer taps them.
    static void ShowAxisX(TControllerSettingsFrame* editor) {
        QTreeWidget* tree = editor->PanelsView();
        ASSERT_NO_FATAL_FAILURE(
            zctest::Tap(tree->viewport(), tree->visualItemRect(tree->topLevelItem(1)).center()));
        auto* tabs = qobject_cast<QTabWidget*>(editor->FindControl(QStringLiteral("AxesPageControl")));
        ASSERT_TRUE(tabs);
        QTabBar* bar = tabs->tabBar();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(bar, bar->tabRect(1).center()));
        ASSERT_EQ(tabs->currentIndex(), 1);
    }
};

TEST_F(BoardSettingsRoadTest, InstallerOpensEditsAndCancels) {
    TAggButton* board = Board();
    ASSERT_TRUE(board);
    ASSERT_TRUE(zctest::WaitUntil([&] { return board->isVisible(); }));
    TurnTheLoop();
    EXPECT_FALSE(board->isEnabled());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(board));
    TurnTheLoop();
    EXPECT_EQ(frame->ViewMode(), vwmd_Home);

    manager->ProgramSettings()->AccessLevelManager->ChangeAccessLevel(kInstallerPassword);
    ASSERT_TRUE(zctest::WaitUntil([&] { return board->isEnabled(); }));
    const uint32_t crc = manager->ControllerSettings()->CRC32();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(board));
    ASSERT_EQ(frame->ViewMode(), vwmd_SettingsBoard);
    auto* page = qobject_cast<TPageControllerSettingsFrame*>(frame->Page(vwmd_SettingsBoard));
    ASSERT_TRUE(page);
    TControllerSettingsFrame* editor = page->ControllerSettingsFrame();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !editor->InInit(); }));

    // Axes in the tree.
    QTreeWidget* tree = editor->PanelsView();
    QTreeWidgetItem* axes = tree->topLevelItem(1);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(tree->viewport(), tree->visualItemRect(axes).center()));
    ASSERT_EQ(editor->NodeIndex(), 1);

    // "Lathe" through the real list.
    auto* machine = qobject_cast<QComboBox*>(editor->FindControl(QStringLiteral("MachineType")));
    ASSERT_TRUE(machine && machine->isVisible() && machine->isEnabled());
    ASSERT_EQ(machine->currentIndex(), 0);
    machine->setFocus();
    QTest::keyClick(machine, Qt::Key_Down);
    EXPECT_EQ(machine->currentText(), QStringLiteral("Lathe"));
    EXPECT_EQ(page->ControllerSettings()->GetValueByName(std::string_view("MachineType")), 1);
    auto* tabs = qobject_cast<QTabWidget*>(editor->FindControl(QStringLiteral("AxesPageControl")));
    ASSERT_TRUE(tabs);
    // Machine, X, Y, Z, A .. W, Kinematics, Extra.
    const bool expected[12] = {true,  true,  false, true,  false, false,
                               false, false, false, false, false, true};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tabs->isTabVisible(i), expected[i]) << i;

    // CANCEL in the page's column, lit by the page's next refresh tick.
    ASSERT_TRUE(zctest::WaitUntil([&] { return page->CancelAction()->isEnabled(); }));
    TUIButton* cancel = page->ButtonsManager()->GetButtonFromAction(page->CancelAction());
    ASSERT_TRUE(cancel && cancel->isVisible());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(cancel));
    TurnTheLoop();
    EXPECT_EQ(frame->ViewMode(), vwmd_Home);
    EXPECT_EQ(frame->Page(vwmd_SettingsBoard), nullptr);
    EXPECT_EQ(manager->ControllerSettings()->GetValueByName(std::string_view("MachineType")), 0);
    EXPECT_EQ(manager->ControllerSettings()->CRC32(), crc);
}

TEST_F(BoardSettingsRoadTest, ConnectedInstallerSavesATypedValue) {
    manager->ProgramSettings()->ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
    manager->ProgramSettings()->AccessLevelManager->ChangeAccessLevel(kInstallerPassword);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(zctest::WaitUntil([&] { return Board()->isEnabled(); }));

    TPageControllerSettingsFrame* page = OpenBoardPage();
    ASSERT_TRUE(page);
    TControllerSettingsFrame* editor = page->ControllerSettingsFrame();
    ASSERT_NO_FATAL_FAILURE(ShowAxisX(editor));
    auto* velocity = qobject_cast<QLineEdit*>(editor->FindControl(QStringLiteral("XMaxVelocity")));
    ASSERT_TRUE(velocity && velocity->isVisible());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(velocity));
    velocity->selectAll();
    QTest::keyClicks(velocity, QStringLiteral("7000"));

    // SAVE while the box still has the focus.
    ASSERT_TRUE(zctest::WaitUntil([&] { return page->SaveAction()->isEnabled(); }));
    TUIButton* save = page->ButtonsManager()->GetButtonFromAction(page->SaveAction());
    ASSERT_TRUE(save && save->isVisible());
    TurnTheLoop();
    // The table's defaults lie within their bounds: the board keeps the set as sent and
    // there is nothing to tell.
    const size_t asked = seam->Asked().size();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(save));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 10000));
    EXPECT_EQ(seam->Asked().size(), asked);
    EXPECT_EQ(board().ParamValue("XMaxVelocity").value_or(0), 7000);
    TControllerSettings saved;
    ASSERT_TRUE(saved.ReadSettingsFile(manager->MachinePath() + QStringLiteral("settings.xml")));
    EXPECT_EQ(saved.GetValueByName(std::string_view("XMaxVelocity")), 7000);

    // BOARD again shows it.
    page = OpenBoardPage();
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(ShowAxisX(page->ControllerSettingsFrame()));
    velocity = qobject_cast<QLineEdit*>(
        page->ControllerSettingsFrame()->FindControl(QStringLiteral("XMaxVelocity")));
    ASSERT_TRUE(velocity);
    EXPECT_EQ(velocity->text(), QStringLiteral("7000"));
}

} // namespace
