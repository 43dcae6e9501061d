#pragma once
// The OpenGL viewer of the 3D view: draws a scene through its camera in an OpenGL 3.3 core
// context (not forward-compatible, so wide lines stay available). Passes: the background
// (colour, then the picture at its pixel size), the opaque objects, then the blended ones
// with depth writes off, the origin-arrows gizmo in its corner, and last the HUD texts by
// QPainter. The viewer owns only GPU objects: scene, camera and tool path stay with their
// owners, and everything here runs on the main thread.

#include "osGLGpuBuffers.h"
#include "osGLToolPathBuffers.h"
#include "osSettingsTypes.h"

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>

#include <memory>
#include <unordered_map>

class QOpenGLFramebufferObject;
class TGLShaderPrograms;
class TToolPathLines;

class TGLSceneViewer : public QOpenGLWidget, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    explicit TGLSceneViewer(QWidget* Parent = nullptr);
    ~TGLSceneViewer() override;

    // The tool path to draw (not owned; none: no path). Its leaves go into vertex buffers
    // now when the context exists, else when it is made; call again after the lines changed.
    void SetToolPath(const TToolPathLines* Lines);
    const TToolPathLines* ToolPath() const { return FToolPathLines; }
    // The matrix that places the tool path (its parent's absolute matrix and its position).
    void SetToolPathMatrix(const QMatrix4x4& Value);

    QColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(const QColor& Value);
    // The picture drawn behind the scene from the top-left corner at its own pixel size;
    // a null image shows none.
    void SetBackgroundImage(const QImage& Value);
    // Linear fog from 100 to 2000 in the fog colour (the frame passes the background colour).
    bool FogEnabled() const { return FFogEnabled; }
    void SetFogEnabled(bool Value);
    void SetFogColor(const QColor& Value);

    // The multisampling of the own render buffer. Set only when the context is hardware
    // accelerated (a software renderer keeps its mode); read: the mode in use.
    TGLAntiAliasing AntiAliasing() const { return FAntiAliasing; }
    void SetAntiAliasing(TGLAntiAliasing Value);
    // Samples of the render buffer in use (0: the widget's own buffer is drawn into).
    int FramebufferSamples() const;
    // The context renders on a GPU (false without a context and on Mesa's software drivers).
    bool HardwareAccelerated() const;
    // Test only: take the context as accelerated, whatever its renderer.
    void SetAssumeAcceleratedForTests(bool Value) { FAssumeAccelerated = Value; }
    // Test only: draw every line through the geometry-shader quads.
    void SetForceWideLineQuadsForTests(bool Value);
    // Widest line the driver draws itself (1 sends wider lines to the quads).
    float MaxLineWidth() const { return FLineWidthMax; }

    // Camera matrices used when no camera is set.
    void SetCameraMatrices(const QMatrix4x4& View, const QMatrix4x4& Projection);
    // Camera matrices of the last frame (projection of the viewport).
    const QMatrix4x4& ViewMatrix() const { return FView; }
    const QMatrix4x4& ProjectionMatrix() const { return FProjection; }

    // Bytes of vertex buffers the tool path holds on the GPU.
    size_t ToolPathGpuBytes() const { return FToolPathBuffers.GpuBytes(); }

signals:
    // After every frame: the frame lets the origin-arrows gizmo follow the camera.
    void AfterRender();

protected:
    void initializeGL() override;
    void resizeGL(int W, int H) override;
    void paintGL() override;

private:
    // Frees the GPU objects while the old context is still current.
    void ReleaseGL();
    void UploadToolPath();
    void EnsureSceneFramebuffer();
    void DrawBackground();
    void DrawToolPath(TGLToolPathBuffers::TLeafKind Kind);
    void BindLineProgram(float Width, const QMatrix4x4& ModelView);
    void SetFogUniforms(class QOpenGLShaderProgram& Program);
    void DrawHudTexts();
    int WantedSamples() const;

    std::unique_ptr<TGLShaderPrograms> FPrograms;
    bool FGLReady = false;
    bool FSoftwareRenderer = true;
    bool FAssumeAccelerated = false;
    bool FForceWideLineQuads = false;
    float FLineWidthMax = 1;
    int FMaxSamples = 0;

    TGLAntiAliasing FAntiAliasing = aaDefault;
    std::unique_ptr<QOpenGLFramebufferObject> FSceneFbo;

    QColor FBackgroundColor = Qt::black;
    QImage FBackgroundImage;
    GLuint FBackgroundTexture = 0;
    bool FBackgroundDirty = false;
    TGLVertexBuffer FUnitQuad;
    bool FFogEnabled = false;
    QColor FFogColor = Qt::black;

    const TToolPathLines* FToolPathLines = nullptr;
    TGLToolPathBuffers FToolPathBuffers;
    QMatrix4x4 FToolPathMatrix;

    QMatrix4x4 FView;
    QMatrix4x4 FProjection;
    QSize FPixelSize;
};
