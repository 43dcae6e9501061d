// The tool changer: the spindle status the collet, the tool and the faults give (block B
// word 18 bits 16-18), the tool words, and the stream's M62/M63 switching the collet.

#include "BsControl.h"
#include "BsMachine.h"
#include "MachineFixture.h"

using namespace bstest;

namespace {

// Fixture that hands control commands straight to HandleControl, without the server's text layer,
// and reads the spindle status field.
class ToolChanger : public Machine {
public:
    boardsim::Json Control(const std::string& line) {
        auto q = boardsim::ParseJson(line);
        EXPECT_TRUE(q) << line;
        return q ? boardsim::HandleControl(emu.server, *q) : boardsim::Json{};
    }
    // Spindle status is the 3 bits from bit 16 of block B word 18; the low 16 bits hold the
    // spindle voltage.
    uint32_t SpindleStatus() { return Field(Mon(49 + 18), 16, 3); }
};

TEST_F(ToolChanger, SpindleStatusFollowsTheColletTheToolAndTheFaults) {
    // The spindle voltage shares the word and stays.
    ASSERT_TRUE(Control(R"({"cmd":"io","spindleVoltage":1234})").Get("ok")->boolean);
    // colletOutput 1 makes digital output 1 the collet; the tool lands in the low 15 bits of word
    // 31, the slot in the 15 bits from bit 16.
    auto r = Control(R"({"cmd":"toolChanger","colletOutput":1,"tool":12,"slot":3})");
    ASSERT_TRUE(r.Get("ok")->boolean);
    EXPECT_EQ(Field(Mon(31), 0, 15), 12u);
    EXPECT_EQ(Field(Mon(31), 16, 15), 3u);
    struct Case {
        const char* what;
        const char* control;
        uint32_t status;
    };
    // Cases run in order on the state the previous one leaves. 2 is closed on a tool, 0 is collet
    // open, 1 is no tool or no holder. A forced value holds until spindleStatus -1.
    const Case cases[] = {
        {"closed on a tool", R"({"cmd":"toolChanger"})", 2},
        {"collet open", R"({"cmd":"io","outputs":{"1":1}})", 0},
        {"closed again on the tool", R"({"cmd":"io","outputs":{"1":0}})", 2},
        {"no tool", R"({"cmd":"toolChanger","tool":0,"slot":0})", 1},
        {"a tool without its holder", R"({"cmd":"toolChanger","tool":7,"toolHolderMissing":true})", 1},
        {"forced", R"({"cmd":"toolChanger","spindleStatus":5})", 5},
        {"following again", R"({"cmd":"toolChanger","spindleStatus":-1,"toolHolderMissing":false})", 2},
        {"no collet output: never open", R"({"cmd":"toolChanger","colletOutput":0})", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto a = Control(k.control);
        ASSERT_TRUE(a.Get("ok")->boolean);
        EXPECT_EQ(SpindleStatus(), k.status);
        EXPECT_EQ(Field(Mon(49 + 18), 0, 16), 1234u);
    }
    EXPECT_EQ(m().SpindleStatus(), 2);
}

TEST_F(ToolChanger, StreamedDigitalOutputsOpenAndCloseTheCollet) {
    ASSERT_TRUE(Control(R"({"cmd":"toolChanger","colletOutput":1,"tool":4,"slot":1})").Get("ok")->boolean);
    // M62 P0 switches on digital output 1 and M63 P0 switches it off; the dwells give the polling
    // loop steps in which the collet is open.
    const std::vector<int32_t> buf = Compile("G21 G90\nM62 P0\nG4 P1\nM63 P0\nG4 P1\nM2\n");
    Streamer s(this, buf);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    bool sawOpen = false;
    // Stops once the collet was seen open and the machine is idle again, or after 1000 steps of 10
    // ms.
    for (int i = 0; i < 1000 && !(sawOpen && m().State() == boardsim::MachineState::Idle); ++i) {
        s.Step();
        m().Advance(10);
        if (m().DigitalOutput(1)) {
            sawOpen = true;
            EXPECT_EQ(SpindleStatus(), 0u);
        }
    }
    EXPECT_TRUE(sawOpen);
    EXPECT_FALSE(m().DigitalOutput(1));
    EXPECT_EQ(SpindleStatus(), 2u);
}

} // namespace
