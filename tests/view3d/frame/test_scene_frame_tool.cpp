// The scene frame's tool and kinematics: the tool's shape from its record, its materials,
// tip and visibility; the tool carrier, the work side and the machine sections placed by
// each kinematics model; the rotary guides; and pictures of a turned tool path.

#include "ZcSTLFixture.h"
#include "ZcTestEnv.h"

#include "osClock.h"
#include "osGLCamera.h"
#include "osGLScene.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osToolPathManagerTypes.h"
#include "osVMManager.h"

#include <gtest/gtest.h>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

namespace {

::testing::AssertionResult Near(const QVector3D& Actual, const QVector3D& Expected, float Tolerance = 1e-3f) {
    // The distance of the difference vector is compared, so the tolerance limits the combined
    // error of all three components rather than each one alone. The same helper checks rotations,
    // which are (pitch, turn, roll) triples in degrees.
    if ((Actual - Expected).length() <= Tolerance)
        return ::testing::AssertionSuccess();
    // The message gives the actual vector first and the expected one second. Together with the
    // SCOPED_TRACE of each table row, this points to the failing case.
    return ::testing::AssertionFailure()
           << "(" << Actual.x() << ", " << Actual.y() << ", " << Actual.z() << ") where (" << Expected.x()
           << ", " << Expected.y() << ", " << Expected.z() << ") was expected";
}

// A path of one straight feed segment from A to B in Color.
std::unique_ptr<TToolPathLines> SegmentPath(const QVector3D& A, const QVector3D& B, TRGBA Color) {
    // The path has one group holding two feed nodes, which make exactly one segment. Both nodes
    // take the same Color, so a picture test can search the framebuffer for that colour.
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(1.0f);
    group->Feed.Nodes.Add(A.x(), A.y(), A.z(), Color);
    group->Feed.Nodes.Add(B.x(), B.y(), B.z(), Color);
    // The caller passes the result straight to SetToolPath, so each call builds a fresh path.
    lines->Groups.push_back(group);
    return lines;
}

// A small box as a machine part's mesh.
QString WriteBoxSTL(const QString& Folder) {
    // The name is fixed because the machine XML written by LoadMachine refers to file="part.stl"
    // relative to the same folder.
    const QString name = Folder + QStringLiteral("/part.stl");
    // Two triangles are enough for a non-empty mesh. The second one reaches z = 1, so the part's
    // bounds span one unit on every axis.
    const std::vector<zc_test::TTriangle> triangles = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
        {{0, 0, 0}, {1, 1, 0}, {0, 1, 1}},
    };
    // EXPECT rather than ASSERT: gtest's fatal assertions can only be used in functions returning
    // void, and this one returns the file name.
    EXPECT_TRUE(zc_test::WriteFile(name, zc_test::BinarySTL(triangles)));
    return name;
}

// Each test gets a frame that is already shown and settled, running on the manual clock. The
// frame's update callback copies the fixture's Positions and Tool into its out-parameters. A test
// therefore edits those members first and then triggers an update (UpdatePositions, SetKinematics
// or a setter) to push them in.
class SceneFrameToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is switched before the frame is made and switched back only after TearDown
        // destroys it, so the frame's whole life runs on the manual clock.
        UseManualClock();
        Frame = std::make_unique<TGLSceneFrame>();
        // The values are copied each time the frame asks for them. A change to Positions or Tool
        // takes effect only at the next update, not at the moment of assignment.
        Frame->SetOnUpdatePositionsAndToolInfo(
            [this](QObject*, TGLSceneAxesPositions& P, TGLSceneToolInfo& T) {
                P = Positions;
                T = Tool;
            });
        Frame->setWindowFlag(Qt::FramelessWindowHint);
        // Project and the picture tests rely on this 320 x 240 client area.
        Frame->setGeometry(0, 0, W, H);
        Frame->show();
        // SetUp stops here if the window is never exposed or the GL viewer never becomes valid. In
        // that case no test body runs against a frame that cannot render.
        ASSERT_TRUE(zctest::WaitUntil([&] {
            return Frame->windowHandle() && Frame->windowHandle()->isExposed() &&
                   Frame->GLSceneViewer()->isValid();
        }));
        // Moving the clock one millisecond past the resize delay makes the pending resize due.
        // Calling the timer handler directly then applies it without waiting on an event loop
        // tick.
        AdvanceManualClock(TGLSceneFrame::ResizingDelayMs + 1);
        Frame->UpdateTimerTimer();
    }
    void TearDown() override {
        // The frame is destroyed while the manual clock is still active, mirroring the order used
        // in SetUp.
        Frame.reset();
        UseRealClock();
    }

    // The settings applied again (as after any property change) with the current answer.
    void Apply() {
        Frame->BeginUpdate();
        Frame->EndUpdate();
    }

    // A machine with one part in every section; Master is the master section's follow set
    // (letters), XDirection the X section's.
    void LoadMachine(const char* Master, const char* XDirection = "1") {
        // The counter gives every load its own folder (vm1, vm2, ...). A second load in the same
        // test therefore does not overwrite the files of the first one.
        const QString folder = zctest::MakeSubDir(QStringLiteral("vm%1").arg(++MachineCount));
        WriteBoxSTL(folder);
        // The leading '>' closes each element's opening tag after its attributes. For example,
        // "<fixed" + part becomes <fixed><part file="part.stl"/>.
        const QByteArray part = "><part file=\"part.stl\"/>";
        QByteArray xml = "<?xml version=\"1.0\"?><virtual_machine version=\"1\">";
        xml += "<fixed" + part + "</fixed>";
        // The direction attribute decides which way the X section runs. With "-1", X = 100 puts
        // the X section at (-100, 0, 0) further down.
        xml += "<axis_x direction=\"" + QByteArray(XDirection) + "\"" + part + "</axis_x>";
        xml += "<axis_y" + part + "</axis_y>";
        xml += "<axis_z" + part + "</axis_z>";
        // Master is written out letter by letter: "xy" makes the master section follow X and Y,
        // and "" makes it follow nothing.
        xml += "<master slave_of=\"" + QByteArray(Master) + "\"" + part + "</master>";
        xml += "<slave" + part + "</slave>";
        xml += "</virtual_machine>";
        ASSERT_TRUE(zc_test::WriteFile(folder + QStringLiteral("/vm.xml"), xml));
        Frame->LoadMachine(folder + QStringLiteral("/vm.xml"));
        // A fatal failure inside this void helper returns only from the helper. The calling test
        // keeps running, with the earlier machine or none loaded.
        ASSERT_TRUE(Frame->MachineAvailable());
    }

    // The absolute tool tip of the shape in use.
    QVector3D Tip() const {
        // The lookup goes by TipName, which each test sets to the tip object of the shape in use.
        // A missing name or a non-point object yields NaN components. Any comparison with NaN is
        // false, so Near fails instead of matching.
        auto* tip = dynamic_cast<TGLPoints*>(Frame->FindObject(TipName));
        return tip ? tip->AbsolutePosition() : QVector3D(NAN, NAN, NAN);
    }

    QImage Grab() { return Frame->GLSceneViewer()->grabFramebuffer(); }
    // The point goes through view then projection into clip space and is divided by w to get
    // normalised coordinates in [-1, 1]. Those are then mapped to pixels, with y flipped because
    // image rows run downwards. Example: normalised (0, 0) on a 320 x 240 viewer gives (160, 120).
    QPoint Project(const QVector3D& World) const {
        const TGLSceneViewer* v = Frame->GLSceneViewer();
        const QVector4D clip = v->ProjectionMatrix() * v->ViewMatrix() * QVector4D(World, 1);
        return QPoint(int(std::floor((clip.x() / clip.w() + 1) / 2 * v->width())),
                      int(std::floor((1 - clip.y() / clip.w()) / 2 * v->height())));
    }
    // Some pixel within one of P has the colour (a line one pixel wide may land beside).
    static bool HasColorAround(const QImage& Image, QPoint P, const QColor& Color, int Tolerance = 40) {
        // The search covers the 3 x 3 block around P and skips pixels outside the image. Each
        // channel may differ by up to Tolerance, which defaults to 40 of 255.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = P + QPoint(dx, dy);
                if (!Image.rect().contains(q))
                    continue;
                const QColor c = Image.pixelColor(q);
                if (std::abs(c.red() - Color.red()) <= Tolerance &&
                    std::abs(c.green() - Color.green()) <= Tolerance &&
                    std::abs(c.blue() - Color.blue()) <= Tolerance)
                    return true;
            }
        return false;
    }
    // Looks at Target from Offset away.
    void LookAt(const QVector3D& Target, const QVector3D& Offset, const QVector3D& Up) {
        Frame->CameraTarget()->SetPosition(Target);
        Frame->Camera()->SetPosition(Target + Offset);
        Frame->Camera()->SetUp(Up);
    }

    static constexpr int W = 320;
    static constexpr int H = 240;
    std::unique_ptr<TGLSceneFrame> Frame;
    // These two are the answer that the update callback installed in SetUp hands to the frame.
    TGLSceneAxesPositions Positions;
    TGLSceneToolInfo Tool;
    // This name is read by Tip(), so a test must set it before comparing tips.
    QString TipName;
    // This counter only numbers the machine folders made by LoadMachine.
    int MachineCount = 0;
};

// ---- tool shapes -----------------------------------------------------------------------------

TEST_F(SceneFrameToolTest, ShapesFollowTheToolRecord) {
    using Part = TGLCylinder* (TGLSceneFrame::*)() const;
    // Cylinder is a pointer to the frame's accessor for the part under test. Bottom, Top and
    // Height are that cylinder's radii and length, and Group and Tip are the object names expected
    // for this tool type.
    struct TCase {
        const char* What;
        TNGCToolType Type;
        double Diameter, Length, P01, P51, P52, P53, P54, P55, P56, P57;
        Part Cylinder;
        float Bottom, Top, Height;
        float LowerFace;      // above the tip
        TCylinderParts Parts; // 0: not checked
        const char* Group;
        const char* Tip;
    };
    // For example, the shaft of a saw without a disk keeps all three surfaces. With a disk of
    // thickness 4, the shaft loses its bottom face, which then sits on the disk.
    const TCylinderParts all = cySides | cyBottom | cyTop, sidesTop = cySides | cyTop;
    // clang-format off
    const TCase cases[] = {
        {"flat end mill 10 / 50", ngctty_FlatEndMill, 10, 50, 0, 0, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolFlatEndMillBody, 5, 5, 50, 0, 0, "ToolFlatEndMill", "ToolFlatEndMillTip"},
        {"drill point", ngctty_Drill, 10, 40, 0, 118, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolDrillNeedle, 0, 5, 2.575f, 0, 0, "ToolDrill", "ToolDrillTip"},
        {"drill barrel", ngctty_Drill, 10, 40, 0, 118, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolDrillBarrel, 5, 5, 37.425f, 2.575f, 0, "ToolDrill", "ToolDrillTip"},
        {"generic needle", ngctty_Generic, 6, 30, 0, 0, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolGenericNeedle, 0.2f, 3, 10, 0, cySides, "ToolGeneric", "ToolGenericTip"},
        {"generic barrel", ngctty_Generic, 6, 30, 0, 0, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolGenericBarrel, 3, 3, 20, 10, sidesTop, "ToolGeneric", "ToolGenericTip"},
        {"ball nose body", ngctty_BallNoseEndMill, 8, 40, 0, 0, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolBallNoseEndMillBody, 4, 4, 36, 3.99f, sidesTop, "ToolBallNoseEndMill", "ToolBallNoseEndMillTip"},
        {"saw without disk: shaft", ngctty_Saw, 100, 60, 0, 20, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolSawShaft, 10, 10, 60, 0, all, "ToolSaw", "ToolSawTip"},
        {"saw without disk: disk", ngctty_Saw, 100, 60, 0, 20, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolSawDisk, 50, 50, 0, 0, 0, "ToolSaw", "ToolSawTip"},
        {"saw with disk: shaft", ngctty_Saw, 100, 60, 4, 20, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolSawShaft, 10, 10, 56, 4, sidesTop, "ToolSaw", "ToolSawTip"},
        {"saw with disk: disk", ngctty_Saw, 100, 60, 4, 20, 0, 0, 0, 0, 0, 0,
         &TGLSceneFrame::ToolSawDisk, 50, 50, 4, 0, 0, "ToolSaw", "ToolSawTip"},
        // Stem 40 - 5 - 4 = 31 above the ball, then cup 5 and barrel 7: 30 leaves -17.
        {"probe stem", ngctty_Probe, 4, 30, 0, 2, 4, 10, 30, 40, 5, 7,
         &TGLSceneFrame::ToolProbeStylusStem, 1, 1, 31, 4, 0, "ToolProbe", "ToolProbeTip"},
        {"probe body shorter than nothing", ngctty_Probe, 4, 30, 0, 2, 4, 10, 30, 40, 5, 7,
         &TGLSceneFrame::ToolProbeBody, 15, 15, -17, 47, 0, "ToolProbe", "ToolProbeTip"},
        {"plasma barrel", ngctty_Plasma, 2, 100, 0, 10, 30, 4, 6, 20, 0, 0,
         &TGLSceneFrame::ToolPlasmaBarrel, 15, 15, 70, 30, 0, "ToolPlasma", "ToolPlasmaTip"},
        {"plasma needle", ngctty_Plasma, 2, 100, 0, 10, 30, 4, 6, 20, 0, 0,
         &TGLSceneFrame::ToolPlasmaNeedle, 1, 5, 4, 0, 0, "ToolPlasma", "ToolPlasmaTip"},
    };
    // clang-format on
    Positions.X = 100;
    // Every row uses the same placement, so every row expects the same tip: (100 - 1, 50 - 2, 20 -
    // 30) = (99, 48, -10). The table's other numbers show how the shapes split the length. The
    // drill's needle is 2.575 and its barrel 37.425, adding up to 40, and the barrel's lower face
    // sits 2.575 above the tip. The generic tool is a needle of 10 under a barrel of 20, and the
    // plasma torch a barrel of 70 starting 30 up.
    Positions.Y = 50;
    Positions.Z = 20;
    Positions.TX = 1;
    Positions.TY = 2;
    Positions.TZ = 30;
    Positions.ToolVisible = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Tool.Info.ToolType = c.Type;
        Tool.Info.Diameter = c.Diameter;
        Tool.Info.OffsetZ = c.Length;
        Tool.Info.ToolParam01 = c.P01;
        Tool.Info.ToolParam51 = c.P51;
        Tool.Info.ToolParam52 = c.P52;
        Tool.Info.ToolParam53 = c.P53;
        Tool.Info.ToolParam54 = c.P54;
        Tool.Info.ToolParam55 = c.P55;
        Tool.Info.ToolParam56 = c.P56;
        Tool.Info.ToolParam57 = c.P57;
        // An unforced update is enough here, because the tool record changes between rows and a
        // tool change alone counts as a change.
        Frame->UpdatePositions(false);
        TipName = QLatin1String(c.Tip);
        // The tip is the machine position less the tool offsets.
        EXPECT_TRUE(Near(Tip(), QVector3D(99, 48, -10)));
        // The member pointer is called on the frame to reach the cylinder named in this row.
        const TGLCylinder* part = ((*Frame).*c.Cylinder)();
        EXPECT_NEAR(part->BottomRadius(), c.Bottom, 1e-3);
        EXPECT_NEAR(part->TopRadius(), c.Top, 1e-3);
        EXPECT_NEAR(part->Height(), c.Height, 1e-3);
        // The test takes a cylinder's position as its centre along Z. For the flat end mill, the
        // centre is at -10 + 50 / 2 = 15, so the lower face is at -10, exactly at the tip.
        const float lowerFace = part->AbsolutePosition().z() - part->Height() / 2;
        EXPECT_NEAR(lowerFace - Tip().z(), c.LowerFace, 1e-3);
        // A Parts value of 0 skips the surface check for that row.
        if (c.Parts) {
            EXPECT_EQ(part->Parts(), c.Parts);
        }
        // Exactly the tool's own group is shown.
        for (const char* group : {"ToolGeneric", "ToolFlatEndMill", "ToolBallNoseEndMill", "ToolDrill",
                                  "ToolProbe", "ToolSaw", "ToolPlasma", "ToolLathe", "ToolScanAnalog"})
            EXPECT_EQ(Frame->FindObject(QLatin1String(group))->Visible(), qstrcmp(group, c.Group) == 0)
                << group;
    }
    // The ball nose head is the ball about its centre, R above the tip.
    Tool.Info.ToolType = ngctty_BallNoseEndMill;
    // The other record fields still hold the last row's values. Only the type and diameter matter
    // here: the radius is 8 / 2 = 4 and the centre sits at the tip's z of -10 plus 4.
    Tool.Info.Diameter = 8;
    Frame->UpdatePositions(false);
    EXPECT_NEAR(Frame->ToolBallNoseEndMillHead()->Radius(), 4, 1e-5);
    EXPECT_NEAR(Frame->ToolBallNoseEndMillHead()->AbsolutePosition().z(), -10 + 4, 1e-3);
}

TEST_F(SceneFrameToolTest, DimensionsRebuildTheMeshOnlyWhenTheyChange) {
    Tool.Info.ToolType = ngctty_FlatEndMill;
    Tool.Info.Diameter = 10;
    Tool.Info.OffsetZ = 50;
    Positions.ToolVisible = true;
    Frame->UpdatePositions(false);
    // GeometryVersion serves as a rebuild counter: it stays the same when the solid is only moved
    // and grows when the solid is rebuilt.
    const uint64_t version = Frame->ToolFlatEndMillBody()->GeometryVersion();
    // Moving the tool does not rebuild its solids.
    Positions.X = 40;
    Frame->UpdatePositions(false);
    EXPECT_EQ(Frame->ToolFlatEndMillBody()->GeometryVersion(), version);
    Tool.Info.OffsetZ = 60;
    Frame->UpdatePositions(false);
    EXPECT_GT(Frame->ToolFlatEndMillBody()->GeometryVersion(), version);
}

TEST_F(SceneFrameToolTest, LatheDrawsNothingAndTheReferenceStays) {
    Positions.ToolVisible = true;
    Positions.X = 10;
    Tool.Info.ToolType = ngctty_Generic;
    Tool.Info.OffsetZ = 30;
    // No UpdatePositions call comes before these checks. It is the setter's own refresh that
    // brought in X = 10 and places the reference on the generic tool's tip at (10, 0, 0).
    Frame->SetTCPAxesReferenceVisible(true);
    EXPECT_TRUE(Frame->TCPAxesReference()->Visible());
    EXPECT_TRUE(
        Near(Frame->TCPAxesReference()->AbsolutePosition(), Frame->ToolGenericTip()->AbsolutePosition()));
    EXPECT_TRUE(Near(Frame->TCPAxesReference()->AbsolutePosition(), QVector3D(10, 0, 0)));

    Tool.Info.ToolType = ngctty_Lathe;
    Positions.X = 70;
    Frame->UpdatePositions(false);
    // The lathe group is shown but has no children, so nothing is drawn for it while the other
    // groups are hidden.
    EXPECT_TRUE(Frame->ToolLathe()->Visible());
    EXPECT_EQ(Frame->ToolLathe()->ChildCount(), 0);
    EXPECT_FALSE(Frame->ToolGeneric()->Visible());
    EXPECT_TRUE(Frame->TCPAxesReference()->Visible());
    // The carrier moved by 60; the reference, a child of the carrier, was not placed again.
    EXPECT_TRUE(Near(Frame->TCPAxesReference()->AbsolutePosition(), QVector3D(70, 0, 0)));
    EXPECT_TRUE(Near(Frame->TCPAxesReference()->Position(), QVector3D(0, 0, 0)));

    // Turning the reference off is a separate switch from the tool type and takes effect through
    // the setter alone.
    Frame->SetTCPAxesReferenceVisible(false);
    EXPECT_FALSE(Frame->TCPAxesReference()->Visible());
}

TEST_F(SceneFrameToolTest, MaterialsTipAndVisibility) {
    Positions.ToolVisible = true;
    Tool.Info.ToolType = ngctty_Probe;
    // The expected colours below show that these integers are read with red in the low byte. So
    // 0x0000FF is red and 0x00FF00 green, which also explains the blue and yellow notes further
    // down.
    Frame->SetToolColor(0x0000FF);
    Frame->SetToolTipColor(0x00FF00);
    struct TCase {
        int32_t Set;
        int32_t Stored;
        TGLBlendingMode Blending;
        float Alpha;
    };
    // clang-format off
    const TCase cases[] = {
        {40,  40,  bmTransparency, 0.4f},
        {150, 40,  bmTransparency, 0.4f}, // ignored
        {-1,  40,  bmTransparency, 0.4f}, // ignored
        {100, 100, bmOpaque,       1.0f},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Set);
        Frame->SetToolTransparency(c.Set);
        EXPECT_EQ(Frame->ToolTransparency(), c.Stored);
        // One part of each of three different tool groups is checked, to show the transparency
        // reaches every tool. Lighting stays off in every case.
        for (TGLMeshNode* part : std::initializer_list<TGLMeshNode*>{
                 Frame->ToolFlatEndMillBody(), Frame->ToolProbeBody(), Frame->ToolPlasmaNeedle()}) {
            const TGLMaterial& m = part->Material();
            EXPECT_EQ(m.BlendingMode, c.Blending);
            EXPECT_FLOAT_EQ(m.FrontProperties.Diffuse.A, c.Alpha);
            EXPECT_FALSE(m.Lighting);
        }
    }
    // The tool's colour for the cutters, fixed colours for the probe (its ball red, its body dim grey).
    EXPECT_EQ(Frame->ToolFlatEndMillBody()->Material().FrontProperties.Diffuse, (TGLColor{1, 0, 0, 1}));
    EXPECT_EQ(Frame->ToolProbeStylusBall()->Material().FrontProperties.Diffuse, (TGLColor{1, 0, 0, 1}));
    EXPECT_NEAR(Frame->ToolProbeBody()->Material().FrontProperties.Diffuse.R, 0x69 / 255.0f, 1e-6);
    EXPECT_EQ(Frame->ToolProbeTip()->Color(), (TRGBA{0, 255, 0, 255}));

    // A positive tip size sizes the point with attenuation; 0 leaves the size, attenuation off.
    Frame->SetToolTipSize(5);
    // The size 5 set here is the value that the next step, a size of 0, is expected to leave in
    // place.
    EXPECT_FLOAT_EQ(Frame->ToolProbeTip()->Size(), 5);
    EXPECT_TRUE(Frame->ToolProbeTip()->DistanceAttenuation());
    Frame->SetToolTipSize(0);
    EXPECT_FLOAT_EQ(Frame->ToolProbeTip()->Size(), 5);
    EXPECT_FALSE(Frame->ToolProbeTip()->DistanceAttenuation());

    EXPECT_TRUE(Frame->ToolProbe()->Visible());
    // SetToolVisible acts at once, and it also covers a shape chosen later: after switching to
    // scan mode, the scan probe comes up hidden too.
    Frame->SetToolVisible(false);
    EXPECT_FALSE(Frame->ToolProbe()->Visible());
    // Switching to scan mode selects the scan probe instead of the tool record's shape. This is
    // why the probe group is hidden once visibility comes back.
    Tool.Mode = sctm_ScanAnalog;
    Frame->UpdatePositions(false);
    EXPECT_FALSE(Frame->ToolScanAnalog()->Visible()) << "the scan probe hides too";
    Frame->SetToolVisible(true);
    EXPECT_TRUE(Frame->ToolScanAnalog()->Visible());
    EXPECT_FALSE(Frame->ToolProbe()->Visible());
    // The positions' own flag hides the tool as well.
    Positions.ToolVisible = false;
    Frame->UpdatePositions(false);
    EXPECT_FALSE(Frame->ToolScanAnalog()->Visible());
}

TEST_F(SceneFrameToolTest, ReferenceLinesTakeTheirColoursAndWidthsAtOnce) {
    // X and Y each take their colour at both ends and their own width. Z is never set, so it stays
    // hidden with a width of 1.5.
    Frame->SetTCPAxesReferenceXColor(0x00FF00);
    Frame->SetTCPAxesReferenceYColor(0xFF0000);
    Frame->SetTCPAxesReferenceXSize(3);
    Frame->SetTCPAxesReferenceYSize(4.5f);
    const TGLAxisInfo& x = Frame->TCPAxesReference()->GetAxisInfo(0);
    const TGLAxisInfo& y = Frame->TCPAxesReference()->GetAxisInfo(1);
    const TGLAxisInfo& z = Frame->TCPAxesReference()->GetAxisInfo(2);
    EXPECT_EQ(x.ColorMax, 0x00FF00);
    EXPECT_EQ(x.ColorMin, 0x00FF00);
    EXPECT_EQ(y.ColorMax, 0xFF0000);
    EXPECT_EQ(y.ColorMin, 0xFF0000);
    EXPECT_FLOAT_EQ(x.LineWidth, 3);
    EXPECT_FLOAT_EQ(y.LineWidth, 4.5f);
    EXPECT_EQ(x.Pattern, 0xFFFF);
    EXPECT_TRUE(x.Visible && y.Visible);
    EXPECT_FALSE(z.Visible);
    EXPECT_FLOAT_EQ(z.LineWidth, 1.5f);
}

TEST_F(SceneFrameToolTest, ScanProbeTakesTheLaserOffsetsAndItsBeam) {
    Positions.ToolVisible = true;
    Positions.X = 10;
    Positions.TX = 3;
    Positions.TZ = -4;
    Tool.Mode = sctm_ScanAnalog;
    Tool.LaserBeamHeight = 25;
    Frame->UpdatePositions(false);
    // Unlike the milling tools, the laser offsets are added here. The scan probe sits at (TX, TY,
    // TZ) = (3, 0, -4) on the carrier, so its tip is at (10 + 3, 0, -4).
    EXPECT_TRUE(Near(Frame->ToolScanAnalog()->Position(), QVector3D(3, 0, -4)));
    EXPECT_TRUE(Near(Frame->ToolScanAnalogTip()->AbsolutePosition(), QVector3D(13, 0, -4)));
    // The beam runs from the tip's height (node 0, at 0) down by LaserBeamHeight (node 1, at -25).
    EXPECT_FLOAT_EQ(Frame->ToolScanAnalogBeam()->Node(1).Z, -25);
    EXPECT_FLOAT_EQ(Frame->ToolScanAnalogBeam()->Node(0).Z, 0);
}

TEST_F(SceneFrameToolTest, TipPointIsDrawnAtTheProjectedTip) {
    Positions.ToolVisible = true;
    // Between the grid's lines, which would tint the point from below.
    Positions.X = 35;
    // All offsets are zero, so the tip lands exactly on the machine position (35, 25, 10).
    Positions.Y = 25;
    Positions.Z = 10;
    Tool.Info.ToolType = ngctty_Generic;
    Tool.Info.Diameter = 6;
    Tool.Info.OffsetZ = 30;
    Frame->SetMCSOriginVisible(false);
    Frame->SetWCSOriginVisible(false);
    Frame->SetToolColor(0xFF0000);    // blue
    Frame->SetToolTipColor(0x00FFFF); // yellow
    // A size of 12 makes the point large enough that the 3 x 3 search around its projection surely
    // falls inside it.
    Frame->SetToolTipSize(12);
    const QVector3D tip(35, 25, 10);
    // From below: the needle's open end faces the camera and hides nothing of the point.
    LookAt(tip, QVector3D(0, 0, -300), QVector3D(0, 1, 0));
    Frame->UpdatePositions(false);
    EXPECT_TRUE(Near(Frame->ToolGenericTip()->AbsolutePosition(), tip));
    QImage image = Grab();
    const QPoint at = Project(tip);
    // On failure, the pixel actually found at the projected point is printed as a colour name.
    EXPECT_TRUE(HasColorAround(image, at, QColor(255, 255, 0))) << image.pixelColor(at).name().toStdString();
    // Hidden, the point is gone.
    Frame->SetToolVisible(false);
    image = Grab();
    EXPECT_FALSE(HasColorAround(image, at, QColor(255, 255, 0)));
}

// ---- kinematics ----------------------------------------------------------------------------

struct TKinematicsRow {
    // A row carries both the input and the expected output: model, axis types, parallel-to
    // indices, direction flags, the D, H and J vectors, and positions, followed by the expected
    // tip and the placements of the two path nodes.
    const char* What;
    TGLSceneKinematicsModel Model;
    TGLSceneAxisType AType, BType, CType;
    int32_t AParallel, BParallel, CParallel;
    bool AConvention, BConvention, CConvention;
    QVector3D D, H, J;
    double X, Y, Z, A, B, C, TX, TY, TZ;
    // Expected.
    QVector3D Tip;
    QVector3D PathMPosition, PathMRotation, PathSPosition, PathSRotation; // rotation: (pitch, turn, roll)
};

// D, H and J are given w = 0, as vectors. Setting the kinematics places everything at once, so the
// caller must copy the row's positions into Positions before calling this.
void SetKinematics(TGLSceneFrame& Frame, const TKinematicsRow& R) {
    TGLSceneKinematicsInfo k;
    k.Model = R.Model;
    k.AAxisType = R.AType;
    k.BAxisType = R.BType;
    k.CAxisType = R.CType;
    k.AAxisParallelTo = R.AParallel;
    k.BAxisParallelTo = R.BParallel;
    k.CAxisParallelTo = R.CParallel;
    k.AAxisConvention = R.AConvention;
    k.BAxisConvention = R.BConvention;
    k.CAxisConvention = R.CConvention;
    k.D = QVector4D(R.D, 0);
    k.H = QVector4D(R.H, 0);
    k.J = QVector4D(R.J, 0);
    Frame.SetKinematicsInfo(k);
}

TEST_F(SceneFrameToolTest, EachModelPlacesToolAndWorkSide) {
    // Reading the table: in the independent model, A becomes a pitch, turn or roll of the master
    // path depending on its parallel-to index (0, 1 or 2), with a negative sign for Y and Z. A set
    // direction flag turns the sign around. An index of 3 turns nothing.
    const auto Tbl = gsat_RotaryTable, Free = gsat_RotaryFree;
    const QVector3D O(0, 0, 0);
    // Tip of the tilting heads by hand: pivot (X, Y, Z) + J + H, then the head's turns on
    // -H and -(J + T). CA with C 90, A 90: (-(J+T)) = (0,0,-70) pitched -90 -> (0,-70,0),
    // less H -> (0,-70,-10), rolled 90 -> (-70,0,-10); pivot (100,50,30).
    // clang-format off
    const TKinematicsRow rows[] = {
        {"trivial", gskm_Trivial, Free, Free, Free, 0, 0, 0, false, false, false, O, O, O,
         100, 50, 20, 30, 40, 50, 1, 2, 3, {99, 48, 17}, O, O, O, O},
        {"A parallel to X", gskm_IndependentRotAxes, Tbl, Free, Free, 0, 0, 0, false, false, false, O, O, O,
         100, 50, 20, 30, 0, 0, 0, 0, 3, {100, 50, 17}, O, {30, 0, 0}, O, O},
        {"A parallel to Y", gskm_IndependentRotAxes, Tbl, Free, Free, 1, 0, 0, false, false, false, O, O, O,
         100, 50, 20, 30, 0, 0, 0, 0, 3, {100, 50, 17}, O, {0, -30, 0}, O, O},
        {"A parallel to Z", gskm_IndependentRotAxes, Tbl, Free, Free, 2, 0, 0, false, false, false, O, O, O,
         100, 50, 20, 30, 0, 0, 0, 0, 3, {100, 50, 17}, O, {0, 0, -30}, O, O},
        {"A parallel to X, turning the other way", gskm_IndependentRotAxes, Tbl, Free, Free, 0, 0, 0, true, false, false,
         O, O, O, 100, 50, 20, 30, 0, 0, 0, 0, 3, {100, 50, 17}, O, {-30, 0, 0}, O, O},
        {"B and C on the slave, C wins", gskm_IndependentRotAxes, Free, Tbl, Tbl, 0, 2, 2, false, false, false, O, O, O,
         0, 0, 0, 0, 20, 45, 0, 0, 0, O, O, O, O, {0, 0, -45}},
        {"B parallel to Y with C to Z, C the other way", gskm_IndependentRotAxes, Free, Tbl, Tbl, 0, 1, 2, false, false, true,
         O, O, O, 0, 0, 0, 0, 20, 45, 0, 0, 0, O, O, O, O, {0, -20, 45}},
        {"A parallel to nothing", gskm_IndependentRotAxes, Tbl, Free, Free, 3, 0, 0, false, false, false, O, O, O,
         0, 0, 0, 30, 0, 0, 0, 0, 0, O, O, O, O, O},
        {"A and C of a table at D", gskm_RotaryTableAC, Tbl, Free, Tbl, 0, 0, 0, false, false, false, {0, 0, 5}, O, O,
         100, 50, 20, 30, 0, 40, 0, 0, 3, {100, 50, 17}, {0, 0, 5}, {30, 0, 0}, {0, 0, -5}, {0, 0, -40}},
        {"A and C of a table, conventions", gskm_RotaryTableAC, Tbl, Free, Tbl, 0, 0, 0, true, false, true, {0, 0, 5}, O, O,
         100, 50, 20, 30, 0, 40, 0, 0, 3, {100, 50, 17}, {0, 0, 5}, {-30, 0, 0}, {0, 0, -5}, {0, 0, 40}},
        {"B and C of a table", gskm_RotaryTableBC, Free, Tbl, Tbl, 0, 0, 0, false, false, false, {2, 0, 0}, O, O,
         100, 50, 20, 0, 25, 40, 0, 0, 3, {100, 50, 17}, {2, 0, 0}, {0, -25, 0}, {-2, 0, 0}, {0, 0, -40}},
        {"head C then A", gskm_TiltingHeadCA, gsat_RotaryHead, Free, gsat_RotaryHead, 0, 0, 0, false, false, false,
         O, {0, 0, 10}, {0, 0, 20}, 100, 50, 0, 90, 0, 90, 0, 0, 50, {30, 50, 20}, O, O, O, O},
        {"head C then A, conventions", gskm_TiltingHeadCA, gsat_RotaryHead, Free, gsat_RotaryHead, 0, 0, 0, true, false, true,
         O, {0, 0, 10}, {0, 0, 20}, 100, 50, 0, -90, 0, -90, 0, 0, 50, {30, 50, 20}, O, O, O, O},
        // AB with B 90: (0,0,-70) turned -> (70,0,0), less H -> (70,0,-10); pivot (100,50,30).
        {"head A then B, B", gskm_TiltingHeadAB, gsat_RotaryHead, gsat_RotaryHead, Free, 0, 0, 0, false, false, false,
         O, {0, 0, 10}, {0, 0, 20}, 100, 50, 0, 0, 90, 0, 0, 0, 50, {170, 50, 20}, O, O, O, O},
        // AB with A 90: (0,0,-80) pitched -90 -> (0,-80,0); pivot (100,50,30).
        {"head A then B, A", gskm_TiltingHeadAB, gsat_RotaryHead, gsat_RotaryHead, Free, 0, 0, 0, false, false, false,
         O, {0, 0, 10}, {0, 0, 20}, 100, 50, 0, 90, 0, 0, 0, 0, 50, {100, -30, 30}, O, O, O, O},
    };
    // clang-format on
    Frame->SetToolPath(SegmentPath(QVector3D(0, 0, 0), QVector3D(1, 0, 0), TRGBA{255, 0, 255, 255}));
    Positions.ToolVisible = true;
    Tool.Info.ToolType = ngctty_FlatEndMill;
    Tool.Info.Diameter = 4;
    Tool.Info.OffsetZ = 30;
    TipName = QStringLiteral("ToolFlatEndMillTip");
    for (const TKinematicsRow& r : rows) {
        SCOPED_TRACE(r.What);
        Positions.X = r.X;
        Positions.Y = r.Y;
        Positions.Z = r.Z;
        Positions.A = r.A;
        Positions.B = r.B;
        Positions.C = r.C;
        Positions.TX = r.TX;
        Positions.TY = r.TY;
        Positions.TZ = r.TZ;
        SetKinematics(*Frame, r);
        // In the table models the path nodes sit at +D and -D around the turns. For example, with
        // D = (0, 0, 5), the master sits at (0, 0, 5) and the slave at (0, 0, -5).
        EXPECT_TRUE(Near(Tip(), r.Tip)) << "tool tip";
        EXPECT_TRUE(Near(Frame->ToolPathM()->Position(), r.PathMPosition)) << "ToolPathM position";
        EXPECT_TRUE(Near(Frame->ToolPathM()->Rotation(), r.PathMRotation)) << "ToolPathM angles";
        EXPECT_TRUE(Near(Frame->ToolPathS()->Position(), r.PathSPosition)) << "ToolPathS position";
        EXPECT_TRUE(Near(Frame->ToolPathS()->Rotation(), r.PathSRotation)) << "ToolPathS angles";
        // The placement works on a copy: the stored positions keep their signs.
        EXPECT_EQ(Frame->Positions().A, r.A);
        EXPECT_EQ(Frame->Positions().C, r.C);
        // The rotary guides ride on the master and slave sections.
        EXPECT_TRUE(Near(Frame->RotaryGuideM()->Rotation(), Frame->VMManager()->MachineM()->Rotation()));
        EXPECT_TRUE(Near(Frame->RotaryGuideS()->Position(), Frame->VMManager()->MachineS()->Position()));
    }
}

TEST_F(SceneFrameToolTest, IndependentAxesWithoutAPathKeepTheWorkSideAngles) {
    TKinematicsRow row{};
    row.Model = gskm_IndependentRotAxes;
    row.AType = gsat_RotaryTable;
    row.BType = row.CType = gsat_RotaryFree;
    // At 30, with a path, the master path pitches by 30. After the path is removed, moving A to 50
    // must leave that angle unchanged.
    Frame->SetToolPath(SegmentPath(QVector3D(0, 0, 0), QVector3D(1, 0, 0), TRGBA{255, 0, 255, 255}));
    Positions.A = 30;
    SetKinematics(*Frame, row);
    EXPECT_FLOAT_EQ(Frame->ToolPathM()->PitchAngle(), 30);
    Frame->SetToolPath(nullptr);
    Positions.A = 50;
    Frame->UpdatePositions(false);
    EXPECT_FLOAT_EQ(Frame->ToolPathM()->PitchAngle(), 30);
}

TEST_F(SceneFrameToolTest, MachineSectionsFollowTheirAxes) {
    // The X section runs backwards; the master section (the table) follows X and Y.
    LoadMachine("xy", "-1");
    Frame->SetToolPath(SegmentPath(QVector3D(0, 0, 0), QVector3D(1, 0, 0), TRGBA{255, 0, 255, 255}));
    TVMManager* vm = Frame->VMManager();
    Positions.X = 100;
    Positions.Y = 50;
    Positions.Z = 20;
    Positions.A = 30;
    Positions.C = 40;
    Positions.ToolVisible = true;
    Tool.Info.ToolType = ngctty_FlatEndMill;
    Tool.Info.OffsetZ = 30;
    TipName = QStringLiteral("ToolFlatEndMillTip");

    TKinematicsRow row{};
    row.AType = row.BType = row.CType = gsat_RotaryTable;
    row.D = QVector3D(0, 0, 5);

    // Trivial: the linear sections stay where they are.
    row.Model = gskm_Trivial;
    // The trivial model leaves the linear sections where they were before, so the expected value
    // is taken from the machine itself.
    const QVector3D xBefore = vm->MachineX()->Position();
    SetKinematics(*Frame, row);
    EXPECT_TRUE(Near(vm->MachineX()->Position(), xBefore));
    EXPECT_TRUE(Near(vm->MachineM()->Rotation(), QVector3D(0, 0, 0)));
    EXPECT_TRUE(Near(Frame->GridRoot()->AbsolutePosition(), QVector3D(0, 0, 0)));

    // Independent axes: the sections turn with the work side and move by their follow sets.
    row.Model = gskm_IndependentRotAxes;
    // C parallel to Z makes the slave roll -40 for C = 40, while A on X pitches the master by 30.
    row.CParallel = 2;
    SetKinematics(*Frame, row);
    EXPECT_TRUE(Near(vm->MachineM()->Rotation(), QVector3D(30, 0, 0)));
    EXPECT_TRUE(Near(vm->MachineS()->Rotation(), QVector3D(0, 0, -40)));
    // The X section runs backwards, so X = 100 puts it at -100, while Y and Z move forwards by 50
    // and 20.
    EXPECT_TRUE(Near(vm->MachineX()->AbsolutePosition(), QVector3D(-100, 0, 0)));
    EXPECT_TRUE(Near(vm->MachineY()->AbsolutePosition(), QVector3D(0, 50, 0)));
    EXPECT_TRUE(Near(vm->MachineZ()->AbsolutePosition(), QVector3D(0, 0, 20)));

    // A table carrying X and Y: the tool moves only in Z, the table by (-X, Y, 0).
    row.Model = gskm_RotaryTableAC;
    SetKinematics(*Frame, row);
    // The master follows X and Y, so the tool keeps only Z: with all offsets at zero, the tip is
    // at (0, 0, 20).
    EXPECT_TRUE(Near(Tip(), QVector3D(0, 0, 20)));
    EXPECT_TRUE(Near(Frame->ToolPathRoot()->AbsolutePosition(), QVector3D(-100, 50, 0)));
    EXPECT_TRUE(Near(vm->MachineMRoot()->AbsolutePosition(), QVector3D(-100, 50, 0)));
    EXPECT_TRUE(Near(vm->MachineM()->Position(), QVector3D(0, 0, 5)));
    EXPECT_TRUE(Near(vm->MachineS()->Position(), QVector3D(0, 0, -5)));
    EXPECT_TRUE(Near(vm->MachineM()->Rotation(), QVector3D(30, 0, 0)));
    EXPECT_TRUE(Near(vm->MachineS()->Rotation(), QVector3D(0, 0, -40)));
    // The grid travels by the X section's follow set (X alone, backwards).
    EXPECT_TRUE(Near(Frame->GridRoot()->AbsolutePosition(), QVector3D(-100, 0, 0)));
    // A path point on the table: root, then the A turn at D, then the C turn back at -D.
    const QVector3D onPath = Frame->ToolPath()->AbsoluteMatrix().map(QVector3D(10, 0, 0));
    // (10,0,0) rolled -40 about Z (left-handed: counter-clockwise 40), then pitched 30 about X.
    const float c40 = std::cos(40 * float(M_PI) / 180), s40 = std::sin(40 * float(M_PI) / 180);
    // The -5 is the slave's -D. It is undone by the +D added after the pitch in the expected value
    // below.
    const QVector3D rolled(10 * c40, 10 * s40, -5);
    const float c30 = std::cos(30 * float(M_PI) / 180), s30 = std::sin(30 * float(M_PI) / 180);
    // This is a plain rotation about X by +30 degrees: y' = y cos - z sin, and z' = y sin + z cos.
    const QVector3D pitched(rolled.x(), rolled.y() * c30 - rolled.z() * s30,
                            rolled.y() * s30 + rolled.z() * c30);
    EXPECT_TRUE(Near(onPath, QVector3D(-100, 50, 0) + QVector3D(0, 0, 5) + pitched));

    // The same table without the X section following: the grid stays, the tool goes to X, Y.
    LoadMachine("", "1");
    // The update is forced, because positions and tool are unchanged. An unforced update would
    // place nothing, as the test of unchanged positions shows.
    Frame->UpdatePositions(true);
    EXPECT_TRUE(Near(Frame->GridRoot()->AbsolutePosition(), QVector3D(0, 0, 0)));
    // With no follow set, the tool takes X and Y back and the tip moves to (100, 50, 20).
    EXPECT_TRUE(Near(Tip(), QVector3D(100, 50, 20)));

    // Tilting heads move the sections whatever the model holds.
    row.Model = gskm_TiltingHeadAB;
    // For A = 30, the master head's pivot is at (X, Y, Z + H + J) = (100, 50, 20 + 10 + 20) =
    // (100, 50, 50). It pitches -30, and the slave sits at -H below it.
    row.H = QVector3D(0, 0, 10);
    row.J = QVector3D(0, 0, 20);
    SetKinematics(*Frame, row);
    EXPECT_TRUE(Near(vm->MachineM()->AbsolutePosition(), QVector3D(100, 50, 50)));
    EXPECT_TRUE(Near(vm->MachineM()->Rotation(), QVector3D(-30, 0, 0)));
    EXPECT_TRUE(Near(vm->MachineS()->Position(), QVector3D(0, 0, -10)));
    EXPECT_TRUE(Near(vm->MachineS()->Rotation(), QVector3D(0, 0, 0)));
    // Since the reload, X runs forwards, so the X section moves to +100.
    EXPECT_TRUE(Near(vm->MachineX()->AbsolutePosition(), QVector3D(100, 0, 0)));
}

TEST_F(SceneFrameToolTest, UnchangedPositionsMoveNothingAndForcedOnesCount) {
    Positions.X = 5;
    Frame->UpdatePositions(false);
    // Two counters are used: the number of completed callback rounds, and the scene's change
    // count.
    const int32_t done = Frame->OnUpdatePositionsAndToolInfoDone();
    const uint64_t changes = Frame->GLScene()->ChangeCount();
    // Nothing changed since the last update, so neither the callback count nor the scene may move.
    Frame->UpdatePositions(false);
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done);
    EXPECT_EQ(Frame->GLScene()->ChangeCount(), changes);
    // A forced update counts as a round even though nothing changed.
    Frame->UpdatePositions(true);
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done + 1);
    // A tool change alone is a change.
    Tool.Info.Diameter = 3;
    Frame->UpdatePositions(false);
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done + 2);
}

TEST_F(SceneFrameToolTest, RootsTakeTheRotaryOriginOfA) {
    Frame->SetToolPath(SegmentPath(QVector3D(0, 0, 0), QVector3D(1, 0, 0), TRGBA{255, 0, 255, 255}));
    // The path's own offset of 7 in each direction is there to show that setting the kinematics
    // puts the path back at zero under its root.
    Frame->ToolPath()->SetPosition(7, 7, 7);
    TGLSceneKinematicsInfo k;
    k.Model = gskm_IndependentRotAxes;
    k.AAxisOriginX = 1;
    k.AAxisOriginY = 2;
    k.AAxisOriginZ = 3;
    for (const TGLSceneAxisType type : {gsat_RotaryTable, gsat_RotaryHead, gsat_RotaryFree, gsat_Linear}) {
        SCOPED_TRACE(int(type));
        k.AAxisType = type;
        Frame->SetKinematicsInfo(k);
        // Only rotary table and rotary head types move both roots to the A axis origin (1, 2, 3).
        // The free and linear types leave both roots at zero.
        const bool rotary = type == gsat_RotaryTable || type == gsat_RotaryHead;
        const QVector3D expected = rotary ? QVector3D(1, 2, 3) : QVector3D(0, 0, 0);
        EXPECT_TRUE(Near(Frame->ToolPathRoot()->Position(), expected));
        EXPECT_TRUE(Near(Frame->MachineRoot()->Position(), expected));
        EXPECT_TRUE(Near(Frame->ToolPath()->Position(), QVector3D(0, 0, 0)));
    }
}

// ---- rotary guides -------------------------------------------------------------------------

TEST_F(SceneFrameToolTest, GuidesShowPerModel) {
    // The shipped guide model must have loaded; the later checks depend on it. Master axis 0 and
    // slave axis 2 hold the same triangle count.
    ASSERT_TRUE(Frame->RotaryGuideAAvailable());
    EXPECT_EQ(Frame->RotaryGuideMeshM(0)->MeshObjects().at(0).TriangleCount(), 1288u);
    EXPECT_EQ(Frame->RotaryGuideMeshS(2)->MeshObjects().at(0).TriangleCount(), 1288u);
    Frame->SetRotaryGuideAVisible(true);
    Frame->SetRotaryGuideBVisible(true);
    Frame->SetRotaryGuideCVisible(true);
    const auto Tbl = gsat_RotaryTable, Free = gsat_RotaryFree;
    struct TCase {
        const char* What;
        TGLSceneKinematicsModel Model;
        TGLSceneAxisType AType, BType, CType;
        int32_t AParallel, BParallel, CParallel;
        std::set<std::string> Visible;
        const char* LinesM; // axes with a line, "xyz"
        const char* LinesS;
    };
    // clang-format off
    const TCase cases[] = {
        {"trivial", gskm_Trivial, Tbl, Tbl, Tbl, 0, 1, 2, {}, "", ""},
        {"independent tables", gskm_IndependentRotAxes, Tbl, Tbl, Tbl, 0, 1, 2,
         {"RotaryGuideMA", "RotaryGuideMB", "RotaryGuideSC"}, "xy", "z"},
        {"independent, B free", gskm_IndependentRotAxes, Tbl, Free, Tbl, 2, 1, 0,
         {"RotaryGuideMA", "RotaryGuideSC"}, "z", "x"},
        {"independent, A parallel to nothing", gskm_IndependentRotAxes, Tbl, Free, Free, 3, 0, 0,
         {"RotaryGuideMA"}, "", ""},
        {"table AC", gskm_RotaryTableAC, Free, Free, Free, 0, 0, 0, {"RotaryGuideMA", "RotaryGuideSC"}, "x", "z"},
        {"table BC", gskm_RotaryTableBC, Free, Free, Free, 0, 0, 0, {"RotaryGuideMB", "RotaryGuideSC"}, "y", "z"},
        {"head CA", gskm_TiltingHeadCA, Free, Free, Free, 0, 0, 0, {"RotaryGuideMC", "RotaryGuideSA"}, "z", "x"},
        {"head AB", gskm_TiltingHeadAB, Free, Free, Free, 0, 0, 0, {"RotaryGuideMA", "RotaryGuideSB"}, "x", "y"},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TGLSceneKinematicsInfo k;
        k.Model = c.Model;
        k.AAxisType = c.AType;
        k.BAxisType = c.BType;
        k.CAxisType = c.CType;
        k.AAxisParallelTo = c.AParallel;
        k.BAxisParallelTo = c.BParallel;
        k.CAxisParallelTo = c.CParallel;
        Frame->SetKinematicsInfo(k);
        for (const char* name : {"RotaryGuideMA", "RotaryGuideMB", "RotaryGuideMC", "RotaryGuideSA",
                                 "RotaryGuideSB", "RotaryGuideSC"})
            EXPECT_EQ(Frame->FindObject(QLatin1String(name))->Visible(), c.Visible.count(name) == 1) << name;
        for (int axis = 0; axis < 3; ++axis) {
            const char letter = "xyz"[axis];
            EXPECT_EQ(Frame->RotaryGuideM()->GetAxisInfo(axis).Visible,
                      std::strchr(c.LinesM, letter) != nullptr)
                << letter;
            EXPECT_EQ(Frame->RotaryGuideS()->GetAxisInfo(axis).Visible,
                      std::strchr(c.LinesS, letter) != nullptr)
                << letter;
        }
    }
    // After the head turned it, a guide of no axis gets its rotation reset and nothing else.
    ASSERT_TRUE(Near(Frame->RotaryGuideMeshM(0)->Position(), QVector3D(-1, 0, 0)));
    {
        TGLSceneKinematicsInfo k;
        k.Model = gskm_IndependentRotAxes;
        k.AAxisType = gsat_RotaryTable;
        // Index 3 gives the guide no axis. It stays visible, loses its rotation, and keeps its
        // earlier position.
        k.AAxisParallelTo = 3;
        Frame->SetKinematicsInfo(k);
        EXPECT_TRUE(Frame->RotaryGuideMeshM(0)->Visible());
        EXPECT_TRUE(Near(Frame->RotaryGuideMeshM(0)->Rotation(), QVector3D(0, 0, 0)));
        EXPECT_TRUE(Near(Frame->RotaryGuideMeshM(0)->Position(), QVector3D(-1, 0, 0)));
    }

    // Orientation by axis and flag; the head models take the flag reversed.
    struct TOrient {
        TGLSceneKinematicsModel Model;
        bool AConvention, CConvention;
        TGLFreeForm* (TGLSceneFrame::*Guide)(int) const;
        int Axis;
        QVector3D Position, Rotation; // (pitch, turn, roll)
        TGLColor Ambient;
    };
    // clang-format off
    const TOrient orients[] = {
        {gskm_RotaryTableAC, false, false, &TGLSceneFrame::RotaryGuideMeshM, 0, {1, 0, 0},  {0, 13.85f, 90},    {1, 0, 0, 1}},
        {gskm_RotaryTableAC, true,  false, &TGLSceneFrame::RotaryGuideMeshM, 0, {-1, 0, 0}, {0, -166.15f, -90}, {1, 0, 0, 1}},
        {gskm_RotaryTableAC, false, false, &TGLSceneFrame::RotaryGuideMeshS, 2, {0, 0, 1},  {90, -76.15f, 0},   {0, 0, 1, 1}},
        {gskm_RotaryTableAC, false, true,  &TGLSceneFrame::RotaryGuideMeshS, 2, {0, 0, -1}, {-90, 103.85f, 0},  {0, 0, 1, 1}},
        {gskm_TiltingHeadCA, false, false, &TGLSceneFrame::RotaryGuideMeshS, 0, {-1, 0, 0}, {0, -166.15f, -90}, {1, 0, 0, 1}},
        {gskm_TiltingHeadCA, false, false, &TGLSceneFrame::RotaryGuideMeshM, 2, {0, 0, -1}, {-90, 103.85f, 0},  {0, 0, 1, 1}},
        {gskm_RotaryTableBC, false, false, &TGLSceneFrame::RotaryGuideMeshM, 1, {0, 1, 0},  {0, -76.15f, 180},  {0, 0.5f, 0, 1}},
    };
    // clang-format on
    for (const TOrient& o : orients) {
        TGLSceneKinematicsInfo k;
        k.Model = o.Model;
        k.AAxisConvention = o.AConvention;
        k.CAxisConvention = o.CConvention;
        Frame->SetKinematicsInfo(k);
        const TGLFreeForm* g = ((*Frame).*o.Guide)(o.Axis);
        SCOPED_TRACE(g->Name().toStdString());
        EXPECT_TRUE(g->Visible());
        EXPECT_TRUE(Near(g->Position(), o.Position));
        EXPECT_TRUE(Near(g->Rotation(), o.Rotation));
        EXPECT_EQ(g->Material().FrontProperties.Ambient, o.Ambient);
        // No face of the guide is culled, so both its sides are drawn.
        EXPECT_EQ(g->Material().FaceCulling, fcNoCull);
    }

    // Switched off, a guide is hidden in every model.
    Frame->SetRotaryGuideAVisible(false);
    TGLSceneKinematicsInfo k;
    k.Model = gskm_RotaryTableAC;
    Frame->SetKinematicsInfo(k);
    EXPECT_FALSE(Frame->RotaryGuideMeshM(0)->Visible());
    EXPECT_TRUE(Frame->RotaryGuideMeshS(2)->Visible());
}

TEST_F(SceneFrameToolTest, MissingGuideModelLeavesTheGuidesUnavailable) {
    // The override is set only around the construction of this frame. It is cleared right away, so
    // frames made later load the shipped model again.
    TGLSceneFrame::SetRotaryGuideResourceForTests(zctest::DataDir() + QStringLiteral("/no-such-guide.stl"));
    TGLSceneFrame other;
    TGLSceneFrame::SetRotaryGuideResourceForTests(QString());
    EXPECT_FALSE(other.RotaryGuideAAvailable());
    EXPECT_FALSE(other.RotaryGuideBAvailable());
    EXPECT_FALSE(other.RotaryGuideCAvailable());
    EXPECT_TRUE(other.RotaryGuideMeshM(0)->MeshObjects().empty());
    other.setWindowFlag(Qt::FramelessWindowHint);
    other.setGeometry(0, 0, W, H);
    other.show();
    // The frame must be able to draw and have applied its view settings at least once. Otherwise
    // the hidden guides below would show only that nothing had been applied yet.
    ASSERT_TRUE(zctest::WaitUntil([&] { return other.GLSceneViewer()->isValid(); }));
    other.SetRotaryGuideAVisible(true);
    other.SetRotaryGuideCVisible(true);
    TGLSceneKinematicsInfo k;
    k.Model = gskm_RotaryTableAC;
    other.SetKinematicsInfo(k);
    ASSERT_GT(other.ApplyViewSettingsCount(), 0);
    for (int axis = 0; axis < 3; ++axis)
        for (TGLFreeForm* g : {other.RotaryGuideMeshM(axis), other.RotaryGuideMeshS(axis)})
            EXPECT_FALSE(g->Visible()) << g->Name().toStdString();
    // With no guide model, the master guide's X line also stays off.
    EXPECT_FALSE(other.RotaryGuideM()->GetAxisInfo(0).Visible);
    // The shipped model is back for the frames made afterwards.
    EXPECT_TRUE(TGLSceneFrame().RotaryGuideAAvailable());
}

// ---- pictures ------------------------------------------------------------------------------

TEST_F(SceneFrameToolTest, TurnedPathIsDrawnWhereThePlacementPutsIt) {
    const auto Tbl = gsat_RotaryTable, Free = gsat_RotaryFree, Head = gsat_RotaryHead;
    const QVector3D O(0, 0, 0);
    struct TCase {
        TKinematicsRow Row;
        QVector3D PathA, PathB;   // the segment in path coordinates
        QVector3D WorldA, WorldB; // where the numbers put it
    };
    // Rolled -90 turns +X to +Y (counter-clockwise seen from above); pitched 90 turns +Y to +Z.
    // clang-format off
    const TCase cases[] = {
        {{"trivial", gskm_Trivial, Free, Free, Free, 0, 0, 0, false, false, false, O, O, O,
          0, 0, 0, 90, 90, 90, 0, 0, 0, {}, O, O, O, O},
         {20, 0, 10}, {60, 0, 10}, {20, 0, 10}, {60, 0, 10}},
        {{"A parallel to X", gskm_IndependentRotAxes, Tbl, Free, Free, 0, 0, 0, false, false, false, O, O, O,
          0, 0, 0, 90, 0, 0, 0, 0, 0, {}, O, O, O, O},
         {10, 20, 0}, {10, 60, 0}, {10, 0, 20}, {10, 0, 60}},
        {{"table AC", gskm_RotaryTableAC, Tbl, Free, Tbl, 0, 0, 0, false, false, false, O, O, O,
          0, 0, 0, 0, 0, 90, 0, 0, 0, {}, O, O, O, O},
         {20, 0, 10}, {60, 0, 10}, {0, 20, 10}, {0, 60, 10}},
        {{"table BC", gskm_RotaryTableBC, Free, Tbl, Tbl, 0, 0, 0, false, false, false, O, O, O,
          0, 0, 0, 0, 0, -90, 0, 0, 0, {}, O, O, O, O},
         {20, 0, 10}, {60, 0, 10}, {0, -20, 10}, {0, -60, 10}},
        {{"head CA", gskm_TiltingHeadCA, Head, Free, Head, 0, 0, 0, false, false, false, O, {0, 0, 10}, O,
          0, 0, 0, 45, 0, 90, 0, 0, 0, {}, O, O, O, O},
         {20, 0, 10}, {60, 0, 10}, {20, 0, 10}, {60, 0, 10}},
        {{"head AB", gskm_TiltingHeadAB, Head, Head, Free, 0, 0, 0, false, false, false, O, {0, 0, 10}, O,
          0, 0, 0, 45, 45, 0, 0, 0, 0, {}, O, O, O, O},
         {20, 0, 10}, {60, 0, 10}, {20, 0, 10}, {60, 0, 10}},
    };
    // clang-format on
    Frame->SetMCSOriginVisible(false);
    Frame->SetWCSOriginVisible(false);
    const QColor magenta(255, 0, 255);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row.What);
        // Each row loads a fresh path, so no row depends on the placement left by the previous
        // one.
        Frame->SetToolPath(SegmentPath(c.PathA, c.PathB, TRGBA{255, 0, 255, 255}));
        Positions.A = c.Row.A;
        Positions.B = c.Row.B;
        Positions.C = c.Row.C;
        SetKinematics(*Frame, c.Row);
        const QMatrix4x4& m = Frame->ToolPath()->AbsoluteMatrix();
        // ASSERT ends the whole test, not only this row. A wrong placement therefore stops the
        // picture checks, which would otherwise look in the wrong place.
        ASSERT_TRUE(Near(m.map(c.PathA), c.WorldA));
        ASSERT_TRUE(Near(m.map(c.PathB), c.WorldB));
        const QVector3D mid = (c.WorldA + c.WorldB) / 2;
        // The camera looks at the placed midpoint from a fixed offset, with Z up. As a result,
        // Project gives pixels for both the placed and the unturned spots in the same view.
        LookAt(mid, QVector3D(150, -250, 200), QVector3D(0, 0, 1));
        const QImage image = Grab();
        EXPECT_TRUE(HasColorAround(image, Project(mid), magenta)) << "on the placed segment";
        // The second check uses a point a quarter of the way along the segment. This shows the
        // line, not just one pixel, lies on the placed segment.
        EXPECT_TRUE(HasColorAround(image, Project(c.WorldA + (c.WorldB - c.WorldA) * 0.25f), magenta));
        // Where the unturned path would be, nothing of it (unless it was not turned).
        const QVector3D unturned = (c.PathA + c.PathB) / 2;
        // The check is skipped when the unturned midpoint lies within 5 units of the placed one.
        // Among these rows, that happens exactly for the trivial and head cases, where the path is
        // not turned.
        if ((unturned - mid).length() > 5) {
            EXPECT_FALSE(HasColorAround(image, Project(unturned), magenta)) << "not where it was";
        }
    }
}

} // namespace
