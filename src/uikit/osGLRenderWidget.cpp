/*
 * Draws through an offscreen OpenGL context into a framebuffer object sized to the widget in
 * device pixels, reads the pixels back into an image and paints that image with QPainter.
 * makeCurrent creates the context on first use, binds the framebuffer (recreating it when the size
 * changes) and runs initializeGL once. Render then runs paintGL and copies the result into FImage.
 * update, repaint and resizeEvent only mark the image stale, and paintEvent renders again only
 * when it is stale or no longer matches the device size.
 */
#include "osGLRenderWidget.h"

#include "osUIKitLog.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

TGLRenderWidget::TGLRenderWidget(QWidget* Parent) : QWidget(Parent) {
    // Every pixel is the picture's.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TGLRenderWidget::~TGLRenderWidget() {
    // Nothing was ever rendered, so no OpenGL object exists to free.
    if (!FContext)
        return;
    // A subclass is gone by now: nothing of it may hear the context go.
    QObject::disconnect(FContext.get(), nullptr, this, nullptr);
    // The framebuffer belongs to the context, so it is released while that context is current.
    if (FContext->makeCurrent(FSurface.get()))
        FFramebuffer.reset();
    FContext->doneCurrent();
}

void TGLRenderWidget::setFormat(const QSurfaceFormat& Format) {
    FFormat = Format;
}

QSurfaceFormat TGLRenderWidget::format() const {
    return FContext ? FContext->format() : FFormat;
}

GLuint TGLRenderWidget::defaultFramebufferObject() const {
    return FFramebuffer ? FFramebuffer->handle() : 0;
}

bool TGLRenderWidget::EnsureContext() {
    // FFailed latches: after one failed attempt no new context is tried, and every later caller
    // gets false.
    if (FContext || FFailed)
        return FContext != nullptr;
    auto surface = std::make_unique<QOffscreenSurface>(screen());
    surface->setFormat(FFormat);
    surface->create();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(FFormat);
    if (!surface->isValid() || !context->create() || !context->makeCurrent(surface.get())) {
        qCWarning(lcUIKit) << "OpenGL view: no context could be made; the view stays empty";
        FFailed = true;
        return false;
    }
    // The members are set only here, so FContext is non-null only once making the new context
    // current on its surface has succeeded.
    FSurface = std::move(surface);
    FContext = std::move(context);
    return true;
}

QSize TGLRenderWidget::DeviceSize() const {
    const qreal ratio = devicePixelRatioF();
    // Example: 100 x 50 at ratio 1.5 gives 150 x 75. A zero-width widget still gets 1 pixel, so
    // the framebuffer is never empty.
    return QSize(std::max(1, qRound(width() * ratio)), std::max(1, qRound(height() * ratio)));
}

bool TGLRenderWidget::BindFramebuffer() {
    const QSize size = DeviceSize();
    const bool resized = !FFramebuffer || FFramebuffer->size() != size;
    // The framebuffer is kept across renders and made anew only when the device size changed; the
    // old one is freed before the new one is made.
    if (resized) {
        FFramebuffer.reset();
        FFramebuffer = std::make_unique<QOpenGLFramebufferObject>(
            size, QOpenGLFramebufferObject::CombinedDepthStencil, GL_TEXTURE_2D, GL_RGBA8);
        if (!FFramebuffer->isValid()) {
            FFramebuffer.reset();
            return false;
        }
    }
    FFramebuffer->bind();
    // Before initialization the first resizeGL comes from makeCurrent instead, right after
    // initializeGL.
    if (resized && FInitialized)
        resizeGL(size.width(), size.height());
    return true;
}

void TGLRenderWidget::makeCurrent() {
    if (!EnsureContext() || !FContext->makeCurrent(FSurface.get()))
        return;
    if (!BindFramebuffer())
        return;
    if (!FInitialized) {
        FInitialized = true;
        initializeGL();
        // initializeGL may bind another framebuffer; rebinding makes resizeGL and later paintGL
        // draw into the widget's own.
        FFramebuffer->bind();
        resizeGL(FFramebuffer->width(), FFramebuffer->height());
    }
}

void TGLRenderWidget::doneCurrent() {
    if (FContext)
        FContext->doneCurrent();
}

void TGLRenderWidget::Render() {
    makeCurrent();
    // Without a context or a framebuffer, FImage stays as it was.
    if (!FInitialized || !FFramebuffer)
        return;
    QOpenGLFunctions* f = FContext->functions();
    const QSize size = FFramebuffer->size();
    f->glViewport(0, 0, size.width(), size.height());
    paintGL();
    // Read as the raster's own pixel order, so the paint is a plain copy.
    f->glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer->handle());
    // RGB32 rows are four bytes a pixel with no padding, so an alignment of 4 lets glReadPixels
    // write straight into the image's bits.
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    QImage image(size, QImage::Format_RGB32);
    f->glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_BYTE, image.bits());
    doneCurrent();
    // OpenGL returns rows bottom-up, so the image is flipped vertically. The pixel ratio lets
    // QPainter map it onto logical pixels.
    FImage = std::move(image).mirrored(false, true);
    FImage.setDevicePixelRatio(devicePixelRatioF());
    FStale = false;
}

QImage TGLRenderWidget::grabFramebuffer() {
    Render();
    return FImage;
}

void TGLRenderWidget::update() {
    FStale = true;
    QWidget::update();
}

void TGLRenderWidget::repaint() {
    FStale = true;
    QWidget::repaint();
}

void TGLRenderWidget::paintEvent(QPaintEvent* Event) {
    // Also renders when the size differs without a resize, as after a move to a screen with
    // another pixel ratio.
    if (FStale || FImage.size() != DeviceSize())
        Render();
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    if (FImage.isNull()) {
        painter.fillRect(Event->rect(), palette().window());
        return;
    }
    // Source mode copies the pixels without blending, which suits the opaque widget.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The source rectangle is in device pixels: an event rectangle at (10,10), 20 x 20, at ratio 2
    // reads (20,20), 40 x 40.
    painter.drawImage(Event->rect().topLeft(), FImage,
                      QRectF(QPointF(Event->rect().topLeft()) * ratio, QSizeF(Event->rect().size()) * ratio));
}

void TGLRenderWidget::resizeEvent(QResizeEvent* Event) {
    FStale = true;
    QWidget::resizeEvent(Event);
}
