// The scene frame: its tree, the batches of setting changes, the update cycle and its
// deferred re-application, the tool path hand-over from other threads, and the models.

#include "ZcLogCapture.h"
#include "ZcSTLFixture.h"
#include "ZcTestEnv.h"

#include "osClock.h"
#include "osGLCamera.h"
#include "osGLMeshUtils.h"
#include "osGLScene.h"
#include "osGLSceneFrame.h"
#include "osGLSceneObjects.h"
#include "osGLSceneViewer.h"
#include "osMainThread.h"
#include "osToolPathManagerTypes.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// A path of one tool with a rapid and a feed node; Group lets a test see when it is freed.
std::unique_ptr<TToolPathLines> MakePath(std::weak_ptr<TToolPathGroup>* Group = nullptr) {
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(1.0f);
    group->Fast.Nodes.Add(0, 0, 0, TRGBA{255, 0, 0, 255});
    group->Feed.Nodes.Add(1, 1, 1, TRGBA{0, 255, 0, 255});
    lines->Groups.push_back(group);
    if (Group)
        *Group = group;
    return lines;
}

// One tool's path: Nodes feed nodes in a zigzag over 100 x 100 mm, coloured along the way,
// and a rapid across.
std::unique_ptr<TToolPathLines> MakeLongPath(size_t Nodes) {
    auto lines = std::make_unique<TToolPathLines>();
    auto group = std::make_shared<TToolPathGroup>(1.0f);
    group->Fast.Nodes.Add(0, 0, 10, TRGBA{0, 255, 0, 178});
    group->Fast.Nodes.Add(100, 100, 10, TRGBA{0, 255, 0, 178});
    for (size_t i = 0; i < Nodes; ++i)
        group->Feed.Nodes.Add(i % 2 ? 100.0f : 0.0f, float(i / 2 % 200) * 0.5f, 0,
                              TRGBA{uint8_t(i * 7), uint8_t(255 - i % 256), 128, 255});
    lines->Groups.push_back(group);
    return lines;
}

// A square of two triangles in the XY plane, in Folder.
QString WriteSquareSTL(const QString& Folder) {
    const QString name = Folder + QStringLiteral("/square.stl");
    const std::vector<zc_test::TTriangle> triangles = {
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}},
        {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}},
    };
    EXPECT_TRUE(zc_test::WriteFile(name, zc_test::BinarySTL(triangles)));
    return name;
}

class SceneFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resize delay runs on this clock.
        UseManualClock();
        Frame = std::make_unique<TGLSceneFrame>();
    }
    void TearDown() override {
        Frame.reset();
        UseRealClock();
    }

    // Shown with a rendering context, the pending resize re-application done.
    void ShowFrame() {
        Frame->setWindowFlag(Qt::FramelessWindowHint);
        Frame->setGeometry(0, 0, 320, 240);
        Frame->show();
        ASSERT_TRUE(zctest::WaitUntil([&] {
            return Frame->windowHandle() && Frame->windowHandle()->isExposed() &&
                   Frame->GLSceneViewer()->isValid();
        }));
        // The resize of the first show is re-applied on the first tick past its delay.
        AdvanceManualClock(TGLSceneFrame::ResizingDelayMs + 1);
        Frame->UpdateTimerTimer();
    }

    std::unique_ptr<TGLSceneFrame> Frame;
};

} // namespace

TEST_F(SceneFrameTest, TreeHoldsTheNamedObjectsUnderTheirParents) {
    // clang-format off
    const struct {
        const char* Name;
        const char* Parent;
    } cases[] = {
        {"SceneBackground", nullptr}, {"World", nullptr}, {"Lights", nullptr}, {"Camera", nullptr},
        {"CameraTarget", "World"}, {"MachineRoot", "World"}, {"GridRoot", "World"},
        {"GridText", "GridRoot"}, {"GridExtents", "GridRoot"}, {"Grid", "GridRoot"},
        {"ToolPathRoot", "World"}, {"ToolPathM", "ToolPathRoot"}, {"ToolPathS", "ToolPathM"},
        {"Model", "ToolPathS"}, {"MCSRoot", "ToolPathS"}, {"MCSOriginLines", "MCSRoot"},
        {"MCSOriginArrows", "MCSRoot"}, {"ArrowsStartPoint", "MCSOriginArrows"},
        {"ArrowLineX", "MCSOriginArrows"}, {"ArrowLineY", "MCSOriginArrows"}, {"ArrowLineZ", "MCSOriginArrows"},
        {"WCSRoot", "ToolPathS"}, {"WCSOriginDisk", "WCSRoot"}, {"WCSOriginLines", "WCSOriginDisk"},
        {"WorkExtentsRoot", "ToolPathS"}, {"WorkExtentsCube", "WorkExtentsRoot"},
        {"RotaryGuideRoot", "ToolPathS"}, {"RotaryGuideM", "RotaryGuideRoot"},
        {"RotaryGuideMA", "RotaryGuideM"}, {"RotaryGuideS", "RotaryGuideM"}, {"RotaryGuideSC", "RotaryGuideS"},
        {"JointsRoot", "World"}, {"JointsLimits", "JointsRoot"}, {"JointsLimitsEdges", "JointsRoot"},
        {"ScanRoot", "World"}, {"ScanMesh", "ScanRoot"}, {"ScanPoints", "ScanRoot"}, {"ScanArea", "ScanRoot"},
        {"ToolRoot", "World"}, {"ToolM", "ToolRoot"}, {"ToolS", "ToolM"}, {"ToolGeneric", "ToolS"},
        {"ToolScanAnalog", "ToolS"}, {"ToolWaterjet", "ToolS"}, {"TCPAxesReference", "ToolS"},
        {"LightBackUp", "Lights"}, {"LightBackDown", "Lights"},
    };
    // clang-format on
    TGLBaseSceneObject* root = Frame->GLScene()->Objects();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGLBaseSceneObject* node = Frame->FindObject(QLatin1String(c.Name));
        ASSERT_NE(node, nullptr);
        if (c.Parent)
            EXPECT_EQ(node->Parent(), Frame->FindObject(QLatin1String(c.Parent)));
        else
            EXPECT_EQ(node->Parent(), root);
    }
    // Hidden at start: the work piece, the work extents, the scan mesh, the lights' group and
    // every tool shape but the scan probe's.
    EXPECT_FALSE(Frame->Model()->Visible());
    EXPECT_FALSE(Frame->WorkExtentsCube()->Visible());
    EXPECT_FALSE(Frame->ScanMesh()->Visible());
    EXPECT_FALSE(Frame->Lights()->Visible());
    EXPECT_FALSE(Frame->ToolGeneric()->Visible());
    EXPECT_TRUE(Frame->ToolScanAnalog()->Visible());
    EXPECT_FALSE(Frame->TCPAxesReference()->Visible());
    EXPECT_FALSE(Frame->isVisible());
    EXPECT_FALSE(Frame->UpdateTimer()->isActive());
    EXPECT_EQ(Frame->UpdateTimer()->interval(), 50);
    // The camera looks at its target from the declared place, ten times deeper.
    EXPECT_EQ(Frame->Camera()->TargetObject(), Frame->CameraTarget());
    EXPECT_FLOAT_EQ(Frame->Camera()->DepthOfView(), 1000000);
    EXPECT_FLOAT_EQ(Frame->Camera()->FocalLength(), 200);
    EXPECT_NEAR(Frame->Camera()->NearPlaneBias(), Frame->Camera()->DistanceToTarget() / 1000, 1e-6);
}

TEST_F(SceneFrameTest, SettingsApplyOncePerOutermostBatchOfAShownView) {
    // Hidden: setters store their values, nothing is applied.
    Frame->SetMCSOriginVisible(false);
    Frame->SetBackgroundColor(0x0000FF);
    EXPECT_EQ(Frame->ApplyViewSettingsCount(), 0);
    EXPECT_TRUE(Frame->MCSOriginArrows()->Visible());

    ShowFrame();
    // The delayed re-application of the first show brought the stored values.
    const int64_t applied = Frame->ApplyViewSettingsCount();
    EXPECT_GE(applied, 1);
    EXPECT_FALSE(Frame->MCSOriginArrows()->Visible());
    EXPECT_EQ(Frame->GLSceneViewer()->BackgroundColor(), QColor(255, 0, 0));

    const struct {
        const char* What;
        std::function<void(TGLSceneFrame&)> Change;
        int64_t Applications;
    } cases[] = {
        {"one setter", [](TGLSceneFrame& F) { F.SetWCSOriginVisible(false); }, 1},
        {"the same value again", [](TGLSceneFrame& F) { F.SetWCSOriginVisible(false); }, 0},
        {"two nested batches",
         [](TGLSceneFrame& F) {
             F.BeginUpdate();
             F.BeginUpdate();
             F.SetWCSOriginVisible(true);
             F.SetModelColor(0x123456);
             F.EndUpdate();
             EXPECT_EQ(F.UpdateCount(), 1);
             F.EndUpdate();
         },
         1},
        {"an unmatched end", [](TGLSceneFrame& F) { F.EndUpdate(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const int64_t before = Frame->ApplyViewSettingsCount();
        c.Change(*Frame);
        EXPECT_EQ(Frame->ApplyViewSettingsCount() - before, c.Applications);
        EXPECT_EQ(Frame->UpdateCount(), 0);
        EXPECT_EQ(Frame->GLScene()->UpdateCount(), 0);
    }
    EXPECT_TRUE(Frame->WCSOriginDisk()->Visible());
}

TEST_F(SceneFrameTest, UnmatchedEndLeavesTheScenesOwnBatchOpen) {
    Frame->GLScene()->BeginUpdate();
    Frame->EndUpdate();
    EXPECT_EQ(Frame->UpdateCount(), 0);
    EXPECT_EQ(Frame->GLScene()->UpdateCount(), 1);
    Frame->GLScene()->EndUpdate();
}

TEST_F(SceneFrameTest, ResizesReapplyOnceAfterTheDelay) {
    ShowFrame();
    const int64_t applied = Frame->ApplyViewSettingsCount();
    // A burst of resizes: one re-application, strictly after 50 ms past the last one.
    Frame->resize(300, 200);
    AdvanceManualClock(30);
    Frame->resize(310, 210);
    Frame->UpdateTimerTimer();
    AdvanceManualClock(TGLSceneFrame::ResizingDelayMs);
    Frame->UpdateTimerTimer();
    EXPECT_EQ(Frame->ApplyViewSettingsCount(), applied);
    AdvanceManualClock(1);
    Frame->UpdateTimerTimer();
    EXPECT_EQ(Frame->ApplyViewSettingsCount(), applied + 1);
    AdvanceManualClock(1000);
    Frame->UpdateTimerTimer();
    EXPECT_EQ(Frame->ApplyViewSettingsCount(), applied + 1);
}

TEST_F(SceneFrameTest, PositionsMoveTheSceneOnlyWhenTheyChange) {
    TGLSceneAxesPositions answer;
    int calls = 0;
    Frame->SetOnUpdatePositionsAndToolInfo(
        [&](QObject* Sender, TGLSceneAxesPositions& P, TGLSceneToolInfo& T) {
            EXPECT_EQ(Sender, Frame.get());
            ++calls;
            P = answer;
            T.Visible = true;
        });
    // Hidden: the cycle does nothing, not even ask.
    Frame->UpdateTimerTimer();
    EXPECT_EQ(calls, 0);

    ShowFrame();
    const int32_t done = Frame->OnUpdatePositionsAndToolInfoDone();
    calls = 0;
    // Idle: one question per tick, nothing applied.
    for (int i = 0; i < 3; ++i)
        Frame->UpdateTimerTimer();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done);

    // A new work offset: applied once, and the work origin marker goes there.
    answer.OX = 12;
    answer.OY = -5;
    answer.OZ = 3;
    Frame->UpdateTimerTimer();
    Frame->UpdateTimerTimer();
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done + 1);
    EXPECT_EQ(Frame->Positions().OX, 12);
    const QVector3D disk = Frame->WCSOriginDisk()->AbsolutePosition();
    EXPECT_NEAR(disk.x(), 12, 1e-4);
    EXPECT_NEAR(disk.y(), -5, 1e-4);
    EXPECT_NEAR(disk.z(), 3, 1e-4);

    // Forced: applied even when nothing changed.
    Frame->UpdatePositions(true);
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done + 2);

    // A handler that raises is dropped; the cycle goes on.
    Frame->SetOnUpdatePositionsAndToolInfo(
        [](QObject*, TGLSceneAxesPositions&, TGLSceneToolInfo&) { throw std::runtime_error("board gone"); });
    Frame->UpdateTimerTimer();
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone(), done + 2);
}

TEST_F(SceneFrameTest, CycleBeforeAFrameAsksForNoFurtherFrame) {
    ShowFrame();
    // A machine that moves at every question: each frame's cycle applies new positions.
    double x = 0;
    Frame->SetOnUpdatePositionsAndToolInfo([&](QObject*, TGLSceneAxesPositions& P, TGLSceneToolInfo&) {
        x += 1;
        P.X = x;
        P.OX = x;
    });
    int frames = 0;
    QObject::connect(Frame->GLSceneViewer(), &TGLSceneViewer::AfterRender, [&] { ++frames; });
    const int32_t done = Frame->OnUpdatePositionsAndToolInfoDone();
    Frame->GLSceneViewer()->update();
    ASSERT_TRUE(zctest::WaitUntil([&] { return frames >= 1; }));
    // Plenty of event-loop turns: a cycle that asked for frames would keep drawing.
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents();
    EXPECT_LE(frames, 2);
    EXPECT_EQ(Frame->OnUpdatePositionsAndToolInfoDone() - done, frames);
}

TEST_F(SceneFrameTest, ToolPathSwapsFreeTheOldPathAndNoneTwiceIsHarmless) {
    std::weak_ptr<TToolPathGroup> first;
    Frame->SetToolPath(MakePath(&first));
    ASSERT_NE(Frame->ToolPath(), nullptr);
    EXPECT_EQ(Frame->ToolPathS()->Child(0), Frame->ToolPath());
    EXPECT_FALSE(first.expired());

    std::weak_ptr<TToolPathGroup> second;
    Frame->SetToolPath(MakePath(&second));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(Frame->ToolPathS()->Child(0), Frame->ToolPath());

    const int children = Frame->ToolPathS()->ChildCount();
    Frame->SetToolPath(nullptr);
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(Frame->ToolPath(), nullptr);
    EXPECT_EQ(Frame->ToolPathS()->ChildCount(), children - 1);
    EXPECT_EQ(Frame->ToolPathS()->Child(0), Frame->Model());
    Frame->SetToolPath(nullptr);
    EXPECT_EQ(Frame->ToolPathS()->ChildCount(), children - 1);
    EXPECT_EQ(Frame->UpdateCount(), 0);
}

TEST_F(SceneFrameTest, ToolPathFromAWorkerReturnsAfterTheSwap) {
    std::weak_ptr<TToolPathGroup> old;
    Frame->SetToolPath(MakePath(&old));
    std::weak_ptr<TToolPathGroup> handed;
    std::unique_ptr<TToolPathLines> path = MakePath(&handed);
    const TToolPathLines* expected = path.get();

    std::atomic<bool> returned{false};
    std::atomic<bool> oldFreedAtReturn{false};
    std::atomic<bool> noneReturned{false};
    std::thread worker([&] {
        Frame->SetToolPath(std::move(path));
        // Back here only once the main thread swapped: the old tree is already gone.
        oldFreedAtReturn = old.expired();
        returned = true;
    });
    // The worker waits for the main thread: it cannot be back before this serves it.
    ServeMainThreadHandOversUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_TRUE(oldFreedAtReturn);
    ASSERT_NE(Frame->ToolPath(), nullptr);
    EXPECT_EQ(&Frame->ToolPath()->Lines(), expected);
    EXPECT_FALSE(handed.expired());

    std::thread remover([&] {
        Frame->SetToolPath(nullptr);
        Frame->SetToolPath(nullptr);
        noneReturned = true;
    });
    ServeMainThreadHandOversUntil([&] { return noneReturned.load(); });
    remover.join();
    EXPECT_EQ(Frame->ToolPath(), nullptr);
    EXPECT_TRUE(handed.expired());
}

// A path from a worker goes to the GPU in slices with the main thread's timers served
// between two, and ends as the same buffers and picture as a path given in one go.
TEST_F(SceneFrameTest, APathFromAWorkerGoesInSlicesBetweenTimerTicksAndShowsAsInOneGo) {
    ShowFrame();
    TGLSceneViewer* viewer = Frame->GLSceneViewer();
    // Five blocks of feed nodes and one of rapids: six slices of one block each.
    constexpr size_t Nodes = 4 * TToolPathNodeArray::NodesPerBlock + 1000;
    Frame->SetToolPath(MakeLongPath(Nodes));
    Frame->ZoomToFit(glzm_Top);
    const QImage inOneGo = viewer->grabFramebuffer();
    const size_t bytes = viewer->BufferBytes(Frame->ToolPath());
    // Every node once, and the four that join the feed's five blocks.
    ASSERT_EQ(bytes, (Nodes + 2 + 4) * sizeof(TCNCLinesNode));
    Frame->SetToolPath(nullptr);

    Frame->SetToolPathUploadSliceForTests(std::chrono::nanoseconds(0));
    int ticksWhilePending = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { ticksWhilePending += Frame->ToolPathPending() ? 1 : 0; });
    timer.start(0);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        Frame->SetToolPath(MakeLongPath(Nodes));
        returned = true;
    });
    EXPECT_TRUE(zctest::WaitUntil([&] { return returned.load(); }, 60000));
    worker.join();
    timer.stop();
    EXPECT_GE(ticksWhilePending, 6);
    ASSERT_NE(Frame->ToolPath(), nullptr);
    EXPECT_FALSE(Frame->ToolPathPending());
    EXPECT_EQ(viewer->BufferBytes(Frame->ToolPath()), bytes);
    Frame->ZoomToFit(glzm_Top);
    EXPECT_EQ(viewer->grabFramebuffer(), inOneGo);
}

// A view on a page not shown draws no frame: the buffers of each path it was given must go
// when the path goes, not wait for a frame that may never come.
TEST_F(SceneFrameTest, AHiddenViewFreesTheBuffersOfEachPathItDrops) {
    ShowFrame();
    TGLSceneViewer* viewer = Frame->GLSceneViewer();
    (void)viewer->grabFramebuffer();
    const size_t withoutPath = viewer->HeldBufferBytes();
    Frame->hide();
    for (const size_t nodes : {size_t(3000), size_t(5000), size_t(4000)}) {
        SCOPED_TRACE(nodes);
        Frame->SetToolPath(MakeLongPath(nodes));
        const size_t path = viewer->BufferBytes(Frame->ToolPath());
        ASSERT_GE(path, nodes * sizeof(TCNCLinesNode));
        EXPECT_EQ(viewer->HeldBufferBytes(), withoutPath + path);
    }
    Frame->SetToolPath(nullptr);
    EXPECT_EQ(viewer->HeldBufferBytes(), withoutPath);
}

TEST_F(SceneFrameTest, ModelLoadsClearsAndSurvivesAMissingFile) {
    const QString meshes = zctest::MakeSubDir(QStringLiteral("meshes"));
    const QString square = WriteSquareSTL(meshes);
    const QString missing = meshes + QStringLiteral("/missing.stl");
    const QString notSTL = meshes + QStringLiteral("/broken.stl");
    ASSERT_TRUE(zc_test::WriteFile(notSTL, QByteArray("solid nothing but words")));

    const struct {
        const char* What;
        QString FileName;
        bool Available;
    } cases[] = {
        {"missing file", missing, false},
        {"good file", square, true},
        {"not an STL file", notSTL, false},
        {"good file again", square, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TZcLogCapture log;
        Frame->LoadModel(c.FileName);
        // A model that cannot be shown says which file it was.
        const auto warnings = log.Of(QStringLiteral("zc.view3d"), QtWarningMsg);
        ASSERT_EQ(warnings.size(), c.Available ? 0u : 1u);
        if (!c.Available) {
            EXPECT_TRUE(warnings[0].Text.contains(c.FileName)) << warnings[0].Text.toStdString();
        }
        EXPECT_EQ(Frame->ModelAvailable(), c.Available);
        EXPECT_EQ(Frame->ModelVisible(), c.Available);
        EXPECT_EQ(Frame->Model()->Visible(), c.Available);
        EXPECT_EQ(Frame->ModelTransparency(), c.Available ? 100 : 0);
        EXPECT_EQ(Frame->Model()->MeshObjects().empty(), !c.Available);
        EXPECT_EQ(Frame->UpdateCount(), 0);
    }
    // Opaque at 100: drawn in the opaque pass.
    EXPECT_EQ(Frame->Model()->Material().BlendingMode, bmOpaque);

    uint64_t changes = Frame->GLScene()->ChangeCount();
    Frame->ClearModel();
    EXPECT_FALSE(Frame->ModelAvailable());
    EXPECT_EQ(Frame->ModelTransparency(), 0);
    EXPECT_TRUE(Frame->Model()->MeshObjects().empty());
    EXPECT_GT(Frame->GLScene()->ChangeCount(), changes);
    // Nothing left to clear: the scene is not changed (not redrawn).
    changes = Frame->GLScene()->ChangeCount();
    Frame->ClearModel();
    EXPECT_EQ(Frame->GLScene()->ChangeCount(), changes);
    // A model that failed to load is cleared whole.
    Frame->LoadModel(missing);
    EXPECT_EQ(Frame->ModelTransparency(), 0);
    EXPECT_FALSE(Frame->ModelAvailable());
    // Whatever the mesh's own flag says, a cleared model is not visible.
    Frame->Model()->SetVisible(true);
    EXPECT_FALSE(Frame->ModelVisible());
}

TEST_F(SceneFrameTest, ScanProbeMeshLoadsOrStaysEmpty) {
    const QString meshes = zctest::MakeSubDir(QStringLiteral("meshes"));
    Frame->LoadScanAnalogModel(meshes + QStringLiteral("/scan_analog.stl"));
    EXPECT_FALSE(Frame->ScanAnalogModelAvailable());
    EXPECT_FALSE(Frame->ToolScanAnalogModel()->Visible());
    EXPECT_TRUE(Frame->ToolScanAnalogModel()->MeshObjects().empty());

    Frame->LoadScanAnalogModel(WriteSquareSTL(meshes));
    EXPECT_TRUE(Frame->ScanAnalogModelAvailable());
    ASSERT_NE(Frame->ToolScanAnalogModel(), nullptr);
    EXPECT_EQ(Frame->ToolScanAnalogModel()->Parent(), Frame->ToolScanAnalog());
    EXPECT_TRUE(Frame->ToolScanAnalogModel()->Visible());
    EXPECT_EQ(Frame->ToolScanAnalogModel()->MeshObjects().size(), 1u);
    EXPECT_EQ(Frame->ToolScanAnalogModel()->Material().FaceCulling, fcNoCull);
    auto* sharp = dynamic_cast<TGLFreeFormSharpEdges*>(Frame->ToolScanAnalogModel());
    ASSERT_NE(sharp, nullptr);
    EXPECT_TRUE(sharp->EdgesVisible());
    EXPECT_GT(sharp->EdgesCount(), 0);

    // The file gone: the probe empties, its edges too.
    const QString moved = meshes + QStringLiteral("/gone.stl");
    ASSERT_TRUE(QFile::rename(meshes + QStringLiteral("/square.stl"), moved));
    Frame->LoadScanAnalogModel(meshes + QStringLiteral("/square.stl"));
    EXPECT_FALSE(Frame->ScanAnalogModelAvailable());
    EXPECT_FALSE(Frame->ToolScanAnalogModel()->Visible());
    EXPECT_TRUE(Frame->ToolScanAnalogModel()->MeshObjects().empty());
    EXPECT_EQ(sharp->EdgesCount(), 0);

    // A file that cannot be read empties the probe again.
    const QString broken = meshes + QStringLiteral("/broken_probe.stl");
    ASSERT_TRUE(zc_test::WriteFile(broken, QByteArray(90, 'x')));
    Frame->LoadScanAnalogModel(broken);
    EXPECT_FALSE(Frame->ScanAnalogModelAvailable());
    ASSERT_NE(Frame->ToolScanAnalogModel(), nullptr);
    EXPECT_FALSE(Frame->ToolScanAnalogModel()->Visible());
    EXPECT_TRUE(Frame->ToolScanAnalogModel()->MeshObjects().empty());
}
