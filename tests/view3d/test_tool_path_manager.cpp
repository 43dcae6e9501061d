/*
 * Checks how the tool-path manager turns tool changes and feed or rapid moves into per-tool
 * polylines of coloured nodes. It also covers how the manager hands the built root to a scene and
 * clears it, its indexed lookups, and the block storage of nodes. `TToolPathTestSettings` gives
 * every tool digit its own colour, so `ColorName` can name each node by its colour. `Dump` turns
 * the whole build into one string, so each table case compares a single text. The last case runs
 * `SceneLink` on a worker while the main thread calls `Clear`.
 */
#include "osToolPathManager.h"

#include "osMainThread.h"
#include "ZcToolPathFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace {

// Distinct colours, red in the low byte.
constexpr TColor RapidColor = 0x0000C0;
// Red is 0x10 and the third byte is 0x10 * (Digit + 1); for example digit 2 gives 0x300010.
// `ColorName` therefore looks for {0x10, 0, 0x30, 255}, which shows that the low byte of `TColor`
// is red.
constexpr TColor ToolColor(int Digit) {
    return 0x100000 * (Digit + 1) + 0x10;
}
constexpr TColor Override = 0x00FF00;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// Fills the settings the manager reads: the rapid colour, the ten tool-digit colours and the line
// size.
TToolPathTestSettings::TToolPathTestSettings() {
    Program.RapidMoveColor = RapidColor;
    TColor* tools[10] = {&Program.Toolxx0Color, &Program.Toolxx1Color, &Program.Toolxx2Color,
                         &Program.Toolxx3Color, &Program.Toolxx4Color, &Program.Toolxx5Color,
                         &Program.Toolxx6Color, &Program.Toolxx7Color, &Program.Toolxx8Color,
                         &Program.Toolxx9Color};
    for (int d = 0; d < 10; ++d)
        *tools[d] = ToolColor(d);
    // With this value the dumps expect a feed width of 1.5 and a rapid width of 1.2.
    Program.PathLineSize = 15;
}

// Records each hand-over as text ("path of N groups" or "none") and keeps the path, so tests can
// look at the groups the view holds.
void TRecordingScene::SetToolPath(std::unique_ptr<TToolPathLines> Value) {
    Calls.push_back(Value ? "path of " + std::to_string(Value->Groups.size()) + " groups"
                          : std::string("none"));
    Shown = std::move(Value);
}

namespace {

// The node colours by name: "R" rapid (alpha 0.7), "t<d>" the feed colour of tool digit d,
// "-" transparent black, "k" opaque black, "g" / "g7" the override at alpha 1 / 0.7.
std::string ColorName(TRGBA C) {
    // Alpha 178 is 0.7 × 255 cut down to an integer, the alpha that rapid and overridden rapid
    // nodes carry.
    if (C == TransparentBlack)
        return "-";
    if (C == TRGBA{0, 0, 0, 255})
        return "k";
    if (C == TRGBA{0xC0, 0, 0, 178})
        return "R";
    if (C == TRGBA{0, 0xFF, 0, 255})
        return "g";
    if (C == TRGBA{0, 0xFF, 0, 178})
        return "g7";
    for (int d = 0; d < 10; ++d)
        if (C == TRGBA{0x10, 0, uint8_t(0x10 * (d + 1)), 255})
            return "t" + std::to_string(d);
    // Any other colour prints as #RRGGBBAA, so a failing case shows its value; "#", eight hex
    // digits and the terminator fit in 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", C.R, C.G, C.B, C.A);
    return hex;
}

std::string Number(double V) {
    char text[32];
    // %g prints 1.5 as "1.5" and 0 as "0", which keeps the expected strings short.
    std::snprintf(text, sizeof text, "%g", V);
    return text;
}

std::string Nodes(const TToolPathPolyline& Line) {
    std::string out;
    for (size_t i = 0; i < Line.Nodes.Count(); ++i) {
        const TCNCLinesNode& n = Line.Nodes[i];
        out +=
            (i ? " " : "") + Number(n.X) + "," + Number(n.Y) + "," + Number(n.Z) + ":" + ColorName(n.Color);
    }
    return out;
}

// The whole build as text: vertex count, then per tool: number, line, widths, the rapid
// polyline and the feed polyline.
std::string Dump(const TToolPathManager& M) {
    std::string out = "n=" + std::to_string(M.ToolPathVertexCount());
    for (int i = 0; i < M.ToolPathInfoCount(); ++i) {
        const TToolPathInfo& info = *M.GetToolPathInfo(i);
        // The feed width is printed before the rapid width, as in "w1.5/1.2".
        out += " | T" + std::to_string(info.Tool()) + " L" + std::to_string(info.Line()) + " w" +
               Number(info.GLLinesChildFeed().LineWidth) + "/" + Number(info.GLLinesChildFast().LineWidth) +
               " fast[" + Nodes(info.GLLinesChildFast()) + "] feed[" + Nodes(info.GLLinesChildFeed()) + "]";
    }
    return out;
}

// One table row; with `WithSettings` false the manager gets empty settings, which the last case
// shows as black paths of width 0.
struct TToolPathCase {
    const char* Name;
    std::function<void(TToolPathManager&, TToolPathTestSettings&)> Build;
    std::string Expected;
    bool WithSettings = true;
};

TEST(ToolPathManager, BuildsTheNodeSequenceOfEachCase) {
    const TToolPathCase cases[] = {
        {"first vertex after Clear starts at the starting point",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.SetStartingValues(1, 2, 3);
             M.AddTool(5);
             // `n` counts the nodes of both polylines; the starting point set before becomes the
             // first rapid node.
             M.AddLine(4, 5, 6, mvmd_Fast, clNone);
         },
         "n=2 | T5 L0 w1.5/1.2 fast[1,2,3:R 4,5,6:R] feed[]"},
        {"a first feed vertex starts its feed line the same way",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.SetStartingValues(1, 0, 0);
             M.AddTool(2);
             M.AddLine(2, 0, 0, mvmd_Feed, clNone);
             M.AddLine(3, 0, 0, mvmd_Feed, clNone);
         },
         "n=3 | T2 L0 w1.5/1.2 fast[] feed[1,0,0:t2 2,0,0:t2 3,0,0:t2]"},
        {"tool 0 on the fly, with the current line",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.SetLine(7);
             M.AddLine(1, 0, 0, mvmd_Feed, clNone);
         },
         "n=2 | T0 L7 w1.5/1.2 fast[] feed[0,0,0:t0 1,0,0:t0]"},
        {"fast, fast, feed, fast",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.AddTool(1);
             M.AddLine(1, 0, 0, mvmd_Fast, clNone);
             M.AddLine(2, 0, 0, mvmd_Fast, clNone);
             // The feed move shows in the rapid polyline as a transparent pair from 2,0,0 to
             // 2,3,0, and the next rapid starts again at 2,3,0 in its own colour; the feed
             // polyline begins at the start of the move, giving 7 + 2 = 9 nodes.
             M.AddLine(2, 3, 0, mvmd_Feed, clNone);
             M.AddLine(2, 3, 9, mvmd_Fast, clNone);
         },
         "n=9 | T1 L0 w1.5/1.2 fast[0,0,0:R 1,0,0:R 2,0,0:R 2,0,0:- 2,3,0:- 2,3,0:R 2,3,9:R] "
         "feed[2,0,0:t1 2,3,0:t1]"},
        {"feed, fast, feed jumps inside the feed line too",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.AddTool(4);
             M.AddLine(1, 0, 0, mvmd_Feed, clNone);
             M.AddLine(1, 1, 0, mvmd_Fast, clNone);
             // The rapid gap becomes a transparent pair in the feed polyline in the same way, so
             // the feed line holds 6 nodes and the total is 8.
             M.AddLine(2, 1, 0, mvmd_Feed, clNone);
         },
         "n=8 | T4 L0 w1.5/1.2 fast[1,0,0:R 1,1,0:R] feed[0,0,0:t4 1,0,0:t4 1,0,0:- 1,1,0:- 1,1,0:t4 "
         "2,1,0:t4]"},
        {"a colour overrides one segment; clNone goes back to the tool's",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.AddTool(3);
             // An overridden segment colours both of its nodes, at alpha 1 for feed and 0.7 for
             // rapid; the next segment with clNone only adds its end node, in the tool's colour.
             M.AddLine(1, 0, 0, mvmd_Feed, Override);
             M.AddLine(2, 0, 0, mvmd_Feed, clNone);
             M.AddLine(3, 0, 0, mvmd_Fast, Override);
             M.AddLine(4, 0, 0, mvmd_Fast, clNone);
         },
         "n=6 | T3 L0 w1.5/1.2 fast[2,0,0:g7 3,0,0:g7 4,0,0:R] feed[0,0,0:g 1,0,0:g 2,0,0:t3]"},
        {"tools 13 and -1; a new tool continues from the last point",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.SetLine(10);
             // Tool 13 is drawn in the colour of digit 3 and tool -1 in opaque black. The second
             // tool's feed starts at 1,0,0, the last point of the first tool, and each entry keeps
             // the line that was set when its tool was added.
             M.AddTool(13);
             M.AddLine(1, 0, 0, mvmd_Feed, clNone);
             M.SetLine(20);
             M.AddTool(-1);
             M.AddLine(1, 1, 0, mvmd_Feed, clNone);
             M.AddLine(1, 2, 0, mvmd_Fast, clNone);
         },
         "n=6 | T13 L10 w1.5/1.2 fast[] feed[0,0,0:t3 1,0,0:t3] | T-1 L20 w1.5/1.2 fast[1,1,0:R 1,2,0:R] "
         "feed[1,0,0:k 1,1,0:k]"},
        {"a tool that comes again gets a path of its own",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             // Adding the same tool number again starts a new entry instead of continuing the
             // first one.
             M.AddTool(1);
             M.AddLine(1, 0, 0, mvmd_Fast, clNone);
             M.AddTool(1);
             M.AddLine(2, 0, 0, mvmd_Fast, clNone);
         },
         "n=4 | T1 L0 w1.5/1.2 fast[0,0,0:R 1,0,0:R] feed[] | T1 L0 w1.5/1.2 fast[1,0,0:R 2,0,0:R] feed[]"},
        {"a coordinate that is not finite drops the whole call",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             // No call is taken, so not even the tool-0 entry is created and there is no entry at
             // all.
             M.AddLine(NaN, 0, 0, mvmd_Feed, clNone);
             M.AddLine(0, Inf, 0, mvmd_Feed, clNone);
             M.AddLine(0, 0, -Inf, mvmd_Fast, clNone);
         },
         "n=0"},
        {"a coordinate that is not finite leaves the path as it was",
         [](TToolPathManager& M, TToolPathTestSettings&) {
             M.AddTool(0);
             M.AddLine(1, 0, 0, mvmd_Feed, clNone);
             // The two dropped calls leave the current point at 1,0,0, so the next feed continues
             // the line from there with no gap.
             M.AddLine(2, NaN, 0, mvmd_Fast, clNone);
             M.AddLine(2, 0, Inf, mvmd_Feed, clNone);
             M.AddLine(3, 0, 0, mvmd_Feed, clNone);
         },
         "n=3 | T0 L0 w1.5/1.2 fast[] feed[0,0,0:t0 1,0,0:t0 3,0,0:t0]"},
        {"kinematics 1 with a rotary table: nodes relative to the A axis origin",
         [](TToolPathManager& M, TToolPathTestSettings& C) {
             // Model 1 with A-axis type 4 makes `UpdateInternals` read the origin. The values in
             // thousandths become an offset of (10,20,-5), and nodes are stored minus that offset:
             // the start (10,20,-5) becomes 0,0,0 and (11,20,-4.5) becomes 1,0,0.5.
             C.Board.SetValueByName(std::string_view("KinematicsModel"), 1);
             C.Board.SetValueByName(std::string_view("AAxisType"), 4);
             M.SetAxisOriginReader([] { return std::array<double, 3>{10000, 20000, -5000}; });
             M.UpdateInternals();
             M.SetStartingValues(10, 20, -5);
             M.AddLine(11, 20, -4.5, mvmd_Feed, clNone);
         },
         "n=2 | T0 L0 w1.5/1.2 fast[] feed[0,0,0:t0 1,0,0.5:t0]"},
        {"no settings to read: black paths of width 0",
         [](TToolPathManager& M, TToolPathTestSettings&) { M.AddLine(1, 0, 0, mvmd_Fast, clNone); },
         "n=2 | T0 L0 w0/0 fast[0,0,0:#000000b2 1,0,0:#000000b2] feed[]", false},
    };
    // Each case gets a new settings object and a new manager, so no state carries over from one
    // case to the next.
    for (const TToolPathCase& c : cases) {
        TToolPathTestSettings cnc;
        TToolPathManager manager(nullptr, c.WithSettings ? cnc.Readers() : TToolPathSettings{});
        c.Build(manager, cnc);
        EXPECT_EQ(Dump(manager), c.Expected) << c.Name;
    }
}

// A first update under model 1 with type 4 reads an origin X of 2000, which is 2 mm. The second
// update uses the case's settings with an origin X of 7000. Models 0 and 2 to 5 clear the offset,
// model 1 with type 4 reads 7, and another axis type or an unknown model keeps the 2.
TEST(ToolPathManager, OffsetFollowsTheKinematicsModel) {
    struct TCase {
        int32_t Model;
        int32_t AAxisType;
        double ExpectedX; // after a first update with model 1 and a rotary table at X 2 mm
    };
    // clang-format off
    const TCase cases[] = {
        {0, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 4, 0}, {5, 4, 0},
        {1, 4, 7},  // the origin read now
        {1, 3, 2},  // another axis type keeps the offset
        {6, 4, 2},  // an unknown model keeps it
    };
    // clang-format on
    for (const TCase& c : cases) {
        TToolPathTestSettings cnc;
        TToolPathManager manager(nullptr, cnc.Readers());
        double originX = 2000;
        manager.SetAxisOriginReader([&originX] { return std::array<double, 3>{originX, -1000, 3000}; });
        cnc.Board.SetValueByName(std::string_view("KinematicsModel"), 1);
        cnc.Board.SetValueByName(std::string_view("AAxisType"), 4);
        manager.UpdateInternals();
        cnc.Board.SetValueByName(std::string_view("KinematicsModel"), c.Model);
        cnc.Board.SetValueByName(std::string_view("AAxisType"), c.AAxisType);
        originX = 7000;
        manager.UpdateInternals();
        // Y and Z are read with X and do not change between updates, so they are -1 and 3 whenever
        // an offset is kept, and 0 when it is cleared.
        const double expectedY = c.ExpectedX == 0 ? 0 : -1;
        const double expectedZ = c.ExpectedX == 0 ? 0 : 3;
        EXPECT_EQ(manager.AAxisOriginX(), c.ExpectedX) << c.Model << "/" << c.AAxisType;
        EXPECT_EQ(manager.AAxisOriginY(), expectedY) << c.Model << "/" << c.AAxisType;
        EXPECT_EQ(manager.AAxisOriginZ(), expectedZ) << c.Model << "/" << c.AAxisType;
        // The root carries the offset back onto the relative nodes.
        EXPECT_EQ(manager.ToolPathGLLines().PositionX, c.ExpectedX);
        EXPECT_EQ(manager.ToolPathGLLines().PositionY, expectedY);
        EXPECT_EQ(manager.ToolPathGLLines().PositionZ, expectedZ);
        // `Clear` also drops the offset.
        manager.Clear();
        EXPECT_EQ(manager.AAxisOriginX(), 0);
    }
}

// Clearing and handing over, with and without a scene.
TEST(ToolPathManager, SceneLinkAndClearHandThePathOverAndBack) {
    TToolPathTestSettings cnc;
    TRecordingScene scene;
    TToolPathManager manager(&scene, cnc.Readers());
    manager.AddTool(1);
    manager.AddLine(1, 0, 0, mvmd_Feed, clNone);
    manager.AddTool(2);
    manager.AddLine(2, 0, 0, mvmd_Fast, clNone);
    // The arguments are tool, line and feed, as the reads in the indexed-access case show.
    manager.AddFeedRateInfo(1, 5, 1200);

    // The root with its two tool groups goes to the scene, and the manager starts a new, empty
    // root. The entries still point at the groups the scene now owns, so their visibility switches
    // act on what is shown.
    manager.SceneLink();
    ASSERT_EQ(scene.Calls, (std::vector<std::string>{"path of 2 groups"}));
    EXPECT_TRUE(manager.IsSceneLinked());
    EXPECT_TRUE(manager.ToolPathGLLines().Groups.empty()) << "a fresh root is started";
    // The listed paths still switch the groups the view shows.
    ASSERT_EQ(manager.ToolPathInfoCount(), 2);
    EXPECT_EQ(manager.GetToolPathInfo(0)->GLLinesRoot(), scene.Shown->Groups[0].get());
    manager.GetToolPathInfo(1)->SetVisible(false);
    EXPECT_FALSE(scene.Shown->Groups[1]->Visible());
    EXPECT_TRUE(scene.Shown->Groups[0]->Visible());

    manager.Clear();
    EXPECT_EQ(scene.Calls, (std::vector<std::string>{"path of 2 groups", "none"}));
    EXPECT_FALSE(manager.IsSceneLinked());
    EXPECT_EQ(manager.ToolPathInfoCount(), 0);
    EXPECT_EQ(manager.ToolPathVertexCount(), 0);
    EXPECT_EQ(manager.FeedRateInfoCount(), 0);

    // Once unlinked, `Clear` has nothing to hand over and sends nothing to the view.
    manager.Clear();
    EXPECT_EQ(scene.Calls.size(), 2u) << "a second Clear tells the view nothing more";

    // After Clear the path starts again from the origin, for tool 0.
    manager.AddLine(1, 1, 1, mvmd_Fast, clNone);
    EXPECT_EQ(Dump(manager), "n=2 | T0 L0 w1.5/1.2 fast[0,0,0:R 1,1,1:R] feed[]");
}

TEST(ToolPathManager, WithoutASceneThePathsKeepTheirLines) {
    TToolPathTestSettings cnc;
    TToolPathManager manager(nullptr, cnc.Readers());
    manager.AddTool(6);
    manager.AddLine(1, 2, 3, mvmd_Feed, clNone);
    // With no scene, `SceneLink` does not link but still starts a new root, and each entry keeps
    // the group it built.
    manager.SceneLink();
    EXPECT_FALSE(manager.IsSceneLinked());
    EXPECT_TRUE(manager.ToolPathGLLines().Groups.empty());
    // The old root is gone; the path still holds its group and its nodes.
    EXPECT_EQ(Dump(manager), "n=2 | T6 L0 w1.5/1.2 fast[] feed[0,0,0:t6 1,2,3:t6]");
    manager.GetToolPathInfo(0)->SetVisible(false);
    EXPECT_FALSE(manager.GetToolPathInfo(0)->GLLinesRoot()->Visible());
}

TEST(ToolPathManager, IndexedAccessAnswersNoneOutOfRange) {
    TToolPathTestSettings cnc;
    TToolPathManager manager(nullptr, cnc.Readers());
    manager.AddTool(1);
    manager.AddTool(2);
    // A negative feed is stored as it was given.
    manager.AddFeedRateInfo(2, 40, 1500);
    manager.AddFeedRateInfo(2, 41, -3);
    struct TCase {
        int Index;
        int Tool; // 0: none expected
    };
    // Index -1 and the index equal to the count are outside the list and give no entry.
    const TCase tools[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 0}};
    for (const TCase& c : tools) {
        TToolPathInfo* info = manager.GetToolPathInfo(c.Index);
        EXPECT_EQ(info ? info->Tool() : 0, c.Tool) << c.Index;
    }
    EXPECT_EQ(manager.GetToolPathInfo(manager.ToolPathInfoCount()), nullptr);
    EXPECT_EQ(manager.GetFeedRateInfo(-1), nullptr);
    EXPECT_EQ(manager.GetFeedRateInfo(2), nullptr);
    ASSERT_NE(manager.GetFeedRateInfo(1), nullptr);
    EXPECT_EQ(manager.GetFeedRateInfo(0)->Line, 40);
    EXPECT_EQ(manager.GetFeedRateInfo(1)->Feed, -3);
    EXPECT_EQ(manager.GetFeedRateInfo(1)->Tool, 2);
}

// The node blocks: a long polyline spans blocks without moving what it holds.
TEST(ToolPathNodeArray, NodesSpanBlocksInOrder) {
    TToolPathNodeArray shortPath;
    for (int i = 0; i < 300; ++i)
        shortPath.Add(float(i), 1, 2, TRGBA{1, 2, 3, 4});
    // 300 nodes reserve room for 512, not for a whole block.
    EXPECT_EQ(shortPath.CapacityBytes(), 512 * sizeof(TCNCLinesNode)) << "a short path stays small";
    EXPECT_EQ(shortPath[299].X, 299);
    EXPECT_EQ(shortPath[0].Color, (TRGBA{1, 2, 3, 4}));

    TToolPathNodeArray nodes;
    // Two full blocks and three nodes, so one more `Add` makes the third block hold 4.
    const size_t count = TToolPathNodeArray::NodesPerBlock * 2 + 3;
    for (size_t i = 0; i < count; ++i)
        nodes.Add(float(i), 0, 0, TRGBA{1, 2, 3, 4});
    const TCNCLinesNode* firstBlock = nodes.Block(0).data();
    nodes.Add(-1, 0, 0, TransparentBlack);
    // Growing into a new block leaves the storage of the first block where it was, so the nodes
    // already stored are not moved.
    EXPECT_EQ(nodes.Block(0).data(), firstBlock);
    ASSERT_EQ(nodes.Count(), count + 1);
    ASSERT_EQ(nodes.BlockCount(), 3u);
    EXPECT_EQ(nodes.Block(0).size(), TToolPathNodeArray::NodesPerBlock);
    EXPECT_EQ(nodes.Block(2).size(), 4u);
    EXPECT_EQ(nodes[TToolPathNodeArray::NodesPerBlock].X, float(TToolPathNodeArray::NodesPerBlock));
    EXPECT_EQ(nodes.Last().X, -1);
    // Node 2 of block 2 is node 2 · NodesPerBlock + 2, which is count − 1, the last node of the
    // loop.
    EXPECT_EQ(nodes.Block(2)[2].X, float(count - 1));
    // Once past the small start, the capacity is whole blocks: three of them here.
    EXPECT_EQ(nodes.CapacityBytes(), 3 * TToolPathNodeArray::NodesPerBlock * sizeof(TCNCLinesNode));
}

} // namespace

namespace {

// Takes the path on the main thread, as the 3D view does.
class MainThreadScene : public TRecordingScene {
public:
    // `Value` is captured by reference, so the store must have run before this call returns.
    void SetToolPath(std::unique_ptr<TToolPathLines> Value) override {
        RunOnMainThread([&] { TRecordingScene::SetToolPath(std::move(Value)); });
    }
};

} // namespace

// The worker calls `SceneLink`, which hands the path to the main thread and waits there while
// holding the manager's lock. The main thread then calls `Clear` while that hand-over is still
// pending. The recorded calls show that the worker's path arrived first and the clear's "none"
// after it.
TEST(ToolPathManager, ClearOnTheMainThreadServesAWorkersHandOver) {
    TToolPathTestSettings cnc;
    MainThreadScene scene;
    TToolPathManager manager(&scene, cnc.Readers());
    manager.AddTool(1);
    manager.AddLine(1, 0, 0, mvmd_Feed, clNone);
    // The worker holds the manager's lock while it waits for the main thread.
    std::thread worker([&] { manager.SceneLink(); });
    // Spins until the worker's hand-over is queued, so `Clear` is sure to run while the worker
    // holds the lock.
    while (PendingMainThreadHandOvers() == 0)
        std::this_thread::yield();
    manager.Clear();
    worker.join();
    EXPECT_EQ(scene.Calls, (std::vector<std::string>{"path of 1 groups", "none"}));
    EXPECT_EQ(scene.Shown, nullptr);
}
