// zelvanecnc-compile: compiles a G-code file and prints the decoded canonical
// listing, the error and the parameter and tool tables written back; on demand
// it runs the interpolator over the result and prints the job's statistics.

#include "cnccore.h"
#include "cnccore_canon.h"
#include "cnccore_errors.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// main prints this in full to stdout for -h and --help, and BadUsage prints it to stderr after
// each error. The tool table header in it is the same one main writes into the table it creates
// when --tol is not given.
const char* const kUsage =
    "usage: zelvanecnc-compile [options] program.ngc\n"
    "  --par FILE        parameter table (default: an empty one)\n"
    "  --tol FILE        tool table (default: an empty one)\n"
    "  --macros DIR      macros folder\n"
    "  --user-macros DIR user macros folder\n"
    "  --axes MASK       enabled axes, bit 0 X .. bit 5 C (default 63)\n"
    "  --block-delete    skip lines that start with /\n"
    "  --option NAME KIND VALUE   compiler option (kind 1 bool, 7 integer, 11 real)\n"
    "  --named NAME VALUE         named parameter\n"
    "  --no-tables       do not print the tables written back\n"
    "  --no-listing      print only the result, the statistics and the errors\n"
    "  --start-line N    compile from main program line N\n"
    "  --simulate        run the interpolator and print the statistics; it needs a machine,\n"
    "                    given by --machine or --param (an axis moves only with its\n"
    "                    XMaxVelocity and XAcceleration)\n"
    "  --machine FILE    interpolator parameters, one \"NAME VALUE\" a line, # comments\n"
    "                    (implies --simulate), e.g. \"XMaxVelocity 6000\"\n"
    "  --param NAME VALUE  one interpolator parameter (implies --simulate)\n"
    "  -h, --help        this text\n"
    "\n"
    "Parameter table (--par): one \"NUMBER VALUE\" a line, lengths in mm (in inches when its\n"
    "5106 is 20); numbers it does not give start at their defaults. Example:\n"
    "    5220 1.000000\n"
    "    5221 10.000000\n"
    "    5161 0.000000\n"
    "\n"
    "Tool table (--tol): a header line, an empty line, the loaded-tool row (first column 0:\n"
    "the tool in the spindle), then one row per tool: slot, tool, type, diameter, offsets X Y Z\n"
    "(mm), three tool parameters, the columns separated by tabs. Example:\n"
    "    Slot\tToolId\tToolType\tDiameter[mm]\tToolOffsetX[mm]\tToolOffsetY[mm]\tToolOffsetZ[mm]"
    "\tToolParam1\tToolParam2\tToolParam3\n"
    "    \n"
    "    0\t\t1\t\t1\t\t6.000000\t\t0.000000\t\t0.000000\t\t50.500000\t\t0.000000\t\t0.000000\t\t0.000000\n"
    "    1\t\t1\t\t1\t\t6.000000\t\t0.000000\t\t0.000000\t\t50.500000\t\t0.000000\t\t0.000000\t\t0.000000\n"
    "\n"
    "After a compile that ends 0 (or at a run-time data request) the compiler writes the tables\n"
    "back as FILE.new beside the given --par and --tol files.\n";

// A bad command line: says what was wrong, then how to call.
int BadUsage(const std::string& what) {
    // The message goes first so the reason is not lost under the long usage text.
    std::fprintf(stderr, "zelvanecnc-compile: %s\n%s", what.c_str(), kUsage);
    // 2 is the exit status main uses for every problem found before or instead of compiling. 1 is
    // kept for a failed compile or simulation.
    return 2;
}

// Accepts one whole finite number. Leading blanks and a single '+' are skipped, since from_chars
// takes neither. No trailing text is allowed. For example, " +1.5" gives 1.5, but "1 2" fails
// because from_chars stops at the space. Empty text, "inf" and "nan" also fail.
bool ParseNumber(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    if (b < e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // p == e rejects any leftover characters, and isfinite rejects the infinities and NaN that
    // from_chars can parse.
    return ec == std::errc() && p == e && std::isfinite(out);
}

// Fixed three decimals, whatever the locale.
std::string Fixed(double v) {
    char buf[64];
    if (std::fabs(v) < 0.0005)
        v = 0; // no "-0.000"
    // A value that needs more than 64 characters, such as 1e300 with three decimals, makes
    // to_chars report an error, and "?" is printed instead.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

// "NAME VALUE" lines; "#" starts a comment.
bool ReadMachineFile(const std::string& path, std::vector<std::pair<std::string, double>>& out) {
    // Reads the whole file first, then splits it on '\n'. A last line with no newline is still
    // read.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    bool ok = true;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The comment is cut before trimming, so "XMaxVelocity 6000 # fast" ends up as
        // "XMaxVelocity 6000".
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // Removes a trailing '\r' as well, so files with CRLF line ends parse the same way.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        // The name is the first word. Everything after it, leading blanks included, must be one
        // number for ParseNumber.
        size_t sep = line.find_first_of(" \t", start);
        double v = 0;
        if (sep == std::string::npos || !ParseNumber(line.substr(sep), v)) {
            std::fprintf(stderr, "machine file: bad line: %s\n", line.c_str());
            // Reading goes on after a bad line so that every bad line gets reported. Rows read
            // before it stay in out, but main stops on the false answer.
            ok = false;
            continue;
        }
        out.emplace_back(line.substr(start, sep - start), v);
    }
    return ok;
}

// The index order matches the bits of --axes (bit 0 is X, up to bit 5 for C) and the fields read
// by AxisValue and AxisLine.
const char* const kAxisNames[6] = {"X", "Y", "Z", "A", "B", "C"};

// a must lie in 0..5. There is no range check.
double AxisValue(const ZcAxesData& d, int a) {
    const double v[6] = {d.x, d.y, d.z, d.a, d.b, d.c};
    return v[a];
}

int32_t AxisLine(const ZcAxesTrespassed& d, int a) {
    const int32_t v[6] = {d.x, d.y, d.z, d.a, d.b, d.c};
    return v[a];
}

// Runs the compiled buffer as the program's statistics run does and prints
// what it found. Answers 0, or 1 when the interpolator refused the run.
int Simulate(void* h, uint32_t axes) {
    int32_t count = 0;
    // The canonical words of the last compile, which main runs only after a compile that answered
    // 0.
    const int32_t* words = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    const ZcAxesData start{};
    const int32_t override1000 = 1000;
    // Each setup call runs only if the ones before it answered 0, so r keeps the first failure,
    // and the report below prints it.
    int32_t r = ZelvaneCncSetParam(h, "ForceMotionMode", -1);
    if (r == 0)
        r = ZelvaneCncSetInitialPosition(h, &start);
    if (r == 0)
        r = ZelvaneCncLoadCanonArray(h, words, count);
    if (r == 0)
        r = ZelvaneCncSendCmd(h, 4, &override1000);
    if (r == 0)
        r = ZelvaneCncSendCmd(h, 1, nullptr);
    int32_t timeMs = 0;
    // The loop runs while r is 0. Any Update answer other than 0 or 1 leaves it with that value as
    // the failure.
    while (r == 0) {
        int32_t line = 0, code = 0, reserved = 0, t = 0;
        r = ZelvaneCncUpdate(h, 100000, &line, &code, &reserved, &t, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
        if (r != 0 && r != 1)
            break;
        timeMs = t;
        // Command 5 is sent after every update whose code zccanon::IsUnacknowledged does not flag.
        // If sending it fails, the run stops with -15.
        if (!zccanon::IsUnacknowledged(code) && ZelvaneCncSendCmd(h, 5, nullptr) != 0) {
            r = -15;
            break;
        }
        // An update answer of 1 becomes 0, and the loop goes on. An answer of 0 becomes 1, which
        // ends the loop and counts as success below.
        r = r == 1 ? 0 : 1; // 1: the run ended
    }
    // Any other value is either a setup call's answer, an Update failure, or the -15 from command
    // 5.
    if (r != 1) {
        ZcErrorInfo e{};
        ZelvaneCncGetErrorInfo(h, &e);
        std::printf("simulation failed %d code %d detail %d line %d\n", r, e.f[0], e.f[1], e.f[2]);
        return 1;
    }
    std::printf("time %d ms\n", timeMs);
    ZcAxesData maxFeed{}, minFeed{}, maxVel{}, maxAcc{}, maxFast{}, minFast{};
    ZcCartesianData tcp[4];
    double tcpVelFeed = 0, tcpVelFast = 0;
    ZelvaneCncGetReachedMaximum(h, &maxFeed, &minFeed, &maxVel, &maxAcc, &maxFast, &minFast, &tcp[0], &tcp[1],
                                &tcpVelFeed, &tcp[2], &tcp[3], &tcpVelFast);
    ZcAxesTrespassed overFeed{}, underFeed{}, overFast{}, underFast{}, lineSpeed{}, lineAcc{};
    ZcAxesData speed{}, acc{};
    ZelvaneCncGetTrespassedBoundsInfo(h, &overFeed, &underFeed, &overFast, &underFast);
    ZelvaneCncGetTrespassedDynamicsInfo(h, &lineSpeed, &speed, &lineAcc, &acc);
    // Reports one line group per axis. It skips axes left out of the --axes mask, and axes whose
    // MaxVelocity cannot be read or is not positive. The test !(vmax > 0) also skips NaN.
    for (int a = 0; a < 6; ++a) {
        double vmax = 0;
        const std::string vname = std::string(kAxisNames[a]) + "MaxVelocity";
        if (!(axes & (1u << a)) || ZelvaneCncGetParam(h, vname.c_str(), &vmax) != 0 || !(vmax > 0))
            continue; // not an axis of this machine
        const char* n = kAxisNames[a];
        // positions in mm (degrees), velocities in mm/min, accelerations in mm/s^2
        if (AxisValue(minFeed, a) <= AxisValue(maxFeed, a))
            std::printf("%s feed %s .. %s\n", n, Fixed(AxisValue(minFeed, a) / 1000).c_str(),
                        Fixed(AxisValue(maxFeed, a) / 1000).c_str());
        // Positions and accelerations are divided by 1000 before printing; velocities are printed
        // as read. A range is printed only when its minimum does not exceed its maximum.
        if (AxisValue(minFast, a) <= AxisValue(maxFast, a))
            std::printf("%s rapid %s .. %s\n", n, Fixed(AxisValue(minFast, a) / 1000).c_str(),
                        Fixed(AxisValue(maxFast, a) / 1000).c_str());
        std::printf("%s max velocity %s max acceleration %s\n", n, Fixed(AxisValue(maxVel, a)).c_str(),
                    Fixed(AxisValue(maxAcc, a) / 1000).c_str());
        const std::pair<const char*, int32_t> limits[] = {{"feed above max", AxisLine(overFeed, a)},
                                                          {"feed below min", AxisLine(underFeed, a)},
                                                          {"rapid above max", AxisLine(overFast, a)},
                                                          {"rapid below min", AxisLine(underFast, a)}};
        // A line number above 0 marks where a limit was passed. Rows with 0 are not printed.
        for (auto& [what, line] : limits)
            if (line > 0)
                std::printf("%s %s limit line %d\n", n, what, line);
        if (AxisLine(lineSpeed, a) > 0)
            std::printf("%s velocity exceeded line %d asked %s\n", n, AxisLine(lineSpeed, a),
                        Fixed(AxisValue(speed, a)).c_str());
        if (AxisLine(lineAcc, a) > 0)
            std::printf("%s acceleration exceeded line %d reached %s\n", n, AxisLine(lineAcc, a),
                        Fixed(AxisValue(acc, a) / 1000).c_str());
    }
    std::printf("tcp max velocity feed %s rapid %s\n", Fixed(tcpVelFeed).c_str(), Fixed(tcpVelFast).c_str());
    // Asks for every tool number from 0 to 9999 and prints only those the interpolator answers 0
    // for. Lengths are divided by 1000, as the positions are.
    for (int32_t tool = 0; tool <= 9999; ++tool) {
        double feed = 0, fast = 0;
        if (ZelvaneCncGetToolPathLength(h, tool, &feed, &fast) == 0)
            std::printf("tool %d feed %s rapid %s\n", tool, Fixed(feed / 1000).c_str(),
                        Fixed(fast / 1000).c_str());
    }
    return 0;
}

// Copies the file byte for byte to stdout. main ignores the false answer, so a missing .new file
// shows only its "====" heading.
bool Dump(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        std::fwrite(buf, 1, n, stdout);
    std::fclose(f);
    return true;
}

// Temporary tables, removed at the end and on an interrupt: the names live in
// fixed storage so the signal handler reads them without allocating.
constexpr int kMaxTemps = 2;
// Each slot holds a created table's name and the name of its ".new" sibling, which the compiler
// may write. Both are removed, at 512 bytes each.
char gTemps[kMaxTemps][2][512];
volatile std::sig_atomic_t gTempCount = 0;

// Only slots counted by gTempCount are read, so a slot being filled is never touched. unlink's
// answer is ignored, so a .new file that was never written costs nothing.
void RemoveTemps() {
    for (int i = 0; i < gTempCount; ++i)
        for (int k = 0; k < 2; ++k)
            ::unlink(gTemps[i][k]);
}

// After removing the tables, it puts back the default action and raises the signal again. The
// process then ends as that signal would end it.
extern "C" void OnInterrupt(int sig) {
    RemoveTemps();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Creates at most two tables, in TMPDIR or else /tmp, and lists them for removal. An empty string
// means failure: the limit was reached, the file could not be created, or it could not be written.
std::string MakeTempFile(const char* content) {
    if (gTempCount >= kMaxTemps)
        return {};
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelvanecnc-compile-XXXXXX";
    // 5 makes room for ".new" and the terminating NUL in a gTemps entry. A TMPDIR too long for
    // that falls back to /tmp.
    if (pattern.size() + 5 > sizeof gTemps[0][0])
        pattern = "/tmp/zelvanecnc-compile-XXXXXX";
    // mkstemp fills in the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // An interrupt between creating the file and listing it would leave the file behind.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupts, sig);
    ::sigprocmask(SIG_BLOCK, &interrupts, &previous);
    int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        const int i = gTempCount;
        std::snprintf(gTemps[i][0], sizeof gTemps[i][0], "%s", name.data());
        std::snprintf(gTemps[i][1], sizeof gTemps[i][1], "%s.new", name.data());
        // The count is raised only after both names are stored, so the handler never unlinks a
        // half-written name.
        gTempCount = i + 1;
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0)
        return {};
    const size_t len = std::strlen(content);
    // Writing the empty parameter table writes 0 bytes, and that matches len, so it succeeds. On a
    // short write the file stays listed, and RemoveTemps deletes it later.
    if (::write(fd, content, len) != static_cast<ssize_t>(len)) {
        ::close(fd);
        return {};
    }
    ::close(fd);
    return name.data();
}

// Empty when the file can be read, else why not.
std::string Unreadable(const std::string& path, bool folder = false) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (folder)
        return S_ISDIR(st.st_mode) ? std::string() : std::string("not a folder");
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

// Turns the answers of ZelvaneCncCompilerCompileFromFile into the text printed after "result N:".
const char* ResultText(int32_t r) {
    switch (r) {
    case 0:
        return "compiled";
    case 1:
        return "compile error";
    case 2:
        return "aborted";
    case 100:
        return "stopped at a run-time data request";
    case -1:
        return "not initialised or out of memory";
    case -11:
        return "the parameter table could not be written back";
    case -13:
        return "the tool table could not be written back";
    default:
        return "unknown result";
    }
}

// Turns the failures of ZelvaneCncCompilerInit into words. par and tol may be the names of the
// created tables when the user gave none.
std::string InitFailure(int32_t r, const std::string& par, const std::string& tol,
                        const std::string& macros) {
    switch (r) {
    case -2:
        return "the macros folder " + macros + " is missing";
    case -3:
        return "cannot read the parameter table " + par;
    case -4:
        return "cannot read the tool table " + tol;
    case -8:
        return "the parameter table " + par + " does not parse (\"NUMBER VALUE\" lines)";
    case -9:
        return "the tool table " + tol + " does not parse (see --help)";
    default:
        return "the compiler refused to start (" + std::to_string(r) + ")";
    }
}

// The error of the last compile in words: code, file, line and the shared text.
void PrintError(const std::string& program) {
    int32_t code = 0, line = 0, fileLine = 0;
    char file[4096] = {};
    // An answer other than 1 prints nothing, so main shows only the result line.
    if (ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fileLine, sizeof file, file) != 1)
        return;
    std::string text;
    if (code == ZC_ERR_CANONICAL_LAYER) {
        const int32_t canon = ZelvaneCncCompilerGetCanonLayerErrorCode();
        // Only the low seven bits choose the text, and the full code is printed beside it.
        const char* t = ZcCanonErrorText(canon & 0x7F);
        text =
            std::string(t ? t : "canonical layer error") + " (canonical code " + std::to_string(canon) + ")";
    } else if (code == ZC_ERR_USER_ERROR) {
        char user[1024] = {};
        text = ZelvaneCncCompilerGetUserCompileTimeErrorMessage(sizeof user, user) == 0 ? user : "user error";
    } else {
        const char* t = ZcCompileErrorText(code);
        text = t ? t : "unknown error";
    }
    // A file name means the error lies in a called file. fileLine counts in that file, and line is
    // the main program's line that called it.
    if (file[0])
        std::printf("error E%04d at line %d of %s (called from line %d of %s): %s\n", code, fileLine, file,
                    line, program.c_str(), text.c_str());
    else
        std::printf("error E%04d at line %d of %s: %s\n", code, line, program.c_str(), text.c_str());
}

// The whole listing in one piece: the size query decodes it, the copy after
// it takes the same text, written with one call.
void PrintListing() {
    const int32_t need = ZelvaneCncCompilerGetListing(0, nullptr);
    // A size of zero or below prints nothing.
    if (need <= 0)
        return;
    // The extra byte leaves room for the terminator. Only need bytes are written out.
    const size_t size = static_cast<size_t>(need) + 1;
    std::unique_ptr<char[]> text(new char[size]); // no zero fill: the listing overwrites it
    // If the second call returns a different length, nothing is printed rather than a partial
    // listing.
    if (ZelvaneCncCompilerGetListing(static_cast<int32_t>(size), text.get()) != need)
        return;
    std::fwrite(text.get(), 1, static_cast<size_t>(need), stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::string par, tol, macros, userMacros, program;
    uint32_t axes = 63;
    bool blockDelete = false, tables = true, listing = true, simulate = false, badMachine = false;
    uint32_t startLine = 0;
    std::vector<std::pair<std::string, double>> machine;
    struct Opt {
        std::string name;
        int kind;
        std::string value;
    };
    std::vector<Opt> opts;
    std::vector<std::pair<std::string, double>> named;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // True when fewer than n arguments follow the option.
        auto missing = [&](int n) { return i + n >= argc; };
        auto needs = [&](int n) {
            return "option " + a + " needs " + std::to_string(n) + (n == 1 ? " value" : " values");
        };
        // One check covers every option that takes a single value, so the branches below can read
        // argv[++i] safely.
        if (a == "--par" || a == "--tol" || a == "--macros" || a == "--user-macros" || a == "--axes" ||
            a == "--start-line" || a == "--machine") {
            if (missing(1))
                return BadUsage(needs(1));
        }
        if (a == "--par") {
            par = argv[++i];
        } else if (a == "--tol") {
            tol = argv[++i];
        } else if (a == "--macros") {
            macros = argv[++i];
        } else if (a == "--user-macros") {
            userMacros = argv[++i];
        } else if (a == "--axes") {
            // Base 0 accepts decimal, 0x hex or 0-prefixed octal, such as 0x3F for 63. Text that
            // is not a number gives 0 without an error.
            axes = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (a == "--block-delete")
            blockDelete = true;
        else if (a == "--no-tables")
            tables = false;
        else if (a == "--no-listing")
            listing = false;
        else if (a == "--option") {
            if (missing(3))
                return BadUsage(needs(3));
            // The kind is not checked here. Text that is not a number becomes 0, and
            // ZelvaneCncCompilerSetParameter decides whether to take it.
            opts.push_back({argv[i + 1], std::atoi(argv[i + 2]), argv[i + 3]});
            i += 3;
        } else if (a == "--named") {
            if (missing(2))
                return BadUsage(needs(2));
            double v = 0;
            if (!ParseNumber(argv[i + 2], v))
                return BadUsage(std::string("--named ") + argv[i + 1] + ": not a number: " + argv[i + 2]);
            named.emplace_back(argv[i + 1], v);
            i += 2;
        } else if (a == "--start-line") {
            double v = 0;
            // Only whole numbers from 0 to 2e9 pass, so "12.5", "-1" and "1e10" are all refused.
            if (!ParseNumber(argv[++i], v) || v < 0 || v > 2e9 || v != std::floor(v))
                return BadUsage(std::string("--start-line: not a line number: ") + argv[i]);
            startLine = static_cast<uint32_t>(v);
        } else if (a == "--simulate")
            simulate = true;
        else if (a == "--machine") {
            // A machine file turns on simulation even when it cannot be read. Its errors only set
            // badMachine, so parsing goes on and all of them are reported before the exit at the
            // badMachine check.
            simulate = true;
            const std::string file = argv[++i];
            if (const std::string why = Unreadable(file); !why.empty()) {
                std::fprintf(stderr, "zelvanecnc-compile: cannot read the machine file %s: %s\n",
                             file.c_str(), why.c_str());
                badMachine = true;
            } else if (!ReadMachineFile(file, machine))
                badMachine = true;
        } else if (a == "--param") {
            if (missing(2))
                return BadUsage(needs(2));
            simulate = true;
            double v = 0;
            if (!ParseNumber(argv[i + 2], v)) {
                std::fprintf(stderr, "bad value: %s %s\n", argv[i + 1], argv[i + 2]);
                badMachine = true;
            }
            // A bad value is still stored as 0, but badMachine stops the run before any row is
            // used.
            machine.emplace_back(argv[i + 1], v);
            i += 2;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" is also taken as an unknown option. Every other argument that is not an
            // option replaces the program, so the last one given wins.
            return BadUsage("unknown option: " + a);
        } else
            program = a;
    }
    if (program.empty())
        return BadUsage("no program given");
    if (badMachine)
        return 2;
    if (simulate && machine.empty())
        return BadUsage("--simulate needs a machine: --machine FILE or --param NAME VALUE");
    // Every file named on the command line is checked first, so a failure says which.
    const struct {
        const char* what;
        const std::string& path;
        bool folder;
    } inputs[] = {{"program", program, false},
                  {"parameter table", par, false},
                  {"tool table", tol, false},
                  {"macros folder", macros, true},
                  {"user macros folder", userMacros, true}};
    for (const auto& in : inputs) {
        if (in.path.empty())
            continue;
        if (const std::string why = Unreadable(in.path, in.folder); !why.empty()) {
            // The program is recognised by address, not by text, so a table with the same path as
            // the program still gets its own message.
            if (&in.path == &program)
                std::printf("error E%04d: cannot read the program %s: %s\n", ZC_ERR_UNABLE_TO_OPEN_FILE,
                            program.c_str(), why.c_str());
            else
                std::printf("error: cannot read the %s %s: %s\n", in.what, in.path.c_str(), why.c_str());
            return 2;
        }
    }
    // The compile reads its axes from the linked machine, as in the program.
    void* interpolator = nullptr;
    if (simulate) {
        interpolator = ZelvaneCncGetHandle();
        // The handle is linked first, and parameters are sent only while every earlier call
        // succeeded. The first refusal stops the rest.
        bool ok = interpolator && ZelvaneCncLinkCompilerAndInterpolator(interpolator) == 0;
        for (const auto& [name, value] : machine)
            if (ok && ZelvaneCncSetParam(interpolator, name.c_str(), value) != 0) {
                std::fprintf(stderr, "parameter refused: %s\n", name.c_str());
                ok = false;
            }
        // ZelvaneCncAllParametersSet runs only once every row was taken. When ok is false, r stays
        // 0 and adds no second message.
        int32_t r = ok ? ZelvaneCncAllParametersSet(interpolator, 4, 2000) : 0;
        if (ok && r != 0) {
            std::fprintf(stderr, "machine refused: %d\n", r);
            ok = false;
        }
        if (!ok) {
            if (interpolator)
                ZelvaneCncFreeHandle(interpolator);
            return 2;
        }
    }
    // The handlers are set only after every early return, just before the first table is created,
    // so they can only remove files this run made.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGHUP, OnInterrupt);
    // This records whether the user gave each table before MakeTempFile fills in the empty names,
    // so created tables are never reported as written beside the user's files.
    const bool userPar = !par.empty(), userTol = !tol.empty();
    if (par.empty())
        par = MakeTempFile("");
    if (tol.empty())
        tol = MakeTempFile(
            "Slot\tToolId\tToolType\tDiameter[mm]\tToolOffsetX[mm]\tToolOffsetY[mm]\tToolOffsetZ[mm]\t"
            "ToolParam1\tToolParam2\tToolParam3\r\n\r\n");
    int rc = 0;
    if (par.empty() || tol.empty()) {
        std::printf("error: cannot write a temporary table (TMPDIR or /tmp): %s\n", std::strerror(errno));
        rc = 2;
    }
    // Options are set before ZelvaneCncCompilerInit. After the first refusal, the others are
    // skipped.
    for (const auto& o : opts)
        if (rc == 0 && ZelvaneCncCompilerSetParameter(o.name.c_str(), o.kind, o.value.c_str()) != 0) {
            std::fprintf(stderr, "option refused: %s\n", o.name.c_str());
            rc = 2;
        }
    // -1 only holds the place when an earlier step failed. The rc test below keeps it from being
    // reported as an init failure.
    int32_t r = rc ? -1 : ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), macros.c_str(), "", "", axes);
    if (r != 0 && rc == 0) {
        std::printf("error: %s\n", InitFailure(r, par, tol, macros).c_str());
        rc = 2;
    }
    if (rc == 0) {
        ZelvaneCncCompilerSetUserMacroDirectory(userMacros.c_str());
        for (const auto& n : named)
            ZelvaneCncCompilerSetGcodeNamedParameter(n.first.c_str(), 1, n.second);
        // The listing and the result are printed whatever the compile answers. Any answer other
        // than 0, including 100, makes the exit status 1.
        r = ZelvaneCncCompilerCompileFromFile(program.c_str(), blockDelete ? 1 : 0, startLine);
        if (listing)
            PrintListing();
        std::printf("result %d: %s\n", r, ResultText(r));
        if (r == 1)
            PrintError(program);
        if (r != 0)
            rc = 1;
        // Tables come back on 0 and 100. Only tables the user named are reported, because created
        // ones are removed at the end.
        if ((r == 0 || r == 100) && (userPar || userTol)) {
            // the user's own folders get new files: say so
            std::string wrote;
            if (userPar)
                wrote = par + ".new";
            if (userTol)
                wrote += (wrote.empty() ? "" : " and ") + tol + ".new";
            std::printf("wrote %s beside the given tables\n", wrote.c_str());
        }
        // Simulation runs only after a clean compile, and its 0 or 1 becomes the exit status.
        if (r == 0 && interpolator)
            rc = Simulate(interpolator, axes);
        if (r == 0 && tables) {
            std::printf("==== %s.new\n", par.c_str());
            std::fflush(stdout);
            Dump(par + ".new");
            std::printf("==== %s.new\n", tol.c_str());
            std::fflush(stdout);
            Dump(tol + ".new");
        }
    }
    if (interpolator) {
        // The compiler is unlinked from the interpolator before the handle is freed.
        ZelvaneCncLinkCompilerAndInterpolator(nullptr);
        ZelvaneCncFreeHandle(interpolator);
    }
    // Reached on every path after the tables were made, so every created table and its .new file
    // are removed.
    RemoveTemps();
    return rc;
}
