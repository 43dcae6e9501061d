// The live read-outs of the board settings editor as pure decisions: liveness, the
// linearised laser measure, the capture buttons, the override input subscriptions and
// texts, and the page's button rule.

#include "osControllerSettings.h"
#include "osControllerSettingsReadouts.h"

#include <gtest/gtest.h>

namespace {

// Shown wherever there is no value to display; like every read-out text, it ends with two spaces.
const QString kNoValue = QStringLiteral("***  ");
// Shown when the linearisation cannot produce a measure.
const QString kDegenerate = QStringLiteral("- - - -  ");

// Only these states count as live: idle, alarm, run and 3D scan; every other listed state is not
// live.
TEST(BoardSettingsReadouts, OnlyARunningBoardIsLive) {
    TControllerSettings settings;
    // clang-format off
    const struct { TStateMachine State; bool Live; } cases[] = {
        {smDisconnected, false}, {smSimulator, false}, {smInit, false}, {smInitFieldBus, false},
        {smWaitMainPower, false}, {smIdle, true}, {smAlarm, true}, {smRun, true}, {smScan3D, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.State));
        TBoardLiveRecord r;
        r.State = c.State;
        // The record says the laser rows are enabled, so a state that is not live must ask to
        // switch them off.
        r.LaserRowsEnabled = true;
        r.LaserReading = 150;
        const TBoardLiveDisplay d = LiveReadoutsRules(r, settings);
        EXPECT_EQ(d.Live, c.Live);
        // LaserRowsEnabled is an optional holding a change to make, not the current state: it has
        // a value only when the rows must switch.
        if (!c.Live) {
            ASSERT_TRUE(d.LaserRowsEnabled);
            EXPECT_FALSE(*d.LaserRowsEnabled);
            EXPECT_EQ(d.LaserAnalogText.value_or(QString()), kNoValue);
            EXPECT_EQ(d.LaserMeasureText.value_or(QString()), kNoValue);
            EXPECT_EQ(d.CaptureButtonsEnabled, 0);
            // Already disabled: nothing switches, nothing is written again.
            r.LaserRowsEnabled = false;
            // With the rows already off, LaserRowsEnabled comes back empty and the analog text is
            // not written at all.
            const TBoardLiveDisplay again = LiveReadoutsRules(r, settings);
            EXPECT_FALSE(again.LaserRowsEnabled);
            EXPECT_FALSE(again.LaserAnalogText);
        } else {
            // Live and already enabled means no switch is requested; the analog text is the raw
            // reading 150 followed by two spaces.
            EXPECT_FALSE(d.LaserRowsEnabled) << "already enabled";
            EXPECT_EQ(d.LaserAnalogText.value_or(QString()), QStringLiteral("150  "));
            r.LaserRowsEnabled = false;
            // Live with the rows off asks for them to be switched on.
            EXPECT_TRUE(LiveReadoutsRules(r, settings).LaserRowsEnabled.value_or(false));
        }
    }
}

// The measure interpolates over pairs sorted by M, with P in thousandths. For example, "inside"
// gives 5000 for reading 150 between (100,0) and (200,10000), shown as 5.00. "unsorted pairs"
// sorts them to 100/200/300, and 250 gives 20.00. Readings outside the range extrapolate the end
// segment: 50 gives -5.00, and 400 gives 50.00 along 200–300. Equal M, equal P, or fewer than two
// points give the degenerate text.
TEST(BoardSettingsReadouts, LinearizedMeasure) {
    using V = std::vector<int>;
    // clang-format off
    const struct { const char* Name; int Points; V Ms; V Ps; int R; const char* Text; } cases[] = {
        {"inside",                2,  {100, 200},      {0, 10000},        150, "5.00  "},
        {"on a point",            2,  {100, 200},      {0, 10000},        200, "10.00  "},
        {"unsorted pairs",        3,  {300, 100, 200}, {30000, 0, 10000}, 250, "20.00  "},
        {"below the range",       2,  {100, 200},      {0, 10000},        50,  "-5.00  "},
        {"above the range",       3,  {100, 200, 300}, {0, 10000, 30000}, 400, "50.00  "},
        {"equal M",               2,  {100, 100},      {0, 10000},        150, "- - - -  "},
        {"equal P",               2,  {100, 200},      {5000, 5000},      150, "- - - -  "},
        {"one point",             1,  {100, 200},      {0, 10000},        150, "- - - -  "},
        {"no point",              0,  {100, 200},      {0, 10000},        150, "- - - -  "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TControllerSettings settings;
        settings.SetValueByName(std::string_view("ScanLaserLinearizationPoints"), c.Points);
        // All 20 slots are filled; slots past the case's pairs get far-off values (4000+k,
        // 900000+k), so any use of a pair beyond Points would change the expected text.
        for (int k = 0; k < 20; ++k) {
            settings.SetScanLaserLinearizationMs(
                k, int16_t(k < int(c.Ms.size()) ? c.Ms[std::size_t(k)] : 4000 + k));
            settings.SetScanLaserLinearizationPs(k, k < int(c.Ps.size()) ? c.Ps[std::size_t(k)] : 900000 + k);
        }
        TBoardLiveRecord r;
        r.State = smIdle;
        r.LaserReading = int16_t(c.R);
        const TBoardLiveDisplay d = LiveReadoutsRules(r, settings);
        EXPECT_EQ(d.LaserMeasureText.value_or(QString()), QLatin1String(c.Text));
        // The TCP Z text is degenerate exactly when the measure is, and 0.000 in every other case
        // here.
        EXPECT_EQ(d.LaserTCPZText.value_or(QString()),
                  QLatin1String(c.Text) == kDegenerate ? kDegenerate : QStringLiteral("0.000  "));
    }
    // The first Points pairs only, and never more than 20 of them.
    std::vector<int> ms, ps;
    // 25 pairs: the first 20 carry P = 1000·(k+1) at M = 100·(k+1), and the last five have P 0.
    for (int k = 0; k < 25; ++k) {
        ms.push_back(100 * (k + 1));
        ps.push_back(k < 20 ? 1000 * (k + 1) : 0);
    }
    // Points 25 is clamped to 20, so 2100 lies past the last used pair (2000, 20000) and
    // extrapolates the 1900–2000 segment to 21000, i.e. 21.0. Reading pair 21 (2100, 0) would give
    // 0 instead.
    EXPECT_DOUBLE_EQ(LinearizedMeasure(25, ms, ps, 2100).value_or(-1), 21.0) << "along the 20th segment";
    // Only pairs (100,1000) and (200,2000) are used; 400 extrapolates to 4000, i.e. 4.0.
    EXPECT_DOUBLE_EQ(LinearizedMeasure(2, ms, ps, 400).value_or(-1), 4.0);
}

TEST(BoardSettingsReadouts, CaptureButtonsFollowThePoints) {
    TControllerSettings settings;
    settings.SetValueByName(std::string_view("ScanLaserLinearizationPoints"), 5);
    TBoardLiveRecord r;
    r.State = smIdle;
    // One capture button per linearisation point, so 25 points below are clamped to 20 buttons.
    EXPECT_EQ(LiveReadoutsRules(r, settings).CaptureButtonsEnabled, 5);
    settings.SetValueByName(std::string_view("ScanLaserLinearizationPoints"), 25);
    EXPECT_EQ(LiveReadoutsRules(r, settings).CaptureButtonsEnabled, 20);
    // clang-format off
    const struct { int R; bool Ok; } readings[] = {{-1, false}, {0, true}, {150, true}, {4096, true}, {4097, false}};
    // clang-format on
    for (const auto& c : readings)
        EXPECT_EQ(LaserReadingCapturable(c.R), c.Ok) << c.R;
}

TEST(BoardSettingsReadouts, OverrideInputsSubscribeWhileLiveOnOverrides) {
    TControllerSettings settings;
    TBoardLiveRecord r;
    r.State = smIdle;
    r.OverridesShown = true;
    r.InputsEnabled = true;
    // On the overrides section while live and not yet subscribed, the result asks to add a
    // subscription and reports it as subscribed. Inputs stay disabled and all 16 MPG texts show no
    // value until values arrive.
    TBoardLiveDisplay d = LiveReadoutsRules(r, settings);
    EXPECT_EQ(d.Subscription, bsubAdd);
    EXPECT_TRUE(d.Subscribed);
    EXPECT_FALSE(d.InputsEnabled.value_or(true)) << "no values yet";
    EXPECT_EQ(d.MPGTexts, QStringList(16, kNoValue));

    // Subscribed: no second subscription; both arrays from the cache.
    r.Subscribed = true;
    r.InputsEnabled = false;
    r.AnalogCacheValid = true;
    r.AnalogCache.assign(16, 0.0);
    // Analog values appear to be shown in tenths with two decimals (555 becomes 55.50), while MPG
    // values are shown raw.
    r.AnalogCache[3] = 555;
    r.MPGCacheValid = true;
    r.MPGCache.assign(16, 0);
    r.MPGCache[1] = 1234;
    d = LiveReadoutsRules(r, settings);
    EXPECT_EQ(d.Subscription, bsubKeep);
    EXPECT_TRUE(d.InputsEnabled.value_or(false));
    EXPECT_EQ(d.AnalogTexts[3], QStringLiteral("55.50  "));
    EXPECT_EQ(d.AnalogTexts[0], QStringLiteral("0.00  "));
    EXPECT_EQ(d.MPGTexts[1], QStringLiteral("1234  "));

    // An invalid cache keeps the array; 15 values clear it, and then nothing shows.
    r.Analog = d.Analog;
    r.MPG = d.MPG;
    r.InputsEnabled = true;
    r.AnalogCacheValid = false;
    // The invalid analog cache leaves the 16 analog values in place, but an MPG cache of only 15
    // entries empties the MPG array. With one array incomplete, the inputs are disabled and even
    // the analog texts show no value.
    r.MPGCache.assign(15, 7);
    d = LiveReadoutsRules(r, settings);
    EXPECT_EQ(d.Analog.size(), 16u);
    EXPECT_TRUE(d.MPG.empty());
    EXPECT_FALSE(d.InputsEnabled.value_or(true));
    EXPECT_EQ(d.AnalogTexts, QStringList(16, kNoValue));

    // Leaving the section, or the board no longer live: one removal, arrays cleared.
    for (const bool leaveSection : {true, false}) {
        SCOPED_TRACE(leaveSection ? "section left" : "board not live");
        TBoardLiveRecord off = r;
        off.Analog.assign(16, 1.0);
        off.MPG.assign(16, 1);
        off.OverridesShown = !leaveSection;
        off.State = leaveSection ? smIdle : smWaitMainPower;
        d = LiveReadoutsRules(off, settings);
        EXPECT_EQ(d.Subscription, bsubRemove);
        EXPECT_FALSE(d.Subscribed);
        EXPECT_TRUE(d.Analog.empty());
        EXPECT_TRUE(d.MPG.empty());
        // Once the removal has been recorded, a further call asks for nothing more.
        off.Subscribed = false;
        EXPECT_EQ(LiveReadoutsRules(off, settings).Subscription, bsubKeep);
    }
}

// Save needs both a finished start and permission to update; Import, Export and Cancel need only
// the finished start. UpdateAllowed arrives already decided, so the board states in the names are
// only what the caller maps to it.
TEST(BoardSettingsPageRule, ButtonsFollowTheStartAndTheBoard) {
    // clang-format off
    const struct { const char* Name; bool InInit; bool UpdateAllowed; bool Save; bool Others; } cases[] = {
        {"starting",                    true,  true,  false, false},
        {"disconnected (always takes)", false, true,  true,  true},
        {"simulator (never takes)",     false, false, false, true},
        {"connected, bit set",          false, true,  true,  true},
        {"connected, bit clear",        false, false, false, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBoardSettingsPageActions a = BoardSettingsPageActions(c.InInit, c.UpdateAllowed);
        EXPECT_EQ(a.Save, c.Save);
        EXPECT_EQ(a.Import, c.Others);
        EXPECT_EQ(a.Export, c.Others);
        EXPECT_EQ(a.Cancel, c.Others);
    }
}

} // namespace
