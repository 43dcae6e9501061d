// The board settings editor's rules without widgets: corrections written into the set,
// what each section's controls show, and what each control's entry stores.

#include "osControllerSettings.h"
#include "osControllerSettingsControls.h"
#include "osControllerSettingsRules.h"
#include "osDialogUtils.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Holds one set and one rules context per test. Run refreshes a section against them, and the
// refresh can write corrections back into s, so later Get calls see the corrected values.
class BoardRulesTest : public ::testing::Test {
public:
    TControllerSettings s;
    TBoardSettingsRulesContext ctx;

    TBoardSettingsSectionDisplay Run(int section) { return RefreshSectionRules(section, s, ctx); }
    void Set(const QString& key, int32_t v) { s.SetValueByName(key, v); }
    int32_t Get(const QString& key) const { return s.GetValueByName(key); }

    // Gives an empty optional when the section's display does not address the control at all.
    static std::optional<bool> Enabled(const TBoardSettingsSectionDisplay& d, const QString& name) {
        const auto it = d.Controls.constFind(name);
        return it == d.Controls.constEnd() ? std::nullopt : it->Enabled;
    }
    // An unaddressed control counts as disabled here and as enabled in Off, so both On and Off
    // fail for a control the section never mentions.
    static bool On(const TBoardSettingsSectionDisplay& d, const QString& name) {
        return Enabled(d, name).value_or(false);
    }
    static bool Off(const TBoardSettingsSectionDisplay& d, const QString& name) {
        return !Enabled(d, name).value_or(true);
    }
    // Visibility of tab Index in the named tab widget, or an empty optional when the refresh does
    // not address that tab.
    static std::optional<bool> TabVisible(const TBoardSettingsSectionDisplay& d, const char* widget,
                                          int index) {
        for (const TBoardTabDisplay& t : d.Tabs)
            if (t.TabWidget == QLatin1String(widget) && t.Index == index)
                return t.Visible;
        return std::nullopt;
    }
};

QString N(const char* text) {
    return QLatin1String(text);
}

// clang-format off
struct KinematicsCase {
    const char* Name;
    int MachineType;
    int Model;
    int Start[9];          // stored types X..W before the refresh
    int Expected[9];       // after
    int ExpectedModel;
    // The type values offered by the A, B and C type lists, in list order.
    std::vector<int> OfferedA, OfferedB, OfferedC;
    // Whether each axis's type list can be edited, in X..W order.
    bool ListEnabled[9];
    // Whether tab 10 of AxesPageControl, the kinematics tab, is visible.
    bool KinematicsTab;
    // Row count of RTCPGrid, or -1 when the refresh does not set it.
    int RTCPRows;
    bool RTCPShown;
};

// For example, "independent" (model 1) offers 0, 2, 4, 5 and 6 for A, B and C, so B's stored 3 is
// not offered and is forced to 0. "unknown model" resets the model to 0, clears the rotary axes'
// type 2 and U..W's type 5, and leaves U..W's lists disabled. A lathe forces X and Z to 1 and
// everything else to 0.
const KinematicsCase kKinematics[] = {
    {"lathe", 1, 3, {2, 1, 3, 4, 4, 4, 5, 5, 5}, {1, 0, 1, 0, 0, 0, 0, 0, 0}, 0,
     {0}, {0}, {0}, {false, false, false, false, false, false, false, false, false}, false, -1, false},
    {"trivial", 0, 0, {1, 1, 1, 5, 0, 0, 5, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0}, 0,
     {0}, {0}, {0}, {true, true, true, false, false, false, false, false, false}, false, 2, false},
    {"independent", 0, 1, {1, 3, 1, 2, 3, 4, 5, 0, 0}, {1, 0, 1, 2, 0, 4, 5, 0, 0}, 1,
     {0, 2, 4, 5, 6}, {0, 2, 4, 5, 6}, {0, 2, 4, 5, 6}, {true, true, true, true, true, true, true, true, true}, true, 2, false},
    {"rotary table A/C", 0, 2, {0, 0, 0, 0, 4, 2, 0, 0, 0}, {1, 1, 1, 4, 0, 0, 0, 0, 0}, 2,
     {4}, {0, 2, 5, 6}, {0, 4, 5, 6}, {false, false, false, false, true, true, true, true, true}, true, 4, true},
    {"rotary table B/C", 0, 3, {1, 1, 1, 3, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 4, 4, 0, 0, 0}, 3,
     {0, 2, 5, 6}, {4}, {4}, {false, false, false, true, false, false, true, true, true}, true, 4, true},
    {"tilting head C/A", 0, 4, {1, 1, 1, 0, 0, 3, 0, 0, 0}, {1, 1, 1, 3, 0, 3, 0, 0, 0}, 4,
     {3}, {0, 2, 5, 6}, {0, 3, 5, 6}, {false, false, false, false, true, true, true, true, true}, true, 7, true},
    {"tilting head A/B", 0, 5, {1, 1, 1, 0, 4, 2, 0, 0, 0}, {1, 1, 1, 3, 0, 2, 0, 0, 0}, 5,
     {3}, {0, 3, 5, 6}, {0, 2, 5, 6}, {false, false, false, false, true, true, true, true, true}, true, 7, true},
    {"unknown model", 0, 7, {0, 0, 0, 2, 2, 2, 5, 5, 5}, {1, 1, 1, 0, 0, 0, 0, 0, 0}, 0,
     {0, 5, 6}, {0, 5, 6}, {0, 5, 6}, {true, true, true, true, true, true, false, false, false}, false, 2, false},
};
// clang-format on

const char* const kAxes[] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};

TEST_F(BoardRulesTest, KinematicsForceAndOfferAxisTypes) {
    for (const KinematicsCase& c : kKinematics) {
        SCOPED_TRACE(c.Name);
        TControllerSettings fresh;
        // Each case starts from a fresh set, so corrections from the previous case cannot leak in.
        s.Assign(fresh);
        Set(N("MachineType"), c.MachineType);
        Set(N("KinematicsModel"), c.Model);
        for (int a = 0; a < 9; ++a)
            Set(QLatin1String(kAxes[a]) + QLatin1String("AxisType"), c.Start[a]);
        const TBoardSettingsSectionDisplay d = Run(1);
        EXPECT_EQ(Get(N("KinematicsModel")), c.ExpectedModel);
        for (int a = 0; a < 9; ++a) {
            const QString L = QLatin1String(kAxes[a]);
            SCOPED_TRACE(kAxes[a]);
            EXPECT_EQ(Get(L + QLatin1String("AxisType")), c.Expected[a]);
            EXPECT_EQ(On(d, L + QLatin1String("AxisType_IDX")), c.ListEnabled[a]);
            // Axis a has tab 1+a, which is shown only while its corrected type is nonzero.
            EXPECT_EQ(TabVisible(d, "AxesPageControl", 1 + a), c.Expected[a] != 0);
            // The list selects the stored type.
            const TBoardControlDisplay& list = d.Controls[L + QLatin1String("AxisType_IDX")];
            ASSERT_TRUE(list.AxisTypes && list.ItemIndex);
            // The list's ItemIndex points into its offered types, and the item it selects must be
            // the corrected stored type.
            EXPECT_EQ((*list.AxisTypes)[*list.ItemIndex], c.Expected[a]);
        }
        EXPECT_EQ(*d.Controls[N("AAxisType_IDX")].AxisTypes, c.OfferedA);
        EXPECT_EQ(*d.Controls[N("BAxisType_IDX")].AxisTypes, c.OfferedB);
        EXPECT_EQ(*d.Controls[N("CAxisType_IDX")].AxisTypes, c.OfferedC);
        EXPECT_EQ(TabVisible(d, "AxesPageControl", 10), c.KinematicsTab);
        EXPECT_EQ(d.GridRows.value(N("RTCPGrid"), -1), c.RTCPRows);
        if (c.RTCPRows >= 0) {
            EXPECT_EQ(d.Controls[N("RTCPGrid")].Visible, c.RTCPShown);
        }
        // The model list can be edited only on machine type 0.
        EXPECT_EQ(On(d, N("KinematicsModel")), c.MachineType == 0);
        EXPECT_EQ(On(d, N("ExtraOverrideWithKinematics")), c.RTCPShown);
    }
}

// Model 3 forces B to type 4, B's motion mode 1 to 0 and its parallel axis 2 to 1. Each change is
// reported as "Name: old -> new".
TEST_F(BoardRulesTest, ForcedMotionModesAndParallelAxesAreCorrections) {
    Set(N("KinematicsModel"), 3);
    Set(N("BMotionMode"), 1);
    Set(N("BParallelTo"), 2);
    const TBoardSettingsSectionDisplay d = Run(1);
    EXPECT_EQ(Get(N("BMotionMode")), 0);
    EXPECT_EQ(Get(N("BParallelTo")), 1);
    EXPECT_TRUE(d.Corrections.contains(QStringLiteral("BMotionMode: 1 -> 0")));
    EXPECT_TRUE(d.Corrections.contains(QStringLiteral("BAxisType: 0 -> 4")));
    // A refresh of a corrected set corrects nothing.
    EXPECT_TRUE(Run(1).Corrections.isEmpty());
}

// The machine type list is enabled only when ctx.DT is set.
TEST_F(BoardRulesTest, MachineTypeListOnlyWithDT) {
    EXPECT_TRUE(Off(Run(1), N("MachineType")));
    ctx.DT = true;
    EXPECT_TRUE(On(Run(1), N("MachineType")));
}

// Under model 1, a type-2 A axis enables rotary feed handling. Clearing A's type to 0 also resets
// the stored flag to 0, unchecks and disables the box, and hides the kinematics tab.
TEST_F(BoardRulesTest, RotaryFeedHandlingFollowsAFreeRotaryAxis) {
    Set(N("KinematicsModel"), 1);
    Set(N("AAxisType"), 2);
    Set(N("EnableRotaryFeedHandling"), 1);
    TBoardSettingsSectionDisplay d = Run(1);
    EXPECT_TRUE(On(d, N("EnableRotaryFeedHandling")));
    EXPECT_EQ(d.Controls[N("EnableRotaryFeedHandling")].Checked, true);
    EXPECT_EQ(TabVisible(d, "AxesPageControl", 10), true);

    Set(N("AAxisType"), 0);
    d = Run(1);
    EXPECT_EQ(Get(N("EnableRotaryFeedHandling")), 0);
    EXPECT_EQ(d.Controls[N("EnableRotaryFeedHandling")].Checked, false);
    EXPECT_TRUE(Off(d, N("EnableRotaryFeedHandling")));
    EXPECT_EQ(TabVisible(d, "AxesPageControl", 10), false);
}

TEST_F(BoardRulesTest, HiddenActiveTabGivesMachine) {
    // Tab 4 is A's tab (1 + index 3). With A hidden in a fresh set, the active tab falls back to
    // 0.
    ctx.ActiveAxesTab = 4; // A
    EXPECT_EQ(Run(1).ActiveAxesTab, 0);
    Set(N("KinematicsModel"), 1);
    Set(N("AAxisType"), 2);
    EXPECT_EQ(Run(1).ActiveAxesTab, 4);
    // An active tab of -1 also falls back to 0.
    ctx.ActiveAxesTab = -1;
    EXPECT_EQ(Run(1).ActiveAxesTab, 0);
}

// clang-format off
struct RotaryCase {
    const char* Name;
    int Model;
    int Type;       // of A
    int Label;      // 1 enabled
    // per cell: 0 disabled and blank, 1 shown enabled, 2 shown disabled
    int Motion, Convention, Wrapped, Parallel;
    int OriginVisible; // -1 not addressed
    // Whether the A origin X field and its label are enabled.
    bool OriginEnabled;
};
// For example, a type-4 A axis under the rotary table model shows its motion mode and parallel
// axis but disables them, enables convention and wrapping, and hides the origin. A gantry slave
// (type 5) blanks every cell and disables the label.
const RotaryCase kRotary[] = {
    {"gantry slave",          1, 5, 0, 0, 0, 0, 0, -1, false},
    {"free, independent",     1, 2, 1, 1, 0, 1, 0,  1, false},
    {"table, independent",    1, 4, 1, 1, 1, 1, 1,  1, true},
    {"table, rotary table",   2, 4, 1, 2, 1, 1, 2,  0, false},
    {"head, tilting head",    5, 3, 1, 2, 1, 1, 2,  0, false},
};
// clang-format on

TEST_F(BoardRulesTest, RotaryGroups) {
    for (const RotaryCase& c : kRotary) {
        SCOPED_TRACE(c.Name);
        TControllerSettings fresh;
        s.Assign(fresh);
        Set(N("KinematicsModel"), c.Model);
        Set(N("AAxisType"), c.Type);
        // A nonzero motion mode makes a shown cell's selection distinguishable from the -1 of a
        // blank cell.
        Set(N("AMotionMode"), 1);
        const TBoardSettingsSectionDisplay d = Run(1);
        ASSERT_EQ(Get(N("AAxisType")), c.Type);
        EXPECT_EQ(On(d, N("ARotaryAxisLabel")), c.Label == 1);
        const struct {
            const char* Name;
            int How;
        } cells[] = {{"AMotionMode", c.Motion},
                     {"AAxisConvention", c.Convention},
                     {"AWrappedRotary", c.Wrapped},
                     {"AParallelTo", c.Parallel}};
        for (const auto& cell : cells) {
            SCOPED_TRACE(cell.Name);
            const TBoardControlDisplay& x = d.Controls[N(cell.Name)];
            EXPECT_EQ(x.Enabled, cell.How == 1);
            ASSERT_TRUE(x.ItemIndex.has_value());
            // A blank cell selects nothing whatever is stored, and a shown cell selects the stored
            // value's item.
            if (cell.How == 0) {
                EXPECT_EQ(*x.ItemIndex, -1);
            } else
                EXPECT_EQ(*x.ItemIndex, int(Get(N(cell.Name))));
        }
        if (c.OriginVisible >= 0) {
            EXPECT_EQ(d.Controls[N("AAxisOriginX")].Visible, c.OriginVisible == 1);
        }
        EXPECT_EQ(On(d, N("AAxisOriginX")), c.OriginEnabled);
        EXPECT_EQ(On(d, N("AxisOriginXLabel")), c.OriginEnabled);
    }
}

// Origin X is stored in thousandths, so 12500 shows as 12.5. Origin mode 1 is outside its one-item
// list, so nothing is selected, and the origin field and its unit are disabled.
TEST_F(BoardRulesTest, OriginEditsOnlyInCustomMode) {
    Set(N("KinematicsModel"), 1);
    Set(N("AAxisType"), 4);
    Set(N("AAxisOriginX"), 12500);
    TBoardSettingsSectionDisplay d = Run(1);
    EXPECT_TRUE(On(d, N("AAxisOriginX")));
    EXPECT_EQ(d.Controls[N("AAxisOriginX")].Text, QStringLiteral("12.5"));
    Set(N("AAxisOriginMode"), 1);
    d = Run(1);
    EXPECT_TRUE(On(d, N("AAxisOriginMode")));
    EXPECT_EQ(d.Controls[N("AAxisOriginMode")].ItemIndex, -1); // outside its one-item list
    EXPECT_TRUE(Off(d, N("AAxisOriginX")));
    EXPECT_TRUE(Off(d, N("AAxisOriginXUnit")));
}

// Mode 0 and the unlisted mode 9 enable nothing. Mode 1 enables only the offset. Modes 2 to 8 add
// the sequence, direction, index input, position and deceleration, and modes 6 and 8 also the
// pushing controls. The mode list itself always stays enabled.
TEST_F(BoardRulesTest, HomeModes) {
    // clang-format off
    const struct { int Mode; bool Sequence, Pushing, Offset, Position; } cases[] = {
        {0, false, false, false, false},
        {1, false, false, true,  false},
        {2, true,  false, true,  true},
        {5, true,  false, true,  true},
        {6, true,  true,  true,  true},
        {8, true,  true,  true,  true},
        {9, false, false, false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        Set(N("XHomeMode"), c.Mode);
        const TBoardSettingsSectionDisplay d = Run(1);
        EXPECT_EQ(On(d, N("XHomeSequence")), c.Sequence);
        EXPECT_EQ(On(d, N("XHomeDirection")), c.Sequence);
        EXPECT_EQ(On(d, N("XHomingIndexInputNum")), c.Sequence);
        EXPECT_EQ(On(d, N("XHomingPushingOutNum")), c.Pushing);
        EXPECT_EQ(On(d, N("XHomingPushingPosition")), c.Pushing);
        EXPECT_EQ(On(d, N("XHomeOffset")), c.Offset);
        EXPECT_EQ(On(d, N("XHomePosition")), c.Position);
        EXPECT_EQ(On(d, N("XHomingDeceleration")), c.Position);
        EXPECT_TRUE(On(d, N("XHomeMode")));
    }
}

// The expected texts fit these rules: time = (V/60)/(A/1000), space = (HV/60)²/(2·HD/1000),
// frequency = (V/60)·P/M·1000, min movement = M/P/1000, truncated rather than rounded. Defaults
// give 83.33/500 = 0.166 s, shown as 0.16; 18001 gives 300.01 s, red above 300; 61 gives
// 1016666.66 Hz, red above 1 MHz. A zero pulse, acceleration or deceleration refuses the figures.
TEST(BoardAxisFigures, DerivedReadOuts) {
    // clang-format off
    const struct {
        const char* Name;
        int32_t P, M, V, A, HV, HD;
        bool MinValid; const char* Min;
        bool Valid; const char* Time; bool TimeRed; const char* Space; const char* Frequency; bool FrequencyRed;
    } cases[] = {
        {"defaults",        400, 1000, 5000, 500000, 200, 100000, true, nullptr, true, "0.16  ", false, "0.055  ", "33333.33  ", false},
        {"one to one",      1000, 1000, 6000, 100000, 600, 1000, true, "0.001  ", true, "1  ", false, "50  ", "100000  ", false},
        {"acceleration 0",  1000, 1000, 5000, 0, 200, 100000, true, "0.001  ", false, nullptr, false, nullptr, nullptr, false},
        {"300 s",           1000, 1000, 18000, 1000, 200, 100000, true, nullptr, true, "300  ", false, nullptr, nullptr, false},
        {"above 300 s",     1000, 1000, 18001, 1000, 200, 100000, true, nullptr, true, "300.01  ", true, nullptr, nullptr, false},
        {"beyond limit",    1000, 1000, 999999, 10, 200, 100000, true, nullptr, false, nullptr, false, nullptr, nullptr, false},
        {"1 MHz",           1000, 1, 60, 100000, 200, 100000, true, nullptr, true, nullptr, false, nullptr, "1000000  ", false},
        {"above 1 MHz",     1000, 1, 61, 100000, 200, 100000, true, nullptr, true, nullptr, false, nullptr, "1016666.66  ", true},
        {"pulse 0",         0, 1000, 5000, 500000, 200, 100000, false, nullptr, false, nullptr, false, nullptr, nullptr, false},
        {"deceleration 0",  400, 1000, 5000, 500000, 200, 0, true, nullptr, false, nullptr, false, nullptr, nullptr, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBoardAxisFigures f = ComputeBoardAxisFigures(c.P, c.M, c.V, c.A, c.HV, c.HD);
        EXPECT_EQ(f.MinMovementValid, c.MinValid);
        if (c.Min) {
            EXPECT_EQ(f.MinMovement, QLatin1String(c.Min));
        }
        EXPECT_EQ(f.Valid, c.Valid);
        if (c.Time) {
            EXPECT_EQ(f.MaxAccelerationTime, QLatin1String(c.Time));
        }
        // The red flags mean something only for valid figures, so they are checked only then.
        if (c.Valid) {
            EXPECT_EQ(f.MaxAccelerationTimeRed, c.TimeRed);
            EXPECT_EQ(f.MaxStepFrequencyRed, c.FrequencyRed);
        }
        if (c.Space) {
            EXPECT_EQ(f.HomingDecelerationSpace, QLatin1String(c.Space));
        }
        if (c.Frequency) {
            EXPECT_EQ(f.MaxStepFrequency, QLatin1String(c.Frequency));
        }
    }
}

// All 3125 combinations of extreme raw values, with the homing velocity taken from V. This checks
// that no combination yields a valid figure with blank text, and that a zero pulse always refuses
// the minimum movement.
TEST(BoardAxisFigures, ExtremeRawValuesStayDefined) {
    const int32_t values[] = {std::numeric_limits<int32_t>::min(), -1, 0, 1,
                              std::numeric_limits<int32_t>::max()};
    for (int32_t p : values)
        for (int32_t m : values)
            for (int32_t v : values)
                for (int32_t a : values)
                    for (int32_t hd : values) {
                        const TBoardAxisFigures f = ComputeBoardAxisFigures(p, m, v, a, v, hd);
                        // A figure is either a number or refused; never an empty text.
                        if (f.Valid) {
                            EXPECT_FALSE(f.MaxAccelerationTime.trimmed().isEmpty());
                            EXPECT_FALSE(f.MaxStepFrequency.trimmed().isEmpty());
                        }
                        if (p == 0) {
                            EXPECT_FALSE(f.MinMovementValid);
                        }
                    }
}

// Acceleration 0 makes the three derived fields read Error, while the minimum movement still has a
// text; only a zero pulse removes that text.
TEST_F(BoardRulesTest, AxisTabShowsErrorAndKeepsMinMovement) {
    Set(N("XAcceleration"), 0);
    const TBoardSettingsSectionDisplay d = Run(1);
    for (const char* k : {"XMaxAccelerationTime", "XHomingDecelerationSpace", "XMaxStepFrequency"})
        EXPECT_EQ(d.Controls[N(k)].Text, QStringLiteral("Error")) << k;
    EXPECT_TRUE(d.Controls[N("XMinMovement")].Text.has_value());
    Set(N("XPulse"), 0);
    EXPECT_FALSE(Run(1).Controls[N("XMinMovement")].Text.has_value());
}

// Three gear stages enable and fill the upper speed, input and output of stages 1–3 only; every
// ratio stays enabled. Stage 2's ratio is 1500/3000, shown as 0.50. Mode 0 keeps the context's
// picture tag 10 and reports no picture change.
TEST_F(BoardRulesTest, SpindleGearStagesAndPicture) {
    Set(N("SpindleGearStages"), 3);
    Set(N("SpindleMaxSpeed"), 3000);
    Set(N("SpindleGearStage2UpperSpeed"), 1500);
    ctx.SpindlePictureTag = 10;
    TBoardSettingsSectionDisplay d = Run(3);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QString G = QStringLiteral("SpindleGearStage%1").arg(n);
        EXPECT_EQ(On(d, G + QLatin1String("UpperSpeed")), n <= 3);
        EXPECT_EQ(d.Controls[G + QLatin1String("UpperSpeed")].Text.has_value(), n <= 3);
        EXPECT_EQ(On(d, G + QLatin1String("InputNum")), n <= 3);
        EXPECT_EQ(On(d, G + QLatin1String("OutNum")), n <= 3);
        EXPECT_TRUE(On(d, G + QLatin1String("Ratio")));
    }
    EXPECT_EQ(d.Controls[N("SpindleGearStage2Ratio")].Text, QStringLiteral("0.50  "));
    EXPECT_FALSE(d.SpindlePictureChanged);
    EXPECT_EQ(TabVisible(d, "SpindlePageControl", 1), true);

    // Analog mode 1 with spindle mode 1 switches the picture to the mode B image with tag 11,
    // hides tab 1 and shows tab 2.
    Set(N("SpindleAnalogMode"), 1);
    Set(N("SpindleMode"), 1);
    d = Run(3);
    EXPECT_TRUE(d.SpindlePictureChanged);
    EXPECT_EQ(d.SpindlePicture, QStringLiteral("spindle-analog-mode-b"));
    EXPECT_EQ(d.SpindlePictureTag, 11);
    EXPECT_EQ(d.Controls[N("SpindleAnalogModeSelectedLabel")].Text,
              QStringLiteral("Mode B with Spindle at 50% of Maximum Speed:"));
    EXPECT_EQ(TabVisible(d, "SpindlePageControl", 1), false);
    EXPECT_EQ(TabVisible(d, "SpindlePageControl", 2), true);
    Set(N("SpindleMaxSpeed"), 0);
    // A zero maximum speed gives a ratio of 0.00.
    EXPECT_EQ(Run(3).Controls[N("SpindleGearStage2Ratio")].Text, QStringLiteral("0.00  "));
}

// Modes 0 and 21 enable neither group. Modes 1 to 20 enable min and max, and of those tested only
// 5, 7, 13 and 20 also enable the analog thresholds. The upper threshold always gets a text, even
// while disabled.
TEST_F(BoardRulesTest, OverrideControlModes) {
    // clang-format off
    const struct { int Mode; bool MinMax, Analog; } cases[] = {
        {0, false, false}, {1, true, false}, {4, true, false}, {5, true, true}, {7, true, true},
        {8, true, false}, {9, true, false}, {12, true, false}, {13, true, true}, {20, true, true},
        {21, false, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        Set(N("XFwOverrideControlMode"), c.Mode);
        const TBoardSettingsSectionDisplay d = Run(4);
        EXPECT_EQ(On(d, N("XFwOverrideMin")), c.MinMax);
        EXPECT_EQ(On(d, N("XFwOverrideMax")), c.MinMax);
        EXPECT_EQ(On(d, N("XFwAnalogLowerThreshold")), c.Analog);
        EXPECT_EQ(On(d, N("XFwAnalogUpperThresholdLabel")), c.Analog);
        EXPECT_TRUE(d.Controls[N("XFwAnalogUpperThreshold")].Text.has_value());
    }
}

TEST_F(BoardRulesTest, JogControllerTypes) {
    // clang-format off
    const struct { int Type; bool Zero, ZeroTime, PPR, Wheel, AxisInputs; } cases[] = {
        {0, false, false, false, false, true},
        {1, true,  false, true,  true,  true},
        {2, true,  true,  false, false, false},
        {3, false, false, false, false, false},
    };
    // clang-format on
    Set(N("YAxisType"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        Set(N("JogControllerType"), c.Type);
        const TBoardSettingsSectionDisplay d = Run(5);
        EXPECT_EQ(On(d, N("EnableJogControllerZero")), c.Zero);
        EXPECT_EQ(On(d, N("JogControllerZeroTime")), c.ZeroTime);
        EXPECT_EQ(On(d, N("JogControllerPPR")), c.PPR);
        EXPECT_EQ(On(d, N("HandWheelVelocity")), c.Wheel);
        EXPECT_EQ(On(d, N("JogXBwInputNum")), c.AxisInputs);
        EXPECT_TRUE(Off(d, N("JogYFwInputNum")));
    }
    // The jog mode input is off under the default model, while model 4 enables its first tip
    // label.
    EXPECT_TRUE(Off(Run(5), N("JogModeInputNum")));
    Set(N("KinematicsModel"), 4);
    EXPECT_TRUE(On(Run(5), N("JogModeInputNumTip1Label")));
}

// Mode 0 disables all gantry controls; any nonzero mode enables the master axis, output and
// running misalignment. The homing misalignment and switch compensation also need a nonzero homing
// mode.
TEST_F(BoardRulesTest, Gantries) {
    // clang-format off
    const struct { int Mode, Homing; bool Master, HomingDis, Dis; } cases[] = {
        {0, 1, false, false, false},
        {1, 0, true,  false, true},
        {2, 1, true,  true,  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        Set(N("Gantry2Mode"), c.Mode);
        Set(N("Gantry2HomingMode"), c.Homing);
        const TBoardSettingsSectionDisplay d = Run(2);
        EXPECT_EQ(On(d, N("Gantry2MasterAxis")), c.Master);
        EXPECT_EQ(On(d, N("Gantry2DigitalOutNum")), c.Master);
        EXPECT_EQ(On(d, N("Gantry2MaxHomingDisalignament")), c.HomingDis);
        EXPECT_EQ(On(d, N("Gantry2HomingSwitchCompensation")), c.HomingDis);
        EXPECT_EQ(On(d, N("Gantry2MaxDisalignament")), c.Dis);
    }
}

// Any nonzero spindle lube mode enables the pump interval, output and reservoir alarm, and mode 2
// adds the feedback pulse controls. The axis lube interval stays off throughout.
TEST_F(BoardRulesTest, Lubrications) {
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        Set(N("SpindleLubeMode"), mode);
        const TBoardSettingsSectionDisplay d = Run(9);
        EXPECT_EQ(On(d, N("SpindleLubePumpCycleInterval")), mode != 0);
        EXPECT_EQ(On(d, N("SpindleLubeMainPumpOutNum")), mode != 0);
        EXPECT_EQ(On(d, N("SpindleLubeReservoirAlarmInputNum")), mode != 0);
        EXPECT_EQ(On(d, N("SpindleLubePumpFeedbackPulses")), mode == 2);
        EXPECT_EQ(On(d, N("SpindleLubePumpFeedbackPulseInputNum")), mode == 2);
        EXPECT_TRUE(Off(d, N("AxisLubePumpCycleInterval")));
    }
}

// Type 0 disables both options; type 1 together with DT enables them.
TEST_F(BoardRulesTest, ToolChange) {
    Set(N("ToolChangeType"), 0);
    TBoardSettingsSectionDisplay d = Run(10);
    EXPECT_TRUE(Off(d, N("EnableSlotID")));
    EXPECT_TRUE(Off(d, N("EnableRandomToolChanger")));
    Set(N("ToolChangeType"), 1);
    ctx.DT = true;
    d = Run(10);
    EXPECT_TRUE(On(d, N("EnableSlotID")));
    EXPECT_TRUE(On(d, N("EnableRandomToolChanger")));
}

// Five points enable and fill rows 01–05 of the Ps edits only. Names are 1-based with two digits,
// so element 4 is _ARRAY_05. Ps -1500 is shown in thousandths as -1.5, and Ms 4096 is shown raw.
TEST_F(BoardRulesTest, ScanPointsEnableTheirRows) {
    Set(N("ScanLaserLinearizationPoints"), 5);
    s.SetScanLaserLinearizationPs(4, -1500);
    s.SetScanLaserLinearizationMs(4, 4096);
    const TBoardSettingsSectionDisplay d = Run(11);
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        const QString two = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString p = QLatin1String("ScanLaserLinearizationPs_ARRAY_") + two;
        EXPECT_EQ(On(d, p), n <= 5);
        EXPECT_EQ(d.Controls[p].Text.has_value(), n <= 5);
    }
    EXPECT_EQ(d.Controls[N("ScanLaserLinearizationPs_ARRAY_05")].Text, QStringLiteral("-1.5"));
    EXPECT_EQ(d.Controls[N("ScanLaserLinearizationMs_ARRAY_05")].Text, QStringLiteral("4096"));
}

TEST_F(BoardRulesTest, PlasmaTorch) {
    // clang-format off
    const struct { bool E; int Mode, Regulation; bool ExternalTab, InternalTab, External, Internal, VelocityMin, BandB, Time; } cases[] = {
        {false, 1, 0, true,  false, false, false, false, false, false},
        {true,  0, 0, false, false, false, false, false, false, false},
        {true,  1, 1, true,  false, true,  false, false, false, false},
        {true,  2, 0, false, true,  false, true,  false, false, false},
        {true,  2, 1, false, true,  false, true,  true,  true,  false},
        {true,  2, 2, false, true,  false, true,  false, true,  true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.E << " " << c.Mode << " " << c.Regulation);
        Set(N("PTorchEnabled"), c.E);
        Set(N("PTorchHeightControlMode"), c.Mode);
        Set(N("PTorchHeightControlRegulationMode"), c.Regulation);
        const TBoardSettingsSectionDisplay d = Run(12);
        EXPECT_EQ(TabVisible(d, "PlasmaTorchPageControl", 1), c.ExternalTab);
        EXPECT_EQ(TabVisible(d, "PlasmaTorchPageControl", 2), c.InternalTab);
        EXPECT_EQ(On(d, N("PTorchHeightControlMode")), c.E);
        EXPECT_EQ(On(d, N("PTorchHeightControlVelocityMax")), c.External);
        EXPECT_EQ(On(d, N("PTorchControlStateOutNum")), c.External);
        EXPECT_EQ(On(d, N("PTorchHeightControlVelocityMax_ALIAS")), c.Internal);
        EXPECT_EQ(On(d, N("PTorchHeightControlVelocityMaxLabel_ALIAS")), c.Internal);
        EXPECT_EQ(On(d, N("PTorchControlStateOutNum_ALIAS")), c.Internal);
        EXPECT_EQ(On(d, N("PTorchHeightControlVelocityMin")), c.VelocityMin);
        EXPECT_EQ(On(d, N("PTorchHeightControlVoltageBandwidthB")), c.BandB);
        EXPECT_EQ(On(d, N("PTorchHeightControlRegulationTime")), c.Time);
        EXPECT_TRUE(Off(d, N("PTorchAntiCollInputCanBeProbeInput")));
    }
}

// With no input chosen, the logic toggle is disabled and colored as a plain toggle button.
// Choosing input 3 selects item 3, enables and checks the toggle, and switches it to the base
// color.
TEST_F(BoardRulesTest, InputGroupsWithAndWithoutAnInput) {
    TBoardSettingsSectionDisplay d = Run(8);
    EXPECT_TRUE(On(d, N("MistInputNum")));
    EXPECT_TRUE(Off(d, N("MistInputLogic")));
    EXPECT_TRUE(Off(d, N("MistInputLogicLabelNC")));
    EXPECT_EQ(d.Controls[N("MistInputLogic")].Color, TBoardColorRole::ToggleButton);
    Set(N("MistInputNum"), 3);
    Set(N("MistInputLogic"), 1);
    d = Run(8);
    EXPECT_EQ(d.Controls[N("MistInputNum")].ItemIndex, 3);
    EXPECT_TRUE(On(d, N("MistInputLogic")));
    EXPECT_EQ(d.Controls[N("MistInputLogic")].Checked, true);
    EXPECT_EQ(d.Controls[N("MistInputLogic")].Color, TBoardColorRole::ToggleBase);
    // An alarm's mode follows its input.
    EXPECT_TRUE(Off(Run(13), N("CustomAlr01InputMode")));
    // The list's item index equals the input number, here 128.
    Set(N("CustomAlr01InputNum"), 128);
    d = Run(13);
    EXPECT_TRUE(On(d, N("CustomAlr01InputMode")));
    EXPECT_EQ(d.Controls[N("CustomAlr01InputNum")].ItemIndex, 128);
    // The door velocities follow the door input.
    EXPECT_TRUE(Off(Run(6), N("DoorSecurityVelocity")));
}

// A stored value outside the list selects no item, and the refresh leaves it stored rather than
// correcting it.
TEST_F(BoardRulesTest, ListValueOutsideItsListShowsNoSelection) {
    Set(N("OverrideMode"), 7);
    EXPECT_EQ(Run(4).Controls[N("OverrideMode")].ItemIndex, -1);
    EXPECT_EQ(Get(N("OverrideMode")), 7);
}

// Under four different sets, every control and tab name that any section addresses must be a name
// that BoardControlObjectNames builds. Each display also reports its own section number, and
// section 17 yields -1.
TEST_F(BoardRulesTest, EveryAddressedNameIsBuilt) {
    const QStringList names = BoardControlObjectNames();
    const QSet<QString> built(names.begin(), names.end());
    const std::vector<std::pair<const char*, int>> variants[] = {
        {},
        {{"MachineType", 1}},
        {{"KinematicsModel", 1}, {"AAxisType", 2}, {"BAxisType", 4}, {"UAxisType", 5}},
        {{"KinematicsModel", 4},
         {"SpindleMode", 1},
         {"SpindleGearStages", 5},
         {"PTorchEnabled", 1},
         {"PTorchHeightControlMode", 2},
         {"ScanLaserLinearizationPoints", 20}},
    };
    for (const auto& variant : variants) {
        TControllerSettings fresh;
        s.Assign(fresh);
        for (const auto& [key, value] : variant)
            Set(N(key), value);
        for (int section = 0; section < BoardSettingsSectionCount; ++section) {
            const TBoardSettingsSectionDisplay d = Run(section);
            EXPECT_EQ(d.Section, section);
            for (auto it = d.Controls.cbegin(); it != d.Controls.cend(); ++it)
                EXPECT_TRUE(built.contains(it.key())) << section << " " << it.key().toStdString();
            for (const TBoardTabDisplay& t : d.Tabs)
                EXPECT_TRUE(built.contains(t.TabWidget)) << t.TabWidget.toStdString();
        }
    }
    EXPECT_EQ(Run(17).Section, -1);
}

// An edit's text by control name: the parameter or array element its name binds to takes
// the value; a refused entry shows its dialog and leaves the set as it was.
TEST(BoardSettingsCommits, EditsStoreWhereTheirNameBinds) {
    using TRead = std::function<int32_t(const TControllerSettings&)>;
    // Builds a reader for the named parameter; Key must outlive the reader, which string literals
    // do.
    const auto key = [](const char* Key) -> TRead {
        return [Key](const TControllerSettings& S) { return S.GetValueByName(std::string_view(Key)); };
    };
    // _ARRAY_02 binds to element 1, so both arrays are read at index 1.
    const TRead ps = [](const TControllerSettings& S) { return S.GetScanLaserLinearizationPs(1); };
    const TRead ms = [](const TControllerSettings& S) { return int32_t(S.GetScanLaserLinearizationMs(1)); };
    const QString outOfBounds = QStringLiteral("Entered value out of bounds");
    const QString format = QStringLiteral("Invalid data format");
    // clang-format off
    const struct { const char* Control; const char* Text; bool Stored; TRead Read; int32_t Value; QString Dialog; } cases[] = {
        {"XPulse",                            "10*2",     true,  key("XPulse"),          20,   {}},
        {"XPulse",                            "0",        false, key("XPulse"),          400,  outOfBounds},
        {"XPulse",                            "abc",      false, key("XPulse"),          400,  format},
        {"SpindleMaxSpeed_ALIAS",             "4000",     true,  key("SpindleMaxSpeed"), 4000, {}},
        {"ScanLaserLinearizationPs_ARRAY_02", "1.5",      true,  ps,                     1500, {}},
        {"ScanLaserLinearizationPs_ARRAY_02", "2000.001", false, ps,                     0,    outOfBounds},
        {"ScanLaserLinearizationMs_ARRAY_02", "4096",     true,  ms,                     4096, {}},
        {"ScanLaserLinearizationMs_ARRAY_02", "4097",     false, ms,                     0,    outOfBounds},
        {"NoSuchParameter",                   "5",        false, key("XPulse"),          400,  {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Control) + " " + c.Text);
        TControllerSettings s;
        zctest::TDialogSeam seam;
        // The seam answers the expected dialog with its first button; no call to Expect means no
        // dialog may appear.
        if (!c.Dialog.isEmpty())
            seam.Expect(TaskDialogFirstButtonResult, c.Dialog);
        EXPECT_EQ(CommitBoardSetting(QLatin1String(c.Control), QLatin1String(c.Text), unmdMM, s), c.Stored);
        EXPECT_EQ(c.Read(s), c.Value);
        // A refused entry with a message asks exactly once, and every other entry never asks.
        EXPECT_EQ(seam.Asked().size(), c.Dialog.isEmpty() ? 0u : 1u);
    }
}

// A list stores its item's index, or the value its item carries for "..._IDX" lists; a
// check box or toggle 1 or 0 into the parameter of its name.
TEST(BoardSettingsCommits, ListsAndFlagsStoreByName) {
    // clang-format off
    const struct { const char* Control; int Index; int ItemValue; bool Stored; const char* Key; int32_t Value; } items[] = {
        {"XHomingIndexInputNum", 128, 0, true,  "XHomingIndexInputNum", 128},
        {"JogControllerType",    1,   7, true,  "JogControllerType",    1},
        {"AAxisType_IDX",        2,   4, true,  "AAxisType",            4},
        {"NoSuchList",           1,   1, false, "XHomingIndexInputNum", 0},
    };
    // clang-format on
    for (const auto& c : items) {
        SCOPED_TRACE(c.Control);
        TControllerSettings s;
        EXPECT_EQ(CommitBoardSettingItem(QLatin1String(c.Control), c.Index, c.ItemValue, s), c.Stored);
        EXPECT_EQ(s.GetValueByName(std::string_view(c.Key)), c.Value);
    }
    TControllerSettings s;
    // The same set is reused so that false must clear the 1 that true just stored.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        for (const char* flag : {"EnableJogControllerZero", "MistInputLogic"}) {
            EXPECT_TRUE(CommitBoardSettingFlag(QLatin1String(flag), on, s));
            EXPECT_EQ(s.GetValueByName(std::string_view(flag)), on ? 1 : 0) << flag;
        }
    }
    // An unknown flag name stores nothing and reports failure.
    EXPECT_FALSE(CommitBoardSettingFlag(QStringLiteral("NoSuchFlag"), true, s));
}

} // namespace
