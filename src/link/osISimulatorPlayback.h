#pragma once
// What the data monitor needs of the simulator's playback. The simulator lives in the
// programs folder, which the link cannot name: the manager installs it on the monitor
// through this interface. The sample record is declared here for the same reason.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#define ZC_SIMULATOR_FIELD(Type, Name, Index)                                                                \
    Type& Name() {                                                                                           \
        return Data[Index];                                                                                  \
    }                                                                                                        \
    Type Name() const {                                                                                      \
        return Data[Index];                                                                                  \
    }

// One simulator sample: the machine every 4 ms of machine time, 35 signed 32-bit
// integers back to back (140 bytes). Positions in thousandths of a millimetre.
struct TCNCSimulatorAxesInfo {
    static constexpr int FieldCount = 35;
    std::array<int32_t, FieldCount> Data{};

    ZC_SIMULATOR_FIELD(int32_t, Line, 0)
    ZC_SIMULATOR_FIELD(int32_t, ToolId, 1)
    ZC_SIMULATOR_FIELD(int32_t, ToolOffsetX, 2)
    ZC_SIMULATOR_FIELD(int32_t, ToolOffsetY, 3)
    ZC_SIMULATOR_FIELD(int32_t, ToolOffsetZ, 4)
    ZC_SIMULATOR_FIELD(int32_t, OriginId, 5)

    // The six axes X, Y, Z, A, B, C of each joint group.
    static constexpr int JointPosition0 = 6;
    static constexpr int JointOffset0 = 12;
    static constexpr int JointVelocity0 = 18;
    static constexpr int JointsAcceleration0 = 24;
    int32_t& JointPosition(int Axis) { return Data[std::size_t(JointPosition0 + Axis)]; }
    int32_t JointPosition(int Axis) const { return Data[std::size_t(JointPosition0 + Axis)]; }
    int32_t& JointOffset(int Axis) { return Data[std::size_t(JointOffset0 + Axis)]; }
    int32_t JointOffset(int Axis) const { return Data[std::size_t(JointOffset0 + Axis)]; }
    int32_t& JointVelocity(int Axis) { return Data[std::size_t(JointVelocity0 + Axis)]; }
    int32_t JointVelocity(int Axis) const { return Data[std::size_t(JointVelocity0 + Axis)]; }
    int32_t& JointsAcceleration(int Axis) { return Data[std::size_t(JointsAcceleration0 + Axis)]; }
    int32_t JointsAcceleration(int Axis) const { return Data[std::size_t(JointsAcceleration0 + Axis)]; }

    // The tool centre point X, Y, Z.
    static constexpr int TCPPosition0 = 30;
    int32_t TCPPosition(int Axis) const { return Data[std::size_t(TCPPosition0 + Axis)]; }
    ZC_SIMULATOR_FIELD(int32_t, TCPPositionX, 30)
    ZC_SIMULATOR_FIELD(int32_t, TCPPositionY, 31)
    ZC_SIMULATOR_FIELD(int32_t, TCPPositionZ, 32)
    ZC_SIMULATOR_FIELD(int32_t, TCPVelocity, 33)
    ZC_SIMULATOR_FIELD(int32_t, ProgrammedFeed, 34)

    void Init() { Data.fill(0); }
    bool operator==(const TCNCSimulatorAxesInfo&) const = default;
};
#undef ZC_SIMULATOR_FIELD
static_assert(sizeof(TCNCSimulatorAxesInfo) == 140, "a sample is 140 bytes");
static_assert(std::is_trivially_copyable_v<TCNCSimulatorAxesInfo>);

// The playback state: idle at the first sample, running on the playback timer, or
// paused at any sample.
enum TCNCSimulatorState { csst_Idle, csst_Run, csst_Pause };

class ISimulatorPlayback {
public:
    // Read from any thread.
    virtual TCNCSimulatorState State() const = 0;
    // A copy of the sample at the playback position (all zero when there is none).
    virtual TCNCSimulatorAxesInfo AxesInfo() const = 0;
    // From running or paused: back to idle at the first sample.
    virtual void ProgramStop() = 0;

protected:
    ~ISimulatorPlayback() = default;
};
