// The symbol table, references and value conversions (no board needed).

#include "osKavroSymbolsManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
// This is the field separator the loader splits on.
const QString Sep(QChar(0x1D));

// A separator follows each field, plus one more: {"a","b"} gives a, Sep, b, Sep, Sep. The empty
// field at the end closes the table.
QString Table(std::initializer_list<const char*> fields) {
    QString s;
    for (const char* f : fields)
        s += QString::fromLatin1(f) + Sep;
    return s + Sep;
}
} // namespace

TEST(SymbolReference, ParsesBaseAndIndexes) {
    struct Case {
        const char* text;
        int code;
        const char* base;
        const char* first;
        const char* second;
    };
    // Text after a single index is ignored, but text after two indexes fails with 112. A blank
    // reference gives 111, and spaces around the name and inside the brackets are dropped.
    const Case cases[] = {
        {"INTFMON.MonitorO[1, 49]", 0, "INTFMON.MonitorO", "1", "49"},
        {"  INTFMON.MonitorO [ 1 ,  49 ] ", 0, "INTFMON.MonitorO", "1", "49"},
        {"INTFMON.MonitorO", 0, "INTFMON.MonitorO", "", ""},
        {"INTFMON.MonitorO[3]xyz", 0, "INTFMON.MonitorO", "3", ""},
        {"INTFMON.MonitorO[3, 4]xyz", 112, "", "", ""},
        {"INTFMON.MonitorO[3", 112, "", "", ""},
        {"INTFMON.MonitorO[]", 112, "", "", ""},
        {"[1, 2]", 112, "", "", ""},
        {"   ", 111, "", "", ""},
    };
    TKavroSymbolsManager table;
    for (const Case& c : cases) {
        TJzwReferenceSymbols r;
        // Seeding Base shows that a failed parse leaves the output unchanged.
        r.Base = QStringLiteral("untouched");
        EXPECT_EQ(table.ExtractSymbolsFromReference(QString::fromLatin1(c.text), r), c.code) << c.text;
        if (c.code == 0) {
            EXPECT_EQ(r.Base, QString::fromLatin1(c.base)) << c.text;
            EXPECT_EQ(r.First, QString::fromLatin1(c.first)) << c.text;
            EXPECT_EQ(r.Second, QString::fromLatin1(c.second)) << c.text;
        } else {
            EXPECT_EQ(r.Base, QStringLiteral("untouched")) << c.text;
        }
    }
}

TEST(SymbolTable, ReadsRecordsSkipsBadOnesAndLaterNamesWin) {
    TKavroSymbolsManager table;
    // Records that do not parse are skipped without failing the load. A "$" line opens a section
    // for the records after it: TMR.One, after "$05", comes back as a read-only timer. The record
    // after "$07" is not loaded at all.
    ASSERT_TRUE(
        table.LoadFromString(Table({"$01", "000F004000C4INTFMON.MonitorO", "000C0050BAD.Twelve",
                                    "00280050BAD.Forty", "000600440002SYS.Flag", "00090048SYS.Long",
                                    "00090060SYS.Long", "$05", "TMR.One", "$07", "0009004CSKIPPED.Other"})));
    EXPECT_TRUE(table.HasSymbols());
    TJzwSymbolInfo info;
    ASSERT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("INTFMON.MonitorO"), info), 0);
    EXPECT_EQ(info.DataType, symtp_Long);
    EXPECT_EQ(info.DataGroup, symgr_ArrSys);
    EXPECT_EQ(info.DataAddress, 0x40u);
    EXPECT_EQ(info.DataItems, 196u);
    EXPECT_EQ(info.HexType, QStringLiteral("000F"));
    EXPECT_EQ(info.HexTypeMultiple, QStringLiteral("0063"));
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("BAD.Twelve"), info), 114);
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("BAD.Forty"), info), 114);
    ASSERT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("SYS.Flag"), info), 0);
    EXPECT_EQ(info.HexMask, QStringLiteral("0002"));
    EXPECT_EQ(info.DataType, symtp_Flag);
    ASSERT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("SYS.Long"), info), 0);
    // For a duplicated name, the later record replaces the earlier one.
    EXPECT_EQ(info.HexAddress, QStringLiteral("0060")); // the later record
    ASSERT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("TMR.One"), info), 0);
    EXPECT_EQ(info.DataGroup, symgr_Timer);
    EXPECT_EQ(info.DataAccess, symac_Read);
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("SKIPPED.Other"), info), 114);
    // A name with blanks around it is not a name; literals need no table.
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral(" SYS.Long "), info), 114);
    // A numeric literal is trimmed and typed without any table lookup: an integer becomes a Long
    // constant, and "1.5" becomes a Single.
    ASSERT_EQ(table.ExtractInfoFromSymbol(QStringLiteral(" 12 "), info), 0);
    EXPECT_EQ(info.DataGroup, symgr_Const);
    EXPECT_EQ(info.DataType, symtp_Long);
    ASSERT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("1.5"), info), 0);
    EXPECT_EQ(info.DataType, symtp_Single);
    // An empty name gives 111, the same code as a blank reference.
    EXPECT_EQ(table.ExtractInfoFromSymbol(QString(), info), 111);
}

TEST(SymbolTable, LineBreaksActAsSeparatorsAndAnEmptyFieldEnds) {
    TKavroSymbolsManager table;
    // Both \r\n and \n split fields like Sep. The two separators in a row form an empty field,
    // which ends the table, so A.After is never loaded.
    ASSERT_TRUE(table.LoadFromString(QStringLiteral("$01\r\n00090048A.One\n00090050A.Two") + Sep + Sep +
                                     QStringLiteral("00090054A.After")));
    TJzwSymbolInfo info;
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("A.One"), info), 0);
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("A.Two"), info), 0);
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("A.After"), info), 114);
    // The upload answer form: "ua" and hexadecimal; a bad digit fails the whole load.
    QString hex = QStringLiteral("ua");
    // Each byte of the table becomes two uppercase hex digits after the "ua" prefix.
    for (char c : Table({"$01", "00090048B.One"}).toLatin1())
        hex += QString::asprintf("%02X", unsigned(uint8_t(c)));
    ASSERT_TRUE(table.LoadFromString(hex));
    EXPECT_EQ(table.ExtractInfoFromSymbol(QStringLiteral("B.One"), info), 0);
    // G is not a hex digit, so the load fails. It also empties the table, and B.One from the
    // previous load is gone.
    EXPECT_FALSE(table.LoadFromString(QStringLiteral("ua24G1")));
    EXPECT_FALSE(table.HasSymbols());
}

TEST(JzwVariant, ConversionsFollowTheRules) {
    TJzwVariant d;
    d.HasData = true;
    d.SymbolType = symtp_Double;
    d.D = -1.7;
    int32_t i = 0;
    int8_t b = 0;
    bool f = false;
    ASSERT_TRUE(d.Normalized(i));
    // Double to integer truncates toward zero: -1.7 gives -1. Any nonzero value makes a true flag.
    EXPECT_EQ(i, -1);
    ASSERT_TRUE(d.Normalized(b));
    EXPECT_EQ(b, -1);
    ASSERT_TRUE(d.Normalized(f));
    EXPECT_TRUE(f);

    TJzwVariant l;
    l.HasData = true;
    l.SymbolType = symtp_Long;
    l.L = 0x12345;
    int16_t w = 0;
    ASSERT_TRUE(l.Normalized(w));
    // Narrowing keeps the low 16 bits: 0x12345 becomes 0x2345.
    EXPECT_EQ(w, 0x2345);

    TJzwVariant a;
    a.HasData = true;
    a.SymbolType = symtp_Double;
    a.SymbolGroup = symgr_ArrSys;
    a.A_D = {1.9, -2.5, 300.0};
    JZW_BYTE_DynArray bytes;
    ASSERT_TRUE(a.Normalized(bytes));
    // Each element is truncated and then narrowed: 1.9 gives 1, -2.5 gives -2, and 300 keeps its
    // low byte, 44.
    EXPECT_EQ(bytes, (JZW_BYTE_DynArray{1, -2, int8_t(300 & 0xFF)}));

    TJzwVariant empty;
    // A default variant has no data, so every conversion fails.
    EXPECT_FALSE(empty.Normalized(i));
    TJzwVariant flag = l;
    flag.SymbolType = symtp_Flag;
    EXPECT_FALSE(flag.Normalized(bytes)); // no flag arrays
}

TEST(HexText, FloatPatternsAndWrongLengthsGiveNotANumber) {
    EXPECT_EQ(SingleToHex(1.0f), QStringLiteral("3F800000"));
    EXPECT_EQ(DoubleToHex(-2.0), QStringLiteral("C000000000000000"));
    EXPECT_EQ(HexToSingle(QStringLiteral("3F800000")), 1.0f);
    EXPECT_EQ(HexToDouble(QStringLiteral("C000000000000000")), -2.0);
    const float bad = HexToSingle(QStringLiteral("3F8000"));
    // The bit patterns are compared because NaN never compares equal, even to itself.
    uint32_t bits;
    std::memcpy(&bits, &bad, 4);
    EXPECT_EQ(bits, 0xFFC00000u);
    const double badD = HexToDouble(QStringLiteral("C0000000"));
    uint64_t dbits;
    std::memcpy(&dbits, &badD, 8);
    EXPECT_EQ(dbits, 0xFFF8000000000000ull);
    EXPECT_EQ(BoolToHex(true), QStringLiteral("31"));
    // WordToHex pads to four uppercase digits: 0xABC becomes "0ABC".
    EXPECT_EQ(WordToHex(0xABC), QStringLiteral("0ABC"));
}
