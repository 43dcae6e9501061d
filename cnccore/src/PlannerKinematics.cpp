#include "PlannerKinematics.h"

#include <algorithm>
#include <cmath>

namespace zcplanner {

Vec3 Rotate(const Vec3& v, int around, double degrees) {
    const double r = degrees * kPi / 180, c = std::cos(r), s = std::sin(r);
    Vec3 o = v;
    const int i = (around + 1) % 3, j = (around + 2) % 3;
    o[i] = v[i] * c - v[j] * s;
    o[j] = v[i] * s + v[j] * c;
    return o;
}

// Tables (2: A and C, 3: B and C) turn the work piece about their axis origins
// (the second table's axis shifted by the table offset): the tool centre in the
// work piece is the joint position turned back. Heads (4: C carries A, 5: A
// carries B) swing the tool tip, H from the first axis to the second and J from
// the second to the tip; at zero angles the tool centre is the joint position.
// Both directions share these helpers, so Joints undoes Tcp exactly.
namespace {

double Angle(const KinematicsParams& k, const Vec6& j, int axis) {
    return (k.reversed[axis] ? -j[axis] : j[axis]) / 1000.0;
}

int Around(const KinematicsParams& k, int axis) {
    return std::clamp(k.parallelTo[axis], 0, 2);
}

// The table axis (first or second of the model) and its origin.
int TableAxis(const KinematicsParams& k, int n, Vec3& o) {
    const int axis = n == 0 ? (k.model == 2 ? 3 : 4) : 5;
    o = k.origin[axis];
    if (n == 1)
        for (int i = 0; i < 3; ++i)
            o[i] += k.tableOffset[i];
    return axis;
}

Vec3 TurnAbout(const Vec3& p, const Vec3& o, int around, double degrees) {
    Vec3 d = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    d = Rotate(d, around, degrees);
    return {d[0] + o[0], d[1] + o[1], d[2] + o[2]};
}

// Where a head puts the tip relative to the joint position.
Vec3 HeadSwing(const KinematicsParams& k, const Vec6& j) {
    const int outer = k.model == 4 ? 5 : 3, inner = k.model == 4 ? 3 : 4;
    Vec3 v = Rotate(k.headJ, Around(k, inner), Angle(k, j, inner));
    for (int i = 0; i < 3; ++i)
        v[i] += k.headH[i];
    v = Rotate(v, Around(k, outer), Angle(k, j, outer));
    for (int i = 0; i < 3; ++i)
        v[i] -= k.headH[i] + k.headJ[i];
    return v;
}

} // namespace

Vec3 Kinematics::Tcp(const Vec6& j) const {
    Vec3 p = {j[0], j[1], j[2]};
    if (!Rotates())
        return p;
    if (p_.model == 2 || p_.model == 3) {
        for (int n = 0; n < 2; ++n) {
            Vec3 o;
            const int axis = TableAxis(p_, n, o);
            p = TurnAbout(p, o, Around(p_, axis), -Angle(p_, j, axis));
        }
        return p;
    }
    const Vec3 v = HeadSwing(p_, j);
    for (int k = 0; k < 3; ++k)
        p[k] += v[k];
    return p;
}

void Kinematics::Joints(const Vec3& tip, Vec6& j) const {
    Vec3 p = tip;
    if (p_.model == 2 || p_.model == 3) {
        // the tables turn the tip forward, the second one first
        for (int n = 1; n >= 0; --n) {
            Vec3 o;
            const int axis = TableAxis(p_, n, o);
            p = TurnAbout(p, o, Around(p_, axis), Angle(p_, j, axis));
        }
    } else if (p_.model == 4 || p_.model == 5) {
        const Vec3 v = HeadSwing(p_, j);
        for (int k = 0; k < 3; ++k)
            p[k] -= v[k];
    }
    for (int k = 0; k < 3; ++k)
        j[k] = p[k];
}

double Kinematics::TcpSpeed(const Vec6& joints, const Vec6& jointVel) const {
    if (!Rotates())
        return std::hypot(jointVel[0], jointVel[1], jointVel[2]);
    // The derivative along the joint velocity, over a millisecond.
    const double h = 1e-3;
    Vec6 ahead = joints;
    for (int i = 0; i < kAxes; ++i)
        ahead[i] += jointVel[i] * h;
    const Vec3 a = Tcp(joints), b = Tcp(ahead);
    return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]) / h;
}

} // namespace zcplanner
