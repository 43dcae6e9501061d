// The control interface: JSON lines on the control port, and the program.

#include "BsControl.h"
#include "BsJson.h"
#include "BsTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace bstest;
using boardsim::Bytes;
using boardsim::Json;

namespace {

// Fixture with two clients of one emulator: `ctl` speaks JSON lines on the control port and `c`
// speaks the board protocol. Tests pair a control command with what the board side then sees.
class Control : public ::testing::Test {
protected:
    static boardsim::ServerConfig Cfg() {
        auto c = Emulator::Config();
        // A control port of 0 here. SetUp then requires a positive ControlPort(), so the server
        // must have opened one and reported its number.
        c.controlPort = 0;
        return c;
    }
    // The emulator is built from this config and not from the default Emulator::Config(), so the
    // control port is enabled.
    Control() : emu(Cfg()) {}
    void SetUp() override {
        // Checked before connecting, because a non-positive port would leave `ctl` with nothing to
        // connect to.
        ASSERT_GT(emu.server.ControlPort(), 0);
        ASSERT_TRUE(ctl.Connect(emu.server.ControlPort()));
        ASSERT_TRUE(c.Connect(emu.port()));
    }
    // One request line, its reply parsed.
    Json Ask(const std::string& line) {
        // The server reads one request per newline-terminated line.
        std::string l = line + "\n";
        EXPECT_TRUE(ctl.SendRaw(Bytes(l.begin(), l.end())));
        std::string reply;
        // Reads until the reply holds a newline. If nothing arrives for 3000 ms, ReadOnce returns
        // empty and the loop ends. The partial or empty text then fails to parse, and an empty
        // Json is returned.
        while (reply.find('\n') == std::string::npos) {
            Bytes b = ctl.ReadOnce(3000);
            if (b.empty())
                break;
            reply.append(b.begin(), b.end());
        }
        // Only the first line is parsed; any bytes after its newline are dropped.
        auto j = boardsim::ParseJson(reply.substr(0, reply.find('\n')));
        EXPECT_TRUE(j) << reply;
        return j ? *j : Json{};
    }
    // A reply with no "ok" member counts as a failure, the same as "ok": false.
    static bool Ok(const Json& j) { return j.Get("ok") && j.Get("ok")->boolean; }
    // A null pointer (member absent) gives an empty vector. Each element contributes only its
    // `number`.
    static std::vector<double> Nums(const Json* a) {
        std::vector<double> v;
        if (a)
            for (const auto& e : a->array)
                v.push_back(e.number);
        return v;
    }
    Emulator emu;
    RawClient ctl;
    RawClient c;
};

} // namespace

TEST_F(Control, SetAndGetSymbols) {
    // Writes 7 and -8 to elements 3 and 4. Reading three elements from 2 then yields the untouched
    // element 2 as 0, followed by 7 and -8.
    EXPECT_TRUE(Ok(Ask(R"({"cmd":"set","symbol":"INTFMON.MonitorO","first":3,"values":[7,-8]})")));
    auto j = Ask(R"({"cmd":"get","symbol":"INTFMON.MonitorO","first":2,"count":3})");
    ASSERT_TRUE(Ok(j));
    EXPECT_EQ(Nums(j.Get("values")), (std::vector<double>{0, 7, -8}));
    // A "text" value is stored one character per element. Reading eight elements of "job.ngc"
    // (seven characters) shows a 0 after the last one.
    EXPECT_TRUE(Ok(Ask(R"({"cmd":"set","symbol":"INTFMON.ProgramName","text":"job.ngc"})")));
    auto name = emu.board().Values("INTFMON.ProgramName", 1, 8);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, (std::vector<double>{'j', 'o', 'b', '.', 'n', 'g', 'c', 0}));
    EXPECT_TRUE(Ok(Ask(R"({"cmd":"addSymbol","symbol":"INTFMON.Speed","type":"single"})")));
    EXPECT_TRUE(emu.board().HasSymbol("INTFMON.Speed"));

    // Each bad line still gets a JSON reply carrying "error". This covers an unknown symbol, a
    // two-value write from 196 that the test expects to be refused as out of range, an unknown
    // command, a line that is not JSON, and JSON that is an array rather than an object.
    for (const char* bad : {R"({"cmd":"get","symbol":"NOPE"})",
                            R"({"cmd":"set","symbol":"INTFMON.MonitorO","first":196,"values":[1,2]})",
                            R"({"cmd":"frobnicate"})", R"(not json)", R"([1,2])"}) {
        SCOPED_TRACE(bad);
        auto r = Ask(bad);
        EXPECT_FALSE(Ok(r));
        EXPECT_TRUE(r.Get("error"));
    }
}

// The error text names the refused command exactly. Command names are case-sensitive, so "Get" is
// unknown. A "cmd" that is not a string is reported the same as a missing one.
TEST_F(Control, UnknownOrMissingCommandIsRefusedByName) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {R"({"cmd":"frobnicate"})", "unknown command: frobnicate"},
        {R"({"cmd":"Get","symbol":"INTFMON.StartJob"})", "unknown command: Get"},
        {R"({"symbol":"INTFMON.StartJob"})", "missing \"cmd\""},
        {R"({"cmd":7})", "missing \"cmd\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        auto r = Ask(k.line);
        EXPECT_FALSE(Ok(r));
        ASSERT_TRUE(r.Get("error"));
        EXPECT_EQ(r.Get("error")->string, k.error);
    }
}

#ifdef ZC_BOARDSIM_README
// The README's table of control commands names exactly the commands answered.
TEST(ControlReadme, ListsEveryCommandAndNoOther) {
    // The path comes from the build definition ZC_BOARD_SIM_README; the test is compiled only when
    // it is defined.
    std::ifstream in(ZC_BOARDSIM_README);
    ASSERT_TRUE(in) << ZC_BOARDSIM_README;
    std::vector<std::string> listed;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        // The table starts after its header row, the line beginning "| `cmd` |".
        if (line.rfind("| `cmd` |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        // The first line not starting with "|" ends the table. The separator row starts with "|"
        // but has no backquotes, so it adds no names.
        if (line.rfind("|", 0) != 0)
            break;
        // The first cell: one or more names in backquotes ("`reboot`, `refuse`").
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        // Each pass takes one backquoted pair. Setting `at` past the closing backquote makes the
        // next find locate the next opening one. For example, "`reboot`, `refuse`" yields "reboot"
        // and then "refuse".
        for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
            const std::size_t end = cell.find('`', at + 1);
            // An unpaired backquote ends the scan of that cell.
            if (end == std::string::npos)
                break;
            listed.push_back(cell.substr(at + 1, end - at - 1));
            at = end + 1;
        }
    }
    std::vector<std::string> answered = boardsim::ControlCommandNames();
    // Both lists are sorted so table order does not matter. A name listed twice would still make
    // them differ.
    std::sort(listed.begin(), listed.end());
    std::sort(answered.begin(), answered.end());
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed, answered);
}
#endif

TEST_F(Control, LogShowsTheDecodedRequests) {
    auto syms = UploadSymbols(c);
    // Taken after the upload, so the log read from here holds only the two writes below.
    const uint64_t from = emu.board().LogEnd(); // after the upload and its continuations
    // Four-byte big-endian encodings of 0 and 1, the width of a long symbol.
    Bytes zero = {0, 0, 0, 0}, one = {0, 0, 0, 1};
    ASSERT_TRUE(c.Request(WriteRequest(syms["INTFMON.JobExecutionState"], zero)));
    ASSERT_TRUE(c.Request(WriteRequest(syms["INTFMON.StartJob"], one)));
    auto j = Ask(R"({"cmd":"log","from":)" + std::to_string(from) + "}");
    ASSERT_TRUE(Ok(j));
    const Json* log = j.Get("log");
    ASSERT_TRUE(log);
    ASSERT_EQ(log->array.size(), 2u);
    EXPECT_EQ(log->array[0].Get("command")->string, "W");
    EXPECT_EQ(log->array[0].Get("symbol")->string, "INTFMON.JobExecutionState");
    EXPECT_EQ(Nums(log->array[0].Get("values")), std::vector<double>{0});
    EXPECT_EQ(log->array[1].Get("symbol")->string, "INTFMON.StartJob");
    EXPECT_EQ(Nums(log->array[1].Get("values")), std::vector<double>{1});
    EXPECT_TRUE(log->array[1].Get("t")->IsNumber());
    // The first returned entry has seq `from`, so the second has from+1. "next" is the seq after
    // the last entry returned.
    EXPECT_EQ(log->array[1].Get("seq")->number, double(from + 1));
    EXPECT_EQ(j.Get("next")->number, double(from + 2));
    EXPECT_TRUE(Ok(Ask(R"({"cmd":"clearLog"})")));
    EXPECT_TRUE(emu.board().Log().empty());
}

TEST_F(Control, IdentityStatusChecksumsAndFaults) {
    auto id = Ask(R"({"cmd":"identity","cpuId":85,"serialNumber":4242,"projectId":"ZelvaneCNC-A"})");
    ASSERT_TRUE(Ok(id));
    // 85 is 0x55. The answer to "IB" carries it at byte 2, after the two echoed letters.
    EXPECT_EQ(emu.board().GetIdentity().cpuId, 0x55);
    auto ib = c.Request(B("IB"));
    ASSERT_TRUE(ib);
    EXPECT_EQ(ib->at(2), 0x55);
    auto ii = c.Request(B("II"));
    ASSERT_TRUE(ii);
    // The project id is the whole "II" payload after its two echoed letters.
    EXPECT_EQ(std::string(ii->begin() + 2, ii->end()), "ZelvaneCNC-A");

    EXPECT_TRUE(Ok(Ask(R"({"cmd":"status","mode":1})")));
    auto is = c.Request(B("IS"));
    ASSERT_TRUE(is);
    EXPECT_EQ(is->at(2), 1);

    auto sums = Ask(R"({"cmd":"checksums","configuration":305419896})");
    ASSERT_TRUE(Ok(sums));
    auto ia = c.Request(B("IA"));
    ASSERT_TRUE(ia);
    // 305419896 is 0x12345678. "IA" gives it big-endian in bytes 2 to 5.
    EXPECT_EQ(Hex(Bytes(ia->begin() + 2, ia->begin() + 6)), "12345678");
    EXPECT_EQ(sums.Get("symbols")->number, double(emu.board().SymbolsChecksum()));

    // For one answer ("remaining":1), "IS" is answered with "?x" in a frame with a bad checksum.
    EXPECT_TRUE(Ok(Ask(
        R"({"cmd":"faults","errorAnswer":{"IS":"?x"},"commands":["IS"],"badChecksum":true,"remaining":1})")));
    // Exchange returns the raw frame, so checksumOk can be seen.
    auto f = c.Exchange(B("IS"));
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->checksumOk);
    EXPECT_EQ(f->payload, B("?x"));
    EXPECT_TRUE(Ok(Ask(R"({"cmd":"clearFaults"})")));
    is = c.Request(B("IS"));
    ASSERT_TRUE(is);
    // A lower-case echo 'i' is a normal answer again, not the "?x" refusal.
    EXPECT_EQ(is->at(0), 'i');
}

TEST_F(Control, LevelAndParameters) {
    // Level 99 is refused and the level stays at 12. The accepted change to 11 follows.
    auto bad = Ask(R"({"cmd":"identity","interfaceLevel":99})");
    EXPECT_FALSE(Ok(bad));
    EXPECT_EQ(emu.board().GetIdentity().interfaceLevel, 12);
    ASSERT_TRUE(Ok(Ask(R"({"cmd":"identity","interfaceLevel":11})")));
    EXPECT_EQ(emu.board().GetIdentity().interfaceLevel, 11);
    const uint32_t before = emu.board().ParamCrc();
    auto crc = Ask(R"({"cmd":"crc"})");
    EXPECT_EQ(crc.Get("crc")->number, double(before));
    EXPECT_EQ(crc.Get("command")->number, 0);
    auto p = Ask(R"({"cmd":"param","name":"MachineType"})");
    ASSERT_TRUE(Ok(p));
    const int v = int(p.Get("value")->number);
    // The value is set to the old value plus one, so it surely differs. The parameter CRC must
    // then change.
    ASSERT_TRUE(Ok(Ask(R"({"cmd":"param","name":"MachineType","value":)" + std::to_string(v + 1) + "}")));
    EXPECT_EQ(emu.board().ParamValue("MachineType"), v + 1);
    EXPECT_NE(emu.board().ParamCrc(), before);
    EXPECT_FALSE(Ok(Ask(R"({"cmd":"param","name":"NoSuchRow","value":1})")));
}

TEST(ControlListen, OnlyLoopbackAddresses) {
    for (const char* host : {"0.0.0.0", "192.0.2.1", "localhost"}) {
        SCOPED_TRACE(host);
        boardsim::ServerConfig cfg;
        cfg.host = host;
        cfg.port = 0;
        boardsim::Server s(cfg);
        std::string error;
        EXPECT_FALSE(s.Start(&error));
        EXPECT_FALSE(error.empty());
    }
    boardsim::ServerConfig cfg;
    cfg.host = "127.0.0.2";
    cfg.port = 0;
    boardsim::Server s(cfg);
    EXPECT_TRUE(s.Start());
}

#ifdef ZC_BOARD_PROGRAM
TEST(BoardProgram, PrintsWhereItListensAndAnswers) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, standard output goes to the pipe. _exit(127) runs only if execl returns, that
    // is, if the program could not be started.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl(ZC_BOARD_PROGRAM, ZC_BOARD_PROGRAM, "--listen", "127.0.0.1:0", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    // Reads up to the first newline. Closing the write end in the parent lets read return 0 if the
    // child exits without printing one.
    while (text.find('\n') == std::string::npos) {
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, std::size_t(n));
    }
    ::close(out[0]);
    const std::string lead = "zelvanecnc-board listening on 127.0.0.1:";
    ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
    // stoi stops at the newline after the digits.
    int port = std::stoi(text.substr(lead.size()));
    RawClient c;
    ASSERT_TRUE(c.Connect(port));
    auto tc = c.Exchange(B("TC"));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(tc);
    EXPECT_EQ(tc->payload, B("tc"));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --help prints the usage to standard output and succeeds; a bad option says
// which, on standard error, and fails.
TEST(BoardProgram, HelpAndBadOptions) {
    // `out` and `err` are prefixes. An empty prefix matches any text.
    const struct {
        std::vector<const char*> args;
        int exitCode;
        const char* out; // start of standard output
        const char* err; // start of standard error
    } cases[] = {
        {{"--help"}, 0, "usage: zelvanecnc-board", ""},
        {{"-h"}, 0, "usage: zelvanecnc-board", ""},
        {{"--fast"}, 2, "", "zelvanecnc-board: unknown option: --fast\nusage:"},
        {{"--user-port", "70000"},
         2,
         "",
         "zelvanecnc-board: --user-port: not a number from 0 to 65535: 70000\n"},
        {{"--speed-factor", "-1"}, 2, "", "zelvanecnc-board: --speed-factor: not a positive number: -1\n"},
        {{"--listen"}, 2, "", "zelvanecnc-board: option --listen needs a value\n"},
    };
    // One child per case, with standard output and standard error on separate pipes.
    for (const auto& c : cases) {
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            // argv[0] is the program path, and the list ends with a null pointer as execv
            // requires.
            std::vector<char*> argv{const_cast<char*>(ZC_BOARD_PROGRAM)};
            for (const char* a : c.args)
                argv.push_back(const_cast<char*>(a));
            argv.push_back(nullptr);
            ::execv(ZC_BOARD_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // Reads until end of file. That arrives once the child has exited, because the parent
        // closed its own write ends.
        auto drain = [](int fd) {
            std::string text;
            char buf[512];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                text.append(buf, std::size_t(n));
            ::close(fd);
            return text;
        };
        const std::string o = drain(out[0]), e = drain(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << c.args[0];
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.args[0];
        // rfind(prefix, 0) == 0 means the text starts with the prefix.
        EXPECT_EQ(o.rfind(c.out, 0), 0u) << c.args[0] << ": " << o;
        EXPECT_EQ(e.rfind(c.err, 0), 0u) << c.args[0] << ": " << e;
        // Success must leave standard error empty, and failure must leave standard output empty.
        if (c.exitCode == 0) {
            EXPECT_TRUE(e.empty()) << e;
        } else {
            EXPECT_TRUE(o.empty()) << o;
        }
    }
}
#endif

TEST_F(Control, ResetDowntimeIsConfigurable) {
    // The reply echoes the applied value, and the server reports the same value.
    auto r = Ask(R"({"cmd":"config","rebootDownMs":150})");
    ASSERT_TRUE(Ok(r));
    EXPECT_EQ(r.Get("rebootDownMs")->number, 150);
    EXPECT_EQ(emu.server.RebootDownMs(), 150);
    auto ports = Ask(R"({"cmd":"ports"})");
    EXPECT_EQ(ports.Get("board")->number, emu.port());
    EXPECT_EQ(ports.Get("control")->number, emu.server.ControlPort());
    // With no user port listening, the reply gives -1.
    EXPECT_EQ(ports.Get("user")->number, -1);
}

TEST_F(Control, MachineSettingsRequestsAndClock) {
    // One command switches to the manual clock, requires homing, and raises the jobStart request
    // and macro input 3.
    Json r = Ask(R"({"cmd":"machine","manualClock":true,"requireHoming":true,)"
                 R"("requests":{"jobStart":true,"macroInput":3}})");
    ASSERT_TRUE(Ok(r));
    EXPECT_EQ(r.Get("state")->number, 3); // idle
    EXPECT_TRUE(emu.board().machine().Settings().requireHoming);
    // Request bits reach the monitor: block A word 45 bit 19, word 36 bits 24-27.
    auto mon = emu.board().Values("INTFMON.MonitorO", 1, 49);
    ASSERT_TRUE(mon);
    EXPECT_EQ((uint32_t(int32_t((*mon)[45])) >> 19) & 1u, 1u);
    EXPECT_EQ((uint32_t(int32_t((*mon)[36])) >> 24) & 15u, 3u);
    // Homing of X on the manual clock, stepped from here.
    auto syms = UploadSymbols(c);
    // A one-byte write of mask 1 homes only X. After that, only "advanceMs" moves machine time.
    ASSERT_TRUE(c.Request(WriteRequest(syms["INTFMON.StartHoming"], Bytes{1})));
    r = Ask(R"({"cmd":"machine","advanceMs":100})");
    EXPECT_EQ(r.Get("state")->number, 4); // still homing
    r = Ask(R"({"cmd":"machine","advanceMs":1000})");
    EXPECT_EQ(r.Get("state")->number, 3);
    // "homed" is the homed axis mask: 1 for X alone.
    EXPECT_EQ(r.Get("homed")->number, 1);
    r = Ask(R"({"cmd":"machine","alarm":true})");
    // An alarm with no details raises code 2 with zero parameters. It then appears behind 86
    // because lists are newest first.
    EXPECT_EQ(r.Get("state")->number, 2);
    // A code and parameters of its own; warnings the same way.
    r = Ask(R"({"cmd":"machine","alarm":{"code":86,"par1":4,"par2":12},"warning":{"code":22,"par2":10}})");
    ASSERT_TRUE(Ok(r));
    boardsim::Machine& m = emu.board().machine();
    using boardsim::AlarmEntry;
    EXPECT_EQ(m.List(boardsim::AlarmList::Alarms), (std::vector<AlarmEntry>{{86, 4, 12}, {2, 0, 0}}));
    // par1 was omitted for the warning and reads as 0.
    EXPECT_EQ(m.List(boardsim::AlarmList::Warnings), (std::vector<AlarmEntry>{{22, 0, 10}}));
    r = Ask(R"({"cmd":"machine","stallListUpdate":true})");
    EXPECT_TRUE(m.Faults().stallListUpdate);
}

TEST_F(Control, RuntimeDataControls) {
    // Input numbers are given as object keys. The remaining members switch on the faults checked
    // below.
    Json r = Ask(R"({"cmd":"runtime","probe":{"axis":2,"at":-4000},"inputs":{"3":1,"17":1},)"
                 R"("analogInputs":{"2":2.5},"invalidateRun":true,"requestCmdIdOffset":4,)"
                 R"("holdRequestState":true,"ignoreJobStateReset":true})");
    ASSERT_TRUE(Ok(r));
    boardsim::Machine& m = emu.board().machine();
    EXPECT_EQ(m.GetProbeContact().axis, 2);
    EXPECT_EQ(m.GetProbeContact().at, -4000);
    // Only axis and position were given, so the side defaults to -1.
    EXPECT_EQ(m.GetProbeContact().side, -1);             // material below unless said
    EXPECT_FALSE(r.Get("probe")->Get("input")->boolean); // Z 0 is above the contact
    EXPECT_TRUE(m.DigitalInput(3));
    EXPECT_TRUE(m.DigitalInput(17));
    EXPECT_FALSE(m.DigitalInput(4));
    EXPECT_EQ(m.AnalogInput(2), 2.5);
    EXPECT_EQ(r.Get("runInvalidation")->number, 1);
    EXPECT_EQ(m.Faults().requestCmdIdOffset, 4);
    EXPECT_TRUE(m.Faults().holdRequestState);
    EXPECT_TRUE(m.Faults().ignoreJobStateReset);

    r = Ask(R"({"cmd":"runtime","raiseRequest":{"type":48,"cmdId":12,"state":3,"value":-1.5}})");
    ASSERT_TRUE(Ok(r));
    EXPECT_EQ(r.Get("request")->Get("type")->number, 48);
    EXPECT_EQ(r.Get("request")->Get("cmdId")->number, 12);
    // The board's symbols as the program reads them, with the faults switched on.
    EXPECT_EQ(emu.board().Value("INTFMON.RuntimeDataRequestType"), 48);
    // Raised with cmdId 12, it reads 16 on the board because of requestCmdIdOffset 4. The reply
    // above still shows 12.
    EXPECT_EQ(emu.board().Value("INTFMON.RuntimeDataCmdId"), 16);
    // The request was raised with state 3, yet the symbol reads 1 while holdRequestState is on.
    EXPECT_EQ(emu.board().Value("INTFMON.RuntimeDataState"), 1);
    EXPECT_EQ(emu.board().Value("INTFMON.RuntimeDataValue"), -1.5);
    // Element 10, which Mon numbers as word 9: the request type sits in bits 22 to 29 and the
    // state in bits 4 to 6.
    auto mon = emu.board().Values("INTFMON.MonitorO", 10, 1);
    ASSERT_TRUE(mon);
    EXPECT_EQ((uint32_t(int32_t((*mon)[0])) >> 22) & 0xFFu, 48u);
    EXPECT_EQ((uint32_t(int32_t((*mon)[0])) >> 4) & 7u, 1u);

    // Type 0 clears the request. The window is a message window, so the media window stays at id
    // 0.
    r = Ask(R"({"cmd":"runtime","raiseRequest":{"type":0},)"
            R"("raiseWindow":{"id":3,"windowType":100,"inputs":2,"cmdId":20}})");
    EXPECT_EQ(r.Get("messageWindow")->Get("id")->number, 3);
    EXPECT_EQ(r.Get("messageWindow")->Get("inputs")->number, 2);
    EXPECT_EQ(r.Get("mediaWindow")->Get("id")->number, 0);
    EXPECT_EQ(emu.board().Value("INTFMON.UserMessageWindowType"), 100);
    EXPECT_EQ(emu.board().Value("INTFMON.RuntimeDataCmdId"), 24); // with the offset of 4

    // Axis -1 removes the probe contact, and window id 0 closes the message window.
    r = Ask(R"({"cmd":"runtime","probe":{"axis":-1},"raiseRequest":{"type":0},"raiseWindow":{"id":0}})");
    EXPECT_EQ(r.Get("messageWindow")->Get("id")->number, 0);
    EXPECT_EQ(r.Get("request")->Get("type")->number, 0);
    EXPECT_EQ(r.Get("probe")->Get("axis")->number, -1);
    EXPECT_EQ(emu.board().Value("INTFMON.RuntimeDataRequestType"), 0);
    // Input keys must be numbers, and "inputs" must be an object.
    EXPECT_FALSE(Ok(Ask(R"({"cmd":"runtime","inputs":{"x":1}})")));
    EXPECT_FALSE(Ok(Ask(R"({"cmd":"runtime","inputs":[1]})")));
}
