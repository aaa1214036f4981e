#include "platform/app/sdl/ScreenshotWriter.h"

#include "platform/io/AtomicFile.h"
#include "platform/io/PngEncoder.h"

namespace engine {

namespace {

// zlib's fastest level: on a full-HD frame it took about 100 ms for 1.4 MB, where run-length
// matching took a quarter longer for a larger file, and storing without compression writes
// 6 MB.
constexpr PngFormat kScreenshot{.alpha = false, .level = 1};

}  // namespace

bool writeScreenshotPng(const std::string& path, int width, int height,
                        const ScreenshotRows& readRows, std::string& error) {
    std::string png;
    if (!encodePng(width, height, readRows, kScreenshot, png, error)) {
        if (width <= 0 || height <= 0) error = "no frame to save";
        return false;
    }
    return writeFileAtomically(path, png, error);
}

bool writeScreenshotPng(const std::string& path, int width, int height,
                        const std::vector<uint8_t>& rgba, std::string& error) {
    std::string png;
    if (!encodePng(width, height, rgba, kScreenshot, png, error)) return false;
    return writeFileAtomically(path, png, error);
}

}  // namespace engine
