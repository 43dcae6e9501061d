/*
 * Builds a 256-entry text table for the engine codes once, on first use, and looks up the
 * connection object's codes linearly.
 */
#include "osSignals.h"

#include <array>

namespace {
struct TCodeRow {
    int Code;
    const char* Text;
};

#define ZC_CODE_ROW(Name, Code, Text) {Code, Text},
constexpr TCodeRow SignalRows[] = {ZC_SIGNAL_CODES(ZC_CODE_ROW)};
constexpr TCodeRow KavroRows[] = {ZC_KAVRO_CODES(ZC_CODE_ROW)};
#undef ZC_CODE_ROW

const std::array<TSignalMessage, 256>& Table() {
    static const std::array<TSignalMessage, 256> table = [] {
        std::array<TSignalMessage, 256> t;
        for (const TCodeRow& row : SignalRows)
            t[size_t(row.Code)].Text = QString::fromLatin1(row.Text);
        return t;
    }();
    return table;
}
} // namespace

QString SignalText(uint8_t Code) {
    return Table()[Code].Text;
}

const char* KavroCodeText(int Code) {
    for (const TCodeRow& row : KavroRows)
        if (row.Code == Code)
            return row.Text;
    return "Error";
}
