#pragma once
// The manager as the shared dialogs see it, without a board: board settings of the
// test's own, a tools library of a few numbers, a switchable tool-in-spindle feature,
// and the commands recorded.

#include "osControllerSettings.h"
#include "ZcStubCNCManager.h"

#include <set>
#include <utility>
#include <vector>

class FakeDialogsManager : public TStubCNCManager {
public:
    TControllerSettings* ControllerSettings() const override { return &board; }

    bool DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) override {
        defined.emplace_back(ToolID, EnableG43Compensation);
        return defineResult;
    }
    bool GetDefineToolInSpindleAvailable() const override { return defineAvailable; }
    bool GetToolInLibrary(int32_t ToolID) const override { return tools.count(ToolID) > 0; }

    void SetToolChangeType(int32_t Value) { board.SetValueByName(std::string_view("ToolChangeType"), Value); }

    mutable TControllerSettings board;
    std::set<int32_t> tools{3, 7};
    bool defineAvailable = true;
    bool defineResult = true;
    std::vector<std::pair<int16_t, bool>> defined;
};
