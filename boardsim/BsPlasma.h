#pragma once
// The board side of a plasma cutter with torch height control: the torch cycle that each
// lighting runs (probe, pierce, cut) on the machine's clock, the pierce counter, the arc
// voltage THC holds and the one it measures, the height correction THC adds to Z, and
// the operator's four trims, each taken when its change counter changes. It lives inside
// the machine and runs under the board's lock; it is active while the committed parameter
// set has "PTorchEnabled" 1.

#include <array>
#include <cstdint>
#include <string>

namespace boardsim {

// The operator's trims: the offset words and their change counters.
enum PlasmaTrim {
    kTrimVoltage,
    kTrimPiercingDelay,
    kTrimPiercingHeight,
    kTrimWorkingHeight,
    kPlasmaTrimCount
};
struct PlasmaTrimSymbols {
    const char* offset;      // word
    const char* changeEvent; // byte
    int32_t limit;           // the offset is taken within -limit .. limit
};
extern const PlasmaTrimSymbols kPlasmaTrims[kPlasmaTrimCount];

// The steps of the torch cycle as block C word 2 shows them; 0 is cutting.
inline constexpr int kPhaseCutting = 0;
inline constexpr int kPhaseProbing = 1;
inline constexpr int kPhaseToPiercingHeight = 7;
inline constexpr int kPhaseTorchActivation = 9;
inline constexpr int kPhasePiercing = 14;
inline constexpr int kPhaseToWorkingHeight = 16;
inline constexpr int kPhaseEnablingThc = 18;
// How long each step but the piercing takes, in ms of programmed time.
inline constexpr int kPlasmaStepMs = 200;

// Why THC is off (block C word 10 bits 0-7).
inline constexpr int kThcReasonManual = 1; // "INTFMON.THCDisable" set
inline constexpr int kThcReasonGCode = 3;  // after M18

struct PlasmaSetup {
    // Programmed values: tenths of a volt, ms, micrometres.
    int32_t voltage = 1200;
    int32_t piercingDelay = 500;
    int32_t piercingHeight = 3800;
    int32_t workingHeight = 1500;
    int controlMode = 0; // 0 programmed voltage
    int reason = 0;      // a reason of the control's own (0: none)
    bool antiCollision = false;
    int32_t rippleDeciVolts = 20;
    int32_t ripplePeriodMs = 1000;
    // The arc: while cutting its voltage is `voltage` at the working height and rises by
    // this much (tenths of a volt) per millimetre of height above the plate.
    int32_t deciVoltsPerMm = 100;
    // The plate's surface rises by these micrometres per millimetre of X and Y travel from
    // where the cut began (a warped or tilted sheet for THC to follow).
    int32_t plateSlopeX = 0;
    int32_t plateSlopeY = 0;
    // A new change event is taken (its counter remembered) but not the offset.
    bool trimEventWithoutValue = false;
};

struct PlasmaStatus {
    bool active = false;
    bool torch = false;
    int phase = kPhaseCutting;
    int32_t pierces = 0;
    bool arcOk = false;
    bool thcControlling = false;
    int reason = 0;
    int32_t reference = 0; // tenths of a volt
    int32_t actual = 0;
    std::array<int32_t, kPlasmaTrimCount> trims{};
    int32_t height = 0;     // micrometres above the plate while cutting
    int32_t correction = 0; // micrometres THC has added to Z since the torch was lit
};

class Board;

class Plasma {
public:
    explicit Plasma(Board& board) : board_(board) {}

    PlasmaSetup Setup() const { return setup_; }
    void SetSetup(const PlasmaSetup& s) { setup_ = s; }
    PlasmaStatus Status(int64_t now, int32_t voltageOverride, bool thcDisabled) const;

    // The committed set has "PTorchEnabled" 1.
    bool Active() const;
    // The torch lit or put out (M3, M4, M5 or "INTFMON.PlasmaTorch"); a lighting starts the cycle.
    void Torch(bool on, int64_t now);
    bool TorchOn() const { return torch_; }
    // M17 (true) and M18.
    void Thc(bool on);
    // The cycle moves on to now; speedFactor divides the programmed times. While THC
    // controls Z it moves the torch toward the height whose arc voltage is the reference,
    // at "PTorchHeightControlVelocityMax" and within Z's limits; path is where the
    // programmed motion stands (micrometres).
    void Advance(int64_t now, double speedFactor, const std::array<double, 6>& path, int32_t voltageOverride,
                 bool thcDisabled);
    // Micrometres THC adds to the programmed Z (0 while the torch is out).
    double Correction() const { return correction_; }
    // A write of the symbol: a trim's change event is taken; true when it was one.
    bool AfterWrite(const std::string& symbol);
    // Block A word 43 bits 26 and 27 and block C words 1 to 10.
    void Publish(uint32_t& a43, uint32_t* c, int64_t now, int32_t voltageOverride, bool thcDisabled) const;
    void Reset();

private:
    int Reason(bool thcDisabled) const;
    int64_t PhaseMs(int phase) const;
    double Reference(int32_t voltageOverride) const;
    // The arc voltage without its ripple at the torch's height, tenths of a volt.
    double ArcVoltage() const;
    double PlateZ(double x, double y) const;
    int32_t Param(const char* name, int32_t fallback) const;

    Board& board_;
    PlasmaSetup setup_;
    bool torch_ = false;
    bool thcOn_ = false;
    bool thcOffByGCode_ = false;
    int phase_ = kPhaseCutting;
    double phaseStart_ = 0; // ms of the machine clock
    int32_t pierces_ = 0;
    std::array<int32_t, kPlasmaTrimCount> trims_{};
    std::array<int32_t, kPlasmaTrimCount> events_{};
    // The cut: the plate under the torch where it began (X, Y, Z micrometres), the
    // torch's height above it, THC's correction and when THC last regulated.
    std::array<double, 3> plate_{};
    double height_ = 0;
    double correction_ = 0;
    double regulatedAt_ = 0;
};

} // namespace boardsim
