/*
 * Builds the tool path of a compiled program for the 3D view, as one group of rapid and feed
 * polylines per tool. UpdateInternals sets the offset of the whole path from the board's
 * kinematics. SetStartingValues and AddLine store every point relative to that offset, so
 * UpdateInternals has to run before them. AddTool makes a TToolPathInfo that takes its colours and
 * width from the program settings and appends its group to the root being built, and AddLine feeds
 * the current tool's group. SceneLink hands the root to the scene and Clear takes it back, both
 * under a recursive lock that the main thread waits for while it serves hand-overs.
 */
#include "osToolPathManager.h"

#include "osControllerSettings.h"
#include "osIGLScene.h"
#include "osMainThread.h"
#include "osProgramSettings.h"
#include "osView3DLog.h"

#include <cmath>

namespace {

// The alpha given to ColorToRGBA for rapid moves, for the tool's own colour and for a per-segment
// LineColor alike; feed moves get alpha 1.
constexpr float FastAlpha = 0.7f;
constexpr float FeedAlpha = 1.0f;

// The tool's colour by its last digit; a negative tool matches none and stays black.
TColor ToolColorOf(const TProgramSettings& Settings, int Tool) {
    // clang-format off
    const TColor colors[10] = {
        Settings.Toolxx0Color, Settings.Toolxx1Color, Settings.Toolxx2Color, Settings.Toolxx3Color,
        Settings.Toolxx4Color, Settings.Toolxx5Color, Settings.Toolxx6Color, Settings.Toolxx7Color,
        Settings.Toolxx8Color, Settings.Toolxx9Color};
    // clang-format on
    const int digit = Tool % 10;
    // The remainder keeps the sign of Tool: tool 23 gives digit 3 and Toolxx3Color, while tool -3
    // gives -3 and colour 0.
    return digit >= 0 ? colors[digit] : 0;
}

// Values of the board's kinematics model and axis type that move the path.
constexpr int32_t KinematicsIndependentRotAxes = 1;
constexpr int32_t AxisTypeRotaryTable = 4;

} // namespace

// ---- TToolPathInfo ----

TToolPathInfo::TToolPathInfo(TToolPathManager* AToolPathManager, TToolPathLines& ALinesRoot, int ALine,
                             int ATool)
    : FLine(ALine), FTool(ATool), FToolPathManager(AToolPathManager) {
    // Without a manager or program settings the colours stay 0 and the width stays 0.
    const TProgramSettings* settings = AToolPathManager ? AToolPathManager->ProgramSettings() : nullptr;
    if (settings) {
        FFastColor = settings->RapidMoveColor;
        FToolColor = ToolColorOf(*settings, ATool);
        // PathLineSize is in tenths: 15 gives a feed width of 1.5 and, through TToolPathGroup, a
        // rapid width of 1.2.
        FToolPathSize = static_cast<float>(settings->PathLineSize) / 10.0f;
    }
    FFastVectorColor = ColorToRGBA(FFastColor, FastAlpha);
    FToolVectorColor = ColorToRGBA(FToolColor, FeedAlpha);
    FGLLinesRoot = std::make_shared<TToolPathGroup>(FToolPathSize);
    // The group stays shared with this info, so SetVisible still reaches it after SceneLink has
    // handed the root to the view.
    ALinesRoot.Groups.push_back(FGLLinesRoot);
}

void TToolPathInfo::SetVisible(bool Value) {
    // An unchanged value returns before the group's flag is touched.
    if (Value == FVisible)
        return;
    FVisible = Value;
    FGLLinesRoot->SetVisible(Value);
}

// ---- TToolPathManager ----

TToolPathManager::TToolPathManager(IGLScene* AGLScene, TToolPathSettings ASettings)
    : FSettings(std::move(ASettings)), FGLScene(AGLScene),
      FToolPathGLLines(std::make_unique<TToolPathLines>()) {}

const TProgramSettings* TToolPathManager::ProgramSettings() const {
    return FSettings.Program ? FSettings.Program() : nullptr;
}

const TControllerSettings* TToolPathManager::ControllerSettings() const {
    return FSettings.Board ? FSettings.Board() : nullptr;
}

// Clear runs under the lock and takes a linked path back from the scene, so the scene keeps no
// root from a manager that is gone.
TToolPathManager::~TToolPathManager() {
    Clear();
}

void TToolPathManager::Clear() {
    const std::unique_lock guard = LockServingHandOvers();
    FAAxisOriginX = FAAxisOriginY = FAAxisOriginZ = 0;
    FLine = 0;
    FLinesNodeX = FLinesNodeY = FLinesNodeZ = 0;
    FTool = 0;
    FToolPathVertexCount = 0;
    FFeedRateInfo.clear();
    // clear alone keeps the vector's memory; shrink_to_fit gives it back after a large build.
    FFeedRateInfo.shrink_to_fit();
    if (FIsSceneLinked) {
        if (FGLScene)
            FGLScene->SetToolPath(nullptr);
        FIsSceneLinked = false;
    }
    FToolPathGLLines = std::make_unique<TToolPathLines>();
    // The current tool is reset before the infos are destroyed, so no pointer to a freed info is
    // left behind.
    FToolPathInfo = nullptr;
    FToolPathInfos.clear();
}

void TToolPathManager::UpdateInternals() {
    const TControllerSettings* board = ControllerSettings();
    if (board) {
        // Models 0 and 2 to 5 zero the offset. Model 1 with a rotary-table A axis reads the origin
        // in micrometres, so 125000 becomes 125 mm. Any other model or axis type, or a missing
        // reader, keeps the offset it had.
        const int32_t model = board->GetValueByNameFromAnyThread(std::string_view("KinematicsModel"));
        switch (model) {
        case 0:
        case 2:
        case 3:
        case 4:
        case 5:
            FAAxisOriginX = FAAxisOriginY = FAAxisOriginZ = 0;
            break;
        case KinematicsIndependentRotAxes:
            if (board->GetValueByNameFromAnyThread(std::string_view("AAxisType")) != AxisTypeRotaryTable)
                break;
            if (!FAxisOriginReader) {
                qCWarning(lcView3D) << "tool path offset: no reader of the A axis origin installed";
                break;
            }
            {
                const std::array<double, 3> origin = FAxisOriginReader();
                FAAxisOriginX = origin[0] / 1000;
                FAAxisOriginY = origin[1] / 1000;
                FAAxisOriginZ = origin[2] / 1000;
            }
            break;
        default:
            break;
        }
    }
    // The root is placed at the offset, so nodes stored relative to the origin are drawn at the
    // machine's coordinates. This happens even without board settings.
    FToolPathGLLines->PositionX = FAAxisOriginX;
    FToolPathGLLines->PositionY = FAAxisOriginY;
    FToolPathGLLines->PositionZ = FAAxisOriginZ;
}

void TToolPathManager::SetStartingValues(double X, double Y, double Z) {
    // With an origin X of 125, a start X of 130 becomes node X 5; AddVertex uses this node as the
    // first point of the whole path.
    FLinesNodeX = X - FAAxisOriginX;
    FLinesNodeY = Y - FAAxisOriginY;
    FLinesNodeZ = Z - FAAxisOriginZ;
}

void TToolPathManager::SetLine(int Value) {
    FLine = Value;
}

void TToolPathManager::AddTool(int Tool) {
    FTool = Tool;
    // The new info records the program line set last and appends its group to the current root;
    // earlier tools' infos keep their own groups.
    auto info = std::make_unique<TToolPathInfo>(this, *FToolPathGLLines, FLine, Tool);
    FToolPathInfo = info.get();
    FToolPathInfos.push_back(std::move(info));
}

void TToolPathManager::AddLine(double X, double Y, double Z, TMovementMode Mode, TColor LineColor) {
    // Non-finite points return before any tool is opened, so a path holding only such points has
    // no tool.
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z))
        return;
    // A line without a preceding AddTool opens tool 0.
    if (!FToolPathInfo)
        AddTool(0);
    AddVertex(X, Y, Z, Mode, LineColor);
}

// Example with a feed polyline ending at A: rapids to B and C, then a feed to D, append A and C
// transparent, then C and D in colour. The transparent segment A to C is invisible and C to D is
// drawn, while the rapid polyline holds its own segments.
void TToolPathManager::AddVertex(double X, double Y, double Z, TMovementMode Mode, TColor LineColor) {
    TToolPathInfo& info = *FToolPathInfo;
    const bool fast = Mode == mvmd_Fast;
    TToolPathNodeArray& child = fast ? info.FGLLinesRoot->Fast.Nodes : info.FGLLinesRoot->Feed.Nodes;
    TRGBA color = fast ? info.FFastVectorColor : info.FToolVectorColor;
    if (LineColor != clNone)
        color = ColorToRGBA(LineColor, fast ? FastAlpha : FeedAlpha);
    const double px = X - FAAxisOriginX;
    const double py = Y - FAAxisOriginY;
    const double pz = Z - FAAxisOriginZ;

    // The first vertex since Clear starts the whole path at the starting point.
    if (FToolPathVertexCount == 0) {
        // FToolPathVertexCount is counted over all tools, so only the first tool's polyline begins
        // at the starting point; the node then moves to this vertex, and the add below draws start
        // to vertex.
        child.Add(float(FLinesNodeX), float(FLinesNodeY), float(FLinesNodeZ), color);
        ++FToolPathVertexCount;
        FLinesNodeX = px;
        FLinesNodeY = py;
        FLinesNodeZ = pz;
        info.FMovementMode = Mode;
    }

    // Continuing in the other polyline: jump invisibly from where this one ended to the
    // last point, then start visibly there.
    bool needsStart = child.Empty();
    // The mode is kept per tool, so a new tool's first vertex compares against its own initial
    // rapid mode, not the previous tool's.
    if (info.FMovementMode != Mode) {
        needsStart = true;
        if (!child.Empty()) {
            const TCNCLinesNode last = child.Last();
            child.Add(last.X, last.Y, last.Z, TransparentBlack);
            child.Add(float(FLinesNodeX), float(FLinesNodeY), float(FLinesNodeZ), TransparentBlack);
            FToolPathVertexCount += 2;
        }
    }
    if (needsStart) {
        // An empty polyline, whether of a new tool or of a mode not yet used, starts visibly at
        // the last point handed in, even when that point belongs to the previous tool.
        child.Add(float(FLinesNodeX), float(FLinesNodeY), float(FLinesNodeZ), color);
        ++FToolPathVertexCount;
    }

    info.FMovementMode = Mode;
    FLinesNodeX = px;
    FLinesNodeY = py;
    FLinesNodeZ = pz;
    child.Add(float(px), float(py), float(pz), color);
    ++FToolPathVertexCount;
}

void TToolPathManager::AddFeedRateInfo(int Tool, int Line, int Feed) {
    // Records are kept in call order and are not taken under the lock.
    FFeedRateInfo.push_back(TFeedRateInfo{Tool, Line, Feed});
}

void TToolPathManager::SceneLink() {
    const std::unique_lock guard = LockServingHandOvers();
    if (FGLScene) {
        // The per-tool paths keep their groups: they still show and hide them in the view.
        FGLScene->SetToolPath(std::move(FToolPathGLLines));
        FIsSceneLinked = true;
    }
    // The fresh root starts at position 0 with no groups; only tools added after this call go into
    // it.
    FToolPathGLLines = std::make_unique<TToolPathLines>();
}

std::unique_lock<std::recursive_mutex> TToolPathManager::LockServingHandOvers() {
    // The lock is deferred so that the main thread can poll it with try_lock. Returning the
    // unique_lock moves ownership to the caller, whose scope then releases it.
    std::unique_lock lock(FLock, std::defer_lock);
    // The compile thread holds the lock while the view takes its path on the main
    // thread, so the main thread serves that hand-over while it waits for the lock.
    if (IsMainThread())
        ServeMainThreadHandOversUntil([&] { return lock.try_lock(); });
    else
        lock.lock();
    return lock;
}

TToolPathInfo* TToolPathManager::GetToolPathInfo(int Index) const {
    if (Index < 0 || Index >= ToolPathInfoCount())
        return nullptr;
    return FToolPathInfos[static_cast<size_t>(Index)].get();
}

// The pointer points into the vector and is only valid until the next AddFeedRateInfo or Clear.
PFeedRateInfo TToolPathManager::GetFeedRateInfo(int Index) {
    if (Index < 0 || Index >= FeedRateInfoCount())
        return nullptr;
    return &FFeedRateInfo[static_cast<size_t>(Index)];
}
