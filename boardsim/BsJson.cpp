/*
 * Holds a small JSON value type and turns text into it and back. Json carries a type tag with one
 * field per kind, and an object is a vector of key/value pairs that keeps insertion order and is
 * searched linearly. ParseJson runs a recursive-descent Reader over the whole text and fails on
 * anything but whitespace after the value. ToJson writes compact text with no spaces. Numbers are
 * doubles in both directions.
 */
#include "BsJson.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace boardsim {

Json Json::Bool(bool v) {
    Json j;
    j.type = Type::Bool;
    j.boolean = v;
    return j;
}
Json Json::Number(double v) {
    Json j;
    j.type = Type::Number;
    j.number = v;
    return j;
}
Json Json::String(std::string v) {
    Json j;
    j.type = Type::String;
    j.string = std::move(v);
    return j;
}
Json Json::Array(std::vector<Json> v) {
    Json j;
    j.type = Type::Array;
    j.array = std::move(v);
    return j;
}
Json Json::Object() {
    Json j;
    j.type = Type::Object;
    return j;
}

// Linear scan: the first matching key is returned, and nullptr when none matches.
const Json* Json::Get(std::string_view key) const {
    for (const auto& [k, v] : object)
        if (k == key)
            return &v;
    return nullptr;
}

// Makes the value an object whatever its type was. An existing key is replaced in place, keeping
// its position; a new key is appended. The returned reference can be invalidated by a later append
// to the same object.
Json& Json::Set(const std::string& key, Json value) {
    type = Type::Object;
    for (auto& [k, v] : object)
        if (k == key) {
            v = std::move(value);
            return v;
        }
    object.emplace_back(key, std::move(value));
    return object.back().second;
}

namespace {

class Reader {
public:
    explicit Reader(std::string_view t) : t_(t) {}

    std::optional<Json> Document() {
        auto v = Value(0);
        Blanks();
        // Text left after the value fails the whole parse, as in "1 2".
        if (!v || p_ != t_.size())
            return std::nullopt;
        return v;
    }

private:
    void Blanks() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r'))
            ++p_;
    }
    bool Eat(char c) {
        Blanks();
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // Checks only a prefix, with no blank skipping. In "truex" the word matches, and the leftover
    // x then fails in the caller.
    bool Word(std::string_view w) {
        if (t_.substr(p_, w.size()) != w)
            return false;
        p_ += w.size();
        return true;
    }

    std::optional<Json> Value(int depth) {
        // Values nested more than 64 levels below the top are refused, which bounds the recursion
        // depth.
        if (depth > 64)
            return std::nullopt;
        Blanks();
        if (p_ >= t_.size())
            return std::nullopt;
        char c = t_[p_];
        if (c == '{') {
            ++p_;
            Json o = Json::Object();
            if (Eat('}'))
                return o;
            // After a comma a member must follow, so a trailing comma before } fails.
            do {
                Blanks();
                auto k = Str();
                if (!k || !Eat(':'))
                    return std::nullopt;
                auto v = Value(depth + 1);
                if (!v)
                    return std::nullopt;
                // With a duplicate key, the later value replaces the earlier one at the first
                // key's position.
                o.Set(*k, std::move(*v));
            } while (Eat(','));
            if (!Eat('}'))
                return std::nullopt;
            return o;
        }
        if (c == '[') {
            ++p_;
            Json a = Json::Array();
            if (Eat(']'))
                return a;
            do {
                auto v = Value(depth + 1);
                if (!v)
                    return std::nullopt;
                a.array.push_back(std::move(*v));
            } while (Eat(','));
            if (!Eat(']'))
                return std::nullopt;
            return a;
        }
        if (c == '"') {
            auto s = Str();
            if (!s)
                return std::nullopt;
            return Json::String(std::move(*s));
        }
        if (Word("true"))
            return Json::Bool(true);
        if (Word("false"))
            return Json::Bool(false);
        if (Word("null"))
            return Json::Null();
        // Everything else is tried as a number, which fails on any other text.
        return Num();
    }

    std::optional<Json> Num() {
        std::size_t start = p_;
        if (p_ < t_.size() && t_[p_] == '-')
            ++p_;
        // Sign, digits, point, exponent letters and signs are gathered greedily, and from_chars
        // must then consume exactly that span. "1-2" is gathered whole, from_chars stops at the
        // second '-', and the value is refused.
        while (p_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[p_])) || t_[p_] == '.' ||
                                  t_[p_] == 'e' || t_[p_] == 'E' || t_[p_] == '+' || t_[p_] == '-'))
            ++p_;
        double v = 0;
        auto r = std::from_chars(t_.data() + start, t_.data() + p_, v);
        if (p_ == start || r.ec != std::errc() || r.ptr != t_.data() + p_)
            return std::nullopt;
        return Json::Number(v);
    }

    // Encodes one code point in 1 to 4 UTF-8 bytes; U+00E9 becomes C3 A9.
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Needs exactly four hex digits, in either case.
    std::optional<uint32_t> Hex4() {
        if (p_ + 4 > t_.size())
            return std::nullopt;
        uint32_t v = 0;
        auto r = std::from_chars(t_.data() + p_, t_.data() + p_ + 4, v, 16);
        if (r.ec != std::errc() || r.ptr != t_.data() + p_ + 4)
            return std::nullopt;
        p_ += 4;
        return v;
    }

    std::optional<std::string> Str() {
        if (p_ >= t_.size() || t_[p_] != '"')
            return std::nullopt;
        ++p_;
        std::string out;
        while (p_ < t_.size()) {
            char c = t_[p_++];
            if (c == '"')
                return out;
            // Raw control characters are not allowed inside a string.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= t_.size())
                return std::nullopt;
            char e = t_[p_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto cp = Hex4();
                if (!cp)
                    return std::nullopt;
                uint32_t code = *cp;
                if (code >= 0xD800 && code < 0xDC00 && Word("\\u")) {
                    auto lo = Hex4();
                    if (!lo || *lo < 0xDC00 || *lo > 0xDFFF)
                        return std::nullopt;
                    code = 0x10000 + ((code - 0xD800) << 10) + (*lo - 0xDC00);
                }
                PutUtf8(out, code);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // Running out of text before the closing quote fails.
        return std::nullopt;
    }

    std::string_view t_;
    std::size_t p_ = 0;
};

// Appends compact JSON for v to out, recursing into arrays and objects.
void Write(const Json& v, std::string& out) {
    switch (v.type) {
    case Json::Type::Null:
        out += "null";
        break;
    case Json::Type::Bool:
        out += v.boolean ? "true" : "false";
        break;
    case Json::Type::Number: {
        // JSON has no form for NaN or infinity, so they are written as null.
        if (!std::isfinite(v.number)) {
            out += "null";
            break;
        }
        char buf[64];
        // to_chars without a format gives the shortest text that reads back as the same double.
        auto r = std::to_chars(buf, buf + sizeof buf, v.number);
        out.append(buf, r.ptr);
        break;
    }
    case Json::Type::String:
        out += '"';
        for (char c : v.string) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out += c;
                }
            }
        }
        out += '"';
        break;
    case Json::Type::Array:
        out += '[';
        for (std::size_t i = 0; i < v.array.size(); ++i) {
            if (i)
                out += ',';
            Write(v.array[i], out);
        }
        out += ']';
        break;
    case Json::Type::Object:
        out += '{';
        for (std::size_t i = 0; i < v.object.size(); ++i) {
            if (i)
                out += ',';
            // Keys go through the same string escaping as values.
            Write(Json::String(v.object[i].first), out);
            out += ':';
            Write(v.object[i].second, out);
        }
        out += '}';
        break;
    }
}

} // namespace

std::optional<Json> ParseJson(std::string_view text) {
    return Reader(text).Document();
}

std::string ToJson(const Json& value) {
    std::string out;
    Write(value, out);
    return out;
}

} // namespace boardsim
