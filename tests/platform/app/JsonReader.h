/*
 * Turns a JSON text into a tree of Value nodes by recursive descent, in one forward pass. parse
 * wraps the text in a Reader, whose document method asks value for the root; value calls itself
 * for members and elements, and str for keys and strings. These methods share one cursor into the
 * text. A syntax error, however deep, throws std::runtime_error with the cursor position, so a
 * caller gets a whole tree or nothing.
 */
#pragma once
// A strict little JSON reader for the tests: it reads back what the writer and the dumps
// produce, and throws on anything that is not JSON (so a malformed dump fails the test).

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testjson {

// Holds one JSON value. kind says which of the other fields carries the content; the rest keep
// their defaults, so reading number on a String node gives 0.0 rather than an error.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string string;
    std::vector<Value> array;
    std::map<std::string, Value> object;
    // The map sorts its keys, so this list is what lets a test check their order in the text. It
    // matches the map entry for entry, since duplicates are refused.
    std::vector<std::string> keyOrder;  ///< object keys as written

    bool has(const std::string& k) const { return kind == Kind::Object && object.count(k); }
    // Throws for a missing key and for a node that is not an object, so a chain of lookups stops
    // at the first wrong step.
    const Value& operator[](const std::string& k) const {
        auto it = object.find(k);
        if (kind != Kind::Object || it == object.end()) throw std::runtime_error("no key " + k);
        return it->second;
    }
    const Value& operator[](size_t i) const {
        if (kind != Kind::Array || i >= array.size()) throw std::runtime_error("no index");
        return array[i];
    }
};

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    // Whitespace may follow the root value but nothing else may: "1 2" parses the 1, skips the
    // space and fails at position 2.
    Value document() {
        Value v = value();
        ws();
        if (i_ != s_.size()) fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& why) {
        throw std::runtime_error("bad JSON at " + std::to_string(i_) + ": " + why);
    }
    void ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Moves the cursor only on a full match. What follows the word is left to the caller, so
    // "truex" yields true and then fails on the x.
    bool eat(const char* word) {
        const std::string w(word);
        if (s_.compare(i_, w.size(), w) != 0) return false;
        i_ += w.size();
        return true;
    }
    void expect(char c) {
        ws();
        if (i_ >= s_.size() || s_[i_] != c) fail(std::string("expected ") + c);
        ++i_;
    }

    Value value() {
        ws();
        if (i_ >= s_.size()) fail("unexpected end");
        Value v;
        const char c = s_[i_];
        if (c == '{') {
            v.kind = Value::Kind::Object;
            ++i_;
            ws();
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                return v;
            }
            for (;;) {
                ws();
                std::string k = str();
                expect(':');
                if (v.object.count(k)) fail("duplicate key " + k);
                v.keyOrder.push_back(k);
                // The nested call leaves the cursor just past the member. After a comma the loop
                // requires another key, so {"a":1,} fails on the brace.
                v.object.emplace(k, value());
                ws();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = Value::Kind::Array;
            ++i_;
            ws();
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
                return v;
            }
            for (;;) {
                v.array.push_back(value());
                ws();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = Value::Kind::String;
            v.string = str();
            return v;
        }
        if (eat("true")) {
            v.kind = Value::Kind::Bool;
            v.boolean = true;
            return v;
        }
        if (eat("false")) {
            v.kind = Value::Kind::Bool;
            return v;
        }
        if (eat("null")) return v;
        // Numbers: JSON grammar checked loosely, value by strtod.
        const size_t start = i_;
        if (s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') fail("expected a value");
        while (i_ < s_.size() && std::string("0123456789.eE+-").find(s_[i_]) != std::string::npos)
            ++i_;
        const std::string num = s_.substr(start, i_ - start);
        char* end = nullptr;
        v.kind = Value::Kind::Number;
        v.number = std::strtod(num.c_str(), &end);
        // strtod must use up the whole run of number characters: for 1.2.3 it stops after 1.2, end
        // falls short and the text is refused.
        if (end != num.c_str() + num.size()) fail("bad number " + num);
        return v;
    }

    // The cursor must already stand on the opening quote, since this method skips no whitespace;
    // it ends just past the closing one.
    std::string str() {
        if (i_ >= s_.size() || s_[i_] != '"') fail("expected a string");
        ++i_;
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) fail("unterminated string");
            // Unsigned matters: as a signed char a UTF-8 byte such as 0xC3 would be negative and
            // fail the control character test.
            const unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("raw control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) fail("bad escape");
            const char e = s_[i_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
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
                    if (i_ + 4 > s_.size()) fail("short \\u escape");
                    const unsigned long cp = std::strtoul(s_.substr(i_, 4).c_str(), nullptr, 16);
                    i_ += 4;
                    if (cp < 0x80) {
                        out += static_cast<char>(cp);
                    } else if (cp < 0x800) {
                        out += static_cast<char>(0xC0 | (cp >> 6));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (cp >> 12));
                        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                    break;
                }
                default:
                    fail("bad escape");
            }
        }
    }

    // A reference, not a copy: the text must outlive the Reader, as it does inside parse.
    const std::string& s_;
    size_t i_ = 0;
};

inline Value parse(const std::string& text) {
    return Reader(text).document();
}

}  // namespace testjson
