#pragma once
// The plain types the 3D view shares with the rest of the program: view directions,
// gizmo corners, axis links and kinematics, and the records copied by value between the
// desktop, the settings and the view. The view compares a freshly filled record with the
// stored one (IsEqualTo) and moves the scene only when they differ.

#include "osNGCToolInfo.h"
#include "osSettingsTypes.h"

#include <QVector4D>

#include <cstdint>
#include <functional>

class QObject;

// Corner of the origin arrows gizmo.
enum TGLOriginArrowsMode : uint8_t {
    gloa_None,
    gloa_TopLeft,
    gloa_TopRight,
    gloa_BottomLeft,
    gloa_BottomRight,
    gloa_FullOffset
};

// View direction of a zoom to fit.
enum TGLZoomMode : uint8_t {
    glzm_Front,
    glzm_Back,
    glzm_Top,
    glzm_Bottom,
    glzm_Left,
    glzm_Right,
    glzm_ISO_1,
    glzm_ISO_2,
    glzm_ISO_3,
    glzm_ISO_4,
    glzm_ISO_5,
    glzm_ISO_6,
    glzm_ISO_7,
    glzm_ISO_8
};

// A linear axis; TAxisSlaveOf is a set of them, member n as bit n.
enum TAxisSlave : uint8_t { axsl_X, axsl_Y, axsl_Z };
using TAxisSlaveOf = uint8_t;
constexpr TAxisSlaveOf AxisSlaveBit(TAxisSlave Axis) {
    return TAxisSlaveOf(1u << unsigned(Axis));
}
constexpr bool AxisSlaveIn(TAxisSlaveOf Set, TAxisSlave Axis) {
    return (Set & AxisSlaveBit(Axis)) != 0;
}

// The sense in which an axis moves a machine section.
enum TAxisDirection : uint8_t { axdr_bw, axdr_fw };

// Camera view presets.
enum TGLSceneViewMode : uint8_t { scvm_Top, scvm_Left, scvm_Front, scvm_ISO };

// Draw the tool from its record, or the scanning probe.
enum TGLSceneToolInfoMode : uint8_t { sctm_UseInfo, sctm_ScanAnalog };

// Kinematics of the machine; the ordinals are the board setting "KinematicsModel".
enum TGLSceneKinematicsModel : uint8_t {
    gskm_Trivial,
    gskm_IndependentRotAxes,
    gskm_RotaryTableAC,
    gskm_RotaryTableBC,
    gskm_TiltingHeadCA,
    gskm_TiltingHeadAB
};

// Type of one axis; the ordinals are the board settings "XAxisType" ... "CAxisType".
enum TGLSceneAxisType : uint8_t {
    gsat_Disabled,
    gsat_Linear,
    gsat_RotaryFree,
    gsat_RotaryHead,
    gsat_RotaryTable,
    gsat_Gantry_1,
    gsat_Gantry_2
};

// Where a rotary axis takes its rotation origin.
enum TGLSceneAxisOriginMode : uint8_t {
    gsao_Custom,
    gsao_WCS1,
    gsao_WCS2,
    gsao_WCS3,
    gsao_WCS4,
    gsao_WCS5,
    gsao_WCS6,
    gsao_WCS7,
    gsao_WCS8,
    gsao_WCS9
};

// The tool the view draws.
struct TGLSceneToolInfo {
    bool Visible = false;
    bool ShowAxes = false;
    TNGCToolInfo Info;
    TGLSceneToolInfoMode Mode = sctm_UseInfo;
    float LaserBeamHeight = 0; // mm, with sctm_ScanAnalog

    void Init() { *this = TGLSceneToolInfo(); }
    void Assign(const TGLSceneToolInfo& Source) { *this = Source; }
    bool IsEqualTo(const TGLSceneToolInfo& ToolInfo) const;
};

// The machine's kinematics as the view needs it.
struct TGLSceneKinematicsInfo {
    TGLSceneKinematicsModel Model = gskm_Trivial;
    bool XAxisEnabled = true;
    bool YAxisEnabled = true;
    bool ZAxisEnabled = true;
    bool AAxisEnabled = false;
    bool BAxisEnabled = false;
    bool CAxisEnabled = false;
    TGLSceneAxisType XAxisType = gsat_Linear;
    TGLSceneAxisType YAxisType = gsat_Linear;
    TGLSceneAxisType ZAxisType = gsat_Linear;
    TGLSceneAxisType AAxisType = gsat_RotaryFree;
    TGLSceneAxisType BAxisType = gsat_RotaryFree;
    TGLSceneAxisType CAxisType = gsat_RotaryFree;
    bool AAxisConvention = false;
    TGLSceneAxisOriginMode AAxisOriginMode = gsao_Custom;
    double AAxisOriginX = 0;
    double AAxisOriginY = 0;
    double AAxisOriginZ = 0;
    int32_t AAxisParallelTo = 0;
    bool BAxisConvention = false;
    TGLSceneAxisOriginMode BAxisOriginMode = gsao_Custom;
    double BAxisOriginX = 0;
    double BAxisOriginY = 0;
    double BAxisOriginZ = 0;
    int32_t BAxisParallelTo = 0;
    bool CAxisConvention = false;
    TGLSceneAxisOriginMode CAxisOriginMode = gsao_Custom;
    double CAxisOriginX = 0;
    double CAxisOriginY = 0;
    double CAxisOriginZ = 0;
    int32_t CAxisParallelTo = 0;
    // Offsets of the rotary kinematics (mm): D between the two table axes, H and J of a
    // tilting head.
    QVector4D D{0, 0, 0, 0};
    QVector4D H{0, 0, 0, 0};
    QVector4D J{0, 0, 0, 0};

    void Init() { *this = TGLSceneKinematicsInfo(); }
    void Assign(const TGLSceneKinematicsInfo& Source) { *this = Source; }
    // Every field equal; a NaN anywhere answers False.
    bool IsEqualTo(const TGLSceneKinematicsInfo& KinematicsInfo) const;
};

// What the view shows of the machine's position.
struct TGLSceneAxesPositions {
    double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0; // joints, mm or degrees
    double OX = 0, OY = 0, OZ = 0;                   // active origin, mm
    double TX = 0, TY = 0, TZ = 0;                   // tool in use (scan laser while scanning), mm
    bool ToolVisible = false;

    void Init() { *this = TGLSceneAxesPositions(); }
    void Assign(const TGLSceneAxesPositions& Source) { *this = Source; }
    bool IsEqualTo(const TGLSceneAxesPositions& Positions) const;
};

// The view's timer asks the host to fill the positions and the tool.
using TGLSceneUpdatePositionsAndToolInfoEvent =
    std::function<void(QObject* Sender, TGLSceneAxesPositions& Positions, TGLSceneToolInfo& ToolInfo)>;
