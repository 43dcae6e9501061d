#pragma once
// The GPU side of a handed-over tool path: one vertex buffer per leaf (the rapid and the
// feed polyline of each tool group), filled once from the leaf's node blocks as they are
// (16 bytes a node, nothing copied on the CPU) and drawn as one line strip. Lives on the
// main thread with the view's GL context.

#include <QOpenGLFunctions_3_3_Core>

#include <cstddef>
#include <vector>

class TToolPathGroup;
class TToolPathLines;
class TToolPathPolyline;

class TGLToolPathBuffers {
public:
    // Which leaves a pass draws: the feed leaves are opaque, the rapid ones blended.
    enum TLeafKind { tplk_Feed, tplk_Fast };

    TGLToolPathBuffers() = default;
    TGLToolPathBuffers(const TGLToolPathBuffers&) = delete;
    TGLToolPathBuffers& operator=(const TGLToolPathBuffers&) = delete;

    // Replaces the buffers by those of Lines (none: no buffers) in the current context.
    void Upload(QOpenGLFunctions_3_3_Core& GL, const TToolPathLines* Lines);
    // Frees the buffers in the current context.
    void Release(QOpenGLFunctions_3_3_Core& GL);
    // Forgets the buffers without GL calls (their context is gone).
    void Forget() { FLeaves.clear(); }

    // The leaves of Kind of the visible groups, each one glDrawArrays(GL_LINE_STRIP), with
    // a line program bound and its matrices set. SetWidth gets each leaf's width before it
    // is drawn (the view clamps or hands it to the wide-line program).
    template <typename TSetWidth>
    void Draw(QOpenGLFunctions_3_3_Core& GL, TLeafKind Kind, TSetWidth SetWidth) const {
        for (const TLeaf& leaf : FLeaves) {
            if (leaf.Kind != Kind || leaf.Count < 2 || !GroupVisible(leaf))
                continue;
            SetWidth(leaf.Width);
            GL.glBindVertexArray(leaf.Vao);
            GL.glDrawArrays(GL_LINE_STRIP, 0, GLsizei(leaf.Count));
        }
        GL.glBindVertexArray(0);
    }

    size_t LeafCount() const { return FLeaves.size(); }
    // Bytes the buffers hold on the GPU.
    size_t GpuBytes() const;

private:
    struct TLeaf {
        const TToolPathGroup* Group = nullptr;
        TLeafKind Kind = tplk_Feed;
        float Width = 1;
        size_t Count = 0;
        GLuint Vao = 0;
        GLuint Vbo = 0;
    };

    static bool GroupVisible(const TLeaf& Leaf);
    void AddLeaf(QOpenGLFunctions_3_3_Core& GL, const TToolPathGroup& Group, const TToolPathPolyline& Line,
                 TLeafKind Kind);

    std::vector<TLeaf> FLeaves;
};
