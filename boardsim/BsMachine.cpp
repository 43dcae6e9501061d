/*
 * Emulates a motion-control board's machine on top of a board of named symbols. Writes from the
 * host program are screened by CheckWrite and acted on by AfterWrite: they start jobs, move the
 * program-block handshake on the IMED symbols, change overrides, jogs, homing and scans, and
 * acknowledge requests. Accepted blocks wait in a queue until NextCommand decodes them into timed
 * segments. Step spends a budget of milliseconds on those segments and then applies the timed
 * state changes, the link time-out and the next block request. Publish packs the resulting state
 * into four blocks of monitor words. Time comes from the board clock through Sync, or from Advance
 * when the manual clock is on; each public entry takes the board mutex first, while the board
 * hooks take none here.
 */
#include "BsMachine.h"

#include "BsBoard.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace boardsim {

namespace {

// Each queued block holds kBlockWords words, and blockWritten_ keeps one flag per word. The 196
// monitor words are split into four blocks of 49, so block A starts at 0, B at 49, C at 98 and D
// at 147.
constexpr int kBlockWords = zccanon::kDefaultBlockSize; // 94
constexpr int kMonitorWords = 196;
constexpr int kBlockA = 0, kBlockB = 49, kBlockC = 98, kBlockD = 147;
// One full turn in radians; StartArc adds or subtracts it while fixing an arc's sweep.
constexpr double kTwoPi = 6.283185307179586;

// The active origin's offsets, X to C.
const char* const kOriginOffsetSymbols[6] = {"SYS_DATR.ActiveOriginOffsetX", "SYS_DATR.ActiveOriginOffsetY",
                                             "SYS_DATR.ActiveOriginOffsetZ", "SYS_DATR.ActiveOriginOffsetA",
                                             "SYS_DATR.ActiveOriginOffsetB", "SYS_DATR.ActiveOriginOffsetC"};

// The axis (0 X .. 5 C) of an origin offset symbol; -1 for any other symbol.
// The override whose change-event symbol this is, or -1.
int OverrideEventIndex(const std::string& symbol) {
    // The symbol must look like "INTFMON.<name>OverrideChangeEvent". For
    // "INTFMON.AbcOverrideChangeEvent" the name "Abc" is cut out and looked up in kOverrideNames;
    // the position it is found at is returned.
    static const std::string prefix = "INTFMON.", suffix = "OverrideChangeEvent";
    // The size test is strict, so the name can't be empty: the bare "INTFMON.OverrideChangeEvent"
    // returns -1.
    if (symbol.size() <= prefix.size() + suffix.size() || symbol.compare(0, prefix.size(), prefix) != 0 ||
        symbol.compare(symbol.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string name = symbol.substr(prefix.size(), symbol.size() - prefix.size() - suffix.size());
    for (int i = 0; i < kOverrideCount; ++i)
        if (name == kOverrideNames[i])
            return i;
    return -1;
}

constexpr const char* kOriginIdSymbol = "SYS_DATR.ActiveOriginOffsetID";
constexpr const char* kGoToPositionsSymbol = "INTFMON.GoToPositions";
constexpr const char* kGoToCommandSymbol = "INTFMON.GoToCommand";

// The axis of an origin offset symbol: its position in kOriginOffsetSymbols, 0 for X through 5 for
// C, which is also its index in offsets_; -1 for any other symbol.
int OriginOffsetAxis(const std::string& symbol) {
    for (int i = 0; i < 6; ++i)
        if (symbol == kOriginOffsetSymbols[i])
            return i;
    return -1;
}

// The probe's state value, as the compiler names them ("probe.state....").
constexpr int kTripped = 1;         // succeed
constexpr int kNotTripped = -1;     // the target reached without contact
constexpr int kAlreadyTripped = -2; // the input was already where the move should bring it

// Keeps the low `bits` bits of v and shifts them to bit `first`. Field(5, 4, 3) gives 5 << 4 = 80,
// and Field(9, 0, 3) keeps only 1. Every call in this file uses a width of 16 or less.
uint32_t Field(uint32_t v, int first, int bits) {
    return (v & ((1u << bits) - 1)) << first;
}

// Packs four characters from `from` on into one word, the first in the top byte, with zero bytes
// past the end of the string: 'A' and 'B' alone give 0x41420000.
uint32_t Chars4(const std::string& s, std::size_t from) {
    uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i)
        w = (w << 8) | (from + i < s.size() ? uint8_t(s[from + i]) : 0);
    return w;
}

} // namespace

// One written flag per block word. All overrides start at 100, which OverrideScale reads as a
// factor of 1.0.
Machine::Machine(Board& board)
    : board_(board), blockWritten_(kBlockWords, false), scan_(board), plasma_(board) {
    overrides_.fill(100);
}

// ---------------------------------------------------------------- clock and settings

void Machine::UseManualClock(bool manual) {
    // On the switch to manual, machine time is seeded from the board clock so it does not jump.
    // lastRequest_ is reset so the switch itself cannot trip the link time-out.
    std::lock_guard lock(board_.mutex_);
    if (!manual_ && manual)
        now_ = int64_t(board_.NowMs());
    manual_ = manual;
    lastRequest_ = now_;
}

// Runs the given time under the lock and then republishes. This is the only way time passes while
// the manual clock is on.
void Machine::Advance(int64_t ms) {
    std::lock_guard lock(board_.mutex_);
    Run(ms);
    Publish();
}

// At rest means no segment and no stream, and Idle or Alarm. Homing and Retract are not quiet, so
// Run steps through them and their timers expire at the right time.
bool Machine::Quiet() const {
    return (state_ == MachineState::Idle || state_ == MachineState::Alarm) && seg_.kind == Segment::None &&
           syncro_ == kSyncroIdle;
}

// Time is cut into slices of at most 10 ms. For example, 25 ms of a running job runs as 10, 10 and
// 5, followed by a closing Step(0). A quiet machine adds the whole rest to now_ at once.
void Machine::Run(int64_t ms) {
    // Small steps, so that timed transitions and the link time-out happen where
    // they would on a running board; a machine at rest skips the time at once.
    while (ms > 0) {
        if (Quiet()) {
            now_ += ms;
            break;
        }
        int64_t step = std::min<int64_t>(ms, 10);
        Step(step);
        ms -= step;
    }
    // The closing zero-length step starts work that takes no time, such as the next command or a
    // transition that is now due. It runs even when ms is 0.
    Step(0);
}

int64_t Machine::Now() const {
    std::lock_guard lock(board_.mutex_);
    return now_;
}

// With the manual clock on, only Advance moves time. Otherwise this catches up to the board clock,
// and never moves backward if the board clock reads earlier.
void Machine::Sync() {
    if (manual_)
        return;
    const int64_t t = int64_t(board_.NowMs());
    if (t > now_)
        Run(t - now_);
}

MachineSettings Machine::Settings() const {
    std::lock_guard lock(board_.mutex_);
    return settings_;
}

// At least one queued block is kept so that AskNext can always ask. A speed factor that is zero,
// negative or NaN (the negated test catches NaN) becomes 1.0.
void Machine::SetSettings(const MachineSettings& s) {
    std::lock_guard lock(board_.mutex_);
    settings_ = s;
    settings_.queueBlocks = std::max(1, settings_.queueBlocks);
    if (!(settings_.speedFactor > 0))
        settings_.speedFactor = 1.0;
    Publish();
}

MachineFaults Machine::Faults() const {
    std::lock_guard lock(board_.mutex_);
    return faults_;
}

void Machine::SetFaults(const MachineFaults& f) {
    std::lock_guard lock(board_.mutex_);
    faults_ = f;
    Publish();
}

void Machine::SetRequests(const MachineRequests& r) {
    std::lock_guard lock(board_.mutex_);
    requests_ = r;
    Publish();
}

// StopJob puts the machine in Retract, but the state is then forced to Alarm, so the retract timer
// plays no part. Dropping the segment also ends a jog or go-to move in progress.
void Machine::RaiseAlarm(int32_t code, int32_t par1, int32_t par2) {
    std::lock_guard lock(board_.mutex_);
    AddToLists(true, {code, par1, par2});
    if (state_ == MachineState::Run || state_ == MachineState::Pause)
        StopJob();
    scan_.Abort();
    seg_.kind = Segment::None;
    state_ = MachineState::Alarm;
    Publish();
}

void Machine::RaiseWarning(int32_t code, int32_t par1, int32_t par2) {
    std::lock_guard lock(board_.mutex_);
    AddToLists(false, {code, par1, par2});
    Publish();
}

// Copies the list into a vector.
std::vector<AlarmEntry> Machine::List(AlarmList which) const {
    std::lock_guard lock(board_.mutex_);
    const auto& l = lists_[int(which)];
    return {l.begin(), l.end()};
}

// ---------------------------------------------------------------- alarm and warning lists

namespace {

// The update flags the program sets to ask for a page of one list.
struct ListRequest {
    // flag is the update symbol the program sets; group is the prefix that HmiPage, HmiNum,
    // HmiPar1 and HmiPar2 are appended to.
    const char* flag;
    const char* group;
    AlarmList list;
};

// clang-format off
constexpr ListRequest kListRequests[] = {
    {"ALARMS.AlHmiUpd",     "ALARMS.",   AlarmList::Alarms},
    {"ALARMS.HistHmiUpd",   "ALARMS.",   AlarmList::AlarmsHistory},
    {"WARNINGS.AlHmiUpd",   "WARNINGS.", AlarmList::Warnings},
    {"WARNINGS.HistHmiUpd", "WARNINGS.", AlarmList::WarningsHistory},
};
// clang-format on

} // namespace

// Pending lists are kept unique by code, with the newest first. History keeps every raise,
// including repeats, and is cut to kAlarmHistoryMax by dropping the oldest entry from the back.
void Machine::AddToLists(bool alarm, const AlarmEntry& e) {
    auto& current = lists_[int(alarm ? AlarmList::Alarms : AlarmList::Warnings)];
    auto& history = lists_[int(alarm ? AlarmList::AlarmsHistory : AlarmList::WarningsHistory)];
    // A code already pending is raised again: it moves to the front with its new parameters.
    std::erase_if(current, [&](const AlarmEntry& x) { return x.code == e.code; });
    current.push_front(e);
    history.push_front(e);
    if (history.size() > kAlarmHistoryMax)
        history.pop_back();
    PublishAlarmInfo();
}

// Publishes six numbers: the newest alarm's code and two parameters, then the newest warning's. An
// empty list contributes a default-constructed entry.
void Machine::PublishAlarmInfo() {
    const auto newest = [this](AlarmList which) {
        const auto& l = lists_[int(which)];
        return l.empty() ? AlarmEntry{} : l.front();
    };
    const AlarmEntry a = newest(AlarmList::Alarms), w = newest(AlarmList::Warnings);
    board_.SetValues("INTFMON.AlarmWarningInfo",
                     std::vector<double>{double(a.code), double(a.par1), double(a.par2), double(w.code),
                                         double(w.par1), double(w.par2)});
}

// Pages are numbered from 1, and an unset or smaller page number reads as 1. Page p shows the
// entries from (p - 1) * kAlarmPageRows onward. Rows past the end of the list stay 0.
void Machine::FillListPage(const std::string& group, AlarmList which) {
    const auto& l = lists_[int(which)];
    const int page = std::max<int32_t>(1, Long((group + "HmiPage").c_str()));
    std::vector<double> num(kAlarmPageRows, 0), par1(kAlarmPageRows, 0), par2(kAlarmPageRows, 0);
    for (int i = 0; i < kAlarmPageRows; ++i) {
        const std::size_t at = std::size_t(page - 1) * kAlarmPageRows + std::size_t(i);
        if (at >= l.size())
            break;
        num[std::size_t(i)] = l[at].code;
        par1[std::size_t(i)] = l[at].par1;
        par2[std::size_t(i)] = l[at].par2;
    }
    board_.SetValues(group + "HmiNum", num);
    board_.SetValues(group + "HmiPar1", par1);
    board_.SetValues(group + "HmiPar2", par2);
}

// ---------------------------------------------------------------- run-time data

void Machine::SetProbeContact(const ProbeContact& c) {
    // An axis outside -1..5 becomes -1, which means no contact surface at all. Any side of 0 or
    // above counts as +1. Step(0) lets a running probe move or wait react to the change at once.
    std::lock_guard lock(board_.mutex_);
    contact_ = c;
    if (contact_.axis < -1 || contact_.axis > 5)
        contact_.axis = -1;
    contact_.side = contact_.side >= 0 ? 1 : -1;
    Step(0);
    Publish();
}

ProbeContact Machine::GetProbeContact() const {
    std::lock_guard lock(board_.mutex_);
    return contact_;
}

// Reads pos_, without the plasma Z correction that Shown adds.
bool Machine::ProbeInput() const {
    std::lock_guard lock(board_.mutex_);
    return ProbeInputAt(pos_);
}

void Machine::SetDigitalInput(int index, bool on) {
    std::lock_guard lock(board_.mutex_);
    // was is read through the forcing array, like any other read of the input. Any index gets an
    // entry in the map.
    const bool was = DigitalInputAt(index);
    inputs_[index] = on;
    // Edges count only for the input a wait watches, from the moment it began.
    if (seg_.kind == Segment::Wait && seg_.waitKind == 66 && seg_.waitInput == index) {
        sawRise_ = sawRise_ || (!was && on);
        sawFall_ = sawFall_ || (was && !on);
    }
    Step(0);
    Publish();
}

bool Machine::DigitalInput(int index) const {
    std::lock_guard lock(board_.mutex_);
    return DigitalInputAt(index);
}

// Stores the raw value; forcing is applied only when the input is read.
void Machine::SetAnalogInput(int index, double value) {
    std::lock_guard lock(board_.mutex_);
    analogInputs_[index] = value;
    Step(0);
    Publish();
}

double Machine::AnalogInput(int index) const {
    std::lock_guard lock(board_.mutex_);
    return AnalogInputAt(index);
}

DataRequest Machine::PendingRequest() const {
    std::lock_guard lock(board_.mutex_);
    return request_;
}

// A request of type 0 clears the whole request back to its defaults.
void Machine::RaiseDataRequest(const DataRequest& r) {
    std::lock_guard lock(board_.mutex_);
    request_ = r;
    if (request_.type == 0)
        request_ = DataRequest{};
    Publish();
}

void Machine::RaiseWindowRequest(const WindowRequest& r) {
    std::lock_guard lock(board_.mutex_);
    ShowWindow(r);
    Publish();
}

bool Machine::WindowHolds(bool media) const {
    std::lock_guard lock(board_.mutex_);
    return windowHolds_[media ? 1 : 0];
}

// Stores the request in its slot, media in 1 and message in 0. For a nonzero id of window type 3
// or 100 it also publishes the command id, plus the fault offset.
void Machine::ShowWindow(const WindowRequest& r) {
    windows_[r.media ? 1 : 0] = r;
    if (r.id != 0 && (r.windowType == 3 || r.windowType == 100))
        SetLong("INTFMON.RuntimeDataCmdId", r.cmdId + faults_.requestCmdIdOffset);
    PublishWindow(r);
}

// A window command of the stream: the request shows, the job pauses (so it "can
// continue") and execution holds until the program is done with the window.
void Machine::StartWindow(const zccanon::Command& c) {
    // Arguments: window id, window type and input count, each 0 when missing. The hold is set only
    // after the window is shown, and only a running job is paused.
    WindowRequest w;
    w.media = c.code == zccanon::UserMedia;
    w.id = c.argc > 0 ? c.args[0] : 0;
    w.windowType = c.argc > 1 ? c.args[1] : 0;
    w.inputs = c.argc > 2 ? c.args[2] : 0;
    w.cmdId = c.id;
    ShowWindow(w);
    windowHolds_[w.media ? 1 : 0] = true;
    if (state_ == MachineState::Run)
        state_ = MachineState::Pause;
}

// Empties both slots (slot 1 is marked media) and releases both holds, publishing each empty
// request.
void Machine::ClearWindows() {
    for (int i = 0; i < 2; ++i) {
        windows_[i] = WindowRequest{i == 1};
        windowHolds_[i] = false;
        PublishWindow(windows_[i]);
    }
}

WindowRequest Machine::PendingWindowRequest(bool media) const {
    std::lock_guard lock(board_.mutex_);
    return windows_[media ? 1 : 0];
}

// Builds symbol names such as "INTFMON.UserMediaID" or "INTFMON.UserMessageWindowType". The
// windowIdReadsZero fault publishes 0 in place of the id.
void Machine::PublishWindow(const WindowRequest& w) {
    const std::string k = std::string("INTFMON.User") + (w.media ? "Media" : "Message");
    SetLong((k + "ID").c_str(), faults_.windowIdReadsZero ? 0 : w.id);
    SetLong((k + "WindowType").c_str(), w.windowType);
    SetLong((k + "InputArgumentsNum").c_str(), w.inputs);
}

// A three-bit counter that wraps from 7 to 0; Publish packs it into bits 4..6 of word A9.
void Machine::RaiseRunInvalidation() {
    std::lock_guard lock(board_.mutex_);
    runInvalidation_ = (runInvalidation_ + 1) & 7;
    Publish();
}

int Machine::RunInvalidation() const {
    std::lock_guard lock(board_.mutex_);
    return runInvalidation_;
}

std::array<double, 6> Machine::LastStopPosition() const {
    std::lock_guard lock(board_.mutex_);
    return lastStop_;
}

std::vector<int32_t> Machine::MeasuredTools() const {
    std::lock_guard lock(board_.mutex_);
    return measuredTools_;
}

// An input that is neither forced nor ever set reads false.
bool Machine::DigitalInputAt(int index) const {
    // Element n of the forcing array is input n - 1.
    if (const int forced = ForcedState("I_O.DigitalInputsForcedState", index + 1); forced != kForcedNone)
        return forced == kForcedHigh;
    auto it = inputs_.find(index);
    return it != inputs_.end() && it->second;
}

// Forcing applies only to indexes 0..kAnalogIOCount-1, and only when both forcing arrays read back
// non-empty and the flag is nonzero. Otherwise the stored value is returned, or 0.0 for an input
// never set.
double Machine::AnalogInputAt(int index) const {
    if (index >= 0 && index < kAnalogIOCount) {
        auto forced = board_.Values("I_O.AnalogInputsForced", uint32_t(index + 1), 1);
        auto value = board_.Values("I_O.AnalogInputsForcedValue", uint32_t(index + 1), 1);
        if (forced && value && !forced->empty() && !value->empty() && (*forced)[0] != 0)
            return (*value)[0];
    }
    auto it = analogInputs_.find(index);
    return it == analogInputs_.end() ? 0.0 : it->second;
}

MachineState Machine::State() const {
    std::lock_guard lock(board_.mutex_);
    return state_;
}

// Rounds the shown position, Z correction included, to whole units. llround rounds halves away
// from zero: 2.5 gives 3, and -2.5 gives -3.
std::array<int64_t, 6> Machine::Positions() const {
    std::lock_guard lock(board_.mutex_);
    const std::array<double, 6> shown = Shown();
    std::array<int64_t, 6> p{};
    for (int i = 0; i < 6; ++i)
        p[i] = std::llround(shown[i]);
    return p;
}

// The plasma correction is added to Z only, on a copy, so the targets and interpolation that use
// pos_ never see it.
std::array<double, 6> Machine::Shown() const {
    std::array<double, 6> p = pos_;
    p[2] += plasma_.Correction();
    return p;
}

// Only the position changes; a segment in progress keeps its own start and end points.
void Machine::SetPositions(const std::array<int64_t, 6>& p) {
    std::lock_guard lock(board_.mutex_);
    for (int i = 0; i < 6; ++i)
        pos_[i] = double(p[i]);
    Publish();
}

int32_t Machine::ActiveOrigin() const {
    std::lock_guard lock(board_.mutex_);
    return origin_;
}

std::array<int32_t, 6> Machine::ActiveOriginOffsets() const {
    std::lock_guard lock(board_.mutex_);
    return offsets_;
}

// The offsets go to their symbols at once; the origin number is written by Publish.
void Machine::SetActiveOrigin(int32_t origin, const std::array<int32_t, 6>& offsets) {
    std::lock_guard lock(board_.mutex_);
    origin_ = origin;
    offsets_ = offsets;
    PublishOriginOffsets();
    Publish();
}

// moving is worked out at the time of the call, not stored.
Machine::GoTo Machine::GoToStatus() const {
    std::lock_guard lock(board_.mutex_);
    GoTo g = goTo_;
    g.moving = GoToMoving();
    return g;
}

void Machine::PublishOriginOffsets() {
    for (int i = 0; i < 6; ++i)
        SetLong(kOriginOffsetSymbols[i], offsets_[std::size_t(i)]);
}

uint8_t Machine::HomedMask() const {
    std::lock_guard lock(board_.mutex_);
    return homed_;
}

int Machine::BlocksTaken() const {
    std::lock_guard lock(board_.mutex_);
    return taken_;
}

// Returns to Idle, even from Alarm, with no job, stream, segment, request or window. Homed axes,
// position and the alarm lists are kept.
void Machine::Reset() {
    std::lock_guard lock(board_.mutex_);
    state_ = MachineState::Idle;
    jobState_ = kJobNone;
    syncro_ = kSyncroIdle;
    seg_ = Segment{};
    queue_.clear();
    current_.clear();
    // An empty reader, so nothing of the old block can run.
    reader_ = zccanon::Reader(nullptr, 0);
    totalBlocks_ = inputIndex_ = taken_ = 0;
    velocity_ = {};
    jogBits_ = 0;
    outsideMove_ = false;
    endSeen_ = endedOk_ = false;
    request_ = DataRequest{};
    legs_.clear();
    ClearWindows();
    scan_.Abort();
    plasma_.Reset();
    // The override words start at the value the board uses, so that a change event whose
    // word was never written takes that value again.
    overrides_.fill(100);
    // The stored counters and the ChangeEvent symbols are both set to 0, so the next nonzero
    // counter the program writes counts as a change.
    overrideEvents_.fill(0);
    for (const char* name : kOverrideNames) {
        const std::string base = std::string("INTFMON.") + name + "Override";
        SetLong(base.c_str(), 100);
        SetLong((base + "ChangeEvent").c_str(), 0);
    }
    lastRequest_ = now_;
    SetLong("IMED.SyncroState", kSyncroIdle);
    SetLong("IMED.InputBlockIndex", 0);
    SetLong("IMED.OutputBlockIndex", 0);
    Publish();
}

// ---------------------------------------------------------------- symbols

int32_t Machine::Long(const char* name) const {
    auto v = board_.Value(name);
    return v ? int32_t(int64_t(*v)) : 0;
}

void Machine::SetLong(const char* name, int32_t v) {
    board_.SetValue(name, double(v));
}

// Always 29 words, with zeros for words the board lacks, so UpdateJog can index up to mi[16]
// without checks.
std::vector<int32_t> Machine::MonitorI() const {
    std::vector<int32_t> w(29, 0);
    if (auto v = board_.Values("INTFMON.MonitorI"))
        for (std::size_t i = 0; i < w.size() && i < v->size(); ++i)
            w[i] = int32_t(int64_t((*v)[i]));
    return w;
}

// ---------------------------------------------------------------- board hooks

void Machine::OnRequest() {
    Sync();
    lastRequest_ = now_;
    Step(0);
    Publish();
}

// An empty answer lets the read through; the unreadableWindowSymbol fault refuses that one symbol
// as a bad address.
std::string Machine::CheckRead(const std::string& symbol) const {
    if (!faults_.unreadableWindowSymbol.empty() && symbol == faults_.unreadableWindowSymbol)
        return std::string(kAnswerBadAddress);
    return "";
}

// Reading the scan data tells the scanner that its data was taken.
void Machine::AfterRead(const std::string& symbol) {
    if (symbol == kScanDataSymbol)
        scan_.DataRead();
}

// Returns "" to accept the write, or the answer that refuses it. I/O checks come first, then the
// injected refusals, then the rules for each symbol.
std::string Machine::CheckWrite(const std::string& symbol, uint32_t, uint32_t,
                                const std::vector<double>& values) {
    if (std::string refused = CheckIOWrite(symbol, values); !refused.empty())
        return refused;
    // refusedWritesLeft at 0 turns the refusal off. Below 0 it refuses without end, because it is
    // never counted down. A positive count refuses that many writes: with 2, the next two writes
    // fail and the third passes.
    if (faults_.refusedWrites.count(symbol) != 0 && faults_.refusedWritesLeft != 0) {
        if (faults_.refusedWritesLeft > 0)
            --faults_.refusedWritesLeft;
        return std::string(kAnswerNotWritten);
    }
    // Only the first value matters here, cut to a 32-bit integer.
    const int32_t v = values.empty() ? 0 : int32_t(int64_t(values[0]));
    if (const int axis = OriginOffsetAxis(symbol); axis >= 0)
        return (faults_.refuseOriginOffsetWrites >> axis) & 1u ? std::string(kAnswerNotWritten) : "";
    if (symbol == kOriginIdSymbol)
        return v >= 1 && v <= 9 ? "" : std::string(kAnswerNotWritten);
    if (symbol == "IMED.SyncroState") {
        // The program only ever announces a program, and only when asked.
        if (v != kSyncroAnnounced || syncro_ != kSyncroAsks || Long("IMED.TotalBlocks") < 1)
            return std::string(kAnswerNotWritten);
    } else if (symbol == "IMED.OutputBlockIndex") {
        // Only the confirmation of the block that was asked and not yet taken is checked. Repeats
        // and stale indexes pass here and are ignored by TakeBlock.
        if (syncro_ == kSyncroStreaming && v == inputIndex_ && v != taken_) {
            // A confirmation of a block that does not exist or was not written whole.
            if (v < 1 || v > Long("IMED.TotalBlocks"))
                return std::string(kAnswerNotWritten);
            // Every word of the block must have been written since the flags were last cleared.
            if (std::find(blockWritten_.begin(), blockWritten_.end(), false) != blockWritten_.end())
                return std::string(kAnswerNotWritten);
        }
    }
    return "";
}

// Acts on a write CheckWrite accepted; first0 and count give the range of words that were written.
void Machine::AfterWrite(const std::string& symbol, uint32_t first0, uint32_t count) {
    // Reads a command word and clears it when set, so each write of a nonzero value acts once.
    auto consume = [&](const char* name) {
        int32_t v = Long(name);
        if (v != 0)
            SetLong(name, 0);
        return v;
    };
    if (const int axis = OriginOffsetAxis(symbol); axis >= 0) {
        // The offset moves, and the program positions (machine minus offset) with it.
        offsets_[std::size_t(axis)] = Long(symbol.c_str());
    } else if (symbol == kOriginIdSymbol) {
        // The number only; the offsets stay until the program writes them.
        origin_ = Long(kOriginIdSymbol);
    } else if (symbol == kGoToCommandSymbol) {
        // Only the six axis bits, X through C, are kept.
        if (const int32_t mask = consume(kGoToCommandSymbol); mask != 0)
            StartGoTo(uint8_t(mask & 0x3F));
    } else if (const int which = OverrideEventIndex(symbol); which >= 0) {
        TakeOverride(which);
    } else if (plasma_.AfterWrite(symbol)) {
    } else if (symbol == "INTFMON.MonitorI") {
        UpdateJog();
    } else if (symbol == "IMED.DataBlock") {
        // Words beyond the block size are ignored.
        for (uint32_t i = first0; i < first0 + count && i < blockWritten_.size(); ++i)
            blockWritten_[i] = true;
    } else if (symbol == "IMED.SyncroState") {
        AcceptProgram();
    } else if (symbol == "IMED.OutputBlockIndex") {
        TakeBlock(Long("IMED.OutputBlockIndex"));
    } else if (symbol == "INTFMON.JobExecutionState") {
        // The program's value takes effect only outside a job. During a job it is overwritten at
        // once with the machine's own state. With the ignoreJobStateReset fault, a write of
        // kJobNone is ignored.
        const int v = Long(symbol.c_str()) & kJobStateMask;
        // Outside a job: at rest, or held by an alarm that ended one.
        const bool outsideJob = state_ == MachineState::Idle || state_ == MachineState::Alarm;
        if (outsideJob && !(faults_.ignoreJobStateReset && v == kJobNone))
            jobState_ = v;
        SetLong("INTFMON.JobExecutionState", jobState_);
    } else if (symbol == "INTFMON.RuntimeDataRequestType") {
        // The program's 0 acknowledges the request; execution goes on.
        if (Long("INTFMON.RuntimeDataRequestType") == 0 && request_.type != 0 &&
            !faults_.ignoreRequestAcknowledge)
            request_ = DataRequest{};
        // Publishes the request as it now stands, whether cleared or still pending.
        PublishRequest();
    } else if (symbol == "INTFMON.UserMediaRequest" || symbol == "INTFMON.UserMessageRequest") {
        // The program's 2 acknowledges the window request.
        const bool media = symbol == "INTFMON.UserMediaRequest";
        WindowRequest& w = windows_[media ? 1 : 0];
        // Acknowledging empties the shown request but not its hold; only the matching Done write
        // releases the hold.
        if (Long(symbol.c_str()) == 2 && w.id != 0) {
            w = WindowRequest{media};
            PublishWindow(w);
        }
    } else if (symbol == "INTFMON.UserMediaDone" || symbol == "INTFMON.UserMessageDone") {
        // The program's 1 ends the request: execution goes on once the job runs.
        if (Long(symbol.c_str()) == 1)
            windowHolds_[symbol == "INTFMON.UserMediaDone" ? 1 : 0] = false;
    } else if (symbol == "INTFMON.StartJob") {
        if (consume("INTFMON.StartJob") != 0)
            StartJob();
    } else if (symbol == "INTFMON.PauseJob") {
        // Once the program's end is seen, pause is refused.
        if (consume("INTFMON.PauseJob") != 0 && state_ == MachineState::Run && syncro_ != kSyncroEnd)
            state_ = MachineState::Pause;
    } else if (symbol == "INTFMON.ResumeJob") {
        if (consume("INTFMON.ResumeJob") != 0 && state_ == MachineState::Pause)
            state_ = MachineState::Run;
    } else if (symbol == "INTFMON.StopJob") {
        // In a job, a stop ends it. Otherwise it cuts a go-to move short. During a scan, any write
        // to this symbol, even 0, stops the scan.
        const bool stop = consume("INTFMON.StopJob") != 0;
        if (stop && (state_ == MachineState::Run || state_ == MachineState::Pause)) {
            StopJob();
        } else if (stop && GoToMoving()) {
            seg_ = Segment{};
            velocity_ = {};
            state_ = MachineState::Idle;
        } else if (state_ == MachineState::Scan3D)
            scan_.Stop();
    } else if (symbol == kScanStartSymbol) {
        if (consume(kScanStartSymbol) != 0)
            StartScan();
    } else if (symbol == kScanReadBlockSymbol) {
        if (state_ == MachineState::Scan3D)
            scan_.Acknowledged(Long(kScanReadBlockSymbol));
    } else if (symbol == "INTFMON.StartHoming") {
        // Taken only in Idle. Axes outside axesMask are dropped. Step zeroes the axes and marks
        // them homed once stateUntil_ has passed, which happens at once with zeroTime.
        uint8_t mask = uint8_t(consume("INTFMON.StartHoming"));
        if (mask != 0 && state_ == MachineState::Idle) {
            homingMask_ = mask & settings_.axesMask;
            state_ = MachineState::Homing;
            stateUntil_ = now_ + (settings_.zeroTime ? 0 : settings_.homingMs);
        }
    } else if (symbol == "INTFMON.ResetAlarms") {
        // Clears only the pending alarms; history stays. An Alarm state returns to Idle.
        if (consume("INTFMON.ResetAlarms") != 0) {
            lists_[int(AlarmList::Alarms)].clear();
            if (state_ == MachineState::Alarm)
                state_ = MachineState::Idle;
        }
        PublishAlarmInfo();
    } else if (symbol == "INTFMON.ResetAlarmsHistory") {
        if (consume("INTFMON.ResetAlarmsHistory") != 0)
            lists_[int(AlarmList::AlarmsHistory)].clear();
    } else if (symbol == "INTFMON.ResetWarnings") {
        if (consume("INTFMON.ResetWarnings") != 0)
            lists_[int(AlarmList::Warnings)].clear();
        PublishAlarmInfo();
    } else if (symbol == "INTFMON.ResetWarningsHistory") {
        if (consume("INTFMON.ResetWarningsHistory") != 0)
            lists_[int(AlarmList::WarningsHistory)].clear();
    } else if (auto r = std::find_if(std::begin(kListRequests), std::end(kListRequests),
                                     [&](const ListRequest& q) { return symbol == q.flag; });
               r != std::end(kListRequests)) {
        // A set flag asks for the page "HmiPage" of that list; clearing it answers.
        if (Long(r->flag) != 0 && !faults_.stallListUpdate) {
            FillListPage(r->group, r->list);
            SetLong(r->flag, 0);
        }
    } else if (symbol == "INTFMON.SpindleCW") {
        spindleCW_ = Long("INTFMON.SpindleCW") != 0;
    } else if (symbol == "INTFMON.SpindleCCW") {
        spindleCCW_ = Long("INTFMON.SpindleCCW") != 0;
    } else if (symbol == "INTFMON.Mist") {
        mist_ = Long("INTFMON.Mist") != 0;
    } else if (symbol == "INTFMON.Flood") {
        flood_ = Long("INTFMON.Flood") != 0;
    } else if (symbol == "INTFMON.PlasmaTorch") {
        // The torch symbol drives the plasma model only while that model is active.
        torch_ = Long("INTFMON.PlasmaTorch") != 0;
        if (plasma_.Active())
            plasma_.Torch(torch_, now_);
    } else if (symbol == "INTFMON.THCDisable") {
        thcDisabled_ = Long("INTFMON.THCDisable") != 0;
    }
    // Every accepted write is followed by a zero-length step, so what it started takes effect
    // before the answer is published.
    Step(0);
    Publish();
}

// ---------------------------------------------------------------- jobs and the block stream

bool Machine::StartAllowed() const {
    const bool homed = (homed_ & settings_.axesMask) == settings_.axesMask;
    return state_ == MachineState::Idle && !HasAny(AlarmList::Alarms) && (homed || !settings_.requireHoming);
}

// Also needs an idle stream. The stream then moves to Asks, which the program answers by
// announcing its program on IMED.SyncroState.
void Machine::StartJob() {
    if (!StartAllowed() || syncro_ != kSyncroIdle)
        return;
    state_ = MachineState::Run;
    jobState_ = kJobRunning;
    syncro_ = kSyncroAsks;
    queue_.clear();
    current_.clear();
    reader_ = zccanon::Reader(nullptr, 0);
    seg_ = Segment{};
    totalBlocks_ = inputIndex_ = taken_ = 0;
    endSeen_ = endedOk_ = false;
    request_ = DataRequest{};
    legs_.clear();
    ClearWindows();
    std::fill(blockWritten_.begin(), blockWritten_.end(), false);
    SetLong("IMED.InputBlockIndex", 0);
    SetLong("IMED.OutputBlockIndex", 0);
}

// The stop position is kept both here and on INTFMON.LastStopPosition. The machine then sits in
// Retract for retractMs, or for no time with zeroTime, and a lit torch goes out.
void Machine::StopJob() {
    ClearWindows();
    lastStop_ = pos_;
    board_.SetValues("INTFMON.LastStopPosition", std::vector<double>(pos_.begin(), pos_.end()));
    request_ = DataRequest{};
    legs_.clear();
    seg_ = Segment{};
    velocity_ = {};
    queue_.clear();
    current_.clear();
    reader_ = zccanon::Reader(nullptr, 0);
    syncro_ = kSyncroIdle;
    jobState_ = kJobStopped;
    state_ = MachineState::Retract;
    stateUntil_ = now_ + (settings_.zeroTime ? 0 : settings_.retractMs);
    if (plasma_.Active()) {
        torch_ = false;
        plasma_.Torch(false, now_);
    }
}

// Taken where a job could start (idle, no stream, no alarm, the masked axes homed when
// homing is required); elsewhere the command is dropped and the log says so. One straight
// move at the rapid rate, shown as a jog.
void Machine::StartGoTo(uint8_t mask) {
    // Only the masked axes must be homed, unlike StartAllowed, which needs every configured axis.
    const uint8_t axes = mask & settings_.axesMask;
    const bool homed = !settings_.requireHoming || (homed_ & axes) == axes;
    if (state_ != MachineState::Idle || syncro_ != kSyncroIdle || HasAny(AlarmList::Alarms) || !homed) {
        ++goTo_.ignored;
        LogEntry e;
        e.timeMs = board_.NowMs();
        e.command = "note";
        e.symbol = kGoToCommandSymbol;
        e.values = {double(mask)};
        e.error = "go-to ignored outside idle";
        board_.Append(std::move(e));
        return;
    }
    std::array<int32_t, 6> targets{};
    // A target the board can't read stays 0. Axes outside the mask keep their current position, so
    // mask 0x05 moves only X and Z.
    if (auto v = board_.Values(kGoToPositionsSymbol))
        for (std::size_t i = 0; i < targets.size() && i < v->size(); ++i)
            targets[i] = int32_t(int64_t((*v)[i]));
    goTo_.mask = mask;
    goTo_.targets = targets;
    std::array<double, 6> to = pos_;
    for (int i = 0; i < 6; ++i)
        if (axes & (1u << i))
            to[std::size_t(i)] = double(targets[std::size_t(i)]);
    // As a Rapid segment it is scaled by the fast override. The Jog state makes Step run it and
    // return to Idle when it ends.
    StartMove(to, double(settings_.rapidUmPerMin), Segment::Rapid);
    state_ = MachineState::Jog;
}

// A Move segment under the Jog state is only ever started by StartGoTo; UpdateJog's segments are
// of the Jog kind.
bool Machine::GoToMoving() const {
    return state_ == MachineState::Jog && seg_.kind == Segment::Move;
}

// Taken in idle with X, Y and Z homed; a refusal leaves its code in the scan block.
void Machine::StartScan() {
    // Bits 0..2 are X, Y and Z. When the scanner refuses to start, the machine stays idle.
    if (state_ != MachineState::Idle || syncro_ != kSyncroIdle || (homed_ & 0x07) != 0x07)
        return;
    if (scan_.Start(pos_, double(settings_.rapidUmPerMin)) != kScanOk)
        return;
    state_ = MachineState::Scan3D;
    endedOk_ = false;
    // The scan's link time-out is counted from its start.
    scanStoppedAt_ = now_;
}

ScanSetup Machine::GetScanSetup() const {
    std::lock_guard lock(board_.mutex_);
    return scan_.Setup();
}

void Machine::SetScanSetup(const ScanSetup& s) {
    std::lock_guard lock(board_.mutex_);
    scan_.SetSetup(s);
    Publish();
}

ScanStatus Machine::GetScanStatus() const {
    std::lock_guard lock(board_.mutex_);
    return scan_.Status();
}

PlasmaSetup Machine::GetPlasmaSetup() const {
    std::lock_guard lock(board_.mutex_);
    return plasma_.Setup();
}

void Machine::SetPlasmaSetup(const PlasmaSetup& s) {
    std::lock_guard lock(board_.mutex_);
    plasma_.SetSetup(s);
    Publish();
}

PlasmaStatus Machine::GetPlasmaStatus() const {
    std::lock_guard lock(board_.mutex_);
    return plasma_.Status(now_, overrides_[kOvrPlasmaVoltage], thcDisabled_);
}

// The announcement was already checked by CheckWrite. Under the stall fault the board stays in
// Asks. Otherwise the program size and CRC are read, the stream opens, and AskNext asks for block
// 1.
void Machine::AcceptProgram() {
    if (faults_.stallHandshakeAt == kSyncroAsks || syncro_ != kSyncroAsks)
        return; // stalled: the board keeps asking
    totalBlocks_ = Long("IMED.TotalBlocks");
    fileCrc_ = uint32_t(Long("INTFMON.ISOFileCRC"));
    syncro_ = kSyncroStreaming;
    std::fill(blockWritten_.begin(), blockWritten_.end(), false);
    inputIndex_ = 0;
    taken_ = 0;
    AskNext();
}

// Only the confirmation of the block last asked is taken, and only once. Words the board can't
// read stay 0. The written flags are cleared for the next block.
void Machine::TakeBlock(int32_t index) {
    if (syncro_ != kSyncroStreaming || index != inputIndex_ || index == taken_)
        return;
    auto words = board_.Values("IMED.DataBlock");
    std::vector<int32_t> block(kBlockWords, 0);
    if (words)
        for (std::size_t i = 0; i < block.size() && i < words->size(); ++i)
            block[i] = int32_t(int64_t((*words)[i]));
    queue_.push_back(std::move(block));
    taken_ = index;
    std::fill(blockWritten_.begin(), blockWritten_.end(), false);
    AskNext();
}

// Only one block is ever asked for at a time: a new one is asked only once the last is taken. No
// more are asked while the queue is full, after the end was seen, or under the stall fault.
void Machine::AskNext() {
    if (syncro_ != kSyncroStreaming || taken_ != inputIndex_ ||
        faults_.stallHandshakeAt == kSyncroStreaming || endSeen_)
        return;
    // With queueBlocks at 2 and two blocks queued, asking waits until NextCommand takes a block
    // and calls here again.
    if (int(queue_.size()) >= settings_.queueBlocks)
        return;
    // Read again each time: a program that grows while it runs raises it.
    totalBlocks_ = Long("IMED.TotalBlocks");
    // The requestBlockIndex fault sends one chosen index once and then clears itself. Without it,
    // asking stops when inputIndex_ reaches totalBlocks_.
    if (faults_.requestBlockIndex >= 0) {
        inputIndex_ = faults_.requestBlockIndex;
        faults_.requestBlockIndex = -1;
    } else if (inputIndex_ < totalBlocks_) {
        ++inputIndex_;
    } else {
        return;
    }
    SetLong("IMED.InputBlockIndex", inputIndex_);
}

// ---------------------------------------------------------------- execution

bool Machine::NextCommand() {
    // Runs commands that take no time until one starts a segment, the job leaves Run (a stop, a
    // window, a stop command), the end is seen, or input runs out. The return value tells whether
    // a segment is now running.
    zccanon::Command cmd;
    // A data request holds execution until the program acknowledges it, a window until
    // the program is done with it.
    while (state_ == MachineState::Run && seg_.kind == Segment::None && !endSeen_ && request_.type == 0 &&
           !windowHolds_[0] && !windowHolds_[1]) {
        // The remaining legs of a restart approach run before anything else is read.
        if (!legs_.empty()) {
            StartMove(legs_.front(), double(settings_.rapidUmPerMin), Segment::Rapid);
            legs_.pop_front();
            continue;
        }
        if (!reader_.Next(cmd)) {
            // A malformed block raises the unsupported alarm with the last line executed and stops
            // the job.
            if (reader_.Malformed()) {
                AddToLists(true, {kAlarmUnsupported, 0, line_});
                StopJob();
                return false;
            }
            if (queue_.empty())
                return false;
            current_ = std::move(queue_.front());
            queue_.pop_front();
            reader_ = zccanon::Reader(current_.data(), current_.size(), kBlockWords);
            // Taking a block frees a queue place, so the next block may be asked for.
            AskNext();
            continue;
        }
        Execute(cmd);
    }
    return seg_.kind != Segment::None;
}

void Machine::Execute(const zccanon::Command& c) {
    using namespace zccanon;
    // The id and line are kept for the monitor and for any request this command raises. arg gives
    // 0 for a missing argument.
    cmdId_ = c.id;
    line_ = c.line;
    auto arg = [&c](int i) { return i < c.argc ? c.args[i] : 0; };
    switch (c.code) {
    case LinearFeed:
    case Rapid: {
        std::array<double, 6> to{};
        for (int i = 0; i < 6; ++i)
            to[i] = arg(i);
        // A rapid uses the rapid rate; a feed uses the programmed feed when it is above 0, else
        // the jog rate.
        double rate = c.code == Rapid     ? double(settings_.rapidUmPerMin)
                      : feedUmPerMin_ > 0 ? double(feedUmPerMin_)
                                          : double(settings_.jogUmPerMin);
        StartMove(to, rate, c.code == Rapid ? Segment::Rapid : Segment::Feed);
        break;
    }
    case ArcFeed:
        StartArc(c.args, c.argc);
        break;
    case Dwell:
        seg_ = Segment{};
        seg_.kind = Segment::Dwell;
        // The length is in milliseconds at a speed of 1 per ms, which RunPath multiplies by the
        // speed factor: 500 at factor 2 ends after 250 ms, and at once with zeroTime.
        seg_.length = std::max(0, arg(0));
        seg_.speed = 1.0;
        break;
    case Plane:
        plane_ = arg(0);
        break;
    case Feed:
        feedUmPerMin_ = arg(0);
        break;
    case Spindle:
        spindleCW_ = arg(0) == 3;
        spindleCCW_ = arg(0) == 4;
        // 3 turns the spindle clockwise and 4 counter-clockwise; 5 clears both and the speed.
        spindleSpeed_ = arg(0) == 5 ? 0 : arg(1);
        // On a plasma cutter M3 and M4 light the torch, M5 puts it out.
        if (plasma_.Active()) {
            torch_ = arg(0) == 3 || arg(0) == 4;
            plasma_.Torch(torch_, now_);
        }
        break;
    case SpindleSpeed:
        spindleSpeed_ = arg(0);
        break;
    case Coolant:
        mist_ = arg(0) != 0;
        flood_ = arg(1) != 0;
        break;
    case Thc:
        thcOn_ = arg(0) != 0;
        plasma_.Thc(thcOn_);
        break;
    case ToolChange:
    case ToolSet:
        toolSlot_ = arg(0);
        tool_ = arg(1);
        break;
    case zccanon::DigitalOutput:
        // P0 is output 1.
        if (arg(0) >= 0 && arg(0) < kDigitalIOCount)
            io_.outputs[arg(0) + 1] = arg(1) != 0;
        break;
    case Origin:
        origin_ = arg(0);
        for (int i = 0; i < 6; ++i)
            offsets_[i] = arg(1 + i);
        PublishOriginOffsets();
        break;
    case ProgramStop:
        if (arg(0) == 0)
            state_ = MachineState::Pause; // M0; the optional stop is off on this board
        break;
    case Probe:
        StartProbe(c);
        break;
    case InputWait:
        StartWait(c);
        break;
    case InputGroup: {
        board_.SetValue("INTFMON.RuntimeDataState", 1);
        // Reads 16 inputs starting at 16 times the group number; kind 167 reads analog inputs, any
        // other kind digital ones. The request is raised already answered (state 2), and execution
        // holds until it is acknowledged.
        const int first = 16 * arg(1);
        for (int i = 0; i < 16; ++i)
            request_.values[std::size_t(i)] =
                arg(0) == 167 ? AnalogInputAt(first + i) : (DigitalInputAt(first + i) ? 1.0 : 0.0);
        request_.value = request_.values[0];
        Raise(RequestSixteen, 2);
        break;
    }
    case UserMessage:
    case UserMedia:
        StartWindow(c);
        break;
    case RestartMove:
        StartRestartMove(c);
        break;
    case ToolMeasure:
        measuredTools_.push_back(arg(0));
        seg_ = Segment{};
        seg_.kind = Segment::Dwell;
        seg_.length = std::max(0, settings_.toolMeasureMs);
        seg_.speed = 1.0;
        break;
    case ProgramEnd:
        endSeen_ = true;
        syncro_ = kSyncroEnd;
        // The stream shows its end for endHoldMs; Step then ends the job as a success.
        stateUntil_ = now_ + settings_.endHoldMs;
        break;
    default:
        break; // no visible effect on this board
    }
}

// The length is the straight distance in X, Y and Z. Only when those don't change is the rotary A,
// B, C distance used. From (0,0,0) to (3000,4000,0) the length is 5000. At 60000 per minute the
// speed is 1 per ms, so the move takes 5 s.
void Machine::StartMove(const std::array<double, 6>& to, double umPerMin, Segment::Rate rate) {
    seg_ = Segment{};
    seg_.kind = Segment::Move;
    seg_.rate = rate;
    seg_.from = pos_;
    seg_.to = to;
    double lin = 0, rot = 0;
    for (int i = 0; i < 3; ++i)
        lin += (to[i] - pos_[i]) * (to[i] - pos_[i]);
    for (int i = 3; i < 6; ++i)
        rot += (to[i] - pos_[i]) * (to[i] - pos_[i]);
    seg_.length = lin > 0 ? std::sqrt(lin) : std::sqrt(rot);
    seg_.speed = umPerMin / 60000.0;
}

// Arguments are the six end coordinates, the centre in the plane at 6 and 7, the turn count at 8
// and the plane at 9. With fewer than 10 arguments, the given ends are joined by a straight move.
void Machine::StartArc(const int32_t* a, int argc) {
    if (argc < 10) {
        std::array<double, 6> to = pos_;
        for (int i = 0; i < argc && i < 6; ++i)
            to[i] = a[i];
        StartMove(to, double(feedUmPerMin_));
        return;
    }
    seg_ = Segment{};
    seg_.kind = Segment::Arc;
    seg_.rate = Segment::Feed;
    seg_.from = pos_;
    for (int i = 0; i < 6; ++i)
        seg_.to[i] = a[i];
    const int plane = a[9];
    // Plane 18 uses Z and X, plane 19 uses Y and Z, and any other plane uses X and Y.
    seg_.a1 = plane == 18 ? 2 : plane == 19 ? 1 : 0;
    seg_.a2 = plane == 18 ? 0 : plane == 19 ? 2 : 1;
    seg_.cx = a[6];
    seg_.cy = a[7];
    const double sx = pos_[seg_.a1] - seg_.cx, sy = pos_[seg_.a2] - seg_.cy;
    const double ex = seg_.to[seg_.a1] - seg_.cx, ey = seg_.to[seg_.a2] - seg_.cy;
    seg_.r0 = std::hypot(sx, sy);
    seg_.r1 = std::hypot(ex, ey);
    seg_.startAngle = std::atan2(sy, sx);
    double d = std::atan2(ey, ex) - seg_.startAngle;
    // A positive count sweeps with the angle increasing, a negative one against it, and 0 counts
    // as 1. From angle 0 to π/2, one turn sweeps π/2 and -1 sweeps -3π/2. Equal start and end
    // angles make a full circle, because a sweep near 0 is pushed out to 2π.
    const int turns = a[8] == 0 ? 1 : a[8];
    if (turns > 0) {
        while (d <= 1e-12)
            d += kTwoPi;
        d += (turns - 1) * kTwoPi;
    } else {
        while (d >= -1e-12)
            d -= kTwoPi;
        d -= (-turns - 1) * kTwoPi;
    }
    seg_.sweep = d;
    double rest = 0;
    for (int i = 0; i < 3; ++i)
        if (i != seg_.a1 && i != seg_.a2)
            rest += (seg_.to[i] - pos_[i]) * (seg_.to[i] - pos_[i]);
    const double r = (seg_.r0 + seg_.r1) / 2;
    // The arc length uses the mean radius and adds the linear axis off the plane as a helix.
    // Radius 1000 over π/2 with no such axis gives about 1571.
    seg_.length = std::hypot(r * std::fabs(d), std::sqrt(rest));
    seg_.speed = double(feedUmPerMin_ > 0 ? feedUmPerMin_ : settings_.jogUmPerMin) / 60000.0;
}

// ---------------------------------------------------------------- probing, waits, restart

bool Machine::ProbeInputAt(const std::array<double, 6>& p) const {
    // Contact holds at and past the surface on the contact's side. With at 5000 and side -1,
    // position 4000 gives -1 × -1000 = 1000, so the input is on.
    if (contact_.axis < 0)
        return false;
    return contact_.side * (p[std::size_t(contact_.axis)] - contact_.at) >= 0;
}

// Whether the probe move `s` trips between fractions f0 and f1 of its path, and where.
bool Machine::ProbeTrips(const Segment& s, double f0, double f1, double& at) const {
    auto point = [&s](double f) {
        std::array<double, 6> p{};
        for (int i = 0; i < 6; ++i)
            p[i] = s.from[i] + (s.to[i] - s.from[i]) * f;
        return p;
    };
    const bool toward = s.probe == 382 || s.probe == 383; // else away from the workpiece
    if (ProbeInputAt(point(f1)) != toward)
        return false;
    if (contact_.axis < 0) { // contact removed under an away probe: lost at once
        at = f0;
        return true;
    }
    const std::size_t k = std::size_t(contact_.axis);
    const double a0 = point(f0)[k], a1 = point(f1)[k];
    at = a1 == a0 ? f0 : std::clamp(f0 + (f1 - f0) * (contact_.at - a0) / (a1 - a0), f0, f1);
    return true;
}

// The kind defaults to 382, and any missing target coordinate stays at the current position. If
// the input already reads as the move would make it, the probe ends with kAlreadyTripped and
// nothing moves.
void Machine::StartProbe(const zccanon::Command& c) {
    board_.SetValue("INTFMON.RuntimeDataState", 1);
    std::array<double, 6> to{};
    for (int i = 0; i < 6; ++i)
        to[i] = i + 1 < c.argc ? c.args[i + 1] : pos_[i];
    const int kind = c.argc > 0 ? c.args[0] : 382;
    const bool toward = kind == 382 || kind == 383;
    if (ProbeInputAt(pos_) == toward) { // already in contact (toward) or out of it (away)
        seg_ = Segment{};
        FinishProbe(kAlreadyTripped, kind);
        return;
    }
    StartMove(to, double(feedUmPerMin_ > 0 ? feedUmPerMin_ : settings_.jogUmPerMin));
    seg_.probe = kind;
}

// The probe move ended: tripped, reached its target untripped, or never started.
// G38.2 and G38.4 report a failure as state 3, G38.3 and G38.5 as done.
void Machine::FinishProbe(int result, int kind) {
    request_.value = result;
    for (int i = 0; i < 6; ++i)
        request_.probingPosition[std::size_t(i)] = pos_[i] / 1000.0;
    const bool failureIsError = kind == 382 || kind == 384;
    Raise(zccanon::RequestProbe, result == kTripped || !failureIsError ? 2 : 3);
}

// Defaults: kind 66, input 0, mode 4, and a time-out of 0, which means none. The edge flags are
// cleared so that only edges after the start count.
void Machine::StartWait(const zccanon::Command& c) {
    board_.SetValue("INTFMON.RuntimeDataState", 1);
    seg_ = Segment{};
    seg_.kind = Segment::Wait;
    seg_.waitKind = c.argc > 0 ? c.args[0] : 66;
    seg_.waitInput = c.argc > 1 ? c.args[1] : 0;
    seg_.waitMode = c.argc > 2 ? c.args[2] : 4;
    seg_.length = c.argc > 3 ? std::max(0, c.args[3]) : 0;
    sawRise_ = sawFall_ = false;
}

// Modes: 0 waits for the input to be off, 1 for it to be on, 2 for a falling edge and 3 for a
// rising edge.
bool Machine::WaitMet() const {
    if (seg_.waitKind != 66)
        return true; // an analog input is read at once
    const bool on = DigitalInputAt(seg_.waitInput);
    switch (seg_.waitMode) {
    case 0:
        return !on;
    case 1:
        return on;
    case 2:
        return sawFall_;
    case 3:
        return sawRise_;
    default:
        return true; // 4: immediate
    }
}

// The wait runs on the machine clock: speed factor and zero time leave it alone.
double Machine::RunWait(double budget) {
    // Returns the budget that is left. With a time-out of 1000, 900 already done and a budget of
    // 200, an unmet wait times out after 100 and answers state 3, leaving 100. A met wait uses
    // nothing, answers state 2 and leaves the whole budget.
    Segment& s = seg_;
    const double left = s.length - s.done;
    const bool met = WaitMet();
    if (!met && (s.length <= 0 || left > budget)) { // 0: no time-out
        s.done += budget;
        return 0;
    }
    const double used = met ? 0 : left;
    request_.value =
        s.waitKind == 66 ? (DigitalInputAt(s.waitInput) ? 1.0 : 0.0) : AnalogInputAt(s.waitInput);
    s = Segment{};
    Raise(zccanon::RequestValue, met ? 2 : 3);
    return budget - used;
}

// The board's own approach: up before the other axes when the target is higher,
// else the other axes first and down last; both at the rapid rate.
void Machine::StartRestartMove(const zccanon::Command& c) {
    std::array<double, 6> to = pos_;
    for (int i = 0; i < 6 && i < c.argc; ++i)
        to[i] = c.args[i];
    std::array<double, 6> first = pos_;
    if (to[2] > pos_[2]) {
        first[2] = to[2];
    } else {
        first = to;
        first[2] = pos_[2];
    }
    StartMove(first, double(settings_.rapidUmPerMin), Segment::Rapid);
    legs_.push_back(to);
}

// Velocity drops to zero because execution holds until the request is answered.
void Machine::Raise(int type, int state) {
    request_.type = type;
    request_.state = state;
    request_.cmdId = cmdId_;
    velocity_ = {};
    PublishRequest();
}

// The type is written every time; the rest only for a pending request. The holdRequestState fault
// keeps the shown state at 1.
void Machine::PublishRequest() {
    SetLong("INTFMON.RuntimeDataRequestType", request_.type);
    if (request_.type == 0)
        return; // the last answer stays readable
    SetLong("INTFMON.RuntimeDataCmdId", request_.cmdId + faults_.requestCmdIdOffset);
    board_.SetValue("INTFMON.RuntimeDataState", faults_.holdRequestState ? 1 : request_.state);
    board_.SetValue("INTFMON.RuntimeDataValue", request_.value);
    board_.SetValues("INTFMON.RuntimeDataValues",
                     std::vector<double>(request_.values.begin(), request_.values.end()));
    board_.SetValues("INTFMON.RuntimeDataProbingPosition",
                     std::vector<double>(request_.probingPosition.begin(), request_.probingPosition.end()));
}

// Dwells and empty segments have no path. f of 1 or more lands exactly on the target, with no
// rounding left over. Arcs take their plane axes from the angle and a radius blended linearly from
// r0 to r1; the other axes are interpolated in a straight line.
void Machine::Place(const Segment& s, double f) {
    if (s.kind == Segment::Dwell || s.kind == Segment::None)
        return;
    if (f >= 1.0) {
        pos_ = s.to;
        return;
    }
    for (int i = 0; i < 6; ++i)
        pos_[i] = s.from[i] + (s.to[i] - s.from[i]) * f;
    if (s.kind == Segment::Arc) {
        const double angle = s.startAngle + s.sweep * f;
        const double r = s.r0 + (s.r1 - s.r0) * f;
        pos_[s.a1] = s.cx + r * std::cos(angle);
        pos_[s.a2] = s.cy + r * std::sin(angle);
    }
}

// Returns the budget not used by the segment.
double Machine::RunSegment(double budget) {
    if (seg_.kind == Segment::Wait)
        return RunWait(budget);
    if (seg_.probe == 0)
        return RunPath(budget);
    // A probe move stops where its input changes, or reaches its target.
    const Segment before = seg_;
    // The fractions of the path before and after this step bound where a trip is looked for.
    const double f0 = before.length > 0 ? before.done / before.length : 0.0;
    const double rest = RunPath(budget);
    const bool ended = seg_.kind == Segment::None;
    const double f1 = ended || before.length <= 0 ? 1.0 : seg_.done / before.length;
    double at = 0;
    if (ProbeTrips(before, f0, f1, at)) {
        Place(before, at);
        // Only a trip found past the start of the step is put exactly on the surface.
        if (contact_.axis >= 0 && at > f0)
            pos_[std::size_t(contact_.axis)] = contact_.at; // exactly on the surface crossed
        seg_ = Segment{};
        velocity_ = {};
        const double speed = before.speed * settings_.speedFactor;
        // The time to reach the trip point: at speed 2 per ms, a length of 1000 and a gain of 0.1
        // in fraction, 100 units take 50 ms.
        const double used = settings_.zeroTime || speed <= 0 ? 0.0 : (at - f0) * before.length / speed;
        FinishProbe(kTripped, before.probe);
        return std::max(0.0, budget - used);
    }
    if (ended)
        FinishProbe(kNotTripped, before.probe);
    return rest;
}

// The speed is per ms and includes the override, and also the speed factor except for jogs.
// Returns the unused budget: 30 units left at 2 per ms with 20 ms to spend ends after 15 ms and
// returns 5.
double Machine::RunPath(double budget) {
    Segment& s = seg_;
    const bool jog = s.kind == Segment::Jog;
    const double scale = OverrideScale(s.rate);
    const double speed = s.speed * (jog ? 1.0 : settings_.speedFactor) * scale;
    const std::array<double, 6> before = pos_;
    // With zeroTime the move still finishes at once, despite the override.
    if (scale <= 0 && s.speed > 0 && !settings_.zeroTime) {
        // An override of 0 holds the move where it is.
        velocity_ = {};
        return 0;
    }
    // A continuous jog has no end: it moves for the whole budget and reports its velocity per
    // minute.
    if (s.continuous) {
        pos_[s.jogAxis] += s.direction * speed * budget;
        velocity_ = {};
        velocity_[s.jogAxis] = s.direction * speed * 60000.0;
        return 0;
    }
    const double left = s.length - s.done;
    const bool instant = settings_.zeroTime && !(jog && s.continuous);
    if (instant || left <= 0 || speed <= 0 || left / speed <= budget) {
        const double used = instant || speed <= 0 ? 0 : std::max(0.0, left / speed);
        Place(s, 1.0);
        s = Segment{};
        velocity_ = {};
        return budget - used;
    }
    s.done += speed * budget;
    Place(s, s.done / s.length);
    // A step of no time (the catch-up of every request) keeps the speed of the last one.
    if (budget > 0)
        for (int i = 0; i < 6; ++i)
            velocity_[i] = (pos_[i] - before[i]) / budget * 60000.0;
    return 0;
}

// In Run, leftover budget carries from one segment to the next until a segment is still running or
// no command is ready. Every other state takes a single pass. The guard bounds the loop.
void Machine::Step(int64_t ms) {
    double budget = double(ms);
    for (int guard = 0; guard < 1000000; ++guard) {
        if (state_ == MachineState::Run) {
            if (seg_.kind == Segment::None && !NextCommand())
                break;
            budget = RunSegment(budget);
            if (seg_.kind != Segment::None)
                break;
        } else if (state_ == MachineState::Scan3D) {
            // The scan moves on its own feeds: the speed factor applies, zero time does not.
            if (!scan_.Run(budget, settings_.speedFactor, pos_, velocity_)) {
                state_ = MachineState::Idle;
                velocity_ = {};
            }
            break;
        } else if (state_ == MachineState::Jog) {
            if (seg_.kind != Segment::None)
                budget = RunSegment(budget);
            if (seg_.kind == Segment::None)
                state_ = MachineState::Idle;
            break;
        } else {
            break;
        }
    }
    // The clock moves after the motion, so the checks below compare against the end of the step.
    now_ += ms;
    if (plasma_.Active())
        plasma_.Advance(now_, settings_.speedFactor, pos_, overrides_[kOvrPlasmaVoltage], thcDisabled_);
    if (state_ == MachineState::Homing && now_ >= stateUntil_) {
        for (int i = 0; i < 6; ++i)
            if (homingMask_ & (1u << i))
                pos_[i] = 0;
        homed_ |= homingMask_;
        state_ = MachineState::Idle;
    }
    if (state_ == MachineState::Retract && now_ >= stateUntil_)
        state_ = MachineState::Idle;
    if (syncro_ == kSyncroEnd && now_ >= stateUntil_) {
        syncro_ = kSyncroIdle;
        jobState_ = kJobEnded;
        endedOk_ = true;
        state_ = MachineState::Idle;
        velocity_ = {};
    }
    // A program that stopped talking to the board: the job is stopped.
    const bool jobActive =
        state_ == MachineState::Run || state_ == MachineState::Pause || syncro_ != kSyncroIdle;
    // Any job or stream with no request for longer than linkTimeoutMs is stopped.
    if (jobActive && now_ - lastRequest_ > settings_.linkTimeoutMs)
        StopJob();
    // A silent link stops a scan as "StopJob" does; still silent, the rest is dropped.
    if (state_ == MachineState::Scan3D &&
        now_ - std::max(lastRequest_, scanStoppedAt_) > settings_.linkTimeoutMs) {
        scanStoppedAt_ = now_;
        scan_.Stop();
        if (!scan_.Active()) {
            state_ = MachineState::Idle;
            velocity_ = {};
        }
    }
    // Axes move outside a job (jog, homing, scan): a program compiled before no longer
    // starts where the machine stands. Counted when such a move begins and when it ends,
    // so a reader polling now and then sees a change even across several moves.
    const bool outsideMove = !jobActive && (state_ == MachineState::Jog || state_ == MachineState::Homing ||
                                            state_ == MachineState::Scan3D);
    if (outsideMove != outsideMove_) {
        outsideMove_ = outsideMove;
        runInvalidation_ = (runInvalidation_ + 1) & 7;
    }
    // Called every step, so a queue place freed during the step leads to the next request.
    AskNext();
}

// ---------------------------------------------------------------- overrides

void Machine::TakeOverride(int which) {
    // A counter equal to the stored one is ignored. The overrideEventWithoutValue fault takes the
    // new counter but keeps the old value.
    const std::string base = std::string("INTFMON.") + kOverrideNames[which] + "Override";
    const int32_t event = Long((base + "ChangeEvent").c_str());
    // Only a new counter value means the operator changed the override.
    if (event == overrideEvents_[std::size_t(which)])
        return;
    overrideEvents_[std::size_t(which)] = event;
    if (faults_.overrideEventWithoutValue)
        return;
    const std::string name = std::string(kOverrideNames[which]) + "Override";
    // The word is read as a signed 16-bit value, so 65535 becomes -1. It is then limited by the
    // Max parameter and afterward by the Min parameter, so Min wins when they cross: 150 with a
    // Max of 120 gives 120.
    int32_t value = int32_t(int16_t(Long(base.c_str())));
    if (auto max = board_.ParamValue(name + "Max"))
        value = std::min(value, *max);
    if (auto min = board_.ParamValue(name + "Min"))
        value = std::max(value, *min);
    overrides_[std::size_t(which)] = value;
}

int32_t Machine::OverrideValue(Override which) const {
    std::lock_guard lock(board_.mutex_);
    return overrides_[std::size_t(which)];
}

// 100 means full speed and 50 half; rates outside these three kinds are not scaled.
double Machine::OverrideScale(Segment::Rate rate) const {
    switch (rate) {
    case Segment::Feed:
        return overrides_[kOvrFeed] / 100.0;
    case Segment::Rapid:
        return overrides_[kOvrFast] / 100.0;
    case Segment::JogRate:
        return overrides_[kOvrJog] / 100.0;
    default:
        return 1.0;
    }
}

// ---------------------------------------------------------------- jog

void Machine::UpdateJog() {
    // In word 1 of MonitorI, bit 2·axis asks for a backward jog and bit 2·axis+1 a forward one;
    // bits 28-29 give the stop mode.
    const std::vector<int32_t> mi = MonitorI();
    const uint32_t w1 = uint32_t(mi[1]);
    const uint32_t bits = w1 & 0xFFFu; // axes X .. C, backward and forward
    const uint32_t rising = bits & ~jogBits_;
    const uint32_t falling = ~bits & jogBits_;
    const int stopMode = int((w1 >> 28) & 3u);
    jogBits_ = bits;
    if (state_ == MachineState::Jog && seg_.kind == Segment::Jog) {
        const uint32_t mine = 1u << (2 * seg_.jogAxis + (seg_.direction > 0 ? 1 : 0));
        // Releasing the key of the running jog stops it if it is continuous, or a step jog under
        // stop mode 1.
        if ((falling & mine) && (seg_.continuous || stopMode == 1)) {
            seg_ = Segment{};
            velocity_ = {};
            state_ = MachineState::Idle;
        }
    }
    // Only a newly pressed key starts a jog, and only in Idle. The lowest rising bit wins: bit 3
    // alone gives axis 1, Y, forward.
    if (rising == 0 || state_ != MachineState::Idle)
        return;
    int bit = 0;
    while (!(rising & (1u << bit)))
        ++bit;
    const int axis = bit / 2;
    if (!(settings_.axesMask & (1u << axis)))
        return;
    Segment s;
    s.kind = Segment::Jog;
    s.rate = Segment::JogRate;
    s.jogAxis = axis;
    s.direction = (bit & 1) ? 1 : -1;
    s.from = pos_;
    s.to = pos_;
    s.speed = double(settings_.jogUmPerMin) / 60000.0;
    int32_t distance = 0;
    // Word 10 set to 1 picks the distance of each axis from words 11-16; otherwise word 2, then
    // word 3, is used. With no distance above 0, the jog is continuous.
    if (mi[10] == 1)
        distance = mi[11 + axis];
    else if (mi[2] > 0)
        distance = mi[2];
    else if (mi[3] > 0)
        distance = mi[3];
    if (distance > 0) {
        s.to[axis] += s.direction * distance;
        s.length = distance;
    } else {
        s.continuous = true;
    }
    seg_ = s;
    state_ = MachineState::Jog;
}

// ---------------------------------------------------------------- monitor

// The jog status a board reports where it takes jog commands (idle and jogging): 2 while
// the program sets the jog override ("JogOverrideControlMode" 8, only at the PC), 1 while
// an input of the board does; 0 where no jog is taken.
int Machine::JogStatus() const {
    if (state_ != MachineState::Idle && state_ != MachineState::Jog)
        return 0;
    const std::optional<int32_t> mode = board_.ParamValue("JogOverrideControlMode");
    return mode && *mode == 8 ? 2 : 1;
}

// Where the motion in progress is heading: the end of the move, arc or step jog; where
// the machine stands otherwise (at rest, dwelling, waiting, jogging without an end).
double Machine::TargetOf(int axis) const {
    const bool heading = seg_.kind == Segment::Move || seg_.kind == Segment::Arc ||
                         (seg_.kind == Segment::Jog && !seg_.continuous);
    return heading ? seg_.to[std::size_t(axis)] : pos_[std::size_t(axis)];
}

// Rebuilds all 196 words on every call, zeros first, so fields not set here read 0. Values are
// cast through int32, so negative coordinates appear in two's complement.
void Machine::Publish() {
    std::vector<uint32_t>& mo = publishedMonitor_;
    mo.assign(kMonitorWords, 0);
    auto um = [](double v) { return uint32_t(int32_t(std::llround(v))); };
    // Feeds and velocities run in micrometres (thousandths of a degree) a minute and the
    // spindle in thousandths of a turn a minute here; the monitor shows mm/min and RPM.
    auto perThousand = [](double v) { return uint32_t(int32_t(std::llround(v / 1000.0))); };
    const std::vector<int32_t> mi = MonitorI();
    const bool allHomed = (homed_ & settings_.axesMask) == settings_.axesMask;

    SetLong(kOriginIdSymbol, origin_);

    // Block A
    uint32_t* a = &mo[kBlockA];
    const std::array<double, 6> shown = Shown();
    // Words 0-2 and 3-5 both hold the shown X, Y and Z.
    for (int i = 0; i < 3; ++i)
        a[i] = um(shown[i]);
    for (int i = 0; i < 6; ++i) {
        a[3 + i] = um(shown[i]);
        a[10 + i] = uint32_t(offsets_[i]);
        a[16 + i] = um(TargetOf(i));
        a[22 + i] = perThousand(velocity_[i]);
    }
    // Origin 2 fills bits 0-3 with 2, and a run-invalidation count of 3 adds 3 << 4 = 48, giving
    // 50 before the other flags.
    a[9] = Field(uint32_t(origin_), 0, 4) | Field(uint32_t(runInvalidation_), 4, 3) |
           Field(uint32_t(jobState_), 7, 2) | Field(allHomed, 9, 1) |
           Field(state_ == MachineState::Idle && syncro_ == kSyncroIdle, 10, 1) |
           Field(StartAllowed(), 11, 1) | Field(uint32_t(JogStatus()), 12, 2) |
           Field(settings_.spindleOverrideEnabled, 14, 1) | Field(settings_.fastOverrideEnabled, 15, 1) |
           Field(settings_.feedOverrideEnabled, 16, 1) | Field(endedOk_, 17, 1) |
           Field(uint32_t(request_.type), 22, 8);
    const ScanSetup scan = scan_.Setup();
    for (int i = 0; i < 3; ++i)
        a[28 + i] = uint32_t(scan.toolOffsets[std::size_t(i)]);
    // Tool in bits 0-14 and slot in bits 16-30.
    a[31] = Field(uint32_t(tool_), 0, 15) | Field(uint32_t(toolSlot_), 16, 15);
    auto overridePair = [this](int low, int high) {
        // Low override in the low half, high override in the high half: fast 100 and feed 50 give
        // 100 + 50 × 65536 = 3276900.
        return Field(uint32_t(overrides_[std::size_t(low)]), 0, 16) |
               Field(uint32_t(overrides_[std::size_t(high)]), 16, 16);
    };
    a[32] = overridePair(kOvrFast, kOvrFeed);
    a[33] = overridePair(kOvrJog, kOvrSpindle);
    a[34] = overridePair(kOvrXBw, kOvrXFw);
    a[35] = perThousand(double(feedUmPerMin_));
    a[36] = Field(uint32_t(state_), 0, 8) | Field(uint32_t(requests_.macroInput), 24, 4) |
            Field(HasAny(AlarmList::Alarms), 30, 1) | Field(HasAny(AlarmList::Warnings), 31, 1);
    a[40] = uint32_t(line_);
    a[41] = uint32_t(cmdId_);
    a[42] = Field(uint32_t(queue_.size()), 0, 8) | Field(uint32_t(taken_), 8, 8);
    // Bits 30-31 of MonitorI word 1 are copied into bits 24-25 as they are.
    a[43] = Field(homed_, 12, 6) | Field(uint32_t(mi[1]) >> 30, 24, 2) | Field(torch_, 26, 1) |
            Field(thcOn_, 27, 1) | Field(spindleCW_, 28, 1) | Field(spindleCCW_, 29, 1) |
            Field(flood_, 30, 1) | Field(mist_, 31, 1);
    // Each nonzero auxiliary output, up to 32, sets its bit.
    if (auto aux = board_.Values("INTFMON.AuxOutput"))
        for (std::size_t i = 0; i < aux->size() && i < 32; ++i)
            if ((*aux)[i] != 0)
                a[44] |= 1u << i;
    // The stream is open and running but nothing is ready to run: the job is waiting for a block.
    const bool waiting = syncro_ == kSyncroStreaming && seg_.kind == Segment::None && queue_.empty() &&
                         legs_.empty() && !endSeen_ && state_ == MachineState::Run && request_.type == 0;
    a[45] = Field(uint32_t(syncro_), 0, 4) | Field(state_ == MachineState::Pause, 4, 1) |
            Field(requests_.jobContinue, 5, 1) | Field(waiting, 6, 1) | Field(requests_.toolChange, 7, 1) |
            Field(thcDisabled_, 11, 1) | Field(ProbeInputAt(pos_), 16, 1) |
            Field(windows_[1].id != 0, 17, 1) | Field(windows_[0].id != 0, 18, 1) |
            Field(requests_.jobStart, 19, 1);
    // The spindle speed shown follows the spindle override; the programmed one does not.
    const uint32_t spindleShown = perThousand(double(spindleSpeed_) * overrides_[kOvrSpindle] / 100.0);
    a[46] = spindleShown;
    a[47] = spindleCW_ || spindleCCW_ ? spindleShown : 0;

    // Block B
    uint32_t* b = &mo[kBlockB];
    const Identity id = board_.GetIdentity();
    b[0] = fileCrc_;
    for (int i = 0; i < 3; ++i)
        b[1 + i] = um(TargetOf(i)); // no kinematics: the tool centre's target is the joints'
    b[8] = perThousand(double(spindleSpeed_));
    // A scan moves at its own feeds, outside any job.
    b[9] = scan_.Active() ? perThousand(scan_.FeedUmPerMin())
                          : perThousand(double(feedUmPerMin_) * overrides_[kOvrFeed] / 100.0);
    b[10] = perThousand(double(feedUmPerMin_));
    // Only the low 16 bits of the laser analog value are kept.
    b[14] = uint32_t(uint16_t(scan.laserAnalog)); // the upper half is not emulated
    b[15] = uint32_t(scan_.LaserReading(pos_));
    b[17] = Field(requests_.resume, 30, 1);
    b[19] = uint32_t(scan.toolType);
    b[39] = id.customerCode;
    b[40] = scan.featureInfo1;

    // Block C
    uint32_t* c = &mo[kBlockC];
    c[0] = overridePair(kOvrPlasmaPower, kOvrPlasmaVoltage);
    c[11] = Field(HasAny(AlarmList::AlarmsHistory), 0, 1) | Field(HasAny(AlarmList::WarningsHistory), 1, 1);
    if (plasma_.Active())
        plasma_.Publish(a[43], c, now_, overrides_[kOvrPlasmaVoltage], thcDisabled_);

    PublishIO(a, b);

    // Block D: the identity
    uint32_t* d = &mo[kBlockD];
    d[0] = id.serialNumber;
    d[1] = id.partNumber;
    d[2] = id.customizationNumber;
    d[3] = Chars4(id.hardwareVersion, 0);
    d[4] = id.firmwareOSChecksum;
    // The OS name is spread out: its first character goes in the low byte here, characters 1-4 in
    // D6 and 5-8 in D7.
    d[5] = Field(id.firmwareOSName.empty() ? 0 : uint8_t(id.firmwareOSName[0]), 0, 8) |
           Field(id.firmwareOSMinorRelease, 8, 8) | Field(id.firmwareOSMajorRelease, 16, 8) |
           Field(id.firmwareOSVersion, 24, 8);
    d[6] = Chars4(id.firmwareOSName, 1);
    d[7] = Chars4(id.firmwareOSName, 5);
    d[8] = Field(id.pldMajorRelease, 0, 8) | Field(id.pldVersion, 8, 8);
    d[9] = Field(id.release, 0, 16) | Field(id.version, 16, 16);
    d[10] = Field(id.interfaceLevel, 0, 16);

    SetLong("IMED.SyncroState", syncro_);
    SetLong("INTFMON.JobExecutionState", jobState_);
    PublishRequest();
    for (const WindowRequest& w : windows_)
        PublishWindow(w);
    // publishedMonitor_ is always built, but it is written to INTFMON.MonitorO only with
    // fillMonitor. Each word is sent as a signed 32-bit value, so 0xFFFFFFFF arrives as -1.
    if (!settings_.fillMonitor)
        return;
    std::vector<double>& values = publishedValues_;
    values.resize(mo.size());
    for (std::size_t i = 0; i < mo.size(); ++i)
        values[i] = double(int32_t(mo[i]));
    board_.SetValues("INTFMON.MonitorO", values);
}

} // namespace boardsim
