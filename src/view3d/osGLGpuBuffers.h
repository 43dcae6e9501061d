#pragma once
// Vertex buffers and textures of the 3D view's objects, made and freed on the main thread
// in the view's GL context. The CPU arrays stay with the scene objects, so a re-created
// context fills the buffers again from them.

#include <QOpenGLFunctions_3_3_Core>

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

class QImage;
class TGLLines;
struct TCNCLinesNode;
struct TGLMeshObject;

// One vertex array with its buffer, and its index buffer when the vertices are shared
// (Count is then the number of indices).
struct TGLVertexBuffer {
    GLuint Vao = 0;
    GLuint Vbo = 0;
    GLuint Ebo = 0;
    GLsizei Count = 0;
    size_t Bytes = 0;
    // Positions only: the fragment takes its triangle's own normal.
    bool FlatNormals = false;

    bool Empty() const { return Count == 0; }
    void Release(QOpenGLFunctions_3_3_Core& GL);
};

// Line or point nodes, 16 bytes each, from one contiguous array, in a buffer with room for
// Capacity nodes (at least the nodes given).
void UploadNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, std::span<const TCNCLinesNode> Nodes,
                 size_t Capacity = 0);
// Nodes after the Count a buffer of UploadNodes holds; false (nothing sent) when its room
// is too small.
bool AppendNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, std::span<const TCNCLinesNode> Tail);
// A lines object's nodes, a buffer for each of its blocks, each straight from where its
// owner wrote it (a tool path's millions of nodes are never copied on the CPU, and no one
// buffer is larger than a block): the blocks from Buffers.size() on until Deadline, at
// least one a call; true once every block has its buffer. A strip's buffer after the
// first starts with the node that ends the block before, so the strips join.
bool UploadLinesUntil(QOpenGLFunctions_3_3_Core& GL, std::vector<TGLVertexBuffer>& Buffers,
                      const TGLLines& Lines, std::chrono::steady_clock::time_point Deadline);
// A triangle mesh. An indexed one goes as it is, its positions and indices; a plain soup
// (no colours or texture coordinates, every normal its triangle's own) as its distinct
// positions and three indices a triangle, 12 bytes a position and 4 a corner; any other as
// position, its face's normal, colour and texture coordinates a corner, 36 bytes.
void UploadMesh(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, const TGLMeshObject& Mesh);
// Two triangles over (0, 0) to (1, 1) at Z = 0, texture coordinates equal to X and Y.
void UploadUnitQuad(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer);

// An RGBA texture of the image, its first row at texture coordinate 1 (so a quad with Y
// up shows it upright); linear or nearest filtering, clamped at the edges.
GLuint UploadTexture(QOpenGLFunctions_3_3_Core& GL, const QImage& Image, bool Nearest);
