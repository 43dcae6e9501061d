/*
 * Turns the bytes of an STL file, binary or ASCII, into an indexed TGLMeshObject. ReadSTLData
 * picks the format: a size that matches the binary triangle count wins, else a leading "solid"
 * means ASCII, else the binary path reports why the size is wrong. Both readers hand each
 * triangle's three corners to TIndexedBuilder, which batches them and has TPositionIndexer turn
 * them into one index a corner. ReadSTLFile streams files whose size matches a binary count in
 * pieces, and maps or reads everything else whole before calling ReadSTLData. On failure the mesh
 * is left empty, and a TStopPoll is asked before each triangle or facet.
 */
#include "osSTLReader.h"

#include "osGLMeshUtils.h"
#include "osMemoryHints.h"
#include "osView3DLog.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

constexpr size_t BinaryHeaderSize = 80;
constexpr size_t BinaryPrologueSize = BinaryHeaderSize + 4; // header and triangle count
// 50 bytes: a 12-byte normal, three 12-byte vertices and a 2-byte attribute word.
constexpr size_t BinaryTriangleSize = 50;                   // normal, three vertices, attribute word

// The file's little-endian floats are copied straight into memory, so a big-endian build stops
// here rather than reading wrong numbers.
static_assert(std::endian::native == std::endian::little, "binary STL floats are read in place");
static_assert(sizeof(QVector3D) == 12 && std::is_trivially_copyable_v<QVector3D>,
              "vertices are copied from the file as three floats");

// ErrorText may be null; the reason is then dropped.
void SetError(QString* ErrorText, const QString& Text) {
    if (ErrorText)
        *ErrorText = Text;
}

// One infinite or NaN coordinate would make the bounds, the camera and so the whole
// view unusable: such a mesh is refused, not drawn.
bool FiniteVertices(const QVector3D* V) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(V[i].x()) || !std::isfinite(V[i].y()) || !std::isfinite(V[i].z()))
            return false;
    return true;
}

// Triangle is counted from 1. Callers pass the number of triangles already added plus one, which
// is the failing triangle's place because every earlier one was accepted.
QString NotFiniteError(uint64_t Triangle) {
    return QStringLiteral("triangle %1 has a coordinate that is not a finite number").arg(Triangle);
}

QString StoppedError() {
    return QStringLiteral("the read was given up");
}

// ---------------------------------------------------------------------------------------
// The mesh as it grows: shared positions and three indices a triangle.

class TIndexedBuilder {
public:
    // Example: 1,000,000 triangles give the indexer a hint of 500,016 and reserve 531,266
    // positions and 3,000,000 indices.
    TIndexedBuilder(TGLMeshObject& Mesh, size_t Triangles)
        : FMesh(Mesh), FIndexer(Mesh.Vertices, Triangles / 2 + 16) {
        // A closed mesh has about half as many positions as triangles; a few more (a seam
        // of corners apart by a bit) would otherwise move them all once, and the room
        // never written costs no memory.
        Mesh.Vertices.reserve(Triangles / 2 + Triangles / 32 + 16);
        AdviseHugePages(Mesh.Vertices.data(), Mesh.Vertices.capacity() * sizeof(QVector3D));
        Mesh.Indices.reserve(Triangles * 3);
        AdviseHugePages(Mesh.Indices.data(), Mesh.Indices.capacity() * sizeof(uint32_t));
    }
    // False (nothing added) for a corner that is not a finite number.
    bool Add(const QVector3D* V) {
        if (!FiniteVertices(V))
            return false;
        std::copy(V, V + 3, FBatch + FBatchCorners);
        FBatchCorners += 3;
        // BatchCorners is a multiple of 3, so a full batch holds 256 whole triangles.
        if (FBatchCorners == BatchCorners)
            Flush();
        return true;
    }
    // Counts the corners already indexed plus those still waiting in the batch.
    size_t Triangles() const { return (FMesh.Indices.size() + FBatchCorners) / 3; }
    // Indexes the triangles still held and gives back the room a mesh of fewer shared
    // positions than guessed left unused.
    void Finish() {
        Flush();
        // Shrinks only when more than a quarter of the used size is spare. With 531,266 reserved,
        // 400,000 used shrinks (limit 500,000), but 450,000 used does not (limit 562,500).
        if (FMesh.Vertices.capacity() > FMesh.Vertices.size() + FMesh.Vertices.size() / 4)
            FMesh.Vertices.shrink_to_fit();
    }

private:
    // The corners are indexed a batch at a time, so that the indexer fetches its table's
    // slots ahead.
    void Flush() {
        uint32_t indices[BatchCorners];
        FIndexer.Add(std::span<const QVector3D>(FBatch, FBatchCorners), indices);
        FMesh.Indices.insert(FMesh.Indices.end(), indices, indices + FBatchCorners);
        FBatchCorners = 0;
    }

    static constexpr size_t BatchCorners = 3 * 256;
    TGLMeshObject& FMesh;
    TPositionIndexer FIndexer;
    QVector3D FBatch[BatchCorners];
    size_t FBatchCorners = 0;
};

// ---------------------------------------------------------------------------------------
// Binary

// The count of a binary file's prologue; false when Size is no binary file of that count
// (which says why in ErrorText).
bool BinaryCount(const char* Prologue, uint64_t Size, uint32_t& Count, QString* ErrorText) {
    // memcpy reads the count at offset 80 whatever its alignment.
    std::memcpy(&Count, Prologue + BinaryHeaderSize, 4);
    // The product is 64-bit, so even a count of 4,294,967,295, needing about 215 GB, cannot
    // overflow.
    const uint64_t expected = BinaryPrologueSize + uint64_t(Count) * BinaryTriangleSize;
    // Example: a count of 10 needs 84 + 500 = 584 bytes. A 500-byte file is truncated and a
    // 600-byte one is mismatched.
    if (Size < expected) {
        SetError(ErrorText,
                 QStringLiteral("truncated or not an STL file: %1 triangles need %2 bytes, the file has %3")
                     .arg(Count)
                     .arg(expected)
                     .arg(Size));
        return false;
    }
    if (Size > expected) {
        SetError(
            ErrorText,
            QStringLiteral("the triangle count %1 does not match the file size %2").arg(Count).arg(Size));
        return false;
    }
    return true;
}

// Count whole binary triangles from P on.
bool AddBinaryTriangles(const char* P, size_t Count, TIndexedBuilder& Builder, QString* ErrorText,
                        TStopPoll& Poll) {
    // Asked once a triangle, so a stop takes effect within one triangle.
    for (size_t t = 0; t < Count; ++t, P += BinaryTriangleSize) {
        if (Poll.Stop()) {
            SetError(ErrorText, StoppedError());
            return false;
        }
        QVector3D v[3];
        // Bytes 12 to 47 are the three vertices; the trailing attribute word is passed over by the
        // stride.
        std::memcpy(static_cast<void*>(v), P + 12, 36); // the file's normal is not needed
        if (!Builder.Add(v)) {
            SetError(ErrorText, NotFiniteError(uint64_t(Builder.Triangles()) + 1));
            return false;
        }
    }
    return true;
}

bool ReadBinary(const char* Data, size_t Size, TGLMeshObject& Mesh, QString* ErrorText, TStopPoll& Poll) {
    uint32_t count = 0;
    if (!BinaryCount(Data, Size, count, ErrorText))
        return false;
    // The count was checked against the file size just before, so these reservations are bounded
    // by the data actually present.
    TIndexedBuilder builder(Mesh, count);
    if (!AddBinaryTriangles(Data + BinaryPrologueSize, count, builder, ErrorText, Poll))
        return false;
    builder.Finish();
    return true;
}

// ---------------------------------------------------------------------------------------
// ASCII

class TASCIIParser {
public:
    // FText only views Data, which must outlive the parser.
    TASCIIParser(const char* Data, size_t Size, TStopPoll& Poll) : FText(Data, Size), FPoll(Poll) {}

    bool Parse(TGLMeshObject& Mesh, QString& Error);

private:
    // Returns an empty token only at the end of the text; callers read that as truncation.
    std::string_view NextToken() {
        while (FPos < FText.size() && IsSpace(FText[FPos]))
            ++FPos;
        const size_t start = FPos;
        while (FPos < FText.size() && !IsSpace(FText[FPos]))
            ++FPos;
        return FText.substr(start, FPos - start);
    }
    // Stops on the newline without taking it; the next NextToken skips it as white space.
    void SkipLine() {
        while (FPos < FText.size() && FText[FPos] != '\n')
            ++FPos;
    }
    static bool IsSpace(char C) {
        return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v';
    }
    static bool Is(std::string_view Token, std::string_view Keyword) {
        if (Token.size() != Keyword.size())
            return false;
        for (size_t i = 0; i < Token.size(); ++i)
            if ((Token[i] | 0x20) != Keyword[i]) // keywords are lower-case letters
                return false;
        return true;
    }
    bool Expect(std::string_view Keyword, QString& Error);
    bool Number(float& Value, QString& Error);
    bool Vector(QVector3D& Value, QString& Error) {
        float x = 0, y = 0, z = 0;
        if (!Number(x, Error) || !Number(y, Error) || !Number(z, Error))
            return false;
        Value = QVector3D(x, y, z);
        return true;
    }
    bool Facet(QString& Error);

    std::string_view FText;
    TStopPoll& FPoll;
    TIndexedBuilder* FBuilder = nullptr;
    size_t FPos = 0;
};

bool TASCIIParser::Expect(std::string_view Keyword, QString& Error) {
    const std::string_view token = NextToken();
    if (Is(token, Keyword))
        return true;
    Error = token.empty() ? QStringLiteral("truncated: the file ends where \"%1\" belongs")
                                .arg(QLatin1StringView(Keyword.data(), qsizetype(Keyword.size())))
                          : QStringLiteral("\"%1\" expected, \"%2\" found")
                                .arg(QLatin1StringView(Keyword.data(), qsizetype(Keyword.size())),
                                     QString::fromUtf8(token.data(), qsizetype(token.size())));
    return false;
}

bool TASCIIParser::Number(float& Value, QString& Error) {
    std::string_view token = NextToken();
    if (token.empty()) {
        Error = QStringLiteral("truncated: the file ends inside a facet");
        return false;
    }
    // Only one plus sign is removed, so "++1" still fails below.
    if (token.front() == '+') // from_chars takes no plus sign
        token.remove_prefix(1);
    // from_chars reads without the locale and accepts forms such as 1e-3, inf and nan. A value out
    // of float range comes back as an error. Non-finite values are turned away later by the
    // builder.
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), Value);
    // The whole token must be the number: "1.5mm" stops at 'm' and fails.
    if (ec != std::errc() || end != token.data() + token.size()) {
        Error = QStringLiteral("\"%1\" is not a number")
                    .arg(QString::fromUtf8(token.data(), qsizetype(token.size())));
        return false;
    }
    return true;
}

bool TASCIIParser::Facet(QString& Error) {
    // Read only to check the syntax; the value is dropped.
    QVector3D fileNormal;
    if (!Expect("normal", Error) || !Vector(fileNormal, Error) || !Expect("outer", Error) ||
        !Expect("loop", Error))
        return false;
    QVector3D v[3];
    int count = 0;
    for (;;) {
        const std::string_view token = NextToken();
        if (Is(token, "endloop"))
            break;
        if (!Is(token, "vertex")) {
            Error = token.empty() ? QStringLiteral("truncated: the file ends inside a facet")
                                  : QStringLiteral("\"vertex\" or \"endloop\" expected, \"%1\" found")
                                        .arg(QString::fromUtf8(token.data(), qsizetype(token.size())));
            return false;
        }
        QVector3D vertex;
        if (!Vector(vertex, Error))
            return false;
        // Corners past the third are parsed but not kept. count keeps going, so a four-corner
        // facet reports 4.
        if (count < 3)
            v[count] = vertex;
        ++count;
    }
    if (count != 3) {
        Error = QStringLiteral("a facet has %1 vertices instead of 3").arg(count);
        return false;
    }
    if (!Expect("endfacet", Error))
        return false;
    if (!FBuilder->Add(v)) {
        Error = NotFiniteError(FBuilder->Triangles() + 1);
        return false;
    }
    return true;
}

// solid name / facets / endsolid name, possibly several solids one after the other.
bool TASCIIParser::Parse(TGLMeshObject& Mesh, QString& Error) {
    // The first token must be "solid", in any case of letters.
    if (!Expect("solid", Error))
        return false;
    // A facet takes some 200 characters.
    TIndexedBuilder builder(Mesh, FText.size() / 200);
    FBuilder = &builder;
    // The rest of the line is skipped, so the name may hold any text, spaces included.
    SkipLine(); // the solid's name
    for (;;) {
        const std::string_view token = NextToken();
        if (Is(token, "facet")) {
            if (FPoll.Stop()) {
                Error = StoppedError();
                return false;
            }
            if (!Facet(Error))
                return false;
        } else if (Is(token, "endsolid")) {
            SkipLine();
            const std::string_view next = NextToken();
            // Only white space may follow the last endsolid line.
            if (next.empty()) {
                builder.Finish();
                return true;
            }
            if (!Is(next, "solid")) {
                Error = QStringLiteral("\"solid\" or the end expected after \"endsolid\", \"%1\" found")
                            .arg(QString::fromUtf8(next.data(), qsizetype(next.size())));
                return false;
            }
            // Every solid's facets go into the one builder, so several solids make one mesh.
            SkipLine();
        } else if (token.empty()) {
            Error = QStringLiteral("truncated: the file ends without \"endsolid\"");
            return false;
        } else {
            Error = QStringLiteral("\"facet\" or \"endsolid\" expected, \"%1\" found")
                        .arg(QString::fromUtf8(token.data(), qsizetype(token.size())));
            return false;
        }
    }
}

// Skips leading spaces, tabs and line ends, then matches the five letters of "solid" in any case;
// what follows them is not checked here.
bool BeginsWithSolid(const char* Data, size_t Size) {
    size_t i = 0;
    while (i < Size && (Data[i] == ' ' || Data[i] == '\t' || Data[i] == '\r' || Data[i] == '\n'))
        ++i;
    // i never exceeds Size, so the subtraction cannot wrap; fewer than five bytes left cannot hold
    // the keyword.
    if (Size - i < 5)
        return false;
    for (size_t k = 0; k < 5; ++k)
        if ((Data[i + k] | 0x20) != "solid"[k])
            return false;
    return true;
}

} // namespace

bool ReadSTLData(const char* Data, size_t Size, TGLMeshObject& Mesh, QString* ErrorText,
                 const TStopQuery& Stop) {
    // Emptied first, so nothing of an earlier mesh survives into this result.
    Mesh = TGLMeshObject{};
    TStopPoll poll(Stop);
    bool ok = false;
    try {
        bool binarySized = false;
        if (Size >= BinaryPrologueSize) {
            uint32_t count = 0;
            std::memcpy(&count, Data + BinaryHeaderSize, 4);
            // Example: a 184-byte file whose count reads 2 (84 + 2 x 50) is binary, even if its
            // header starts with "solid".
            binarySized = Size == BinaryPrologueSize + uint64_t(count) * BinaryTriangleSize;
        }
        if (!binarySized && BeginsWithSolid(Data, Size)) {
            QString error;
            ok = TASCIIParser(Data, Size, poll).Parse(Mesh, error);
            if (!ok)
                SetError(ErrorText, error);
        } else if (Size < BinaryPrologueSize) {
            SetError(ErrorText, QStringLiteral("not an STL file: %1 bytes and no \"solid\"").arg(Size));
        } else {
            // Any other input goes to the binary reader, whose count check gives the reason it
            // fails, such as for text without "solid".
            ok = ReadBinary(Data, Size, Mesh, ErrorText, poll);
        }
    } catch (const std::bad_alloc&) {
        SetError(ErrorText, QStringLiteral("out of memory"));
        ok = false;
    }
    if (!ok) {
        Mesh = TGLMeshObject{};
    }
    return ok;
}

bool ReadSTLFile(const QString& FileName, TGLMeshObject& Mesh, QString* ErrorText, const TStopQuery& Stop) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Mesh = TGLMeshObject{};
        SetError(ErrorText, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    // An empty file goes straight to the data path, which fails it as 0 bytes with no "solid".
    if (size == 0)
        return ReadSTLData("", 0, Mesh, ErrorText, Stop);
    // A binary file is read in pieces of whole triangles: mapped or read whole, a large
    // part would hold its hundreds of megabytes of file beside the mesh while it is built.
    char prologue[BinaryPrologueSize];
    uint32_t count = 0;
    if (size >= qint64(BinaryPrologueSize) && file.read(prologue, BinaryPrologueSize) == BinaryPrologueSize &&
        BinaryCount(prologue, uint64_t(size), count, nullptr)) {
        Mesh = TGLMeshObject{};
        TStopPoll poll(Stop);
        bool ok = false;
        try {
            TIndexedBuilder builder(Mesh, count);
            // 32,768 triangles of 50 bytes make a 1,638,400-byte piece buffer, reused for every
            // piece.
            constexpr size_t PieceTriangles = 1 << 15;
            std::vector<char> piece(PieceTriangles * BinaryTriangleSize);
            ok = true;
            // Example: 100,000 triangles are read as 32,768, 32,768, 32,768 and 1,696.
            for (size_t left = count; ok && left > 0;) {
                const size_t n = std::min(left, PieceTriangles);
                const qint64 bytes = qint64(n * BinaryTriangleSize);
                // A short read ends the loop with the file's own error text.
                if (file.read(piece.data(), bytes) != bytes) {
                    SetError(ErrorText, file.errorString());
                    ok = false;
                } else {
                    ok = AddBinaryTriangles(piece.data(), n, builder, ErrorText, poll);
                }
                left -= n;
            }
            if (ok)
                builder.Finish();
        } catch (const std::bad_alloc&) {
            SetError(ErrorText, QStringLiteral("out of memory"));
            ok = false;
        }
        if (!ok)
            Mesh = TGLMeshObject{};
        return ok;
    }
    // Anything else (text, or bytes that are no STL file) is read whole.
    file.seek(0);
    // The mapping lives as long as file, which outlives the call. When mapping fails, the bytes
    // are read instead.
    if (const uchar* mapped = file.map(0, size))
        return ReadSTLData(reinterpret_cast<const char*>(mapped), size_t(size), Mesh, ErrorText, Stop);
    const QByteArray data = file.readAll();
    // A short read is a failure, reported with the file's error text.
    if (data.size() != size) {
        Mesh = TGLMeshObject{};
        SetError(ErrorText, file.errorString());
        return false;
    }
    return ReadSTLData(data.constData(), size_t(data.size()), Mesh, ErrorText, Stop);
}
