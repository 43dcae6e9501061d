// The alarms strip, the message strip and the information strip against an emulated
// board whose monitor words and alarm values the test sets, on the manual program clock.

#include "StripsFixture.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osBoardSymbols.h"
#include "osCNCMessagesFrame.h"
#include "osIGCodeEditor.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osUIStyleManager.h"

#include <QLabel>
#include <QTest>

#include <optional>

namespace {

// The scroll over time, without a screen: a text of 300 px in a strip of 200.
TEST(StripScroll, MovesOnePixelPer30MsAndTurnsAtTheBands) {
    // Runs the three strips and the helpers behind them with time under the test's control.
    // TStripScroll, AlarmsStripActions and AlarmsStripIconColor are called directly with explicit
    // times and states; the alarms and message strips are built on StripsFixture, whose fake
    // control, desktop and emulated board each test sets before calling UpdateObjects, which reads
    // that state and refreshes buttons, text and positions. InfoStripTest sets up its own style
    // manager, manual clock and strip. AdvanceManualClock moves the program clock, so blink
    // phases, scroll positions and hold lengths come out exact.
    TStripScroll s;
    // Client width 200, text width 300, start at 1000 ms; the band is a twentieth of the client
    // width, 10 here, and the text starts one band from the left.
    s.Start(200, 300, 1000);
    ASSERT_EQ(s.State(), TStripScroll::ssLeft);
    EXPECT_EQ(s.BandWidth(), 10);
    EXPECT_EQ(s.Left(), 10);
    struct {
        int64_t At;
        int Left;
        TStripScroll::TState State;
    } steps[] = {
        {1029, 10, TStripScroll::ssLeft}, // not a whole pixel yet
        {1030, 9, TStripScroll::ssLeft},  //
        {1000 + 30 * 119, -109, TStripScroll::ssLeft},
        {1000 + 30 * 120, -110, TStripScroll::ssRight}, // its end a band from the right: 200 - 300 - 10
        {1000 + 30 * 121, -109, TStripScroll::ssRight},
        {1000 + 30 * 122, -108, TStripScroll::ssRight},
        {1000 + 30 * 239, 9, TStripScroll::ssRight},
        {1000 + 30 * 240, 10, TStripScroll::ssLeft}, // back at the left band
        {1000 + 30 * 241, 9, TStripScroll::ssLeft},
        {1000 + 30 * 242, 8, TStripScroll::ssLeft},
    };
    for (const auto& st : steps) {
        // Step takes the client width and the time and returns the new left edge, one pixel per
        // whole 30 ms. At 30 * 120 ms the left is 10 - 120 = -110, so the text's end lies a band
        // from the right edge and it turns; 120 more steps bring it back to 10, where it turns
        // left again.
        EXPECT_EQ(s.Step(200, st.At), st.Left) << st.At;
        EXPECT_EQ(s.State(), st.State) << st.At;
    }
}

TEST(StripScroll, AFittingOrEmptyTextStandsStill) {
    // All three are narrower than the client width less 4, 196 here.
    for (int textWidth : {0, 50, 195}) {
        TStripScroll s;
        s.StillLeft = 3;
        s.Start(200, textWidth, 1000);
        EXPECT_EQ(s.State(), TStripScroll::ssStill) << textWidth;
        // Still text stays at StillLeft whatever the time.
        EXPECT_EQ(s.Step(200, 99999), 3) << textWidth;
        // Still text gets the whole client width less 4.
        EXPECT_EQ(s.LabelWidth(), 196) << textWidth;
    }
    TStripScroll s;
    s.Start(200, 196, 1000); // client width - 4 already scrolls
    EXPECT_EQ(s.State(), TStripScroll::ssLeft);
}

TEST(AlarmsStrip, ActionsAndBlinkColours) {
    struct {
        const char* What;
        bool Compiling;
        TConnectionState State;
        bool Alarms, Warnings;
        TAlarmsStripActions Expected;
    } cases[] = {
        {"compiling", true, cncs_Connected, true, true, {false, false}},
        {"not connected", false, cncs_Error, true, true, {false, false}},
        {"alarm", false, cncs_Connected, true, false, {true, false}},
        {"warning", false, cncs_Connected, false, true, {false, true}},
        {"both", false, cncs_Connected, true, true, {true, false}},
        {"none", false, cncs_Connected, false, false, {false, false}},
    };
    // Compiling or the error state blocks both actions; with alarms and warnings both present only
    // the alarm action is set.
    for (const auto& c : cases)
        EXPECT_EQ(AlarmsStripActions(c.Compiling, c.State, c.Alarms, c.Warnings), c.Expected) << c.What;
    // Arguments are active, colour and time in ms; 7000 is a multiple of the 700 ms period, and
    // 350 ms into it the icon is still white while one ms later it takes the given colour.
    EXPECT_EQ(AlarmsStripIconColor(true, 0x0000FF, 7000 + 350), TColor(0xFFFFFF));
    EXPECT_EQ(AlarmsStripIconColor(true, 0x0000FF, 7000 + 351), TColor(0x0000FF));
    // An inactive icon gets clNone at any time.
    EXPECT_EQ(AlarmsStripIconColor(false, 0x0000FF, 7000 + 500), clNone);
}

// The strip is built on the fixture's control and desktop and shown, so its buttons have real
// visibility and geometry.
class AlarmsStripTest : public StripsFixture {
public:
    void SetUp() override {
        StripsFixture::SetUp();
        strip.emplace(control, desktop);
        strip->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*strip));
    }
    void TearDown() override {
        // Destroyed first, while the control and desktop it was built on still exist.
        strip.reset();
        StripsFixture::TearDown();
    }
    // Counts how often the named command reached the fake control.
    int Resets(const char* Command) const { return int(control.Calls.count(QLatin1String(Command))); }
    // A press held for Ms on the program clock.
    void Press(TAggButton* b, int64_t Ms) {
        b->grab(); // the first paint builds the press outline
        const QPoint at(b->width() / 2, b->height() / 2);
        QTest::mousePress(b, Qt::LeftButton, {}, at);
        // The hold length is read from the manual clock, not from real time.
        AdvanceManualClock(Ms);
        QTest::mouseRelease(b, Qt::LeftButton, {}, at);
    }
    // Optional so that set-up and tear-down choose when the strip is created and destroyed.
    std::optional<TMainMenuAlarmsWarningsFrame> strip;
};

TEST_F(AlarmsStripTest, TableGivesTheVisibleButtonAndTheHomeButtonsPlace) {
    struct {
        const char* What;
        bool Compiling;
        TConnectionState State;
        bool Alarms, Warnings;
        bool AlarmsShown, WarningsShown;
        int HomeLeft;
    } cases[] = {
        {"compiling", true, cncs_Connected, true, true, false, false, 27},
        {"not connected", false, cncs_Disconnected, true, false, false, false, 27},
        {"alarm", false, cncs_Connected, true, false, true, false, 55},
        {"warning", false, cncs_Connected, false, true, false, true, 55},
        {"both", false, cncs_Connected, true, true, true, false, 55},
        {"none", false, cncs_Connected, false, false, false, false, 27},
    };
    for (const auto& c : cases) {
        control.Record.InCompiling = c.Compiling;
        manager.state = c.State;
        ASSERT_NO_FATAL_FAILURE(SetBufferBits(c.Alarms, c.Warnings));
        // Reads the case's state and shows, hides and places the buttons.
        strip->UpdateObjects();
        EXPECT_EQ(strip->ShowAlarmsButton()->isVisible(), c.AlarmsShown) << c.What;
        EXPECT_EQ(strip->ShowWarningsButton()->isVisible(), c.WarningsShown) << c.What;
        // The home button moves from 27 to 55 when an alarm or warning button stands to its left.
        EXPECT_EQ(strip->HomeButton()->x(), c.HomeLeft) << c.What;
        if (c.AlarmsShown || c.WarningsShown) {
            EXPECT_EQ(strip->ShowAlarmsButton()->x(), 0) << c.What;
        }
    }
    // A wider strip keeps the pair centred: v = (200 - 44 - 58 - 11) div 2.
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, false));
    strip->UpdateObjects();
    strip->resize(200, 60);
    // Here 87 div 2 = 43, so the home button starts at 200 - 58 - 43 = 99.
    EXPECT_EQ(strip->ShowAlarmsButton()->x(), 43);
    EXPECT_EQ(strip->HomeButton()->x(), 200 - 58 - 43);

    // The 3D page's narrow column: both buttons whole inside the strip, side by side.
    for (const int narrow : {96, 90}) {
        strip->resize(narrow, 60);
        const QRect alarm = strip->ShowAlarmsButton()->geometry();
        const QRect home = strip->HomeButton()->geometry();
        EXPECT_TRUE(strip->rect().contains(alarm)) << narrow;
        EXPECT_TRUE(strip->rect().contains(home)) << narrow;
        EXPECT_LE(alarm.right(), home.left()) << narrow;
        EXPECT_GE(home.width(), alarm.width()) << "the home icon keeps its room";
    }
}

TEST_F(AlarmsStripTest, IconsBlinkOnTheProgramClock) {
    // Starting 100 ms into a 700 ms period gives white; 300 ms later, at 400, the alarm colour.
    UseManualClock(700 * 3000 + 100);
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, false));
    strip->UpdateObjects();
    EXPECT_EQ(strip->ShowAlarmsButton()->ImageEnabledColor(), TColor(0xFFFFFF));
    // No warning is present, so its icon has no colour.
    EXPECT_EQ(strip->ShowWarningsButton()->ImageEnabledColor(), clNone);
    AdvanceManualClock(300);
    strip->UpdateObjects();
    EXPECT_EQ(strip->ShowAlarmsButton()->ImageEnabledColor(), TColor(0x0000FF));

    ASSERT_NO_FATAL_FAILURE(SetBufferBits(false, true));
    strip->UpdateObjects(); // at 400
    EXPECT_EQ(strip->ShowWarningsButton()->ImageEnabledColor(), TColor(0x00A5FF));
    // The alarm bit went off, so its icon loses its colour in the same update.
    EXPECT_EQ(strip->ShowAlarmsButton()->ImageEnabledColor(), clNone);
    AdvanceManualClock(400); // 800 mod 700 = 100
    strip->UpdateObjects();
    EXPECT_EQ(strip->ShowWarningsButton()->ImageEnabledColor(), TColor(0xFFFFFF));
}

TEST_F(AlarmsStripTest, HoldResetsAndOpensNoViewATapOpensTheView) {
    std::vector<bool> opened;
    // Records each view request: false for alarms, true for warnings.
    strip->ShowAlarmsWarningsView = [&](bool Warnings) { opened.push_back(Warnings); };
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, false));
    strip->UpdateObjects();
    ASSERT_TRUE(strip->ShowAlarmsButton()->isVisible());

    // An 800 ms hold sends ResetAlarms and opens nothing; the 100 ms tap after it opens the alarms
    // view and sends no reset.
    Press(strip->ShowAlarmsButton(), 800);
    EXPECT_EQ(Resets("ResetAlarms"), 1);
    EXPECT_TRUE(opened.empty());

    Press(strip->ShowAlarmsButton(), 100);
    EXPECT_EQ(Resets("ResetAlarms"), 1);
    EXPECT_EQ(opened, std::vector<bool>{false});

    // The warnings button: its own reset, its own view.
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(false, true));
    strip->UpdateObjects();
    // 751 ms already counts as a hold; the 10 ms tap after it opens the warnings view.
    Press(strip->ShowWarningsButton(), 751);
    Press(strip->ShowWarningsButton(), 10);
    EXPECT_EQ(Resets("ResetWarnings"), 1);
    // Only the two resets reached the control, so taps send no commands.
    EXPECT_EQ(control.Calls.size(), 2);
    EXPECT_EQ(opened, (std::vector<bool>{false, true}));
}

TEST_F(AlarmsStripTest, HomeAsksTheQueryThenSwitchesToTheHomeView) {
    bool accept = false;
    int asked = 0;
    // The handler gets the strip as sender and Accepted set to true; setting it false keeps the
    // current view.
    strip->OnGoToMainHomeQuery = [&](QObject* Sender, bool& Accepted) {
        EXPECT_EQ(Sender, &*strip);
        EXPECT_TRUE(Accepted);
        Accepted = accept;
        ++asked;
    };
    Press(strip->HomeButton(), 10);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(desktop.views.empty());
    accept = true;
    Press(strip->HomeButton(), 10);
    EXPECT_EQ(desktop.views, std::vector<TViewMode>{vwmd_Home});
    strip->OnGoToMainHomeQuery = nullptr;
    // With no handler the home view is chosen at once.
    Press(strip->HomeButton(), 10);
    EXPECT_EQ(desktop.views.size(), 2u);
}

// A 700 px message strip, shown and past UpdateAfterSoftOnShow, so UpdateObjects can produce text
// from the start.
class MessageStripTest : public StripsFixture {
public:
    void SetUp() override {
        StripsFixture::SetUp();
        strip.emplace(control);
        strip->resize(700, 36);
        strip->show();
        strip->UpdateAfterSoftOnShow();
    }
    void TearDown() override {
        strip.reset();
        StripsFixture::TearDown();
    }
    // Writes the alarm and warning information values into the emulated board's monitor symbol.
    void SetInfo(std::vector<double> v) { ASSERT_TRUE(board().SetValues("INTFMON.AlarmWarningInfo", v, 1)); }
    QString Text() const { return strip->MessageLabel()->text(); }
    std::optional<TCNCMessagesFrame> strip;
};

TEST_F(MessageStripTest, SubscribesFirstShowsNextAndDropsTheSymbolWhenTheBufferEmpties) {
    // The codes and counts in the expected texts below come from these values.
    ASSERT_NO_FATAL_FAILURE(SetInfo({2, 0, 0, 22, 3, 10}));
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, true));
    // The first update only adds the information symbol to the read list; the label stays empty
    // until a poll brings its values.
    strip->UpdateObjects();
    EXPECT_TRUE(strip->HasAlarmWarningInfoSymbol());
    EXPECT_EQ(Text(), QString());
    Poll();
    strip->UpdateObjects();
    // The alarm wins over the warning.
    EXPECT_EQ(Text(), QStringLiteral("<P align=\"right\"><FONT color=\"#FF0000\"><B>[A0002] Stop for "
                                     "emergency</B></FONT></P>"));

    ASSERT_NO_FATAL_FAILURE(SetBufferBits(false, true));
    strip->UpdateObjects();
    EXPECT_EQ(Text(),
              QStringLiteral("<P align=\"right\"><FONT color=\"#BC3B00\"><B>[W0022] Axis lubrication pump "
                             "feedback pulses not reached [ 3 of 10 ]</B></FONT></P>"));

    ASSERT_NO_FATAL_FAILURE(SetBufferBits(false, false));
    // With both bits clear the symbol is dropped, and the board access no longer lists it.
    strip->UpdateObjects();
    EXPECT_FALSE(strip->HasAlarmWarningInfoSymbol());
    EXPECT_EQ(Text(), QString());
    JZW_LONG_DynArray values;
    EXPECT_EQ(access->GetSymbolValues(QLatin1String(BoardSymbols::Intfmon::AlarmWarningInfoRange), values),
              svstSymbolNotAddedInList);

    // Not connected: the same.
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, false));
    strip->UpdateObjects();
    ASSERT_TRUE(strip->HasAlarmWarningInfoSymbol());
    // Losing the connection drops the symbol even with the alarm bit still set.
    SetConnection(cncs_Disconnected);
    strip->UpdateObjects();
    EXPECT_FALSE(strip->HasAlarmWarningInfoSymbol());
}

TEST_F(MessageStripTest, HeadUpMessageOnlyWhenAskedAndNothingMoreUrgent) {
    // Outer spaces are trimmed in the shown text; nothing shows until SetShowHUDUserMessage(true).
    control.Record.HUDUserMessage = QStringLiteral("  Load the fixture  ");
    strip->UpdateObjects();
    EXPECT_EQ(Text(), QString());
    strip->SetShowHUDUserMessage(true);
    strip->UpdateObjects();
    EXPECT_EQ(Text(), QStringLiteral("<P align=\"left\"><FONT color=\"#ffff00\"><B>HUD: Load the "
                                     "fixture</B></FONT></P>"));
    // A message of only spaces counts as none.
    control.Record.HUDUserMessage = QStringLiteral("   ");
    strip->UpdateObjects();
    EXPECT_EQ(Text(), QString());
}

TEST_F(MessageStripTest, ALongMessageScrollsAFittingOneStaysAtLeft3) {
    strip->SetShowHUDUserMessage(true);
    control.Record.HUDUserMessage = QStringLiteral("Short");
    strip->UpdateObjects();
    // "Short" fits, so it stands still at the left position 3 however much time passes.
    EXPECT_EQ(strip->Scroll().State(), TStripScroll::ssStill);
    EXPECT_EQ(strip->MessageLabel()->x(), 3);
    AdvanceManualClock(3000);
    strip->UpdateObjects();
    EXPECT_EQ(strip->MessageLabel()->x(), 3);

    control.Record.HUDUserMessage = QString(200, QLatin1Char('W'));
    strip->UpdateObjects();
    ASSERT_EQ(strip->Scroll().State(), TStripScroll::ssLeft);
    // 200 W's overflow the 700 px strip, so the text starts one band, 35 px, from the left and
    // moves 300 / 30 = 10 px in 300 ms.
    const int band = 700 / 20;
    EXPECT_EQ(strip->MessageLabel()->x(), band);
    AdvanceManualClock(300);
    strip->UpdateObjects();
    EXPECT_EQ(strip->MessageLabel()->x(), band - 10);
    // Far enough to turn: its end a band from the right edge.
    AdvanceManualClock(30 * 20000);
    strip->UpdateObjects();
    EXPECT_EQ(strip->Scroll().State(), TStripScroll::ssRight);
    EXPECT_EQ(strip->MessageLabel()->x() + strip->MessageLabel()->width(), 700 - band);
    AdvanceManualClock(60);
    strip->UpdateObjects();
    // Moving right now, 60 ms later its end is 2 px further right.
    EXPECT_EQ(strip->MessageLabel()->x() + strip->MessageLabel()->width(), 700 - band + 2);
}

TEST_F(MessageStripTest, NothingBeforeTheFirstShow) {
    // A frame never shown: UpdateObjects leaves the label empty until UpdateAfterSoftOnShow has
    // run.
    TCNCMessagesFrame fresh(control);
    fresh.SetShowHUDUserMessage(true);
    control.Record.HUDUserMessage = QStringLiteral("Hello");
    fresh.UpdateObjects();
    EXPECT_EQ(fresh.MessageLabel()->text(), QString());
    fresh.UpdateAfterSoftOnShow();
    fresh.UpdateObjects();
    EXPECT_NE(fresh.MessageLabel()->text(), QString());
}

// The plain text editor, owned by the test.
class TTestEditor : public TTextGCodeEditor {
public:
    ~TTestEditor() = default;
};

class InfoStripTest : public ::testing::Test {
public:
    void SetUp() override {
        // A style manager over a fresh test subdirectory, with the two info text colours the
        // checks below compare against.
        const QString dir = zctest::MakeSubDir("style");
        UIStyleManager = std::make_unique<TUIStyleManager>(dir, dir);
        UIStyleManager->BaseInfoTextColor = 0xC0C0C0;
        UIStyleManager->BaseInfoTextErrorColor = 0x0000FF;
        // Set before the strip is built; TearDown returns to the real clock only after the strip
        // is gone.
        UseManualClock();
        strip.emplace(control, desktop);
        strip->resize(1080, 34);
        strip->show();
    }
    void TearDown() override {
        strip.reset();
        UseRealClock();
        UIStyleManager.reset();
    }
    TFakeMachineControl control;
    TStripTestDesktop desktop;
    std::optional<TBaseInfoFrame> strip;
};

TEST_F(InfoStripTest, ForcedAfterShowErrorColourAndScrolling) {
    desktop.message = QStringLiteral("Compiled");
    strip->UpdateObjects();
    EXPECT_EQ(strip->InfoLabel()->text(), QString()) << "not ready before the first show";
    strip->UpdateAfterSoftOnShow();
    strip->UpdateObjects();
    EXPECT_EQ(strip->InfoLabel()->text(), QStringLiteral("Compiled"));
    // Text that fits stands at 8.
    EXPECT_EQ(strip->InfoLabel()->x(), 8);
    const QColor plain = strip->InfoLabel()->palette().color(QPalette::WindowText);

    desktop.message = QStringLiteral("[E0012] Unknown G code");
    strip->UpdateObjects();
    const QColor error = strip->InfoLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(plain, QColor(0xC0, 0xC0, 0xC0));
    // The "[E0012]" message takes the error colour; TColor 0x0000FF arrives as QColor red,
    // 0xC0C0C0 as grey.
    EXPECT_EQ(error, QColor(0xFF, 0, 0));

    // The label is moved by hand; a forced update after the next show places it again.
    strip->InfoLabel()->move(100, 3);
    strip->UpdateObjects();
    EXPECT_EQ(strip->InfoLabel()->x(), 8) << "still text keeps its place";
    desktop.message = QString(300, QLatin1Char('M'));
    strip->UpdateObjects();
    ASSERT_EQ(strip->Scroll().State(), TStripScroll::ssLeft);
    // 300 M's overflow the 1080 px strip: the scroll starts at the band, 1080 / 20 = 54, and 90 ms
    // later is 3 px further left.
    EXPECT_EQ(strip->InfoLabel()->x(), 1080 / 20);
    AdvanceManualClock(90);
    strip->UpdateObjects();
    EXPECT_EQ(strip->InfoLabel()->x(), 1080 / 20 - 3);
    // The next update is forced, so after 90 ms the label is at 54 again, not 51.
    strip->UpdateAfterSoftOnShow();
    AdvanceManualClock(90);
    strip->UpdateObjects();
    EXPECT_EQ(strip->InfoLabel()->x(), 1080 / 20) << "the forced update starts the scroll again";
}

TEST_F(InfoStripTest, TapMovesTheEditorOnlyWithAnEditorAndNoJob) {
    TTestEditor editor;
    editor.SetText(QString(50, QLatin1Char('\n')));
    desktop.errorLine = 12;
    // Without an editor the click changes nothing.
    strip->InfoLabelClick(); // no editor
    control.Editor = &editor;
    control.Record.InRun = true;
    strip->InfoLabelClick();
    EXPECT_EQ(editor.GetCaretY(), 1);
    control.Record.InRun = false;
    // An error line of 0 leaves the caret where it is.
    desktop.errorLine = 0;
    strip->InfoLabelClick();
    EXPECT_EQ(editor.GetCaretY(), 1);
    desktop.errorLine = 12;
    strip->InfoLabelClick();
    EXPECT_EQ(editor.GetCaretY(), 12);
}

} // namespace
