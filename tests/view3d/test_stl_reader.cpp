/*
 * Exercises the STL reader on binary and ASCII input, both from memory and from files. Every
 * successful read must give the same three-triangle mesh, with equal positions merged into shared
 * vertices and with face normals worked out from the vertex order rather than stored. Every
 * failure must empty all four arrays of the mesh and leave an error that names the reason. Large
 * inputs ask a stop query at least once per 32768 triangles, and TriangleNormal falls back to the
 * file's normal only when the vertices give none.
 */
#include "osSTLReader.h"
#include "ZcSTLFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using zc_test::ASCIISTL;
using zc_test::BinarySTL;
using zc_test::TTriangle;

// Two triangles of the unit square in z = 0, then one standing in x = 0.
const std::vector<TTriangle> Mesh = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
    {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
    {{0, 0, 0}, {0, 1, 0}, {0, 0, 2.5f}},
};

// EXPECT_FLOAT_EQ allows a few units in the last place, so floats parsed from text and floats read
// from binary both compare equal to the literals.
void ExpectVector(const QVector3D& Actual, const QVector3D& Expected, const char* What) {
    EXPECT_FLOAT_EQ(Actual.x(), Expected.x()) << What;
    EXPECT_FLOAT_EQ(Actual.y(), Expected.y()) << What;
    EXPECT_FLOAT_EQ(Actual.z(), Expected.z()) << What;
}

// ASSERT ends this helper on a wrong count, so Corner is never asked for a triangle that is not
// there.
void ExpectMesh(const TGLMeshObject& Read) {
    ASSERT_EQ(Read.TriangleCount(), 3u);
    // The nine corners share the five distinct positions.
    EXPECT_EQ(Read.Vertices.size(), 5u);
    EXPECT_TRUE(Read.FaceNormals.empty());
    for (size_t t = 0; t < Mesh.size(); ++t) {
        ExpectVector(Read.Corner(t, 0), Mesh[t].A, "A");
        ExpectVector(Read.Corner(t, 1), Mesh[t].B, "B");
        ExpectVector(Read.Corner(t, 2), Mesh[t].C, "C");
    }
    // The files carry zero normals: the vertices' order gives them.
    ExpectVector(Read.FaceNormal(0), {0, 0, 1}, "normal 0");
    ExpectVector(Read.FaceNormal(1), {0, 0, 1}, "normal 1");
    // (0,1,0) x (0,0,2.5) = (2.5,0,0), which normalizes to (1,0,0). The first two triangles give
    // (0,0,1) the same way.
    ExpectVector(Read.FaceNormal(2), {1, 0, 0}, "normal 2");
}

TEST(STLReader, ReadsBinaryAndASCIIToTheSameSoup) {
    struct TCase {
        const char* Name;
        QByteArray Data;
    };
    // A binary file whose 80-byte header starts with solid must not be taken for ASCII.
    QByteArray solidHeader = BinarySTL(Mesh, -1, "solid but binary all the same");
    QByteArray ascii = ASCIISTL(Mesh);
    // Upper-case keywords, a plus sign and an exponent, CR LF line ends, two solids.
    QByteArray asciiVariants =
        "  SOLID one\r\n FACET NORMAL 0 0 0\r\n OUTER LOOP\r\n VERTEX 0 0 0\r\n VERTEX +1 0 0\r\n"
        " VERTEX 1e0 1.0E+0 0\r\n ENDLOOP\r\n ENDFACET\r\nENDSOLID one\r\n"
        "solid two\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet\n"
        "facet normal 0 0 0 outer loop vertex 0 0 0 vertex 0 1 0 vertex 0 0 0.25e1 endloop endfacet\n"
        "endsolid\n";
    // All four inputs must give the mesh that ExpectMesh checks. The second solid of the variants
    // puts a whole facet on one line with a nonzero normal, which the vertex order overrides, and
    // 0.25e1 is 2.5.
    const TCase cases[] = {
        {"binary", BinarySTL(Mesh)},
        {"binary with a \"solid\" header", solidHeader},
        {"ascii", ascii},
        {"ascii variants", asciiVariants},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLMeshObject soup;
        QString error;
        ASSERT_TRUE(ReadSTLData(c.Data.constData(), size_t(c.Data.size()), soup, &error))
            << error.toStdString();
        ExpectMesh(soup);
    }
}

TEST(STLReader, RejectsTruncatedMismatchedAndForeignFiles) {
    struct TCase {
        const char* Name;
        QByteArray Data;
        const char* ErrorPart;
    };
    const QByteArray binary = BinarySTL(Mesh);
    QByteArray ascii = ASCIISTL(Mesh);
    QByteArray fourVertices = ascii;
    // QByteArray::replace changes every occurrence, so every facet gets a fourth vertex.
    fourVertices.replace("    endloop", "      vertex 5 5 5\n    endloop");
    QByteArray badNumber = ascii;
    badNumber.replace("vertex 1 0 0", "vertex 1,5 0 0");
    // One coordinate that is no finite number, in the last triangle.
    std::vector<TTriangle> nanMesh = Mesh, infMesh = Mesh;
    // Triangle 3 in the messages is Mesh[2], since the count starts at 1.
    nanMesh[2].C.setY(std::numeric_limits<float>::quiet_NaN());
    infMesh[2].A.setX(-std::numeric_limits<float>::infinity());
    QByteArray asciiInf = ascii, asciiNan = ascii;
    asciiInf.replace("vertex 0 0 2.5", "vertex 0 0 inf");
    asciiNan.replace("vertex 0 0 2.5", "vertex nan 0 2.5");
    // Cutting 7 bytes leaves the last 50-byte record incomplete. Declaring 4 triangles over 3
    // records counts as truncated, and declaring 2 leaves bytes over. The 300 bytes of x neither
    // start with solid nor equal 84 + 50 n.
    const TCase cases[] = {
        {"binary NaN coordinate", BinarySTL(nanMesh),
         "triangle 3 has a coordinate that is not a finite number"},
        {"binary infinite coordinate", BinarySTL(infMesh),
         "triangle 3 has a coordinate that is not a finite"},
        {"ascii infinite coordinate", asciiInf, "triangle 3 has a coordinate that is not a finite number"},
        {"ascii NaN coordinate", asciiNan, "triangle 3 has a coordinate that is not a finite number"},
        {"binary cut inside the last triangle", binary.left(binary.size() - 7), "truncated"},
        {"binary count above the triangles", BinarySTL(Mesh, 4), "truncated"},
        {"binary count below the triangles", BinarySTL(Mesh, 2), "does not match"},
        {"ascii without endsolid", ascii.left(ascii.indexOf("endsolid")), "truncated"},
        {"ascii cut inside a facet", ascii.left(ascii.indexOf("endloop")), "truncated"},
        {"ascii facet of four vertices", fourVertices, "4 vertices"},
        {"ascii comma number", badNumber, "not a number"},
        {"empty", QByteArray(), "not an STL file"},
        {"short text", QByteArray("hello"), "not an STL file"},
        {"text of another kind", QByteArray(300, 'x'), "not an STL file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLMeshObject soup;
        soup.Vertices.resize(3); // emptied by a failure
        soup.FaceNormals.resize(1);
        soup.Colors.resize(3);
        soup.Indices.assign(3, 0);
        QString error;
        EXPECT_FALSE(ReadSTLData(c.Data.constData(), size_t(c.Data.size()), soup, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.ErrorPart))) << error.toStdString();
        EXPECT_TRUE(soup.Vertices.empty());
        EXPECT_TRUE(soup.FaceNormals.empty());
        EXPECT_TRUE(soup.Colors.empty());
        EXPECT_TRUE(soup.Indices.empty());
    }
}

TEST(STLReader, ReadsFilesAndReportsAMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString binaryName = dir.filePath("part.stl"), asciiName = dir.filePath("ascii.stl");
    ASSERT_TRUE(zc_test::WriteFile(binaryName, BinarySTL(Mesh)));
    ASSERT_TRUE(zc_test::WriteFile(asciiName, ASCIISTL(Mesh)));
    for (const QString& name : {binaryName, asciiName}) {
        TGLMeshObject soup;
        ASSERT_TRUE(ReadSTLFile(name, soup));
        ExpectMesh(soup);
    }
    TGLMeshObject soup;
    QString error;
    // A missing file fails with some error text, whose wording is not pinned.
    EXPECT_FALSE(ReadSTLFile(dir.filePath("missing.stl"), soup, &error));
    EXPECT_FALSE(error.isEmpty());
    // A valid file without triangles reads as an empty mesh.
    ASSERT_TRUE(zc_test::WriteFile(binaryName, BinarySTL({})));
    // An 84-byte header with a count of 0 makes a valid file of no triangles, and it replaces the
    // mesh read just before.
    EXPECT_TRUE(ReadSTLFile(binaryName, soup));
    EXPECT_EQ(soup.TriangleCount(), 0u);
}

// A strip of Squares unit squares along x in z = 1, two triangles each.
std::vector<TTriangle> Strip(int Squares) {
    // The squares share their sides, giving 2 * (Squares + 1) distinct points for 2 * Squares
    // triangles.
    std::vector<TTriangle> strip;
    for (int i = 0; i < Squares; ++i) {
        const float x = float(i);
        strip.push_back({{x, 0, 1}, {x + 1, 0, 1}, {x + 1, 1, 1}});
        strip.push_back({{x, 0, 1}, {x + 1, 1, 1}, {x, 1, 1}});
    }
    return strip;
}

TEST(STLReader, ALargeBinaryFileIsReadWholeInPiecesWithItsCornersShared) {
    // A strip longer than one piece of the file read, so squares on both sides of a
    // piece's end share their side; then the last triangle of the strip gets a coordinate
    // that is not a number.
    constexpr int Squares = 25000;
    std::vector<TTriangle> strip = Strip(Squares);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("strip.stl");
    ASSERT_TRUE(zc_test::WriteFile(name, BinarySTL(strip)));
    TGLMeshObject read;
    ASSERT_TRUE(ReadSTLFile(name, read));
    ASSERT_EQ(read.TriangleCount(), strip.size());
    EXPECT_EQ(read.Vertices.size(), size_t(2 * (Squares + 1)));
    // Triangles 32767 and 32768 lie on either side of the 32768 mark, where corners must still
    // merge with those read earlier.
    for (const size_t t : {size_t(0), size_t(1), size_t(32767), size_t(32768), strip.size() - 1}) {
        SCOPED_TRACE(t);
        ExpectVector(read.Corner(t, 0), strip[t].A, "A");
        ExpectVector(read.Corner(t, 1), strip[t].B, "B");
        ExpectVector(read.Corner(t, 2), strip[t].C, "C");
    }
    strip.back().C.setX(std::numeric_limits<float>::infinity());
    ASSERT_TRUE(zc_test::WriteFile(name, BinarySTL(strip)));
    QString error;
    EXPECT_FALSE(ReadSTLFile(name, read, &error));
    // The error names the failing triangle counting from 1, here the 50000th and last. The mesh
    // read before is emptied.
    EXPECT_TRUE(error.contains(QString::number(strip.size()))) << error.toStdString();
    EXPECT_EQ(read.TriangleCount(), 0u);
}

TEST(STLReader, AReadAsksWhetherToStopAndEndsAtTheFirstYes) {
    // 50000 squares give 100000 triangles, so a whole read asks at least 100000 / 32768 = 3 times.
    const std::vector<TTriangle> strip = Strip(50000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray binary = BinarySTL(strip);
    const QString binaryName = dir.filePath("strip.stl"), asciiName = dir.filePath("ascii.stl");
    ASSERT_TRUE(zc_test::WriteFile(binaryName, binary));
    ASSERT_TRUE(zc_test::WriteFile(asciiName, ASCIISTL(strip)));
    const std::pair<const char*, std::function<bool(TGLMeshObject&, QString*, const TStopQuery&)>> ways[] = {
        {"binary file", [&](auto& M, auto* E, const auto& S) { return ReadSTLFile(binaryName, M, E, S); }},
        {"ASCII file", [&](auto& M, auto* E, const auto& S) { return ReadSTLFile(asciiName, M, E, S); }},
        {"binary data",
         [&](auto& M, auto* E, const auto& S) {
             return ReadSTLData(binary.constData(), size_t(binary.size()), M, E, S);
         }},
    };
    for (const auto& [name, read] : ways) {
        SCOPED_TRACE(name);
        int asked = 0;
        TGLMeshObject mesh;
        // A null error pointer is allowed. This query only counts the questions and never stops
        // the read.
        ASSERT_TRUE(read(mesh, nullptr, [&] {
            ++asked;
            return false;
        }));
        EXPECT_EQ(mesh.TriangleCount(), strip.size());
        const int whole = asked;
        EXPECT_GE(whole, int(strip.size() / 32768)) << "asked at least once per 32768 triangles";
        for (int yes = 1; yes <= whole; ++yes) {
            SCOPED_TRACE(yes);
            asked = 0;
            QString error;
            // For every question number up to the whole read's count, stopping there must end the
            // read without asking again, empty the mesh and set the give-up message.
            EXPECT_FALSE(read(mesh, &error, [&] { return ++asked == yes; }));
            EXPECT_EQ(asked, yes) << "no further piece read";
            EXPECT_EQ(mesh.TriangleCount(), 0u);
            EXPECT_EQ(error, QStringLiteral("the read was given up"));
        }
    }
}

// The cross product of B - A and C - A wins when it has length: (2,0,0) x (0,3,0) = (0,0,6) gives
// (0,0,1) against the file's (0,0,-1). A collinear or coincident triangle, or one with a NaN
// corner, takes the file's normal normalized, so (0,3,4) becomes (0,0.6,0.8), and a zero file
// normal stays zero.
TEST(STLReader, TriangleNormalFallsBackToTheFileForATriangleWithoutArea) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct TCase {
        QVector3D A, B, C, File, Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, -1}, {0, 0, 1}},   // the vertices win
        {{0, 0, 0}, {0, 3, 0}, {2, 0, 0}, {0, 0, 0},  {0, 0, -1}},  // clockwise turns it
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 3, 4},  {0, 0.6f, 0.8f}},
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0},  {0, 0, 0}},
        {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 0, 0}},
    };
    // clang-format on
    for (const TCase& c : cases)
        ExpectVector(TriangleNormal(c.A, c.B, c.C, c.File), c.Expected, "normal");
}

} // namespace
