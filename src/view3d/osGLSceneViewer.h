#pragma once
// The OpenGL viewer of the 3D view: draws a scene through its camera in an OpenGL 3.3 core
// context (not forward-compatible, so wide lines stay available). Passes: the background
// (colour, then the HUD sprites such as the picture at its pixel size), the opaque
// objects, the blended ones with depth writes off, the origin-arrows gizmo in its corner,
// and last the HUD texts by QPainter. The viewer owns only GPU objects, made from the
// scene's CPU arrays on the main thread: when a node's GeometryVersion moves, and all
// again in a new context.

#include "osGLGpuBuffers.h"
#include "osGLRenderWidget.h"
#include "osGLScene.h"
#include "osSettingsTypes.h"

#include <QColor>
#include <QMatrix4x4>
#include <QOpenGLFunctions_3_3_Core>

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QPainter;
class QTimer;
class TGLBaseSceneObject;
class TGLCamera;
class TGLFlatText;
struct TGLFont;
class TGLHUDSprite;
class TGLHUDText;
class TGLLines;
class TGLMeshNode;
class TGLOriginArrows;
class TGLPoints;
class TGLScene;
class TGLShaderPrograms;

class TGLSceneViewer : public TGLRenderWidget, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    explicit TGLSceneViewer(QWidget* Parent = nullptr);
    ~TGLSceneViewer() override;

    // The scene drawn (not owned). Its OnChange stays the frame's: the frame asks for
    // frames with update().
    TGLScene* Scene() const { return FScene; }
    void SetScene(TGLScene* Value);
    // The camera (not owned); none: the scene's current camera.
    TGLCamera* Camera() const { return FCamera; }
    void SetCamera(TGLCamera* Value);
    // Fills the buffers of Root's subtree now when the context exists (the tool path at
    // its hand-over); anything else is filled when it is first drawn.
    void PrepareBuffers(const TGLBaseSceneObject* Root);
    // The same in slices: what fits until Deadline (at least one block of lines a call);
    // false while more is to go. Root need not be in the scene yet: what it was sent stays
    // until it is whole, another root is staged or DropStagedBuffers.
    bool PrepareBuffersUntil(const TGLBaseSceneObject* Root, std::chrono::steady_clock::time_point Deadline);
    // Lets the next frame free what a staged root was sent (the root is going away).
    void DropStagedBuffers() { FStaged = nullptr; }
    // Bytes of vertex buffers the nodes of Root's subtree hold on the GPU.
    size_t BufferBytes(const TGLBaseSceneObject* Root) const;
    // Bytes of vertex buffers held for every node, in the scene or gone from it.
    size_t HeldBufferBytes() const;
    // Frees now what nodes gone from the scene hold. A frame does it too, but a view on a
    // page not shown draws none: every tool path opened meanwhile would stay on the GPU.
    void ReleaseUnseen();
    // Bytes of vertex data sent to the GPU since creation (tests and benches).
    uint64_t VertexBytesSent() const { return FVertexBytesSent; }
    // Nodes of lines drawn in the last frame (tests and benches).
    size_t LineNodesDrawn() const { return FLineNodesDrawn; }

    // A frame whose camera did not move since the one before keeps the background and the
    // tool paths' opaque lines, with their depth, in a layer of their own: a frame that
    // only moves the tool or other objects copies the layer and does not draw the path
    // again. With slicing on, changed path lines (a new path) are drawn into a new layer a
    // few blocks a turn of the event loop, the frames until it is whole showing the picture
    // before them; off (the default), every layer is drawn whole in its frame.
    void SetSliceLayer(bool Value) { FSliceLayer = Value; }
    // A layer is being drawn in slices.
    bool LayerPending() const { return FBuild != nullptr; }
    // The last frame showed the scene as it is, not the picture before a layer under way.
    bool ShowsWholeScene() const { return FShowsWholeScene; }
    // Test only: nodes a slice draws at least (whole blocks, at least one), and that a layer
    // must draw to go in slices.
    void SetLayerSliceNodesForTests(size_t Value) { FSliceNodes = Value; }
    // Test only: every frame draws all its objects itself, without the layer.
    void SetNoLayerForTests(bool Value) { FNoLayer = Value; }
    // A fresh frame's picture; a layer under way is drawn whole for it.
    QImage grabFramebuffer();

    QColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(const QColor& Value);
    // Linear fog from 100 to 2000 (eye distance) in the fog colour.
    bool FogEnabled() const { return FFogEnabled; }
    void SetFogEnabled(bool Value);
    QColor FogColor() const { return FFogColor; }
    void SetFogColor(const QColor& Value);

    // The multisampling of the render buffer. Set only when the context is hardware
    // accelerated (a software renderer keeps its mode); read: the mode in use.
    TGLAntiAliasing AntiAliasing() const { return FAntiAliasing; }
    void SetAntiAliasing(TGLAntiAliasing Value);
    // Samples of the own render buffer (0: drawn straight into the widget's buffer).
    int FramebufferSamples() const;
    // The context renders on a GPU (False without a context and on Mesa's software drivers).
    bool HardwareAccelerated() const;
    // Test only: take the context as hardware accelerated, whatever its renderer.
    void SetAssumeAcceleratedForTests(bool Value) { FAssumeAccelerated = Value; }
    // Test only: draw every line wider than one pixel through the geometry-shader quads.
    void SetForceWideLineQuadsForTests(bool Value);
    // Test only: draw every strip with all its nodes, whatever its coarser levels.
    void SetAllNodesForTests(bool Value) { FAllNodes = Value; }
    // Widest line the driver draws itself (1: wider lines go to the quads).
    float MaxLineWidth() const { return FLineWidthMax; }

    // The width in pixels of Text drawn in Font, as the HUD texts are drawn.
    static float TextWidth(const TGLFont& Font, const QString& Text);

    // The camera matrices of the last frame.
    const QMatrix4x4& ViewMatrix() const { return FView; }
    const QMatrix4x4& ProjectionMatrix() const { return FProjection; }
    // Times the origin-arrows image was rendered.
    int GizmoRenderCount() const { return FGizmoRenderCount; }
    // The last OpenGL error the viewer's drawing left (GL_NO_ERROR: none so far).
    GLenum LastGLError() const { return FLastGLError; }

signals:
    // After every frame: the frame lets the origin-arrows gizmo follow the camera.
    void AfterRender();

protected:
    void initializeGL() override;
    void resizeGL(int W, int H) override;
    void paintGL() override;

private:
    // The GPU objects of one node, with what they were made from.
    struct TGpuEntry {
        size_t Kind = 0; // the node's class
        uint64_t Version = 0;
        uint64_t RewriteVersion = 0; // points: the RewriteVersion the buffer holds
        const void* Data = nullptr;
        size_t Count = 0;
        std::vector<TGLVertexBuffer> Buffers;
        GLuint Texture = 0;
        QSize TextureSize;
        bool Seen = false;
        // Lines sent in slices (a buffer a block so far): not drawn before all are there.
        bool Partial = false;
    };
    struct TDrawItem {
        const TGLBaseSceneObject* Node;
        QMatrix4x4 Model;
        bool InPath = false; // inside a tool path
    };
    struct TLight {
        QVector3D Position;
        QVector3D Diffuse;
    };
    struct TCollected {
        std::vector<TDrawItem> Opaque;
        std::vector<TDrawItem> Blended;
        std::vector<const TGLHUDSprite*> Sprites;
        std::vector<const TGLHUDText*> Texts;
        std::vector<TGLOriginArrows*> Gizmos;
        std::vector<TDrawItem> AxisLines; // nodes with a visible axis line
        std::vector<TLight> Lights;
        std::vector<TDrawItem> Layer; // the tool paths' opaque lines
    };
    // What a layer's picture depends on: the view, the background under the lines, and
    // the lines themselves.
    struct TLayerView {
        QSize Size;
        int Samples = 0;
        QMatrix4x4 View;
        QMatrix4x4 Projection;
        QRgb Background = 0;
        bool Fog = false;
        QRgb FogColor = 0;
        bool AllNodes = false;
        bool WideQuads = false;
        std::vector<qreal> Sprites; // key, place and size of each
        bool operator==(const TLayerView&) const = default;
    };
    struct TLayerItem {
        const TGLBaseSceneObject* Node = nullptr;
        uint64_t Version = 0;
        const void* Data = nullptr;
        size_t Count = 0;
        QMatrix4x4 Model;
        float Width = 0;
        uint16_t Pattern = 0;
        TGLColor Color;
        bool NodeColors = false;
        int Mode = 0;
        bool operator==(const TLayerItem&) const = default;
    };
    struct TLayerKey {
        TLayerView View;
        std::vector<TLayerItem> Items;
        bool operator==(const TLayerKey&) const = default;
    };
    // A layer being drawn in slices: the next item and buffer to draw, and the fence after
    // the last slice sent.
    struct TLayerBuild {
        TLayerKey Key;
        std::unique_ptr<QOpenGLFramebufferObject> Fbo;
        size_t Item = 0;
        size_t Buffer = 0;
        bool Sent = false; // every slice is sent
        GLsync Fence = nullptr;
    };

    void ReleaseGL();
    void ForgetEntries();
    void FreeEntry(TGpuEntry& Entry);
    TGpuEntry& Entry(const TGLBaseSceneObject* Node);
    bool Prepare(const TGLBaseSceneObject* Node);
    bool Prepare(const TGLBaseSceneObject* Node, std::chrono::steady_clock::time_point Deadline, bool& Whole);
    void PrepareTree(const TGLBaseSceneObject* Node);
    void SendLines(TGpuEntry& Entry, const TGLLines& Lines, std::chrono::steady_clock::time_point Deadline,
                   bool& Whole);
    bool PrepareTreeUntil(const TGLBaseSceneObject* Node, std::chrono::steady_clock::time_point Deadline);
    void MarkAlive(const TGLBaseSceneObject* Node);
    void SweepUnseen();

    void Collect(const TGLBaseSceneObject* Node, TCollected& Out, bool InPath);
    void CollectFrame(TCollected& Out);
    TLayerKey LayerKey(const TCollected& Collected) const;
    bool CanSlice(const TCollected& Collected, const TLayerKey& Key);
    std::unique_ptr<QOpenGLFramebufferObject> NewLayerBuffer() const;
    void DrawBackground(const TCollected& Collected);
    void SetOpaqueState();
    bool DrawLayerItems(const TCollected& Collected, size_t& Item, size_t& Buffer, size_t Nodes);
    void DropLayers();
    void DropBuild();
    void ContinueLayer();
    void CollectLights(const TGLBaseSceneObject* Node, TCollected& Out);
    void DrawItem(const TDrawItem& Item, const QMatrix4x4& View, const QMatrix4x4& Projection,
                  const std::vector<TLight>& Lights);
    void DrawLines(const TGLLines& Lines, const QMatrix4x4& ModelView, const QMatrix4x4& Projection);
    const TGLStripLevel* LevelOf(const TGLLines& Lines, const TGLVertexBuffer& Buffer,
                                 const QMatrix4x4& ModelView, const QMatrix4x4& Projection) const;
    // The buffers from First on until Nodes are drawn (at least one); the next to draw.
    size_t DrawLineBuffers(const TGLLines& Lines, const QMatrix4x4& ModelView, const QMatrix4x4& Projection,
                           size_t First, size_t Nodes);
    float PixelSize(const QVector3D& Min, const QVector3D& Max, const QMatrix4x4& ModelView,
                    const QMatrix4x4& Projection) const;
    void DrawPoints(const TGLPoints& Points, const QMatrix4x4& ModelView, const QMatrix4x4& Projection);
    void DrawMesh(const TGLMeshNode& Mesh, const QMatrix4x4& ModelView, const QMatrix4x4& Projection,
                  const QMatrix4x4& View, const std::vector<TLight>& Lights);
    void DrawFlatText(const TGLFlatText& Text, const QMatrix4x4& ModelView, const QMatrix4x4& Projection);
    void DrawAxisLines(const TDrawItem& Item);
    void DrawSprite(const TGLHUDSprite& Sprite);
    void DrawGizmo(TGLOriginArrows& Gizmo);
    void RenderGizmoImage(TGLOriginArrows& Gizmo);
    void DrawScreenQuad(GLuint Texture, float X, float Y, float Width, float Height);
    void DrawHudTexts(QPainter& Painter, const std::vector<const TGLHUDText*>& Texts);

    QOpenGLShaderProgram& BindLineProgram(float Width, uint16_t Pattern, const QMatrix4x4& ModelView,
                                          const QMatrix4x4& Projection);
    void SetFogUniforms(QOpenGLShaderProgram& Program, bool Enabled);
    void EnsureSceneFramebuffer();
    int WantedSamples() const;
    void CheckGLErrors();

    TGLScene* FScene = nullptr;
    TGLCamera* FCamera = nullptr;

    std::unique_ptr<TGLShaderPrograms> FPrograms;
    bool FGLReady = false;
    bool FSoftwareRenderer = true;
    bool FAssumeAccelerated = false;
    bool FForceWideLineQuads = false;
    float FLineWidthMax = 1;
    float FPointSizeMax = 1;
    int FMaxSamples = 0;

    TGLAntiAliasing FAntiAliasing = aaDefault;
    std::unique_ptr<QOpenGLFramebufferObject> FSceneFbo;
    std::unique_ptr<QOpenGLFramebufferObject> FGizmoFbo;   // multisampled, drawn into
    std::unique_ptr<QOpenGLFramebufferObject> FGizmoImage; // resolved, shown
    uint64_t FGizmoImageVersion = 0;
    const TGLOriginArrows* FGizmoImageOwner = nullptr;
    int FGizmoRenderCount = 0;
    GLenum FLastGLError = GL_NO_ERROR;
    uint64_t FVertexBytesSent = 0;
    size_t FLineNodesDrawn = 0;
    bool FAllNodes = false;

    bool FSliceLayer = false;
    size_t FSliceNodes = 32768; // a frame drawing more draws its layer in slices
    bool FGrabbing = false;
    bool FNoLayer = false;
    int FRestarts = 0;       // slicings overtaken by a change of the layer in a row
    bool FWholeNext = false; // then the next layer goes in one go
    bool FShowsWholeScene = true;
    bool FShownNoLayerItems = true; // the last frame showed no tool path lines
    std::optional<TLayerView> FLastView;
    std::unique_ptr<QOpenGLFramebufferObject> FLayer;
    TLayerKey FLayerKey;
    std::unique_ptr<TLayerBuild> FBuild;
    QTimer* FSliceTimer = nullptr;

    QColor FBackgroundColor = Qt::black;
    bool FFogEnabled = false;
    QColor FFogColor = Qt::black;

    std::unordered_map<const TGLBaseSceneObject*, TGpuEntry> FEntries;
    const TGLBaseSceneObject* FStaged = nullptr; // kept alive by the sweep though not drawn
    bool FSliceSent = false;                     // the slice under way sent a block
    TGLVertexBuffer FUnitQuad;
    TGLVertexBuffer FScratch; // the axis lines of the frame

    QMatrix4x4 FView;
    QMatrix4x4 FProjection;
    QSize FPixelSize;
    float FDepthOfView = 1000;
};
