// The "get" group: golden replies built from the board's monitor image in millimetres
// and inches, the identity, the commands the manager allows, parameters, the inputs and
// the tool-path statistics.

#include "ApiServerFixture.h"

#include "osAvailableFeatures.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osProgramSettings.h"

#include <QRegularExpression>

using apitest::ApiMachineTest;
using apitest::ApiServerTest;

namespace {

const std::string kNull = "{\"res\":null}\r\n";
const std::string kFalse = "{\"res\":false}\r\n";

// Member names of a reply in the order written.
std::vector<std::string> MemberNames(const std::string& reply) {
    std::vector<std::string> names;
    // The pattern takes every quoted name of lowercase letters, digits and dots that is directly
    // followed by a colon, at any nesting depth. So "res" comes first and nested members follow in
    // text order. Names with other characters are not captured. Being static, the expression is
    // built once for all calls.
    static const QRegularExpression member(QStringLiteral("\"([a-z0-9.]+)\":"));
    // globalMatch walks the matches from left to right, which keeps the order in which the server
    // wrote the members.
    auto it = member.globalMatch(QString::fromStdString(reply));
    while (it.hasNext())
        names.push_back(it.next().captured(1).toStdString());
    return names;
}

// Fixture on the connected machine with two helpers: one sets single monitor words on the emulated
// board over its image, the other switches the program units and refreshes the manager.
class ApiGetTest : public ApiMachineTest {
public:
    // Words of the board's monitor area (0-based) beside the image's flags.
    void WriteWords(const std::vector<std::pair<int, int32_t>>& words) {
        // SetValues is given word + 1 as its position, so word 0 lands at position 1 and word 52
        // at 53. A failed assert ends only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        for (const auto& [word, value] : words)
            ASSERT_TRUE(board().SetValues("INTFMON.MonitorO", {double(value)}, uint32_t(word + 1)));
    }
    // The queries read the units of the last machine cycle's record.
    void SetUnits(TUnitsMode mode) {
        manager->ProgramSettings()->UnitsMode = mode;
        // The tick must follow every change of UnitsMode. Without it, the next query would still
        // convert with the units of the previous record.
        manager->UpdateTimerTick();
    }
};

TEST_F(ApiGetTest, AxesInfoInMillimetresAndInches) {
    // The default image is written first and the chosen words are then set over it. Settle lets
    // the manager take in the result before any query.
    ASSERT_NO_FATAL_FAILURE(WriteBoard(TBoardImage{}));
    // Block A: TCP X, Y, Z (0-2), joints (3-8), flags (9), offsets (10-15), targets
    // (16-21), velocities (22-27), dynamic offsets (37-39), homing mask (43);
    // block B from word 49: target TCP X, Y, Z (50-52).
    // clang-format off
    ASSERT_NO_FATAL_FAILURE(WriteWords({
        {0, 12345}, {1, -2500}, {2, 100000},
        {3, 12000}, {4, -2000}, {5, 99000},
        {9, int32_t(1u << 11 | 1u << 14 | 1u << 15 | 1u << 16 | 1u << 9 | 2u)},
        {10, 1000}, {11, 0}, {12, -500},
        {22, 600}, {23, -7}, {24, 0},
        {37, 25400}, {38, 0}, {39, -254},
        {43, int32_t(7u << 12)},
        {50, 20000}, {51, 0}, {52, 5000},
    }));
    // clang-format on
    Settle();
    // Millimetres first. Board lengths are thousandths of a millimetre, so 12345 reads 12.345 and
    // 12000 reads 12.0.
    SetUnits(unmdMM);
    // program.position is machine position minus working offset: X is 12.345 - 1.0 = 11.345 and Z
    // is 100.0 - (-0.5) = 100.5. Targets work the same way: 20.0 - 1.0 = 19.0 and 5.0 + 0.5 = 5.5.
    // actual.velocity stays as the raw integers, and the dynamic offset 25400 reads 25.4.
    EXPECT_EQ(Ask("{\"get\":\"axes.info\"}\n"), "{\"res\":{"
                                                "\"joint.position\":[12.0,-2.0,99.0,0.0,0.0,0.0],"
                                                "\"machine.position\":[12.345,-2.5,100.0,0.0,0.0,0.0],"
                                                "\"program.position\":[11.345,-2.5,100.5,0.0,0.0,0.0],"
                                                "\"machine.target.position\":[20.0,0.0,5.0,0.0,0.0,0.0],"
                                                "\"program.target.position\":[19.0,0.0,5.5,0.0,0.0,0.0],"
                                                "\"actual.velocity\":[600,-7,0,0,0,0],"
                                                "\"working.wcs\":2,"
                                                "\"working.offset\":[1.0,0.0,-0.5,0.0,0.0,0.0],"
                                                "\"dynamic.offset\":[25.4,0.0,-0.254],"
                                                "\"homing.done\":1,"
                                                "\"homing.done.mask\":7}}\r\n");
    // Same words in inches: each length is divided by 25.4, rounded to four decimals, and trailing
    // zeros are dropped. For example, 12.345 / 25.4 = 0.48602 gives 0.486, and 100 / 25.4 =
    // 3.93700 gives 3.937.
    SetUnits(unmdINCH);
    // Velocities, working.wcs and the homing members match the millimetre reply. Only lengths
    // change: 25.4 mm becomes 1.0 and -0.254 mm becomes -0.01.
    EXPECT_EQ(Ask("{\"get\":\"axes.info\"}\n"), "{\"res\":{"
                                                "\"joint.position\":[0.4724,-0.0787,3.8976,0.0,0.0,0.0],"
                                                "\"machine.position\":[0.486,-0.0984,3.937,0.0,0.0,0.0],"
                                                "\"program.position\":[0.4467,-0.0984,3.9567,0.0,0.0,0.0],"
                                                "\"machine.target.position\":[0.7874,0.0,0.1969,0.0,0.0,0.0],"
                                                "\"program.target.position\":[0.748,0.0,0.2165,0.0,0.0,0.0],"
                                                "\"actual.velocity\":[600,-7,0,0,0,0],"
                                                "\"working.wcs\":2,"
                                                "\"working.offset\":[0.0394,0.0,-0.0197,0.0,0.0,0.0],"
                                                "\"dynamic.offset\":[1.0,0.0,-0.01],"
                                                "\"homing.done\":1,"
                                                "\"homing.done.mask\":7}}\r\n");
}

TEST_F(ApiGetTest, CncInfoConnectedInMillimetresAndInches) {
    // Some words carry two values, the upper 16 bits one and the lower 16 bits the other. So 80u
    // << 16 | 50u is read as feed 80 and fast 50, and 105u << 16 | 95u as plasma voltage 105 and
    // power 95.
    ASSERT_NO_FATAL_FAILURE(WriteBoard(TBoardImage{}));
    // Block A from word 0, block B from word 49, block C from word 98.
    // clang-format off
    ASSERT_NO_FATAL_FAILURE(WriteWords({
        {28, 1000}, {29, -2000}, {30, 25400},                    // tool offsets
        {31, int32_t(2u << 16 | 5u)},                            // slot 2, tool 5
        {32, int32_t(80u << 16 | 50u)},                          // feed 80, fast 50
        {33, int32_t(110u << 16 | 70u)},                         // spindle 110, jog 70
        {34, int32_t(90u << 16 | 60u)},                          // custom 1 (XFw) 90, custom 2 (XBw) 60
        {35, 1400},                                              // feed target
        {40, 17},                                                // program line
        {43, int32_t(1u << 31 | 1u << 28)},                      // mist, spindle clockwise
        {46, 11000}, {47, 10990}, {48, int32_t(45u << 16 | 30u)}, // spindle target, actual, load 45, torque 30
        {49 + 8, 12000}, {49 + 9, 1350}, {49 + 10, 1500},        // speed programmed, feed reference, programmed
        {98 + 12, int32_t(3u << 16 | 120u)},                     // axis lube: 3 cycles, 120 to the next
        {98 + 13, int32_t(4u << 16 | 250u)},                     // spindle lube
        {49 + 19, 2}, {49 + 20, 500}, {49 + 21, 0}, {49 + 22, -1000}, // tool type, parameters
        {98, int32_t(105u << 16 | 95u)},                         // plasma voltage 105, power 95
    }));
    // clang-format on
    TControllerSettings& settings = *manager->ControllerSettings();
    // The settings names are listed in the order of the index i used by the lambda below. Bounds
    // are set per index, so each override gets its own pair, from Jog 10/150 up to PlasmaVoltage
    // 17/157.
    const char* overrides[] = {"Jog", "Spindle", "Fast",        "Feed",
                               "XFw", "XBw",     "PlasmaPower", "PlasmaVoltage"};
    for (int i = 0; i < 8; ++i) {
        // Each name is built by appending a suffix, as in JogOverrideMin and JogOverrideMax.
        settings.SetValueByName(std::string_view(std::string(overrides[i]) + "OverrideMin"), 10 + i);
        settings.SetValueByName(std::string_view(std::string(overrides[i]) + "OverrideMax"), 150 + i);
    }
    // With tool change type 0 the reply's slot is 0, even though word 31 carries slot 2. The last
    // check turns the changer on to see the 2.
    settings.SetValueByName(std::string_view("ToolChangeType"), 0);
    // The diameter comes from parameter 5410, not from the board: 6.35 mm, which is 0.25 in
    // inches.
    manager->NGCParameters()->SetValue(5410, 6.35);
    Settle();
    // Features are refreshed after Settle and the settings, so the enabled and locked flags built
    // below follow the same set the server answers from instead of fixed values.
    manager->GetAndUpdateAvailableFeatures();
    const TCNCAvailableFeatures f = manager->AvailableFeatures();
    // Name, value, minimum, maximum and the two features of each override in the reply's order.
    auto override = [&](const std::string& name, int value, int i, TCNCAvailableFeature e,
                        TCNCAvailableFeature l) {
        const std::string enabled = f.Contains(e) ? "true" : "false";
        const std::string locked = f.Contains(l) ? "true" : "false";
        // Builds the five members of one override. i selects the bounds 10 + i and 150 + i, so it
        // must equal the name's index in overrides.
        return "\"" + name + "\":" + std::to_string(value) + ",\"" + name +
               ".min\":" + std::to_string(10 + i) + ",\"" + name + ".max\":" + std::to_string(150 + i) +
               ",\"" + name + ".enabled\":" + enabled + ",\"" + name + ".locked\":" + locked;
    };
    const std::string overridesText =
        override("jog", 70, 0, cncf_OverrideJogEnabled, cncf_OverrideJogLocked) + "," +
        override("spindle", 110, 1, cncf_OverrideSpindleEnabled, cncf_OverrideSpindleLocked) + "," +
        override("fast", 50, 2, cncf_OverrideFastEnabled, cncf_OverrideFastLocked) + "," +
        override("feed", 80, 3, cncf_OverrideFeedEnabled, cncf_OverrideFeedLocked) + "," +
        override("feed.custom.1", 90, 4, cncf_OverrideFeedCustom1Enabled, cncf_OverrideFeedCustom1Locked) +
        "," +
        override("feed.custom.2", 60, 5, cncf_OverrideFeedCustom2Enabled, cncf_OverrideFeedCustom2Locked) +
        "," +
        override("plasma.power", 95, 6, cncf_OverridePlasmaPowerEnabled, cncf_OverridePlasmaPowerLocked) +
        "," +
        override("plasma.voltage", 105, 7, cncf_OverridePlasmaVoltageEnabled,
                 cncf_OverridePlasmaVoltageLocked);
    // The mask is taken from the manager instead of a fixed number, so the golden text follows
    // whichever axes the configuration enables.
    const std::string mask = std::to_string(manager->GetAxesEnabledMask(63));
    // Only the units code and the tool object differ between the millimetre and inch replies.
    // Feed, spindle, lube and override numbers are the same in both.
    auto expected = [&](int units, const std::string& tool) {
        return "{\"res\":{\"units.mode\":" + std::to_string(units) + ",\"axes.mask\":" + mask +
               ",\"state.machine\":5,\"gcode.line\":17,\"worked.time\":\"00:00:00\","
               "\"coolant\":{\"mist\":true,\"flood\":false},"
               "\"lube\":{\"axis.cycles.made\":3,\"axis.time.to.next.cycle\":120,\"spindle.cycles.made\":4,"
               "\"spindle.time.to.next.cycle\":250},"
               "\"feed\":{\"programmed\":1500,\"target\":1400,\"reference\":1350},"
               "\"spindle\":{\"programmed\":12000,\"target\":11000,\"actual\":10990,\"load\":45,\"torque\":"
               "30,"
               "\"status\":2},"
               "\"override\":{" +
               overridesText + "},\"tool\":{" + tool + "}}}\r\n";
    };
    SetUnits(unmdMM);
    // Tool offsets are thousandths of a millimetre like the positions: 1000 is 1.0 and 25400 is
    // 25.4. The tool parameters 500 and -1000 become 0.5 and -1.0.
    EXPECT_EQ(Ask("{\"get\":\"cnc.info\"}\n"),
              expected(0,
                       "\"id\":5,\"slot\":0,\"type\":2,\"diameter\":6.35,\"offset.x\":1.0,\"offset.y\":-2.0,"
                       "\"offset.z\":25.4,\"param.1\":0.5,\"param.2\":0.0,\"param.3\":-1.0"));
    SetUnits(unmdINCH);
    // In inches the same words give 1.0 / 25.4 = 0.03937, shown as 0.0394. Likewise -2.0 becomes
    // -0.0787, 25.4 becomes 1.0, and 0.5 becomes 0.0197.
    EXPECT_EQ(
        Ask("{\"get\":\"cnc.info\"}\n"),
        expected(1,
                 "\"id\":5,\"slot\":0,\"type\":2,\"diameter\":0.25,\"offset.x\":0.0394,\"offset.y\":-0.0787,"
                 "\"offset.z\":1.0,\"param.1\":0.0197,\"param.2\":0.0,\"param.3\":-0.0394"));
    // With a tool changer and slot numbers on, the slot shows.
    settings.SetValueByName(std::string_view("ToolChangeType"), 1);
    settings.SetValueByName(std::string_view("EnableSlotID"), 1);
    // Units are set again so that a new cycle record is taken after both settings change.
    SetUnits(unmdMM);
    // Only the start of the tool object is checked, since the rest matches the millimetre reply
    // above.
    EXPECT_NE(Ask("{\"get\":\"cnc.info\"}\n").find("\"tool\":{\"id\":5,\"slot\":2,"), std::string::npos);
}

TEST_F(ApiGetTest, EnabledCommandsInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    manager->GetAndUpdateAvailableFeatures();
    // The reply is compared by member names and order; the checks further down cover the values
    // that carry masks and flags.
    const std::string reply = Ask("{\"get\":\"enabled.commands\"}\n");
    // "res" heads the list because MemberNames also captures the outer member.
    const std::vector<std::string> expected = {
        "res",
        "cnc.continue",
        "cnc.homing",
        "cnc.jog.command",
        "cnc.mdi.command",
        "cnc.parameters",
        "cnc.pause",
        "cnc.resume",
        "cnc.resume.from.line",
        "cnc.resume.from.point",
        "cnc.start",
        "cnc.start.from.line",
        "cnc.start.from.point",
        "cnc.stop",
        "program.analysis",
        "program.analysis.abort",
        "program.gcode.add.text",
        "program.gcode.clear",
        "program.gcode.set.text",
        "program.load",
        "program.new",
        "program.save",
        "set.program.position",
    };
    EXPECT_EQ(MemberNames(reply), expected) << reply;
    // The masks carry the manager's axis members.
    const TCNCAvailableFeatures f = manager->AvailableFeatures();
    // The homing value is a mask of X as 1, Y as 2 and Z as 4, built from the same features the
    // server reads.
    const int homing = (f.Contains(cncf_ExecuteHomingX) ? 1 : 0) | (f.Contains(cncf_ExecuteHomingY) ? 2 : 0) |
                       (f.Contains(cncf_ExecuteHomingZ) ? 4 : 0);
    // A zero mask would leave the search below with nothing to tell apart.
    EXPECT_NE(homing, 0);
    // The trailing comma keeps the search from accepting a longer number that only starts with the
    // expected one.
    EXPECT_NE(reply.find("\"cnc.homing\":" + std::to_string(homing) + ","), std::string::npos) << reply;
    EXPECT_NE(
        reply.find(std::string("\"cnc.parameters\":") + (f.Contains(cncf_CNCParameters) ? "true" : "false")),
        std::string::npos);
}

// A range must lie inside one block. Address 4990 with 20 elements would run from 4990 to 5009,
// across the line after 4999, so the reply is null. It is also null for an empty range, for
// address 7000 and for a missing address.
TEST_F(ApiGetTest, ParameterRangesStayInsideOneBlock) {
    ASSERT_NO_FATAL_FAILURE(SetBoard(TBoardImage{}));
    manager->GetAndUpdateAvailableFeatures();
    // All cases need the parameters feature; the ASSERT stops the test here if it is off.
    ASSERT_TRUE(manager->AvailableFeatures().Contains(cncf_CNCParameters));
    TNGCParameters& p = *manager->NGCParameters();
    p.SetValue(100, 1.5);
    p.SetValue(101, -0.125);
    // A large value shows how the reply prints doubles: 1e20 comes back as 1e+20.
    p.SetValue(102, 1e20);
    struct Case {
        const char* what;
        std::string request;
        std::string reply;
    };
    // clang-format off
    const Case cases[] = {
        {"three values",     R"({"get":"cnc.parameters","address":100,"elements":3})", "{\"res\":{\"parameters\":[1.5,-0.125,1e+20]}}\r\n"},
        {"crossing 4999",    R"({"get":"cnc.parameters","address":4990,"elements":20})", kNull},
        {"7000",             R"({"get":"cnc.parameters","address":7000,"elements":1})",  kNull},
        {"no elements",      R"({"get":"cnc.parameters","address":100,"elements":0})",  kNull},
        {"missing address",  R"({"get":"cnc.parameters","elements":1})",                kNull},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.request + "\n"), c.reply) << c.what;
    // The whole last block is served.
    const std::string all = Ask(R"({"get":"cnc.parameters","address":6000,"elements":1000})"
                                "\n");
    // rfind at position 0 is a starts-with test; on failure only the first 80 characters are
    // printed.
    ASSERT_EQ(all.rfind("{\"res\":{\"parameters\":[", 0), 0u) << all.substr(0, 80);
    // Address 6000 with 1000 elements covers 6000 to 6999 exactly. 1000 values need 999 separating
    // commas, and the reply holds no other comma.
    EXPECT_EQ(std::count(all.begin(), all.end(), ','), 999);
}

TEST_F(ApiGetTest, SystemInfoMembersInOrder) {
    // Only the member names, their order and the server version are checked; the other values are
    // left open.
    const std::string reply = Ask("{\"get\":\"system.info\"}\n");
    const std::vector<std::string> expected = {"res",
                                               "cnc.control.software",
                                               "cnc.core.version",
                                               "api.server.version",
                                               "firmware.version",
                                               "firmware.version.tag",
                                               "firmware.interface.level",
                                               "order.code",
                                               "customer.id",
                                               "serial.number",
                                               "part.number",
                                               "customization.number",
                                               "hardware.version",
                                               "operative.system",
                                               "operative.system.crc",
                                               "pld.version"};
    EXPECT_EQ(MemberNames(reply), expected) << reply;
    EXPECT_NE(reply.find("\"api.server.version\":\"1.4\""), std::string::npos);
}

TEST_F(ApiGetTest, DigitalInputsAreTheBoardsValues) {
    // The first, sixth and last of 128 inputs are set, so both ends of the array are covered.
    std::vector<double> inputs(128, 0);
    inputs[0] = 1;
    inputs[5] = 1;
    inputs[127] = 1;
    // The board publishes its inputs: element n is input n - 1.
    for (size_t i = 0; i < inputs.size(); ++i)
        board().machine().SetDigitalInput(int(i), inputs[i] != 0);
    std::string expected = "{\"res\":{\"value\":[";
    for (size_t i = 0; i < inputs.size(); ++i)
        expected += (i ? "," : "") + std::to_string(int(inputs[i]));
    expected += "]}}\r\n";
    EXPECT_EQ(Ask("{\"get\":\"digital.inputs\"}\n"), expected);
    // Once the link drops, the same query answers false instead of the last values read.
    DisconnectBoard();
    EXPECT_EQ(Ask("{\"get\":\"digital.inputs\"}\n"), kFalse);
}

// The input and output queries read the emulated board's own "I_O." symbols; each answers
// false without a link or on a board that lacks its symbol.
TEST_F(ApiGetTest, InputAndOutputQueriesAnswerTheBoardsSymbols) {
    // Builds a value reply from elements that are already formatted, so analog values can be
    // written exactly as the server prints them, with two decimals.
    const auto values = [](const std::vector<std::string>& Elements) {
        std::string text = "{\"res\":{\"value\":[";
        for (size_t i = 0; i < Elements.size(); ++i)
            text += (i ? "," : "") + Elements[i];
        return text + "]}}\r\n";
    };
    // The IO setup numbers outputs from 1, so outputs 1 and 5 appear as elements 0 and 4.
    std::vector<std::string> outputs(128, "0");
    outputs[0] = outputs[4] = "1";
    std::vector<std::string> analogIn(16, "0.00");
    // The machine's analog input 0 set to 555 appears as 55.50 in element 0.
    analogIn[0] = "55.50";
    std::vector<std::string> analogOut(16, "0.00");
    // 1234 written at position 16 of I_O.AnalogOutputsValue appears as 12.34 in element 15, the
    // last of 16.
    analogOut[15] = "12.34";

    boardsim::IOSetup io = board().machine().GetIOSetup();
    io.outputs = {{1, true}, {5, true}};
    board().machine().SetIOSetup(io);
    board().machine().SetAnalogInput(0, 555);
    ASSERT_TRUE(board().SetValues("I_O.AnalogOutputsValue", {1234}, 16));
    // Settle lets the board's symbols take the new values before they are queried.
    ASSERT_NO_FATAL_FAILURE(Settle());
    struct TCase {
        const char* query;
        const char* symbol;
        std::string reply;
    };
    const TCase cases[] = {
        {"digital.outputs", "I_O.DigitalOutputsState", values(outputs)},
        {"analog.inputs", "I_O.AnalogInputsValue", values(analogIn)},
        {"analog.outputs", "I_O.AnalogOutputsValue", values(analogOut)},
        {"digital.inputs", "I_O.DigitalInputsState", values(std::vector<std::string>(128, "0"))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Ask(std::string("{\"get\":\"") + c.query + "\"}\n"), c.reply);
    }

    DisconnectBoard();
    // Without the link, each of the four queries answers false.
    for (const TCase& c : cases)
        EXPECT_EQ(Ask(std::string("{\"get\":\"") + c.query + "\"}\n"), kFalse) << c.query << " disconnected";

    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " without its symbol");
        // The faults are replaced each round, so only this case's symbol is missing. The board is
        // reconnected to take the fault and then disconnected, so the next round starts from the
        // same state.
        board().UpdateFaults([&](boardsim::Faults& f) { f.missingSymbols = {c.symbol}; });
        ASSERT_NO_FATAL_FAILURE(ReconnectBoard());
        EXPECT_EQ(Ask(std::string("{\"get\":\"") + c.query + "\"}\n"), kFalse);
        DisconnectBoard();
    }
}

// Before any analysis, every length is 0.0, the time is 00:00:00 and the used tool list is empty.
TEST_F(ApiGetTest, MachiningInfoBeforeAnyAnalysis) {
    SetUnits(unmdMM);
    EXPECT_EQ(
        Ask("{\"get\":\"machining.info\"}\n"),
        "{\"res\":{"
        "\"tool.path\":{\"in.fast\":0.0,\"in.feed\":0.0,\"total.path\":0.0,\"estimated.time\":\"00:00:00\","
        "\"used.tool\":[]},"
        "\"tcp.extents.in.fast\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":0.0,\"max.x\":0.0,\"max.y\":0.0,"
        "\"max.z\":0.0,\"length.x\":0.0,\"length.y\":0.0,\"length.z\":0.0},"
        "\"tcp.extents.in.feed\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":0.0,\"max.x\":0.0,\"max.y\":0.0,"
        "\"max.z\":0.0,\"length.x\":0.0,\"length.y\":0.0,\"length.z\":0.0},"
        "\"joints.in.fast\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":0.0,\"min.a\":0.0,\"min.b\":0.0,"
        "\"min.c\":0.0,\"max.x\":0.0,\"max.y\":0.0,\"max.z\":0.0,\"max.a\":0.0,\"max.b\":0.0,\"max.c\":0.0,"
        "\"length.x\":0.0,\"length.y\":0.0,\"length.z\":0.0,\"length.a\":0.0,\"length.b\":0.0,"
        "\"length.c\":0.0},"
        "\"joints.in.feed\":{\"min.x\":0.0,\"min.y\":0.0,\"min.z\":0.0,\"min.a\":0.0,\"min.b\":0.0,"
        "\"min.c\":0.0,\"max.x\":0.0,\"max.y\":0.0,\"max.z\":0.0,\"max.a\":0.0,\"max.b\":0.0,\"max.c\":0.0,"
        "\"length.x\":0.0,\"length.y\":0.0,\"length.z\":0.0,\"length.a\":0.0,\"length.b\":0.0,"
        "\"length.c\":0.0}}}\r\n");
    // With no analysis there are no programmed points either.
    EXPECT_EQ(Ask("{\"get\":\"programmed.points\"}\n"), "{\"res\":{\"points\":[]}}\r\n");
}

using ApiGetDisconnectedTest = ApiServerTest;

// Without a board link the tool members follow the numbered parameters. The offsets 1.0, 2.0 and
// 25.4 match 5401 to 5403, the diameter 6.0 matches 5410, and param.1 to param.3 match 5412 to
// 5414.
TEST_F(ApiGetDisconnectedTest, CncInfoToolComesFromTheParameters) {
    TNGCParameters& p = *manager->NGCParameters();
    // clang-format off
    const std::pair<int32_t, double> tool[] = {
        {5134, 3.7}, {5135, 2}, {5411, 1}, {5410, 6}, {5401, 1}, {5402, 2}, {5403, 25.4},
        {5412, 0.5}, {5413, 0}, {5414, -1},
    };
    // clang-format on
    for (const auto& [number, value] : tool)
        p.SetValue(number, value);
    struct Case {
        const char* what;
        // With 43 the offsets are reported; with 49 they read zero, while diameter and parameters
        // stay.
        double lengthMode; // parameter 5108
        TUnitsMode units;
        std::string tool;
    };
    // clang-format off
    const Case cases[] = {
        {"offsets in mm",    43, unmdMM,   "\"tool\":{\"id\":3,\"slot\":0,\"type\":1,\"diameter\":6.0,\"offset.x\":1.0,\"offset.y\":2.0,\"offset.z\":25.4,\"param.1\":0.5,\"param.2\":0.0,\"param.3\":-1.0}}}\r\n"},
        {"offsets in inch",  43, unmdINCH, "\"tool\":{\"id\":3,\"slot\":0,\"type\":1,\"diameter\":0.2362,\"offset.x\":0.0394,\"offset.y\":0.0787,\"offset.z\":1.0,\"param.1\":0.0197,\"param.2\":0.0,\"param.3\":-0.0394}}}\r\n"},
        {"cancelled (G49)",  49, unmdMM,   "\"tool\":{\"id\":3,\"slot\":0,\"type\":1,\"diameter\":6.0,\"offset.x\":0.0,\"offset.y\":0.0,\"offset.z\":0.0,\"param.1\":0.5,\"param.2\":0.0,\"param.3\":-1.0}}}\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.SetValue(5108, c.lengthMode);
        // The same two steps as SetUnits, written out because this fixture has no such helper.
        manager->ProgramSettings()->UnitsMode = c.units;
        manager->UpdateTimerTick();
        const std::string reply = Ask("{\"get\":\"cnc.info\"}\n");
        // The size check keeps the substr below from running on a reply shorter than the expected
        // tail.
        ASSERT_GT(reply.size(), c.tool.size());
        // Only the tail is compared, from the tool object to the end. In inches the diameter 6 /
        // 25.4 = 0.23622 shows as 0.2362.
        EXPECT_EQ(reply.substr(reply.size() - c.tool.size()), c.tool) << reply;
        // Starts-with check on the head of the reply. Disconnected, axes.mask is 7, state and line
        // are 0 and no coolant is on. units.mode is 0 for millimetres and 1 for inches.
        EXPECT_EQ(
            reply.rfind(
                "{\"res\":{\"units.mode\":" + std::to_string(int(c.units)) +
                    ",\"axes.mask\":7,\"state.machine\":0,\"gcode.line\":0,\"worked.time\":\"00:00:00\","
                    "\"coolant\":{\"mist\":false,\"flood\":false},",
                0),
            0u)
            << reply;
    }
}

} // namespace
