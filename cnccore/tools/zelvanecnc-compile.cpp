// zelvanecnc-compile: compiles a G-code file and prints the decoded canonical
// listing, the error and the parameter and tool tables written back; on demand
// it runs the interpolator over the result and prints the job's statistics.

#include "cnccore.h"
#include "cnccore_canon.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Usage() {
    std::fprintf(
        stderr,
        "usage: zelvanecnc-compile [options] program.ngc\n"
        "  --par FILE        parameters file (default: an empty one)\n"
        "  --tol FILE        tool table file (default: an empty one)\n"
        "  --macros DIR      macros folder\n"
        "  --user-macros DIR user macros folder\n"
        "  --axes MASK       enabled axes, bit 0 X .. bit 5 C (default 63)\n"
        "  --block-delete    skip lines that start with /\n"
        "  --option NAME KIND VALUE   compiler option (kind 1 bool, 7 integer, 11 real)\n"
        "  --named NAME VALUE         named parameter\n"
        "  --no-tables       do not print the tables written back\n"
        "  --start-line N    compile from main program line N\n"
        "  --simulate        run the interpolator and print the statistics\n"
        "  --machine FILE    interpolator parameters, one \"NAME VALUE\" a line (implies --simulate)\n"
        "  --param NAME VALUE  one interpolator parameter (implies --simulate)\n");
}

bool ParseNumber(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    if (b < e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && std::isfinite(out);
}

// Fixed three decimals, whatever the locale.
std::string Fixed(double v) {
    char buf[64];
    if (std::fabs(v) < 0.0005)
        v = 0; // no "-0.000"
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

// "NAME VALUE" lines; "#" starts a comment.
bool ReadMachineFile(const std::string& path, std::vector<std::pair<std::string, double>>& out) {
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
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        size_t sep = line.find_first_of(" \t", start);
        double v = 0;
        if (sep == std::string::npos || !ParseNumber(line.substr(sep), v)) {
            std::fprintf(stderr, "machine file: bad line: %s\n", line.c_str());
            ok = false;
            continue;
        }
        out.emplace_back(line.substr(start, sep - start), v);
    }
    return ok;
}

const char* const kAxisNames[6] = {"X", "Y", "Z", "A", "B", "C"};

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
    const int32_t* words = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
    const ZcAxesData start{};
    const int32_t override1000 = 1000;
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
    while (r == 0) {
        int32_t line = 0, code = 0, reserved = 0, t = 0;
        r = ZelvaneCncUpdate(h, 100000, &line, &code, &reserved, &t, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
        if (r != 0 && r != 1)
            break;
        timeMs = t;
        if (!zccanon::IsUnacknowledged(code) && ZelvaneCncSendCmd(h, 5, nullptr) != 0) {
            r = -15;
            break;
        }
        r = r == 1 ? 0 : 1; // 1: the run ended
    }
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
        if (AxisValue(minFast, a) <= AxisValue(maxFast, a))
            std::printf("%s rapid %s .. %s\n", n, Fixed(AxisValue(minFast, a) / 1000).c_str(),
                        Fixed(AxisValue(maxFast, a) / 1000).c_str());
        std::printf("%s max velocity %s max acceleration %s\n", n, Fixed(AxisValue(maxVel, a)).c_str(),
                    Fixed(AxisValue(maxAcc, a) / 1000).c_str());
        const std::pair<const char*, int32_t> limits[] = {{"feed above max", AxisLine(overFeed, a)},
                                                          {"feed below min", AxisLine(underFeed, a)},
                                                          {"rapid above max", AxisLine(overFast, a)},
                                                          {"rapid below min", AxisLine(underFast, a)}};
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
    for (int32_t tool = 0; tool <= 9999; ++tool) {
        double feed = 0, fast = 0;
        if (ZelvaneCncGetToolPathLength(h, tool, &feed, &fast) == 0)
            std::printf("tool %d feed %s rapid %s\n", tool, Fixed(feed / 1000).c_str(),
                        Fixed(fast / 1000).c_str());
    }
    return 0;
}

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

std::string MakeTempFile(const char* content) {
    char name[] = "/tmp/zelvanecnc-compile-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0)
        return {};
    if (::write(fd, content, std::strlen(content)) < 0) {
        ::close(fd);
        return {};
    }
    ::close(fd);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    std::string par, tol, macros, userMacros, program;
    uint32_t axes = 63;
    bool blockDelete = false, tables = true, simulate = false, badMachine = false;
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
        auto need = [&](int n) {
            if (i + n >= argc) {
                Usage();
                std::exit(2);
            }
        };
        if (a == "--par") {
            need(1);
            par = argv[++i];
        } else if (a == "--tol") {
            need(1);
            tol = argv[++i];
        } else if (a == "--macros") {
            need(1);
            macros = argv[++i];
        } else if (a == "--user-macros") {
            need(1);
            userMacros = argv[++i];
        } else if (a == "--axes") {
            need(1);
            axes = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (a == "--block-delete")
            blockDelete = true;
        else if (a == "--no-tables")
            tables = false;
        else if (a == "--option") {
            need(3);
            opts.push_back({argv[i + 1], std::atoi(argv[i + 2]), argv[i + 3]});
            i += 3;
        } else if (a == "--named") {
            need(2);
            double v = 0;
            if (!ParseNumber(argv[i + 2], v)) {
                Usage();
                return 2;
            }
            named.emplace_back(argv[i + 1], v);
            i += 2;
        } else if (a == "--start-line") {
            need(1);
            double v = 0;
            if (!ParseNumber(argv[++i], v) || v < 0 || v > 2e9 || v != std::floor(v)) {
                Usage();
                return 2;
            }
            startLine = static_cast<uint32_t>(v);
        } else if (a == "--simulate")
            simulate = true;
        else if (a == "--machine") {
            need(1);
            simulate = true;
            if (!ReadMachineFile(argv[++i], machine))
                badMachine = true;
        } else if (a == "--param") {
            need(2);
            simulate = true;
            double v = 0;
            if (!ParseNumber(argv[i + 2], v)) {
                std::fprintf(stderr, "bad value: %s %s\n", argv[i + 1], argv[i + 2]);
                badMachine = true;
            }
            machine.emplace_back(argv[i + 1], v);
            i += 2;
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            Usage();
            return 2;
        } else
            program = a;
    }
    if (program.empty()) {
        Usage();
        return 2;
    }
    if (badMachine)
        return 2;
    // The compile reads its axes from the linked machine, as in the program.
    void* interpolator = nullptr;
    if (simulate) {
        interpolator = ZelvaneCncGetHandle();
        bool ok = interpolator && ZelvaneCncLinkCompilerAndInterpolator(interpolator) == 0;
        for (const auto& [name, value] : machine)
            if (ok && ZelvaneCncSetParam(interpolator, name.c_str(), value) != 0) {
                std::fprintf(stderr, "parameter refused: %s\n", name.c_str());
                ok = false;
            }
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
    std::vector<std::string> temps;
    if (par.empty()) {
        par = MakeTempFile("");
        temps.push_back(par);
    }
    if (tol.empty()) {
        tol = MakeTempFile(
            "Slot\tToolId\tToolType\tDiameter[mm]\tToolOffsetX[mm]\tToolOffsetY[mm]\tToolOffsetZ[mm]\t"
            "ToolParam1\tToolParam2\tToolParam3\r\n\r\n");
        temps.push_back(tol);
    }
    int rc = 0;
    for (const auto& o : opts)
        if (ZelvaneCncCompilerSetParameter(o.name.c_str(), o.kind, o.value.c_str()) != 0) {
            std::fprintf(stderr, "option refused: %s\n", o.name.c_str());
            rc = 2;
        }
    int32_t r = rc ? -1 : ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), macros.c_str(), "", "", axes);
    if (r != 0 && rc == 0) {
        std::fprintf(stderr, "init failed: %d\n", r);
        rc = 2;
    }
    if (rc == 0) {
        ZelvaneCncCompilerSetUserMacroDirectory(userMacros.c_str());
        for (const auto& n : named)
            ZelvaneCncCompilerSetGcodeNamedParameter(n.first.c_str(), 1, n.second);
        r = ZelvaneCncCompilerCompileFromFile(program.c_str(), blockDelete ? 1 : 0, startLine);
        int32_t need = ZelvaneCncCompilerGetListing(0, nullptr);
        std::vector<char> text(static_cast<size_t>(need) + 1);
        ZelvaneCncCompilerGetListing(need + 1, text.data());
        std::fputs(text.data(), stdout);
        std::printf("result %d\n", r);
        if (r == 1) {
            int32_t code = 0, line = 0, fileLine = 0;
            char file[256] = {};
            if (ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fileLine, sizeof file, file) == 1) {
                std::printf("error %d line %d", code, line);
                if (file[0])
                    std::printf(" (%s, line %d)", file, fileLine);
                if (code == 1000)
                    std::printf(" canon %d", ZelvaneCncCompilerGetCanonLayerErrorCode());
                std::printf("\n");
            }
            rc = 1;
        } else if (r != 0) {
            rc = 1;
        }
        if (r == 0 && interpolator)
            rc = Simulate(interpolator, axes);
        if (r == 0 && tables) {
            std::printf("==== %s.new\n", par.c_str());
            Dump(par + ".new");
            std::printf("==== %s.new\n", tol.c_str());
            Dump(tol + ".new");
        }
    }
    if (interpolator) {
        ZelvaneCncLinkCompilerAndInterpolator(nullptr);
        ZelvaneCncFreeHandle(interpolator);
    }
    for (const auto& t : temps) {
        ::unlink(t.c_str());
        ::unlink((t + ".new").c_str());
    }
    return rc;
}
