// The settings group ("set"): overrides, numbered parameters and the program zero. Each
// request is checked whole, against the record of the last machine cycle, before the
// machine control changes anything.

#include "osAccessLevelManager.h"
#include "osAPIJSONWriter.h"
#include "osAPIRequests.h"
#include "osControllerSettings.h"
#include "osIMachineControl.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"

#include <QJsonArray>

#include <array>

namespace {

// The parameter blocks a request may cover, each as a whole.
struct TParameterBlock {
    int First;
    int Last;
};
// The blocks do not overlap, so at most one can hold a run. A run that spans two blocks matches
// none: address 499 with 2 values covers 499 to 500 and is refused.
constexpr std::array<TParameterBlock, 4> kParameterBlocks = {
    {{100, 499}, {4000, 4999}, {5000, 5999}, {6000, 6999}}};
// Parameters 6000 to 6999 need this access-level feature, as on the parameters screen.
constexpr int32_t kUserParametersFeature = 5;
constexpr int kUserParametersFirst = 6000;
constexpr int kUserParametersLast = 6999;

// Returns the block that holds every number from Address to Address+Count-1. It returns null for
// an empty list or for a run that leaves every block.
const TParameterBlock* BlockOf(int Address, int Count) {
    if (Count < 1)
        return nullptr;
    // The sum is done in 64 bits so a large address plus count cannot wrap. Address 6000 with 1000
    // values gives 6999, inside the last block; with 1001 values it gives 7000 and no block.
    const qint64 last = qint64(Address) + Count - 1;
    for (const TParameterBlock& block : kParameterBlocks)
        if (Address >= block.First && last <= block.Last)
            return &block;
    return nullptr;
}

// Replies false and writes nothing unless all of these hold: the board reports the parameters
// feature, "address" is a whole number, and "parameters" is an array of numbers inside one block.
// For the user block, the access level must also allow it.
QByteArray DoSetCncParameters(const TAPIArguments& Args) {
    IMachineControl& m = Args.Control;
    if (!m.Status().Features.Contains(cncf_CNCParameters))
        return APIReplyBool(false);
    int address = 0;
    const QJsonValue list = Args.Request.value(QLatin1String("parameters"));
    // APIIntegerValue refuses fractions and values outside int, so 100.5 or a string fails here.
    if (!APIIntegerValue(Args.Request.value(QLatin1String("address")), address) || !list.isArray())
        return APIReplyBool(false);
    const QJsonArray values = list.toArray();
    const TParameterBlock* block = BlockOf(address, int(values.size()));
    if (!block)
        return APIReplyBool(false);
    // Both bounds are compared, so only a run that BlockOf placed in the user block meets the
    // access check.
    if (block->First == kUserParametersFirst && block->Last == kUserParametersLast) {
        const TProgramSettings* settings = m.ProgramSettings();
        // A missing settings object or access manager counts as not allowed.
        if (!settings || !settings->AccessLevelManager ||
            !settings->AccessLevelManager->IsFeatureEnabled(kUserParametersFeature))
            return APIReplyBool(false);
    }
    // Every element first: a bad one writes nothing.
    for (const QJsonValue& v : values)
        if (!v.isDouble())
            return APIReplyBool(false);
    std::vector<double> numbers;
    numbers.reserve(size_t(values.size()));
    for (const QJsonValue& v : values)
        numbers.push_back(v.toDouble());
    // The reply is the result of WriteNGCParameters, with the whole list passed in one call
    // starting at address.
    return APIReplyBool(m.WriteNGCParameters(int32_t(address), numbers));
}

// The board overrides a client may set, by the names of the API.
struct TOverrideInfo {
    // Name is matched against the request's trimmed, lower-cased "name". Enabled and Locked are
    // feature flags looked up in the machine status.
    const char* Name;
    TOverrideKind Kind;
    TCNCAvailableFeature Enabled;
    TCNCAvailableFeature Locked;
};
// clang-format off
const TOverrideInfo kOverrides[] = {
    {"jog",            ovrk_Jog,           cncf_OverrideJogEnabled,           cncf_OverrideJogLocked},
    {"spindle",        ovrk_Spindle,       cncf_OverrideSpindleEnabled,       cncf_OverrideSpindleLocked},
    {"fast",           ovrk_Fast,          cncf_OverrideFastEnabled,          cncf_OverrideFastLocked},
    {"feed",           ovrk_Feed,          cncf_OverrideFeedEnabled,          cncf_OverrideFeedLocked},
    {"feed.custom.1",  ovrk_XFw,           cncf_OverrideFeedCustom1Enabled,   cncf_OverrideFeedCustom1Locked},
    {"feed.custom.2",  ovrk_XBw,           cncf_OverrideFeedCustom2Enabled,   cncf_OverrideFeedCustom2Locked},
    {"plasma.power",   ovrk_PlasmaPower,   cncf_OverridePlasmaPowerEnabled,   cncf_OverridePlasmaPowerLocked},
    {"plasma.voltage", ovrk_PlasmaVoltage, cncf_OverridePlasmaVoltageEnabled, cncf_OverridePlasmaVoltageLocked},
};
// clang-format on

QByteArray DoSetOverride(const TAPIArguments& Args) {
    IMachineControl& m = Args.Control;
    // Case and surrounding spaces are ignored, so " Feed " finds the "feed" entry.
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
    // The bounds come from the controller settings named for this override kind.
    const int32_t min = settings.GetValueByName(OverrideMinParameter(info->Kind));
    const int32_t max = settings.GetValueByName(OverrideMaxParameter(info->Kind));
    const TMachineStatus& status = m.Status();
    if (value < min || value > max || !status.Features.Contains(info->Enabled) ||
        status.Features.Contains(info->Locked))
        return APIReplyBool(false);
    // This is checked after the knob's rule, so an unconnected board also answers false without
    // writing.
    if (status.ConnectionState != cncs_Connected)
        return APIReplyBool(false);
    // The board's counter raised once, as for the knobs.
    return APIReplyBool(m.WriteOverride(info->Kind, value));
}

// Sets the program zero of each axis given as a number in "data". Axes that are absent or not
// numeric are left alone.
QByteArray DoSetProgramPosition(const TAPIArguments& Args) {
    IMachineControl& m = Args.Control;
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
    const TCNCAvailableFeatures& features = m.Status().Features;
    // Every axis named must be settable now, before any moves.
    for (const TAxis& axis : axes)
        if (data.value(QLatin1String(axis.Name)).isDouble() && !features.Contains(axis.Feature))
            return APIReplyBool(false);
    const TUnitsMode mode = m.Status().UnitsMode;
    // The index follows the array order, so axis IDs run from 1 for x to 6 for c.
    for (int i = 0; i < 6; ++i) {
        const QJsonValue v = data.value(QLatin1String(axes[i].Name));
        if (!v.isDouble())
            continue;
        const int axisID = i + 1;
        // Each value is converted from the status's units mode to millimetres. A failed axis ends
        // the loop, so the axes before it stay set.
        if (!m.ProgramPositionSet(axisID, ValueToMillimetres(mode, axisID, v.toDouble())))
            return APIReplyBool(false);
    }
    return APIReplyBool(true);
}

} // namespace

// For each entry, the listed arguments are read from the request by name and in order before the
// handler runs. The override's name and value are required; the other handlers read their members
// from the whole request themselves.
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
