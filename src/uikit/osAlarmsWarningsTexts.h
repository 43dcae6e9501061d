#pragma once
// The one line the operator reads for a board alarm or warning: "[A0002] Stop for
// emergency", "[W0022] ...". The texts are a table (osAlarmsWarningsTexts.cpp); every
// fixed text passes the translation, the bracketed code never does. Sixteen alarm and
// sixteen warning texts are the machine builder's custom messages, in the current
// language.

#include <QString>

#include <cstdint>

class TMessagesManager;

// Messages may be null: the custom texts then read as their blank fallback.
QString GetAlarmText(int32_t Code, int32_t Par1, int32_t Par2, const TMessagesManager* Messages);
QString GetWarningText(int32_t Code, int32_t Par1, int32_t Par2, const TMessagesManager* Messages);
// The text of a drive's alarm (codes 201 to 390): Drive the letter, Offset the position
// within the drive's block of twenty.
QString GetDriveAlarmText(const QString& Drive, int Offset, int32_t Par1, int32_t Par2);
// Text, a blank and the translated "( line %d )".
QString AppendLineNumber(const QString& Text, int32_t Line);
