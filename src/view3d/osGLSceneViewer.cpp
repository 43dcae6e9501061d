#include "osGLSceneViewer.h"

#include "osGLCamera.h"
#include "osGLOriginArrows.h"
#include "osGLScene.h"
#include "osGLSceneObjects.h"
#include "osGLShaders.h"
#include "osMainThread.h"
#include "osView3DLog.h"

#include <QFontMetricsF>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <malloc.h>
#include <typeinfo>

namespace {

constexpr float SceneAmbient = 0.4f;
constexpr float FogStart = 100;
constexpr float FogEnd = 2000;
constexpr int MaxLights = 4;
// Milliseconds between two looks whether the rasterizer is through with a layer's slice.
constexpr int SliceRetryMs = 2;
// Points that shrink with the distance: size / sqrt(1 + (d / 1000)^2).
const QVector3D PointAttenuation(1, 0, 1e-6f);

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

QVector4D Vec(const TGLColor& C) {
    return QVector4D(C.R, C.G, C.B, C.A);
}

QColor ToQColor(const TGLColor& C) {
    return QColor::fromRgbF(std::clamp(C.R, 0.0f, 1.0f), std::clamp(C.G, 0.0f, 1.0f),
                            std::clamp(C.B, 0.0f, 1.0f), std::clamp(C.A, 0.0f, 1.0f));
}

TRGBA ToRGBA(const TGLColor& C) {
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return TRGBA{byte(C.R), byte(C.G), byte(C.B), byte(C.A)};
}

QFont ToQFont(const TGLFont& F) {
    QFont font(F.Family);
    if (F.PixelSize > 0)
        font.setPixelSize(F.PixelSize);
    else
        font.setPointSizeF(F.PointSize > 0 ? F.PointSize : 9);
    font.setBold(F.Bold);
    return font;
}

// The top-left corner of a W x H text box from its anchor, Y growing downwards.
QPointF TextOrigin(TGLTextAlignment Alignment, TGLTextLayout Layout, qreal W, qreal H) {
    const qreal x = Alignment == taRightJustify ? -W : Alignment == taCenter ? -W / 2 : 0;
    const qreal y = Layout == tlBottom ? -H : Layout == tlCenter ? -H / 2 : 0;
    return QPointF(x, y);
}

bool IsBlended(const TGLBaseSceneObject& Node) {
    // Lines of one translucent colour blend whatever their mode, as a line colour's alpha
    // always did.
    if (auto* lines = dynamic_cast<const TGLLines*>(&Node))
        return lines->Blending() == bmTransparency || (!lines->UseNodeColors() && lines->LineColor().A < 1);
    if (auto* points = dynamic_cast<const TGLPoints*>(&Node))
        return points->Blending() == bmTransparency;
    if (auto* mesh = dynamic_cast<const TGLMeshNode*>(&Node))
        return mesh->Material().BlendingMode == bmTransparency;
    return dynamic_cast<const TGLFlatText*>(&Node) != nullptr;
}

bool Drawn(const TGLBaseSceneObject& Node) {
    return dynamic_cast<const TGLLines*>(&Node) || dynamic_cast<const TGLPoints*>(&Node) ||
           dynamic_cast<const TGLMeshNode*>(&Node) || dynamic_cast<const TGLFlatText*>(&Node);
}

// Mesa's software renderer bins every frame's primitives in fresh blocks of many
// megabytes; glibc hands such blocks back to the kernel when they are freed, so every
// frame faults them in again (a million-segment tool path: about 500 ms a frame instead of
// about 120). Larger blocks stay in the heap instead, and a freed top of up to 256 MiB is
// kept. Once per process, and only where no GPU draws.
void KeepFreedHeapForSoftwareRenderer() {
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
        return true;
    }();
    (void)done;
}

// Mesa's software renderer bins a draw's primitives into scenes of up to 36 MB, taking a
// new scene whenever the ones before are still being rasterized, and keeps a scene's
// blocks until it bins into it again: three million triangles drawn at once left five or
// six full scenes, 200 MB, behind. Drawn in pieces of about Piece primitives, a fence
// after each and the binning never more than Ahead pieces before the rasterizer, it fills
// three scenes of a piece each (a 65,536-position run of a mesh, a block of a tool path).
// Nothing to do where a GPU draws.
class TBinThrottle {
public:
    static constexpr size_t Piece = 65536;
    static constexpr size_t Ahead = 2;

    TBinThrottle(QOpenGLFunctions_3_3_Core& GL, bool Active) : FGL(GL), FActive(Active) {}
    ~TBinThrottle() {
        for (GLsync fence : FFences)
            FGL.glDeleteSync(fence);
    }
    TBinThrottle(const TBinThrottle&) = delete;
    TBinThrottle& operator=(const TBinThrottle&) = delete;

    // Primitives just drawn.
    void Drawn(size_t Primitives) {
        if (!FActive)
            return;
        FPending += Primitives;
        if (FPending < Piece)
            return;
        FPending = 0;
        FFences.push_back(FGL.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        if (FFences.size() > Ahead) {
            FGL.glClientWaitSync(FFences.front(), GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000'000);
            FGL.glDeleteSync(FFences.front());
            FFences.erase(FFences.begin());
        }
    }

private:
    QOpenGLFunctions_3_3_Core& FGL;
    bool FActive;
    size_t FPending = 0;
    std::vector<GLsync> FFences;
};

} // namespace

TGLSceneViewer::TGLSceneViewer(QWidget* Parent) : TGLRenderWidget(Parent) {
    setFormat(ViewerFormat());
    // A slice a turn of the event loop: whatever waits goes between two.
    FSliceTimer = new QTimer(this);
    FSliceTimer->setSingleShot(true);
    FSliceTimer->setInterval(0);
    connect(FSliceTimer, &QTimer::timeout, this, &TGLSceneViewer::ContinueLayer);
}

TGLSceneViewer::~TGLSceneViewer() {
    ReleaseGL();
}

void TGLSceneViewer::SetScene(TGLScene* Value) {
    FScene = Value;
    update();
}

void TGLSceneViewer::SetCamera(TGLCamera* Value) {
    FCamera = Value;
    update();
}

// ---- context ---------------------------------------------------------------------------

void TGLSceneViewer::initializeGL() {
    initializeOpenGLFunctions();
    // A re-parented widget gets a new context: free everything in the old one first.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLSceneViewer::ReleaseGL,
            Qt::UniqueConnection);
    try {
        FPrograms = std::make_unique<TGLShaderPrograms>();
    } catch (const std::exception& e) {
        qCWarning(lcView3D) << "3D view without drawing:" << e.what();
        FPrograms.reset();
        return;
    }
    GLfloat range[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    FLineWidthMax = std::max(1.0f, range[1]);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    FPointSizeMax = std::max(1.0f, range[1]);
    glGetIntegerv(GL_MAX_SAMPLES, &FMaxSamples);
    FSoftwareRenderer = SoftwareRendererName(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (FSoftwareRenderer)
        KeepFreedHeapForSoftwareRenderer();
    // Stipples count from the first vertex of each segment.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    UploadUnitQuad(*this, FUnitQuad);
    FGLReady = true;
}

void TGLSceneViewer::ReleaseGL() {
    if (!FGLReady)
        return;
    makeCurrent();
    for (auto& [node, entry] : FEntries)
        FreeEntry(entry);
    FEntries.clear();
    FUnitQuad.Release(*this);
    FScratch.Release(*this);
    DropLayers();
    FSceneFbo.reset();
    FGizmoFbo.reset();
    FGizmoImage.reset();
    FGizmoImageOwner = nullptr;
    FPrograms.reset();
    FGLReady = false;
    doneCurrent();
}

void TGLSceneViewer::resizeGL(int, int) {
    FSceneFbo.reset();
    DropLayers();
}

// ---- buffers ---------------------------------------------------------------------------

void TGLSceneViewer::FreeEntry(TGpuEntry& Entry) {
    for (TGLVertexBuffer& buffer : Entry.Buffers)
        buffer.Release(*this);
    Entry.Buffers.clear();
    if (Entry.Texture)
        glDeleteTextures(1, &Entry.Texture);
    Entry.Texture = 0;
}

TGLSceneViewer::TGpuEntry& TGLSceneViewer::Entry(const TGLBaseSceneObject* Node) {
    return FEntries[Node];
}

// Makes the node's GPU objects match its CPU data. A node's GeometryVersion starts anew
// with each node, so its class and the data's address and size also tell a new node at a
// reused address.
bool TGLSceneViewer::Prepare(const TGLBaseSceneObject* Node) {
    bool whole = true;
    return Prepare(Node, std::chrono::steady_clock::time_point::max(), whole);
}

bool TGLSceneViewer::Prepare(const TGLBaseSceneObject* Node, std::chrono::steady_clock::time_point Deadline,
                             bool& Whole) {
    Whole = true;
    const void* data = nullptr;
    size_t count = 0;
    const auto* lines = dynamic_cast<const TGLLines*>(Node);
    const auto* points = dynamic_cast<const TGLPoints*>(Node);
    const auto* mesh = dynamic_cast<const TGLMeshNode*>(Node);
    const auto* flat = dynamic_cast<const TGLFlatText*>(Node);
    const auto* sprite = dynamic_cast<const TGLHUDSprite*>(Node);
    if (lines) {
        count = lines->NodeCount();
        data = lines->NodeBlockCount() ? lines->NodeBlock(0).data() : nullptr;
    } else if (points) {
        count = points->Points().size();
        data = points->Points().data();
    } else if (mesh) {
        const auto& objects = mesh->MeshObjects();
        count = objects.size();
        data = objects.empty() ? nullptr : objects.front().Vertices.data();
    } else if (sprite) {
        count = size_t(sprite->Image().cacheKey());
    } else if (flat) {
        count = qHash(flat->Text());
    } else {
        return false;
    }
    const size_t kind = typeid(*Node).hash_code();
    TGpuEntry& entry = Entry(Node);
    const bool same = entry.Kind == kind && entry.Version == Node->GeometryVersion() && entry.Data == data &&
                      entry.Count == count;
    if (same && !entry.Partial)
        return true;
    // Lines sent in part go on from their next block.
    if (same && lines) {
        FSliceSent = true;
        SendLines(entry, *lines, Deadline, Whole);
        return true;
    }
    // Points only appended, in the same array: the tail goes after what the buffer holds.
    if (points && entry.Kind == kind && entry.RewriteVersion == points->RewriteVersion() &&
        entry.Data == data && count >= entry.Count && entry.Buffers.size() == 1) {
        const auto tail = std::span<const TCNCLinesNode>(points->Points()).subspan(entry.Count);
        if (AppendNodes(*this, entry.Buffers[0], tail)) {
            FVertexBytesSent += tail.size_bytes();
            entry.Version = Node->GeometryVersion();
            entry.Count = count;
            return true;
        }
    }
    FreeEntry(entry);
    entry.Kind = kind;
    entry.Version = Node->GeometryVersion();
    entry.Data = data;
    entry.Count = count;
    entry.Partial = false;
    if (lines) {
        FSliceSent = true;
        SendLines(entry, *lines, Deadline, Whole);
    } else if (points) {
        entry.Buffers.resize(1);
        // With the array's room, so that appending stays cheap until it moves.
        UploadNodes(*this, entry.Buffers[0], points->Points(), points->Capacity());
        entry.RewriteVersion = points->RewriteVersion();
        FVertexBytesSent += count * sizeof(TCNCLinesNode);
    } else if (mesh) {
        const auto& objects = mesh->MeshObjects();
        entry.Buffers.resize(objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            UploadMesh(*this, entry.Buffers[i], objects[i]);
            FVertexBytesSent += entry.Buffers[i].Bytes;
        }
        if (!mesh->Material().Texture.isNull())
            entry.Texture = UploadTexture(*this, mesh->Material().Texture, false);
    } else if (sprite) {
        entry.Texture = UploadTexture(*this, sprite->Image(), true);
        entry.TextureSize = sprite->Image().size();
    } else if (flat && !flat->Text().isEmpty()) {
        // White text on transparent, coloured by the modulation colour when drawn.
        const QFont font = ToQFont(flat->Font());
        const QFontMetricsF metrics(font);
        const QSize size(std::max(1, int(std::ceil(metrics.horizontalAdvance(flat->Text())))),
                         std::max(1, int(std::ceil(metrics.height()))));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignLeft | Qt::AlignTop, flat->Text());
        painter.end();
        entry.Texture = UploadTexture(*this, image, false);
        entry.TextureSize = size;
    }
    return true;
}

void TGLSceneViewer::SendLines(TGpuEntry& Entry, const TGLLines& Lines,
                               std::chrono::steady_clock::time_point Deadline, bool& Whole) {
    const size_t before = Entry.Buffers.size();
    Whole = UploadLinesUntil(*this, Entry.Buffers, Lines, Deadline);
    Entry.Partial = !Whole;
    for (size_t i = before; i < Entry.Buffers.size(); ++i)
        FVertexBytesSent += Entry.Buffers[i].Bytes;
}

void TGLSceneViewer::PrepareTree(const TGLBaseSceneObject* Node) {
    Prepare(Node);
    for (int i = 0; i < Node->ChildCount(); ++i)
        PrepareTree(Node->Child(i));
}

bool TGLSceneViewer::PrepareTreeUntil(const TGLBaseSceneObject* Node,
                                      std::chrono::steady_clock::time_point Deadline) {
    bool whole = true;
    Prepare(Node, Deadline, whole);
    for (int i = 0; whole && i < Node->ChildCount(); ++i)
        whole = (!FSliceSent || std::chrono::steady_clock::now() < Deadline) &&
                PrepareTreeUntil(Node->Child(i), Deadline);
    return whole;
}

void TGLSceneViewer::PrepareBuffers(const TGLBaseSceneObject* Root) {
    if (!FGLReady || !Root)
        return;
    makeCurrent();
    PrepareTree(Root);
    doneCurrent();
}

bool TGLSceneViewer::PrepareBuffersUntil(const TGLBaseSceneObject* Root,
                                         std::chrono::steady_clock::time_point Deadline) {
    FStaged = nullptr;
    if (!FGLReady || !Root)
        return true;
    makeCurrent();
    FSliceSent = false;
    const bool whole = PrepareTreeUntil(Root, Deadline);
    doneCurrent();
    if (!whole)
        FStaged = Root;
    return whole;
}

size_t TGLSceneViewer::BufferBytes(const TGLBaseSceneObject* Root) const {
    if (!Root)
        return 0;
    size_t bytes = 0;
    if (auto it = FEntries.find(Root); it != FEntries.end())
        for (const TGLVertexBuffer& buffer : it->second.Buffers)
            bytes += buffer.Bytes;
    for (int i = 0; i < Root->ChildCount(); ++i)
        bytes += BufferBytes(Root->Child(i));
    return bytes;
}

size_t TGLSceneViewer::HeldBufferBytes() const {
    size_t bytes = 0;
    for (const auto& [node, entry] : FEntries)
        for (const TGLVertexBuffer& buffer : entry.Buffers)
            bytes += buffer.Bytes;
    return bytes;
}

void TGLSceneViewer::ReleaseUnseen() {
    if (!FGLReady)
        return;
    makeCurrent();
    SweepUnseen();
    doneCurrent();
}

void TGLSceneViewer::MarkAlive(const TGLBaseSceneObject* Node) {
    if (auto it = FEntries.find(Node); it != FEntries.end())
        it->second.Seen = true;
    for (int i = 0; i < Node->ChildCount(); ++i)
        MarkAlive(Node->Child(i));
}

// Buffers of nodes no longer in the scene go; hidden nodes keep theirs (a tool group shown
// again is not uploaded twice).
void TGLSceneViewer::SweepUnseen() {
    if (FScene)
        MarkAlive(FScene->Objects());
    if (FStaged)
        MarkAlive(FStaged);
    for (auto it = FEntries.begin(); it != FEntries.end();) {
        if (!it->second.Seen) {
            FreeEntry(it->second);
            it = FEntries.erase(it);
        } else {
            it->second.Seen = false;
            ++it;
        }
    }
}

// ---- settings --------------------------------------------------------------------------

void TGLSceneViewer::SetBackgroundColor(const QColor& Value) {
    FBackgroundColor = Value;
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

// ---- the frame -------------------------------------------------------------------------

void TGLSceneViewer::CollectLights(const TGLBaseSceneObject* Node, TCollected& Out) {
    // Lights shine whatever the visibility of their node or group.
    if (auto* light = dynamic_cast<const TGLLightSource*>(Node);
        light && light->Shining() && int(Out.Lights.size()) < MaxLights) {
        const TGLColor& d = light->Diffuse();
        Out.Lights.push_back(TLight{light->AbsolutePosition(), QVector3D(d.R, d.G, d.B)});
    }
    for (int i = 0; i < Node->ChildCount(); ++i)
        CollectLights(Node->Child(i), Out);
}

void TGLSceneViewer::Collect(const TGLBaseSceneObject* Node, TCollected& Out, bool InPath) {
    if (!Node->Visible())
        return;
    InPath = InPath || dynamic_cast<const TGLToolPath*>(Node) != nullptr;
    if (auto* gizmo = dynamic_cast<const TGLOriginArrows*>(Node)) {
        // Its arrows are drawn only into its image.
        Out.Gizmos.push_back(const_cast<TGLOriginArrows*>(gizmo));
        return;
    }
    if (auto* sprite = dynamic_cast<const TGLHUDSprite*>(Node))
        Out.Sprites.push_back(sprite);
    else if (auto* text = dynamic_cast<const TGLHUDText*>(Node))
        Out.Texts.push_back(text);
    else if (Drawn(*Node)) {
        const bool blended = IsBlended(*Node);
        std::vector<TDrawItem>& to = blended                                                    ? Out.Blended
                                     : InPath && dynamic_cast<const TGLLines*>(Node) != nullptr ? Out.Layer
                                                                                                : Out.Opaque;
        to.push_back(TDrawItem{Node, Node->AbsoluteMatrix(), InPath});
    }
    for (int axis = 0; axis < 3; ++axis)
        if (Node->GetAxisInfo(axis).Visible) {
            Out.AxisLines.push_back(TDrawItem{Node, Node->AbsoluteMatrix()});
            break;
        }
    for (int i = 0; i < Node->ChildCount(); ++i)
        Collect(Node->Child(i), Out, InPath);
}

void TGLSceneViewer::CollectFrame(TCollected& Out) {
    const qreal dpr = devicePixelRatioF();
    FPixelSize = QSize(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    TGLCamera* camera = FCamera ? FCamera : FScene ? FScene->CurrentCamera() : nullptr;
    if (FScene && camera) {
        FView = camera->ViewMatrix();
        FProjection = camera->ProjectionMatrix(FPixelSize.width(), FPixelSize.height());
        FDepthOfView = camera->DepthOfView();
        CollectLights(FScene->Objects(), Out);
        Collect(FScene->Objects(), Out, false);
    }
}

TGLSceneViewer::TLayerKey TGLSceneViewer::LayerKey(const TCollected& Collected) const {
    TLayerKey key;
    TLayerView& view = key.View;
    view.Size = FPixelSize;
    view.Samples = WantedSamples();
    view.View = FView;
    view.Projection = FProjection;
    view.Background = FBackgroundColor.rgba();
    view.Fog = FFogEnabled;
    view.FogColor = FFogColor.rgba();
    view.AllNodes = FAllNodes;
    view.WideQuads = FForceWideLineQuads;
    for (const TGLHUDSprite* sprite : Collected.Sprites)
        view.Sprites.insert(view.Sprites.end(), {qreal(sprite->Image().cacheKey()), sprite->Position().x(),
                                                 sprite->Position().y(), sprite->Width(), sprite->Height()});
    for (const TDrawItem& item : Collected.Layer) {
        const auto& lines = static_cast<const TGLLines&>(*item.Node);
        key.Items.push_back(TLayerItem{&lines, lines.GeometryVersion(),
                                       lines.NodeBlockCount() ? lines.NodeBlock(0).data() : nullptr,
                                       lines.NodeCount(), item.Model, lines.LineWidth(), lines.LinePattern(),
                                       lines.LineColor(), lines.UseNodeColors(), int(lines.Mode())});
    }
    return key;
}

// Changed tool path lines go in slices when the picture before can stay meanwhile (nothing
// of a tool path was shown, or the layer shown has this view) and they are more than a
// slice.
bool TGLSceneViewer::CanSlice(const TCollected& Collected, const TLayerKey& Key) {
    if (!FSliceLayer || FWholeNext)
        return false;
    if (!(FShownNoLayerItems || (FLayer && FLayerKey.View == Key.View && !(FLayerKey.Items == Key.Items))))
        return false;
    // The nodes the frame would draw, coarser levels taken where they apply.
    size_t nodes = 0;
    for (const TDrawItem& item : Collected.Layer) {
        if (!Prepare(item.Node))
            continue;
        const auto& lines = static_cast<const TGLLines&>(*item.Node);
        const QMatrix4x4 modelView = FView * item.Model;
        for (const TGLVertexBuffer& buffer : Entry(&lines).Buffers) {
            const TGLStripLevel* level = LevelOf(lines, buffer, modelView, FProjection);
            nodes += size_t(level ? level->Count : buffer.Count);
        }
    }
    return nodes > FSliceNodes;
}

std::unique_ptr<QOpenGLFramebufferObject> TGLSceneViewer::NewLayerBuffer() const {
    // As the frame's own buffer, so that colour and depth copy over as they are.
    QOpenGLFramebufferObjectFormat format;
    format.setSamples(FramebufferSamples());
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setInternalTextureFormat(GL_RGBA8);
    return std::make_unique<QOpenGLFramebufferObject>(FPixelSize, format);
}

// The cleared colour and depth, and the sprites over them without depth.
void TGLSceneViewer::DrawBackground(const TCollected& Collected) {
    glViewport(0, 0, FPixelSize.width(), FPixelSize.height());
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(FBackgroundColor.redF(), FBackgroundColor.greenF(), FBackgroundColor.blueF(), 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const TGLHUDSprite* sprite : Collected.Sprites)
        DrawSprite(*sprite);
}

// Opaque objects write depth.
void TGLSceneViewer::SetOpaqueState() {
    glViewport(0, 0, FPixelSize.width(), FPixelSize.height());
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// The layer's lines from Item's Buffer on until Nodes are drawn (all with the maximum);
// true when the last is drawn.
bool TGLSceneViewer::DrawLayerItems(const TCollected& Collected, size_t& Item, size_t& Buffer, size_t Nodes) {
    const size_t before = FLineNodesDrawn;
    for (; Item < Collected.Layer.size(); ++Item, Buffer = 0) {
        const TDrawItem& item = Collected.Layer[Item];
        if (!Prepare(item.Node))
            continue;
        const auto& lines = static_cast<const TGLLines&>(*item.Node);
        const size_t drawn = FLineNodesDrawn - before;
        Buffer = DrawLineBuffers(lines, FView * item.Model, FProjection, Buffer,
                                 Nodes > drawn ? Nodes - drawn : 1);
        if (Buffer < Entry(&lines).Buffers.size())
            return false;
        if (FLineNodesDrawn - before >= Nodes && Item + 1 < Collected.Layer.size()) {
            ++Item;
            Buffer = 0;
            return false;
        }
    }
    return true;
}

void TGLSceneViewer::DropLayers() {
    FLayer.reset();
    FLayerKey = TLayerKey();
    DropBuild();
}

void TGLSceneViewer::DropBuild() {
    if (FBuild && FBuild->Fence)
        glDeleteSync(FBuild->Fence);
    FBuild.reset();
    if (FSliceTimer)
        FSliceTimer->stop();
}

// The next slice of the layer under way, drawn while the scene is as it was when the
// layer began; else the next frame decides anew. A slice waits (without blocking) until the
// rasterizer is through with the one before, so that no frame waits for more than a slice;
// the layer is shown once it is rasterized whole.
void TGLSceneViewer::ContinueLayer() {
    // Calls handed over meanwhile (an API request, a slice of the next tool path) go before
    // the next slice: a zero timer can otherwise run slice after slice ahead of them.
    const QPointer<TGLSceneViewer> alive(this);
    ServeMainThreadHandOvers();
    if (!alive || !FBuild || !FGLReady || !FPrograms)
        return;
    makeCurrent();
    if (FBuild->Fence) {
        if (glClientWaitSync(FBuild->Fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED) {
            doneCurrent();
            FSliceTimer->start(SliceRetryMs);
            return;
        }
        glDeleteSync(FBuild->Fence);
        FBuild->Fence = nullptr;
    }
    TCollected collected;
    CollectFrame(collected);
    if (!(LayerKey(collected) == FBuild->Key)) {
        // Started again by the next frame; a second change on the way: drawn in one go.
        DropBuild();
        FWholeNext = ++FRestarts > 1;
        doneCurrent();
        update();
        return;
    }
    if (FBuild->Sent) {
        doneCurrent();
        FLayer = std::move(FBuild->Fbo);
        FLayerKey = std::move(FBuild->Key);
        FBuild.reset();
        FRestarts = 0;
        update();
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, FBuild->Fbo->handle());
    SetOpaqueState();
    const size_t shown = FLineNodesDrawn;
    FBuild->Sent = DrawLayerItems(collected, FBuild->Item, FBuild->Buffer, FSliceNodes);
    FLineNodesDrawn = shown;
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    FBuild->Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The rasterizer goes on with it while the event loop turns.
    glFlush();
    CheckGLErrors();
    doneCurrent();
    FSliceTimer->start(0);
}

QImage TGLSceneViewer::grabFramebuffer() {
    FGrabbing = true;
    QImage image = TGLRenderWidget::grabFramebuffer();
    FGrabbing = false;
    return image;
}

void TGLSceneViewer::paintGL() {
    if (!FPrograms) {
        // Without programs only the background colour.
        glClearColor(FBackgroundColor.redF(), FBackgroundColor.greenF(), FBackgroundColor.blueF(), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    FLineNodesDrawn = 0;
    TCollected collected;
    CollectFrame(collected);
    EnsureSceneFramebuffer();
    const GLuint target = FSceneFbo ? FSceneFbo->handle() : defaultFramebufferObject();

    // The tool paths' opaque lines: from the layer when it holds them with this view; when
    // they changed, in slices while the picture before stays; in a new layer drawn whole
    // when the camera stands still; straight into the frame while it moves.
    TLayerKey key = LayerKey(collected);
    const bool stillView = FLastView && *FLastView == key.View;
    FLastView = key.View;
    if (FBuild && !(FBuild->Key == key)) {
        // Changed on the way: started again once, then drawn in one go.
        DropBuild();
        FWholeNext = FWholeNext || ++FRestarts > 1;
    }
    bool old = false; // the picture before a layer under way
    bool straight = false;
    if (collected.Layer.empty() || FNoLayer) {
        DropLayers();
        straight = true;
    } else if (FLayer && FLayerKey == key) {
        DropBuild();
    } else if (!FGrabbing && (FBuild || CanSlice(collected, key))) {
        old = true;
        if (!FBuild) {
            FBuild = std::make_unique<TLayerBuild>();
            FBuild->Fbo = NewLayerBuffer();
            FBuild->Key = std::move(key);
            glBindFramebuffer(GL_FRAMEBUFFER, FBuild->Fbo->handle());
            DrawBackground(collected);
            FSliceTimer->start(0);
        }
    } else if (!stillView) {
        DropLayers();
        straight = true;
    } else {
        DropBuild();
        if (!FLayer || FLayer->size() != FPixelSize)
            FLayer = NewLayerBuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, FLayer->handle());
        DrawBackground(collected);
        SetOpaqueState();
        size_t item = 0, buffer = 0;
        DrawLayerItems(collected, item, buffer, std::numeric_limits<size_t>::max());
        FLayerKey = std::move(key);
    }
    if (!old) {
        FWholeNext = false;
        FRestarts = 0;
        FShownNoLayerItems = collected.Layer.empty();
    }
    FShowsWholeScene = !old;
    const bool pathShown = !collected.Layer.empty() && !(old && !FLayer);

    if (FLayer && !straight) {
        // Stencil too: every channel of the same packed format lets a driver copy the
        // memory instead of drawing the depth.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FLayer->handle());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        glBlitFramebuffer(0, 0, FPixelSize.width(), FPixelSize.height(), 0, 0, FPixelSize.width(),
                          FPixelSize.height(),
                          GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        DrawBackground(collected);
        if (straight) {
            SetOpaqueState();
            size_t item = 0, buffer = 0;
            DrawLayerItems(collected, item, buffer, std::numeric_limits<size_t>::max());
        }
    }

    // The other opaque objects; blended ones test against the depth without writing.
    SetOpaqueState();
    for (const TDrawItem& item : collected.Opaque)
        DrawItem(item, FView, FProjection, collected.Lights);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const TDrawItem& item : collected.Blended)
        if (pathShown || !item.InPath)
            DrawItem(item, FView, FProjection, collected.Lights);
    for (const TDrawItem& item : collected.AxisLines)
        DrawAxisLines(item);

    glDisable(GL_DEPTH_TEST);
    for (TGLOriginArrows* gizmo : collected.Gizmos)
        DrawGizmo(*gizmo);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (FSceneFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FSceneFbo->handle());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        glBlitFramebuffer(0, 0, FPixelSize.width(), FPixelSize.height(), 0, 0, FPixelSize.width(),
                          FPixelSize.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }
    SweepUnseen();
    CheckGLErrors();
    if (!collected.Texts.empty()) {
        QOpenGLPaintDevice device(FPixelSize);
        device.setDevicePixelRatio(devicePixelRatioF());
        QPainter painter(&device);
        DrawHudTexts(painter, collected.Texts);
    }
    emit AfterRender();
}

void TGLSceneViewer::DrawItem(const TDrawItem& Item, const QMatrix4x4& View, const QMatrix4x4& Projection,
                              const std::vector<TLight>& Lights) {
    if (!Prepare(Item.Node))
        return;
    const QMatrix4x4 modelView = View * Item.Model;
    if (auto* lines = dynamic_cast<const TGLLines*>(Item.Node))
        DrawLines(*lines, modelView, Projection);
    else if (auto* points = dynamic_cast<const TGLPoints*>(Item.Node))
        DrawPoints(*points, modelView, Projection);
    else if (auto* mesh = dynamic_cast<const TGLMeshNode*>(Item.Node))
        DrawMesh(*mesh, modelView, Projection, View, Lights);
    else if (auto* flat = dynamic_cast<const TGLFlatText*>(Item.Node))
        DrawFlatText(*flat, modelView, Projection);
}

void TGLSceneViewer::SetFogUniforms(QOpenGLShaderProgram& Program, bool Enabled) {
    Program.setUniformValue("uFogEnabled", Enabled && FFogEnabled);
    Program.setUniformValue("uFogColor", QVector3D(FFogColor.redF(), FFogColor.greenF(), FFogColor.blueF()));
    Program.setUniformValue("uFogStart", FogStart);
    Program.setUniformValue("uFogEnd", FogEnd);
}

QOpenGLShaderProgram& TGLSceneViewer::BindLineProgram(float Width, uint16_t Pattern,
                                                      const QMatrix4x4& ModelView,
                                                      const QMatrix4x4& Projection) {
    // The driver's own wide lines where it has them, else quads of the geometry shader;
    // unbroken lines without fog take the program that leaves both out.
    const bool quads = Width > 1 && (FForceWideLineQuads || Width > FLineWidthMax);
    QOpenGLShaderProgram& program = quads                               ? FPrograms->WideLine()
                                    : Pattern == 0xFFFF && !FFogEnabled ? FPrograms->PlainLine()
                                                                        : FPrograms->Line();
    program.bind();
    program.setUniformValue("uModelView", ModelView);
    program.setUniformValue("uProj", Projection);
    program.setUniformValue("uViewport", QVector2D(FPixelSize.width(), FPixelSize.height()));
    program.setUniformValue("uLineWidth", Width);
    program.setUniformValue("uStipple", int(Pattern));
    program.setUniformValue("uStippleFactor", 1.0f);
    program.setUniformValue("uUseLineColor", false);
    SetFogUniforms(program, true);
    glLineWidth(quads ? 1.0f : std::clamp(Width, 1.0f, FLineWidthMax));
    return program;
}

// The side of a pixel in Model's units where the box Min .. Max comes nearest the eye (0
// where the eye is inside its depth range).
float TGLSceneViewer::PixelSize(const QVector3D& Min, const QVector3D& Max, const QMatrix4x4& ModelView,
                                const QMatrix4x4& Projection) const {
    const float across =
        std::max(Projection(0, 0) * float(FPixelSize.width()), Projection(1, 1) * float(FPixelSize.height()));
    if (!(across > 0))
        return 0;
    // Model units to eye units: the longest axis of the model-view's turn and scale.
    float scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale, ModelView.column(c).toVector3D().length());
    if (!(scale > 0))
        return 0;
    float depth = 2; // orthographic: the view's height is 2 / Projection(1, 1) at any depth
    if (Projection(3, 3) == 0) {
        depth = std::numeric_limits<float>::max();
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D p(corner & 1 ? Max.x() : Min.x(), corner & 2 ? Max.y() : Min.y(),
                              corner & 4 ? Max.z() : Min.z());
            depth = std::min(depth, -ModelView.map(p).z());
        }
        if (!(depth > 0))
            return 0;
        depth *= 2;
    }
    return depth / across / scale;
}

void TGLSceneViewer::DrawLines(const TGLLines& Lines, const QMatrix4x4& ModelView,
                               const QMatrix4x4& Projection) {
    DrawLineBuffers(Lines, ModelView, Projection, 0, std::numeric_limits<size_t>::max());
}

// The coarser level a strip's buffer draws: the coarsest whose nodes come no closer on the
// screen than half a pixel (an unbroken line keeps its pixels; a dashed one keeps all its
// nodes); none: all the nodes.
const TGLStripLevel* TGLSceneViewer::LevelOf(const TGLLines& Lines, const TGLVertexBuffer& Buffer,
                                             const QMatrix4x4& ModelView,
                                             const QMatrix4x4& Projection) const {
    if (Lines.LinePattern() != 0xFFFF || FAllNodes || Buffer.Levels.empty())
        return nullptr;
    const float tolerance = 0.5f * PixelSize(Buffer.BoxMin, Buffer.BoxMax, ModelView, Projection);
    const TGLStripLevel* level = nullptr;
    for (const TGLStripLevel& l : Buffer.Levels)
        if (l.Tolerance <= tolerance)
            level = &l;
    return level;
}

size_t TGLSceneViewer::DrawLineBuffers(const TGLLines& Lines, const QMatrix4x4& ModelView,
                                       const QMatrix4x4& Projection, size_t First, size_t Nodes) {
    const std::vector<TGLVertexBuffer>& buffers = Entry(&Lines).Buffers;
    if (Lines.NodeCount() < 2)
        return buffers.size();
    QOpenGLShaderProgram& program =
        BindLineProgram(Lines.LineWidth(), Lines.LinePattern(), ModelView, Projection);
    program.setUniformValue("uUseLineColor", !Lines.UseNodeColors());
    program.setUniformValue("uLineColor", Vec(Lines.LineColor()));
    // A buffer a block, in order: the same segments as one buffer of all the nodes.
    TBinThrottle throttle(*this, FSoftwareRenderer);
    size_t drawn = 0;
    size_t next = First;
    for (; next < buffers.size() && (next == First || drawn < Nodes); ++next) {
        const TGLVertexBuffer& buffer = buffers[next];
        if (buffer.Count < 2)
            continue;
        glBindVertexArray(buffer.Vao);
        const TGLStripLevel* level = LevelOf(Lines, buffer, ModelView, Projection);
        const size_t count = size_t(level ? level->Count : buffer.Count);
        if (level)
            glDrawElements(GL_LINE_STRIP, level->Count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(level->Offset));
        else
            glDrawArrays(Lines.Mode() == lmSegments ? GL_LINES : GL_LINE_STRIP, 0, buffer.Count);
        FLineNodesDrawn += count;
        drawn += count;
        throttle.Drawn(count);
    }
    glBindVertexArray(0);
    return next;
}

void TGLSceneViewer::DrawPoints(const TGLPoints& Points, const QMatrix4x4& ModelView,
                                const QMatrix4x4& Projection) {
    const TGLVertexBuffer& buffer = Entry(&Points).Buffers.front();
    if (buffer.Empty())
        return;
    QOpenGLShaderProgram& program = FPrograms->Point();
    program.bind();
    program.setUniformValue("uModelView", ModelView);
    program.setUniformValue("uProj", Projection);
    program.setUniformValue("uPointSize", Points.Size());
    program.setUniformValue("uAttenuation",
                            Points.DistanceAttenuation() ? PointAttenuation : QVector3D(1, 0, 0));
    program.setUniformValue("uMaxPointSize", FPointSizeMax);
    program.setUniformValue("uRound", Points.Style() == psRound);
    SetFogUniforms(program, true);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    if (!Points.DepthWrite())
        glDepthMask(GL_FALSE);
    glBindVertexArray(buffer.Vao);
    glDrawArrays(GL_POINTS, 0, buffer.Count);
    glBindVertexArray(0);
    glDepthMask(depthMask);
}

void TGLSceneViewer::DrawMesh(const TGLMeshNode& Mesh, const QMatrix4x4& ModelView,
                              const QMatrix4x4& Projection, const QMatrix4x4& View,
                              const std::vector<TLight>& Lights) {
    const TGpuEntry& entry = Entry(&Mesh);
    const TGLMaterial& m = Mesh.Material();
    const auto bind = [&](QOpenGLShaderProgram& Program) {
        Program.bind();
        Program.setUniformValue("uModelView", ModelView);
        Program.setUniformValue("uProj", Projection);
        Program.setUniformValue("uNormalMatrix", ModelView.normalMatrix());
        Program.setUniformValue("uLighting", m.Lighting);
        Program.setUniformValue("uTextured", entry.Texture != 0);
        Program.setUniformValue("uTexture", 0);
        Program.setUniformValue("uFrontAmbient", Vec(m.FrontProperties.Ambient));
        Program.setUniformValue("uFrontDiffuse", Vec(m.FrontProperties.Diffuse));
        Program.setUniformValue("uFrontEmission", Vec(m.FrontProperties.Emission));
        Program.setUniformValue("uBackAmbient", Vec(m.BackProperties.Ambient));
        Program.setUniformValue("uBackDiffuse", Vec(m.BackProperties.Diffuse));
        Program.setUniformValue("uBackEmission", Vec(m.BackProperties.Emission));
        Program.setUniformValue("uFrontSpecular", Vec(m.FrontProperties.Specular));
        Program.setUniformValue("uBackSpecular", Vec(m.BackProperties.Specular));
        Program.setUniformValue("uFrontShininess", m.FrontProperties.Shininess);
        Program.setUniformValue("uBackShininess", m.BackProperties.Shininess);
        Program.setUniformValue("uSceneAmbient", SceneAmbient);
        Program.setUniformValue("uLightCount", int(Lights.size()));
        for (size_t i = 0; i < Lights.size(); ++i) {
            const QByteArray index = QByteArray::number(qulonglong(i));
            Program.setUniformValue(("uLightEyePos[" + index + "]").constData(),
                                    View.map(Lights[i].Position));
            Program.setUniformValue(("uLightDiffuse[" + index + "]").constData(), Lights[i].Diffuse);
        }
        SetFogUniforms(Program, true);
    };
    if (m.FaceCulling == fcNoCull) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    glPolygonMode(GL_FRONT_AND_BACK, m.PolygonMode == pmLines    ? GL_LINE
                                     : m.PolygonMode == pmPoints ? GL_POINT
                                                                 : GL_FILL);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, entry.Texture);
    const auto& objects = Mesh.MeshObjects();
    // Positions alone in a material without a highlight take the program that computes
    // nothing else (a software renderer pays per fragment for all it could compute).
    const auto shines = [](const TGLFaceProperties& Face) {
        return Face.Shininess > 0 && (Face.Specular.R != 0 || Face.Specular.G != 0 || Face.Specular.B != 0);
    };
    const bool highlight = m.Lighting && (shines(m.FrontProperties) || shines(m.BackProperties));
    QOpenGLShaderProgram* bound = nullptr;
    TBinThrottle throttle(*this, FSoftwareRenderer);
    for (size_t i = 0; i < entry.Buffers.size() && i < objects.size(); ++i) {
        const TGLVertexBuffer& buffer = entry.Buffers[i];
        if (buffer.Empty())
            continue;
        QOpenGLShaderProgram& program =
            buffer.FlatNormals && !entry.Texture && !highlight ? FPrograms->PlainMesh() : FPrograms->Mesh();
        if (&program != bound) {
            bind(program);
            bound = &program;
        }
        program.setUniformValue("uVertexColors", !objects[i].Colors.empty());
        program.setUniformValue("uFlatNormals", buffer.FlatNormals);
        glBindVertexArray(buffer.Vao);
        if (buffer.Ebo) {
            for (const TGLIndexRun& run : buffer.Runs) {
                glDrawElementsBaseVertex(GL_TRIANGLES, run.Count, GL_UNSIGNED_SHORT,
                                         reinterpret_cast<const void*>(run.Offset), run.BaseVertex);
                throttle.Drawn(size_t(run.Count) / 3);
            }
        } else {
            glDrawArrays(GL_TRIANGLES, 0, buffer.Count);
            throttle.Drawn(size_t(buffer.Count) / 3);
        }
    }
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void TGLSceneViewer::DrawFlatText(const TGLFlatText& Text, const QMatrix4x4& ModelView,
                                  const QMatrix4x4& Projection) {
    const TGpuEntry& entry = Entry(&Text);
    if (!entry.Texture)
        return;
    // One scene unit a font pixel in the node's XY plane, Y up, placed by its anchor.
    const float w = entry.TextureSize.width(), h = entry.TextureSize.height();
    const QPointF origin = TextOrigin(Text.Alignment(), Text.Layout(), w, h);
    QMatrix4x4 quad = ModelView;
    quad.translate(float(origin.x()), float(-origin.y()) - h, 0);
    quad.scale(w, h, 1);
    QOpenGLShaderProgram& program = FPrograms->Texture();
    program.bind();
    program.setUniformValue("uModelView", quad);
    program.setUniformValue("uProj", Projection);
    program.setUniformValue("uModulate", Vec(Text.ModulateColor()));
    program.setUniformValue("uTexture", 0);
    SetFogUniforms(program, true);
    if (Text.TwoSided()) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, entry.Texture);
    glBindVertexArray(FUnitQuad.Vao);
    glDrawArrays(GL_TRIANGLES, 0, FUnitQuad.Count);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_CULL_FACE);
}

// Each visible axis line of a node: unlit, blended, along the local axis from BoundMin to
// BoundMax (a NaN bound reaching the camera's depth of view), from ColorMin to ColorMax.
void TGLSceneViewer::DrawAxisLines(const TDrawItem& Item) {
    for (int axis = 0; axis < 3; ++axis) {
        const TGLAxisInfo& info = Item.Node->GetAxisInfo(axis);
        if (!info.Visible)
            continue;
        const float lo = std::isnan(info.BoundMin) ? -FDepthOfView : info.BoundMin;
        const float hi = std::isnan(info.BoundMax) ? FDepthOfView : info.BoundMax;
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        a[axis] = lo;
        b[axis] = hi;
        const TCNCLinesNode nodes[2] = {{a[0], a[1], a[2], ToRGBA(ColorToGLColor(info.ColorMin))},
                                        {b[0], b[1], b[2], ToRGBA(ColorToGLColor(info.ColorMax))}};
        UploadNodes(*this, FScratch, nodes);
        BindLineProgram(info.LineWidth, info.Pattern, FView * Item.Model, FProjection);
        glBindVertexArray(FScratch.Vao);
        glDrawArrays(GL_LINES, 0, 2);
        glBindVertexArray(0);
    }
}

// A quad of Width x Height pixels with its top-left corner at (X, Y), origin top left.
void TGLSceneViewer::DrawScreenQuad(GLuint Texture, float X, float Y, float Width, float Height) {
    const qreal dpr = devicePixelRatioF();
    QMatrix4x4 projection;
    projection.ortho(0, float(FPixelSize.width() / dpr), float(FPixelSize.height() / dpr), 0, -1, 1);
    QMatrix4x4 model;
    model.translate(X, Y + Height, 0);
    model.scale(Width, -Height, 1);
    QOpenGLShaderProgram& program = FPrograms->Texture();
    program.bind();
    program.setUniformValue("uModelView", model);
    program.setUniformValue("uProj", projection);
    program.setUniformValue("uModulate", QVector4D(1, 1, 1, 1));
    program.setUniformValue("uTexture", 0);
    SetFogUniforms(program, false);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glBindVertexArray(FUnitQuad.Vao);
    glDrawArrays(GL_TRIANGLES, 0, FUnitQuad.Count);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TGLSceneViewer::DrawSprite(const TGLHUDSprite& Sprite) {
    if (!Prepare(&Sprite))
        return;
    const TGpuEntry& entry = Entry(&Sprite);
    if (!entry.Texture)
        return;
    DrawScreenQuad(entry.Texture, Sprite.Position().x() - Sprite.Width() / 2,
                   Sprite.Position().y() - Sprite.Height() / 2, Sprite.Width(), Sprite.Height());
}

// ---- the origin-arrows gizmo ------------------------------------------------------------

void TGLSceneViewer::DrawGizmo(TGLOriginArrows& Gizmo) {
    const qreal dpr = devicePixelRatioF();
    Gizmo.SetViewerSize(int(FPixelSize.width() / dpr), int(FPixelSize.height() / dpr));
    Gizmo.DoRender();
    if (!FGizmoImage || FGizmoImageOwner != &Gizmo || FGizmoImageVersion != Gizmo.ImageVersion())
        RenderGizmoImage(Gizmo);
    if (!FGizmoImage)
        return;
    constexpr float size = TGLOriginArrows::ImageSize;
    glEnable(GL_BLEND);
    DrawScreenQuad(FGizmoImage->texture(), Gizmo.SpriteX() - size / 2, Gizmo.SpriteY() - size / 2, size,
                   size);
}

// The arrows through the gizmo's camera into a transparent 128 x 128 image, four times
// multisampled where the driver allows, unlit.
void TGLSceneViewer::RenderGizmoImage(TGLOriginArrows& Gizmo) {
    TGLCamera* camera = Gizmo.NavCamera();
    TGLDummyCube* cube = Gizmo.Cube();
    if (!camera || !cube)
        return;
    constexpr int size = TGLOriginArrows::ImageSize;
    if (!FGizmoImage) {
        QOpenGLFramebufferObjectFormat format;
        format.setSamples(std::min(4, FMaxSamples));
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        format.setInternalTextureFormat(GL_RGBA8);
        FGizmoFbo = std::make_unique<QOpenGLFramebufferObject>(size, size, format);
        QOpenGLFramebufferObjectFormat plain;
        plain.setInternalTextureFormat(GL_RGBA8);
        FGizmoImage = std::make_unique<QOpenGLFramebufferObject>(size, size, plain);
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    FGizmoFbo->bind();
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const QMatrix4x4 view = camera->ViewMatrix();
    const QMatrix4x4 projection = camera->ProjectionMatrix(size, size);
    const bool fog = FFogEnabled;
    FFogEnabled = false;
    for (int i = 0; i < cube->ChildCount(); ++i) {
        const TGLBaseSceneObject* arrow = cube->Child(i);
        if (!arrow->Visible() || !Drawn(*arrow))
            continue;
        // The image is drawn unlit: no lights.
        DrawItem(TDrawItem{arrow, arrow->AbsoluteMatrix()}, view, projection, {});
    }
    FFogEnabled = fog;
    QOpenGLFramebufferObject::blitFramebuffer(FGizmoImage.get(), FGizmoFbo.get());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glViewport(0, 0, FPixelSize.width(), FPixelSize.height());
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    FGizmoImageVersion = Gizmo.ImageVersion();
    FGizmoImageOwner = &Gizmo;
    ++FGizmoRenderCount;
}

// The first error of a frame's GL calls is kept and logged once per kind: a fault of the
// drawing leaves a trace without flooding the log at every frame.
void TGLSceneViewer::CheckGLErrors() {
    for (GLenum e = glGetError(), n = 0; e != GL_NO_ERROR && n < 16; e = glGetError(), ++n) {
        if (e != FLastGLError)
            qCWarning(lcView3D) << "3D view: OpenGL error" << Qt::hex << e;
        FLastGLError = e;
    }
}

// ---- HUD texts -------------------------------------------------------------------------

float TGLSceneViewer::TextWidth(const TGLFont& Font, const QString& Text) {
    return float(QFontMetricsF(ToQFont(Font)).horizontalAdvance(Text));
}

void TGLSceneViewer::DrawHudTexts(QPainter& Painter, const std::vector<const TGLHUDText*>& Texts) {
    Painter.setRenderHint(QPainter::TextAntialiasing);
    for (const TGLHUDText* text : Texts) {
        if (text->Text().isEmpty())
            continue;
        const QFont font = ToQFont(text->Font());
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text->Text()), metrics.height());
        Painter.save();
        Painter.setFont(font);
        Painter.setPen(ToQColor(text->ModulateColor()));
        Painter.translate(text->Position().x(), text->Position().y());
        // Counter-clockwise on the screen, whose Y grows downwards here.
        Painter.rotate(-text->TextRotation());
        const QPointF origin = TextOrigin(text->Alignment(), text->Layout(), size.width(), size.height());
        Painter.drawText(QRectF(origin, size), Qt::AlignLeft | Qt::AlignTop, text->Text());
        Painter.restore();
    }
}
