/*
 * Pins down how printable() makes text visible: control and bidi characters and malformed UTF-8
 * become escapes, while ordinary and accented text passes unchanged. A table drives the escaping
 * checks; separate tests cover the length limit and inQuotes().
 */
#include "platform/io/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

using engine::inQuotes;
using engine::printable;

namespace {

struct Case {
    // Becomes the test's name suffix, so it must be unique in the table and hold no spaces or
    // punctuation.
    const char* name;
    // A std::string with an explicit length can carry a NUL byte, where a C string would end.
    std::string in;
    std::string out;
};

class PrintableTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrintableTextTest, Escapes) {
    EXPECT_EQ(printable(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableTextTest,
    ::testing::Values(Case{"Plain", "press PlayButton", "press PlayButton"},
                      Case{"ClearScreen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
                      Case{"SetTitle", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
                      Case{"Whitespace", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
                      Case{"Backslash", "C:\\x1b", "C:\\\\x1b"}, Case{"Delete", "a\x7f", "a\\x7f"},
                      Case{"C1Csi",
                           "\xc2\x9b"
                           "2J",
                           "\\u009b2J"},
                      Case{"BidiOverride",
                           "abc\xe2\x80\xae"
                           "def",
                           "abc\\u202edef"},
                      Case{"InvalidUtf8", "a\xff\xfe", "a\\xff\\xfe"},
                      Case{"TruncatedSequence", "a\xe2\x82", "a\\xe2\\x82"},
                      Case{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                      Case{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      Case{"NulByte", std::string("a\0b", 3), "a\\x00b"},
                      Case{"Accents", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2",
                           "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintableText, LongTextIsCutWithAnEllipsis) {
    const std::string huge(5 * 1024 * 1024, 'w');
    const std::string shown = printable(huge);
    // The limit counts only the kept text; the three-byte ellipsis comes on top.
    EXPECT_EQ(shown, std::string(engine::kPrintableMaxBytes, 'w') + "\xe2\x80\xa6");
    // The limit is inclusive: 10 bytes fit in 10, and the eleventh causes a cut.
    EXPECT_EQ(printable(std::string(10, 'w'), 10), std::string(10, 'w'));
    EXPECT_EQ(printable(std::string(11, 'w'), 10), std::string(10, 'w') + "\xe2\x80\xa6");
}

TEST(PrintableText, TheCutNeverSplitsAnEscapeOrACharacter) {
    // 9 bytes of text, then an escape of 4 that does not fit in 10.
    EXPECT_EQ(printable("123456789\x1b", 10), "123456789\xe2\x80\xa6");
    // A 3-byte character that does not fit is left out whole.
    EXPECT_EQ(printable("12345678\xe2\x82\xac", 10), "12345678\xe2\x80\xa6");
}

TEST(PrintableText, QuotedWrapsTheEscapedText) {
    EXPECT_EQ(inQuotes("jump\x1b"), "'jump\\x1b'");
}

}  // namespace
