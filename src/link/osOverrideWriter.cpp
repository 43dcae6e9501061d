#include "osOverrideWriter.h"

#include "osTargetKavroAccess.h"

namespace {

const char* const kOverrideNames[ovrk_Count] = {"Fast", "Feed", "Jog",         "Spindle",
                                                "XFw",  "XBw",  "PlasmaPower", "PlasmaVoltage"};

} // namespace

QString OverrideShortName(TOverrideKind Kind) {
    return Kind >= 0 && Kind < ovrk_Count ? QString::fromLatin1(kOverrideNames[Kind]) : QString();
}

QString OverrideValueSymbol(TOverrideKind Kind) {
    return QStringLiteral("INTFMON.") + OverrideShortName(Kind) + QStringLiteral("Override");
}

QString OverrideChangeEventSymbol(TOverrideKind Kind) {
    return OverrideValueSymbol(Kind) + QStringLiteral("ChangeEvent");
}

QString OverrideMinParameter(TOverrideKind Kind) {
    return OverrideShortName(Kind) + QStringLiteral("OverrideMin");
}

QString OverrideMaxParameter(TOverrideKind Kind) {
    return OverrideShortName(Kind) + QStringLiteral("OverrideMax");
}

QString OverrideModeParameter(TOverrideKind Kind) {
    return OverrideShortName(Kind) + QStringLiteral("OverrideControlMode");
}

bool WriteOverride(TTargetKavroAccess& Access, TOverrideKind Kind, int16_t Value) {
    if (Kind < 0 || Kind >= ovrk_Count)
        return false;
    const QString counterSymbol = OverrideChangeEventSymbol(Kind);
    // No polling pass between the three: the counter read is the one raised.
    TBoardLockGuard board(Access);
    int8_t counter = 0;
    if (board->GetValue(jsyt_Simple, counter, {counterSymbol}) != 0)
        return false;
    if (board->SetValue(jsyt_Simple, Value, {OverrideValueSymbol(Kind)}) != 0)
        return false;
    const auto next = static_cast<int8_t>(static_cast<uint8_t>(counter) + 1);
    return board->SetValue(jsyt_Simple, next, {counterSymbol}) == 0;
}
