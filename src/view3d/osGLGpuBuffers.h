#pragma once
// Vertex buffers of the 3D view's objects, made and freed on the main thread in the view's
// GL context. The CPU arrays stay with the scene objects, so a re-created context fills
// the buffers again from them.

#include <QOpenGLFunctions_3_3_Core>

#include <cstddef>
#include <span>

struct TCNCLinesNode;

// The 16-byte line node (float xyz, then RGBA8) as attributes of the bound buffer.
void SetLinesNodeLayout(QOpenGLFunctions_3_3_Core& GL);

// One vertex array with its buffer.
struct TGLVertexBuffer {
    GLuint Vao = 0;
    GLuint Vbo = 0;
    GLsizei Count = 0;

    bool Empty() const { return Count == 0; }
    void Release(QOpenGLFunctions_3_3_Core& GL);
    // Forgets the names without GL calls (their context is gone).
    void Forget() { *this = TGLVertexBuffer(); }
};

// Line or point nodes, 16 bytes each.
void UploadNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer,
                 std::span<const TCNCLinesNode> Nodes);

// A triangle soup: three positions a triangle, one face normal a triangle, and optionally
// one RGBA8 colour a vertex. Normals go to every vertex of their face.
void UploadTriangles(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, std::span<const float> Positions,
                     std::span<const float> FaceNormals, std::span<const uint32_t> Colors);

// Two triangles with texture coordinates over (X0, Y0) to (X1, Y1) at Z = 0, the texture's
// top row at Y1.
void UploadQuad(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, float X0, float Y0, float X1,
                float Y1);
