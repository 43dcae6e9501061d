// What the passes draw: lit and unlit faces, round and square points, stippled and wide
// lines, fog, HUD text and sprites, flat text.

#include "ZcViewerFixture.h"

#include <QPainter>

#include <cmath>

namespace {

const QColor Background(0, 0, 255);

// A square in the XY plane facing +Z, Size wide, centred on the origin.
TGLMeshObject FacingSquare(float Size) {
    const float h = Size / 2;
    TGLMeshObject mesh;
    const QVector3D n(0, 0, 1);
    mesh.AddTriangle({-h, -h, 0}, {h, -h, 0}, {h, h, 0}, n);
    mesh.AddTriangle({-h, -h, 0}, {h, h, 0}, {-h, h, 0}, n);
    return mesh;
}

TGLFreeForm* AddSquare(TGLScene& Scene, const QVector3D& At, float Size, const TGLMaterial& Material) {
    auto* square = Scene.Objects()->AddNewChild<TGLFreeForm>();
    square->AddMeshObject(FacingSquare(Size));
    square->SetMaterial(Material);
    square->SetPosition(At);
    return square;
}

// The bounding box of the pixels that differ from Background.
QRect DrawnBox(const QImage& Image, const QColor& Background) {
    QRect box;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixelColor(x, y) != Background)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Grey 0.8 faces towards the camera: unlit they show the diffuse colour; lit, the scene
// ambient 0.4 times the ambient 0.2 plus the diffuse times cos(angle to the light at
// (0, 3000, 10000)), which shines from a hidden group; a light switched off leaves the ambient.
TEST_F(ViewerTest, LitAndUnlitFaces) {
    struct TCase {
        bool Lighting;
        bool Shining;
        float Pitch; // the lit square turned about X, away from the light
    };
    // clang-format off
    const TCase cases[] = {
        {false, true, 0},
        {true,  true, 0},
        {true,  true, 40},
        {true,  false, 0},
    };
    // clang-format on
    auto* lights = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("Lights"));
    auto* light = lights->AddNewChild<TGLLightSource>(QStringLiteral("LightBackUp"));
    light->SetPosition(0, 3000, 10000);
    lights->SetVisible(false);
    Viewer->SetBackgroundColor(Background);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "lighting " << c.Lighting << " shining " << c.Shining << " pitch " << c.Pitch);
        TGLMaterial m;
        m.Lighting = c.Lighting;
        m.FrontProperties.Ambient = {0.2f, 0.2f, 0.2f, 1};
        m.FrontProperties.Diffuse = {0.8f, 0.8f, 0.8f, 1};
        m.FaceCulling = fcNoCull;
        TGLFreeForm* square = AddSquare(Scene, {0, 0, 0}, 100, m);
        square->SetPitchAngle(c.Pitch);
        light->SetShining(c.Shining);
        const QImage frame = Grab();
        // The face's normal as drawn, the light's direction from the centre.
        const QVector3D normal = square->AbsoluteMatrix().mapVector(QVector3D(0, 0, 1)).normalized();
        const float cosine =
            std::max(0.0f, QVector3D::dotProduct(normal, QVector3D(0, 3000, 10000).normalized()));
        const float lit = c.Shining ? 0.2f * 0.4f + 0.8f * cosine : 0.2f * 0.4f;
        const int v = int(std::lround((c.Lighting ? lit : 0.8f) * 255));
        EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), QColor(v, v, v), 3));
        Scene.Objects()->DeleteChild(square);
    }
}

TEST_F(ViewerTest, RoundAndSquarePoints) {
    Viewer->SetBackgroundColor(Background);
    auto* round = Scene.Objects()->AddNewChild<TGLPoints>();
    round->SetStyle(psRound);
    round->SetSize(20);
    round->AddPoint(-60, 0, 0, TRGBA{255, 0, 0, 255});
    auto* square = Scene.Objects()->AddNewChild<TGLPoints>();
    square->SetStyle(psSquare);
    square->SetSize(20);
    square->AddPoint(60, 0, 0, TRGBA{255, 0, 0, 255});
    const QImage frame = Grab();
    const QPoint r = Project({-60, 0, 0});
    const QPoint s = Project({60, 0, 0});
    EXPECT_TRUE(ColorNear(frame.pixelColor(r), Qt::red));
    EXPECT_TRUE(ColorNear(frame.pixelColor(s), Qt::red));
    // 8 pixels diagonally from the centre: outside the circle of radius 10, inside the square.
    EXPECT_TRUE(ColorNear(frame.pixelColor(r + QPoint(8, 8)), Background));
    EXPECT_TRUE(ColorNear(frame.pixelColor(s + QPoint(8, 8)), Qt::red));
    // Still inside the circle along the axis.
    EXPECT_TRUE(ColorNear(frame.pixelColor(r + QPoint(7, 0)), Qt::red));
}

TEST_F(ViewerTest, PointsShrinkWithDistanceWhenAttenuated) {
    Viewer->SetBackgroundColor(Background);
    auto* points = Scene.Objects()->AddNewChild<TGLPoints>();
    points->SetSize(40);
    points->AddPoint(0, 0, -2000, TRGBA{255, 0, 0, 255});
    const int plain = DrawnBox(Grab(), Background).width();
    points->SetDistanceAttenuation(true);
    const int attenuated = DrawnBox(Grab(), Background).width();
    EXPECT_NEAR(plain, 40, 1);
    EXPECT_LT(attenuated, plain * 3 / 4);
}

// A horizontal line with the stipple 0xFF00: from the segment's start eight pixels off,
// eight on, again and again; a solid line has no gap.
TEST_F(ViewerTest, StippledLineHasGaps) {
    Viewer->SetBackgroundColor(Background);
    auto* line = Scene.Objects()->AddNewChild<TGLLines>();
    line->SetLineColor({1, 1, 0, 1});
    line->AddNode(-100, 0, 0);
    line->AddNode(100, 0, 0);
    for (const uint16_t pattern : {uint16_t(0xFFFF), uint16_t(0xFF00)}) {
        SCOPED_TRACE(pattern);
        line->SetLinePattern(pattern);
        const QImage frame = Grab();
        const QPoint a = Project({-100, 0, 0}), b = Project({100, 0, 0});
        int on = 0, off = 0;
        for (int x = a.x() + 1; x < b.x() - 1; ++x)
            (ColorNear(frame.pixelColor(x, a.y()), Qt::yellow, 8) ? on : off) += 1;
        if (pattern == 0xFFFF) {
            EXPECT_EQ(off, 0);
        } else {
            EXPECT_NEAR(double(on) / (on + off), 0.5, 0.1);
            // The first eight pixels of the segment are a gap.
            EXPECT_TRUE(ColorNear(frame.pixelColor(a.x() + 3, a.y()), Background));
            EXPECT_TRUE(ColorNear(frame.pixelColor(a.x() + 11, a.y()), Qt::yellow, 8));
        }
    }
}

// Lines wider than one pixel, by the driver and through the geometry-shader quads.
TEST_F(ViewerTest, WideLinesByDriverAndByQuads) {
    ASSERT_GT(Viewer->MaxLineWidth(), 1.0f) << "llvmpipe draws wide lines itself";
    Viewer->SetBackgroundColor(Background);
    auto* line = Scene.Objects()->AddNewChild<TGLLines>();
    line->SetLineColor({1, 1, 0, 1});
    line->AddNode(-100, 0, 0);
    line->AddNode(100, 0, 0);
    for (const bool quads : {false, true}) {
        SCOPED_TRACE(quads ? "quads" : "driver");
        Viewer->SetForceWideLineQuadsForTests(quads);
        for (const float width : {1.0f, 9.0f}) {
            line->SetLineWidth(width);
            const QImage frame = Grab();
            const QPoint c = Project({0, 0, 0});
            EXPECT_TRUE(ColorNear(frame.pixelColor(c), Qt::yellow, 8));
            const bool wide = width > 1;
            EXPECT_EQ(ColorNear(frame.pixelColor(c + QPoint(0, 3)), Qt::yellow, 8), wide) << width;
            EXPECT_EQ(ColorNear(frame.pixelColor(c - QPoint(0, 3)), Qt::yellow, 8), wide) << width;
            EXPECT_TRUE(ColorNear(frame.pixelColor(c + QPoint(0, 7)), Background)) << width;
        }
    }
}

// An unlit red face 1500 from the eye: the linear fog from 100 to 2000 leaves
// (2000 - 1500) / 1900 of its colour and mixes in the rest of the fog colour.
TEST_F(ViewerTest, FogPullsAFarObjectTowardsTheBackground) {
    Viewer->SetBackgroundColor(Background);
    Viewer->SetFogColor(Background);
    AddSquare(Scene, {0, 0, -1000}, 400, Unlit({1, 0, 0, 1}));
    // An unbroken line as well, above the square.
    auto* line = Scene.Objects()->AddNewChild<TGLLines>();
    line->SetLineColor({1, 0, 0, 1});
    line->SetLineWidth(3);
    line->AddNode(-150, 300, -1000);
    line->AddNode(150, 300, -1000);
    QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, -1000}), Qt::red));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 300, -1000}), Qt::red));
    Viewer->SetFogEnabled(true);
    const double f = (2000.0 - 1500.0) / 1900.0;
    const QColor fogged(int(255 * f + 0.5), 0, int(255 * (1 - f) + 0.5));
    frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, -1000}), fogged, 3));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 300, -1000}), fogged, 3));
    // A near object keeps its colour.
    AddSquare(Scene, {0, 0, 420}, 10, Unlit({1, 0, 0, 1}));
    EXPECT_TRUE(ColorNear(PixelAt(Grab(), {0, 0, 420}), Qt::red));
}

TEST_F(ViewerTest, HudTextAtItsPixelPosition) {
    Viewer->SetBackgroundColor(Qt::black);
    auto* text = Scene.Objects()->AddNewChild<TGLHUDText>();
    TGLFont font;
    font.PixelSize = 20;
    text->SetFont(font);
    text->SetText(QStringLiteral("HUD"));
    text->SetModulateColor({1, 1, 0, 1});
    text->SetPosition(10, 10, 0);
    const QRect box = DrawnBox(Grab(), Qt::black);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.left(), 10);
    EXPECT_LE(box.left(), 14);
    EXPECT_GE(box.top(), 10);
    EXPECT_LE(box.top(), 18);
    EXPECT_LT(box.bottom(), 32);
    text->SetVisible(false);
    EXPECT_TRUE(DrawnBox(Grab(), Qt::black).isEmpty());
}

// The background picture from the top-left corner at its own pixel size, upright, behind
// the scene.
TEST_F(ViewerTest, BackgroundPictureCoversTheCorner) {
    Viewer->SetBackgroundColor(Background);
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter(&picture).fillRect(0, 10, 40, 10, Qt::green);
    auto* sprite = Scene.Objects()->AddNewChild<TGLHUDSprite>(QStringLiteral("SceneBackground"));
    sprite->SetImage(picture);
    sprite->SetSize(40, 20);
    sprite->SetPosition(20, 10, 0);
    AddSquare(Scene, {0, 0, 0}, 1000, Unlit({1, 1, 1, 1}))->SetVisible(false);
    QImage frame = Grab();
    EXPECT_TRUE(ColorNear(frame.pixelColor(0, 0), Qt::red));
    EXPECT_TRUE(ColorNear(frame.pixelColor(39, 9), Qt::red));
    EXPECT_TRUE(ColorNear(frame.pixelColor(39, 19), Qt::green));
    EXPECT_TRUE(ColorNear(frame.pixelColor(40, 5), Background));
    EXPECT_TRUE(ColorNear(frame.pixelColor(5, 20), Background));
    // The scene draws over it.
    Scene.Objects()->Child(Scene.Objects()->ChildCount() - 1)->SetVisible(true);
    frame = Grab();
    EXPECT_TRUE(ColorNear(frame.pixelColor(5, 5), Qt::white));
}

TEST_F(ViewerTest, FlatTextLiesInItsPlane) {
    Viewer->SetBackgroundColor(Qt::black);
    auto* text = Scene.Objects()->AddNewChild<TGLFlatText>();
    TGLFont font;
    font.PixelSize = 40;
    text->SetFont(font);
    text->SetText(QStringLiteral("MMMM"));
    text->SetModulateColor({0, 1, 0, 1});
    text->SetTwoSided(true);
    // Left aligned, top layout: the text hangs to the right of and below its anchor.
    text->SetPosition(-20, 20, 0);
    const QImage frame = Grab();
    const QRect box = DrawnBox(frame, Qt::black);
    ASSERT_FALSE(box.isEmpty());
    const QPoint anchor = Project({-20, 20, 0});
    EXPECT_GE(box.left(), anchor.x() - 1);
    EXPECT_GE(box.top(), anchor.y() - 1);
    EXPECT_LE(box.bottom(), Project({-20, -20, 0}).y() + 1);
    int green = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            green += ColorNear(frame.pixelColor(x, y), Qt::green, 40) ? 1 : 0;
    EXPECT_GT(green, 100);
}

// Vertex colours stand in for the material's colours; back faces take the back material.
TEST_F(ViewerTest, VertexColoursAndBackFaces) {
    Viewer->SetBackgroundColor(Background);
    TGLMaterial m = Unlit({1, 1, 1, 1});
    m.BackProperties.Diffuse = {1, 0, 1, 1};
    m.FaceCulling = fcNoCull;
    auto* coloured = Scene.Objects()->AddNewChild<TGLFreeForm>();
    TGLMeshObject mesh = FacingSquare(60);
    mesh.Colors.assign(mesh.Vertices.size(), TRGBA{0, 255, 0, 255});
    coloured->AddMeshObject(mesh);
    coloured->SetMaterial(m);
    coloured->SetPosition(-60, 0, 0);
    // Turned half round about Y: the camera sees its back.
    AddSquare(Scene, {60, 0, 0}, 60, m)->SetTurnAngle(180);
    const QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {-60, 0, 0}), Qt::green));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {60, 0, 0}), Qt::magenta));
}

// Blended faces draw after the opaque ones without writing depth: a half-transparent face
// in front of a far one, drawn first, does not keep the far one out (the far one, drawn
// second, blends over it; with depth writes it would be rejected).
TEST_F(ViewerTest, BlendedFacesWriteNoDepth) {
    Viewer->SetBackgroundColor(Qt::black);
    TGLMaterial nearRed = Unlit({1, 0, 0, 0.5f});
    nearRed.BlendingMode = bmTransparency;
    TGLMaterial farGreen = Unlit({0, 1, 0, 0.5f});
    farGreen.BlendingMode = bmTransparency;
    AddSquare(Scene, {0, 0, 100}, 100, nearRed);
    AddSquare(Scene, {0, 0, 0}, 100, farGreen);
    const QColor c = PixelAt(Grab(), {0, 0, 100});
    EXPECT_TRUE(ColorNear(c, QColor(64, 128, 0), 3));
}

// A line of one colour with alpha 0.5 blends over what lies behind it; a jump node (alpha
// 0) still draws nothing in that colour.
TEST_F(ViewerTest, TranslucentLineColourBlends) {
    Viewer->SetBackgroundColor(Background);
    auto* line = Scene.Objects()->AddNewChild<TGLLines>();
    line->SetLineColor({1, 1, 0, 0.5f});
    line->SetLineWidth(3);
    line->AddNode(-100, 0, 0);
    line->AddNode(100, 0, 0);
    line->AddNode(100, 0, 0, TransparentBlack);
    line->AddNode(100, 50, 0, TransparentBlack);
    const QImage frame = Grab();
    EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), QColor(128, 128, 128), 3));
    EXPECT_TRUE(ColorNear(PixelAt(frame, {100, 25, 0}), Background));
}

// A plain mesh goes as its distinct positions and an index a corner, lit by its triangles'
// own planes; colours, or a stored normal that is not the triangle's own, keep the full
// layout and light by what is stored (a normal turned from the light leaves the ambient).
TEST_F(ViewerTest, PlainMeshesGoAsSharedPositions) {
    struct TCase {
        const char* Name;
        bool Colours; // grey 0.4 a vertex, standing in for ambient and diffuse
        QVector3D Normal;
        uint64_t Bytes;
        float Ambient, Diffuse;
        bool Lit;
    };
    // clang-format off
    const TCase cases[] = {
        {"plain",         false, {0, 0, 1},  4 * 12 + 6 * 2, 0.2f, 0.8f, true},
        {"coloured",      true,  {0, 0, 1},  6 * 36,         0.4f, 0.4f, true},
        {"turned normal", false, {0, 0, -1}, 6 * 36,         0.2f, 0.8f, false},
    };
    // clang-format on
    auto* lights = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("Lights"));
    lights->AddNewChild<TGLLightSource>(QStringLiteral("Light"))->SetPosition(0, 3000, 10000);
    lights->SetVisible(false);
    Viewer->SetBackgroundColor(Background);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLMeshObject mesh;
        const float h = 40;
        mesh.AddTriangle({-h, -h, 0}, {h, -h, 0}, {h, h, 0}, c.Normal);
        mesh.AddTriangle({-h, -h, 0}, {h, h, 0}, {-h, h, 0}, c.Normal);
        if (c.Colours)
            mesh.Colors.assign(mesh.Vertices.size(), TRGBA{102, 102, 102, 255});
        TGLMaterial m;
        m.FrontProperties.Ambient = {0.2f, 0.2f, 0.2f, 1};
        m.FrontProperties.Diffuse = {0.8f, 0.8f, 0.8f, 1};
        m.FaceCulling = fcNoCull;
        auto* square = Scene.Objects()->AddNewChild<TGLFreeForm>();
        square->AddMeshObject(mesh);
        square->SetMaterial(m);
        const uint64_t before = Viewer->VertexBytesSent();
        const QImage frame = Grab();
        EXPECT_EQ(Viewer->VertexBytesSent() - before, c.Bytes);
        const float cosine = QVector3D(0, 3000, 10000).normalized().z();
        const float value = c.Ambient * 0.4f + (c.Lit ? c.Diffuse * cosine : 0.0f);
        const int v = int(std::lround(value * 255));
        EXPECT_TRUE(ColorNear(PixelAt(frame, {0, 0, 0}), QColor(v, v, v), 3))
            << PixelAt(frame, {0, 0, 0}).name().toStdString();
        Scene.Objects()->DeleteChild(square);
    }
}

// A mesh of more positions than 16-bit indices reach goes in several runs: it covers the
// same pixels as a square of two triangles, every one in its colour, and sends two bytes
// a corner.
TEST_F(ViewerTest, MeshBeyondSixteenBitIndicesDrawsWhole) {
    Viewer->SetBackgroundColor(Background);
    TGLMaterial red;
    red.Lighting = false;
    red.FrontProperties.Diffuse = {1, 0, 0, 1};
    red.FaceCulling = fcNoCull;
    auto* square = AddSquare(Scene, {0, 0, 0}, 80, red);
    const QRect expected = DrawnBox(Grab(), Background);
    ASSERT_FALSE(expected.isEmpty());
    Scene.Objects()->DeleteChild(square);

    constexpr int cells = 300; // 90,601 positions
    TGLMeshObject grid;
    const auto at = [](int X, int Y) { return uint32_t(Y * (cells + 1) + X); };
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            grid.Vertices.emplace_back(-40 + 80.0f * float(x) / cells, -40 + 80.0f * float(y) / cells, 0);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            grid.Indices.insert(grid.Indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y),
                                                     at(x + 1, y + 1), at(x, y + 1)});
    auto* mesh = Scene.Objects()->AddNewChild<TGLFreeForm>();
    mesh->AddMeshObject(grid);
    mesh->SetMaterial(red);
    const uint64_t before = Viewer->VertexBytesSent();
    const QImage frame = Grab();
    const uint64_t sent = Viewer->VertexBytesSent() - before;
    EXPECT_GE(sent, grid.Vertices.size() * 12 + grid.Indices.size() * 2);
    EXPECT_LT(sent, grid.Vertices.size() * 13 + grid.Indices.size() * 2) << "few positions sent twice";
    EXPECT_EQ(DrawnBox(frame, Background), expected);
    int other = 0;
    for (int y = expected.top(); y <= expected.bottom(); ++y)
        for (int x = expected.left(); x <= expected.right(); ++x)
            if (frame.pixelColor(x, y) != QColor(255, 0, 0))
                ++other;
    EXPECT_EQ(other, 0) << "no hole and no stray triangle";
}
