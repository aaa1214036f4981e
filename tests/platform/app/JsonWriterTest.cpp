/*
 * Checks the text JsonWriter builds through its chained calls, from single strings and bare
 * numbers up to nested documents. Outputs with one expected spelling are compared as text; whole
 * documents go through testjson::parse, a reader separate from the writer, and doubles, floats and
 * signed integers through the C library. A new writer is made for each output, since str() returns
 * what that writer has gathered.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/app/Json.h"
#include "tests/platform/app/JsonReader.h"

using engine::JsonWriter;

TEST(JsonWriter, EscapesWhatJsonRequires) {
    struct Case {
        std::string in, out;
    };
    // The expected text includes the surrounding quotes, so escape returns a complete JSON string.
    // The length 6 keeps the zero byte in "nul\0in" from ending the std::string early.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
        {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},  // UTF-8 and DEL pass through
    };
    for (const Case& c : cases) EXPECT_EQ(JsonWriter::escape(c.in), c.out) << c.out;
}

TEST(JsonWriter, EveryByteRoundTripsThroughAKeyAndAValue) {
    std::string all;
    // The counter is an int so that it can reach 256 and end the loop; NUL is added afterwards. In
    // this order the bytes from 0x80 up are not valid UTF-8, so equality also shows that the
    // writer passes them through unreplaced.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    all += '\0';
    JsonWriter w(false);
    w.beginObject().field(all, all).endObject();
    const testjson::Value v = testjson::parse(w.str());
    ASSERT_TRUE(v.has(all));
    EXPECT_EQ(v[all].string, all);
}

TEST(JsonWriter, NumbersRoundTripExactly) {
    const double doubles[] = {0.0,
                              0.1,
                              1.0 / 3.0,
                              -2.5e300,
                              1e-300,
                              123456789.123456789,
                              std::numeric_limits<double>::denorm_min(),
                              DBL_MAX,
                              1.0 / 60.0};
    for (double d : doubles) {
        JsonWriter w(false);
        w.value(d);
        EXPECT_EQ(std::strtod(w.str().c_str(), nullptr), d) << w.str();
    }
    const float floats[] = {0.1f, 1.0f / 3.0f, FLT_MIN, FLT_MAX, 16777216.0f, -0.0166666675f};
    // Read back with strtof, at float precision: the text has to pick out the same float, not a
    // particular double.
    for (float f : floats) {
        JsonWriter w(false);
        w.value(f);
        EXPECT_EQ(std::strtof(w.str().c_str(), nullptr), f) << w.str();
    }
    const long long ints[] = {0, -1, std::numeric_limits<long long>::min(),
                              std::numeric_limits<long long>::max()};
    for (long long i : ints) {
        JsonWriter w(false);
        w.value(i);
        EXPECT_EQ(std::strtoll(w.str().c_str(), nullptr, 10), i) << w.str();
    }
    JsonWriter big(false);
    big.value(std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(big.str(), "18446744073709551615");
}

TEST(JsonWriter, NonFiniteNumbersBecomeNull) {
    JsonWriter w(false);
    w.beginArray()
        .value(std::numeric_limits<double>::quiet_NaN())
        .value(std::numeric_limits<float>::infinity())
        .value(-std::numeric_limits<double>::infinity())
        .endArray();
    EXPECT_EQ(w.str(), "[null,null,null]");
}

TEST(JsonWriter, NestedDocumentsParseBackInBothLayouts) {
    for (bool pretty : {false, true}) {
        JsonWriter w(pretty);
        // field writes a key with its value in one call, while key is followed by the call that
        // opens the nested container. The Vec3 goes out as an array of three numbers.
        w.beginObject()
            .field("a", 1)
            .key("empty")
            .beginObject()
            .endObject()
            .key("none")
            .beginArray()
            .endArray()
            .field("v", engine::Vec3{1.5f, -2.0f, 0.25f})
            .key("list")
            .beginArray()
            .value(true)
            .beginObject()
            .field("x", "y")
            .endObject()
            .null()
            .endArray()
            .endObject();
        const testjson::Value v = testjson::parse(w.str());
        EXPECT_EQ(v["a"].number, 1);
        EXPECT_TRUE(v["empty"].object.empty());
        EXPECT_TRUE(v["none"].array.empty());
        ASSERT_EQ(v["v"].array.size(), 3u);
        EXPECT_EQ(v["v"][1].number, -2.0);
        EXPECT_TRUE(v["list"][0].boolean);
        EXPECT_EQ(v["list"][1]["x"].string, "y");
        EXPECT_EQ(v["list"][2].kind, testjson::Value::Kind::Null);
        // keyOrder is compared because the reader's map would hide a wrong order by sorting.
        EXPECT_EQ(v.keyOrder, (std::vector<std::string>{"a", "empty", "none", "v", "list"}));
        EXPECT_EQ(w.str().find('\n') != std::string::npos, pretty);
    }
}
