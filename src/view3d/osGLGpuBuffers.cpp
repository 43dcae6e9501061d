#include "osGLGpuBuffers.h"

#include "osGLShaders.h"
#include "osToolPathManagerTypes.h"

#include <cstring>
#include <vector>

void SetLinesNodeLayout(QOpenGLFunctions_3_3_Core& GL) {
    constexpr GLsizei stride = sizeof(TCNCLinesNode);
    GL.glEnableVertexAttribArray(glat_Position);
    GL.glVertexAttribPointer(glat_Position, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    GL.glEnableVertexAttribArray(glat_Color);
    GL.glVertexAttribPointer(glat_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(offsetof(TCNCLinesNode, Color)));
}

void TGLVertexBuffer::Release(QOpenGLFunctions_3_3_Core& GL) {
    if (Vao)
        GL.glDeleteVertexArrays(1, &Vao);
    if (Vbo)
        GL.glDeleteBuffers(1, &Vbo);
    Forget();
}

namespace {

void Begin(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer) {
    Buffer.Release(GL);
    GL.glGenVertexArrays(1, &Buffer.Vao);
    GL.glGenBuffers(1, &Buffer.Vbo);
    GL.glBindVertexArray(Buffer.Vao);
    GL.glBindBuffer(GL_ARRAY_BUFFER, Buffer.Vbo);
}

void End(QOpenGLFunctions_3_3_Core& GL) {
    GL.glBindVertexArray(0);
    GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace

void UploadNodes(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer,
                 std::span<const TCNCLinesNode> Nodes) {
    Buffer.Release(GL);
    if (Nodes.empty())
        return;
    Begin(GL, Buffer);
    GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Nodes.size_bytes()), Nodes.data(), GL_STATIC_DRAW);
    SetLinesNodeLayout(GL);
    Buffer.Count = GLsizei(Nodes.size());
    End(GL);
}

void UploadTriangles(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, std::span<const float> Positions,
                     std::span<const float> FaceNormals, std::span<const uint32_t> Colors) {
    Buffer.Release(GL);
    const size_t vertices = Positions.size() / 3;
    if (vertices < 3)
        return;
    // Interleaved position, normal and colour: 28 bytes a vertex.
    struct TVertex {
        float P[3];
        float N[3];
        uint32_t C;
    };
    static_assert(sizeof(TVertex) == 28);
    std::vector<TVertex> data(vertices);
    const bool colors = Colors.size() >= vertices;
    for (size_t v = 0; v < vertices; ++v) {
        TVertex& out = data[v];
        std::memcpy(out.P, &Positions[v * 3], sizeof(out.P));
        const size_t face = v / 3;
        if (face * 3 + 2 < FaceNormals.size())
            std::memcpy(out.N, &FaceNormals[face * 3], sizeof(out.N));
        else
            out.N[0] = out.N[1] = 0, out.N[2] = 1;
        out.C = colors ? Colors[v] : 0xFFFFFFFFu;
    }
    Begin(GL, Buffer);
    GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(TVertex)), data.data(), GL_STATIC_DRAW);
    GL.glEnableVertexAttribArray(glat_Position);
    GL.glVertexAttribPointer(glat_Position, 3, GL_FLOAT, GL_FALSE, sizeof(TVertex), nullptr);
    GL.glEnableVertexAttribArray(glat_Normal);
    GL.glVertexAttribPointer(glat_Normal, 3, GL_FLOAT, GL_FALSE, sizeof(TVertex),
                             reinterpret_cast<const void*>(offsetof(TVertex, N)));
    GL.glEnableVertexAttribArray(glat_Color);
    GL.glVertexAttribPointer(glat_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TVertex),
                             reinterpret_cast<const void*>(offsetof(TVertex, C)));
    Buffer.Count = GLsizei(vertices - vertices % 3);
    End(GL);
}

void UploadQuad(QOpenGLFunctions_3_3_Core& GL, TGLVertexBuffer& Buffer, float X0, float Y0, float X1,
                float Y1) {
    // clang-format off
    const float data[] = {
        X0, Y0, 0, 0, 0,   X1, Y0, 0, 1, 0,   X1, Y1, 0, 1, 1,
        X0, Y0, 0, 0, 0,   X1, Y1, 0, 1, 1,   X0, Y1, 0, 0, 1,
    };
    // clang-format on
    Begin(GL, Buffer);
    GL.glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
    constexpr GLsizei stride = 5 * sizeof(float);
    GL.glEnableVertexAttribArray(glat_Position);
    GL.glVertexAttribPointer(glat_Position, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    GL.glEnableVertexAttribArray(glat_TexCoord);
    GL.glVertexAttribPointer(glat_TexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                             reinterpret_cast<const void*>(3 * sizeof(float)));
    Buffer.Count = 6;
    End(GL);
}
