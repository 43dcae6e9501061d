#pragma once
// The interpolator: plans the canonical buffer's motion at the machine's axis
// limits and hands it back sample by sample, with the run's statistics.
// Internal units: micrometres (rotary: thousandths of a degree) and seconds.

#include "cnccore_canon.h"
#include "PlannerKinematics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace zcplanner {

constexpr int kMaxTools = 10000;
constexpr double kEps = 1e-9; // um: shorter is no move
// um/s <-> mm/min (and thousandths of a degree/s <-> deg/min).
constexpr double kToPerMinute = 0.06;

// Failure codes of the exports.
enum Error : int32_t {
    ErrGeneric = -1,
    ErrNoMemory = -2,
    ErrAlreadyInitialised = -3,
    ErrAxisX = -4, // -4 .. -9: parameters of axis X .. C
    ErrParameters = -10,
    ErrToolPath = -11,
    ErrLoader = -12,
    ErrNotInitialised = -13,
    ErrInterpolationActive = -14,
    ErrProgramExecution = -15,
    ErrMachineType = -16,
    ErrRtcp = -17,
    ErrToolOffset = -18,
    ErrAxesConfiguration = -19,
    ErrSetParameter = -20,
    ErrUnavailableAxis = -21,
};

// Details (second field of the error record) of ErrToolPath.
constexpr int32_t kDetailMotionMode = 8;
constexpr int32_t kDetailSpindleSpeed = 19;

struct Sample {
    int32_t line = 0;
    int32_t code = 0;
    int32_t timeMs = 0;
    Vec6 pos{}, vel{}, acc{}; // joints
    std::array<double, 3> tcp{};
    double tcpVel = 0;
    int argc = 0;
    std::array<int32_t, zccanon::kMaxArgs> args{};
    bool command = false;    // a canonical command that waits for the acknowledgement
    bool segmentEnd = false; // the last sample of its move
};

// One planned move: a straight line or an arc/helix, run with a trapezoid
// velocity profile from vs up to at most v and down to ve.
struct Segment {
    int32_t code = 0, line = 0;
    Vec6 p0{}, p1{};
    bool arc = false;
    bool blend = false; // a corner's rounding arc (below)
    int ax0 = 0, ax1 = 1, axN = 2;
    double cx = 0, cy = 0, r0 = 0, r1 = 0, th0 = 0, dth = 0;
    double length = 0;     // path parameter length
    double xyzLength = 0;  // tool-centre path length
    double v = 0, a = 0;   // velocity and acceleration limits along the path
    double vs = 0, ve = 0; // velocity at the start and at the end
    double ta = 0, tc = 0, td = 0, vp = 0, da = 0, dc = 0, duration = 0;
    bool stopBefore = false; // must start at rest (exact stop, change of move kind)
    double t0 = 0;           // program time at its start
    bool dwell = false;
    // Look-ahead: the fastest entry the corner allows, the fastest entry from
    // which the path can still stop at the end of the window, and the full
    // acceleration before a corner's share is taken from it.
    double cap = 0, vBack = 0, aFull = 0;
    double cornerUse = 0; // share of the acceleration a corner at either end takes
    // A line's direction as the joints judge it: its own, or for a short piece
    // amid a smooth run of them, the run's tangent at the piece's middle.
    Vec6 dir{};
    bool shortPiece = false; // a line short enough to be judged by its run
    int judgedOver = 0;      // pieces on either side its run's tangent took
    int marks = 0;           // G64 Q line marks it carries (queued until it enters)
    int64_t seq = 0;
    // Path of its programmed run before p0 (a blend took the run's start).
    double runStart = 0;
    // A rounding arc (arc and blend set) lies in the plane its two moves
    // span: p0 + r0 ((cos t - 1) e1 + sin t e2) for t from 0 to dth > 0, e1
    // pointing from its centre to p0 and e2 along the path there.
    Vec3 e1{}, e2{};
    // Position, and first and second derivatives by the path parameter.
    void Geometry(double s, Vec6& p, Vec6& dp, Vec6& ddp) const;
    void Profile(double tau, double& s, double& sd, double& sdd) const;
};

// A queue in one ring of slots that grows when full: a move enters and
// leaves it without a slot of its own being allocated and freed.
template <class T> class Ring {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return slots_[(head_ + i) & (cap_ - 1)]; }
    const T& operator[](size_t i) const { return slots_[(head_ + i) & (cap_ - 1)]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }
    void push_back(const T& v) {
        if (size_ == cap_) {
            const size_t cap = std::max<size_t>(16, 2 * cap_); // a power of two
            std::vector<T> bigger;
            bigger.reserve(cap);
            for (size_t i = 0; i < size_; ++i)
                bigger.push_back((*this)[i]);
            slots_.swap(bigger);
            cap_ = cap;
            head_ = 0;
        }
        // Slots are made as the ring first reaches them (it fills them in order).
        const size_t at = (head_ + size_) & (cap_ - 1);
        if (at == slots_.size())
            slots_.push_back(v);
        else
            slots_[at] = v;
        ++size_;
    }
    void pop_front() {
        head_ = (head_ + 1) & (cap_ - 1);
        --size_;
    }
    void clear() { head_ = size_ = 0; }

private:
    std::vector<T> slots_;
    size_t cap_ = 0, head_ = 0, size_ = 0;
};

// How corners between moves are passed.
struct Cornering {
    double cotangencyDeg = 0; // a turn up to this angle is a blend, not a corner
    double minSpeed = 0;      // um/s: a corner is not slowed below this by `corner`
    double corner = 1;        // share of each axis's acceleration a corner may use (0..1)
    double blend = 1;         // the same for a blend
};

// The speed (um/s, at most vLimit) at which the path may pass from direction
// da to db (derivatives by the path length): no axis changes its velocity by
// more than its acceleration share over one period dt. A corner's minimum
// speed still keeps each axis within its full acceleration.
double CornerSpeed(const Vec6& da, const Vec6& db, double vLimit, const Vec6& amax, double dt,
                   const Cornering& c);

// Share of each axis's acceleration a corner's velocity jump may take; the
// moves on either side of it keep the rest, so that the samples around the
// corner stay within the axis's acceleration.
constexpr double kCornerShare = 0.5;

// Commands that take no time and let the motion run through them; every other
// command waits for the motion to come to rest.
bool PassesInMotion(const zccanon::Command& c);
bool IsMoveCode(int32_t code);
// Codes that only set the planner's own state (no sample of their own).
bool SetsPlannerState(int32_t code);

struct Statistics {
    Vec6 maxPosFeed, minPosFeed, maxPosFast, minPosFast;
    bool anyFeed = false, anyFast = false;
    Vec6 maxVel{}, maxAcc{};
    double maxTcpVelFeed = 0, maxTcpVelFast = 0;
    std::array<int32_t, kAxes> lineMaxFeed{}, lineMinFeed{}, lineMaxFast{}, lineMinFast{};
    std::array<int32_t, kAxes> lineSpeed{}, lineAcc{};
    Vec6 reachedSpeed{}, reachedAcc{};
    std::vector<double> toolFeed, toolFast;
    std::vector<uint8_t> toolUsed;
    void Clear();
};

class Instance {
public:
    Instance();

    int32_t SetParam(const std::string& name, double value);
    int32_t GetParam(const std::string& name, double& value) const;
    int32_t AllParametersSet(int32_t periodMs, int32_t lookAhead);
    // InPlace: reads the caller's words, which outlive the runs, instead of a copy.
    int32_t LoadCanon(const int32_t* data, int32_t count, bool inPlace);
    int32_t SetInitialPosition(const Vec6& p);
    int32_t SendCmd(int32_t command, const int32_t* args);
    // Joint samples (Update) or tool-path samples (UpdateCartesian). On 0 or 1 `out`
    // points at the sample handed back, good until the next call.
    int32_t Update(int32_t steps, const Sample*& out);
    int32_t UpdateCartesian(int32_t points, const Sample*& out);
    int32_t CanonNext(int32_t& line, int32_t& code, int32_t& id, double* args20);
    int32_t BlockArgs(int32_t& count, int32_t* args10) const;

    const Statistics& Stats() const { return stats_; }
    int32_t ToolPathLength(int32_t tool, double& feed, double& fast) const;
    int32_t LastError(std::array<int32_t, 10>& info) const {
        info = errorInfo_;
        return errorCode_;
    }

    // Machine description for the compiler of a linked instance.
    int KinematicsModel() const { return static_cast<int>(P("Kinematics:Model")); }
    KinematicsParams KinematicsFromParams() const;
    double AxisMin(int axis) const;
    double AxisMax(int axis) const;
    bool AxisEnabled(int axis) const;

private:
    enum class Phase { Idle, Loaded, Running, Finished, Failed };

    double P(const char* name) const;
    double AxisP(int axis, const char* suffix) const;
    int32_t Fail(int32_t code, int32_t f1 = 0, int32_t f2 = 0, int32_t f3 = 0, int32_t f4 = 0);
    void ResetRun();
    // Produces the next sample into `out`; false at the end or on failure.
    bool Produce(Sample& out, bool& failed);
    bool NextActivity(Sample& cmdOut, bool& isCommand, bool& failed);
    // False on a failure (recorded in *failure when given, else raised); *added
    // tells whether a segment was built into `out` (a move of no length builds none).
    // `out` comes fresh (default-made): only what the move sets is written.
    bool BuildMove(const zccanon::Command& c, Segment& out, bool& added, std::array<int32_t, 5>* failure);
    void PlanProfile(Segment& s) const;
    // Reads moves and commands that pass in motion into the look-ahead window,
    // up to `lookAhead` moves or anything that waits.
    void FillWindow();
    void AppendToWindow(Segment& s);
    // Raises the entry speeds behind the moves read since the last pass.
    void PropagateBack();
    // Under G64 P: rounds the corner from the window's last move into b by an
    // arc within the tolerance, trimming both moves; true when it appended one.
    bool BlendCorner(Segment& b);
    // The rounding arc of two lines (any plane they span), or of a line and an
    // arc or two arcs in the arc's plane; false where there is none. cutA and
    // cutB: the path it takes off the end of a and the start of b.
    bool RoundLines(const Segment& a, const Segment& b, const Vec3& u, const Vec3& w, double turn,
                    Segment& arc, double& cutA, double& cutB) const;
    bool RoundInArcPlane(const Segment& a, const Segment& b, Segment& arc, double& cutA, double& cutB) const;
    // A rounding arc from `from` (heading t) about `centre` to `to`, with its
    // limits; false when it does not reach `to` turning that way.
    bool RoundingArc(const Segment& a, const Segment& b, const Vec6& from, const Vec3& t, const Vec3& centre,
                     const Vec6& to, Segment& arc) const;
    // Acceleration an arc shares between its turn and its speed: of the axes
    // of its plane, the least over each one's part in that plane.
    double ArcPlaneAcceleration(const Segment& s) const;
    // Under G64 Q: takes s into the straight run being gathered when every
    // programmed point of the run stays within Q of the line to s's end.
    bool ExtendRun(const Segment& s);
    // The gathered run into the queue (then blended and appended like any
    // move), or its pieces one by one where they follow a smooth curve.
    void FlushRun();
    // Into the window: a move's corner rounded, then the move.
    void Enter(Segment& s);
    // The path's speed and acceleration within every axis's limits, from the
    // feed speed v; false with the axis when a moving axis has no parameters.
    // `share`: each axis's part of the path's speed (AxisShares).
    bool PathLimits(Segment& s, double v, int& axis) const;
    bool PathLimits(Segment& s, const Vec6& share, double v, int& axis) const;
    static void AxisShares(const Segment& s, Vec6& share);
    // Under a run's samples: the line of the programmed move being passed.
    void PassLineMarks(double sp, double tSec, Sample& out);
    // The window's next due item: a command (true, in cmdOut) or the next move
    // made current (true, isCommand false); false when the window is empty.
    bool NextFromWindow(Sample& cmdOut, bool& isCommand, bool& failed);
    void CommitFront();
    // Velocity at the joint of two moves (0 where the second must start at
    // rest); `use`: the share of each axis's acceleration its jump takes.
    double JunctionVelocity(const Segment& a, const Segment& b, double& use) const;
    // The most speed at the joint into b (direction db there) that the joints
    // of the last period before it allow together.
    double StretchSpeed(const Segment& b, const Vec6& db, double vLimit, const Vec6& budget, double dt) const;
    // Per axis, the largest net velocity jump (per unit speed) of the stretches
    // of joints up to the one into b that lie within `reach` of it.
    Vec6 StretchJump(const Segment& b, const Vec6& db, double reach) const;
    // The direction of a move at its start or end, as the joints judge it.
    static Vec6 StartDirection(const Segment& s);
    static Vec6 EndDirection(const Segment& s);
    // A line's judged direction (Segment::dir), from the run of short pieces
    // around it: those in the window before it and those queued after it.
    void JudgeDirection(Segment& s) const;
    // Short pieces wait in a queue until the pieces after them are known;
    // Queue takes any move (in program order), FlushAhead enters the queue.
    void Queue(Segment& s);
    void FlushAhead();
    void EnterQueued(Segment& s);
    // The G64 Q run and the queue, before anything that is no move.
    void FlushPending();
    // Whether the corner into b passes at `v` (its jump taking `use`) or stops
    // there, whichever runs the two moves beside it sooner.
    bool PassesFasterThanStop(const Segment& a, const Segment& b, double v, double use) const;
    // False when the command fails; its effect on the planner's state applied.
    bool ApplyPlannerCommand(const zccanon::Command& c);
    Sample CommandSample(const zccanon::Command& c) const;
    void SampleAt(double tSec, Sample& out);
    // `share`: the move's AxisShares (read for a line's programmed feed).
    void SegmentStatistics(const Segment& s, const Vec6& share);
    void ModelPoints(const Segment& s);
    double AxisVelocity(int axis) const;     // um/s, 0 = unlimited
    double AxisAcceleration(int axis) const; // um/s^2, 0 = unlimited
    int32_t Fetch(const Sample*& out, bool cartesian, int32_t limit);
    void Deliver(Sample& out);

    // Parameters as the run uses them, taken when it starts.
    struct RunParams {
        Vec6 vmax{}, amax{}, lmin{}, lmax{};
        std::array<bool, kAxes> enabled{};
        double chordUm = 1, spindleMax = 0;
        int forceMode = -1, desampling = 0;
        bool segmentEndsOnly = false;
    };
    void TakeRunParams();
    std::array<double, 3> Tcp(const Vec6& joints) const { return kin_.Tcp(joints); }
    RunParams rp_;
    Kinematics kin_;
    std::map<std::string, double> params_;
    bool ready_ = false;
    int32_t periodMs_ = 4;
    std::vector<int32_t> canon_; // the copy of a load not in place
    const int32_t* canonData_ = nullptr;
    size_t canonSize_ = 0;
    Phase phase_ = Phase::Idle;
    bool started_ = false;
    bool waitingAck_ = false;
    int32_t overridePermille_ = 1000;
    Vec6 initial_{};

    // Run state. The look-ahead window: moves read but not yet run, and the
    // commands that pass in motion between them (due before the move of their seq).
    struct WindowCommand {
        int64_t beforeSeq = 0;
        Sample cmd;
        bool fails = false;
        std::array<int32_t, 5> failure{}; // code, then the error record's fields
    };
    Ring<Segment> window_;
    std::deque<WindowCommand> windowCommands_;
    bool windowClosed_ = false; // the reader stands at something that waits, or at the end
    size_t unpropagated_ = 0;   // moves read since the entry speeds were last raised
    int64_t nextSeq_ = 1;
    // The move before the next one read, for its corner: the window's last,
    // or the one running once the window is empty.
    bool haveLastBuilt_ = false;
    double exitSpeed_ = 0; // speed at the end of the move last made current
    int32_t lookAhead_ = 2000;
    bool exactStopMode_ = false;
    double blendTolerance_ = 0; // um: how far G64 P lets the path leave a corner (0: exact)
    double mergeTolerance_ = 0; // um: G64 Q, moves within it of one line run as one (0: none)
    // The straight run gathered under G64 Q, held out of the window until a
    // move leaves its line, and the programmed moves it takes.
    bool haveRun_ = false;
    Segment run_;
    std::vector<Segment> runPieces_;
    // Where a run's samples pass from one programmed move to the next: path
    // from the run's start, in the order the window holds the runs.
    struct LineMark {
        int64_t seq = 0;
        double along = 0;
        int32_t line = 0;
    };
    std::deque<LineMark> lineMarks_;
    // Short pieces read but not yet in the window, and the line marks of the
    // runs among them (their seq given when they enter).
    Ring<Segment> ahead_;
    std::deque<LineMark> aheadMarks_;
    bool stopNext_ = false;
    int32_t lastMoveCode_ = 0;
    Cornering cornering_;
    zccanon::Reader reader_{nullptr, 0};
    zccanon::Reader walker_{nullptr, 0};
    Vec6 pos_{};
    Segment seg_;
    bool inSegment_ = false;
    double segEnd_ = 0; // program time reached by planned activities (s)
    int64_t sampleIndex_ = 0;
    double feedUmPerS_ = 0;
    double feedProgrammed_ = 0; // mm/min
    int32_t feedMode_ = 94;
    double traverse_ = 0; // um/s, 0 = maximum
    int32_t tool_ = 0;
    bool modelMode_ = false;
    std::vector<Sample> modelQueue_;
    size_t modelQueuePos_ = 0;
    bool havePending_ = false;
    bool pendingFailed_ = false;
    bool pendingEnd_ = false;
    // The pending sample and the one before it, taking turns (pendingAt_ the pending one's).
    Sample samples_[2];
    int pendingAt_ = 0;
    bool modeChosen_ = false;
    bool haveStash_ = false;
    bool commandInMotion_ = false; // the command handed back passes in motion
    Sample stash_;
    double lastEmitted_[3] = {0, 0, 0};
    bool emittedAny_ = false;
    int32_t sinceEmitted_ = 0;

    Statistics stats_;
    Sample last_;
    int32_t errorCode_ = 0;
    std::array<int32_t, 10> errorInfo_{};
};

// What the compiler takes from the linked instance when a compile starts.
struct LinkedMachine {
    uint32_t enabledAxes = 0;                          // bit i: axis X .. C has parameters
    double minLimit[kAxes] = {}, maxLimit[kAxes] = {}; // micrometres
    int kinematicsModel = 0;
    KinematicsParams kinematics; // what tool-centre control aims with
};
// False without a linked instance (the compiler then keeps its own defaults).
bool ReadLinkedMachine(LinkedMachine& out);

// The instance the compiler reads its machine description from (none: the
// compiler's own defaults).
Instance* LinkedInstance();
void SetLinkedInstance(Instance* instance);
bool IsLiveInstance(const Instance* instance);
Instance* CreateInstance();
bool DestroyInstance(Instance* instance);

} // namespace zcplanner
