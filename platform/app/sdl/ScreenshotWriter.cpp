#include "platform/app/sdl/ScreenshotWriter.h"

#include <cstdlib>

#include <zlib.h>

#include "platform/io/AtomicFile.h"

namespace {
// A screenshot is written once and read rarely: zlib's fastest level takes a fraction of the
// time of stb's own deflate at its default effort, for a file not much larger.
unsigned char* compressFast(unsigned char* data, int length, int* outLength, int /*quality*/) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}
}  // namespace

// Kept static to this file so it cannot clash with another copy of the library; the
// single-header writer is not warning-clean under -Wextra.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_ZLIB_COMPRESS compressFast
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

bool writeScreenshotPng(const std::string& path, int width, int height,
                        const std::vector<uint8_t>& rgba, std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width * height * 4)) {
        error = "no frame to save";
        return false;
    }
    std::vector<uint8_t> opaque(rgba);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, opaque.data(), width * 4)) {
        error = "cannot encode the PNG";
        return false;
    }
    return writeFileAtomically(path, png, error);
}

}  // namespace engine
