#pragma once
// A small JSON value with a reader and a writer, enough for the control port.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boardsim {

struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::vector<std::pair<std::string, Json>> object;

    static Json Null() { return Json{}; }
    static Json Bool(bool v);
    static Json Number(double v);
    static Json String(std::string v);
    static Json Array(std::vector<Json> v = {});
    static Json Object();

    const Json* Get(std::string_view key) const;
    Json& Set(const std::string& key, Json value);
    bool IsNumber() const { return type == Type::Number; }
    bool IsString() const { return type == Type::String; }
};

// Parses one JSON text (surrounding blanks allowed); nullopt when malformed.
std::optional<Json> ParseJson(std::string_view text);
// Compact text; numbers in the C locale, shortest round-trip; NaN and infinity as null.
std::string ToJson(const Json& value);

} // namespace boardsim
