#pragma once
// The interpreter's shared state: the objects every unit of the compiler reads.

#include "cnccore_errors.h"
#include "cnccore_params.h"
#include "CodeTable.h"
#include "Compiler.h"
#include "PlannerEngine.h"
#include "SourceFile.h"
#include <algorithm>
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
    bool isPallet = false;
    std::vector<LoopRec> loops;
    std::vector<uint8_t> ifs; // block IF: 1 when a branch was taken
};

inline constexpr char kAxisLetters[6] = {'X', 'Y', 'Z', 'A', 'B', 'C'};

struct Block {
    uint32_t has = 0;
    double v[26];
    int g[12];
    int gn = 0;
    int m[8];
    int mn = 0;
    bool hasPStr = false;
    std::string pstr;
    int modalG[GrCount];
    bool Has(char c) const { return has & Bit(c); }
    double V(char c) const { return v[c - 'A']; }
    void Reset() {
        has = 0;
        gn = mn = 0;
        hasPStr = false;
        for (int& x : modalG)
            x = -1;
    }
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

    static double CheckFinite(double v);
};

// What the options and the call fixed before the run.
struct InterpSetup {
    bool blockDelete = false;
    uint32_t mask = 63;
    double arcTol = 0.005;
    long long loopThreshold = 0;
    int forcedLast = -1;
    int blockSize = 94;
    int outputs = 128, analogOutputs = 16;
    int inputs = 128, analogInputs = 16;
};

// Run-time data answers, user texts and the progress of a restart.
struct RestartState {
    bool externalData = false;
    bool autoremove = false;
    bool firstKnown = true; // false until the start line is reached
    int32_t firstEmit = 1;  // commands with a lower id are compiled silently
    uint32_t startLine = 0;
    bool restarting = false; // a forced first id or a start line
    bool checkLoadedTool = false;
    bool preludeActive = false;
    bool preludeDone = false;
    int32_t preludeId = 0;
    std::unordered_map<int32_t, const RuntimeAnswer*> answerById;
    bool restartExpectedSet = false;
    double restartExpected[kAxes] = {};
    std::vector<std::string> msgTable, mediaTable;
    std::unordered_map<std::string, int32_t> msgIds, mediaIds;
    size_t textBytes = 0;

    // The id of a user text, added to its table on first use.
    int32_t TextId(const std::string& text, bool media);
};

// The canonical writer: the buffer and what it last emitted.
struct CanonState {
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
};

// Where the program stands: tables, parameters, position, sources and call
// frames.
struct ProgramState {
    ParamTable* P = nullptr;
    ToolTable* tools = nullptr;
    int mainLine = 0;
    double pos[kAxes] = {}; // machine TCP position (mm / degrees)
    bool ended = false;
    std::vector<std::unique_ptr<Frame>> frames;
    std::unordered_map<std::string, std::unique_ptr<Source>> sources;
    Source* mainSrc = nullptr;
    std::unordered_map<std::string, double> userNames;
    std::string nameBuf;
    Block blk;

    // Numbered parameters: stored values and the program's view of them.
    double& Pv(int id) { return P->value[static_cast<size_t>(id)]; }
    void Set(int id, double v) {
        P->value[static_cast<size_t>(id)] = v;
        P->flags[static_cast<size_t>(id)] |= 1;
    }
    bool Inch() const { return P->value[zcparams::ModalUnits] == 20.0; }
    double LenFactor() const { return Inch() ? kInch : 1.0; }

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

    // A value as the program sees it (space and speed in program units).
    double ReadParam(int id);

    void WriteParam(int id, double v);

    // The block being run: its codes and words.
    bool HasM(int m) const;
    bool HasG(int g) const;
    // The units factor of this block (a G20/G21 on the line applies to its words).
    double UnitsAfterBlock() const;

    uint32_t AxisWordMask() const;

    // A macro of that kind is running somewhere in the call stack.
    bool InToolChangeMacro() const;
    bool InPalletMacro() const;
};

// The interpreter: the state objects above and the methods of the Interp*
// units that work on them.
struct Compiler::Impl : LineReader, InterpSetup, RestartState, CanonState, ProgramState {
    Compiler& c;
    explicit Impl(Compiler& owner) : c(owner) {}

    // a call made by a block, started once the block is done
    struct PendingCall {
        bool active = false;
        Source* src = nullptr;
        size_t pos = 0;
        int line = 0;
        FrameKind kind = FrameKind::Sub;
        bool newLocals = true;
        int repeat = 1;
        bool withArgs = false;
        bool isToolChange = false, isPallet = false, endsProgram = false;
        double args[34] = {};
    } pending;

    bool Silent() const { return !preludeActive && (!firstKnown || nextId < firstEmit); }

    void Emit(int32_t code, const int32_t* args, int argc);
    void Emit(int32_t code, std::initializer_list<int32_t> args);

    void EmitOrigin(bool force);

    void EmitFeedIfChanged();
    // FEED with f (mm/min, or inverse minutes under G93) when it differs from the last one.
    void EmitFeed(double f);

    void EmitMove(int32_t code, const double target[kAxes]);

    Source* LoadSource(const std::string& path, bool isMain);

    std::string FindMacro(const std::string& name);

    // One pass over a source for its labels.
    void ScanLabels(Source& s);

    void PushFrame(Source* src, size_t at, int line, FrameKind kind, bool newLocals, const double* args,
                   int repeat);

    // Returns from the innermost call (M99, RETURN, end of a macro file).
    void ReturnFromCall();

    void EndProgram(int code);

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

    // Looks nameBuf up; answers whether it exists and stores its value.
    bool LookupName(double* out);

    int ParamIndex();

    // After '#': a value.
    double ParamValue();

    // '#' at statement level: an assignment.
    void Assignment();

    // Reads the next line of the innermost frame; false at its end.
    bool NextLine();

    // Statement kind at the start of a line, for skipping.
    enum class Stmt { Other, BlockIf, Elif, Else, End, EndN, While, Sub, EndSub };

    Stmt Classify(int& id);

    // Skips lines up to the END n that closes a loop.
    void SkipToEnd(int id);

    // Skips a false IF branch; answers the statement that stopped it (Elif/Else/End).
    Stmt SkipIfBranch(bool toEndOnly);

    void SkipSubDefinition();

    void CheckAbort();

    void CountIteration(LoopRec& l);

    // WHILE [cond] DOn, at p after the keyword.
    void WhileStmt(size_t lineOffset, int lineNo);

    void DoStmt(size_t lineOffset, int lineNo);

    void EndNStmt(int id);

    void BreakStmt();

    void GotoLine(long long n);
    long long backJumps = 0;

    // IF at p after the keyword.
    void IfStmt();

    // Skips false branches until one is taken or the END.
    void FalseBranch();

    // ELIF or ELSE reached while running a taken branch: skip to END.
    void SkipRestOfIf();

    void Statement(size_t lineOffset, int lineNo, bool afterThen);

    void Line();
    bool sawPercent = false;
    bool sawCode = false;

    void CallStmt();

    void FillArgs(double args[34]);

    void ParseBlock();

    // Fails with the code's error when the block lacks a word the code needs.
    void RequireWords(const CodeInfo* code) const;

    void ClassifyGCodes();
    int userG = -1;
    std::string userGFile;

    std::string UserGFile(int g);

    void CheckAxisWords();

    int32_t Whole(char L, ZcCompileError notIntCode);

    void ExecuteBlock();
    // The block's codes by step, each step run once in the order of Step.
    uint32_t BlockSteps() const;
    void FeedStep();
    void ToolChangeStep();
    void MachineStep();
    void DwellStep();
    void ModalStep();
    void NonModalStep();
    void MotionStep();
    void StopStep();
    void CallStep();
    void EndStep();
    using StepRun = void (Impl::*)();
    static const StepRun kRunStep[kStepCount];
    // The words the block's codes other than its motion take (the code table's
    // takes); those words are theirs, not the motion's.
    uint32_t WordsTakenBesideMotion(bool gOnly) const;
    // Fails when that code and a motion code share the axis words.
    void CheckAxisOwner() const;

    double inverseFeed = 0;
    std::string userMFile;

    bool PalletMacro(bool endsProgram);

    void QueueFileCall(const std::string& file, const double args[34], bool toolChange, bool pallet);

    void StartPending();

    // M98 / G65 target: P number (o-label) or P"file".
    void CallLabel(bool newLocals, int repeat);

    void MacroCall();

    void ChangeTool(int32_t tool, bool physical);

    void FinishToolChange(int32_t tool, const ToolRow* row, int32_t slot, bool physical);

    void EmitToolOffsetMode(int mode);

    void ToolLength(int g);

    void G10Codes();

    void LocalOffset();

    void SetG92();

    void PlcFunction();

    void Homing();

    // Target of the axis words in machine coordinates.
    void Target(double t[kAxes], bool machine);

    void GoHome(int g);

    void CheckIndexers(int motion);

    void Motion(int motion);

    void PrepareFeed(ZcCompileError inverseMissing, ZcCompileError zeroFeed);

    void Arc(int motion, double t[kAxes]);

    // Drilling cycles in the XY plane (G17 only).
    void CannedCycle(int motion, double t[kAxes]);
    double cycleR = 0, cycleQ = 0, cycleP = 0, cycleZ = 0;
    int lastCycle = -1;
    bool cycleChain = false; // canned cycles since the last other motion mode
    double chainZ = 0;       // Z before the first of them

    static constexpr int kMaxRequests = 100000;

    // Emits a command that asks the board for data. Answers true with the
    // stored answer in out; false when the compile goes on with the values a
    // request has before it ran. Stops the compile (result 100) at the first
    // request without an answer when the program hands the answers back.
    bool DataRequest(int32_t code, const int32_t* args, int argc, int32_t kind, double out[20]);

    int32_t InputIndex(int m, char letter, int count);

    void UserWindow(bool media);

    void DataMCodes();

    void ProbeMove(int motion, double t[kAxes]);

    // Before the first emitted command of a restarted compile: the state the
    // silent part left, then the approach to where that command starts. Every
    // command here carries the id of that command.
    void Prelude(int32_t id);

    // From where the machine stands (5081.., only when the program gave it) to
    // the expected point, as the restart options say.
    void RestartMove(const double expect[kAxes]);

    // Runs a macro file to its end from inside the emission of a command; the
    // interrupted block's state is put back afterwards.
    void RunNested(const std::string& file, const double from[kAxes]);

    // A start line: silent until the first line at or after it in the main
    // program, which must not lie inside a subprogram or a block statement.
    void CheckStartLine(const Frame& f, int lineNo);

    void Start();

    void Run();
};

} // namespace zccore
