#pragma once
// Triangle meshes as plain arrays: what the 3D view draws, what a surface scan builds on
// a worker and what is written to binary STL files, with the byte colours their vertices
// carry.

#include "osSysUtils.h"

#include <QString>
#include <QVector2D>
#include <QVector3D>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A node colour, one byte a channel in this order.
struct TRGBA {
    uint8_t R;
    uint8_t G;
    uint8_t B;
    uint8_t A;
    friend bool operator==(const TRGBA&, const TRGBA&) = default;
};

// Our colour value (system colours resolved) with Alpha from 0 to 1, rounded to a byte.
TRGBA ColorToRGBA(TColor Color, float Alpha);

// One triangle mesh, in either of two forms. A soup: every three vertices form a triangle
// with one face normal; colours (one per vertex) and texture coordinates (one per vertex)
// are optional. Indexed (Indices not empty): Vertices are the distinct positions, every
// three indices a triangle, no normals, colours or texture coordinates: each triangle is
// lit by its own plane (a machine part of millions of triangles keeps a third of the soup).
struct TGLMeshObject {
    std::vector<QVector3D> Vertices;
    std::vector<QVector3D> FaceNormals; // soup: Vertices.size() / 3
    std::vector<TRGBA> Colors;          // soup: empty or Vertices.size()
    std::vector<QVector2D> TexCoords;   // soup: empty or Vertices.size()
    std::vector<uint32_t> Indices;      // indexed: three a triangle

    bool Indexed() const { return !Indices.empty(); }
    size_t TriangleCount() const { return (Indexed() ? Indices.size() : Vertices.size()) / 3; }
    // Corner K (0 .. 2) of triangle T, or corner C counted over all triangles.
    const QVector3D& Corner(size_t C) const { return Indexed() ? Vertices[Indices[C]] : Vertices[C]; }
    const QVector3D& Corner(size_t T, int K) const { return Corner(T * 3 + size_t(K)); }
    // The stored normal of triangle T, or its plane's (zero without area) when none is.
    QVector3D FaceNormal(size_t T) const;
    // The normal of the triangle that holds vertex Index (a soup's).
    const QVector3D& VertexNormal(size_t Index) const { return FaceNormals[Index / 3]; }
    void AddTriangle(const QVector3D& A, const QVector3D& B, const QVector3D& C);
    void AddTriangle(const QVector3D& A, const QVector3D& B, const QVector3D& C, const QVector3D& Normal);
};

// V at unit length; (0, 0, 0) for a zero or non-finite vector.
QVector3D Normalised(const QVector3D& V);

// The normal of the triangle A, B, C (right-handed order), of unit length. A triangle
// without area takes FileNormal (normalised) instead, and (0, 0, 0) when that is zero
// too. The normal written in a file is often zero or stale, so the vertices decide.
QVector3D TriangleNormal(const QVector3D& A, const QVector3D& B, const QVector3D& C,
                         const QVector3D& FileNormal);

// Writes the triangles of Meshes as one binary STL file, every vertex moved by Offset, each
// triangle with its face normal (recomputed from the moved vertices when it has none). The
// file is written whole beside FileName and renamed over it. False on any failure (the old
// file untouched); ErrorText gets the reason when given.
bool WriteSTLFile(const QString& FileName, std::span<const TGLMeshObject> Meshes,
                  const QVector3D& Offset = QVector3D(), QString* ErrorText = nullptr);
