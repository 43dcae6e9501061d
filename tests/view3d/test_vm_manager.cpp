/*
 * Checks the virtual-machine manager, which builds machine sections under a root object of a GL
 * scene. It loads and saves them as a versioned XML model that names STL meshes, and edits the
 * parts they hold. The `VMManager` fixture writes small STL files into a temporary folder, links a
 * manager to a view that counts batches and zooms, and counts structure changes and picks. The
 * cases cover the XML round trip and its defaults, rejected files, parts left out for missing or
 * non-finite meshes, part edits, transparency, visibility, the picked part's box, kinematics
 * offsets and edge search. Further cases cover loads run beside the main thread, which the next
 * operation either drops or takes first, and their stopping at the next step.
 */
#include "osGLScene.h"
#include "osIGLScene.h"
#include "osVMManager.h"
#include "osXMLMemento.h"
#include "ZcSTLFixture.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <limits>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>

namespace {

using zc_test::Box;
using zc_test::TTriangle;

// Counts the batches and zooms the manager asks of the view.
class TCountingScene : public IGLScene {
public:
    void AdjustNearPlaneBias() override {}
    void BeginUpdate() override { ++Begins; }
    void EndUpdate() override { ++Ends; }
    void SetToolPath(std::unique_ptr<TToolPathLines>) override {}
    void ZoomToFit(TGLZoomMode Mode) override { Zooms.push_back(Mode); }

    int Begins = 0;
    int Ends = 0;
    std::vector<TGLZoomMode> Zooms;
};

// A linked manager over a fixture folder of small STL meshes written by the test:
// "box.stl" (a box from (-1, 0, 2) to (3, 4, 5)), "wedge.stl" (two triangles),
// "other.stl" (a unit box) and "broken.stl" (no STL).
class VMManager : public testing::Test {
protected:
    // The meshes are written before linking; linking builds the section objects under `Root`, and
    // `LinkScene` is asserted to succeed.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(zc_test::WriteFile(Path("box.stl"), zc_test::BinarySTL(Box({-1, 0, 2}, {3, 4, 5}))));
        ASSERT_TRUE(zc_test::WriteFile(
            Path("wedge.stl"),
            zc_test::ASCIISTL({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}})));
        ASSERT_TRUE(zc_test::WriteFile(Path("other.stl"), zc_test::BinarySTL(Box({0, 0, 0}, {1, 1, 1}))));
        ASSERT_TRUE(zc_test::WriteFile(Path("broken.stl"), QByteArray("not a mesh at all")));
        // The name "MachineRoot" is what the first case expects as the parent of the four
        // axis-level sections.
        Root = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("MachineRoot"));
        ASSERT_TRUE(VM.LinkScene(&View, Root));
        // The callbacks are set after linking, so `Changes` and `Picks` count only what the cases
        // do.
        VM.OnChangedStructure = [this](TVMManager*) { ++Changes; };
        VM.OnPickedPartChange = [this](TVMManager*, const QUuid& UID) { Picks.push_back(UID); };
    }
    // Unlinking frees the section objects while `Scene`, declared before the manager, still
    // exists.
    void TearDown() override { VM.LinkScene(nullptr, nullptr); }

    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    bool WriteVM(const QByteArray& Xml) const { return zc_test::WriteFile(Path("vm.xml"), Xml); }
    // The one part of a section, as listed.
    TMachinePartInfo Part(TMachinePartType Type, int Index = 0) {
        return VM.MachinePartsList().GetParts(Type, Index);
    }
    // Counts over the `MachineSectionCount` part types that `MachinePartType(s)` gives; the roots
    // have their own types from `MachineRootType(s)` and are not counted.
    int TotalParts() {
        int n = 0;
        for (int s = 0; s < MachineSectionCount; ++s)
            n += VM.MachinePartsList().GetCount(MachinePartType(s));
        return n;
    }
    // Adds a part and answers its record.
    TMachinePartInfo Add(TMachinePartType Type, const char* File) {
        EXPECT_TRUE(VM.PartAdd(Type, Path(File)));
        return Part(Type, VM.MachinePartsList().GetCount(Type) - 1);
    }

    QTemporaryDir Dir;
    TGLScene Scene;
    TGLDummyCube* Root = nullptr;
    TCountingScene View;
    TVMManager VM;
    int Changes = 0;
    std::vector<QUuid> Picks;
};

TEST_F(VMManager, LinkBuildsTheSectionsUnderTheMachineRoot) {
    // clang-format off
    const struct { int Section; const char* Object; const char* Parent; } cases[] = {
        {0, "MachineF", "MachineRoot"}, {1, "MachineX", "MachineRoot"}, {2, "MachineY", "MachineRoot"},
        {3, "MachineZ", "MachineRoot"}, {4, "MachineM", "MachineMRoot"}, {5, "MachineS", "MachineM"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Object);
        TGLDummyCube* parts = VM.SectionParts(c.Section);
        ASSERT_NE(parts, nullptr);
        EXPECT_EQ(parts->Name(), QString::fromLatin1(c.Object) + "Parts");
        EXPECT_EQ(parts->Parent()->Name(), QString::fromLatin1(c.Object));
        EXPECT_EQ(parts->Parent()->Parent()->Name(), QString::fromLatin1(c.Parent));
        // The single child is the section's pick box: a red segment line object, empty until a
        // part is picked.
        ASSERT_EQ(parts->ChildCount(), 1);
        TGLLines* box = VM.SectionBox(c.Section);
        EXPECT_EQ(parts->Child(0), box);
        EXPECT_EQ(box->Mode(), lmSegments);
        EXPECT_EQ(box->LineColor(), (TGLColor{1, 0, 0, 1}));
        EXPECT_EQ(box->NodeCount(), 0u);
    }
    EXPECT_EQ(VM.MachineMRoot()->Parent(), Root);
    EXPECT_FALSE(VM.MachineAvailable());
    // The root's five children are the objects of sections 0 to 3 and MachineMRoot.
    EXPECT_TRUE(VM.LinkScene(&View, Root)) << "the same pair again changes nothing";
    EXPECT_EQ(Root->ChildCount(), 5);
    EXPECT_FALSE(VM.LinkScene(nullptr, Root));
    EXPECT_EQ(Root->ChildCount(), 0) << "unlinking frees the section objects";
    EXPECT_EQ(VM.MachineX(), nullptr);
    EXPECT_EQ(View.Begins, View.Ends);
}

TEST_F(VMManager, SavedModelReadsBackWithEveryField) {
    TMachinePartInfo fixed = Add(mptp_Fixed, "box.stl");
    // Quotes, angle brackets, an ampersand and a non-ASCII letter test the escaping and the UTF-8
    // encoding of the saved text.
    fixed.Name = QStringLiteral("Bed \"main\" <1> & ä");
    fixed.X = 1.25;
    fixed.Y = -2.5;
    fixed.Z = 1e-3;
    // The colour is saved as "0C0B0A", red then green then blue, and the low byte of `Color` is
    // red.
    fixed.Color = 0x0A0B0C; // red 0C, green 0B, blue 0A
    fixed.Scale = 1.1f;
    fixed.Visible = false;
    fixed.EdgesAngle = 40.5f;
    fixed.EdgesVisible = true;
    ASSERT_TRUE(VM.PartModify(fixed));
    Add(mptp_Slave, "wedge.stl");
    Add(mptp_Slave, "other.stl");
    TMachinePartInfo yRoot = *VM.MachinePartsList().AxisYRoot();
    yRoot.X = 100;
    yRoot.Z = -7.75;
    // Saved as slave_of="yz" with direction="-1" for backward, as the text check below expects.
    yRoot.SlaveOf = AxisSlaveBit(axsl_Y) | AxisSlaveBit(axsl_Z);
    yRoot.Direction = axdr_bw;
    ASSERT_TRUE(VM.PartModify(yRoot));
    TMachinePartInfo masterRoot = *VM.MachinePartsList().MasterRoot();
    masterRoot.SlaveOf = AxisSlaveBit(axsl_X);
    masterRoot.Y = 3;
    ASSERT_TRUE(VM.PartModify(masterRoot));
    ASSERT_TRUE(VM.Modified());

    ASSERT_TRUE(VM.SaveMachine(Path("vm.xml")));
    EXPECT_FALSE(VM.Modified());
    QFile file(Path("vm.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("<virtual_machine version=\"1\">"));
    EXPECT_TRUE(text.contains("file=\"box.stl\"")) << "the file name only, never the folder";
    EXPECT_TRUE(text.contains("color=\"0C0B0A\""));
    EXPECT_TRUE(text.contains("scale=\"1.1\""));
    EXPECT_TRUE(text.contains("<axis_y slave_of=\"yz\" direction=\"-1\" x=\"100\" y=\"0\" z=\"-7.75\""))
        << text.toStdString();
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"box.stl", "broken.stl", "other.stl", "vm.xml", "wedge.stl"}))
        << "no temporary file left beside it";

    TGLScene scene2;
    TCountingScene view2;
    TVMManager loaded;
    // A separate manager and scene read the file, so the comparison is against a fresh load and
    // not against shared objects.
    ASSERT_TRUE(loaded.LinkScene(&view2, scene2.Objects()->AddNewChild<TGLDummyCube>()));
    ASSERT_TRUE(loaded.LoadMachine(Path("vm.xml")));
    EXPECT_FALSE(loaded.Modified()) << "loading never marks the model changed";
    EXPECT_TRUE(loaded.MachineAvailable());
    TMachinePartsList& list = loaded.MachinePartsList();
    for (int s = 0; s < MachineSectionCount; ++s) {
        SCOPED_TRACE(s);
        const TMachinePartType type = MachinePartType(s);
        ASSERT_EQ(list.GetCount(type), VM.MachinePartsList().GetCount(type));
        for (int i = 0; i < list.GetCount(type); ++i) {
            const TMachinePartInfo a = VM.MachinePartsList().GetParts(type, i), b = list.GetParts(type, i);
            EXPECT_EQ(b.FileName, a.FileName);
            EXPECT_EQ(b.Name, a.Name);
            EXPECT_EQ(b.X, a.X);
            EXPECT_EQ(b.Y, a.Y);
            EXPECT_EQ(b.Z, a.Z);
            EXPECT_EQ(b.Color, a.Color);
            EXPECT_EQ(b.Scale, a.Scale);
            EXPECT_EQ(b.Visible, a.Visible);
            EXPECT_EQ(b.EdgesAngle, a.EdgesAngle);
            EXPECT_EQ(b.EdgesVisible, a.EdgesVisible);
            ASSERT_NE(b.Mesh, nullptr);
            EXPECT_EQ(b.Mesh->Parent(), loaded.SectionParts(s));
            EXPECT_EQ(b.Mesh->Visible(), a.Visible);
            EXPECT_EQ(b.Mesh->Scale(), QVector3D(a.Scale, a.Scale, a.Scale));
        }
        const TMachinePartInfo a = VM.MachinePartsList().GetParts(MachineRootType(s), 0);
        const TMachinePartInfo b = list.GetParts(MachineRootType(s), 0);
        EXPECT_EQ(b.X, a.X);
        EXPECT_EQ(b.Y, a.Y);
        EXPECT_EQ(b.Z, a.Z);
        // An axis section always follows its own axis once read.
        const TAxisSlaveOf own = s >= 1 && s <= 3 ? AxisSlaveBit(TAxisSlave(s - 1)) : 0;
        EXPECT_EQ(b.SlaveOf, a.SlaveOf | own);
        EXPECT_EQ(b.Direction, a.Direction);
        // A section's position is the offset of its root, in float.
        EXPECT_EQ(loaded.SectionParts(s)->Position(), QVector3D(float(a.X), float(a.Y), float(a.Z)));
    }
    EXPECT_EQ(loaded.AxisYDirection(), axdr_bw);
    EXPECT_EQ(loaded.AxisMSlaveOf(), AxisSlaveBit(axsl_X));
    const TMachinePartInfo bed = list.GetParts(mptp_Fixed, 0);
    // `EdgesVisible` saved as true makes the loaded mesh search for edges.
    EXPECT_GT(bed.Mesh->EdgesCount(), 0) << "edges shown after loading";
    loaded.LinkScene(nullptr, nullptr);
}

TEST_F(VMManager, APartWithoutNameTakesItsFileNameAndDefaults) {
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<virtual_machine version=\"1\">"
                        "<fixed><part file=\"wedge.stl\"/></fixed>"
                        "<axis_z><part file=\"box.stl\" color=\"zz\"/></axis_z></virtual_machine>"));
    ASSERT_TRUE(VM.LoadMachine(Path("vm.xml")));
    const TMachinePartInfo p = Part(mptp_Fixed);
    // A part without a name takes the base name of its file, and `FileName` becomes the path
    // inside the model's folder.
    EXPECT_EQ(p.Name, "wedge");
    EXPECT_EQ(p.FileName, Path("wedge.stl"));
    EXPECT_EQ(p.Color, 0x800000) << "a missing colour reads as 00000080";
    EXPECT_EQ(p.Scale, 1);
    EXPECT_TRUE(p.Visible);
    EXPECT_EQ(p.EdgesAngle, 25);
    EXPECT_FALSE(p.EdgesVisible);
    // A colour that is no number gives 0x000080, which is not the 0x800000 of a missing colour.
    EXPECT_EQ(Part(mptp_AxisZ).Color, 0x000080) << "a colour that is no number";
    // The Z root had no slave_of attribute and still follows Z.
    EXPECT_EQ(VM.MachinePartsList().AxisZRoot()->SlaveOf, AxisSlaveBit(axsl_Z));
}

// A wrong version, no version, another root element, broken XML and a missing file are all
// refused. Each of them also empties a model loaded before: no parts, the root hidden, unmodified,
// and `InternalStates` at 0.
TEST_F(VMManager, AFileThatIsNoModelLeavesItEmpty) {
    struct TCase {
        const char* Name;
        QByteArray Xml; // empty: no file
    };
    const TCase cases[] = {
        {"version 2", "<?xml version=\"1.0\"?><virtual_machine version=\"2\"><fixed><part file=\"box.stl\"/>"
                      "</fixed></virtual_machine>"},
        {"no version", "<?xml version=\"1.0\"?><virtual_machine><fixed><part file=\"box.stl\"/></fixed>"
                       "</virtual_machine>"},
        {"another root",
         "<?xml version=\"1.0\"?><machine version=\"1\"><fixed><part file=\"box.stl\"/></fixed>"
         "</machine>"},
        {"not XML", "<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"},
        {"no file", QByteArray()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A model loaded before goes.
        ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                            "<part file=\"box.stl\"/></fixed></virtual_machine>"));
        ASSERT_TRUE(VM.LoadMachine(Path("vm.xml")));
        ASSERT_EQ(TotalParts(), 1);
        if (c.Xml.isEmpty())
            QFile::remove(Path("vm.xml"));
        else
            ASSERT_TRUE(WriteVM(c.Xml));
        EXPECT_FALSE(VM.LoadMachine(Path("vm.xml")));
        EXPECT_EQ(TotalParts(), 0);
        EXPECT_FALSE(VM.MachineAvailable());
        EXPECT_FALSE(Root->Visible());
        // That child is the section's pick box, made when the manager was linked.
        EXPECT_EQ(VM.MachineFParts()->ChildCount(), 1) << "only the box is left";
        EXPECT_FALSE(VM.Modified());
        EXPECT_EQ(VM.InternalStates(), 0);
    }
}

// A missing file, a part without a file attribute and a file that is no STL are left out, while
// the other parts load; the X part alone is enough for a machine.
TEST_F(VMManager, MissingMeshesAreLeftOutAndTheRestLoads) {
    ASSERT_TRUE(
        WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                "<part file=\"gone.stl\" name=\"gone\"/><part name=\"no file\"/>"
                "<part file=\"box.stl\" name=\"kept\"/><part file=\"broken.stl\" name=\"broken\"/>"
                "</fixed><axis_x><part file=\"wedge.stl\" name=\"x part\"/></axis_x></virtual_machine>"));
    ASSERT_TRUE(VM.LoadMachine(Path("vm.xml")));
    ASSERT_EQ(VM.MachinePartsList().GetCount(mptp_Fixed), 1);
    EXPECT_EQ(Part(mptp_Fixed).Name, "kept");
    EXPECT_EQ(Part(mptp_AxisX).Name, "x part");
    EXPECT_EQ(VM.MachineFParts()->ChildCount(), 2) << "the box and the kept mesh, nothing of the broken one";
    EXPECT_TRUE(VM.MachineAvailable());
    EXPECT_TRUE(Root->Visible());
    EXPECT_FALSE(VM.MachineYParts()->Visible()) << "a section without parts is hidden";
    EXPECT_TRUE(VM.MachineXParts()->Visible());
}

// One coordinate that is no number would wreck the bounds of the whole view: the part is
// left out, named once with its reason, and the rest of the machine is shown.
TEST_F(VMManager, APartWithANonFiniteCoordinateIsLeftOutAndNamed) {
    std::vector<zc_test::TTriangle> bad = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                           {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}};
    bad[1].B.setZ(std::numeric_limits<float>::infinity());
    ASSERT_TRUE(zc_test::WriteFile(Path("inf.stl"), zc_test::BinarySTL(bad)));
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                        "<part file=\"box.stl\" name=\"table\"/><part file=\"inf.stl\" name=\"cover\"/>"
                        "</fixed></virtual_machine>"));
    ASSERT_TRUE(VM.LoadMachine(Path("vm.xml")));
    ASSERT_EQ(VM.MachinePartsList().GetCount(mptp_Fixed), 1);
    EXPECT_EQ(Part(mptp_Fixed).Name, "table");
    // The fixture's second triangle, `bad[1]`, is named "triangle 2", so the reason counts
    // triangles from 1.
    ASSERT_EQ(VM.SkippedParts().size(), 1);
    const QString skipped = VM.SkippedParts().front();
    EXPECT_TRUE(skipped.startsWith(QStringLiteral("cover (") + Path("inf.stl"))) << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("triangle 2 has a coordinate that is not a finite number")))
        << skipped.toStdString();
    EXPECT_TRUE(VM.MachineAvailable());

    // A load with nothing left out empties the list of the previous load.
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                        "<part file=\"box.stl\" name=\"table\"/></fixed></virtual_machine>"));
    ASSERT_TRUE(VM.LoadMachine(Path("vm.xml")));
    EXPECT_TRUE(VM.SkippedParts().isEmpty());
}

// The model scripts/run installs for a new machine: every part and its mesh load.
TEST_F(VMManager, TheDemoMachineModelLoadsWhole) {
    // `ZC_DEMO_VM_DIR` is supplied by the build as the folder of the demo model.
    ASSERT_TRUE(VM.LoadMachine(QStringLiteral(ZC_DEMO_VM_DIR "/vm.xml")));
    EXPECT_TRUE(VM.MachineAvailable());
    EXPECT_EQ(TotalParts(), 4);
    EXPECT_EQ(VM.MachinePartsList().GetCount(mptp_Fixed), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Part(mptp_Fixed, i).Mesh, nullptr) << "part " << i << " has its mesh";
    EXPECT_EQ(Part(mptp_Fixed, 1).Name, QStringLiteral("Table"));
}

// Letters in slave_of are read case-insensitively, and other characters are skipped, so "a y, b x"
// gives X | Y. An axis root always adds its own bit, and the master root adds none. Only direction
// -1 means backward: "-2", "back" and "1" all read as forward, and the master ignores direction.
TEST_F(VMManager, SlaveOfAndDirectionAreReadAsTheyWereMeant) {
    const TAxisSlaveOf X = AxisSlaveBit(axsl_X), Y = AxisSlaveBit(axsl_Y), Z = AxisSlaveBit(axsl_Z);
    struct TCase {
        const char* Section;
        const char* Attributes;
        int Index; // root 1 .. 4
        TAxisSlaveOf SlaveOf;
        TAxisDirection Direction;
    };
    // clang-format off
    const TCase cases[] = {
        {"axis_y", "slave_of=\"zx\"",                      2, TAxisSlaveOf(X | Y | Z), axdr_fw},
        {"axis_x", "",                                     1, X,                       axdr_fw},
        {"axis_x", "slave_of=\"\" direction=\"-1\"",       1, X,                       axdr_bw},
        {"axis_z", "slave_of=\"Y\" direction=\"1\"",       3, TAxisSlaveOf(Y | Z),     axdr_fw},
        {"axis_z", "direction=\"-2\"",                     3, Z,                       axdr_fw},
        {"axis_y", "direction=\"back\"",                   2, Y,                       axdr_fw},
        {"master", "slave_of=\"a y, b x\"",                4, TAxisSlaveOf(X | Y),     axdr_fw},
        {"master", "",                                     4, 0,                       axdr_fw},
        {"master", "direction=\"-1\"",                     4, 0,                       axdr_fw}, // no direction here
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Section << " " << c.Attributes);
        // The section is a self-closing root element with the case's attributes and x="1.5", so it
        // carries no parts.
        ASSERT_TRUE(WriteVM(QByteArray("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><") +
                            c.Section + " " + c.Attributes + " x=\"1.5\"/></virtual_machine>"));
        ASSERT_TRUE(VM.LoadMachine(Path("vm.xml")));
        const TMachinePartInfo& root = *VM.MachinePartsList().Root(c.Index);
        EXPECT_EQ(root.SlaveOf, c.SlaveOf);
        EXPECT_EQ(root.Direction, c.Direction);
        EXPECT_EQ(root.X, 1.5);
        EXPECT_FALSE(VM.MachineAvailable()) << "roots alone are no machine";
    }
}

TEST_F(VMManager, PartOperationsFollowTheirRules) {
    // Roots are no parts: neither added nor deleted.
    EXPECT_FALSE(VM.PartAdd(mptp_AxisXRoot, Path("box.stl")));
    EXPECT_FALSE(VM.PartAdd(mptp_Undefined, Path("box.stl")));
    EXPECT_FALSE(VM.PartAdd(mptp_Fixed, Path("broken.stl")));
    EXPECT_FALSE(VM.Modified());
    EXPECT_FALSE(VM.PartDelete(VM.MachinePartsList().AxisXRoot()->PartUID));

    // The first part makes the machine fully opaque and visible.
    VM.SetMachineTransparency(30);
    const TMachinePartInfo x = Add(mptp_AxisX, "box.stl");
    EXPECT_EQ(VM.MachineTransparency(), 100);
    EXPECT_TRUE(VM.MachineVisible());
    EXPECT_EQ(x.Mesh->Material().BlendingMode, bmOpaque);
    EXPECT_TRUE(VM.Modified());
    EXPECT_EQ(x.Name, "box");

    // PartModify copies only what the record's type allows.
    TMachinePartInfo rootEdit = *VM.MachinePartsList().AxisXRoot();
    const TMachinePartInfo rootBefore = rootEdit;
    rootEdit.Name = QStringLiteral("renamed root");
    rootEdit.Color = 0x123456;
    rootEdit.X = 9;
    rootEdit.Direction = axdr_bw;
    ASSERT_TRUE(VM.PartModify(rootEdit));
    const TMachinePartInfo& rootAfter = *VM.MachinePartsList().AxisXRoot();
    EXPECT_EQ(rootAfter.Name, rootBefore.Name);
    EXPECT_EQ(rootAfter.Color, rootBefore.Color);
    EXPECT_EQ(rootAfter.X, 9);
    EXPECT_EQ(rootAfter.Direction, axdr_bw);
    // The X root's offset moves the X section's parts object.
    EXPECT_EQ(VM.MachineXParts()->Position(), QVector3D(9, 0, 0));

    // On a part, `PartModify` takes the colour and the position but resets slave_of and direction;
    // colour 0x0000FF has red in its low byte and gives the diffuse (1,0,0,1).
    TMachinePartInfo partEdit = x;
    partEdit.SlaveOf = AxisSlaveBit(axsl_Z);
    partEdit.Direction = axdr_bw;
    partEdit.Color = 0x0000FF;
    partEdit.Y = -4;
    ASSERT_TRUE(VM.PartModify(partEdit));
    const TMachinePartInfo partAfter = Part(mptp_AxisX);
    EXPECT_EQ(partAfter.SlaveOf, 0);
    EXPECT_EQ(partAfter.Direction, axdr_fw);
    EXPECT_EQ(partAfter.Color, 0x0000FF);
    EXPECT_EQ(x.Mesh->Material().FrontProperties.Diffuse, (TGLColor{1, 0, 0, 1}));
    EXPECT_EQ(x.Mesh->Position(), QVector3D(0, -4, 0));

    // Saved, then an unchanged record modifies nothing.
    ASSERT_TRUE(VM.SaveMachine(Path("vm.xml")));
    // After the save, a record equal to the stored one changes nothing, so `Modified` stays false;
    // a record with an unknown identifier is refused.
    ASSERT_TRUE(VM.PartModify(partAfter));
    EXPECT_FALSE(VM.Modified());
    TMachinePartInfo unknown = partAfter;
    unknown.PartUID = QUuid::createUuid();
    EXPECT_FALSE(VM.PartModify(unknown));

    // A move to the own section fails; a move gives a new identifier in the new section.
    EXPECT_FALSE(VM.PartMoveTo(mptp_AxisX, x.PartUID));
    // A root type names its own section: AxisXRoot is the part's own section and fails, while
    // MasterRoot moves the part into the master section.
    EXPECT_FALSE(VM.PartMoveTo(mptp_AxisXRoot, x.PartUID));
    EXPECT_FALSE(VM.PartMoveTo(mptp_Undefined, x.PartUID));
    EXPECT_FALSE(VM.Modified());
    ASSERT_TRUE(VM.PartMoveTo(mptp_MasterRoot, x.PartUID));
    EXPECT_TRUE(VM.Modified());
    EXPECT_EQ(VM.MachinePartsList().GetCount(mptp_AxisX), 0);
    ASSERT_EQ(VM.MachinePartsList().GetCount(mptp_Master), 1);
    const TMachinePartInfo moved = Part(mptp_Master);
    EXPECT_NE(moved.PartUID, x.PartUID);
    EXPECT_EQ(moved.Name, partAfter.Name);
    EXPECT_EQ(moved.Color, 0x0000FF);
    EXPECT_EQ(moved.Mesh->Parent(), VM.MachineMParts());
    EXPECT_EQ(VM.MachineXParts()->ChildCount(), 1);
    // The X section's only child is now its pick box, and a section without parts is hidden.
    EXPECT_FALSE(VM.MachineXParts()->Visible());

    // Deleting the last part leaves no machine.
    ASSERT_TRUE(VM.PartDelete(moved.PartUID));
    EXPECT_FALSE(VM.MachineAvailable());
    EXPECT_FALSE(VM.MachineVisible());
    EXPECT_EQ(VM.MachineMParts()->ChildCount(), 1);
    // The part is gone, so a second delete fails.
    EXPECT_FALSE(VM.PartDelete(moved.PartUID));
    EXPECT_EQ(View.Begins, View.Ends) << "every batch closed";
}

// `Changes` rises once per operation. Operations inside an outer `BeginUpdate` report once, at the
// matching `EndUpdate`, and an unmatched `EndUpdate` does nothing. `ZoomToFit` asks the view for
// `glzm_ISO_1`.
TEST_F(VMManager, EveryOperationChangesTheStructureOnce) {
    Changes = 0;
    const TMachinePartInfo p = Add(mptp_Fixed, "box.stl");
    EXPECT_EQ(Changes, 1);
    TMachinePartInfo edit = p;
    edit.EdgesVisible = true;
    ASSERT_TRUE(VM.PartModify(edit));
    EXPECT_EQ(Changes, 2);
    VM.BeginUpdate();
    ASSERT_TRUE(VM.PartAdd(mptp_Fixed, Path("wedge.stl")));
    ASSERT_TRUE(VM.PartDelete(p.PartUID));
    EXPECT_EQ(Changes, 2) << "inside an outer batch";
    VM.EndUpdate();
    EXPECT_EQ(Changes, 3);
    VM.EndUpdate(); // unmatched: nothing
    EXPECT_EQ(Changes, 3);
    EXPECT_EQ(View.Begins, View.Ends);
    VM.ZoomToFit();
    EXPECT_EQ(View.Zooms, (std::vector<TGLZoomMode>{glzm_ISO_1}));
}

// The stored value is clamped to 0..100 (-5 gives 0 and 150 gives 100), and the diffuse alpha on
// both faces is the value / 100. The edge alpha is value / 10 capped at 1: 5 gives 0.5, while 10
// and 50 give 1. Blending is opaque only at 100.
TEST_F(VMManager, TransparencyReachesEdgesAndMaterials) {
    TMachinePartInfo p = Add(mptp_Fixed, "box.stl");
    p.EdgesVisible = true;
    ASSERT_TRUE(VM.PartModify(p));
    ASSERT_GT(p.Mesh->EdgesCount(), 0);
    struct TCase {
        int Set, Stored;
        float EdgesAlpha, DiffuseAlpha;
        TGLBlendingMode Blending;
    };
    // clang-format off
    const TCase cases[] = {
        {5,    5,   0.5f, 0.05f, bmTransparency},
        {10,   10,  1.0f, 0.1f,  bmTransparency},
        {50,   50,  1.0f, 0.5f,  bmTransparency},
        {0,    0,   0.0f, 0.0f,  bmTransparency},
        {100,  100, 1.0f, 1.0f,  bmOpaque},
        {-5,   0,   0.0f, 0.0f,  bmTransparency},
        {150,  100, 1.0f, 1.0f,  bmOpaque},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Set);
        VM.SetMachineTransparency(c.Set);
        EXPECT_EQ(VM.MachineTransparency(), c.Stored);
        EXPECT_FLOAT_EQ(p.Mesh->EdgesAlpha(), c.EdgesAlpha);
        const TGLMaterial& m = p.Mesh->Material();
        EXPECT_EQ(m.BlendingMode, c.Blending);
        EXPECT_FLOAT_EQ(m.FrontProperties.Diffuse.A, c.DiffuseAlpha);
        EXPECT_FLOAT_EQ(m.BackProperties.Diffuse.A, c.DiffuseAlpha);
    }
    // A part added later follows the machine's transparency.
    VM.SetMachineTransparency(40);
    const TMachinePartInfo later = Add(mptp_AxisY, "wedge.stl");
    // A new part takes the machine's transparency, 40 / 100 = 0.4.
    EXPECT_FLOAT_EQ(later.Mesh->Material().FrontProperties.Diffuse.A, 0.4f);
}

TEST_F(VMManager, PolygonModeAndVisibilityReachEveryPart) {
    // With no part yet, hiding the machine leaves `Root` as the view shows it.
    VM.SetMachineVisible(false);
    EXPECT_TRUE(Root->Visible()) << "no machine yet: the root is the view's";
    const TMachinePartInfo a = Add(mptp_Fixed, "box.stl"), b = Add(mptp_Slave, "wedge.stl");
    VM.SetPolygonMode(pmLines);
    EXPECT_EQ(a.Mesh->Material().PolygonMode, pmLines);
    EXPECT_EQ(b.Mesh->Material().PolygonMode, pmLines);
    // Line mode also turns face culling off.
    EXPECT_EQ(a.Mesh->Material().FaceCulling, fcNoCull);
    VM.SetMachineVisible(false);
    EXPECT_FALSE(VM.MachineVisible());
    EXPECT_FALSE(Root->Visible());
    VM.SetMachineVisible(true);
    EXPECT_TRUE(Root->Visible());
}

// Picking shows only the box of the part's section, which is section 2 (Y), placed at the part's
// position. The box has 24 nodes, 12 edges of two ends each, at the scaled extents: (-1,0,2) × 2 =
// (-2,0,4) and (3,4,5) × 2 = (6,8,10). Picking the same part again reports nothing. Picking an
// object that is no part unpicks, reports an empty identifier and hides every box.
TEST_F(VMManager, PickedScaledPartIsBoxedInItsSection) {
    TMachinePartInfo p = Add(mptp_AxisY, "box.stl");
    Add(mptp_Fixed, "other.stl");
    p.Scale = 2;
    p.X = 10;
    p.Y = 20;
    p.Z = 30;
    ASSERT_TRUE(VM.PartModify(p));
    VM.SetPickedPart(p.Mesh);
    EXPECT_EQ(VM.PickedPart(), p.Mesh);
    EXPECT_EQ(Picks, (std::vector<QUuid>{p.PartUID}));
    for (int s = 0; s < MachineSectionCount; ++s)
        EXPECT_EQ(VM.SectionBox(s)->Visible(), s == 2) << s;
    TGLLines* box = VM.SectionBox(2);
    EXPECT_EQ(box->Position(), QVector3D(10, 20, 30));
    ASSERT_EQ(box->NodeCount(), 24u);
    QVector3D lo, hi;
    ASSERT_TRUE(box->NodesExtents(lo, hi));
    EXPECT_EQ(lo, QVector3D(-2, 0, 4)); // the mesh's box (-1, 0, 2) .. (3, 4, 5) twice
    EXPECT_EQ(hi, QVector3D(6, 8, 10));
    // Each of the twelve segments runs along one axis.
    for (size_t i = 0; i < 24; i += 2) {
        const TCNCLinesNode &a = box->Node(i), &b = box->Node(i + 1);
        EXPECT_EQ((a.X != b.X) + (a.Y != b.Y) + (a.Z != b.Z), 1) << i;
    }
    VM.SetPickedPart(p.Mesh);
    EXPECT_EQ(Picks.size(), 1u) << "the same pick again changes nothing";
    VM.SetPickedPart(Root); // not a part
    EXPECT_EQ(VM.PickedPart(), nullptr);
    EXPECT_EQ(Picks.back(), QUuid());
    for (int s = 0; s < MachineSectionCount; ++s)
        EXPECT_FALSE(VM.SectionBox(s)->Visible()) << s;
}

TEST_F(VMManager, ClearThenAddShowsTheNewPartsBox) {
    Add(mptp_Fixed, "box.stl");
    ASSERT_TRUE(VM.SaveMachine(Path("vm.xml")));
    // Clearing marks the model changed, since a saved model now differs from it, and hides the
    // root.
    VM.ClearMachine();
    EXPECT_TRUE(VM.Modified());
    EXPECT_EQ(TotalParts(), 0);
    EXPECT_FALSE(Root->Visible());
    const TMachinePartInfo p = Add(mptp_AxisZ, "wedge.stl");
    VM.SetPickedPart(p.Mesh);
    // Section 3 is Z, and its box is filled for the new part.
    EXPECT_TRUE(VM.SectionBox(3)->Visible());
    EXPECT_EQ(VM.SectionBox(3)->NodeCount(), 24u);
    ASSERT_TRUE(VM.PartDelete(p.PartUID));
    EXPECT_EQ(VM.PickedPart(), nullptr) << "a deleted part is no longer picked";
    EXPECT_EQ(Picks.back(), QUuid());
}

TEST_F(VMManager, MasterAndSlaveMeshesFollowTheKinematicsOffsets) {
    Add(mptp_Master, "box.stl");
    Add(mptp_Slave, "wedge.stl");
    Add(mptp_AxisX, "other.stl");
    for (TMachinePartType type : {mptp_Master, mptp_Slave, mptp_AxisX}) {
        TMachinePartInfo p = Part(type);
        p.X = 100;
        p.Y = 200;
        p.Z = 300;
        ASSERT_TRUE(VM.PartModify(p));
    }
    struct TCase {
        TGLSceneKinematicsModel Model;
        QVector3D Master, Slave;
    };
    // D = (1, 2, 3), H = (10, 20, 30), J = (0.5, 0.25, 0.125)
    // clang-format off
    const TCase cases[] = {
        {gskm_Trivial,            {100, 200, 300},              {100, 200, 300}},
        {gskm_RotaryTableAC,      {99, 198, 297},               {100, 200, 300}},
        {gskm_RotaryTableBC,      {99, 198, 297},               {100, 200, 300}},
        {gskm_TiltingHeadCA,      {89.5f, 179.75f, 269.875f},   {99.5f, 199.75f, 299.875f}},
        {gskm_TiltingHeadAB,      {89.5f, 179.75f, 269.875f},   {99.5f, 199.75f, 299.875f}},
        {gskm_IndependentRotAxes, {100, 200, 300},              {100, 200, 300}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Model));
        TGLSceneKinematicsInfo k;
        k.Model = c.Model;
        k.D = QVector4D(1, 2, 3, 0);
        k.H = QVector4D(10, 20, 30, 0);
        k.J = QVector4D(0.5f, 0.25f, 0.125f, 0);
        VM.SetKinematicsInfo(k);
        EXPECT_EQ(Part(mptp_Master).Mesh->Position(), c.Master);
        EXPECT_EQ(Part(mptp_Slave).Mesh->Position(), c.Slave);
        EXPECT_EQ(Part(mptp_AxisX).Mesh->Position(), QVector3D(100, 200, 300));
    }
}

// The two mends: a mesh file that no longer loads never costs a part.
TEST_F(VMManager, AMoveWhoseMeshIsGoneKeepsThePart) {
    ASSERT_TRUE(zc_test::WriteFile(Path("temp.stl"), zc_test::BinarySTL(Box({0, 0, 0}, {2, 2, 2}))));
    const TMachinePartInfo p = Add(mptp_AxisX, "temp.stl");
    ASSERT_TRUE(VM.SaveMachine(Path("vm.xml")));
    // With the mesh file removed, the move fails and the part stays as it was: same identifier,
    // same mesh, same parent, the model unmodified and nothing added to the target section.
    ASSERT_TRUE(QFile::remove(Path("temp.stl")));
    EXPECT_FALSE(VM.PartMoveTo(mptp_AxisY, p.PartUID));
    ASSERT_EQ(VM.MachinePartsList().GetCount(mptp_AxisX), 1);
    EXPECT_EQ(VM.MachinePartsList().GetCount(mptp_AxisY), 0);
    const TMachinePartInfo kept = Part(mptp_AxisX);
    EXPECT_EQ(kept.PartUID, p.PartUID);
    EXPECT_EQ(kept.Mesh, p.Mesh);
    EXPECT_EQ(p.Mesh->Parent(), VM.MachineXParts());
    EXPECT_EQ(VM.MachineYParts()->ChildCount(), 1) << "no mesh left behind in the target";
    EXPECT_FALSE(VM.Modified());
    EXPECT_TRUE(VM.MachineAvailable());
}

TEST_F(VMManager, ABadReplacementKeepsTheOldNameAndTheNextSaveWritesIt) {
    const TMachinePartInfo p = Add(mptp_Fixed, "box.stl");
    VM.SetPickedPart(p.Mesh);
    ASSERT_TRUE(VM.SaveMachine(Path("vm.xml")));
    const size_t vertices = p.Mesh->MeshObjects().front().Vertices.size();
    // A file that is no STL and a missing file are both refused, leaving the file name, the mesh
    // object and its vertices unchanged, and the model unmodified.
    for (const char* bad : {"broken.stl", "missing.stl"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(VM.PartReplaceMesh(p.PartUID, Path(bad)));
        const TMachinePartInfo after = Part(mptp_Fixed);
        EXPECT_EQ(after.FileName, Path("box.stl"));
        EXPECT_EQ(after.Mesh, p.Mesh);
        ASSERT_EQ(after.Mesh->MeshObjects().size(), 1u);
        EXPECT_EQ(after.Mesh->MeshObjects().front().Vertices.size(), vertices);
        EXPECT_FALSE(VM.Modified());
    }
    // The next save still writes "box.stl", as the reload shows.
    ASSERT_TRUE(VM.SaveMachine(Path("vm2.xml")));
    TVMManager reloaded;
    TGLScene scene2;
    TCountingScene view2;
    ASSERT_TRUE(reloaded.LinkScene(&view2, scene2.Objects()->AddNewChild<TGLDummyCube>()));
    ASSERT_TRUE(reloaded.LoadMachine(Path("vm2.xml")));
    ASSERT_EQ(reloaded.MachinePartsList().GetCount(mptp_Fixed), 1);
    EXPECT_EQ(reloaded.MachinePartsList().GetParts(mptp_Fixed, 0).FileName, Path("box.stl"));
    reloaded.LinkScene(nullptr, nullptr);

    // A good replacement takes the new file and moves the picked part's box with it.
    ASSERT_TRUE(VM.PartReplaceMesh(p.PartUID, Path("other.stl")));
    EXPECT_EQ(Part(mptp_Fixed).FileName, Path("other.stl"));
    EXPECT_TRUE(VM.Modified());
    EXPECT_EQ(VM.PickedPart(), p.Mesh);
    QVector3D lo, hi;
    ASSERT_TRUE(VM.SectionBox(0)->NodesExtents(lo, hi));
    EXPECT_EQ(hi, QVector3D(1, 1, 1));
}

// ADD and REPLACE check the chosen file by reading it; that mesh is handed over, so a
// part of millions of triangles is read once. A mesh without a triangle is none: the
// file is read.
TEST_F(VMManager, AMeshHandedOverIsTakenInsteadOfReadingTheFile) {
    const auto read = [&](const char* File) {
        TGLMeshObject mesh;
        EXPECT_TRUE(ReadSTLFile(Path(File), mesh));
        return mesh;
    };
    const size_t boxTriangles = read("box.stl").TriangleCount();
    const size_t wedgeTriangles = read("wedge.stl").TriangleCount();
    ASSERT_NE(boxTriangles, wedgeTriangles);
    const struct {
        const char* What;
        bool Given;
        size_t Triangles;
    } cases[] = {{"box given for the wedge's file", true, boxTriangles},
                 {"empty mesh given", false, wedgeTriangles}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A given mesh with triangles is used instead of the file, so the box's triangle count
        // appears under the wedge's file name; an empty mesh makes the file itself be read.
        TGLMeshObject mesh = c.Given ? read("box.stl") : TGLMeshObject();
        ASSERT_TRUE(VM.PartAdd(mptp_AxisX, Path("wedge.stl"), &mesh));
        const TMachinePartInfo added = Part(mptp_AxisX, VM.MachinePartsList().GetCount(mptp_AxisX) - 1);
        EXPECT_EQ(added.FileName, Path("wedge.stl"));
        EXPECT_EQ(added.Mesh->MeshObjects().front().TriangleCount(), c.Triangles);

        TGLMeshObject replacement = c.Given ? read("box.stl") : TGLMeshObject();
        const TMachinePartInfo fixed = Add(mptp_Fixed, "other.stl");
        ASSERT_TRUE(VM.PartReplaceMesh(fixed.PartUID, Path("wedge.stl"), &replacement));
        EXPECT_EQ(fixed.Mesh->MeshObjects().front().TriangleCount(), c.Triangles);
        ASSERT_TRUE(VM.PartDelete(fixed.PartUID));
    }
    // An empty mesh for a file that holds none is refused as the file is.
    ASSERT_TRUE(zc_test::WriteFile(Path("empty.stl"), zc_test::BinarySTL({})));
    TGLMeshObject none;
    const int before = TotalParts();
    // With an empty mesh given, the file is read and holds no triangle, so the add is refused and
    // no part is added.
    EXPECT_FALSE(VM.PartAdd(mptp_AxisY, Path("empty.stl"), &none));
    EXPECT_EQ(TotalParts(), before);
}

// The model read beside the main thread: emptied at once, filled (with the reasons of the
// parts left out) only when the main thread takes the result, as the same file loaded in
// place.
TEST_F(VMManager, ALoadBesideFillsTheModelWhenReadAsALoadInPlace) {
    // One part of this model is a file that is no STL, so the load beside has to report the same
    // left-out part as the load in place.
    ASSERT_TRUE(
        WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                "<part file=\"box.stl\" name=\"bed\" edges_visible=\"true\"/>"
                "<part file=\"broken.stl\" name=\"broken\"/></fixed>"
                "<axis_x x=\"5\"><part file=\"wedge.stl\" name=\"x part\"/></axis_x></virtual_machine>"));
    TGLScene scene2;
    TCountingScene view2;
    TVMManager inPlace;
    ASSERT_TRUE(inPlace.LinkScene(&view2, scene2.Objects()->AddNewChild<TGLDummyCube>()));
    // The load in place into a separate manager is the reference the load beside is compared with.
    ASSERT_TRUE(inPlace.LoadMachine(Path("vm.xml")));

    // An earlier part makes it visible that the old model goes as soon as the load beside starts.
    Add(mptp_Fixed, "other.stl");
    int done = 0;
    bool loaded = false;
    VM.LoadMachineBeside(Path("vm.xml"), [&](TVMManager* Sender, bool Ok) {
        EXPECT_EQ(Sender, &VM);
        ++done;
        loaded = Ok;
    });
    EXPECT_TRUE(VM.MachineLoading());
    EXPECT_EQ(TotalParts(), 0) << "the old model goes at once";
    EXPECT_EQ(done, 0) << "the result is taken from the event loop";
    // Waits, with a bound, for the callback; it is delivered through the event loop.
    ASSERT_TRUE(zctest::WaitUntil([&] { return done > 0; }, 20000));
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(VM.MachineLoading());
    EXPECT_EQ(VM.SkippedParts(), inPlace.SkippedParts());
    ASSERT_EQ(VM.SkippedParts().size(), 1);
    EXPECT_TRUE(VM.MachineAvailable());
    // No internal state is left over from the load beside.
    EXPECT_EQ(VM.InternalStates(), 0);
    for (int s = 0; s < MachineSectionCount; ++s) {
        SCOPED_TRACE(s);
        const TMachinePartType type = MachinePartType(s);
        ASSERT_EQ(VM.MachinePartsList().GetCount(type), inPlace.MachinePartsList().GetCount(type));
        for (int i = 0; i < VM.MachinePartsList().GetCount(type); ++i) {
            const TMachinePartInfo a = inPlace.MachinePartsList().GetParts(type, i), b = Part(type, i);
            EXPECT_EQ(b.Name, a.Name);
            ASSERT_NE(b.Mesh, nullptr);
            EXPECT_EQ(b.Mesh->Parent(), VM.SectionParts(s));
            EXPECT_EQ(b.Mesh->MeshObjects().front().TriangleCount(),
                      a.Mesh->MeshObjects().front().TriangleCount());
            EXPECT_EQ(b.Mesh->EdgesCount(), a.Mesh->EdgesCount());
        }
        EXPECT_EQ(VM.SectionParts(s)->Position(), inPlace.SectionParts(s)->Position());
    }
    EXPECT_GT(Part(mptp_Fixed).Mesh->EdgesCount(), 0);
    inPlace.LinkScene(nullptr, nullptr);
}

// At 25° the box's 90° folds count as edges: 12 edges, 24 nodes. At 95° they do not, so the box
// has none and the wedge keeps only its four borders, 8 nodes. The fourth part has edges_visible
// unset, so its lines are empty and hidden.
TEST_F(VMManager, TheEdgesOfAShownPartAreFoundWithItsMeshAtItsOwnAngle) {
    // The box folds by 90 degrees at its twelve edges and has no border; the wedge folds by
    // 90 degrees at its one shared side and has four borders.
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                        "<part file=\"box.stl\" edges_visible=\"true\"/>"
                        "<part file=\"box.stl\" edges_visible=\"true\" edges_angle=\"95\"/>"
                        "<part file=\"wedge.stl\" edges_visible=\"true\" edges_angle=\"95\"/>"
                        "<part file=\"wedge.stl\"/></fixed></virtual_machine>"));
    // Each as a mesh finds its edges when shown.
    const auto ownEdges = [&](const char* File, float Angle) {
        TGLFreeFormSharpEdges mesh;
        EXPECT_TRUE(mesh.LoadFromFile(Path(File)));
        mesh.SetEdgesAngle(Angle);
        mesh.SetEdgesVisible(true);
        std::vector<QVector3D> nodes;
        for (size_t i = 0; i < mesh.EdgesLines()->NodeCount(); ++i)
            nodes.emplace_back(mesh.EdgesLines()->Node(i).X, mesh.EdgesLines()->Node(i).Y,
                               mesh.EdgesLines()->Node(i).Z);
        return nodes;
    };
    const std::vector<QVector3D> expected[] = {
        ownEdges("box.stl", 25), ownEdges("box.stl", 95), ownEdges("wedge.stl", 95), {}};
    ASSERT_EQ(expected[0].size(), 24u);
    ASSERT_EQ(expected[1].size(), 0u);
    ASSERT_EQ(expected[2].size(), 8u);
    bool loaded = false;
    VM.LoadMachineBeside(Path("vm.xml"), [&](TVMManager*, bool Ok) { loaded = Ok; });
    ASSERT_TRUE(zctest::WaitUntil([&] { return !VM.MachineLoading(); }, 20000));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(VM.MachinePartsList().GetCount(mptp_Fixed), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TGLLines& lines = *Part(mptp_Fixed, i).Mesh->EdgesLines();
        std::vector<QVector3D> nodes;
        for (size_t n = 0; n < lines.NodeCount(); ++n)
            nodes.emplace_back(lines.Node(n).X, lines.Node(n).Y, lines.Node(n).Z);
        EXPECT_EQ(nodes, expected[i]);
        EXPECT_EQ(lines.Visible(), i < 3);
    }
    // A new angle finds them again.
    TMachinePartInfo second = Part(mptp_Fixed, 1);
    second.EdgesAngle = 25;
    ASSERT_TRUE(VM.PartModify(second));
    // Setting the angle back to 25 searches again and gives the box's 24.
    EXPECT_EQ(Part(mptp_Fixed, 1).Mesh->EdgesCount(), 24);
}

// What happens to a load under way: a later load, a clear or the manager's end drop it (its
// end is never told); an edit or a save waits for it and takes it first.
TEST_F(VMManager, ALoadBesideIsDroppedOrTakenByWhatComesNext) {
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                        "<part file=\"box.stl\" name=\"bed\"/></fixed></virtual_machine>"));
    ASSERT_TRUE(zc_test::WriteFile(Path("vm2.xml"), "<?xml version=\"1.0\"?><virtual_machine version=\"1\">"
                                                    "<axis_y><part file=\"other.stl\" name=\"cover\"/>"
                                                    "</axis_y></virtual_machine>"));
    struct TCase {
        const char* Name;
        std::function<void(TVMManager&)> Next;
        bool Told;        // Done called
        int Fixed, AxisY; // parts after
    };
    // A later load, a clear or the end of the manager drops the running load without telling its
    // end; an edit or a save waits for the load and takes it first. After "an edit", the bed
    // loaded from vm.xml and the added wedge are both present. After "a save", the bed is in the
    // model and in saved.xml.
    const TCase cases[] = {
        {"a later load", [&](TVMManager& M) { EXPECT_TRUE(M.LoadMachine(Path("vm2.xml"))); }, false, 0, 1},
        {"a later load beside", [&](TVMManager& M) { M.LoadMachineBeside(Path("vm2.xml")); }, false, 0, 1},
        {"a clear", [](TVMManager& M) { M.ClearMachine(); }, false, 0, 0},
        {"an edit", [&](TVMManager& M) { EXPECT_TRUE(M.PartAdd(mptp_AxisY, Path("wedge.stl"))); }, true, 1,
         1},
        {"a save", [&](TVMManager& M) { EXPECT_TRUE(M.SaveMachine(Path("saved.xml"))); }, true, 1, 0},
        {"the manager's end", {}, false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLScene scene;
        TCountingScene view;
        auto manager = std::make_unique<TVMManager>();
        ASSERT_TRUE(manager->LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>()));
        int told = 0;
        manager->LoadMachineBeside(Path("vm.xml"), [&](TVMManager*, bool Ok) {
            EXPECT_TRUE(Ok);
            ++told;
        });
        if (c.Next)
            c.Next(*manager);
        else
            manager.reset();
        // Every read ended and every hand-over served: nothing more can arrive.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // In the case of the manager's end there is no manager left to inspect; only `told` is
        // checked.
        if (!manager)
            ASSERT_FALSE(c.Told);
        else {
            EXPECT_FALSE(manager->MachineLoading());
            EXPECT_EQ(manager->MachinePartsList().GetCount(mptp_Fixed), c.Fixed);
            EXPECT_EQ(manager->MachinePartsList().GetCount(mptp_AxisY), c.AxisY);
        }
        EXPECT_EQ(told, c.Told ? 1 : 0);
    }
    // The saved model holds the part that was still being read when the save was asked.
    TVMManager reread;
    TGLScene scene;
    TCountingScene view;
    ASSERT_TRUE(reread.LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>()));
    ASSERT_TRUE(reread.LoadMachine(Path("saved.xml")));
    EXPECT_EQ(reread.MachinePartsList().GetCount(mptp_Fixed), 1);
}

TEST_F(VMManager, LoadingOffTheMainThreadFails) {
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                        "<part file=\"box.stl\"/></fixed></virtual_machine>"));
    bool loaded = true;
    // A load asked for from a worker thread returns false and loads nothing.
    std::thread worker([&] { loaded = VM.LoadMachine(Path("vm.xml")); });
    worker.join();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(TotalParts(), 0);
}

// A dropped load must not hold the program's close (the pool's threads are waited for at
// the end): its reading gives up at the next step it takes, in the mesh read or in the
// edge search.
TEST_F(VMManager, ADroppedLoadStopsReadingAtItsNextStep) {
    // 100000 triangles make the mesh read and the edge search take many steps; the first full load
    // counts them in `whole`.
    std::vector<TTriangle> copies(100000, TTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_TRUE(zc_test::WriteFile(Path("large.stl"), zc_test::BinarySTL(copies)));
    ASSERT_TRUE(WriteVM("<?xml version=\"1.0\"?><virtual_machine version=\"1\"><fixed>"
                        "<part file=\"large.stl\" edges_visible=\"true\"/></fixed></virtual_machine>"));
    std::atomic<int> steps = 0;
    VM.OnLoadStep = [&] { ++steps; };
    bool loaded = false;
    VM.LoadMachineBeside(Path("vm.xml"), [&](TVMManager*, bool Ok) { loaded = Ok; });
    ASSERT_TRUE(zctest::WaitUntil([&] { return !VM.MachineLoading(); }, 60000));
    ASSERT_TRUE(loaded);
    const int whole = steps;
    ASSERT_GE(whole, 6) << "steps in the read and in the edge search";

    const std::pair<const char*, std::function<void(std::unique_ptr<TVMManager>&)>> drops[] = {
        {"a clear", [](auto& M) { M->ClearMachine(); }},
        {"an unlink", [](auto& M) { M->LinkScene(nullptr, nullptr); }},
        {"the manager's end", [](auto& M) { M.reset(); }},
    };
    // For each way of dropping, the load is held at an early step, a middle step and the last step
    // but one.
    for (const auto& [name, drop] : drops)
        for (const int hold : {2, whole / 2, whole - 1}) {
            SCOPED_TRACE(testing::Message() << name << ", held at step " << hold);
            TGLScene scene;
            TCountingScene view;
            auto manager = std::make_unique<TVMManager>();
            ASSERT_TRUE(manager->LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>()));
            std::binary_semaphore held(0), go(0);
            steps = 0;
            // `OnLoadStep` is called away from the main thread. At step `hold` it signals the main
            // thread and blocks until released, so the drop happens while the read is inside a
            // step.
            manager->OnLoadStep = [&] {
                if (++steps == hold) {
                    held.release();
                    go.acquire();
                }
            };
            int told = 0;
            manager->LoadMachineBeside(Path("vm.xml"), [&](TVMManager*, bool) { ++told; });
            // A bound for a broken search only: the step comes within milliseconds.
            const bool reached = held.try_acquire_for(std::chrono::seconds(60));
            drop(manager);
            go.release();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            ASSERT_TRUE(reached);
            // Exactly `hold` steps means the read gave up at its next step after release and took
            // no further one.
            EXPECT_EQ(steps, hold) << "no step after the drop";
            EXPECT_EQ(told, 0);
            // After the manager's end there is nothing to inspect; otherwise the dropped load
            // leaves no load running and no part.
            if (manager) {
                EXPECT_FALSE(manager->MachineLoading());
                EXPECT_EQ(manager->MachinePartsList().GetCount(mptp_Fixed), 0);
            }
        }
}

} // namespace
