/*
 * Tests the on-screen numeric keypad that edits a target line edit. Keys insert at the cursor or
 * replace the selection, Back and Clear edit the text, OK and Cancel finish or undo the edit, and
 * the keypad can follow the focus inside a given area. Keys never take the focus, so the edit
 * keeps its cursor and selection while keys are pressed. A last test applies a key style and reads
 * the painted fill in each key state.
 */
#include "osNumericKeypad.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(NumericKeypad, KeysEditTheTarget) {
    TNumericKeypad keypad;
    QLineEdit edit;
    edit.setText(QStringLiteral("10.0"));
    keypad.SetTarget(&edit);
    struct Step {
        const char* key;
        const char* text;
    } steps[] = {
        {"1", "10.01"}, {"Back", "10.0"}, {"Back", "10."}, {"-", "10.-"},  {"Clear", ""},
        {"2", "2"},     {".", "2."},      {"5", "2.5"},    {"Back", "2."}, {"0", "2.0"},
    };
    // setText leaves the cursor at the end, so each key edits the tail: "10.0" plus 1 gives
    // "10.01", and Back removes one character. The keypad inserts "-" where the cursor is instead
    // of negating the number.
    for (const Step& s : steps) {
        keypad.Press(QString::fromLatin1(s.key));
        EXPECT_EQ(edit.text(), QString::fromLatin1(s.text)) << "after " << s.key;
    }
    // Inserted at the cursor, replacing a selection.
    edit.setText(QStringLiteral("1234"));
    // Selects two characters from index 1, the "23" of "1234", which the 9 replaces to give "194".
    edit.setSelection(1, 2);
    keypad.Press(QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("194"));
    // Every key, OK and Cancel included, must refuse the focus; otherwise a press would pull the
    // focus away from the target edit.
    for (const char* caption : {"0", "9", ".", "-", "Back", "Clear", "OK", "Cancel"})
        EXPECT_EQ(keypad.Key(QString::fromLatin1(caption))->focusPolicy(), Qt::NoFocus) << caption;
}

TEST(NumericKeypad, OkFinishesTheEditAndCancelRestoresIt) {
    TNumericKeypad keypad;
    QLineEdit edit;
    // The validator's range accepts 80, so the text OK finishes with is acceptable input.
    edit.setValidator(new QIntValidator(0, 65535, &edit));
    edit.setText(QStringLiteral("5001"));
    int finished = 0;
    QLineEdit* accepted = nullptr;
    QLineEdit* cancelled = nullptr;
    QObject::connect(&edit, &QLineEdit::editingFinished, [&] { ++finished; });
    QObject::connect(&keypad, &TNumericKeypad::Accepted, [&](QLineEdit* e) { accepted = e; });
    QObject::connect(&keypad, &TNumericKeypad::Cancelled, [&](QLineEdit* e) { cancelled = e; });
    // The text the edit holds when it becomes the target, 5001 here, is what Cancel brings back.
    keypad.SetTarget(&edit);

    keypad.Press(QStringLiteral("Clear"));
    keypad.Press(QStringLiteral("8"));
    keypad.Press(QStringLiteral("0"));
    keypad.Press(QStringLiteral("Cancel"));
    EXPECT_EQ(edit.text(), QStringLiteral("5001"));
    EXPECT_EQ(cancelled, &edit);
    EXPECT_EQ(finished, 0);

    keypad.Press(QStringLiteral("Clear"));
    keypad.Press(QStringLiteral("8"));
    keypad.Press(QStringLiteral("0"));
    keypad.Press(QStringLiteral("OK"));
    EXPECT_EQ(accepted, &edit);
    // OK reports the edit through Accepted and finishes the edit exactly once.
    EXPECT_EQ(finished, 1);
    // After OK the accepted text is what Cancel brings back.
    keypad.Press(QStringLiteral("1"));
    keypad.Press(QStringLiteral("Cancel"));
    EXPECT_EQ(edit.text(), QStringLiteral("80"));
}

TEST(NumericKeypad, ReadOnlyOrMissingTargetIgnored) {
    TNumericKeypad keypad;
    keypad.Press(QStringLiteral("1")); // no target: nothing happens
    QLineEdit edit;
    edit.setText(QStringLiteral("7"));
    edit.setReadOnly(true);
    keypad.SetTarget(&edit);
    // A read-only target takes neither inserted digits nor Clear.
    keypad.Press(QStringLiteral("1"));
    keypad.Press(QStringLiteral("Clear"));
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    {
        QLineEdit gone;
        keypad.SetTarget(&gone);
    }
    // Destroying the target clears it, so the press below has no edit to touch.
    EXPECT_EQ(keypad.Target(), nullptr);
    keypad.Press(QStringLiteral("5"));
}

TEST(NumericKeypad, FollowsTheFocusInsideItsArea) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new QWidget(&window);
    auto* areaLayout = new QVBoxLayout(area);
    auto* first = new QLineEdit(area);
    auto* second = new QLineEdit(area);
    areaLayout->addWidget(first);
    areaLayout->addWidget(second);
    auto* outside = new QLineEdit(&window);
    auto* keypad = new TNumericKeypad(&window);
    layout->addWidget(area);
    layout->addWidget(outside);
    layout->addWidget(keypad);
    // Only focus changes inside area retarget the keypad.
    keypad->FollowFocusIn(area);
    window.show();
    window.activateWindow();
    // Widgets take the keyboard focus only in the active window, so the window is made active
    // before any setFocus.
    QApplication::setActiveWindow(&window);

    second->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(keypad->Target(), second);
    keypad->Press(QStringLiteral("4"));
    EXPECT_EQ(second->text(), QStringLiteral("4"));
    EXPECT_EQ(QApplication::focusWidget(), second); // the key did not take the focus

    outside->setFocus();
    QApplication::processEvents();
    // When the focus leaves the area for a widget outside it, the keypad keeps its last target
    // from inside.
    EXPECT_EQ(keypad->Target(), second);
    first->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(keypad->Target(), first);
}

TEST(NumericKeypad, KeysTakeTheColoursOfTheirStateOnceStyled) {
    TNumericKeypad keypad;
    keypad.resize(320, 260);
    keypad.show();
    QAbstractButton* key = keypad.Key(QStringLiteral("5"));
    // Grabs the key afresh on each call so the sample reflects its current state, and reads at
    // half the width and a quarter of the height plus 4 pixels.
    auto centre = [&] { return key->grab().toImage().pixelColor(key->width() / 2, 4 + key->height() / 4); };
    const QColor unstyled = centre();

    // The first two colours of a state take its fill, the next two are the same fixed greys for
    // every state, and the last is the text colour.
    auto state = [](QRgb fill, QRgb text) {
        return TNumericKeypadKeyColors{QColor(fill), QColor(fill), QColor(0x101010), QColor(0x202020),
                                       QColor(text)};
    };
    TNumericKeypadStyle style;
    style.Normal = state(0x336699, 0xFFFFFF);
    style.Pressed = state(0xCC3300, 0x000000);
    style.Disabled = state(0x777777, 0x444444);
    style.Rounding = 6;
    keypad.SetKeyStyle(style);
    ASSERT_NE(keypad.KeyStyle(), nullptr);
    EXPECT_EQ(keypad.KeyStyle()->Rounding, 6);

    struct Case {
        const char* state;
        bool down;
        bool enabled;
        QColor fill;
    } cases[] = {
        {"normal", false, true, style.Normal.Fill},
        {"pressed", true, true, style.Pressed.Fill},
        {"disabled", false, false, style.Disabled.Fill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        key->setDown(c.down);
        key->setEnabled(c.enabled);
        EXPECT_EQ(centre(), c.fill);
    }
    // Confirms that the style changed the painting, since the unstyled key's colour differs from
    // the normal fill.
    EXPECT_NE(unstyled, style.Normal.Fill);
    // The corner outside the rounding is not painted with the fill.
    key->setDown(false);
    key->setEnabled(true);
    // With a rounding of 6, the corner pixel falls outside the rounded key, so it shows something
    // other than the fill.
    EXPECT_NE(key->grab().toImage().pixelColor(0, 0), style.Normal.Fill);
}
