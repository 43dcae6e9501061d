// The program settings through the real widgets: the desktop, the manager and the board
// emulator on loopback. CONNECT; PROGRAM; "Imperial (in)" on the General page; SAVE;
// WORK shows X in inches. And the style designer of "/suisd" re-colours the open page.
// Change IP closes the board link for good and the board search finds the emulator.

#include "DesktopRoadFixture.h"

#include "osAggButtons.h"
#include "osBoardSearchDialog.h"
#include "osButtonsPageFrame.h"
#include "osConfigRegistration.h"
#include "osDesktopFrame.h"
#include "osDROFrame.h"
#include "osInstallationSettings.h"
#include "osMainMenuFrame.h"
#include "osPageHomeFrame.h"
#include "osPageProgramSettingsFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osProgramSettingsFrame.h"
#include "osStartup.h"
#include "osUIButtonsManager.h"
#include "osUIStyleDesignerFrame.h"
#include "osUIStyleDesignerView.h"
#include "osUIStyleManager.h"
#include "osXMLMemento.h"
#include "ZcDialogSeam.h"
#include "ZcDiscoveryPortsLock.h"
#include "ZcManagerStart.h"
#include "ZcTestFiles.h"

#include <BsDiscovery.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

class ProgramSettingsRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/ui-dark.xml")));
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        settings.EnableAutoConnection = false;
        SetEscapeKeyHeldSeam([] { return false; });
        settingsFile = zctest::MakeSubDir(QStringLiteral("machine")) + QStringLiteral("/zelvanecnc1.xml");
        RegisterWorkPages();
        RegisterConfigPages();
    }
    void TearDown() override {
        CommandLineSwitches.ShowUIStyleDesigner = false;
        SetUIStyleDesignerFactory(nullptr);
        DesktopRoadTest::TearDown();
        UIStyleManager = std::move(savedStyle);
    }
    void Open() {
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_SettingsProgram});
        // The main form's writer, as the program's main window installs it.
        frame->ProgramSettingsWriter = [this](QString& FileName) {
            FileName = settingsFile;
            IMementoPtr root = CreateMemento(QLatin1String(kProgramSettingsRootName));
            return root && manager->ProgramSettings()->SaveToMemento(root) &&
                   SaveMementoToFile(root, FileName);
        };
    }
    void Tap(TButtonsPageFrame* Page, QAction* Action) {
        ASSERT_TRUE(Page && Action && Page->ButtonsManager());
        TUIButton* button = Page->ButtonsManager()->GetButtonFromAction(Action);
        ASSERT_TRUE(button) << Action->objectName().toStdString();
        ASSERT_TRUE(Action->isEnabled() && button->isVisible());
        TurnTheLoop();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    TPageProgramSettingsFrame* OpenProgramPage() {
        TAggButton* program = frame->PageHomeFrame()->MSFree01Button();
        EXPECT_TRUE(program && program->isVisible());
        if (!program)
            return nullptr;
        QTest::mouseClick(program, Qt::LeftButton);
        EXPECT_EQ(frame->ViewMode(), vwmd_SettingsProgram);
        return qobject_cast<TPageProgramSettingsFrame*>(frame->Page(vwmd_SettingsProgram));
    }

    std::unique_ptr<TUIStyleManager> savedStyle;
    QString settingsFile;
};

TEST_F(ProgramSettingsRoadTest, InchesChosenAndSavedShowOnTheWorkPage) {
    ASSERT_NO_FATAL_FAILURE(Open());
    QTest::mouseClick(frame->PageHomeFrame()->CNConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
    QApplication::setActiveWindow(window.get());

    TPageProgramSettingsFrame* page = OpenProgramPage();
    ASSERT_TRUE(page);
    auto* units = page->findChild<QComboBox*>(QStringLiteral("UnitsModeEdit"));
    ASSERT_TRUE(units && units->isVisible());
    ASSERT_EQ(units->currentText(), "Metric (mm)");
    // The operator's key on the list picks the next item.
    units->setFocus();
    QTest::keyClick(units, Qt::Key_Down);
    ASSERT_EQ(units->currentText(), "Imperial (in)");
    EXPECT_EQ(manager->ProgramSettings()->UnitsMode, unmdMM) << "only SAVE applies";

    ASSERT_NO_FATAL_FAILURE(Tap(page, page->SaveAction()));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(manager->ProgramSettings()->UnitsMode, unmdINCH);
    EXPECT_TRUE(zctest::ReadFileText(settingsFile).contains(QStringLiteral("units_mode=\"1\"")))
        << zctest::ReadFileText(settingsFile).left(400).toStdString();

    board().machine().SetPositions({25400, 0, 0, 0, 0, 0});
    QTest::mouseClick(frame->PageHomeFrame()->findChild<TAggButton*>(QStringLiteral("WRFree01Button")),
                      Qt::LeftButton);
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectWork);
    auto* work = qobject_cast<TPageProjectWorkFrame*>(frame->Page(vwmd_ProjectWork));
    ASSERT_TRUE(work && work->DROFrame());
    QLabel* x = work->DROFrame()->AxisFrame(0)->PositionLabel();
    EXPECT_TRUE(zctest::WaitUntil([&] { return x->text() == QStringLiteral("1.0000"); }, 10000))
        << x->text().toStdString();
}

TEST_F(ProgramSettingsRoadTest, TheDesignerRecoloursTheOpenPage) {
    CommandLineSwitches.ShowUIStyleDesigner = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* designer = qobject_cast<TUIStyleDesignerView*>(frame->UIStyleDesigner());
    ASSERT_TRUE(designer && designer->isVisible());
    EXPECT_EQ(designer->windowTitle(), "UI Style Designer");
    QApplication::setActiveWindow(window.get());

    TPageProgramSettingsFrame* page = OpenProgramPage();
    ASSERT_TRUE(page);
    QWidget* column = page->ButtonsViewArea();
    const QPoint sample(2, column->height() - 3);
    ASSERT_NE(column->grab().toImage().pixelColor(sample), QColor(Qt::red));

    QTableWidget* grid = designer->Frame()->FieldsGrid();
    const QList<QTableWidgetItem*> rows =
        grid->findItems(QStringLiteral("UIButtonBackgroundColor"), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    grid->item(rows.front()->row(), 2)->setText(QStringLiteral("ff0000"));
    EXPECT_EQ(column->grab().toImage().pixelColor(sample), QColor(Qt::red));
    EXPECT_EQ(UIStyleManager->StyleMode(), uism_Designer);

    // The menu's style button leaves the designer's colours alone.
    TAggButton* style = frame->findChild<TAggButton*>(QStringLiteral("StyleModeButton"));
    ASSERT_TRUE(style);
    QTest::mouseClick(style, Qt::LeftButton);
    EXPECT_EQ(UIStyleManager->StyleMode(), uism_Designer);
    EXPECT_EQ(UIStyleManager->UIButtonBackgroundColor, 0x0000FF);
}

// Change IP on a connected board: the question, Continue closes the link and nothing
// reconnects (the board hears nothing more); the board search through the loopback
// adapter lists the emulator; the editor comes back.
TEST_F(ProgramSettingsRoadTest, ChangeIPClosesTheLinkAndTheSearchFindsTheBoard) {
    zctest::TDiscoveryPortsLock ports;
    ASSERT_TRUE(ports.Held());
    struct TRestore {
        TInstallationSettings Before = CurrentInstallationSettings();
        ~TRestore() { SetCurrentInstallationSettings(Before); }
    } restore;
    TInstallationSettings installation;
    ASSERT_TRUE(installation.ParseText(QStringLiteral("[discovery]\ndestination_address=127.255.255.255\n")));
    SetCurrentInstallationSettings(installation);
    boardsim::Discovery listener("127.255.255.255", 1460);
    boardsim::DiscoveryBoard found;
    found.serialNumber = 4711;
    found.mac[5] = 0x47;
    listener.SetBoards({found});
    std::string error;
    ASSERT_TRUE(listener.Start(&error)) << error;

    ASSERT_NO_FATAL_FAILURE(Open());
    QTest::mouseClick(frame->PageHomeFrame()->CNConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return manager->GetConnectionState() == cncs_Connected && State() == smIdle; }, 20000));
    ASSERT_TRUE(zctest::WaitUntil([&] { return !QApplication::activeModalWidget(); }, 20000));
    QApplication::setActiveWindow(window.get());

    TPageProgramSettingsFrame* page = OpenProgramPage();
    ASSERT_TRUE(page && page->Editor());
    QTreeWidget* tree = page->Editor()->PanelsView();
    ASSERT_EQ(tree->topLevelItem(4)->text(0), QStringLiteral("Connection"));
    tree->setCurrentItem(tree->topLevelItem(4));
    auto* change = page->findChild<QPushButton*>(QStringLiteral("ChangeCNCBoardIPLabelButton"));
    ASSERT_TRUE(change && change->isVisible() && change->isEnabled());

    // The set-up window is modal: it is driven from the event loop it turns.
    bool shown = false;
    bool linkClosedMeanwhile = false;
    QStringList listed;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TConfiguratorView*>(QApplication::activeModalWidget());
        if (!dialog || shown)
            return;
        shown = true;
        linkClosedMeanwhile = manager->GetConnectionState() == cncs_Disconnected;
        auto* adapters = dialog->findChild<QTreeWidget*>(QStringLiteral("NetworkAdapters"));
        for (int i = 0; adapters && i < adapters->topLevelItemCount(); ++i)
            if (adapters->topLevelItem(i)->text(0) == QStringLiteral("127.0.0.1"))
                adapters->setCurrentItem(adapters->topLevelItem(i));
        dialog->findChild<QPushButton*>(QStringLiteral("Search"))->click();
        const bool answered = zctest::WaitUntil(
            [&] {
                for (const TKavroInfo& b : dialog->Search().Boards())
                    if (b.SerialNumber == 4711)
                        return true;
                return false;
            },
            10000);
        if (answered && dialog->Search().Searching()) {
            AdvanceManualClock(KavroSearchTimeoutMs);
            dialog->Search().CheckTimeout();
        }
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("KavroList"));
        for (int i = 0; list && i < list->count(); ++i)
            listed << list->item(i)->text();
        dialog->reject();
    });
    watch.start();
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Connection already active"));
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Info About Search"));
        QTest::mouseClick(change, Qt::LeftButton);
        watch.stop();
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(linkClosedMeanwhile);
    EXPECT_EQ(listed, QStringList{QStringLiteral("0050C21A2B47 :: 4711")});
    EXPECT_TRUE(page->Editor()->isVisible());

    // Nothing reconnects: cycles and screen refreshes go by and the board hears nothing.
    const uint64_t logEnd = board().LogEnd();
    for (int i = 0; i < 10; ++i) {
        manager->UpdateTimerTick();
        TurnTheLoop();
    }
    EXPECT_EQ(manager->GetConnectionState(), cncs_Disconnected);
    EXPECT_TRUE(board().LogSince(logEnd).empty());
    listener.Stop();
}

} // namespace
