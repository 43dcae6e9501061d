// The widget drawn with OpenGL into a framebuffer of its own (Mesa llvmpipe under Xvfb):
// the picture shown is the one drawn, the right way up, drawn again only when stale, and
// the window holding it stays a raster window.

#include "osGLRenderWidget.h"

#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>

namespace {

// Clears to blue and fills the upper left quarter red: a picture upside down or with its
// red and blue swapped shows other colours at the corners.
class TQuarterWidget final : public TGLRenderWidget {
public:
    using TGLRenderWidget::TGLRenderWidget;
    int Inits = 0;
    int Paints = 0;
    QSize Resized;

protected:
    void initializeGL() override { ++Inits; }
    void resizeGL(int W, int H) override { Resized = QSize(W, H); }
    void paintGL() override {
        ++Paints;
        QOpenGLFunctions* f = context()->functions();
        f->glDisable(GL_SCISSOR_TEST);
        f->glClearColor(0, 0, 1, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glEnable(GL_SCISSOR_TEST);
        const QSize size = Resized;
        // GL counts rows from the bottom.
        f->glScissor(0, size.height() / 2, size.width() / 2, size.height() - size.height() / 2);
        f->glClearColor(1, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glDisable(GL_SCISSOR_TEST);
    }
};

struct TShown {
    QWidget Window;
    TQuarterWidget* View = nullptr;
    QLabel* Over = nullptr; // a widget over part of the view
};

std::unique_ptr<TShown> Show() {
    auto shown = std::make_unique<TShown>();
    shown->Window.setWindowFlag(Qt::FramelessWindowHint);
    shown->Window.setGeometry(0, 0, 80, 60);
    shown->View = new TQuarterWidget(&shown->Window);
    shown->View->setGeometry(0, 0, 80, 60);
    shown->Over = new QLabel(QStringLiteral("x"), &shown->Window);
    shown->Over->setGeometry(60, 40, 20, 20);
    shown->Window.show();
    EXPECT_TRUE(zctest::WaitUntil([&] {
        return shown->Window.windowHandle() && shown->Window.windowHandle()->isExposed() &&
               shown->View->Paints > 0;
    }));
    return shown;
}

void ExpectQuarters(const QImage& Image) {
    ASSERT_FALSE(Image.isNull());
    const int w = Image.width(), h = Image.height();
    EXPECT_EQ(QColor(Image.pixel(2, 2)), QColor(Qt::red)) << "upper left";
    EXPECT_EQ(QColor(Image.pixel(w - 3, 2)), QColor(Qt::blue)) << "upper right";
    EXPECT_EQ(QColor(Image.pixel(2, h - 3)), QColor(Qt::blue)) << "lower left";
}

} // namespace

TEST(GLRenderWidget, ShowsWhatItDrewTheRightWayUp) {
    auto shown = Show();
    EXPECT_EQ(shown->View->Inits, 1);
    EXPECT_TRUE(shown->View->isValid());
    const qreal ratio = shown->View->devicePixelRatioF();
    EXPECT_EQ(shown->View->Resized, QSize(qRound(80 * ratio), qRound(60 * ratio)));
    {
        SCOPED_TRACE("as the window shows it");
        ExpectQuarters(shown->View->grab().toImage());
    }
    {
        SCOPED_TRACE("as grabbed from the framebuffer");
        ExpectQuarters(shown->View->grabFramebuffer());
    }
}

TEST(GLRenderWidget, DrawsAgainOnlyWhenItsPictureIsStale) {
    auto shown = Show();
    TQuarterWidget* view = shown->View;
    const int drawn = view->Paints;

    // Repaints Qt asks for on its own (a widget over it, the view's area redrawn through
    // the base class) show the picture as it is.
    shown->Over->setText(QStringLiteral("y"));
    shown->Over->repaint();
    static_cast<QWidget*>(view)->repaint();
    static_cast<QWidget*>(view)->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Paints, drawn);

    view->update();
    EXPECT_TRUE(zctest::WaitUntil([&] { return view->Paints == drawn + 1; }));
    view->repaint();
    EXPECT_EQ(view->Paints, drawn + 2);

    view->resize(40, 30);
    EXPECT_TRUE(zctest::WaitUntil([&] { return view->Paints == drawn + 3; }));
    const qreal ratio = view->devicePixelRatioF();
    EXPECT_EQ(view->Resized, QSize(qRound(40 * ratio), qRound(30 * ratio)));
    ExpectQuarters(view->grab().toImage());
}

TEST(GLRenderWidget, TheWindowHoldingItStaysARasterWindow) {
    // An OpenGL child widget would make the window an OpenGL surface composed whole by
    // OpenGL at every flush.
    auto shown = Show();
    ASSERT_TRUE(shown->Window.windowHandle());
    EXPECT_EQ(shown->Window.windowHandle()->surfaceType(), QSurface::RasterSurface);
}
