// The scan controls' rules without widgets: the settings area by phase and mode, the
// entries, the mode label, the positions, the counters, the message line and the actions.

#include "osScan3DMainControlsFrame.h"

#include "osScan3DManager.h"
#include "osTimeUtils.h"
#include "osUnitsUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns plain values (the scan phase, the mode, the settings, the machine readings) into display
// records and entry values, with no widgets involved. Each rule takes its inputs and returns a
// record that the frame applies on refresh, so the rules can be tested alone. Entries go the other
// way: they validate typed text into a setting and its value in micrometres or mm/min. Modes 2 and
// 3 are treated as laser modes, and the settings area asks ScanProbeMode for the probe test.
constexpr double kMillimetresPerInch = 25.4;

// Without a translator, the English source text is used as it stands, so every caption falls back
// to its source text.
QString Tr(const TTranslate& Translate, const char* Text) {
    return Translate ? Translate(Text) : QString::fromLatin1(Text);
}

// The same indices 2 and 3 name the laser modes in the mode label and in the action enum.
bool LaserMode(int Mode) {
    return Mode == 2 || Mode == 3;
}

// Fixed notation with exactly Decimals digits, e.g. FixedText(1.5, 3) gives "1.500".
QString FixedText(double Value, int Decimals) {
    return QString::number(Value, 'f', Decimals);
}

} // namespace

// ---- settings area ------------------------------------------------------------------------

TScanSettingsDisplay ScanSettingsDisplay(TScanPhase Phase, int Mode, int ScanAxis) {
    TScanSettingsDisplay d;
    // A scan session is open from NEW SCAN until it is done; only scph_Ready takes entries.
    const bool live = Phase != scph_None && Phase != scph_Done;
    const bool ready = Phase == scph_Ready;
    // Outside scph_Ready, a live edit stays enabled but read-only, so a running scan shows its
    // settings without taking entries; with no session, the edits are disabled.
    const TScanEditDisplay on{true, live, !ready, sccl_Window};
    // The probe feeds are shown but never enabled or typed into.
    const TScanEditDisplay fixed{true, false, true, sccl_Window};
    const TScanEditDisplay hidden{false, false, true, sccl_Window};
    d.Edits[sced_SizeX] = on;
    d.Edits[sced_SizeY] = on;
    d.Edits[sced_ResolutionX] = on;
    d.Edits[sced_ResolutionY] = on;
    // The probe modes let Z be typed; the laser modes show MAX H as a derived, cream value.
    if (ScanProbeMode(Mode)) {
        d.SizeZCaption = QStringLiteral("Z");
        d.Feed01Caption = QStringLiteral("APPROACHING");
        d.Feed02Caption = QStringLiteral("DETACHING");
        d.Edits[sced_SizeZ] = on;
        d.Edits[sced_FeedApproaching] = fixed;
        d.Edits[sced_FeedDetaching] = fixed;
        d.Edits[sced_FeedScanning] = hidden;
        d.Edits[sced_FeedRepositioning] = hidden;
    } else {
        d.SizeZCaption = QStringLiteral("MAX H");
        d.Feed01Caption = QStringLiteral("SCANNING");
        d.Feed02Caption = QStringLiteral("REPOSITIONING");
        // The laser's range: shown, never typed.
        d.Edits[sced_SizeZ] = {true, live, true, sccl_Cream};
        d.Edits[sced_FeedApproaching] = hidden;
        d.Edits[sced_FeedDetaching] = hidden;
        d.Edits[sced_FeedScanning] = on;
        d.Edits[sced_FeedRepositioning] = on;
        // In mode 3 the resolution along the scan axis is derived and not typed; ScanAxis 1 picks
        // Y, and any other value picks X.
        if (Mode == 3)
            // Along the lines the scanning feed sets the resolution.
            d.Edits[ScanAxis == 1 ? sced_ResolutionY : sced_ResolutionX] = {true, false, true, sccl_Cream};
    }
    // Captions and the points panel follow the session, not scph_Ready, so they stay in the E
    // colours while a scan runs.
    d.LabelsEnabled = live;
    d.MaxPointsEnabled = live;
    return d;
}

// ---- entries ------------------------------------------------------------------------------

std::optional<TScanEntry> ScanEditEntry(TScanEdit Edit, const QString& Text, TUnitsMode Units,
                                        const TScan3DManager& Settings) {
    // Surrounding blanks are dropped before validation, so " 12 " is accepted like "12".
    const QString text = Text.trimmed();
    int64_t value = 0;
    switch (Edit) {
    case sced_SizeX:
    case sced_SizeY:
    case sced_SizeZ:
    case sced_ResolutionX:
    case sced_ResolutionY: {
        // Micrometres; an inch entry is converted before the millimetre bounds apply.
        if (!ValidateFixedUnitsEntryByMode(Units, text, QStringLiteral("L"), QStringLiteral("1"),
                                           QStringLiteral("9999999"), 3, udtpSpace, value))
            return std::nullopt;
        // The five length edits come in the order of their settings.
        static_assert(sced_ResolutionY - sced_SizeX == scst_ResolutionY - scst_SizeX &&
                      sced_ResolutionX - sced_SizeX == scst_ResolutionX - scst_SizeX);
        // The static_assert keeps this offset mapping valid, e.g. sced_ResolutionX sits 3 after
        // sced_SizeX and so maps to scst_SizeX + 3.
        return TScanEntry{TScanSetting(scst_SizeX + (Edit - sced_SizeX)), int32_t(value)};
    }
    case sced_FeedScanning:
    case sced_FeedRepositioning: {
        const bool scanning = Edit == sced_FeedScanning;
        // The upper bound comes from the manager's limit for that feed; the lower bound is fixed
        // at 15.
        const int32_t highest =
            scanning ? Settings.ScanLaserMaxVelInScanning : Settings.ScanLaserMaxVelInRepositioning;
        if (!ValidateFixedUnitsEntryByMode(Units, text, QStringLiteral("L"), QStringLiteral("15"),
                                           QString::number(highest), 0, udtpSpeed, value))
            return std::nullopt;
        return TScanEntry{scanning ? scst_FeedInScanning : scst_FeedInRepositioning, int32_t(value)};
    }
    // The probe feeds and sced_Count have no entry rule and fall through to none.
    case sced_FeedApproaching:
    case sced_FeedDetaching:
    case sced_Count:
        break;
    }
    return std::nullopt;
}

QString ScanEditText(TScanEdit Edit, const TScan3DManager& S, TUnitsMode Units) {
    // Settings hold micrometres, so 12500 becomes 12.5 mm before being formatted in the shown
    // units.
    auto length = [Units](int32_t Micrometres) {
        return FormatUnitsValueByMode(Units, udtpSpace, 1, -1, Micrometres / 1000.0);
    };
    auto speed = [Units](int32_t Feed) { return FormatUnitsValueByMode(Units, udtpSpeed, 0, 0, Feed); };
    switch (Edit) {
    case sced_SizeX:
        return length(S.ScanSizeX);
    case sced_SizeY:
        return length(S.ScanSizeY);
    case sced_SizeZ:
        return length(S.ScanSizeZ);
    case sced_ResolutionX:
        return length(S.ScanResolutionX);
    case sced_ResolutionY:
        return length(S.ScanResolutionY);
    case sced_FeedApproaching:
        return speed(S.ScanProbeApproachVelocity);
    case sced_FeedDetaching:
        return speed(S.ScanProbeDetachVelocity);
    case sced_FeedScanning:
        return speed(S.ScanFeedInScanning);
    case sced_FeedRepositioning:
        return speed(S.ScanFeedInRepositioning);
    case sced_Count:
        break;
    }
    // Only sced_Count reaches this point and yields an empty text.
    return QString();
}

// ---- mode display -------------------------------------------------------------------------

QString ScanModeLabelHtml(int Mode, const TTranslate& Translate) {
    static constexpr const char* names[4] = {"MAPPING WITH PROBE", "SURFACE WITH PROBE", "MAPPING WITH LASER",
                                             "SURFACE WITH LASER"};
    // A mode outside 0 to 3 keeps the heading and leaves the name empty.
    const QString name = Mode >= 0 && Mode < 4 ? Tr(Translate, names[Mode]) : QString();
    return QStringLiteral("<P align=\"center\"><B>") + Tr(Translate, "SELECTED MODE") +
           QStringLiteral("</B><BR><BR>") + name + QStringLiteral("</P>");
}

// ---- positions ----------------------------------------------------------------------------

TScanPositionsDisplay ScanPositionsDisplay(const TScanPositionsInput& In) {
    TScanPositionsDisplay d;
    const bool laser = LaserMode(In.Mode);
    d[0].Caption = laser ? QStringLiteral("XL") : QStringLiteral("X");
    d[1].Caption = laser ? QStringLiteral("YL") : QStringLiteral("Y");
    d[2].Caption = laser ? QStringLiteral("ZL") : QStringLiteral("Z");
    d[3].Caption = QStringLiteral("H");
    // The H row exists in every result but is shown only in the laser modes.
    d[3].Visible = laser;
    // A missing connection, an invalid block or a failed read turns all four rows, H included,
    // into "0.000" in the disabled colours.
    if (!In.Connected || !In.BlockAValid || In.ReadFailed) {
        for (TScanPositionRow& row : d) {
            row.Value = QStringLiteral("0.000");
            row.ValueColor = sccl_LabelDisabled;
            row.CaptionColor = sccl_LabelDisabled;
        }
        return d;
    }
    // The laser's spot, not the spindle: its offsets, Z at the middle of its range.
    const std::array<double, 3> laserOffset = {In.LaserOffsetX / 1000.0, In.LaserOffsetY / 1000.0,
                                               (In.LaserOffsetZ - In.LaserMeasureCenter) / 1000.0};
    for (int i = 0; i < 3; ++i) {
        TScanPositionRow& row = d[size_t(i)];
        // A disabled axis shows zero in the current units, with its own value colour.
        if (!In.AxisEnabled[size_t(i)]) {
            row.Value = FormatUnitsValueByMode(In.Units, udtpSpace, 0, -1, 0.0);
            row.ValueColor = sccl_AxisDisabled;
            row.CaptionColor = sccl_LabelDisabled;
            continue;
        }
        double value = In.ProgramPosition[size_t(i)];
        if (laser)
            value += laserOffset[size_t(i)];
        row.Value = FormatUnitsValueByMode(In.Units, udtpSpace, 0, -1, value);
        // Bit i of HomingDone is axis i, e.g. HomingDone 5 shows X and Z homed and Y still to
        // home.
        row.ValueColor = (In.HomingDone >> i & 1) != 0 ? sccl_AxisHomed : sccl_AxisToHome;
        row.CaptionColor = sccl_LabelEnabled;
    }
    if (laser) {
        d[3].Value = FormatUnitsValueByMode(In.Units, udtpSpace, 0, -1, In.LaserHMeasure / 1000.0);
        // H counts as homed only when all three axis bits are set.
        d[3].ValueColor = (In.HomingDone & 7) == 7 ? sccl_AxisHomed : sccl_AxisToHome;
        d[3].CaptionColor = sccl_LabelEnabled;
    }
    return d;
}

// ---- counters -----------------------------------------------------------------------------

TScanCountersDisplay ScanCountersDisplay(const TScanCountersInput& In) {
    TScanCountersDisplay d;
    const bool inch = In.Units == unmdINCH;
    // Outside the laser modes, or without a scan, AccDecSpace stays empty and the frame keeps the
    // shown text.
    if (LaserMode(In.Mode) && In.ScanExists) {
        // The stop distance of the scanning feed; a zero acceleration gives 0.
        const double acceleration =
            (In.ScanAxis == 1 ? In.YAcceleration : In.XAcceleration) / 1000.0 * In.AccDecOverride / 100.0;
        double distance = 0;
        if (In.FeedInScanning != 0 && acceleration != 0) {
            const double perSecond = In.FeedInScanning / 60.0;
            // The distance is v²/2a, e.g. 6000 mm/min is 100 mm/s; at 500000 µm/s² and 100 %, that
            // gives 10000 / 1000 = "10.000" mm, or "0.3937" in inches.
            distance = perSecond * perSecond / (2.0 * acceleration);
        }
        d.AccDecSpace = inch ? FixedText(distance / kMillimetresPerInch, 4) : FixedText(distance, 3);
    }
    // The stop distance above is already set even when the labels are off, so it is shown without
    // a valid snapshot.
    d.LabelsEnabled = In.ScanExists && In.Connected && In.SnapshotValid;
    if (!d.LabelsEnabled) {
        const QString zero = QStringLiteral("0");
        d.MaxPoints = d.AcquiredPoints = d.PointsPerHour = d.Movement = d.TotalMovements = d.FeedReference =
            zero;
        d.ScanningTime = QStringLiteral("00:00:00");
        return d;
    }
    d.MaxPoints = QString::number(In.MaxPoints);
    d.AcquiredPoints = QString::number(In.AcquiredPoints);
    d.PointsPerHour = QString::number(In.PointsPerHour);
    d.Movement = QString::number(In.Movement);
    d.TotalMovements = QString::number(In.TotalMovements);
    d.FeedReference =
        inch ? FixedText(In.FeedReference / kMillimetresPerInch, 1) : QString::number(In.FeedReference);
    // A negative time is shown as 00:00:00 rather than being formatted.
    d.ScanningTime = MillisecondsToHMS(std::max<int64_t>(0, In.ScanTimeMs));
    return d;
}

// ---- message line -------------------------------------------------------------------------

QString ScanMessageHtml(TScanPhase Phase, int32_t Error, const TScanMessageColors& Colors,
                        const TTranslate& Translate) {
    QString text;
    QString color;
    // With no error, only scph_None and scph_Ready have a prompt; any other phase gives an empty
    // bold line.
    if (Error == 0) {
        // QColor::name gives "#rrggbb", which is upper-cased here, e.g. "#FFFFFF".
        color = Colors.Text.name().toUpper();
        if (Phase == scph_None)
            text = Tr(Translate, "PRESS THE ' NEW SCAN ' BUTTON TO START A NEW SESSION");
        else if (Phase == scph_Ready)
            text = Tr(Translate, "SET THE PARAMETERS AND PRESS THE ' START SCAN ' BUTTON");
    } else {
        color = Colors.Error.name().toUpper();
        // Any code has a text: an unknown one must not hide why START SCAN stays off.
        text = Tr(Translate, Scan3DErrorText(Error));
    }
    // The text is escaped, so a translated text holding "<" or "&" cannot break the markup.
    return QStringLiteral("<P align=\"center\"><FONT color=\"") + color + QStringLiteral("\"><B>") +
           text.toHtmlEscaped() + QStringLiteral("</B></FONT></P>");
}

// ---- actions ------------------------------------------------------------------------------

std::array<bool, scac_Count> ScanActionsEnabled(TScanPhase Phase, bool CanScanNew, bool CanScanStart,
                                                bool CanScanStop) {
    std::array<bool, scac_Count> e{};
    // The loop covers the four mode actions, which come first in the enum; the three commands
    // below follow the permissions only, whatever the phase.
    for (int m = scac_ProbeMapping; m <= scac_LaserSurface; ++m)
        e[size_t(m)] = Phase == scph_Ready;
    e[scac_NewScan] = CanScanNew;
    e[scac_StartScan] = CanScanStart;
    e[scac_StopScan] = CanScanStop;
    return e;
}
