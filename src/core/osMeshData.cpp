/*
 * Mesh helpers: byte colours, triangle building with face normals, normals worked in double, and a
 * streaming binary STL writer. WriteSTLFile first counts the triangles for the header. It then
 * fills a buffer with whole 50-byte records and writes it through TAtomicFile whenever the next
 * record would not fit. The file is committed only after the last write succeeds.
 */
#include "osMeshData.h"

#include "osAtomicFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

TRGBA ColorToRGBA(TColor Color, float Alpha) {
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(Color));
    // In double: 0.7 lands just under a half and rounds to 178 (float arithmetic would
    // round the product up to 178.5 first).
    const long a = std::lround(double(std::clamp(Alpha, 0.0f, 1.0f)) * 255.0);
    // Channels are taken from the lowest byte up: 0x00FF8040 gives R 0x40, G 0x80, B 0xFF.
    return TRGBA{static_cast<uint8_t>(rgb & 0xFFu), static_cast<uint8_t>((rgb >> 8) & 0xFFu),
                 static_cast<uint8_t>((rgb >> 16) & 0xFFu), static_cast<uint8_t>(a)};
}

// ---- meshes ------------------------------------------------------------------------------

QVector3D TGLMeshObject::FaceNormal(size_t T) const {
    // A stored normal wins. An indexed mesh has none, so its normal comes from its corners, and a
    // triangle without area normalises a zero vector.
    if (T < FaceNormals.size())
        return FaceNormals[T];
    const QVector3D& a = Corner(T, 0);
    return QVector3D::crossProduct(Corner(T, 1) - a, Corner(T, 2) - a).normalized();
}

void TGLMeshObject::AddTriangle(const QVector3D& A, const QVector3D& B, const QVector3D& C) {
    const QVector3D n = QVector3D::crossProduct(B - A, C - A);
    // A degenerate triangle (a cone's tip, a disk's centre) has no face to draw.
    if (n.lengthSquared() <= 0)
        return;
    AddTriangle(A, B, C, n.normalized());
}

void TGLMeshObject::AddTriangle(const QVector3D& A, const QVector3D& B, const QVector3D& C,
                                const QVector3D& Normal) {
    Vertices.push_back(A);
    Vertices.push_back(B);
    Vertices.push_back(C);
    // One normal per three vertices keeps FaceNormals at Vertices.size() / 3, which VertexNormal
    // relies on.
    FaceNormals.push_back(Normal);
}

QVector3D Normalised(const QVector3D& V) {
    // Worked in double, so squaring large float components cannot overflow; an infinite or NaN
    // length comes only from such components and gives zero.
    const double x = V.x(), y = V.y(), z = V.z();
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0) || !std::isfinite(length))
        return QVector3D(0, 0, 0);
    return QVector3D(float(x / length), float(y / length), float(z / length));
}

QVector3D TriangleNormal(const QVector3D& A, const QVector3D& B, const QVector3D& C,
                         const QVector3D& FileNormal) {
    // Edges and the cross product are taken in double: in a thin triangle far from the origin,
    // float differences lose the digits the normal depends on.
    const double ux = double(B.x()) - A.x(), uy = double(B.y()) - A.y(), uz = double(B.z()) - A.z();
    const double vx = double(C.x()) - A.x(), vy = double(C.y()) - A.y(), vz = double(C.z()) - A.z();
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0 && std::isfinite(length))
        return QVector3D(float(nx / length), float(ny / length), float(nz / length));
    return Normalised(FileNormal);
}

// ---- binary STL writer -----------------------------------------------------------------

namespace {

static_assert(std::endian::native == std::endian::little, "binary STL is little-endian");

constexpr size_t STLHeaderBytes = 80;
constexpr size_t STLTriangleBytes = 50;

void PutFloats(char*& Out, const QVector3D& V) {
    const float f[3] = {V.x(), V.y(), V.z()};
    std::memcpy(Out, f, sizeof f);
    Out += sizeof f;
}

} // namespace

bool WriteSTLFile(const QString& FileName, std::span<const TGLMeshObject> Meshes, const QVector3D& Offset,
                  QString* ErrorText) {
    const auto fail = [ErrorText](const QString& Reason) {
        if (ErrorText)
            *ErrorText = Reason;
        return false;
    };
    // The sum is kept in 64 bits, because the header's count field holds only 32.
    uint64_t triangles = 0;
    for (const TGLMeshObject& mesh : Meshes)
        triangles += mesh.TriangleCount();
    if (triangles > std::numeric_limits<uint32_t>::max())
        return fail(QStringLiteral("too many triangles for one STL file"));

    TAtomicFile file(FileName);
    if (!file.Open())
        return fail(file.ErrorText());
    // Streamed through a small buffer: a scan mesh is a hundred megabytes of file.
    std::vector<char> buffer(STLTriangleBytes * 16384);
    char* out = buffer.data();
    const auto flush = [&] {
        const qint64 bytes = out - buffer.data();
        out = buffer.data();
        return file.Write(buffer.data(), bytes);
    };
    std::memset(out, 0, STLHeaderBytes);
    const char title[] = "binary STL, millimetres";
    std::memcpy(out, title, sizeof title - 1);
    out += STLHeaderBytes;
    const uint32_t count = uint32_t(triangles);
    std::memcpy(out, &count, sizeof count);
    out += sizeof count;
    for (const TGLMeshObject& mesh : Meshes) {
        const bool hasNormals = mesh.FaceNormals.size() == mesh.TriangleCount();
        for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
            // The header's 84 bytes share the first batch, so the first flush comes after 16382
            // records: 84 + 16382 * 50 = 819184, and one more record would pass 819200.
            if (size_t(out - buffer.data()) + STLTriangleBytes > buffer.size() && !flush())
                return fail(file.ErrorText());
            const QVector3D a = mesh.Corner(t, 0) + Offset;
            const QVector3D b = mesh.Corner(t, 1) + Offset;
            const QVector3D c = mesh.Corner(t, 2) + Offset;
            const QVector3D given = hasNormals ? mesh.FaceNormals[t] : QVector3D();
            // A null normal, whether given or missing, is recomputed from the moved corners; for a
            // triangle without area, the zero FileNormal then becomes zero.
            PutFloats(out, given.isNull() ? TriangleNormal(a, b, c, given) : given);
            PutFloats(out, a);
            PutFloats(out, b);
            PutFloats(out, c);
            *out++ = 0; // attribute byte count
            *out++ = 0;
        }
    }
    // The last partial batch goes out here (the header alone when there are no triangles); when a
    // write fails, Commit is not reached.
    if (!flush() || !file.Commit())
        return fail(file.ErrorText());
    return true;
}
