// The settings group ("set"): overrides, numbered parameters and the program zero. Each
// request is checked whole before anything changes.

#include "osAccessLevelManager.h"
#include "osAPIJSONWriter.h"
#include "osAPIRequests.h"
#include "osBoardSymbols.h"
#include "osCNCManager.h"
#include "osControllerSettings.h"
#include "osExceptionUtils.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"
#include "osTargetKavroAccess.h"

#include <QJsonArray>

#include <array>

namespace {

TCNCManager& Manager() {
    if (!CNCManager)
        throw EException(QStringLiteral("No central manager"));
    return *CNCManager;
}

// The board lock from the first to the last access of one exchange.
class TBoardAccessLock {
public:
    explicit TBoardAccessLock(TTargetKavroAccess& Access) : FAccess(Access), FTarget(Access.Lock()) {}
    ~TBoardAccessLock() { FAccess.Unlock(); }
    TBoardAccessLock(const TBoardAccessLock&) = delete;
    TBoardAccessLock& operator=(const TBoardAccessLock&) = delete;
    TTargetKavro* operator->() const { return FTarget; }

private:
    TTargetKavroAccess& FAccess;
    TTargetKavro* FTarget;
};

// The parameter blocks a request may cover, each as a whole.
struct TParameterBlock {
    int First;
    int Last;
};
constexpr std::array<TParameterBlock, 4> kParameterBlocks = {
    {{100, 499}, {4000, 4999}, {5000, 5999}, {6000, 6999}}};
// Parameters 6000 to 6999 need this access-level feature, as on the parameters screen.
constexpr int32_t kUserParametersFeature = 5;
constexpr int kUserParametersFirst = 6000;
constexpr int kUserParametersLast = 6999;

const TParameterBlock* BlockOf(int Address, int Count) {
    if (Count < 1)
        return nullptr;
    const qint64 last = qint64(Address) + Count - 1;
    for (const TParameterBlock& block : kParameterBlocks)
        if (Address >= block.First && last <= block.Last)
            return &block;
    return nullptr;
}

QByteArray DoSetCncParameters(const TAPIArguments& Args) {
    TCNCManager& m = Manager();
    if (!m.GetAvailableFeatures().Contains(cncf_CNCParameters))
        return APIReplyBool(false);
    int address = 0;
    const QJsonValue list = Args.Request.value(QLatin1String("parameters"));
    if (!APIIntegerValue(Args.Request.value(QLatin1String("address")), address) || !list.isArray())
        return APIReplyBool(false);
    const QJsonArray values = list.toArray();
    const TParameterBlock* block = BlockOf(address, int(values.size()));
    if (!block)
        return APIReplyBool(false);
    if (block->First == kUserParametersFirst && block->Last == kUserParametersLast) {
        const TProgramSettings* settings = m.ProgramSettings();
        if (!settings || !settings->AccessLevelManager ||
            !settings->AccessLevelManager->IsFeatureEnabled(kUserParametersFeature))
            return APIReplyBool(false);
    }
    // Every element first: a bad one writes nothing.
    for (const QJsonValue& v : values)
        if (!v.isDouble())
            return APIReplyBool(false);
    TNGCParameters& parameters = *m.NGCParameters();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int32_t number = int32_t(address + i);
        if (!parameters.IsReadOnly(number))
            parameters.SetValue(number, values.at(i).toDouble());
    }
    return APIReplyBool(true);
}

// The board overrides a client may set.
struct TOverrideInfo {
    const char* Name;
    const char* Symbol;      // the value, a word
    const char* EventSymbol; // its 8-bit change counter
    const char* Setting;     // "<Setting>Min" and "<Setting>Max" bound the value
    TCNCAvailableFeature Enabled;
    TCNCAvailableFeature Locked;
};
namespace Intfmon = BoardSymbols::Intfmon;
// clang-format off
const TOverrideInfo kOverrides[] = {
    {"jog",            Intfmon::JogOverride,           Intfmon::JogOverrideChangeEvent,           "JogOverride",           cncf_OverrideJogEnabled,           cncf_OverrideJogLocked},
    {"spindle",        Intfmon::SpindleOverride,       Intfmon::SpindleOverrideChangeEvent,       "SpindleOverride",       cncf_OverrideSpindleEnabled,       cncf_OverrideSpindleLocked},
    {"fast",           Intfmon::FastOverride,          Intfmon::FastOverrideChangeEvent,          "FastOverride",          cncf_OverrideFastEnabled,          cncf_OverrideFastLocked},
    {"feed",           Intfmon::FeedOverride,          Intfmon::FeedOverrideChangeEvent,          "FeedOverride",          cncf_OverrideFeedEnabled,          cncf_OverrideFeedLocked},
    {"feed.custom.1",  Intfmon::XFwOverride,           Intfmon::XFwOverrideChangeEvent,           "XFwOverride",           cncf_OverrideFeedCustom1Enabled,   cncf_OverrideFeedCustom1Locked},
    {"feed.custom.2",  Intfmon::XBwOverride,           Intfmon::XBwOverrideChangeEvent,           "XBwOverride",           cncf_OverrideFeedCustom2Enabled,   cncf_OverrideFeedCustom2Locked},
    {"plasma.power",   Intfmon::PlasmaPowerOverride,   Intfmon::PlasmaPowerOverrideChangeEvent,   "PlasmaPowerOverride",   cncf_OverridePlasmaPowerEnabled,   cncf_OverridePlasmaPowerLocked},
    {"plasma.voltage", Intfmon::PlasmaVoltageOverride, Intfmon::PlasmaVoltageOverrideChangeEvent, "PlasmaVoltageOverride", cncf_OverridePlasmaVoltageEnabled, cncf_OverridePlasmaVoltageLocked},
};
// clang-format on

QByteArray DoSetOverride(const TAPIArguments& Args) {
    TCNCManager& m = Manager();
    const QString name = Args.Text(0).trimmed().toLower();
    const TOverrideInfo* info = nullptr;
    for (const TOverrideInfo& entry : kOverrides)
        if (name == QLatin1String(entry.Name))
            info = &entry;
    if (!info)
        return APIReplyBool(false);
    // The word the board takes.
    const int16_t value = int16_t(uint16_t(Args.Int(1) & 0xffff));
    // The knob's rule: within the bounds, enabled and not locked.
    const TControllerSettings& settings = *m.ControllerSettings();
    const std::string setting = info->Setting;
    const int32_t min = settings.GetValueByName(std::string_view(setting + "Min"));
    const int32_t max = settings.GetValueByName(std::string_view(setting + "Max"));
    const TCNCAvailableFeatures features = m.GetAvailableFeatures();
    if (value < min || value > max || !features.Contains(info->Enabled) || features.Contains(info->Locked))
        return APIReplyBool(false);
    if (m.GetConnectionState() != cncs_Connected || !m.TargetKavroAccess())
        return APIReplyBool(false);
    // Read, write, write under one lock: no polling pass between them, the counter
    // raised once.
    TBoardAccessLock target(*m.TargetKavroAccess());
    int8_t counter = 0;
    if (target->GetValue(jsyt_Simple, counter, {QString::fromLatin1(info->EventSymbol)}) != 0)
        return APIReplyBool(false);
    if (target->SetValue(jsyt_Simple, value, {QString::fromLatin1(info->Symbol)}) != 0)
        return APIReplyBool(false);
    const int8_t next = int8_t(uint8_t(uint8_t(counter) + 1));
    return APIReplyBool(target->SetValue(jsyt_Simple, next, {QString::fromLatin1(info->EventSymbol)}) == 0);
}

QByteArray DoSetProgramPosition(const TAPIArguments& Args) {
    TCNCManager& m = Manager();
    struct TAxis {
        const char* Name;
        TCNCAvailableFeature Feature;
    };
    // clang-format off
    const TAxis axes[] = {
        {"x", cncf_SetProgramPositionX}, {"y", cncf_SetProgramPositionY}, {"z", cncf_SetProgramPositionZ},
        {"a", cncf_SetProgramPositionA}, {"b", cncf_SetProgramPositionB}, {"c", cncf_SetProgramPositionC},
    };
    // clang-format on
    const QJsonObject data = Args.Request.value(QLatin1String("data")).toObject();
    const TCNCAvailableFeatures features = m.GetAvailableFeatures();
    // Every axis named must be settable now, before any moves.
    for (const TAxis& axis : axes)
        if (data.value(QLatin1String(axis.Name)).isDouble() && !features.Contains(axis.Feature))
            return APIReplyBool(false);
    const TUnitsMode mode = m.ProgramSettings() ? m.ProgramSettings()->UnitsMode : unmdMM;
    for (int i = 0; i < 6; ++i) {
        const QJsonValue v = data.value(QLatin1String(axes[i].Name));
        if (!v.isDouble())
            continue;
        const int axisID = i + 1;
        if (!m.ProgramPositionSet(axisID, ValueToMillimetres(mode, axisID, v.toDouble())))
            return APIReplyBool(false);
    }
    return APIReplyBool(true);
}

} // namespace

const std::vector<TAPIRequestInfo>& APISetRequests() {
    // clang-format off
    static const std::vector<TAPIRequestInfo> table = {
        {"cnc.parameters",   {},                                                                   DoSetCncParameters},
        {"override",         {{"name", apat_String, true, 0}, {"value", apat_Integer, true, 0}}, DoSetOverride},
        {"program.position", {},                                                                   DoSetProgramPosition},
        {"vm.geometry.info", {},                                                                   DoSetVMGeometryInfo},
    };
    // clang-format on
    return table;
}
