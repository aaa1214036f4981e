#include "platform/render/text/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/assets/AssetReader.h"
#include "platform/io/PrintableText.h"
#include "platform/io/Utf8.h"
#include "platform/render/text/StbTrueType.h"

namespace engine {

namespace {

constexpr int kMaxPixelSize = 1024;
constexpr size_t kMaxOpenSizes = 12;
// Coverage kept over all sizes; past it every cached glyph is dropped (a few sizes of the UI's
// characters take a fraction of this).
constexpr size_t kGlyphBudgetBytes = size_t(4) << 20;
// Larger than any texture a GPU takes; such a text is not drawn rather than cut.
constexpr int kMaxBitmapSide = 16384;
constexpr size_t kMaxBitmapPixels = size_t(1) << 26;
constexpr size_t kMaxGlyphs = size_t(1) << 16;
// The largest font collections are a few tens of MiB.
constexpr size_t kMaxFontBytes = size_t(64) << 20;
constexpr uint32_t kReplacement = 0xFFFD;

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

/// Why `bytes` cannot be handed to stb_truetype, or null. stb_truetype trusts the file's
/// offsets, so the table directory and the fixed-size tables it reads are checked against the
/// file's length first; the font is sought at `offset`.
const char* notAFont(const std::vector<uint8_t>& bytes, int& offset) {
    if (bytes.size() < 16) return "not a TrueType or OpenType font";
    offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || static_cast<uint64_t>(offset) + 12 > bytes.size())
        return "not a TrueType or OpenType font";
    const size_t dir = static_cast<size_t>(offset);
    const size_t tables = be16(bytes, dir + 4);
    if (dir + 12 + 16 * tables > bytes.size())
        return "cut short: its table directory ends past the file";
    for (size_t i = 0; i < tables; ++i) {
        const size_t rec = dir + 12 + 16 * i;
        const uint64_t start = be32(bytes, rec + 8), length = be32(bytes, rec + 12);
        if (start + length > bytes.size())
            return "cut short: a table lies past the end of the file";
        // The fixed parts stb_truetype reads without looking at a table's length.
        const uint32_t tag = be32(bytes, rec);
        const uint64_t need = tag == 0x68656164   ? 54  // head
                              : tag == 0x68686561 ? 36  // hhea
                              : tag == 0x6D617870 ? 6   // maxp
                              : tag == 0x636D6170 ? 4   // cmap
                                                  : 0;
        if (length < need) return "damaged: a table is too short";
        if (tag == 0x636D6170 && 4 + 8 * uint64_t(be16(bytes, start + 2)) > length)
            return "damaged: a table is too short";
    }
    return nullptr;
}

/// `units` of the font's design grid at `px` pixels per em, in 1/64 pixel as a hinting
/// rasteriser computes them.
int64_t sixtyFourths(int units, int px, int unitsPerEm) {
    return std::llround(static_cast<double>(units) * px * 64.0 / unitsPerEm);
}
int ceilPixels(int units, int px, int unitsPerEm) {
    const int64_t v = sixtyFourths(units, px, unitsPerEm);
    return static_cast<int>(v >= 0 ? (v + 63) / 64 : -(-v / 64));
}
int roundPixels(int units, int px, int unitsPerEm) {
    const int64_t v = sixtyFourths(units, px, unitsPerEm) + 32;
    return static_cast<int>(v >= 0 ? v / 64 : -((-v + 63) / 64));
}

}  // namespace

struct TextRasterizer::Font {
    std::vector<uint8_t> bytes;  // stb_truetype reads the glyphs from here as it draws them
    stbtt_fontinfo info{};
    int unitsPerEm = 0;
    int ascender = 0, descender = 0, lineGap = 0;  // design units, descender negative
    int capTop = 0;                                // top of 'H' in design units
};

struct TextRasterizer::Glyph {
    int index = 0;
    int advance = 0;                               // pixels
    int left = 0, top = 0, width = 0, height = 0;  // box from the pen on the baseline, y down
    bool drawn = false;
    std::vector<uint8_t> coverage;
};

struct TextRasterizer::Sized {
    int pixelSize = 0;
    float scale = 0.0f;
    float scaleY = 0.0f;
    int ascent = 0;      // pixels above the baseline
    int lineHeight = 0;  // pixels of one line's row, from its top
    int lineSkip = 0;
    float capHeight = 0.0f;
    std::unordered_map<int, Glyph> glyphs;  // by glyph index
    size_t bytes = 0;
};

TextRasterizer::TextRasterizer(std::string fontFile, const AssetReader& files)
    : file_(std::move(fontFile)) {
    // The path comes from the command line, and the reader's reason repeats it.
    const std::string prefix = "cannot open font " + inQuotes(file_) + ": ";
    auto font = std::make_unique<Font>();
    std::string why;
    if (!files.read(file_, font->bytes, why, kMaxFontBytes + 1)) {
        error_ = prefix + printable(why);
        return;
    }
    if (font->bytes.size() > kMaxFontBytes) {
        error_ = prefix + "larger than any font";
        return;
    }
    int offset = 0;
    if (const char* bad = notAFont(font->bytes, offset)) {
        error_ = prefix + bad;
        return;
    }
    if (!stbtt_InitFont(&font->info, font->bytes.data(), offset)) {
        error_ = prefix + "not a TrueType or OpenType font with outlines";
        return;
    }
    const float emScale = stbtt_ScaleForMappingEmToPixels(&font->info, 1.0f);
    font->unitsPerEm = emScale > 0.0f ? static_cast<int>(std::lround(1.0f / emScale)) : 0;
    if (font->unitsPerEm <= 0) {
        error_ = prefix + "its em size is not set";
        return;
    }
    stbtt_GetFontVMetrics(&font->info, &font->ascender, &font->descender, &font->lineGap);
    int x0, y0, x1, y1;
    const int h = stbtt_FindGlyphIndex(&font->info, 'H');
    font->capTop = h && stbtt_GetGlyphBox(&font->info, h, &x0, &y0, &x1, &y1)
                       ? y1
                       : static_cast<int>(std::lround(font->ascender * 0.72));
    font_ = std::move(font);
}

TextRasterizer::~TextRasterizer() = default;

TextRasterizer::Sized* TextRasterizer::sized(int pixelSize) {
    for (auto it = sizes_.begin(); it != sizes_.end(); ++it) {
        if ((*it)->pixelSize != pixelSize) continue;
        sizes_.splice(sizes_.begin(), sizes_, it);
        return sizes_.front().get();
    }
    const Font& f = *font_;
    auto s = std::make_unique<Sized>();
    s->pixelSize = pixelSize;
    s->scale = stbtt_ScaleForMappingEmToPixels(&f.info, static_cast<float>(pixelSize));
    // Whole pixels, rounded outwards, so no line's ink reaches into the next.
    s->ascent = ceilPixels(f.ascender, pixelSize, f.unitsPerEm);
    s->lineHeight = ceilPixels(f.ascender - f.descender, pixelSize, f.unitsPerEm);
    s->lineSkip = ceilPixels(f.ascender - f.descender + f.lineGap, pixelSize, f.unitsPerEm);
    s->capHeight = static_cast<float>(roundPixels(f.capTop, pixelSize, f.unitsPerEm));
    // A hinting rasteriser snaps the capitals' top to the pixel grid; a vertical scale a hair
    // off the em's does the same for the capitals (and digits) and keeps their edges crisp.
    s->scaleY = s->scale;
    if (f.capTop > 0 && s->capHeight > 0.0f) {
        s->scaleY = s->capHeight / static_cast<float>(f.capTop);
        // Not a hair over, or the bitmaps gain an empty row on top.
        while (static_cast<float>(f.capTop) * s->scaleY > s->capHeight)
            s->scaleY = std::nextafter(s->scaleY, 0.0f);
    }
    sizes_.push_front(std::move(s));
    if (sizes_.size() > kMaxOpenSizes) {
        glyphBytes_ -= sizes_.back()->bytes;
        sizes_.pop_back();
    }
    return sizes_.front().get();
}

TextRasterizer::Glyph& TextRasterizer::glyph(Sized& s, int index) {
    auto [it, added] = s.glyphs.try_emplace(index);
    Glyph& g = it->second;
    if (!added) return g;
    const Font& f = *font_;
    g.index = index;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
    g.advance = roundPixels(advance, s.pixelSize, f.unitsPerEm);
    if (!stbtt_IsGlyphEmpty(&f.info, index)) {
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&f.info, index, s.scale, s.scaleY, &x0, &y0, &x1, &y1);
        g.left = x0;
        g.top = y0;
        if (x1 > x0 && y1 > y0) g.width = x1 - x0, g.height = y1 - y0;
    }
    return g;
}

void TextRasterizer::dropGlyphs() {
    for (auto& s : sizes_) {
        s->glyphs.clear();
        s->bytes = 0;
    }
    glyphBytes_ = 0;
}

bool TextRasterizer::render(const std::string& text, int pixelSize, TextAlign align,
                            TextBitmap& out) {
    out = TextBitmap{};
    if (!ok()) return false;
    Sized& s = *sized(std::clamp(pixelSize, 1, kMaxPixelSize));
    const Font& f = *font_;
    out.ascent = static_cast<float>(s.ascent);
    out.capHeight = s.capHeight;
    out.lineSkip = s.lineSkip;
    if (text.empty()) return true;

    // Lay out: pens on whole pixels, each line's extent from its advances and its ink.
    placed_.clear();
    lines_.clear();
    lines_.push_back(Line{0, 0, 0, 0});
    int pen = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            lines_.back().end = placed_.size();
            lines_.push_back(Line{placed_.size(), 0, 0, 0});
            pen = 0;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t len = decodeUtf8(text, i, cp);
        if (len == 0) cp = kReplacement, len = 1;
        i += len;
        // A character the font lacks maps to glyph 0, the font's own missing-glyph box.
        Glyph& g = glyph(s, stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp)));
        Line& line = lines_.back();
        if (g.width > 0) line.left = std::min(line.left, pen + g.left);
        line.right = std::max({line.right, pen + g.advance, pen + g.left + g.width});
        placed_.push_back(Placed{&g, pen});
        if (placed_.size() > kMaxGlyphs) return false;
        pen += g.advance;
    }
    lines_.back().end = placed_.size();
    out.lines = static_cast<int>(lines_.size());

    int width = 0;
    for (const Line& line : lines_) width = std::max(width, line.right - line.left);
    // Rows from the first line's top (ascent above its baseline); ink that reaches past the
    // lines' nominal rows grows the bitmap rather than being cut.
    int top = 0;
    int bottom = (out.lines - 1) * s.lineSkip + s.lineHeight;
    for (size_t n = 0; n < lines_.size(); ++n)
        for (size_t k = lines_[n].begin; k < lines_[n].end; ++k) {
            const Glyph& g = *placed_[k].glyph;
            if (g.width == 0) continue;
            const int y = static_cast<int>(n) * s.lineSkip + s.ascent + g.top;
            top = std::min(top, y);
            bottom = std::max(bottom, y + g.height);
        }
    const int height = bottom - top;
    if (width <= 0) return true;  // only line breaks or empty glyphs
    if (width > kMaxBitmapSide || height > kMaxBitmapSide ||
        static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxBitmapPixels)
        return false;

    out.width = width;
    out.height = height;
    out.ascent = static_cast<float>(s.ascent - top);
    out.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t n = 0; n < lines_.size(); ++n) {
        const Line& line = lines_[n];
        const int w = line.right - line.left;
        // Centred: half the bitmap's width less half the line's, each in whole pixels (the
        // layout was made with that rounding).
        const int x0 = (align == TextAlign::Left    ? 0
                        : align == TextAlign::Right ? width - w
                                                    : width / 2 - w / 2) -
                       line.left;
        const int baseline = static_cast<int>(n) * s.lineSkip + s.ascent - top;
        for (size_t k = line.begin; k < line.end; ++k) {
            Glyph& g = *placed_[k].glyph;
            if (g.width == 0) continue;
            if (!g.drawn) {
                g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
                stbtt_MakeGlyphBitmap(&f.info, g.coverage.data(), g.width, g.height, g.width,
                                      s.scale, s.scaleY, g.index);
                g.drawn = true;
                s.bytes += g.coverage.size();
                glyphBytes_ += g.coverage.size();
            }
            // Overlapping glyphs (ink past the advance, as in "VA") keep the stronger coverage.
            const int gx = x0 + placed_[k].x + g.left, gy = baseline + g.top;
            for (int row = 0; row < g.height; ++row) {
                const uint8_t* src = &g.coverage[static_cast<size_t>(row * g.width)];
                uint8_t* dst = &out.alpha[static_cast<size_t>((gy + row) * width + gx)];
                for (int col = 0; col < g.width; ++col) dst[col] = std::max(dst[col], src[col]);
            }
        }
    }
    if (glyphBytes_ > kGlyphBudgetBytes) dropGlyphs();
    return true;
}

}  // namespace engine
