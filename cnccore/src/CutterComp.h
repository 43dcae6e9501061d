#pragma once
// Cutter radius compensation (G40, G41, G42, G41.1, G42.1): a queue between the
// interpreter and the canonical writer. A move in the active plane waits until
// the next move in the plane is known, because its end depends on the corner
// they make; commands in between wait with it, in program order, and get their
// ids when they leave the queue.

#include "cnccore_errors.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zccore {

struct InterpSetup;
struct ParamStore;
struct CanonWriter;
struct CallStack;
struct Block;

struct CcPoint {
    double x = 0, y = 0;
};

class CutterComp {
public:
    // the method of "cutter_compensation:option"
    enum Method { kNist = 0, kEasyLeadIn = 1, kNormal = 2 };
    static constexpr size_t kMaxWaiting = 1000;
    // tool ids are signed 16-bit values on the board
    static constexpr int32_t kMaxToolIndex = 32767;

    CutterComp(const InterpSetup& s, ParamStore& p, CanonWriter& w, const CallStack& c);

    // Reads the options; once per compile, before the program runs.
    void Configure();

    // A command on its way to the board: true when the queue took it (or
    // emitted it itself), false when the writer emits it as it is.
    bool Takes(int32_t code, const int32_t* args, int argc);

    // A move waits for the next move in the plane.
    bool MoveWaits() const { return waiting_; }

    // The codes of a block that compensation forbids while it is on.
    void CheckBlock(const Block& b);
    // G40, G41, G42, G41.1 or G42.1 of a block.
    void ModalCode(int g, const Block& b, int plane);

    // A parameter write since the waiting move, kept in stop-point and restart
    // compiles so that the state at a held command can be restored.
    struct Undo {
        int id;
        double value;
        uint8_t flags;
    };

private:
    using P2 = CcPoint;
    struct Move {
        int32_t code = 0; // LINEAR, RAPID or ARC
        int line = 0;
        double start[6] = {}, end[6] = {}; // programmed, machine coordinates
        P2 ps, pe;                         // the same in the plane
        bool arc = false;
        P2 centre;
        double radius = 0;
        int dir = 1; // +1 counter-clockwise, -1 clockwise
        int turns = 1;
        bool entry = false;
        P2 t0, t1; // tangents at the start and the end
        P2 o0, o1; // offset start and end
        P2 cs;     // compensated start (known once it waits)
    };
    struct Entry {
        bool isMove = false;
        Move move;
        int32_t code = 0;
        int32_t args[16] = {};
        int argc = 0;
        int line = 0;
        bool patch = false; // a move off the plane: its plane axes follow the tool
        size_t undoMark = 0;
    };
    struct Geometry; // an offset curve

    const InterpSetup& setup_;
    ParamStore& params_;
    CanonWriter& canon_;
    const CallStack& calls_;
    Method method_ = kNormal;
    int threshold_ = 0;
    bool on_ = false; // between G41/G42 and G40
    int side_ = 1;    // +1 left (G41), -1 right (G42)
    double radius_ = 0;
    P2 shift_; // from the nose centre to the controlled point
    int plane_ = 17, a1_ = 0, a2_ = 1;
    bool emitting_ = false;
    // The waiting move and the one arriving take turns in two slots, so that
    // the common case copies no move.
    Move slot_[2];
    int cur_ = 0;
    bool waiting_ = false;
    size_t waitMark_ = 0;
    std::vector<Entry> queue_; // what follows the waiting move
    size_t moves_ = 0;         // the waiting move and those held past a gouge
    double out_[6] = {};       // where the emitted commands leave the tool
    double boardFeed_ = 0;     // the feed the emitted commands left on the board
    bool boardFeedSent_ = false;
    bool logging_ = false;
    std::vector<Undo> undo_;

    P2 Plane(const double p[6]) const { return {p[a1_], p[a2_]}; }
    void MakeMove(Move& m, int32_t code, const int32_t* args) const;
    Geometry Offset(const Move& m) const;
    P2 StartTangent(const Move& m) const;
    P2 EndTangent(const Move& m) const;
    P2 OffsetStart(const Move& m) const;
    P2 OffsetEnd(const Move& m) const;

    P2 NistTangent(const Move& m) const;
    P2 OwnEnd(const Move& w) const;
    P2 Out(const P2& p) const;

    void Push(Entry&& e);
    void Arrive();
    // Ends the waiting move at its own offset end and empties the queue.
    void FlushAll();
    // Emits the waiting move ending at end and the commands after it; moves
    // held past a gouge are dropped.
    void Finish(const P2& end);
    void EmitMove(const Move& m, size_t undoMark, const P2& end);
    void EmitCornerArc(const P2& to, const P2& centre, int turnDir, const Move& n);
    void EmitCommand(Entry& e);
    void EmitRaw(int32_t code, const int32_t* args, int argc, int line, const double after[6],
                 size_t undoMark);
    Move& Wait() { return slot_[cur_]; }
    Move& Next() { return slot_[cur_ ^ 1]; }
    // The arriving move waits now, from its compensated start cs.
    void StartWaiting(const P2& cs);
    void EmitFirst(int32_t code, const int32_t* args, int argc, size_t undoMark);
    void RollBack(size_t mark);
    void StopLog();
};

} // namespace zccore
