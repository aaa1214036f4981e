/*
 * Keeps one texture per text owner and rasterises again only when something about the text
 * changed. The struct get() returns points at a texture the entry owns. It must not be kept past
 * endFrame() or clear(), which can drop that entry.
 */
#include "platform/render/gl/GlTextCache.h"

namespace engine {

namespace {
constexpr uint64_t kKeepFrames = 600;
}

TextTexture GlTextCache::get(const void* owner, uint64_t version, const std::string& text,
                             int pixelSize, TextAlign align) {
    Entry& e = entries_[owner];
    e.lastUsed = frame_;
    // The text itself is compared too: an owner address can be reused by a new element.
    if (e.texture && e.version == version && e.pixelSize == pixelSize && e.align == align &&
        e.text == text)
        return e.info;
    // Made even for text without pixels, so that the same empty text matches above next time
    // instead of being rasterised again.
    if (!e.texture) e.texture = std::make_unique<GlTexture>();
    e.version = version;
    e.text = text;
    e.pixelSize = pixelSize;
    e.align = align;
    e.info = TextTexture{};
    ++builds_;
    if (rasterizer_.render(text, pixelSize, align, scratch_)) {
        e.info.ascent = scratch_.ascent;
        e.info.capHeight = scratch_.capHeight;
        e.info.lines = scratch_.lines;
        e.info.lineSkip = scratch_.lineSkip;
        if (scratch_.width > 0 && scratch_.height > 0) {
            e.texture->uploadAlpha(scratch_.width, scratch_.height, scratch_.alpha.data());
            e.info.texture = e.texture.get();
            e.info.width = scratch_.width;
            e.info.height = scratch_.height;
        }
    }
    return e.info;
}

void GlTextCache::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An owner last drawn in frame 10 goes when the count reaches 611, as 611 - 10 = 601
        // exceeds 600.
        if (frame_ - it->second.lastUsed > kKeepFrames)
            it = entries_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
