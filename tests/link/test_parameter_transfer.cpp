// The board parameter set to and from the board, and the CRC check.

#include "LinkTestSupport.h"
#include "osBoardSymbols.h"
#include "osControllerSettingsTransfer.h"
#include "osNumberFormat.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include <limits>
#include <thread>

namespace {
// Rows whose value Assign recomputes are left alone.
bool Skipped(const TControllerSettingsInfo& info) {
    const QString name(info.Name);
    return name == QLatin1String("AAxisOriginMode") || name == QLatin1String("BAxisOriginMode") ||
           name == QLatin1String("CAxisOriginMode");
}

// Changes up to `perLetter` rows of each type letter to another value within bounds,
// and one element of each non-empty array. Answers the names of the rows changed.
std::vector<QString> ChangeFromDefaults(TControllerSettings& s, int perLetter) {
    // Counts the changed rows per type letter, keyed by the row's Size, so that no letter exceeds
    // perLetter.
    std::map<char, int> changed;
    std::vector<QString> names;
    // Some table defaults lie outside their own bounds; the board would clamp them.
    for (int i = 0; i < s.Count(); ++i) {
        TControllerSettingsInfo* info = s.GetInfo(i);
        const int64_t lo = ParameterBound(info->Min, info->Size, false),
                      hi = ParameterBound(info->Max, info->Size, true);
        // Skipped rows keep their value, even when it lies outside the bounds.
        if (!Skipped(*info))
            info->Value = int32_t(std::clamp<int64_t>(info->Value, lo, hi));
    }
    for (int i = 0; i < s.Count(); ++i) {
        TControllerSettingsInfo* info = s.GetInfo(i);
        if (Skipped(*info) || changed[info->Size] >= perLetter)
            continue;
        const int64_t lo = ParameterBound(info->Min, info->Size, false),
                      hi = ParameterBound(info->Max, info->Size, true);
        // Moves the value one up, or one down when it is already at the top. For example, 5 with
        // hi 10 gives 6, and 10 gives 9.
        int64_t v = info->Value < hi ? int64_t(info->Value) + 1 : int64_t(info->Value) - 1;
        // A row whose bounds are equal cannot change: with lo = hi = 3, v is 2, which is below lo,
        // so the row is passed over.
        if (v < lo || v > hi || v == info->Value)
            continue;
        info->Value = int32_t(v);
        ++changed[info->Size];
        names.push_back(QString(info->Name));
    }
    s.PublishValues();
    // One element of each non-empty array gets a distinctive value, so the arrays also count in
    // the CRC and in the read-back checks.
    if (s.AdvancedParametersCount() > 0)
        s.SetAdvancedParameters(0, 1.5);
    if (s.AUXParametersCount() > 0)
        s.SetAUXParameters(s.AUXParametersCount() - 1, -7);
    if (s.PLCParametersCount() > 0)
        s.SetPLCParameters(0, -2.25);
    if (s.RTCPParametersCount() > 0)
        s.SetRTCPParameters(0, 100.125);
    if (s.ScanLaserLinearizationPsCount() > 0)
        s.SetScanLaserLinearizationPs(0, 123456);
    if (s.ScanLaserLinearizationMsCount() > 0)
        s.SetScanLaserLinearizationMs(0, 321);
    return names;
}

// The hand-shake register's values as the board saw them, in order ("W1", "R2", ...).
std::vector<std::string> Handshake(const std::vector<boardsim::LogEntry>& log) {
    std::vector<std::string> steps;
    for (const auto& e : log) {
        if (e.symbol != "SYS_DATA.Command" || e.values.empty())
            continue;
        std::string step = e.command + std::to_string(int(e.values[0]));
        // Consecutive repeats are collapsed, so a wait that reads the same value many times shows
        // once. For example, R2, R2, R2 becomes R2.
        if (steps.empty() || steps.back() != step)
            steps.push_back(step);
    }
    return steps;
}
} // namespace

class TransferTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        target = ConnectedTarget();
    }
    std::unique_ptr<TTargetKavro> target;
};

TEST_F(TransferTest, SavedSetReadsBackWithTheSameCrc) {
    TControllerSettings defaults, saved;
    const std::vector<QString> changed = ChangeFromDefaults(saved, 4);
    // Eight or more changed rows means at least two type letters were changed, at four rows each.
    ASSERT_GE(changed.size(), 8u);
    ASSERT_NE(saved.CRC32(), defaults.CRC32());
    EXPECT_EQ(CheckSymbolsState(defaults, *target), symsAligned); // a fresh board holds the defaults
    EXPECT_EQ(CheckSymbolsState(saved, *target), symsNotAligned);

    board().ClearLog();
    TSettingsTransferFailure failure;
    ASSERT_TRUE(SaveToTarget(saved, *target, &failure));
    EXPECT_FALSE(failure.ShowDialog);
    for (const QString& name : changed)
        EXPECT_EQ(board().ParamValue(name.toStdString()), saved.GetValueByName(name)) << name.toStdString();
    const auto saveLog = Log();
    EXPECT_EQ(Handshake(saveLog), (std::vector<std::string>{"R0", "W1", "W5", "R2", "W0"}));
    // Every row and array goes between the opening 1 and the closing 5.
    size_t open = 0, close = 0, firstEdit = saveLog.size(), lastEdit = 0;
    // open and close keep the last write of 1 and of 5. firstEdit and lastEdit bound every
    // SYS_EDIT exchange.
    for (size_t i = 0; i < saveLog.size(); ++i) {
        const auto& e = saveLog[i];
        if (e.symbol == "SYS_DATA.Command" && e.command == "W" && !e.values.empty() && e.values[0] == 1)
            open = i;
        if (e.symbol == "SYS_DATA.Command" && e.command == "W" && !e.values.empty() && e.values[0] == 5)
            close = i;
        if (e.symbol.rfind("SYS_EDIT.", 0) == 0) {
            firstEdit = std::min(firstEdit, i);
            lastEdit = std::max(lastEdit, i);
        }
    }
    EXPECT_LT(open, firstEdit);
    EXPECT_LT(lastEdit, close);
    EXPECT_EQ(CheckSymbolsState(saved, *target), symsAligned);
    // The board's own CRC of what it committed must equal the one the program computes for the
    // saved set.
    EXPECT_EQ(board().ParamCrc(), saved.CRC32());

    board().ClearLog();
    TControllerSettings loaded;
    ASSERT_TRUE(LoadFromTarget(loaded, *target, false, &failure));
    EXPECT_EQ(loaded.CRC32(), saved.CRC32());
    EXPECT_NE(loaded.CRC32(), defaults.CRC32());
    EXPECT_EQ(loaded.GetAdvancedParameters(0), 1.5);
    EXPECT_EQ(Handshake(Log()), (std::vector<std::string>{"R0", "W4", "R2", "W0"}));
    // The load leaves the hand-shake register back at 0.
    EXPECT_EQ(board().HandshakeCommand(), 0);
}

TEST_F(TransferTest, BoardThatCorrectsValuesReadsBackDifferently) {
    TControllerSettings saved;
    const std::vector<QString> changed = ChangeFromDefaults(saved, 2);
    ASSERT_FALSE(changed.empty());
    const QString row = changed.front();
    // Always differs from the saved value: 1 if the saved value is 0, otherwise 0.
    const int32_t other = saved.GetValueByName(row) == 0 ? 1 : 0;
    board().UpdateFaults([&](boardsim::Faults& f) {
        // The board changes the row as it commits, so the read-back holds other and its CRC
        // differs from the saved set's.
        f.correctOnCommit = true;
        f.corrections[row.toStdString()] = other;
    });
    ASSERT_TRUE(SaveToTarget(saved, *target));
    TControllerSettings readBack;
    ASSERT_TRUE(LoadFromTarget(readBack, *target, false));
    EXPECT_EQ(readBack.GetValueByName(row), other);
    EXPECT_NE(readBack.CRC32(), saved.CRC32());
}

TEST_F(TransferTest, StuckHandshakeFailsAfter3000MsWithTheLinkStillUp) {
    UseManualClock();
    TControllerSettings set;
    // The board leaves the hand-shake register at 1 and never moves it on.
    board().UpdateFaults([](boardsim::Faults& f) { f.stickHandshakeAt = 1; });
    auto runStuck = [&](std::function<bool(TSettingsTransferFailure&)> transfer, const char* title) {
        board().ClearLog();
        TSettingsTransferFailure failure;
        std::atomic<bool> done{false}, result{true};
        std::thread worker([&] {
            result = transfer(failure);
            done = true;
        });
        // The wait keeps reading the register and only our clock ends it.
        for (int step : {1000, 1000, 1001}) {
            const int seen = CountLog("R", "SYS_DATA.Command");
            ASSERT_TRUE(zctest::WaitUntil([&] { return CountLog("R", "SYS_DATA.Command") >= seen + 3; }));
            EXPECT_FALSE(done.load());
            AdvanceManualClock(step);
        }
        worker.join();
        EXPECT_FALSE(result.load());
        EXPECT_TRUE(failure.ShowDialog);
        EXPECT_EQ(failure.Title, QString::fromLatin1(title));
        EXPECT_EQ(failure.Instruction, QStringLiteral("Press OK button to continue"));
        // The failed transfer leaves no error code and the connection still up.
        EXPECT_EQ(target->ErrorCode(), 0);
        EXPECT_EQ(target->ConnectionState(), cncs_Connected);
        EXPECT_EQ(CountLog("TC"), 0);
    };
    runStuck([&](TSettingsTransferFailure& f) { return SaveToTarget(set, *target, &f); },
             "Error during settings write");
    // The stuck save leaves the register at 1.
    EXPECT_EQ(board().HandshakeCommand(), 1);
    runStuck([&](TSettingsTransferFailure& f) { return LoadFromTarget(set, *target, false, &f); },
             "Error during data LOAD");
}

TEST_F(TransferTest, FailuresShowTheirDialogAtOnceWithoutACaller) {
    TControllerSettings set;
    // A level the set does not match fails before touching the board.
    TControllerSettings older;
    // Level 11 does not match the board's level, so the save fails with no exchange logged.
    older.SetVersion(11);
    zctest::TDialogSeam seam;
    // The dialog seam expects exactly this one dialog; the checks below read back what it was
    // shown.
    seam.Expect(0, QStringLiteral("Error during settings write"));
    board().ClearLog();
    EXPECT_FALSE(SaveToTarget(older, *target));
    EXPECT_EQ(Log().size(), 0u);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("Error during CNC Board settings writting !"));
    EXPECT_EQ(seam.Asked()[0].Details,
              QStringLiteral("CNC Board don't reply to PC requests. If problem continue "
                             "try to reboot CNC Board and connect again."));
    // A silent read shows nothing (the safety net fails the test on any other dialog).
    board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["R"] = "?e"; });
    // The third argument true asks for a silent load, so the failed read adds no dialog.
    EXPECT_FALSE(LoadFromTarget(set, *target, true));
    EXPECT_EQ(seam.Asked().size(), 1u);
}

TEST_F(TransferTest, OlderBoardIsReadAndMigratedButNeverWritten) {
    ASSERT_TRUE(board().SetInterfaceLevel(11));
    target = ConnectedTarget();
    ASSERT_EQ(target->ApplicationInfo().InterfaceLevel, 11);
    // The board's level-11 set as the program would build it, migrated by Assign.
    TControllerSettings old;
    old.SetVersion(11);
    // Builds a level-11 set from the values the board holds, looked up by row name, for Assign to
    // migrate into the expected set.
    for (int i = 0; i < old.Count(); ++i) {
        TControllerSettingsInfo* info = old.GetInfo(i);
        auto v = board().ParamValue(std::string(info->Name.data(), size_t(info->Name.size())));
        ASSERT_TRUE(v.has_value()) << i;
        info->Value = *v;
    }
    old.PublishValues();
    TControllerSettings expected;
    expected.Assign(old);

    TControllerSettings loaded;
    // loaded starts away from the defaults, so matching the expected CRC shows that the load
    // overwrote every changed row.
    ChangeFromDefaults(loaded, 1);
    ASSERT_TRUE(LoadFromTarget(loaded, *target, false));
    EXPECT_EQ(loaded.Version(), 12);
    EXPECT_EQ(loaded.CRC32(), expected.CRC32());

    TSettingsTransferFailure failure;
    board().ClearLog();
    EXPECT_FALSE(SaveToTarget(loaded, *target, &failure));
    EXPECT_TRUE(failure.ShowDialog);
    // A set migrated from an older board is refused before any write is sent.
    EXPECT_EQ(CountLog("W"), 0);
}

TEST_F(TransferTest, MissingRowFailsUnlessPreRelease) {
    TControllerSettings set;
    const TControllerSettingsInfo* row = set.GetInfo(5);
    ASSERT_TRUE(row);
    // The board symbol is the row's Symbol when it has one, otherwise its Name, prefixed with
    // SYS_EDIT.
    const std::string symbol =
        "SYS_EDIT." + std::string(row->Symbol.size() ? row->Symbol.data() : row->Name.data(),
                                  size_t(row->Symbol.size() ? row->Symbol.size() : row->Name.size()));
    board().UpdateFaults([&](boardsim::Faults& f) { f.missingSymbols.insert(symbol); });
    target = ConnectedTarget(); // the table without the row
    TSettingsTransferFailure failure;
    EXPECT_FALSE(SaveToTarget(set, *target, &failure));
    EXPECT_TRUE(failure.ShowDialog);
    // The failed save can leave the register away from 0. It is set back to 0 because every
    // hand-shake starts by reading 0.
    ASSERT_EQ(target->SetValue(jsyt_Simple, int8_t(0), {QString::fromLatin1(BoardSymbols::SysData::Command)}),
              0);
    // The last argument true allows a pre-release save, which skips the missing row and succeeds.
    EXPECT_TRUE(SaveToTarget(set, *target, &failure, true));
    TControllerSettings back;
    EXPECT_FALSE(LoadFromTarget(back, *target, true));
    ASSERT_EQ(target->SetValue(jsyt_Simple, int8_t(0), {QString::fromLatin1(BoardSymbols::SysData::Command)}),
              0);
    EXPECT_TRUE(LoadFromTarget(back, *target, true, nullptr, true));
}

TEST_F(TransferTest, MissingCrcSymbolMeansNotAvailable) {
    board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols.insert("SYS_DATA.CrcData"); });
    target = ConnectedTarget();
    TControllerSettings set;
    EXPECT_EQ(CheckSymbolsState(set, *target), symsNotAvailable);
}

TEST_F(TransferTest, LevelWithoutAFullTableFailsLikeAMismatch) {
    boardsim::Identity id = board().GetIdentity();
    // Level 7 has no full table, so the load fails before it ever touches the hand-shake register.
    id.interfaceLevel = 7;
    board().SetIdentity(id);
    target = ConnectedTarget();
    ASSERT_EQ(target->ApplicationInfo().InterfaceLevel, 7);
    TControllerSettings set;
    TSettingsTransferFailure failure;
    board().ClearLog();
    EXPECT_FALSE(LoadFromTarget(set, *target, false, &failure));
    EXPECT_TRUE(failure.ShowDialog);
    EXPECT_EQ(failure.Title, QStringLiteral("Error during data LOAD"));
    EXPECT_EQ(failure.Content, QStringLiteral("Unable to access to internal settings."));
    EXPECT_EQ(CountLog("R", "SYS_DATA.Command") + CountLog("W", "SYS_DATA.Command"), 0);
}

// Every step of either hand-shake that fails ends the transfer where it stands: no
// later step is sent, and the register shows where the board was left.
TEST_F(TransferTest, HandshakeEndsAtTheStepThatFails) {
    UseManualClock();
    struct Case {
        const char* name;
        bool load;
        std::function<void(boardsim::Faults&)> fault;
        std::vector<std::string> trace;
        int registerAfter;
    };
    const auto missing = [](boardsim::Faults& f) { f.missingSymbols.insert("SYS_EDIT.AdvancedParameters"); };
    // Each trace shows the hand-shake up to the step that failed, with nothing sent after it.
    const Case cases[] = {
        {"load: the board never shows 2",
         true,
         [](boardsim::Faults& f) { f.stickHandshakeAt = 4; },
         {"R0", "W4", "R4"},
         4},
        {"load: an array cannot be read", true, missing, {"R0", "W4", "R2"}, 2},
        {"save: an array cannot be written", false, missing, {"R0", "W1"}, 1},
        {"save: the board never confirms the commit",
         false,
         [](boardsim::Faults& f) { f.stickHandshakeAt = 5; },
         {"R0", "W1", "W5", "R5"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared and the register is reset to 0, so each case starts from the same
        // board state.
        board().SetFaults(boardsim::Faults());
        ASSERT_EQ(
            target->SetValue(jsyt_Simple, int8_t(0), {QString::fromLatin1(BoardSymbols::SysData::Command)}),
            0);
        board().UpdateFaults(c.fault);
        target = ConnectedTarget(); // the table as the board now has it
        board().ClearLog();
        TControllerSettings set;
        TSettingsTransferFailure failure;
        std::atomic<bool> done{false}, result{true};
        // Pre-release only forgives rows, never the arrays or the hand-shake.
        std::thread worker([&] {
            result = c.load ? LoadFromTarget(set, *target, true, &failure, true)
                            : SaveToTarget(set, *target, &failure, true);
            done = true;
        });
        // A wait that never ends is ended by our clock.
        while (!zctest::WaitUntil([&] { return done.load(); }, 20))
            AdvanceManualClock(1000);
        worker.join();
        EXPECT_FALSE(result.load());
        EXPECT_EQ(Handshake(Log()), c.trace);
        // The register shows the step at which the board was left.
        EXPECT_EQ(board().HandshakeCommand(), c.registerAfter);
    }
}
