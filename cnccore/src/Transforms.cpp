// Polar coordinates, scaling, rotation and the tilted work plane.

#include "Transforms.h"
#include "Interp.h"

#include <cmath>

namespace zccore {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// State values: 51 means G51 scaling is on, 68 means G68 rotation is on, and 16 means polar mode.
// ModalCodes stores the polar group's code divided by ten, so a stored 16 is what PolarWords
// tests.
constexpr int kScaleState = 5111, kRotationState = 5116, kPolarState = 5117;
// Factors, angles and centres each occupy three consecutive numbers for X, Y and Z at +0, +1 and
// +2.
constexpr int kScaleFactor = 5501, kScaleCentre = 5504;
constexpr int kRotationPlane = 5510, kRotationAngle = 5511, kRotationCentre = 5514;
// Stored and compared as the same double literal, so the equality test is exact.
constexpr double kTilted = 68.2; // the rotation state of G68.2

// The tilted plane turns a point by K about Z, J about X and I about Z (the
// plane's axes turned I about Z, then J about the new X, then K about the new
// Z); sign -1 turns it back, in the opposite order.
void Turn(double w[3], int axis, double degrees) {
    // Rotates the two axes that follow axis cyclically. Axis 2 turns X toward Y, and axis 0 turns
    // Y toward Z; for example (1,0,0) turned 90 about axis 2 gives roughly (0,1,0).
    const double r = degrees * kDeg, c = std::cos(r), s = std::sin(r);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double a = w[i], b = w[j];
    w[i] = a * c - b * s;
    w[j] = a * s + b * c;
}

} // namespace

// Plane 18 maps to the pair (Z,X) and 19 to (Y,Z); any other code maps to (X,Y). This order keeps
// each in-plane rotation counterclockwise from a1 toward a2.
void Transforms::PlaneAxes(int plane, int& a1, int& a2) {
    a1 = plane == 18 ? 2 : plane == 19 ? 1 : 0;
    a2 = plane == 18 ? 0 : plane == 19 ? 2 : 1;
}

bool Transforms::Active() const {
    return params.Pv(kScaleState) == 51 || params.Pv(kRotationState) == 68 || TiltedPlane();
}

bool Transforms::TiltedPlane() const {
    return params.Pv(kRotationState) == kTilted;
}

// G16 without either in-plane axis word leaves the block Cartesian. @ or ^ words make it polar in
// any mode.
bool Transforms::PolarWords() const {
    if (blk.hasAt || blk.hasCaret)
        return true;
    if (params.Pv(kPolarState) != 16)
        return false;
    int a1, a2;
    PlaneAxes(SafeInt(params.Pv(zcparams::ModalPlane), 17), a1, a2);
    return blk.Has(kAxisLetters[a1]) || blk.Has(kAxisLetters[a2]);
}

// Applies scaling, then the plane rotation, then the tilt, each about its centre. Scaling maps w =
// 15 with centre 10 and factor 2 to 20. Rotation and tilt share one state number, so at most one
// of them runs.
void Transforms::Forward(double w[3]) const {
    if (params.Pv(kScaleState) == 51)
        for (int a = 0; a < 3; ++a) {
            double c = params.Pv(kScaleCentre + a);
            w[a] = c + params.Pv(kScaleFactor + a) * (w[a] - c);
        }
    if (params.Pv(kRotationState) == 68) {
        int a1, a2;
        PlaneAxes(SafeInt(params.Pv(kRotationPlane), 17), a1, a2);
        const double r = params.Pv(kRotationAngle) * kDeg;
        const double c1 = params.Pv(kRotationCentre + a1), c2 = params.Pv(kRotationCentre + a2);
        const double d1 = w[a1] - c1, d2 = w[a2] - c2;
        w[a1] = c1 + d1 * std::cos(r) - d2 * std::sin(r);
        w[a2] = c2 + d1 * std::sin(r) + d2 * std::cos(r);
    }
    if (TiltedPlane()) {
        Turn(w, 2, params.Pv(kRotationAngle + 2));
        Turn(w, 0, params.Pv(kRotationAngle + 1));
        Turn(w, 2, params.Pv(kRotationAngle));
        for (int a = 0; a < 3; ++a)
            w[a] += params.Pv(kRotationCentre + a);
    }
}

// Undoes Forward in the reverse order with negated angles, so Inverse(Forward(w)) returns w
// whenever no scale factor is zero.
void Transforms::Inverse(double w[3]) const {
    if (TiltedPlane()) {
        for (int a = 0; a < 3; ++a)
            w[a] -= params.Pv(kRotationCentre + a);
        Turn(w, 2, -params.Pv(kRotationAngle));
        Turn(w, 0, -params.Pv(kRotationAngle + 1));
        Turn(w, 2, -params.Pv(kRotationAngle + 2));
    }
    if (params.Pv(kRotationState) == 68) {
        int a1, a2;
        PlaneAxes(SafeInt(params.Pv(kRotationPlane), 17), a1, a2);
        const double r = -params.Pv(kRotationAngle) * kDeg;
        const double c1 = params.Pv(kRotationCentre + a1), c2 = params.Pv(kRotationCentre + a2);
        const double d1 = w[a1] - c1, d2 = w[a2] - c2;
        w[a1] = c1 + d1 * std::cos(r) - d2 * std::sin(r);
        w[a2] = c2 + d1 * std::sin(r) + d2 * std::cos(r);
    }
    if (params.Pv(kScaleState) == 51)
        for (int a = 0; a < 3; ++a) {
            double c = params.Pv(kScaleCentre + a), f = params.Pv(kScaleFactor + a);
            // a zero factor flattens the axis: every program value lands on the centre
            w[a] = f != 0 ? c + (w[a] - c) / f : c;
        }
}

// The machine position minus the total offsets is a point in transformed space. Inverse brings it
// back to the coordinates the program wrote.
void Transforms::ProgramPoint(double w[3]) const {
    for (int a = 0; a < 3; ++a)
        w[a] = params.pos[a] - params.TotalOffset(a);
    Inverse(w);
}

// Axis words replace coordinates of the current program point before the forward transforms run.
// An axis the block omits therefore keeps its current value rather than becoming 0.
void Transforms::WorkOfWords(double w[3], double units) const {
    ProgramPoint(w);
    for (int a = 0; a < 3; ++a)
        if (blk.Has(kAxisLetters[a]))
            w[a] = blk.V(kAxisLetters[a]) * units;
    Forward(w);
}

// A mirror exists when exactly one of the two factors is negative. When both are negative the
// result is a half turn, not a mirror.
bool Transforms::Mirrors(int a1, int a2) const {
    if (params.Pv(kScaleState) != 51)
        return false;
    return (params.Pv(kScaleFactor + a1) < 0) != (params.Pv(kScaleFactor + a2) < 0);
}

// Unnamed axes keep cur. Absolute words are scaled by units, and incremental words are added to
// cur. Polar words then override the two in-plane coordinates.
void Transforms::Programmed(double w[3], const double cur[3], bool inc, double units) {
    for (int a = 0; a < 3; ++a) {
        w[a] = cur[a];
        if (blk.Has(kAxisLetters[a]))
            w[a] = inc ? cur[a] + blk.V(kAxisLetters[a]) * units : blk.V(kAxisLetters[a]) * units;
    }
    if (!PolarWords())
        return;
    const int plane = SafeInt(params.Pv(zcparams::ModalPlane), 17);
    int a1, a2;
    PlaneAxes(plane, a1, a2);
    const char l1 = kAxisLetters[a1], l2 = kAxisLetters[a2];
    const bool atWords = blk.hasAt || blk.hasCaret;
    if (atWords && (blk.Has(l1) || blk.Has(l2)))
        throw CompileError{plane == 18   ? ZC_ERR_POLAR_XZ_WORDS
                           : plane == 19 ? ZC_ERR_POLAR_YZ_WORDS
                                         : ZC_ERR_POLAR_XY_WORDS};
    // Under G16 the first plane axis word is the radius and the second is the angle in degrees:
    // G17 X10 Y90 gives (0,10).
    const bool hasR = atWords ? blk.hasAt : blk.Has(l1);
    const bool hasA = atWords ? blk.hasCaret : blk.Has(l2);
    const double r = atWords ? blk.at : blk.V(l1);
    const double ang = atWords ? blk.caret : blk.V(l2);
    const double curR = std::hypot(cur[a1], cur[a2]);
    // At the origin the current angle is undefined, so it is taken as 0. That is why an
    // incremental angle there, or an absolute move with no angle, is refused.
    const bool atOrigin = curR < 1e-9;
    const double curA = atOrigin ? 0 : std::atan2(cur[a2], cur[a1]) / kDeg;
    double radius, angle;
    // With current (10,0), an incremental ^90 keeps radius 10 and moves to (0,10).
    if (inc) {
        if (atOrigin && hasA)
            throw CompileError{ZC_ERR_POLAR_INCREMENTAL_AT_ORIGIN};
        radius = curR + (hasR ? r * units : 0);
        angle = curA + (hasA ? ang : 0);
    } else {
        if (atOrigin && !hasA)
            throw CompileError{ZC_ERR_POLAR_ANGLE_AT_ORIGIN};
        radius = hasR ? r * units : curR;
        angle = hasA ? ang : curA;
    }
    w[a1] = radius * std::cos(angle * kDeg);
    w[a2] = radius * std::sin(angle * kDeg);
    polarUsed = true;
}

// Groups are handled in the order polar, scale, rotation. A G51 or G68 centre is therefore read
// after this block's polar change has been stored.
void Transforms::ModalCodes(bool motionOnLine) {
    const Block& b = blk;
    ParamStore& p = params;
    if (b.modalG[GrPolar] >= 0)
        p.Set(kPolarState, b.modalG[GrPolar] / 10);
    if (b.modalG[GrScale] == G50)
        p.Set(kScaleState, 50);
    if (b.modalG[GrScale] == G51) {
        if (motionOnLine)
            throw CompileError{ZC_ERR_G51_WITH_MOTION};
        // P gives one factor for all three axes, while I, J and K give separate factors per axis.
        // Mixing them is refused, and an axis with no factor gets 1.
        const int ijk = b.Has('I') + b.Has('J') + b.Has('K');
        if (b.Has('P') && ijk == 3)
            throw CompileError{ZC_ERR_G51_IJK_AND_P_TOGETHER};
        if (b.Has('P') && ijk > 0)
            throw CompileError{ZC_ERR_G51_SOME_IJK_AND_P};
        if (!b.Has('P') && ijk == 0)
            throw CompileError{ZC_ERR_G51_NO_ARGUMENTS};
        // the centre is a program point of the current transforms' input
        double cur[3];
        // Scaling is switched off before ProgramPoint so the old G51 does not distort the new
        // centre. The state returns to 51 only after all six values are written.
        p.Set(kScaleState, 50);
        ProgramPoint(cur);
        const double units = p.UnitsAfter(b);
        for (int a = 0; a < 3; ++a) {
            const char L = kAxisLetters[a], F = char('I' + a);
            // G51 X10 P2 at program point (0,5,0) gives centre (10,5,0) and factor 2 on every
            // axis.
            p.Set(kScaleCentre + a, b.Has(L) ? b.V(L) * units : cur[a]);
            p.Set(kScaleFactor + a, b.Has('P') ? b.V('P') : b.Has(F) ? b.V(F) : 1.0);
        }
        p.Set(kScaleState, 51);
    }
    // All three angles are cleared, which cancels both G68 and G68.2. The centres are left as they
    // are.
    if (b.modalG[GrRotation] == G69) {
        p.Set(kRotationState, 69);
        for (int k = 0; k < 3; ++k)
            p.Set(kRotationAngle + k, 0);
    }
    if (b.modalG[GrRotation] == G68) {
        if (motionOnLine)
            throw CompileError{ZC_ERR_G68_WITH_MOTION};
        b.RequireWords(FindG(G68));
        const int plane = SafeInt(p.Pv(zcparams::ModalPlane), 17);
        int a1, a2;
        PlaneAxes(plane, a1, a2);
        // a new G68 replaces the old one: its centre is read without rotation
        p.Set(kRotationState, 69);
        double cur[3];
        ProgramPoint(cur);
        const double units = p.UnitsAfter(b);
        for (int a = 0; a < 3; ++a) {
            const char L = kAxisLetters[a];
            const bool inPlane = a == a1 || a == a2;
            // Only the plane's two axes get a centre; the third is set to 0. The angle comes from
            // R in degrees, and the tilt angles are zeroed.
            p.Set(kRotationCentre + a, inPlane && b.Has(L) ? b.V(L) * units : inPlane ? cur[a] : 0);
        }
        p.Set(kRotationPlane, plane);
        p.Set(kRotationAngle, b.V('R'));
        p.Set(kRotationAngle + 1, 0);
        p.Set(kRotationAngle + 2, 0);
        p.Set(kRotationState, 68);
    }
    if (b.modalG[GrRotation] == G682)
        TiltPlane(motionOnLine);
}

// Refused with motion on the line or while cutter compensation is not G40. The origin and the I, J
// and K angles come straight from the words, unlike G68, which fills missing centre words from the
// current point.
void Transforms::TiltPlane(bool motionOnLine) {
    const Block& b = blk;
    ParamStore& p = params;
    if (motionOnLine)
        throw CompileError{ZC_ERR_G68_WITH_MOTION};
    if (p.Pv(zcparams::ModalCutter) != 40)
        throw CompileError{ZC_ERR_COMP_ON_CUSTOM_PLANE};
    // the origin is a program point of scaling alone: a new plane replaces
    // any rotation, and missing words are 0
    const double units = p.UnitsAfter(b);
    for (int a = 0; a < 3; ++a) {
        const char L = kAxisLetters[a], A = char('I' + a);
        p.Set(kRotationCentre + a, b.Has(L) ? b.V(L) * units : 0);
        p.Set(kRotationAngle + a, b.Has(A) ? b.V(A) : 0);
    }
    p.Set(kRotationState, kTilted);
}

} // namespace zccore
