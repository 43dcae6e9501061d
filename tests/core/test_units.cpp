// Units conversion, display formats and checked entry, in millimetres and inches, in
// the C locale and again under a comma-decimal locale.

#include "osExceptionUtils.h"
#include "osUnitsUtils.h"
#include "ZcDialogSeam.h"
#include "ZcLocaleGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Stands both for an open range bound and for an expected NaN result.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Installs a provider that reports a fixed units mode for the scope's lifetime and removes it on
// exit. With no provider the current mode is millimetres, as CurrentModeComesFromTheProvider
// checks.
struct ModeScope {
    explicit ModeScope(TUnitsMode mode) {
        SetUnitsModeProvider([mode] { return mode; });
    }
    ~ModeScope() { SetUnitsModeProvider(nullptr); }
};

// Shared by the C-locale test and the comma-locale test, so every expected text here uses a dot as
// decimal separator.
void CheckLabelsAndFormats() {
    // In inch mode only the lowercase mm of a length, speed or acceleration label is replaced.
    // mm/rev and uppercase MM are left as they are.
    struct TLabel {
        TUnitsMode mode;
        const char* in;
        const char* out;
    };
    // clang-format off
    const TLabel labels[] = {
        {unmdINCH, "mm", "in"},        {unmdINCH, "mm/s", "in/s"},   {unmdINCH, "mm/min", "in/min"},
        {unmdINCH, "mm/s2", "in/s2"},  {unmdINCH, "mm/rev", "mm/rev"}, {unmdINCH, "MM", "MM"},
        {unmdMM, "mm/s2", "mm/s2"},
    };
    // clang-format on
    for (const TLabel& l : labels)
        EXPECT_EQ(GetUnitLabelByMode(l.mode, QString::fromLatin1(l.in)), QString::fromLatin1(l.out)) << l.in;

    // trim sets how much of the zero tail is cut. For 12.0 with three decimals, 1 keeps one zero,
    // 2 keeps the point and 3 drops both. A decimals value of -1 takes the mode's default, which
    // is three in mm and four in inch.
    struct TFloat {
        // Inch mode divides lengths and speeds by 25.4, so 25.4 becomes 1.0000 and 50.8 becomes
        // 2.0. Angles and udtpDummy values pass through unchanged.
        TUnitsMode mode;
        TUnitsDataType type;
        int trim;
        int decimals;
        double value;
        const char* text;
    };
    // clang-format off
    const TFloat floats[] = {
        {unmdMM, udtpSpace, 0, -1, 12.5, "12.500"},
        {unmdMM, udtpSpace, 1, -1, 12.0, "12.0"},
        {unmdMM, udtpSpace, 2, 3, 12.0, "12."},
        {unmdMM, udtpSpace, 3, 3, 12.0, "12"},
        {unmdMM, udtpSpace, 3, 3, 2.5, "2.5"},
        {unmdINCH, udtpSpace, 0, -1, 25.4, "1.0000"},
        {unmdINCH, udtpSpeed, 1, 2, 50.8, "2.0"},
        {unmdINCH, udtpAngle, 0, -1, 25.4, "25.4000"},
        {unmdINCH, udtpDummy, 3, 2, 25.4, "25.4"},
        {unmdINCH, udtpAngle, 0, 3, kNaN, "NaN"},
        {unmdMM, udtpSpace, 0, 3, kNaN, "NaN"},
    };
    // clang-format on
    for (const TFloat& f : floats)
        EXPECT_EQ(FormatUnitsValueByMode(f.mode, f.type, f.trim, f.decimals, f.value),
                  QString::fromLatin1(f.text))
            << f.text;

    // The value is an integer holding decimals implied digits. 12345 with 3 is 12.345 mm, or
    // 12.345 / 25.4 = 0.486 in inch mode. 254 with none is 254 mm, shown as 10.0 in inch mode. An
    // unknown type prints the integer as it is.
    struct TFixed {
        TUnitsMode mode;
        int decimals;
        TUnitsDataType type;
        int64_t value;
        const char* text;
    };
    const TFixed fixed[] = {
        {unmdMM, 3, udtpSpace, 12345, "12.345"},
        {unmdINCH, 3, udtpSpace, 12345, "0.486"},
        {unmdINCH, 3, udtpAngle, 12345, "12.345"},
        {unmdMM, 2, udtpSpeed, 1000, "10.0"},
        {unmdMM, 0, udtpDummy, 42, "42"},
        {unmdINCH, 0, udtpSpace, 254, "10.0"},
        {unmdMM, 3, TUnitsDataType(9), 12345, "12345"},
    };
    for (const TFixed& f : fixed)
        EXPECT_EQ(FormatFixedUnitsValueByMode(f.mode, f.decimals, f.type, f.value),
                  QString::fromLatin1(f.text))
            << f.text;

    // These per-mode constants match the default decimals in the float cases above.
    EXPECT_EQ(GetPositionDecimalsByMode(unmdINCH), 4);
    EXPECT_EQ(GetPositionFormatByMode(unmdMM), "%.3f");
}

// One entry case: what is typed, in which mode and kind, and what must come of it.
struct TEntry {
    TUnitsMode mode;
    TUnitsDataType type;
    const char* text;
    // Bounds are in millimetres even in inch mode, and NaN leaves that side open.
    double minValue;
    double maxValue;
    int decimals;
    const char* dialog;  // expected dialog title, or nullptr for an accepted entry
    double stored;       // value stored when accepted (NaN: must be NaN)
    const char* details; // details of the out-of-bounds dialog, when checked
};

void CheckEntries() {
    // In inch mode 1/2 is 12.7 mm, past the 10 mm limit, so the dialog shows the range in inches
    // as 10 / 25.4 = 0.3937. Entries may be expressions such as 2*(3+4). A NaN typed with mixed
    // case and surrounding spaces is accepted and passes the bounds, while division by zero is
    // refused, even 0/0. The maximum itself is accepted. A comma is refused as decimal separator,
    // and since these cases also run under the comma locale, it is refused there too.
    const TEntry entries[] = {
        {unmdINCH, udtpSpace, "1/2", -10, 10, -1, "Entered value out of bounds", 0,
         "Valid data range is from -0.3937 to 0.3937."},
        {unmdINCH, udtpSpace, "0.1", -10, 10, -1, nullptr, 2.54, nullptr},
        {unmdMM, udtpSpace, "2*(3+4)", kNaN, kNaN, -1, nullptr, 14, nullptr},
        {unmdMM, udtpSpace, "  nAn ", 0, 1, -1, nullptr, kNaN, nullptr},
        {unmdINCH, udtpAngle, "90", 0, 360, -1, nullptr, 90, nullptr},
        {unmdINCH, udtpSpeed, "1", 0, 1000, -1, nullptr, 25.4, nullptr},
        {unmdMM, udtpSpace, "10", 0, 10, -1, nullptr, 10, nullptr},
        {unmdMM, udtpSpace, "10.001", 0, 10, 2, "Entered value out of bounds", 0,
         "Valid data range is from 0 to 10."},
        {unmdMM, udtpSpace, "1,5", kNaN, kNaN, -1, "Invalid data format", 0, nullptr},
        {unmdMM, udtpSpace, "1/0", kNaN, kNaN, -1, "Invalid data format", 0, nullptr},
        {unmdMM, udtpSpace, "0/0", kNaN, kNaN, -1, "Invalid data format", 0, nullptr},
        {unmdMM, udtpSpace, "abc", kNaN, kNaN, -1, "Invalid data format", 0, nullptr},
        {unmdMM, udtpSpace, "", kNaN, kNaN, -1, "Invalid data format", 0, nullptr},
        {unmdMM, TUnitsDataType(7), "1", kNaN, kNaN, -1, "Invalid data format", 0, nullptr},
    };
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.text);
        // The seam captures the requested dialogs so the test can check them, and a title is
        // expected only for cases meant to fail.
        zctest::TDialogSeam seam;
        if (e.dialog)
            seam.Expect(100, QString::fromUtf8(e.dialog));
        // The preset value lets the test tell whether a refused entry wrote anything.
        double value = 777;
        const bool ok = ValidateUnitsEntryByMode(e.mode, QString::fromLatin1(e.text), e.type, value,
                                                 e.minValue, e.maxValue, e.decimals);
        EXPECT_EQ(ok, e.dialog == nullptr);
        if (!ok) {
            EXPECT_EQ(value, 777); // untouched on failure
            ASSERT_EQ(seam.Asked().size(), 1u);
            const TDialogRequest asked = seam.Asked().front();
            EXPECT_EQ(asked.Instruction, "Press OK button to continue");
            // The dialog quotes the text exactly as typed, between spaced single quotes.
            EXPECT_TRUE(asked.Content.contains(QStringLiteral("' %1 '").arg(QString::fromLatin1(e.text))));
            if (e.details) {
                EXPECT_EQ(asked.Details, QString::fromLatin1(e.details));
            }
        } else if (std::isnan(e.stored)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            // The tolerance absorbs rounding in the 25.4 conversions, such as 0.1 in becoming 2.54
            // mm.
            EXPECT_NEAR(value, e.stored, 1e-12);
        }
    }
}

// Works like TEntry, but the result is an integer with decimals implied digits, and the bounds are
// given as text in those same scaled units.
struct TFixedEntry {
    TUnitsMode mode;
    TUnitsDataType type;
    const char* text;
    const char* letter;
    const char* minText;
    const char* maxText;
    int decimals;
    const char* dialog;
    int64_t stored;
};

void CheckFixedEntries() {
    // Halves round to even: 2.5 gives 2, 3.5 gives 4, and 0.0625 with three decimals is 62.5,
    // stored as 62. With bounds 0 to 4000, 4 mm stores 4000 and is accepted, while 5 gives 5000
    // and is refused. With letter B, 128 is refused and -128 accepted. An empty bound text leaves
    // that side open, and an unreadable one is a format error. Unlike the floating-point entry, a
    // typed nan is refused here.
    const TFixedEntry entries[] = {
        {unmdMM, udtpDummy, "2.5", "L", "", "", 0, nullptr, 2},
        {unmdMM, udtpDummy, "3.5", "L", "", "", 0, nullptr, 4},
        {unmdMM, udtpSpace, "0.0625", "L", "", "", 3, nullptr, 62},
        {unmdINCH, udtpSpace, "1", "L", "", "", 3, nullptr, 25400},
        {unmdINCH, udtpAngle, "1", "L", "", "", 3, nullptr, 1000},
        {unmdMM, udtpDummy, "128", "B", "", "", 0, "Entered value out of bounds", 0},
        {unmdMM, udtpDummy, "-128", "B", "", "", 0, nullptr, -128},
        {unmdMM, udtpSpace, "5", "L", "0", "4000", 3, "Entered value out of bounds", 0},
        {unmdMM, udtpSpace, "4", "L", "0", "4000", 3, nullptr, 4000},
        {unmdMM, udtpSpace, "1", "L", "x", "", 3, "Invalid data format", 0},
        {unmdMM, udtpSpace, "nan", "L", "", "", 3, "Invalid data format", 0},
        {unmdMM, udtpSpace, "1,5", "L", "", "", 3, "Invalid data format", 0},
    };
    for (const TFixedEntry& e : entries) {
        SCOPED_TRACE(e.text);
        zctest::TDialogSeam seam;
        if (e.dialog)
            seam.Expect(100, QString::fromUtf8(e.dialog));
        int64_t value = -99;
        const bool ok = ValidateFixedUnitsEntryByMode(
            e.mode, QString::fromLatin1(e.text), QString::fromLatin1(e.letter),
            QString::fromLatin1(e.minText), QString::fromLatin1(e.maxText), e.decimals, e.type, value);
        EXPECT_EQ(ok, e.dialog == nullptr);
        // A refused entry must leave -99 in place.
        EXPECT_EQ(value, ok ? e.stored : -99);
    }
}

} // namespace

TEST(Units, LabelsAndFormats) {
    CheckLabelsAndFormats();
}
TEST(Units, Entries) {
    CheckEntries();
}
TEST(Units, FixedEntries) {
    CheckFixedEntries();
}

// Runs the same tables under a locale whose decimal separator is a comma. Because the expected
// texts stay the same, formatting and parsing must not follow that locale's separator.
TEST(Units, SameUnderCommaDecimalLocale) {
    ZcCommaLocale locale;
    ASSERT_TRUE(locale.Active()) << "the de_DE.UTF-8 locale is not installed";
    CheckLabelsAndFormats();
    CheckEntries();
    CheckFixedEntries();
}

TEST(Units, CurrentModeComesFromTheProvider) {
    // Checked before any ModeScope exists, so this is the mode with no provider installed.
    EXPECT_EQ(GetCurrentUnitsMode(), unmdMM);
    ModeScope inch(unmdINCH);
    EXPECT_EQ(GetUnitLabel("mm/min"), "in/min");
    EXPECT_EQ(FormatUnitsValue(udtpSpace, 0, -1, 25.4), "1.0000");
    int32_t v = 0;
    // 2 in is 50.8 mm, stored with one implied digit as 508.
    EXPECT_TRUE(ValidateFixedUnitsEntryInt("2", "L", "", "", 1, udtpSpeed, v));
    EXPECT_EQ(v, 508);
}

TEST(Units, ValueTexts) {
    {
        ModeScope mm(unmdMM);
        // The feed is truncated, not rounded, so 1234.9 shows as 1234.
        EXPECT_EQ(FeedText(1234.9), "1234");
        EXPECT_EQ(GetUnitLabel("mm/min"), "mm/min");
        EXPECT_EQ(StopDistanceText(6000, 500), "10.000"); // (100 mm/s)^2 / 1000 mm/s2
        // Zero speed gives zero distance, still shown with three decimals.
        EXPECT_EQ(StopDistanceText(0, 500), "0.000");
        EXPECT_EQ(LengthText(12.5), "12.500 mm");
        // Axis 4 is shown as an angle with a degree sign, while axis 1 further down is converted
        // like a length.
        EXPECT_EQ(AxisValueText(4, 90), QString::fromUtf8("90.000 \u00B0"));
    }
    // The millimetre scope above has ended, so only this inch provider is installed.
    ModeScope inch(unmdINCH);
    EXPECT_EQ(FeedText(254), "10.0");
    // This is the same 10 mm distance in inches: 10 / 25.4 = 0.3937.
    EXPECT_EQ(StopDistanceText(6000, 500), "0.3937");
    EXPECT_EQ(LengthText(25.4), "1.0000 in");
    EXPECT_EQ(AxisValueText(1, 25.4), "1.0000 in");
    EXPECT_EQ(AxisValueText(6, 25.4), QString::fromUtf8("25.4000 \u00B0"));
}

TEST(Units, BoardReadoutsFollowTheProviderAndTheMode) {
    std::vector<int> offsetAxes;
    std::vector<int> velocityAxes;
    // Offsets are asked by axis number and velocities by zero-based axis index. Numbers above 6
    // make the offset lookup raise the silent abort.
    SetUnitsMonitorProvider({[&](int axisNumber) {
                                 offsetAxes.push_back(axisNumber);
                                 if (axisNumber > 6)
                                     RaiseAbort();
                                 // The extra 0.0004 falls below the shown precision in mm and in
                                 // converted inch values, but it survives in the unconverted
                                 // rotary offset 101.6004.
                                 return axisNumber * 25.4 + 0.0004;
                             },
                             [&](int axisIndex) {
                                 velocityAxes.push_back(axisIndex);
                                 // 254 per axis makes the inch velocities whole: axis 3 reads 762,
                                 // which is 30.0 in inch mode.
                                 return int32_t(254 * (axisIndex + 1));
                             }});
    struct Case {
        TUnitsMode mode;
        int axis;
        const char* offset;
        const char* velocity;
    };
    // clang-format off
    const Case cases[] = {
        {unmdMM, 1, "25.400", "254"},       {unmdMM, 5, "127.000", "1270"},
        {unmdINCH, 1, "1.0000", "10.0"},    {unmdINCH, 3, "3.0000", "30.0"},
        {unmdINCH, 4, "101.6004", "40.0"}, // rotary offsets are not converted; velocities are
        {unmdMM, 0, "0.000", "0"},          {unmdINCH, -2, "0.0000", "0.0"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        ModeScope mode(c.mode);
        offsetAxes.clear();
        velocityAxes.clear();
        EXPECT_EQ(AxisOffsetText(c.axis), QLatin1String(c.offset));
        EXPECT_EQ(AxisVelocityText(c.axis), QLatin1String(c.velocity));
        // Axis numbers of 0 or less never reach the board data.
        EXPECT_EQ(offsetAxes, c.axis > 0 ? std::vector<int>{c.axis} : std::vector<int>{});
        EXPECT_EQ(velocityAxes, c.axis > 0 ? std::vector<int>{c.axis - 1} : std::vector<int>{});
    }
    // The silent abort of the lookup reaches the caller.
    EXPECT_THROW(AxisOffsetText(7), EAbort);
    // Without a provider the read-outs show 0.
    SetUnitsMonitorProvider({});
    // With the lambdas still installed, axis 2 would read 508, because the loop's scopes are gone
    // and the mode is back to millimetres.
    EXPECT_EQ(AxisVelocityText(2), QStringLiteral("0"));
}

TEST(Units, PositionReadoutsFollowTheKindAndTheMode) {
    std::vector<std::string> asked;
    // The three lookups return the program position, the machine position and the target position,
    // each asked by axis number.
    SetUnitsPositionProvider({[&](int axisID) {
                                  asked.push_back("program " + std::to_string(axisID));
                                  return axisID * 25.4 + 0.0004;
                              },
                              [&](int axisID) {
                                  asked.push_back("machine " + std::to_string(axisID));
                                  return axisID * 50.8;
                              },
                              [&](int axisID) {
                                  asked.push_back("target " + std::to_string(axisID));
                                  return -axisID * 2.54;
                              }});
    // Kind 0 reads the program position and kind 1 the machine position. Other kinds, and axis
    // numbers of 0 or less, show zero without asking the provider. In inch mode axis 4 is not
    // converted, and for the target neither is axis 6.
    struct Case {
        TUnitsMode mode;
        int axis;
        int kind; // -1: the target writer
        const char* text;
        const char* asked; // empty: the provider is not asked
    };
    // clang-format off
    const Case cases[] = {
        {unmdMM, 1, 0, "25.400", "program 1"},     {unmdMM, 1, 1, "50.800", "machine 1"},
        {unmdMM, 1, 2, "0.000", ""},               {unmdMM, 2, -3, "0.000", ""},
        {unmdMM, 5, 0, "127.000", "program 5"},    {unmdMM, 0, 1, "0.000", ""},
        {unmdINCH, 1, 0, "1.0000", "program 1"},   {unmdINCH, 3, 1, "6.0000", "machine 3"},
        {unmdINCH, 4, 1, "203.2000", "machine 4"}, // rotary axes are not converted
        {unmdINCH, 4, 0, "101.6004", "program 4"}, {unmdINCH, -1, 0, "0.0000", ""},
        {unmdMM, 2, -1, "-5.080", "target 2"},     {unmdINCH, 2, -1, "-0.2000", "target 2"},
        {unmdINCH, 6, -1, "-15.2400", "target 6"}, {unmdMM, 0, -1, "0.000", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.axis) + " kind " + std::to_string(c.kind));
        ModeScope mode(c.mode);
        asked.clear();
        const QString text = c.kind == -1 ? AxisTargetPositionText(c.axis) : AxisPositionText(c.axis, c.kind);
        EXPECT_EQ(text, QLatin1String(c.text));
        // A case with no expected lookup requires that no lambda ran.
        EXPECT_EQ(asked, *c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    }
    // Without a provider the read-outs show 0.
    SetUnitsPositionProvider({});
    // After the loop no mode scope is left, so the zero uses the three-decimal millimetre format.
    EXPECT_EQ(AxisPositionText(2, 1), QStringLiteral("0.000"));
}
