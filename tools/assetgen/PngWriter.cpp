#include "PngWriter.h"

#include <fstream>

#include "platform/io/PngEncoder.h"

namespace assetgen {

bool writePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba) {
    // The game's own encoder, at zlib's smallest: the sprites are written once, at build time.
    std::string png, error;
    if (!engine::encodePng(width, height, rgba, {.alpha = true, .level = 9}, png, error))
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace assetgen
