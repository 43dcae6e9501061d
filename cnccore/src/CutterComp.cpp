// Cutter radius compensation: offset moves, corners, entry and exit, and the
// queue that holds commands until the move before them knows its end.

#include "CutterComp.h"

#include "Interp.h"

#include <algorithm>
#include <cmath>

namespace zccore {

namespace {

constexpr double kPointTol = 1e-3;   // one micrometre: closer points are the same point
constexpr double kOnCurveTol = 1e-6; // slack of "on an offset move"
constexpr double kPi = 3.14159265358979323846;
constexpr int kRotationState = 5116; // 68.2: a tilted work plane

} // namespace

// An offset curve: a line through p along t, or a circle around c.
struct CutterComp::Geometry {
    bool arc = false;
    P2 p, t, c;
    double r = 0;
};

CutterComp::CutterComp(const InterpSetup& s, ParamStore& p, CanonWriter& w, const CallStack& c)
    : setup_(s), params_(p), canon_(w), calls_(c) {}

void CutterComp::Configure() {
    const int m = SafeInt(setup_.Get("cutter_compensation:option"), kNormal);
    method_ = m == kNist ? kNist : m == kEasyLeadIn ? kEasyLeadIn : kNormal;
    const double t = setup_.Get("cutter_compensation:gouging_threshold");
    threshold_ = std::isfinite(t) && t > 0 ? static_cast<int>(std::min(t, 1000.0)) : 0;
    on_ = false;
    queue_.clear();
    waiting_ = false;
    moves_ = 0;
}

// ---- geometry ------------------------------------------------------------------

namespace {

using V = CcPoint;
inline V Sub(V a, V b) {
    return {a.x - b.x, a.y - b.y};
}
inline V Add(V a, V b) {
    return {a.x + b.x, a.y + b.y};
}
inline V Mul(V a, double k) {
    return {a.x * k, a.y * k};
}
inline double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y;
}
inline double Cr(V a, V b) {
    return a.x * b.y - a.y * b.x;
}
inline double Len(V a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
inline V Unit(V a) {
    const double l = Len(a);
    return l > 0 ? V{a.x / l, a.y / l} : V{1, 0};
}
inline V Left(V a) {
    return {-a.y, a.x};
}

} // namespace

void CutterComp::MakeMove(Move& m, int32_t code, const int32_t* args) const {
    m.code = code;
    m.line = calls_.mainLine;
    std::copy(canon_.movePrev, canon_.movePrev + kAxes, m.start);
    std::copy(params_.pos, params_.pos + kAxes, m.end);
    m.ps = Plane(m.start);
    m.pe = Plane(m.end);
    m.arc = code == zccanon::ArcFeed;
    if (m.arc) {
        m.centre = {args[6] / 1000.0, args[7] / 1000.0};
        m.dir = args[8] > 0 ? 1 : -1;
        m.turns = std::abs(args[8]);
        m.radius = Len(Sub(m.ps, m.centre));
        m.t0 = Mul(Left(Unit(Sub(m.ps, m.centre))), m.dir);
        m.t1 = Mul(Left(Unit(Sub(m.pe, m.centre))), m.dir);
    } else {
        m.t0 = m.t1 = Unit(Sub(m.pe, m.ps));
    }
    m.o0 = Add(m.ps, Mul(Left(m.t0), side_ * radius_));
    m.o1 = Add(m.pe, Mul(Left(m.t1), side_ * radius_));
    m.entry = false;
}

CutterComp::P2 CutterComp::StartTangent(const Move& m) const {
    return m.t0;
}

CutterComp::P2 CutterComp::EndTangent(const Move& m) const {
    return m.t1;
}

CutterComp::P2 CutterComp::OffsetStart(const Move& m) const {
    return m.o0;
}

CutterComp::P2 CutterComp::OffsetEnd(const Move& m) const {
    return m.o1;
}

CutterComp::Geometry CutterComp::Offset(const Move& m) const {
    Geometry g;
    g.arc = m.arc;
    if (m.arc) {
        g.c = m.centre;
        g.r = m.radius - side_ * m.dir * radius_;
    } else {
        g.p = OffsetStart(m);
        g.t = StartTangent(m);
    }
    return g;
}

namespace {

// The points where two offset curves meet (none, one or two).
int Intersect(bool arcA, V pa, V ta, V ca, double ra, bool arcB, V pb, V tb, V cb, double rb, V out[2]) {
    if (!arcA && !arcB) {
        const double c = Cr(ta, tb);
        if (std::fabs(c) < 1e-12)
            return 0;
        const double a = Cr(Sub(pb, pa), tb) / c;
        out[0] = Add(pa, Mul(ta, a));
        return 1;
    }
    if (arcA && arcB) {
        const V d = Sub(cb, ca);
        const double l = Len(d);
        if (l < 1e-12 || l > ra + rb + 1e-9 || l < std::fabs(ra - rb) - 1e-9)
            return 0;
        const double a = (ra * ra - rb * rb + l * l) / (2 * l);
        const double h = std::sqrt(std::max(0.0, ra * ra - a * a));
        const V u = Mul(d, 1 / l), m = Add(ca, Mul(u, a));
        out[0] = Add(m, Mul(Left(u), h));
        out[1] = Sub(m, Mul(Left(u), h));
        return h > 1e-12 ? 2 : 1;
    }
    // a line and a circle
    const V p = arcA ? pb : pa, t = arcA ? tb : ta, c = arcA ? ca : cb;
    const double r = arcA ? ra : rb;
    const V w = Sub(p, c);
    const double b = Dot(t, w), q = Dot(w, w) - r * r, disc = b * b - q;
    if (disc < -1e-9)
        return 0;
    const double s = std::sqrt(std::max(0.0, disc));
    out[0] = Add(p, Mul(t, -b - s));
    out[1] = Add(p, Mul(t, -b + s));
    return s > 1e-12 ? 2 : 1;
}

// The angle swept from a to b around c in direction dir, in [0, 2 pi).
double Sweep(V c, V a, V b, int dir) {
    double s = std::atan2(Cr(Sub(a, c), Sub(b, c)), Dot(Sub(a, c), Sub(b, c))) * dir;
    if (s < 0)
        s += 2 * kPi;
    return s;
}

// Whether x lies on the offset move from a to b (a circle around c with radius r
// and direction dir, or a line along t). An arc whose ends meet is a whole circle.
bool OnMove(bool arc, V a, V b, V t, V c, double r, int dir, V x) {
    if (!arc) {
        const double s = Dot(Sub(x, a), t), len = Dot(Sub(b, a), t);
        return s >= -kOnCurveTol && s <= len + kOnCurveTol;
    }
    if (Len(Sub(a, b)) < kOnCurveTol)
        return true;
    const double tolAngle = kOnCurveTol / std::max(r, 1e-9);
    double at = Sweep(c, a, x, dir);
    if (at > 2 * kPi - tolAngle)
        at = 0;
    return at <= Sweep(c, a, b, dir) + tolAngle;
}

} // namespace

// ---- the queue -----------------------------------------------------------------

bool CutterComp::Takes(int32_t code, const int32_t* args, int argc) {
    if (emitting_ || (!on_ && !waiting_) || canon_.restart.preludeActive)
        return false;
    const bool isMove = canon_.movePending &&
                        (code == zccanon::LinearFeed || code == zccanon::Rapid || code == zccanon::ArcFeed);
    if (code == zccanon::ProgramEnd) {
        if (waiting_) {
            // no exit move: the program ends where the compensated path left the tool
            FlushAll();
            std::copy(out_, out_ + kAxes, params_.pos);
        }
        return false;
    }
    auto command = [&](const Move* patch) {
        Entry e;
        e.code = code;
        e.argc = std::min(argc, 16);
        std::copy(args, args + e.argc, e.args);
        e.line = calls_.mainLine;
        if (patch) {
            e.patch = true;
            e.move = *patch;
        }
        Push(std::move(e));
        return true;
    };
    if (!isMove) // nothing waits before the first move in the plane
        return waiting_ ? command(nullptr) : false;
    Move& m = Next();
    MakeMove(m, code, args);
    const bool inPlane = m.arc || std::fabs(m.pe.x - m.ps.x) > 1e-9 || std::fabs(m.pe.y - m.ps.y) > 1e-9;
    if (!inPlane)
        return waiting_ ? command(&m) : false;
    canon_.movePending = false;
    if (!on_) {
        // the exit: from the last offset point straight to the programmed end
        if (m.arc)
            throw CompileError{ZC_ERR_IN_TOOL_RADIUS_COMP};
        FlushAll();
        EmitRaw(code, args, argc, m.line, m.end, undo_.size());
        return true;
    }
    if (m.arc && m.radius - side_ * m.dir * radius_ <= kOnCurveTol)
        throw CompileError{ZC_ERR_TOOL_RADIUS_NOT_LESS_THAN_ARC};
    if (!waiting_) {
        // the entry: straight, and for NIST longer than the radius
        if (m.arc)
            throw CompileError{ZC_ERR_IN_TOOL_RADIUS_COMP};
        if (method_ == kNist && Len(Sub(m.pe, m.ps)) <= radius_)
            throw CompileError{ZC_ERR_CUTTER_COMP_ENTRY_TOO_SHORT};
        m.entry = true;
        std::copy(m.start, m.start + kAxes, out_);
        boardFeed_ = canon_.emittedFeed;
        boardFeedSent_ = canon_.feedEverEmitted;
        StartWaiting(m.ps);
        return true;
    }
    Arrive();
    return true;
}

void CutterComp::Push(Entry&& e) {
    if (queue_.size() + 1 >= kMaxWaiting) // the waiting move counts
        throw CompileError{ZC_ERR_CUTTER_COMP_QUEUE_FULL};
    e.undoMark = undo_.size();
    if (e.isMove)
        ++moves_;
    queue_.push_back(std::move(e));
}

void CutterComp::StartWaiting(const P2& cs) {
    cur_ ^= 1;
    Wait().cs = cs;
    waiting_ = true;
    moves_ = 1;
    // nothing older waits: the log starts over
    undo_.clear();
    waitMark_ = 0;
    if ((setup_.forcedLast >= 0 || canon_.restart.restarting) && !logging_) {
        logging_ = true;
        params_.undo = &undo_;
    }
}

void CutterComp::StopLog() {
    logging_ = false;
    params_.undo = nullptr;
    undo_.clear();
}

CutterComp::P2 CutterComp::NistTangent(const Move& m) const {
    const V s = m.ps, e = m.pe, se = Sub(e, s);
    const double d = Len(se);
    const double alpha = std::asin(std::min(1.0, radius_ / d)) * side_;
    const V u = Mul(se, 1 / d);
    const V t = {u.x * std::cos(alpha) - u.y * std::sin(alpha),
                 u.x * std::sin(alpha) + u.y * std::cos(alpha)};
    const V p = Add(s, Mul(t, std::sqrt(std::max(0.0, d * d - radius_ * radius_))));
    return {p.x, p.y};
}

// Where the waiting move ends when no compensated move follows it.
CutterComp::P2 CutterComp::OwnEnd(const Move& w) const {
    if (w.entry && method_ == kNist)
        return NistTangent(w);
    return OffsetEnd(w);
}

void CutterComp::FlushAll() {
    if (!waiting_)
        return;
    if (moves_ > 1)
        throw CompileError{ZC_ERR_CUTTER_GOUGING};
    Finish(OwnEnd(Wait()));
    StopLog();
}

void CutterComp::Arrive() {
    const Move& w = Wait();
    const Move& n = Next();
    const V P = w.pe;
    const V sn = OffsetStart(n);
    if (moves_ == 1 && !w.entry) {
        // the common case: the moves join without a corner
        const V ew = OffsetEnd(w);
        if (radius_ <= 0 || Len(Sub(ew, sn)) < kPointTol) {
            Finish(ew);
            StartWaiting(ew);
            return;
        }
    }
    const V tN = StartTangent(n);
    const Geometry gn = Offset(n);
    const V en = OffsetEnd(n);
    const Geometry gw = Offset(w);
    const V ew = OwnEnd(w);
    const V tW = w.entry ? Unit(Sub(ew, w.ps)) : EndTangent(w);
    const V cw = w.cs;
    auto onW = [&](V x) { return OnMove(w.arc, cw, ew, tW, w.centre, gw.r, w.dir, x); };
    auto onN = [&](V x) { return OnMove(n.arc, sn, en, tN, n.centre, gn.r, n.dir, x); };
    auto meet = [&](V out[2]) {
        return Intersect(gw.arc, gw.p, gw.t, gw.c, gw.r, gn.arc, gn.p, gn.t, gn.c, gn.r, out);
    };
    if (moves_ > 1) {
        // past a gouge: the first later move whose offset meets the waiting one's
        V x[2];
        const int k = meet(x);
        int best = -1;
        for (int i = 0; i < k; ++i)
            if (onW(x[i]) && onN(x[i]) && (best < 0 || Len(Sub(x[i], ew)) < Len(Sub(x[best], ew))))
                best = i;
        if (best >= 0) {
            Finish({x[best].x, x[best].y});
            StartWaiting({x[best].x, x[best].y});
            return;
        }
        if (static_cast<int>(moves_) - 1 >= threshold_)
            throw CompileError{ZC_ERR_CUTTER_GOUGING};
        Entry e;
        e.isMove = true;
        e.move = n;
        Push(std::move(e));
        return;
    }
    if (w.entry && method_ != kNist) {
        // Easy Lead-In: straight to the offset start of this move
        Finish({sn.x, sn.y});
        StartWaiting({sn.x, sn.y});
        return;
    }
    const double cr = Cr(tW, tN), dt = Dot(tW, tN);
    if (radius_ <= 0 || Len(Sub(ew, sn)) < kPointTol) {
        Finish({ew.x, ew.y});
        StartWaiting({ew.x, ew.y});
        return;
    }
    if (dt < 0 && std::fabs(cr) < 1e-9)
        throw CompileError{ZC_ERR_CUTTER_COMP_ZERO_DEGREE_CORNER};
    const int turn = cr > 0 ? 1 : -1;
    if (w.entry || side_ * cr < 0) {
        // an outside corner (and the NIST entry's tangent point): round it
        Finish({ew.x, ew.y});
        EmitCornerArc({sn.x, sn.y}, {P.x, P.y}, turn, n);
        StartWaiting({sn.x, sn.y});
        return;
    }
    // an inside corner: both offset moves end where they meet
    V x[2];
    const int k = meet(x);
    if (k == 0)
        throw CompileError{ZC_ERR_CONCAVE_CORNER};
    int best = -1;
    bool offN = false;
    for (int i = 0; i < k; ++i) {
        if (!onW(x[i]))
            continue;
        if (!onN(x[i])) {
            offN = true;
            continue;
        }
        if (best < 0 || Len(Sub(x[i], P)) < Len(Sub(x[best], P)))
            best = i;
    }
    if (best < 0) {
        if (offN && method_ == kNormal && threshold_ > 0) {
            Entry e;
            e.isMove = true;
            e.move = n;
            Push(std::move(e));
            return;
        }
        throw CompileError{ZC_ERR_CUTTER_GOUGING};
    }
    Finish({x[best].x, x[best].y});
    StartWaiting({x[best].x, x[best].y});
}

CutterComp::P2 CutterComp::Out(const P2& p) const {
    return {p.x + shift_.x, p.y + shift_.y};
}

void CutterComp::Finish(const P2& end) {
    moves_ = 0;
    waiting_ = false;
    EmitMove(Wait(), waitMark_, end);
    // moves held past a gouge are dropped: their offsets lie inside the tool's path
    for (size_t i = 0; i < queue_.size(); ++i)
        if (!queue_[i].isMove)
            EmitCommand(queue_[i]);
    queue_.clear(); // the storage stays for the next moves
}

void CutterComp::EmitMove(const Move& m, size_t undoMark, const P2& end) {
    const P2 to = Out(end);
    double after[kAxes];
    std::copy(m.end, m.end + kAxes, after);
    after[a1_] = to.x;
    after[a2_] = to.y;
    int32_t a[10];
    for (int i = 0; i < kAxes; ++i)
        a[i] = Milli(after[i]);
    // an arc cut down to nothing would read as a whole circle
    const bool vanished =
        m.arc && Len(Sub(to, {out_[a1_], out_[a2_]})) < kPointTol && Len(Sub(m.pe, m.ps)) >= 1e-9;
    if (m.arc && !vanished) {
        const P2 c = Out(m.centre);
        a[6] = Milli(c.x);
        a[7] = Milli(c.y);
        a[8] = m.dir * m.turns;
        a[9] = plane_;
        EmitRaw(zccanon::ArcFeed, a, 10, m.line, after, undoMark);
        return;
    }
    EmitRaw(m.arc ? zccanon::LinearFeed : m.code, a, 6, m.line, after, undoMark);
}

void CutterComp::EmitCornerArc(const P2& to, const P2& centre, int turnDir, const Move& n) {
    const P2 t = Out(to), c = Out(centre);
    double after[kAxes];
    std::copy(out_, out_ + kAxes, after);
    after[a1_] = t.x;
    after[a2_] = t.y;
    int32_t a[10];
    for (int i = 0; i < kAxes; ++i)
        a[i] = Milli(after[i]);
    a[6] = Milli(c.x);
    a[7] = Milli(c.y);
    a[8] = turnDir;
    a[9] = plane_;
    EmitRaw(zccanon::ArcFeed, a, 10, n.line, after, undo_.size());
}

void CutterComp::EmitCommand(Entry& e) {
    double after[kAxes];
    std::copy(out_, out_ + kAxes, after);
    if (e.patch) {
        // a move off the plane starts and ends where the compensated tool stands
        std::copy(e.move.end, e.move.end + kAxes, after);
        after[a1_] = out_[a1_];
        after[a2_] = out_[a2_];
        e.args[a1_] = Milli(after[a1_]);
        e.args[a2_] = Milli(after[a2_]);
    }
    EmitRaw(e.code, e.args, e.argc, e.line, after, e.undoMark);
}

void CutterComp::EmitRaw(int32_t code, const int32_t* args, int argc, int line, const double after[kAxes],
                         size_t undoMark) {
    // the writer sees where the tool stands before the command (a restart
    // approaches that point) and the line it belongs to
    std::copy(out_, out_ + kAxes, canon_.movePrev);
    canon_.movePending = true;
    std::copy(after, after + kAxes, out_);
    canon_.lineOverride = line;
    emitting_ = true;
    const Restart& rs = canon_.restart;
    const bool preludeNext = rs.restarting && !rs.preludeDone &&
                             (rs.firstKnown ? canon_.nextId >= rs.firstEmit
                                            : rs.lineReached && line >= static_cast<int>(rs.startLine));
    try {
        if (preludeNext)
            EmitFirst(code, args, argc, undoMark);
        else
            canon_.Emit(code, args, argc);
    } catch (const StopCompile&) {
        // a stop point: the files show the state at this command, the tool
        // where the compensated path put it
        emitting_ = false;
        canon_.lineOverride = -1;
        RollBack(undoMark);
        std::copy(out_, out_ + kAxes, params_.pos);
        throw;
    }
    emitting_ = false;
    canon_.lineOverride = -1;
    if (code == zccanon::Feed) {
        boardFeed_ = args[0] / 1000.0;
        boardFeedSent_ = true;
    }
}

// The first command of a restart brings the prelude, which restores the state
// at that command: the parameters and the feed as they stood then, not as the
// interpreter, some lines further, has them now.
void CutterComp::EmitFirst(int32_t code, const int32_t* args, int argc, size_t undoMark) {
    std::vector<Undo> now;
    for (size_t i = undoMark; i < undo_.size(); ++i) {
        const size_t id = static_cast<size_t>(undo_[i].id);
        now.push_back({undo_[i].id, params_.P->value[id], params_.P->flags[id]});
    }
    for (size_t i = undo_.size(); i > undoMark; --i) {
        const Undo& u = undo_[i - 1];
        params_.P->value[static_cast<size_t>(u.id)] = u.value;
        params_.P->flags[static_cast<size_t>(u.id)] = u.flags;
    }
    std::vector<Undo>* log = params_.undo;
    params_.undo = nullptr;
    const double feed = canon_.emittedFeed;
    const bool sent = canon_.feedEverEmitted;
    canon_.emittedFeed = boardFeed_;
    canon_.feedEverEmitted = boardFeedSent_;
    canon_.Emit(code, args, argc);
    canon_.emittedFeed = feed;
    canon_.feedEverEmitted = sent;
    params_.undo = log;
    for (const Undo& u : now) {
        params_.P->value[static_cast<size_t>(u.id)] = u.value;
        params_.P->flags[static_cast<size_t>(u.id)] = u.flags;
    }
}

void CutterComp::RollBack(size_t mark) {
    if (!logging_)
        return;
    params_.undo = nullptr;
    for (size_t i = undo_.size(); i > mark; --i) {
        const Undo& u = undo_[i - 1];
        params_.P->value[static_cast<size_t>(u.id)] = u.value;
        params_.P->flags[static_cast<size_t>(u.id)] = u.flags;
    }
    undo_.resize(mark);
}

// ---- the codes ------------------------------------------------------------------

void CutterComp::CheckBlock(const Block& b) {
    if (!on_ && !waiting_)
        return;
    if (b.modalG[GrPlane] >= 0 && b.modalG[GrPlane] / 10 != plane_)
        throw CompileError{ZC_ERR_IN_TOOL_RADIUS_COMP};
    if (!on_ || b.modalG[GrCutter] == G40)
        return;
    if (b.modalG[GrCutter] >= 0)
        throw CompileError{ZC_ERR_CUTTER_COMP_ALREADY_ON};
    if (b.modalG[GrUnits] >= 0 && b.modalG[GrUnits] / 10 != SafeInt(params_.Pv(zcparams::ModalUnits)))
        throw CompileError{ZC_ERR_CUTTER_COMP_UNITS_CHANGE};
    const int g0 = b.modalG[GrNonModal];
    const bool offsetWords = b.Has('L') && (b.V('L') == 2 || b.V('L') == 20);
    if (g0 == G92 || g0 == G921 || g0 == G922 || g0 == G923 || g0 == G52 || b.modalG[GrWcs] >= 0 ||
        (g0 == G10 && offsetWords))
        throw CompileError{ZC_ERR_CUTTER_COMP_OFFSETS_CHANGE};
    if (b.HasG(G53))
        throw CompileError{ZC_ERR_CUTTER_COMP_G53};
    if (g0 == G28 || g0 == G30)
        throw CompileError{ZC_ERR_CUTTER_COMP_G28_G30};
    if (b.modalG[GrLength] >= 0)
        throw CompileError{ZC_ERR_CUTTER_COMP_TOOL_OFFSET};
    const int given = b.modalG[GrMotion];
    const int motion =
        given >= 0 ? given : SafeInt(std::nearbyint(params_.Pv(zcparams::ModalMotion) * 10), G80);
    if (given >= G382 && given <= G385)
        throw CompileError{ZC_ERR_CUTTER_COMP_PROBE};
    const bool cycle = motion >= G73 && motion <= G89 && motion != G80;
    if (cycle && (given >= 0 || (b.has & kAxisBits)))
        throw CompileError{ZC_ERR_CUTTER_COMP_CANNED_CYCLE};
}

void CutterComp::ModalCode(int g, const Block& b, int plane) {
    if (g == G40) {
        on_ = false;
        params_.Set(zcparams::ModalCutter, 40);
        return;
    }
    if (on_)
        throw CompileError{ZC_ERR_CUTTER_COMP_ALREADY_ON};
    if (waiting_) // the last compensation's exit move has not come yet
        throw CompileError{ZC_ERR_IN_TOOL_RADIUS_COMP};
    if (params_.Pv(kRotationState) == 68.2)
        throw CompileError{ZC_ERR_COMP_ON_CUSTOM_PLANE};
    const bool dynamic = g == G411 || g == G421;
    double radius = 0;
    int orientation = 0;
    if (dynamic) {
        if (!b.Has('D'))
            throw CompileError{ZC_ERR_G41_1_WITHOUT_D};
        if (b.V('D') < 0)
            throw CompileError{ZC_ERR_NEGATIVE_D_WORD};
        radius = b.V('D') * params_.UnitsAfter(b) / 2;
        if (b.Has('L')) {
            const double l = b.V('L');
            if (l != std::nearbyint(l) || l < 0 || l > 9)
                throw CompileError{ZC_ERR_INVALID_TOOL_ORIENTATION};
            orientation = static_cast<int>(l);
            if (orientation >= 1 && orientation <= 8 && plane != 18)
                throw CompileError{ZC_ERR_LATHE_TOOL_NEEDS_G18};
        }
    } else {
        int32_t tool = params_.tools->loadedTool;
        if (b.Has('D')) {
            if (b.V('D') < 0)
                throw CompileError{ZC_ERR_NEGATIVE_D_WORD};
            tool = b.Whole('D', ZC_ERR_D_NOT_AN_INTEGER);
            if (tool > kMaxToolIndex)
                throw CompileError{ZC_ERR_TOOL_RADIUS_INDEX_TOO_BIG};
        }
        const ToolRow* row = tool ? params_.tools->Find(tool) : nullptr;
        if (tool && !row)
            throw CompileError{ZC_ERR_REQUESTED_TOOL_NOT_FOUND};
        radius = row ? std::fabs(row->diameter) / 2 : 0;
    }
    on_ = true;
    side_ = g == G41 || g == G411 ? 1 : -1;
    radius_ = radius;
    plane_ = plane == 18 || plane == 19 ? plane : 17;
    Transforms::PlaneAxes(plane_, a1_, a2_);
    // a lathe tool's controlled point is its imaginary tip: the nose centre
    // plus the radius towards the tip, X and Z by orientation
    // clang-format off
    static constexpr int kTip[10][2] = { // X, Z
        {0, 0}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 0}};
    // clang-format on
    shift_ = {radius * kTip[orientation][1], radius * kTip[orientation][0]}; // G18: Z, X
    params_.Set(zcparams::ModalCutter, g / 10.0);
}

} // namespace zccore
