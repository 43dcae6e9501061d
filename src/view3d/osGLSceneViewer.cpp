#include "osGLSceneViewer.h"

#include "osGLShaders.h"
#include "osView3DLog.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

namespace {

// clang-format off
constexpr float SceneAmbient = 0.4f;
const QVector3D LightPosition(0, 3000, 10000);
constexpr float FogStart = 100;
constexpr float FogEnd = 2000;
// clang-format on

QSurfaceFormat ViewerFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Not forward-compatible: core contexts that are keep only lines one pixel wide.
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSamples(0);
    return format;
}

// Samples of each mode; the coverage modes count as their MSAA counterparts.
int ModeSamples(TGLAntiAliasing Mode) {
    switch (Mode) {
    case aaDefault:
    case aaNone:
        return 0;
    case aa2x:
    case aa2xHQ:
        return 2;
    case aa4x:
    case aa4xHQ:
        return 4;
    case aa6x:
        return 6;
    case aa8x:
    case csa8x:
    case csa8xHQ:
        return 8;
    case aa16x:
    case csa16x:
    case csa16xHQ:
        return 16;
    }
    return 0;
}

bool SoftwareRendererName(const QByteArray& Renderer) {
    const QByteArray r = Renderer.toLower();
    return r.contains("llvmpipe") || r.contains("softpipe") || r.contains("software rasterizer") ||
           r.contains("swrast");
}

} // namespace

TGLSceneViewer::TGLSceneViewer(QWidget* Parent) : QOpenGLWidget(Parent) {
    setFormat(ViewerFormat());
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
}

TGLSceneViewer::~TGLSceneViewer() {
    ReleaseGL();
}

void TGLSceneViewer::initializeGL() {
    initializeOpenGLFunctions();
    // A re-parented widget gets a new context: free everything in the old one first.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLSceneViewer::ReleaseGL,
            Qt::UniqueConnection);
    try {
        FPrograms = std::make_unique<TGLShaderPrograms>();
    } catch (const std::exception& e) {
        qCWarning(lcView3D) << e.what();
        FPrograms.reset();
        return;
    }
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    FLineWidthMax = range[1];
    glGetIntegerv(GL_MAX_SAMPLES, &FMaxSamples);
    FSoftwareRenderer = SoftwareRendererName(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Stipples count from the first vertex of each segment.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    FGLReady = true;
    UploadQuad(*this, FUnitQuad, 0, 0, 1, 1);
    FBackgroundDirty = true;
    UploadToolPath();
}

void TGLSceneViewer::ReleaseGL() {
    if (!FGLReady)
        return;
    makeCurrent();
    FToolPathBuffers.Release(*this);
    FUnitQuad.Release(*this);
    if (FBackgroundTexture)
        glDeleteTextures(1, &FBackgroundTexture);
    FBackgroundTexture = 0;
    FSceneFbo.reset();
    FPrograms.reset();
    FGLReady = false;
    doneCurrent();
}

void TGLSceneViewer::resizeGL(int, int) {
    FSceneFbo.reset();
}

void TGLSceneViewer::SetToolPath(const TToolPathLines* Lines) {
    FToolPathLines = Lines;
    if (FGLReady) {
        makeCurrent();
        UploadToolPath();
        doneCurrent();
    }
    update();
}

void TGLSceneViewer::UploadToolPath() {
    FToolPathBuffers.Upload(*this, FToolPathLines);
}

void TGLSceneViewer::SetToolPathMatrix(const QMatrix4x4& Value) {
    FToolPathMatrix = Value;
    update();
}

void TGLSceneViewer::SetCameraMatrices(const QMatrix4x4& View, const QMatrix4x4& Projection) {
    FView = View;
    FProjection = Projection;
    update();
}

void TGLSceneViewer::SetBackgroundColor(const QColor& Value) {
    FBackgroundColor = Value;
    update();
}

void TGLSceneViewer::SetBackgroundImage(const QImage& Value) {
    FBackgroundImage = Value;
    FBackgroundDirty = true;
    update();
}

void TGLSceneViewer::SetFogEnabled(bool Value) {
    FFogEnabled = Value;
    update();
}

void TGLSceneViewer::SetFogColor(const QColor& Value) {
    FFogColor = Value;
    update();
}

bool TGLSceneViewer::HardwareAccelerated() const {
    return FGLReady && (FAssumeAccelerated || !FSoftwareRenderer);
}

void TGLSceneViewer::SetAntiAliasing(TGLAntiAliasing Value) {
    if (!HardwareAccelerated() || Value == FAntiAliasing)
        return;
    FAntiAliasing = Value;
    FSceneFbo.reset();
    update();
}

int TGLSceneViewer::WantedSamples() const {
    return std::min(ModeSamples(FAntiAliasing), FMaxSamples);
}

int TGLSceneViewer::FramebufferSamples() const {
    return FSceneFbo ? FSceneFbo->format().samples() : 0;
}

void TGLSceneViewer::SetForceWideLineQuadsForTests(bool Value) {
    FForceWideLineQuads = Value;
    update();
}

void TGLSceneViewer::EnsureSceneFramebuffer() {
    const int samples = WantedSamples();
    if (samples <= 0) {
        FSceneFbo.reset();
        return;
    }
    if (FSceneFbo && FSceneFbo->size() == FPixelSize)
        return;
    QOpenGLFramebufferObjectFormat format;
    format.setSamples(samples);
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setInternalTextureFormat(GL_RGBA8);
    FSceneFbo = std::make_unique<QOpenGLFramebufferObject>(FPixelSize, format);
}

void TGLSceneViewer::SetFogUniforms(QOpenGLShaderProgram& Program) {
    Program.setUniformValue("uFogEnabled", FFogEnabled);
    Program.setUniformValue("uFogColor", QVector3D(FFogColor.redF(), FFogColor.greenF(), FFogColor.blueF()));
    Program.setUniformValue("uFogStart", FogStart);
    Program.setUniformValue("uFogEnd", FogEnd);
}

void TGLSceneViewer::BindLineProgram(float Width, const QMatrix4x4& ModelView) {
    // The driver's own wide lines where it has them, else quads of the geometry shader.
    const bool quads = Width > 1 && (FForceWideLineQuads || Width > FLineWidthMax);
    QOpenGLShaderProgram& program = quads ? FPrograms->WideLine() : FPrograms->Line();
    program.bind();
    program.setUniformValue("uModelView", ModelView);
    program.setUniformValue("uProj", FProjection);
    program.setUniformValue("uViewport", QVector2D(FPixelSize.width(), FPixelSize.height()));
    program.setUniformValue("uLineWidth", Width);
    program.setUniformValue("uStipple", 0xFFFF);
    program.setUniformValue("uStippleFactor", 1.0f);
    program.setUniformValue("uAlpha", 1.0f);
    SetFogUniforms(program);
    glLineWidth(quads ? 1.0f : std::clamp(Width, 1.0f, FLineWidthMax));
}

void TGLSceneViewer::DrawToolPath(TGLToolPathBuffers::TLeafKind Kind) {
    if (!FToolPathLines || FToolPathBuffers.LeafCount() == 0)
        return;
    const QMatrix4x4 modelView = FView * FToolPathMatrix;
    FToolPathBuffers.Draw(*this, Kind, [&](float Width) { BindLineProgram(Width, modelView); });
}

void TGLSceneViewer::DrawBackground() {
    if (FBackgroundDirty) {
        FBackgroundDirty = false;
        if (FBackgroundTexture)
            glDeleteTextures(1, &FBackgroundTexture);
        FBackgroundTexture = 0;
        if (!FBackgroundImage.isNull()) {
            const QImage image = FBackgroundImage.convertToFormat(QImage::Format_RGBA8888).mirrored();
            glGenTextures(1, &FBackgroundTexture);
            glBindTexture(GL_TEXTURE_2D, FBackgroundTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image.constBits());
        }
    }
    if (!FBackgroundTexture)
        return;
    // Pixels from the top-left corner, at the picture's own size.
    const float w = FPixelSize.width(), h = FPixelSize.height();
    QMatrix4x4 projection;
    projection.ortho(0, w, h, 0, -1, 1);
    QMatrix4x4 model;
    model.translate(0, float(FBackgroundImage.height()), 0);
    model.scale(float(FBackgroundImage.width()), -float(FBackgroundImage.height()), 1);
    QOpenGLShaderProgram& program = FPrograms->Texture();
    program.bind();
    program.setUniformValue("uModelView", model);
    program.setUniformValue("uProj", projection);
    program.setUniformValue("uModulate", QVector4D(1, 1, 1, 1));
    program.setUniformValue("uTexture", 0);
    program.setUniformValue("uFogEnabled", false);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, FBackgroundTexture);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(FUnitQuad.Vao);
    glDrawArrays(GL_TRIANGLES, 0, FUnitQuad.Count);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TGLSceneViewer::paintGL() {
    if (!FPrograms)
        return;
    const qreal dpr = devicePixelRatioF();
    FPixelSize = QSize(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    EnsureSceneFramebuffer();
    const GLuint target = FSceneFbo ? FSceneFbo->handle() : defaultFramebufferObject();
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, FPixelSize.width(), FPixelSize.height());

    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(FBackgroundColor.redF(), FBackgroundColor.greenF(), FBackgroundColor.blueF(), 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (FSceneFbo)
        glEnable(GL_MULTISAMPLE);
    DrawBackground();

    // Opaque objects write depth; blended ones test against it without writing.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_PROGRAM_POINT_SIZE);
    DrawToolPath(TGLToolPathBuffers::tplk_Feed);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawToolPath(TGLToolPathBuffers::tplk_Fast);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glUseProgram(0);
    glBindVertexArray(0);
    if (FSceneFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FSceneFbo->handle());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        glBlitFramebuffer(0, 0, FPixelSize.width(), FPixelSize.height(), 0, 0, FPixelSize.width(),
                          FPixelSize.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }
    DrawHudTexts();
    emit AfterRender();
}

void TGLSceneViewer::DrawHudTexts() {}
