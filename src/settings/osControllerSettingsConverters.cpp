// Migration of an older parameter set into a newer one. One converter per source
// version goes straight to the current layout (they are not chained). Each reads the
// source and writes the target by name: a name one of the two tables lacks reads as
// 0 and is ignored on writing, so a converter also serves an intermediate target.

#include "osControllerSettings.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace controllersettings {

namespace {

using TSource = const TControllerSettings&;
using TTarget = TControllerSettings&;

constexpr std::string_view kAllAxes = "XYZABCUVW";

std::string AxisRow(char axis, std::string_view suffix) {
    std::string name(1, axis);
    name += suffix;
    return name;
}

int32_t Get(TSource settings, std::string_view name) {
    return settings.GetValueByName(name);
}
void Set(TTarget settings, std::string_view name, int32_t value) {
    settings.SetValueByName(name, value);
}
// Target row `to` gets the value of source row `from`.
void Take(TTarget target, std::string_view to, TSource source, std::string_view from) {
    target.SetValueByName(to, source.GetValueByName(from));
}

bool IsIn(int32_t value, std::initializer_list<int32_t> set) {
    for (int32_t member : set)
        if (member == value)
            return true;
    return false;
}

// S1: axis types and kinematics from the old axis count.
void MachineStructure(int version, TSource source, TTarget target) {
    auto rotary = [&](char axis) {
        // Versions 1 to 3 flag it by "...DisableRotation" (version 3 has no such rows,
        // so its rotary axes become type 2), versions 4 and 5 by "...RotaryMode".
        const int32_t flag = version <= 3 ? Get(source, AxisRow(axis, "DisableRotation"))
                                          : Get(source, AxisRow(axis, "RotaryMode"));
        return flag != 0 ? 4 : 2;
    };
    int32_t kinematics = 0;
    int32_t types[6] = {1, 0, 0, 0, 0, 0}; // X, Y, Z, A, B, C
    const int32_t axes = Get(source, "AxisNumber");
    if (axes >= 2 && axes <= 6) {
        types[1] = 1;
        types[2] = axes >= 3 ? 1 : 0;
        kinematics = axes >= 4 ? 1 : 0;
        if (axes >= 4)
            types[3] = rotary('A');
        if (axes >= 5)
            types[4] = rotary('B');
        if (axes >= 6)
            types[5] = rotary('C');
    }
    Set(target, "MachineType", 0);
    Set(target, "KinematicsModel", kinematics);
    for (int i = 0; i < 6; ++i)
        Set(target, AxisRow(kAllAxes[std::size_t(i)], "AxisType"), types[i]);
    for (char axis : std::string_view("UVW"))
        Set(target, AxisRow(axis, "AxisType"), 0);
}

// S2: axis types of versions 6 and 7 were counted from -1 and had enable flags.
void AxisTypes(TSource source, TTarget target) {
    for (char axis : kAllAxes)
        Set(target, AxisRow(axis, "AxisType"), Get(source, AxisRow(axis, "AxisType")) + 1);
    for (char axis : kAllAxes)
        if (Get(source, AxisRow(axis, "AxisEnabled")) != 1)
            Set(target, AxisRow(axis, "AxisType"), 0);
    for (char axis : std::string_view("XYZ"))
        if (!IsIn(Get(target, AxisRow(axis, "AxisType")), {0, 1}))
            Set(target, AxisRow(axis, "AxisType"), 0);

    auto keep = [&](std::string_view axes, std::initializer_list<int32_t> allowed) {
        for (char axis : axes)
            if (!IsIn(Get(target, AxisRow(axis, "AxisType")), allowed))
                Set(target, AxisRow(axis, "AxisType"), 0);
    };
    auto force = [&](std::string_view axes, int32_t type) {
        for (char axis : axes)
            Set(target, AxisRow(axis, "AxisType"), type);
    };
    switch (Get(target, "KinematicsModel")) {
    case 0:
        keep("ABC", {0, 5, 6});
        force("UVW", 0);
        break;
    case 1:
        keep("ABC", {0, 2, 4, 5, 6});
        keep("UVW", {0, 5, 6});
        break;
    case 2:
        force("XYZ", 1);
        force("A", 4);
        keep("B", {0, 2, 5, 6});
        keep("C", {0, 4, 5, 6});
        keep("UVW", {0, 5, 6});
        break;
    case 3:
        force("XYZ", 1);
        keep("A", {0, 2, 5, 6});
        force("BC", 4);
        keep("UVW", {0, 5, 6});
        break;
    case 4:
        force("XYZ", 1);
        force("A", 3);
        keep("B", {0, 2, 5, 6});
        keep("C", {0, 3, 5, 6});
        keep("UVW", {0, 5, 6});
        break;
    default:
        break;
    }
}

// S3, S4 and S5, axis by axis.
void Axes(int version, TSource source, TTarget target) {
    if (version <= 4) {
        for (char axis : std::string_view("XYZABC")) {
            if (version == 1) {
                const int32_t acceleration = Get(source, AxisRow(axis, "Acceleration"));
                for (std::string_view suffix :
                     {"JogAcceleration", "JogDeceleration", "HomingAcceleration", "HomingDeceleration"})
                    Set(target, AxisRow(axis, suffix), acceleration);
            }
            if (version <= 2)
                Take(target, AxisRow(axis, "HomeMode"), source, AxisRow(axis, "HomeSequence"));
            ConvertAxisHoming(target, axis);
            if (axis == 'A' || axis == 'B' || axis == 'C')
                Set(target, AxisRow(axis, "AxisConvention"),
                    Get(source, AxisRow(axis, "AxisConvention")) == 0 ? 1 : 0);
        }
        for (char axis : std::string_view("UVW"))
            ConvertAxisHoming(target, axis);
    } else if (version <= 7) {
        for (char axis : kAllAxes)
            ConvertAxisHoming(target, axis);
    }
}

// S6: spindle, overrides, jog controller and fixed inputs (versions 1 to 4).
void SpindleAndInputs(int version, TSource source, TTarget target) {
    if (version >= 2) {
        Take(target, "SpindleNotReadyInputNum", source, "SpindleEnableInputNum");
        Take(target, "SpindleNotReadyInputLogic", source, "SpindleEnableInputLogic");
    }
    Set(target, "OverrideMode", 0);
    if (Get(source, "EnableHandWheelOverride") != 0) {
        Set(target, "FastOverrideControlMode", 1);
        Set(target, "FeedOverrideControlMode", 1);
    }
    if (version >= 3) {
        Take(target, "SpindleOverrideMin", source, "SpindelOverrideMin");
        Take(target, "SpindleOverrideMax", source, "SpindelOverrideMax");
    }
    Take(target, "JogControllerType", source, "HandWheelModel");
    Take(target, "EnableJogControllerZero", source, "EnableHandWheelZero");
    Take(target, "JogControllerPPR", source, "HandWheelPPR");
    Set(target, "EStop1InputNum", 11);
    Take(target, "EStop1InputLogic", source, "EStopLogic");
    Set(target, "EStop2InputNum", 19);
    Take(target, "EStop2InputLogic", source, "EStop2Logic");
    Set(target, "LimitInputNum", 10);
    Take(target, "LimitInputLogic", source, "LimitLogic");
    Set(target, "PauseInputNum", 9);
    Take(target, "PauseInputLogic", source, "PauseLogic");
    for (char axis : std::string_view("XYZABC"))
        Take(target, "Home" + std::string(1, axis) + "InputLogic", source,
             "Home" + std::string(1, axis) + "Logic");
}

// S8: probe and scan rows (every version).
void ProbeAndScan(int version, TSource source, TTarget target) {
    Take(target, "ScanProbeAxis", source, "ScanAxis");
    Take(target, "ScanLaserAxis", source, "ScanAxis");
    Take(target, "ScanProbeAccDecOverride", source, "ScanAccelOvr");
    Take(target, "ScanLaserAccDecOverride", source, "ScanAccelOvr");
    Take(target, "ScanProbeApproachVelocity", source, "ApproachVelocity");
    Take(target, "ScanProbeDetachVelocity", source, "DetachVelocity");
    if (version >= 6) {
        Take(target, "ScanLaserAnalogFilterTime", source, "ProbeAnalogFilterTime");
        Take(target, "ScanLaserMeasureCenter", source, "ProbeAnalogMeasureCenter");
        Take(target, "ScanLaserMeasureAtUpper", source, "ProbeAnalogMeasureAtUpper");
        Take(target, "ScanLaserMeasureAtLower", source, "ProbeAnalogMeasureAtLower");
    }
    if (version == 2) {
        Take(target, "OptionalStopInputNum", source, "OptionaStopInputNum");
        Take(target, "OptionalStopInputLogic", source, "OptionaStopInputLogic");
    }
}

// S9: driver enable inputs (versions 2 to 4).
void DriverEnable(TSource source, TTarget target) {
    Take(target, "DriverEnableInputNum", source, "DriveEnableInputNum");
    Take(target, "DriverEnableInputLogic", source, "DriveEnableInputLogic");
    for (char prefix : std::string_view("XYZABCS")) {
        const std::string p(1, prefix);
        Take(target, p + "DriverEnableInputNum", source, p + "DriveEnableInputNum");
        Take(target, p + "DriverEnableInputLogic", source, p + "DriveEnableInputLogic");
    }
}

// S10: plasma torch rows (versions 2 to 11).
void PlasmaTorch(int version, TSource source, TTarget target) {
    Take(target, "PTorchEnabled", source, "EnablePlasmaTorch");
    if (version == 11)
        Take(target, "PTorchHeightControlMode", source, "TorchHeightControlMode");
    Take(target, "PTorchHeightControlVelocityMax", source, "TorchVelocity");
    if (version >= 6)
        Take(target, "PTorchHeightControlAutoDisableVelocity", source, "TorchDisableVelocity");
    // Version 11's "TorchDelayTime" is not carried over: no current row is known to
    // mean it, and writing it here would overwrite the disable velocity just taken
    // (with a value outside that row's range).
    Take(target, "PTorchHeightControlAccelerationOverride", source, "TorchAccelOvr");
    Take(target, "PTorchUpInputNum", source, "TorchUpInputNum");
    Take(target, "PTorchUpInputLogic", source, "TorchUpInputLogic");
    Take(target, "PTorchDownInputNum", source, "TorchDownInputNum");
    Take(target, "PTorchDownInputLogic", source, "TorchDownInputLogic");
    if (version <= 4) {
        Take(target, "PTorchArcOkInputNum", source, "ArcOkInputNum");
        Take(target, "PTorchArcOkInputLogic", source, "ArcOkInputLogic");
    } else {
        Take(target, "PTorchArcOkInputNum", source, "TorchArcOkInputNum");
        Take(target, "PTorchArcOkInputLogic", source, "TorchArcOkInputLogic");
    }
    if (version >= 6) {
        Take(target, "PTorchAntiCollInputNum", source, "TorchAntiCollInputNum");
        Take(target, "PTorchAntiCollInputLogic", source, "TorchAntiCollInputLogic");
    }
    if (version <= 4)
        Take(target, "PTorchControlStateOutNum", source, "ZExtControlledOutNum");
    else
        Take(target, "PTorchControlStateOutNum", source, "TorchControlStateOutNum");
    // Version 7 keeps the torch output in a reserve slot under this name, as 8 to 11
    // keep it in a row of their own: both map it alike.
    if (version >= 7)
        Take(target, "PTorchOutNum", source, "PlasmaTorchOutNum");
    if (version == 11) {
        Take(target, "PTorchPowerAnalogOutputNum", source, "TorchPowerAnalogOutputNum");
        Take(target, "PTorchMaxPower", source, "TorchMaxPower");
        Take(target, "PTorchVoltageAnalogInputNum", source, "TorchVoltageAnalogInputNum");
        Take(target, "PTorchMaxVoltage", source, "TorchMaxVoltage");
        Take(target, "PTorchHeightControlVoltageBandwidthA", source, "TorchControlBandwidth");
    }
}

// S11: the first four AUX outputs came from fixed M-code outputs (versions 1 to 5).
void AuxFromMCodes(int version, TSource source, TTarget target) {
    static constexpr std::string_view kOld[] = {"M90OutNum", "M92OutNum", "M94OutNum", "M96OutNum"};
    static constexpr std::string_view kNewer[] = {"M62P1OutNum", "M62P2OutNum", "M62P3OutNum", "M62P4OutNum"};
    for (int i = 0; i < 4; ++i) {
        const std::string_view name = version <= 2 ? kOld[i] : kNewer[i];
        target.SetAUXParameters(i, int16_t(Get(source, name)));
    }
}

// S12: arrays. The element counts of a version never shrink in a newer one; the
// target keeps its own length (an older source simply fills fewer elements).
void Arrays(int version, TSource source, TTarget target) {
    auto copyDoubles = [](int count, auto get, auto set) {
        for (int i = 0; i < count; ++i)
            set(i, get(i));
    };
    const int rtcp = std::min(source.RTCPParametersCount(), target.RTCPParametersCount());
    copyDoubles(
        rtcp, [&](int i) { return source.GetRTCPParameters(i); },
        [&](int i, double v) { target.SetRTCPParameters(i, v); });
    if (version >= 6) {
        const int aux = std::min(source.AUXParametersCount(), target.AUXParametersCount());
        for (int i = 0; i < aux; ++i)
            target.SetAUXParameters(i, source.GetAUXParameters(i));
        const int plc = std::min(source.PLCParametersCount(), target.PLCParametersCount());
        copyDoubles(
            plc, [&](int i) { return source.GetPLCParameters(i); },
            [&](int i, double v) { target.SetPLCParameters(i, v); });
    }
    if (version >= 8) {
        const int advanced = std::min(source.AdvancedParametersCount(), target.AdvancedParametersCount());
        copyDoubles(
            advanced, [&](int i) { return source.GetAdvancedParameters(i); },
            [&](int i, double v) { target.SetAdvancedParameters(i, v); });
    }
}

} // namespace

void ConvertAxisHoming(TControllerSettings& Target, char Axis) {
    const std::string mode = AxisRow(Axis, "HomeMode");
    const std::string sequence = AxisRow(Axis, "HomeSequence");
    const int32_t m = Get(Target, mode);
    if (m == 0) {
        Set(Target, mode, 0);
        Set(Target, sequence, 0);
        Set(Target, AxisRow(Axis, "HomingPushingPosition"), 0);
        Set(Target, AxisRow(Axis, "HomingPushingOutNum"), 0);
    } else if (m >= 1 && m <= 6) {
        Set(Target, sequence, m - 1);
        Set(Target, mode, 3);
    } else {
        Set(Target, mode, 1);
        Set(Target, sequence, 0);
        Set(Target, AxisRow(Axis, "HomingPushingPosition"), 0);
        Set(Target, AxisRow(Axis, "HomingPushingOutNum"), 0);
    }
}

void ConvertFromVersion(int SourceVersion, const TControllerSettings& Source, TControllerSettings& Target) {
    const int v = SourceVersion;
    if (v < 1 || v > 11)
        return;
    if (v <= 5)
        MachineStructure(v, Source, Target);
    if (v == 6 || v == 7)
        AxisTypes(Source, Target);
    Axes(v, Source, Target);
    if (v <= 4)
        SpindleAndInputs(v, Source, Target);
    if (v <= 5)
        Set(Target, "ToolChangeType", 0);
    ProbeAndScan(v, Source, Target);
    if (v >= 2 && v <= 4)
        DriverEnable(Source, Target);
    if (v >= 2)
        PlasmaTorch(v, Source, Target);
    if (v <= 5)
        AuxFromMCodes(v, Source, Target);
    if (v >= 5)
        Arrays(v, Source, Target);
}

} // namespace controllersettings
