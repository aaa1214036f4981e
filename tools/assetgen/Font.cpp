/*
 * Renders a caption into a local coverage bitmap, then passes its non-zero pixels to the caller's
 * callback, placed around the requested centre.
 */
#include "Font.h"

#include <cmath>
#include <filesystem>

#include "platform/assets/AssetReader.h"
#include "platform/render/text/TextRasterizer.h"

namespace assetgen {

Font::Font(const std::string& file) {
    const std::filesystem::path path(file);
    const engine::FileAssetReader folder(path.parent_path().string());
    text_ = std::make_unique<engine::TextRasterizer>(path.filename().string(), folder);
}

// Must stay in this file: unique_ptr needs the complete TextRasterizer to delete it, and the
// header only forward-declares it.
Font::~Font() = default;

bool Font::loaded() const {
    return text_->ok();
}

void Font::draw(const std::string& str, int pixelSize, V2 centre,
                const std::function<void(int, int, float)>& plot) const {
    engine::TextBitmap bitmap;
    {
        // Held only while rendering; the bitmap is local, so plotting needs no lock.
        std::lock_guard lock(mutex_);
        if (!text_->ok() || !text_->render(str, pixelSize, engine::TextAlign::Center, bitmap))
            return;
    }
    const int left = static_cast<int>(std::lround(centre.x - bitmap.width * 0.5f));
    // The baseline sits half a capital height below the centre: centre.y 100, capHeight 20 and
    // ascent 30 give baseline 110, top 80.
    const int top =
        static_cast<int>(std::lround(centre.y + bitmap.capHeight * 0.5f - bitmap.ascent));
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t c = bitmap.alpha[static_cast<size_t>(y * bitmap.width + x)];
            if (c) plot(left + x, top + y, c / 255.0f);
        }
}

}  // namespace assetgen
