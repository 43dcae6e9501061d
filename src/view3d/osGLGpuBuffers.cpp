#include "osGLGpuBuffers.h"

#include "osGLSceneObjects.h"
#include "osGLShaders.h"
#include "osToolPathManagerTypes.h"

#include <QImage>

#include <algorithm>
#include <vector>

void TGLVertexBuffer::Release(QOpenGLFunctions_3_3_Core& GL) {
    if (Vao)
        GL.glDeleteVertexArrays(1, &Vao);
    if (Vbo)
        GL.glDeleteBuffers(1, &Vbo);
    *this = TGLVertexBuffer();
}

namespace {

void Begin(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, size_t Bytes, const void* Data,
           GLenum Usage = GL_STATIC_DRAW) {
    Buffer.Release(GL);
    GL.glGenVertexArrays(1, &Buffer.Vao);
    GL.glGenBuffers(1, &Buffer.Vbo);
    GL.glBindVertexArray(Buffer.Vao);
    GL.glBindBuffer(GL_ARRAY_BUFFER, Buffer.Vbo);
    GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Bytes), Data, Usage);
    Buffer.Bytes = Bytes;
}

void End(QOpenGLFunctions_3_3_Core& GL) {
    GL.glBindVertexArray(0);
    GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Attribute(QOpenGLFunctions_3_3_Core& GL, TGLAttribute Location, int Size, GLenum Type, bool Normalized,
               size_t Stride, size_t Offset) {
    GL.glEnableVertexAttribArray(Location);
    GL.glVertexAttribPointer(Location, Size, Type, Normalized ? GL_TRUE : GL_FALSE, GLsizei(Stride),
                             reinterpret_cast<const void*>(Offset));
}

void NodeLayout(QOpenGLFunctions_3_3_Core& GL) {
    Attribute(GL, glat_Position, 3, GL_FLOAT, false, sizeof(TCNCLinesNode), 0);
    Attribute(GL, glat_Color, 4, GL_UNSIGNED_BYTE, true, sizeof(TCNCLinesNode),
              offsetof(TCNCLinesNode, Color));
}

} // namespace

void UploadNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, std::span<const TCNCLinesNode> Nodes,
                 size_t Capacity) {
    Buffer.Release(GL);
    const size_t room = std::max(Capacity, Nodes.size());
    if (room == 0)
        return;
    if (room == Nodes.size()) {
        Begin(GL, Buffer, Nodes.size_bytes(), Nodes.data());
    } else {
        // Room to grow into: the tail is written again and again.
        Begin(GL, Buffer, room * sizeof(TCNCLinesNode), nullptr, GL_DYNAMIC_DRAW);
        if (!Nodes.empty())
            GL.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(Nodes.size_bytes()), Nodes.data());
    }
    NodeLayout(GL);
    Buffer.Count = GLsizei(Nodes.size());
    End(GL);
}

bool AppendNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer,
                 std::span<const TCNCLinesNode> Tail) {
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

void UploadLines(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, const TGLLines& Lines) {
    Buffer.Release(GL);
    const size_t count = Lines.NodeCount();
    if (count == 0)
        return;
    Begin(GL, Buffer, count * sizeof(TCNCLinesNode), nullptr);
    GLintptr offset = 0;
    for (size_t i = 0; i < Lines.NodeBlockCount(); ++i) {
        const auto block = Lines.NodeBlock(i);
        GL.glBufferSubData(GL_ARRAY_BUFFER, offset, GLsizeiptr(block.size_bytes()), block.data());
        offset += GLintptr(block.size_bytes());
    }
    NodeLayout(GL);
    Buffer.Count = GLsizei(count);
    End(GL);
}

void UploadMesh(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, const TGLMeshObject& Mesh) {
    Buffer.Release(GL);
    const size_t vertices = Mesh.TriangleCount() * 3;
    if (vertices == 0)
        return;
    struct TVertex {
        float P[3];
        float N[3];
        TRGBA C;
        float T[2];
    };
    static_assert(sizeof(TVertex) == 36);
    std::vector<TVertex> data(vertices);
    const bool colors = Mesh.Colors.size() >= vertices;
    const bool texCoords = Mesh.TexCoords.size() >= vertices;
    for (size_t v = 0; v < vertices; ++v) {
        TVertex& out = data[v];
        const QVector3D& p = Mesh.Vertices[v];
        const QVector3D n = v / 3 < Mesh.FaceNormals.size() ? Mesh.FaceNormals[v / 3] : QVector3D(0, 0, 1);
        out = TVertex{{p.x(), p.y(), p.z()},
                      {n.x(), n.y(), n.z()},
                      colors ? Mesh.Colors[v] : TRGBA{255, 255, 255, 255},
                      {texCoords ? Mesh.TexCoords[v].x() : 0, texCoords ? Mesh.TexCoords[v].y() : 0}};
    }
    Begin(GL, Buffer, data.size() * sizeof(TVertex), data.data());
    Attribute(GL, glat_Position, 3, GL_FLOAT, false, sizeof(TVertex), offsetof(TVertex, P));
    Attribute(GL, glat_Normal, 3, GL_FLOAT, false, sizeof(TVertex), offsetof(TVertex, N));
    Attribute(GL, glat_Color, 4, GL_UNSIGNED_BYTE, true, sizeof(TVertex), offsetof(TVertex, C));
    Attribute(GL, glat_TexCoord, 2, GL_FLOAT, false, sizeof(TVertex), offsetof(TVertex, T));
    Buffer.Count = GLsizei(vertices);
    End(GL);
}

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
