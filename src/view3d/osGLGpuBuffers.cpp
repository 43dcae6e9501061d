/*
 * Uploads view data into OpenGL 3.3 vertex arrays: tool path nodes (whole, appended, or block by
 * block under a time budget), meshes (as 16-bit indexed runs or as interleaved vertices), a unit
 * quad, and textures. Each buffer upload goes through Begin, which releases what the buffer held,
 * creates a VAO and VBO and leaves both bound; the attribute layout is then recorded into the
 * bound VAO, and End unbinds everything. Strip blocks also get simplified index lists from
 * StripLevels in an element buffer, whose level offsets are turned into bytes. Every function here
 * issues GL calls, so a current context is needed.
 */
#include "osGLGpuBuffers.h"

#include "osGLMeshUtils.h"
#include "osGLSceneObjects.h"
#include "osGLShaders.h"
#include "osToolPathManagerTypes.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Deletes only the names that exist, then resets every field, so a released buffer has Vbo 0 and
// Count 0, which AppendNodes relies on.
void TGLVertexBuffer::Release(QOpenGLFunctions_3_3_Core& GL) {
    if (Vao)
        GL.glDeleteVertexArrays(1, &Vao);
    if (Vbo)
        GL.glDeleteBuffers(1, &Vbo);
    if (Ebo)
        GL.glDeleteBuffers(1, &Ebo);
    *this = TGLVertexBuffer();
}

namespace {

void Begin(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, size_t Bytes, const void* Data,
           GLenum Usage = GL_STATIC_DRAW) {
    // Releasing first means a Begin on a filled buffer frees its old names. Data may be null to
    // reserve Bytes without content. The VAO stays bound so the attribute calls that follow are
    // recorded in it.
    Buffer.Release(GL);
    GL.glGenVertexArrays(1, &Buffer.Vao);
    GL.glGenBuffers(1, &Buffer.Vbo);
    GL.glBindVertexArray(Buffer.Vao);
    GL.glBindBuffer(GL_ARRAY_BUFFER, Buffer.Vbo);
    GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Bytes), Data, Usage);
    Buffer.Bytes = Bytes;
}

void End(QOpenGLFunctions_3_3_Core& GL) {
    // The VAO is unbound before the element buffer because the element buffer binding is VAO
    // state; unbinding it while the VAO is still bound would detach the EBO from it.
    GL.glBindVertexArray(0);
    GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Attribute(QOpenGLFunctions_3_3_Core& GL, TGLAttribute Location, int Size, GLenum Type, bool Normalized,
               size_t Stride, size_t Offset) {
    GL.glEnableVertexAttribArray(Location);
    // Offset is a byte offset into the bound VBO, passed as a pointer as the GL API takes it.
    GL.glVertexAttribPointer(Location, Size, Type, Normalized ? GL_TRUE : GL_FALSE, GLsizei(Stride),
                             reinterpret_cast<const void*>(Offset));
}

void NodeLayout(QOpenGLFunctions_3_3_Core& GL) {
    // Positions are three floats at offset 0; colours are four unsigned bytes normalized from
    // 0..255 to 0..1.
    Attribute(GL, glat_Position, 3, GL_FLOAT, false, sizeof(TCNCLinesNode), 0);
    Attribute(GL, glat_Color, 4, GL_UNSIGNED_BYTE, true, sizeof(TCNCLinesNode),
              offsetof(TCNCLinesNode, Color));
}

} // namespace

void UploadNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, std::span<const TCNCLinesNode> Nodes,
                 size_t Capacity) {
    // Capacity reserves room beyond the nodes for AppendNodes; with no nodes and no capacity the
    // buffer stays released and empty.
    Buffer.Release(GL);
    const size_t room = std::max(Capacity, Nodes.size());
    if (room == 0)
        return;
    if (room == Nodes.size()) {
        // Exactly full: a static buffer filled in one call.
        Begin(GL, Buffer, Nodes.size_bytes(), Nodes.data());
    } else {
        // Room to grow into: the tail is written again and again.
        Begin(GL, Buffer, room * sizeof(TCNCLinesNode), nullptr, GL_DYNAMIC_DRAW);
        if (!Nodes.empty())
            GL.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(Nodes.size_bytes()), Nodes.data());
    }
    NodeLayout(GL);
    // Count is the number of nodes written, not the room; AppendNodes writes after it.
    Buffer.Count = GLsizei(Nodes.size());
    End(GL);
}

bool AppendNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer,
                 std::span<const TCNCLinesNode> Tail) {
    // Returns false when the buffer was never uploaded or the tail does not fit, so the caller can
    // upload again; an empty tail always succeeds. Example: room for 100 nodes, Count 90 and a
    // 20-node tail give false and leave the buffer untouched.
    if (Tail.empty())
        return true;
    const size_t used = size_t(Buffer.Count) * sizeof(TCNCLinesNode);
    if (!Buffer.Vbo || used + Tail.size_bytes() > Buffer.Bytes)
        return false;
    GL.glBindBuffer(GL_ARRAY_BUFFER, Buffer.Vbo);
    GL.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(used), GLsizeiptr(Tail.size_bytes()), Tail.data());
    GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    Buffer.Count += GLsizei(Tail.size());
    return true;
}

// Builds up to eight coarser index lists over a strip of n nodes, with Joint as node 0 when given.
// Each list keeps the first and last node, every node whose alpha differs from a neighbour's, and
// every node at least the tolerance away from the last kept node. The tolerance doubles per try
// and trying stops at the extent, at eight levels, or once the last kept list has 16 nodes or
// fewer.
TStripLevels StripLevels(const TCNCLinesNode* Joint, std::span<const TCNCLinesNode> Nodes) {
    TStripLevels out;
    const size_t first = Joint ? 1 : 0;
    const size_t n = Nodes.size() + first;
    // Too few nodes give no levels and leave the default box.
    if (n < std::max<size_t>(StripLevelMinNodes, 3))
        return out;
    const auto node = [&](size_t I) -> const TCNCLinesNode& { return I < first ? *Joint : Nodes[I - first]; };
    QVector3D lo(node(0).X, node(0).Y, node(0).Z), hi = lo;
    for (size_t i = 1; i < n; ++i) {
        const TCNCLinesNode& p = node(i);
        lo = QVector3D(std::min(lo.x(), p.X), std::min(lo.y(), p.Y), std::min(lo.z(), p.Z));
        hi = QVector3D(std::max(hi.x(), p.X), std::max(hi.y(), p.Y), std::max(hi.z(), p.Z));
    }
    out.Min = lo;
    out.Max = hi;
    const QVector3D size = hi - lo;
    const float extent = std::max({size.x(), size.y(), size.z()});
    // A strip in a single point, or with coordinates that are not numbers, gets its box but no
    // levels.
    if (!(extent > 0))
        return out;
    // The first tries start near half the mean segment's length: a tolerance below that
    // leaves out next to nothing.
    double length = 0;
    for (size_t i = 1; i < n; ++i) {
        const TCNCLinesNode &a = node(i - 1), &b = node(i);
        length += std::sqrt(double(b.X - a.X) * (b.X - a.X) + double(b.Y - a.Y) * (b.Y - a.Y) +
                            double(b.Z - a.Z) * (b.Z - a.Z));
    }
    std::vector<uint32_t> level;
    size_t finer = n;
    // Example: extent 100 with a mean segment of 0.01 starts at max(100 / 16384, 0.005) = 0.0061.
    for (float tolerance = std::max(extent / 16384, float(length / double(n - 1)) / 2);
         tolerance < extent && out.Levels.size() < 8 && finer > 16; tolerance *= 2) {
        level.clear();
        level.push_back(0);
        const float squared = tolerance * tolerance;
        size_t kept = 0;
        for (size_t i = 1; i + 1 < n; ++i) {
            const TCNCLinesNode& p = node(i);
            const TCNCLinesNode& k = node(kept);
            const uint8_t a = p.Color.A;
            const float dx = p.X - k.X, dy = p.Y - k.Y, dz = p.Z - k.Z;
            if (a != node(i - 1).Color.A || a != node(i + 1).Color.A ||
                dx * dx + dy * dy + dz * dz >= squared) {
                level.push_back(uint32_t(i));
                kept = i;
            }
        }
        level.push_back(uint32_t(n - 1));
        // A try is kept only when it has at most 60 percent of the last kept list's nodes (n for
        // the first); for example 650 of 1000 gives 6500 > 6000 and is skipped, while the
        // tolerance still doubles.
        if (level.size() * 10 > finer * 6)
            continue;
        // Offset is counted in indices here; the uploader turns it into bytes.
        out.Levels.push_back(TGLStripLevel{tolerance, GLsizei(level.size()), out.Indices.size()});
        out.Indices.insert(out.Indices.end(), level.begin(), level.end());
        finer = level.size();
    }
    return out;
}

// Appends one vertex array per node block to Buffers until all blocks are in or Deadline passes;
// at least one block is sent per call, so each call makes progress even when it starts late.
// Buffers must hold exactly the blocks already sent for these Lines, since its size is the next
// block's index. Returns true once every block is in.
bool UploadLinesUntil(QOpenGLFunctions_3_3_Core& GL, std::vector<TGLVertexBuffer>& Buffers,
                      const TGLLines& Lines, std::chrono::steady_clock::time_point Deadline) {
    // A strip goes on from the last node of the block before.
    const bool strip = Lines.Mode() != lmSegments;
    bool sentOne = false;
    while (Buffers.size() < Lines.NodeBlockCount() &&
           (!sentOne || std::chrono::steady_clock::now() < Deadline)) {
        const size_t index = Buffers.size();
        const auto block = Lines.NodeBlock(index);
        const bool joined = strip && index > 0;
        TGLVertexBuffer& buffer = Buffers.emplace_back();
        const size_t count = block.size() + (joined ? 1 : 0);
        // Strip blocks after the first begin with a copy of the previous block's last node, so the
        // drawn line runs on across blocks; that node is index 0 of the buffer.
        const TCNCLinesNode* joint = joined ? &Lines.NodeBlock(index - 1).back() : nullptr;
        if (!joined) {
            Begin(GL, buffer, block.size_bytes(), block.data());
        } else {
            Begin(GL, buffer, count * sizeof(TCNCLinesNode), nullptr);
            GL.glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(TCNCLinesNode), joint);
            GL.glBufferSubData(GL_ARRAY_BUFFER, sizeof(TCNCLinesNode), GLsizeiptr(block.size_bytes()),
                               block.data());
        }
        NodeLayout(GL);
        buffer.Count = GLsizei(count);
        if (strip) {
            TStripLevels found;
            // Levels precomputed by Lines are used when it has them; otherwise they are computed
            // here with the same joint, so their indices match this buffer's nodes.
            const TStripLevels* given = Lines.BlockLevels(index);
            if (!given)
                found = StripLevels(joint, block);
            const TStripLevels& levels = given ? *given : found;
            if (!levels.Levels.empty()) {
                GL.glGenBuffers(1, &buffer.Ebo);
                GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.Ebo);
                GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(levels.Indices.size() * sizeof(uint32_t)),
                                levels.Indices.data(), GL_STATIC_DRAW);
                // Bytes counts the element buffer too, so it is the block's total upload size.
                buffer.Bytes += levels.Indices.size() * sizeof(uint32_t);
                buffer.Levels = levels.Levels;
                for (TGLStripLevel& level : buffer.Levels)
                    level.Offset *= sizeof(uint32_t);
                buffer.BoxMin = levels.Min;
                buffer.BoxMax = levels.Max;
            }
        }
        End(GL);
        sentOne = true;
    }
    const bool whole = Buffers.size() == Lines.NodeBlockCount();
    // The precomputed levels are dropped only once every block has been uploaded.
    if (whole)
        Lines.DropBlockLevels();
    return whole;
}

namespace {

// True when the mesh needs no more than its positions: no colours, no texture coordinates,
// and each face normal along its triangle's own (as the STL reader makes them), so the
// fragment's normal from its triangle is the same light.
bool PlainMesh(const TGLMeshObject& Mesh) {
    // Colours or texture coordinates need the full vertex format.
    if (!Mesh.Colors.empty() || !Mesh.TexCoords.empty())
        return false;
    const size_t triangles = Mesh.TriangleCount();
    // Fewer face normals than triangles leaves some triangles without one, so the full format is
    // used.
    if (Mesh.FaceNormals.size() < triangles)
        return false;
    for (size_t t = 0; t < triangles; ++t) {
        const QVector3D* v = &Mesh.Vertices[t * 3];
        const QVector3D n = QVector3D::crossProduct(v[1] - v[0], v[2] - v[0]);
        const float length = n.length();
        // A triangle without area draws nothing, whatever its normal.
        if (length > 0 && QVector3D::dotProduct(n, Mesh.FaceNormals[t]) < 0.999f * length)
            return false;
    }
    return true;
}

// Positions and indices in runs, lit by each triangle's plane.
void UploadIndexed(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer,
                   std::span<const QVector3D> Positions, std::span<const uint32_t> Indices) {
    static_assert(sizeof(QVector3D) == 12);
    // Each run uses a limited number of positions, so every index fits in 16 bits relative to the
    // run's BaseVertex.
    TIndexRuns runs = SplitIndexRuns(Positions, Indices);
    Begin(GL, Buffer, runs.Positions.size() * sizeof(QVector3D), runs.Positions.data());
    Attribute(GL, glat_Position, 3, GL_FLOAT, false, sizeof(QVector3D), 0);
    GL.glGenBuffers(1, &Buffer.Ebo);
    GL.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffer.Ebo);
    GL.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(runs.Indices.size() * sizeof(uint16_t)),
                    runs.Indices.data(), GL_STATIC_DRAW);
    // Bytes covers positions and indices together.
    Buffer.Bytes += runs.Indices.size() * sizeof(uint16_t);
    Buffer.Count = GLsizei(runs.Indices.size());
    // No normal attribute is recorded; FlatNormals marks that lighting comes from the triangle's
    // plane.
    Buffer.FlatNormals = true;
    for (TGLIndexRun& run : runs.Runs)
        run.Offset *= sizeof(uint16_t);
    Buffer.Runs = std::move(runs.Runs);
    End(GL);
}

} // namespace

// Repacks an indexed triangle list into runs that each use at most MaxVertices consecutive
// positions, with indices stored relative to the run's BaseVertex. A position shared within a run
// is stored once; one needed again in a later run is copied again. Indices beyond the last whole
// triangle are dropped.
TIndexRuns SplitIndexRuns(std::span<const QVector3D> Positions, std::span<const uint32_t> Indices,
                          size_t MaxVertices) {
    TIndexRuns out;
    const size_t triangles = Indices.size() / 3;
    if (triangles == 0)
        return out;
    out.Indices.reserve(triangles * 3);
    // Few positions: one run over the positions as they are.
    if (Positions.size() <= MaxVertices) {
        out.Positions.assign(Positions.begin(), Positions.end());
        for (size_t c = 0; c < triangles * 3; ++c)
            out.Indices.push_back(uint16_t(Indices[c]));
        out.Runs.push_back(TGLIndexRun{GLsizei(triangles * 3), 0, 0});
        return out;
    }
    // About one sixteenth extra is reserved for positions copied into more than one run.
    out.Positions.reserve(Positions.size() + Positions.size() / 16);
    // Where each position went in out.Positions; it belongs to the run being built when
    // that is at or after the run's first position.
    constexpr uint32_t None = UINT32_MAX;
    std::vector<uint32_t> placed(Positions.size(), None);
    TGLIndexRun run;
    auto inRun = [&](uint32_t V) { return placed[V] != None && placed[V] >= uint32_t(run.BaseVertex); };
    // Pushes the current run when it holds any indices, then starts the next one at the current
    // ends of the index and position lists; the first call only sets up an empty run.
    auto close = [&] {
        if (run.Count > 0)
            out.Runs.push_back(run);
        run = TGLIndexRun{0, out.Indices.size(), GLint(out.Positions.size())};
    };
    close();
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t* corner = &Indices[t * 3];
        size_t fresh = 0;
        // Counts the corners that would add a position to this run; a corner repeated within the
        // same triangle counts once.
        for (int i = 0; i < 3; ++i)
            if (!inRun(corner[i]) && std::find(corner, corner + i, corner[i]) == corner + i)
                ++fresh;
        // Example: MaxVertices 65536, a run already using 65535 positions and 2 fresh corners give
        // 65537, so the run closes and the triangle starts a new one.
        if (out.Positions.size() - size_t(run.BaseVertex) + fresh > MaxVertices)
            close();
        for (int i = 0; i < 3; ++i) {
            const uint32_t v = corner[i];
            if (!inRun(v)) {
                placed[v] = uint32_t(out.Positions.size());
                out.Positions.push_back(Positions[v]);
            }
            // Stores the corner relative to the run's first position, so it stays below
            // MaxVertices.
            out.Indices.push_back(uint16_t(placed[v] - uint32_t(run.BaseVertex)));
        }
        run.Count += 3;
    }
    close();
    return out;
}

void UploadMesh(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, const TGLMeshObject& Mesh) {
    Buffer.Release(GL);
    // Picks one of three uploads: an indexed mesh goes straight to 16-bit runs, a plain unindexed
    // mesh is indexed first by IndexSoup and then uploaded the same way, and any other mesh gets
    // one interleaved vertex per triangle corner. A mesh without triangles leaves the buffer
    // released and empty.
    const size_t vertices = Mesh.TriangleCount() * 3;
    if (vertices == 0)
        return;
    if (Mesh.Indexed()) {
        UploadIndexed(GL, Buffer, Mesh.Vertices, Mesh.Indices);
        return;
    }
    if (PlainMesh(Mesh)) {
        std::vector<QVector3D> positions;
        std::vector<uint32_t> indices;
        IndexSoup(Mesh.Vertices, positions, indices);
        UploadIndexed(GL, Buffer, positions, indices);
        return;
    }
    struct TVertex {
        float P[3];
        float N[3];
        TRGBA C;
        float T[2];
    };
    // 12 + 12 + 4 + 8 bytes with no padding; the attribute offsets and stride below depend on it.
    static_assert(sizeof(TVertex) == 36);
    // Every vertex is written once: no zeroing first.
    const auto data = std::make_unique_for_overwrite<TVertex[]>(vertices);
    // Colours and texture coordinates are used only when there is one per corner; otherwise every
    // vertex gets white and (0, 0).
    const bool colors = Mesh.Colors.size() >= vertices;
    const bool texCoords = Mesh.TexCoords.size() >= vertices;
    for (size_t v = 0; v < vertices; ++v) {
        TVertex& out = data[v];
        const QVector3D& p = Mesh.Vertices[v];
        // A corner whose triangle has no face normal gets +Z.
        const QVector3D n = v / 3 < Mesh.FaceNormals.size() ? Mesh.FaceNormals[v / 3] : QVector3D(0, 0, 1);
        out = TVertex{{p.x(), p.y(), p.z()},
                      {n.x(), n.y(), n.z()},
                      colors ? Mesh.Colors[v] : TRGBA{255, 255, 255, 255},
                      {texCoords ? Mesh.TexCoords[v].x() : 0, texCoords ? Mesh.TexCoords[v].y() : 0}};
    }
    Begin(GL, Buffer, vertices * sizeof(TVertex), data.get());
    Attribute(GL, glat_Position, 3, GL_FLOAT, false, sizeof(TVertex), offsetof(TVertex, P));
    Attribute(GL, glat_Normal, 3, GL_FLOAT, false, sizeof(TVertex), offsetof(TVertex, N));
    Attribute(GL, glat_Color, 4, GL_UNSIGNED_BYTE, true, sizeof(TVertex), offsetof(TVertex, C));
    Attribute(GL, glat_TexCoord, 2, GL_FLOAT, false, sizeof(TVertex), offsetof(TVertex, T));
    Buffer.Count = GLsizei(vertices);
    End(GL);
}

// Two triangles covering the unit square in the z = 0 plane, each vertex five floats: x, y, z,
// then u, v equal to x and y.
void UploadUnitQuad(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer) {
    // clang-format off
    const float data[] = {
        0, 0, 0, 0, 0,   1, 0, 0, 1, 0,   1, 1, 0, 1, 1,
        0, 0, 0, 0, 0,   1, 1, 0, 1, 1,   0, 1, 0, 0, 1,
    };
    // clang-format on
    Begin(GL, Buffer, sizeof(data), data);
    Attribute(GL, glat_Position, 3, GL_FLOAT, false, 5 * sizeof(float), 0);
    Attribute(GL, glat_TexCoord, 2, GL_FLOAT, false, 5 * sizeof(float), 3 * sizeof(float));
    Buffer.Count = 6;
    End(GL);
}

// Returns a new texture name that the caller must delete, or 0 for a null image. mirrored() flips
// the image vertically because QImage rows start at the top and GL texture rows at the bottom.
// RGBA8888 rows are width * 4 bytes, which meets the 4-byte unpack alignment.
GLuint UploadTexture(QOpenGLFunctions_3_3_Core& GL, const QImage& Image, bool Nearest) {
    if (Image.isNull())
        return 0;
    const QImage rgba = Image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    GLuint texture = 0;
    GL.glGenTextures(1, &texture);
    GL.glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = Nearest ? GL_NEAREST : GL_LINEAR;
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GL.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.constBits());
    GL.glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}
