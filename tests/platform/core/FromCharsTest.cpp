/*
 * Runs one table of inputs through both fromCharsPortable and fromChars, as double and as float,
 * and holds them to the same error code, characters read and value. checkAll walks the table and
 * hands each result to expectCase. A separate test gives the portable parser text with no
 * terminator, to show that it respects the end pointer.
 */
#include "platform/core/FromChars.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string text;
    std::errc ec;
    size_t consumed;  // characters read
    double value;     // when ec is ok (NaN: any NaN)
};

// Reading stops at the longest valid prefix: "infin" is not a whole "infinity", so only "inf"
// counts, while "nan(1)x" gives up the six characters of "nan(1)". A number too large is still
// read to its end, so "1e999" reports 5, whereas an invalid one reports 0.
const Case kCases[] = {
    {"1", std::errc(), 1, 1.0},
    {"-2.5", std::errc(), 4, -2.5},
    {"0.016666666666666666", std::errc(), 20, 0.016666666666666666},
    {"1e3", std::errc(), 3, 1000.0},
    {"2.5E-2", std::errc(), 6, 0.025},
    {".5", std::errc(), 2, 0.5},
    {"5.", std::errc(), 2, 5.0},
    {"1e", std::errc(), 1, 1.0},  // a bare exponent mark is not read
    {"1e+", std::errc(), 1, 1.0},
    {"0x10", std::errc(), 1, 0.0},  // no hex prefix
    {"12abc", std::errc(), 2, 12.0},
    {"inf", std::errc(), 3, INFINITY},
    {"-Infinity", std::errc(), 9, -INFINITY},
    {"infin", std::errc(), 3, INFINITY},
    {"nan", std::errc(), 3, NAN},
    {"nan(1)x", std::errc(), 6, NAN},
    {"1e999", std::errc::result_out_of_range, 5, 0},
    {"+1", std::errc::invalid_argument, 0, 0},  // no '+' and no space, unlike strtod
    {" 1", std::errc::invalid_argument, 0, 0},
    {"", std::errc::invalid_argument, 0, 0},
    {"-", std::errc::invalid_argument, 0, 0},
    {".", std::errc::invalid_argument, 0, 0},
    {"e5", std::errc::invalid_argument, 0, 0},
    {"abc", std::errc::invalid_argument, 0, 0},
};

template <class T>
void expectCase(const Case& c, std::from_chars_result r, T value, const char* which) {
    SCOPED_TRACE(std::string(which) + " on '" + c.text + "'");
    const char* first = c.text.data();
    EXPECT_EQ(r.ec, c.ec);
    EXPECT_EQ(static_cast<size_t>(r.ptr - first), c.consumed);
    if (c.ec != std::errc()) {
        EXPECT_EQ(value, T(42)) << "the value is left alone on an error";
    } else if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(value));
    } else {
        // Compared exactly, with the expected double first rounded to T.
        EXPECT_EQ(value, static_cast<T>(c.value));
    }
}

template <class T>
void checkAll() {
    for (const Case& c : kCases) {
        const char* first = c.text.data();
        const char* last = first + c.text.size();
        // No case expects 42, so a write made despite an error is noticed.
        T portable = T(42);
        const auto p = engine::fromCharsPortable(first, last, portable);
        expectCase(c, p, portable, "portable");
        T chosen = T(42);
        const auto s = engine::fromChars(first, last, chosen);
        expectCase(c, s, chosen, "fromChars");
    }
}

TEST(FromChars, DoublesReadAsTheStandardFormSays) {
    checkAll<double>();
}

TEST(FromChars, FloatsReadAsTheStandardFormSays) {
    checkAll<float>();
}

TEST(FromChars, StopsAtTheGivenEndWithoutATerminator) {
    const char text[] = {'3', '.', '2', '5', '7'};  // no NUL; the last digit is outside
    double value = 0;
    // Reading one character too many would give 3.257 and a pointer one further on.
    const auto r = engine::fromCharsPortable(text, text + 4, value);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, text + 4);
    EXPECT_EQ(value, 3.25);
}

}  // namespace
