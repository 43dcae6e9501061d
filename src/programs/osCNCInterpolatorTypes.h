#pragma once
// Small records the interpolator driver fills and the screens read: the lines where a
// compiled program may start or resume, and the statistics of its tool path.
#include "osCNCCoreLibrary.h"
#include "osCNCTypes.h"
#include "osMachineControlTypes.h"
#include "osSysUtils.h"
#include <cstdint>
#include <QString>
#include <vector>

// Which kind of move leaves the axis limits first.
enum TAxisOutOfBounds { aoob_None, aoob_Fast, aoob_Feed };

// Which dynamic limit is exceeded first.
enum TAxisOutOfDynamics { aood_None, aood_Speed, aood_Acceleration };

// What UpdateInfoFields reads from the interpolator.
enum TCNCToolPathInfoField : uint8_t {
    tpif_ClearAll,
    tpif_DynamicBlocks,
    tpif_TCP,
    tpif_Joints,
    tpif_Trespassed,
    tpif_TrespassedDyanmics,
    tpif_MaxTCPVelocityFastFeed,
    tpif_ToolPathDistances,
};

// A set of TCNCToolPathInfoField, member n as bit n.
using TCNCToolPathInfoFields = uint8_t;
constexpr TCNCToolPathInfoFields ToolPathInfoField(TCNCToolPathInfoField f) {
    return TCNCToolPathInfoFields(1u << unsigned(f));
}
constexpr bool HasToolPathInfoField(TCNCToolPathInfoFields Fields, TCNCToolPathInfoField f) {
    return (Fields & ToolPathInfoField(f)) != 0;
}
constexpr TCNCToolPathInfoFields AllToolPathInfoFields = 0xFF;

// A line where the program may start or resume, and the canonical command that
// starts there.
struct TCNCStartResumePoint {
    int32_t Line = -1;
    int32_t BlockId = -1;

    void Init() {
        Line = -1;
        BlockId = -1;
    }
    bool operator==(const TCNCStartResumePoint&) const = default;
};
using TCNCStartResumePointDynArray = std::vector<TCNCStartResumePoint>;

// The start and resume points of one compilation, in the order added (ascending
// BlockId). The compiling thread replaces the list while the main thread reads it,
// so every operation holds the lock for its whole run.
class TCNCStartResumePoints {
public:
    TCNCStartResumePoints() = default;
    TCNCStartResumePoints(const TCNCStartResumePoints&) = delete;
    TCNCStartResumePoints& operator=(const TCNCStartResumePoints&) = delete;

    void AddPoint(int32_t Line, int32_t BlockId);
    // Locks itself, then the source.
    void Assign(const TCNCStartResumePoints& Source);
    void Clear();
    int32_t Count() const;
    int32_t GetCount() const { return Count(); }
    // An initialised point (-1, -1) for an index outside the list.
    TCNCStartResumePoint GetPoint(int32_t Index) const;
    // The last point whose BlockId is not above the given one; -1 when none is.
    int32_t GetCurrentPointIndexFromBlockId(int32_t BlockId) const;
    std::vector<int32_t> Lines() const;
    TCNCStartResumePointDynArray Points() const;

private:
    mutable TSmartCriticalSection FLock;
    TCNCStartResumePointDynArray FPoints;
};

// Path lengths of one tool, in millimetres.
struct TCNCToolInfo {
    int32_t ID = 0;
    double PathDistanceFast = 0;
    double PathDistanceFeed = 0;
    double PathDistanceTotal = 0;

    void Init() { *this = TCNCToolInfo(); }
};

// The first offending program line among per-axis candidates and the letters of the
// axes offending there, joined by "/". Line 0 is none.
struct TCNCOffendingLine {
    int32_t Line = 0;
    QString Axes;
};

// Walks the candidates in order, each tagged by its axis letter in AxisLetters
// (one per candidate). Lines compare as unsigned 32-bit numbers, so a line the
// library reports above 2^31 never wins over an ordinary one.
TCNCOffendingLine FirstOffendingLine(const std::vector<int32_t>& Lines, const QString& AxisLetters);

// The statistics of a compiled program's tool path. Lengths in millimetres, joint
// values of rotary axes in their own units. No lock: the compiling thread writes it
// during a compilation and the screens read it after.
struct TCNCToolPathInfo {
    int32_t DynamicBlocks = 0;
    double PathDistanceFast = 0;
    double PathDistanceFeed = 0;
    double PathDistanceTotal = 0;
    TCNCAxesData MaxJointsPositionFast, MinJointsPositionFast, LenJointsPositionFast;
    TCNCAxesData MaxJointsPositionFeed, MinJointsPositionFeed, LenJointsPositionFeed;
    TCNCAxesData MaxJointsVelocitiy;
    TCNCAxesData MaxJointsAcceleration;
    TCNCCartesianData MaxTCPPositionFast, MinTCPPositionFast, LenTCPPositionFast;
    double MaxTCPVelocityFast = 0;
    TCNCCartesianData MaxTCPPositionFeed, MinTCPPositionFeed, LenTCPPositionFeed;
    double MaxTCPVelocityFeed = 0;
    TCNCAxesTrespassed LineMaxTrespassedFast, LineMinTrespassedFast;
    TCNCAxesTrespassed LineMaxTrespassedFeed, LineMinTrespassedFeed;
    TCNCAxesTrespassed LineSpeedTrespassed;
    TCNCAxesData ReachedSpeed;
    TCNCAxesTrespassed LineAccTrespassed;
    TCNCAxesData ReachedAcc;
    TAxisOutOfBounds AxisOutOfBounds = aoob_None;
    int32_t AxisOutOfBoundsAtLine = 0;
    TAxisOutOfDynamics AxisOutOfDynamics = aood_None;
    int32_t AxisOutOfDynamicsAtLine = 0;
    bool FastExtentsOK = false;
    int32_t FastOutOfBoundsAtLine = 0;
    QString FastOutOfBoundsAtAxis;
    bool FeedExtentsOK = false;
    int32_t FeedOutOfBoundsAtLine = 0;
    QString FeedOutOfBoundsAtAxis;
    bool ReachedSpeedOK = false;
    int32_t ReachedSpeedOutOfDynamicsAtLine = 0;
    QString ReachedSpeedOutOfDynamicsAtAxis;
    bool ReachedAccOK = false;
    int32_t ReachedAccOutOfDynamicsAtLine = 0;
    QString ReachedAccOutOfDynamicsAtAxis;
    int32_t UseToolLengthOffsetLine = 0;
    uint32_t WorkEstimatedTime = 0;
    std::vector<TCNCToolInfo> ToolInfos;
    int32_t ToolInfosCount = 0;

    // Every number 0, every flag False, every text empty, no tools.
    void Init();
    void ToolInfosInit();
    void ToolInfosAdd(const TCNCToolInfo& Info);
    // Writes nothing: the statistics have no log of their own; kept for the
    // driver, which asks for it after each run.
    void ShowInfoLog() const {}

    // Reads the selected statistics from the interpolator instance through the
    // bridge. A failing library call ends with False, leaving what was filled.
    bool UpdateInfoFields(TCNCInterpolatorHandle Handle, TCNCToolPathInfoFields Fields);

    // The first rapid and feed lines outside the limits, from the Line...Trespassed
    // fields, and which kind of move leaves them first.
    void EvaluateBounds();
    // The first lines over the velocity and acceleration limits, and which comes first.
    void EvaluateDynamics();

private:
    bool UpdateToolPathDistances(TCNCInterpolatorHandle Handle);
    bool UpdateReachedMaximum(TCNCInterpolatorHandle Handle, TCNCToolPathInfoFields Fields);
};
