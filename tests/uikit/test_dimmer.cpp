// The application darkens behind modal windows: an overlay of alpha 160 over every
// other visible window, for as long as any modal window is open.

#include "osApplicationDimmer.h"
#include "osDialogUtils.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>

namespace {

// Distinct channels make the darkening of each visible; the probe lies inside the main window's
// body.
const QColor MainColor(200, 100, 50);
const QPoint Probe(20, 20);

// The main colour seen through an overlay: every channel times (255 - 160) / 255.
QColor DimmedMainColor() {
    // Integer arithmetic with alpha 160: 200 * 95 / 255 = 74, 100 * 95 / 255 = 37 and 50 * 95 /
    // 255 = 18.
    auto dim = [](int c) { return c * (255 - ApplicationDimmerAlpha) / 255; };
    return QColor(dim(MainColor.red()), dim(MainColor.green()), dim(MainColor.blue()));
}

// A tolerance of one per channel absorbs rounding in blending.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1;
}

// grab paints the widget with its children, which is how an overlay placed in the main window
// shows up in the pixel.
QColor PixelOf(QWidget* w, QPoint p = Probe) {
    return w->grab().toImage().pixelColor(p);
}

class Dimmer : public ::testing::Test {
protected:
    void SetUp() override {
        Main = std::make_unique<QWidget>();
        QPalette pal = Main->palette();
        pal.setColor(QPalette::Window, MainColor);
        Main->setPalette(pal);
        Main->setAutoFillBackground(true);
        Main->setGeometry(100, 100, 400, 300);
        Main->show();
        ASSERT_TRUE(Near(PixelOf(Main.get()), MainColor));
    }

    // A colour that is neither the clear nor the dimmed one fails the test and counts as not
    // dimmed.
    bool MainDimmed() const {
        const QColor seen = PixelOf(Main.get());
        if (Near(seen, DimmedMainColor()))
            return true;
        EXPECT_TRUE(Near(seen, MainColor)) << "neither clear nor dimmed: " << seen.name().toStdString();
        return false;
    }

    // The dialog is returned hidden; each test decides when it shows.
    std::unique_ptr<QDialog> ModalWindow() {
        auto d = std::make_unique<QDialog>();
        d->setWindowModality(Qt::ApplicationModal);
        d->resize(200, 100);
        return d;
    }

    std::unique_ptr<QWidget> Main;
};

TEST_F(Dimmer, ADialogOfTheProgramDarkensTheMainWindowAndStaysClear) {
    TApplicationDimmer dimmer;
    EXPECT_EQ(ApplicationDimmer(), &dimmer);
    dimmer.SetDimmerMode(apdm_Form);
    zctest::TRealDialogs real;
    bool probed = false;
    // The timer fires inside the modal loop of ShowCustomMessage; rejecting the dialog ends that
    // loop, and probed confirms the checks actually ran.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        probed = true;
        EXPECT_TRUE(MainDimmed());
        EXPECT_EQ(dimmer.ModalCount(), 1);
        // Inside its border, below its title strip: the dialog's own colour, not darkened.
        EXPECT_TRUE(Near(PixelOf(dialog, QPoint(6, dialog->height() - 6)),
                         dialog->palette().color(QPalette::Window)));
        for (QWidget* overlay : dimmer.Overlays())
            EXPECT_NE(overlay->window(), dialog);
        dialog->reject();
    });
    ShowCustomMessage("Question", "Press OK button to continue", "Text", QString(), {"OK"}, tiInformation);
    EXPECT_TRUE(probed);
    EXPECT_FALSE(MainDimmed());
    EXPECT_TRUE(dimmer.Overlays().isEmpty());
}

TEST_F(Dimmer, NestedModalWindowsKeepTheOverlayUntilTheOuterOneCloses) {
    TApplicationDimmer dimmer;
    dimmer.SetDimmerMode(apdm_Form);
    auto outer = ModalWindow();
    auto inner = ModalWindow();

    outer->show();
    EXPECT_TRUE(MainDimmed());
    ASSERT_EQ(dimmer.Overlays().size(), 1);
    EXPECT_EQ(dimmer.Overlays()[0]->window(), Main.get());

    // The count goes to 2, yet only the main window keeps an overlay, so the outer dialog's corner
    // is not black.
    inner->show(); // the outer window is not darkened as well
    EXPECT_EQ(dimmer.ModalCount(), 2);
    EXPECT_EQ(dimmer.Overlays().size(), 1);
    EXPECT_FALSE(Near(PixelOf(outer.get(), QPoint(2, 2)), QColor(0, 0, 0)));

    inner->hide();
    EXPECT_TRUE(MainDimmed());
    outer->hide();
    EXPECT_FALSE(MainDimmed());

    // A modal window freed while shown counts as closed.
    outer->show();
    EXPECT_TRUE(MainDimmed());
    // Freeing a shown modal window drops the count to 0 and removes the darkening.
    outer.reset();
    EXPECT_EQ(dimmer.ModalCount(), 0);
    EXPECT_FALSE(MainDimmed());
}

TEST_F(Dimmer, TheModeDecidesAndActsAtOnceWhileAModalWindowIsOpen) {
    const struct {
        TApplicationDimmerMode Mode;
        bool Dimmed;
    } cases[] = {
        {apdm_None, false},
        {apdm_Form, true},
        {apdm_Desktop, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        TApplicationDimmer dimmer;
        auto modal = ModalWindow();
        // The modal window opens before any mode is set, so setting the mode afterwards must act
        // on it at once.
        modal->show(); // opened before any mode is set
        EXPECT_FALSE(MainDimmed());
        dimmer.SetDimmerMode(c.Mode);
        EXPECT_EQ(dimmer.DimmerMode(), c.Mode);
        EXPECT_EQ(MainDimmed(), c.Dimmed);
        modal->hide();
        EXPECT_FALSE(MainDimmed());
        modal->show(); // opened while the mode is set
        EXPECT_EQ(MainDimmed(), c.Dimmed);
        dimmer.SetDimmerMode(apdm_None);
        EXPECT_FALSE(MainDimmed());
        // A mode past apdm_Desktop is ignored and apdm_None, set just before, stays.
        dimmer.SetDimmerMode(static_cast<TApplicationDimmerMode>(apdm_Desktop + 1)); // ignored
        EXPECT_EQ(dimmer.DimmerMode(), apdm_None);
    }
}

TEST_F(Dimmer, TheOverlayFollowsTheWindowsSize) {
    TApplicationDimmer dimmer;
    dimmer.SetDimmerMode(apdm_Form);
    auto modal = ModalWindow();
    modal->show();
    Main->resize(600, 450);
    QCoreApplication::processEvents(); // the window system reports the new size
    ASSERT_EQ(Main->size(), QSize(600, 450));
    // The probe at (590, 440) lies outside the first 400 by 300 size, so it is dimmed only if the
    // overlay grew with the window.
    EXPECT_TRUE(Near(PixelOf(Main.get(), QPoint(590, 440)), DimmedMainColor()));
}

} // namespace
