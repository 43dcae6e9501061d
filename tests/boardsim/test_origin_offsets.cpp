// The active origin's offsets as the program writes them: "SYS_DATR.ActiveOriginOffset<axis>"
// moves the offset that block A words 10 to 15 show, the machine stays where it is,
// the block stream's origin command sets the symbols too, and the refusal fault
// leaves the offset of a refused axis as it was.

#include "MachineFixture.h"

#include "BsControl.h"
#include "BsJson.h"

using namespace bstest;

namespace {

const char* const kOffsetSymbols[6] = {"SYS_DATR.ActiveOriginOffsetX", "SYS_DATR.ActiveOriginOffsetY",
                                       "SYS_DATR.ActiveOriginOffsetZ", "SYS_DATR.ActiveOriginOffsetA",
                                       "SYS_DATR.ActiveOriginOffsetB", "SYS_DATR.ActiveOriginOffsetC"};

class OriginOffsets : public Machine {
public:
    int32_t Offset(int axis) { return int32_t(Mon(10 + axis)); }
    // The program position of an axis as the program works it out, micrometres.
    int32_t ProgramPosition(int axis) { return int32_t(Mon(3 + axis)) - Offset(axis); }
};

} // namespace

TEST_F(OriginOffsets, WriteMovesTheOffsetAndTheProgramPositionOfThatAxisOnly) {
    m().SetPositions({150000, 20000, -5000, 90000, 0, 0});
    m().SetActiveOrigin(2, {100000, 1000, 0, 45000, 0, 0});
    ASSERT_EQ(Long(kOffsetSymbols[0]), 100000);
    EXPECT_EQ(int(Field(Mon(9), 0, 4)), 2);
    EXPECT_EQ(ProgramPosition(0), 50000);

    struct Case {
        int axis;
        int32_t value;
    };
    const Case cases[] = {{0, 140000}, {3, -1500}, {2, 7}};
    std::array<int32_t, 6> expected = {100000, 1000, 0, 45000, 0, 0};
    for (const Case& k : cases) {
        SCOPED_TRACE(kOffsetSymbols[k.axis]);
        ASSERT_EQ(Write(kOffsetSymbols[k.axis], k.value), "w");
        expected[std::size_t(k.axis)] = k.value;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Offset(i), expected[std::size_t(i)]) << i;
            EXPECT_EQ(Long(kOffsetSymbols[i]), expected[std::size_t(i)]) << i;
        }
        EXPECT_EQ(m().ActiveOriginOffsets(), expected);
    }
    EXPECT_EQ(ProgramPosition(0), 10000);
    EXPECT_EQ(m().Positions(), (std::array<int64_t, 6>{150000, 20000, -5000, 90000, 0, 0}));
    EXPECT_EQ(m().ActiveOrigin(), 2);
}

TEST_F(OriginOffsets, RefusedWritesLeaveTheOffsetOfThatAxis) {
    m().SetActiveOrigin(1, {100000, 0, 30000, 0, 0, 0});
    boardsim::MachineFaults f = m().Faults();
    f.refuseOriginOffsetWrites = 0x01; // X only
    m().SetFaults(f);
    EXPECT_EQ(Write(kOffsetSymbols[0], 5), "?w");
    EXPECT_EQ(Offset(0), 100000);
    EXPECT_EQ(Long(kOffsetSymbols[0]), 100000);
    EXPECT_EQ(Write(kOffsetSymbols[2], 5), "w");
    EXPECT_EQ(Offset(2), 5);
    f.refuseOriginOffsetWrites = 0;
    m().SetFaults(f);
    EXPECT_EQ(Write(kOffsetSymbols[0], 5), "w");
    EXPECT_EQ(Offset(0), 5);
}

TEST_F(OriginOffsets, OriginCommandOfTheStreamSetsTheSymbols) {
    // G55 with X 12.5 and Z -3 in its system: the compiler sends the origin command.
    Streamer s(this, Compile("#5241=12.5\n#5243=-3\nG55\nG0 X1\nM2\n"));
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    ASSERT_TRUE(s.RunUntil(3));
    EXPECT_EQ(m().ActiveOrigin(), 2);
    EXPECT_EQ(Long(kOffsetSymbols[0]), 12500);
    EXPECT_EQ(Long(kOffsetSymbols[2]), -3000);
    EXPECT_EQ(Offset(0), 12500);
    EXPECT_EQ(Offset(2), -3000);
}

TEST_F(OriginOffsets, ControlSetsAndReportsTheOriginAndTheRefusal) {
    const auto q = boardsim::ParseJson(
        R"({"cmd":"machine","origin":3,"originOffsets":[1,2,3,4,5,6],"refuseOriginOffsetWrites":4})");
    ASSERT_TRUE(q);
    const boardsim::Json r = boardsim::HandleControl(emu.server, *q);
    ASSERT_TRUE(r.Get("ok") && r.Get("ok")->boolean);
    EXPECT_EQ(m().ActiveOrigin(), 3);
    EXPECT_EQ(m().ActiveOriginOffsets(), (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m().Faults().refuseOriginOffsetWrites, 4);
    const boardsim::Json* offsets = r.Get("originOffsets");
    ASSERT_TRUE(offsets && offsets->array.size() == 6);
    EXPECT_EQ(offsets->array[5].number, 6);
    EXPECT_EQ(Write(kOffsetSymbols[2], 9), "?w");
}
