// The program settings through the real widgets: the desktop, the manager and the board
// emulator on loopback. CONNECT; PROGRAM; "Imperial (in)" on the General page; SAVE;
// WORK shows X in inches. And the style designer of "/suisd" re-colours the open page.
// Change IP closes the board link for good and the board search finds the emulator.
// The RV wavelengths saved colour the analysed path in the 3D view; German chosen on the
// Language page turns the page at once and stays after CANCEL. The API server switched on
// after the master password answers once the program is started again.

#include "AppProcess.h"
#include "DesktopRoadFixture.h"

#include "osAccessLevelManager.h"
#include "osAccessLevelView.h"
#include "osAggButtons.h"
#include "osBoardSearchDialog.h"
#include "osButtonsPageFrame.h"
#include "osConfigRegistration.h"
#include "osDesktopFrame.h"
#include "osDesktopView.h"
#include "osDROFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGNUGetTextUtils.h"
#include "osInstallationSettings.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osMainMenuFrame.h"
#include "osNumericKeypad.h"
#include "osPageHomeFrame.h"
#include "osPageProgramSettingsFrame.h"
#include "osPageProjectSimulatorFrame.h"
#include "osPageProjectWorkFrame.h"
#include "osPanelsRegistration.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFile.h"
#include "osProgramSettingsFrame.h"
#include "osProjectManager.h"
#include "osScan3DUtils.h"
#include "osSpectraFrame.h"
#include "osStartup.h"
#include "osToolPathManagerTypes.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleDesignerFrame.h"
#include "osUIStyleDesignerView.h"
#include "osUIStyleManager.h"
#include "osXMLMemento.h"
#include "ZcDialogSeam.h"
#include "ZcManagerStart.h"
#include "ZcMoCatalog.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <BsDiscovery.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <set>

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
        UseTheTestBoard();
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
    void Open(bool WithSimulator = false) {
        if (WithSimulator)
            OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit, vwmd_SettingsProgram,
                         vwmd_ProjectSimulate});
        else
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
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(button));
    }
    TPageProgramSettingsFrame* OpenProgramPage() {
        TAggButton* program = frame->PageHomeFrame()->MSFree01Button();
        EXPECT_TRUE(program && program->isVisible());
        if (!program)
            return nullptr;
        EXPECT_NO_FATAL_FAILURE(zctest::Tap(program));
        EXPECT_EQ(frame->ViewMode(), vwmd_SettingsProgram);
        return qobject_cast<TPageProgramSettingsFrame*>(frame->Page(vwmd_SettingsProgram));
    }

    // The page's node of that caption in the tree, chosen by a click.
    void ShowNode(TPageProgramSettingsFrame* Page, const QString& Caption) {
        ASSERT_TRUE(Page && Page->Editor());
        QTreeWidget* tree = Page->Editor()->PanelsView();
        const QList<QTreeWidgetItem*> found = tree->findItems(Caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << Caption.toStdString();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(tree->viewport(), tree->visualItemRect(found.front()).center()));
        ASSERT_EQ(tree->currentItem(), found.front());
    }
    // Types Text over the spin box's value as the operator does.
    static void TypeInto(QSpinBox* Box, const QString& Text) {
        Box->setFocus();
        Box->selectAll();
        QTest::keyClicks(Box, Text);
        QTest::keyClick(Box, Qt::Key_Return);
    }

    std::unique_ptr<TUIStyleManager> savedStyle;
    QString settingsFile;
};

TEST_F(ProgramSettingsRoadTest, InchesChosenAndSavedShowOnTheWorkPage) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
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
    ASSERT_NO_FATAL_FAILURE(
        zctest::Tap(frame->PageHomeFrame()->findChild<TAggButton*>(QStringLiteral("WRFree01Button"))));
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

    // Home, where the menu's style button is; it leaves the designer's colours alone.
    ASSERT_TRUE(page->AlarmsWarningsFrame());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(page->AlarmsWarningsFrame()->HomeButton()));
    ASSERT_EQ(frame->ViewMode(), vwmd_Home);
    TAggButton* style = frame->findChild<TAggButton*>(QStringLiteral("StyleModeButton"));
    ASSERT_TRUE(style);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(style));
    EXPECT_EQ(UIStyleManager->StyleMode(), uism_Designer);
    EXPECT_EQ(UIStyleManager->UIButtonBackgroundColor, 0x0000FF);
}

// Change IP on a connected board: the question, Continue closes the link and nothing
// reconnects (the board hears nothing more); the board search through the loopback
// adapter lists the emulator; the editor comes back.
TEST_F(ProgramSettingsRoadTest, ChangeIPClosesTheLinkAndTheSearchFindsTheBoard) {
    struct TRestore {
        TInstallationSettings Before = CurrentInstallationSettings();
        ~TRestore() { SetCurrentInstallationSettings(Before); }
    } restore;
    TInstallationSettings installation;
    ASSERT_TRUE(installation.ParseText(QStringLiteral("[discovery]\ndestination_address=127.255.255.255\n")));
    SetCurrentInstallationSettings(installation);
    // A listener on a free port, which the search below is sent to: no other board that
    // answers discovery (the demo's emulator) joins the list.
    boardsim::Discovery listener("127.255.255.255", 0);
    boardsim::DiscoveryBoard found;
    found.serialNumber = 4711;
    found.mac[5] = 0x47;
    listener.SetBoards({found});
    std::string error;
    ASSERT_TRUE(listener.Start(&error)) << error;

    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(frame->PageHomeFrame()->CNConnectButton()));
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
        dialog->Search().SetDestination(dialog->Search().Destination(), quint16(listener.Port()));
        dialog->Search().SetLocalPort(0);
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(dialog->findChild<QPushButton*>(QStringLiteral("Search"))));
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
        // Closed as on a touch panel without a keyboard: its Close button.
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"))));
    });
    watch.start();
    {
        zctest::TDialogSeam seam;
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Connection already active"));
        seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Info About Search"));
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(change));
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

// 600 to 700 nm typed into the RV spectrum bar and saved; the simulator's ANALYSIS RV:
// every drawn feed node of the 3D view's path has the colour of a wavelength in that
// range, and the fastest moves reach its red end.
TEST_F(ProgramSettingsRoadTest, RVWavelengthsSavedColourTheAnalysedPath) {
    // Fast and slow feeds, so that the velocity spans the whole scale.
    const QString program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/speeds.ngc");
    zctest::WriteFileBytes(program, "G21 G90 G17\nG0 X0 Y0 Z0\nG1 X40 F3000\nG1 Y3 F200\n"
                                    "G1 X0 F3000\nG1 Y6 F600\nM30\n");
    ASSERT_EQ(manager->ProgramSettings()->RVColorMode, rvcmSpectral);
    const int32_t minBefore = manager->ProgramSettings()->RVWavelengthMin;
    ASSERT_LT(minBefore, 600) << "the saved range must differ from the default";
    ASSERT_NO_FATAL_FAILURE(Open(true));
    TPageProgramSettingsFrame* page = OpenProgramPage();
    ASSERT_NO_FATAL_FAILURE(ShowNode(page, QStringLiteral("GCode View")));
    auto* bar = page->findChild<TSpectraFrame*>(QStringLiteral("RVSpectraFrame"));
    ASSERT_TRUE(bar);
    auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("GCodeViewPageControl"));
    ASSERT_TRUE(tabs);
    int sheet = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(bar))
            sheet = i;
    ASSERT_GE(sheet, 0);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(tabs->tabBar(), tabs->tabBar()->tabRect(sheet).center()));
    ASSERT_TRUE(bar->isVisible());
    TypeInto(bar->WavelengthMinEdit(), QStringLiteral("600"));
    TypeInto(bar->WavelengthMaxEdit(), QStringLiteral("700"));
    ASSERT_EQ(bar->WavelengthMin(), 600);
    ASSERT_EQ(bar->WavelengthMax(), 700);
    EXPECT_EQ(manager->ProgramSettings()->RVWavelengthMin, minBefore) << "only SAVE applies";
    ASSERT_NO_FATAL_FAILURE(Tap(page, page->SaveAction()));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(manager->ProgramSettings()->RVWavelengthMin, 600);
    EXPECT_EQ(manager->ProgramSettings()->RVWavelengthMax, 700);

    ASSERT_TRUE(frame->ProjectFileLoad(program, true));
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return !manager->InCompiling() && !manager->Status().InCompiling && !frame->InputHeld(); },
        20000));
    manager->UpdateTimerTick();
    frame->RefreshScreen();
    TAggButton* simulate = frame->PageHomeFrame()->WRFree04Button();
    ASSERT_TRUE(simulate && simulate->isVisible() && simulate->isEnabled());
    TurnTheLoop();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(simulate));
    ASSERT_EQ(frame->ViewMode(), vwmd_ProjectSimulate);
    auto* simulator = qobject_cast<TPageProjectSimulatorFrame*>(frame->Page(vwmd_ProjectSimulate));
    ASSERT_TRUE(simulator);
    // The new path is counted on its way to the desktop's own handler.
    TGLSceneFrame* scene = frame->GLSceneFrame();
    int handedOver = 0;
    const std::function<void()> desktopHandler = scene->OnToolPathChanged;
    scene->OnToolPathChanged = [&] {
        ++handedOver;
        if (desktopHandler)
            desktopHandler();
    };
    ASSERT_NO_FATAL_FAILURE(Tap(simulator, simulator->Action(spa_AnalysisRV)));
    const bool analysed = zctest::WaitUntil(
        [&] { return !manager->InCompiling() && handedOver > 0 && scene->ToolPath(); }, 20000);
    scene->OnToolPathChanged = desktopHandler;
    ASSERT_TRUE(analysed);
    ASSERT_EQ(manager->ToolPathMode(), tpmd_RealVelocity);

    // Every colour a wavelength from 600 to 700 nm can take (its green falls steeply
    // near 645 nm, hence the fine steps).
    std::set<TColor> spectrum;
    for (int step = 0; step <= 100000; ++step)
        spectrum.insert(WavelengthToColor(600 + step * 0.001));
    std::set<TColor> seen;
    size_t drawn = 0;
    for (const std::shared_ptr<TToolPathGroup>& group : scene->ToolPath()->Lines().Groups) {
        const TToolPathNodeArray& nodes = group->Feed.Nodes;
        for (size_t i = 0; i < nodes.Count(); ++i) {
            const TRGBA c = nodes[i].Color;
            if (c.A == 0)
                continue; // the invisible jump between two feed runs
            ++drawn;
            const TColor color = TColor(c.R) | TColor(c.G) << 8 | TColor(c.B) << 16;
            seen.insert(color);
            ASSERT_TRUE(spectrum.count(color))
                << "node " << i << " rgb " << int(c.R) << "," << int(c.G) << "," << int(c.B);
        }
    }
    EXPECT_GT(drawn, 10u);
    EXPECT_TRUE(seen.count(WavelengthToColor(700))) << "the fastest moves";
    EXPECT_GE(seen.size(), 3u);
}

// The German catalogue chosen in the language grid: the open page reads German at once,
// and CANCEL, which drops the edited settings, keeps the language.
TEST_F(ProgramSettingsRoadTest, GermanChosenOnTheLanguagePageStaysAfterCancel) {
    struct TRestore {
        QString Folder = GetTranslationLocaleFolder();
        ~TRestore() {
            SetTranslationLanguage(QStringLiteral("en"));
            SetTranslationLocaleFolder(Folder);
        }
    } restore;
    const QString locale = zctest::MakeSubDir(QStringLiteral("locale"));
    zctest::WriteMoCatalog(
        locale, QStringLiteral("de"),
        zctest::BuildMoCatalog({{QByteArray(), "Content-Type: text/plain; charset=UTF-8\n"
                                               "Language: de\nLast-Translator: Jo <jo@x.de>\n"},
                                {"General", "Allgemein"},
                                {"Language", "Sprache"},
                                {"default", "Standard"},
                                {"SAVE", "SPEICHERN"},
                                {"CANCEL", "ABBRECHEN"}}));
    SetTranslationLocaleFolder(locale);
    SetTranslationLanguage(QStringLiteral("en"));
    // As the program's entry makes it before the main window.
    TGNURetranslateManager retranslate;
    ASSERT_NO_FATAL_FAILURE(Open());
    TPageProgramSettingsFrame* page = OpenProgramPage();
    ASSERT_NO_FATAL_FAILURE(ShowNode(page, QStringLiteral("Language")));
    auto* grid = page->findChild<QTableWidget*>(QStringLiteral("LanguagesGrid"));
    ASSERT_TRUE(grid && grid->isVisible());
    ASSERT_EQ(grid->currentRow(), 0);
    const QList<QTableWidgetItem*> german = grid->findItems(QStringLiteral("de"), Qt::MatchExactly);
    ASSERT_EQ(german.size(), 1);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(grid->viewport(), grid->visualItemRect(german.front()).center()));

    EXPECT_EQ(GetTranslationLanguage(), "de");
    QTreeWidget* tree = page->Editor()->PanelsView();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Allgemein");
    EXPECT_EQ(tree->currentItem()->text(0), "Sprache");
    EXPECT_EQ(grid->item(0, 1)->text(), "Standard");
    EXPECT_EQ(page->SaveAction()->text(), "SPEICHERN");
    EXPECT_EQ(page->CancelAction()->text(), "ABBRECHEN");
    EXPECT_TRUE(
        page->findChild<QLabel*>(QStringLiteral("LanguageInfo"))->text().contains(QStringLiteral("jo@x.de")));

    ASSERT_NO_FATAL_FAILURE(Tap(page, page->CancelAction()));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    EXPECT_EQ(GetTranslationLanguage(), "de");
    page = OpenProgramPage();
    ASSERT_TRUE(page && page->Editor());
    EXPECT_EQ(page->Editor()->PanelsView()->topLevelItem(0)->text(0), "Allgemein");
    EXPECT_EQ(page->CancelAction()->text(), "ABBRECHEN");
    grid = page->findChild<QTableWidget*>(QStringLiteral("LanguagesGrid"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->item(grid->currentRow(), 0)->text(), "de");
}

// The installer keeps the API server's settings above the end user and sets a master
// password. The end user's editor has the Service Servers page disabled; the master
// password typed on the keypad of its window opens it; the server switched on with a free
// loopback port and the command group; SAVE: nothing listens on that port yet. The
// program started again on the same data folder answers "system.info" there.
TEST_F(ProgramSettingsRoadTest, APIServerSwitchedOnAfterTheMasterPasswordAnswersAfterARestart) {
    TAccessLevelManager& levels = *manager->ProgramSettings()->AccessLevelManager;
    levels.ChangeMasterPassowrd(QStringLiteral("4711"));
    levels.GetInfoFromID(8)->Level = alvl_Installer;
    ASSERT_EQ(levels.Level(), alvl_EndUser);
    ASSERT_FALSE(manager->ProgramSettings()->APIServerEnabled);
    int apiPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        apiPort = probe.serverPort();
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    // The program's own settings file of its machine folder, as its main window writes.
    const QString programFile = TDesktopView::SettingsFileName(*manager);
    ASSERT_FALSE(programFile.isEmpty());
    frame->ProgramSettingsWriter = [this, programFile](QString& FileName) {
        FileName = programFile;
        IMementoPtr root = CreateMemento(QLatin1String(kProgramSettingsRootName));
        return root && manager->ProgramSettings()->SaveToMemento(root) && SaveMementoToFile(root, FileName);
    };

    TPageProgramSettingsFrame* page = OpenProgramPage();
    ASSERT_NO_FATAL_FAILURE(ShowNode(page, QStringLiteral("Service Servers")));
    auto* enable = page->findChild<QCheckBox*>(QStringLiteral("APIServerEnabledEdit"));
    auto* port = page->findChild<QLineEdit*>(QStringLiteral("APIServerListenPortEdit"));
    auto* commands = page->findChild<QCheckBox*>(QStringLiteral("APIServerCmdCommandsGroupEnabledEdit"));
    ASSERT_TRUE(enable && port && commands);
    ASSERT_TRUE(enable->isVisible());
    EXPECT_FALSE(enable->isEnabled());
    EXPECT_FALSE(port->isEnabled());

    // "Enter Master Password": the window is modal, driven from the event loop it turns.
    ASSERT_NO_FATAL_FAILURE(ShowNode(page, QStringLiteral("Access Levels")));
    auto* master = page->findChild<QPushButton*>(QStringLiteral("MasterPasswordButton"));
    ASSERT_TRUE(master && master->isVisible());
    ASSERT_EQ(master->text(), QStringLiteral("Enter Master Password"));
    bool shown = false, okBeforeTyping = true;
    QString typed;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* view = qobject_cast<TAccessLevelView*>(QApplication::activeModalWidget());
        if (!view || shown)
            return;
        shown = true;
        if (!view->TouchKeyboard() || !view->EMPPanel()->isVisible()) {
            view->reject(); // not the window asked for: the checks below fail
            return;
        }
        okBeforeTyping = view->EMPOK()->isEnabled();
        for (const QChar digit : QStringLiteral("4711"))
            ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->TouchKeyboard()->Key(QString(digit))));
        typed = view->EMPPassword()->text();
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(view->EMPOK()));
    });
    watch.start();
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(master));
    watch.stop();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(okBeforeTyping);
    EXPECT_EQ(typed, QStringLiteral("4711"));
    EXPECT_EQ(master->text(), QStringLiteral("Change Master Password"));

    // The window took the activation with it (no window manager here).
    QApplication::setActiveWindow(window.get());
    ASSERT_NO_FATAL_FAILURE(ShowNode(page, QStringLiteral("Service Servers")));
    ASSERT_TRUE(enable->isEnabled());
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(enable, QPoint(8, enable->height() / 2)));
    ASSERT_TRUE(enable->isChecked());
    ASSERT_TRUE(port->isEnabled() && commands->isEnabled());
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, QString::number(apiPort));
    QTest::keyClick(port, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(commands, QPoint(8, commands->height() / 2)));
    ASSERT_TRUE(commands->isChecked());
    EXPECT_FALSE(manager->ProgramSettings()->APIServerEnabled) << "only SAVE applies";

    ASSERT_NO_FATAL_FAILURE(Tap(page, page->SaveAction()));
    ASSERT_TRUE(zctest::WaitUntil([&] { return frame->ViewMode() == vwmd_Home; }, 5000));
    const TProgramSettings& running = *manager->ProgramSettings();
    EXPECT_TRUE(running.APIServerEnabled);
    EXPECT_EQ(running.APIServerListenPort, apiPort);
    EXPECT_TRUE(running.APIServerCmdCommandsGroupEnabled);
    {
        // Until the next start nothing listens there.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(apiPort));
        EXPECT_FALSE(probe.waitForConnected(3000));
    }

    // The program again, on the data folder of this one.
    zctest::TAppProcess app;
    app.Start({QStringLiteral("/user_data_path=") + zctest::DataDir() + QStringLiteral("/data")},
              QStringLiteral("Files Check=Continue"));
    ASSERT_TRUE(app.WaitReady()) << app.Output().toStdString();
    ASSERT_TRUE(
        app.WaitOutput(QStringLiteral("API server listening on 127.0.0.1 port %1").arg(apiPort), 30000))
        << app.Output().toStdString();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(apiPort));
    ASSERT_TRUE(client.waitForConnected(5000)) << client.errorString().toStdString();
    client.write("{\"get\":\"system.info\"}\n");
    ASSERT_TRUE(client.waitForBytesWritten(5000));
    QByteArray reply;
    while (!reply.endsWith("\r\n") && client.waitForReadyRead(10000))
        reply += client.readAll();
    const QJsonObject info = QJsonDocument::fromJson(reply).object().value(QLatin1String("res")).toObject();
    EXPECT_EQ(info.value(QLatin1String("api.server.version")).toString(), QStringLiteral("1.4"))
        << reply.data();
    EXPECT_FALSE(info.value(QLatin1String("cnc.control.software")).toString().isEmpty()) << reply.data();
    client.disconnectFromHost();
    EXPECT_EQ(app.Terminate(), 0) << app.Output().toStdString();
}

} // namespace
