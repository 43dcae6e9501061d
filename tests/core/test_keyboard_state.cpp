#include "osKeyboardState.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Tests decide whether Esc is held; without a seam, a platform without an X server
// answers "not held".
TEST(KeyboardState, SeamAnswersAndClearingRestoresThePlatform) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    int asked = 0;
    SetEscapeKeyHeldSeam([&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(EscapeKeyHeld());
    EXPECT_EQ(asked, 1);
    SetEscapeKeyHeldSeam({});
    EXPECT_FALSE(EscapeKeyHeld());
    EXPECT_EQ(asked, 1);
}
