// Inputs, outputs and their forcing as the "I_O" symbols show them, the monitor words the
// control interface sets, and the EtherCAT diagnostic symbols.

#include "BsControl.h"
#include "MachineFixture.h"

using namespace bstest;

namespace {

class BoardIO : public Machine {
public:
    std::vector<int> Bytes8(const std::string& name, int first, int count) {
        std::vector<int> v;
        auto r = c.Request(ReadRequest(syms.at(name), first, count));
        if (!r || r->size() != 1 + std::size_t(count))
            return v;
        for (int i = 0; i < count; ++i)
            v.push_back((*r)[1 + std::size_t(i)]);
        return v;
    }
    int Byte8(const std::string& name, int element) {
        auto v = Bytes8(name, element, 1);
        return v.empty() ? -1 : v[0];
    }
    std::string WriteByte(const std::string& name, int element, int value) {
        return Answer(c.Request(WriteRequest(syms.at(name), Bytes{uint8_t(value)}, element, 1)));
    }
    std::string WriteDouble(const std::string& name, int element, double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return Answer(c.Request(WriteRequest(syms.at(name), Be(bits, 8), element, 1)));
    }
    static bool Ok(const boardsim::Json& j) { return j.Get("ok") && j.Get("ok")->boolean; }
    boardsim::Json Control(const std::string& line) {
        auto q = boardsim::ParseJson(line);
        EXPECT_TRUE(q) << line;
        return q ? boardsim::HandleControl(emu.server, *q) : boardsim::Json{};
    }
};

// SetDigitalInput counts inputs from 0 and the symbol counts elements from 1, so input 3 is
// element 4. The read starts at element 1, so position i of the vector holds input i: positions 3
// and 10 are on.
TEST_F(BoardIO, DigitalInputsShowTheInputsAndTheirForcing) {
    m().SetDigitalInput(3, true);  // element 4
    m().SetDigitalInput(10, true); // element 11
    EXPECT_EQ(Bytes8("I_O.DigitalInputsState", 1, 12),
              (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0}));
    struct Case {
        const char* what;
        int forced;
        int shown; // element 4 read back
    };
    // The cases run in this order and share their state, with input 3 on throughout. Forced state
    // 1 hides the live input (it reads 0), 2 shows 1, and 0 releases the forcing so the live input
    // (1) shows again.
    const Case cases[] = {
        {"forced low", 1, 0}, {"forced high on an input already on", 2, 1}, {"released", 0, 1}};
    m().SetDigitalInput(3, true);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(WriteByte("I_O.DigitalInputsForcedState", 4, k.forced), "w");
        EXPECT_EQ(Byte8("I_O.DigitalInputsForcedState", 4), k.forced);
        EXPECT_EQ(Byte8("I_O.DigitalInputsState", 4), k.shown);
        EXPECT_EQ(m().DigitalInput(3), k.shown == 1); // what M66 reads
    }
    // Input 0 was never set, so a forced high here shows 1 on an input that is off. The input wait
    // in the next test reads this forced value.
    ASSERT_EQ(WriteByte("I_O.DigitalInputsForcedState", 1, 2), "w");
    EXPECT_EQ(Byte8("I_O.DigitalInputsState", 1), 1);
    EXPECT_TRUE(m().DigitalInput(0));
    // The board knows three forced states only; the state array is the board's own.
    EXPECT_EQ(WriteByte("I_O.DigitalInputsForcedState", 5, 3), "?w");
    EXPECT_EQ(WriteByte("I_O.DigitalOutputsForcedState", 5, 7), "?w");
    EXPECT_EQ(WriteByte("I_O.DigitalInputsState", 5, 1), "?w");
    EXPECT_EQ(WriteByte("I_O.DigitalOutputsState", 5, 1), "?w");
}

// Input 3 is on but forced low, and the program waits on it with M66. The loop steps the stream in
// rounds of 10 until the board posts a runtime data request, giving up after 200 rounds. The
// reported value 0.0 is the forced state, not the live input.
TEST_F(BoardIO, ForcedInputIsWhatAnInputWaitReads) {
    m().SetDigitalInput(3, true);
    ASSERT_EQ(WriteByte("I_O.DigitalInputsForcedState", 4, 1), "w");
    const std::vector<int32_t> buf = Compile("G21 G90\nM66 P3 L4\nM2\n");
    Streamer s(this, buf);
    ASSERT_EQ(Write("INTFMON.StartJob", 1), "w");
    for (int i = 0; i < 200 && Long("INTFMON.RuntimeDataRequestType") == 0; ++i) {
        s.Step();
        m().Advance(10);
    }
    ASSERT_EQ(Long("INTFMON.RuntimeDataRequestType"), 48);
    EXPECT_EQ(Doubles("INTFMON.RuntimeDataValue").at(0), 0.0);
}

// Three sources each drive one output: the IO setup, the spindle CW output moved to 9 through
// M3OutNum, and AUX 3 moved to output 7 in the parameter set. The parameter set has to hold at
// least three aux entries before index 2 can be written.
TEST_F(BoardIO, OutputsFollowTheControlTheFunctionsAndTheForcing) {
    ASSERT_TRUE(emu.board().SetParamValue("M3OutNum", 9));
    auto set = emu.board().GetParamSet();
    ASSERT_GE(set.aux.size(), 3u);
    set.aux[2] = 7; // AUX 3 on output 7
    ASSERT_TRUE(emu.board().SetParamSet(set));

    boardsim::IOSetup io;
    io.outputs[2] = true;
    m().SetIOSetup(io);
    ASSERT_EQ(WriteFlag("INTFMON.SpindleCW", true), "w");
    ASSERT_EQ(Answer(c.Request(WriteRequest(syms.at("INTFMON.AuxOutput"), Bytes{1}, 3, 1))), "w");
    std::vector<int> expected(12, 0);
    expected[1] = expected[6] = expected[8] = 1; // outputs 2, 7, 9
    EXPECT_EQ(Bytes8("I_O.DigitalOutputsState", 1, 12), expected);

    // Forcing works both ways. Element 5, which no source drives, is forced high (2) and reads 1.
    // Element 9, driven by the spindle, is forced low (1) and reads 0. The machine's own outputs
    // follow the forced values.
    ASSERT_EQ(WriteByte("I_O.DigitalOutputsForcedState", 5, 2), "w");
    ASSERT_EQ(WriteByte("I_O.DigitalOutputsForcedState", 9, 1), "w");
    EXPECT_EQ(Byte8("I_O.DigitalOutputsState", 5), 1);
    EXPECT_EQ(Byte8("I_O.DigitalOutputsState", 9), 0);
    EXPECT_TRUE(m().DigitalOutput(5));
    EXPECT_FALSE(m().DigitalOutput(9));
}

// Analog input 2 is element 3. Writing a forced value only stores it; the input reads that value
// once the AnalogInputsForced flag of the same element is set.
TEST_F(BoardIO, ForcedAnalogInputReadsItsForcedValue) {
    m().SetAnalogInput(2, 250);
    EXPECT_EQ(Doubles("I_O.AnalogInputsValue", 3, 1).at(0), 250.0);
    ASSERT_EQ(WriteDouble("I_O.AnalogInputsForcedValue", 3, 555.0), "w");
    EXPECT_EQ(Doubles("I_O.AnalogInputsValue", 3, 1).at(0), 250.0); // not forced yet
    ASSERT_EQ(WriteByte("I_O.AnalogInputsForced", 3, 1), "w");
    EXPECT_EQ(Doubles("I_O.AnalogInputsValue", 3, 1).at(0), 555.0);
    EXPECT_EQ(m().AnalogInput(2), 555.0); // what M67 reads
    // The analog outputs are only stored.
    ASSERT_EQ(WriteDouble("I_O.AnalogOutputsForcedValue", 1, 12.5), "w");
    EXPECT_EQ(Doubles("I_O.AnalogOutputsForcedValue", 1, 1).at(0), 12.5);
}

// Block B of the monitor words starts at word 49. The checks show where each field lands:
// homingInputs in bits 0 to 5 of word 43, jogInputs in the low 11 bits of word 66, and handwheel
// as a whole signed word 65. Outputs are an object keyed by output number; in the reply, key "6"
// comes back at array index 5.
TEST_F(BoardIO, ControlSetsTheMonitorWordsOfTheInputs) {
    auto r = Control(R"({"cmd":"io","homingInputs":5,"jogInputs":1025,"handwheel":-40,)"
                     R"("spindleVoltage":1234,"homingCorrections":[1,-2,3,4,5,6],"featureInfo2":305419896,)"
                     R"("outputs":{"6":1},"mpgInputs":[3,-4]})");
    ASSERT_TRUE(Ok(r));
    EXPECT_EQ(r.Get("outputs")->array.at(5).number, 1);
    EXPECT_EQ(Field(Mon(43), 0, 6), 5u);
    EXPECT_EQ(Field(Mon(49 + 17), 0, 11), 1025u);
    EXPECT_EQ(int32_t(Mon(49 + 16)), -40);
    EXPECT_EQ(Field(Mon(49 + 18), 0, 16), 1234u);
    EXPECT_EQ(int32_t(Mon(49 + 28)), -2);
    EXPECT_EQ(Mon(49 + 41), 305419896u);
    EXPECT_EQ(Byte8("I_O.DigitalOutputsState", 6), 1);
    // A read of two elements answers 5 bytes: one leading byte, then two bytes per element.
    // Element 2 is bytes 3 and 4, high byte first. For example 0xFF, 0xFC gives 65532, which reads
    // as -4 once cast to int16_t.
    auto mpg = c.Request(ReadRequest(syms.at("I_O.MPGInputsValue"), 1, 2));
    ASSERT_TRUE(mpg && mpg->size() == 5);
    EXPECT_EQ(int16_t(((*mpg)[3] << 8) | (*mpg)[4]), -4);
    // The same outputs given as an array, not an object, make the command fail.
    EXPECT_FALSE(Ok(Control(R"({"cmd":"io","outputs":[1]})")));
}

// Bit 29 of word 36 shows whether a field bus is present, and the ethercat command sets it. The
// counters are stored as given, even with more active slaves (3) than expected (2). The slave list
// fills slots 1, 2 and 3 in order, and fields left out of an entry are not set by it.
TEST_F(BoardIO, EtherCatSymbolsShowTheBusTheControlSets) {
    EXPECT_EQ(Field(Mon(36), 29, 1), 0u); // no field bus at start
    auto r = Control(
        R"({"cmd":"ethercat","present":true,"netState":8,"lostFrames":17,"activeSlaves":3,)"
        R"("expectedSlaves":2,"slaves":[{"status":65544,"vendorId":-1,"phyAdd":1001,"portsStatus":90},)"
        R"({"status":4,"productCode":77},{"serialNumber":42}]})");
    ASSERT_TRUE(Ok(r));
    EXPECT_EQ(Field(Mon(36), 29, 1), 1u);
    EXPECT_EQ(Long("EC_MAIN.NetState"), 8);
    EXPECT_EQ(Long("EC_MAIN.LostFramesCnt"), 17);
    EXPECT_EQ(Long("EC_MAIN.ActiveSlavesNum"), 3);
    EXPECT_EQ(Long("EC_MAIN.ExpectedSlavesNum"), 2);
    EXPECT_EQ(Longs("aSlaveStatus", 1, 2), (std::vector<uint32_t>{65544, 4}));
    // A vendorId of -1 is stored as its 32-bit two's complement, so it reads back as 0xFFFFFFFF.
    EXPECT_EQ(Longs("EC_FUN.aSlaveVendorId", 1, 1), (std::vector<uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(Longs("EC_FUN.aSlaveProductCode", 2, 1), (std::vector<uint32_t>{77}));
    EXPECT_EQ(Longs("EC_FUN.aSlaveSerialNumber", 3, 1), (std::vector<uint32_t>{42}));
    EXPECT_EQ(Longs("EC_FUN.aSlavePhyAdd", 1, 1), (std::vector<uint32_t>{1001}));
    EXPECT_EQ(Bytes8("EC_FUN.aSlavePortsStatus", 1, 1), (std::vector<int>{90}));
    // "aSlaveStatus" is in the global group; a range past the 64 slots is refused.
    EXPECT_GE(syms.at("aSlaveStatus").type, 25);
    // Elements 62 to 65 run past slot 64, so the whole read is refused rather than cut short.
    EXPECT_EQ(Answer(c.Request(ReadRequest(syms.at("EC_FUN.aSlavePhyAdd"), 62, 4))), "?i");
    // NetState is set only through the control port; a write request to it is refused.
    EXPECT_EQ(Answer(c.Request(WriteRequest(syms.at("EC_MAIN.NetState"), Bytes{1}))), "?w");
}

} // namespace
