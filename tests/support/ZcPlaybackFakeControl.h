#pragma once
// A fake machine control whose simulator playback reaches the simulator the test hands in
// (Simulator), as the manager's reaches its own; every command is still recorded.

#include "ZcFakeMachineControl.h"

#include "osCNCSimulatorManager.h"

class TPlaybackFakeControl : public TFakeMachineControl {
public:
    bool SimulatorCommand(TSimulatorCommand Command) override {
        if (!TFakeMachineControl::SimulatorCommand(Command) || !Simulator)
            return false;
        RunSimulatorCommand(*Simulator, Command);
        return true;
    }
    bool SimulatorPlaceAndPauseToLine(int32_t Line) override {
        if (!TFakeMachineControl::SimulatorPlaceAndPauseToLine(Line) || !Simulator)
            return false;
        Simulator->ProgramPlaceAndPauseToLine(Line);
        return true;
    }
    bool SimulatorSetCurrentTime(uint32_t Milliseconds) override {
        if (!TFakeMachineControl::SimulatorSetCurrentTime(Milliseconds) || !Simulator)
            return false;
        Simulator->SetCurrentTime(Milliseconds);
        return true;
    }
    bool SimulatorSetSpeedTrack(int32_t Value) override {
        if (!TFakeMachineControl::SimulatorSetSpeedTrack(Value) || !Simulator)
            return false;
        Simulator->SetSpeedTrack(Value);
        return true;
    }
};
