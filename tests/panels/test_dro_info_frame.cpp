// The info block's widgets over inputs of the test's own: the tool line as HTML, the
// feed and speed with their ghosts, and the text colour by state.

#include "osDROInfoFrame.h"

#include "ZcFakeMachineControl.h"

#include "osKavroDataMonitor.h"
#include "osUIStyleManager.h"

#include <gtest/gtest.h>
#include <QLabel>

namespace {

class DROInfoFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Moves the global style out so the test's colours apply only here; TearDown moves it
        // back, so every later test sees the original style.
        savedStyle = std::move(UIStyleManager);
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        UIStyleManager->AxisFontDisabledColor = 0x808080;
        UIStyleManager->AxisFontSimulatorColor = 0x00FFFF; // yellow (BGR)
        UIStyleManager->AxisFontHomingDoneColor = 0x00FF00;
    }
    void TearDown() override { UIStyleManager = std::move(savedStyle); }
    std::unique_ptr<TUIStyleManager> savedStyle;
    TFakeMachineControl control;
    TDROInfoInputs in;
};

} // namespace

TEST_F(DROInfoFrameTest, ToolLineFeedAndSpeed) {
    in.State = smIdle;
    in.ToolIDInUse = 5;
    in.ToolOffsetX = 12500;
    in.FeedReference = 1200;
    in.SpeedActual = 18000;
    TDROInfoFrame frame(nullptr, control);
    // The reader returns a copy of the fixture's inputs on each call, so changing `in` between
    // calls to UpdateObjects changes what the next update shows.
    frame.SetInputsReader([this] { return in; });
    frame.UpdateObjects();
    EXPECT_EQ(frame.ToolInfoLabel()->text(),
              QStringLiteral("<FONT color=\"#00FF00\">T5 - <B>X:12.5</B> Y:0 Z:0</FONT>"));
    EXPECT_EQ(frame.ReferenceFeedLabel()->text(), QStringLiteral("1200"));
    // The ghost width is 12 places by default: "1200" takes 4 of them as blanks and the other 8
    // are zeros.
    EXPECT_EQ(frame.ReferenceFeedGhostLabel()->text(), QStringLiteral("00000000    "));
    EXPECT_EQ(frame.ActualSpeedLabel()->text(), QStringLiteral("18000"));
    EXPECT_EQ(frame.ActualSpeedLabel()->palette().color(QPalette::WindowText), QColor(0, 255, 0));

    // The simulator's colour, and the customised speed.
    in.State = smSimulator;
    // With both flags on, the customised text turns 18000 into 180.00, two decimals.
    in.ActualSpeed = {true, true, 1, 0, 2};
    frame.UpdateObjects();
    // The simulator colour 0x00FFFF is stored blue-green-red, so the HTML and the palette both
    // read it as full red and green: #FFFF00.
    EXPECT_TRUE(frame.ToolInfoLabel()->text().startsWith(QStringLiteral("<FONT color=\"#FFFF00\">")));
    EXPECT_EQ(frame.ActualSpeedLabel()->text(), QStringLiteral("180.00"));
    EXPECT_EQ(frame.ActualSpeedLabel()->palette().color(QPalette::WindowText), QColor(255, 255, 0));

    // Homing empties the tool line only.
    in.State = smHoming;
    frame.UpdateObjects();
    EXPECT_TRUE(frame.ToolInfoLabel()->text().isEmpty());
    EXPECT_EQ(frame.ReferenceFeedLabel()->text(), QStringLiteral("1200"));

    // With 6 digits the ghost of "1200" is 6 - 4 = 2 zeros followed by 4 blanks.
    frame.SetPositionDigits(6);
    frame.UpdateObjects();
    EXPECT_EQ(frame.ReferenceFeedGhostLabel()->text(), QStringLiteral("00    "));
}
