#pragma once
// Sharp edges of triangle-soup meshes: the edges where the surface folds by at least a set
// angle, and every border edge, found by matching edge end points by position.

#include "osSTLReader.h"

#include <cstdint>
#include <span>
#include <vector>

class TGLFreeForm;

// A triangle soup as the edge search reads it: three vertices per triangle and either one
// normal per vertex or one per triangle.
struct TMeshSoupView {
    std::span<const TSTLVector> Vertices;
    std::span<const TSTLVector> Normals;
    bool NormalsPerFace = true;

    const TSTLVector& NormalOf(int32_t Vertex) const {
        return Normals[NormalsPerFace ? size_t(Vertex) / 3 : size_t(Vertex)];
    }
};

// One edge. Its Normals are kept in one array of the list (a million small arrays would
// cost more than the search): the list's Normals(edge) gives them.
struct TMeshEdgeInfo {
    bool IsSharp = false;
    // The end points' vertex indices in the first triangle that has the edge.
    int32_t EdgeA = 0;
    int32_t EdgeB = 0;
    // Where the edge's entries start in the list's normals array, and how many: one per
    // triangle with the edge, the edge's start vertex in that triangle.
    uint32_t NormalsFirst = 0;
    uint32_t NormalsCount = 0;
};
using PMeshEdgeInfo = TMeshEdgeInfo*;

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
    std::span<const int32_t> Normals(const TMeshEdgeInfo& Edge) const;

    // Finds the edges of Mesh, a single mesh object holding a triangle soup; clears and
    // answers false for anything else.
    bool UpdateList(const TGLFreeForm* Mesh);
    bool UpdateList(const TMeshSoupView& Soup);
    // Marks the border edges and those whose triangles fold by Angle degrees or more.
    bool UpdateAngle(float Angle);
    // The normals come with the mesh: nothing to do.
    bool UpdateNormals(const TGLFreeForm* Mesh);

private:
    int32_t FCapacity = 0;
    int32_t FCount = 0;
    std::vector<TMeshEdgeInfo> FItems;
    std::vector<int32_t> FNormals;
    TMeshSoupView FSoup;
    bool FHasMesh = false;
};
