/*
 * Checks the checkbox frame and the radio button frame built on it by driving a fresh frame per
 * case and reading back its checked state, its OnClick calls and the SVG text its image shows. Tap
 * sends a synthetic press and release to one child, either the label or the icon, as a finger
 * would. Icon texts come from a repository made at the start of each test, and one test empties
 * its collection to show that lookups match letter case exactly. A last check pins the layout: a
 * square icon at the left and the label filling the rest.
 */
#include "osCheckboxFrame.h"
#include "osRadioButtonFrame.h"

#include "osSVGImagesRepository.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <functional>
#include <vector>

namespace {

// The press carries LeftButton as the held button, and the release carries NoButton because
// nothing is held once it is let go; sendEvent delivers both before Tap returns, so the frame's
// state can be read at once.
void Tap(QWidget* Widget) {
    const QPointF p(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, p, Widget->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, Widget->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Widget, &release);
}

// The cases imply that only a real change of state calls OnClick: setting true twice gives one
// click, and setting false on a new, unchecked frame gives none.
TEST(CheckboxFrame, ChecksAndReportsClicks) {
    TSVGImagesRepository repository;
    const QString on = GetSVGTextByName("checkbox-on");
    const QString off = GetSVGTextByName("checkbox-off");
    ASSERT_FALSE(on.isEmpty());
    // Without distinct texts the icon check below could not tell the two states apart.
    ASSERT_NE(on, off);
    struct TCase {
        const char* Name;
        std::function<void(TCheckboxFrame&)> Act;
        bool Checked;
        int Clicks;
    };
    // clang-format off
    const std::vector<TCase> cases = {
        {"nothing done",                     [](TCheckboxFrame&) {},                                             false, 0},
        {"Checked set to its value",         [](TCheckboxFrame& f) { f.SetChecked(false); },                    false, 0},
        {"Checked set",                      [](TCheckboxFrame& f) { f.SetChecked(true); f.SetChecked(true); }, true,  1},
        {"Checked set and cleared",          [](TCheckboxFrame& f) { f.SetChecked(true); f.SetChecked(false); }, false, 2},
        {"label tapped",                     [](TCheckboxFrame& f) { Tap(f.Text()); },                          true,  1},
        {"icon tapped twice",                [](TCheckboxFrame& f) { Tap(f.Image()); Tap(f.Image()); },         false, 2},
        {"disabled frame tapped",            [](TCheckboxFrame& f) { f.setEnabled(false); Tap(f.Text()); Tap(f.Image()); },
                                                                                                                 false, 0},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own frame so no checked state or handler leaks into the next.
        TCheckboxFrame frame;
        int clicks = 0;
        // The handler captures frame and clicks by reference; both live until the end of this
        // iteration, which is longer than the handler is called.
        frame.OnClick = [&](TCheckboxFrame* Sender) {
            EXPECT_EQ(Sender, &frame);
            ++clicks;
        };
        c.Act(frame);
        EXPECT_EQ(frame.Checked(), c.Checked);
        EXPECT_EQ(clicks, c.Clicks);
        // The shown icon must follow Checked in every case, including the disabled one that stays
        // off.
        EXPECT_EQ(frame.Image()->SVGText(), c.Checked ? on : off);
    }
}

// Icon names are matched with their letter case; a missing icon leaves the image empty.
TEST(CheckboxFrame, IconsAreLookedUpWithExactCase) {
    TSVGImagesRepository repository;
    TSVGIconImageCollection& icons = repository.SVGImages;
    // The wrong-case "Checkbox-On" is added before the right one, so a case-blind lookup would
    // return its text.
    icons.Clear();
    icons.Add("Checkbox-On", "<svg>wrong case on</svg>");
    icons.Add("checkbox-off", "<svg>off</svg>");
    icons.Add("checkbox-on", "<svg>on</svg>");

    TCheckboxFrame frame;
    EXPECT_EQ(frame.Image()->SVGText(), "<svg>off</svg>");
    frame.SetChecked(true);
    EXPECT_EQ(frame.Image()->SVGText(), "<svg>on</svg>");

    // With only "CHECKBOX-OFF" left, unchecking finds no exact "checkbox-off" and the image text
    // becomes empty.
    icons.Clear();
    icons.Add("CHECKBOX-OFF", "<svg>wrong case off</svg>");
    frame.SetChecked(false);
    EXPECT_EQ(frame.Image()->SVGText(), QString());
}

TEST(CheckboxFrame, IconOnTheLeftAndTheLabelBeside) {
    TCheckboxFrame frame;
    frame.resize(240, 27);
    frame.show();
    // A frame 240 by 27 gives an icon 27 by 27 at x 0 and a label from x 27, 240 - 27 = 213 wide.
    EXPECT_EQ(frame.Image()->geometry(), QRect(0, 0, 27, 27));
    EXPECT_EQ(frame.Text()->geometry(), QRect(27, 0, 213, 27));
    EXPECT_EQ(frame.Text()->contentsMargins().left(), 8);
}

} // namespace

// The radio button is the same frame with its own icons.
TEST(RadioButtonFrame, ShowsTheRadioIconsAndTogglesOnATap) {
    TSVGImagesRepository repository;
    const QString on = GetSVGTextByName("radiobutton-on");
    const QString off = GetSVGTextByName("radiobutton-off");
    ASSERT_FALSE(on.isEmpty());
    ASSERT_NE(on, off);
    TRadioButtonFrame frame;
    int clicks = 0;
    // OnClick takes a TCheckboxFrame pointer here too, since the radio frame reuses the same
    // handler type.
    frame.OnClick = [&](TCheckboxFrame*) { ++clicks; };
    EXPECT_EQ(frame.Image()->SVGText(), off);
    Tap(frame.Text());
    EXPECT_TRUE(frame.Checked());
    EXPECT_EQ(frame.Image()->SVGText(), on);
    frame.SetChecked(false);
    EXPECT_EQ(frame.Image()->SVGText(), off);
    // Two clicks: one from the tap that checks it, one from SetChecked(false) that unchecks it.
    EXPECT_EQ(clicks, 2);
}
