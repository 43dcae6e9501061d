#pragma once
// Vertex buffers and textures of the 3D view's objects, made and freed on the main thread
// in the view's GL context. The CPU arrays stay with the scene objects, so a re-created
// context fills the buffers again from them.

#include <QOpenGLFunctions_3_3_Core>
#include <QVector3D>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QImage;
class TGLLines;
struct TCNCLinesNode;
struct TGLMeshObject;

// A run of 16-bit indices drawn on its own: Count indices from byte Offset of the index
// buffer, each counted from position BaseVertex.
struct TGLIndexRun {
    GLsizei Count = 0;
    size_t Offset = 0;
    GLint BaseVertex = 0;
};

// A coarser drawing of a strip buffer: Count 32-bit indices from byte Offset of its index
// buffer, the nodes kept when those nearer than Tolerance to the last one kept go.
struct TGLStripLevel {
    float Tolerance = 0;
    GLsizei Count = 0;
    size_t Offset = 0;
};

// One vertex array with its buffer, and its index buffer when the vertices are shared
// (Count is then the number of indices, in Runs) or when a strip has coarser levels.
struct TGLVertexBuffer {
    GLuint Vao = 0;
    GLuint Vbo = 0;
    GLuint Ebo = 0;
    GLsizei Count = 0;
    size_t Bytes = 0;
    // Positions only: the fragment takes its triangle's own normal.
    bool FlatNormals = false;
    std::vector<TGLIndexRun> Runs;
    // A long strip: the box of its nodes and its coarser levels, finest first.
    QVector3D BoxMin;
    QVector3D BoxMax;
    std::vector<TGLStripLevel> Levels;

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
// The coarser levels of a strip of the nodes Joint (when given) and Nodes, finest first,
// with the box of the nodes: each leaves out every node nearer than its Tolerance to the
// last node kept (so no node left out is farther than that from a segment drawn), but
// keeps the first and the last node and each node whose alpha differs from a neighbour's
// (an invisible jump stays as it is). Tolerances double from half the mean segment's
// length; a level is kept when it has at most 0.6 of the nodes of the one before. None
// for a strip of fewer than StripLevelMinNodes nodes. Offset counts indices here, not
// bytes.
struct TStripLevels {
    QVector3D Min;
    QVector3D Max;
    std::vector<uint32_t> Indices;
    std::vector<TGLStripLevel> Levels;
};
inline constexpr size_t StripLevelMinNodes = 256;
TStripLevels StripLevels(const TCNCLinesNode* Joint, std::span<const TCNCLinesNode> Nodes);

// A lines object's nodes, a buffer for each of its blocks, each straight from where its
// owner wrote it (a tool path's millions of nodes are never copied on the CPU, and no one
// buffer is larger than a block): the blocks from Buffers.size() on until Deadline, at
// least one a call; true once every block has its buffer. A strip's buffer after the
// first starts with the node that ends the block before, so the strips join; a long one
// gets its coarser levels.
bool UploadLinesUntil(QOpenGLFunctions_3_3_Core& GL, std::vector<TGLVertexBuffer>& Buffers,
                      const TGLLines& Lines, std::chrono::steady_clock::time_point Deadline);
// Positions and 16-bit indices of an indexed triangle list cut into runs of whole
// triangles, each naming at most MaxVertices positions: a run's positions follow the run
// before's in Positions (a position two runs share is there twice) and its indices count
// from its own first position. The triangles keep their order.
struct TIndexRuns {
    std::vector<QVector3D> Positions;
    std::vector<uint16_t> Indices;
    std::vector<TGLIndexRun> Runs; // Offset in indices, not bytes
};
TIndexRuns SplitIndexRuns(std::span<const QVector3D> Positions, std::span<const uint32_t> Indices,
                          size_t MaxVertices = 65536);

// A triangle mesh. An indexed one and a plain soup (no colours or texture coordinates,
// every normal its triangle's own; indexed first) go as distinct positions and 16-bit
// indices in runs of at most 65,536 positions, 12 bytes a position and 2 a corner: a
// software renderer bins a run at a time, and indices take half the room of 32-bit ones.
// Any other mesh goes as position, its face's normal, colour and texture coordinates a
// corner, 36 bytes.
void UploadMesh(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, const TGLMeshObject& Mesh);
// Two triangles over (0, 0) to (1, 1) at Z = 0, texture coordinates equal to X and Y.
void UploadUnitQuad(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer);

// An RGBA texture of the image, its first row at texture coordinate 1 (so a quad with Y
// up shows it upright); linear or nearest filtering, clamped at the edges.
GLuint UploadTexture(QOpenGLFunctions_3_3_Core& GL, const QImage& Image, bool Nearest);
