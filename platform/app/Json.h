#pragma once
/// A small streaming JSON writer for state dumps and run reports. Floats are written with
/// enough digits to round-trip, so two dumps of the same state compare equal as text.

#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace engine {

class JsonWriter {
public:
    /// `pretty` indents nested values by two spaces; otherwise one line.
    explicit JsonWriter(bool pretty = true) : pretty_(pretty) {}

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    /// Names the next value inside an object.
    JsonWriter& key(const std::string& k);

    JsonWriter& value(const std::string& s);
    JsonWriter& value(const char* s) { return value(std::string(s)); }
    JsonWriter& value(bool b);
    JsonWriter& value(int i);
    JsonWriter& value(long long i);
    JsonWriter& value(unsigned long long i);
    JsonWriter& value(float f);
    JsonWriter& value(double d);
    JsonWriter& value(Vec3 v);    ///< [x, y, z]
    JsonWriter& value(ColorF c);  ///< [r, g, b, a]
    JsonWriter& null();

    template <class T>
    JsonWriter& field(const std::string& k, const T& v) {
        key(k);
        return value(v);
    }

    const std::string& str() const { return out_; }
    static std::string escape(const std::string& s);

private:
    void separate();
    void newline();
    struct Level {
        bool isObject;
        bool empty;
    };
    std::string out_;
    std::vector<Level> stack_;
    bool pretty_;
    bool afterKey_ = false;
};

}  // namespace engine
