// The machine control's operations on what surrounds the program: its 3D view and the
// marks of its file, the simulator's playback, the recent files and the program settings
// file. The screens read these objects through the control; they change them only here.

#include "osCNCManager.h"

#include "osCNCSimulatorManager.h"
#include "osManagerCommand.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"

// ---- the program ----

void TCNCManager::SetGLSceneFrame(TGLSceneFrame* Frame) {
    Guarded("SetGLSceneFrame", [&]() -> bool {
        if (FProjectManager)
            FProjectManager->SetGLSceneFrame(Frame);
        return true;
    });
}

void TCNCManager::ClearProjectFileChangedExternally() {
    Guarded("ClearProjectFileChangedExternally", [&]() -> bool {
        if (FProjectManager)
            FProjectManager->ClearFileChangedExternally();
        return true;
    });
}

void TCNCManager::BoardSettingsChecked(bool Changed) {
    Command("BoardSettingsChecked", Args(int(Changed)), [&]() -> bool {
        if (!FProjectManager)
            return false;
        if (Changed)
            FProjectManager->ClearData();
        else
            FProjectManager->InvalidateCompilation();
        return true;
    });
}

// ---- the simulator's playback ----

namespace {

// Passes one playback operation on to the simulator; false without one or when it raised.
template <typename TOperation>
bool OnSimulator(const char* Command, TCNCSimulatorManager* Simulator, TOperation&& Operation) {
    return Guarded(Command, [&]() -> bool {
        if (!Simulator)
            return false;
        Operation(*Simulator);
        return true;
    });
}

} // namespace

bool TCNCManager::SimulatorCommand(TSimulatorCommand Command) {
    return OnSimulator("SimulatorCommand", SimulatorManager(),
                       [&](TCNCSimulatorManager& Simulator) { RunSimulatorCommand(Simulator, Command); });
}

bool TCNCManager::SimulatorPlaceAndPauseToLine(int32_t Line) {
    return OnSimulator("SimulatorPlaceAndPauseToLine", SimulatorManager(),
                       [&](TCNCSimulatorManager& Simulator) { Simulator.ProgramPlaceAndPauseToLine(Line); });
}

bool TCNCManager::SimulatorSetCurrentTime(uint32_t Milliseconds) {
    return OnSimulator("SimulatorSetCurrentTime", SimulatorManager(),
                       [&](TCNCSimulatorManager& Simulator) { Simulator.SetCurrentTime(Milliseconds); });
}

bool TCNCManager::SimulatorSetSpeedTrack(int32_t Value) {
    return OnSimulator("SimulatorSetSpeedTrack", SimulatorManager(),
                       [&](TCNCSimulatorManager& Simulator) { Simulator.SetSpeedTrack(Value); });
}

// ---- the recent files and the program settings file ----

void TCNCManager::ValidateRecentFiles() {
    Guarded("ValidateRecentFiles", [&]() -> bool {
        if (FMRUManager)
            FMRUManager->ValidateItems();
        return true;
    });
}

bool TCNCManager::DeleteRecentFile(int Index) {
    return Guarded("DeleteRecentFile", [&]() -> bool {
        if (!FMRUManager || Index < 0 || Index >= FMRUManager->Count())
            return false;
        FMRUManager->Delete(Index);
        return true;
    });
}

bool TCNCManager::LoadProgramSettingsFile(const std::shared_ptr<IMemento>& Root, QString* ErrorText) {
    return Guarded("LoadProgramSettingsFile", [&]() -> bool {
        if (!Root)
            return false;
        // Only the program settings' answer counts: their defaults replace what the
        // operator set; the recent files fall back to an empty list.
        const bool loaded = FProgramSettings && FProgramSettings->LoadFromMemento(Root, ErrorText);
        if (FMRUManager)
            FMRUManager->LoadFromMemento(Root);
        return loaded;
    });
}
