#pragma once
// Reply text of the API: members in the order written, no blanks, 7-bit output.
// QJsonObject sorts its keys, so replies are written here instead.

#include "osUnitsTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A JSON string literal; every character above 127 and every control character is
// written as a \u escape, so the text stays 7-bit whatever it holds.
QByteArray APIJSONString(const QString& Text);

class TAPIJSONWriter {
public:
    TAPIJSONWriter& BeginObject();
    TAPIJSONWriter& EndObject();
    TAPIJSONWriter& BeginArray();
    TAPIJSONWriter& EndArray();
    // The name of the next member (inside an object).
    TAPIJSONWriter& Key(const char* Name);
    TAPIJSONWriter& String(const QString& Value);
    TAPIJSONWriter& Bool(bool Value);
    TAPIJSONWriter& Int(qint64 Value);
    TAPIJSONWriter& Null();
    // A number already formatted (the value formats below); "NaN" and "inf" texts are
    // written null, since JSON has no form for them.
    TAPIJSONWriter& Number(const QString& Text);
    const QByteArray& Text() const { return FText; }

private:
    void Separate();

    QByteArray FText;
    // Per open object or array: whether a value has been written in it.
    std::vector<bool> FHasValue;
    bool FAfterKey = false;
};

// {"res":null}, {"res":true}, {"res":false}.
QByteArray APIReplyNull();
QByteArray APIReplyBool(bool Value);

// The value formats of the replies, in the given units mode (inch or millimetre).
// A length in millimetres: inch mode /25.4 with 4 decimals, else 3.
QString FormatLengthValue(TUnitsMode Mode, double Value);
// A floating value of axis 1 to 6 (mm or degrees): inch mode axes 1 to 3 /25.4 with 3
// decimals, axes 4 to 6 unchanged with 4; millimetre mode 3 decimals.
QString FormatAxisValue(TUnitsMode Mode, int Axis, double Value);
// An integer board value of axis 1 to 6 (micrometres, millidegrees for 4 to 6):
// millimetre mode /1000 with 3 decimals; inch mode axes 1 to 3 /25400, axes 4 to 6
// /1000, both with 4 decimals.
QString FormatAxisPosition(TUnitsMode Mode, int Axis, qint64 Value);
// A length received from a client, in millimetres (axes 4 to 6 are angles: unchanged).
double ValueToMillimetres(TUnitsMode Mode, int Axis, double Value);
