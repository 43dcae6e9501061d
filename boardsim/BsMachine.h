#pragma once
// The emulated machine behind the monitor area: job states, the block stream of
// the compiled program, execution of its canonical commands, homing, jog and
// the outputs. It lives inside Board and runs under the board's lock; its clock
// is either the board's real time or a manual one that tests step.

#include "BsIO.h"
#include "BsPlasma.h"
#include "BsProtocol.h"
#include "BsScan3D.h"

#include <cnccore_canon.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace boardsim {

class Board;

// The overrides in the order of "INTFMON.<name>Override" and the monitor's fields: block A
// words 32 to 34 (low half first), block C word 0.
enum Override {
    kOvrFast,
    kOvrFeed,
    kOvrJog,
    kOvrSpindle,
    kOvrXBw,
    kOvrXFw,
    kOvrPlasmaPower,
    kOvrPlasmaVoltage,
    kOverrideCount
};
inline constexpr const char* kOverrideNames[kOverrideCount] = {
    "Fast", "Feed", "Jog", "Spindle", "XBw", "XFw", "PlasmaPower", "PlasmaVoltage"};

struct MachineSettings {
    uint8_t axesMask = 0x07;          // axes that exist (X, Y, Z)
    bool requireHoming = false;       // a start needs every axis homed
    double speedFactor = 1.0;         // execution faster than programmed
    bool zeroTime = false;            // every move and dwell takes no time
    int64_t rapidUmPerMin = 10000000; // 10 m/min
    int64_t jogUmPerMin = 1000000;    // 1 m/min
    int homingMs = 500;
    int retractMs = 200;
    int endHoldMs = 100;      // how long "IMED.SyncroState" holds kSyncroEnd before kSyncroIdle
    int linkTimeoutMs = 2000; // no request for this long stops a running job
    int queueBlocks = 2;      // blocks held ahead of execution
    bool fillMonitor = true;  // false: "INTFMON.MonitorO" is left to whoever sets it
    int toolMeasureMs = 500;  // how long a tool measurement takes
    int colletOutput = 0;     // the output (1-128) that opens the spindle's collet; 0: none
    // The override enables of block A word 9 (bits 15 fast, 16 feed, 14 spindle).
    bool fastOverrideEnabled = true;
    bool feedOverrideEnabled = true;
    bool spindleOverrideEnabled = true;
};

struct MachineFaults {
    int stallHandshakeAt = -1;  // 1 (kSyncroAsks): the program's answer is ignored;
                                // 3 (kSyncroStreaming): no further block is asked
    int requestBlockIndex = -1; // the next block asked is this number (out of range on purpose)
    // Run-time data requests and the job state.
    int32_t requestCmdIdOffset = 0;        // "RuntimeDataCmdId" reads the command's id plus this
    bool holdRequestState = false;         // "RuntimeDataState" stays 1 (busy) while a request waits
    bool ignoreJobStateReset = false;      // the program's 0 to "JobExecutionState" is ignored
    bool ignoreRequestAcknowledge = false; // the program's 0 to "RuntimeDataRequestType" is ignored
    // Writes of "SYS_DATR.ActiveOriginOffset<axis>" refused (`?w`) for the axes of this
    // mask (bit 0 X .. bit 5 C).
    uint8_t refuseOriginOffsetWrites = 0;
    // The update flags of the alarm and warning lists ("ALARMS.AlHmiUpd" ...) stay set
    // and the list arrays are not filled: a stalled board.
    bool stallListUpdate = false;
    // User window requests.
    std::string unreadableWindowSymbol{};  // reads of this symbol are refused ("?a")
    bool windowIdReadsZero = false;        // "...ID" reads 0 while a request waits (its bit stays)
    std::set<std::string> refusedWrites{}; // writes of these symbols are refused ("?w")
    int refusedWritesLeft = -1;            // refusals before they stop (-1: no limit)
    // Overrides: a change event is taken (its counter remembered) but the value is not, so
    // the override stays as it was.
    bool overrideEventWithoutValue = false;
    // The tool changer: a collet closed on a tool finds no holder (spindle status 1).
    bool toolHolderMissing = false;
};

// The tool in the spindle (block A word 31) and the spindle status (block B word 18 bits
// 16-18): forced to 0-7, or at -1 from the collet (0 open, 2 closed on a tool, 1 on none).
struct ToolChanger {
    int32_t tool = 0;
    int32_t slot = 0;
    int spindleStatus = -1;
};

// One alarm or warning as the board lists it: its code and two parameters.
struct AlarmEntry {
    int32_t code = 0;
    int32_t par1 = 0;
    int32_t par2 = 0;
    bool operator==(const AlarmEntry&) const = default;
};

// The board's four lists; the current ones hold each code once, newest first,
// the histories every raise, newest first.
enum class AlarmList { Alarms = 0, AlarmsHistory, Warnings, WarningsHistory };

inline constexpr int32_t kAlarmEmergency = 2;    // "Stop for emergency"
inline constexpr int32_t kAlarmUnsupported = 61; // a malformed block in the stream
inline constexpr int32_t kWarningAxisLube = 21;  // the default warning
inline constexpr int kAlarmPageRows = 10;        // entries per list page
inline constexpr std::size_t kAlarmHistoryMax = 100;

// The probe's contact: a surface across one axis. The probe input is on while
// that axis stands on the surface's material side of `at`: at or below it
// (side -1) or at or above it (side 1). axis -1: no contact anywhere.
struct ProbeContact {
    int axis = -1; // 0 X .. 5 C
    double at = 0; // micrometres (rotary: thousandths of a degree)
    int side = -1;
};

// A user window request (media or message) as the board shows it.
struct WindowRequest {
    bool media = false; // else a message
    int32_t id = 0;     // the text or media id; 0: none
    int windowType = 0; // 3: one input, 100: several
    int inputs = 0;     // input fields of type 100
    int32_t cmdId = 0;  // shown in "RuntimeDataCmdId" for the types with inputs
};

// A run-time data request as the board shows it.
struct DataRequest {
    int type = 0;      // 24 probe, 48 one value, 66 sixteen values; 0: none waits
    int32_t cmdId = 0; // the command's id (before requestCmdIdOffset)
    int state = 0;     // 2 done, 3 failed or timed out
    double value = 0;
    std::array<double, 16> values{};
    std::array<double, 6> probingPosition{}; // millimetres and degrees
};

struct MachineRequests {
    bool jobStart = false;
    bool jobContinue = false;
    bool toolChange = false;
    bool resume = false;
    int macroInput = 0; // 0 to 15
};

class Machine {
public:
    explicit Machine(Board& board);

    // Clock: manual (tests step it) or the board's real time (the default).
    void UseManualClock(bool manual);
    void Advance(int64_t ms);
    int64_t Now() const;

    MachineSettings Settings() const;
    void SetSettings(const MachineSettings& s);
    MachineFaults Faults() const;
    void SetFaults(const MachineFaults& f);
    void SetRequests(const MachineRequests& r);
    // An alarm stops a job and holds the alarm state until "INTFMON.ResetAlarms".
    void RaiseAlarm(int32_t code = kAlarmEmergency, int32_t par1 = 0, int32_t par2 = 0);
    void RaiseWarning(int32_t code = kWarningAxisLube, int32_t par1 = 0, int32_t par2 = 0);
    std::vector<AlarmEntry> List(AlarmList which) const;

    // Run-time data: the probe contact, the inputs, the requests.
    void SetProbeContact(const ProbeContact& c);
    ProbeContact GetProbeContact() const;
    bool ProbeInput() const;
    void SetDigitalInput(int index, bool on);
    bool DigitalInput(int index) const;
    void SetAnalogInput(int index, double value);
    double AnalogInput(int index) const;
    // Inputs, outputs and field bus beside the inputs above (BsIO.cpp).
    IOSetup GetIOSetup() const;
    void SetIOSetup(const IOSetup& s);
    EtherCatSetup GetEtherCatSetup() const;
    void SetEtherCatSetup(const EtherCatSetup& s);
    // Output 1 to 128 as "I_O.DigitalOutputsState" shows it (forcing included).
    bool DigitalOutput(int output) const;
    // The request waiting for the program's acknowledgement (type 0: none).
    DataRequest PendingRequest() const;
    // Raises a request now, whatever runs (a board asking for what the program does not await).
    void RaiseDataRequest(const DataRequest& r);
    // A user window request raised now (word 45 bit 17 media, 18 message), until the
    // program writes 2 to "INTFMON.UserMediaRequest" / "UserMessageRequest" or the job stops.
    void RaiseWindowRequest(const WindowRequest& r);
    WindowRequest PendingWindowRequest(bool media) const;
    // A window command of the program's stream holds execution until the program writes 1
    // to "INTFMON.UserMediaDone" / "UserMessageDone" (or the job stops).
    bool WindowHolds(bool media) const;
    // The run-invalidation counter (3 bits, block A word 9 bits 4-6).
    void RaiseRunInvalidation();
    int RunInvalidation() const;
    // The override in percent as the board uses and shows it (100 at start).
    int32_t OverrideValue(Override which) const;
    // Where the last stopped job ended, micrometres ("INTFMON.LastStopPosition").
    std::array<double, 6> LastStopPosition() const;
    ToolChanger GetToolChanger() const;
    void SetToolChanger(const ToolChanger& t);
    // The spindle status published.
    int SpindleStatus() const;
    // The tools measured by the restart prelude, in order.
    std::vector<int32_t> MeasuredTools() const;

    // The active origin (block A word 9 bits 0-3) and its offsets X..C (words 10-15,
    // "SYS_DATR.ActiveOriginOffset<axis>"), micrometres.
    int32_t ActiveOrigin() const;
    std::array<int32_t, 6> ActiveOriginOffsets() const;
    void SetActiveOrigin(int32_t origin, const std::array<int32_t, 6>& offsets);

    // The go-to ("INTFMON.GoToCommand"): the last mask and targets taken, whether it
    // still moves, and the commands ignored outside idle.
    struct GoTo {
        uint8_t mask = 0;
        std::array<int32_t, 6> targets{};
        bool moving = false;
        int ignored = 0;
    };
    GoTo GoToStatus() const;

    MachineState State() const;
    // Axis positions X..C in micrometres (rotary: thousandths of a degree), with the
    // plasma torch's height correction on Z.
    std::array<int64_t, 6> Positions() const;
    void SetPositions(const std::array<int64_t, 6>& p);
    uint8_t HomedMask() const;
    int BlocksTaken() const;

    // The 3D scan: the tool and feature words, the surface, the faults; its progress.
    ScanSetup GetScanSetup() const;
    void SetScanSetup(const ScanSetup& s);
    ScanStatus GetScanStatus() const;

    // The plasma cutter (active with "PTorchEnabled" 1): programmed values, faults, status.
    PlasmaSetup GetPlasmaSetup() const;
    void SetPlasmaSetup(const PlasmaSetup& s);
    PlasmaStatus GetPlasmaStatus() const;

    // Hooks of the board, called under its lock.
    void OnRequest();
    // A write about to be applied; a non-empty answer ("?w") refuses it.
    std::string CheckWrite(const std::string& symbol, uint32_t first0, uint32_t count,
                           const std::vector<double>& values);
    void AfterWrite(const std::string& symbol, uint32_t first0, uint32_t count);
    // A read about to be answered; a non-empty answer ("?a") refuses it.
    std::string CheckRead(const std::string& symbol) const;
    void AfterRead(const std::string& symbol);
    void Reset();

private:
    struct Segment {
        enum Kind { None, Move, Arc, Dwell, Jog, Wait } kind = None;
        // Which override scales the speed: none (dwells, waits), feed, rapid or jog.
        enum Rate { Unscaled, Feed, Rapid, JogRate } rate = Unscaled;
        std::array<double, 6> from{};
        std::array<double, 6> to{};
        double length = 0; // micrometres, or ms for a dwell
        double speed = 0;  // micrometres (or ms) per ms
        double done = 0;
        // arcs
        int a1 = 0, a2 = 1;
        double cx = 0, cy = 0, r0 = 0, r1 = 0, startAngle = 0, sweep = 0;
        int jogAxis = -1;
        int direction = 1;
        bool continuous = false;
        // probe moves: 382..385 (G38.2..G38.5), 0 for any other move
        int probe = 0;
        // input waits: 66 digital or 67 analog, the input, the mode; length is the time-out
        int waitKind = 0, waitInput = 0, waitMode = 0;
    };

    int32_t Long(const char* name) const;
    void SetLong(const char* name, int32_t v);
    std::vector<int32_t> MonitorI() const;
    void Step(int64_t ms);
    void Run(int64_t ms);
    bool Quiet() const;
    void Sync();
    bool StartAllowed() const;
    void StartJob();
    void StopJob();
    void StartScan();
    void StartGoTo(uint8_t mask);
    bool GoToMoving() const;
    void AcceptProgram();
    void TakeBlock(int32_t index);
    void AskNext();
    bool NextCommand();
    void Execute(const zccanon::Command& c);
    void StartMove(const std::array<double, 6>& to, double umPerMin, Segment::Rate rate = Segment::Feed);
    void TakeOverride(int which);
    double OverrideScale(Segment::Rate rate) const;
    void StartArc(const int32_t* a, int argc);
    void StartProbe(const zccanon::Command& c);
    void StartWait(const zccanon::Command& c);
    void StartRestartMove(const zccanon::Command& c);
    bool ProbeInputAt(const std::array<double, 6>& p) const;
    bool ProbeTrips(const Segment& s, double f0, double f1, double& at) const;
    void FinishProbe(int result, int kind);
    bool WaitMet() const;
    double RunWait(double budget);
    double RunPath(double budget);
    bool DigitalInputAt(int index) const;
    double AnalogInputAt(int index) const;
    int ForcedState(const char* symbol, int element) const;
    // Index 1 to 128 (0 unused): the outputs' levels shown.
    std::vector<bool> DigitalOutputsAt() const;
    int SpindleStatusAt(const std::vector<bool>& outputs) const;
    std::string CheckIOWrite(const std::string& symbol, const std::vector<double>& values) const;
    void PublishIO(uint32_t* a, uint32_t* b);
    void PublishEtherCat();
    void Raise(int type, int state);
    void PublishRequest();
    void PublishWindow(const WindowRequest& w);
    void PublishOriginOffsets();
    void ShowWindow(const WindowRequest& w);
    void StartWindow(const zccanon::Command& c);
    void ClearWindows();
    double RunSegment(double budgetMs);
    void Place(const Segment& s, double fraction);
    void UpdateJog();
    int JogStatus() const;
    double TargetOf(int axis) const;
    // Where the axes stand: the programmed motion plus THC's correction of Z.
    std::array<double, 6> Shown() const;
    void Publish();
    void AddToLists(bool alarm, const AlarmEntry& e);
    bool HasAny(AlarmList which) const { return !lists_[int(which)].empty(); }
    void PublishAlarmInfo();
    void FillListPage(const std::string& group, AlarmList which);

    Board& board_;
    bool manual_ = false;
    int64_t now_ = 0;
    int64_t lastRequest_ = 0;
    MachineSettings settings_;
    MachineFaults faults_;
    MachineRequests requests_;

    MachineState state_ = MachineState::Idle;
    int jobState_ = kJobNone;
    int syncro_ = kSyncroIdle;
    int64_t stateUntil_ = 0; // end of homing, retract or the end hold
    uint8_t homingMask_ = 0;
    uint8_t homed_ = 0;
    std::deque<AlarmEntry> lists_[4]; // by AlarmList
    bool endedOk_ = false;

    std::array<double, 6> pos_{};
    std::array<double, 6> velocity_{};
    Segment seg_;
    int32_t totalBlocks_ = 0;
    int32_t inputIndex_ = 0;
    int32_t taken_ = 0;
    uint32_t fileCrc_ = 0;
    std::vector<bool> blockWritten_;
    std::deque<std::vector<int32_t>> queue_;
    std::vector<int32_t> current_;
    zccanon::Reader reader_{nullptr, 0};
    bool endSeen_ = false;
    int64_t feedUmPerMin_ = 0;
    int32_t line_ = 0, cmdId_ = 0;
    int plane_ = 17;
    int32_t spindleSpeed_ = 0;
    int32_t tool_ = 0, toolSlot_ = 0, origin_ = 0;
    int forcedSpindleStatus_ = -1;
    std::array<int32_t, 6> offsets_{};
    bool thcOn_ = false;

    // run-time data
    ProbeContact contact_;
    std::map<int, bool> inputs_;
    std::map<int, double> analogInputs_;
    bool sawRise_ = false, sawFall_ = false; // edges of the waited input since the wait began
    DataRequest request_;
    WindowRequest windows_[2] = {WindowRequest{false}, WindowRequest{true}}; // message, media
    bool windowHolds_[2] = {false, false};                                   // until "...Done" 1
    int runInvalidation_ = 0;
    bool outsideMove_ = false; // axes moving outside a job at the last step
    std::array<double, 6> lastStop_{};
    std::vector<int32_t> measuredTools_;
    std::deque<std::array<double, 6>> legs_; // moves the board adds itself (the restart approach)

    // overrides: the values taken, the last change events taken
    std::array<int32_t, kOverrideCount> overrides_{};
    std::array<int32_t, kOverrideCount> overrideEvents_{};

    // jog
    uint32_t jogBits_ = 0; // word 1 as last seen
    bool spindleCW_ = false, spindleCCW_ = false, mist_ = false, flood_ = false, torch_ = false,
         thcDisabled_ = false;

    GoTo goTo_;

    // What Publish builds on every request, kept so that a request allocates nothing here.
    std::vector<uint32_t> publishedMonitor_;
    std::vector<double> publishedValues_, publishedInputs_, publishedOutputs_, publishedAnalog_,
        publishedMpg_;

    Scan3D scan_;
    Plasma plasma_;
    IOSetup io_;
    EtherCatSetup etherCat_;
    int64_t scanStoppedAt_ = 0; // a silent link stops a scan again after this
};

} // namespace boardsim
