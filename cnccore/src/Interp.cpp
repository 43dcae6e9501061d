// The G-code interpreter: lines to canonical commands.
//
// The hot path (a line of G1 X Y Z) parses in place from the file buffer: no
// allocation per line; the buffer grows amortised.

#include "cnccore_params.h"
#include "Compiler.h"
#include "PlannerEngine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace zccore {

namespace {

struct CompileError {
    int code;
};
struct CanonError {
    int canonCode;
};
struct StopCompile {};
// Thrown by DataRequest once the request has been recorded in the compiler. CompileFromFile turns
// it into result 100 and still saves the parameter and tool files, as it does on a normal end.
struct DataStop {}; // result 100: waits for the answer to a data request

// Millimetres per inch. Inch values from the program are scaled by it into the internal millimetre
// values.
constexpr double kInch = 25.4;
// PushFrame counts every frame, the main one included, so at most 63 calls can be nested inside
// the main program.
constexpr int kMaxCallDepth = 64;

// ASCII only: names must not depend on the process locale.
inline char Up(char c) {
    // Shifts by 32 only inside 'a'..'z', so 'g' becomes 'G' and digits or punctuation pass through
    // unchanged.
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

// True only when stat succeeds and the path is a regular file, so a directory of the same name
// does not count as a macro file.
bool FileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool DirExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A program file read through a window that slides over it: a huge file never
// sits in memory whole, and any line can be reached again by its offset.
class Source {
public:
    // Set only by a successful Open. The fail lambda in CompileFromFile reports it as the file of
    // an error raised inside a called file.
    std::string path;
    bool isMain = false;
    // ScanLabels walks a source at most once. Labels are looked up lazily, on the first GOTO, M98
    // or CALL that needs them.
    bool scanned = false;
    // Stores the offset and number of the line after the O label, so a call starts in the body and
    // does not read the label line again.
    std::unordered_map<long long, std::pair<size_t, int>> oLabels; // o-number -> first line after the label
    // Unlike O labels, this stores the labelled line itself, so a GOTO executes that line. With
    // duplicate numbers, the first occurrence is kept.
    std::unordered_map<long long, std::pair<size_t, int>> nLabels; // N number -> its line
    // Keys are lower case, because ScanLabels lowers the name and CallStmt lowers the called name
    // the same way.
    std::unordered_map<std::string, std::pair<size_t, int>> subs;  // SUB name -> first line of the body

    Source() = default;
    // The object owns the FILE handle that the destructor closes, so copying is disabled. Sources
    // live in the sources map behind unique_ptr.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    ~Source() {
        if (f_)
            std::fclose(f_);
    }

    // Leaves the stream at the end after measuring it. Load always seeks before reading, so the
    // position does not matter. A negative ftello result gives size 0, and then LineAt finds no
    // lines.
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
        // An empty file, or any offset at or past the end, yields no line. NextLine treats this as
        // the end of the frame's source.
        if (pos >= size_)
            return false;
        // The first attempt reads a 1 MiB window. Only a line longer than that makes the loop
        // widen the window.
        size_t want = kWindow;
        for (;;) {
            // Lines inside the loaded window are served without I/O. A reload happens only when
            // pos falls outside it, for example after a backward GOTO into an earlier part of a
            // large file.
            if (pos < winStart_ || pos >= winStart_ + winLen_) {
                if (!Load(pos, want))
                    return false;
            }
            const char* b = buf_.data() + (pos - winStart_);
            const size_t avail = winStart_ + winLen_ - pos;
            const char* nl = static_cast<const char*>(std::memchr(b, '\n', avail));
            // A line is complete when a newline is found, or when the window already reaches the
            // end of the file. The last line without a line break is still returned.
            if (nl || winStart_ + winLen_ >= size_) {
                start = b;
                end = nl ? nl : b + avail;
                // At the end of the file, next becomes size_, so the following call returns false.
                next = nl ? pos + static_cast<size_t>(nl - b) + 1 : winStart_ + winLen_;
                // A CRLF line loses its carriage return as well as the newline. "G1 X1\r\n" yields
                // "G1 X1".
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

    // Converts a pointer into the current window back to a file offset. It is valid only until the
    // next LineAt, which is why Line takes the loop-head offset before parsing.
    size_t OffsetOf(const char* q) const { return winStart_ + static_cast<size_t>(q - buf_.data()); }

private:
    static constexpr size_t kWindow = 1u << 20;

    // Clamps the length to what remains of the file. The buffer only grows, so a window widened
    // for one long line keeps its memory for later loads.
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
        // Reading nothing counts as failure, and LineAt then reports the end of the source.
        return got > 0;
    }

    FILE* f_ = nullptr;
    size_t size_ = 0;
    std::string buf_;
    size_t winStart_ = 0;
    size_t winLen_ = 0;
};

// An open WHILE or DO loop. offset is the file offset of the loop head line, which EndNStmt jumps
// back to so that the head runs again.
struct LoopRec {
    int id;
    size_t offset;
    int line;
    // Counts the returns to the head after the first pass. CountIteration compares it with
    // loopThreshold.
    long long iterations;
    size_t ifDepth; // open IF blocks when the loop began
};

// Main is only the bottom frame, and ReturnFromCall refuses to pop it. FileMacro frames set
// parameter 5149 while any of them is on the stack.
enum class FrameKind { Main, Sub, FileMacro };

// One level of the call stack. pos is the offset of the next line to read and line the number of
// the last line read. Frames are owned by Impl::frames and point into sources.
struct Frame {
    Source* src = nullptr;
    size_t pos = 0;
    int line = 0;
    // Local parameters #1..#33 are indexed directly. Slot 0 exists so that argument numbers from
    // ArgNumber can be used as indexes.
    double ownLocals[34] = {};
    // Points at ownLocals, or at the caller's locals for a call without new locals (M98), so
    // writes in the subprogram change the caller's values.
    double* locals = ownLocals;
    FrameKind kind = FrameKind::Main;
    // The remaining number of runs. ReturnFromCall restarts the body from startPos while it stays
    // above zero.
    int repeat = 1;
    size_t startPos = 0;
    int startLine = 0;
    bool endsProgramAfter = false; // the pallet macro called by M30
    bool isToolChange = false;
    bool isPallet = false;
    std::vector<LoopRec> loops;
    // One entry per open block IF of this frame. Loops remember the depth at their start so that
    // leaving a loop can drop IFs opened inside it.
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
    // A code with a decimal keeps its tenths digit: G28.1 is 281 and G38.2 is 382, matching the
    // times-ten values that ParseBlock stores.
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

// The modal groups of a block. Block::modalG holds, per group, the code given on the current line,
// and GrCount sizes that array.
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

// Maps a G code (times ten) to its group. GrNone means the code is not built in, and
// ClassifyGCodes then looks for a g<n>.ngc macro file for it.
Group GroupOf(int g) {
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
    // The work coordinate system codes G54..G59 and G59.1..G59.3 written times ten. ExecuteBlock
    // turns them into the index 1..9 in parameter 5220.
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
    // Codes that act only on their own line. ClassifyGCodes allows one of them per line, with G53
    // as the exception that may join another.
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
int MultipleWordError(int letter) {
    // letter is an index from 0 for 'A', so adding 'A' turns it back into a character. Letters
    // without their own case get code 233.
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
int ArgNumber(char letter) {
    // Maps an argument word to the local parameter it fills in a macro call, for example X to #24
    // and T to #20. G, L, N, O and P map to 0 and are never passed as arguments.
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

// One bit per upper-case letter, with 'A' as bit 0. Block::has uses it, so only upper-case letters
// may be given.
constexpr uint32_t Bit(char c) {
    return 1u << (c - 'A');
}
constexpr uint32_t kAxisBits = Bit('X') | Bit('Y') | Bit('Z') | Bit('A') | Bit('B') | Bit('C');
// The axis order shared by pos, the axis mask bits and the canonical move arguments: X is index
// and bit 0, C is index and bit 5.
const char kAxisLetters[6] = {'X', 'Y', 'Z', 'A', 'B', 'C'};

// The words of one parsed line. v[i] is meaningful only while bit i of has is set; Reset clears
// has but leaves v untouched.
struct Block {
    uint32_t has = 0;
    double v[26];
    // G values are stored times ten. ParseBlock accepts up to 12 G words, but only 5 M words even
    // though the array has room for 8.
    int g[12];
    int gn = 0;
    int m[8];
    int mn = 0;
    bool hasPStr = false;
    std::string pstr;
    // Per group, the code given on this line, or -1. Reset sets every entry to -1 before parsing.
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

} // namespace

// All state of one compile. CompileFromFile builds a fresh Impl for every compile, so nothing here
// survives into the next one except through the compiler's own members.
struct Compiler::Impl {
    Compiler& c;
    explicit Impl(Compiler& owner) : c(owner) {}

    // set-up
    bool blockDelete = false;
    // Axis enable bits in the order X Y Z A B C. CompileFromFile may narrow it to the axes the
    // linked machine enables.
    uint32_t mask = 63;
    // The allowed radius mismatch of an arc, in internal length units.
    double arcTol = 0.005;
    // The limit on loop iterations and backward GOTOs. Zero or less turns the check off.
    long long loopThreshold = 0;
    // Negative disables the limit. Otherwise Emit ends the compile right after writing the command
    // with this id.
    int forcedLast = -1;
    // Words per output block. Emit pads with zeros so that no command straddles two blocks.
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
    // Set only for a start-line restart. Prelude then requires the tool the program has loaded to
    // match the loaded tool of the initial tool table.
    bool checkLoadedTool = false;
    bool preludeActive = false;
    bool preludeDone = false;
    int32_t preludeId = 0;
    bool movePending = false; // the command being emitted is a move from movePrev
    double movePrev[kAxes] = {};
    // Set by DataRequest just before its Emit. That Emit pads the block after the command, so the
    // board's answer point ends its block.
    bool closeBlock = false;
    // Buffer offset of the last command written. DataRequest divides it by blockSize to report the
    // block that holds the request.
    size_t lastCmdAt = 0;
    // Pointers into the compiler's answers_ vector. They stay valid because that vector is not
    // changed while the compile runs.
    std::unordered_map<int32_t, const RuntimeAnswer*> answerById;
    bool restartExpectedSet = false;
    double restartExpected[kAxes] = {};
    std::vector<std::string> msgTable, mediaTable;
    std::unordered_map<std::string, int32_t> msgIds, mediaIds;
    // The total length of all stored texts, checked against kMaxUserTextBytes together with the
    // count of messages and media.
    size_t textBytes = 0;

    // state
    std::vector<int32_t>* buf = nullptr;
    // The working copy of the parameters for this compile. CompileFromFile publishes it only after
    // the run ends.
    ParamTable* P = nullptr;
    ToolTable* tools = nullptr;
    // The id the next command gets. Silent commands still take an id, so ids match those of a full
    // compile of the same program.
    int32_t nextId = 1;
    // The line number last read from the main file. Errors report it, even when the line at fault
    // is inside a called file.
    int mainLine = 0;
    double pos[kAxes] = {}; // machine TCP position (mm / degrees)
    // The last feed sent, as an internal value. The value -1 together with feedEverEmitted false
    // means no feed has been sent yet.
    double emittedFeed = -1;
    bool feedEverEmitted = false;
    // The last Origin arguments: the coordinate system index, then six offsets in thousandths.
    // EmitOrigin compares against it to skip repeats.
    int32_t emittedOrigin[7] = {};
    bool originEmitted = false;
    bool ended = false;
    // Set by G9. The next move, arc or probe emits ExactStop first and clears it, so it applies to
    // one move only.
    bool exactStopPending = false;
    // The call stack: frames[0] is the main program and back() the frame whose lines are being
    // read.
    std::vector<std::unique_ptr<Frame>> frames;
    // Every file opened in this compile, keyed by path, each opened once. Frames and labels refer
    // into these objects, so they are never erased during a compile.
    std::unordered_map<std::string, std::unique_ptr<Source>> sources;
    Source* mainSrc = nullptr;
    // Values set by #<name>=. Keys are lower case with blanks removed, as ReadName produces them.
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
        // False for M98, whose subprogram shares the caller's locals, and true for G65, CALL and
        // file macros, which get their own copies.
        bool newLocals = true;
        int repeat = 1;
        bool withArgs = false;
        bool isToolChange = false, isPallet = false, endsProgram = false;
        // The local parameters of the new frame. PushFrame copies all 34 of them when new locals
        // are used.
        double args[34] = {};
    } pending;

    // current line
    const char* p = nullptr;
    const char* lineEnd = nullptr;

    // ---- parameters ----------------------------------------------------------

    double& Pv(int id) { return P->value[static_cast<size_t>(id)]; }
    // Besides storing the value, sets flag bit 0 to mark the parameter as written.
    // SyncPositionParams and RestartMove rely on that bit.
    void Set(int id, double v) {
        P->value[static_cast<size_t>(id)] = v;
        P->flags[static_cast<size_t>(id)] |= 1;
    }
    // Parameter 5106 holds the number of the active units code, 20 or 21, as ExecuteBlock sets it
    // from G20/G21.
    bool Inch() const { return P->value[5106] == 20.0; }
    double LenFactor() const { return Inch() ? kInch : 1.0; }

    // A whole number from a stored value; fallback for NaN or out of range.
    static int32_t SafeInt(double v, int32_t fallback = 0) {
        if (!(v > -2147483648.0 && v < 2147483647.0))
            return fallback;
        return static_cast<int32_t>(v);
    }

    // Parameter 5220 selects the coordinate system. Any value outside 1..9 falls back to 1, so
    // lookups never index past the nine systems.
    int Wcs() const {
        int k = SafeInt(P->value[5220]);
        return (k >= 1 && k <= 9) ? k : 1;
    }
    double WcsEntry(int axis) const {
        return P->value[static_cast<size_t>(zcparams::CoordSystemIndex(Wcs(), axis + 1))];
    }
    // G92 offsets count only while parameter 5210 is non-zero. G92.2 can therefore suspend them
    // without clearing 5211 and the following parameters.
    double G92Offset(int axis) const {
        return P->value[5210] != 0.0 ? P->value[static_cast<size_t>(5211 + axis)] : 0.0;
    }
    double G52Offset(int axis) const { return P->value[static_cast<size_t>(5201 + axis)]; }
    // Program coordinates plus this sum give machine coordinates. Example: coordinate system X
    // 100, G92 X 5 and G52 X 2 put program X10 at machine X 117.
    double TotalOffset(int axis) const { return WcsEntry(axis) + G92Offset(axis) + G52Offset(axis); }

    // Only a position that moved counts as set.
    void SyncPositionParams() {
        for (int a = 0; a < kAxes; ++a) {
            double v = pos[a] - WcsEntry(a);
            if (v != Pv(5001 + a) || (P->flags[static_cast<size_t>(5001 + a)] & 1))
                Set(5001 + a, v);
        }
    }

    // A value as the program sees it (space and speed in program units).
    double ReadParam(int id) {
        // #1..#33 are the innermost frame's locals, read before any number check. Positions are
        // refreshed on demand instead of after every move.
        if (id >= 1 && id <= 33)
            return frames.back()->locals[id];
        if (!zcparams::IsValidNumber(id))
            throw CompileError{142};
        if (id >= 5001 && id <= 5006)
            SyncPositionParams();
        double v = Pv(id);
        zcparams::Info info{};
        // In G20 a stored length or speed is shown in inches: an internal 25.4 reads as 1.
        if (Inch() && zcparams::Find(id, info) &&
            (info.units == zcparams::Space || info.units == zcparams::Speed))
            v /= kInch;
        return v;
    }

    // The inverse of ReadParam. Locals are written directly. Known parameters reject read-only ids
    // and the live position with 258, and inch values are scaled to millimetres. A valid id that
    // Find does not know is stored as given.
    void WriteParam(int id, double v) {
        if (id >= 1 && id <= 33) {
            frames.back()->locals[id] = v;
            return;
        }
        if (!zcparams::IsValidNumber(id))
            throw CompileError{142};
        zcparams::Info info{};
        if (zcparams::Find(id, info)) {
            if (info.readOnly)
                throw CompileError{258};
            if (Inch() && (info.units == zcparams::Space || info.units == zcparams::Speed))
                v *= kInch;
            if (id >= 5001 && id <= 5006) // the current position is the compiler's own
                throw CompileError{258};
        }
        Set(id, v);
    }

    // ---- output --------------------------------------------------------------

    static int32_t ToInt(double v) {
        // Rounds with nearbyint, which in the default rounding mode sends halves to the even
        // neighbour, so 2.5 gives 2. Infinite, NaN or out-of-range values become CanonError 1.
        if (!std::isfinite(v))
            throw CanonError{1};
        double r = std::nearbyint(v);
        if (r > 2147483647.0 || r < -2147483648.0)
            throw CanonError{1};
        return static_cast<int32_t>(r);
    }
    // Thousandths, the fixed-point form of every length, feed and angle in the output. 12.3456
    // becomes 12346.
    static int32_t Milli(double v) { return ToInt(v * 1000.0); }

    // A runaway program stops before it takes the machine's memory.
    static constexpr size_t kMaxBufferWords = size_t(1) << 28;

    // Before the start line is reached, or while ids are below firstEmit, commands are compiled
    // only for their state. Prelude commands are never silent.
    bool Silent() const { return !preludeActive && (!firstKnown || nextId < firstEmit); }

    // Writes one command: a header with its code and size, its id, the main line, then the
    // arguments. Example with blockSize 94: the buffer holds 90 words and a 9-word command
    // arrives, so 4 zeros pad the block and the command starts at 94.
    void Emit(int32_t code, const int32_t* args, int argc) {
        // closeBlock is taken and cleared before the silent check, so a silent data request does
        // not leave it set for the next command.
        const bool close = closeBlock;
        closeBlock = false;
        if (!preludeActive) {
            if (Silent()) {
                // compiled for its state only; the id still counts
                ++nextId;
                movePending = false;
                return;
            }
            // The first command that is not silent triggers Prelude, whose commands carry this
            // command's id. The command itself follows them.
            if (restarting && !preludeDone) {
                preludeDone = true;
                Prelude(nextId);
            }
        }
        auto& b = *buf;
        // The size is checked before appending, so the buffer can pass the limit by at most one
        // command before error 339.
        if (b.size() > kMaxBufferWords)
            throw CompileError{339};
        const int words = zccanon::kHeaderWords + argc;
        size_t inBlock = b.size() % static_cast<size_t>(blockSize);
        if (inBlock + static_cast<size_t>(words) > static_cast<size_t>(blockSize))
            b.resize(b.size() + (static_cast<size_t>(blockSize) - inBlock), 0);
        const size_t at = b.size();
        lastCmdAt = at;
        b.resize(at + static_cast<size_t>(words));
        int32_t* w = b.data() + at;
        w[0] = static_cast<int32_t>(zccanon::MakeHeader(code, words));
        w[1] = preludeActive ? preludeId : nextId;
        w[2] = mainLine;
        for (int i = 0; i < argc; ++i)
            w[3 + i] = args[i];
        if (close) {
            // the board answers a data request before it reads further: nothing
            // after it may share its block, so a replay keeps this block as it is
            inBlock = b.size() % static_cast<size_t>(blockSize);
            if (inBlock)
                b.resize(b.size() + (static_cast<size_t>(blockSize) - inBlock), 0);
        }
        movePending = false;
        if (preludeActive)
            return;
        const int32_t id = nextId++;
        // Example: with forcedLast 10, command 10 is still written, and then StopCompile ends the
        // compile.
        if (forcedLast >= 0 && id >= forcedLast)
            throw StopCompile{};
    }
    void Emit(int32_t code, std::initializer_list<int32_t> args) {
        Emit(code, args.begin(), static_cast<int>(args.size()));
    }

    // Emits only when the coordinate system index or an offset changed, unless forced. Start and
    // Prelude force it, so each output opens with the full origin.
    void EmitOrigin(bool force) {
        int32_t a[7];
        a[0] = Wcs();
        for (int i = 0; i < kAxes; ++i)
            a[i + 1] = Milli(TotalOffset(i));
        if (!force && originEmitted && std::equal(a, a + 7, emittedOrigin))
            return;
        std::copy(a, a + 7, emittedOrigin);
        originEmitted = true;
        Emit(zccanon::Origin, a, 7);
    }

    // The first call always emits. After that, a feed is emitted only when parameter 5130 differs
    // from the last one sent.
    void EmitFeedIfChanged() {
        double f = Pv(5130);
        if (feedEverEmitted && f == emittedFeed)
            return;
        emittedFeed = f;
        feedEverEmitted = true;
        Emit(zccanon::Feed, {Milli(f)});
    }

    // Converts the target to thousandths. ExactStop from G9 goes first. The state is updated
    // before Emit, because Emit may throw StopCompile and the published position must already
    // include this move.
    void EmitMove(int32_t code, const double target[kAxes]) {
        int32_t a[6];
        for (int i = 0; i < kAxes; ++i)
            a[i] = Milli(target[i]);
        if (exactStopPending) {
            exactStopPending = false;
            Emit(zccanon::ExactStop, nullptr, 0);
        }
        // the state first: a stop point may end the compile inside Emit
        std::copy(pos, pos + kAxes, movePrev);
        movePending = true;
        std::copy(target, target + kAxes, pos);
        Emit(code, a, 6);
    }

    // ---- sources and frames --------------------------------------------------

    Source* LoadSource(const std::string& path, bool isMain) {
        auto it = sources.find(path);
        if (it != sources.end())
            return it->second.get();
        auto s = std::make_unique<Source>();
        if (!s->Open(path))
            return nullptr;
        s->isMain = isMain;
        Source* raw = s.get();
        sources.emplace(path, std::move(s));
        return raw;
    }

    // Looks in the user macro folder first, whose path SetUserMacroDirectory has already given a
    // trailing slash, then in the macros folder. Returns an empty string when neither holds a
    // regular file of that name.
    std::string FindMacro(const std::string& name) {
        if (!c.userMacroFolder_.empty()) {
            std::string p1 = c.userMacroFolder_ + name;
            if (FileExists(p1))
                return p1;
        }
        if (!c.macrosFolder_.empty()) {
            std::string p2 = c.macrosFolder_;
            if (p2.back() != '/')
                p2 += '/';
            p2 += name;
            if (FileExists(p2))
                return p2;
        }
        return {};
    }

    // One pass over a source for its labels.
    void ScanLabels(Source& s) {
        if (s.scanned)
            return;
        s.scanned = true;
        size_t at = 0;
        int line = 0;
        const char* t = nullptr;
        const char* lineStop = nullptr;
        size_t next = 0;
        // Lines are counted from 1 as NextLine counts them. Leading blanks and block-delete
        // slashes are skipped, so "/N10" still defines label 10.
        while (s.LineAt(at, t, lineStop, next)) {
            ++line;
            // indexes relative to the line start
            const size_t end = static_cast<size_t>(lineStop - t);
            size_t q = 0;
            while (q < end && (t[q] == ' ' || t[q] == '\t' || t[q] == '/'))
                ++q;
            if (q < end && (t[q] == 'N' || t[q] == 'n') && q + 1 < end && IsDigit(t[q + 1])) {
                long long n = 0;
                size_t r = q + 1;
                // Digits stop accumulating once n reaches 1e11, so an overly long number keeps
                // only its leading digits instead of overflowing.
                for (; r < end && IsDigit(t[r]); ++r)
                    if (n < 100000000000LL)
                        n = n * 10 + (t[r] - '0');
                s.nLabels.emplace(n, std::make_pair(at, line));
                q = r;
                while (q < end && (t[q] == ' ' || t[q] == '\t'))
                    ++q;
            }
            // An O label may follow an N number on the same line. A SUB name ends at the first
            // character that is not a letter, digit, '_' or '.'.
            if (q < end && (t[q] == 'O' || t[q] == 'o') && q + 1 < end && IsDigit(t[q + 1])) {
                long long n = 0;
                size_t r = q + 1;
                for (; r < end && IsDigit(t[r]); ++r)
                    if (n < 100000000000LL)
                        n = n * 10 + (t[r] - '0');
                s.oLabels.emplace(n, std::make_pair(next, line + 1));
            } else if (end - q > 4 && Up(t[q]) == 'S' && Up(t[q + 1]) == 'U' && Up(t[q + 2]) == 'B' &&
                       (t[q + 3] == ' ' || t[q + 3] == '\t')) {
                size_t r = q + 3;
                while (r < end && (t[r] == ' ' || t[r] == '\t'))
                    ++r;
                std::string name;
                while (r < end && (IsAlpha(t[r]) || IsDigit(t[r]) || t[r] == '_' || t[r] == '.'))
                    name += Low(t[r++]);
                if (!name.empty())
                    s.subs.emplace(name, std::make_pair(next, line + 1));
            }
            at = next;
        }
    }

    // Example of the depth limit: with 64 frames already on the stack, the next call fails with
    // 207. The locals come from the 34 argument values, or are the caller's when newLocals is
    // false.
    void PushFrame(Source* src, size_t at, int line, FrameKind kind, bool newLocals, const double* args,
                   int repeat) {
        if (static_cast<int>(frames.size()) >= kMaxCallDepth)
            throw CompileError{207};
        auto f = std::make_unique<Frame>();
        f->src = src;
        f->pos = f->startPos = at;
        f->line = f->startLine = line;
        f->kind = kind;
        f->repeat = repeat;
        if (newLocals) {
            if (args)
                std::copy(args, args + 34, f->ownLocals);
            f->locals = f->ownLocals;
        } else {
            f->locals = frames.back()->locals;
        }
        frames.push_back(std::move(f));
        // Raises 5149 for a file macro and leaves it as it was for other frames. ReturnFromCall
        // recomputes it from the whole stack.
        P->value[5149] = kind == FrameKind::FileMacro ? 1.0 : P->value[5149];
    }

    // Returns from the innermost call (M99, RETURN, end of a macro file).
    void ReturnFromCall() {
        // A repeated call reruns its body with fresh loop and IF state. An L3 call runs it three
        // times, then pops the frame.
        Frame& f = *frames.back();
        if (f.kind == FrameKind::Main)
            throw CompileError{203};
        if (--f.repeat > 0) {
            f.pos = f.startPos;
            f.line = f.startLine;
            f.loops.clear();
            f.ifs.clear();
            return;
        }
        bool endAfter = f.endsProgramAfter;
        frames.pop_back();
        bool inFile = false;
        // 5149 stays 1 while any file macro is still on the stack, not only when the innermost
        // frame is one.
        for (auto& fr : frames)
            inFile |= fr->kind == FrameKind::FileMacro;
        P->value[5149] = inFile ? 1.0 : 0.0;
        // A pallet macro queued by M30 ends the program only when it returns, so its own moves are
        // emitted first.
        if (endAfter)
            EndProgram(30);
    }

    // Records the end code in 5150 for every code except 0 and 102. It then emits ProgramEnd and
    // unwinds everything with StopCompile, RunNested included.
    void EndProgram(int code) {
        if (code != 0 && code != 102)
            Set(5150, code);
        ended = true;
        Emit(zccanon::ProgramEnd, {code});
        throw StopCompile{};
    }

    // ---- lexing helpers ------------------------------------------------------

    void SkipBlanks() {
        for (;;) {
            while (p < lineEnd && (*p == ' ' || *p == '\t'))
                ++p;
            if (p < lineEnd && *p == '(') {
                const char* q = p + 1;
                while (q < lineEnd && *q != ')') {
                    if (*q == '(')
                        throw CompileError{132};
                    ++q;
                }
                if (q >= lineEnd)
                    throw CompileError{171};
                p = q + 1;
                continue;
            }
            if (p < lineEnd && *p == ';')
                p = lineEnd;
            return;
        }
    }

    // Matches a keyword (case-insensitive) not followed by a letter.
    bool Keyword(const char* kw) {
        // kw must be given in upper case, because only the input is raised with Up. "ENDX" is not
        // END, while "END1" is, since a digit is not a letter.
        const char* q = p;
        for (const char* k = kw; *k; ++k, ++q)
            if (q >= lineEnd || Up(*q) != *k)
                return false;
        if (q < lineEnd && IsAlpha(*q))
            return false;
        p = q;
        return true;
    }
    bool PeekKeyword(const char* kw) {
        const char* save = p;
        bool r = Keyword(kw);
        p = save;
        return r;
    }

    // The sign is handled here because from_chars does not accept a leading '+'. The fixed format
    // reads no exponent: "1e3" yields 1 and leaves "e3" to the caller. "-.5" gives -0.5.
    double Number() {
        const char* start = p;
        bool neg = false;
        if (p < lineEnd && (*p == '+' || *p == '-')) {
            neg = *p == '-';
            ++p;
        }
        double v = 0;
        auto r = std::from_chars(p, lineEnd, v, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr == p) {
            p = start;
            throw CompileError{134};
        }
        p = r.ptr;
        return neg ? -v : v;
    }

    // Digits only, with no sign. Any value above 1e9 fails with 13 as soon as it is reached.
    long long WholeNumber() {
        long long n = 0;
        if (p >= lineEnd || !IsDigit(*p))
            throw CompileError{13};
        while (p < lineEnd && IsDigit(*p)) {
            n = n * 10 + (*p++ - '0');
            if (n > 1000000000LL)
                throw CompileError{13};
        }
        return n;
    }

    // ---- expressions ---------------------------------------------------------

    static double CheckFinite(double v) {
        if (std::isnan(v))
            throw CompileError{14};
        return v;
    }

    // Precedence from lowest: AND/OR/XOR, comparisons, + -, * / MOD, **, then unary signs. All are
    // left-associative except **.
    double Expr() { return LogicExpr(); }

    // Results are 1 or 0, and both operands are always evaluated, so the right side can still
    // raise an error when the left side already decides.
    double LogicExpr() {
        double a = RelExpr();
        for (;;) {
            SkipBlanks();
            if (Keyword("AND")) {
                double b = RelExpr();
                a = (a != 0 && b != 0) ? 1 : 0;
            } else if (Keyword("OR")) {
                double b = RelExpr();
                a = (a != 0 || b != 0) ? 1 : 0;
            } else if (Keyword("XOR")) {
                double b = RelExpr();
                a = ((a != 0) != (b != 0)) ? 1 : 0;
            } else
                return a;
        }
    }

    // Comparisons chain left to right on the previous 0/1 result: "1 LT 2 LT 0" is (1<2)=1, then
    // 1<0, which gives 0.
    double RelExpr() {
        double a = AddExpr();
        for (;;) {
            SkipBlanks();
            if (Keyword("EQ"))
                a = a == AddExpr() ? 1 : 0;
            else if (Keyword("NE"))
                a = a != AddExpr() ? 1 : 0;
            else if (Keyword("GT"))
                a = a > AddExpr() ? 1 : 0;
            else if (Keyword("GE"))
                a = a >= AddExpr() ? 1 : 0;
            else if (Keyword("LT"))
                a = a < AddExpr() ? 1 : 0;
            else if (Keyword("LE"))
                a = a <= AddExpr() ? 1 : 0;
            else
                return a;
        }
    }

    double AddExpr() {
        double a = MulExpr();
        for (;;) {
            SkipBlanks();
            if (p < lineEnd && *p == '+') {
                ++p;
                a += MulExpr();
            } else if (p < lineEnd && *p == '-') {
                ++p;
                a -= MulExpr();
            } else
                return a;
        }
    }

    double MulExpr() {
        double a = PowExpr();
        for (;;) {
            SkipBlanks();
            if (p + 1 < lineEnd && p[0] == '*' && p[1] == '*')
                return a;
            if (p < lineEnd && *p == '*') {
                ++p;
                a *= PowExpr();
            } else if (p < lineEnd && *p == '/') {
                ++p;
                double b = PowExpr();
                if (b == 0)
                    throw CompileError{10};
                a /= b;
            } else if (Keyword("MOD")) {
                double b = PowExpr();
                if (b == 0)
                    throw CompileError{10};
                // The remainder takes the sign of the divisor: -7 MOD 3 is -7 - 3*floor(-2.33) =
                // -7 + 9 = 2.
                a = a - b * std::floor(a / b);
            } else
                return a;
        }
    }

    // Right-recursive, so 2**3**2 is 2**9 = 512. The base comes from Unary, so -2**2 is (-2)**2 =
    // 4. A negative base with a fractional exponent fails with 11.
    double PowExpr() {
        double a = Unary();
        SkipBlanks();
        if (p + 1 < lineEnd && p[0] == '*' && p[1] == '*') {
            p += 2;
            double b = PowExpr();
            if (a < 0 && b != std::floor(b))
                throw CompileError{11};
            a = std::pow(a, b);
            if (!std::isfinite(a))
                throw CompileError{10};
        }
        return a;
    }

    double Unary() {
        SkipBlanks();
        if (p < lineEnd && *p == '-') {
            ++p;
            return -Unary();
        }
        if (p < lineEnd && *p == '+') {
            ++p;
            return Unary();
        }
        return Primary();
    }

    // missingCode lets each caller report its own error for a missing '['. A missing ']' is always
    // 172.
    double Bracketed(int missingCode) {
        SkipBlanks();
        if (p >= lineEnd || *p != '[')
            throw CompileError{missingCode};
        ++p;
        double v = Expr();
        SkipBlanks();
        if (p >= lineEnd || *p != ']')
            throw CompileError{172};
        ++p;
        return v;
    }

    // A value starts with '[', '#', a digit or '.', or a letter for a function. A sign reaches
    // here only through Unary or ParseBlock.
    double Primary() {
        SkipBlanks();
        if (p >= lineEnd)
            throw CompileError{133};
        char ch = *p;
        if (ch == '[')
            return Bracketed(172);
        if (ch == '#')
            return ParamValue();
        if (IsDigit(ch) || ch == '.')
            return Number();
        if (IsAlpha(ch))
            return Function();
        throw CompileError{12};
    }

    // Angles are in degrees both ways: ATAN[1]/[1] gives 45 and COS[60] gives 0.5. FIX floors, so
    // FIX[-1.5] is -2; FUP ceils; ROUND sends halves away from zero.
    double Function() {
        constexpr double kDeg = 3.14159265358979323846 / 180.0;
        if (Keyword("ABS"))
            return std::fabs(Bracketed(97));
        if (Keyword("ACOS")) {
            double v = Bracketed(97);
            if (v < -1 || v > 1)
                throw CompileError{8};
            return std::acos(v) / kDeg;
        }
        if (Keyword("ASIN")) {
            double v = Bracketed(97);
            if (v < -1 || v > 1)
                throw CompileError{9};
            return std::asin(v) / kDeg;
        }
        if (Keyword("ATAN")) {
            double y = Bracketed(96);
            SkipBlanks();
            if (p < lineEnd && *p == '/') {
                ++p;
                double x = Bracketed(96);
                return std::atan2(y, x) / kDeg;
            }
            return std::atan(y) / kDeg;
        }
        if (Keyword("COS"))
            return std::cos(Bracketed(97) * kDeg);
        if (Keyword("SIN"))
            return std::sin(Bracketed(97) * kDeg);
        if (Keyword("TAN"))
            return std::tan(Bracketed(97) * kDeg);
        if (Keyword("EXP"))
            return std::exp(Bracketed(97));
        if (Keyword("FIX"))
            return std::floor(Bracketed(97));
        if (Keyword("FUP"))
            return std::ceil(Bracketed(97));
        if (Keyword("LN")) {
            double v = Bracketed(97);
            if (v <= 0)
                throw CompileError{196};
            return std::log(v);
        }
        if (Keyword("ROUND"))
            return std::round(Bracketed(97));
        if (Keyword("SQRT")) {
            double v = Bracketed(97);
            if (v < 0)
                throw CompileError{121};
            return std::sqrt(v);
        }
        // EXISTS accepts only a named parameter, #<name>, and answers 1 when LookupName finds it,
        // without reading its value.
        if (Keyword("EXISTS")) {
            SkipBlanks();
            if (p >= lineEnd || *p != '[')
                throw CompileError{97};
            ++p;
            SkipBlanks();
            if (p >= lineEnd || *p != '#')
                throw CompileError{246};
            ++p;
            SkipBlanks();
            if (p >= lineEnd || *p != '<')
                throw CompileError{246};
            ReadName();
            bool exists = LookupName(nullptr);
            SkipBlanks();
            if (p >= lineEnd || *p != ']')
                throw CompileError{172};
            ++p;
            return exists ? 1 : 0;
        }
        throw CompileError{188};
    }

    // Reads "<name>" into nameBuf (lower case, blanks dropped).
    void ReadName() {
        // Blanks are dropped and letters lowered, so "<My Var>" and "<myvar>" name the same
        // parameter. More than 255 kept characters give 350.
        ++p; // '<'
        nameBuf.clear();
        while (p < lineEnd && *p != '>') {
            if (*p != ' ' && *p != '\t')
                nameBuf += Low(*p);
            ++p;
            if (nameBuf.size() > 255)
                throw CompileError{350};
        }
        if (p >= lineEnd)
            throw CompileError{328};
        ++p;
        if (nameBuf.empty())
            throw CompileError{246};
    }

    // Looks nameBuf up; answers whether it exists and stores its value.
    bool LookupName(double* out) {
        // Lookup order: _args.<letter>, then system names, then user names. "_args.x" reads local
        // #24 of the current frame, and a letter with no argument number does not exist.
        if (nameBuf.size() == 7 && nameBuf.compare(0, 6, "_args.") == 0) {
            int n = ArgNumber(Up(nameBuf[6]));
            if (!n)
                return false;
            if (out)
                *out = frames.back()->locals[n];
            return true;
        }
        auto it = c.systemNames_.find(nameBuf);
        if (it != c.systemNames_.end()) {
            if (out)
                *out = it->second;
            return true;
        }
        auto u = userNames.find(nameBuf);
        if (u != userNames.end()) {
            if (out)
                *out = u->second;
            return true;
        }
        return false;
    }

    // The index may be any primary, so #5, #[#1+2] and ##1 all work. It must lie within 1e-6 of a
    // whole number in 1..kMaxParam.
    int ParamIndex() {
        double v = Primary();
        double r = std::nearbyint(v);
        if (!(std::fabs(v - r) <= 1e-6))
            throw CompileError{135};
        if (!(r >= 1 && r <= kMaxParam))
            throw CompileError{142};
        return static_cast<int>(r);
    }

    // After '#': a value.
    double ParamValue() {
        ++p; // '#'
        SkipBlanks();
        if (p < lineEnd && *p == '<') {
            ReadName();
            double v = 0;
            if (!LookupName(&v))
                throw CompileError{309};
            return v;
        }
        return ReadParam(ParamIndex());
    }

    // '#' at statement level: an assignment.
    void Assignment() {
        // The right side is evaluated before storing, so "#1=#1+1" uses the old value. System
        // names cannot be assigned (258); any other name is created or replaced in userNames.
        ++p;
        SkipBlanks();
        if (p < lineEnd && *p == '<') {
            ReadName();
            std::string name = nameBuf;
            SkipBlanks();
            if (p >= lineEnd || *p != '=')
                throw CompileError{77};
            ++p;
            double v = Expr();
            if (name.size() == 7 && name.compare(0, 6, "_args.") == 0) {
                int n = ArgNumber(Up(name[6]));
                if (!n)
                    throw CompileError{246};
                frames.back()->locals[n] = v;
                return;
            }
            if (c.systemNames_.count(name))
                throw CompileError{258};
            userNames[name] = v;
            return;
        }
        int id = ParamIndex();
        SkipBlanks();
        if (p >= lineEnd || *p != '=')
            throw CompileError{77};
        ++p;
        WriteParam(id, Expr());
    }

    // ---- control flow --------------------------------------------------------

    // Reads the next line of the innermost frame; false at its end.
    bool NextLine() {
        // mainLine changes only for lines of the main file. An error inside a macro therefore
        // reports the main line of the call, with the macro's own file and line added by fail.
        Frame& f = *frames.back();
        size_t next = 0;
        if (!f.src->LineAt(f.pos, p, lineEnd, next))
            return false;
        f.pos = next;
        ++f.line;
        if (f.src == mainSrc)
            mainLine = f.line;
        return true;
    }

    // Statement kind at the start of a line, for skipping.
    enum class Stmt { Other, BlockIf, Elif, Else, End, EndN, While, Sub, EndSub };

    // Peeks at the statement kind and restores p, so skipping code never consumes a line's text.
    // For "END n" the loop number comes back in id.
    Stmt Classify(int& id) {
        const char* save = p;
        SkipBlanks();
        if (p < lineEnd && *p == '/')
            ++p;
        SkipBlanks();
        if (p < lineEnd && (*p == 'N' || *p == 'n') && p + 1 < lineEnd && IsDigit(p[1])) {
            ++p;
            while (p < lineEnd && IsDigit(*p))
                ++p;
            SkipBlanks();
        }
        Stmt s = Stmt::Other;
        // Only an IF whose THEN ends the line is a block IF. Text inside brackets is stepped over,
        // so THEN inside a condition is not taken as the keyword.
        if (Keyword("IF")) {
            // block form: THEN ends the line
            int depth = 0;
            while (p < lineEnd) {
                if (*p == '[')
                    ++depth;
                else if (*p == ']')
                    --depth;
                else if (depth == 0 && PeekKeyword("THEN")) {
                    Keyword("THEN");
                    SkipBlanks();
                    if (p >= lineEnd)
                        s = Stmt::BlockIf;
                    break;
                }
                ++p;
            }
        } else if (Keyword("ELIF"))
            s = Stmt::Elif;
        else if (Keyword("ELSE"))
            s = Stmt::Else;
        else if (Keyword("ENDSUB"))
            s = Stmt::EndSub;
        else if (PeekKeyword("END") || (p + 3 < lineEnd && Up(p[0]) == 'E' && Up(p[1]) == 'N' &&
                                        Up(p[2]) == 'D' && IsDigit(p[3]))) {
            p += 3;
            SkipBlanks();
            if (p < lineEnd && IsDigit(*p)) {
                id = static_cast<int>(WholeNumber());
                s = Stmt::EndN;
            } else
                s = Stmt::End;
        } else if (Keyword("WHILE"))
            s = Stmt::While;
        else if (Keyword("SUB"))
            s = Stmt::Sub;
        p = save;
        return s;
    }

    // Skips lines up to the END n that closes a loop.
    void SkipToEnd(int id) {
        // Stops at the first END with this number. Lines that fail to classify are skipped, and
        // reaching the end of the source gives 254.
        while (NextLine()) {
            CheckAbort();
            int n = 0;
            try {
                if (Classify(n) == Stmt::EndN && n == id)
                    return;
            } catch (const CompileError&) {
                // a malformed line is skipped
            }
        }
        throw CompileError{254};
    }

    // Skips a false IF branch; answers the statement that stopped it (Elif/Else/End).
    Stmt SkipIfBranch(bool toEndOnly) {
        // depth counts block IFs opened inside the skipped text, so their END lines are not taken
        // as this IF's end. With toEndOnly, ELIF and ELSE at this level are also passed over.
        int depth = 0;
        while (NextLine()) {
            CheckAbort();
            int n = 0;
            Stmt s = Stmt::Other;
            try {
                s = Classify(n);
            } catch (const CompileError&) {
                continue;
            }
            if (s == Stmt::BlockIf)
                ++depth;
            else if (s == Stmt::End) {
                if (depth == 0)
                    return s;
                --depth;
            } else if ((s == Stmt::Elif || s == Stmt::Else) && depth == 0 && !toEndOnly)
                return s;
        }
        throw CompileError{254};
    }

    // A SUB body reached by normal flow is skipped up to the first ENDSUB, without running it.
    // Nested definitions are not tracked.
    void SkipSubDefinition() {
        while (NextLine()) {
            int n = 0;
            try {
                if (Classify(n) == Stmt::EndSub)
                    return;
            } catch (const CompileError&) {
            }
        }
        throw CompileError{254};
    }

    // The abort flag is polled at each line and in every skip loop. The thrown int 2 becomes
    // result 2 in CompileFromFile.
    void CheckAbort() {
        if (c.abort_.load(std::memory_order_relaxed))
            throw 2;
    }

    // A loop's first entry is not counted. With a threshold of 3, the fourth return to the head
    // fails with 256, so the body runs at most threshold + 1 times.
    void CountIteration(LoopRec& l) {
        ++l.iterations;
        if (loopThreshold > 0 && l.iterations > loopThreshold)
            throw CompileError{256};
    }

    // WHILE [cond] DOn, at p after the keyword.
    void WhileStmt(size_t lineOffset, int lineNo) {
        double cond = Bracketed(249);
        SkipBlanks();
        if (!Keyword("DO"))
            throw CompileError{250};
        SkipBlanks();
        int id = static_cast<int>(WholeNumber());
        if (id < 1 || id > 99)
            throw CompileError{251};
        Frame& f = *frames.back();
        // A loop is re-entered when the innermost open loop has this very line as its head, which
        // is how EndNStmt comes back. A new loop may not reuse an id that is still open (252).
        bool again = !f.loops.empty() && f.loops.back().offset == lineOffset;
        if (!again)
            for (const auto& l : f.loops)
                if (l.id == id)
                    throw CompileError{252};
        if (cond != 0) {
            if (again)
                CountIteration(f.loops.back());
            else
                f.loops.push_back({id, lineOffset, lineNo, 0, f.ifs.size()});
            return;
        }
        // On a false condition, IFs opened inside the loop are dropped with the loop, and the body
        // is skipped up to its END n.
        if (again) {
            f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
            f.loops.pop_back();
        }
        SkipToEnd(id);
    }

    // DO without WHILE loops unconditionally. Only BREAK, GOTO or the iteration limit leaves it.
    void DoStmt(size_t lineOffset, int lineNo) {
        SkipBlanks();
        int id = static_cast<int>(WholeNumber());
        if (id < 1 || id > 99)
            throw CompileError{251};
        Frame& f = *frames.back();
        if (!f.loops.empty() && f.loops.back().offset == lineOffset)
            CountIteration(f.loops.back());
        else
            f.loops.push_back({id, lineOffset, lineNo, 0, f.ifs.size()});
    }

    // END n must close the innermost loop. The line number is set one lower because NextLine adds
    // one when it reads the head again.
    void EndNStmt(int id) {
        Frame& f = *frames.back();
        if (f.loops.empty())
            throw CompileError{253};
        if (f.loops.back().id != id)
            throw CompileError{255};
        // back to the loop head, which evaluates again
        f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
        f.pos = f.loops.back().offset;
        f.line = f.loops.back().line - 1;
    }

    // Leaves the innermost loop, whatever its number, and continues after its END n.
    void BreakStmt() {
        Frame& f = *frames.back();
        if (f.loops.empty())
            throw CompileError{253};
        int id = f.loops.back().id;
        f.ifs.resize(std::min(f.ifs.size(), f.loops.back().ifDepth));
        f.loops.pop_back();
        SkipToEnd(id);
    }

    // Searches N labels only in the current frame's source. The target may lie outside every open
    // loop and IF, so both lists are cleared. Backward jumps count against the same threshold as
    // loops.
    void GotoLine(long long n) {
        Frame& f = *frames.back();
        ScanLabels(*f.src);
        auto it = f.src->nLabels.find(n);
        if (it == f.src->nLabels.end())
            throw CompileError{277};
        if (it->second.first < f.pos) {
            // a jump backwards is a loop too
            if (loopThreshold > 0 && ++backJumps > loopThreshold)
                throw CompileError{256};
        }
        f.pos = it->second.first;
        f.line = it->second.second - 1;
        f.loops.clear();
        f.ifs.clear();
    }
    // One counter for the whole compile, shared by all labels, so many different backward jumps
    // add up.
    long long backJumps = 0;

    // IF at p after the keyword.
    void IfStmt() {
        // Three forms: IF [c] GOTO n, IF [c] THEN followed by statements on the same line, and the
        // block IF whose THEN ends the line.
        double cond = Bracketed(273);
        SkipBlanks();
        if (Keyword("GOTO")) {
            SkipBlanks();
            // The GOTO target is parsed even when the condition is false, so a malformed target is
            // still reported. A fractional target is truncated: 12.7 jumps to N12.
            double n = Unary();
            if (cond != 0) {
                if (n < 0)
                    throw CompileError{275};
                // A target beyond 1e12 becomes -1, which is never a label, so it fails with 277
                // instead of overflowing the cast.
                GotoLine(n > 1e12 ? -1 : static_cast<long long>(n));
            }
            return;
        }
        if (!Keyword("THEN"))
            throw CompileError{314};
        SkipBlanks();
        if (p < lineEnd) {
            // one-line form: the rest of the line runs when true
            if (cond != 0)
                Statement(0, 0, true);
            return;
        }
        Frame& f = *frames.back();
        if (cond != 0) {
            f.ifs.push_back(1);
            return;
        }
        f.ifs.push_back(0);
        FalseBranch();
    }

    // Skips false branches until one is taken or the END.
    void FalseBranch() {
        // A false block IF skips branch by branch. ELSE is always taken, an ELIF only when its
        // condition holds, and END closes the IF with nothing run.
        Frame& f = *frames.back();
        for (;;) {
            Stmt s = SkipIfBranch(false);
            if (s == Stmt::End) {
                f.ifs.pop_back();
                return;
            }
            if (s == Stmt::Else) {
                // Marking the IF taken makes a later ELIF or ELSE line run SkipRestOfIf instead of
                // its branch.
                f.ifs.back() = 1;
                return;
            }
            // ELIF: evaluate its condition
            SkipBlanks();
            if (p < lineEnd && *p == '/')
                ++p;
            SkipBlanks();
            if (p < lineEnd && (*p == 'N' || *p == 'n')) {
                ++p;
                while (p < lineEnd && IsDigit(*p))
                    ++p;
                SkipBlanks();
            }
            Keyword("ELIF");
            double cond = Bracketed(273);
            SkipBlanks();
            if (!Keyword("THEN"))
                throw CompileError{225};
            if (cond != 0) {
                f.ifs.back() = 1;
                return;
            }
        }
    }

    // ELIF or ELSE reached while running a taken branch: skip to END.
    void SkipRestOfIf() {
        // Reached by running into ELIF or ELSE, which means a branch was already taken. The rest
        // of the IF is skipped, ignoring any further ELIF and ELSE at this level.
        Frame& f = *frames.back();
        if (f.ifs.empty())
            throw CompileError{253};
        SkipIfBranch(true);
        f.ifs.pop_back();
    }

    // ---- lines ---------------------------------------------------------------

    void Statement(size_t lineOffset, int lineNo, bool afterThen) {
        // Keyword checks run only when the line starts with two letters, so ordinary words such as
        // "G1" or "X5" go straight to ParseBlock.
        SkipBlanks();
        if (p >= lineEnd)
            return;
        if (!afterThen) {
            if (IsAlpha(*p) && p + 1 < lineEnd && IsAlpha(p[1])) {
                if (Keyword("IF"))
                    return IfStmt();
                if (Keyword("WHILE"))
                    return WhileStmt(lineOffset, lineNo);
                if (Keyword("ELIF") || Keyword("ELSE"))
                    return SkipRestOfIf();
                if (Keyword("ENDSUB"))
                    return ReturnFromCall();
                if (Keyword("END")) {
                    SkipBlanks();
                    if (p < lineEnd && IsDigit(*p))
                        return EndNStmt(static_cast<int>(WholeNumber()));
                    // A plain END closes the innermost block IF of this frame. With none open it
                    // fails with 253.
                    Frame& f = *frames.back();
                    if (f.ifs.empty())
                        throw CompileError{253};
                    f.ifs.pop_back();
                    return;
                }
                if (Keyword("DO"))
                    return DoStmt(lineOffset, lineNo);
                if (Keyword("SUB"))
                    return SkipSubDefinition();
            }
            if (Up(*p) == 'E' && p + 3 < lineEnd && Up(p[1]) == 'N' && Up(p[2]) == 'D' && IsDigit(p[3])) {
                p += 3;
                return EndNStmt(static_cast<int>(WholeNumber()));
            }
        }
        if (IsAlpha(*p) && p + 1 < lineEnd && IsAlpha(p[1])) {
            if (Keyword("BREAK"))
                return BreakStmt();
            if (Keyword("GOTO")) {
                double n = Unary();
                if (n < 0)
                    throw CompileError{275};
                return GotoLine(n > 1e12 ? -1 : static_cast<long long>(n));
            }
            if (Keyword("RETURN"))
                return ReturnFromCall();
            if (Keyword("CALL"))
                return CallStmt();
        }
        // Everything else is a block of words. Assignments run while it is parsed, and the rest
        // runs in ExecuteBlock's fixed order.
        ParseBlock();
        ExecuteBlock();
    }

    void Line() {
        // The line offset is taken before parsing, while p still points into the current window,
        // for use as a loop head.
        Frame& f = *frames.back();
        const size_t lineOffset = f.src->OffsetOf(p);
        const int lineNo = f.line;
        if (!firstKnown)
            CheckStartLine(f, lineNo);
        SkipBlanks();
        if (p >= lineEnd)
            return;
        // With block delete on, a line starting with '/' is dropped whole. Otherwise the slash is
        // ignored and the line runs.
        if (*p == '/') {
            if (blockDelete)
                return;
            ++p;
            SkipBlanks();
        }
        // A '%' on the first code line only marks the start. A second '%', or a '%' after code,
        // ends the program as M2-free end code 0.
        if (*p == '%') {
            // the second percent sign ends the program
            if (sawPercent || sawCode)
                EndProgram(0);
            sawPercent = true;
            return;
        }
        if ((*p == 'N' || *p == 'n') && p + 1 < lineEnd && IsDigit(p[1])) {
            ++p;
            // The N number only checks its range (at most 99999). Labels were already collected by
            // ScanLabels.
            long long n = WholeNumber();
            if (n > 99999)
                throw CompileError{98};
            SkipBlanks();
            if (p >= lineEnd)
                return;
        }
        if ((*p == 'O' || *p == 'o') && p + 1 < lineEnd && IsDigit(p[1])) {
            // a label; a subprogram start reached by flow in a call returns
            return;
        }
        sawCode = true;
        Statement(lineOffset, lineNo, false);
    }
    // Kept for the whole compile and not per frame, so a '%' inside a called file after any code
    // also ends the program.
    bool sawPercent = false;
    bool sawCode = false;

    // CALL name, then words that become arguments. The rest of the line is parsed, so its
    // assignments run, but it is not executed; the subprogram starts at once in the current
    // source, or else in the main file.
    void CallStmt() {
        SkipBlanks();
        nameBuf.clear();
        while (p < lineEnd && (IsAlpha(*p) || IsDigit(*p) || *p == '_' || *p == '.'))
            nameBuf += Low(*p++);
        if (nameBuf.empty())
            throw CompileError{202};
        std::string name = nameBuf;
        ParseBlock();
        Frame& f = *frames.back();
        Source* src = f.src;
        ScanLabels(*src);
        auto it = src->subs.find(name);
        if (it == src->subs.end() && src != mainSrc) {
            ScanLabels(*mainSrc);
            it = mainSrc->subs.find(name);
            if (it != mainSrc->subs.end())
                src = mainSrc;
        }
        if (it == src->subs.end())
            throw CompileError{202};
        double args[34] = {};
        FillArgs(args);
        PushFrame(src, it->second.first, it->second.second - 1, FrameKind::Sub, true, args, 1);
    }

    // Each given word with an argument number fills that local and the rest stay zero. "X5 Y-2"
    // sets args[24] to 5 and args[25] to -2.
    void FillArgs(double args[34]) {
        for (int i = 0; i < 26; ++i)
            if (blk.has & (1u << i)) {
                int n = ArgNumber(static_cast<char>('A' + i));
                if (n)
                    args[n] = blk.v[i];
            }
    }

    // ---- blocks --------------------------------------------------------------

    void ParseBlock() {
        // '#' assignments run as they are met, so "#1=5 X#1" gives X5. Every other letter must be
        // followed by a value, a bracket or a parameter.
        Block& b = blk;
        b.Reset();
        for (;;) {
            SkipBlanks();
            if (p >= lineEnd)
                return;
            char ch = *p;
            if (ch == '#') {
                Assignment();
                continue;
            }
            if (!IsAlpha(ch))
                throw CompileError{12};
            char L = Up(ch);
            ++p;
            SkipBlanks();
            // P"text" gives a string argument used by M98, G65, M109 and M120. It counts as a P
            // word, so a numeric P on the same line gives 112.
            if (L == 'P' && p < lineEnd && *p == '"') {
                const char* q = p + 1;
                while (q < lineEnd && *q != '"')
                    ++q;
                if (q >= lineEnd)
                    throw CompileError{320};
                if (b.Has('P') || b.hasPStr)
                    throw CompileError{112};
                b.pstr.assign(p + 1, q);
                b.hasPStr = true;
                p = q + 1;
                continue;
            }
            if (p >= lineEnd)
                throw CompileError{133};
            char n = *p;
            if (!(IsDigit(n) || n == '.' || n == '-' || n == '+' || n == '#' || n == '['))
                throw UnknownWord(L);
            double v;
            // A sign may precede any primary, so "X-#1" and "X-[1+2]" both work. A bare number is
            // read directly by Number.
            if (IsDigit(n) || n == '.' || n == '-' || n == '+') {
                if (n == '-' || n == '+') {
                    ++p;
                    SkipBlanks();
                    v = Primary();
                    if (n == '-')
                        v = -v;
                } else
                    v = Number();
            } else
                v = Primary();
            if (L == 'G') {
                if (v < 0)
                    throw CompileError{124};
                if (!(v < 100000))
                    throw CompileError{84};
                // G values are stored times ten. G38.2 becomes 382, while G0.15 is not a whole
                // tenth and fails with 173.
                double r = std::nearbyint(v * 10);
                if (std::fabs(v * 10 - r) > 1e-6 || b.gn >= 12)
                    throw CompileError{173};
                b.g[b.gn++] = static_cast<int>(r);
            } else if (L == 'M') {
                if (v < 0)
                    throw CompileError{127};
                if (!(v < 1000000))
                    throw CompileError{174};
                double r = std::nearbyint(v);
                if (std::fabs(v - r) > 1e-6)
                    throw CompileError{270};
                if (b.mn >= 5)
                    throw CompileError{163};
                b.m[b.mn++] = static_cast<int>(r);
            } else if (L == 'N' || L == 'O') {
                // a number later on the line is ignored
            } else {
                int i = L - 'A';
                if (b.has & (1u << i))
                    throw CompileError{MultipleWordError(i)};
                b.has |= 1u << i;
                b.v[i] = v;
            }
        }
    }

    // The error for a letter that is not followed by a value. Some letters have their own codes,
    // all others get 12.
    CompileError UnknownWord(char L) {
        switch (L) {
        case 'A':
            return {180};
        case 'C':
            return {181};
        case 'E':
            return {182};
        case 'F':
            return {183};
        case 'L':
            return {184};
        case 'R':
            return {185};
        case 'S':
            return {186};
        case 'T':
            return {187};
        case 'W':
            return {248};
        default:
            return {12};
        }
    }

    bool HasM(int m) const {
        for (int i = 0; i < blk.mn; ++i)
            if (blk.m[i] == m)
                return true;
        return false;
    }
    bool HasG(int g) const {
        for (int i = 0; i < blk.gn; ++i)
            if (blk.g[i] == g)
                return true;
        return false;
    }

    // M codes handled in ExecuteBlock itself. With the data codes below, anything else must exist
    // as an m<n>.ngc macro file.
    static bool IsBuiltinM(int m) {
        switch (m) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 17:
        case 18:
        case 19:
        case 30:
        case 34:
        case 35:
        case 36:
        case 37:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 60:
        case 61:
        case 62:
        case 63:
        case 68:
        case 98:
        case 99:
        case 102:
        case 106:
        case 107:
        case 108:
            return true;
        default:
            return false;
        }
    }

    // M codes that arrive with run-time data requests; refused until then.
    static bool IsDataM(int m) { return m == 66 || m == 67 || m == 109 || m == 120 || m == 166 || m == 167; }

    // Allows one code per modal group and one non-modal code per line, with G53 allowed alongside.
    // An unknown code must have a g<n>.ngc file, and only one such code may appear per line.
    void ClassifyGCodes() {
        Block& b = blk;
        int nonModal = 0;
        for (int i = 0; i < b.gn; ++i) {
            int g = b.g[i];
            Group gr = GroupOf(g);
            if (gr == GrNone) {
                if (g == 434 || g == 437)
                    throw CompileError{373};
                // a user G code
                std::string file = UserGFile(g);
                if (file.empty())
                    throw CompileError{173};
                if (userG >= 0)
                    throw CompileError{168};
                userG = g;
                userGFile = file;
                continue;
            }
            if (gr == GrNonModal) {
                if (g != G53 && ++nonModal > 1)
                    throw CompileError{168};
                if (g != G53)
                    b.modalG[GrNonModal] = g;
                continue;
            }
            if (b.modalG[gr] >= 0)
                throw CompileError{168};
            b.modalG[gr] = g;
        }
    }
    int userG = -1;
    std::string userGFile;

    // The file name uses the decimal form: G12.1 is looked up as "g12.1.ngc" and G150 as
    // "g150.ngc".
    std::string UserGFile(int g) {
        char name[32];
        if (g % 10)
            std::snprintf(name, sizeof name, "g%d.%d.ngc", g / 10, g % 10);
        else
            std::snprintf(name, sizeof name, "g%d.ngc", g / 10);
        return FindMacro(name);
    }

    // An axis word for an axis outside the mask is refused with 209 plus the axis index, from 209
    // for X to 214 for C.
    void CheckAxisWords() {
        for (int a = 0; a < kAxes; ++a)
            if (blk.Has(kAxisLetters[a]) && !(mask & (1u << a)))
                throw CompileError{209 + a};
    }

    // Accepts values within 1e-6 of a whole number and below 2e9 in magnitude. Anything else gets
    // the caller's error code.
    int32_t Whole(char L, int notIntCode) {
        double v = blk.V(L);
        double r = std::nearbyint(v);
        if (std::fabs(v - r) > 1e-6 || !(std::fabs(r) < 2e9))
            throw CompileError{notIntCode};
        return static_cast<int32_t>(r);
    }

    // Runs a parsed line in a fixed order: user macro checks, calls with arguments, feed, speed
    // and tool, tool change, spindle and I/O, dwell, modal codes, non-modal codes and motion, then
    // stops and calls. An F on a G1 line therefore takes effect before the move.
    void ExecuteBlock() {
        Block& b = blk;
        userG = -1;
        ClassifyGCodes();
        CheckAxisWords();
        for (int i = 0; i < b.mn; ++i) {
            int m = b.m[i];
            if (!IsBuiltinM(m) && !IsDataM(m)) {
                char name[32];
                std::snprintf(name, sizeof name, "m%d.ngc", m);
                std::string file = FindMacro(name);
                if (file.empty())
                    throw CompileError{174};
                if (userMFile.size())
                    throw CompileError{169};
                userMFile = file;
            }
        }
        // The guard clears userMFile on every way out, exceptions included, so a failed line does
        // not leave a macro queued for the next one.
        struct Clear {
            Impl& i;
            ~Clear() { i.userMFile.clear(); }
        } clearUser{*this};

        const int g0 = b.modalG[GrNonModal];
        // a call takes the whole line
        if (g0 == G65 && (b.gn > 1 || b.mn > 0))
            throw CompileError{310};
        if (g0 == G65) {
            MacroCall();
            return;
        }
        // With argument passing enabled, the user code's line is a macro call only. Its words
        // become the locals, and any other G or M code on the line is refused.
        bool userArgs = false;
        if (!userMFile.empty() && c.options_.Flag("enable_user_m_codes_arguments"))
            userArgs = true;
        if (userG >= 0 && c.options_.Flag("enable_user_g_codes_arguments"))
            userArgs = true;
        if (userArgs && (b.gn + b.mn > 1))
            throw CompileError{userG >= 0 ? 311 : 312};
        if (userArgs) {
            // the words are the macro's arguments
            double args[34] = {};
            FillArgs(args);
            Source* src = LoadSource(userMFile.empty() ? userGFile : userMFile, false);
            if (!src)
                throw CompileError{170};
            PushFrame(src, 0, 0, FrameKind::FileMacro, true, args, 1);
            return;
        }

        // 1. feed mode, feed, speed, tool
        if (b.modalG[GrFeedMode] >= 0) {
            int g = b.modalG[GrFeedMode];
            // Parameter 5105 holds 93 or 94. FeedMode is emitted only on a change.
            if (Pv(5105) != g / 10.0) {
                Set(5105, g / 10.0);
                Emit(zccanon::FeedMode, {g / 10});
            }
        }
        if (b.Has('F')) {
            double f = b.V('F');
            if (f < 0)
                throw CompileError{123};
            // In inverse time mode, F is kept aside for the moves of this line. Otherwise it is
            // stored in millimetres: G20 F10 stores 254.
            if (Pv(5105) == 93) {
                inverseFeed = f;
            } else {
                Set(5130, f * UnitsAfterBlock());
                EmitFeedIfChanged();
            }
        }
        if (b.Has('S')) {
            double s = b.V('S');
            if (s < 0)
                throw CompileError{130};
            Set(5131, s);
            // A new S is sent on its own only while the spindle runs (5151 is 3 or 4) and no M3,
            // M4 or M5 on the line sends the speed itself.
            if ((Pv(5151) == 3 || Pv(5151) == 4) && !HasM(3) && !HasM(4) && !HasM(5))
                Emit(zccanon::SpindleSpeed, {Milli(s)});
        }
        // T0 selects no tool. With M61 on the line, T is ignored because M61 takes its tool from
        // Q.
        if (b.Has('T') && !HasM(61)) {
            double t = b.V('T');
            if (t < 0)
                throw CompileError{131};
            int32_t tool = Whole('T', 265);
            const ToolRow* row = tool ? tools->Find(tool) : nullptr;
            if (tool && !row)
                throw CompileError{237};
            Set(5132, tool);
            Set(5133, row ? row->slot : 0);
            Emit(zccanon::ToolSelect, {tool});
        }
        // 2. tool change
        bool toolChangeMacro = false;
        if (HasM(6)) {
            // The macro gets the selected tool as #20. Inside a tool change macro, M6 does the
            // change itself, so the macro does not call itself again.
            if (c.options_.Flag("enable_user_tool_change_subprogram") && !InToolChangeMacro()) {
                std::string file = FindMacro("tool_change.ngc");
                if (!file.empty()) {
                    toolChangeMacro = true;
                    double args[34] = {};
                    args[20] = Pv(5132);
                    QueueFileCall(file, args, true, false);
                }
            }
            if (!toolChangeMacro)
                ChangeTool(SafeInt(Pv(5132)), c.options_.Flag("enable_tool_change"));
        }
        // M61 declares the tool in the spindle without a physical change, and emits ToolSet
        // instead of ToolChange.
        if (HasM(61)) {
            if (!b.Has('Q'))
                throw CompileError{143};
            if (b.V('Q') < 0)
                throw CompileError{238};
            int32_t tool = Whole('Q', 201);
            if (tool && !tools->Find(tool))
                throw CompileError{237};
            ChangeTool(tool, false);
        }
        if (HasM(106)) {
            Set(5152, 106);
            Emit(zccanon::PlcToolChange, {106});
        }
        if (HasM(107) || HasM(108)) {
            int m = HasM(107) ? 107 : 108;
            Set(5139, m == 107 ? 1 : 0);
            Emit(zccanon::PlcToolChange, {m});
        }
        // 3. spindle, coolant, overrides, other M codes
        if (HasM(3) || HasM(4) || HasM(5)) {
            if ((HasM(3) + HasM(4) + HasM(5)) > 1)
                throw CompileError{169};
            int m = HasM(3) ? 3 : HasM(4) ? 4 : 5;
            Set(5151, m);
            Emit(zccanon::Spindle, {m, Milli(Pv(5131))});
        }
        if (HasM(19)) {
            double r = b.Has('R') ? b.V('R') : 0;
            int dir = b.Has('Q') ? Whole('Q', 201) : 0;
            Emit(zccanon::SpindleOrient, {Milli(r), dir});
        }
        if (HasM(7) || HasM(8) || HasM(9)) {
            // M9 clears both coolant states, M7 and M8 set one each, and M9 together with either
            // is refused. The command carries both states as flags.
            if (HasM(9) && (HasM(7) || HasM(8)))
                throw CompileError{169};
            if (HasM(9)) {
                Set(5153, 9);
                Set(5154, 9);
            }
            if (HasM(7))
                Set(5153, 7);
            if (HasM(8))
                Set(5154, 8);
            Emit(zccanon::Coolant, {Pv(5153) == 7 ? 1 : 0, Pv(5154) == 8 ? 1 : 0});
        }
        for (int m : {48, 49, 50, 51}) {
            if (!HasM(m))
                continue;
            int32_t pv = 1;
            // M50 and M51 carry a P value, default 1, kept in 5136 and 5137. M48 and M49 set both
            // 5155 and 5156.
            if (m == 50 || m == 51) {
                pv = b.Has('P') ? Whole('P', 198) : 1;
                Set(m == 50 ? 5136 : 5137, pv);
                Set(m == 50 ? 5155 : 5156, m);
            } else {
                Set(5155, m);
                Set(5156, m);
            }
            Emit(zccanon::Override, {m, pv});
        }
        if (HasM(17) || HasM(18)) {
            if (!c.options_.Flag("enable_thc_commands"))
                throw CompileError{174};
            Emit(zccanon::Thc, {HasM(17) ? 1 : 0});
        }
        for (int m : {34, 35, 36, 37})
            if (HasM(m))
                Emit(zccanon::AxisGroup, {m, static_cast<int32_t>(AxisWordMask())});
        if (HasM(62) || HasM(63)) {
            if (!b.Has('P'))
                throw CompileError{72};
            int32_t idx = Whole('P', 198);
            if (idx < 0 || idx >= outputs)
                throw CanonError{2};
            Emit(zccanon::DigitalOutput, {idx, HasM(62) ? 1 : 0, 1});
        }
        if (HasM(68)) {
            if (!b.Has('E'))
                throw CompileError{154};
            double e = b.V('E');
            // A non-integral E gives 135. An index SafeInt cannot hold becomes -1 and fails the
            // range check.
            int32_t idx = SafeInt(std::nearbyint(e), -1);
            if (std::fabs(e - std::nearbyint(e)) > 1e-6)
                throw CompileError{135};
            if (idx < 0 || idx >= analogOutputs)
                throw CanonError{2};
            Emit(zccanon::AnalogOutput, {idx, Milli(b.Has('Q') ? b.V('Q') : 0)});
        }
        // A data request here can end the compile with result 100 before the dwell and motion of
        // this line are compiled.
        DataMCodes();
        // 4. dwell
        if (g0 == G4) {
            if (!b.Has('P'))
                throw CompileError{72};
            if (b.V('P') < 0)
                throw CompileError{129};
            // P is given in whole units and sent in thousandths: G4 P1.5 sends 1500.
            Emit(zccanon::Dwell, {ToInt(b.V('P') * 1000)});
        }
        // 5. modal settings
        if (b.modalG[GrPlane] >= 0) {
            int g = b.modalG[GrPlane] / 10;
            if (Pv(5102) != g) {
                Set(5102, g);
                Emit(zccanon::Plane, {g});
            }
        }
        if (b.modalG[GrUnits] >= 0)
            Set(5106, b.modalG[GrUnits] / 10);
        // Only G40 belongs to the cutter group in GroupOf, so 5107 is only ever set to 40 here.
        if (b.modalG[GrCutter] >= 0)
            Set(5107, 40);
        if (b.modalG[GrLength] >= 0)
            ToolLength(b.modalG[GrLength]);
        if (b.modalG[GrWcs] >= 0) {
            int g = b.modalG[GrWcs];
            // G54..G59 map to 1..6 and G59.1..G59.3 to 7..9: G56 (560) gives 3 and G59.2 (592)
            // gives 8.
            int k = g <= 590 ? (g - 540) / 10 + 1 : 6 + (g - 590);
            Set(5220, k);
            Set(5112, g / 10.0);
            EmitOrigin(false);
        }
        if (b.modalG[GrPath] >= 0) {
            int g = b.modalG[GrPath];
            Set(5113, g / 10.0);
            if (g == G64) {
                if (b.Has('P'))
                    Set(5140, b.V('P') * LenFactor());
                if (b.Has('Q'))
                    Set(5141, b.V('Q') * LenFactor());
            }
            // The first argument is 61, 611 for G61.1, or 64. The two G64 tolerances go in
            // thousandths.
            Emit(zccanon::MotionControl, {g == G611 ? 611 : g / 10, Milli(Pv(5140)), Milli(Pv(5141))});
        }
        if (b.modalG[GrDistance] >= 0)
            Set(5103, b.modalG[GrDistance] / 10);
        if (b.modalG[GrArcDistance] >= 0)
            Set(5104, b.modalG[GrArcDistance] / 10.0);
        if (b.modalG[GrRetract] >= 0)
            Set(5110, b.modalG[GrRetract] / 10);
        if (HasG(G9))
            exactStopPending = true;

        // 6. non-modal codes, then motion
        const int motionGiven = b.modalG[GrMotion];
        const bool axisWords = (b.has & kAxisBits) != 0;
        // These codes consume the line's axis words themselves, so an explicit motion code with
        // axis words on the same line is refused with 63.
        const bool g0UsesAxes =
            g0 == G10 || g0 == G28 || g0 == G30 || g0 == G52 || g0 == G92 || b.modalG[GrLength] == G431;
        if (g0UsesAxes && axisWords && motionGiven >= 0)
            throw CompileError{63};
        switch (g0) {
        case G10:
            G10Codes();
            break;
        case G28:
        case G30:
            GoHome(g0);
            break;
        case G281:
        case G301: {
            // G28.1 and G30.1 store the current machine position as the target of a later G28 or
            // G30.
            int base = g0 == G281 ? 5161 : 5181;
            for (int a = 0; a < kAxes; ++a)
                Set(base + a, pos[a]);
            break;
        }
        case G52:
            LocalOffset();
            break;
        case G92:
            SetG92();
            break;
        case G921:
        case G922:
            // G92.1 zeroes the G92 offsets and disables them, G92.2 only disables them, and G92.3
            // enables the stored ones again.
            if (g0 == G921)
                for (int a = 0; a < kAxes; ++a)
                    Set(5211 + a, 0);
            Set(5210, 0);
            EmitOrigin(false);
            break;
        case G923:
            Set(5210, 1);
            EmitOrigin(false);
            break;
        case G100:
            PlcFunction();
            break;
        case G101:
            Emit(zccanon::InterpolatedAxes, {static_cast<int32_t>(AxisWordMask())});
            break;
        case G102:
            Homing();
            break;
        case G103:
            Set(5138, b.Has('P') ? b.V('P') * LenFactor() : 0);
            Emit(zccanon::TraverseRate, {Milli(Pv(5138))});
            break;
        case G104:
            if (b.Has('P'))
                Set(5127, b.V('P'));
            if (b.Has('Q'))
                Set(5128, b.V('Q'));
            if (b.Has('R'))
                Set(5129, b.V('R'));
            Emit(zccanon::Dynamics, {b.Has('P') ? Milli(b.V('P')) : 0, b.Has('Q') ? Milli(b.V('Q')) : 0,
                                     b.Has('R') ? Milli(b.V('R')) : 0});
            break;
        default:
            break;
        }

        // Without a motion code on the line, the modal one is used. 5101 holds it divided by ten,
        // so 38.2 comes back as 382.
        int motion = motionGiven >= 0 ? motionGiven : SafeInt(std::nearbyint(Pv(5101) * 10), G80);
        if (motionGiven >= 0)
            Set(5101, motionGiven / 10.0);
        // Axis words move the machine unless a non-modal code, M34..M37, G101 or G102 uses them.
        // With G80 or no motion mode, they fail with 57.
        if (axisWords && !g0UsesAxes && !(HasM(34) || HasM(35) || HasM(36) || HasM(37)) && g0 != G101 &&
            g0 != G102) {
            if (motion == G80 || motion < 0)
                throw CompileError{57};
            Motion(motion);
        } else if (HasG(G53) && !axisWords) {
            // nothing to move
        } else if (motionGiven == G80) {
            // cycle cancel
        }

        // 7. stops and calls
        if (HasM(0) || HasM(1))
            Emit(zccanon::ProgramStop, {HasM(0) ? 0 : 1});
        if (HasM(60)) {
            Set(5150, 60);
            if (!PalletMacro(false))
                Emit(zccanon::PalletShuttle, nullptr, 0);
        }
        if (HasM(98)) {
            // M98 shares the caller's locals (newLocals false). L gives the number of runs and
            // must be at least 1.
            if (!b.Has('P') && !b.hasPStr)
                throw CompileError{72};
            int repeat = b.Has('L') ? Whole('L', 199) : 1;
            if (repeat < 1)
                throw CompileError{42};
            CallLabel(false, repeat);
        }
        // A user M or G code without argument passing runs its file with all locals zero, after
        // the rest of the line.
        if (!userMFile.empty() || userG >= 0) {
            double args[34] = {};
            QueueFileCall(userMFile.empty() ? userGFile : userMFile, args, false, false);
        }
        // M99 with a call queued on the same line is refused. Otherwise it returns before the
        // queued call would start.
        if (HasM(99)) {
            if (pending.active)
                throw CompileError{169};
            ReturnFromCall();
        }
        // The queued call starts only after the line's own effects, so its frame's lines are the
        // next ones read.
        StartPending();
        if (HasM(2))
            EndProgram(2);
        if (HasM(30)) {
            // M30 in a pallet shuttle setup runs the macro first. Its frame ends the program when
            // it returns.
            if (PalletMacro(true)) {
                StartPending();
                return;
            }
            EndProgram(30);
        }
        if (HasM(102))
            EndProgram(102);
        if (HasM(47))
            EndProgram(47);
    }

    // The F word of the current line in inverse time mode. PrepareFeed turns it into a feed for
    // each move.
    double inverseFeed = 0;
    std::string userMFile;

    // The units factor of this block (a G20/G21 on the line applies to its words).
    double UnitsAfterBlock() const {
        // A G20 or G21 on the line applies to that line's own words. G20 X1 scales by 25.4 even
        // when the modal units were G21.
        int g = blk.modalG[GrUnits];
        if (g >= 0)
            return g == G20 ? kInch : 1.0;
        return P->value[5106] == 20.0 ? kInch : 1.0;
    }

    // Bit a is set for each axis word on the line, in the same order as the axis mask.
    uint32_t AxisWordMask() const {
        uint32_t m = 0;
        for (int a = 0; a < kAxes; ++a)
            if (blk.Has(kAxisLetters[a]))
                m |= 1u << a;
        return m;
    }

    bool InToolChangeMacro() const {
        for (const auto& f : frames)
            if (f->isToolChange)
                return true;
        return false;
    }
    bool InPalletMacro() const {
        for (const auto& f : frames)
            if (f->isPallet)
                return true;
        return false;
    }

    // Returns false when the option is off, when already inside a pallet macro, or when no
    // pallet_shuttle.ngc exists. Callers then fall back to their built-in action.
    bool PalletMacro(bool endsProgram) {
        if (!c.options_.Flag("enable_user_pallet_shuttle_subprogram") || InPalletMacro())
            return false;
        std::string file = FindMacro("pallet_shuttle.ngc");
        if (file.empty())
            return false;
        double args[34] = {};
        QueueFileCall(file, args, false, true);
        pending.endsProgram = endsProgram;
        return true;
    }

    // Only one call can wait per line, and a second one gives 169. A file macro always starts at
    // its first line with new locals.
    void QueueFileCall(const std::string& file, const double args[34], bool toolChange, bool pallet) {
        Source* src = LoadSource(file, false);
        if (!src)
            throw CompileError{170};
        if (pending.active)
            throw CompileError{169};
        pending.active = true;
        pending.src = src;
        pending.pos = 0;
        pending.line = 0;
        pending.kind = FrameKind::FileMacro;
        pending.newLocals = true;
        pending.repeat = 1;
        pending.isToolChange = toolChange;
        pending.isPallet = pallet;
        pending.endsProgram = false;
        std::copy(args, args + 34, pending.args);
    }

    // Pushes the queued frame and copies its role flags onto it. Does nothing when no call is
    // queued.
    void StartPending() {
        if (!pending.active)
            return;
        pending.active = false;
        PushFrame(pending.src, pending.pos, pending.line, pending.kind, pending.newLocals, pending.args,
                  pending.repeat);
        Frame& f = *frames.back();
        f.isToolChange = pending.isToolChange;
        f.isPallet = pending.isPallet;
        f.endsProgramAfter = pending.endsProgram;
    }

    // M98 / G65 target: P number (o-label) or P"file".
    void CallLabel(bool newLocals, int repeat) {
        Block& b = blk;
        double args[34] = {};
        if (newLocals)
            FillArgs(args);
        // P"name" is looked up as a macro file name. A numeric P is rounded to the nearest O
        // label, searched first in the current source and then in the main file.
        if (b.hasPStr) {
            std::string file = FindMacro(b.pstr);
            if (file.empty())
                throw CompileError{202};
            Source* src = LoadSource(file, false);
            if (!src)
                throw CompileError{170};
            pending.active = true;
            pending.src = src;
            pending.pos = 0;
            pending.line = 0;
            pending.kind = FrameKind::FileMacro;
        } else {
            double pv = b.V('P');
            if (pv < 0)
                throw CompileError{129};
            if (!(pv < 1e12))
                throw CompileError{202};
            long long n = static_cast<long long>(std::nearbyint(pv));
            Source* src = frames.back()->src;
            ScanLabels(*src);
            auto it = src->oLabels.find(n);
            if (it == src->oLabels.end() && src != mainSrc) {
                src = mainSrc;
                ScanLabels(*src);
                it = src->oLabels.find(n);
            }
            if (it == src->oLabels.end())
                throw CompileError{202};
            pending.active = true;
            pending.src = src;
            pending.pos = it->second.first;
            pending.line = it->second.second - 1;
            pending.kind = FrameKind::Sub;
        }
        pending.newLocals = newLocals;
        pending.repeat = repeat;
        pending.isToolChange = pending.isPallet = pending.endsProgram = false;
        std::copy(args, args + 34, pending.args);
    }

    // G65 passes the line's words as new locals and starts the call at once, since it forbids
    // other G or M codes on its line.
    void MacroCall() {
        Block& b = blk;
        if (!b.Has('P') && !b.hasPStr)
            throw CompileError{72};
        int repeat = b.Has('L') ? Whole('L', 199) : 1;
        if (repeat < 1)
            throw CompileError{42};
        CallLabel(true, repeat);
        StartPending();
    }

    // With a random tool changer, the outgoing tool takes the slot of the incoming one. Example:
    // tool 3 in slot 7 replaces tool 5 in the spindle, so tool 5 gets slot 7, tool 3 gets slot 0,
    // and the change reports slot 7.
    void ChangeTool(int32_t tool, bool physical) {
        ToolRow* row = tool ? tools->Find(tool) : nullptr;
        if (tool && !row)
            throw CompileError{237};
        int32_t oldTool = tools->loadedTool;
        if (physical && c.options_.Flag("enable_random_tool_changer") && row) {
            // the tool leaving the spindle takes the slot of the one arriving
            ToolRow* old = oldTool ? tools->Find(oldTool) : nullptr;
            if (old && old != row) {
                old->slot = row->slot;
                const int32_t from = row->slot;
                row->slot = 0; // in the spindle now
                tools->loadedTool = tool;
                FinishToolChange(tool, row, from, physical);
                return;
            }
        }
        FinishToolChange(tool, row, row ? row->slot : 0, physical);
    }

    // Fills 5134/5135 and the 54xx tool parameters from the row, or zeros for tool 0. ToolChange
    // is emitted for a real change and ToolSet otherwise.
    void FinishToolChange(int32_t tool, const ToolRow* row, int32_t slot, bool physical) {
        tools->loadedTool = tool;
        Set(5134, tool);
        Set(5135, slot);
        Set(5400, tool);
        Set(5401, row ? row->ox : 0);
        Set(5402, row ? row->oy : 0);
        Set(5403, row ? row->oz : 0);
        Set(5410, row ? row->diameter : 0);
        Set(5411, row ? row->type : 0);
        Set(5412, row ? row->p1 : 0);
        Set(5413, row ? row->p2 : 0);
        Set(5414, row ? row->p3 : 0);
        if (physical) {
            Set(5152, 6);
            Emit(zccanon::ToolChange, {slot, tool});
        } else {
            Emit(zccanon::ToolSet, {slot, tool});
        }
    }

    // Arguments: the mode, the offset tool number, six offsets in thousandths, the tool type and a
    // zero.
    void EmitToolOffsetMode(int mode) {
        int32_t a[10] = {mode, SafeInt(Pv(5426))};
        for (int i = 0; i < 6; ++i)
            a[2 + i] = Milli(Pv(5420 + i));
        a[8] = SafeInt(Pv(5427));
        a[9] = 0;
        Emit(zccanon::ToolOffsetMode, a, 10);
    }

    // G49 clears everything and sends mode 3. G43.1 takes XYZ words as offsets, mode 4. G43 takes
    // tool H, or the loaded tool, from the table, mode 2. G43.2 adds that tool's offsets to the
    // current ones.
    void ToolLength(int g) {
        Block& b = blk;
        if (g == G49) {
            Set(5108, 49);
            for (int i = 0; i < 6; ++i)
                Set(5420 + i, 0);
            Set(5426, 0);
            Set(5427, 0);
            EmitToolOffsetMode(3);
            return;
        }
        if (g == G431) {
            for (int i = 0; i < 3; ++i)
                Set(5420 + i, b.Has(kAxisLetters[i]) ? b.V(kAxisLetters[i]) * LenFactor() : 0);
            Set(5108, 43.1);
            EmitToolOffsetMode(4);
            return;
        }
        int32_t h = SafeInt(Pv(5134));
        if (b.Has('H')) {
            if (b.V('H') < 0)
                throw CompileError{125};
            h = Whole('H', 272);
        }
        const ToolRow* row = h ? tools->Find(h) : nullptr;
        if (h && !row)
            throw CompileError{237};
        double off[3] = {row ? row->ox : 0, row ? row->oy : 0, row ? row->oz : 0};
        if (g == G43) {
            for (int i = 0; i < 3; ++i)
                Set(5420 + i, off[i]);
            for (int i = 3; i < 6; ++i)
                Set(5420 + i, 0);
            Set(5426, h);
            Set(5427, row ? row->type : 0);
            Set(5108, 43);
            EmitToolOffsetMode(2);
        } else { // G43.2 adds
            for (int i = 0; i < 3; ++i)
                Set(5420 + i, Pv(5420 + i) + off[i]);
            Set(5108, 43.2);
            Emit(zccanon::ToolOffset, {Milli(Pv(5420)), Milli(Pv(5421)), Milli(Pv(5422))});
        }
    }

    // The L word selects the table: 100 for operator presets, 2 and 20 for coordinate systems, 1
    // and 10 for tool rows, 101 for a PLC parameter. Any other L fails with 99.
    void G10Codes() {
        Block& b = blk;
        if (!b.Has('L'))
            throw CompileError{264};
        int l = Whole('L', 199);
        if (!b.Has('P'))
            throw CompileError{263};
        int32_t pn = Whole('P', 198);
        if (l == 100) {
            // the presets of the operator windows' input fields
            if (pn < 5730 || pn > 5739)
                throw CompileError{301};
            if (!b.Has('V'))
                throw CompileError{353};
            Set(pn, b.V('V'));
            return;
        }
        if (l == 2 || l == 20) {
            if (pn < 0 || pn > 9)
                throw CompileError{139};
            // P0 means the active system. Only changes to the active system emit a new origin.
            int k = pn == 0 ? Wcs() : pn;
            for (int a = 0; a < kAxes; ++a) {
                char L = kAxisLetters[a];
                if (!b.Has(L))
                    continue;
                double v = b.V(L) * (a < 3 ? LenFactor() : 1.0);
                int id = zcparams::CoordSystemIndex(k, a + 1);
                if (l == 2)
                    Set(id, v);
                else // the current position gets the value given
                    Set(id, pos[a] - G92Offset(a) - G52Offset(a) - v);
            }
            if (k == Wcs())
                EmitOrigin(false);
            return;
        }
        if (l == 1 || l == 10) {
            if (pn <= 0)
                throw CompileError{139};
            // A tool missing from the table is added with its slot equal to its number.
            ToolRow* row = tools->Find(pn);
            if (!row) {
                tools->rows.push_back(ToolRow{});
                row = &tools->rows.back();
                row->tool = pn;
                row->slot = pn;
            }
            double* offs[3] = {&row->ox, &row->oy, &row->oz};
            for (int a = 0; a < 3; ++a) {
                char L = kAxisLetters[a];
                if (!b.Has(L))
                    continue;
                double v = b.V(L) * LenFactor();
                if (l == 1)
                    *offs[a] = v;
                else // the current tool position becomes v with the new offset
                    *offs[a] = *offs[a] + (pos[a] - TotalOffset(a)) - v;
            }
            if (b.Has('R'))
                row->diameter = 2 * b.V('R') * LenFactor();
            if (b.Has('Q'))
                row->type = Whole('Q', 201) & 0xFF;
            return;
        }
        if (l == 101) {
            if (!b.Has('V') && !b.Has('Q'))
                throw CompileError{154};
            Emit(zccanon::PlcParameter, {pn, Milli(b.Has('V') ? b.V('V') : b.V('Q'))});
            return;
        }
        throw CompileError{99};
    }

    void LocalOffset() {
        Block& b = blk;
        // With g52_independent, G52 has its own offsets in 5201..; otherwise it writes the G92
        // offsets and enables them.
        bool independent = c.options_.Flag("g52_independent");
        for (int a = 0; a < kAxes; ++a) {
            char L = kAxisLetters[a];
            if (!b.Has(L))
                continue;
            double v = b.V(L) * (a < 3 ? LenFactor() : 1.0);
            if (independent)
                Set(5201 + a, v);
            else {
                Set(5211 + a, v);
                Set(5210, 1);
            }
        }
        EmitOrigin(false);
    }

    // Sets offsets so that the current position reads the given values. Machine X 150 with system
    // entry 100 and G92 X20 stores 30. Axes not named keep their offsets.
    void SetG92() {
        Block& b = blk;
        if (!(b.has & kAxisBits))
            throw CompileError{5};
        for (int a = 0; a < kAxes; ++a) {
            char L = kAxisLetters[a];
            if (!b.Has(L))
                continue;
            double v = b.V(L) * (a < 3 ? LenFactor() : 1.0);
            Set(5211 + a, pos[a] - WcsEntry(a) - G52Offset(a) - v);
        }
        Set(5210, 1);
        EmitOrigin(false);
    }

    // P selects function 0..8 or 1000. Q, R, X, Y, Z and A follow in thousandths, with 0 for a
    // missing word.
    void PlcFunction() {
        Block& b = blk;
        if (!b.Has('P'))
            throw CompileError{72};
        int32_t pn = Whole('P', 198);
        if (!((pn >= 0 && pn <= 8) || pn == 1000))
            throw CompileError{139};
        int32_t a[7] = {pn};
        const char letters[6] = {'Q', 'R', 'X', 'Y', 'Z', 'A'};
        for (int i = 0; i < 6; ++i)
            a[1 + i] = b.Has(letters[i]) ? Milli(b.V(letters[i])) : 0;
        Emit(zccanon::PlcFunction, a, 7);
    }

    // Homes the named axes, or every enabled axis when none is named. The position of each enabled
    // axis then becomes its post-homing option when that option is finite.
    void Homing() {
        uint32_t m = AxisWordMask();
        if (!m)
            m = mask;
        Emit(zccanon::Homing, {static_cast<int32_t>(m)});
        static const char* names[6] = {"CNC.X.PostHomingPosition", "CNC.Y.PostHomingPosition",
                                       "CNC.Z.PostHomingPosition", "CNC.A.PostHomingPosition",
                                       "CNC.B.PostHomingPosition", "CNC.C.PostHomingPosition"};
        for (int a = 0; a < kAxes; ++a)
            if ((m & (1u << a)) && (mask & (1u << a))) {
                double v = c.options_.Get(names[a]);
                if (std::isfinite(v))
                    pos[a] = v;
            }
    }

    // Target of the axis words in machine coordinates.
    void Target(double t[kAxes], bool machine) {
        // Axes without a word keep their current position. Linear words are scaled by the line's
        // units and rotary words are not: in G20, G91 X1 adds 25.4, and G90 X1 gives 25.4 plus the
        // total offset.
        Block& b = blk;
        const bool inc = Pv(5103) == 91;
        const double f = UnitsAfterBlock();
        if (machine && inc)
            throw CompileError{61};
        for (int a = 0; a < kAxes; ++a) {
            t[a] = pos[a];
            char L = kAxisLetters[a];
            if (!b.Has(L))
                continue;
            double v = b.V(L) * (a < 3 ? f : 1.0);
            if (machine)
                t[a] = v;
            else if (inc)
                t[a] = pos[a] + v;
            else
                t[a] = v + TotalOffset(a);
        }
    }

    // First moves rapid to the point the axis words give, then to the stored home. Without axis
    // words every enabled axis goes home; with them, only the named ones.
    void GoHome(int g) {
        double mid[kAxes];
        const bool any = (blk.has & kAxisBits) != 0;
        Target(mid, false);
        EmitMove(zccanon::Rapid, mid);
        const int base = g == G28 ? 5161 : 5181;
        double home[kAxes];
        for (int a = 0; a < kAxes; ++a) {
            bool moves = (mask & (1u << a)) && (!any || blk.Has(kAxisLetters[a]));
            home[a] = moves ? Pv(base + a) : pos[a];
        }
        EmitMove(zccanon::Rapid, home);
    }

    // An axis with a locking indexer may only move in G0, and alone on its line (287).
    void CheckIndexers(int motion) {
        static const char* names[3] = {"A_locking_indexer", "B_locking_indexer", "C_locking_indexer"};
        for (int a = 3; a < 6; ++a) {
            if (!blk.Has(kAxisLetters[a]) || !c.options_.Flag(names[a - 3]))
                continue;
            if (motion != G0)
                throw CompileError{286};
            if ((blk.has & kAxisBits) != Bit(kAxisLetters[a]))
                throw CompileError{287};
        }
    }

    void Motion(int motion) {
        // G53 allows only G0, G1 and probing. It uses the values as machine coordinates for this
        // line only.
        const bool machine = HasG(G53);
        if (machine && motion != G0 && motion != G1 && !(motion >= G382 && motion <= G385))
            throw CompileError{120};
        CheckIndexers(motion);
        double t[kAxes];
        Target(t, machine);
        if (motion == G0) {
            EmitMove(zccanon::Rapid, t);
            return;
        }
        if (motion == G1) {
            PrepareFeed(t, 79, 41);
            EmitMove(zccanon::LinearFeed, t);
            return;
        }
        if (motion == G2 || motion == G3) {
            Arc(motion, t);
            return;
        }
        if (motion >= G382 && motion <= G385) {
            ProbeMove(motion, t);
            return;
        }
        CannedCycle(motion, t);
    }

    // In G93, the feed is distance times the inverse-time F, over XYZ only: a 3-4-0 move with F2
    // stores 10. Otherwise the modal feed must be positive.
    void PrepareFeed(const double t[kAxes], int inverseMissing, int zeroFeed) {
        if (Pv(5105) == 93) {
            if (!blk.Has('F'))
                throw CompileError{inverseMissing};
            if (inverseFeed <= 0)
                throw CompileError{zeroFeed};
            double d = 0;
            for (int a = 0; a < 3; ++a)
                d += (t[a] - pos[a]) * (t[a] - pos[a]);
            Set(5130, std::sqrt(d) * inverseFeed);
            EmitFeedIfChanged();
            return;
        }
        if (Pv(5130) <= 0)
            throw CompileError{zeroFeed};
        EmitFeedIfChanged();
    }

    // Builds a G2/G3 in the active plane from R or from centre words, and sends target, centre,
    // turns and plane as one ArcFeed.
    void Arc(int motion, double t[kAxes]) {
        Block& b = blk;
        const int plane = SafeInt(Pv(5102), 17);
        int a1, a2, al; // first, second plane axis and the axis across
        char o1, o2;    // centre words
        switch (plane) {
        case 18:
            a1 = 2;
            a2 = 0;
            al = 1;
            o1 = 'K';
            o2 = 'I';
            if (b.Has('J'))
                throw CompileError{89};
            break;
        case 19:
            a1 = 1;
            a2 = 2;
            al = 0;
            o1 = 'J';
            o2 = 'K';
            if (b.Has('I'))
                throw CompileError{86};
            break;
        default:
            a1 = 0;
            a2 = 1;
            al = 2;
            o1 = 'I';
            o2 = 'J';
            if (b.Has('K'))
                throw CompileError{92};
            break;
        }
        if (!(mask & (1u << a1)) || !(mask & (1u << a2)))
            throw CompileError{372};
        (void)al;
        const bool hasR = b.Has('R');
        const bool hasIJ = b.Has(o1) || b.Has(o2);
        if (hasR && hasIJ)
            throw CompileError{101};
        if (!hasR && !hasIJ)
            throw CompileError{147};
        PrepareFeed(t, 78, 43);
        const double f = UnitsAfterBlock();
        const double s1 = pos[a1], s2 = pos[a2];
        const double e1 = t[a1], e2 = t[a2];
        double c1, c2;
        int turns = 1;
        if (b.Has('P')) {
            turns = Whole('P', 198);
            if (turns < 1)
                throw CompileError{139};
        }
        if (hasR) {
            if (!b.Has(kAxisLetters[a1]) && !b.Has(kAxisLetters[a2]))
                throw CompileError{plane == 17 ? 189 : plane == 18 ? 190 : 193};
            double r = b.V('R') * f;
            if (r == 0)
                throw CompileError{197};
            double dx = e1 - s1, dy = e2 - s2;
            double d = std::hypot(dx, dy);
            if (d < 1e-9)
                throw CompileError{69};
            double half = d / 2;
            double ar = std::fabs(r);
            if (ar < half - arcTol)
                throw CompileError{7};
            // A radius too short by up to arcTol is taken as the half chord, with the centre on
            // the chord.
            double h = ar > half ? std::sqrt(ar * ar - half * half) : 0;
            // a negative R takes the long way round
            bool left = (motion == G3) != (r < 0);
            double mx = s1 + dx / 2, my = s2 + dy / 2;
            double nx = -dy / d, ny = dx / d;
            c1 = mx + (left ? h : -h) * nx;
            c2 = my + (left ? h : -h) * ny;
        } else {
            // 5104 holds 90.1 for absolute centres (program coordinates plus offsets) or 91.1 for
            // centres relative to the start. A missing word keeps the start coordinate.
            const bool absArc = std::fabs(Pv(5104) - 90.1) < 1e-9;
            double i = b.Has(o1) ? b.V(o1) * f : 0;
            double j = b.Has(o2) ? b.V(o2) * f : 0;
            if (absArc) {
                c1 = (b.Has(o1) ? i + TotalOffset(a1) : s1);
                c2 = (b.Has(o2) ? j + TotalOffset(a2) : s2);
            } else {
                c1 = s1 + i;
                c2 = s2 + j;
            }
            double r0 = std::hypot(s1 - c1, s2 - c2);
            double r1 = std::hypot(e1 - c1, e2 - c2);
            if (r0 < 1e-9)
                throw CompileError{197};
            if (std::fabs(r1 - r0) > arcTol)
                throw CompileError{152};
        }
        int32_t a[10];
        for (int k = 0; k < kAxes; ++k)
            a[k] = Milli(t[k]);
        a[6] = Milli(c1);
        a[7] = Milli(c2);
        // The sign carries the direction, positive for G3 and negative for G2. P sets the number
        // of turns.
        a[8] = motion == G3 ? turns : -turns;
        a[9] = plane == 18 || plane == 19 ? plane : 17;
        if (exactStopPending) {
            exactStopPending = false;
            Emit(zccanon::ExactStop, nullptr, 0);
        }
        std::copy(pos, pos + kAxes, movePrev);
        movePending = true;
        std::copy(t, t + kAxes, pos);
        Emit(zccanon::ArcFeed, a, 10);
    }

    // Drilling cycles in the XY plane (G17 only).
    void CannedCycle(int motion, double t[kAxes]) {
        Block& b = blk;
        if (Pv(5102) != 17)
            throw CompileError{285};
        if (Pv(5105) == 93)
            throw CompileError{283};
        if (motion == G87)
            throw CompileError{173};
        if (motion == G84 && Pv(5151) != 3)
            throw CompileError{157};
        if (Pv(5130) <= 0)
            throw CompileError{282};
        const double f = UnitsAfterBlock();
        const bool inc = Pv(5103) == 91;
        // sticky cycle words
        if (b.Has('R'))
            cycleR = b.V('R') * f;
        else if (motion != lastCycle)
            throw CompileError{146};
        if (b.Has('Q'))
            cycleQ = b.V('Q') * f;
        if (b.Has('P'))
            cycleP = b.V('P');
        if (!b.Has('Z') && motion != lastCycle)
            throw CompileError{195};
        if (b.Has('Z'))
            cycleZ = inc ? b.V('Z') * f : b.V('Z') * f;
        lastCycle = motion;
        int repeat = b.Has('L') ? Whole('L', 199) : 1;
        if (repeat < 1)
            throw CompileError{42};
        const double oz = TotalOffset(2);
        const double startZ = pos[2];
        // In G91, R is measured from the start height and Z from the R plane. In G90 both are
        // program values plus the Z offset.
        double rPlane = inc ? startZ + cycleR : cycleR + oz;
        double bottom = inc ? rPlane + cycleZ : cycleZ + oz;
        if (rPlane < bottom)
            throw CompileError{150};
        const double clear = Pv(5110) == 99 ? rPlane : std::max(startZ, rPlane);
        double xy[kAxes];
        std::copy(pos, pos + kAxes, xy);
        // With L, G91 steps X and Y again on each pass, while G90 drills the same hole again.
        for (int n = 0; n < repeat; ++n) {
            if (inc) {
                xy[0] += b.Has('X') ? b.V('X') * f : 0;
                xy[1] += b.Has('Y') ? b.V('Y') * f : 0;
            } else {
                xy[0] = t[0];
                xy[1] = t[1];
            }
            double m[kAxes];
            std::copy(pos, pos + kAxes, m);
            // to the hole at the clearance height, then down to R
            m[0] = xy[0];
            m[1] = xy[1];
            m[2] = std::max(pos[2], rPlane);
            if (!std::equal(m, m + kAxes, pos))
                EmitMove(zccanon::Rapid, m);
            m[2] = rPlane;
            if (pos[2] != rPlane)
                EmitMove(zccanon::Rapid, m);
            EmitFeedIfChanged();
            CheckAbort();
            // Pecks down by Q until the bottom. With R2, Z-5 and Q3, the depths are -1, -4 and -5,
            // with a retract after each but the last. G83 rapids back to R and then to 0.5 above
            // the last depth; G73 lifts by at most 0.5.
            if (motion == G83 || motion == G73) {
                if (cycleQ <= 0)
                    throw CompileError{128};
                // Limits the number of pecks, so a tiny Q cannot produce millions of moves.
                if ((rPlane - bottom) / cycleQ > 100000) // a peck too small to ever finish
                    throw CompileError{128};
                double z = rPlane;
                while (z > bottom) {
                    z = std::max(bottom, z - cycleQ);
                    m[2] = z;
                    EmitMove(zccanon::LinearFeed, m);
                    if (z > bottom) {
                        m[2] = motion == G83 ? rPlane : z + std::min(cycleQ, 0.5);
                        EmitMove(zccanon::Rapid, m);
                        if (motion == G83) {
                            m[2] = z + std::min(cycleQ, 0.5);
                            EmitMove(zccanon::Rapid, m);
                        }
                    }
                }
            } else {
                m[2] = bottom;
                EmitMove(zccanon::LinearFeed, m);
            }
            if ((motion == G82 || motion == G89 || motion == G86 || motion == G88 || motion == G84) &&
                cycleP > 0)
                Emit(zccanon::Dwell, {ToInt(cycleP * 1000)});
            if (motion == G86 || motion == G88)
                Emit(zccanon::Spindle, {5, Milli(Pv(5131))});
            if (motion == G88)
                Emit(zccanon::ProgramStop, {0});
            if (motion == G84) {
                // tap out with the spindle reversed
                Emit(zccanon::Spindle, {4, Milli(Pv(5131))});
                m[2] = rPlane;
                EmitMove(zccanon::LinearFeed, m);
                Emit(zccanon::Spindle, {3, Milli(Pv(5131))});
            }
            m[2] = clear;
            if (!std::equal(m, m + kAxes, pos))
                EmitMove(motion == G85 || motion == G89 ? zccanon::LinearFeed : zccanon::Rapid, m);
            if (motion == G86 || motion == G88)
                Emit(zccanon::Spindle, {static_cast<int32_t>(Pv(5151) == 4 ? 4 : 3), Milli(Pv(5131))});
        }
    }
    // The sticky cycle words, kept in millimetres for the following cycle blocks.
    double cycleR = 0, cycleQ = 0, cycleP = 0, cycleZ = 0;
    // The last cycle run. A block with the same cycle may then omit R and Z.
    int lastCycle = -1;

    // ---- the run -------------------------------------------------------------

    // ---- run-time data requests ------------------------------------------------

    static constexpr int kMaxRequests = 100000;

    // Emits a command that asks the board for data. Answers true with the
    // stored answer in out; false when the compile goes on with the values a
    // request has before it ran. Stops the compile (result 100) at the first
    // request without an answer when the program hands the answers back.
    bool DataRequest(int32_t code, const int32_t* args, int argc, int32_t kind, double out[20]) {
        // The request keeps the id of its own command, which is the key of its stored answer.
        // During a prelude that is the prelude's id.
        const int32_t id = preludeActive ? preludeId : nextId;
        const bool silent = Silent();
        closeBlock = true;
        Emit(code, args, argc);
        if (!silent && ++c.extCount_ > kMaxRequests)
            throw CanonError{4};
        if (!externalData)
            return false;
        auto it = answerById.find(id);
        // with autoremove only the answers before the restart point count
        if (it != answerById.end() && (!autoremove || silent)) {
            std::copy(it->second->data, it->second->data + 20, out);
            return true;
        }
        // Before the restart point, a request without a stored answer cannot be asked for, so the
        // compile fails with CanonError 5.
        if (silent)
            throw CanonError{5};
        c.requestPending_ = true;
        c.request_.id = id;
        c.request_.kind = kind;
        c.request_.line = mainLine;
        c.request_.block = static_cast<int32_t>(lastCmdAt / static_cast<size_t>(blockSize));
        throw DataStop{};
    }

    // Requires the word (P gives 72, others 154), a whole value, and an index below count.
    // Otherwise it raises CanonError 2.
    int32_t InputIndex(char letter, int count) {
        if (!blk.Has(letter))
            throw CompileError{letter == 'P' ? 72 : 154};
        double v = blk.V(letter);
        if (std::fabs(v - std::nearbyint(v)) > 1e-6)
            throw CompileError{135};
        int32_t idx = SafeInt(std::nearbyint(v), -1);
        if (idx < 0 || idx >= count)
            throw CanonError{2};
        return idx;
    }

    // Ids start at 1 in each table, and repeated texts reuse their id. UserText looks them up as
    // table[id - 1] after publication.
    int32_t TextId(const std::string& text, bool media) {
        auto& ids = media ? mediaIds : msgIds;
        auto& table = media ? mediaTable : msgTable;
        auto it = ids.find(text);
        if (it != ids.end())
            return it->second;
        if (msgTable.size() + mediaTable.size() >= kMaxUserTexts ||
            textBytes + text.size() > kMaxUserTextBytes)
            throw CanonError{3};
        table.push_back(text);
        textBytes += text.size();
        const int32_t id = static_cast<int32_t>(table.size());
        ids.emplace(text, id);
        return id;
    }

    // Q selects the window type. -1 on M109 raises a user error with the P text. Types 3 and 100
    // wait for an answer: 3 returns one value, 100 returns up to L (1..10) values into 5730
    // onward.
    void UserWindow(bool media) {
        Block& b = blk;
        if (!b.hasPStr)
            throw CompileError{154};
        int32_t type = b.Has('Q') ? Whole('Q', 201) : 0;
        if (type == -1) {
            if (!media) {
                c.userErrorSet_ = true;
                c.userError_ = b.pstr;
                throw CompileError{345};
            }
            throw CompileError{344};
        }
        if (!(type >= 0 && type <= 4) && type != 100)
            throw CompileError{344};
        int32_t n = type == 3 ? 1 : 0;
        if (type == 100) {
            n = b.Has('L') ? Whole('L', 199) : 1;
            if (n < 1 || n > 10)
                throw CompileError{344};
        }
        const int32_t id = TextId(b.pstr, media);
        const int32_t args[3] = {id, type, n};
        const int32_t code = media ? zccanon::UserMedia : zccanon::UserMessage;
        if (type != 3 && type != 100) {
            Emit(code, args, 3);
            return;
        }
        double d[20] = {};
        if (!DataRequest(code, args, 3, zccanon::RequestValue, d))
            return; // not yet answered: the presets stay
        Set(5721, d[0]);
        if (type == 100)
            for (int i = 0; i < n; ++i)
                Set(5730 + i, d[i]);
    }

    // Input waits, input groups and user windows. Each can stop the compile to wait for its answer
    // from the board.
    void DataMCodes() {
        Block& b = blk;
        if (HasM(66) || HasM(67)) {
            if (HasM(66) && HasM(67))
                throw CompileError{169};
            const bool analog = HasM(67);
            int32_t idx = analog ? InputIndex('E', analogInputs) : InputIndex('P', inputs);
            int32_t mode = b.Has('L') ? Whole('L', 199) : 0;
            if (mode < 0 || mode > 4)
                throw CompileError{200};
            double q = b.Has('Q') ? b.V('Q') : 0;
            if (q < 0)
                throw CompileError{128};
            const int32_t args[4] = {analog ? 67 : 66, idx, mode, ToInt(q * 1000)};
            double d[20] = {};
            bool got = DataRequest(zccanon::InputWait, args, 4, zccanon::RequestValue, d);
            // Without an answer, the results read 0, so the program continues with the values a
            // request has before it runs.
            Set(5720, got ? d[0] : 0);
            Set(5722, got ? d[1] : 0);
        }
        if (HasM(166) || HasM(167)) {
            if (HasM(166) && HasM(167))
                throw CompileError{169};
            const bool analog = HasM(167);
            int32_t group =
                analog ? InputIndex('E', (analogInputs + 15) / 16) : InputIndex('P', (inputs + 15) / 16);
            const int32_t args[2] = {analog ? 167 : 166, group};
            double d[20] = {};
            bool got = DataRequest(zccanon::InputGroup, args, 2, zccanon::RequestSixteen, d);
            for (int i = 0; i < 16; ++i)
                Set(5740 + i, got ? d[i] : 0);
        }
        if (HasM(109) && HasM(120))
            throw CompileError{169};
        if (HasM(109))
            UserWindow(false);
        if (HasM(120))
            UserWindow(true);
    }

    // Arguments: the probe code, then six targets in thousandths. An answer gives the touch flag
    // in d[0] and the end position in d[1..6]. Without one, the probe is taken as touching at the
    // target, with 5700 set to 1.
    void ProbeMove(int motion, double t[kAxes]) {
        Block& b = blk;
        if (Pv(5105) == 93)
            throw CompileError{47};
        if (b.Has('A') || b.Has('B') || b.Has('C'))
            throw CompileError{44};
        if (Pv(5130) <= 0)
            throw CompileError{49};
        double d2 = 0;
        for (int a = 0; a < 3; ++a)
            d2 += (t[a] - pos[a]) * (t[a] - pos[a]);
        if (d2 < 1e-6)
            throw CompileError{162};
        EmitFeedIfChanged();
        int32_t args[7] = {motion};
        for (int a = 0; a < kAxes; ++a)
            args[1 + a] = Milli(t[a]);
        if (exactStopPending) {
            exactStopPending = false;
            Emit(zccanon::ExactStop, nullptr, 0);
        }
        std::copy(pos, pos + kAxes, movePrev);
        movePending = true;
        double d[20] = {};
        const bool got = DataRequest(zccanon::Probe, args, 7, zccanon::RequestProbe, d);
        // not yet run: the probe is taken as touching at the target
        double end[kAxes];
        for (int a = 0; a < kAxes; ++a)
            end[a] = got && (mask & (1u << a)) && std::isfinite(d[1 + a]) ? d[1 + a] : t[a];
        std::copy(end, end + kAxes, pos);
        Set(5700, got ? (d[0] != 0 ? 1 : 0) : 1);
        for (int a = 0; a < kAxes; ++a) {
            Set(5711 + a, end[a]);
            Set(5701 + a, end[a] - TotalOffset(a));
        }
    }

    // ---- restarts ----------------------------------------------------------------

    // Before the first emitted command of a restarted compile: the state the
    // silent part left, then the approach to where that command starts. Every
    // command here carries the id of that command.
    void Prelude(int32_t id) {
        const Options& o = c.options_;
        double expect[kAxes];
        // The expected point is where the first emitted command starts: the start of the move when
        // that command is a move, else the current position.
        std::copy(movePending ? movePrev : pos, (movePending ? movePrev : pos) + kAxes, expect);
        preludeActive = true;
        preludeId = id;
        c.firstId_ = id;
        Emit(zccanon::Begin, {zccanon::kEncodingVersion, static_cast<int32_t>(mask)});
        EmitOrigin(true);
        if (feedEverEmitted)
            Emit(zccanon::Feed, {Milli(emittedFeed)});
        const int32_t tool = SafeInt(Pv(5134));
        if (tool != 0 && !tools->Find(tool))
            throw CanonError{7};
        if (checkLoadedTool && tool != c.initialTools_.loadedTool)
            throw CanonError{6};
        Emit(zccanon::ToolSet, {SafeInt(Pv(5135)), tool});
        const double lengthMode = Pv(5108);
        EmitToolOffsetMode(lengthMode == 43 ? 2 : lengthMode == 43.1 ? 4 : 3);
        if (o.Flag("restart:force_tool_measurement"))
            Emit(zccanon::ToolMeasure, {tool});
        if (o.Flag("enable_restart_subprogram")) {
            std::string file = FindMacro("restart.ngc");
            if (!file.empty())
                RunNested(file, expect);
        }
        const int spindle = Pv(5151) == 3 || Pv(5151) == 4 ? SafeInt(Pv(5151)) : 5;
        Emit(zccanon::Spindle, {spindle, Milli(Pv(5131))});
        Emit(zccanon::Coolant, {Pv(5153) == 7 ? 1 : 0, Pv(5154) == 8 ? 1 : 0});
        RestartMove(expect);
        preludeActive = false;
    }

    // From where the machine stands (5081.., only when the program gave it) to
    // the expected point, as the restart options say.
    void RestartMove(const double expect[kAxes]) {
        // Does nothing unless every enabled axis has a finite, written 5081.. value. The distance
        // is measured over XYZ only.
        const Options& o = c.options_;
        double from[kAxes];
        for (int a = 0; a < kAxes; ++a) {
            if (!(mask & (1u << a)))
                continue;
            const size_t id = static_cast<size_t>(5081 + a);
            if (!(P->flags[id] & 1) || !std::isfinite(P->value[id]))
                return;
            from[a] = P->value[id];
        }
        double d2 = 0;
        for (int a = 0; a < 3; ++a)
            if (mask & (1u << a))
                d2 += (expect[a] - from[a]) * (expect[a] - from[a]);
        const double maxDistance = o.Get("restart:max_distance");
        // A start too far away stops the compile with CanonError 8. The expected point is kept so
        // it is published as the last target.
        if (std::sqrt(d2) > maxDistance) {
            restartExpectedSet = true;
            std::copy(expect, expect + kAxes, restartExpected);
            throw CanonError{8};
        }
        int32_t a[6];
        for (int i = 0; i < kAxes; ++i)
            a[i] = Milli(expect[i]);
        // Mode 1 is a rapid, mode 2 a RestartMove command, and any other mode a feed move at the
        // configured speed times 60, with the program's feed sent again afterwards.
        switch (SafeInt(o.Get("restart:default_movement_mode"))) {
        case 1:
            Emit(zccanon::Rapid, a, 6);
            break;
        case 2:
            Emit(zccanon::RestartMove, a, 6);
            break;
        default: // the speed is in mm/s
            Emit(zccanon::Feed, {Milli(o.Get("restart:first_movement_speed") * 60.0)});
            Emit(zccanon::LinearFeed, a, 6);
            if (feedEverEmitted)
                Emit(zccanon::Feed, {Milli(emittedFeed)});
            break;
        }
    }

    // Runs a macro file to its end from inside the emission of a command; the
    // interrupted block's state is put back afterwards.
    void RunNested(const std::string& file, const double from[kAxes]) {
        Source* src = LoadSource(file, false);
        if (!src)
            throw CompileError{170};
        Block savedBlk = blk;
        const char* savedP = p;
        const char* savedEnd = lineEnd;
        PendingCall savedPending = pending;
        const int savedUserG = userG;
        std::string savedUserGFile = userGFile, savedUserM = userMFile;
        const double savedInverse = inverseFeed;
        const bool savedExact = exactStopPending;
        // the program goes on from where it stands, at its own feed
        double savedPos[kAxes], savedPrev[kAxes];
        std::copy(pos, pos + kAxes, savedPos);
        std::copy(movePrev, movePrev + kAxes, savedPrev);
        const bool savedMovePending = movePending;
        const double savedFeed = Pv(5130), savedEmittedFeed = emittedFeed;
        const bool savedFeedEmitted = feedEverEmitted;
        const size_t depth = frames.size();
        std::copy(from, from + kAxes, pos);
        pending.active = false;
        exactStopPending = false;
        userMFile.clear();
        double args[34] = {};
        PushFrame(src, 0, 0, FrameKind::FileMacro, true, args, 1);
        // Runs until the macro's frame is popped or the program ends. The macro starts from the
        // expected point, not the interrupted one.
        while (frames.size() > depth && !ended) {
            CheckAbort();
            if (!NextLine()) {
                Frame& f = *frames.back();
                if (!f.loops.empty() || !f.ifs.empty())
                    throw CompileError{254};
                ReturnFromCall();
                continue;
            }
            Line();
        }
        blk = savedBlk;
        p = savedP;
        lineEnd = savedEnd;
        pending = savedPending;
        userG = savedUserG;
        userGFile = savedUserGFile;
        userMFile = savedUserM;
        inverseFeed = savedInverse;
        exactStopPending = savedExact;
        std::copy(savedPos, savedPos + kAxes, pos);
        std::copy(savedPrev, savedPrev + kAxes, movePrev);
        movePending = savedMovePending;
        if (Pv(5130) != savedFeed)
            Set(5130, savedFeed);
        // If the macro sent a different feed, the program's last feed is sent again, so the
        // following moves run at the feed they were compiled with.
        if (feedEverEmitted && (!savedFeedEmitted || emittedFeed != savedEmittedFeed)) {
            if (savedFeedEmitted)
                Emit(zccanon::Feed, {Milli(savedEmittedFeed)});
            emittedFeed = savedEmittedFeed;
            feedEverEmitted = savedFeedEmitted;
        }
    }

    // A start line: silent until the first line at or after it in the main
    // program, which must not lie inside a subprogram or a block statement.
    void CheckStartLine(const Frame& f, int lineNo) {
        // At the top level, the first main line at or past the start line starts emission.
        // Reaching that exact line inside a call fails with 355, and inside a loop or block IF
        // with 356.
        if (firstKnown || f.src != mainSrc)
            return;
        const bool top = frames.size() == 1;
        if (top ? lineNo < static_cast<int>(startLine) : lineNo != static_cast<int>(startLine))
            return;
        if (!top)
            throw CompileError{355};
        if (!f.loops.empty() || !f.ifs.empty())
            throw CompileError{356};
        firstKnown = true;
        // Commands from the current id on are emitted, so the prelude precedes the first command
        // of the start line.
        firstEmit = nextId;
    }

    // Resets G92 offsets and the coordinate system unless they persist, places pos from 5001..
    // plus the system entry, and takes the loaded tool from the tool table. It then emits Begin,
    // Origin and the tool length mode.
    void Start() {
        const Options& o = c.options_;
        // what persists between jobs
        if (!o.Flag("g92_persistent")) {
            for (int a = 0; a < kAxes; ++a)
                if (Pv(5211 + a) != 0)
                    Set(5211 + a, 0);
            if (Pv(5210) != 0)
                Set(5210, 0);
        }
        if (!o.Flag("origin_offset_persistent") && Pv(5220) != 1) {
            Set(5220, 1);
            Set(5112, 54);
        }
        int k = SafeInt(Pv(5220));
        if (k < 1 || k > 9)
            throw CompileError{68};
        for (int a = 0; a < kAxes; ++a)
            pos[a] = Pv(5001 + a) + WcsEntry(a);
        // the tool in the spindle comes with the tool table
        if (tools->loadedTool != 0 || !(P->flags[5134] & 1)) {
            const ToolRow* row = tools->Find(tools->loadedTool);
            P->value[5134] = tools->loadedTool;
            P->value[5135] = row ? row->slot : 0;
        }
        if (Pv(5800) != o.Get("modal_macro_motion_type"))
            Set(5800, o.Get("modal_macro_motion_type"));
        Emit(zccanon::Begin, {zccanon::kEncodingVersion, static_cast<int32_t>(mask)});
        EmitOrigin(true);
        if (Pv(5108) != 49) {
            if (o.Flag("g43_persistent") && Pv(5108) == 43)
                EmitToolOffsetMode(2);
            else if (o.Flag("g43_persistent") && Pv(5108) == 43.1)
                EmitToolOffsetMode(4);
            else {
                Set(5108, 49);
                for (int i = 0; i < 6; ++i)
                    Set(5420 + i, 0);
                Set(5426, 0);
                Set(5427, 0);
                EmitToolOffsetMode(3);
            }
        }
    }

    // At the end of a frame's file, open loops or IFs give 254. The main file ends the program
    // with code 0, and a called file returns to its caller.
    void Run() {
        while (!ended) {
            CheckAbort();
            if (!NextLine()) {
                Frame& f = *frames.back();
                if (!f.loops.empty() || !f.ifs.empty())
                    throw CompileError{254};
                if (f.kind == FrameKind::Main)
                    EndProgram(0);
                ReturnFromCall();
                continue;
            }
            Line();
        }
    }
};

// ---- Compiler ----------------------------------------------------------------

Compiler::Compiler() = default;
Compiler::~Compiler() = default;

// Returns 0, or a negative code for each failing input: -2 macros folder, -3 or -4 missing files,
// -5 or -6 logs that cannot be written, -8 or -9 unreadable tables. The logs are emptied, and
// stored answers are dropped for the new job.
int Compiler::Init(const char* parametersFile, const char* toolsFile, const char* macrosFolder,
                   const char* canonLog, const char* errorLog, uint32_t axesMask) {
    initialised_ = false;
    buffer_.clear();
    error_ = ErrorInfo{};
    canonError_ = 0;
    auto str = [](const char* s) { return std::string(s ? s : ""); };
    std::string macros = str(macrosFolder);
    if (!macros.empty() && !DirExists(macros))
        return -2;
    std::string par = str(parametersFile), tol = str(toolsFile);
    if (par.empty() || !FileExists(par))
        return -3;
    if (tol.empty() || !FileExists(tol))
        return -4;
    std::string canon = str(canonLog), err = str(errorLog);
    if (!canon.empty() && !WriteWholeFile(canon, ""))
        return -5;
    if (!err.empty() && !WriteWholeFile(err, ""))
        return -6;
    ParamTable params;
    if (!LoadParamFile(par, params))
        return -8;
    ToolTable tools;
    if (!LoadToolFile(tol, tools))
        return -9;
    parFile_ = par;
    tolFile_ = tol;
    macrosFolder_ = macros;
    canonLog_ = canon;
    errorLog_ = err;
    canonLogText_.clear();
    errorLogText_.clear();
    axesMask_ = axesMask & 63u;
    initialParams_ = std::move(params);
    initialTools_ = std::move(tools);
    {
        std::lock_guard<std::mutex> lock(publish_);
        params_ = initialParams_; // what GetGcodeParameter answers before a compile
    }
    // a new job: the answers of the last one do not apply (the program hands
    // its stored answers in again after every Init)
    answers_.clear();
    autoremove_ = false;
    requestPending_ = false;
    tools_ = initialTools_;
    systemNames_.clear();
    initialised_ = true;
    return 0;
}

// Normalises the name as ReadName does: "My Var" is stored as "myvar". Names that are empty or
// longer than 255 characters return 1.
int Compiler::SetNamedParameter(const char* name, double value) {
    if (!name || !*name)
        return 1;
    std::string n;
    for (const char* s = name; *s; ++s)
        if (*s != ' ' && *s != '\t')
            n += Low(*s);
    if (n.empty() || n.size() > 255)
        return 1;
    systemNames_[n] = value;
    return 0;
}

// Adds the trailing slash that FindMacro's plain concatenation needs.
int Compiler::SetUserMacroDirectory(const char* folder) {
    std::string f = folder ? folder : "";
    if (!f.empty() && f.back() != '/')
        f += '/';
    userMacroFolder_ = f;
    return 0;
}

// Reads the published parameters under the lock. Before any compile, these are the ones Init
// loaded.
bool Compiler::GetParameter(int index, double& value) const {
    std::lock_guard<std::mutex> lock(publish_);
    if (!initialised_ || !zcparams::IsValidNumber(index))
        return false;
    value = params_.value[static_cast<size_t>(index)];
    return true;
}

void Compiler::LastTarget(double out[kAxes]) const {
    std::lock_guard<std::mutex> lock(publish_);
    std::copy(lastTarget_, lastTarget_ + kAxes, out);
}

// A new answer for an id replaces the old one. Every answer holds 20 values, and 1 is returned
// when the id is invalid, data is null or the list is full.
int Compiler::AddRuntimeData(int32_t id, int32_t kind, const double* data) {
    if (id <= 0 || !data)
        return 1;
    for (auto& a : answers_)
        if (a.id == id) {
            a.kind = kind;
            std::copy(data, data + 20, a.data);
            return 0;
        }
    if (answers_.size() >= kMaxRuntimeAnswers)
        return 1;
    RuntimeAnswer a;
    a.id = id;
    a.kind = kind;
    std::copy(data, data + 20, a.data);
    answers_.push_back(a);
    return 0;
}

bool Compiler::PendingRequest(DataRequestInfo& out) const {
    if (!requestPending_)
        return false;
    out = request_;
    return true;
}

// Published texts only. Ids from the last compile that ended normally or with a data stop are
// 1-based.
bool Compiler::UserText(int32_t id, bool media, std::string& out) const {
    std::lock_guard<std::mutex> lock(publish_);
    const auto& table = media ? media_ : messages_;
    if (id < 1 || static_cast<size_t>(id) > table.size())
        return false;
    out = table[static_cast<size_t>(id) - 1];
    return true;
}

bool Compiler::UserErrorText(std::string& out) const {
    if (!userErrorSet_)
        return false;
    out = userError_;
    return true;
}

// Result 0 for a normal end, 1 for an error, 2 for an abort, 100 for a data stop, -1 for no Init
// or an internal failure, and -11 or -13 when the new files cannot be saved.
int Compiler::CompileFromFile(const char* fileName, bool blockDelete, uint32_t startLine) {
    abort_.store(false, std::memory_order_relaxed);
    buffer_.clear();
    error_ = ErrorInfo{};
    canonError_ = 0;
    endLine_ = 0;
    firstId_ = 0;
    requestPending_ = false;
    request_ = DataRequestInfo{};
    extCount_ = 0;
    userErrorSet_ = false;
    userError_.clear();
    const bool autoremove = autoremove_;
    // The autoremove request applies to this compile alone and must be set again for the next one.
    autoremove_ = false; // for this compile only
    if (!initialised_)
        return -1;
    blockSize_ = static_cast<int>(options_.Get("canon:block_size"));
    // the published parameters stay as they are until this compile ends
    ParamTable work = initialParams_;
    tools_ = initialTools_;

    Impl im(*this);
    im.blockDelete = blockDelete;
    im.mask = axesMask_;
    // The program links first and sets the machine afterwards, so the linked
    // machine is read now: an axis it does not enable is not available.
    zcplanner::LinkedMachine linked;
    if (zcplanner::ReadLinkedMachine(linked))
        im.mask &= linked.enabledAxes;
    im.arcTol = options_.Get("arc_radius_tol");
    im.loopThreshold = static_cast<long long>(options_.Get("infinite_loop_threshold"));
    im.forcedLast = static_cast<int>(options_.Get("forced_last_cmd_id"));
    im.blockSize = blockSize_;
    im.outputs = static_cast<int>(options_.Get("IO:output_number"));
    im.analogOutputs = static_cast<int>(options_.Get("IO:analog_output_number"));
    im.inputs = static_cast<int>(options_.Get("IO:input_number"));
    im.analogInputs = static_cast<int>(options_.Get("IO:analog_input_number"));
    im.externalData = options_.Flag("enable_external_data_handling");
    im.autoremove = autoremove;
    for (const auto& a : answers_)
        im.answerById[a.id] = &a;
    // A forced first command id takes precedence over a start line.
    const int forcedFirst = static_cast<int>(options_.Get("forced_first_cmd_id"));
    if (forcedFirst > 0) {
        im.restarting = true;
        im.firstEmit = forcedFirst;
    } else if (startLine > 0) {
        im.restarting = true;
        im.firstKnown = false;
        im.startLine = startLine;
        im.checkLoadedTool = true;
    }
    im.buf = &buffer_;
    im.P = &work;
    im.tools = &tools_;

    // Errors inside a called file also record that file and its line. The main line is always the
    // reported line.
    auto fail = [&](int code, int line) {
        error_.present = true;
        error_.code = code;
        error_.line = line;
        if (!im.frames.empty() && im.frames.back()->src != im.mainSrc) {
            error_.file = im.frames.back()->src->path;
            error_.fileLine = im.frames.back()->line;
        }
    };

    int result = 0;
    try {
        Source* src = im.LoadSource(fileName ? fileName : "", true);
        if (!src)
            throw CompileError{170};
        im.mainSrc = src;
        buffer_.reserve(src->Size() / 2 + 64);
        auto main = std::make_unique<Frame>();
        main->src = src;
        im.frames.push_back(std::move(main));
        // A restart sets firstId_ in Prelude, once the first command is emitted.
        if (!im.restarting)
            firstId_ = 1;
        im.Start();
        if (options_.Flag("enable_start_subprogram")) {
            std::string start = im.FindMacro("start.ngc");
            if (!start.empty()) {
                double args[34] = {};
                im.QueueFileCall(start, args, false, false);
                im.StartPending();
            }
        }
        im.Run();
    } catch (const StopCompile&) {
        // Reaching the end before the restart point produced a command means the restart point was
        // never reached, reported as 354.
        if (im.restarting && !im.preludeDone) {
            // the program ended before the restart point
            fail(354, im.mainLine);
            result = 1;
        }
    } catch (const DataStop&) {
        result = 100;
    } catch (const CompileError& e) {
        fail(e.code, im.mainLine);
        result = 1;
    } catch (const CanonError& e) {
        canonError_ = e.canonCode;
        fail(1000, im.mainLine);
        result = 1;
    } catch (int aborted) {
        result = aborted == 2 ? 2 : -1;
    } catch (const std::bad_alloc&) {
        result = -1;
    } catch (...) {
        result = -1;
    }
    endLine_ = im.mainLine;
    // New parameter and tool files are written next to the old ones with ".new" appended, only
    // after a normal end or a data stop.
    if (result == 0 || result == 100) {
        im.SyncPositionParams();
        if (!SaveParamFile(parFile_ + ".new", work))
            result = -11;
        else if (!SaveToolFile(tolFile_ + ".new", tools_))
            result = -13;
    }
    if (autoremove) {
        // answers from the restart point on are asked for again
        const int32_t first = firstId_ > 0 ? firstId_ : 1;
        answers_.erase(std::remove_if(answers_.begin(), answers_.end(),
                                      [&](const RuntimeAnswer& a) { return a.id >= first; }),
                       answers_.end());
    }
    {
        // an aborted or failed-to-run compile leaves what the last one published
        std::lock_guard<std::mutex> lock(publish_);
        // Parameters are published even after a compile error. After an abort or an internal
        // failure, the previous ones stay.
        if (result != 2 && result != -1) {
            params_ = std::move(work);
            if (im.restartExpectedSet)
                std::copy(im.restartExpected, im.restartExpected + kAxes, lastTarget_);
            else
                std::copy(im.pos, im.pos + kAxes, lastTarget_);
        }
        if (result == 0 || result == 100) {
            messages_ = std::move(im.msgTable);
            media_ = std::move(im.mediaTable);
        }
    }
    if (!canonLog_.empty()) {
        // Each compile appends its listing and a separator to the kept text, and the whole log
        // file is rewritten.
        canonLogText_ += DecodeListing(buffer_.data(), buffer_.size(), blockSize_);
        canonLogText_ += "----\n";
        WriteWholeFile(canonLog_, canonLogText_);
    }
    if (!errorLog_.empty() && error_.present) {
        char line[512];
        std::snprintf(line, sizeof line, "error %d line %d file \"%s\" file_line %d canon %d\r\n",
                      error_.code, error_.line, error_.file.c_str(), error_.fileLine, canonError_);
        errorLogText_ += line;
        WriteWholeFile(errorLog_, errorLogText_);
    }
    return result;
}

} // namespace zccore
