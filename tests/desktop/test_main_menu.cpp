// The main menu bar: the right-hand row, the action states and the blinking icons as
// tables; the frame against an emulated board's alarm and warning bits; the banner;
// the style and update buttons; the go-home query it keeps for the desktop.

#include "../uikit/StripsFixture.h"

#include "osAggButtons.h"
#include "osMainMenuFrame.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"

#include "ZcTestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <optional>
#include <vector>

namespace {

using TLefts = std::array<std::optional<int>, mmrb_Count>;
// Shorthand in the tables for a hidden button, which has no left position.
constexpr std::nullopt_t no = std::nullopt;

// MainMenuRowLefts places visible buttons leftwards from the time label, each ending 11 px left of
// the one before. The alarms, warnings and update buttons take 3 px more. The first visible button
// touches the label. With no world button, style goes at 1810-44 = 1766 and alarms at 1766-11-44-3
// = 1708. Hidden buttons take no space, so later ones close up.
TEST(MainMenuRow, EachVisibleButtonTakesItsPlaceFromTheTimeLabelLeftwards) {
    // Widths: world 84, style 44, alarms 44, warnings 44, update 40; the time label at 1810.
    struct {
        const char* What;
        std::array<bool, mmrb_Count> Visible; // world, style, alarms, warnings, update
        TLefts Lefts;
    } cases[] = {
        // world 1810-84; style 1715-44; alarms 1660-44-3; warnings 1602-44-3; update 1544-40-3
        {"all", {true, true, true, true, true}, {1726, 1671, 1613, 1555, 1501}},
        {"disconnected: the alarm buttons go", {true, true, false, false, false}, {1726, 1671, no, no, no}},
        {"alarms only", {true, true, true, false, false}, {1726, 1671, 1613, no, no}},
        {"warnings close up to the style button",
         {true, true, false, true, false},
         {1726, 1671, no, 1613, no}},
        {"update beside the style button", {true, true, false, false, true}, {1726, 1671, no, no, 1617}},
        {"warnings and update", {true, true, false, true, true}, {1726, 1671, no, 1613, 1559}},
        {"no world button", {false, true, true, false, false}, {no, 1766, 1708, no, no}},
    };
    for (const auto& c : cases) {
        std::array<TMainMenuRowItem, mmrb_Count> items;
        const int widths[mmrb_Count] = {84, 44, 44, 44, 40};
        for (int i = 0; i < mmrb_Count; ++i)
            items[size_t(i)] = {widths[i], c.Visible[size_t(i)]};
        const TLefts lefts = MainMenuRowLefts(1810, items);
        for (int i = 0; i < mmrb_Count; ++i)
            EXPECT_EQ(lefts[size_t(i)], c.Lefts[size_t(i)]) << c.What << ", button " << i;
    }
}

// The alarm and warning actions show only while connected and not compiling, each following its
// own pending flag. The update action shows whenever an update is found, whatever the connection,
// and is enabled only while not compiling.
TEST(MainMenuRow, ActionStatesByCompilingConnectionBuffersAndUpdate) {
    struct {
        const char* What;
        TMainMenuActionInputs In;
        TMainMenuActionStates Out;
    } cases[] = {
        {"connected, both pending", {false, cncs_Connected, true, true, false}, {true, true, false, false}},
        {"compiling hides both", {true, cncs_Connected, true, true, false}, {false, false, false, false}},
        {"disconnected", {false, cncs_Disconnected, true, true, false}, {false, false, false, false}},
        {"connecting", {false, cncs_Connecting, true, true, false}, {false, false, false, false}},
        {"in error", {false, cncs_Error, true, true, false}, {false, false, false, false}},
        {"warnings only", {false, cncs_Connected, false, true, false}, {true, false, false, false}},
        {"alarms only", {false, cncs_Connected, true, false, false}, {false, true, false, false}},
        {"update", {false, cncs_Disconnected, false, false, true}, {false, false, true, true}},
        {"update while compiling: shown, disabled",
         {true, cncs_Connected, false, false, true},
         {false, false, true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainMenuActionStates(c.In), c.Out) << c.What;
}

// The first call that finds an update starts the window: until = 7100 + 300000. The colour follows
// the program clock's phase in a 700 ms period, white when now mod 700 is 350 or less. So 7350 is
// white and 7351 yellow. After until it stays yellow, for example at 307400, whose phase 100 would
// otherwise be white. With no update the result is clNone.
TEST(MainMenuRow, UpdateIconBlinksFiveMinutesFromTheFirstFindThenStaysYellow) {
    const TColor yellow = 0x00FFFF, white = 0xFFFFFF;
    int64_t until = 0;
    EXPECT_EQ(MainMenuUpdateIconColor(false, until, 7000), clNone);
    EXPECT_EQ(until, 0) << "no update: the five minutes have not started";
    EXPECT_EQ(MainMenuUpdateIconColor(true, until, 7000 + 100), white);
    EXPECT_EQ(until, 7100 + 300000);
    EXPECT_EQ(MainMenuUpdateIconColor(true, until, 7000 + 350), white);
    EXPECT_EQ(MainMenuUpdateIconColor(true, until, 7000 + 351), yellow);
    // 306950 is in a white half before the end (307100), 307400 in one after it.
    EXPECT_EQ(MainMenuUpdateIconColor(true, until, 7000 + 700 * 428 + 350), white) << "still blinking";
    EXPECT_EQ(MainMenuUpdateIconColor(true, until, 7000 + 700 * 429 + 100), yellow) << "after five minutes";
    EXPECT_EQ(MainMenuUpdateIconColor(true, until, 7000 + 700 * 1000 + 100), yellow);
    EXPECT_EQ(until, 7100 + 300000) << "never started again";
    EXPECT_EQ(MainMenuUpdateIconColor(false, until, 7000 + 700 * 1000), clNone);
}

// Seconds are dropped: a time at 59 s still shows its own minute. The time comes in white at 18pt,
// then the day-month-two-digit-year date in grey at 14pt after a line break.
TEST(MainMenuRow, TimeAndDateInTwoLines) {
    const QString html = MainMenuTimeDateHtml(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59)));
    EXPECT_TRUE(html.contains(QLatin1String("color:#ffffff; font-size:18pt\">09:05<"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("color:#c0c0c0; font-size:14pt\">07-03-26<")))
        << html.toStdString();
    EXPECT_LT(html.indexOf(QLatin1String("09:05")), html.indexOf(QLatin1String("<br>")));
}

// Rounds down, not toward zero: -1 ms is minute -1, not 0, and -60001 is -2. 1773000000000 / 60000
// gives exactly 29550000.
TEST(MainMenuRow, ClockMinuteOfWallTime) {
    const struct {
        int64_t Ms;
        int64_t Minute;
    } cases[] = {{0, 0},   {59999, 0},   {60000, 1},  {1773000000000, 29550000},
                 {-1, -1}, {-60000, -1}, {-60001, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(MainMenuClockMinute(c.Ms), c.Minute) << c.Ms;
}

// Each code gets its language's name as caption. A code naming no language ("xq") is left out,
// while "xq_ZZ" is kept with the code as its caption. The flag is the country part when one exists
// ("en_US" gives "US", found without regard to case), else one for the language ("el" finds "gr"),
// else "international". The three-letter "deu" resolves like "de".
TEST(MainMenuLanguages, CaptionsByLanguageNameAndFlagsByCountryLanguageOrInternational) {
    const QStringList flags = {"de", "gr", "us", "it", "pl", "ru", "international", "br"};
    const auto hasFlag = [&](const QString& Name) { return flags.contains(Name, Qt::CaseInsensitive); };
    const QStringList codes = {"de", "el", "en_US", "pt_BR", "it", "xq", "cs", "xq_ZZ", "deu"};
    const std::vector<TMainMenuLanguageItem> expected = {
        {"de", "German", "de"},
        {"el", "Greek", "gr"},
        {"en_US", "English", "US"},
        {"pt_BR", "Portuguese", "BR"},
        {"it", "Italian", "it"},
        // "xq" names no language: left out.
        {"cs", "Czech", "international"},
        {"xq_ZZ", "xq_ZZ", "international"},
        {"deu", "German", "de"},
    };
    EXPECT_EQ(MainMenuLanguageItems(codes, hasFlag), expected);
}

// The frame against the emulated board's monitor words, with a desktop that records
// what the buttons ask of it.
class TMenuTestDesktop : public TStubDesktopManager {
public:
    // Counts update checks so a test can see whether a press reached the desktop.
    void CheckForUpdates() override { ++updateChecks; }
    bool GetHasUpdate() const override { return hasUpdate; }
    TUIStyleMode GetStyleMode() const override { return style; }
    // Records each style set, in order, without changing the style reported back.
    void SetStyleMode(TUIStyleMode Value) override { styles.push_back(Value); }

    bool hasUpdate = false;
    TUIStyleMode style = uism_Dark;
    std::vector<TUIStyleMode> styles;
    int updateChecks = 0;
};

class MainMenuTest : public StripsFixture {
public:
    // Stops if the base setup failed. The menu is built on the fixture's control and this desktop,
    // and opening the alarms view is replaced by a recorder. Waiting for exposure gives the
    // buttons real geometry and paint.
    void SetUp() override {
        StripsFixture::SetUp();
        if (HasFatalFailure())
            return;
        menu.emplace(control, menuDesktop);
        menu->OpenAlarmsWarningsView = [this](bool Warnings) { opened.push_back(Warnings); };
        menu->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*menu));
    }
    // The menu goes first, while the control and desktop it was built on still exist.
    void TearDown() override {
        menu.reset();
        StripsFixture::TearDown();
    }
    // A press held for Ms on the program clock.
    void Press(TAggButton* b, int64_t Ms) {
        b->grab(); // the first paint builds the press outline
        const QPoint at(b->width() / 2, b->height() / 2);
        QTest::mousePress(b, Qt::LeftButton, {}, at);
        // The hold time elapses on the manual program clock, which decides between a tap and a
        // hold.
        AdvanceManualClock(Ms);
        QTest::mouseRelease(b, Qt::LeftButton, {}, at);
    }
    // One machine cycle's record of the fixture's monitor and connection (the fake
    // control's), then the menu's refresh.
    void Refresh() {
        // Refreshes in the order the frame sees in use: a machine cycle's record, then the action
        // states, then the widgets.
        Cycle();
        menu->ActionMainUpdate();
        menu->UpdateObjects();
    }

    TSVGImagesRepository repository;
    TMenuTestDesktop menuDesktop; // the menu's, beside the strips' own
    std::optional<TMainMenuFrame> menu;
    std::vector<bool> opened;
};

// Here geometry().right() + 1 is a button's exclusive right edge. The gaps match the row table: 11
// px, plus 3 before alarms, warnings and update. After a disconnect, the alarm buttons hide and
// their action is disabled, and update moves up to the style button with the same 11 + 3.
TEST_F(MainMenuTest, TheRowClosesUpWhenTheBoardGoesAndTheAlarmButtonsHide) {
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, true));
    menuDesktop.hasUpdate = true;
    Refresh();
    const int timeLeft = menu->TimeDateLabel()->x();
    EXPECT_EQ(timeLeft, menu->width() - TMainMenuFrame::TimeDateLabelWidth);
    TAggButton* world = menu->WorldButton();
    TAggButton* style = menu->StyleModeButton();
    TAggButton* alarms = menu->ShowAlarmsButton();
    TAggButton* warnings = menu->ShowWarningsButton();
    TAggButton* update = menu->UpdateProgramButton();
    ASSERT_TRUE(alarms->isVisible() && warnings->isVisible() && update->isVisible());
    EXPECT_EQ(world->geometry().right() + 1, timeLeft);
    EXPECT_EQ(style->geometry().right() + 1, world->x() - 11);
    EXPECT_EQ(alarms->geometry().right() + 1, style->x() - 11 - 3);
    EXPECT_EQ(warnings->geometry().right() + 1, alarms->x() - 11 - 3);
    EXPECT_EQ(update->geometry().right() + 1, warnings->x() - 11 - 3);

    // The fixture's connection state, read by the next cycle.
    manager.state = cncs_Disconnected;
    Refresh();
    EXPECT_FALSE(alarms->isVisible());
    EXPECT_FALSE(warnings->isVisible());
    EXPECT_FALSE(menu->ShowAlarmsAction()->isEnabled());
    ASSERT_TRUE(update->isVisible());
    EXPECT_EQ(update->geometry().right() + 1, style->x() - 11 - 3) << "the update button moved up";
}

// The label is formatted only when the wall clock's minute changes. 09:05:10 plus 1000, 20000 and
// 28999 ms is 09:05:59.999 and leaves the planted text alone. One more millisecond is 09:06:00.
TEST_F(MainMenuTest, TheClockIsFormattedOncePerMinuteAndShowsTheNextAtOnce) {
    int64_t wall = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 10)).toMSecsSinceEpoch();
    menu->WallClock = [&wall] { return wall; };
    Refresh();
    QLabel* label = menu->TimeDateLabel();
    EXPECT_TRUE(label->text().contains(QLatin1String(">09:05<"))) << label->text().toStdString();
    // A text the refresh would replace if it formatted the clock again.
    label->setText(QStringLiteral("kept"));
    for (const int64_t step : {1000, 20000, 28999}) {
        wall += step;
        Refresh();
        EXPECT_EQ(label->text(), QStringLiteral("kept")) << "09:05:59 and before: nothing formatted";
    }
    wall += 1; // 09:06:00
    Refresh();
    EXPECT_TRUE(label->text().contains(QLatin1String(">09:06<"))) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(QLatin1String(">07-03-26<")));
}

TEST_F(MainMenuTest, IconsBlinkInPhaseOnTheProgramClock) {
    // 700 * 3000 + 100 puts the clock at phase 100 of the 700 ms period, in the white half for all
    // three icons.
    UseManualClock(700 * 3000 + 100);
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(true, true));
    menuDesktop.hasUpdate = true;
    Refresh();
    const TColor white = 0xFFFFFF;
    EXPECT_EQ(menu->ShowAlarmsButton()->ImageEnabledColor(), white);
    EXPECT_EQ(menu->ShowWarningsButton()->ImageEnabledColor(), white);
    EXPECT_EQ(menu->UpdateProgramButton()->ImageEnabledColor(), white);
    // Phase 400 is in the second half, where each icon takes its own colour.
    AdvanceManualClock(300); // 400 of 700
    Refresh();
    EXPECT_EQ(menu->ShowAlarmsButton()->ImageEnabledColor(), TColor(0x0000FF));
    EXPECT_EQ(menu->ShowWarningsButton()->ImageEnabledColor(), TColor(0x00A5FF));
    EXPECT_EQ(menu->UpdateProgramButton()->ImageEnabledColor(), TColor(0x00FFFF));

    // Five minutes on, in the white half: the update icon has stopped blinking.
    AdvanceManualClock(700 * 430 - 300);
    Refresh();
    EXPECT_EQ(menu->ShowAlarmsButton()->ImageEnabledColor(), white);
    EXPECT_EQ(menu->UpdateProgramButton()->ImageEnabledColor(), TColor(0x00FFFF));

    // With nothing pending and no update, no icon has a colour and the update button hides.
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(false, false));
    menuDesktop.hasUpdate = false;
    Refresh();
    EXPECT_EQ(menu->ShowAlarmsButton()->ImageEnabledColor(), clNone);
    EXPECT_EQ(menu->ShowWarningsButton()->ImageEnabledColor(), clNone);
    EXPECT_EQ(menu->UpdateProgramButton()->ImageEnabledColor(), clNone);
    EXPECT_FALSE(menu->UpdateProgramButton()->isVisible());
}

// A hold of 751 ms resets the warnings without opening the list. A 749 ms press counts as a tap
// and opens the list with true for warnings, and no second reset is made.
TEST_F(MainMenuTest, TheWarningsButtonResetsWhenHeldAndOpensItsListOnATap) {
    ASSERT_NO_FATAL_FAILURE(SetBufferBits(false, true));
    Refresh();
    ASSERT_TRUE(menu->ShowWarningsButton()->isVisible());
    Press(menu->ShowWarningsButton(), 751);
    EXPECT_EQ(control.Calls, QStringList{QStringLiteral("ResetWarnings")});
    EXPECT_TRUE(opened.empty());
    Press(menu->ShowWarningsButton(), 749);
    EXPECT_EQ(control.Calls, QStringList{QStringLiteral("ResetWarnings")});
    EXPECT_EQ(opened, std::vector<bool>{true});
}

// Cases run in order on one menu. Dark sets Light and shows mode-dark, and Light sets Dark and
// shows mode-light. Designer sets nothing and leaves the icon from the case before, so the order
// matters.
TEST_F(MainMenuTest, StyleButtonSwitchesDarkAndLightAndDoesNothingInTheDesigner) {
    const struct {
        TUIStyleMode Mode;
        std::vector<TUIStyleMode> Set;
        const char* Icon;
    } cases[] = {
        {uism_Dark, {uism_Light}, "mode-dark"},
        {uism_Light, {uism_Dark}, "mode-light"},
        {uism_Designer, {}, "mode-light"}, // the icon stays as it was
    };
    for (const auto& c : cases) {
        menuDesktop.style = c.Mode;
        menuDesktop.styles.clear();
        Refresh();
        EXPECT_EQ(menu->StyleModeButton()->ImageEnabledName(), QLatin1String(c.Icon)) << c.Icon;
        Press(menu->StyleModeButton(), 10);
        EXPECT_EQ(menuDesktop.styles, c.Set) << c.Icon;
    }
}

// A press asks the desktop to check once. While compiling, the button stays shown but disabled,
// and a press does not reach the desktop.
TEST_F(MainMenuTest, UpdateButtonAsksTheDesktopToCheck) {
    menuDesktop.hasUpdate = true;
    Refresh();
    Press(menu->UpdateProgramButton(), 10);
    EXPECT_EQ(menuDesktop.updateChecks, 1);
    control.Record.InCompiling = true;
    Refresh();
    EXPECT_TRUE(menu->UpdateProgramButton()->isVisible());
    EXPECT_FALSE(menu->UpdateProgramButton()->isEnabled());
    Press(menu->UpdateProgramButton(), 10);
    EXPECT_EQ(menuDesktop.updateChecks, 1);
}

// The frame returns the callback it was given unchanged, and setting nullptr clears it.
TEST_F(MainMenuTest, KeepsTheGoHomeQueryForTheDesktop) {
    EXPECT_FALSE(menu->GetOnGoToMainHomeQuery());
    int asked = 0;
    menu->SetOnGoToMainHomeQuery([&](QObject*, bool& Accepted) {
        ++asked;
        Accepted = false;
    });
    const TGoToMainHomeQueryEvent query = menu->GetOnGoToMainHomeQuery();
    ASSERT_TRUE(query);
    bool accepted = true;
    query(nullptr, accepted);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(accepted);
    menu->SetOnGoToMainHomeQuery(nullptr);
    EXPECT_FALSE(menu->GetOnGoToMainHomeQuery());
}

// IndexOf is negative for a name the repository lacks. Grabbing paints each button so IconDrawn
// can report.
TEST_F(MainMenuTest, TheIconsItNamesAreShipped) {
    for (const char* name :
         {"menu", "update", "warnings", "alarms", "mode-dark", "mode-light", "world", "banner-zelvanecnc"})
        EXPECT_GE(repository.SVGImages.IndexOf(QLatin1String(name)), 0) << name;
    // Every button drew its icon.
    for (TAggButton* b : {menu->HomeButton(), menu->StyleModeButton(), menu->WorldButton()}) {
        b->grab();
        EXPECT_TRUE(b->IconDrawn()) << b->objectName().toStdString();
    }
}

// The banner: the machine builder's "banner.svg" of the customize folder, else ours.
TEST(MainMenuBanner, TheCustomizeFoldersBannerReplacesOurs) {
    // With no customize folder set, the frame falls back to the built-in banner.
    TSVGImagesRepository repository;
    TFakeMachineControl control;
    TStubDesktopManager desktop;
    {
        TMainMenuFrame menu(control, desktop);
        EXPECT_EQ(menu.LogoSVGText(), GetSVGTextByName(QStringLiteral("banner-zelvanecnc")));
        EXPECT_FALSE(menu.LogoSVGText().isEmpty());
        // Drawn into the bar: something covers the logo's area.
        const QImage shot = menu.LogoImage()->grab().toImage();
        // Counts pixels that differ from the top-left one; more than 500 shows the logo was really
        // painted.
        int covered = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                covered += shot.pixelColor(x, y) != shot.pixelColor(0, 0);
        EXPECT_GT(covered, 500);
    }
    // The folder keeps a trailing slash because the file name is appended directly.
    const QString customize = zctest::MakeSubDir(QStringLiteral("customize")) + QLatin1Char('/');
    control.Record.Folders.Customize = customize;
    const QString own = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 20\"><rect width=\"100\" height=\"20\" "
        "fill=\"#ff0000\"/></svg>");
    QFile file(customize + QStringLiteral("banner.svg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(own.toUtf8());
    file.close();
    // A new frame is built after the file exists, and it takes the customize banner's text as
    // written.
    TMainMenuFrame menu(control, desktop);
    EXPECT_EQ(menu.LogoSVGText(), own);
}

} // namespace
