// The dump's JSON text: exact numbers, strings that never fail a dump, keys in written order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <limits>

#include "platform/app/Json.h"

using engine::Json;
using engine::jsonText;

// EXPECT_EQ on doubles compares exactly, so text that loses one bit fails. The list covers values
// with no finite binary form and both ends of the range, from the smallest denormal to DBL_MAX.
// Each text is read twice, by the C library and by Json::parse, so the check does not rest on one
// parser.
TEST(JsonText, NumbersReadBackExactly) {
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
        const std::string text = jsonText(Json(d), false);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
        EXPECT_EQ(Json::parse(text).get<double>(), d) << text;
    }
    // A float goes in as its exact double, so reading it as a double and narrowing gives it
    // back, as does reading it as a float.
    const float floats[] = {0.1f,
                            1.0f / 3.0f,
                            FLT_MIN,
                            FLT_MAX,
                            16777216.0f,
                            -0.0166666675f,
                            std::numeric_limits<float>::denorm_min()};
    for (float f : floats) {
        const std::string text = jsonText(Json(f), false);
        EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), f) << text;
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), f) << text;
        EXPECT_EQ(Json::parse(text).get<float>(), f) << text;
    }
    const long long ints[] = {0, -1, std::numeric_limits<long long>::min(),
                              std::numeric_limits<long long>::max()};
    for (long long i : ints) {
        const std::string text = jsonText(Json(i), false);
        EXPECT_EQ(std::strtoll(text.c_str(), nullptr, 10), i) << text;
    }
    // This value is past the range of long long, so the digits are compared as text. Going through
    // a double would give 18446744073709551616, one too many.
    EXPECT_EQ(jsonText(Json(std::numeric_limits<unsigned long long>::max()), false),
              "18446744073709551615");
}

// JSON has no spelling for NaN or infinity. The array must keep its three slots, so each becomes
// null instead of being dropped.
TEST(JsonText, NonFiniteNumbersBecomeNull) {
    const Json doc = {std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<double>::infinity()};
    EXPECT_EQ(jsonText(doc, false), "[null,null,null]");
}

// A byte that is not valid UTF-8 is replaced by U+FFFD (EF BF BD) while the text around it stays.
// That covers a stray 0xFF and a lead byte 0xC3 with nothing after it. In the third case the
// length 10 takes in the literal's own closing zero, so the string has a NUL in the middle and one
// at the end.
TEST(JsonText, StringsSurviveAndABadByteNeverFailsADump) {
    struct Case {
        std::string in, readBack;
    };
    const Case cases[] = {
        {"say \"hi\" back\\slash", "say \"hi\" back\\slash"},
        {"a\nb\rc\td", "a\nb\rc\td"},
        {std::string("\x01\x1f nul\0in", 10), std::string("\x01\x1f nul\0in", 10)},
        {"caf\xc3\xa9 \x7f \xe2\x82\xac", "caf\xc3\xa9 \x7f \xe2\x82\xac"},  // UTF-8 and DEL
        {"bad \xff byte", "bad \xef\xbf\xbd byte"},                          // U+FFFD
        {"cut \xc3", "cut \xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        Json doc;
        doc[c.in] = c.in;  // as a key and as a value
        std::string text;
        // ASSERT stops here on a throw, because the checks below would have no text to parse.
        ASSERT_NO_THROW(text = jsonText(doc, true)) << c.readBack;
        const Json back = Json::parse(text);
        ASSERT_TRUE(back.contains(c.readBack)) << text;
        EXPECT_EQ(back.at(c.readBack).get<std::string>(), c.readBack) << text;
    }
}

// The keys are neither added nor expected in sorted order: a sorted map would give a, c, m, v, z.
// Both layouts must parse back the same and differ in line breaks, and an empty object must stay
// {} rather than turn into [].
TEST(JsonText, KeysKeepTheirOrderInBothLayouts) {
    Json doc;
    doc["z"] = 1;
    doc["a"] = Json::object();
    doc["v"] = engine::toJson(engine::Vec3{1.5f, -2.0f, 0.25f});
    doc["c"] = engine::toJson(engine::ColorF{0.1f, 0.2f, 0.3f, 1.0f});
    doc["m"] = Json::array();
    for (bool pretty : {false, true}) {
        const std::string text = jsonText(doc, pretty);
        EXPECT_EQ(text.find('\n') != std::string::npos, pretty) << text;
        const Json back = Json::parse(text);
        std::vector<std::string> keys;
        for (const auto& item : back.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "v", "c", "m"}));
        EXPECT_EQ(back.at("v").get<std::vector<float>>(), (std::vector<float>{1.5f, -2.0f, 0.25f}));
        EXPECT_EQ(back.at("c").at(0).get<float>(), 0.1f);
        EXPECT_TRUE(back.at("a").empty() && back.at("a").is_object());
        EXPECT_TRUE(back.at("m").empty() && back.at("m").is_array());
    }
}
