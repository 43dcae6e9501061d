#pragma once
// The interpreter's shared state: the objects every unit of the compiler reads.

#include "cnccore_params.h"
#include "Compiler.h"
#include "PlannerEngine.h"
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
    int code;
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

// A program file read through a window that slides over it: a huge file never
// sits in memory whole, and any line can be reached again by its offset.
class Source {
public:
    std::string path;
    bool isMain = false;
    bool scanned = false;
    std::unordered_map<long long, std::pair<size_t, int>> oLabels; // o-number -> first line after the label
    std::unordered_map<long long, std::pair<size_t, int>> nLabels; // N number -> its line
    std::unordered_map<std::string, std::pair<size_t, int>> subs;  // SUB name -> first line of the body

    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (f_)
            std::fclose(f_);
    }

    bool Open(const std::string& p) {
        f_ = std::fopen(p.c_str(), "rb");
        if (!f_)
            return false;
        if (::fseeko(f_, 0, SEEK_END) != 0)
            return false;
        off_t size = ::ftello(f_);
        size_ = size > 0 ? static_cast<size_t>(size) : 0;
        path = p;
        return true;
    }

    size_t Size() const { return size_; }

    // The line that starts at pos, without its line break, and the offset of the
    // next line; false at the end. The text stays valid until the next call.
    bool LineAt(size_t pos, const char*& start, const char*& end, size_t& next) {
        if (pos >= size_)
            return false;
        size_t want = kWindow;
        for (;;) {
            if (pos < winStart_ || pos >= winStart_ + winLen_) {
                if (!Load(pos, want))
                    return false;
            }
            const char* b = buf_.data() + (pos - winStart_);
            const size_t avail = winStart_ + winLen_ - pos;
            const char* nl = static_cast<const char*>(std::memchr(b, '\n', avail));
            if (nl || winStart_ + winLen_ >= size_) {
                start = b;
                end = nl ? nl : b + avail;
                next = nl ? pos + static_cast<size_t>(nl - b) + 1 : winStart_ + winLen_;
                if (end > start && end[-1] == '\r')
                    --end;
                return true;
            }
            // the line runs past the window: load it from its start, wider if needed
            if (winStart_ == pos)
                want = winLen_ * 2;
            if (!Load(pos, want))
                return false;
        }
    }

    size_t OffsetOf(const char* q) const { return winStart_ + static_cast<size_t>(q - buf_.data()); }

private:
    static constexpr size_t kWindow = 1u << 20;

    bool Load(size_t pos, size_t len) {
        len = std::min(len, size_ - pos);
        if (buf_.size() < len)
            buf_.resize(len);
        if (::fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0)
            return false;
        const size_t got = std::fread(buf_.data(), 1, len, f_);
        winStart_ = pos;
        winLen_ = got;
        if (got < len) // the file shrank under us: it ends here
            size_ = pos + got;
        return got > 0;
    }

    FILE* f_ = nullptr;
    size_t size_ = 0;
    std::string buf_;
    size_t winStart_ = 0;
    size_t winLen_ = 0;
};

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

// G codes times ten.
enum : int {
    G0 = 0,
    G1 = 10,
    G2 = 20,
    G3 = 30,
    G4 = 40,
    G9 = 90,
    G10 = 100,
    G17 = 170,
    G18 = 180,
    G19 = 190,
    G20 = 200,
    G21 = 210,
    G28 = 280,
    G281 = 281,
    G30 = 300,
    G301 = 301,
    G40 = 400,
    G43 = 430,
    G431 = 431,
    G432 = 432,
    G49 = 490,
    G52 = 520,
    G53 = 530,
    G61 = 610,
    G611 = 611,
    G64 = 640,
    G65 = 650,
    G73 = 730,
    G80 = 800,
    G81 = 810,
    G82 = 820,
    G83 = 830,
    G84 = 840,
    G85 = 850,
    G86 = 860,
    G87 = 870,
    G88 = 880,
    G89 = 890,
    G382 = 382,
    G383 = 383,
    G384 = 384,
    G385 = 385,
    G90 = 900,
    G901 = 901,
    G91 = 910,
    G911 = 911,
    G92 = 920,
    G921 = 921,
    G922 = 922,
    G923 = 923,
    G93 = 930,
    G94 = 940,
    G98 = 980,
    G99 = 990,
    G100 = 1000,
    G101 = 1010,
    G102 = 1020,
    G103 = 1030,
    G104 = 1040
};

enum Group {
    GrNone = -1,
    GrNonModal = 0,
    GrMotion,
    GrPlane,
    GrDistance,
    GrArcDistance,
    GrFeedMode,
    GrUnits,
    GrCutter,
    GrLength,
    GrRetract,
    GrWcs,
    GrPath,
    GrCount
};

inline Group GroupOf(int g) {
    switch (g) {
    case G0:
    case G1:
    case G2:
    case G3:
    case G73:
    case G80:
    case G81:
    case G82:
    case G83:
    case G84:
    case G85:
    case G86:
    case G87:
    case G88:
    case G89:
    case G382:
    case G383:
    case G384:
    case G385:
        return GrMotion;
    case G17:
    case G18:
    case G19:
        return GrPlane;
    case G90:
    case G91:
        return GrDistance;
    case G901:
    case G911:
        return GrArcDistance;
    case G93:
    case G94:
        return GrFeedMode;
    case G20:
    case G21:
        return GrUnits;
    case G40:
        return GrCutter;
    case G43:
    case G431:
    case G432:
    case G49:
        return GrLength;
    case G98:
    case G99:
        return GrRetract;
    case 540:
    case 550:
    case 560:
    case 570:
    case 580:
    case 590:
    case 591:
    case 592:
    case 593:
        return GrWcs;
    case G61:
    case G611:
    case G64:
        return GrPath;
    case G4:
    case G9:
    case G10:
    case G28:
    case G281:
    case G30:
    case G301:
    case G52:
    case G53:
    case G65:
    case G92:
    case G921:
    case G922:
    case G923:
    case G100:
    case G101:
    case G102:
    case G103:
    case G104:
        return GrNonModal;
    default:
        return GrNone;
    }
}

// Letters whose repetition on one line is an error, with its code.
inline int MultipleWordError(int letter) {
    switch (letter + 'A') {
    case 'A':
        return 102;
    case 'B':
        return 103;
    case 'C':
        return 104;
    case 'D':
        return 105;
    case 'F':
        return 106;
    case 'H':
        return 107;
    case 'I':
        return 108;
    case 'J':
        return 109;
    case 'K':
        return 110;
    case 'L':
        return 111;
    case 'P':
        return 112;
    case 'Q':
        return 113;
    case 'R':
        return 114;
    case 'S':
        return 115;
    case 'T':
        return 116;
    case 'X':
        return 117;
    case 'Y':
        return 118;
    case 'Z':
        return 119;
    case 'U':
        return 267;
    case 'V':
        return 268;
    case 'W':
        return 269;
    case 'E':
        return 271;
    default:
        return 233;
    }
}

// Local parameter number of a macro argument letter, 0 for none.
inline int ArgNumber(char letter) {
    switch (letter) {
    case 'A':
        return 1;
    case 'B':
        return 2;
    case 'C':
        return 3;
    case 'I':
        return 4;
    case 'J':
        return 5;
    case 'K':
        return 6;
    case 'D':
        return 7;
    case 'E':
        return 8;
    case 'F':
        return 9;
    case 'H':
        return 11;
    case 'M':
        return 13;
    case 'Q':
        return 17;
    case 'R':
        return 18;
    case 'S':
        return 19;
    case 'T':
        return 20;
    case 'U':
        return 21;
    case 'V':
        return 22;
    case 'W':
        return 23;
    case 'X':
        return 24;
    case 'Y':
        return 25;
    case 'Z':
        return 26;
    default:
        return 0;
    }
}

constexpr uint32_t Bit(char c) {
    return 1u << (c - 'A');
}
constexpr uint32_t kAxisBits = Bit('X') | Bit('Y') | Bit('Z') | Bit('A') | Bit('B') | Bit('C');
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

struct Compiler::Impl {
    Compiler& c;
    explicit Impl(Compiler& owner) : c(owner) {}

    // set-up
    bool blockDelete = false;
    uint32_t mask = 63;
    double arcTol = 0.005;
    long long loopThreshold = 0;
    int forcedLast = -1;
    int blockSize = 94;
    int outputs = 128, analogOutputs = 16;
    int inputs = 128, analogInputs = 16;

    // run-time data, restarts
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
    bool movePending = false; // the command being emitted is a move from movePrev
    double movePrev[kAxes] = {};
    bool closeBlock = false;
    size_t lastCmdAt = 0;
    std::unordered_map<int32_t, const RuntimeAnswer*> answerById;
    bool restartExpectedSet = false;
    double restartExpected[kAxes] = {};
    std::vector<std::string> msgTable, mediaTable;
    std::unordered_map<std::string, int32_t> msgIds, mediaIds;
    size_t textBytes = 0;

    // state
    std::vector<int32_t>* buf = nullptr;
    ParamTable* P = nullptr;
    ToolTable* tools = nullptr;
    int32_t nextId = 1;
    int mainLine = 0;
    double pos[kAxes] = {}; // machine TCP position (mm / degrees)
    double emittedFeed = -1;
    bool feedEverEmitted = false;
    int32_t emittedOrigin[7] = {};
    bool originEmitted = false;
    bool ended = false;
    bool exactStopPending = false;
    std::vector<std::unique_ptr<Frame>> frames;
    std::unordered_map<std::string, std::unique_ptr<Source>> sources;
    Source* mainSrc = nullptr;
    std::unordered_map<std::string, double> userNames;
    std::string nameBuf;
    Block blk;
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

    // current line
    const char* p = nullptr;
    const char* lineEnd = nullptr;

    double& Pv(int id) { return P->value[static_cast<size_t>(id)]; }
    void Set(int id, double v);
    bool Inch() const { return P->value[5106] == 20.0; }
    double LenFactor() const { return Inch() ? kInch : 1.0; }

    // A whole number from a stored value; fallback for NaN or out of range.
    static int32_t SafeInt(double v, int32_t fallback = 0);

    int Wcs() const;
    double WcsEntry(int axis) const;
    double G92Offset(int axis) const;
    double G52Offset(int axis) const { return P->value[static_cast<size_t>(5201 + axis)]; }
    double TotalOffset(int axis) const { return WcsEntry(axis) + G92Offset(axis) + G52Offset(axis); }

    // Only a position that moved counts as set.
    void SyncPositionParams();

    // A value as the program sees it (space and speed in program units).
    double ReadParam(int id);

    void WriteParam(int id, double v);

    static int32_t ToInt(double v);
    static int32_t Milli(double v) { return ToInt(v * 1000.0); }

    // A runaway program stops before it takes the machine's memory.
    static constexpr size_t kMaxBufferWords = size_t(1) << 28;

    bool Silent() const { return !preludeActive && (!firstKnown || nextId < firstEmit); }

    void Emit(int32_t code, const int32_t* args, int argc);
    void Emit(int32_t code, std::initializer_list<int32_t> args);

    void EmitOrigin(bool force);

    void EmitFeedIfChanged();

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

    void SkipBlanks();

    // Matches a keyword (case-insensitive) not followed by a letter.
    bool Keyword(const char* kw);
    bool PeekKeyword(const char* kw);

    double Number();

    long long WholeNumber();

    static double CheckFinite(double v);

    double Expr() { return LogicExpr(); }

    double LogicExpr();

    double RelExpr();

    double AddExpr();

    double MulExpr();

    double PowExpr();

    double Unary();

    double Bracketed(int missingCode);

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

    CompileError UnknownWord(char L);

    bool HasM(int m) const;
    bool HasG(int g) const;

    static bool IsBuiltinM(int m);

    // M codes that arrive with run-time data requests; refused until then.
    static bool IsDataM(int m) { return m == 66 || m == 67 || m == 109 || m == 120 || m == 166 || m == 167; }

    void ClassifyGCodes();
    int userG = -1;
    std::string userGFile;

    std::string UserGFile(int g);

    void CheckAxisWords();

    int32_t Whole(char L, int notIntCode);

    void ExecuteBlock();

    double inverseFeed = 0;
    std::string userMFile;

    // The units factor of this block (a G20/G21 on the line applies to its words).
    double UnitsAfterBlock() const;

    uint32_t AxisWordMask() const;

    bool InToolChangeMacro() const;
    bool InPalletMacro() const;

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

    void PrepareFeed(const double t[kAxes], int inverseMissing, int zeroFeed);

    void Arc(int motion, double t[kAxes]);

    // Drilling cycles in the XY plane (G17 only).
    void CannedCycle(int motion, double t[kAxes]);
    double cycleR = 0, cycleQ = 0, cycleP = 0, cycleZ = 0;
    int lastCycle = -1;

    static constexpr int kMaxRequests = 100000;

    // Emits a command that asks the board for data. Answers true with the
    // stored answer in out; false when the compile goes on with the values a
    // request has before it ran. Stops the compile (result 100) at the first
    // request without an answer when the program hands the answers back.
    bool DataRequest(int32_t code, const int32_t* args, int argc, int32_t kind, double out[20]);

    int32_t InputIndex(char letter, int count);

    int32_t TextId(const std::string& text, bool media);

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
