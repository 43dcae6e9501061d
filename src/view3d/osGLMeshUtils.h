#pragma once
// Sharp edges of triangle-soup meshes: the edges where the surface folds by at least a set
// angle, and every border edge, found by matching edge end points by position.

#include "osGLSceneObjects.h"
#include "osStopQuery.h"

#include <QVector3D>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

// A triangle mesh as the edge search reads it: three corners per triangle, either the
// vertices themselves (a soup) or, with Indices, the vertices they name; and either one
// normal per corner, one per triangle, or (Normals empty, indexed only) none, each
// triangle's plane giving it.
struct TMeshSoupView {
    std::span<const QVector3D> Vertices;
    std::span<const QVector3D> Normals;
    bool NormalsPerFace = true;
    std::span<const uint32_t> Indices;

    size_t CornerCount() const { return Indices.empty() ? Vertices.size() : Indices.size(); }
    const QVector3D& Corner(int32_t C) const {
        return Indices.empty() ? Vertices[size_t(C)] : Vertices[Indices[size_t(C)]];
    }
    QVector3D NormalOf(int32_t Corner) const;
};

// One edge. Nearly every edge has one or two triangles, so the first two entries of its
// Normals live in the record and only the rare further ones in the list (a million small
// arrays would cost more than the search): the list's Normals(edge) gives them all.
struct TMeshEdgeInfo {
    bool IsSharp = false;
    // The end points' vertex indices in the first triangle that has the edge.
    int32_t EdgeA = 0;
    int32_t EdgeB = 0;
    // One entry per triangle with the edge, the edge's start vertex in that triangle.
    int32_t FirstNormals[2] = {0, 0};
    int32_t NormalsCount = 0;
};
using PMeshEdgeInfo = TMeshEdgeInfo*;

// Gives each position added the index of its first equal among those added before (equal
// by their bytes), appending the new ones to Positions: how a soup's corners become shared
// vertices. One open-addressing table, grown as the positions come.
class TPositionIndexer {
public:
    // Positions is appended to and must outlive the indexer; Expected sizes the table.
    TPositionIndexer(std::vector<QVector3D>& Positions, size_t Expected);
    ~TPositionIndexer();
    TPositionIndexer(const TPositionIndexer&) = delete;
    TPositionIndexer& operator=(const TPositionIndexer&) = delete;

    uint32_t Add(const QVector3D& P);
    // The same for each of Points in turn, the indices to Indices (as many): the table's
    // slots are fetched ahead, a large mesh's table being far bigger than the caches.
    void Add(std::span<const QVector3D> Points, uint32_t* Indices);

private:
    uint32_t Add(const QVector3D& P, uint64_t Hash);
    void Grow();

    std::vector<QVector3D>& FPositions;
    // Index + 1 of a position, 0 for a free slot: a fresh table comes zeroed from the
    // kernel, never filled by a pass, and goes back to it whole.
    std::span<uint32_t> FTable;
    size_t FMask = 0;
};

// The corners of a soup (three per triangle) as shared positions and three indices a
// triangle.
void IndexSoup(std::span<const QVector3D> Corners, std::vector<QVector3D>& Positions,
               std::vector<uint32_t>& Indices);

class TMeshEdgesList {
public:
    TMeshEdgesList() = default;
    TMeshEdgesList(const TMeshEdgesList&) = delete;
    TMeshEdgesList& operator=(const TMeshEdgesList&) = delete;

    // Every edge released; count and capacity 0; the mesh forgotten.
    void Clear();
    int32_t Capacity() const { return FCapacity; }
    // Nothing for a negative or unchanged value; below the count the edges from Value on
    // are released.
    void SetCapacity(int32_t Value);
    int32_t Count() const { return FCount; }
    // None outside 0 .. Count - 1.
    PMeshEdgeInfo GetItems(int32_t Index);
    // The vertex indices whose normals the edge compares, one per triangle with the edge.
    // Edge is a record of this list (GetItems), not a copy.
    std::span<const int32_t> Normals(const TMeshEdgeInfo& Edge) const;

    // Finds the edges of Soup; clears and answers false for what is no triangle mesh, and
    // when Stop says stop. The list reads the mesh's arrays until the next search or Clear.
    bool UpdateList(const TMeshSoupView& Soup, const TStopQuery& Stop = {});
    // Marks the border edges and those whose triangles fold by Angle degrees or more. Time
    // linear in the triangles however many share an edge: an edge of more than a few
    // different normals (a fan of triangles about one hinge) compares each with the first
    // and with the one farthest from the first, which finds the widest fold of normals
    // about one line (they lie on one circle) while it stays under 90 degrees. False when
    // Stop says stop, the marks then only partly set.
    bool UpdateAngle(float Angle, const TStopQuery& Stop = {});
    // True once UpdateList found the edges of a mesh (until Clear or the next search).
    bool HasMesh() const { return FHasMesh; }

private:
    void AddNormal(int32_t Edge, int32_t Vertex);

    int32_t FCapacity = 0;
    int32_t FCount = 0;
    std::vector<TMeshEdgeInfo> FItems;
    // All entries of the edges with more than two, by edge index.
    std::unordered_map<int32_t, std::vector<int32_t>> FMoreNormals;
    TMeshSoupView FSoup;
    bool FHasMesh = false;
};

// The end points of a mesh's sharp edges at a fold angle, two a sharp edge, in the edge
// list's order: found where the mesh was read, beside the main thread, and handed over with
// it.
struct TSharpEdgeEnds {
    float Angle = 0;
    std::vector<QVector3D> Ends;
};

// The sharp edges of Mesh at Angle degrees as TGLFreeFormSharpEdges draws them; false (no
// edges) for what the edge list refuses and when Stop says stop. Safe on any thread.
bool FindSharpEdges(const TGLMeshObject& Mesh, float Angle, std::vector<QVector3D>& Ends,
                    const TStopQuery& Stop = {});

// A free-form mesh that also draws its sharp edges as black line segments: a child lines
// object in segment mode, two nodes per sharp edge, in the mesh's own coordinates.
// Edges are found only while they are shown: changing the angle of hidden edges only
// marks them out of date. The edges of a mesh are searched once; a new angle only
// measures their folds again.
class TGLFreeFormSharpEdges : public TGLFreeForm {
public:
    explicit TGLFreeFormSharpEdges(const QString& AName = QString());
    ~TGLFreeFormSharpEdges() override;

    // Reads an STL file into a fresh mesh object. On success it replaces the mesh and
    // shown edges are found again at once; a file that does not read or holds no triangle
    // leaves the mesh and its edges as they were (ErrorText gets the reason).
    bool LoadFromFile(const QString& FileName, QString* ErrorText = nullptr);
    // Takes Mesh (read elsewhere) as the one mesh object; shown edges are found again, or
    // taken from Found when it was found for the angle they are shown at.
    void SetMesh(TGLMeshObject Mesh, TSharpEdgeEnds* Found = nullptr);

    // The alpha of the edges' colour; setting it recolours the edge nodes.
    float EdgesAlpha() const { return FEdgesColor.A; }
    void SetEdgesAlpha(float Value);
    // Degrees of fold from which an edge is sharp.
    float EdgesAngle() const { return FEdgesAngle; }
    void SetEdgesAngle(float Value);
    const TGLColor& EdgesColor() const { return FEdgesColor; }
    void SetEdgesColor(const TGLColor& Value);
    // Edge nodes drawn: twice the number of sharp edges shown.
    int EdgesCount() const;
    float EdgesSize() const { return FEdgesSize; }
    void SetEdgesSize(float Value);
    bool EdgesVisible() const { return FEdgesVisible; }
    void SetEdgesVisible(bool Value);
    bool EdgesNeedUpdate() const { return FEdgesNeedUpdate; }

    TGLLines* EdgesLines() const { return FEdgesLines; }
    // Rebuilds the drawn edges (none while hidden), in one update batch of the scene.
    void UpdateEdges();

private:
    bool FindEdgesAgain(std::vector<QVector3D>& Ends);

    void RecolourEdges();

    float FEdgesAngle = 25;
    TGLColor FEdgesColor{0, 0, 0, 1};
    TGLLines* FEdgesLines = nullptr; // a child of the mesh
    // Edges found with the mesh, until they are drawn or the mesh changes (its geometry
    // version moves).
    TSharpEdgeEnds FFoundEdges;
    bool FHasFoundEdges = false;
    uint64_t FFoundEdgesVersion = 0;
    // The search of edges asked for later, kept while the mesh is unchanged.
    TMeshEdgesList FEdgesList;
    uint64_t FEdgesListVersion = 0; // the mesh's GeometryVersion the list was searched in
    bool FEdgesNeedUpdate = true;
    float FEdgesSize = 2;
    bool FEdgesVisible = false;
};
