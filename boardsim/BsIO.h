#pragma once
// The board's inputs and outputs as the monitor symbols of group "I_O" show them, with
// the installer's forcing, and the EtherCAT field bus as its diagnostic symbols report
// it. Part of the machine: it runs under the board's lock.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace boardsim {

enum class SymType : uint8_t;

inline constexpr int kDigitalIOCount = 128;
inline constexpr int kAnalogIOCount = 16;
inline constexpr int kEtherCatSlaveSlots = 64;

// Forced states of "I_O.Digital...ForcedState": none, forced low, forced high.
inline constexpr int kForcedNone = 0;
inline constexpr int kForcedLow = 1;
inline constexpr int kForcedHigh = 2;

struct IOSymbol {
    const char* name;
    SymType type;
    uint32_t count; // 0: simple
    bool writable;
    bool global; // published without a group
};
extern const IOSymbol kIOSymbols[];
extern const std::size_t kIOSymbolCount;

// What the control interface sets beside the inputs: the monitor words of the jog
// controller, the homing inputs and corrections, the spindle voltage, the second feature
// word and the outputs the control switches on.
struct IOSetup {
    uint8_t homingInputs = 0;                        // block A word 43 bits 0-5 (X..C)
    uint16_t jogInputs = 0;                          // block B word 17 bits 0-10
    int32_t handwheel = 0;                           // block B word 16
    uint16_t spindleVoltage = 0;                     // block B word 18 bits 0-15
    std::array<int32_t, 6> homingCorrections{};      // block B words 27-32
    uint32_t featureInfo2 = 0;                       // block B word 41
    std::map<int, bool> outputs;                     // output number (1-128) -> on
    std::array<int16_t, kAnalogIOCount> mpgInputs{}; // "I_O.MPGInputsValue"
};

struct EtherCatSlave {
    int32_t status = 0; // bits 16-31 error code, 0-7 state
    int32_t vendorId = 0;
    int32_t productCode = 0;
    int32_t serialNumber = 0;
    int32_t phyAdd = 0;
    uint8_t portsStatus = 0;
};

struct EtherCatSetup {
    bool present = false; // block A word 36 bit 29: the board has a field bus
    uint8_t netState = 0;
    int32_t lostFrames = 0;
    int16_t activeSlaves = 0;
    int16_t expectedSlaves = 0;
    std::vector<EtherCatSlave> slaves; // at most kEtherCatSlaveSlots are published
};

} // namespace boardsim
