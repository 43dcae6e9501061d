// A new program followed by a load of the same 1,000,000-line raster, over and over, as an
// operator or a client reloading a part does: the whole program shell up as at a real start
// (DesktopBenchProgram.h), connected to the board emulator, on the work page (the editor;
// the 3D view is hidden there) or another page. After each cycle (the tool path made, the
// analysis ended, half a second of rest) the resident set, the heap the allocator holds and
// the part of it in use. The target: after the first cycle, the next ten add at most 50 MB
// of resident memory.
//
//   program_reload_bench [--lines=<n>] [--cycles=<n>] [--page=work|work3d|home] [--arenas]
//                        [--all-cores]
//     (default 1000000 lines, 11 cycles, the work page; --arenas: each of the allocator's
//     arenas after a cycle; --all-cores: not pinned, as the program runs on a desktop computer)

#include "RasterOpenBench.h"

#include "osCNCManager.h"
#include "osGLSceneFrame.h"
#include "osGLSceneViewer.h"

#include <chrono>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

struct TCycle {
    double Ms = 0;
    int64_t AfterNewInUseKb = 0; // in use once NEW has dropped the program before
    int64_t RssKb = 0;
    int64_t HeapKb = 0;  // what the allocator holds from the system (arenas and mapped blocks)
    int64_t InUseKb = 0; // of it, handed out
};

// The allocator's heaps as malloc_info tells them: per arena the memory it holds from the
// system and the part of it free ("main" first, then the threads' arenas).
std::string ArenaSummary() {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f)
        return {};
    malloc_info(0, f);
    std::fclose(f);
    const std::string xml(text, size);
    std::free(text);
    std::string out;
    size_t at = 0;
    int arenas = 0;
    while ((at = xml.find("<heap nr=", at)) != std::string::npos) {
        const size_t end = xml.find("</heap>", at);
        const std::string heap = xml.substr(at, end - at);
        at = end;
        const auto number = [&](const std::string& Key) -> long long {
            const size_t k = heap.find(Key);
            if (k == std::string::npos)
                return 0;
            const size_t q = heap.find("size=\"", k);
            return q == std::string::npos ? 0 : std::atoll(heap.c_str() + q + 6);
        };
        const long long system = number("<system type=\"current\"");
        const long long free = number("<total type=\"fast\"") + number("<total type=\"rest\"");
        char buf[64];
        std::snprintf(buf, sizeof buf, " %lld/%lld", system >> 20, free >> 20);
        out += buf;
        ++arenas;
    }
    return std::to_string(arenas) + " arenas (MB held/free):" + out;
}

TCycle Measure(double Ms) {
    const struct mallinfo2 m = mallinfo2();
    TCycle c;
    c.Ms = Ms;
    c.RssKb = zcbench::StatusKb("VmRSS");
    c.HeapKb = int64_t((m.arena + m.hblkhd) / 1024);
    c.InUseKb = int64_t((m.uordblks + m.hblkhd) / 1024);
    return c;
}

int64_t InUseKb() {
    const struct mallinfo2 m = mallinfo2();
    return int64_t((m.uordblks + m.hblkhd) / 1024);
}

bool Cycle(TDesktopFrame* Frame, const QString& File, double& Ms, int64_t& AfterNewInUseKb) {
    const auto begin = std::chrono::steady_clock::now();
    // NEW as the screen asks it (the program is unmodified: no question), then the open.
    Frame->ProjectNew();
    zcbench::WaitUntil([] { return false; }, 200);
    AfterNewInUseKb = InUseKb();
    if (!Frame->ProjectFileLoad(File, true)) {
        std::fprintf(stderr, "program_reload_bench: the load failed\n");
        return false;
    }
    TGLSceneFrame* scene = Frame->GLSceneFrame();
    const bool shown = zcbench::WaitUntil(
        [&] {
            return scene->ToolPath() && !CNCManager->InProjectFileLoad() && !CNCManager->InCompiling() &&
                   scene->GLSceneViewer()->ShowsWholeScene();
        },
        120000);
    Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!shown)
        std::fprintf(stderr, "program_reload_bench: no tool path after the load\n");
    return shown;
}

int RunBench(int Lines, int Cycles, bool Arenas, TViewMode Page) {
    zcbench::TDesktopBenchProgram program("program_reload_bench");
    const QString file = zcbench::StartWithRaster(program, "program_reload_bench", Lines, Page);
    if (file.isEmpty())
        return 1;
    TDesktopFrame* frame = program.Frame();
    const TCycle start = Measure(0);
    std::printf("  before the first cycle: resident %lld MB, heap %lld MB (%lld MB in use)\n",
                static_cast<long long>(start.RssKb / 1024), static_cast<long long>(start.HeapKb / 1024),
                static_cast<long long>(start.InUseKb / 1024));
    std::vector<TCycle> cycles;
    for (int i = 0; i < Cycles; ++i) {
        double ms = 0;
        int64_t afterNew = 0;
        if (!Cycle(frame, file, ms, afterNew))
            return 1;
        zcbench::WaitUntil([] { return false; }, 500);
        cycles.push_back(Measure(ms));
        TCycle& c = cycles.back();
        c.AfterNewInUseKb = afterNew;
        std::printf("  cycle %2d: %6.0f ms   resident %5lld MB   heap %5lld MB (%5lld MB in use; %lld MB "
                    "after NEW)\n",
                    i + 1, c.Ms, static_cast<long long>(c.RssKb / 1024),
                    static_cast<long long>(c.HeapKb / 1024), static_cast<long long>(c.InUseKb / 1024),
                    static_cast<long long>(c.AfterNewInUseKb / 1024));
        if (Arenas)
            std::printf("            %s\n", ArenaSummary().c_str());
        std::fflush(stdout);
    }
    const TCycle& first = cycles.front();
    const TCycle& last = cycles.back();
    std::printf("  after the first cycle, %d more added %+lld MB resident (target <= 50 MB), heap %+lld MB, "
                "in use %+lld MB\n",
                Cycles - 1, static_cast<long long>((last.RssKb - first.RssKb) / 1024),
                static_cast<long long>((last.HeapKb - first.HeapKb) / 1024),
                static_cast<long long>((last.InUseKb - first.InUseKb) / 1024));
    program.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int lines = 1000000;
    int cycles = 11;
    bool arenas = false;
    bool allCores = false;
    TViewMode page = vwmd_ProjectWork;
    for (int i = 1; i < argc; ++i) {
        if (zcbench::IntOption(argv[i], "--lines=", lines) ||
            zcbench::IntOption(argv[i], "--cycles=", cycles, 2))
            continue;
        if (std::strcmp(argv[i], "--arenas") == 0)
            arenas = true;
        else if (std::strcmp(argv[i], "--all-cores") == 0)
            allCores = true;
        else if (std::strcmp(argv[i], "--page=home") == 0)
            page = vwmd_Home;
        else if (std::strcmp(argv[i], "--page=work3d") == 0)
            page = vwmd_ProjectWork3D;
        else if (std::strcmp(argv[i], "--page=work") == 0)
            page = vwmd_ProjectWork;
    }
    const int cores = zcbench::PrepareDesktopBench(!allCores);
    QApplication app(argc, argv);
    if (cores > 0)
        std::printf("program_reload_bench: pinned to %d cores\n", cores);
    else
        std::printf("program_reload_bench: on every core\n");
    return RunBench(lines, cycles, arenas, page);
}
