#pragma once
// The 3D view as the tool path manager and the machine model see it. The scene frame
// implements it and is never owned through it.

#include "osGLSceneTypes.h"

#include <memory>

class TToolPathLines;

class IGLScene {
public:
    // Near plane bias of the camera := camera-to-target distance / 1000.
    virtual void AdjustNearPlaneBias() = 0;
    // Opens a batch of scene changes; the outermost EndUpdate re-applies the view settings.
    virtual void BeginUpdate() = 0;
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
