// The access-level window: its OK rules as a table, the panel and keyboard of each edit
// mode, and what the OK buttons hand to the access level manager.

#include "osAccessLevelManager.h"
#include "osAccessLevelView.h"
#include "osNumericKeypad.h"
#include "ZcShippedStyle.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The three outputs are the OK states of the set, enter and change panels; in every row texts are
// trimmed and compared case-sensitively. Set needs a non-empty new text equal to its confirmation;
// enter needs the text to equal the master, so with no master an empty field passes; change needs
// the current text to equal the master and new to equal confirm, both empty included. Example: "
// m1 " entered against master "m1" enables enter, but an empty current text against "m1" keeps
// change off.
TEST(AccessLevelOKRules, EachOKButtonByTheTypedTextsAndTheMasterPassword) {
    struct {
        const char* What;
        TAccessLevelOKInputs In;
        TAccessLevelOKStates Out;
    } cases[] = {
        // SMPNew, SMPConfirm, EMP, CMPCurrent, CMPNew, CMPConfirm, Master
        {"nothing typed, no master", {"", "", "", "", "", "", ""}, {false, true, true}},
        {"nothing typed, a master", {"", "", "", "", "", "", "m1"}, {false, false, false}},
        {"new master confirmed", {"abc", "abc", "", "", "", "", ""}, {true, true, true}},
        {"new master not confirmed", {"abc", "abd", "", "", "", "", ""}, {false, true, true}},
        {"new master of blanks only", {"  ", "  ", "", "", "", "", ""}, {false, true, true}},
        {"blanks around are trimmed", {" abc", "abc  ", " m1 ", "", "", "", "m1"}, {true, true, false}},
        {"letter case counts", {"abc", "ABC", "M1", "", "", "", "m1"}, {false, false, false}},
        {"entered the master", {"", "", "m1", "", "", "", "m1"}, {false, true, false}},
        {"change: right current, confirmed", {"", "", "", "m1", "n2", "n2", "m1"}, {false, false, true}},
        {"change: right current, both empty (protection off)",
         {"", "", "", "m1", "", "", "m1"},
         {false, false, true}},
        {"change: right current, not confirmed", {"", "", "", "m1", "n2", "n3", "m1"}, {false, false, false}},
        {"change: wrong current", {"", "", "", "m2", "n2", "n2", "m1"}, {false, false, false}},
    };
    // The row's description is streamed so a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ(AccessLevelOKStates(c.In), c.Out) << c.What;
}

class AccessLevelViewTest : public ::testing::Test {
protected:
    // Gives every test a known master "master" and level two password "tech"; the assertions stop
    // the test if the manager did not keep them.
    void SetUp() override {
        levels.ChangeMasterPassowrd(QStringLiteral("master"));
        levels.ChangeL2Password(QStringLiteral("tech"));
        ASSERT_EQ(levels.MasterPassword(), QStringLiteral("master"));
        ASSERT_EQ(levels.L2Password(), QStringLiteral("tech"));
    }
    // Shown (not modally) in a mode; the panel's OK button decides the result.
    void Show(TAccessLevelView& View, TAccessLevelEditMode Mode, bool Keyboard) {
        View.SetAccessLevelEditMode(Mode);
        View.SetAccessLevelManager(&levels);
        View.SetTouchKeyboardVisible(Keyboard);
        View.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    }
    TAccessLevelManager levels;
};

TEST_F(AccessLevelViewTest, OnlyThePanelOfTheModeShowsSizedToItsOKButton) {
    const struct {
        TAccessLevelEditMode Mode;
        bool Keyboard;
    } cases[] = {
        {alem_ChangeAccessLevel, false},   {alem_SetMasterPassword, false},
        {alem_EnterMasterPassword, false}, {alem_ChangeMasterPassword, false},
        {alem_ChangeAccessLevel, true},    {alem_ChangeMasterPassword, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode << (c.Keyboard ? " with keyboard" : ""));
        TAccessLevelView view;
        ASSERT_NO_FATAL_FAILURE(Show(view, c.Mode, c.Keyboard));
        QWidget* panel = view.Panel(c.Mode);
        for (TAccessLevelEditMode m : {alem_ChangeAccessLevel, alem_SetMasterPassword,
                                       alem_EnterMasterPassword, alem_ChangeMasterPassword})
            EXPECT_EQ(view.Panel(m)->isVisible(), m == c.Mode) << "panel " << m;
        // The button's object name is the panel's with "Panel" replaced by "OK", so a panel named
        // XPanel holds XOK; replace changes only the returned copy, not the panel's name.
        QPushButton* ok = panel->findChild<QPushButton*>(panel->objectName().replace("Panel", "OK"));
        ASSERT_TRUE(ok);
        // bottom() is the last pixel row, so adding 1 gives the distance to the button's lower
        // edge; for a bottom of 199 that is 200 plus BottomMargin, plus KeyboardExtraHeight when
        // the keyboard shows.
        const int height = ok->geometry().bottom() + 1 + TAccessLevelView::BottomMargin;
        EXPECT_EQ(view.height(), height + (c.Keyboard ? TAccessLevelView::KeyboardExtraHeight : 0));
        // The keyboard area belongs to the current panel also when it is hidden.
        EXPECT_EQ(view.TouchKeyboardArea()->parentWidget(), panel);
        EXPECT_EQ(view.TouchKeyboardArea()->isVisible(), c.Keyboard);
        if (c.Keyboard) {
            EXPECT_EQ(view.TouchKeyboardArea()->height(), TAccessLevelView::KeyboardAreaHeight);
            ASSERT_TRUE(view.TouchKeyboard());
            EXPECT_EQ(view.TouchKeyboard()->objectName(), QStringLiteral("NumPadQ01"));
            EXPECT_EQ(view.TouchKeyboard()->parentWidget(), view.TouchKeyboardArea());
        } else {
            EXPECT_FALSE(view.TouchKeyboard());
        }
    }
}

// OK and Cancel are pressed by a finger, in every mode.
TEST_F(AccessLevelViewTest, ItsButtonsAreTouchSized) {
    // Checked with the keyboard shown in every mode; SmallButtons returns an empty text when no
    // button falls below touch size.
    for (TAccessLevelEditMode mode : {alem_ChangeAccessLevel, alem_SetMasterPassword,
                                      alem_EnterMasterPassword, alem_ChangeMasterPassword}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        TAccessLevelView view;
        ASSERT_NO_FATAL_FAILURE(Show(view, mode, true));
        EXPECT_EQ(zctest::SmallButtons(&view), "");
    }
}

// The window in the theme's colours, its keyboard on the grey gradient in either theme.
TEST_F(AccessLevelViewTest, TheKeyboardLiesOnItsGreyGradientInEveryTheme) {
    zctest::TStyleScope style;
    // Both themes are loaded in turn into one style scope, each checked on a new view.
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(style.Load(file));
        TAccessLevelView view;
        ASSERT_NO_FATAL_FAILURE(Show(view, alem_ChangeMasterPassword, true));
        EXPECT_EQ(view.palette().color(QPalette::Window),
                  ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
        ASSERT_TRUE(view.TouchKeyboard());
        EXPECT_EQ(zctest::GreyKeypadGradientFault(view.TouchKeyboard()), "");
    }
}

TEST_F(AccessLevelViewTest, TheKeyboardTypesIntoTheFocusedField) {
    TAccessLevelView view;
    ASSERT_NO_FATAL_FAILURE(Show(view, alem_EnterMasterPassword, true));
    // With a master set and nothing typed, enter's OK starts disabled, as in the rules table.
    EXPECT_FALSE(view.EMPOK()->isEnabled());
    // The keys go to the focused field, here the entry field, giving "42".
    view.TouchKeyboard()->Press(QStringLiteral("4"));
    view.TouchKeyboard()->Press(QStringLiteral("2"));
    EXPECT_EQ(view.EMPPassword()->text(), QStringLiteral("42"));
}

TEST_F(AccessLevelViewTest, EmptyNewPasswordsWithTheRightCurrentOneRemoveTheMaster) {
    TAccessLevelView view;
    ASSERT_NO_FATAL_FAILURE(Show(view, alem_ChangeMasterPassword, false));
    EXPECT_FALSE(view.CMPOK()->isEnabled());
    // A wrong current password keeps OK disabled even with both new fields empty.
    view.CMPCurrentPassword()->setText(QStringLiteral("wrong"));
    EXPECT_FALSE(view.CMPOK()->isEnabled());
    // Blanks around the current password are trimmed, so " master " matches; empty new and confirm
    // then clear the master on OK.
    view.CMPCurrentPassword()->setText(QStringLiteral(" master "));
    EXPECT_TRUE(view.CMPOK()->isEnabled());
    QTest::mouseClick(view.CMPOK(), Qt::LeftButton);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(levels.MasterPassword(), QString());
}

TEST_F(AccessLevelViewTest, SetMasterPasswordHandsOverTheTrimmedNewOne) {
    // A fresh manager has no master, the case the set mode is for.
    TAccessLevelManager fresh;
    TAccessLevelView view;
    view.SetAccessLevelEditMode(alem_SetMasterPassword);
    view.SetAccessLevelManager(&fresh);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SMPNewPassword()->setText(QStringLiteral(" secret"));
    // With the confirmation still empty the texts differ; "secret " then trims to the same
    // "secret" and OK enables.
    EXPECT_FALSE(view.SMPOK()->isEnabled());
    view.SMPConfirmPassword()->setText(QStringLiteral("secret "));
    ASSERT_TRUE(view.SMPOK()->isEnabled());
    QTest::mouseClick(view.SMPOK(), Qt::LeftButton);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.MasterPassword(), QStringLiteral("secret"));
}

// OK is enabled for any text; text the manager does not know closes the dialog too, at end-user
// level.
TEST_F(AccessLevelViewTest, AnyPasswordClosesWithOKAndTheManagerDecidesTheLevel) {
    const struct {
        const char* Password;
        TAccessLevel Level;
    } cases[] = {
        {" TECH ", alvl_Technical}, // the manager ignores letter case
        {"nonsense", alvl_EndUser},
    };
    for (const auto& c : cases) {
        TAccessLevelView view;
        ASSERT_NO_FATAL_FAILURE(Show(view, alem_ChangeAccessLevel, false));
        view.CALPassword()->setText(QLatin1String(c.Password));
        ASSERT_TRUE(view.CALOK()->isEnabled());
        QTest::mouseClick(view.CALOK(), Qt::LeftButton);
        EXPECT_EQ(view.result(), QDialog::Accepted) << c.Password;
        EXPECT_EQ(levels.Level(), c.Level) << c.Password;
    }
}

// Entering the right master only checks it: accepting leaves the stored master as it was.
TEST_F(AccessLevelViewTest, EnterMasterPasswordChangesNothingAndCancelRejects) {
    {
        TAccessLevelView view;
        ASSERT_NO_FATAL_FAILURE(Show(view, alem_EnterMasterPassword, false));
        view.EMPPassword()->setText(QStringLiteral("master"));
        ASSERT_TRUE(view.EMPOK()->isEnabled());
        QTest::mouseClick(view.EMPOK(), Qt::LeftButton);
        EXPECT_EQ(view.result(), QDialog::Accepted);
        EXPECT_EQ(levels.MasterPassword(), QStringLiteral("master"));
    }
    TAccessLevelView view;
    ASSERT_NO_FATAL_FAILURE(Show(view, alem_ChangeMasterPassword, false));
    view.CMPCurrentPassword()->setText(QStringLiteral("master"));
    // Cancel rejects even with the right current password typed, and the master stays.
    QTest::mouseClick(view.CMPCancel(), Qt::LeftButton);
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_EQ(levels.MasterPassword(), QStringLiteral("master"));
}

// exec returns Rejected at once, with no input, when no manager is set or the mode is outside the
// known values, here 7; the stored master is left as it was.
TEST_F(AccessLevelViewTest, WithoutAManagerOrWithAnUnknownModeItClosesAtOnce) {
    {
        TAccessLevelView view;
        EXPECT_EQ(view.exec(), QDialog::Rejected);
    }
    TAccessLevelView view;
    view.SetAccessLevelManager(&levels);
    view.SetAccessLevelEditMode(TAccessLevelEditMode(7));
    EXPECT_EQ(view.exec(), QDialog::Rejected);
    EXPECT_EQ(levels.MasterPassword(), QStringLiteral("master"));
}

} // namespace
