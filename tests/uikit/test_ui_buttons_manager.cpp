/*
 * Tests the button bar. UIButtonsLayout computes the button rectangles from a kind, a count and a
 * client size. Each TUIButtonInfo describes one button, and TUIButtonsManager builds one TUIButton
 * per description inside a panel. The manager copies its starting style from the global style
 * manager and applies later style changes once per outermost BeginUpdate/EndUpdate pair. The
 * parking manager takes whole managers, hides and detaches their buttons at once, and frees each
 * manager 60000 after it was parked, timed by the manual clock that BarFixture switches on in
 * SetUp and off in TearDown.
 */
#include "osClock.h"
#include "osSVGImagesRepository.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"

#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// For three buttons in a 200 x 600 column, the width is 200 - 2 x 6 = 188, the height is (600 - 4
// - 4 - 2 x 4) / 3 = 194 with the fraction dropped, and the tops are 4, 202 and 400. A row keeps 6
// between buttons, so each width is (1000 - 12 - 3 x 6) / 4 = 242, with lefts at 6, 254, 502 and
// 750.
TEST(UIButtonsLayout, ColumnAndRow) {
    struct Case {
        TUIButtonKind Kind;
        int Count;
        QSize Client;
        std::vector<QRect> Expected;
    };
    // clang-format off
    const Case cases[] = {
        {uibkVertical,   3, {200, 600}, {{6, 4, 188, 194}, {6, 202, 188, 194}, {6, 400, 188, 194}}},
        {uibkHorizontal, 4, {1000, 100}, {{6, 4, 242, 92}, {254, 4, 242, 92}, {502, 4, 242, 92}, {750, 4, 242, 92}}},
        {uibkVertical,   1, {100, 50},  {{6, 4, 88, 42}}},
        {uibkHorizontal, 0, {100, 50},  {}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(UIButtonsLayout(c.Kind, c.Count, c.Client), c.Expected) << c.Count;
}

TEST(UIButtonInfo, InitCreateAndTheBlankDescription) {
    TAggButtonAction action;
    ASSERT_TRUE(action.ShowCaption());
    // The arguments are the disabled and enabled image names, whether the caption shows, and where
    // it goes. Without a sixth argument the decorator is tadtNone.
    const TUIButtonInfo info = TUIButtonInfo::Create(&action, "", "jog", false, tatpBottom);
    EXPECT_FALSE(action.ShowCaption()); // the description sets its action's ShowCaption
    EXPECT_EQ(info.Action, &action);
    EXPECT_EQ(info.ImageEnabledName, QString("jog"));
    EXPECT_EQ(info.CaptionPosition, tatpBottom);
    EXPECT_EQ(info.DecoratorType, tadtNone);
    EXPECT_FALSE(info.ShowCaption);

    // Creating with the caption shown sets the same action back to showing it, so the last Create
    // made for an action decides.
    const TUIButtonInfo sub =
        TUIButtonInfo::Create(&action, "off", "on", true, tatpLeft, tadtRightTopTriangle);
    EXPECT_TRUE(action.ShowCaption());
    EXPECT_EQ(sub.DecoratorType, tadtRightTopTriangle);
    EXPECT_EQ(sub.ImageDisabledName, QString("off"));

    TUIButtonInfo cleared = sub;
    // Init puts every field back to its default, the same state that BlankUIButtonInfo holds.
    cleared.Init();
    EXPECT_EQ(cleared.Action, nullptr);
    EXPECT_EQ(cleared.CaptionPosition, tatpCenter);
    EXPECT_EQ(cleared.DecoratorType, tadtNone);
    EXPECT_TRUE(cleared.ImageEnabledName.isEmpty());
    EXPECT_FALSE(cleared.ShowCaption);
    EXPECT_EQ(BlankUIButtonInfo.Action, nullptr);
    EXPECT_TRUE(BlankUIButtonInfo.ImageEnabledName.isEmpty());
    EXPECT_FALSE(BlankUIButtonInfo.ShowCaption);
}

// A shown panel of a page with a column of three buttons: two actions and a blank slot.
struct BarFixture : ::testing::Test {
    QWidget Page;
    // The panel is owned by Page through its parent, so it is freed with the page; the buttons
    // made in it are children of the panel.
    QWidget* Panel = new QWidget(&Page);
    TSVGIconImageCollection Icons;
    TAggButtonAction Work, Jog, Unused;
    // The manager is held by unique_ptr so that a test can hand it to the parking manager with
    // std::move.
    std::unique_ptr<TUIButtonsManager> Manager = std::make_unique<TUIButtonsManager>();

    void SetUp() override {
        // With the manual clock, MonotonicMilliseconds moves only through AdvanceManualClock, and
        // the parking tests rely on that.
        UseManualClock();
        // A green square icon gives the jog button an image to draw.
        Icons.Add("jog",
                  "<svg viewBox=\"0 0 48 48\"><rect width=\"48\" height=\"48\" fill=\"#00ff00\"/></svg>");
        Work.setText("WORK");
        Jog.setText("JOG");
        Page.resize(400, 700);
        Panel->setGeometry(0, 0, 200, 600);
        Page.show();
        // Buttons report themselves visible only once the page is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Page));
        Build(*Manager);
    }
    void TearDown() override { UseRealClock(); }

    // The style setters run between BeginUpdate and EndUpdate so the style is applied once at the
    // end, and the blank description fills the middle slot.
    void Build(TUIButtonsManager& M) {
        M.Kind = uibkVertical;
        M.BeginUpdate();
        M.SetImageCollection(&Icons);
        M.SetButtonColor(0x404040);
        M.AddButton(TUIButtonInfo::Create(&Work, "", "work-3d", true, tatpBottom, tadtRightTopTriangle));
        M.AddButton(BlankUIButtonInfo);
        M.AddButton(TUIButtonInfo::Create(&Jog, "", "jog", true, tatpBottom));
        M.CreateButtons(Panel);
        M.EndUpdate();
    }
};

TEST_F(BarFixture, CreatesOneStyledButtonPerDescriptionLaidOutInThePanel) {
    ASSERT_EQ(Manager->Count(), 3);
    const auto& buttons = Manager->Buttons();
    ASSERT_EQ(buttons.size(), 3u);
    // These are the same rectangles as the column case of UIButtonsLayout, since the panel is 200
    // x 600.
    const QRect expected[] = {{6, 4, 188, 194}, {6, 202, 188, 194}, {6, 400, 188, 194}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(buttons[i]);
        EXPECT_EQ(buttons[i]->geometry(), expected[i]) << i;
        EXPECT_EQ(buttons[i]->parentWidget(), Panel);
        EXPECT_TRUE(buttons[i]->isVisible()) << i;
        EXPECT_EQ(buttons[i]->ButtonColor(), 0x404040) << i;
        EXPECT_EQ(buttons[i]->ImageCollection(), &Icons) << i;
        // 10 is the inner offset the manager starts with.
        EXPECT_EQ(buttons[i]->ButtonInnerOffset(), 10.0) << i;
    }
    EXPECT_EQ(buttons[0]->text(), QString("WORK"));
    EXPECT_EQ(buttons[0]->ButtonDecoratorType(), tadtRightTopTriangle);
    EXPECT_EQ(buttons[2]->ImageEnabledName(), QString("jog"));
    EXPECT_EQ(buttons[2]->CaptionPosition(), tatpBottom);

    // The blank slot: a button like the others, without action, icon or caption.
    EXPECT_EQ(buttons[1]->Action(), nullptr);
    EXPECT_TRUE(buttons[1]->ImageEnabledName().isEmpty());
    EXPECT_TRUE(buttons[1]->text().isEmpty());
    EXPECT_FALSE(buttons[1]->ShowCaption());
    // grab paints the button, and it is the paint that sets IconDrawn.
    buttons[1]->grab();
    EXPECT_FALSE(buttons[1]->IconDrawn());
    buttons[2]->grab();
    EXPECT_TRUE(buttons[2]->IconDrawn());

    EXPECT_EQ(Manager->GetButtonFromAction(&Jog), buttons[2]);
    EXPECT_EQ(Manager->GetButtonFromAction(&Unused), nullptr);
    // A null action is not matched to the blank slot's null action.
    EXPECT_EQ(Manager->GetButtonFromAction(nullptr), nullptr);
}

TEST_F(BarFixture, ARowOfFourInA1000By100Panel) {
    TUIButtonsManager row;
    Panel->setGeometry(0, 0, 1000, 100);
    // The manager's default Kind is a row, and the two AddButtons calls append their descriptions
    // in order.
    row.AddButtons({TUIButtonInfo::Create(&Jog, "", "jog", true, tatpBottom), BlankUIButtonInfo});
    row.AddButtons(
        TUIButtonInfoArray{BlankUIButtonInfo, TUIButtonInfo::Create(&Work, "", "", false, tatpLeft)});
    row.CreateButtons(Panel);
    ASSERT_EQ(row.Buttons().size(), 4u);
    EXPECT_EQ(row.Buttons()[0]->Action(), &Jog); // in the order added
    EXPECT_EQ(row.Buttons()[3]->Action(), &Work);
    const int lefts[] = {6, 254, 502, 750};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row.Buttons()[i]->geometry(), QRect(lefts[i], 4, 242, 92)) << i;
}

TEST_F(BarFixture, ResizedPanelRelaysTheButtonsAndNoOwnerDoesNothing) {
    Panel->resize(300, 900);
    Manager->UpdateButtonsSizes();
    // After resizing to 300 x 900, the width is 300 - 12 = 288, the height is (900 - 16) / 3 =
    // 294, and the third top is 4 + 2 x (294 + 4) = 600.
    EXPECT_EQ(Manager->Buttons()[2]->geometry(), QRect(6, 600, 288, 294));

    TUIButtonsManager none;
    none.AddButton(BlankUIButtonInfo);
    // Without an owner no button is made.
    none.CreateButtons(nullptr);
    EXPECT_TRUE(none.Buttons().empty());
    // Relaying with no buttons does nothing.
    none.UpdateButtonsSizes();

    // Building again frees the previous buttons.
    QPointer<TUIButton> old = Manager->Buttons()[0];
    Manager->CreateButtons(Panel);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(Manager->Buttons().size(), 3u);
}

TEST_F(BarFixture, TheStyleIsAppliedOncePerOutermostEndUpdate) {
    TUIButton* button = Manager->Buttons()[0];
    // StyleApplications counts how often the style has reached the buttons.
    const int before = Manager->StyleApplications();
    Manager->BeginUpdate();
    // With nested batches, only the EndUpdate that closes the outermost one applies the style.
    Manager->BeginUpdate();
    Manager->SetButtonColor(0x112233);
    Manager->SetButtonBorderSize(2.0);
    Manager->SetCaptionEnabledColor(0x0000FF);
    Manager->EndUpdate();
    EXPECT_EQ(button->ButtonColor(), 0x404040); // still inside the outer batch
    EXPECT_EQ(Manager->StyleApplications(), before);
    Manager->EndUpdate();
    EXPECT_EQ(button->ButtonColor(), 0x112233);
    EXPECT_EQ(button->ButtonBorderSize(), 2.0);
    EXPECT_EQ(button->CaptionEnabledColor(), 0x0000FF);
    EXPECT_EQ(Manager->StyleApplications(), before + 1);

    // Outside a batch every changed value applies at once; an unchanged one does nothing.
    Manager->SetButtonHotColor(0x010203);
    EXPECT_EQ(button->ButtonHotColor(), 0x010203);
    EXPECT_EQ(Manager->StyleApplications(), before + 2);
    Manager->SetButtonHotColor(0x010203);
    EXPECT_EQ(Manager->StyleApplications(), before + 2);
}

TEST(UIButtonsManager, StartsFromTheGlobalStyle) {
    const QString dir = zctest::MakeSubDir("style");
    UIStyleManager = std::make_unique<TUIStyleManager>(dir, dir);
    UIStyleManager->UIButtonColor = 0x123456;
    UIStyleManager->UIButtonDownColor = 0x654321;
    UIStyleManager->UIButtonBorderRadius = 7.5;
    UIStyleManager->UIButtonFontName = "Serif";
    UIStyleManager->UIButtonFontSize = 17;
    UIStyleManager->UIButtonFontStyle = 1; // bold
    UIStyleManager->UIButtonFontColor = 0x00FF00;
    TUIButtonsManager manager;
    UIStyleManager.reset();
    // The manager was built while the style manager lived and is read after it is gone, so the
    // values were copied at construction.
    EXPECT_EQ(manager.ButtonColor(), 0x123456);
    EXPECT_EQ(manager.ButtonDownColor(), 0x654321);
    EXPECT_EQ(manager.ButtonBorderRadius(), 7.5);
    // The border size, border colour, inner offset and row kind are not set in the style here;
    // these checks show the manager's own starting values.
    EXPECT_EQ(manager.ButtonBorderSize(), 0.0);
    EXPECT_EQ(manager.ButtonBorderColor(), clNone);
    EXPECT_EQ(manager.ButtonInnerOffset(), 10.0);
    EXPECT_EQ(manager.Font().family(), QString("Serif"));
    EXPECT_EQ(manager.Font().pointSize(), 17);
    EXPECT_TRUE(manager.Font().bold());
    EXPECT_EQ(manager.FontColor(), 0x00FF00);
    EXPECT_EQ(manager.Kind, uibkHorizontal);
}

// ---------------------------------------------------------------------------
// Parking.

TEST_F(BarFixture, ParkedButtonsAreGoneAtOnceAndEachManagerIsFreedAtItsOwnExpiry) {
    TUIButtonsManagerPurgatoryManager parking;
    // t0 is read from the manual clock, which moves only when advanced.
    const int64_t t0 = MonotonicMilliseconds();
    const TUIButtonsManager* first = Manager.get();
    std::vector<QPointer<TUIButton>> firstButtons = Manager->Buttons();
    // Parking takes ownership of the manager. Its buttons are hidden, unparented, stripped of
    // their action and disabled at once, but they are deleted only with their manager.
    parking.Add(std::move(Manager));
    for (const QPointer<TUIButton>& b : firstButtons) {
        ASSERT_FALSE(b.isNull()); // hidden and detached, not freed
        EXPECT_FALSE(b->isVisible());
        EXPECT_EQ(b->parentWidget(), nullptr);
        EXPECT_EQ(b->Action(), nullptr);
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_TRUE(Panel->findChildren<TUIButton*>().isEmpty());
    EXPECT_TRUE(parking.Contains(first));
    // Each parked manager expires 60000 after it was added.
    EXPECT_EQ(parking.NextExpiry(), t0 + 60000);
    EXPECT_TRUE(parking.Timer().isActive());

    AdvanceManualClock(50000);
    auto second = std::make_unique<TUIButtonsManager>();
    Build(*second);
    std::vector<QPointer<TUIButton>> secondButtons = second->Buttons();
    // This manager is parked at t0 + 50000, so it expires at t0 + 110000.
    parking.Add(std::move(second));
    EXPECT_EQ(parking.Count(), 2);
    EXPECT_EQ(parking.NextExpiry(), t0 + 60000); // the first keeps its own time
    // The timer is set to the time left until the nearest expiry: 60000 - 50000 = 10000.
    EXPECT_EQ(parking.Timer().interval(), 10000);

    struct Step {
        int64_t At; // since t0
        int Parked;
        bool FirstAlive, SecondAlive;
    };
    // clang-format off
    const Step steps[] = {
        { 59999, 2, true,  true},
        { 60000, 1, false, true},
        {109999, 1, false, true},
        {110000, 0, false, false},
    };
    // clang-format on
    for (const Step& s : steps) {
        // The clock moves to exactly t0 + At, so the steps test one unit before each expiry and
        // the moment of each expiry.
        AdvanceManualClock(t0 + s.At - MonotonicMilliseconds());
        // TimerTick is called directly instead of waiting for the timer.
        parking.TimerTick();
        EXPECT_EQ(parking.Count(), s.Parked) << s.At;
        for (const auto& b : firstButtons)
            EXPECT_EQ(!b.isNull(), s.FirstAlive) << s.At;
        for (const auto& b : secondButtons)
            EXPECT_EQ(!b.isNull(), s.SecondAlive) << s.At;
        if (s.Parked > 0) {
            EXPECT_TRUE(parking.Timer().isActive()) << s.At;
            // After each tick the timer is re-armed for the time that is left. At 60000 the next
            // expiry is t0 + 110000, which gives 50000.
            EXPECT_EQ(parking.Timer().interval(), parking.NextExpiry() - MonotonicMilliseconds()) << s.At;
        }
    }
    EXPECT_FALSE(parking.Timer().isActive());
    // With nothing parked, the timer stops and the next expiry is -1.
    EXPECT_EQ(parking.NextExpiry(), -1);
}

TEST_F(BarFixture, WhatIsStillParkedIsFreedAtShutDownAndNilIsIgnored) {
    std::vector<QPointer<TUIButton>> buttons = Manager->Buttons();
    {
        TUIButtonsManagerPurgatoryManager parking;
        // A null manager is ignored and starts no timer.
        parking.Add(nullptr);
        EXPECT_EQ(parking.Count(), 0);
        EXPECT_FALSE(parking.Timer().isActive());
        parking.Add(std::move(Manager));
        AdvanceManualClock(1000);
        // 1000 after parking is well before the 60000 expiry.
        parking.TimerTick(); // not yet
        EXPECT_EQ(parking.Count(), 1);
        for (const auto& b : buttons)
            EXPECT_FALSE(b.isNull());
    }
    // Leaving the scope destroys the parking manager, and with it each manager still parked and
    // that manager's buttons.
    for (const auto& b : buttons)
        EXPECT_TRUE(b.isNull());
}

// The first parking manager becomes the global one. A second one made while the first lives does
// not take its place, and the second's end leaves the first in place.
TEST(UIButtonsManagerPurgatoryManager, TheFirstInstanceIsTheGlobalOneWhileItLives) {
    EXPECT_EQ(UIButtonsPurgatory(), nullptr);
    {
        TUIButtonsManagerPurgatoryManager parking;
        EXPECT_EQ(UIButtonsPurgatory(), &parking);
        {
            TUIButtonsManagerPurgatoryManager another;
            EXPECT_EQ(UIButtonsPurgatory(), &parking);
        }
        EXPECT_EQ(UIButtonsPurgatory(), &parking);
    }
    EXPECT_EQ(UIButtonsPurgatory(), nullptr);
}

} // namespace
