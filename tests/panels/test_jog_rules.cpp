// The jog panel's rules without widgets: buttons to commands, step buttons to modes, the
// resolution check and its message, the enabling.

#include "osJogControlsFrame.h"

#include <gtest/gtest.h>

namespace {

// The 12 buttons come in pairs per axis, X through C, with the even index forward and the odd
// index backward.
TEST(JogRules, ButtonsGiveTheirAxisAndDirection) {
    struct Case {
        int button;
        TJogCommand command;
        const char* caption;
    };
    // clang-format off
    const Case cases[] = {
        {0, jgcmXFw, "X+"}, {1, jgcmXBw, "X-"}, {2, jgcmYFw, "Y+"},  {3, jgcmYBw, "Y-"},
        {4, jgcmZFw, "Z+"}, {5, jgcmZBw, "Z-"}, {6, jgcmAFw, "A+"},  {7, jgcmABw, "A-"},
        {8, jgcmBFw, "B+"}, {9, jgcmBBw, "B-"}, {10, jgcmCFw, "C+"}, {11, jgcmCBw, "C-"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(JogButtonCommand(c.button), c.command);
        EXPECT_EQ(JogButtonCaption(c.button), QLatin1StringView(c.caption));
        // The axis that the manager derives from a button's command matches the axis the panel
        // gives that button.
        EXPECT_EQ(TJogManager::JogCommandAxis(c.command), JogButtonAxis(c.button));
    }
    // An index outside 0 to 11 on either side gives no command.
    EXPECT_EQ(JogButtonCommand(12), jgcmNone);
    EXPECT_EQ(JogButtonCommand(-1), jgcmNone);
}

TEST(JogRules, StepButtonsChooseTheirModesAndNeverTheLargestStep) {
    // FREE, 0.1, 0.01, 0.001, CUSTOM; the step each stands for, in thousandths.
    const TJogSpaceMode modes[] = {jsmdDisabled, jsmdStepB, jsmdStepC, jsmdStepD, jsmdCustom};
    // FREE stands for no step. CUSTOM stands for the custom value passed in, here 7.
    const int32_t steps[] = {0, 100, 10, 1, 7};
    for (int i = 0; i < JogStepButtonCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(JogStepButtonMode(i), modes[i]);
        // Mode to button is the inverse of button to mode for all five step buttons.
        EXPECT_EQ(JogStepButtonOfMode(modes[i]), i);
        EXPECT_EQ(TJogManager::JogSpaceOfMode(JogStepButtonMode(i), 7), steps[i]);
    }
    // StepA is a mode that no step button represents, so it gets -1.
    EXPECT_EQ(JogStepButtonOfMode(jsmdStepA), -1);
}

// A step is allowed when it is at least the axis's minimum movement. FREE is always allowed, and
// so is a minimum of 0.
TEST(JogRules, AStepSmallerThanTheAxisResolutionIsRefused) {
    struct Case {
        const char* what;
        TJogSpaceMode mode;
        int32_t custom;
        int32_t minMovement;
        bool allowed;
    };
    // clang-format off
    const Case cases[] = {
        {"free jogging checks nothing",  jsmdDisabled, 0,    1000000, true},
        {"0.001 against 5",              jsmdStepD,    0,    5,       false},
        {"0.01 against 5",               jsmdStepC,    0,    5,       true},
        {"a step equal to the quantum",  jsmdStepC,    0,    10,      true},
        {"0.1 against 101",              jsmdStepB,    0,    101,     false},
        {"custom 0 against 1",           jsmdCustom,   0,    1,       false},
        {"custom 4 against 5",           jsmdCustom,   4,    5,       false},
        {"custom 5 against 5",           jsmdCustom,   5,    5,       true},
        {"an axis without quantum",      jsmdStepD,    0,    0,       true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JogStepResolutionAllowed(c.mode, c.custom, c.minMovement), c.allowed);
    }
}

TEST(JogRules, TheResolutionMessageListsEveryEnabledAxisInItsUnits) {
    TJogAxesData axes;
    axes.Enabled = {true, true, false, true, false, false};
    // Minimum movements are in thousandths: 5 is 0.005, 20 is 0.02 and 1500 is 1.5. Z is disabled,
    // so its line is left out.
    axes.MinMovement = {5, 20, 0, 1500, 0, 0};

    // Axis index 1 names Y in the first sentence.
    const TJogResolutionMessage mm = JogResolutionMessage(1, axes, unmdMM);
    EXPECT_EQ(mm.Title, QStringLiteral("NOT ENOUGHT AXIS RESOLUTION"));
    EXPECT_EQ(mm.Instruction, QStringLiteral("JOG MOVEMENT NOT POSSIBLE:"));
    // The content holds the two-character escape backslash-n, not a newline; the frame test
    // compares it through DialogDisplayText.
    EXPECT_EQ(mm.Content, QStringLiteral("The Minimum Y-Axis Movement is Less Than the Required JOG Movement."
                                         "\\n\\nAxes minimum movements:\\n"
                                         "\u00B7 X = 0.005\\n\u00B7 Y = 0.02\\n\u00B7 A = 1.5\\n"));

    // Lengths convert to inches with one decimal more; angles stay degrees. The unit
    // helper drops trailing zeros.
    const TJogResolutionMessage inch = JogResolutionMessage(0, axes, unmdINCH);
    EXPECT_TRUE(inch.Content.startsWith(QStringLiteral("The Minimum X-Axis")));
    EXPECT_TRUE(
        inch.Content.endsWith(QStringLiteral("\u00B7 X = 0.0002\\n\u00B7 Y = 0.0008\\n\u00B7 A = 1.5\\n")))
        << inch.Content.toStdString();
}

// A machine without A, B and C shows no keys for them, whatever the features say.
TEST(JogRules, OnlyTheMachinesAxesHaveKeys) {
    TJogPanelState state;
    // Jogging is offered on all six axes, so only the mask decides which keys exist.
    state.Features = TCNCAvailableFeatures{cncf_ExecuteJogX, cncf_ExecuteJogY, cncf_ExecuteJogZ,
                                           cncf_ExecuteJogA, cncf_ExecuteJogB, cncf_ExecuteJogC};
    const struct {
        int mask;
        std::array<bool, JogButtonCount> keys;
    } cases[] = {
        {0x07, {true, true, true, true, true, true, false, false, false, false, false, false}},
        {0x0B, {true, true, true, true, false, false, true, true, false, false, false, false}},
        {0x3F, {true, true, true, true, true, true, true, true, true, true, true, true}},
        {0x00, {}},
    };
    for (const auto& c : cases) {
        state.AxesEnabledMask = c.mask;
        const TJogPanelDisplay display = JogPanelDisplay(state);
        // Visibility and enabling both follow the mask here, because every feature is present.
        EXPECT_EQ(display.JogVisible, c.keys) << c.mask;
        EXPECT_EQ(display.JogEnabled, c.keys) << c.mask;
    }
}

TEST(JogRules, EnablingFollowsFeaturesFunctionStatesAndSettings) {
    TJogPanelState state;
    // Only X and C jog features, which gives buttons 0, 1, 10 and 11.
    state.Features = TCNCAvailableFeatures{cncf_ExecuteJogX, cncf_ExecuteJogC};
    state.JogSpaceMode = jsmdStepC;
    state.AxesEnabledMask = 0x3F;
    TJogPanelDisplay display = JogPanelDisplay(state);
    const std::array<bool, JogButtonCount> xAndC = {true,  true,  false, false, false, false,
                                                    false, false, false, false, true,  true};
    EXPECT_EQ(display.JogEnabled, xAndC);
    // There is no cncf_ProgramStop feature, so Stop is off.
    EXPECT_FALSE(display.Stop);
    // StepC, the 0.01 step, is step button 2. Only CUSTOM makes the field editable.
    EXPECT_EQ(display.ActiveStepButton, 2);
    EXPECT_FALSE(display.CustomStepEditable);

    struct Case {
        const char* what;
        bool functionActive;
        bool settingEnabled;
        bool enabled;
    };
    const Case cases[] = {
        {"active and enabled", true, true, true},
        {"not active", false, true, false},
        {"setting off", true, false, false},
    };
    // Each of these buttons needs both its function to be active and its setting to be on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TJogPanelState s;
        s.SpindlesActive = s.CoolersActive = s.JogModeActive = c.functionActive;
        s.SpindleCWEnabled = s.SpindleCCWEnabled = s.MistEnabled = s.FloodEnabled = s.JogModeEnabled =
            c.settingEnabled;
        const TJogPanelDisplay d = JogPanelDisplay(s);
        EXPECT_EQ(d.SpindleCW, c.enabled);
        EXPECT_EQ(d.SpindleCCW, c.enabled);
        EXPECT_EQ(d.Mist, c.enabled);
        EXPECT_EQ(d.Flood, c.enabled);
        EXPECT_EQ(d.JogMode, c.enabled);
    }

    // Each setting counts for its own button only.
    TJogPanelState cwOnly;
    cwOnly.SpindlesActive = cwOnly.CoolersActive = true;
    cwOnly.SpindleCWEnabled = cwOnly.FloodEnabled = true;
    cwOnly.Features = TCNCAvailableFeatures{cncf_ProgramStop};
    cwOnly.JogSpaceMode = jsmdCustom;
    display = JogPanelDisplay(cwOnly);
    EXPECT_TRUE(display.SpindleCW);
    EXPECT_FALSE(display.SpindleCCW);
    EXPECT_FALSE(display.Mist);
    EXPECT_TRUE(display.Flood);
    // Stop follows the cncf_ProgramStop feature, and CUSTOM is step button 4 and editable.
    EXPECT_TRUE(display.Stop);
    EXPECT_EQ(display.ActiveStepButton, 4);
    EXPECT_TRUE(display.CustomStepEditable);

    // The manager's own largest step is shown by no button.
    TJogPanelState stepA;
    stepA.JogSpaceMode = jsmdStepA;
    // A state with only StepA set shows no step button as active.
    EXPECT_EQ(JogPanelDisplay(stepA).ActiveStepButton, -1);
}

} // namespace
