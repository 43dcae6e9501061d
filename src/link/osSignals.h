#pragma once
// The board protocol's result codes and their (untranslated) texts.

#include <QString>
#include <cstdint>

struct TSignalMessage {
    QString Text;
};

// The text of a code; empty for a code without an entry.
QString SignalText(uint8_t Code);
