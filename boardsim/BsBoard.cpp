/*
 * Emulates a controller board's side of a request and answer protocol. Handle parses each request
 * and hands symbol reads and writes to HandleRW, firmware functions to HandleMF and fixed queries
 * to DataFor; every outcome goes into a bounded log with sequence numbers. Insert lays symbols out
 * on long-word boundaries: a base area first, then a parameter area from 0x8000 that is rebuilt
 * for each interface level's table. Plain symbols keep their own big-endian bytes, while parameter
 * symbols map onto a ParamSet: live_ is the committed set, snapshot_ freezes it for a read
 * transfer, and staging_ collects a write transfer until the handshake register commits it. Every
 * public method takes mutex_, and nested calls such as SaveState, ParamCrc and SymbolText take it
 * again while it is already held, so it must allow re-locking by the same thread.
 */
#include "BsBoard.h"

#include "BsCrc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace boardsim {

namespace {

// Stored in Symbol::paramArray; ElementCount, ReadElements and WriteElements switch on it.
// kArrayKinds (6) sizes kArrayDefs and bounds the loop in RebuildParamSymbols.
enum ArrayKind { kAdvanced = 0, kAux, kPlc, kRtcp, kScanP, kScanM, kArrayKinds };

// Wire name and element type of one parameter array symbol.
struct ArrayDef {
    const char* name;
    SymType type;
};
// RebuildParamSymbols indexes this by ArrayKind, so the rows must stay in the enumerators' order.
constexpr ArrayDef kArrayDefs[kArrayKinds] = {
    {"SYS_EDIT.AdvancedParameters", SymType::Double},
    {"SYS_EDIT.AUXParameters", SymType::Word},
    {"SYS_EDIT.PLCParameters", SymType::Double},
    {"SYS_EDIT.RTCPParameters", SymType::Double},
    {"SYS_EDIT.ScanLaserLinearizationPs", SymType::Long},
    {"SYS_EDIT.ScanLaserLinearizationMs", SymType::Word},
};

// Monotonic milliseconds, so wall-clock changes cannot make NowMs jump or run backwards.
uint64_t SteadyMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Appends the low `width` bytes of v, most significant first. For example, v = 0x1234 gives 12 34
// with width 2 and 00 00 12 34 with width 4; bits above width are dropped.
void PutBE(Bytes& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Reads `width` bytes big-endian; the caller must make sure p has that many bytes.
uint64_t GetBE(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

// NaN, infinities and magnitudes beyond the bound return 0, because converting a double outside
// int64's range is undefined. The bound stays just under 2^63 (about 9.22e18).
int64_t ToInt(double v) {
    if (!std::isfinite(v) || v > 9.2e18 || v < -9.2e18)
        return 0;
    return int64_t(v);
}

// The whole text must be one decimal integer: "12" gives 12, while "12a", " 12" and "" give
// nullopt. A leading '-' is accepted, a '+' is not.
std::optional<int64_t> ParseInt(std::string_view text) {
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// Maps a table row's type letter to a wire type. Rows with any other letter get nullopt, and
// RebuildParamSymbols creates no symbol for them.
std::optional<SymType> RowType(char letter) {
    switch (letter) {
    case 'B':
        return SymType::Byte;
    case 'W':
        return SymType::Word;
    case 'L':
        return SymType::Long;
    case 'F':
        return SymType::Flag;
    default:
        return std::nullopt;
    }
}

// Four upper-case hex digits of the low 16 bits, e.g. 0x12345 gives "2345". Counts above 0xFFFF
// are cut the same way.
std::string Hex4(uint32_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v & 0xFFFF));
    return buf;
}

// Up to n bytes, with anything outside printable ASCII shown as '.'; the result is shorter when b
// has fewer bytes.
std::string Printable(const Bytes& b, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && i < b.size(); ++i)
        s += (b[i] >= 0x20 && b[i] < 0x7F) ? char(b[i]) : '.';
    return s;
}

// to_chars without a precision writes the shortest text that reads back to the same double, so
// LoadState's from_chars restores the exact value.
std::string FormatDouble(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

// Bytes per element on the wire; a flag takes one byte. The final return covers values outside the
// enumerators.
int TypeWidth(SymType type) {
    switch (type) {
    case SymType::Flag:
    case SymType::Byte:
        return 1;
    case SymType::Word:
        return 2;
    case SymType::Long:
    case SymType::Single:
        return 4;
    case SymType::Double:
        return 8;
    }
    return 1;
}

// The order of feeding fixes the CRC that SYS_DATA.CrcData reports: rows, aux, plc, rtcp,
// advanced, then scanP and scanM interleaved pair by pair. A missing scanM entry counts as 0, and
// scanM entries past scanP's length are left out. The level is not part of the CRC.
uint32_t ParamSetCrc(const ParamSet& s) {
    Crc32 c;
    for (int32_t v : s.rows)
        c.AddWord(v);
    for (int16_t v : s.aux)
        c.AddWord(v);
    for (double v : s.plc)
        c.AddDouble(v);
    for (double v : s.rtcp)
        c.AddDouble(v);
    for (double v : s.advanced)
        c.AddDouble(v);
    for (std::size_t i = 0; i < s.scanP.size(); ++i) {
        c.AddWord(s.scanP[i]);
        c.AddWord(i < s.scanM.size() ? s.scanM[i] : 0);
    }
    return c.Value();
}

// Without BOARDSIM_HAVE_PARAM_TABLES the provider returns null for every level, so
// SetInterfaceLevel fails and the board has no parameter symbols.
Board::TableProvider Board::DefaultTables() {
#ifdef BOARDSIM_HAVE_PARAM_TABLES
    return [](int version) { return boardparams::TableForVersion(version); };
#else
    return [](int) -> const boardparams::Table* { return nullptr; };
#endif
}

// The base symbols must come first so they take the low addresses. SetInterfaceLevel then builds
// live_ and the parameter area; its SaveState returns false here because no state file is set yet.
// machine_ is made last, after the symbols it refers to by name exist.
Board::Board(TableProvider tables) : tables_(std::move(tables)), startMs_(SteadyMs()) {
    BuildBaseSymbols();
    SetInterfaceLevel(identity_.interfaceLevel);
    machine_ = std::make_unique<Machine>(*this);
    machine_->Reset();
}

// Milliseconds since construction, used for log times and the status uptime.
uint64_t Board::NowMs() const {
    return SteadyMs() - startMs_;
}

// ---------------------------------------------------------------- symbols

Board::Symbol& Board::Insert(Symbol sym, bool paramArea) {
    // Two address counters: base symbols take nextAddress_, parameter symbols take
    // nextParamAddress_, which RebuildParamSymbols resets to 0x8000.
    uint32_t& next = paramArea ? nextParamAddress_ : nextAddress_;
    sym.address = uint16_t(next);
    // A scalar (count 0) takes one element. For example, Long x196 is 784 bytes and advances the
    // counter by 784; Byte x255 is 255 bytes, rounded up to 256; a Byte scalar still advances by
    // 4.
    uint32_t size = uint32_t(TypeWidth(sym.type)) * std::max<uint32_t>(sym.count, 1);
    next += (size + 3) & ~3u; // keep every symbol on a long-word boundary
    // Every flag carries kFlagMask; HandleRW requires a flag request to repeat it, and SymbolText
    // publishes it.
    if (sym.type == SymType::Flag)
        sym.mask = kFlagMask;
    // Only plain symbols own a byte buffer. Parameter symbols read through a ParamSet, and
    // specials are computed in ReadElements.
    if (!sym.param && sym.special == Special::None)
        sym.data.assign(std::size_t(TypeWidth(sym.type)) * std::max<uint32_t>(sym.count, 1), 0);
    // Hidden at insertion if the fault settings list the name; UpdateFaults re-evaluates this
    // later.
    sym.hidden = faults_.missingSymbols.count(sym.name) > 0;
    auto it = byName_.find(sym.name);
    std::size_t idx;
    // Re-adding a name keeps its index but gives it a fresh address. The old address entry is
    // erased so it no longer resolves, and its space is not reused.
    if (it != byName_.end()) {
        idx = it->second;
        byAddress_.erase(symbols_[idx].address);
        symbols_[idx] = std::move(sym);
    } else {
        idx = symbols_.size();
        symbols_.push_back(std::move(sym));
        // Keyed by the stored copy's name, because sym has been moved from.
        byName_[symbols_[idx].name] = idx;
    }
    byAddress_[symbols_[idx].address] = idx;
    // SymbolText and SymbolsChecksum rebuild from scratch after any insertion.
    symbolTextValid_ = false;
    return symbols_[idx];
}

void Board::BuildBaseSymbols() {
    // Type codes are a base plus the type's enumerator: kArrayBase for arrays, kSimpleBase for
    // scalars. The returned pointer points into symbols_ and is only valid until the next
    // insertion reallocates it, so callers use it at once.
    auto add = [this](const char* name, SymType t, uint32_t count = 0, bool writable = true) {
        Symbol s;
        s.name = name;
        s.type = t;
        s.count = count;
        s.writable = writable;
        s.typeCode = (count > 0 ? kArrayBase : kSimpleBase) + int(t);
        return &Insert(std::move(s), false);
    };
    // The call order fixes every base address. Moving, adding or removing a call shifts the
    // addresses of all later symbols and changes the symbol text and its checksum.
    add("INTFMON.MonitorO", SymType::Long, 196);
    add("INTFMON.MonitorI", SymType::Long, 29);
    add("INTFMON.ProgramName", SymType::Byte, 255);
    add("INTFMON.EstimatedProgramDuration", SymType::Long);
    add("INTFMON.ISOFileCRC", SymType::Long);
    for (const char* n :
         {"INTFMON.JobExecutionState", "INTFMON.StartJob", "INTFMON.PauseJob", "INTFMON.ResumeJob",
          "INTFMON.StopJob", "INTFMON.ResetAlarms", "INTFMON.ResetAlarmsHistory", "INTFMON.ResetWarnings",
          "INTFMON.ResetWarningsHistory"})
        add(n, SymType::Long);
    add("INTFMON.StartHoming", SymType::Byte);
    for (const char* n : {"INTFMON.SpindleCW", "INTFMON.SpindleCCW", "INTFMON.Mist", "INTFMON.Flood",
                          "INTFMON.PlasmaTorch", "INTFMON.THCDisable"})
        add(n, SymType::Flag);
    add("INTFMON.AuxOutput", SymType::Byte, 32);
    // The override knobs: the value, then a change counter that makes the board take it.
    for (const char* n : kOverrideNames) {
        const std::string base = std::string("INTFMON.") + n + "Override";
        add(base.c_str(), SymType::Word);
        add((base + "ChangeEvent").c_str(), SymType::Byte);
    }
    // The plasma trims: the offset, then a change counter that makes the board take it.
    for (const PlasmaTrimSymbols& t : kPlasmaTrims) {
        add(t.offset, SymType::Word);
        add(t.changeEvent, SymType::Byte);
    }
    add("IMED.SyncroState", SymType::Byte);
    for (const char* n : {"IMED.TotalBlocks", "IMED.InputBlockIndex", "IMED.OutputBlockIndex"})
        add(n, SymType::Long);
    add("IMED.DataBlock", SymType::Long, 94);
    // The handshake register has no data buffer; reads return command_ and writes go to
    // HandleCommandWrite. The CRC symbol is read-only and always reflects live_.
    add("SYS_DATA.Command", SymType::Byte)->special = Special::HandshakeRegister;
    add("SYS_DATA.CrcData", SymType::Long, 0, false)->special = Special::ParamCrc;
    // Run-time data requests of a running job and the stop position: the board
    // makes them, the program only acknowledges a request (type 0).
    add("INTFMON.RuntimeDataRequestType", SymType::Long);
    add("INTFMON.RuntimeDataCmdId", SymType::Long, 0, false);
    add("INTFMON.RuntimeDataState", SymType::Byte, 0, false);
    add("INTFMON.RuntimeDataValue", SymType::Double, 0, false);
    add("INTFMON.RuntimeDataValues", SymType::Double, 16, false);
    add("INTFMON.RuntimeDataProbingPosition", SymType::Double, 6, false);
    add("INTFMON.LastStopPosition", SymType::Double, 6, false);
    // Alarm and warning lists: the program sets an update flag after choosing the
    // page; the board fills the three arrays and clears the flag.
    for (const char* group : {"ALARMS.", "WARNINGS."}) {
        const std::string g = group;
        for (const char* array : {"HmiNum", "HmiPar1", "HmiPar2"})
            add((g + array).c_str(), SymType::Long, kAlarmPageRows, false);
        add((g + "AlHmiUpd").c_str(), SymType::Flag);
        add((g + "HistHmiUpd").c_str(), SymType::Flag);
        add((g + "HmiPage").c_str(), SymType::Byte);
    }
    // The newest current alarm and warning: code, Par1, Par2 each.
    add("INTFMON.AlarmWarningInfo", SymType::Long, 6, false);
    // User window requests: what the board shows, and the program's acknowledgement.
    for (const char* kind : {"Media", "Message"}) {
        const std::string k = std::string("INTFMON.User") + kind;
        for (const char* field : {"ID", "WindowType", "InputArgumentsNum"})
            add((k + field).c_str(), SymType::Long, 0, false);
        add((k + "Request").c_str(), SymType::Long);
        add((k + "Done").c_str(), SymType::Long);
    }
    // The active origin's offsets (micrometres; thousandths of a degree on A to C).
    for (const char* axis : {"X", "Y", "Z", "A", "B", "C"})
        add((std::string("SYS_DATR.ActiveOriginOffset") + axis).c_str(), SymType::Long);
    // The active origin's number (1..9) and the go-to: six targets, then the axes mask.
    add("SYS_DATR.ActiveOriginOffsetID", SymType::Long);
    add("INTFMON.GoToPositions", SymType::Long, 6);
    add("INTFMON.GoToCommand", SymType::Long);
    // The 3D scan: start values, start command, acknowledgement, the block of points.
    for (std::size_t i = 0; i < kScanSymbolCount; ++i)
        add(kScanSymbols[i].name, kScanSymbols[i].type, kScanSymbols[i].count, kScanSymbols[i].writable);
    // Inputs, outputs and the field bus; "aSlaveStatus" has no group.
    for (std::size_t i = 0; i < kIOSymbolCount; ++i) {
        const IOSymbol& io = kIOSymbols[i];
        // add registers the ordinary code first; global entries then overwrite it with the global
        // bases before the next add can invalidate s.
        Symbol* s = add(io.name, io.type, io.count, io.writable);
        if (io.global)
            s->typeCode = (io.count > 0 ? kGlobalArrayBase : kGlobalSimpleBase) + int(io.type);
    }
}

void Board::RebuildParamSymbols() {
    // Drop the parameter area and lay it out again for the current table.
    std::vector<Symbol> keep;
    for (auto& s : symbols_)
        if (!s.param)
            keep.push_back(std::move(s));
    symbols_.clear();
    byName_.clear();
    byAddress_.clear();
    for (auto& s : keep) {
        std::size_t idx = symbols_.size();
        byName_[s.name] = idx;
        byAddress_[s.address] = idx;
        symbols_.push_back(std::move(s));
    }
    // The parameter area always restarts at 0x8000, so the same table always yields the same
    // addresses.
    nextParamAddress_ = 0x8000;
    symbolTextValid_ = false;
    // No table: the board keeps only base symbols.
    if (!table_)
        return;
    // One scalar per row with a known type letter. paramRow is the table index, which matches
    // live_.rows because DefaultSet pushes a value for every row, including skipped ones. Two rows
    // with the same symbol name leave only the later one.
    for (std::size_t i = 0; i < table_->rows.size(); ++i) {
        const auto& row = table_->rows[i];
        auto t = RowType(row.type);
        if (!t)
            continue;
        Symbol s;
        s.name = "SYS_EDIT." + std::string(row.symbol.empty() ? row.name : row.symbol);
        s.type = *t;
        s.typeCode = kSimpleBase + int(*t);
        s.param = true;
        s.paramRow = int(i);
        Insert(std::move(s), true);
    }
    // The arrays follow the rows. Their counts come from live_ through ElementCount, so live_ must
    // already be sized for this table, as SetInterfaceLevel ensures.
    for (int k = 0; k < kArrayKinds; ++k) {
        Symbol s;
        s.name = kArrayDefs[k].name;
        s.type = kArrayDefs[k].type;
        s.typeCode = kArrayBase + int(s.type);
        s.param = true;
        s.paramArray = k;
        s.count = ElementCount(s);
        Insert(std::move(s), true);
    }
}

// Finds hidden symbols too; only FindByAddress and HasSymbol honour hiding, so Values and
// SetValues still reach them.
Board::Symbol* Board::Find(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &symbols_[it->second];
}

const Board::Symbol* Board::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &symbols_[it->second];
}

// Hidden symbols do not exist on the wire: requests to them get the bad-address answer.
const Board::Symbol* Board::FindByAddress(uint16_t address) const {
    auto it = byAddress_.find(address);
    if (it == byAddress_.end() || symbols_[it->second].hidden)
        return nullptr;
    return &symbols_[it->second];
}

// Plain symbols report their count field (0 for scalars). Parameter arrays report live_'s current
// length; snapshot_ and staging_ are copies of live_ and have the same lengths.
uint32_t Board::ElementCount(const Symbol& s) const {
    if (s.paramArray < 0)
        return s.count;
    const ParamSet& p = live_;
    switch (s.paramArray) {
    case kAdvanced:
        return uint32_t(p.advanced.size());
    case kAux:
        return uint32_t(p.aux.size());
    case kPlc:
        return uint32_t(p.plc.size());
    case kRtcp:
        return uint32_t(p.rtcp.size());
    case kScanP:
        return uint32_t(p.scanP.size());
    case kScanM:
        return uint32_t(p.scanM.size());
    }
    return 0;
}

bool Board::AddSymbol(const std::string& name, SymType type, uint32_t count, bool writable, bool global) {
    std::lock_guard lock(mutex_);
    // Names containing the separator would split a field of the symbol text.
    if (name.empty() || name.find(kSymbolSeparator) != std::string::npos)
        return false;
    // Parameter and special symbols cannot be replaced. An existing plain symbol is replaced and
    // gets a new address and zeroed data.
    if (const Symbol* old = Find(name); old && (old->param || old->special != Special::None))
        return false;
    Symbol s;
    s.name = name;
    s.type = type;
    s.count = count;
    s.writable = writable;
    // Flag arrays are refused even though the name checks passed.
    if (count > 0 && type == SymType::Flag)
        return false; // the protocol has no flag arrays
    if (global)
        s.typeCode = (count > 0 ? kGlobalArrayBase : kGlobalSimpleBase) + int(type);
    else
        s.typeCode = (count > 0 ? kArrayBase : kSimpleBase) + int(type);
    Insert(std::move(s), false);
    return true;
}

bool Board::HasSymbol(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const Symbol* s = Find(name);
    return s && !s->hidden;
}

std::string Board::SymbolText() const {
    std::lock_guard lock(mutex_);
    // The text is built once and reused until an insertion, rebuild or change in hiding clears
    // symbolTextValid_.
    if (symbolTextValid_)
        return symbolText_;
    std::string t(kSymbolTextStart);
    t += kSymbolSeparator;
    std::vector<const Symbol*> ordered;
    for (const auto& s : symbols_)
        if (!s.hidden)
            ordered.push_back(&s);
    std::sort(ordered.begin(), ordered.end(),
              [](const Symbol* a, const Symbol* b) { return a->address < b->address; });
    // Each field is code, address, then the count for arrays or the mask for scalar flags, then
    // the name. For example, a scalar Long with code 3 at 0x0010 named N gives "00030010N";
    // visible symbols are sorted by address.
    for (const Symbol* s : ordered) {
        t += Hex4(uint32_t(s->typeCode));
        t += Hex4(s->address);
        // Parameter arrays always carry a count field, even when their array is empty.
        if (s->count > 0 || s->paramArray >= 0)
            t += Hex4(s->count);
        else if (s->type == SymType::Flag)
            t += Hex4(s->mask);
        t += s->name;
        t += kSymbolSeparator;
    }
    t += kSymbolSeparator; // an empty field ends the table
    symbolText_ = t;
    symbolTextValid_ = true;
    return symbolText_;
}

// Any change in a visible symbol's code, address, count, mask or name, or in which symbols are
// hidden, changes this value.
uint32_t Board::SymbolsChecksum() const {
    return Crc32Of(SymbolText());
}

// ---------------------------------------------------------------- element access

const ParamSet* Board::ActiveSetForRead() const {
    // During a read transfer, reads see the set frozen by the read command. During a write
    // transfer they see staging_, so pending writes read back. Otherwise they see live_.
    return readActive_ ? &snapshot_ : writeActive_ ? &staging_ : &live_;
}

// first0 is zero-based, and callers have already checked the range for plain symbols, whose buffer
// is indexed directly. The output is big-endian, with flags sent as kFlagSet or kFlagClear.
Bytes Board::ReadElements(const Symbol& s, uint32_t first0, uint32_t count, const ParamSet* set) const {
    Bytes out;
    const int w = TypeWidth(s.type);
    auto putFlag = [&out](bool v) { out.push_back(v ? kFlagSet : kFlagClear); };
    if (s.special == Special::HandshakeRegister) {
        // command_ is sent as its signed byte, e.g. -1 as FF.
        out.push_back(uint8_t(int8_t(command_)));
        return out;
    }
    if (s.special == Special::ParamCrc) {
        // Always the CRC of live_, whatever set is passed.
        PutBE(out, ParamCrc(), 4);
        return out;
    }
    if (!s.param) {
        for (uint32_t i = 0; i < count; ++i) {
            // Plain data already holds wire order, because every write copies wire bytes in, so a
            // read copies them straight out.
            const uint8_t* p = s.data.data() + std::size_t(first0 + i) * w;
            if (s.type == SymType::Flag)
                putFlag(*p != 0);
            else
                out.insert(out.end(), p, p + w);
        }
        return out;
    }
    if (s.paramRow >= 0) {
        // A row index beyond the set's rows reads as 0.
        int32_t v = std::size_t(s.paramRow) < set->rows.size() ? set->rows[s.paramRow] : 0;
        if (s.type == SymType::Flag)
            putFlag(v != 0);
        else
            PutBE(out, uint64_t(int64_t(v)), w);
        return out;
    }
    // Parameter arrays read 0 for indices past their length rather than failing.
    for (uint32_t i = first0; i < first0 + count; ++i) {
        switch (s.paramArray) {
        case kAdvanced:
        case kPlc:
        case kRtcp: {
            const auto& a = s.paramArray == kAdvanced ? set->advanced
                            : s.paramArray == kPlc    ? set->plc
                                                      : set->rtcp;
            uint64_t bits = 0;
            // A double travels as its IEEE-754 bit pattern, big-endian.
            double d = i < a.size() ? a[i] : 0.0;
            std::memcpy(&bits, &d, 8);
            PutBE(out, bits, 8);
            break;
        }
        case kAux:
        case kScanM: {
            const auto& a = s.paramArray == kAux ? set->aux : set->scanM;
            PutBE(out, uint16_t(i < a.size() ? a[i] : 0), 2);
            break;
        }
        case kScanP:
            PutBE(out, uint32_t(i < set->scanP.size() ? set->scanP[i] : 0), 4);
            break;
        }
    }
    return out;
}

// src holds count elements in wire form, each w bytes wide. set is ignored for plain symbols, so
// HandleRW passes nullptr there.
void Board::WriteElements(Symbol& s, uint32_t first0, uint32_t count, const uint8_t* src, ParamSet* set) {
    const int w = TypeWidth(s.type);
    // Any byte other than kFlagClear and 0 counts as set.
    auto flagOf = [](uint8_t b) { return b != kFlagClear && b != 0x00; };
    // Sign-extends by type: Byte FF gives -1, Word 80 00 gives -32768, and every other type reads
    // 32 bits.
    auto signedOf = [&](const uint8_t* p) -> int32_t {
        uint64_t raw = GetBE(p, w);
        switch (s.type) {
        case SymType::Byte:
            return int8_t(raw);
        case SymType::Word:
            return int16_t(raw);
        default:
            return int32_t(uint32_t(raw));
        }
    };
    if (!s.param) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* dst = s.data.data() + std::size_t(first0 + i) * w;
            // Plain flags are kept as 0 or 1; ReadElements turns them back into the wire marks.
            if (s.type == SymType::Flag)
                *dst = flagOf(src[i]) ? 1 : 0;
            else
                std::memcpy(dst, src + std::size_t(i) * w, w);
        }
        return;
    }
    if (s.paramRow >= 0) {
        // Writes to a row past the set's length are ignored silently, as are array indices past
        // the end below.
        if (std::size_t(s.paramRow) < set->rows.size())
            set->rows[s.paramRow] = s.type == SymType::Flag ? (flagOf(src[0]) ? 1 : 0) : signedOf(src);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = src + std::size_t(i) * w;
        uint32_t at = first0 + i;
        switch (s.paramArray) {
        case kAdvanced:
        case kPlc:
        case kRtcp: {
            auto& a = s.paramArray == kAdvanced ? set->advanced : s.paramArray == kPlc ? set->plc : set->rtcp;
            uint64_t bits = GetBE(p, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            if (at < a.size())
                a[at] = d;
            break;
        }
        case kAux:
        case kScanM: {
            auto& a = s.paramArray == kAux ? set->aux : set->scanM;
            if (at < a.size())
                a[at] = int16_t(GetBE(p, 2));
            break;
        }
        case kScanP:
            if (at < set->scanP.size())
                set->scanP[at] = int32_t(uint32_t(GetBE(p, 4)));
            break;
        }
    }
}

// p points at one element in wire form; e.g. Word FF FE gives -2, and Long 00 00 01 00 gives 256.
double Board::ElementToNumber(const Symbol& s, const uint8_t* p) const {
    uint64_t raw = GetBE(p, TypeWidth(s.type));
    switch (s.type) {
    case SymType::Flag:
        // A flag is decided by its first byte, like WriteElements' flagOf.
        return (p[0] != kFlagClear && p[0] != 0) ? 1.0 : 0.0;
    case SymType::Byte:
        return int8_t(raw);
    case SymType::Word:
        return int16_t(raw);
    case SymType::Long:
        return int32_t(uint32_t(raw));
    case SymType::Single: {
        uint32_t bits = uint32_t(raw);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case SymType::Double: {
        double d;
        std::memcpy(&d, &raw, 8);
        return d;
    }
    }
    return 0;
}

// Integer types go through ToInt and are cut to their width. For example, 300 in a Byte becomes
// 0x2C (44), -1 in a Word becomes FF FF, and 2.7 becomes 2. A Single is rounded to float.
void Board::NumberToElement(const Symbol& s, double v, uint8_t* p) const {
    // Straight into p: this runs for every element the emulator publishes on every request.
    auto put = [p](uint64_t bits, int width) {
        for (int i = 0; i < width; ++i)
            p[i] = uint8_t(bits >> (8 * (width - 1 - i)));
    };
    switch (s.type) {
    case SymType::Flag:
        p[0] = v != 0 ? kFlagSet : kFlagClear;
        return;
    case SymType::Single: {
        float f = float(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put(bits, 4);
        return;
    }
    case SymType::Double: {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        put(bits, 8);
        return;
    }
    default:
        put(uint64_t(ToInt(v)), TypeWidth(s.type));
        return;
    }
}

// The control-side write: first is 1-based, and the data goes into live_ without the handshake or
// the writable check.
bool Board::SetValues(const std::string& name, const std::vector<double>& values, uint32_t first) {
    std::lock_guard lock(mutex_);
    Symbol* s = Find(name);
    if (!s || values.empty())
        return false;
    const uint32_t n = uint32_t(values.size());
    // The register takes exactly one value at index 1 and sets command_ directly, without
    // HandleCommandWrite's transitions.
    if (s->special == Special::HandshakeRegister) {
        if (s->count != 0 || n != 1 || first != 1)
            return false;
        command_ = int8_t(ToInt(values[0]));
        return true;
    }
    if (s->special == Special::ParamCrc)
        return false;
    // A scalar counts as one item. For a parameter array of length 0, items is 0, so every write
    // fails the range check.
    uint32_t items = std::max<uint32_t>(ElementCount(*s), (s->count == 0 && s->paramArray < 0) ? 1 : 0);
    // With 6 items, first 5 and two values end at 6 and pass; three values would end at 7 and be
    // refused.
    if (first < 1 || first + n - 1 > items)
        return false;
    // A reused member buffer, so repeated calls do not allocate.
    Bytes& wire = setValuesWire_;
    wire.resize(std::size_t(n) * TypeWidth(s->type));
    for (uint32_t i = 0; i < n; ++i)
        NumberToElement(*s, values[i], wire.data() + std::size_t(i) * TypeWidth(s->type));
    // Going through the wire form applies the protocol's encoding rules. Parameter values land in
    // live_ even during a write transfer; staging_ keeps its earlier copy and replaces them at
    // commit.
    WriteElements(*s, first - 1, n, wire.data(), &live_);
    if (s->param)
        SaveState();
    return true;
}

std::optional<std::vector<double>> Board::Values(const std::string& name, uint32_t first, int count) const {
    std::lock_guard lock(mutex_);
    const Symbol* s = Find(name);
    if (!s)
        return std::nullopt;
    // A negative count means everything from first. For example, 6 items with first 3 gives 4
    // values; first 7 gives an empty result; first 8 or first 0 gives nullopt.
    uint32_t items = (s->count == 0 && s->paramArray < 0) ? 1 : ElementCount(*s);
    if (count < 0)
        count = first <= items ? int(items - first + 1) : 0;
    if (first < 1 || first + uint32_t(count) - 1 > items)
        return std::nullopt;
    // Control reads show the committed set, not a transfer's snapshot or staging copy.
    Bytes wire = ReadElements(*s, first - 1, uint32_t(count), &live_);
    std::vector<double> out;
    const int width = s->type == SymType::Flag ? 1 : TypeWidth(s->type);
    for (std::size_t i = 0; i + width <= wire.size(); i += width)
        out.push_back(ElementToNumber(*s, wire.data() + i));
    return out;
}

std::optional<double> Board::Value(const std::string& name) const {
    // nullopt when the name is unknown or the read yields nothing.
    auto v = Values(name, 1, 1);
    if (!v || v->empty())
        return std::nullopt;
    return v->front();
}

// ---------------------------------------------------------------- identity, status, faults

Identity Board::GetIdentity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void Board::SetIdentity(const Identity& id) {
    std::lock_guard lock(mutex_);
    // The level is handled separately because changing it replaces the table, the parameter
    // symbols and live_.
    int level = identity_.interfaceLevel;
    identity_ = id;
    identity_.interfaceLevel = uint16_t(level);
    // If the new level has no table and a table is loaded, the old level stays, so the identity
    // matches the table in use. With no table at all, only the identity takes the new level.
    if (id.interfaceLevel != level && !SetInterfaceLevel(id.interfaceLevel) && !table_)
        identity_.interfaceLevel = id.interfaceLevel; // no tables: only the identity changes
}

// On failure nothing changes. On success live_ becomes the table's defaults, any transfer is
// dropped, the handshake returns to idle and the parameter area gets new addresses. live_ must be
// set before RebuildParamSymbols, which sizes the arrays from it.
bool Board::SetInterfaceLevel(int level) {
    std::lock_guard lock(mutex_);
    const boardparams::Table* t = tables_ ? tables_(level) : nullptr;
    if (!t)
        return false;
    table_ = t;
    identity_.interfaceLevel = uint16_t(level);
    live_ = DefaultSet(t, level);
    snapshot_ = staging_ = ParamSet{};
    readActive_ = writeActive_ = false;
    command_ = kSettingsIdle;
    RebuildParamSymbols();
    SaveState();
    return true;
}

Status Board::GetStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}
void Board::SetStatus(const Status& status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}
void Board::SetMode(uint8_t mode) {
    std::lock_guard lock(mutex_);
    status_.mode = mode;
}
Checksums Board::GetChecksums() const {
    std::lock_guard lock(mutex_);
    return checksums_;
}
void Board::SetChecksums(const Checksums& sums) {
    std::lock_guard lock(mutex_);
    checksums_ = sums;
}

Faults Board::GetFaults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void Board::SetFaults(const Faults& faults) {
    UpdateFaults([&faults](Faults& f) { f = faults; });
}

// After the change, the hidden flag of every symbol is re-evaluated; the symbol text cache is
// cleared only if some flag actually changed.
void Board::UpdateFaults(const std::function<void(Faults&)>& change) {
    std::lock_guard lock(mutex_);
    change(faults_);
    for (auto& s : symbols_) {
        bool hide = faults_.missingSymbols.count(s.name) > 0;
        if (hide != s.hidden) {
            s.hidden = hide;
            symbolTextValid_ = false;
        }
    }
}

// Returns the fault settings as they were before the countdown only when a transport fault is
// active, remaining is non-zero, and both filters match (an empty filter matches all). A negative
// remaining never counts down, so it applies without end; with remaining 2, two matching calls get
// faults and the third gets none.
Faults Board::TakeTransportFaults(const std::string& command, const std::string& symbol) {
    std::lock_guard lock(mutex_);
    Faults f = faults_;
    bool applies = faults_.TransportActive() && faults_.remaining != 0 &&
                   (faults_.commands.empty() || faults_.commands.count(command) > 0) &&
                   (faults_.symbols.empty() || faults_.symbols.count(symbol) > 0);
    if (!applies) {
        Faults none;
        return none;
    }
    if (faults_.remaining > 0)
        --faults_.remaining;
    return f;
}

void Board::CountWithheldAnswer() {
    std::lock_guard lock(mutex_);
    ++withheldAnswers_;
}

uint64_t Board::WithheldAnswers() const {
    std::lock_guard lock(mutex_);
    return withheldAnswers_;
}

int Board::LatencyFor(const std::string& command) const {
    std::lock_guard lock(mutex_);
    // A per-command entry wins, then the "*" entry, else no delay.
    auto it = faults_.latencyMs.find(command);
    if (it != faults_.latencyMs.end())
        return it->second;
    it = faults_.latencyMs.find("*");
    return it != faults_.latencyMs.end() ? it->second : 0;
}

std::vector<LogEntry> Board::Log() const {
    std::lock_guard lock(mutex_);
    return std::vector<LogEntry>(log_.begin(), log_.end());
}

// Returns entries numbered from seq on; a caller that keeps LogEnd's value gets only newer entries
// next time. Entries trimmed by the limit are simply absent.
std::vector<LogEntry> Board::LogSince(uint64_t seq) const {
    std::lock_guard lock(mutex_);
    std::vector<LogEntry> out;
    for (const auto& e : log_)
        if (e.seq >= seq)
            out.push_back(e);
    return out;
}

uint64_t Board::LogEnd() const {
    std::lock_guard lock(mutex_);
    return nextSeq_;
}

void Board::SetLogLimit(std::size_t entries) {
    std::lock_guard lock(mutex_);
    // At least one entry is kept; a lower limit trims the oldest at once.
    logLimit_ = std::max<std::size_t>(entries, 1);
    while (log_.size() > logLimit_)
        log_.pop_front();
}

// Callers must already hold mutex_. Sequence numbers keep rising across ClearLog, since nextSeq_
// is never reset.
void Board::Append(LogEntry entry) {
    // A board left running for hours must not grow without bound: the oldest go.
    entry.seq = nextSeq_++;
    log_.push_back(std::move(entry));
    while (log_.size() > logLimit_)
        log_.pop_front();
}

void Board::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// ---------------------------------------------------------------- parameter set

ParamSet Board::DefaultSet(const boardparams::Table* t, int level) {
    // Without a table only the level is set and every list is empty. Rows take the table's values;
    // arrays are zero-filled to the table's sizes, with negative sizes treated as 0.
    ParamSet p;
    p.level = level;
    if (!t)
        return p;
    for (const auto& row : t->rows)
        p.rows.push_back(int32_t(row.value));
    p.advanced.assign(std::size_t(std::max(0, t->advanced)), 0.0);
    p.aux.assign(std::size_t(std::max(0, t->aux)), 0);
    p.plc.assign(std::size_t(std::max(0, t->plc)), 0.0);
    p.rtcp.assign(std::size_t(std::max(0, t->rtcp)), 0.0);
    p.scanP.assign(std::size_t(std::max(0, t->scanLaserP)), 0);
    p.scanM.assign(std::size_t(std::max(0, t->scanLaserM)), 0);
    return p;
}

bool Board::HasParamSet() const {
    std::lock_guard lock(mutex_);
    return table_ != nullptr;
}

ParamSet Board::GetParamSet() const {
    std::lock_guard lock(mutex_);
    return live_;
}

bool Board::SetParamSet(const ParamSet& set) {
    std::lock_guard lock(mutex_);
    // Accepted only at the current level and with exactly the default shape; values are taken as
    // given, without Commit's clamping.
    ParamSet ref = DefaultSet(table_, live_.level);
    if (!table_ || set.level != live_.level || set.rows.size() != ref.rows.size() ||
        set.advanced.size() != ref.advanced.size() || set.aux.size() != ref.aux.size() ||
        set.plc.size() != ref.plc.size() || set.rtcp.size() != ref.rtcp.size() ||
        set.scanP.size() != ref.scanP.size() || set.scanM.size() != ref.scanM.size())
        return false;
    live_ = set;
    SaveState();
    return true;
}

std::optional<int32_t> Board::ParamValue(const std::string& rowName) const {
    std::lock_guard lock(mutex_);
    if (!table_)
        return std::nullopt;
    // Rows are looked up by the table's row name through FindRow.
    int i = boardparams::FindRow(*table_, rowName);
    if (i < 0 || std::size_t(i) >= live_.rows.size())
        return std::nullopt;
    return live_.rows[i];
}

bool Board::SetParamValue(const std::string& rowName, int32_t value) {
    std::lock_guard lock(mutex_);
    if (!table_)
        return false;
    int i = boardparams::FindRow(*table_, rowName);
    if (i < 0 || std::size_t(i) >= live_.rows.size())
        return false;
    live_.rows[i] = value;
    SaveState();
    return true;
}

uint32_t Board::ParamCrc() const {
    std::lock_guard lock(mutex_);
    return ParamSetCrc(live_);
}

int Board::HandshakeCommand() const {
    std::lock_guard lock(mutex_);
    return command_;
}

// Runs with mutex_ held, from HandleRW. While command_ equals the configured stuck value, every
// write is answered as accepted and ignored. Idle drops both transfers; Read freezes live_;
// OpenWrite copies live_ into staging_; Commit needs an open write; any other value is refused.
std::string Board::HandleCommandWrite(int32_t value) {
    if (faults_.stickHandshakeAt >= 0 && command_ == faults_.stickHandshakeAt)
        return ""; // stuck: accepted, ignored
    switch (value) {
    case kSettingsIdle:
        readActive_ = writeActive_ = false;
        snapshot_ = staging_ = ParamSet{};
        command_ = kSettingsIdle;
        return "";
    case kSettingsRead:
        snapshot_ = live_;
        readActive_ = true;
        writeActive_ = false;
        // If the stuck value is Read, command_ stays Read instead of reporting done, and the check
        // above then swallows later writes.
        command_ = faults_.stickHandshakeAt == kSettingsRead ? kSettingsRead : kSettingsDone;
        return "";
    case kSettingsOpenWrite:
        staging_ = live_;
        writeActive_ = true;
        readActive_ = false;
        command_ = kSettingsOpenWrite;
        return "";
    case kSettingsCommit:
        if (!writeActive_)
            return std::string(kAnswerNotWritten);
        command_ = kSettingsCommit;
        // When stuck at Commit, staging_ is not applied and command_ stays Commit, so later writes
        // are ignored too.
        if (faults_.stickHandshakeAt == kSettingsCommit)
            return "";
        Commit();
        command_ = kSettingsDone;
        return "";
    default:
        return std::string(kAnswerNotWritten);
    }
}

void Board::Commit() {
    // Clamps each staged row: flag rows become 0 or 1, and the value is limited to the min and max
    // columns when they parse as integers. For example, min "0" and max "100" turn 250 into 100,
    // and an empty max leaves no upper bound. Arrays are not clamped.
    if (table_) {
        for (std::size_t i = 0; i < table_->rows.size() && i < staging_.rows.size(); ++i) {
            const auto& row = table_->rows[i];
            int64_t v = staging_.rows[i];
            if (row.type == 'F')
                v = v != 0 ? 1 : 0;
            if (auto mn = ParseInt(row.min); mn && v < *mn)
                v = *mn;
            if (auto mx = ParseInt(row.max); mx && v > *mx)
                v = *mx;
            staging_.rows[i] = int32_t(v);
        }
        // Configured corrections are applied after clamping, so they can hold values outside a
        // row's range.
        if (faults_.correctOnCommit) {
            for (const auto& [name, value] : faults_.corrections) {
                int i = boardparams::FindRow(*table_, name);
                if (i >= 0 && std::size_t(i) < staging_.rows.size())
                    staging_.rows[i] = int32_t(value);
            }
        }
    }
    // The committed set becomes live_, the staging copy is emptied, the write transfer ends and
    // the new set is saved.
    live_ = staging_;
    staging_ = ParamSet{};
    writeActive_ = false;
    SaveState();
}

void Board::Rebooted() {
    std::lock_guard lock(mutex_);
    // The bootloader request is used once: it applies to this boot and is cleared.
    firmware_.bootloader = nextBootBootloader_;
    nextBootBootloader_ = false;
    status_.mode = firmware_.bootloader ? kModeBootloader : kModeApplication;
    // A reboot abandons any transfer and returns the handshake to idle.
    readActive_ = writeActive_ = false;
    snapshot_ = staging_ = ParamSet{};
    command_ = kSettingsIdle;
    machine_->Reset();
}

// ---------------------------------------------------------------- state file

void Board::SetStateFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    stateFile_ = path;
}

bool Board::SaveState() const {
    std::lock_guard lock(mutex_);
    // Returns false without a state file or a table; the constructor and LoadState's level switch
    // rely on this.
    if (stateFile_.empty() || !table_)
        return false;
    // The file has a fixed header line, a level line, one "row name value" line per row, and one
    // "key index value" line per array element.
    std::string t = "zelvanecnc-board-state 1\nlevel " + std::to_string(live_.level) + "\n";
    for (std::size_t i = 0; i < live_.rows.size() && i < table_->rows.size(); ++i)
        t += "row " + std::string(table_->rows[i].name) + " " + std::to_string(live_.rows[i]) + "\n";
    auto arr = [&t](const char* key, const auto& a) {
        for (std::size_t i = 0; i < a.size(); ++i)
            t += std::string(key) + " " + std::to_string(i) + " " + FormatDouble(double(a[i])) + "\n";
    };
    arr("advanced", live_.advanced);
    arr("aux", live_.aux);
    arr("plc", live_.plc);
    arr("rtcp", live_.rtcp);
    arr("scanP", live_.scanP);
    arr("scanM", live_.scanM);
    // The text goes to path.tmp, is flushed with fsync, then renamed over the state file, so the
    // file is replaced whole (rename is atomic within one file system). On any failure the
    // temporary file is removed and false is returned.
    const std::string tmp = stateFile_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < t.size()) {
        ssize_t n = ::write(fd, t.data() + done, t.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += std::size_t(n);
    }
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), stateFile_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool Board::LoadState() {
    std::lock_guard lock(mutex_);
    if (stateFile_.empty())
        return false;
    std::ifstream in(stateFile_);
    if (!in)
        return false;
    std::string line;
    // A missing file, a wrong header or a missing level line leaves everything unchanged.
    if (!std::getline(in, line) || line != "zelvanecnc-board-state 1")
        return false;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    if (lines.empty() || lines[0].rfind("level ", 0) != 0)
        return false;
    // substr(6) skips "level ".
    auto level = ParseInt(std::string_view(lines[0]).substr(6));
    // A level with no table is refused, because the defaults for that level cannot be built
    // without one.
    const boardparams::Table* table = level && tables_ ? tables_(int(*level)) : nullptr;
    if (!table)
        return false;
    // Starts from defaults: lines that are missing, unknown, malformed or out of range leave the
    // default values.
    ParamSet set = DefaultSet(table, int(*level));
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::istringstream ls(lines[k]);
        std::string key, a, b;
        // The fields are split on whitespace, so a row name containing a space matches only by its
        // first word.
        ls >> key >> a >> b;
        if (key == "row") {
            int i = boardparams::FindRow(*table, a);
            auto v = ParseInt(b);
            if (i >= 0 && v && std::size_t(i) < set.rows.size())
                set.rows[i] = int32_t(*v);
            continue;
        }
        auto idx = ParseInt(a);
        double d = 0;
        auto r = std::from_chars(b.data(), b.data() + b.size(), d);
        if (!idx || *idx < 0 || r.ec != std::errc())
            continue;
        std::size_t i = std::size_t(*idx);
        // put skips indices past the array's end.
        auto put = [&](auto& arr, auto value) {
            if (i < arr.size())
                arr[i] = value;
        };
        if (key == "advanced")
            put(set.advanced, d);
        else if (key == "plc")
            put(set.plc, d);
        else if (key == "rtcp")
            put(set.rtcp, d);
        else if (key == "aux")
            put(set.aux, int16_t(ToInt(d)));
        else if (key == "scanM")
            put(set.scanM, int16_t(ToInt(d)));
        else if (key == "scanP")
            put(set.scanP, int32_t(ToInt(d)));
    }
    // stateFile_ is emptied for the switch so that SetInterfaceLevel's SaveState returns false
    // instead of overwriting the file being loaded with defaults.
    if (set.level != live_.level) {
        // Switch the level without writing its defaults over the file being read.
        std::string keep = std::move(stateFile_);
        stateFile_.clear();
        SetInterfaceLevel(set.level);
        stateFile_ = std::move(keep);
    }
    // Not saved again, since the file already holds this set. At an unchanged level, transfers and
    // the handshake are left as they are.
    live_ = set;
    return true;
}

// ---------------------------------------------------------------- requests

void Board::AddLog(LogEntry entry) {
    std::lock_guard lock(mutex_);
    entry.timeMs = NowMs();
    Append(std::move(entry));
}

// Logs a payload that was not handled, named by its first two printable characters.
void Board::LogDropped(const Bytes& payload, const std::string& why, PortKind port) {
    std::lock_guard lock(mutex_);
    LogEntry e;
    e.timeMs = NowMs();
    e.port = port;
    e.command = Printable(payload, 2);
    e.error = why;
    e.request = payload;
    Append(std::move(e));
}

// Request layout: byte 0 is the command letter, bytes 1-2 the type code and bytes 3-4 the address.
// A flag adds its 2-byte mask; an array adds a 1-based 2-byte index and a 2-byte count; a write
// then adds the data. The answer echoes "r" or "w", followed by data for reads.
Answer Board::HandleRW(const Bytes& req, bool write, LogEntry& log) {
    Answer a;
    a.command = write ? kCmdWrite : kCmdRead;
    const std::string echo = write ? "w" : "r";
    // A refusal carries the error text as payload, and the log records it.
    auto fail = [&](std::string_view e) {
        a.payload.assign(e.begin(), e.end());
        log.error = e;
        return a;
    };
    if (req.size() < 5)
        return fail(kAnswerBadIndex);
    const int code = int(GetBE(&req[1], 2));
    const uint16_t address = uint16_t(GetBE(&req[3], 2));
    const Symbol* cs = FindByAddress(address);
    if (!cs)
        return fail(kAnswerBadAddress);
    // Looked up again by name to get a writable reference, because FindByAddress returns a const
    // one.
    Symbol& s = symbols_[byName_.at(cs->name)];
    log.symbol = s.name;
    const int w = TypeWidth(s.type);
    // Parameter arrays count as arrays even when their length is 0.
    const bool isArray = s.count > 0 || s.paramArray >= 0;
    std::size_t pos = 5;
    uint32_t first0 = 0, count = 1;
    if (!isArray) {
        if (code != s.typeCode)
            return fail(kAnswerBadAddress);
        if (s.type == SymType::Flag) {
            if (req.size() < 7 || GetBE(&req[5], 2) != s.mask)
                return fail(kAnswerBadAddress);
            pos = 7;
        }
    } else {
        // Global arrays use their own write offset. A read carries the symbol's code; a write
        // carries the code plus the offset.
        const int writeOffset = s.typeCode > kGlobalArrayBase ? kGlobalArrayWriteOffset : kArrayWriteOffset;
        if (code != (write ? s.typeCode + writeOffset : s.typeCode))
            return fail(kAnswerBadAddress);
        if (req.size() < 9)
            return fail(kAnswerBadIndex);
        uint32_t index = uint32_t(GetBE(&req[5], 2));
        count = uint32_t(GetBE(&req[7], 2));
        log.index = int(index);
        log.count = int(count);
        // Checked against live_'s lengths. With 6 elements, index 5 count 2 passes, while index 6
        // count 2 (ending at 7) and count 0 are refused.
        if (index < 1 || count < 1 || index + count - 1 > ElementCount(s))
            return fail(kAnswerBadIndex);
        first0 = index - 1;
        pos = 9;
    }
    // Decodes whole elements only, into the log's values; for writes this happens before the
    // writable check, so refused writes still log their values.
    auto decode = [&](const uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i + w <= n; i += w)
            log.values.push_back(ElementToNumber(s, p + i));
    };
    if (!write) {
        // A read request must end right after its header.
        if (req.size() != pos)
            return fail(kAnswerBadIndex);
        // The machine can veto a read by returning text; the answer is then bad address.
        if (!machine_->CheckRead(s.name).empty())
            return fail(kAnswerBadAddress);
        Bytes data = ReadElements(s, first0, count, ActiveSetForRead());
        decode(data.data(), data.size());
        a.payload.assign(echo.begin(), echo.end());
        a.payload.insert(a.payload.end(), data.begin(), data.end());
        // Called after the data is copied, so whatever the machine changes on a read does not
        // affect this answer.
        machine_->AfterRead(s.name);
        return a;
    }
    // The data must be exactly count elements wide; a scalar has count 1.
    if (req.size() - pos != std::size_t(count) * w)
        return fail(kAnswerNotWritten);
    decode(&req[pos], req.size() - pos);
    if (!s.writable)
        return fail(kAnswerNotWritten);
    if (s.special == Special::HandshakeRegister) {
        std::string e = HandleCommandWrite(int8_t(req[pos]));
        if (!e.empty())
            return fail(kAnswerNotWritten);
    } else if (s.param) {
        // Parameter writes are allowed only between OpenWrite and Commit. They go to staging_, so
        // live_ and the CRC change only at commit.
        if (!writeActive_)
            return fail(kAnswerNotWritten);
        WriteElements(s, first0, count, &req[pos], &staging_);
    } else {
        // The machine can veto a write by returning text; otherwise the bytes are stored and the
        // machine is told which elements changed.
        if (!machine_->CheckWrite(s.name, first0, count, log.values).empty())
            return fail(kAnswerNotWritten);
        WriteElements(s, first0, count, &req[pos], nullptr);
        machine_->AfterWrite(s.name, first0, count);
    }
    a.payload.assign(echo.begin(), echo.end());
    return a;
}

// Builds the data that follows the echoed header, under the caller's lock; known becomes false for
// any other command.
Bytes Board::DataFor(const std::string& cmd, PortKind, bool& known) {
    Bytes d;
    known = true;
    if (cmd == kCmdTest || cmd == kCmdRun || cmd == kCmdReset) {
        if (cmd == kCmdRun)
            RunApplication();
    } else if (cmd == kCmdChecksums) {
        // Three configured checksums; the third slot is computed from the current symbol text.
        PutBE(d, checksums_.configuration, 4);
        PutBE(d, checksums_.code, 4);
        PutBE(d, SymbolsChecksum(), 4);
        PutBE(d, checksums_.source, 4);
    } else if (cmd == kCmdProjectId) {
        d.assign(identity_.projectId.begin(), identity_.projectId.end());
    } else if (cmd == kCmdStatus) {
        // Layout: mode, error, warning, tasksTime (2 bytes), activeTask (2), flag, four zero
        // bytes, uptime in ms (4, low 32 bits, so it wraps after about 49.7 days), two memory
        // bytes, and an optional retentive byte. That is 18 bytes, or 19 with the retentive byte.
        d.push_back(status_.mode);
        d.push_back(status_.error);
        d.push_back(status_.warning);
        PutBE(d, status_.tasksTime, 2);
        PutBE(d, status_.activeTask, 2);
        d.push_back(status_.flagActiveTask);
        PutBE(d, 0, 4);
        PutBE(d, uint32_t(NowMs()), 4);
        d.push_back(status_.usedDataMem);
        d.push_back(status_.usedCodeMem);
        if (status_.withRetentiveByte)
            d.push_back(status_.usedRetentiveDataMem);
    } else if (cmd == kCmdCpuId) {
        d.push_back(identity_.cpuId);
    } else if (cmd == kCmdBoardInfo) {
        // Fixed 117 bytes with fields at fixed offsets; the project id fills at most bytes 17-48,
        // and all unset bytes stay 0.
        d.assign(117, 0);
        d[0] = identity_.cpuId;
        d[1] = uint8_t(identity_.version >> 8);
        d[2] = uint8_t(identity_.version);
        d[3] = uint8_t(identity_.release >> 8);
        d[4] = uint8_t(identity_.release);
        d[5] = uint8_t(identity_.interfaceLevel >> 8);
        d[6] = uint8_t(identity_.interfaceLevel);
        for (int i = 0; i < 4; ++i) {
            d[9 + i] = uint8_t(identity_.serialNumber >> (24 - 8 * i));
            d[13 + i] = uint8_t(identity_.customerCode >> (24 - 8 * i));
        }
        for (std::size_t i = 0; i < identity_.projectId.size() && i < 32; ++i)
            d[17 + i] = uint8_t(identity_.projectId[i]);
        d[52] = identity_.hardwareId;
    } else if (cmd == kCmdVersion) {
        PutBE(d, identity_.version, 2);
        PutBE(d, identity_.release, 2);
        PutBE(d, identity_.interfaceLevel, 2);
        d.insert(d.end(), identity_.options.begin(), identity_.options.end());
        // The options text is terminated by a zero byte.
        d.push_back(0x00);
    } else if (cmd == kFnBoardInfo) {
        // Fixed 33 bytes: ids in bytes 0-1, serial number at 9-12, customer code at 29-32, the
        // rest zero.
        d.assign(33, 0);
        d[0] = identity_.cpuId;
        d[1] = identity_.hardwareId;
        for (int i = 0; i < 4; ++i) {
            d[9 + i] = uint8_t(identity_.serialNumber >> (24 - 8 * i));
            d[29 + i] = uint8_t(identity_.customerCode >> (24 - 8 * i));
        }
    } else if (cmd == kCmdSymbols) {
        const std::string& t = SymbolText();
        d.assign(t.begin(), t.end());
    } else {
        known = false;
    }
    return d;
}

Answer Board::Handle(const Bytes& req, PortKind port) {
    std::lock_guard lock(mutex_);
    // The machine sees every request before it is parsed, whatever the request turns out to be.
    machine_->OnRequest();
    LogEntry log;
    log.timeMs = NowMs();
    log.port = port;
    log.request = req;
    Answer a;
    auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };

    std::string cmd;
    std::size_t headerLen = 0;
    // A request starting with the read or write letter is a one-byte command. Otherwise two
    // characters form the command, or kFnLength characters when the first two form the firmware
    // function prefix and the request is long enough. A single other byte is taken as its own
    // character.
    if (req.empty()) {
        cmd = "";
    } else if (req[0] == kCmdRead[0] || req[0] == kCmdWrite[0]) {
        cmd = std::string(1, char(req[0]));
        headerLen = 1;
    } else if (req.size() >= 2) {
        cmd = Printable(req, 2);
        headerLen = 2;
        if (cmd == kFnPrefix && req.size() >= kFnLength) {
            cmd = Printable(req, kFnLength);
            headerLen = kFnLength;
        }
    } else {
        cmd = Printable(req, 1);
    }
    if (req.size() == 1 && req[0] == kContinuationRequest)
        cmd = ""; // a continuation request with nothing left to send
    // File requests leave here before this function logs anything; the parsed command is not used
    // for them.
    if (IsFile(req)) {
        Answer f = HandleFile(req, port);
        return f;
    }
    log.command = cmd;
    a.command = cmd;

    // In bootloader mode only the allowed commands pass; the rest are logged and answered as
    // unknown.
    if (firmware_.bootloader && !AllowedInBootloader(cmd)) {
        a.payload = text(kAnswerUnknownCommand);
        log.error = kAnswerUnknownCommand;
        Append(std::move(log));
        return a;
    }
    // A configured error answer replaces the whole handling, so a write hit by it changes nothing.
    if (auto it = faults_.errorAnswer.find(cmd); it != faults_.errorAnswer.end()) {
        a.payload = text(it->second);
        log.error = it->second;
        Append(std::move(log));
        return a;
    }

    std::size_t echoLen = 0;
    if (cmd == kCmdRead || cmd == kCmdWrite) {
        a = HandleRW(req, cmd == kCmdWrite, log);
        a.symbol = log.symbol;
        echoLen = 1;
    } else if (IsFirmwareFunction(cmd) && cmd != kFnBoardInfo) {
        a = HandleMF(cmd, req, log);
        echoLen = kFnLength;
    } else if (cmd == kCmdPortQuery) {
        // The programming port refuses the user-port query; a user port names itself.
        bool user = port == PortKind::User || firmware_.yrUserPort;
        a.payload = text(user ? kAnswerUserPort : kAnswerProgrammingPort);
        a.command = cmd;
    } else {
        bool known = false;
        // An empty command skips DataFor and is refused.
        Bytes data = cmd.empty() ? Bytes{} : DataFor(cmd, port, known);
        if (!known) {
            // Functions of "MF" that this board lacks answer "?f", like a board
            // without them; anything else is an unknown command.
            const std::string_view e = IsFirmwareFunction(cmd) ? kAnswerNoFunction : kAnswerUnknownCommand;
            a.payload = text(e);
            log.error = e;
        } else {
            // The header comes back in lower case, e.g. a request starting "AB" is answered "ab"
            // followed by the data.
            for (std::size_t i = 0; i < headerLen; ++i)
                a.payload.push_back(uint8_t(std::tolower(req[i])));
            echoLen = headerLen;
            a.payload.insert(a.payload.end(), data.begin(), data.end());
            // Only Reset sets the reboot flag.
            a.reboot = cmd == kCmdReset;
        }
    }
    // A configured data length truncates or zero-pads the data after the echo; for example, a
    // 2-byte echo with length 3 gives 5 bytes, and a negative length counts as 0. Empty answers
    // and refusals keep their length.
    if (auto it = faults_.dataLength.find(cmd);
        it != faults_.dataLength.end() && !a.payload.empty() && a.payload[0] != kRefusalMark)
        a.payload.resize(echoLen + std::size_t(std::max(0, it->second)), 0);
    // Each request handled here is logged exactly once, refusals included.
    Append(std::move(log));
    return a;
}

} // namespace boardsim
