#pragma once
// Program and board settings of the test's own, and a scene that records what it is given:
// enough for a tool path manager to build and hand over its lines.

#include "osControllerSettings.h"
#include "osIGLScene.h"
#include "osProgramSettings.h"
#include "osToolPathManager.h"
#include "osToolPathManagerTypes.h"

#include <memory>
#include <string>
#include <vector>

class TToolPathTestSettings {
public:
    TToolPathTestSettings();

    TProgramSettings Program;
    TControllerSettings Board;

    // Readers of the two, for a tool path manager.
    TToolPathSettings Readers() const {
        return {[this] { return &Program; }, [this] { return &Board; }};
    }
};

// Keeps the path it was given last, and a line per call: "path of N groups" or "none".
class TRecordingScene : public IGLScene {
public:
    void SetToolPath(std::unique_ptr<TToolPathLines> Value) override;
    void AdjustNearPlaneBias() override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void ZoomToFit(TGLZoomMode) override {}

    std::unique_ptr<TToolPathLines> Shown;
    std::vector<std::string> Calls;
};
