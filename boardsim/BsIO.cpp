// The machine's inputs, outputs and field bus as the board publishes them.

#include "BsIO.h"
#include "BsBoard.h"
#include "BsMachine.h"

#include <algorithm>
#include <string>

namespace boardsim {

// clang-format off
const IOSymbol kIOSymbols[] = {
    {"I_O.DigitalInputsState",        SymType::Byte,   kDigitalIOCount,    false, false},
    {"I_O.DigitalInputsForcedState",  SymType::Byte,   kDigitalIOCount,    true,  false},
    {"I_O.DigitalOutputsState",       SymType::Byte,   kDigitalIOCount,    false, false},
    {"I_O.DigitalOutputsForcedState", SymType::Byte,   kDigitalIOCount,    true,  false},
    {"I_O.AnalogInputsValue",         SymType::Double, kAnalogIOCount,     false, false},
    {"I_O.AnalogInputsForced",        SymType::Byte,   kAnalogIOCount,     true,  false},
    {"I_O.AnalogInputsForcedValue",   SymType::Double, kAnalogIOCount,     true,  false},
    {"I_O.AnalogOutputsValue",        SymType::Double, kAnalogIOCount,     true,  false},
    {"I_O.AnalogOutputsForced",       SymType::Byte,   kAnalogIOCount,     true,  false},
    {"I_O.AnalogOutputsForcedValue",  SymType::Double, kAnalogIOCount,     true,  false},
    {"I_O.MPGInputsValue",            SymType::Word,   kAnalogIOCount,     false, false},
    {"EC_MAIN.NetState",              SymType::Byte,   0,                  false, false},
    {"EC_MAIN.LostFramesCnt",         SymType::Long,   0,                  false, false},
    {"EC_MAIN.ActiveSlavesNum",       SymType::Word,   0,                  false, false},
    {"EC_MAIN.ExpectedSlavesNum",     SymType::Word,   0,                  false, false},
    {"aSlaveStatus",                  SymType::Long,   kEtherCatSlaveSlots, false, true},
    {"EC_FUN.aSlaveVendorId",         SymType::Long,   kEtherCatSlaveSlots, false, false},
    {"EC_FUN.aSlaveProductCode",      SymType::Long,   kEtherCatSlaveSlots, false, false},
    {"EC_FUN.aSlaveSerialNumber",     SymType::Long,   kEtherCatSlaveSlots, false, false},
    {"EC_FUN.aSlavePhyAdd",           SymType::Long,   kEtherCatSlaveSlots, false, false},
    {"EC_FUN.aSlavePortsStatus",      SymType::Byte,   kEtherCatSlaveSlots, false, false},
};
// clang-format on
const std::size_t kIOSymbolCount = sizeof(kIOSymbols) / sizeof(kIOSymbols[0]);

namespace {

// Reads one element of a monitor symbol, starting at index element, and returns 0 when the symbol
// yields nothing.
int Element(const Board& board, const char* symbol, int element) {
    auto v = board.Values(symbol, uint32_t(element), 1);
    return v && !v->empty() ? int((*v)[0]) : 0;
}

} // namespace

// Only elements 1 to kDigitalIOCount are read; outside that range the answer is kForcedNone and
// the board is not asked.
int Machine::ForcedState(const char* symbol, int element) const {
    if (element < 1 || element > kDigitalIOCount)
        return kForcedNone;
    return Element(board_, symbol, element);
}

// Builds the level of every digital output, indexed by output number with slot 0 unused. The
// outputs the control setup switches on come first, then outputs named by parameters for the
// active spindle, coolant and torch functions, then AUX outputs. Forcing comes last and overrides
// all of them: forcing element i belongs to output i + 1, so element 4 at kForcedLow turns output
// 5 off even while M3 drives it.
std::vector<bool> Machine::DigitalOutputsAt() const {
    std::vector<bool> on(kDigitalIOCount + 1, false);
    for (const auto& [output, value] : io_.outputs)
        if (value && output >= 1 && output <= kDigitalIOCount)
            on[std::size_t(output)] = true;
    auto drive = [&](bool active, const char* row) {
        if (!active)
            return;
        // A missing parameter, or an output number outside 1..kDigitalIOCount, is ignored rather
        // than used as an index.
        if (auto v = board_.ParamValue(row); v && *v >= 1 && *v <= kDigitalIOCount)
            on[std::size_t(*v)] = true;
    };
    // These layers only switch outputs on, so their order does not matter.
    drive(spindleCW_, "M3OutNum");
    drive(spindleCCW_, "M4OutNum");
    drive(mist_, "M7OutNum");
    drive(flood_, "M8OutNum");
    drive(torch_, "PTorchOutNum");
    // AUX output i (element i of "INTFMON.AuxOutput") drives the output AUXParameters names.
    const std::vector<int16_t>& aux = board_.live_.aux;
    if (auto auxOn = board_.Values("INTFMON.AuxOutput"))
        for (std::size_t i = 0; i < aux.size() && i < auxOn->size(); ++i)
            if ((*auxOn)[i] != 0 && aux[i] >= 1 && aux[i] <= kDigitalIOCount)
                on[std::size_t(aux[i])] = true;
    // Forcing decides the level shown.
    if (auto forced = board_.Values("I_O.DigitalOutputsForcedState"))
        for (std::size_t i = 0; i < forced->size() && i < std::size_t(kDigitalIOCount); ++i)
            if (int((*forced)[i]) != kForcedNone)
                on[i + 1] = int((*forced)[i]) == kForcedHigh;
    return on;
}

// Only the two forcing symbols are checked, and each value must lie between kForcedNone and
// kForcedHigh. An empty string accepts the write, and any other symbol is accepted.
std::string Machine::CheckIOWrite(const std::string& symbol, const std::vector<double>& values) const {
    if (symbol == "I_O.DigitalInputsForcedState" || symbol == "I_O.DigitalOutputsForcedState")
        for (double v : values)
            if (v < kForcedNone || v > kForcedHigh)
                return std::string(kAnswerNotWritten);
    return "";
}

// Writes the I/O part of the two monitor word blocks, then the I_O array symbols. Words 36 and 43
// of a and word 17 of b are OR-ed, so their other bits stay. b words 16, 18, 27-32 and 41 are
// overwritten. a needs at least 44 words and b at least 42. field masks a value to its width and
// shifts it, so field(0x7F, 0, 6) gives 0x3F.
void Machine::PublishIO(uint32_t* a, uint32_t* b) {
    auto field = [](uint32_t v, int first, int bits) { return (v & ((1u << bits) - 1u)) << first; };
    a[36] |= field(etherCat_.present, 29, 1);
    const std::vector<bool> on = DigitalOutputsAt();
    a[43] |= field(io_.homingInputs, 0, 6);
    b[16] = uint32_t(io_.handwheel);
    b[17] |= field(io_.jogInputs, 0, 11);
    // Bits 16-18 carry the spindle status, computed from the same output levels just built.
    b[18] = field(io_.spindleVoltage, 0, 16) | field(uint32_t(SpindleStatusAt(on)), 16, 3);
    for (int i = 0; i < 6; ++i)
        b[27 + i] = uint32_t(io_.homingCorrections[std::size_t(i)]);
    b[41] = io_.featureInfo2;

    // These are members, so their storage is kept from one call to the next.
    std::vector<double>& inputs = publishedInputs_;
    std::vector<double>& outputs = publishedOutputs_;
    std::vector<double>& analog = publishedAnalog_;
    std::vector<double>& mpg = publishedMpg_;
    inputs.resize(kDigitalIOCount);
    outputs.resize(kDigitalIOCount);
    analog.resize(kAnalogIOCount);
    mpg.resize(kAnalogIOCount);
    // One read of the forcing array instead of one per input.
    const auto forced = board_.Values("I_O.DigitalInputsForcedState");
    for (int n = 1; n <= kDigitalIOCount; ++n) {
        // A missing or short forcing array counts as no forcing for that input.
        const int f = forced && forced->size() >= std::size_t(n) ? int((*forced)[std::size_t(n - 1)]) : 0;
        auto raw = inputs_.find(n - 1);
        // Forcing wins over the raw level. Raw input n is stored under key n - 1, and an absent
        // key reads as low.
        const bool level = f != kForcedNone ? f == kForcedHigh : raw != inputs_.end() && raw->second;
        inputs[std::size_t(n - 1)] = level ? 1 : 0;
        outputs[std::size_t(n - 1)] = on[std::size_t(n)] ? 1 : 0;
    }
    for (int n = 1; n <= kAnalogIOCount; ++n) {
        analog[std::size_t(n - 1)] = AnalogInputAt(n - 1);
        mpg[std::size_t(n - 1)] = io_.mpgInputs[std::size_t(n - 1)];
    }
    board_.SetValues("I_O.DigitalInputsState", inputs);
    board_.SetValues("I_O.DigitalOutputsState", outputs);
    board_.SetValues("I_O.AnalogInputsValue", analog);
    board_.SetValues("I_O.MPGInputsValue", mpg);
}

// Publishes the field-bus counters and the per-slave arrays. Each array has kEtherCatSlaveSlots
// elements, so slaves past the 64th are dropped and unused slots read 0. It takes no lock itself;
// SetEtherCatSetup calls it with the board mutex held.
void Machine::PublishEtherCat() {
    board_.SetValue("EC_MAIN.NetState", etherCat_.netState);
    board_.SetValue("EC_MAIN.LostFramesCnt", etherCat_.lostFrames);
    board_.SetValue("EC_MAIN.ActiveSlavesNum", etherCat_.activeSlaves);
    board_.SetValue("EC_MAIN.ExpectedSlavesNum", etherCat_.expectedSlaves);
    std::vector<double> status(kEtherCatSlaveSlots), vendor(kEtherCatSlaveSlots),
        product(kEtherCatSlaveSlots), serial(kEtherCatSlaveSlots), phy(kEtherCatSlaveSlots),
        ports(kEtherCatSlaveSlots);
    const std::size_t n = std::min<std::size_t>(etherCat_.slaves.size(), kEtherCatSlaveSlots);
    for (std::size_t i = 0; i < n; ++i) {
        const EtherCatSlave& s = etherCat_.slaves[i];
        status[i] = s.status;
        vendor[i] = s.vendorId;
        product[i] = s.productCode;
        serial[i] = s.serialNumber;
        phy[i] = s.phyAdd;
        ports[i] = s.portsStatus;
    }
    board_.SetValues("aSlaveStatus", status);
    board_.SetValues("EC_FUN.aSlaveVendorId", vendor);
    board_.SetValues("EC_FUN.aSlaveProductCode", product);
    board_.SetValues("EC_FUN.aSlaveSerialNumber", serial);
    board_.SetValues("EC_FUN.aSlavePhyAdd", phy);
    board_.SetValues("EC_FUN.aSlavePortsStatus", ports);
}

// Returns a copy taken under the board mutex, the same lock the setter holds while replacing it.
IOSetup Machine::GetIOSetup() const {
    std::lock_guard lock(board_.mutex_);
    return io_;
}

// Publish runs under the same lock right after the new setup is stored.
void Machine::SetIOSetup(const IOSetup& s) {
    std::lock_guard lock(board_.mutex_);
    io_ = s;
    Publish();
}

EtherCatSetup Machine::GetEtherCatSetup() const {
    std::lock_guard lock(board_.mutex_);
    return etherCat_;
}

// The field-bus symbols are published first, then Publish runs, both under the lock.
void Machine::SetEtherCatSetup(const EtherCatSetup& s) {
    std::lock_guard lock(board_.mutex_);
    etherCat_ = s;
    PublishEtherCat();
    Publish();
}

// Picks the 3-bit spindle status. A forced value wins; otherwise an active collet output gives 0,
// a loaded tool with its holder present gives 2, and anything else gives 1.
int Machine::SpindleStatusAt(const std::vector<bool>& outputs) const {
    if (forcedSpindleStatus_ >= 0)
        return forcedSpindleStatus_ & 7;
    const int collet = settings_.colletOutput;
    if (collet >= 1 && collet <= kDigitalIOCount && outputs[std::size_t(collet)])
        return 0;
    return tool_ != 0 && !faults_.toolHolderMissing ? 2 : 1;
}

ToolChanger Machine::GetToolChanger() const {
    std::lock_guard lock(board_.mutex_);
    return {tool_, toolSlot_, forcedSpindleStatus_};
}

void Machine::SetToolChanger(const ToolChanger& t) {
    std::lock_guard lock(board_.mutex_);
    tool_ = t.tool;
    toolSlot_ = t.slot;
    // Any negative value clears forcing to -1; other values keep their low three bits, so 10
    // becomes 2.
    forcedSpindleStatus_ = t.spindleStatus < 0 ? -1 : t.spindleStatus & 7;
    Publish();
}

// Rebuilds the output levels under the lock instead of reading the last published word.
int Machine::SpindleStatus() const {
    std::lock_guard lock(board_.mutex_);
    return SpindleStatusAt(DigitalOutputsAt());
}

// An out-of-range output number returns false before the vector is indexed.
bool Machine::DigitalOutput(int output) const {
    std::lock_guard lock(board_.mutex_);
    return output >= 1 && output <= kDigitalIOCount && DigitalOutputsAt()[std::size_t(output)];
}

} // namespace boardsim
