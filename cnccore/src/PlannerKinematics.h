#pragma once
// Machine kinematics: from the joint position (the programmed axes X..C) to the
// tool-centre point in the work piece and back, for the machine models the
// planner knows. The planner draws with Tcp and the compiler's tool-centre
// control (RTCP) aims with Joints: one set of formulas for both.
// Units: micrometres, rotary axes in thousandths of a degree.

#include <array>

namespace zcplanner {

constexpr int kAxes = 6;
constexpr double kPi = 3.14159265358979323846;
using Vec6 = std::array<double, kAxes>;
using Vec3 = std::array<double, 3>;

struct KinematicsParams {
    // 0, 1: the tool centre is X, Y, Z. 2: table A then C; 3: table B then C;
    // 4: head C carrying A; 5: head A carrying B.
    int model = 0;
    std::array<int, kAxes> parallelTo{0, 1, 2, 0, 1, 2}; // machine axis each rotary axis turns about
    std::array<bool, kAxes> reversed{};                  // rotary axis turning the other way
    std::array<Vec3, kAxes> origin{};                    // rotary axes' origins (tables)
    Vec3 tableOffset{};                                  // second table's axis shift
    Vec3 headH{}, headJ{};                               // head: first to second axis, second axis to tip
};

class Kinematics {
public:
    Kinematics() = default;
    explicit Kinematics(const KinematicsParams& p) : p_(p) {}

    const KinematicsParams& Params() const { return p_; }
    // True where the tool centre is not simply X, Y, Z of the joints.
    bool Rotates() const { return p_.model >= 2 && p_.model <= 5; }
    Vec3 Tcp(const Vec6& joints) const;
    // The joints that put the tool centre at `tip` with the rotary axes at
    // joints[3..5] (read from joints, X Y Z written): the inverse of Tcp.
    void Joints(const Vec3& tip, Vec6& joints) const;
    // Speed of the tool centre (per second) while the joints move at jointVel
    // (per second) through `joints`.
    double TcpSpeed(const Vec6& joints, const Vec6& jointVel) const;

private:
    KinematicsParams p_;
};

// Right-hand rotation of v about the machine axis `around` (0 X, 1 Y, 2 Z).
Vec3 Rotate(const Vec3& v, int around, double degrees);

} // namespace zcplanner
