// The About window: the version line, which picture it shows (ours, the machine
// builder's when its size is acceptable, a plain area when switched off) and when the
// features scroll.

#include "osAboutView.h"
#include "osSelfScrolling.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"

#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// The interface level stays 12 in all three cases, also for the "%s%d" version, so it does not
// come from the passed version text; "(Pre-release)" appears before the dash only when the flag is
// true.
TEST(AboutText, VersionLineWithWordSizeAndInterfaceLevel) {
    EXPECT_EQ(AboutVersionText(QStringLiteral("1.12.0.0"), false, 64),
              QStringLiteral("Version 1.12.0.0 [64 Bit] - Interface Level 12"));
    EXPECT_EQ(AboutVersionText(QStringLiteral("1.12.0.0"), true, 32),
              QStringLiteral("Version 1.12.0.0 [32 Bit] (Pre-release) - Interface Level 12"));
    // A version text is never taken for a place holder.
    EXPECT_EQ(AboutVersionText(QStringLiteral("%s%d"), false, 64),
              QStringLiteral("Version %s%d [64 Bit] - Interface Level 12"));
}

TEST(AboutText, FeaturesAsWritten) {
    // Checked by substring only: the heading, the grey, the font name, and each feature line
    // wrapped in its own indented div.
    const QString html = AboutCreditsHtml();
    EXPECT_TRUE(html.contains(QLatin1String("<b>Features</b>")));
    // The features' grey, lighter by what it takes to read on the window's grey.
    EXPECT_TRUE(html.contains(QLatin1String("color:#a6aaac")));
    EXPECT_TRUE(html.contains(QLatin1String("Tahoma")));
    for (const char* line :
         {"Multi-Axis Continous RTCP Machining", "Look Ahead of 2000 Blocks", "Bezier Fitting",
          "Jerk Control", "Ethernet Connection", "Modbus and EtherCAT BUS", "Axis STEP Output up to 2MHz",
          "OVRs with MPGs or Potentiometers", "CE Marking and reference standards", "Ready for Industry 4.0"})
        EXPECT_TRUE(
            html.contains(QStringLiteral("<div style=\"margin-left:4px\">%1</div>").arg(QLatin1String(line))))
            << line;
}

// Both sides must lie in 1 to 800: 800x800 passes, 801 on either side fails, 1024x600 fails by its
// width, and a zero or negative side fails.
TEST(AboutText, PictureSidesFromOneTo800) {
    const struct {
        QSize Size;
        bool Accepted;
    } cases[] = {
        {{1, 1}, true},      {{800, 800}, true},  {{640, 200}, true}, {{1024, 600}, false},
        {{801, 100}, false}, {{100, 801}, false}, {{0, 100}, false},  {{-1, -1}, false},
    };
    // The streamed size names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(AboutPictureSizeAccepted(c.Size), c.Accepted) << c.Size.width() << " x " << c.Size.height();
}

class AboutViewTest : public ::testing::Test {
protected:
    // HideAboutView is a global switch; clearing it here keeps the hidden-picture test from
    // reaching later tests, also when it stops on a failed assertion.
    void TearDown() override { CommandLineSwitches.HideAboutView = false; }
    // A customize folder with an "about.png" of that size (none when Size is empty).
    QString Customize(const QSize& Size) {
        // The size goes into the folder name, so each case has its own folder; Customize({})
        // passes QSize(), which is -1 by -1, giving "customize-1x-1".
        const QString folder =
            zctest::MakeSubDir(QStringLiteral("customize%1x%2").arg(Size.width()).arg(Size.height())) +
            QLatin1Char('/');
        // isEmpty is true when either side is zero or less, so the default size writes no
        // about.png and the view falls back to its own picture.
        if (!Size.isEmpty()) {
            QImage image(Size, QImage::Format_RGB32);
            // One known colour lets the 800x800 test tell that the shown pixel came from this
            // file.
            image.fill(QColor(10, 200, 30));
            EXPECT_TRUE(image.save(folder + QStringLiteral("about.png")));
        }
        return folder;
    }
    // Shown (not modally): the credits decide at show.
    static void Show(TAboutView& View) {
        // show rather than exec, which would block; waiting for exposure lets the show-time
        // choices about credits run before the checks.
        View.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
    }
    TSVGImagesRepository repository;
};

TEST_F(AboutViewTest, A1024x600PictureIsRefusedAndNeitherPictureNorCreditsShow) {
    TAboutView view(Customize({1024, 600}));
    ASSERT_NO_FATAL_FAILURE(Show(view));
    EXPECT_TRUE(view.Picture().isNull());
    EXPECT_FALSE(view.HasDefaultAboutInfo());
    // A refused picture collapses the image to height 0 and moves the info panel up to y 0, with
    // the version line still visible.
    EXPECT_EQ(view.AboutImage()->height(), 0);
    EXPECT_FALSE(view.HTMLCredit()->isVisible());
    EXPECT_FALSE(view.ScrollTimer()->isActive());
    EXPECT_EQ(view.InfoPanel()->y(), 0);
    EXPECT_TRUE(view.VersionLabel()->isVisible());
}

TEST_F(AboutViewTest, An800x800PictureIsShownWithoutCredits) {
    TAboutView view(Customize({800, 800}));
    ASSERT_NO_FATAL_FAILURE(Show(view));
    ASSERT_FALSE(view.Picture().isNull());
    EXPECT_EQ(view.Picture().size(), QSize(800, 800));
    EXPECT_EQ(view.Picture().pixelColor(400, 400), QColor(10, 200, 30));
    // The picture sets the layout: image at the origin at full size, info panel directly below at
    // y 800 with the same width, window height 800 plus the panel's height.
    EXPECT_EQ(view.AboutImage()->geometry(), QRect(0, 0, 800, 800));
    EXPECT_EQ(view.InfoPanel()->geometry().topLeft(), QPoint(0, 800));
    EXPECT_EQ(view.InfoPanel()->width(), 800);
    EXPECT_EQ(view.width(), 800);
    EXPECT_EQ(view.height(), 800 + view.InfoPanel()->height());
    EXPECT_FALSE(view.HasDefaultAboutInfo());
    EXPECT_FALSE(view.HTMLCredit()->isVisible());
}

TEST_F(AboutViewTest, OurPictureComesWithScrollingLoopingCredits) {
    TAboutView view(Customize({}));
    ASSERT_NO_FATAL_FAILURE(Show(view));
    EXPECT_TRUE(view.HasDefaultAboutInfo());
    ASSERT_FALSE(view.Picture().isNull());
    EXPECT_EQ(view.Picture().size(),
              QSize(TAboutView::DefaultPictureWidth, TAboutView::DefaultPictureHeight));
    // The banner is drawn on it: not one plain colour.
    const QImage& p = view.Picture();
    // Centre and corner pixels differ, which a single fill colour could not give.
    EXPECT_NE(p.pixelColor(p.width() / 2, p.height() / 2), p.pixelColor(0, 0));
    EXPECT_TRUE(view.HTMLCredit()->isVisible());
    EXPECT_TRUE(view.ScrollTimer()->isActive());
    // No scroll bar: the area says it moves its content itself.
    EXPECT_TRUE(ScrollsByItself(view.HTMLCredit(), Qt::Vertical));
    EXPECT_FALSE(ScrollsByItself(view.HTMLCredit(), Qt::Horizontal));
    QScrollBar* bar = view.HTMLCredit()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the features are longer than their window";
    EXPECT_EQ(bar->value(), 0);
    // Each ScrollCredits moves the bar one step, 0 to 1; from the maximum the next step wraps to
    // 0.
    view.ScrollCredits();
    EXPECT_EQ(bar->value(), 1);
    bar->setValue(bar->maximum());
    view.ScrollCredits();
    EXPECT_EQ(bar->value(), 0) << "it loops";
    EXPECT_TRUE(view.VersionLabel()->text().contains(QLatin1String(ZC_PROGRAM_VERSION)));
    // The 64-bit text is checked only when pointers are 8 bytes; a 32-bit build skips it.
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(view.VersionLabel()->text().contains(QLatin1String("[64 Bit]")));
    }
}

TEST_F(AboutViewTest, HiddenPictureIsAPlainGreyAreaWithoutCredits) {
    // Set before the view is built and shown; TearDown clears it.
    CommandLineSwitches.HideAboutView = true;
    TAboutView view(Customize({200, 100}));
    ASSERT_NO_FATAL_FAILURE(Show(view));
    ASSERT_FALSE(view.Picture().isNull());
    // The picture is one grey at corner and centre even though a 200x100 about.png exists in the
    // folder.
    EXPECT_EQ(view.Picture().pixelColor(0, 0), QColor(60, 63, 65));
    EXPECT_EQ(view.Picture().pixelColor(view.Picture().width() / 2, view.Picture().height() / 2),
              QColor(60, 63, 65));
    EXPECT_FALSE(view.HasDefaultAboutInfo());
    EXPECT_FALSE(view.HTMLCredit()->isVisible());
    EXPECT_TRUE(view.VersionLabel()->isVisible());
}

TEST_F(AboutViewTest, AKeyOrAMouseReleaseAnywhereCloses) {
    // Case 0 presses Space on the dialog, case 1 clicks the version label, a child, to show a
    // release anywhere closes it.
    for (int how = 0; how < 2; ++how) {
        TAboutView view(Customize({}));
        // singleShot(0) queues the input so it runs inside exec's event loop after the dialog has
        // shown; sent before exec it would reach a hidden window.
        QTimer::singleShot(0, &view, [&] {
            if (how == 0)
                QTest::keyClick(&view, Qt::Key_Space);
            else
                QTest::mouseClick(view.VersionLabel(), Qt::LeftButton);
        });
        // Either input ends exec with Rejected and hides the window.
        EXPECT_EQ(view.exec(), QDialog::Rejected) << how;
        EXPECT_FALSE(view.isVisible());
    }
}

} // namespace
