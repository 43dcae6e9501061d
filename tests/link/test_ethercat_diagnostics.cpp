// One reading of the EtherCAT field bus against the emulated board: the counters, the
// arrays by the expected count, the failures, the stop request and the board lock.

#include "LinkTestSupport.h"

#include "osEtherCATDiagnostics.h"
#include "osTargetKavroAccess.h"

#include <BsControl.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Each test gets a fresh TTargetKavroAccess in SetUp. TearDown detaches it and releases it before
// the base fixture's own TearDown runs.
class EtherCATDiagnostics : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
    }
    void TearDown() override {
        access->Detach();
        access.reset();
        BoardTest::TearDown();
    }
    // Wraps a JSON fragment into an "ethercat" control command for the emulated board. For
    // example, Bus(R"("netState":8)") sends {"cmd":"ethercat","netState":8}. It asserts that the
    // text parses and that the board answers with ok set to true; the fragment is shown on
    // failure.
    void Bus(const std::string& json) {
        auto q = boardsim::ParseJson(R"({"cmd":"ethercat",)" + json + "}");
        ASSERT_TRUE(q) << json;
        auto r = boardsim::HandleControl(*server, *q);
        ASSERT_TRUE(r.Get("ok") && r.Get("ok")->boolean) << json;
    }
    // Counts the logged reads of aSlaveStatus or of any symbol starting with "EC_FUN.".
    // rfind(prefix, 0) == 0 is a prefix test. Reads of other symbols, such as the counters, are
    // not counted.
    int ArrayReads() {
        int n = 0;
        for (const boardsim::LogEntry& e : Log())
            if (e.command == "R" && (e.symbol == "aSlaveStatus" || e.symbol.rfind("EC_FUN.", 0) == 0))
                ++n;
        return n;
    }
    std::unique_ptr<TTargetKavroAccess> access;
};

TEST_F(EtherCATDiagnostics, ReadsTheArraysByTheExpectedCount) {
    struct Case {
        const char* what;
        const char* bus;
        bool ok;
        int acquired;
        int arrayReads;
        size_t elements;
    };
    // clang-format off
    const Case cases[] = {
        {"no slaves: no array is read",       R"("netState":8,"activeSlaves":0,"expectedSlaves":0)", true, 0, 0, 0},
        {"three slaves",                      R"("netState":8,"activeSlaves":3,"expectedSlaves":3)", true, 3, 6, 3},
        {"more active than expected",         R"("netState":8,"activeSlaves":3,"expectedSlaves":2)", true, 3, 6, 2},
        {"none expected, three active",       R"("netState":8,"activeSlaves":3,"expectedSlaves":0)", true, 3, 0, 0},
        {"a negative count fails",            R"("netState":8,"activeSlaves":-2,"expectedSlaves":-1)", false, 0, 0, 0},
    };
    // clang-format on
    ConnectWithSymbols(*access);
    // The slave table is set once here. The later Bus calls change only the counts, and the final
    // check still finds the first slave's values.
    Bus(R"("slaves":[{"status":65544,"phyAdd":1001,"portsStatus":90,"vendorId":7},{"status":8},{"status":4}])");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cases run in order on the same board, so each case must set every count it depends on.
        Bus(k.bus);
        // Clearing the log after the bus change means ArrayReads sees only this acquisition's
        // reads.
        board().ClearLog();
        // A fresh data object per case, so nothing left by an earlier case can satisfy the size
        // checks.
        TEtherCATDiagnisticData data;
        EXPECT_EQ(AcquireEtherCATDiagnostics(*access, data), k.ok);
        EXPECT_EQ(data.AcquiredSlaves, k.acquired);
        EXPECT_EQ(ArrayReads(), k.arrayReads);
        // The array length follows expectedSlaves, not activeSlaves. With 3 active and 2 expected
        // there are 2 elements; with 0 expected no array is read at all.
        EXPECT_EQ(data.aSlaveStatus.size(), k.elements);
        EXPECT_EQ(data.aSlavePortsStatus.size(), k.elements);
        // A failed acquisition leaves NetState at 0, as it does AcquiredSlaves.
        EXPECT_EQ(data.NetState, k.ok ? 8 : 0);
    }
    // A net state above the low bits and a negative lost-frame count must come through unchanged.
    // With activeSlaves 1, only the first slave of the table is read.
    Bus(R"("netState":24,"lostFrames":-5,"activeSlaves":1,"expectedSlaves":1)");
    TEtherCATDiagnisticData data;
    ASSERT_TRUE(AcquireEtherCATDiagnostics(*access, data));
    EXPECT_EQ(data.NetState, 24); // the whole low byte
    EXPECT_EQ(data.LostFramesCnt, -5);
    EXPECT_EQ(data.aSlaveStatus, JZW_LONG_DynArray{65544});
    EXPECT_EQ(data.aSlavePhyAdd, JZW_LONG_DynArray{1001});
    EXPECT_EQ(data.aSlaveVendorId, JZW_LONG_DynArray{7});
    EXPECT_EQ(data.aSlavePortsStatus, JZW_BYTE_DynArray{90});
}

TEST_F(EtherCATDiagnostics, FailuresClearTheDataAndFreeTheLock) {
    struct Case {
        const char* what;
        std::set<std::string> missing;
        std::string unreadable;
        bool stop;
    };
    const Case cases[] = {
        {"a board without the symbols", {"EC_MAIN.NetState", "EC_MAIN.LostFramesCnt"}, "", false},
        {"an array that fails after the counts", {}, "EC_FUN.aSlaveSerialNumber", false},
        {"a stop request between reads", {}, "", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Faults come from two sources, the board's missing symbols and the machine's unreadable
        // window symbol. Every case sets both, so an earlier case's faults never carry over.
        board().UpdateFaults([&](boardsim::Faults& f) { f.missingSymbols = k.missing; });
        auto mf = board().machine().Faults();
        mf.unreadableWindowSymbol = k.unreadable;
        board().machine().SetFaults(mf);
        // Each case connects afresh, with a new access and a new cache folder, after its faults
        // are in place.
        access->Detach();
        access = std::make_unique<TTargetKavroAccess>();
        cacheFolder = NewCacheFolder();
        ConnectWithSymbols(*access);
        Bus(R"("netState":8,"activeSlaves":2,"expectedSlaves":2,"slaves":[{"status":8},{"status":8}])");
        TEtherCATDiagnisticData data;
        int asked = 0;
        // Left empty when the case asks for no stop, so asked stays 0.
        std::function<bool()> stop;
        if (k.stop)
            stop = [&] { return ++asked >= 3; };
        EXPECT_FALSE(AcquireEtherCATDiagnostics(*access, data, stop));
        EXPECT_EQ(data.NetState, 0);
        EXPECT_EQ(data.AcquiredSlaves, 0);
        EXPECT_TRUE(data.aSlaveStatus.empty());
        EXPECT_EQ(asked, k.stop ? 3 : 0);
        // The lock was given back: another exchange gets it at once.
        std::atomic<bool> took{false};
        // The guard is taken on a separate thread. took is set only after its constructor returns,
        // and the join waits for that.
        std::thread other([&] {
            TBoardLockGuard lock(*access);
            took = true;
        });
        other.join();
        EXPECT_TRUE(took);
    }
}

} // namespace
