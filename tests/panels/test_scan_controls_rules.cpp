// The scan controls' rules without widgets: the settings area by phase and mode, the entries
// against a scan activity over a fake board, the positions, the counters, the message line
// and the enabling of the seven actions.

#include "osScan3DMainControlsFrame.h"
#include "osScan3DManager.h"
#include "test_scan3d_activity_fixture.h"
#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// One letter per edit: "-" hidden, "x" shown and disabled, "r" enabled read-only, "w"
// enabled and writable; a capital for a cream edit.
std::string EditsCode(const TScanSettingsDisplay& D) {
    // Each edit in D.Edits gives one letter, in the order the edits are listed. For example, an
    // edit that is visible, enabled, read-only and cream gives 'R'.
    std::string code;
    for (const TScanEditDisplay& e : D.Edits) {
        // The tests run in order: hidden beats disabled and disabled beats read-only. So a hidden
        // edit is '-' whatever its other flags, and a disabled edit is 'x' even when it is also
        // read-only.
        char c = !e.Visible ? '-' : !e.Enabled ? 'x' : e.ReadOnly ? 'r' : 'w';
        // A hidden edit keeps '-' even when its colour is cream, so capitals only ever mark shown
        // edits.
        if (e.Color == sccl_Cream && c != '-')
            c = char(std::toupper(c));
        code += c;
    }
    return code;
}

} // namespace

// Edits in order: size X, Y, Z, resolution X, Y, feeds approaching, detaching, scanning,
// repositioning.
TEST(ScanControlsRules, SettingsAreaByPhaseAndMode) {
    // Each row gives a phase, a mode and a scan axis, with the display expected for them. Compare
    // rows scph_Ready mode 3 axis 0 "wwRXw--ww" and axis 1 "wwRwX--ww": the cream, disabled letter
    // moves from resolution X to resolution Y when the scan axis goes from 0 to 1.
    struct {
        TScanPhase Phase;
        int Mode;
        int ScanAxis;
        const char* Edits;
        const char* SizeZ;
        const char* Feed01;
        bool LabelsEnabled;
    } cases[] = {
        {scph_None, 0, 0, "xxxxxxx--", "Z", "APPROACHING", false},
        {scph_None, 1, 0, "xxxxxxx--", "Z", "APPROACHING", false},
        {scph_None, 2, 0, "xxXxx--xx", "MAX H", "SCANNING", false},
        {scph_None, 3, 0, "xxXXx--xx", "MAX H", "SCANNING", false},
        {scph_Ready, 0, 0, "wwwwwxx--", "Z", "APPROACHING", true},
        {scph_Ready, 1, 1, "wwwwwxx--", "Z", "APPROACHING", true},
        {scph_Ready, 2, 0, "wwRww--ww", "MAX H", "SCANNING", true},
        {scph_Ready, 3, 0, "wwRXw--ww", "MAX H", "SCANNING", true},
        {scph_Ready, 3, 1, "wwRwX--ww", "MAX H", "SCANNING", true},
        {scph_AcquiringRun, 0, 0, "rrrrrxx--", "Z", "APPROACHING", true},
        {scph_AcquiringRun, 2, 0, "rrRrr--rr", "MAX H", "SCANNING", true},
        {scph_CalculatingInRun, 3, 0, "rrRXr--rr", "MAX H", "SCANNING", true},
        {scph_Done, 1, 0, "xxxxxxx--", "Z", "APPROACHING", false},
        {scph_Done, 3, 1, "xxXxX--xx", "MAX H", "SCANNING", false},
    };
    // SCOPED_TRACE names the phase, mode and axis, so a failing row can be found in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ScanPhaseName(c.Phase)) + " mode " + std::to_string(c.Mode) + " axis " +
                     std::to_string(c.ScanAxis));
        // ScanSettingsDisplay takes only these three values, so every row is checked with no scan
        // activity or board behind it.
        const TScanSettingsDisplay d = ScanSettingsDisplay(c.Phase, c.Mode, c.ScanAxis);
        EXPECT_EQ(EditsCode(d), c.Edits);
        EXPECT_EQ(d.SizeZCaption, QLatin1String(c.SizeZ));
        EXPECT_EQ(d.Feed01Caption, QLatin1String(c.Feed01));
        // The second feed caption has no column of its own. It is expected to agree with
        // ScanProbeMode for the row's mode: DETACHING in a probe mode, REPOSITIONING otherwise.
        EXPECT_EQ(d.Feed02Caption,
                  ScanProbeMode(c.Mode) ? QStringLiteral("DETACHING") : QStringLiteral("REPOSITIONING"));
        EXPECT_EQ(d.LabelsEnabled, c.LabelsEnabled);
        // The max-points flag is expected to follow the labels flag in every row. In this table
        // both are true only in the Ready, AcquiringRun and CalculatingInRun rows.
        EXPECT_EQ(d.MaxPointsEnabled, c.LabelsEnabled);
    }
}

// ---------------------------------------------------------------------------
// Entries and the settings fill, against a scan activity over a fake board

class ScanControlsEntries : public Scan3DActivityFixture {
public:
    // An entry as the scan page makes it: validated by the rule, stored as the control
    // stores it. False when nothing was stored.
    bool Enter(TScanEdit Edit, const QString& Text, TUnitsMode Units) {
        // ScanEditEntry checks the text against the rule for that edit and the units. It returns
        // no value when it refuses the text.
        const std::optional<TScanEntry> entry = ScanEditEntry(Edit, Text, Units, *Manager->ScanManager());
        if (entry)
            Manager->SetSetting(entry->Setting, entry->Value);
        // The result says only whether a value was stored. Refusals are told apart by the dialog
        // the rule raises, which the refusal test reads.
        return entry.has_value();
    }
};

// Sizes and resolutions are stored in micrometres and feeds in mm/min. For example, "10*2" mm is
// taken as 20 mm, so 20000; 1 inch is 25400; 10 in/min is 254 mm/min.
TEST_F(ScanControlsEntries, AcceptedEntriesStoreMicrometresAndFeeds) {
    TScan3DManager& s = *Manager->ScanManager();
    // The laser's top scanning speed caps the scanning feed. At 3000, the entry 1500 is accepted
    // here, while 3001 is refused in the refusal test.
    s.ScanLaserMaxVelInScanning = 3000;
    struct {
        TScanEdit Edit;
        TUnitsMode Units;
        const char* Text;
        // A pointer to a data member lets one loop read a different field for each case through
        // s.*c.Field.
        int32_t TScan3DManager::*Field;
        int32_t Expected;
    } cases[] = {
        {sced_SizeX, unmdMM, "10*2", &TScan3DManager::ScanSizeX, 20000},
        {sced_SizeY, unmdMM, " 12.5 ", &TScan3DManager::ScanSizeY, 12500},
        {sced_SizeZ, unmdMM, "4", &TScan3DManager::ScanSizeZ, 4000},
        {sced_SizeX, unmdINCH, "1", &TScan3DManager::ScanSizeX, 25400},
        {sced_ResolutionY, unmdINCH, "0.1", &TScan3DManager::ScanResolutionY, 2540},
        {sced_FeedScanning, unmdMM, "1500", &TScan3DManager::ScanFeedInScanning, 1500},
        {sced_FeedScanning, unmdINCH, "10", &TScan3DManager::ScanFeedInScanning, 254},
        {sced_FeedRepositioning, unmdMM, "15", &TScan3DManager::ScanFeedInRepositioning, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // ASSERT stops the loop at the first refused entry. Otherwise the field check that follows
        // would report a stale value.
        ASSERT_TRUE(Enter(c.Edit, QLatin1String(c.Text), c.Units));
        EXPECT_EQ(s.*c.Field, c.Expected);
    }
}

// 2 mm becomes 2000 and 0.75 mm becomes 750, both in the live X field and in the manager's
// remembered values.
TEST_F(ScanControlsEntries, AResolutionIsAlsoRemembered) {
    ASSERT_TRUE(Enter(sced_ResolutionX, QStringLiteral("2"), unmdMM));
    ASSERT_TRUE(Enter(sced_ResolutionY, QStringLiteral("0.75"), unmdMM));
    EXPECT_EQ(Manager->ScanManager()->ScanResolutionX, 2000);
    EXPECT_EQ(Manager->ScanResolutionXMemory(), 2000);
    EXPECT_EQ(Manager->ScanResolutionYMemory(), 750);
    // The memory is what the resolutions come back from.
    Manager->ScanManager()->ScanResolutionX = 1;
    Manager->EvaluateScanResolutions();
    EXPECT_EQ(Manager->ScanManager()->ScanResolutionX, 2000);
}

// Each refused entry must raise exactly one dialog with the expected title and leave the preset
// size and feed untouched.
TEST_F(ScanControlsEntries, RefusedEntriesShowTheDialogAndKeepTheValue) {
    TScan3DManager& s = *Manager->ScanManager();
    // These presets are the values every case checks against afterwards, so a refusal that stored
    // anything would show up as a change.
    s.ScanSizeX = 7000;
    s.ScanFeedInScanning = 1000;
    s.ScanLaserMaxVelInScanning = 3000;
    struct {
        TScanEdit Edit;
        TUnitsMode Units;
        const char* Text;
        const char* Title;
        // An empty Details string skips the details check for that row.
        const char* Details; // empty: not checked
    } cases[] = {
        {sced_SizeX, unmdMM, "0", "Entered value out of bounds",
         "Valid data range is from 0.001 to 9999.999."},
        {sced_SizeX, unmdMM, "10000", "Entered value out of bounds", ""},
        {sced_SizeX, unmdMM, "1,5", "Invalid data format", ""},
        {sced_FeedScanning, unmdMM, "10", "Entered value out of bounds", ""},
        {sced_FeedScanning, unmdMM, "3001", "Entered value out of bounds", ""},
        // 12.7 mm/min is below the lowest 15.
        {sced_FeedScanning, unmdINCH, "0.5", "Entered value out of bounds", ""},
    };
    // The scanning feed cases cover both limits: 10 mm/min is below the lowest feed, and 3001 is
    // above the laser's 3000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // A fresh seam for each case, so Asked() holds only the dialogs raised by this one entry.
        zctest::TDialogSeam seam;
        seam.Expect(0, QLatin1String(c.Title));
        EXPECT_FALSE(Enter(c.Edit, QLatin1String(c.Text), c.Units));
        ASSERT_EQ(seam.Asked().size(), 1u);
        // *c.Details is the terminating '\0' for "", so the contains check runs only for rows that
        // give details.
        if (*c.Details) {
            EXPECT_TRUE(seam.Asked()[0].Details.contains(QLatin1String(c.Details)))
                << seam.Asked()[0].Details.toStdString();
        }
        EXPECT_EQ(s.ScanSizeX, 7000);
        EXPECT_EQ(s.ScanFeedInScanning, 1000);
    }
}

// The approaching and detaching feed edits store nothing, whatever the text. The probe's approach
// velocity keeps its value.
TEST_F(ScanControlsEntries, TheProbeFeedsTakeNoEntry) {
    TScan3DManager& s = *Manager->ScanManager();
    const int32_t approach = s.ScanProbeApproachVelocity;
    EXPECT_FALSE(Enter(sced_FeedApproaching, QStringLiteral("123"), unmdMM));
    EXPECT_FALSE(Enter(sced_FeedDetaching, QStringLiteral("123"), unmdMM));
    EXPECT_EQ(s.ScanProbeApproachVelocity, approach);
}

// The texts come straight from the stored fields, with no activity involved. Micrometres are shown
// as mm, keeping a decimal even for whole numbers: 7000 gives "7.0" and 200 gives "0.2".
TEST(ScanControlsRules, EditTextsInTheUnitsShown) {
    TScan3DManager s;
    s.ScanSizeX = 7000;
    s.ScanSizeY = 12345;
    s.ScanResolutionX = 200;
    s.ScanFeedInScanning = 254;
    EXPECT_EQ(ScanEditText(sced_SizeX, s, unmdMM), QStringLiteral("7.0"));
    EXPECT_EQ(ScanEditText(sced_SizeY, s, unmdMM), QStringLiteral("12.345"));
    EXPECT_EQ(ScanEditText(sced_ResolutionX, s, unmdMM), QStringLiteral("0.2"));
    // 7000 / 25400 = 0.275590..., shown to four decimals as "0.2756".
    EXPECT_EQ(ScanEditText(sced_SizeX, s, unmdINCH), QStringLiteral("0.2756"));
    EXPECT_EQ(ScanEditText(sced_FeedScanning, s, unmdMM), QStringLiteral("254"));
    // 254 mm/min / 25.4 = 10 in/min, shown with no decimals, like the mm feed.
    EXPECT_EQ(ScanEditText(sced_FeedScanning, s, unmdINCH), QStringLiteral("10"));
}

// Laser surface with the lines along X: the X resolution follows the scanning feed (a
// sample every 4 ms: 3000 mm/min gives 200 micrometres) and reads so.
TEST_F(ScanControlsEntries, LaserSurfaceResolutionFollowsTheFeed) {
    // The scan mode and axis are set only after a new session is open.
    ASSERT_TRUE(Manager->ScanNew());
    Manager->SetScanMode(3);
    TScan3DManager& s = *Manager->ScanManager();
    s.ScanAxis = 0;
    // 3000 mm/min is 50 mm/s. At one sample every 4 ms that is 0.2 mm, so the evaluation should
    // set the X resolution to 200.
    ASSERT_TRUE(Enter(sced_FeedScanning, QStringLiteral("3000"), unmdMM));
    Manager->EvaluateScanResolutions();
    EXPECT_EQ(ScanEditText(sced_ResolutionX, s, unmdMM), QStringLiteral("0.2"));
    const TScanSettingsDisplay d = ScanSettingsDisplay(Manager->ScanPhase(), 3, 0);
    // The resolution that follows the feed is cream and disabled, matching the 'X' at resolution X
    // in the rules row for mode 3, axis 0.
    EXPECT_EQ(d.Edits[sced_ResolutionX].Color, sccl_Cream);
    EXPECT_FALSE(d.Edits[sced_ResolutionX].Enabled);
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(ScanControlsEntries, CommandsFollowThePhaseAndTheMachine) {
    // The lambda reads the manager each time it is called, so every check below sees the phase and
    // machine state of that moment.
    auto enabled = [&] {
        return ScanActionsEnabled(Manager->ScanPhase(), Manager->CanScanNew(), Manager->CanScanStart(),
                                  Manager->CanScanStop());
    };
    // Y not homed: no new scan.
    Board->homingDone = 5;
    auto e = enabled();
    EXPECT_FALSE(e[scac_NewScan]);
    EXPECT_FALSE(e[scac_StopScan]);
    // The loop assumes the four mode actions lie next to each other, from scac_ProbeMapping to
    // scac_LaserSurface.
    for (int m = scac_ProbeMapping; m <= scac_LaserSurface; ++m)
        EXPECT_FALSE(e[size_t(m)]);
    // With no new scan possible, the message line is still the plain no-session message, not an
    // error.
    EXPECT_EQ(ScanMessageHtml(Manager->ScanPhase(), Manager->ScanPhaseError()),
              ScanMessageHtml(scph_None, 0));
    Board->homingDone = 7;
    EXPECT_TRUE(enabled()[scac_NewScan]);

    ASSERT_NO_FATAL_FAILURE(MakeReady());
    e = enabled();
    for (int m = scac_ProbeMapping; m <= scac_LaserSurface; ++m)
        EXPECT_TRUE(e[size_t(m)]) << m;
    EXPECT_FALSE(e[scac_NewScan]);
    EXPECT_TRUE(e[scac_StartScan]);
    // In Ready, STOP SCAN is enabled as well as START SCAN, so a session can be ended before it
    // starts.
    EXPECT_TRUE(e[scac_StopScan]);

    ASSERT_TRUE(Manager->ScanStart());
    // The board is put into its scan state by hand, and one manager refresh then moves the phase
    // to scph_AcquiringStart.
    Board->state = smScan3D;
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_AcquiringStart);
    e = enabled();
    // Seven values with only the last true. This matches scac_StopScan only if it is the seventh
    // action of scac_Count.
    const std::array<bool, scac_Count> onlyStop{false, false, false, false, false, false, true};
    EXPECT_EQ(e, onlyStop);
}

// ---------------------------------------------------------------------------
// Mode label and message line

TEST(ScanControlsRules, ModeLabelNamesTheMode) {
    // The whole label is checked: a centred paragraph with a bold header, two line breaks, and
    // then the mode's name.
    EXPECT_EQ(ScanModeLabelHtml(2),
              QStringLiteral("<P align=\"center\"><B>SELECTED MODE</B><BR><BR>MAPPING WITH LASER</P>"));
    EXPECT_TRUE(ScanModeLabelHtml(1).contains(QStringLiteral("SURFACE WITH PROBE")));
    // Through the translation.
    EXPECT_TRUE(ScanModeLabelHtml(0, [](const char* T) {
                    return QStringLiteral("[%1]").arg(QLatin1String(T));
                }).contains(QStringLiteral("[MAPPING WITH PROBE]")));
}

// Code 0 gives the phase's plain message in white, or nothing while acquiring. Any other code
// gives its own text in red, and an unlisted code such as 9999 gives the unknown-error text.
TEST(ScanControlsRules, MessageLineByPhaseAndCode) {
    struct {
        TScanPhase Phase;
        int32_t Code;
        const char* Text;
        const char* Color;
    } cases[] = {
        {scph_None, 0, "PRESS THE ' NEW SCAN ' BUTTON TO START A NEW SESSION", "#FFFFFF"},
        {scph_Ready, 0, "SET THE PARAMETERS AND PRESS THE ' START SCAN ' BUTTON", "#FFFFFF"},
        {scph_AcquiringRun, 0, "", "#FFFFFF"},
        {scph_AcquiringRun, 5, "CNC ACQUIRING BUFFER IS FULL (PC IS TOO SLOW TO DOWNLOAD DATA)", "#FF0000"},
        {scph_None, 106, "SCAN DATA COULD NOT BE SAVED", "#FF0000"},
        {scph_Ready, 1010, "SCAN AREA HAS TOO MANY POINTS", "#FF0000"},
        {scph_Ready, 9999, "SCANNING INTERNAL SERVICE UNKNOWN ERROR", "#FF0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        // Every case shares one HTML form, with only the colour and the text filled in. An empty
        // text still yields the full wrapper.
        EXPECT_EQ(ScanMessageHtml(c.Phase, c.Code),
                  QStringLiteral("<P align=\"center\"><FONT color=\"%1\"><B>%2</B></FONT></P>")
                      .arg(QLatin1String(c.Color), QLatin1String(c.Text)));
    }
    // The style's colours where the page gives them (white cannot be read on a light theme).
    const TScanMessageColors style{QColor(0x28, 0x23, 0x1F), QColor(0xB3, 0x1D, 0x28)};
    // The colour is written as upper-case hex with a leading '#', as the wrapper above expects.
    EXPECT_TRUE(ScanMessageHtml(scph_None, 0, style).contains(QStringLiteral("color=\"#28231F\"")));
    EXPECT_TRUE(ScanMessageHtml(scph_Ready, 1003, style).contains(QStringLiteral("color=\"#B31D28\"")));
}

// ---------------------------------------------------------------------------
// Positions

TEST(ScanControlsRules, PositionsWithoutABoardReadZeroInGrey) {
    // Across all four modes, a board that is not connected shows "0.000" in the disabled colour.
    // Program positions of 1, 2 and 3 mm are ignored.
    for (int mode = 0; mode < 4; ++mode) {
        TScanPositionsInput in;
        in.Mode = mode;
        in.Connected = false;
        in.BlockAValid = true;
        in.AxisEnabled = {true, true, true};
        in.ProgramPosition = {1, 2, 3};
        const TScanPositionsDisplay d = ScanPositionsDisplay(in);
        for (const TScanPositionRow& row : d) {
            EXPECT_EQ(row.Value, QStringLiteral("0.000"));
            EXPECT_EQ(row.ValueColor, sccl_LabelDisabled);
            EXPECT_EQ(row.CaptionColor, sccl_LabelDisabled);
        }
        // Row 3, the H read-out, is shown only in modes 2 and 3. The X caption in those modes
        // becomes "XL".
        EXPECT_EQ(d[3].Visible, mode >= 2) << mode;
        EXPECT_EQ(d[0].Caption, mode >= 2 ? QStringLiteral("XL") : QStringLiteral("X"));
    }
    // A block A not valid is the same.
    TScanPositionsInput in;
    // Connected this time, with BlockAValid left at its default, which is the case the comment
    // above names.
    in.Connected = true;
    in.ProgramPosition = {1, 2, 3};
    EXPECT_EQ(ScanPositionsDisplay(in)[0].Value, QStringLiteral("0.000"));
}

TEST(ScanControlsRules, PositionsOfTheProbeAndOfTheLaserSpot) {
    TScanPositionsInput in;
    in.Connected = true;
    in.BlockAValid = true;
    in.AxisEnabled = {true, true, true};
    // homingDone 5 has bit 1 clear, so only Y reads as still to be homed.
    in.HomingDone = 5; // Y not homed
    in.ProgramPosition = {10.0, 20.0, 30.0};
    in.LaserOffsetX = 12000;
    in.LaserOffsetY = -8000;
    in.LaserOffsetZ = 3000;
    in.LaserMeasureCenter = 500;
    in.LaserHMeasure = 1250;

    // In a probe mode the rows show the program positions as they are. A Y axis that is not homed
    // takes the to-home colour, while its caption stays enabled.
    in.Mode = 1;
    TScanPositionsDisplay d = ScanPositionsDisplay(in);
    EXPECT_EQ(d[0].Value, QStringLiteral("10.000"));
    EXPECT_EQ(d[2].Value, QStringLiteral("30.000"));
    EXPECT_EQ(d[0].ValueColor, sccl_AxisHomed);
    EXPECT_EQ(d[1].ValueColor, sccl_AxisToHome);
    EXPECT_EQ(d[1].CaptionColor, sccl_LabelEnabled);
    EXPECT_FALSE(d[3].Visible);

    // In laser mode the offsets are added: X 10 + 12 = 22 and Y 20 − 8 = 12. Z is 30 + 3 − 0.5
    // (the measure centre) = 32.5. H shows LaserHMeasure as 1.250.
    in.Mode = 3;
    d = ScanPositionsDisplay(in);
    EXPECT_EQ(d[0].Caption, QStringLiteral("XL"));
    EXPECT_EQ(d[0].Value, QStringLiteral("22.000"));
    EXPECT_EQ(d[1].Value, QStringLiteral("12.000"));
    EXPECT_EQ(d[2].Value, QStringLiteral("32.500"));
    EXPECT_TRUE(d[3].Visible);
    EXPECT_EQ(d[3].Value, QStringLiteral("1.250"));
    // H: homed only when X, Y and Z all are.
    EXPECT_EQ(d[3].ValueColor, sccl_AxisToHome);
    in.HomingDone = 7;
    EXPECT_EQ(ScanPositionsDisplay(in)[3].ValueColor, sccl_AxisHomed);

    // A disabled axis reads 0 in its own colour.
    in.AxisEnabled = {true, false, true};
    d = ScanPositionsDisplay(in);
    EXPECT_EQ(d[1].Value, QStringLiteral("0.000"));
    EXPECT_EQ(d[1].ValueColor, sccl_AxisDisabled);
    EXPECT_EQ(d[1].CaptionColor, sccl_LabelDisabled);

    in.Units = unmdINCH;
    in.Mode = 0;
    // In mode 0 the offsets are not added, so X is 10 mm / 25.4 = 0.3937 in.
    EXPECT_EQ(ScanPositionsDisplay(in)[0].Value, QStringLiteral("0.3937"));
}

// ---------------------------------------------------------------------------
// Counters

TEST(ScanControlsRules, CountersWithoutAScanReadZero) {
    // ScanExists is left at its default. So, although a snapshot is valid and 40 points are given,
    // every counter reads zero, the time is 00:00:00 and there is no stop distance.
    TScanCountersInput in;
    in.Mode = 3;
    in.Connected = true;
    in.SnapshotValid = true;
    in.AcquiredPoints = 40;
    in.FeedInScanning = 3000;
    in.XAcceleration = 500000;
    const TScanCountersDisplay d = ScanCountersDisplay(in);
    EXPECT_EQ(d.AcquiredPoints, QStringLiteral("0"));
    EXPECT_EQ(d.MaxPoints, QStringLiteral("0"));
    EXPECT_EQ(d.FeedReference, QStringLiteral("0"));
    EXPECT_EQ(d.ScanningTime, QStringLiteral("00:00:00"));
    EXPECT_FALSE(d.AccDecSpace.has_value());
    EXPECT_FALSE(d.LabelsEnabled);
}

// With a scan present, every counter is shown. 3723000 ms is 3723 s, which gives 01:02:03.
TEST(ScanControlsRules, CountersOfARunningScan) {
    TScanCountersInput in;
    in.Mode = 3;
    in.ScanExists = true;
    in.Connected = true;
    in.SnapshotValid = true;
    in.MaxPoints = 1200;
    in.AcquiredPoints = 40;
    in.PointsPerHour = 3600;
    in.Movement = 2;
    in.TotalMovements = 11;
    in.FeedReference = 1500;
    in.ScanTimeMs = 3723000;
    in.FeedInScanning = 3000;
    // Acceleration is given in micrometres per s²: 500000 is 500 mm/s².
    in.XAcceleration = 500000; // 500 mm/s^2
    in.YAcceleration = 0;
    in.AccDecOverride = 100;
    TScanCountersDisplay d = ScanCountersDisplay(in);
    EXPECT_TRUE(d.LabelsEnabled);
    EXPECT_EQ(d.MaxPoints, QStringLiteral("1200"));
    EXPECT_EQ(d.AcquiredPoints, QStringLiteral("40"));
    EXPECT_EQ(d.PointsPerHour, QStringLiteral("3600"));
    EXPECT_EQ(d.Movement, QStringLiteral("2"));
    EXPECT_EQ(d.TotalMovements, QStringLiteral("11"));
    EXPECT_EQ(d.FeedReference, QStringLiteral("1500"));
    EXPECT_EQ(d.ScanningTime, QStringLiteral("01:02:03"));
    // Stop distance = v²/(2a): 3000 mm/min is 50 mm/s, and 2500 / (2 × 500) = 2.5 mm.
    EXPECT_EQ(d.AccDecSpace, QStringLiteral("2.500"));

    // The cases change units, scan axis and override on the same input, each starting from the
    // values left by the case before.
    struct {
        TUnitsMode Units;
        int ScanAxis;
        int32_t Override;
        const char* AccDec;
        const char* Feed;
    } cases[] = {
        {unmdINCH, 0, 100, "0.0984", "59.1"},
        {unmdMM, 0, 50, "5.000", "1500"},
        {unmdMM, 1, 100, "0.000", "1500"}, // Y has no acceleration
    };
    for (const auto& c : cases) {
        in.Units = c.Units;
        in.ScanAxis = c.ScanAxis;
        in.AccDecOverride = c.Override;
        d = ScanCountersDisplay(in);
        EXPECT_EQ(d.AccDecSpace, QLatin1String(c.AccDec));
        EXPECT_EQ(d.FeedReference, QLatin1String(c.Feed));
    }
    // The probe modes leave the stop distance as it is; a lost snapshot zeroes the rest.
    in.Mode = 0;
    in.SnapshotValid = false;
    d = ScanCountersDisplay(in);
    // The stop distance has no value in mode 0, even though the laser feed and acceleration set
    // above are still in the input.
    EXPECT_FALSE(d.AccDecSpace.has_value());
    EXPECT_EQ(d.AcquiredPoints, QStringLiteral("0"));
    EXPECT_FALSE(d.LabelsEnabled);
}
