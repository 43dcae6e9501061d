#pragma once
// A widget drawn with OpenGL into a framebuffer of its own and shown as an image. A window
// holding an OpenGL child widget is composed by OpenGL whole at every flush, whatever
// changed; with a software renderer that costs tens of milliseconds a flush at full screen.
// Here the window flushes as any other and the OpenGL work is done only when the picture
// itself is stale. The calls follow QOpenGLWidget's.

#include <QImage>
#include <qopengl.h>
#include <QSurfaceFormat>
#include <QWidget>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

class TGLRenderWidget : public QWidget {
    Q_OBJECT
public:
    explicit TGLRenderWidget(QWidget* Parent = nullptr);
    ~TGLRenderWidget() override;

    // Before the first draw.
    void setFormat(const QSurfaceFormat& Format);
    QSurfaceFormat format() const;

    // True once the context is made and initializeGL ran.
    bool isValid() const { return FInitialized; }
    // Null until the first draw (or makeCurrent).
    QOpenGLContext* context() const { return FContext.get(); }
    // The framebuffer paintGL draws into; 0 before the first draw.
    GLuint defaultFramebufferObject() const;

    // The context current with the widget's framebuffer bound; the context is made here
    // when it is not yet.
    void makeCurrent();
    void doneCurrent();

    // Draws the picture anew and answers it.
    QImage grabFramebuffer();

    // The picture is stale: the next paint draws it anew (repaint: now). They hide
    // QWidget's, so calls through this class (or a subclass) mark it; a repaint that Qt
    // asks for on its own (an overlapping widget) shows the picture as it is.
    void update();
    void repaint();

protected:
    virtual void initializeGL() {}
    virtual void resizeGL(int, int) {}
    virtual void paintGL() {}

    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    bool EnsureContext();
    QSize DeviceSize() const; // the widget's size in device pixels, at least 1 x 1
    // Current with a framebuffer of the widget's size in device pixels.
    bool BindFramebuffer();
    void Render();

    QSurfaceFormat FFormat;
    std::unique_ptr<QOffscreenSurface> FSurface;
    std::unique_ptr<QOpenGLContext> FContext;
    std::unique_ptr<QOpenGLFramebufferObject> FFramebuffer;
    QImage FImage;
    bool FStale = true;
    bool FInitialized = false;
    bool FFailed = false; // no context can be made: the widget shows its background
};
