#pragma once
// The machine control as the shared dialogs see it, without a board: board settings of
// the test's own, a tools library of a few numbers, the tool-in-spindle feature on, and
// the commands recorded.

#include "osControllerSettings.h"
#include "ZcFakeMachineControl.h"

class TDialogsTestControl : public TFakeMachineControl {
public:
    TDialogsTestControl() {
        Board = &board;
        LibraryTools = {3, 7};
        Record.DefineToolInSpindleAvailable = true;
    }

    void SetToolChangeType(int32_t Value) { board.SetValueByName(std::string_view("ToolChangeType"), Value); }

    TControllerSettings board;
};
