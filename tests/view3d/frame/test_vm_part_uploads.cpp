// Edits of a machine part shown in the 3D view: what each sends to the GPU at the next
// frame. A part of a million triangles costs about 18 MB a sending, so an edit that does
// not change the mesh must send none of it.

#include "ZcSceneFrameFixture.h"
#include "ZcSTLFixture.h"

#include "osGLSceneObjects.h"
#include "osVMManager.h"

#include <functional>

namespace {

class VMPartUploadsTest : public SceneFrameFixture {
protected:
    void SetUp() override {
        SceneFrameFixture::SetUp();
        ShowFrame();
    }
    uint64_t Sent() const { return Frame->GLSceneViewer()->VertexBytesSent(); }
    // The bytes a frame sends.
    uint64_t FrameSends() {
        const uint64_t before = Sent();
        Frame->GLSceneViewer()->grabFramebuffer();
        return Sent() - before;
    }
};

TEST_F(VMPartUploadsTest, AnEditSendsOnlyWhatItChanged) {
    const QString file = zctest::MakeSubDir(QStringLiteral("meshes")) + QStringLiteral("/part.stl");
    ASSERT_TRUE(zc_test::WriteFile(file, zc_test::BinarySTL(zc_test::Box({-20, -20, -20}, {20, 20, 20}))));
    TVMManager* vm = Frame->VMManager();
    Frame->SetViewMode(scvm_ISO);
    Apply();
    FrameSends(); // the view's own objects
    ASSERT_TRUE(vm->PartAdd(mptp_Fixed, file));
    TMachinePartInfo part = vm->MachinePartsList().GetParts(mptp_Fixed, 0);
    part.EdgesVisible = true;
    ASSERT_TRUE(vm->PartModify(part));
    // The box: 8 shared corners and 36 16-bit indices; its 12 edges of two nodes. (The machine's
    // own objects that show with its first part come with it.)
    const uint64_t partBytes = 8 * 12 + 36 * 2 + 24 * sizeof(TCNCLinesNode);
    ASSERT_GE(FrameSends(), partBytes);
    ASSERT_EQ(Frame->GLSceneViewer()->BufferBytes(part.Mesh), partBytes);
    // An edit is a batch of the view, whose end redraws the grid's travel rectangle (five
    // line nodes) whatever changed: what an empty batch sends.
    Apply();
    const uint64_t batch = FrameSends();
    ASSERT_LT(batch, partBytes);

    const struct {
        const char* What;
        std::function<void(TMachinePartInfo&)> Edit;
        uint64_t Bytes;
    } cases[] = {
        {"offset", [](TMachinePartInfo& P) { P.X += 100; }, 0},
        {"colour", [](TMachinePartInfo& P) { P.Color = 0x0000FF; }, 0},
        {"hidden", [](TMachinePartInfo& P) { P.Visible = false; }, 0},
        {"shown", [](TMachinePartInfo& P) { P.Visible = true; }, 0},
        {"scale", [](TMachinePartInfo& P) { P.Scale = 2; }, 0},
        {"name", [](TMachinePartInfo& P) { P.Name = QStringLiteral("renamed"); }, 0},
        {"edges hidden", [](TMachinePartInfo& P) { P.EdgesVisible = false; }, 0},
        {"edges shown", [](TMachinePartInfo& P) { P.EdgesVisible = true; }, 0},
        // The edge lines alone, sorted anew.
        {"edges angle", [](TMachinePartInfo& P) { P.EdgesAngle = 60; }, 24 * sizeof(TCNCLinesNode)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        part = vm->MachinePartsList().GetParts(mptp_Fixed, 0);
        c.Edit(part);
        ASSERT_TRUE(vm->PartModify(part));
        EXPECT_EQ(FrameSends(), batch + c.Bytes);
    }
}

} // namespace
