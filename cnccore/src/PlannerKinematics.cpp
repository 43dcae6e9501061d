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
Vec3 Kinematics::Tcp(const Vec6& j) const {
    Vec3 p = {j[0], j[1], j[2]};
    if (!Rotates())
        return p;
    auto angle = [&](int axis) { return (p_.reversed[axis] ? -j[axis] : j[axis]) / 1000.0; };
    auto around = [&](int axis) { return std::clamp(p_.parallelTo[axis], 0, 2); };
    if (p_.model == 2 || p_.model == 3) {
        const int order[2] = {p_.model == 2 ? 3 : 4, 5};
        for (int n = 0; n < 2; ++n) {
            const int axis = order[n];
            Vec3 o = p_.origin[axis];
            if (n == 1)
                for (int k = 0; k < 3; ++k)
                    o[k] += p_.tableOffset[k];
            Vec3 d = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
            d = Rotate(d, around(axis), -angle(axis));
            p = {d[0] + o[0], d[1] + o[1], d[2] + o[2]};
        }
        return p;
    }
    const int outer = p_.model == 4 ? 5 : 3, inner = p_.model == 4 ? 3 : 4;
    Vec3 v = Rotate(p_.headJ, around(inner), angle(inner));
    for (int k = 0; k < 3; ++k)
        v[k] += p_.headH[k];
    v = Rotate(v, around(outer), angle(outer));
    for (int k = 0; k < 3; ++k)
        p[k] += v[k] - p_.headH[k] - p_.headJ[k];
    return p;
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
