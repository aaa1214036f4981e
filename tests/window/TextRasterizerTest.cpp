// The text rasteriser on the game's font: the geometry the renderer places text by (ascent,
// capital height, line skip, each line's alignment) read back from the bitmaps themselves, the
// text that is not plain (invalid UTF-8, characters the font lacks, sizes out of range) and the
// files that are not fonts.
#include "platform/render/text/TextRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/sdl/SdlWindowedDriver.h"
#include "platform/assets/sdl/SdlAssetReader.h"
#include "scenarios/ProcessHelpers.h"

using engine::SdlAssetReader;
using engine::TextAlign;
using engine::TextBitmap;
using engine::TextRasterizer;

namespace {

const SdlAssetReader kFiles("");

TextBitmap rendered(TextRasterizer& fonts, const std::string& text, int px,
                    TextAlign align = TextAlign::Left) {
    TextBitmap b;
    EXPECT_TRUE(fonts.render(text, px, align, b)) << text;
    EXPECT_EQ(b.alpha.size(), static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
    return b;
}

/// Rows [top, top + rows) of `b`, cropped to the columns that have ink, with where they start.
struct Ink {
    int left = -1;  ///< first column with ink, -1 for none
    int right = -1;
    std::vector<uint8_t> pixels;  ///< rows × (right - left + 1)
};
Ink inkOf(const TextBitmap& b, int top, int rows) {
    Ink ink;
    for (int y = top; y < top + rows; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.alpha[static_cast<size_t>(y * b.width + x)]) {
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    if (ink.left < 0) return ink;
    for (int y = top; y < top + rows; ++y)
        for (int x = ink.left; x <= ink.right; ++x)
            ink.pixels.push_back(b.alpha[static_cast<size_t>(y * b.width + x)]);
    return ink;
}

/// Rows of `b` that have ink.
std::pair<int, int> inkedRows(const TextBitmap& b) {
    int first = -1, last = -1;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.alpha[static_cast<size_t>(y * b.width + x)]) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

bool same(const TextBitmap& a, const TextBitmap& b) {
    return a.width == b.width && a.height == b.height && a.ascent == b.ascent &&
           a.lines == b.lines && a.alpha == b.alpha;
}

class TextRasterizerTest : public ::testing::Test {
protected:
    TextRasterizer fonts_{engine::SdlWindowedDriver::kDefaultFont, kFiles};
    void SetUp() override { ASSERT_TRUE(fonts_.ok()) << fonts_.error(); }
};

// The renderer centres a text's capitals on its rect from these figures alone.
TEST_F(TextRasterizerTest, CapitalsStandOnTheBaselineAndReachTheCapHeight) {
    for (int px : {14, 28, 46, 64, 96, 120, 210}) {
        const TextBitmap b = rendered(fonts_, "HEH", px);
        SCOPED_TRACE(px);
        EXPECT_EQ(b.lines, 1);
        EXPECT_GT(b.lineSkip, px);
        EXPECT_GE(b.height, static_cast<int>(b.ascent));
        EXPECT_GT(b.ascent, b.capHeight);
        const auto [first, last] = inkedRows(b);
        EXPECT_EQ(last, static_cast<int>(b.ascent) - 1)
            << "the last row of ink sits on the baseline";
        EXPECT_EQ(first, static_cast<int>(b.ascent - b.capHeight)) << "the first at the cap height";
        // A descender reaches below the baseline, within the line.
        const TextBitmap g = rendered(fonts_, "Hg", px);
        EXPECT_GT(inkedRows(g).second, static_cast<int>(g.ascent) - 1);
        EXPECT_LT(inkedRows(g).second, g.height);
    }
}

struct Block {
    const char* name;
    std::vector<std::string> lines;
    int px;
    TextAlign align;
};

class TextBlockTest : public TextRasterizerTest, public ::testing::WithParamInterface<Block> {};

// Each line of a block is the line drawn alone, on its own baseline, placed by the alignment
// within the widest line.
TEST_P(TextBlockTest, EachLineIsTheLineAloneAlignedWithinTheWidest) {
    const Block& c = GetParam();
    std::string text;
    for (size_t i = 0; i < c.lines.size(); ++i) text += (i ? "\n" : "") + c.lines[i];
    const TextBitmap block = rendered(fonts_, text, c.px, c.align);
    ASSERT_EQ(block.lines, static_cast<int>(c.lines.size()));
    int widest = 0;
    for (const std::string& line : c.lines)
        widest = std::max(widest, rendered(fonts_, line, c.px).width);
    EXPECT_EQ(block.width, widest);
    EXPECT_EQ(block.height,
              (block.lines - 1) * block.lineSkip + rendered(fonts_, "H", c.px).height);

    for (size_t i = 0; i < c.lines.size(); ++i) {
        SCOPED_TRACE(c.lines[i]);
        const int top = static_cast<int>(i) * block.lineSkip;
        if (c.lines[i].empty()) {
            EXPECT_LT(inkOf(block, top, block.lineSkip).left, 0);
            continue;
        }
        const TextBitmap alone = rendered(fonts_, c.lines[i], c.px);
        ASSERT_EQ(alone.ascent, block.ascent);
        const Ink want = inkOf(alone, 0, alone.height);
        const Ink got = inkOf(block, top, alone.height);
        EXPECT_EQ(got.pixels, want.pixels);
        const int offset = got.left - want.left, spare = block.width - alone.width;
        // Centred: half the block's width less half the line's, each in whole pixels.
        const int margin = c.align == TextAlign::Left    ? 0
                           : c.align == TextAlign::Right ? spare
                                                         : block.width / 2 - alone.width / 2;
        EXPECT_EQ(offset, margin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBlockTest,
    ::testing::Values(
        Block{"OneLine", {"GAME OVER"}, 64, TextAlign::Center},
        Block{"Left", {"a", "bbbbbb", "cc"}, 28, TextAlign::Left},
        Block{"Centre", {"Progress could not", "be saved: disk full"}, 46, TextAlign::Center},
        Block{"Right", {"1", "250", "12 345"}, 96, TextAlign::Right},
        Block{"OddCentre", {"a", "bbbbbb", "cc"}, 28, TextAlign::Center},
        Block{
            "OddBlockCentre", {"Progress could not", "be saved: disk full"}, 64, TextAlign::Center},
        Block{"EmptyMiddleLine", {"TAP", "", "HOP"}, 56, TextAlign::Center}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextRasterizerTest, EmptyTextIsAnEmptyBitmapWithTheFontsMetrics) {
    TextBitmap b;
    b.width = 7;
    ASSERT_TRUE(fonts_.render("", 32, TextAlign::Center, b));
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_TRUE(b.alpha.empty());
    EXPECT_GT(b.ascent, 0.0f);
    EXPECT_GT(b.lineSkip, 0);
    const TextBitmap h = rendered(fonts_, "H", 32);
    EXPECT_EQ(b.ascent, h.ascent);
    EXPECT_EQ(b.capHeight, h.capHeight);
    EXPECT_EQ(b.lineSkip, h.lineSkip);
}

struct Substitute {
    const char* name;
    std::string text;
    std::string drawnAs;
};

class TextSubstituteTest : public TextRasterizerTest,
                           public ::testing::WithParamInterface<Substitute> {};

// A byte that is not UTF-8 draws as U+FFFD, one per byte, and the text around it as usual; a
// character the font lacks draws as its missing-glyph box, the same for every such character.
TEST_P(TextSubstituteTest, DrawsAs) {
    const TextBitmap got = rendered(fonts_, GetParam().text, 28);
    const TextBitmap want = rendered(fonts_, GetParam().drawnAs, 28);
    EXPECT_TRUE(same(got, want)) << got.width << " vs " << want.width;
    EXPECT_GT(got.width, rendered(fonts_, "a b", 28).width);
}

// U+FFFD is EF BF BD; DejaVu has neither U+4E00 nor U+10FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSubstituteTest,
    ::testing::Values(Substitute{"StrayByte", "a\xff b", "a\xef\xbf\xbd b"},
                      Substitute{"Overlong", "a\xc0\xaf b", "a\xef\xbf\xbd\xef\xbf\xbd b"},
                      Substitute{"CutSequence", "ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd"},
                      Substitute{"Surrogate", "a\xed\xa0\x80",
                                 "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
                      Substitute{"MissingGlyph", "a\xe4\xb8\x80 b", "a\xf4\x8f\xbf\xbd b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextRasterizerTest, SizesOutsideOneTo1024AreClamped) {
    EXPECT_TRUE(same(rendered(fonts_, "Hj", 100000), rendered(fonts_, "Hj", 1024)));
    EXPECT_TRUE(same(rendered(fonts_, "Hj", 0), rendered(fonts_, "Hj", 1)));
    EXPECT_TRUE(same(rendered(fonts_, "Hj", -40), rendered(fonts_, "Hj", 1)));
    const TextBitmap huge = rendered(fonts_, "H", 1 << 30);
    EXPECT_LT(huge.height, 2000);
}

TEST_F(TextRasterizerTest, ATextTooLargeForATextureIsRefusedNotCut) {
    TextBitmap b;
    EXPECT_FALSE(fonts_.render(std::string(200, 'W'), 1024, TextAlign::Left, b));
    EXPECT_TRUE(b.alpha.empty());
    EXPECT_FALSE(fonts_.render(std::string(1 << 20, 'i'), 1, TextAlign::Left, b));
    // The rasteriser is still fine afterwards.
    EXPECT_GT(rendered(fonts_, "GAME OVER", 130).width, 0);
}

// Glyphs are kept per size: whatever was drawn in between, and however many sizes, a text
// comes out as it did the first time.
TEST_F(TextRasterizerTest, ATextDrawsTheSameAfterOtherTextsAndSizes) {
    const TextBitmap first = rendered(fonts_, "Duo Hop 0123", 46);
    for (int px = 10; px < 400; px += 13) rendered(fonts_, "Duo Hop 0123 LEADERBOARD", px);
    for (int px : {1000, 990, 980})
        rendered(fonts_, "ABCDEFGHIJKL", px);  // past the cache's budget
    EXPECT_TRUE(same(rendered(fonts_, "Duo Hop 0123", 46), first));
}

TEST(TextRasterizer, AnotherFontIsDrawnToo) {
    TextRasterizer serif("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", kFiles);
    ASSERT_TRUE(serif.ok()) << serif.error();
    TextRasterizer bold(engine::SdlWindowedDriver::kDefaultFont, kFiles);
    const TextBitmap a = rendered(serif, "Serif", 40), b = rendered(bold, "Serif", 40);
    EXPECT_GT(a.width, 0);
    EXPECT_NE(a.alpha, b.alpha);
}

// The font path comes from the command line and ends up in a warning on stderr, repeated in
// the reader's own reason: both are escaped and cut.
TEST(TextRasterizer, AFontThatCannotBeOpenedIsNamedSafelyInTheError) {
    const std::string path = "/nonexistent/\x1b]0;owned\x07" + std::string(3000, 'f') + ".ttf";
    TextRasterizer fonts(path, kFiles);
    ASSERT_FALSE(fonts.ok());
    const std::string& e = fonts.error();
    EXPECT_EQ(e.find('\x1b'), std::string::npos) << e;
    EXPECT_EQ(e.find('\x07'), std::string::npos) << e;
    EXPECT_NE(e.find("cannot open font '/nonexistent/\\x1b]0;owned\\x07fff"), std::string::npos)
        << e;
    EXPECT_LT(e.size(), 600u) << "the 3000-byte path is cut";
}

std::string fontBytes() {
    std::ifstream in(engine::SdlWindowedDriver::kDefaultFont, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The game's font with the length its table directory gives table `tag` set to `length`.
std::string withTableLength(const std::string& tag, uint32_t length) {
    std::string font = fontBytes();
    const size_t tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (size_t rec = 12; rec < 12 + 16 * tables; rec += 16)
        if (font.compare(rec, 4, tag) == 0)
            for (int k = 0; k < 4; ++k)
                font[rec + 12 + k] = static_cast<char>(length >> (24 - 8 * k));
    return font;
}

struct NotAFont {
    const char* name;
    std::string bytes;
};

class NotAFontTest : public ::testing::TestWithParam<NotAFont> {};

// Files that are not fonts, or fonts cut short, are refused with a reason before anything
// reads past their end; nothing is drawn with them.
TEST_P(NotAFontTest, IsRefusedWithAReason) {
    scenario::TempDir dir;
    const std::string file = dir.file("font.ttf");
    std::ofstream(file, std::ios::binary) << GetParam().bytes;
    TextRasterizer fonts(file, kFiles);
    EXPECT_FALSE(fonts.ok());
    EXPECT_EQ(fonts.error().rfind("cannot open font '" + file + "': ", 0), 0u) << fonts.error();
    TextBitmap b;
    EXPECT_FALSE(fonts.render("GAME OVER", 64, TextAlign::Center, b));
    EXPECT_EQ(b.width, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAFontTest,
    ::testing::Values(NotAFont{"Empty", ""}, NotAFont{"Text", "GAME OVER\nnot a font at all\n"},
                      NotAFont{"Png", "\x89PNG\r\n\x1a\n" + std::string(200, '\0')},
                      NotAFont{"TruncatedHeader", fontBytes().substr(0, 40)},
                      NotAFont{"TruncatedTables", fontBytes().substr(0, 4000)},
                      NotAFont{"TableLongerThanTheFile", withTableLength("glyf", 0x7fffffff)},
                      NotAFont{"HeadTooShort", withTableLength("head", 20)},
                      NotAFont{"CmapTooShort", withTableLength("cmap", 6)},
                      NotAFont{"NoTables", std::string("\0\1\0\0\0\0", 6) + std::string(10, '\0')},
                      NotAFont{"CollectionOfNothing",
                               std::string("ttcf\0\1\0\0\0\0\0\1\0\0\1\0", 16)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
