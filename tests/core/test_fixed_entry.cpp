// Number-to-text helpers of entry fields and the fixed-point entry check, in the C
// locale and again under a comma-decimal locale (the texts must not change).

#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "ZcDialogSeam.h"
#include "ZcLocaleGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Each case goes through both forms, the one that returns a string and the one that fills an out
// argument, and both must give the same text.
void CheckFixedToText() {
    struct TCase {
        int64_t value;
        int decimals;
        bool trim;
        const char* text;
    };
    // Trimming keeps one decimal ("1.0", not "1"), and negative decimals act as zero. The 64-bit
    // extremes convert without overflow: INT64_MIN with 3 decimals splits into -9223372036854775
    // and 808.
    const TCase cases[] = {
        {150, 2, false, "1.50"},
        {150, 2, true, "1.5"},
        {100, 2, true, "1.0"},
        {123456, 3, true, "123.456"},
        {-5, 2, false, "-0.05"},
        {-32768, 2, true, "-327.68"},
        {32767, 2, true, "327.67"},
        {0, 3, true, "0.0"},
        {7, 0, true, "7"},
        {-7, -1, false, "-7"},
        {INT64_MAX, 2, false, "92233720368547758.07"},
        {INT64_MIN, 3, false, "-9223372036854775.808"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FixedToTextDecimals(c.decimals, c.trim, c.value), QString::fromLatin1(c.text));
        QString out;
        FixedToTextDecimals(c.decimals, c.trim, out, c.value);
        EXPECT_EQ(out, QString::fromLatin1(c.text));
    }
}

void CheckFloatToText() {
    struct TCase {
        double value;
        int decimals;
        bool trim;
        const char* text;
    };
    // -2.7 with no decimals gives "-2", so the fraction is cut toward zero. A negative value that
    // cuts to zero loses its sign: -0.5 gives "0" and -0.0001 with 3 decimals gives "0.0".
    const TCase cases[] = {
        {6.0, 4, true, "6.0"},      {6.35, 4, true, "6.35"},
        {6.35, 4, false, "6.3500"}, {1234567.891, 2, false, "1234567.89"},
        {-2.7, 0, false, "-2"},     {2.7, -1, true, "2"},
        {-0.5, 0, false, "0"},      {-0.0001, 3, true, "0.0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToTextDecimals(c.decimals, c.trim, c.value), QString::fromLatin1(c.text));
    }
}

void CheckTrimZeros() {
    struct TCase {
        double value;
        int decimals;
        const char* text;
    };
    // Unlike FloatToTextDecimals with trim, this drops the point when nothing is left after it:
    // 2.0 gives "2", not "2.0".
    const TCase cases[] = {
        {2.5, 3, "2.5"},     {2.0, 3, "2"}, {10.0, 2, "10"},  {100.5, 2, "100.5"},
        {-1.25, 3, "-1.25"}, {2.0, 0, "2"}, {-0.001, 2, "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToTextTrimZeros(c.decimals, c.value), QString::fromLatin1(c.text));
        QString out;
        FloatToTextTrimZeros(c.decimals, out, c.value);
        EXPECT_EQ(out, QString::fromLatin1(c.text));
    }
}

TEST(NumberText, FixedToTextDecimals) {
    CheckFixedToText();
}
TEST(NumberText, FloatToTextDecimals) {
    CheckFloatToText();
}
TEST(NumberText, FloatToTextTrimZeros) {
    CheckTrimZeros();
}

TEST(NumberText, SameTextsUnderACommaLocale) {
    // Under this locale, printing through the C runtime would put a comma in place of the point
    // ("1,50"). All texts must come out exactly as in the C locale.
    ZcCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "the de_DE.UTF-8 locale is missing";
    CheckFixedToText();
    CheckFloatToText();
    CheckTrimZeros();
}

TEST(NumberText, TruncateDecimalText) {
    struct TCase {
        const char* in;
        int n;
        const char* out;
    };
    // The text is cut to n decimals, then trailing zeros are removed down to one digit after the
    // point: "1.000" with n 2 becomes "1.00" and then "1.0". With n 0 only the trimming applies
    // ("1.250" gives "1.25"). Text with no point, or ending in one, is left as it is.
    const TCase cases[] = {
        {"5.00", 0, "5.0"}, {"1.250", 0, "1.25"}, {"1.239", 2, "1.23"}, {"1.299", 1, "1.2"},
        {"42", 2, "42"},    {"1.000", 2, "1.0"},  {"5.", 2, "5."},      {"0.05", 1, "0.0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TruncateDecimalText(QString::fromLatin1(c.in), c.n), QString::fromLatin1(c.out));
    }
}

TEST(NumberText, DecimalTextToFixedDigits) {
    struct TCase {
        const char* in;
        int n;
        const char* out;
    };
    // The point moves n places to the right. Missing digits are padded with zeros and extra ones
    // dropped: "7" with 3 gives "7000", "1.239" with 2 gives "123". The sign stays even when the
    // digits are zero ("-.5" with 0 gives "-0").
    const TCase cases[] = {
        {"1.5", 2, "150"},   {"1.239", 2, "123"}, {"7", 3, "7000"}, {".5", 2, "50"},  {"5.", 2, "500"},
        {"-1.25", 1, "-12"}, {"1.500", 2, "150"}, {"1.5", 0, "1"},  {"-.5", 0, "-0"}, {"12", 0, "12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DecimalTextToFixedDigits(QString::fromLatin1(c.in), c.n), QString::fromLatin1(c.out));
    }
}

TEST(NumberText, TypeLetterBounds) {
    struct TCase {
        const char* letter;
        int32_t min, max;
    };
    // B is 8-bit, W is 16-bit and F runs only from 0 to 1. L and an empty letter both give the
    // full 32-bit range.
    const TCase cases[] = {
        {"B", -128, 127},           {"W", -32768, 32767}, {"F", 0, 1}, {"L", INT32_MIN, INT32_MAX},
        {"", INT32_MIN, INT32_MAX},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.letter);
        EXPECT_EQ(GetTypeLetterMin(QString::fromLatin1(c.letter)), c.min);
        EXPECT_EQ(GetTypeLetterMax(QString::fromLatin1(c.letter)), c.max);
    }
}

// The entry check: what it stores, and which dialog it shows with which texts.
void CheckFixedEntries() {
    enum TOutcome { Stored, OutOfBounds, BadFormat };
    struct TCase {
        const char* text;
        const char* letter;
        const char* minText;
        const char* maxText;
        int decimals;
        TOutcome outcome;
        int32_t value;       // when stored
        const char* details; // of the out-of-bounds dialog
    };
    // Digits beyond the decimals are cut, not rounded ("1.239" stores 123). Bound texts replace
    // the letter's bounds and must be whole numbers, so "1.5" as a bound is a format error. Bounds
    // are inclusive: "1000.0009" with 3 decimals becomes 1000000, equal to the maximum. A number
    // too long for any integer type is a format error, but "2147483648" under L is out of bounds.
    // Bounds in the dialog text are shown with the entry's decimals (-327.68 for W with 2).
    const TCase cases[] = {
        {"1.5", "W", "", "", 2, Stored, 150, ""},
        {"400", "W", "", "", 2, OutOfBounds, 0, "Valid data range is from -327.68 to 327.67."},
        {"1.239", "W", "", "", 2, Stored, 123, ""},
        {"  -3.5 ", "B", "", "", 1, Stored, -35, ""},
        {"1.5", "", "", "", 0, Stored, 1, ""},
        {"-129", "B", "", "", 0, OutOfBounds, 0, "Valid data range is from -128 to 127."},
        {"1", "F", "", "", 0, Stored, 1, ""},
        {"2", "F", "", "", 0, OutOfBounds, 0, "Valid data range is from 0 to 1."},
        {"5", "", "10", "20", 0, OutOfBounds, 0, "Valid data range is from 10 to 20."},
        {"1000.0009", "", "0", "1000000", 3, Stored, 1000000, ""},
        {"2147483648", "L", "", "", 0, OutOfBounds, 0, "Valid data range is from -2147483648 to 2147483647."},
        {"abc", "W", "", "", 2, BadFormat, 0, ""},
        {"5", "W", "1.5", "", 0, BadFormat, 0, ""},
        {"5", "W", "", "x", 0, BadFormat, 0, ""},
        {"1,5", "W", "", "", 2, BadFormat, 0, ""},
        {"1.5e2", "", "", "", 2, BadFormat, 0, ""},  // would otherwise read as 1.5
        {"+-1.5", "W", "", "", 2, BadFormat, 0, ""}, // two signs, not -1.5
        {"-+1.5", "W", "", "", 2, BadFormat, 0, ""},
        {"+1.5", "W", "", "", 2, Stored, 150, ""},
        {"-327.68", "W", "", "", 2, Stored, -32768, ""}, // exactly the lower bound
        {"-327.69", "W", "", "", 2, OutOfBounds, 0, "Valid data range is from -327.68 to 327.67."},
        {"10", "", "10", "20", 0, Stored, 10, ""},
        {"", "W", "", "", 2, BadFormat, 0, ""},
        {"99999999999999999999", "", "", "", 0, BadFormat, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        zctest::TDialogSeam seam;
        // A dialog is expected only for refusals; a stored value must ask for nothing.
        if (c.outcome != Stored)
            seam.Expect(100);
        // 77 is a value that no case stores. Finding it unchanged shows that a refused entry
        // leaves the target alone.
        int32_t value = 77;
        const bool ok =
            ValidateFixedEntry(value, text, QString::fromLatin1(c.letter), QString::fromLatin1(c.minText),
                               QString::fromLatin1(c.maxText), c.decimals);
        const std::vector<TDialogRequest> asked = seam.Asked();
        if (c.outcome == Stored) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(value, c.value);
            EXPECT_TRUE(asked.empty());
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(value, 77) << "changed on failure";
        ASSERT_EQ(asked.size(), 1u);
        const TDialogRequest& d = asked[0];
        EXPECT_EQ(d.Kind, dlgkError);
        EXPECT_EQ(d.Icon, int(tiError));
        EXPECT_EQ(d.Instruction, QStringLiteral("Press OK button to continue"));
        if (c.outcome == OutOfBounds) {
            EXPECT_EQ(d.Title, QStringLiteral("Entered value out of bounds"));
            // The text is echoed exactly as typed, blanks and all, not trimmed or reformatted.
            EXPECT_EQ(d.Content, QStringLiteral("The entered value ' %1 ' is out of bounds !").arg(text));
            EXPECT_EQ(d.Details, QString::fromLatin1(c.details));
        } else {
            EXPECT_EQ(d.Title, QStringLiteral("Invalid data format"));
            EXPECT_EQ(d.Content,
                      QStringLiteral("The entered value ' %1 ' is not in a valid data format !").arg(text));
            EXPECT_TRUE(d.Details.isEmpty());
        }
    }
}

TEST(FixedEntry, StoresOrRefusesWithTheRightDialog) {
    CheckFixedEntries();
}

TEST(FixedEntry, SameUnderACommaLocale) {
    ZcCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "the de_DE.UTF-8 locale is missing";
    CheckFixedEntries();
}

// "%s" and "%1" in the typed text must appear literally. The entry must not pass through any
// further printf-style or arg substitution once it has been placed in the message.
TEST(FixedEntry, TextWithPercentSignsIsShownAsTyped) {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Invalid data format"));
    int32_t value = 0;
    EXPECT_FALSE(
        ValidateFixedEntry(value, QStringLiteral("%s %1"), QStringLiteral("W"), QString(), QString(), 2));
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked()[0].Content,
              QStringLiteral("The entered value ' %s %1 ' is not in a valid data format !"));
}

TEST(FixedEntry, NeverRaisesEvenWhenTheDialogFails) {
    // The answerer raises on any dialog, and the answerer it replaces is kept so it can be put
    // back.
    TDialogAnswerer previous = SetDialogAnswerer([](const TDialogRequest&) -> int { RaiseAbort(); });
    int32_t value = 5;
    bool ok = true;
    EXPECT_NO_THROW(
        ok = ValidateFixedEntry(value, QStringLiteral("abc"), QStringLiteral("W"), QString(), QString(), 2));
    // Restored before the checks, so a failed expectation does not leave the raising answerer in
    // place for later tests.
    SetDialogAnswerer(previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, 5);
}

} // namespace
