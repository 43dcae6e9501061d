/*
 * Defines the current parameter layout as constexpr data: a 695-row list, the version-12 Table
 * that wraps it with its array sizes and RTCP mode lists, and static_asserts that pin landmark
 * indices at compile time. Most rows are written out by hand, while the nine axis blocks are
 * stamped out by two macros that paste the axis letter in front of each row name.
 * BoardParamTable.cpp walks this list in order to build the reader tables of versions 1 to 7, so
 * the list serves both the current board and the reading of old files. Each default is a raw
 * fixed-point integer, so XMeasure's 1000 with "3" decimals stands for 1.000.
 */
#pragma once
// The version-12 board parameter table: the current layout, the one the board of
// interface level 12 publishes. The CRC-32 of a parameter set runs over the rows
// in this order, so rows are never moved or inserted; new parameters go into the
// reserve slots at the end (a row with a `symbol`).

#include "BoardParamTable.h"

namespace boardparams {

// RTCP parameters of each RTCP mode. Lists 1 and 2 are the two rotary-table
// modes, lists 3 and 4 the tilting-head modes.
inline constexpr RtcpEntry kRtcpRotaryTable[] = {
    {Measure::Space, "Rotary Table D:X"},
    {Measure::Space, "Rotary Table D:Y"},
    {Measure::Space, "Rotary Table D:Z"},
};
// The six tilting-head entries form two groups, H and J, each with X, Y and Z, and all are
// measured as Space. Neither this list nor the rotary-table list is copied into the mode lists.
// Those lists hold spans that point at these arrays, so one edit here reaches several modes at
// once. A change to this array alters modes 3 and 4 of kRtcpModes4 and mode 3 of kRtcpModes3,
// which the reader tables of versions 5 to 7 use. A change to kRtcpRotaryTable alters modes 1 and
// 2 in both lists.
inline constexpr RtcpEntry kRtcpTiltingHead[] = {
    {Measure::Space, "Tilting Head H:X"}, {Measure::Space, "Tilting Head H:Y"},
    {Measure::Space, "Tilting Head H:Z"}, {Measure::Space, "Tilting Head J:X"},
    {Measure::Space, "Tilting Head J:Y"}, {Measure::Space, "Tilting Head J:Z"},
};
// Versions 5 to 8 know three modes, versions 9 to 12 four.
inline constexpr std::span<const RtcpEntry> kRtcpModes3[] = {kRtcpRotaryTable, kRtcpRotaryTable,
                                                             kRtcpTiltingHead};
// Each element is a span over one entry array, so the number of modes is the array size, 4, and
// each mode's entry count comes from its array: 3 for each rotary mode and 6 for each tilting
// mode. The array converts to the span of spans that Table::rtcpModes holds, so kTableV12 stores
// only a view and the entries stay in these inline constexpr arrays. Being inline variables, they
// are a single object shared by every file that includes this header.
inline constexpr std::span<const RtcpEntry> kRtcpModes4[] = {kRtcpRotaryTable, kRtcpRotaryTable,
                                                             kRtcpTiltingHead, kRtcpTiltingHead};

namespace detail {
using enum Measure;

// The 22 rows every axis has. K is the kind of lengths on this axis (Space for
// linear axes, Angle for the rotary A, B and C).
// clang-format off
#define ZC_AXIS_ROWS(L, K, LIMIT, HOME_SEQUENCE, HOME_MODE)                             \
    {#L "Pulse", 'L', "", "1", "999999", "", Dummy, 400},                              \
    {#L "Measure", 'L', "", "1", "999999", "3", K, 1000},                              \
    {#L "MaxVelocity", 'L', "", "1", "999999", "", Speed, 5000},                       \
    {#L "Acceleration", 'L', "", "10", "9999999", "3", K, 500000},                     \
    {#L "JogAcceleration", 'L', "", "10", "9999999", "3", K, 100000},                  \
    {#L "JogDeceleration", 'L', "", "10", "9999999", "3", K, 100000},                  \
    {#L "HomingAcceleration", 'L', "", "10", "9999999", "3", K, 100000},               \
    {#L "HomingDeceleration", 'L', "", "10", "9999999", "3", K, 100000},               \
    {#L "MinLimit", 'L', "", "", "", "3", K, -(LIMIT)},                                \
    {#L "MaxLimit", 'L', "", "", "", "3", K, LIMIT},                                   \
    {#L "HomeSequence", 'B', "", "", "", "", Dummy, HOME_SEQUENCE},                    \
    {#L "HomeMode", 'B', "", "0", "8", "", Dummy, HOME_MODE},                          \
    {#L "HomeDirection", 'B', "", "", "", "", Dummy, 0},                               \
    {#L "HomeOffset", 'L', "", "", "", "3", K, 0},                                     \
    {#L "HomePosition", 'L', "", "", "", "3", K, 0},                                   \
    {#L "HomeVelocity", 'L', "", "1", "999999", "", Speed, 200},                       \
    {#L "HomingPushingPosition", 'L', "", "0", "9999999", "3", K, 0},                  \
    {#L "HomingPushingOutNum", 'W', "", "", "", "", Dummy, 0},                         \
    {#L "HomingIndexInputNum", 'W', "", "", "", "", Dummy, 0},                         \
    {#L "DirHoldTime", 'L', "", "1000", "100000", "", Dummy, 20000},                   \
    {#L "NegateDirSignal", 'F', "", "", "", "", Dummy, 0},                             \
    {#L "NegateStepSignal", 'F', "", "", "", "", Dummy, 0},

// The eight further rows of the axes A, B, C, U, V and W.
#define ZC_AXIS_ORIGIN_ROWS(L, PARALLEL_TO)                                             \
    {#L "AxisOriginMode", 'B', "", "", "", "", Dummy, 0},                              \
    {#L "AxisOriginX", 'L', "", "", "", "3", Space, 0},                                \
    {#L "AxisOriginY", 'L', "", "", "", "3", Space, 0},                                \
    {#L "AxisOriginZ", 'L', "", "", "", "3", Space, 0},                                \
    {#L "MotionMode", 'B', "", "", "", "", Dummy, 0},                                  \
    {#L "AxisConvention", 'F', "", "", "", "", Dummy, 0},                              \
    {#L "ParallelTo", 'B', "", "", "", "", Dummy, PARALLEL_TO},                        \
    {#L "WrappedRotary", 'F', "", "", "", "", Dummy, 0},

// Columns: name, type letter, reserve slot, min, max, decimals, kind, default.
inline constexpr Row kDataV12[] = {
    {"MachineType", 'B', "", "", "", "", Dummy, 0},  // 0
    {"KinematicsModel", 'B', "", "", "", "", Dummy, 0},
    {"XAxisType", 'B', "", "", "", "", Dummy, 1},
    {"YAxisType", 'B', "", "", "", "", Dummy, 1},
    {"ZAxisType", 'B', "", "", "", "", Dummy, 1},
    {"AAxisType", 'B', "", "", "", "", Dummy, 0},  // 5
    {"BAxisType", 'B', "", "", "", "", Dummy, 0},
    {"CAxisType", 'B', "", "", "", "", Dummy, 0},
    {"UAxisType", 'B', "", "", "", "", Dummy, 0},
    {"VAxisType", 'B', "", "", "", "", Dummy, 0},
    {"WAxisType", 'B', "", "", "", "", Dummy, 0},  // 10
    {"HomeVelocityDivider", 'B', "", "1", "99", "", Dummy, 10},
    {"ActionIfDisconnectedInRun", 'B', "", "", "", "", Dummy, 0},
    {"WithdrawDistanceAtStop", 'L', "", "0", "9999999", "3", Space, 0},
    {"WithdrawVelocityAtStop", 'B', "", "0", "100", "", Dummy, 10},
    {"WithdrawModeAtStop", 'B', "", "", "", "", Dummy, 0},  // 15
    {"NotHomedAllowedCommands", 'B', "", "", "", "", Dummy, 0},
    {"ParametersUpdateAllowedStates", 'B', "", "", "", "", Dummy, 0},
    {"JogNonHomedLinearSpeed", 'L', "", "1", "999999", "", Speed, 100},
    {"JogNonHomedRotarySpeed", 'L', "", "1", "999999", "", Speed, 100},
    {"EnableEV715", 'B', "", "", "", "", Dummy, 0},  // 20
    // rows 21 to 266: the axis blocks
    ZC_AXIS_ROWS(X, Space, 1000000, 1, 3)                                 // 21
    ZC_AXIS_ROWS(Y, Space, 1000000, 1, 3)                                 // 43
    ZC_AXIS_ROWS(Z, Space, 1000000, 0, 3)                                 // 65
    ZC_AXIS_ROWS(A, Angle, 3600000, 0, 0) ZC_AXIS_ORIGIN_ROWS(A, 0)       // 87
    ZC_AXIS_ROWS(B, Angle, 3600000, 0, 0) ZC_AXIS_ORIGIN_ROWS(B, 1)       // 117
    ZC_AXIS_ROWS(C, Angle, 3600000, 0, 0) ZC_AXIS_ORIGIN_ROWS(C, 2)       // 147
    ZC_AXIS_ROWS(U, Space, 3600000, 0, 0) ZC_AXIS_ORIGIN_ROWS(U, 2)       // 177
    ZC_AXIS_ROWS(V, Space, 3600000, 0, 0) ZC_AXIS_ORIGIN_ROWS(V, 2)       // 207
    ZC_AXIS_ROWS(W, Space, 3600000, 0, 0) ZC_AXIS_ORIGIN_ROWS(W, 2)       // 237
    {"CotangencyThreshold", 'L', "", "0", "30000", "3", Angle, 5000},
    {"CorneringMinimumSpeed", 'L', "", "0", "1000", "", Speed, 0},
    {"CorneringAccelerationOverride", 'W', "", "1", "500", "", Dummy, 100},
    {"BlendingAccelerationOverride", 'W', "", "100", "500", "", Dummy, 100},  // 270
    {"ExtraOverrideWithKinematics", 'W', "", "1", "100", "", Dummy, 100},
    {"AllowImmediateDirectionChange", 'F', "", "", "", "", Dummy, 0},
    {"EnableRotaryFeedHandling", 'F', "", "", "", "", Dummy, 0},
    {"Gantry1Mode", 'B', "", "", "", "", Dummy, 0},
    {"Gantry1MasterAxis", 'B', "", "", "", "", Dummy, 0},
    {"Gantry1HomingMode", 'B', "", "", "", "", Dummy, 0},
    {"Gantry1DigitalOutNum", 'W', "", "", "", "", Dummy, 0},
    {"Gantry1MaxHomingDisalignament", 'L', "", "0", "999999", "3", Space, 0},
    {"Gantry1HomingSwitchCompensation", 'L', "", "-999999", "999999", "3", Space, 0},
    {"Gantry1MaxDisalignament", 'L', "", "0", "999999", "3", Space, 0},  // 280
    {"Gantry2Mode", 'B', "", "", "", "", Dummy, 0},
    {"Gantry2MasterAxis", 'B', "", "", "", "", Dummy, 0},
    {"Gantry2HomingMode", 'B', "", "", "", "", Dummy, 0},
    {"Gantry2DigitalOutNum", 'W', "", "", "", "", Dummy, 0},
    {"Gantry2MaxHomingDisalignament", 'L', "", "0", "999999", "3", Space, 0},
    {"Gantry2HomingSwitchCompensation", 'L', "", "-999999", "999999", "3", Space, 0},
    {"Gantry2MaxDisalignament", 'L', "", "0", "999999", "3", Space, 0},
    {"SpindleMode", 'B', "", "", "", "", Dummy, 0},
    {"SpindleAnalogMode", 'B', "", "", "", "", Dummy, 0},
    {"SpindleMaxSpeed", 'L', "", "1", "500000", "", Dummy, 3000},  // 290
    {"SpindleStartTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"SpindleCWInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleCWInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleCCWInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleCCWInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleStopInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleStopInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AtSpeedInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AtSpeedInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ZeroSpeedInputNum", 'W', "", "", "", "", Dummy, 0},  // 300
    {"ZeroSpeedInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleNotReadyInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleNotReadyInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleS1InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleS1InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleS2InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleS2InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleS4InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleS4InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleS5InputNum", 'W', "", "", "", "", Dummy, 0},  // 310
    {"SpindleS5InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleEnableTachometer", 'F', "", "", "", "", Dummy, 0},
    {"SpindleTachometerFactor", 'L', "", "1", "20000", "3", Dummy, 1000},
    {"SpindleActRpmAnalogInputNum", 'W', "", "0", "3", "", Dummy, 0},
    {"SpindleActCurrentAnalogInputNum", 'W', "", "0", "3", "", Dummy, 0},
    {"SpindleActTorqueAnalogInputNum", 'W', "", "0", "3", "", Dummy, 0},
    {"SpindleGearStages", 'B', "", "2", "5", "", Dummy, 2},
    {"SpindleGearStageChangingSpeed", 'W', "", "1", "2000", "", Dummy, 100},
    {"SpindleGearStageInputTimeout", 'W', "", "0", "20000", "", Dummy, 3000},
    {"SpindleGearStage1LowerSpeed", 'L', "", "0", "500000", "", Dummy, 0},  // 320
    {"SpindleGearStage1UpperSpeed", 'L', "", "0", "500000", "", Dummy, 500},
    {"SpindleGearStage1OutNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage1InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage1InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleGearStage2LowerSpeed", 'L', "", "0", "500000", "", Dummy, 500},
    {"SpindleGearStage2UpperSpeed", 'L', "", "1", "500000", "", Dummy, 1000},
    {"SpindleGearStage2OutNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage2InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage2InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleGearStage3LowerSpeed", 'L', "", "0", "500000", "", Dummy, 1000},  // 330
    {"SpindleGearStage3UpperSpeed", 'L', "", "1", "500000", "", Dummy, 1500},
    {"SpindleGearStage3OutNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage3InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage3InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleGearStage4LowerSpeed", 'L', "", "0", "500000", "", Dummy, 1500},
    {"SpindleGearStage4UpperSpeed", 'L', "", "1", "500000", "", Dummy, 2000},
    {"SpindleGearStage4OutNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage4InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage4InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleGearStage5LowerSpeed", 'L', "", "0", "500000", "", Dummy, 2500},  // 340
    {"SpindleGearStage5UpperSpeed", 'L', "", "1", "500000", "", Dummy, 3000},
    {"SpindleGearStage5OutNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage5InputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleGearStage5InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"OverrideMode", 'B', "", "", "", "", Dummy, 0},
    {"JogOverrideControlMode", 'B', "", "", "", "", Dummy, 8},
    {"JogOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"JogOverrideMax", 'W', "", "0", "100", "", Dummy, 100},
    {"JogAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"JogAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},  // 350
    {"FastOverrideControlMode", 'B', "", "", "", "", Dummy, 8},
    {"FastOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"FastOverrideMax", 'W', "", "0", "100", "", Dummy, 100},
    {"FastAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"FastAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},
    {"FeedOverrideControlMode", 'B', "", "", "", "", Dummy, 8},
    {"FeedOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"FeedOverrideMax", 'W', "", "0", "300", "", Dummy, 150},
    {"FeedAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"FeedAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},  // 360
    {"SpindleOverrideControlMode", 'B', "", "", "", "", Dummy, 8},
    {"SpindleOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"SpindleOverrideMax", 'W', "", "0", "300", "", Dummy, 100},
    {"SpindleAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"SpindleAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},
    {"XFwOverrideControlMode", 'B', "", "", "", "", Dummy, 0},
    {"XFwOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"XFwOverrideMax", 'W', "", "0", "300", "", Dummy, 100},
    {"XFwAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"XFwAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},  // 370
    {"XBwOverrideControlMode", 'B', "", "", "", "", Dummy, 0},
    {"XBwOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"XBwOverrideMax", 'W', "", "0", "300", "", Dummy, 100},
    {"XBwAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"XBwAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},
    {"PlasmaPowerOverrideControlMode", 'B', "", "", "", "", Dummy, 0},
    {"PlasmaPowerOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"PlasmaPowerOverrideMax", 'W', "", "0", "100", "", Dummy, 100},
    {"PlasmaPowerAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"PlasmaPowerAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},  // 380
    {"PlasmaVoltageOverrideControlMode", 'B', "", "", "", "", Dummy, 0},
    {"PlasmaVoltageOverrideMin", 'W', "", "0", "100", "", Dummy, 0},
    {"PlasmaVoltageOverrideMax", 'W', "", "0", "100", "", Dummy, 100},
    {"PlasmaVoltageAnalogLowerThreshold", 'W', "", "0", "10000", "2", Dummy, 0},
    {"PlasmaVoltageAnalogUpperThreshold", 'W', "", "0", "10000", "2", Dummy, 10000},
    {"JogControllerType", 'B', "", "", "", "", Dummy, 0},
    {"EnableJogControllerZero", 'F', "", "", "", "", Dummy, 0},
    {"JogControllerZeroTime", 'W', "", "0", "1000", "1", Dummy, 30},
    {"JogControllerPPR", 'L', "", "1", "999999", "", Dummy, 400},
    {"HandWheelVelocity", 'L', "", "1", "100", "", Dummy, 100},  // 390
    {"JogModeDefault", 'L', "", "", "", "", Dummy, 0},
    {"JogInterpolatedVelocity", 'L', "", "1", "999999", "", Dummy, 5000},
    {"JogModeInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogModeInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogXBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogXBwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogXFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogXFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogYBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogYBwInputLogic", 'F', "", "", "", "", Dummy, 0},  // 400
    {"JogYFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogYFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogZBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogZBwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogZFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogZFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogABwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogABwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogAFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogAFwInputLogic", 'F', "", "", "", "", Dummy, 0},  // 410
    {"JogBBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogBBwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogBFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogBFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogCBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogCBwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogCFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogCFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogUBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogUBwInputLogic", 'F', "", "", "", "", Dummy, 0},  // 420
    {"JogUFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogUFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogVBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogVBwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogVFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogVFwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogWBwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogWBwInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"JogWFwInputNum", 'W', "", "", "", "", Dummy, 0},
    {"JogWFwInputLogic", 'F', "", "", "", "", Dummy, 0},  // 430
    {"M3OutNum", 'W', "", "", "", "", Dummy, 0},
    {"M4OutNum", 'W', "", "", "", "", Dummy, 0},
    {"ReadyToStartOutNum", 'W', "", "", "", "", Dummy, 0},
    {"PCIsConnectedOutNum", 'W', "", "", "", "", Dummy, 0},
    {"AlarmStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"NotAlarmStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"IdleStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"HomingStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"RunStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"ResetAlarmOutNum", 'W', "", "", "", "", Dummy, 0},  // 440
    {"ToolChangeOutNum", 'W', "", "", "", "", Dummy, 0},
    {"DoorSecurityStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"EndWorkOutNum", 'W', "", "", "", "", Dummy, 0},
    {"EndWorkTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"AxesHomingDoneOutNum", 'W', "", "", "", "", Dummy, 0},
    {"PauseStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"WaitMainPowerStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"ReadyToStartBlinkingPeriod", 'W', "", "0", "1000", "", Dummy, 0},
    {"EmergencyInputActiveOutNum", 'W', "", "", "", "", Dummy, 0},
    {"ProbeTriggeredOutNum", 'W', "", "", "", "", Dummy, 0},  // 450
    {"ReadyToResumeStopOutNum", 'W', "", "", "", "", Dummy, 0},
    {"EStop1InputNum", 'W', "", "", "", "", Dummy, 0},
    {"EStop1InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"EStop2InputNum", 'W', "", "", "", "", Dummy, 0},
    {"EStop2InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"LimitInputNum", 'W', "", "", "", "", Dummy, 0},
    {"LimitInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"PauseInputNum", 'W', "", "", "", "", Dummy, 0},
    {"PauseInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeXInputLogic", 'F', "", "", "", "", Dummy, 0},  // 460
    {"HomeYInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeZInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeAInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeBInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeCInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeUInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeVInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeWInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"HomeXIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeYIsLim", 'F', "", "", "", "", Dummy, 0},  // 470
    {"HomeZIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeAIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeBIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeCIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeUIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeVIsLim", 'F', "", "", "", "", Dummy, 0},
    {"HomeWIsLim", 'F', "", "", "", "", Dummy, 0},
    {"Macro01InputNum", 'W', "", "", "", "", Dummy, 0},
    {"Macro01InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro02InputNum", 'W', "", "", "", "", Dummy, 0},  // 480
    {"Macro02InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro03InputNum", 'W', "", "", "", "", Dummy, 0},
    {"Macro03InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro04InputNum", 'W', "", "", "", "", Dummy, 0},
    {"Macro04InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro05InputNum", 'W', "", "", "", "", Dummy, 0},
    {"Macro05InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro06InputNum", 'W', "", "", "", "", Dummy, 0},
    {"Macro06InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro07InputNum", 'W', "", "", "", "", Dummy, 0},  // 490
    {"Macro07InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"Macro08InputNum", 'W', "", "", "", "", Dummy, 0},
    {"Macro08InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AxesHomingInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AxesHomingInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ResumeJobInputNum", 'W', "", "", "", "", Dummy, 0},
    {"ResumeJobInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"MainPowerInputNum", 'W', "", "", "", "", Dummy, 0},
    {"MainPowerInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ResumeStopInputNum", 'W', "", "", "", "", Dummy, 0},  // 500
    {"ResumeStopInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ProbeLogic", 'F', "", "", "", "", Dummy, 1},
    {"ProbeReadyInputNum", 'W', "", "", "", "", Dummy, 0},
    {"ProbeReadyInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ToolChangeType", 'B', "", "", "", "", Dummy, 1},
    {"EnableSlotID", 'F', "", "", "", "", Dummy, 0},
    {"EnableRandomToolChanger", 'F', "", "", "", "", Dummy, 0},
    {"ScanProbeAxis", 'B', "", "", "", "", Dummy, 0},
    {"ScanProbeAccDecOverride", 'W', "", "5", "300", "", Dummy, 50},
    {"ScanProbeApproachVelocity", 'L', "", "1", "999999", "", Speed, 100},  // 510
    {"ScanProbeDetachVelocity", 'L', "", "1", "999999", "", Speed, 100},
    {"ScanLaserAxis", 'B', "", "", "", "", Dummy, 0},
    {"ScanLaserOffsetX", 'L', "", "-999999", "999999", "3", Space, 0},
    {"ScanLaserOffsetY", 'L', "", "-999999", "999999", "3", Space, 0},
    {"ScanLaserOffsetZ", 'L', "", "-999999", "999999", "3", Space, 0},
    {"ScanLaserAccDecOverride", 'W', "", "5", "300", "", Dummy, 50},
    {"ScanLaserMaxVelInScanning", 'L', "", "15", "999999", "", Speed, 1000},
    {"ScanLaserMaxVelInRepositioning", 'L', "", "15", "999999", "", Speed, 1000},
    {"ScanLaserAnalogFilterTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"ScanLaserMeasureCenter", 'L', "", "", "", "3", Space, 100000},  // 520
    {"ScanLaserMeasureAtUpper", 'L', "", "", "", "3", Space, 35000},
    {"ScanLaserMeasureAtLower", 'L', "", "", "", "3", Space, -35000},
    {"ScanLaserLinearizationPoints", 'B', "", "2", "20", "", Dummy, 2},
    {"DoorSecurityInputNum", 'W', "", "", "", "", Dummy, 0},
    {"DoorSecurityInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"DoorSecurityVelocity", 'B', "", "0", "100", "", Dummy, 5},
    {"DoorSecurityRotVelocity", 'B', "", "0", "100", "", Dummy, 5},
    {"StartInputNum", 'W', "", "", "", "", Dummy, 0},
    {"StartInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"StopInputNum", 'W', "", "", "", "", Dummy, 0},  // 530
    {"StopInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"OptionalStopInputNum", 'W', "", "", "", "", Dummy, 0},
    {"OptionalStopInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AlarmResetInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AlarmResetInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"DriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},
    {"DriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"XDriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},
    {"XDriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"YDriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},  // 540
    {"YDriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ZDriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},
    {"ZDriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"ADriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},
    {"ADriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"BDriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},
    {"BDriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CDriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},
    {"CDriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SDriverEnableInputNum", 'W', "", "", "", "", Dummy, 0},  // 550
    {"SDriverEnableInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"PTorchEnabled", 'F', "", "", "", "", Dummy, 0},
    {"PTorchHeightControlMode", 'B', "", "", "", "", Dummy, 0},
    {"PTorchProbeInputMode", 'B', "", "", "", "", Dummy, 0},
    {"PTorchArcOkInputNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchArcOkInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"PTorchArcOkInputMode", 'B', "", "", "", "", Dummy, 0},
    {"PTorchAntiCollInputNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchAntiCollInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"PTorchAntiCollInputMode", 'B', "", "", "", "", Dummy, 0},  // 560
    {"PTorchOutNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchHeightControlAutoDisableVelocity", 'B', "", "0", "99", "", Dummy, 0},
    {"PTorchHeightControlAccelerationOverride", 'W', "", "1", "300", "", Dummy, 50},
    {"PTorchUpInputNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchUpInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"PTorchDownInputNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchDownInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"PTorchControlStateOutNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchMaxPower", 'W', "", "0", "10000", "1", Dummy, 0},
    {"PTorchMaxVoltage", 'W', "", "0", "10000", "1", Dummy, 0},  // 570
    {"PTorchVoltageAutoAcquiringSpace", 'L', "", "0", "500000", "3", Dummy, 0},
    {"PTorchHeightControlRegulationMode", 'B', "", "", "", "", Dummy, 0},
    {"PTorchHeightControlRegulationTime", 'W', "", "0", "10000", "1", Dummy, 0},
    {"PTorchHeightControlVelocityMax", 'L', "", "1", "999999", "", Speed, 100},
    {"PTorchHeightControlVelocityMin", 'L', "", "1", "999999", "", Speed, 1},
    {"PTorchHeightControlVoltageBandwidthA", 'W', "", "0", "10000", "1", Dummy, 0},
    {"PTorchHeightControlVoltageBandwidthB", 'W', "", "0", "10000", "1", Dummy, 0},
    {"PTorchPowerAnalogOutputNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchVoltageAnalogInputNum", 'W', "", "", "", "", Dummy, 0},
    {"PTorchProbeInputCanBeAntiCollInput", 'F', "", "", "", "", Dummy, 0},  // 580
    {"PTorchAntiCollInputCanBeProbeInput", 'F', "", "", "", "", Dummy, 0},
    {"M7OutNum", 'W', "", "", "", "", Dummy, 0},
    {"M8OutNum", 'W', "", "", "", "", Dummy, 0},
    {"MistInputNum", 'W', "", "", "", "", Dummy, 0},
    {"MistInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"FloodInputNum", 'W', "", "", "", "", Dummy, 0},
    {"FloodInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"MistInhibitionTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"FloodInhibitionTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"MistMessageTime", 'W', "", "0", "1000", "", Dummy, 0},  // 590
    {"FloodMessageTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"MistAlarmTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"FloodAlarmTime", 'W', "", "0", "1000", "", Dummy, 0},
    {"AxisLubeMode", 'B', "", "", "", "", Dummy, 0},
    {"AxisLubeManualStartInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AxisLubeManualStartInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AxisLubePumpCycleInterval", 'W', "", "1", "30000", "", Dummy, 30},
    {"AxisLubePumpActivationTime", 'W', "", "1", "6000", "", Dummy, 20},
    {"AxisLubePumpFeedbackPulses", 'W', "", "1", "1000", "", Dummy, 5},
    {"AxisLubePumpFeedbackPulsesTimeout", 'W', "", "1", "6000", "", Dummy, 10},  // 600
    {"AxisLubePumpFeedbackPulseInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AxisLubePumpFeedbackPulseInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AxisLubeReservoirWarningInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AxisLubeReservoirWarningInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AxisLubeReservoirAlarmInputNum", 'W', "", "", "", "", Dummy, 0},
    {"AxisLubeReservoirAlarmInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"AxisLubeMainPumpOutNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleLubeMode", 'B', "", "", "", "", Dummy, 0},
    {"SpindleLubeManualStartInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleLubeManualStartInputLogic", 'F', "", "", "", "", Dummy, 0},  // 610
    {"SpindleLubePumpCycleInterval", 'W', "", "", "", "", Dummy, 30},
    {"SpindleLubePumpActivationTime", 'W', "", "", "", "", Dummy, 20},
    {"SpindleLubePumpFeedbackPulses", 'W', "", "", "", "", Dummy, 5},
    {"SpindleLubePumpFeedbackPulsesTimeout", 'W', "", "", "", "", Dummy, 10},
    {"SpindleLubePumpFeedbackPulseInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleLubePumpFeedbackPulseInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleLubeReservoirWarningInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleLubeReservoirWarningInputLogic", 'F', "", "", "", "", Dummy, 0},
    {"SpindleLubeReservoirAlarmInputNum", 'W', "", "", "", "", Dummy, 0},
    {"SpindleLubeReservoirAlarmInputLogic", 'F', "", "", "", "", Dummy, 0},  // 620
    {"SpindleLubeMainPumpOutNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr01InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr01InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr01InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomAlr02InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr02InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr02InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomAlr03InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr03InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr03InputMode", 'B', "", "", "", "", Dummy, 0},  // 630
    {"CustomAlr04InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr04InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr04InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomAlr05InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr05InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr05InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomAlr06InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr06InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr06InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomAlr07InputNum", 'W', "", "", "", "", Dummy, 0},  // 640
    {"CustomAlr07InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr07InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomAlr08InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomAlr08InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomAlr08InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn01InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn01InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn01InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn02InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn02InputLogic", 'F', "", "", "", "", Dummy, 0},  // 650
    {"CustomWrn02InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn03InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn03InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn03InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn04InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn04InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn04InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn05InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn05InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn05InputMode", 'B', "", "", "", "", Dummy, 0},  // 660
    {"CustomWrn06InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn06InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn06InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn07InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn07InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn07InputMode", 'B', "", "", "", "", Dummy, 0},
    {"CustomWrn08InputNum", 'W', "", "", "", "", Dummy, 0},
    {"CustomWrn08InputLogic", 'F', "", "", "", "", Dummy, 0},
    {"CustomWrn08InputMode", 'B', "", "", "", "", Dummy, 0},
    {"MBTCPSlaveEnabled", 'F', "", "", "", "", Dummy, 0},  // 670
    {"MBTCPSlavePort", 'L', "", "0", "65535", "", Dummy, 502},
    {"MBTCPSlaveUnitID", 'W', "", "1", "255", "", Dummy, 1},
    {"MBTCPSlaveUpdateTime", 'W', "", "100", "5000", "3", Dummy, 100},
    {"MBTCPSlaveWritesEnabled", 'F', "", "", "", "", Dummy, 0},
    {"SpindleCoolingPumpOutNum", 'W', "ExtraData01", "", "", "", Dummy, 0},
    {"SpindleCoolingPumpTime", 'W', "ExtraData02", "0", "30000", "", Dummy, 0},
    {"ExtraData03", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData04", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData05", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData06", 'L', "", "", "", "", Dummy, 0},  // 680
    {"ExtraData07", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData08", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData09", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData10", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData11", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData12", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData13", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData14", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData15", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData16", 'L', "", "", "", "", Dummy, 0},  // 690
    {"ExtraData17", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData18", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData19", 'L', "", "", "", "", Dummy, 0},
    {"ExtraData20", 'L', "", "", "", "", Dummy, 0},
};
// clang-format on
#undef ZC_AXIS_ROWS
#undef ZC_AXIS_ORIGIN_ROWS
} // namespace detail

// The span views detail::kDataV12 in place, with size 695. Lookups such as FindRow scan it
// linearly from index 0 and return the first match. EmitReaderRows in BoardParamTable.cpp walks
// this span in order and emits each row again for versions 1 to 7. On the way it clears the
// symbol, sets the units to Space, turns 'W' rows whose name ends in "Num" into 'B', and from
// version 2 turns HandWheelVelocity into 'B'. So adding, removing or renaming a row here also
// changes the row count and content of all seven reader tables.
inline constexpr std::span<const Row> kRowsV12{detail::kDataV12};

// The fields follow Table's order: version 12, the rows, then advanced 150, aux 32, plc 100, rtcp
// 30, scanLaserM 20 and scanLaserP 20, then four RTCP modes. The version-6 and version-7 readers
// use 0, 32, 100, 30, 0 and 0 with three modes. Against those, this layout adds the advanced
// array, both scan-laser arrays and a fourth mode. kTables in BoardParamTable.cpp ends with this
// object, so TableForVersion(12) returns &kTables[12 - 1]. That works only while the version field
// and the array position agree.
inline constexpr Table kTableV12{12, kRowsV12, 150, 32, 100, 30, 20, 20, kRtcpModes4};

// A slip in the list above moves every later row; pin the landmarks.
static_assert(kRowsV12.size() == 695);
// FindRow returns the first row with the name, so each check below proves both that the name
// exists and where its first occurrence sits. MachineType at 0 fixes the start of the list. If a
// row slipped in above it, this check and every later one would fail at compile time, not just the
// last.
static_assert(FindRow(kRowsV12, "MachineType") == 0);
// Rows 0 to 20 are the 21 general machine rows written out by hand. EnableEV715 at 20 confirms
// that count before the first axis block begins. An added or dropped row in this area moves the
// whole axis section and fails this check together with the one that follows.
static_assert(FindRow(kRowsV12, "EnableEV715") == 20);
// Each ZC_AXIS_ROWS block opens with its Pulse row and holds 22 rows, so the X block covers
// indices 21 to 42. Its defaults read through the decimals. XMeasure's 1000 with "3" means 1.000.
// XMinLimit is -(1000000), which means -1000.000, and XMaxLimit is 1000.000. XPulse has no
// decimals, so its default 400 is taken as is.
static_assert(FindRow(kRowsV12, "XPulse") == 21);
// Each block holds 22 rows: 21 + 22 - 1 = 42 is the last X row, XNegateStepSignal. This check
// catches a row added to or removed from the macro's list. Such a change grows or shrinks all nine
// axis blocks at once, and every later index would move by nine times the change.
static_assert(FindRow(kRowsV12, "XNegateStepSignal") == 42);
// The Y block starts straight after X, at 21 + 22 = 43. The Y block has the same defaults as X,
// including HomeSequence 1, whereas Z passes 0. The ordering therefore rests on the macro call
// order as well as the macro body.
static_assert(FindRow(kRowsV12, "YPulse") == 43);
// X, Y and Z use only ZC_AXIS_ROWS, which gives three blocks of 22 rows: 21 + 66 - 1 = 86. This
// shows the Z block ends with NegateStepSignal and has no origin rows. If ZC_AXIS_ORIGIN_ROWS were
// added to a linear axis, this check would fail.
static_assert(FindRow(kRowsV12, "ZNegateStepSignal") == 86);
// Block A is the first with ZC_AXIS_ROWS followed by ZC_AXIS_ORIGIN_ROWS, so it begins at 87,
// right after Z. Its lengths use Angle and its limit is 3600000 with three decimals, so AMinLimit
// and AMaxLimit default to -3600.000 and 3600.000.
static_assert(FindRow(kRowsV12, "APulse") == 87);
// The origin macro adds 8 rows, so each of the axes A to W spans 30 rows: 87 + 30 - 1 = 116 ends A
// with WrappedRotary. This proves the origin rows follow the 22 common rows rather than preceding
// them.
static_assert(FindRow(kRowsV12, "AWrappedRotary") == 116);
// The B block starts at 87 + 30 = 117. B differs from A only in its ParallelTo default, 1 instead
// of 0, and C passes 2. A changed argument keeps every index in place. A changed macro body or
// call order does not.
static_assert(FindRow(kRowsV12, "BPulse") == 117);
// Six 30-row blocks for A, B, C, U, V and W give 87 + 180 - 1 = 266 as the last axis row. This is
// where the "rows 21 to 266" note comes from. U, V and W reuse the 3600000 limit but measure in
// Space, so their limits default to ±3600.000 as lengths.
static_assert(FindRow(kRowsV12, "WWrappedRotary") == 266);
// CotangencyThreshold is the first row after the axis blocks, at 266 + 1 = 267. Its default 5000
// with "3" decimals and Angle units stands for 5.000. A later row can be checked against the
// hand-written index notes by counting from here: BlendingAccelerationOverride at 270 is the
// fourth row.
static_assert(FindRow(kRowsV12, "CotangencyThreshold") == 267);
// SpindleCoolingPumpOutNum is the first named row placed in a reserve slot. Its symbol
// "ExtraData01" is what StoredName returns for it, so the board and the settings file know it
// under the slot name, not its own name. Pinning the index checks that everything from 267 to 674
// came out at the expected count.
static_assert(FindRow(kRowsV12, "SpindleCoolingPumpOutNum") == 675);
// The second slot row sits next to the first. StoredName gives "ExtraData02" for it, and its
// bounds 0 to 30000 apply under that stored name. A parameter added later in the same way would
// take index 677 and the symbol "ExtraData03", in place of the plain row that has that name now.
static_assert(FindRow(kRowsV12, "SpindleCoolingPumpTime") == 676);
// FindRowBySymbol returns -1 for an empty symbol and otherwise the first row whose symbol matches.
// Index 675 thus shows that no earlier row claims "ExtraData01" and that a slot name read from a
// file reaches the named row. The version-7 reader builds the same kind of link in the other
// direction, with its own slot rows spliced ahead of ExtraData03.
static_assert(FindRowBySymbol(kRowsV12, "ExtraData01") == 675);
// The same check for the second slot: a file entry "ExtraData02" must land on
// SpindleCoolingPumpTime at 676. FindRow on "ExtraData02" in this list finds nothing, because the
// only match is a symbol, so lookups by name and by slot must be tried separately.
static_assert(FindRowBySymbol(kRowsV12, "ExtraData02") == 676);
// ExtraData03 is the first plain reserve row. It has no symbol, so StoredName returns its own
// name. EmitReaderRows finds this row by name and inserts the version-6 or version-7 slot rows
// just before it. If the row were renamed or filled with a symbol, those readers would lose their
// slot rows or place them elsewhere.
static_assert(FindRow(kRowsV12, "ExtraData03") == 677);
// The last row is the final plain slot, at 695 - 1 = 694. Together with the size check this
// confirms that slots 03 to 20, 18 rows from 677 onward, close the list. New rows belong in these
// slots rather than after them.
static_assert(FindRow(kRowsV12, "ExtraData20") == 694);

} // namespace boardparams
