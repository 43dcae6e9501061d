#pragma once
// The GLSL programs of the 3D view (OpenGL 3.3 core): lit and unlit meshes, lines (with a
// geometry-shader variant that draws wide lines as quads where the driver stops at one
// pixel), points and textured quads. Every fragment program applies the same linear fog.

#include <QOpenGLShaderProgram>

#include <memory>

// Vertex attribute locations shared by every program and the vertex buffers.
enum TGLAttribute : unsigned { glat_Position = 0, glat_Normal = 1, glat_Color = 2, glat_TexCoord = 3 };

class TGLShaderPrograms {
public:
    // Compiles and links every program in the current context; throws std::runtime_error
    // with the compiler's log when one fails.
    TGLShaderPrograms();
    ~TGLShaderPrograms();

    QOpenGLShaderProgram& Mesh() { return *FMesh; }
    // The same for meshes sent as positions alone (each triangle lit by its own plane)
    // without a texture or a highlight.
    QOpenGLShaderProgram& PlainMesh() { return *FPlainMesh; }
    QOpenGLShaderProgram& Line() { return *FLine; }
    // Unbroken lines without fog.
    QOpenGLShaderProgram& PlainLine() { return *FPlainLine; }
    QOpenGLShaderProgram& WideLine() { return *FWideLine; }
    QOpenGLShaderProgram& Point() { return *FPoint; }
    QOpenGLShaderProgram& Texture() { return *FTexture; }

private:
    std::unique_ptr<QOpenGLShaderProgram> FMesh;
    std::unique_ptr<QOpenGLShaderProgram> FPlainMesh;
    std::unique_ptr<QOpenGLShaderProgram> FLine;
    std::unique_ptr<QOpenGLShaderProgram> FPlainLine;
    std::unique_ptr<QOpenGLShaderProgram> FWideLine;
    std::unique_ptr<QOpenGLShaderProgram> FPoint;
    std::unique_ptr<QOpenGLShaderProgram> FTexture;
};
