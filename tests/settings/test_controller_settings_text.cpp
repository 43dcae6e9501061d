// Display text and checked entry of the board parameters (units, decimals, bounds), the
// rows outside their bounds and the differences between two sets.

#include "osControllerSettings.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

#include <QString>

#include <limits>
#include <vector>

namespace {

struct TextCase {
    const char* name;
    int32_t value;
    TUnitsMode mode;
    const char* text;
};

TEST(ControllerSettingsText, ValuesShownWithTheirDecimalsAndUnits) {
    const TextCase cases[] = {
        {"XMeasure", 12345, unmdMM, "12.345"},   // length, 3 decimals
        {"XMeasure", 12345, unmdINCH, "0.486"},  // 12.345 mm in inches, one decimal more, trimmed
        {"AMeasure", 12345, unmdINCH, "12.345"}, // angles never convert
        {"XPulse", 400, unmdINCH, "400"},        // plain number
    };
    TControllerSettings settings;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        settings.SetValueByName(c.name, c.value);
        EXPECT_EQ(settings.GetValueAsTextByName(QString::fromLatin1(c.name), c.mode),
                  QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(settings.GetValueAsTextByName(u"NoSuchRow", unmdMM).isEmpty());
}

struct EntryCase {
    const char* name;
    TUnitsMode mode;
    const char* text;
    int32_t stored;
};

TEST(ControllerSettingsText, AcceptedEntriesStoreTheRawValue) {
    const EntryCase cases[] = {
        {"XPulse", unmdMM, "2*(3+4)", 14},
        {"XMaxLimit", unmdMM, "12.5", 12500},
        {"XMaxLimit", unmdINCH, "1", 25400},                 // 1 in = 25.4 mm, 3 decimals
        {"AMaxLimit", unmdINCH, "1", 1000},                  // degrees stay degrees
        {"JogAnalogUpperThreshold", unmdMM, "12.345", 1234}, // 2 decimals, rounded
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        TControllerSettings settings;
        EXPECT_TRUE(
            settings.SetValueAsTextByName(QString::fromLatin1(c.name), c.mode, QString::fromLatin1(c.text)));
        EXPECT_EQ(settings.GetValueByName(c.name), c.stored);
    }
}

TEST(ControllerSettingsText, RefusedEntriesKeepTheValueAndShowWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Entered value out of bounds"}, // XPulse: 1 to 999999
        {"1000000", "Entered value out of bounds"},
        {"abc", "Invalid data format"},
        {"1,5", "Invalid data format"},
    };
    for (const auto& [text, title] : cases) {
        SCOPED_TRACE(text);
        TControllerSettings settings;
        zctest::TDialogSeam dialogs;
        dialogs.Expect(0, QString::fromLatin1(title));
        EXPECT_FALSE(settings.SetValueAsTextByName(u"XPulse", unmdMM, QString::fromLatin1(text)));
        EXPECT_EQ(settings.GetValueByName("XPulse"), 400);
        EXPECT_EQ(dialogs.Pending(), 0);
    }
    // A row without bounds takes the limits of its type letter ('B': -128 to 127).
    TControllerSettings settings;
    zctest::TDialogSeam dialogs;
    dialogs.Expect(0, QStringLiteral("Entered value out of bounds"));
    EXPECT_FALSE(settings.SetValueAsTextByName(u"MachineType", unmdMM, QStringLiteral("128")));
    EXPECT_TRUE(settings.SetValueAsTextByName(u"MachineType", unmdMM, QStringLiteral("-128")));
    EXPECT_EQ(settings.GetValueByName("MachineType"), -128);
    EXPECT_FALSE(settings.SetValueAsText(-1, unmdMM, QStringLiteral("1")));
}

// What the board would clamp or cut: a row's own bounds, else its type letter's limits.
TEST(ControllerSettingsText, RowsOutsideTheirBoundsAreFound) {
    const struct {
        const char* name;
        int32_t value;
        bool outside;
    } cases[] = {
        {"HomeVelocityDivider", -500, true}, // 'B', 1 to 99; its low byte would be 12
        {"HomeVelocityDivider", 0, true},
        {"HomeVelocityDivider", 1, false},
        {"HomeVelocityDivider", 99, false},
        {"HomeVelocityDivider", 100, true},
        {"XPulse", 0, true}, // 'L', 1 to 999999
        {"XPulse", 999999, false},
        {"XPulse", 1000000, true},
        {"XNegateDirSignal", 2, true}, // 'F'
        {"XNegateDirSignal", -1, true},
        {"XNegateDirSignal", 1, false},
        {"MachineType", 128, true}, // 'B' without bounds
        {"MachineType", -128, false},
        {"XHomingPushingOutNum", 32768, true},                     // 'W' without bounds
        {"XMinLimit", std::numeric_limits<int32_t>::min(), false}, // 'L' without bounds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        TControllerSettings settings;
        settings.SetValueByName(c.name, c.value);
        const std::vector<int> expected =
            c.outside ? std::vector<int>{settings.GetIndex(std::string_view(c.name))} : std::vector<int>{};
        EXPECT_EQ(settings.OutOfBoundsRows(), expected);
    }

    // Two at once, in table order; and the shipped defaults lie within their bounds.
    TControllerSettings settings;
    EXPECT_TRUE(settings.OutOfBoundsRows().empty());
    settings.SetValueByName("XPulse", 0);
    settings.SetValueByName("HomeVelocityDivider", -500);
    const int divider = settings.GetIndex(std::string_view("HomeVelocityDivider"));
    const int pulse = settings.GetIndex(std::string_view("XPulse"));
    EXPECT_EQ(settings.OutOfBoundsRows(),
              (std::vector<int>{std::min(divider, pulse), std::max(divider, pulse)}));
}

TEST(ControllerSettingsText, BoundsAreShownAsTheValues) {
    const struct {
        const char* name;
        const char* min;
        const char* max;
    } cases[] = {
        {"XMeasure", "0.001", "999.999"}, // 3 decimals
        {"HomeVelocityDivider", "1", "99"},
        {"XNegateDirSignal", "0", "1"},
        {"MachineType", "-128", "127"},
    };
    TControllerSettings settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString min, max;
        ASSERT_TRUE(settings.GetBoundsAsText(settings.GetIndex(std::string_view(c.name)), unmdMM, min, max));
        EXPECT_EQ(min, QLatin1String(c.min));
        EXPECT_EQ(max, QLatin1String(c.max));
    }
    QString min, max;
    EXPECT_FALSE(settings.GetBoundsAsText(-1, unmdMM, min, max));
}

// The log's account of what the board changed: rows by name, then array elements.
TEST(ControllerSettingsText, DifferencesNameEveryChangedRowAndElement) {
    TControllerSettings before;
    TControllerSettings after;
    EXPECT_TRUE(controllersettings::DifferingSettings(before, after).isEmpty());
    after.SetValueByName("PTorchHeightControlVelocityMin", 7);
    after.SetValueByName("XPulse", 401);
    after.SetPLCParameters(3, 2.5);
    after.SetAUXParameters(0, -1);
    after.SetScanLaserLinearizationMs(19, 4096);
    EXPECT_EQ(controllersettings::DifferingSettings(before, after),
              (QStringList{QStringLiteral("XPulse: 400 -> 401"),
                           QStringLiteral("PTorchHeightControlVelocityMin: 1 -> 7"),
                           QStringLiteral("AUXParameters[0]: 0 -> -1"),
                           QStringLiteral("PLCParameters[3]: 0 -> 2.5"),
                           QStringLiteral("ScanLaserLinearizationMs[19]: 0 -> 4096")}));
    // NaN on both sides is no difference.
    before.SetRTCPParameters(0, std::numeric_limits<double>::quiet_NaN());
    after.Assign(before);
    EXPECT_TRUE(controllersettings::DifferingSettings(before, after).isEmpty());
}

} // namespace
