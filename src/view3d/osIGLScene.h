#pragma once
// The 3D view as its helpers see it: the tool path manager, the machine model manager and
// the zoom routine batch their scene changes, hand over the finished tool path and frame
// the scene through it. The scene frame implements it; holding it never owns the frame.

#include "osGLSceneTypes.h"

#include <memory>

class TToolPathLines;

class IGLScene {
public:
    // Near plane bias of the camera := camera-to-target distance / 1000.
    virtual void AdjustNearPlaneBias() = 0;
    // Opens a batch of scene changes.
    virtual void BeginUpdate() = 0;
    // Closes a batch; the outermost close re-applies every view setting once. An unmatched
    // close does nothing.
    virtual void EndUpdate() = 0;
    // Replaces the shown tool path by Value (none removes it); the view owns what it is
    // given. May be called from any thread: the view completes the swap on the main
    // thread before it returns.
    virtual void SetToolPath(std::unique_ptr<TToolPathLines> Value) = 0;
    // Frames the whole scene from a view direction.
    virtual void ZoomToFit(TGLZoomMode Mode) = 0;

protected:
    ~IGLScene() = default;
};

// Inside a catch block: logs that closing a batch of scene changes raised (zc.view3d).
void WarnSceneBatchCloseFailed() noexcept;

// Holds a batch of scene changes open for its lifetime; none does nothing. The close runs
// also when the bracketed work raises, and what the close itself raises is logged, never
// thrown out of the destructor. One guard for every scene that batches: the view
// (IGLScene), the renderer's scene (TGLScene) and the machine model manager, whose batch
// is its scene's.
template <class TScene> class TGLSceneUpdateGuard {
public:
    explicit TGLSceneUpdateGuard(TScene* AScene) : FScene(AScene) {
        if (FScene)
            FScene->BeginUpdate();
    }
    ~TGLSceneUpdateGuard() {
        if (!FScene)
            return;
        try {
            FScene->EndUpdate();
        } catch (...) {
            WarnSceneBatchCloseFailed();
        }
    }
    TGLSceneUpdateGuard(const TGLSceneUpdateGuard&) = delete;
    TGLSceneUpdateGuard& operator=(const TGLSceneUpdateGuard&) = delete;

private:
    TScene* FScene;
};

template <class TScene> TGLSceneUpdateGuard(TScene*) -> TGLSceneUpdateGuard<TScene>;
