// The registry pages of the OpenGL information window's extensions; the window's
// driver values are tested under Xvfb (tests/uikit/gl).

#include "osOpenGLInfoView.h"

#include <gtest/gtest.h>
#include <QListWidget>
#include <QTest>
#include <QUrl>

#include <vector>

TEST(OpenGLInfoView, RegistryPageOfEachKindOfName) {
    const QString folder = QStringLiteral("https://registry.khronos.org/OpenGL/extensions/");
    struct TCase {
        const char* Name;
        const char* Page; // after the folder; nullptr: none
    };
    // clang-format off
    const TCase cases[] = {
        {"GL_ARB_vertex_buffer_object", "ARB/vertex_buffer_object.txt"},
        {"GL_EXT_texture_filter_anisotropic", "EXT/texture_filter_anisotropic.txt"},
        {"WGL_ARB_pixel_format", "ARB/pixel_format.txt"},
        {"GLX_EXT_swap_control", "EXT/swap_control.txt"},
        {"EGL_KHR_image", nullptr},
        {"GLU_EXT_object_space_tess", nullptr},
        {"foo", nullptr},
        {"GL_ARB", nullptr},
        {"GL_ARB_", nullptr},
        {"gl_ARB_multitexture", nullptr},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(OpenGLExtensionRegistryPage(QString::fromLatin1(c.Name)),
                  c.Page ? folder + QString::fromLatin1(c.Page) : QString());
    }
}

TEST(OpenGLInfoView, DoubleClickHandsTheOpenerTheRegistryPageOnly) {
    TOpenGLInfoView view;
    std::vector<QUrl> opened;
    view.OpenUrl = [&](const QUrl& Url) { opened.push_back(Url); };
    view.show();
    view.Pages()->setCurrentIndex(1);
    QListWidget* list = view.Extensions();
    list->addItems({QStringLiteral("GL_ARB_vertex_buffer_object"), QStringLiteral("EGL_KHR_image"),
                    QStringLiteral("foo")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The list lays out its items on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->visualItemRect(list->item(2)).isEmpty(); }));
    struct TCase {
        int Row;
        std::vector<QUrl> Opened;
    };
    const QUrl page(
        QStringLiteral("https://registry.khronos.org/OpenGL/extensions/ARB/vertex_buffer_object.txt"));
    const TCase cases[] = {{0, {page}}, {1, {}}, {2, {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        opened.clear();
        const QPoint at = list->visualItemRect(list->item(c.Row)).center();
        ASSERT_EQ(list->indexAt(at).row(), c.Row);
        // A real double click: press, release, press, double click, release.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(opened, c.Opened);
    }
}
