// The one guard of a batch of scene changes, over the renderer's scene and the machine
// model manager: the batch ends on every way out of the block, and a close that raises
// leaves a warning instead of an exception.

#include "osGLScene.h"
#include "osIGLScene.h"
#include "osVMManager.h"
#include "ZcLogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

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

} // namespace

TEST(SceneUpdateGuard, AnExceptionLeavingTheBlockEndsTheBatches) {
    TGLScene scene;
    auto* node = scene.Objects()->AddNewChild<TGLDummyCube>("Node");
    int notified = 0;
    scene.OnChange = [&] { ++notified; };
    try {
        const TGLSceneUpdateGuard outer(&scene);
        const TGLSceneUpdateGuard inner(&scene);
        node->SetPosition(1, 2, 3);
        ASSERT_EQ(scene.UpdateCount(), 2);
        throw std::runtime_error("raised inside the batch");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(scene.UpdateCount(), 0);
    EXPECT_EQ(notified, 1); // the change held back by the batch, told once
}

TEST(SceneUpdateGuard, AClosingThatRaisesIsLoggedNotThrown) {
    TGLScene scene;
    TCountingScene view;
    TVMManager vm;
    ASSERT_TRUE(vm.LinkScene(&view, scene.Objects()->AddNewChild<TGLDummyCube>("MachineRoot")));
    vm.OnChangedStructure = [](TVMManager*) { throw std::runtime_error("structure listener failed"); };
    const int begins = view.Begins, ends = view.Ends;
    TZcLogCapture log;
    EXPECT_NO_THROW({ const TGLSceneUpdateGuard batch(&vm); });
    // The view's batch closed before the listener raised.
    EXPECT_EQ(view.Begins - begins, 1);
    EXPECT_EQ(view.Ends - ends, 1);
    const auto lines = log.Of(QStringLiteral("zc.view3d"), QtWarningMsg);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].Text.contains(QStringLiteral("structure listener failed")))
        << lines[0].Text.toStdString();
    vm.OnChangedStructure = nullptr;
    vm.LinkScene(nullptr, nullptr);
}
