#pragma once
// The tool path of the compiled program, built per tool for the 3D view. The interpolator
// driver fills it sample by sample on the compile thread; SceneLink hands the finished
// lines to the view in one step. Coordinates handed in are millimetres.

#include "osToolPathManagerTypes.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IGLScene;
class TControllerSettings;
class TProgramSettings;
class TToolPathManager;

// Where a tool path reads the settings it draws with: the program settings (colours, line
// width) and the board settings (the kinematics' offset). An empty reader, or one that
// answers null, leaves black paths of width 0 and no offset. Read on the compile thread.
struct TToolPathSettings {
    std::function<const TProgramSettings*()> Program;
    std::function<const TControllerSettings*()> Board;
};

// The path of one tool: its colours, line width and group of lines.
class TToolPathInfo {
public:
    // Colours and width from the tool path manager's program settings at creation; the group
    // is appended to ALinesRoot.
    TToolPathInfo(TToolPathManager* AToolPathManager, TToolPathLines& ALinesRoot, int ALine, int ATool);

    TColor FastColor() const { return FFastColor; }
    TRGBA FastVectorColor() const { return FFastVectorColor; }
    // The group of this tool's lines; it lives as long as this path or the view needs it.
    TToolPathGroup* GLLinesRoot() const { return FGLLinesRoot.get(); }
    const TToolPathPolyline& GLLinesChildFast() const { return FGLLinesRoot->Fast; }
    const TToolPathPolyline& GLLinesChildFeed() const { return FGLLinesRoot->Feed; }
    int Line() const { return FLine; }
    TMovementMode MovementMode() const { return FMovementMode; }
    int Tool() const { return FTool; }
    TColor ToolColor() const { return FToolColor; }
    TToolPathManager* ToolPathManager() const { return FToolPathManager; }
    float ToolPathSize() const { return FToolPathSize; }
    TRGBA ToolVectorColor() const { return FToolVectorColor; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

private:
    friend class TToolPathManager;

    TColor FFastColor = 0;
    TRGBA FFastVectorColor{};
    std::shared_ptr<TToolPathGroup> FGLLinesRoot;
    int FLine = 0;
    TMovementMode FMovementMode = mvmd_Fast;
    int FTool = 0;
    TColor FToolColor = 0;
    TToolPathManager* FToolPathManager = nullptr;
    float FToolPathSize = 0;
    TRGBA FToolVectorColor{};
    bool FVisible = true;
};

class TToolPathManager {
public:
    // The A axis's rotation origin (X, Y, Z) in micrometres, as the manager computes it
    // from the board settings or a work offset.
    using TAxisOriginReader = std::function<std::array<double, 3>()>;

    // AGLScene may be none (the project manager's own instance).
    explicit TToolPathManager(IGLScene* AGLScene, TToolPathSettings ASettings = {});
    ~TToolPathManager();
    TToolPathManager(const TToolPathManager&) = delete;
    TToolPathManager& operator=(const TToolPathManager&) = delete;

    // Under the lock: an empty path; lines handed to the view are taken back from it.
    void Clear();
    // The offset of the whole path from the board's kinematics (see the reader above).
    void UpdateInternals();
    void SetStartingValues(double X, double Y, double Z);
    // The program line given to per-tool paths created afterwards.
    void SetLine(int Value);
    void AddTool(int Tool);
    // One vertex; LineColor is the colour of this segment or clNone for the tool's colour
    // of the mode. A vertex with a coordinate that is not finite is dropped.
    void AddLine(double X, double Y, double Z, TMovementMode Mode, TColor LineColor);
    void AddFeedRateInfo(int Tool, int Line, int Feed);
    // Under the lock: hands the built lines to the view (without one, drops them from
    // the build) and starts a fresh root.
    void SceneLink();

    // None when Index is out of range.
    TToolPathInfo* GetToolPathInfo(int Index) const;
    PFeedRateInfo GetFeedRateInfo(int Index);

    int FeedRateInfoCount() const { return static_cast<int>(FFeedRateInfo.size()); }
    int ToolPathInfoCount() const { return static_cast<int>(FToolPathInfos.size()); }
    int ToolPathVertexCount() const { return FToolPathVertexCount; }
    bool IsSceneLinked() const { return FIsSceneLinked; }
    IGLScene* GLScene() const { return FGLScene; }
    // What the readers answer now (null: none).
    const TProgramSettings* ProgramSettings() const;
    const TControllerSettings* ControllerSettings() const;
    // The root being built (the view's copy after SceneLink is its own).
    const TToolPathLines& ToolPathGLLines() const { return *FToolPathGLLines; }
    double AAxisOriginX() const { return FAAxisOriginX; }
    double AAxisOriginY() const { return FAAxisOriginY; }
    double AAxisOriginZ() const { return FAAxisOriginZ; }

    // Installed by the owner that knows how the A axis's origin is computed; without it,
    // UpdateInternals keeps the offset where the origin would be needed.
    void SetAxisOriginReader(TAxisOriginReader Reader) { FAxisOriginReader = std::move(Reader); }

private:
    void AddVertex(double X, double Y, double Z, TMovementMode Mode, TColor LineColor);
    std::unique_lock<std::recursive_mutex> LockServingHandOvers();

    double FAAxisOriginX = 0;
    double FAAxisOriginY = 0;
    double FAAxisOriginZ = 0;
    TAxisOriginReader FAxisOriginReader;
    TToolPathSettings FSettings;
    std::vector<TFeedRateInfo> FFeedRateInfo;
    IGLScene* FGLScene = nullptr;
    bool FIsSceneLinked = false;
    int FLine = 0;
    double FLinesNodeX = 0;
    double FLinesNodeY = 0;
    double FLinesNodeZ = 0;
    std::recursive_mutex FLock;
    int FTool = 0;
    std::unique_ptr<TToolPathLines> FToolPathGLLines;
    TToolPathInfo* FToolPathInfo = nullptr;
    std::vector<std::unique_ptr<TToolPathInfo>> FToolPathInfos;
    int FToolPathVertexCount = 0;
};
