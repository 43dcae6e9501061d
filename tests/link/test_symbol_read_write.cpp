// Typed symbol reads and writes through the connection object and the command layer.

#include "LinkTestSupport.h"

#include <cmath>

// Each test gets every scalar type once, plus byte, word, single and double arrays, on the
// emulated board before it connects. Any failed registration aborts SetUp, so no test runs against
// a half-built board.
class CommandTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        using boardsim::SymType;
        ASSERT_TRUE(board().AddSymbol("TEST.Flag", SymType::Flag));
        ASSERT_TRUE(board().AddSymbol("TEST.Byte", SymType::Byte));
        ASSERT_TRUE(board().AddSymbol("TEST.Word", SymType::Word));
        ASSERT_TRUE(board().AddSymbol("TEST.Long", SymType::Long));
        ASSERT_TRUE(board().AddSymbol("TEST.Single", SymType::Single));
        ASSERT_TRUE(board().AddSymbol("TEST.Double", SymType::Double));
        // The third argument is the element count. Indices are 1-based, as the range test shows:
        // index 0 fails with 113. TEST.Bytes therefore holds elements 1 to 10.
        ASSERT_TRUE(board().AddSymbol("TEST.Bytes", SymType::Byte, 10));
        ASSERT_TRUE(board().AddSymbol("TEST.Words", SymType::Word, 10));
        ASSERT_TRUE(board().AddSymbol("TEST.Singles", SymType::Single, 10));
        ASSERT_TRUE(board().AddSymbol("TEST.Doubles", SymType::Double, 100));
        // Connecting comes last, once every symbol above is on the board.
        target = ConnectedTarget();
    }
    // Each test drives the connection through this object; the board itself is reached only
    // through board().
    std::unique_ptr<TTargetKavro> target;
};

TEST_F(CommandTest, EveryScalarTypeRoundTrips) {
    const QString flag = QStringLiteral("TEST.Flag"), byte = QStringLiteral("TEST.Byte"),
                  word = QStringLiteral("TEST.Word"), lng = QStringLiteral("TEST.Long"),
                  sgl = QStringLiteral("TEST.Single"), dbl = QStringLiteral("TEST.Double");
    // Each write names its symbol in a one-entry list for the jsyt_Simple shape; 0 means success.
    ASSERT_EQ(target->SetValue(jsyt_Simple, true, {flag}), 0);
    ASSERT_EQ(target->SetValue(jsyt_Simple, int8_t(-5), {byte}), 0);
    ASSERT_EQ(target->SetValue(jsyt_Simple, int16_t(-30000), {word}), 0);
    ASSERT_EQ(target->SetValue(jsyt_Simple, int32_t(-2000000000), {lng}), 0);
    ASSERT_EQ(target->SetValue(jsyt_Simple, 1.25f, {sgl}), 0);
    ASSERT_EQ(target->SetValue(jsyt_Simple, -1234.5678, {dbl}), 0);
    // Checking the board's stored value, not only the read-back, catches an encoding error that a
    // matching decode would hide.
    EXPECT_EQ(board().Value("TEST.Word"), -30000);
    EXPECT_EQ(board().Value("TEST.Long"), -2000000000);

    bool f = false;
    int8_t b = 0;
    int16_t w = 0;
    int32_t l = 0;
    float s = 0;
    double d = 0;
    EXPECT_EQ(target->GetValue(jsyt_Simple, f, {flag}), 0);
    EXPECT_EQ(target->GetValue(jsyt_Simple, b, {byte}), 0);
    EXPECT_EQ(target->GetValue(jsyt_Simple, w, {word}), 0);
    EXPECT_EQ(target->GetValue(jsyt_Simple, l, {lng}), 0);
    EXPECT_EQ(target->GetValue(jsyt_Simple, s, {sgl}), 0);
    EXPECT_EQ(target->GetValue(jsyt_Simple, d, {dbl}), 0);
    EXPECT_TRUE(f);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(w, -30000);
    EXPECT_EQ(l, -2000000000);
    EXPECT_EQ(s, 1.25f);
    EXPECT_EQ(d, -1234.5678);
    // A flag read sends its mask; a double written to a long is truncated.
    auto log = Log();
    bool flagWithMask = false;
    // Assignment inside the loop means the last read of TEST.Flag in the log decides. Its request
    // must be exactly 1 + 6 long.
    for (const auto& e : log)
        if (e.command == "R" && e.symbol == "TEST.Flag")
            flagWithMask = e.request.size() == 1 + 6;
    EXPECT_TRUE(flagWithMask);
    // Truncation goes toward zero: -7.9 stores -7, where floor or rounding would give -8.
    ASSERT_EQ(target->SetValue(jsyt_Simple, -7.9, {lng}), 0);
    EXPECT_EQ(board().Value("TEST.Long"), -7);
}

TEST_F(CommandTest, EveryArrayTypeRoundTripsAndSingleElementsToo) {
    // Five values at index 2 fill elements 2 to 6 of the ten in TEST.Bytes. The three words at 8
    // reach exactly element 10.
    const JZW_BYTE_DynArray bytes{1, -2, 3, -4, 5};
    const JZW_WORD_DynArray words{1000, -2000, 3000};
    const JZW_LONG_DynArray longs{7, -8, 9, 100000};
    const JZW_DOUBLE_DynArray doubles{0.5, -1.25, 1e10};
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, bytes, {QStringLiteral("TEST.Bytes"), 2, 5}), 0);
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, words, {QStringLiteral("TEST.Words"), 8, 3}), 0);
    // Index 193 with count 4 covers elements 193 to 196, the last four. Element 197 fails in the
    // range test.
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, longs, {QStringLiteral("TEST.Longs"), 193, 4}), 0);
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, doubles, {QStringLiteral("TEST.Doubles"), 1, 3}), 0);
    JZW_BYTE_DynArray b;
    JZW_WORD_DynArray w;
    JZW_LONG_DynArray l;
    JZW_DOUBLE_DynArray d;
    EXPECT_EQ(target->GetValues(jsyt_ArrayRange, b, {QStringLiteral("TEST.Bytes"), 2, 5}), 0);
    EXPECT_EQ(target->GetValues(jsyt_ArrayRange, w, {QStringLiteral("TEST.Words"), 8, 3}), 0);
    EXPECT_EQ(target->GetValues(jsyt_ArrayRange, l, {QStringLiteral("TEST.Longs"), 193, 4}), 0);
    EXPECT_EQ(target->GetValues(jsyt_ArrayRange, d, {QStringLiteral("TEST.Doubles"), 1, 3}), 0);
    EXPECT_EQ(b, bytes);
    EXPECT_EQ(w, words);
    EXPECT_EQ(l, longs);
    EXPECT_EQ(d, doubles);

    // Singles through the variant form, and one element of an array.
    TJzwVariant singles;
    singles.HasData = true;
    singles.SymbolType = symtp_Single;
    singles.SymbolGroup = symgr_ArrSys;
    // A variant write needs HasData, the element type and the array group set, with the values in
    // A_S.
    singles.A_S = {1.5f, -0.25f};
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, singles, {QStringLiteral("TEST.Singles"), 9, 2}), 0);
    float one = 0;
    // The jsyt_Array shape takes a name and one index. Element 10 is the second of the two singles
    // written at 9.
    EXPECT_EQ(target->GetValue(jsyt_Array, one, {QStringLiteral("TEST.Singles"), 10}), 0);
    EXPECT_EQ(one, -0.25f);
    ASSERT_EQ(target->SetValue(jsyt_Array, int32_t(-99), {QStringLiteral("TEST.Longs"), 196}), 0);
    int32_t last = 0;
    EXPECT_EQ(target->GetValue(jsyt_Array, last, {QStringLiteral("TEST.Longs"), 196}), 0);
    EXPECT_EQ(last, -99);
}

TEST_F(CommandTest, RangeAndShapeErrorsFailWithoutSending) {
    board().ClearLog();
    int32_t v = 0;
    JZW_LONG_DynArray l;
    struct Case {
        const char* name;
        int code;
        // std::function lets calls of different shapes share one table.
        std::function<int()> run;
    };
    // clang-format off
    const Case cases[] = {
        {"index 0", 113, [&] { return target->GetValue(jsyt_Array, v, {QStringLiteral("TEST.Longs"), 0}); }},
        {"index past the end", 113,
         [&] { return target->GetValue(jsyt_Array, v, {QStringLiteral("TEST.Longs"), 197}); }},
        {"range past the end", 113,
         [&] { return target->GetValues(jsyt_ArrayRange, l, {QStringLiteral("TEST.Longs"), 150, 48}); }},
        {"array access to a simple symbol", 122,
         [&] { return target->GetValue(jsyt_Array, v, {QStringLiteral("TEST.Long"), 1}); }},
        {"range shape through GetValue", 122,
         [&] { return target->GetValue(jsyt_ArrayRange, v, {QStringLiteral("TEST.Long")}); }},
        {"wrong argument list", 123, [&] { return target->GetValue(jsyt_Simple, v, {QStringLiteral("A"), 1}); }},
        {"count beyond the values given", 123,
         [&] {
             // Only 48 values are given for a count of 49, so the call returns 123 before anything
             // is sent.
             return target->SetValues(jsyt_ArrayRange, JZW_LONG_DynArray(48, 1),
                                      {QStringLiteral("TEST.Longs"), 1, 49});
         }},
        {"empty name", 111, [&] { return target->GetValue(jsyt_Simple, v, {QString()}); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.code) << c.name;
        // A refused call puts the connection into cncs_Error even though no exchange took place.
        EXPECT_EQ(target->ConnectionState(), cncs_Error) << c.name;
    }
    // No case reached the link: the log has neither a read nor a write.
    EXPECT_EQ(CountLog("R") + CountLog("W"), 0);
    // The command layer itself refuses a short array for a count.
    TJzwVariant short48;
    short48.HasData = true;
    short48.SymbolType = symtp_Long;
    short48.SymbolGroup = symgr_ArrSys;
    short48.A_L.assign(48, 1);
    // Called directly, the command layer returns 121 for the same short array. SetValues' 123
    // above therefore comes from its own check, made before this layer.
    EXPECT_EQ(target->KavroPC()->WriteArrayRng(QStringLiteral("TEST.Longs"), 1, 49, short48), 121);
    EXPECT_EQ(CountLog("W"), 0);
    // The next good access brings the state back.
    EXPECT_EQ(target->GetValue(jsyt_Simple, v, {QStringLiteral("TEST.Long")}), 0);
    EXPECT_EQ(target->ConnectionState(), cncs_Connected);
}

TEST_F(CommandTest, UnknownSymbolFailsAfterEveryAttempt) {
    int32_t v = 0;
    // 114 is the code for a name the board does not know.
    EXPECT_EQ(target->GetValue(jsyt_Simple, v, {QStringLiteral("NO.Such")}), 114);
    EXPECT_EQ(target->ErrorMessage(), QStringLiteral("Unknown symbol"));
    EXPECT_EQ(target->ConnectionState(), cncs_Error);
}

TEST_F(CommandTest, LargeArrayWritesGoInChunks) {
    struct Case {
        const char* symbol;
        std::vector<int> counts;
    };
    JZW_LONG_DynArray longs(94);
    // The values i*3-50 (-50, -47, …) are all distinct, so a misplaced element shows at once.
    for (int i = 0; i < 94; ++i)
        longs[size_t(i)] = i * 3 - 50;
    JZW_DOUBLE_DynArray doubles(94);
    for (int i = 0; i < 94; ++i)
        doubles[size_t(i)] = i * 0.5;
    board().ClearLog();
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, longs, {QStringLiteral("TEST.Longs"), 3, 94}), 0);
    ASSERT_EQ(target->SetValues(jsyt_ArrayRange, doubles, {QStringLiteral("TEST.Doubles"), 1, int64_t(94)}),
              0);
    std::vector<std::pair<int, int>> monitor, dbl;
    for (const auto& e : Log()) {
        if (e.command != "W")
            continue;
        (e.symbol == "TEST.Longs" ? monitor : dbl).push_back({e.index, e.count});
    }
    // The longs go in chunks of 47: 94 elements from index 3 give {3,47} and {50,47}.
    EXPECT_EQ(monitor, (std::vector<std::pair<int, int>>{{3, 47}, {50, 47}}));
    // The doubles go in chunks of 23: 4×23 = 92 from index 1, then the remaining 2 from index 93.
    EXPECT_EQ(dbl, (std::vector<std::pair<int, int>>{{1, 23}, {24, 23}, {47, 23}, {70, 23}, {93, 2}}));
    // Values returns an empty optional when the range cannot be read, so the assert guards the
    // dereference.
    auto onBoard = board().Values("TEST.Longs", 3, 94);
    ASSERT_TRUE(onBoard.has_value());
    for (int i = 0; i < 94; ++i)
        ASSERT_EQ((*onBoard)[size_t(i)], longs[size_t(i)]) << i;
    auto dOnBoard = board().Values("TEST.Doubles", 1, 94);
    ASSERT_TRUE(dOnBoard.has_value());
    EXPECT_EQ(*dOnBoard, std::vector<double>(doubles.begin(), doubles.end()));
}
