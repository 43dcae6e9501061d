// "vm.geometry.info": the parts of the 3D view's machine model, read and edited by name
// through the manager the desktop registers. The model here is a manager linked to a
// scene without a window; the scene counts the batches, so a PartModify shows as one
// more batch inside the handler's own.

#include "ApiServerFixture.h"
#include "ZcSTLFixture.h"

#include "osAPIVMManager.h"
#include "osGLScene.h"
#include "osIGLScene.h"
#include "osVMManager.h"

#include <QTemporaryDir>

using apitest::ApiServerTest;

namespace {

const std::string kTrue = "{\"res\":true}\r\n";
const std::string kFalse = "{\"res\":false}\r\n";
const std::string kNull = "{\"res\":null}\r\n";

class TCountingScene : public IGLScene {
public:
    void AdjustNearPlaneBias() override {}
    void BeginUpdate() override { ++Begins; }
    void EndUpdate() override { ++Ends; }
    void SetToolPath(std::unique_ptr<TToolPathLines>) override {}
    void ZoomToFit(TGLZoomMode) override {}

    int Begins = 0;
    int Ends = 0;
};

// Three parts named after their meshes: "base" (fixed), "bridge" (X) and "spindle" (Z).
class ApiVMGeometryTest : public ApiServerTest {
public:
    void SetUp() override {
        ApiServerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Dir.isValid());
        for (const char* name : {"base", "bridge", "spindle"})
            ASSERT_TRUE(zc_test::WriteFile(Dir.filePath(QString::fromLatin1(name) + ".stl"),
                                           zc_test::BinarySTL(zc_test::Box({0, 0, 0}, {1, 1, 1}))));
        Root = Scene.Objects()->AddNewChild<TGLDummyCube>(QStringLiteral("MachineRoot"));
        ASSERT_TRUE(VM.LinkScene(&View, Root));
        ASSERT_TRUE(VM.PartAdd(mptp_Fixed, Dir.filePath("base.stl")));
        ASSERT_TRUE(VM.PartAdd(mptp_AxisX, Dir.filePath("bridge.stl")));
        ASSERT_TRUE(VM.PartAdd(mptp_AxisZ, Dir.filePath("spindle.stl")));
        TMachinePartInfo spindle = Part("spindle");
        spindle.X = 12.5;
        spindle.Y = -3;
        spindle.Z = 250.125;
        spindle.Color = 0x0000ff;
        spindle.Scale = 1.1f;
        spindle.Visible = false;
        spindle.EdgesAngle = 40;
        spindle.EdgesVisible = true;
        ASSERT_TRUE(VM.PartModify(spindle));
        SetAPIVMManager(&VM);
        View.Begins = View.Ends = 0;
    }
    void TearDown() override {
        SetAPIVMManager(nullptr);
        VM.LinkScene(nullptr, nullptr);
        ApiServerTest::TearDown();
    }
    TMachinePartInfo Part(const char* Name) {
        const PMachinePartInfo found = VM.MachinePartsList().Find(QString::fromLatin1(Name));
        EXPECT_NE(found, nullptr) << Name;
        return found ? *found : TMachinePartInfo{};
    }
    static void ExpectSameGeometry(const TMachinePartInfo& Actual, const TMachinePartInfo& Expected) {
        EXPECT_EQ(Actual.X, Expected.X);
        EXPECT_EQ(Actual.Y, Expected.Y);
        EXPECT_EQ(Actual.Z, Expected.Z);
        EXPECT_EQ(Actual.Color, Expected.Color);
        EXPECT_EQ(Actual.Scale, Expected.Scale);
        EXPECT_EQ(Actual.Visible, Expected.Visible);
        EXPECT_EQ(Actual.EdgesAngle, Expected.EdgesAngle);
        EXPECT_EQ(Actual.EdgesVisible, Expected.EdgesVisible);
    }

    QTemporaryDir Dir;
    TGLScene Scene;
    TGLDummyCube* Root = nullptr;
    TCountingScene View;
    TVMManager VM;
};

TEST_F(ApiVMGeometryTest, PartsByNameWithDefaultsForAnUnknownOneInEitherUnits) {
    const std::string expected =
        R"({"res":[{"name":"spindle","x":12.5,"y":-3,"z":250.125,"color":255,"scale":1.1,)"
        R"("visible":false,"edges.angle":40,"edges.visible":true},)"
        R"({"name":"","x":0,"y":0,"z":0,"color":8421504,"scale":1,"visible":true,"edges.angle":25,)"
        R"("edges.visible":false},)"
        R"({"name":"base","x":0,"y":0,"z":0,"color":8421504,"scale":1,"visible":true,"edges.angle":25,)"
        R"("edges.visible":false}]})"
        "\r\n";
    const std::string request = R"({"get":"vm.geometry.info","name":["spindle","nothing","base"]})"
                                "\n";
    // Lengths of the model are millimetres in either units mode.
    for (TUnitsMode mode : {unmdMM, unmdINCH}) {
        manager->ProgramSettings()->UnitsMode = mode;
        EXPECT_EQ(Ask(request), expected) << int(mode);
    }
}

TEST_F(ApiVMGeometryTest, QueriesWithoutAModelOrANameListAnswerNull) {
    EXPECT_EQ(Ask(R"({"get":"vm.geometry.info","name":"spindle"})"
                  "\n"),
              kNull);
    EXPECT_EQ(Ask(R"({"get":"vm.geometry.info","name":[]})"
                  "\n"),
              kNull);
    EXPECT_EQ(Ask(R"({"get":"vm.geometry.info"})"
                  "\n"),
              kNull);
    SetAPIVMManager(nullptr);
    EXPECT_EQ(Ask(R"({"get":"vm.geometry.info","name":["spindle"]})"
                  "\n"),
              kNull);
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"spindle","x":1}]})"
                  "\n"),
              kFalse);
    // A manager without parts has no model either.
    TVMManager empty;
    SetAPIVMManager(&empty);
    EXPECT_EQ(Ask(R"({"get":"vm.geometry.info","name":["spindle"]})"
                  "\n"),
              kNull);
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"spindle","x":1}]})"
                  "\n"),
              kFalse);
}

TEST_F(ApiVMGeometryTest, AnUnknownNameChangesNoPart) {
    const TMachinePartInfo base = Part("base");
    const TMachinePartInfo spindle = Part("spindle");
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"base","x":5},{"name":"nothing","x":6},)"
                  R"({"name":"spindle","x":7}]})"
                  "\n"),
              kFalse);
    ExpectSameGeometry(Part("base"), base);
    ExpectSameGeometry(Part("spindle"), spindle);
    EXPECT_EQ(View.Begins, 0);
    for (const char* data : {R"("data":[])", R"("data":{"name":"base","x":5})", R"("data":"base")", ""}) {
        const std::string request =
            std::string(R"({"set":"vm.geometry.info")") + (*data ? "," : "") + data + "}\n";
        EXPECT_EQ(Ask(request), kFalse) << request;
    }
    ExpectSameGeometry(Part("base"), base);
}

// The model editor's bounds hold for a client too: past them a part's matrix and the
// scene's extents stop being finite, and SAVE MACHINE would keep that for the next start.
TEST_F(ApiVMGeometryTest, AValueOutsideTheEditorsBoundsChangesNoPart) {
    struct TCase {
        const char* member;
        const char* value;
        bool applied;
    };
    // clang-format off
    const TCase cases[] = {
        {"x", "100000", false},           {"x", "99999.999", true},   {"x", "-99999.999", true},
        {"z", "-100000", false},
        {"scale", "101", false},          {"scale", "-101", false},   {"scale", "1e39", false},
        {"scale", "100", true},           {"scale", "-100", true},
        {"edges.angle", "91", false},     {"edges.angle", "-1", false},
        {"edges.angle", "0", true},       {"edges.angle", "90", true},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.value);
        const TMachinePartInfo base = Part("base");
        const TMachinePartInfo spindle = Part("spindle");
        View.Begins = 0;
        // A good edit of another part before the bad one: neither is applied.
        const std::string request =
            std::string(R"({"set":"vm.geometry.info","data":[{"name":"base","y":7},)") +
            R"({"name":"spindle",")" + c.member + "\":" + c.value + "}]}\n";
        EXPECT_EQ(Ask(request), c.applied ? kTrue : kFalse);
        if (c.applied) {
            EXPECT_EQ(Part("base").Y, 7.0);
            EXPECT_GT(View.Begins, 0);
        } else {
            ExpectSameGeometry(Part("base"), base);
            ExpectSameGeometry(Part("spindle"), spindle);
            EXPECT_EQ(View.Begins, 0) << "no PartModify";
        }
        TMachinePartInfo restore = base;
        ASSERT_TRUE(VM.PartModify(restore));
    }
    EXPECT_EQ(Part("spindle").EdgesAngle, 90.0f);
    EXPECT_EQ(Part("spindle").Scale, -100.0f);
    EXPECT_EQ(Part("spindle").X, -99999.999);
}

TEST_F(ApiVMGeometryTest, EditsOnlyTheMembersGivenWithTheirType) {
    TMachinePartInfo spindle = Part("spindle");
    const TMachinePartInfo base = Part("base");
    // A text "x", a fractional colour and a number for "visible" are ignored; an element
    // without a name is skipped.
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"x":99},{"name":"spindle","edges.angle":30,)"
                  R"("x":"1","color":1.5,"visible":1}]})"
                  "\n"),
              kTrue);
    spindle.EdgesAngle = 30;
    ExpectSameGeometry(Part("spindle"), spindle);
    ExpectSameGeometry(Part("base"), base);

    TMachinePartInfo expected = base;
    expected.X = -1.5;
    expected.Y = 2;
    expected.Z = 3.25;
    expected.Color = 65280;
    expected.Scale = 0.5f;
    expected.Visible = false;
    expected.EdgesAngle = 10;
    expected.EdgesVisible = true;
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"base","x":-1.5,"y":2,"z":3.25,"color":65280,)"
                  R"("scale":0.5,"visible":false,"edges.angle":10,"edges.visible":true}]})"
                  "\n"),
              kTrue);
    ExpectSameGeometry(Part("base"), expected);
    // Millimetres in inch mode too.
    manager->ProgramSettings()->UnitsMode = unmdINCH;
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"base","x":1}]})"
                  "\n"),
              kTrue);
    EXPECT_EQ(Part("base").X, 1.0);
}

TEST_F(ApiVMGeometryTest, UnchangedValuesCallNoPartModifyAndTheViewRedrawsOnce) {
    const TMachinePartInfo spindle = Part("spindle");
    // Values equal to the current ones: the handler's own batch only.
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"spindle","x":12.5,"scale":1.1,)"
                  R"("edges.angle":40,"visible":false},{"name":"base"}]})"
                  "\n"),
              kTrue);
    EXPECT_EQ(View.Begins, 1);
    EXPECT_EQ(View.Ends, 1);
    ExpectSameGeometry(Part("spindle"), spindle);

    // The batches one PartModify opens.
    View.Begins = 0;
    ASSERT_TRUE(VM.PartModify(Part("base")));
    const int perModify = View.Begins;
    ASSERT_GT(perModify, 0);
    // Three edits of two parts inside the handler's batch, closed on the way out.
    View.Begins = View.Ends = 0;
    int changes = 0;
    VM.OnChangedStructure = [&changes](TVMManager*) { ++changes; };
    EXPECT_EQ(Ask(R"({"set":"vm.geometry.info","data":[{"name":"spindle","x":13},{"name":"base","y":1},)"
                  R"({"name":"spindle","y":4}]})"
                  "\n"),
              kTrue);
    EXPECT_EQ(View.Begins, 1 + 3 * perModify);
    EXPECT_EQ(View.Ends, 1 + 3 * perModify);
    EXPECT_EQ(changes, 1);
    // The second edit of the spindle started from the first.
    EXPECT_EQ(Part("spindle").X, 13.0);
    EXPECT_EQ(Part("spindle").Y, 4.0);
    VM.OnChangedStructure = nullptr;
}

} // namespace
