#pragma once
// The drawable nodes of the scene: lines, points, triangle meshes (free forms and the
// generated solids), texts, sprites and lights. No OpenGL: the viewer reads these fields.

#include "osGLScene.h"
#include "osMeshData.h"
#include "osToolPathManagerTypes.h"

#include <QImage>
#include <QVector2D>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// ---- lines -----------------------------------------------------------------------------

enum TGLLinesMode : uint8_t {
    lmStrip,    // one polyline through all nodes
    lmSegments, // every two nodes one separate segment
};

enum TGLBlendingMode : uint8_t {
    bmOpaque,
    bmTransparency, // drawn in the blended pass, depth writes off
};

// Lines through nodes of float x, y, z and an RGBA8 colour (16 bytes, the tool path's node
// type). The nodes are either the object's own or a tool path polyline's array, used as it
// is (never copied). Nodes are drawn in LineColor unless UseNodeColors; a node of alpha 0
// writes neither colour nor depth, so a jump stays invisible.
struct TStripLevels;

class TGLLines : public TGLBaseSceneObject {
public:
    explicit TGLLines(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}

    TGLLinesMode Mode() const { return FMode; }
    void SetMode(TGLLinesMode Value);
    float LineWidth() const { return FLineWidth; }
    void SetLineWidth(float Value);
    const TGLColor& LineColor() const { return FLineColor; }
    void SetLineColor(const TGLColor& Value);
    // The colour a node added without one takes.
    TRGBA NodeColor() const { return FNodeColor; }
    void SetNodeColor(TRGBA Value) { FNodeColor = Value; }
    bool UseNodeColors() const { return FUseNodeColors; }
    void SetUseNodeColors(bool Value);
    // 16-bit screen-space stipple; 0xFFFF is solid.
    uint16_t LinePattern() const { return FLinePattern; }
    void SetLinePattern(uint16_t Value);
    TGLBlendingMode Blending() const { return FBlending; }
    void SetBlending(TGLBlendingMode Value);

    // Own nodes (a shared array is dropped first).
    void AddNode(float X, float Y, float Z);
    void AddNode(float X, float Y, float Z, TRGBA Color);
    void AddNode(const QVector3D& P) { AddNode(P.x(), P.y(), P.z()); }
    void SetNode(size_t Index, float X, float Y, float Z);
    void SetNodeColor(size_t Index, TRGBA Color);
    void DeleteNodes();
    // Uses a tool path polyline's nodes as they are; the pointer keeps their owner alive.
    void SetSharedNodes(std::shared_ptr<const TToolPathNodeArray> Nodes);
    bool HasSharedNodes() const { return FShared != nullptr; }

    size_t NodeCount() const;
    const TCNCLinesNode& Node(size_t Index) const;
    // The nodes in contiguous blocks, in order (own nodes are one block).
    size_t NodeBlockCount() const;
    std::span<const TCNCLinesNode> NodeBlock(size_t Index) const;

    // The box of the nodes in local coordinates; False without nodes. Computed once per
    // change of the nodes.
    bool NodesExtents(QVector3D& Min, QVector3D& Max) const;

    // The coarser levels of each block of a strip, found where the lines are made (beside
    // the main thread) so that the upload does not spend its slices on them.
    void FindBlockLevels();
    // Block Index's levels as found for the nodes as they are; null: not found.
    const TStripLevels* BlockLevels(size_t Index) const;
    // The upload has them: the memory goes.
    void DropBlockLevels() const { FBlockLevels.reset(); }

private:
    void NodesChanged();

    TGLLinesMode FMode = lmStrip;
    float FLineWidth = 1;
    TGLColor FLineColor{1, 1, 1, 1};
    TRGBA FNodeColor{255, 255, 255, 255};
    bool FUseNodeColors = false;
    uint16_t FLinePattern = 0xFFFF;
    TGLBlendingMode FBlending = bmOpaque;
    std::vector<TCNCLinesNode> FNodes;
    std::shared_ptr<const TToolPathNodeArray> FShared;
    mutable bool FExtentsValid = false;
    mutable bool FExtentsFound = false;
    mutable QVector3D FExtentsMin;
    mutable QVector3D FExtentsMax;
    mutable std::shared_ptr<const std::vector<TStripLevels>> FBlockLevels;
};

// ---- points ----------------------------------------------------------------------------

enum TGLPointStyle : uint8_t { psSquare, psRound };

// Points of float x, y, z and an RGBA8 colour each; drawn with gl_PointSize. Points only
// appended since the last frame reach the GPU as the new tail alone (a live scan adds a
// few each tick to a cloud of millions); anything else that changes them sends them all.
class TGLPoints : public TGLBaseSceneObject {
public:
    explicit TGLPoints(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}

    float Size() const { return FSize; }
    void SetSize(float Value);
    TGLPointStyle Style() const { return FStyle; }
    void SetStyle(TGLPointStyle Value);
    // Size shrinks with the distance to the camera.
    bool DistanceAttenuation() const { return FDistanceAttenuation; }
    void SetDistanceAttenuation(bool Value);
    bool DepthWrite() const { return FDepthWrite; }
    void SetDepthWrite(bool Value);
    TGLBlendingMode Blending() const { return FBlending; }
    void SetBlending(TGLBlendingMode Value);

    // The colour of points added without one; SetColor also recolours every point.
    TRGBA Color() const { return FColor; }
    void SetColor(TRGBA Value);

    void AddPoint(float X, float Y, float Z);
    void AddPoint(float X, float Y, float Z, TRGBA Color);
    // Appends Value in one change.
    void AddPoints(std::span<const TCNCLinesNode> Value);
    void SetPoints(std::vector<TCNCLinesNode> Value);
    // Room for Count points, here and in the viewer's buffer, so that a growing cloud
    // moves nothing until it passes Count.
    void Reserve(size_t Count);
    size_t Capacity() const { return FPoints.capacity(); }
    // Empties the points and keeps the room.
    void Clear();
    const std::vector<TCNCLinesNode>& Points() const { return FPoints; }
    // Moves whenever points already there change or go (not when points are appended):
    // the viewer appends the tail to its buffer while this stays.
    uint64_t RewriteVersion() const { return FRewriteVersion; }

private:
    void PointsRewritten();

    float FSize = 1;
    TGLPointStyle FStyle = psSquare;
    bool FDistanceAttenuation = false;
    bool FDepthWrite = true;
    TGLBlendingMode FBlending = bmOpaque;
    TRGBA FColor{255, 255, 255, 255};
    std::vector<TCNCLinesNode> FPoints;
    uint64_t FRewriteVersion = 1;
};

// ---- materials and meshes --------------------------------------------------------------

struct TGLFaceProperties {
    TGLColor Ambient{0.2f, 0.2f, 0.2f, 1};
    TGLColor Diffuse{0.8f, 0.8f, 0.8f, 1};
    TGLColor Emission{0, 0, 0, 1};
    TGLColor Specular{0, 0, 0, 1};
    float Shininess = 0;
    friend bool operator==(const TGLFaceProperties&, const TGLFaceProperties&) = default;
};

enum TGLFaceCulling : uint8_t { fcBufferDefault, fcCull, fcNoCull };
enum TGLPolygonMode : uint8_t { pmFill, pmLines, pmPoints };

// The material of a mesh. With transparency blending the mesh is drawn in the blended
// pass with the alpha of its diffuse colour.
struct TGLMaterial {
    TGLFaceProperties FrontProperties;
    TGLFaceProperties BackProperties;
    TGLBlendingMode BlendingMode = bmOpaque;
    bool Lighting = true; // False: drawn flat in the front diffuse colour plus emission
    TGLFaceCulling FaceCulling = fcBufferDefault;
    TGLPolygonMode PolygonMode = pmFill;
    QImage Texture; // replaces the colours where the mesh has texture coordinates
    friend bool operator==(const TGLMaterial&, const TGLMaterial&) = default;
};

// A mesh's triangles in runs of at most RunLength, each run of one mesh object with its
// box, and the box of them all: what a ray cast tests before the triangles.
struct TGLTriangleRuns {
    static constexpr uint32_t RunLength = 256;
    struct TRun {
        uint32_t Object = 0;
        uint32_t First = 0; // triangle index in the object
        uint32_t Count = 0;
        QVector3D Min, Max;
    };
    std::vector<TRun> Runs;
    QVector3D Min, Max; // valid with at least one run
};

// A node drawn as triangle meshes with a material: free forms and the generated solids.
class TGLMeshNode : public TGLBaseSceneObject {
public:
    explicit TGLMeshNode(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}

    const TGLMaterial& Material() const { return FMaterial; }
    void SetMaterial(const TGLMaterial& Value);

    virtual const std::vector<TGLMeshObject>& MeshObjects() const = 0;
    // The box of all vertices in local coordinates; False without a triangle.
    bool MeshExtents(QVector3D& Min, QVector3D& Max) const;
    // The triangle runs in local coordinates: made at the first call and again after the
    // mesh changed (a picked machine part is clicked many times, its mesh read once).
    const TGLTriangleRuns& TriangleRuns() const;

private:
    TGLMaterial FMaterial;
    mutable TGLTriangleRuns FRuns;
    mutable uint64_t FRunsVersion = 0;
};

// A mesh given from outside (a loaded STL, a scan mesh). Counts in the scene extents.
class TGLFreeForm : public TGLMeshNode {
public:
    explicit TGLFreeForm(const QString& AName = QString()) : TGLMeshNode(AName) {}

    const std::vector<TGLMeshObject>& MeshObjects() const override { return FMeshObjects; }
    void SetMeshObjects(std::vector<TGLMeshObject> Value);
    void AddMeshObject(TGLMeshObject Value);
    // Empties the meshes.
    void Clear();

private:
    std::vector<TGLMeshObject> FMeshObjects;
};

// A solid whose mesh is generated from its parameters; regenerated when one changes.
// Solids do not count in the scene extents.
class TGLSolid : public TGLMeshNode {
public:
    explicit TGLSolid(const QString& AName = QString()) : TGLMeshNode(AName) {}
    const std::vector<TGLMeshObject>& MeshObjects() const override;

protected:
    // Fills Mesh from the parameters (Mesh is empty).
    virtual void BuildMesh(TGLMeshObject& Mesh) const = 0;
    void ParametersChanged();

private:
    mutable std::vector<TGLMeshObject> FMesh;
    mutable bool FMeshValid = false;
};

// Which parts of a cylinder are drawn.
enum TCylinderPart : uint8_t { cySides = 1, cyBottom = 2, cyTop = 4 };
using TCylinderParts = uint8_t;

// A cylinder or truncated cone along the local Z axis, centred on the origin: the bottom
// face at -Height / 2 with BottomRadius, the top at +Height / 2 with TopRadius.
class TGLCylinder : public TGLSolid {
public:
    explicit TGLCylinder(const QString& AName = QString()) : TGLSolid(AName) {}

    float BottomRadius() const { return FBottomRadius; }
    void SetBottomRadius(float Value);
    float TopRadius() const { return FTopRadius; }
    void SetTopRadius(float Value);
    float Height() const { return FHeight; }
    void SetHeight(float Value);
    int Slices() const { return FSlices; }
    void SetSlices(int Value);
    int Stacks() const { return FStacks; }
    void SetStacks(int Value);
    TCylinderParts Parts() const { return FParts; }
    void SetParts(TCylinderParts Value);

protected:
    void BuildMesh(TGLMeshObject& Mesh) const override;

private:
    float FBottomRadius = 0.5f;
    float FTopRadius = 0.5f;
    float FHeight = 1;
    int FSlices = 16;
    int FStacks = 4;
    TCylinderParts FParts = cySides | cyBottom | cyTop;
};

// A sphere about the origin, its poles on the local Z axis. Longitudes are measured about
// Z from the +X axis, latitudes from the XY plane towards +Z; only the longitudes
// Start..Stop and the latitudes Bottom..Top (degrees) are built.
class TGLSphere : public TGLSolid {
public:
    explicit TGLSphere(const QString& AName = QString()) : TGLSolid(AName) {}

    float Radius() const { return FRadius; }
    void SetRadius(float Value);
    int Slices() const { return FSlices; }
    void SetSlices(int Value);
    int Stacks() const { return FStacks; }
    void SetStacks(int Value);
    float Start() const { return FStart; }
    void SetStart(float Value);
    float Stop() const { return FStop; }
    void SetStop(float Value);
    float Bottom() const { return FBottom; }
    void SetBottom(float Value);
    float Top() const { return FTop; }
    void SetTop(float Value);

protected:
    void BuildMesh(TGLMeshObject& Mesh) const override;

private:
    float FRadius = 0.5f;
    int FSlices = 16;
    int FStacks = 16;
    float FStart = 0;
    float FStop = 360;
    float FBottom = -90;
    float FTop = 90;
};

// A flat ring or disk in the local XY plane facing +Z, from StartAngle over SweepAngle
// (degrees, from +X towards +Y). Texture coordinates map the square of OuterRadius.
class TGLDisk : public TGLSolid {
public:
    explicit TGLDisk(const QString& AName = QString()) : TGLSolid(AName) {}

    float InnerRadius() const { return FInnerRadius; }
    void SetInnerRadius(float Value);
    float OuterRadius() const { return FOuterRadius; }
    void SetOuterRadius(float Value);
    int Slices() const { return FSlices; }
    void SetSlices(int Value);
    float StartAngle() const { return FStartAngle; }
    void SetStartAngle(float Value);
    float SweepAngle() const { return FSweepAngle; }
    void SetSweepAngle(float Value);

protected:
    void BuildMesh(TGLMeshObject& Mesh) const override;

private:
    float FInnerRadius = 0;
    float FOuterRadius = 0.5f;
    int FSlices = 16;
    float FStartAngle = 0;
    float FSweepAngle = 360;
};

// A box centred on the origin: Width along X, Height along Y, Depth along Z.
class TGLCube : public TGLSolid {
public:
    explicit TGLCube(const QString& AName = QString()) : TGLSolid(AName) {}

    float CubeWidth() const { return FWidth; }
    float CubeHeight() const { return FHeight; }
    float CubeDepth() const { return FDepth; }
    void SetCubeSize(float Width, float Height, float Depth);

protected:
    void BuildMesh(TGLMeshObject& Mesh) const override;

private:
    float FWidth = 1;
    float FHeight = 1;
    float FDepth = 1;
};

// Which parts of an arrow line are drawn.
enum TArrowLinePart : uint8_t { alLine = 1, alTopArrow = 2, alBottomArrow = 4 };
using TArrowLineParts = uint8_t;

// An arrow along the local +Z axis: a body of Height centred on the origin, from
// BottomRadius at -Height / 2 to TopRadius at +Height / 2; a cone head of
// TopArrowHeadHeight above the body (pointing to +Z) and a tail cone of
// BottomArrowHeadHeight below it (pointing to -Z), each drawn when in Parts.
class TGLArrowLine : public TGLSolid {
public:
    explicit TGLArrowLine(const QString& AName = QString()) : TGLSolid(AName) {}

    float BottomRadius() const { return FBottomRadius; }
    void SetBottomRadius(float Value);
    float TopRadius() const { return FTopRadius; }
    void SetTopRadius(float Value);
    float Height() const { return FHeight; }
    void SetHeight(float Value);
    float TopArrowHeadHeight() const { return FTopArrowHeadHeight; }
    void SetTopArrowHeadHeight(float Value);
    float TopArrowHeadRadius() const { return FTopArrowHeadRadius; }
    void SetTopArrowHeadRadius(float Value);
    float BottomArrowHeadHeight() const { return FBottomArrowHeadHeight; }
    void SetBottomArrowHeadHeight(float Value);
    float BottomArrowHeadRadius() const { return FBottomArrowHeadRadius; }
    void SetBottomArrowHeadRadius(float Value);
    int Slices() const { return FSlices; }
    void SetSlices(int Value);
    TArrowLineParts Parts() const { return FParts; }
    void SetParts(TArrowLineParts Value);

protected:
    void BuildMesh(TGLMeshObject& Mesh) const override;

private:
    float FBottomRadius = 0.1f;
    float FTopRadius = 0.1f;
    float FHeight = 1;
    float FTopArrowHeadHeight = 0.5f;
    float FTopArrowHeadRadius = 0.2f;
    float FBottomArrowHeadHeight = 0.5f;
    float FBottomArrowHeadRadius = 0.2f;
    int FSlices = 16;
    TArrowLineParts FParts = alLine | alTopArrow;
};

// Turns Obj (angles only) so that its local +Z axis points along its parent's axis 0 (X),
// 1 (Y) or 2 (Z): how an arrow line or a cylinder is laid along an axis.
void AimAlongAxis(TGLBaseSceneObject* Obj, int Axis);

// ---- texts and sprites -----------------------------------------------------------------

enum TGLTextAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TGLTextLayout : uint8_t { tlTop, tlCenter, tlBottom };

// The font of a text node: family, size in points or (when PixelSize > 0) in pixels.
struct TGLFont {
    QString Family = QStringLiteral("Tahoma");
    float PointSize = 9;
    int PixelSize = 0;
    bool Bold = false;
    friend bool operator==(const TGLFont&, const TGLFont&) = default;
};

// What both text nodes hold: the text, its font, colour, alignment and layout.
class TGLTextObject : public TGLBaseSceneObject {
public:
    const QString& Text() const { return FText; }
    void SetText(const QString& Value);
    const TGLFont& Font() const { return FFont; }
    void SetFont(const TGLFont& Value);
    const TGLColor& ModulateColor() const { return FColor; }
    void SetModulateColor(const TGLColor& Value);
    TGLTextAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TGLTextAlignment Value);
    TGLTextLayout Layout() const { return FLayout; }
    void SetLayout(TGLTextLayout Value);

protected:
    // LayoutIsGeometry: alignment and layout change what is drawn (a text texture),
    // not only where it is placed.
    TGLTextObject(const QString& AName, bool LayoutIsGeometry)
        : TGLBaseSceneObject(AName), FLayoutIsGeometry(LayoutIsGeometry) {}

private:
    void LayoutChanged();

    QString FText;
    TGLFont FFont;
    TGLColor FColor{1, 1, 1, 1};
    TGLTextAlignment FAlignment = taLeftJustify;
    TGLTextLayout FLayout = tlTop;
    bool FLayoutIsGeometry;
};

// A text over the view at a pixel position (origin top left), drawn after the scene.
class TGLHUDText : public TGLTextObject {
public:
    explicit TGLHUDText(const QString& AName = QString()) : TGLTextObject(AName, false) {}

    // Degrees, counter-clockwise on the screen.
    float TextRotation() const { return FRotation; }
    void SetTextRotation(float Value);
    // The pixel position is the node's Position X and Y.

private:
    float FRotation = 0;
};

// A text lying in the node's local XY plane (reading along +X, up +Y), one scene unit a
// font pixel, drawn as a textured quad.
class TGLFlatText : public TGLTextObject {
public:
    explicit TGLFlatText(const QString& AName = QString()) : TGLTextObject(AName, true) {}

    // Also drawn from behind.
    bool TwoSided() const { return FTwoSided; }
    void SetTwoSided(bool Value);

private:
    bool FTwoSided = false;
};

// An image over the view centred at a pixel position (the node's Position X and Y, origin
// top left), Width x Height pixels.
class TGLHUDSprite : public TGLBaseSceneObject {
public:
    explicit TGLHUDSprite(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}

    float Width() const { return FWidth; }
    float Height() const { return FHeight; }
    void SetSize(float Width, float Height);
    const QImage& Image() const { return FImage; }
    void SetImage(const QImage& Value);

private:
    float FWidth = 16;
    float FHeight = 16;
    QImage FImage;
};

// An omni light at the node's absolute position.
class TGLLightSource : public TGLBaseSceneObject {
public:
    explicit TGLLightSource(const QString& AName = QString()) : TGLBaseSceneObject(AName) {}

    // A light shines whatever the visibility of its node or group.
    bool Shining() const { return FShining; }
    void SetShining(bool Value);
    const TGLColor& Diffuse() const { return FDiffuse; }
    void SetDiffuse(const TGLColor& Value);

private:
    bool FShining = true;
    TGLColor FDiffuse{1, 1, 1, 1};
};

// ---- the tool path -----------------------------------------------------------------------

// A tool's group of a handed-over tool path: shown while both its own flag and the tool
// path's group flag (switched by the project manager) are on.
class TGLToolPathGroup : public TGLDummyCube {
public:
    TGLToolPathGroup(std::shared_ptr<const TToolPathGroup> AGroup, const QString& AName = QString());
    bool Visible() const override;
    const TToolPathGroup& Group() const { return *FGroup; }
    TGLLines* FastLines() const { return FFast; }
    TGLLines* FeedLines() const { return FFeed; }

private:
    std::shared_ptr<const TToolPathGroup> FGroup;
    TGLLines* FFast = nullptr;
    TGLLines* FFeed = nullptr;
};

// The scene object of a handed-over tool path: placed at the path's position, one group
// per tool with a rapid leaf (blended) and a feed leaf (opaque), each a strip drawn with
// its nodes' colours straight from the path's arrays.
class TGLToolPath : public TGLDummyCube {
public:
    explicit TGLToolPath(std::unique_ptr<TToolPathLines> ALines,
                         const QString& AName = QStringLiteral("ToolPath"));
    const TToolPathLines& Lines() const { return *FLines; }

private:
    std::unique_ptr<TToolPathLines> FLines;
};
