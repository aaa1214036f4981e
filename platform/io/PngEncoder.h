#pragma once
/// PNG encoding of 8-bit RGBA images, for the game's screenshots and the asset generator's
/// sprites alike. The encoder streams: it asks for a band of rows at a time and keeps only
/// that band and the compressed output, so a full-HD frame costs a few hundred kilobytes
/// beside the file rather than several copies of the frame. Writes no file itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

/// Fills `out` with `rows` RGBA8 rows of the image starting `top` rows below its top, top row
/// first, `width * 4` bytes a row.
using PngRows = std::function<void(int top, int rows, uint8_t* out)>;

struct PngFormat {
    /// False: the alpha channel is left out (a screenshot shows what the window shows).
    bool alpha = true;
    /// zlib's effort, 1 (fastest) … 9 (smallest).
    int level = 9;
};

/// Appends the PNG file of a `width` × `height` image to `png`. False with `error` set (one
/// line) for an empty or too large image or a failure of the compressor.
bool encodePng(int width, int height, const PngRows& readRows, PngFormat format, std::string& png,
               std::string& error);

/// The same from a whole image in memory (RGBA8, top row first).
bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, PngFormat format,
               std::string& png, std::string& error);

}  // namespace engine
