// zelvanecnc-board: the board emulator as a program.
//   zelvanecnc-board [--listen 127.0.0.1:5001] [--state-file F] [--user-port N] [--control-port N]
//                    [--interface-level N] [--reboot-ms N] [--speed-factor X] [--zero-time]
//                    [--require-homing]

#include "BsServer.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Succeeds only if the whole text is a decimal number from 0 to 65535; otherwise port keeps its
// old value. For example, "5001x" fails because parsing stops before the end, "-1" fails the range
// check, and an empty text fails to parse.
bool ParsePort(const std::string& text, int& port) {
    int v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 0 || v > 65535)
        return false;
    port = v;
    return true;
}

const char* const kUsage = "usage: zelvanecnc-board [--listen 127.0.0.1:5001] [--state-file FILE] "
                           "[--user-port N] [--control-port N] [--interface-level N] [--reboot-ms N] "
                           "[--speed-factor X] [--zero-time] [--require-homing] "
                           "[--discovery 127.255.255.255:1460] [--help]\n";

// A bad command line: what was wrong, then how to call.
int Usage(const std::string& why) {
    // Exit status 2 marks a bad command line; runtime failures below return 1.
    std::fprintf(stderr, "zelvanecnc-board: %s\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    boardsim::ServerConfig cfg;
    int level = 0;
    boardsim::MachineSettings machine;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as this option's value. When there is none, the option's
        // branch is skipped and the "needs a value" branch further down reports it.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--listen" && next(v)) {
            // The last colon splits host from port, so "::1:5001" gives host "::1" and port 5001.
            // Without a colon, only the host changes and the port keeps its default of 5001.
            auto colon = v.rfind(':');
            if (colon == std::string::npos) {
                cfg.host = v;
            } else {
                cfg.host = v.substr(0, colon);
                if (!ParsePort(v.substr(colon + 1), cfg.port))
                    return Usage("--listen: bad port in " + v);
            }
        } else if (a == "--discovery" && next(v)) {
            auto colon = v.rfind(':');
            // Giving --discovery turns discovery on with port 1460. That port stays unless a port
            // follows the last colon.
            cfg.discoveryPort = 1460;
            if (colon == std::string::npos) {
                cfg.discoveryHost = v;
            } else {
                cfg.discoveryHost = v.substr(0, colon);
                if (!ParsePort(v.substr(colon + 1), cfg.discoveryPort))
                    return Usage("--discovery: bad port in " + v);
            }
        } else if (a == "--state-file" && next(v)) {
            cfg.stateFile = v;
        } else if (a == "--user-port" && next(v)) {
            if (!ParsePort(v, cfg.userPort))
                return Usage("--user-port: not a number from 0 to 65535: " + v);
        } else if (a == "--control-port" && next(v)) {
            if (!ParsePort(v, cfg.controlPort))
                return Usage("--control-port: not a number from 0 to 65535: " + v);
        } else if (a == "--interface-level" && next(v)) {
            // The level shares ParsePort's 0 to 65535 range. Level 0, the default, leaves the
            // level from the state file alone (see the level > 0 test below).
            if (!ParsePort(v, level))
                return Usage("--interface-level: not a number from 0 to 65535: " + v);
        } else if (a == "--reboot-ms" && next(v)) {
            // Because ParsePort is reused here, the reboot delay is capped at 65535 ms.
            if (!ParsePort(v, cfg.rebootDownMs))
                return Usage("--reboot-ms: not a number from 0 to 65535: " + v);
        } else if (a == "--speed-factor" && next(v)) {
            double x = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), x);
            // Writing the test as !(x > 0) rejects NaN as well as zero and negative values, since
            // every comparison with NaN is false.
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !(x > 0))
                return Usage("--speed-factor: not a positive number: " + v);
            machine.speedFactor = x;
        } else if (a == "--zero-time") {
            machine.zeroTime = true;
        } else if (a == "--require-homing") {
            machine.requireHoming = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (i + 1 >= argc &&
                   (a == "--listen" || a == "--discovery" || a == "--state-file" || a == "--user-port" ||
                    a == "--control-port" || a == "--interface-level" || a == "--reboot-ms" ||
                    a == "--speed-factor")) {
            // This branch is reached only when a value-taking option is the last argument, because
            // next() then failed.
            return Usage("option " + a + " needs a value");
        } else {
            return Usage("unknown option: " + a);
        }
    }

    // Signals are taken by sigwait below, not by handlers.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals are blocked before the server starts its threads, and new threads inherit the
    // mask. SIGINT and SIGTERM therefore stay pending until sigwait below collects them.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    // The state file (read by the server) brings its own level; a level given
    // here overrides it and starts from that level's defaults.
    boardsim::Server server(cfg);
    server.board().machine().SetSettings(machine);
    // Switching happens only when a level was given and it differs from the current one. A level
    // with no parameter table ends the program with status 1 before anything listens.
    if (level > 0 && level != server.board().GetIdentity().interfaceLevel &&
        !server.board().SetInterfaceLevel(level)) {
        std::fprintf(stderr, "zelvanecnc-board: no parameter table for interface level %d\n", level);
        return 1;
    }
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "zelvanecnc-board: %s\n", error.c_str());
        return 1;
    }
    // This is printed after Start, so the reported port is whatever Start left in the server.
    std::printf("zelvanecnc-board listening on %s:%d\n", server.Host().c_str(), server.Port());
    if (server.UserPort() >= 0)
        std::printf("user port on %s:%d\n", server.Host().c_str(), server.UserPort());
    if (auto* d = server.discovery())
        std::printf("discovery on %s:%d\n", d->Host().c_str(), d->Port());
    if (server.ControlPort() >= 0)
        std::printf("control port on %s:%d\n", server.Host().c_str(), server.ControlPort());
    if (!server.board().HasParamSet())
        std::printf("no board parameter tables: no parameter set published\n");
    // When stdout is a pipe it is fully buffered. Without this flush, a reader waiting for these
    // lines would see nothing while the process sits in sigwait.
    std::fflush(stdout);

    int sig = 0;
    // Blocks until SIGINT or SIGTERM arrives. Then Stop runs and the program exits with 0.
    sigwait(&set, &sig);
    server.Stop();
    return 0;
}
