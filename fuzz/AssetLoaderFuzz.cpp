// Asset files from anywhere: the material parser, the PNG header reader and the WAV header
// reader each accept the bytes or refuse them with a reason; none reads past what it was
// given or returns nonsense. The first byte picks the loader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/assets/AssetStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t which = data[0] % 3;
    ++data, --size;
    std::string error;
    switch (which) {
        case 0: {
            engine::Material m;
            const std::string text(reinterpret_cast<const char*>(data), size);
            if (engine::AssetStore::parseMaterial(text, m, error)) {
                if (!error.empty() || !(m.shininess >= 0.0f)) std::abort();
                for (float v : {m.color.r, m.color.g, m.color.b, m.color.a})
                    if (!(v >= 0.0f && v <= 1.0f)) std::abort();
                if (!m.texture.empty() && !engine::AssetStore::isSafeAssetPath(m.texture))
                    std::abort();
            } else if (error.empty()) {
                std::abort();
            }
            break;
        }
        case 1: {
            const std::vector<uint8_t> bytes(data, data + size);
            int w = 0, h = 0;
            if (engine::AssetStore::readPngSize(bytes, "sprite.png", w, h, error)) {
                if (w <= 0 || h <= 0) std::abort();
            } else if (error.empty()) {
                std::abort();
            }
            break;
        }
        default: {
            const std::vector<uint8_t> bytes(data, data + size);
            float seconds = -1.0f;
            if (engine::AssetStore::readWavSeconds(bytes, "clip.wav", seconds, error)) {
                if (!(std::isfinite(seconds) && seconds >= 0.0f)) std::abort();
            } else if (error.empty()) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
