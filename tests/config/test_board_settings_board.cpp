// The board settings page against the emulated board on loopback, with the central
// manager and the desktop's apply operation: SAVE right after typing, SAVE refused by the
// board, CANCEL, and the live read-outs of the laser and the override inputs.

#include "DesktopActionsBoardFixture.h"

#include "osAggButtons.h"
#include "osControllerSettingsFrame.h"
#include "osControllerSettingsReadouts.h"
#include "osControllerSettingsTransfer.h"
#include "osDialogUtils.h"
#include "osGCodeEditor.h"
#include "osPageControllerSettingsFrame.h"

#include <BsControl.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The desktop of the fixture that also applies, as the real one does.
class TApplyingDesktop : public TRecordingDesktop {
public:
    using TRecordingDesktop::TRecordingDesktop;
    // The override forwards to the Apply hook only when one is set. Until SetUp assigns it, an
    // apply from the page does nothing.
    void ApplyControllerSettings(TControllerSettings& Settings, TMessagesManager& Messages,
                                 const QString& Macro) override {
        if (Apply)
            Apply(Settings, Messages, Macro);
    }
    // SetUp points this hook at the fixture's actions, so the page's apply goes down the same path
    // as the desktop actions.
    std::function<void(TControllerSettings&, TMessagesManager&, const QString&)> Apply;
};

// The fixture connects the emulated board, opens the settings page in a real top-level window and
// drives its actions. The window owns the page, so resetting it leaves the raw page and editor
// pointers dangling until OpenPage sets them again.
class BoardSettingsBoardTest : public DesktopActionsBoardTest {
public:
    void SetUp() override {
        DesktopActionsBoardTest::SetUp();
        // If the base fixture failed fatally, actions cannot be used, so the hook is left unset
        // and the test stops at its first assertion.
        if (HasFatalFailure())
            return;
        // The lambda captures this. That is sound because applying is a member and never outlives
        // the fixture.
        applying.Apply = [this](TControllerSettings& s, TMessagesManager& m, const QString& macro) {
            actions->ApplyControllerSettings(s, m, macro);
        };
    }
    void TearDown() override {
        // The page was built on *manager and on applying, so it is destroyed before the base
        // teardown runs.
        window.reset();
        DesktopActionsBoardTest::TearDown();
    }
    // The name is appended with no separator, so MachinePath must already end in one.
    // MachineMacrosPath is used the same way below.
    QString MachineFile(const char* name) const { return manager->MachinePath() + QLatin1String(name); }
    QString MacroFile() const { return manager->MachineMacrosPath() + QStringLiteral("tool_change.ngc"); }

    // Each poll runs one machine cycle, so the status can advance until the monitor allows
    // parameter updates and the state is smIdle.
    void ConnectIdle() {
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] {
            manager->UpdateTimerTick();
            return manager->Status().Monitor.ParametersUpdateAllowed() && manager->Status().State == smIdle;
        }));
    }
    void OpenPage() {
        window = std::make_unique<QWidget>();
        window->resize(1920, 1080);
        // The page is a child of the window, and editor is the frame inside it. Both die with
        // window.
        page = new TPageControllerSettingsFrame(window.get(), *manager, applying);
        page->resize(window->size());
        window->show();
        editor = page->ControllerSettingsFrame();
        // Initialisation ends inside the event loop. The loop is capped at 50 rounds, so a stuck
        // init fails the assertion instead of hanging the test.
        for (int i = 0; i < 50 && editor->InInit(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(editor->InInit());
        // A first refresh gives the read-outs their first values before any test looks at them.
        Refresh();
    }
    // One machine cycle, then the desktop's refresh of the page.
    void Refresh() {
        manager->UpdateTimerTick();
        page->UpdateObjects();
    }
    // SAVE and CANCEL run once their button has returned.
    void Trigger(TAggButtonAction* action) {
        action->trigger();
        // Five event-loop rounds give the deferred handler its chance to run before the test
        // checks the result.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    template <typename T> T* Control(const QString& name) {
        // qobject_cast yields null both when no control has that name and when the control is not
        // a T.
        return qobject_cast<T*>(editor->FindControl(name));
    }
    QString Text(const QString& name) {
        auto* l = Control<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    void Control(const std::string& json) {
        auto q = boardsim::ParseJson(json);
        ASSERT_TRUE(q) << json;
        // Both a parse failure and a control reply whose "ok" is not true fail the test, with the
        // JSON in the message.
        ASSERT_TRUE(boardsim::HandleControl(*server, *q).Get("ok")->boolean) << json;
    }
    bool Subscribed(const QString& symbol) {
        TJzwVariant data;
        // Only svstSymbolNotAddedInList counts as not subscribed. Any other result, errors
        // included, means the symbol is in the list.
        return access()->GetSymbolData(symbol, data) != svstSymbolNotAddedInList;
    }
    int HandshakeWrites() {
        int n = 0;
        for (const auto& e : Log())
            n += e.command == "W" && e.symbol == "SYS_DATA.Command";
        return n;
    }

    // The page's desktop records into the same log the tests inspect.
    TApplyingDesktop applying{log}; // the desktop the page is given
    std::unique_ptr<QWidget> window;
    TPageControllerSettingsFrame* page = nullptr;
    TControllerSettingsFrame* editor = nullptr;
};

// SAVE right after typing, without leaving the box: as the board keeps it, as the board
// corrects it (its notice, the corrected value saved), and a write hand-shake that never
// ends (its failure, the page and the files kept).
TEST_F(BoardSettingsBoardTest, SaveRightAfterTypingSendsStoresAndGoesHome) {
    // clang-format off
    const struct { const char* Name; int Correction; int StickAt; const char* Dialog; int32_t Stored; bool Home; } cases[] = {
        {"kept",      0,    -1, nullptr,                         6000, true},
        {"corrected", 6100, -1, "Info about settings check",     6100, true},
        {"stuck",     0,    1,  "Error during settings write",   6100, false}, // the last saved
    };
    // clang-format on
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    // A live set the board keeps as it is.
    connecttest::MakeBoardSafeChangedSet(*manager->ControllerSettings());
    // The velocity is pushed to the board and saved to settings.xml before the loop, so the 6000
    // typed in each case differs from what the board holds.
    manager->ControllerSettings()->SetValueByName(std::string_view("XMaxVelocity"), 5000);
    TSettingsTransferFailure failure;
    TControllerSettings readBack;
    ASSERT_TRUE(manager->TransferControllerSettings(*manager->ControllerSettings(), readBack, failure).Saved);
    ASSERT_TRUE(manager->ControllerSettings()->SaveToFile(MachineFile("settings.xml")));
    // The cases share one connection and one settings file and must run in this order. The stuck
    // case expects 6100 only because the corrected case saved it just before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every fault is reset each case. The corrections map is cleared so an earlier correction
        // cannot leak, and -1 turns the stuck hand-shake off.
        board().UpdateFaults([&](boardsim::Faults& f) {
            f.correctOnCommit = c.Correction != 0;
            f.corrections.clear();
            if (c.Correction)
                f.corrections["XMaxVelocity"] = c.Correction;
            f.stickHandshakeAt = c.StickAt;
        });
        // This snapshot is what the stuck case compares against: a failed write must leave the
        // file byte for byte unchanged.
        const QByteArray settingsBefore = FileBytes(MachineFile("settings.xml"));
        ASSERT_NO_FATAL_FAILURE(OpenPage());
        EXPECT_TRUE(page->SaveAction()->isEnabled());
        editor->SelectSection(1);
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        // The window must really be active for setFocus to put the caret in the box. The typed
        // text then stays in it without being committed, which is the case under test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto* velocity = Control<QLineEdit>(QStringLiteral("XMaxVelocity"));
        ASSERT_NE(velocity, nullptr);
        velocity->setFocus();
        // There is no Return and no focus-out here, so SAVE itself must pick up the text still in
        // the box.
        velocity->setText(QStringLiteral("6000"));
        // Both logs are cleared so the hand-shake count and the Home check see only this save.
        board().ClearLog();
        log.clear();
        if (c.Dialog)
            seam->Expect(TaskDialogFirstButtonResult, QLatin1String(c.Dialog));
        {
            // A hand-shake that never ends waits on the program clock: keep it going.
            std::atomic<bool> saving{true};
            // Trigger blocks the main thread while a stuck hand-shake waits on the program clock.
            // This thread advances the clock 100 every 5 ms and is stopped and joined before any
            // assertion runs.
            std::thread clock([&] {
                while (saving.load()) {
                    AdvanceManualClock(100);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            Trigger(page->SaveAction());
            saving = false;
            clock.join();
        }
        EXPECT_EQ(seam->Pending(), 0);
        // A finished write needs at least the open and the commit. The case stuck at 1 only needs
        // its first write to have gone out.
        EXPECT_GE(HandshakeWrites(), c.StickAt < 0 ? 2 : 1) << "open and commit";
        EXPECT_EQ(manager->ControllerSettings()->GetValueByName(std::string_view("XMaxVelocity")), c.Stored);
        TControllerSettings saved;
        ASSERT_TRUE(saved.ReadSettingsFile(MachineFile("settings.xml")));
        EXPECT_EQ(saved.GetValueByName(std::string_view("XMaxVelocity")), c.Stored);
        // Going home is the sign that the save succeeded, so it must appear exactly in the cases
        // that store.
        EXPECT_EQ(log.contains(ViewCall(vwmd_Home)), c.Home) << log.join(", ").toStdString();
        if (c.Home) {
            // value_or(0) makes a parameter the board lacks fail the comparison instead of
            // throwing.
            EXPECT_EQ(board().ParamValue("XMaxVelocity").value_or(0), c.Stored);
        } else {
            EXPECT_EQ(FileBytes(MachineFile("settings.xml")), settingsBefore);
            EXPECT_EQ(page->ControllerSettings()->GetValueByName(std::string_view("XMaxVelocity")), 6000)
                << "the page keeps the installer's values";
            // The stuck fault is cleared so that closing the page and any later case can finish
            // their hand-shakes.
            board().UpdateFaults([](boardsim::Faults& f) { f.stickHandshakeAt = -1; });
        }
        // Each case opens a fresh page, so the next one starts from the stored settings.
        window.reset();
    }
}

TEST_F(BoardSettingsBoardTest, BoardRefusingParametersDisablesSaveNotExport) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    // The alarm makes the board refuse parameters. Only the periodic refresh notices, so the wait
    // refreshes until SAVE turns off.
    board().machine().RaiseAlarm();
    ASSERT_TRUE(zctest::WaitUntil([&] {
        Refresh();
        return !page->SaveAction()->isEnabled();
    }));
    EXPECT_TRUE(page->ExportAction()->isEnabled());
    EXPECT_TRUE(page->ImportAction()->isEnabled());
    EXPECT_TRUE(page->CancelAction()->isEnabled());
    const QString file = manager->UserDataPath() + QStringLiteral("exported.xml");
    // The answerer supplies the export path without a dialog. The previous answerer is restored at
    // once so it cannot leak into later code.
    TFileNameRequester previous = SetFileNameAnswerer([&](const TFileNameRequest&, QString& f) {
        f = file;
        return true;
    });
    Trigger(page->ExportAction());
    SetFileNameAnswerer(previous);
    TControllerSettings exported;
    ASSERT_TRUE(exported.ReadSettingsFile(file));
    // Equal CRCs show the export wrote the manager's set even though saving to the board is
    // refused.
    EXPECT_EQ(exported.CRC32(), manager->ControllerSettings()->CRC32());
    // A SAVE that comes anyway does nothing.
    log.clear();
    Trigger(page->SaveAction());
    // An empty log shows SAVE neither applied anything nor changed the view.
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

TEST_F(BoardSettingsBoardTest, CancelAfterEditsLeavesBoardAndFiles) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    ASSERT_TRUE(manager->ControllerSettings()->SaveToFile(MachineFile("settings.xml")));
    // A real macro file is written so CANCEL can be shown to leave it alone.
    ASSERT_TRUE(QDir().mkpath(manager->MachineMacrosPath()));
    {
        QFile macro(MacroFile());
        ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
        macro.write("G0 Z50\n");
    }
    const QByteArray settingsBefore = FileBytes(MachineFile("settings.xml"));
    const QByteArray messagesBefore = FileBytes(MachineFile("zelvanecnc1.ini"));
    const QByteArray macroBefore = FileBytes(MacroFile());
    // The board's parameter CRC shows that nothing from the page reaches the board.
    const uint32_t boardCrc = board().ParamCrc();
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    editor->SelectSection(1);
    auto* pulse = Control<QLineEdit>(QStringLiteral("XPulse"));
    ASSERT_NE(pulse, nullptr);
    pulse->setText(QStringLiteral("800"));
    // Return commits 800 into the page's copy, unlike the first test, where the text stays
    // uncommitted in the box.
    QTest::keyClick(pulse, Qt::Key_Return);
    editor->CustomMacroEditor()->SetText(QStringLiteral("M30"));
    page->MessagesManager()->SetValue(QStringLiteral("en"), QStringLiteral("PLC1"), QStringLiteral("x"));
    log.clear();
    Trigger(page->CancelAction());
    EXPECT_EQ(log, QStringList{ViewCall(vwmd_Home)});
    EXPECT_EQ(board().ParamCrc(), boardCrc);
    EXPECT_EQ(FileBytes(MachineFile("settings.xml")), settingsBefore);
    EXPECT_EQ(FileBytes(MachineFile("zelvanecnc1.ini")), messagesBefore);
    EXPECT_EQ(FileBytes(MacroFile()), macroBefore);
    // The manager still holds 400, so the committed 800 lived only in the page's copy and CANCEL
    // dropped it.
    EXPECT_EQ(manager->ControllerSettings()->GetValueByName(std::string_view("XPulse")), 400);
}

TEST_F(BoardSettingsBoardTest, LiveReadoutsOfLaserAndOverrideInputs) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    // Analog input index 3 and MPG input index 1 are zero-based. They appear below as AnalogInput4
    // and MPGInput2.
    board().machine().SetAnalogInput(3, 555);
    boardsim::IOSetup io = board().machine().GetIOSetup();
    io.mpgInputs[1] = 1234;
    board().machine().SetIOSetup(io);
    ASSERT_NO_FATAL_FAILURE(Control(R"({"cmd":"scan","laserAnalog":150})"));
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    TControllerSettings& edited = *page->ControllerSettings();
    // There are three points (100→0, 200→10000, 300→30000). The captured 150 lies halfway between
    // the first two, which gives 5000, and the read-out is expected to show it as 5.00.
    edited.SetValueByName(std::string_view("ScanLaserLinearizationPoints"), 3);
    edited.SetScanLaserLinearizationMs(0, 100);
    edited.SetScanLaserLinearizationPs(0, 0);
    edited.SetScanLaserLinearizationMs(1, 200);
    edited.SetScanLaserLinearizationPs(1, 10000);
    edited.SetScanLaserLinearizationMs(2, 300);
    edited.SetScanLaserLinearizationPs(2, 30000);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        Refresh();
        return Text(QStringLiteral("ScanLaserAnalogInput")) == QStringLiteral("150  ");
    }));
    EXPECT_EQ(Text(QStringLiteral("ScanLaserLinearizedMeasure")), QStringLiteral("5.00  "));
    EXPECT_EQ(Text(QStringLiteral("ScanLaserTCPZAxis")), QStringLiteral("0.000  "));
    auto* capture3 = Control<QPushButton>(QStringLiteral("ScanLaserLinearizationMsButton_03"));
    auto* capture4 = Control<QPushButton>(QStringLiteral("ScanLaserLinearizationMsButton_04"));
    ASSERT_TRUE(capture3 && capture4);
    EXPECT_TRUE(capture3->isEnabled());
    // With three points set, only the first three capture buttons may be used, so _03 is on and
    // _04 is off.
    EXPECT_FALSE(capture4->isEnabled());
    editor->SelectSection(11);
    // The third button stores the live reading 150 into zero-based element 2, and the box named
    // _ARRAY_03 shows it.
    capture3->click();
    EXPECT_EQ(edited.GetScanLaserLinearizationMs(2), 150);
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("ScanLaserLinearizationMs_ARRAY_03"))->text(),
              QStringLiteral("150"));

    // The override inputs: subscribed on Overrides only.
    EXPECT_FALSE(Subscribed(BoardAnalogInputsSymbol()));
    // The input symbols are subscribed only once this section is chosen. Refreshing continues
    // until the 555 on input index 3 shows as 55.50.
    editor->SelectSection(4);
    ASSERT_TRUE(zctest::WaitUntil([&] {
        Refresh();
        return Text(QStringLiteral("AnalogInput4")) == QStringLiteral("55.50  ");
    })) << Text(QStringLiteral("AnalogInput4")).toStdString();
    EXPECT_EQ(Text(QStringLiteral("MPGInput2")), QStringLiteral("1234  "));
    // AnalogInput1 was never set, so it reads 0.00. That separates an unset value from the stars
    // of an absent one.
    EXPECT_EQ(Text(QStringLiteral("AnalogInput1")), QStringLiteral("0.00  "));
    EXPECT_TRUE(Subscribed(BoardAnalogInputsSymbol()));
    EXPECT_TRUE(Subscribed(BoardMPGInputsSymbol()));
    // The one panel goes with the override tab chosen.
    auto* tabs = Control<QTabWidget>(QStringLiteral("OverridesPage"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(3);
    // The single inputs panel must move into whichever override tab is current, here tab 3.
    EXPECT_TRUE(tabs->widget(3)->isAncestorOf(Control<QWidget>(QStringLiteral("OverrideInputsPanel"))));
    editor->SelectSection(0);
    // After leaving the section, one refresh is enough to drop both subscriptions, and the
    // read-out falls back to stars.
    Refresh();
    EXPECT_FALSE(Subscribed(BoardAnalogInputsSymbol()));
    EXPECT_FALSE(Subscribed(BoardMPGInputsSymbol()));
    EXPECT_EQ(Text(QStringLiteral("AnalogInput4")), QStringLiteral("***  "));
}

TEST_F(BoardSettingsBoardTest, BoardWithoutInputSymbolsShowsStars) {
    // The board leaves out both input symbols, so the subscriptions can never be satisfied.
    board().UpdateFaults([](boardsim::Faults& f) {
        f.missingSymbols.insert("I_O.AnalogInputsValue");
        f.missingSymbols.insert("I_O.MPGInputsValue");
    });
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    ASSERT_NO_FATAL_FAILURE(OpenPage());
    editor->SelectSection(4);
    // Five refreshes, each followed by a polling round, give the page time to try subscribing.
    for (int i = 0; i < 5; ++i) {
        Refresh();
        ASSERT_TRUE(WaitForRounds(1));
    }
    EXPECT_EQ(Text(QStringLiteral("AnalogInput4")), QStringLiteral("***  "));
    EXPECT_EQ(Text(QStringLiteral("MPGInput2")), QStringLiteral("***  "));
    EXPECT_FALSE(Control<QLabel>(QStringLiteral("MPGInput1Label"))->isEnabled());
    // Missing input symbols only blank the read-outs. They do not drop the connection.
    EXPECT_EQ(manager->GetConnectionState(), cncs_Connected);
}

} // namespace
