#pragma once
// The interpreter's objects. Each unit of the compiler implements the methods
// of one of them; they reach each other through the references they are built
// with, and Compiler::Impl owns them all and wires them together.

#include "cnccore_errors.h"
#include "cnccore_params.h"
#include "CodeTable.h"
#include "Compiler.h"
#include "CutterComp.h"
#include "PlannerEngine.h"
#include "Rtcp.h"
#include "SourceFile.h"
#include "Transforms.h"
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace zccore {

struct CompileError {
    ZcCompileError code;
};
struct CanonError {
    int canonCode;
};
struct StopCompile {};
struct DataStop {}; // result 100: waits for the answer to a data request

constexpr double kInch = 25.4;
constexpr int kMaxCallDepth = 64;

// ASCII only: names must not depend on the process locale.
inline char Up(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
inline char Low(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
inline bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool FileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
inline bool DirExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A whole number from a stored value; fallback for NaN or out of range.
inline int32_t SafeInt(double v, int32_t fallback = 0) {
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return fallback;
    return static_cast<int32_t>(v);
}

// A value in a command word; out of range fails the compile.
inline int32_t ToInt(double v) {
    if (!std::isfinite(v))
        throw CanonError{ZC_CANON_NUMBER_RANGE};
    double r = std::nearbyint(v);
    if (r > 2147483647.0 || r < -2147483648.0)
        throw CanonError{ZC_CANON_NUMBER_RANGE};
    return static_cast<int32_t>(r);
}
inline int32_t Milli(double v) {
    return ToInt(v * 1000.0);
}

struct LoopRec {
    int id;
    size_t offset;
    int line;
    long long iterations;
    size_t ifDepth; // open IF blocks when the loop began
};

enum class FrameKind { Main, Sub, FileMacro };

struct Frame {
    Source* src = nullptr;
    size_t pos = 0;
    int line = 0;
    double ownLocals[34] = {};
    double* locals = ownLocals;
    FrameKind kind = FrameKind::Main;
    int repeat = 1;
    size_t startPos = 0;
    int startLine = 0;
    bool endsProgramAfter = false; // the pallet macro called by M30
    bool isToolChange = false;
    int32_t toolAsked = 0; // the tool an M6 asked of the tool change macro
    bool isPallet = false;
    bool modalMacro = false; // called by G66: each run counts in 5148
    std::vector<LoopRec> loops;
    std::vector<uint8_t> ifs; // block IF: 1 when a branch was taken
};

inline constexpr char kAxisLetters[6] = {'X', 'Y', 'Z', 'A', 'B', 'C'};

// The words and codes of the block being run.
struct Block {
    uint32_t has = 0;
    double v[26];
    int g[12];
    int gn = 0;
    int m[8];
    int mn = 0;
    bool hasPStr = false;
    std::string pstr;
    bool hasAt = false, hasCaret = false; // the polar words @ (radius) and ^ (angle)
    double at = 0, caret = 0;
    int modalG[GrCount];
    bool Has(char c) const { return has & Bit(c); }
    double V(char c) const { return v[c - 'A']; }
    void Reset() {
        has = 0;
        gn = mn = 0;
        hasPStr = false;
        hasAt = hasCaret = false;
        for (int& x : modalG)
            x = -1;
    }
    bool HasM(int code) const;
    bool HasG(int code) const;
    uint32_t AxisWordMask() const;
    // The word L as a whole number; notIntCode when it has a fraction.
    int32_t Whole(char L, ZcCompileError notIntCode) const;
    // Fails with the code's error when the block lacks a word the code needs.
    void RequireWords(const CodeInfo* code) const;
    // The words as the locals of a call (#1 = A, ...).
    void FillArgs(double args[34]) const;
};

// The line being read and its words: blanks, comments, keywords and numbers.
struct LineReader {
    const char* p = nullptr;
    const char* lineEnd = nullptr;

    void SkipBlanks();

    // Matches a keyword (case-insensitive) not followed by a letter.
    bool Keyword(const char* kw);
    bool PeekKeyword(const char* kw);

    double Number();

    long long WholeNumber();
};

// What the options and the call fixed before the run.
struct InterpSetup {
    const Options* options = nullptr;
    const std::atomic<bool>* abort = nullptr;
    bool blockDelete = false;
    uint32_t mask = 63;
    double arcTol = 0.005;
    long long loopThreshold = 0;
    int forcedLast = -1;
    int blockSize = 94;
    int outputs = 128, analogOutputs = 16;
    int inputs = 128, analogInputs = 16;
    int32_t initialLoadedTool = 0; // the tool table's spindle before the run

    bool Flag(const char* name) const { return options->Flag(name); }
    double Get(const char* name) const { return options->Get(name); }
    // The abort request ends the compile at the next check (result 2).
    void CheckAbort() const {
        if (abort->load(std::memory_order_relaxed))
            throw 2;
    }
};

struct CallStack;
struct CanonWriter;
struct Restart;
struct RuntimeData;
struct CannedCycles;
struct Motions;
struct BlockExecutor;
struct FlowControl;

// The parameter store: numbered and named parameters, the tool table and the
// machine position.
struct ParamStore {
    ParamTable* P = nullptr;
    ToolTable* tools = nullptr;
    double pos[kAxes] = {}; // machine TCP position (mm / degrees)
    const std::unordered_map<std::string, double>& systemNames;
    std::unordered_map<std::string, double> userNames;
    const Transforms* xf = nullptr; // #5001..#5003 answer the program point under it

    explicit ParamStore(const std::unordered_map<std::string, double>& system) : systemNames(system) {}

    // Numbered parameters: stored values and the program's view of them.
    double& Pv(int id) { return P->value[static_cast<size_t>(id)]; }
    std::vector<CutterComp::Undo>* undo = nullptr; // writes a stop point may take back
    void Set(int id, double v) {
        if (undo)
            undo->push_back({id, P->value[static_cast<size_t>(id)], P->flags[static_cast<size_t>(id)]});
        P->value[static_cast<size_t>(id)] = v;
        P->flags[static_cast<size_t>(id)] |= 1;
    }
    bool Inch() const { return P->value[zcparams::ModalUnits] == 20.0; }
    double LenFactor() const { return Inch() ? kInch : 1.0; }
    // The units factor of a block (a G20/G21 on the line applies to its words).
    double UnitsAfter(const Block& b) const;

    int Wcs() const {
        int k = SafeInt(P->value[zcparams::WorkSystem]);
        return (k >= 1 && k <= 9) ? k : 1;
    }
    double WcsEntry(int axis) const {
        return P->value[static_cast<size_t>(zcparams::CoordSystemIndex(Wcs(), axis + 1))];
    }
    double G92Offset(int axis) const {
        return P->value[zcparams::G92State] != 0.0 ? P->value[static_cast<size_t>(zcparams::G92Offset + axis)]
                                                   : 0.0;
    }
    double G52Offset(int axis) const { return P->value[static_cast<size_t>(zcparams::G52Offset + axis)]; }
    double TotalOffset(int axis) const { return WcsEntry(axis) + G92Offset(axis) + G52Offset(axis); }

    // Only a position that moved counts as set.
    void SyncPositionParams();

    // A value as the program sees it (space and speed in program units);
    // #1..#33 are the locals of the running call.
    double ReadParam(int id, const double* locals);
    void WriteParam(int id, double v, double* locals);

    // Named parameters ("name" lower case, blanks dropped): answers whether it
    // exists and stores its value in out (when given).
    bool LookupName(const std::string& name, const double* locals, double* out) const;
    void WriteName(const std::string& name, double v, double* locals);
};

// Program and macro files, their labels, and the line being read in them.
struct SourceWindow : LineReader {
    const std::string& userMacroFolder;
    const std::string& macroFolder;
    std::unordered_map<std::string, std::unique_ptr<Source>> sources;
    Source* mainSrc = nullptr;

    SourceWindow(const std::string& userFolder, const std::string& folder)
        : userMacroFolder(userFolder), macroFolder(folder) {}

    Source* LoadSource(const std::string& path, bool isMain);
    // The path of a macro file: the user's folder first; empty when neither has it.
    // A name (Windows-1252, as the program writes it) is looked up as UTF-8 first.
    std::string FindMacro(const std::string& name) const;
    std::string FindMacroAsWritten(const std::string& name) const;
    // One pass over a source for its labels.
    void ScanLabels(Source& s);
};

// a call made by a block, started once the block is done
struct PendingCall {
    bool active = false;
    Source* src = nullptr;
    size_t pos = 0;
    int line = 0;
    FrameKind kind = FrameKind::Sub;
    bool newLocals = true;
    int repeat = 1;
    bool isToolChange = false, isPallet = false, endsProgram = false;
    int32_t toolAsked = 0;
    bool modalMacro = false;
    double args[34] = {};
};

// G66: the call that each block with axis words makes after its move, at the
// call level where G66 was given.
struct ModalMacro {
    bool active = false;
    size_t level = 0; // the call depth of the G66 line
    PendingCall call; // the macro and G66's words as its locals
};

// The call stack: the frames of the main program, subprograms and macro files,
// the call a block queues, and where the main program stands.
struct CallStack {
    SourceWindow& source;
    ParamStore& params;
    CanonWriter& canon;
    std::vector<std::unique_ptr<Frame>> frames;
    PendingCall pending;
    int mainLine = 0;
    bool ended = false;

    CallStack(SourceWindow& s, ParamStore& pr, CanonWriter& w) : source(s), params(pr), canon(w) {}

    Frame& Top() { return *frames.back(); }
    double* Locals() { return frames.back()->locals; }

    // Reads the next line of the innermost frame; false at its end.
    bool NextLine();

    void PushFrame(Source* src, size_t at, int line, FrameKind kind, bool newLocals, const double* args,
                   int repeat);
    // Returns from the innermost call (M99, RETURN, end of a macro file).
    void ReturnFromCall();
    void EndProgram(int code);

    void QueueFileCall(const std::string& file, const double args[34], bool toolChange, bool pallet);
    void StartPending();
    // M98 / G65 target: P number (o-label) or P"file".
    void CallLabel(const Block& b, bool newLocals, int repeat);

    // A macro of that kind is running somewhere in the call stack.
    bool InToolChangeMacro() const;
    bool InPalletMacro() const;
};

// Expressions, parameter references and assignments on the line being read.
struct ExprEvaluator {
    LineReader& in;
    ParamStore& params;
    CallStack& calls;
    std::string nameBuf;

    ExprEvaluator(LineReader& r, ParamStore& pr, CallStack& c) : in(r), params(pr), calls(c) {}

    double Expr() { return LogicExpr(); }
    // Nesting of brackets, signs, powers and parameter references: bounded so
    // that a pathological line fails instead of overflowing the stack.
    static constexpr int kMaxExprDepth = 1024;
    int exprDepth = 0;
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) {
            if (++depth > kMaxExprDepth) {
                --depth;
                throw CompileError{ZC_ERR_COMMAND_TOO_LONG};
            }
        }
        ~DepthGuard() { --depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    };

    double LogicExpr();
    double RelExpr();
    double AddExpr();
    double MulExpr();
    double PowExpr();
    double Unary();
    double Bracketed(ZcCompileError missingCode);
    double Primary();
    double Function();

    // Reads "<name>" into nameBuf (lower case, blanks dropped).
    void ReadName();
    int ParamIndex();
    // After '#': a value.
    double ParamValue();
    // '#' at statement level: an assignment.
    void Assignment();
};

// The canonical writer: commands into transfer blocks, and what it last
// emitted.
struct CanonWriter {
    const InterpSetup& setup;
    ParamStore& params;
    const CallStack& calls;
    Restart& restart;
    std::vector<int32_t>* buf = nullptr;
    size_t maxBufferWords = BufferBudgetWords(0); // a runaway program stops here
    int32_t nextId = 1;
    bool movePending = false; // the command being emitted is a move from movePrev
    double movePrev[kAxes] = {};
    bool closeBlock = false;
    size_t lastCmdAt = 0;
    double emittedFeed = -1;
    bool feedEverEmitted = false;
    int32_t emittedOrigin[7] = {};
    bool originEmitted = false;
    bool exactStopPending = false;
    CutterComp* comp = nullptr; // holds commands while compensation looks ahead
    int lineOverride = -1;      // the line of a command the queue lets go

    CanonWriter(const InterpSetup& s, ParamStore& pr, const CallStack& c, Restart& r)
        : setup(s), params(pr), calls(c), restart(r) {}

    // Commands before a restart point are compiled for their state only.
    bool Silent() const;
    // The id the next command carries.
    int32_t NextCommandId() const;

    void Emit(int32_t code, const int32_t* args, int argc);
    void Emit(int32_t code, std::initializer_list<int32_t> args);

    void EmitOrigin(bool force);
    void EmitFeedIfChanged();
    // FEED with f (mm/min, or inverse minutes under G93) when it differs from the last one.
    void EmitFeed(double f);
    void EmitToolOffsetMode(int mode);

    // Before a move's command: a pending exact stop, and the move's start
    // (params.pos) kept in movePrev.
    void StartMove();
    void EmitMove(int32_t code, const double target[kAxes]);
};

// Run-time data requests and the texts of user windows.
struct RuntimeData {
    const InterpSetup& setup;
    CanonWriter& canon;
    const CallStack& calls;
    bool externalData = false;
    bool autoremove = false;
    std::unordered_map<int32_t, const RuntimeAnswer*> answerById;
    std::vector<std::string> msgTable, mediaTable;
    std::unordered_map<std::string, int32_t> msgIds, mediaIds;
    size_t textBytes = 0;
    // what the compiler publishes afterwards
    int requests = 0;
    bool requestPending = false;
    DataRequestInfo request;
    bool userErrorSet = false;
    std::string userError;

    RuntimeData(const InterpSetup& s, CanonWriter& w, const CallStack& c) : setup(s), canon(w), calls(c) {}

    static constexpr int kMaxRequests = 100000;

    // Emits a command that asks the board for data. Answers true with the
    // stored answer in out; false when the compile goes on with the values a
    // request has before it ran. Stops the compile (result 100) at the first
    // request without an answer when the program hands the answers back.
    bool DataRequest(int32_t code, const int32_t* args, int argc, int32_t kind, double out[20]);

    // The id of a user text, added to its table on first use.
    int32_t TextId(const std::string& text, bool media);
};

// Restarts: the silent part up to the restart point, the prelude and the
// restart move.
struct Restart {
    const InterpSetup& setup;
    ParamStore& params;
    SourceWindow& source;
    const CallStack& calls;
    CanonWriter& canon;
    FlowControl& flow;
    bool firstKnown = true;   // false until the start line is reached
    bool lineReached = false; // reached while compensation held commands of earlier lines
    int32_t firstEmit = 1;    // commands with a lower id are compiled silently
    uint32_t startLine = 0;
    bool restarting = false; // a forced first id or a start line
    bool checkLoadedTool = false;
    bool preludeActive = false;
    bool preludeDone = false;
    int32_t preludeId = 0;
    int32_t firstId = 0; // the first command emitted (0: none yet)
    bool restartExpectedSet = false;
    double restartExpected[kAxes] = {};

    Restart(const InterpSetup& s, ParamStore& pr, SourceWindow& src, const CallStack& c, CanonWriter& w,
            FlowControl& f)
        : setup(s), params(pr), source(src), calls(c), canon(w), flow(f) {}

    // Before the first emitted command of a restarted compile: the state the
    // silent part left, then the approach to where that command starts. Every
    // command here carries the id of that command.
    void Prelude(int32_t id);

    // From where the machine stands (5081.., only when the program gave it) to
    // the expected point, as the restart options say.
    void RestartMove(const double expect[kAxes]);
    void StopPosition(double expect[kAxes]) const;
    double ApproachFeed(const double from[kAxes], const double to[kAxes], double feed) const;

    // A start line: silent until the first line at or after it in the main
    // program, which must not lie inside a subprogram or a block statement.
    void CheckStartLine(const Frame& f, int lineNo);
};

// What the objects that run a block's codes share: the block, the parameter
// store and the canonical writer, with shorthands for the calls they make most.
struct BlockContext {
    const InterpSetup& setup;
    ParamStore& params;
    CanonWriter& canon;
    Block& blk;

    BlockContext(const InterpSetup& s, ParamStore& pr, CanonWriter& w, Block& b)
        : setup(s), params(pr), canon(w), blk(b) {}

    double& Pv(int id) { return params.Pv(id); }
    void Set(int id, double v) { params.Set(id, v); }
    void Emit(int32_t code, const int32_t* args, int argc) { canon.Emit(code, args, argc); }
    void Emit(int32_t code, std::initializer_list<int32_t> args) { canon.Emit(code, args); }
    bool HasM(int m) const { return blk.HasM(m); }
    bool HasG(int g) const { return blk.HasG(g); }
    int32_t Whole(char L, ZcCompileError notIntCode) const { return blk.Whole(L, notIntCode); }
    // The units factor of this block (a G20/G21 on the line applies to its words).
    double UnitsAfterBlock() const { return params.UnitsAfter(blk); }
};

// The drilling cycles and the words they keep from one block to the next.
struct CannedCycles : BlockContext {
    Transforms& xf;
    double cycleR = 0, cycleQ = 0, cycleP = 0, cycleZ = 0;
    double cycleI = 0, cycleJ = 0, cycleK = 0; // back boring's offset and top
    int lastCycle = -1;
    bool cycleChain = false; // canned cycles since the last other motion mode
    double chainZ = 0;       // Z before the first of them

    CannedCycles(const InterpSetup& s, ParamStore& pr, CanonWriter& w, Block& b, Transforms& x)
        : BlockContext(s, pr, w, b), xf(x) {}

    // Drilling cycles in the XY plane (G17 only) to the target t.
    void Run(int motion, const double t[kAxes]);
    // G87 at the hole m (at the clearance height): out by off, down, cut up to top.
    void BackBore(double m[kAxes], const double off[2], double rPlane, double bottom, double top,
                  double clear);
};

// The moves of a block: straight moves, arcs, probe moves and the return home;
// the targets the axis words give.
struct Motions : BlockContext {
    RuntimeData& runtime;
    CannedCycles& cycles;
    Transforms& xf;
    double inverseFeed = 0; // the F word under G93
    bool wrapped[3] = {};   // A, B, C go the short way round
    Rtcp rtcp;              // tool-centre control: tip targets into joint moves

    Motions(const InterpSetup& s, ParamStore& pr, CanonWriter& w, Block& b, RuntimeData& rd, CannedCycles& cy)
        : BlockContext(s, pr, w, b), runtime(rd), cycles(cy), xf(cy.xf), rtcp(s, pr, w) {}

    // Target of the axis words in machine coordinates.
    void Target(double t[kAxes], bool machine);
    void GoHome(int g);
    void CheckIndexers(int motion);
    void Motion(int motion);
    // emit false: the checks only (tool-centre control emits its own feeds).
    void PrepareFeed(ZcCompileError inverseMissing, ZcCompileError zeroFeed, bool emit = true);
    // A motion under tool-centre control; false when it is off.
    bool RtcpMotion(int motion, bool machine, const double t[kAxes]);
    void Arc(int motion, const double t[kAxes]);
    void ProbeMove(int motion, const double t[kAxes]);
    // Wrapped rotary axes from the named parameters, with 5801..5804.
    void ReadWrappedAxes();
    // The target of an absolute word v of a wrapped axis; base maps v to the machine.
    double WrappedTarget(int axis, double v, double base) const;
};

// The block executor: reads a block's words and runs its codes in the order of
// the code table, with the modal settings they change.
struct BlockExecutor : BlockContext {
    SourceWindow& source;
    ExprEvaluator& expr;
    CallStack& calls;
    RuntimeData& runtime;
    Motions& moves;
    CannedCycles& cycles;
    int userG = -1;
    std::string userGFile;
    std::string userMFile;
    ModalMacro modalMacro;

    BlockExecutor(const InterpSetup& s, ParamStore& pr, CanonWriter& w, Block& b, SourceWindow& src,
                  ExprEvaluator& e, CallStack& c, RuntimeData& rd, Motions& mo, CannedCycles& cy)
        : BlockContext(s, pr, w, b), source(src), expr(e), calls(c), runtime(rd), moves(mo), cycles(cy) {}

    void ParseBlock();
    void ClassifyGCodes();
    std::string UserGFile(int g);
    void CheckAxisWords();

    void ExecuteBlock();
    // The block's codes by step, each step run once in the order of Step.
    uint32_t BlockSteps() const;
    void FeedStep();
    void ToolChangeStep();
    void MachineStep();
    void DataMCodes();
    void DwellStep();
    void ModalStep();
    void NonModalStep();
    void MotionStep();
    void StopStep();
    void CallStep();
    void EndStep();
    using StepRun = void (*)(BlockExecutor&);
    static const StepRun kRunStep[kStepCount];
    // The words the block's codes other than its motion take (the code table's
    // takes); those words are theirs, not the motion's.
    uint32_t WordsTakenBesideMotion(bool gOnly) const;
    // Fails when that code and a motion code share the axis words.
    void CheckAxisOwner() const;
    void CheckUnusedWords();

    bool PalletMacro(bool endsProgram);
    void MacroCall();

    // G66 / G67 and the calls of the blocks between them
    void StartModalMacro();
    void EndModalMacro();
    // The motion a block makes inside a G66 region; -1 outside one.
    int ModalMacroMotion(int motionGiven) const;
    void QueueModalMacro();

    // tools, offsets and the machine's own codes
    void ChangeTool(int32_t tool, bool physical);
    void FinishToolChange(int32_t tool, const ToolRow* row, int32_t slot, bool physical);
    void ToolLength(int g);
    void G10Codes();
    void LocalOffset();
    void SetG92();
    void PlcFunction();
    void Homing();

    // inputs and user windows: the codes that ask the board
    int32_t InputIndex(int m, char letter, int count);
    void UserWindow(bool media);
};

// Control flow: the run over the lines, the block statements (IF, WHILE, DO,
// GOTO, SUB, CALL) and the start of a program.
struct FlowControl {
    const InterpSetup& setup;
    SourceWindow& source;
    LineReader& in;
    ExprEvaluator& expr;
    ParamStore& params;
    CallStack& calls;
    CanonWriter& canon;
    Restart& restart;
    Motions& moves;
    BlockExecutor& block;
    long long backJumps = 0;
    bool sawPercent = false;
    bool sawCode = false;

    FlowControl(const InterpSetup& s, SourceWindow& src, ExprEvaluator& e, ParamStore& pr, CallStack& c,
                CanonWriter& w, Restart& r, Motions& mo, BlockExecutor& b)
        : setup(s), source(src), in(src), expr(e), params(pr), calls(c), canon(w), restart(r), moves(mo),
          block(b) {}

    // Statement kind at the start of a line, for skipping.
    enum class Stmt { Other, BlockIf, Elif, Else, End, EndN, While, Sub, EndSub };

    Stmt Classify(int& id);
    // Skips lines up to the END n that closes a loop.
    void SkipToEnd(int id);
    // Skips a false IF branch; answers the statement that stopped it (Elif/Else/End).
    Stmt SkipIfBranch(bool toEndOnly);
    void SkipSubDefinition();
    void CountIteration(LoopRec& l);
    // WHILE [cond] DOn, at the cursor after the keyword.
    void WhileStmt(size_t lineOffset, int lineNo);
    void DoStmt(size_t lineOffset, int lineNo);
    void EndNStmt(int id);
    void BreakStmt();
    void GotoLine(long long n);
    // IF at the cursor after the keyword.
    void IfStmt();
    // Skips false branches until one is taken or the END.
    void FalseBranch();
    // ELIF or ELSE reached while running a taken branch: skip to END.
    void SkipRestOfIf();
    void Statement(size_t lineOffset, int lineNo, bool afterThen);
    void Line();
    void CallStmt();

    // What a program begins with: the state kept between jobs and the first commands.
    void Start();
    // The lines of the program to its end.
    void Run();
    // Runs a macro file to its end from inside the emission of a command; the
    // interrupted block's state is put back afterwards.
    void RunNested(const std::string& file, const double from[kAxes]);
};

// The interpreter: its objects, built in an order where each one's references
// are bound before it is used.
struct Compiler::Impl {
    InterpSetup setup;
    Block blk;
    ParamStore params;
    SourceWindow source;
    CallStack calls;
    ExprEvaluator expr;
    CanonWriter canon;
    RuntimeData runtime;
    Restart restart;
    Transforms xf;
    CannedCycles cycles;
    Motions moves;
    BlockExecutor block;
    FlowControl flow;
    CutterComp comp;

    explicit Impl(Compiler& c);
};

} // namespace zccore
