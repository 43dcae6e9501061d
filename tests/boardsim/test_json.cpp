// The control port's JSON reader and writer.

#include "BsJson.h"

#include <gtest/gtest.h>

using namespace boardsim;

TEST(Json, ReadsAndWritesObjects) {
    auto v = ParseJson(R"( {"cmd":"set","values":[1,-2.5,1e3],"on":true,"x":null,"s":"a\"b\u00e9\n"} )");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->Get("values"));
    EXPECT_EQ(v->Get("values")->array.size(), 3u);
    EXPECT_DOUBLE_EQ(v->Get("values")->array[1].number, -2.5);
    EXPECT_DOUBLE_EQ(v->Get("values")->array[2].number, 1000);
    EXPECT_TRUE(v->Get("on")->boolean);
    EXPECT_EQ(v->Get("x")->type, Json::Type::Null);
    EXPECT_EQ(v->Get("s")->string, "a\"b\xC3\xA9\n");
    EXPECT_EQ(ToJson(*v), R"({"cmd":"set","values":[1,-2.5,1000],"on":true,"x":null,"s":"a\"b)"
                          "\xC3\xA9"
                          R"(\n"})");
}

TEST(Json, RejectsMalformedText) {
    for (const char* bad :
         {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\x01\"", "{\"a\" 1}", "tru", "-"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseJson(bad));
    }
}

TEST(Json, NumbersDoNotFollowTheLocaleAndNaNIsNull) {
    Json o = Json::Object();
    o.Set("a", Json::Number(0.1));
    o.Set("b", Json::Number(std::numeric_limits<double>::quiet_NaN()));
    o.Set("c", Json::Number(4294967295.0));
    // 0.1 prints in its short form, NaN has no JSON number and is written as null, and 4294967295
    // prints with no fraction or exponent.
    EXPECT_EQ(ToJson(o), R"({"a":0.1,"b":null,"c":4294967295})");
}
