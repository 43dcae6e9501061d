// The OpenGL information window over a real context (Mesa llvmpipe under Xvfb): what
// it shows must be what the driver itself answers.

#include "osGLRenderWidget.h"
#include "osOpenGLInfoView.h"

#include "GLXDisplayExtensions.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QListWidget>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>
#include <QWindow>

#include <memory>

namespace {

// A small widget of the given format, shown and with its context made.
std::unique_ptr<TGLRenderWidget> ShownGLWidget(const QSurfaceFormat& Format) {
    // The caller owns the widget, a frameless top-level window. A timeout in WaitUntil only
    // records a failure here, so the caller's ASSERT on context() is what stops the case.
    auto widget = std::make_unique<TGLRenderWidget>();
    widget->setFormat(Format);
    widget->setWindowFlag(Qt::FramelessWindowHint);
    widget->setGeometry(0, 0, 64, 64);
    widget->show();
    EXPECT_TRUE(zctest::WaitUntil(
        [&] { return widget->windowHandle() && widget->windowHandle()->isExposed() && widget->context(); }));
    return widget;
}

// A requested 3.3 core profile with 24-bit depth and 8-bit stencil, set against the default format
// in the second case, so both paths through the view are compared with the driver.
QSurfaceFormat CoreFormat() {
    // As the 3D viewer asks for it.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

// glGetString answers only for the current context, so callers make the widget current before
// asking.
QString GLString(QOpenGLContext* Context, GLenum Name) {
    return QString::fromLatin1(reinterpret_cast<const char*>(Context->functions()->glGetString(Name)));
}

} // namespace

TEST(OpenGLInfoView, ShowsTheDriversStringsAndExtensions) {
    struct TCase {
        const char* Name;
        QSurfaceFormat Format;
    };
    // Each case builds its own widget and view, and SCOPED_TRACE tags any failure with the format
    // that caused it.
    const TCase cases[] = {{"3.3 core as the 3D viewer", CoreFormat()}, {"default format", QSurfaceFormat()}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto widget = ShownGLWidget(c.Format);
        ASSERT_TRUE(widget->context());
        TOpenGLInfoView view;
        // The view is given the widget before it is shown, and every value is read back after
        // show() returns.
        view.SceneBuffer = widget.get();
        view.show();

        // The expected strings come from the same context the view was pointed at, so each row
        // must match text for text.
        widget->makeCurrent();
        QOpenGLContext* context = widget->context();
        const QString renderer = GLString(context, GL_RENDERER);
        EXPECT_EQ(view.ValueText(QStringLiteral("OpenGL vendor :")), GLString(context, GL_VENDOR));
        EXPECT_EQ(view.ValueText(QStringLiteral("Renderer :")), renderer);
        EXPECT_EQ(view.ValueText(QStringLiteral("Version Info :")), GLString(context, GL_VERSION));
        // An ASSERT ends the whole test, not only this case, when the renderer is not llvmpipe,
        // because the Acceleration row's expected text depends on it.
        ASSERT_TRUE(renderer.contains(QStringLiteral("llvmpipe"))) << renderer.toStdString();
        EXPECT_EQ(view.ValueText(QStringLiteral("Acceleration :")),
                  QStringLiteral("Generic Software Driver"));

        GLint maxTextureSize = 0;
        context->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        EXPECT_GT(maxTextureSize, 0);
        EXPECT_EQ(view.ValueText(QStringLiteral("Texture size:")), QString::number(maxTextureSize));
        EXPECT_EQ(view.ValueText(QStringLiteral("Light sources :")), QStringLiteral("n/a"));
        // Depth bits come from the format the context actually received, which can differ from the
        // one requested.
        const QSurfaceFormat format = context->format();
        EXPECT_EQ(view.ValueText(QStringLiteral("Depth buffer :")),
                  QStringLiteral("%1 bits").arg(format.depthBufferSize()));

        // The driver's list one by one, then the window system's.
        QStringList expected;
        // GL_NUM_EXTENSIONS with glGetStringi gives the extensions one by one in the driver's
        // order. The view must show that same order, then the GLX list, for the final list
        // comparison to hold.
        GLint count = 0;
        context->functions()->glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
            expected << QString::fromLatin1(reinterpret_cast<const char*>(
                context->extraFunctions()->glGetStringi(GL_EXTENSIONS, GLuint(i))));
        // More than ten keeps an empty or failed query from letting two empty lists compare equal.
        EXPECT_GT(count, 10);
        const QStringList glx = GLXExtensionsOfTheDisplay();
        EXPECT_TRUE(glx.contains(QStringLiteral("GLX_ARB_create_context")));
        expected += glx;
        // Released before the list widget is read, since the rest of the case needs no GL.
        widget->doneCurrent();

        QStringList shown;
        for (int i = 0; i < view.Extensions()->count(); ++i)
            shown << view.Extensions()->item(i)->text();
        EXPECT_EQ(shown, expected);
    }
}

// A widget that is never shown has no context. The view must then leave the values empty and list
// no extensions.
TEST(OpenGLInfoView, ShowsNothingOfAWidgetWithoutContext) {
    TGLRenderWidget never;
    TOpenGLInfoView view;
    view.SceneBuffer = &never;
    view.show();
    EXPECT_EQ(view.ValueText(QStringLiteral("Renderer :")), QString());
    EXPECT_EQ(view.Extensions()->count(), 0);
}
