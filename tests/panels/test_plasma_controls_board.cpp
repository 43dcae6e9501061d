// The plasma parameters panel over the manager and the in-process emulator of a plasma
// cutter: each trim press reads the board's change counter, writes the offset word and the
// counter raised, with nothing of the program between them; the value shows as the board
// reports it back, also when the board did not take the press.

#include "ManagerFixture.h"

#include "osAggButtons.h"
#include "osKavroDataMonitor.h"
#include "osPlasmaControlsFrame.h"

#include <QLabel>

namespace {

constexpr char kWord[] = "INTFMON.THCVoltageProgrammedOffset";
constexpr char kEvent[] = "INTFMON.THCVoltageProgrammedOffsetChangeEvent";

class PlasmaControlsBoardTest : public ManagerBoardTest {
public:
    void TearDown() override {
        frame.reset();
        ManagerBoardTest::TearDown();
    }
    void ConnectIdle() {
        ASSERT_TRUE(board().SetParamValue("PTorchEnabled", 1));
        ConnectBoard();
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
        manager->UpdateTimerTick();
        frame = std::make_unique<TPlasmaControlsFrame>(nullptr, *manager);
        frame->show();
        frame->UpdateObjects();
    }
    // The monitor shows the board's voltage trim; the panel refreshed from it.
    bool Shows(int Trim) {
        if (!zctest::WaitUntil(
                [&] { return manager->KavroDataMonitor()->THCVoltageProgrammedOffset() == Trim; }))
            return false;
        manager->UpdateTimerTick();
        frame->UpdateObjects();
        return true;
    }
    void PressPlus() { frame->Action(pltr_Voltage, true)->trigger(); }
    // The program's requests about the trim since From: "R event", "W word 10" ...
    std::vector<std::string> TrimRequests(uint64_t From) {
        std::vector<std::string> out;
        for (const auto& e : board().LogSince(From)) {
            if (e.symbol != kWord && e.symbol != kEvent)
                continue;
            std::string line = e.command + " " + e.symbol;
            if (e.command == "W" && !e.values.empty())
                line += " " + std::to_string(int(e.values[0]));
            if (!e.error.empty())
                line += " " + e.error;
            out.push_back(line);
        }
        return out;
    }
    // Every request of the program after a read of the counter is the word's write and then
    // the counter's: nothing else of the program comes between.
    void ExpectUninterrupted(uint64_t From) {
        const auto log = board().LogSince(From);
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i].command != "R" || log[i].symbol != kEvent)
                continue;
            ASSERT_LT(i + 2, log.size());
            EXPECT_EQ(log[i + 1].symbol, kWord);
            EXPECT_EQ(log[i + 2].symbol, kEvent);
            EXPECT_EQ(log[i + 2].command, "W");
        }
    }
    int BoardTrim() { return server->board().machine().GetPlasmaStatus().trims[0]; }

    std::unique_ptr<TPlasmaControlsFrame> frame;
};

} // namespace

TEST_F(PlasmaControlsBoardTest, FivePlusPressesWriteTenToFiftyEachAfterTheBoardsCounter) {
    ConnectIdle();
    ASSERT_TRUE(frame->Action(pltr_Voltage, true)->isEnabled());
    EXPECT_EQ(frame->ValueLabel(plrw_VoltageReference)->text(), "120");
    const uint64_t from = board().LogEnd();
    std::vector<std::string> expected;
    for (int press = 1; press <= 5; ++press) {
        PressPlus();
        ASSERT_TRUE(Shows(10 * press)) << press;
        EXPECT_EQ(frame->PlusLabel(pltr_Voltage)->text(), QString::number(press));
        expected.push_back(std::string("R ") + kEvent);
        expected.push_back(std::string("W ") + kWord + " " + std::to_string(10 * press));
        expected.push_back(std::string("W ") + kEvent + " " + std::to_string(press));
    }
    EXPECT_EQ(TrimRequests(from), expected);
    ExpectUninterrupted(from);
    EXPECT_EQ(frame->ValueLabel(plrw_VoltageReference)->text(), "125");
    EXPECT_TRUE(frame->MinusLabel(pltr_Voltage)->text().isEmpty());
}

TEST_F(PlasmaControlsBoardTest, TheCounterWrapsFrom255To0) {
    ConnectIdle();
    // Another client's change took the board's counter to 255.
    ASSERT_TRUE(board().SetValue(kEvent, 254));
    ASSERT_TRUE(manager->WritePlasmaTrim(pltr_Voltage, 0));
    ASSERT_EQ(uint8_t(int64_t(board().Value(kEvent).value_or(0))), 255);
    const uint64_t from = board().LogEnd();
    PressPlus();
    ASSERT_TRUE(Shows(10));
    EXPECT_EQ(TrimRequests(from),
              (std::vector<std::string>{std::string("R ") + kEvent, std::string("W ") + kWord + " 10",
                                        std::string("W ") + kEvent + " 0"}));
}

TEST_F(PlasmaControlsBoardTest, WhatTheBoardDidNotTakeIsNotShown) {
    ConnectIdle();
    // The board takes the counter but not the word: the panel keeps the board's 0.
    boardsim::PlasmaSetup p = server->board().machine().GetPlasmaSetup();
    p.trimEventWithoutValue = true;
    server->board().machine().SetPlasmaSetup(p);
    uint64_t from = board().LogEnd();
    PressPlus();
    ASSERT_EQ(TrimRequests(from).size(), 3u);
    ASSERT_TRUE(Shows(0));
    EXPECT_EQ(BoardTrim(), 0);
    EXPECT_TRUE(frame->PlusLabel(pltr_Voltage)->text().isEmpty());
    EXPECT_EQ(frame->ValueLabel(plrw_VoltageReference)->text(), "120");
    p.trimEventWithoutValue = false;
    server->board().machine().SetPlasmaSetup(p);

    // At its limit a press writes nothing.
    ASSERT_TRUE(manager->WritePlasmaTrim(pltr_Voltage, 500));
    ASSERT_TRUE(Shows(500));
    EXPECT_EQ(frame->PlusLabel(pltr_Voltage)->text(), "50");
    from = board().LogEnd();
    PressPlus();
    EXPECT_TRUE(TrimRequests(from).empty());
    EXPECT_EQ(BoardTrim(), 500);

    // A refused read of the counter: nothing is written (the link may try the read again).
    boardsim::MachineFaults f = server->board().machine().Faults();
    f.unreadableWindowSymbol = kEvent;
    server->board().machine().SetFaults(f);
    from = board().LogEnd();
    frame->Action(pltr_Voltage, false)->trigger();
    const std::vector<std::string> refused = TrimRequests(from);
    ASSERT_FALSE(refused.empty());
    for (const std::string& r : refused)
        EXPECT_EQ(r, std::string("R ") + kEvent + " ?a");
    EXPECT_EQ(BoardTrim(), 500);
}
