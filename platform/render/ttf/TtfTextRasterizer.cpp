/*
 * Draws UTF-8 text with SDL_ttf and keeps only its alpha channel as coverage. Each render clamps
 * the pixel size, takes the font of that size from a short list of open ones or opens it from the
 * file, and copies the alpha of the surface SDL_ttf returns. The constructor opens one size as a
 * trial; if that fails, the stored error makes later renders return false at once.
 */
#include "platform/render/ttf/TtfTextRasterizer.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/io/PrintableText.h"

namespace engine {

namespace {
constexpr size_t kMaxOpenSizes = 12;
constexpr int kMaxPixelSize = 1024;
}  // namespace

struct TtfTextRasterizer::Sized {
    int pixelSize = 0;
    TTF_Font* font = nullptr;
    float capHeight = 0.0f;
    ~Sized() {
        if (font) TTF_CloseFont(font);
    }
};

TtfTextRasterizer::TtfTextRasterizer(std::string fontFile) : file_(std::move(fontFile)) {
    // TTF_Init and TTF_Quit are counted: each rasterizer holds one reference.
    if (TTF_Init() != 0) {
        error_ = std::string("SDL_ttf: ") + TTF_GetError();
        return;
    }
    ttfInit_ = true;
    // The path comes from the command line, and SDL's reason repeats it.
    if (!open(32))
        error_ = "cannot open font " + inQuotes(file_) + ": " + printable(TTF_GetError());
}

TtfTextRasterizer::~TtfTextRasterizer() {
    // Fonts must close before TTF_Quit; left to the member's own destruction, they would close
    // after it.
    sizes_.clear();
    if (ttfInit_) TTF_Quit();
}

TtfTextRasterizer::Sized* TtfTextRasterizer::open(int pixelSize) {
    for (auto it = sizes_.begin(); it != sizes_.end(); ++it) {
        if ((*it)->pixelSize != pixelSize) continue;
        // Splicing relinks the node without moving the Sized, so pointers to it stay valid.
        sizes_.splice(sizes_.begin(), sizes_, it);
        return sizes_.front().get();
    }
    TTF_Font* font = TTF_OpenFont(file_.c_str(), pixelSize);
    if (!font) return nullptr;
    auto s = std::make_unique<Sized>();
    s->pixelSize = pixelSize;
    s->font = font;
    int minx, maxx, miny, maxy, advance;
    // The top of 'H' above the baseline; without metrics, an estimate: an ascent of 50 gives 36.
    s->capHeight = TTF_GlyphMetrics(font, 'H', &minx, &maxx, &miny, &maxy, &advance) == 0
                       ? static_cast<float>(maxy)
                       : static_cast<float>(TTF_FontAscent(font)) * 0.72f;
    sizes_.push_front(std::move(s));
    // A thirteenth size closes the one unused longest, so a pointer from an earlier call may
    // dangle after this.
    if (sizes_.size() > kMaxOpenSizes) sizes_.pop_back();
    return sizes_.front().get();
}

bool TtfTextRasterizer::render(const std::string& text, int pixelSize, TextAlign align,
                               TextBitmap& out) {
    out = TextBitmap{};
    if (!ok()) return false;
    Sized* s = open(std::clamp(pixelSize, 1, kMaxPixelSize));
    if (!s) return false;
    out.ascent = static_cast<float>(TTF_FontAscent(s->font));
    out.capHeight = s->capHeight;
    out.lineSkip = TTF_FontLineSkip(s->font);
    if (text.empty()) return true;

    TTF_SetFontWrappedAlign(s->font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                     : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                 : TTF_WRAPPED_ALIGN_CENTER);
    const SDL_Color white{255, 255, 255, 255};
    // Wrap length 0: lines break only at '\n'.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(s->font, text.c_str(), white, 0);
    if (!surface) return false;
    // RGBA32 fixes the byte order in memory on any endianness, so alpha is byte 3 of each pixel.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return false;
    out.width = rgba->w;
    out.height = rgba->h;
    out.alpha.resize(static_cast<size_t>(out.width * out.height));
    SDL_LockSurface(rgba);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch, which may exceed width * 4.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < out.width; ++x)
            out.alpha[static_cast<size_t>(y * out.width + x)] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    // A trailing newline counts too: "a\n" gives 2.
    out.lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return true;
}

}  // namespace engine
