#pragma once
// Tool-centre control (G43.4, G43.7): while it is on, X Y Z name the tool tip
// in the work piece and A B C the rotary joints. Every move is turned into
// joint targets with the linked machine's kinematics (the planner's own
// formulas, inverted) and emitted as plain LINEAR and RAPID commands, so the
// board and the interpolator run them unchanged. The tool length stays the
// board's, along the tool axis, as with G43.

#include "PlannerKinematics.h"

#include <cstdint>
#include <vector>

namespace zcplanner {
struct LinkedMachine;
}

namespace zccore {

struct InterpSetup;
struct ParamStore;
struct CanonWriter;

struct Rtcp {
    const InterpSetup& setup;
    ParamStore& params;
    CanonWriter& canon;
    bool available = false; // option on and a linked machine of model 2 to 5
    zcplanner::Kinematics kin;
    double joints[6] = {}; // where the machine's joints stand while it is on (mm, degrees)

    // How far the tip may leave the programmed path between two emitted
    // points (mm); the pieces are checked at three points each.
    static constexpr double kTolerance = 0.005;
    static constexpr long kMaxPieces = 200000;

    Rtcp(const InterpSetup& s, ParamStore& p, CanonWriter& w) : setup(s), params(p), canon(w) {}

    // At the start of a compile: the option and the linked machine (none: nullptr).
    void Configure(bool optionOn, const zcplanner::LinkedMachine* linked);
    bool On() const;
    // Before a tool length code (G43 .. G49) changes the mode: 373 without
    // support, 375 for a switch between plain and tool-centre modes without
    // G49; turning it on or off changes what the current position means.
    void LengthCode(int g);
    // The TOOL_OFFSET_MODE of a tool length mode (5108).
    static int OffsetMode(double lengthMode);
    // Where the machine's joints stand (mm, degrees): the current position,
    // or while tool-centre control is on the joints under the tip.
    void MachinePosition(double out[6]) const;

    // The moves, targets in machine coordinates of the tip (work offsets
    // applied, mm) and the rotary joints (degrees), from params.pos.
    void Rapid(const double target[6]);
    // feed: mm/min, or under inverse time the F word.
    void Linear(const double target[6], double feed, bool inverseTime);
    // An arc in the plane of axes a1, a2 around (c1, c2); turns as in the ARC
    // command (+ counter-clockwise).
    void Arc(const double target[6], int a1, int a2, double c1, double c2, int turns, double feed,
             bool inverseTime);

private:
    struct Path;
    // The joints (X Y Z from the kinematics) for a tip and rotary position; 59
    // when there is no finite one the commands can carry.
    void JointsOf(const double tip[6], double out[6]) const;
    // The tip where the joints put it.
    void TipOf(const double j[6], double out[3]) const;
    // Splits the path into equal pieces whose joint lines keep the tip within
    // the tolerance and emits them.
    void EmitPath(const Path& path, double feed, bool inverseTime);
    std::vector<double> pts_; // joints of the piece ends, reused between moves
};

} // namespace zccore
