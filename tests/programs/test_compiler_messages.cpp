// The operator's text of every compile error code.
#include "cnccore_errors.h"
#include "FakeCoreLibrary.h"
#include "osCompilerMessages.h"
#include <gtest/gtest.h>

namespace {

TEST(CompilerMessages, TextsAndPlaces) {
    TFakeCoreLibrary fake;
    const char* const kNoErrors =
        "no errors, but if you see this message you can contact the cnc board supplier to report it";
    const char* const kUnknown =
        "unknown error. If you see this message please contact the cnc board supplier";
    // Each row sets the fake library's canonical-layer code and user text, formats one message and
    // compares it whole. A file with a nonzero file line adds its base name, without folder or
    // extension, for either kind of slash. Some codes, such as 503, 215 and 531, carry no place
    // even when a line is given. Codes 2 and -1 give the no-errors text, and -1 is padded as
    // E-0001.
    const struct {
        int32_t line, code, fileLine;
        const char* file;
        int32_t canonLayer;
        const char* userText; // null: the library has none
        QString expected;
    } cases[] = {
        {12, 4, 0, "", 0, nullptr, "[E0004] in line 12 - a file is already open"},
        {12, 4, 7, "C:\\macros\\probe.ngc", 0, nullptr,
         "[E0004] in line 12 (probe, line 7) - a file is already open"},
        {12, 4, 7, "/macros/probe.ngc", 0, nullptr,
         "[E0004] in line 12 (probe, line 7) - a file is already open"},
        // The list's trailing second copy of 4 to 8 does not replace the first.
        {1, 8, 0, "", 0, nullptr, "[E0008] in line 1 - argument to acos out of range"},
        {3, 503, 0, "", 0, nullptr, "[E0503] generic"},
        {3, 2, 0, "", 0, nullptr, QStringLiteral("[E0002] ") + kNoErrors},
        {3, -1, 0, "", 0, nullptr, QStringLiteral("[E-0001] ") + kNoErrors},
        {5, 1000, 0, "", 136, nullptr,
         "[E1000] in line 5 - the current position when restarting is too far away from the position "
         "expected "
         "by the program"},
        {5, 1000, 0, "", 200, nullptr, "[E1000] in line 5 - canon layer error code: 200"},
        {0, 402, 0, "", 0, nullptr, QStringLiteral("[E0402] ") + kUnknown},
        {9, 65, 0, "", 0, nullptr, QStringLiteral("[E0065] ") + kUnknown},
        {9, 215, 0, "", 0, nullptr, "[E0215] cannot open log file"},
        {9, 345, 0, "", 0,
         "Spindle h\xe9"
         "at",
         QString::fromUtf8("[E0345] in line 9 - Spindle h\u00e9at")},
        {9, 345, 0, "", 0, nullptr, "[E0345] in line 9 - generic user error with m109 q-1"},
        {0, 531, 0, "", 0, nullptr, "[E0531] error in compiling process: "},
        {2, 645, 0, "", 0, nullptr, "[E0645] in line 2 - parameters axis Z"},
        {2, 623, 0, "", 0, nullptr,
         "[E0623] in line 2 - axis %s trespassed the maximum acceleration threshold  (You must reduce F "
         "value)"},
        {2, 406, 0, "", 0, nullptr, "[E0406] macro file ' %s ' not found"},
        {4, 1001, 0, "", 0, nullptr, "[E1001] in line 4 - error initializing Canon CNC abstraction layer"},
    };
    for (const auto& c : cases) {
        // A canonical-layer code is read only for code 1000: 136 has its own text, while 200 falls
        // back to "canon layer error code: 200".
        fake.CanonLayerCode = c.canonLayer;
        // Result 1 makes the fake report no user text, so code 345 falls back to its generic text.
        // Result 0 with a Latin-1 text shows that text decoded, with byte e9 becoming é.
        fake.UserTextResult = c.userText ? 0 : 1;
        fake.UserText = c.userText ? QByteArray(c.userText) : QByteArray();
        QString text;
        FormatCompilerMessage(c.line, c.code, c.fileLine, text, QString::fromLatin1(c.file));
        // Streaming the code names the failing row, since the rows carry no other label.
        EXPECT_EQ(text, c.expected) << c.code;
    }
}

TEST(CompilerMessages, AtLineHasNoFile) {
    TFakeCoreLibrary fake;
    QString text;
    FormatCompilerMessageAtLine(40, 621, text);
    EXPECT_EQ(text,
              QStringLiteral("[E0621] in line 40 - axis %s feed movements extends out of machine bounds"));
    FormatCompilerMessageAtLine(0, 610, text);
    EXPECT_EQ(text, QStringLiteral("[E0610] found invalid axes settings during tool path analysis"));
}

// Every code the compiler can raise is named in the shared header; each has
// its own text with the place, never the unknown-error text.
TEST(CompilerMessages, EveryCompilerCodeHasItsText) {
    TFakeCoreLibrary fake;
    // With no user text from the fake, the user-error code falls back to its generic text.
    fake.UserTextResult = 1;
    const struct {
        int32_t code;
        const char* text;
    } codes[] = {
#define ZC_TEST_ROW(name, code, text) {code, text},
        ZC_COMPILE_ERRORS(ZC_TEST_ROW)
#undef ZC_TEST_ROW
    };
    // The rows come from the ZC_COMPILE_ERRORS list, so each code added to that list is checked
    // here without editing this file.
    for (const auto& c : codes) {
        // Any canonical-layer code would do; this one fixes which text ZC_ERR_CANONICAL_LAYER must
        // show.
        fake.CanonLayerCode = ZC_CANON_NUMBER_RANGE;
        const QString text = CompilerMessageText(3, c.code);
        const QString prefix = QStringLiteral("[E%1] in line 3 - ").arg(c.code, 4, 10, QLatin1Char('0'));
        // ASSERT ends the test at the first code lacking the prefix, so the exact checks below
        // never run on a malformed text.
        ASSERT_TRUE(text.startsWith(prefix)) << c.code << " " << text.toStdString();
        if (c.code == ZC_ERR_USER_ERROR)
            EXPECT_EQ(text, prefix + QStringLiteral("generic user error with m109 q-1"));
        else if (c.code == ZC_ERR_CANONICAL_LAYER)
            EXPECT_EQ(text, prefix + QLatin1String(ZcCanonErrorText(ZC_CANON_NUMBER_RANGE)));
        else
            EXPECT_EQ(text, prefix + QLatin1String(c.text)) << c.code;
    }
}

TEST(CompilerMessages, EveryCanonicalLayerCodeHasItsText) {
    TFakeCoreLibrary fake;
    const struct {
        int32_t code;
        const char* text;
    } codes[] = {
#define ZC_TEST_ROW(name, code, text) {code, text},
        ZC_CANON_ERRORS(ZC_TEST_ROW)
#undef ZC_TEST_ROW
    };
    for (const auto& c : codes) {
        fake.CanonLayerCode = c.code;
        EXPECT_EQ(CompilerMessageText(8, ZC_ERR_CANONICAL_LAYER),
                  QStringLiteral("[E1000] in line 8 - ") + QLatin1String(c.text))
            << c.code;
    }
    // Code 0 has no text of its own, so the message falls back to the number.
    fake.CanonLayerCode = 0;
    EXPECT_EQ(CompilerMessageText(8, ZC_ERR_CANONICAL_LAYER),
              QStringLiteral("[E1000] in line 8 - canon layer error code: 0"));
}

} // namespace
