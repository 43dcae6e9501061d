/*
 * Simulates a plasma torch's cycle and its torch height control (THC) against the board's
 * parameters and symbols. Lighting the torch restarts the cycle at probing, and Advance steps it
 * on the machine clock until cutting. At the start of cutting, Advance fixes the plate position;
 * after that it moves the Z correction toward the height whose arc voltage matches the reference.
 * AfterWrite takes an operator trim whenever its change counter moves. Status derives the
 * displayed values, which Publish packs into block A word 43 and block C words 1 to 10.
 */
#include "BsPlasma.h"

#include "BsBoard.h"

#include <algorithm>
#include <cmath>

namespace boardsim {

// clang-format off
const PlasmaTrimSymbols kPlasmaTrims[kPlasmaTrimCount] = {
    {"INTFMON.THCVoltageProgrammedOffset", "INTFMON.THCVoltageProgrammedOffsetChangeEvent", 500},
    {"INTFMON.THCPiercingDelayOffset",     "INTFMON.THCPiercingDelayOffsetChangeEvent",     30000},
    {"INTFMON.THCPiercingHeightOffset",    "INTFMON.THCPiercingHeightOffsetChangeEvent",    20000},
    {"INTFMON.THCWorkingHeightOffset",     "INTFMON.THCWorkingHeightOffsetChangeEvent",     20000},
};
// clang-format on

namespace {

// Keeps the low `bits` bits of v and moves them up to bit `first`; 32 bits is special-cased
// because shifting 1u by 32 is undefined. A negative value cast in arrives as its two's
// complement, so Field(uint32_t(-5), 0, 16) gives 0xFFFB.
uint32_t Field(uint32_t v, int first, int bits) {
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return (v & mask) << first;
}

// Walks the cycle in order from probing to enabling THC; any other phase, cutting included, maps
// to cutting.
int NextPhase(int phase) {
    switch (phase) {
    case kPhaseProbing:
        return kPhaseToPiercingHeight;
    case kPhaseToPiercingHeight:
        return kPhaseTorchActivation;
    case kPhaseTorchActivation:
        return kPhasePiercing;
    case kPhasePiercing:
        return kPhaseToWorkingHeight;
    case kPhaseToWorkingHeight:
        return kPhaseEnablingThc;
    default:
        return kPhaseCutting;
    }
}

} // namespace

// A missing parameter counts as inactive.
bool Plasma::Active() const {
    const auto enabled = board_.ParamValue("PTorchEnabled");
    return enabled && *enabled == 1;
}

// A repeated command with the same state is ignored, so a second M3 does not restart the cycle.
// Putting the torch out sets the phase to cutting, which stops Advance from stepping.
void Plasma::Torch(bool on, int64_t now) {
    if (on == torch_)
        return;
    torch_ = on;
    phase_ = on ? kPhaseProbing : kPhaseCutting;
    phaseStart_ = double(now);
    // The next lighting probes the plate afresh: no correction is carried over.
    correction_ = 0;
    height_ = 0;
}

void Plasma::Thc(bool on) {
    thcOn_ = on;
    thcOffByGCode_ = !on;
}

// Piercing lasts the programmed delay plus its trim, floored at 0: 500 ms with a -700 trim gives
// 0.
int64_t Plasma::PhaseMs(int phase) const {
    if (phase == kPhasePiercing)
        return std::max<int64_t>(0, int64_t(setup_.piercingDelay) + trims_[kTrimPiercingDelay]);
    return kPlasmaStepMs;
}

int32_t Plasma::Param(const char* name, int32_t fallback) const {
    const auto v = board_.ParamValue(name);
    return v ? *v : fallback;
}

// The trimmed voltage scaled by the override percentage: (1200 + 50) at 90 gives 1125 tenths of a
// volt.
double Plasma::Reference(int32_t voltageOverride) const {
    return double(setup_.voltage + trims_[kTrimVoltage]) * voltageOverride / 100.0;
}

// At 2500 µm height with a 1500 µm working height and 100 per mm, this gives 1200 + 100 = 1300.
double Plasma::ArcVoltage() const {
    return setup_.voltage + setup_.deciVoltsPerMm * (height_ - setup_.workingHeight) / 1000.0;
}

// The slopes are µm per mm while the distances are µm, hence the /1000: a slope of 10 over 50000
// µm of X adds 500 µm.
double Plasma::PlateZ(double x, double y) const {
    return plate_[2] + (setup_.plateSlopeX * (x - plate_[0]) + setup_.plateSlopeY * (y - plate_[1])) / 1000.0;
}

void Plasma::Advance(int64_t now, double speedFactor, const std::array<double, 6>& path,
                     int32_t voltageOverride, bool thcDisabled) {
    // A non-positive factor is treated as 1, so the division below never flips or blows up.
    const double factor = speedFactor > 0 ? speedFactor : 1.0;
    // One call may pass several phases if now has jumped ahead. Each phase starts at the previous
    // phase's end rather than at now, so no programmed time is lost.
    while (torch_ && phase_ != kPhaseCutting) {
        const double end = phaseStart_ + double(PhaseMs(phase_)) / factor;
        if (double(now) < end)
            break;
        phaseStart_ = end;
        phase_ = NextPhase(phase_);
        if (phase_ == kPhasePiercing)
            ++pierces_;
        if (phase_ == kPhaseCutting) {
            // The cycle has left the torch at the working height over the plate.
            const double working = double(setup_.workingHeight) + trims_[kTrimWorkingHeight];
            // Taking the plate as the corrected Z minus the trimmed working height makes the
            // height start at the working height.
            plate_ = {path[0], path[1], path[2] + correction_ - working};
            regulatedAt_ = phaseStart_;
        }
    }
    if (!torch_ || phase_ != kPhaseCutting)
        return;
    const auto heightAt = [&] { return path[2] + correction_ - PlateZ(path[0], path[1]); };
    height_ = heightAt();
    // Elapsed wall time is scaled back to programmed time and never goes negative.
    const double elapsed = std::max(0.0, double(now) - regulatedAt_) * factor;
    regulatedAt_ = double(now);
    // The height is still tracked here, but the correction stays frozen.
    if (!thcOn_ || Reason(thcDisabled) != 0 || setup_.deciVoltsPerMm <= 0)
        return;
    // Too high a voltage means too high a torch: down by the height that closes the gap,
    // at most as far as the THC velocity goes in the time elapsed.
    const double error = Reference(voltageOverride) - ArcVoltage();
    if (std::abs(error) <= Param("PTorchHeightControlVoltageBandwidthA", 0))
        return;
    // A negative error means the arc is too high, so the torch moves down. With 100 tenths of a
    // volt per mm, an error of -50 gives -500 µm.
    const double needed = error * 1000.0 / setup_.deciVoltsPerMm;
    // mm/min converted to µm/ms: 100 mm/min over 300 ms reaches 500 µm.
    const double reach = Param("PTorchHeightControlVelocityMax", 100) * 1000.0 / 60000.0 * elapsed;
    double z = path[2] + correction_ + std::clamp(needed, -reach, reach);
    const double zMin = Param("ZMinLimit", 0), zMax = Param("ZMaxLimit", 0);
    // Both limits default to 0, so Z is clamped only when a real range is set.
    if (zMin < zMax)
        z = std::clamp(z, zMin, zMax);
    correction_ = z - path[2];
    height_ = heightAt();
}

bool Plasma::AfterWrite(const std::string& symbol) {
    for (int i = 0; i < kPlasmaTrimCount; ++i) {
        const PlasmaTrimSymbols& t = kPlasmaTrims[i];
        if (symbol != t.changeEvent)
            continue;
        const auto event = board_.Value(t.changeEvent);
        const int32_t e = event ? int32_t(int64_t(*event)) : 0;
        // Only a new counter value means the operator changed the trim.
        if (e == events_[std::size_t(i)])
            return true;
        events_[std::size_t(i)] = e;
        if (setup_.trimEventWithoutValue)
            return true;
        const auto word = board_.Value(t.offset);
        // The word is read as signed 16-bit, so 0xFFFF becomes -1 before the clamp to ±limit.
        const int32_t v = word ? int32_t(int16_t(int64_t(*word))) : 0;
        trims_[std::size_t(i)] = std::clamp(v, -t.limit, t.limit);
        return true;
    }
    return false;
}

// A manual disable takes precedence over M18, which takes precedence over the setup's own reason.
int Plasma::Reason(bool thcDisabled) const {
    if (thcDisabled)
        return kThcReasonManual;
    if (thcOffByGCode_)
        return kThcReasonGCode;
    return setup_.reason;
}

PlasmaStatus Plasma::Status(int64_t now, int32_t voltageOverride, bool thcDisabled) const {
    PlasmaStatus s;
    s.active = Active();
    s.torch = torch_;
    s.phase = phase_;
    s.pierces = pierces_;
    // Cutting is 0, so it is named separately; the other phases from piercing onward have higher
    // numbers.
    s.arcOk = torch_ && (phase_ == kPhaseCutting || phase_ >= kPhasePiercing);
    s.reason = Reason(thcDisabled);
    s.thcControlling = torch_ && phase_ == kPhaseCutting && thcOn_ && s.reason == 0;
    s.reference = int32_t(std::lround(Reference(voltageOverride)));
    if (s.arcOk) {
        // While cutting the arc's voltage follows the torch's height; before, the cycle
        // holds it at the reference. A triangle from +ripple to -ripple and back over one
        // period rides on it.
        const double period = std::max(1, setup_.ripplePeriodMs);
        const double t = std::fmod(double(now), period) / period;
        const double arc = phase_ == kPhaseCutting ? ArcVoltage() : double(s.reference);
        // The triangle runs from +ripple at t=0 through 0 at t=0.25 to -ripple at t=0.5: with a
        // ripple of 20, arc 1300 reads 1320, 1300 and 1280.
        s.actual = int32_t(std::lround(arc + setup_.rippleDeciVolts * (4.0 * std::abs(t - 0.5) - 1.0)));
    }
    s.trims = trims_;
    if (torch_ && phase_ == kPhaseCutting)
        s.height = int32_t(std::lround(height_));
    s.correction = int32_t(std::lround(correction_));
    return s;
}

void Plasma::Publish(uint32_t& a43, uint32_t* c, int64_t now, int32_t voltageOverride,
                     bool thcDisabled) const {
    const PlasmaStatus s = Status(now, voltageOverride, thcDisabled);
    // Only bits 26 and 27 are replaced; the other bits of the word stay as they were.
    a43 = (a43 & ~(3u << 26)) | Field(s.torch, 26, 1) | Field(s.thcControlling, 27, 1);
    c[1] = Field(uint32_t(s.actual), 0, 16) | Field(uint32_t(s.reference), 16, 16);
    c[2] = Field(uint32_t(setup_.controlMode), 0, 8) | Field(uint32_t(s.phase), 16, 16);
    c[3] = uint32_t(setup_.voltage);
    c[4] = uint32_t(setup_.piercingDelay);
    c[5] = uint32_t(setup_.piercingHeight);
    c[6] = uint32_t(setup_.workingHeight);
    c[7] = Field(uint32_t(trims_[kTrimVoltage]), 0, 16) | Field(uint32_t(trims_[kTrimPiercingDelay]), 16, 16);
    c[8] = Field(uint32_t(trims_[kTrimPiercingHeight]), 0, 16) |
           Field(uint32_t(trims_[kTrimWorkingHeight]), 16, 16);
    c[9] = uint32_t(s.pierces);
    c[10] = Field(uint32_t(s.reason), 0, 8) | Field(s.arcOk, 10, 1) | Field(setup_.antiCollision, 11, 1);
}

void Plasma::Reset() {
    torch_ = thcOn_ = thcOffByGCode_ = false;
    phase_ = kPhaseCutting;
    phaseStart_ = 0;
    pierces_ = 0;
    plate_ = {};
    height_ = correction_ = regulatedAt_ = 0;
    trims_.fill(0);
    events_.fill(0);
    // Zeroing the board's symbols keeps them in step with events_, so an old counter value left on
    // the board is not later taken as a new change.
    for (const PlasmaTrimSymbols& t : kPlasmaTrims) {
        board_.SetValue(t.offset, 0);
        board_.SetValue(t.changeEvent, 0);
    }
}

} // namespace boardsim
