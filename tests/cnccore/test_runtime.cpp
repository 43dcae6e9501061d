// Run-time data requests, user messages and media, and restarts: several
// compiles of one job in one run folder, as the program's compile steps make them.

#include "cnccore_canon.h"
#include "CncTestUtil.h"

#include <chrono>
#include <cmath>
#include <future>
#include <sys/stat.h>
#include <thread>

using namespace cnctest;

namespace {

// One decoded canon command. Equality compares code, id, line and arguments but not `end`, so the
// same command from two compiles matches even when it sits at another word offset, as in the
// replay and restart tail checks.
struct Cmd {
    int32_t code = 0, id = 0, line = 0;
    std::vector<int32_t> args;
    size_t end = 0; // word index after the command
    bool operator==(const Cmd& o) const {
        return code == o.code && id == o.id && line == o.line && args == o.args;
    }
};

// Walks the raw word buffer with zccanon::Reader and returns every command it yields, in buffer
// order. A malformed tail fails the test without aborting it, and the commands read before it are
// still returned.
std::vector<Cmd> Decode(const std::vector<int32_t>& words) {
    std::vector<Cmd> out;
    zccanon::Reader rd(words.data(), words.size());
    zccanon::Command c;
    while (rd.Next(c)) {
        Cmd x;
        x.code = c.code;
        x.id = c.id;
        x.line = c.line;
        // `c` is refilled by each Next call, so its argc arguments are copied into x to outlive
        // the next iteration.
        x.args.assign(c.args, c.args + c.argc);
        // Recorded so the block check in the handling-off test can tell where this command's words
        // stop and the padding after it begins.
        x.end = rd.Position();
        out.push_back(std::move(x));
    }
    EXPECT_FALSE(rd.Malformed());
    return out;
}

// A stored answer to one data request, keyed by the id and kind that PendingRequest reported. Run
// copies `data` into a zeroed 20-value array, so values not given go to the library as 0.
struct Answer {
    int32_t id;
    int32_t kind;
    std::vector<double> data;
};

// One job's run folder; every Run is a compile step: options, Init, the
// stored answers, then the compile.
struct Job {
    std::string dir, par, tol, ngc, macros;
    std::vector<Answer> answers;
    std::vector<std::pair<std::string, double>> named; // system names, set after Init
    std::vector<int32_t> words;
    std::string listing;
    // Stays -100 until the first Run or Again stores a real compile result.
    int result = -100;

    // Each job gets a fresh folder holding the parameter, tool and program files plus an empty
    // macros folder. The fixed names let later checks find files next to them, such as board.par +
    // ".new".
    explicit Job(const std::string& program, const std::string& parText = "",
                 const std::string& tolText = DefaultTools()) {
        dir = FreshDir();
        par = dir + "/board.par";
        tol = dir + "/board.tol";
        ngc = dir + "/board.ngc";
        macros = dir + "/macros";
        WriteFile(par, parText);
        WriteFile(tol, tolText);
        WriteFile(ngc, program);
        ::mkdir(macros.c_str(), 0755);
    }

    // The library state is rebuilt on each call in a fixed order: options reset and set, Init on
    // this folder's files, named parameters, stored answers, the autoremove flag, then the
    // compile. Collect runs even when the compile fails, so every failure message can print the
    // listing.
    int Run(std::vector<std::pair<std::string, std::string>> options, uint32_t startLine = 0,
            bool autoremove = false) {
        ResetOptions();
        for (const auto& o : options) {
            // Each option's kind comes from the AllOptions table by name. A name not in the table
            // is sent with kind 0.
            int kind = 0;
            for (const auto& d : AllOptions())
                if (o.first == d.name)
                    kind = d.kind;
            EXPECT_EQ(ZelvaneCncCompilerSetParameter(o.first.c_str(), kind, o.second.c_str()), 0) << o.first;
        }
        EXPECT_EQ(ZelvaneCncCompilerInit(par.c_str(), tol.c_str(), macros.c_str(), "", "", 7), 0);
        for (const auto& n : named)
            EXPECT_EQ(ZelvaneCncCompilerSetGcodeNamedParameter(n.first.c_str(), 1, n.second), 0) << n.first;
        for (const auto& a : answers) {
            // A zeroed array of 20 values, so an answer with fewer values (for example the probe's
            // four) is padded with zeros.
            double d[20] = {};
            std::copy(a.data.begin(), a.data.end(), d);
            EXPECT_EQ(ZelvaneCncCompilerAddRuntimeDataInfo(a.id, a.kind, d), 0);
        }
        // The flag is only sent when asked for. Runs without it never call the setter.
        if (autoremove) {
            EXPECT_EQ(ZelvaneCncCompilerSetAutoremoveRuntimeData(1), 0);
        }
        result = ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, startLine);
        Collect();
        return result;
    }

    // A compile without a new Init (the library keeps its state between calls).
    int Again(uint32_t startLine = 0) {
        // Nothing is re-sent here: options, named parameters and answers are whatever the library
        // still holds from the last Run, which is how the autoremove test sees a dropped answer
        // stay dropped.
        result = ZelvaneCncCompilerCompileFromFile(ngc.c_str(), 0, startLine);
        Collect();
        return result;
    }

    // Copies out the canon word buffer and the listing text after every compile. The listing uses
    // a two-call size query: the first call with 0 and nullptr returns its length, and the second
    // fills need + 1 bytes so the terminator fits.
    void Collect() {
        int32_t count = 0;
        const int32_t* w = ZelvaneCncCompilerGetCanonCmdBuffer(&count);
        // A null buffer gives an empty word list no matter what count says.
        words.assign(w, w + (w ? count : 0));
        int32_t need = ZelvaneCncCompilerGetListing(0, nullptr);
        std::vector<char> text(static_cast<size_t>(need) + 1);
        ZelvaneCncCompilerGetListing(need + 1, text.data());
        listing = text.data();
    }
};

struct Request {
    // The -1 defaults stay visible in failure output when the query fails and fills nothing.
    int32_t id = -1, kind = -1, line = -1, block = -1;
};

// The EXPECT makes a missing pending request a non-fatal failure, and the caller then compares
// against the -1 defaults.
Request PendingRequest() {
    Request r;
    EXPECT_EQ(ZelvaneCncCompilerGetExternalDataRequestInfo(&r.id, &r.kind, &r.line, &r.block), 0);
    return r;
}

// Returns the nth (from 0) command with this code. `nth` only counts down on matching codes, so
// nth = 1 skips the first match and returns the second. Returns nullptr when there are fewer
// matches. The pointer refers into `cmds` and is only good while that vector lives unchanged.
const Cmd* FindCode(const std::vector<Cmd>& cmds, int32_t code, int nth = 0) {
    for (const auto& c : cmds)
        if (c.code == code && nth-- == 0)
            return &c;
    return nullptr;
}

double Param(int index) {
    // Starts as NAN, so a failed read compares unequal to every expected value, 0 included.
    double v = NAN;
    EXPECT_EQ(ZelvaneCncCompilerGetGcodeParameter(index, &v), 0) << index;
    return v;
}

// True when `a` is a leading run of `b`; equal vectors count. Used to show that a replay keeps
// every word up to the previous stop.
bool IsPrefix(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// G54 puts X 10 mm off the machine zero, so work and machine positions differ.
const char* const kParG54 = "5221 10.000000\r\n";

const char* const kRequests = "G1 X0 Y0 Z10 F300\n"          // 1
                              "G38.2 Z-10\n"                 // 2 probe
                              "G0 Z[#5713 + 1]\n"            // 3 above the probed point (machine Z)
                              "M66 P3 L1 Q2\n"               // 4 wait for input 3
                              "IF [#5720 EQ 1] THEN G0 X7\n" // 5
                              "M109 P\"Depth?\" Q3\n"        // 6 one value from the operator
                              "G1 Z-#5721\n"                 // 7
                              "M2\n";                        // 8

// Without external data handling the compile runs to the end with result 0. It counts the three
// requests, leaves none pending and closes each request's block with zero padding.
TEST(DataRequests, HandlingOffCountsEveryRequestAndClosesItsBlock) {
    Job job(kRequests, kParG54);
    ASSERT_EQ(job.Run({}), 0) << job.listing;
    EXPECT_EQ(ZelvaneCncCompilerGetExternalDataCmdCount(), 3);
    int32_t id = 0;
    EXPECT_NE(ZelvaneCncCompilerGetExternalDataRequestInfo(&id, nullptr, nullptr, nullptr), 0)
        << "no request is pending";
    std::vector<Cmd> cmds = Decode(job.words);
    int closed = 0;
    for (size_t i = 0; i + 1 < cmds.size(); ++i) {
        if (cmds[i].code != zccanon::Probe && cmds[i].code != zccanon::InputWait &&
            cmds[i].code != zccanon::UserMessage)
            continue;
        ++closed;
        // The next command's first word: its end less its arguments and the three words before
        // them. If it lies on a multiple of 94, the request finished its block. For example, a
        // request ending at word 150 followed by a command starting at 188 = 2 × 94 needs words
        // 150 to 187 all 0.
        const size_t nextStart = cmds[i + 1].end - 3 - cmds[i + 1].args.size();
        EXPECT_EQ(nextStart % 94, 0u) << "a request is the last command of its block: " << cmds[i].code;
        for (size_t w = cmds[i].end; w < nextStart; ++w)
            EXPECT_EQ(job.words[w], 0);
    }
    // Probe, input wait and window, one each: every request in the program is checked.
    EXPECT_EQ(closed, 3);
    // not yet run: the probe touches at its target, the input reads 0, the
    // operator's preset stays
    EXPECT_EQ(Param(5700), 1);
    EXPECT_EQ(Param(5713), -10);
    EXPECT_EQ(Param(5711), 10) << "X 0 under G54 is machine X 10";
    EXPECT_EQ(Param(5701), 0);
    EXPECT_EQ(Param(5720), 0);
    EXPECT_NE(job.listing.find("RAPID X10 Y0 Z-9\n"), std::string::npos) << job.listing;
    EXPECT_EQ(job.listing.find("X17"), std::string::npos) << "the IF stays false";
}

// Each step recompiles the whole job with the answers stored so far. It stops with result 100 at
// the next unanswered request, and the words before the previous stop stay identical.
TEST(DataRequests, ReplayStopsAtEachUnansweredRequestWithTheSamePrefix) {
    Job job(kRequests, kParG54);
    ASSERT_EQ(job.Run({}), 0);
    const std::vector<Cmd> full = Decode(job.words);
    const Cmd* probe = FindCode(full, zccanon::Probe);
    const Cmd* wait = FindCode(full, zccanon::InputWait);
    const Cmd* window = FindCode(full, zccanon::UserMessage);
    ASSERT_TRUE(probe && wait && window);

    // the first step: nothing answered yet
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 100);
    Request r = PendingRequest();
    EXPECT_EQ(r.id, probe->id);
    EXPECT_EQ(r.kind, 24);
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.block, 0);
    // The buffer ends with the probe command itself, padded out to whole 94-word blocks.
    EXPECT_EQ(Decode(job.words).back(), *probe) << job.listing;
    EXPECT_EQ(job.words.size() % 94, 0u);
    std::vector<int32_t> before = job.words;

    // the probe touched at machine X 10, Y 0, Z -3.5
    job.answers.push_back({r.id, r.kind, {1, 10, 0, -3.5}});
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 100);
    EXPECT_TRUE(IsPrefix(before, job.words)) << "every word up to the previous request stays";
    r = PendingRequest();
    EXPECT_EQ(r.id, wait->id);
    EXPECT_EQ(r.kind, 48);
    EXPECT_EQ(r.line, 4);
    EXPECT_EQ(r.block, 1);
    EXPECT_NE(job.listing.find("RAPID X10 Y0 Z-2.5\n"), std::string::npos) << job.listing;
    EXPECT_EQ(Param(5711), 10);
    EXPECT_EQ(Param(5701), 0) << "the WCS X of machine X 10 under G54 X10";
    EXPECT_EQ(Param(5713), -3.5);
    before = job.words;

    job.answers.push_back({r.id, r.kind, {1, 0}});
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 100);
    EXPECT_TRUE(IsPrefix(before, job.words));
    r = PendingRequest();
    EXPECT_EQ(r.id, window->id + 1) << "the G0 X7 of the true IF counts before the window";
    EXPECT_EQ(r.line, 6);
    EXPECT_EQ(Param(5720), 1);
    EXPECT_NE(job.listing.find("RAPID X17 Y0 Z-2.5\n"), std::string::npos) << job.listing;
    before = job.words;

    job.answers.push_back({r.id, r.kind, {4.25}});
    // The last answer lets the compile run to M2, so the result is 0 rather than 100.
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 0) << job.listing;
    EXPECT_TRUE(IsPrefix(before, job.words));
    EXPECT_EQ(Param(5721), 4.25);
    EXPECT_NE(job.listing.find("LINEAR X17 Y0 Z-4.25\n"), std::string::npos) << job.listing;
    int32_t unused = 0;
    EXPECT_NE(ZelvaneCncCompilerGetExternalDataRequestInfo(&unused, &unused, &unused, &unused), 0);
}

// Restarting just after the probe with autoremove on keeps the probe's stored answer, which comes
// before the restart point. The input wait's stored answer, which comes after it, is dropped, so
// the compile stops there and asks again.
TEST(DataRequests, AutoremoveFromARestartPointAsksAgainForTheLaterRequests) {
    Job job(kRequests, kParG54);
    ASSERT_EQ(job.Run({}), 0);
    const std::vector<Cmd> full = Decode(job.words);
    const Cmd* probe = FindCode(full, zccanon::Probe);
    const Cmd* wait = FindCode(full, zccanon::InputWait);
    ASSERT_TRUE(probe && wait);
    const int32_t restartId = probe->id + 1; // the rapid above the probed point
    job.answers = {{probe->id, 24, {1, 10, 0, -3.5}}, {wait->id, 48, {0, 0}}};

    // The third argument turns autoremove on for this Run only.
    ASSERT_EQ(
        job.Run({{"enable_external_data_handling", "1"}, {"forced_first_cmd_id", std::to_string(restartId)}},
                0, true),
        100)
        << job.listing;
    int32_t first = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetFirstCommandId(&first), 0);
    // The forced id is reported back as the first command of the output.
    EXPECT_EQ(first, restartId);
    Request r = PendingRequest();
    EXPECT_EQ(r.id, wait->id) << "its stored answer was dropped";
    EXPECT_NE(job.listing.find("RAPID X10 Y0 Z-2.5\n"), std::string::npos)
        << "the probe's answer before the restart point holds\n"
        << job.listing;
    // dropped for good: the next compile of this job still waits for it
    ASSERT_EQ(job.Again(), 100);
    EXPECT_EQ(PendingRequest().id, wait->id);
}

TEST(DataRequests, SilentRequestWithoutAnAnswerIsCanonError5) {
    Job job(kRequests);
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}, {"forced_first_cmd_id", "9"}}), 1);
    int32_t code = 0, line = 0, fl = 0;
    char file[8] = {};
    ASSERT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fl, sizeof file, file), 1);
    EXPECT_EQ(code, 1000);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 5);
}

// The loop runs #1 from 0 while it is below the bound, so it makes 100001 M66 requests. That is
// one too many and gives canon code 4. With a bound of 100000, the same options compile and count
// exactly 100000.
TEST(DataRequests, MoreRequestsThanTheTableHoldsIsCanonError4) {
    Job job("#1 = 0\nWHILE [#1 LT 100001] DO1\n#1 = #1 + 1\nM66 P1\nEND1\n");
    ASSERT_EQ(job.Run({{"infinite_loop_threshold", "0"}}), 1);
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 4);
    // Rewrites the program in the same job folder. Only the loop bound changes between the two
    // runs.
    WriteFile(job.ngc, "#1 = 0\nWHILE [#1 LT 100000] DO1\n#1 = #1 + 1\nM66 P1\nEND1\n");
    ASSERT_EQ(job.Run({{"infinite_loop_threshold", "0"}}), 0);
    EXPECT_EQ(ZelvaneCncCompilerGetExternalDataCmdCount(), 100000);
}

// One request kind: a program that raises it, the kind PendingRequest must report, the answer
// values, and the parameters those values must reach.
struct AnswerCase {
    const char* name;
    const char* program;
    int32_t kind;
    std::vector<double> data;
    std::vector<std::pair<int, double>> expect; // parameter, value
};

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// The first run must stop at the request. Storing the answer and compiling again must finish with
// 0, after which each expected parameter holds its value.
TEST_P(AnswerTest, LandsInItsParameters) {
    const AnswerCase& ac = GetParam();
    Job job(ac.program);
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 100) << job.listing;
    Request r = PendingRequest();
    EXPECT_EQ(r.kind, ac.kind);
    job.answers.push_back({r.id, r.kind, ac.data});
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 0) << job.listing;
    for (const auto& e : ac.expect)
        EXPECT_EQ(Param(e.first), e.second) << e.first;
}

// n values stepping by 1.5: Counting(16) is 1.5, 3, ..., 24. So the m166 case's 5740, 5747 and
// 5755 expect the 1st, 8th and 16th values.
std::vector<double> Counting(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i * 1.5);
    return v;
}

// Each case is named after its `name` field. In window_type_100 the G10 L100 sets #5732 to 9
// before the window. The two answer values land in 5730 and 5731 (and the first also in 5721)
// while 5732 keeps 9. The probe cases show the first answer value landing in 5700 and the reported
// X in 5711.
INSTANTIATE_TEST_SUITE_P(
    Requests, AnswerTest,
    ::testing::Values(
        AnswerCase{"m66", "M66 P5 L3\n", 48, {7, 1}, {{5720, 7}, {5722, 1}}},
        AnswerCase{"m67", "M67 E2 L0 Q1\n", 48, {2.75, 0}, {{5720, 2.75}, {5722, 0}}},
        AnswerCase{"m166", "M166 P2\n", 66, Counting(16), {{5740, 1.5}, {5747, 12}, {5755, 24}}},
        AnswerCase{"m167", "M167 E0\n", 66, Counting(16), {{5741, 3}}},
        AnswerCase{"window_type_100",
                   "G10 L100 P5732 V9\nM109 P\"three\" Q100 L2\n",
                   48,
                   {5, 6},
                   {{5721, 5}, {5730, 5}, {5731, 6}, {5732, 9}}},
        AnswerCase{"media_type_3", "M120 P\"a.png\" Q3\n", 48, {8}, {{5721, 8}}},
        AnswerCase{
            "probe_away", "G0 X5\nG38.4 X0 F100\n", 24, {0, 2, 0, 0}, {{5700, 0}, {5711, 2}, {5701, 2}}},
        AnswerCase{"probe_not_tripped", "G38.3 X4 F100\n", 24, {-1, 4}, {{5700, -1}, {5711, 4}}},
        AnswerCase{"probe_already_tripped", "G38.3 X4 F100\n", 24, {-2, 0}, {{5700, -2}, {5711, 0}}}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- messages and media ----------------------------------------------------

const char* const kWindows = "M109 P\"$Tool <@TI=3> <b>next</b>\" Q0\n"
                             "M120 P\"pictures/fixture 2.png\" Q1\n"
                             "M109 P\"Height?\" Q3\n"
                             "M109 P\"$Tool <@TI=3> <b>next</b>\" Q4\n"
                             "M2\n";

// Message and media texts are stored by id. The same text keeps its id, and unknown ids give
// nullptr. A replay with handling on reproduces the same commands and ids up to the question
// window.
TEST(UserWindows, TextsComeBackUnchangedWithStableIds) {
    Job job(kWindows);
    ASSERT_EQ(job.Run({}), 0) << job.listing;
    std::vector<Cmd> cmds = Decode(job.words);
    const Cmd* first = FindCode(cmds, zccanon::UserMessage, 0);
    const Cmd* media = FindCode(cmds, zccanon::UserMedia, 0);
    const Cmd* ask = FindCode(cmds, zccanon::UserMessage, 1);
    const Cmd* again = FindCode(cmds, zccanon::UserMessage, 2);
    ASSERT_TRUE(first && media && ask && again);
    // Only the id is free: for the Q0 window the other two arguments must be 0. For the Q3
    // question below they are 3 and 1.
    EXPECT_EQ(first->args, (std::vector<int32_t>{first->args[0], 0, 0}));
    EXPECT_EQ(again->args[0], first->args[0]) << "the same text keeps its id";
    EXPECT_EQ(ask->args, (std::vector<int32_t>{ask->args[0], 3, 1}));
    EXPECT_STREQ(ZelvaneCncCompilerGetMessage(first->args[0]), "$Tool <@TI=3> <b>next</b>");
    EXPECT_STREQ(ZelvaneCncCompilerGetMessage(ask->args[0]), "Height?");
    EXPECT_STREQ(ZelvaneCncCompilerGetMediaPath(media->args[0]), "pictures/fixture 2.png");
    EXPECT_EQ(ZelvaneCncCompilerGetMessage(99), nullptr);
    EXPECT_EQ(ZelvaneCncCompilerGetMediaPath(0), nullptr);

    // a replay stops at the type-3 window with the same ids
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 100);
    std::vector<Cmd> replay = Decode(job.words);
    // Five commands: two before the first window, then the three user commands compared next,
    // ending with the window that is waiting.
    ASSERT_EQ(replay.size(), 5u) << job.listing;
    EXPECT_EQ(replay[2], *first);
    EXPECT_EQ(replay[3], *media);
    EXPECT_EQ(replay[4], *ask);
    EXPECT_EQ(PendingRequest().id, ask->id);
    EXPECT_STREQ(ZelvaneCncCompilerGetMediaPath(media->args[0]), "pictures/fixture 2.png");
}

// A pointer handed to the main thread keeps its text after another thread's lookup and after a new
// job's compile. Meanwhile id 1 now resolves to the new job's text.
TEST(UserWindows, PointerStaysValidUntilTheSameThreadAsksAgain) {
    Job job(kWindows);
    ASSERT_EQ(job.Run({}), 0);
    const char* a = ZelvaneCncCompilerGetMessage(1);
    ASSERT_NE(a, nullptr);
    std::string seen = a;
    // A lookup from another thread must still see the published table, with the question text
    // under id 2.
    std::thread other([] { EXPECT_STREQ(ZelvaneCncCompilerGetMessage(2), "Height?"); });
    other.join();
    Job next("M109 P\"other text\" Q0\n");
    ASSERT_EQ(next.Run({}), 0);
    EXPECT_EQ(std::string(a), seen) << "a new compile does not touch the caller's copy";
    EXPECT_STREQ(ZelvaneCncCompilerGetMessage(1), "other text");
}

// Again runs in the background on a program that changes message 1 and #100 and then loops
// forever. The main thread polls both, and after 2000 reads aborts the compile. Neither value may
// ever show the unfinished compile's state.
TEST(UserWindows, MainThreadReadsWhatTheLastFinishedCompilePublished) {
    Job job("#100 = 1\nM109 P\"published\" Q0\n");
    ASSERT_EQ(job.Run({}), 0);
    // the next compile sets #100 and a new message, then loops until aborted
    WriteFile(job.ngc, "M109 P\"in progress\" Q0\n#100 = 5\nWHILE [1] DO1\nEND1\n");
    auto done = std::async(std::launch::async, [&] { return job.Again(); });
    // Bounds the polling at 60 seconds in case the abort never lands.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool sawOther = false;
    int reads = 0;
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < guard) {
        const char* m = ZelvaneCncCompilerGetMessage(1);
        double v = 0;
        ZelvaneCncCompilerGetGcodeParameter(100, &v);
        if (!m || std::string(m) != "published" || v != 1)
            sawOther = true;
        if (++reads > 2000) // let the reads overlap the loop first
            ZelvaneCncCompilerAbortCompilation();
    }
    // 2 is the result of the aborted compile.
    ASSERT_EQ(done.get(), 2);
    EXPECT_FALSE(sawOther) << "nothing of a compile in progress shows";
    EXPECT_STREQ(ZelvaneCncCompilerGetMessage(1), "published") << "an aborted compile publishes no texts";
}

// M109 with Q-1 fails the compile with 345 on its own line and serves the program's text byte for
// byte. The second buffer of 5 bytes gets the first four bytes plus the terminator. The text
// survives a repeat of the failing compile and is cleared by a compile that succeeds.
TEST(UserWindows, M109WithQMinus1RaisesTheUsersText) {
    Job job("G0 X1\nM109 P\"\xC4nderung n\xF6tig: stop\" Q-1\nG0 X2\n");
    ASSERT_EQ(job.Run({}), 1);
    int32_t code = 0, line = 0, fl = 0;
    char file[8] = {};
    ASSERT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fl, sizeof file, file), 1);
    EXPECT_EQ(code, 345);
    EXPECT_EQ(line, 2);
    char text[256];
    ASSERT_EQ(ZelvaneCncCompilerGetUserCompileTimeErrorMessage(sizeof text, text), 0);
    EXPECT_STREQ(text, "\xC4nderung n\xF6tig: stop") << "Windows-1252 bytes pass unchanged";
    char small[5];
    ASSERT_EQ(ZelvaneCncCompilerGetUserCompileTimeErrorMessage(sizeof small, small), 0);
    EXPECT_STREQ(small, "\xC4nde");
    ASSERT_EQ(job.Run({}), 1);
    WriteFile(job.ngc, "G0 X1\n");
    ASSERT_EQ(job.Run({}), 0);
    EXPECT_NE(ZelvaneCncCompilerGetUserCompileTimeErrorMessage(sizeof text, text), 0)
        << "gone after a clean compile";
}

// 5000 windows with different texts (each includes its index, so no id is reused) overflow the
// message table, giving canon code 3.
TEST(UserWindows, TheTableIsBounded) {
    std::string program;
    for (int i = 0; i < 5000; ++i)
        program += "M109 P\"message " + std::to_string(i) + "\" Q4\n";
    Job job(program);
    ASSERT_EQ(job.Run({}), 1);
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 3);
}

// ---- restarts --------------------------------------------------------------

// Tool 1 in the spindle (as "board.tol" says) with its length offset.
std::string ToolsLoaded(int tool) {
    // The first row carries the requested tool number with tool 1's values, so ToolsLoaded(2) puts
    // the wrong tool in the spindle. The other rows describe tools 1 and 2; tool 1's 50.5 is the Z
    // in the prelude's TOOL_OFFSET_MODE.
    return std::string(kToolHeader) + "\r\n\r\n" + ToolRowText(0, tool, 1, 6, 0, 0, 50.5) +
           ToolRowText(1, 1, 1, 6, 0, 0, 50.5) + ToolRowText(2, 2, 2, 10, 0.5, 0, 75.25);
}

const char* const kMilling = "G55\n"         // 1
                             "M61 Q1\n"      // 2
                             "G43 H1\n"      // 3
                             "M3 S2000\n"    // 4
                             "M8\n"          // 5
                             "G0 X5 Y5 Z2\n" // 6
                             "G1 Z-1 F250\n" // 7
                             "G1 X20\n"      // 8
                             "G1 Y20\n"      // 9
                             "G0 Z10\n"      // 10
                             "M30\n";        // 11

// G55 is X 100, Y 50 on the machine.
const char* const kParG55 = "5241 100.000000\r\n5242 50.000000\r\n";

// Commands whose id is at least fromId, kept in buffer order. This is the part of a full compile
// that a restart at fromId must reproduce at its end.
std::vector<Cmd> Tail(const std::vector<Cmd>& cmds, int32_t fromId) {
    std::vector<Cmd> out;
    for (const auto& c : cmds)
        if (c.id >= fromId)
            out.push_back(c);
    return out;
}

TEST(Restart, ForcedFirstIdEmitsThePreludeThenTheFullCompileFromThere) {
    Job job(kMilling, kParG55, ToolsLoaded(1));
    ASSERT_EQ(job.Run({}), 0) << job.listing;
    const std::vector<Cmd> full = Decode(job.words);
    const Cmd* second = FindCode(full, zccanon::LinearFeed, 1); // G1 X20
    ASSERT_NE(second, nullptr);
    const int32_t k = second->id;

    ASSERT_EQ(job.Run({{"forced_first_cmd_id", std::to_string(k)}}), 0) << job.listing;
    std::vector<Cmd> got = Decode(job.words);
    const std::vector<Cmd> tail = Tail(full, k);
    ASSERT_GT(got.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size())))
        << job.listing;
    int32_t first = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetFirstCommandId(&first), 0);
    EXPECT_EQ(first, k);
    // the prelude, by hand: the state the lines before line 8 left
    const std::string ks = std::to_string(k);
    // ORIGIN holds G55's X100 Y50. The last line is the restarted command itself: G1 X20 from work
    // Y5 Z-1 is machine X120 Y55 Z-1.
    const std::string prelude = ks + " 8 BEGIN 1 7\n" +                         //
                                ks + " 8 ORIGIN 2 X100 Y50 Z0\n" +              //
                                ks + " 8 FEED 250\n" +                          //
                                ks + " 8 TOOL_SET 1 1\n" +                      //
                                ks + " 8 TOOL_OFFSET_MODE 2 H1 X0 Y0 Z50.5\n" + //
                                ks + " 8 SPINDLE M3 S2000\n" +                  //
                                ks + " 8 COOLANT 0 1\n" +                       //
                                ks + " 8 LINEAR X120 Y55 Z-1\n";
    EXPECT_EQ(job.listing.substr(0, prelude.size()), prelude) << job.listing;
    double pos[6] = {};
    ASSERT_EQ(ZelvaneCncCompilerGetLastTargetPosition(pos), 0);
    EXPECT_DOUBLE_EQ(pos[2], 10);
}

TEST(Restart, StartLineEmitsFromThatLinesFirstCommand) {
    Job job(kMilling, kParG55, ToolsLoaded(1));
    ASSERT_EQ(job.Run({}), 0);
    const std::vector<Cmd> full = Decode(job.words);
    const Cmd* lineNine = nullptr;
    for (const auto& c : full)
        if (c.line == 9 && !lineNine)
            lineNine = &c;
    ASSERT_NE(lineNine, nullptr);
    ASSERT_EQ(job.Run({}, 9), 0) << job.listing;
    std::vector<Cmd> got = Decode(job.words);
    const std::vector<Cmd> tail = Tail(full, lineNine->id);
    ASSERT_GT(got.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), got.end() - static_cast<long>(tail.size())))
        << job.listing;
    EXPECT_EQ(got.front().code, zccanon::Begin);
    EXPECT_EQ(got.front().id, lineNine->id);
    int32_t first = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetFirstCommandId(&first), 0);
    EXPECT_EQ(first, lineNine->id);
    // forced id wins over the start line
    ASSERT_EQ(job.Run({{"forced_first_cmd_id", std::to_string(lineNine->id + 1)}}, 9), 0);
    ASSERT_EQ(ZelvaneCncCompilerGetFirstCommandId(&first), 0);
    EXPECT_EQ(first, lineNine->id + 1);
}

// A restart inside an inverse-time part gives the board the feed mode before the feed.
TEST(Restart, InverseTimeFeedModeComesBackBeforeTheFeed) {
    cnctest::CompileSetup s;
    s.program = "G21 G90\nG93 G1 X10 F2\nG1 X20 F1\nG1 X30 F4\nM2\n";
    s.startLine = 4;
    const cnctest::CompileRun r = cnctest::Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode << "\n" << r.listing;
    const size_t mode = r.listing.find(" FEED_MODE 93\n");
    const size_t feed = r.listing.find(" FEED 4\n");
    ASSERT_NE(mode, std::string::npos) << r.listing;
    ASSERT_NE(feed, std::string::npos) << r.listing;
    EXPECT_LT(mode, feed) << r.listing;
}

struct RestartCase {
    const char* name;
    std::string par;                                          // machine position in 5081..
    std::vector<std::pair<std::string, std::string>> options; // restart:* and friends
    std::vector<std::pair<std::string, std::string>> macros;
    std::string expected; // from the spindle line of the prelude on, written by hand
};

class RestartMoveTest : public ::testing::TestWithParam<RestartCase> {};

// Line 9 (G1 Y20) starts at machine X 120, Y 55, Z -1 under G55.
TEST_P(RestartMoveTest, PreludeAsTheOptionsSay) {
    const RestartCase& rc = GetParam();
    Job job(kMilling, std::string(kParG55) + rc.par, ToolsLoaded(1));
    for (const auto& m : rc.macros)
        WriteFile(job.macros + "/" + m.first, m.second);
    ASSERT_EQ(job.Run({}), 0);
    std::string k;
    for (const auto& c : Decode(job.words))
        if (c.line == 9 && k.empty())
            k = std::to_string(c.id);
    std::string expected = rc.expected;
    // Searches from the start each time. The id contains no '@', so the loop ends once every '@'
    // is replaced.
    for (size_t i = expected.find('@'); i != std::string::npos; i = expected.find('@'))
        expected.replace(i, 1, k);
    ASSERT_EQ(job.Run(rc.options, 9), 0) << job.listing;
    const size_t at = job.listing.find(" TOOL_OFFSET_MODE");
    ASSERT_NE(at, std::string::npos);
    const size_t from = job.listing.find('\n', at) + 1;
    EXPECT_EQ(job.listing.substr(from, expected.size()), expected) << job.listing;
}

const char* const kNear = "5081 120.300000\r\n5082 55.000000\r\n5083 -1.400000\r\n";

INSTANTIATE_TEST_SUITE_P(
    Options, RestartMoveTest,
    ::testing::Values(
        RestartCase{"no_position_no_move",
                    "",
                    {},
                    {},
                    "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 LINEAR X120 Y70 Z-1\n"},
        // 100 mm/s is 6000 mm/min; the program's feed comes back after the move
        RestartCase{
            "feed_move_default",
            kNear,
            {},
            {},
            "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 FEED 6000\n@ 9 LINEAR X120 Y55 Z-1\n@ 9 FEED 250\n"
            "@ 9 LINEAR X120 Y70 Z-1\n"},
        RestartCase{
            "feed_speed_in_mm_per_s",
            kNear,
            {{"restart:first_movement_speed", "2.5"}},
            {},
            "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 FEED 150\n@ 9 LINEAR X120 Y55 Z-1\n@ 9 FEED 250\n"},
        RestartCase{
            "rapid_move",
            kNear,
            {{"restart:default_movement_mode", "1"}},
            {},
            "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 RAPID X120 Y55 Z-1\n@ 9 LINEAR X120 Y70 Z-1\n"},
        RestartCase{"board_move",
                    kNear,
                    {{"restart:default_movement_mode", "2"}},
                    {},
                    "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 RESTART_MOVE X120 Y55 Z-1\n"},
        RestartCase{"max_distance_wider",
                    "5081 125.000000\r\n5082 55.000000\r\n5083 -1.000000\r\n",
                    {{"restart:max_distance", "6"}, {"restart:default_movement_mode", "1"}},
                    {},
                    "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 RAPID X120 Y55 Z-1\n"},
        RestartCase{"force_tool_measurement",
                    "",
                    {{"restart:force_tool_measurement", "1"}},
                    {},
                    "@ 9 TOOL_MEASURE 1\n@ 9 SPINDLE M3 S2000\n"},
        RestartCase{"restart_subprogram",
                    "",
                    {{"enable_restart_subprogram", "1"}},
                    {{"restart.ngc", "M106\nG4 P0.5\n"}},
                    "@ 9 PLC_TOOL_CHANGE 106\n@ 9 DWELL 500\n@ 9 SPINDLE M3 S2000\n"},
        // a move of the macro does not shift the program: the restart move and line 9 stay
        RestartCase{
            "restart_subprogram_moves",
            kNear,
            {{"enable_restart_subprogram", "1"}},
            {{"restart.ngc", "G1 Z5 F900\n"}},
            "@ 9 FEED 900\n@ 9 LINEAR X120 Y55 Z5\n@ 9 FEED 250\n@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n"
            "@ 9 FEED 6000\n@ 9 LINEAR X120 Y55 Z-1\n@ 9 FEED 250\n@ 9 LINEAR X120 Y70 Z-1\n"},
        RestartCase{"restart_subprogram_off",
                    "",
                    {{"enable_restart_subprogram", "0"}},
                    {{"restart.ngc", "M106\n"}},
                    "@ 9 SPINDLE M3 S2000\n"}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

TEST(Restart, TooFarAwayIs1000Code8WithTheExpectedPositionInMillimetres) {
    // inch program: line 3 starts at X 1 in, Y 2 in
    Job job("G20 G90\nG0 X1 Y2\nG0 X3\nM2\n", "5081 0.000000\r\n5082 0.000000\r\n5083 0.000000\r\n");
    ASSERT_EQ(job.Run({}, 3), 1) << job.listing;
    int32_t code = 0, line = 0, fl = 0;
    char file[8] = {};
    ASSERT_EQ(ZelvaneCncCompilerGetErrorInfoEvo(&code, &line, &fl, sizeof file, file), 1);
    EXPECT_EQ(code, 1000);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 8);
    // A second read gives the same code, so reading does not clear it.
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 8) << "kept until the next compile";
    double pos[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(ZelvaneCncCompilerGetLastTargetPosition(pos), 0);
    EXPECT_NEAR(pos[0], 25.4, 1e-9);
    EXPECT_NEAR(pos[1], 50.8, 1e-9);
    EXPECT_NEAR(pos[2], 0, 1e-9);
    int32_t first = 0;
    ASSERT_EQ(ZelvaneCncCompilerGetFirstCommandId(&first), 0);
    // A first command id is set even though the restart failed.
    EXPECT_GT(first, 0);
    // without a limit the same restart compiles
    ASSERT_EQ(job.Run({{"restart:max_distance", "INF"}}, 3), 0) << job.listing;
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 0);
}

// Line 9 (G1 Y20) runs from machine X 120, Y 55 to Y 70 at Z -1; a job stopped in it at
// Y 60 ("5091.." where it stopped) is resumed at its command: the approach goes to the stop
// position, not to where the command began, and is held against the distance from there.
TEST(Restart, AResumeAtTheStoppedCommandGoesOnFromWhereTheJobStopped) {
    const std::string stop = "5091 120.000000\r\n5092 60.000000\r\n5093 -1.000000\r\n";
    const std::string goOn = "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 FEED 6000\n@ 9 LINEAR X120 Y60 Z-1\n"
                             "@ 9 FEED 250\n@ 9 LINEAR X120 Y70 Z-1\n";
    struct Case {
        const char* what;
        std::string par;
        int result;
        std::string expected; // from the spindle line of the prelude on
        double expectedY;     // where the program expects the machine (an error's position)
        // System names set after Init. Only the slower-Y case uses them, to cap the axis speeds.
        std::vector<std::pair<std::string, double>> named = {};
    };
    // In the Y-slower case the approach direction is 0.6 along X and 0.8 along Y. X allows 5000 /
    // 0.6 ≈ 8333, more than the 6000 restart speed, while Y allows 3000 / 0.8 = 3750, which wins.
    // In the "where the command began" case, Y55 is 5 mm from the stop at Y60 and fails with code
    // 8.
    const Case cases[] = {
        {"at the stop position", stop + "5081 120.000000\r\n5082 60.000000\r\n5083 -1.000000\r\n", 0, goOn,
         60},
        {"half a millimetre from it", stop + "5081 120.300000\r\n5082 60.400000\r\n5083 -1.000000\r\n", 0,
         goOn, 60},
        // 0.3 along X and 0.4 along Y: Y's 3000 mm/min allow 3750 along the approach.
        {"half a millimetre from it, Y slower than the restart speed",
         stop + "5081 120.300000\r\n5082 60.400000\r\n5083 -1.000000\r\n",
         0,
         "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 FEED 3750\n@ 9 LINEAR X120 Y60 Z-1\n@ 9 FEED 250\n",
         60,
         {{"cnc.x.max_vel", 5000}, {"cnc.y.max_vel", 3000}}},
        {"where the command began", stop + "5081 120.000000\r\n5082 55.000000\r\n5083 -1.000000\r\n", 1, "",
         60},
        {"without a stop position: where the command began", kNear, 0,
         "@ 9 SPINDLE M3 S2000\n@ 9 COOLANT 0 1\n@ 9 FEED 6000\n@ 9 LINEAR X120 Y55 Z-1\n@ 9 FEED 250\n"
         "@ 9 LINEAR X120 Y70 Z-1\n",
         55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job(kMilling, std::string(kParG55) + c.par, ToolsLoaded(1));
        job.named = c.named;
        ASSERT_EQ(job.Run({}), 0);
        std::string k;
        for (const auto& cmd : Decode(job.words))
            if (cmd.line == 9 && k.empty())
                k = std::to_string(cmd.id);
        ASSERT_EQ(job.Run({{"forced_first_cmd_id", k}}), c.result) << job.listing;
        if (c.result != 0) {
            EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 8);
            double pos[6] = {};
            ASSERT_EQ(ZelvaneCncCompilerGetLastTargetPosition(pos), 0);
            // A failed resume reports the stop position's Y60, not where the command began.
            EXPECT_NEAR(pos[1], c.expectedY, 1e-9);
            continue;
        }
        std::string expected = c.expected;
        for (size_t i = expected.find('@'); i != std::string::npos; i = expected.find('@'))
            expected.replace(i, 1, k);
        const size_t at = job.listing.find(" TOOL_OFFSET_MODE");
        ASSERT_NE(at, std::string::npos);
        const size_t from = job.listing.find('\n', at) + 1;
        EXPECT_EQ(job.listing.substr(from, expected.size()), expected) << job.listing;
    }
}

TEST(Restart, WrongToolInTheSpindleIsCode6AndUnknownToolCode7) {
    Job wrong(kMilling, kParG55, ToolsLoaded(2));
    ASSERT_EQ(wrong.Run({}, 9), 1);
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 6);
    // a forced id (a next step of a running job) does not compare with the table
    ASSERT_EQ(wrong.Run({{"forced_first_cmd_id", "12"}}), 0) << wrong.listing;

    // "board.par" names tool 5 in the spindle, which the table does not hold
    Job gone("G0 X1\nG0 X2\n", "5134 5.000000\r\n");
    // The plain compile passes. Only the restart with a forced id checks the spindle tool number
    // from board.par against the table and fails with code 7.
    ASSERT_EQ(gone.Run({}), 0);
    ASSERT_EQ(gone.Run({{"forced_first_cmd_id", "4"}}), 1);
    EXPECT_EQ(ZelvaneCncCompilerGetCanonLayerErrorCode(), 7);
}

TEST(Restart, StopPointAfterARestartWritesTheFilesAsTheyStand) {
    Job job(kMilling, kParG55, ToolsLoaded(1));
    ASSERT_EQ(job.Run({}), 0);
    const std::vector<Cmd> full = Decode(job.words);
    const Cmd* x20 = FindCode(full, zccanon::LinearFeed, 1);
    ASSERT_NE(x20, nullptr);
    // Removed first so a board.par.new left by an earlier compile cannot satisfy the checks.
    std::remove((job.par + ".new").c_str());
    ASSERT_EQ(job.Run({{"forced_first_cmd_id", std::to_string(x20->id)},
                       {"forced_last_cmd_id", std::to_string(x20->id)}}),
              0);
    const std::vector<Cmd> got = Decode(job.words);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), *x20) << job.listing;
    const std::string parNew = ReadFile(job.par + ".new");
    EXPECT_NE(parNew.find("5001 20.000000\r\n"), std::string::npos) << parNew; // X 120 - G55's 100
    // Work Y5 is machine Y55 less G55's 50.
    EXPECT_NE(parNew.find("5002 5.000000\r\n"), std::string::npos) << parNew;
}

TEST(Restart, ResultHundredWritesTheNewFiles) {
    Job job("G0 X3\nM66 P1\nG0 X4\n");
    std::remove((job.par + ".new").c_str());
    ASSERT_EQ(job.Run({{"enable_external_data_handling", "1"}}), 100);
    EXPECT_NE(ReadFile(job.par + ".new").find("5001 3.000000\r\n"), std::string::npos);
}

// The control-flow sample of the settings editor compiles and its message is served.
TEST(Sample, SettingsEditorProgramCompiles) {
    // A sample with CRLF line ends, a block-delete line, comments in both styles and a subprogram
    // o1000 called with G65 that runs a WHILE loop of G01 moves.
    Job job("G17 G21 G40 G49 G54 G80 G90 F1000\r\nG64 P0.2 Q0\r\nM109 P\"start sin path\" Q4\r\n"
            "n1 G00 X0 Y0 Z0  ( start point )\r\n/ n2 S500 M03    ; optional\r\nG65 P1000\r\nM02\r\n\r\n"
            "o1000 ; sin path\r\n    #1=0\r\n    WHILE [#1 LT 150] DO01\r\n        #1=[#1+0.1]\r\n"
            "        G01 X#1 Y[SIN[#1*360/50]*50]\r\n    END01\r\nM99");
    ASSERT_EQ(job.Run({}), 0) << job.listing.substr(0, 2000);
    std::vector<Cmd> cmds = Decode(job.words);
    const Cmd* msg = FindCode(cmds, zccanon::UserMessage);
    ASSERT_NE(msg, nullptr);
    // Id 1 for the first text, then the window's Q4.
    EXPECT_EQ(msg->args, (std::vector<int32_t>{1, 4, 0}));
    EXPECT_STREQ(ZelvaneCncCompilerGetMessage(1), "start sin path");
    int linear = 0;
    for (const auto& c : cmds)
        linear += c.code == zccanon::LinearFeed;
    EXPECT_GE(linear, 1499); // #1 steps by 0.1 up to 150
    EXPECT_LE(linear, 1501);
    EXPECT_EQ(cmds.back().code, zccanon::ProgramEnd);
}

} // namespace
