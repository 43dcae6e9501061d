#pragma once
// A manager that answers program and board settings of its own, and a scene that records
// what it is given: enough for a tool path manager to build and hand over its lines.

#include "osControllerSettings.h"
#include "osIGLScene.h"
#include "osProgramSettings.h"
#include "osToolPathManagerTypes.h"
#include "ZcStubCNCManager.h"

#include <memory>
#include <string>
#include <vector>

class TSettingsOnlyCNCManager : public TStubCNCManager {
public:
    TSettingsOnlyCNCManager();

    TProgramSettings Program;
    TControllerSettings Board;

    TControllerSettings* ControllerSettings() const override {
        return const_cast<TControllerSettings*>(&Board);
    }
    TProgramSettings* ProgramSettings() const override { return const_cast<TProgramSettings*>(&Program); }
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
