#pragma once
// An emulated board per test on a free loopback port, and the link objects pointed at it.

#include "osClock.h"
#include "osKavroDataMonitor.h"
#include "osNumberFormat.h"
#include "osTargetKavro.h"
#include "osTargetKavroAccess.h"
#include "ZcBoardLog.h"

#include <BsServer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <QString>

// A parameter's bound from its table text; the width's own limit when the text is empty.
inline int64_t ParameterBound(QLatin1String text, char size, bool upper) {
    int64_t v;
    if (text.size() > 0 && ParseInt64(QString(text), v))
        return v;
    switch (size) {
    case 'B':
        return upper ? 127 : -128;
    case 'W':
        return upper ? 32767 : -32768;
    case 'F':
        return upper ? 1 : 0;
    default:
        return upper ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
}

class BoardTest : public ::testing::Test {
public:
    void SetUp() override {
        boardsim::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        config.rebootDownMs = 300;
        server = std::make_unique<boardsim::Server>(config);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        // Scratch symbols of our own: the emulated machine drives the published ones.
        ASSERT_TRUE(board().AddSymbol("TEST.A", boardsim::SymType::Long));
        ASSERT_TRUE(board().AddSymbol("TEST.B", boardsim::SymType::Long));
        ASSERT_TRUE(board().AddSymbol("TEST.Longs", boardsim::SymType::Long, 196));
        cacheFolder = NewCacheFolder();
    }
    void TearDown() override {
        UseRealClock();
        server->Stop();
    }

    boardsim::Board& board() { return server->board(); }

    void PointAt(TTCPBin01& engine) {
        engine.SetTCPHost(QStringLiteral("127.0.0.1"));
        engine.SetTCPPort(server->Port());
    }
    void PointAt(TTargetKavro& target) { PointAt(*target.KavroPC()->Device()); }

    // Connected, with the symbol table loaded (uploaded, the cache folder being empty).
    void ConnectWithSymbols(TTargetKavro& target) {
        PointAt(target);
        target.SetCachePath(CacheFolder());
        target.Connect();
        ASSERT_EQ(target.ConnectionState(), cncs_Connected) << target.ErrorMessage().toStdString();
        ASSERT_EQ(target.LoadSymbols(QString(), true), 0) << target.ErrorMessage().toStdString();
    }
    // The same for the polling thread's connection, under its lock.
    void ConnectWithSymbols(TTargetKavroAccess& access) {
        const TBoardLockGuard lock(access);
        ConnectWithSymbols(lock.Target());
    }
    // The polling thread connected with blocks A to C of the monitor subscribed, as the
    // connect command leaves them.
    void ConnectMonitor(TTargetKavroAccess& access, TKavroDataMonitor& monitor) {
        ConnectWithSymbols(access);
        access.SetRefreshDataEnabled(true);
        for (TMonitorBlock block : {mbA, mbB, mbC})
            monitor.SetEnabledBlock(block, true);
    }
    std::unique_ptr<TTargetKavro> ConnectedTarget() {
        auto target = std::make_unique<TTargetKavro>();
        ConnectWithSymbols(*target);
        return target;
    }
    // A folder of this test's own for symbol cache files.
    QString CacheFolder() const { return cacheFolder; }
    static QString NewCacheFolder();

    std::vector<boardsim::LogEntry> Log() { return board().Log(); }
    // The accepted writes of a symbol, and the value of each.
    std::vector<boardsim::LogEntry> Writes(const std::string& symbol) {
        return zctest::AcceptedWrites(Log(), symbol);
    }
    std::vector<int32_t> Written(const std::string& symbol) { return zctest::WrittenValues(Log(), symbol); }
    int CountLog(const std::string& command, const std::string& symbol = std::string()) {
        auto log = Log();
        return int(std::count_if(log.begin(), log.end(), [&](const boardsim::LogEntry& e) {
            return e.command == command && (symbol.empty() || e.symbol == symbol);
        }));
    }

    std::unique_ptr<boardsim::Server> server;
    QString cacheFolder;
};
