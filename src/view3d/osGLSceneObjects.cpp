/*
 * Defines the 3D scene's drawable objects: line strips, point clouds, generated solids, texts,
 * sprites, lights and the tool path tree. Each setter stores its value only when it changes. It
 * then calls GeometryChanged when the shape or data changes, or NotifyChange when only the
 * appearance changes. Derived data is cached and rebuilt lazily: line extents and strip levels,
 * mesh triangle runs keyed by GeometryVersion, and solid meshes. A TGLToolPath builds one
 * TGLToolPathGroup child per group. Each group's two line leaves share their nodes with the group
 * instead of copying them.
 */
#include "osGLSceneObjects.h"

#include "osGLGpuBuffers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Sphere latitudes and longitudes and disk angles are given in degrees. The cone and cap helpers
// below take radians.
constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;

// Stores Value in Field and runs Changed when it differs.
template <class T, class F> void Assign(T& Field, const T& Value, F&& Changed) {
    // Setting the value already held sends no notification. The callback chooses which
    // notification fires.
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

// A point on the circle of radius R at Angle (radians) about Z, at height Z.
QVector3D OnCircle(float R, float Angle, float Z) {
    return QVector3D(R * std::cos(Angle), R * std::sin(Angle), Z);
}

// The side of a truncated cone from (Z0, R0) to (Z1, R1) over the angles A0..A1 (radians)
// in Slices steps, facing outwards.
void AddConeSide(TGLMeshObject& Mesh, float Z0, float R0, float Z1, float R1, int Slices, float A0,
                 float A1) {
    // Slices below 1 become one step. For A0 = 0, A1 = 2π and Slices 4, step i = 1 spans a = π/2
    // to b = π.
    const int n = std::max(Slices, 1);
    for (int i = 0; i < n; ++i) {
        const float a = A0 + (A1 - A0) * float(i) / float(n);
        const float b = A0 + (A1 - A0) * float(i + 1) / float(n);
        const QVector3D p00 = OnCircle(R0, a, Z0), p10 = OnCircle(R0, b, Z0);
        const QVector3D p01 = OnCircle(R1, a, Z1), p11 = OnCircle(R1, b, Z1);
        // Z1 below Z0 turns the side inside out; swap the rows to keep it facing out.
        if (Z1 >= Z0) {
            // Each step is a quad split into two triangles. With Z rising and angles increasing,
            // the winding is counterclockwise seen from outside.
            Mesh.AddTriangle(p00, p10, p11);
            Mesh.AddTriangle(p00, p11, p01);
        } else {
            Mesh.AddTriangle(p01, p11, p10);
            Mesh.AddTriangle(p01, p10, p00);
        }
    }
}

// A full disk of radius R at height Z facing +Z (Up) or -Z.
void AddCap(TGLMeshObject& Mesh, float Z, float R, int Slices, bool Up) {
    // A fan needs at least three triangles, so Slices 1 or 2 still yields a triangle fan of three.
    const int n = std::max(Slices, 3);
    const QVector3D c(0, 0, Z);
    for (int i = 0; i < n; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / float(n);
        const float b = 2 * std::numbers::pi_v<float> * float(i + 1) / float(n);
        // The centre, then a, then b is counterclockwise seen from +Z. Swapping a and b turns the
        // disk to face -Z.
        if (Up)
            Mesh.AddTriangle(c, OnCircle(R, a, Z), OnCircle(R, b, Z));
        else
            Mesh.AddTriangle(c, OnCircle(R, b, Z), OnCircle(R, a, Z));
    }
}

} // namespace

// ---- TGLLines ----------------------------------------------------------------------------

void TGLLines::SetMode(TGLLinesMode Value) {
    // The mode goes through GeometryChanged. The remaining line setters only call NotifyChange.
    Assign(FMode, Value, [this] { GeometryChanged(); });
}

void TGLLines::SetLineWidth(float Value) {
    Assign(FLineWidth, Value, [this] { NotifyChange(); });
}

void TGLLines::SetLineColor(const TGLColor& Value) {
    Assign(FLineColor, Value, [this] { NotifyChange(); });
}

void TGLLines::SetUseNodeColors(bool Value) {
    Assign(FUseNodeColors, Value, [this] { NotifyChange(); });
}

void TGLLines::SetLinePattern(uint16_t Value) {
    Assign(FLinePattern, Value, [this] { NotifyChange(); });
}

void TGLLines::SetBlending(TGLBlendingMode Value) {
    Assign(FBlending, Value, [this] { NotifyChange(); });
}

void TGLLines::AddNode(float X, float Y, float Z) {
    AddNode(X, Y, Z, FNodeColor);
}

void TGLLines::AddNode(float X, float Y, float Z, TRGBA Color) {
    // Adding to a leaf that shows shared nodes drops them without copying. The leaf then owns a
    // list holding just the new node.
    FShared.reset();
    FNodes.push_back(TCNCLinesNode{X, Y, Z, Color});
    NodesChanged();
}

void TGLLines::SetNode(size_t Index, float X, float Y, float Z) {
    // Shared nodes are const, so edits to them, like out-of-range indices, are ignored.
    if (FShared || Index >= FNodes.size())
        return;
    TCNCLinesNode& node = FNodes[Index];
    if (node.X == X && node.Y == Y && node.Z == Z)
        return;
    node.X = X;
    node.Y = Y;
    node.Z = Z;
    NodesChanged();
}

void TGLLines::SetNodeColor(size_t Index, TRGBA Color) {
    // A colour change calls GeometryChanged but not NodesChanged, because positions are unchanged
    // and the cached extents and block levels stay valid.
    if (FShared || Index >= FNodes.size() || FNodes[Index].Color == Color)
        return;
    FNodes[Index].Color = Color;
    GeometryChanged();
}

void TGLLines::DeleteNodes() {
    // Returns early only when there is nothing to drop: no own nodes and no shared array.
    if (!FShared && FNodes.empty())
        return;
    FShared.reset();
    FNodes.clear();
    FNodes.shrink_to_fit();
    NodesChanged();
}

void TGLLines::SetSharedNodes(std::shared_ptr<const TToolPathNodeArray> Nodes) {
    FNodes.clear();
    FNodes.shrink_to_fit();
    // A null Nodes leaves the leaf empty: NodeCount then reads the cleared own list and returns 0.
    FShared = std::move(Nodes);
    NodesChanged();
}

size_t TGLLines::NodeCount() const {
    return FShared ? FShared->Count() : FNodes.size();
}

const TCNCLinesNode& TGLLines::Node(size_t Index) const {
    // Index is not checked, so callers must keep it below NodeCount().
    return FShared ? (*FShared)[Index] : FNodes[Index];
}

size_t TGLLines::NodeBlockCount() const {
    if (FShared)
        return FShared->BlockCount();
    return FNodes.empty() ? 0 : 1;
}

std::span<const TCNCLinesNode> TGLLines::NodeBlock(size_t Index) const {
    if (FShared)
        return FShared->Block(Index);
    // Own nodes form a single block, so Index is meaningful only as 0.
    return std::span<const TCNCLinesNode>(FNodes);
}

bool TGLLines::NodesExtents(QVector3D& Min, QVector3D& Max) const {
    // The box stays cached until NodesChanged clears FExtentsValid. For nodes (1,5,0) and
    // (3,2,-1), Min is (1,2,-1) and Max is (3,5,0).
    if (!FExtentsValid) {
        FExtentsFound = false;
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (size_t b = 0; b < NodeBlockCount(); ++b)
            for (const TCNCLinesNode& n : NodeBlock(b)) {
                const float p[3] = {n.X, n.Y, n.Z};
                if (!FExtentsFound) {
                    std::copy(p, p + 3, lo);
                    std::copy(p, p + 3, hi);
                    FExtentsFound = true;
                    continue;
                }
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], p[i]);
                    hi[i] = std::max(hi[i], p[i]);
                }
            }
        FExtentsMin = QVector3D(lo[0], lo[1], lo[2]);
        FExtentsMax = QVector3D(hi[0], hi[1], hi[2]);
        FExtentsValid = true;
    }
    // With no nodes the method returns false and leaves Min and Max as the caller passed them.
    if (FExtentsFound) {
        Min = FExtentsMin;
        Max = FExtentsMax;
    }
    return FExtentsFound;
}

void TGLLines::NodesChanged() {
    // New positions invalidate both the box and the strip levels.
    FExtentsValid = false;
    FBlockLevels.reset();
    GeometryChanged();
}

void TGLLines::FindBlockLevels() {
    // Segment mode builds no levels, so BlockLevels returns null for every block.
    if (FMode == lmSegments)
        return;
    auto levels = std::make_shared<std::vector<TStripLevels>>();
    levels->reserve(NodeBlockCount());
    // A block after the first starts from the last node of the one before, as it is sent.
    for (size_t b = 0; b < NodeBlockCount(); ++b)
        levels->push_back(StripLevels(b > 0 ? &NodeBlock(b - 1).back() : nullptr, NodeBlock(b)));
    // The levels are replaced as a whole, once every block is done.
    FBlockLevels = std::move(levels);
}

const TStripLevels* TGLLines::BlockLevels(size_t Index) const {
    // Returns null before FindBlockLevels has run, after any NodesChanged, in segment mode, or for
    // an index past the last block.
    return FBlockLevels && Index < FBlockLevels->size() ? &(*FBlockLevels)[Index] : nullptr;
}

// ---- TGLPoints ---------------------------------------------------------------------------

void TGLPoints::SetSize(float Value) {
    Assign(FSize, Value, [this] { NotifyChange(); });
}

void TGLPoints::SetStyle(TGLPointStyle Value) {
    Assign(FStyle, Value, [this] { NotifyChange(); });
}

void TGLPoints::SetDistanceAttenuation(bool Value) {
    Assign(FDistanceAttenuation, Value, [this] { NotifyChange(); });
}

void TGLPoints::SetDepthWrite(bool Value) {
    Assign(FDepthWrite, Value, [this] { NotifyChange(); });
}

void TGLPoints::SetBlending(TGLBlendingMode Value) {
    Assign(FBlending, Value, [this] { NotifyChange(); });
}

void TGLPoints::SetColor(TRGBA Value) {
    // Every existing point takes the new colour, not only those added with the old default. The
    // rewrite is signalled only if some point actually changed.
    FColor = Value;
    bool changed = false;
    for (TCNCLinesNode& p : FPoints)
        if (!(p.Color == Value)) {
            p.Color = Value;
            changed = true;
        }
    if (changed)
        PointsRewritten();
}

void TGLPoints::AddPoint(float X, float Y, float Z) {
    AddPoint(X, Y, Z, FColor);
}

void TGLPoints::AddPoint(float X, float Y, float Z, TRGBA Color) {
    FPoints.push_back(TCNCLinesNode{X, Y, Z, Color});
    // An append calls only GeometryChanged and leaves FRewriteVersion as it was, so the earlier
    // points count as unchanged.
    GeometryChanged();
}

void TGLPoints::AddPoints(std::span<const TCNCLinesNode> Value) {
    if (Value.empty())
        return;
    FPoints.insert(FPoints.end(), Value.begin(), Value.end());
    GeometryChanged();
}

void TGLPoints::SetPoints(std::vector<TCNCLinesNode> Value) {
    FPoints = std::move(Value);
    PointsRewritten();
}

void TGLPoints::Reserve(size_t Count) {
    // Growing to a capacity already held does nothing and signals nothing.
    if (Count <= FPoints.capacity())
        return;
    FPoints.reserve(Count);
    // The viewer's buffer takes the new room at once, not at the first point beyond it.
    PointsRewritten();
}

void TGLPoints::Clear() {
    if (FPoints.empty())
        return;
    FPoints.clear();
    PointsRewritten();
}

void TGLPoints::PointsRewritten() {
    // A bumped version marks the whole array as rewritten, not just extended. Replacing,
    // recolouring, reserving and clearing all go through here.
    ++FRewriteVersion;
    GeometryChanged();
}

// ---- meshes ------------------------------------------------------------------------------

void TGLMeshNode::SetMaterial(const TGLMaterial& Value) {
    Assign(FMaterial, Value, [this] { NotifyChange(); });
}

bool TGLMeshNode::MeshExtents(QVector3D& Min, QVector3D& Max) const {
    // The runs hold every triangle, so their box is the vertices' box, kept until the mesh
    // changes.
    const TGLTriangleRuns& runs = TriangleRuns();
    // A mesh with no triangles has no runs and no box; Min and Max are then left untouched.
    if (runs.Runs.empty())
        return false;
    Min = runs.Min;
    Max = runs.Max;
    return true;
}

const TGLTriangleRuns& TGLMeshNode::TriangleRuns() const {
    // The runs are rebuilt only when GeometryVersion has moved since the last build.
    if (FRunsVersion == GeometryVersion())
        return FRuns;
    FRuns.Runs.clear();
    const std::vector<TGLMeshObject>& objects = MeshObjects();
    for (uint32_t o = 0; o < uint32_t(objects.size()); ++o) {
        const TGLMeshObject& mesh = objects[o];
        const uint32_t triangles = uint32_t(mesh.TriangleCount());
        // Each object is cut into runs of at most RunLength triangles. With a RunLength of 64, 150
        // triangles give runs starting at 0, 64 and 128, with counts 64, 64 and 22.
        for (uint32_t first = 0; first < triangles; first += TGLTriangleRuns::RunLength) {
            TGLTriangleRuns::TRun run;
            run.Object = o;
            run.First = first;
            run.Count = std::min(TGLTriangleRuns::RunLength, triangles - first);
            const size_t c0 = size_t(first) * 3;
            // Each triangle has three corners, so c0 is the run's first corner. A run holds at
            // least one triangle because first < triangles, so this corner exists.
            run.Min = run.Max = mesh.Corner(c0);
            for (size_t c = c0 + 1; c < c0 + size_t(run.Count) * 3; ++c) {
                const QVector3D& v = mesh.Corner(c);
                run.Min = QVector3D(std::min(run.Min.x(), v.x()), std::min(run.Min.y(), v.y()),
                                    std::min(run.Min.z(), v.z()));
                run.Max = QVector3D(std::max(run.Max.x(), v.x()), std::max(run.Max.y(), v.y()),
                                    std::max(run.Max.z(), v.z()));
            }
            // The first run seeds the whole box. Each later run widens it.
            if (FRuns.Runs.empty()) {
                FRuns.Min = run.Min;
                FRuns.Max = run.Max;
            } else {
                FRuns.Min =
                    QVector3D(std::min(FRuns.Min.x(), run.Min.x()), std::min(FRuns.Min.y(), run.Min.y()),
                              std::min(FRuns.Min.z(), run.Min.z()));
                FRuns.Max =
                    QVector3D(std::max(FRuns.Max.x(), run.Max.x()), std::max(FRuns.Max.y(), run.Max.y()),
                              std::max(FRuns.Max.z(), run.Max.z()));
            }
            FRuns.Runs.push_back(run);
        }
    }
    FRunsVersion = GeometryVersion();
    return FRuns;
}

void TGLFreeForm::SetMeshObjects(std::vector<TGLMeshObject> Value) {
    FMeshObjects = std::move(Value);
    GeometryChanged();
}

void TGLFreeForm::AddMeshObject(TGLMeshObject Value) {
    FMeshObjects.push_back(std::move(Value));
    GeometryChanged();
}

void TGLFreeForm::Clear() {
    if (FMeshObjects.empty())
        return;
    FMeshObjects.clear();
    GeometryChanged();
}

const std::vector<TGLMeshObject>& TGLSolid::MeshObjects() const {
    if (!FMeshValid) {
        // Solids always produce exactly one mesh object. It is built on the first read after a
        // parameter change.
        FMesh.assign(1, TGLMeshObject());
        BuildMesh(FMesh.front());
        FMeshValid = true;
    }
    return FMesh;
}

void TGLSolid::ParametersChanged() {
    FMeshValid = false;
    GeometryChanged();
}

// Each generated setter compares the value, then calls ParametersChanged so the mesh is rebuilt on
// the next read.
#define ZC_SOLID_SETTER(Class, Name, Type, Field)                                                            \
    void Class::Set##Name(Type Value) {                                                                      \
        Assign(Field, Value, [this] { ParametersChanged(); });                                               \
    }

ZC_SOLID_SETTER(TGLCylinder, BottomRadius, float, FBottomRadius)
ZC_SOLID_SETTER(TGLCylinder, TopRadius, float, FTopRadius)
ZC_SOLID_SETTER(TGLCylinder, Height, float, FHeight)
ZC_SOLID_SETTER(TGLCylinder, Slices, int, FSlices)
ZC_SOLID_SETTER(TGLCylinder, Stacks, int, FStacks)
ZC_SOLID_SETTER(TGLCylinder, Parts, TCylinderParts, FParts)
ZC_SOLID_SETTER(TGLSphere, Radius, float, FRadius)
ZC_SOLID_SETTER(TGLSphere, Slices, int, FSlices)
ZC_SOLID_SETTER(TGLSphere, Stacks, int, FStacks)
ZC_SOLID_SETTER(TGLSphere, Start, float, FStart)
ZC_SOLID_SETTER(TGLSphere, Stop, float, FStop)
ZC_SOLID_SETTER(TGLSphere, Bottom, float, FBottom)
ZC_SOLID_SETTER(TGLSphere, Top, float, FTop)
ZC_SOLID_SETTER(TGLDisk, InnerRadius, float, FInnerRadius)
ZC_SOLID_SETTER(TGLDisk, OuterRadius, float, FOuterRadius)
ZC_SOLID_SETTER(TGLDisk, Slices, int, FSlices)
ZC_SOLID_SETTER(TGLDisk, StartAngle, float, FStartAngle)
ZC_SOLID_SETTER(TGLDisk, SweepAngle, float, FSweepAngle)
ZC_SOLID_SETTER(TGLArrowLine, BottomRadius, float, FBottomRadius)
ZC_SOLID_SETTER(TGLArrowLine, TopRadius, float, FTopRadius)
ZC_SOLID_SETTER(TGLArrowLine, Height, float, FHeight)
ZC_SOLID_SETTER(TGLArrowLine, TopArrowHeadHeight, float, FTopArrowHeadHeight)
ZC_SOLID_SETTER(TGLArrowLine, TopArrowHeadRadius, float, FTopArrowHeadRadius)
ZC_SOLID_SETTER(TGLArrowLine, BottomArrowHeadHeight, float, FBottomArrowHeadHeight)
ZC_SOLID_SETTER(TGLArrowLine, BottomArrowHeadRadius, float, FBottomArrowHeadRadius)
ZC_SOLID_SETTER(TGLArrowLine, Slices, int, FSlices)
ZC_SOLID_SETTER(TGLArrowLine, Parts, TArrowLineParts, FParts)

#undef ZC_SOLID_SETTER

void TGLCylinder::BuildMesh(TGLMeshObject& Mesh) const {
    // The cylinder is centred on the origin along Z, running from -Height/2 to Height/2.
    const float z0 = -FHeight / 2, z1 = FHeight / 2;
    const int stacks = std::max(FStacks, 1);
    if (FParts & cySides)
        for (int j = 0; j < stacks; ++j) {
            const float t0 = float(j) / float(stacks), t1 = float(j + 1) / float(stacks);
            // Each stack is a cone band with linearly interpolated radius. For Height 10, 2 stacks
            // and radii 4 to 2, the bands are z -5..0 with radius 4..3, and z 0..5 with radius
            // 3..2.
            AddConeSide(Mesh, z0 + (z1 - z0) * t0, FBottomRadius + (FTopRadius - FBottomRadius) * t0,
                        z0 + (z1 - z0) * t1, FBottomRadius + (FTopRadius - FBottomRadius) * t1, FSlices, 0,
                        2 * std::numbers::pi_v<float>);
        }
    if (FParts & cyBottom)
        AddCap(Mesh, z0, FBottomRadius, FSlices, false);
    if (FParts & cyTop)
        AddCap(Mesh, z1, FTopRadius, FSlices, true);
}

void TGLSphere::BuildMesh(TGLMeshObject& Mesh) const {
    const int slices = std::max(FSlices, 1), stacks = std::max(FStacks, 1);
    // Latitude bounds are clamped to the poles. For Bottom 0 and Top 90, only the upper hemisphere
    // is built.
    const float bottom = std::clamp(FBottom, -90.0f, 90.0f), top = std::clamp(FTop, -90.0f, 90.0f);
    // Latitudes in degrees, so that the poles are exact points and their fans leave no
    // sliver triangles.
    auto at = [this](float Longitude, float Latitude) {
        // At ±90 the vertex is the exact pole, so every slice of the last stack meets at one
        // point.
        if (std::abs(Latitude) >= 90)
            return QVector3D(0, 0, Latitude > 0 ? FRadius : -FRadius);
        const float g = Longitude * DegToRad, l = Latitude * DegToRad;
        return FRadius * QVector3D(std::cos(l) * std::cos(g), std::cos(l) * std::sin(g), std::sin(l));
    };
    for (int j = 0; j < stacks; ++j) {
        const float l0 = bottom + (top - bottom) * float(j) / float(stacks);
        const float l1 = bottom + (top - bottom) * float(j + 1) / float(stacks);
        for (int i = 0; i < slices; ++i) {
            // Longitudes run from FStart to FStop in degrees. A range shorter than 360 leaves an
            // open wedge.
            const float g0 = FStart + (FStop - FStart) * float(i) / float(slices);
            const float g1 = FStart + (FStop - FStart) * float(i + 1) / float(slices);
            const QVector3D p00 = at(g0, l0), p10 = at(g1, l0), p01 = at(g0, l1), p11 = at(g1, l1);
            Mesh.AddTriangle(p00, p10, p11);
            Mesh.AddTriangle(p00, p11, p01);
        }
    }
}

void TGLDisk::BuildMesh(TGLMeshObject& Mesh) const {
    const int n = std::max(FSlices, 1);
    const float a0 = FStartAngle * DegToRad, sweep = FSweepAngle * DegToRad;
    // Texture coordinates are scaled by the outer radius. An outer radius of 0 falls back to 1 to
    // avoid dividing by zero.
    const float r = FOuterRadius != 0 ? FOuterRadius : 1;
    auto add = [&](const QVector3D& A, const QVector3D& B, const QVector3D& C) {
        const size_t before = Mesh.Vertices.size();
        Mesh.AddTriangle(A, B, C);
        // AddTriangle can add no vertices. Texture coordinates are pushed only when it does, so
        // they stay in step with Vertices.
        if (Mesh.Vertices.size() == before)
            return;
        for (const QVector3D& p : {A, B, C})
            Mesh.TexCoords.emplace_back(p.x() / (2 * r) + 0.5f, p.y() / (2 * r) + 0.5f);
    };
    for (int i = 0; i < n; ++i) {
        const float a = a0 + sweep * float(i) / float(n), b = a0 + sweep * float(i + 1) / float(n);
        const QVector3D in0 = OnCircle(FInnerRadius, a, 0), in1 = OnCircle(FInnerRadius, b, 0);
        const QVector3D out0 = OnCircle(FOuterRadius, a, 0), out1 = OnCircle(FOuterRadius, b, 0);
        // A negative sweep runs clockwise; swap to keep facing +Z.
        if (sweep >= 0) {
            add(in0, out0, out1);
            add(in0, out1, in1);
        } else {
            add(in0, out1, out0);
            add(in0, in1, out1);
        }
    }
}

void TGLCube::SetCubeSize(float Width, float Height, float Depth) {
    // All three sizes are set together, so the mesh is invalidated at most once.
    if (FWidth == Width && FHeight == Height && FDepth == Depth)
        return;
    FWidth = Width;
    FHeight = Height;
    FDepth = Depth;
    ParametersChanged();
}

void TGLCube::BuildMesh(TGLMeshObject& Mesh) const {
    const float x = FWidth / 2, y = FHeight / 2, z = FDepth / 2;
    // Each face by its outward normal and two in-plane axes (u x v = normal).
    struct TFace {
        QVector3D N, U, V;
    };
    const TFace faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const QVector3D half(x, y, z);
    for (const TFace& f : faces) {
        // The face centre lies along the normal, with u and v as half extents. For size 2 × 4 × 6,
        // the +X face has c = (1,0,0), u = (0,2,0) and v = (0,0,3).
        const QVector3D c = f.N * half, u = f.U * half, v = f.V * half;
        const QVector3D p00 = c - u - v, p10 = c + u - v, p11 = c + u + v, p01 = c - u + v;
        // The face normal is passed explicitly, so all four corners of a face share it.
        Mesh.AddTriangle(p00, p10, p11, f.N);
        Mesh.AddTriangle(p00, p11, p01, f.N);
    }
}

void TGLArrowLine::BuildMesh(TGLMeshObject& Mesh) const {
    const float z0 = -FHeight / 2, z1 = FHeight / 2;
    constexpr float full = 2 * std::numbers::pi_v<float>;
    if (FParts & alLine) {
        AddConeSide(Mesh, z0, FBottomRadius, z1, FTopRadius, FSlices, 0, full);
        // A shaft end gets its own cap only where no arrowhead covers it.
        if (!(FParts & alBottomArrow))
            AddCap(Mesh, z0, FBottomRadius, FSlices, false);
        if (!(FParts & alTopArrow))
            AddCap(Mesh, z1, FTopRadius, FSlices, true);
    }
    if (FParts & alTopArrow) {
        // The head narrows from its base radius at the shaft's top to a point FTopArrowHeadHeight
        // above. Its base cap faces -Z, back toward the shaft.
        AddConeSide(Mesh, z1, FTopArrowHeadRadius, z1 + FTopArrowHeadHeight, 0, FSlices, 0, full);
        AddCap(Mesh, z1, FTopArrowHeadRadius, FSlices, false);
    }
    if (FParts & alBottomArrow) {
        // The bottom head points down, so AddConeSide takes its Z1 < Z0 branch. Its base cap faces
        // +Z.
        AddConeSide(Mesh, z0, FBottomArrowHeadRadius, z0 - FBottomArrowHeadHeight, 0, FSlices, 0, full);
        AddCap(Mesh, z0, FBottomArrowHeadRadius, FSlices, true);
    }
}

void AimAlongAxis(TGLBaseSceneObject* Obj, int Axis) {
    // Turn -90 lays +Z on +X; pitch -90 lays +Z on +Y.
    Obj->SetRotation(Axis == 0   ? QVector3D(0, -90, 0)
                     : Axis == 1 ? QVector3D(-90, 0, 0)
                                 : QVector3D(0, 0, 0));
}

// ---- texts, sprites, lights --------------------------------------------------------------

void TGLTextObject::SetText(const QString& Value) {
    // Text and font change the built geometry. Colour only needs a redraw.
    Assign(FText, Value, [this] { GeometryChanged(); });
}
void TGLTextObject::SetFont(const TGLFont& Value) {
    Assign(FFont, Value, [this] { GeometryChanged(); });
}
void TGLTextObject::SetModulateColor(const TGLColor& Value) {
    Assign(FColor, Value, [this] { NotifyChange(); });
}
void TGLTextObject::SetAlignment(TGLTextAlignment Value) {
    Assign(FAlignment, Value, [this] { LayoutChanged(); });
}
void TGLTextObject::SetLayout(TGLTextLayout Value) {
    Assign(FLayout, Value, [this] { LayoutChanged(); });
}
void TGLTextObject::LayoutChanged() {
    // Alignment and layout count as geometry only for objects with FLayoutIsGeometry set.
    if (FLayoutIsGeometry)
        GeometryChanged();
    else
        NotifyChange();
}

void TGLHUDText::SetTextRotation(float Value) {
    Assign(FRotation, Value, [this] { NotifyChange(); });
}

void TGLFlatText::SetTwoSided(bool Value) {
    Assign(FTwoSided, Value, [this] { NotifyChange(); });
}

void TGLHUDSprite::SetSize(float Width, float Height) {
    if (FWidth == Width && FHeight == Height)
        return;
    FWidth = Width;
    FHeight = Height;
    NotifyChange();
}

void TGLHUDSprite::SetImage(const QImage& Value) {
    // Images are compared by cacheKey. A copy sharing the same image data is treated as unchanged.
    if (FImage.cacheKey() == Value.cacheKey())
        return;
    FImage = Value;
    GeometryChanged();
}

void TGLLightSource::SetShining(bool Value) {
    Assign(FShining, Value, [this] { NotifyChange(); });
}
void TGLLightSource::SetDiffuse(const TGLColor& Value) {
    Assign(FDiffuse, Value, [this] { NotifyChange(); });
}

// ---- the tool path -----------------------------------------------------------------------

TGLToolPathGroup::TGLToolPathGroup(std::shared_ptr<const TToolPathGroup> AGroup, const QString& AName)
    : TGLDummyCube(AName), FGroup(std::move(AGroup)) {
    auto leaf = [this](const TToolPathPolyline& Polyline, const QString& LeafName, TGLBlendingMode Blending) {
        auto* lines = AddNewChild<TGLLines>(LeafName);
        // Strip mode is set before the nodes and levels, because FindBlockLevels builds nothing in
        // segment mode.
        lines->SetMode(lmStrip);
        lines->SetUseNodeColors(true);
        lines->SetLineWidth(Polyline.LineWidth);
        lines->SetBlending(Blending);
        // The group's owner keeps the nodes alive as long as the leaf uses them.
        lines->SetSharedNodes(std::shared_ptr<const TToolPathNodeArray>(FGroup, &Polyline.Nodes));
        return lines;
    };
    // Rapid moves carry alpha 0.7 in their colours and go to the blended pass.
    FFast = leaf(FGroup->Fast, QStringLiteral("Fast"), bmTransparency);
    // Cutting moves are drawn opaque.
    FFeed = leaf(FGroup->Feed, QStringLiteral("Feed"), bmOpaque);
    // The boxes the zoom reads and the strips' coarser levels, found where the node is made
    // (beside the main thread).
    QVector3D lo, hi;
    // lo and hi are not read afterwards. These calls only fill each leaf's extents cache.
    FFast->NodesExtents(lo, hi);
    FFeed->NodesExtents(lo, hi);
    // The levels must be found after SetSharedNodes, whose NodesChanged resets them.
    FFast->FindBlockLevels();
    FFeed->FindBlockLevels();
}

bool TGLToolPathGroup::Visible() const {
    // A group is hidden when either this node or its tool path group is hidden.
    return TGLDummyCube::Visible() && FGroup->Visible();
}

TGLToolPath::TGLToolPath(std::unique_ptr<TToolPathLines> ALines, const QString& AName)
    : TGLDummyCube(AName), FLines(ALines ? std::move(ALines) : std::make_unique<TToolPathLines>()) {
    SetPosition(float(FLines->PositionX), float(FLines->PositionY), float(FLines->PositionZ));
    int index = 0;
    // Children are named Group0, Group1 and so on, in the order of FLines->Groups.
    for (const auto& group : FLines->Groups)
        AddNewChild<TGLToolPathGroup>(group, QStringLiteral("Group%1").arg(index++));
}
