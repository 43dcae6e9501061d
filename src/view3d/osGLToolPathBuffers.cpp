/*
 * Turns a handed-over tool path into GPU vertex buffers: Upload frees the old leaves, then AddLeaf
 * makes one vertex array and buffer for the feed and for the rapid polyline of each group that has
 * at least two nodes, filling it block by block. Release, GpuBytes and the header's Draw all walk
 * that same leaf list.
 */
#include "osGLToolPathBuffers.h"

#include "osGLGpuBuffers.h"
#include "osToolPathManagerTypes.h"

void TGLToolPathBuffers::Upload(QOpenGLFunctions_3_3_Core& GL, const TToolPathLines* Lines) {
    Release(GL);
    if (!Lines)
        return;
    for (const auto& group : Lines->Groups) {
        if (!group)
            continue;
        AddLeaf(GL, *group, group->Feed, tplk_Feed);
        AddLeaf(GL, *group, group->Fast, tplk_Fast);
    }
    // Unbinds here so that later GL calls cannot change the last leaf's vertex array or buffer.
    GL.glBindVertexArray(0);
    GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TGLToolPathBuffers::AddLeaf(QOpenGLFunctions_3_3_Core& GL, const TToolPathGroup& Group,
                                 const TToolPathPolyline& Line, TLeafKind Kind) {
    const TToolPathNodeArray& nodes = Line.Nodes;
    // A single node makes no segment, so such a polyline gets no leaf at all.
    if (nodes.Count() < 2)
        return;
    TLeaf leaf;
    leaf.Group = &Group;
    leaf.Kind = Kind;
    leaf.Width = Line.LineWidth;
    leaf.Count = nodes.Count();
    GL.glGenVertexArrays(1, &leaf.Vao);
    GL.glGenBuffers(1, &leaf.Vbo);
    GL.glBindVertexArray(leaf.Vao);
    GL.glBindBuffer(GL_ARRAY_BUFFER, leaf.Vbo);
    // The buffer is sized for all nodes first and left empty, so each block can then be copied to
    // its running offset without being joined on the CPU.
    GL.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(leaf.Count * sizeof(TCNCLinesNode)), nullptr, GL_STATIC_DRAW);
    // Each block straight from where the build wrote it.
    GLintptr offset = 0;
    for (size_t i = 0; i < nodes.BlockCount(); ++i) {
        const auto block = nodes.Block(i);
        const auto bytes = GLsizeiptr(block.size_bytes());
        GL.glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, block.data());
        offset += bytes;
    }
    SetLinesNodeLayout(GL);
    FLeaves.push_back(leaf);
}

void TGLToolPathBuffers::Release(QOpenGLFunctions_3_3_Core& GL) {
    for (TLeaf& leaf : FLeaves) {
        GL.glDeleteVertexArrays(1, &leaf.Vao);
        GL.glDeleteBuffers(1, &leaf.Vbo);
    }
    FLeaves.clear();
}

size_t TGLToolPathBuffers::GpuBytes() const {
    size_t bytes = 0;
    for (const TLeaf& leaf : FLeaves)
        bytes += leaf.Count * sizeof(TCNCLinesNode);
    return bytes;
}

bool TGLToolPathBuffers::GroupVisible(const TLeaf& Leaf) {
    return Leaf.Group->Visible();
}
