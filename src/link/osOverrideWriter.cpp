/*
 * Maps each override kind and plasma trim to its pair of board symbols, and writes a new value
 * together with the board's change counter. Two tables give, per enum value, the value symbol and
 * its counter symbol. The name table gives the short names from which the parameter names are
 * built. Every public function checks the enum range first, so an out-of-range value answers an
 * empty text or false. Both writers share one routine that reads the counter, writes the value and
 * writes the counter while holding the board lock once.
 */
#include "osOverrideWriter.h"

#include "osBoardSymbols.h"
#include "osTargetKavroAccess.h"

#include <array>

namespace {

// Indexed by TOverrideKind, so the order must match the enum and kOverrideSymbols.
const char* const kOverrideNames[ovrk_Count] = {"Fast", "Feed", "Jog",         "Spindle",
                                                "XFw",  "XBw",  "PlasmaPower", "PlasmaVoltage"};

namespace Intfmon = BoardSymbols::Intfmon;
// The value and its change counter, by TOverrideKind.
// clang-format off
constexpr std::array<std::array<const char*, 2>, ovrk_Count> kOverrideSymbols{{
    {Intfmon::FastOverride,          Intfmon::FastOverrideChangeEvent},
    {Intfmon::FeedOverride,          Intfmon::FeedOverrideChangeEvent},
    {Intfmon::JogOverride,           Intfmon::JogOverrideChangeEvent},
    {Intfmon::SpindleOverride,       Intfmon::SpindleOverrideChangeEvent},
    {Intfmon::XFwOverride,           Intfmon::XFwOverrideChangeEvent},
    {Intfmon::XBwOverride,           Intfmon::XBwOverrideChangeEvent},
    {Intfmon::PlasmaPowerOverride,   Intfmon::PlasmaPowerOverrideChangeEvent},
    {Intfmon::PlasmaVoltageOverride, Intfmon::PlasmaVoltageOverrideChangeEvent},
}};
// clang-format on

// clang-format off
constexpr std::array<std::array<const char*, 2>, pltr_Count> kTrimSymbols{{
    {Intfmon::THCVoltageProgrammedOffset, Intfmon::THCVoltageProgrammedOffsetChangeEvent},
    {Intfmon::THCPiercingDelayOffset,     Intfmon::THCPiercingDelayOffsetChangeEvent},
    {Intfmon::THCPiercingHeightOffset,    Intfmon::THCPiercingHeightOffsetChangeEvent},
    {Intfmon::THCWorkingHeightOffset,     Intfmon::THCWorkingHeightOffsetChangeEvent},
}};
// clang-format on

bool ValidKind(TOverrideKind Kind) {
    // Unscoped enums accept any cast integer; negatives and ovrk_Count itself are rejected here.
    return Kind >= 0 && Kind < ovrk_Count;
}

bool ValidTrim(TPlasmaTrim Trim) {
    return Trim >= 0 && Trim < pltr_Count;
}

bool WriteWithChangeCounter(TTargetKavroAccess& Access, const QString& ValueSymbol,
                            const QString& CounterSymbol, int16_t Value) {
    // No polling pass between the three: the counter read is the one raised.
    TBoardLockGuard board(Access);
    // A failed read returns before anything is written, so the value never goes out without its
    // counter step.
    int8_t counter = 0;
    if (board->GetValue(jsyt_Simple, counter, {CounterSymbol}) != 0)
        return false;
    if (board->SetValue(jsyt_Simple, Value, {ValueSymbol}) != 0)
        return false;
    // The step goes through an unsigned byte: a counter of 127 becomes 128, which reads back as
    // -128, and -1 becomes 0.
    const auto next = static_cast<int8_t>(static_cast<uint8_t>(counter) + 1);
    return board->SetValue(jsyt_Simple, next, {CounterSymbol}) == 0;
}

} // namespace

QString OverrideShortName(TOverrideKind Kind) {
    return ValidKind(Kind) ? QString::fromLatin1(kOverrideNames[Kind]) : QString();
}

QString OverrideValueSymbol(TOverrideKind Kind) {
    return ValidKind(Kind) ? QString::fromLatin1(kOverrideSymbols[Kind][0]) : QString();
}

QString OverrideChangeEventSymbol(TOverrideKind Kind) {
    return ValidKind(Kind) ? QString::fromLatin1(kOverrideSymbols[Kind][1]) : QString();
}

// The parameter names are the short name plus a suffix; an invalid kind leaves only the suffix,
// such as "OverrideMin".
QString OverrideMinParameter(TOverrideKind Kind) {
    return OverrideShortName(Kind) + QStringLiteral("OverrideMin");
}

QString OverrideMaxParameter(TOverrideKind Kind) {
    return OverrideShortName(Kind) + QStringLiteral("OverrideMax");
}

QString OverrideModeParameter(TOverrideKind Kind) {
    return OverrideShortName(Kind) + QStringLiteral("OverrideControlMode");
}

// The range check comes before the symbol lookups, so no exchange with the board happens for an
// invalid kind.
bool WriteOverride(TTargetKavroAccess& Access, TOverrideKind Kind, int16_t Value) {
    if (!ValidKind(Kind))
        return false;
    return WriteWithChangeCounter(Access, OverrideValueSymbol(Kind), OverrideChangeEventSymbol(Kind), Value);
}

QString PlasmaTrimValueSymbol(TPlasmaTrim Trim) {
    return ValidTrim(Trim) ? QString::fromLatin1(kTrimSymbols[Trim][0]) : QString();
}

QString PlasmaTrimChangeEventSymbol(TPlasmaTrim Trim) {
    return ValidTrim(Trim) ? QString::fromLatin1(kTrimSymbols[Trim][1]) : QString();
}

bool WritePlasmaTrim(TTargetKavroAccess& Access, TPlasmaTrim Trim, int16_t Value) {
    if (!ValidTrim(Trim))
        return false;
    return WriteWithChangeCounter(Access, PlasmaTrimValueSymbol(Trim), PlasmaTrimChangeEventSymbol(Trim),
                                  Value);
}
