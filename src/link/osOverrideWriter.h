#pragma once
// The board's overrides and the one way to change them. The board takes a new override
// value only when its 8-bit change counter changes, so every writer (each panel's knobs,
// the jog panel, the API) raises the counter the board holds, never a copy of its own:
// two writers counting apart would repeat a counter and the board would drop the change.
// The plasma trims are written the same way.

#include <QString>

#include <cstdint>

class TTargetKavroAccess;

// The overrides, by the order of the monitor's fields.
enum TOverrideKind {
    ovrk_Fast,
    ovrk_Feed,
    ovrk_Jog,
    ovrk_Spindle,
    ovrk_XFw,
    ovrk_XBw,
    ovrk_PlasmaPower,
    ovrk_PlasmaVoltage,
    ovrk_Count
};

// "Fast", "Feed", "Jog", "Spindle", "XFw", "XBw", "PlasmaPower", "PlasmaVoltage".
QString OverrideShortName(TOverrideKind Kind);
// "INTFMON.<Name>Override" and "INTFMON.<Name>OverrideChangeEvent".
QString OverrideValueSymbol(TOverrideKind Kind);
QString OverrideChangeEventSymbol(TOverrideKind Kind);
// The board parameters "<Name>OverrideMin", "...Max" and "...ControlMode".
QString OverrideMinParameter(TOverrideKind Kind);
QString OverrideMaxParameter(TOverrideKind Kind);
QString OverrideModeParameter(TOverrideKind Kind);

// Under one hold of the board lock: reads the board's change counter, writes the value
// (a word), then the counter raised by one (wrapping after 127 to -128). False when an
// exchange failed; nothing after a failed exchange is written.
bool WriteOverride(TTargetKavroAccess& Access, TOverrideKind Kind, int16_t Value);

// The operator's trims of a plasma cut, by the order of the monitor's offset fields.
enum TPlasmaTrim { pltr_Voltage, pltr_PiercingDelay, pltr_PiercingHeight, pltr_WorkingHeight, pltr_Count };

// "INTFMON.THC<Name>Offset" and "INTFMON.THC<Name>OffsetChangeEvent".
QString PlasmaTrimValueSymbol(TPlasmaTrim Trim);
QString PlasmaTrimChangeEventSymbol(TPlasmaTrim Trim);

// As WriteOverride: counter read, offset word, counter + 1, in one hold of the board lock.
bool WritePlasmaTrim(TTargetKavroAccess& Access, TPlasmaTrim Trim, int16_t Value);
