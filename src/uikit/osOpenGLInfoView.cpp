/*
 * Collects what the 3D view's OpenGL context reports and shows it in a fixed-size tool dialog with
 * two tabs: captioned values and the list of extensions. ReadOpenGLInfo makes the widget's context
 * current and fills a map keyed by the English captions. It reads driver strings, the surface
 * format, a few integer limits, and the driver and window-system extension lists. The dialog
 * builds one label per caption from kSections and stores it in FValues under the same key. Each
 * showEvent reloads the map into those labels. A double click turns an extension name into a
 * registry URL and passes it to OpenUrl.
 */
#include "osOpenGLInfoView.h"

#include "osGLRenderWidget.h"
#include "osGNUGetTextUtils.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIKitLog.h"
#include "osWindowClosing.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QtGui/qopenglcontext_platform.h>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace {

// The limits read from the driver (named here: not every GL header of a core profile
// declares them).
constexpr GLenum kGLSubpixelBits = 0x0D50;
constexpr GLenum kGLMaxClipDistances = 0x0D32;
constexpr GLenum kGLMaxTextureSize = 0x0D33;
constexpr GLenum kGLMaxViewportDims = 0x0D3A;
constexpr GLenum kGLMaxTextureImageUnits = 0x8872;
constexpr GLenum kGLNumExtensions = 0x821D;
constexpr GLenum kGLExtensions = 0x1F03;
constexpr int kGLXScreen = 0x800C;
constexpr int kEGLExtensions = 0x3055;

const char* const kRegistryFolder = "https://registry.khronos.org/OpenGL/extensions/";

// The information page: headings and their captions, in order.
struct TSection {
    const char* Heading;
    std::vector<const char*> Captions;
};
// clang-format off
const TSection kSections[] = {
    {"Common", {"OpenGL vendor :", "Renderer :", "Version Info :", "Acceleration :"}},
    {"Buffers and pixel depths",
     {"Double buffered :", "Stereo enabled :", "Buffer switch mode :", "Color buffer :", "Depth buffer :",
      "Stencil buffer :", "Accumulation buffer :", "Auxilliary buffers :", "Subpixels :",
      "Supported overlays :", "Supported underlays :"}},
    {"Maximum values",
     {"Clip planes :", "Evaluation order :", "Light sources :", "List nesting :", "Modelview stack :",
      "Name stack :", "Pixel map table:", "Projection stack :", "Texture size:", "Texture stack :",
      "Viewport Dimensions :", "Texture units :"}},
};
// Rows of a Windows pixel format or of the fixed-function pipeline: our contexts have
// neither, so they read "n/a".
const char* const kNotAvailable[] = {
    "Buffer switch mode :", "Accumulation buffer :", "Auxilliary buffers :", "Supported overlays :",
    "Supported underlays :", "Evaluation order :", "Light sources :", "List nesting :",
    "Modelview stack :", "Name stack :", "Pixel map table:", "Projection stack :", "Texture stack :",
};
// clang-format on

// Replaces each "%d" of a translated pattern by the next number.
QString FormatD(const QString& Pattern, std::initializer_list<int> Numbers) {
    // Walks the pattern once, copying characters and swapping each "%d" for the next number. A
    // "%d" with no numbers left stays as written, so FormatD("%d x %d", {5}) gives "5 x %d".
    QString out;
    auto next = Numbers.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == QLatin1Char('%') && i + 1 < Pattern.size() && Pattern[i + 1] == QLatin1Char('d') &&
            next != Numbers.end()) {
            out += QString::number(*next++);
            ++i;
        } else {
            out += Pattern[i];
        }
    }
    return out;
}

QString YesNo(bool Value) {
    return Value ? ZTr("yes") : ZTr("no");
}

// glGetString returns a Latin-1 C string, which is converted here; the context must be current.
QString GLText(QOpenGLFunctions* F, GLenum Name) {
    return QString::fromLatin1(reinterpret_cast<const char*>(F->glGetString(Name)));
}

int GLInteger(QOpenGLFunctions* F, GLenum Name) {
    // The buffer has room for two values, so a query that writes a pair still stays inside it;
    // only the first value is returned.
    GLint value[2] = {0, 0};
    F->glGetIntegerv(Name, value);
    return value[0];
}

QStringList SplitAtBlanks(const char* Text) {
    // A null text gives an empty list, and runs of blanks produce no empty entries.
    return Text ? QString::fromLatin1(Text).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

// The driver's extensions: one by one where the context can (3.0 and later), else the
// single string of older contexts.
QStringList DriverExtensions(QOpenGLContext* Context) {
    QOpenGLFunctions* f = Context->functions();
    const QSurfaceFormat format = Context->format();
    // A desktop 3.0 or later context, which may be a core profile, is asked for its extensions by
    // index. OpenGL ES contexts and older desktop contexts take the single blank-separated string
    // below.
    if (!Context->isOpenGLES() && format.majorVersion() >= 3) {
        QOpenGLExtraFunctions* extra = Context->extraFunctions();
        QStringList out;
        const int count = GLInteger(f, kGLNumExtensions);
        for (int i = 0; i < count; ++i)
            out << QString::fromLatin1(
                reinterpret_cast<const char*>(extra->glGetStringi(kGLExtensions, GLuint(i))));
        return out;
    }
    return SplitAtBlanks(reinterpret_cast<const char*>(f->glGetString(kGLExtensions)));
}

// The window system's extension string (GLX or EGL) of the current context, split.
QStringList WindowSystemExtensions(QOpenGLContext* Context) {
    using namespace QNativeInterface;
#if QT_CONFIG(xcb_glx_plugin)
    // Resolves the GLX entry points at run time through the context. If any of them is missing,
    // the path gives up or falls back instead of failing.
    if (auto* glx = Context->nativeInterface<QGLXContext>()) {
        using TGetDisplay = void* (*)();
        using TQueryContext = int (*)(void*, GLXContext, int, int*);
        using TQueryExtensions = const char* (*)(void*, int);
        auto getDisplay = reinterpret_cast<TGetDisplay>(Context->getProcAddress("glXGetCurrentDisplay"));
        auto queryContext = reinterpret_cast<TQueryContext>(Context->getProcAddress("glXQueryContext"));
        auto query = reinterpret_cast<TQueryExtensions>(Context->getProcAddress("glXQueryExtensionsString"));
        void* display = getDisplay ? getDisplay() : nullptr;
        if (!display || !query)
            return {};
        // Screen 0 is used when glXQueryContext cannot be resolved, so the extension string is
        // still queried.
        int screen = 0;
        if (queryContext)
            queryContext(display, glx->nativeContext(), kGLXScreen, &screen);
        return SplitAtBlanks(query(display, screen));
    }
#endif
#if QT_CONFIG(egl)
    if (auto* egl = Context->nativeInterface<QEGLContext>()) {
        using TQueryString = const char* (*)(void*, int);
        auto query = reinterpret_cast<TQueryString>(Context->getProcAddress("eglQueryString"));
        // Returns an empty list when eglQueryString cannot be resolved.
        return query ? SplitAtBlanks(query(egl->display(), kEGLExtensions)) : QStringList();
    }
#endif
    // A context that is neither GLX nor EGL contributes no window-system extensions.
    return {};
}

} // namespace

QString OpenGLAccelerationText(const QString& Renderer) {
    // Matching is a case-insensitive substring test, so a renderer string such as "llvmpipe (...)"
    // counts as software. Any other renderer is reported as an installable client driver.
    static const char* const software[] = {"llvmpipe", "softpipe", "software rasterizer"};
    for (const char* name : software)
        if (Renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return ZTr("Generic Software Driver");
    return ZTr("Installable Client Driver");
}

QString OpenGLExtensionRegistryPage(const QString& Extension) {
    static const char* const prefixes[] = {"GL_", "WGL_", "GLX_"};
    // The first prefix that matches decides the result, and no other prefix is tried. For
    // "GL_ARB_vertex_buffer_object" the rest is "ARB_vertex_buffer_object" and the first "_"
    // splits it into vendor "ARB" and "vertex_buffer_object", giving the folder +
    // "ARB/vertex_buffer_object.txt".
    for (const char* prefix : prefixes) {
        const QLatin1String p(prefix);
        if (!Extension.startsWith(p))
            continue;
        const QString rest = Extension.mid(p.size());
        const qsizetype split = rest.indexOf(QLatin1Char('_'));
        // An empty vendor ("GL__x") or an empty remainder ("GL_ARB_") gives no page.
        if (split <= 0 || split + 1 >= rest.size())
            return {};
        return QLatin1String(kRegistryFolder) + rest.left(split) + QLatin1Char('/') + rest.mid(split + 1) +
               QStringLiteral(".txt");
    }
    return {};
}

TOpenGLInfo ReadOpenGLInfo(TGLRenderWidget* SceneBuffer) {
    TOpenGLInfo info;
    // Without a widget or context, the result has no values and no extensions, so the dialog
    // blanks every row.
    if (!SceneBuffer || !SceneBuffer->context())
        return info;
    // Every GL call below needs this context current. doneCurrent at the end releases it after the
    // extension queries.
    SceneBuffer->makeCurrent();
    QOpenGLContext* context = SceneBuffer->context();
    QOpenGLFunctions* f = context->functions();
    const QSurfaceFormat format = context->format();
    auto& v = info.Values;

    // The renderer is read once and used both for its own row and to choose the acceleration text.
    const QString renderer = GLText(f, GL_RENDERER);
    v["OpenGL vendor :"] = GLText(f, GL_VENDOR);
    v["Renderer :"] = renderer;
    v["Version Info :"] = GLText(f, GL_VERSION);
    v["Acceleration :"] = OpenGLAccelerationText(renderer);

    v["Double buffered :"] = YesNo(format.swapBehavior() == QSurfaceFormat::DoubleBuffer);
    v["Stereo enabled :"] = YesNo(format.stereo());
    v["Color buffer :"] = FormatD(ZTr("red: %d,  green: %d,  blue: %d,  alpha: %d  bits"),
                                  {format.redBufferSize(), format.greenBufferSize(), format.blueBufferSize(),
                                   format.alphaBufferSize()});
    v["Depth buffer :"] = FormatD(ZTr("%d bits"), {format.depthBufferSize()});
    v["Stencil buffer :"] = FormatD(ZTr("%d bits"), {format.stencilBufferSize()});
    v["Subpixels :"] = QString::number(GLInteger(f, kGLSubpixelBits));

    v["Clip planes :"] = QString::number(GLInteger(f, kGLMaxClipDistances));
    v["Texture size:"] = QString::number(GLInteger(f, kGLMaxTextureSize));
    // The maximum viewport query writes two values, width then height, so it needs its own
    // two-element buffer, e.g. "16384 x 16384".
    GLint viewport[2] = {0, 0};
    f->glGetIntegerv(kGLMaxViewportDims, viewport);
    v["Viewport Dimensions :"] = QStringLiteral("%1 x %2").arg(viewport[0]).arg(viewport[1]);
    v["Texture units :"] = QString::number(GLInteger(f, kGLMaxTextureImageUnits));
    // These captions must match the kSections captions character for character, or their rows
    // would stay empty.
    for (const char* caption : kNotAvailable)
        v[caption] = ZTr("n/a");

    // Driver extensions come first, then window-system ones. A name found in both lists appears
    // twice.
    info.Extensions = DriverExtensions(context) + WindowSystemExtensions(context);
    SceneBuffer->doneCurrent();
    return info;
}

TOpenGLInfoView::TOpenGLInfoView(QWidget* Parent) : QDialog(Parent, Qt::Tool) {
    setObjectName(QStringLiteral("OpenGLInfoView"));
    // The dialog's size is fixed; these constants also centre it at the end of the constructor.
    setFixedSize(ClientWidth, ClientHeight);
    // The default opener; tests can replace OpenUrl to capture the URL instead.
    OpenUrl = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };

    auto* layout = new QVBoxLayout(this);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(FPages);

    auto* scroll = new QScrollArea(FPages);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    scroll->setWidgetResizable(true);
    FInformation = new QWidget(scroll);
    auto* rows = new QFormLayout(FInformation);
    // Each section adds a bold heading row, then one caption/value row per caption. FValues keys
    // each value label by the English caption, so ReadOpenGLInfo and ValueText can find it.
    for (const TSection& section : kSections) {
        auto* heading = new QLabel(QString::fromLatin1(section.Heading), FInformation);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        rows->addRow(heading);
        for (const char* caption : section.Captions) {
            auto* value = new QLabel(FInformation);
            // Values can be selected with the mouse so they can be copied.
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setWordWrap(true);
            rows->addRow(new QLabel(QString::fromLatin1(caption), FInformation), value);
            FValues[QString::fromLatin1(caption)] = value;
        }
    }
    scroll->setWidget(FInformation);
    FPages->addTab(scroll, QStringLiteral("Information"));

    FExtensions = new QListWidget(FPages);
    FExtensions->setObjectName(QStringLiteral("Extensions"));
    FExtensions->setToolTip(
        QStringLiteral("Double-click and extension to go to its OpenGL Extension registry page"));
    // A double-clicked item is passed to ExtensionsDblClick.
    connect(FExtensions, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* Item) { ExtensionsDblClick(Item); });
    FPages->addTab(FExtensions, QStringLiteral("Supported extensions"));

    // As large as the other dialogs' buttons: a finger closes the window.
    FCloseButton = new QPushButton(QStringLiteral("Close"), this);
    FCloseButton->setObjectName(QStringLiteral("CloseButton"));
    FCloseButton->setFixedSize(kTouchButtonWidth, kTouchButtonHeight);
    FCloseButton->setFocusPolicy(Qt::NoFocus);
    // The button is marked as one that closes its window. The click handler below then closes the
    // dialog.
    SetClosesWindow(FCloseButton);
    connect(FCloseButton, &QPushButton::clicked, this, [this] { close(); });
    layout->addWidget(FCloseButton, 0, Qt::AlignRight);

    // The style's dialog colours, as the theme is when the window opens.
    KeepWindowStyle(this);
    // Translation and the title run after all widgets exist.
    TranslateComponent(this);
    setWindowTitle(QStringLiteral(" ") + ZTr("OpenGL Info"));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
}

QString TOpenGLInfoView::ValueText(const QString& Caption) const {
    const auto it = FValues.find(Caption);
    // Unknown captions give an empty string instead of a lookup failure.
    return it == FValues.end() ? QString() : it->second->text();
}

void TOpenGLInfoView::showEvent(QShowEvent* Event) {
    // The data is read before the base class shows the window, so the values are filled in when
    // the window first paints.
    FormShow();
    QDialog::showEvent(Event);
}

void TOpenGLInfoView::FormShow() {
    // Without a SceneBuffer, the labels and list keep whatever they last held.
    if (SceneBuffer) {
        const TOpenGLInfo info = ReadOpenGLInfo(SceneBuffer);
        // Goes through the dialog's rows rather than the map, so a caption with no value is
        // cleared to empty.
        for (const auto& [caption, label] : FValues) {
            const auto it = info.Values.find(caption);
            label->setText(it == info.Values.end() ? QString() : it->second);
        }
        FExtensions->clear();
        FExtensions->addItems(info.Extensions);
    }
    // Each showing opens on the information tab.
    FPages->setCurrentIndex(0);
}

void TOpenGLInfoView::ExtensionsDblClick(QListWidgetItem* Item) {
    if (!Item)
        return;
    // Names outside the GL_/WGL_/GLX_ scheme, such as EGL extensions, give an empty page, and
    // nothing is opened.
    const QString page = OpenGLExtensionRegistryPage(Item->text());
    if (!page.isEmpty() && OpenUrl)
        OpenUrl(QUrl(page));
}
