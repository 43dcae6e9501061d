// zelvanecnc-compile: compiles a G-code file and prints the decoded canonical
// listing, the error and the parameter and tool tables written back.

#include "cnccore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: zelvanecnc-compile [options] program.ngc\n"
                         "  --par FILE        parameters file (default: an empty one)\n"
                         "  --tol FILE        tool table file (default: an empty one)\n"
                         "  --macros DIR      macros folder\n"
                         "  --user-macros DIR user macros folder\n"
                         "  --axes MASK       enabled axes, bit 0 X .. bit 5 C (default 63)\n"
                         "  --block-delete    skip lines that start with /\n"
                         "  --option NAME KIND VALUE   compiler option (kind 1 bool, 7 integer, 11 real)\n"
                         "  --named NAME VALUE         named parameter\n"
                         "  --no-tables       do not print the tables written back\n");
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
    bool blockDelete = false, tables = true;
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
            named.emplace_back(argv[i + 1], std::strtod(argv[i + 2], nullptr));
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
        r = ZelvaneCncCompilerCompileFromFile(program.c_str(), blockDelete ? 1 : 0, 0);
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
        } else if (tables) {
            std::printf("==== %s.new\n", par.c_str());
            Dump(par + ".new");
            std::printf("==== %s.new\n", tol.c_str());
            Dump(tol + ".new");
        }
    }
    for (const auto& t : temps) {
        ::unlink(t.c_str());
        ::unlink((t + ".new").c_str());
    }
    return rc;
}
