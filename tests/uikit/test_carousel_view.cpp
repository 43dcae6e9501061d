// The busy view offscreen: its animation on the program clock, the ABORT button's
// width from its translated caption, the phase line emptied on hiding, and the abort
// reaching the view's owner.

#include "ZcMoCatalog.h"
#include "ZcTestEnv.h"

#include "osCarouselView.h"
#include "osClock.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace {

// Each test runs on the manual program clock, so frames follow AdvanceManualClock rather than real
// time. TearDown brings back English and the real clock even after a failed test.
class CarouselViewTest : public ::testing::Test {
protected:
    void SetUp() override { UseManualClock(); }
    void TearDown() override {
        SetTranslationLanguage(QStringLiteral("en"));
        UseRealClock();
    }
    // Grabs what the animation box paints now, so frames can be compared as images.
    QImage Box(TCarouselView& view) { return view.AnimationBox()->grab().toImage(); }
};

} // namespace

TEST_F(CarouselViewTest, SixteenFramesOfAHundredMillisecondsFromTheFirstAtEachShowing) {
    TCarouselView view;
    // -1 means no frame, because the view has not been shown.
    EXPECT_EQ(view.AnimationStep(), -1);
    EXPECT_FALSE(view.UpdateTimer()->isActive());
    EXPECT_EQ(view.UpdateTimer()->interval(), 100);

    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        // A showing starts from the first frame, wherever the last one stopped.
        AdvanceManualClock(1234);
        view.show();
        EXPECT_TRUE(view.UpdateTimer()->isActive());
        EXPECT_EQ(view.AnimationStep(), 0);
        for (int tick = 1; tick <= 40; ++tick) {
            AdvanceManualClock(50);
            // Calls the timer slot directly instead of waiting for the real timer. At tick 3 the
            // clock is 150 ms past the showing, so the frame is 150 / 100 = 1. At tick 32, 1600 ms
            // in, frame 16 wraps to 0.
            view.UpdateTimerTimer();
            // Each frame holds for 100 ms, then the next; after the sixteenth the first.
            EXPECT_EQ(view.AnimationStep(), (tick / 2) % 16) << "at " << tick * 50 << " ms";
        }
        view.hide();
        EXPECT_FALSE(view.UpdateTimer()->isActive());
    }
    // Not shown: no frame.
    view.UpdateTimerTimer();
    // After hiding, calling the slot still leaves no frame.
    EXPECT_EQ(view.AnimationStep(), -1);
}

// Expects sixteen 68 by 68 frames, told apart by their raw bytes. A shown view must paint frame k
// after k steps of 100 ms and return to the first frame after sixteen.
TEST_F(CarouselViewTest, TheBoxPaintsTheCurrentFrameOfSixteenDifferentOnes) {
    const std::vector<QImage>& frames = TCarouselView::AnimationFrames();
    ASSERT_EQ(frames.size(), 16u);
    std::set<QByteArray> distinct;
    for (const QImage& f : frames) {
        EXPECT_EQ(f.size(), QSize(68, 68));
        distinct.insert(QByteArray(reinterpret_cast<const char*>(f.constBits()), f.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 16u);

    TCarouselView view;
    view.show();
    std::vector<QImage> painted;
    for (int step = 0; step < 17; ++step) {
        painted.push_back(Box(view));
        AdvanceManualClock(100);
        view.UpdateTimerTimer();
    }
    EXPECT_NE(painted[0], painted[1]);
    EXPECT_NE(painted[7], painted[8]);
    // Seventeen grabs in all: index 16 is 1600 ms in, which is frame 16 % 16 = 0.
    EXPECT_EQ(painted[0], painted[16]);
}

// AbortButtonWidth is the caption width plus 96, with a floor of 120. At 24 the sum first reaches
// 120, and a width of 60 gives 156.
TEST_F(CarouselViewTest, TheAbortButtonIsItsCaptionPlus96OrAtLeast120PixelsAndCentred) {
    EXPECT_EQ(TCarouselView::AbortButtonWidth(0), 120);
    EXPECT_EQ(TCarouselView::AbortButtonWidth(23), 120);
    EXPECT_EQ(TCarouselView::AbortButtonWidth(24), 120);
    EXPECT_EQ(TCarouselView::AbortButtonWidth(60), 156);

    struct Case {
        const char* language;
        QByteArray caption;
        bool narrow;
    };
    // A one-letter caption under a made-up language code tests the floor, and the long Italian
    // caption tests the sum.
    const Case cases[] = {
        {"xx", "I", true},
        {"it", "INTERROMPERE LA COMPILAZIONE", false},
    };
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        zctest::WriteMoCatalog(
            folder, QLatin1String(c.language),
            zctest::BuildMoCatalog(
                {{QByteArray(), "Content-Type: text/plain; charset=UTF-8\n"}, {"ABORT", c.caption}}));
        SetTranslationLocaleFolder(folder);
        // Made before the language changes: the showing translates again.
        TCarouselView view;
        ASSERT_TRUE(SetTranslationLanguage(QLatin1String(c.language)));
        view.show();
        QPushButton* button = view.AbortButton();
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        // Measured with the button's own font, the width the rule is checked against.
        const int captionWidth = QFontMetrics(button->font()).horizontalAdvance(button->text());
        EXPECT_EQ(captionWidth < 24, c.narrow) << captionWidth;
        // narrow only picks the expected branch. The EXPECT above checks that the caption really
        // falls on that side of 24.
        EXPECT_EQ(button->width(), c.narrow ? 120 : captionWidth + 96);
        const QPoint left = button->mapTo(&view, QPoint(0, 0));
        // Centred horizontally to within one pixel, with its top at 188 in the view.
        EXPECT_NEAR(left.x() + button->width() / 2.0, view.width() / 2.0, 1.0);
        EXPECT_EQ(left.y(), 188);
        // A finger presses it, as the other dialogs' buttons.
        EXPECT_EQ(button->height(), kTouchButtonHeight);
    }
}

// Hiding clears the phase line but keeps the title, and showing again does not bring the phase
// back.
TEST_F(CarouselViewTest, HidingEmptiesThePhaseLine) {
    TCarouselView view;
    view.show();
    view.TitleLabel()->setText(QStringLiteral("Compiling G-Code"));
    view.PhaseLabel()->setText(QStringLiteral("Saving g-code file..."));
    view.hide();
    EXPECT_TRUE(view.PhaseLabel()->text().isEmpty());
    EXPECT_EQ(view.TitleLabel()->text(), QStringLiteral("Compiling G-Code"));
    view.show();
    EXPECT_TRUE(view.PhaseLabel()->text().isEmpty());
}

TEST_F(CarouselViewTest, AbortButtonRunsTheAbortHook) {
    TCarouselView view;
    view.show();
    // Without a hook the button does nothing.
    view.AbortButton()->click();
    int aborts = 0;
    view.SetOnAbort([&] { ++aborts; });
    // Setting the hook does not call it, and each later click calls it once.
    EXPECT_EQ(aborts, 0);
    view.AbortButton()->click();
    EXPECT_EQ(aborts, 1);
}
