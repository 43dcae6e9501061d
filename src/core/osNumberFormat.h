#pragma once
// Locale-independent number text: "." as decimal point whatever the user's locale.
// Every number written to a file, a protocol or an entry field goes through here.

#include <cstdint>
#include <QString>
#include <QStringView>

// Like printf("%.*f"): fixed notation with exactly `decimals` decimals (0 or more).
QString FormatFixed(double value, int decimals);
// Like printf("%.*g") with `significant` digits (15 by default): trailing zeros
// dropped, exponent form for very large or small values; "NAN", "INF", "-INF".
QString FormatGeneral(double value, int significant = 15);
// The shortest text that reads back to exactly the same double.
QString FormatShortest(double value);

// Strict readers: optional surrounding blanks, "." only, no thousands separators.
// They answer false and leave `out` unchanged when the text does not read whole.
bool ParseDouble(QStringView text, double& out);
bool ParseInt32(QStringView text, int32_t& out);
bool ParseInt64(QStringView text, int64_t& out);
