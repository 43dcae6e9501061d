// The board monitor and its page over the central manager and the emulated board on
// loopback: the subscriptions of each section, the LEDs and values the board reports,
// forcing writes, the info panel connected and not, and SAVE over the messages copy.

#include "osControllerMonitorFrame.h"
#include "osPageControllerMonitorFrame.h"

#include "osAggButtons.h"
#include "osBoardDiagnostics.h"
#include "osControllerSettings.h"
#include "osMessagesManager.h"
#include "osTranslate.h"

#include "ManagerFixture.h"
#include "ZcStubDesktopManager.h"

#include <BsControl.h>
#include <BsMachine.h>

#include <QLabel>
#include <QStackedWidget>

namespace {

using M = TControllerMonitorGridModel;

class MonitorPageTest : public ManagerBoardTest {
public:
    // The page is destroyed first, releasing its subscriptions while the manager it was built over
    // still exists, and the activities are detached before the base fixture tears down the board.
    void TearDown() override {
        page.reset();
        if (manager)
            manager->DetachActivities(false);
        ManagerBoardTest::TearDown();
    }
    // The command goes to the emulated board's control handler, and the test fails unless it both
    // parses and answers ok; an ASSERT inside this helper returns only from the helper.
    void Control(const std::string& json) {
        auto q = boardsim::ParseJson(json);
        ASSERT_TRUE(q) << json;
        ASSERT_TRUE(boardsim::HandleControl(*server, *q).Get("ok")->boolean) << json;
    }
    // The symbols the polling thread reads now.
    QStringList Subscribed() {
        QStringList list;
        // Each index the access layer reports is read back as its symbol text, skipping indices
        // with no info, so lists compare as exact ordered strings.
        for (int i = 0; i < access()->SymbolCount(); ++i)
            if (auto info = access()->GetSymbolInfo(i))
                list << info->Symbol;
        return list;
    }
    void OpenPage() {
        page = std::make_unique<TPageControllerMonitorFrame>(nullptr, *manager, desktop);
        // A fixed size and a real show come before OnShow, so the page runs the steps it takes
        // when it first appears on screen.
        page->resize(1600, 900);
        page->show();
        page->OnShow();
    }
    TControllerMonitorFrame& Frame() { return *page->ControllerMonitorFrame(); }
    // The section shown and refreshed with values read after the change.
    void Show(int Section) {
        Frame().SelectSection(Section);
        Refresh();
    }
    // As the program's timer does: the manager's tick copies blocks A to C, then the page.
    void Refresh() {
        manager->UpdateTimerTick();
        ASSERT_TRUE(WaitForRounds(2));
        manager->UpdateTimerTick();
        page->UpdateObjects();
    }
    // Only write commands aimed at the given symbol are kept, in log order, so a test can count
    // them and read their index, values and error.
    std::vector<boardsim::LogEntry> Writes(const std::string& Symbol) {
        std::vector<boardsim::LogEntry> writes;
        for (const boardsim::LogEntry& e : Log())
            if (e.command == "W" && e.symbol == Symbol)
                writes.push_back(e);
        return writes;
    }

    TStubDesktopManager desktop;
    std::unique_ptr<TPageControllerMonitorFrame> page;
};

TEST_F(MonitorPageTest, SectionsSubscribeTheirSymbolsAndLeavingReleasesThem) {
    ConnectBoard();
    const QStringList before = Subscribed();
    OpenPage();
    EXPECT_TRUE(manager->BoardDiagnostics()->EnabledBlockD());
    EXPECT_EQ(Frame().Section(), 0);
    // Section 0 polls block D only.
    EXPECT_EQ(Subscribed(), before + QStringList{QStringLiteral("INTFMON.MonitorO[148, 49]")});
    Frame().SelectSection(1);
    EXPECT_EQ(Frame().Panels()->currentIndex(), 1);
    EXPECT_TRUE(Subscribed().contains(QStringLiteral("I_O.DigitalInputsState[1, 128]")));
    Frame().SelectSection(5);
    const QStringList overrides = Subscribed();
    // Section 5 drops the digital input arrays of section 1 and polls the four analog and
    // handwheel arrays instead, so a change of section swaps subscriptions rather than adding to
    // them.
    EXPECT_FALSE(overrides.contains(QStringLiteral("I_O.DigitalInputsState[1, 128]")));
    EXPECT_FALSE(overrides.contains(QStringLiteral("I_O.DigitalInputsForcedState[1, 128]")));
    for (const char* s : {"I_O.AnalogInputsValue[1, 16]", "I_O.AnalogInputsForced[1, 16]",
                          "I_O.AnalogInputsForcedValue[1, 16]", "I_O.MPGInputsValue[1, 16]"})
        EXPECT_TRUE(overrides.contains(QLatin1String(s))) << s;
    // Destroying the page restores the symbol list exactly and turns block D off again.
    page.reset();
    EXPECT_EQ(Subscribed(), before);
    EXPECT_FALSE(manager->BoardDiagnostics()->EnabledBlockD());
}

TEST_F(MonitorPageTest, BoardInputsLightTheirLedsAndForcingLowReadsZero) {
    ConnectBoard();
    OpenPage();
    // The board counts these inputs from 0, the grid rows do too, so rows 3 and 9 light and row 4
    // does not.
    Control(R"({"cmd":"runtime","inputs":{"3":1,"9":1}})"); // inputs 4 and 10
    Show(1);
    M& inputs = *Frame().GridModel(cmgk_Inputs);
    ASSERT_TRUE(inputs.HasArrays());
    EXPECT_TRUE(inputs.data(inputs.index(3, M::ciState), cmgr_LedLit).toBool());
    EXPECT_TRUE(inputs.data(inputs.index(9, M::ciState), cmgr_LedLit).toBool());
    EXPECT_FALSE(inputs.data(inputs.index(4, M::ciState), cmgr_LedLit).toBool());

    board().ClearLog();
    // Forcing row 3 LOW writes the single code 1 at board index 4, since rows count from 0 and the
    // array from 1.
    EXPECT_TRUE(inputs.setData(inputs.index(3, M::ciForced), QStringLiteral("LOW")));
    const auto writes = Writes("I_O.DigitalInputsForcedState");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, 4);
    EXPECT_EQ(writes[0].count, 1);
    EXPECT_EQ(writes[0].values, std::vector<double>{1});
    EXPECT_FALSE(board().machine().DigitalInput(3)); // what M66 reads
    // After a refresh the forced LOW puts out the LED even though the board input is on, and the
    // red border marks the forcing.
    Refresh();
    EXPECT_FALSE(inputs.data(inputs.index(3, M::ciState), cmgr_LedLit).toBool());
    EXPECT_TRUE(inputs.data(inputs.index(3, M::ciState), cmgr_LedRedBorder).toBool());
    EXPECT_TRUE(inputs.data(inputs.index(3, M::ciForced)).toString().contains(QStringLiteral("LOW")));
}

TEST_F(MonitorPageTest, OutputForcedHighIsWrittenAndShownLime) {
    ConnectBoard();
    OpenPage();
    Show(2);
    M& outputs = *Frame().GridModel(cmgk_Outputs);
    ASSERT_TRUE(outputs.HasArrays());
    EXPECT_FALSE(outputs.data(outputs.index(4, M::coState), cmgr_LedLit).toBool());
    board().ClearLog();
    // HIGH is code 2, written at index 5 for row 4; after the refresh the LED is lit although the
    // output was off, again with the red border.
    EXPECT_TRUE(outputs.setData(outputs.index(4, M::coForced), QStringLiteral("HIGH")));
    const auto writes = Writes("I_O.DigitalOutputsForcedState");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, 5);
    EXPECT_EQ(writes[0].values, std::vector<double>{2});
    Refresh();
    EXPECT_TRUE(outputs.data(outputs.index(4, M::coState), cmgr_LedLit).toBool());
    EXPECT_TRUE(outputs.data(outputs.index(4, M::coState), cmgr_LedRedBorder).toBool());
}

TEST_F(MonitorPageTest, AnalogForcedValuesWithinTheRangeOnly) {
    ConnectBoard();
    OpenPage();
    Show(3);
    M& analog = *Frame().GridModel(cmgk_Analog);
    ASSERT_TRUE(analog.HasArrays());
    board().ClearLog();
    // setData reports success for every text, but only 55.5 is written: 150, abc and 5,5 leave the
    // board untouched, and the accepted value goes out multiplied by ten as 555 at index 3.
    for (const char* text : {"55.5", "150", "abc", "5,5"})
        EXPECT_TRUE(analog.setData(analog.index(2, M::caForcedValue), QLatin1String(text))) << text;
    const auto writes = Writes("I_O.AnalogInputsForcedValue");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, 3);
    EXPECT_EQ(writes[0].values, std::vector<double>{555.0});
    // Once the forced flag is enabled, the value column reads the forced 55.50 and is outlined.
    analog.setData(analog.index(2, M::caForced), QStringLiteral("enabled"));
    Refresh();
    EXPECT_EQ(analog.data(analog.index(2, M::caValue)).toString(), QStringLiteral("55.50"));
    EXPECT_TRUE(analog.data(analog.index(2, M::caValue), cmgr_Outlined).toBool());
}

TEST_F(MonitorPageTest, RefusedForcingShowsTheBoardsStateWithoutADialog) {
    ConnectBoard();
    OpenPage();
    Show(2);
    Control(R"({"cmd":"runtime","refusedWrites":["I_O.DigitalOutputsForcedState"]})");
    M& outputs = *Frame().GridModel(cmgk_Outputs);
    board().ClearLog();
    // The refused write still reaches the board and comes back with the error ?w, yet setData
    // returns true, no question is put to the seam, and the refresh shows the board's own unforced
    // state.
    EXPECT_TRUE(outputs.setData(outputs.index(4, M::coForced), QStringLiteral("HIGH")));
    ASSERT_FALSE(Writes("I_O.DigitalOutputsForcedState").empty());
    EXPECT_EQ(Writes("I_O.DigitalOutputsForcedState")[0].error, "?w");
    Refresh();
    EXPECT_FALSE(outputs.data(outputs.index(4, M::coState), cmgr_LedLit).toBool());
    EXPECT_TRUE(outputs.data(outputs.index(4, M::coForced)).toString().contains(QStringLiteral("disabled")));
    EXPECT_TRUE(seam->Asked().empty());
}

TEST_F(MonitorPageTest, PanelsShowHomingProbeCorrectionsSpindleAndHandwheel) {
    TControllerSettings& settings = *manager->ControllerSettings();
    ASSERT_GE(settings.GetIndex(std::string_view("JogControllerType")), 0);
    // The jog controller type is set before connecting so that the handwheel panel names its
    // inputs for that type.
    settings.SetValueByName(std::string_view("JogControllerType"), 1);
    ConnectBoard();
    Control(R"({"cmd":"io","homingInputs":5,"jogInputs":257,"handwheel":-42,"spindleVoltage":1234,)"
            R"("homingCorrections":[15000,1,-2500,0,0,0]})");
    // The probe touches at Z -1 mm; the tool stands above it, so the probe input is on.
    Control(R"({"cmd":"runtime","probe":{"axis":2,"at":-1000,"side":1}})");
    OpenPage();
    Show(7);
    // Homing X and Z, and the probe.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Frame().HomingLed(i)->IsOn(), i == 0 || i == 2 || i == 6) << i;
    Show(8);
    // Corrections are shown divided by 10000, so 15000, 1 and -2500 read 1.5, 0.0001 and -0.25;
    // every value label ends in two spaces.
    EXPECT_EQ(Frame().Correction(0)->text(), QStringLiteral("1.5  "));
    EXPECT_EQ(Frame().Correction(2)->text(), QStringLiteral("-0.25  "));
    EXPECT_EQ(Frame().Correction(1)->text(), QStringLiteral("0.0001  "));
    Show(4);
    // The spindle voltage is divided by 100, so 1234 reads 12.34, while the handwheel pulses stay
    // as given.
    EXPECT_EQ(Frame().SpindleVoltage()->text(), QStringLiteral("12.34  "));
    Show(6);
    EXPECT_EQ(Frame().JogName(0)->text(), QStringLiteral("HSX"));
    // Bits 1 and 9: the first and the tenth LED.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Frame().JogLed(i)->IsOn(), i == 0 || i == 9) << i;
    EXPECT_EQ(Frame().JogPulses()->text(), QStringLiteral("-42  "));
}

TEST_F(MonitorPageTest, InfoShowsTheIdentityAndMissingValuesWhenDisconnected) {
    Control(R"({"cmd":"identity","serialNumber":4711,"customerCode":77,"options":"RC-2"})");
    Control(R"({"cmd":"io","featureInfo2":2882400000})"); // 0xABCD...: nibbles A and B lead
    ConnectBoard();
    OpenPage();
    Refresh();
    auto value = [&](int Row) { return Frame().InfoValue(Row)->text(); };
    // Row 2 holds the serial number, row 1 the customer code and row 11 the options text.
    EXPECT_EQ(value(2), QStringLiteral("4711  "));
    EXPECT_EQ(value(1), QStringLiteral("77  "));
    EXPECT_TRUE(value(0).endsWith(QStringLiteral("A / B  "))) << value(0).toStdString();
    EXPECT_EQ(value(11), QStringLiteral("RC-2  "));
    EXPECT_FALSE(Frame().FeaturesLabel()->text().isEmpty());
    const QString features = Frame().FeaturesLabel()->text();

    DisconnectBoard();
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() != cncs_Connected; }));
    // The page reads the connection from the record of the machine cycle.
    manager->UpdateTimerTick();
    page->UpdateObjects();
    // Once disconnected every info row but 11 shows ***, while the options row and the features
    // label keep what was read while connected.
    for (int row = 0; row < TControllerMonitorFrame::InfoRows; ++row) {
        if (row != 11) {
            EXPECT_EQ(value(row), QStringLiteral("***  ")) << row;
        }
    }
    EXPECT_EQ(value(11), QStringLiteral("RC-2  "));
    EXPECT_EQ(Frame().FeaturesLabel()->text(), features);
}

TEST_F(MonitorPageTest, SaveFollowsTheCopy) {
    const QString language = GetTranslationLanguage();
    // The running set holds Pump before the page opens, so the page's copy starts equal to it and
    // Save starts disabled.
    manager->MessagesManager()->SetValue(language, QStringLiteral("UserInput5"), QStringLiteral("Pump"));
    ConnectBoard();
    OpenPage();
    Show(1);
    M& inputs = *Frame().GridModel(cmgk_Inputs);
    EXPECT_FALSE(page->SaveAction()->isEnabled());
    EXPECT_TRUE(page->CancelAction()->isEnabled());
    const QModelIndex cell = inputs.index(4, M::ciDescription);
    // The copy, not the running set, takes the edit.
    ASSERT_TRUE(inputs.setData(cell, QString()));
    EXPECT_TRUE(page->MessagesManager()->GetValue(language, QStringLiteral("UserInput5")).isEmpty());
    EXPECT_EQ(manager->MessagesManager()->GetValue(language, QStringLiteral("UserInput5")),
              QStringLiteral("Pump"));
    EXPECT_TRUE(page->SaveAction()->isEnabled());
    // Writing Pump back makes the copy equal the running set again, and Save turns off without any
    // save taking place.
    ASSERT_TRUE(inputs.setData(cell, QStringLiteral("Pump")));
    EXPECT_FALSE(page->SaveAction()->isEnabled());
}

} // namespace
