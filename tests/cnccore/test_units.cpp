// Internal units: the parameter catalogue, the canonical reader, the files.

#include "cnccore_canon.h"
#include "cnccore_params.h"
#include "CncTestUtil.h"
#include "Compiler.h"
#include "Interp.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

using namespace cnctest;

namespace {

// Each number must be found with exactly these units, flags and default; defaults are compared
// with plain equality, so 91.1 or 0.02 must be stored exactly as the literal.
TEST(Catalogue, UnitKindsFlagsAndDefaults) {
    struct Case {
        int id;
        zcparams::Units units;
        bool mandatory, readOnly;
        double def;
    };
    const Case cases[] = {
        {5001, zcparams::Space, true, false, 0},   {5004, zcparams::Angle, true, false, 0},
        {5104, zcparams::Dummy, true, true, 91.1}, {5109, zcparams::Dummy, false, true, 0},
        {5130, zcparams::Speed, true, true, 300},  {5140, zcparams::Space, true, true, 0.02},
        {5220, zcparams::Dummy, true, true, 1},    {5386, zcparams::Angle, true, false, 0},
        {5404, zcparams::Space, false, true, 0},   {5405, zcparams::Angle, false, true, 0},
        {5501, zcparams::Dummy, true, true, 1},    {5804, zcparams::Dummy, false, true, 0},
    };
    for (const auto& c : cases) {
        zcparams::Info info{};
        ASSERT_TRUE(zcparams::Find(c.id, info)) << c.id;
        EXPECT_EQ(info.units, c.units) << c.id;
        EXPECT_EQ(info.mandatory, c.mandatory) << c.id;
        EXPECT_EQ(info.readOnly, c.readOnly) << c.id;
        EXPECT_EQ(info.defaultValue, c.def) << c.id;
    }
    // 5120 is kept out of the table above because its default is NaN, which never equals itself,
    // so only isnan can check it.
    zcparams::Info info{};
    ASSERT_TRUE(zcparams::Find(5120, info));
    EXPECT_TRUE(std::isnan(info.defaultValue));
    // Numbers the catalogue lacks make Find return false, several of them right beside numbers it
    // holds (5000 by 5001, 5118 by 5120, 5805 by 5804).
    for (int id : {4000, 5000, 5007, 5118, 5227, 5805, 100})
        EXPECT_FALSE(zcparams::Find(id, info)) << id;
    // Two fixed results of CoordSystemIndex; the second, 5386, is also a catalogue entry above,
    // found as an Angle.
    EXPECT_EQ(zcparams::CoordSystemIndex(2, 3), 5243);
    EXPECT_EQ(zcparams::CoordSystemIndex(9, 6), 5386);
    // 99, 500 and 8000 are refused and 7999 taken, so 8000 lies past the top of the range; a par
    // entry with a refused number is not kept (99 in c.par below).
    EXPECT_FALSE(zcparams::IsValidNumber(99));
    EXPECT_FALSE(zcparams::IsValidNumber(500));
    EXPECT_TRUE(zcparams::IsValidNumber(7999));
    EXPECT_FALSE(zcparams::IsValidNumber(8000));
}

TEST(CanonReader, RefusesCommandsThatCrossABlockOrOverrun) {
    using namespace zccanon;
    // in 16-word blocks: two feeds (4 words each), then a rapid (9) at word 8 crosses
    std::vector<int32_t> w(32, 0);
    w[0] = w[4] = static_cast<int32_t>(MakeHeader(Feed, 4));
    w[8] = static_cast<int32_t>(MakeHeader(Rapid, 9));
    // The third argument is the block size in words: the feeds fill words 0 to 7, and the rapid at
    // word 8 would end at word 17, past the boundary at 16.
    Reader a(w.data(), w.size(), 16);
    Command c;
    EXPECT_TRUE(a.Next(c));
    EXPECT_TRUE(a.Next(c));
    EXPECT_FALSE(a.Next(c));
    // Malformed is what tells a refused command apart from a plain end of the buffer.
    EXPECT_TRUE(a.Malformed());
    // a word count smaller than the header
    std::vector<int32_t> v = {static_cast<int32_t>(MakeHeader(Feed, 2)), 1, 0};
    // A feed's fixed part is header, id and line, three words (f[94..96] below), so a count of 2
    // cannot hold it.
    Reader b(v.data(), v.size());
    EXPECT_FALSE(b.Next(c));
    EXPECT_TRUE(b.Malformed());
    // a command cut off by the end of the buffer
    std::vector<int32_t> u = {static_cast<int32_t>(MakeHeader(Feed, 4)), 1, 0};
    Reader d(u.data(), u.size());
    EXPECT_FALSE(d.Next(c));
    EXPECT_TRUE(d.Malformed());
    // filler skips to the next block
    std::vector<int32_t> f(98, 0);
    f[94] = static_cast<int32_t>(MakeHeader(Feed, 4));
    f[95] = 7;
    f[96] = 3;
    f[97] = 1000;
    // Here the reader uses its default block size; the zero words ahead of word 94 are passed over
    // as filler, not read as commands.
    Reader e(f.data(), f.size());
    ASSERT_TRUE(e.Next(c));
    EXPECT_EQ(c.code, Feed);
    EXPECT_EQ(c.id, 7);
    EXPECT_EQ(c.line, 3);
    ASSERT_EQ(c.argc, 1);
    EXPECT_EQ(c.args[0], 1000);
    // Running out of words at a command boundary is a clean end: Next is false but Malformed stays
    // false, unlike the three cases above.
    EXPECT_FALSE(e.Next(c));
    EXPECT_FALSE(e.Malformed());
    // the counts the operator program relies on
    EXPECT_EQ(ArgCount(ToolChange), 2);
    EXPECT_EQ(ArgCount(ToolSet), 2);
    EXPECT_EQ(ArgCount(Origin), 7);
    EXPECT_EQ(ArgCount(Feed), 1);
    EXPECT_EQ(ArgCount(ToolOffset), 3);
    EXPECT_EQ(ArgCount(ToolOffsetMode), 10);
    EXPECT_EQ(ArgCount(ToolSelect), 1);
    EXPECT_EQ(ArgCount(99), -1);
    EXPECT_TRUE(IsUnacknowledged(Rapid));
    EXPECT_TRUE(IsUnacknowledged(31));
    EXPECT_FALSE(IsUnacknowledged(Origin));
    EXPECT_FALSE(IsUnacknowledged(4));
}

TEST(ExchangeUnits, ToolFileWithoutEmptyLineHasNoRowsAndBadRowsFail) {
    // a.tol has its row right after the header with no empty line between; loading succeeds but
    // yields no rows.
    const std::string dir = FreshDir();
    WriteFile(dir + "/a.tol", std::string(kToolHeader) + "\r\n" + ToolRowText(1, 1, 1, 6, 0, 0, 50));
    zccore::ToolTable t;
    ASSERT_TRUE(zccore::LoadToolFile(dir + "/a.tol", t));
    EXPECT_TRUE(t.rows.empty());
    // b.tol has the empty line, but its row has nine tab-separated fields, and loading fails.
    WriteFile(dir + "/b.tol",
              std::string(kToolHeader) + "\r\n\r\n1\t\t1\t\t1\t\t6.0\t\t0\t\t0\t\t0\t\t0\t\t0\r\n");
    EXPECT_FALSE(zccore::LoadToolFile(dir + "/b.tol", t)) << "nine fields";
    // c.par mixes a space and a tab as separators and has an empty line; both valid entries load,
    // while 99 does not get flag bit 1.
    WriteFile(dir + "/c.par", "5001 1.5\r\n\r\n4100\t-2\r\n99 4\r\n");
    zccore::ParamTable p;
    ASSERT_TRUE(zccore::LoadParamFile(dir + "/c.par", p));
    EXPECT_EQ(p.value[5001], 1.5);
    EXPECT_EQ(p.value[4100], -2);
    EXPECT_EQ(p.flags[99] & 1, 0) << "invalid numbers are not kept";
    // Saving lists entries by ascending number with six decimals and CRLF endings and leaves out
    // 99: 4100 now comes before 5001.
    ASSERT_TRUE(zccore::SaveParamFile(dir + "/c.par.new", p));
    EXPECT_EQ(ReadFile(dir + "/c.par.new"), "4100 -2.000000\r\n5001 1.500000\r\n");
}

} // namespace

namespace {

// Programs larger than the read window: long lines and jumps back across it.
TEST(LargeFiles, LongLinesAndLoopsAcrossTheReadWindow) {
    CompileSetup s;
    s.program =
        "#1 = 0\nWHILE [#1 LT 2] DO1\n#1 = #1 + 1\n(" + std::string(1500000, 'x') + ")\nG0 X#1\nEND1\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 5 RAPID X1 Y0 Z0\n4 5 RAPID X2 Y0 Z0\n5 6 END 0\n");
}

TEST(LargeFiles, SubprogramFarBehindTheCall) {
    CompileSetup s;
    s.program = "G65 P7\r\nM2\r\n";
    for (int i = 0; i < 100000; ++i)
        s.program += "(filler line of some length to pass the window)\r\n";
    s.program += "O7\r\nG0 X7\r\nM99\r\n";
    CompileRun r = Compile(s);
    ASSERT_EQ(r.result, 0) << r.errorCode;
    EXPECT_EQ(r.listing, std::string(kStart) + "3 100004 RAPID X7 Y0 Z0\n4 2 END 2\n");
}

} // namespace

namespace {

TEST(BufferBudget, OneGibibyteOrAQuarterOfTheMemory) {
    // Buffer words are 32-bit here, so gib / 4 words is one GiB; the cases give the smaller of one
    // GiB and a quarter of memory, the two meeting at 4 GiB.
    const uint64_t gib = uint64_t(1) << 30;
    const struct {
        uint64_t physical;
        size_t words;
    } cases[] = {
        {64 * gib, gib / 4}, // a large machine: the fixed budget
        {4 * gib, gib / 4},  // exactly the quarter
        {2 * gib, gib / 8},  // a small one: a quarter of its memory
        {512 << 20, (128 << 20) / 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zccore::BufferBudgetWords(c.physical), c.words) << c.physical;
    const size_t here = zccore::BufferBudgetWords(0);
    EXPECT_GT(here, 0u);
    EXPECT_LE(here, gib / 4);
}

// A program that never ends fails at its budget with out of memory, at the
// line that overran it, instead of taking the machine's memory.
TEST(BufferBudget, EndlessProgramFailsAtTheBudget) {
    const std::string dir = FreshDir();
    WriteFile(dir + "/board.par", "");
    WriteFile(dir + "/board.tol", DefaultTools());
    WriteFile(dir + "/board.ngc", "WHILE [1] DO1\nG0 X1\nG0 X2\nEND1\n");
    zccore::Compiler c;
    // The threshold is set to 0 so that, as the checks expect, the endless WHILE ends at the
    // budget with error 339.
    ASSERT_EQ(c.options().Set("infinite_loop_threshold", 7, "0"), 0);
    ASSERT_EQ(c.Init((dir + "/board.par").c_str(), (dir + "/board.tol").c_str(), "", "", "", 7), 0);
    c.SetBufferBudget(100000);
    EXPECT_EQ(c.CompileFromFile((dir + "/board.ngc").c_str(), false, 0), 1);
    EXPECT_EQ(c.error().code, 339);
    // Both lines of the loop body emit a rapid, so either can be the one that passes the budget.
    EXPECT_TRUE(c.error().line == 2 || c.error().line == 3) << c.error().line;
    // The buffer may pass the budget by at most 100 words and must exceed 90000, so the compile
    // stopped at the budget and not early.
    EXPECT_LE(c.buffer().size(), 100000u + 100u);
    EXPECT_GT(c.buffer().size(), 90000u);
}

} // namespace

namespace {

// A word's number as the reader takes it: its value's bits and where the reading stopped,
// or the error it raised (the cursor then back at the sign).
struct WordRead {
    uint64_t bits = 0;
    size_t end = 0;
    bool error = false;
    bool operator==(const WordRead&) const = default;
};

// Points a LineReader at the text and reads one number; the double's bits are kept so -0 and 0, or
// a rounding off by one step, compare unequal.
WordRead ReadWord(const std::string& text) {
    zccore::LineReader r;
    r.p = text.data();
    r.lineEnd = text.data() + text.size();
    WordRead out;
    try {
        out.bits = std::bit_cast<uint64_t>(r.Number());
    } catch (const zccore::CompileError& e) {
        EXPECT_EQ(e.code, ZC_ERR_NO_DIGITS_FOR_REAL) << text;
        out.error = true;
    }
    // The end is taken after an error too, so the reader must put its cursor back at the start to
    // match ConvertWhole's end of 0.
    out.end = static_cast<size_t>(r.p - text.data());
    return out;
}

// The full conversion of the same text: a sign, then a fixed-format number.
WordRead ConvertWhole(const std::string& text) {
    // The sign is stripped and applied by hand because from_chars takes no leading plus; negating
    // afterwards keeps "-0" as negative zero.
    const char* p = text.data();
    const char* end = p + text.size();
    const bool neg = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    double v = 0;
    // Fixed format stops before an exponent, so "1e5" reads as 1 with end 1, and "1.5X2" as 1.5
    // with end 3.
    const auto r = std::from_chars(p, end, v, std::chars_format::fixed);
    // No digits, as in ".", "-" or "", is an error at offset 0, the form ReadWord gives once its
    // cursor is back at the sign.
    if (r.ec != std::errc() || r.ptr == p)
        return {0, 0, true};
    return {std::bit_cast<uint64_t>(neg ? -v : v), static_cast<size_t>(r.ptr - text.data()), false};
}

TEST(WordNumbers, ReadAsTheFullConversionReadsThem) {
    const std::vector<std::string> texts = {"0",
                                            "-0",
                                            "1",
                                            "-1",
                                            "+2.5",
                                            "0.1",
                                            "0.3",
                                            "2.675",
                                            "99.999",
                                            "1.",
                                            ".5",
                                            "-.5",
                                            "007.250",
                                            "123456789012345",
                                            "1234567890123456",
                                            "99999999999999999999",
                                            "0.000000000000001",
                                            "0.0000000000000001",
                                            "3.14159265358979",
                                            "3.141592653589793",
                                            "1e5",
                                            "1.5X2",
                                            "1.2.3",
                                            "12 ",
                                            "inf",
                                            "nan",
                                            ".",
                                            "-",
                                            "+",
                                            "X1",
                                            "",
                                            "-.",
                                            "4503599627370497",
                                            "9007199254740993.5"};
    for (const std::string& t : texts)
        EXPECT_EQ(ReadWord(t), ConvertWhole(t)) << '"' << t << '"';
    // Coordinates as programs write them: any digits around the point, up to 19 of them.
    std::mt19937_64 rng(44);
    // With the fixed seed, the same 200000 texts on each run: 1 to 19 digits, point from -1 (none)
    // through 0 (leading) to count (trailing), a third negative.
    for (int i = 0; i < 200000; ++i) {
        const int count = 1 + static_cast<int>(rng() % 19);
        const int point = static_cast<int>(rng() % static_cast<uint64_t>(count + 2)) - 1;
        std::string t = rng() % 3 == 0 ? "-" : "";
        for (int k = 0; k < count; ++k) {
            if (k == point)
                t += '.';
            t += static_cast<char>('0' + rng() % 10);
        }
        if (point == count)
            t += '.';
        // ASSERT stops at the first mismatch, so a broken reader reports one text instead of
        // thousands.
        ASSERT_EQ(ReadWord(t), ConvertWhole(t)) << '"' << t << '"';
    }
}

} // namespace
