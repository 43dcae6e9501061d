#include "osJogManager.h"

#include "osControllerSettings.h"
#include "osKavroDataMonitor.h"
#include "osProgramSettings.h"

#include <cmath>
#include <limits>

namespace {

constexpr double MillimetresPerInch = 25.4;

// Settings as the jog reads them; a null settings object gives a fresh one's values.
const TProgramSettings& ProgramSettingsOrDefaults(const TProgramSettings* Settings) {
    if (Settings)
        return *Settings;
    static const TProgramSettings Defaults;
    return Defaults;
}

// Truncation toward zero of a distance computed in floating point. A product that is
// an integer on paper (1.001 mm * 1000) may come out a hair below it in binary, and
// plain truncation would then lose a whole unit; a value within 1e-9 of an integer is
// taken as that integer. The margin is absolute: one growing with the value would
// round up real fractions of large distances (999999.9995 is not 1000000).
// Values outside 32 bits are clamped, and a value that is not a number gives 0.
int32_t TruncateDistance(double Value) {
    if (!std::isfinite(Value))
        return 0;
    const double Nearest = std::round(Value);
    if (std::fabs(Value - Nearest) <= 1e-9)
        Value = Nearest;
    Value = std::trunc(Value);
    if (Value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (Value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(Value);
}

} // namespace

TJogManager::TJogManager(IJogManagerHost& Host, TKavroDataMonitor& Monitor)
    : FHost(Host), FMonitor(Monitor) {}

TJogManager::~TJogManager() = default;

int32_t TJogManager::JogSpaceOfMode(TJogSpaceMode Mode, int32_t Custom) {
    switch (Mode) {
    case jsmdCustom:
        return Custom;
    case jsmdStepA:
        return 1000;
    case jsmdStepB:
        return 100;
    case jsmdStepC:
        return 10;
    case jsmdStepD:
        return 1;
    default:
        return 0;
    }
}

int TJogManager::JogCommandAxis(TJogCommand Command) {
    if (Command <= jgcmNone || Command > jgcmCFw)
        return -1;
    return (int(Command) - 1) / 2;
}

bool TJogManager::IsForwardJogCommand(TJogCommand Command) {
    return JogCommandAxis(Command) >= 0 && (int(Command) - 1) % 2 == 1;
}

bool TJogManager::IsRotaryJogCommand(TJogCommand Command) {
    return JogCommandAxis(Command) >= 3;
}

void TJogManager::SetCommand(TJogCommand JogCommand) {
    FMonitor.SetJogSpaceStopMode(ProgramSettingsOrDefaults(FHost.JogProgramSettings()).JogSpaceStopMode);
    ClearCommand();
    if (JogCommandAxis(JogCommand) >= 0)
        JogApply(JogCommand, true);
}

void TJogManager::ClearCommand() {
    const TJogCommands Held = FJogCommands;
    for (int c = jgcmNone + 1; c < JogCommandCount; ++c)
        if (Held.test(size_t(c)))
            JogApply(TJogCommand(c), false);
    FJogCommands.reset();
}

void TJogManager::JogApply(TJogCommand Command, bool Pressed) {
    const int Axis = JogCommandAxis(Command);
    if (Axis < 0)
        return;
    // Read before the output-area lock: the manager's state lock is never taken
    // inside it, so the polling thread's write-back cannot meet it in the other order.
    const bool Connected = FHost.JogConnectionState() == cncs_Connected;
    const TProgramSettings& Settings = ProgramSettingsOrDefaults(FHost.JogProgramSettings());

    // One hold for the whole step: the write-back never sends half a command.
    FMonitor.MonitorILock();
    struct TUnlock {
        TKavroDataMonitor& Monitor;
        ~TUnlock() { Monitor.MonitorIUnLock(); }
    } Unlock{FMonitor};

    if (!Connected) {
        FMonitor.SetJogDistance(0);
        ClearJogInterpolatedDistances();
        FMonitor.SetJogPulseDistance(0);
        for (int i = 0; i < 6; ++i) {
            FMonitor.SetJogMovementBw(i, false);
            FMonitor.SetJogMovementFw(i, false);
        }
        return;
    }

    FJogCommands.reset();
    FJogCommands.set(size_t(Command));
    const bool Rotary = IsRotaryJogCommand(Command);
    const bool RotaryInInches = Rotary && Settings.UnitsMode == unmdINCH;

    if (Pressed && FJogSpaceMode != jsmdDisabled) {
        // Step jog.
        int32_t Distance = JogSpaceOfMode(FJogSpaceMode, FJogSpaceCustom);
        if (RotaryInInches)
            Distance = int32_t(double(Distance) / MillimetresPerInch);
        if (Distance <= 0)
            Distance = 1;
        JogApplySpace(Distance);
        FMonitor.SetJogPulseDistance(0);
        if (Settings.AutoDisableJogSpaceMode)
            FJogSpaceMode = jsmdDisabled;
    } else if (Pressed) {
        // Continuous jog, optionally in pulses.
        FMonitor.SetJogDistance(0);
        ClearJogInterpolatedDistances();
        int32_t Pulse = 0;
        if (FJogPulseDistanceEnabled) {
            double Product = Settings.JogPulseDistance * 1000.0;
            if (RotaryInInches)
                Product /= MillimetresPerInch;
            Pulse = TruncateDistance(Product);
        }
        FMonitor.SetJogPulseDistance(Pulse);
    } else {
        // Released: the interpolated distances stay as they are.
        FMonitor.SetJogDistance(0);
        FMonitor.SetJogPulseDistance(0);
    }

    if (IsForwardJogCommand(Command))
        FMonitor.SetJogMovementFw(Axis, Pressed);
    else
        FMonitor.SetJogMovementBw(Axis, Pressed);
}

void TJogManager::ClearJogInterpolatedDistances() {
    FMonitor.SetJogInterpolatedDistanceMode(0);
    FMonitor.SetJogInterpolatedDistanceX(0);
    FMonitor.SetJogInterpolatedDistanceY(0);
    FMonitor.SetJogInterpolatedDistanceZ(0);
    FMonitor.SetJogInterpolatedDistanceA(0);
    FMonitor.SetJogInterpolatedDistanceB(0);
    FMonitor.SetJogInterpolatedDistanceC(0);
}

void TJogManager::JogApplySpace(int32_t Distance) {
    // 0 when block A is not valid.
    int Mode = int(FMonitor.ActiveJogMode());
    if (Mode == 0) {
        const TControllerSettings* Controller = FHost.JogControllerSettings();
        Mode = Controller ? int(Controller->GetValueByName(std::string_view("JogModeDefault"))) : 0;
    }
    if (Mode == 0) {
        ClearJogInterpolatedDistances();
        FMonitor.SetJogDistance(Distance);
    } else if (Mode == 1) {
        FMonitor.SetJogInterpolatedDistanceMode(1);
        FMonitor.SetJogInterpolatedDistanceX(Distance);
        FMonitor.SetJogInterpolatedDistanceY(Distance);
        FMonitor.SetJogInterpolatedDistanceZ(Distance);
        FMonitor.SetJogInterpolatedDistanceA(Distance);
        FMonitor.SetJogInterpolatedDistanceB(Distance);
        FMonitor.SetJogInterpolatedDistanceC(Distance);
        FMonitor.SetJogDistance(0);
    }
    // Any other mode is the board's own business: nothing is written.
}
