#pragma once
// The 3D view as the tool path manager sees it. The scene frame implements it; only the
// tool path hand-over is declared so far.

#include <memory>

class TToolPathLines;

class IGLScene {
public:
    // Replaces the shown tool path by Value (none removes it); the view owns what it is
    // given. May be called from any thread: the view completes the swap on the main
    // thread before it returns.
    virtual void SetToolPath(std::unique_ptr<TToolPathLines> Value) = 0;

protected:
    ~IGLScene() = default;
};
