// The board's alarm and warning lists as the program reads them: choose a page,
// set an update flag, wait for the board to clear it, read the three arrays.
// The resets clear their list; the monitor bits and "INTFMON.AlarmWarningInfo"
// follow the lists; the stall fault leaves the flag set.

#include "MachineFixture.h"

using namespace bstest;
using boardsim::AlarmList;

namespace {

class AlarmLists : public Machine {
public:
    struct Row {
        int32_t code, par1, par2;
        bool operator==(const Row&) const = default;
    };
    // Asks for one page of a list as the program does and reads it back.
    std::vector<Row> Page(const std::string& group, bool history, int page) {
        EXPECT_EQ(Write(group + "HmiPage", page, 1), "w");
        EXPECT_EQ(WriteFlag(group + (history ? "AlHmiUpd" : "HistHmiUpd"), false), "w");
        EXPECT_EQ(WriteFlag(group + (history ? "HistHmiUpd" : "AlHmiUpd"), true), "w");
        EXPECT_FALSE(FlagSet(group + (history ? "HistHmiUpd" : "AlHmiUpd"))) << "the board answers";
        const auto num = Longs(group + "HmiNum", 1, 10);
        const auto p1 = Longs(group + "HmiPar1", 1, 10);
        const auto p2 = Longs(group + "HmiPar2", 1, 10);
        std::vector<Row> rows;
        for (std::size_t i = 0; i < num.size() && i < p1.size() && i < p2.size(); ++i)
            if (num[i] != 0)
                rows.push_back({int32_t(num[i]), int32_t(p1[i]), int32_t(p2[i])});
        return rows;
    }
    // A flag reads as the character '1' (set) or '0'.
    bool FlagSet(const std::string& name) { return Long(name) == 0x31; }
    std::vector<int32_t> Info() {
        std::vector<int32_t> v;
        for (uint32_t w : Longs("INTFMON.AlarmWarningInfo", 1, 6))
            v.push_back(int32_t(w));
        return v;
    }
};

} // namespace

TEST_F(AlarmLists, PagesOfEachListNewestFirst) {
    for (int32_t code = 1; code <= 12; ++code)
        m().RaiseAlarm(code, code * 10, -code);
    m().RaiseAlarm(3, 7, 8); // pending again: moves to the front, once
    m().RaiseWarning(22, 3, 10);

    const auto first = Page("ALARMS.", false, 1);
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[0], (Row{3, 7, 8}));
    EXPECT_EQ(first[1], (Row{12, 120, -12}));
    EXPECT_EQ(first[9], (Row{4, 40, -4}));
    EXPECT_EQ(Page("ALARMS.", false, 2), (std::vector<Row>{{2, 20, -2}, {1, 10, -1}}));
    // The history keeps every raise: 13 of them.
    EXPECT_EQ(Page("ALARMS.", true, 2).size(), 3u);
    EXPECT_EQ(Page("ALARMS.", true, 2).back(), (Row{1, 10, -1}));
    EXPECT_EQ(Page("WARNINGS.", false, 1), (std::vector<Row>{{22, 3, 10}}));
    EXPECT_EQ(Page("WARNINGS.", true, 1), (std::vector<Row>{{22, 3, 10}}));
    // A page past the end is empty; page 0 reads as the first.
    EXPECT_TRUE(Page("ALARMS.", false, 3).empty());
    EXPECT_EQ(Page("ALARMS.", false, 0).size(), 10u);

    EXPECT_EQ(Info(), (std::vector<int32_t>{3, 7, 8, 22, 3, 10}));
}

TEST_F(AlarmLists, ResetsClearTheirListAndTheBitsFollow) {
    m().RaiseAlarm(86, 0, 120);
    m().RaiseWarning(99, 1, 2);
    EXPECT_EQ(Field(Mon(36), 30, 2), 3u);
    EXPECT_EQ(Field(Mon(98 + 11), 0, 2), 3u);

    struct Step {
        const char* reset;
        uint32_t currentBits, historyBits;
        std::vector<int32_t> info;
    };
    // clang-format off
    const Step steps[] = {
        {"INTFMON.ResetAlarms",          2, 3, {0, 0, 0, 99, 1, 2}},
        {"INTFMON.ResetWarnings",        0, 3, {0, 0, 0, 0, 0, 0}},
        {"INTFMON.ResetAlarmsHistory",   0, 2, {0, 0, 0, 0, 0, 0}},
        {"INTFMON.ResetWarningsHistory", 0, 0, {0, 0, 0, 0, 0, 0}},
    };
    // clang-format on
    for (const Step& s : steps) {
        ASSERT_EQ(Write(s.reset, 1), "w") << s.reset;
        EXPECT_EQ(Field(Mon(36), 30, 2), s.currentBits) << s.reset;
        EXPECT_EQ(Field(Mon(98 + 11), 0, 2), s.historyBits) << s.reset;
        EXPECT_EQ(Info(), s.info) << s.reset;
    }
    EXPECT_TRUE(Page("ALARMS.", false, 1).empty());
    EXPECT_TRUE(Page("ALARMS.", true, 1).empty());
    EXPECT_TRUE(Page("WARNINGS.", false, 1).empty());
    EXPECT_TRUE(Page("WARNINGS.", true, 1).empty());
    EXPECT_EQ(StateByte(), 3); // the alarm state went with the alarm reset
}

TEST_F(AlarmLists, StallFaultLeavesTheFlagSetAndTheArraysAlone) {
    m().RaiseAlarm(2);
    auto f = m().Faults();
    f.stallListUpdate = true;
    m().SetFaults(f);
    ASSERT_EQ(Write("ALARMS.HmiPage", 1, 1), "w");
    ASSERT_EQ(WriteFlag("ALARMS.AlHmiUpd", true), "w");
    m().Advance(5000);
    EXPECT_TRUE(FlagSet("ALARMS.AlHmiUpd"));
    EXPECT_EQ(Longs("ALARMS.HmiNum", 1, 1), std::vector<uint32_t>{0});

    f.stallListUpdate = false;
    m().SetFaults(f);
    EXPECT_EQ(Page("ALARMS.", false, 1), (std::vector<Row>{{2, 0, 0}}));
}

TEST_F(AlarmLists, ListArraysAreReadOnly) {
    for (const char* name : {"ALARMS.HmiNum", "WARNINGS.HmiPar2", "INTFMON.AlarmWarningInfo"})
        EXPECT_EQ(WriteLongs(name, 1, {5}), "?w") << name;
}
