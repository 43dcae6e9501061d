#pragma once
// Unit labels, display formats and checked value entry. Lengths and speeds are held
// in millimetre units and converted to inches only for display and entry; angles and
// plain numbers never convert. A routine with a ...ByMode twin reads the current
// units mode; the twin takes it as its first argument.

#include "osUnitsTypes.h"

#include <cstdint>
#include <functional>
#include <QString>

// Start-up installs where the current units mode comes from (the program settings);
// until then it is millimetres.
void SetUnitsModeProvider(std::function<TUnitsMode()> provider);
TUnitsMode GetCurrentUnitsMode();

// Where the read-outs take the board's values from; the manager installs it (an
// empty provider answers 0).
struct TUnitsMonitorProvider {
    // The work offset of axis AxisNumber (1 to 6), millimetres. May raise the silent
    // abort, which leaves the label unchanged and reaches the caller.
    std::function<double(int AxisNumber)> AxisOffset;
    // The velocity of axis AxisIndex (0 to 5), integer millimetre units.
    std::function<int32_t(int AxisIndex)> AxisVelocity;
};
void SetUnitsMonitorProvider(TUnitsMonitorProvider provider);

// Where the position read-outs come from: the positions library, which the manager
// installs (an empty provider answers 0). The tool centre point of axis AxisID (1 to
// 6), millimetres.
struct TUnitsPositionProvider {
    // The program (work) position.
    std::function<double(int AxisID)> ProgramPosition;
    std::function<double(int AxisID)> MachinePosition;
    // The target position, program coordinates.
    std::function<double(int AxisID)> TargetPosition;
};
void SetUnitsPositionProvider(TUnitsPositionProvider provider);

QString GetUnitsDataTypeName(TUnitsDataType dataType);

QString GetUnitLabel(const QString& label);
QString GetUnitLabelByMode(TUnitsMode mode, const QString& label);

int GetPositionDecimals();
int GetPositionDecimalsByMode(TUnitsMode mode);
QString GetPositionFormat();
QString GetPositionFormatByMode(TUnitsMode mode);

// Trim modes: 0 keeps the text, 1 keeps one "0" after a bare point, 2 keeps the bare
// point, 3 drops it. A fraction that is not all zeros only loses its trailing zeros.
QString FormatFloatTrimmed(int decimals, int trimMode, double value);

// Decimals -1 means the position decimals of the mode. NaN gives "NaN".
QString FormatUnitsValue(TUnitsDataType dataType, int trimMode, int decimals, double value);
QString FormatUnitsValueByMode(TUnitsMode mode, TUnitsDataType dataType, int trimMode, int decimals,
                               double value);

// A fixed-point value (scaled by ten to the power decimals) as text.
QString FormatFixedUnitsValue(int decimals, TUnitsDataType dataType, int64_t value);
QString FormatFixedUnitsValueByMode(TUnitsMode mode, int decimals, TUnitsDataType dataType, int64_t value);

// Evaluates an entered arithmetic expression ("." decimal point). False for anything
// that is not a plain finite result: a syntax error, a comma, "1/0", "0/0".
bool EvaluateEntryExpression(const QString& text, double& value);

// Checked entry of a value in millimetre units: "NAN" (any case) gives NaN; a NaN
// bound means no bound. On failure one of the two entry dialogs is shown, false is
// answered and value is left unchanged.
bool ValidateUnitsEntry(const QString& text, TUnitsDataType dataType, double& value, double minValue,
                        double maxValue, int decimals = -1);
bool ValidateUnitsEntryByMode(TUnitsMode mode, const QString& text, TUnitsDataType dataType, double& value,
                              double minValue, double maxValue, int decimals = -1);

// Checked entry of a fixed-point value; bounds are fixed-point texts (empty: the
// limits of the type letter).
bool ValidateFixedUnitsEntry(const QString& text, const QString& typeLetter, const QString& minText,
                             const QString& maxText, int decimals, TUnitsDataType dataType, int64_t& value);
bool ValidateFixedUnitsEntryByMode(TUnitsMode mode, const QString& text, const QString& typeLetter,
                                   const QString& minText, const QString& maxText, int decimals,
                                   TUnitsDataType dataType, int64_t& value);
bool ValidateFixedUnitsEntryInt(const QString& text, const QString& typeLetter, const QString& minText,
                                const QString& maxText, int decimals, TUnitsDataType dataType,
                                int32_t& value);

// Read-out texts of the board's values (the UI kit's label writers show them). An axis
// number of 0 or less shows 0. Lengths in millimetres "%.3f"; in inches "%.4f",
// divided by 25.4 for axes 1 to 3.
// Kind 0: the program position, 1: the machine position, any other: 0.
QString AxisPositionText(int axisID, int kind);
QString AxisTargetPositionText(int axisID);
// May raise the provider's silent abort.
QString AxisOffsetText(int axisNumber);
// The velocity as the integer it is in millimetres, "%.1f" of it / 25.4 in inches.
QString AxisVelocityText(int axisID);

// Texts that need no board data; their unit labels are GetUnitLabel("mm") and
// GetUnitLabel("mm/min").
QString StopDistanceText(double feed, double acceleration);
QString FeedText(double feed);
// With the unit: "12.500 mm", "1.0000 in"; angles (axes 4 to 6) in degrees.
QString LengthText(double length);
QString AxisValueText(int axisID, double value);
