#pragma once
// Jog commands: one axis and direction at a time, turned into the jog bits and
// distances of the main data monitor's output area. The polling thread sends them
// with its next write-back; nothing here talks to the board. Main thread only.

#include "osSettingsTypes.h"
#include "osTargetKavro.h"

#include <bitset>
#include <cstdint>

class TControllerSettings;
class TKavroDataMonitor;
class TProgramSettings;

// Bw backward, Fw forward. X, Y and Z are linear, A, B and C rotary.
enum TJogCommand : uint8_t {
    jgcmNone,
    jgcmXBw,
    jgcmXFw,
    jgcmYBw,
    jgcmYFw,
    jgcmZBw,
    jgcmZFw,
    jgcmABw,
    jgcmAFw,
    jgcmBBw,
    jgcmBFw,
    jgcmCBw,
    jgcmCFw
};
constexpr int JogCommandCount = jgcmCFw + 1;

// A set of jog commands, indexed by TJogCommand.
using TJogCommands = std::bitset<JogCommandCount>;

enum TJogSpaceMode : uint8_t { jsmdDisabled, jsmdCustom, jsmdStepA, jsmdStepB, jsmdStepC, jsmdStepD };

// What the jog manager reads from its owner. The settings may be null (tests, or a
// manager still starting): the defaults of a fresh settings object apply then.
class IJogManagerHost {
public:
    virtual TConnectionState JogConnectionState() const = 0;
    virtual const TProgramSettings* JogProgramSettings() const = 0;
    virtual const TControllerSettings* JogControllerSettings() const = 0;

protected:
    ~IJogManagerHost() = default;
};

class TJogManager {
public:
    // Connection state and settings come from Host (the central manager). Both Host
    // and Monitor (the main instance) must outlive the jog manager.
    TJogManager(IJogManagerHost& Host, TKavroDataMonitor& Monitor);
    ~TJogManager();
    TJogManager(const TJogManager&) = delete;
    TJogManager& operator=(const TJogManager&) = delete;

    // A jog button went down (or the remote interface asks): releases the command in
    // progress, then presses JogCommand unless it is jgcmNone.
    void SetCommand(TJogCommand JogCommand);
    // The jog button came up: releases the command in progress.
    void ClearCommand();

    // The command in progress (at most one member).
    TJogCommands JogCommands() const { return FJogCommands; }
    bool JogPulseDistanceEnabled() const { return FJogPulseDistanceEnabled; }
    void SetJogPulseDistanceEnabled(bool Value) { FJogPulseDistanceEnabled = Value; }
    // The custom jog space, board units (thousandths of a millimetre on linear axes).
    int32_t JogSpaceCustom() const { return FJogSpaceCustom; }
    void SetJogSpaceCustom(int32_t Value) { FJogSpaceCustom = Value; }
    TJogSpaceMode JogSpaceMode() const { return FJogSpaceMode; }
    void SetJogSpaceMode(TJogSpaceMode Value) { FJogSpaceMode = Value; }

    // The jog space of a mode in board units; 0 for jsmdDisabled.
    static int32_t JogSpaceOfMode(TJogSpaceMode Mode, int32_t Custom);
    // Axis 0 (X) to 5 (C) of a command; -1 for jgcmNone.
    static int JogCommandAxis(TJogCommand Command);
    static bool IsForwardJogCommand(TJogCommand Command);
    static bool IsRotaryJogCommand(TJogCommand Command);

private:
    void JogApply(TJogCommand Command, bool Pressed);
    void JogApplySpace(int32_t Distance);
    void ClearJogInterpolatedDistances();

    IJogManagerHost& FHost;
    TKavroDataMonitor& FMonitor;

    TJogCommands FJogCommands;
    bool FJogPulseDistanceEnabled = false;
    int32_t FJogSpaceCustom = 0;
    TJogSpaceMode FJogSpaceMode = jsmdDisabled;
};
